// Windows entry point of vorflux.exe (GUI subsystem).
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "main/version.hpp"

namespace {

// A GUI-subsystem program has no console of its own; the standard output
// handle still reaches a pipe or a file when the parent redirected it.
void write_stdout(std::string_view text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  int code = 0;
  if (argv != nullptr && argc > 1 && std::wstring(argv[1]) == L"--version") {
    write_stdout(std::string(vorflux::kVersionLine) + "\n");
  }
  if (argv != nullptr) LocalFree(argv);
  return code;
}
