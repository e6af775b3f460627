#pragma once
// The "Game optimization" card: the master switch of the whole program,
// with its state line, sentence and the animated pill switch, the halo
// under the card while it is on, and the streaks (switching on) or the
// shadow sweep (switching off) over it.
#include <cstdint>
#include <vector>

#include "app/app_state.hpp"
#include "catalog/records.hpp"
#include "engine/config.hpp"
#include "toolkit/ui.hpp"
#include "ui/palette.hpp"

namespace vorflux {

struct OptimizationCardInputs {
  float e = 0;     // eased on-value, 0 off to 1 on
  bool on = false;  // not paused in this frame's Config copy
  std::uint64_t count = 0;  // tweaks enabled for that copy, both scopes
  float elapsed = 0;  // seconds since the switch was clicked; very large when never
};

// The card's inputs for this frame; e follows `on` over 0.45 s.
OptimizationCardInputs optimization_card_inputs(toolkit::Ui& ui, const AppState& app, const Config& config,
                                                const std::vector<Tweak>& tweaks);

// The card content: title column and switch. Sets `clicked` on a click.
void game_optimization_card(toolkit::Ui& ui, const ThemePalette& palette, float e, bool on, std::uint64_t count,
                            bool& clicked, float elapsed);

// Frame, content and effects; true when the switch was clicked.
bool optimization_card(toolkit::Ui& ui, const ThemePalette& palette, const OptimizationCardInputs& in);

// The body's block: the card, and the master switch when it was clicked.
void draw_optimization_card(toolkit::Ui& ui, AppState& app, const Config& config, const std::vector<Tweak>& tweaks);

}  // namespace vorflux
