// The window and its event loop. Frames are drawn only when something asks:
// a repaint request (from any thread, now or after a delay), input (which
// also gets one more frame for Dear ImGui to settle), a resize, a change of
// DPI or of the Windows theme, or the window being uncovered. Between frames
// the thread sleeps in MsgWaitForMultipleObjectsEx, so an idle window costs
// nothing. A frame that draws what the screen already shows is not
// presented (a pointer moving over a still window); one that changed it is
// followed by more until the picture settles.
#include <windows.h>
#include <dwmapi.h>

#include <imgui.h>
#include <imgui_impl_win32.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/crash.hpp"
#include "toolkit/ui.hpp"
#include "toolkit/win/renderer.hpp"
#include "toolkit/win/runtime.hpp"
#include "util/win/win_util.hpp"

extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace vorflux::toolkit::win {
namespace {

// Carries no data. Posting it ends the wait in run_native, and the loop then asks the scheduler
// what is due.
constexpr UINT kWakeMessage = WM_APP + 0x101;
constexpr int kSettleFrames = 2;  // frames run after input: the event's and one more

// DPI functions of Windows 10 1607 and later, looked up at run time.
struct DpiApi {
  UINT(WINAPI* for_window)(HWND) = nullptr;
  UINT(WINAPI* for_system)() = nullptr;
  BOOL(WINAPI* adjust)(LPRECT, DWORD, BOOL, DWORD, UINT) = nullptr;
  DpiApi() {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    if (!user) return;
    for_window = get_proc<decltype(for_window)>(user, "GetDpiForWindow");
    for_system = get_proc<decltype(for_system)>(user, "GetDpiForSystem");
    adjust = get_proc<decltype(adjust)>(user, "AdjustWindowRectExForDpi");
  }
};
// Filled in on first use and constant afterwards. A pointer stays null when user32 lacks the
// function, so callers test it and fall back.
const DpiApi& dpi_api() {
  static DpiApi api;
  return api;
}

// Turns a client size in points into the size of the whole window in pixels, frame and title bar
// included. At 144 DPI the scale is 144 / 96 = 1.5, so 800 x 600 points become a client area of
// 1200 x 900, and the adjust call then adds the borders.
SIZE outer_size(Vec2 inner_points, UINT dpi, DWORD style, DWORD ex_style) {
  float scale = static_cast<float>(dpi) / 96.0f;
  RECT r{0, 0, static_cast<LONG>(std::lround(inner_points.x * scale)),
         static_cast<LONG>(std::lround(inner_points.y * scale))};
  if (dpi_api().adjust) dpi_api().adjust(&r, style, FALSE, ex_style, dpi);
  else AdjustWindowRectEx(&r, style, FALSE, ex_style);
  return {r.right - r.left, r.bottom - r.top};
}

// Returns an icon the caller must destroy, or null when the size is not positive, the pixel data
// is too short (32 x 32 needs 4096 bytes) or Windows refuses the bitmap.
HICON make_icon(const IconData& icon) {
  if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() < static_cast<size_t>(icon.width * icon.height * 4))
    return nullptr;
  BITMAPV5HEADER bi{};
  bi.bV5Size = sizeof bi;
  bi.bV5Width = icon.width;
  bi.bV5Height = -icon.height;  // rows from the top
  bi.bV5Planes = 1;
  bi.bV5BitCount = 32;
  bi.bV5Compression = BI_BITFIELDS;
  bi.bV5RedMask = 0x00FF0000;
  bi.bV5GreenMask = 0x0000FF00;
  bi.bV5BlueMask = 0x000000FF;
  bi.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC dc = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, dc);
  if (!color) return nullptr;
  auto* dst = static_cast<uint8_t*>(bits);
  for (size_t i = 0; i < static_cast<size_t>(icon.width * icon.height); ++i) {
    // The masks above put blue in the lowest byte, so in memory a pixel is B, G, R, A. Red and
    // blue therefore swap places, while green and alpha keep theirs.
    dst[i * 4 + 0] = icon.rgba[i * 4 + 2];
    dst[i * 4 + 1] = icon.rgba[i * 4 + 1];
    dst[i * 4 + 2] = icon.rgba[i * 4 + 0];
    dst[i * 4 + 3] = icon.rgba[i * 4 + 3];
  }
  HBITMAP mask = CreateBitmap(icon.width, icon.height, 1, 1, nullptr);
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmColor = color;
  ii.hbmMask = mask;
  HICON h = CreateIconIndirect(&ii);
  // CreateIconIndirect copies both bitmaps, so they are released here whether or not it succeeded.
  DeleteObject(color);
  DeleteObject(mask);
  return h;
}

