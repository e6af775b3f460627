// The real vorflux.exe with a stand-in game (a large window that presents
// with Direct3D 11, named as a known game): the home card shows it running
// and keeps showing it while the user changes settings in Vorflux's window
// (the master switch off and on with their notices, a preset, a game type),
// and returns to waiting when the game ends. Pixels are read from the X
// display; clicks are made with xdotool, as a user would.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_dir.hpp"
#include "support/win/run.hpp"
#include "support/win/screen.hpp"
#include "support/win/wait.hpp"
#include "toolkit/win/runtime.hpp"
#include "toolkit/win/spawn.hpp"

namespace vorflux::testing {
namespace {

namespace fs = std::filesystem;

struct Started {
  PROCESS_INFORMATION pi{};
  bool ok = false;
  ~Started() {
    if (!pi.hProcess) return;
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(pi.hProcess, 255);
      WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
};

void start(Started& s, const std::wstring& exe, const std::wstring& args, const std::wstring& log) {
  std::wstring cmd = L"\"" + exe + L"\" " + args;
  s.ok = toolkit::testing::start_to_file(exe, cmd, log, 0, s.pi);
}

std::string display() {
  wchar_t d[64];
  const DWORD n = GetEnvironmentVariableW(L"DISPLAY", d, 64);
  return n && n < 64 ? std::string(d, d + n) : std::string();
}

void click(int x, int y) {
  (void)run_unix("DISPLAY=" + display() + " xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1",
                 fs::path(test_exe_dir() + L"stand-in-xdotool.done"));
}

HWND vorflux_window(DWORD pid) { return window_of(pid, toolkit::win::window_class_name(), L"Vorflux"); }

struct Box {
  int x0, y0, x1, y1;
};

// Pixels of a region that pass `test`, and where they lie on average.
struct Count {
  int n = 0;
  double cx = 0, cy = 0;
};
template <class F>
Count count(const Screenshot& s, Box b, F&& test) {
  Count c;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x)
      if (test(s.at(x, y))) {
        ++c.n;
        c.cx += x;
        c.cy += y;
      }
  if (c.n) {
    c.cx /= c.n;
    c.cy /= c.n;
  }
  return c;
}

bool mint(Rgb p) { return p.g > 170 && p.r < 170 && p.g > p.b + 20; }  // the accent placeholder of the icon
bool white(Rgb p) { return p.r > 245 && p.g > 245 && p.b > 245; }    // the switch's knob
bool accent_dot(Rgb p) { return p.close_to({61, 220, 151}, 30); }
bool error_dot(Rgb p) { return p.close_to({255, 125, 125}, 30); }

// From the client's top left, with the game's card optimizing a shooter:
// the "Competitive" preset, the game type pill and the menu's "Open world &
// RPG" row.
constexpr POINT kCompetitivePreset{186, 528};
constexpr POINT kGameTypePill{120, 250};
constexpr POINT kOpenWorldRow{140, 396};

class StandInGame : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(data_);
    std::ofstream(data_ / "config.json") << R"({"first_run_done": true})";
    fs::create_directories(game_.parent_path());
    fs::copy_file(fs::path(test_exe_dir()) / "vorflux_stand_in.exe", game_, fs::copy_options::overwrite_existing);
  }
  // Switching on applied the persistent tweaks to this Wine prefix, which
  // the later tests share: undo them once the program has ended.
  void TearDown() override {
    if (!fs::exists(data_ / "journal.json")) return;
    const RunResult r = run_program(L"vorflux.exe", {L"--restore-all"}, {{L"VORFLUX_DATA_DIR", data_.wstring()}});
    EXPECT_EQ(r.exit_code, 0u) << r.out;
  }
  std::optional<Screenshot> shot(const char* name) {
    return take_screenshot(test_exe_dir() + L"stand-in-" + std::wstring(name, name + strlen(name)) + L".ppm");
  }
  TempDir dir_{"stand-in"};
  fs::path data_ = dir_.path() / "data";
  fs::path game_ = dir_.path() / "Games" / "CS2" / "cs2.exe";  // Counter-Strike 2, a shooter
};

