// The tray thread in this process: its window, the menu and the commands
// it sends, and an icon that stays deleted once the window has gone.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/win/wait.hpp"
#include "tray/win/tray_window.hpp"
#include "util/win/win_util.hpp"

namespace vorflux {
namespace {

using testing::wait_until;

// Returns this process's visible popup menu, or null when there is none. #32768 is the system's
// class for menu windows, shared by the whole desktop, so the search goes on from the last hit
// until the process id matches.
HWND own_menu_window() {
  HWND w = nullptr;
  while ((w = FindWindowExW(nullptr, w, L"#32768", nullptr)) != nullptr) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

// Polls the channel until a command comes and gives nullopt on timeout. A test that expects
// silence passes a short timeout, such as 300 ms, because it must sit through all of it.
std::optional<TrayCommand> next_command(TrayReceiver& rx, int timeout_ms = 5000) {
  std::optional<TrayCommand> got;
  wait_until([&] {
    Received<TrayCommand> r = rx.try_recv();
    if (r.status == RecvStatus::value) got = r.value;
    return got.has_value();
  }, timeout_ms);
  return got;
}

TEST(TrayWindow, MenuClicksAndCommands) {
  auto [tx, rx] = make_tray_channel();
  std::atomic<int> repaints{0};
  TrayWindowCell cell = std::make_shared<std::atomic<std::uintptr_t>>(0);
  std::thread tray([tx = std::move(tx), &repaints, cell]() mutable {
    tray_thread_main(std::move(tx), [&repaints] { ++repaints; }, cell);
  });
  // The cell holds 0 until the tray thread has a window; there is nothing to post to before that.
  ASSERT_TRUE(wait_until([&] { return cell->load() != 0; }));
  HWND window = reinterpret_cast<HWND>(cell->load());
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  EXPECT_EQ(win::narrow(cls), "Vorflux.Tray");
  EXPECT_EQ(FindWindowW(kTrayClass, nullptr), window) << "a second instance finds it by its class";

  // Clicks and a second instance's request.
  for (LPARAM click : {LPARAM{WM_LBUTTONUP}, LPARAM{WM_LBUTTONDBLCLK}}) {
    PostMessageW(window, kTrayCallback, 1, click);
    EXPECT_EQ(next_command(rx), TrayCommand::Open);
  }
  PostMessageW(window, kTrayShowWindow, 0, 0);
  EXPECT_EQ(next_command(rx), TrayCommand::Open);
  PostMessageW(window, kTrayCallback, 1, WM_MOUSEMOVE);
  EXPECT_EQ(next_command(rx, 300), std::nullopt);
  // Two clicks and one show request gave one repaint each, 2 + 1 = 3; the mouse move added none.
  EXPECT_EQ(repaints.load(), 3);

  // The menu: its items, dismissed, then each choice.
  PostMessageW(window, kTrayCallback, 1, WM_RBUTTONUP);
  HWND menu_window = nullptr;
  ASSERT_TRUE(wait_until([&] { return (menu_window = own_menu_window()) != nullptr; }));
  // The menu runs on the tray thread, whose menu loop answers this message with the menu's handle.
  HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menu_window, MN_GETHMENU, 0, 0));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  // Reads by position, where the separator counts too: the items with ids 1, 2 and 3 sit at
  // positions 0, 1 and 3.
  auto item = [&](UINT i) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
    return win::narrow(text);
  };
  EXPECT_EQ(item(0), "Open Vorflux");
  EXPECT_EQ(item(1), "Restore all changes");
  EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(item(3), "Quit");
  EXPECT_EQ(GetMenuItemID(menu, 0), 1u);
  EXPECT_EQ(GetMenuItemID(menu, 1), 2u);
  EXPECT_EQ(GetMenuItemID(menu, 3), 3u);
  // With FALSE the call returns an id and not a position, so 1 means the first item.
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 1u) << "\"Open Vorflux\" is the default, as a click on the icon";
  PostMessageW(menu_window, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(wait_until([&] { return own_menu_window() == nullptr; }));
  EXPECT_EQ(next_command(rx, 300), std::nullopt);

  // The number of Down keys that reach each item. A fresh menu has nothing selected and the keys
  // pass over the separator, so three presses go through positions 0, 1 and 3 and end on "Quit".
  const std::pair<int, TrayCommand> choices[] = {
      {1, TrayCommand::Open}, {2, TrayCommand::RestoreAll}, {3, TrayCommand::Quit}};
  for (auto [downs, command] : choices) {
    PostMessageW(window, kTrayCallback, 1, WM_RBUTTONUP);
    ASSERT_TRUE(wait_until([&] { return (menu_window = own_menu_window()) != nullptr; }));
    for (int i = 0; i < downs; ++i) PostMessageW(menu_window, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu_window, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(next_command(rx), command) << downs;
    // The old menu must be gone before the next right click, or own_menu_window would find it
    // again.
    ASSERT_TRUE(wait_until([&] { return own_menu_window() == nullptr; }));
  }

  // Ends the thread's message loop, so that join returns.
  PostMessageW(window, WM_QUIT, 0, 0);
  tray.join();
}

// The window's exit step deletes the icon; nothing brings it back. Seen
// through Wine's notification area, which shows only while it holds icons;
// without one there is nothing to look at and the test skips.
TEST(TrayWindow, RetiredIconStaysDeleted) {
  TrayWindowCell cell = std::make_shared<std::atomic<std::uintptr_t>>(0);
  std::thread tray([cell] {
    auto [tx, rx] = make_tray_channel();
    tray_thread_main(std::move(tx), [] {}, cell);
  });
  // An ASSERT or GTEST_SKIP returns early, and destroying a thread that is still joinable ends the
  // whole program. This guard is declared after the thread and the cell, so it runs while both
  // still exist.
  struct Join {
    std::thread& t;
    TrayWindowCell& cell;
    ~Join() {
      if (cell->load() != 0) PostMessageW(reinterpret_cast<HWND>(cell->load()), WM_QUIT, 0, 0);
      t.join();
    }
  } join{tray, cell};
  ASSERT_TRUE(wait_until([&] { return cell->load() != 0; }));
  HWND window = reinterpret_cast<HWND>(cell->load());
  HWND area = nullptr;
  wait_until([&] { return (area = FindWindowW(nullptr, L"Wine System Tray")) != nullptr; }, 3000);
  if (area == nullptr) GTEST_SKIP() << "this Wine has no notification area (no \"Wine System Tray\" window)";
  ASSERT_TRUE(wait_until([&] { return IsWindowVisible(area) != FALSE; })) << "our icon is not shown";

  WinTrayPort port;
  // Deletes the icon while its window lives on and still gets messages. The two that follow, the
  // shell's notice of a new taskbar and the game state, then try to bring it back.
  port.delete_icon(cell->load());
  PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  PostMessageW(window, kTrayGameRunning, 1, 0);
  // There is no event to wait for when nothing should happen, so a fixed pause gives the tray
  // thread time to handle both messages.
  Sleep(700);
  EXPECT_FALSE(IsWindowVisible(area)) << "a ghost icon came back";
}

}  // namespace
}  // namespace vorflux
