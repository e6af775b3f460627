// Page gallery: the real page code drawn on fixture states (the fake
// machine, a chosen Config and RuntimeState, a fixed notice time) in the
// real window, one screenshot per state. The Windows tests start it and
// check the pictures; people look at them.
//
//   vorflux_page_gallery --out=<folder> [--only=<state>|--only=<prefix>*]
//       writes <state>.ppm and <state>.txt ("x y width height" of the
//       client area in the picture) for every state, then ends.
//   vorflux_page_gallery --bench[=<frames>] [--only=<state>]
//       the whole page with "All settings" open (or the state named) over
//       the real machine
//       (tweak states read live; nothing is changed), frames built back to
//       back: prints the cost of a frame and of one that rebuilds the
//       status cache, then the frames drawn while idle.
#include <windows.h>
#include <shellapi.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/create_app.hpp"
#include "app/draw_app.hpp"
#include "app/logo.hpp"
#include "app/visual_schemes.hpp"
#include "catalog/catalog.hpp"
#include "platform/win/console.hpp"
#include "platform/win/win_ops.hpp"
#include "state/app_state.hpp"
#include "support/fake_ops.hpp"
#include "support/win/screen.hpp"
#include "support/win/wait.hpp"
#include "toolkit/win/runtime.hpp"
#include "ui/actions.hpp"
#include "ui/game_type_picker.hpp"
#include "ui/home_fixtures.hpp"
#include "ui/home_page.hpp"
#include "ui/optimization_list.hpp"
#include "ui/settings.hpp"
#include "ui/text_styles.hpp"

using namespace vorflux;
using namespace vorflux::toolkit;
namespace tw = vorflux::toolkit::win;
namespace fs = std::filesystem;

