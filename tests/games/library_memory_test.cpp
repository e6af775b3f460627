// Library files come from user-writable folders and may be as large as the
// read limit: reading one must not cost many times its size.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "games/library/library.hpp"
#include "games/library/vdf.hpp"
#include "support/temp_dir.hpp"

namespace vorflux {
namespace {

#if defined(__linux__)
// A "Vm...:" figure of /proc/self/status in bytes.
std::optional<std::size_t> status_bytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  return std::nullopt;
}

// How far the resident size rose above its level before `work` ran; nothing
// when the peak cannot be reset here.
std::optional<std::size_t> peak_growth(const std::function<void()>& work) {
  auto before = status_bytes("VmRSS");
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
    reset.flush();
    if (!reset || !before) return std::nullopt;
  }
  work();
  auto peak = status_bytes("VmHWM");
  if (!peak) return std::nullopt;
  return *peak > *before ? *peak - *before : 0;
}
#else
std::optional<std::size_t> peak_growth(const std::function<void()>& work) {
  work();
  return std::nullopt;
}
#endif

constexpr std::size_t kMiB = std::size_t{1} << 20;
// Generous: the file itself, the nodes the cap allows and the allocator's slack.
constexpr std::size_t kPeakBudget = 160 * kMiB;

void expect_bounded(std::optional<std::size_t> growth) {
  if (growth) {
    EXPECT_LT(*growth, kPeakBudget) << *growth / kMiB << " MiB";
  }
}

std::string filled(std::string head, std::string_view unit, std::string_view tail) {
  std::string text = std::move(head);
  text.reserve(kLibraryFileMaxBytes);
  while (text.size() + unit.size() + tail.size() <= kLibraryFileMaxBytes) text += unit;
  text += tail;
  return text;
}

TEST(LibraryLargeFiles, VdfAtTheReadLimit) {
  // Short pairs: far more nodes than the cap allows.
  const std::string pairs = filled("\"AppState\" {", "\"k\"\"v\"", "}");
  // One huge block of empty blocks, never closed.
  const std::string blocks = filled("", "\"k\"{}", "");
  for (const std::string* text : {&pairs, &blocks}) {
    std::optional<std::vector<VdfNode>> tree;
    auto growth = peak_growth([&] { tree = tokenize_vdf(*text); });
    EXPECT_FALSE(tree.has_value());
    expect_bounded(growth);
  }
}

TEST(LibraryLargeFiles, EpicManifestAtTheReadLimit) {
  const std::string padded = filled("{\"Padding\":[", "0,", "0],\"DisplayName\":\"Big\",\"InstallLocation\":\"C:\\\\Big\"}");
  const std::string objects = filled("{\"Padding\":[", "{\"a\":{}},", "0],\"InstallLocation\":\"C:\\\\Big\"}");
  Result<EpicItem> item;
  auto growth = peak_growth([&] { item = read_epic_item(padded); });
  ASSERT_TRUE(item) << item.error();
  EXPECT_EQ(item->display_name, "Big");
  EXPECT_EQ(item->install_location, "C:\\Big");
  expect_bounded(growth);

  growth = peak_growth([&] { item = read_epic_item(objects); });
  ASSERT_TRUE(item) << item.error();
  EXPECT_EQ(item->install_location, "C:\\Big");
  expect_bounded(growth);
}

// A failed read must not build an error text many times the file's size:
// the parser's echo of what it read is cut, and never grows first. Read
// from the disk into one buffer and parsed, such a file costs at most about
// twice its size.
TEST(LibraryLargeFiles, EpicManifestErrorsStayShort) {
  const std::string line_feeds(kLibraryFileMaxBytes, '\n');
  const std::string open_string = filled("{\"DisplayName\":\"", "\t ", "");
  const std::string open_string_raw = filled("{\"DisplayName\":\"", "ab", "");
  const std::string long_number = filled("{\"DisplayName\":1", "1", "}");
  testing::TempDir dir{"epic"};
  const std::string path = (dir.path() / "big.item").string();
  RealLibraryFiles files;
  for (const std::string* text : {&line_feeds, &open_string, &open_string_raw, &long_number}) {
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << *text;
      ASSERT_TRUE(out.flush());
    }
    std::optional<std::string> bytes;
    Result<EpicItem> item;
    auto growth = peak_growth([&] {
      bytes = files.read_file(path, kLibraryFileMaxBytes);
      if (bytes) item = read_epic_item(*bytes);
    });
    ASSERT_EQ(bytes, *text);
    ASSERT_FALSE(item);
    EXPECT_LT(item.error().size(), 200u) << item.error().substr(0, 300);
    if (growth) {
      EXPECT_LT(*growth, 2 * text->size()) << *growth / kMiB << " MiB for " << text->size() / kMiB << " MiB";
    }
  }
  Result<EpicItem> item = read_epic_item(line_feeds);
  ASSERT_FALSE(item);
  EXPECT_EQ(item.error(),
            "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line " +
                std::to_string(kLibraryFileMaxBytes + 1) + " column 0");
}

}  // namespace
}  // namespace vorflux
