#pragma once
// What the tray thread asks of the window, one byte per command, and the
// cell through which the window finds the tray's window.
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "util/channel.hpp"

namespace vorflux {

enum class TrayCommand : std::uint8_t {
  Open = 0,        // show, un-minimise and focus the window
  RestoreAll = 1,  // "Restore all changes"
  Quit = 2,
};

using TraySender = Sender<TrayCommand>;
using TrayReceiver = Receiver<TrayCommand>;
inline std::pair<TraySender, TrayReceiver> make_tray_channel() { return make_channel<TrayCommand>(); }

// The tray window's handle, 0 while there is none. Written once by the
// tray thread.
using TrayWindowCell = std::shared_ptr<std::atomic<std::uintptr_t>>;

}  // namespace vorflux
