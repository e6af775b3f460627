// The toolkit's layout, painter and widgets driven without a window: frames
// run on a headless Dear ImGui context and the draw data is inspected.
#include "toolkit/ui.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vorflux::toolkit {
namespace {

// Runs toolkit frames with no window, 1/60 s apart on a 380 x 660 point screen at scale 1. The
// tests' literal coordinates rest on that size and on the item spacing (6, 4) and row height 22
// set here, so changing one of these numbers moves the expected rectangles throughout the tests.
class Headless {
 public:
  Headless() {
    // Dear ImGui's current context is a global, so the constructor, frame() and pointer() each
    // select this one before they touch the IO.
    ImGui::SetCurrentContext(ctx.imgui());
    // Both themes get the same metrics, so a change of theme cannot shift the layout.
    for (Theme t : {Theme::Dark, Theme::Light}) {
      Style& s = ctx.style_of(t);
      s.spacing.item_spacing = {6, 4};
      s.spacing.interact_size.y = 22;
    }
    ctx.set_theme_preference(ThemePreference::Dark);
    frame([](Ui&) {});  // the root window exists from now on and can be hovered
  }
  ImDrawData* frame(const std::function<void(Ui&)>& f) {
    ImGui::SetCurrentContext(ctx.imgui());
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    // Fonts come before begin_frame: Dear ImGui's atlas must not change while a frame is open.
    EXPECT_TRUE(ctx.prepare_fonts());
    ctx.begin_frame({{380, 660}, 1.0f, std::nullopt, false});
    f(ctx.root_ui());
    return ctx.end_frame();
  }
  // Writes the mouse state into the IO, where widgets see it in the next frame(). A click
  // therefore takes a frame with the button down and then one with it up.
  void pointer(Vec2 p, bool down) {
    ImGui::SetCurrentContext(ctx.imgui());
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = {p.x, p.y};
    io.MouseDown[0] = down;
  }
  Context ctx;
};

TEST(UiLayout, PlacesItemsByLayout) {
  Headless h;
  h.frame([&](Ui& ui) {
    // A column: one item under the other, item spacing apart.
    Rect a = ui.allocate_space({10, 10});
    Rect b = ui.allocate_space({20, 5});
    EXPECT_EQ(a, (Rect{{0, 0}, {10, 10}}));
    EXPECT_EQ(b, (Rect{{0, 14}, {20, 19}}));
    ui.add_space(12);
    Rect c = ui.allocate_space({5, 5});
    // After b the cursor stands at 19 + 4 = 23; add_space moves it by its own 12 to 35, with no
    // second item spacing for the gap.
    EXPECT_EQ(c.min.y, 19 + 4 + 12);

    // A row: items centred in its 22-point height, the row grows to the
    // tallest item, later items are centred in the taller row.
    std::vector<Rect> row;
    Response r = ui.horizontal([&](Ui& line) {
      row.push_back(line.allocate_exact_size({10, 10}, Sense::hover_only()).rect);
      row.push_back(line.allocate_exact_size({10, 30}, Sense::hover_only()).rect);
      row.push_back(line.allocate_exact_size({10, 10}, Sense::hover_only()).rect);
    });
    const float top = c.max.y + 4;
    // The first item keeps the offset (22 - 10) / 2 = 6 from the row's starting height: it is not
    // moved when the second item makes the row 30 high. The third is centred in the taller row, at
    // (30 - 10) / 2 = 10.
    EXPECT_EQ(row[0], Rect::from_min_size({0, top + 6}, {10, 10}));
    EXPECT_EQ(row[1], Rect::from_min_size({16, top}, {10, 30}));
    EXPECT_EQ(row[2], Rect::from_min_size({32, top + 10}, {10, 10}));
    EXPECT_EQ(r.rect.height(), 30);
  });
}

TEST(UiLayout, RightToLeftAndWrappingRows) {
  Headless h;
  h.frame([&](Ui& ui) {
    ui.allocate_ui_at_rect({{0, 0}, {100, 22}}, [&](Ui& area) {
      area.horizontal([&](Ui& row) {
        Rect left = row.allocate_exact_size({20, 10}, Sense::hover_only()).rect;
        EXPECT_EQ(left.min.x, 0);
        row.with_layout(Layout::right_to_left(), [&](Ui& rtl) {
          Rect a = rtl.allocate_exact_size({10, 10}, Sense::hover_only()).rect;
          Rect b = rtl.allocate_exact_size({10, 10}, Sense::hover_only()).rect;
          EXPECT_EQ(a.max.x, 100);
          // The second item ends one width and one spacing left of the first: 100 - 10 - 6 = 84.
          EXPECT_EQ(b.max.x, 84);
          EXPECT_EQ(a.min.y, 6);  // centred in the row
        });
      });
    });
    ui.allocate_ui_at_rect({{0, 100}, {50, 122}}, [&](Ui& area) {
      area.horizontal_wrapped([&](Ui& row) {
        Rect a = row.allocate_space({20, 10});
        Rect b = row.allocate_space({20, 10});
        Rect c = row.allocate_space({20, 10});
        EXPECT_EQ(a.min, (Vec2{0, 106}));
        EXPECT_EQ(b.min, (Vec2{26, 106}));
        EXPECT_EQ(c.min.x, 0);  // no room left: the next line
        // The third item would span 52 to 72 in an area 50 wide, so it wraps. The new line starts
        // one item spacing under the first (122 + 4) and again centres a 10-high item in 22
        // points, hence the 6.
        EXPECT_EQ(c.min.y, 122 + 4 + 6);
      });
    });
  });
}

TEST(UiLayout, FrameAddsMarginsAndStroke) {
  Headless h;
  h.frame([&](Ui& ui) {
    Frame f;
    f.inner_margin = {14, 12, 12, 12};
    f.stroke = {1, {32, 40, 51, 255}};
    f.fill = {19, 24, 32, 255};
    Rect content;
    Response r = f.show(ui, [&](Ui& in) { content = in.allocate_space({50, 20}); });
    // The stroke takes up room like a margin: 1 + 14 on the left and 1 + 12 on top. On the right
    // and at the bottom it is 12 + 1 = 13, which makes the frame 78 x 46 around a 50 x 20 content.
    EXPECT_EQ(content.min, (Vec2{15, 13}));
    EXPECT_EQ(r.rect, (Rect{{0, 0}, {15 + 50 + 13, 13 + 20 + 13}}));
    Rect next = ui.allocate_space({5, 5});
    EXPECT_EQ(next.min.y, r.rect.max.y + 4);

    // Full width on request, and a narrower content limit.
    Response wide = f.show(ui, [&](Ui& in) {
      // The full width is claimed before the limit is set. In the other order available_width()
      // would already read 100, and the frame would not be asked to fill the 380 points.
      in.set_min_width(in.available_width());
      in.set_max_width(100);
      EXPECT_EQ(in.available_width(), 100);
    });
    EXPECT_EQ(wide.rect.width(), 380);
  });
}

TEST(UiLayout, LabelsWrapAtTheWidthLeft) {
  Headless h;
  h.frame([&](Ui& ui) {
    ui.allocate_ui_at_rect({{0, 0}, {120, 600}}, [&](Ui& col) {
      Response r = col.label(RichText("one two three four five six seven eight nine ten eleven twelve"));
      EXPECT_LE(r.rect.width(), 120.01f);
      // A height of two lines or more proves that the text wrapped; the 0.1 absorbs rounding.
      EXPECT_GT(r.rect.height(), 2 * col.ctx().fonts().face(col.style().font(TextStyle::Body)).line_height - 0.1f);
      col.horizontal([&](Ui& row) {
        Response one = row.label(RichText("one two three four five six seven"));
        EXPECT_GT(one.rect.width(), 120);  // rows do not wrap unless asked
      });
    });
  });
}

// The text as drawn: the glyph quads of `face` read back into lines, top
// to bottom, with a space wherever the pen skipped an advance or more.
std::vector<std::string> drawn_lines(const ImDrawData* d, const Fonts::Face& face) {
  // Position of a glyph with its own offset inside the quad taken out: top is then equal for tall
  // and low letters of one line, and pen is where the advance starts.
  struct Drawn {
    float top, pen, advance;
    unsigned codepoint;
  };
  std::vector<Drawn> glyphs;
  const float s = face.scale;
  for (int l = 0; l < d->CmdListsCount; ++l) {
    const ImVector<ImDrawVert>& v = d->CmdLists[l]->VtxBuffer;
    // The list mixes text with other shapes, so each vertex is tried as the first corner of a
    // glyph quad, with the opposite corner two vertices on. Exact comparison works as long as the
    // atlas coordinates reach the vertices unchanged. Glyphs that are not visible, such as the
    // space, are never matched.
    for (int i = 0; i + 2 < v.Size; ++i)
      for (const ImFontGlyph& g : face.font->Glyphs)
        if (g.Visible && v[i].uv.x == g.U0 && v[i].uv.y == g.V0 && v[i + 2].uv.x == g.U1 && v[i + 2].uv.y == g.V1) {
          glyphs.push_back({v[i].pos.y - g.Y0 * s, v[i].pos.x - g.X0 * s, g.AdvanceX * s, g.Codepoint});
          break;
        }
  }
  // Tops up to 3 points apart count as one line, within which the glyphs run from left to right.
  std::sort(glyphs.begin(), glyphs.end(), [](const Drawn& a, const Drawn& b) {
    return std::abs(a.top - b.top) > 3 ? a.top < b.top : a.pen < b.pen;
  });
  std::vector<std::string> lines;
  const Drawn* prev = nullptr;
  for (const Drawn& g : glyphs) {
    // A space leaves no quad, so it is read from the gap. With an advance of 7, pens at 0 and 7
    // join, while 0 and 14 give one space; a wider gap still gives one. Spaces at a line's end
    // leave no trace.
    if (!prev || std::abs(g.top - prev->top) > 3) lines.emplace_back();
    else if (g.pen > prev->pen + prev->advance + 0.5f) lines.back() += ' ';
    // Encodes UTF-8 in one or two bytes, which covers code points below U+0800. The dot U+00B7
    // becomes C2 B7, the same bytes as in the expected strings.
    if (g.codepoint < 0x80) {
      lines.back() += static_cast<char>(g.codepoint);
    } else {
      lines.back() += static_cast<char>(0xC0 | (g.codepoint >> 6));
      lines.back() += static_cast<char>(0x80 | (g.codepoint & 0x3F));
    }
    prev = &g;
  }
  return lines;
}

// A row of text pieces that wraps: a word that does not fit in the rest of
// a line moves whole to the next one, also the first word of a piece that
// starts late in the line; only a word wider than a whole line is broken.
// The built-in font is monospaced and the pieces are one advance apart, so
// widths count characters.
TEST(UiText, WrappingRowsMoveWholeWords) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    int width;  // in characters
    std::vector<std::string> lines;
  };
  // In the first case the pieces up to the last dot take 34 characters, so "Racing" would end at
  // 34 + 1 + 6 = 41, past 40. An exact fit stays: "Off MOBA Racing" is 15 characters in a width of
  // 15. After "sports", "MOBA" would end at 6 + 1 + 4 = 11, past 10.
  const Case cases[] = {
      {"the state line of a card with genres",
       {"Off", "\u00B7", "Competitive shooter", "\u00B7", "MOBA", "\u00B7", "Racing & sports"},
       40,
       {"Off \u00B7 Competitive shooter \u00B7 MOBA \u00B7", "Racing & sports"}},
      {"a later word of a late piece", {"Off", "MOBA", "Racing & sports"}, 15, {"Off MOBA Racing", "& sports"}},
      {"a piece that fits stays", {"Off", "\u00B7", "MOBA"}, 20, {"Off \u00B7 MOBA"}},
      {"no room left at all", {"Off", "MOBA", "Racing"}, 8, {"Off MOBA", "Racing"}},
      {"a piece after a wrapped piece", {"Racing & sports", "MOBA"}, 10, {"Racing &", "sports", "MOBA"}},
      {"a word wider than a line, late", {"Off", "Supercalifragilistic"}, 10, {"Off", "Supercalif", "ragilistic"}},
      {"a word wider than a line, first", {"Supercalifragilistic"}, 10, {"Supercalif", "ragilistic"}},
  };
  Headless h;
  Fonts::Face face;
  // The face is taken from a frame of its own, since the column widths below are computed from its
  // advance. It is kept for the later frames, which must draw with the same font for drawn_lines
  // to recognise their glyphs.
  h.frame([&](Ui& ui) { face = ui.layout_text(RichText("x")).face; });
  ASSERT_TRUE(face.font);
  const float advance = face.font->FindGlyph('x')->AdvanceX * face.scale;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImDrawData* d = h.frame([&](Ui& ui) {
      ui.allocate_ui_at_rect({{0, 0}, {c.width * advance, 400}}, [&](Ui& col) {
        col.horizontal_wrapped([&](Ui& row) {
          // The gap between two pieces becomes as wide as a space character, so drawn_lines reads
          // it as one and the widths in the table count it as one character.
          row.spacing_mut().item_spacing.x = advance;
          for (const std::string& piece : c.pieces) row.label(RichText(piece));
        });
      });
    });
    EXPECT_EQ(drawn_lines(d, face), c.lines);
  }
}

