#pragma once
// Starts a Windows program with its output going to a file rather than a
// pipe: a process the program starts (Wine's desktop process, on the first
// window) may inherit the handle, and an inherited pipe never reaches its
// end. Waits at most `timeout_ms`, then ends the program.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/win/run.hpp"

namespace vorflux::toolkit::testing {

struct Spawned {
  long exit_code = -1;  // -1: did not finish in time
  std::string out;
};

// Starts `path` with command line `cmd`, its output going to `log`; the
// caller waits for and closes the returned handles. False when it cannot start.
inline bool start_to_file(const std::wstring& path, std::wstring cmd, const std::wstring& log, DWORD flags,
                          PROCESS_INFORMATION& pi) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE out = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS, 0,
                           nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = out;
  pi = {};
  const BOOL ok = CreateProcessW(path.c_str(), cmd.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &si, &pi);
  CloseHandle(out);
  return ok != FALSE;
}

inline Spawned spawn_to_file(const std::wstring& exe, const std::vector<std::wstring>& args, unsigned timeout_ms,
                             const std::wstring& log_name) {
  const std::wstring dir = vorflux::testing::test_exe_dir();
  const std::wstring log = dir + log_name;
  std::wstring path = exe.find_first_of(L"\\/:") == std::wstring::npos ? dir + exe : exe;
  std::wstring cmd = L"\"" + path + L"\"";
  for (const auto& a : args) cmd += L" \"" + a + L"\"";
  Spawned result;
  PROCESS_INFORMATION pi{};
  if (!start_to_file(path, cmd, log, CREATE_NO_WINDOW, pi)) return result;
  if (WaitForSingleObject(pi.hProcess, timeout_ms) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    result.exit_code = static_cast<long>(code);
  } else {
    TerminateProcess(pi.hProcess, 255);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  std::ifstream in{std::filesystem::path(log), std::ios::binary};
  result.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return result;
}

}  // namespace vorflux::toolkit::testing
