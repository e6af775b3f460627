// The toolkit's keyboard focus on a headless context: keys go down and up
// in frames of their own, as the Windows runtime feeds them, and the
// focused identity, the clicks and the mark are read back.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/headless_ui.hpp"
#include "toolkit/ui.hpp"

namespace vorflux::toolkit {
namespace {

constexpr int kTab = 9, kEnter = 13, kEscape = 27, kSpace = 32;
constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

// A small window: a header row laid out from the right edge ("menu" with
// its popup of two entries, then "theme" to its left), a scroll region of
// ten rows of a "title" and a "switch" that leaves rows out of view out, as
// the page's cards do, and a "footer" button.
class FocusWindow {
 public:
  FocusWindow() { frame(); }

  void frame() {
    rects.clear();
    last = h.frame([&](Ui& ui) { draw(ui); });
  }
  // A key press and its release, one frame each.
  void press(int key, bool shift = false) {
    h.key(key, true, shift);
    frame();
    h.key(key, false);
    frame();
  }
  void click_at(Vec2 p) {
    h.pointer(p, true);
    frame();
    h.pointer(p, false);
    frame();
    h.pointer({-100, -100}, false);
  }
  std::string focused() const {
    auto f = h.ctx.focused();
    if (!f) return "-";
    auto it = names_.find(f->value);
    return it == names_.end() ? "?" : it->second;
  }
  void focus(const std::string& name) {
    h.ctx.set_focus(id(name), true);
    frame();
  }
  Id id(const std::string& name) const {
    const Id i = Id::make(name);
    names_[i.value] = name;
    return i;
  }
  bool popup_open() const { return h.ctx.is_popup_open(Id::make("popup")); }

  testing::HeadlessUi h;
  std::map<std::string, int> clicks;
  std::map<std::string, Rect> rects;  // of the widgets laid out in the last frame
  Rect scroll_rect;
  std::string disabled;  // a widget drawn disabled
  ImDrawData* last = nullptr;  // what the last frame drew

 private:
  void button(Ui& ui, const std::string& name, Vec2 size = {60, 20}) {
    ui.add_enabled_ui(name != disabled, [&](Ui& scope) {
      Response r = scope.allocate_exact_size(size, id(name), Sense::click());
      rects[name] = r.rect;
      clicks[name] += r.clicked;
    });
  }
  void draw(Ui& ui) {
    const Id popup = Id::make("popup");
    ui.horizontal([&](Ui& row) {
      row.with_layout(Layout::right_to_left(), [&](Ui& rtl) {
        button(rtl, "menu");
        Response anchor;
        anchor.rect = rects["menu"];
        if (clicks["menu"] != menu_clicks_) h.ctx.toggle_popup(popup);
        menu_clicks_ = clicks["menu"];
        popup_below_widget(rtl, popup, anchor, 100, [&](Ui& p) {
          button(p, "entry a");
          button(p, "entry b");
        });
        button(rtl, "theme");
      });
    });
    scroll_rect = ScrollArea::vertical_only()
                      .auto_shrink(false, false)
                      .with_max_height(120)
                      .with_id(Id::make("scroll"))
                      .show(ui,
                            [&](Ui& body) {
                              for (int i = 0; i < 10; ++i) {
                                const Id size_id = Id::make("row").with(uint64_t(i));
                                if (auto size = h.ctx.remembered_size(size_id)) {
                                  const Rect next = Rect::from_min_size(body.cursor().min, *size);
                                  if (!body.is_rect_visible(next) && !h.ctx.focus_moves()) {
                                    body.allocate_space(*size);
                                    continue;
                                  }
                                }
                                const std::string n = std::to_string(i);
                                Response row = body.horizontal([&](Ui& line) {
                                  button(line, "title " + n, {200, 20});
                                  button(line, "switch " + n, {38, 20});
                                });
                                h.ctx.remember_size(size_id, row.rect.size());
                              }
                            })
                      .rect;
    button(ui, "footer");
  }