namespace {

// own_window() finds the window by this exact text, so it has to stay equal to the title that
// wmain gives the window in NativeOptions.
constexpr const wchar_t* kTitle = L"Vorflux page gallery";

void out(const std::string& line) { write_stdout(line + "\n"); }

// One page state. On a switch, `config` edits the default Config first, `state` then edits the
// finished AppState, and `ui` runs last on the Context, after theme and popup are set. An empty
// function means that step is skipped.
struct Fixture {
  std::string name;
  Vec2 size{380, 660};
  ThemePreference theme = ThemePreference::Dark;
  std::function<void(Config&)> config;
  std::function<void(AppState&)> state;
  // True opens the settings popup on the switch; false closes the popup an earlier state may have
  // left open.
  bool popup = false;
  std::function<void(Context&)> ui = {};  // opens sections and menus by their identities
};

// Built on first use and never changed afterwards. The position in this list is what the script
// thread and the window pass to each other as `wanted` and `shown`, so both must read the same
// list.
const std::vector<Fixture>& fixtures() {
  auto done = [](Config& c) { c.first_run_done = true; };
  // Sets the section explicitly in both directions, because one Context serves all the states and
  // would carry an earlier state's open section into the next picture.
  auto general = [](bool open) {
    return [open](Context& ctx) { ctx.set_section_open(Id::make(kGeneralSection), open); };
  };
  auto all_open = [](Config& c) {
    c.first_run_done = true;
    c.show_all_settings = true;
  };
  static const std::vector<Fixture> list = {
      {"defaults", {380, 660}, ThemePreference::Dark, {}, {}},
      {"all-settings-dark", {380, 660}, ThemePreference::Dark, all_open, {}},
      {"all-settings-light", {380, 660}, ThemePreference::Light, all_open, {}},
      {"paused", {380, 660}, ThemePreference::Dark,
       [](Config& c) {
         c.first_run_done = true;
         c.paused = true;
       },
       {}},
      {"settings-popup", {380, 660}, ThemePreference::Dark, done, {}, true},
      {"tweak-card-open", {380, 900}, ThemePreference::Dark, all_open,
       [](AppState& app) {
         app.expanded_tweaks.insert("power_high_performance");
       }},
      {"toast", {380, 660}, ThemePreference::Light, done,
       [](AppState& app) {
         // The time is taken when the state is applied, not when the list is built, so the notice
         // is one second old however many states came before it.
         set_notice(app, "Preset applied. 3 system settings changed.", true, AppClock::now() - std::chrono::seconds(1));
       }},
      {"minimum", {360, 480}, ThemePreference::Dark, {}, {}},
      {"new-app", {380, 660}, ThemePreference::Dark, {},
       [](AppState& app) {
         app.runtime_state->lock()->new_app =
             NewAppCandidate{"Stellar Drift", "D:\\Games\\Stellar\\Drift.EXE", DetectedBy::large_3d_window, std::nullopt};
       }},
      {"home-running", {380, 760}, ThemePreference::Dark, done, testing::running_game, false, general(false)},
      {"home-running-light", {380, 760}, ThemePreference::Light, done, testing::running_game, false, general(false)},
      {"home-no-genre", {380, 660}, ThemePreference::Dark, done, testing::running_without_genre, false,
       general(false)},
      {"home-general-open", {380, 900}, ThemePreference::Dark, done, testing::running_game, false, general(true)},
      {"home-last-game", {380, 660}, ThemePreference::Dark, done, testing::last_game},
      {"home-last-game-light", {380, 660}, ThemePreference::Light, done, testing::last_game},
      {"home-genre-menu", {380, 760}, ThemePreference::Dark, done, testing::running_game, false,
       [](Context& ctx) {
         ctx.set_section_open(Id::make(kGeneralSection), false);
         ctx.open_popup(Id::make(kGameTypeMenu));
       }},
      {"home-master-on", {380, 660}, ThemePreference::Dark, done,
       [](AppState& app) { testing::switched_moments_ago(app, 0.25); }},
      {"home-master-off", {380, 660}, ThemePreference::Dark,
       [](Config& c) {
         c.first_run_done = true;
         c.paused = true;
       },
       [](AppState& app) { testing::switched_moments_ago(app, 0.25); }},
      {"home-master-on-light", {380, 660}, ThemePreference::Light, done,
       [](AppState& app) { testing::switched_moments_ago(app, 0.25); }},
      // The keyboard on a skipped optimization: its mark and its reason.
      {"home-skipped-focused", {380, 760}, ThemePreference::Dark, done, testing::running_game, false,
       [](Context& ctx) {
         ctx.set_section_open(Id::make(kGeneralSection), false);
         ctx.set_focus(optimization_row_id(testing::fixture_optimizations()[1]), true);
       }},
      {"all-settings-row-focused", {380, 660}, ThemePreference::Dark, done, {}, false,
       [](Context& ctx) { ctx.set_focus(Id::make("all-settings"), true); }},
  };
  return list;
}

// The process id keeps two runs apart, and the name keeps the states of one run apart: "toast" in
// process 1234 gets vorflux-page-gallery-1234-toast. Asking again for the same name returns the
// same folder, since create_directories accepts one that exists.
fs::path temp_folder(const std::string& name) {
  wchar_t buf[MAX_PATH];
  GetTempPathW(MAX_PATH, buf);
  fs::path p = fs::path(buf) / fmt::format("vorflux-page-gallery-{}-{}", GetCurrentProcessId(), name);
  fs::create_directories(p);
  return p;
}

// A fresh application state over `ops` with the fixture's records.
std::unique_ptr<AppState> make_state(const Fixture& f, std::shared_ptr<SystemOps> ops, Catalog catalog,
                                     const TextureHandle& logo, const TextureHandle& mint) {
  auto app = std::make_unique<AppState>();
  const fs::path dir = temp_folder(f.name);
  Config config = default_config();
  if (f.config) f.config(config);
  app->config = make_shared_record<Config>(config);
  app->runtime_state = make_shared_record<RuntimeState>();
  PerGame store;
  store.data_dir = dir;
  app->per_game = make_shared_record<PerGame>(std::move(store));
  app->engine = open_engine(std::move(catalog), std::move(ops), dir);
  app->data_folder = dir;
  app->logo = logo;
  app->mint = mint;
  // Has to come last: the fixture's function may reach into the records and the engine, which
  // exist only from here on.
  if (f.state) f.state(*app);
  return app;
}


// The state --bench draws when --only names one; else "All settings" open.
std::string& bench_state() {
  // wmain sets this before the window and the script thread start; after that it is only read,
  // which is why it has no lock.
  static std::string name;
  return name;
}

// The meeting point of the two threads. The script thread writes `wanted` and `close` and then
// asks for a repaint; the window's frames answer through `shown` and the two counters. Both
// indices start at -1, which is no fixture, so nothing counts as asked for or drawn at the start.
struct GalleryShared {
  std::atomic<int> wanted{-1};   // fixture the script asks for
  std::atomic<int> shown{-1};    // fixture the last frame drew
  std::atomic<int> frames_in_state{0};
  std::atomic<uint64_t> frames{0};
  std::atomic<bool> close{false};
  RepaintHandle repaint;
};

// Draws one AppState at a time. frame_logic() replaces it when the script wants another fixture,
// draw() puts it on screen and reports back through GalleryShared, which must outlive this object.
class Gallery final : public App {
 public:
  Gallery(Context& ctx, GalleryShared& shared, bool bench) : shared_(shared), bench_(bench) {
    AppPlatform fonts;
    fonts.builtin_font = tw::builtin_font;
    ctx.set_fonts(app_fonts(fonts));
    // Both themes are prepared once here, so switching fixtures needs no more than a change of
    // theme preference.
    for (Theme t : {Theme::Dark, Theme::Light}) {
      ctx.set_visuals_of(t, app_visuals(t));
      apply_ui_style(ctx.style_of(t));
    }
    logo_ = ctx.load_texture("logo", ColorImage::from_rgba_unmultiplied(kLogoEdge, kLogoEdge, kLogoRgba));
    const uint8_t mint[] = {124, 247, 194, 255, 78, 219, 158, 255, 78, 219, 158, 255, 31, 191, 122, 255};
    mint_ = ctx.load_texture("mint", ColorImage::from_rgba_unmultiplied(2, 2, mint));
    auto catalog = load_builtin_catalog();
    if (catalog) catalog_ = std::move(*catalog);
  }

