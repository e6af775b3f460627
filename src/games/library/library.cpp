#include "games/library/library.hpp"

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "games/ascii.hpp"
#include "games/unicode.hpp"
#include "platform/system_ops.hpp"
#include "util/json.hpp"
#include "util/utf8.hpp"

namespace vorflux {
namespace {

// On 64-bit Windows the second key holds the entries of 32-bit programs. The order matters when
// one folder is listed twice, since the earlier entry survives dedupe_and_sort.
constexpr std::string_view kUninstallKeys[] = {
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
};
constexpr std::string_view kUbisoftInstalls = "HKLM\\SOFTWARE\\WOW6432Node\\Ubisoft\\Launcher\\Installs";
constexpr std::string_view kSteamKey = "HKCU\\Software\\Valve\\Steam";

// A REG_SZ value as text; nothing for a missing value, another type or an error.
std::optional<std::string> read_sz(LibraryRegistry& registry, std::string_view key, std::string_view name) {
  auto value = registry.reg_read(key, name);
  if (!value || !*value) return std::nullopt;
  if (const auto* sz = std::get_if<RegSz>(&**value)) return sz->value;
  return std::nullopt;
}


// A library file as UTF-8 text: nothing when unreadable, too large or not UTF-8.
std::optional<std::string> read_text(const LibraryFiles& files, const std::string& path) {
  auto bytes = files.read_file(path, kLibraryFileMaxBytes);
  if (!bytes || !utf8::is_valid(*bytes)) return std::nullopt;
  return bytes;
}

// An "installdir" must name a folder below "steamapps\common": a rooted
// one, one with a drive, or one with a ".." part would make the game's
// folder any folder of the machine.
bool is_plain_install_dir(std::string_view dir) {
  if (!dir.empty() && (dir[0] == '\\' || dir[0] == '/')) return false;
  if (dir.find(':') != std::string_view::npos) return false;
  std::size_t start = 0;
  // Walks the parts between separators of either kind. The bound is <= so that an empty last part
  // is visited too, and end + 1 then passes the size and ends the loop. In a\..\b the second part
  // is refused, while ..foo is an ordinary name.
  while (start <= dir.size()) {
    std::size_t end = dir.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = dir.size();
    if (dir.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// The text of the first child with this key; nothing when absent or a block.
const std::string* child_text(const std::vector<VdfNode>& nodes, std::string_view key) {
  const VdfNode* node = vdf_find(nodes, key);
  if (!node || node->is_block) return nullptr;
  return &node->text;
}

std::optional<LibraryGame> read_app_manifest(const LibraryFiles& files, const std::string& library,
                                             const std::string& path) {
  auto text = read_text(files, path);
  if (!text) return std::nullopt;
  auto tree = tokenize_vdf(*text);
  if (!tree) return std::nullopt;
  const VdfNode* app = vdf_find(*tree, "appstate");
  if (!app || !app->is_block || app->children.empty()) return std::nullopt;
  const std::string* appid = child_text(app->children, "appid");
  const std::string* name = child_text(app->children, "name");
  const std::string* installdir = child_text(app->children, "installdir");
  // The three fields are required, though name may be empty text. An id that is empty or not a
  // number drops the manifest, because the id ties the game to the known list and the genre table.
  if (!appid || !name || !installdir || appid->empty()) return std::nullopt;
  if (!is_plain_install_dir(*installdir)) return std::nullopt;
  auto id = parse_app_id(*appid);
  if (!id) return std::nullopt;
  // Tools and runtimes that Steam installs as apps.
  if (name->starts_with("Steamworks") || name->starts_with("Proton") ||
      name->find("Redistributable") != std::string::npos || *id == 228980) {
    return std::nullopt;
  }
  LibraryGame game;
  game.name = *name;
  game.install_dir = join_path(join_path(join_path(library, "steamapps"), "common"), *installdir);
  game.steam_app_id = *id;
  game.store = LibraryStore::steam;
  return game;
}

void add_steam_games(const LibraryFiles& files, const std::string& steam_path,
                     std::vector<LibraryGame>& out) {
  for (const std::string& library : steam_library_folders(files, steam_path)) {
    std::string steamapps = join_path(library, "steamapps");
    auto names = files.list_dir(steamapps);
    // A listed library may be gone, for example on a drive that is not connected; the other
    // libraries are still read.
    if (!names) continue;
    for (const std::string& file : *names) {
      if (!file.starts_with("appmanifest_") || !file.ends_with(".acf")) continue;
      if (auto game = read_app_manifest(files, library, join_path(steamapps, file))) {
        out.push_back(std::move(*game));
      }
    }
  }
}

// The extension: the part after the last '.', none when the only '.' is first.
std::optional<std::string_view> extension_of(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

void add_epic_games(const LibraryFiles& files, const std::string& folder, std::vector<LibraryGame>& out) {
  auto names = files.list_dir(folder);
  if (!names) return;
  for (const std::string& file : *names) {
    if (extension_of(file) != "item") continue;
    auto bytes = files.read_file(join_path(folder, file), kLibraryFileMaxBytes);
    if (!bytes) continue;
    auto item = read_epic_item(*bytes);
    if (!item) continue;
    // Compares an optional: a manifest without the field is kept, and an explicit false is what
    // drops it.
    if (item->is_application == false) continue;
    if (!item->install_location || item->install_location->empty()) continue;
    LibraryGame game;
    game.name = item->display_name ? *item->display_name
                : item->app_name   ? *item->app_name
                                   : std::string("Epic game");
    game.install_dir = *item->install_location;
    if (item->launch_executable && !item->launch_executable->empty()) {
      game.launch_exe = join_path(game.install_dir, *item->launch_executable);
    }
    game.store = LibraryStore::epic;
    out.push_back(std::move(game));
  }
}

bool is_gog_key(std::string_view key) {
  if (!key.ends_with("_is1")) return false;
  // 123_is1 fits, Foo_is1 does not: the four bytes of the ending are cut off and the rest must be
  // digits.
  std::string_view digits = key.substr(0, key.size() - 4);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void add_uninstall_games(const std::vector<UninstallEntry>& entries, std::vector<LibraryGame>& out) {
  for (const UninstallEntry& e : entries) {
    std::string_view location = unicode::trim(e.install_location);
    std::string_view name = unicode::trim(e.display_name);
    if (location.empty() || name.empty()) continue;
    LibraryGame game;
    // The tests run in order and the first that fits sets the store; an uninstall entry that fits
    // none is ordinary software and is dropped.
    if (e.publisher == "GOG.com" && is_gog_key(e.key_name)) {
      game.store = LibraryStore::gog;
    } else if (e.uninstall_string.find("Battle.net") != std::string::npos &&
               e.uninstall_string.find("--uid=") != std::string::npos) {
      game.store = LibraryStore::battle_net;
    } else if (std::string_view key = e.key_name; key.starts_with("Steam App ")) {
      // The prefix is 10 bytes long, so Steam App 440 leaves 440.
      auto id = parse_app_id(key.substr(10));
      if (!id) continue;
      game.store = LibraryStore::steam;
      game.steam_app_id = *id;
    } else {
      continue;
    }
    while (!location.empty() && location.front() == '"') location.remove_prefix(1);
    while (!location.empty() && location.back() == '"') location.remove_suffix(1);
    game.name = std::string(name);
    // The quotes around the folder are gone by now; left in, they would be compared as part of the
    // path and no executable would match. A text of nothing but quotes gives an empty folder,
    // which install_dir_can_match refuses.
    game.install_dir = slashes_to_backslashes(location);
    out.push_back(std::move(game));
  }
}

// Drops later entries whose folder was seen before, then sorts stably by
// the full lower case of the name, byte by byte.
std::vector<LibraryGame> dedupe_and_sort(std::vector<LibraryGame> games) {
  std::unordered_set<std::string> seen;
  seen.reserve(games.size() * 2);
  std::vector<LibraryGame> kept;
  kept.reserve(games.size());
  for (LibraryGame& g : games) {
    // insert reports false for a folder already seen. The key ignores ASCII letter case and the
    // kind of separator, and it is built before g is moved from.
    if (seen.insert(normalize_path(g.install_dir)).second) kept.push_back(std::move(g));
  }
  // The keys are made once instead of in each comparison. keys[i] belongs to kept[i], so kept must
  // stay as it is until the order is known.
  std::vector<std::string> keys;
  keys.reserve(kept.size());
  for (const LibraryGame& g : kept) keys.push_back(unicode::to_lower(g.name));
  std::vector<std::size_t> order(kept.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<LibraryGame> sorted;
  sorted.reserve(kept.size());
  for (std::size_t i : order) sorted.push_back(std::move(kept[i]));
  return sorted;
}

}  // namespace

Result<std::optional<RegData>> SystemOpsRegistry::reg_read(std::string_view key, std::string_view name) {
  return ops_.reg_read(key, name);
}

std::vector<std::string> SystemOpsRegistry::reg_subkeys(std::string_view key) {
  return ops_.reg_subkeys(key);
}

namespace {

// The position counts: it is the bit in seen, and read_epic_item takes entries 0 to 3 as texts and
// entry 4 as the boolean.
constexpr std::string_view kEpicKeys[] = {"DisplayName", "AppName", "InstallLocation", "LaunchExecutable",
                                          "bIsApplication"};

// Raised from the parser's callback to stop a text nested too deeply.
struct TooDeep {};

// A text field, moved out of `doc`: absent when missing or null.
Status take_text(nlohmann::json& doc, std::string_view key, std::optional<std::string>& out) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return {};
  if (!it->is_string()) return fail(fmt::format("invalid type: {}, expected a string for `{}`", it->type_name(), key));
  out = std::move(it->get_ref<std::string&>());
  return {};
}

// What a filtered parse of a manifest kept: the five keys, and what the
// filter saw of the rest.
struct EpicParse {
  nlohmann::json doc;
  bool duplicate = false;
  bool structured = false;  // one of the five holds an object or an array
  bool squeezed = false;    // strings in `doc` may be shortened
};

// The manifest is only read for five top-level keys: everything else is
// dropped while parsing, so a large file never becomes a large tree.
Result<EpicParse> parse_epic_keys(std::string_view text, bool squeeze) {
  EpicParse out;
  unsigned seen = 0;
  bool keep_next = false;  // the last top-level key is one of the five
  bool top_is_object = false;
  auto filter = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    switch (event) {
      case E::object_start:
      case E::array_start:
        if (depth >= json::max_depth) throw TooDeep{};
        if (depth == 0) {
          top_is_object = event == E::object_start;
          return true;
        }
        if (depth == 1 && top_is_object && keep_next) out.structured = true;
        return false;
      case E::key:
        if (depth != 1) return false;
        keep_next = false;
        for (std::size_t i = 0; i < std::size(kEpicKeys); ++i) {
          if (parsed.get_ref<const std::string&>() != kEpicKeys[i]) continue;
          if (seen & (1u << i)) out.duplicate = true;
          seen |= 1u << i;
          keep_next = true;
        }
        return keep_next;
      case E::value:
        return depth == 1 && top_is_object;
      case E::object_end:
      case E::array_end:
        return depth == 0;
    }
    return false;
  };
  // These files are user-writable: the blanked text keeps the parser's
  // error message from growing to many times the file's size.
  json::Squeeze squeezed{text.data() + text.size()};
  auto begin = squeeze ? json::BlankedIterator(text.data(), &squeezed) : json::BlankedIterator(text.data());
  try {
    out.doc = nlohmann::json::parse(begin, json::BlankedIterator(text.data() + text.size()), filter);
  } catch (const TooDeep&) {
    return fail(fmt::format("nested deeper than {} levels", json::max_depth));
  } catch (const nlohmann::json::parse_error& e) {
    return fail(json::parser_error_text(e.what(), text, e.byte + squeezed.skipped));
  } catch (const nlohmann::json::exception& e) {
    return fail(json::parser_message(e.what()));
  }
  out.squeezed = squeezed.any();
  return out;
}

}  // namespace

Result<EpicItem> read_epic_item(std::string_view text) {
  // nlohmann skips a byte-order mark; these files must not have one.
  if (text.starts_with("\xEF\xBB\xBF")) return fail("byte-order mark at line 1 column 1");
  // A squeezed parse first: a file that fails, fails there without the
  // parser ever holding a long token, whose echo would make the error cost
  // several times the file. Only a file with long runs that passes it is
  // read again whole: for its strings, and for a number that only all its
  // digits make too large. Such a number followed by a later error is the
  // one file whose error differs from a whole parse's: the later error is
  // told, not the overflow; the file fails all the same.
  Result<EpicParse> parsed = parse_epic_keys(text, true);
  if (parsed && parsed->squeezed) parsed = parse_epic_keys(text, false);
  if (!parsed) return fail(std::move(parsed.error()));
  nlohmann::json& doc = parsed->doc;
  if (!doc.is_object()) return fail(fmt::format("invalid type: {}, expected struct EpicItem", doc.type_name()));
  if (parsed->duplicate) return fail("duplicate field in struct EpicItem");
  if (parsed->structured) return fail("invalid type: a list or a map, expected a field value of struct EpicItem");
  EpicItem item;
  for (auto [key, field] : {std::pair{kEpicKeys[0], &item.display_name}, std::pair{kEpicKeys[1], &item.app_name},
                            std::pair{kEpicKeys[2], &item.install_location},
                            std::pair{kEpicKeys[3], &item.launch_executable}}) {
    if (auto r = take_text(doc, key, *field); !r) return fail(std::move(r.error()));
  }
  if (auto it = doc.find(kEpicKeys[4]); it != doc.end() && !it->is_null()) {
    if (!it->is_boolean()) {
      return fail(fmt::format("invalid type: {}, expected a boolean for `bIsApplication`", it->type_name()));
    }
    item.is_application = it->get<bool>();
  }
  return item;
}

std::vector<std::string> steam_library_folders(const LibraryFiles& files, const std::string& steam_path) {
  std::vector<std::string> libraries{steam_path};
  // The file is user-writable and may list up to the node cap of folders: a
  // linear search per folder would be quadratic.
  std::unordered_set<std::string> keys{normalize_path(steam_path)};
  // From here on a failure returns the Steam folder alone, which is in the list from the start.
  auto text = read_text(files, join_path(join_path(steam_path, "steamapps"), "libraryfolders.vdf"));
  if (!text) return libraries;
  auto tree = tokenize_vdf(*text);
  if (!tree) return libraries;
  const VdfNode* folders = vdf_find(*tree, "libraryfolders");
  if (!folders || !folders->is_block) return libraries;
  for (const VdfNode& child : folders->children) {
    // Two layouts are read: a block with a path inside, or the folder as the child's own text. The
    // child's key is not looked at.
    const std::string* folder = child.is_block ? child_text(child.children, "path") : &child.text;
    if (!folder) continue;
    if (!keys.insert(normalize_path(*folder)).second) continue;
    libraries.push_back(*folder);
  }
  return libraries;
}

std::vector<std::string> find_ubisoft_install_dir(LibraryRegistry& registry) {
  std::vector<std::string> dirs;
  for (const std::string& id : registry.reg_subkeys(kUbisoftInstalls)) {
    std::string key = std::string(kUbisoftInstalls) + "\\" + id;
    if (auto dir = read_sz(registry, key, "InstallDir")) dirs.push_back(std::move(*dir));
  }
  return dirs;
}

std::vector<LibraryGame> ubisoft_library_game(const std::vector<std::string>& dirs) {
  std::vector<LibraryGame> games;
  for (const std::string& raw : dirs) {
    std::string_view trimmed = unicode::trim(raw);
    if (trimmed.empty()) continue;
    std::string dir = slashes_to_backslashes(trimmed);
    while (!dir.empty() && dir.back() == '\\') dir.pop_back();
    LibraryGame game;
    // Trailing separators are gone, or the last part would be empty: C:/Games/Foo/ becomes
    // C:\Games\Foo and the name Foo. The name is taken before dir is moved.
    std::size_t cut = dir.rfind('\\');
    game.name = cut == std::string::npos ? dir : dir.substr(cut + 1);
    game.install_dir = std::move(dir);
    game.store = LibraryStore::ubisoft;
    games.push_back(std::move(game));
  }
  return games;
}

std::vector<UninstallEntry> read_uninstall_entries(LibraryRegistry& registry) {
  std::vector<UninstallEntry> entries;
  for (std::string_view root : kUninstallKeys) {
    for (const std::string& sub : registry.reg_subkeys(root)) {
      std::string key = std::string(root) + "\\" + sub;
      UninstallEntry e;
      e.key_name = sub;
      // A missing value becomes empty text and the entry is kept; add_uninstall_games decides
      // later what is usable.
      e.display_name = read_sz(registry, key, "DisplayName").value_or("");
      e.publisher = read_sz(registry, key, "Publisher").value_or("");
      e.install_location = read_sz(registry, key, "InstallLocation").value_or("");
      e.uninstall_string = read_sz(registry, key, "UninstallString").value_or("");
      entries.push_back(std::move(e));
    }
  }
  return entries;
}

std::vector<LibraryGame> collect_library_games(const LibraryFiles& files,
                                               const std::optional<std::string>& steam_path,
                                               const std::optional<std::string>& epic_manifests,
                                               const std::vector<UninstallEntry>& uninstall,
                                               const std::vector<std::string>& ubisoft_dirs) {
  // Manifests come before the uninstall entries: when both list a folder, the manifest's entry
  // stays, and with it Epic's launch executable.
  std::vector<LibraryGame> games;
  if (steam_path) add_steam_games(files, *steam_path, games);
  if (epic_manifests) add_epic_games(files, *epic_manifests, games);
  add_uninstall_games(uninstall, games);
  for (LibraryGame& g : ubisoft_library_game(ubisoft_dirs)) games.push_back(std::move(g));
  return dedupe_and_sort(std::move(games));
}

std::vector<LibraryGame> scan_installed_games(LibraryRegistry& registry, const LibraryFiles& files,
                                              const std::optional<std::string>& program_data) {
  std::vector<UninstallEntry> uninstall = read_uninstall_entries(registry);
  std::vector<std::string> ubisoft = find_ubisoft_install_dir(registry);
  std::optional<std::string> steam_path;
  // An empty path counts as no Steam; otherwise libraries would be looked up relative to an empty
  // root.
  if (auto sz = read_sz(registry, kSteamKey, "SteamPath"); sz && !sz->empty()) {
    steam_path = slashes_to_backslashes(*sz);
  }
  std::optional<std::string> epic;
  if (program_data) {
    std::string folder = *program_data;
    for (std::string_view part : {"Epic", "EpicGamesLauncher", "Data", "Manifests"}) {
      folder = join_path(folder, part);
    }
    if (files.is_dir(folder)) epic = std::move(folder);
  }
  return collect_library_games(files, steam_path, epic, uninstall, ubisoft);
}

std::vector<LibraryGame> scan_installed_games(SystemOps& ops) {
  SystemOpsRegistry registry(ops);
  RealLibraryFiles files;
  // ProgramData may be unset; Epic's manifests are then not looked for.
  return scan_installed_games(registry, files, environment_utf8("ProgramData"));
}

}  // namespace vorflux
