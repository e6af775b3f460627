#include "main/win/window_mode.hpp"

#include <windows.h>

#include <string>

#include "app/run_window.hpp"
#include "app/win/system_fonts.hpp"
#include "frames/win/present_trace.hpp"
#include "platform/crash.hpp"
#include "platform/win/console.hpp"
#include "main/win/single_instance.hpp"
#include "platform/log.hpp"
#include "util/text.hpp"
#include "platform/win/fatal_box.hpp"
#include "platform/win/start_task.hpp"
#include "platform/win/win_decls.hpp"
#include "platform/win/win_ops.hpp"
#include "util/win/win_util.hpp"
#include "toolkit/win/runtime.hpp"
#include "tray/win/tray_window.hpp"
#include "ui/win/open_link.hpp"

namespace vorflux {
namespace {

namespace tw = toolkit::win;

// Finds and drives windows that belong to another process. Both finders give 0 when nothing
// matches; the tray window is looked up by class alone, the main window by class and title.
class RunningInstanceWindows final : public InstanceWindows {
 public:
  std::uintptr_t find_tray_window() override {
    return reinterpret_cast<std::uintptr_t>(FindWindowW(kTrayClass, nullptr));
  }
  std::uintptr_t find_main_window() override {
    return reinterpret_cast<std::uintptr_t>(FindWindowW(tw::window_class_name(), L"Vorflux"));
  }
  // Windows limits which process may take the foreground, so this one passes its right to the
  // window's owner. pid stays 0 when the handle is no longer valid, and then nothing is granted.
  void allow_foreground(std::uintptr_t window) override {
    DWORD pid = 0;
    GetWindowThreadProcessId(reinterpret_cast<HWND>(window), &pid);
    if (pid != 0) AllowSetForegroundWindow(pid);
  }
  // Posting does not wait for the other process: true means the message was queued, not that the
  // window is showing.
  bool post_show(std::uintptr_t tray_window) override {
    return PostMessageW(reinterpret_cast<HWND>(tray_window), kTrayShowWindow, 0, 0) != 0;
  }
  void restore_and_focus(std::uintptr_t main_window) override {
    HWND w = reinterpret_cast<HWND>(main_window);
    // Restoring comes first, because giving a minimised window the foreground does not open it.
    ShowWindow(w, SW_RESTORE);
    SetForegroundWindow(w);
  }
};

Status run_native_window(const WindowOptions& o, const toolkit::AppCreator& creator) {
  tw::NativeOptions n;
  n.title = o.title;
  // The icon is square, so one edge length serves as both width and height.
  n.icon = tw::IconData{o.icon_edge, o.icon_edge, o.icon_rgba};
  n.inner_size = o.inner_size;
  n.min_inner_size = o.min_inner_size;
  n.maximize_button = o.maximize_button;
  n.visible = o.visible;
  n.always_on_top = o.always_on_top;
  n.renderer = o.renderer == WindowRenderer::OpenGL ? tw::Renderer::OpenGL : tw::Renderer::Direct3D12;
  return tw::run_native(o.title, n, creator);
}

void name_this_thread(std::string_view name) {
  // Looked up at run time because older Windows lacks this function; naming is then skipped. The
  // static keeps the lookup to one per process.
  static const auto set_description =
      win::SystemProc(L"kernel32.dll", "SetThreadDescription").as<win::SetThreadDescriptionFn>();
  if (!set_description) return;
  const std::u16string wide = utf8_to_utf16(name);
  set_description(GetCurrentThread(), reinterpret_cast<const wchar_t*>(wide.c_str()));
}

}  // namespace

void run_window_mode(bool start_in_tray) {
  WindowPlatform p;
  p.claim_instance = [](std::chrono::milliseconds limit) { return this_instance().claim(limit); };
  p.hand_off = [] {
    RunningInstanceWindows windows;
    return hand_off_to_running(windows);
  };
  p.make_ops = [] { return std::make_shared<WinOps>(); };
  p.run_native = run_native_window;
  p.log = [](std::string_view text) { log_line(text); };
  p.write_stderr = [](std::string_view text) { write_stderr(text); };
  p.show_fatal = [](std::string_view text) { show_fatal_error(text); };
  p.tray = std::make_shared<WinTrayPort>();
  p.app.builtin_font = tw::builtin_font;
  p.app.add_fallback_fonts = add_system_fallback_fonts;
  p.app.tray_main = tray_thread_main;
  p.app.capture = trace_frame_capture();
  p.app.start_thread = [](std::string_view name, std::function<void()> body) {
    return start_named_thread(name, std::move(body), name_this_thread);
  };
  p.app.fatal = [](std::string_view text, std::source_location where) { fatal(text, where); };
  p.app.seams.set_start_with_windows = [](bool on) { return set_start_with_windows(on); };
  p.app.seams.open_link = [](std::string_view url) { return open_link_unelevated(url); };
  // However the window closes for good (Quit, a close with close_to_tray
  // off, taskkill, a WM_QUIT), before its hiding and the watcher's undo.
  p.app.closing = give_up_single_instance_claim;
  run_window(start_in_tray, p);
}

}  // namespace vorflux
