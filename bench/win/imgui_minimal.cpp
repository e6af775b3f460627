// The yardstick of the window benchmark: a minimal Dear ImGui 1.86 program
// with the stock Win32 and OpenGL 3 backends, drawing about as much as the
// home page (a full-window panel, framed cards, a few dozen lines of text).
// Like the program's window it sleeps until a message arrives and then
// draws two frames, so a pointer move costs it what a plain Dear ImGui
// frame costs.
//
//   vorflux_imgui_minimal.exe [--font=<file>] [--rows=N]
//
// Prints "shown_to_first_present_ms=<ms>" (ShowWindow returned to the first
// SwapBuffers returned) with the first frame's vertex count and, when its
// window is closed, "vertices=<n>" (of the last frame) and "frames=<n>".
#include <windows.h>
#include <shellapi.h>

#include <GL/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_win32.h>

#include <cstdio>
#include <string>

// The backend's header leaves this declaration to the program that includes it, so wnd_proc can't
// call the handler without it.
extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace {

// A windowed program may have been started without a standard output; the line is then dropped and
// the run goes on.
void out(const std::string& line) {
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  std::string s = line + "\n";
  DWORD n = 0;
  WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &n, nullptr);
}

// The counter's frequency is fixed while the system runs, so it is read once, on the first call.
// At 10,000,000 ticks a second, 25,000 ticks come out as 2.5 ms. Only differences between two
// calls mean anything.
double now_ms() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

bool g_closed = false;
// Frames still to draw before the loop sleeps. A message sets it to 2 rather than adding to it, so
// ten messages taken in one go still cost two frames.
int g_frames_wanted = 0;

// Dear ImGui sees each message first, so its input state is up to date before the next frame; what
// it reports as handled goes no further.
LRESULT CALLBACK wnd_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (ImGui_ImplWin32_WndProcHandler(hwnd, msg, wp, lp)) return 1;
  switch (msg) {
    // Only the flag is set and DefWindowProcW is not reached, since it would destroy the window
    // here while the loop and the shutdown still need it and its GL context.
    case WM_CLOSE:
      g_closed = true;
      return 0;
    // BeginPaint marks the window as painted. Without it Windows would keep producing WM_PAINT and
    // the loop that empties the queue would not come to an end.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // Claims the background as erased, so nothing is painted between two OpenGL frames.
    case WM_ERASEBKGND:
      return 1;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

// With the default of 6 rows the three cards hold 18 wrapped lines besides their titles, switches
// and buttons. The panel is fitted to the display size again in each frame, so it follows a
// resize.
void draw_ui(int rows) {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
  ImGui::Text("Vorflux");
  ImGui::SameLine(io.DisplaySize.x - 60);
  ImGui::SmallButton("A");
  ImGui::SameLine();
  ImGui::SmallButton("B");
  for (int card = 0; card < 3; ++card) {
    // The cards repeat the same names and labels; the pushed number keeps their ids apart.
    ImGui::PushID(card);
    ImGui::BeginChild("card", {0, 150}, true);
    ImGui::Text("Card %d", card + 1);
    for (int r = 0; r < rows; ++r) ImGui::TextWrapped("Line %d of a card with some words in it to draw.", r + 1);
    // Static because the checkbox writes its state back here between frames. It needs one entry
    // per card, so it has to grow with the loop's count.
    static bool on[3] = {true, false, true};
    ImGui::Checkbox("Switch", &on[card]);
    ImGui::SameLine();
    ImGui::Button("Apply");
    ImGui::EndChild();
    ImGui::PopID();
  }
  ImGui::End();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  std::wstring font = L"Z:\\usr\\share\\fonts\\opentype\\inter\\Inter-Regular.otf";
  int rows = 6;
  int argc = 0;
  // The full command line includes the program's name, so the options start at index 1.
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    // Both prefixes are 7 characters long, hence the substr(7) that leaves the value.
    if (a.starts_with(L"--font=")) font = a.substr(7);
    else if (a.starts_with(L"--rows=")) rows = std::stoi(a.substr(7));
  }

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = wnd_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"ImGuiMinimal";
  RegisterClassExW(&wc);
  RECT r{0, 0, 380, 660};
  // Grows the 380 x 660 drawing area by borders and title bar. Left and top become negative, so
  // the outer size is a difference, not r.right and r.bottom.
  AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Dear ImGui minimal", WS_OVERLAPPEDWINDOW, 40, 40,
                              r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
  HDC dc = GetDC(hwnd);
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cAlphaBits = 8;
  // The pixel format has to be set before the GL context is created from the DC.
  SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
  HGLRC glrc = wglCreateContext(dc);
  wglMakeCurrent(dc, glrc);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // No settings file is read or written, so no run starts from what an earlier one left.
  io.IniFilename = nullptr;
  // Without the file no font is added and Dear ImGui falls back to its built-in one, which changes
  // the look but lets the run continue.
  if (GetFileAttributesW(font.c_str()) != INVALID_FILE_ATTRIBUTES) {
    char path[MAX_PATH * 3];
    WideCharToMultiByte(CP_UTF8, 0, font.c_str(), -1, path, sizeof path, nullptr, nullptr);
    io.Fonts->AddFontFromFileTTF(path, 15.0f);
  }
  ImGui_ImplWin32_Init(hwnd);
  ImGui_ImplOpenGL3_Init("#version 130");

  ShowWindow(hwnd, SW_SHOWNORMAL);
  const double shown = now_ms();
  bool first = true;
  int frames = 0;
  int vertices = 0;
  // One frame is due even if no message arrives; with 0 the loop could go to sleep before its
  // first present.
  g_frames_wanted = 1;
  while (!g_closed) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      g_frames_wanted = 2;
      if (msg.message == WM_QUIT) g_closed = true;
    }
    if (g_closed) break;
    // The queue has just been emptied, so this sleeps until something new comes in. Back to the
    // top then, because only taking a message out asks for frames.
    if (g_frames_wanted == 0) {
      WaitMessage();
      continue;
    }
    --g_frames_wanted;
    // The first call also creates the shaders and the font texture, so that work counts towards
    // the time to the first present.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplWin32_NewFrame();
    ImGui::NewFrame();
    draw_ui(rows);
    ImGui::Render();
    RECT rc;
    GetClientRect(hwnd, &rc);
    glViewport(0, 0, rc.right, rc.bottom);
    glClearColor(0.04f, 0.05f, 0.07f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SwapBuffers(dc);
    ++frames;
    vertices = ImGui::GetDrawData()->TotalVtxCount;
    if (first) {
      first = false;
      char line[64];
      std::snprintf(line, sizeof line, "shown_to_first_present_ms=%.1f", now_ms() - shown);
      out(line);
      out("first_frame_vertices=" + std::to_string(vertices));
    }
  }
  out("vertices=" + std::to_string(vertices));
  out("frames=" + std::to_string(frames));
  // The OpenGL backend deletes its objects while the GL context is still current; the context goes
  // before its DC, and the window goes last.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplWin32_Shutdown();
  ImGui::DestroyContext();
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(glrc);
  ReleaseDC(hwnd, dc);
  DestroyWindow(hwnd);
  return 0;
}
