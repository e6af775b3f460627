/*
 * Starts copies of the test executable as child processes and lets parent and child meet through a
 * named event. The parent creates a ReadyEvent, whose name a child can be given as an argument,
 * and waits on it; the child opens it by that name in signal_ready. A failed start throws, so a
 * constructed WinChild holds a process handle until its destructor.
 */
#include "platform/win/win_child.hpp"

#include <atomic>
#include <stdexcept>

#include "platform/start_task.hpp"
#include "support/win/run.hpp"
#include "util/win/win_util.hpp"

namespace vorflux::testing {
namespace {

// The Windows quoting rules of the task tool's command line serve here too.
std::wstring quote(const std::wstring& arg) { return win::widen(quote_argument(win::narrow(arg))); }

std::wstring own_path() {
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
  return std::wstring(buf, n);
}

}  // namespace

WinChild::WinChild(const std::string& mode, const std::vector<std::wstring>& args) {
  std::wstring exe = own_path();
  std::wstring line = quote(exe) + L" --vorflux-child=" + win::widen(mode);
  for (const auto& a : args) line += L" " + quote(a);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line buffer, so it gets the mutable line.data().
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    throw std::runtime_error("cannot start child " + mode);
  }
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  pid_ = pi.dwProcessId;
}

WinChild::~WinChild() {
  // A wait of 0 ms only asks whether the child still runs. TerminateProcess returns before the
  // process is gone, hence the second, bounded wait.
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

DWORD WinChild::wait(DWORD timeout_ms) {
  if (WaitForSingleObject(process_, timeout_ms) != WAIT_OBJECT_0) return 0xFFFFFFFF;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

ReadyEvent::ReadyEvent() {
  static std::atomic<int> counter{0};
  name_ = L"Local\\vorflux-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(counter++);
  // Manual reset, initially unset: once set it stays set, so a signal sent before the parent waits
  // is not lost.
  event_ = CreateEventW(nullptr, TRUE, FALSE, name_.c_str());
}

ReadyEvent::~ReadyEvent() { CloseHandle(event_); }

bool ReadyEvent::wait(DWORD timeout_ms) const {
  return WaitForSingleObject(event_, timeout_ms) == WAIT_OBJECT_0;
}

void signal_ready(const std::string& name) {
  HANDLE e = OpenEventW(EVENT_MODIFY_STATE, FALSE, win::widen(name).c_str());
  if (e) {
    SetEvent(e);
    CloseHandle(e);
  }
}

bool running_on_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace vorflux::testing
