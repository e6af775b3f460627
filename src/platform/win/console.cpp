/*
 * Lets a program without a console of its own print to its parent's, or to wherever its output is
 * redirected. The standard handle is looked up at each write, so attach_parent_console has to run
 * before the first text meant for the console.
 */
#include "platform/win/console.hpp"

#include <windows.h>

#include "util/win/win_util.hpp"

namespace vorflux {
namespace {

bool usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

void write_to(DWORD which, std::string_view text) {
  HANDLE out = GetStdHandle(which);
  if (!usable(out) || text.empty()) return;
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, which tells a console from a pipe or file;
  // those receive the UTF-8 bytes as they are.
  if (GetConsoleMode(out, &mode)) {
    // A console takes UTF-16; bytes would go through its code page.
    std::wstring wide = win::widen(text);
    DWORD written = 0;
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void adopt_console_handle(DWORD which) {
  if (usable(GetStdHandle(which))) return;  // redirected by the parent: keep it
  HANDLE h = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  // The handle is left open on success, because it now serves as the process's standard handle.
  if (usable(h)) SetStdHandle(which, h);
}

}  // namespace

void attach_parent_console() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  adopt_console_handle(STD_OUTPUT_HANDLE);
  adopt_console_handle(STD_ERROR_HANDLE);
}

void write_stdout(std::string_view text) { write_to(STD_OUTPUT_HANDLE, text); }
void write_stderr(std::string_view text) { write_to(STD_ERROR_HANDLE, text); }

}  // namespace vorflux
