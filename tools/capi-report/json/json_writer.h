// JSON written as a stream of values; the writer keeps the separators.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/capi-report/text_sink.h"

namespace capi_report {

class JsonWriter {
 public:
  // What stands around the members of one object or array.
  struct Layout {
    std::string_view First;    // after the opening bracket, before the first member
    std::string_view Between;  // between two members
    std::string_view Last;     // before the closing bracket
    std::string_view Colon;    // between a key and its value
  };
  static constexpr Layout kInline{"", ",", "", ":"};
  // One member per line, the brackets on lines of their own.
  static constexpr Layout kLines{"\n", ",\n", "\n", ":"};

  // With `inScript` every string stays inert inside an HTML script element.
  explicit JsonWriter(TextSink& out, bool inScript = false) : out_(out), inScript_(inScript) {}

  JsonWriter& BeginObject(const Layout& layout = kInline);
  JsonWriter& EndObject();
  JsonWriter& BeginArray(const Layout& layout = kInline);
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);
  JsonWriter& Key(uint64_t key);  // a number as the key, as the page's maps have them

  // The next member of the open array must be the one at `slot`: positional
  // arrays are written by the names of their slots, and this keeps them in place.
  JsonWriter& At(int slot);

  JsonWriter& String(std::string_view text);
  JsonWriter& Number(uint64_t value);
  JsonWriter& Number(int64_t value);
  JsonWriter& Number(uint32_t value) { return Number(uint64_t{value}); }
  JsonWriter& Number(int32_t value) { return Number(int64_t{value}); }
  JsonWriter& Bool(bool value);
  JsonWriter& Null();
  // A value written before as JSON text.
  JsonWriter& Raw(std::string_view json);

 private:
  struct Open {
    const Layout* Form;
    uint32_t Members = 0;
    bool Object = false;
    bool AfterKey = false;
  };

  // Writes what precedes a value: a separator in an array, nothing after a key.
  void BeforeValue();
  void Begin(char bracket, const Layout& layout, bool object);
  void End(char bracket);

  TextSink& out_;
  bool inScript_;
  std::vector<Open> open_;
};

}  // namespace capi_report
