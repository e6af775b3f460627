/*
 * Checks the text of a log line and how lines are added to vorflux.log: missing folders are
 * created, an oversized log is started afresh, and a path that cannot be used is ignored without
 * an error. The tests write real files in the temporary folder and read them back byte for byte.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/log.hpp"
#include "storage/file_io.hpp"

namespace vorflux {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are in the file. A missing file reads as an empty string.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests of this fixture do not share a folder. It is
    // removed first in case an earlier run left it behind.
    dir_ = fs::temp_directory_path() /
           ("vorflux-log-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(LogFile, LineFormat) {
  EXPECT_EQ(log_line_text(1700000000, "Vorflux 0.1.147 started []"),
            "[1700000000] Vorflux 0.1.147 started []\n");
  EXPECT_EQ(log_line_text(0, ""), "[0] \n");
}

TEST_F(LogFile, AppendsAndCreatesMissingFolders) {
  fs::path data = dir_ / "a" / "b";
  append_log_line(data, "one", 1);
  append_log_line(data, "caf\xc3\xa9", 2);
  EXPECT_EQ(read_all(data / "vorflux.log"), "[1] one\n[2] caf\xc3\xa9\n");
}

TEST_F(LogFile, RestartsOnlyWhenLargerThanTheLimit) {
  fs::create_directories(dir_);
  // The limit itself is still allowed; one byte more makes the log start again with only the new
  // line.
  for (std::uintmax_t size : {kLogRestartSize, kLogRestartSize + 1}) {
    { std::ofstream(dir_ / "vorflux.log", std::ios::binary) << std::string(size, 'x'); }
    append_log_line(dir_, "next", 5);
    std::string text = read_all(dir_ / "vorflux.log");
    if (size == kLogRestartSize) {
      // "[5] next" and its line end are 9 bytes.
      EXPECT_EQ(text.size(), size + 9);
      EXPECT_TRUE(text.ends_with("[5] next\n"));
    } else {
      EXPECT_EQ(text, "[5] next\n");
    }
  }
}

TEST_F(LogFile, UnreachableFolderIsIgnored) {
  fs::create_directories(dir_);
  { std::ofstream(dir_ / "file") << "x"; }
  append_log_line(dir_ / "file" / "sub", "lost", 1);  // a path through a file
  EXPECT_FALSE(fs::exists(dir_ / "file" / "sub"));
  EXPECT_EQ(read_all(dir_ / "file"), "x");
}

TEST_F(LogFile, FatalBoxText) {
  EXPECT_EQ(fatal_box_text("crashed: boom", fs::path("C:/ProgramData/Vorflux") / "vorflux.log"),
            "crashed: boom\n\nDetails are in " +
                files::path_text(fs::path("C:/ProgramData/Vorflux") / "vorflux.log"));
}

}  // namespace
}  // namespace vorflux

#ifndef _WIN32
namespace vorflux {
namespace {

// The program runs elevated: a link planted as the log is never written through.
TEST(LogLinks, ALinkInPlaceOfTheLogIsNotFollowed) {
  const fs::path dir = fs::temp_directory_path() /
                       ("vorflux-log-link-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  { std::ofstream(dir / "elsewhere") << "keep"; }
  fs::create_symlink(dir / "elsewhere", dir / "vorflux.log");
  append_log_line(dir, "line", 1);
  EXPECT_EQ(read_all(dir / "elsewhere"), "keep");
  // symlink_status looks at the link itself, so this shows that the link was not replaced by a
  // regular file.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "vorflux.log")));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vorflux
#endif
