#pragma once
// One renderer of the window: it owns the device, presents Dear ImGui's
// draw data and keeps the textures.
#include <windows.h>

#include <cstdint>
#include <memory>

#include "toolkit/context.hpp"
#include "util/win/win_util.hpp"

struct ImDrawData;

namespace vorflux::toolkit::win {

class WindowRenderer : public TextureBackend {
 public:
  // Creates the device and every device object at once, so a broken
  // driver is an error text here and not a blank window later.
  [[nodiscard]] virtual Status init(HWND hwnd) = 0;
  virtual void resize(int width, int height) = 0;
  [[nodiscard]] virtual Status present(ImDrawData* data, Color32 clear) = 0;
  virtual void shutdown() = 0;
  // Counts texture uploads (new textures, new pixels, the font atlas): a
  // frame that draws the same commands after one may look different.
  uint64_t texture_changes() const { return texture_changes_; }

 protected:
  void note_texture_change() { ++texture_changes_; }

 private:
  uint64_t texture_changes_ = 0;
};

std::unique_ptr<WindowRenderer> make_gl_renderer();
std::unique_ptr<WindowRenderer> make_dx12_renderer();

// A module from System32 only; null when it is missing.
using vorflux::win::load_system_module;

// A function of a loaded module as its real type (null when absent).
template <class F>
F get_proc(HMODULE module, const char* name) {
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace vorflux::toolkit::win
