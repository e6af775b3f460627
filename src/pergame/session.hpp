#pragma once
// Session tweaks: applied to a recognised game while it runs, undone when it
// ends (or at the next start after a crash). Ordinary session changes are
// recorded in session.json; the GPU preference of a game and the launch
// priority of a protected game outlive the game and go to per_game.json.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalog/records.hpp"
#include "engine/apply.hpp"
#include "engine/config.hpp"
#include "engine/prior.hpp"
#include "engine/process_start.hpp"
#include "games/classify.hpp"
#include "pergame/per_game.hpp"
#include "platform/system_ops.hpp"

namespace vorflux {

// The note texts of an Optimization.
inline constexpr const char* kNoteNextStart = "Takes effect the next time the game starts";
inline constexpr const char* kNoteProtectedSet = "Protected game: set for its next launch";
inline constexpr const char* kNoteProtectedAtLaunch = "Protected game: Windows sets this at launch";

// The outcome of one session tweak for the running game.
struct Optimization {
  std::string id;
  std::string title;
  std::optional<std::string> skipped;  // the failing action's text
  std::optional<std::string> note;
  bool game_specific = false;  // the tweak was chosen for the game's genre
  bool operator==(const Optimization&) const = default;
};

inline std::vector<Optimization> clone_optimizations(const std::vector<Optimization>& list) {
  return list;
}

// What the watcher keeps for the running game.
struct GameSession {
  Detection game;
  std::uint32_t pid = 0;
  std::chrono::steady_clock::time_point started;
  std::vector<Optimization> optimizations;  // one per tweak that passed the filters
  std::vector<Entry> undo;                  // oldest first; mirrors session.json
  std::optional<std::uint64_t> standby_purge_mb;  // purge below this much free memory
  std::optional<std::chrono::steady_clock::time_point> last_purge;
  std::uint32_t purges = 0;
};

// Applies every enabled session tweak that fits this machine and this game,
// each change recorded before it is made. Never fails: every failure ends up
// in an Optimization. The caller holds the per-game lock for the whole call.
// `started` is the session's start on the monotonic clock. Leftover entries
// of a process that has exited, or whose id a process started after
// session.json was written has taken, are settled (dropped, as undone) when
// the file is loaded, while its time still tells when they were written.
GameSession apply_session_tweaks(SystemOps& ops, std::span<const Tweak> tweaks, const Config& config,
                                 const std::filesystem::path& dir, PerGame& per_game,
                                 const Detection& game, std::uint32_t pid,
                                 std::chrono::steady_clock::time_point started =
                                     std::chrono::steady_clock::now(),
                                 const ProcessStartTime& process_started = process_start_time);

// Undoes session entries newest first. Failures stay in session.json and come
// back as "{tweak}: {error}"; with none left session.json is deleted (or,
// when it cannot be deleted, emptied). A process created after session.json
// was last written only reused an id and is left alone.
std::vector<std::string> restore_session(SystemOps& ops, const std::filesystem::path& dir,
                                         const std::vector<Entry>& entries,
                                         const ProcessStartTime& started = process_start_time);

}  // namespace vorflux
