#include "tests/stress/load.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "protocol/protocol_writer.h"
#include "protocol/text_form.h"
#include "testing/stress_library/stress_double.h"
#include "tests/stress/block_renderer.h"
#include "tests/stress/context_suffix.h"
#include "tests/stress/low_pages.h"
#include "tests/stress/messages.h"
#include "tests/stress/protocol_reader.h"
#include "tests/stress/tracer_target.h"

namespace {

constexpr uint32_t kGetEvery = 10;
constexpr uint32_t kProfileEvery = 100;

bool GetsAfter(uint32_t n) {
  return n % kGetEvery == kGetEvery - 1;
}
bool ProfilesAfter(uint32_t n) {
  return n % kProfileEvery == kProfileEvery / 2;
}

// The Data value of a DATA_B3 message stands after the header and the NCCI.
void SetDataAddress(std::vector<uint8_t>& message, uint32_t address) {
  if (message[4] != 0x86 || message.size() < 16) return;
  for (int i = 0; i < 4; ++i) message[12 + i] = static_cast<uint8_t>(address >> (8 * i));
}

std::string CallRecord(const char* name, uint32_t result, uint32_t applId) {
  char text[96];
  std::snprintf(text, sizeof text, "\r\n%s: 0x%04X\r\nApplID %u\r\n", name, result, applId);
  return text;
}

std::string ProfileRecord(uint32_t controller) {
  std::string text = "\r\nCAPI_GET_PROFILE: 0x0000\r\nController " + std::to_string(controller) +
                     "\r\nProfile:\r\n";
  for (uint32_t i = 0; i < stress::kProfileBytes; ++i) {
    char group[4];
    std::snprintf(group, sizeof group, "%02X ", stress::ProfileByte(controller, i));
    text += group;
  }
  return text + "\r\n\r\n";
}

constexpr std::string_view kInstalled = "\r\nCAPI_INSTALLED: TRUE\r\n";

// The module's note of records it lost: the count, or 0 when the record is none.
uint64_t LostCount(std::string_view record) {
  namespace form = protocol::text_form;
  if (!record.starts_with("\r\n") || !record.ends_with("\r\n")) return 0;
  record = record.substr(2, record.size() - 4);
  if (record.size() <= form::kLostOpen.size() + form::kLostEnd.size() ||
      !record.starts_with(form::kLostOpen) || !record.ends_with(form::kLostEnd)) {
    return 0;
  }
  uint64_t count = 0;
  for (char c : record.substr(form::kLostOpen.size(),
                              record.size() - form::kLostOpen.size() - form::kLostEnd.size())) {
    if (c < '0' || c > '9') return 0;
    count = count * 10 + static_cast<uint64_t>(c - '0');
  }
  return count;
}

struct Item {
  uint32_t Call = 0;  // of the writer's calls, the one that left it
  std::string Text;
  std::size_t TimeAt = std::string::npos;
  bool Block = false;  // a message block, which follows its call record if it has one
  bool AfterCall = false;
  bool LongBlock = false;
};

// What call n of a writer leaves: TraceAll 0 leaves out the call records of the
// routine results.
struct CallRecords {
  uint32_t PutResult;
  bool PutRecord;
  bool Get;
  uint32_t GetResult;
  bool GetRecord;
  bool Profile;
};
CallRecords RecordsOf(uint32_t n, bool traceAll) {
  const uint8_t header[8] = {
      0, 0, 0, 0, 0, 0, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
  CallRecords c{};
  c.PutResult = stress::PutResult(header);
  c.PutRecord = traceAll || (c.PutResult != 0 && c.PutResult != capi::kQueueFull);
  c.Get = GetsAfter(n);
  c.GetResult = c.PutResult == 0 ? 0 : capi::kQueueEmpty;
  c.GetRecord = c.Get && (traceAll || (c.GetResult != 0 && c.GetResult != capi::kQueueEmpty));
  c.Profile = ProfilesAfter(n);
  return c;
}

// The records that one writer must leave, in its order.
class WriterExpectation {
 public:
  WriterExpectation(uint32_t writer, uint32_t count, bool traceAll, BlockRenderer& renderer)
      : writer_(writer), count_(count), traceAll_(traceAll), renderer_(renderer) {}

  // The record `ahead` places after the next one (0: the next), null past the last.
  const Item* Peek(std::size_t ahead) {
    while (pending_.size() <= ahead && next_ < count_) Expand(next_++);
    return ahead < pending_.size() ? &pending_[ahead] : nullptr;
  }
  void Drop(std::size_t items) {
    for (std::size_t i = 0; i < items && !pending_.empty(); ++i) pending_.pop_front();
  }
  // The records still to come, counted without rendering them.
  uint64_t Remaining() const {
    uint64_t records = pending_.size();
    for (uint32_t n = next_; n < count_; ++n) {
      const CallRecords c = RecordsOf(n, traceAll_);
      const uint32_t block = c.PutResult == 0 ? 1 : 0;
      records += c.PutRecord + block + c.GetRecord + (c.Get ? block : 0) + c.Profile;
    }
    return records;
  }

 private:
  void Expand(uint32_t n) {
    const CallRecords c = RecordsOf(n, traceAll_);
    Item block;
    if (c.PutResult == 0) {
      BuildMixedMessage(writer_, n, 0, mixed_);
      block = BlockItem(renderer_.Render(mixed_.Message, mixed_.Data));
      block.Call = n;
    }
    if (c.PutRecord)
      pending_.push_back(Item{n, CallRecord("CAPI_PUT_MESSAGE", c.PutResult, writer_)});
    if (c.PutResult == 0) pending_.push_back(After(block, c.PutRecord));
    if (c.GetRecord)
      pending_.push_back(Item{n, CallRecord("CAPI_GET_MESSAGE", c.GetResult, writer_)});
    if (c.Get && c.GetResult == 0) pending_.push_back(After(block, c.GetRecord));
    if (c.Profile) pending_.push_back(Item{n, ProfileRecord(writer_)});
  }

  static Item After(Item block, bool afterCall) {
    block.AfterCall = afterCall;
    return block;
  }

  static Item BlockItem(std::string text) {
    Item item;
    item.TimeAt = TimeStampAt(text, 0);
    item.Block = true;
    // Composed with its line ends as stored.
    item.LongBlock = text.size() > protocol::ProtocolWriter::Record::kPrivateSize;
    item.Text = std::move(text);
    return item;
  }

  uint32_t writer_;
  uint32_t count_;
  bool traceAll_;
  uint32_t next_ = 0;
  BlockRenderer& renderer_;
  MixedMessage mixed_;
  std::deque<Item> pending_;
};

bool IsCallRecord(std::string_view record) {
  return record.substr(0, 7) == "\r\nCAPI_";
}

// The writer a record belongs to: the ApplID of a call record, the controller of a
// profile record, the ApplID in a block's header; 0 when there is none.
uint32_t WriterOf(std::string_view record) {
  unsigned value = 0;
  if (!IsCallRecord(record)) {
    constexpr std::string_view kApplId = protocol::text_form::kApplId;
    const std::size_t id = record.find(kApplId);
    if (id == std::string_view::npos) return 0;
    const std::string text(record.substr(id + kApplId.size(), 5));
    return std::sscanf(text.c_str(), "%u", &value) == 1 ? value : 0;
  }
  const std::size_t line = record.find("\r\n", 2);
  if (line == std::string_view::npos) return 0;
  const std::string text(record.substr(line + 2, 24));
  if (std::sscanf(text.c_str(), "ApplID %u", &value) == 1) return value;
  if (std::sscanf(text.c_str(), "Controller %u", &value) == 1) return value;
  return 0;
}

std::string Excerpt(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 160)) {
    out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return out;
}

// The calls for message n, already built with its data in place.
void Call(const capi::TargetEntryPoints& capi, uint32_t writer, uint32_t n, void* message,
          WriterFigures& figures) {
  uint8_t profile[stress::kProfileBytes];
  const auto lastError = [&figures](capi::Entry entry) {
    if (!LastErrorKept(entry)) figures.WrongLastErrors += 1;
  };
  const uint32_t result = capi.CAPI_PUT_MESSAGE(writer, message);
  lastError(capi::Entry::CAPI_PUT_MESSAGE);
  figures.Calls += 1;
  if (result != stress::PutResult(message)) figures.WrongResults += 1;
  if (GetsAfter(n)) {
    void* got = nullptr;
    const uint32_t getResult = capi.CAPI_GET_MESSAGE(writer, &got);
    lastError(capi::Entry::CAPI_GET_MESSAGE);
    figures.Calls += 1;
    const bool handedBack = result == 0 ? getResult == 0 && got == message
                                        : getResult == capi::kQueueEmpty && got == nullptr;
    if (!handedBack) figures.WrongResults += 1;
  }
  if (ProfilesAfter(n)) {
    figures.Calls += 2;
    if (capi.CAPI_GET_PROFILE(profile, writer) != 0) figures.WrongResults += 1;
    lastError(capi::Entry::CAPI_GET_PROFILE);
    if (capi.CAPI_INSTALLED() != 0) figures.WrongResults += 1;
    lastError(capi::Entry::CAPI_INSTALLED);
  }
}

std::size_t PagesFor(std::size_t bytes) {
  return (bytes + LowPages::PageSize() - 1) / LowPages::PageSize();
}

}  // namespace

