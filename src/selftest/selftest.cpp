/*
 * Runs the self-test on the real machine, from the permission check to the exit code. run_selftest
 * opens the report, creates a private data folder and builds an engine on it, then hands these to
 * the checks one after another. The checks share the report, which counts failures, and the tweak
 * checks also share the notes, which decide whether the data folder is kept. Each persistent tweak
 * is applied and undone, with its settings read before and after.
 */
#include "selftest/selftest.hpp"

#include <fmt/format.h>

#include <random>
#include <system_error>

#include "catalog/catalog.hpp"
#include "catalog/debug_text.hpp"
#include "platform/crash.hpp"
#include "selftest/observed.hpp"
#include "selftest/printed.hpp"
#include "storage/file_io.hpp"
#include "util/exe_key.hpp"

namespace vorflux {

// Either variable is enough. CI is compared without regard to case, so "TRUE" passes;
// VORFLUX_SELFTEST must be exactly "1", so "true" does not. A CI value of "false" does not block
// the second test.
bool selftest_allowed(const std::optional<std::string>& ci,
                      const std::optional<std::string>& vorflux_selftest) {
  if (ci && ascii_lower(*ci) == "true") return true;
  return vorflux_selftest && *vorflux_selftest == "1";
}

// Pads with spaces to 28 characters so the reasons line up; a longer id is not cut.
std::string padded_tweak_id(std::string_view id) { return fmt::format("{:<28}", id); }

Status SelftestHost::create_new_folder(const std::filesystem::path& path) {
  std::error_code ec;
  // For a folder that is already there this returns false without setting an error, which is why
  // that case has its own text below.
  if (std::filesystem::create_directory(path, ec)) return {};
  if (ec) return fail(ec.message());
  return fail("it exists already");
}

void SelftestHost::remove_folder(const std::filesystem::path& path) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a linked folder is not entered and its contents
  // stay. A real folder is emptied first, because remove takes only empty ones. Errors are not
  // reported, and what cannot be deleted is left behind.
  const auto status = std::filesystem::symlink_status(path, ec);
  if (!ec && status.type() == std::filesystem::file_type::directory) {
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      remove_folder(it->path());
    }
  }
  std::filesystem::remove(path, ec);  // a link goes itself
}

std::uint64_t SelftestHost::random_number() {
  std::random_device device;
  // Two 32-bit draws fill the upper and lower half.
  return (std::uint64_t{device()} << 32) | device();
}

Result<std::filesystem::path> create_test_data_folder(SelftestHost& host, const std::filesystem::path& temp) {
  // Another program of the same user could have put a folder or a link
  // there in advance: only a folder this run created is used.
  constexpr int kTries = 5;
  const std::string base = "vorflux-selftest-" + std::to_string(host.own_pid());
  std::string error;
  for (int i = 0; i < kTries; ++i) {
    // The first try uses the plain name, such as vorflux-selftest-4242; later ones add 16 hex
    // digits that cannot be foreseen. After five failures the error of the last try is returned.
    const std::filesystem::path path =
        temp / (i == 0 ? base : fmt::format("{}-{:016x}", base, host.random_number()));
    Status created = host.create_new_folder(path);
    if (created) return path;
    error = files::path_text(path) + ": " + created.error();
  }
  return fail(std::move(error));
}

