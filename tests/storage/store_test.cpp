// The JSON stores: their exact text, the load rule with the corrupt-file
// rule, the safe write and its errors. Compiled into both test binaries, so
// the same cases run on real Windows paths under Wine.
#include <gtest/gtest.h>

#include "engine/printers.hpp"

#include <charconv>

#include "engine/config.hpp"
#include "engine/test_catalog.hpp"
#include "engine/undo_store.hpp"
#include "pergame/per_game.hpp"
#include "storage/data_dir.hpp"
#include "storage/file_io.hpp"
#include "storage/store.hpp"
#include "support/env_var.hpp"
#include "support/temp_dir.hpp"

namespace vorflux {
namespace {

using testing::count_prefixed;
using testing::kCoreParkingMin;
using testing::kProcessorGroup;
using testing::file_text;
using testing::put_file;
using testing::TempDir;
namespace fs = std::filesystem;

// The catalog is built on the first call and lives until the program ends, so the returned
// reference stays valid. The undo loaders get this list to check the records against.
const std::vector<Tweak>& tweaks() {
  static const Catalog c = testing::test_catalog();
  return c.tweak;
}

// The one file set aside as "<name>.corrupt-<seconds>", with seconds
// between `from` and now; empty when there is none.
std::string corrupt_copy(const TempDir& dir, const std::string& name, std::uint64_t from) {
  const std::string prefix = name + ".corrupt-";
  for (const auto& e : fs::directory_iterator(dir.path())) {
    // The name is taken as UTF-8 and copied byte by byte, because path::string() would go through
    // the code page on Windows.
    const std::u8string u8 = e.path().filename().u8string();
    const std::string file(u8.begin(), u8.end());
    if (!file.starts_with(prefix)) continue;
    std::uint64_t secs = 0;
    const char* digits = file.data() + prefix.size();
    auto [end, ec] = std::from_chars(digits, file.data() + file.size(), secs);
    // The digits must reach the end of the name: "config.json.corrupt-12x" stops at the x and
    // counts as no copy, as does a number too big for 64 bits.
    if (ec != std::errc() || end != file.data() + file.size()) return {};
    if (secs < from || secs > unix_seconds_now()) return {};
    return file_text(e.path());
  }
  return {};
}

// ---------------------------------------------------------------------------
// Written shapes

TEST(Stores, ConfigDefaultsAreWrittenWithAllTwelveKeys) {
  // The whole text is compared, so the order of the keys, the two-space indent and the missing
  // newline at the end all belong to the format.
  EXPECT_EQ(config_json(default_config()), R"({
  "preset": "recommended",
  "overrides": {},
  "user_genres": {},
  "confirmed_games": [],
  "not_games": [],
  "first_run_done": false,
  "always_on_top": false,
  "close_to_tray": true,
  "start_with_windows": false,
  "theme": "system",
  "show_all_settings": false,
  "paused": false
})");
}

TEST(Stores, ConfigRoundTripWithOverridesSortedByTweakId) {
  Config c = default_config();
  c.preset = "none";
  // Given as b, then a, but the text below must have a first: the order in the file comes from the
  // ids, not from the order of insertion.
  c.overrides = {{"b", true}, {"a", false}};
  c.user_genres = {{"game.exe", Genre::open_world}};
  c.confirmed_games = {"x.exe"};
  c.not_games = {"y.exe", "z.exe"};
  c.paused = true;
  // The theme is kept as text, so whatever stands here must come back from the load unchanged.
  c.theme = "neon";
  const std::string text = config_json(c);
  EXPECT_NE(text.find("\"overrides\": {\n    \"a\": false,\n    \"b\": true\n  }"), std::string::npos) << text;
  EXPECT_NE(text.find("\"game.exe\": \"open_world\""), std::string::npos);
  TempDir dir;
  ASSERT_TRUE(save_config(dir.path(), c).has_value());
  // The file holds exactly what config_json() returns, so the shapes checked on strings in these
  // tests are also the shapes on disk.
  EXPECT_EQ(file_text(dir / "config.json"), text);
  EXPECT_EQ(load_config(dir.path()), c);
}

TEST(Stores, UndoFilesHaveTheirTopLevelShapes) {
  // The missing last member means that the registry value did not exist before the tweak. It is
  // written as null rather than left out, so undo can tell that state from a stored value.
  const std::vector<Entry> one{{"hags_on", prior::Registry{"HKLM\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers",
                                                           "HwSchMode", std::nullopt}}};
  // Journal and per-game files are objects with an "entries" list, the session file is a bare
  // list. The loaders insist on the difference: "{}" is corrupt for all three, "[]" for the
  // journal but not for the session.
  EXPECT_EQ(journal_json({}), "{\n  \"entries\": []\n}");
  EXPECT_EQ(session_json({}), "[]");
  EXPECT_EQ(per_game_json({}), "{\n  \"entries\": []\n}");
  EXPECT_EQ(journal_json(one), R"({
  "entries": [
    {
      "tweak": "hags_on",
      "prior": {
        "kind": "registry",
        "key": "HKLM\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers",
        "name": "HwSchMode",
        "value": null
      }
    }
  ]
})");
  EXPECT_EQ(session_json({{"keep_awake", prior::KeepAwake{}}}), R"([
  {
    "tweak": "keep_awake",
    "prior": {
      "kind": "keep_awake"
    }
  }
])");
  // A per-game record carries "exe" between the tweak and its prior state, and a string value
  // becomes an object whose key names the type, here "sz". The backslashes in the expected text
  // are doubled because JSON escapes them; the raw string adds none.
  EXPECT_EQ(per_game_json({{"laptop_fast_gpu", "game.exe",
                            prior::Registry{kUserGpuPreferencesKey, "C:\\G\\Game.exe", RegData{RegSz{"a=1;"}}}}}),
            R"({
  "entries": [
    {
      "tweak": "laptop_fast_gpu",
      "exe": "game.exe",
      "prior": {
        "kind": "registry",
        "key": "HKCU\\Software\\Microsoft\\DirectX\\UserGpuPreferences",
        "name": "C:\\G\\Game.exe",
        "value": {
          "sz": "a=1;"
        }
      }
    }
  ]
})");

  TempDir dir;
  ASSERT_TRUE(save_journal(dir.path(), one).has_value());
  ASSERT_TRUE(save_session(dir.path(), one).has_value());
  // Loading checks the records against the catalog, so the round trip works because hags_on really
  // writes HwSchMode under this key. An invented key would be set aside instead.
  EXPECT_EQ(load_journal(dir.path(), tweaks()), one);
  EXPECT_EQ(load_session(dir.path(), tweaks()), one);
  EXPECT_EQ(count_prefixed(dir.path(), "journal.json.tmp"), 0);
}

