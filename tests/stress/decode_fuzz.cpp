// Random and broken lines through capi-decode, several instances at once: mutated
// messages of every catalogued kind, random bytes, lines that are not hex, have an
// odd number of digits or fewer than 8 bytes, blank and comment lines. Every good
// line must give one block, every bad one its error line, and the tool must end
// with the status that says whether there were bad lines. A message shorter than its
// Length is followed by a blank line, which ends it where it is.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "decoder/message_catalogue.h"
#include "decoder/parameter_catalogue.h"
#include "tests/stress/messages.h"
#include "tests/stress/report.h"
#include "tests/stress/scenarios.h"
#include "tools/capi-decode/hex_reader.h"

namespace {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }
  bool OneIn(uint32_t n) { return Below(n) == 0; }

 private:
  uint64_t state_;
};

std::vector<std::pair<uint8_t, uint8_t>> CataloguedPairs() {
  std::vector<std::pair<uint8_t, uint8_t>> pairs;
  for (int command = 0; command < 256; ++command) {
    for (int sub = 0x80; sub <= 0x83; ++sub) {
      if (decoder::FindMessage(static_cast<uint8_t>(command), static_cast<uint8_t>(sub))) {
        pairs.emplace_back(static_cast<uint8_t>(command), static_cast<uint8_t>(sub));
      }
    }
  }
  return pairs;
}

void RandomParameters(MessageBuilder& m, std::span<const decoder::Param> list, Random& random) {
  for (const decoder::Param parameter : list) {
    const decoder::ParameterEntry& entry = decoder::ParameterOf(parameter);
    switch (entry.Kind) {
      case decoder::ParamKind::WordValue:
        m.Word(static_cast<uint16_t>(random.Next()));
        break;
      case decoder::ParamKind::DwordValue:
      case decoder::ParamKind::DataPointer:
        m.Dword(static_cast<uint32_t>(random.Next()));
        break;
      case decoder::ParamKind::Data64Pointer:
        m.Dword(static_cast<uint32_t>(random.Next())).Dword(static_cast<uint32_t>(random.Next()));
        break;
      case decoder::ParamKind::OpaqueStruct: {
        std::vector<uint8_t> content(random.OneIn(4) ? 0
                                                     : random.Below(random.OneIn(20) ? 600 : 12));
        for (uint8_t& b : content) b = static_cast<uint8_t>(random.Next());
        m.Struct(content.data(), content.size(), random.OneIn(5));
        break;
      }
      case decoder::ParamKind::NestedStruct: {
        if (random.OneIn(4)) {
          m.Empty();
          break;
        }
        const std::size_t nested = m.OpenNested(random.OneIn(3));
        RandomParameters(m, entry.Members, random);
        m.CloseNested(nested);
        break;
      }
    }
  }
}

// The bytes of one message line: a catalogued message, mutated, its Length right,
// short, long or anything; or bytes at random.
std::vector<uint8_t> MessageBytes(Random& random,
                                  const std::vector<std::pair<uint8_t, uint8_t>>& pairs,
                                  capi::Abi abi) {
  std::vector<uint8_t> bytes;
  if (random.OneIn(4)) {
    bytes.resize(8 + random.Below(300));
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random.Next());
    if (random.OneIn(2)) {
      const auto& pair = pairs[random.Below(static_cast<uint32_t>(pairs.size()))];
      bytes[4] = pair.first;
      bytes[5] = pair.second;
    }
    return bytes;
  }
  const auto& [command, subcommand] = pairs[random.Below(static_cast<uint32_t>(pairs.size()))];
  MessageBuilder m;
  m.Start(static_cast<uint16_t>(random.Next()), command, subcommand,
          static_cast<uint16_t>(random.Next()));
  RandomParameters(m, decoder::LayoutOf(*decoder::FindMessage(command, subcommand), abi), random);
  bytes = m.Finish();
  switch (random.Below(4)) {
    case 0:  // Length says less than there is
      bytes[0] = static_cast<uint8_t>(random.Below(static_cast<uint32_t>(bytes.size())));
      bytes[1] = 0;
      break;
    case 1:  // Length says more
      bytes[0] = static_cast<uint8_t>(random.Next());
      bytes[1] = static_cast<uint8_t>(random.Next());
      break;
    default:
      break;
  }
  for (uint32_t flips = random.Below(4); flips > 0 && bytes.size() > 8; --flips) {
    bytes[8 + random.Below(static_cast<uint32_t>(bytes.size() - 8))] ^=
        static_cast<uint8_t>(1 << random.Below(8));
  }
  if (random.OneIn(3)) bytes.resize(8 + random.Below(static_cast<uint32_t>(bytes.size() - 7)));
  return bytes;
}

