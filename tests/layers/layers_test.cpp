// The structure that the build relies on, read from the source tree: every include
// of the core runs along the layer order, and every .def file exports the entry
// points as their list has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "capi/entry_points.h"
#include "testing/stress_library/stress_double.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = CAPI_SOURCE_DIR;

// Each layer may include itself and the layers before it.
const std::vector<std::string> kLayers = {"capi", "platform", "protocol", "decoder", "interposer"};

int LayerOf(const std::string& folder) {
  const auto at = std::find(kLayers.begin(), kLayers.end(), folder);
  return at == kLayers.end() ? -1 : static_cast<int>(at - kLayers.begin());
}

TEST(Layers, EveryIncludeOfTheCoreRunsAlongTheLayerOrder) {
  const std::regex include(R"(^\s*#\s*include\s*"([^"]*)\")");
  int includes = 0;
  for (const std::string& layer : kLayers) {
    for (const fs::directory_entry& file : fs::directory_iterator(kSource / layer)) {
      const std::string extension = file.path().extension().string();
      if (extension != ".h" && extension != ".cpp") continue;
      std::ifstream in(file.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch match;
        if (!std::regex_search(line, match, include)) continue;
        const std::string target = match[1];
        SCOPED_TRACE(file.path().string() + ":" + std::to_string(number) + ": " + target);
        ++includes;
        const std::size_t slash = target.find('/');
        ASSERT_NE(slash, std::string::npos) << "includes name their folder";
        EXPECT_EQ(target.find(".."), std::string::npos);
        const int to = LayerOf(target.substr(0, slash));
        EXPECT_GE(to, 0) << "the core includes only the core";
        EXPECT_LE(to, LayerOf(layer)) << "against the direction";
        EXPECT_TRUE(fs::exists(kSource / target));
      }
    }
  }
  EXPECT_GT(includes, 0);
}

// NAME @ORDINAL lines after EXPORTS.
std::map<std::string, uint32_t> DefExports(const fs::path& file) {
  std::map<std::string, uint32_t> exports;
  std::ifstream in(file);
  const std::regex entry(R"(^\s+(\w+)\s+@(\d+)\s*$)");
  std::string line;
  bool inExports = false;
  while (std::getline(in, line)) {
    if (line.rfind("EXPORTS", 0) == 0) inExports = true;
    std::smatch match;
    if (inExports && std::regex_match(line, match, entry)) {
      exports[match[1]] = static_cast<uint32_t>(std::stoul(match[2]));
    }
  }
  return exports;
}

std::map<std::string, uint32_t> EntryPointsBut(const std::vector<capi::Entry>& lacking) {
  std::map<std::string, uint32_t> exports;
  for (std::size_t i = 0; i < capi::kEntryPointCount; ++i) {
    if (std::find(lacking.begin(), lacking.end(), static_cast<capi::Entry>(i)) != lacking.end()) {
      continue;
    }
    exports[std::string(capi::kEntryPoints[i].Name)] = capi::kEntryPoints[i].Ordinal;
  }
  return exports;
}

TEST(Layers, DefFilesExportTheListedEntryPoints) {
  const std::map<std::string, uint32_t> all = EntryPointsBut({});
  const std::map<std::string, uint32_t> scripting = {{"SimReset", 100}, {"SimQueueMessage", 101}};
  std::map<std::string, uint32_t> sim = all;
  sim.insert(scripting.begin(), scripting.end());
  const std::vector<capi::Entry> lacking(std::begin(stress::kPartialLacks),
                                         std::end(stress::kPartialLacks));
  const std::pair<const char*, std::map<std::string, uint32_t>> cases[] = {
      {"interposer/module.def", all},
      {"testing/sim_capi/sim.def", sim},
      {"testing/sim_capi/sim_bare.def", scripting},
      {"testing/stress_library/full.def", all},
      {"testing/stress_library/partial.def", EntryPointsBut(lacking)},
      {"testing/stress_library/none.def", {{"StressNothing", 1}}},
      {"tests/wine_load/standin.def", all},
  };
  for (const auto& [file, expected] : cases) {
    EXPECT_EQ(DefExports(kSource / file), expected) << file;
  }
}

}  // namespace
