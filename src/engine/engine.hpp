#pragma once
// The tweak engine: the journal of persistent tweaks and the operations on
// them. Every action goes through apply_action with the journal as its sink,
// so journal.json always holds the prior value of every change in force.
// An Engine is used by one thread (the user-interface thread in window mode).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/records.hpp"
#include "engine/config.hpp"
#include "engine/prior.hpp"
#include "platform/system_ops.hpp"
#include "util/result.hpp"

namespace vorflux {

struct Engine {
  Catalog catalog;              // the engine's own copy
  std::vector<Entry> journal;   // oldest first; mirrors journal.json
  std::filesystem::path data_dir;
  std::shared_ptr<SystemOps> ops;
};

// Loads journal.json (empty when missing, unreadable or set aside). Never fails.
Engine open_engine(Catalog catalog, std::shared_ptr<SystemOps> ops, std::filesystem::path data_dir);

// The override for the tweak when there is one, else whether the tweak's
// presets name the chosen preset.
bool tweak_enabled(const Config& config, const Tweak& tweak);

// The first requirement this machine misses, sentence case, or nothing:
// "Desktop PCs only", "Laptops only", "Only for CPUs with 3D V-Cache on one
// of two dies", "Only for CPUs with performance and efficiency cores",
// "Needs a newer Windows version" (checks 1-5), then for an unjournaled
// tweak "This power plan is not available on this PC".
std::optional<std::string> machine_misses(const Tweak& tweak, const SystemInfo& info);
[[nodiscard]] Status check_requirements(Engine& engine, const Tweak& tweak);

// Whether the journal holds an entry of this tweak.
bool is_journaled(const Engine& engine, std::string_view id);

// Applies a persistent tweak (undoing its old entries first); an action that
// fails rolls the tweak back and its text is returned. Errors: "unknown
// tweak", "applied automatically while a game runs", a requirement's reason,
// an undo error, or the failing action's text.
[[nodiscard]] Status apply_tweak(Engine& engine, std::string_view id);

// Undoes the tweak's entries newest first; entries whose undo failed stay
// at the end of the journal. The journal is saved in every case.
[[nodiscard]] Status undo_tweak(Engine& engine, std::string_view id);

struct TweakFailure {
  std::string tweak;
  std::string error;
  bool operator==(const TweakFailure&) const = default;
};

// undo_tweak for every journaled tweak, by newest entry first.
std::vector<TweakFailure> undo_all(Engine& engine);

// The tweak's state on this machine, from live system values; changes nothing.
TweakState tweak_state(Engine& engine, std::string_view id);

}  // namespace vorflux
