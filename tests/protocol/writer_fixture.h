// A scratch folder for one test's protocol file, and writers on it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/protocol_writer.h"
#include "testing/support/scratch_folder.h"
#include "testing/support/stored_text.h"
#include "testing/support/whole_file.h"

class WriterTest : public ::testing::Test {
 protected:
  // A writer on the scratch file, opened as binding opens it.
  std::unique_ptr<protocol::ProtocolWriter> Open(bool closeProt) const {
    auto writer = std::make_unique<protocol::ProtocolWriter>(
        path_.c_str(), protocol::WriterSettings{.CloseProt = closeProt});
    writer->OpenProtocol();
    return writer;
  }

  bool ProtocolExists() const { return std::filesystem::exists(path_); }

  std::string Protocol() const { return support::ReadWholeFile(path_); }
  static std::string Stored(std::string_view text) { return support::Stored(text); }

  support::ScratchFolder folder_{"capi-protocol"};
  std::string path_ = folder_.File("capi2032.prt");
};

// One record of the given text.
inline void Write(protocol::ProtocolWriter& writer, std::string_view text) {
  protocol::ProtocolWriter::Record record(writer);
  record.Text().Put(text);
}