// ---------------------------------------------------------------------------
// Load rule

TEST(Stores, ConfigKeysAreOptional) {
  TempDir dir;
  put_file(dir / "config.json", "{}");
  EXPECT_EQ(load_config(dir.path()), default_config());
  // The unknown key "volume" is skipped together with its nested value, and the known key beside
  // it still takes effect over the defaults.
  put_file(dir / "config.json", R"({"paused": true, "volume": [1, {"x": null}]})");
  Config paused = default_config();
  paused.paused = true;
  EXPECT_EQ(load_config(dir.path()), paused);
  // Repeats inside a member are tolerated: for "a" the later false wins over true, and the doubled
  // game collapses in the set. A repeated top-level key such as "paused" makes the file corrupt
  // instead.
  put_file(dir / "config.json",
           R"({"overrides": {"a": true, "a": false}, "confirmed_games": ["g.exe", "g.exe"]})");
  auto c = load_config(dir.path());
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->overrides, (std::map<std::string, bool>{{"a", false}}));
  EXPECT_EQ(c->confirmed_games, (std::set<std::string>{"g.exe"}));
  EXPECT_EQ(count_prefixed(dir.path(), "config.json.corrupt-"), 0);
}

TEST(Stores, MissingFilesGiveEmptyResultsAndCreateNothing) {
  TempDir dir;
  const fs::path missing = dir / "not" / "there";
  // Config and session report a missing file as nullopt, while journal and per-game give an empty
  // list, so callers of the last two cannot tell missing from empty.
  EXPECT_EQ(load_config(missing), std::nullopt);
  EXPECT_EQ(load_session(missing, tweaks()), std::nullopt);
  EXPECT_TRUE(load_journal(missing, tweaks()).empty());
  EXPECT_TRUE(load_per_game(missing, tweaks()).entries.empty());
  EXPECT_FALSE(fs::exists(missing));
  // Saving, unlike loading, creates the folder, here with both missing levels, "not" and "there".
  ASSERT_TRUE(save_config(missing, default_config()).has_value());
  EXPECT_TRUE(fs::is_regular_file(missing / "config.json"));
}

