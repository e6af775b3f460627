/*
 * Defines the data a catalog text is read into: a Catalog lists presets and tweaks, and a Tweak
 * carries its conditions as enums and its effects as a list of Action variants. Enums and their
 * word arrays are tied only by position, since word() uses the enum value as an index, so both
 * must change together. The records have no behaviour beyond holding and comparing values.
 * Variants tell their alternatives apart by index, which makes the order of the alternatives part
 * of their meaning.
 */
#pragma once
// Records and value sets of the tweak catalog. Every record is a plain value:
// copying one copies all of its texts and lists.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorflux {

enum class Scope { persistent, session };
enum class Risk { low, medium, high };
enum class FormFactor { any, desktop, laptop };
enum class CpuKind { any, split_cache, hybrid };

// Ordered from lowest to highest; compare by this order, never by the
// Windows priority-class numbers.
enum class PriorityClass { idle, below_normal, normal, above_normal, high };

enum class CpuSetPreference { largest_cache, performance_cores };

enum class Genre { shooter, moba, strategy, open_world, racing, sandbox, mmo, casual };

// The text names of each value set, in the order of its values: the words
// of the catalog, the known-games list, the Steam genre table and the JSON
// stores.
inline constexpr std::string_view scope_words[] = {"persistent", "session"};
inline constexpr std::string_view risk_words[] = {"low", "medium", "high"};
inline constexpr std::string_view form_factor_words[] = {"any", "desktop", "laptop"};
inline constexpr std::string_view cpu_kind_words[] = {"any", "split_cache", "hybrid"};
inline constexpr std::string_view priority_class_words[] = {"idle", "below_normal", "normal",
                                                            "above_normal", "high"};
inline constexpr std::string_view cpu_set_preference_words[] = {"largest_cache",
                                                                "performance_cores"};
// The array takes its size from the words listed, so the compiler does not notice a Genre left
// without one. Racing has the value 4 and so needs the fifth word; a new genre goes at the same
// position in both lists.
inline constexpr std::string_view genre_words[] = {"shooter", "moba",    "strategy", "open_world",
                                                   "racing",  "sandbox", "mmo",      "casual"};

// The enum value is the index: Risk::medium is 1 and gives risk_words[1], "medium". There is no
// range check, so the argument must be one of the named values. The returned view points at a
// literal and stays valid for the whole run.
constexpr std::string_view word(Scope v) { return scope_words[static_cast<int>(v)]; }
constexpr std::string_view word(Risk v) { return risk_words[static_cast<int>(v)]; }
constexpr std::string_view word(FormFactor v) { return form_factor_words[static_cast<int>(v)]; }
constexpr std::string_view word(CpuKind v) { return cpu_kind_words[static_cast<int>(v)]; }
constexpr std::string_view word(PriorityClass v) { return priority_class_words[static_cast<int>(v)]; }
constexpr std::string_view word(CpuSetPreference v) {
  return cpu_set_preference_words[static_cast<int>(v)];
}
constexpr std::string_view word(Genre v) { return genre_words[static_cast<int>(v)]; }

// Registry data: REG_DWORD, REG_SZ, or any other type kept byte for byte.
struct RegDword {
  std::uint32_t value = 0;
  bool operator==(const RegDword&) const = default;
};
struct RegSz {
  std::string value;
  bool operator==(const RegSz&) const = default;
};
// Equality needs the same type number and the same bytes. RegData compares the alternative first,
// so a RegRaw holding the four bytes of a number never equals a RegDword with that number.
struct RegRaw {
  std::uint32_t ty = 0;
  std::vector<std::uint8_t> data;
  bool operator==(const RegRaw&) const = default;
};
using RegData = std::variant<RegDword, RegSz, RegRaw>;

