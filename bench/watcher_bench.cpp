// Cost of one watcher pass beyond the platform calls it makes: without a
// window, with the same non-game window inside its 10 seconds, with a new
// window judged every pass, and the tick of a running game. The clock hands
// out the 2-second waits at once, so the figures are the pass alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "frames/frame_capture.hpp"
#include "frames/frame_counters.hpp"
#include "games/game_db.hpp"
#include "support/fake_ops.hpp"
#include "watcher/watcher.hpp"

namespace {

using namespace vorflux;

// foreground_app and process_alive as cheap as they can be, so what is left
// is the watcher's own work. The path fits in a short string.
class PassOps final : public testing::FakeOps {
 public:
  std::optional<ForegroundApp> app;
  bool new_pid_each_call = false;
  std::optional<ForegroundApp> foreground_app() override {
    if (app && new_pid_each_call) app->pid += 4;
    return app;
  }
  bool process_alive(std::uint32_t) override { return true; }
};

class PassClock final : public WatcherClock {
 public:
  explicit PassClock(std::int64_t passes) : left_(passes) {}
  std::chrono::steady_clock::time_point now() override { return t_; }
  std::uint64_t unix_seconds() override { return 1'700'000'000; }
  Received<WatcherCommand> wait_command(WatcherReceiver&, std::chrono::milliseconds limit) override {
    if (left_-- <= 0) return {RecvStatus::closed, std::nullopt};
    t_ += limit;  // the whole wait, as without commands
    return {RecvStatus::timeout, std::nullopt};
  }

 private:
  std::int64_t left_;
  std::chrono::steady_clock::time_point t_{std::chrono::hours(1)};
};

class HeldSession final : public CaptureSession {
 public:
  std::int64_t counter_now() const override { return 2'000'000'000; }
  void stop_trace() override {}
  void close_consumer() override {}
  bool join(std::chrono::milliseconds) override { return true; }
};

// A capture whose counters hold ten seconds of 144 FPS.
class HeldCapture final : public FrameCaptureBackend {
 public:
  Result<FrameCapture> start_frame_capture(std::uint32_t pid, bool, bool) override {
    const std::uint64_t gen = counters_->begin(pid, 10'000'000.0);
    TraceEvent e;
    e.provider = kDxgiProvider;
    e.id = kDxgiPresentId;
    e.pid = pid;
    e.stamp = 2'000'000'000 - 1440 * 69'444;
    for (int i = 0; i < 1440; ++i, e.stamp += 69'444) counters_->on_event(e);
    return FrameCapture(counters_, gen, std::make_unique<HeldSession>());
  }
  void stop_trace_session() override {}

 private:
  std::shared_ptr<FrameCounters> counters_ = std::make_shared<FrameCounters>();
};

enum class Scene { no_window, same_window, new_window, game_tick };

void run_passes(benchmark::State& state, Scene scene) {
  constexpr std::int64_t kPasses = 20'000;
  const auto dir = std::filesystem::temp_directory_path() / "vorflux-watcher-bench";
  std::filesystem::create_directories(dir);
  static const KnownGamesFile known = load_known_games().value_or(KnownGamesFile{});
  static const auto genres = std::make_shared<const GenreDb>(load_genre_db());

  for (auto _ : state) {
    state.PauseTiming();
    auto ops = std::make_shared<PassOps>();
    if (scene == Scene::same_window || scene == Scene::new_window)
      ops->app = ForegroundApp{"C:\\Ap\\ed.exe", 101, 0.3f, false};  // not a game
    if (scene == Scene::new_window) ops->new_pid_each_call = true;
    if (scene == Scene::game_tick) {
      ops->app = ForegroundApp{"C:\\G\\cs2.exe", 4241, 1.0f, true};
      ops->add_process(4241, "cs2.exe");
    }
    auto [tx, rx] = make_watcher_channel();
    WatcherInputs in{std::move(rx),
                     {},
                     {},
                     known,
                     dir,
                     ops,
                     genres,
                     make_shared_record<Config>(default_config()),
                     make_shared_record<RuntimeState>(),
                     make_shared_record<PerGame>(),
                     {},
                     std::make_shared<HeldCapture>(),
                     std::make_shared<PassClock>(kPasses)};
    state.ResumeTiming();
    watcher_main(std::move(in));
  }
  state.counters["per_pass"] = benchmark::Counter(
      static_cast<double>(kPasses),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void BM_watcher_pass_no_window(benchmark::State& s) { run_passes(s, Scene::no_window); }
void BM_watcher_pass_same_window(benchmark::State& s) { run_passes(s, Scene::same_window); }
void BM_watcher_pass_new_window(benchmark::State& s) { run_passes(s, Scene::new_window); }
void BM_watcher_pass_game_tick(benchmark::State& s) { run_passes(s, Scene::game_tick); }
BENCHMARK(BM_watcher_pass_no_window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_watcher_pass_same_window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_watcher_pass_new_window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_watcher_pass_game_tick)->Unit(benchmark::kMillisecond);

}  // namespace