TEST(Stores, EmptyListsAreNotCorrupt) {
  TempDir dir;
  put_file(dir / "session.json", " [ ]\r\n");
  // An empty vector is not nullopt: a session file with no entries was found and read, which
  // differs from having no session file.
  EXPECT_EQ(load_session(dir.path(), tweaks()), std::vector<Entry>{});
  // An extra key beside "entries" is accepted. The journal result is empty either way, so the
  // check that the file still exists is what shows it was not set aside.
  put_file(dir / "journal.json", R"({"entries": [], "version": 2})");
  EXPECT_TRUE(load_journal(dir.path(), tweaks()).empty());
  EXPECT_TRUE(fs::exists(dir / "journal.json"));
  EXPECT_EQ(count_prefixed(dir.path(), "session.json.corrupt-"), 0);
}

// The file name decides which loader runs, and the text is the complete content of that file.
struct CorruptCase {
  const char* file;
  const char* text;
};

// Each text makes its file corrupt: set aside whole, empty result.
const CorruptCase kCorrupt[] = {
    {"config.json", ""},
    {"config.json", "  \n\t"},
    {"config.json", "\xEF\xBB\xBF{}"},
    {"config.json", "{} {}"},
    {"config.json", "{}x"},
    {"config.json", "[]"},
    {"config.json", "\"recommended\""},
    {"config.json", "null"},
    {"config.json", "12"},
    {"config.json", R"({"paused": "yes"})"},
    {"config.json", R"({"paused": null})"},
    {"config.json", R"({"paused": true, "paused": false})"},
    {"config.json", R"({"overrides": {"a": 1}})"},
    {"config.json", R"({"user_genres": {"g.exe": "puzzle"}})"},
    {"config.json", R"({"not_games": ["a", 2]})"},
    {"config.json", R"({"preset": 1)"},
    {"journal.json", "{}"},
    {"journal.json", "[]"},
    {"journal.json", R"({"entries": [], "entries": []})"},
    {"journal.json", R"({"entries": [{"tweak": "x", "prior": {"kind": "nothing"}}, {"tweak": "y"}]})"},
    {"journal.json", R"({"entries": {}})"},
    {"session.json", "{}"},
    {"session.json", R"({"entries": []})"},
    {"session.json", R"([{"tweak": "keep_awake", "prior": {"kind": "keep_awake"}}, 5])"},
    {"session.json", "[] ,"},
    {"per_game.json", R"({"entries": [{"tweak": "t", "exe": "a.exe", "prior": {"kind": "nothing"}},
                                      {"tweak": "t", "prior": {"kind": "nothing"}}]})"},
    {"per_game.json", R"({"entries": [{"tweak": "t", "exe": "a.exe", "exe": "b.exe", "prior": {"kind": "nothing"}}]})"},
};

// What counts as loaded differs by file: for config and session a result is enough, even an empty
// one, while journal and per-game need at least one entry. A valid but empty journal therefore
// gives false. Any name other than the first three is treated as per_game.json.
bool loads_something(const fs::path& dir, std::string_view file) {
  if (file == "config.json") return load_config(dir).has_value();
  if (file == "journal.json") return !load_journal(dir, tweaks()).empty();
  if (file == "session.json") return load_session(dir, tweaks()).has_value();
  return !load_per_game(dir, tweaks()).entries.empty();
}

TEST(Stores, CorruptFilesAreSetAsideWhole) {
  for (const CorruptCase& c : kCorrupt) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.text);
    // A new folder for each case keeps corrupt_copy() from finding the copy of an earlier one.
    TempDir dir;
    put_file(dir / c.file, c.text);
    // Taken before the load, so the seconds in the copy's name must lie between this moment and
    // the check.
    const std::uint64_t before = unix_seconds_now();
    EXPECT_FALSE(loads_something(dir.path(), c.file));
    EXPECT_FALSE(fs::exists(dir / c.file));
    // The copy must hold the original text byte for byte, including the valid records that stand
    // beside a bad one: no part is rescued and none is dropped.
    EXPECT_EQ(corrupt_copy(dir, c.file, before), c.text);
  }
}

