#pragma once
// FakeOps: an in-memory SystemOps for host tests of everything above the
// platform layer. It models a registry, power plans and settings, the power
// mode, the mouse, processes (priority, throttling, CPU sets, 3-D use),
// keep-awake per thread, free memory and standby purges, the foreground app,
// the CPU topology, system facts, icons and own usage.
//
//   auto ops = std::make_shared<FakeOps>();          // share as SystemOps
//   ops->put_reg("HKCU\\Software\\X", "V", RegDword{1});
//   ops->add_process(4242, "game.exe");
//   ops->fail(FakeOp::reg_write, "write registry value failed (5)");
//   ... run the code under test with ops ...
//   EXPECT_TRUE(ops->changes.empty());               // nothing was changed
//
// Errors that the real implementation produces from its own rules use the
// same texts here: "unsupported registry root in {key}", "bad GUID {text}",
// "cannot open process {pid}: The parameter is incorrect." (unknown or exited
// process), "power mode is not supported on this Windows version" (when
// power_mode_supported is false), "read power setting failed (2)" and
// "switch power plan failed (2)" (unknown setting or plan).
//
// Failure switch: fail(op, text) makes the operation fail with `text`
// (optionally after `skip` calls that succeed, and for `times` calls only).
// Operations without an error result give their failure value instead:
// false, nothing, an empty list, zeroed usage, default SystemInfo.
//
// Call log: `calls` lists every operation called, in order; `changes` lists
// every change that was actually made to the fake machine (failed or
// injected-failure calls are not in it). `before_change`, when set, runs just
// before each change is made (without the fake's lock held), so a test can
// look at the disk at that moment.
//
// Thread safety: every operation takes the fake's mutex. Tests set the public
// state up before other threads run, or hold lock() while touching it.
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/system_ops.hpp"

namespace vorflux::testing {

// The operations, in the order of SystemOps.
enum class FakeOp {
  reg_read, reg_write, reg_delete, reg_subkeys,
  active_scheme, scheme_exists, set_active_scheme, read_power_setting, write_power_setting,
  mouse_params, set_mouse_params,
  list_processes, process_alive, priority_of, set_priority, set_power_throttling,
  keep_awake_request, free_memory, purge_standby_list, foreground_app, uses_3d_api,
  power_mode, set_power_mode,
  system_cpu_sets, process_cpu_sets, set_process_cpu_sets,
  own_usage, system_info, exe_icon,
};
inline constexpr int kFakeOpCount = 29;

// The operation's name as in SystemOps ("reg_write").
const char* fake_op_name(FakeOp op);

// One change made to the fake machine.
struct FakeCall {
  FakeOp op;
  std::string args;  // readable arguments, e.g. "HKCU\\Software\\X|V|dword 1"
  bool operator==(const FakeCall&) const = default;
};

struct FakeProcess {
  std::string exe;                   // file name, as list_processes reports it
  bool alive = true;                 // false: exited (cannot be opened any more)
  PriorityClass priority = PriorityClass::normal;
  std::optional<bool> throttling;    // nothing: the system decides
  std::vector<std::uint32_t> cpu_sets;  // default CPU sets; empty: none
  std::optional<bool> uses_3d = false;  // nothing: module list unreadable
};

// Case-insensitive (ASCII) ordering, as the registry compares names.
struct RegNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

class FakeOps : public SystemOps {
 public:
  FakeOps();

  // ---- State (public; see "Thread safety" above) ----
  // Registry: key text (normalised: no trailing '\' except after the root) to
  // its values. A key exists when it is in the map.
  std::map<std::string, std::map<std::string, RegData, RegNameLess>, RegNameLess> registry;
  // Power: plans as written GUIDs, the active one, settings by
  // power_key(plan, subgroup, setting).
  std::set<std::string> schemes;
  std::string active;
  std::map<std::string, PowerValues> power_settings;
  std::string mode;                   // the power mode overlay GUID
  bool power_mode_supported = true;
  MouseParams mouse{6, 10, 1};
  std::map<std::uint32_t, FakeProcess> processes;  // listed in pid order
  std::set<std::thread::id> awake_threads;         // threads holding keep-awake
  std::uint64_t free_mb = 8192;
  int standby_purges = 0;
  std::optional<ForegroundApp> foreground;
  std::vector<CpuSetInfo> cpu_sets;
  SystemInfo info{"Fake CPU", 22631, false, false, false};
  OwnUsage usage{120, 40};
  std::map<std::string, IconImage> icons;  // by exact path; given only at its own size

