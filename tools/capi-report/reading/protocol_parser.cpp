#include "tools/capi-report/reading/protocol_parser.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>
#include <span>

#include "protocol/text_form.h"
#include "tools/capi-report/reading/message_layouts.h"

namespace capi_report {

std::optional<std::string_view> CallRecord::Value(std::string_view key) const {
  for (const auto& [k, v] : Values) {
    if (k == key) return v;
  }
  return std::nullopt;
}

const Parameter* MessageRecord::Find(std::string_view name) const {
  for (const Parameter& p : Params) {
    if (p.Depth == 1 && p.Name == name) return &p;
  }
  return nullptr;
}

std::optional<uint32_t> MessageRecord::Number32(std::string_view name) const {
  const Parameter* p = Find(name);
  if (p == nullptr || p->Note.Kind != MarkerKind::None) return std::nullopt;
  return ParseHex(p->Value);
}

namespace {

namespace form = protocol::text_form;

template <typename T>
bool ParseWhole(std::string_view text, T& out, int base = 10) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return error == std::errc() && end == text.data() + text.size();
}

bool IsHexDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Takes "prefix" off the front of text.
bool Take(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Takes a run of decimal digits off the front of text.
template <typename T>
bool TakeNumber(std::string_view& text, T& out) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  if (!ParseWhole(text.substr(0, n), out)) return false;
  text.remove_prefix(n);
  return true;
}

bool IsProfileLine(std::string_view line) {
  // Two hex digits and a blank per byte.
  if (line.size() % 3 != 0) return false;
  for (std::size_t i = 0; i < line.size(); i += 3) {
    if (!IsHexDigits(line.substr(i, 2)) || line[i + 2] != ' ') return false;
  }
  return true;
}

std::optional<Marker> ReadMarker(std::string_view value) {
  Marker m;
  std::string_view rest = value;
  if (Take(rest, form::kMissing)) {
    if (TakeNumber(rest, m.First) && rest == form::kMissingEnd) {
      m.Kind = MarkerKind::Missing;
      return m;
    }
    return std::nullopt;
  }
  if (Take(rest, form::kUnreadable)) {
    if (TakeNumber(rest, m.First) && Take(rest, form::kUnreadableAt) &&
        rest.ends_with(form::kUnreadableEnd) &&
        ParseWhole(rest.substr(0, rest.size() - form::kUnreadableEnd.size()), m.Second, 16)) {
      m.Kind = MarkerKind::Unreadable;
      return m;
    }
    return std::nullopt;
  }
  const std::size_t cut = value.rfind(form::kCut);
  if (cut != std::string_view::npos) {
    rest = value.substr(cut + form::kCut.size());
    if (TakeNumber(rest, m.First) && Take(rest, form::kCutOf) && TakeNumber(rest, m.Second) &&
        rest == form::kCutEnd) {
      m.Kind = MarkerKind::Cut;
      return m;
    }
  }
  return std::nullopt;
}

// The time stamp "H:MM:SS:hh" with hours of any width.
bool ReadTime(std::string_view text, uint32_t& hundredths) {
  uint32_t hours = 0, minutes = 0, seconds = 0, hs = 0;
  if (!TakeNumber(text, hours) || !Take(text, std::string_view(&form::kTimeSeparator, 1)) ||
      text.size() != 8) {
    return false;
  }
  if (!ParseWhole(text.substr(0, 2), minutes) || text[2] != form::kTimeSeparator ||
      !ParseWhole(text.substr(3, 2), seconds) || text[5] != form::kTimeSeparator ||
      !ParseWhole(text.substr(6, 2), hs)) {
    return false;
  }
  hundredths = ((hours * 60 + minutes) * 60 + seconds) * 100 + hs;
  return true;
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == 'x' ||
         (c >= 'a' && c <= 'f');
}

// "NAME<blanks> ID=001 #0x0001 LEN=0043     01:02:03:45"
std::optional<MessageRecord> ReadMessageHeader(std::string_view line) {
  if (line.empty() || line[0] < 'A' || line[0] > 'Z') return std::nullopt;
  std::size_t n = 0;
  while (n < line.size() && IsNameChar(line[n])) ++n;
  MessageRecord m;
  m.Name = line.substr(0, n);
  std::string_view rest = line.substr(n);
  if (rest.empty() || rest[0] != ' ') return std::nullopt;
  while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  if (!Take(rest, form::kApplId.substr(1)) || !TakeNumber(rest, m.ApplId) ||
      !Take(rest, form::kNumber)) {
    return std::nullopt;
  }
  std::size_t hex = 0;
  while (hex < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[hex]))) ++hex;
  if (!ParseWhole(rest.substr(0, hex), m.Number, 16)) return std::nullopt;
  rest.remove_prefix(hex);
  if (!Take(rest, form::kLength) || !TakeNumber(rest, m.Length) || !Take(rest, " ")) {
    return std::nullopt;
  }
  while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  if (!ReadTime(rest, m.Hundredths)) return std::nullopt;
  m.Time = rest;
  return m;
}

