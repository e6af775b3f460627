/*
 * Builds one made-up set of installed games as plain data: files, registry values and the game
 * list a scan of them must give. fixture_files and fixture_registry take the same root as
 * fixture_expected and embed it in manifest texts, registry values and expected folders, so all
 * three must be called with one root. Most entries exist to pin a scan rule, and the ones a scan
 * must drop show up only by being absent from fixture_expected. A change to an input therefore
 * usually needs a matching change in the expected list, and often in library_test.cpp too.
 */
#pragma once
// A small installed-game fixture: a Steam folder with two libraries and
// manifests, an Epic manifest folder, uninstall entries and a Ubisoft key,
// all under one root folder. The host tests put it into an in-memory file
// system and FakeOps; the Windows tests write it to a temporary folder and
// the real registry. Both must scan to fixture_expected(root).
#include <string>
#include <string_view>
#include <vector>

#include "games/library/library.hpp"

namespace vorflux::testing {

// Content is raw bytes and not checked text: one entry starts with a UTF-8 byte-order mark and
// another is a manifest cut off halfway.
struct FixtureFile {
  std::string path;  // below the root, '\' separated
  std::string content;
};

// One value per element, so a key with three values appears three times with the same key text.
struct FixtureValue {
  std::string key;  // "HKCU\..." or "HKLM\..."
  std::string name;
  std::string value;  // REG_SZ
};

// Puts a backslash before each backslash and quote, so C:\Games becomes C:\\Games inside a quoted
// VDF text. Other characters pass unchanged, line feeds included.
inline std::string vdf_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// JSON escapes these two characters the same way. Control characters would need more than this, so
// roots passed in must not contain them.
inline std::string json_escape(std::string_view text) { return vdf_escape(text); }

// The name and folder are escaped but the id goes in as given, which lets tests pass ids such as
// "+730", "730x" or an empty text.
inline std::string manifest(std::string_view id, std::string_view name, std::string_view dir) {
  return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + std::string(id) + "\"\n\t\"Universe\"\t\t\"1\"\n\t\"name\"\t\t\"" +
         vdf_escape(name) + "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"" + vdf_escape(dir) +
         "\"\n\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}\n}\n";
}

inline std::vector<FixtureFile> fixture_files(const std::string& root) {
  std::vector<FixtureFile> files;
  // The Steam folder's own entry, spelled in other case with a trailing '\',
  // and a second library.
  files.push_back({"Steam\\steamapps\\libraryfolders.vdf",
                   "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + vdf_escape(root) +
                       "\\\\STEAM\\\\\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"730\"\t\t\"123\"\n\t\t}\n\t}\n"
                       "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + vdf_escape(root) +
                       "\\\\SteamLibrary\"\n\t\t// a comment\n\t}\n}\n"});
  files.push_back({"Steam\\steamapps\\appmanifest_730.acf",
                   manifest("730", "Counter-Strike 2", "Counter-Strike Global Offensive")});
  // Steam's shared runtime package is no game, so this id has no expected entry; the Proton
  // manifest after it is dropped because of its name.
  files.push_back({"Steam\\steamapps\\appmanifest_228980.acf",
                   manifest("228980", "Steamworks Common Redistributables", "Steamworks Shared")});
  files.push_back({"Steam\\steamapps\\appmanifest_1493710.acf",
                   manifest("1493710", "Proton Experimental", "Proton - Experimental")});
  // Ends after a key with no value and an open block. The parse fails and only this manifest is
  // lost.
  files.push_back({"Steam\\steamapps\\appmanifest_99.acf", "\"AppState\"\n{\n\t\"appid\"\n"});
  // Well formed, but the file name has capitals, and manifest names are matched by exact case.
  // Counter-Strike must not appear in the result.
  files.push_back({"Steam\\steamapps\\AppManifest_10.acf", manifest("10", "Counter-Strike", "Half-Life")});
  files.push_back({"Steam\\steamapps\\common\\Counter-Strike Global Offensive\\game\\bin\\win64\\cs2.exe", "MZ"});
  // Factorio and Dota 2 exist only in the second library, so they are missing from the result if
  // libraryfolders.vdf is not followed.
  files.push_back({"SteamLibrary\\steamapps\\appmanifest_427520.acf", manifest("427520", "Factorio", "Factorio")});
  files.push_back({"SteamLibrary\\steamapps\\appmanifest_570.acf", manifest("570", "Dota 2", "dota 2 beta")});
  // Epic manifests.
  const std::string epic = "ProgramData\\Epic\\EpicGamesLauncher\\Data\\Manifests\\";
  files.push_back({epic + "A1B2C3.item",
                   "{\n\t\"FormatVersion\": 0,\n\t\"bIsApplication\": true,\n\t\"DisplayName\": \"Fortnite\",\n"
                   "\t\"AppName\": \"Fortnite\",\n\t\"InstallLocation\": \"" + json_escape(root) +
                       "\\\\Epic Games\\\\Fortnite\",\n\t\"LaunchExecutable\": "
                       "\"FortniteGame/Binaries/Win64/FortniteClient-Win64-Shipping.exe\",\n"
                       "\t\"AppCategories\": [\"public\", \"games\"]\n}\n"});
  // No DisplayName, so the game takes its AppName, and the empty LaunchExecutable must give no
  // launch path instead of the bare folder.
  files.push_back({epic + "D4E5F6.item",
                   "{\"AppName\": \"Sable\", \"InstallLocation\": \"" + json_escape(root) +
                       "\\\\Epic Games\\\\Sable\", \"LaunchExecutable\": \"\"}"});
  files.push_back({epic + "0A0B0C.item",
                   "{\"DisplayName\": \"Epic Plugin\", \"bIsApplication\": false, \"InstallLocation\": \"" +
                       json_escape(root) + "\\\\Epic Games\\\\Plugin\"}"});
  // This and the next file would be valid games but for the byte-order mark and the upper-case
  // extension. Their folders need no root, as neither may reach the result.
  files.push_back({epic + "BOM.item", "\xEF\xBB\xBF{\"DisplayName\": \"Bom\", \"InstallLocation\": \"C:\\\\Bom\"}"});
  files.push_back({epic + "UPPER.ITEM", "{\"DisplayName\": \"Upper\", \"InstallLocation\": \"C:\\\\Upper\"}"});
  files.push_back({epic + "notes.txt", "not a manifest"});
  return files;
}

inline const char* kFixtureUninstall = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline const char* kFixtureUbisoft = "HKLM\\SOFTWARE\\WOW6432Node\\Ubisoft\\Launcher\\Installs";

// The uninstall subkeys and the Ubisoft install id the fixture creates.
inline std::vector<std::string> fixture_uninstall_subkeys() {
  // Each name here must have values in fixture_registry under the same spelling; add or rename in
  // both places.
  return {"1207658924_is1", "Beta Raiders", "Steam App 570", "GOG_1_is1", "1111_is1", "Some Tool"};
}
inline const char* kFixtureUbisoftId = "4711";

inline std::vector<FixtureValue> fixture_registry(const std::string& root) {
  const std::string u = std::string(kFixtureUninstall) + "\\";
  std::string steam_path = root + "\\Steam";
  // Steam stores this path with forward slashes: C:\Fixture\Steam is written as C:/Fixture/Steam.
  // The expected folders use backslashes, so the scan has to turn them back.
  for (char& c : steam_path) {
    if (c == '\\') c = '/';
  }
  return {
      {"HKCU\\Software\\Valve\\Steam", "SteamPath", steam_path},
      {u + "1207658924_is1", "DisplayName", "Alpha Tactics"},
      {u + "1207658924_is1", "Publisher", "GOG.com"},
      {u + "1207658924_is1", "InstallLocation", root + "\\GOG Games\\Alpha Tactics"},
      {u + "Beta Raiders", "DisplayName", "  Beta Raiders "},
      {u + "Beta Raiders", "InstallLocation", "\"" + root + "/Beta Raiders/\""},
      {u + "Beta Raiders", "UninstallString",
       "\"C:\\Program Files (x86)\\Battle.net\\Battle.net.exe\" --uid=beta --uninstall"},
      // The same folder as the manifest of 570, in other case with a trailing '\'.
      {u + "Steam App 570", "DisplayName", "Dota 2"},
      {u + "Steam App 570", "InstallLocation", root + "\\steamlibrary\\STEAMAPPS\\common\\DOTA 2 BETA\\"},
      {u + "GOG_1_is1", "DisplayName", "Not GOG"},
      {u + "GOG_1_is1", "Publisher", "GOG.com"},
      {u + "GOG_1_is1", "InstallLocation", root + "\\Not GOG"},
      // The same folder as an Epic game: the Epic entry stays.
      {u + "1111_is1", "DisplayName", "Fortnite (GOG)"},
      {u + "1111_is1", "Publisher", "GOG.com"},
      {u + "1111_is1", "InstallLocation", root + "\\Epic Games\\Fortnite"},
      {u + "Some Tool", "DisplayName", "Some Tool"},
      {u + "Some Tool", "Publisher", "Tools Inc."},
      {u + "Some Tool", "InstallLocation", root + "\\Some Tool"},
      {std::string(kFixtureUbisoft) + "\\" + kFixtureUbisoftId, "InstallDir",
       root + "/Ubisoft Games/\xC3\x89" "clair Odyssey/"},
  };
}

// The order is part of the expectation, because tests compare whole vectors. Games are sorted by
// lower-case name, which puts the accented name after Sable, past the ASCII letters.
inline std::vector<LibraryGame> fixture_expected(const std::string& root) {
  std::string steam = root + "\\Steam";
  std::string lib = root + "\\SteamLibrary";
  // Beta Raiders keeps its trailing backslash, since uninstall locations are only trimmed,
  // unquoted and given backslashes, while the Ubisoft folder loses its own. The accented literals
  // are split in two because the c of "clair" is a hex digit and would otherwise join the \x89
  // escape.
  return {
      {"Alpha Tactics", root + "\\GOG Games\\Alpha Tactics", std::nullopt, std::nullopt, LibraryStore::gog},
      {"Beta Raiders", root + "\\Beta Raiders\\", std::nullopt, std::nullopt, LibraryStore::battle_net},
      {"Counter-Strike 2", steam + "\\steamapps\\common\\Counter-Strike Global Offensive", std::nullopt, 730,
       LibraryStore::steam},
      {"Dota 2", lib + "\\steamapps\\common\\dota 2 beta", std::nullopt, 570, LibraryStore::steam},
      {"Factorio", lib + "\\steamapps\\common\\Factorio", std::nullopt, 427520, LibraryStore::steam},
      {"Fortnite", root + "\\Epic Games\\Fortnite",
       root + "\\Epic Games\\Fortnite\\FortniteGame/Binaries/Win64/FortniteClient-Win64-Shipping.exe",
       std::nullopt, LibraryStore::epic},
      {"Sable", root + "\\Epic Games\\Sable", std::nullopt, std::nullopt, LibraryStore::epic},
      {"\xC3\x89" "clair Odyssey", root + "\\Ubisoft Games\\\xC3\x89" "clair Odyssey", std::nullopt,
       std::nullopt, LibraryStore::ubisoft},
  };
}

}  // namespace vorflux::testing
