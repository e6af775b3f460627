// Picking a game type stores it for the executable's file name, saves and
// sends recheck, also when it is the genre already shown.
#include "ui/game_type_picker.hpp"

#include <gtest/gtest.h>

#include "engine/config.hpp"
#include "ui/ui_rig.hpp"

namespace vorflux {
namespace {

using testing::UiRig;

// The key is what follows the last slash or backslash, with only ASCII letters lowered:
// C:\Games\Shooter\Game.EXE is stored as game.exe, and a bare name is used whole.
TEST(GameTypePicker, StoresTheKeySavesAndRechecks) {
  struct Case {
    const char* path;
    const char* key;
  };
  const Case cases[] = {
      {R"(C:\Games\Shooter\Game.EXE)", "game.exe"},
      {"/mnt/games/Run.exe", "run.exe"},
      {"Bare.Exe", "bare.exe"},
      {"C:\\Spiele\\\xC3\x84rger.EXE", "\xC3\x84rger.exe"},  // non-ASCII letters keep their case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A new rig for each case keeps the map at exactly one entry and the recheck count at one.
    UiRig rig;
    pick_game_type_action(rig.ui, c.path, Genre::racing);
    EXPECT_EQ(rig.config().user_genres, (std::map<std::string, Genre>{{c.key, Genre::racing}}));
    EXPECT_EQ(rig.rechecks(), 1);
    // Reading the settings back from the rig's folder proves that the pick reached the disk and
    // not just memory.
    auto saved = load_config(rig.dir.path());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->user_genres.at(c.key), Genre::racing);
    EXPECT_FALSE(rig.ui.notice);
  }
}

TEST(GameTypePicker, TheCurrentGenreAgainStillSavesAndRechecks) {
  UiRig rig;
  pick_game_type_action(rig.ui, R"(C:\g\game.exe)", Genre::moba);
  EXPECT_EQ(rig.rechecks(), 1);
  pick_game_type_action(rig.ui, R"(D:\other\GAME.exe)", Genre::moba);
  // One again, not two: rechecks() gives what was sent since it was last asked. The other folder
  // and casing still lead to the same key.
  EXPECT_EQ(rig.rechecks(), 1);
  pick_game_type_action(rig.ui, R"(D:\other\GAME.exe)", Genre::mmo);  // replaces the earlier pick
  EXPECT_EQ(rig.rechecks(), 1);
  EXPECT_EQ(rig.config().user_genres, (std::map<std::string, Genre>{{"game.exe", Genre::mmo}}));
}

TEST(GameTypePicker, AFailedSaveKeepsThePickAndStillRechecks) {
  UiRig rig;
  rig.block_config_saves();
  pick_game_type_action(rig.ui, R"(C:\g\game.exe)", Genre::sandbox);
  EXPECT_EQ(rig.config().user_genres.at("game.exe"), Genre::sandbox);
  EXPECT_EQ(rig.rechecks(), 1);
  EXPECT_FALSE(rig.notice_ok());
  // rfind with position 0 matches only at the start, so the reason after the prefix is left open.
  EXPECT_EQ(rig.notice_text().rfind("Could not save settings: ", 0), 0u) << rig.notice_text();
}

}  // namespace
}  // namespace vorflux