bool is_input_message(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_KEYFIRST && m <= WM_KEYLAST) ||
         m == WM_MOUSELEAVE || m == WM_SETFOCUS || m == WM_KILLFOCUS;
}

// Dear ImGui 1.86 reads button and key state once per frame, so each
// press and release needs a frame of its own.
bool is_transition(UINT m) {
  switch (m) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN: case WM_XBUTTONUP: case WM_XBUTTONDBLCLK:
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP:
      return true;
    default:
      return false;
  }
}

struct Window {
  HWND hwnd = nullptr;
  HICON icon = nullptr;
  Context* ctx = nullptr;
  App* app = nullptr;
  WindowRenderer* renderer = nullptr;
  UINT dpi = 96;
  DWORD style = 0, ex_style = 0;
  std::optional<Vec2> min_inner;
  std::optional<Theme> system_theme;
  std::optional<Theme> dwm_theme;
  Vec2 size_points{1, 1};  // last non-empty client size
  bool close_pending = false;
  bool closed = false;
  int input_frames = 0;
  POINT last_mouse{-1, -1};
  ImGuiMouseCursor cursor = ImGuiMouseCursor_Arrow;
  PresentedFrame presented;  // what the screen shows
  Settling settling;
  uint64_t textures_seen = 0;
  // A frame that was not presented did not wait for the display as a
  // present does: the next one (but a button or key transition) waits for
  // a refresh, so a running animation or a fast mouse cannot spin the loop.
  Clock::duration refresh = std::chrono::milliseconds(16);
  Clock::time_point not_before{};

  float ppp() const { return static_cast<float>(dpi) / 96.0f; }

  // A minimised window reports an empty client area. The last real size is kept then, so frames
  // that run meanwhile still lay out at a usable size.
  void update_size() {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    if (rc.right > 0 && rc.bottom > 0)
      size_points = {points_from_pixels(rc.right, ppp()), points_from_pixels(rc.bottom, ppp())};
  }

  void apply_dwm_theme() {
    Theme t = ctx->theme();
    if (dwm_theme == t) return;
    dwm_theme = t;
    BOOL dark = t == Theme::Dark;
    DwmSetWindowAttribute(hwnd, 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */, &dark, sizeof dark);
  }

  void apply(WindowCommand c) {
    switch (c) {
      // Showing a minimised window keeps it minimised and does not activate it; bringing it back
      // is the job of Restore.
      case WindowCommand::Show: ShowWindow(hwnd, IsIconic(hwnd) ? SW_SHOWMINNOACTIVE : SW_SHOW); break;
      case WindowCommand::Hide: ShowWindow(hwnd, SW_HIDE); break;
      case WindowCommand::Restore:
        if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
        break;
      case WindowCommand::Focus:
        SetForegroundWindow(hwnd);
        SetFocus(hwnd);
        break;
      case WindowCommand::Close:
        // Close only marks the wish and asks for a frame. The next run_frame presents it to the
        // application, which may still refuse.
        close_pending = true;
        ctx->request_repaint();
        break;
      case WindowCommand::CancelClose: close_pending = false; break;
      case WindowCommand::AlwaysOnTop:
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
      case WindowCommand::NormalLevel:
        SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
    }
  }

  // Applies a changed cursor at once instead of waiting for the mouse to move. When the pointer is
  // over another window, that window's cursor is left alone.
  void update_cursor() {
    ImGuiMouseCursor c = ImGui::GetMouseCursor();
    if (c == cursor) return;
    cursor = c;
    POINT p;
    if (!GetCursorPos(&p) || WindowFromPoint(p) != hwnd) return;
    LPCWSTR id = c == ImGuiMouseCursor_Hand ? IDC_HAND : c == ImGuiMouseCursor_TextInput ? IDC_IBEAM : IDC_ARROW;
    SetCursor(LoadCursorW(nullptr, id));
  }

