#pragma once
// Waiting for another process's windows and state in the Windows tests.
#include <windows.h>

namespace vorflux::testing {

// Polls `f` until it holds or `timeout_ms` has passed; its last answer.
template <class F>
bool wait_until(F&& f, int timeout_ms = 20000) {
  for (int waited = 0; waited < timeout_ms; waited += 25) {
    if (f()) return true;
    Sleep(25);
  }
  return f();
}

// The top-level window of class `cls` and title `title` that belongs to `pid`.
inline HWND window_of(DWORD pid, const wchar_t* cls, const wchar_t* title) {
  HWND w = nullptr;
  while ((w = FindWindowExW(nullptr, w, cls, title)) != nullptr) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == pid) return w;
  }
  return nullptr;
}

}  // namespace vorflux::testing
