/*
 * Loads, saves and removes named files in a data folder, and refuses to replace or delete a file
 * that its last load could not read. That memory is one process-wide map behind a mutex:
 * load_store_file updates it, and the save, overwrite and remove calls consult it first. A file
 * that was never loaded is not held back. Loading again lifts the block once the file can be read
 * or is gone.
 */
#include "storage/store.hpp"

#include <fmt/format.h>

#include <chrono>
#include <map>
#include <mutex>

#include "storage/data_dir.hpp"
#include "storage/file_io.hpp"

namespace vorflux {
namespace {

// Files whose last load found them but could not read them, with the
// system's text. Process-wide: the stores are called from several threads.
struct Unreadable {
  std::mutex mutex;
  std::map<fs::path, std::string> files;
};

Unreadable& unreadable() {
  static Unreadable u;
  return u;
}

fs::path file_key(const fs::path& dir, std::string_view name) {
  // Normalising makes data/./a.json and data/a.json share one entry. Going through u8string makes
  // the name count as UTF-8 on every platform.
  return (dir / fs::path(std::u8string(name.begin(), name.end()))).lexically_normal();
}

fs::path name_path(std::string_view name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

void remember_unreadable(const fs::path& key, std::string text) {
  auto& u = unreadable();
  std::lock_guard lock(u.mutex);
  u.files[key] = std::move(text);
}

void forget_unreadable(const fs::path& key) {
  auto& u = unreadable();
  std::lock_guard lock(u.mutex);
  u.files.erase(key);
}

std::optional<std::string> unreadable_text(const fs::path& key) {
  auto& u = unreadable();
  std::lock_guard lock(u.mutex);
  auto it = u.files.find(key);
  if (it == u.files.end()) return std::nullopt;
  // Returns a copy, because another thread may erase the entry once the lock is released.
  return it->second;
}

// The program's own folder under ProgramData gets an access list that keeps
// other users from planting undo records; a folder the user chose does not.
bool protect_folder(const fs::path& dir) {
  auto def = default_data_dir();
  // Compares the paths as text only, without resolving links or needing the folder to exist.
  return def && def->lexically_normal() == dir.lexically_normal();
}

}  // namespace

std::uint64_t unix_seconds_now() {
  using namespace std::chrono;
  const auto s = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 gives 0 instead of wrapping to a huge number.
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

Status create_data_folder(const fs::path& dir) { return files::create_folders(dir, protect_folder(dir)); }

Status save_store_file(const fs::path& dir, std::string_view name, std::string_view text) {
  if (auto why = unreadable_text(file_key(dir, name)))
    return fail(fmt::format("cannot read {}: {}", name, *why));
  if (auto r = create_data_folder(dir); !r)
    return fail(fmt::format("cannot create {}: {}", files::path_text(dir), r.error()));
  const fs::path target = dir / name_path(name);
  // The temporary file sits beside the target, so the rename stays within one folder. Here += adds
  // to the name itself: a.json becomes a.json.tmp.
  fs::path tmp = target;
  tmp += ".tmp";
  if (auto r = files::write_new_flushed(tmp, text); !r)
    return fail(fmt::format("cannot write {}: {}", files::path_text(tmp), r.error()));
  // The target changes only in this step; any earlier failure leaves the old file as it was.
  if (auto r = files::replace(tmp, target); !r)
    return fail(fmt::format("cannot save {}: {}", name, r.error()));
  return {};
}

LoadOutcome load_store_file(const fs::path& dir, std::string_view name,
                            const std::function<bool(const json::Value&)>& reader) {
  const fs::path key = file_key(dir, name);
  const fs::path file = dir / name_path(name);
  auto bytes = files::read_whole(file);
  if (!bytes) {
    if (bytes.error().not_found) {
      forget_unreadable(key);
      return LoadOutcome::missing;
    }
    remember_unreadable(key, std::move(bytes.error().text));
    return LoadOutcome::unreadable;
  }
  // Bytes that can be read lift the block even when the content turns out to be bad.
  forget_unreadable(key);
  auto doc = json::parse(*bytes);
  if (doc && reader(*doc)) return LoadOutcome::read;
  // Bad JSON and a reader that returns false both end here. At second 1700000000, a.json moves to
  // a.json.corrupt-1700000000, so the next load finds it missing and a save can start anew. If the
  // move fails, the result is still corrupt.
  fs::path aside = dir / name_path(fmt::format("{}.corrupt-{}", name, unix_seconds_now()));
  (void)files::replace(file, aside);
  return LoadOutcome::corrupt;
}

Status remove_store_file(const fs::path& dir, std::string_view name) {
  if (auto why = unreadable_text(file_key(dir, name)))
    return fail(fmt::format("cannot read {}: {}", name, *why));
  return files::remove(dir / name_path(name));
}

// Writes straight into the target, without a temporary file and without creating the folder, which
// must already exist.
Status overwrite_store_file(const fs::path& dir, std::string_view name, std::string_view text) {
  if (auto why = unreadable_text(file_key(dir, name)))
    return fail(fmt::format("cannot read {}: {}", name, *why));
  const fs::path target = dir / name_path(name);
  if (auto r = files::write_flushed(target, text); !r)
    return fail(fmt::format("cannot write {}: {}", files::path_text(target), r.error()));
  return {};
}

// For callers that need no result: even the refusal for an unreadable file is dropped, and the
// file then stays.
void remove_data_file(const fs::path& dir, std::string_view name) {
  (void)remove_store_file(dir, name);
}

}  // namespace vorflux