  // One frame: its input, the application's logic and drawing, what the
  // frame asked of the window, then the present unless the screen shows the
  // frame already; one that changed the screen is followed by more until
  // the picture settles.
  void run_frame() {
    if (crash_in_progress()) return;  // the crash reporter owns the process now
    prepare_input();
    const bool closing = close_pending;
    const Clock::time_point started = Clock::now();
    const bool asked = input_frames > 0 || ctx->scheduler()->due(started);
    ImDrawData* data = build(closing);
    if (input_frames > 0) --input_frames;
    if (apply_commands(closing)) return;
    update_cursor();
    apply_dwm_theme();
    settling.frame_done(asked, fonts_settled() && present(*data, started));
  }

  // Fonts at the window's DPI, and this frame's input from Dear ImGui's
  // Windows back end with the pointer in points.
  void prepare_input() {
    ImGui::SetCurrentContext(ctx->imgui());
    ctx->fonts().set_pixels_per_point(ppp());
    (void)ctx->prepare_fonts();  // on failure the old glyphs stay
    ImGui_ImplWin32_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsMousePosValid(&io.MousePos)) io.MousePos = {io.MousePos.x / ppp(), io.MousePos.y / ppp()};
    update_size();
  }

  // The application's logic and drawing, timed in the frame statistics.
  ImDrawData* build(bool closing) {
    LARGE_INTEGER t0, t1, freq;
    QueryPerformanceCounter(&t0);
    ctx->begin_frame({size_points, ppp(), system_theme, closing, IsWindowVisible(hwnd) && !IsIconic(hwnd)});
    app->frame_logic(*ctx);
    app->draw(*ctx, ctx->root_ui());
    ImDrawData* data = ctx->end_frame();
    QueryPerformanceCounter(&t1);
    QueryPerformanceFrequency(&freq);
    FrameStats& st = ctx->stats_mut();
    st.last_build_seconds = static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart);
    st.total_build_seconds += st.last_build_seconds;
    return data;
  }

  // The window commands the frame sent. True when the close pending as the
  // frame began went through: the window is closed for good.
  bool apply_commands(bool closing) {
    const bool cancelled = closing && !ctx->close_requested();
    for (WindowCommand c : ctx->take_commands()) apply(c);
    if (cancelled) close_pending = false;
    closed = closing && !cancelled;
    return closed;
  }

  // Text at a size baked only in this frame would look soft: such a frame
  // is not presented but drawn again at once.
  bool fonts_settled() {
    if (!ctx->fonts().needs_rebuild()) return true;
    ctx->request_repaint();
    return false;
  }

  // Presents the frame unless the screen shows it already; true when the
  // screen changed.
  bool present(ImDrawData& data, Clock::time_point started) {
    if (!on_screen()) return false;
    const Color32 clear = app->clear_color(ctx->style().visuals);
    forget_after_uploads();
    FrameStats& st = ctx->stats_mut();
    if (presented.same(data, clear)) {
      ++st.unchanged;
      not_before = started + refresh;
      return false;
    }
    if (auto s = renderer->present(&data, clear); !s) {
      presented.forget();
      return false;
    }
    ++st.presented;
    presented.remember(data, clear);
    return true;
  }

  // Hidden or minimised, nothing is presented; shown again, it draws anew.
  bool on_screen() {
    if (IsWindowVisible(hwnd) && !IsIconic(hwnd)) return true;
    presented.forget();
    return false;
  }

  // A texture or the font atlas uploaded since the last frame may change
  // pixels the draw data does not show.
  void forget_after_uploads() {
    if (renderer->texture_changes() == textures_seen) return;
    textures_seen = renderer->texture_changes();
    presented.forget();
  }

  LRESULT handle(UINT msg, WPARAM wp, LPARAM lp) {
    if (ctx) {
      ImGui::SetCurrentContext(ctx->imgui());
      if (msg == WM_MOUSEMOVE) {
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        if (p.x == last_mouse.x && p.y == last_mouse.y) return 0;  // no movement, no frame
        last_mouse = p;
      }
      if (LRESULT r = ImGui_ImplWin32_WndProcHandler(hwnd, msg, wp, lp); r) return r;
      if (is_input_message(msg)) {
        input_frames = kSettleFrames;
        ctx->request_repaint();
      }
    }
    switch (msg) {
      case WM_CLOSE:
        if (ctx) {
          close_pending = true;
          ctx->request_repaint();
        }
        return 0;
      case WM_SIZE:
        if (renderer && wp != SIZE_MINIMIZED) renderer->resize(LOWORD(lp), HIWORD(lp));
        presented.forget();
        if (ctx) ctx->request_repaint();
        return 0;
      case WM_DPICHANGED: {
        dpi = HIWORD(wp);
        presented.forget();
        const RECT* r = reinterpret_cast<const RECT*>(lp);
        SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (ctx) ctx->request_repaint();
        return 0;
      }
      case WM_GETMINMAXINFO:
        if (min_inner) {
          SIZE s = outer_size(*min_inner, dpi, style, ex_style);
          auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
          mmi->ptMinTrackSize = {s.cx, s.cy};
        }
        return 0;
      case WM_SETTINGCHANGE:
        if (lp && std::wcscmp(reinterpret_cast<const wchar_t*>(lp), L"ImmersiveColorSet") == 0) {
          system_theme = read_system_theme();
          presented.forget();
          if (ctx) ctx->request_repaint();
        }
        break;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        presented.forget();  // uncovered: what was there may be gone
        if (ctx) ctx->request_repaint();
        return 0;
      }
      case WM_SHOWWINDOW:
        if (wp) presented.forget();
        break;
      case WM_ERASEBKGND:
        return 1;
      case WM_SYSCOMMAND:
        if (keeps_system_command(wp, lp)) return 0;
        break;
      case kWakeMessage:
        return 0;
      default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
};

