/*
 * Checks the pure rules behind the process and window calls: conversions to and from Windows
 * values, the names of 3D modules, and the arithmetic on screen rectangles. Nothing here opens a
 * process or a window, so plain tables of input and result are enough.
 */
#include <gtest/gtest.h>

#include "platform/process_rules.hpp"
#include "platform/screen_geometry.hpp"

namespace vorflux {
namespace {

TEST(ProcessRules, PriorityClassesBothWays) {
  struct Case {
    PriorityClass cls;
    std::uint32_t windows;
  } cases[] = {{PriorityClass::idle, 0x40}, {PriorityClass::below_normal, 0x4000},
               {PriorityClass::normal, 0x20}, {PriorityClass::above_normal, 0x8000},
               {PriorityClass::high, 0x80}};
  for (const auto& c : cases) {
    EXPECT_EQ(windows_priority_class(c.cls), c.windows);
    EXPECT_EQ(priority_from_windows(c.windows), c.cls);
  }
  EXPECT_EQ(priority_from_windows(0x100), PriorityClass::normal);  // realtime
  // Values outside the five pairs become normal, so the way back always gives a usable class.
  EXPECT_EQ(priority_from_windows(0), PriorityClass::normal);
  EXPECT_EQ(priority_from_windows(0x12345), PriorityClass::normal);
}

// The first mask says whether throttling is controlled at all, the second whether it is on. No
// value clears both, which differs from turning it off.
TEST(ProcessRules, ThrottlingMasksAndExecutionState) {
  EXPECT_EQ(throttling_masks(false), (ThrottlingMasks{1, 0}));
  EXPECT_EQ(throttling_masks(true), (ThrottlingMasks{1, 1}));
  EXPECT_EQ(throttling_masks(std::nullopt), (ThrottlingMasks{0, 0}));
  EXPECT_EQ(execution_state_flags(true), 0x80000003u);
  // Ending the request keeps the top bit and drops the two low ones.
  EXPECT_EQ(execution_state_flags(false), 0x80000000u);
}

// Case is ignored, but the whole file name has to match, extension included.
TEST(ProcessRules, ThreeDApiModulesMatchInFull) {
  for (const char* yes : {"d3d9.dll", "D3D11.DLL", "d3d10_1.dll", "d3d10.dll", "D3d12.dll",
                          "vulkan-1.dll", "OpenGL32.dll"}) {
    EXPECT_TRUE(is_3d_api_module(yes)) << yes;
  }
  for (const char* no : {"d3d11on12.dll", "d3d9on12.dll", "vulkan-1-999-0-0-0.dll", "opengl32",
                         "xd3d9.dll", "d3d12core.dll", "", "dxgi.dll", "d3d11.dll.mui"}) {
    EXPECT_FALSE(is_3d_api_module(no)) << no;
  }
}

// Coverage is the part of the window inside the monitor divided by the monitor's area. A window
// from -960 to 960 is cut to 0 to 960, half of 1920, hence 0.5. Fullscreen asks instead whether
// the window reaches every edge, so an empty monitor has coverage 0 and still counts as
// fullscreen. In the extreme case the width is 4294967295, more than a signed 32-bit number can
// hold.
TEST(ScreenGeometry, CoverageAndFullscreen) {
  const ScreenRect monitor{0, 0, 1920, 1080};
  struct Case {
    const char* what;
    ScreenRect window, monitor;
    float coverage;
    bool fullscreen;
  } cases[] = {
      {"borderless exact", {0, 0, 1920, 1080}, monitor, 1.0f, true},
      {"larger on every side", {-8, -8, 1928, 1088}, monitor, 1.0f, true},
      {"left half", {0, 0, 960, 1080}, monitor, 0.5f, false},
      {"top half", {0, 0, 1920, 540}, monitor, 0.5f, false},
      {"hangs off the left", {-960, 0, 960, 1080}, monitor, 0.5f, false},
      {"entirely off", {2000, 0, 2500, 500}, monitor, 0.0f, false},
      {"second monitor", {1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}, 1.0f, true},
      {"empty monitor", {0, 0, 10, 10}, {0, 0, 0, 0}, 0.0f, true},
      {"extreme values", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, monitor, 1.0f, true},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(window_coverage(c.window, c.monitor), c.coverage) << c.what;
    EXPECT_EQ(window_fullscreen(c.window, c.monitor), c.fullscreen) << c.what;
  }
}

}  // namespace
}  // namespace vorflux
