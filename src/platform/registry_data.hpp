#pragma once
// The portable half of the registry operations: which hive a key text names,
// and how stored bytes map onto RegData and back.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/records.hpp"
#include "util/result.hpp"

namespace vorflux {

inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

enum class RegRoot { current_user, local_machine };

struct RegKeyPath {
  RegRoot root = RegRoot::current_user;
  std::string subkey;  // may be empty: the hive's root
  bool operator==(const RegKeyPath&) const = default;
};

// Accepts exactly "HKCU\..." or "HKLM\..."; anything else fails with
// "unsupported registry root in {key}".
[[nodiscard]] Result<RegKeyPath> parse_reg_key(std::string_view key);

// Pairs of bytes as little-endian 16-bit units; a trailing odd byte is dropped.
std::u16string reg_bytes_to_wide(std::span<const std::uint8_t> bytes);

// The read-back rule: REG_SZ becomes Sz only when the text encodes back to
// exactly these bytes (UTF-16LE plus one zero unit); REG_DWORD of 4 bytes
// becomes Dword; everything else is Raw with the bytes unchanged.
RegData decode_reg_value(std::uint32_t type, std::span<const std::uint8_t> bytes);

// The type and bytes reg_write stores for `data`: Sz as UTF-16LE with one
// zero unit, Dword as 4 bytes little-endian, Raw unchanged.
struct RegBytes {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> bytes;
  bool operator==(const RegBytes&) const = default;
};
RegBytes encode_reg_value(const RegData& data);

}  // namespace vorflux