TEST(Stores, ACorruptCopyOfTheSameSecondIsReplaced) {
  TempDir dir;
  // A number is valid JSON but not an object, so it is corrupt for the config. The two texts
  // differ to make two separate corrupt files.
  put_file(dir / "config.json", "1");
  EXPECT_EQ(load_config(dir.path()), std::nullopt);
  put_file(dir / "config.json", "2");
  EXPECT_EQ(load_config(dir.path()), std::nullopt);
  // Both loads may fall in one second or in two.
  const int copies = count_prefixed(dir.path(), "config.json.corrupt-");
  // With the same second both copies have the same name and the second takes the place of the
  // first, which leaves one. If the clock moves on between the loads, two remain.
  EXPECT_TRUE(copies == 1 || copies == 2) << copies;
}

// ---------------------------------------------------------------------------
// Undo files name only what their tweaks write

TEST(Stores, UndoRecordsMustNameWhatTheirTweakWrites) {
  // The flag stands for two results: whether the loader returns something, and whether the file
  // stays in place.
  struct Case {
    const char* what;
    const char* file;
    std::string text;
    bool loads;
  };
  // These helpers splice their arguments in unescaped, so a prior must already be JSON and a
  // backslash in a name must already be doubled.
  auto journal = [](const std::string& tweak, const std::string& prior) {
    return R"({"entries": [{"tweak": ")" + tweak + R"(", "prior": )" + prior + "}]}";
  };
  auto session = [](const std::string& tweak, const std::string& prior) {
    return R"([{"tweak": ")" + tweak + R"(", "prior": )" + prior + "}]";
  };
  auto per_game = [](const std::string& tweak, const std::string& exe, const std::string& prior) {
    return R"({"entries": [{"tweak": ")" + tweak + R"(", "exe": ")" + exe + R"(", "prior": )" + prior + "}]}";
  };
  // In a raw string the two backslashes reach the file as they are, and JSON reads them as one. A
  // null value is a registry value that did not exist.
  const std::string game_mode = R"({"kind": "registry", "key": "HKCU\\Software\\Microsoft\\GameBar",
                                    "name": "AutoGameModeEnabled", "value": null})";
  // A well-formed record whose key and name belong to no tweak. Its shape gives no reason to
  // refuse it, so the cases that use it depend on the check of what the tweak writes.
  const std::string run_key = R"({"kind": "registry", "key": "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                  "name": "evil", "value": {"sz": "c:\\evil.exe"}})";
  const std::string field = R"({"kind": "registry_field", "key": "HKCU\\Software\\Microsoft\\DirectX\\UserGpuPreferences",
                                "name": "DirectXUserGlobalSettings", "field": "SwapEffectUpgradeEnable",
                                "old": null, "existed": false})";
  // Same key and value name as the record above, with another field inside the value: a match on
  // key and name is not enough for a registry_field.
  const std::string other_field = R"({"kind": "registry_field", "key": "HKCU\\Software\\Microsoft\\DirectX\\UserGpuPreferences",
                                      "name": "DirectXUserGlobalSettings", "field": "AutoHDREnable",
                                      "old": null, "existed": false})";
  // The value name is the full path of the game. Its last part, Game.EXE, has to match the entry's
  // "exe" without regard to case, so "game.exe" fits and "other.exe" does not.
  const std::string gpu = R"({"kind": "registry", "key": "HKCU\\Software\\Microsoft\\DirectX\\UserGpuPreferences",
                              "name": "D:\\Games\\Game.EXE", "value": null})";
  // The exe becomes one part of the registry key, so it must be a plain file name. The path case
  // passes two backslashes after the dots, which JSON turns into one; the key then has an extra
  // level and the record is refused.
  auto perf = [](const std::string& exe) {
    return R"({"kind": "registry", "key": "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\)" +
           exe + R"(\\PerfOptions", "name": "CpuPriorityClass", "value": null})";
  };
  const std::string scheme = R"({"kind": "power_scheme", "scheme": "381b4222-f694-41f0-9685-ff5bb260df2e"})";
  // Subgroup and setting are separate arguments so that the cases can get one right and the other
  // wrong: both have to match. The scheme is the same in all of them.
  auto setting = [](const std::string& subgroup, const std::string& setting) {
    return R"({"kind": "power_setting", "scheme": "381b4222-f694-41f0-9685-ff5bb260df2e", "subgroup": ")" + subgroup +
           R"(", "setting": ")" + setting + R"(", "ac": 0, "dc": 0})";
  };
  // Most refused cases change one thing in a record that is otherwise fine, so a failure points at
  // the rule that broke. For background_apps_lower, priorities normal and high are accepted and an
  // empty list too, but one below_normal item refuses the record. The power setting in capitals
  // and braces must still match, so GUIDs cannot be compared as plain text.
  const Case cases[] = {
      {"journal: a value of the tweak", "journal.json", journal("game_mode_on", game_mode), true},
      {"journal: another tweak's value", "journal.json", journal("hags_on", game_mode), false},
      {"journal: a value no tweak writes", "journal.json", journal("game_mode_on", run_key), false},
      {"journal: an unknown tweak", "journal.json", journal("nope", game_mode), false},
      {"journal: its field", "journal.json", journal("windowed_flip_model", field), true},
      {"journal: another field", "journal.json", journal("windowed_flip_model", other_field), false},
      {"journal: a plan", "journal.json", journal("power_high_performance", scheme), true},
      {"journal: an unknown tweak without a registry value", "journal.json", journal("nope", scheme), false},
      {"journal: a kind its tweak never records", "journal.json", journal("game_mode_on", scheme), false},
      {"journal: its power setting", "journal.json", journal("core_parking_off", setting(kProcessorGroup, kCoreParkingMin)), true},
      {"journal: its power setting in capitals", "journal.json",
       journal("core_parking_off", setting("{54533251-82BE-4824-96C1-47B60B740D00}", kCoreParkingMin)), true},
      {"journal: another power setting", "journal.json", journal("core_parking_off", setting(kProcessorGroup, kProcessorGroup)), false},
      {"journal: another subgroup", "journal.json", journal("core_parking_off", setting(kCoreParkingMin, kCoreParkingMin)), false},
      {"journal: mouse for a registry tweak", "journal.json", journal("hags_on", R"({"kind": "mouse", "params": [6, 10, 1]})"), false},
      {"session: background processes above the class", "session.json",
       session("background_apps_lower", R"({"kind": "priority_many", "items": [[300, "normal"], [301, "high"]]})"), true},
      {"session: no background process", "session.json",
       session("background_apps_lower", R"({"kind": "priority_many", "items": []})"), true},
      {"session: a background process at the class", "session.json",
       session("background_apps_lower", R"({"kind": "priority_many", "items": [[300, "normal"], [301, "below_normal"]]})"), false},
      {"session: background processes of a tweak without them", "session.json",
       session("game_priority_high", R"({"kind": "priority_many", "items": [[300, "high"]]})"), false},
      {"session: the game's priority", "session.json", session("game_priority_high", R"({"kind": "priority", "pid": 1, "class": "idle"})"), true},
      {"session: CPU sets of a tweak without them", "session.json", session("keep_awake", R"({"kind": "cpu_sets", "pid": 1, "ids": []})"), false},
      {"session: an unknown tweak", "session.json", session("nope", R"({"kind": "keep_awake"})"), false},
      {"session: nothing of a standby purge", "session.json", session("standby_purge", R"({"kind": "nothing"})"), true},
      {"session: nothing of another tweak", "session.json", session("keep_awake", R"({"kind": "nothing"})"), false},
      {"session: a value of the tweak", "session.json", session("game_mode_on", game_mode), true},
      {"session: a value no tweak writes", "session.json", session("keep_awake", run_key), false},
      {"per-game: the game's GPU preference", "per_game.json", per_game("laptop_fast_gpu", "game.exe", gpu), true},
      {"per-game: GPU preference of another exe", "per_game.json", per_game("laptop_fast_gpu", "other.exe", gpu), false},
      {"per-game: GPU preference by a tweak without it", "per_game.json", per_game("game_priority_high", "game.exe", gpu), false},
      {"per-game: launch priority", "per_game.json", per_game("game_priority_high", "game.exe", perf("game.exe")), true},
      {"per-game: launch priority of a Windows process", "per_game.json",
       per_game("game_priority_high", "svchost.exe", perf("svchost.exe")), false},
      {"per-game: launch priority of a path", "per_game.json",
       per_game("game_priority_high", "game.exe", perf("..\\\\game.exe")), false},
      {"per-game: launch priority of another exe", "per_game.json",
       per_game("game_priority_high", "game.exe", perf("other.exe")), false},
      {"per-game: launch priority without .exe", "per_game.json",
       per_game("game_priority_high", "game", perf("game")), false},
      {"per-game: a journal value", "per_game.json", per_game("game_mode_on", "game.exe", game_mode), false},
      {"per-game: a field", "per_game.json", per_game("windowed_flip_model", "game.exe", field), false},
      {"per-game: only registry values", "per_game.json", per_game("keep_awake", "game.exe", R"({"kind": "keep_awake"})"), false},
      {"per-game: a game's priority", "per_game.json",
       per_game("game_priority_high", "game.exe", R"({"kind": "priority", "pid": 1, "class": "high"})"), false},
      {"per-game: an unknown tweak", "per_game.json", per_game("nope", "game.exe", gpu), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    put_file(dir / c.file, c.text);
    EXPECT_EQ(loads_something(dir.path(), c.file), c.loads);
    // A refused record takes the whole file out of its place, as broken JSON does. An accepted one
    // leaves the file where it is.
    EXPECT_EQ(fs::exists(dir / c.file), c.loads);
  }
}

