/*
 * Prints catalog records on one line by nesting small printers. The visitors pick the branch for
 * the alternative a variant holds, Fields joins the named fields, and text values pass through
 * quoted_debug_text, so quotes, line ends and marks in them cannot break the line. The printers
 * keep no state between calls. Enum names come from tables indexed by the enum's number, so those
 * tables and the enums must change together.
 */
#include "catalog/debug_text.hpp"

#include <fmt/format.h>

#include "util/printable.hpp"
#include "util/utf8.hpp"

#include <cstdint>
#include <type_traits>

namespace vorflux {

namespace {

// Entries must stand in the order of the enum, since the printers below index with its number and
// check no bounds. An enum value without an entry would read past the end of the table.
constexpr std::string_view priority_names[] = {"Idle", "BelowNormal", "Normal", "AboveNormal",
                                               "High"};
constexpr std::string_view cpu_set_names[] = {"LargestCache", "PerformanceCores"};
constexpr std::string_view genre_names[] = {"Shooter", "Moba",    "Strategy", "OpenWorld",
                                            "Racing",  "Sandbox", "Mmo",      "Casual"};

// Field-by-field printing of the records with named fields.
class Fields {
 public:
  explicit Fields(std::string_view name) : out_(name) {}
  // Appends the value as given, without quoting, so callers pass texts through text() first.
  // Returning the object lets calls be chained: name A with fields x and y prints as A { x: 1, y:
  // 2 }.
  Fields& field(std::string_view name, std::string_view printed) {
    // The opening brace waits for the first field, so a record without fields prints as its bare
    // name.
    out_ += first_ ? " { " : ", ";
    first_ = false;
    out_ += name;
    out_ += ": ";
    out_ += printed;
    return *this;
  }
  // Call this once, as the last step: it moves the buffer out, and the object holds no usable text
  // afterwards. The closing brace is added only if a field has opened one.
  std::string done() {
    if (!first_) out_ += " }";
    return std::move(out_);
  }

 private:
  std::string out_;
  bool first_ = true;
};

std::string text(std::string_view s) { return quoted_debug_text(s); }
std::string number(std::uint64_t n) { return fmt::format("{}", n); }
std::string boolean(bool b) { return b ? "true" : "false"; }

// The separator goes in front of every item but the first, so an empty list prints as [] and two
// items as ["a.exe", "b.exe"].
std::string text_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += text(items[i]);
  }
  return out + "]";
}

}  // namespace

std::string quoted_debug_text(std::string_view s) {
  std::string out = "\"";
  // The loop header has no step, because characters differ in length: each path through the body
  // moves i on itself.
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    std::size_t len = utf8::decode(s, i, cp);
    // A length of 0 marks a byte that starts no valid character. It is printed by its value, 0xFF
    // as \x{ff}, and skipped alone, so the loop moves on and the next byte gets its own chance.
    if (len == 0) {
      // In the format text a doubled brace stands for one literal brace, and the inner pair is the
      // placeholder for the hex number.
      out += fmt::format("\\x{{{:x}}}", static_cast<unsigned char>(s[i]));
      ++i;
      continue;
    }
    switch (cp) {
      case U'\\': out += "\\\\"; break;
      case U'"': out += "\\\""; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\0': out += "\\0"; break;
      default:
        // A combining mark is escaped too, so that it never merges with the
        // quote or the character printed before it.
        if (unicode::is_not_printable(cp) || unicode::is_combining_mark(cp)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
        } else {
          // Copies the character's original bytes, so multi-byte letters come out unchanged.
          out.append(s.substr(i, len));
        }
    }
    i += len;
  }
  return out + "\"";
}

std::string priority_class_debug_text(PriorityClass p) {
  return std::string(priority_names[static_cast<int>(p)]);
}

std::string cpu_set_preference_debug_text(CpuSetPreference p) {
  return std::string(cpu_set_names[static_cast<int>(p)]);
}

std::string genre_debug_text(Genre g) { return std::string(genre_names[static_cast<int>(g)]); }

