/*
 * Finds the Windows folders and tells whether a file name exists in one of them. system_folder
 * gives paths without a trailing backslash, and is_system_program_name adds the name to each and
 * looks for the file, answering true whenever it cannot be sure.
 */
#include <windows.h>

#include <string>

#include "platform/system_folders.hpp"
#include "util/win/win_util.hpp"

namespace vorflux {
namespace {

using FolderFn = UINT(WINAPI*)(LPWSTR, UINT);

// The folder a system call gives, or nothing when it fails.
std::wstring system_folder(FolderFn fn) {
  wchar_t buffer[MAX_PATH + 1];
  const UINT n = fn(buffer, MAX_PATH + 1);
  // When the buffer is too small these calls return the size they need, so a value above MAX_PATH
  // means no path was written.
  if (n == 0 || n > MAX_PATH) return {};
  std::wstring folder(buffer, n);
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder;
}

}  // namespace

std::string windows_folder() {
  const std::wstring folder = system_folder(GetSystemWindowsDirectoryW);
  return folder.empty() ? std::string("C:\\Windows") : win::narrow(folder);
}

bool is_system_program_name(std::string_view file_name) {
  const std::wstring name = win::widen(file_name);
  const std::wstring windows = system_folder(GetSystemWindowsDirectoryW);
  const std::wstring system32 = system_folder(GetSystemDirectoryW);
  if (windows.empty() || system32.empty()) return true;
  std::wstring folders[] = {system32, windows, system_folder(GetSystemWow64DirectoryW)};
  for (const std::wstring& folder : folders) {
    if (folder.empty()) continue;  // a 32-bit Windows has no SysWOW64
    const std::wstring path = folder + L"\\" + name;
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD e = GetLastError();
    // Only a clear not-found moves on to the next folder; an error such as a refused access may
    // hide an existing file.
    if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) return true;
  }
  return false;
}

}  // namespace vorflux
