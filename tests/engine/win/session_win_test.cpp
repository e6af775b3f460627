// Ending a session when another program holds session.json open.
#include <windows.h>

#include <gtest/gtest.h>

#include "engine/session.hpp"
#include "support/temp_dir.hpp"
#include "engine/undo_store.hpp"
#include "support/fake_ops.hpp"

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

}  // namespace
}  // namespace vorflux
