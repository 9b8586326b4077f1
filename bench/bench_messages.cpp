#include "bench/bench_messages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

using capi::Members;
using capi::Message;

namespace {

constexpr uint16_t kApplId = 1;
constexpr uint32_t kPlci = 0x0101;
constexpr uint32_t kNcci = 0x010101;

Message BProtocol() {
  Message m = Members();
  m.Word(0).Word(1).Word(0).Empty().Struct(std::string_view("\x03\x03\x07\x07", 4)).Empty();
  return m;
}

Message AdditionalInfo() {
  Message m = Members();
  m.Struct(std::string_view("\x00\x00", 2)).Empty().Struct("hello from 0815").Empty();
  return m;
}

}  // namespace

Message DataB3Ind(uint32_t data, uint16_t length) {
  Message m(kApplId, capi::kDataB3, capi::kInd, 0x0a);
  m.Dword(kNcci).Dword(data).Word(length).Word(3).Word(0);
  return m;
}

std::vector<Message> MessageMix(uint32_t data) {
  std::vector<Message> mix;
  Message connectReq(kApplId, capi::kConnect, capi::kReq, 1);
  connectReq.Dword(1)
      .Word(2)
      .Struct(std::string_view("\x80"
                               "0301234567",
                               11))
      .Struct(std::string_view("\x00\x81"
                               "0409876543",
                               12))
      .Struct(std::string_view("\x80\x50", 2))
      .Empty()
      .Nested(BProtocol())
      .Struct(std::string_view("\x80\x90\xa3", 3))
      .Struct(std::string_view("\x88\x90", 2))
      .Struct(std::string_view("\x91\x81", 2))
      .Nested(AdditionalInfo());
  mix.push_back(connectReq);

  Message connectConf(kApplId, capi::kConnect, capi::kConf, 1);
  connectConf.Dword(kPlci).Word(0);
  mix.push_back(connectConf);

  Message connectInd(kApplId, capi::kConnect, capi::kInd, 2);
  connectInd.Dword(kPlci)
      .Word(16)
      .Struct(std::string_view("\x80"
                               "0409876543",
                               11))
      .Struct(std::string_view("\x21\x83"
                               "0301234567",
                               12))
      .Empty()
      .Struct(std::string_view("\x80\x50\x31", 3))
      .Struct(std::string_view("\x80\x90\xa3", 3))
      .Struct(std::string_view("\x88\x90", 2))
      .Struct(std::string_view("\x91\x81", 2))
      .Nested(AdditionalInfo());
  mix.push_back(connectInd);

  Message connectResp(kApplId, capi::kConnect, capi::kResp, 2);
  connectResp.Dword(kPlci)
      .Word(0)
      .Nested(BProtocol())
      .Struct(std::string_view("\x01\x80"
                               "0409876543",
                               12))
      .Empty()
      .Empty()
      .Empty();
  mix.push_back(connectResp);

  Message connectB3Ind(kApplId, capi::kConnectB3, capi::kInd, 3);
  connectB3Ind.Dword(kNcci).Struct(std::string_view("\x00\x00\x00\x00", 4));
  mix.push_back(connectB3Ind);

  Message connectB3Resp(kApplId, capi::kConnectB3, capi::kResp, 3);
  connectB3Resp.Dword(kNcci).Word(0).Empty();
  mix.push_back(connectB3Resp);

  mix.push_back(DataB3Ind(data, 9));

  Message dataB3Resp(kApplId, capi::kDataB3, capi::kResp, 0x0a);
  dataB3Resp.Dword(kNcci).Word(3);
  mix.push_back(dataB3Resp);
  return mix;
}

LowData::LowData(uint32_t count) : count_(count) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  mapped_ = (count + page - 1) / page * page;
  void* pages = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (pages == MAP_FAILED) std::abort();
  bytes_ = static_cast<uint8_t*>(pages);
  // Text runs of 4 to 27 characters between binary runs of 1 to 6 bytes.
  static constexpr std::string_view kText = "The quick brown fox 0123456789 jumps";
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % bound;
  };
  uint32_t at = 0;
  while (at < count) {
    const uint32_t text = 4 + next(24);
    const uint32_t from = next(static_cast<uint32_t>(kText.size()) - text);
    for (uint32_t i = 0; i < text && at < count; ++i) bytes_[at++] = kText[from + i];
    const uint32_t binary = 1 + next(6);
    for (uint32_t i = 0; i < binary && at < count; ++i) {
      bytes_[at++] = i == 0 && binary == 2 ? '\r' : i == 1 && binary == 2 ? '\n' : next(32);
    }
  }
}

LowData::~LowData() {
  munmap(bytes_, mapped_);
}
