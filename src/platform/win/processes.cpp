/*
 * Wraps Windows calls on processes, the foreground window, the mouse, memory and icons, and turns
 * their answers into the program's own types. The functions share no data and can be called in any
 * order. Priority, throttling and image path calls open the process by pid for that one call, with
 * just the access right it needs. Judgements such as what counts as fullscreen or as a 3-D module
 * are left to platform helpers, which get plain values.
 */
#include "platform/win/processes.hpp"

#include <windows.h>

#include <psapi.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <fmt/format.h>

#include "platform/process_rules.hpp"
#include "platform/screen_geometry.hpp"
#include "platform/win/win_decls.hpp"
#include "util/win/win_util.hpp"

namespace vorflux::win {
namespace {

// A fixed-size name field up to its first zero unit.
template <size_t N>
std::string field_text(const wchar_t (&field)[N]) {
  // A field with no zero in its N units is taken whole, and the scan stops at its end.
  size_t n = 0;
  while (n < N && field[n] != L'\0') ++n;
  return narrow(std::wstring_view(field, n));
}

// Module snapshots may fail with ERROR_BAD_LENGTH while the process is
// loading modules; Windows asks for a retry then.
HANDLE module_snapshot(DWORD pid) {
  // Makes at most four tries, with no pause between them. Any other error, such as a refused
  // access, ends the loop at once because a retry would not help.
  for (int attempt = 0; attempt < 4; ++attempt) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, pid);
    if (snap != INVALID_HANDLE_VALUE) return snap;
    if (GetLastError() != ERROR_BAD_LENGTH) break;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

Result<MouseParams> mouse_params() {
  // Windows fills in the two thresholds and then the acceleration; set_mouse_params passes them
  // back in the same order.
  int values[3] = {0, 0, 0};
  if (!SystemParametersInfoW(SPI_GETMOUSE, 0, values, 0)) {
    return fail("read mouse settings: " + last_error_message());
  }
  return MouseParams{values[0], values[1], values[2]};
}

Status set_mouse_params(const MouseParams& params) {
  int values[3] = {params[0], params[1], params[2]};
  // Without SPIF_UPDATEINIFILE the values are not saved in the user profile, so they do not
  // outlast the session.
  if (!SystemParametersInfoW(SPI_SETMOUSE, 0, values, SPIF_SENDCHANGE)) {
    return fail("change mouse settings: " + last_error_message());
  }
  return {};
}

Result<std::vector<ProcessEntry>> list_processes() {
  Handle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap) return fail(last_error_message());
  std::vector<ProcessEntry> out;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  if (!Process32FirstW(snap.get(), &entry)) return out;
  do {
    out.push_back(ProcessEntry{field_text(entry.szExeFile), entry.th32ProcessID});
  } while (Process32NextW(snap.get(), &entry));
  return out;
}

bool process_alive(std::uint32_t pid) { return process_alive_with(pid, OpenProcess); }

bool process_alive_with(std::uint32_t pid, OpenProcessFn open) {
  // Alive while the process object is not signalled: an exit code of 259 is
  // a real exit code too, so it cannot tell.
  Handle process(open(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
  if (!process) {
    // Some processes (protected ones, other users') refuse the right to wait
    // but answer a query: an access refusal is no sign of an exit.
    if (GetLastError() != ERROR_ACCESS_DENIED) return false;
    Handle query(open(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    // Windows refuses access only to a process that exists; an unknown pid gives another error. So
    // a second refusal still counts as alive.
    if (!query) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // This handle has no right to wait, which leaves only the exit code. STILL_ACTIVE is 259, so a
    // process that ended with 259 reads as alive on this path.
    return GetExitCodeProcess(query.get(), &code) && code == STILL_ACTIVE;
  }
  // A timeout of 0 makes this a poll: it returns at once, with WAIT_TIMEOUT while the process
  // runs.
  DWORD wait = WaitForSingleObject(process.get(), 0);
  if (wait == WAIT_TIMEOUT) return true;
  if (wait == WAIT_OBJECT_0) return false;
  // Reached when the wait itself gave no answer; the exit code is the fallback.
  DWORD code = 0;
  return GetExitCodeProcess(process.get(), &code) && code == STILL_ACTIVE;
}

Result<PriorityClass> priority_of(std::uint32_t pid) {
  auto process = open_process(pid, PROCESS_QUERY_LIMITED_INFORMATION);
  if (!process) return fail(process.error());
  DWORD cls = GetPriorityClass(process->get());
  // No priority class has the value 0, so 0 can only mean failure.
  if (cls == 0) return fail(fmt::format("cannot read priority of process {}", pid));
  return priority_from_windows(cls);
}

Status set_priority(std::uint32_t pid, PriorityClass cls) {
  auto process = open_process(pid, PROCESS_SET_INFORMATION);
  if (!process) return fail(process.error());
  if (!SetPriorityClass(process->get(), windows_priority_class(cls))) {
    return fail("cannot change priority: " + last_error_message());
  }
  return {};
}

Status set_power_throttling(std::uint32_t pid, std::optional<bool> throttle) {
  auto process = open_process(pid, PROCESS_SET_INFORMATION);
  if (!process) return fail(process.error());
  // In the Windows structure a control bit takes a policy over from the system and the matching
  // state bit switches it on. With both masks 0 the system decides again.
  ThrottlingMasks masks = throttling_masks(throttle);
  PROCESS_POWER_THROTTLING_STATE state{};
  state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
  state.ControlMask = masks.control;
  state.StateMask = masks.state;
  static_assert(sizeof state == 12);
  if (!SetProcessInformation(process->get(), ProcessPowerThrottling, &state, sizeof state)) {
    return fail("cannot change power throttling: " + last_error_message());
  }
  return {};
}

// The execution state belongs to the calling thread and ends with it, so a lasting request and its
// release must come from the same long-lived thread. The call returns the previous state, and 0
// means failure.
Status keep_awake_request(bool on) {
  if (SetThreadExecutionState(static_cast<EXECUTION_STATE>(execution_state_flags(on))) == 0) {
    return fail("cannot change sleep settings");
  }
  return {};
}

Result<std::uint64_t> free_memory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  static_assert(sizeof status == 64);
  if (!GlobalMemoryStatusEx(&status)) return fail(last_error_message());
  // Bytes to MiB, rounded down: 8589934592 >> 20 is 8192.
  return status.ullAvailPhys >> 20;
}

// Works in two stages: it asks for the profiling privilege on the process's own token, then sends
// the purge command through ntdll, which has no documented Win32 counterpart for this.
Status purge_standby_list() {
  HANDLE raw_token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &raw_token)) {
    return fail(last_error_message());
  }
  Handle token(raw_token);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, L"SeProfileSingleProcessPrivilege",
                             &privileges.Privileges[0].Luid)) {
    return fail(last_error_message());
  }
  if (!AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof privileges, nullptr,
                             nullptr)) {
    return fail("missing administrator rights: " + last_error_message());
  }
  // The adjustment lives in the process token and not in this handle, so closing the handle does
  // not undo it.
  token.reset();
  static const SystemProc nt_set(L"ntdll.dll", "NtSetSystemInformation");
  if (!nt_set.address) {
    return fail(fmt::format("purge standby list failed (0x{:08x})", 0xC0000002u));
  }
  ULONG command = kMemoryPurgeStandbyList;
  LONG status = nt_set.as<NtSetSystemInformationFn>()(kSystemMemoryListInformation, &command,
                                                       sizeof command);
  // An NTSTATUS below 0 is a warning or an error. The cast prints it in the usual form:
  // -1073741727 becomes 0xc0000061.
  if (status < 0) {
    return fail(fmt::format("purge standby list failed (0x{:08x})", static_cast<ULONG>(status)));
  }
  return {};
}

