#include "tools/capi-install/collect_command.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "capi/version.h"
#include "tools/capi-install/exit_status.h"
#include "tools/capi-install/module_kinds.h"
#include "tools/capi-install/status_report.h"
#include "tools/redact/protocol_redaction.h"
#include "tools/zip/zip_writer.h"

namespace capi_install {

using capi_zip::ZipWriter;

namespace {

struct Protocol {
  std::string Path;
  uint64_t Size;
};

// Both modules' protocol files that are there, each module's older one first.
std::vector<Protocol> ProtocolsPresent(InstallSystem& system) {
  std::vector<Protocol> present;
  for (const ModuleKind& kind : ModuleKinds) {
    for (std::string_view path : {kind.RotatedPath, kind.ProtocolPath}) {
      if (const std::optional<uint64_t> size = system.Size(std::string(path))) {
        present.push_back({std::string(path), *size});
      }
    }
  }
  return present;
}

// For Notepad: CR LF.
std::string WindowsLines(const std::string& text) {
  std::string lines;
  for (char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}

std::string TimeText(const CivilTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour,
                t.Minute, t.Second);
  return text;
}

std::string SystemText(InstallSystem& system, const std::vector<Protocol>& protocols, bool raw,
                       const CivilTime& now) {
  std::string text = "capi-install " CAPI_VERSION_TEXT ", " + TimeText(now) + " (local time)\n";
  text += "Windows " + system.WindowsVersion() + "\n";
  for (const Protocol& protocol : protocols) {
    text += protocol.Path + ": " + std::to_string(protocol.Size) + " bytes\n";
  }
  if (protocols.empty()) text += "No protocol file.\n";
  text += raw ? "The protocols are as the modules wrote them (--raw).\n"
              : "The protocols are redacted: party numbers and subaddresses replaced by "
                "stand-ins, the same number by the same one; keypad and DTMF digits, display "
                "texts, user-user data and data blocks by placeholders.\n";
  return text;
}

// Writes one protocol file into the zip as an entry of its name, redacted unless RAW.
bool AddProtocol(InstallSystem& system, ZipWriter& zip, const Protocol& protocol,
                 const CivilTime& now, redact::StandIns* standIns, std::string& failure) {
  if (!zip.Begin(FileNameOf(protocol.Path), now, protocol.Size >= ZipWriter::kLargeFrom)) {
    return false;
  }
  std::optional<redact::ProtocolRedaction> redaction;
  if (standIns != nullptr) redaction.emplace(*standIns);
  std::string text;
  bool added = true;
  const Outcome read = system.ReadPieces(protocol.Path, protocol.Size, [&](std::string_view piece) {
    if (!redaction) {
      added = added && zip.Add(piece);
      return;
    }
    text.clear();
    redaction->Add(piece, text);
    added = added && zip.Add(text);
  });
  if (!read.Ok()) {
    failure = protocol.Path + ": cannot read it: " + read.Reason;
    if (read.Kind == Failure::Denied && !system.AdministratorRights()) {
      failure += " (run capi-install from a command prompt opened with \"Run as administrator\")";
    }
    return false;
  }
  if (redaction) {
    text.clear();
    redaction->Finish(text);
    added = added && zip.Add(text);
  }
  return added && zip.End();
}

bool AddText(ZipWriter& zip, std::string_view name, const std::string& text, const CivilTime& now) {
  return zip.Begin(name, now, false) && zip.Add(WindowsLines(text)) && zip.End();
}

}  // namespace

int Collect(InstallSystem& system, const std::string& zip, bool raw, std::ostream& out,
            std::ostream& err) {
  const CivilTime now = system.Now();
  std::ostringstream status;
  WriteStatus(system, status);
  const std::vector<Protocol> protocols = ProtocolsPresent(system);
  std::string failure;
  const Outcome written = system.WriteWhole(zip, [&](ByteSink& sink) {
    ZipWriter writer(sink);
    redact::StandIns standIns;
    for (const Protocol& protocol : protocols) {
      if (!AddProtocol(system, writer, protocol, now, raw ? nullptr : &standIns, failure)) {
        return false;
      }
    }
    return AddText(writer, "status.txt", status.str(), now) &&
           AddText(writer, "system.txt", SystemText(system, protocols, raw, now), now) &&
           writer.Finish();
  });
  if (!failure.empty()) {
    err << "capi-install: " << failure << "; " << zip << " is not written\n";
    return ExitRefused;
  }
  if (!written.Ok()) {
    err << "capi-install: " << zip << ": cannot write it: " << written.Reason << "\n";
    return ExitRefused;
  }
  std::string files;
  for (const Protocol& protocol : protocols) {
    files += (files.empty() ? "" : ", ") + protocol.Path + " (" + std::to_string(protocol.Size) +
             " bytes)";
  }
  out << zip << ": "
      << (files.empty() ? std::string("no protocol file")
                        : files + (raw ? ", as written" : ", redacted"))
      << "; status.txt, what capi-install status shows; system.txt, the Windows version\n";
  return ExitDone;
}

}  // namespace capi_install
