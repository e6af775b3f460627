#pragma once
// journal.json (undo records of the persistent tweaks, {"entries": [...]})
// and session.json (undo records of the running game's session tweaks, a
// bare array), over the store mechanism of storage/store.hpp.
//
// The undo files drive machine-wide writes from an elevated program, so a
// loaded file must not be able to steer a write anywhere the catalog does
// not: an entry that its tweak could not have recorded (entry_fits_catalog)
// makes the whole file corrupt (set aside, empty result).
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalog/records.hpp"
#include "engine/prior.hpp"
#include "util/result.hpp"

namespace vorflux {

inline constexpr const char* kJournalFile = "journal.json";
inline constexpr const char* kSessionFile = "session.json";

// The registry value of a game's graphics preference: under this key, named
// by the game's full executable path.
inline constexpr const char* kUserGpuPreferencesKey =
    "HKCU\\Software\\Microsoft\\DirectX\\UserGpuPreferences";

// The key of a protected game's launch priority ({} is the executable key).
inline constexpr const char* kPerfOptionsKeyPrefix =
    "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\";
inline constexpr const char* kPerfOptionsKeySuffix = "\\PerfOptions";
inline constexpr const char* kCpuPriorityClassValue = "CpuPriorityClass";
std::string perf_options_key(std::string_view exe_key);

// The tweak of `tweaks` with this id, or null.
const Tweak* find_tweak(std::span<const Tweak> tweaks, std::string_view id);

// Whether an undo record of `tweak` could have been written by that tweak:
// the tweak is in the catalog, one of its actions records the prior's kind,
// and the registry value, field or power setting named (or, for lowered
// background processes, every class recorded) is that action's. A loaded
// file with one record that fails this is corrupt: an undo must never be
// steered to write something the tweak never wrote.
[[nodiscard]] Status entry_fits_catalog(const Entry& e, std::span<const Tweak> tweaks);
// The same for a per-game record, which is always a registry value: the
// graphics preference of a game path whose executable key is the entry's
// exe, or the launch priority of the entry's exe (a plain ".exe" name that
// is no Windows process and no program of the system folders).
[[nodiscard]] Status per_game_entry_fits_catalog(const PerGameEntry& e,
                                                 std::span<const Tweak> tweaks);

// The text of each file for a list of entries.
std::string journal_json(const std::vector<Entry>& entries);
std::string session_json(const std::vector<Entry>& entries);

// An empty list when journal.json is missing, unreadable or set aside.
std::vector<Entry> load_journal(const std::filesystem::path& dir, std::span<const Tweak> tweaks);
[[nodiscard]] Status save_journal(const std::filesystem::path& dir,
                                  const std::vector<Entry>& entries);

// None when session.json is missing, unreadable or set aside.
std::optional<std::vector<Entry>> load_session(const std::filesystem::path& dir,
                                               std::span<const Tweak> tweaks);
[[nodiscard]] Status save_session(const std::filesystem::path& dir,
                                  const std::vector<Entry>& entries);

}  // namespace vorflux