// Gives nothing when no application is in front: no window, the shell or desktop window, or a
// window of this process. It also gives nothing when the path of the executable cannot be read.
std::optional<ForegroundApp> foreground_app() {
  HWND window = GetForegroundWindow();
  if (!window || window == GetShellWindow() || window == GetDesktopWindow()) return std::nullopt;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == 0 || pid == GetCurrentProcessId()) return std::nullopt;
  ForegroundApp app;
  app.pid = pid;
  {
    auto process = open_process(pid, PROCESS_QUERY_LIMITED_INFORMATION);
    if (!process) return std::nullopt;
    wchar_t path[1024];
    // Goes in as the buffer's capacity and comes back as the path's length without the terminator.
    DWORD length = 1024;
    if (!QueryFullProcessImageNameW(process->get(), 0, path, &length)) return std::nullopt;
    app.exe_path = narrow(std::wstring_view(path, length));
  }
  RECT rect;
  // From here on the pid and path are known, so a failed geometry call still returns the app, with
  // coverage and fullscreen at their defaults.
  if (!GetWindowRect(window, &rect)) return app;
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return app;
  // rcMonitor is the whole screen, taskbar area included, so the window is measured against that
  // and not against the work area.
  ScreenRect w{rect.left, rect.top, rect.right, rect.bottom};
  ScreenRect m{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right,
               info.rcMonitor.bottom};
  app.coverage = window_coverage(w, m);
  app.fullscreen = window_fullscreen(w, m);
  return app;
}

