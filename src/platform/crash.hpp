#pragma once
// The one crash reporter of the process. Every fatal failure, on any thread,
// ends here: "crashed: {}" goes to the log and to standard error, the window
// modes also show the fatal-error box, then the process ends at once.
#include <atomic>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace vorflux {

// Where a failure was raised and what it says.
struct Failure {
  std::string place;                  // "file:line:column", or a description
  std::optional<std::string> message;
};

// "crashed: {place}" followed by ":\n{message}" when there is a message.
std::string crash_report_text(const Failure& failure);

// "file:line:column" of a source location.
std::string place_of(const std::source_location& where);

// What the reporter does with a report; the Windows entry wires the real
// log, standard error, message box and fail-fast termination.
struct CrashHooks {
  std::function<void(std::string_view)> log;
  std::function<void(std::string_view)> write_stderr;
  std::function<void(std::string_view)> show_box;
  std::function<void()> terminate;     // never returns in the program
  std::function<void()> wait_forever;  // for a second crash while the first is reported
};

// Installs the reporter once for the whole process. `has_window` is fixed
// from then on.
void install_crash_reporter(bool has_window, CrashHooks hooks);

// The reporter itself. The first crash reports; a crash on another thread
// while one is being reported only logs its text and waits for the end; a
// crash inside the report, on the reporting thread, ends the process at once.
[[noreturn]] void report_panic(const Failure& failure);

// Set before anything else when a crash is reported; window code checks it
// so that no application code runs into a half-drawn frame.
bool crash_in_progress();

// A fatal failure with a fixed text, such as "start watcher".
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

namespace testing {
// Lets host tests run the reporter more than once.
void reset_crash_reporter();
}  // namespace testing

}  // namespace vorflux
