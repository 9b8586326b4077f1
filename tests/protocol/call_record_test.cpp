// Call records composed from their forms, against the printf formats that define
// them.
#include "protocol/call_record.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/support/string_sink.h"

// The formats come from tables, so they cannot be literals.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

using support::Composed;

using capi::Entry;
using protocol::LineValue;

std::string Compose(Entry entry, capi::Result result, const std::vector<LineValue>& values) {
  return Composed([&](protocol::TextBuilder& out) {
    protocol::ComposeCallRecord(out, capi::CallRecordOf(entry), result, values);
  });
}

template <typename... Values>
std::string Printf(const char* format, Values... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

const uint32_t kResults[] = {0, 0x1103, 0xffff, 0x12345, 0xffffffff};
const uint32_t kNumbers[] = {0, 1, 2048, 65535, 4294967295u};

TEST(CallRecord, NumbersAgainstTheirFormats) {
  for (uint32_t r : kResults) {
    for (uint32_t n : kNumbers) {
      SCOPED_TRACE(testing::Message() << r << " " << n);
      EXPECT_EQ(Compose(Entry::CAPI_REGISTER, r,
                        {LineValue::Number(n), LineValue::Number(2), LineValue::Number(n),
                         LineValue::Number(7), LineValue::Number(n)}),
                Printf("\nCAPI_REGISTER: 0x%04X\nMessageBufferSize %u\nmaxLogicalConnection "
                       "%u\nmaxBDataBlocks %u\nmaxBDataLen %u\nApplID %u\n",
                       r, n, 2u, n, 7u, n));
      for (const auto& [entry, format] :
           {std::pair{Entry::CAPI_RELEASE, "\nCAPI_RELEASE: 0x%04X\nApplID %u\n"},
            std::pair{Entry::CAPI_PUT_MESSAGE, "\nCAPI_PUT_MESSAGE: 0x%04X\nApplID %u\n"},
            std::pair{Entry::CAPI_GET_MESSAGE, "\nCAPI_GET_MESSAGE: 0x%04X\nApplID %u\n"},
            std::pair{Entry::CAPI_WAIT_FOR_SIGNAL,
                      "\nCAPI_WAIT_FOR_SIGNAL: 0x%04X\nApplID %u\n"}}) {
        EXPECT_EQ(Compose(entry, r, {LineValue::Number(n)}), Printf(format, r, n));
      }
      EXPECT_EQ(
          Compose(Entry::CAPI_GET_VERSION, r, {LineValue::Version(n, 0), LineValue::Version(3, n)}),
          Printf("\nCAPI_GET_VERSION: 0x%04X\nCAPI %u.%u\nManufacturer %u.%u\n", r, n, 0u, 3u, n));
    }
  }
}

TEST(CallRecord, TextsUpToTheirNulOrTheirCapiBuffer) {
  for (const char* text : {"", "Simulated CAPI", "quoted \"text\" <here> \xe4"}) {
    EXPECT_EQ(Compose(Entry::CAPI_GET_MANUFACTURER, 0, {LineValue::Text(text)}),
              Printf("\nCAPI_GET_MANUFACTURER: 0x%04X\n\"%.*s\"\n", 0u, 64, text));
    EXPECT_EQ(Compose(Entry::CAPI_GET_SERIAL_NUMBER, 0x1009, {LineValue::Text(text)}),
              Printf("\nCAPI_GET_SERIAL_NUMBER: 0x%04X\n\"%.*s\"\n", 0x1009u, 8, text));
  }
  // Buffers of exactly the CAPI sizes without a NUL: the sanitizer builds catch any
  // read beyond them.
  const auto serial = std::make_unique<char[]>(8);
  std::memcpy(serial.get(), "87654321", 8);
  EXPECT_EQ(Compose(Entry::CAPI_GET_SERIAL_NUMBER, 0, {LineValue::Text(serial.get())}),
            "\nCAPI_GET_SERIAL_NUMBER: 0x0000\n\"87654321\"\n");
  const auto manufacturer = std::make_unique<char[]>(64);
  std::memset(manufacturer.get(), 'm', 64);
  EXPECT_EQ(Compose(Entry::CAPI_GET_MANUFACTURER, 0, {LineValue::Text(manufacturer.get())}),
            "\nCAPI_GET_MANUFACTURER: 0x0000\n\"" + std::string(64, 'm') + "\"\n");
}

// A library's text with line ends would forge records of its own in the protocol.
TEST(CallRecord, ControlCharactersInTextsAreShownAsBytes) {
  const struct {
    const char* Text;
    const char* Shown;
  } cases[] = {
      {"Vendor\r\n\r\nCAPI_REGISTER: 0x0000", "Vendor<0d 0a 0d 0a>CAPI_REGISTER: 0x0000"},
      {"\ttab", "<09>tab"},
      {"end\x1b", "end<1b>"},
      {"a\x7f b\x01\x1f", "a<7f> b<01 1f>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Compose(Entry::CAPI_GET_MANUFACTURER, 0, {LineValue::Text(c.Text)}),
              std::string("\nCAPI_GET_MANUFACTURER: 0x0000\n\"") + c.Shown + "\"\n");
  }
}

// The profile line: each byte as two upper-case hex digits and a blank, then a line
// feed; the record's own line feed adds an empty line.
std::string HexProfile(const uint8_t* bytes, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += Printf("%02X ", bytes[i]);
  return text + "\n";
}

TEST(CallRecord, ProfileBytes) {
  uint8_t profile[64];
  for (int i = 0; i < 64; ++i) profile[i] = static_cast<uint8_t>(i * 37 + 0x9F);
  const std::string record =
      Compose(Entry::CAPI_GET_PROFILE, 0x2002, {LineValue::Number(3), LineValue::Bytes(profile)});
  EXPECT_EQ(record, Printf("\nCAPI_GET_PROFILE: 0x%04X\nController %u\nProfile:\n%s\n", 0x2002u, 3u,
                           HexProfile(profile, 64).c_str()));
  EXPECT_EQ(HexProfile(profile, 64).size(), 193u);
  // No buffer: an empty profile text, so one empty line.
  EXPECT_EQ(Compose(Entry::CAPI_GET_PROFILE, 0, {LineValue::Number(1), LineValue::Bytes(nullptr)}),
            "\nCAPI_GET_PROFILE: 0x0000\nController 1\nProfile:\n\n");
  // A form of three bytes.
  const capi::RecordLine lines[] = {{"Profile", capi::LineForm::Bytes, 3}};
  const capi::CallRecordForm three{Entry::CAPI_GET_PROFILE, capi::ResultForm::Hex, {}, lines};
  const uint8_t bytes[3] = {0x00, 0x9F, 0xFA};
  const std::vector<LineValue> values = {LineValue::Bytes(bytes)};
  EXPECT_EQ(Composed([&](protocol::TextBuilder& out) {
              protocol::ComposeCallRecord(out, three, 0, values);
            }),
            "\nCAPI_GET_PROFILE: 0x0000\nProfile:\n00 9F FA \n\n");
}

}  // namespace
