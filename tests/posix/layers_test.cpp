// The folders of src/ stand in layers: a file may include its own folder or
// one of a lower layer, never a higher one nor another folder of its own
// layer (folders that share a layer know nothing of each other).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace vorflux {
namespace {

namespace fs = std::filesystem;

// Lowest first; folders on one line form one layer.
const std::vector<std::vector<std::string>> kLayers = {
    {"util"},
    {"catalog"},
    {"storage"},
    {"platform"},
    {"toolkit"},
    {"games", "frames"},
    {"engine"},
    {"pergame"},
    {"watcher"},
    {"state"},
    {"tray", "ui"},
    {"app"},
    {"selftest"},
    {"main"},
};

struct Scan {
  std::vector<std::string> problems;
  int files = 0;
  int checked_includes = 0;
};

// Every source and header under `src`: its top folder must have a layer, and
// each quoted include of a folder of src/ must not point to a higher layer.
// Includes of other folders (generated files) are not ours to order.
Scan scan_layers(const fs::path& src) {
  std::map<std::string, std::size_t> rank;
  for (std::size_t i = 0; i < kLayers.size(); ++i)
    for (const std::string& folder : kLayers[i]) rank[folder] = i;

  Scan scan;
  const std::regex include_line(R"re(^\s*#\s*include\s*"([^"/]+)/([^"]+)")re");
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".hpp" && ext != ".h" && ext != ".inc") continue;
    const fs::path relative = fs::relative(entry.path(), src);
    const std::string name = relative.generic_string();
    const std::string folder = relative.begin()->string();
    if (relative.begin() == std::prev(relative.end())) {
      scan.problems.push_back(name + ": a source outside every folder");
      continue;
    }
    auto own = rank.find(folder);
    if (own == rank.end()) {
      scan.problems.push_back(name + ": folder \"" + folder + "\" has no layer");
      continue;
    }
    ++scan.files;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch m;
      if (!std::regex_search(line, m, include_line)) continue;
      auto target = rank.find(m[1].str());
      if (target == rank.end() || !fs::exists(src / m[1].str())) continue;
      ++scan.checked_includes;
      const std::string where = name + ":" + std::to_string(number) + " includes \"" + m[1].str() + "/" + m[2].str();
      if (target->second > own->second)
        scan.problems.push_back(where + "\" of a higher layer");
      else if (target->second == own->second && m[1].str() != folder)
        scan.problems.push_back(where + "\" of another folder of its layer");
    }
  }
  return scan;
}

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

TEST(Layers, NoFileOfSrcIncludesAHigherLayer) {
  const Scan scan = scan_layers(fs::path(VORFLUX_SOURCE_DIR) / "src");
  // A wrong root would pass with nothing read.
  EXPECT_GT(scan.files, 100);
  EXPECT_GT(scan.checked_includes, 300);
  for (const std::string& p : scan.problems) ADD_FAILURE() << p;
}

TEST(Layers, TheCheckFindsBackEdgesAndUnplacedFolders) {
  testing::TempDir dir("layers");
  const fs::path src = dir / "src";
  write(src / "util/a.hpp", "#pragma once\n");
  write(src / "engine/b.hpp", "#include \"util/a.hpp\"\n");             // down: fine
  write(src / "frames/f.hpp", "#include \"games/g.hpp\"\n");           // same layer: a sibling
  write(src / "games/h.hpp", "#include \"games/g.hpp\"\n");            // own folder: fine
  write(src / "games/g.hpp", "#include \"icons/logo.inc\"\n");         // generated: not ours
  write(src / "util/win/c.cpp", "  #  include \"engine/b.hpp\"\n");   // up, from a win/ folder
  write(src / "platform/d.cpp", "// #include \"main/x.hpp\" in a comment\n#include <main/y.hpp>\n");
  write(src / "extra/e.cpp", "\n");
  write(src / "loose.cpp", "\n");
  write(src / "main/x.hpp", "\n");

  Scan scan = scan_layers(src);
  EXPECT_EQ(scan.files, 8);
  EXPECT_EQ(scan.checked_includes, 4);
  std::sort(scan.problems.begin(), scan.problems.end());
  EXPECT_EQ(scan.problems, (std::vector<std::string>{
                               "extra/e.cpp: folder \"extra\" has no layer",
                               "frames/f.hpp:1 includes \"games/g.hpp\" of another folder of its layer",
                               "loose.cpp: a source outside every folder",
                               "util/win/c.cpp:1 includes \"engine/b.hpp\" of a higher layer",
                           }));
}

}  // namespace
}  // namespace vorflux
