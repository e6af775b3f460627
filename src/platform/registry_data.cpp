/*
 * Splits a key text into hive and subkey, and converts between stored registry bytes and typed
 * values. Decoding picks a typed form only where encoding would reproduce the same bytes;
 * otherwise type and bytes travel on untouched. Both directions share one string encoder, so the
 * decoder's check matches what is later written.
 */
#include "platform/registry_data.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "util/text.hpp"

namespace vorflux {
namespace {

std::vector<std::uint8_t> utf16le_with_terminator(std::string_view text) {
  std::u16string wide = utf8_to_utf16(text);
  std::vector<std::uint8_t> out;
  out.reserve(wide.size() * 2 + 2);
  for (char16_t u : wide) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

}  // namespace

Result<RegKeyPath> parse_reg_key(std::string_view key) {
  RegKeyPath path;
  if (key.starts_with("HKCU\\")) path.root = RegRoot::current_user;
  else if (key.starts_with("HKLM\\")) path.root = RegRoot::local_machine;
  else return fail(fmt::format("unsupported registry root in {}", key));
  // Both accepted prefixes are 5 characters long: "HKCU\Software" leaves "Software", and "HKCU\"
  // leaves an empty subkey.
  path.subkey = std::string(key.substr(5));
  return path;
}

std::u16string reg_bytes_to_wide(std::span<const std::uint8_t> bytes) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  }
  return out;
}

RegData decode_reg_value(std::uint32_t type, std::span<const std::uint8_t> bytes) {
  if (type == kRegSz) {
    std::string text = utf16_to_utf8(reg_bytes_to_wide(bytes));
    while (!text.empty() && text.back() == '\0') text.pop_back();
    // Bytes 41 00 without a terminator give "A", which encodes back to four bytes, so such a value
    // stays raw.
    std::vector<std::uint8_t> again = utf16le_with_terminator(text);
    // The sizes must be compared first, because std::equal reads as many elements from bytes as
    // again holds.
    if (again.size() == bytes.size() && std::equal(again.begin(), again.end(), bytes.begin())) {
      return RegSz{std::move(text)};
    }
  } else if (type == kRegDword && bytes.size() == 4) {
    // Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of int. Bytes
    // 78 56 34 12 give 0x12345678.
    return RegDword{static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                    (static_cast<std::uint32_t>(bytes[2]) << 16) |
                    (static_cast<std::uint32_t>(bytes[3]) << 24)};
  }
  return RegRaw{type, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

RegBytes encode_reg_value(const RegData& data) {
  if (const auto* d = std::get_if<RegDword>(&data)) {
    std::uint32_t v = d->value;
    return {kRegDword,
            {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
             static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)}};
  }
  if (const auto* s = std::get_if<RegSz>(&data)) return {kRegSz, utf16le_with_terminator(s->value)};
  const auto& raw = std::get<RegRaw>(data);
  return {raw.ty, raw.data};
}

}  // namespace vorflux
