// An application that ends while its threads are inside the tracer: ExitProcess
// ends them wherever they are, then the system detaches the DLL, which writes out
// what it holds. What reaches the file must still be whole records, each writer's
// in order with none missing before its last one, and the tracer's detachment must
// return even when a stopped thread holds the C runtime's heap.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "capi/module.h"
#include "tests/stress/context_suffix.h"
#include "tests/stress/fault_files.h"
#include "tests/stress/load.h"
#include "tests/stress/report.h"
#include "tests/stress/scenarios.h"
#include "tests/stress/tracer_target.h"

namespace {

constexpr uint32_t kWriters = 8;
// More than the writers get through before the application ends.
constexpr uint32_t kCalls = 6000;
// The crashing applications wait after every so many calls.
constexpr uint32_t kWaitEvery = 25;
// Far longer than an application needs to end.
constexpr DWORD kExitLimitMs = 20000;
// How long an application may go on after ExitMarker.dll was detached.
constexpr DWORD kAfterMarkerMs = 3000;

const char* KindText(ExitKind kind) {
  switch (kind) {
    case ExitKind::kPrepared:
      break;
    case ExitKind::kAllocating:
      return " and allocate";
    case ExitKind::kHeapHeld:
      return " and the heap is held at the end";
  }
  return "";
}

// The heap functions the trace module imports, redirected so that once `heapHeld` is set a
// call never returns: the tracer then meets what a thread stopped inside the heap
// leaves behind, on every round.
std::atomic<bool> heapHeld{false};

void* (*realMalloc)(size_t);
void* (*realCalloc)(size_t, size_t);
void* (*realRealloc)(void*, size_t);
void (*realFree)(void*);
LPVOID(WINAPI* realHeapAlloc)(HANDLE, DWORD, SIZE_T);
LPVOID(WINAPI* realHeapReAlloc)(HANDLE, DWORD, LPVOID, SIZE_T);
BOOL(WINAPI* realHeapFree)(HANDLE, DWORD, LPVOID);

void WaitIfHeld() {
  while (heapHeld) Sleep(INFINITE);
}
void* GatedMalloc(size_t size) {
  WaitIfHeld();
  return realMalloc(size);
}
void* GatedCalloc(size_t count, size_t size) {
  WaitIfHeld();
  return realCalloc(count, size);
}
void* GatedRealloc(void* block, size_t size) {
  WaitIfHeld();
  return realRealloc(block, size);
}
void GatedFree(void* block) {
  WaitIfHeld();
  realFree(block);
}
LPVOID WINAPI GatedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  WaitIfHeld();
  return realHeapAlloc(heap, flags, size);
}
LPVOID WINAPI GatedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
  WaitIfHeld();
  return realHeapReAlloc(heap, flags, block, size);
}
BOOL WINAPI GatedHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
  WaitIfHeld();
  return realHeapFree(heap, flags, block);
}

template <typename Fn>
bool Redirect(const char* name, const char* wanted, ULONG_PTR& slot, Fn& real, Fn gated) {
  if (std::strcmp(name, wanted) != 0) return false;
  DWORD protection = 0;
  if (!VirtualProtect(&slot, sizeof slot, PAGE_READWRITE, &protection)) return false;
  real = reinterpret_cast<Fn>(slot);
  slot = reinterpret_cast<ULONG_PTR>(gated);
  VirtualProtect(&slot, sizeof slot, protection, &protection);
  return true;
}

// Returns how many imports were redirected.
int GateHeapOf(HMODULE module) {
  if (module == nullptr) return 0;
  auto* base = reinterpret_cast<uint8_t*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  int gated = 0;
  for (auto* library =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       library->Name != 0; ++library) {
    const auto* names =
        reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const char* name = reinterpret_cast<const char*>(
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
      ULONG_PTR& slot = slots->u1.Function;
      gated += Redirect(name, "malloc", slot, realMalloc, &GatedMalloc) ||
               Redirect(name, "calloc", slot, realCalloc, &GatedCalloc) ||
               Redirect(name, "realloc", slot, realRealloc, &GatedRealloc) ||
               Redirect(name, "free", slot, realFree, &GatedFree) ||
               Redirect(name, "HeapAlloc", slot, realHeapAlloc, &GatedHeapAlloc) ||
               Redirect(name, "HeapReAlloc", slot, realHeapReAlloc, &GatedHeapReAlloc) ||
               Redirect(name, "HeapFree", slot, realHeapFree, &GatedHeapFree);
    }
  }
  return gated;
}

