#pragma once
// WinOps: the Windows implementation of SystemOps. It has no state (the CPU
// topology is computed once per process), so one object may be shared by
// every thread.
#include <memory>

#include "platform/system_ops.hpp"

namespace vorflux {

class WinOps final : public SystemOps {
 public:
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
  Status set_power_mode(std::string_view mode) override;
  std::vector<CpuSetInfo> system_cpu_sets() override;
  Result<std::vector<std::uint32_t>> process_cpu_sets(std::uint32_t pid) override;
  Status set_process_cpu_sets(std::uint32_t pid, std::span<const std::uint32_t> ids) override;
  OwnUsage own_usage() override;
  SystemInfo system_info() override;
  std::optional<IconImage> exe_icon(std::string_view exe_path, std::uint32_t size) override;
};

std::shared_ptr<SystemOps> make_win_ops();

}  // namespace vorflux
