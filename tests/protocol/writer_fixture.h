// A scratch folder for one test's protocol file, and writers on it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "protocol/protocol_writer.h"

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/capi-protocol-XXXXXX";
    folder_ = mkdtemp(pattern);
    path_ = folder_ + "/capi2032.prt";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // A writer on the scratch file, opened as binding opens it.
  std::unique_ptr<protocol::ProtocolWriter> Open(bool closeProt) const {
    auto writer = std::make_unique<protocol::ProtocolWriter>(
        path_.c_str(), protocol::WriterSettings{.CloseProt = closeProt});
    writer->OpenProtocol();
    return writer;
  }

  bool ProtocolExists() const { return std::filesystem::exists(path_); }

  std::string Protocol() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The text as the file stores it: every LF as CR LF.
  static std::string Stored(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '\n') out += '\r';
      out += c;
    }
    return out;
  }

  std::string folder_;
  std::string path_;
};

// One record of the given text.
inline void Write(protocol::ProtocolWriter& writer, std::string_view text) {
  protocol::ProtocolWriter::Record record(writer);
  record.Text().Put(text);
}