std::string reg_data_debug_text(const RegData& data) {
  return std::visit(
      [](const auto& d) -> std::string {
        using T = std::decay_t<decltype(d)>;
        // Each branch is compiled only for its own type, which is why it may use members the other
        // alternatives lack.
        if constexpr (std::is_same_v<T, RegDword>) {
          return "Dword(" + number(d.value) + ")";
        } else if constexpr (std::is_same_v<T, RegSz>) {
          return "Sz(" + text(d.value) + ")";
        } else {
          // The bytes print as decimal numbers, so type 3 with the bytes 1 and 255 gives Raw { ty:
          // 3, data: [1, 255] }.
          std::string bytes = "[";
          for (std::size_t i = 0; i < d.data.size(); ++i) {
            if (i > 0) bytes += ", ";
            bytes += number(d.data[i]);
          }
          bytes += "]";
          return Fields("Raw").field("ty", number(d.ty)).field("data", bytes).done();
        }
      },
      data);
}

// A new kind of action needs a branch here, with its fields in the order they should print.
std::string action_debug_text(const Action& action) {
  return std::visit(
      [](const auto& a) -> std::string {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, action::Registry>) {
          return Fields("Registry")
              .field("key", text(a.key))
              .field("name", text(a.name))
              .field("value", reg_data_debug_text(a.value))
              .done();
        } else if constexpr (std::is_same_v<T, action::PowerScheme>) {
          return Fields("PowerScheme").field("scheme", text(a.scheme)).done();
        } else if constexpr (std::is_same_v<T, action::PowerSetting>) {
          // dc may be absent: 5 prints as Some(5) and an empty one as None. The explicit
          // std::string gives both arms of the conditional the same type.
          return Fields("PowerSetting")
              .field("subgroup", text(a.subgroup))
              .field("setting", text(a.setting))
              .field("ac", number(a.ac))
              .field("dc", a.dc ? "Some(" + number(*a.dc) + ")" : std::string("None"))
              .done();
        } else if constexpr (std::is_same_v<T, action::MouseAcceleration>) {
          return Fields("MouseAcceleration").field("enabled", boolean(a.enabled)).done();
        } else if constexpr (std::is_same_v<T, action::GamePriority>) {
          return Fields("GamePriority").field("class", priority_class_debug_text(a.class_)).done();
        } else if constexpr (std::is_same_v<T, action::GamePowerThrottlingOff>) {
          return "GamePowerThrottlingOff";
        } else if constexpr (std::is_same_v<T, action::KeepAwake>) {
          return "KeepAwake";
        } else if constexpr (std::is_same_v<T, action::BackgroundPriority>) {
          return Fields("BackgroundPriority")
              .field("class", priority_class_debug_text(a.class_))
              .field("processes", text_list(a.processes))
              .done();
        } else if constexpr (std::is_same_v<T, action::StandbyPurge>) {
          return Fields("StandbyPurge").field("below_free_mb", number(a.below_free_mb)).done();
        } else if constexpr (std::is_same_v<T, action::PowerOverlay>) {
          return Fields("PowerOverlay").field("overlay", text(a.overlay)).done();
        } else if constexpr (std::is_same_v<T, action::GpuPreference>) {
          return Fields("GpuPreference").field("value", number(a.value)).done();
        } else if constexpr (std::is_same_v<T, action::GameCpuSets>) {
          return Fields("GameCpuSets").field("prefer", cpu_set_preference_debug_text(a.prefer)).done();
        } else {
          // Stops the build when Action gains a kind without a branch above, instead of letting
          // the new kind be printed as a RegistryField.
          static_assert(std::is_same_v<T, action::RegistryField>);
          return Fields("RegistryField")
              .field("key", text(a.key))
              .field("name", text(a.name))
              .field("field", text(a.field))
              .field("value", text(a.value))
              .done();
        }
      },
      action);
}

std::string tweak_state_debug_text(const TweakState& state) {
  return std::visit(
      [](const auto& s) -> std::string {
        using T = std::decay_t<decltype(s)>;
        // The last branch takes whatever is left and reads its reason, so a new state without that
        // member fails to compile until it gets its own branch.
        if constexpr (std::is_same_v<T, tweak_states::Applied>) return "Applied";
        else if constexpr (std::is_same_v<T, tweak_states::AlreadySet>) return "AlreadySet";
        else if constexpr (std::is_same_v<T, tweak_states::NotApplied>) return "NotApplied";
        else if constexpr (std::is_same_v<T, tweak_states::ChangedOutside>) return "ChangedOutside";
        else if constexpr (std::is_same_v<T, tweak_states::Session>) return "Session";
        else return "Unavailable(" + text(s.reason) + ")";
      },
      state);
}

Tweak clone_tweak(const Tweak& tweak) { return tweak; }

std::vector<PresetDef> clone_presets(const std::vector<PresetDef>& presets) { return presets; }

}  // namespace vorflux
