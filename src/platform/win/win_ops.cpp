/*
 * Passes each SystemOps call straight on to a free function in the win namespace and hands back
 * its result as it came. Nothing is checked or stored here, so the argument rules and error texts
 * are those of the win functions. The factory at the end gives callers the interface, and virtual
 * dispatch leads from there to these short bodies. A new operation needs a declaration in the
 * interface, an override in WinOps and a forwarding body here.
 */
#include "platform/win/win_ops.hpp"

#include "platform/win/cpu_sets.hpp"
#include "platform/win/power.hpp"
#include "platform/win/processes.hpp"
#include "platform/win/registry.hpp"

namespace vorflux {

using std::string_view;
using std::uint32_t;

// The win:: prefix is needed here and in the forwards below: without it the name would find the
// member itself and the call would recurse without end.
Result<std::optional<RegData>> WinOps::reg_read(string_view key, string_view name) {
  return win::reg_read(key, name);
}
Status WinOps::reg_write(string_view key, string_view name, const RegData& data) {
  return win::reg_write(key, name, data);
}
Status WinOps::reg_delete(string_view key, string_view name) { return win::reg_delete(key, name); }
std::vector<std::string> WinOps::reg_subkeys(string_view key) { return win::reg_subkeys(key); }
Result<std::string> WinOps::active_scheme() { return win::active_scheme(); }
bool WinOps::scheme_exists(string_view plan) { return win::scheme_exists(plan); }
Status WinOps::set_active_scheme(string_view plan) { return win::set_active_scheme(plan); }
Result<PowerValues> WinOps::read_power_setting(string_view plan, string_view subgroup,
                                               string_view setting) {
  return win::read_power_setting(plan, subgroup, setting);
}
Status WinOps::write_power_setting(string_view plan, string_view subgroup, string_view setting,
                                   uint32_t ac, uint32_t dc) {
  return win::write_power_setting(plan, subgroup, setting, ac, dc);
}
Result<MouseParams> WinOps::mouse_params() { return win::mouse_params(); }
Status WinOps::set_mouse_params(const MouseParams& params) {
  return win::set_mouse_params(params);
}
Result<std::vector<ProcessEntry>> WinOps::list_processes() { return win::list_processes(); }
bool WinOps::process_alive(uint32_t pid) { return win::process_alive(pid); }
Result<PriorityClass> WinOps::priority_of(uint32_t pid) { return win::priority_of(pid); }
Status WinOps::set_priority(uint32_t pid, PriorityClass cls) { return win::set_priority(pid, cls); }
// The optional goes on whole, because no value is a third state beside true and false.
Status WinOps::set_power_throttling(uint32_t pid, std::optional<bool> throttle) {
  return win::set_power_throttling(pid, throttle);
}
Status WinOps::keep_awake_request(bool on) { return win::keep_awake_request(on); }
Result<std::uint64_t> WinOps::free_memory() { return win::free_memory(); }
Status WinOps::purge_standby_list() { return win::purge_standby_list(); }
std::optional<ForegroundApp> WinOps::foreground_app() { return win::foreground_app(); }
std::optional<bool> WinOps::uses_3d_api(uint32_t pid) { return win::uses_3d_api(pid); }
Result<std::string> WinOps::power_mode() { return win::power_mode(); }
Status WinOps::set_power_mode(string_view mode) { return win::set_power_mode(mode); }
// The one forward whose target has a different name.
std::vector<CpuSetInfo> WinOps::system_cpu_sets() { return win::detect_cpu_topology(); }
Result<std::vector<uint32_t>> WinOps::process_cpu_sets(uint32_t pid) {
  return win::process_cpu_sets(pid);
}
// ids is a view that owns nothing, so the caller's array must stay alive until the call returns.
Status WinOps::set_process_cpu_sets(uint32_t pid, std::span<const uint32_t> ids) {
  return win::set_process_cpu_sets(pid, ids);
}
OwnUsage WinOps::own_usage() { return win::own_usage(); }
SystemInfo WinOps::system_info() { return win::system_info(); }
std::optional<IconImage> WinOps::exe_icon(string_view exe_path, uint32_t size) {
  return win::exe_icon(exe_path, size);
}

// Each call makes a new object; the conversion to the base pointer keeps the deleter for WinOps.
std::shared_ptr<SystemOps> make_win_ops() { return std::make_shared<WinOps>(); }

}  // namespace vorflux
