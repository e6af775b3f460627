#pragma once
// GUID texts: written as 32 lower-case hex digits 8-4-4-4-12 without braces;
// read in any case, with or without braces and hyphens.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vorflux {

// The Windows GUID layout. As a 128-bit number: data1 is bits 127-96, data2
// 95-80, data3 79-64, data4 63-0 from the most significant byte down.
struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};
  bool operator==(const Guid&) const = default;
};

// Drops every '-', '{' and '}', then reads an optional '+' and one or more hex
// digits as one number that must fit in 128 bits (fewer than 32 digits count
// as padded with leading zeros). Error: "bad GUID {text}".
[[nodiscard]] Result<Guid> parse_guid(std::string_view text);

std::string format_guid(const Guid& guid);

// format_guid(parse_guid(text)): the written form of any accepted text.
[[nodiscard]] Result<std::string> canonical_guid(std::string_view text);

}  // namespace vorflux