// The calls of each writer that have returned, as the application ends: their records
// must all be in the protocol. And the thread of each writer, which its records name
// with TraceContext 1.
std::atomic<uint32_t> finished[kWriters];
std::atomic<uint32_t> writerThreads[kWriters];

// Writes them, the counts first, to the file that CAPI_STRESS_FINISHED names, without
// the heap.
void TellFinished() {
  char path[MAX_PATH];
  if (GetEnvironmentVariableA("CAPI_STRESS_FINISHED", path, sizeof path) == 0) return;
  char text[2 * kWriters * 12];
  std::size_t length = 0;
  for (const std::atomic<uint32_t>* told : {finished, writerThreads}) {
    for (uint32_t w = 0; w < kWriters; ++w) {
      char digits[10];
      std::size_t n = 0;
      for (uint32_t value = told[w].load(std::memory_order_acquire); n == 0 || value != 0;
           value /= 10) {
        digits[n++] = static_cast<char>('0' + value % 10);
      }
      while (n > 0) text[length++] = digits[--n];
      text[length++] = ' ';
    }
  }
  HANDLE file =
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
  CloseHandle(file);
}

// The counts that TellFinished wrote, and in `threads` the writers' threads; no counts
// when the file is not whole.
std::vector<uint32_t> ReadFinished(const std::string& path, std::vector<uint32_t>& threads) {
  std::vector<uint32_t> counts;
  std::ifstream in(path);
  for (uint32_t value = 0; in >> value;) counts.push_back(value);
  if (counts.size() != 2 * kWriters) return {};
  threads.assign(counts.begin() + kWriters, counts.end());
  counts.resize(kWriters);
  return counts;
}

enum class Ending { kEnded, kHeldAfterTracer, kHung };

// Waits for the application; one that is still there after ExitMarker.dll (detached
// after the tracer) left its file is held in a later DLL's exit code, not the tracer's.
Ending AwaitEnd(HANDLE process, const std::string& marker) {
  DWORD markerSince = kExitLimitMs;  // when the marker file was first seen
  for (DWORD waited = 0; waited < kExitLimitMs; waited += 50) {
    if (WaitForSingleObject(process, 50) == WAIT_OBJECT_0) return Ending::kEnded;
    if (markerSince == kExitLimitMs && FileExists(marker)) markerSince = waited;
    if (waited >= markerSince + kAfterMarkerMs) break;
  }
  TerminateProcess(process, 9);
  WaitForSingleObject(process, INFINITE);
  return FileExists(marker) ? Ending::kHeldAfterTracer : Ending::kHung;
}

}  // namespace

int RunExitChild(uint8_t closeProt, uint8_t traceContext, uint32_t waitMs, ExitKind kind) {
  if (LoadLibraryA((LibraryFolder() + "\\ExitMarker.dll").c_str()) == nullptr) return 2;
  capi::TargetEntryPoints capi{};
  if (!LoadTracer(TracerOptions{1, 2, closeProt, traceContext}, TargetLibrary::kFull, capi)) {
    return 2;
  }
  if (kind == ExitKind::kHeapHeld &&
      GateHeapOf(GetModuleHandleA(capi::kThisModule.ModuleName.data())) == 0)
    return 2;
  std::vector<std::unique_ptr<PreparedWriter>> writers;
  for (uint32_t w = 1; w <= kWriters; ++w) {
    if (kind == ExitKind::kAllocating) {
      std::thread([capi, w] {
        writerThreads[w - 1] = GetCurrentThreadId();
        RunWriter(capi, w, kCalls, &finished[w - 1]);
      }).detach();
    } else {
      writers.push_back(std::make_unique<PreparedWriter>(w, kCalls));
    }
  }
  for (uint32_t w = 0; w < writers.size(); ++w) {
    std::thread([capi, &writer = writers[w], w] {
      writerThreads[w] = GetCurrentThreadId();
      writer->Run(capi, &finished[w]);
    }).detach();
  }
  Sleep(waitMs);
  TellFinished();
  // As if a thread stopped inside the heap held its lock.
  if (kind == ExitKind::kHeapHeld) heapHeld = true;
  ExitProcess(0);
}

