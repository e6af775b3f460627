// Small Windows services of the toolkit: DLL search, built-in fonts, the
// system theme.
#include <windows.h>

#include "toolkit/win/renderer.hpp"
#include "toolkit/win/runtime.hpp"

namespace vorflux::toolkit::win {

void restrict_dll_search() {
  // Idempotent; the program entry calls it too.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

std::optional<FontData> builtin_font(std::string_view name) {
  const wchar_t* res = name == "inter"            ? L"VORFLUX_FONT_INTER"
                       : name == "inter-semibold" ? L"VORFLUX_FONT_INTER_SEMIBOLD"
                       : name == "inter-heavy"    ? L"VORFLUX_FONT_INTER_HEAVY"
                                                  : nullptr;
  if (!res) return std::nullopt;
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(self, res, MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!info) return std::nullopt;
  HGLOBAL data = LoadResource(self, info);
  DWORD size = SizeofResource(self, info);
  const void* bytes = data ? LockResource(data) : nullptr;
  if (!bytes || size == 0) return std::nullopt;
  // Resource memory lives as long as the executable.
  return FontData{{static_cast<const uint8_t*>(bytes), size}, nullptr};
}

std::optional<Theme> read_system_theme() {
  DWORD value = 0;
  DWORD size = sizeof value;
  LSTATUS rc = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                            L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
  if (rc != ERROR_SUCCESS) return std::nullopt;
  return value != 0 ? Theme::Light : Theme::Dark;
}

}  // namespace vorflux::toolkit::win
