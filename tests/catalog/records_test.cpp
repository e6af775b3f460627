/*
 * Checks that PriorityClass compares by rank; by the Windows constants, above_normal (0x8000)
 * would exceed high (0x80).
 */
#include <gtest/gtest.h>

#include "catalog/records.hpp"

namespace vorflux {
namespace {

TEST(PriorityClassOrder, FollowsTheListedOrderNotTheWindowsNumbers) {
  EXPECT_LT(PriorityClass::above_normal, PriorityClass::high);
  EXPECT_LT(PriorityClass::idle, PriorityClass::below_normal);
}

}  // namespace
}  // namespace vorflux
