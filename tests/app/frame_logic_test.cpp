// Frame logic and the exit step: tray commands in order, close to tray, the
// watcher's answers to recheck, the tray's tooltip and game flag.
#include "app/frame_logic.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/draw_app.hpp"
#include "app_fixture.hpp"
#include "support/headless_ui.hpp"
#include "ui/actions.hpp"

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
  // One frame of the drawing step alone.
  void draw(AppClock::time_point now) {
    (void)ui.frame([&](toolkit::Ui& root) { draw_app(app, root, now); }, testing::HeadlessFrame{});
  }
  testing::HeadlessUi ui;
};

TEST(FrameLogic, TrayCommandsRunInTheOrderSent) {
  // The three commands that a single Open must produce, in this order.
  const WC open{WindowCommand::Show, WindowCommand::Restore, WindowCommand::Focus};
  struct Case {
    std::vector<TrayCommand> sent;
    WC expected;
    bool quitting;
  };
  // Two Opens are not merged, so they give six commands. RestoreAll sends no window command, and
  // Quit adds Close after whatever came before it and sets quitting.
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
    // Sent before the frame, so a single frame has to handle the whole queue.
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

// Restore all and switching off while a game runs: their notice says the
// running session was undone too, which the watcher does on their recheck.
// The notice comes with the watcher's answer (written here as the watcher
// writes it), success only when that undo succeeded.
enum class Act { restore_all, master_off, preset };
enum class Answer { handled, ended, gone };

struct AnswerCase {
  const char* name;
  Act act;
  bool game;        // a session runs when the user acts
  bool save_fails;  // the action's own first step fails
  Answer watcher;
  std::vector<std::string> first;  // undo failures with the answer to the action's first recheck
  std::vector<std::string> last;   // ... to its last
  bool waits;                      // the notice comes only with the answer
  std::string notice;              // its beginning
  bool ok;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class FrameLogicAnswers : public ::testing::TestWithParam<AnswerCase> {};

const std::string kUndone = "Every change was undone. Your PC is back to how it was.";
const std::string kOff = "Optimization off. Windows is back to its own settings.";
const std::vector<std::string> kDenied{"power_mode_best: denied", "game_priority_above_normal: gone"};

const AnswerCase kAnswerCases[] = {
    {"restore_all", Act::restore_all, true, false, Answer::handled, {}, {}, true, kUndone, true},
    {"restore_all_undo_fails", Act::restore_all, true, false, Answer::handled, {}, kDenied, true,
     "Could not restore power_mode_best: denied", false},
    {"restore_all_save_failed_first", Act::restore_all, true, true, Answer::handled, {}, kDenied, true,
     "Could not save settings: ", false},
    {"restore_all_no_game", Act::restore_all, false, false, Answer::handled, {}, {}, false, kUndone, true},
    {"restore_all_watcher_gone", Act::restore_all, true, false, Answer::gone, {}, {}, false, kUndone, true},
    {"restore_all_watcher_left", Act::restore_all, true, false, Answer::ended, {}, {}, true, kUndone, true},
    {"master_off", Act::master_off, true, false, Answer::handled, {}, {}, true, kOff, true},
    {"master_off_undo_fails", Act::master_off, true, false, Answer::handled, {}, kDenied, true,
     "Could not undo: power_mode_best: denied", false},
    // Its reconcile's recheck ended the session, its own recheck ended the next.
    {"master_off_first_recheck_undo_fails", Act::master_off, true, false, Answer::handled, kDenied, {}, true,
     "Could not undo: power_mode_best: denied", false},
    // No notice waits: the failure replaces the action's, as the watcher's messages do.
    {"preset_undo_fails", Act::preset, true, false, Answer::handled, {}, kDenied, false,
     "power_mode_best: denied", false},
};

TEST_P(FrameLogicAnswers, NoticeComesWithTheWatchersAnswer) {
  const AnswerCase& c = GetParam();
  Rig rig;
  AppClock::time_point now = AppClock::time_point{} + std::chrono::hours(1);
  rig.app.seams.now = [&] { return now; };
  if (c.game) rig.set_game("Counter-Strike 2");
  if (c.watcher == Answer::gone) rig.watcher = WatcherReceiver{};
  if (c.save_fails) {  // config.json cannot be written: its folder is a file
    std::ofstream(rig.dir / "blocked") << "x";
    rig.app.data_folder = rig.dir / "blocked";
  }
  const std::uint64_t sent_before = rig.app.rechecks_sent;
  switch (c.act) {
    case Act::restore_all: restore_all_action(rig.app); break;
    case Act::master_off: master_switch_action(rig.app, true); break;
    case Act::preset: preset_action(rig.app, "competitive"); break;
  }
  const std::uint64_t sent = rig.app.rechecks_sent;
  auto answer = [&](std::uint64_t handled, const std::vector<std::string>& failures) {
    auto state = rig.app.runtime_state->lock();
    state->rechecks.handled = handled;
    for (const std::string& f : failures) state->messages.push_back(f);
    if (handled == sent && c.game) state->current_game.reset();
    ++state->revision;
  };
  auto notice = [&] { return rig.app.notice ? rig.app.notice->text : std::string("<none>"); };

  EXPECT_EQ(rig.app.pending_notice.has_value(), c.waits);
  (void)rig.frame();
  if (c.waits) {
    EXPECT_TRUE(rig.app.pending_notice) << "nothing answered yet";
    if (!c.save_fails) {
      EXPECT_FALSE(rig.app.notice) << notice();
    }
  }
  if (c.watcher == Answer::handled) {
    ASSERT_GT(sent, sent_before);
    if (sent - sent_before > 1) {
      answer(sent_before + 1, c.first);
      now += std::chrono::milliseconds(100);
      (void)rig.frame();
      EXPECT_EQ(rig.app.pending_notice.has_value(), c.waits) << "the last recheck is not answered yet";
    }
    answer(sent, c.last);
  } else if (c.watcher == Answer::ended) {
    rig.app.runtime_state->lock()->rechecks.ended = true;
  }
  now += std::chrono::milliseconds(100);
  (void)rig.frame();
  rig.draw(now);  // the drawing shows the watcher's messages that no notice took
  EXPECT_FALSE(rig.app.pending_notice);
  ASSERT_TRUE(rig.app.notice);
  EXPECT_TRUE(notice().starts_with(c.notice)) << notice();
  EXPECT_EQ(rig.app.notice->ok, c.ok);
  // Taken once: a later frame shows nothing again.
  EXPECT_TRUE(rig.app.runtime_state->lock()->messages.empty());
  const AppClock::time_point shown = rig.app.notice->at;
  now += std::chrono::milliseconds(100);
  (void)rig.frame();
  EXPECT_EQ(rig.app.notice->at, shown);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, FrameLogicAnswers, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A game that ends on its own while Restore all waits for the watcher has
// its session undone by that exit; a failure there is the notice, not the
// action's success that the recheck's empty answer would give.
TEST(FrameLogic, AGameExitWhileANoticeWaitsCountsItsUndoFailure) {
  Rig rig;
  rig.set_game("Counter-Strike 2");
  restore_all_action(rig.app);
  ASSERT_TRUE(rig.app.pending_notice);
  {
    auto state = rig.app.runtime_state->lock();
    state->current_game.reset();
    state->messages.push_back("power_mode_best: denied");  // the exit's undo
    ++state->revision;
  }
  (void)rig.frame();
  ASSERT_TRUE(rig.app.pending_notice) << "the recheck is not answered yet";
  {
    auto state = rig.app.runtime_state->lock();
    state->rechecks.handled = rig.app.rechecks_sent;  // no session left to undo: no failures
    ++state->revision;
  }
  (void)rig.frame();
  EXPECT_FALSE(rig.app.pending_notice);
  ASSERT_TRUE(rig.app.notice);
  EXPECT_EQ(rig.app.notice->text, "Could not restore power_mode_best: denied");
  EXPECT_FALSE(rig.app.notice->ok);
  EXPECT_TRUE(rig.app.runtime_state->lock()->messages.empty()) << "taken once";
}

TEST(FrameLogic, AClosedTrayChannelEndsTheDrain) {
  Rig rig;
  ASSERT_TRUE(rig.tray_sender.send(TrayCommand::Open));
  rig.tray_sender.reset();
  // The Open queued before the sender went away still arrives and gives its three commands; the
  // closed channel then counts as empty.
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
  // A nonzero cell stands for an existing tray window; with 0 nothing would be posted.
  rig.app.tray_window_cell->store(0x1234);
  struct Step {
    std::optional<std::string> game;
    std::string tooltip;
    std::optional<bool> posted;  // nothing: no post in this frame
  };
  // The steps build on each other through tray_game_shown. It starts at 2, so the first step
  // differs from 0 and posts. Going from Hades II to Celeste compares 1 with 1, so neither the
  // text nor the flag is sent again.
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
      // The recording port copies the shared tooltip at the moment of the post, so posting first
      // would show the previous text here. The port locks tooltip_mutex itself, so frame_logic
      // must have released it by then.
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
  // Presence is marked as shown even without a window to post to, which is why the later frame
  // with window 7 stays silent.
  EXPECT_EQ(rig.app.tray_game_shown, 1);
  EXPECT_TRUE(rig.port.posts.empty());
  rig.app.tray_window_cell->store(7);
  rig.frame();  // presence unchanged: told again only at the next change
  EXPECT_TRUE(rig.port.posts.empty());
}

TEST(ExitApp, DeletesTheIconThenStopsTheWatcher) {
  // With window 0 there is no icon to delete, yet the watcher still gets its shutdown.
  for (std::uintptr_t window : {std::uintptr_t{0}, std::uintptr_t{0x99}}) {
    testing::AppFixture f;
    f.app.tray_window_cell->store(window);
    exit_app(f.app, f.port);
    EXPECT_EQ(f.port.deletes, window ? std::vector<std::uintptr_t>{window} : std::vector<std::uintptr_t>{});
    EXPECT_EQ(f.watcher.try_recv().value, WatcherCommand::shutdown);
  }
  // The receiver is moved into a local that dies at the end of the next line's block, so
  // exit_app's shutdown has no reader and the failed send must be harmless.
  testing::AppFixture gone;
  { WatcherReceiver drop = std::move(gone.watcher); }
  exit_app(gone.app, gone.port);  // a watcher that ended already is fine
}

}  // namespace
}  // namespace vorflux
