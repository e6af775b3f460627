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

[[nodiscard]] Result<MouseParams> mouse_params();
[[nodiscard]] Status set_mouse_params(const MouseParams& params);
[[nodiscard]] Result<std::vector<ProcessEntry>> list_processes();
bool process_alive(std::uint32_t pid);
// process_alive through `open` (OpenProcess's shape), so a test can have a
// right refused.
using OpenProcessFn = HANDLE(WINAPI*)(DWORD access, BOOL inherit, DWORD pid);
bool process_alive_with(std::uint32_t pid, OpenProcessFn open);
[[nodiscard]] Result<PriorityClass> priority_of(std::uint32_t pid);
[[nodiscard]] Status set_priority(std::uint32_t pid, PriorityClass cls);
[[nodiscard]] Status set_power_throttling(std::uint32_t pid, std::optional<bool> throttle);
[[nodiscard]] Status keep_awake_request(bool on);
[[nodiscard]] Result<std::uint64_t> free_memory();
[[nodiscard]] Status purge_standby_list();
std::optional<ForegroundApp> foreground_app();
std::optional<bool> uses_3d_api(std::uint32_t pid);
OwnUsage own_usage();
std::optional<IconImage> exe_icon(std::string_view exe_path, std::uint32_t size);

}  // namespace vorflux::win