uint64_t CallsOf(uint32_t count) {
  uint64_t calls = 0;
  for (uint32_t n = 0; n < count; ++n) {
    calls += 1 + (GetsAfter(n) ? 1 : 0) + (ProfilesAfter(n) ? 2 : 0);
  }
  return calls;
}

WriterFigures RunWriter(const capi::TargetEntryPoints& capi, uint32_t writer, uint32_t count,
                        std::atomic<uint32_t>* finished) {
  WriterFigures figures;
  LowPages data(PagesFor(kMixedDataMax));
  MixedMessage mixed;
  for (uint32_t n = 0; n < count; ++n) {
    BuildMixedMessage(writer, n, 0, mixed);
    // The data block ends where readable memory ends.
    uint8_t* block = data.End() - mixed.Data.size();
    if (!mixed.Data.empty()) std::copy(mixed.Data.begin(), mixed.Data.end(), block);
    SetDataAddress(mixed.Message, LowPages::Address(block));
    Call(capi, writer, n, mixed.Message.data(), figures);
    if (finished != nullptr) finished->store(n + 1, std::memory_order_release);
  }
  return figures;
}

PreparedWriter::PreparedWriter(uint32_t writer, uint32_t count) : writer_(writer) {
  MixedMessage mixed;
  std::size_t dataSize = 0;
  for (uint32_t n = 0; n < count; ++n) {
    BuildMixedMessage(writer, n, 0, mixed);
    messages_.push_back(mixed.Message);
    data_.push_back(mixed.Data);
    dataSize += mixed.Data.size();
  }
  pages_ = std::make_unique<LowPages>(PagesFor(dataSize + 1));
  uint8_t* at = pages_->Begin();
  for (uint32_t n = 0; n < count; ++n) {
    std::copy(data_[n].begin(), data_[n].end(), at);
    SetDataAddress(messages_[n], LowPages::Address(at));
    at += data_[n].size();
  }
}

