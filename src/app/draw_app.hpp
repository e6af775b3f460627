#pragma once
// The drawing step of every frame: messages from the background threads,
// the window's background and highlight, the page inside its margins and
// the current notice as a toast at the bottom.
#include <optional>

#include "state/app_state.hpp"
#include "toolkit/ui.hpp"
#include "ui/palette.hpp"

namespace vorflux {

inline constexpr float kToastSeconds = 6.0f;
inline constexpr float kToastFadeIn = 0.2f;
inline constexpr float kToastFadeOut = 0.4f;
inline constexpr float kToastMaxWidth = 320;

// Seconds since the notice was set, 0 when the clock reads earlier.
float toast_age(AppClock::time_point now, AppClock::time_point at);

// The toast's opacity at `age` seconds, or nothing once it is over.
std::optional<float> toast_alpha(float age);

// How far the toast's bottom edge lies above the window's bottom edge.
float toast_offset(float alpha);

void draw_app(AppState& app, toolkit::Ui& ui, AppClock::time_point now);

void notice_row(toolkit::Ui& row, const ThemePalette& palette, const Notice& notice);

}  // namespace vorflux
