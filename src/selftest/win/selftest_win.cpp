/*
 * Supplies the Windows half of the self-test: process start, folders, environment, and a window
 * that presents frames. The host class mostly forwards to free functions, which can also be called
 * without it. run_selftest creates the host, keeps it for the whole run and hands it to the
 * portable checks, which call back through the interface. Failures come back as error text rather
 * than exceptions, and the helpers release their windows and handles on the failing paths too.
 */
#include "selftest/win/selftest_win.hpp"

#include <d3d11.h>
#include <dxgi.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "frames/win/present_trace.hpp"
#include "platform/win/console.hpp"
#include "platform/win/win_ops.hpp"
#include "util/win/win_util.hpp"

namespace vorflux {

namespace {

constexpr wchar_t kPresentClass[] = L"Vorflux.PresentTest";

// Owns the process and thread handles that CreateProcessW returned. The pid is kept apart from
// them, so it can still be read after terminate has closed both.
class WinStandIn final : public StandIn {
 public:
  explicit WinStandIn(const PROCESS_INFORMATION& pi)
      : process_(pi.hProcess), thread_(pi.hThread), pid_(pi.dwProcessId) {}

  std::uint32_t pid() const override { return pid_; }
  void terminate() override {
    // The handle must still be open here, so it is reset only afterwards. A second call finds it
    // empty and ends nothing.
    if (process_) TerminateProcess(process_.get(), 1);
    thread_.reset();
    process_.reset();
  }

 private:
  win::Handle process_;
  win::Handle thread_;
  std::uint32_t pid_;
};

using CreateDeviceAndSwapChain = HRESULT(WINAPI*)(IDXGIAdapter*, D3D_DRIVER_TYPE, HMODULE, UINT,
                                                  const D3D_FEATURE_LEVEL*, UINT, UINT,
                                                  const DXGI_SWAP_CHAIN_DESC*, IDXGISwapChain**,
                                                  ID3D11Device**, D3D_FEATURE_LEVEL*,
                                                  ID3D11DeviceContext**);

class WinSelftestHost final : public SelftestHost {
 public:
  std::optional<std::string> env(const char* name) override { return environment_utf8(name); }
  // The vorflux:: prefix is needed: without it the name would find this member first and the call
  // would recurse.
  void write_stdout(std::string_view text) override { vorflux::write_stdout(text); }
  std::shared_ptr<SystemOps> make_ops() override { return make_win_ops(); }
  Result<std::filesystem::path> temp_folder() override {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::temp_directory_path(ec);
    if (ec) return fail(ec.message());
    return p;
  }
  Status create_new_folder(const std::filesystem::path& path) override {
    // CreateDirectoryW fails when the name is taken, even by a folder, which is how a caller
    // learns that it must try another name.
    if (CreateDirectoryW(path.c_str(), nullptr)) return {};
    return fail(win::system_message(GetLastError()));
  }
  void remove_folder(const std::filesystem::path& path) override { remove_folder_tree(path.wstring()); }
  std::uint32_t own_pid() override { return GetCurrentProcessId(); }
  Result<std::unique_ptr<StandIn>> start_stand_in() override { return start_win_stand_in(); }
  std::vector<LibraryGame> scan_installed_games() override { return vorflux::scan_installed_games(); }
  FrameCaptureBackend& frames() override { return *frames_; }
  Status present_test_frames() override { return present_win_test_frames(); }

 private:
  // Held as long as the host, so the reference from frames() must not outlive the host.
  std::shared_ptr<FrameCaptureBackend> frames_ = trace_frame_capture();
};

}  // namespace

// Works depth first, because RemoveDirectoryW takes only empty folders. A failed step is passed
// over and the rest still goes on; the folders above what could not be deleted then stay as well.
void remove_folder_tree(const std::wstring& path) {
  // The link's own attributes: a junction or symbolic link is a reparse
  // point, removed as it is and never entered.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // Windows refuses to delete read-only entries, so that one bit is cleared and the others are
  // kept.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  // A linked folder skips the listing, and RemoveDirectoryW below then removes just the link.
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring_view name = entry.cFileName;
        // Following ".." would climb into the parent folder and delete its contents, and "." would
        // recurse into this same folder.
        if (name == L"." || name == L"..") continue;
        remove_folder_tree(path + L"\\" + entry.cFileName);
      } while (FindNextFileW(find, &entry));
      // The search must be closed before the folder is removed, since an open search handle keeps
      // the folder in use.
      FindClose(find);
    }
  }
  RemoveDirectoryW(path.c_str());
}

LRESULT CALLBACK present_test_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

