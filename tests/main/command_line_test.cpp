#include <gtest/gtest.h>

#include "main/command_line.hpp"

namespace vorflux {
namespace {

using Args = std::vector<std::string>;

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
  EXPECT_EQ(split_command_line(line), (Args{"a\xef\xbf\xbd"}));
}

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
    EXPECT_EQ(mode_for(c.args), c.mode) << (c.args.empty() ? "(none)" : c.args[0]);
  }
  EXPECT_TRUE(mode_has_window(Mode::window));
  EXPECT_TRUE(mode_has_window(Mode::tray));
  EXPECT_FALSE(mode_has_window(Mode::usage));
  EXPECT_FALSE(mode_has_window(Mode::restore_all));
}

TEST(UsageText, HasSevenLinesAndTheGivenLength) {
  EXPECT_EQ(kUsageText.size(), 321u);
  EXPECT_EQ(std::count(kUsageText.begin(), kUsageText.end(), '\n'), 6);
  EXPECT_NE(kUsageText.back(), '\n');
  EXPECT_EQ(kUsageText.find("open the window"), std::string_view("Vorflux - game performance optimizer\n\n").size() + 23);
}

}  // namespace
}  // namespace vorflux
