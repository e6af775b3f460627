/*
 * Checks how per-game tweaks are remembered, forgotten and restored. The functions under test work
 * on a PerGame store, an in-memory list of entries backed by per_game.json in a temporary folder,
 * while FakeOps plays the registry and fails on request. An entry holds a tweak id, an executable
 * key and the prior state needed to undo the change, and later entries are newer. The tests follow
 * memory, file and fake registry together, since a failed undo or a failed save must leave them in
 * a defined state.
 */
#include <gtest/gtest.h>

#include "engine/printers.hpp"
#include "support/temp_dir.hpp"
#include "engine/test_catalog.hpp"
#include "engine/undo_store.hpp"
#include "pergame/per_game.hpp"
#include "support/fake_ops.hpp"

namespace vorflux {
namespace {

using testing::FakeOp;
using testing::FakeOps;
using testing::kDxPrefs;
using testing::kPerfKey;
namespace fs = std::filesystem;

prior::Registry gpu_prior(std::string path, std::optional<RegData> old = std::nullopt) {
  return prior::Registry{kDxPrefs, std::move(path), std::move(old)};
}

class PerGameTest : public ::testing::Test {
 protected:
  FakeOps ops;
  testing::TempDir dir;
  PerGame store{{}, dir.path()};
  std::vector<Tweak> tweaks = testing::test_catalog().tweak;

  // Reads the file afresh, so comparing the result with store.entries shows whether the last
  // change was saved.
  std::vector<PerGameEntry> on_disk() { return load_per_game(dir.path(), tweaks).entries; }
};

TEST_F(PerGameTest, RememberMatchesByExecutableKey) {
  ASSERT_TRUE(remember_per_game(store, "laptop_fast_gpu", "C:\\Games\\Game.EXE", gpu_prior("C:\\Games\\Game.EXE")));
  // The key is the lower-cased file name, while the full path survives in the prior as the
  // registry value name.
  const std::vector<PerGameEntry> expected{{"laptop_fast_gpu", "game.exe", gpu_prior("C:\\Games\\Game.EXE")}};
  EXPECT_EQ(store.entries, expected);
  EXPECT_EQ(on_disk(), expected);
  EXPECT_TRUE(has_per_game(store.entries, "laptop_fast_gpu", "D:/Other/GAME.exe"));
  EXPECT_TRUE(has_per_game(store.entries, "laptop_fast_gpu", "game.exe"));
  EXPECT_FALSE(has_per_game(store.entries, "Laptop_fast_gpu", "game.exe"));
  EXPECT_FALSE(has_per_game(store.entries, "laptop_fast_gpu", "game.exe.bak"));

  // A folder holding the temporary file's name makes the save fail; the new entry must then not
  // stay in memory either.
  fs::create_directories(dir / "per_game.json.tmp");
  auto r = remember_per_game(store, "laptop_fast_gpu", "C:\\B\\b.exe", gpu_prior("C:\\B\\b.exe"));
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("cannot write ")) << r.error();
  EXPECT_EQ(store.entries, expected);
}

TEST_F(PerGameTest, ForgetUndoesTheNewestMatch) {
  ops.put_reg(kDxPrefs, "C:\\G\\game.exe", RegSz{"GpuPreference=2;"});
  // Two entries match game.exe. Undoing the second deletes the value, while undoing the first
  // would write GpuPreference=1, so the registry shows which one was taken.
  store.entries = {{"laptop_fast_gpu", "game.exe", gpu_prior("C:\\G\\game.exe", RegData{RegSz{"GpuPreference=1;"}})},
                   {"laptop_fast_gpu", "game.exe", gpu_prior("C:\\G\\game.exe")},
                   {"game_priority_high", "game.exe", prior::Registry{kPerfKey, "CpuPriorityClass", std::nullopt}}};
  forget_per_game(store, ops, "laptop_fast_gpu", "X:\\game.exe");
  EXPECT_EQ(store.entries.size(), 2u);
  EXPECT_EQ(ops.get_reg(kDxPrefs, "C:\\G\\game.exe"), std::nullopt);  // the newer one: no value before
  EXPECT_EQ(on_disk(), store.entries);

  // A lasting kind whose undo fails stays, and nothing is saved.
  ops.fail(FakeOp::reg_write, "write registry value failed (5)");
  forget_per_game(store, ops, "laptop_fast_gpu", "game.exe");
  EXPECT_EQ(store.entries.size(), 2u);
  // With the file removed, a save would bring it back, so its absence proves that a forget without
  // a match writes nothing.
  fs::remove(dir / "per_game.json");
  forget_per_game(store, ops, "nothing_like_it", "game.exe");
  EXPECT_FALSE(fs::exists(dir / "per_game.json"));

  // A passing kind goes even when its undo failed.
  store.entries.push_back({"keep_awake", "game.exe", prior::KeepAwake{}});
  ops.fail(FakeOp::keep_awake_request, "cannot change sleep settings");
  forget_per_game(store, ops, "keep_awake", "game.exe");
  EXPECT_EQ(store.entries.size(), 2u);
  EXPECT_TRUE(fs::exists(dir / "per_game.json"));
}

TEST_F(PerGameTest, RestoreAllKeepsFailuresAndReportsThem) {
  EXPECT_TRUE(restore_per_game(store, ops).empty());
  EXPECT_EQ(testing::file_text(dir / "per_game.json"), "{\n  \"entries\": []\n}");

  ops.put_reg(kDxPrefs, "C:\\A\\a.exe", RegSz{"GpuPreference=2;"});
  ops.put_reg(kDxPrefs, "C:\\B\\b.exe", RegSz{"GpuPreference=2;"});
  // Undoing a.exe deletes a value, so the write failure does not touch it; b.exe and c.exe have
  // old data to write back and fail. Errors come newest first, but the kept entries stay in their
  // old order.
  store.entries = {{"laptop_fast_gpu", "a.exe", gpu_prior("C:\\A\\a.exe")},
                   {"laptop_fast_gpu", "b.exe", gpu_prior("C:\\B\\b.exe", RegData{RegDword{1}})},
                   {"laptop_fast_gpu", "c.exe", gpu_prior("C:\\C\\c.exe", RegData{RegDword{1}})}};
  ops.fail(FakeOp::reg_write, "write registry value failed (5)");
  auto errors = restore_per_game(store, ops);
  EXPECT_EQ(errors, (std::vector<std::string>{"laptop_fast_gpu (c.exe): write registry value failed (5)",
                                              "laptop_fast_gpu (b.exe): write registry value failed (5)"}));
  ASSERT_EQ(store.entries.size(), 2u);
  EXPECT_EQ(store.entries[0].exe, "b.exe");
  EXPECT_EQ(store.entries[1].exe, "c.exe");
  EXPECT_EQ(on_disk(), store.entries);
  EXPECT_EQ(ops.get_reg(kDxPrefs, "C:\\A\\a.exe"), std::nullopt);

  ops.clear_failures();
  // Now the undos succeed and only the save fails: the entries still leave memory, and the single
  // error is about the file.
  fs::create_directories(dir / "per_game.json.tmp");
  auto save_failed = restore_per_game(store, ops);
  ASSERT_EQ(save_failed.size(), 1u);
  EXPECT_TRUE(save_failed[0].starts_with("could not update per_game.json: cannot write ")) << save_failed[0];
  EXPECT_TRUE(store.entries.empty());
}

}  // namespace
}  // namespace vorflux
