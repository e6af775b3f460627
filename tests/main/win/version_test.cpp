/*
 * Runs vorflux.exe with --version and expects exit code 0 and nothing but the version line.
 */
#include <gtest/gtest.h>

#include "support/win/run.hpp"

namespace vorflux::testing {
namespace {

TEST(VorfluxExe, VersionPrintsTheVersionLine) {
  RunResult r = run_program(L"vorflux.exe", {L"--version"});
  EXPECT_EQ(r.exit_code, 0u);
  EXPECT_EQ(r.out, "Vorflux 0.1.147\n");
}

}  // namespace
}  // namespace vorflux::testing
