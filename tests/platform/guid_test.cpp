/*
 * Checks that GUID text in several spellings is read as one number and written back in a single
 * lower-case form with dashes. Dashes and braces may stand anywhere, one leading plus is allowed,
 * and the digits fill the value from the right.
 */
#include <gtest/gtest.h>

#include "platform/guid.hpp"

namespace vorflux {
namespace {

constexpr const char* kHigh = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";

TEST(Guid, AcceptedFormsReadAsTheSameGuid) {
  auto want = parse_guid(kHigh);
  ASSERT_TRUE(want);
  // The groups of the text are checked against the fields one by one, so swapped bytes would show.
  EXPECT_EQ(want->data1, 0x8c5e7fdau);
  EXPECT_EQ(want->data2, 0xe8bf);
  EXPECT_EQ(want->data3, 0x4a96);
  EXPECT_EQ(want->data4[0], 0x9a);
  EXPECT_EQ(want->data4[7], 0x5c);
  for (const char* text : {"{8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C}",
                           "8c5e7fdae8bf4a969a85a6e23a8c635c", "+8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c",
                           "0008c5e7fdae8bf4a969a85a6e23a8c635c", "8c5e-7fda-{e8bf}4a96-9a85a6e23a8c635c-"}) {
    auto g = parse_guid(text);
    ASSERT_TRUE(g) << text;
    EXPECT_EQ(*g, *want) << text;
  }
  EXPECT_EQ(format_guid(*want), kHigh);
}

TEST(Guid, ShortTextsArePaddedWithLeadingZeros) {
  EXPECT_EQ(canonical_guid("ab").value(), "00000000-0000-0000-0000-0000000000ab");
  EXPECT_EQ(canonical_guid("0").value(), "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(canonical_guid("ffffffffffffffffffffffffffffffff").value(),
            "ffffffff-ffff-ffff-ffff-ffffffffffff");
}

// Text without a single digit is refused, so "-" and "{}" do not read as zero. The last one has 33
// digits and exceeds 128 bits.
TEST(Guid, RejectedTextsQuoteTheInput) {
  for (const char* text : {"", "-", "{}", "+", "++1", "1+", " 8c5e7fda", "8c5e7fdg", "1 2",
                           "caf\xc3\xa9", "1ffffffffffffffffffffffffffffffff"}) {
    auto g = parse_guid(text);
    ASSERT_FALSE(g) << text;
    EXPECT_EQ(g.error(), std::string("bad GUID ") + text);
  }
}

TEST(Guid, ThirtyThreeDigitsFitOnlyWithALeadingZero) {
  EXPECT_TRUE(parse_guid("08c5e7fdae8bf4a969a85a6e23a8c635c"));
  EXPECT_FALSE(parse_guid("18c5e7fdae8bf4a969a85a6e23a8c635c"));
}

}  // namespace
}  // namespace vorflux