  // ---- Log ----
  std::vector<FakeOp> calls;
  std::vector<FakeCall> changes;
  std::function<void(const FakeCall&)> before_change;

  // ---- Helpers (take the lock; not logged) ----
  std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(mu_); }
  void put_reg(std::string_view key, std::string_view name, RegData data);
  std::optional<RegData> get_reg(std::string_view key, std::string_view name);
  bool has_key(std::string_view key);
  void add_process(std::uint32_t pid, std::string exe,
                   PriorityClass priority = PriorityClass::normal);
  FakeProcess& process(std::uint32_t pid);  // must exist
  void set_power_value(std::string_view plan, std::string_view subgroup, std::string_view setting,
                       PowerValues values);
  std::optional<PowerValues> power_value(std::string_view plan, std::string_view subgroup,
                                         std::string_view setting);
  bool keep_awake_active();
  // The key of power_settings: the three written GUIDs joined by '/'.
  static std::string power_key(std::string_view plan, std::string_view subgroup,
                               std::string_view setting);

  void fail(FakeOp op, std::string text = "injected failure", int skip = 0, int times = -1);
  void clear_failures();
  int call_count(FakeOp op);
  int change_count(FakeOp op);

  // Well-known plans present from the start (balanced is active).
  static constexpr const char* kBalanced = "381b4222-f694-41f0-9685-ff5bb260df2e";
  static constexpr const char* kHighPerformance = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
  static constexpr const char* kPowerSaver = "a1841308-3541-4fab-bc81-f71556f20b4a";
  static constexpr const char* kNoProcessMessage = "The parameter is incorrect.";

  // ---- SystemOps ----
  Result<std::optional<RegData>> reg_read(std::string_view key, std::string_view name) override;
  Status reg_write(std::string_view key, std::string_view name, const RegData& data) override;
  Status reg_delete(std::string_view key, std::string_view name) override;
  std::vector<std::string> reg_subkeys(std::string_view key) override;
  Result<std::string> active_scheme() override;
  bool scheme_exists(std::string_view plan) override;
  Status set_active_scheme(std::string_view plan) override;
  Result<PowerValues> read_power_setting(std::string_view plan, std::string_view subgroup,
                                         std::string_view setting) override;
  Status write_power_setting(std::string_view plan, std::string_view subgroup,
                             std::string_view setting, std::uint32_t ac,
                             std::uint32_t dc) override;
  Result<MouseParams> mouse_params() override;
  Status set_mouse_params(const MouseParams& params) override;
  Result<std::vector<ProcessEntry>> list_processes() override;
  bool process_alive(std::uint32_t pid) override;
  Result<PriorityClass> priority_of(std::uint32_t pid) override;
  Status set_priority(std::uint32_t pid, PriorityClass cls) override;
  Status set_power_throttling(std::uint32_t pid, std::optional<bool> throttle) override;
  Status keep_awake_request(bool on) override;
  Result<std::uint64_t> free_memory() override;
  Status purge_standby_list() override;
  std::optional<ForegroundApp> foreground_app() override;
  std::optional<bool> uses_3d_api(std::uint32_t pid) override;
  Result<std::string> power_mode() override;
  Status set_power_mode(std::string_view overlay) override;
  std::vector<CpuSetInfo> system_cpu_sets() override;
  Result<std::vector<std::uint32_t>> process_cpu_sets(std::uint32_t pid) override;
  Status set_process_cpu_sets(std::uint32_t pid, std::span<const std::uint32_t> ids) override;
  OwnUsage own_usage() override;
  SystemInfo system_info() override;
  std::optional<IconImage> exe_icon(std::string_view exe_path, std::uint32_t size) override;

 private:
  struct FailRule {
    std::string text;
    int skip = 0;
    int times = -1;
  };
  // Logs the call; gives the injected error when the switch fires.
  std::optional<std::string> enter(FakeOp op);
  // Runs before_change (unlocked) and logs the change.
  void change(std::unique_lock<std::mutex>& held, FakeOp op, std::string args);
  Result<FakeProcess*> open(std::uint32_t pid);

  std::mutex mu_;
  std::map<FakeOp, FailRule> failures_;
};

}  // namespace vorflux::testing
