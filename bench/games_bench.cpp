// Game detection costs: loading the built-in texts once per start, one
// classification per foreground change, one installed-game scan per start.
#include <benchmark/benchmark.h>

#include <map>
#include <set>

#include "games/classify.hpp"
#include "games/game_db.hpp"
#include "games/library/library.hpp"

namespace vorflux {
namespace {

// Both built-in texts: the known-games list and the Steam genre table.
void BM_LoadBuiltinTexts(benchmark::State& state) {
  // Both results are destroyed at the end of each pass, so freeing them is part of the figure.
  for (auto _ : state) {
    auto known = load_known_games();
    GenreDb db = load_genre_db();
    benchmark::DoNotOptimize(known);
    benchmark::DoNotOptimize(db);
  }
}
BENCHMARK(BM_LoadBuiltinTexts)->Unit(benchmark::kMillisecond);

// Inputs shared by the three classification benchmarks. The names in the user lists match none of
// the benchmarked paths, so no user choice decides a result.
struct ClassifyData {
  KnownGamesFile known = load_known_games().value();
  GenreDb db = load_genre_db();
  std::vector<LibraryGame> installed;
  std::map<std::string, Genre> user_genres{{"tool.exe", Genre::casual}};
  std::set<std::string> confirmed{"helper.exe"};
  std::set<std::string> not_games{"notepad.exe"};

  ClassifyData() {
    // 500 Steam games in two libraries, sharing long folder beginnings.
    for (int i = 0; i < 500; ++i) {
      // Odd numbers go to D: and even ones to C:, 250 each. Game 377 is therefore in
      // D:\SteamLibrary with id 100377, the folder that BM_ClassifyLibraryGame asks for.
      std::string lib = i % 2 ? "D:\\SteamLibrary" : "C:\\Program Files (x86)\\Steam";
      installed.push_back({"Library Game " + std::to_string(i),
                           lib + "\\steamapps\\common\\Library Game " + std::to_string(i), std::nullopt,
                           static_cast<std::uint32_t>(100000 + i), LibraryStore::steam});
    }
  }
};

// Built on the first call and kept until the program ends, so the references handed out stay valid
// and the texts are loaded once for all three benchmarks.
const ClassifyData& data() {
  static const ClassifyData d;
  return d;
}

void run_classify(benchmark::State& state, const std::string& path) {
  // Fetched before the loop, which keeps the one-time build of the data out of the timing.
  const ClassifyData& d = data();
  UserLists user{d.user_genres, d.confirmed, d.not_games};
  // Answers at once that no 3D use was seen, so the figure leaves out the cost of a real module
  // scan.
  Probe3d probe = [] { return std::optional<bool>(false); };
  for (auto _ : state) {
    Detection det = classify_process(path, false, 0.5f, probe, d.known.game, d.db, d.installed, user);
    benchmark::DoNotOptimize(det);
  }
}

// The folder shares its beginning with the 250 installed games on C: but belongs to none of them,
// so the installed list cannot supply the match.
void BM_ClassifyKnownGame(benchmark::State& state) {
  run_classify(state, "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Counter-Strike Global Offensive\\game\\bin\\"
                      "win64\\cs2.exe");
}
BENCHMARK(BM_ClassifyKnownGame)->Unit(benchmark::kMicrosecond);

// The path lies under neither library and its file name is in no user list, so neither can settle
// the answer early.
void BM_ClassifyUnknownPath(benchmark::State& state) {
  run_classify(state, "C:\\Users\\someone\\AppData\\Local\\Programs\\Some Tool\\sometool.exe");
}
BENCHMARK(BM_ClassifyUnknownPath)->Unit(benchmark::kMicrosecond);

// Folders 3, 37 and 377 are all on D: and all begin this path as plain text; only a comparison
// that respects the folder boundary singles out 377.
void BM_ClassifyLibraryGame(benchmark::State& state) {
  run_classify(state, "D:\\SteamLibrary\\steamapps\\common\\Library Game 377\\bin\\win64\\game.exe");
}
BENCHMARK(BM_ClassifyLibraryGame)->Unit(benchmark::kMicrosecond);

// An in-memory tree: a Steam folder with 500 app manifests.
class MemoryFiles final : public LibraryFiles {
 public:
  std::map<std::string, std::string> files;  // by normalize_path
  // Keyed like files; the values are bare entry names, not full paths.
  std::map<std::string, std::vector<std::string>> dirs;

