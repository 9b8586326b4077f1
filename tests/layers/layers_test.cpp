// The structure that the build relies on, read from the source tree: every include
// of the core runs along the layer order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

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

}  // namespace
