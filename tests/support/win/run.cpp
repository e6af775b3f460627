/*
 * Launches a child process with its standard output and error joined in one pipe, and hands back
 * the text and exit code. The command line and environment block are built first, then the child
 * starts with the pipe's write end, and a loop alternates between emptying the pipe and waiting
 * briefly for the process. Failure to create the pipe or start the child throws; a timeout does
 * not.
 */
#include "support/win/run.hpp"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "platform/start_task.hpp"
#include "util/win/win_util.hpp"

namespace vorflux::testing {
namespace {

// The Windows quoting rules of the task tool's command line serve here too.
std::wstring quote(const std::wstring& arg) { return win::widen(quote_argument(win::narrow(arg))); }

std::wstring environment_block(const std::map<std::wstring, std::wstring>& changes) {
  std::map<std::wstring, std::wstring> vars;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
    std::wstring entry = p;
    // The search starts at 1 because Windows keeps entries whose name itself begins with '=':
    // "=C:=C:\dir" splits at index 3 into "=C:" and "C:\dir".
    size_t eq = entry.find(L'=', 1);
    if (eq == std::wstring::npos) continue;
    vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  FreeEnvironmentStringsW(block);
  for (const auto& [k, v] : changes) {
    if (v.empty()) vars.erase(k);
    else vars[k] = v;
  }
  std::wstring out;
  for (const auto& [k, v] : vars) out += k + L"=" + v + L'\0';
  // Each entry ends with its own null; this extra one marks the end of the block.
  out += L'\0';
  return out;
}

}  // namespace

std::wstring test_exe_dir() {
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
  std::wstring path(buf, n);
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

RunResult run_program(const std::wstring& exe, const std::vector<std::wstring>& args,
                      const std::map<std::wstring, std::wstring>& env, unsigned timeout_ms) {
  // A bare name such as "tool.exe" gets the test folder in front; anything with a slash, backslash
  // or colon is used as given.
  std::wstring path = exe.find_first_of(L"\\/:") == std::wstring::npos ? test_exe_dir() + exe : exe;
  std::wstring cmd = quote(path);
  for (const auto& a : args) cmd += L" " + quote(a);

  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &sa, 0)) throw std::runtime_error("CreatePipe failed");
  // The pipe was created inheritable for the child's sake; the read end stays with this process.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  si.hStdOutput = write_end;
  si.hStdError = write_end;
  PROCESS_INFORMATION pi{};
  std::wstring env_block = environment_block(env);
  BOOL ok = CreateProcessW(path.c_str(), cmd.data(), nullptr, nullptr, TRUE,
                           CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, env_block.data(),
                           nullptr, &si, &pi);
  CloseHandle(write_end);
  if (!ok) {
    CloseHandle(read_end);
    throw std::runtime_error("CreateProcessW failed");
  }
  // Read until the child has ended, not until the pipe closes: a process the
  // child starts (Wine's desktop, for one) may inherit the pipe and outlive it.
  RunResult result;
  auto drain = [&] {
    DWORD avail = 0;
    char buf[4096];
    // ReadFile on an empty pipe would block and defeat the timeout, so it is called only once
    // bytes are known to be waiting.
    while (PeekNamedPipe(read_end, nullptr, 0, nullptr, &avail, nullptr) && avail > 0) {
      DWORD got = 0;
      if (!ReadFile(read_end, buf, std::min<DWORD>(avail, sizeof buf), &got, nullptr) || got == 0) return;
      result.out.append(buf, got);
    }
  };
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  bool ended = false;
  while (!ended) {
    // Emptying the pipe on every round keeps a child with much output from stalling on a full
    // pipe.
    drain();
    ended = WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0;
    if (!ended && GetTickCount64() > deadline) {
      // A child killed at the deadline normally reports exit code 255, and what it wrote until
      // then is still returned.
      TerminateProcess(pi.hProcess, 255);
      WaitForSingleObject(pi.hProcess, 5000);
      ended = true;
    }
  }
  // Picks up what the child wrote between the last drain and its end.
  drain();
  CloseHandle(read_end);
  GetExitCodeProcess(pi.hProcess, &result.exit_code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return result;
}

}  // namespace vorflux::testing
