// The faults that only the native build can bring about: a disk that fills up (a
// file size limit, a small tmpfs) and a failed allocation of the tracer.
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include "interposer/module_entry.h"
#include "testing/fake_platform/fake_platform.h"
#include "testing/support/linked_module.h"
#include "tests/stress/fault_common.h"
#include "tests/stress/fault_files.h"

namespace {

// Room left on the disk: more than one write buffer, far less than the first
// phase writes.
constexpr uint64_t kRoom = 150000;
uint32_t FillingCalls(uint32_t calls) {
  return calls < 1000 ? 1000 : calls;
}

// How a disk fills and frees again, in a process of its own.
struct Disk {
  const char* Name;
  std::function<bool(const std::string& folder, std::string& path)> Fill;  // false: cannot
  std::function<void()> Free;
};

// The disk fills during the first phase and has room again for the second: the
// file holds the first phase's records in order up to where it filled (the last
// one cut there), then, whole, any that waited in the write buffer and all of the
// second phase.
bool FillingDisk(const Disk& disk, uint8_t closeProt, uint32_t calls) {
  const std::string name = CaseName(disk.Name, closeProt);
  const std::string folder = ScratchFolder("disk");
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    const Stopwatch watch;
    std::string path;
    if (!disk.Fill(folder, path)) {
      Report(ScenarioResult{name, "skipped", "nothing (needs root for its own mounts)", 0, "",
                            watch.Seconds()});
      std::fflush(stdout);
      _exit(0);
    }
    SetProtocolPath(path);
    LoadedTracer tracer(closeProt);
    tracer.Phase(1, FillingCalls(calls));
    const uint64_t full = FileSize(path);
    disk.Free();
    tracer.Phase(2, calls);
    tracer.Unload();

    LoadExpectation before = Writers({FillingCalls(calls)});
    before.MayLose = {true};
    before.To = full;
    before.EndMayBeCut = true;
    const LoadFigures first = CheckLoad(path, before);
    LoadExpectation after = Writers({FillingCalls(calls), calls});
    after.MayLose = {true, false};
    after.From = full;
    const LoadFigures second = CheckLoad(path, after);
    const uint64_t dropped = first.Unreached - second.PerWriter[0] - (first.Cut ? 1 : 0);
    std::string found;
    if (first.Unreached == 0 || first.Records == 0) found = "the disk filled too late or too early";
    if (!first.Whole() || first.Dropped != 0)
      found = "before the disk filled: " + first.FirstProblem;
    if (!second.Whole()) found = "after: " + second.FirstProblem;
    if (found.empty() && dropped != 0 && second.Noted == 0) found = "dropped without a note";
    const bool passed = Report(CaseResult(
        name, tracer, "the disk full after " + std::to_string(full) + " bytes, then free again",
        std::to_string(first.Records) + " records before it filled, " +
            (first.Cut ? "1 cut there, " : "none cut, ") + std::to_string(second.Records) +
            " after, all whole; " + std::to_string(dropped) + " dropped while full, " +
            std::to_string(second.Noted) + " noted as lost",
        second.Lost + first.Lost, found, watch));
    std::fflush(stdout);
    _exit(passed ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file size limit: writes past it fail with EFBIG (SIGXFSZ ignored).
Disk SizeLimit(uint64_t limit) {
  return Disk{"disk full (file size limit)",
              [limit](const std::string& folder, std::string& path) {
                signal(SIGXFSZ, SIG_IGN);
                path = folder + "/capi2032.prt";
                rlimit size{};
                getrlimit(RLIMIT_FSIZE, &size);
                size.rlim_cur = limit;
                return setrlimit(RLIMIT_FSIZE, &size) == 0;
              },
              [] {
                rlimit size{};
                getrlimit(RLIMIT_FSIZE, &size);
                size.rlim_cur = size.rlim_max;
                setrlimit(RLIMIT_FSIZE, &size);
              }};
}

// A tmpfs of its own, all but `room` bytes taken by a filler file: writes past it
// fail with ENOSPC until the filler goes.
Disk SmallTmpfs(uint64_t room) {
  static std::string filler;
  return Disk{"disk full (small tmpfs)",
              [room](const std::string& folder, std::string& path) {
                const std::string mountPoint = folder + "/tmpfs";
                constexpr uint64_t kSize = 8 << 20;
                if (geteuid() != 0 || !MakeFolder(mountPoint) || unshare(CLONE_NEWNS) != 0 ||
                    mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=8m") != 0) {
                  return false;
                }
                filler = mountPoint + "/filler";
                std::ofstream out(filler, std::ios::binary);
                const std::vector<char> block(kSize - room);
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
                path = mountPoint + "/capi2032.prt";
                return true;
              },
              [] { RemoveFile(filler); }};
}

// The one allocation of the module fails: the load is refused, nothing is written,
// and no later attachment makes a tracer.
bool AllocationFailure() {
  const Stopwatch watch;
  const std::string path = FreshProtocol("allocation");
  support::LoadModuleAfresh(path);
  fake::FailAllocation(true);
  using namespace interposer;
  const bool first = ModuleEntry(kProcessAttach);
  const bool none = State.TracerInstance == nullptr;
  ModuleEntry(kProcessDetach);
  fake::FailAllocation(false);
  const bool again = ModuleEntry(kProcessAttach);
  const bool stillNone = State.TracerInstance == nullptr;
  ModuleEntry(kProcessDetach);
  ScenarioResult result{"fault allocation failure",
                        "two loads, the first one's allocation failing",
                        "both refused, no tracer, no protocol file",
                        0,
                        "",
                        watch.Seconds()};
  if (first || !none) result.Problem = "the load went on without its tracer";
  if (again || !stillNone) result.Problem = "a second tracer was made";
  if (FileExists(path)) result.Problem = "a protocol file was created";
  return Report(result);
}

}  // namespace

bool RunNativeFaults(uint32_t calls) {
  bool passed = AllocationFailure();
  for (uint8_t closeProt : {0, 1}) {
    passed = FillingDisk(SizeLimit(kRoom), closeProt, calls) && passed;
    passed = FillingDisk(SmallTmpfs(kRoom), closeProt, calls) && passed;
  }
  return passed;
}
