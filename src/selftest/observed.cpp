/*
 * Reads the setting behind an action from the machine and prints such readings for the report.
 * std::visit picks the branch by the action's type, and the result is a variant that can be
 * compared with ==. A caller reads a list before a change and again after its undo; equal lists
 * mean the settings are back. Failed reads turn into fixed values, so the comparison needs no
 * error path.
 */
#include "selftest/observed.hpp"

#include <limits>

#include "catalog/debug_text.hpp"
#include "selftest/printed.hpp"

namespace vorflux {

ObservedValue read_back_action(SystemOps& ops, const Action& action) {
  return std::visit(
      [&](const auto& a) -> ObservedValue {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, action::Registry> || std::is_same_v<A, action::RegistryField>) {
          // A field edit is read back as the whole value it lives in.
          auto r = ops.reg_read(a.key, a.name);
          // A failed read and a missing value both end up as no data, so they compare equal.
          return observed::Reg{r ? *r : std::nullopt};
        } else if constexpr (std::is_same_v<A, action::PowerScheme>) {
          auto r = ops.active_scheme();
          return observed::Scheme{r ? *r : std::string()};
        } else if constexpr (std::is_same_v<A, action::PowerSetting>) {
          // The setting is read in the plan active now, and the plan is stored with it. If another
          // plan is active at the second reading, the values differ even when both numbers match.
          auto plan = ops.active_scheme();
          observed::Power p;
          p.plan = plan ? *plan : std::string();
          // Set before the read, so a failure leaves both numbers at the marker.
          p.ac = p.dc = std::numeric_limits<std::uint32_t>::max();
          if (auto v = ops.read_power_setting(p.plan, a.subgroup, a.setting)) {
            p.ac = v->ac;
            p.dc = v->dc;
          }
          return p;
        } else if constexpr (std::is_same_v<A, action::MouseAcceleration>) {
          auto r = ops.mouse_params();
          return observed::Mouse{r ? *r : MouseParams{-1, -1, -1}};
        } else {
          // Other action types are not read back: None equals None, so they never count as
          // unrestored.
          return observed::None{};
        }
      },
      action);
}

// Keeps the order of the actions, which lets two lists be compared position by position.
std::vector<ObservedValue> read_back_actions(SystemOps& ops, const std::vector<Action>& actions) {
  std::vector<ObservedValue> values;
  values.reserve(actions.size());
  for (const Action& a : actions) values.push_back(read_back_action(ops, a));
  return values;
}

// Appends to out without clearing it, so the list form can build its text in one string.
void observed_value_debug_text(std::string& out, const ObservedValue& value) {
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, observed::Reg>) {
          out += v.data ? "Reg(Some(" + reg_data_debug_text(*v.data) + "))" : "Reg(None)";
        } else if constexpr (std::is_same_v<V, observed::Scheme>) {
          out += "Scheme(" + printed::text(v.plan) + ")";
        } else if constexpr (std::is_same_v<V, observed::Power>) {
          out += "Power(" + printed::text(v.plan) + ", (" + std::to_string(v.ac) + ", " +
                 std::to_string(v.dc) + "))";
        } else if constexpr (std::is_same_v<V, observed::Mouse>) {
          out += "Mouse(" + printed::value(v.params) + ")";
        } else {
          out += "None";
        }
      },
      value);
}

std::string observed_value_debug_text(const ObservedValue& value) {
  std::string out;
  observed_value_debug_text(out, value);
  return out;
}

std::string observed_list_debug_text(const std::vector<ObservedValue>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    observed_value_debug_text(out, values[i]);
  }
  return out + "]";
}

}  // namespace vorflux
