#pragma once
// UTF-8 decoding and encoding, shared by every text the program reads,
// prints or converts.
#include <cstddef>
#include <string>
#include <string_view>

namespace vorflux::utf8 {

// The length of the well-formed sequence at s[i] with its value in `cp`,
// or 0 when the bytes there are not well-formed UTF-8.
std::size_t decode(std::string_view s, std::size_t i, char32_t& cp);

// Decodes the scalar value at `pos` and moves `pos` past it. A malformed or
// truncated sequence gives U+FFFD and moves past its longest valid prefix
// (at least one byte).
char32_t next(std::string_view text, std::size_t& pos);

// True when the whole text is well-formed UTF-8.
bool is_valid(std::string_view text);

// Appends the UTF-8 form of `c` (surrogates and values past U+10FFFF as U+FFFD).
void append(std::string& out, char32_t c);

}  // namespace vorflux::utf8
