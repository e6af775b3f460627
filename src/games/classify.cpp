/*
 * Decides whether the foreground process is a game by running its executable's path through a
 * chain of tests, where the first that decides returns. The path is used in two forms: the file
 * name for the user's lists and the name tables, and a normalized key for folder tests. The user's
 * genre is looked up early and carried along until a later test gives the verdict. The probe is
 * called last, after the cheaper tests have failed, because it has to ask the system about the
 * process.
 */
#include "games/classify.hpp"

#include <algorithm>

#include "games/ascii.hpp"
#include "platform/system_ops.hpp"
#include "util/exe_key.hpp"

namespace vorflux {
namespace {

// Compared with exe_key's result by plain equality, so an entry has to be lower case and keep its
// .exe. Known games are tested earlier, so an entry here does not stop a known game with the same
// file name.
constexpr std::string_view kExcluded[] = {
    "explorer.exe", "applicationframehost.exe", "searchhost.exe", "startmenuexperiencehost.exe",
    "shellexperiencehost.exe", "lockapp.exe", "chrome.exe", "msedge.exe", "firefox.exe", "opera.exe",
    "brave.exe", "vivaldi.exe", "vlc.exe", "mpc-hc64.exe", "mpc-be64.exe", "potplayermini64.exe",
    "powerpnt.exe", "obs64.exe", "steam.exe", "steamwebhelper.exe", "epicgameslauncher.exe",
    "vorflux.exe", "taskmgr.exe", "mstsc.exe", "vmware.exe", "virtualboxvm.exe", "zoom.exe",
    "ms-teams.exe", "discord.exe", "spotify.exe", "code.exe", "devenv.exe", "epicwebhelper.exe",
    "unrealcefsubprocess.exe", "crashreportclient.exe", "unitycrashhandler64.exe",
    "riotclientservices.exe", "riotclientux.exe", "riotclientuxrender.exe", "battle.net.exe",
    "agent.exe", "eadesktop.exe", "eabackgroundservice.exe", "upc.exe", "uplaywebcore.exe",
    "galaxyclient.exe", "rockstarlauncher.exe", "socialclubhelper.exe", "xboxpcapp.exe",
    "gamingservices.exe", "blender.exe", "unity.exe", "unrealeditor.exe", "photoshop.exe",
    "afterfx.exe", "premiere pro.exe", "resolve.exe", "nvidia app.exe", "nvcontainer.exe",
    "radeonsoftware.exe", "msiafterburner.exe", "hyp.exe", "wegame.exe", "ubisoftconnect.exe",
    "heroic.exe", "playnite.desktopapp.exe", "playnite.fullscreenapp.exe", "amazon games ui.exe",
    "ealauncher.exe", "launcher.exe", "rtss.exe", "geforcenow.exe", "parsecd.exe", "moonlight.exe",
};
static_assert(std::size(kExcluded) == 74);

// Searched in the normalized path, so they are written in lower case with '\'. The separators at
// both ends tie a fragment to whole folder names, and the last one makes the fragment's end the
// start of the game's own folder. The first fragment that yields a name wins.
constexpr std::string_view kFragments[] = {
    "\\steamapps\\common\\", "\\epic games\\", "\\gog galaxy\\games\\", "\\gog games\\",
    "\\xboxgames\\", "\\riot games\\", "\\ubisoft game launcher\\games\\", "\\ea games\\",
    "\\rockstar games\\", "\\amazon games\\library\\", "\\itch\\apps\\", "\\battlestate games\\",
    "\\origin games\\", "\\hoyoplay\\games\\", "\\wegameapps\\", "\\modifiablewindowsapps\\",
    "\\games\\heroic\\",
};
static_assert(std::size(kFragments) == 17);

constexpr float kCoverageThreshold = 0.6f;
// Starts at the colon so that the drive letter does not matter; the closing '\' keeps folders such
// as C:\WindowsApps out.
constexpr std::string_view kSystemFolder = ":\\windows\\";

// One byte of normalize_path's key ('/' as '\', ASCII lower case).
char key_char(char c) { return c == '/' ? '\\' : ascii_lower_char(c); }

// The length of an install folder's key: trailing separators dropped.
std::size_t key_length(std::string_view dir) {
  std::size_t n = dir.size();
  while (n > 0 && (dir[n - 1] == '\\' || dir[n - 1] == '/')) --n;
  return n;
}

// Whether the folder's key (the first `klen` bytes) is the Windows folder
// at a drive's root or lies below it.
bool in_system_folder(std::string_view dir, std::size_t klen) {
  for (std::size_t i = 0; i < klen; ++i) {
    if (dir[i] != ':') continue;
    bool same = true;
    for (std::size_t j = 1; j < kSystemFolder.size() && same; ++j) {
      std::size_t at = i + j;
      // A trimmed folder has lost its last separator, so one is supplied at klen; beyond it, '\0'
      // fits nothing. C:\Windows has klen 10 and its colon at 1: j = 9 reads position 10, gets the
      // supplied '\' and matches.
      char c = at < klen ? key_char(dir[at]) : at == klen ? '\\' : '\0';
      same = c == kSystemFolder[j];
    }
    if (same) return true;
  }
  return false;
}

bool can_match(std::string_view dir, std::size_t klen) {
  if (klen == 0) return false;
  if (in_system_folder(dir, klen)) return false;
  char d = ascii_lower_char(dir[0]);
  if (klen == 2 && dir[1] == ':' && d >= 'a' && d <= 'z') return false;
  constexpr std::string_view common = "steamapps\\common";
  if (klen >= common.size()) {
    std::size_t start = klen - common.size();
    bool tail = true;
    for (std::size_t i = 0; i < common.size() && tail; ++i) tail = key_char(dir[start + i]) == common[i];
    // steamapps\common holds the games of a whole library, so it cannot stand for one of them. The
    // separator before it is checked so that a folder such as D:\mysteamapps\common is still
    // accepted.
    if (tail && (start == 0 || key_char(dir[start - 1]) == '\\')) return false;
  }
  return true;
}

// Whether the normalized executable path lies inside the folder: longer than
// its key, starting with it, and a '\' right after. Compared from the end,
// where install folders differ, without building the key.
bool inside(std::string_view normalized, std::string_view dir) {
  // The length test comes first because it guards the read of normalized[klen]. That separator
  // keeps D:\Games\Foo from claiming D:\Games\Foobar\x.exe. An empty folder can pass the loop when
  // the path starts with '\', and can_match then refuses it.
  std::size_t klen = key_length(dir);
  if (klen >= normalized.size() || normalized[klen] != '\\') return false;
  for (std::size_t i = klen; i-- > 0;) {
    if (key_char(dir[i]) != normalized[i]) return false;
  }
  return can_match(dir, klen);
}

bool contains_all(std::string_view lower_path, const std::vector<std::string>& fragments) {
  for (const std::string& f : fragments) {
    if (f.empty()) continue;
    if (lower_path.find(ascii_lower(f)) == std::string_view::npos) return false;
  }
  return true;
}

Detection not_game() { return Detection{}; }

}  // namespace

std::span<const std::string_view> excluded_executables() { return kExcluded; }
std::span<const std::string_view> game_folder_fragments() { return kFragments; }

bool install_dir_can_match(std::string_view install_dir) {
  return can_match(install_dir, key_length(install_dir));
}

Probe3d probe_3d_api(std::shared_ptr<SystemOps> ops, std::uint32_t pid) {
  return [ops = std::move(ops), pid]() { return ops->uses_3d_api(pid); };
}

Detection make_detection(std::optional<Genre> user_genre, std::string_view exe_path, std::string name,
                         std::optional<Genre> found_genre, DetectedBy by) {
  Detection d;
  d.verdict = DetectionVerdict::game;
  d.name = std::move(name);
  d.exe_path = std::string(exe_path);
  d.detected_by = by;
  d.genre = user_genre ? user_genre : found_genre;
  return d;
}

Detection classify_process(std::string_view exe_path, bool fullscreen, float coverage,
                           const Probe3d& probe, std::span<const KnownGame> known_games,
                           const GenreDb& genres, std::span<const LibraryGame> installed_games,
                           const UserLists& user) {
  const std::string file = exe_key(exe_path);
  std::string_view stem = file;
  while (stem.ends_with(".exe")) stem.remove_suffix(4);

  // 1. The user said it is not a game.
  if (user.not_games.contains(file)) return not_game();

  // 2. The user's genre, which wins over every genre found below.
  std::optional<Genre> user_genre;
  // Having a genre does not decide yet: an excluded executable is still refused in step 4, and the
  // genre alone makes a game in step 7.
  if (auto it = user.user_genres.find(file); it != user.user_genres.end()) user_genre = it->second;

  // 3. Known games by executable name (and path fragments).
  std::string lower_path;
  for (const KnownGame& g : known_games) {
    bool named = std::any_of(g.exe.begin(), g.exe.end(),
                             [&](const std::string& e) { return ascii_iequal(e, file); });
    if (!named) continue;
    // Games may share a file name; when the fragments do not fit, the search goes on to the next
    // entry.
    if (!g.path_contains.empty()) {
      if (lower_path.empty()) lower_path = ascii_lower(exe_path);
      if (!contains_all(lower_path, g.path_contains)) continue;
    }
    auto found = g.genre ? g.genre : genre_by_name(genres, g.name);
    return make_detection(user_genre, exe_path, g.name, found, DetectedBy::known_game);
  }

  // 4. Browsers, launchers and tools.
  if (std::find(std::begin(kExcluded), std::end(kExcluded), file) != std::end(kExcluded)) {
    return not_game();
  }

  // 5. Install folders of library games: the longest folder wins, the later
  //    one on equal length.
  //    Nothing in the Windows folder is a game by its folder (5 and 6).
  const std::string normalized = normalize_path(exe_path);
  // Also read in step 10. Steps 7 to 9 ignore it, so a program in the Windows folder can still be
  // a game by the user's word or by being fullscreen.
  const bool in_windows = normalized.find(kSystemFolder) != std::string::npos;
  const LibraryGame* best = nullptr;
  for (const LibraryGame& g : in_windows ? std::span<const LibraryGame>{} : installed_games) {
    if (!inside(normalized, g.install_dir)) continue;
    // D:\Games (8 bytes) and D:\Games\Foo (12) both contain D:\Games\Foo\foo.exe; the second wins
    // as the closer folder.
    if (!best || g.install_dir.size() >= best->install_dir.size()) best = &g;
  }
  if (best) {
    const KnownGame* known = best->steam_app_id ? known_game_by_steam(known_games, *best->steam_app_id)
                                                : nullptr;
    if (!known) known = known_game_by_name(known_games, best->name);
    std::string name = known ? known->name : best->name;
    auto found = resolve_genre(known_games, genres, best->steam_app_id, best->name);
    return make_detection(user_genre, exe_path, std::move(name), found, DetectedBy::game_folder);
  }

  // 6. Well-known game folders: the folder right after the fragment names the game.
  std::string slashed;
  for (std::string_view fragment : in_windows ? std::span<const std::string_view>{} : kFragments) {
    std::size_t at = normalized.find(fragment);
    if (at == std::string::npos) continue;
    if (slashed.empty()) slashed = slashes_to_backslashes(exe_path);
    // The offset was found in normalized but cuts slashed, which keeps the letter case; this needs
    // both texts to have the same byte positions. For D:\Epic Games\Foo Bar\foo.exe the fragment
    // is at 2 and 12 bytes long, so start is 14, end is 21 and the name is Foo Bar.
    std::size_t start = at + fragment.size();
    std::size_t end = slashed.find('\\', start);
    if (end == std::string::npos || end == start) continue;
    std::string name = slashed.substr(start, end - start);
    auto found = resolve_genre(known_games, genres, std::nullopt, name);
    return make_detection(user_genre, exe_path, std::move(name), found, DetectedBy::game_folder);
  }

  // 7, 8. Confirmed by the user, or given a genre by the user.
  if (user.confirmed_games.contains(file) || user_genre) {
    return make_detection(user_genre, exe_path, display_name_from_exe(stem), std::nullopt,
                          DetectedBy::user);
  }

  // 9. Fullscreen.
  if (fullscreen) {
    // The genre is looked up by the whole stem, not the shortened name: foo-bar gives the name Foo
    // but the key foobar.
    return make_detection(user_genre, exe_path, display_name_from_exe(stem), genre_by_name(genres, stem),
                          DetectedBy::fullscreen);
  }

  // 10. A large window outside the system folder that draws with a 3-D API:
  //     offered to the user.
  if (in_windows) return not_game();
  // Written as a negation so that a NaN coverage is refused too.
  if (!(coverage >= kCoverageThreshold)) return not_game();
  // An empty optional, for modules that could not be read, is not equal to true and counts as no.
  // The genre needs no filling: with a user genre, step 7 would have returned.
  if (probe && probe() == true) {
    Detection d;
    d.verdict = DetectionVerdict::new_app;
    d.name = display_name_from_exe(stem);
    d.exe_path = std::string(exe_path);
    d.detected_by = DetectedBy::large_3d_window;
    return d;
  }
  return not_game();
}

}  // namespace vorflux
