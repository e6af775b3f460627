/*
 * Translates between the program's own priority, throttling and wake settings and the numbers
 * Windows uses for them, and recognises graphics libraries by file name. The two priority switches
 * mirror each other, so a new class needs a case in both.
 */
#include "platform/process_rules.hpp"

#include <array>

#include "util/exe_key.hpp"

namespace vorflux {

std::uint32_t windows_priority_class(PriorityClass cls) {
  switch (cls) {
    case PriorityClass::idle: return 0x40;
    case PriorityClass::below_normal: return 0x4000;
    case PriorityClass::normal: return 0x20;
    case PriorityClass::above_normal: return 0x8000;
    case PriorityClass::high: return 0x80;
  }
  // A value that matches no case gets the number of normal instead of running off the end.
  return 0x20;
}

PriorityClass priority_from_windows(std::uint32_t windows_class) {
  switch (windows_class) {
    case 0x40: return PriorityClass::idle;
    case 0x4000: return PriorityClass::below_normal;
    case 0x8000: return PriorityClass::above_normal;
    case 0x80: return PriorityClass::high;
    default: return PriorityClass::normal;
  }
}

ThrottlingMasks throttling_masks(std::optional<bool> throttle) {
  if (!throttle) return {0, 0};
  return {1, *throttle ? 1u : 0u};
}

std::uint32_t execution_state_flags(bool on) { return on ? 0x80000003u : 0x80000000u; }

bool is_3d_api_module(std::string_view module_name) {
  static constexpr std::array<std::string_view, 7> kNames = {
      "d3d9.dll", "d3d10.dll", "d3d10_1.dll", "d3d11.dll", "d3d12.dll", "vulkan-1.dll",
      "opengl32.dll"};
  // d3d9.dll has 8 characters, vulkan-1.dll and opengl32.dll 12, so other lengths are refused
  // before a lower-case copy is made.
  if (module_name.size() < 8 || module_name.size() > 12) return false;
  std::string lower = ascii_lower(module_name);
  for (auto name : kNames) {
    if (lower == name) return true;
  }
  return false;
}

}  // namespace vorflux
