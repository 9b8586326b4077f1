#include "tools/capi-install/status_report.h"

#include <cstdio>
#include <string>

#include "capi/version.h"
#include "tools/capi-install/library_pair.h"
#include "tools/capi-install/module_options.h"
#include "tools/capi-install/protocol_files.h"

namespace capi_install {

namespace {

std::string VersionText(InstallSystem& system, const std::string& path) {
  const std::optional<VersionFacts> version = system.Version(path);
  if (!version) return "without version information";
  std::string text = version->FileVersion;
  if (!version->Company.empty()) text += ", " + version->Company;
  return text;
}

std::string Describe(InstallSystem& system, const LibraryFile& file) {
  if (!file.Present) return "none";
  if (!file.ReadError.empty()) return file.ReadError;
  if (file.Ours) {
    std::string text =
        "trace module " + VersionText(system, file.Path) + ": " + OptionValues(file.Contents);
    if (!OtherRelease(system, file).empty()) {
      text += "; not this capi-install's release (" CAPI_VERSION_TEXT
              "): uninstall, then install, puts " CAPI_VERSION_TEXT " in its place";
    }
    return text;
  }
  return "CAPI library " + VersionText(system, file.Path);
}

void Row(std::ostream& out, const std::string& name, const std::string& text) {
  char start[32];
  std::snprintf(start, sizeof start, "  %-17s ", name.c_str());
  out << start << text << "\n";
}

}  // namespace

std::string OtherRelease(InstallSystem& system, const LibraryFile& file) {
  if (!file.Ours) return {};
  const std::optional<VersionFacts> version = system.Version(file.Path);
  if (!version || version->FileVersion == CAPI_VERSION_TEXT) return {};
  return version->FileVersion;
}

void WriteStatus(InstallSystem& system, std::ostream& out) {
  out << "capi-install " CAPI_VERSION_TEXT "\n";
  for (const LibraryPair& pair : ExamineLibraryPairs(system)) {
    out << pair.Kind->Label << " CAPI in " << pair.Folder.Shown << ": " << pair.Describe() << "\n";
    Row(out, FileNameOf(pair.Library.Path), Describe(system, pair.Library));
    Row(out, FileNameOf(pair.Original.Path), Describe(system, pair.Original));
    const ProtocolFiles files = ExamineProtocol(system, *pair.Kind);
    Row(out, std::string(pair.Kind->ProtocolPath),
        ProtocolText(files, pair.State() == PairState::Traced));
    if (files.RotatedSize) {
      Row(out, std::string(pair.Kind->RotatedPath), std::to_string(*files.RotatedSize) + " bytes");
    }
  }
}

}  // namespace capi_install