  void frame_logic(Context& ctx) override {
    // Frame 0 has no frame before it whose build time could be read.
    if (bench_ && ctx.frame_number() > 0) {
      std::lock_guard lock(samples_mutex_);
      samples_.push_back(ctx.stats().last_build_seconds);  // the frame before this one
    }
    shared_.frames.fetch_add(1);
    const int want = shared_.wanted.load();
    // A fixture is set up once, on the first frame that sees the new index; later frames with the
    // same index keep the state they have. With --bench the index only triggers the setup, and
    // bench_fixture() decides what is shown.
    if (want >= 0 && want != current_) {
      const Fixture& f = bench_ ? bench_fixture() : fixtures()[static_cast<size_t>(want)];
      // Each picture gets its own fake machine, so nothing done to one state's machine shows up in
      // the next.
      std::shared_ptr<SystemOps> ops = bench_ ? std::shared_ptr<SystemOps>(std::make_shared<WinOps>())
                                              : std::shared_ptr<SystemOps>(std::make_shared<testing::FakeOps>());
      app_ = make_state(f, ops, catalog_, logo_, mint_);
      ctx.set_theme_preference(f.theme);
      if (f.popup) ctx.open_popup(Id::make(kSettingsPopup));
      else ctx.close_popup();
      // Must follow close_popup() above: "home-genre-menu" opens its menu here with `popup` false,
      // and the other order would close it again.
      if (f.ui) f.ui(ctx);
      current_ = want;
      // Cleared before draw() stores the new index in `shown`. The script needs both values, so it
      // cannot take the previous state's count for this one's.
      shared_.frames_in_state.store(0);
    }
    if (shared_.close.load()) ctx.send_command(WindowCommand::Close);
  }

  void draw(Context& ctx, Ui& ui) override {
    if (!app_) return;
    // Empties the status cache and fills it again outside draw_app, so the rebuild is timed by
    // itself and still counts towards the build time of this frame.
    if (invalidate_next_) {
      app_->status_cache.built.reset();
      const auto t0 = std::chrono::steady_clock::now();
      (void)cached_tweak_state(*app_, "");
      rebuild_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      ++rebuilds_;
    }
    draw_app(*app_, ui, ctx.now());
    shared_.shown.store(current_);
    // fetch_add returns the count before this frame, so the draws numbered 0 to 11 each ask for
    // one more. shots() waits for a count of 12; with a much lower limit here the page could go
    // idle first and the wait would run into its timeout.
    if (shared_.frames_in_state.fetch_add(1) < 12) ctx.request_repaint();
  }

  Color32 clear_color(const Visuals&) const override { return {8, 8, 8, 180}; }

  // Looks for an exact name, without the "*" that matches() understands. If no fixture has the
  // name, the state below is used.
  static const Fixture& bench_fixture() {
    for (const Fixture& named : fixtures())
      if (named.name == bench_state()) return named;
    static const Fixture f{"bench", {380, 660}, ThemePreference::Dark, [](Config& c) {
                             c.first_run_done = true;
                             c.show_all_settings = true;
                           }, {}};
    return f;
  }
  bool invalidate_next_ = false;
  // Build times of the frames since the last call, in milliseconds, sorted.
  std::vector<double> take_samples() {
    // Frames add samples on the window's thread while the script thread collects them here.
    std::lock_guard lock(samples_mutex_);
    std::vector<double> ms;
    for (double s : samples_) ms.push_back(s * 1000.0);
    samples_.clear();
    std::sort(ms.begin(), ms.end());
    return ms;
  }
  std::mutex samples_mutex_;
  std::vector<double> samples_;
  double rebuild_seconds_ = 0;
  int rebuilds_ = 0;

