/*
 * Lets a self-test run without touching the real machine, with tests steering it through public
 * fields. Inputs such as environment, presents and the two optional errors are set before the run;
 * out and the counters are read after it. The FakeOps object is shared with the code under test,
 * so a test can arm failures in it beforehand and inspect its state later.
 */
#pragma once
// A SelftestHost over the fake machine: the stand-in is a fake process, the
// frame capture is synthetic and the present window delivers its presents
// straight into it.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "frames/synthetic_capture.hpp"
#include "selftest/selftest.hpp"
#include "support/fake_ops.hpp"

namespace vorflux::testing {

class FakeSelftestHost : public SelftestHost {
  std::filesystem::path folder_;  // first: the members below are built from it

 public:
  explicit FakeSelftestHost(std::filesystem::path folder)
      : folder_(std::move(folder)), temp(folder_ / "temp") {
    std::filesystem::create_directories(temp);
  }

  std::map<std::string, std::string> environment{{"CI", "true"}};
  std::string out;
  std::shared_ptr<FakeOps> ops = std::make_shared<FakeOps>();
  std::filesystem::path temp;
  std::uint32_t pid = 777;
  std::optional<std::string> stand_in_error;
  std::uint32_t stand_in_pid = 4242;
  int stand_ins_started = 0;
  int stand_ins_terminated = 0;
  std::vector<LibraryGame> games;
  SyntheticCapture capture;
  int presents = 300;  // delivered by each present_test_frames
  std::optional<std::string> present_error;
  int windows_shown = 0;

  std::filesystem::path report_file() const { return folder_ / "vorflux-selftest.log"; }
  std::filesystem::path test_data_dir() const {
    return temp / ("vorflux-selftest-" + std::to_string(pid));
  }

  // An unset variable gives nullopt, which differs from one set to an empty string.
  std::optional<std::string> env(const char* name) override {
    auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
  }
  void write_stdout(std::string_view text) override { out += text; }
  std::filesystem::path report_path() override { return report_file(); }
  std::shared_ptr<SystemOps> make_ops() override { return ops; }
  Result<std::filesystem::path> temp_folder() override { return temp; }
  std::uint32_t own_pid() override { return pid; }
  std::uint64_t random = 0xabc;  // the next random number
  // Returns the current number, then steps: after one draw random is 0xabd, so tests can count the
  // draws.
  std::uint64_t random_number() override { return random++; }

  Result<std::unique_ptr<StandIn>> start_stand_in() override {
    // A refused start leaves the counter and the process table untouched.
    if (stand_in_error) return fail(*stand_in_error);
    ++stand_ins_started;
    ops->add_process(stand_in_pid, "cmd.exe");
    return std::unique_ptr<StandIn>(std::make_unique<Child>(*this));
  }
  std::vector<LibraryGame> scan_installed_games() override { return games; }
  FrameCaptureBackend& frames() override { return capture; }
  Status present_test_frames() override {
    // Counted before the error check, so a failed attempt counts too.
    ++windows_shown;
    if (present_error) return fail(*present_error);
    // 5 ms apart on a 10 MHz counter.
    for (int i = 0; i < presents; ++i) {
      // 50,000 ticks at 10 MHz are 5 ms. The default 300 presents end at stamp 15,950,000 and span
      // 299 intervals, 1495 ms, or 200 FPS.
      const std::int64_t stamp = 1'000'000 + std::int64_t{i} * 50'000;
      capture.present(pid, stamp);
      capture.kernel_present(pid, 1, stamp);
    }
    return {};
  }

 private:
  class Child : public StandIn {
   public:
    explicit Child(FakeSelftestHost& host) : host_(host) {}
    std::uint32_t pid() const override { return host_.stand_in_pid; }
    void terminate() override {
      ++host_.stand_ins_terminated;
      host_.ops->process(host_.stand_in_pid).alive = false;
    }

   private:
    FakeSelftestHost& host_;
  };
};

}  // namespace vorflux::testing
