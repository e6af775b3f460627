/*
 * Pins the JSON form of the undo records in both directions: the exact text the writers produce,
 * and what the readers accept or refuse. A table of priors with their texts drives the round trip,
 * tests for lists of entries follow, and two more tables hold loose and bad input. Writing goes
 * through json::Writer, reading through read_json_text, which parses the text and hands the result
 * to the reader it is given. The engine loads its journal from disk when it opens, so a changed
 * golden text means that files already saved may no longer be understood.
 */
#include <gtest/gtest.h>

#include "engine/printers.hpp"

#include "engine/prior.hpp"

namespace vorflux {
namespace {

// Writes the prior as a document of its own, so the expected texts start without indentation.
std::string text_of(const Prior& p) {
  json::Writer w;
  write_prior_json(w, p);
  return w.take();
}

// Covers parsing and reading in one step. Errors come back as a string that includes the position,
// which is why the refusal table below calls the reader directly instead.
Result<Prior> read_text(std::string_view text) { return read::read_json_text(text, read_prior_json); }

// One prior with its text, which has to be both the exact output and valid input. The comparison
// includes the field order, the two-space indentation and the line for each array element. The
// rows reach the ends of the ranges, such as 4294967295 for dc and 2147483647 for a mouse number,
// and expect a non-ASCII letter as its UTF-8 bytes C3 A9, not as an escape.
struct Golden {
  const char* what;
  Prior prior;
  const char* text;
};

// Every kind, byte for byte as the stores hold it.
const Golden kGolden[] = {
    {"registry dword",
     prior::Registry{"HKCU\\Software\\Microsoft\\GameBar", "AutoGameModeEnabled", RegData{RegDword{1}}},
     R"({
  "kind": "registry",
  "key": "HKCU\\Software\\Microsoft\\GameBar",
  "name": "AutoGameModeEnabled",
  "value": {
    "dword": 1
  }
})"},
    {"registry absent value", prior::Registry{"HKLM\\SOFTWARE\\X", "V", std::nullopt},
     R"({
  "kind": "registry",
  "key": "HKLM\\SOFTWARE\\X",
  "name": "V",
  "value": null
})"},
    {"registry sz", prior::Registry{"HKCU\\K", "C:\\Games\\G\u00e9.exe", RegData{RegSz{"GpuPreference=1;"}}},
     "{\n  \"kind\": \"registry\",\n  \"key\": \"HKCU\\\\K\",\n  \"name\": \"C:\\\\Games\\\\G\xC3\xA9.exe\",\n"
     "  \"value\": {\n    \"sz\": \"GpuPreference=1;\"\n  }\n}"},
    {"registry raw", prior::Registry{"HKCU\\K", "", RegData{RegRaw{3, {1, 0, 255}}}},
     R"({
  "kind": "registry",
  "key": "HKCU\\K",
  "name": "",
  "value": {
    "raw": {
      "ty": 3,
      "data": [
        1,
        0,
        255
      ]
    }
  }
})"},
    {"power_scheme", prior::PowerScheme{"381b4222-f694-41f0-9685-ff5bb260df2e"},
     R"({
  "kind": "power_scheme",
  "scheme": "381b4222-f694-41f0-9685-ff5bb260df2e"
})"},
    {"power_setting",
     prior::PowerSetting{"381b4222-f694-41f0-9685-ff5bb260df2e", "54533251-82be-4824-96c1-47b60b740d00",
                         "0cc5b647-c1df-4637-891a-dec35c318583", 10, 4294967295u},
     R"({
  "kind": "power_setting",
  "scheme": "381b4222-f694-41f0-9685-ff5bb260df2e",
  "subgroup": "54533251-82be-4824-96c1-47b60b740d00",
  "setting": "0cc5b647-c1df-4637-891a-dec35c318583",
  "ac": 10,
  "dc": 4294967295
})"},
    {"mouse", prior::Mouse{{-1, 0, 2147483647}},
     R"({
  "kind": "mouse",
  "params": [
    -1,
    0,
    2147483647
  ]
})"},
    {"priority", prior::Priority{4242, PriorityClass::above_normal},
     R"({
  "kind": "priority",
  "pid": 4242,
  "class": "above_normal"
})"},
    {"priority_many", prior::PriorityMany{{{10, PriorityClass::normal}, {11, PriorityClass::high}}},
     R"({
  "kind": "priority_many",
  "items": [
    [
      10,
      "normal"
    ],
    [
      11,
      "high"
    ]
  ]
})"},
    {"priority_many empty", prior::PriorityMany{},
     R"({
  "kind": "priority_many",
  "items": []
})"},
    {"throttling", prior::Throttling{7},
     R"({
  "kind": "throttling",
  "pid": 7
})"},
    {"keep_awake", prior::KeepAwake{}, R"({
  "kind": "keep_awake"
})"},
    {"overlay", prior::Overlay{"ded574b5-45a0-4f42-8737-46345c09c238"},
     R"({
  "kind": "overlay",
  "overlay": "ded574b5-45a0-4f42-8737-46345c09c238"
})"},
    {"cpu_sets", prior::CpuSets{9, {256, 257}},
     R"({
  "kind": "cpu_sets",
  "pid": 9,
  "ids": [
    256,
    257
  ]
})"},
    {"cpu_sets none", prior::CpuSets{9, {}},
     R"({
  "kind": "cpu_sets",
  "pid": 9,
  "ids": []
})"},
    {"registry_field absent",
     prior::RegistryField{"HKCU\\Software\\Microsoft\\DirectX\\UserGpuPreferences", "DirectXUserGlobalSettings",
                          "SwapEffectUpgradeEnable", std::nullopt, false},
     R"({
  "kind": "registry_field",
  "key": "HKCU\\Software\\Microsoft\\DirectX\\UserGpuPreferences",
  "name": "DirectXUserGlobalSettings",
  "field": "SwapEffectUpgradeEnable",
  "old": null,
  "existed": false
})"},
    {"registry_field old", prior::RegistryField{"HKCU\\K", "V", "F", "0 \"q\"\t", true},
     R"({
  "kind": "registry_field",
  "key": "HKCU\\K",
  "name": "V",
  "field": "F",
  "old": "0 \"q\"\t",
  "existed": true
})"},
    {"nothing", prior::Nothing{}, R"({
  "kind": "nothing"
})"},
};

