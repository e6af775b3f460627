#pragma once
// One-line printed (debug) forms of the catalog's records and value sets,
// used in a validation message and in the self-test's report:
//   GamePriority { class: AboveNormal }
//   Registry { key: "HKCU\\Software\\Microsoft\\GameBar", name: "AutoGameModeEnabled", value: Dword(1) }
//   PowerSetting { subgroup: "...", setting: "...", ac: 100, dc: None }
//   Raw { ty: 7, data: [] }, Unavailable("Laptops only"), OpenWorld
// Scope, Risk, FormFactor and CpuKind have no printed form.
#include <string>
#include <string_view>
#include <vector>

#include "catalog/records.hpp"

namespace vorflux {

std::string action_debug_text(const Action& action);
std::string reg_data_debug_text(const RegData& data);
std::string genre_debug_text(Genre genre);
std::string tweak_state_debug_text(const TweakState& state);
std::string priority_class_debug_text(PriorityClass priority);
std::string cpu_set_preference_debug_text(CpuSetPreference preference);

// A text in its printed form: between double quotes; backslash and double
// quote get a backslash in front, tab, CR, LF and NUL print as \t \r \n \0,
// every other character that does not print (controls, format characters,
// separators but the blank, private use, unassigned) and every combining
// mark as \u{hex}; everything else (non-ASCII letters too) unchanged. A byte
// that is not valid UTF-8 prints as \x{hex}.
std::string quoted_debug_text(std::string_view text);

// Deep copies (every record is a plain value; these name the copy).
Tweak clone_tweak(const Tweak& tweak);
std::vector<PresetDef> clone_presets(const std::vector<PresetDef>& presets);

}  // namespace vorflux
