#pragma once
// The user settings, config.json. One record shared by the threads behind a
// lock (the callers' business); save_config writes the record it is given,
// load_config gives a new one.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "catalog/read.hpp"
#include "catalog/records.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace vorflux {

inline constexpr const char* kConfigFile = "config.json";

// Keys in the order in which config.json holds them.
struct Config {
  std::string preset = "recommended";   // "none": no preset (set by Restore all)
  std::map<std::string, bool> overrides;  // tweak id -> on/off, wins over the preset
  std::map<std::string, Genre> user_genres;  // executable file name -> genre
  std::set<std::string> confirmed_games;     // executable file names
  std::set<std::string> not_games;           // executable file names
  bool first_run_done = false;
  bool always_on_top = false;
  bool close_to_tray = true;
  bool start_with_windows = false;
  std::string theme = "system";  // "light", "dark", "system"; other texts kept as they are
  bool show_all_settings = false;
  bool paused = false;  // the master switch is off
  bool operator==(const Config&) const = default;
};

Config default_config();
inline Config clone_config(const Config& c) { return c; }

// The text config.json holds for `c`, and the reader of that text's tree
// (every key optional; a key of the wrong type, null included, fails).
std::string config_json(const Config& c);
[[nodiscard]] read::Read<Config> read_config_json(const json::Value& v);

// None when config.json is missing, unreadable or was set aside as corrupt.
std::optional<Config> load_config(const std::filesystem::path& dir);
[[nodiscard]] Status save_config(const std::filesystem::path& dir, const Config& c);

}  // namespace vorflux