  mutable std::map<uint32_t, std::string> names_;
  int menu_clicks_ = 0;
};

std::vector<std::string> reading_order() {
  std::vector<std::string> v = {"theme", "menu"};
  for (int i = 0; i < 10; ++i) {
    v.push_back("title " + std::to_string(i));
    v.push_back("switch " + std::to_string(i));
  }
  v.push_back("footer");
  return v;
}

TEST(KeyboardFocus, TabAndShiftTabVisitEveryWidgetInReadingOrderAndWrap) {
  FocusWindow w;
  w.disabled = "switch 4";
  std::vector<std::string> want;
  for (const std::string& n : reading_order())
    if (n != w.disabled) want.push_back(n);
  want.push_back("theme");  // past the end: the first again
  std::vector<std::string> seen;
  for (size_t i = 0; i < want.size(); ++i) {
    w.press(kTab);
    seen.push_back(w.focused());
  }
  EXPECT_EQ(seen, want);

  // Backwards from the top of the region, whose last rows are out of view.
  w.press(kTab);
  w.press(kTab);
  ASSERT_EQ(w.focused(), "title 0");
  std::vector<std::string> back;
  for (size_t i = 0; i < 5; ++i) {
    w.press(kTab, true);
    back.push_back(w.focused());
  }
  EXPECT_EQ(back, (std::vector<std::string>{"menu", "theme", "footer", "switch 9", "title 9"}));
}

TEST(KeyboardFocus, ArrowsMoveToTheNearestWidgetOfTheNextRowOrAlongTheRow) {
  struct Case {
    const char* from;
    int key;
    const char* to;
  };
  const Case cases[] = {
      {"theme", kRight, "menu"},      {"menu", kRight, "menu"},       {"menu", kLeft, "theme"},
      {"menu", kDown, "switch 0"},    {"title 0", kUp, "theme"},      {"title 0", kRight, "switch 0"},
      {"switch 0", kLeft, "title 0"}, {"switch 0", kDown, "switch 1"}, {"title 1", kUp, "title 0"},
      {"switch 9", kDown, "footer"},  {"footer", kDown, "footer"},    {"footer", kUp, "title 9"},
      {"theme", kUp, "theme"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " key " + std::to_string(c.key));
    FocusWindow w;
    w.focus(c.from);
    w.press(c.key);
    EXPECT_EQ(w.focused(), c.to);
  }
  FocusWindow fresh;  // nothing focused yet: the first widget, or the last
  fresh.press(kDown);
  EXPECT_EQ(fresh.focused(), "theme");
  FocusWindow up;
  up.press(kUp);
  EXPECT_EQ(up.focused(), "footer");
}

TEST(KeyboardFocus, SpaceAndEnterClickTheFocusedWidgetOnce) {
  FocusWindow w;
  w.focus("switch 2");
  w.press(kSpace);
  EXPECT_EQ(w.clicks["switch 2"], 1);
  w.press(kEnter);
  EXPECT_EQ(w.clicks["switch 2"], 2);
  // Held down: no repeated clicks.
  w.h.key(kSpace, true);
  for (int i = 0; i < 40; ++i) w.frame();
  w.h.key(kSpace, false);
  w.frame();
  EXPECT_EQ(w.clicks["switch 2"], 3);
  int others = 0;
  for (const auto& [name, n] : w.clicks)
    if (name != "switch 2") others += n;
  EXPECT_EQ(others, 0);
  // A widget that became disabled is not clicked.
  w.disabled = "switch 2";
  w.frame();
  w.press(kSpace);
  EXPECT_EQ(w.clicks["switch 2"], 3);
}

TEST(KeyboardFocus, AFocusedWidgetOutOfViewIsScrolledIn) {
  FocusWindow w;
  auto in_view = [&](const std::string& name) {
    if (!w.rects.contains(name)) return false;  // left out
    const Rect r = w.rects[name];
    return r.min.y >= w.scroll_rect.min.y && r.max.y <= w.scroll_rect.max.y;
  };
  EXPECT_FALSE(in_view("title 7"));
  w.focus("switch 6");
  w.press(kTab);
  ASSERT_EQ(w.focused(), "title 7");
  w.frame();
  EXPECT_TRUE(in_view("title 7"));
  EXPECT_FALSE(in_view("title 0"));
  w.press(kUp);  // back towards the top, row by row
  for (int i = 0; i < 6; ++i) w.press(kUp);
  ASSERT_EQ(w.focused(), "title 0");
  w.frame();
  EXPECT_TRUE(in_view("title 0"));
}

// Whether a vertex of the straight colour `c` lies inside and outside `r`.
struct MarkSeen {
  bool inside = false, outside = false;
};
MarkSeen mark_vertices(ImDrawData* d, const Rect& r, Color32 c) {
  const Rgba8 s = unpremultiply(c);
  const ImU32 want = IM_COL32(s.r, s.g, s.b, s.a);
  MarkSeen m;
  for (int i = 0; i < d->CmdListsCount; ++i)
    for (const ImDrawVert& v : d->CmdLists[i]->VtxBuffer)
      if (v.col == want) (r.contains({v.pos.x, v.pos.y}) ? m.inside : m.outside) = true;
  return m;
}

TEST(KeyboardFocus, TheMarkShowsOnTheFocusedWidgetOnlyInBothThemes) {
  for (Theme theme : {Theme::Dark, Theme::Light}) {
    SCOPED_TRACE(theme == Theme::Dark ? "dark" : "light");
    FocusWindow w;
    w.h.ctx.set_theme_preference(theme == Theme::Dark ? ThemePreference::Dark : ThemePreference::Light);
    const Color32 mark = w.h.ctx.style_of(theme).visuals.selection.stroke.color;
    for (int i = 0; i < 3; ++i) w.press(kTab);
    ASSERT_EQ(w.focused(), "title 0");
    w.frame();
    MarkSeen m = mark_vertices(w.last, w.rects["title 0"].expand(6), mark);
    EXPECT_TRUE(m.inside);
    EXPECT_FALSE(m.outside);
    // Escape with no popup open frames nothing else (no region, no page).
    w.press(kEscape);
    m = mark_vertices(w.last, w.rects["title 0"].expand(6), mark);
    EXPECT_TRUE(m.inside);
    EXPECT_FALSE(m.outside);
    // A pointer press anywhere hides it.
    w.click_at({10, 640});
    m = mark_vertices(w.last, w.rects["title 0"].expand(6), mark);
    EXPECT_FALSE(m.inside || m.outside);
  }
}

TEST(KeyboardFocus, APointerPressTakesTheFocusAndHidesTheMark) {
  FocusWindow w;
  w.press(kTab);
  EXPECT_TRUE(w.h.ctx.focus_visible());
  w.click_at(w.rects["title 2"].center());
  EXPECT_EQ(w.focused(), "title 2");
  EXPECT_FALSE(w.h.ctx.focus_visible());
  EXPECT_EQ(w.clicks["title 2"], 1);
  w.press(kTab);  // the keyboard goes on from there
  EXPECT_EQ(w.focused(), "switch 2");
  EXPECT_TRUE(w.h.ctx.focus_visible());
}

TEST(KeyboardFocus, APopupOpenedByTheKeyboardHoldsTheFocusUntilItCloses) {
  FocusWindow w;
  w.focus("menu");
  w.press(kSpace);
  ASSERT_TRUE(w.popup_open());
  EXPECT_EQ(w.focused(), "entry a");
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    w.press(kTab);
    seen.push_back(w.focused());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"entry b", "entry a", "entry b"}));
  w.press(kEscape);
  EXPECT_FALSE(w.popup_open());
  EXPECT_EQ(w.focused(), "menu");
  w.press(kTab);
  EXPECT_EQ(w.focused(), "title 0");
  // An entry clicked by the keyboard closes the popup as a click does.
  w.focus("menu");
  w.press(kEnter);
  w.press(kTab);
  ASSERT_EQ(w.focused(), "entry b");
  w.press(kSpace);
  EXPECT_EQ(w.clicks["entry b"], 1);
  EXPECT_FALSE(w.popup_open());
  EXPECT_EQ(w.focused(), "menu");
}

