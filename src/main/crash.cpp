/*
 * Reports a fatal failure through installed hooks and ends the process. The hooks sit in one
 * shared reporter and are tested before use, so a failure before installation still ends in abort.
 * An atomic flag picks the first failure, which is logged, written out, perhaps shown in a box and
 * followed by termination; later ones are only logged, and their threads then wait.
 */
#include "main/crash.hpp"

#include <cstdlib>
#include <mutex>
#include <thread>

namespace vorflux {
namespace {

struct Reporter {
  bool installed = false;
  bool has_window = false;
  CrashHooks hooks;
};

// Built on first use, so it is ready even for a failure during static initialisation.
Reporter& reporter() {
  static Reporter r;
  return r;
}

std::atomic<bool> g_crashing{false};

}  // namespace

std::string crash_report_text(const Failure& failure) {
  std::string text = "crashed: " + failure.place;
  if (failure.message) text += ":\n" + *failure.message;
  return text;
}

std::string place_of(const std::source_location& where) {
  return std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" +
         std::to_string(where.column());
}

void install_crash_reporter(bool has_window, CrashHooks hooks) {
  Reporter& r = reporter();
  // The first installation wins; a later call leaves its hooks and window flag unchanged.
  if (r.installed) return;
  r.has_window = has_window;
  r.hooks = std::move(hooks);
  r.installed = true;
}

bool crash_in_progress() { return g_crashing.load(std::memory_order_acquire); }

void report_panic(const Failure& failure) {
  // exchange returns the old value, so just one caller sees false, however many threads fail
  // together.
  const bool first = !g_crashing.exchange(true, std::memory_order_acq_rel);
  Reporter& r = reporter();
  std::string text = crash_report_text(failure);
  if (r.hooks.log) r.hooks.log(text);
  if (!first) {
    // The first report owns the box and the termination.
    if (r.hooks.wait_forever) r.hooks.wait_forever();
    // Holds the thread when the wait hook is unset or returns.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  if (r.hooks.write_stderr) r.hooks.write_stderr(text + "\n");
  if (r.has_window && r.hooks.show_box) r.hooks.show_box(text);
  if (r.hooks.terminate) r.hooks.terminate();
  std::abort();
}

void fatal(std::string_view message, std::source_location where) {
  report_panic(Failure{place_of(where), std::string(message)});
}

namespace testing {
void reset_crash_reporter() {
  reporter() = Reporter{};
  g_crashing.store(false);
}
}  // namespace testing

}  // namespace vorflux
