// Test runner entry. A test may start a copy of this executable as a child
// process; the child finds its job through tests/support/child.hpp.
#include <gtest/gtest.h>

#include "support/child.hpp"

int main(int argc, char** argv) {
  if (auto code = vorflux::testing::run_child_mode(argc, argv)) return *code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
