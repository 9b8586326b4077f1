#include "tests/stress/messages.h"

#include <cstdio>
#include <string>

MessageBuilder& MessageBuilder::Start(uint16_t applId, uint8_t command, uint8_t subcommand,
                                      uint16_t number) {
  bytes_.clear();
  Word(0);
  Word(applId);
  bytes_.push_back(command);
  bytes_.push_back(subcommand);
  return Word(number);
}

MessageBuilder& MessageBuilder::Word(uint16_t value) {
  bytes_.push_back(static_cast<uint8_t>(value));
  bytes_.push_back(static_cast<uint8_t>(value >> 8));
  return *this;
}

MessageBuilder& MessageBuilder::Dword(uint32_t value) {
  Word(static_cast<uint16_t>(value));
  return Word(static_cast<uint16_t>(value >> 16));
}

MessageBuilder& MessageBuilder::Struct(const uint8_t* content, std::size_t size, bool longForm) {
  if (longForm || size >= 0xFF) {
    bytes_.push_back(0xFF);
    Word(static_cast<uint16_t>(size));
  } else {
    bytes_.push_back(static_cast<uint8_t>(size));
  }
  if (size != 0) bytes_.insert(bytes_.end(), content, content + size);
  return *this;
}

MessageBuilder& MessageBuilder::Struct(std::string_view content, bool longForm) {
  return Struct(reinterpret_cast<const uint8_t*>(content.data()), content.size(), longForm);
}

std::size_t MessageBuilder::OpenNested(bool longForm) {
  const std::size_t at = bytes_.size();
  if (longForm) {
    bytes_.push_back(0xFF);
    Word(0);
  } else {
    bytes_.push_back(0);
  }
  return at;
}

MessageBuilder& MessageBuilder::CloseNested(std::size_t at) {
  if (bytes_[at] == 0xFF) {
    const std::size_t size = bytes_.size() - at - 3;
    bytes_[at + 1] = static_cast<uint8_t>(size);
    bytes_[at + 2] = static_cast<uint8_t>(size >> 8);
  } else {
    bytes_[at] = static_cast<uint8_t>(bytes_.size() - at - 1);
  }
  return *this;
}

std::vector<uint8_t>& MessageBuilder::Finish() {
  const std::size_t length = bytes_.size() < 0xFFFF ? bytes_.size() : 0xFFFF;
  bytes_[0] = static_cast<uint8_t>(length);
  bytes_[1] = static_cast<uint8_t>(length >> 8);
  return bytes_;
}

namespace {

// Starts with the writer and the call in plain text, then mostly bytes that are
// shown in hex, a letter every seventh byte: about 2.7 characters a byte.
void FillData(uint32_t writer, uint32_t n, std::size_t size, std::vector<uint8_t>& data) {
  char identity[16];
  const int prefix = std::snprintf(identity, sizeof identity, "W%02u N%05u ", writer, n);
  data.resize(size);
  for (std::size_t i = 0; i < size; ++i) {
    if (i < static_cast<std::size_t>(prefix)) {
      data[i] = static_cast<uint8_t>(identity[i]);
    } else if (i % 7 == 0) {
      data[i] = static_cast<uint8_t>('a' + i / 7 % 26);
    } else {
      data[i] = static_cast<uint8_t>(0x80 | ((i * 13 + n) & 0x7F));
    }
  }
}

}  // namespace

void BuildMixedMessage(uint32_t writer, uint32_t n, uint32_t dataAddress, MixedMessage& out) {
  const auto applId = static_cast<uint16_t>(writer);
  const auto number = static_cast<uint16_t>(n);
  const uint32_t address = writer << 16 | number;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", n);
  MessageBuilder m;
  out.Data.clear();
  switch (n % 8) {
    case 0: {  // CONNECT_REQ: numbers, subaddresses, both nested structs
      m.Start(applId, 0x02, 0x80, number).Dword(address).Word(static_cast<uint16_t>(n % 32));
      m.Struct(std::string("\x80", 1) + digits).Struct(std::string("\x00\x81W", 3) + digits);
      m.Empty().Struct("\x80\x50\x01", 3);
      const std::size_t bProtocol = m.OpenNested();
      m.Word(static_cast<uint16_t>(writer)).Word(1).Word(0).Empty().Struct("\x01\x02", 2).Empty();
      m.CloseNested(bProtocol).Struct("\x88\x90", 2).Empty().Struct("\x91\x81", 2);
      const std::size_t additional = m.OpenNested(n % 16 == 8);
      m.Empty().Struct("12#").Struct("hello there").Empty();
      m.CloseNested(additional);
      break;
    }
    case 1:  // DATA_B3_IND with a short data block
    case 5:  // DATA_B3_REQ, every 64th call with one longer than 9215 characters
      FillData(writer, n, n % 64 == 13 ? kMixedDataMax : 9 + n % 40, out.Data);
      m.Start(applId, 0x86, n % 8 == 1 ? 0x82 : 0x80, number).Dword(address).Dword(dataAddress);
      m.Word(static_cast<uint16_t>(out.Data.size())).Word(number).Word(n % 3 == 0 ? 4 : 0);
      break;
    case 2:  // CONNECT_B3_ACTIVE_RESP: the address alone
      m.Start(applId, 0x83, 0x83, number).Dword(address);
      break;
    case 3: {  // INFO_IND with an information element in the long form
      std::vector<uint8_t> element(200 + n % 100);
      for (std::size_t i = 0; i < element.size(); ++i) element[i] = static_cast<uint8_t>(i + n);
      m.Start(applId, 0x08, 0x82, number).Dword(address).Word(0x0018);
      m.Struct(element.data(), element.size(), true);
      break;
    }
    case 4:  // FACILITY_REQ
      m.Start(applId, 0x80, 0x80, number).Dword(address).Word(1).Struct(digits);
      break;
    case 6:  // a pair that the catalogue does not carry
      m.Start(applId, 0x14, 0x81, number).Dword(address).Struct(digits).Word(0xBEEF);
      break;
    default:  // DISCONNECT_IND
      m.Start(applId, 0x04, 0x82, number)
          .Dword(address)
          .Word(static_cast<uint16_t>(0x3490 + n % 7));
      break;
  }
  out.Message = m.Finish();
}