bool RunExitWhileBusy(uint32_t rounds, bool withHeap, const std::vector<uint8_t>& traceContexts) {
  bool passed = true;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  const std::string marker = ScratchFolder("exit") + "\\detached";
  SetEnvironmentVariableA("CAPI_STRESS_DETACHED", marker.c_str());
  const std::string told = ScratchFolder("exit") + "\\finished";
  SetEnvironmentVariableA("CAPI_STRESS_FINISHED", told.c_str());
  // Threads that allocate as they go may be stopped inside the C runtime's heap; the
  // held heap makes that certain.
  for (const uint8_t traceContext : traceContexts)
    for (const ExitKind kind : {ExitKind::kPrepared, ExitKind::kHeapHeld, ExitKind::kAllocating})
      for (uint8_t closeProt : {0, 1}) {
        if (kind == ExitKind::kAllocating && !withHeap) continue;
        const Stopwatch watch;
        uint64_t records = 0, torn = 0, heldAfter = 0, ofFinished = 0;
        LoadFigures contexts;  // the contexts' figures of all rounds
        std::string problem;
        for (uint32_t round = 0; round < rounds; ++round) {
          RemoveProtocol();
          DeleteFileA(marker.c_str());
          DeleteFileA(told.c_str());
          std::string command = std::string("\"") + self + "\" exit-child " +
                                std::to_string(closeProt) + " " + std::to_string(traceContext) +
                                " " + std::to_string(150 + 37 * round) + " " +
                                std::to_string(static_cast<int>(kind)) + " " + BuildPathArguments();
          const std::string timeFrom = LocalSecondText(-2);
          STARTUPINFOA startup{};
          startup.cb = sizeof startup;
          PROCESS_INFORMATION process{};
          if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process)) {
            problem = "the application did not start";
            break;
          }
          const Ending ending = AwaitEnd(process.hProcess, marker);
          DWORD exitCode = 0;
          GetExitCodeProcess(process.hProcess, &exitCode);
          CloseHandle(process.hProcess);
          CloseHandle(process.hThread);
          if (ending == Ending::kHung) {
            problem = "round " + std::to_string(round + 1) +
                      ": the application hung before the tracer's detachment returned";
            break;
          }
          if (ending == Ending::kEnded && exitCode != 0) {
            problem = "round " + std::to_string(round + 1) + ": the application ended with " +
                      std::to_string(exitCode);
            break;
          }
          if (ending == Ending::kHeldAfterTracer) heldAfter += 1;
          LoadExpectation expected = AllWriters(kWriters, kCalls);
          expected.MayLose.assign(kWriters, true);
          expected.BlocksFollowCalls = true;
          expected.Finished = ReadFinished(told, expected.Threads);
          if (expected.Finished.size() != kWriters) {
            problem = "round " + std::to_string(round + 1) + ": the application told no counts";
            break;
          }
          expected.Context = traceContext != 0;
          expected.Process = process.dwProcessId;
          expected.TimeFrom = timeFrom;
          expected.TimeTo = LocalSecondText(2);
          const LoadFigures check = CheckLoad(ProtocolPath(), expected);
          records += check.Records;
          torn += check.Torn;
          ofFinished += check.OfFinished;
          contexts.Contexts += check.Contexts;
          contexts.WrongContexts += check.WrongContexts;
          if (!check.Whole() || check.Dropped != 0) {
            // The protocol stays for a look at it.
            const std::string kept = ScratchFolder("exit") + "\\failed-" +
                                     std::to_string(closeProt) + std::to_string(traceContext) +
                                     ".prt";
            CopyFileA(ProtocolPath().c_str(), kept.c_str(), FALSE);
            problem = "round " + std::to_string(round + 1) + " (" + kept + "): " +
                      (check.FirstProblem.empty() ? "records missing before a writer's last one"
                                                  : check.FirstProblem);
            break;
          }
        }
        RemoveProtocol();
        std::string checked =
            std::to_string(records) + " records whole and in order (" + std::to_string(ofFinished) +
            " of calls that had returned: every one present), " + std::to_string(torn) +
            " torn, every detachment of the tracer returned";
        if (traceContext != 0) checked += CheckedContexts(contexts);
        if (heldAfter != 0) {
          checked += " (" + std::to_string(heldAfter) +
                     " applications then held in a later DLL's exit code)";
        }
        passed = Report(ScenarioResult{
                     "exit while busy CloseProt=" + std::to_string(closeProt) +
                         " TraceContext=" + std::to_string(traceContext),
                     std::to_string(rounds) + " applications ending with ExitProcess while " +
                         std::to_string(kWriters) + " threads call the tracer" + KindText(kind),
                     checked, 0, problem, watch.Seconds()}) &&
                 passed;
      }
  SetEnvironmentVariableA("CAPI_STRESS_DETACHED", nullptr);
  SetEnvironmentVariableA("CAPI_STRESS_FINISHED", nullptr);
  DeleteFileA(marker.c_str());
  DeleteFileA(told.c_str());
  return passed;
}

