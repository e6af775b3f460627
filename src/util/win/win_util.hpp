#pragma once
// Small helpers of the Windows platform code: text conversion, system
// messages, run-time lookup of system functions, closing handles.
#include <windows.h>

#include <chrono>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vorflux::win {

// UTF-8 to UTF-16 (invalid bytes become U+FFFD) and back (unpaired
// surrogates become U+FFFD).
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// The system's message for a Win32 error code, looked up as the HRESULT
// 0x8007xxxx (then as the plain code), trailing white space removed;
// "error {code}" when the system has none.
std::string system_message(DWORD code);
// The system's message for an HRESULT; "error 0x{8 hex digits}" when the
// system has none.
std::string hresult_message(HRESULT hr);
// system_message(GetLastError()).
std::string last_error_message();

// "{step} failed ({code})", the code as an unsigned decimal number.
std::string step_failed(std::string_view step, DWORD code);

// A library from System32 only, never from the program's folder or the
// current one; null (with the loader's error) when it is missing.
HMODULE load_system_module(const wchar_t* library);

// A function of a system library, looked up once. The library is loaded
// from System32 only. `address` is null when the library or the function is
// missing; `load_error` is the loader's error when the library is missing.
struct SystemProc {
  SystemProc(const wchar_t* library, const char* name);
  FARPROC address = nullptr;
  DWORD load_error = 0;  // 0: the library loaded (the function may still be missing)

  template <class Fn>
  Fn as() const {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(address));
  }
};

// Closes a handle (null and INVALID_HANDLE_VALUE are ignored) when it goes.
// out() is for a call that writes a new handle: the one held is closed first.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Handle& operator=(Handle&& o) noexcept;
  ~Handle() { reset(); }
  HANDLE get() const { return h_; }
  HANDLE* out() {
    reset();
    return &h_;
  }
  // Gives the handle up without closing it.
  [[nodiscard]] HANDLE release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  explicit operator bool() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  void reset();

 private:
  HANDLE h_ = nullptr;
};

// A FILETIME (100 ns units since 1601-01-01, UTC) on the system clock.
std::chrono::system_clock::time_point system_time(const FILETIME& time);

// OpenProcess, not inheritable. Error: "cannot open process {pid}: {message}".
[[nodiscard]] Result<Handle> open_process(DWORD pid, DWORD access);

}  // namespace vorflux::win
