#include "app/frame_logic.hpp"

#include <string>
#include <utility>
#include <vector>

#include "ui/actions.hpp"

namespace vorflux {

using toolkit::WindowCommand;

namespace {

// True when an Open was among the commands.
bool run_tray_commands(AppState& app, toolkit::Context& ctx) {
  bool opened = false;
  for (;;) {
    Received<TrayCommand> got = app.tray_commands.try_recv();
    if (got.status != RecvStatus::value) return opened;
    switch (*got.value) {
      case TrayCommand::Open:
        opened = true;
        ctx.send_command(WindowCommand::Show);
        ctx.send_command(WindowCommand::Restore);
        ctx.send_command(WindowCommand::Focus);
        break;
      case TrayCommand::RestoreAll:
        restore_all_action(app);
        break;
      case TrayCommand::Quit:
        app.quitting = true;
        ctx.send_command(WindowCommand::Close);
        break;
    }
  }
}

// A close that lands in the frame of an Open (a polite end of the program
// sends one to the hidden window too) must not hide the window the user
// just asked for: the close is cancelled and the window stays.
void close_to_tray(AppState& app, toolkit::Context& ctx, bool opened) {
  if (!ctx.close_requested() || app.quitting) return;
  bool to_tray = false;
  {
    auto config = app.config->lock();
    to_tray = config->close_to_tray;
  }
  if (!to_tray) return;
  ctx.send_command(WindowCommand::CancelClose);
  if (!opened) ctx.send_command(WindowCommand::Hide);
}

// The watcher's answers to recheck: an action's notice that waited for them
// comes once its rechecks are handled, with the first of the watcher's
// failures meanwhile in it. Those are taken here, so that the drawing does
// not show them as well: the undo of the session a recheck ended, or of one
// whose game ended on its own first, which must not be hidden by the
// action's success either. Without a notice waiting, the drawing shows the
// watcher's failures as it shows all its messages.
void take_recheck_answers(AppState& app) {
  if (!app.pending_notice) return;
  std::vector<std::string> failures;
  std::uint64_t handled = 0;
  bool ended = false;
  {
    auto state = app.runtime_state->lock();
    failures = std::exchange(state->messages, {});
    handled = state->rechecks.handled;
    ended = state->rechecks.ended;
  }
  PendingNotice& pending = *app.pending_notice;
  if (!failures.empty() && !pending.undo_failure) pending.undo_failure = pending.undo_prefix + failures.front();
  if (handled < pending.rechecks && !ended) return;
  if (pending.failure) set_notice(app, std::move(*pending.failure), false, app_now(app));
  else if (pending.undo_failure) set_notice(app, std::move(*pending.undo_failure), false, app_now(app));
  else set_notice(app, std::move(pending.success), true, app_now(app));
  app.pending_notice.reset();
}

void update_tray(AppState& app, TrayPort& tray, TrayShared& shared) {
  std::optional<std::string> name;
  std::uint8_t present = 0;
  {
    auto state = app.runtime_state->lock();
    present = state->current_game ? 1 : 0;
    // The start value 2 matches neither 0 nor 1, so the first frame gets through. After that,
    // going from 0 to 1 updates the tray once and the following frames return here.
    if (app.tray_game_shown != 2 && app.tray_game_shown == present) return;
    // The name is copied only when the tooltip changes, not every frame.
    if (state->current_game) name = state->current_game->name;
  }
  app.tray_game_shown = present;
  store_tray_tooltip(shared, tray_tooltip_for(name));
  if (std::uintptr_t window = app.tray_window_cell->load(); window != 0) tray.post_game_running(window, present == 1);
}

}  // namespace

std::string tray_tooltip_for(const std::optional<std::string>& game_name) {
  return game_name ? "Vorflux: optimizing " + *game_name : std::string("Vorflux: waiting for a game");
}

void frame_logic(AppState& app, toolkit::Context& ctx, TrayPort& tray, TrayShared& shared) {
  app.window_visible = ctx.window_visible();
  const bool opened = run_tray_commands(app, ctx);
  close_to_tray(app, ctx, opened);
  take_recheck_answers(app);
  update_tray(app, tray, shared);
}

// The shutdown command lets the watcher finish, which run_window waits for after the window has
// closed.
void exit_app(AppState& app, TrayPort& tray) {
  if (std::uintptr_t window = app.tray_window_cell->load(); window != 0) tray.delete_icon(window);
  (void)app.watcher_commands.send(WatcherCommand::shutdown);
}

}  // namespace vorflux
