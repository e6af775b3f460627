#include <gtest/gtest.h>

#include "games/unicode.hpp"
#include "util/utf8.hpp"

namespace vorflux {
namespace {

TEST(Unicode, DecodesAndReplacesMalformedSequences) {
  struct Case {
    std::string text;
    std::u32string chars;
  };
  const Case cases[] = {
      {"a\xC3\xA9\xE5\x86\x8D\xF0\x9F\x8E\xAE", U"a\u00e9\u518d\U0001f3ae"},
      {"\xff", U"\ufffd"},                  // not a lead byte
      {"\xC3", U"\ufffd"},                  // truncated
      {"\xE5\x86", U"\ufffd"},              // truncated, one replacement
      {"\xC0\xAF", U"\ufffd\ufffd"},        // overlong
      {"\xED\xA0\x80", U"\ufffd\ufffd\ufffd"},  // a surrogate
      {"\xF4\x90\x80\x80", U"\ufffd\ufffd\ufffd\ufffd"},  // past U+10FFFF
      {"\xE5x", U"\ufffdx"},
  };
  for (const Case& c : cases) {
    std::u32string got;
    for (std::size_t pos = 0; pos < c.text.size();) got += utf8::next(c.text, pos);
    EXPECT_EQ(got, c.chars) << c.text;
    bool valid = c.chars.find(U'\ufffd') == std::u32string::npos;
    EXPECT_EQ(utf8::is_valid(c.text), valid) << c.text;
  }
  EXPECT_TRUE(utf8::is_valid("\xEF\xBF\xBD"));  // U+FFFD itself
}

TEST(Unicode, CaseAndProperties) {
  auto upper = [](char32_t c) {
    std::string s;
    unicode::append_upper(s, c);
    return s;
  };
  auto lower = [](char32_t c) {
    std::string s;
    unicode::append_lower(s, c);
    return s;
  };
  EXPECT_EQ(upper(U'\u00df'), "SS");
  EXPECT_EQ(upper(U'\ufb03'), "FFI");
  EXPECT_EQ(upper(U'\u0149'), "\xCA\xBCN");
  EXPECT_EQ(lower(U'\u0130'), "i\xCC\x87");
  EXPECT_EQ(lower(U'\u03a3'), "\xCF\x83");
  EXPECT_EQ(lower(U'\u518d'), "\xE5\x86\x8D");
  EXPECT_TRUE(unicode::is_alnum(U'\u518d'));   // CJK ideograph
  EXPECT_TRUE(unicode::is_alnum(U'\u216b'));   // Roman numeral, Nl
  EXPECT_TRUE(unicode::is_alnum(U'\u00b2'));   // superscript two, No
  EXPECT_TRUE(unicode::is_alnum(U'\u0345'));   // Alphabetic, though a mark
  EXPECT_FALSE(unicode::is_alnum(U'\u2122'));  // trade mark sign
  EXPECT_FALSE(unicode::is_alnum(U'\uff1a'));  // full-width colon
  EXPECT_TRUE(unicode::is_white_space(U'\u3000'));
  EXPECT_FALSE(unicode::is_white_space(U'\u200b'));
}

TEST(Unicode, WholeTexts) {
  // The final sigma rule applies to whole texts.
  EXPECT_EQ(unicode::to_lower("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 \xCE\xA3"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82 \xCF\x83");
  EXPECT_EQ(unicode::to_lower("\xC3\x89" "clair ABC"), "\xC3\xA9" "clair abc");
  EXPECT_EQ(unicode::trim("\xE3\x80\x80 \t a b \xC2\xA0\n"), "a b");
  EXPECT_EQ(unicode::trim("\xE2\x80\x83"), "");
  EXPECT_EQ(unicode::trim("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // zero-width space is no white space
}

}  // namespace
}  // namespace vorflux
