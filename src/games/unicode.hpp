#pragma once
// The little of Unicode that game names need: letters and digits, full case
// mappings and white space, over UTF-8 texts. Tables are generated from the
// Unicode Character Database at build time; no ICU.
#include <cstddef>
#include <string>
#include <string_view>

namespace vorflux::unicode {

// Letter or digit: the Alphabetic property, or general category Nd, Nl or No.
bool is_alnum(char32_t c);
bool is_cased(char32_t c);
bool is_case_ignorable(char32_t c);
// The White_Space property.
bool is_white_space(char32_t c);

// Append the full case mapping of one character (one or more characters).
void append_lower(std::string& out, char32_t c);
void append_upper(std::string& out, char32_t c);

// A whole text in lower case by the full rules, with the final-sigma rule
// (a capital sigma at the end of a word becomes the final form).
std::string to_lower(std::string_view text);

// Removes White_Space characters from both ends.
std::string_view trim(std::string_view text);

}  // namespace vorflux::unicode
