#pragma once
// SystemOps: every operation on the machine that tweaks, detection and the
// self-test need, behind one interface. WinOps (platform/win/win_ops.hpp) is
// the real implementation; tests use the in-memory FakeOps
// (tests/support/fake_ops.hpp).
//
// Holders share one object through std::shared_ptr<SystemOps>. It keeps no
// state of its own (apart from the CPU topology, computed once), so every
// operation may be called from any thread at any time.
//
// Error texts (the string of a failed Result/Status) follow two shapes:
//   "{step} failed ({code})"   a fixed step name and the Windows status code
//                              as an unsigned decimal number, e.g.
//                              "open registry key failed (5)";
//   "{prefix}: {message}"      a fixed lower-case prefix and the system's
//                              message for the thread's last error, e.g.
//                              "cannot change priority: Access is denied."
// A few operations return the system message alone (noted below).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/records.hpp"
#include "util/result.hpp"

namespace vorflux {

// The foreground application (foreground_app).
struct ForegroundApp {
  std::string exe_path;   // full path of the executable, drive-letter form, UTF-8
  std::uint32_t pid = 0;
  float coverage = 0;     // share of the window's monitor covered by the window, 0..1
  bool fullscreen = false;  // the window's rectangle covers the whole monitor
  bool operator==(const ForegroundApp&) const = default;
};

// One running process (list_processes).
struct ProcessEntry {
  std::string exe;        // executable file name as the snapshot reports it, no folder
  std::uint32_t pid = 0;
  bool operator==(const ProcessEntry&) const = default;
};

// Machine facts on which tweak requirements depend (system_info).
struct SystemInfo {
  std::string cpu_name;     // trimmed; empty when unreadable
  std::uint32_t build = 0;  // Windows build number; 0 when unreadable
  bool laptop = false;      // the system reports a battery
  bool split_cache = false;  // choose_cpu_sets(largest_cache) picks something here
  bool hybrid = false;       // choose_cpu_sets(performance_cores) picks something here
  bool operator==(const SystemInfo&) const = default;
};

// One logical processor's CPU set (system_cpu_sets), in Windows' order.
struct CpuSetInfo {
  std::uint32_t id = 0;               // the CPU set id Windows uses
  std::uint32_t l3_kb = 0;            // level-3 cache serving it, in KB; 0 when none
  std::uint8_t llc_index = 0;         // last-level-cache index
  std::uint8_t efficiency_class = 0;  // higher is faster
  bool operator==(const CpuSetInfo&) const = default;
};

// An executable's icon (exe_icon): size x size pixels, rows top to bottom,
// 4 bytes per pixel red, green, blue, alpha (not premultiplied).
struct IconImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t size = 0;
  bool operator==(const IconImage&) const = default;
};

// This program's own usage (own_usage); a part that cannot be read is 0.
struct OwnUsage {
  std::uint64_t cpu_ms = 0;          // kernel ms + user ms, each truncated
  std::uint64_t working_set_mb = 0;  // working set bytes >> 20
  bool operator==(const OwnUsage&) const = default;
};

// The three mouse parameters: first threshold, second threshold, acceleration.
using MouseParams = std::array<std::int32_t, 3>;

// A power setting's value indexes on mains power and on battery.
struct PowerValues {
  std::uint32_t ac = 0;
  std::uint32_t dc = 0;
  bool operator==(const PowerValues&) const = default;
};

// The 29 operations, in their fixed order. Registry keys are texts that begin
// with exactly "HKCU\" or "HKLM\" (the subkey path may be empty); any other
// root fails with "unsupported registry root in {key}". GUID arguments are
// accepted in any case, with or without braces and hyphens; a malformed one
// fails with "bad GUID {text}". GUID results are lower case, 8-4-4-4-12, no
// braces. Process ids that cannot be opened fail with
// "cannot open process {pid}: {message}".
class SystemOps {
 public:
  virtual ~SystemOps() = default;

  // 1. The value, or nothing when the key or the value is missing. A REG_SZ
  //    comes back as Sz only when writing it back gives the same bytes; every
  //    other form (and REG_DWORD of a length other than 4) is Raw, so what
  //    reg_read gives, reg_write restores byte for byte.
  //    Errors: "open registry key failed (N)", "read registry value size
  //    failed (N)", "read registry value failed (N)".
  [[nodiscard]] virtual Result<std::optional<RegData>> reg_read(std::string_view key,
                                                                std::string_view name) = 0;
  // 2. Creates missing keys. Errors: "create registry key failed (N)",
  //    "write registry value failed (N)".
  [[nodiscard]] virtual Status reg_write(std::string_view key, std::string_view name,
                                         const RegData& data) = 0;
  // 3. Deletes one value (never a key); a missing key or value is success.
  //    Errors: "open registry key failed (N)", "delete registry value failed (N)".
  [[nodiscard]] virtual Status reg_delete(std::string_view key, std::string_view name) = 0;
  // 4. Subkey names in the registry's order; empty on any failure.
  virtual std::vector<std::string> reg_subkeys(std::string_view key) = 0;

