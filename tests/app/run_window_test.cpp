// The window mode: the hand-off of a second start, the two renderer
// attempts with their texts, the window options and the wait for the
// watcher at the end.
#include "app/run_window.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <optional>

#include "support/env_var.hpp"
#include "ui/actions.hpp"
#include "window_rig.hpp"

namespace vorflux {
namespace {

// Runs the window mode against a platform made of recording lambdas, with no real window or second
// process. The claim on the instance decides first: a running instance is asked to show itself, an
// ending one stops the start, and only a claim of our own leads to the window. A scripted
// run_native then plays the toolkit: it may fail, or create the application through the creator,
// run frames and call its exit step. run_window tries OpenGL, then Direct3D 12, and finally waits
// a limited time for the watcher, which the tests stretch with clocks that hold up its shutdown.
TEST(SingleInstance, MutexIsOursOnlyWhenNew) {
  EXPECT_TRUE(instance_is_ours(true, 0));
  // The first argument does not decide alone: with 183 as the second, the instance is still not
  // ours.
  EXPECT_FALSE(instance_is_ours(true, 183));
  EXPECT_FALSE(instance_is_ours(false, 5));
  EXPECT_FALSE(instance_is_ours(false, 0));
}

// Stands in for the desktop and writes down what is asked of it, in order, as a verb and a window
// number. A window of 0 means that none was found; the two find calls leave no entry.
struct FakeWindows final : InstanceWindows {
  std::uintptr_t tray = 0, main = 0;
  bool post_ok = true;
  std::vector<std::string> calls;
  std::uintptr_t find_tray_window() override { return tray; }
  std::uintptr_t find_main_window() override { return main; }
  void allow_foreground(std::uintptr_t w) override { calls.push_back("allow " + std::to_string(w)); }
  bool post_show(std::uintptr_t w) override {
    calls.push_back("post " + std::to_string(w));
    return post_ok;
  }
  void restore_and_focus(std::uintptr_t w) override { calls.push_back("restore " + std::to_string(w)); }
};

TEST(SingleInstance, HandOffDecisions) {
  struct Case {
    std::uintptr_t tray, main;
    bool post_ok;
    bool reached;
    std::vector<std::string> calls;
  };
  // The tray window is tried first, and the main window only when there is no tray window or its
  // post fails. In the second row the post to 1 fails, so 2 is allowed and restored and the
  // hand-off still counts as reached. Permission for the foreground is given before each attempt.
  const Case cases[] = {
      {1, 2, true, true, {"allow 1", "post 1"}},
      {1, 2, false, true, {"allow 1", "post 1", "allow 2", "restore 2"}},
      {1, 0, false, false, {"allow 1", "post 1"}},
      {0, 2, true, true, {"allow 2", "restore 2"}},
      {0, 0, true, false, {}},
  };
  for (const Case& c : cases) {
    FakeWindows w;
    w.tray = c.tray;
    w.main = c.main;
    w.post_ok = c.post_ok;
    EXPECT_EQ(hand_off_to_running(w), c.reached) << c.tray << c.main << c.post_ok;
    EXPECT_EQ(w.calls, c.calls);
  }
}

// A toolkit whose attempts follow a script: fail before creating, create
// and fail, or create, run one frame and close.
enum class Attempt { FailEarly, CreateThenFail, Run };

// Holds the platform together with the answers it gives and the records it keeps. The lambdas
// capture this and read claim, reached, script and created when they are called, so a test may set
// those after construction, but a Rig must not be copied or moved.
struct Rig {
  Rig() : data_env("VORFLUX_DATA_DIR", dir.path().string()) {
    p.claim_instance = [this](std::chrono::milliseconds limit) {
      claim_limits.push_back(limit);
      return claim;
    };
    p.hand_off = [this] { return reached; };
    p.make_ops = [] { return std::make_shared<testing::FakeOps>(); };
    p.log = [this](std::string_view t) { log.emplace_back(t); };
    p.write_stderr = [this](std::string_view t) { err += t; };
    p.show_fatal = [this](std::string_view t) { boxes.emplace_back(t); };
    p.tray = std::make_shared<testing::RecordingTrayPort>();
    p.app = threads.platform();
    p.run_native = [this](const WindowOptions& o, const toolkit::AppCreator& creator) -> Status {
      options.push_back(o);
      // The options were just pushed, so size() - 1 is the index of this attempt. More attempts
      // than the script has entries make at() throw.
      const Attempt a = script.at(options.size() - 1);
      // Returns before the creator is called, so the application is still there for the second
      // attempt to create.
      if (a == Attempt::FailEarly) return fail(o.renderer == WindowRenderer::OpenGL ? "no GL" : "no D3D12");
      testing::HeadlessUi ui;
      toolkit::CreationContext cc{ui.ctx, ui.ctx.repaint_handle()};
      Result<std::unique_ptr<toolkit::App>> app = creator(cc);
      if (!app) return fail(app.error());
      // Runs before the first frame, so the hook sees the state as the creation step left it.
      if (created) created(dynamic_cast<VorfluxApp&>(**app).state());
      if (a == Attempt::CreateThenFail) return fail("lost the device");
      ui.frame([&](toolkit::Ui& root) { (*app)->draw(ui.ctx, root); }, {}, [&](toolkit::Context& c) {
        (*app)->frame_logic(c);
      });
      (*app)->on_exit();
      return {};
    };
  }
  void run(bool tray = false) { run_window(tray, p); }

