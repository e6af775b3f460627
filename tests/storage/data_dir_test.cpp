/*
 * Checks where resolve_data_dir() looks, in order: VORFLUX_DATA_DIR as it stands, ProgramData with
 * "Vorflux" appended, then the relative "vorflux-data".
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "storage/data_dir.hpp"
#include "support/env_var.hpp"

namespace vorflux {
namespace {

using testing::EnvVar;

TEST(DataDir, FirstVariableThatApplies) {
  {
    EnvVar a("VORFLUX_DATA_DIR", "rel/dir");
    EnvVar b("ProgramData", "/pd");
    EXPECT_EQ(resolve_data_dir(), std::filesystem::path("rel/dir"));
  }
  {
    EnvVar a("VORFLUX_DATA_DIR", std::nullopt);
    EnvVar b("ProgramData", "/pd");
    EXPECT_EQ(resolve_data_dir(), std::filesystem::path("/pd") / "Vorflux");
  }
  {
    EnvVar a("VORFLUX_DATA_DIR", std::nullopt);
    EnvVar b("ProgramData", std::nullopt);
    EXPECT_EQ(resolve_data_dir(), std::filesystem::path("vorflux-data"));
  }
}

#ifndef _WIN32
TEST(DataDir, InvalidUnicodeDoesNotCount) {
  // The byte 0xFF cannot occur in UTF-8, so this variable is passed over as if unset, while 0xC3
  // 0xA9 is a valid two-byte character and ProgramData applies.
  EnvVar a("VORFLUX_DATA_DIR", "bad\xff");
  EnvVar b("ProgramData", "/pd\xc3\xa9");
  EXPECT_EQ(resolve_data_dir(), std::filesystem::path("/pd\xc3\xa9") / "Vorflux");
}
#endif

}  // namespace
}  // namespace vorflux
