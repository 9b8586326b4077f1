#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/stress/load.h"
#include "tests/stress/process.h"
#include "tests/stress/scenarios.h"

namespace {

int startPipe[2] = {-1, -1};

}  // namespace

void WaitForStart() {
  if (startPipe[0] < 0) return;
  char byte;
  while (read(startPipe[0], &byte, 1) > 0) {
  }
}

WriterProcessesResult RunWriterProcesses(const std::vector<uint32_t>& writers, uint32_t calls,
                                         uint8_t closeProt, uint8_t traceAll) {
  WriterProcessesResult result;
  if (pipe(startPipe) != 0) {
    result.Problem = "no pipe";
    return result;
  }
  std::vector<pid_t> children;
  for (uint32_t writer : writers) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(startPipe[1]);
      _exit(RunWriterProcess(writer, calls, closeProt, traceAll));
    }
    if (pid < 0) result.Problem = "fork failed";
    if (pid > 0) children.push_back(pid);
  }
  // Every child waits for the end of the pipe, and so starts with the others.
  close(startPipe[1]);
  close(startPipe[0]);
  startPipe[0] = startPipe[1] = -1;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
      result.WrongResults += 1;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      result.Problem = "a writer process failed (status " + std::to_string(status) + ")";
    }
  }
  result.Calls = CallsOf(calls) * children.size();
  return result;
}

// O_APPEND writes of a regular file are whole: the kernel holds the file for each.
std::string AppendLimit() {
  return "";
}

int RunAppendProbe(uint32_t) {
  return 0;
}
