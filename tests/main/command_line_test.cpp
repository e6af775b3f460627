/*
 * Pins down the text side of start-up with tables of inputs and expected results. A UTF-16 command
 * line is split into UTF-8 arguments, and such a list is then either rendered as one bracketed
 * string by argument_list_text or turned into a Mode by mode_for. The usage text is checked by its
 * shape, not word for word. The cases share no state, so a row can be added or moved freely.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "main/command_line.hpp"
#include "util/utf8.hpp"

namespace vorflux {
namespace {

using Args = std::vector<std::string>;

// The first token is the program path and is dropped, so an empty line and a lone program name
// both give no arguments. Before a quote, backslashes count in pairs: three and a quote give one
// backslash and a literal quote, while two and a quote give one backslash and switch quoting on,
// which is why the blank in "b c" stays inside the argument.
TEST(SplitCommandLine, FollowsTheRunTimeRules) {
  struct Case {
    std::u16string line;
    Args args;
  } cases[] = {
      {u"", {}},
      {u"vorflux.exe", {}},
      {u"\"C:\\Program Files\\Vorflux\\vorflux.exe\" --tray", {"--tray"}},
      {u"C:\\a\\b\\vorflux.exe --tray extra", {"--tray", "extra"}},
      {u"x \"a b\" c", {"a b", "c"}},
      {u"x a\\\\\\\"b", {"a\\\"b"}},           // three backslashes + quote
      {u"x a\\\\\"b c\"", {"a\\b c"}},          // two backslashes + quote opens quoting
      {u"x a\\b\\\\c", {"a\\b\\\\c"}},          // backslashes without a quote stay
      {u"x \"a\"\"b\"", {"a\"b"}},              // doubled quote inside quotes
      {u"x \"\"", {""}},                        // two quotes alone: one empty argument
      {u"x \"\" y", {"", "y"}},
      {u"x a   \t b  ", {"a", "b"}},            // runs of blanks, trailing blanks
      {u"x \"open", {"open"}},                  // quoting still on at the end
      {u"x \"a b", {"a b"}},
      {u"\"pro gram\"exe rest", {"rest"}},      // quotes toggle inside the program path
      {u"prog\\\"x y\" z", {"z"}},              // a backslash does not escape in the path
      {u"x caf\u00e9", {"caf\xc3\xa9"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split_command_line(c.line), c.args);
  }
}

TEST(SplitCommandLine, UnpairedSurrogateBecomesReplacementCharacter) {
  std::u16string line = u"x a";
  line += char16_t(0xD800);
  // ef bf bd is U+FFFD in UTF-8, so the bad unit is replaced and the "a" before it is kept.
  EXPECT_EQ(split_command_line(line), (Args{"a\xef\xbf\xbd"}));
}

// The explicit length 9 keeps the embedded NUL and the "e" after it; without it the string would
// end at the NUL. "\x1b" and "bell" are separate literals because a hex escape would otherwise
// swallow the "be" as further digits.
TEST(ArgumentListText, QuotesAndEscapes) {
  struct Case {
    Args args;
    const char* text;
  } cases[] = {
      {{}, "[]"},
      {{"--tray"}, "[\"--tray\"]"},
      {{"--tray", "x y"}, "[\"--tray\", \"x y\"]"},
      {{"a\"b\\c"}, R"(["a\"b\\c"])"},
      {{std::string("t\tr\rn\n0\0e", 9)}, R"(["t\tr\rn\n0\0e"])"},
      {{"\x1b" "bell\x7f"}, R"(["\u{1b}bell\u{7f}"])"},
      {{"e\xcc\x81"}, R"(["e\u{301}"])"},       // combining acute accent
      {{"caf\xc3\xa9"}, "[\"caf\xc3\xa9\"]"},   // printable letters unchanged
      {{""}, "[\"\"]"},
  };
  for (const auto& c : cases) EXPECT_EQ(argument_list_text(c.args), c.text);
}

// Characters that do not print (controls, format characters, separators but
// the blank, private use, unassigned) and combining marks are escaped; the
// bidirectional isolates would otherwise reorder how the log line shows.
TEST(ArgumentListText, EscapesWhatDoesNotPrintAndCombiningMarks) {
  struct Case {
    char32_t cp;
    bool escaped;
    const char* what;
  } cases[] = {
      {0x05B0, true, "Mn hebrew point sheva"},
      {0x0591, true, "Mn hebrew accent etnahta"},
      {0x064B, true, "Mn arabic fathatan"},
      {0x0E31, true, "Mn thai mai han-akat"},
      {0x093F, true, "Mc devanagari vowel sign i"},
      {0x20DD, true, "Me enclosing circle"},
      {0x00A0, true, "Zs no-break space"},
      {0x2003, true, "Zs em space"},
      {0x3000, true, "Zs ideographic space"},
      {0x2028, true, "Zl line separator"},
      {0x2029, true, "Zp paragraph separator"},
      {0xE000, true, "Co private use"},
      {0x10FFFD, true, "Co plane 16 private use"},
      {0x0378, true, "Cn unassigned"},
      {0xFFFF, true, "Cn noncharacter"},
      {0x0600, true, "Cf arabic number sign"},
      {0x061C, true, "Cf arabic letter mark"},
      {0x180E, true, "Cf mongolian vowel separator"},
      {0xE0001, true, "Cf language tag"},
      {0x2066, true, "Cf left-to-right isolate"},
      {0x2067, true, "Cf right-to-left isolate"},
      {0x2068, true, "Cf first strong isolate"},
      {0x2069, true, "Cf pop directional isolate"},
      {0x0085, true, "Cc next line"},
      {0x0020, false, "the blank"},
      {0x00E9, false, "Ll e acute"},
      {0x05D0, false, "Lo hebrew alef"},
      {0x0915, false, "Lo devanagari ka"},
      {0x4E00, false, "Lo cjk"},
      {0x00B7, false, "Po middle dot"},
      {0x1F600, false, "So emoji"},
  };
  for (const auto& c : cases) {
    std::string arg = "a";
    // The leading "a" gives a combining mark a letter to attach to and shows that ordinary text
    // before the character stays as it is.
    utf8::append(arg, c.cp);
    const std::string want =
        c.escaped ? fmt::format("[\"a\\u{{{:x}}}\"]", static_cast<std::uint32_t>(c.cp)) : "[\"" + arg + "\"]";
    EXPECT_EQ(argument_list_text({arg}), want) << c.what;
  }
}

// The match is exact: another case, a missing dash, a trailing blank or an empty first argument
// all give usage, while no argument at all gives the window. Later arguments have no say, so
// --tray followed by --version is still tray.
TEST(ModeFor, OnlyTheExactFirstArgumentDecides) {
  struct Case {
    Args args;
    Mode mode;
  } cases[] = {
      {{}, Mode::window},
      {{"--tray"}, Mode::tray},
      {{"--tray", "--version"}, Mode::tray},
      {{"--version"}, Mode::version},
      {{"--selftest"}, Mode::selftest},
      {{"--restore-all"}, Mode::restore_all},
      {{"--TRAY"}, Mode::usage},
      {{"-tray"}, Mode::usage},
      {{"tray"}, Mode::usage},
      {{""}, Mode::usage},
      {{"--restore-all "}, Mode::usage},
  };
  for (const auto& c : cases) {
    // args[0] may not be read on an empty list, hence the "(none)" label.
    EXPECT_EQ(mode_for(c.args), c.mode) << (c.args.empty() ? "(none)" : c.args[0]);
  }
  EXPECT_TRUE(mode_has_window(Mode::window));
  EXPECT_TRUE(mode_has_window(Mode::tray));
  EXPECT_FALSE(mode_has_window(Mode::usage));
  EXPECT_FALSE(mode_has_window(Mode::restore_all));
}

// Six line breaks separate seven lines and none follows the last, so whoever prints the text has
// to add the final one.
TEST(UsageText, HasSevenLinesAndTheGivenLength) {
  EXPECT_EQ(kUsageText.size(), 321u);
  EXPECT_EQ(std::count(kUsageText.begin(), kUsageText.end(), '\n'), 6);
  EXPECT_NE(kUsageText.back(), '\n');
  // The heading and its blank line take 38 characters, so the first description has to start at
  // offset 61, which is column 23 of the first command line. Changing the indentation or the
  // heading moves this.
  EXPECT_EQ(kUsageText.find("open the window"), std::string_view("Vorflux - game performance optimizer\n\n").size() + 23);
}

}  // namespace
}  // namespace vorflux