void PutHex(std::string& line, const std::vector<uint8_t>& bytes, Random& random) {
  const bool blanks = !random.OneIn(4);
  const char* digits = random.OneIn(2) ? "0123456789abcdef" : "0123456789ABCDEF";
  for (uint8_t b : bytes) {
    line += digits[b >> 4];
    line += digits[b & 15];
    if (blanks) line += random.OneIn(20) ? '\t' : ' ';
  }
}

struct Batch {
  std::string Text;
  std::vector<uint32_t> BadLines;  // line numbers that must be reported
  uint64_t Blocks = 0;             // blocks that must come out
};

// One line, appended to `batch`, and a blank line after a message short of its Length;
// `number` is its line number, counted on past the lines added.
void AddLine(Batch& batch, uint32_t& number, int traceData, capi::Abi abi, Random& random,
             const std::vector<std::pair<uint8_t, uint8_t>>& pairs) {
  bool shortOfItsLength = false;
  std::string line;
  const uint32_t kind = random.Below(100);
  if (kind < 3) {
    line = random.OneIn(2) ? "" : "# a comment " + std::to_string(number);
  } else if (kind < 12) {
    std::vector<uint8_t> bytes = MessageBytes(random, pairs, abi);
    switch (random.Below(3)) {
      case 0:  // too short
        bytes.resize(random.Below(8));
        PutHex(line, bytes, random);
        if (bytes.empty()) line = "00";
        break;
      case 1:  // not hex
        PutHex(line, bytes, random);
        line[random.Below(static_cast<uint32_t>(line.size()))] = "gz!-:"[random.Below(5)];
        break;
      default:  // an odd number of digits
        PutHex(line, bytes, random);
        line += line.back() == ' ' || line.back() == '\t' ? "7" : " 7";
        break;
    }
    if (line.find_first_not_of(" \t") == std::string::npos ||
        line[line.find_first_not_of(" \t")] == '#') {
      line = "0";
    }
    batch.BadLines.push_back(number);
  } else {
    const std::vector<uint8_t> bytes = MessageBytes(random, pairs, abi);
    PutHex(line, bytes, random);
    if (bytes[4] == 0x86 && random.OneIn(2)) {
      std::vector<uint8_t> data(random.Below(random.OneIn(10) ? 3000 : 40));
      for (uint8_t& b : data) b = static_cast<uint8_t>(random.Next());
      line += " | ";
      PutHex(line, data, random);
    }
    if (traceData != 0 || bytes[4] != 0x86) batch.Blocks += 1;
    shortOfItsLength =
        line.find('|') == std::string::npos && capi::LengthOf(bytes.data()) > bytes.size();
  }
  if (random.OneIn(10)) line += '\r';
  batch.Text += line;
  batch.Text += '\n';
  ++number;
  if (shortOfItsLength) {
    batch.Text += '\n';
    ++number;
  }
}

struct JobFigures {
  uint64_t Lines = 0;
  uint64_t Blocks = 0;
  uint64_t Bad = 0;
  std::string Problem;
};

// Reads all of `fd` into `out`, or with `count` set only counts header lines.
void Drain(int fd, std::string* out, uint64_t* headers) {
  std::vector<char> buffer(1 << 16);
  bool lineStart = true;
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n <= 0) break;
    if (out != nullptr) out->append(buffer.data(), static_cast<std::size_t>(n));
    if (headers == nullptr) continue;
    for (ssize_t i = 0; i < n; ++i) {
      // A header line is the only one that starts with neither a blank nor LF.
      if (lineStart && buffer[i] != ' ' && buffer[i] != '\n') *headers += 1;
      lineStart = buffer[i] == '\n';
    }
  }
  close(fd);
}

