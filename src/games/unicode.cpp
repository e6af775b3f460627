/*
 * Answers questions about characters and changes case in UTF-8 text by looking up generated
 * tables, with shortcuts for ASCII. Lowering a whole text decodes it to code points first, because
 * the sigma rule has to look both ways, and then appends each mapping back as UTF-8. Trimming only
 * moves two ends over the caller's bytes, so its result is a view that must not outlive the input.
 * Nothing here keeps state between calls.
 */
#include "games/unicode.hpp"

#include <algorithm>
#include <vector>

#include "util/printable.hpp"
#include "util/unicode_tables.hpp"
#include "util/utf8.hpp"

namespace vorflux::unicode {
namespace {

// Appends the mapping of `c` from `map`, or `c` itself when it has none.
void append_mapped(std::string& out, std::span<const tables::CaseEntry> map, char32_t c) {
  // A binary search, so the map must be sorted by cp. It lands on the first entry not below c,
  // which may be another character or the end.
  auto it = std::lower_bound(map.begin(), map.end(), c,
                             [](const tables::CaseEntry& e, char32_t v) { return e.cp < v; });
  if (it == map.end() || it->cp != c) {
    utf8::append(out, c);
    return;
  }
  // With the top bit clear, `to` is the mapped code point itself. With it set, bits 24 to 30 hold
  // a length and the low 24 bits a start in the pool: 0x82000005 appends pool[5] and pool[6].
  if ((it->to & 0x80000000u) == 0) {
    utf8::append(out, it->to);
    return;
  }
  std::size_t len = (it->to >> 24) & 0x7f;
  std::size_t start = it->to & 0xffffff;
  for (std::size_t i = 0; i < len; ++i) utf8::append(out, tables::pool[start + i]);
}

}  // namespace

bool is_alnum(char32_t c) {
  // Setting bit 0x20 moves ASCII capitals onto the small letters, so one range test serves both:
  // 'A' (0x41) becomes 0x61, while '@' (0x40) becomes 0x60 and stays outside.
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  return in_ranges(tables::alnum, c);
}

bool is_cased(char32_t c) { return in_ranges(tables::cased, c); }

bool is_case_ignorable(char32_t c) { return in_ranges(tables::case_ignorable, c); }

bool is_white_space(char32_t c) {
  // The White_Space property: a short list that has not changed in years.
  switch (c) {
    case 0x09: case 0x0a: case 0x0b: case 0x0c: case 0x0d: case 0x20:
    case 0x85: case 0xa0: case 0x1680: case 0x2028: case 0x2029: case 0x202f:
    case 0x205f: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200a;
  }
}

void append_lower(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return;
  }
  append_mapped(out, tables::lower, c);
}

void append_upper(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return;
  }
  append_mapped(out, tables::upper, c);
}

std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  // Pure ASCII text needs no decoding; a single byte of 0x80 or above sends the whole text down
  // the slower path.
  bool ascii = std::all_of(text.begin(), text.end(),
                           [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
  if (ascii) {
    for (char ch : text) out += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
    return out;
  }
  std::vector<char32_t> chars;
  while (pos < text.size()) chars.push_back(utf8::next(text, pos));
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    // For 'A', capital sigma, space, `before` is true and `after` false, so 0x03c2 is written. A
    // lone sigma has nothing before it and takes the ordinary mapping below.
    if (c == 0x03a3) {
      // Final sigma: a cased letter before (case-ignorables skipped), and no
      // cased letter after (case-ignorables skipped).
      std::size_t j = i;
      while (j > 0 && is_case_ignorable(chars[j - 1])) --j;
      bool before = j > 0 && is_cased(chars[j - 1]);
      std::size_t k = i + 1;
      while (k < chars.size() && is_case_ignorable(chars[k])) ++k;
      bool after = k < chars.size() && is_cased(chars[k]);
      if (before && !after) {
        utf8::append(out, 0x03c2);
        continue;
      }
    }
    append_lower(out, c);
  }
  return out;
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    // Decodes with a copy of the position, so begin stays at the first character that is kept.
    std::size_t p = begin;
    if (!is_white_space(utf8::next(text, p))) break;
    begin = p;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    // Steps back over continuation bytes (10xxxxxx), never past begin and to at most four bytes,
    // the longest UTF-8 character.
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xc0) == 0x80 &&
           end - start < 4) {
      --start;
    }
    std::size_t p = start;
    char32_t c = utf8::next(text, p);
    // When the decoder does not stop exactly at end, the tail is not one whole character and is
    // kept. U+3000 is the bytes E3 80 80: start steps back two, p reaches end and all three bytes
    // go.
    if (p != end || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace vorflux::unicode