PreparedWriter::~PreparedWriter() = default;

WriterFigures PreparedWriter::Run(const capi::TargetEntryPoints& capi,
                                  std::atomic<uint32_t>* finished, uint32_t waitEvery) {
  WriterFigures figures;
  for (uint32_t n = 0; n < messages_.size(); ++n) {
    Call(capi, writer_, n, messages_[n].data(), figures);
    if (waitEvery != 0) {
      if ((n + 1) % waitEvery != 0) continue;
      if (capi.CAPI_WAIT_FOR_SIGNAL(writer_) != 0) figures.WrongResults += 1;
      figures.Calls += 1;
    }
    if (finished != nullptr) finished->store(n + 1, std::memory_order_release);
  }
  return figures;
}

LoadExpectation AllWriters(uint32_t writers, uint32_t count) {
  LoadExpectation expected;
  expected.Calls.assign(writers, count);
  return expected;
}

namespace {

// What is wrong with a record's context, "" when nothing is. `writer` 0: CAPI_INSTALLED,
// whose writer the record does not name.
std::string ContextProblem(ContextForm form, const SeenContext& seen, bool timed, uint32_t writer,
                           const LoadExpectation& expected) {
  if (form == ContextForm::kNone) return "record without its context";
  if (form == ContextForm::kBad) return "malformed context";
  if (seen.Timed != timed)
    return timed ? "call record's context without its time" : "message block's context with a time";
  if (seen.Process != expected.Process) return "context names another process";
  const std::vector<uint32_t>& threads = expected.Threads;
  if (writer == 0 ? std::find(threads.begin(), threads.end(), seen.Thread) == threads.end()
                  : writer > threads.size() || seen.Thread != threads[writer - 1]) {
    return writer == 0
               ? "context names no writer's thread"
               : "context names another thread than writer " + std::to_string(writer) + "'s";
  }
  const std::string_view second = std::string_view(seen.Began).substr(0, 19);
  if (timed && (second < expected.TimeFrom || second > expected.TimeTo)) {
    return "context's time outside the run (" + expected.TimeFrom + " to " + expected.TimeTo + ")";
  }
  return "";
}

}  // namespace

