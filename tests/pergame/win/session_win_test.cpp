// Ending a session when another program holds session.json open.
#include <windows.h>

#include <gtest/gtest.h>

#include "engine/test_catalog.hpp"
#include "engine/undo_store.hpp"
#include "pergame/session.hpp"
#include "platform/system_folders.hpp"
#include "support/fake_ops.hpp"
#include "support/temp_dir.hpp"
#include "util/win/win_util.hpp"

namespace vorflux {
namespace {

namespace fs = std::filesystem;

TEST(SessionOnWindows, AFileThatCannotBeDeletedIsEmptied) {
  testing::FakeOps ops;
  testing::TempDir dir;
  const std::vector<Entry> entries{{"keep_awake", prior::KeepAwake{}}};
  ASSERT_TRUE(save_session(dir.path(), entries).has_value());
  // Shared for reading and writing, not for deleting: neither a delete nor
  // a rename over it works, writing into it does.
  HANDLE held = CreateFileW((dir / "session.json").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(restore_session(ops, dir.path(), entries).empty());
  CloseHandle(held);
  EXPECT_EQ(testing::file_text(dir / "session.json"), "[]");
  EXPECT_EQ(load_session(dir.path(), {}), std::vector<Entry>{});
}

TEST(SessionOnWindows, TheWindowsFolderComesFromTheSystem) {
  wchar_t buffer[MAX_PATH + 1];
  const UINT n = GetSystemWindowsDirectoryW(buffer, MAX_PATH + 1);
  ASSERT_GT(n, 0u);
  std::wstring expected(buffer, n);
  while (!expected.empty() && expected.back() == L'\\') expected.pop_back();
  EXPECT_EQ(windows_folder(), win::narrow(expected));
}

// Launch priority goes by file name alone, machine-wide: a game named like
// a program of the system folders never gets one.
TEST(SessionOnWindows, NoLaunchPriorityForNamesOfSystemPrograms) {
  EXPECT_TRUE(is_system_program_name("notepad.exe"));  // System32 and the Windows folder
  EXPECT_TRUE(is_system_program_name("NOTEPAD.EXE"));
  EXPECT_TRUE(is_system_program_name("cmd.exe"));
  EXPECT_FALSE(is_system_program_name("vorflux-no-such-game.exe"));

  Catalog catalog = testing::test_catalog();
  Config config = default_config();
  config.preset = "none";
  config.overrides["game_priority_high"] = true;
  struct Case {
    const char* path;
    bool fallback;
  };
  for (const Case c : {Case{"D:\\Games\\notepad.exe", false}, Case{"D:\\Games\\Cmd.EXE", false},
                       Case{"D:\\Games\\vorflux-no-such-game.exe", true}}) {
    SCOPED_TRACE(c.path);
    testing::FakeOps ops;
    testing::TempDir dir;
    ops.add_process(4242, "game.exe");
    ops.fail(testing::FakeOp::set_priority, "cannot change priority: Access is denied.");
    PerGame per_game{{}, dir.path()};
    const Detection game{DetectionVerdict::game, "Game", c.path, DetectedBy::known_game, std::nullopt};
    GameSession s = apply_session_tweaks(ops, catalog.tweak, config, dir.path(), per_game, game, 4242);
    ASSERT_EQ(s.optimizations.size(), 1u);
    EXPECT_EQ(s.optimizations[0].skipped.has_value(), !c.fallback);
    EXPECT_EQ(per_game.entries.size(), c.fallback ? 1u : 0u);
    EXPECT_EQ(ops.change_count(testing::FakeOp::reg_write), c.fallback ? 1 : 0);
  }
}

}  // namespace
}  // namespace vorflux
