/*
 * Draws the settings button with its popup and the theme button, and applies what is changed in
 * them. Both the popup's theme choice and the theme button go through set_theme, which stores the
 * value and also updates the toolkit, so the two stay in step. The popup's content edits a
 * per-frame copy of Config, and a setter carries each change back to the application.
 */
#include "ui/settings.hpp"

#include <cmath>
#include <numbers>

#include "ui/actions.hpp"
#include "ui/palette.hpp"
#include "ui/text_styles.hpp"

namespace vorflux {

using namespace toolkit;

const std::vector<ChoiceOption>& theme_options() {
  static const std::vector<ChoiceOption> options = {
      {"system", "System", "Follow Windows"}, {"light", "Light", "Light mode"}, {"dark", "Dark", "Dark mode"}};
  return options;
}

// Any unknown or empty value maps to "system", so one of the options is always selected. The
// result may be a view of the argument, which must therefore outlive it.
std::string_view theme_choice_of(std::string_view theme) {
  return theme == "dark" || theme == "light" ? theme : "system";
}

void set_theme(AppState& app, std::string_view theme, Context& ctx) {
  const std::string copy(theme);
  store_theme(app, copy);
  ctx.set_theme_preference(theme_preference_from(copy));
}

namespace {

void settings_content(Ui& ui, AppState& app) {
  const ThemePalette& p = current_palette(ui.ctx());
  Config c;
  {
    auto shared = app.config->lock();
    // Cloned so that the lock is released before the controls draw and before the setters run.
    c = clone_config(*shared);
  }
  ui.label(caption_text("Window", p.text_faint), WrapMode::Extend);
  if (labelled_check_box(ui, c.close_to_tray, "Keep running in the tray when closed", WrapMode::Extend).clicked)
    set_close_to_tray(app, c.close_to_tray);
  if (labelled_check_box(ui, c.start_with_windows, "Start with Windows", WrapMode::Extend).clicked)
    (void)toggle_start_with_windows(app, c.start_with_windows);
  if (labelled_check_box(ui, c.always_on_top, "Keep window on top", WrapMode::Extend).clicked) {
    set_always_on_top(app, c.always_on_top);
    // The setter alone gets only the AppState; this command tells the open window to change its
    // level.
    ui.ctx().send_command(c.always_on_top ? WindowCommand::AlwaysOnTop : WindowCommand::NormalLevel);
  }
  ui.add_space(6);
  ui.label(caption_text("Appearance", p.text_faint), WrapMode::Extend);
  ui.add_space(2);
  std::optional<std::string> picked;
  ui.allocate_ui_with_layout({240, 36}, Layout::top_down(), [&](Ui& area) {
    area.set_max_width(240);
    picked = choice_control(area, theme_options(), theme_choice_of(c.theme));
  });
  if (picked) set_theme(app, *picked, ui.ctx());
}

// The name becomes the id, so each button needs its own. If the allocated space is larger than 28
// x 28, the whole space takes clicks, but callers paint in the centred square.
Response icon_button(Ui& ui, std::string_view name) {
  Response r = ui.interact(ui.allocate_space({28, 28}), Id::make(name), Sense::click());
  r.rect = Align2::center_center().align_size_within({28, 28}, r.rect);
  r.on_hover_cursor(CursorIcon::PointingHand);
  return r;
}

void sun(const Painter& paint, Vec2 c, Color32 color) {
  paint.circle_filled(c, 3.6f, color);
  // Eight rays, 45 degrees apart, from 6 to 8 units out: for i = 2 the ray runs straight down from
  // (0, 6) to (0, 8).
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * std::numbers::pi_v<float> / 4;
    const Vec2 d{std::cos(a), std::sin(a)};
    paint.line_segment(c + d * 6, c + d * 8, {1.6f, color});
  }
}

// The crescent is a disc partly covered by a second one, so `fill` must match the colour behind
// the icon.
void moon(const Painter& paint, Vec2 c, Color32 color, Color32 fill) {
  paint.circle_filled(c, 6.5f, color);
  paint.circle_filled(c + Vec2{3.4f, -3.2f}, 5.6f, fill);
}

}  // namespace

void draw_settings(Ui& ui, AppState& app) {
  Context& ctx = ui.ctx();
  const ThemePalette& p = current_palette(ctx);
  const Id popup = Id::make(kSettingsPopup);

  Response settings = icon_button(ui, "settings-button");
  if (settings.hovered) ui.painter().rect_filled(settings.rect, CornerRadius::same(8), p.card);
  const Color32 dots = settings.hovered ? p.text : p.text_muted;
  for (float dx : {-5.5f, 0.0f, 5.5f}) ui.painter().circle_filled(settings.rect.center() + Vec2{dx, 0}, 1.8f, dots);
  // Toggled before the tooltip test below, so the click that opens the popup already suppresses
  // the tooltip.
  if (settings.clicked) ctx.toggle_popup(popup);
  // The tooltip would cover the popup's first row.
  if (!ctx.is_popup_open(popup)) settings.on_hover_text("Settings");
  popup_below_widget(ui, popup, settings, 240, [&](Ui& content) { settings_content(content, app); });

  Response theme = icon_button(ui, "theme-button");
  const Color32 fill = theme.hovered ? p.card : p.background;
  const Color32 icon = theme.hovered ? p.text : p.text_muted;
  ui.painter().rect_filled(theme.rect, CornerRadius::same(8), fill);
  const bool dark = ctx.theme() == Theme::Dark;
  if (dark) sun(ui.painter(), theme.rect.center(), icon);
  else moon(ui.painter(), theme.rect.center(), icon, fill);
  theme.on_hover_text(dark ? "Light mode" : "Dark mode");
  // Stores an explicit theme, so a click here ends following Windows until "System" is picked in
  // the popup.
  if (theme.clicked) set_theme(app, dark ? "light" : "dark", ctx);
}

}  // namespace vorflux