// "  Name<blanks> = value", one blank more in front per level of nesting, or a
// struct line "  Name<blanks>" whose members follow.
std::optional<Parameter> ReadParameter(std::string_view line) {
  std::size_t blanks = 0;
  while (blanks < line.size() && line[blanks] == ' ') ++blanks;
  if (blanks < 2 || blanks > 3 || blanks == line.size()) return std::nullopt;
  Parameter p;
  p.Depth = static_cast<uint8_t>(blanks - 1);
  std::string_view rest = line.substr(blanks);
  const std::size_t end = rest.find(' ');
  p.Name = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  if (rest.empty()) {
    // Only the two nested structs stand without "=", and only at the top level.
    if (p.Depth != 1 || (p.Name != "BProtocol" && p.Name != "AdditionalInfo")) {
      return std::nullopt;
    }
    p.HasMembers = true;
    return p;
  }
  // An empty value whose trailing blank was lost.
  if (rest == form::kValueMark.substr(1, 1)) return p;
  if (!Take(rest, form::kValueMark.substr(1))) return std::nullopt;
  p.Value = rest;
  if (const auto marker = ReadMarker(rest)) p.Note = *marker;
  return p;
}

// A record's first line may end in "  [...]": the context that its writer adds.
// The record is read without it.
std::string_view WithoutContext(std::string_view line) {
  if (!line.ends_with(form::kContextClose)) return line;
  const std::size_t open = line.rfind(form::kContextOpen.substr(0, form::kContextGap.size() + 1));
  return open == std::string_view::npos ? line : line.substr(0, open);
}

// Takes "NN" of exactly `digits` decimal digits off the front of text.
bool TakeDigits(std::string_view& text, std::size_t digits, uint32_t& out) {
  if (text.size() < digits || !ParseWhole(text.substr(0, digits), out)) return false;
  text.remove_prefix(digits);
  return true;
}

struct LocalTime {
  uint32_t Year = 0, Month = 0, Day = 0;
  uint32_t MsOfDay = 0;
};

// "YYYY-MM-DD HH:MM:SS.mmm".
std::optional<LocalTime> ReadLocalTime(std::string_view text) {
  LocalTime time;
  uint32_t hour = 0, minute = 0, second = 0, ms = 0;
  if (!TakeDigits(text, 4, time.Year) || !Take(text, "-") || !TakeDigits(text, 2, time.Month) ||
      !Take(text, "-") || !TakeDigits(text, 2, time.Day) || !Take(text, " ") ||
      !TakeDigits(text, 2, hour) || !Take(text, ":") || !TakeDigits(text, 2, minute) ||
      !Take(text, ":") || !TakeDigits(text, 2, second) || !Take(text, ".") ||
      !TakeDigits(text, 3, ms) || !text.empty()) {
    return std::nullopt;
  }
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  time.MsOfDay = ((hour * 60 + minute) * 60 + second) * 1000 + ms;
  return time;
}

// The context after a record's first line, given without its "  ", if it is one.
std::optional<WriterContext> ReadContext(std::string_view text) {
  WriterContext context;
  if (!Take(text, form::kContextOpen.substr(form::kContextGap.size())) ||
      !TakeNumber(text, context.Process) || !Take(text, form::kContextThread) ||
      !TakeNumber(text, context.Thread)) {
    return std::nullopt;
  }
  if (text == form::kContextClose) return context;
  if (!Take(text, " ") || text.size() < form::kContextBeganSize) return std::nullopt;
  const std::string_view at = text.substr(0, form::kContextBeganSize);
  text.remove_prefix(form::kContextBeganSize);
  const std::optional<LocalTime> time = ReadLocalTime(at);
  if (!time || !Take(text, form::kContextTook) || !TakeNumber(text, context.TookUs) ||
      !Take(text, form::kContextTookEnd) || text != form::kContextClose) {
    return std::nullopt;
  }
  context.MsOfDay = time->MsOfDay;
  context.At = at;
  return context;
}

