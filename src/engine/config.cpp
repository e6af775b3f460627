/*
 * Turns the settings record into JSON text and back, and loads and saves it through the store
 * functions. config_json writes each member by hand, while read_config_json fills a default record
 * from a table of keys and readers. The two must name the same keys with matching types, so a new
 * setting needs a line in both.
 */
#include "engine/config.hpp"

#include "storage/store.hpp"

namespace vorflux {

using read::Done;
using read::Need;
using read::Read;

namespace {

// A JSON object read member by member; a key given twice takes its last value.
template <class T, class F>
auto into_map(std::map<std::string, T>& target, F reader) {
  // Holds a pointer to target, so the reader may run only while the record it fills is alive.
  return [p = &target, reader](const json::Value& v) -> Done {
    if (!v.is_object()) return read::invalid_type(v, "a map");
    // Filled aside and moved into the target at the end, so a member that fails to read leaves the
    // target unchanged.
    std::map<std::string, T> out;
    for (const json::Member& m : v.members()) {
      auto r = reader(m.value);
      if (!r) return std::unexpected(std::move(r.error()));
      out[m.key] = std::move(*r);
    }
    *p = std::move(out);
    return {};
  };
}

// A JSON array of strings; a name given twice counts once.
auto into_set(std::set<std::string>& target) {
  // Reads the list in full before replacing the target; one element that is not a string fails the
  // read and leaves the set as it was.
  return [p = &target](const json::Value& v) -> Done {
    auto r = read::read_list(v, read::read_string);
    if (!r) return std::unexpected(std::move(r.error()));
    *p = std::set<std::string>(std::make_move_iterator(r->begin()),
                               std::make_move_iterator(r->end()));
    return {};
  };
}

}  // namespace

Config default_config() { return Config{}; }

std::string config_json(const Config& c) {
  json::Writer w;
  w.begin_object();
  w.key("preset").string(c.preset);
  w.key("overrides").begin_object();
  // The map iterates in key order, so equal settings give the same text.
  for (const auto& [id, on] : c.overrides) w.key(id).boolean(on);
  w.end_object();
  w.key("user_genres").begin_object();
  // The genre is stored as a word; read_genre_json has to accept each word written here.
  for (const auto& [exe, genre] : c.user_genres) w.key(exe).string(word(genre));
  w.end_object();
  w.key("confirmed_games").begin_array();
  for (const auto& exe : c.confirmed_games) w.string(exe);
  w.end_array();
  w.key("not_games").begin_array();
  for (const auto& exe : c.not_games) w.string(exe);
  w.end_array();
  w.key("first_run_done").boolean(c.first_run_done);
  w.key("always_on_top").boolean(c.always_on_top);
  w.key("close_to_tray").boolean(c.close_to_tray);
  w.key("start_with_windows").boolean(c.start_with_windows);
  w.key("theme").string(c.theme);
  w.key("show_all_settings").boolean(c.show_all_settings);
  w.key("paused").boolean(c.paused);
  w.end_object();
  return w.take();
}

Read<Config> read_config_json(const json::Value& v) {
  // Starting from the defaults gives a key absent from the file its default: without
  // "close_to_tray" the result is true.
  Config c = default_config();
  // The readers point into the local c, which is complete only once read_fields has succeeded; on
  // failure the partly filled record is dropped.
  if (auto r = read::read_fields(
          v, "struct Config",
          {
              {"preset", Need::optional, read::into(c.preset)},
              {"overrides", Need::optional, into_map(c.overrides, read::read_bool)},
              {"user_genres", Need::optional, into_map(c.user_genres, read_genre_json)},
              {"confirmed_games", Need::optional, into_set(c.confirmed_games)},
              {"not_games", Need::optional, into_set(c.not_games)},
              {"first_run_done", Need::optional, read::into(c.first_run_done)},
              {"always_on_top", Need::optional, read::into(c.always_on_top)},
              {"close_to_tray", Need::optional, read::into(c.close_to_tray)},
              {"start_with_windows", Need::optional, read::into(c.start_with_windows)},
              {"theme", Need::optional, read::into(c.theme)},
              {"show_all_settings", Need::optional, read::into(c.show_all_settings)},
              {"paused", Need::optional, read::into(c.paused)},
          });
      !r)
    return std::unexpected(std::move(r.error()));
  return c;
}

// Reads under the same file name that save_config writes.
std::optional<Config> load_config(const std::filesystem::path& dir) {
  return load_store(dir, kConfigFile, read_config_json);
}

Status save_config(const std::filesystem::path& dir, const Config& c) {
  return save_store_file(dir, kConfigFile, config_json(c));
}

}  // namespace vorflux
