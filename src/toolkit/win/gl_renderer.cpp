// OpenGL 3 renderer: a WGL context on the window, Dear ImGui's OpenGL 3
// backend and our own textures (linear, clamped to the edge).
#include <windows.h>

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_opengl3_loader.h>

#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "toolkit/win/renderer.hpp"

namespace vorflux::toolkit::win {
namespace {

constexpr GLenum kTextureWrapS = 0x2802;
constexpr GLenum kTextureWrapT = 0x2803;
constexpr GLenum kClampToEdge = 0x812F;
constexpr GLenum kInfoLogLength = 0x8B84;
constexpr GLenum kLinkStatus = 0x8B82;

using PfnCreateContext = HGLRC(WINAPI*)(HDC);
using PfnMakeCurrent = BOOL(WINAPI*)(HDC, HGLRC);
using PfnDeleteContext = BOOL(WINAPI*)(HGLRC);
using PfnGetString = const unsigned char*(WINAPI*)(unsigned int);

// Same language level as the backend's shaders: a driver that cannot build
// these cannot draw the window.
const char* kProbeVertex =
    "#version 130\n"
    "uniform mat4 ProjMtx;\n"
    "in vec2 Position;\nin vec2 UV;\nin vec4 Color;\n"
    "out vec2 Frag_UV;\nout vec4 Frag_Color;\n"
    "void main() { Frag_UV = UV; Frag_Color = Color; gl_Position = ProjMtx * vec4(Position.xy, 0, 1); }\n";
// The link step pairs stages by name and type, so Frag_UV and Frag_Color here have to match the
// outputs of kProbeVertex exactly.
const char* kProbeFragment =
    "#version 130\n"
    "uniform sampler2D Texture;\n"
    "in vec2 Frag_UV;\nin vec4 Frag_Color;\nout vec4 Out_Color;\n"
    "void main() { Out_Color = Frag_Color * texture(Texture, Frag_UV.st); }\n";

// Asks the driver for the log length first, then reads into a buffer of at least one character, so
// a length of 0 still gives a valid pointer. The trailing terminator and newlines are trimmed,
// which turns an empty log into an empty string. The handle must not be deleted yet.
std::string shader_log(GLuint handle, bool program) {
  GLint len = 0;
  if (program) glGetProgramiv(handle, kInfoLogLength, &len);
  else glGetShaderiv(handle, kInfoLogLength, &len);
  std::string log(static_cast<size_t>(std::max(len, 1)), '\0');
  if (program) glGetProgramInfoLog(handle, len, nullptr, log.data());
  else glGetShaderInfoLog(handle, len, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

// Compiles and links the two probe shaders, stopping at the first stage that fails so that its log
// is the one reported. It needs a current context and the function pointers that
// ImGui_ImplOpenGL3_Init loads, so init calls it after both. The shaders are deleted on every
// path, and nothing made here outlives the call.
Status probe_shaders() {
  GLuint vs = glCreateShader(GL_VERTEX_SHADER);
  GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
  glShaderSource(vs, 1, &kProbeVertex, nullptr);
  glShaderSource(fs, 1, &kProbeFragment, nullptr);
  Status result;
  GLint ok = 0;
  glCompileShader(vs);
  glGetShaderiv(vs, GL_COMPILE_STATUS, &ok);
  if (!ok) result = fail("the OpenGL driver could not compile a vertex shader: " + shader_log(vs, false));
  if (result) {
    glCompileShader(fs);
    glGetShaderiv(fs, GL_COMPILE_STATUS, &ok);
    if (!ok) result = fail("the OpenGL driver could not compile a fragment shader: " + shader_log(fs, false));
  }
  if (result) {
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    glGetProgramiv(prog, kLinkStatus, &ok);
    if (!ok) result = fail("the OpenGL driver could not link a shader program: " + shader_log(prog, true));
    // Deleting the program also detaches the shaders, so the two deletes below can really free
    // them.
    glDeleteProgram(prog);
  }
  glDeleteShader(vs);
  glDeleteShader(fs);
  return result;
}

class GlRenderer final : public WindowRenderer {
 public:
  ~GlRenderer() override { shutdown(); }

  // The order is fixed: the pixel format must be set before wglCreateContext, the context must be
  // current before glGetString answers, and the version is checked before the backend compiles
  // anything. A failed step returns at once and leaves what was made in the members for shutdown.
  Status init(HWND hwnd) override {
    hwnd_ = hwnd;
    gl_ = load_system_module(L"opengl32.dll");
    if (!gl_) return fail(fmt::format("cannot load opengl32.dll ({})", GetLastError()));
    create_ = get_proc<PfnCreateContext>(gl_, "wglCreateContext");
    make_current_ = get_proc<PfnMakeCurrent>(gl_, "wglMakeCurrent");
    delete_ = get_proc<PfnDeleteContext>(gl_, "wglDeleteContext");
    auto get_string = get_proc<PfnGetString>(gl_, "glGetString");
    if (!create_ || !make_current_ || !delete_ || !get_string) return fail("opengl32.dll lacks the WGL functions");

    dc_ = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    int format = ChoosePixelFormat(dc_, &pfd);
    // Windows lets a window's pixel format be set only once, so there is no second try with
    // another format on the same window.
    if (format == 0 || !SetPixelFormat(dc_, format, &pfd))
      return fail(fmt::format("no OpenGL pixel format for the window ({})", GetLastError()));
    glrc_ = create_(dc_);
    if (!glrc_) return fail(fmt::format("wglCreateContext failed ({})", GetLastError()));
    if (!make_current_(dc_, glrc_)) return fail(fmt::format("wglMakeCurrent failed ({})", GetLastError()));

    const char* version = reinterpret_cast<const char*>(get_string(GL_VERSION));
    std::string v = version ? version : "";
    int major = 0, minor = 0;
    // Only the major number has to parse: "4.6.0" gives 4 and passes, while "2.1" is refused. A
    // null version string becomes an empty one, for which sscanf returns less than 1, so it is
    // refused too.
    if (std::sscanf(v.c_str(), "%d.%d", &major, &minor) < 1 || major < 3)
      return fail(fmt::format("OpenGL 3.0 or newer is needed; the driver offers OpenGL {}",
                              v.empty() ? "of unknown version" : v));
    if (!ImGui_ImplOpenGL3_Init("#version 130")) return fail("the OpenGL 3 functions could not be loaded");
    // Set before the remaining checks, so that a failure in one of them still makes shutdown close
    // the backend.
    backend_ = true;
    if (auto s = probe_shaders(); !s) return s;
    if (!ImGui_ImplOpenGL3_CreateDeviceObjects()) return fail("the OpenGL device objects could not be made");
    // OpenGL calls do not return errors but leave a flag behind, so this one query covers the
    // setup calls above.
    if (GLenum e = glGetError(); e != 0) return fail(fmt::format("OpenGL error {:#x} while setting up", e));
    return {};
  }

  // Nothing to do: the window's framebuffer follows its size, and present derives the viewport
  // from the draw data each time.
  void resize(int, int) override {}

  Status present(ImDrawData* data, Color32 clear) override {
    make_current_(dc_, glrc_);
    // DisplaySize is in points and the viewport in pixels: 800 x 600 points at a scale of 1.5 give
    // 1200 x 900.
    int w = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
    int h = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
    glViewport(0, 0, w, h);
    // glClear writes the colour as it is, without blending, so it gets straight rather than
    // premultiplied channels, scaled from 0..255 to 0..1.
    Rgba8 c = unpremultiply(clear);
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(data);
    if (!SwapBuffers(dc_)) return fail(fmt::format("SwapBuffers failed ({})", GetLastError()));
    return {};
  }

  Result<TextureHandle> create_texture(const ColorImage& image) override {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    TextureHandle h;
    // The texture name travels inside the pointer-sized id. It is a number and must never be
    // dereferenced; update_texture casts it back.
    h.id = reinterpret_cast<void*>(static_cast<intptr_t>(tex));
    h.size = {static_cast<float>(image.width), static_cast<float>(image.height)};
    if (auto s = update_texture(h, image); !s) return std::unexpected(s.error());
    return h;
  }

  Status update_texture(TextureHandle& h, const ColorImage& image) override {
    GLint last = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &last);
    note_texture_change();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(h.id)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, kTextureWrapS, kClampToEdge);
    glTexParameteri(GL_TEXTURE_2D, kTextureWrapT, kClampToEdge);
    glPixelStorei(0x0CF5 /* GL_UNPACK_ALIGNMENT */, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(last));
    h.size = {static_cast<float>(image.width), static_cast<float>(image.height)};
    if (GLenum e = glGetError(); e != 0) return fail(fmt::format("OpenGL error {:#x} while loading a texture", e));
    return {};
  }

  Status upload_font_atlas() override {
    make_current_(dc_, glrc_);
    note_texture_change();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    if (!ImGui_ImplOpenGL3_CreateFontsTexture()) return fail("the font texture could not be made");
    return {};
  }

  // Undoes init in reverse, testing and clearing each member, so a second call, such as the
  // destructor's after an explicit one, does nothing. The window must still exist, because
  // ReleaseDC needs it.
  void shutdown() override {
    if (backend_) {
      // The backend deletes its OpenGL objects here, which works only while their context is
      // current.
      make_current_(dc_, glrc_);
      ImGui_ImplOpenGL3_Shutdown();
      backend_ = false;
    }
    if (glrc_) {
      // The context is released from the thread before it is deleted.
      make_current_(nullptr, nullptr);
      delete_(glrc_);
      glrc_ = nullptr;
    }
    if (dc_) {
      ReleaseDC(hwnd_, dc_);
      dc_ = nullptr;
    }
  }

 private:
  HWND hwnd_ = nullptr;
  HMODULE gl_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC glrc_ = nullptr;
  bool backend_ = false;
  PfnCreateContext create_ = nullptr;
  PfnMakeCurrent make_current_ = nullptr;
  PfnDeleteContext delete_ = nullptr;
};

}  // namespace

std::unique_ptr<WindowRenderer> make_gl_renderer() { return std::make_unique<GlRenderer>(); }

}  // namespace vorflux::toolkit::win