// ---------------------------------------------------------------------------
// Safe write and its errors

TEST(Stores, SaveReplacesTheFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  const fs::path deep = dir / "a" / "b";
  // The first save creates both folders and writes a longer text, so the second shows a real
  // replacement. Saving takes no tweak list, which is why the unknown name "x" is fine here;
  // loading would refuse it.
  ASSERT_TRUE(save_journal(deep, {{"x", prior::Nothing{}}}).has_value());
  ASSERT_TRUE(save_journal(deep, {}).has_value());
  EXPECT_EQ(file_text(deep / "journal.json"), "{\n  \"entries\": []\n}");
  EXPECT_FALSE(fs::exists(deep / "journal.json.tmp"));
}

TEST(Stores, AFileInPlaceOfTheFolder) {
  TempDir dir;
  const fs::path folder = dir / "data";
  put_file(folder, "x");
  // A load through a path whose folder is really a file gives an empty result and reports no
  // error. The save after it is what brings the problem to light.
  EXPECT_TRUE(load_journal(folder, tweaks()).empty());
  auto r = save_journal(folder, {});
  ASSERT_FALSE(r.has_value());
  const std::string prefix = "cannot create " + files::path_text(folder) + ": ";
  EXPECT_TRUE(r.error().starts_with(prefix)) << r.error();
  // Something must follow the prefix. The reason comes from the system and its wording varies, so
  // its presence is checked and not its text.
  EXPECT_GT(r.error().size(), prefix.size());
  EXPECT_EQ(file_text(folder), "x");
}

