/*
 * Runs classify_process over invented process paths and checks the detection it reports and how
 * often it asks the 3-D probe. Inputs start from at() and are refined by chained modifiers;
 * classify() joins them with small fixtures for known games, genres and library folders, and
 * returns the detection with the probe count. The fixtures overlap and disagree, so a result shows
 * which step decided and which source gave the genre. Later tests use empty data, the built-in
 * lists or a fake process instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "games/classify.hpp"
#include "support/fake_ops.hpp"

namespace vorflux {
namespace {

using V = DetectionVerdict;

}  // namespace

// GoogleTest finds PrintTo by argument-dependent lookup in the namespace of Detection, and that
// lookup does not reach into an unnamed namespace. The function therefore stands between the two
// unnamed blocks; inside one of them, failed comparisons would no longer print in this form.
void PrintTo(const Detection& d, std::ostream* os) {
  *os << "{verdict " << static_cast<int>(d.verdict) << ", \"" << d.name << "\", \"" << d.exe_path << "\", by "
      << static_cast<int>(d.detected_by) << ", genre "
      << (d.genre ? std::to_string(static_cast<int>(*d.genre)) : std::string("none")) << "}";
}

namespace {

using B = DetectedBy;

// TEKKEN 8 has an empty path fragment beside a real one, Two Fragments needs both of its
// fragments, and Dolphin has no genre of its own. No test path uses the file name of Alpha
// Tactics, so that entry is reached by its title, through a library entry or a folder name.
const std::vector<KnownGame>& known() {
  static const std::vector<KnownGame> games = {
      {"TEKKEN 8", Genre::shooter, {"Polaris-Win64-Shipping.exe"}, 1778820, {"TEKKEN 8", ""}},
      {"Wuthering Waves", Genre::open_world, {"Client-Win64-Shipping.exe"}, std::nullopt, {"Wuthering Waves"}},
      {"Counter-Strike 2", Genre::shooter, {"cs2.exe"}, 730, {}},
      {"Factorio", Genre::strategy, {"factorio.exe"}, 427520, {}},
      {"Two Fragments", Genre::mmo, {"two.exe"}, std::nullopt, {"alpha", "BETA"}},
      {"Dolphin (GameCube/Wii)", std::nullopt, {"Dolphin.exe"}, std::nullopt, {}},
      {"Discord Quest", Genre::casual, {"discord-ptb.exe"}, std::nullopt, {}},
      {"Alpha Tactics", Genre::strategy, {"alpha-known.exe"}, std::nullopt, {}},
  };
  return games;
}

// Factorio and Alpha Tactics are sandbox here but strategy among the known games, which shows
// whose genre wins. Dolphin GameCubeWii differs from the known title in punctuation, so it is
// found through a normalised name key.
const GenreDb& db() {
  static const GenreDb d = load_genre_db_from(
      "427520\tsandbox\tFactorio\n570\tmoba\tDota 2\n100\tracing\tLibrary Racer\n"
      "200\tcasual\tDolphin GameCubeWii\n300\tshooter\tGamey\n400\tsandbox\tAlpha Tactics\n"
      "500\tmmo\tSomething Online\n");
  return d;
}

// Nested lies inside the folder of Library Racer, and the two Same Length folders differ in case
// alone, which exercises the longest-match and tie rules. Static storage matters: classify() takes
// a span over this vector by default, and a span does not keep its elements alive.
const std::vector<LibraryGame>& library() {
  static const std::vector<LibraryGame> games = {
      {"Library Racer", "D:\\Games\\Foo", std::nullopt, 100, LibraryStore::steam},
      {"Dota 2 (library)", "E:\\Steam\\steamapps\\common\\dota 2 beta", std::nullopt, 570, LibraryStore::steam},
      {"Nested", "D:\\Games\\Foo\\Nested", std::nullopt, std::nullopt, LibraryStore::gog},
      {"alpha tactics", "F:/Ubi/Alpha/", std::nullopt, std::nullopt, LibraryStore::ubisoft},
      {"Same Length A", "G:\\aaaa", std::nullopt, std::nullopt, LibraryStore::gog},
      {"Same Length B", "g:\\AAAA", std::nullopt, std::nullopt, LibraryStore::gog},
      // Folders that would match everything on a drive: never matched.
      {"Bare Drive", "H:", std::nullopt, std::nullopt, LibraryStore::ubisoft},
      {"Bare Drive Root", "I:\\", std::nullopt, std::nullopt, LibraryStore::gog},
      {"Empty", "", std::nullopt, std::nullopt, LibraryStore::gog},
      {"Bare Common", "J:\\Lib\\steamapps\\common\\", std::nullopt, 9, LibraryStore::steam},
      {"Known By Id", "K:\\Apps\\kb", std::nullopt, 730, LibraryStore::steam},
  };
  return games;
}

// Each modifier returns an altered copy, so calls can be chained without changing the input they
// start from. Untouched fields describe a windowed process that covers nothing and that the user
// has never judged.
struct Input {
  std::string path;
  bool fullscreen = false;
  float coverage = 0;
  // True or false is the probe's answer; nullopt stands for modules that could not be read and
  // must not lead to an offer.
  std::optional<bool> probe;
  std::map<std::string, Genre> user_genres;
  std::set<std::string> confirmed;
  std::set<std::string> not_games;

  Input full() const { Input i = *this; i.fullscreen = true; return i; }
  Input window(float c, std::optional<bool> p) const { Input i = *this; i.coverage = c; i.probe = p; return i; }
  Input genre(const std::string& f, Genre g) const { Input i = *this; i.user_genres[f] = g; return i; }
  Input confirm(const std::string& f) const { Input i = *this; i.confirmed.insert(f); return i; }
  Input not_game(const std::string& f) const { Input i = *this; i.not_games.insert(f); return i; }
};

Input at(std::string path) {
  Input i;
  i.path = std::move(path);
  return i;
}

struct Outcome {
  Detection detection;
  int probes = 0;
};

Outcome classify(const Input& in, std::span<const LibraryGame> installed = library()) {
  Outcome run;
  // The lambda counts before it answers and captures run and in by reference, so it must not be
  // called after this function returns.
  Probe3d probe = [&]() {
    ++run.probes;
    return in.probe;
  };
  UserLists user{in.user_genres, in.confirmed, in.not_games};
  run.detection = classify_process(in.path, in.fullscreen, in.coverage, probe, known(), db(), installed, user);
  return run;
}

Detection game(std::string name, std::string path, B by, std::optional<Genre> genre) {
  return Detection{V::game, std::move(name), std::move(path), by, genre};
}

Detection not_game() { return Detection{}; }

// The numbered groups follow the order of the steps. A case proves order by also meeting the
// conditions of later steps: the first is a known game, fullscreen, 3-D and confirmed, yet the
// not_games entry must still win.
TEST(Classify, RulesInOrder) {
  struct Case {
    const char* name;
    Input in;
    Detection out;
    int probes = 0;  // the probe runs only as the last resort
  };
  // The file name is in upper case while the user lists hold cs2.exe, so both the known-game match
  // and the user lookup have to fold case. The expected detection repeats the path as given.
  const std::string cs2 = "C:\\Games\\CS2\\bin\\CS2.EXE";
  const std::string tekken = "C:\\Program Files\\Tekken 8\\Polaris\\Binaries\\Win64\\polaris-win64-shipping.exe";
  // This path and the library entry for id 570 differ in slashes and case and must still match.
  // The name comes from the library entry and the genre, moba, from table row 570, since no known
  // game has that id.
  const std::string dota = "E:/Steam/steamapps/common/Dota 2 Beta/game/dota2.exe";
  // The library entry that ends at steamapps\common is skipped. The folder below it then gives the
  // name Alpha Tactics, and the known game of that name supplies strategy over the table's
  // sandbox.
  const std::string bare_common = "J:\\Lib\\steamapps\\common\\Alpha Tactics\\bin\\at.exe";
  const std::string steam_common = "D:\\SteamLibrary\\steamapps\\common\\Gamey\\bin\\g.exe";
  const std::string epic = "C:/Program Files/Epic Games/Some Thing/x.exe";
  const std::string xbox = "C:\\Riot Games\\x.exe\\..\\XboxGames\\Halo\\h.exe";
  // Nothing stands between the backslashes after the first Epic Games, so that occurrence names no
  // game. The second would name Two but is not used, and fullscreen decides with the name T from
  // t.exe.
  const std::string twice = "C:\\Epic Games\\\\Epic Games\\Two\\t.exe";
  const std::string gog = "C:\\GOG Games\\Factorio\\bin\\f64.exe";
  // The coverage threshold is inclusive: 0.6 gives new_app after one probe, while 0.59 is turned
  // down with zero probes, so coverage is tested before the modules. The Windows folder is ruled
  // out before the probe as well. Fallback names stop at the first hyphen or underscore, which
  // makes render-x.exe Render and my_tool.exe My.
  const Case cases[] = {
      // 1. The user's "not a game" wins over everything.
      {"not_games beats a known game", at(cs2).full().window(1, true).confirm("cs2.exe").not_game("cs2.exe"),
       not_game()},
      {"not_games beats a library folder", at("D:\\Games\\Foo\\x.exe").not_game("x.exe"), not_game()},
      // 3. Known games by file name (ASCII case ignored) and path fragments.
      {"a known game", at(cs2), game("Counter-Strike 2", cs2, B::known_game, Genre::shooter)},
      {"a user genre replaces the known genre", at(cs2).genre("cs2.exe", Genre::casual),
       game("Counter-Strike 2", cs2, B::known_game, Genre::casual)},
      {"path fragments all present (empty ones ignored)", at(tekken),
       game("TEKKEN 8", tekken, B::known_game, Genre::shooter)},
      {"one fragment missing: later steps decide", at("C:\\Alpha\\two.exe").full(),
       game("Two", "C:\\Alpha\\two.exe", B::fullscreen, std::nullopt)},
      {"two fragments present", at("C:\\alpha\\beta\\two.exe"),
       game("Two Fragments", "C:\\alpha\\beta\\two.exe", B::known_game, Genre::mmo)},
      {"an emulator takes its genre from its name key", at("C:\\Emu\\dolphin.exe"),
       game("Dolphin (GameCube/Wii)", "C:\\Emu\\dolphin.exe", B::known_game, Genre::casual)},
      {"file name after the last slash of either kind", at("C:\\Games\\Foo/Factorio.EXE"),
       game("Factorio", "C:\\Games\\Foo/Factorio.EXE", B::known_game, Genre::strategy)},
      {"a bare file name", at("factorio.exe"), game("Factorio", "factorio.exe", B::known_game, Genre::strategy)},
      {"a name that begins like an excluded one", at("C:\\D\\discord-ptb.exe"),
       game("Discord Quest", "C:\\D\\discord-ptb.exe", B::known_game, Genre::casual)},
      // 4. Excluded executables, even when confirmed or given a genre.
      {"excluded, in any case", at("C:\\Apps\\Discord.exe").full().window(1, true), not_game()},
      {"excluded although confirmed", at("C:\\Steam\\steamapps\\common\\X\\steam.exe").confirm("steam.exe"),
       not_game()},
      {"excluded although given a genre", at("C:\\x\\launcher.exe").genre("launcher.exe", Genre::mmo), not_game()},
      {"excluded names with blanks", at("C:\\x\\Premiere Pro.exe").full(), not_game()},
      // 5. Library install folders.
      {"inside a library folder", at("D:\\Games\\Foo\\bin\\x.exe"),
       game("Library Racer", "D:\\Games\\Foo\\bin\\x.exe", B::game_folder, Genre::racing)},
      {"a sibling folder with the same beginning", at("D:\\Games\\FooBar\\x.exe").full(),
       game("X", "D:\\Games\\FooBar\\x.exe", B::fullscreen, std::nullopt)},
      {"the longer of two folders wins", at("D:\\games\\foo\\nested\\n.exe"),
       game("Nested", "D:\\games\\foo\\nested\\n.exe", B::game_folder, std::nullopt)},
      {"the library name and the table genre by id", at(dota),
       game("Dota 2 (library)", dota, B::game_folder, Genre::moba)},
      {"known by Steam id: the known name and genre", at("K:\\Apps\\KB\\kb.exe"),
       game("Counter-Strike 2", "K:\\Apps\\KB\\kb.exe", B::game_folder, Genre::shooter)},
      {"known by name ignoring ASCII case", at("F:\\Ubi\\Alpha\\a.exe"),
       game("Alpha Tactics", "F:\\Ubi\\Alpha\\a.exe", B::game_folder, Genre::strategy)},
      {"equal lengths: the later entry wins", at("G:\\AAAA\\z.exe"),
       game("Same Length B", "G:\\AAAA\\z.exe", B::game_folder, std::nullopt)},
      {"a user genre replaces the library genre", at("D:\\Games\\Foo\\x.exe").genre("x.exe", Genre::mmo),
       game("Library Racer", "D:\\Games\\Foo\\x.exe", B::game_folder, Genre::mmo)},
      {"the folder itself is not inside it", at("D:\\Games\\Foo").full(),
       game("Foo", "D:\\Games\\Foo", B::fullscreen, std::nullopt)},
      // Bare drives, empty folders and a bare steamapps\common never match.
      {"a bare drive folder", at("H:\\Tools\\tool.exe").window(1, false), not_game(), 1},
      {"a bare drive root folder", at("I:\\Tools\\tool.exe").window(1, false), not_game(), 1},
      {"an empty folder", at("\\Tools\\tool.exe").window(1, false), not_game(), 1},
      {"a bare steamapps\\common: the fragment names the game", at(bare_common),
       game("Alpha Tactics", bare_common, B::game_folder, Genre::strategy)},
      // 6. Well-known game folders.
      {"steamapps\\common without a library entry", at(steam_common),
       game("Gamey", steam_common, B::game_folder, Genre::shooter)},
      {"folder name keeps its case, slashes turned", at(epic),
       game("Some Thing", epic, B::game_folder, std::nullopt)},
      {"no folder after the fragment", at("D:\\Games\\Heroic\\game.exe").full(),
       game("Game", "D:\\Games\\Heroic\\game.exe", B::fullscreen, std::nullopt)},
      {"a later fragment counts", at(xbox), game("Halo", xbox, B::game_folder, std::nullopt)},
      {"only the first occurrence of a fragment", at(twice).full(),
       game("T", twice, B::fullscreen, std::nullopt)},
      {"a fragment's game takes a known genre", at(gog), game("Factorio", gog, B::game_folder, Genre::strategy)},
      // 7, 8. The user's answers.
      {"confirmed", at("C:\\Tools\\my_tool.exe").confirm("my_tool.exe"),
       game("My", "C:\\Tools\\my_tool.exe", B::user, std::nullopt)},
      {"confirmed with a genre", at("C:\\Tools\\tool.exe").genre("tool.exe", Genre::racing).confirm("tool.exe"),
       game("Tool", "C:\\Tools\\tool.exe", B::user, Genre::racing)},
      {"a genre alone", at("C:\\Tools\\tool.exe").full().genre("tool.exe", Genre::sandbox),
       game("Tool", "C:\\Tools\\tool.exe", B::user, Genre::sandbox)},
      // 9. Fullscreen.
      {"fullscreen", at("C:\\Tools\\gamey.exe").full(),
       game("Gamey", "C:\\Tools\\gamey.exe", B::fullscreen, Genre::shooter)},
      {"the stem loses every .exe", at("C:\\T\\game.exe.exe").full(),
       game("Game", "C:\\T\\game.exe.exe", B::fullscreen, std::nullopt)},
      {"a stem without .exe", at("C:\\T\\tool.bin").full(),
       game("Tool.bin", "C:\\T\\tool.bin", B::fullscreen, std::nullopt)},
      // 10. Large 3-D window: offered, never under the Windows folder.
      {"a large 3-D window", at("C:\\Apps\\render-x.exe").window(0.75f, true),
       {V::new_app, "Render", "C:\\Apps\\render-x.exe", B::large_3d_window, std::nullopt}, 1},
      {"exactly the threshold", at("C:\\Apps\\r.exe").window(0.6f, true),
       {V::new_app, "R", "C:\\Apps\\r.exe", B::large_3d_window, std::nullopt}, 1},
      {"below the threshold", at("C:\\Apps\\r.exe").window(0.59f, true), not_game()},
      {"under the Windows folder", at("c:/WINDOWS/System32/dwm.exe").window(1, true), not_game()},
      {"no 3-D library", at("C:\\Apps\\r.exe").window(1, false), not_game(), 1},
      {"modules unreadable", at("C:\\Apps\\r.exe").window(1, std::nullopt), not_game(), 1},
  };
  for (const Case& c : cases) {
    Outcome run = classify(c.in);
    EXPECT_EQ(run.detection, c.out) << c.name << " (got " << run.detection.name << ")";
    // The count is compared separately because a probe that runs too early can leave the verdict
    // unchanged. EXPECT lets the remaining cases run after a failure.
    EXPECT_EQ(run.probes, c.probes) << c.name;
  }
}

// Ordered comparisons with NaN are false, so a check that rejects coverage < 0.6 would let it
// through to the probe. Zero probes shows that it is turned down before that.
TEST(Classify, CoverageThatIsNotANumber) {
  Outcome run = classify(at("C:\\Apps\\r.exe").window(std::nanf(""), true));
  EXPECT_EQ(run.detection, not_game());
  EXPECT_EQ(run.probes, 0);
}

TEST(Classify, EmptyDataSkipsSteps) {
  std::map<std::string, Genre> no_genres;
  std::set<std::string> none;
  UserLists empty{no_genres, none, none};
  Probe3d probe = [] { return std::optional<bool>(true); };
  GenreDb no_db;
  auto d = classify_process("C:\\Games\\cs2.exe", false, 1, probe, {}, no_db, {}, empty);
  EXPECT_EQ(d, (Detection{V::new_app, "Cs2", "C:\\Games\\cs2.exe", B::large_3d_window, std::nullopt}));
}

// Each name is run fullscreen, at full coverage, with a 3-D answer and confirmed by the user, so a
// later step would accept it if the exclusion failed. Adding an entry to either list means
// updating its count here.
TEST(Classify, ExcludedList) {
  auto names = excluded_executables();
  ASSERT_EQ(names.size(), 74u);
  EXPECT_EQ(names.front(), "explorer.exe");
  EXPECT_EQ(names.back(), "moonlight.exe");
  for (std::string_view n : names) {
    Outcome run = classify(at("C:\\Apps\\" + std::string(n)).full().window(1, true).confirm(std::string(n)));
    EXPECT_EQ(run.detection, not_game()) << n;
  }
  EXPECT_EQ(game_folder_fragments().size(), 17u);
}

TEST(Classify, InstallFoldersThatCannotMatch) {
  // Slash kind, trailing slashes and case make no difference, but path parts are compared whole:
  // mysteamapps\common and WindowsApps can match, steamapps\common and Windows cannot. Windows
  // counts directly under a drive, so D:\Windows\Games is refused and C:\Games\Windows is not. A
  // drive needs a letter, so 1: passes as an ordinary name.
  const std::pair<const char*, bool> cases[] = {
      {"", false},          {"\\", false},     {"D:", false},      {"d:\\", false},   {"D://", false},
      {"D:\\Steam\\steamapps\\common", false}, {"D:/Steam/SteamApps/Common/", false},
      {"steamapps\\common", false},            {"D:\\Steam\\steamapps\\common\\X", true},
      {"D:\\mysteamapps\\common", true},       {"D:\\Games", true}, {"1:", true},
      {"C:\\Windows", false},                  {"c:/WINDOWS/", false}, {"C:\\Windows\\System32\\x", false},
      {"D:\\Windows\\Games", false},           {"C:\\WindowsApps\\X", true},
      {"C:\\Program Files\\WindowsApps\\X", true}, {"C:\\Games\\Windows", true},
  };
  for (auto [dir, can] : cases) EXPECT_EQ(install_dir_can_match(dir), can) << dir;
}

// Nothing in the Windows folder is a game because of its folder: neither a
// library entry that names the Windows folder nor a game-folder fragment.
TEST(Classify, WindowsFolderIsNoGameFolder) {
  const std::vector<LibraryGame> installed = {
      {"Windows", "C:\\Windows", std::nullopt, 1, LibraryStore::steam},
      {"System", "c:/windows/system32/", std::nullopt, std::nullopt, LibraryStore::ubisoft},
  };
  const char* paths[] = {
      "C:\\Windows\\System32\\notepad.exe",
      "C:\\WINDOWS\\explorer2.exe",
      "C:\\Windows\\Temp\\steamapps\\common\\Fake\\fake.exe",
  };
  for (const char* path : paths) {
    // at() leaves fullscreen off and coverage at zero, so neither of those steps can turn these
    // paths into games and hide a folder match.
    EXPECT_EQ(classify(at(path), installed).detection, not_game()) << path;
  }
  // Outside it the same fragment still names the game.
  EXPECT_EQ(classify(at("D:\\Temp\\steamapps\\common\\Fake\\fake.exe"), installed).detection.name, "Fake");
}

TEST(Classify, BuiltInKnownGames) {
  auto file = load_known_games();
  ASSERT_TRUE(file) << file.error();
  GenreDb genres = load_genre_db();
  std::map<std::string, Genre> g;
  std::set<std::string> s;
  UserLists user{g, s, s};
  Probe3d probe = [] { return std::optional<bool>(false); };
  struct Case {
    const char* path;
    const char* name;
    std::optional<Genre> genre;
  };
  // javaw.exe and Client-Win64-Shipping.exe are generic names that need a path fragment to count.
  // citron.exe is a further file name of the yuzu entry, so the reported title is yuzu (Switch),
  // and its genre stays empty.
  const Case cases[] = {
      {"C:\\Riot Games\\League of Legends\\Game\\League of Legends.exe", "League of Legends", Genre::moba},
      {"C:\\Users\\me\\AppData\\Roaming\\.minecraft\\runtime\\bin\\javaw.exe", "Minecraft: Java Edition",
       Genre::sandbox},
      {"C:\\Wuthering Waves\\Client\\Binaries\\Win64\\Client-Win64-Shipping.exe", "Wuthering Waves",
       Genre::open_world},
      {"C:\\Games\\Factorio\\bin\\x64\\factorio.exe", "Factorio", Genre::strategy},
      {"C:\\Emu\\yuzu\\citron.exe", "yuzu (Switch)", std::nullopt},
  };
  for (const Case& c : cases) {
    auto d = classify_process(c.path, false, 0, probe, file->game, genres, {}, user);
    EXPECT_EQ(d, game(c.name, c.path, B::known_game, c.genre)) << c.path;
  }
  // javaw.exe outside a Minecraft folder is no known game.
  auto d = classify_process("C:\\Program Files\\Java\\bin\\javaw.exe", false, 0, probe, file->game, genres, {}, user);
  EXPECT_EQ(d.verdict, V::not_game);
}

TEST(Classify, ProbeUsesTheProcessModules) {
  auto ops = std::make_shared<testing::FakeOps>();
  ops->add_process(4242, "game.exe");
  ops->process(4242).uses_3d = true;
  ops->add_process(4343, "tool.exe");
  ops->process(4343).uses_3d = std::nullopt;
  // probe_3d_api gives back a callable, run here by the second pair of parentheses. An empty
  // optional equals neither true nor false, so the checks tell yes, no and unreadable apart.
  EXPECT_EQ(probe_3d_api(ops, 4242)(), true);
  EXPECT_EQ(probe_3d_api(ops, 4343)(), std::nullopt);
  ops->process(4242).uses_3d = false;
  EXPECT_EQ(probe_3d_api(ops, 4242)(), false);
}

}  // namespace
}  // namespace vorflux
