#pragma once
// The header's two icon buttons: Settings with its popup of window options
// and theme choice, and the theme button that flips light and dark.
#include <string_view>
#include <vector>

#include "state/app_state.hpp"
#include "toolkit/ui.hpp"
#include "ui/controls.hpp"

namespace vorflux {

inline constexpr const char* kSettingsPopup = "settings-popup";

const std::vector<ChoiceOption>& theme_options();
// The option the theme choice shows for a stored `theme` text.
std::string_view theme_choice_of(std::string_view theme);

// Drawn into a right-to-left layout: Settings at the right end, the theme
// button to its left.
void draw_settings(toolkit::Ui& ui, AppState& app);

// Stores and saves the theme text and switches the window's theme at once.
void set_theme(AppState& app, std::string_view theme, toolkit::Context& ctx);

}  // namespace vorflux