// Every change below is made in Vorflux's window, which is then in front:
// the game stays on the home card throughout, without a click into it.
TEST_F(StandInGame, RunningStaysThroughSettingChangesThenWaitingAgain) {
  if (display().empty()) GTEST_SKIP() << "no display";
  SetEnvironmentVariableW(L"VORFLUX_DATA_DIR", data_.wstring().c_str());
  Started program;
  start(program, test_exe_dir() + L"vorflux.exe", L"", test_exe_dir() + L"stand-in-vorflux.txt");
  SetEnvironmentVariableW(L"VORFLUX_DATA_DIR", nullptr);
  ASSERT_TRUE(program.ok);
  HWND w = nullptr;
  ASSERT_TRUE(wait_until([&] { return (w = vorflux_window(program.pi.dwProcessId)) && IsWindowVisible(w); }));
  RECT wr{};
  GetWindowRect(w, &wr);
  POINT o{0, 0};
  ClientToScreen(w, &o);
  const Box home{o.x + 16, o.y + 140, o.x + 120, o.y + 320};    // where the home card's square stands
  const Box master{o.x + 200, o.y + 60, o.x + 364, o.y + 200};  // the Game optimization switch
  const Box toast{o.x + 20, o.y + 660 - 120, o.x + 360, o.y + 660 - 55};

  // The game beside the window, in the foreground.
  Started game;
  start(game, game_.wstring(), L"--seconds=300 --left=" + std::to_wstring(wr.right + 10),
        test_exe_dir() + L"stand-in-game.txt");
  ASSERT_TRUE(game.ok);
  auto running_in = [&](const Screenshot& shot) { return count(shot, home, mint).n > 1500; };
  auto running = [&] {
    auto s = shot("running");
    return s && running_in(*s);
  };
  ASSERT_TRUE(wait_until(running, 30000)) << "the home card never showed the stand-in running";
  // Still shown after the watcher's next pass, which looks at the
  // foreground only when no game runs.
  auto still_running = [&](const char* name) {
    Sleep(3000);
    auto s = shot(name);
    return s && running_in(*s);
  };

  // Off: the knob goes left, the notice shows, the game stays.
  auto s = shot("on");
  ASSERT_TRUE(s);
  const Count knob_on = count(*s, master, white);
  ASSERT_GT(knob_on.n, 300);
  click(static_cast<int>(knob_on.cx), static_cast<int>(knob_on.cy));
  Sleep(1500);
  s = shot("off");
  ASSERT_TRUE(s);
  const Count knob_off = count(*s, master, white);
  EXPECT_LT(knob_off.cx, knob_on.cx - 20);
  EXPECT_GT(count(*s, toast, accent_dot).n, 10) << "no ok notice after switching off";
  EXPECT_TRUE(still_running("off-later")) << "the game left the home after switching off";

  // On again.
  click(static_cast<int>(knob_off.cx), static_cast<int>(knob_off.cy));
  Sleep(1500);
  s = shot("on-again");
  ASSERT_TRUE(s);
  EXPECT_GT(count(*s, master, white).cx, knob_off.cx + 20);
  // Wine cannot apply "Keep all CPU cores awake" (no active power plan to
  // read): switching on ends with that failure, not with success.
  EXPECT_GT(count(*s, toast, error_dot).n, 10) << "no error notice after switching on";
  EXPECT_EQ(count(*s, toast, accent_dot).n, 0) << "success shown although a tweak failed";
  EXPECT_TRUE(still_running("on-later")) << "the game left the home after switching on";

  // The "Competitive" preset.
  click(o.x + kCompetitivePreset.x, o.y + kCompetitivePreset.y);
  EXPECT_TRUE(still_running("preset")) << "the game left the home after a preset";

  // A game type: the pill under the name opens the menu, a genre is picked.
  click(o.x + kGameTypePill.x, o.y + kGameTypePill.y);
  Sleep(1000);
  (void)shot("game-type-menu");
  click(o.x + kOpenWorldRow.x, o.y + kOpenWorldRow.y);
  EXPECT_TRUE(still_running("game-type")) << "the game left the home after a game type";

  // The game ends: the waiting card's grey emblem in place of the icon.
  TerminateProcess(game.pi.hProcess, 0);
  EXPECT_TRUE(wait_until([&] {
    auto w8 = shot("waiting");
    return w8 && count(*w8, home, mint).n < 50 && count(*w8, home, [](Rgb p) { return p.close_to({93, 104, 118}, 6); }).n > 200;
  }));
}

}  // namespace
}  // namespace vorflux::testing