Result<std::unique_ptr<StandIn>> start_win_stand_in() {
  // cmd.exe from the system folder, never one found in the current folder.
  wchar_t system[MAX_PATH];
  UINT len = GetSystemDirectoryW(system, MAX_PATH);
  DWORD error = 0;
  // On success the length leaves out the final null. A buffer that is too small gives the needed
  // size instead, so MAX_PATH or more means that no path was written.
  if (len == 0 || len >= MAX_PATH) {
    error = GetLastError();
  } else {
    std::wstring exe = std::wstring(system, len) + L"\\cmd.exe";
    // CreateProcessW may write into the command line, so it needs a changeable string, not a
    // literal. Thirty pings about a second apart keep the child alive for roughly 29 seconds
    // unless it is ended sooner.
    std::wstring line = L"cmd /c \"ping -n 30 127.0.0.1 >NUL\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // Without a console of ours the child would open a console window.
    const DWORD flags = GetConsoleWindow() ? 0 : CREATE_NO_WINDOW;
    if (CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                       &si, &pi)) {
      // From here the StandIn owns both handles, so nothing else may close them.
      return std::unique_ptr<StandIn>(std::make_unique<WinStandIn>(pi));
    }
    // Fetched straight after the failed call, before another system call can replace it.
    error = GetLastError();
  }
  return fail(fmt::format("{} (os error {})", win::system_message(error), error));
}

// Blocks the calling thread for about 5.2 seconds or more: 1500 ms, 300 waits of 4 ms (1200 ms)
// and 2500 ms.
Status present_win_test_frames() {
  HMODULE module = GetModuleHandleW(nullptr);
  if (!module) return fail(win::last_error_message());

  WNDCLASSW wc{};
  wc.lpfnWndProc = present_test_window_proc;
  wc.hInstance = module;
  wc.lpszClassName = kPresentClass;
  RegisterClassW(&wc);  // later modes find it registered already

  HWND window = CreateWindowExW(0, kPresentClass, L"present test", WS_OVERLAPPEDWINDOW, 0, 0, 320,
                                240, nullptr, nullptr, module, nullptr);
  // A class registration that really failed also shows up here, because its own result is not
  // checked.
  if (!window) return fail(win::last_error_message());
  // Shows the window without taking the focus from the active one.
  ShowWindow(window, SW_SHOWNOACTIVATE);

  // d3d11.dll only for this check, so other modes never load it.
  static const win::SystemProc create_proc(L"d3d11.dll", "D3D11CreateDeviceAndSwapChain");
  auto create = create_proc.as<CreateDeviceAndSwapChain>();
  if (!create) {
    DestroyWindow(window);
    // A load error means the DLL did not load. Zero means it loaded but lacks the function, so a
    // fitting code is filled in.
    DWORD code = create_proc.load_error ? create_proc.load_error : ERROR_PROC_NOT_FOUND;
    return fail("could not create a Direct3D 11 device: " + win::system_message(code));
  }

  DXGI_SWAP_CHAIN_DESC desc{};
  desc.BufferDesc.Width = 320;
  desc.BufferDesc.Height = 240;
  desc.BufferDesc.RefreshRate = {0, 0};
  desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.BufferDesc.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
  desc.BufferDesc.Scaling = DXGI_MODE_SCALING_UNSPECIFIED;
  desc.SampleDesc = {1, 0};
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 1;
  desc.OutputWindow = window;
  desc.Windowed = TRUE;
  desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
  desc.Flags = 0;

  IDXGISwapChain* chain = nullptr;
  // WARP renders in software, so no graphics hardware is needed. Only the swap chain is requested,
  // because nothing is drawn and Present needs neither device nor context here.
  const HRESULT hr = create(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                            &desc, &chain, nullptr, nullptr, nullptr);
  if (FAILED(hr) || !chain) {
    if (chain) chain->Release();
    DestroyWindow(window);
    if (FAILED(hr)) return fail("could not create a Direct3D 11 device: " + win::hresult_message(hr));
    return fail("no swap chain");
  }

  Sleep(1500);
  for (int i = 0; i < 300; ++i) {
    // Interval 0 does not wait for the screen's refresh, so the Sleep below sets the pace.
    chain->Present(0, 0);
    Sleep(4);
  }
  // The chain presents into the window, so it is released before the window goes.
  chain->Release();
  DestroyWindow(window);
  Sleep(2500);
  return {};
}

std::unique_ptr<SelftestHost> make_win_selftest_host() { return std::make_unique<WinSelftestHost>(); }

int run_selftest() {
  auto host = make_win_selftest_host();
  return run_selftest(*host);
}

}  // namespace vorflux
