// The folders of src/ stand in layers: a file may include its own folder or
// one of a lower layer, never a higher one nor another folder of its own
// layer; folders that share a layer know nothing of each other, so neither
// includes the other, not even one way.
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

// The folder of src/ that an include names, as the compiler finds it: a
// quoted one first beside the including file, then (like an angled one) in
// src/, which is an include folder. Empty when it lies outside src/ or in
// no folder of it (system and generated headers are not ours to order).
std::string included_folder(const fs::path& src, const fs::path& from, char delimiter, const std::string& written) {
  fs::path target = (src / written).lexically_normal();
  if (delimiter == '"') {
    const fs::path beside = (from.parent_path() / written).lexically_normal();
    if (fs::exists(beside)) target = beside;
  }
  const fs::path relative = target.lexically_relative(src);
  if (relative.empty() || *relative.begin() == ".." || relative.begin() == std::prev(relative.end())) return {};
  const std::string folder = relative.begin()->string();
  return fs::is_directory(src / folder) ? folder : std::string();
}

// Every source and header under `src`: its top folder must have a layer, and
// every include that reaches a folder of src/, quoted or angled, plain or
// through "..", may name only its own folder or one of a lower layer: never
// one of a higher layer, nor any other folder of its own layer, in either
// direction.
Scan scan_layers(const fs::path& src) {
  std::map<std::string, std::size_t> rank;
  for (std::size_t i = 0; i < kLayers.size(); ++i)
    for (const std::string& folder : kLayers[i]) rank[folder] = i;

  Scan scan;
  const std::regex include_line(R"re(^\s*#\s*include\s*(["<])([^">]+)[">])re");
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
      const char delimiter = m[1].str()[0];
      const std::string written = m[2].str();
      auto target = rank.find(included_folder(src, entry.path(), delimiter, written));
      if (target == rank.end()) continue;
      ++scan.checked_includes;
      const std::string where = name + ":" + std::to_string(number) + " includes " + delimiter + written +
                                (delimiter == '"' ? '"' : '>');
      if (target->second > own->second)
        scan.problems.push_back(where + " of a higher layer");
      else if (target->second == own->second && target->first != folder)
        scan.problems.push_back(where + " of another folder of its layer");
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

// Angled includes and includes through ".." are read as the compiler reads
// them, not passed over.
TEST(Layers, TheCheckFindsBackEdgesAndUnplacedFolders) {
  testing::TempDir dir("layers");
  const fs::path src = dir / "src";
  write(src / "util/a.hpp", "#pragma once\n");
  write(src / "engine/b.hpp", "#include \"util/a.hpp\"\n");             // down: fine
  write(src / "frames/f.hpp", "#include \"games/g.hpp\"\n");           // same layer: a sibling
  write(src / "games/h.hpp", "#include \"games/g.hpp\"\n");            // own folder: fine
  write(src / "games/g.hpp", "#include \"icons/logo.inc\"\n");         // generated: not ours
  write(src / "util/win/c.cpp", "  #  include \"engine/b.hpp\"\n");   // up, from a win/ folder
  write(src / "platform/d.cpp", "// #include \"main/x.hpp\" in a comment\n#include <main/y.hpp>\n");  // up, angled
  write(src / "extra/e.cpp", "\n");
  write(src / "loose.cpp", "\n");
  write(src / "main/x.hpp", "\n");
  write(src / "app/frame_logic.hpp", "\n");
  write(src / "tray/t.hpp", "#include <app/frame_logic.hpp>\n#include <windows.h>\n");  // up, angled; system
  write(src / "ui/p.cpp", "#include \"../tray/t.hpp\"\n#include \"../app/frame_logic.hpp\"\n");  // sibling, up
  write(src / "tray/win/w.cpp", "#include \"../t.hpp\"\n#include \"../../../outside.hpp\"\n");   // own; not src/

  Scan scan = scan_layers(src);
  EXPECT_EQ(scan.files, 12);
  EXPECT_EQ(scan.checked_includes, 9);
  std::sort(scan.problems.begin(), scan.problems.end());
  EXPECT_EQ(scan.problems, (std::vector<std::string>{
                               "extra/e.cpp: folder \"extra\" has no layer",
                               "frames/f.hpp:1 includes \"games/g.hpp\" of another folder of its layer",
                               "loose.cpp: a source outside every folder",
                               "platform/d.cpp:2 includes <main/y.hpp> of a higher layer",
                               "tray/t.hpp:1 includes <app/frame_logic.hpp> of a higher layer",
                               "ui/p.cpp:1 includes \"../tray/t.hpp\" of another folder of its layer",
                               "ui/p.cpp:2 includes \"../app/frame_logic.hpp\" of a higher layer",
                               "util/win/c.cpp:1 includes \"engine/b.hpp\" of a higher layer",
                           }));
}

}  // namespace
}  // namespace vorflux
