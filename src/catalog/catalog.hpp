#pragma once
// The tweak catalog: its reader (TOML text into records), the action
// reader, the catalog's own rules, and the one way the program gets its
// catalog, load_builtin_catalog (the TOML text is built into the program).
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "catalog/read.hpp"
#include "catalog/records.hpp"
#include "util/result.hpp"

namespace vorflux {

// The `type` words of the 13 action kinds, in the order of Action's kinds.
inline constexpr std::string_view action_type_words[] = {
    "registry",           "power_scheme",   "power_setting",        "mouse_acceleration",
    "game_priority",      "game_power_throttling_off", "keep_awake", "background_priority",
    "standby_purge",      "power_overlay",  "gpu_preference",       "game_cpu_sets",
    "registry_field"};

// Windows' own processes (and ours), which a background_priority action may
// never slow down; compared with ASCII-lower-cased names.
inline constexpr std::string_view protected_process_names[] = {
    "system",      "dwm.exe",      "smss.exe",     "csrss.exe",    "lsass.exe",
    "ctfmon.exe",  "wininit.exe",  "svchost.exe",  "audiodg.exe",  "vorflux.exe",
    "winlogon.exe", "services.exe", "explorer.exe", "fontdrvhost.exe"};

// Whether `name` (an executable file name, any ASCII case) is one of them.
bool is_protected_process_name(std::string_view name);

// The kinds from game_priority to game_cpu_sets act on a running game (or
// only make sense while one runs): only session tweaks may use them.
bool needs_session_scope(const Action& action);

// ---------------------------------------------------------------------------
// Actions

// The kind number (0-12) of a `type` text, compared whole and byte for
// byte, or the unknown-variant text listing the 13 words.
[[nodiscard]] read::Read<std::size_t> read_action_type(std::string_view text);

// The field number of `key` in a table of the kind (field order of the
// kind), or none for a key the kind passes over. Exact and case-sensitive.
std::optional<std::size_t> action_field_key(std::size_t kind, std::string_view key);
// The same for power_setting: subgroup 0, setting 1, ac 2, dc 3.
std::optional<std::size_t> action_power_setting_key(std::string_view key);

// One element of a tweak's `actions`: a table whose `type` (wherever it
// stands) names the kind, settled before any field is looked at; then the
// kind's fields in key order, other keys passed over; then the first missing
// required field. Every field is required except `dc`.
[[nodiscard]] read::Read<Action> read_action(const json::Value& v);

// ---------------------------------------------------------------------------
// The catalog text

// The `tweak` array into the list of Tweak, in order.
[[nodiscard]] read::Read<std::vector<Tweak>> read_tweak(const json::Value& v);
// The whole document: `preset` and `tweak` required, other keys skipped.
[[nodiscard]] read::Read<Catalog> read_catalog_document(const json::Value& doc);
// Parses and reads a catalog text; an error is the TOML reader's display
// (position, source line with a marker, message).
[[nodiscard]] Result<Catalog> read_catalog(std::string_view toml_text);

// The catalog's own rules, tweak by tweak in file order; the first failure.
[[nodiscard]] Status validate_catalog(const Catalog& catalog);

// read_catalog, then validate_catalog.
[[nodiscard]] Result<Catalog> load_catalog_text(std::string_view toml_text);

// The built-in catalog text, read and checked afresh on every call.
std::string_view builtin_catalog_text();
[[nodiscard]] Result<Catalog> load_builtin_catalog();

}  // namespace vorflux
