#pragma once
// The page's own controls: primary and secondary buttons, the accent
// surface, the check box with its label and the segmented choice. Each
// keeps no state; the toolkit keeps a primary button's hover animation by
// the button's identity (made from its text within the calling region).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/ui.hpp"
#include "ui/palette.hpp"
#include "ui/text_styles.hpp"

namespace vorflux {

struct ChoiceOption {
  std::string id;
  std::string label;
  std::string hover;
};

// Accent button: (text width + 30) x 34.
toolkit::Response primary_button(toolkit::Ui& ui, std::string_view text);
// Outlined button: (text width + 28) x 34.
toolkit::Response secondary_button(toolkit::Ui& ui, std::string_view text);
// The mint gradient (the texture "mint" sampled in its middle), or plain
// accent green before that texture exists. `radius` in whole points.
void accent_fill(const toolkit::Painter& painter, const toolkit::Rect& rect, float radius);
// A 16 x 16 box and its label as one click target; a click flips `value`
// after the box was drawn with the old one. On the page a long label wraps;
// a popup grows to it instead (`wrap` Extend).
toolkit::Response labelled_check_box(toolkit::Ui& ui, bool& value, std::string_view label,
                                     toolkit::WrapMode wrap = toolkit::WrapMode::Wrap);
void check_box_row(toolkit::Ui& ui, bool value, const ThemePalette& palette, std::string_view label,
                   toolkit::WrapMode wrap = toolkit::WrapMode::Wrap);
// One segment per option over the whole width, 36 high; returns the id of
// an option other than `current` that was clicked in this frame.
std::optional<std::string> choice_control(toolkit::Ui& ui, const std::vector<ChoiceOption>& options,
                                          std::string_view current);

// Hover light and halo strength of a primary button at hover value t.
struct PrimaryLook {
  float halo_alpha;
  std::uint8_t light;
};
PrimaryLook primary_look(float t);

}  // namespace vorflux
