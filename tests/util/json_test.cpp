/*
 * Pins down the JSON reader and writer from both sides, mostly by exact results: key order, number
 * kinds, source positions and error texts on reading, the byte layout on writing. The reader tests
 * also run nlohmann's parser directly over the blanked and squeezed views of a text and compare
 * its verdicts with fixed error texts. The writer tests feed some output back through the reader,
 * so a change to number or string formatting can fail on either side. Many expected texts carry a
 * line and column, so rewording a message or counting positions differently breaks them.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "util/json.hpp"

namespace vorflux::json {
namespace {

// A refused text is recorded as a non-fatal failure together with the parser's error, and a
// default Value comes back, so the calling test runs on and its own checks see that value.
Value parsed(std::string_view text) {
  auto r = parse(text);
  EXPECT_TRUE(r.has_value()) << text << ": " << (r ? "" : r.error());
  return r ? *r : Value();
}

// Lists the keys of one level only; nested objects need a call of their own. Repeated keys appear
// as often as they occur.
std::vector<std::string> keys(const Value& v) {
  std::vector<std::string> out;
  for (const Member& m : v.members()) out.push_back(m.key);
  return out;
}

TEST(JsonParse, KeepsKeysInOrderOfAppearanceWithDuplicates) {
  Value v = parsed(R"({"b": 1, "a": 2, "c": {"z": true, "y": null}, "a": 3})");
  EXPECT_EQ(keys(v), (std::vector<std::string>{"b", "a", "c", "a"}));
  // Both "a" members survive, 2 at index 1 and 3 at index 3. Merging duplicates on reading would
  // lose one of them.
  EXPECT_EQ(*v.members()[1].value.as_u64(), 2u);
  EXPECT_EQ(*v.members()[3].value.as_u64(), 3u);
  EXPECT_EQ(keys(v.members()[2].value), (std::vector<std::string>{"z", "y"}));
  EXPECT_EQ(v.find("a")->as_u64(), 2u);  // find gives the first
  EXPECT_EQ(v.find("nope"), nullptr);
}

TEST(JsonParse, ScalarKinds) {
  Value v = parsed(R"([null, true, false, 0, -0, 18446744073709551615, -9223372036854775808,
                      1.5, 1e3, 18446744073709551616, "a\\b\u00e9\n", [], {}])");
  const auto& i = v.items();
  // Fatal on a mismatch, because the lines below index up to element 12.
  ASSERT_EQ(i.size(), 13u);
  EXPECT_TRUE(i[0].is_null());
  EXPECT_TRUE(i[1].as_bool());
  EXPECT_FALSE(i[2].as_bool());
  EXPECT_EQ(i[3].as_u64(), 0u);
  EXPECT_EQ(i[4].as_i64(), 0);
  EXPECT_EQ(i[5].as_u64(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(i[5].as_i64(), std::nullopt);
  EXPECT_EQ(i[6].as_i64(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(i[6].as_u64(), std::nullopt);
  EXPECT_TRUE(i[7].is_float());
  EXPECT_TRUE(i[8].is_float());  // an exponent makes a float, as does a fraction
  EXPECT_TRUE(i[9].is_float());  // too large for 64 bits
  EXPECT_EQ(i[10].as_string(), "a\\b\xC3\xA9\n");
  EXPECT_TRUE(i[11].is_array() && i[11].items().empty());
  EXPECT_TRUE(i[12].is_object() && i[12].members().empty());
}

// Lines and columns count from 1 and both ends of a span are inclusive: the one-character 1 starts
// and ends at column 10, while 22 covers columns 13 to 14.
TEST(JsonParse, SpansOfValuesAndKeys) {
  Value v = parsed("{\n  \"ab\": [1, 22],\n  \"s\": \"x\\\"y\", \"n\": -12.5e1\n}");
  EXPECT_EQ(v.span, (Span{{1, 1}, {4, 1}}));
  const Member& ab = v.members()[0];
  EXPECT_EQ(ab.key_span, (Span{{2, 3}, {2, 6}}));
  EXPECT_EQ(ab.value.span, (Span{{2, 9}, {2, 15}}));
  EXPECT_EQ(ab.value.items()[0].span, (Span{{2, 10}, {2, 10}}));
  EXPECT_EQ(ab.value.items()[1].span, (Span{{2, 13}, {2, 14}}));
  // Columns count the source as written, quotes and escapes included: the string holds three
  // characters but spans six columns, 8 to 13.
  EXPECT_EQ(v.members()[1].value.span, (Span{{3, 8}, {3, 13}}));
  EXPECT_EQ(v.members()[2].value.span, (Span{{3, 21}, {3, 27}}));
}

// The column names the byte at which reading stopped. In the third line " tru]" that is the
// bracket in column 5, where an "e" was due; for 1e999 it is the number's last digit. At the end
// of input it is the count of bytes since the last line feed, hence column 0 for an empty text.
TEST(JsonParse, RefusesWithLineAndColumn) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 0"},
      {" \n\t", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 2 column 1"},
      {"{\"a\" 1}", "syntax error while parsing object separator - unexpected number literal; expected ':' at line 1 column 6"},
      {"[1,\n 2,\n tru]", "syntax error while parsing value - invalid literal at line 3 column 5"},
      {"{} x", "syntax error while parsing value - invalid literal; expected end of input at line 1 column 4"},
      {"{}\n{}", "syntax error while parsing value - unexpected '{'; expected end of input at line 2 column 1"},
      {"[1e999]", "number out of range at line 1 column 6"},
      {"// note\n{}", "syntax error while parsing value - invalid literal at line 1 column 1"},
      {"[\"\xFF\"]", "syntax error while parsing value - invalid string: ill-formed UTF-8 byte at line 1 column 3"},
  };
  for (const auto& c : cases) {
    auto r = parse(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
}

// Tabs, carriage returns and line feeds inside strings are still refused;
// after a string, also one ending in an escaped backslash, they are blanks.
TEST(JsonParse, ControlCharactersInStringsStayErrors) {
  EXPECT_FALSE(parse("[\"a\tb\"]").has_value());
  // The escaped quote does not close the string, so the line feed after it is still inside and
  // refused. In the next text the backslash is itself escaped, the quote does close the string,
  // and the blanks after it are accepted.
  EXPECT_FALSE(parse("[\"a\\\"\n\"]").has_value());
  EXPECT_TRUE(parse("[\"a\\\\\"\t,\r\n\"b\"]").has_value());
}

// A text as large as a library file may be gives an error text of one line
// with its true place, not an echo of what the parser read.
TEST(JsonParse, ErrorsInLargeTextsStayShort) {
  // 16 MiB of filler. With n line feeds the input ends on line n + 1; with one opening bracket and
  // n tabs before it, the wrong literal stands in column n + 2.
  const std::size_t n = std::size_t{16} << 20;
  auto filled = [n](std::string_view head, char fill, std::string_view tail) {
    std::string text(head);
    text.append(n, fill);
    text.append(tail);
    return text;
  };
  const std::string expected = "syntax error while parsing value - ";
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {filled("", '\n', ""),
       fmt::format("{}unexpected end of input; expected '[', '{{', or a literal at line {} column 0", expected, n + 1)},
      {filled("[", '\t', "x"), fmt::format("{}invalid literal at line 1 column {}", expected, n + 2)},
      {filled("[\"", 'a', ""), fmt::format("{}invalid string: missing closing quote at line 1 column {}", expected, n + 2)},
  };
  for (const auto& c : cases) {
    auto r = parse(c.text);
    // The text is not added to the failure message, which would then run to 16 MiB.
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
  }
}

// nlohmann's verdict on `text` through the blanked view, as a filtered
// parse reports it: "" when it reads, else the error text.
std::string blanked_verdict(const std::string& text, Squeeze* squeeze) {
  const char* end = text.data() + text.size();
  try {
    const nlohmann::json doc = squeeze != nullptr
                                   ? nlohmann::json::parse(BlankedIterator(text.data(), squeeze), BlankedIterator(end))
                                   : nlohmann::json::parse(BlankedIterator(text.data()), BlankedIterator(end));
    return "";
  } catch (const nlohmann::json::parse_error& e) {
    // The parser counts only the bytes it was handed. Adding what the squeeze skipped turns that
    // count into a place in the whole text, from which line and column are worked out. This
    // handler must stay ahead of the general one, as parse_error derives from exception.
    return parser_error_text(e.what(), text, e.byte + (squeeze != nullptr ? squeeze->skipped : 0));
  } catch (const nlohmann::json::exception& e) {
    // Number overflow arrives here: nlohmann throws it as out_of_range, which carries no byte
    // position, so the message stands alone.
    return parser_message(e.what());
  }
}

// The parts may view temporaries such as std::string(100, 'a'): they live until the full
// expression ends, and the result is a copy.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

// The squeezed view leaves out long runs and fails as the whole text fails,
// at the same place; but a number that only all its digits make too large
// is too large only in the whole text.
TEST(JsonParse, SqueezedViewFailsAsTheWholeText) {
  const std::string syntax = "syntax error while parsing ";
  // The message quotes only the first 135 characters of the number, then dots. The last case
  // counts the same way: "0." and 133 zeros.
  auto overflow = [](char digit) { return fmt::format("number overflow parsing '{}...", std::string(135, digit)); };
  struct Case {
    const char* name;
    std::string text;
    std::string error;        // of both, "" when both read
    std::string whole_error = {};  // when the whole text's differs
  };
  const std::string ones(1000, '1');
  // In the last two cases 401 nines with e-92 come to about 1e309, and 450 zeros followed by 2e760
  // to 2e309. Both lie just above the largest double, about 1.8e308, so the whole text overflows
  // while the squeezed view gets past the number and fails at the literal after it.
  const Case cases[] = {
      {"blanks, then a wrong literal", joined({"[", std::string(100, '\n'), "x]"}),
       syntax + "value - invalid literal at line 101 column 1"},
      {"a long string never closed", joined({"[\"", std::string(100, 'a')}),
       syntax + "value - invalid string: missing closing quote at line 1 column 102"},
      {"a long string, then a wrong literal", joined({"[\"", std::string(100, 'a'), "\";1]"}),
       syntax + "array - invalid literal; expected ']' at line 1 column 104"},
      {"long runs that read",
       joined({"[", std::string(100, ' '), "\"", std::string(100, 'a'), "\", 0.", ones, ", ", ones, "e-990]"}), ""},
      {"a long number too large", joined({"[", ones, ",x]"}), overflow('1')},
      {"too large by its exponent", joined({"[", std::string(500, '1'), "e5,x]"}), overflow('1')},
      {"made small by its exponent, then a wrong literal", joined({"[", ones, "e-990,x]"}),
       syntax + "value - invalid literal at line 1 column 1008"},
      {"a long fraction, then a wrong literal", joined({"[0.", ones, "x]"}),
       syntax + "array - invalid literal; expected ']' at line 1 column 1004"},
      {"too large only with all its digits", joined({std::string(401, '9'), "e-92x"}),
       syntax + "value - invalid literal; expected end of input at line 1 column 406", overflow('9')},
      {"too large only with all the zeros of its fraction", joined({"[0.", std::string(450, '0'), "2e760,x]"}),
       syntax + "value - invalid literal at line 1 column 460",
       joined({"number overflow parsing '0.", std::string(133, '0'), "..."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Squeeze for each case, since its skipped count feeds the reported position.
    Squeeze squeeze{c.text.data() + c.text.size()};
    EXPECT_EQ(blanked_verdict(c.text, &squeeze), c.error);
    // Proves that something was left out; otherwise the case would only compare the whole text
    // with itself.
    EXPECT_TRUE(squeeze.any());
    EXPECT_EQ(blanked_verdict(c.text, nullptr), c.whole_error.empty() ? c.error : c.whole_error);
  }
}

TEST(JsonParse, AcceptsWhiteSpaceAroundTheValue) {
  EXPECT_TRUE(parse(" \r\n\t[] \r\n\t").has_value());
}

TEST(JsonParse, RefusesNestingDeeperThanTheLimit) {
  std::string ok(max_depth, '['), too_deep(max_depth + 1, '[');
  ok += std::string(max_depth, ']');
  too_deep += std::string(max_depth + 1, ']');
  EXPECT_TRUE(parse(ok).has_value());
  auto r = parse(too_deep);
  ASSERT_FALSE(r.has_value());
  // The column is written out and assumes a limit of 128: bracket 129 is the first one too deep.
  // Changing max_depth means changing this text.
  EXPECT_EQ(r.error(), "recursion limit exceeded at line 1 column 129");
}

TEST(JsonWriter, PrettyLayoutByteForByte) {
  Writer w;
  w.begin_object();
  w.key("entries").begin_array();
  w.begin_object();
  w.key("tweak").string("game_mode_on");
  w.key("prior").begin_object();
  w.key("kind").string("registry");
  w.key("key").string("HKCU\\Software\\Microsoft\\GameBar");
  w.key("value").null();
  w.end_object();
  w.end_object();
  w.begin_object();
  w.key("items").begin_array().end_array();
  w.key("map").begin_object().end_object();
  // The largest 32-bit unsigned value must not come out as -1.
  w.key("params").begin_array().integer(-1).integer(0).unsigned_integer(4294967295u).end_array();
  w.key("existed").boolean(false);
  w.end_object();
  w.end_array();
  w.end_object();
  // Two spaces per level, empty containers closed on their own line, and no line feed at the end.
  EXPECT_EQ(w.text(),
            "{\n"
            "  \"entries\": [\n"
            "    {\n"
            "      \"tweak\": \"game_mode_on\",\n"
            "      \"prior\": {\n"
            "        \"kind\": \"registry\",\n"
            "        \"key\": \"HKCU\\\\Software\\\\Microsoft\\\\GameBar\",\n"
            "        \"value\": null\n"
            "      }\n"
            "    },\n"
            "    {\n"
            "      \"items\": [],\n"
            "      \"map\": {},\n"
            "      \"params\": [\n"
            "        -1,\n"
            "        0,\n"
            "        4294967295\n"
            "      ],\n"
            "      \"existed\": false\n"
            "    }\n"
            "  ]\n"
            "}");
}

TEST(JsonWriter, TopLevelScalarsAndEmptyContainers) {
  EXPECT_EQ(Writer().begin_array().end_array().take(), "[]");
  EXPECT_EQ(Writer().begin_object().end_object().take(), "{}");
  EXPECT_EQ(Writer().string("x").take(), "\"x\"");
}

TEST(JsonWriter, StringEscapes) {
  EXPECT_EQ(quote("q\" b\\ / \b\f\n\r\t \x01\x1f \x7f \xC3\xA9 \xE2\x82\xAC"),
            "\"q\\\" b\\\\ / \\b\\f\\n\\r\\t \\u0001\\u001f \x7f \xC3\xA9 \xE2\x82\xAC\"");
  // Bytes that are not UTF-8 become U+FFFD so the file always reads back.
  EXPECT_EQ(quote("a\xFF" "b\xC3"), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"");
  // The length is given because a view built from the bare literal would stop at the NUL and be
  // empty.
  EXPECT_EQ(quote(std::string_view("\0", 1)), "\"\\u0000\"");
}

// Whole numbers keep ".0" so that they read back as floats. The exponent form starts between 1e15
// and 1e16 at the large end, and between 0.00001234 and 1e-6 at the small end.
TEST(JsonWriter, FloatsInShortestRoundTripForm) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},          {-0.0, "-0.0"},        {60.0, "60.0"},
      {59.94, "59.94"},      {0.1, "0.1"},          {1.0 / 3, "0.3333333333333333"},
      {1e15, "1000000000000000.0"},                 {1e16, "1e16"},
      {1.5e17, "1.5e17"},    {0.0001, "0.0001"},    {0.00001234, "0.00001234"},
      {1e-6, "1e-6"},        {-2.5e-7, "-2.5e-7"},  {123456.789, "123456.789"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_float(c.value), c.text);
    auto back = parse(format_float(c.value));
    ASSERT_TRUE(back.has_value());
    // Compares exactly, with no tolerance. Since -0.0 equals 0.0, only the text check above guards
    // the sign of zero.
    EXPECT_EQ(back->as_float(), c.value);
  }
  // JSON has no notation for NaN or infinity, so both are written as null.
  EXPECT_EQ(Writer().number(std::nan("")).take(), "null");
  EXPECT_EQ(Writer().number(-INFINITY).take(), "null");
}

// Unlike format_float, which turns 1e-6 into exponent form, this spells out every digit, and it
// names infinity and NaN instead of giving null.
TEST(JsonWriter, FloatDescriptionsNeverUseAnExponent) {
  EXPECT_EQ(describe_float(2.0), "2.0");
  EXPECT_EQ(describe_float(-0.5), "-0.5");
  EXPECT_EQ(describe_float(1e-7), "0.0000001");
  EXPECT_EQ(describe_float(1e21), "1000000000000000000000.0");
  EXPECT_EQ(describe_float(INFINITY), "inf");
  EXPECT_EQ(describe_float(std::nan("")), "NaN");
}

TEST(JsonWriter, WrittenTreeReadsBackEqual) {
  const char* text = R"({"z": [1, -2, 2.5, "s", null, true, {"a": {}}], "a": {"b": []}, "z": 1})";
  Value v = parsed(text);
  std::string pretty = to_pretty(v);
  Value again = parsed(pretty);
  // The pretty text puts the values on other lines and columns, so equality must not depend on
  // spans.
  EXPECT_EQ(again, v);
  // Printing what was read back gives the same bytes, so repeated saving does not alter the text.
  EXPECT_EQ(to_pretty(again), pretty);
  EXPECT_EQ(keys(again), (std::vector<std::string>{"z", "a", "z"}));
}

}  // namespace
}  // namespace vorflux::json
