/*
 * Keeps a pretend Windows in memory: registry, power plans, mouse, processes and CPU sets that
 * tests fill and inspect while other code calls it. An operation takes the lock, passes through
 * enter(), which logs the call and may fail it, checks its arguments, and if it alters state
 * announces that through change() before storing the new value. change() can drop the lock to run
 * a test's hook, so anything looked up earlier must be looked up again afterwards. Helpers such as
 * put_reg and add_process skip both steps, so test setup leaves no trace in the counts.
 */
#include "support/fake_ops.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "platform/guid.hpp"
#include "platform/registry_data.hpp"
#include "util/exe_key.hpp"

namespace vorflux::testing {
namespace {

// Indexed by the value of FakeOp, so the order here must match the enumerators. A missing name at
// the end would leave a null pointer in the array.
constexpr const char* kOpNames[kFakeOpCount] = {
    "reg_read", "reg_write", "reg_delete", "reg_subkeys",
    "active_scheme", "scheme_exists", "set_active_scheme", "read_power_setting",
    "write_power_setting", "mouse_params", "set_mouse_params",
    "list_processes", "process_alive", "priority_of", "set_priority", "set_power_throttling",
    "keep_awake_request", "free_memory", "purge_standby_list", "foreground_app", "uses_3d_api",
    "power_mode", "set_power_mode",
    "system_cpu_sets", "process_cpu_sets", "set_process_cpu_sets",
    "own_usage", "system_info", "exe_icon",
};

// "HKCU\A\B\" -> "HKCU\A\B"; the root keeps its backslash.
std::string normal_key(std::string_view key) {
  std::string k(key);
  while (k.size() > 5 && k.back() == '\\') k.pop_back();
  return k;
}

// The numbers with "," between them. (fmt::join of integers draws a false
// -Wstringop-overflow from g++ 12 once fmt's own checks are compiled in.)
template <class Range>
std::string comma_list(const Range& values) {
  std::string out;
  bool first = true;
  for (const auto& v : values) {
    if (!first) out += ',';
    first = false;
    out += fmt::format("{}", v);
  }
  return out;
}

// Text for the change log: a dword of 1 gives "dword 1", and a raw value of type 3 with bytes 1
// and 2 gives "raw 3 [1,2]".
std::string data_text(const RegData& data) {
  if (const auto* d = std::get_if<RegDword>(&data)) return fmt::format("dword {}", d->value);
  if (const auto* s = std::get_if<RegSz>(&data)) return fmt::format("sz {}", s->value);
  const auto& r = std::get<RegRaw>(data);
  return fmt::format("raw {} [{}]", r.ty, comma_list(r.data));
}

const char* class_name(PriorityClass c) {
  switch (c) {
    case PriorityClass::idle: return "idle";
    case PriorityClass::below_normal: return "below_normal";
    case PriorityClass::normal: return "normal";
    case PriorityClass::above_normal: return "above_normal";
    case PriorityClass::high: return "high";
  }
  // Reached only by a value outside the named classes; the switch has no default, so compilers can
  // warn when a new class is not handled.
  return "?";
}

}  // namespace

const char* fake_op_name(FakeOp op) {
  auto i = static_cast<int>(op);
  return i >= 0 && i < kFakeOpCount ? kOpNames[i] : "?";
}

// Names that differ only in ASCII case compare as equal, so a map ordered this way holds one entry
// for "Run" and "RUN".
bool RegNameLess::operator()(const std::string& a, const std::string& b) const {
  return ascii_lower(a) < ascii_lower(b);
}

// A fresh fake knows three plans, with kBalanced active. A test that switches to another plan must
// add it to schemes first.
FakeOps::FakeOps() {
  schemes = {kBalanced, kHighPerformance, kPowerSaver};
  active = kBalanced;
  mode = "00000000-0000-0000-0000-000000000000";
}

// ---- helpers ----

void FakeOps::put_reg(std::string_view key, std::string_view name, RegData data) {
  auto held = lock();
  // Creates the key if needed, but not its parents, unlike reg_write. reg_subkeys on a parent
  // below the root therefore stays empty until that parent has an entry of its own.
  registry[normal_key(key)][std::string(name)] = std::move(data);
}

std::optional<RegData> FakeOps::get_reg(std::string_view key, std::string_view name) {
  auto held = lock();
  auto k = registry.find(normal_key(key));
  if (k == registry.end()) return std::nullopt;
  auto v = k->second.find(std::string(name));
  if (v == k->second.end()) return std::nullopt;
  return v->second;
}

bool FakeOps::has_key(std::string_view key) {
  auto held = lock();
  return registry.contains(normal_key(key));
}

void FakeOps::add_process(std::uint32_t pid, std::string exe, PriorityClass priority) {
  auto held = lock();
  FakeProcess p;
  p.exe = std::move(exe);
  p.priority = priority;
  // Replaces the whole entry if the pid is already there, so earlier throttling or CPU set values
  // are lost.
  processes[pid] = std::move(p);
}

// Hands out the stored entry itself, without taking the lock; at() throws std::out_of_range for a
// pid that was not added.
FakeProcess& FakeOps::process(std::uint32_t pid) { return processes.at(pid); }

std::string FakeOps::power_key(std::string_view plan, std::string_view subgroup,
                               std::string_view setting) {
  // Different spellings of one GUID must meet at the same map key. Text that is not a GUID is kept
  // as it is; read_power_setting and write_power_setting reject it before they get here.
  auto one = [](std::string_view g) {
    auto c = canonical_guid(g);
    return c ? *c : std::string(g);
  };
  return one(plan) + "/" + one(subgroup) + "/" + one(setting);
}

void FakeOps::set_power_value(std::string_view plan, std::string_view subgroup,
                              std::string_view setting, PowerValues values) {
  auto held = lock();
  power_settings[power_key(plan, subgroup, setting)] = values;
}

std::optional<PowerValues> FakeOps::power_value(std::string_view plan, std::string_view subgroup,
                                                std::string_view setting) {
  auto held = lock();
  auto it = power_settings.find(power_key(plan, subgroup, setting));
  if (it == power_settings.end()) return std::nullopt;
  return it->second;
}

bool FakeOps::keep_awake_active() {
  auto held = lock();
  return !awake_threads.empty();
}

void FakeOps::fail(FakeOp op, std::string text, int skip, int times) {
  auto held = lock();
  // Replaces any earlier rule for this operation, including what was left of its counts.
  failures_[op] = FailRule{std::move(text), skip, times};
}

void FakeOps::clear_failures() {
  auto held = lock();
  failures_.clear();
}

// Counts attempts, including those that failed; change_count sees only calls that got as far as
// change().
int FakeOps::call_count(FakeOp op) {
  auto held = lock();
  return static_cast<int>(std::count(calls.begin(), calls.end(), op));
}

int FakeOps::change_count(FakeOp op) {
  auto held = lock();
  return static_cast<int>(
      std::count_if(changes.begin(), changes.end(), [op](const FakeCall& c) { return c.op == op; }));
}

// The caller must hold the lock. The call is logged before any rule applies, and a returned text
// means the operation must fail. With skip 1 and times 2 the first call passes, the second and
// third fail, and the fourth passes again. A negative times is never counted down, so the failure
// lasts until the rule is cleared or replaced.
std::optional<std::string> FakeOps::enter(FakeOp op) {
  calls.push_back(op);
  auto it = failures_.find(op);
  if (it == failures_.end()) return std::nullopt;
  FailRule& rule = it->second;
  if (rule.skip > 0) {
    --rule.skip;
    return std::nullopt;
  }
  if (rule.times == 0) return std::nullopt;
  if (rule.times > 0) --rule.times;
  return rule.text;
}

// Runs the hook, then logs the change; the caller stores the new value only after this returns, so
// the hook still sees the old state. Changes the hook itself makes through the fake are logged
// ahead of this one.
void FakeOps::change(std::unique_lock<std::mutex>& held, FakeOp op, std::string args) {
  FakeCall call{op, std::move(args)};
  if (before_change) {
    // The hook is copied because it may replace before_change while it runs. The lock is released
    // so that it can call the fake's methods, which would otherwise deadlock on the mutex.
    auto hook = before_change;
    held.unlock();
    hook(call);
    held.lock();
  }
  changes.push_back(std::move(call));
}

// The pointer leads into the processes map, so it must not be kept across change(), where a hook
// may remove the process. A process that has ended gives the same error as an unknown pid.
Result<FakeProcess*> FakeOps::open(std::uint32_t pid) {
  auto it = processes.find(pid);
  if (it == processes.end() || !it->second.alive) {
    return vorflux::fail(fmt::format("cannot open process {}: {}", pid, kNoProcessMessage));
  }
  return &it->second;
}

// ---- registry ----

Result<std::optional<RegData>> FakeOps::reg_read(std::string_view key, std::string_view name) {
  auto held = lock();
  // The namespace is spelled out because the member fail(), which sets up failures, hides the free
  // function here.
  if (auto e = enter(FakeOp::reg_read)) return vorflux::fail(*e);
  if (auto root = parse_reg_key(key); !root) return vorflux::fail(root.error());
  auto k = registry.find(normal_key(key));
  // A missing key or value is a success holding an empty optional, so callers can tell "not there"
  // from a failed read.
  if (k == registry.end()) return std::optional<RegData>();
  auto v = k->second.find(std::string(name));
  if (v == k->second.end()) return std::optional<RegData>();
  return std::optional<RegData>(v->second);
}

Status FakeOps::reg_write(std::string_view key, std::string_view name, const RegData& data) {
  auto held = lock();
  if (auto e = enter(FakeOp::reg_write)) return vorflux::fail(*e);
  if (auto root = parse_reg_key(key); !root) return vorflux::fail(root.error());
  // The log keeps the key as the caller spelled it, while the registry is indexed by the form
  // without trailing backslashes.
  change(held, FakeOp::reg_write, fmt::format("{}|{}|{}", key, name, data_text(data)));
  std::string k = normal_key(key);
  // Creating a key creates its missing parents, as RegCreateKeyEx does.
  for (size_t cut = k.find('\\', 5); cut != std::string::npos; cut = k.find('\\', cut + 1)) {
    // The search starts at 5, past the root's backslash. For "HKCU\A\B" the next one is at 6, so
    // "HKCU\A" is created; the root itself gets no entry.
    registry[k.substr(0, cut)];
  }
  registry[k][std::string(name)] = data;
  return {};
}

Status FakeOps::reg_delete(std::string_view key, std::string_view name) {
  auto held = lock();
  if (auto e = enter(FakeOp::reg_delete)) return vorflux::fail(*e);
  if (auto root = parse_reg_key(key); !root) return vorflux::fail(root.error());
  auto k = registry.find(normal_key(key));
  // Deleting what is not there succeeds without logging a change.
  if (k == registry.end()) return {};
  auto v = k->second.find(std::string(name));
  if (v == k->second.end()) return {};
  change(held, FakeOp::reg_delete, fmt::format("{}|{}", key, name));
  // Looked up again because the hook may have removed the key, which would leave the old iterator
  // dangling. The key itself stays, even when its last value goes.
  k = registry.find(normal_key(key));
  if (k != registry.end()) k->second.erase(std::string(name));
  return {};
}

// Finds the direct children by prefix, ignoring case. For "HKCU\A", an entry "HKCU\A\B\C" yields
// "B", even if "HKCU\A\B" has no entry of its own.
std::vector<std::string> FakeOps::reg_subkeys(std::string_view key) {
  auto held = lock();
  if (enter(FakeOp::reg_subkeys)) return {};
  if (!parse_reg_key(key)) return {};
  std::string parent = normal_key(key);
  // The five-character root passes without an entry, since reg_write does not create one for it.
  if (parent.size() > 5 && !registry.contains(parent)) return {};
  std::string prefix = ascii_lower(parent.back() == '\\' ? parent : parent + "\\");
  std::vector<std::string> names;
  for (const auto& [k, values] : registry) {
    std::string lower = ascii_lower(k);
    if (!lower.starts_with(prefix) || lower.size() == prefix.size()) continue;
    std::string rest = k.substr(prefix.size());
    rest = rest.substr(0, rest.find('\\'));
    bool seen = std::any_of(names.begin(), names.end(),
                            [&](const std::string& n) { return ascii_lower(n) == ascii_lower(rest); });
    // Several deeper keys can share one child, so each name is kept once, in the spelling met
    // first.
    if (!seen) names.push_back(rest);
  }
  return names;
}

// ---- power ----

Result<std::string> FakeOps::active_scheme() {
  auto held = lock();
  if (auto e = enter(FakeOp::active_scheme)) return vorflux::fail(*e);
  return active;
}

bool FakeOps::scheme_exists(std::string_view plan) {
  auto held = lock();
  // A bool has no room for an error, so an injected failure reads as "no such plan" and its text
  // is dropped.
  if (enter(FakeOp::scheme_exists)) return false;
  auto g = canonical_guid(plan);
  return g && schemes.contains(*g);
}

Status FakeOps::set_active_scheme(std::string_view plan) {
  auto held = lock();
  if (auto e = enter(FakeOp::set_active_scheme)) return vorflux::fail(*e);
  auto g = canonical_guid(plan);
  if (!g) return vorflux::fail(g.error());
  if (!schemes.contains(*g)) return vorflux::fail("switch power plan failed (2)");
  change(held, FakeOp::set_active_scheme, *g);
  active = *g;
  return {};
}

Result<PowerValues> FakeOps::read_power_setting(std::string_view plan, std::string_view subgroup,
                                                std::string_view setting) {
  auto held = lock();
  if (auto e = enter(FakeOp::read_power_setting)) return vorflux::fail(*e);
  // Checked before the lookup, so a malformed GUID gets its own error instead of "read power
  // setting failed (2)".
  for (auto g : {plan, subgroup, setting}) {
    if (auto c = canonical_guid(g); !c) return vorflux::fail(c.error());
  }
  auto it = power_settings.find(power_key(plan, subgroup, setting));
  if (it == power_settings.end()) return vorflux::fail("read power setting failed (2)");
  return it->second;
}

Status FakeOps::write_power_setting(std::string_view plan, std::string_view subgroup,
                                    std::string_view setting, std::uint32_t ac, std::uint32_t dc) {
  auto held = lock();
  if (auto e = enter(FakeOp::write_power_setting)) return vorflux::fail(*e);
  for (auto g : {plan, subgroup, setting}) {
    if (auto c = canonical_guid(g); !c) return vorflux::fail(c.error());
  }
  std::string k = power_key(plan, subgroup, setting);
  // Logs the key in canonical form, then the AC and DC values, so tests must expect canonical
  // GUIDs here.
  change(held, FakeOp::write_power_setting, fmt::format("{}|{}|{}", k, ac, dc));
  power_settings[k] = PowerValues{ac, dc};
  return {};
}

Result<std::string> FakeOps::power_mode() {
  auto held = lock();
  if (auto e = enter(FakeOp::power_mode)) return vorflux::fail(*e);
  if (!power_mode_supported) return vorflux::fail("power mode is not supported on this Windows version");
  return mode;
}

Status FakeOps::set_power_mode(std::string_view overlay) {
  auto held = lock();
  if (auto e = enter(FakeOp::set_power_mode)) return vorflux::fail(*e);
  // The GUID is checked before support, so malformed text reports the GUID error even when power
  // modes are unsupported.
  auto g = canonical_guid(overlay);
  if (!g) return vorflux::fail(g.error());
  if (!power_mode_supported) return vorflux::fail("power mode is not supported on this Windows version");
  change(held, FakeOp::set_power_mode, *g);
  mode = *g;
  return {};
}

// ---- mouse ----

Result<MouseParams> FakeOps::mouse_params() {
  auto held = lock();
  if (auto e = enter(FakeOp::mouse_params)) return vorflux::fail(*e);
  return mouse;
}

Status FakeOps::set_mouse_params(const MouseParams& params) {
  auto held = lock();
  if (auto e = enter(FakeOp::set_mouse_params)) return vorflux::fail(*e);
  change(held, FakeOp::set_mouse_params,
         fmt::format("{},{},{}", params[0], params[1], params[2]));
  mouse = params;
  return {};
}

// ---- processes ----

Result<std::vector<ProcessEntry>> FakeOps::list_processes() {
  auto held = lock();
  if (auto e = enter(FakeOp::list_processes)) return vorflux::fail(*e);
  std::vector<ProcessEntry> out;
  for (const auto& [pid, p] : processes) {
    if (p.alive) out.push_back(ProcessEntry{p.exe, pid});
  }
  return out;
}

bool FakeOps::process_alive(std::uint32_t pid) {
  auto held = lock();
  if (enter(FakeOp::process_alive)) return false;
  auto it = processes.find(pid);
  return it != processes.end() && it->second.alive;
}

Result<PriorityClass> FakeOps::priority_of(std::uint32_t pid) {
  auto held = lock();
  if (auto e = enter(FakeOp::priority_of)) return vorflux::fail(*e);
  auto p = open(pid);
  if (!p) return vorflux::fail(p.error());
  return (*p)->priority;
}

Status FakeOps::set_priority(std::uint32_t pid, PriorityClass cls) {
  auto held = lock();
  if (auto e = enter(FakeOp::set_priority)) return vorflux::fail(*e);
  if (auto p = open(pid); !p) return vorflux::fail(p.error());
  change(held, FakeOp::set_priority, fmt::format("{}|{}", pid, class_name(cls)));
  // Opened a second time because the hook may have ended the process. In that case the change is
  // logged and the call succeeds, but nothing is set.
  if (auto p = open(pid)) (*p)->priority = cls;
  return {};
}

Status FakeOps::set_power_throttling(std::uint32_t pid, std::optional<bool> throttle) {
  auto held = lock();
  if (auto e = enter(FakeOp::set_power_throttling)) return vorflux::fail(*e);
  if (auto p = open(pid); !p) return vorflux::fail(p.error());
  // An empty throttle is logged as "system" and stored as empty, which keeps it distinct from an
  // explicit "off".
  change(held, FakeOp::set_power_throttling,
         fmt::format("{}|{}", pid, throttle ? (*throttle ? "on" : "off") : "system"));
  if (auto p = open(pid)) (*p)->throttling = throttle;
  return {};
}

Status FakeOps::keep_awake_request(bool on) {
  auto held = lock();
  if (auto e = enter(FakeOp::keep_awake_request)) return vorflux::fail(*e);
  change(held, FakeOp::keep_awake_request, on ? "on" : "off");
  // Requests belong to the calling thread, so "off" from another thread does not withdraw this
  // one. keep_awake_active() stays true while any thread is left in the set.
  if (on) awake_threads.insert(std::this_thread::get_id());
  else awake_threads.erase(std::this_thread::get_id());
  return {};
}

Result<std::uint64_t> FakeOps::free_memory() {
  auto held = lock();
  if (auto e = enter(FakeOp::free_memory)) return vorflux::fail(*e);
  return free_mb;
}

Status FakeOps::purge_standby_list() {
  auto held = lock();
  if (auto e = enter(FakeOp::purge_standby_list)) return vorflux::fail(*e);
  change(held, FakeOp::purge_standby_list, "");
  ++standby_purges;
  return {};
}

std::optional<ForegroundApp> FakeOps::foreground_app() {
  auto held = lock();
  if (enter(FakeOp::foreground_app)) return std::nullopt;
  return foreground;
}

std::optional<bool> FakeOps::uses_3d_api(std::uint32_t pid) {
  auto held = lock();
  if (enter(FakeOp::uses_3d_api)) return std::nullopt;
  auto it = processes.find(pid);
  // Empty means unknown, for a missing or ended process as well as an injected failure; false is
  // returned only from a live process's own entry.
  if (it == processes.end() || !it->second.alive) return std::nullopt;
  return it->second.uses_3d;
}

// ---- CPU sets ----

std::vector<CpuSetInfo> FakeOps::system_cpu_sets() {
  auto held = lock();
  if (enter(FakeOp::system_cpu_sets)) return {};
  return cpu_sets;
}

Result<std::vector<std::uint32_t>> FakeOps::process_cpu_sets(std::uint32_t pid) {
  auto held = lock();
  if (auto e = enter(FakeOp::process_cpu_sets)) return vorflux::fail(*e);
  auto p = open(pid);
  if (!p) return vorflux::fail(p.error());
  return (*p)->cpu_sets;
}

Status FakeOps::set_process_cpu_sets(std::uint32_t pid, std::span<const std::uint32_t> ids) {
  auto held = lock();
  if (auto e = enter(FakeOp::set_process_cpu_sets)) return vorflux::fail(*e);
  if (auto p = open(pid); !p) return vorflux::fail(p.error());
  // Copied before change() so that the logged and the stored list agree, even if the hook alters
  // the memory behind ids. Pid 42 with sets 1 and 3 logs "42|1,3"; an empty list logs "42|".
  std::vector<std::uint32_t> list(ids.begin(), ids.end());
  change(held, FakeOp::set_process_cpu_sets, fmt::format("{}|{}", pid, comma_list(list)));
  if (auto p = open(pid)) (*p)->cpu_sets = std::move(list);
  return {};
}

// ---- facts ----

OwnUsage FakeOps::own_usage() {
  auto held = lock();
  // An injected failure shows up as a value-initialised result, as this return type carries no
  // error.
  if (enter(FakeOp::own_usage)) return {};
  return usage;
}

SystemInfo FakeOps::system_info() {
  auto held = lock();
  if (enter(FakeOp::system_info)) return {};
  return info;
}

std::optional<IconImage> FakeOps::exe_icon(std::string_view exe_path, std::uint32_t size) {
  auto held = lock();
  if (enter(FakeOp::exe_icon)) return std::nullopt;
  auto it = icons.find(std::string(exe_path));
  // The size must match exactly: an icon stored at 32 is not found when 16 is asked for, and
  // nothing is scaled.
  if (it == icons.end() || it->second.size != size) return std::nullopt;
  return it->second;
}

}  // namespace vorflux::testing
