#pragma once
// The one way every JSON file of the data folder is written and read.
//
// Safe write (save_store_file): the folder chain is created, the text goes
// to "<name>.tmp", is flushed to the disk and moved over "<name>". Errors:
//   "cannot create {folder}: {system text}"
//   "cannot write {full path of name.tmp}: {system text}"   (.tmp stays)
//   "cannot save {name}: {system text}"                      (.tmp stays)
//   "cannot read {name}: {system text}"   the last load of this file found it
//                                         but could not read it (access
//                                         denied, sharing violation); its
//                                         content is unknown, so it is never
//                                         replaced in this run
//
// Load rule (load_store_file): a missing file or folder is the empty result;
// a file that cannot be read is the empty result too, and is remembered as
// above; a file that does not read as the expected record is corrupt: it is
// moved aside to "<name>.corrupt-<unix seconds>" and the result is empty.
// Nothing is ever logged or shown: callers decide.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/read.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace vorflux {

namespace fs = std::filesystem;

// The current time in whole Unix seconds (0 before 1970).
std::uint64_t unix_seconds_now();

// Creates the data folder and its missing parents (the system's text on
// failure). The program's own folder under ProgramData gets its access
// list when this creates it, so whatever creates the folder first (the log
// included) should come through here.
[[nodiscard]] Status create_data_folder(const fs::path& dir);

// Writes `text` to `name` in `dir` by the safe write.
[[nodiscard]] Status save_store_file(const fs::path& dir, std::string_view name,
                                     std::string_view text);

// What the load rule made of a file.
enum class LoadOutcome { read, missing, unreadable, corrupt };

// Reads `name` of `dir` and hands its JSON tree to `reader`, which gives
// true when the tree is a valid record (and keeps what it read). A text that
// does not parse, or that the reader refuses, is set aside as corrupt.
[[nodiscard]] LoadOutcome load_store_file(const fs::path& dir, std::string_view name,
                                          const std::function<bool(const json::Value&)>& reader);

// The same with a reader of the record type: the record, or none for every
// outcome but `read`.
template <class F>
auto load_store(const fs::path& dir, std::string_view name, F&& reader)
    -> std::optional<typename std::invoke_result_t<F&, const json::Value&>::value_type> {
  using T = typename std::invoke_result_t<F&, const json::Value&>::value_type;
  std::optional<T> out;
  // Every outcome but `read` leaves `out` empty.
  (void)load_store_file(dir, name, [&](const json::Value& v) {
    auto r = reader(v);
    if (!r) return false;
    out = std::move(*r);
    return true;
  });
  return out;
}

// Deletes `name` of `dir`; a missing file counts as deleted. A file that
// could not be read is kept ("cannot read {}: {}").
[[nodiscard]] Status remove_store_file(const fs::path& dir, std::string_view name);

// Writes `text` straight into `name` (no temporary file), for a file that
// could be neither deleted nor replaced. Only for texts whose torn remains
// read as corrupt and so mean the same as the text itself. A file that could
// not be read is kept ("cannot read {}: {}").
[[nodiscard]] Status overwrite_store_file(const fs::path& dir, std::string_view name,
                                          std::string_view text);

// Deletes a file of the data folder and ignores every failure.
void remove_data_file(const fs::path& dir, std::string_view name);

}  // namespace vorflux
