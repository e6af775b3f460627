#include "engine/undo_store.hpp"

#include <algorithm>

#include "catalog/catalog.hpp"
#include "engine/store.hpp"
#include "platform/system_folders.hpp"
#include "util/exe_key.hpp"

namespace vorflux {

using read::Need;
using read::Read;

std::string perf_options_key(std::string_view exe_key) {
  std::string key = kPerfOptionsKeyPrefix;
  key += exe_key;
  key += kPerfOptionsKeySuffix;
  return key;
}

const Tweak* find_tweak(std::span<const Tweak> tweaks, std::string_view id) {
  for (const Tweak& t : tweaks)
    if (t.id == id) return &t;
  return nullptr;
}

namespace {

template <class A, class F>
bool any_action(const Tweak* tweak, F&& pred) {
  if (!tweak) return false;
  return std::any_of(tweak->actions.begin(), tweak->actions.end(), [&](const Action& a) {
    const A* x = std::get_if<A>(&a);
    return x && pred(*x);
  });
}

}  // namespace

bool entry_fits_catalog(const Entry& e, std::span<const Tweak> tweaks) {
  if (const auto* p = std::get_if<prior::Registry>(&e.prior)) {
    return any_action<action::Registry>(find_tweak(tweaks, e.tweak), [&](const action::Registry& a) {
      return a.key == p->key && a.name == p->name;
    });
  }
  if (const auto* p = std::get_if<prior::RegistryField>(&e.prior)) {
    return any_action<action::RegistryField>(
        find_tweak(tweaks, e.tweak), [&](const action::RegistryField& a) {
          return a.key == p->key && a.name == p->name && a.field == p->field;
        });
  }
  return true;
}

bool per_game_entry_fits_catalog(const PerGameEntry& e, std::span<const Tweak> tweaks) {
  if (std::holds_alternative<prior::RegistryField>(e.prior)) return false;
  const auto* p = std::get_if<prior::Registry>(&e.prior);
  if (!p) return true;
  const Tweak* tweak = find_tweak(tweaks, e.tweak);
  if (p->key == kUserGpuPreferencesKey) {
    return !e.exe.empty() && exe_key(p->name) == e.exe &&
           any_action<action::GpuPreference>(tweak, [](const auto&) { return true; });
  }
  const bool plain_exe = !e.exe.empty() && e.exe.find_first_of("\\/") == std::string::npos &&
                         e.exe == ascii_lower(e.exe) && e.exe.ends_with(".exe") &&
                         !is_protected_process_name(e.exe) && !is_system_program_name(e.exe);
  return plain_exe && p->key == perf_options_key(e.exe) && p->name == kCpuPriorityClassValue &&
         any_action<action::GamePriority>(tweak, [](const action::GamePriority& a) {
           return a.class_ == PriorityClass::above_normal || a.class_ == PriorityClass::high;
         });
}

std::string journal_json(const std::vector<Entry>& entries) {
  json::Writer w;
  w.begin_object().key("entries");
  write_entries_json(w, entries);
  w.end_object();
  return w.take();
}

std::string session_json(const std::vector<Entry>& entries) {
  json::Writer w;
  write_entries_json(w, entries);
  return w.take();
}

std::vector<Entry> load_journal(const std::filesystem::path& dir, std::span<const Tweak> tweaks) {
  auto entries = load_store(dir, kJournalFile, [&](const json::Value& v) -> Read<std::vector<Entry>> {
    std::vector<Entry> out;
    if (auto r = read::read_fields(v, "struct Journal",
                                   {{"entries", Need::required, read::into_list(out, read_entry_json)}});
        !r)
      return std::unexpected(std::move(r.error()));
    for (const Entry& e : out)
      if (!entry_fits_catalog(e, tweaks)) return read::error("undo record names a value its tweak never writes");
    return out;
  });
  return entries ? std::move(*entries) : std::vector<Entry>{};
}

Status save_journal(const std::filesystem::path& dir, const std::vector<Entry>& entries) {
  return save_store_file(dir, kJournalFile, journal_json(entries));
}

std::optional<std::vector<Entry>> load_session(const std::filesystem::path& dir,
                                               std::span<const Tweak> tweaks) {
  return load_store(dir, kSessionFile, [&](const json::Value& v) -> Read<std::vector<Entry>> {
    auto out = read_entries_json(v);
    if (!out) return out;
    for (const Entry& e : *out)
      if (!entry_fits_catalog(e, tweaks)) return read::error("undo record names a value its tweak never writes");
    return out;
  });
}

Status save_session(const std::filesystem::path& dir, const std::vector<Entry>& entries) {
  return save_store_file(dir, kSessionFile, session_json(entries));
}

}  // namespace vorflux
