#pragma once
// Pixels on the X display the Windows tests run on: a screenshot taken by a
// Unix command run through Wine, read back as a PPM image; and such Unix
// commands themselves (xdotool clicks).
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/win/wait.hpp"

namespace vorflux::testing {

// A Z: path of Wine as the Unix path it stands for.
inline std::string unix_path(const std::wstring& win) {
  std::string s(win.begin(), win.end());
  if (s.size() > 2 && (s[0] == 'Z' || s[0] == 'z') && s[1] == ':') s = s.substr(2);
  for (char& ch : s)
    if (ch == '\\') ch = '/';
  return s;
}

// Runs a Unix command line through /bin/sh and waits until it has ended,
// as the file it touches last shows.
inline bool run_unix(const std::string& command, const std::filesystem::path& done) {
  std::error_code ec;
  std::filesystem::remove(done, ec);
  const std::string sh = "/bin/sh -c \"" + command + "; touch '" + unix_path(done.wstring()) + "'\"";
  std::wstring line(sh.begin(), sh.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return wait_until([&] { return std::filesystem::exists(done); }, 20000);
}

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool close_to(Rgb o, int tol) const { return std::abs(r - o.r) <= tol && std::abs(g - o.g) <= tol && std::abs(b - o.b) <= tol; }
  std::string text() const { return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b); }
};

struct Screenshot {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  Rgb at(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return {-1, -1, -1};
    const std::uint8_t* p = rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
    return {p[0], p[1], p[2]};
  }
};

// A binary PPM (P6, 8 bits a channel), or nothing when it is not one or
// is cut short.
inline std::optional<Screenshot> read_ppm(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  auto token = [&in] {
    std::string t;
    while (in >> t && t[0] == '#') std::getline(in, t);
    return t;
  };
  Screenshot s;
  const std::string magic = token();
  s.w = std::atoi(token().c_str());
  s.h = std::atoi(token().c_str());
  const int maxval = std::atoi(token().c_str());
  in.get();
  if (magic != "P6" || maxval != 255 || s.w <= 0 || s.h <= 0) return std::nullopt;
  s.rgb.resize(static_cast<size_t>(s.w) * static_cast<size_t>(s.h) * 3);
  in.read(reinterpret_cast<char*>(s.rgb.data()), static_cast<std::streamsize>(s.rgb.size()));
  if (static_cast<size_t>(in.gcount()) != s.rgb.size()) return std::nullopt;
  return s;
}

// The whole X display, or nothing when there is none or the tools fail.
inline std::optional<Screenshot> take_screenshot(const std::wstring& ppm_path) {
  wchar_t display[64];
  const DWORD dn = GetEnvironmentVariableW(L"DISPLAY", display, 64);
  if (dn == 0 || dn >= 64) return std::nullopt;
  DeleteFileW(ppm_path.c_str());
  const std::string cmd = "/bin/sh " + std::string(VORFLUX_SOURCE_DIR) + "/tests/toolkit/screenshot.sh " +
                          unix_path(std::wstring(display, dn)) + " " + unix_path(ppm_path);
  std::wstring line(cmd.begin(), cmd.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return std::nullopt;
  WaitForSingleObject(pi.hProcess, 20000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  for (int waited = 0; waited < 20000 && GetFileAttributesW(ppm_path.c_str()) == INVALID_FILE_ATTRIBUTES; waited += 50)
    Sleep(50);
  return read_ppm(std::filesystem::path(ppm_path));
}

}  // namespace vorflux::testing
