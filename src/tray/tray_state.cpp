/*
 * Links the tray thread with the window and prepares what the icon shows. The window side
 * publishes a sender and a repaint callback once, and tray commands then travel through them. Link
 * and tooltip have separate mutexes, so setting a text never waits for a command being sent.
 */
#include "tray/tray_state.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace vorflux {

TrayShared& tray_shared() {
  static TrayShared shared;
  return shared;
}

bool publish_tray_link(TrayShared& tray, TraySender sender, RepaintCallback repaint) {
  std::lock_guard lock(tray.link_mutex);
  if (tray.link_sender) return false;
  tray.link_sender = std::move(sender);
  tray.link_repaint = std::move(repaint);
  return true;
}

void send_tray_command(TrayShared& tray, TrayCommand command) {
  RepaintCallback repaint;
  {
    // Without a link the command is dropped. The callback is copied under the lock but called
    // after it, so it cannot block or re-enter the link.
    std::lock_guard lock(tray.link_mutex);
    if (!tray.link_sender) return;
    (void)tray.link_sender->send(command);
    repaint = tray.link_repaint;
  }
  if (repaint) repaint();
}

void store_tray_tooltip(TrayShared& tray, std::string text) {
  std::lock_guard lock(tray.tooltip_mutex);
  tray.tooltip = std::move(text);
}

std::array<char16_t, 128> tray_tip_units(std::string_view tooltip) {
  std::array<char16_t, 128> tip{};
  const std::u16string units = utf8_to_utf16(tooltip.empty() ? std::string_view("Vorflux") : tooltip);
  // At most 127 units, so the last of the 128 stays zero as terminator.
  std::size_t n = std::min<std::size_t>(units.size(), 127);
  // A high surrogate at the cut would leave half a character.
  if (n < units.size() && n > 0 && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF) --n;
  std::copy_n(units.begin(), n, tip.begin());
  return tip;
}

std::array<char16_t, 128> tray_tip_units(TrayShared& tray) {
  std::string text;
  {
    std::lock_guard lock(tray.tooltip_mutex);
    text = tray.tooltip;
  }
  return tray_tip_units(text);
}

// Returns the handles the caller must now release. With 5 shown, a fresh 7 returns 5 and keeps 7;
// a later Delete returns 7.
std::vector<std::uintptr_t> TrayIconHandles::after_call(IconCall call, std::uintptr_t fresh) {
  std::vector<std::uintptr_t> drop;
  if (shown_ != 0) drop.push_back(shown_);
  shown_ = 0;
  if (call == IconCall::Delete) {
    if (fresh != 0) drop.push_back(fresh);
  } else {
    shown_ = fresh;
  }
  return drop;
}

}  // namespace vorflux
