#include "tools/capi-report/json/json_writer.h"

#include <cstdlib>
#include <string>

namespace capi_report {

// A writer used out of order is a fault of this program, never of its input: it
// stops rather than hand out a page whose data the script would misread.

void JsonWriter::BeforeValue() {
  if (open_.empty()) return;
  Open& open = open_.back();
  if (open.Object) {
    // A value in an object follows its key.
    if (!open.AfterKey) std::abort();
    open.AfterKey = false;
    return;
  }
  out_ << (open.Members == 0 ? open.Form->First : open.Form->Between);
  open.Members += 1;
}

void JsonWriter::Begin(char bracket, const Layout& layout, bool object) {
  BeforeValue();
  out_ << bracket;
  open_.push_back(Open{&layout, 0, object, false});
}

void JsonWriter::End(char bracket) {
  const Open& open = open_.back();
  if (open.AfterKey) std::abort();
  out_ << open.Form->Last << bracket;
  open_.pop_back();
}

JsonWriter& JsonWriter::BeginObject(const Layout& layout) {
  Begin('{', layout, true);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  End('}');
  return *this;
}

JsonWriter& JsonWriter::BeginArray(const Layout& layout) {
  Begin('[', layout, false);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  End(']');
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  Open& open = open_.back();
  if (!open.Object || open.AfterKey) std::abort();
  out_ << (open.Members == 0 ? open.Form->First : open.Form->Between);
  open.Members += 1;
  WriteJsonString(out_, key, inScript_);
  out_ << open.Form->Colon;
  open.AfterKey = true;
  return *this;
}

JsonWriter& JsonWriter::Key(uint64_t key) {
  return Key(std::string_view(std::to_string(key)));
}

JsonWriter& JsonWriter::At(int slot) {
  const Open& open = open_.back();
  if (open.Object || open.Members != static_cast<uint32_t>(slot)) std::abort();
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
  BeforeValue();
  WriteJsonString(out_, text, inScript_);
  return *this;
}

JsonWriter& JsonWriter::Number(uint64_t value) {
  BeforeValue();
  out_ << value;
  return *this;
}

JsonWriter& JsonWriter::Number(int64_t value) {
  BeforeValue();
  out_ << std::string_view(std::to_string(value));
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ << std::string_view(value ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::Raw(std::string_view json) {
  BeforeValue();
  out_ << json;
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_ << std::string_view("null");
  return *this;
}

}  // namespace capi_report
