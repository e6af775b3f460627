/*
 * Funnels fatal failures into one report and ends the process. An atomic flag picks the thread
 * that reports, and the stored thread id tells a failure inside that report from a crash on
 * another thread. Hooks are optional: before installation a report still sets the flag and ends in
 * abort.
 */
#include "platform/crash.hpp"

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

Reporter& reporter() {
  // Built on first use, so a failure during static initialisation already finds a valid object.
  static Reporter r;
  return r;
}

std::atomic<bool> g_crashing{false};
std::atomic<std::thread::id> g_reporting_thread{};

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
  if (r.installed) return;
  r.has_window = has_window;
  r.hooks = std::move(hooks);
  r.installed = true;
}

bool crash_in_progress() { return g_crashing.load(std::memory_order_acquire); }

void report_panic(const Failure& failure) {
  // The exchange lets exactly one thread see false, even when several crash together.
  const bool first = !g_crashing.exchange(true, std::memory_order_acq_rel);
  Reporter& r = reporter();
  // Until the first thread has stored its id, the default id matches no running thread, so a
  // second crasher goes on to wait.
  if (!first && g_reporting_thread.load() == std::this_thread::get_id()) {
    // The report itself failed (in the log, the box, or out of stack): end
    // now, or the process would wait forever holding its single instance.
    if (r.hooks.terminate) r.hooks.terminate();
    std::abort();
  }
  if (first) g_reporting_thread.store(std::this_thread::get_id());
  std::string text = crash_report_text(failure);
  if (r.hooks.log) r.hooks.log(text);
  if (!first) {
    // The first report owns the box and the termination.
    if (r.hooks.wait_forever) r.hooks.wait_forever();
    // Keeps the noreturn promise if the hook is missing or returns.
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
  g_reporting_thread.store(std::thread::id{});
}
}  // namespace testing

}  // namespace vorflux