// Connects Windows to the Window object. CreateWindowExW passes its address with WM_NCCREATE, and
// it is kept in the window's user data from then on. Messages that arrive earlier find null there
// and get the default handling.
LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    static_cast<Window*>(cs->lpCreateParams)->hwnd = hwnd;
  }
  auto* w = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // While a crash is reported, the error box pumps this window's messages:
  // no application code may run into a half-drawn frame then.
  if (!w || crash_in_progress()) return DefWindowProcW(hwnd, msg, wp, lp);
  return w->handle(msg, wp, lp);
}

// Registers the class once per process and remembers the outcome. A class that already exists
// counts as success. CS_OWNDC gives the window a device context of its own, which suits a renderer
// that holds on to one between frames.
bool register_class() {
  static bool done = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = window_class_name();
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return done;
}

// Everything made for one attempt, torn down in reverse.
struct Session {
  Window win;
  std::unique_ptr<Context> ctx;
  std::unique_ptr<WindowRenderer> renderer;
  std::unique_ptr<App> app;
  bool platform = false;

  ~Session() {
    if (ctx) {
      ImGui::SetCurrentContext(ctx->imgui());
      ctx->scheduler()->set_waker(nullptr);
      ctx->set_texture_backend(nullptr);
    }
    app.reset();
    if (renderer) renderer->shutdown();
    renderer.reset();
    if (platform) ImGui_ImplWin32_Shutdown();
    if (win.hwnd) {
      // DestroyWindow sends messages to handle() before it returns. With these pointers null, none
      // of them reaches the context or the deleted renderer.
      win.ctx = nullptr;
      win.renderer = nullptr;
      DestroyWindow(win.hwnd);
    }
    // The window does not own the icon set with WM_SETICON, so it is destroyed here, once nothing
    // shows it any more.
    if (win.icon) DestroyIcon(win.icon);
    // Last, because shutting down the Win32 backend above still needs the Dear ImGui context.
    ctx.reset();
  }
};

}  // namespace

const wchar_t* window_class_name() { return L"Vorflux.Window"; }

bool keeps_system_command(uintptr_t wparam, intptr_t lparam) {
  return (wparam & 0xFFF0) == SC_KEYMENU && lparam == 0;
}

