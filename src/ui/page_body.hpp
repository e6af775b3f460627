#pragma once
// Everything between the header and the footer, top to bottom: the "Game
// optimization" card, the home card, the new-app prompt, the first-run
// card, the preset row and "All settings" with the three tweak sections.
// The body decides which blocks show, frames them and runs the actions of
// their controls in the frame of the click.
#include <cstddef>
#include <optional>
#include <string>

#include "toolkit/ui.hpp"
#include "ui/page_inputs.hpp"
#include "ui/palette.hpp"

namespace vorflux {

// What the "Game optimization" card is given.
struct OptimizationCardInputs {
  const ThemePalette& palette;
  float eased = 0;      // 0 off .. 1 on, eased
  bool on = false;      // not paused in this frame's Config copy
  std::uint64_t count = 0;  // tweaks enabled for that copy
  float elapsed = 0;    // seconds since the master switch was flipped; huge when never
};
inline constexpr float kOptimizationEaseSeconds = 0.45f;
// 1 - (1 - t)^3 of t clamped to 0..1.
float ease_out_cubic(float t);

// The card with its frame and effects; true when its switch was clicked.
bool game_optimization_card(toolkit::Ui& ui, const OptimizationCardInputs& in);

// What the home page inside the home card is given.
struct HomeInputs {
  std::optional<RunningGame> game;
  const ThemePalette& palette;
  AppState& app;
  std::size_t installed_count = 0;
  bool paused = false;
};
void draw_home(toolkit::Ui& ui, const HomeInputs& in);

// Texts of the blocks the body decides.
struct PresetBadge {
  std::string text;
  enum class Role { off, customized } role;
  bool operator==(const PresetBadge&) const = default;
};
std::optional<PresetBadge> preset_badge(const Config& config);
// Persistent tweaks the first-run card offers (0 while paused).
std::uint64_t first_run_count(const std::vector<Tweak>& tweaks, const Config& config);
std::uint64_t enabled_count(const std::vector<Tweak>& tweaks, const Config& config);

// The tweaks of one section under "All settings", copies in catalog order:
// persistent; session without genres; any with genres.
enum class TweakSection { system, while_gaming, game_profiles };
std::vector<Tweak> section_members(const std::vector<Tweak>& tweaks, TweakSection section);

void draw_page_body(toolkit::Ui& ui, PageInputs& in);

}  // namespace vorflux