// The context at the end of a record's first line.
std::optional<WriterContext> ContextOf(std::string_view line) {
  const std::string_view text = WithoutContext(line);
  if (text.size() == line.size()) return std::nullopt;
  return ReadContext(line.substr(text.size() + form::kContextGap.size()));
}

// "[N records lost]" (or "record" for one): how many records the module dropped.
std::optional<uint64_t> ReadLost(std::string_view text) {
  uint64_t lost = 0;
  if (!Take(text, form::kLostOpen) || !TakeNumber(text, lost)) return std::nullopt;
  if (text != form::kLostEnd && text != form::kLostOneEnd) return std::nullopt;
  return lost;
}

// Whether a line opens a record of its own, whatever the parser is reading.
bool StartsRecord(std::string_view line) {
  const std::string_view text = WithoutContext(line);
  return (text.starts_with("CAPI_") && text.find(':') != std::string_view::npos) ||
         ReadMessageHeader(text).has_value() || ReadLost(text).has_value();
}

}  // namespace

ProtocolParser::ProtocolParser(RecordSink& sink) : sink_(sink) {}

ProtocolParser::~ProtocolParser() = default;

void ProtocolParser::Add(const Line& line) {
  line_ = line.Number;
  const std::string_view text = line.Text;
  if (quoted_ && !text.empty() && !StartsRecord(text)) {
    ContinueQuoted(text);
  } else {
    if (quoted_) EndQuotedEarly();
    if (text.empty()) {
      if (AbsentBytes()) ++nextLine_;
      EndRecord();
    } else if (!StartRecord(text) && !Continue(text) && !CompleteOutcome(text)) {
      EndRecord();
      Unparsed(line);
    }
  }
  if (!line.Terminated && open_ != Open::None) current_.Incomplete = true;
}

void ProtocolParser::Finish() {
  if (quoted_) EndQuotedEarly();
  EndRecord();
  while (!held_.empty()) ReleaseFront();
}

void ProtocolParser::Unparsed(const Line& line) {
  UnparsedLine unparsed{line.Number, line.Text, line.Length};
  if (held_.empty()) {
    sink_.OnUnparsed(unparsed);
    return;
  }
  unparsed.Text = arena_.Copy(unparsed.Text);
  held_.push_back(Held{Record(), unparsed, false, false});
  LimitHeld();
}

std::string_view ProtocolParser::Keep(std::string_view text) {
  return arena_.Copy(text);
}

void ProtocolParser::EndRecord() {
  if (open_ == Open::None) return;
  if (open_ == Open::Call && nextLine_ < form_->Lines.size()) current_.Incomplete = true;
  if (open_ == Open::Message && MissesLines(current_.MessagePart)) current_.Incomplete = true;
  open_ = Open::None;
  Emit(false);
}

// Hands the current record on, or holds it behind a record that waits.
void ProtocolParser::Emit(bool waiting) {
  if (held_.empty() && !waiting) {
    sink_.OnRecord(current_);
    Reset();
    arena_.Clear();
    return;
  }
  held_.push_back(Held{std::move(current_), {}, true, waiting});
  Reset();
  LimitHeld();
}

void ProtocolParser::Reset() {
  current_.Incomplete = false;
  current_.Context.reset();
  current_.CallPart.Result.reset();
  current_.CallPart.Values.clear();
  current_.MessagePart.Params.clear();
  current_.LostRecords = 0;
}

void ProtocolParser::ReleaseFront() {
  Held& front = held_.front();
  if (front.IsRecord) {
    if (front.Waiting) {
      // Its outcome never came.
      front.Entry.Incomplete = true;
      std::erase_if(waiting_, [&](const Waiting& w) { return w.Entry == &front.Entry; });
    }
    sink_.OnRecord(front.Entry);
  } else {
    sink_.OnUnparsed(front.Line);
  }
  held_.pop_front();
  if (held_.empty()) arena_.Clear();
}

