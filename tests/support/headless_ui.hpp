#pragma once
// A toolkit context driven without a window: each frame runs on a headless
// Dear ImGui context, and what it drew can be inspected afterwards.
#include <imgui.h>

#include <functional>
#include <utility>
#include <optional>

#include "toolkit/ui.hpp"

namespace vorflux::testing {

struct HeadlessFrame {
  toolkit::Vec2 size{380, 660};
  std::optional<toolkit::Theme> system_theme;
  bool close_requested = false;
};

class HeadlessUi {
 public:
  HeadlessUi() {
    // The key codes of the Windows backend: keyboard navigation is on, and
    // Dear ImGui asserts that its keys are mapped.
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
    frame([](toolkit::Ui&) {});
  }

  ImDrawData* frame(const std::function<void(toolkit::Ui&)>& draw, const HeadlessFrame& f = {},
                    const std::function<void(toolkit::Context&)>& logic = {}) {
    ImGui::SetCurrentContext(ctx.imgui());
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    (void)ctx.prepare_fonts();
    ctx.begin_frame({f.size, 1.0f, f.system_theme, f.close_requested});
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

  toolkit::Context ctx;
};

}  // namespace vorflux::testing
