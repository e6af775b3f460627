#pragma once
// The tweak sections under "All settings": one card per tweak with its
// title, state chip, switch and, when opened, its texts, badges and source
// links; the "All settings" header's content.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/records.hpp"
#include "state/app_state.hpp"
#include "toolkit/ui.hpp"
#include "ui/page_inputs.hpp"
#include "ui/palette.hpp"
#include "ui/text_styles.hpp"

namespace vorflux {

std::string_view genre_label(Genre g);

// The colour roles the state line and the badges use.
enum class ChipRole { ok_text, warn_text, text_muted };
toolkit::Color32 role_color(const ThemePalette& p, ChipRole role);

struct ChipView {
  std::string text;
  ChipRole role;
  bool operator==(const ChipView&) const = default;
};
ChipView status_chip_view(const TweakState& state, const Tweak& tweak, bool enabled);

// "{}/{} applied" and its role: ok when all are in place.
ChipRole summary_role(const PersistentSummary& s);
// Width of the bar's filled part (44 points at all in place).
float summary_bar_fill(const PersistentSummary& s);

void draw_tweak_section(AppState& ui, toolkit::Ui& area, std::string_view title, std::string_view subtitle,
                        std::vector<Tweak> tweaks, std::optional<PersistentSummary> summary);
void section_title_block(toolkit::Ui& ui, std::string_view title, const ThemePalette& p,
                         const std::optional<PersistentSummary>& summary);
void tweak_title_row(toolkit::Ui& ui, const Tweak& tweak, bool unavailable, const ThemePalette& p);
void tweak_status_chip(toolkit::Ui& ui, const TweakState& state, const Tweak& tweak, bool enabled,
                       const ThemePalette& p);
// The badges and links; returns the source that was clicked, if any.
std::optional<std::string> tweak_detail(toolkit::Ui& ui, const Tweak& tweak, const ThemePalette& p);
// 38 x 22; a click (or keyboard activation) flips `value` and marks changed.
toolkit::Response toggle_switch(toolkit::Ui& ui, toolkit::Id id, bool& value);
void badge(toolkit::Ui& ui, std::string_view text, toolkit::Color32 text_color, toolkit::Color32 fill);
void section_header(toolkit::Ui& ui, bool open, const ThemePalette& p, std::size_t tweak_count,
                    std::size_t on_count, const std::optional<PersistentSummary>& summary);
// The open/closed chevron centred at `c`.
void open_marker(const toolkit::Painter& painter, toolkit::Vec2 c, bool open, toolkit::Color32 color);

}  // namespace vorflux
