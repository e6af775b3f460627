#pragma once
// ASCII-only comparisons used by game matching (other bytes compare exactly).
#include <cstdint>
#include <optional>
#include <string_view>

#include "util/decimal.hpp"

namespace vorflux {

inline char ascii_lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Equal apart from the letter case of A to Z; texts of different byte
// lengths are never equal.
inline bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower_char(a[i]) != ascii_lower_char(b[i])) return false;
  }
  return true;
}

// A Steam application id: an optional '+' and decimal digits, at most 4294967295.
inline std::optional<std::uint32_t> parse_app_id(std::string_view text) { return parse_decimal_u32(text); }

}  // namespace vorflux
