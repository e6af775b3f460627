#pragma once
// The bare Windows calls that the watcher's steady tick (foreground_app) and
// its first look (plus the module scan of uses_3d_api) are made of, made
// directly: the floor our own figures are measured against.
#include <windows.h>

#include <tlhelp32.h>

namespace vorflux::bench {

// Results go here so the calls cannot be optimised away.
inline volatile long long g_sink = 0;

// Foreground window, its process id, open + image name + close, window
// rectangle, monitor of the window + its info. Gives the process id, or 0.
inline DWORD bare_foreground() {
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

// The module snapshot of a process (64- and 32-bit modules), walked.
inline void bare_modules(DWORD pid) {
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

}  // namespace vorflux::bench