// Colours reach the renderer straight, with the scope's opacity applied.
TEST(UiPainter, OpacityAndDisabledScopesScaleAlpha) {
  Headless h;
  // Dear ImGui packs the alpha in the top byte of a vertex colour. The last vertex written belongs
  // to the fill's outer ring, which is transparent at any opacity.
  auto alpha_of_last_vertex = [](ImDrawData* d) {
    const ImDrawList* list = d->CmdLists[0];
    return list->VtxBuffer.back().col >> 24;
  };
  struct Case {
    const char* name;
    std::function<void(Ui&)> scope;
    uint32_t alpha;
  };
  // A disabled scope halves the alpha just as an opacity of 0.5 does, and the two multiply: 128 x
  // 0.5 x 0.5 = 32.
  const Case cases[] = {
      {"plain", [](Ui&) {}, 128},
      {"area at half opacity", [](Ui& u) { u.set_opacity(0.5f); }, 64},
      {"disabled", [](Ui& u) { u.set_enabled(false); }, 64},
      {"both", [](Ui& u) { u.set_opacity(0.5f); u.set_enabled(false); }, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t first_col = 0;
    ImDrawData* d = h.frame([&](Ui& ui) {
      ui.scope([&](Ui& s) {
        // The scope is set up before its painter is taken, so that the painter carries the
        // opacity.
        c.scope(s);
        s.painter().rect_filled({{10, 10}, {50, 50}}, CornerRadius::same(4), {100, 0, 0, 128});
      });
    });
    const ImDrawList* list = d->CmdLists[0];
    // Inner ring vertex: straight red at the scope's alpha.
    first_col = list->VtxBuffer[0].col;
    // The low byte is red. The premultiplied 100 at alpha 128 is 100 x 255 / 128 = 199 (C7) as a
    // straight colour, and it stays so in each case because opacity changes the alpha alone.
    EXPECT_EQ(first_col & 0xFFFFFF, 0x0000C7u);
    // Scaling the alpha may round either way, so one step of difference is allowed.
    EXPECT_NEAR(static_cast<double>(first_col >> 24), c.alpha, 1.0);
    EXPECT_EQ(alpha_of_last_vertex(d), 0u);  // the outer ring fades out
  }
}

// A frame's backdrop lies under the frame: painted before its fill, with
// the frame's final rectangle.
TEST(UiLayout, FrameBackdropIsPaintedUnderTheFrame) {
  Headless h;
  Rect seen;
  ImDrawData* d = h.frame([&](Ui& ui) {
    Frame f;
    f.inner_margin = Margin::same(10);
    f.fill = {0, 0, 200, 255};
    f.backdrop = [&](const Painter& p, const Rect& r) {
      seen = r;
      p.rect_filled(r.expand(20), {}, {200, 0, 0, 255});
    };
    f.show(ui, [&](Ui& in) { in.allocate_space({50, 20}); });
  });
  // The callback gets the outer rectangle, 50 + 2 x 10 by 20 + 2 x 10, although that size is known
  // only after the content has been laid out.
  EXPECT_EQ(seen, (Rect{{0, 0}, {70, 40}}));
  const ImDrawList* list = d->CmdLists[0];
  size_t first_red = SIZE_MAX, first_blue = SIZE_MAX;
  for (size_t i = 0; i < static_cast<size_t>(list->VtxBuffer.Size); ++i) {
    uint32_t rgb = list->VtxBuffer[static_cast<int>(i)].col & 0xFFFFFF;
    // Both fills are opaque, so their colours come through unchanged: red 200 in the low byte,
    // blue 200 in the third. SIZE_MAX stands for "not found yet", and the assertions below rule it
    // out before the two positions are compared.
    if (rgb == 0x0000C8u && first_red == SIZE_MAX) first_red = i;
    if (rgb == 0xC80000u && first_blue == SIZE_MAX) first_blue = i;
  }
  ASSERT_NE(first_red, SIZE_MAX);
  ASSERT_NE(first_blue, SIZE_MAX);
  EXPECT_LT(first_red, first_blue);
}

TEST(UiWidgets, ClicksLandOnReleaseAndNotWhenDisabled) {
  Headless h;
  Rect target{{20, 20}, {80, 50}};
  // Runs one frame with the button under the same Id each time, which is what ties a release to
  // the press of an earlier frame.
  auto run = [&](bool enabled) {
    Response r;
    h.frame([&](Ui& ui) {
      ui.add_enabled_ui(enabled, [&](Ui& s) { r = s.interact(target, Id::make("button"), Sense::click()); });
    });
    return r;
  };
  h.pointer({30, 30}, false);
  EXPECT_TRUE(run(true).hovered);
  h.pointer({30, 30}, true);
  Response down = run(true);
  EXPECT_TRUE(down.pressed);
  EXPECT_FALSE(down.clicked);
  h.pointer({30, 30}, false);
  EXPECT_TRUE(run(true).clicked);
  // The click is reported in the release frame alone; a further frame with the button up must not
  // repeat it.
  EXPECT_FALSE(run(true).clicked);

  h.pointer({30, 30}, true);
  // The press needs a frame of its own while disabled, or the release would have no press to
  // follow and the test would prove nothing.
  run(false);
  h.pointer({30, 30}, false);
  Response off = run(false);
  EXPECT_FALSE(off.clicked);
  EXPECT_FALSE(off.hovered);

  h.pointer({200, 200}, false);
  EXPECT_FALSE(run(true).hovered);
}

// Every clickable widget can take the keyboard focus and be activated.
TEST(UiWidgets, KeyboardActivationClicksTheFocusedWidget) {
  Headless h;
  ImGuiIO& io = ImGui::GetIO();
  // Dear ImGui looks up its navigation keys through this map. The values are indices into KeysDown
  // and must match the ones given to press() below.
  io.KeyMap[ImGuiKey_DownArrow] = 40;
  io.KeyMap[ImGuiKey_Space] = 32;
  int clicks = 0;
  bool focused = false;
  auto frame = [&] {
    h.frame([&](Ui& ui) {
      Response r = ui.allocate_exact_size({60, 20}, Sense::click());
      clicks += r.clicked;
      focused = r.has_focus;
    });
  };
  // A key press is seen as a change between frames, so the key is held for one frame and released
  // for the next.
  auto press = [&](int key) {
    io.KeysDown[key] = true;
    frame();
    io.KeysDown[key] = false;
    frame();
  };
  // The widget must have been drawn once before the arrow key can move the focus to it.
  frame();
  press(40);  // arrow: the focus goes to the first widget
  frame();
  EXPECT_TRUE(focused);
  EXPECT_EQ(clicks, 0);
  press(32);
  frame();
  // One activation over the held, released and following frames: holding the key must not click
  // again.
  EXPECT_EQ(clicks, 1);
}

TEST(UiWidgets, PopupClosesAfterAClickThatStillLands) {
  Headless h;
  const Id popup = Id::make("popup");
  int inside_clicks = 0;
  bool drawn = false;
  auto frame = [&] {
    drawn = false;
    h.frame([&](Ui& ui) {
      Response anchor = ui.allocate_exact_size({60, 20}, Sense::click());
      // The toggle runs before the popup is drawn further down, so a click on the anchor shows the
      // popup in the same frame.
      if (anchor.clicked) h.ctx.toggle_popup(popup);
      popup_below_widget(ui, popup, anchor, 100, [&](Ui& p) {
        drawn = true;
        if (p.allocate_exact_size({100, 30}, Sense::click()).clicked) ++inside_clicks;
      });
    });
  };
  // Click the anchor: the popup opens in that frame and stays open.
  h.pointer({10, 10}, true);
  frame();
  h.pointer({10, 10}, false);
  frame();
  EXPECT_TRUE(h.ctx.is_popup_open(popup));
  EXPECT_TRUE(drawn);
  frame();
  frame();  // it has a size and a place now
  // A click on an entry inside: the entry gets it, then the popup closes.
  h.pointer({20, 40}, true);
  // At y 40 the pointer is under the 20-high anchor and on the 30-high entry below it.
  frame();
  h.pointer({20, 40}, false);
  frame();
  // The entry must see the release before the popup goes away; closing first would lose the click.
  EXPECT_EQ(inside_clicks, 1);
  EXPECT_FALSE(h.ctx.is_popup_open(popup));
  // A second click on the anchor toggles it again.
  h.pointer({10, 10}, true);
  frame();
  h.pointer({10, 10}, false);
  frame();
  EXPECT_TRUE(h.ctx.is_popup_open(popup));
  h.pointer({10, 10}, true);
  frame();
  h.pointer({10, 10}, false);
  frame();
  // A click on the anchor of an open popup must count once. If the popup closed itself as for a
  // click elsewhere and the anchor then toggled it, it would be open again.
  EXPECT_FALSE(h.ctx.is_popup_open(popup));
}

TEST(UiWidgets, AreasThatIgnoreClicksLetThemThrough) {
  Headless h;
  Response below;
  auto frame = [&] {
    h.frame([&](Ui& ui) {
      below = ui.interact({{0, 600}, {380, 660}}, Id::make("page"), Sense::click());
      Area(Id::make("toast")).anchor(Align2::center_bottom(), {0, -10}).set_interactable(false).show(h.ctx, [](Ui& a) {
        a.set_opacity(0.5f);
        a.allocate_space({200, 40});
      });
    });
  };
  // The toast is 200 x 40, centred and 10 points above the bottom edge, so it spans (90, 610) to
  // (290, 650) and the pointer is at its middle. The page underneath must still report the hover.
  h.pointer({190, 630}, false);
  // Several frames, because an anchored area can be placed properly only once its size is known
  // from an earlier one.
  frame();
  frame();
  frame();
  EXPECT_TRUE(below.hovered);
  auto size = h.ctx.remembered_size(Id::make("toast"));
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, (Vec2{200, 40}));
}

