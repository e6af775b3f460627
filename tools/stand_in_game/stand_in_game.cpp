// A stand-in game for the window tests: a large foreground window that
// presents frames with Direct3D 11 (WARP) until it is closed or its time
// is up.
//
//   vorflux_stand_in [--seconds=N] [--left=X] [--ready=<file>]
//
// The window covers the screen right of X (0: all of it), so a window of
// the program under test can stay visible beside it. The ready file is
// written once the first frame was presented.
#include <windows.h>
#include <d3d11.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void touch(const std::wstring& path) {
  if (path.empty()) return;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  double seconds = 60;
  int left = 0;
  std::wstring ready;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv && i < argc; ++i) {
    std::wstring a = argv[i];
    if (a.rfind(L"--seconds=", 0) == 0) seconds = _wtof(a.c_str() + 10);
    if (a.rfind(L"--ready=", 0) == 0) ready = a.substr(8);
    if (a.rfind(L"--left=", 0) == 0) left = _wtoi(a.c_str() + 7);
  }
  if (argv) LocalFree(argv);

  WNDCLASSW wc{};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.lpszClassName = L"Vorflux.StandInGame";
  RegisterClassW(&wc);
  const int w = GetSystemMetrics(SM_CXSCREEN) - left, h = GetSystemMetrics(SM_CYSCREEN);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"Stand-in game", WS_POPUP | WS_VISIBLE, left, 0, w, h, nullptr,
                                nullptr, instance, nullptr);
  if (!window) return 1;
  SetForegroundWindow(window);

  DXGI_SWAP_CHAIN_DESC desc{};
  desc.BufferDesc.Width = static_cast<UINT>(w);
  desc.BufferDesc.Height = static_cast<UINT>(h);
  desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.SampleDesc = {1, 0};
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 1;
  desc.OutputWindow = window;
  desc.Windowed = TRUE;
  desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
  IDXGISwapChain* chain = nullptr;
  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;
  if (FAILED(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                           &desc, &chain, &device, nullptr, &context)))
    return 2;
  ID3D11Texture2D* back = nullptr;
  ID3D11RenderTargetView* target = nullptr;
  if (SUCCEEDED(chain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&back)))) {
    device->CreateRenderTargetView(back, nullptr, &target);
    back->Release();
  }

  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  bool told = false;
  for (int frame = 0; GetTickCount64() < end; ++frame) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) goto done;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (target) {
      const float shade = 0.2f + 0.1f * static_cast<float>(frame % 60) / 60.0f;
      const float color[4] = {shade, 0.1f, 0.3f, 1.0f};
      context->ClearRenderTargetView(target, color);
    }
    chain->Present(0, 0);
    if (!told) {
      touch(ready);
      told = true;
    }
    Sleep(16);
  }
done:
  if (target) target->Release();
  context->Release();
  device->Release();
  chain->Release();
  return 0;
}