// Writer and reader are each held against the table and not just against each other, so a mistake
// they share would still show.
TEST(PriorJson, EveryKindIsWrittenExactlyAndReadsBack) {
  for (const Golden& g : kGolden) {
    // Names the table row in a failure message, as the checks in the loop look the same for each
    // row.
    SCOPED_TRACE(g.what);
    EXPECT_EQ(text_of(g.prior), g.text);
    auto back = read_text(g.text);
    // Stops the test when the text is refused, because the next line reads the value.
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, g.prior);
  }
}

// The two lists differ by one field: a per-game entry has exe between tweak and prior. The prior
// is nested as an object with its own kind.
TEST(PriorJson, EntriesAndPerGameEntries) {
  std::vector<Entry> entries{{"game_mode_on", prior::Nothing{}}, {"keep_awake", prior::KeepAwake{}}};
  json::Writer w;
  write_entries_json(w, entries);
  const std::string text = w.take();
  EXPECT_EQ(text, R"([
  {
    "tweak": "game_mode_on",
    "prior": {
      "kind": "nothing"
    }
  },
  {
    "tweak": "keep_awake",
    "prior": {
      "kind": "keep_awake"
    }
  }
])");
  auto back = read::read_json_text(text, read_entries_json);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, entries);

  std::vector<PerGameEntry> per_game{{"laptop_fast_gpu", "game.exe", prior::Throttling{3}}};
  json::Writer pw;
  write_per_game_json(pw, per_game);
  const std::string ptext = pw.take();
  EXPECT_EQ(ptext, R"([
  {
    "tweak": "laptop_fast_gpu",
    "exe": "game.exe",
    "prior": {
      "kind": "throttling",
      "pid": 3
    }
  }
])");
  auto pback = read::read_json_text(ptext, read_per_game_json);
  ASSERT_TRUE(pback.has_value()) << pback.error();
  EXPECT_EQ(*pback, per_game);

  // An empty list stays on one line, without a line break between the brackets.
  json::Writer empty;
  write_entries_json(empty, {});
  EXPECT_EQ(empty.take(), "[]");
}

