#pragma once
// Pure mappings used by the process operations.
#include <cstdint>
#include <optional>
#include <string_view>

#include "catalog/records.hpp"

namespace vorflux {

// The Windows priority class set_priority writes for a class.
std::uint32_t windows_priority_class(PriorityClass cls);

// The class priority_of reports for a Windows priority class: realtime and
// any unknown value read as normal.
PriorityClass priority_from_windows(std::uint32_t windows_class);

// The PROCESS_POWER_THROTTLING_STATE masks: false (throttling off) control 1
// state 0, true control 1 state 1, nothing (the system decides) both 0.
struct ThrottlingMasks {
  std::uint32_t control = 0;
  std::uint32_t state = 0;
  bool operator==(const ThrottlingMasks&) const = default;
};
ThrottlingMasks throttling_masks(std::optional<bool> throttle);

// ES_CONTINUOUS, with ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED when on.
std::uint32_t execution_state_flags(bool on);

// True for the seven 3-D API libraries, compared after ASCII lower-casing,
// exactly and in full ("d3d11.dll" yes, "d3d11on12.dll" no).
bool is_3d_api_module(std::string_view module_name);

}  // namespace vorflux
