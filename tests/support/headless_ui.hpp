#pragma once
// A toolkit context driven without a window: each frame runs on a headless
// Dear ImGui context, and what it drew can be inspected afterwards.
#include <imgui.h>

#include <functional>
#include <optional>

#include "toolkit/ui.hpp"

namespace vorflux::testing {

struct HeadlessFrame {
  toolkit::Vec2 size{380, 660};
  std::optional<toolkit::Theme> system_theme;
  bool close_requested = false;
  bool visible = true;
  std::optional<toolkit::Clock::time_point> now{};  // unset: the steady clock
};

class HeadlessUi {
 public:
  HeadlessUi() {
    frame([](toolkit::Ui&) {});
  }

  ImDrawData* frame(const std::function<void(toolkit::Ui&)>& draw, const HeadlessFrame& f = {},
                    const std::function<void(toolkit::Context&)>& logic = {}) {
    ImGui::SetCurrentContext(ctx.imgui());
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    (void)ctx.prepare_fonts();
    ctx.begin_frame({f.size, 1.0f, f.system_theme, f.close_requested, f.visible, f.now});
    if (logic) logic(ctx);
    draw(ctx.root_ui());
    return ctx.end_frame();
  }
  void pointer(toolkit::Vec2 p, bool down) {
    ImGui::SetCurrentContext(ctx.imgui());
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = {p.x, p.y};
    io.MouseDown[0] = down;
  }
  // A key held down or let go, by its Windows virtual-key code (as the
  // toolkit maps them); shift as the modifier state.
  void key(int virtual_key, bool down, bool shift = false) {
    ImGui::SetCurrentContext(ctx.imgui());
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[virtual_key] = down;
    io.KeyShift = shift;
  }

  toolkit::Context ctx;
};

// Where the shapes of one colour (premultiplied `c`) were drawn inside
// `within`, and whether any of their points lies outside the clip
// rectangle it was drawn with (so that part of the shape is cut off).
struct DrawnExtent {
  bool found = false;
  bool cut = false;
  toolkit::Rect bounds = toolkit::Rect::nothing();
};
inline DrawnExtent drawn_extent(ImDrawData* d, toolkit::Color32 c, const toolkit::Rect& within) {
  const toolkit::Rgba8 s = toolkit::unpremultiply(c);
  const ImU32 want = IM_COL32(s.r, s.g, s.b, s.a);
  DrawnExtent e;
  for (int i = 0; i < d->CmdListsCount; ++i) {
    const ImDrawList* list = d->CmdLists[i];
    for (const ImDrawCmd& cmd : list->CmdBuffer)
      for (unsigned k = 0; k < cmd.ElemCount; ++k) {
        const ImDrawVert& v = list->VtxBuffer[list->IdxBuffer[cmd.IdxOffset + k] + cmd.VtxOffset];
        if (v.col != want || !within.contains({v.pos.x, v.pos.y})) continue;
        e.found = true;
        e.bounds = e.bounds.union_with(toolkit::Rect{{v.pos.x, v.pos.y}, {v.pos.x, v.pos.y}});
        const float slack = 0.5f;
        if (v.pos.x < cmd.ClipRect.x - slack || v.pos.y < cmd.ClipRect.y - slack || v.pos.x > cmd.ClipRect.z + slack ||
            v.pos.y > cmd.ClipRect.w + slack)
          e.cut = true;
      }
  }
  return e;
}

}  // namespace vorflux::testing
