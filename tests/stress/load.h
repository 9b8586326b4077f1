// The load of the thread and process runs: what each writer calls, and the check
// that the protocol holds every record it must leave, once, whole and in order.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capi/entry_points.h"

// Per call n of writer w (ApplID w): CAPI_PUT_MESSAGE of the mixed message n; after
// every tenth also CAPI_GET_MESSAGE (which hands the message back if it was
// accepted); after every hundredth also CAPI_GET_PROFILE of controller w and
// CAPI_INSTALLED. Counts the calls whose result or last error is not the library's.
struct WriterFigures {
  uint64_t Calls = 0;
  uint64_t WrongResults = 0;
  uint64_t WrongLastErrors = 0;  // the thread's last error not as the library left it
};
// `finished`, if given, counts the calls that have returned.
WriterFigures RunWriter(const capi::TargetEntryPoints& capi, uint32_t writer, uint32_t count,
                        std::atomic<uint32_t>* finished = nullptr);
// The calls that RunWriter makes for `count`.
uint64_t CallsOf(uint32_t count);

class LowPages;

// The same calls with every message built beforehand, so that making them
// allocates nothing (a thread ended in the middle holds no heap lock).
class PreparedWriter {
 public:
  PreparedWriter(uint32_t writer, uint32_t count);
  ~PreparedWriter();
  PreparedWriter(const PreparedWriter&) = delete;
  PreparedWriter& operator=(const PreparedWriter&) = delete;
  // waitEvery, if not 0: CAPI_WAIT_FOR_SIGNAL after every waitEvery-th call, and
  // `finished` counts only the calls before the last wait (CloseProt 0 writes then).
  WriterFigures Run(const capi::TargetEntryPoints& capi, std::atomic<uint32_t>* finished = nullptr,
                    uint32_t waitEvery = 0);

 private:
  uint32_t writer_;
  std::vector<std::vector<uint8_t>> messages_;
  std::vector<std::vector<uint8_t>> data_;
  std::unique_ptr<LowPages> pages_;
};

// What a protocol (or a part of it) must hold: the records of writers 1, 2, ...
// with TraceData 2, each writer's in its order.
struct LoadExpectation {
  bool TraceAll = true;
  std::vector<uint32_t> Calls;  // at [w - 1] the calls that writer w made; 0: none
  std::vector<bool> MayLose;    // writers whose records may be missing (a full disk)
  // At [w - 1] the calls of writer w that had returned: their records must be there
  // though the writer may lose the rest (the process ended).
  std::vector<uint32_t> Finished;
  uint64_t From = 0;  // the part of the file to check
  uint64_t To = UINT64_MAX;
  bool EndMayBeCut = false;  // the part may end inside a record (where the disk filled)
  // Each message block right after its call record (true within one process).
  bool BlocksFollowCalls = false;
  // TraceContext 1: the context that ends each record's first line is taken off before
  // the comparison and must name Process, the thread of the record's writer (at [w - 1]
  // that of writer w; CAPI_INSTALLED: any of them), and for a call record a time in
  // [TimeFrom, TimeTo] ("YYYY-MM-DD HH:MM:SS", local) and a whole number of microseconds.
  bool Context = false;
  uint32_t Process = 0;
  std::vector<uint32_t> Threads;
  std::string TimeFrom;
  std::string TimeTo;
};
LoadExpectation AllWriters(uint32_t writers, uint32_t count);

// Lost: expected records not found; torn: text that is not the expected record
// (cut, mixed, changed or invented).
struct LoadFigures {
  uint64_t Records = 0;             // call records and message blocks
  std::vector<uint64_t> PerWriter;  // records found of each writer
  uint64_t LongBlocks = 0;          // blocks too long to be composed before the record lock
  uint64_t Bytes = 0;
  uint64_t Lost = 0;
  uint64_t Torn = 0;
  uint64_t Dropped = 0;        // records missing between others, of writers that may lose them
  uint64_t Unreached = 0;      // the same, missing after a writer's last record in the part
  uint64_t OfFinished = 0;     // records of calls that had returned (LoadExpectation::Finished)
  uint64_t Apart = 0;          // blocks not right after their call record, where they must be
  uint64_t Contexts = 0;       // contexts checked (LoadExpectation::Context)
  uint64_t WrongContexts = 0;  // missing, malformed or naming another process, thread or time
  uint64_t Noted = 0;          // records that the module's notes report lost
  bool Cut = false;            // the part ends inside a record
  std::string FirstProblem;
  bool Whole() const {
    return Lost == 0 && Torn == 0 && Apart == 0 && WrongContexts == 0 && FirstProblem.empty();
  }
};
LoadFigures CheckLoad(const std::string& protocolPath, const LoadExpectation& expected);
// For a report line: what the check of the contexts found.
std::string CheckedContexts(const LoadFigures& check);
