#pragma once
// The real vorflux.exe next to the test executable, started with a data
// folder of its own, and its windows.
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/win/run.hpp"
#include "support/win/wait.hpp"
#include "toolkit/win/runtime.hpp"
#include "toolkit/win/spawn.hpp"

namespace vorflux::testing {

// One vorflux.exe run, its output in `log_name` next to the test executable.
// Ended at once when it is still running at the end.
class Program {
 public:
  Program(const std::filesystem::path& data, const std::vector<std::wstring>& args, const std::wstring& log_name) {
    const std::wstring exe = test_exe_dir() + L"vorflux.exe";
    std::wstring cmd = L"\"" + exe + L"\"";
    for (const auto& a : args) cmd += L" \"" + a + L"\"";
    SetEnvironmentVariableW(L"VORFLUX_DATA_DIR", data.wstring().c_str());
    started_ = toolkit::testing::start_to_file(exe, cmd, test_exe_dir() + log_name, 0, pi_);
    SetEnvironmentVariableW(L"VORFLUX_DATA_DIR", nullptr);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    if (pi_.hProcess) {
      if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(pi_.hProcess, 255);
        WaitForSingleObject(pi_.hProcess, 5000);
      }
      CloseHandle(pi_.hProcess);
      CloseHandle(pi_.hThread);
    }
  }
  bool started() const { return started_; }
  DWORD pid() const { return pi_.dwProcessId; }
  HWND main_window() const { return window_of(pid(), toolkit::win::window_class_name(), L"Vorflux"); }
  HWND tray_window() const { return window_of(pid(), L"Vorflux.Tray", L"Vorflux tray"); }
  HWND wait_main_window() const {
    HWND w = nullptr;
    wait_until([&] { return (w = main_window()) != nullptr; });
    return w;
  }
  HWND wait_tray_window() const {
    HWND w = nullptr;
    wait_until([&] { return (w = tray_window()) != nullptr; });
    return w;
  }
  bool running() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
  // The exit code, or -1 when it did not end in time.
  long wait_exit(DWORD ms = 20000) const {
    if (WaitForSingleObject(pi_.hProcess, ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return static_cast<long>(code);
  }
  // Posts WM_CLOSE to `w` (when there is one) and waits up to `ms` for the
  // program to end. With close_to_tray on (the default) a close only hides
  // the window and the program runs on until the destructor ends it.
  void close(HWND w, DWORD ms = 1000) const {
    if (w) PostMessageW(w, WM_CLOSE, 0, 0);
    WaitForSingleObject(pi_.hProcess, ms);
  }

 private:
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

// Client point (x, y) of `w` on the screen.
inline POINT client_to_screen(HWND w, int x = 0, int y = 0) {
  POINT p{x, y};
  ClientToScreen(w, &p);
  return p;
}

}  // namespace vorflux::testing
