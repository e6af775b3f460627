/*
 * Opens the built vorflux.exe as a data file and inspects what is embedded in it: the manifest and
 * the icon groups. The fixture loads the module before each test and frees it afterwards, and
 * resource() copies one entry's raw bytes out for the checks.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/win/run.hpp"

namespace vorflux::testing {
namespace {

class ExeResources : public ::testing::Test {
 protected:
  void SetUp() override {
    std::wstring path = test_exe_dir() + L"vorflux.exe";
    // These flags map the file for its resources without running its code.
    module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when there is no module to free.
    if (module_) FreeLibrary(module_);
  }
  std::string resource(LPCWSTR type, LPCWSTR name) {
    HRSRC r = FindResourceW(module_, name, type);
    // A missing resource comes back as an empty string, so the caller's checks fail instead of a
    // null handle being read.
    if (!r) return {};
    HGLOBAL g = LoadResource(module_, r);
    return std::string(static_cast<const char*>(LockResource(g)), SizeofResource(module_, r));
  }
  HMODULE module_ = nullptr;
};

TEST_F(ExeResources, ManifestAsksForWhatTheProgramNeeds) {
  std::string m = resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
  for (const char* needle :
       {"requireAdministrator", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "Microsoft.Windows.Common-Controls",
        "version=\"6.0.0.0\"", "PerMonitorV2", "<longPathAware", ">true</longPathAware>"}) {
    EXPECT_NE(m.find(needle), std::string::npos) << needle;
  }
}

TEST_F(ExeResources, TrayIconGroupsHoldTheSmallSizes) {
  for (int id : {101, 102}) {
    std::string group = resource(RT_GROUP_ICON, MAKEINTRESOURCEW(id));
    ASSERT_GE(group.size(), 6u) << id;
    // An icon group is a 6-byte header, with the count as a little-endian 16-bit number at offset
    // 4, followed by 14-byte entries. Entry 1 thus starts at 6 + 14 = 20. Within an entry, bytes 0
    // and 1 are width and height, and byte 6 is the low byte of the bits per pixel.
    int count = static_cast<unsigned char>(group[4]) | (static_cast<unsigned char>(group[5]) << 8);
    std::string sizes;
    for (int k = 0; k < count; ++k) {
      const unsigned char* e = reinterpret_cast<const unsigned char*>(group.data()) + 6 + 14 * k;
      sizes += std::to_string(e[0]) + "x" + std::to_string(e[1]) + "@" + std::to_string(e[6]) + " ";
    }
    EXPECT_EQ(sizes, "16x16@32 20x20@32 24x24@32 32x32@32 ") << id;
    HICON icon = static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
    EXPECT_NE(icon, nullptr) << id;
    if (icon) DestroyIcon(icon);
  }
  EXPECT_FALSE(resource(RT_GROUP_ICON, MAKEINTRESOURCEW(1)).empty()) << "application icon";
}

}  // namespace
}  // namespace vorflux::testing
