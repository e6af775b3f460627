#include "watcher/watcher.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>

#include "engine/undo_store.hpp"
#include "util/exe_key.hpp"

namespace vorflux {

namespace {

using Clock = std::chrono::steady_clock;

class SystemWatcherClock final : public WatcherClock {
 public:
  Clock::time_point now() override { return Clock::now(); }
  std::uint64_t unix_seconds() override { return history_clock_now().unix_seconds; }
  Received<WatcherCommand> wait_command(WatcherReceiver& commands,
                                        std::chrono::milliseconds limit) override {
    return commands.recv_for(limit);
  }
};

// At least `span` from `since` to `now`; a clock that went back counts as not yet.
bool at_least(Clock::time_point since, Clock::time_point now, Clock::duration span) {
  return now >= since && now - since >= span;
}

// The process a session was started for and what its verdict was drawn
// from besides the settings: its window and its 3-D probe.
struct SessionSource {
  ForegroundApp app;
  Probe3d probe;
};

class Watcher {
 public:
  // Keeps a reference, so the inputs must outlive this object; watcher_main holds them as its
  // parameter until run returns. A null clock or genre list gets a default, so later code uses
  // both unchecked.
  explicit Watcher(WatcherInputs& in)
      : in_(in),
        clock_(in.clock ? in.clock : system_watcher_clock()),
        genres_(in.genres ? in.genres : std::make_shared<const GenreDb>()) {}

  void run() {
    recover_after_crash();
    for (;;) {
      const Received<WatcherCommand> got = clock_->wait_command(in_.commands, kWatcherPass);
      if (got.status == RecvStatus::closed || got.value == WatcherCommand::shutdown) {
        shut_down();
        return;
      }
      if (got.status == RecvStatus::value) {
        // A session whose game still runs has judged that game again; the
        // foreground is Vorflux itself, where the change was made.
        if (recheck()) continue;
      } else if (session_) {
        tick();
        continue;
      }
      look_at_foreground();
    }
  }

 private:
  void repaint() const {
    if (in_.repaint) in_.repaint();
  }

  // Session tweaks that a crash left in session.json are undone first. A
  // session.json that could not be read held undo records that are lost: the
  // user is told so.
  void recover_after_crash() {
    std::vector<std::string> failures;
    UnusableStoreFiles unusable;
    if (auto entries = load_session(in_.data_dir, in_.tweaks, &unusable))
      failures = restore_session(*in_.ops, in_.data_dir, *entries);
    for (const UnusableStoreFile& f : unusable) failures.push_back(unusable_store_file_text(f));
    {
      auto state = in_.state->lock();
      for (const std::string& f : failures)
        state->messages.push_back(fmt::format("Could not restore after last crash: {}", f));
      ++state->revision;
    }
    repaint();
  }

  // Ends a session as a game exit does, its undo failures shown with the
  // answer. A game that still runs is judged again at once with the
  // settings as they are now and stays shown while it is; returns whether it
  // was. Otherwise no game is current and the caller looks at the foreground.
  bool recheck() {
    std::optional<SessionSource> again;
    std::vector<std::string> failures;
    if (session_) {
      if (in_.ops->process_alive(session_->pid)) again = std::move(source_);
      failures = end_session();
    }
    publish_end(std::move(failures), again.has_value(), true);
    verdict_time_.reset();
    if (!again) return false;
    if (!judge(again->app, again->probe)) publish_end();
    return true;
  }

  // Nothing is answered after this: the window stops waiting for it.
  void shut_down() {
    if (session_) (void)end_session();
    {
      auto state = in_.state->lock();
      state->rechecks.ended = true;
    }
    publish_end();
  }

  // `failures` (of ending a session) are shown, and no game is current any
  // more unless `keep_game`. An answered recheck is counted in the same step,
  // so that the window sees the failures with the answer.
  void publish_end(std::vector<std::string> failures = {}, bool keep_game = false, bool answers_recheck = false) {
    {
      auto state = in_.state->lock();
      if (!keep_game) state->current_game.reset();
      for (std::string& f : failures) state->messages.push_back(std::move(f));
      if (answers_recheck) ++state->rechecks.handled;
      ++state->revision;
    }
    repaint();
  }

  void look_at_foreground() {
    const std::optional<ForegroundApp> app = in_.ops->foreground_app();
    if (!app) return;
    if (verdict_time_ && app->pid == verdict_pid_ &&
        !at_least(*verdict_time_, clock_->now(), kVerdictQuiet))
      return;
    (void)judge(*app, probe_3d_api(in_.ops, app->pid));
  }

  // Classifies one process with the current settings and acts on the
  // verdict; returns whether a session started.
  bool judge(const ForegroundApp& app, const Probe3d& probe) {
    Detection d;
    {
      auto config = in_.config->lock();
      auto state = in_.state->lock();
      const UserLists user{config->user_genres, config->confirmed_games, config->not_games};
      d = classify_process(app.exe_path, app.fullscreen, app.coverage, probe,
                           in_.known_games.game, *genres_, state->installed_games, user);
    }  // RuntimeState unlocks first, then Config

    switch (d.verdict) {
      case DetectionVerdict::not_game:
        remember_verdict(app.pid);
        return false;
      case DetectionVerdict::new_app:
        remember_verdict(app.pid);
        offer_new_app(std::move(d));
        return false;
      case DetectionVerdict::game:
        start_session(d, SessionSource{app, probe});
        return true;
    }
    return false;
  }

  void remember_verdict(std::uint32_t pid) {
    verdict_pid_ = pid;
    verdict_time_ = clock_->now();
  }

