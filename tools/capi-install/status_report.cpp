#include "tools/capi-install/status_report.h"

#include <cstdio>
#include <string>

#include "capi/version.h"
#include "tools/capi-install/capi_slot.h"
#include "tools/capi-install/module_options.h"
#include "tools/capi-install/protocol_files.h"

namespace {

std::string VersionText(InstallSystem& system, const std::string& path) {
  const std::optional<VersionFacts> version = system.Version(path);
  if (!version) return "without version information";
  std::string text = version->FileVersion;
  if (!version->Company.empty()) text += ", " + version->Company;
  return text;
}

std::string Describe(InstallSystem& system, const ModuleFile& file) {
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

std::string OtherRelease(InstallSystem& system, const ModuleFile& file) {
  if (!file.Ours) return {};
  const std::optional<VersionFacts> version = system.Version(file.Path);
  if (!version || version->FileVersion == CAPI_VERSION_TEXT) return {};
  return version->FileVersion;
}

void WriteStatus(InstallSystem& system, std::ostream& out) {
  out << "capi-install " CAPI_VERSION_TEXT "\n";
  for (const CapiSlot& slot : ExamineSlots(system)) {
    out << slot.Kind->Label << " CAPI in " << slot.Folder.Shown << ": " << slot.Describe() << "\n";
    Row(out, FileNameOf(slot.Library.Path), Describe(system, slot.Library));
    Row(out, FileNameOf(slot.Original.Path), Describe(system, slot.Original));
    const ProtocolFiles files = ExamineProtocol(system, *slot.Kind);
    Row(out, std::string(slot.Kind->ProtocolPath),
        ProtocolText(files, slot.State() == SlotState::Traced));
    if (files.RotatedSize) {
      Row(out, std::string(slot.Kind->RotatedPath), std::to_string(*files.RotatedSize) + " bytes");
    }
  }
}
