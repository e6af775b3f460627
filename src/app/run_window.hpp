#pragma once
// The window mode: one instance per logon session (a second start hands
// over to the running one, or waits for one that is ending), the shared
// records, the window with OpenGL and then Direct3D 12, and the bounded
// wait for the watcher once it closed.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_inputs.hpp"
#include "app/create_app.hpp"
#include "toolkit/context.hpp"
#include "util/result.hpp"

namespace vorflux {

enum class WindowRenderer { OpenGL, Direct3D12 };

struct WindowOptions {
  std::string title = "Vorflux";
  int icon_edge = 0;
  std::vector<std::uint8_t> icon_rgba;  // straight alpha
  toolkit::Vec2 inner_size{380, 660};
  toolkit::Vec2 min_inner_size{360, 480};
  bool maximize_button = false;
  bool visible = true;
  bool always_on_top = false;
  WindowRenderer renderer = WindowRenderer::OpenGL;
};

WindowOptions window_options(bool start_in_tray, bool always_on_top);

// How long the end of the program waits for the watcher to end its session.
inline constexpr std::chrono::seconds kWatcherJoinLimit{10};
// How long a start waits for an instance that has begun to end: longer than
// that instance's own end takes (hiding its window, the watcher's limit).
inline constexpr std::chrono::seconds kEndingInstanceLimit{30};

enum class InstanceClaim {
  ours,     // no other instance, or the one that was ending has ended
  running,  // another instance runs: hand over to it
  ending,   // another instance began to end and did not end in time
};

struct WindowPlatform {
  // Takes the single-instance claim, waiting up to the limit for an
  // instance that is ending.
  std::function<InstanceClaim(std::chrono::milliseconds)> claim_instance;
  // Asks the running instance to show its window; whether one was reached.
  std::function<bool()> hand_off;
  std::function<std::shared_ptr<SystemOps>()> make_ops;
  std::function<Status(const WindowOptions&, const toolkit::AppCreator&)> run_native;
  std::function<void(std::string_view)> log;
  std::function<void(std::string_view)> write_stderr;
  std::function<void(std::string_view)> show_fatal;
  std::shared_ptr<TrayPort> tray;
  AppPlatform app;
  std::chrono::milliseconds watcher_join_limit = kWatcherJoinLimit;
  std::chrono::milliseconds ending_instance_limit = kEndingInstanceLimit;
};

void run_window(bool start_in_tray, const WindowPlatform& platform);

// The single-instance mutex is ours when the call gave a handle and the
// mutex did not exist before (ERROR_ALREADY_EXISTS, 183).
bool instance_is_ours(bool got_handle, std::uint32_t last_error);

// The running instance's windows as a second start sees them.
class InstanceWindows {
 public:
  virtual ~InstanceWindows() = default;
  virtual std::uintptr_t find_tray_window() = 0;  // class "Vorflux.Tray"; 0: none
  virtual std::uintptr_t find_main_window() = 0;  // our window class, title "Vorflux"; 0: none
  // Lets the process that owns `window` take the foreground.
  virtual void allow_foreground(std::uintptr_t window) = 0;
  virtual bool post_show(std::uintptr_t tray_window) = 0;  // WM_APP+3
  virtual void restore_and_focus(std::uintptr_t main_window) = 0;
};

// Asks the running instance to show its window: through its tray window,
// else by restoring its main window. Whether a window was reached.
bool hand_off_to_running(InstanceWindows& windows);

}  // namespace vorflux