  // 5. Error: "read active power plan failed (N)".
  [[nodiscard]] virtual Result<std::string> active_scheme() = 0;
  // 6. False also for a malformed GUID.
  virtual bool scheme_exists(std::string_view plan) = 0;
  // 7. Error: "switch power plan failed (N)".
  [[nodiscard]] virtual Status set_active_scheme(std::string_view plan) = 0;
  // 8. Error: "read power setting failed (N)".
  [[nodiscard]] virtual Result<PowerValues> read_power_setting(std::string_view plan,
                                                               std::string_view subgroup,
                                                               std::string_view setting) = 0;
  // 9. Writes AC then DC; does not activate the plan again (call
  //    set_active_scheme for a change of the active plan to take effect).
  //    Error: "write power setting failed (N)".
  [[nodiscard]] virtual Status write_power_setting(std::string_view plan, std::string_view subgroup,
                                                   std::string_view setting, std::uint32_t ac,
                                                   std::uint32_t dc) = 0;

  // 10. Error: "read mouse settings: {message}".
  [[nodiscard]] virtual Result<MouseParams> mouse_params() = 0;
  // 11. Broadcast, not written to the user's profile.
  //     Error: "change mouse settings: {message}".
  [[nodiscard]] virtual Status set_mouse_params(const MouseParams& params) = 0;

  // 12. Error: the system message alone.
  [[nodiscard]] virtual Result<std::vector<ProcessEntry>> list_processes() = 0;
  // 13. True while the process runs (its handle is not signalled).
  virtual bool process_alive(std::uint32_t pid) = 0;
  // 14. Realtime and unknown classes read as normal.
  //     Error: "cannot read priority of process {pid}".
  [[nodiscard]] virtual Result<PriorityClass> priority_of(std::uint32_t pid) = 0;
  // 15. Error: "cannot change priority: {message}".
  [[nodiscard]] virtual Status set_priority(std::uint32_t pid, PriorityClass cls) = 0;
  // 16. false: throttling off; true: on; nothing: the system decides.
  //     Error: "cannot change power throttling: {message}".
  [[nodiscard]] virtual Status set_power_throttling(std::uint32_t pid,
                                                    std::optional<bool> throttle) = 0;
  // 17. Keeps system and display awake; the request belongs to the calling
  //     thread, so switch it off from the same thread.
  //     Error: "cannot change sleep settings".
  [[nodiscard]] virtual Status keep_awake_request(bool on) = 0;
  // 18. Available physical memory in whole MB. Error: the system message alone.
  [[nodiscard]] virtual Result<std::uint64_t> free_memory() = 0;
  // 19. Errors: the system message alone (token, privilege lookup),
  //     "missing administrator rights: {message}",
  //     "purge standby list failed (0x{status:08x})".
  [[nodiscard]] virtual Status purge_standby_list() = 0;
  // 20. Nothing for no window, the desktop, the shell or this program itself.
  virtual std::optional<ForegroundApp> foreground_app() = 0;
  // 21. Whether the process has a 3-D API module loaded; nothing when its
  //     module list cannot be read.
  virtual std::optional<bool> uses_3d_api(std::uint32_t pid) = 0;
  // 22. Errors: "power mode is not supported on this Windows version",
  //     "read power mode failed (N)", or the system message alone.
  [[nodiscard]] virtual Result<std::string> power_mode() = 0;
  // 23. Errors: "bad GUID {text}", "power mode is not supported on this
  //     Windows version", "change power mode failed (N)", or the message alone.
  [[nodiscard]] virtual Status set_power_mode(std::string_view mode) = 0;
  // 24. A copy of the topology (empty when it cannot be read).
  virtual std::vector<CpuSetInfo> system_cpu_sets() = 0;
  // 25. The process's default CPU set ids (empty: none assigned).
  //     Error: "cannot read the game's CPU cores: {message}".
  [[nodiscard]] virtual Result<std::vector<std::uint32_t>> process_cpu_sets(std::uint32_t pid) = 0;
  // 26. An empty list clears the assignment.
  //     Error: "cannot choose the game's CPU cores: {message}".
  [[nodiscard]] virtual Status set_process_cpu_sets(std::uint32_t pid,
                                                    std::span<const std::uint32_t> ids) = 0;
  // 27. Never fails; unreadable parts are 0.
  virtual OwnUsage own_usage() = 0;
  // 28. Never fails; unreadable parts take their fallbacks.
  virtual SystemInfo system_info() = 0;
  // 29. Icon 0 of the file at `size` x `size` pixels; nothing on any failure.
  virtual std::optional<IconImage> exe_icon(std::string_view exe_path, std::uint32_t size) = 0;
};

}  // namespace vorflux
