#include "util/win/long_path.hpp"

#include <windows.h>

#include <vector>

#include "util/win/win_util.hpp"

namespace vorflux::win {

std::wstring long_path(std::string_view path) {
  std::wstring wide = widen(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  // The long form skips the system's own clean-up of "." and ".." parts and
  // of repeated separators, so the path is made full first.
  std::vector<wchar_t> full(MAX_PATH);
  for (;;) {
    const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return {};
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);
  }
  std::wstring out(full.begin(), full.end());
  if (out.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + out.substr(2);
  return L"\\\\?\\" + out;
}

}  // namespace vorflux::win
