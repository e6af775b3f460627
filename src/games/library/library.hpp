#pragma once
// The installed-game scan: games that the Steam, Epic, GOG, Battle.net and
// Ubisoft launchers installed, found from local files and registry keys.
//
// File and registry access go through two small interfaces, so the same code
// runs on fixture trees with Windows paths in host tests. Every source is
// optional: a missing or malformed one adds nothing and never stops the
// others. The library files live in user-writable folders and are read by an
// elevated program: each is read only up to kLibraryFileMaxBytes, and a
// larger one is skipped as unreadable.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/records.hpp"
#include "games/library/paths.hpp"
#include "games/library/vdf.hpp"
#include "util/result.hpp"

namespace vorflux {

class SystemOps;

enum class LibraryStore : std::uint8_t { steam, epic, gog, battle_net, ubisoft };

// One installed game.
struct LibraryGame {
  std::string name;
  std::string install_dir;                 // as built by its source; never checked
  std::optional<std::string> launch_exe;   // Epic only: install folder + LaunchExecutable
  std::optional<std::uint32_t> steam_app_id;  // steam entries only
  LibraryStore store = LibraryStore::steam;
  bool operator==(const LibraryGame&) const = default;
};

// One subkey of an Uninstall key; values that are missing or not plain text
// (REG_SZ) are empty.
struct UninstallEntry {
  std::string key_name;
  std::string display_name;
  std::string publisher;
  std::string install_location;
  std::string uninstall_string;
  bool operator==(const UninstallEntry&) const = default;
};

inline constexpr std::size_t kLibraryFileMaxBytes = std::size_t{16} << 20;

// The file system as the scan sees it. Paths are UTF-8 texts.
class LibraryFiles {
 public:
  virtual ~LibraryFiles() = default;
  // Entry names of a folder in listing order (entries that cannot be read
  // are left out; invalid characters become U+FFFD); nothing when the folder
  // cannot be listed.
  virtual std::optional<std::vector<std::string>> list_dir(const std::string& path) const = 0;
  // The file's bytes; nothing when it cannot be read or is larger than `max_bytes`.
  virtual std::optional<std::string> read_file(const std::string& path, std::size_t max_bytes) const = 0;
  // True for an existing folder (links followed).
  virtual bool is_dir(const std::string& path) const = 0;
};

// The real file system (std::filesystem).
class RealLibraryFiles final : public LibraryFiles {
 public:
  std::optional<std::vector<std::string>> list_dir(const std::string& path) const override;
  std::optional<std::string> read_file(const std::string& path, std::size_t max_bytes) const override;
  bool is_dir(const std::string& path) const override;
};

// The two registry reads the scan needs, with SystemOps' meaning: key texts
// begin with "HKCU\" or "HKLM\".
class LibraryRegistry {
 public:
  virtual ~LibraryRegistry() = default;
  [[nodiscard]] virtual Result<std::optional<RegData>> reg_read(std::string_view key,
                                                                std::string_view name) = 0;
  virtual std::vector<std::string> reg_subkeys(std::string_view key) = 0;
};

// The registry reads of a SystemOps.
class SystemOpsRegistry final : public LibraryRegistry {
 public:
  explicit SystemOpsRegistry(SystemOps& ops) : ops_(ops) {}
  [[nodiscard]] Result<std::optional<RegData>> reg_read(std::string_view key,
                                                        std::string_view name) override;
  std::vector<std::string> reg_subkeys(std::string_view key) override;

 private:
  SystemOps& ops_;
};

// The environment variable as UTF-8; nothing when unset or not valid Unicode.
std::optional<std::string> environment_utf8(const char* name);

// Reads every source and returns the de-duplicated, sorted list. Never fails.
// The real scan: the machine's registry, the real files and the
// "ProgramData" environment variable. The first form reads the registry with
// the platform's functions (outside Windows there is none), the second
// through `ops`.
std::vector<LibraryGame> scan_installed_games();
std::vector<LibraryGame> scan_installed_games(SystemOps& ops);
// The same over any registry and file system, with `program_data` standing
// for the environment variable.
std::vector<LibraryGame> scan_installed_games(LibraryRegistry& registry, const LibraryFiles& files,
                                              const std::optional<std::string>& program_data);

// Builds the list from what was read: Steam libraries and manifests (read
// here), Epic manifests (read here), uninstall entries, Ubisoft folders;
// then drops duplicate folders (first kept) and sorts by lower-cased name.
std::vector<LibraryGame> collect_library_games(const LibraryFiles& files,
                                               const std::optional<std::string>& steam_path,
                                               const std::optional<std::string>& epic_manifests,
                                               const std::vector<UninstallEntry>& uninstall,
                                               const std::vector<std::string>& ubisoft_dirs);

// The "InstallDir" texts of the Ubisoft launcher's install ids, in order.
std::vector<std::string> find_ubisoft_install_dir(LibraryRegistry& registry);

// The library game of each non-blank Ubisoft install folder, in order.
std::vector<LibraryGame> ubisoft_library_game(const std::vector<std::string>& dirs);

// The uninstall entries of the three Uninstall keys, unfiltered.
std::vector<UninstallEntry> read_uninstall_entries(LibraryRegistry& registry);

// Steam library folders: the Steam folder, then those of libraryfolders.vdf.
std::vector<std::string> steam_library_folders(const LibraryFiles& files, const std::string& steam_path);

// An Epic manifest's fields (`.item` JSON).
struct EpicItem {
  std::optional<std::string> display_name;       // "DisplayName"
  std::optional<std::string> app_name;           // "AppName"
  std::optional<std::string> install_location;   // "InstallLocation"
  std::optional<std::string> launch_executable;  // "LaunchExecutable"
  std::optional<bool> is_application;            // "bIsApplication"
  bool operator==(const EpicItem&) const = default;
};
// Reads a manifest text; the error is the JSON reader's text.
[[nodiscard]] Result<EpicItem> read_epic_item(std::string_view text);

}  // namespace vorflux