TEST(Stores, AFolderInPlaceOfTheFileLeavesTheTemporaryFile) {
  TempDir dir;
  // The folder has something in it, so moving the temporary file over it cannot succeed even where
  // an empty folder could be replaced.
  fs::create_directories(dir / "journal.json" / "inside");
  auto r = save_journal(dir.path(), {{"x", prior::Nothing{}}});
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("cannot save journal.json: ")) << r.error();
  // The write came first and succeeded, and the move failed. The temporary file stays with the
  // complete new text, so the data of the failed save still exists on disk.
  EXPECT_EQ(file_text(dir / "journal.json.tmp"), journal_json({{"x", prior::Nothing{}}}));
  EXPECT_TRUE(fs::is_directory(dir / "journal.json" / "inside"));
}

TEST(Stores, ATemporaryFileThatCannotBeWritten) {
  TempDir dir;
  put_file(dir / "session.json", "[]");
  // This time the temporary path is blocked, so the save fails one step earlier, before
  // session.json is touched, and the old content survives.
  fs::create_directories(dir / "session.json.tmp" / "inside");
  auto r = save_session(dir.path(), {});
  ASSERT_FALSE(r.has_value());
  const std::string prefix = "cannot write " + files::path_text(dir / "session.json.tmp") + ": ";
  EXPECT_TRUE(r.error().starts_with(prefix)) << r.error();
  EXPECT_EQ(file_text(dir / "session.json"), "[]");
}

