// The pieces the outputs are made of: the JSON writer, the page skeleton's
// insertion points, and the data layout shared by the writer and the script.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/capi-report/json/json_writer.h"
#include "tools/capi-report/page/page_layout.h"
#include "tools/capi-report/page/page_template.h"

namespace capi_report {
namespace {

std::string Written(const std::function<void(JsonWriter&)>& write, bool inScript = false) {
  std::string text;
  {
    TextSink sink(&text);
    JsonWriter json(sink, inScript);
    write(json);
  }
  return text;
}

TEST(JsonWriter, SeparatorsByLayout) {
  static constexpr JsonWriter::Layout kSections{"", ",\n", "", ": "};
  EXPECT_EQ(Written([](JsonWriter& json) {
              json.BeginObject(kSections).Key("a").BeginArray(JsonWriter::kLines);
              json.BeginObject().Key("x").Number(1).Key("y").Null().EndObject();
              json.BeginArray().Number(int32_t{-1}).Bool(true).String("s").EndArray();
              json.EndArray().Key("b").BeginArray(JsonWriter::kLines).EndArray();
              json.Key("c").BeginObject().Key(uint64_t{12}).BeginArray().EndArray().EndObject();
              json.EndObject();
            }),
            "{\"a\": [\n{\"x\":1,\"y\":null},\n[-1,true,\"s\"]\n],\n\"b\": [\n],\n"
            "\"c\": {\"12\":[]}}");
}

TEST(JsonWriter, StringsAndKeysEscaped) {
  EXPECT_EQ(
      Written(
          [](JsonWriter& json) { json.BeginObject().Key("</a\"").String("</script>").EndObject(); },
          true),
      "{\"\\u003c/a\\\"\":\"\\u003c/script>\"}");
}

TEST(JsonWriter, PositionalSlotsInPlace) {
  EXPECT_EQ(
      Written([](JsonWriter& json) {
        json.BeginArray().At(page::Chunk::FirstLine).Number(3).At(page::Chunk::Lines).Number(9);
        json.EndArray();
      }),
      "[3,9]");
}

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
TEST(JsonWriterDeathTest, MisuseStops) {
  // A slot written out of place, a value without its key, a key without its value.
  EXPECT_DEATH(Written([](JsonWriter& json) { json.BeginArray().At(1); }), "");
  EXPECT_DEATH(Written([](JsonWriter& json) { json.BeginObject().Number(1); }), "");
  EXPECT_DEATH(Written([](JsonWriter& json) { json.BeginObject().Key("k").EndObject(); }), "");
}
#endif

TEST(PageTemplate, FillsEachInsertionPointInOrder) {
  std::string text;
  std::vector<std::string> names;
  {
    TextSink sink(&text);
    FillTemplate("<a>{{one}}<b>{{two}}{{one}}</b> {{ unclosed", sink, [&](std::string_view name) {
      names.emplace_back(name);
      sink << '[' << name << ']';
    });
  }
  EXPECT_EQ(text, "<a>[one]<b>[two][one]</b> {{ unclosed");
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "one"}));
}

// The script's constants come from the same layout file as the C++ names: each
// group is one line "export const Group = Object.freeze({ Name: value, ... });".
TEST(PageLayout, ScriptAndWriterAgree) {
  std::ifstream file(CAPI_PAGE_LAYOUT_SCRIPT);
  ASSERT_TRUE(file) << CAPI_PAGE_LAYOUT_SCRIPT;
  const std::string script{std::istreambuf_iterator<char>(file), {}};
  std::string group, expected;
  const auto check = [&] {
    if (group.empty()) return;
    const std::string line = "export const " + group + " = Object.freeze({ " + expected + " });\n";
    EXPECT_NE(script.find(line), std::string::npos) << line;
  };
  for (const page::LayoutFact& fact : page::kLayoutFacts) {
    if (fact.Group != group) {
      check();
      group = fact.Group;
      expected.clear();
    } else {
      expected += ", ";
    }
    expected += std::string(fact.Name) + ": " + std::string(fact.Value);
  }
  check();
}

}  // namespace
}  // namespace capi_report
