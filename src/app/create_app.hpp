#pragma once
// The window-creation step: run once the native window exists. It takes
// the engine and the watcher channel out of the handover, starts the
// installed-game scan, the watcher and the tray threads, sets up fonts,
// schemes, theme and textures and builds the application object.
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string_view>
#include <thread>

#include "app/app_inputs.hpp"
#include "app/frame_logic.hpp"
#include "frames/frame_capture.hpp"
#include "state/app_state.hpp"
#include "toolkit/context.hpp"
#include "toolkit/fonts.hpp"
#include "watcher/watcher.hpp"

namespace vorflux {

inline constexpr std::string_view kCreatedOnce = "the window was already created once";

// What the creation step needs of the platform; the tests give stand-ins.
struct AppPlatform {
  // The built-in faces "inter", "inter-semibold" and "inter-heavy".
  std::function<std::optional<toolkit::FontData>(std::string_view)> builtin_font;
  // Fonts of the system that fill characters Inter lacks, in order.
  std::function<toolkit::FontDefinitions(toolkit::FontDefinitions)> add_fallback_fonts;
  // The body of the thread "tray".
  std::function<void(TraySender, RepaintCallback, TrayWindowCell)> tray_main;
  std::shared_ptr<FrameCaptureBackend> capture;
  InstalledGamesScan scan;  // empty: the real scan
  std::shared_ptr<WatcherClock> clock;  // empty: the system clock
  // Starts a thread ("" is the unnamed scan); nothing when it could not.
  std::function<std::optional<std::thread>(std::string_view name, std::function<void()> body)> start_thread;
  // Ends the process with a fixed text and the place that failed; never
  // returns.
  std::function<void(std::string_view, std::source_location)> fatal;
  // The page actions' clock, start-with-Windows task and link opener.
  AppSeams seams;
  // Called once, in the frame whose close of the window goes ahead: the
  // program has begun to end.
  std::function<void()> closing;
};

// The built-in faces as the three families, each followed by the toolkit's
// default fallbacks and then the platform's own fallback fonts.
toolkit::FontDefinitions app_fonts(const AppPlatform& platform);

// A thread with the given name (when the system can name threads).
[[nodiscard]] std::optional<std::thread> start_named_thread(std::string_view name, std::function<void()> body,
                                              const std::function<void(std::string_view)>& name_thread);

[[nodiscard]] Result<std::unique_ptr<AppState>> create_app(toolkit::CreationContext& cc,
                                                           std::unique_ptr<AppInputs> inputs,
                                                           const AppPlatform& platform);

// The texture "mint" of the first window made, for the accent painter.
std::optional<toolkit::TextureHandle> mint_texture();

// The application the toolkit drives.
class VorfluxApp final : public toolkit::App {
 public:
  VorfluxApp(std::unique_ptr<AppState> state, std::shared_ptr<TrayPort> tray, std::function<void()> closing = {})
      : state_(std::move(state)), tray_(std::move(tray)), closing_(std::move(closing)) {}
  void frame_logic(toolkit::Context& ctx) override;
  void draw(toolkit::Context& ctx, toolkit::Ui& ui) override;
  void on_exit() override;
  toolkit::Color32 clear_color(const toolkit::Visuals&) const override { return {8, 8, 8, 180}; }
  AppState& state() { return *state_; }

 private:
  std::unique_ptr<AppState> state_;
  std::shared_ptr<TrayPort> tray_;
  std::function<void()> closing_;
};

// The creator handed to the toolkit: calls create_app once with `inputs`.
toolkit::AppCreator app_creator_shim(std::unique_ptr<AppInputs> inputs, AppPlatform platform,
                                     std::shared_ptr<TrayPort> tray);

}  // namespace vorflux