  // An unknown folder gives nullopt, which differs from a known folder with an empty list.
  std::optional<std::vector<std::string>> list_dir(const std::string& path) const override {
    auto it = dirs.find(normalize_path(path));
    if (it == dirs.end()) return std::nullopt;
    return it->second;
  }
  // A file over max_bytes is refused whole, not cut short; one of exactly max_bytes is still read.
  std::optional<std::string> read_file(const std::string& path, std::size_t max_bytes) const override {
    auto it = files.find(normalize_path(path));
    if (it == files.end() || it->second.size() > max_bytes) return std::nullopt;
    return it->second;
  }
  // Parents are not implied: listing steamapps does not make the Steam folder above it exist.
  bool is_dir(const std::string& path) const override { return dirs.contains(normalize_path(path)); }
};

// Knows a single value, the Steam path. Everything else reads as absent rather than as an error,
// and no key has subkeys, so the registry points a scan to Steam alone.
class NoRegistry final : public LibraryRegistry {
 public:
  std::string steam_path;
  Result<std::optional<RegData>> reg_read(std::string_view key, std::string_view name) override {
    if (key == "HKCU\\Software\\Valve\\Steam" && name == "SteamPath") return RegData{RegSz{steam_path}};
    return std::nullopt;
  }
  std::vector<std::string> reg_subkeys(std::string_view) override { return {}; }
};

void BM_ScanFiveHundredManifests(benchmark::State& state) {
  MemoryFiles fs;
  const std::string steamapps = "C:\\Program Files (x86)\\Steam\\steamapps";
  // Creating the entry is also what makes is_dir true for steamapps. The reference stays valid
  // because inserting into a std::map moves no elements.
  auto& listing = fs.dirs[normalize_path(steamapps)];
  fs.files[normalize_path(steamapps + "\\libraryfolders.vdf")] =
      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\n\t}\n}\n";
  listing.push_back("libraryfolders.vdf");
  for (int i = 0; i < 500; ++i) {
    std::string id = std::to_string(200000 + i);
    std::string name = "appmanifest_" + id + ".acf";
    listing.push_back(name);
    // For i = 0 this is appmanifest_200000.acf with the name "Game 200000" and a depot 2000001.
    // The nested blocks give the parser more to get through than flat pairs.
    fs.files[normalize_path(steamapps + "\\" + name)] =
        "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id + "\"\n\t\"Universe\"\t\t\"1\"\n\t\"name\"\t\t\"Game " + id +
        "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"Game " + id +
        "\"\n\t\"LastUpdated\"\t\t\"1700000000\"\n\t\"SizeOnDisk\"\t\t\"1234567890\"\n\t\"buildid\"\t\t\"1\"\n"
        "\t\"InstalledDepots\"\n\t{\n\t\t\"" + id + "1\"\n\t\t{\n\t\t\t\"manifest\"\t\t\"123\"\n\t\t\t\"size\"\t\t\"456\"\n"
        "\t\t}\n\t}\n\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}\n}\n";
  }
  NoRegistry registry;
  // The same folder as in libraryfolders.vdf, but in lower case and with forward slashes. The
  // count check below fails if the spellings do not lead to the same manifests or if games are
  // counted twice.
  registry.steam_path = "c:/program files (x86)/steam";
  for (auto _ : state) {
    auto games = scan_installed_games(registry, fs, std::nullopt);
    if (games.size() != 500) state.SkipWithError("wrong game count");
    benchmark::DoNotOptimize(games);
  }
}
BENCHMARK(BM_ScanFiveHundredManifests)->Unit(benchmark::kMillisecond);

// A user-writable libraryfolders.vdf as large as the node cap allows: the
// Steam folder and 99,999 more, so 100,000 libraries are merged.
void BM_SteamLibraryListOf100000(benchmark::State& state) {
  MemoryFiles fs;
  const std::string steam = "C:\\Program Files (x86)\\Steam";
  std::string vdf = "\"libraryfolders\"\n{\n";
  // Here each number maps straight to a path, without the nested block used in the scan benchmark.
  // The four backslashes become two in the text, the escaped form of one.
  for (int i = 0; i < 99999; ++i) vdf += "\t\"" + std::to_string(i) + "\"\t\t\"D:\\\\SteamLibrary" + std::to_string(i) + "\"\n";
  vdf += "}\n";
  fs.files[normalize_path(steam + "\\steamapps\\libraryfolders.vdf")] = vdf;
  // About 3.4 million bytes. MemoryFiles returns nothing for a file above the caller's limit, so
  // the count check also shows that the text was read.
  state.counters["bytes"] = static_cast<double>(vdf.size());
  for (auto _ : state) {
    auto libraries = steam_library_folders(fs, steam);
    if (libraries.size() != 100000) state.SkipWithError("wrong library count");
    benchmark::DoNotOptimize(libraries);
  }
}
BENCHMARK(BM_SteamLibraryListOf100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorflux
