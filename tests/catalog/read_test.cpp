/*
 * Tests the readers that turn TOML and JSON text into typed values, mostly by comparing the exact
 * error text. Text from either language is first parsed into a json::Value; the typed readers then
 * work on that Value and return a result or an error with a message. The helpers toml() and
 * json_doc() parse small documents and fail the running test when the text itself is bad. The
 * entry points read_json_text and read_toml_text also add the place to the message, so sample_toml
 * strips it again where only the message matters.
 */
#include <gtest/gtest.h>

#include "catalog/read.hpp"

namespace vorflux {
namespace {

using json::Value;
using read::Need;
using read::Read;

// Uses EXPECT because ASSERT cannot stand in a function that returns a value; after a failed parse
// the caller goes on with a default Value. The ternary matters: error() may only be called when r
// holds no value.
Value toml(std::string_view text) {
  auto r = read::parse_toml(text);
  EXPECT_TRUE(r.has_value()) << text << "\n" << (r ? "" : r.error());
  return r ? *r : Value();
}

Value json_doc(std::string_view text) {
  auto r = json::parse(text);
  EXPECT_TRUE(r.has_value()) << text << "\n" << (r ? "" : r.error());
  return r ? *r : Value();
}

// The value of key `v` in a one-line TOML document.
Value toml_value(std::string_view value_text) {
  Value doc = toml("v = " + std::string(value_text));
  return doc.members().at(0).value;
}

// Keys are sorted by their raw bytes, not kept in file order: the empty key first, Z (0x5A) before
// a (0x61), and é last because it starts with 0xC3. Readers that stop at the first error depend on
// this order.
TEST(ReadToml, TablesVisitKeysInAscendingByteOrder) {
  Value doc = toml("b = 1\n\"\xC3\xA9\" = 2\na = 3\nZ = 4\n\"\" = 5\n[t]\ny = 1\nx = 2\n");
  std::vector<std::string> keys;
  for (const auto& m : doc.members()) keys.push_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"", "Z", "a", "b", "t", "\xC3\xA9"}));
  EXPECT_EQ(doc.find("t")->members().at(0).key, "x");
}

TEST(ReadToml, KindsAndSpans) {
  Value doc = toml("i = -3\nf = 2.5\ns = 'lit'\nb = true\nd = 1979-05-27\na = [1, \"x\"]\nt = { k = 1 }\n");
  EXPECT_EQ(doc.find("i")->as_i64(), -3);
  EXPECT_EQ(doc.find("f")->as_float(), 2.5);
  EXPECT_EQ(doc.find("s")->as_string(), "lit");
  EXPECT_TRUE(doc.find("b")->as_bool());
  // A date has no kind of its own here; it is described as a map, and so is a time of day.
  EXPECT_EQ(read::describe(*doc.find("d")), "map");
  EXPECT_EQ(doc.find("a")->items().size(), 2u);
  EXPECT_TRUE(doc.find("t")->is_object());
  // Lines and columns count from 1 and the end is the last character itself: 'lit' with its quotes
  // fills columns 5 to 9, and the inline table ends at its closing brace in column 13.
  EXPECT_EQ(doc.find("s")->span, (json::Span{{3, 5}, {3, 9}}));
  EXPECT_EQ(doc.find("t")->span, (json::Span{{7, 5}, {7, 13}}));
}

TEST(ReadToml, SyntaxErrorsShowThePlace) {
  auto r = read::parse_toml("a = 1\nb = [1,\n 2\nc = 3\n");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(),
            "TOML parse error at line 4, column 1\n"
            "  |\n"
            "4 | c = 3\n"
            "  | ^\n"
            "Error while parsing array: expected comma or closing ']', saw 'c'\n");
  auto dup = read::parse_toml("a = 1\na = 2\n");
  ASSERT_FALSE(dup.has_value());
  EXPECT_NE(dup.error().find("cannot redefine existing integer 'a'"), std::string::npos) << dup.error();
}

TEST(ReadDescribe, FoundValuesAreNamedAsInErrorTexts) {
  EXPECT_EQ(read::describe(toml_value("true")), "boolean `true`");
  EXPECT_EQ(read::describe(toml_value("-1")), "integer `-1`");
  EXPECT_EQ(read::describe(toml_value("2.0")), "floating point `2.0`");
  // Floats are written without an exponent: 1e300 is a 1 with 300 zeros and then .0, which is 300
  // characters more than 1.0.
  EXPECT_EQ(read::describe(toml_value("1e300")).size(), std::string("floating point `1.0`").size() + 300);
  EXPECT_EQ(read::describe(toml_value("nan")), "floating point `NaN`");
  EXPECT_EQ(read::describe(toml_value("\"a\\\"b\\\\c\\n\\u0001\xC3\xA9\"")),
            "string \"a\\\"b\\\\c\\n\\u{1}\xC3\xA9\"");
  EXPECT_EQ(read::describe(toml_value("[]")), "sequence");
  EXPECT_EQ(read::describe(toml_value("{}")), "map");
  EXPECT_EQ(read::describe(toml_value("07:32:00")), "map");
  EXPECT_EQ(read::describe(json_doc("null")), "null");
}

// Texts taken from a file are shown at most a line long in error texts: a
// file may hold a name of megabytes.
TEST(ReadDescribe, LongTextsFromTheInputAreCut) {
  // Exactly 64 characters pass whole, and longer text is cut after 64. In describe the dots follow
  // the closing quote, while in the backtick messages they stand inside.
  const std::string long_text = std::string(64, 'a') + std::string(1 << 20, 'b');
  const std::string head(64, 'a');
  EXPECT_EQ(read::describe(Value::make_string(long_text)), "string \"" + head + "\"...");
  EXPECT_EQ(read::describe(Value::make_string(head)), "string \"" + head + "\"");
  // Whole characters: 64 of them, not 64 bytes.
  std::string accents;
  for (int i = 0; i < 70; ++i) accents += "\xC3\xA9";
  // 70 accents are 140 bytes, and the cut keeps 64 characters, which are the first 128 bytes.
  EXPECT_EQ(read::excerpt(accents), accents.substr(0, 128) + "...");
  EXPECT_EQ(read::unknown_variant_text(long_text, {}), "unknown variant `" + head + "...`, expected there are no variants");
  auto doc = json_doc("{\"" + long_text + "\": 1, \"" + long_text + "\": 2}");
  auto dup = read::duplicate_field(doc.members()[1]);
  EXPECT_EQ(dup.error().message, "duplicate field `" + head + "...`");
}

TEST(ReadScalars, TypesAndRanges) {
  struct Case {
    const char* toml;
    // A plain function pointer works because the lambdas below capture nothing. Each turns its
    // result or error into a string, so one table covers readers of different types.
    std::string (*read)(const Value&);
    const char* result;
  };
  auto u32 = [](const Value& v) { auto r = read::read_u32(v); return r ? std::to_string(*r) : r.error().message; };
  auto u64 = [](const Value& v) { auto r = read::read_u64(v); return r ? std::to_string(*r) : r.error().message; };
  auto u8 = [](const Value& v) { auto r = read::read_u8(v); return r ? std::to_string(*r) : r.error().message; };
  auto i32 = [](const Value& v) { auto r = read::read_i32(v); return r ? std::to_string(*r) : r.error().message; };
  auto f64 = [](const Value& v) { auto r = read::read_f64(v); return r ? std::to_string(*r) : r.error().message; };
  auto str = [](const Value& v) { auto r = read::read_string(v); return r ? *r : r.error().message; };
  auto boolean = [](const Value& v) { auto r = read::read_bool(v); return r ? std::string("ok") : r.error().message; };
  // A wrong kind is an invalid type, even 2.0 for u32, while an integer out of range is an invalid
  // value, as 4294967296 is for u32. Only f64 takes another kind here, an integer, and 3 prints as
  // 3.000000 because std::to_string writes six decimals.
  Case cases[] = {
      {"4294967295", u32, "4294967295"},
      {"4294967296", u32, "invalid value: integer `4294967296`, expected u32"},
      {"-1", u32, "invalid value: integer `-1`, expected u32"},
      {"2.0", u32, "invalid type: floating point `2.0`, expected u32"},
      {"\"2\"", u32, "invalid type: string \"2\", expected u32"},
      {"9223372036854775807", u64, "9223372036854775807"},
      {"-5", u64, "invalid value: integer `-5`, expected u64"},
      {"255", u8, "255"},
      {"256", u8, "invalid value: integer `256`, expected u8"},
      {"-2147483648", i32, "-2147483648"},
      {"2147483648", i32, "invalid value: integer `2147483648`, expected i32"},
      {"3", f64, "3.000000"},
      {"true", f64, "invalid type: boolean `true`, expected f64"},
      {"\"\"", str, ""},
      {"1", str, "invalid type: integer `1`, expected a string"},
      {"[\"a\"]", str, "invalid type: sequence, expected a string"},
      {"false", boolean, "ok"},
      {"0", boolean, "invalid type: integer `0`, expected a boolean"},
      {"\"true\"", boolean, "invalid type: string \"true\", expected a boolean"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(toml_value(c.toml)), c.result) << c.toml;
}

TEST(ReadScalars, ListsStopAtTheFirstBadElement) {
  auto r = read::read_list(toml_value("[\"a\", 2, true]"), read::read_string);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "invalid type: integer `2`, expected a string");
  auto s = read::read_list(toml_value("\"a\""), read::read_string);
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().message, "invalid type: string \"a\", expected a sequence");
  auto ok = read::read_list(toml_value("[]"), read::read_string);
  ASSERT_TRUE(ok.has_value());
  EXPECT_TRUE(ok->empty());
}