TEST(UiWidgets, AnimationsAskForFramesWhileTheyMove) {
  Headless h;
  const Id id = Id::make("switch");
  // An id met for the first time takes its target at once, so a switch that is on does not slide
  // in when the page opens, and no further frame is asked for.
  h.frame([&](Ui&) { EXPECT_EQ(h.ctx.animate_bool(id, true, 0.2f), 1.0f); });
  EXPECT_FALSE(h.ctx.scheduler()->deadline().has_value());
  // Now the target differs from the remembered state: the value leaves 1 in this very frame, and a
  // deadline is set to carry the movement on.
  h.frame([&](Ui&) { EXPECT_LT(h.ctx.animate_bool(id, false, 0.2f), 1.0f); });
  EXPECT_TRUE(h.ctx.scheduler()->deadline().has_value());
}

// The header row opens and closes a section, from its triangle and from
// its text alike, as one button; the body and the row's empty rest do not.
TEST(UiWidgets, SectionsOpenByTheirHeader) {
  Headless h;
  const Id id = Id::make("section");
  bool body = false;
  Rect label;
  Response head;
  auto frame = [&] {
    body = false;
    h.frame([&](Ui& ui) {
      head = collapsing_section(
          ui, id, false, [&](Ui& row) { label = row.allocate_exact_size({200, 16}, Sense::hover_only()).rect; },
          [&](Ui& b) {
            body = true;
            b.allocate_space({100, 40});
          });
    });
  };
  auto click = [&](Vec2 at) {
    h.pointer(at, true);
    frame();
    h.pointer(at, false);
    frame();
  };
  frame();
  EXPECT_FALSE(body);  // starts closed
  // The header's response ends where the text ends, not at the right edge of the page, and is as
  // high as a row.
  EXPECT_EQ(head.rect, (Rect{{0, 0}, {label.max.x, 22}}));
  const Vec2 triangle{4, 11};
  struct Step {
    const char* name;
    Vec2 at;
    bool open_after;
  };
  // The steps share one section and run in order: each starts from the state the one before left,
  // so they cannot be reordered or dropped singly.
  const Step steps[] = {
      {"the text opens", label.center(), true},
      {"the body does nothing", {50, 40}, true},
      {"the triangle closes", triangle, false},
      {"right of the text: nothing", {label.max.x + 20, 11}, false},
      {"the triangle opens", triangle, true},
      {"the text closes", label.center(), false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    h.pointer(s.at, false);
    frame();
    EXPECT_EQ(head.hovered, s.at.x < label.max.x && s.at.y < 22);
    click(s.at);
    EXPECT_EQ(h.ctx.section_open(id, false), s.open_after);
    // Checks one direction: an open section must have drawn its body. After a closing click the
    // body may still have been drawn in that last frame.
    EXPECT_TRUE(body || !s.open_after);
  }
}

TEST(UiWidgets, ScrollAreaKeepsItsSizeWithoutAutoShrink) {
  Headless h;
  // One row needs 20 points and forty need 40 x 20 + 39 x 4 = 956, so the content is once shorter
  // and once taller than the 604 points of the area. The outer size must be the same for both.
  for (int rows : {1, 40}) {
    SCOPED_TRACE(rows);
    Response area;
    Rect after;
    // More than one frame, since the scroll bar depends on a content size measured in an earlier
    // one; the last frame is the one checked.
    for (int i = 0; i < 3; ++i)
      h.frame([&](Ui& ui) {
        area = ScrollArea::vertical_only()
                   .auto_shrink(false, false)
                   .with_max_height(ui.available_height() - 56)
                   .with_id(Id::make("page"))
                   .show(ui, [&](Ui& s) {
                     for (int r = 0; r < rows; ++r) s.allocate_space({50, 20});
                   });
        after = ui.allocate_space({10, 10});
      });
    EXPECT_EQ(area.rect.height(), 660 - 56);
    EXPECT_EQ(area.rect.width(), 380);
    EXPECT_EQ(after.min.y, 660 - 56 + 4);  // the footer stays at the bottom
  }
}

// A font header whose tables lie outside the file reads as "not said".
TEST(UiText, LineHeightOfABrokenFontFile) {
  // Builds a bare font file: a 12-byte header, then one 16-byte record per table with the tag at
  // byte 0 and the offset at byte 8. The rest stays zero.
  auto font = [](std::vector<std::pair<const char*, uint32_t>> tables, size_t size) {
    // The buffer first holds at least all records, so that they can be written in full; the resize
    // at the end then cuts it to the wanted size, even through a record.
    std::vector<uint8_t> f(std::max(size, 12 + tables.size() * 16), 0);
    // The low byte of the big-endian table count at offset 4, enough for fewer than 256 tables.
    f[5] = static_cast<uint8_t>(tables.size());
    for (size_t t = 0; t < tables.size(); ++t) {
      uint8_t* r = f.data() + 12 + t * 16;
      std::memcpy(r, tables[t].first, 4);
      // Offsets are big-endian: 0xFFFFFFF0 is stored as FF FF FF F0.
      for (int k = 0; k < 4; ++k) r[8 + k] = static_cast<uint8_t>(tables[t].second >> (24 - 8 * k));
    }
    f.resize(size);
    return f;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  // In the first case 0xFFFFFFF0 + 16 is 0 in 32 bits, so a bounds check on a wrapped sum would
  // pass. In the second the tables start inside the 64 bytes but their fields lie beyond. In the
  // third the one record would end at 28, and the file stops at 20.
  const Case cases[] = {
      {"offsets that wrap around 32 bits", font({{"head", 0xFFFFFFF0u}, {"hhea", 0xFFFFFFFCu}}, 64)},
      {"offsets past the end", font({{"head", 60}, {"hhea", 62}}, 64)},
      {"more tables than the file holds", font({{"head", 0}}, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(line_height_per_em(c.file), 1.0f);
  }
}

TEST(UiText, InterMetricsWrappingAndLetterSpacing) {
  const std::filesystem::path file = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fonts-inter is not installed";
  std::ifstream in(file, std::ios::binary);
  auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  EXPECT_NEAR(line_height_per_em(*bytes), 1.21f, 0.01f);
  EXPECT_EQ(line_height_per_em({}), 1.0f);

  Headless h;
  FontDefinitions defs = FontDefinitions::defaults();
  // The font data is a view of the bytes together with the shared pointer that keeps them alive.
  defs.font_data["inter"] = {*bytes, bytes};
  defs.families[FontFamily::proportional()] = {"inter", std::string(FontDefinitions::builtin)};
  h.ctx.set_fonts(defs);
  // Runs a frame so that the new fonts are prepared before text is laid out directly through the
  // context.
  h.frame([](Ui&) {});
  TextFormat fmt{{13, FontFamily::proportional()}, {255, 255, 255, 255}};
  Galley g = h.ctx.layout("Vorflux \u2190\u2191\u2192\u2193 optimizes games while you play", fmt, 150);
  EXPECT_GT(g.rows.size(), 1u);
  for (size_t i = 0; i < g.rows.size(); ++i) EXPECT_LE(g.row_rect(i).width(), 150.01f);
  // No character, the arrows included, may end up as the fallback glyph; one that Inter lacks can
  // still come from the built-in font, second in the family.
  for (const auto& gl : g.glyphs) EXPECT_NE(gl.glyph->Codepoint, h.ctx.fonts().face(fmt.font).font->FallbackChar);
  EXPECT_NEAR(g.face.line_height, 13 * 1.21f, 0.2f);

  Galley plain = h.ctx.layout("Caption", fmt);
  fmt.letter_spacing = 1.0f;
  Galley spaced = h.ctx.layout("Caption", fmt);
  EXPECT_NEAR(spaced.size.x - plain.size.x, 6.0f, 0.01f);  // between 7 letters
  EXPECT_EQ(spaced.rows.size(), 1u);
}

}  // namespace
}  // namespace vorflux::toolkit
