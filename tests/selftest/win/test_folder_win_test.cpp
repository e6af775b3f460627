// The self-test's data folder under Windows: created new, removed without
// entering links.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "selftest/win/selftest_win.hpp"
#include "support/temp_dir.hpp"

namespace vorflux {
namespace {

namespace fs = std::filesystem;

TEST(SelftestTestFolder, AnExistingNameIsRefused) {
  testing::TempDir dir{"selftest-folder"};
  auto host = make_win_selftest_host();
  const fs::path folder = dir.path() / "vorflux-selftest-1";
  // The first call makes the folder. The second meets it and must fail with a text, so a run
  // cannot take over a folder that was there before.
  EXPECT_TRUE(host->create_new_folder(folder));
  auto again = host->create_new_folder(folder);
  ASSERT_FALSE(again);
  EXPECT_FALSE(again.error().empty());
  // A plain file that holds the name blocks creation just as a folder does.
  testing::put_file(dir.path() / "file", "x");
  EXPECT_FALSE(host->create_new_folder(dir.path() / "file"));
}

TEST(SelftestTestFolder, RemovalDeletesLinksNotWhatTheyPointAt) {
  testing::TempDir dir{"selftest-folder"};
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directories(elsewhere / "deep");
  testing::put_file(elsewhere / "deep" / "keep.txt", "mine");
  const fs::path folder = dir.path() / "vorflux-selftest-2";
  fs::create_directories(folder / "sub");
  testing::put_file(folder / "sub" / "journal.json", "{}");
  // A plain DeleteFileW refuses a read-only file, so the removal has to cope with the attribute
  // for the tree to disappear.
  SetFileAttributesW((folder / "sub" / "journal.json").c_str(), FILE_ATTRIBUTE_READONLY);
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  const fs::path link = folder / "sub" / "link";
  // Creating a symbolic link can need a privilege or developer mode. Without it the case is
  // skipped, since a missing right says nothing about the removal.
  if (!CreateSymbolicLinkW(link.c_str(), elsewhere.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivileged)) {
    GTEST_SKIP() << "no folder links here (" << GetLastError() << ")";
  }
  ASSERT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  remove_folder_tree(folder.wstring());
  // GetFileAttributesW gives this value when the path is not found, so the read-only file and the
  // link went too.
  EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(testing::file_text(elsewhere / "deep" / "keep.txt"), "mine");

  // The folder itself replaced by a link: only the link goes.
  ASSERT_TRUE(CreateSymbolicLinkW(folder.c_str(), elsewhere.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivileged));
  // Here the root path is itself the link: listing it would show "deep", so it must be recognised
  // as a link before its contents are visited.
  remove_folder_tree(folder.wstring());
  EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(testing::file_text(elsewhere / "deep" / "keep.txt"), "mine");
}

}  // namespace
}  // namespace vorflux