  void offer_new_app(Detection d) {
    {
      auto state = in_.state->lock();
      // The same program can be judged again after the quiet time; without this return an offer
      // still open would cause another revision step and repaint.
      if (state->new_app && state->new_app->exe_path == d.exe_path) return;
      state->new_app = NewAppCandidate{std::move(d.name), std::move(d.exe_path), d.detected_by, d.genre};
      ++state->revision;
    }
    repaint();
  }

  void start_session(const Detection& game, SessionSource source) {
    const std::uint32_t pid = source.app.pid;
    bool cleared = false;
    {
      auto state = in_.state->lock();
      if (state->new_app) {
        state->new_app.reset();
        ++state->revision;
        cleared = true;
      }
    }
    if (cleared) repaint();

    Config config;
    {
      auto shared = in_.config->lock();
      config = clone_config(*shared);
    }
    const Clock::time_point started = clock_->now();
    GameSession session;
    {
      auto per_game = in_.per_game->lock();
      // A pause since the copy has undone the per-game entries under this
      // lock already; applying after it would leave the game optimized while
      // paused. Config is taken inside PerGame here only, never the reverse.
      config.paused = in_.config->lock()->paused;
      session = apply_session_tweaks(*in_.ops, in_.tweaks, config, in_.data_dir, *per_game, game,
                                     pid, started);
    }

    std::optional<IconImage> icon = in_.ops->exe_icon(game.exe_path, kGameIconEdge);

    if (in_.capture) {
      // A failed start leaves the session without figures.
      if (auto started = in_.capture->start_frame_capture(pid, true, true)) {
        capture_.emplace(std::move(*started));
      }
    }

    const std::vector<Record> history = load_history(in_.data_dir).value_or(std::vector<Record>{});
    std::optional<HistorySummary> comparison = history_summary(history, exe_key(game.exe_path));

    std::optional<FpsSnapshot> fps;
    if (capture_) fps = fps_snapshot(*capture_);

    RunningGame running{fps,
                        comparison,
                        game.name,
                        game.exe_path,
                        game.detected_by,
                        game.genre,
                        clone_optimizations(session.optimizations),
                        std::move(icon),
                        session.started,
                        0};
    session_ = std::move(session);
    source_ = std::move(source);
    {
      auto state = in_.state->lock();
      state->current_game = std::move(running);
      ++state->revision;
    }
    repaint();
  }

  void tick() {
    GameSession& session = *session_;
    if (!in_.ops->process_alive(session.pid)) {
      publish_end(end_session());
      return;
    }

    if (session.standby_purge_mb) {
      const Clock::time_point now = clock_->now();
      if (!session.last_purge || at_least(*session.last_purge, now, kPurgeInterval)) {
        // Failures are dropped; last_purge stays, so the next tick tries again.
        const Result<std::uint64_t> free_mb = in_.ops->free_memory();
        if (free_mb && *free_mb < *session.standby_purge_mb && in_.ops->purge_standby_list()) {
          session.last_purge = now;
          ++session.purges;
        }
      }
    }

    std::optional<FpsSnapshot> fps;
    if (capture_) fps = fps_snapshot(*capture_);
    {
      auto state = in_.state->lock();
      if (state->current_game) {
        state->current_game->standby_purges = session.purges;
        state->current_game->fps = fps;
      }
      ++state->revision;
    }
    repaint();
  }

  // Records the session in the history (which finishes the capture before
  // anything is undone), then undoes its session tweaks newest first.
  // Returns the undo failures.
  std::vector<std::string> end_session() {
    GameSession session = std::move(*session_);
    session_.reset();
    source_.reset();
    std::optional<FrameCapture> capture;
    capture.swap(capture_);

    const HistoryClock history_clock{clock_->unix_seconds(), clock_->now()};
    if (auto recorded = record_history(in_.data_dir, session, capture ? &*capture : nullptr,
                                       history_clock)) {
      {
        auto state = in_.state->lock();
        state->last_session = std::move(*recorded);
        ++state->revision;
      }
      repaint();
    }
    return restore_session(*in_.ops, in_.data_dir, session.undo);
  }

  WatcherInputs& in_;
  std::shared_ptr<WatcherClock> clock_;
  std::shared_ptr<const GenreDb> genres_;
  std::optional<GameSession> session_;
  std::optional<FrameCapture> capture_;  // set only while session_ is; end_session takes it
  // What the running session's game was judged from, to judge it again.
  std::optional<SessionSource> source_;
  // The last process judged not a game or only offered, and when.
  std::uint32_t verdict_pid_ = 0;
  std::optional<Clock::time_point> verdict_time_;
};

}  // namespace

std::shared_ptr<WatcherClock> system_watcher_clock() {
  return std::make_shared<SystemWatcherClock>();
}

void watcher_main(WatcherInputs inputs) {
  Watcher(inputs).run();
}

void scan_installed_games_job(SharedRef<RuntimeState> state, RepaintCallback window_repaint_request) {
  scan_installed_games_job(std::move(state), std::move(window_repaint_request),
                           [] { return scan_installed_games(); });
}

void scan_installed_games_job(SharedRef<RuntimeState> state, RepaintCallback window_repaint_request,
                              const InstalledGamesScan& scan) {
  std::vector<LibraryGame> games = scan();
  {
    auto s = state->lock();
    s->installed_games = std::move(games);
    ++s->revision;
  }
  // Asked for after the lock is released, so the woken window need not wait for this thread.
  // Calling an empty callback would throw, hence the check.
  if (window_repaint_request) window_repaint_request();
}

}  // namespace vorflux
