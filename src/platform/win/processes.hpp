#pragma once
// Processes, memory, mouse, the foreground window, 3-D API use, own usage
// and executable icons.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/system_ops.hpp"

namespace vorflux::win {

Result<MouseParams> mouse_params();
Status set_mouse_params(const MouseParams& params);
Result<std::vector<ProcessEntry>> list_processes();
bool process_alive(std::uint32_t pid);
// process_alive through `open` (OpenProcess's shape), so a test can have a
// right refused.
using OpenProcessFn = HANDLE(WINAPI*)(DWORD access, BOOL inherit, DWORD pid);
bool process_alive_with(std::uint32_t pid, OpenProcessFn open);
Result<PriorityClass> priority_of(std::uint32_t pid);
Status set_priority(std::uint32_t pid, PriorityClass cls);
Status set_power_throttling(std::uint32_t pid, std::optional<bool> throttle);
Status keep_awake_request(bool on);
Result<std::uint64_t> free_memory();
Status purge_standby_list();
std::optional<ForegroundApp> foreground_app();
std::optional<bool> uses_3d_api(std::uint32_t pid);
OwnUsage own_usage();
std::optional<IconImage> exe_icon(std::string_view exe_path, std::uint32_t size);

}  // namespace vorflux::win
