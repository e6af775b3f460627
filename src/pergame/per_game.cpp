/*
 * Keeps a list of per-game changes, each with the earlier state needed to undo it, in memory and
 * in a JSON file. Recording appends an entry and saves at once; undoing one takes the newest
 * match, and undoing all walks from newest to oldest. Entries are found by tweak id and executable
 * key, so a path is reduced to its key both when it is stored and when it is looked up.
 */
#include "pergame/per_game.hpp"

#include <fmt/format.h>

#include "engine/apply.hpp"
#include "engine/undo_store.hpp"
#include "storage/store.hpp"
#include "util/exe_key.hpp"

namespace vorflux {

using read::Need;
using read::Read;

namespace {

bool matches(const PerGameEntry& e, std::string_view tweak, std::string_view exe_path) {
  return e.tweak == tweak && e.exe == exe_key(exe_path);
}

}  // namespace

std::string per_game_json(const std::vector<PerGameEntry>& entries) {
  json::Writer w;
  w.begin_object().key("entries");
  write_per_game_json(w, entries);
  w.end_object();
  return w.take();
}

PerGame load_per_game(const std::filesystem::path& dir, std::span<const Tweak> tweaks) {
  auto entries =
      load_store(dir, kPerGameFile, [&](const json::Value& v) -> Read<std::vector<PerGameEntry>> {
        std::vector<PerGameEntry> out;
        if (auto r = read::read_fields(
                v, "struct PerGame",
                {{"entries", Need::required, read::into_list(out, read_per_game_entry_json)}});
            !r)
          return std::unexpected(std::move(r.error()));
        // One misfit rejects the whole list: with three entries and a bad second one, none is
        // loaded.
        for (const PerGameEntry& e : out)
          if (auto fits = per_game_entry_fits_catalog(e, tweaks); !fits) return read::error(fits.error());
        return out;
      });
  PerGame store;
  if (entries) store.entries = std::move(*entries);
  // Set even when loading failed, so that a later save knows where to write.
  store.data_dir = dir;
  return store;
}

Status save_per_game(const PerGame& store) {
  return save_store_file(store.data_dir, kPerGameFile, per_game_json(store.entries));
}

bool has_per_game(std::span<const PerGameEntry> entries, std::string_view tweak,
                  std::string_view exe_path) {
  for (const PerGameEntry& e : entries)
    if (matches(e, tweak, exe_path)) return true;
  return false;
}

Status remember_per_game(PerGame& store, std::string_view tweak, std::string_view exe_path,
                         const Prior& prior) {
  store.entries.push_back(PerGameEntry{std::string(tweak), exe_key(exe_path), clone_prior(prior)});
  // The file is written from the whole list, so the entry has to be in it before saving. Taking it
  // out on failure keeps memory from holding an entry that was not saved.
  if (auto r = save_per_game(store); !r) {
    store.entries.pop_back();
    return r;
  }
  return {};
}

Status RecordPerGameEntry::record(const Prior& prior) {
  return remember_per_game(store_, tweak_, exe_path_, prior);
}

void forget_per_game(PerGame& store, SystemOps& ops, std::string_view tweak,
                     std::string_view exe_path) {
  // Counts an unsigned index down without wrapping below zero: three entries give 2, 1, 0, and an
  // empty list skips the loop.
  for (std::size_t i = store.entries.size(); i-- > 0;) {
    if (!matches(store.entries[i], tweak, exe_path)) continue;
    auto undone = restore_prior(ops, store.entries[i].prior);
    // Returning also ends the search, so an older match is not undone in place of the newest.
    if (!undone && !is_passing_kind(store.entries[i].prior)) return;
    store.entries.erase(store.entries.begin() + static_cast<std::ptrdiff_t>(i));
    (void)save_per_game(store);
    return;
  }
}

std::vector<std::string> restore_per_game(PerGame& store, SystemOps& ops) {
  std::vector<PerGameEntry> entries = std::move(store.entries);
  // A moved-from vector has no promised content, so it is cleared explicitly.
  store.entries.clear();
  std::vector<std::string> errors;
  std::vector<PerGameEntry> kept;  // newest first
  // If two entries cover the same setting, with priors 1 and then 2, this order restores 2 and
  // then 1, ending at the state before both changes.
  for (std::size_t i = entries.size(); i-- > 0;) {
    auto undone = restore_prior(ops, entries[i].prior);
    if (undone) continue;
    errors.push_back(fmt::format("{} ({}): {}", entries[i].tweak, entries[i].exe, undone.error()));
    kept.push_back(std::move(entries[i]));
  }
  // Reversed back to oldest first. If A and C fail out of A, B, C, kept holds C, A and the store
  // becomes A, C.
  store.entries.assign(std::make_move_iterator(kept.rbegin()), std::make_move_iterator(kept.rend()));
  // Also saved when every undo worked, since the file still lists the entries that are now gone.
  if (auto r = save_per_game(store); !r)
    errors.push_back(fmt::format("could not update {}: {}", kPerGameFile, r.error()));
  return errors;
}

}  // namespace vorflux
