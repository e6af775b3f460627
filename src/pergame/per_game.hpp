#pragma once
// The per-game store, per_game.json: changes that outlive a game session
// (the GPU preference of a game's executable, a protected game's launch
// priority), kept until they are undone. Shared between the watcher and the
// user interface behind its own lock, which the callers hold for the whole
// of each operation below.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/records.hpp"
#include "engine/apply.hpp"
#include "engine/prior.hpp"
#include "platform/system_ops.hpp"
#include "util/result.hpp"

namespace vorflux {

inline constexpr const char* kPerGameFile = "per_game.json";

struct PerGame {
  std::vector<PerGameEntry> entries;  // oldest first
  std::filesystem::path data_dir;     // where save_per_game writes
};

// The text of per_game.json for a list of entries.
std::string per_game_json(const std::vector<PerGameEntry>& entries);

// Never fails: empty when the file is missing, unreadable or set aside (also
// when an entry names a registry value that its tweak never writes).
PerGame load_per_game(const std::filesystem::path& dir, std::span<const Tweak> tweaks);
[[nodiscard]] Status save_per_game(const PerGame& store);

// An entry matches (tweak id, path) when its tweak is the id and its exe is
// the executable key of the path.
bool has_per_game(std::span<const PerGameEntry> entries, std::string_view tweak,
                  std::string_view exe_path);

// Appends the entry and saves; on a save failure the entry is taken out
// again and the save's text returned.
[[nodiscard]] Status remember_per_game(PerGame& store, std::string_view tweak,
                                       std::string_view exe_path, const Prior& prior);

// remember_per_game (tweak, the game's path, prior).
class RecordPerGameEntry : public PriorSink {
 public:
  RecordPerGameEntry(PerGame& store, std::string tweak, std::string exe_path)
      : store_(store), tweak_(std::move(tweak)), exe_path_(std::move(exe_path)) {}
  [[nodiscard]] Status record(const Prior& prior) override;

 private:
  PerGame& store_;
  std::string tweak_;
  std::string exe_path_;
};

// Undoes and drops the newest matching entry. An entry whose undo failed
// stays (and nothing is saved) unless its prior is of a passing kind.
void forget_per_game(PerGame& store, SystemOps& ops, std::string_view tweak,
                     std::string_view exe_path);

// Undoes every entry newest first; failures stay stored and come back as
// "{tweak} ({exe}): {error}", and a failed save as the last text
// "could not update per_game.json: {error}".
std::vector<std::string> restore_per_game(PerGame& store, SystemOps& ops);

}  // namespace vorflux
