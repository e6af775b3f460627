#pragma once
// The built-in game database: the known-games list (genres with tips, games
// with their executables) and the Steam genre table, with the lookups that
// classification uses. Both texts are compiled into the program.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/read.hpp"
#include "catalog/records.hpp"
#include "util/result.hpp"

namespace vorflux {

struct GenreInfo {
  Genre id = Genre::casual;
  std::vector<std::string> tips;
  bool operator==(const GenreInfo&) const = default;
};

struct KnownGame {
  std::string name;
  std::optional<Genre> genre;          // none: the game played decides (emulators)
  std::vector<std::string> exe;        // file names, compared ignoring ASCII case
  std::optional<std::uint32_t> steam;  // Steam application id
  std::vector<std::string> path_contains;  // all must occur in the full path
  bool operator==(const KnownGame&) const = default;
};

struct KnownGamesFile {
  std::vector<GenreInfo> genre;
  std::vector<KnownGame> game;  // lookups take the first entry that fits
  bool operator==(const KnownGamesFile&) const = default;
};

// The Steam genre table: by application id, and by name key (keys of 3
// bytes or more only).
struct GenreDb {
  std::unordered_map<std::uint32_t, Genre> by_app_id;
  std::unordered_map<std::string, Genre> by_name;
};

// The built-in texts as compiled in.
std::string_view builtin_known_games_text();
std::string_view builtin_steam_genres_text();

// Reads a parsed known-games document (parse_toml).
[[nodiscard]] read::Read<KnownGamesFile> read_known_games(const json::Value& doc);
// Parses and reads a known-games text; the error is the TOML reader's display.
[[nodiscard]] Result<KnownGamesFile> read_known_games_text(std::string_view text);
// The built-in list; a failure is fatal to the caller.
[[nodiscard]] Result<KnownGamesFile> load_known_games();

// The built-in genre table. Never fails: lines that do not fit are skipped.
GenreDb load_genre_db();
// The same rules over any table text.
GenreDb load_genre_db_from(std::string_view table);

// The name key: letters and digits only (Unicode Alphabetic, Nd, Nl, No),
// each replaced by its full lower-case mapping.
std::string normalize_game_name(std::string_view name);

// The table's genre for the name's key, or none.
std::optional<Genre> genre_by_name(const GenreDb& db, std::string_view name);

// A display name from an executable's stem (lower case, without ".exe"): the
// part before the first '_' or '-', its first character upper-cased by the
// full rules; "Unknown game" when nothing is left.
std::string display_name_from_exe(std::string_view stem);

// The first known game with this Steam id, or with this name (ASCII case
// folded, equal byte lengths); null when there is none.
const KnownGame* known_game_by_steam(std::span<const KnownGame> games, std::uint32_t id);
const KnownGame* known_game_by_name(std::span<const KnownGame> games, std::string_view name);

// The genre of a game by its Steam id and name: the known games first, then
// the Steam table by id, then by name key.
std::optional<Genre> resolve_genre(std::span<const KnownGame> games, const GenreDb& db,
                                   std::optional<std::uint32_t> steam_id, std::string_view name);

}  // namespace vorflux