LoadFigures CheckLoad(const std::string& protocolPath, const LoadExpectation& expected) {
  LoadFigures figures;
  ProtocolReader reader(protocolPath, expected.From, expected.To);
  BlockRenderer renderer(2);
  const auto writers = static_cast<uint32_t>(expected.Calls.size());
  figures.PerWriter.assign(writers, 0);
  std::vector<std::unique_ptr<WriterExpectation>> plans;
  uint64_t installedAtLeast = 0;
  uint64_t installedAtMost = 0;
  auto mayLose = [&](uint32_t w) { return w < expected.MayLose.size() && expected.MayLose[w]; };
  for (uint32_t w = 0; w < writers; ++w) {
    plans.push_back(
        std::make_unique<WriterExpectation>(w + 1, expected.Calls[w], expected.TraceAll, renderer));
    uint64_t pairs = 0;
    for (uint32_t n = 0; n < expected.Calls[w]; ++n) pairs += ProfilesAfter(n) ? 1 : 0;
    installedAtMost += pairs;
    if (!mayLose(w)) installedAtLeast += pairs;
  }
  auto problem = [&](const std::string& what, std::string_view text) {
    if (figures.FirstProblem.empty()) {
      figures.FirstProblem =
          what + " at byte " + std::to_string(reader.Offset()) + ": \"" + Excerpt(text) + "\"";
    }
  };
  // The record where the part ends may be the start of any writer's next one.
  auto cutShort = [&](std::string_view record) {
    for (uint32_t w = 0; w < writers; ++w) {
      const std::size_t window = mayLose(w) ? SIZE_MAX : 4;
      for (std::size_t ahead = 0; ahead < window; ++ahead) {
        const Item* item = plans[w]->Peek(ahead);
        if (item == nullptr) break;
        if (StartsButTime(record, item->Text, item->TimeAt)) return true;
      }
    }
    return false;
  };

  uint64_t installed = 0;
  uint32_t lastCallOf = 0;  // writer of the record before, if it was a call record
  std::string bare;
  SeenContext seen;
  while (!reader.AtEnd()) {
    const std::string_view raw = reader.Next();
    const ContextForm form = expected.Context ? TakeContext(raw, bare, seen) : ContextForm::kNoLine;
    const std::string_view record = form == ContextForm::kFound ? std::string_view(bare) : raw;
    const bool last = reader.Final();
    const uint32_t callBefore = lastCallOf;
    lastCallOf = 0;
    auto checkContext = [&](bool timed, uint32_t writer) {
      if (form == ContextForm::kNoLine) return;
      figures.Contexts += 1;
      const std::string wrong = ContextProblem(form, seen, timed, writer, expected);
      if (wrong.empty()) return;
      figures.WrongContexts += 1;
      problem(wrong, raw);
    };
    if (record == kInstalled) {
      checkContext(true, 0);
      installed += 1;
      continue;
    }
    if (const uint64_t lost = LostCount(record); lost != 0) {
      checkContext(false, 0);
      figures.Noted += lost;
      continue;
    }
    const uint32_t writer = WriterOf(record);
    WriterExpectation* mine = writer >= 1 && writer <= writers ? plans[writer - 1].get() : nullptr;
    // Records lost before this one show as a match further on.
    const std::size_t window = mine == nullptr ? 0 : mayLose(writer - 1) ? SIZE_MAX : 4;
    std::size_t ahead = 0;
    const Item* item = nullptr;
    for (; ahead < window; ++ahead) {
      item = mine->Peek(ahead);
      if (item == nullptr || SameButTime(record, item->Text, item->TimeAt)) break;
    }
    if (item == nullptr || ahead == window) {
      if (last && expected.EndMayBeCut && cutShort(record)) {
        figures.Cut = true;
        break;
      }
      figures.Torn += 1;
      problem("torn, mixed or invented record", record);
      if (mine != nullptr && !mayLose(writer - 1)) mine->Drop(1);
      continue;
    }
    if (mayLose(writer - 1)) {
      figures.Dropped += ahead;
    } else {
      if (ahead != 0) problem(std::to_string(ahead) + " record(s) lost before", record);
      figures.Lost += ahead;
    }
    if (item->AfterCall && expected.BlocksFollowCalls && callBefore != writer) {
      figures.Apart += 1;
      problem("message block apart from its call record", record);
    }
    checkContext(!item->Block, writer);
    if (IsCallRecord(record)) lastCallOf = writer;
    figures.Records += 1;
    figures.PerWriter[writer - 1] += 1;
    if (writer - 1 < expected.Finished.size() && item->Call < expected.Finished[writer - 1]) {
      figures.OfFinished += 1;
    }
    figures.LongBlocks += item->LongBlock ? 1 : 0;
    mine->Drop(ahead + 1);
  }
  figures.Bytes = reader.Size() - expected.From;
  for (uint32_t w = 0; w < writers; ++w) {
    if (mayLose(w)) {
      // The records of the calls that had returned must all be there.
      const uint32_t finished = w < expected.Finished.size() ? expected.Finished[w] : 0;
      for (; plans[w]->Peek(0) != nullptr && plans[w]->Peek(0)->Call < finished;
           plans[w]->Drop(1)) {
        if (figures.FirstProblem.empty()) {
          figures.FirstProblem = "records of finished calls of writer " + std::to_string(w + 1) +
                                 " missing at the end";
        }
        figures.Lost += 1;
      }
      figures.Unreached += plans[w]->Remaining();
      continue;
    }
    for (; plans[w]->Peek(0) != nullptr; plans[w]->Drop(1)) {
      if (figures.FirstProblem.empty()) {
        figures.FirstProblem = "records of writer " + std::to_string(w + 1) + " missing at the end";
      }
      figures.Lost += 1;
    }
  }
  figures.Records += installed;
  if (installed < installedAtLeast) {
    figures.Lost += installedAtLeast - installed;
    if (figures.FirstProblem.empty()) figures.FirstProblem = "CAPI_INSTALLED pairs missing";
  } else if (installed > installedAtMost) {
    figures.Torn += installed - installedAtMost;
    if (figures.FirstProblem.empty()) figures.FirstProblem = "CAPI_INSTALLED pairs invented";
  }
  if (!reader.Opened() && figures.FirstProblem.empty()) figures.FirstProblem = "no protocol file";
  return figures;
}

std::string CheckedContexts(const LoadFigures& check) {
  return ", " + std::to_string(check.Contexts) +
         " contexts taken off and checked (the process, the writer's thread, a time within the "
         "run, whole microseconds), " +
         std::to_string(check.WrongContexts) + " wrong";
}
