/*
 * Checks the tweak catalog on its way from TOML text to a loaded Catalog: what the reader accepts,
 * the rules applied after reading, and the content built into the program. Tables of small texts
 * are put together by tweak() on top of one_preset. read_message looks at the reader alone, while
 * load_message goes through reader and rules and marks a reader failure with "reader: ". Messages
 * and debug texts are compared whole, so a new wording or a new order of checks shows up here. The
 * built-in tests fix ids, order and counts, so an edit to that catalog needs the matching edit
 * below.
 */
#include <gtest/gtest.h>

#include <map>

#include "catalog/catalog.hpp"
#include "catalog/debug_text.hpp"

namespace vorflux {
namespace {

const std::string one_preset = "[[preset]]\nid = \"recommended\"\ntitle = \"R\"\nsummary = \"s\"\n";

// A tweak table with the six leading keys; `extra` lines go before actions.
std::string tweak(std::string_view id, std::string_view scope, std::string_view actions,
                  std::string_view extra = "") {
  std::string t = "[[tweak]]\nid = \"" + std::string(id) + "\"\ntitle = \"t\"\nsummary = \"s\"\ndetail = \"d\"\n";
  t += "scope = \"" + std::string(scope) + "\"\nrisk = \"low\"\n";
  // Goes between risk and actions, so the extra keys belong to the same tweak table.
  t += extra;
  // Supplies a missing line end so that actions starts on its own line; an empty extra adds no
  // blank line.
  if (!extra.empty() && extra.back() != '\n') t += '\n';
  t += "actions = [" + std::string(actions) + "]\n";
  return t;
}

// The bare message of a failed read: the last line of the TOML display.
std::string read_message(const std::string& text) {
  // Uses the reader only, so a text that breaks a catalog rule still gives "ok" here.
  auto r = read_catalog(text);
  if (r) return "ok";
  std::string e = r.error();
  // The display ends with a newline. Without removing it, the search below would stop at that
  // newline and return an empty text.
  if (!e.empty() && e.back() == '\n') e.pop_back();
  // For a one-line error rfind returns npos, and npos + 1 wraps to 0, so the whole text comes
  // back.
  return e.substr(e.rfind('\n') + 1);
}

// read_catalog and validate_catalog together.
std::string load_message(const std::string& text) {
  auto r = load_catalog_text(text);
  if (r) return "ok";
  // With start position 0, rfind tests the beginning of the text only. A reader error is read
  // again to cut it down to its last line, while a rule's message is returned as it is.
  if (r.error().rfind("TOML parse error", 0) == 0) return "reader: " + read_message(text);
  return r.error();
}

// ---------------------------------------------------------------------------
// The catalog reader

TEST(CatalogReader, TopLevelKeys) {
  // Keys the reader doesn't know are ignored, at the top level and inside a preset. With several
  // keys missing, the first in the reader's order is named: preset before tweak, id before title.
  // An empty list satisfies a required key.
  struct Case {
    std::string text;
    const char* result;
  } cases[] = {
      {tweak("a", "session", "{ type = \"keep_awake\" }"), "missing field `preset`"},
      {"", "missing field `preset`"},
      {one_preset, "missing field `tweak`"},
      {"preset = []\ntweak = []\n", "ok"},
      {"preset = []\ntweak = []\nextra = 1\nother = 'x'\n[more]\nk = [1]\n", "ok"},
      {"preset = 5\ntweak = []\n", "invalid type: integer `5`, expected a sequence"},
      {"preset = [1]\ntweak = []\n", "invalid type: integer `1`, expected struct PresetDef"},
      {"preset = []\ntweak = ['x']\n", "invalid type: string \"x\", expected struct Tweak"},
      {"preset = []\ntweak = [true]\n", "invalid type: boolean `true`, expected struct Tweak"},
      {"tweak = []\n[[preset]]\nid = 'a'\ntitle = 't'\n", "missing field `summary`"},
      {"tweak = []\n[[preset]]\nsummary = 's'\n", "missing field `id`"},
      {"tweak = []\n[[preset]]\nid = 'a'\ntitle = 't'\nsummary = 1\n", "invalid type: integer `1`, expected a string"},
      {"tweak = []\n[[preset]]\nid = 'a'\ntitle = 't'\nsummary = 's'\nicon = 3\n", "ok"},
  };
  // The text is printed with a mismatch, since the cases have no names.
  for (const auto& c : cases) EXPECT_EQ(read_message(c.text), c.result) << c.text;
}

// The tweak gives only its required keys, so the checks below show what each left-out key becomes:
// false, an empty list, any, or 0. Its scope is persistent, the other one than in most of the
// neighbouring tests.
TEST(CatalogReader, TweakDefaults) {
  auto r = read_catalog(one_preset + tweak("a", "persistent", "{ type = \"power_scheme\", scheme = \"x\" }"));
  ASSERT_TRUE(r.has_value()) << r.error();
  // Stops the test here, because t refers to the first element.
  ASSERT_EQ(r->tweak.size(), 1u);
  const Tweak& t = r->tweak[0];
  EXPECT_EQ(t.id, "a");
  EXPECT_EQ(t.scope, Scope::persistent);
  EXPECT_FALSE(t.reboot);
  EXPECT_TRUE(t.presets.empty());
  EXPECT_TRUE(t.genres.empty());
  EXPECT_TRUE(t.sources.empty());
  EXPECT_EQ(t.form, FormFactor::any);
  EXPECT_EQ(t.cpu, CpuKind::any);
  EXPECT_EQ(t.min_build, 0u);
  EXPECT_EQ(r->preset, (std::vector<PresetDef>{{"recommended", "R", "s"}}));
}

TEST(CatalogReader, TweakFields) {
  // The shortest action there is: a type and no fields, so a failure in this table comes from the
  // tweak's own keys.
  const std::string ka = "{ type = \"keep_awake\" }";
  // Words are matched exactly, so Session and a leading space are both refused. min_build is an
  // unsigned 32-bit number: 4294967295 is the largest accepted, 4294967296 and -1 are out of
  // range, and 1.0 has the wrong type. Of two wrong values the key first in the alphabet is
  // reported: form comes before reboot, and reboot before sources.
  struct Case {
    std::string text;
    const char* result;
  } cases[] = {
      {tweak("a", "session", ka, "zz = { deep = [1, 'x'] }\n\"\" = 1\nScope = 'bad'"), "ok"},
      {tweak("a", "Session", ka), "unknown variant `Session`, expected `persistent` or `session`"},
      {tweak("a", " session", ka), "unknown variant ` session`, expected `persistent` or `session`"},
      {tweak("a", "session", ka, "form = 'Desktop'"), "unknown variant `Desktop`, expected one of `any`, `desktop`, `laptop`"},
      {tweak("a", "session", ka, "cpu = 'x3d'"), "unknown variant `x3d`, expected one of `any`, `split_cache`, `hybrid`"},
      {tweak("a", "session", ka, "cpu = 1"), "wanted string or table"},
      {tweak("a", "session", ka, "genres = ['shooter', 'rpg', 'moba']"),
       "unknown variant `rpg`, expected one of `shooter`, `moba`, `strategy`, `open_world`, `racing`, `sandbox`, `mmo`, `casual`"},
      {tweak("a", "session", ka, "genres = [2]"), "wanted string or table"},
      {tweak("a", "session", ka, "genres = 'shooter'"), "invalid type: string \"shooter\", expected a sequence"},
      {tweak("a", "session", ka, "min_build = 4294967295"), "ok"},
      {tweak("a", "session", ka, "min_build = 4294967296"), "invalid value: integer `4294967296`, expected u32"},
      {tweak("a", "session", ka, "min_build = -1"), "invalid value: integer `-1`, expected u32"},
      {tweak("a", "session", ka, "min_build = 1.0"), "invalid type: floating point `1.0`, expected u32"},
      {tweak("a", "session", ka, "reboot = 'yes'"), "invalid type: string \"yes\", expected a boolean"},
      {tweak("a", "session", ka, "presets = 'recommended'"), "invalid type: string \"recommended\", expected a sequence"},
      {tweak("a", "session", ka, "sources = [1]"), "invalid type: integer `1`, expected a string"},
      {one_preset + "[[tweak]]\nid = 'a'\ntitle = 5\n", "invalid type: integer `5`, expected a string"},
      {tweak("a", "session", "1"), "invalid type: integer `1`, expected internally tagged enum Action"},
      {one_preset + "[[tweak]]\nid = 'a'\nsummary = 's'\n", "missing field `title`"},
      {one_preset + "[[tweak]]\nid = 'a'\ntitle = 't'\nsummary = 's'\ndetail = 'd'\nscope = 'session'\nrisk = 'low'\n",
       "missing field `actions`"},
      {one_preset + "[[tweak]]\nid = 'a'\ntitle = 't'\nsummary = 's'\ndetail = 'd'\nrisk = 'low'\nactions = []\n",
       "missing field `scope`"},
      // a value error comes before a missing key
      {one_preset + "[[tweak]]\nid = 'a'\ntitle = 't'\nsummary = 's'\ndetail = 'd'\nrisk = 'extreme'\n",
       "unknown variant `extreme`, expected one of `low`, `medium`, `high`"},
      // of two wrong values, the key that sorts first is reported
      {tweak("a", "session", ka, "reboot = 1\nform = 2"), "wanted string or table"},
      {tweak("a", "session", ka, "reboot = 1\nsources = 2"), "invalid type: integer `1`, expected a boolean"},
      // the first failing tweak ends the read
      {one_preset + tweak("a", "session", ka) + tweak("b", "session", ka, "risk2 = 1\ngenres = ['x']"),
       "unknown variant `x`, expected one of `shooter`, `moba`, `strategy`, `open_world`, `racing`, `sandbox`, `mmo`, `casual`"},
  };
  for (const auto& c : cases) {
    // Cases that write their own preset are used as they stand. The others get one_preset in
    // front, or the good ones would end in "missing field `preset`".
    const std::string text = c.text.rfind("[[preset]]", 0) == 0 ? c.text : one_preset + c.text;
    EXPECT_EQ(read_message(text), c.result) << text;
  }
}

// The lists come back as written, neither sorted nor rid of duplicates: b, a, b stays three
// entries.
TEST(CatalogReader, ListsKeepTheirOrder) {
  auto r = read_catalog(one_preset + tweak("a", "session", "{ type = \"keep_awake\" }",
                                           "presets = ['b', 'a', 'b']\ngenres = ['racing', 'moba']\nsources = ['z', 'y']"));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->tweak[0].presets, (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(r->tweak[0].genres, (std::vector<Genre>{Genre::racing, Genre::moba}));
  EXPECT_EQ(r->tweak[0].sources, (std::vector<std::string>{"z", "y"}));
}

TEST(CatalogReader, ErrorTextShowsWhereInTheText) {
  std::string text = one_preset + tweak("a", "Persistent", "{ type = \"keep_awake\" }");
  auto r = read_catalog(text);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(),
            "TOML parse error at line 10, column 9\n"
            "   |\n"
            "10 | scope = \"Persistent\"\n"
            "   |         ^^^^^^^^^^^^\n"
            "unknown variant `Persistent`, expected `persistent` or `session`\n");
  auto syntax = read_catalog("[[preset]\n");
  ASSERT_FALSE(syntax.has_value());
  // For broken TOML only the start of the text and the line are fixed; the column and the message
  // are left open.
  EXPECT_EQ(syntax.error().rfind("TOML parse error at line 1, column ", 0), 0u) << syntax.error();
}

// ---------------------------------------------------------------------------
// The action reader

std::string action_result(std::string_view action) {
  // Gives the debug text of the first action, or the bare message when the read fails. The rules
  // aren't applied, so a case may use a key such as "k" that validation would refuse.
  auto r = read_catalog(one_preset + tweak("a", "session", action));
  if (!r) return read_message(one_preset + tweak("a", "session", action));
  // at() throws on an empty list instead of reading past its end, so a case without an action
  // can't pass unnoticed.
  return action_debug_text(r->tweak.at(0).actions.at(0));
}

// Covers the inline tables of actions: keys in any order, unknown keys ignored, optional fields
// printed as None or Some.
TEST(ActionReader, KindsAndFields) {
  // A key that doesn't belong to the chosen kind is skipped unread, so class = 'nonsense' does no
  // harm to game_power_throttling_off. For power_setting ac is required and dc optional. A
  // registry value must be a map with exactly one key, so both an empty map and dword with sz are
  // refused. below_free_mb takes 9223372036854775807, the largest signed 64-bit integer, and
  // refuses -5.
  struct Case {
    const char* action;
    const char* result;
  } cases[] = {
      {"{ zzz = [1], type = 'keep_awake', aaa = { x = 1 } }", "KeepAwake"},
      {"{ type = 'game_power_throttling_off', class = 'nonsense' }", "GamePowerThrottlingOff"},
      {"{ type = 'power_setting', subgroup = 's', setting = 't', ac = 100 }",
       R"(PowerSetting { subgroup: "s", setting: "t", ac: 100, dc: None })"},
      {"{ type = 'power_setting', subgroup = 's', setting = 't', ac = 100, dc = 0 }",
       R"(PowerSetting { subgroup: "s", setting: "t", ac: 100, dc: Some(0) })"},
      {"{ type = 'power_setting', subgroup = 's', setting = 't', dc = 5 }", "missing field `ac`"},
      {"{ type = 'Registry', key = 'HKCU\\\\K', name = 'n', value = { dword = 1 } }",
       "unknown variant `Registry`, expected one of `registry`, `power_scheme`, `power_setting`, "
       "`mouse_acceleration`, `game_priority`, `game_power_throttling_off`, `keep_awake`, "
       "`background_priority`, `standby_purge`, `power_overlay`, `gpu_preference`, `game_cpu_sets`, "
       "`registry_field`"},
      {"{ type = 'keep_awake ' }",
       "unknown variant `keep_awake `, expected one of `registry`, `power_scheme`, `power_setting`, "
       "`mouse_acceleration`, `game_priority`, `game_power_throttling_off`, `keep_awake`, "
       "`background_priority`, `standby_purge`, `power_overlay`, `gpu_preference`, `game_cpu_sets`, "
       "`registry_field`"},
      {"{ key = 'HKCU\\\\K', name = 'n', value = { dword = 1 } }", "missing field `type`"},
      // `type` is settled before any field: a bad field does not hide a bad type
      {"{ ac = 'x', type = 'nope' }",
       "unknown variant `nope`, expected one of `registry`, `power_scheme`, `power_setting`, "
       "`mouse_acceleration`, `game_priority`, `game_power_throttling_off`, `keep_awake`, "
       "`background_priority`, `standby_purge`, `power_overlay`, `gpu_preference`, `game_cpu_sets`, "
       "`registry_field`"},
      {"{ type = 'registry' }", "missing field `key`"},
      {"{ type = 'registry', key = 'HKCU\\\\K', name = 'n' }", "missing field `value`"},
      {"{ type = 'registry', Key = 'HKCU\\\\K', name = 'n', value = { sz = 'x' } }", "missing field `key`"},
      {"{ type = 'registry', key = 1, name = 'n', value = 2 }", "invalid type: integer `1`, expected a string"},
      {"{ type = 'registry', key = 'k', name = 'n', value = 1 }", "invalid type: integer `1`, expected string or map"},
      {"{ type = 'registry', key = 'k', name = 'n', value = { dword = 1, sz = 'x' } }",
       "invalid value: map, expected map with a single key"},
      {"{ type = 'registry', key = 'k', name = 'n', value = {} }", "invalid value: map, expected map with a single key"},
      {"{ type = 'registry', key = 'k', name = 'n', value = { raw = { ty = 3, data = [1, 0] } } }",
       R"(Registry { key: "k", name: "n", value: Raw { ty: 3, data: [1, 0] } })"},
      {"{ type = 'gpu_preference', value = 2 }", "GpuPreference { value: 2 }"},
      {"{ type = 'gpu_preference', value = -1 }", "invalid value: integer `-1`, expected u32"},
      {"{ type = 'gpu_preference', value = 4294967296 }", "invalid value: integer `4294967296`, expected u32"},
      {"{ type = 'gpu_preference', value = 2.0 }", "invalid type: floating point `2.0`, expected u32"},
      {"{ type = 'gpu_preference', value = '2' }", "invalid type: string \"2\", expected u32"},
      {"{ type = 'mouse_acceleration', enabled = 0 }", "invalid type: integer `0`, expected a boolean"},
      {"{ type = 'mouse_acceleration', enabled = true }", "MouseAcceleration { enabled: true }"},
      {"{ type = 'standby_purge', below_free_mb = -5 }", "invalid value: integer `-5`, expected u64"},
      {"{ type = 'standby_purge', below_free_mb = 9223372036854775807 }",
       "StandbyPurge { below_free_mb: 9223372036854775807 }"},
      {"{ type = 'background_priority', class = 'idle', processes = [] }",
       "BackgroundPriority { class: Idle, processes: [] }"},
      {"{ type = 'background_priority', class = 'idle', processes = ['a.exe', 1] }",
       "invalid type: integer `1`, expected a string"},
      {"{ type = 'background_priority', class = 'idle', processes = 'a.exe' }",
       "invalid type: string \"a.exe\", expected a sequence"},
      {"{ type = 'background_priority', processes = [] }", "missing field `class`"},
      {"{ type = 'game_priority', class = 'High' }",
       "unknown variant `High`, expected one of `idle`, `below_normal`, `normal`, `above_normal`, `high`"},
      {"{ type = 'game_priority', class = 3 }", "invalid type: integer `3`, expected string or map"},
      {"{ type = 'game_cpu_sets', prefer = 'fast' }",
       "unknown variant `fast`, expected `largest_cache` or `performance_cores`"},
      {"{ type = 'game_cpu_sets', prefer = 'largest_cache' }", "GameCpuSets { prefer: LargestCache }"},
      {"{ type = 'power_overlay', overlay = '' }", R"(PowerOverlay { overlay: "" })"},
      {"{ type = 'power_scheme', scheme = \"\"\"multi\nline\"\"\" }", R"(PowerScheme { scheme: "multi\nline" })"},
      {"{ type = 'registry_field', key = 'k', name = 'n', field = 'f' }", "missing field `value`"},
      {"{ type = 'registry_field', key = 'k', name = 'n', field = 'f', value = 1 }",
       "invalid type: integer `1`, expected a string"},
      {"'keep_awake'", "invalid type: string \"keep_awake\", expected internally tagged enum Action"},
      {"2.5", "invalid type: floating point `2.5`, expected internally tagged enum Action"},
  };
  // The expected text is either a debug text or an error message, and action_result returns
  // whichever the case leads to.
  for (const auto& c : cases) EXPECT_EQ(action_result(c.action), c.result) << c.action;
}

// The [[tweak.actions]] form must give the same list as an inline array, in the order written.
TEST(ActionReader, ArrayOfActionTables) {
  auto r = read_catalog(one_preset + "[[tweak]]\nid = 'a'\ntitle = 't'\nsummary = 's'\ndetail = 'd'\n"
                                     "scope = 'session'\nrisk = 'low'\n"
                                     "[[tweak.actions]]\ntype = 'keep_awake'\n"
                                     "[[tweak.actions]]\ntype = 'gpu_preference'\nvalue = 2\n");
  ASSERT_TRUE(r.has_value()) << r.error();
  // Two entries are needed before the second one is read below.
  ASSERT_EQ(r->tweak[0].actions.size(), 2u);
  EXPECT_EQ(r->tweak[0].actions[1], Action{action::GpuPreference{2}});
}

// Checks the lookups that the reader builds on: from a type word to its index, and from a field
// name to its position within that type.
TEST(ActionReader, TypeAndKeyMatchers) {
  // Each word must lead back to its own place in the table. That index is also the number
  // action_field_key takes, so moving a word changes both.
  for (std::size_t i = 0; i < std::size(action_type_words); ++i)
    EXPECT_EQ(read_action_type(action_type_words[i]).value(), i);
  EXPECT_FALSE(read_action_type("Registry").has_value());
  EXPECT_FALSE(read_action_type("registry ").has_value());
  // Positions follow the order of the fields: subgroup 0, setting 1, ac 2, dc 3. type is not among
  // them, and the match is case-sensitive.
  EXPECT_EQ(action_power_setting_key("subgroup"), 0u);
  EXPECT_EQ(action_power_setting_key("setting"), 1u);
  EXPECT_EQ(action_power_setting_key("ac"), 2u);
  EXPECT_EQ(action_power_setting_key("dc"), 3u);
  EXPECT_EQ(action_power_setting_key("type"), std::nullopt);
  EXPECT_EQ(action_power_setting_key("AC"), std::nullopt);
  // Type 0 is registry with key, name, value, so value is at 2. Type 12 is registry_field, which
  // has field at 2. Type 6 is keep_awake, which has no fields.
  EXPECT_EQ(action_field_key(0, "value"), 2u);
  EXPECT_EQ(action_field_key(0, "Key"), std::nullopt);
  EXPECT_EQ(action_field_key(12, "field"), 2u);
  EXPECT_EQ(action_field_key(6, "type"), std::nullopt);
}

// ---------------------------------------------------------------------------
// Validation

TEST(CatalogValidation, RulesAndTheirTexts) {
  // An action that is valid only in session scope; with a persistent tweak it triggers the scope
  // rule.
  const std::string ka = "{ type = 'keep_awake' }";
  // A registry action that passes the rules in either scope, for cases where something else is to
  // fail.
  const std::string reg = "{ type = 'registry', key = 'HKCU\\\\Software\\\\X', name = 'v', value = { dword = 1 } }";
  // Takes the two parts the registry rules look at, the key path and the value name, and fixes the
  // rest to something valid.
  auto registry = [](std::string_view key, std::string_view name) {
    return "{ type = 'registry', key = '" + std::string(key) + "', name = '" + std::string(name) + "', value = { dword = 1 } }";
  };
  // The same two parts in a registry_field action, to show that the key rules hold for that kind
  // as well.
  auto field = [](std::string_view key, std::string_view name) {
    return "{ type = 'registry_field', key = '" + std::string(key) + "', name = '" + std::string(name) +
           "', field = 'f', value = '1' }";
  };
  // names is pasted into the TOML list as it is, so the caller writes the quotes and commas.
  auto background = [](std::string_view names) {
    return "{ type = 'background_priority', class = 'below_normal', processes = [" + std::string(names) + "] }";
  };
  // One message for two causes: the key path contains this name in any letter case, or the value
  // is called Debugger in any letter case.
  const char* ifeo = "tweak a: Image File Execution Options is only for launch priority, set in code";
  // The root test is strict: HKCU or HKLM in capitals with a backslash behind it. hkcu\, a bare
  // HKCU and HKCU/ all get this text.
  const char* root = "tweak a: registry key must start with HKCU\\ or HKLM\\";
  // Only the first broken rule is reported, so the order counts. Within a tweak it runs from
  // missing actions to unknown presets, then genres on a persistent tweak, then the actions one by
  // one. For example, a persistent tweak with preset nope, a genre and keep_awake reports the
  // preset; with a known preset it reports the genre, and without the genre the scope of
  // keep_awake. Ids are case-sensitive, so a and A may stand together.
  struct Case {
    std::string text;
    std::string result;
  } cases[] = {
      {"preset = []\ntweak = []\n", "ok"},
      {"tweak = []\n[[preset]]\nid = 'x'\ntitle = ''\nsummary = ''\n[[preset]]\nid = 'x'\ntitle = ''\nsummary = ''\n", "ok"},
      {one_preset + tweak("a", "session", ka) + tweak("A", "session", ka), "ok"},
      {one_preset + tweak("a", "session", ka) + tweak("a", "session", ka), "duplicate tweak id a"},
      // the first tweak passes every test before the second is reported as a duplicate
      {one_preset + tweak("a", "session", "") + tweak("a", "session", ka), "tweak a has no actions"},
      {one_preset + tweak("", "session", ka) + tweak("", "session", ka), "duplicate tweak id "},
      {one_preset + tweak("a", "session", ""), "tweak a has no actions"},
      {one_preset + tweak("a", "session", ka, "presets = ['recommended', 'recommended']"), "ok"},
      {one_preset + tweak("a", "session", ka, "presets = ['recommended', 'Recommended']"),
       "tweak a uses unknown preset Recommended"},
      {"preset = []\n" + tweak("a", "session", ka, "presets = ['recommended']"), "tweak a uses unknown preset recommended"},
      {one_preset + tweak("a", "persistent", reg, "genres = ['shooter']"), "persistent tweak a cannot be genre-specific"},
      {one_preset + tweak("a", "persistent", "", "genres = ['shooter']"), "tweak a has no actions"},
      {one_preset + tweak("a", "persistent", "", "presets = ['nope']\ngenres = ['shooter']"), "tweak a has no actions"},
      {one_preset + tweak("a", "persistent", ka, "presets = ['nope']\ngenres = ['shooter']"),
       "tweak a uses unknown preset nope"},
      {one_preset + tweak("a", "persistent", ka, "genres = ['shooter']"), "persistent tweak a cannot be genre-specific"},
      {one_preset + tweak("a", "session", reg, "genres = ['shooter']"), "ok"},
      {one_preset + tweak("a", "persistent", ka), "tweak a: action KeepAwake needs session scope"},
      {one_preset + tweak("a", "persistent", reg + ", { type = 'game_priority', class = 'high' }"),
       "tweak a: action GamePriority { class: High } needs session scope"},
      {one_preset + tweak("a", "persistent", background("'explorer.exe'")),
       "tweak a: action BackgroundPriority { class: BelowNormal, processes: [\"explorer.exe\"] } needs session scope"},
      {one_preset + tweak("a", "persistent", "{ type = 'game_power_throttling_off' }"),
       "tweak a: action GamePowerThrottlingOff needs session scope"},
      {one_preset + tweak("a", "persistent", "{ type = 'standby_purge', below_free_mb = 1 }"),
       "tweak a: action StandbyPurge { below_free_mb: 1 } needs session scope"},
      {one_preset + tweak("a", "persistent", "{ type = 'power_overlay', overlay = 'o' }"),
       "tweak a: action PowerOverlay { overlay: \"o\" } needs session scope"},
      {one_preset + tweak("a", "persistent", "{ type = 'gpu_preference', value = 2 }"),
       "tweak a: action GpuPreference { value: 2 } needs session scope"},
      {one_preset + tweak("a", "persistent", "{ type = 'game_cpu_sets', prefer = 'largest_cache' }"),
       "tweak a: action GameCpuSets { prefer: LargestCache } needs session scope"},
      {one_preset + tweak("a", "persistent",
                          "{ type = 'power_scheme', scheme = 's' }, "
                          "{ type = 'power_setting', subgroup = 's', setting = 't', ac = 1 }, "
                          "{ type = 'mouse_acceleration', enabled = false }"),
       "ok"},
      {one_preset + tweak("a", "session", background("'chrome.exe', 'Explorer.EXE'")),
       "tweak a: Explorer.EXE is a Windows process and must never be slowed down"},
      {one_preset + tweak("a", "session", background("'SYSTEM'")),
       "tweak a: SYSTEM is a Windows process and must never be slowed down"},
      {one_preset + tweak("a", "session", background("'vorflux.exe'")),
       "tweak a: vorflux.exe is a Windows process and must never be slowed down"},
      {one_preset + tweak("a", "session", background("'explorer', '', ' explorer.exe', 'explorer.exe '")), "ok"},
      {one_preset + tweak("a", "session",
                          registry("HKLM\\\\SOFTWARE\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\"
                                   "Image File Execution Options\\\\game.exe\\\\PerfOptions",
                                   "CpuPriorityClass")),
       ifeo},
      {one_preset + tweak("a", "persistent", field("HKLM\\\\x\\\\IMAGE FILE EXECUTION OPTIONS", "v")), ifeo},
      {one_preset + tweak("a", "persistent", registry("HKCU\\\\Software\\\\X", "DEBUGGER")), ifeo},
      {one_preset + tweak("a", "persistent", registry("hkcu\\\\Software", "Debugger")), ifeo},  // before the root test
      {one_preset + tweak("a", "persistent", registry("HKCU\\\\Software\\\\X", "debugger2")), "ok"},
      {one_preset + tweak("a", "persistent", registry("hkcu\\\\Software\\\\X", "v")), root},
      {one_preset + tweak("a", "session", field("HKCR\\\\x", "v")), root},
      {one_preset + tweak("a", "persistent", registry("HKEY_CURRENT_USER\\\\Software", "v")), root},
      {one_preset + tweak("a", "persistent", registry("HKCU", "v")), root},
      {one_preset + tweak("a", "persistent", registry("HKCU/Software", "v")), root},
      {one_preset + tweak("a", "persistent", registry("HKCU\\\\", "v")), "ok"},
      {one_preset + tweak("a", "persistent", field("HKLM\\\\", "v")), "ok"},
      // a tweak's later action is checked after its earlier ones pass
      {one_preset + tweak("a", "persistent", reg + ", " + registry("HKU\\\\x", "v")), root},
      // the read errors come first, untouched by the rules
      {one_preset + tweak("a", "persistent", ka, "genres = ['nope']"),
       "reader: unknown variant `nope`, expected one of `shooter`, `moba`, `strategy`, `open_world`, `racing`, "
       "`sandbox`, `mmo`, `casual`"},
  };
  // Reader failures carry the "reader: " mark, so a rule's message can't be mistaken for one.
  for (const auto& c : cases) EXPECT_EQ(load_message(c.text), c.result) << c.text;
}

// ---------------------------------------------------------------------------
// The built-in catalog

TEST(BuiltinCatalog, LoadsAndValidates) {
  // Goes through the same loading as the program, so a built-in text that breaks a rule fails here
  // with its message.
  auto r = load_builtin_catalog();
  ASSERT_TRUE(r.has_value()) << r.error();
  // The first 24 bytes are exactly this comment line up to its full stop.
  EXPECT_EQ(builtin_catalog_text().substr(0, 24), "# Vorflux tweak catalog.");
  const Catalog& c = *r;
  ASSERT_EQ(c.preset.size(), 3u);
  EXPECT_EQ(c.preset[0], (PresetDef{"recommended", "Recommended", "Low-risk changes that need no reboot."}));
  EXPECT_EQ(c.preset[1], (PresetDef{"competitive", "Competitive", "Recommended plus higher game priority for every game."}));
  EXPECT_EQ(c.preset[2], (PresetDef{"laptop", "Laptop balanced", "Keeps your power plan. Optimizes only while a game runs."}));

  // The order is part of the check: the loop below compares position by position.
  const std::vector<std::string> ids = {
      "power_high_performance", "core_parking_off", "game_mode_on", "game_dvr_off", "hags_on",
      "mpo_off", "windowed_flip_model", "keep_awake", "game_priority_above_normal", "game_throttling_off",
      "background_apps_lower", "power_mode_best", "laptop_fast_gpu", "game_priority_high", "game_on_vcache",
      "game_on_pcores", "shooter_mouse_accel_off", "competitive_priority_high", "standby_purge"};
  // Must hold before the loop, which reads ids at each tweak's index.
  ASSERT_EQ(c.tweak.size(), ids.size());
  // Points into c.tweak, so it is valid only while r lives and the list is unchanged.
  std::map<std::string, const Tweak*> by_id;
  int persistent = 0, session = 0, actions = 0, links = 0;
  std::map<std::string, int> per_preset;
  // One counter per action kind, in the order of action_type_words.
  int per_kind[13] = {};
  for (std::size_t i = 0; i < c.tweak.size(); ++i) {
    const Tweak& t = c.tweak[i];
    EXPECT_EQ(t.id, ids[i]);
    by_id[t.id] = &t;
    (t.scope == Scope::persistent ? persistent : session)++;
    // persistent tweaks first, then the session tweaks
    EXPECT_EQ(t.scope, i < 7 ? Scope::persistent : Scope::session) << t.id;
    actions += static_cast<int>(t.actions.size());
    links += static_cast<int>(t.sources.size());
    // A tweak counts once for each preset it names, so the totals add up to more than the number
    // of tweaks.
    for (const auto& p : t.presets) per_preset[p]++;
    // index() gives the alternative the action holds, so the kinds must be declared in the same
    // order as their words.
    for (const auto& a : t.actions) per_kind[a.index()]++;
    for (const auto& s : t.sources) EXPECT_EQ(s.rfind("https://", 0), 0u) << s;
    EXPECT_FALSE(t.title.empty());
    EXPECT_FALSE(t.summary.empty());
    EXPECT_FALSE(t.detail.empty());
  }
  // 7 and 12 make up the 19 ids, and the first 7 in the list are the persistent ones.
  EXPECT_EQ(persistent, 7);
  EXPECT_EQ(session, 12);
  // One action for each of the 19 tweaks, plus a second one for game_mode_on and for game_dvr_off.
  EXPECT_EQ(actions, 21);
  EXPECT_EQ(links, 14);
  EXPECT_EQ(per_preset, (std::map<std::string, int>{{"recommended", 15}, {"competitive", 14}, {"laptop", 11}}));
  // The counts add up to the 21 actions: 6 registry, 3 game_priority, 2 game_cpu_sets and one of
  // each of the ten others.
  const int kinds[13] = {6, 1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 2, 1};
  for (int k = 0; k < 13; ++k) EXPECT_EQ(per_kind[k], kinds[k]) << action_type_words[k];
  // These tweaks belong to no preset. The [] of the map would insert a null pointer for an id it
  // doesn't know, so the names here must be in the list above.
  for (const char* none : {"hags_on", "mpo_off", "game_on_pcores"}) EXPECT_TRUE(by_id[none]->presets.empty()) << none;

  // Collected in catalog order, so the comparisons below fix both the members and their order.
  std::vector<std::string> reboot, desktop, laptop, with_genres;
  for (const Tweak& t : c.tweak) {
    if (t.reboot) reboot.push_back(t.id);
    if (t.form == FormFactor::desktop) desktop.push_back(t.id);
    if (t.form == FormFactor::laptop) laptop.push_back(t.id);
    if (!t.genres.empty()) with_genres.push_back(t.id);
    if (t.min_build != 0) {
      // Only these two may have a minimum build; their values are checked after the loop. A new
      // tweak with a build limit has to be added here.
      EXPECT_TRUE(t.id == "hags_on" || t.id == "windowed_flip_model") << t.id;
    }
    if (t.cpu != CpuKind::any) {
      // The same for the CPU kind: a tweak bound to one has to be listed here.
      EXPECT_TRUE(t.id == "game_on_vcache" || t.id == "game_on_pcores") << t.id;
    }
  }
  EXPECT_EQ(reboot, (std::vector<std::string>{"hags_on", "mpo_off"}));
  EXPECT_EQ(desktop, (std::vector<std::string>{"power_high_performance", "core_parking_off"}));
  EXPECT_EQ(laptop, (std::vector<std::string>{"power_mode_best", "laptop_fast_gpu"}));
  EXPECT_EQ(with_genres, (std::vector<std::string>{"shooter_mouse_accel_off", "competitive_priority_high", "standby_purge"}));
  // The loop only says which tweaks may have a limit; these checks require that they do have it.
  EXPECT_EQ(by_id["hags_on"]->min_build, 19041u);
  EXPECT_EQ(by_id["windowed_flip_model"]->min_build, 22000u);
  EXPECT_EQ(by_id["game_on_vcache"]->cpu, CpuKind::split_cache);
  EXPECT_EQ(by_id["game_on_pcores"]->cpu, CpuKind::hybrid);
  // Compared as a list, so the order of the genres in the catalog text counts too.
  EXPECT_EQ(by_id["competitive_priority_high"]->genres, (std::vector<Genre>{Genre::shooter, Genre::moba, Genre::racing}));
  EXPECT_EQ(by_id["standby_purge"]->genres, (std::vector<Genre>{Genre::open_world, Genre::sandbox, Genre::mmo}));
  EXPECT_EQ(by_id["laptop_fast_gpu"]->risk, Risk::medium);
}

// Fixes each action with its values. The counts in the test above would not notice a changed
// registry value or process name.
TEST(BuiltinCatalog, ActionsAsGiven) {
  auto r = load_builtin_catalog();
  ASSERT_TRUE(r.has_value()) << r.error();
  // One line per action with its tweak's id in front, so a tweak with two actions gives two lines.
  std::vector<std::string> printed;
  for (const Tweak& t : r->tweak)
    for (const Action& a : t.actions) printed.push_back(t.id + ": " + action_debug_text(a));
  // In catalog order, then in the order within the tweak. The raw strings hold the debug form,
  // where a backslash in a registry key is printed as two.
  const std::vector<std::string> expected = {
      R"(power_high_performance: PowerScheme { scheme: "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c" })",
      R"(core_parking_off: PowerSetting { subgroup: "54533251-82be-4824-96c1-47b60b740d00", setting: "0cc5b647-c1df-4637-891a-dec35c318583", ac: 100, dc: None })",
      R"(game_mode_on: Registry { key: "HKCU\\Software\\Microsoft\\GameBar", name: "AutoGameModeEnabled", value: Dword(1) })",
      R"(game_mode_on: Registry { key: "HKCU\\Software\\Microsoft\\GameBar", name: "AllowAutoGameMode", value: Dword(1) })",
      R"(game_dvr_off: Registry { key: "HKCU\\System\\GameConfigStore", name: "GameDVR_Enabled", value: Dword(0) })",
      R"(game_dvr_off: Registry { key: "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", name: "AppCaptureEnabled", value: Dword(0) })",
      R"(hags_on: Registry { key: "HKLM\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", name: "HwSchMode", value: Dword(2) })",
      R"(mpo_off: Registry { key: "HKLM\\SOFTWARE\\Microsoft\\Windows\\Dwm", name: "OverlayTestMode", value: Dword(5) })",
      R"(windowed_flip_model: RegistryField { key: "HKCU\\Software\\Microsoft\\DirectX\\UserGpuPreferences", name: "DirectXUserGlobalSettings", field: "SwapEffectUpgradeEnable", value: "1" })",
      "keep_awake: KeepAwake",
      "game_priority_above_normal: GamePriority { class: AboveNormal }",
      "game_throttling_off: GamePowerThrottlingOff",
      R"(background_apps_lower: BackgroundPriority { class: BelowNormal, processes: ["chrome.exe", "msedge.exe", "firefox.exe", "opera.exe", "brave.exe", "vivaldi.exe", "OneDrive.exe", "Dropbox.exe", "GoogleDriveFS.exe", "EpicGamesLauncher.exe", "EADesktop.exe", "upc.exe", "GalaxyClient.exe", "Spotify.exe", "ms-teams.exe"] })",
      R"(power_mode_best: PowerOverlay { overlay: "ded574b5-45a0-4f42-8737-46345c09c238" })",
      "laptop_fast_gpu: GpuPreference { value: 2 }",
      "game_priority_high: GamePriority { class: High }",
      "game_on_vcache: GameCpuSets { prefer: LargestCache }",
      "game_on_pcores: GameCpuSets { prefer: PerformanceCores }",
      "shooter_mouse_accel_off: MouseAcceleration { enabled: false }",
      "competitive_priority_high: GamePriority { class: High }",
      "standby_purge: StandbyPurge { below_free_mb: 1024 }",
  };
  // Compared as whole lists, so a missing, added or moved action fails as well.
  EXPECT_EQ(printed, expected);
}

// Samples some titles, summaries and details, among them ones with apostrophes, quotes and
// backslashes, to see that they come through the TOML text unchanged.
TEST(BuiltinCatalog, TextsAsGiven) {
  auto r = load_builtin_catalog();
  ASSERT_TRUE(r.has_value()) << r.error();
  // Holds pointers into r->tweak, so r has to outlive it. Looking up an id that isn't there would
  // give a null pointer.
  std::map<std::string, const Tweak*> t;
  for (const Tweak& x : r->tweak) t[x.id] = &x;
  EXPECT_EQ(t["core_parking_off"]->summary, "Turns off core parking on AC power so threads don't wait for a parked core.");
  // The single backslashes here are what the reader must deliver, whatever escaping the catalog
  // text uses.
  EXPECT_EQ(t["game_mode_on"]->detail,
            "Turns on Game Mode (HKCU\\Software\\Microsoft\\GameBar AutoGameModeEnabled = 1). It is on by default in "
            "Windows 11; this makes sure it was not turned off.");
  EXPECT_EQ(t["game_on_pcores"]->summary,
            "Intel hybrid CPUs: keeps the game off the efficiency cores. Helps some older games, can cost FPS in newer ones.");
  EXPECT_EQ(t["standby_purge"]->title, "Free up standby memory");
  EXPECT_EQ(t["shooter_mouse_accel_off"]->detail,
            "Turns off 'Enhance pointer precision' while the game runs and restores your desktop setting when it exits. "
            "Most shooters use raw input already; this covers the ones that don't and menus.");
}

// A caller may change or move out what it got, as make_inputs in the window tests does, so calls
// must not share one stored catalog.
TEST(BuiltinCatalog, EveryCallReadsAfresh) {
  auto a = load_builtin_catalog();
  auto b = load_builtin_catalog();
  ASSERT_TRUE(a && b);
  // Changes the first result only. The second one, loaded before the change, and a third loaded
  // after it must both keep the title.
  a->tweak[0].title = "changed";
  EXPECT_EQ(b->tweak[0].title, "High performance power plan");
  EXPECT_EQ(load_builtin_catalog()->tweak[0].title, "High performance power plan");
}

}  // namespace
}  // namespace vorflux

namespace vorflux {
namespace {

// The whole name has to match once ASCII case is set aside: SvcHost.EXE is protected, but svchost
// without its ending and svchost.exe with a trailing space are not. Names are not trimmed, and an
// empty one is not protected.
TEST(ProtectedProcesses, NamesCompareInAnyAsciiCase) {
  const std::pair<const char*, bool> cases[] = {
      {"svchost.exe", true}, {"SvcHost.EXE", true}, {"System", true}, {"fontdrvhost.exe", true},
      {"svchost", false},    {"svchost.exe ", false}, {"game.exe", false}, {"", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(is_protected_process_name(name), expected) << name;
}

}  // namespace
}  // namespace vorflux
