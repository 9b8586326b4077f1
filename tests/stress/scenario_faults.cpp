// Faults around the tracer: a library lacking names or missing, a protocol path
// that cannot be opened, and a protocol file made read-only, deleted or renamed
// while the tracer has it. Each case checks that every call returns the library's
// result and that the records are where the CloseProt policy puts them.
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "testing/stress_library/stress_double.h"
#include "testing/support/stored_text.h"
#include "testing/support/whole_file.h"
#include "tests/stress/fault_common.h"
#include "tests/stress/fault_files.h"
#include "tests/stress/messages.h"
#include "tests/stress/scenarios.h"

namespace {

// A record as the file stores it.
__attribute__((format(printf, 1, 2))) std::string Stored(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return support::Stored(text);
}

// Each of the eleven entry points once, with caller's values that show whether the
// library was reached; returns the protocol they must leave.
std::string ElevenCalls(const capi::TargetEntryPoints& capi, TargetLibrary library,
                        uint64_t& wrong) {
  auto has = [library](std::string_view name) {
    if (library == TargetLibrary::kFull) return true;
    return library == TargetLibrary::kPartial && name != "CAPI_PUT_MESSAGE" &&
           name != "CAPI_GET_PROFILE" && name != "CAPI_INSTALLED" && name != "CAPI_MANUFACTURER";
  };
  auto check = [&wrong](bool right) { wrong += right ? 0 : 1; };
  std::string text;

  uint32_t applId = 77;
  bool present = has("CAPI_REGISTER");
  uint32_t result = capi.CAPI_REGISTER(3000, 2, 7, 2048, &applId);
  check(result == (present ? 0 : capi::kNotInstalled) && applId == (present ? 1 : 77));
  text += Stored(
      "\nCAPI_REGISTER: 0x%04X\nMessageBufferSize 3000\nmaxLogicalConnection 2\n"
      "maxBDataBlocks 7\nmaxBDataLen 2048\nApplID %u\n",
      result, applId);

  // MessageNumber 3: a library that has the name refuses it with 0x1103.
  MessageBuilder builder;
  std::vector<uint8_t>& message = builder.Start(1, 0x04, 0x82, 3).Dword(1).Word(0x3490).Finish();
  present = has("CAPI_PUT_MESSAGE");
  result = capi.CAPI_PUT_MESSAGE(1, message.data());
  check(result == (present ? capi::kQueueFull : capi::kExchangeNotInstalled));
  text += Stored("\nCAPI_PUT_MESSAGE: 0x%04X\nApplID 1\n", result);

  void* got = &applId;
  present = has("CAPI_GET_MESSAGE");
  result = capi.CAPI_GET_MESSAGE(stress::kNullMessageApplId, &got);
  check(present ? result == 0 && got == nullptr
                : result == capi::kExchangeNotInstalled && got == &applId);
  text += Stored("\nCAPI_GET_MESSAGE: 0x%04X\nApplID %u\n", result, stress::kNullMessageApplId);

  present = has("CAPI_WAIT_FOR_SIGNAL");
  result = capi.CAPI_WAIT_FOR_SIGNAL(1);
  check(result == (present ? 0x1101 : capi::kExchangeNotInstalled));
  text += Stored("\nCAPI_WAIT_FOR_SIGNAL: 0x%04X\nApplID 1\n", result);

  char buffer[64] = "untouched";
  present = has("CAPI_GET_MANUFACTURER");
  result = capi.CAPI_GET_MANUFACTURER(buffer);
  check(result == (present ? 0 : capi::kNotInstalled));
  text += Stored("\nCAPI_GET_MANUFACTURER: 0x%04X\n\"%s\"\n", result,
                 present ? "Stress CAPI" : "untouched");

  uint32_t version[4] = {9, 8, 7, 6};
  present = has("CAPI_GET_VERSION");
  result = capi.CAPI_GET_VERSION(&version[0], &version[1], &version[2], &version[3]);
  check(result == (present ? 0 : capi::kNotInstalled));
  text += Stored("\nCAPI_GET_VERSION: 0x%04X\nCAPI %u.%u\nManufacturer %u.%u\n", result,
                 present ? 2 : 9, present ? 0 : 8, present ? 1 : 7, present ? 7 : 6);

  char serial[16] = "none";
  present = has("CAPI_GET_SERIAL_NUMBER");
  result = capi.CAPI_GET_SERIAL_NUMBER(serial);
  check(result == (present ? 0 : capi::kNotInstalled));
  text +=
      Stored("\nCAPI_GET_SERIAL_NUMBER: 0x%04X\n\"%s\"\n", result, present ? "1234567" : "none");

  uint8_t profile[stress::kProfileBytes];
  for (uint32_t i = 0; i < stress::kProfileBytes; ++i) profile[i] = static_cast<uint8_t>(3 * i);
  present = has("CAPI_GET_PROFILE");
  result = capi.CAPI_GET_PROFILE(profile, 5);
  check(result == (present ? 0 : capi::kNotInstalled));
  std::string groups;
  for (uint32_t i = 0; i < stress::kProfileBytes; ++i) {
    char group[4];
    std::snprintf(group, sizeof group, "%02X ", present ? stress::ProfileByte(5, i) : 3 * i);
    groups += group;
  }
  text +=
      Stored("\nCAPI_GET_PROFILE: 0x%04X\nController 5\nProfile:\n%s\n\n", result, groups.c_str());

  present = has("CAPI_INSTALLED");
  result = capi.CAPI_INSTALLED();
  check(result == (present ? 0 : capi::kNotInstalled));
  text += Stored("\nCAPI_INSTALLED: %s\n", present ? "TRUE" : "FALSE");

  present = has("CAPI_MANUFACTURER");
  result = capi.CAPI_MANUFACTURER(1, 2, 3, 4, 5);
  check(result == (present ? stress::ManufacturerResult(1, 2, 3, 4, 5) : capi::kNotInstalled));

  present = has("CAPI_RELEASE");
  result = capi.CAPI_RELEASE(1);
  check(result == (present ? 0 : capi::kExchangeNotInstalled));
  text += Stored("\nCAPI_RELEASE: 0x%04X\nApplID 1\n", result);
  return text;
}

bool LibraryLacking(TargetLibrary library, const char* what) {
  const Stopwatch watch;
  const std::string path = FreshProtocol("lacking");
  LoadedTracer tracer(1, library);
  if (!tracer.Loaded()) {
    return Report(ScenarioResult{CaseName(what, 1), "", "", 0, "the tracer did not load"});
  }
  uint64_t wrong = 0;
  const std::string expected = ElevenCalls(tracer.Capi(), library, wrong);
  tracer.Unload();
  const std::string found = support::ReadWholeFile(path);
  ScenarioResult result{CaseName(what, 1),
                        "the eleven entry points once each",
                        "results (0x1009 and 0x1109 where a name is missing) and the " +
                            std::to_string(expected.size()) + " bytes of records",
                        0,
                        "",
                        watch.Seconds()};
  if (wrong != 0) result.Problem = std::to_string(wrong) + " calls returned a wrong result";
  if (found != expected) result.Problem = "the records differ from the expected ones";
  RemoveFile(path);
  return Report(result);
}

bool LibraryAbsent() {
  const Stopwatch watch;
  const std::string path = FreshProtocol("absent");
  LoadedTracer tracer(1, TargetLibrary::kAbsent);
  ScenarioResult result{CaseName("library absent", 1),
                        "one load",
                        "load refused, no protocol file",
                        0,
                        "",
                        watch.Seconds()};
  if (tracer.Loaded()) result.Problem = "the tracer loaded without its library";
  tracer.Unload();
  if (FileExists(path)) result.Problem = "a protocol file was created";
  return Report(result);
}

// Until the folder in the way goes, no record can be written: CloseProt 1 writes
// the later ones, CloseProt 0 none for the tracer's life.
bool Unopenable(uint8_t closeProt, uint32_t calls) {
  const Stopwatch watch;
  const std::string path = FreshProtocol("unopenable");
  MakeFolder(path);
  LoadedTracer tracer(closeProt);
  tracer.Phase(1, calls);
  const bool removed = RemoveFolder(path);
  tracer.Phase(2, calls);
  tracer.Unload();
  std::string found = removed ? "" : "the folder in the way could not be removed";
  // CloseProt 0 tries the file again when the application waits, at most once a second:
  // it may have opened it for the last records of the second half.
  LoadFigures check;
  if (closeProt != 0 || FileExists(path)) {
    LoadExpectation expected = Writers({calls, calls});
    expected.MayLose = {true, closeProt == 0};
    check = CheckLoad(path, expected);
    if (!check.Whole()) found = check.FirstProblem;
    if (check.PerWriter[0] != 0) found = "records of the first half";
    if (check.Noted == 0) found = "the records of the first half lost without a note";
  }
  RemoveFile(path);
  return Report(CaseResult(CaseName("unopenable path", closeProt), tracer,
                           "a folder in place of the file for the first half",
                           std::to_string(check.Records) +
                               " records of the second half, none of the first, " +
                               std::to_string(check.Noted) + " noted as lost",
                           check.Lost, found, watch));
}

// An open file takes writes whatever its mode; a closed one cannot be opened.
bool ReadOnly(uint8_t closeProt, uint32_t calls) {
  const std::string path = FreshProtocol("read-only");
  const std::string folder = path.substr(0, path.find_last_of("/\\"));
  const bool ran = WithoutPrivilege(folder, [&] {
    const Stopwatch watch;
    LoadedTracer tracer(closeProt);
    tracer.Phase(1, calls);
    const bool made = SetReadOnly(path, true);
    if (made && AppendableAnyway(path)) {
      tracer.Unload();
      SetReadOnly(path, false);
      RemoveFile(path);
      return Report(ScenarioResult{CaseName("read-only while open", closeProt), "skipped",
                                   "nothing (this process may write read-only files)", 0, "",
                                   watch.Seconds()});
    }
    tracer.Phase(2, calls);
    SetReadOnly(path, false);
    tracer.Phase(3, calls);
    tracer.Unload();
    const LoadFigures check = CheckLoad(path, Writers({calls, closeProt != 0 ? 0 : calls, calls}));
    std::string found = made ? check.FirstProblem : "the file could not be made read-only";
    if (found.empty() && closeProt != 0 && check.Noted == 0) {
      found = "the records of the middle third lost without a note";
    }
    RemoveFile(path);
    return Report(
        CaseResult(CaseName("read-only while open", closeProt), tracer,
                   "the file read-only for the middle third",
                   std::to_string(check.Records) +
                       (closeProt != 0 ? " records of the outer thirds, none of the middle, " +
                                             std::to_string(check.Noted) + " noted as lost"
                                       : " records of all three thirds"),
                   check.Lost, found, watch));
  });
  return ran;
}

// CloseProt 0 writes on into the deleted file; CloseProt 1 makes a new one.
bool Deleted(uint8_t closeProt, uint32_t calls) {
  const Stopwatch watch;
  const std::string path = FreshProtocol("deleted");
  LoadedTracer tracer(closeProt);
  tracer.Phase(1, calls);
  std::string found;
  LoadFigures old;
  bool keptReadable = false;
  {
    const KeptFile kept(path);
    keptReadable = !kept.Path().empty();
    if (!RemoveFile(path)) found = "the file could not be deleted";
    tracer.Phase(2, calls);
    tracer.Unload();
    if (!kept.Path().empty()) {
      old = CheckLoad(kept.Path(), Writers({calls, closeProt != 0 ? 0 : calls}));
      if (!old.Whole() && found.empty()) found = "deleted file: " + old.FirstProblem;
    }
  }
  LoadFigures now;
  if (closeProt != 0) {
    now = CheckLoad(path, Writers({0, calls}));
    if (!now.Whole() && found.empty()) found = "new file: " + now.FirstProblem;
  } else if (FileExists(path) && found.empty()) {
    found = "CloseProt 0 made a new file";
  }
  RemoveFile(path);
  return Report(CaseResult(
      CaseName("deleted while open", closeProt), tracer, "the file deleted halfway",
      (keptReadable ? std::to_string(old.Records) + " records in the deleted file, "
                    : std::string("the deleted file gone, ")) +
          (closeProt != 0 ? std::to_string(now.Records) + " in a new one" : "no new file"),
      old.Lost + now.Lost, found, watch));
}

// CloseProt 0 writes on into the renamed file; CloseProt 1 makes a new one.
bool Renamed(uint8_t closeProt, uint32_t calls) {
  const Stopwatch watch;
  const std::string path = FreshProtocol("renamed");
  const std::string moved = path + ".moved";
  RemoveFile(moved);
  LoadedTracer tracer(closeProt);
  tracer.Phase(1, calls);
  std::string found = RenameFile(path, moved) ? "" : "the file could not be renamed";
  tracer.Phase(2, calls);
  tracer.Unload();
  const LoadFigures old = CheckLoad(moved, Writers({calls, closeProt != 0 ? 0 : calls}));
  if (!old.Whole() && found.empty()) found = "renamed file: " + old.FirstProblem;
  LoadFigures now;
  if (closeProt != 0) {
    now = CheckLoad(path, Writers({0, calls}));
    if (!now.Whole() && found.empty()) found = "new file: " + now.FirstProblem;
  } else if (FileExists(path) && found.empty()) {
    found = "CloseProt 0 made a new file";
  }
  RemoveFile(path);
  RemoveFile(moved);
  return Report(CaseResult(
      CaseName("renamed while open", closeProt), tracer, "the file renamed halfway",
      std::to_string(old.Records) + " records in the renamed file, " +
          (closeProt != 0 ? std::to_string(now.Records) + " in a new one" : "no new file"),
      old.Lost + now.Lost, found, watch));
}

}  // namespace

