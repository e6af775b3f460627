/*
 * Checks the built-in known-games file and genre table, and the readers and name helpers behind
 * them. builtin() and builtin_db() load each set once and share it between tests; the reader tests
 * pass in short texts instead, so a rule shows on its own. Fixed counts, orders and titles pin the
 * built-in data, so a data change needs a matching change here. The last test joins both sources
 * through resolve_genre, where a known game's genre goes before the table's.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "games/ascii.hpp"
#include "games/game_db.hpp"
#include "util/exe_key.hpp"

namespace vorflux {
namespace {

const KnownGamesFile& builtin() {
  // The initialiser runs once, so a load error is recorded against whichever test calls builtin()
  // first. The empty fallback then makes later tests fail on their size checks instead of reading
  // a missing value.
  static const KnownGamesFile file = [] {
    auto r = load_known_games();
    if (!r) ADD_FAILURE() << r.error();
    return r.value_or(KnownGamesFile{});
  }();
  return file;
}

const GenreDb& builtin_db() {
  static const GenreDb db = load_genre_db();
  return db;
}

TEST(KnownGames, BuiltInGenresAndTips) {
  const auto& genres = builtin().genre;
  // The fixed indexes 0 to 7 below need eight entries, so a wrong count must stop the test.
  ASSERT_EQ(genres.size(), 8u);
  // A genre's place in the list equals its enum value, which lets the enum serve as an index.
  // Reordering the data without the enum breaks this.
  for (std::size_t i = 0; i < genres.size(); ++i) EXPECT_EQ(genres[i].id, static_cast<Genre>(i));
  EXPECT_EQ(genres[0].tips, (std::vector<std::string>{
                                "Turn on NVIDIA Reflex or AMD Anti-Lag in the game's graphics settings.",
                                "Cap FPS a little below what your GPU can hold so it never sits at 100%: lower "
                                "latency, steadier frames."}));
  EXPECT_EQ(genres[1].tips, std::vector<std::string>{
                                "Cap FPS at a multiple of your monitor's refresh rate for even frame pacing."});
  EXPECT_EQ(genres[2].tips, std::vector<std::string>{
                                "Late-game turns are CPU-bound: close browser tabs before long sessions."});
  EXPECT_EQ(genres[3].tips,
            (std::vector<std::string>{
                "The first run after a driver update stutters while shaders compile. Play 10 minutes before judging.",
                "Upscaling (DLSS, FSR, XeSS) on Quality usually gains more FPS than any system tweak."}));
  EXPECT_EQ(genres[4].tips, std::vector<std::string>{
                                "Steady frame times matter more than peak FPS: cap FPS at your refresh rate."});
  EXPECT_EQ(genres[5].tips, std::vector<std::string>{"Render distance is the biggest FPS lever in sandbox games."});
  EXPECT_EQ(genres[6].tips, std::vector<std::string>{
                                "Crowded cities are CPU-bound: lower 'max visible players' before graphics quality."});
  EXPECT_EQ(genres[7].tips, std::vector<std::string>{
                                "On laptops, cap FPS to your refresh rate to keep fans quiet and battery longer."});
}

TEST(KnownGames, BuiltInGamesInOrderWithTheirCounts) {
  const char* const names[] = {
    "Battlefield 6", "Delta Force", "NARAKA: BLADEPOINT", "CrossFire", "Hunt: Showdown 1896",
    "Ready or Not", "Squad", "Arma 3", "Insurgency: Sandstorm", "War Thunder", "World of Tanks",
    "Deadlock", "Street Fighter 6", "TEKKEN 8", "Counter-Strike 2", "VALORANT", "Apex Legends",
    "Fortnite", "Call of Duty", "Overwatch 2", "Rainbow Six Siege", "PUBG: Battlegrounds",
    "Escape from Tarkov", "THE FINALS", "Marvel Rivals", "Battlefield 2042", "Destiny 2",
    "Team Fortress 2", "Halo Infinite", "Helldivers 2", "Warframe", "Heroes of the Storm",
    "League of Legends", "Dota 2", "Stellaris", "Europa Universalis IV", "Crusader Kings III",
    "Age of Empires II: Definitive Edition", "Factorio", "RimWorld", "Manor Lords",
    "Sid Meier's Civilization VI", "StarCraft II", "Age of Empires IV", "Total War: WARHAMMER III",
    "Hearts of Iron IV", "Cities: Skylines II", "Genshin Impact (China)", "Honkai: Star Rail",
    "Zenless Zone Zero", "Wuthering Waves", "Ghost of Tsushima", "Horizon Forbidden West",
    "Kingdom Come: Deliverance", "ELDEN RING NIGHTREIGN", "Assassin's Creed Shadows",
    "Monster Hunter: World", "DARK SOULS III", "Sekiro: Shadows Die Twice",
    "The Elder Scrolls V: Skyrim Special Edition", "Fallout 4",
    "S.T.A.L.K.E.R. 2: Heart of Chornobyl", "FINAL FANTASY XVI", "Dragon's Dogma 2", "God of War",
    "Grand Theft Auto V", "Red Dead Redemption 2", "Cyberpunk 2077", "ELDEN RING",
    "Baldur's Gate 3", "Starfield", "Hogwarts Legacy", "The Witcher 3: Wild Hunt",
    "Black Myth: Wukong", "Monster Hunter Wilds", "Genshin Impact", "Sea of Thieves",
    "EA SPORTS FC", "NBA 2K", "F1", "Euro Truck Simulator 2", "American Truck Simulator",
    "Microsoft Flight Simulator", "BeamNG.drive", "Assetto Corsa", "Rocket League",
    "Forza Horizon 5", "Assetto Corsa Competizione", "iRacing", "Satisfactory", "7 Days to Die",
    "ARK: Survival Ascended", "Enshrouded", "Subnautica", "DayZ", "Minecraft",
    "Minecraft: Java Edition", "Roblox", "Rust", "Palworld", "Terraria", "Valheim", "Guild Wars 2",
    "The Elder Scrolls Online", "Black Desert", "Throne and Liberty", "New World: Aeternum",
    "World of Warcraft", "FINAL FANTASY XIV Online", "Lost Ark", "Path of Exile 2", "Diablo IV",
    "Hollow Knight", "Hades II", "Balatro", "Phasmophobia", "Don't Starve Together", "Identity V",
    "Stardew Valley", "Lethal Company", "Among Us", "Fall Guys", "shadPS4 (PS4)",
    "Vita3K (PS Vita)", "melonDS (DS)", "Citra (3DS)", "mGBA (Game Boy Advance)",
    "Ryujinx (Switch)", "yuzu (Switch)", "Cemu (Wii U)", "RPCS3 (PS3)", "Dolphin (GameCube/Wii)",
    "PCSX2 (PS2)", "DuckStation (PS1)", "PPSSPP (PSP)", "RetroArch", "xemu (Xbox)",
    "Xenia (Xbox 360)",
  };
  const auto& games = builtin().game;
  // Both the loop below and the later walk over the groups index games without a bounds check. The
  // group sizes add up to 138, the same as the names listed, so this one check covers both.
  ASSERT_EQ(games.size(), std::size(names));
  for (std::size_t i = 0; i < games.size(); ++i) EXPECT_EQ(games[i].name, names[i]) << i;

  // Grouped by genre in this order, emulators last without a genre.
  const std::pair<std::optional<Genre>, std::size_t> groups[] = {
      {Genre::shooter, 31}, {Genre::moba, 3}, {Genre::strategy, 13}, {Genre::open_world, 30}, {Genre::racing, 12},
      {Genre::sandbox, 13}, {Genre::mmo, 10}, {Genre::casual, 10},   {std::nullopt, 16},
  };
  // The index runs on from group to group: shooter takes 0 to 30, moba 31 to 33, and strategy
  // starts at 34. A game filed under the wrong genre fails at its own place.
  std::size_t at = 0;
  for (auto [genre, count] : groups) {
    for (std::size_t i = 0; i < count; ++i, ++at) EXPECT_EQ(games[at].genre, genre) << games[at].name;
  }

  std::size_t exes = 0, with_steam = 0, with_path = 0, several = 0;
  std::set<std::string> exe_keys, titles;
  std::set<std::uint32_t> ids;
  for (const KnownGame& g : games) {
    exes += g.exe.size();
    with_steam += g.steam.has_value();
    with_path += !g.path_contains.empty();
    several += g.exe.size() > 1;
    // insert().second is false for a value already present, so this check and the similar ones
    // below reject a repeated title, Steam id or file name.
    EXPECT_TRUE(titles.insert(g.name).second) << g.name;
    if (g.steam) {
      EXPECT_TRUE(ids.insert(*g.steam).second) << g.name;
    }
    for (const std::string& e : g.exe) {
      EXPECT_TRUE(e.ends_with(".exe")) << e;
      EXPECT_TRUE(exe_keys.insert(ascii_lower(e)).second) << e;  // names match ignoring case
    }
  }
  EXPECT_EQ(exes, 160u);
  EXPECT_EQ(with_steam, 89u);
  // These are TEKKEN 8, Wuthering Waves and Minecraft: Java Edition, whose fragments
  // TellingEntries checks.
  EXPECT_EQ(with_path, 3u);
  EXPECT_EQ(several, 16u);
}

TEST(KnownGames, TellingEntries) {
  struct Entry {
    const char* name;
    std::optional<Genre> genre;
    std::vector<std::string> exe;
    std::optional<std::uint32_t> steam;
    std::vector<std::string> path_contains;
  };
  // Each row is compared as a complete KnownGame, so an extra executable or a lost Steam id shows
  // up too. The rows include games with a path fragment, with several executables, without a Steam
  // id and without a genre.
  const Entry entries[] = {
      {"TEKKEN 8", Genre::shooter, {"Polaris-Win64-Shipping.exe"}, 1778820, {"TEKKEN 8"}},
      {"Wuthering Waves", Genre::open_world, {"Client-Win64-Shipping.exe"}, std::nullopt, {"Wuthering Waves"}},
      {"Minecraft: Java Edition", Genre::sandbox, {"javaw.exe"}, std::nullopt, {"minecraft"}},
      {"Counter-Strike 2", Genre::shooter, {"cs2.exe"}, 730, {}},
      {"Call of Duty", Genre::shooter, {"cod.exe", "ModernWarfare.exe", "BlackOps6.exe"}, std::nullopt, {}},
      {"League of Legends", Genre::moba, {"League of Legends.exe"}, std::nullopt, {}},
      {"Factorio", Genre::strategy, {"factorio.exe"}, 427520, {}},
      {"yuzu (Switch)", std::nullopt, {"yuzu.exe", "suyu.exe", "sudachi.exe", "citron.exe"}, std::nullopt, {}},
  };
  for (const Entry& e : entries) {
    const KnownGame* g = known_game_by_name(builtin().game, e.name);
    // A null result would be dereferenced by the next check, so a missing title ends the whole
    // test here.
    ASSERT_NE(g, nullptr) << e.name;
    EXPECT_EQ(*g, (KnownGame{e.name, e.genre, e.exe, e.steam, e.path_contains})) << e.name;
  }
}

TEST(KnownGames, ReaderRules) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;  // a part of the error text; null: reads
  };
  // A game needs name and exe, a genre needs id, and the file needs both lists; the other fields
  // may be missing, and unknown ones are passed over. A steam value of 4294967296 is one above the
  // largest 32-bit unsigned number and is refused, while 4294967295 is accepted further down. Key
  // case counts, so Name does not stand in for name.
  const Case cases[] = {
      {"minimal", "genre = []\ngame = []\n", nullptr},
      {"unknown keys are skipped",
       "x = 1\ngenre = [{id = \"moba\", extra = true}]\n[[game]]\nname = \"A\"\nexe = []\nmore = {}\n", nullptr},
      {"no genre table", "game = []\n", "missing field `genre`"},
      {"no game table", "genre = []\n", "missing field `game`"},
      {"a genre without id", "genre = [{tips = []}]\ngame = []\n", "missing field `id`"},
      {"an unknown genre word", "genre = [{id = \"puzzle\"}]\ngame = []\n",
       "unknown variant `puzzle`, expected one of `shooter`, `moba`, `strategy`, `open_world`, `racing`, "
       "`sandbox`, `mmo`, `casual`"},
      {"a genre given as a number", "genre = [{id = 3}]\ngame = []\n", "wanted string or table"},
      {"a game without exe", "genre = []\n[[game]]\nname = \"A\"\n", "missing field `exe`"},
      {"a game without name", "genre = []\n[[game]]\nexe = []\n", "missing field `name`"},
      {"tips that are not a list", "genre = [{id = \"moba\", tips = \"x\"}]\ngame = []\n",
       "invalid type: string \"x\", expected a sequence"},
      {"a game that is not a table", "genre = []\ngame = [1]\n",
       "invalid type: integer `1`, expected struct KnownGame"},
      {"a genre that is not a table", "genre = [\"moba\"]\ngame = []\n",
       "invalid type: string \"moba\", expected struct GenreInfo"},
      {"exe that is not a list", "genre = []\n[[game]]\nname = \"A\"\nexe = \"a.exe\"\n", "expected a sequence"},
      {"steam out of range", "genre = []\n[[game]]\nname = \"A\"\nexe = []\nsteam = 4294967296\n",
       "invalid value: integer `4294967296`, expected u32"},
      {"steam negative", "genre = []\n[[game]]\nname = \"A\"\nexe = []\nsteam = -1\n", "expected u32"},
      {"keys are case-sensitive", "genre = []\n[[game]]\nName = \"A\"\nexe = []\n", "missing field `name`"},
      {"a syntax error", "genre = [\n", "TOML parse error"},
  };
  for (const Case& c : cases) {
    auto r = read_known_games_text(c.text);
    if (!c.error) {
      // The streamed message is evaluated when the check fails and not otherwise, so error() is
      // not called on a result that holds a value.
      EXPECT_TRUE(r.has_value()) << c.name << ": " << r.error();
    } else {
      ASSERT_FALSE(r.has_value()) << c.name;
      EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
    }
  }
  auto r = read_known_games_text(
      "genre = [{id = \"racing\"}]\n[[game]]\nname = \"Emu\"\nexe = [\"a.exe\", \"b.exe\"]\nsteam = 4294967295\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->genre, (std::vector<GenreInfo>{{Genre::racing, {}}}));
  EXPECT_EQ(r->game, (std::vector<KnownGame>{{"Emu", std::nullopt, {"a.exe", "b.exe"}, 4294967295u, {}}}));
}

TEST(GenreTable, BuiltInTable) {
  const GenreDb& db = builtin_db();
  // The eight figures below add up to 3665, so a row moved from one genre to another fails there
  // even though this total still holds.
  EXPECT_EQ(db.by_app_id.size(), 3665u);
  std::map<Genre, int> per_genre;
  for (const auto& [id, genre] : db.by_app_id) ++per_genre[genre];
  // The table's own figures.
  EXPECT_EQ(per_genre, (std::map<Genre, int>{{Genre::casual, 1152}, {Genre::open_world, 878}, {Genre::strategy, 656},
                                            {Genre::shooter, 403}, {Genre::racing, 240}, {Genre::sandbox, 185},
                                            {Genre::mmo, 142}, {Genre::moba, 9}}));
  // The samples touch each of the eight genres at least once. 427520 is Factorio, sandbox in this
  // table though strategy among the known games.
  const std::pair<std::uint32_t, Genre> ids[] = {
      {10, Genre::shooter},   {80, Genre::shooter},  {100, Genre::shooter},  {400, Genre::casual},
      {1520, Genre::strategy}, {1700, Genre::open_world}, {2700, Genre::sandbox}, {2990, Genre::racing},
      {6370, Genre::moba},    {8500, Genre::mmo},    {427520, Genre::sandbox},
  };
  for (auto [id, genre] : ids) {
    ASSERT_TRUE(db.by_app_id.contains(id)) << id;
    EXPECT_EQ(db.by_app_id.at(id), genre) << id;
  }
  // This spelling and the next reduce to the same key, counterstrikeconditionzero, so punctuation
  // and case do not matter to the lookup.
  EXPECT_EQ(genre_by_name(db, "Counter-Strike: Condition Zero"), Genre::shooter);
  EXPECT_EQ(genre_by_name(db, "counter strike condition zero"), Genre::shooter);
  EXPECT_EQ(genre_by_name(db, "No Such Game At All"), std::nullopt);
  // The last row, and a CJK title (新流星搜劍錄).
  ASSERT_TRUE(db.by_app_id.contains(1058430));
  EXPECT_EQ(db.by_app_id.at(1058430), Genre::open_world);
  EXPECT_EQ(genre_by_name(db, "A Legionary's Life"), Genre::open_world);
  EXPECT_EQ(genre_by_name(db, "\xE6\x96\xB0\xE6\xB5\x81\xE6\x98\x9F\xE6\x90\x9C\xE5\x8A\x8D\xE9\x8C\x84"),
            Genre::shooter);
}

TEST(GenreTable, LineRules) {
  struct Case {
    const char* name;
    std::string table;
    std::map<std::uint32_t, Genre> ids;
    std::map<std::string, Genre> names;
  };
  // Ids and names are stored separately and settle clashes in opposite ways. Id 20 appears twice
  // and the later row wins, giving racing; the key samename appears twice and the earlier row
  // stays, giving shooter. An id that does not parse, such as x9 or 4294967296, is dropped while
  // the title is still stored. A row is split at its first two tabs, so further tabs belong to the
  // title.
  const Case cases[] = {
      {"header, comment and blank lines", "# appid\tgenre\tname\n#1\tmoba\tHidden\n\n \t \n5\tmoba\tFive\n",
       {{5, Genre::moba}},
       {{"five", Genre::moba}}},
      {"CRLF and no final line end", "1\tracing\tOne Car\r\n2\tmmo\tTwo Worlds",
       {{1, Genre::racing}, {2, Genre::mmo}},
       {{"onecar", Genre::racing}, {"twoworlds", Genre::mmo}}},
      {"a tab in the title stays in the title", "3\tcasual\tTab\tGame\n", {{3, Genre::casual}},
       {{"tabgame", Genre::casual}}},
      {"fewer than three fields", "4\tcasual\n4 casual Name\n", {}, {}},
      {"unknown or padded genre", "6\tpuzzle\tPuzzle Game\n7\t casual\tPadded\n8\tCasual\tUpper\n", {}, {}},
      {"ids that are not numbers still give names",
       "x9\tshooter\tLetter Id\n-9\tsandbox\tNegative Id\n 9\tmmo\tSpaced Id\n\tracing\tNo Id\n4294967296\tmoba\tToo Big\n",
       {},
       {{"letterid", Genre::shooter}, {"negativeid", Genre::sandbox}, {"spacedid", Genre::mmo},
        {"noid", Genre::racing}, {"toobig", Genre::moba}}},
      {"a plus sign and the largest id", "+12\tmoba\tPlus\n4294967295\tmmo\tMax Id\n",
       {{12, Genre::moba}, {4294967295u, Genre::mmo}},
       {{"plus", Genre::moba}, {"maxid", Genre::mmo}}},
      {"same id: the later genre", "20\tshooter\tFirst Title\n20\tracing\tSecond Title\n", {{20, Genre::racing}},
       {{"firsttitle", Genre::shooter}, {"secondtitle", Genre::racing}}},
      {"same key: the earlier genre", "21\tshooter\tSame Name\n22\tracing\tsame-name\n",
       {{21, Genre::shooter}, {22, Genre::racing}},
       {{"samename", Genre::shooter}}},
      {"keys under 3 bytes are not stored",
       "30\tracing\tF1\n31\topen_world\tYs\n32\tcasual\t\xE5\x86\x8D\xE5\x88\xB7\n",
       {{30, Genre::racing}, {31, Genre::open_world}, {32, Genre::casual}},
       {{"\xE5\x86\x8D\xE5\x88\xB7", Genre::casual}}},
  };
  for (const Case& c : cases) {
    GenreDb db = load_genre_db_from(c.table);
    // Copies in ordered maps compare directly with the expected maps, so a row stored by mistake
    // fails just as a missing one does.
    std::map<std::uint32_t, Genre> ids(db.by_app_id.begin(), db.by_app_id.end());
    std::map<std::string, Genre> names(db.by_name.begin(), db.by_name.end());
    EXPECT_EQ(ids, c.ids) << c.name;
    EXPECT_EQ(names, c.names) << c.name;
  }
  // The row loads by its id, but its key f1 has two bytes, below the minimum of three, so a lookup
  // by name finds nothing. Length is counted in bytes: two CJK characters make six and pass.
  GenreDb db = load_genre_db_from("30\tracing\tF1\n");
  EXPECT_EQ(genre_by_name(db, "F1"), std::nullopt);
}

// Letters and numbers of several scripts stay and are lower-cased where they have case; spaces,
// punctuation and symbols go. A title made of symbols alone therefore gives an empty key.
TEST(GameNames, NormalizeGameName) {
  // Some literals are split because a hex escape takes in each hex digit that follows: \x8A
  // directly before 2, or \xA3 directly before the a of arabicindic, would be read as one longer
  // escape. The compiler joins adjacent literals afterwards, so the tested text has no gap.
  const std::pair<const char*, const char*> cases[] = {
      {"Counter-Strike: Condition Zero", "counterstrikeconditionzero"},
      {"Warhammer 40,000: Dawn of War \xE2\x80\x93 Winter Assault", "warhammer40000dawnofwarwinterassault"},
      {"S.T.A.L.K.E.R. 2: Heart of Chornobyl", "stalker2heartofchornobyl"},
      // CJK ideographs kept, the full-width colon dropped.
      {"\xE5\x86\x8D\xE5\x88\xB7\xE4\xB8\x80\xE6\x8A\x8A" "2\xEF\xBC\x9A\xE9\x87\x91\xE8\x89\xB2",
       "\xE5\x86\x8D\xE5\x88\xB7\xE4\xB8\x80\xE6\x8A\x8A" "2\xE9\x87\x91\xE8\x89\xB2"},
      {"\xC3\x89TOILE \xC3\x9F", "\xC3\xA9toile\xC3\x9F"},           // É to é, ß stays
      {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},                       // İ to i and a combining dot
      {"\xE2\x85\xAB Legion \xC2\xB2", "\xE2\x85\xBBlegion\xC2\xB2"},  // Ⅻ (Nl) and ² (No)
      {"\xD9\xA3 Arabic-Indic", "\xD9\xA3" "arabicindic"},           // ٣ (Nd)
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},  // per character: no final sigma
      {"\xE2\x84\xA2\xC2\xAE\xE2\x80\x94!?", ""},                    // ™ ® — are not letters
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(normalize_game_name(in), out) << in;
}

TEST(GameNames, DisplayNameFromExe) {
  // The name is the part before the first hyphen or underscore, with its first character in upper
  // case; the rest keeps its case and spaces. arma3_x64 becomes Arma3, while _x has nothing before
  // the underscore and gives Unknown game. Upper-casing may turn one character into two: ß gives
  // SS.
  const std::pair<const char*, const char*> cases[] = {
      {"bf6", "Bf6"},
      {"deltaforceclient-win64-shipping", "Deltaforceclient"},
      {"arma3_x64", "Arma3"},
      {"league of legends", "League of legends"},
      {"_x", "Unknown game"},
      {"-", "Unknown game"},
      {"", "Unknown game"},
      {"\xC3\x9Fgame", "SSgame"},
      {"\xC3\xA9toile_x", "\xC3\x89toile"},
      {"\xEF\xAC\x81nal", "FInal"},  // the ligature fi
      {"7days", "7days"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(display_name_from_exe(in), out) << in;
}

TEST(GameNames, ResolveGenreOrder) {
  // Id 1118310 is shared by a game without a genre and a later one filed as mmo. The lookup by id
  // stops at the first, so the answer is the table's casual and not mmo.
  const std::vector<KnownGame> known = {
      {"Factorio", Genre::strategy, {"factorio.exe"}, 427520, {}},
      {"RetroArch", std::nullopt, {"retroarch.exe"}, 1118310, {}},
      {"RetroArch Twin", Genre::mmo, {"twin.exe"}, 1118310, {}},
      {"Counter-Strike 2", Genre::shooter, {"cs2.exe"}, 730, {}},
      {"Emulator", std::nullopt, {"emu.exe"}, std::nullopt, {}},
  };
  // Factorio and Counter-Strike 2 have other genres here than among the known games, so their
  // results show which source answered.
  GenreDb db = load_genre_db_from(
      "427520\tsandbox\tFactorio\n1118310\tcasual\tRetroArch\n730\tracing\tCounter Strike 2\n"
      "99\topen_world\tOnly In Table\n5\tmoba\tEmulator\n");
  struct Case {
    const char* name;
    std::optional<std::uint32_t> id;
    const char* title;
    std::optional<Genre> genre;
  };
  // Known titles match with ASCII case folded, while table keys drop punctuation as well.
  // counter-strike 2 therefore finds the known game and shooter; Counter Strike 2 misses it for
  // want of the hyphen, reduces to counterstrike2 in the table and gives racing. An id found in
  // neither source, such as 12345, does not end the search: the title is tried next.
  const Case cases[] = {
      {"a known game beats the table", 427520, "Factorio", Genre::strategy},
      {"a genre-less known game falls through to the table, not to a later game", 1118310, "x", Genre::casual},
      {"id only in the table", 99, "whatever", Genre::open_world},
      {"unknown id, then the known name", 12345, "Factorio", Genre::strategy},
      {"name with ASCII case folded", std::nullopt, "counter-strike 2", Genre::shooter},
      {"a blank for the hyphen is only a table key", std::nullopt, "Counter Strike 2", Genre::racing},
      {"a genre-less known name uses its key", std::nullopt, "EMULATOR", Genre::moba},
      {"table key only", std::nullopt, "only in table!", Genre::open_world},
      {"nothing", std::nullopt, "Nowhere", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_genre(known, db, c.id, c.title), c.genre) << c.name;
  // The built-in data: Factorio is strategy, though the table files it under sandbox.
  EXPECT_EQ(resolve_genre(builtin().game, builtin_db(), 427520, "Factorio"), Genre::strategy);
  // The table must still say sandbox, or the strategy result above would not show that the known
  // game took precedence.
  EXPECT_EQ(builtin_db().by_app_id.at(427520), Genre::sandbox);
}

}  // namespace
}  // namespace vorflux
