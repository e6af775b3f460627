// Test gallery of the GUI toolkit: draws every painter feature at fixed
// places and runs scripted checks of the frame scheduling. The Windows tests
// start it and read what it prints ("key=value" lines on standard output).
//
//   vorflux_gallery [--renderer=gl|dx12] [--script=show|frames|bench|idle|retry|offscreen]
//                   [--ready=<file>] [--seconds=N] [--hidden] [--out=<file>]
//
// show:   the fixed scene; writes the client origin to the ready file once
//         it is on screen and runs until the window is closed.
// frames: idle, cross-thread, delayed and hidden phases, then a close that
//         the application cancels (hiding the window), then a real close.
// bench:  builds frames back to back in a hidden window and prints the cost.
// idle:   shown (or --hidden) and idle for N seconds; prints frames and CPU.
// retry:  a start whose creator fails, then a working one (idle, shortly).
// offscreen: no window; the scene's first frame drawn by the Direct3D 12
//         renderer into a target of the window's size, written to the out
//         file as a binary PPM.
#include <windows.h>
#include <shellapi.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "toolkit/ui.hpp"
#include "toolkit/win/runtime.hpp"

using namespace vorflux::toolkit;
namespace tw = vorflux::toolkit::win;

namespace {

// Sends the line and its newline in one WriteFile call, with no buffer in between, so a waiting
// reader gets each result as it is produced. A WinMain program can be started without a standard
// output; the line is then dropped.
void out(const std::string& line) {
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  std::string s = line + "\n";
  DWORD n = 0;
  WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &n, nullptr);
}

