// The stress scenarios. Each prints one report line per case and returns false
// when one of them failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 16 threads (say) of one process, each a writer of `calls` calls.
bool RunThreads(uint32_t threads, uint32_t calls, uint8_t closeProt, uint8_t traceAll,
                uint8_t traceContext);
// Several processes appending to one protocol file, each a writer.
bool RunProcesses(uint32_t processes, uint32_t calls, uint8_t closeProt, uint8_t traceAll);
// One writer process of RunProcesses (Windows: started by it).
int RunWriterProcess(uint32_t writer, uint32_t calls, uint8_t closeProt, uint8_t traceAll);
// Unwritable, vanishing and full protocol files; libraries lacking names; a failed
// allocation. `calls`: the calls of each writer phase.
bool RunFaults(uint32_t calls);
// Windows: applications that end with ExitProcess while their threads are inside
// the tracer; RunExitChild is one of them.
// withHeap: also threads that allocate, which ExitProcess may stop inside the heap.
bool RunExitWhileBusy(uint32_t rounds, bool withHeap, const std::vector<uint8_t>& traceContext);
enum class ExitKind {
  kPrepared,    // the writers allocate nothing
  kAllocating,  // the writers allocate as they go
  kHeapHeld,    // the writers allocate nothing; at the end the tracer's heap calls never return
};
int RunExitChild(uint8_t closeProt, uint8_t traceContext, uint32_t waitMs, ExitKind kind);
// Windows: applications that crash (end without detaching the DLL) while the protocol
// file is kept open (CloseProt 0) and they wait now and then: every record made before
// the last wait must be in the file. RunCrashChild is one of them.
bool RunCrashAfterWaiting(uint32_t rounds);
int RunCrashChild(uint32_t waitMs);
// The protocol file is a device that refuses every write as the disk is full
// (natively /dev/full; under Wine the caller links c:\capi2032.prt to it).
bool RunFullDevice(uint32_t calls);
// Messages of every length, long structs, bad data addresses, null references.
bool RunBadInput(bool full);
// Random and broken lines through capi-decode (natively).
bool RunDecodeFuzz(const std::string& decoder, uint64_t lines, uint32_t jobs, uint32_t seed);