// Input that the writers do not produce but the readers take. The kind may stand after the other
// fields, unknown fields are skipped even when they hold nested values, and a missing value or old
// reads as nullopt, the same as null.
TEST(PriorJson, AcceptedShapes) {
  struct Case {
    const char* text;
    Prior expected;
  };
  // The expected smallest i32 is spelt -2147483647 - 1 because 2147483648 does not fit an int, so
  // a minus sign in front of it would come too late.
  const Case cases[] = {
      {R"({"pid": 5, "class": "idle", "kind": "priority"})", prior::Priority{5, PriorityClass::idle}},
      {R"({"kind": "keep_awake", "pid": 5})", prior::KeepAwake{}},
      {R"({"kind": "nothing", "x": {"y": [1, null]}})", prior::Nothing{}},
      {R"({"kind": "registry", "key": "HKCU\\K", "name": "n"})", prior::Registry{"HKCU\\K", "n", std::nullopt}},
      {R"({"kind": "registry", "key": "K", "name": "n", "value": {"sz": "a\\b"}})",
       prior::Registry{"K", "n", RegData{RegSz{"a\\b"}}}},
      {R"({"kind": "registry_field", "key": "K", "name": "n", "field": "f", "existed": true})",
       prior::RegistryField{"K", "n", "f", std::nullopt, true}},
      {R"({"kind": "mouse", "params": [-2147483648, 0, 0]})", prior::Mouse{{-2147483647 - 1, 0, 0}}},
      {R"({"kind": "throttling", "pid": 4294967295})", prior::Throttling{4294967295u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read_text(c.text);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, c.expected);
  }
}

// Input that must be refused, with the full message for each. Names are compared exactly, so
// Registry and Dword are unknown, and a repeated known field is an error instead of the last one
// winning.
TEST(PriorJson, RefusedShapes) {
  struct Case {
    const char* text;
    const char* error;  // the message, without its position
  };
  // Numbers are checked against type and range: 4294967296 is one above the largest u32,
  // 2147483648 one above the largest i32, and 1.0 is refused as a pid although it is whole. A
  // missing dc or existed is an error, unlike a missing registry value, which stands for an absent
  // one.
  const Case cases[] = {
      {R"([1])", "invalid type: sequence, expected internally tagged enum Prior"},
      {R"({"pid": 1})", "missing field `kind`"},
      {R"({"kind": "Registry"})",
       "unknown variant `Registry`, expected one of `registry`, `power_scheme`, `power_setting`, `mouse`, "
       "`priority`, `priority_many`, `throttling`, `keep_awake`, `overlay`, `cpu_sets`, `registry_field`, "
       "`nothing`"},
      {R"({"kind": "nothing", "kind": "nothing"})", "duplicate field `kind`"},
      {R"({"kind": 3})", "invalid type: integer `3`, expected variant identifier"},
      {R"({"kind": "power_setting", "scheme": "a", "subgroup": "b", "setting": "c", "ac": 1})",
       "missing field `dc`"},
      {R"({"kind": "registry_field", "key": "K", "name": "n", "field": "f"})", "missing field `existed`"},
      {R"({"kind": "mouse", "params": [1, 2]})", "invalid length 2, expected an array of length 3"},
      {R"({"kind": "mouse", "params": [1, 2, 3, 4]})", "invalid length 4, expected fewer elements in array"},
      {R"({"kind": "mouse", "params": [2147483648, 0, 0]})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"kind": "priority", "pid": 4294967296, "class": "high"})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"kind": "priority", "pid": -1, "class": "high"})", "invalid value: integer `-1`, expected u32"},
      {R"({"kind": "priority", "pid": 1.0, "class": "high"})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"kind": "priority", "pid": 1, "class": "realtime"})",
       "unknown variant `realtime`, expected one of `idle`, `below_normal`, `normal`, `above_normal`, `high`"},
      {R"({"kind": "priority", "pid": 1, "pid": 2, "class": "high"})", "duplicate field `pid`"},
      {R"({"kind": "priority_many", "items": [[1]]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"kind": "registry_field", "key": "K", "name": "n", "field": "f", "existed": 1})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"kind": "cpu_sets", "pid": 1, "ids": [1, -1]})", "invalid value: integer `-1`, expected u32"},
      {R"({"kind": "registry", "key": "K", "name": "n", "value": {"Dword": 1}})",
       "unknown variant `Dword`, expected one of `dword`, `sz`, `raw`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Parsed separately so that a row with broken JSON fails here and does not pass as a refusal.
    // It also shows that repeated fields get through the parser and are caught by the reader.
    auto doc = json::parse(c.text);
    ASSERT_TRUE(doc.has_value()) << doc.error();
    auto r = read_prior_json(*doc);
    ASSERT_FALSE(r.has_value());
    // The reader's own error keeps the message apart from the position, so the table can compare
    // it whole.
    EXPECT_EQ(r.error().message, c.error);
  }
}

// The first two entries are good and the third has an unknown kind. The result is an error for the
// whole list, so a caller cannot mistake a shortened list for the full one.
TEST(PriorJson, ListsFailAsAWhole) {
  auto r = read::read_json_text(
      R"([{"tweak": "a", "prior": {"kind": "nothing"}}, {"tweak": "b", "prior": {"kind": "nothing"}},
          {"tweak": "c", "prior": {"kind": "sometimes"}}])",
      read_entries_json);
  EXPECT_FALSE(r.has_value());
  // A single entry without the surrounding array is refused as well.
  EXPECT_FALSE(read::read_json_text(R"({"tweak": "a"})", read_entries_json).has_value());
  auto missing_exe = read::read_json_text(R"([{"tweak": "a", "prior": {"kind": "nothing"}}])", read_per_game_json);
  ASSERT_FALSE(missing_exe.has_value());
  // Column 45 is the closing brace of the entry, the first place where it is certain that exe will
  // not follow.
  EXPECT_EQ(missing_exe.error(), "missing field `exe` at line 1 column 45");
  auto twice = read::read_json_text(R"({"tweak": "a", "tweak": "b", "prior": {"kind": "nothing"}})", read_entry_json);
  ASSERT_FALSE(twice.has_value());
  // Only the start is compared, since the position follows the message.
  EXPECT_TRUE(twice.error().starts_with("duplicate field `tweak`")) << twice.error();
}

// The result is an index into the kinds, in the order the unknown variant message lists them:
// registry is 0 and cpu_sets, the tenth, is 9. Moving a kind would change the number. A leading
// space is not trimmed, and a number is no tag, so both give no index.
TEST(PriorJson, KindOfATag) {
  auto doc = json::parse(R"(["cpu_sets", " cpu_sets", 1])");
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(read_prior_kind(doc->items()[0]), std::size_t{9});
  EXPECT_FALSE(read_prior_kind(doc->items()[1]).has_value());
  EXPECT_FALSE(read_prior_kind(doc->items()[2]).has_value());
}

}  // namespace
}  // namespace vorflux
