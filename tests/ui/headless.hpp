#pragma once
// Frames of the page code on a headless Dear ImGui context, with the
// interface's styles, a pointer to move and press, and a look at what was
// drawn and where the pointing hand shows.
#include <imgui.h>

#include <functional>
#include <optional>
#include <utility>

#include "toolkit/ui.hpp"
#include "ui/text_styles.hpp"

namespace vorflux::testing {

// The key codes of the Windows backend: keyboard navigation is on, and
// Dear ImGui asserts that its keys are mapped.
inline void map_imgui_keys(toolkit::Context& ctx) {
  ImGui::SetCurrentContext(ctx.imgui());
  ImGuiIO& io = ImGui::GetIO();
  const std::pair<ImGuiKey_, int> keys[] = {
      {ImGuiKey_Tab, 9},          {ImGuiKey_LeftArrow, 37}, {ImGuiKey_RightArrow, 39}, {ImGuiKey_UpArrow, 38},
      {ImGuiKey_DownArrow, 40},   {ImGuiKey_PageUp, 33},    {ImGuiKey_PageDown, 34},   {ImGuiKey_Home, 36},
      {ImGuiKey_End, 35},         {ImGuiKey_Insert, 45},    {ImGuiKey_Delete, 46},     {ImGuiKey_Backspace, 8},
      {ImGuiKey_Space, 32},       {ImGuiKey_Enter, 13},     {ImGuiKey_Escape, 27},     {ImGuiKey_KeyPadEnter, 13},
      {ImGuiKey_A, 'A'},          {ImGuiKey_C, 'C'},        {ImGuiKey_V, 'V'},         {ImGuiKey_X, 'X'},
      {ImGuiKey_Y, 'Y'},          {ImGuiKey_Z, 'Z'},
  };
  for (const auto& [key, code] : keys) io.KeyMap[key] = code;
}

class PageHeadless {
 public:
  explicit PageHeadless(toolkit::Vec2 size = {380, 660}) : size_(size) {
    map_imgui_keys(ctx);
    for (toolkit::Theme t : {toolkit::Theme::Dark, toolkit::Theme::Light}) apply_ui_style(ctx.style_of(t));
    ctx.set_theme_preference(toolkit::ThemePreference::Dark);
    frame([](toolkit::Ui&) {});
  }
  ImDrawData* frame(const std::function<void(toolkit::Ui&)>& f) {
    ImGui::SetCurrentContext(ctx.imgui());
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    (void)ctx.prepare_fonts();
    ctx.begin_frame({size_, 1.0f, std::nullopt, false});
    f(ctx.root_ui());
    hand_ = ImGui::GetMouseCursor() == ImGuiMouseCursor_Hand;
    return ctx.end_frame();
  }
  void pointer(toolkit::Vec2 p, bool down) {
    ImGui::SetCurrentContext(ctx.imgui());
    ImGui::GetIO().MousePos = {p.x, p.y};
    ImGui::GetIO().MouseDown[0] = down;
  }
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

  toolkit::Context ctx;

 private:
  toolkit::Vec2 size_;
  bool hand_ = false;
};

}  // namespace vorflux::testing
