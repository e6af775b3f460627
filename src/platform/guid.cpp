/*
 * Converts GUID texts to the Windows layout and back by way of one 128-bit number, so that
 * different spellings of a GUID end up as the same text.
 */
#include "platform/guid.hpp"

#include <fmt/format.h>

namespace vorflux {

Result<Guid> parse_guid(std::string_view text) {
  auto bad = [&] { return fail(fmt::format("bad GUID {}", text)); };
  std::string digits;
  digits.reserve(text.size());
  for (char c : text) {
    if (c != '-' && c != '{' && c != '}') digits += c;
  }
  std::string_view rest = digits;
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return bad();
  unsigned __int128 value = 0;
  for (char c : rest) {
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return bad();
    // Tests the top four bits, not the digit count, so extra leading zeros are accepted while a
    // 33rd significant digit is refused.
    if ((value >> 124) != 0) return bad();  // one more digit would not fit
    value = (value << 4) | digit;
  }
  Guid g;
  g.data1 = static_cast<std::uint32_t>(value >> 96);
  g.data2 = static_cast<std::uint16_t>(value >> 80);
  g.data3 = static_cast<std::uint16_t>(value >> 64);
  for (int i = 0; i < 8; ++i) {
    // Shifts run from 56 for the first byte down to 0 for the last.
    g.data4[static_cast<size_t>(i)] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
  }
  return g;
}

std::string format_guid(const Guid& g) {
  const auto& d = g.data4;
  return fmt::format("{:08x}-{:04x}-{:04x}-{:02x}{:02x}-{:02x}{:02x}{:02x}{:02x}{:02x}{:02x}",
                     g.data1, g.data2, g.data3, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

// For example, "{ABCD}" becomes 00000000-0000-0000-0000-00000000abcd.
Result<std::string> canonical_guid(std::string_view text) {
  auto g = parse_guid(text);
  if (!g) return fail(g.error());
  return format_guid(*g);
}

}  // namespace vorflux
