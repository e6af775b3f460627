#pragma once
// The Windows runtime of the toolkit: a native window of our own class, an
// event loop that draws frames only when something asks for one, and the
// OpenGL 3 or Direct3D 12 renderer.
//
//   NativeOptions opts;  opts.title = "Vorflux"; ...
//   Status s = run_native("Vorflux", opts, [](CreationContext& cc) -> Result<std::unique_ptr<App>> {...});
//
// The creator runs once the window exists; then App::frame_logic and
// App::draw run on every frame (also while the window is hidden or
// minimised, when nothing is presented), and App::on_exit once after the
// window has closed for good. run_native returns then, or with an error
// text when the window or its renderer could not be made.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/context.hpp"
#include "toolkit/fonts.hpp"
#include "util/result.hpp"

namespace vorflux::toolkit::win {

enum class Renderer { OpenGL, Direct3D12 };

struct IconData {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // straight alpha, rows from the top
};

struct NativeOptions {
  std::string title;
  std::optional<IconData> icon;
  Vec2 inner_size{800, 600};            // points
  std::optional<Vec2> min_inner_size;   // points
  bool maximize_button = true;
  bool minimize_button = true;
  bool visible = true;
  bool always_on_top = false;
  Renderer renderer = Renderer::OpenGL;
  std::optional<Vec2> position;  // top-left of the window in screen pixels
};

// Runs the window on the calling thread until it has closed for good.
[[nodiscard]] Status run_native(const std::string& app_name, const NativeOptions& options,
                                const AppCreator& creator);

// Name of the window class; nothing else uses it, so no other window
// titled like ours is ever taken for it.
const wchar_t* window_class_name();

// Whether the window keeps a WM_SYSCOMMAND from Windows: only Alt on its
// own (SC_KEYMENU with no key), which would open a menu bar the window does
// not have. Alt+Space opens the window menu as in every window.
bool keeps_system_command(uintptr_t wparam, intptr_t lparam);

// Makes every library loaded at run time come from System32 only.
void restrict_dll_search();

// Loads Direct3D 12, DXGI and the shader compiler from System32 and checks
// their entry points (compiling one shader); with `create_device` it also
// makes a device and uploads textures, each read back and compared with
// its padded upload, still without a window or swap chain.
[[nodiscard]] Status probe_direct3d12(bool create_device = false);

// Makes the application as run_native does and builds its first frame, but
// draws it with the Direct3D 12 renderer into a target of `size` pixels (one
// per point) instead of a swap chain, and returns the target's pixels as a
// swap chain would show them (RGBA, rows from the top). For tests where no
// swap chain can be made; the application's exit step does not run.
[[nodiscard]] Result<ColorImage> draw_offscreen_direct3d12(Vec2 size, const AppCreator& creator);

// The Inter faces built into the executable, registered by these names:
// "inter" (Regular), "inter-semibold" (SemiBold), "inter-heavy" (ExtraBold).
std::optional<FontData> builtin_font(std::string_view name);

// The light/dark choice of Windows for applications (AppsUseLightTheme),
// or nothing when Windows does not say.
std::optional<Theme> read_system_theme();

}  // namespace vorflux::toolkit::win
