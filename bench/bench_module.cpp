#include "bench/bench_module.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "interposer/option_block.h"
#include "protocol/protocol_writer.h"
#include "testing/fake_platform/fake_platform.h"

namespace {

// Far above the write buffer, so that emptying the file is rare.
constexpr off_t kLargeProtocol = 64 * 1024 * 1024;

}  // namespace

AttachedModule::AttachedModule(ModuleOptions options,
                               const std::vector<std::pair<const char*, void*>>& exports) {
  char pattern[] = "/tmp/capi-bench-XXXXXX";
  folder_ = mkdtemp(pattern);
  path_ = folder_ + "/capi2032.prt";
  setenv("CAPI2032_PRT", path_.c_str(), 1);
  fake::Reset();
  for (const auto& [name, function] : exports) fake::SetExport(name, function);
  OptionTraceAll[10] = static_cast<char>(options.TraceAll);
  OptionTraceData[11] = static_cast<char>(options.TraceData);
  OptionCloseProt[11] = static_cast<char>(options.CloseProt);
  TracerInstance = nullptr;
  TracerCreated = 0;
  AttachCount = 0;
  if (ModuleEntry(kProcessAttach) != 1) std::abort();
}

AttachedModule::~AttachedModule() {
  while (AttachCount > 0) ModuleEntry(kProcessDetach);
  unsetenv("CAPI2032_PRT");
  std::filesystem::remove_all(folder_);
}

void AttachedModule::KeepSmall() const {
  struct stat status {};
  if (stat(path_.c_str(), &status) == 0 && status.st_size > kLargeProtocol) {
    if (truncate(path_.c_str(), 0) != 0) std::abort();
  }
}

std::string LastRecord(const CapiTracer* tracer) {
  return tracer->ProtocolBuffer;
}

void WriteFinished(CapiTracer* tracer, const std::string& text) {
  RecordGuard guard(tracer);
  ProtBeginBlock(tracer);
  ProtAppendText(tracer, text.data(), text.size());
  FlushRecord(tracer);
}

std::string Stored(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