// A small record to test the table rule with.
struct Sample {
  std::string name;
  std::uint32_t count = 7;
  std::optional<std::string> note;
  std::vector<std::string> tags;
};

Read<Sample> read_sample(const Value& v) {
  Sample s;
  // read_fields walks the members of v and hands each known one to the reader bound by into(),
  // which writes into s. Missing keys are only looked for afterwards, in the order of this table:
  // a bad count is reported before an absent name, and name before tags.
  if (auto r = read::read_fields(v, "struct Sample",
                                 {
                                     {"name", Need::required, read::into(s.name)},
                                     {"count", Need::optional, read::into(s.count)},
                                     {"note", Need::optional, read::into(s.note)},
                                     {"tags", Need::required, read::into(s.tags)},
                                 });
      !r)
    return std::unexpected(r.error());
  return s;
}

std::string sample_json(std::string_view text) {
  auto r = read::read_json_text(text, read_sample);
  return r ? "ok" : r.error();
}

std::string sample_toml(std::string_view text) {
  auto r = read::read_toml_text(text, read_sample);
  if (r) return "ok";
  // the message is the last line of the display
  std::string e = r.error();
  // The display ends with a line break, which has to go first; otherwise rfind would find that one
  // and the result would be empty.
  e.pop_back();
  return e.substr(e.rfind('\n') + 1);
}

// The place is the last character of what is wrong: the repeated key ends in column 32, the value
// -1 in column 12, and for a missing field it is the closing brace of the object. Only known names
// may not repeat, so extra can appear twice. Members are visited in file order, which is why the
// bad tags win over the bad name. The optional note accepts null.
TEST(ReadFields, TableRuleInJson) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {R"({"name": "a", "tags": []})", "ok"},
      {R"({"tags": [], "name": "a", "extra": {"deep": [1, {"x": null}]}, "Name": 1})", "ok"},
      {R"({"name": "a", "tags": [], "name": "b"})", "duplicate field `name` at line 1 column 32"},
      {R"({"extra": 1, "extra": 2, "name": "a", "tags": []})", "ok"},
      {R"({"count": 1})", "missing field `name` at line 1 column 12"},
      {"{\"name\": \"a\"\n}", "missing field `tags` at line 2 column 1"},
      {R"({"count": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 12"},
      {R"({"tags": [1], "name": 5})", "invalid type: integer `1`, expected a string at line 1 column 11"},
      {R"({"name": "a", "tags": [], "note": null})", "ok"},
      {R"({"name": "a", "tags": [], "note": 3})", "invalid type: integer `3`, expected a string at line 1 column 35"},
      {R"([1, 2])", "invalid type: sequence, expected struct Sample at line 1 column 6"},
      {R"("x")", "invalid type: string \"x\", expected struct Sample at line 1 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(sample_json(c.text), c.result) << c.text;
}

TEST(ReadFields, TableRuleInToml) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"name = 'a'\ntags = []\n", "ok"},
      {"name = 'a'\ntags = []\nzzz = { any = [1, 2.5] }\n", "ok"},
      // keys are visited in byte order: `count` is read before `name`
      {"name = 1\ncount = true\ntags = []\n", "invalid type: boolean `true`, expected u32"},
      // a value error comes before a missing key
      {"count = -1\n", "invalid value: integer `-1`, expected u32"},
      {"count = 1\n", "missing field `name`"},
      {"", "missing field `name`"},
  };
  for (const auto& c : cases) EXPECT_EQ(sample_toml(c.text), c.result) << c.text;
}

TEST(ReadFields, DefaultsStayWhenOptionalKeysAreAbsent) {
  auto r = read::read_json_text(R"({"name": "n", "tags": ["x", "y"]})", read_sample);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->count, 7u);
  EXPECT_EQ(r->note, std::nullopt);
  EXPECT_EQ(r->tags, (std::vector<std::string>{"x", "y"}));
}

