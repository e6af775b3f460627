// The library files on Windows: listed and read through the long form of
// their paths, so that a library folder deeper than 260 characters is
// scanned like any other.
#include <windows.h>

#include <algorithm>

#include "games/library/library.hpp"
#include "util/win/long_path.hpp"
#include "util/win/win_util.hpp"

namespace vorflux {
namespace {

// Reads up to `n` bytes, fewer only at the end of the file; nothing on an error.
std::optional<std::size_t> read_up_to(HANDLE h, char* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(n - got, 1u << 20));
    DWORD read = 0;
    if (!ReadFile(h, out + got, ask, &read, nullptr)) return std::nullopt;
    if (read == 0) break;
    got += read;
  }
  return got;
}

}  // namespace

std::optional<std::vector<std::string>> RealLibraryFiles::list_dir(const std::string& path) const {
  const std::wstring dir = win::long_path(path);
  if (dir.empty()) return std::nullopt;
  const std::wstring pattern = dir + (dir.ends_with(L'\\') ? L"*" : L"\\*");
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  std::vector<std::string> names;
  if (search == INVALID_HANDLE_VALUE) {
    // An empty drive root has no "." entry to find.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return names;
    return std::nullopt;
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    names.push_back(win::narrow(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::optional<std::string> RealLibraryFiles::read_file(const std::string& path, std::size_t max_bytes) const {
  const std::wstring file = win::long_path(path);
  if (file.empty()) return std::nullopt;
  win::Handle h(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return std::nullopt;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h.get(), &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > max_bytes)
    return std::nullopt;
  // One buffer of the file's size: grown as it is read, it would cost up to
  // twice that. One byte more tells a file that grew meanwhile.
  const auto expected = static_cast<std::size_t>(size.QuadPart);
  std::string data(expected + 1, '\0');
  auto got = read_up_to(h.get(), data.data(), data.size());
  if (!got) return std::nullopt;
  data.resize(*got);
  if (*got > expected) {  // it grew: read on, up to the limit
    char buf[65536];
    for (;;) {
      if (data.size() > max_bytes) return std::nullopt;
      auto more = read_up_to(h.get(), buf, sizeof buf);
      if (!more) return std::nullopt;
      if (*more == 0) break;
      data.append(buf, *more);
    }
  }
  return data;
}

bool RealLibraryFiles::is_dir(const std::string& path) const {
  const std::wstring p = win::long_path(path);
  if (p.empty()) return false;
  // Opened, so that a link counts by what it leads to.
  win::Handle h(CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(h.get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace vorflux
