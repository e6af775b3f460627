#pragma once
// Classification of the foreground process: a game, a new application to
// offer to the user, or not a game. The tests run in a fixed order and the
// first that decides wins; only the last one looks at the process itself
// (through the probe).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "catalog/records.hpp"
#include "games/game_db.hpp"
#include "games/library/library.hpp"

namespace vorflux {

class SystemOps;

enum class DetectionVerdict : std::uint8_t { game, new_app, not_game };

enum class DetectedBy : std::uint8_t { known_game, game_folder, user, fullscreen, large_3d_window };

struct Detection {
  DetectionVerdict verdict = DetectionVerdict::not_game;
  std::string name;      // empty for not_game
  std::string exe_path;  // the path as passed in; empty for not_game
  DetectedBy detected_by = DetectedBy::known_game;
  std::optional<Genre> genre;
  bool operator==(const Detection&) const = default;
};

// Whether the process has a 3-D graphics library loaded; nothing when its
// modules cannot be read.
using Probe3d = std::function<std::optional<bool>()>;

// The probe for one process: uses_3d_api of `ops` for `pid`.
Probe3d probe_3d_api(std::shared_ptr<SystemOps> ops, std::uint32_t pid);

// The user's answers (Config): genres and the two lists, keyed by the
// executable's lower-cased file name.
struct UserLists {
  const std::map<std::string, Genre>& user_genres;
  const std::set<std::string>& confirmed_games;
  const std::set<std::string>& not_games;
};

// Classifies the foreground process. Never fails; changes nothing it is given.
Detection classify_process(std::string_view exe_path, bool fullscreen, float coverage,
                           const Probe3d& probe, std::span<const KnownGame> known_games,
                           const GenreDb& genres, std::span<const LibraryGame> installed_games,
                           const UserLists& user);

// A `game` verdict: the user's genre when there is one, else the found genre.
Detection make_detection(std::optional<Genre> user_genre, std::string_view exe_path, std::string name,
                         std::optional<Genre> found_genre, DetectedBy by);

// The executables that are never games (lower case), and the folder
// fragments that mark a game folder.
std::span<const std::string_view> excluded_executables();
std::span<const std::string_view> game_folder_fragments();

// Install folders that would match every program on a drive (a bare drive,
// an empty folder, Steam's bare "steamapps\common") and folders in the
// Windows folder never match an executable path.
bool install_dir_can_match(std::string_view install_dir);

}  // namespace vorflux
