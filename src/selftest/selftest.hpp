#pragma once
// The --selftest mode: applies, verifies and undoes every persistent tweak,
// runs the session tweaks against a stand-in game process, sets and clears
// CPU sets, checks detection, the icon and the frame counter, and measures
// the program's own overhead. It changes real settings, so it runs only on
// machines the environment marks as throw-away test machines.
//
// The checks are portable and reach the machine through SystemOps and the
// SelftestHost below; the Windows host (selftest/win) starts the stand-in,
// owns the present window and scans the real libraries.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/records.hpp"
#include "engine/engine.hpp"
#include "frames/frame_capture.hpp"
#include "games/library/library.hpp"
#include "platform/system_ops.hpp"
#include "selftest/report.hpp"
#include "util/result.hpp"

namespace vorflux {

inline constexpr const char* kSelftestRefusal1 =
    "--selftest changes real system settings and is meant for throwaway test machines.";
inline constexpr const char* kSelftestRefusal2 =
    "It only runs on CI, or with the environment variable VORFLUX_SELFTEST=1.";

// CI equal to "true" in any letter case, or VORFLUX_SELFTEST exactly "1".
bool selftest_allowed(const std::optional<std::string>& ci,
                      const std::optional<std::string>& vorflux_selftest);

// The harmless child process that stands in for a game.
class StandIn {
 public:
  virtual ~StandIn() = default;
  virtual std::uint32_t pid() const = 0;
  // Ends it with exit code 1 and closes its handles; nothing waits and the
  // outcome is ignored.
  virtual void terminate() = 0;
};

// What the self-test needs of the system beyond SystemOps.
class SelftestHost {
 public:
  virtual ~SelftestHost() = default;
  // An environment variable as text; nothing when unset or not valid text.
  virtual std::optional<std::string> env(const char* name) = 0;
  virtual void write_stdout(std::string_view text) = 0;
  // Where the report goes (the current folder's vorflux-selftest.log).
  virtual std::filesystem::path report_path() { return kSelftestReportFile; }
  virtual std::shared_ptr<SystemOps> make_ops() = 0;
  [[nodiscard]] virtual Result<std::filesystem::path> temp_folder() = 0;
  // Creates a new folder; an error when anything of that name exists (an
  // existing folder or link is never taken over).
  [[nodiscard]] virtual Status create_new_folder(const std::filesystem::path& path);
  // Removes the folder and what it holds; a link (or junction) is removed
  // itself, never followed. Failures are ignored.
  virtual void remove_folder(const std::filesystem::path& path);
  // A random number for a fresh folder name.
  virtual std::uint64_t random_number();
  virtual std::uint32_t own_pid() = 0;
  // "cmd /c "ping -n 30 127.0.0.1 >NUL""; the error is the system's
  // description followed by " (os error N)".
  [[nodiscard]] virtual Result<std::unique_ptr<StandIn>> start_stand_in() = 0;
  virtual std::vector<LibraryGame> scan_installed_games() = 0;
  virtual FrameCaptureBackend& frames() = 0;
  // The present window: window, Direct3D 11 WARP swap chain, 1.5 s of
  // waiting, 300 presents 4 ms apart, then the window gone and 2.5 s of
  // waiting. The error is the mode's error text.
  [[nodiscard]] virtual Status present_test_frames() = 0;
};

// The test data folder, created new in `temp`: "vorflux-selftest-{pid}", or
// when that name is taken, the same with "-" and a random hex number (a few
// tries). The error is the last creation's.
[[nodiscard]] Result<std::filesystem::path> create_test_data_folder(
    SelftestHost& host, const std::filesystem::path& temp);

// The whole run; the exit code: 2 refused, 0 without failures, 1 with.
int run_selftest(SelftestHost& host);

// ---- Sections (each writes into the report and its failure count) ----

// What the sections tell the end of the run.
struct RunNotes {
  bool undo_failed = false;  // the test data folder then stays for a look
};

void check_persistent_tweaks(Report& report, Engine& engine, RunNotes& notes);

void check_session_tweaks(Report& report, SystemOps& ops, std::span<const Tweak> tweaks,
                          const std::filesystem::path& data_dir, SelftestHost& host,
                          RunNotes& notes);
// On the running stand-in.
void check_cpu_sets(Report& report, SystemOps& ops, std::uint32_t pid);
std::string cpu_sets_ok_text();

void check_detection(Report& report, SystemOps& ops, SelftestHost& host);

void check_frame_counter(Report& report, SelftestHost& host);
// The line of one capture mode from its counted frame times.
struct FrameCountVerdict {
  bool ok = false;
  std::string text;  // after the status word
};
FrameCountVerdict frame_count_verdict(std::string_view mode, std::uint64_t frames, double total_ms);

void check_overhead(Report& report, const std::shared_ptr<SystemOps>& ops, SelftestHost& host);
// The budget lines for the measured figures (at most two, each a failure).
std::vector<std::string> overhead_budget_failures(std::uint64_t tick_us, std::uint64_t first_look_us,
                                                  std::uint64_t working_set_mb);

// "{id}" padded with blanks to 28 characters (a longer id is kept whole).
std::string padded_tweak_id(std::string_view id);

}  // namespace vorflux
