#include "capi/module.h"
#include "testing/support/resolve_exports.h"
#include "testing/support/whole_file.h"
#include "tests/entry/entry_harness.h"
#include "tests/wine/wine_paths.h"

namespace entry {

const int EntryTest::kThreadRounds = 100;

void EntryTest::SetUp() {
  DeleteFileA(wine::kProtocol);
}

void EntryTest::TearDown() {
  Unload();
}

void EntryTest::Load(const support::OptionBytes& options, Original original) {
  Unload();
  DeleteFileA(wine::kProtocol);
  std::string module = support::ReadWholeFile(wine::tracerFile);
  ASSERT_FALSE(module.empty()) << wine::tracerFile;
  ASSERT_TRUE(support::SetOptionBytes(module, options)) << "the option records of the module";
  const std::string tracer = folder_.File(wine::kModuleName);
  const std::string library = folder_.File(wine::kOriginalName);
  ASSERT_TRUE(support::WriteWholeFile(tracer, module));
  const std::string& from = original == Original::kSimulated ? wine::simFile : wine::bareFile;
  ASSERT_TRUE(CopyFileA(from.c_str(), library.c_str(), FALSE));

  tracer_ = LoadLibraryA(tracer.c_str());
  ASSERT_NE(tracer_, nullptr) << GetLastError();
  HMODULE sim = GetModuleHandleA(library.c_str());
  ASSERT_NE(sim, nullptr);
  installed_.capi = support::ResolveEntryPoints(tracer_);
  ASSERT_TRUE(support::ExportsEveryEntryPoint(installed_.capi));
  const auto reset = support::ResolveExport<SimResetFn>(sim, kSimResetName);
  installed_.queue = support::ResolveExport<SimQueueMessageFn>(sim, kSimQueueMessageName);
  ASSERT_NE(reset, nullptr);
  ASSERT_NE(installed_.queue, nullptr);
  installed_.script = reset();
}

void EntryTest::Unload() {
  if (tracer_ != nullptr) FreeLibrary(tracer_);
  tracer_ = nullptr;
}

std::string EntryTest::Protocol() const {
  return support::ReadWholeFile(wine::kProtocol);
}

}  // namespace entry
