#include "bench/bench_module.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "interposer/option_block.h"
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
  const uint8_t bytes[capi::kOptionCount] = {options.TraceAll, options.TraceData, options.CloseProt,
                                             options.TraceContext, options.ProtLimit};
  for (std::size_t i = 0; i < capi::kOptionCount; ++i) {
    interposer::OptionBlock[i][capi::kOptions[i].ValueIndex()] = static_cast<char>(bytes[i]);
  }
  interposer::TracerInstance = nullptr;
  interposer::TracerCreated = false;
  interposer::AttachCount = 0;
  if (!interposer::ModuleEntry(interposer::kProcessAttach)) std::abort();
}

AttachedModule::~AttachedModule() {
  while (interposer::AttachCount > 0) interposer::ModuleEntry(interposer::kProcessDetach);
  unsetenv("CAPI2032_PRT");
  std::filesystem::remove_all(folder_);
}

void AttachedModule::KeepSmall() const {
  struct stat status {};
  if (stat(path_.c_str(), &status) == 0 && status.st_size > kLargeProtocol) {
    if (truncate(path_.c_str(), 0) != 0) std::abort();
  }
}

namespace {

class StringSink : public protocol::TextSink {
 public:
  void Take(const char* text, std::size_t length) override { text_.append(text, length); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace

std::string Composed(const std::function<void(protocol::TextBuilder&)>& compose) {
  StringSink sink;
  protocol::TextBuilder out(sink);
  compose(out);
  out.Flush();
  return sink.Text();
}

void WriteFinished(protocol::ProtocolWriter& writer, const std::string& text) {
  protocol::ProtocolWriter::Record record(writer);
  record.Text().Put(text);
}

std::string Stored(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
