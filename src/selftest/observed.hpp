#pragma once
// A setting read back from the machine, one per action of a tweak, so the
// self-test can compare what was there before a tweak with what is there
// after its undo.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "catalog/records.hpp"
#include "platform/system_ops.hpp"

namespace vorflux {

namespace observed {
struct Reg {
  std::optional<RegData> data;  // none: no such key or value
  bool operator==(const Reg&) const = default;
};
struct Scheme {
  std::string plan;
  bool operator==(const Scheme&) const = default;
};
struct Power {
  std::string plan;
  std::uint32_t ac = 0;
  std::uint32_t dc = 0;
  bool operator==(const Power&) const = default;
};
struct Mouse {
  MouseParams params{};
  bool operator==(const Mouse&) const = default;
};
struct None {
  bool operator==(const None&) const = default;
};
}  // namespace observed

// Equality is the members' equality: texts compared exactly, registry data
// by kind and content (raw data by type number and bytes).
using ObservedValue =
    std::variant<observed::Reg, observed::Scheme, observed::Power, observed::Mouse, observed::None>;

// Reads the setting an action changes. Never fails: a registry value that
// cannot be read is absent, an unreadable plan is "", unreadable power
// values are 4294967295, unreadable mouse parameters -1.
ObservedValue read_back_action(SystemOps& ops, const Action& action);
std::vector<ObservedValue> read_back_actions(SystemOps& ops, const std::vector<Action>& actions);

// Reg(Some(Dword(1))), Scheme("..."), Power("...", (100, 100)), Mouse([6, 10, 1]), None.
void observed_value_debug_text(std::string& out, const ObservedValue& value);
std::string observed_value_debug_text(const ObservedValue& value);
// [.., ..] of the printed forms.
std::string observed_list_debug_text(const std::vector<ObservedValue>& values);

}  // namespace vorflux
