#include "bench/bench_module.h"

#include <sys/stat.h>
#include <unistd.h>

#include "testing/fake_platform/fake_platform.h"
#include "testing/support/linked_module.h"

namespace {

// Far above the write buffer, so that emptying the file is rare.
constexpr off_t kLargeProtocol = 64 * 1024 * 1024;

}  // namespace

AttachedModule::AttachedModule(ModuleOptions options,
                               const std::vector<std::pair<const char*, void*>>& exports) {
  support::LoadModuleAfresh(path_, options);
  for (const auto& [name, function] : exports) fake::SetExport(name, function);
  if (!interposer::ModuleEntry(interposer::kProcessAttach)) std::abort();
}

AttachedModule::~AttachedModule() {
  support::UnloadModule();
}

void AttachedModule::KeepSmall() const {
  struct stat status {};
  if (stat(path_.c_str(), &status) == 0 && status.st_size > kLargeProtocol) {
    if (truncate(path_.c_str(), 0) != 0) std::abort();
  }
}

void WriteFinished(protocol::ProtocolWriter& writer, const std::string& text) {
  protocol::ProtocolWriter::Record record(writer);
  record.Text().Put(text);
}
