// Frame logic and the exit step: tray commands in order, close to tray, the
// tray's tooltip and game flag.
#include "app/frame_logic.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "app_fixture.hpp"
#include "support/headless_ui.hpp"

namespace vorflux {
namespace {

using toolkit::WindowCommand;
using WC = std::vector<WindowCommand>;

struct Rig : testing::AppFixture {
  // One frame: frame_logic with the close flag; the window commands it sent.
  WC frame(bool close_requested = false, bool visible = true) {
    WC commands;
    testing::HeadlessFrame f;
    f.close_requested = close_requested;
    f.visible = visible;
    ui.frame([](toolkit::Ui&) {}, f, [&](toolkit::Context& ctx) {
      (void)ctx.take_commands();
      frame_logic(app, ctx, port, tray);
      commands = ctx.take_commands();
    });
    return commands;
  }
  testing::HeadlessUi ui;
};

TEST(FrameLogic, TrayCommandsRunInTheOrderSent) {
  const WC open{WindowCommand::Show, WindowCommand::Restore, WindowCommand::Focus};
  struct Case {
    std::vector<TrayCommand> sent;
    WC expected;
    bool quitting;
  };
  const Case cases[] = {
      {{}, {}, false},
      {{TrayCommand::Open}, open, false},
      {{TrayCommand::Open, TrayCommand::Open}, {open[0], open[1], open[2], open[0], open[1], open[2]}, false},
      {{TrayCommand::RestoreAll, TrayCommand::Open}, open, false},
      {{TrayCommand::Quit}, {WindowCommand::Close}, true},
      {{TrayCommand::Open, TrayCommand::Quit}, {open[0], open[1], open[2], WindowCommand::Close}, true},
  };
  for (const Case& c : cases) {
    Rig rig;
    for (TrayCommand t : c.sent) ASSERT_TRUE(rig.tray_sender.send(t));
    EXPECT_EQ(rig.frame(), c.expected) << c.sent.size();
    EXPECT_EQ(rig.app.quitting, c.quitting);
    EXPECT_EQ(rig.frame(), WC{}) << "the channel was drained";
  }
}

// The tray's Restore all, run while the window is hidden, leaves its notice
// waiting for the window; run while it is shown, the notice starts at once.
TEST(FrameLogic, TrayRestoreAllWhileHiddenLeavesItsNoticeWaiting) {
  for (bool visible : {false, true}) {
    Rig rig;
    ASSERT_TRUE(rig.tray_sender.send(TrayCommand::RestoreAll));
    (void)rig.frame(false, visible);
    ASSERT_TRUE(rig.app.notice);
    EXPECT_EQ(rig.app.notice->waiting, !visible);
  }
}

TEST(FrameLogic, AClosedTrayChannelEndsTheDrain) {
  Rig rig;
  ASSERT_TRUE(rig.tray_sender.send(TrayCommand::Open));
  rig.tray_sender.reset();
  EXPECT_EQ(rig.frame().size(), 3u);
  EXPECT_EQ(rig.frame(), WC{});
}

TEST(FrameLogic, CloseGoesToTheTrayUnlessQuitting) {
  struct Case {
    bool close_requested, close_to_tray;
    std::optional<TrayCommand> sent;
    WC expected;
  };
  const WC hide{WindowCommand::CancelClose, WindowCommand::Hide};
  const WC open{WindowCommand::Show, WindowCommand::Restore, WindowCommand::Focus};
  const Case cases[] = {
      {false, true, {}, {}},
      {true, true, {}, hide},
      {true, false, {}, {}},  // the toolkit closes the window, exit follows
      {true, true, TrayCommand::Quit, {WindowCommand::Close}},  // Quit: closed, not hidden
      {true, false, TrayCommand::Quit, {WindowCommand::Close}},
      // A close in the frame of an Open: the window the user asked for stays.
      {true, true, TrayCommand::Open, {open[0], open[1], open[2], WindowCommand::CancelClose}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.app.config->lock()->close_to_tray = c.close_to_tray;
    if (c.sent) {
      ASSERT_TRUE(rig.tray_sender.send(*c.sent));
    }
    EXPECT_EQ(rig.frame(c.close_requested), c.expected)
        << c.close_requested << c.close_to_tray << (c.sent ? int(*c.sent) : -1);
  }
}

TEST(FrameLogic, TooltipFollowsGamePresence) {
  Rig rig;
  rig.app.tray_window_cell->store(0x1234);
  struct Step {
    std::optional<std::string> game;
    std::string tooltip;
    std::optional<bool> posted;  // nothing: no post in this frame
  };
  const Step steps[] = {
      {std::nullopt, "Vorflux: waiting for a game", false},  // the first frame always tells
      {std::nullopt, "Vorflux: waiting for a game", std::nullopt},
      {"Hades II", "Vorflux: optimizing Hades II", true},
      {"Hades II", "Vorflux: optimizing Hades II", std::nullopt},
      {"Celeste", "Vorflux: optimizing Hades II", std::nullopt},  // only presence is compared
      {std::nullopt, "Vorflux: waiting for a game", false},
      {"\xE5\x8E\x9F\xE7\xA5\x9E\xE2\x84\xA2", "Vorflux: optimizing \xE5\x8E\x9F\xE7\xA5\x9E\xE2\x84\xA2", true},
  };
  for (const Step& s : steps) {
    rig.set_game(s.game);
    const std::size_t before = rig.port.posts.size();
    rig.frame();
    EXPECT_EQ(rig.tooltip(), s.tooltip);
    EXPECT_EQ(rig.app.tray_game_shown, s.game ? 1 : 0);
    if (s.posted) {
      ASSERT_EQ(rig.port.posts.size(), before + 1);
      EXPECT_EQ(rig.port.posts.back().running, *s.posted);
      EXPECT_EQ(rig.port.posts.back().window, 0x1234u);
      EXPECT_EQ(rig.port.posts.back().tooltip, s.tooltip) << "stored before the post";
    } else {
      EXPECT_EQ(rig.port.posts.size(), before);
    }
  }
}

TEST(FrameLogic, NoTrayWindowYetStoresTheTextOnly) {
  Rig rig;
  rig.set_game("Hades II");
  rig.frame();
  EXPECT_EQ(rig.tooltip(), "Vorflux: optimizing Hades II");
  EXPECT_EQ(rig.app.tray_game_shown, 1);
  EXPECT_TRUE(rig.port.posts.empty());
  rig.app.tray_window_cell->store(7);
  rig.frame();  // presence unchanged: told again only at the next change
  EXPECT_TRUE(rig.port.posts.empty());
}

TEST(ExitApp, DeletesTheIconThenStopsTheWatcher) {
  for (std::uintptr_t window : {std::uintptr_t{0}, std::uintptr_t{0x99}}) {
    testing::AppFixture f;
    f.app.tray_window_cell->store(window);
    exit_app(f.app, f.port);
    EXPECT_EQ(f.port.deletes, window ? std::vector<std::uintptr_t>{window} : std::vector<std::uintptr_t>{});
    EXPECT_EQ(f.watcher.try_recv().value, WatcherCommand::shutdown);
  }
  testing::AppFixture gone;
  { WatcherReceiver drop = std::move(gone.watcher); }
  exit_app(gone.app, gone.port);  // a watcher that ended already is fine
}

}  // namespace
}  // namespace vorflux