  testing::TempDir dir{"window"};
  // Must stay below dir: members are initialised in declaration order, and this one is built from
  // dir's path.
  testing::EnvVar data_env;
  testing::ThreadRecorder threads;
  WindowPlatform p;
  InstanceClaim claim = InstanceClaim::ours;
  std::vector<std::chrono::milliseconds> claim_limits;
  bool reached = true;
  std::vector<Attempt> script{Attempt::Run};
  std::function<void(AppState&)> created;  // right after the creation step
  std::vector<WindowOptions> options;
  std::vector<std::string> log, boxes;
  std::string err;
};

TEST(RunWindow, SecondInstanceOnlyHandsOff) {
  for (bool reached : {true, false}) {
    Rig rig;
    rig.claim = InstanceClaim::running;
    rig.reached = reached;
    rig.run();
    // The answer of the hand-off changes only the log text; even when nobody was reached, no
    // window is opened and no thread started.
    EXPECT_TRUE(rig.options.empty());
    EXPECT_EQ(rig.log, (std::vector<std::string>{std::string("already running; asked it to show its window: ") +
                                                 (reached ? "true" : "false")}));
    EXPECT_TRUE(rig.threads.started.empty());
  }
}

// An instance that began to end and is still there after the wait: this
// start neither hands over to it nor starts beside it.
TEST(RunWindow, InstanceThatDoesNotEndInTimeIsNotJoined) {
  Rig rig;
  rig.claim = InstanceClaim::ending;
  rig.run();
  // The fake claim answers at once, so the test checks the limit that was passed without waiting
  // for it.
  EXPECT_EQ(rig.claim_limits, std::vector<std::chrono::milliseconds>{kEndingInstanceLimit});
  EXPECT_TRUE(rig.options.empty());
  EXPECT_EQ(rig.log,
            std::vector<std::string>{"an instance that is ending did not end within 30 s; not starting beside it"});
  EXPECT_TRUE(rig.threads.started.empty());
}

// The application tells that the program has begun to end in the one frame
// whose close goes ahead, and only once; not for a close that hides the
// window in the tray.
TEST(RunWindow, ClosingIsToldInTheFrameWhoseCloseGoesAhead) {
  struct Step {
    bool close_requested, close_to_tray, quitting;
    int told;  // times told after this frame
  };
  // In the first run the second frame's close only hides the window, so the count stays 0; the
  // third goes ahead and makes it 1, and the fourth, another close, leaves it at 1. In the second
  // run close_to_tray is on, but quitting overrides it.
  const std::vector<std::vector<Step>> runs = {
      {{false, false, false, 0}, {true, true, false, 0}, {true, false, false, 1}, {true, false, false, 1}},
      {{true, true, true, 1}},  // the close of a Quit
  };
  for (std::size_t r = 0; r < runs.size(); ++r) {
    Rig rig;
    int told = 0;
    rig.p.app.closing = [&] { ++told; };
    // Replaces the Rig's version, which runs a single frame, because the count has to be followed
    // over several frames of one application.
    rig.p.run_native = [&](const WindowOptions&, const toolkit::AppCreator& creator) -> Status {
      testing::HeadlessUi ui;
      toolkit::CreationContext cc{ui.ctx, ui.ctx.repaint_handle()};
      Result<std::unique_ptr<toolkit::App>> app = creator(cc);
      if (!app) return fail(app.error());
      AppState& state = dynamic_cast<VorfluxApp&>(**app).state();
      for (std::size_t i = 0; i < runs[r].size(); ++i) {
        const Step& s = runs[r][i];
        // The lock is a temporary that ends with this statement, so it is not held while the frame
        // runs.
        state.config->lock()->close_to_tray = s.close_to_tray;
        state.quitting = s.quitting;
        testing::HeadlessFrame f;
        f.close_requested = s.close_requested;
        ui.frame([&](toolkit::Ui& root) { (*app)->draw(ui.ctx, root); }, f,
                 [&](toolkit::Context& c) { (*app)->frame_logic(c); });
        EXPECT_EQ(told, s.told) << "run " << r << ", frame " << i;
      }
      (*app)->on_exit();
      return {};
    };
    rig.run();
  }
}

TEST(RunWindow, WindowOptions) {
  Rig rig;
  rig.run();
  ASSERT_EQ(rig.options.size(), 1u);
  const WindowOptions& o = rig.options[0];
  EXPECT_EQ(o.title, "Vorflux");
  EXPECT_EQ(o.inner_size, (toolkit::Vec2{380, 660}));
  EXPECT_EQ(o.min_inner_size, (toolkit::Vec2{360, 480}));
  EXPECT_FALSE(o.maximize_button);
  EXPECT_TRUE(o.visible);
  EXPECT_FALSE(o.always_on_top);
  EXPECT_EQ(o.renderer, WindowRenderer::OpenGL);
  EXPECT_EQ(o.icon_edge, 64);
  // 64 * 64 pixels of 4 bytes each make 16384.
  EXPECT_EQ(o.icon_rgba.size(), 16384u);
  EXPECT_TRUE(rig.log.empty());

  Rig tray;
  Config c = default_config();
  c.always_on_top = true;
  // Saved before the run, because the window options take always_on_top from the stored config at
  // the start.
  ASSERT_TRUE(save_config(tray.dir.path(), c));
  tray.run(true);
  ASSERT_EQ(tray.options.size(), 1u);
  EXPECT_FALSE(tray.options[0].visible);
  EXPECT_TRUE(tray.options[0].always_on_top);
}

TEST(RunWindow, RendererAttempts) {
  struct Case {
    std::vector<Attempt> script;
    std::vector<std::string> log;
    std::string box;
  };
  // An empty box means that the second attempt succeeded; the log then still holds the line about
  // falling back.
  const Case cases[] = {
      {{Attempt::FailEarly, Attempt::Run}, {"OpenGL window failed (no GL); trying Direct3D 12"}, ""},
      {{Attempt::FailEarly, Attempt::FailEarly},
       {"OpenGL window failed (no GL); trying Direct3D 12", "Vorflux could not open its window: no D3D12"},
       "Vorflux could not open its window: no D3D12"},
      // The first attempt made the application; the second finds the handover empty.
      {{Attempt::CreateThenFail, Attempt::Run},
       {"OpenGL window failed (lost the device); trying Direct3D 12",
        "Vorflux could not open its window: the window was already created once"},
       "Vorflux could not open its window: the window was already created once"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.script = c.script;
    rig.run();
    ASSERT_EQ(rig.options.size(), 2u);
    EXPECT_EQ(rig.options[1].renderer, WindowRenderer::Direct3D12);
    EXPECT_EQ(rig.log, c.log);
    if (c.box.empty()) {
      EXPECT_TRUE(rig.boxes.empty());
      EXPECT_EQ(rig.err, "");
    } else {
      EXPECT_EQ(rig.boxes, std::vector<std::string>{c.box});
      // A final failure is told three times with the same text: in the log, in the box and on
      // stderr, where a line break is added.
      EXPECT_EQ(rig.err, c.box + "\n");
    }
  }
}

// A watcher clock that takes its time over the shutdown, as a watcher
// ending a play session does.
struct SlowShutdownClock final : WatcherClock {
  std::shared_ptr<WatcherClock> real = system_watcher_clock();
  // Atomic because the watcher's thread sets it and the test's thread reads it.
  std::atomic<bool> ended{false};
  std::chrono::steady_clock::time_point now() override { return real->now(); }
  std::uint64_t unix_seconds() override { return real->unix_seconds(); }
  Received<WatcherCommand> wait_command(WatcherReceiver& commands, std::chrono::milliseconds limit) override {
    Received<WatcherCommand> got = real->wait_command(commands, limit);
    // A closed channel ends the watcher just as the command does, so both are delayed. The flag is
    // set only after the 300 ms, so a run_window that did not wait would find it still false.
    if (got.status == RecvStatus::closed || (got.value && *got.value == WatcherCommand::shutdown)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ended = true;
    }
    return got;
  }
};

TEST(RunWindow, EndsAfterTheWatcher) {
  Rig rig;
  auto clock = std::make_shared<SlowShutdownClock>();
  rig.p.app.clock = clock;
  rig.run();
  EXPECT_TRUE(clock->ended) << "run_window returned before the watcher ended";
  EXPECT_EQ(rig.threads.started, (std::vector<std::string>{"", "watcher", "tray"}));
  // Without this a wait that ran into its limit could go unnoticed; the log has to show that the
  // watcher really ended.
  for (const std::string& line : rig.log) EXPECT_EQ(line.find("did not end"), std::string::npos) << line;
}

// A watcher that does not end its shutdown until the test lets it.
struct StuckShutdownClock final : WatcherClock {
  std::shared_ptr<WatcherClock> real = system_watcher_clock();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> left;
  std::chrono::steady_clock::time_point now() override { return real->now(); }
  std::uint64_t unix_seconds() override { return real->unix_seconds(); }
  Received<WatcherCommand> wait_command(WatcherReceiver& commands, std::chrono::milliseconds limit) override {
    Received<WatcherCommand> got = real->wait_command(commands, limit);
    if (got.status == RecvStatus::closed || (got.value && *got.value == WatcherCommand::shutdown)) {
      released.wait();
      // A promise takes a value only once, so this branch may run only once: a second wait for a
      // command after the shutdown would throw here.
      left.set_value();
    }
    return got;
  }
};

TEST(RunWindow, WatcherThatDoesNotEndInTimeIsLeftToTheProcessEnd) {
  Rig rig;
  auto clock = std::make_shared<StuckShutdownClock>();
  // Fetched before the run, while no other thread uses the promise.
  std::future<void> left = clock->left.get_future();
  rig.p.app.clock = clock;
  // Keeps the test short: the watcher is held until the release below, so the whole limit is
  // always spent.
  rig.p.watcher_join_limit = std::chrono::milliseconds(50);
  rig.run();  // returns although the watcher is still in its shutdown
  EXPECT_EQ(rig.log, std::vector<std::string>{"the watcher did not end in time; leaving it to the end of the process"});
  // Lets the held watcher go on; the wait that follows confirms that it got past the block.
  clock->release.set_value();
  EXPECT_EQ(left.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// Undo records in a file that could not be read are lost to this run: the
// window says so at start, and Restore all does not claim success over them.
TEST(RunWindow, UndoFilesSetAsideAtStartAreReported) {
  Rig rig;
  for (const char* name : {"journal.json", "per_game.json"}) std::ofstream(rig.dir / name) << "{not json";
  std::vector<std::string> messages;
  std::string notice;
  // Starts as true so that the last check fails if the hook never ran.
  bool ok = true;
  rig.created = [&](AppState& app) {
    // Copied in the hook, before any frame, because drawing takes the messages out of the state.
    messages = app.runtime_state->lock()->messages;
    // No game runs here, so the notice is set at once and can be read without a watcher's answer.
    restore_all_action(app);
    notice = app.notice ? app.notice->text : "<none>";
    ok = app.notice && app.notice->ok;
  };
  rig.run();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[0].starts_with("journal.json could not be read and was set aside as journal.json.corrupt-"))
      << messages[0];
  EXPECT_TRUE(messages[1].starts_with("per_game.json could not be read and was set aside as per_game.json.corrupt-"))
      << messages[1];
  // Both files were set aside, but the notice names only the first, the journal.
  EXPECT_EQ(notice, "Could not restore: " + messages[0]);
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace vorflux
