/*
 * Checks that exe_key cuts a path down to what follows its last slash or backslash and lowers only
 * A to Z; a path ending in a separator gives an empty key.
 */
#include <gtest/gtest.h>

#include "util/exe_key.hpp"

namespace vorflux {
namespace {

TEST(ExeKey, TakesTheFileNameAndLowersAsciiOnly) {
  struct Case {
    const char* path;
    const char* key;
  } cases[] = {
      {R"(C:\Games\Foo\FooGame.EXE)", "foogame.exe"},
      {"D:/steam/Bar.exe", "bar.exe"},
      {R"(C:\mixed/slashes\Last.Exe)", "last.exe"},
      {"NoFolder.EXE", "nofolder.exe"},
      {R"(C:\Spiele\ÄPFEL.EXE)", "Äpfel.exe"},  // non-ASCII letters keep their case
      {R"(C:\trailing\)", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(exe_key(c.path), c.key) << c.path;
}

}  // namespace
}  // namespace vorflux