TEST(KeyboardFocus, PopupClosesOnEscapeAndOnAClickOutside) {
  struct Case {
    const char* name;
    bool by_keyboard;  // opened by Space on its button, else by a click
    bool escape;       // closed by Escape, else by a click on an empty spot
  };
  const Case cases[] = {
      {"clicked open, Escape", false, true},
      {"clicked open, click outside", false, false},
      {"opened by Space, Escape", true, true},
      {"opened by Space, click outside", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusWindow w;
    if (c.by_keyboard) {
      w.focus("menu");
      w.press(kSpace);
    } else {
      w.click_at(w.rects["menu"].center());
    }
    w.frame();
    ASSERT_TRUE(w.popup_open());
    if (c.escape) w.press(kEscape);
    else w.click_at({10, 640});  // below the footer: nothing there
    EXPECT_FALSE(w.popup_open());
    EXPECT_EQ(w.clicks["entry a"] + w.clicks["entry b"], 0);
    EXPECT_EQ(w.focused(), "menu");
    w.frame();
    EXPECT_FALSE(w.popup_open());  // and it stays closed
  }
}


// A page-like window: a margin, then a scroll region 120 high holding a
// "before" button, 200 points of rows, a card (a frame with a 20-point
// caption above its "inside" button, `card_extra` taller), 200 points more
// and an "after" button.
class CardWindow {
 public:
  explicit CardWindow(float card_extra) : card_extra_(card_extra) { frame(); }
  void frame() {
    h.frame([&](Ui& ui) {
      Frame page = Frame::none();
      page.inner_margin = Margin::same(16);
      page.show(ui, [&](Ui& in) { draw(in); });
    });
  }
  void press(int key, bool shift = false) {
    h.key(key, true, shift);
    frame();
    h.key(key, false);
    frame();
  }
  std::string focused() const {
    for (const char* n : {"before", "inside", "after"})
      if (h.ctx.focused() == Id::make(n)) return n;
    return "-";
  }

  testing::HeadlessUi h;
  Rect region, card, inside;

 private:
  void draw(Ui& ui) {
    region = ScrollArea::vertical_only()
                 .auto_shrink(false, false)
                 .with_max_height(120)
                 .with_id(Id::make("region"))
                 .show(ui,
                       [&](Ui& body) {
                         body.allocate_exact_size({60, 20}, Id::make("before"), Sense::click());
                         body.allocate_space({200, 200});
                         Frame f;
                         f.inner_margin = Margin::same(10);
                         card = f.show(body, [&](Ui& c) {
                                   c.allocate_space({200, 20});  // the caption
                                   if (card_extra_ > 0) c.allocate_space({200, card_extra_});
                                   inside = c.allocate_exact_size({60, 20}, Id::make("inside"), Sense::click()).rect;
                                 }).rect;
                         body.allocate_space({200, 200});
                         body.allocate_exact_size({60, 20}, Id::make("after"), Sense::click());
                       })
                 .rect;
  }
  float card_extra_;
};

TEST(KeyboardFocus, AFocusedWidgetScrolledInBringsItsWholeCardWhenItFits) {
  struct Case {
    const char* name;
    float card_extra;
    bool from_below;  // the focus comes back up from "after", else down from "before"
  };
  const Case cases[] = {
      {"card fits, from below", 0, true},
      {"card fits, from above", 0, false},
      {"card taller than the view, from below", 150, true},
      {"card taller than the view, from above", 150, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardWindow w(c.card_extra);
    w.press(kTab, c.from_below);  // the first widget, or the last (scrolled down to)
    ASSERT_EQ(w.focused(), c.from_below ? "after" : "before");
    w.press(kTab, c.from_below);
    ASSERT_EQ(w.focused(), "inside");
    w.frame();
    // The mark's room, then the style's item spacing.
    const float margin = 4, most = margin + w.h.ctx.style().spacing.item_spacing.y + 1;
    EXPECT_GE(w.inside.min.y, w.region.min.y + margin);
    EXPECT_LE(w.inside.max.y, w.region.max.y - margin);
    if (c.card_extra > 0) continue;  // the widget alone, as near its own edge as before
    // The card whole, caption included, a small margin from the edge it came in by.
    EXPECT_GE(w.card.min.y, w.region.min.y + margin);
    EXPECT_LE(w.card.max.y, w.region.max.y - margin);
    if (c.from_below) EXPECT_LE(w.card.min.y, w.region.min.y + most);
    else EXPECT_GE(w.card.max.y, w.region.max.y - most);
  }
}

TEST(KeyboardFocus, TheMarkOfAWidgetAsWideAsItsRegionIsWhole) {
  for (bool bar : {false, true}) {
    SCOPED_TRACE(bar ? "scroll bar shown" : "no scroll bar");
    testing::HeadlessUi h;
    Rect region, wide;
    auto draw = [&](Ui& ui) {
      Frame page = Frame::none();
      page.inner_margin = Margin::same(16);
      page.show(ui, [&](Ui& in) {
        region = ScrollArea::vertical_only()
                     .auto_shrink(false, false)
                     .with_max_height(120)
                     .with_id(Id::make("region"))
                     .show(in,
                           [&](Ui& body) {
                             body.add_space(10);
                             wide = body.allocate_exact_size({body.available_width(), 20}, Id::make("wide"), Sense::click())
                                        .rect;
                             if (bar) body.allocate_space({100, 300});
                           })
                     .rect;
      });
    };
    h.frame(draw);
    h.ctx.set_focus(Id::make("wide"), true);
    h.frame(draw);
    ImDrawData* d = h.frame(draw);
    ImGui::SetCurrentContext(h.ctx.imgui());
    const float content_right = region.max.x - (bar ? ImGui::GetStyle().ScrollbarSize : 0);
    ASSERT_NEAR(wide.max.x, content_right, 0.5f);
    const Color32 mark = h.ctx.style().visuals.selection.stroke.color;
    const testing::DrawnExtent e = testing::drawn_extent(d, mark, wide.expand(12));
    ASSERT_TRUE(e.found);
    EXPECT_FALSE(e.cut);
    // Out past the region's content on both sides (over the scroll bar,
    // where it shows), as far as beside any other widget.
    EXPECT_LE(e.bounds.min.x, wide.min.x - 3.5f);
    EXPECT_GE(e.bounds.max.x, wide.max.x + 3.5f);
  }
}

// A widget that only takes the focus shows its hover text while focused;
// the pointer's hover text shows when the pointer moved after the focus.
TEST(KeyboardFocus, HoverTextGoesWithTheLatestOfKeyAndPointer) {
  testing::HeadlessUi h;
  std::string tip;  // whose hover text the last frame showed
  std::map<std::string, Rect> rects;
  int note_clicks = 0;
  auto draw = [&](Ui& ui) {
    tip.clear();
    auto widget = [&](const std::string& name, Sense sense) {
      Response r = ui.allocate_exact_size({120, 20}, Id::make(name), sense);
      rects[name] = r.rect;
      r.on_hover_ui([&tip, name](Ui&) { tip = name; });
      return r;
    };
    note_clicks += widget("note", Sense::focusable()).clicked;
    widget("button", Sense::click());
    widget("plain", Sense::hover_only());
  };
  auto press = [&](int key) {
    h.key(key, true);
    h.frame(draw);
    h.key(key, false);
    h.frame(draw);
    h.frame(draw);
  };
  auto tooltip_window = [&] {
    ImGui::SetCurrentContext(h.ctx.imgui());
    return ImGui::FindWindowByName("##vf_tooltip");
  };
  h.pointer({300, 400}, false);
  h.frame(draw);
  EXPECT_EQ(tip, "");
  press(kTab);
  EXPECT_EQ(h.ctx.focused(), Id::make("note"));
  EXPECT_EQ(tip, "note");
  ASSERT_NE(tooltip_window(), nullptr);
  EXPECT_GE(tooltip_window()->Pos.y, rects["note"].max.y + 4);  // below it, clear of the mark
  EXPECT_NEAR(tooltip_window()->Pos.x, rects["note"].min.x, 0.5f);
  press(kSpace);  // takes the focus, clicks nothing
  EXPECT_EQ(note_clicks, 0);
  press(kTab);
  EXPECT_EQ(tip, "button");
  press(kTab);  // the plain label takes no focus: round to the note
  EXPECT_EQ(h.ctx.focused(), Id::make("note"));
  // The pointer moved later: its hover text, also while the mark shows.
  h.pointer(rects["plain"].center(), false);
  h.frame(draw);
  h.frame(draw);
  EXPECT_TRUE(h.ctx.focus_visible());
  EXPECT_EQ(tip, "plain");
  press(kTab);  // then a key again
  EXPECT_EQ(tip, "button");
  // A pointer press hides the mark: only the pointer's.
  h.pointer(rects["plain"].center(), true);
  h.frame(draw);
  h.pointer(rects["plain"].center(), false);
  h.frame(draw);
  h.frame(draw);
  EXPECT_EQ(tip, "plain");
}

// A tooltip stays where it showed while the pointer moves on over its
// widget, as Windows keeps one still: a 1-pixel move draws the same picture.
// Another widget's tooltip, or the same one shown anew, comes at the pointer.
TEST(Tooltip, StaysWhereItShowedWhileThePointerMovesOverItsWidget) {
  testing::HeadlessUi h;
  auto draw = [&](Ui& ui) {
    for (const char* name : {"a", "b"})
      ui.allocate_exact_size({120, 40}, Id::make(name), Sense::click()).on_hover_text(name);
  };
  auto tooltip_at = [&](Vec2 pointer) -> std::optional<Vec2> {
    h.pointer(pointer, false);
    h.frame(draw);
    h.frame(draw);
    ImGui::SetCurrentContext(h.ctx.imgui());
    const ImGuiWindow* w = ImGui::FindWindowByName("##vf_tooltip");
    if (w == nullptr || !w->Active) return std::nullopt;
    return Vec2{w->Pos.x, w->Pos.y};
  };
  const std::optional<Vec2> first = tooltip_at({20, 10});
  ASSERT_TRUE(first);
  for (Vec2 p : {Vec2{21, 10}, Vec2{80, 30}}) {
    const std::optional<Vec2> moved = tooltip_at(p);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->x, first->x);
    EXPECT_EQ(moved->y, first->y);
  }
  const std::optional<Vec2> other = tooltip_at({30, 60});  // over "b"
  ASSERT_TRUE(other);
  EXPECT_GT(other->y, first->y + 30) << "another tooltip comes at the pointer";
  EXPECT_FALSE(tooltip_at({300, 300})) << "off both widgets";
  const std::optional<Vec2> again = tooltip_at({80, 30});
  ASSERT_TRUE(again);
  EXPECT_GT(again->x, first->x + 30) << "shown anew, at the pointer";
}

}  // namespace
}  // namespace vorflux::toolkit
