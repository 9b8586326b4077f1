// A scratch folder for one test's protocol file, the fake library reset, and the
// module-wide state as a freshly loaded module has it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "interposer/module_entry.h"
#include "testing/fake_platform/fake_platform.h"
#include "testing/support/linked_module.h"
#include "testing/support/scratch_folder.h"
#include "testing/support/stored_text.h"
#include "testing/support/whole_file.h"

class InterposerTest : public ::testing::Test {
 protected:
  void SetUp() override { support::LoadModuleAfresh(path_); }
  void TearDown() override { support::UnloadModule(); }

  static void SetOptions(const support::OptionBytes& bytes) { support::SetModuleOptions(bytes); }

  bool ProtocolExists() const { return std::filesystem::exists(path_); }
  std::string Protocol() const { return support::ReadWholeFile(path_); }

  support::ScratchFolder folder_{"capi-interposer"};
  const std::string path_ = folder_.File("capi2032.prt");
};
