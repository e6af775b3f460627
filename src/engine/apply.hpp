#pragma once
// Write-ahead undo for one action: apply_action reads the value the action
// is about to replace, hands it to a PriorSink that stores it on disk, and
// only then makes the change; restore_prior puts a stored value back. Every
// undo path of the program goes through restore_prior.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/records.hpp"
#include "engine/prior.hpp"
#include "platform/system_ops.hpp"
#include "util/result.hpp"

namespace vorflux {

// The running game an action works on: its executable path as detected (full
// path, case kept) and its process id.
struct GameTarget {
  std::string exe;
  std::uint32_t pid = 0;
};

// Stores a Prior before the change is made. After a successful call the
// store's list and its file both hold the prior; after a failed one both are
// as before.
class PriorSink {
 public:
  virtual ~PriorSink() = default;
  [[nodiscard]] virtual Status record(const Prior& prior) = 0;
};

// Appends (tweak, prior) to the engine's journal and saves journal.json.
class RecordJournalEntry : public PriorSink {
 public:
  RecordJournalEntry(std::vector<Entry>& journal, std::string tweak, std::filesystem::path dir)
      : journal_(journal), tweak_(std::move(tweak)), dir_(std::move(dir)) {}
  [[nodiscard]] Status record(const Prior& prior) override;

 private:
  std::vector<Entry>& journal_;
  std::string tweak_;
  std::filesystem::path dir_;
};

// Appends (tweak, prior) to a game's session undo list and saves session.json.
class RecordSessionEntry : public PriorSink {
 public:
  RecordSessionEntry(std::vector<Entry>& undo, std::string tweak, std::filesystem::path dir)
      : undo_(undo), tweak_(std::move(tweak)), dir_(std::move(dir)) {}
  [[nodiscard]] Status record(const Prior& prior) override;

 private:
  std::vector<Entry>& undo_;
  std::string tweak_;
  std::filesystem::path dir_;
};

// Kinds that act on the running game and fail without one.
bool is_game_bound(const Action& action);

// Target check, read, sink, change, in that order: nothing is changed before
// the sink has stored the prior. Errors: "this change only works while a
// game is running", the read's own text, "could not save undo information,
// nothing was changed: {sink error}", or the change's own text (the prior
// then stays recorded; removing it is the caller's business).
[[nodiscard]] Result<Prior> apply_action(SystemOps& ops, const Action& action,
                                         const std::optional<GameTarget>& game, PriorSink& sink);

// When a process started; nothing when that cannot be told.
using ProcessStartTime =
    std::function<std::optional<std::chrono::system_clock::time_point>(std::uint32_t pid)>;

// When the undo records being restored were written, and how to ask when a
// process started. A process that started after its record was written has
// only reused the id of the one that was changed: it counts as exited.
struct RecordTime {
  std::chrono::system_clock::time_point written;
  ProcessStartTime started;
};

// Whether the process a record names still runs, and is not a newer
// process that got its id after the record was written.
bool recorded_process_running(SystemOps& ops, std::uint32_t pid, const RecordTime* record);

// Puts one prior back. A process-bound prior (priority, throttling, CPU
// sets, and each process of priority_many) whose process has exited is
// undone without a call.
[[nodiscard]] Status restore_prior(SystemOps& ops, const Prior& prior,
                                   const RecordTime* record = nullptr);

// Field list texts: entries "name=value" separated by ";"; names compare
// ASCII case-insensitively; pieces are trimmed of Unicode white space.
std::optional<std::string> get_field(std::string_view text, std::string_view name);
std::string set_field(std::string_view text, std::string_view name, std::string_view value);
std::string remove_field(std::string_view text, std::string_view name);

// `text` without Unicode White_Space at both ends.
std::string_view trim_white_space(std::string_view text);

}  // namespace vorflux
