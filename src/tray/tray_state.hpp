#pragma once
// What the tray thread shares with the rest of the process: the link that
// carries its commands to the window, the tooltip text, the game flag, the
// registered "TaskbarCreated" id and the gate that keeps the icon deleted
// once the window has gone. Also the two small rules the tray follows: how
// the tooltip is cut and when an icon handle may be destroyed.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/tray_command.hpp"
#include "watcher/runtime_state.hpp"

namespace vorflux {

struct TrayShared {
  // Set once by the tray thread.
  std::mutex link_mutex;
  std::optional<TraySender> link_sender;
  RepaintCallback link_repaint;

  std::mutex tooltip_mutex;
  std::string tooltip;  // UTF-8; empty until the window first sets it

  std::atomic<bool> game_running{false};
  std::atomic<std::uint32_t> taskbar_created_message{0};

  // Held around every call on the notification icon. Once `icon_retired`
  // is set (the window has deleted the icon), nothing adds or changes it.
  std::mutex icon_mutex;
  bool icon_retired = false;
};

// The process's one instance.
TrayShared& tray_shared();

// Keeps the first link; a later one is dropped. False when one was set.
[[nodiscard]] bool publish_tray_link(TrayShared& tray, TraySender sender, RepaintCallback repaint);

// Sends `command` to the window and asks it to draw; nothing before the
// link is set. A window that is gone is ignored; the repaint runs anyway.
void send_tray_command(TrayShared& tray, TrayCommand command);

void store_tray_tooltip(TrayShared& tray, std::string text);

// The tooltip as the icon data holds it: "Vorflux" when none was set, at
// most 127 UTF-16 units (never half of a surrogate pair), zero-filled.
std::array<char16_t, 128> tray_tip_units(std::string_view tooltip);
std::array<char16_t, 128> tray_tip_units(TrayShared& tray);

// The icon the notification area shows is loaded anew for every call; the
// handle it was given by the previous add or modify is destroyed once the
// next call has returned, and one loaded for a delete right after it, so
// that no more than two are held at once.
enum class IconCall { Add, Modify, Delete };

class TrayIconHandles {
 public:
  // After a call that was given `fresh` (0: none could be loaded): the
  // handles to destroy now.
  std::vector<std::uintptr_t> after_call(IconCall call, std::uintptr_t fresh);
  std::uintptr_t shown() const { return shown_; }

 private:
  std::uintptr_t shown_ = 0;
};

// The two calls the window makes on the tray's window and icon.
class TrayPort {
 public:
  virtual ~TrayPort() = default;
  // WM_APP+2 with wParam 1 or 0; a failed post is ignored.
  virtual void post_game_running(std::uintptr_t tray_window, bool running) = 0;
  // Deletes the icon (uID 1) of the tray window; nothing adds it again.
  virtual void delete_icon(std::uintptr_t tray_window) = 0;
};

}  // namespace vorflux
