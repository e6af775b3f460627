/*
 * Wraps Win32 calls so that callers get UTF-8 text, error results and owned handles. The message
 * functions share one lookup that asks the system for its text, converts and trims it, and they
 * fall back to a formatted number when it comes back empty. The last error must be read before
 * another API call replaces it. A process that opens is handed on inside an owner that closes its
 * handle.
 */
#include "util/win/win_util.hpp"

#include <fmt/format.h>

#include "util/text.hpp"

namespace vorflux::win {

std::wstring widen(std::string_view text) {
  std::u16string wide = utf8_to_utf16(text);
  return std::wstring(wide.begin(), wide.end());
}

std::string narrow(std::wstring_view text) {
  std::u16string wide(text.begin(), text.end());
  return utf16_to_utf8(wide);
}

namespace {

// The system's text for a message id, trailing white space removed; empty
// when it has none.
std::string message_text(DWORD id) {
  // FormatMessageW allocates the buffer itself, so it takes the address of this pointer, and
  // LocalFree must follow once the text is copied.
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, id, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (n != 0 && buffer) text = narrow(std::wstring_view(buffer, n));
  if (buffer) LocalFree(buffer);
  return std::string(trim_end(text));
}

}  // namespace

std::string system_message(DWORD code) {
  // Only the low 16 bits enter the HRESULT: code 5 is looked up as 0x80070005, then as plain 5.
  std::string text = message_text(0x80070000u | (code & 0xFFFFu));
  // Some systems know the plain code but not its HRESULT form.
  if (text.empty()) text = message_text(code);
  if (text.empty()) text = fmt::format("error {}", code);
  return text;
}

std::string hresult_message(HRESULT hr) {
  std::string text = message_text(static_cast<DWORD>(hr));
  if (text.empty()) text = fmt::format("error 0x{:08x}", static_cast<std::uint32_t>(hr));
  return text;
}

std::string last_error_message() { return system_message(GetLastError()); }

std::string step_failed(std::string_view step, DWORD code) {
  return fmt::format("{} failed ({})", step, static_cast<unsigned long>(code));
}

HMODULE load_system_module(const wchar_t* library) {
  return LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

SystemProc::SystemProc(const wchar_t* library, const char* name) {
  HMODULE module = load_system_module(library);
  if (!module) {
    load_error = GetLastError();
    // Zero would read as a loaded library, so a failed load must leave a nonzero code.
    if (load_error == 0) load_error = ERROR_MOD_NOT_FOUND;
    return;
  }
  // The library stays loaded for the life of the process.
  address = GetProcAddress(module, name);
}

Handle& Handle::operator=(Handle&& o) noexcept {
  // Without this check a self-move would close the handle and end up null.
  if (this != &o) {
    reset();
    h_ = o.h_;
    o.h_ = nullptr;
  }
  return *this;
}

void Handle::reset() {
  if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  h_ = nullptr;
}

std::chrono::system_clock::time_point system_time(const FILETIME& time) {
  const ULONGLONG ticks = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  constexpr long long kUnixEpoch = 116444736000000000LL;
  using namespace std::chrono;
  // The count turns signed before the subtraction, so times before 1970 come out negative;
  // 116444736010000000 ticks give 10000000 units, one second after the Unix epoch.
  const auto since_unix =
      duration<long long, std::ratio<1, 10000000>>(static_cast<long long>(ticks) - kUnixEpoch);
  return system_clock::time_point(duration_cast<system_clock::duration>(since_unix));
}

Result<Handle> open_process(DWORD pid, DWORD access) {
  HANDLE h = OpenProcess(access, FALSE, pid);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) {
    return fail(fmt::format("cannot open process {}: {}", pid, last_error_message()));
  }
  return Handle(h);
}

}  // namespace vorflux::win
