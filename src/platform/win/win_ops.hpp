/*
 * Declares the class that puts the Windows functions behind the SystemOps interface, and the
 * factory that hands it out. Callers hold the shared SystemOps pointer and reach the overrides
 * through virtual calls. Operations that return Result or Status can carry an error text and are
 * marked nodiscard, so dropping a failure draws a compiler warning. The rest return plain values,
 * where a failure can show only as a false, empty or default result.
 */
#pragma once
// WinOps: the Windows implementation of SystemOps. It has no state (the CPU
// topology is computed once per process), so one object may be shared by
// every thread.
#include <memory>

#include "platform/system_ops.hpp"

namespace vorflux {

class WinOps final : public SystemOps {
 public:
  // Two layers: the Result tells whether the read worked, the optional inside it whether there is
  // a value, so test both before using the data.
  [[nodiscard]] Result<std::optional<RegData>> reg_read(std::string_view key,
                                                        std::string_view name) override;
  [[nodiscard]] Status reg_write(std::string_view key, std::string_view name,
                                 const RegData& data) override;
  [[nodiscard]] Status reg_delete(std::string_view key, std::string_view name) override;
  std::vector<std::string> reg_subkeys(std::string_view key) override;
  [[nodiscard]] Result<std::string> active_scheme() override;
  bool scheme_exists(std::string_view plan) override;
  [[nodiscard]] Status set_active_scheme(std::string_view plan) override;
  [[nodiscard]] Result<PowerValues> read_power_setting(std::string_view plan,
                                                       std::string_view subgroup,
                                                       std::string_view setting) override;
  // Takes the ac and dc values together; to change one alone, read the pair first and pass the
  // other back.
  [[nodiscard]] Status write_power_setting(std::string_view plan, std::string_view subgroup,
                                           std::string_view setting, std::uint32_t ac,
                                           std::uint32_t dc) override;
  [[nodiscard]] Result<MouseParams> mouse_params() override;
  [[nodiscard]] Status set_mouse_params(const MouseParams& params) override;
  [[nodiscard]] Result<std::vector<ProcessEntry>> list_processes() override;
  bool process_alive(std::uint32_t pid) override;
  [[nodiscard]] Result<PriorityClass> priority_of(std::uint32_t pid) override;
  [[nodiscard]] Status set_priority(std::uint32_t pid, PriorityClass cls) override;
  [[nodiscard]] Status set_power_throttling(std::uint32_t pid,
                                            std::optional<bool> throttle) override;
  [[nodiscard]] Status keep_awake_request(bool on) override;
  [[nodiscard]] Result<std::uint64_t> free_memory() override;
  [[nodiscard]] Status purge_standby_list() override;
  std::optional<ForegroundApp> foreground_app() override;
  // Three answers: true, false, or no value when it cannot tell, so a plain test of the optional
  // does not give the answer.
  std::optional<bool> uses_3d_api(std::uint32_t pid) override;
  [[nodiscard]] Result<std::string> power_mode() override;
  [[nodiscard]] Status set_power_mode(std::string_view mode) override;
  std::vector<CpuSetInfo> system_cpu_sets() override;
  [[nodiscard]] Result<std::vector<std::uint32_t>> process_cpu_sets(std::uint32_t pid) override;
  [[nodiscard]] Status set_process_cpu_sets(std::uint32_t pid,
                                            std::span<const std::uint32_t> ids) override;
  OwnUsage own_usage() override;
  SystemInfo system_info() override;
  std::optional<IconImage> exe_icon(std::string_view exe_path, std::uint32_t size) override;
};

std::shared_ptr<SystemOps> make_win_ops();

}  // namespace vorflux
