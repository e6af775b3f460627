#include "platform/win/start_task.hpp"

#include <windows.h>

#include <fmt/format.h>

#include <condition_variable>
#include <memory>
#include <mutex>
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

// Reads a pipe to its end on a thread of its own. The state is shared with
// the thread, so a reader that never ends (a pipe held open by a process the
// tool started) can be left behind safely.
class PipeDrain {
 public:
  explicit PipeDrain(win::Handle pipe) : state_(std::make_shared<State>()) {
    state_->pipe = std::move(pipe);
    std::thread([state = state_] {
      std::string text;
      char buf[4096];
      DWORD got = 0;
      while (ReadFile(state->pipe.get(), buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
      std::lock_guard lock(state->mutex);
      state->text = std::move(text);
      state->done = true;
      state->cv.notify_all();
    }).detach();
  }

  // What was read, once the pipe has ended within `wait`; empty otherwise.
  std::string text(std::chrono::milliseconds wait) {
    std::unique_lock lock(state_->mutex);
    if (!state_->cv.wait_for(lock, wait, [&] { return state_->done; })) return {};
    return std::move(state_->text);
  }

 private:
  struct State {
    win::Handle pipe;
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::string text;
  };
  std::shared_ptr<State> state_;
};

// Once the tool has ended its pipes end too, unless a process it started
// still holds them.
constexpr std::chrono::milliseconds kPipeGrace{2000};

}  // namespace

Result<ToolRun> run_hidden_tool(const std::wstring& tool, std::wstring command_line,
                                std::chrono::seconds limit, std::string_view name) {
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
  if (!CreateProcessW(tool.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &child)) {
    return fail(win::last_error_message());
  }
  win::Handle process(child.hProcess), thread(child.hThread);
  in_read.reset();
  out_write.reset();
  err_write.reset();

  // Both pipes are drained at once so a chatty tool cannot block on either.
  PipeDrain out(std::move(out_read));
  PipeDrain err(std::move(err_read));

  const DWORD waited = WaitForSingleObject(process.get(), static_cast<DWORD>(limit.count() * 1000));
  if (waited == WAIT_TIMEOUT) {
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), static_cast<DWORD>(kPipeGrace.count()));
    return fail(fmt::format("{} did not finish within {} s", name, limit.count()));
  }
  if (waited != WAIT_OBJECT_0) return fail(win::last_error_message());
  ToolRun run;
  if (!GetExitCodeProcess(process.get(), &run.exit_code)) return fail(win::last_error_message());
  // Standard output is only drained, never read: its end is not waited for.
  run.std_err = err.text(kPipeGrace);
  return run;
}

Status set_start_with_windows(bool on) {
  auto exe = own_exe_path();
  if (!exe) return fail(exe.error());
  auto dir = system_dir();
  if (!dir) return fail(dir.error());
  std::wstring tool = win::widen(schtasks_path(win::narrow(*dir)));
  std::wstring line =
      win::widen(build_command_line(win::narrow(tool), schtasks_arguments(on, win::narrow(*exe))));
  auto run = run_hidden_tool(tool, std::move(line), kTaskToolLimit, "schtasks");
  if (!run) return fail(std::move(run.error()));
  return schtasks_outcome(on, run->exit_code, run->std_err);
}

}  // namespace vorflux