// Kernel plus user time of the whole process, all threads included. FILETIME counts units of 100
// ns split over two 32-bit halves; 150000 units become 15.0 ms. Callers take the difference of two
// readings.
double process_cpu_ms() {
  FILETIME c, e, k, u;
  GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
  auto v = [](FILETIME f) { return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  return static_cast<double>(v(k) + v(u)) / 10000.0;
}

struct Options {
  tw::Renderer renderer = tw::Renderer::OpenGL;
  std::string script = "show";
  // When empty, the show script starts no thread and no file is written.
  std::wstring ready;
  std::wstring out;
  double seconds = 3;
  bool hidden = false;
  bool popup = false;  // open the menu at start (to look at it)
};

// own_window() finds the window by this same text, written there as a wide literal. Change both
// together, or the scripts find no window.
constexpr const char* kTitle = "Vorflux toolkit gallery";

// Counters shared with the script thread.
struct Shared {
  // Counts runs of frame_logic, so frames of a hidden or minimised window count too, though
  // nothing of them is presented.
  std::atomic<uint64_t> frames{0};
  // Copied from the context's statistics in frame_logic. The value stands still while no frame
  // runs, so a thread waiting for it to change must also request repaints.
  std::atomic<uint64_t> presented{0};
  std::atomic<uint64_t> unchanged{0};  // frames not presented: the screen showed them already
  // Request from a script thread, taken by the next frame_logic. An idle window runs no frame, so
  // the setter must also request a repaint.
  std::atomic<bool> want_close{false};
  std::atomic<bool> cancel_next_close{false};
  // While set, each frame asks for another one a second later, which keeps a slow chain of frames
  // going.
  std::atomic<bool> delayed{false};
  std::atomic<bool> keep_drawing{false};
  std::atomic<int> exit_steps{0};
  std::atomic<bool> follow_system{false};
  // Stays -1 until the first frame has run.
  std::atomic<int> theme{-1};  // what the last frame drew with: 0 dark, 1 light
  std::atomic<int> close_seen{0};
};

// The application under test. Script threads never call into it: they set flags in Shared and
// request a repaint, and frame_logic acts on the flags and publishes the counters they read.
class Gallery final : public App {
 public:
  Gallery(Context& ctx, Shared& shared, const Options& opt) : shared_(shared), opt_(opt) {
    FontDefinitions defs = FontDefinitions::defaults();
    // A copy, taken before the proportional family is replaced below. Referring to the map entry
    // instead would put "inter" into the semibold and heavy lists as well.
    std::vector<std::string> fallback = defs.families[FontFamily::proportional()];
    for (const char* name : {"inter", "inter-semibold", "inter-heavy"})
      if (auto f = tw::builtin_font(name)) defs.font_data[name] = *f;
    // Puts one font in front of the default list, so family("inter-heavy") gives inter-heavy
    // followed by the defaults, which remain as fallback for characters the first font lacks.
    auto family = [&](const char* first) {
      std::vector<std::string> v{first};
      v.insert(v.end(), fallback.begin(), fallback.end());
      return v;
    };
    defs.families[FontFamily::proportional()] = family("inter");
    defs.families[FontFamily::named("semibold")] = family("inter-semibold");
    defs.families[FontFamily::named("heavy")] = family("inter-heavy");
    ctx.set_fonts(defs);
    ctx.set_theme_preference(ThemePreference::Dark);
    // Both themes get the same metrics, because the frames script switches to the light one while
    // running and the layout should not change with it.
    for (Theme t : {Theme::Dark, Theme::Light}) {
      Style& s = ctx.style_of(t);
      s.spacing.item_spacing = {6, 4};
      s.spacing.button_padding = {12, 6};
      s.spacing.interact_size.y = 22;
      s.spacing.menu_margin = Margin::same(10);
      s.text_styles[TextStyle::Small] = {11.5f, FontFamily::proportional()};
      s.text_styles[TextStyle::Body] = {13, FontFamily::proportional()};
    }
    // Four distinct texels: the corners must keep their own colours.
    const uint8_t quad[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    corners_ = ctx.load_texture("corners", ColorImage::from_rgba_unmultiplied(2, 2, quad));
    const uint8_t mint[] = {124, 247, 194, 255, 78, 219, 158, 255, 78, 219, 158, 255, 31, 191, 122, 255};
    mint_ = ctx.load_texture("mint", ColorImage::from_rgba_unmultiplied(2, 2, mint));
  }

  void frame_logic(Context& ctx) override {
    shared_.frames.fetch_add(1);
    // Set anew on every frame, so a change of follow_system takes effect at the next frame and not
    // at the moment the script stores it.
    ctx.set_theme_preference(shared_.follow_system.load() ? ThemePreference::System : ThemePreference::Dark);
    shared_.theme.store(ctx.theme() == Theme::Light ? 1 : 0);
    shared_.presented.store(ctx.stats().presented);
    shared_.unchanged.store(ctx.stats().unchanged);
    if (ctx.close_requested()) {
      shared_.close_seen.fetch_add(1);
      // exchange clears the flag as it reads it, so one request cancels exactly one close. The
      // frames script relies on this: its first WM_CLOSE hides the window and its second ends the
      // loop.
      if (shared_.cancel_next_close.exchange(false)) {
        // Like "close to tray": keep running, hidden.
        ctx.send_command(WindowCommand::CancelClose);
        ctx.send_command(WindowCommand::Hide);
      }
    }
    if (shared_.want_close.exchange(false)) ctx.send_command(WindowCommand::Close);
    // Clearing the flag stops new requests but does not take back the one already pending, so one
    // more frame can still follow.
    if (shared_.delayed.load()) ctx.request_repaint_after(std::chrono::seconds(1));
    if (shared_.keep_drawing.load()) ctx.request_repaint();
  }

  void draw(Context& ctx, Ui& ui) override { draw_scene(ctx, ui); }

  // Leaves two traces: a line at the moment it runs, and a count that WinMain prints at the end,
  // which shows whether it ran exactly once.
  void on_exit() override {
    shared_.exit_steps.fetch_add(1);
    out("exit_step");
  }

  Color32 clear_color(const Visuals&) const override { return {8, 8, 8, 180}; }

 private:
  void draw_scene(Context& ctx, Ui& ui);

  // Refers to the object in WinMain, which must outlive both this application and the script
  // thread.
  Shared& shared_;
  // An own copy, because draw_scene clears its popup flag after use.
  Options opt_;
  TextureHandle corners_;
  TextureHandle mint_;
  bool check_ = true;
};

// Draws in two parts. The painter shapes use absolute coordinates and reach down to about y = 270;
// the widgets then flow from below the 280 points of space. A new fixed shape must stay above that
// line or the card will cover it.
void Gallery::draw_scene(Context& ctx, Ui& ui) {
  const Painter& p = ui.painter();
  const Rect screen = ui.max_rect();
  const Color32 bg{11, 14, 19, 255};
  // Must come first: the translucent shapes below blend with this opaque colour, and the sampled
  // pixels depend on it.
  p.rect_filled(screen, {}, bg);

  // Fixed places the screenshot test samples.
  p.rect_filled({{20, 20}, {80, 80}}, {}, {100, 0, 0, 128});                  // premultiplied blend
  p.rect_filled({{100, 20}, {360, 120}}, {}, {240, 240, 240, 255});           // light panel
  // Lies inside the light panel, which leaves 30 points above and below the shadow's rectangle and
  // 60 on either side, so the falloff is seen against one even colour.
  p.shadow({{160, 50}, {300, 90}}, {}, {{0, 0}, 30, 0, {0, 0, 0, 255}});      // shadow falloff
  // Stretches 2 x 2 texels over 100 x 100 points, 50 for each texel. The outer 25 points lie
  // beyond the texel centres, where a wrapping sampler would mix in the colour of the opposite
  // edge.
  p.image(corners_, {{20, 140}, {120, 240}});                                  // clamped edges
  p.text({140, 140}, Align2::left_top(), "Vorflux", {40, FontFamily::named("heavy")}, {255, 255, 255, 255});

  // The rest of the painter, for show.
  p.rect_filled({{140, 200}, {200, 240}}, {0, 20, 4, 12}, {61, 220, 151, 255});  // per-corner radius
  p.rect_blurred({{220, 200}, {280, 240}}, CornerRadius::same(8), {8, 29, 20, 34}, 40);
  // In a texture two texels wide the centres lie at 0.25 and 0.75. Sampling just that range makes
  // the gradient run the full width, without flat bands at the edges.
  p.image(mint_, {{300, 200}, {360, 240}}, {{0.25f, 0.25f}, {0.75f, 0.75f}}, Color32::white(), CornerRadius::same(10));
  const Vec2 q[4] = {{20, 260}, {140, 260}, {140, 263}, {20, 263}};
  const Color32 qc[4] = {{}, {61, 220, 151, 255}, {61, 220, 151, 255}, {}};
  p.gradient_quad(q, qc);
  p.circle_filled({160, 262}, 6, {255, 125, 125, 255});
  p.circle_stroke({190, 262}, 8, {2, {183, 162, 255, 255}});
  const Vec2 chevron[3] = {{210, 258}, {216, 264}, {222, 258}};
  p.line(chevron, {1.5f, {236, 241, 245, 255}});
  const Vec2 quad_shape[4] = {{240, 255}, {260, 255}, {256, 270}, {236, 270}};
  p.convex_polygon(quad_shape, {93, 104, 118, 255});

  // Widgets and containers below.
  ui.add_space(280);
  Frame card;
  card.fill = {19, 24, 32, 255};
  card.stroke = {1, {32, 40, 51, 255}};
  card.corner_radius = CornerRadius::same(16);
  card.shadow = {{0, 8}, 24, 0, {0, 0, 0, 120}};
  card.inner_margin = Margin::same(14);
  card.outer_margin = {20, 20, 0, 0};
  card.show(ui, [&](Ui& c) {
    // Makes the card fill the available width instead of shrinking to its contents.
    c.set_min_width(c.available_width());
    c.horizontal([&](Ui& row) {
      row.label(RichText("Game optimization").family(FontFamily::named("heavy")).size(9.5f).letter_spacing(1)
                    .color({93, 104, 118, 255}));
      // The caption keeps its place at the left while this nested layout fills the rest of the row
      // from the right, which puts the switch at the card's edge.
      row.with_layout(Layout::right_to_left(), [&](Ui& r) {
        Response sw = r.allocate_exact_size({38, 22}, Sense::click());
        float t = ctx.animate_bool(sw.id, check_, 0.18f);
        // Flipped after t was read, so a click starts to move the knob on the next frame.
        if (sw.clicked) check_ = !check_;
        sw.on_hover_cursor(CursorIcon::PointingHand).on_hover_text("A switch");
        r.painter().rect_filled(sw.rect, CornerRadius::same(11), blend({42, 51, 64, 255}, {61, 220, 151, 255}, t));
        // The knob's centre travels from x = 11 (off) to 27 (on). With radius 8 in a width of 38,
        // that leaves a gap of 3 points at either end.
        r.painter().circle_filled({sw.rect.min.x + 11 + 16 * t, sw.rect.center().y}, 8, Color32::white());
      });
    });
    c.label(RichText("On \u00b7 19 optimizations \u2190\u2192").family(FontFamily::named("heavy")).size(17));
    c.label(RichText("Applied now and every time a game starts. A longer line wraps at the card's edge.").small()
                .color({141, 152, 165, 255}));
    c.horizontal_wrapped([&](Ui& row) {
      row.label(RichText("Tip").family(FontFamily::named("heavy")).size(9.5f).color({82, 230, 166, 255}));
      row.label(RichText("A wrapping row continues the text after the caption and on the lines below it.").small());
    });
    Response link = c.link(RichText("Source \u2197").small());
    link.on_hover_text("https://example.invalid");
    Id popup = Id::make("gallery-popup");
    Response pick = c.selectable_label(false, RichText("Pick a game type"));
    // exchange clears the start option on first use. Left set, it would toggle the menu again on
    // every frame.
    if (pick.clicked || std::exchange(opt_.popup, false)) ctx.toggle_popup(popup);
    popup_below_widget(c, popup, pick, 200, [&](Ui& m) {
      for (const char* g : {"Competitive shooter", "MOBA", "Strategy"}) (void)m.selectable_label(false, RichText(g));
    });
  });
  ui.add_space(8);
  ui.indent(Id::make("gallery-indent"), [&](Ui& in) {
    collapsing_section(in, Id::make("gallery-section"), true,
                       [](Ui& h) { h.label(RichText("3 general optimizations").small()); },
                       [](Ui& b) {
                         b.indent(Id::make("gallery-list"), [](Ui& l) {
                           l.label(RichText("Power plan").small());
                           l.label(RichText("Game Mode").small());
                         });
                       });
    // Eight rows of 11.5-point text need at least 92 points, more than the 60 allowed, so there is
    // something to scroll.
    ScrollArea::vertical_only().auto_shrink(false, false).with_max_height(60).with_id(Id::make("gallery-scroll")).show(
        in, [](Ui& s) {
          for (int i = 0; i < 8; ++i) s.label(RichText(fmt::format("Scrolling row {}", i)).small());
        });
    in.add_enabled_ui(false, [](Ui& d) { (void)d.selectable_label(true, RichText("Disabled and dimmed")); });
  });

  // A floating area with its own opacity that takes no clicks.
  Area(Id::make("gallery-toast")).anchor(Align2::center_bottom(), {0, -20}).set_interactable(false).show(ctx, [](Ui& a) {
    // Set before the toast is drawn, so that its frame, dot and text are all dimmed.
    a.set_opacity(0.8f);
    Frame toast;
    toast.fill = {19, 24, 32, 255};
    toast.stroke = {1, {19, 69, 47, 80}};
    toast.corner_radius = CornerRadius::same(14);
    toast.inner_margin = {14, 14, 10, 10};
    toast.shadow = {{0, 8}, 24, 0, {0, 0, 0, 120}};
    toast.show(a, [](Ui& t) {
      t.set_max_width(320);
      t.horizontal([](Ui& row) {
        Response dot = row.allocate_exact_size({8, 8}, Sense::hover_only());
        row.painter().circle_filled(dot.rect.center(), 3, {61, 220, 151, 255});
        row.label(RichText("Saved").small(), WrapMode::Wrap);
      });
    });
  });
}

// Looks the window up by class and title, since the scripts run on another thread and are given no
// handle. Gives null if there is no such window.
HWND own_window() { return FindWindowW(tw::window_class_name(), L"Vorflux toolkit gallery"); }

void sleep_s(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Frame counts of the scripted phases.
void frames_script(Shared& sh, RepaintHandle repaint) {
  sleep_s(1.0);  // let the start-up frames pass
  auto count = [&] { return sh.frames.load(); };

  // Nothing requests a repaint in the next three seconds, so a loop that really sleeps gives a
  // frame count and a CPU time near zero.
  uint64_t f0 = count();
  double cpu0 = process_cpu_ms();
  sleep_s(3.0);
  out(fmt::format("idle_frames={}", count() - f0));
  out(fmt::format("idle_cpu_ms={:.1f}", process_cpu_ms() - cpu0));

  f0 = count();
  // The pauses keep the requests from merging into one frame: five requests, each with a frame of
  // its own, should give a count of 5.
  for (int i = 0; i < 5; ++i) {
    repaint.request_repaint();
    sleep_s(0.25);
  }
  out(fmt::format("cross_frames={}", count() - f0));

  // Stored before the repaint request, so that the frame it causes already sees the flag and
  // starts the chain. The short sleep lets that first frame pass uncounted; the next three seconds
  // should then hold about three frames.
  sh.delayed.store(true);
  repaint.request_repaint();
  sleep_s(0.2);
  f0 = count();
  sleep_s(3.0);
  sh.delayed.store(false);
  out(fmt::format("delayed_frames={}", count() - f0));
  sleep_s(1.2);  // the last delayed request runs out

  // Hidden: the frame logic still runs, nothing is presented.
  HWND hwnd = own_window();
  ShowWindow(hwnd, SW_HIDE);
  sleep_s(0.3);
  f0 = count();
  uint64_t p0 = sh.presented.load();
  for (int i = 0; i < 3; ++i) {
    repaint.request_repaint();
    sleep_s(0.25);
  }
  out(fmt::format("hidden_frames={}", count() - f0));
  out(fmt::format("hidden_presented={}", sh.presented.load() - p0));
  // Shows the window again without activating it, so the test does not take the focus.
  ShowWindow(hwnd, SW_SHOWNA);
  sleep_s(0.3);

  // Minimised: the same.
  ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
  sleep_s(0.3);
  f0 = count();
  p0 = sh.presented.load();
  for (int i = 0; i < 3; ++i) {
    repaint.request_repaint();
    sleep_s(0.25);
  }
  out(fmt::format("minimised_frames={}", count() - f0));
  out(fmt::format("minimised_presented={}", sh.presented.load() - p0));
  ShowWindow(hwnd, SW_RESTORE);
  sleep_s(0.3);

  // Following the Windows theme: the setting-change message brings a frame
  // drawn with the new theme.
  const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  DWORD old_value = 0, size = sizeof old_value;
  // Remembers whether the value existed at all, because the loop below changes the user's real
  // setting. Afterwards the old value is written back, or the value is deleted if there was none.
  bool had = RegGetValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &old_value, &size) == 0;
  sh.follow_system.store(true);
  // Light first, then dark, so at least one pass is a real change whatever the user had set. The
  // drawn theme should follow the value: theme_drawn_1=1 and theme_drawn_0=0.
  for (DWORD light : {1u, 0u}) {
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &light, sizeof light);
    f0 = count();
    // SendMessageW returns once the window has handled the message, but the frame may come later,
    // hence the sleep. f0 is read before sending so that a frame drawn at once is counted too.
    SendMessageW(hwnd, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
    sleep_s(0.3);
    out(fmt::format("theme_frames_{}={}", light, count() - f0));
    out(fmt::format("theme_drawn_{}={}", light, sh.theme.load()));
  }
  if (had) RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &old_value, sizeof old_value);
  else RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme");
  // Tells the window about the restored setting while it still follows the system; only then is it
  // put back to the fixed dark theme.
  SendMessageW(hwnd, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  sh.follow_system.store(false);
  repaint.request_repaint();
  sleep_s(0.3);

  // A close the application cancels: hidden, still running.
  sh.cancel_next_close.store(true);
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  sleep_s(0.5);
  // Expected after the cancelled close: not visible (0), the window still there (1), and one close
  // seen.
  out(fmt::format("after_cancel_visible={}", IsWindowVisible(hwnd) ? 1 : 0));
  out(fmt::format("after_cancel_window={}", IsWindow(hwnd) ? 1 : 0));
  out(fmt::format("close_seen={}", sh.close_seen.load()));

  // A close nobody cancels ends the loop.
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

// Skips the first second, so start-up frames and their CPU time stay out of the result, then
// measures for the given time and closes the window through the flag.
void idle_script(Shared& sh, double seconds, RepaintHandle repaint) {
  sleep_s(1.0);
  uint64_t f0 = sh.frames.load();
  double cpu0 = process_cpu_ms();
  sleep_s(seconds);
  out(fmt::format("idle_frames={}", sh.frames.load() - f0));
  out(fmt::format("idle_cpu_ms={:.1f}", process_cpu_ms() - cpu0));
  out(fmt::format("idle_seconds={:.1f}", seconds));
  sh.want_close.store(true);
  // Without this no frame would run in the idle window, and want_close would never be read.
  repaint.request_repaint();
}

void bench_script(Shared& sh, RepaintHandle repaint) {
  sleep_s(0.5);
  const uint64_t n = 300;
  uint64_t f0 = sh.frames.load();
  double cpu0 = process_cpu_ms();
  auto t0 = std::chrono::steady_clock::now();
  sh.keep_drawing.store(true);
  // Starts the first frame; from there keep_drawing makes each frame request the next.
  repaint.request_repaint();
  while (sh.frames.load() - f0 < n) sleep_s(0.01);
  sh.keep_drawing.store(false);
  double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // The loop above looks only about every 10 ms, so more than 300 frames may have run. The costs
  // are divided by the real number: 600 ms over 312 frames is 1.923 ms each.
  uint64_t done = sh.frames.load() - f0;
  out(fmt::format("bench_frames={}", done));
  out(fmt::format("bench_cpu_ms_per_frame={:.3f}", (process_cpu_ms() - cpu0) / static_cast<double>(done)));
  out(fmt::format("bench_wall_ms_per_frame={:.3f}", wall / static_cast<double>(done)));
  sh.want_close.store(true);
  repaint.request_repaint();
}

// The frame's colour channels; its alpha is not shown, as in the window.
bool write_ppm(const std::wstring& path, const ColorImage& image) {
  std::string data = fmt::format("P6\n{} {}\n255\n", image.width, image.height);
  // Copies three of every four bytes and so leaves the alpha out. An image of 380 x 660 gives
  // 752400 bytes after the header.
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
    data.append(reinterpret_cast<const char*>(image.rgba.data() + i), 3);
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  // A write that stores only part of the data counts as a failure too.
  const bool ok = WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &n, nullptr) && n == data.size();
  CloseHandle(f);
  return ok;
}

// Later options override earlier ones, and unknown arguments are ignored.
Options parse(int argc, wchar_t** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    // Gives the text after the key if the argument starts with it: "--seconds=5" yields "5", while
    // "--seconds" without the equals sign yields nothing.
    auto val = [&](const wchar_t* key) -> std::optional<std::wstring> {
      std::wstring k = key;
      if (a.rfind(k, 0) == 0) return a.substr(k.size());
      return std::nullopt;
    };
    // Any value other than dx12 selects OpenGL.
    if (auto v = val(L"--renderer=")) o.renderer = *v == L"dx12" ? tw::Renderer::Direct3D12 : tw::Renderer::OpenGL;
    else if (auto v = val(L"--script=")) o.script = std::string(v->begin(), v->end());
    else if (auto v = val(L"--ready=")) o.ready = *v;
    else if (auto v = val(L"--out=")) o.out = *v;
    else if (auto v = val(L"--seconds=")) o.seconds = std::stod(*v);
    else if (a == L"--hidden") o.hidden = true;
    else if (a == L"--popup") o.popup = true;
  }
  return o;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  tw::restrict_dll_search();
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  Options opt = parse(argc, argv);
  // The options hold their own copies of the strings, so the argument block can be freed here.
  LocalFree(argv);

  // A test that goes wrong must not leave the gallery running.
  std::thread([] {
    // Limits the whole run, so --seconds must stay well below 120. Exit code 3 sets this case
    // apart from 2, a reported error, and 0.
    sleep_s(120);
    ExitProcess(3);
  }).detach();

  // Declared outside the run because both the application and the script thread refer to it; the
  // join below ends that use before it goes away.
  Shared shared;
  std::thread script;

  tw::NativeOptions native;
  native.title = kTitle;
  native.inner_size = {380, 660};
  native.min_inner_size = Vec2{360, 480};
  native.maximize_button = false;
  native.renderer = opt.renderer;
  native.position = Vec2{0, 0};
  native.visible = !(opt.hidden || opt.script == "bench");
  tw::IconData icon{64, 64, std::vector<uint8_t>(64 * 64 * 4, 0)};
  // Sets green and alpha of each RGBA pixel to 220 and leaves red and blue at 0: a plain, slightly
  // translucent green square.
  for (size_t i = 0; i < icon.rgba.size(); i += 4) icon.rgba[i + 1] = icon.rgba[i + 3] = 220;
  native.icon = icon;

  if (opt.script == "offscreen") {
    // Uses the Direct3D 12 renderer whatever --renderer says. No script thread is started on this
    // path, so returning without a join is fine.
    auto frame = tw::draw_offscreen_direct3d12(
        native.inner_size, [&](CreationContext& cc) -> vorflux::Result<std::unique_ptr<App>> {
          return std::make_unique<Gallery>(cc.ctx, shared, opt);
        });
    if (!frame) {
      out("error=" + frame.error());
      return 2;
    }
    // --out is needed here: with an empty path the file cannot be created and the error below is
    // printed.
    if (!write_ppm(opt.out, *frame)) {
      out("error=cannot write the out file");
      return 2;
    }
    out("offscreen=ok");
    return 0;
  }

  if (opt.script == "retry") {
    // The first attempt fails in the creator; the second must still work.
    vorflux::Status first = tw::run_native(kTitle, native, [](CreationContext&) -> vorflux::Result<std::unique_ptr<App>> {
      return vorflux::fail("the window was already created once");
    });
    out("first=" + (first ? std::string("ok") : first.error()));
    // Goes on as a short idle run, whose script closes the window by itself. The options must
    // change before the creator below reads them.
    opt.script = "idle";
    opt.seconds = 0.5;
  }
  vorflux::Status s = tw::run_native(kTitle, native, [&](CreationContext& cc) -> vorflux::Result<std::unique_ptr<App>> {
    // The repaint handle first becomes available here, which is why the script threads are started
    // in the creator. Each thread gets its own copy.
    RepaintHandle repaint = cc.repaint;
    if (opt.script == "frames") script = std::thread(frames_script, std::ref(shared), repaint);
    else if (opt.script == "idle") script = std::thread(idle_script, std::ref(shared), opt.seconds, repaint);
    else if (opt.script == "bench") script = std::thread(bench_script, std::ref(shared), repaint);
    else if (opt.script == "show" && !opt.ready.empty()) {
      std::wstring ready = opt.ready;
      script = std::thread([&shared, ready, repaint] {
        // On screen and settled: a frame after it drew the same.
        while (shared.presented.load() < 1 || shared.unchanged.load() < 1) {
          // The counters move only when a frame runs, so waiting without requesting frames could
          // go on forever in an idle window.
          repaint.request_repaint();
          sleep_s(0.05);
        }
        sleep_s(0.5);
        POINT origin{0, 0};
        // Turns the client area's top left corner into screen coordinates, the origin to which the
        // fixed places of the scene are added.
        ClientToScreen(own_window(), &origin);
        std::string text = fmt::format("{} {}\n", origin.x, origin.y);
        HANDLE f = CreateFileW(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n = 0;
        WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
        CloseHandle(f);
      });
    }
    return std::make_unique<Gallery>(cc.ctx, shared, opt);
  });
  // Must come before shared is destroyed, as the script may still be printing after the window has
  // closed. Without a script there is nothing to join.
  if (script.joinable()) script.join();
  if (!s) {
    out("error=" + s.error());
    return 2;
  }
  // In the retry script the failed first attempt created no Gallery, so it adds nothing to this
  // count.
  out(fmt::format("exit_steps={}", shared.exit_steps.load()));
  return 0;
}
