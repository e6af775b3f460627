#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorflux {

// The whole text is an optional '+' and one or more ASCII digits, at most
// 4294967295: the form of Steam application ids and Windows build numbers.
inline std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xffffffffull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace vorflux
