// Drives the test gallery program under Wine: frames on demand, closing,
// renderer failures and pixels on screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/win/run.hpp"
#include "toolkit/win/spawn.hpp"
#include "toolkit/win/runtime.hpp"

namespace vorflux::toolkit {
namespace {

using testing::spawn_to_file;
using vorflux::testing::test_exe_dir;

std::map<std::string, std::string> values(const std::string& out) {
  std::map<std::string, std::string> v;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto eq = line.find('=');
    if (eq == std::string::npos) v[line] += "1";
    else v[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return v;
}

long num(const std::map<std::string, std::string>& v, const std::string& key) {
  auto it = v.find(key);
  return it == v.end() ? -1 : std::stol(it->second);
}

std::string unix_path(std::wstring win) {
  std::string s(win.begin(), win.end());
  if (s.size() > 2 && (s[0] == 'Z' || s[0] == 'z') && s[1] == ':') s = s.substr(2);
  for (char& ch : s)
    if (ch == '\\') ch = '/';
  return s;
}

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::string read_file(const std::wstring& path) {
  std::ifstream in{std::filesystem::path(path), std::ios::binary};
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs a Unix command line through Wine; true once `result` exists.
bool run_unix(const std::wstring& cmd, const std::wstring& result, int timeout_ms) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring line = cmd;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    if (GetFileAttributesW(result.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(50);
  }
  return false;
}

// The gallery started by a nested wine with `env` set in its Unix
// environment; returns its exit code (-1: it did not finish) and output.
std::pair<int, std::string> run_gallery_in_env(const std::string& env, const std::string& args) {
  const std::wstring dir = test_exe_dir();
  const std::wstring out = dir + L"gallery-env.txt";
  DeleteFileW((out + L".rc").c_str());
  std::string cmd = "/bin/sh " + std::string(VORFLUX_SOURCE_DIR) + "/tests/toolkit/run_in_env.sh " + unix_path(out) +
                    " " + env + " -- " + unix_path(dir) + "vorflux_gallery.exe " + args;
  if (!run_unix(wide(cmd), out + L".rc", 70000)) return {-1, ""};
  Sleep(100);
  std::string rc = read_file(out + L".rc");
  return {rc.empty() ? -1 : std::stoi(rc), read_file(out)};
}

// Every frame comes from a request: none while idle, one per request from
// another thread, about one a second with a one-second delayed request, and
// frames (without presenting) while hidden or minimised; a change of the
// Windows theme draws anew. A close the application cancels leaves the
// window hidden and the program running; the next ends the loop and the
// exit step runs once.
TEST(ToolkitGallery, FramesOnDemandAndClosing) {
  auto r = spawn_to_file(L"vorflux_gallery.exe", {L"--script=frames"}, 90000, L"gallery-frames.txt");
  auto v = values(r.out);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(num(v, "idle_frames"), 0) << r.out;
  EXPECT_EQ(num(v, "cross_frames"), 5) << r.out;
  EXPECT_GE(num(v, "delayed_frames"), 2) << r.out;
  EXPECT_LE(num(v, "delayed_frames"), 4) << r.out;
  EXPECT_EQ(num(v, "hidden_frames"), 3) << r.out;
  EXPECT_EQ(num(v, "hidden_presented"), 0) << r.out;
  EXPECT_EQ(num(v, "minimised_frames"), 3) << r.out;
  EXPECT_EQ(num(v, "minimised_presented"), 0) << r.out;
  // Following the system theme: the setting-change message draws anew.
  EXPECT_GE(num(v, "theme_frames_1"), 1) << r.out;
  EXPECT_EQ(num(v, "theme_drawn_1"), 1) << r.out;
  EXPECT_GE(num(v, "theme_frames_0"), 1) << r.out;
  EXPECT_EQ(num(v, "theme_drawn_0"), 0) << r.out;
  EXPECT_EQ(num(v, "after_cancel_visible"), 0) << r.out;
  EXPECT_EQ(num(v, "after_cancel_window"), 1) << r.out;
  EXPECT_EQ(num(v, "close_seen"), 1) << r.out;
  EXPECT_EQ(v["exit_step"], "1") << r.out;  // printed once
  EXPECT_EQ(num(v, "exit_steps"), 1) << r.out;
}

// A start whose creator fails returns its text; a second start in the same
// process (the renderer fallback) still opens a window.
TEST(ToolkitGallery, SecondStartAfterAFailedOne) {
  auto r = spawn_to_file(L"vorflux_gallery.exe", {L"--script=retry"}, 60000, L"gallery-retry.txt");
  auto v = values(r.out);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(v["first"], "the window was already created once") << r.out;
  EXPECT_EQ(num(v, "idle_frames"), 0) << r.out;
  EXPECT_EQ(num(v, "exit_steps"), 1) << r.out;
}

TEST(ToolkitGallery, RendererFailuresAreErrorTexts) {
  struct Case {
    const char* name;
    std::string env;
    std::string args;
    std::string expect;
  };
  const Case cases[] = {
      {"OpenGL 2.1 only", "MESA_GL_VERSION_OVERRIDE=2.1", "--renderer=gl", "driver offers OpenGL 2.1"},
      {"no d3d12.dll", "WINEDLLOVERRIDES=mscoree,mshtml=;winedbg.exe=d;d3d12=d", "--renderer=dx12",
       "cannot load d3d12.dll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [code, out] = run_gallery_in_env(c.env, c.args + " --script=idle --seconds=1");
    auto v = values(out);
    EXPECT_EQ(code, 2) << out;
    EXPECT_NE(v["error"].find(c.expect), std::string::npos) << out;
    EXPECT_EQ(v.count("exit_step"), 0u) << out;
  }
}

// ---- pixels on screen ----

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  bool load(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    // Header fields, any of them preceded by "#" comment lines.
    auto token = [&in] {
      std::string t;
      while (in >> t && t[0] == '#') std::getline(in, t);
      return t;
    };
    std::string magic = token();
    w = std::atoi(token().c_str());
    h = std::atoi(token().c_str());
    int maxval = std::atoi(token().c_str());
    in.get();
    if (magic != "P6" || maxval != 255 || w <= 0 || h <= 0) return false;
    rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return static_cast<size_t>(in.gcount()) == rgb.size();
  }
  Rgba8 at(int x, int y) const {
    const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
    return {p[0], p[1], p[2], 255};
  }
};

bool close_to(Rgba8 a, Rgba8 b, int tol) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

std::string text(Rgba8 c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

// The gallery's fixed scene at chosen pixels, whichever renderer drew it;
// `px` gives a pixel relative to the client area.
void expect_gallery_scene(const std::function<Rgba8(int, int)>& px) {
  const Rgba8 bg{11, 14, 19, 255};
  EXPECT_TRUE(close_to(px(5, 130), bg, 2)) << text(px(5, 130));
  // (100, 0, 0, 128) premultiplied over the background.
  EXPECT_TRUE(close_to(px(50, 50), {105, 7, 9, 255}, 4)) << text(px(50, 50));
  // A black shadow blurred over 30 points on the light panel: dark inside,
  // half at the edge, the panel's colour past it.
  int v270 = px(270, 70).r, v292 = px(292, 70).r, v300 = px(300, 70).r, v308 = px(308, 70).r, v330 = px(330, 70).r;
  EXPECT_LE(v270, 12);
  EXPECT_LT(v270, v292);
  EXPECT_LT(v292, v300);
  EXPECT_LT(v300, v308);
  EXPECT_LT(v308, v330);
  EXPECT_NEAR(v300, 120, 30);
  EXPECT_NEAR(v330, 240, 4);
  // A 2x2 texture over 100x100: each corner keeps its own texel (clamped,
  // not blended with the opposite edge).
  EXPECT_TRUE(close_to(px(21, 141), {255, 0, 0, 255}, 10)) << text(px(21, 141));
  EXPECT_TRUE(close_to(px(118, 141), {0, 255, 0, 255}, 10)) << text(px(118, 141));
  EXPECT_TRUE(close_to(px(21, 238), {0, 0, 255, 255}, 10)) << text(px(21, 238));
  EXPECT_TRUE(close_to(px(118, 238), {255, 255, 255, 255}, 10)) << text(px(118, 238));
  // White text on the background: both inked and empty pixels in its box.
  int ink = 0, empty = 0;
  for (int y = 140; y < 190; ++y)
    for (int x = 140; x < 300; ++x) {
      Rgba8 c = px(x, y);
      if (c.r > 200 && c.g > 200 && c.b > 200) ++ink;
      else if (close_to(c, bg, 3)) ++empty;
    }
  EXPECT_GT(ink, 300);
  EXPECT_GT(empty, 1000);
}

TEST(ToolkitGallery, ScreenshotPixels) {
  wchar_t display[64];
  DWORD dn = GetEnvironmentVariableW(L"DISPLAY", display, 64);
  if (dn == 0 || dn >= 64) GTEST_SKIP() << "no X display";
  const std::wstring dir = test_exe_dir();
  const std::wstring ready = dir + L"gallery-ready.txt";
  const std::wstring shot = dir + L"gallery-shot.ppm";
  const std::wstring log = dir + L"gallery-show.txt";
  DeleteFileW(ready.c_str());
  DeleteFileW(shot.c_str());

  // The gallery in the background, its output in a file.
  PROCESS_INFORMATION pi{};
  std::wstring exe = dir + L"vorflux_gallery.exe";
  std::wstring cmd = L"\"" + exe + L"\" --script=show \"--ready=" + ready + L"\"";
  ASSERT_TRUE(testing::start_to_file(exe, cmd, log, 0, pi));

  int ox = -1, oy = -1;
  for (int i = 0; i < 200 && ox < 0; ++i) {
    Sleep(50);
    std::ifstream in{std::filesystem::path(ready)};
    if (!(in >> ox >> oy)) ox = oy = -1;
  }
  ASSERT_GE(ox, 0) << "the gallery did not show its window";

  const std::wstring script = std::wstring(VORFLUX_SOURCE_DIR L"/tests/toolkit/screenshot.sh");
  std::string shot_unix = unix_path(shot);
  std::wstring shell = L"/bin/sh " + script + L" " + std::wstring(display, dn) + L" " +
                       std::wstring(shot_unix.begin(), shot_unix.end());
  bool have_shot = run_unix(shell, shot, 20000);

  // A close nobody cancels: the loop ends and the exit step runs once.
  HWND hwnd = FindWindowW(win::window_class_name(), L"Vorflux toolkit gallery");
  EXPECT_NE(hwnd, nullptr);
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  std::ifstream lf{std::filesystem::path(log)};
  std::string printed((std::istreambuf_iterator<char>(lf)), std::istreambuf_iterator<char>());
  EXPECT_EQ(code, 0u) << printed;
  EXPECT_EQ(values(printed)["exit_step"], "1") << printed;

  ASSERT_TRUE(have_shot) << "no screenshot";
  Image img;
  ASSERT_TRUE(img.load(shot));
  expect_gallery_scene([&](int x, int y) { return img.at(ox + x, oy + y); });
  DeleteFileW(shot.c_str());
}

// The Direct3D 12 renderer's first gallery frame, drawn into a target of
// its own (Wine makes no Direct3D 12 swap chain) and read back: the same
// scene checks as the OpenGL screenshot above.
//
// Wine 8's vkd3d binds no descriptor tables on a Vulkan driver without
// descriptor indexing (Mesa 22's software driver here): every draw then
// samples nothing and leaves the target as cleared, and vkd3d says so. Only
// on that message the frame is checked for the clear colour alone.
TEST(ToolkitGallery, Direct3D12FrameOffscreen) {
  const std::wstring file = test_exe_dir() + L"gallery-dx12.ppm";
  DeleteFileW(file.c_str());
  // A nested wine: vkd3d writes its messages to the Unix standard error.
  auto [code, out] = run_gallery_in_env("VKD3D_DEBUG=err", "--script=offscreen --out=Z:" + unix_path(file));
  ASSERT_EQ(code, 0) << out;
  EXPECT_EQ(values(out)["offscreen"], "ok") << out;
  Image img;
  ASSERT_TRUE(img.load(file)) << out;
  ASSERT_EQ(img.w, 380);
  ASSERT_EQ(img.h, 660);
  auto px = [&](int x, int y) { return img.at(x, y); };
  if (out.find("Invalid heap for base descriptor") == std::string::npos) {
    expect_gallery_scene(px);
  } else {
    // The gallery's clear colour (8, 8, 8, 180) unpremultiplied, everywhere.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{5, 130}, std::pair{50, 50}, std::pair{21, 141},
                        std::pair{200, 170}, std::pair{379, 659}})
      EXPECT_TRUE(close_to(px(x, y), {11, 11, 11, 255}, 1)) << x << "," << y << ": " << text(px(x, y));
    std::printf("[   NOTE   ] this Vulkan driver binds no Direct3D 12 descriptor tables: the scene is checked on "
                "Windows only\n");
  }
  DeleteFileW(file.c_str());
}

}  // namespace
}  // namespace vorflux::toolkit