 private:
  GalleryShared& shared_;
  bool bench_;
  // Differs from every valid index, so the first request always builds a state.
  int current_ = -1;
  Catalog catalog_;
  TextureHandle logo_, mint_;
  std::unique_ptr<AppState> app_;
};

// Null as long as no such window exists, which lets shots() poll it.
HWND own_window() { return FindWindowW(tw::window_class_name(), kTitle); }

// Client area of `size` points (96 dpi under Xvfb: points are pixels).
void resize_client(HWND w, Vec2 size) {
  // SetWindowPos takes the outer size, so the frame's share is measured and added. An outer
  // 396x699 around a client area of 380x660 gives 16 and 39; a 380x900 fixture then asks for
  // 396x939.
  RECT wr, cr;
  GetWindowRect(w, &wr);
  GetClientRect(w, &cr);
  const int dw = (wr.right - wr.left) - (cr.right - cr.left);
  const int dh = (wr.bottom - wr.top) - (cr.bottom - cr.top);
  SetWindowPos(w, nullptr, 0, 0, static_cast<int>(size.x) + dw, static_cast<int>(size.y) + dh,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A state's name against --only: the name itself, or a prefix ending in "*".
bool matches(const std::string& name, const std::string& only) {
  // "home-*" is cut to "home-" and matches "home-running" but not "toast"; "*" alone leaves no
  // prefix and matches every state.
  if (only.ends_with('*')) return name.starts_with(only.substr(0, only.size() - 1));
  return name == only;
}

// Runs on the script thread and drives the window through one state after another. A state that
// fails is reported and the loop goes on to the next.
void shots(GalleryShared& shared, const fs::path& folder, const std::string& only) {
  HWND w = nullptr;
  vorflux::testing::wait_until([&] { return (w = own_window()) != nullptr; }, 20000);
  const auto& list = fixtures();
  for (size_t i = 0; i < list.size(); ++i) {
    if (!only.empty() && !matches(list[i].name, only)) continue;
    resize_client(w, list[i].size);
    // Stored before the repaint request, so the frame that request causes already finds the new
    // index.
    shared.wanted.store(static_cast<int>(i));
    shared.repaint.request_repaint();
    const bool drawn = vorflux::testing::wait_until([&] { return shared.shown.load() == static_cast<int>(i) && shared.frames_in_state.load() >= 12; }, 20000);
    Sleep(600);  // the last frame is on screen
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    RECT cr;
    GetClientRect(w, &cr);
    const fs::path ppm = folder / (list[i].name + ".ppm");
    // A state that was not drawn in time gets no screenshot, yet its .txt is still written and its
    // line says "failed".
    const bool shot = drawn && vorflux::testing::take_screenshot(ppm.wstring()).has_value();
    FILE* f = _wfopen((folder / (list[i].name + ".txt")).c_str(), L"w");
    if (f) {
      // A client rectangle starts at 0,0, so its right and bottom are the width and height.
      std::fprintf(f, "%ld %ld %ld %ld\n", origin.x, origin.y, cr.right, cr.bottom);
      std::fclose(f);
    }
    out(fmt::format("{}={}", list[i].name, shot ? "ok" : "failed"));
  }
  shared.close.store(true);
  shared.repaint.request_repaint();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  tw::restrict_dll_search();
  fs::path folder;
  std::string only;
  long bench_frames = 0;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    if (a.starts_with(L"--out=")) folder = a.substr(6);
    else if (a.starts_with(L"--only=")) only = std::string(a.begin() + 7, a.end());
    else if (a == L"--bench") bench_frames = 300;
    else if (a.starts_with(L"--bench=")) bench_frames = std::stol(a.substr(8));
  }
  // --bench=0 therefore counts as no benchmark, and --out is required again.
  const bool bench = bench_frames > 0;
  if (bench) bench_state() = only;
  if (bench) {
    // What one rebuild of the status cache costs, tweak by tweak, over the
    // real machine (reads only).
    auto catalog = load_builtin_catalog();
    if (catalog) {
      Engine engine = open_engine(std::move(*catalog), std::make_shared<WinOps>(), temp_folder("states"));
      using clock = std::chrono::steady_clock;
      auto t0 = clock::now();
      (void)engine.ops->system_info();
      out(fmt::format("system_info_us={}", std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - t0).count()));
      for (const Tweak& t : engine.catalog.tweak) {
        // Restarted for each tweak, so every line shows that tweak's own time and not a running
        // total.
        t0 = clock::now();
        (void)tweak_state(engine, t.id);
        out(fmt::format("state_us {}={}", t.id,
                        std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - t0).count()));
      }
    }
  }
  if (!bench && folder.empty()) {
    out("usage: vorflux_page_gallery --out=<folder> [--only=<state>] | --bench[=<frames>] [--only=<state>]");
    return 2;
  }
  // The script thread holds a reference to this, so it must live until the join below.
  GalleryShared shared;
  Gallery* gallery = nullptr;
  std::thread script;
  tw::NativeOptions opts;
  opts.title = "Vorflux page gallery";
  opts.inner_size = {380, 660};
  // Equal to the size of the "minimum" fixture; a larger limit here would get in the way of that
  // picture.
  opts.min_inner_size = Vec2{360, 480};
  opts.maximize_button = false;
  opts.position = Vec2{40, 40};
  Status s = tw::run_native("Vorflux page gallery", opts, [&](CreationContext& cc) -> Result<std::unique_ptr<App>> {
    // Must be set before either script thread starts, because both use it to wake the window.
    shared.repaint = cc.repaint;
    auto g = std::make_unique<Gallery>(cc.ctx, shared, bench);
    gallery = g.get();
    if (bench) {
      // Copied as a pointer because the thread goes on running after this callback, and its `cc`
      // parameter, are gone.
      Context* ctx = &cc.ctx;
      script = std::thread([&shared, gallery, ctx, bench_frames] {
        shared.wanted.store(0);
        shared.repaint.request_repaint();
        vorflux::testing::wait_until([&] { return shared.shown.load() == 0; }, 20000);
        Sleep(500);
        // Plain frames: the status cache is valid for 5 s, so a rebuild
        // every few hundred frames is part of the figure.
        auto measure = [&](bool rebuild, long n) {
          // Works on differences of the running totals, so earlier frames do not count: 300 frames
          // that add 0.6 s give 2.0 ms. Returns -1 if no frame was built.
          const uint64_t f0 = ctx->stats().frames;
          const double t0 = ctx->stats().total_build_seconds;
          for (long i = 0; i < n; ++i) {
            gallery->invalidate_next_ = rebuild;
            // Read before the request so the new frame cannot be missed. Waiting for it each time
            // keeps several requests from ending up in a single frame.
            const uint64_t before = shared.frames.load();
            shared.repaint.request_repaint();
            vorflux::testing::wait_until([&] { return shared.frames.load() > before; }, 5000);
          }
          gallery->invalidate_next_ = false;
          const uint64_t frames = ctx->stats().frames - f0;
          return frames ? (ctx->stats().total_build_seconds - t0) * 1000.0 / static_cast<double>(frames) : -1.0;
        };
        (void)gallery->take_samples();
        const double plain = measure(false, bench_frames);
        // The median is the cost of a frame on a busy machine, where the
        // mean also holds the time other programs had the processor.
        const std::vector<double> samples = gallery->take_samples();
        // The samples come back sorted, so this is the middle one: index 150 of 300.
        if (!samples.empty()) out(fmt::format("frame_median_ms={:.3f}", samples[samples.size() / 2]));
        const double rebuild = measure(true, bench_frames / 3);
        out(fmt::format("frame_ms={:.3f}", plain));
        out(fmt::format("rebuild_frame_ms={:.3f}", rebuild));
        if (gallery->rebuilds_ > 0)
          out(fmt::format("rebuild_alone_ms={:.3f}", gallery->rebuild_seconds_ * 1000.0 / gallery->rebuilds_));
        Sleep(1000);
        // Nothing in this thread asks for a repaint during the next three seconds, so the frames
        // counted are those the page causes itself.
        const uint64_t idle0 = shared.frames.load();
        Sleep(3000);
        out(fmt::format("idle_frames={}", shared.frames.load() - idle0));
        shared.close.store(true);
        shared.repaint.request_repaint();
      });
    } else {
      // std::thread copies its arguments, and the atomics in GalleryShared cannot be copied, hence
      // std::ref; folder and name are copied.
      script = std::thread(shots, std::ref(shared), folder, only);
    }
    return std::unique_ptr<App>(std::move(g));
  });
  // Not joinable if the callback above never ran. A started thread has to be joined, since
  // destroying a joinable std::thread ends the program.
  if (script.joinable()) script.join();
  if (!s) {
    out("error=" + s.error());
    return 1;
  }
  out("done");
  return 0;
}