TEST(ReadErrorText, TomlDisplayMarksTheSpan) {
  const char* text = "[[sample]]\nname = 'a'\ncount = \"many\"\ntags = []\n";
  // Reads the first table of the array, to show that a span inside a nested table still points
  // into the whole text. The six carets cover the value with both of its quotes.
  auto r = read::read_toml_text(text, [](const Value& doc) { return read_sample(doc.find("sample")->items().at(0)); });
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(),
            "TOML parse error at line 3, column 9\n"
            "  |\n"
            "3 | count = \"many\"\n"
            "  |         ^^^^^^\n"
            "invalid type: string \"many\", expected u32\n");
  // A missing key has no place of its own, so the mark falls on the table that lacks it, here the
  // ten characters of its header.
  auto missing = read::read_toml_text("[[sample]]\nname = 'a'\n",
                                      [](const Value& doc) { return read_sample(doc.find("sample")->items().at(0)); });
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(),
            "TOML parse error at line 1, column 1\n"
            "  |\n"
            "1 | [[sample]]\n"
            "  | ^^^^^^^^^^\n"
            "missing field `tags`\n");
}

TEST(ReadTag, FoundAnywhereOnceAndByExactName) {
  constexpr std::string_view names[] = {"registry", "nothing"};
  // read_tag gives back the index into names, not the text: registry is 0 and nothing is 1.
  auto tag = [&](std::string_view text) -> std::string {
    auto r = read::read_tag(json_doc(text), "kind", names, "internally tagged enum Prior");
    return r ? std::to_string(*r) : read::json_error_text(r.error());
  };
  EXPECT_EQ(tag(R"({"a": 1, "kind": "nothing"})"), "1");
  EXPECT_EQ(tag(R"({"kind": "registry"})"), "0");
  EXPECT_EQ(tag(R"({"a": 1})"), "missing field `kind` at line 1 column 8");
  EXPECT_EQ(tag(R"({"kind": "nothing", "kind": "nothing"})"), "duplicate field `kind` at line 1 column 26");
  EXPECT_EQ(tag(R"({"kind": "Registry"})"),
            "unknown variant `Registry`, expected `registry` or `nothing` at line 1 column 19");
  EXPECT_EQ(tag(R"({"kind": 1})"), "invalid type: integer `1`, expected variant identifier at line 1 column 10");
  EXPECT_EQ(tag("[]"), "invalid type: sequence, expected internally tagged enum Prior at line 1 column 2");
}

TEST(ReadWords, ValueSetsInTomlRecords) {
  auto scope = [](std::string_view t) {
    auto r = read_scope(toml_value(t));
    return r ? std::string(word(*r)) : r.error().message;
  };
  EXPECT_EQ(scope("'session'"), "session");
  EXPECT_EQ(scope("'Session'"), "unknown variant `Session`, expected `persistent` or `session`");
  EXPECT_EQ(scope("' session'"), "unknown variant ` session`, expected `persistent` or `session`");
  EXPECT_EQ(scope("1"), "wanted string or table");
  EXPECT_EQ(scope("[]"), "wanted string or table");
  // A table stands for a variant named by its single key. An empty table therefore fails for its
  // number of keys, while { x = 1 } gets one step further and fails on the name x.
  EXPECT_EQ(scope("{}"), "invalid value: map, expected map with a single key");
  EXPECT_EQ(scope("{ x = 1 }"), "unknown variant `x`, expected `persistent` or `session`");
  auto risk = read_risk(toml_value("'Low'"));
  EXPECT_EQ(risk.error().message, "unknown variant `Low`, expected one of `low`, `medium`, `high`");
  auto genre = read_genre_value(toml_value("'rpg'"));
  EXPECT_EQ(genre.error().message,
            "unknown variant `rpg`, expected one of `shooter`, `moba`, `strategy`, `open_world`, "
            "`racing`, `sandbox`, `mmo`, `casual`");
  EXPECT_EQ(read_genre("open_world").value(), Genre::open_world);
  EXPECT_EQ(read_form_factor(toml_value("'laptop'")).value(), FormFactor::laptop);
  EXPECT_EQ(read_cpu_kind(toml_value("'split_cache'")).value(), CpuKind::split_cache);
}

