// The bare floor of the self-test's overhead loops: the Windows calls that
// its steady tick (foreground_app) and its first look (foreground_app plus
// the module scan of uses_3d_api) are made of, made directly and timed the
// way the self-test times them: whole microseconds of 500 in a row, divided
// by 500. Run it while the same window holds the foreground as during the
// self-test. Its own working set at the end is what a bare process that
// made the same calls occupies.
//
//   vorflux_selftest_floor.exe [rounds]
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

volatile long long g_sink = 0;

// What foreground_app asks Windows; the process id of the window.
DWORD bare_foreground() {
  HWND w = GetForegroundWindow();
  if (!w || w == GetShellWindow() || w == GetDesktopWindow()) return 0;
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == 0 || pid == GetCurrentProcessId()) return 0;
  HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!p) return 0;
  wchar_t path[1024];
  DWORD len = 1024;
  QueryFullProcessImageNameW(p, 0, path, &len);
  CloseHandle(p);
  RECT r;
  GetWindowRect(w, &r);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi);
  g_sink = g_sink + len + r.right + mi.rcMonitor.right;
  return pid;
}

// What uses_3d_api asks Windows: the module snapshot, walked.
void bare_modules(DWORD pid) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, pid);
  if (snap == INVALID_HANDLE_VALUE) return;
  MODULEENTRY32W e{};
  e.dwSize = sizeof e;
  long long n = 0;
  if (Module32FirstW(snap, &e)) {
    do ++n;
    while (Module32NextW(snap, &e));
  }
  CloseHandle(snap);
  g_sink = g_sink + n;
}

template <class Fn>
long long mean_us(Fn fn) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 500; ++i) fn();
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  return us.count() / 500;
}

long long median(std::vector<long long> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc >= 2 ? std::max(1, _wtoi(argv[1])) : 3;
  const DWORD pid = bare_foreground();
  if (pid == 0) {
    std::fprintf(stderr, "no foreground window of another process\n");
    return 1;
  }
  std::vector<long long> first, tick;
  for (int r = 0; r < rounds; ++r) {
    first.push_back(mean_us([] {
      if (DWORD p = bare_foreground()) bare_modules(p);
    }));
    tick.push_back(mean_us([] { bare_foreground(); }));
    std::printf("round %d: first look floor %lld us, steady tick floor %lld us\n", r + 1, first.back(),
                tick.back());
  }
  std::printf("floor first look: %lld us\nfloor steady tick: %lld us\n", median(first), median(tick));
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    std::printf("floor working set: %llu MB\n",
                static_cast<unsigned long long>(counters.WorkingSetSize >> 20));
  }
  return 0;
}