namespace action {
struct Registry {
  std::string key;
  std::string name;
  // Starts as RegDword 0, the first alternative, so a value that was never set looks just like a
  // real dword 0.
  RegData value;
  bool operator==(const Registry&) const = default;
};
struct PowerScheme {
  std::string scheme;
  bool operator==(const PowerScheme&) const = default;
};
struct PowerSetting {
  std::string subgroup;
  std::string setting;
  std::uint32_t ac = 0;
  // Empty means no value was given, which stays distinct from a given 0; ac cannot make that
  // distinction.
  std::optional<std::uint32_t> dc;
  bool operator==(const PowerSetting&) const = default;
};
struct MouseAcceleration {
  bool enabled = false;
  bool operator==(const MouseAcceleration&) const = default;
};
struct GamePriority {
  // The trailing underscore is needed because class is a C++ keyword.
  PriorityClass class_ = PriorityClass::normal;  // "class" in the catalog text
  bool operator==(const GamePriority&) const = default;
};
struct GamePowerThrottlingOff {
  // With no members, two of these are always equal, so comparing such Actions comes down to the
  // variant index.
  bool operator==(const GamePowerThrottlingOff&) const = default;
};
struct KeepAwake {
  bool operator==(const KeepAwake&) const = default;
};
struct BackgroundPriority {
  PriorityClass class_ = PriorityClass::normal;  // "class" in the catalog text
  std::vector<std::string> processes;
  bool operator==(const BackgroundPriority&) const = default;
};
struct StandbyPurge {
  std::uint64_t below_free_mb = 0;
  bool operator==(const StandbyPurge&) const = default;
};
struct PowerOverlay {
  std::string overlay;
  bool operator==(const PowerOverlay&) const = default;
};
struct GpuPreference {
  std::uint32_t value = 0;
  bool operator==(const GpuPreference&) const = default;
};
struct GameCpuSets {
  CpuSetPreference prefer = CpuSetPreference::largest_cache;
  bool operator==(const GameCpuSets&) const = default;
};
struct RegistryField {
  std::string key;
  std::string name;
  std::string field;
  // Plain text here, unlike the typed RegData in Registry.
  std::string value;
  bool operator==(const RegistryField&) const = default;
};
}  // namespace action

// The 13 action kinds, in their fixed order (the variant index is the number).
using Action = std::variant<action::Registry, action::PowerScheme, action::PowerSetting,
                            action::MouseAcceleration, action::GamePriority,
                            action::GamePowerThrottlingOff, action::KeepAwake,
                            action::BackgroundPriority, action::StandbyPurge,
                            action::PowerOverlay, action::GpuPreference, action::GameCpuSets,
                            action::RegistryField>;

struct PresetDef {
  std::string id;
  std::string title;
  std::string summary;
  bool operator==(const PresetDef&) const = default;
};

struct Tweak {
  std::string id;
  std::string title;
  std::string summary;
  std::string detail;
  // read_fields leaves the target of an absent optional key untouched, so a default here is what
  // such a record ends up with. Changing one changes the meaning of texts that omit the key.
  Scope scope = Scope::persistent;
  Risk risk = Risk::low;
  bool reboot = false;
  std::vector<std::string> presets;
  std::vector<Genre> genres;
  FormFactor form = FormFactor::any;
  // As a lower bound, 0 excludes nothing, because the type is unsigned.
  std::uint32_t min_build = 0;
  CpuKind cpu = CpuKind::any;
  std::vector<std::string> sources;
  std::vector<Action> actions;
  // Compares every text and list, and lists by order too: genres {moba, mmo} and {mmo, moba} make
  // two tweaks unequal.
  bool operator==(const Tweak&) const = default;
};

struct Catalog {
  std::vector<PresetDef> preset;
  // Nothing in the type keeps ids unique; a vector holds repeated entries as they come.
  std::vector<Tweak> tweak;
  bool operator==(const Catalog&) const = default;
};

namespace tweak_states {
// As the first alternative of TweakState, this is what a default-constructed state holds, so set
// the state explicitly before using it.
struct Applied {
  bool operator==(const Applied&) const = default;
};
struct AlreadySet {
  bool operator==(const AlreadySet&) const = default;
};
struct NotApplied {
  bool operator==(const NotApplied&) const = default;
};
struct ChangedOutside {
  bool operator==(const ChangedOutside&) const = default;
};
struct Session {
  bool operator==(const Session&) const = default;
};
struct Unavailable {
  // Takes part in equality: two Unavailable states with different reasons differ. To test only the
  // kind, ask the variant which alternative it holds.
  std::string reason;
  bool operator==(const Unavailable&) const = default;
};
}  // namespace tweak_states

using TweakState = std::variant<tweak_states::Applied, tweak_states::AlreadySet,
                                tweak_states::NotApplied, tweak_states::ChangedOutside,
                                tweak_states::Session, tweak_states::Unavailable>;

}  // namespace vorflux