void ProtocolParser::LimitHeld() {
  while (!held_.empty() && (!held_.front().Waiting || held_.size() > kHeldAtMost)) {
    ReleaseFront();
  }
}

bool ProtocolParser::StartRecord(std::string_view line) {
  const std::string_view text = WithoutContext(line);
  const std::optional<WriterContext> context = ContextOf(line);
  if (text.starts_with("CAPI_")) return StartCall(text, context);
  if (const auto lost = ReadLost(text)) {
    Begin(Record::Kind::Lost, context);
    current_.LostRecords = *lost;
    Emit(false);
    return true;
  }
  auto message = ReadMessageHeader(text);
  if (!message) return false;
  Begin(Record::Kind::Message, context);
  MessageRecord& m = current_.MessagePart;
  m.Name = Keep(message->Name);
  m.ApplId = message->ApplId;
  m.Number = message->Number;
  m.Length = message->Length;
  m.Time = Keep(message->Time);
  m.Hundredths = message->Hundredths;
  open_ = Open::Message;
  return true;
}

void ProtocolParser::Begin(Record::Kind type, const std::optional<WriterContext>& context) {
  EndRecord();
  current_.Line = current_.LastLine = line_;
  current_.Type = type;
  SetContext(current_, context);
}

void ProtocolParser::SetContext(Record& record, const std::optional<WriterContext>& context) {
  record.Context = context;
  if (context) record.Context->At = Keep(context->At);
}

bool ProtocolParser::StartCall(std::string_view text, const std::optional<WriterContext>& context) {
  for (const capi::CallRecordForm& form : capi::kCallRecords) {
    std::string_view rest = text;
    if (!Take(rest, form.Name()) || !Take(rest, ":")) continue;
    if (form.Result == capi::ResultForm::Truth) return StartOutcome(form, rest, context);
    uint32_t result = 0;
    if (!Take(rest, " 0x") || !IsHexDigits(rest) || !ParseWhole(rest, result, 16)) continue;
    Begin(Record::Kind::Call, context);
    current_.CallPart.Name = form.Name();
    current_.CallPart.Result = result;
    open_ = Open::Call;
    form_ = &form;
    nextLine_ = 0;
    labelTaken_ = false;
    return true;
  }
  return false;
}

// The call and its outcome are two writes; another writer's record can stand
// between them, and then the outcome comes later on a line of its own. The
// context is written with the outcome.
bool ProtocolParser::StartOutcome(const capi::CallRecordForm& form, std::string_view rest,
                                  const std::optional<WriterContext>& context) {
  if (!rest.empty() && rest != " " && rest != " TRUE" && rest != " FALSE") return false;
  Begin(Record::Kind::Call, context);
  current_.CallPart.Name = form.Name();
  const std::string_view key = form.ResultKey;
  if (rest.size() > 1) {
    SetOutcome(current_, key, rest.substr(1));
    Emit(false);
    return true;
  }
  Emit(true);
  waiting_.push_back(Waiting{&held_.back().Entry, key});
  return true;
}

bool ProtocolParser::CompleteOutcome(std::string_view line) {
  const std::string_view text = WithoutContext(line);
  if ((text != "TRUE" && text != "FALSE") || waiting_.empty()) return false;
  EndRecord();
  const Waiting waiting = waiting_.front();
  waiting_.pop_front();
  SetOutcome(*waiting.Entry, waiting.Key, text == "TRUE" ? "TRUE" : "FALSE");
  SetContext(*waiting.Entry, ContextOf(line));
  for (Held& held : held_) {
    if (held.IsRecord && &held.Entry == waiting.Entry) held.Waiting = false;
  }
  LimitHeld();
  return true;
}

void ProtocolParser::SetOutcome(Record& record, std::string_view key, std::string_view outcome) {
  record.CallPart.Values.emplace_back(key, outcome);
  if (outcome == "TRUE") record.CallPart.Result = 0;
}

bool ProtocolParser::Continue(std::string_view text) {
  if (open_ == Open::Call) return ContinueCall(text);
  if (open_ == Open::Message) return ContinueMessage(text);
  return false;
}

