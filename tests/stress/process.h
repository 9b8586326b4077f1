// Writer processes for the process runs: one per writer, all released at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WriterProcessesResult {
  uint64_t Calls = 0;
  uint64_t WrongResults = 0;  // writers that saw a result other than the library's
  std::string Problem;        // a process that failed to start or crashed
};
WriterProcessesResult RunWriterProcesses(const std::vector<uint32_t>& writers, uint32_t calls,
                                         uint8_t closeProt, uint8_t traceAll);

// In a writer process, after loading the tracer: waits until every writer is ready.
void WaitForStart();

// Empty when appends from several processes to one file stay whole on this system;
// else what a probe without the tracer found.
std::string AppendLimit();
// One process of that probe.
int RunAppendProbe(uint32_t writer);
