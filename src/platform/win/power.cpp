// Every power function is looked up at run time in powrprof.dll from
// System32: some are missing on older Windows and on Wine, and the library
// must never come from the program's folder.
#include "platform/win/power.hpp"

#include <fmt/format.h>

#include <array>

#include "platform/guid.hpp"
#include "platform/win/guid_win.hpp"
#include "platform/win/win_decls.hpp"
#include "util/win/win_util.hpp"

namespace vorflux::win {
namespace {

std::string written(const GUID& w) { return format_guid(from_win_guid(w)); }

// Turns text into the Windows record in two steps, parse_guid and then to_win_guid. Every function
// here that takes text parses it first, so malformed text fails before a power function is looked
// up.
Result<GUID> parse(std::string_view text) {
  auto g = parse_guid(text);
  if (!g) return fail(g.error());
  return to_win_guid(*g);
}

// The plan, subgroup and setting of a power setting, in that order.
Result<std::array<GUID, 3>> parse_setting(std::string_view plan, std::string_view subgroup,
                                          std::string_view setting) {
  std::array<GUID, 3> ids{};
  std::string_view texts[] = {plan, subgroup, setting};
  // Stops at the first text that does not parse, so with a bad plan and a bad setting the error is
  // the plan's.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto g = parse(texts[i]);
    if (!g) return fail(g.error());
    ids[i] = *g;
  }
  return ids;
}

// Each enumerator is an index into procs in powrprof(): kGetActive is 0 and picks
// PowerGetActiveScheme, kSetOverlay is 8 and picks PowerSetActiveOverlayScheme. The two lists must
// keep the same order, or a function would be called through the wrong signature.
enum PowerFn { kGetActive, kSetActive, kFriendly, kReadAc, kReadDc, kWriteAc, kWriteDc,
          kGetOverlay, kSetOverlay };

// Looked up once, for the life of the process.
const SystemProc& powrprof(PowerFn which) {
  // The first call builds the whole table, whichever function it asks for. C++ lets one thread run
  // this initialisation while others wait.
  static const SystemProc procs[] = {
      {L"powrprof.dll", "PowerGetActiveScheme"},
      {L"powrprof.dll", "PowerSetActiveScheme"},
      {L"powrprof.dll", "PowerReadFriendlyName"},
      {L"powrprof.dll", "PowerReadACValueIndex"},
      {L"powrprof.dll", "PowerReadDCValueIndex"},
      {L"powrprof.dll", "PowerWriteACValueIndex"},
      {L"powrprof.dll", "PowerWriteDCValueIndex"},
      {L"powrprof.dll", "PowerGetEffectiveOverlayScheme"},
      {L"powrprof.dll", "PowerSetActiveOverlayScheme"},
  };
  return procs[which];
}

// A plan or setting function that cannot be had fails like a call that
// Windows refused: with the loader's error, or "not implemented" (120).
template <class F>
std::pair<F, DWORD> plan_function(PowerFn which) {
  const SystemProc& p = powrprof(which);
  if (p.address) return {p.as<F>(), 0};
  return {nullptr, p.load_error ? p.load_error : static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED)};
}

// The power-mode functions: the bare system message when the library cannot
// be loaded, a fixed text when the function is missing.
template <class F>
Result<F> overlay_function(PowerFn which) {
  const SystemProc& p = powrprof(which);
  if (p.load_error) return fail(system_message(p.load_error));
  if (!p.address) return fail("power mode is not supported on this Windows version");
  return p.as<F>();
}

}  // namespace

Result<std::string> active_scheme() {
  auto [fn, missing] = plan_function<PowerGetActiveSchemeFn>(kGetActive);
  if (!fn) return fail(step_failed("read active power plan", missing));
  // Windows allocates the GUID and hands over ownership, so it has to be released with LocalFree.
  GUID* guid = nullptr;
  DWORD status = fn(nullptr, &guid);
  if (status != 0) return fail(step_failed("read active power plan", status));
  // The text is made before the GUID is freed. A success that leaves the pointer null gives the
  // text of an all-zero GUID instead of an error.
  std::string text = guid ? written(*guid) : written(GUID{});
  if (guid) LocalFree(guid);
  return text;
}

