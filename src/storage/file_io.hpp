#pragma once
// The few file operations the stores need, with the operating system's own
// error texts: read a whole file (telling "not found" apart from every other
// failure), create a folder chain, write a file and flush it to the disk,
// move a file over another, delete one, and a file's modification time.
// The Windows versions (storage/win/file_io_win.cpp) use the wide API, so
// paths are never passed through the ANSI code page.
#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vorflux::files {

namespace fs = std::filesystem;

// A failed read: whether the file (or a folder on its way) does not exist,
// and the system's message.
struct ReadError {
  bool not_found = false;
  std::string text;
};

[[nodiscard]] std::expected<std::string, ReadError> read_whole(const fs::path& file);

inline constexpr const char* kFolderIsLink = "the folder is a link to another place";

// Creates `dir` and every missing parent; an existing folder is success, an
// existing file in its place is an error. When `protect` is set, a folder
// that this call creates gets the access list of the program's data folder
// (on Windows: only Administrators and SYSTEM may write, users may read).
// A protected folder that already exists (another user may have made it
// first) is refused when it is a link ("the folder is a link to another
// place"); otherwise, once per process, Administrators become its owner and
// it gets the same access list.
[[nodiscard]] Status create_folders(const fs::path& dir, bool protect);

// Creates or empties `file`, writes `text`, flushes it to the disk, closes it.
[[nodiscard]] Status write_flushed(const fs::path& file, std::string_view text);

// Deletes `file` (a link itself, never what it points to), then creates it
// anew, unshared while it is written, writes `text`, flushes and closes it.
// For temporary files: nothing planted in their place is written through.
[[nodiscard]] Status write_new_flushed(const fs::path& file, std::string_view text);

// Appends `text` to `file`, creating it when missing; a link in its place is
// refused, never followed.
[[nodiscard]] Status append_no_follow(const fs::path& file, std::string_view text);

// Renames `from` to `to`, replacing an existing `to`.
[[nodiscard]] Status replace(const fs::path& from, const fs::path& to);

// Deletes a file. A missing file counts as removed.
[[nodiscard]] Status remove(const fs::path& file);

// When the file was last written; nothing when that cannot be read.
std::optional<std::chrono::system_clock::time_point> modified(const fs::path& file);

// The path as UTF-8 text, for messages.
inline std::string path_text(const fs::path& p) {
  const std::u8string u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace vorflux::files