TEST(ReadWords, ValueSetsInJsonAndActionFields) {
  EXPECT_EQ(read_genre_json(json_doc(R"("mmo")")).value(), Genre::mmo);
  EXPECT_EQ(read::json_error_text(read_genre_json(json_doc("3")).error()),
            "invalid type: integer `3`, expected string or map at line 1 column 1");
  EXPECT_EQ(read_priority_class(json_doc(R"("above_normal")")).value(), PriorityClass::above_normal);
  // The same reader serves JSON and TOML values. Its complaint about the kind says string or map,
  // unlike the string or table of read_scope.
  EXPECT_EQ(read_priority_class(toml_value("3")).error().message, "invalid type: integer `3`, expected string or map");
  EXPECT_EQ(read_priority_class(toml_value("'High'")).error().message,
            "unknown variant `High`, expected one of `idle`, `below_normal`, `normal`, `above_normal`, `high`");
  EXPECT_EQ(read_cpu_set_preference(toml_value("'big'")).error().message,
            "unknown variant `big`, expected `largest_cache` or `performance_cores`");
  EXPECT_EQ(read_priority_class(toml_value("{ high = 1, low = 2 }")).error().message,
            "invalid value: map, expected map with a single key");
}

// Reads a registry value and writes it back as JSON, so one string shows what was understood; an
// error comes back as its message. Line breaks and spaces are removed to ignore the writer's
// layout, which also strips them inside texts: 'a b' comes out as ab.
std::string reg(const Value& v) {
  auto r = read_reg_data(v);
  if (!r) return r.error().message;
  json::Writer w;
  write_reg_data_json(w, *r);
  std::string t = w.take();
  std::erase(t, '\n');
  std::erase(t, ' ');
  return t;
}

// One key selects the form and its value fills it. Bare text names a form without content, and the
// error tells what that form needs: dword a single value, raw a struct. Inside raw the usual table
// rules hold: unknown keys are ignored, ty and data may come in either order, and with both
// missing ty is reported.
TEST(ReadRegData, OneKeyNamesTheForm) {
  struct Case {
    const char* toml;
    const char* result;
  } cases[] = {
      {"{ dword = 1 }", R"({"dword":1})"},
      {"{ sz = 'a b' }", R"({"sz":"ab"})"},
      {"{ raw = { ty = 3, data = [1, 0, 255] } }", R"({"raw":{"ty":3,"data":[1,0,255]}})"},
      {"{ raw = { data = [], ty = 7, extra = 'x' } }", R"({"raw":{"ty":7,"data":[]}})"},
      {"{ dword = 1, sz = 'x' }", "invalid value: map, expected map with a single key"},
      {"{}", "invalid value: map, expected map with a single key"},
      {"{ Dword = 1 }", "unknown variant `Dword`, expected one of `dword`, `sz`, `raw`"},
      {"'dword'", "invalid type: unit variant, expected newtype variant"},
      {"'raw'", "invalid type: unit variant, expected struct variant"},
      {"'qword'", "unknown variant `qword`, expected one of `dword`, `sz`, `raw`"},
      {"1", "invalid type: integer `1`, expected string or map"},
      {"{ dword = -1 }", "invalid value: integer `-1`, expected u32"},
      {"{ dword = 4294967296 }", "invalid value: integer `4294967296`, expected u32"},
      {"{ sz = 1 }", "invalid type: integer `1`, expected a string"},
      {"{ raw = { data = [] } }", "missing field `ty`"},
      {"{ raw = {} }", "missing field `ty`"},
      {"{ raw = { ty = 1 } }", "missing field `data`"},
      {"{ raw = { ty = 1, data = [256] } }", "invalid value: integer `256`, expected u8"},
      {"{ raw = { ty = 1, data = 'ab' } }", "invalid type: string \"ab\", expected a sequence"},
      {"{ raw = 5 }", "invalid type: integer `5`, expected struct variant RegData::Raw"},
  };
  for (const auto& c : cases) EXPECT_EQ(reg(toml_value(c.toml)), c.result) << c.toml;
}

TEST(ReadRegData, SameRulesInJson) {
  // In a raw literal both backslashes reach the parser, which reads them as one; the writer
  // doubles it again. The next check looks at the value itself, which holds a single backslash.
  EXPECT_EQ(reg(json_doc(R"({"sz": "C:\\Games"})")), R"({"sz":"C:\\Games"})");
  EXPECT_EQ(std::get<RegSz>(read_reg_data(json_doc(R"({"sz": "a\\b"})")).value()).value, "a\\b");
  EXPECT_EQ(reg(json_doc(R"({"Sz": "x"})")), "unknown variant `Sz`, expected one of `dword`, `sz`, `raw`");
  EXPECT_EQ(reg(json_doc(R"({"raw": {"ty": 1, "data": [1], "ty": 2}})")), "duplicate field `ty`");
  auto e = read_reg_data(json_doc("{\"raw\": {\"ty\": 1,\n \"data\": [1, 2.5]}}"));
  EXPECT_EQ(read::json_error_text(e.error()),
            "invalid type: floating point `2.5`, expected u8 at line 2 column 16");
}

}  // namespace
}  // namespace vorflux
