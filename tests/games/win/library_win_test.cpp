// The installed-game fixture written to a real folder and the real
// registry, scanned the way the program scans: it must give the same list as
// the host test over the in-memory fixture.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "games/library/library.hpp"
#include "games/library_fixture.hpp"
#include "platform/win/registry.hpp"
#include "platform/win/win_ops.hpp"
#include "util/text.hpp"

namespace vorflux {
namespace {

namespace fs = std::filesystem;

// wchar_t has 16 bits on Windows, so the UTF-16 units can be copied one by one and surrogate pairs
// stay intact.
std::wstring wide(const std::string& text) {
  std::u16string u = utf8_to_utf16(text);
  return std::wstring(u.begin(), u.end());
}

std::string narrow(const std::wstring& text) { return utf16_to_utf8(std::u16string(text.begin(), text.end())); }

// The u8string makes fs::path read the bytes as UTF-8. From a plain std::string it would use the
// ANSI code page and garble the non-ASCII folder name.
fs::path path_of(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// "HKCU\a\b" -> the hive and "a\b".
std::pair<HKEY, std::wstring> split_key(const std::string& key) {
  // Both "HKCU\" and "HKLM\" have five characters, which is why one substr(5) serves both. A key
  // without the first prefix is taken to be under HKLM.
  HKEY hive = key.starts_with("HKCU\\") ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  return {hive, wide(key.substr(5))};
}

bool key_exists(const std::string& key) {
  auto [hive, sub] = split_key(key);
  HKEY h = nullptr;
  // Any failure to open the key counts as absent, not just a missing key.
  if (RegOpenKeyExW(hive, sub.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// Results are ignored, so deleting a key that isn't there does no harm. The second call removes
// the key itself should it still be present.
void delete_tree(const std::string& key) {
  auto [hive, sub] = split_key(key);
  RegDeleteTreeW(hive, sub.c_str());
  RegDeleteKeyW(hive, sub.c_str());
}

// Writes the fixture and puts back what was there before, also when a test fails.
class FixtureOnDisk {
 public:
  // The order matters: the old registry state is saved before the fixture's values are written,
  // and the old ProgramData before it is redirected. Otherwise the destructor would put back the
  // fixture's own values.
  FixtureOnDisk() {
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    std::string base = narrow(std::wstring(temp, n));
    while (!base.empty() && base.back() == '\\') base.pop_back();
    // A non-ASCII folder name: paths must travel as UTF-8, never the ANSI code page.
    root_ = base + "\\vorflux-games-\xC3\xBC-" + std::to_string(GetCurrentProcessId());
    // Process ids are reused, so a folder left by an earlier run could have the same name.
    fs::remove_all(path_of(root_));
    for (const auto& f : testing::fixture_files(root_)) {
      fs::path p = path_of(root_ + "\\" + f.path);
      fs::create_directories(p.parent_path());
      // Binary mode keeps line ends as the fixture has them. The temporary stream closes at the
      // end of the statement, so the file is complete before a scan reads it.
      std::ofstream(p, std::ios::binary) << f.content;
    }

    // A failed read and a missing value both leave this empty. Whether the key exists is noted
    // separately, because the destructor treats a key without the value differently from no key at
    // all.
    old_steam_path_ = win::reg_read("HKCU\\Software\\Valve\\Steam", "SteamPath").value_or(std::nullopt);
    steam_key_existed_ = key_exists("HKCU\\Software\\Valve\\Steam");
    ubisoft_existed_ = key_exists("HKLM\\SOFTWARE\\WOW6432Node\\Ubisoft");
    for (const auto& v : testing::fixture_registry(root_)) {
      auto written = win::reg_write(v.key, v.name, RegSz{v.value});
      EXPECT_TRUE(written) << v.key << ": " << written.error();
    }

    wchar_t old[32768];
    DWORD got = GetEnvironmentVariableW(L"ProgramData", old, 32768);
    // The call returns 0 when the variable is missing and the needed size when the buffer is too
    // small, so only a length between the two is a usable value.
    if (got > 0 && got < 32768) old_program_data_ = std::wstring(old, got);
    SetEnvironmentVariableW(L"ProgramData", wide(root_ + "\\ProgramData").c_str());
  }

  ~FixtureOnDisk() {
    // A null value removes the variable, which restores the state of a process that had none.
    SetEnvironmentVariableW(L"ProgramData", old_program_data_ ? old_program_data_->c_str() : nullptr);
    for (const auto& sub : testing::fixture_uninstall_subkeys()) {
      delete_tree(std::string(testing::kFixtureUninstall) + "\\" + sub);
    }
    // With a Ubisoft key already there, only the fixture's own install entry goes; otherwise the
    // whole key was created by the fixture and is removed.
    if (ubisoft_existed_) {
      delete_tree(std::string(testing::kFixtureUbisoft) + "\\" + testing::kFixtureUbisoftId);
    } else {
      delete_tree("HKLM\\SOFTWARE\\WOW6432Node\\Ubisoft");
    }
    if (old_steam_path_) {
      (void)win::reg_write("HKCU\\Software\\Valve\\Steam", "SteamPath", *old_steam_path_);
    } else if (steam_key_existed_) {
      (void)win::reg_delete("HKCU\\Software\\Valve\\Steam", "SteamPath");
    } else {
      delete_tree("HKCU\\Software\\Valve\\Steam");
      HKEY valve = nullptr;
      if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Valve", 0, KEY_READ, &valve) == ERROR_SUCCESS) {
        DWORD subkeys = 0, values = 0;
        RegQueryInfoKeyW(valve, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr);
        RegCloseKey(valve);
        // RegDeleteKeyW refuses a key with subkeys but deletes one that still has values, so both
        // counts must be 0 before the parent goes.
        if (subkeys == 0 && values == 0) RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Valve");
      }
    }
    // The error_code overload doesn't throw on a file system error; an exception leaving a
    // destructor would end the process.
    std::error_code ec;
    fs::remove_all(path_of(root_), ec);
  }

  const std::string& root() const { return root_; }

 private:
  std::string root_;
  std::optional<RegData> old_steam_path_;
  bool steam_key_existed_ = false;
  bool ubisoft_existed_ = false;
  std::optional<std::wstring> old_program_data_;
};

TEST(LibraryScanWin, FixtureThroughTheRealRegistryAndFiles) {
  std::vector<LibraryGame> expected;
  std::string root;
  auto steam_before = win::reg_read("HKCU\\Software\\Valve\\Steam", "SteamPath");
  {
    FixtureOnDisk fixture;
    // Copied out because the fixture is gone when the checks after the block need the path.
    root = fixture.root();
    expected = testing::fixture_expected(root);
    EXPECT_EQ(scan_installed_games(), expected);
    // Scanning through explicitly made ops must give the same list as the call without arguments.
    auto ops = make_win_ops();
    EXPECT_EQ(scan_installed_games(*ops), expected);
  }
  // Everything the fixture created is gone again.
  EXPECT_FALSE(fs::exists(path_of(root)));
  EXPECT_FALSE(key_exists(std::string(testing::kFixtureUninstall) + "\\Steam App 570"));
  EXPECT_FALSE(key_exists(std::string(testing::kFixtureUbisoft) + "\\" + testing::kFixtureUbisoftId));
  EXPECT_EQ(win::reg_read("HKCU\\Software\\Valve\\Steam", "SteamPath"), steam_before);
}

TEST(LibraryScanWin, RealFilesCapAndListing) {
  FixtureOnDisk fixture;
  RealLibraryFiles files;
  const std::string manifests = fixture.root() + "\\Steam\\steamapps";
  auto names = files.list_dir(manifests);
  ASSERT_TRUE(names);
  EXPECT_NE(std::find(names->begin(), names->end(), "appmanifest_730.acf"), names->end());
  EXPECT_FALSE(files.list_dir(fixture.root() + "\\missing"));
  EXPECT_TRUE(files.is_dir(fixture.root() + "/Steam"));
  EXPECT_FALSE(files.is_dir(manifests + "\\appmanifest_730.acf"));
  auto text = files.read_file(manifests + "\\appmanifest_730.acf", kLibraryFileMaxBytes);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Counter-Strike 2"), std::string::npos);
  // The size cap is inclusive: a file of exactly that many bytes is read, while one byte over
  // gives no text at all rather than a cut one.
  EXPECT_FALSE(files.read_file(manifests + "\\appmanifest_730.acf", text->size() - 1));
  EXPECT_TRUE(files.read_file(manifests + "\\appmanifest_730.acf", text->size()));
  EXPECT_FALSE(files.read_file(manifests, kLibraryFileMaxBytes));  // a folder
}

}  // namespace
}  // namespace vorflux