// Three answers: nothing when the modules cannot be listed, true at the first 3-D module, and
// false when the walk finds none.
std::optional<bool> uses_3d_api(std::uint32_t pid) {
  // 32-bit modules too, so a 32-bit game is seen as well.
  Handle snap(module_snapshot(pid));
  if (!snap) return std::nullopt;
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof entry;
  if (!Module32FirstW(snap.get(), &entry)) return false;
  do {
    if (is_3d_api_module(field_text(entry.szModule))) return true;
  } while (Module32NextW(snap.get(), &entry));
  return false;
}

OwnUsage own_usage() {
  OwnUsage usage;
  FILETIME created, exited, kernel, user;
  if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    // A FILETIME counts units of 100 ns in two 32-bit halves, and 10000 units make 1 ms: 156250
    // gives 15, the rest dropped. Kernel and user time are each rounded down before they are
    // added.
    auto ms = [](const FILETIME& t) {
      return ((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
    };
    usage.cpu_ms = ms(kernel) + ms(user);
  }
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  // Two DWORDs and eight SIZE_T fields make 72 bytes in a 64-bit build; a 32-bit build would stop
  // here.
  static_assert(sizeof counters == 72);
  if (K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    usage.working_set_mb = counters.WorkingSetSize >> 20;
  }
  return usage;
}

// Extracts the first icon, copies its colour bitmap as 32-bit rows and reorders the bytes to RGBA.
// The buffer holds size * size * 4 bytes, so size 48 takes 9216.
std::optional<IconImage> exe_icon(std::string_view exe_path, std::uint32_t size) {
  std::wstring path = widen(exe_path);
  HICON icon = nullptr;
  // The low word asks for the large icon's size and the high word for the small one's. The mask
  // keeps a big size from spilling into the high word.
  HRESULT hr = SHDefExtractIconW(path.c_str(), 0, 0, &icon, nullptr, size & 0xFFFF);
  if (FAILED(hr) || !icon) return std::nullopt;
  // Destroys the icon on every return below.
  struct IconGuard {
    HICON icon;
    ~IconGuard() { DestroyIcon(icon); }
  } guard{icon};

  ICONINFO info{};
  // GetIconInfo creates copies of both bitmaps that the caller owns, so they are deleted below
  // before the result is judged.
  if (!GetIconInfo(icon, &info)) return std::nullopt;
  std::vector<std::uint8_t> pixels(static_cast<size_t>(size) * size * 4, 0);
  int lines = 0;
  if (HDC screen = GetDC(nullptr)) {
    if (HDC memory = CreateCompatibleDC(screen)) {
      BITMAPINFO bmi{};
      bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
      bmi.bmiHeader.biWidth = static_cast<LONG>(size);
      bmi.bmiHeader.biHeight = -static_cast<LONG>(size);  // top-down
      bmi.bmiHeader.biPlanes = 1;
      bmi.bmiHeader.biBitCount = 32;
      bmi.bmiHeader.biCompression = BI_RGB;
      // A monochrome icon has no colour bitmap; lines then stays 0 and the function gives nothing.
      if (info.hbmColor && size > 0) {
        lines = GetDIBits(memory, info.hbmColor, 0, size, pixels.data(), &bmi, DIB_RGB_COLORS);
      }
      DeleteDC(memory);
    }
    ReleaseDC(nullptr, screen);
  }
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (lines <= 0) return std::nullopt;

  // Icons without an alpha channel come back with every alpha byte 0 and would be invisible. Only
  // then is alpha set to 255: B, G, R, A of 10, 20, 30, 0 becomes R, G, B, A of 30, 20, 10, 255. A
  // single nonzero alpha keeps all alpha bytes as they are.
  bool any_alpha = false;
  for (size_t i = 3; i < pixels.size(); i += 4) any_alpha |= pixels[i] != 0;
  for (size_t i = 0; i < pixels.size(); i += 4) {
    std::swap(pixels[i], pixels[i + 2]);  // BGRA -> RGBA
    if (!any_alpha) pixels[i + 3] = 255;
  }
  return IconImage{std::move(pixels), size};
}

}  // namespace vorflux::win
