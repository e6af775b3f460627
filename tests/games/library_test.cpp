/*
 * Checks how lists of installed games are built from Steam, Epic, uninstall and Ubisoft data,
 * using in-memory files and a fake registry. Path helpers come first, because the joining and
 * duplicate rules rest on them. The per-store tables then put one input at a time through
 * collect_library_games, or through a single reader where its own result or error matters. The
 * list tests mix sources to check merging and sorting, and the scan tests start one step earlier,
 * from registry values. Fakes are filled before the call under test, and expected games are
 * compared as whole values.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "games/fake_files.hpp"
#include "games/library/library.hpp"
#include "games/library_fixture.hpp"
#include "support/fake_ops.hpp"
#include "util/json.hpp"

namespace vorflux {
namespace {

using testing::FakeFiles;
using testing::FakeOps;

TEST(LibraryPaths, NormalizePath) {
  // A normalized path is a key for comparing folders, not a path to show: slashes turn into
  // backslashes, ASCII letters go to lower case and all trailing separators go. So "C:\" becomes
  // "c:", and a text of separators alone becomes empty. Only ASCII letters are folded, hence the
  // capital É in "D:\Jeux\Étoile" stays as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"C:/Games/Foo/", "c:\\games\\foo"},
      {"D:\\Games\\\\\\", "d:\\games"},
      {"C:\\", "c:"},
      {"D:\\Jeux\\\xC3\x89toile", "d:\\jeux\\\xC3\x89toile"},
      {"", ""},
      {"\\\\", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(normalize_path(in), out) << in;
}

TEST(LibraryPaths, JoinByWindowsRules) {
  struct Case {
    const char* base;
    const char* part;
    const char* joined;
  };
  // Spelling is kept and one backslash is added only where the base has no trailing separator.
  // "D:" is the exception: "D:steamapps" is relative to the current folder of that drive, so a
  // separator would change its meaning. A part with its own drive or share replaces the base,
  // while a rooted part keeps just the base's drive or share: "C:\Games\X" with "\Rooted" gives
  // "C:\Rooted". An empty part still adds the separator, giving "C:\Games\".
  const Case cases[] = {
      {"C:\\Steam", "steamapps", "C:\\Steam\\steamapps"},
      {"C:\\Steam\\", "steamapps", "C:\\Steam\\steamapps"},
      {"C:/Steam/", "steamapps", "C:/Steam/steamapps"},
      {"", "steamapps", "steamapps"},
      {"D:", "steamapps", "D:steamapps"},
      {"C:\\Games\\FN", "Bin/FN.exe", "C:\\Games\\FN\\Bin/FN.exe"},
      {"C:\\Games", "D:\\Other", "D:\\Other"},
      {"C:\\Games", "d:rel", "d:rel"},
      {"C:\\Games\\X", "\\Rooted", "C:\\Rooted"},
      {"relative", "\\Rooted", "\\Rooted"},
      {"\\\\server\\share\\dir", "\\x", "\\\\server\\share\\x"},
      {"C:\\Games", "\\\\server\\share", "\\\\server\\share"},
      {"C:\\Games", "", "C:\\Games\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(join_path(c.base, c.part), c.joined) << c.base << " + " << c.part;
}

// Leaves out the Epic folder, the uninstall entries and the Ubisoft folders, so a game in the
// result can only come from a Steam manifest.
std::vector<LibraryGame> steam_only(FakeFiles& files, const std::string& steam = "C:\\Steam") {
  return collect_library_games(files, steam, std::nullopt, {}, {});
}

TEST(LibrarySteam, LibraryFoldersFile) {
  struct Case {
    const char* name;
    std::string vdf;
    std::vector<std::string> libraries;
  };
  // The Steam folder itself comes first, whether or not the file can be read. In the first case
  // "c:\STEAM\" names that same folder and is dropped, and "PATH" beats the later "path" because
  // keys ignore case and the first match counts. In the older form a text value counts as a folder
  // whatever its key, which is why "-12" is in the expected list. A text that fails to parse adds
  // no folders at all.
  const Case cases[] = {
      {"blocks with path, the Steam folder once",
       "\"libraryfolders\" { \"0\" { \"path\" \"c:\\\\STEAM\\\\\" } \"1\" { \"PATH\" \"E:\\\\Lib\" \"path\" \"F:\\\\No\" } }",
       {"C:\\Steam", "E:\\Lib"}},
      {"older form: numbered texts, any key case", "\"LibraryFolders\" { \"1\" \"E:\\\\Old\" \"contentstatsid\" \"-12\" }",
       {"C:\\Steam", "E:\\Old", "-12"}},
      {"a block without path, and one whose path is a block",
       "\"libraryfolders\" { \"0\" { \"label\" \"x\" } \"1\" { \"path\" { } } \"2\" { \"path\" \"G:/Fwd\" } }",
       {"C:\\Steam", "G:/Fwd"}},
      {"no libraryfolders block", "\"other\" { \"path\" \"E:\\\\Lib\" }", {"C:\\Steam"}},
      {"libraryfolders as a text", "\"libraryfolders\" \"E:\\\\Lib\"", {"C:\\Steam"}},
      {"malformed", "\"libraryfolders\" { \"0\" ", {"C:\\Steam"}},
      {"not UTF-8", "\"libraryfolders\" { \"1\" \"E:\\\\\xff\" }", {"C:\\Steam"}},
  };
  for (const Case& c : cases) {
    FakeFiles files;
    files.add("C:\\Steam\\steamapps\\libraryfolders.vdf", c.vdf);
    EXPECT_EQ(steam_library_folders(files, "C:\\Steam"), c.libraries) << c.name;
  }
  // A missing file gives the same result as a malformed one: the Steam folder alone.
  FakeFiles none;
  EXPECT_EQ(steam_library_folders(none, "C:\\Steam"), std::vector<std::string>{"C:\\Steam"});
}

// A user-writable file may list as many folders as the node cap allows; the
// merge keeps the first spelling of each folder, in file order.
TEST(LibrarySteam, LargeLibraryListKeepsFirstOfEachInOrder) {
  // Two entries are written per round and one more after the loop, so the total 2 * kUnique + 1
  // never exceeds the cap. With a cap of 10, kUnique would be 4 and the file would hold 9 entries.
  constexpr int kUnique = (kVdfMaxNodes - 1) / 2;
  std::string vdf = "\"libraryfolders\" {\n";
  std::vector<std::string> expected{"C:\\Steam"};
  for (int i = 0; i < kUnique; ++i) {
    const std::string folder = "D:\\Lib" + std::to_string(i);
    // The second entry of a round names folder i / 2, which has been listed by then: round 0
    // writes Lib0 and then LIB0, round 5 writes Lib5 and then LIB2. The repeat must therefore be
    // dropped and the first spelling kept. It uses forward slashes, so it needs no escaping.
    vdf += fmt::format("\"{}\" \"{}\"\n", 2 * i, testing::vdf_escape(folder));
    // Seen again later, spelled in other case with a trailing separator.
    vdf += fmt::format("\"{}\" \"d:/LIB{}/\"\n", 2 * i + 1, i / 2);
    expected.push_back(folder);
  }
  // The Steam folder again, in another spelling and at the very end, must match the entry that
  // opened the list.
  vdf += "\"s\" \"c:/steam/\"\n}\n";
  FakeFiles files;
  files.add("C:\\Steam\\steamapps\\libraryfolders.vdf", vdf);
  EXPECT_EQ(steam_library_folders(files, "C:\\Steam"), expected);
}

TEST(LibrarySteam, ManifestRules) {
  using testing::manifest;
  struct Case {
    const char* name;
    std::string text;
    std::optional<LibraryGame> game;
  };
  // Builds the expected game. The folder is appended as plain text below steamapps\common, so the
  // expectation does not depend on join_path, and a Steam game carries an id but no launch path.
  auto steam = [](std::string name, std::string dir, std::uint32_t id) {
    return LibraryGame{std::move(name), "C:\\Steam\\steamapps\\common\\" + dir, std::nullopt, id,
                       LibraryStore::steam};
  };
  // An id must be a whole decimal number of 32 bits, with a leading plus allowed: 4294967295 is
  // accepted and 4294967296 is not. Keys ignore case, but the names that mark tools do not, so
  // "steamworks tycoon" stays a game. An empty installdir is accepted and gives the common folder
  // with a trailing separator, as join_path does for an empty part. Going up is judged by whole
  // path components split at either separator, so "a/../../b" is refused while "a..b" and "..."
  // are ordinary names.
  const Case cases[] = {
      {"a plain manifest", manifest("10", "Counter-Strike", "Half-Life"), steam("Counter-Strike", "Half-Life", 10)},
      {"a leading plus", manifest("+730", "CS", "csgo"), steam("CS", "csgo", 730)},
      {"a negative id", manifest("-730", "CS", "csgo"), std::nullopt},
      {"an empty id", manifest("", "CS", "csgo"), std::nullopt},
      {"trailing letters", manifest("730x", "CS", "csgo"), std::nullopt},
      {"an id past 32 bits", manifest("4294967296", "CS", "csgo"), std::nullopt},
      {"the largest id", manifest("4294967295", "Max", "max"), steam("Max", "max", 4294967295u)},
      {"Steamworks", manifest("11", "Steamworks Common", "x"), std::nullopt},
      {"Proton", manifest("12", "Proton 8.0", "x"), std::nullopt},
      {"Redistributable anywhere", manifest("13", "VC Redistributable 2019", "x"), std::nullopt},
      {"steamworks in lower case is a game", manifest("14", "steamworks tycoon", "st"),
       steam("steamworks tycoon", "st", 14)},
      {"id 228980 whatever the name", manifest("228980", "Anything", "x"), std::nullopt},
      {"name kept as written", manifest("15", "  Spaced  ", "dir"), steam("  Spaced  ", "dir", 15)},
      {"appstate in other case", "\"APPSTATE\" { \"AppID\" \"16\" \"Name\" \"N\" \"InstallDir\" \"d\" }",
       steam("N", "d", 16)},
      {"installdir that is a block", "\"AppState\" { \"appid\" \"17\" \"name\" \"N\" \"installdir\" { } }",
       std::nullopt},
      {"an empty appstate block", "\"AppState\" { }", std::nullopt},
      {"appstate as a text", "\"AppState\" \"x\"", std::nullopt},
      {"no name", "\"AppState\" { \"appid\" \"18\" \"installdir\" \"d\" }", std::nullopt},
      {"malformed", "\"AppState\" { \"appid\" ", std::nullopt},
      {"an empty installdir", manifest("19", "Bare", ""), LibraryGame{"Bare", "C:\\Steam\\steamapps\\common\\",
                                                                     std::nullopt, 19, LibraryStore::steam}},
      // An installdir must stay below steamapps\common.
      {"installdir with a drive", manifest("20", "W", "C:\\Windows"), std::nullopt},
      {"installdir drive-relative", manifest("21", "W", "C:Windows"), std::nullopt},
      {"installdir rooted", manifest("22", "W", "\\Windows"), std::nullopt},
      {"installdir rooted with a slash", manifest("23", "W", "/Windows"), std::nullopt},
      {"installdir of a share", manifest("24", "W", "\\\\server\\share"), std::nullopt},
      {"installdir going up", manifest("25", "W", "..\\..\\..\\Windows"), std::nullopt},
      {"installdir going up in the middle", manifest("26", "W", "a/../../b"), std::nullopt},
      {"installdir that is only ..", manifest("27", "W", ".."), std::nullopt},
      {"dots inside a name are fine", manifest("28", "Dots", "a..b\\...x"), steam("Dots", "a..b\\...x", 28)},
  };
  for (const Case& c : cases) {
    FakeFiles files;
    // The file name is the same for all cases although the ids differ, so the id must be taken
    // from the text and not from the name.
    files.add("C:\\Steam\\steamapps\\appmanifest_1.acf", c.text);
    auto games = steam_only(files);
    if (c.game) {
      // ASSERT leaves the test at once, which keeps the next line from indexing an empty list.
      ASSERT_EQ(games.size(), 1u) << c.name;
      EXPECT_EQ(games[0], *c.game) << c.name;
    } else {
      EXPECT_TRUE(games.empty()) << c.name;
    }
  }
}

TEST(LibrarySteam, ManifestFileNames) {
  FakeFiles files;
  const char* names[] = {"appmanifest_10.acf", "AppManifest_11.acf", "appmanifest_12.ACF", "appmanifest_13.acf.bak",
                         "xappmanifest_14.acf"};
  for (const char* n : names) {
    // Takes the two digits after the underscore, so "appmanifest_13.acf.bak" gives "13". Each file
    // holds a valid manifest with its own id and folder, which leaves the file name as the only
    // ground for skipping it.
    std::string id = std::string(n).substr(std::string(n).find('_') + 1, 2);
    files.add(std::string("C:\\Steam\\steamapps\\") + n, testing::manifest(id, "Game " + id, id));
  }
  auto games = steam_only(files);
  ASSERT_EQ(games.size(), 1u);
  // Prefix and extension must match in exact case and enclose the whole name, so only the first of
  // the five files counts.
  EXPECT_EQ(games[0].steam_app_id, 10u);
}

TEST(LibrarySteam, UnlistableLibraryAddsNothing) {
  FakeFiles files;
  files.add("C:\\Steam\\steamapps\\libraryfolders.vdf", "\"libraryfolders\" { \"1\" \"E:\\\\Lib\" }");
  files.add("C:\\Steam\\steamapps\\appmanifest_1.acf", testing::manifest("1", "One", "one"));
  files.add("E:\\Lib\\steamapps\\appmanifest_2.acf", testing::manifest("2", "Two", "two"));
  // Only listing the folder fails. The libraryfolders.vdf inside it is still read by its full
  // path, which is how E:\Lib becomes known, so one library that can't be listed must not end the
  // search through the others.
  files.lock_dir("C:\\Steam\\steamapps");
  auto games = steam_only(files);
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].install_dir, "E:\\Lib\\steamapps\\common\\two");
}

// Manifests sit in user-writable folders; an oversized one is skipped
// without being read whole.
TEST(LibrarySteam, OversizedFilesAreSkipped) {
  // Blanks after the closing brace mean nothing in VDF, so the padding changes the size of a file
  // without making its text malformed.
  std::string padding(kLibraryFileMaxBytes, ' ');
  std::string fits = testing::manifest("1", "Fits", "fits");
  // Fills the manifest up to exactly the limit. If the limit were 100 bytes and the manifest had
  // 30, substr would leave 70 blanks to add. The limit is inclusive: this file must still be read,
  // and the ones below, which go past it, must not.
  fits += padding.substr(fits.size());
  ASSERT_EQ(fits.size(), kLibraryFileMaxBytes);
  FakeFiles files;
  files.add("C:\\Steam\\steamapps\\appmanifest_1.acf", fits);
  files.add("C:\\Steam\\steamapps\\appmanifest_2.acf", testing::manifest("2", "Too big", "big") + padding);
  files.add("C:\\Steam\\steamapps\\libraryfolders.vdf",
            "\"libraryfolders\" { \"1\" \"E:\\\\Lib\" }" + padding);
  // This manifest is small and valid, but its library is named only in the oversized
  // libraryfolders.vdf. Finding "Elsewhere" would mean that file had been read after all.
  files.add("E:\\Lib\\steamapps\\appmanifest_3.acf", testing::manifest("3", "Elsewhere", "e"));
  auto games = steam_only(files);
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].name, "Fits");
}

TEST(LibrarySteam, DeeplyNestedManifestIsSkipped) {
  std::string deep = "\"AppState\" { \"appid\" \"5\" \"name\" \"Deep\" \"installdir\" \"d\" ";
  for (int i = 0; i < 100; ++i) deep += "\"x\" { ";
  FakeFiles files;
  files.add("C:\\Steam\\steamapps\\appmanifest_5.acf", deep);
  // A normal manifest beside the nested one shows that a file that can't be read costs only its
  // own game.
  files.add("C:\\Steam\\steamapps\\appmanifest_6.acf", testing::manifest("6", "Shallow", "s"));
  auto games = steam_only(files);
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].name, "Shallow");
}

TEST(LibraryEpic, ManifestRules) {
  struct Case {
    const char* name;
    std::string json;
    std::optional<LibraryGame> game;
  };
  // The folder is compared exactly as given, without normalizing, and an Epic game has no Steam
  // id. The launch path stays empty unless a case passes one.
  auto epic = [](std::string name, std::string dir, std::optional<std::string> launch = std::nullopt) {
    return LibraryGame{std::move(name), std::move(dir), std::move(launch), std::nullopt, LibraryStore::epic};
  };
  // The name is DisplayName, else AppName, else "Epic game". Null counts as absent but an empty
  // text does not, so an empty DisplayName still wins over AppName. A key that is read must have
  // the right type and appear once at the top level, and a null first value still makes the second
  // one a duplicate. Other keys may repeat and hold any value, yet that value must be valid JSON
  // within the depth bound: 100 nested arrays pass, 200 fail. One broken rule drops the whole
  // file.
  const Case cases[] = {
      {"display name wins", R"({"DisplayName":"Shown","AppName":"App","InstallLocation":"C:\\G\\A"})",
       epic("Shown", "C:\\G\\A")},
      {"empty display name stays empty", R"({"DisplayName":"","AppName":"App","InstallLocation":"C:\\G\\A"})",
       epic("", "C:\\G\\A")},
      {"app name without display name", R"({"AppName":"App","InstallLocation":"C:\\G\\A"})", epic("App", "C:\\G\\A")},
      {"null display name counts as absent", R"({"DisplayName":null,"AppName":"App","InstallLocation":"C:\\G\\A"})",
       epic("App", "C:\\G\\A")},
      {"neither name", R"({"InstallLocation":"C:\\G\\A"})", epic("Epic game", "C:\\G\\A")},
      {"not an application", R"({"DisplayName":"P","bIsApplication":false,"InstallLocation":"C:\\G\\P"})",
       std::nullopt},
      {"an application", R"({"DisplayName":"P","bIsApplication":true,"InstallLocation":"C:\\G\\P"})",
       epic("P", "C:\\G\\P")},
      {"launch path joined, separators kept",
       R"({"DisplayName":"FN","InstallLocation":"C:\\Games\\FN","LaunchExecutable":"Bin/FN.exe"})",
       epic("FN", "C:\\Games\\FN", "C:\\Games\\FN\\Bin/FN.exe")},
      {"empty launch executable", R"({"DisplayName":"FN","InstallLocation":"C:\\Games\\FN","LaunchExecutable":""})",
       epic("FN", "C:\\Games\\FN")},
      {"install location not trimmed", R"({"DisplayName":"S","InstallLocation":" C:\\S "})", epic("S", " C:\\S ")},
      {"empty install location", R"({"DisplayName":"E","InstallLocation":""})", std::nullopt},
      {"null install location", R"({"DisplayName":"E","InstallLocation":null})", std::nullopt},
      {"no install location", R"({"DisplayName":"E"})", std::nullopt},
      {"a number where text belongs", R"({"DisplayName":5,"InstallLocation":"C:\\X"})", std::nullopt},
      {"a text where a boolean belongs", R"({"bIsApplication":"true","InstallLocation":"C:\\X"})", std::nullopt},
      {"a key given twice", R"({"AppName":"A","AppName":"B","InstallLocation":"C:\\X"})", std::nullopt},
      {"other keys may repeat", R"({"Tag":1,"Tag":2,"InstallLocation":"C:\\X"})", epic("Epic game", "C:\\X")},
      {"a byte-order mark", "\xEF\xBB\xBF{\"InstallLocation\":\"C:\\\\X\"}", std::nullopt},
      {"text after the object", R"({"InstallLocation":"C:\\X"} x)", std::nullopt},
      {"white space after the object", "{\"InstallLocation\":\"C:\\\\X\"}\r\n\t ", epic("Epic game", "C:\\X")},
      {"an array", R"([{"InstallLocation":"C:\\X"}])", std::nullopt},
      {"invalid UTF-8", "{\"DisplayName\":\"\xff\",\"InstallLocation\":\"C:\\\\X\"}", std::nullopt},
      {"a null launch executable", R"({"InstallLocation":"C:\\X","LaunchExecutable":null})", epic("Epic game", "C:\\X")},
      {"a key given twice, the first null", R"({"AppName":null,"AppName":"B","InstallLocation":"C:\\X"})",
       std::nullopt},
      {"an object where text belongs", R"({"DisplayName":{"a":1},"InstallLocation":"C:\\X"})", std::nullopt},
      {"an array where a boolean belongs", R"({"bIsApplication":[true],"InstallLocation":"C:\\X"})", std::nullopt},
      {"the keys inside other values are not read",
       R"({"Other":{"InstallLocation":"C:\\Y","DisplayName":"Inner"},"List":[{"AppName":"L"}],"InstallLocation":"C:\\X"})",
       epic("Epic game", "C:\\X")},
      {"a key nested twice is no duplicate", R"({"Other":{"AppName":"I"},"AppName":"A","InstallLocation":"C:\\X"})",
       epic("A", "C:\\X")},
      {"invalid JSON inside a dropped value", R"({"Other":[1,],"InstallLocation":"C:\\X"})", std::nullopt},
      {"a comment", "{\"InstallLocation\":\"C:\\\\X\"} // c", std::nullopt},
      {"a number", "5", std::nullopt},
      {"nested too deeply", "{\"Other\":" + std::string(200, '[') + std::string(200, ']') + ",\"InstallLocation\":\"C:\\\\X\"}",
       std::nullopt},
      {"nested deeply but within bounds",
       "{\"Other\":" + std::string(100, '[') + std::string(100, ']') + ",\"InstallLocation\":\"C:\\\\X\"}",
       epic("Epic game", "C:\\X")},
  };
  for (const Case& c : cases) {
    FakeFiles files;
    files.add("C:\\M\\game.item", c.json);
    // Only the Epic folder is given. It is the folder that directly holds the .item files, unlike
    // the ProgramData root passed to scan_installed_games.
    auto games = collect_library_games(files, std::nullopt, std::string("C:\\M"), {}, {});
    if (c.game) {
      ASSERT_EQ(games.size(), 1u) << c.name;
      EXPECT_EQ(games[0], *c.game) << c.name;
    } else {
      EXPECT_TRUE(games.empty()) << c.name;
    }
  }
}

TEST(LibraryEpic, OnlyDotItemFiles) {
  FakeFiles files;
  // The extension is compared in exact case and must be the last one. ".item" is left out because
  // nothing stands before the extension, while "e..item" has the stem "e." and counts.
  const char* names[] = {"a.item", "b.ITEM", ".item", "c.item.bak", "d.txt", "e..item"};
  for (const char* n : names) {
    // The file name is stored as the display name, so the result tells which files were read. It
    // also ends the install folder, which keeps the games from being merged as duplicates.
    files.add(std::string("C:\\M\\") + n,
              std::string(R"({"DisplayName":")") + n + R"(","InstallLocation":"C:\\G\\)" + n + "\"}");
  }
  auto games = collect_library_games(files, std::nullopt, std::string("C:\\M"), {}, {});
  std::vector<std::string> found;
  for (const auto& g : games) found.push_back(g.name);
  EXPECT_EQ(found, (std::vector<std::string>{"a.item", "e..item"}));
}

// Long runs of blanks, plain text and digits give the whole text's result:
// its full strings when it reads, and its error, at the same place, when it
// does not (a number too large only with all its digits is read whole, so
// its overflow is told as well).
TEST(LibraryEpic, LongRunsReadAsWritten) {
  // The run lengths are chosen to be much longer than ordinary tokens. The 1000 digits stand for
  // about 1.1e999, far past the largest double of about 1.8e308, so the exponent that follows
  // decides whether the number can be read.
  const std::string name(100, 'n');
  const std::string blanks(100, ' ');
  const std::string digits(1000, '1');
  struct Case {
    const char* name;
    std::string json;
    std::optional<std::string> display_name;  // nothing: the read fails
    const char* error_start = nullptr;        // else the error is json::parse's
  };
  // With e-990 the long number comes to about 1.1e9 and reads normally. With e-600 it comes to
  // about 1.1e399 and overflows, but only if all digits count: a reader that kept just the first
  // hundred would see a tiny value and accept it. Numbers are checked this way even under "P", a
  // key whose value is not used.
  const Case cases[] = {
      {"a long name", "{\"DisplayName\":\"" + name + "\"}", name},
      {"escapes after a long run", "{\"DisplayName\":\"" + name + "\\u00e9\\n\"}", name + "\xC3\xA9\n"},
      {"a long key", "{\"" + name + "\":1,\"DisplayName\":\"n\"}", "n"},
      {"blanks between tokens", "{" + blanks + "\"DisplayName\"" + blanks + ":\"n\"" + blanks + "}" + blanks, "n"},
      {"a long fraction", "{\"P\":0." + digits + ",\"DisplayName\":\"n\"}", "n"},
      {"a long number made small by its exponent", "{\"P\":" + digits + "e-990,\"DisplayName\":\"n\"}", "n"},
      {"a long number too large", "{\"P\":" + digits + ",\"DisplayName\":\"n\"}", std::nullopt,
       "number overflow parsing '111"},
      {"too large only with all its digits", "{\"P\":" + digits + "e-600,\"DisplayName\":\"n\"}", std::nullopt,
       "number overflow parsing '111"},
      {"a wrong escape after a long run", "{\"DisplayName\":\"" + name + "\\u00zz\"}", std::nullopt},
      {"a control character after a long run", "{\"DisplayName\":\"" + name + "\t\"}", std::nullopt},
      {"a long string never closed", "{\"DisplayName\":\"" + name, std::nullopt},
      {"blanks, then the end", "{\"DisplayName\":" + blanks + "\n" + blanks, std::nullopt},
  };
  for (const Case& c : cases) {
    // The reader is called directly because collect_library_games leaves out a file that fails and
    // returns no error to compare.
    Result<EpicItem> item = read_epic_item(c.json);
    if (c.display_name) {
      ASSERT_TRUE(item) << c.name << ": " << item.error();
      EXPECT_EQ(item->display_name, c.display_name) << c.name;
    } else if (c.error_start) {
      ASSERT_FALSE(item) << c.name;
      EXPECT_TRUE(item.error().starts_with(c.error_start)) << c.name << ": " << item.error();
    } else {
      ASSERT_FALSE(item) << c.name;
      // Parsing the same text in one go gives the reference error. Equal messages mean that the
      // item reader also reports the same place, even when the fault comes after a long run.
      Result<json::Value> whole = json::parse(c.json);
      ASSERT_FALSE(whole) << c.name;
      EXPECT_EQ(item.error(), whole.error()) << c.name;
    }
  }
}

TEST(LibraryUninstall, StoreRules) {
  struct Case {
    const char* name;
    UninstallEntry entry;
    std::optional<LibraryGame> game;
  };
  // The id comes last with an empty default, since only the Steam cases have one. Uninstall
  // entries give no launch path.
  auto g = [](std::string name, std::string dir, LibraryStore store, std::optional<std::uint32_t> id = {}) {
    return LibraryGame{std::move(name), std::move(dir), std::nullopt, id, store};
  };
  // An entry holds the key name, display name, publisher, install location and uninstall command,
  // in that order. GOG needs the exact publisher and a key of digits, possibly none, before
  // "_is1"; an entry that fails this can still pass as Battle.net, which goes by its command text.
  // Steam reads the number after "Steam App ". Names and locations are trimmed, Unicode blanks
  // included, and quotes around a location are removed. The trailing separator stays:
  // "C:/Games/X/" in quotes becomes "C:\Games\X\".
  const Case cases[] = {
      {"GOG", {"1207658924_is1", "Alpha", "GOG.com", "C:\\GOG\\Alpha", ""}, g("Alpha", "C:\\GOG\\Alpha", LibraryStore::gog)},
      {"GOG with a bare _is1 key", {"_is1", "Alpha", "GOG.com", "C:\\A", ""}, g("Alpha", "C:\\A", LibraryStore::gog)},
      {"GOG key with letters", {"GOG_1207_is1", "Alpha", "GOG.com", "C:\\A", ""}, std::nullopt},
      {"GOG publisher in other case", {"1207_is1", "Alpha", "GOG.COM", "C:\\A", ""}, std::nullopt},
      {"GOG key with letters, then tried as Battle.net", {"GOG_1_is1", "Alpha", "GOG.com", "C:\\A", "Battle.net --uid=x"},
       g("Alpha", "C:\\A", LibraryStore::battle_net)},
      {"Battle.net", {"Beta", "Beta", "Blizzard", "C:\\B", "\"C:\\Battle.net\\Battle.net.exe\" --uid=beta"},
       g("Beta", "C:\\B", LibraryStore::battle_net)},
      {"Battle.net without uid", {"Beta", "Beta", "Blizzard", "C:\\B", "C:\\Battle.net\\Battle.net.exe"}, std::nullopt},
      {"battle.net in lower case", {"Beta", "Beta", "Blizzard", "C:\\B", "battle.net --uid=x"}, std::nullopt},
      {"Steam App", {"Steam App 570", "Dota 2", "Valve", "C:\\S\\dota", ""}, g("Dota 2", "C:\\S\\dota", LibraryStore::steam, 570)},
      {"Steam App with a plus", {"Steam App +570", "Dota 2", "", "C:\\S\\dota", ""},
       g("Dota 2", "C:\\S\\dota", LibraryStore::steam, 570)},
      {"Steam App without a number", {"Steam App ", "X", "", "C:\\X", ""}, std::nullopt},
      {"steam app in lower case", {"steam app 570", "X", "", "C:\\X", ""}, std::nullopt},
      {"Steam App with a tail", {"Steam App 570 x", "X", "", "C:\\X", ""}, std::nullopt},
      {"anything else", {"{GUID}", "Tool", "Maker", "C:\\Tool", "msiexec /x"}, std::nullopt},
      {"blank display name", {"1_is1", "   ", "GOG.com", "C:\\A", ""}, std::nullopt},
      {"blank install location", {"1_is1", "A", "GOG.com", " \t", ""}, std::nullopt},
      {"trimmed, quotes removed, separators turned",
       {"2_is1", "\xE2\x80\x83 Name \t", "GOG.com", " \"C:/Games/X/\" ", ""},
       g("Name", "C:\\Games\\X\\", LibraryStore::gog)},
      {"several quotes", {"3_is1", "Q", "GOG.com", "\"\"C:\\Q\"\"", ""}, g("Q", "C:\\Q", LibraryStore::gog)},
  };
  for (const Case& c : cases) {
    FakeFiles files;
    // The single entry is the only source, so an empty result means that no store rule accepted it
    // or that its name or location was blank.
    auto games = collect_library_games(files, std::nullopt, std::nullopt, {c.entry}, {});
    if (c.game) {
      ASSERT_EQ(games.size(), 1u) << c.name;
      EXPECT_EQ(games[0], *c.game) << c.name;
    } else {
      EXPECT_TRUE(games.empty()) << c.name;
    }
  }
}

TEST(LibraryUbisoft, Folders) {
  // The name is the last component of the folder after trimming, turning slashes and dropping
  // trailing separators, so "E:\Games\" gives "Games" and a bare "D:" names itself. Blank texts
  // are skipped. The result keeps the input order, with "Trim" ahead of "Solo"; sorting happens
  // when the whole list is collected.
  auto games = ubisoft_library_game({"C:/Ubisoft Games/Alpha Tactics/", "   ", "D:", "E:\\Games\\", "  F:\\Trim  ", "Solo"});
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& g : games) {
    EXPECT_EQ(g.store, LibraryStore::ubisoft);
    EXPECT_FALSE(g.steam_app_id || g.launch_exe);
    got.push_back({g.name, g.install_dir});
  }
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"Alpha Tactics", "C:\\Ubisoft Games\\Alpha Tactics"},
                     {"D:", "D:"},
                     {"Games", "E:\\Games"},
                     {"Trim", "F:\\Trim"},
                     {"Solo", "Solo"},
                 }));
}

TEST(LibraryList, DuplicatesFirstSourceWins) {
  FakeFiles files;
  files.add("C:\\Steam\\steamapps\\appmanifest_570.acf", testing::manifest("570", "Dota 2", "dota 2 beta"));
  files.add("C:\\M\\fn.item", R"({"DisplayName":"Fortnite","InstallLocation":"C:\\Epic\\Fortnite"})");
  // Folders are compared in normalized form, so "C:/Epic/Fortnite/" and "C:\Epic\Fortnite" are the
  // same. The manifests of Steam and Epic win over the uninstall entries, the first of two
  // uninstall entries wins over the second, and the Ubisoft folder C:\Twice comes too late. Each
  // name differs from its rival's, so the result shows which source was kept.
  std::vector<UninstallEntry> uninstall = {
      {"Steam App 570", "Dota 2 (uninstall)", "", "c:\\steam\\STEAMAPPS\\common\\Dota 2 Beta\\", ""},
      {"1_is1", "Fortnite (GOG)", "GOG.com", "C:/Epic/Fortnite/", ""},
      {"2_is1", "Twice", "GOG.com", "C:\\Twice", ""},
      {"3_is1", "Twice again", "GOG.com", "c:\\twice\\", ""},
  };
  auto games = collect_library_games(files, std::string("C:\\Steam"), std::string("C:\\M"), uninstall,
                                     {"C:\\Twice"});
  std::vector<std::string> names;
  for (const auto& g : games) names.push_back(g.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Dota 2", "Fortnite", "Twice"}));
}

TEST(LibraryList, SortedByFullLowerCaseStable) {
  std::vector<std::string> dirs;
  // The literals are split after the accented letter because a hex escape takes in every hex digit
  // that follows, and the "c" of "clair" and "cole" is one.
  const char* names[] = {"beta", "Alpha", "zeta", "\xC3\x89" "clair", "alpha", "\xC3\xA9" "cole", "ALPHA"};
  int i = 0;
  // The running number gives every game a folder of its own. Without it "Alpha", "alpha" and
  // "ALPHA" would share one normalized path and merge into a single game, leaving nothing to show
  // that the sort is stable.
  for (const char* n : names) dirs.push_back("C:\\U\\" + std::to_string(i++) + "\\" + n);
  auto games = collect_library_games(FakeFiles{}, std::nullopt, std::nullopt, {}, dirs);
  std::vector<std::string> got;
  for (const auto& g : games) got.push_back(g.name);
  // Equal lower-case names keep their order; É sorts as é, past the ASCII letters.
  EXPECT_EQ(got, (std::vector<std::string>{"Alpha", "alpha", "ALPHA", "beta", "zeta", "\xC3\x89" "clair",
                                           "\xC3\xA9" "cole"}));
}

TEST(LibraryScan, NothingInstalled) {
  FakeOps ops;
  SystemOpsRegistry registry(ops);
  // A ProgramData root without an Epic folder below it is a normal state and gives an empty list,
  // just as having no root does.
  EXPECT_TRUE(scan_installed_games(registry, FakeFiles{}, std::string("C:\\ProgramData")).empty());
  EXPECT_TRUE(scan_installed_games(registry, FakeFiles{}, std::nullopt).empty());
}

void put_fixture(FakeOps& ops, const std::string& root) {
  for (const auto& v : testing::fixture_registry(root)) ops.put_reg(v.key, v.name, RegSz{v.value});
  // Indexing adds the key if it is not there yet, so both parent keys exist even when the fixture
  // sets no value directly in them.
  ops.registry[testing::kFixtureUninstall];
  ops.registry[testing::kFixtureUbisoft];
}

TEST(LibraryScan, FixtureTree) {
  const std::string root = "C:\\Fixture";
  FakeFiles files;
  for (const auto& f : testing::fixture_files(root)) files.add(root + "\\" + f.path, f.content);
  FakeOps ops;
  put_fixture(ops, root);
  SystemOpsRegistry registry(ops);
  // Files and registry values are built from the same root, so the Steam path in the registry
  // leads to the manifests in the fake files.
  auto games = scan_installed_games(registry, files, root + "\\ProgramData");
  EXPECT_EQ(games, testing::fixture_expected(root));

  // Without ProgramData there are no Epic games, and the GOG entry that
  // shared Fortnite's folder is no longer a duplicate.
  std::vector<std::string> names;
  for (const auto& g : scan_installed_games(registry, files, std::nullopt)) names.push_back(g.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha Tactics", "Beta Raiders", "Counter-Strike 2", "Dota 2",
                                             "Factorio", "Fortnite (GOG)", "\xC3\x89" "clair Odyssey"}));
}

TEST(LibraryScan, RegistryValuesMustBePlainText) {
  const std::string root = "C:\\Fixture";
  FakeFiles files;
  for (const auto& f : testing::fixture_files(root)) files.add(root + "\\" + f.path, f.content);
  FakeOps ops;
  put_fixture(ops, root);
  // SteamPath as REG_EXPAND_SZ, an install location as a DWORD, a display
  // name as REG_EXPAND_SZ: each reads as absent.
  ops.put_reg("HKCU\\Software\\Valve\\Steam", "SteamPath", RegRaw{2, {'C', 0, ':', 0, 0, 0}});
  const std::string u = std::string(testing::kFixtureUninstall) + "\\";
  // This replaces the text set by put_fixture. Without a usable install location the entry gives
  // no game, so Alpha Tactics drops out of the list.
  ops.put_reg(u + "1207658924_is1", "InstallLocation", RegDword{1});
  // The bytes are "B" and a terminator in UTF-16, a readable name of the wrong type. The entry is
  // then treated like one with no display name, and Beta Raiders is gone.
  ops.put_reg(u + "Beta Raiders", "DisplayName", RegRaw{2, {'B', 0, 0, 0}});
  SystemOpsRegistry registry(ops);
  auto games = scan_installed_games(registry, files, std::nullopt);
  std::vector<std::string> names;
  for (const auto& g : games) names.push_back(g.name);
  // No Steam manifests; the Steam uninstall entry of Dota 2 still counts.
  EXPECT_EQ(names, (std::vector<std::string>{"Dota 2", "Fortnite (GOG)", "\xC3\x89" "clair Odyssey"}));
}

TEST(LibraryScan, EmptySteamPathMeansNoSteam) {
  const std::string root = "C:\\Fixture";
  FakeFiles files;
  for (const auto& f : testing::fixture_files(root)) files.add(root + "\\" + f.path, f.content);
  // The fixture's registry values are left out on purpose: with SteamPath as the only value, the
  // games found below can come from Steam manifests alone.
  FakeOps ops;
  ops.put_reg("HKCU\\Software\\Valve\\Steam", "SteamPath", RegSz{""});
  SystemOpsRegistry registry(ops);
  EXPECT_TRUE(scan_installed_games(registry, files, std::nullopt).empty());
  // Replaces the value set before. The path uses forward slashes while the files were added with
  // backslashes, and the manifests must be found all the same.
  ops.put_reg("HKCU\\Software\\Valve\\Steam", "SteamPath", RegSz{"C:/Fixture/Steam"});
  EXPECT_EQ(scan_installed_games(registry, files, std::nullopt).size(), 3u);
}

TEST(LibraryScan, RegistryErrorsRemoveOnlyTheirItem) {
  const std::string root = "C:\\Fixture";
  FakeFiles files;
  for (const auto& f : testing::fixture_files(root)) files.add(root + "\\" + f.path, f.content);
  FakeOps ops;
  put_fixture(ops, root);
  // The fifth read is the display name of 1207658924_is1 (subkeys come in
  // name order, four reads each).
  ops.fail(testing::FakeOp::reg_read, "read registry value failed (5)", 4, 1);
  SystemOpsRegistry registry(ops);
  auto expected = testing::fixture_expected(root);
  // The expected list is sorted by name, which puts Alpha Tactics at the front. A fixture game
  // that sorts before it would make this line remove the wrong one.
  expected.erase(expected.begin());  // Alpha Tactics
  // The failed read is not reported to the caller. Its entry is simply absent, and the entries
  // read after it must still be there.
  EXPECT_EQ(scan_installed_games(registry, files, root + "\\ProgramData"), expected);
}

#ifndef _WIN32
// The call without arguments looks at the real machine. On Windows its result would depend on what
// is installed there, so the test is built only for other platforms.
TEST(LibraryScan, WithoutARegistryOnlyFilesCount) {
  // No registry outside Windows, and ProgramData names no Epic folder here.
  EXPECT_TRUE(scan_installed_games().empty());
}
#endif

}  // namespace
}  // namespace vorflux
