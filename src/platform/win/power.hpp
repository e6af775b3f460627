/*
 * Reads and changes Windows power plans, their AC and DC setting values and the power mode. Plans,
 * subgroups, settings and modes are passed as GUID text. Failures come back in the Result or
 * Status, except from scheme_exists, which answers a plain false.
 */
#pragma once
// Power plans, power settings and the power mode.
#include <string>
#include <string_view>

#include "platform/system_ops.hpp"

namespace vorflux::win {

[[nodiscard]] Result<std::string> active_scheme();
bool scheme_exists(std::string_view plan);
[[nodiscard]] Status set_active_scheme(std::string_view plan);
[[nodiscard]] Result<PowerValues> read_power_setting(std::string_view plan,
                                                     std::string_view subgroup,
                                                     std::string_view setting);
[[nodiscard]] Status write_power_setting(std::string_view plan, std::string_view subgroup,
                                         std::string_view setting, std::uint32_t ac,
                                         std::uint32_t dc);
[[nodiscard]] Result<std::string> power_mode();
[[nodiscard]] Status set_power_mode(std::string_view mode);

}  // namespace vorflux::win
