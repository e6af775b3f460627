// The tray's rules: the tooltip cut, the icon handles it may hold and the
// link that carries its commands to the window.
#include "tray/tray_state.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "util/text.hpp"

namespace vorflux {
namespace {

// Returns the units before the first zero. With no zero it returns all 128, so a missing
// terminator shows up as a wrong string and not as a read past the array.
std::u16string tip_text(const std::array<char16_t, 128>& tip) {
  return std::u16string(tip.data(), std::find(tip.begin(), tip.end(), u'\0'));
}

TEST(TrayTooltip, CutAt127UnitsWithoutHalfAPair) {
  const std::string a127(127, 'a');
  const std::string emoji = "\xF0\x9F\x8E\xAE";  // U+1F3AE: two UTF-16 units
  struct Case {
    std::string text;
    std::u16string expected;
  };
  // Lengths count UTF-16 units, not bytes. 125 + 2 = 127 keeps the emoji, 126 + 2 = 128 drops it
  // whole. The three-byte U+2122 is one unit, so 126 + 1 = 127 keeps it and the x is cut.
  const Case cases[] = {
      {"", u"Vorflux"},
      {"Vorflux: waiting for a game", u"Vorflux: waiting for a game"},
      {a127, utf8_to_utf16(a127)},
      {a127 + "b", utf8_to_utf16(a127)},
      {std::string(125, 'a') + emoji, utf8_to_utf16(std::string(125, 'a') + emoji)},  // ends at 127
      {std::string(126, 'a') + emoji, utf8_to_utf16(std::string(126, 'a'))},          // pair would be split
      {std::string(126, 'a') + "\xE2\x84\xA2x", utf8_to_utf16(std::string(126, 'a') + "\xE2\x84\xA2")},
  };
  for (const Case& c : cases) {
    const auto tip = tray_tip_units(c.text);
    EXPECT_EQ(tip_text(tip), c.expected) << c.text.size();
    EXPECT_EQ(tip[127], u'\0');
  }
}

TEST(TrayIcon, NeverMoreThanTwoHandles) {
  TrayIconHandles handles;
  // Stands for the icons loaded and not yet destroyed: a handle enters on a successful load and
  // leaves when after_call returns it.
  std::set<std::uintptr_t> held;
  std::uintptr_t next = 1;
  std::size_t most = 0;
  auto call = [&](IconCall c, bool loads) {
    std::uintptr_t fresh = loads ? next++ : 0;
    if (fresh) held.insert(fresh);
    // Measured before the returned handles are erased, because the old and the fresh icon exist
    // together at this moment.
    most = std::max(most, held.size());
    for (std::uintptr_t h : handles.after_call(c, fresh)) {
      EXPECT_TRUE(held.erase(h)) << "destroyed twice or never loaded: " << h;
      EXPECT_NE(h, handles.shown());
    }
  };
  call(IconCall::Add, true);
  // A failed load passes 0 (i = 3, 10, 17 and so on). The shown icon must then stay out of the
  // returned handles.
  for (int i = 0; i < 200; ++i) call(IconCall::Modify, i % 7 != 3);  // a failed load now and then
  call(IconCall::Add, true);  // Explorer restarted
  EXPECT_EQ(held.size(), 1u);
  // Delete also gets a fresh handle, so both it and the shown one must come back for the set to
  // end empty.
  call(IconCall::Delete, true);
  EXPECT_LE(most, 2u);
  EXPECT_TRUE(held.empty());
  EXPECT_EQ(handles.shown(), 0u);
}

TEST(TrayLink, CommandsReachTheWindowWithARepaint) {
  TrayShared tray;
  int repaints = 0;
  send_tray_command(tray, TrayCommand::Open);  // no link yet: nothing
  auto [tx, rx] = make_tray_channel();
  EXPECT_TRUE(publish_tray_link(tray, tx, [&] { ++repaints; }));
  EXPECT_EQ(repaints, 0);
  auto [tx2, rx2] = make_tray_channel();
  int other = 0;
  EXPECT_FALSE(publish_tray_link(tray, tx2, [&] { ++other; }));  // the first stays
  // Drops the test's own sender, so the commands below can only arrive through what the link kept.
  tx.reset();

  send_tray_command(tray, TrayCommand::RestoreAll);
  send_tray_command(tray, TrayCommand::Quit);
  EXPECT_EQ(repaints, 2);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(rx.try_recv().value, TrayCommand::RestoreAll);
  EXPECT_EQ(rx.try_recv().value, TrayCommand::Quit);
  EXPECT_EQ(rx.try_recv().status, RecvStatus::timeout);
  EXPECT_EQ(rx2.try_recv().status, RecvStatus::timeout);

  { TrayReceiver gone = std::move(rx); }  // the application object is gone
  // With the receiver destroyed, sending must still return normally and still ask for a repaint.
  send_tray_command(tray, TrayCommand::Open);
  EXPECT_EQ(repaints, 3);
}

}  // namespace
}  // namespace vorflux
