// The writers' context of TraceContext 1 read back from a protocol, for the native
// and the Wine tests: who wrote each record, and for a call record when the call
// began and how long it took.
#pragma once

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/text_form.h"

namespace entry {

// The calling process's and thread's ids as the system shows them.
inline uint32_t CallerProcessId() {
#if defined(_WIN32)
  return GetCurrentProcessId();
#else
  return static_cast<uint32_t>(getpid());
#endif
}

inline uint32_t CallerThreadId() {
#if defined(_WIN32)
  return GetCurrentThreadId();
#else
  return static_cast<uint32_t>(syscall(SYS_gettid));
#endif
}

// The local time now as the context writes it: "YYYY-MM-DD HH:MM:SS.mmm".
inline std::string LocalTimeNow() {
  char text[64];
#if defined(_WIN32)
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
#else
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                now.tv_nsec / 1000000);
#endif
  return text;
}

struct Context {
  uint32_t Process = 0;
  uint32_t Thread = 0;
  bool Timed = false;  // a call record's: with the time and the duration
  std::string At;      // "YYYY-MM-DD HH:MM:SS.mmm"
  uint64_t TookUs = 0;
  std::string FirstLine;  // the record's first line without it
};

// `text` as a regular expression that matches it alone.
inline std::string Literally(std::string_view text) {
  std::string pattern;
  for (const char c : text) {
    if (std::string_view(R"(\^$.|?*+()[]{})").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// Takes the context off the first line of every record (the first line after one or
// more empty lines) and returns the protocol without them, CR LF kept. Fails the test
// where a first line has none, where a call record's is not of the long form or a
// message block's not of the short form, or where any other line ends in one.
inline std::string TakeContexts(const std::string& protocol, std::vector<Context>& seen) {
  namespace form = protocol::text_form;
  const std::string ids = R"(^(.*\S))" + Literally(form::kContextOpen) + "([0-9]+)" +
                          Literally(form::kContextThread) + "([0-9]+)";
  static const std::regex kLong(
      ids + R"( ([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}))" +
      Literally(form::kContextTook) + "([0-9]+)" + Literally(form::kContextTookEnd) +
      Literally(form::kContextClose) + "$");
  static const std::regex kShort(ids + Literally(form::kContextClose) + "$");
  static const std::regex kAny(Literally(form::kContextOpen.substr(form::kContextGap.size())));
  std::string rest;
  bool afterEmpty = false;
  for (std::size_t at = 0; at < protocol.size();) {
    std::size_t end = protocol.find('\n', at);
    end = end == std::string::npos ? protocol.size() : end + 1;
    std::string line = protocol.substr(at, end - at);
    at = end;
    std::string ending;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
      ending.insert(ending.begin(), line.back());
      line.pop_back();
    }
    if (line.empty()) {
      afterEmpty = true;
      rest += ending;
      continue;
    }
    std::smatch match;
    if (!afterEmpty) {
      EXPECT_FALSE(std::regex_search(line, kAny)) << "a context inside a record: " << line;
    } else if (line.starts_with("CAPI_")) {
      if (std::regex_match(line, match, kLong)) {
        seen.push_back({static_cast<uint32_t>(std::stoul(match[2])),
                        static_cast<uint32_t>(std::stoul(match[3])), true, match[4],
                        std::stoull(match[5]), match[1]});
        line = match[1];
      } else {
        ADD_FAILURE() << "a call record without its context: " << line;
      }
    } else if (std::regex_match(line, match, kShort)) {
      seen.push_back({static_cast<uint32_t>(std::stoul(match[2])),
                      static_cast<uint32_t>(std::stoul(match[3])), false, "", 0, match[1]});
      line = match[1];
    } else {
      ADD_FAILURE() << "a message block without its context: " << line;
    }
    afterEmpty = false;
    rest += line + ending;
  }
  return rest;
}

// The milliseconds since midnight of "YYYY-MM-DD HH:MM:SS.mmm".
inline int64_t MsOfDay(const std::string& at) {
  return ((std::stoll(at.substr(11, 2)) * 60 + std::stoll(at.substr(14, 2))) * 60 +
          std::stoll(at.substr(17, 2))) *
             1000 +
         std::stoll(at.substr(20, 3));
}

// Every context is the calling thread's, and every call began between `before` and
// `after` (LocalTimeNow around the calls).
inline void ExpectTheCallersContexts(const std::vector<Context>& seen, const std::string& before,
                                     const std::string& after) {
  for (const Context& c : seen) {
    SCOPED_TRACE(c.FirstLine);
    EXPECT_EQ(c.Process, CallerProcessId());
    EXPECT_EQ(c.Thread, CallerThreadId());
    if (!c.Timed) continue;
    EXPECT_GE(c.At, before);
    EXPECT_LE(c.At, after);
  }
}

}  // namespace entry
