/*
 * Checks the byte-level rules for registry values and the parsing of key strings, using literal
 * data only, with no registry access. Decoding and encoding are tested as a pair: a value gets a
 * typed form only when encoding that form gives the stored bytes back, and otherwise stays a
 * RegRaw that carries its type number and bytes. Text is UTF-16 little-endian on the stored side
 * and UTF-8 on the typed side.
 */
#include <gtest/gtest.h>

#include "platform/registry_data.hpp"

namespace vorflux {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The root is matched by case and needs its backslash, so "HKCU\" with nothing after it parses to
// an empty subkey while "HKCU" is refused. The error repeats the key exactly as given.
TEST(RegistryKey, OnlyTheTwoShortUpperCaseRootsAreAccepted) {
  EXPECT_EQ(parse_reg_key("HKCU\\").value(), (RegKeyPath{RegRoot::current_user, ""}));
  EXPECT_EQ(parse_reg_key("HKLM\\SOFTWARE\\Microsoft").value(),
            (RegKeyPath{RegRoot::local_machine, "SOFTWARE\\Microsoft"}));
  for (const char* key : {"hkcu\\Software", "HKEY_CURRENT_USER\\Software", "HKCU", "HKCR\\x", "",
                          "HKU\\x", "HKLM/x", "Hkcu\\x"}) {
    auto r = parse_reg_key(key);
    ASSERT_FALSE(r) << key;
    EXPECT_EQ(r.error(), std::string("unsupported registry root in ") + key);
  }
}

TEST(RegistryData, ReadBackRule) {
  // Only abc1 ends in exactly one terminator, the form that encoding a RegSz produces. Decoded as
  // RegSz, the 6 bytes of abc0 or the 10 of abc2 would both be written back as 8.
  const Bytes abc1 = {'a', 0, 'b', 0, 'c', 0, 0, 0};
  const Bytes abc0 = {'a', 0, 'b', 0, 'c', 0};
  const Bytes abc2 = {'a', 0, 'b', 0, 'c', 0, 0, 0, 0, 0};
  const Bytes odd = {'a', 0, 0, 0, 7};
  // The unit 0xD800 has no partner, so it has no valid UTF-8 form and the value must stay raw.
  const Bytes lone_surrogate = {0x00, 0xD8, 0, 0};
  const Bytes e_acute = {0xE9, 0x00, 0, 0};
  // The units 0xD83D and 0xDE00 form a pair for U+1F600, which takes four bytes in UTF-8.
  const Bytes emoji = {0x3D, 0xD8, 0x00, 0xDE, 0, 0};
  struct Case {
    std::uint32_t type;
    Bytes bytes;
    RegData want;
  } cases[] = {
      {kRegSz, abc1, RegSz{"abc"}},
      {kRegSz, abc0, RegRaw{kRegSz, abc0}},
      {kRegSz, abc2, RegRaw{kRegSz, abc2}},
      {kRegSz, {}, RegRaw{kRegSz, {}}},
      {kRegSz, {0, 0}, RegSz{""}},
      {kRegSz, odd, RegRaw{kRegSz, odd}},
      {kRegSz, lone_surrogate, RegRaw{kRegSz, lone_surrogate}},
      {kRegSz, e_acute, RegSz{"\xc3\xa9"}},
      {kRegSz, emoji, RegSz{"\xf0\x9f\x98\x80"}},
      {kRegDword, {1, 2, 3, 4}, RegDword{0x04030201}},
      {kRegDword, {1, 0, 0, 0, 0, 0, 0, 0}, RegRaw{kRegDword, {1, 0, 0, 0, 0, 0, 0, 0}}},
      {kRegDword, {1, 0}, RegRaw{kRegDword, {1, 0}}},
      {kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}, RegRaw{kRegQword, {1, 0, 0, 0, 0, 0, 0, 0}}},
      {kRegExpandSz, abc1, RegRaw{kRegExpandSz, abc1}},
      {kRegMultiSz, {'a', 0, 0, 0, 0, 0}, RegRaw{kRegMultiSz, {'a', 0, 0, 0, 0, 0}}},
      {kRegBinary, {}, RegRaw{kRegBinary, {}}},
      {5, {0, 0, 0, 1}, RegRaw{5, {0, 0, 0, 1}}},  // big-endian DWORD
  };
  for (const auto& c : cases) {
    RegData got = decode_reg_value(c.type, c.bytes);
    EXPECT_EQ(got, c.want) << "type " << c.type << " size " << c.bytes.size();
    // Whatever was read encodes back to the stored type and bytes.
    EXPECT_EQ(encode_reg_value(got), (RegBytes{c.type, c.bytes})) << "type " << c.type;
  }
}

TEST(RegistryData, WriteForms) {
  EXPECT_EQ(encode_reg_value(RegSz{""}), (RegBytes{kRegSz, {0, 0}}));
  EXPECT_EQ(encode_reg_value(RegDword{0xFFFFFFFF}), (RegBytes{kRegDword, {255, 255, 255, 255}}));
  // Raw bytes are written as they are: no terminator is added even though the type is a string.
  EXPECT_EQ(encode_reg_value(RegRaw{kRegSz, {'a', 0}}), (RegBytes{kRegSz, {'a', 0}}));
}

TEST(RegistryData, BytesToWideDropsAnOddLastByte) {
  // Five bytes give the two units 0x0041 and 0xD800, and the fifth byte is dropped. The lone
  // surrogate passes through, since nothing is converted to UTF-8 here.
  EXPECT_EQ(reg_bytes_to_wide(Bytes{0x41, 0x00, 0x00, 0xD8, 0x42}), std::u16string(u"A\xD800"));
  EXPECT_EQ(reg_bytes_to_wide(Bytes{}), u"");
}

}  // namespace
}  // namespace vorflux