void check_persistent_tweaks(Report& report, Engine& engine, RunNotes& notes) {
  report.heading("== persistent tweaks: apply -> verify -> revert -> compare");
  // A copy: the engine's calls below must not see the list they walk change.
  const std::vector<Tweak> tweaks = engine.catalog.tweak;
  for (const Tweak& tweak : tweaks) {
    if (tweak.scope != Scope::persistent) continue;
    const TweakState state = tweak_state(engine, tweak.id);
    if (const auto* unavailable = std::get_if<tweak_states::Unavailable>(&state)) {
      report.skip(padded_tweak_id(tweak.id) + " " + unavailable->reason);
      continue;
    }
    // Must come before the apply, as it is the reference for the comparison after the undo.
    const std::vector<ObservedValue> before = read_back_actions(*engine.ops, tweak.actions);
    Status apply = apply_tweak(engine, tweak.id);
    if (apply) {
      const TweakState now = tweak_state(engine, tweak.id);
      if (!std::holds_alternative<tweak_states::Applied>(now)) {
        // An apply that reported success but left another state is turned into a failure here, so
        // the checks below need to look at one value only.
        apply = fail("state after apply is " + tweak_state_debug_text(now));
      }
    }
    // The undo runs in every case, also after a failed apply.
    const Status revert = undo_tweak(engine, tweak.id);
    // Set only when the undo itself reports an error; settings that merely differ afterwards fail
    // the tweak but do not keep the data folder.
    if (!revert) notes.undo_failed = true;
    const std::vector<ObservedValue> after = read_back_actions(*engine.ops, tweak.actions);
    const bool restored = before == after;
    if (apply && revert && restored) {
      report.ok(tweak.id);
      continue;
    }
    report.fail(fmt::format("{} apply={} revert={} restored={}", tweak.id, printed::value(apply),
                            printed::value(revert), printed::yes_no(restored)));
    if (!restored) {
      report.line("     before=" + observed_list_debug_text(before) +
                  "\n     after =" + observed_list_debug_text(after));
    }
  }
}

// Returns 0 when no check failed, 1 when at least one did and 2 when the run was refused. The
// refusal comes before the report file is created, so a refused run leaves an older report as it
// was. After each fatal call the value is used unchecked, so fatal must not return.
int run_selftest(SelftestHost& host) {
  if (!selftest_allowed(host.env("CI"), host.env("VORFLUX_SELFTEST"))) {
    host.write_stdout(std::string(kSelftestRefusal1) + "\n" + kSelftestRefusal2 + "\n");
    return 2;
  }

  auto file = Report::create_file(host.report_path());
  if (!file) fatal("create vorflux-selftest.log: " + quoted_debug_text(file.error()));
  // The lambda holds a reference to host, so host must outlive the report.
  Report report([&host](std::string_view text) { host.write_stdout(text); }, std::move(*file));

  const std::shared_ptr<SystemOps> ops = host.make_ops();
  const SystemInfo info = ops->system_info();
  report.line(fmt::format("machine: laptop={} build={} cpu={}", printed::yes_no(info.laptop),
                          info.build, info.cpu_name));

  auto temp = host.temp_folder();
  if (!temp) fatal("the system's temporary folder: " + quoted_debug_text(temp.error()));
  auto created = create_test_data_folder(host, *temp);
  if (!created) fatal("create the self-test data folder: " + quoted_debug_text(created.error()));
  const std::filesystem::path data_dir = std::move(*created);

  auto catalog = load_builtin_catalog();
  if (!catalog) fatal("built-in tweak catalog is valid: " + quoted_debug_text(catalog.error()));
  // The engine takes over a catalog of its own; the loaded one is still needed for the session
  // check below.
  Catalog copy;
  copy.preset = clone_presets(catalog->preset);
  for (const Tweak& t : catalog->tweak) copy.tweak.push_back(clone_tweak(t));
  Engine engine = open_engine(std::move(copy), ops, data_dir);

  RunNotes notes;
  check_persistent_tweaks(report, engine, notes);
  check_session_tweaks(report, *ops, catalog->tweak, data_dir, host, notes);
  check_detection(report, *ops, host);
  check_frame_counter(report, host);
  check_overhead(report, ops, host);

  if (notes.undo_failed) {
    // The undo records of what could not be put back stay for a look.
    report.note("kept " + files::path_text(data_dir));
  } else {
    host.remove_folder(data_dir);
  }
  report.line(fmt::format("\n{} failure(s)", report.failures()));
  report.close();
  // Still valid after close(), which ends the file but keeps the count.
  return report.failures() == 0 ? 0 : 1;
}

}  // namespace vorflux