bool ProtocolParser::ContinueCall(std::string_view text) {
  if (nextLine_ == form_->Lines.size()) return false;
  const capi::RecordLine& line = form_->Lines[nextLine_];
  CallRecord& call = current_.CallPart;
  std::string_view rest = text;
  switch (line.Form) {
    case capi::LineForm::Number: {
      uint32_t value = 0;
      if (!Take(rest, line.Key) || !Take(rest, " ") || !ParseWhole(rest, value)) return false;
      call.Values.emplace_back(line.Key, Keep(rest));
      break;
    }
    case capi::LineForm::Version: {
      uint32_t major = 0, minor = 0;
      if (!Take(rest, line.Key) || !Take(rest, " ")) return false;
      const std::string_view value = rest;
      if (!TakeNumber(rest, major) || !Take(rest, ".") || !ParseWhole(rest, minor)) return false;
      call.Values.emplace_back(line.Key, Keep(value));
      break;
    }
    case capi::LineForm::Bytes:
      if (!labelTaken_) {
        // "Key:" on a line of its own, the bytes on the next.
        if (!Take(rest, line.Key) || rest != ":") return false;
        labelTaken_ = true;
        current_.LastLine = line_;
        return true;
      }
      if (!IsProfileLine(text)) return false;
      call.Values.emplace_back(line.Key, Keep(text));
      labelTaken_ = false;
      break;
    case capi::LineForm::Quoted:
      if (!text.starts_with('"')) return false;
      current_.LastLine = line_;
      if (text.size() >= 2 && text.ends_with('"')) {
        call.Values.emplace_back(line.Key, Keep(text.substr(1, text.size() - 2)));
      } else {
        quoted_ = true;
        quotedText_.assign(text.substr(1));
        return true;  // the line is taken once the closing quote has come
      }
      break;
  }
  current_.LastLine = line_;
  ++nextLine_;
  return true;
}

// A null buffer leaves out the line of bytes: an empty line right after "Key:"
// ends the record whole.
bool ProtocolParser::AbsentBytes() const {
  return open_ == Open::Call && labelTaken_;
}

// A text with line feeds of its own: the lines up to the one that ends with the
// closing quote. An empty line or the start of a record ends it early.
void ProtocolParser::ContinueQuoted(std::string_view text) {
  quotedText_ += '\n';
  current_.LastLine = line_;
  if (text.ends_with('"')) {
    quotedText_.append(text.substr(0, text.size() - 1));
    FinishQuoted();
  } else {
    quotedText_.append(text);
  }
}

void ProtocolParser::EndQuotedEarly() {
  FinishQuoted();
  current_.Incomplete = true;
  EndRecord();
}

void ProtocolParser::FinishQuoted() {
  quoted_ = false;
  current_.CallPart.Values.emplace_back(form_->Lines[nextLine_].Key, Keep(quotedText_));
  ++nextLine_;
  quotedText_.clear();
}

bool ProtocolParser::ContinueMessage(std::string_view text) {
  auto param = ReadParameter(text);
  if (!param) return false;
  MessageRecord& message = current_.MessagePart;
  if (param->Depth == 2 && (message.Params.empty() || !OpenStruct(message))) return false;
  param->Line = line_;
  param->Name = Keep(param->Name);
  param->Value = Keep(param->Value);
  message.Params.push_back(*param);
  current_.LastLine = line_;
  return true;
}

// Whether the members that follow belong to a struct line above them.
bool ProtocolParser::OpenStruct(const MessageRecord& message) {
  for (auto it = message.Params.rbegin(); it != message.Params.rend(); ++it) {
    if (it->Depth == 1) return it->HasMembers;
  }
  return false;
}

std::optional<int64_t> MillisecondsOf(std::string_view at) {
  const std::optional<LocalTime> time = ReadLocalTime(at);
  if (!time) return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{year(static_cast<int>(time->Year)), month(time->Month), day(time->Day)};
  if (!date.ok()) return std::nullopt;
  return int64_t{sys_days(date).time_since_epoch().count()} * 86400000 + time->MsOfDay;
}

std::optional<uint32_t> ParseHex(std::string_view text) {
  uint32_t value = 0;
  if (!Take(text, "0x") || !ParseWhole(text, value, 16)) return std::nullopt;
  return value;
}

}  // namespace capi_report
