/*
 * Decodes and encodes UTF-8. One scanner does the checking for both decoders: decode reports a
 * malformed sequence as length 0, while next turns it into U+FFFD and steps past it, so a caller
 * can either stop or carry on. The encoder replaces the values that the scanner refuses.
 */
#include "util/utf8.hpp"

namespace vorflux::utf8 {
namespace {

// Reads the sequence at s[i]: returns the bytes it takes and sets `valid`.
// For a malformed sequence that is its longest valid prefix, at least 1.
std::size_t scan(std::string_view s, std::size_t i, char32_t& cp, bool& valid) {
  auto byte = [&](std::size_t j) { return static_cast<unsigned char>(s[j]); };
  // The first byte is read without a bounds check, so i must be below s.size().
  const unsigned char b0 = byte(i);
  valid = false;
  if (b0 < 0x80) {
    cp = b0;
    valid = true;
    return 1;
  }
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second byte
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    len = 2;
    cp = b0 & 0x1f;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    len = 3;
    cp = b0 & 0x0f;
    if (b0 == 0xe0) lo = 0xa0;  // no overlong forms
    if (b0 == 0xed) hi = 0x9f;  // no surrogates
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    len = 4;
    cp = b0 & 0x07;
    if (b0 == 0xf0) lo = 0x90;
    if (b0 == 0xf4) hi = 0x8f;  // nothing past U+10FFFF
  } else {
    // 80 to BF are continuation bytes, C0 and C1 could only start overlong forms, and F5 upwards
    // would pass U+10FFFF.
    return 1;
  }
  for (std::size_t k = 1; k < len; ++k) {
    if (i + k >= s.size()) return k;
    const unsigned char b = byte(i + k);
    // The offending byte is not counted, so it can start the next sequence: E2 82 41 returns 2,
    // and 41 is then read as A.
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xbf)) return k;
    // Each continuation byte adds six bits: E2 82 AC builds 0x2, 0x82, then 0x20AC.
    cp = (cp << 6) | (b & 0x3f);
  }
  valid = true;
  return len;
}

}  // namespace

std::size_t decode(std::string_view s, std::size_t i, char32_t& cp) {
  bool valid = false;
  std::size_t n = scan(s, i, cp, valid);
  return valid ? n : 0;
}

char32_t next(std::string_view text, std::size_t& pos) {
  char32_t cp = 0;
  bool valid = false;
  pos += scan(text, pos, cp, valid);
  return valid ? cp : 0xfffd;
}

bool is_valid(std::string_view text) {
  char32_t cp = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t n = decode(text, pos, cp);
    if (n == 0) return false;
    pos += n;
  }
  return true;
}

void append(std::string& out, char32_t c) {
  if ((c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff) c = 0xfffd;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

}  // namespace vorflux::utf8