Status run_native(const std::string& app_name, const NativeOptions& opt, const AppCreator& creator) {
  restrict_dll_search();
  if (!register_class()) return fail(fmt::format("RegisterClassExW failed ({})", GetLastError()));
  Session s;
  s.ctx = std::make_unique<Context>();
  ImGui::SetCurrentContext(s.ctx->imgui());
  ImGui::GetIO().BackendPlatformName = nullptr;
  (void)app_name;

  Window& w = s.win;
  w.style = WS_OVERLAPPEDWINDOW;
  if (!opt.maximize_button) w.style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
  if (!opt.minimize_button) w.style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
  w.ex_style = WS_EX_APPWINDOW | (opt.always_on_top ? WS_EX_TOPMOST : 0);
  w.min_inner = opt.min_inner_size;
  w.dpi = dpi_api().for_system ? dpi_api().for_system() : 96;
  SIZE size = outer_size(opt.inner_size, w.dpi, w.style, w.ex_style);
  int x = opt.position ? static_cast<int>(opt.position->x) : CW_USEDEFAULT;
  int y = opt.position ? static_cast<int>(opt.position->y) : CW_USEDEFAULT;
  std::wstring title = vorflux::win::widen(opt.title);
  HWND hwnd = CreateWindowExW(w.ex_style, window_class_name(), title.c_str(), w.style, x, y, size.cx, size.cy,
                              nullptr, nullptr, GetModuleHandleW(nullptr), &w);
  if (!hwnd) return fail(fmt::format("CreateWindowExW failed ({})", GetLastError()));
  if (dpi_api().for_window) {
    UINT dpi = dpi_api().for_window(hwnd);
    if (dpi != 0 && dpi != w.dpi) {
      w.dpi = dpi;
      SIZE s2 = outer_size(opt.inner_size, w.dpi, w.style, w.ex_style);
      SetWindowPos(hwnd, nullptr, 0, 0, s2.cx, s2.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (opt.icon) {
    w.icon = make_icon(*opt.icon);
    if (w.icon) {
      SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(w.icon));
      SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(w.icon));
    }
  }
  if (!ImGui_ImplWin32_Init(hwnd)) return fail("the window's input could not be set up");
  s.platform = true;

  s.renderer = opt.renderer == Renderer::OpenGL ? make_gl_renderer() : make_dx12_renderer();
  if (auto r = s.renderer->init(hwnd); !r) return r;
  s.ctx->set_texture_backend(s.renderer.get());
  w.renderer = s.renderer.get();
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1)
    w.refresh = std::chrono::microseconds(1000000 / mode.dmDisplayFrequency);
  w.system_theme = read_system_theme();
  w.update_size();
  s.ctx->scheduler()->set_waker([hwnd] { PostMessageW(hwnd, kWakeMessage, 0, 0); });

  CreationContext cc{*s.ctx, s.ctx->repaint_handle()};
  auto made = creator(cc);
  if (!made) return fail(made.error());
  s.app = std::move(*made);
  w.ctx = s.ctx.get();
  w.app = s.app.get();

  // The first frame runs before the window shows, so it opens drawn.
  w.run_frame();
  if (opt.visible && !w.closed) ShowWindow(hwnd, SW_SHOWNORMAL);

  while (!w.closed) {
    MSG msg;
    bool transition = false;
    while (!transition && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        w.close_pending = true;
        s.ctx->request_repaint();
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      if (msg.hwnd == hwnd && is_transition(msg.message)) transition = true;
    }
    auto now = Clock::now();
    const bool due = w.input_frames > 0 || w.settling.due() || s.ctx->scheduler()->due(now);
    if (transition || (due && now >= w.not_before)) {
      w.run_frame();
      continue;
    }
    DWORD timeout = INFINITE;
    auto wake_at = due ? std::optional(w.not_before) : s.ctx->scheduler()->deadline();
    if (wake_at) {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*wake_at - now).count() + 1;
      timeout = static_cast<DWORD>(std::clamp<long long>(ms, 0, 24 * 3600 * 1000LL));
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }

  ShowWindow(hwnd, SW_HIDE);
  s.ctx->scheduler()->set_waker(nullptr);
  s.app->on_exit();
  return {};
}

}  // namespace vorflux::toolkit::win