bool RunFullDevice(uint32_t calls) {
  bool passed = true;
  for (uint8_t closeProt : {0, 1}) {
    const Stopwatch watch;
    SetProtocolPath("/dev/full");
    LoadedTracer tracer(closeProt);
    tracer.Phase(1, calls);
    tracer.Unload();
    passed = Report(CaseResult(CaseName("disk full (full device)", closeProt), tracer,
                               "every write refused as the disk is full", "no hang", 0,
                               tracer.Calls() != 0 ? "" : "the tracer did not load", watch)) &&
             passed;
  }
  return passed;
}

bool RunFaults(uint32_t calls) {
  bool passed = true;
  passed = LibraryLacking(TargetLibrary::kPartial, "library lacking 4 names") && passed;
  passed = LibraryLacking(TargetLibrary::kNone, "library lacking all names") && passed;
  passed = LibraryLacking(TargetLibrary::kFull, "library with all names") && passed;
  passed = LibraryAbsent() && passed;
  for (uint8_t closeProt : {0, 1}) {
    passed = Unopenable(closeProt, calls) && passed;
    passed = ReadOnly(closeProt, calls) && passed;
    passed = Deleted(closeProt, calls) && passed;
    passed = Renamed(closeProt, calls) && passed;
  }
#if !defined(_WIN32)
  passed = RunFullDevice(calls) && passed;
  passed = RunNativeFaults(calls) && passed;
#endif
  return passed;
}
