/*
 * Checks the order in which the data folder is chosen: VORFLUX_DATA_DIR as it stands, then a
 * Vorflux folder below ProgramData, then a relative fallback. Each case sets both variables
 * through scoped objects, so that the machine's own values cannot leak in.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/data_dir.hpp"

namespace vorflux {
namespace {

// Sets or removes an environment variable for one test and puts it back.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied before the change, because the pointer from getenv may not survive it.
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~EnvVar() { set(old_); }

 private:
  void set(const std::optional<std::string>& v) {
#ifdef _WIN32
    // On Windows "NAME=" removes the variable, so no value and an empty value act alike here.
    std::string entry = name_ + "=" + v.value_or("");
    _putenv(entry.c_str());
#else
    if (v) setenv(name_.c_str(), v->c_str(), 1);
    else unsetenv(name_.c_str());
#endif
  }
  std::string name_;
  std::optional<std::string> old_;
};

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
  // The byte 0xFF never occurs in UTF-8, so this value is passed over; the two bytes below form a
  // valid character.
  EnvVar a("VORFLUX_DATA_DIR", "bad\xff");
  EnvVar b("ProgramData", "/pd\xc3\xa9");
  EXPECT_EQ(resolve_data_dir(), std::filesystem::path("/pd\xc3\xa9") / "Vorflux");
}
#endif

}  // namespace
}  // namespace vorflux
