// Times WinOps::foreground_app and WinOps::uses_3d_api beside a bare floor:
// the same Windows calls made directly, in the same run, against a child
// copy of this program that holds a foreground window.
//
//   vorflux_platform_bench.exe [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bare_calls.hpp"
#include "platform/win/win_ops.hpp"

namespace {

// The program starts a second copy of itself with --child, which shows a window, asks for the
// foreground and signals a named event. The parent waits for that event, then polls until
// foreground_app reports the child's process, because both timed calls need that known target.
// Each round takes the median of the bare calls and of the WinOps calls in turn, and the lowest
// median of each gives the printed ratio.
double now_us() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1e6 / static_cast<double>(freq.QuadPart);
}

// The median time of one call, over `calls` samples.
double median_us(int calls, const std::function<void()>& fn) {
  std::vector<double> samples;
  samples.reserve(static_cast<size_t>(calls));
  for (int i = 0; i < calls; ++i) {
    double t0 = now_us();
    fn();
    samples.push_back(now_us() - t0);
  }
  // Only the middle element has to be in place, so a full sort is not needed; for 400 samples it
  // is index 200. A few samples stretched by a task switch do not move it.
  std::nth_element(samples.begin(), samples.begin() + calls / 2, samples.end());
  return samples[static_cast<size_t>(calls / 2)];
}

using vorflux::bench::bare_foreground;
using vorflux::bench::bare_modules;
using vorflux::bench::g_sink;

int child_window(const wchar_t* ready_name) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Vorflux.PlatformBench";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, wc.lpszClassName, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                           nullptr, nullptr, wc.hInstance, nullptr);
  if (!w) return 2;
  SetForegroundWindow(w);
  // Signalled whether or not Windows granted the foreground, so the parent has to check that
  // itself.
  if (HANDLE e = OpenEventW(EVENT_MODIFY_STATE, FALSE, ready_name)) {
    SetEvent(e);
    CloseHandle(e);
  }
  // A limit of 5 minutes, so the child does not stay behind if the parent ends without terminating
  // it.
  DWORD end = GetTickCount() + 300000;
  MSG msg;
  while (GetTickCount() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return 0;
      DispatchMessageW(&msg);
    }
    Sleep(5);
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && std::wstring(argv[1]) == L"--child") return child_window(argv[2]);
  // Text that is not a number reads as 0 and becomes one round, so the result lists are never
  // empty.
  int rounds = argc >= 2 ? std::max(1, _wtoi(argv[1])) : 5;

  // The process id in the name keeps runs at the same time from waking each other.
  std::wstring ready = L"Local\\vorflux-bench-" + std::to_wstring(GetCurrentProcessId());
  // Created before the child starts, since the child only opens an existing event. Manual reset
  // keeps it signalled if the child is ready before the wait begins.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  // The quotes keep a path with spaces together as one argument. CreateProcessW may write to this
  // buffer, so it has to be a mutable string.
  std::wstring line = L"\"" + std::wstring(exe) + L"\" --child " + ready;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "cannot start the window child\n");
    return 1;
  }
  if (WaitForSingleObject(event, 30000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "the window child did not start\n");
    TerminateProcess(pi.hProcess, 1);
    return 1;
  }
  vorflux::WinOps ops;
  for (int i = 0; i < 500; ++i) {
    auto app = ops.foreground_app();
    if (app && app->pid == pi.dwProcessId) break;
    Sleep(10);
  }
  // Asked again because the loop also ends when its 500 tries, at least 5 seconds, run out.
  auto app = ops.foreground_app();
  if (!app || app->pid != pi.dwProcessId) {
    std::fprintf(stderr, "the child's window is not in the foreground\n");
    TerminateProcess(pi.hProcess, 1);
    return 1;
  }
  auto modules_3d = ops.uses_3d_api(pi.dwProcessId);

  std::vector<double> fg, fg_floor, m3d, m3d_floor;
  for (int r = 0; r < rounds; ++r) {
    // Floor and real call alternate within a round, so a change in machine load affects both sides
    // of the ratio.
    fg_floor.push_back(median_us(400, [] { bare_foreground(); }));
    fg.push_back(median_us(400, [&] { g_sink = g_sink + ops.foreground_app().has_value(); }));
    m3d_floor.push_back(median_us(40, [&] { bare_modules(pi.dwProcessId); }));
    m3d.push_back(median_us(40, [&] { g_sink = g_sink + ops.uses_3d_api(pi.dwProcessId).value_or(false); }));
  }
  // The lowest median comes from the round that other work disturbed least.
  auto best = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
  double a = best(fg), af = best(fg_floor), b = best(m3d), bf = best(m3d_floor);
  std::printf("foreground_app: %.1f us, bare floor %.1f us, ratio %.3f\n", a, af, a / af);
  std::printf("uses_3d_api: %.1f us, bare module snapshot %.1f us, ratio %.3f (answer %s)\n", b,
              bf, b / bf, modules_3d ? (*modules_3d ? "true" : "false") : "none");
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(event);
  return 0;
}
