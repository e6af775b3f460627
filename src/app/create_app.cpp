/*
 * Turns the start-up inputs into a running app: it takes the engine and watcher channel out of
 * their shared slot, starts the scan, watcher and tray threads, loads fonts, looks and textures,
 * and fills the state the window draws from. The threads and the window then work on the same
 * shared records, and the threads ask for a repaint through a handle. The handover can be taken
 * once, so it comes first and a second attempt fails before it starts anything. A thread that
 * can't start or an invalid game list ends the program, while a missing handover is returned as an
 * error.
 */
#include "app/create_app.hpp"

#include <cstdlib>
#include <future>
#include <mutex>
#include <system_error>
#include <utility>

#include "app/draw_app.hpp"
#include "app/logo.hpp"
#include "app/visual_schemes.hpp"
#include "catalog/debug_text.hpp"
#include "games/game_db.hpp"
#include "ui/palette.hpp"
#include "ui/text_styles.hpp"

namespace vorflux {

using namespace toolkit;

namespace {

std::mutex g_mint_mutex;
// Handle of the first mint texture loaded, empty until then; g_mint_mutex guards it.
std::optional<TextureHandle> g_mint;

// The abort keeps the promise of not returning even if the platform's fatal handler comes back.
[[noreturn]] void die(const AppPlatform& platform, std::string_view text, std::source_location where) {
  platform.fatal(text, where);
  std::abort();
}

// The default for `where` is evaluated at the call, so a fatal report names the line that wanted
// the thread, not this helper.
std::thread start_or_die(const AppPlatform& platform, std::string_view name, std::function<void()> body,
                         std::string_view fatal_text,
                         std::source_location where = std::source_location::current()) {
  std::optional<std::thread> t = platform.start_thread(name, std::move(body));
  if (!t) die(platform, fatal_text, where);
  return std::move(*t);
}

KnownGamesFile known_games_or_die(const AppPlatform& platform,
                                  std::source_location where = std::source_location::current()) {
  Result<KnownGamesFile> games = load_known_games();
  if (!games) die(platform, "built-in game database is valid", where);
  return std::move(*games);
}


void set_up_looks(Context& ctx, const SharedRef<Config>& config) {
  // Both themes are prepared up front, whichever one the config prefers.
  for (Theme theme : {Theme::Dark, Theme::Light}) {
    ctx.set_visuals_of(theme, app_visuals(theme));
    apply_ui_style(ctx.style_of(theme));
  }
  std::string theme;
  {
    // The lock covers just the copy of the name, so it is not held during the call into the
    // context.
    auto c = config->lock();
    theme = c->theme;
  }
  ctx.set_theme_preference(theme_preference_from(theme));
}

}  // namespace

// Each family is its own weight followed by the same fallbacks: with defaults of "inter" and "x",
// "semibold" becomes "inter-semibold", "x". The fallbacks are collected first because the
// proportional family they come from is overwritten below.
FontDefinitions app_fonts(const AppPlatform& platform) {
  FontDefinitions defs = FontDefinitions::defaults();
  std::vector<std::string> fallback;
  for (const std::string& name : defs.families[FontFamily::proportional()])
    if (!name.starts_with("inter")) fallback.push_back(name);
  if (platform.builtin_font) {
    for (const char* name : {"inter", "inter-semibold", "inter-heavy"})
      if (auto font = platform.builtin_font(name)) defs.font_data[name] = *font;
  }
  auto family = [&](const char* first) {
    std::vector<std::string> fonts{first};
    fonts.insert(fonts.end(), fallback.begin(), fallback.end());
    return fonts;
  };
  defs.families[FontFamily::proportional()] = family("inter");
  defs.families[FontFamily::named("semibold")] = family("inter-semibold");
  defs.families[FontFamily::named("heavy")] = family("inter-heavy");
  // Every size the pages draw outside their text styles, so the fonts are
  // baked once, before the window shows (a test draws each page state and
  // checks that none is missing).
  for (float size : {9.5f, 15.0f, 17.0f, 19.0f, 22.0f}) defs.sizes.push_back({size, heavy_family()});
  for (float size : {9.0f, 11.0f, 11.5f, 12.0f, 13.0f, 13.5f, 14.5f, 16.0f, 17.0f})
    defs.sizes.push_back({size, semibold_family()});
  // The platform's fonts are added last, on top of the complete families and sizes.
  return platform.add_fallback_fonts ? platform.add_fallback_fonts(std::move(defs)) : defs;
}

// Gives nothing when the system refuses a new thread, leaving the decision to the caller. The name
// is copied into the thread, as the view may not outlive this call; an empty name leaves the
// thread unnamed.
std::optional<std::thread> start_named_thread(std::string_view name, std::function<void()> body,
                                              const std::function<void(std::string_view)>& name_thread) {
  try {
    return std::thread([name = std::string(name), body = std::move(body), name_thread] {
      if (!name.empty() && name_thread) name_thread(name);
      body();
    });
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

std::optional<TextureHandle> mint_texture() {
  std::lock_guard lock(g_mint_mutex);
  return g_mint;
}

Result<std::unique_ptr<AppState>> create_app(CreationContext& cc, std::unique_ptr<AppInputs> inputs,
                                             const AppPlatform& platform) {
  std::optional<WatcherHandoverContent> taken;
  {
    // The exchange leaves the slot empty, where a plain move would leave a moved-from value that
    // still looks present. Copies of the inputs share this slot, so of several attempts only one
    // gets the content.
    auto handover = inputs->handover->lock();
    taken = std::exchange(*handover, std::nullopt);
  }
  if (!taken) return fail(std::string(kCreatedOnce));

  Context& ctx = cc.ctx;
  const RepaintHandle repaint = cc.repaint;
  std::shared_ptr<SystemOps> ops = inputs->ops;
  // The watcher owns its lists, since `inputs` is gone once this function returns.
  std::vector<PresetDef> watcher_presets = clone_presets(inputs->presets);
  std::vector<Tweak> watcher_tweaks;
  for (const Tweak& t : inputs->tweaks) watcher_tweaks.push_back(clone_tweak(t));

  // One parse of the built-in list: the watcher gets a copy, the window keeps it.
  KnownGamesFile known_games = known_games_or_die(platform);
  KnownGamesFile watcher_games = known_games;
  auto genres = std::make_shared<const GenreDb>(load_genre_db());

  // Nobody joins this thread, so it holds everything it uses by value: a reference to the shared
  // state, the repaint handle and the scan function.
  start_or_die(platform, "", [state = inputs->runtime_state, repaint, scan = platform.scan] {
    RepaintCallback wake = [repaint] { repaint.request_repaint(); };
    if (scan) scan_installed_games_job(state, wake, scan);
    else scan_installed_games_job(state, wake);
  }, "start installed-game scan").detach();

  auto watcher_inputs = std::make_shared<WatcherInputs>(WatcherInputs{
      std::move(taken->receiver), std::move(watcher_presets), std::move(watcher_tweaks), std::move(watcher_games),
      inputs->data_dir, ops, genres, inputs->config, inputs->runtime_state, inputs->per_game,
      [repaint] { repaint.request_repaint(); }, platform.capture, platform.clock});
  // A promise can't be copied but std::function needs a copyable body, so the promise and the
  // inputs sit behind shared pointers.
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> watcher_done = finished->get_future();
  std::thread watcher = start_or_die(platform, "watcher", [watcher_inputs, finished] {
    watcher_main(std::move(*watcher_inputs));
    finished->set_value();
  }, "start watcher");
  {
    // Assigning over a thread that is still joinable would terminate the program, so an earlier
    // watcher is detached before its slot is reused.
    auto slot = inputs->watcher_slot->lock();
    if (*slot && (*slot)->thread.joinable()) (*slot)->thread.detach();
    *slot = WatcherThread{std::move(watcher), std::move(watcher_done)};
  }

  auto app = std::make_unique<AppState>();
  app->known_games = std::move(known_games);

  ctx.set_fonts(app_fonts(platform));
  set_up_looks(ctx, inputs->config);

  app->logo = ctx.load_texture("logo", ColorImage::from_rgba_unmultiplied(kLogoEdge, kLogoEdge, kLogoRgba));
  // Four RGBA pixels: a light one, two equal ones and a dark one. The equal ones are the midpoint
  // of the others, for example green (247 + 191) / 2 = 219.
  const uint8_t mint[] = {124, 247, 194, 255, 78, 219, 158, 255, 78, 219, 158, 255, 31, 191, 122, 255};
  app->mint = ctx.load_texture("mint", ColorImage::from_rgba_unmultiplied(2, 2, mint));
  {
    std::lock_guard lock(g_mint_mutex);
    // A later app keeps its own texture in its state but does not replace the shared handle.
    if (!g_mint) g_mint = app->mint;
  }

  auto [tray_sender, tray_receiver] = make_tray_channel();
  // Shared by the tray thread and the app state; 0 until a window value is stored.
  TrayWindowCell cell = std::make_shared<std::atomic<std::uintptr_t>>(0);
  start_or_die(platform, "tray", [main = platform.tray_main, sender = std::move(tray_sender), repaint, cell]() mutable {
    if (main) main(std::move(sender), [repaint] { repaint.request_repaint(); }, cell);
  }, "start tray").detach();

  // The watcher already has the receiving end; the sender and the engine stay with the window.
  app->watcher_commands = std::move(taken->sender);
  app->tray_commands = std::move(tray_receiver);
  app->engine = std::move(taken->engine);
  app->data_folder = inputs->data_dir;
  app->config = inputs->config;
  app->runtime_state = inputs->runtime_state;
  app->per_game = inputs->per_game;
  app->unusable_undo_files = inputs->unusable_undo_files;
  app->tray_window_cell = cell;
  app->seams = platform.seams;
  return app;
}

// The qualifier is needed: inside the class the plain name finds this method, not the free
// function.
void VorfluxApp::frame_logic(Context& ctx) { vorflux::frame_logic(*state_, ctx, *tray_); }

// `closing_` is emptied before it is called, so it runs at most once even if more frames are drawn
// with the close still requested.
void VorfluxApp::draw(Context& ctx, Ui& ui) {
  draw_app(*state_, ui, ctx.now());
  // Nothing after the drawing cancels a close: still requested now, the
  // window closes for good once this frame is done.
  if (ctx.close_requested() && closing_) std::exchange(closing_, nullptr)();
}

void VorfluxApp::on_exit() { exit_app(*state_, *tray_); }

// Copies of the returned creator share one `held`, so a second call through any of them fails. The
// inputs are used up even when create_app returns an error.
AppCreator app_creator_shim(std::unique_ptr<AppInputs> inputs, AppPlatform platform, std::shared_ptr<TrayPort> tray) {
  auto held = std::make_shared<std::unique_ptr<AppInputs>>(std::move(inputs));
  auto shared_platform = std::make_shared<AppPlatform>(std::move(platform));
  return [held, shared_platform, tray](CreationContext& cc) -> Result<std::unique_ptr<App>> {
    if (!*held) return fail(std::string(kCreatedOnce));
    Result<std::unique_ptr<AppState>> state = create_app(cc, std::move(*held), *shared_platform);
    if (!state) return fail(state.error());
    return std::unique_ptr<App>(std::make_unique<VorfluxApp>(std::move(*state), tray, shared_platform->closing));
  };
}

}  // namespace vorflux