TEST(Stores, ALeftoverTemporaryFileIsReplaced) {
  TempDir dir;
  // The leftover is far longer than the 19 bytes of an empty journal. Writing over it without
  // first removing or emptying it would leave x's behind the closing brace.
  put_file(dir / "journal.json.tmp", std::string(5000, 'x'));
  ASSERT_TRUE(save_journal(dir.path(), {}).has_value());
  EXPECT_EQ(file_text(dir / "journal.json"), "{\n  \"entries\": []\n}");
  EXPECT_FALSE(fs::exists(dir / "journal.json.tmp"));
}

#ifndef _WIN32
// Links planted by someone else are never written through (the host build
// makes real links; the Windows cases are in the Windows tests).
TEST(Stores, ALinkInPlaceOfTheTemporaryFileIsNotFollowed) {
  TempDir dir;
  put_file(dir / "elsewhere", "keep");
  // The temporary path is a link to a file that must stay as it is. Opening it in the usual way
  // would follow the link and overwrite "keep".
  fs::create_symlink(dir / "elsewhere", dir / "config.json.tmp");
  ASSERT_TRUE(save_config(dir.path(), default_config()).has_value());
  EXPECT_EQ(file_text(dir / "elsewhere"), "keep");
  // symlink_status looks at the path itself, not at its target. Had the link been kept and moved
  // into place, config.json would now be a link.
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(dir / "config.json")));
  EXPECT_EQ(load_config(dir.path()), default_config());
}

TEST(Stores, TheDefaultFolderMustNotBeALink) {
  TempDir base;
  fs::create_directories(base / "elsewhere");
  fs::create_symlink(base / "elsewhere", base / "Vorflux");
  // With ProgramData set to the base folder, the default data folder is the "Vorflux" link made
  // above. EnvVar is used for this so that the change is tied to the object's scope.
  testing::EnvVar program_data("ProgramData", files::path_text(base.path()));
  const auto folder = default_data_dir();
  ASSERT_TRUE(folder.has_value());
  auto r = save_config(*folder, default_config());
  // The full message is compared because this reason comes from the store's own check and not from
  // the system.
  EXPECT_EQ(r, Status(fail("cannot create " + files::path_text(*folder) + ": the folder is a link to another place")));
  EXPECT_TRUE(fs::is_empty(base / "elsewhere"));
  // A folder the user chose may be a link.
  fs::create_symlink(base / "elsewhere", base / "chosen");
  // The target is the same as before, so the difference lies in the path alone: the link check
  // applies to the default folder and not to others.
  EXPECT_TRUE(save_config(base / "chosen", default_config()).has_value());
}
#endif

TEST(Stores, AFileThatCouldNotBeReadIsNeverReplaced) {
  TempDir dir;
  // A folder where the file should be: found, but not readable as a file.
  fs::create_directories(dir / "per_game.json");
  // The result looks the same as for a missing file, yet the store must treat it differently:
  // saving this empty list could wipe records that were there but could not be read.
  EXPECT_TRUE(load_per_game(dir.path(), tweaks()).entries.empty());
  EXPECT_FALSE(fs::exists(dir / "per_game.json.tmp"));
  // PerGame carries its folder with the entries, so the save takes no path. It is refused before a
  // temporary file is written, which the check for the .tmp file confirms.
  auto r = save_per_game(PerGame{{}, dir.path()});
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("cannot read per_game.json: ")) << r.error();
  EXPECT_FALSE(fs::exists(dir / "per_game.json.tmp"));
  EXPECT_TRUE(fs::is_directory(dir / "per_game.json"));

  // Once a load finds the file (here: finds it missing), saves work again.
  fs::remove(dir / "per_game.json");
  // The order matters: this load is what lifts the refusal, so it has to come between removing the
  // folder and saving.
  EXPECT_TRUE(load_per_game(dir.path(), tweaks()).entries.empty());
  EXPECT_TRUE(save_per_game(PerGame{{}, dir.path()}).has_value());
}

TEST(Stores, RemovingADataFile) {
  TempDir dir;
  put_file(dir / "session.json", "[]");
  remove_data_file(dir.path(), "session.json");
  EXPECT_FALSE(fs::exists(dir / "session.json"));
  remove_data_file(dir.path(), "session.json");  // already gone: no error
  // remove_store_file() returns a status where remove_data_file() is called for its effect alone.
  // A file that is already gone counts as success here too.
  EXPECT_TRUE(remove_store_file(dir.path(), "session.json").has_value());
}

}  // namespace
}  // namespace vorflux
