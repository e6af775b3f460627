/*
 * Turns the two built-in texts into lookup data and answers name, id and genre queries over it.
 * The known-games text goes through the TOML reader and one field reader per record, and an error
 * ends the reading; the genre table is split line by line, and a line that does not fit is
 * skipped. Names in the table and names asked for pass through the same normalize_game_name, so a
 * change to it affects both sides alike. resolve_genre joins both sources, with the id ahead of
 * the name.
 */
#include "games/game_db.hpp"

#include "games/ascii.hpp"
#include "games/unicode.hpp"
#include "util/utf8.hpp"

namespace vorflux::embedded {
std::string_view known_games_toml();
std::string_view steam_genres_tsv();
}  // namespace vorflux::embedded

namespace vorflux {
namespace {

using read::Need;

read::Read<GenreInfo> read_genre_info(const json::Value& v) {
  GenreInfo g;
  if (auto r = read::read_fields(v, "struct GenreInfo",
                                 {
                                     {"id", Need::required, read::into(g.id, read_genre_value)},
                                     {"tips", Need::optional, read::into(g.tips)},
                                 });
      !r) {
    return std::unexpected(std::move(r.error()));
  }
  return g;
}

read::Read<KnownGame> read_known_game(const json::Value& v) {
  KnownGame g;
  if (auto r = read::read_fields(
          v, "struct KnownGame",
          {
              {"name", Need::required, read::into(g.name)},
              {"genre", Need::optional, read::into(g.genre, read_genre_value)},
              {"exe", Need::required, read::into(g.exe)},
              {"steam", Need::optional, read::into(g.steam)},
              {"path_contains", Need::optional, read::into(g.path_contains)},
          });
      !r) {
    return std::unexpected(std::move(r.error()));
  }
  return g;
}

// The genre words as the table writes them, in the order of Genre.
constexpr std::string_view kGenreWords[] = {"shooter", "moba",   "strategy", "open_world",
                                            "racing",  "sandbox", "mmo",     "casual"};

// The position in kGenreWords becomes the enum value, so the array and Genre must keep the same
// order. The match is exact, including letter case.
std::optional<Genre> genre_word(std::string_view word) {
  for (std::size_t i = 0; i < std::size(kGenreWords); ++i) {
    if (kGenreWords[i] == word) return static_cast<Genre>(i);
  }
  return std::nullopt;
}


}  // namespace

std::string_view builtin_known_games_text() { return embedded::known_games_toml(); }
std::string_view builtin_steam_genres_text() { return embedded::steam_genres_tsv(); }

read::Read<KnownGamesFile> read_known_games(const json::Value& doc) {
  KnownGamesFile file;
  if (auto r = read::read_fields(
          doc, "struct KnownGamesFile",
          {
              {"genre", Need::required, read::into_list(file.genre, read_genre_info)},
              {"game", Need::required, read::into_list(file.game, read_known_game)},
          });
      !r) {
    return std::unexpected(std::move(r.error()));
  }
  return file;
}

Result<KnownGamesFile> read_known_games_text(std::string_view text) {
  return read::read_toml_text(text, read_known_games);
}

Result<KnownGamesFile> load_known_games() { return read_known_games_text(builtin_known_games_text()); }

GenreDb load_genre_db() { return load_genre_db_from(builtin_steam_genres_text()); }

GenreDb load_genre_db_from(std::string_view table) {
  GenreDb db;
  db.by_app_id.reserve(4096);
  db.by_name.reserve(4096);
  std::size_t start = 0;
  while (start < table.size()) {
    std::size_t eol = table.find('\n', start);
    std::string_view line;
    if (eol == std::string_view::npos) {
      // The last line may have no newline; a '\r' left on it stays out of the name key, which
      // drops it.
      line = table.substr(start);
      start = table.size();
    } else {
      line = table.substr(start, eol - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      start = eol + 1;
    }
    if (line.empty() || line[0] == '#' || unicode::trim(line).empty()) continue;
    std::size_t tab1 = line.find('\t');
    if (tab1 == std::string_view::npos) continue;
    std::size_t tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) continue;
    // The columns are id, genre word and name, split at the first two tabs: a line with 10, moba
    // and Foo: Bar stores moba under the id 10 and under the key foobar.
    auto genre = genre_word(line.substr(tab1 + 1, tab2 - tab1 - 1));
    if (!genre) continue;
    // An unreadable id does not lose the line's name. A repeated id takes the later genre, while a
    // repeated name below keeps the first.
    if (auto id = parse_app_id(line.substr(0, tab1))) db.by_app_id[*id] = *genre;
    std::string key = normalize_game_name(line.substr(tab2 + 1));
    // The limit counts bytes, so a single character of three UTF-8 bytes is long enough.
    if (key.size() >= 3) db.by_name.try_emplace(std::move(key), *genre);
  }
  return db;
}

std::string normalize_game_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t pos = 0;
  while (pos < name.size()) {
    auto b = static_cast<unsigned char>(name[pos]);
    if (b < 0x80) {
      ++pos;
      if (b >= '0' && b <= '9') out += static_cast<char>(b);
      else if (b >= 'a' && b <= 'z') out += static_cast<char>(b);
      else if (b >= 'A' && b <= 'Z') out += static_cast<char>(b + 32);
      continue;
    }
    // utf8::next moves pos past the character; without that the loop would not end.
    char32_t c = utf8::next(name, pos);
    if (unicode::is_alnum(c)) unicode::append_lower(out, c);
  }
  return out;
}

std::optional<Genre> genre_by_name(const GenreDb& db, std::string_view name) {
  auto it = db.by_name.find(normalize_game_name(name));
  if (it == db.by_name.end()) return std::nullopt;
  return it->second;
}

std::string display_name_from_exe(std::string_view stem) {
  // Without '_' or '-' the search gives npos and substr keeps the whole stem. foo_x64 becomes Foo;
  // _foo leaves nothing.
  std::string_view kept = stem.substr(0, stem.find_first_of("_-"));
  if (kept.empty()) return "Unknown game";
  std::size_t pos = 0;
  char32_t first = utf8::next(kept, pos);
  std::string out;
  out.reserve(kept.size() + 2);
  unicode::append_upper(out, first);
  out += kept.substr(pos);
  return out;
}

const KnownGame* known_game_by_steam(std::span<const KnownGame> games, std::uint32_t id) {
  for (const KnownGame& g : games) {
    // A game without an id holds an empty optional, which equals no id. The pointer refers into
    // the caller's list and is good as long as that list is.
    if (g.steam == id) return &g;
  }
  return nullptr;
}

const KnownGame* known_game_by_name(std::span<const KnownGame> games, std::string_view name) {
  for (const KnownGame& g : games) {
    if (ascii_iequal(g.name, name)) return &g;
  }
  return nullptr;
}

std::optional<Genre> resolve_genre(std::span<const KnownGame> games, const GenreDb& db,
                                   std::optional<std::uint32_t> steam_id, std::string_view name) {
  if (steam_id) {
    const KnownGame* known = known_game_by_steam(games, *steam_id);
    // A known game without a genre does not end the search; the table is asked next, first by id
    // and then by name.
    if (known && known->genre) return known->genre;
    auto it = db.by_app_id.find(*steam_id);
    if (it != db.by_app_id.end()) return it->second;
  }
  if (const KnownGame* known = known_game_by_name(games, name)) {
    if (known->genre) return known->genre;
    return genre_by_name(db, name);
  }
  return genre_by_name(db, name);
}

}  // namespace vorflux
