/*
 * Draws the page body anew each frame and passes the user's clicks on to the action functions.
 * draw_page_body hands one PageInputs down through the blocks, which draw from its copies of the
 * catalog and Config; the home card, the new-app prompt and the first-run card also read shared
 * state from AppState under short locks. Actions receive the AppState and not the PageInputs, so
 * the copied Config stays the same for the rest of the frame.
 */
#include "ui/page_body.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "catalog/debug_text.hpp"
#include "ui/actions.hpp"
#include "ui/controls.hpp"
#include "ui/text_styles.hpp"
#include "ui/tweak_section.hpp"
#include "util/exe_key.hpp"

namespace vorflux {

using namespace toolkit;

// The clamp makes times outside the range harmless: t = 1.4 gives 1. At t = 0.5, u is 0.5 and the
// result 0.875, so most of the change comes early when switching on and late when switching off.
float ease_out_cubic(float t) {
  const float u = 1 - std::clamp(t, 0.0f, 1.0f);
  return 1 - u * u * u;
}

// The order of the tests matters: preset "none" reads "Off" even when overrides exist. A real
// preset without overrides gets no badge.
std::optional<PresetBadge> preset_badge(const Config& config) {
  if (config.preset == "none") return PresetBadge{"Off", PresetBadge::Role::off};
  if (!config.overrides.empty()) return PresetBadge{"Customized", PresetBadge::Role::customized};
  return std::nullopt;
}

std::uint64_t enabled_count(const std::vector<Tweak>& tweaks, const Config& config) {
  return static_cast<std::uint64_t>(
      std::count_if(tweaks.begin(), tweaks.end(), [&](const Tweak& t) { return tweak_enabled(config, t); }));
}

std::uint64_t first_run_count(const std::vector<Tweak>& tweaks, const Config& config) {
  if (config.paused) return 0;
  return static_cast<std::uint64_t>(std::count_if(tweaks.begin(), tweaks.end(), [&](const Tweak& t) {
    return t.scope == Scope::persistent && tweak_enabled(config, t);
  }));
}

namespace {

RichText small(std::string text, Color32 c) { return RichText(std::move(text)).small().color(c); }

void optimization_block(Ui& ui, PageInputs& in, const ThemePalette& p) {
  AppState& app = in.app;
  const bool on = !in.config.paused;
  const float t = ui.ctx().animate_bool(Id::make("game-optimization"), on, kOptimizationEaseSeconds);
  // The largest float stands for a switch that was never flipped, so effects lasting about a
  // second count as long finished.
  float elapsed = std::numeric_limits<float>::max();
  if (app.optimization_toggled_at) {
    const auto d = app_now(app) - *app.optimization_toggled_at;
    // A flip time later than the current time counts as zero seconds, so the card is never given a
    // negative elapsed time.
    elapsed = d.count() < 0 ? 0.0f : std::chrono::duration<float>(d).count();
  }
  const OptimizationCardInputs card{p, ease_out_cubic(t), on, enabled_count(in.tweaks, in.config), elapsed};
  // The action is given the state before the click, not the one the user wants.
  if (game_optimization_card(ui, card)) master_switch_action(app, on);
}

void home_streaks(const Painter& paint, const Rect& r, Color32 accent) {
  struct Streak {
    float right_inset, top, length, strength;
  };
  constexpr Streak streaks[] = {{26, 16, 54, 0.55f}, {16, 25, 78, 0.8f}, {34, 34, 36, 0.4f}};
  for (const Streak& s : streaks) {
    const Color32 c = multiply(accent, s.strength * 0.7f);
    const float x = r.right() - s.right_inset;
    const float y = r.top() + s.top;
    // Corners and colours pair up by index, so the left end is transparent and the right end has
    // the full colour. With the card's right edge at 400 and its top at 100, the second streak
    // runs from x = 306 to 384 at y = 125, and the circle of half its height of 3 rounds the
    // bright end.
    const Vec2 corners[4] = {{x - s.length, y}, {x, y}, {x, y + 3}, {x - s.length, y + 3}};
    const Color32 colors[4] = {Color32::transparent(), c, c, Color32::transparent()};
    paint.gradient_quad(corners, colors);
    paint.circle_filled({x, y + 1.5f}, 1.5f, c);
  }
}

void home_block(Ui& ui, PageInputs& in, const ThemePalette& p) {
  AppState& app = in.app;
  HomeInputs home{std::nullopt, p, app, 0, false};
  {
    // The braces end the lock before drawing starts; the game and the number are copied out for
    // that reason.
    auto s = app.runtime_state->lock();
    home.game = s->current_game;
    home.installed_count = s->installed_games.size();
  }
  // Read from the shared Config and not from in.config, so a change stored earlier in this frame
  // already counts here.
  home.paused = app.config->lock()->paused;
  const bool active = home.game && !home.paused;

  Frame f;
  f.fill = p.card;
  f.stroke = {1, active ? p.ok_border : p.border};
  f.corner_radius = CornerRadius::same(16);
  f.shadow = {{0, 8}, 24, 0, p.shadow};
  f.inner_margin = Margin::same(14);
  const Rect r = f.show(ui, [&](Ui& card) {
                   card.set_min_width(card.available_width());
                   draw_home(card, home);
                 }).rect;
  // The inset of 16 equals the corner radius, which keeps the line on the straight part of the top
  // edge.
  ui.painter().line_segment({r.left() + 16, r.top() + 1}, {r.right() - 16, r.top() + 1}, {1, p.sheen});
  if (active) home_streaks(ui.painter(), r, p.accent);
}

void new_app_prompt(Ui& ui, PageInputs& in, const ThemePalette& p) {
  AppState& app = in.app;
  std::optional<NewAppCandidate> candidate;
  {
    auto s = app.runtime_state->lock();
    candidate = s->new_app;
  }
  if (!candidate) return;
  const std::string key = exe_key(candidate->exe_path);
  Frame f;
  f.fill = p.card;
  f.stroke = {1, p.border};
  f.corner_radius = CornerRadius::same(14);
  // The light look is recognised by the palette's address, not its colours. A copy of
  // kLightPalette passed as p would get the dark shadow.
  f.shadow = {{0, 2}, 8, 0, &p == &kLightPalette ? Color32{1, 2, 2, 11} : Color32{0, 0, 0, 60}};
  f.inner_margin = Margin::same(14);
  // Stays empty until a button is clicked, which keeps "no answer yet" apart from "not a game".
  // The action runs after the frame is drawn and the lock released.
  std::optional<bool> answer;
  f.show(ui, [&](Ui& card) {
    card.set_min_width(card.available_width());
    card.label(caption_text("New app detected", p.text_faint), WrapMode::Extend);
    card.label(RichText(fmt::format("Is {} a game?", candidate->name)).family(semibold_family()).size(14.5f).color(p.text),
               WrapMode::Wrap);
    card.label(small(fmt::format("{} uses 3D graphics in a large window. Say yes and Vorflux optimizes it while it runs.",
                                 key),
                     p.text_muted),
               WrapMode::Wrap);
    card.add_space(6);
    card.horizontal([&](Ui& row) {
      if (primary_button(row, "Yes, optimize it").clicked) answer = true;
      if (secondary_button(row, "Not a game").clicked) answer = false;
    });
  });
  if (answer) new_app_answer_action(app, key, *answer);
  ui.add_space(10);
}

void first_run_card(Ui& ui, PageInputs& in, const ThemePalette& p) {
  if (!in.show_first_run_card) return;
  AppState& app = in.app;
  std::uint64_t count = 0;
  {
    auto c = app.config->lock();
    count = first_run_count(app.engine.catalog.tweak, *c);
  }
  Frame f;
  f.fill = p.ok_fill;
  f.stroke = {1, p.ok_border};
  f.corner_radius = CornerRadius::same(14);
  f.inner_margin = Margin::same(14);
  bool optimize = false;
  f.show(ui, [&](Ui& card) {
    card.set_min_width(card.available_width());
    card.horizontal([&](Ui& row) {
      // Leaves 104 for the button on the right: 360 available gives a text column of 256. In a
      // very narrow card the column stops at 1 instead of going negative.
      const float w = std::max(row.available_width() - 104, 1.0f);
      row.allocate_ui_with_layout({w, 0}, Layout::top_down(), [&](Ui& col) {
        col.set_max_width(w);
        col.label(caption_text("Get started", p.ok_text), WrapMode::Extend);
        col.label(RichText(fmt::format("Apply {} recommended system settings", count))
                      .family(semibold_family())
                      .size(14.5f)
                      .color(p.text),
                  WrapMode::Wrap);
        col.label(small("Every change can be undone. See them under All settings.", p.text_muted), WrapMode::Wrap);
      });
      row.with_layout(Layout::right_to_left(), [&](Ui& rtl) { optimize = primary_button(rtl, "Optimize").clicked; });
    });
    card.add_space(6);
    // The tick box is bound to a field of AppState because its state has to outlast the frame;
    // first_run_action receives the same AppState.
    labelled_check_box(card, app.first_run_start_with_windows, "Start with Windows and optimize games automatically");
  });
  if (optimize) first_run_action(app);
  ui.add_space(14);
}

void preset_row(Ui& ui, PageInputs& in, const ThemePalette& p) {
  ui.horizontal([&](Ui& row) {
    row.label(caption_text("Preset", p.text_faint), WrapMode::Extend);
    if (auto b = preset_badge(in.config)) {
      row.with_layout(Layout::right_to_left(), [&](Ui& rtl) {
        if (b->role == PresetBadge::Role::off) badge(rtl, b->text, p.text_muted, p.inset);
        else badge(rtl, b->text, p.warn_text, p.warn_fill);
      });
    }
  });
  ui.add_space(2);
  std::vector<ChoiceOption> options;
  for (const PresetDef& d : in.presets) options.push_back({d.id, d.title, d.summary});
  const std::optional<std::string> picked = choice_control(ui, options, in.config.preset);
  // The summary belongs to the preset in the frame's Config copy, so a choice made just now shows
  // its text in a later frame. If no preset has the configured id, the line is left out.
  for (const PresetDef& d : in.presets) {
    if (d.id != in.config.preset) continue;
    ui.add_space(2);
    ui.label(small(d.summary, p.text_muted), WrapMode::Wrap);
    break;
  }
  if (picked) preset_action(in.app, *picked);
}

void all_settings(Ui& ui, PageInputs& in, const ThemePalette& p) {
  const bool open = in.config.show_all_settings;
  const Response header = ui.scope([&](Ui& s) {
    section_header(s, open, p, in.tweaks.size(), enabled_count(in.tweaks, in.config), in.persistent_summary);
  });
  // The whole row senses the click, not only its texts. Its ends lie a
  // little past the texts, in the page's margin, so that the focus mark
  // stands clear of them; the pointer meets only the part in view.
  constexpr float kEnds = 4;
  // Needs the header's rectangle, so the header is drawn first. A header from x = 20 to 300 in an
  // area ending at 380 gives a row from 16 to 384.
  const Rect row{{header.rect.min.x - kEnds, header.rect.min.y},
                 {std::max(header.rect.max.x, ui.max_rect().right()) + kEnds, header.rect.max.y}};
  Response click = ui.interact(row, Id::make("all-settings"), Sense::click());
  click.on_hover_cursor(CursorIcon::PointingHand);
  if (click.clicked) all_settings_action(in.app, open);
  // While closed, the function returns before section_members clones any tweaks.
  if (!open) {
    ui.label(small("The preset picks these for you. Open to turn single changes on or off.", p.text_muted),
             WrapMode::Wrap);
    return;
  }
  draw_tweak_section(in.app, ui, "System", "Changed once, kept until you undo them.", section_members(in.tweaks, TweakSection::system),
                     in.persistent_summary);
  draw_tweak_section(in.app, ui, "While gaming", "On when a game starts, undone when it closes.",
                     section_members(in.tweaks, TweakSection::while_gaming), std::nullopt);
  draw_tweak_section(in.app, ui, "Game profiles", "Extra changes for the type of game you are playing.",
                     section_members(in.tweaks, TweakSection::game_profiles), std::nullopt);
}

}  // namespace

// The sections can overlap: a persistent tweak that has genres is returned for both system and
// game_profiles, while a session tweak with genres appears in game_profiles alone.
std::vector<Tweak> section_members(const std::vector<Tweak>& tweaks, TweakSection section) {
  std::vector<Tweak> out;
  for (const Tweak& t : tweaks) {
    const bool in = section == TweakSection::system         ? t.scope == Scope::persistent
                    : section == TweakSection::while_gaming ? t.scope == Scope::session && t.genres.empty()
                                                            : !t.genres.empty();
    if (in) out.push_back(clone_tweak(t));
  }
  return out;
}

void draw_page_body(Ui& ui, PageInputs& in) {
  ui.set_min_width(std::min(in.page_width, ui.available_width()));
  const ThemePalette& p = current_palette(ui.ctx());
  ui.add_space(2);
  optimization_block(ui, in, p);
  ui.add_space(12);
  home_block(ui, in, p);
  ui.add_space(12);
  // This prompt and the first-run card add their own space below, after their early returns, so a
  // hidden card leaves no gap.
  new_app_prompt(ui, in, p);
  first_run_card(ui, in, p);
  // While paused, the preset row and all settings are drawn disabled; the blocks above stay
  // outside this group, so the master switch can still be used to resume.
  ui.add_enabled_ui(!in.config.paused, [&](Ui& block) {
    preset_row(block, in, p);
    block.add_space(10);
    all_settings(block, in, p);
  });
  ui.add_space(8);
}

}  // namespace vorflux
