// A scratch folder for one test's protocol file, the fake library reset, and the
// module-wide state as a freshly loaded module has it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "interposer/module_entry.h"
#include "interposer/option_block.h"
#include "testing/fake_platform/fake_platform.h"

class InterposerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/capi-interposer-XXXXXX";
    folder_ = mkdtemp(pattern);
    path_ = folder_ + "/capi2032.prt";
    setenv("CAPI2032_PRT", path_.c_str(), 1);
    fake::Reset();
    interposer::TracerInstance = nullptr;
    interposer::TracerMade = nullptr;
    interposer::TracerCreated = false;
    interposer::AttachCount = 0;
    SetOptions(1, 1, 1);
  }

  void TearDown() override {
    while (interposer::AttachCount > 0) interposer::ModuleEntry(interposer::kProcessDetach);
    SetOptions(1, 1, 1);
    unsetenv("CAPI2032_PRT");
    std::filesystem::remove_all(folder_);
  }

  // The value bytes of the records, as a byte editor would set them.
  static void SetOptions(uint8_t traceAll, uint8_t traceData, uint8_t closeProt,
                         uint8_t traceContext = 0) {
    const uint8_t bytes[capi::kOptionCount] = {traceAll, traceData, closeProt, traceContext};
    for (std::size_t i = 0; i < capi::kOptionCount; ++i) {
      interposer::OptionBlock[i][capi::kOptions[i].ValueIndex()] = static_cast<char>(bytes[i]);
    }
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
