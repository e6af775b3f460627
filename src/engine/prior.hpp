#pragma once
// Undo records: the value a change replaced (Prior, twelve kinds), one undo
// record of a tweak (Entry) and one of a change that belongs to a game
// executable (PerGameEntry), with their JSON form, the element format of
// journal.json, session.json and per_game.json.
//
// JSON form of a Prior: an object whose member "kind" comes first, then the
// kind's fields in the order below; an absent optional is written as null.
// Reading accepts "kind" anywhere, skips unknown members, and refuses a
// missing or repeated field (value of "registry" and old of
// "registry_field" may be absent or null).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "catalog/read.hpp"
#include "catalog/records.hpp"
#include "platform/system_ops.hpp"
#include "util/json.hpp"

namespace vorflux {

namespace prior {
struct Registry {
  std::string key;
  std::string name;
  std::optional<RegData> value;  // none: the value did not exist
  bool operator==(const Registry&) const = default;
};
struct PowerScheme {
  std::string scheme;  // the plan that was active
  bool operator==(const PowerScheme&) const = default;
};
struct PowerSetting {
  std::string scheme;  // the plan that was active
  std::string subgroup;
  std::string setting;
  std::uint32_t ac = 0;
  std::uint32_t dc = 0;
  bool operator==(const PowerSetting&) const = default;
};
struct Mouse {
  MouseParams params{};  // first threshold, second threshold, acceleration
  bool operator==(const Mouse&) const = default;
};
struct Priority {
  std::uint32_t pid = 0;
  PriorityClass class_ = PriorityClass::normal;  // "class" in JSON
  bool operator==(const Priority&) const = default;
};
struct PriorityMany {
  // Every process that was lowered, with its class before, in the order found.
  std::vector<std::pair<std::uint32_t, PriorityClass>> items;
  bool operator==(const PriorityMany&) const = default;
};
struct Throttling {
  std::uint32_t pid = 0;
  bool operator==(const Throttling&) const = default;
};
struct KeepAwake {
  bool operator==(const KeepAwake&) const = default;
};
struct Overlay {
  std::string overlay;  // the power mode in effect before
  bool operator==(const Overlay&) const = default;
};
struct CpuSets {
  std::uint32_t pid = 0;
  std::vector<std::uint32_t> ids;  // empty: the process had none
  bool operator==(const CpuSets&) const = default;
};
struct RegistryField {
  std::string key;
  std::string name;
  std::string field;
  std::optional<std::string> old;  // none: the entry was absent
  bool existed = false;            // the registry value existed at all
  bool operator==(const RegistryField&) const = default;
};
struct Nothing {
  bool operator==(const Nothing&) const = default;
};
}  // namespace prior

// The twelve kinds in their fixed order (variant index + 1 is the kind's
// number 1-12).
using Prior = std::variant<prior::Registry, prior::PowerScheme, prior::PowerSetting, prior::Mouse,
                           prior::Priority, prior::PriorityMany, prior::Throttling,
                           prior::KeepAwake, prior::Overlay, prior::CpuSets,
                           prior::RegistryField, prior::Nothing>;

// The JSON names of the kinds, in order.
inline constexpr std::string_view prior_kind_words[] = {
    "registry", "power_scheme", "power_setting", "mouse",          "priority", "priority_many",
    "throttling", "keep_awake", "overlay",       "cpu_sets",       "registry_field", "nothing"};

inline std::string_view prior_kind_name(const Prior& p) { return prior_kind_words[p.index()]; }

// Kinds bound to a process or to the moment (priority, priority_many,
// throttling, keep_awake, cpu_sets, nothing): when a failed apply is rolled
// back, their entries are dropped even when their undo failed.
bool is_passing_kind(const Prior& p);

// Records are plain values; a copy is a deep copy.
inline Prior clone_prior(const Prior& p) { return p; }

// One undo record of a tweak: the element of journal.json and session.json.
struct Entry {
  std::string tweak;
  Prior prior;
  bool operator==(const Entry&) const = default;
};

// One undo record of a change that belongs to a game executable.
struct PerGameEntry {
  std::string tweak;
  std::string exe;  // the executable's file name, ASCII-lower-cased
  Prior prior;
  bool operator==(const PerGameEntry&) const = default;
};

// ---- JSON ----

void write_prior_json(json::Writer& w, const Prior& p);
void write_entry_json(json::Writer& w, const Entry& e);
void write_entries_json(json::Writer& w, const std::vector<Entry>& entries);
void write_per_game_entry_json(json::Writer& w, const PerGameEntry& e);
void write_per_game_json(json::Writer& w, const std::vector<PerGameEntry>& entries);

// The kind named by the value of "kind": its index 0-11 into Prior.
[[nodiscard]] read::Read<std::size_t> read_prior_kind(const json::Value& v);
[[nodiscard]] read::Read<Prior> read_prior_json(const json::Value& v);
[[nodiscard]] read::Read<Entry> read_entry_json(const json::Value& v);
[[nodiscard]] read::Read<std::vector<Entry>> read_entries_json(const json::Value& v);
[[nodiscard]] read::Read<PerGameEntry> read_per_game_entry_json(const json::Value& v);
[[nodiscard]] read::Read<std::vector<PerGameEntry>> read_per_game_json(const json::Value& v);

}  // namespace vorflux