// Asks only for the length of the plan's friendly name: with no buffer passed, status 0 means
// Windows knows the plan. Malformed text, a missing function and any other status give false too,
// so false can also mean that the question could not be asked.
bool scheme_exists(std::string_view plan) {
  auto guid = parse(plan);
  if (!guid) return false;
  auto [fn, missing] = plan_function<PowerReadFriendlyNameFn>(kFriendly);
  if (!fn) return false;
  DWORD size = 0;
  return fn(nullptr, &*guid, nullptr, nullptr, nullptr, &size) == 0;
}

// A bad GUID returns the parser's own error, while a missing function and a refusal by Windows
// both name the step "switch power plan".
Status set_active_scheme(std::string_view plan) {
  auto guid = parse(plan);
  if (!guid) return fail(guid.error());
  auto [fn, missing] = plan_function<PowerSetActiveSchemeFn>(kSetActive);
  if (!fn) return fail(step_failed("switch power plan", missing));
  DWORD status = fn(nullptr, &*guid);
  if (status != 0) return fail(step_failed("switch power plan", status));
  return {};
}

// Reads the value for mains power first, then the one for battery. Both must succeed: when the
// second fails, the first is dropped and the caller gets only the error.
Result<PowerValues> read_power_setting(std::string_view plan, std::string_view subgroup,
                                       std::string_view setting) {
  auto ids = parse_setting(plan, subgroup, setting);
  if (!ids) return fail(ids.error());
  auto& [p, sub, set] = *ids;
  auto [read_ac, ac_missing] = plan_function<PowerReadValueIndexFn>(kReadAc);
  if (!read_ac) return fail(step_failed("read power setting", ac_missing));
  PowerValues values;
  DWORD v = 0;
  DWORD status = read_ac(nullptr, &p, &sub, &set, &v);
  if (status != 0) return fail(step_failed("read power setting", status));
  values.ac = v;
  auto [read_dc, dc_missing] = plan_function<PowerReadValueIndexFn>(kReadDc);
  if (!read_dc) return fail(step_failed("read power setting", dc_missing));
  // Both reads share v, so it is cleared to keep the AC value from passing as the DC one.
  v = 0;
  status = read_dc(nullptr, &p, &sub, &set, &v);
  if (status != 0) return fail(step_failed("read power setting", status));
  values.dc = v;
  return values;
}

// Stores the AC value and then the DC value in the plan. The two writes are separate, so an error
// from the DC step leaves the new AC value stored. Windows applies changes to the active plan once
// that plan is set active again, which is left to the caller.
Status write_power_setting(std::string_view plan, std::string_view subgroup,
                           std::string_view setting, std::uint32_t ac, std::uint32_t dc) {
  auto ids = parse_setting(plan, subgroup, setting);
  if (!ids) return fail(ids.error());
  auto& [p, sub, set] = *ids;
  auto [write_ac, ac_missing] = plan_function<PowerWriteValueIndexFn>(kWriteAc);
  if (!write_ac) return fail(step_failed("write power setting", ac_missing));
  DWORD status = write_ac(nullptr, &p, &sub, &set, ac);
  if (status != 0) return fail(step_failed("write power setting", status));
  auto [write_dc, dc_missing] = plan_function<PowerWriteValueIndexFn>(kWriteDc);
  if (!write_dc) return fail(step_failed("write power setting", dc_missing));
  status = write_dc(nullptr, &p, &sub, &set, dc);
  if (status != 0) return fail(step_failed("write power setting", status));
  return {};
}

// Gives the GUID text of the mode in effect. The error carries the bare status number instead of a
// system message: status 5 reads "read power mode failed (5)".
Result<std::string> power_mode() {
  auto fn = overlay_function<PowerGetEffectiveOverlaySchemeFn>(kGetOverlay);
  if (!fn) return fail(fn.error());
  GUID guid{};
  DWORD status = (*fn)(&guid);
  if (status != 0) return fail(fmt::format("read power mode failed ({})", status));
  return written(guid);
}

// Only the form of the GUID is checked here; whether it names a known mode is left to Windows,
// whose status comes back in the error.
Status set_power_mode(std::string_view mode) {
  auto guid = parse(mode);
  if (!guid) return fail(guid.error());
  auto fn = overlay_function<PowerSetActiveOverlaySchemeFn>(kSetOverlay);
  if (!fn) return fail(fn.error());
  DWORD status = (*fn)(&*guid);
  if (status != 0) return fail(fmt::format("change power mode failed ({})", status));
  return {};
}

}  // namespace vorflux::win