int RunCrashChild(uint32_t waitMs) {
  capi::TargetEntryPoints capi{};
  if (!LoadTracer(TracerOptions{0, 2, 0}, TargetLibrary::kFull, capi)) return 2;
  // ApplID 2: the library answers its waits with 0.
  auto writer = std::make_unique<PreparedWriter>(2, kCalls);
  std::thread([capi, &writer] { writer->Run(capi, &finished[1], kWaitEvery); }).detach();
  Sleep(waitMs);
  TellFinished();
  TerminateProcess(GetCurrentProcess(), 0);  // a crash: nothing of the DLL runs any more
  return 0;
}

bool RunCrashAfterWaiting(uint32_t rounds) {
  const Stopwatch watch;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  const std::string told = ScratchFolder("crash") + "\\finished";
  SetEnvironmentVariableA("CAPI_STRESS_FINISHED", told.c_str());
  uint64_t records = 0, ofFinished = 0, after = 0;
  std::string problem;
  for (uint32_t round = 0; round < rounds && problem.empty(); ++round) {
    RemoveProtocol();
    DeleteFileA(told.c_str());
    std::string command = std::string("\"") + self + "\" crash-child " +
                          std::to_string(100 + 29 * round) + " " + BuildPathArguments();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      problem = "the application did not start";
      break;
    }
    if (WaitForSingleObject(process.hProcess, kExitLimitMs) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 9);
      problem = "round " + std::to_string(round + 1) + ": the application hung";
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (!problem.empty()) break;
    LoadExpectation expected = AllWriters(2, kCalls);
    expected.Calls[0] = 0;
    expected.TraceAll = false;  // so that a wait leaves no record of its own
    expected.MayLose.assign(2, true);
    expected.BlocksFollowCalls = true;
    expected.Finished = ReadFinished(told, expected.Threads);
    if (expected.Finished.size() < 2 || expected.Finished[1] == 0) {
      problem = "round " + std::to_string(round + 1) + ": the application had not waited yet";
      break;
    }
    const LoadFigures check = CheckLoad(ProtocolPath(), expected);
    records += check.Records;
    ofFinished += check.OfFinished;
    after += check.Records - check.OfFinished;
    if (!check.Whole() || check.Dropped != 0) {
      problem =
          "round " + std::to_string(round + 1) + ": " +
          (check.FirstProblem.empty() ? "records missing between others" : check.FirstProblem);
    }
  }
  RemoveProtocol();
  SetEnvironmentVariableA("CAPI_STRESS_FINISHED", nullptr);
  DeleteFileA(told.c_str());
  return Report(ScenarioResult{"crash after waiting CloseProt=0",
                               std::to_string(rounds) +
                                   " applications that crash while one thread calls the tracer and "
                                   "waits with CAPI_WAIT_FOR_SIGNAL after every " +
                                   std::to_string(kWaitEvery) + " calls",
                               std::to_string(records) + " records whole and in order, " +
                                   std::to_string(ofFinished) +
                                   " of them made before the last wait (every one present), " +
                                   std::to_string(after) + " after it",
                               0, problem, watch.Seconds()});
}
