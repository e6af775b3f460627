#include "platform/win/start_task.hpp"

#include <windows.h>

#include <thread>

#include "platform/start_task.hpp"
#include "util/win/win_util.hpp"

namespace vorflux {
namespace {

Result<std::wstring> own_exe_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return fail(win::last_error_message());
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    if (buffer.size() >= 32768) return fail(win::system_message(ERROR_INSUFFICIENT_BUFFER));
    buffer.resize(buffer.size() * 2);
  }
}

Result<std::wstring> system_dir() {
  wchar_t buffer[MAX_PATH];
  UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return fail(win::last_error_message());
  return std::wstring(buffer, n);
}

std::string read_all(HANDLE pipe) {
  std::string out;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  return out;
}

}  // namespace

Status set_start_with_windows(bool on) {
  auto exe = own_exe_path();
  if (!exe) return fail(exe.error());
  auto dir = system_dir();
  if (!dir) return fail(dir.error());
  std::wstring tool = win::widen(schtasks_path(win::narrow(*dir)));
  std::wstring line =
      win::widen(build_command_line(win::narrow(tool), schtasks_arguments(on, win::narrow(*exe))));

  // Inheritable pipe ends for the child only; ours are not inherited.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  win::Handle in_read, in_write, out_read, out_write, err_read, err_write;
  if (!CreatePipe(in_read.out(), in_write.out(), &inherit, 0) ||
      !CreatePipe(out_read.out(), out_write.out(), &inherit, 0) ||
      !CreatePipe(err_read.out(), err_write.out(), &inherit, 0)) {
    return fail(win::last_error_message());
  }
  SetHandleInformation(in_write.get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read.get(), HANDLE_FLAG_INHERIT, 0);
  in_write.reset();  // an empty standard input

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read.get();
  startup.hStdOutput = out_write.get();
  startup.hStdError = err_write.get();
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(tool.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &child)) {
    return fail(win::last_error_message());
  }
  win::Handle process(child.hProcess), thread(child.hThread);
  in_read.reset();
  out_write.reset();
  err_write.reset();

  // Both pipes are drained at once so a chatty tool cannot block on either.
  std::thread drain_out([&] { read_all(out_read.get()); });
  std::string err = read_all(err_read.get());
  drain_out.join();

  if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) {
    return fail(win::last_error_message());
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) return fail(win::last_error_message());
  return schtasks_outcome(on, code, err);
}

}  // namespace vorflux
