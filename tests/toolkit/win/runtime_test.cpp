// Windows services of the toolkit: built-in fonts, the system theme and the
// Direct3D 12 load test (libraries, entry points and the shader compiler),
// then a device with textures read back. Wine's Direct3D 12 needs a Vulkan
// driver for the device (Mesa's software one here).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/child.hpp"
#include "support/win/run.hpp"
#include "toolkit/win/spawn.hpp"
#include "toolkit/win/runtime.hpp"

namespace vorflux::toolkit {
namespace {

TEST(ToolkitWin, BuiltinFontsAreResources) {
  struct Case {
    const char* name;
    bool present;
  };
  for (const Case& c : {Case{"inter", true}, Case{"inter-semibold", true}, Case{"inter-heavy", true},
                        Case{"Inter", false}, Case{"default", false}}) {
    SCOPED_TRACE(c.name);
    auto f = win::builtin_font(c.name);
    ASSERT_EQ(f.has_value(), c.present);
    if (!f) continue;
    EXPECT_GT(f->bytes.size(), 20000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f->bytes.data()), 4), "OTTO");  // CFF outlines
    EXPECT_NEAR(line_height_per_em(f->bytes), 1.21f, 0.01f);
  }
}

TEST(ToolkitWin, SystemThemeFollowsAppsUseLightTheme) {
  const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
  DWORD old = 0, size = sizeof old, type = 0;
  bool had = RegQueryValueExW(k, L"AppsUseLightTheme", nullptr, &type, reinterpret_cast<BYTE*>(&old), &size) == 0;
  struct Case {
    std::optional<DWORD> value;
    std::optional<Theme> theme;
  };
  for (const Case& c : {Case{1, Theme::Light}, Case{0, Theme::Dark}, Case{std::nullopt, std::nullopt}}) {
    if (c.value) RegSetValueExW(k, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*c.value), 4);
    else RegDeleteValueW(k, L"AppsUseLightTheme");
    EXPECT_EQ(win::read_system_theme(), c.theme);
    // What a painter gets when following the system.
    EXPECT_EQ(resolve_theme(ThemePreference::System, win::read_system_theme()), c.theme.value_or(Theme::Dark));
  }
  if (had) RegSetValueExW(k, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old), 4);
  RegCloseKey(k);
}

// Only Alt on its own is kept from Windows (a menu bar the window does not
// have); Alt+Space opens the window menu, and other commands pass.
TEST(ToolkitWin, OnlyAltAloneIsKeptFromWindows) {
  struct Case {
    WPARAM command;
    LPARAM key;
    bool kept;
  };
  const Case cases[] = {
      {SC_KEYMENU, 0, true},
      {SC_KEYMENU | 0x2, 0, true},  // Windows uses the low four bits itself
      {SC_KEYMENU, ' ', false},
      {SC_KEYMENU, 'f', false},
      {SC_MOVE, 0, false},
      {SC_CLOSE, 0, false},
      {SC_MOUSEMENU, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.command << " " << c.key);
    EXPECT_EQ(win::keeps_system_command(c.command, c.key), c.kept);
  }
}

int print_status(const Status& s) {
  std::printf("%s\n", s ? "ok" : s.error().c_str());
  std::fflush(stdout);
  return s ? 0 : 1;
}

VORFLUX_CHILD_MODE(toolkit_dx12_probe) { return print_status(win::probe_direct3d12()); }
VORFLUX_CHILD_MODE(toolkit_dx12_device) { return print_status(win::probe_direct3d12(true)); }

std::wstring test_exe() {
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
  return std::wstring(buf, n);
}

// In a child process: a driver fault must not take the test run down. The
// missing-library case is in the gallery tests (Wine takes its DLL overrides
// from the Unix environment only).
TEST(ToolkitWin, Direct3D12LoadsAtRunTime) {
  auto ok = testing::spawn_to_file(test_exe(), {L"--vorflux-child=toolkit_dx12_probe"}, 60000, L"dx12-probe.txt");
  EXPECT_EQ(ok.exit_code, 0) << ok.out;
  EXPECT_NE(ok.out.find("ok"), std::string::npos) << ok.out;
}

// The device, and textures of several widths uploaded and read back with
// their edge copies (the clamped sampling of our own code).
TEST(ToolkitWin, Direct3D12DeviceUploadsTextures) {
  auto ok = testing::spawn_to_file(test_exe(), {L"--vorflux-child=toolkit_dx12_device"}, 60000, L"dx12-device.txt");
  EXPECT_EQ(ok.exit_code, 0) << ok.out;
  EXPECT_NE(ok.out.find("ok"), std::string::npos) << ok.out;
}

}  // namespace
}  // namespace vorflux::toolkit