JobFigures RunJob(const std::string& decoder, uint64_t lines, int traceData, capi::Abi abi,
                  uint64_t seed) {
  JobFigures figures;
  Random random(seed);
  const auto pairs = CataloguedPairs();
  int in[2], out[2], err[2];
  // Close-on-exec, so that no other job's decoder holds this one's pipes open.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    return {0, 0, 0, "no pipes"};
  }
  const std::string td = std::to_string(traceData);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execl(decoder.c_str(), "capi-decode", "--trace-data", td.c_str(), "--abi",
          abi == capi::Abi::k64 ? "64" : "32", "--ticks", "3723456", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  uint64_t headers = 0;
  std::string errors;
  std::thread output(Drain, out[0], nullptr, &headers);
  std::thread errorOutput(Drain, err[0], &errors, nullptr);
  std::vector<uint32_t> bad;
  uint64_t blocks = 0;
  uint32_t number = 1;
  for (uint64_t done = 0; done < lines;) {
    Batch batch;
    for (int i = 0; i < 4096 && done < lines; ++i, ++done) {
      AddLine(batch, number, traceData, abi, random, pairs);
    }
    bad.insert(bad.end(), batch.BadLines.begin(), batch.BadLines.end());
    blocks += batch.Blocks;
    const char* at = batch.Text.data();
    for (std::size_t left = batch.Text.size(); left > 0;) {
      const ssize_t n = write(in[1], at, left);
      if (n <= 0) break;
      at += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  close(in[1]);
  output.join();
  errorOutput.join();
  int status = 0;
  waitpid(pid, &status, 0);

  figures.Lines = lines;
  figures.Blocks = headers;
  figures.Bad = bad.size();
  // The forms of input follow the first error once.
  if (const std::size_t forms = errors.find(capi_decode::kHexForms); forms != std::string::npos) {
    errors.erase(forms, std::strlen(capi_decode::kHexForms));
  }
  std::size_t at = 0;
  for (uint32_t line : bad) {
    const std::string prefix = "capi-decode: <stdin>:" + std::to_string(line) + ":";
    const std::size_t end = errors.find('\n', at);
    if (errors.compare(at, prefix.size(), prefix) != 0 || end == std::string::npos) {
      figures.Problem = "line " + std::to_string(line) + " not reported as bad";
      break;
    }
    at = end + 1;
  }
  if (figures.Problem.empty() && at != errors.size())
    figures.Problem = "a good line reported as bad";
  if (headers != blocks && figures.Problem.empty()) {
    figures.Problem = std::to_string(headers) + " blocks instead of " + std::to_string(blocks);
  }
  const int want = bad.empty() ? 0 : 1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != want) {
    figures.Problem = "capi-decode ended with status " + std::to_string(status);
  }
  return figures;
}

}  // namespace

bool RunDecodeFuzz(const std::string& decoder, uint64_t lines, uint32_t jobs, uint32_t seed) {
  const Stopwatch watch;
  std::vector<JobFigures> figures(jobs);
  std::vector<std::thread> running;
  for (uint32_t j = 0; j < jobs; ++j) {
    const uint64_t share = lines / jobs + (j < lines % jobs ? 1 : 0);
    running.emplace_back([&, j, share] {
      // Every TraceData with messages of either width, six jobs in turn.
      const capi::Abi abi = j / 3 % 2 == 0 ? capi::Abi::k32 : capi::Abi::k64;
      figures[j] = RunJob(decoder, share, static_cast<int>(j % 3), abi, seed * 1000003ull + j);
    });
  }
  for (std::thread& t : running) t.join();
  JobFigures all;
  for (const JobFigures& f : figures) {
    all.Lines += f.Lines;
    all.Blocks += f.Blocks;
    all.Bad += f.Bad;
    if (all.Problem.empty()) all.Problem = f.Problem;
  }
  return Report(ScenarioResult{
      "bad input capi-decode",
      std::to_string(all.Lines) + " random and broken lines through " + std::to_string(jobs) +
          " capi-decode processes (TraceData 0, 1, 2; messages of 32-bit and 64-bit processes)",
      std::to_string(all.Blocks) + " blocks, one per good line; " + std::to_string(all.Bad) +
          " bad lines each reported with its number; exit status",
      0, all.Problem, watch.Seconds()});
}
