#pragma once
// Frames of the page code on a headless Dear ImGui context, with the
// interface's styles, a pointer to move and press, and a look at what was
// drawn and where the pointing hand shows.
#include <imgui.h>

#include <functional>
#include <optional>

#include "support/headless_ui.hpp"
#include "toolkit/ui.hpp"
#include "ui/text_styles.hpp"

namespace vorflux::testing {

class PageHeadless : public HeadlessUi {
 public:
  explicit PageHeadless(toolkit::Vec2 size = {380, 660}) : size_(size) {
    for (toolkit::Theme t : {toolkit::Theme::Dark, toolkit::Theme::Light}) apply_ui_style(ctx.style_of(t));
    ctx.set_theme_preference(toolkit::ThemePreference::Dark);
    frame([](toolkit::Ui&) {});
  }
  ImDrawData* frame(const std::function<void(toolkit::Ui&)>& f) {
    return HeadlessUi::frame(
        [&](toolkit::Ui& ui) {
          f(ui);
          hand_ = ImGui::GetMouseCursor() == ImGuiMouseCursor_Hand;
        },
        {size_, std::nullopt, false, true, clock});
  }
  // The toolkit's clock for the next frames (its animations); unset: the
  // steady clock.
  std::optional<toolkit::Clock::time_point> clock;
  // A press and a release at `p`, one frame each, then a frame at rest.
  void click(toolkit::Vec2 p, const std::function<void(toolkit::Ui&)>& f) {
    pointer(p, false);
    frame(f);
    pointer(p, true);
    frame(f);
    pointer(p, false);
    frame(f);
  }
  // The first point on the vertical line x from y0 to y1 where the
  // pointing hand shows.
  std::optional<toolkit::Vec2> find_hand(float x, float y0, float y1, const std::function<void(toolkit::Ui&)>& f,
                                         float step = 2) {
    for (float y = y0; y <= y1; y += step) {
      pointer({x, y}, false);
      frame(f);
      frame(f);
      if (hand_) return toolkit::Vec2{x, y};
    }
    return std::nullopt;
  }
  bool hand() const { return hand_; }

  // Whether any vertex inside `r` has the straight colour `c`.
  static bool drew_color_in(ImDrawData* d, const toolkit::Rect& r, toolkit::Color32 c) {
    const ImU32 want = IM_COL32(c.r, c.g, c.b, c.a);
    for (int i = 0; i < d->CmdListsCount; ++i)
      for (const ImDrawVert& v : d->CmdLists[i]->VtxBuffer)
        if (v.col == want && r.contains({v.pos.x, v.pos.y})) return true;
    return false;
  }


 private:
  toolkit::Vec2 size_;
  bool hand_ = false;
};

}  // namespace vorflux::testing
