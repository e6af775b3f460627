// Direct3D 12 renderer. d3d12.dll, dxgi.dll and the shader compiler are
// loaded at run time from System32, so a machine without them gets an error
// text (and the program its fallback) instead of failing to start.
#include <windows.h>

#include <d3d12.h>
#include <d3dcompiler.h>
#include <dxgi1_4.h>

#include <imgui.h>
#include <imgui_impl_dx12.h>

#include <fmt/format.h>

#include <array>
#include <map>
#include <cstring>
#include <vector>

#include "toolkit/image.hpp"
#include "toolkit/win/renderer.hpp"
#include "toolkit/win/runtime.hpp"

// The backend compiles its two small shaders with D3DCompile; we resolve it
// from d3dcompiler_47.dll at run time instead of importing it.
extern "C" HRESULT WINAPI D3DCompile(const void* data, SIZE_T data_size, const char* filename,
                                     const D3D_SHADER_MACRO* defines, ID3DInclude* include, const char* entrypoint,
                                     const char* target, UINT sflags, UINT eflags, ID3DBlob** shader,
                                     ID3DBlob** error_messages) {
  using Fn = HRESULT(WINAPI*)(const void*, SIZE_T, const char*, const D3D_SHADER_MACRO*, ID3DInclude*, const char*,
                              const char*, UINT, UINT, ID3DBlob**, ID3DBlob**);
  static Fn fn = [] {
    HMODULE m = vorflux::toolkit::win::load_system_module(L"d3dcompiler_47.dll");
    return vorflux::toolkit::win::get_proc<Fn>(m, "D3DCompile");
  }();
  if (!fn) return E_NOTIMPL;
  return fn(data, data_size, filename, defines, include, entrypoint, target, sflags, eflags, shader, error_messages);
}

namespace vorflux::toolkit::win {
namespace {

constexpr int kFrames = 3;
constexpr UINT kSrvSlots = 256;  // slot 0: font atlas; the rest: textures
constexpr DXGI_FORMAT kFormat = DXGI_FORMAT_R8G8B8A8_UNORM;

template <class T>
void release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

std::string hr_text(const char* step, HRESULT hr) {
  return fmt::format("{} failed ({:#010x})", step, static_cast<uint32_t>(hr));
}

// Device, queue, heaps and the upload path: everything but the swap chain,
// which needs a window.
struct Device {
  HMODULE d3d12 = nullptr;
  HMODULE dxgi = nullptr;
  ID3D12Device* device = nullptr;
  ID3D12CommandQueue* queue = nullptr;
  ID3D12DescriptorHeap* rtv_heap = nullptr;
  ID3D12DescriptorHeap* srv_heap = nullptr;
  ID3D12CommandAllocator* allocators[kFrames] = {};
  ID3D12GraphicsCommandList* list = nullptr;
  ID3D12Fence* fence = nullptr;
  HANDLE fence_event = nullptr;
  UINT64 fence_value = 0;
  UINT srv_size = 0;
  UINT next_slot = 1;
  std::vector<ID3D12Resource*> textures;

  Status create() {
    d3d12 = load_system_module(L"d3d12.dll");
    if (!d3d12) return fail(fmt::format("cannot load d3d12.dll ({})", GetLastError()));
    dxgi = load_system_module(L"dxgi.dll");
    if (!dxgi) return fail(fmt::format("cannot load dxgi.dll ({})", GetLastError()));
    auto create_device = get_proc<PFN_D3D12_CREATE_DEVICE>(d3d12, "D3D12CreateDevice");
    if (!create_device) return fail("d3d12.dll has no D3D12CreateDevice");
    if (HRESULT hr = create_device(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)); FAILED(hr))
      return fail(hr_text("D3D12CreateDevice", hr));

    D3D12_DESCRIPTOR_HEAP_DESC rtv{};
    rtv.Type = D3D12_DESCRIPTOR_HEAP_TYPE_RTV;
    rtv.NumDescriptors = kFrames;
    rtv.NodeMask = 1;
    if (HRESULT hr = device->CreateDescriptorHeap(&rtv, IID_PPV_ARGS(&rtv_heap)); FAILED(hr))
      return fail(hr_text("CreateDescriptorHeap", hr));
    D3D12_DESCRIPTOR_HEAP_DESC srv{};
    srv.Type = D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
    srv.NumDescriptors = kSrvSlots;
    srv.Flags = D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE;
    if (HRESULT hr = device->CreateDescriptorHeap(&srv, IID_PPV_ARGS(&srv_heap)); FAILED(hr))
      return fail(hr_text("CreateDescriptorHeap", hr));
    srv_size = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);

    D3D12_COMMAND_QUEUE_DESC q{};
    q.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
    q.NodeMask = 1;
    if (HRESULT hr = device->CreateCommandQueue(&q, IID_PPV_ARGS(&queue)); FAILED(hr))
      return fail(hr_text("CreateCommandQueue", hr));
    for (auto& a : allocators)
      if (HRESULT hr = device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&a)); FAILED(hr))
        return fail(hr_text("CreateCommandAllocator", hr));
    if (HRESULT hr = device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocators[0], nullptr,
                                               IID_PPV_ARGS(&list));
        FAILED(hr))
      return fail(hr_text("CreateCommandList", hr));
    list->Close();
    if (HRESULT hr = device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&fence)); FAILED(hr))
      return fail(hr_text("CreateFence", hr));
    fence_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!fence_event) return fail(fmt::format("CreateEvent failed ({})", GetLastError()));
    return {};
  }

  void wait_idle() {
    if (!queue || !fence) return;
    UINT64 v = ++fence_value;
    queue->Signal(fence, v);
    if (fence->GetCompletedValue() < v) {
      fence->SetEventOnCompletion(v, fence_event);
      WaitForSingleObject(fence_event, INFINITE);
    }
  }

  D3D12_CPU_DESCRIPTOR_HANDLE cpu_slot(UINT i) const {
    D3D12_CPU_DESCRIPTOR_HANDLE h = srv_heap->GetCPUDescriptorHandleForHeapStart();
    h.ptr += static_cast<SIZE_T>(i) * srv_size;
    return h;
  }
  D3D12_GPU_DESCRIPTOR_HANDLE gpu_slot(UINT i) const {
    D3D12_GPU_DESCRIPTOR_HANDLE h = srv_heap->GetGPUDescriptorHandleForHeapStart();
    h.ptr += static_cast<UINT64>(i) * srv_size;
    return h;
  }

  Status init_backend() {
    if (!ImGui_ImplDX12_Init(device, kFrames, kFormat, srv_heap, cpu_slot(0), gpu_slot(0)))
      return fail("the Direct3D 12 backend could not start");
    if (!ImGui_ImplDX12_CreateDeviceObjects())
      return fail("the Direct3D 12 device objects could not be made (shader compiler or root signature)");
    return {};
  }

  // Uploads the padded image into a texture of its own at `slot`.
  Status upload(const ColorImage& image, UINT slot, TextureHandle& h) {
    PaddedImage padded = pad_edges(image);
    D3D12_HEAP_PROPERTIES heap{};
    heap.Type = D3D12_HEAP_TYPE_DEFAULT;
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = static_cast<UINT64>(padded.width);
    desc.Height = static_cast<UINT>(padded.height);
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.Format = kFormat;
    desc.SampleDesc.Count = 1;
    ID3D12Resource* tex = nullptr;
    if (HRESULT hr = device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COPY_DEST,
                                                     nullptr, IID_PPV_ARGS(&tex));
        FAILED(hr))
      return fail(hr_text("CreateCommittedResource", hr));

    const UINT pitch = (static_cast<UINT>(padded.width) * 4 + D3D12_TEXTURE_DATA_PITCH_ALIGNMENT - 1) &
                       ~(D3D12_TEXTURE_DATA_PITCH_ALIGNMENT - 1u);
    D3D12_HEAP_PROPERTIES up_heap{};
    up_heap.Type = D3D12_HEAP_TYPE_UPLOAD;
    D3D12_RESOURCE_DESC up{};
    up.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    up.Width = static_cast<UINT64>(pitch) * static_cast<UINT64>(padded.height);
    up.Height = 1;
    up.DepthOrArraySize = 1;
    up.MipLevels = 1;
    up.SampleDesc.Count = 1;
    up.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    ID3D12Resource* upload = nullptr;
    if (HRESULT hr = device->CreateCommittedResource(&up_heap, D3D12_HEAP_FLAG_NONE, &up,
                                                     D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, IID_PPV_ARGS(&upload));
        FAILED(hr)) {
      tex->Release();
      return fail(hr_text("CreateCommittedResource", hr));
    }
    void* mapped = nullptr;
    D3D12_RANGE range{0, static_cast<SIZE_T>(up.Width)};
    if (HRESULT hr = upload->Map(0, &range, &mapped); FAILED(hr)) {
      upload->Release();
      tex->Release();
      return fail(hr_text("Map", hr));
    }
    for (int y = 0; y < padded.height; ++y)
      std::memcpy(static_cast<uint8_t*>(mapped) + static_cast<size_t>(y) * pitch,
                  padded.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(padded.width) * 4,
                  static_cast<size_t>(padded.width) * 4);
    upload->Unmap(0, &range);

    D3D12_TEXTURE_COPY_LOCATION src{};
    src.pResource = upload;
    src.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    src.PlacedFootprint.Footprint = {kFormat, static_cast<UINT>(padded.width), static_cast<UINT>(padded.height), 1,
                                     pitch};
    D3D12_TEXTURE_COPY_LOCATION dst{};
    dst.pResource = tex;
    dst.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    D3D12_RESOURCE_BARRIER barrier{};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Transition.pResource = tex;
    barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
    barrier.Transition.StateBefore = D3D12_RESOURCE_STATE_COPY_DEST;
    barrier.Transition.StateAfter = D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;

    wait_idle();
    allocators[0]->Reset();
    list->Reset(allocators[0], nullptr);
    list->CopyTextureRegion(&dst, 0, 0, 0, &src, nullptr);
    list->ResourceBarrier(1, &barrier);
    list->Close();
    ID3D12CommandList* lists[] = {list};
    queue->ExecuteCommandLists(1, lists);
    wait_idle();
    upload->Release();

    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = kFormat;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Texture2D.MipLevels = 1;
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    device->CreateShaderResourceView(tex, &view, cpu_slot(slot));
    if (slot < textures.size() && textures[slot]) textures[slot]->Release();
    if (slot >= textures.size()) textures.resize(slot + 1, nullptr);
    textures[slot] = tex;
    h.id = reinterpret_cast<void*>(static_cast<uintptr_t>(gpu_slot(slot).ptr));
    h.uv = padded.uv;
    h.size = {static_cast<float>(image.width), static_cast<float>(image.height)};
    return {};
  }

  void destroy() {
    wait_idle();
    for (auto*& t : textures) release(t);
    textures.clear();
    release(list);
    for (auto*& a : allocators) release(a);
    release(fence);
    release(queue);
    release(rtv_heap);
    release(srv_heap);
    release(device);
    if (fence_event) CloseHandle(fence_event);
    fence_event = nullptr;
  }
};

class Dx12Renderer final : public WindowRenderer {
 public:
  ~Dx12Renderer() override { shutdown(); }

  Status init(HWND hwnd) override {
    if (auto s = dev_.create(); !s) return s;
    auto create_factory =
        get_proc<HRESULT(WINAPI*)(REFIID, void**)>(dev_.dxgi, "CreateDXGIFactory1");
    if (!create_factory) return fail("dxgi.dll has no CreateDXGIFactory1");
    IDXGIFactory4* factory = nullptr;
    if (HRESULT hr = create_factory(IID_PPV_ARGS(&factory)); FAILED(hr)) return fail(hr_text("CreateDXGIFactory1", hr));
    DXGI_SWAP_CHAIN_DESC1 sd{};
    sd.BufferCount = kFrames;
    sd.Format = kFormat;
    sd.Flags = DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT;
    sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sd.SampleDesc.Count = 1;
    sd.Scaling = DXGI_SCALING_STRETCH;
    sd.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    sd.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    IDXGISwapChain1* chain1 = nullptr;
    HRESULT hr = factory->CreateSwapChainForHwnd(dev_.queue, hwnd, &sd, nullptr, nullptr, &chain1);
    factory->Release();
    if (FAILED(hr)) return fail(hr_text("CreateSwapChainForHwnd", hr));
    hr = chain1->QueryInterface(IID_PPV_ARGS(&chain_));
    chain1->Release();
    if (FAILED(hr)) return fail(hr_text("IDXGISwapChain3", hr));
    chain_->SetMaximumFrameLatency(kFrames);
    waitable_ = chain_->GetFrameLatencyWaitableObject();
    if (auto s = create_targets(); !s) return s;
    if (auto s = dev_.init_backend(); !s) return s;
    backend_ = true;
    return {};
  }

  void resize(int w, int h) override {
    if (!chain_ || w <= 0 || h <= 0) return;
    dev_.wait_idle();
    release_targets();
    HRESULT hr = chain_->ResizeBuffers(0, static_cast<UINT>(w), static_cast<UINT>(h), DXGI_FORMAT_UNKNOWN,
                                       DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT);
    // Without all targets present() reports the failure instead of drawing.
    if (FAILED(hr) || !create_targets()) release_targets();
  }

  Status present(ImDrawData* data, Color32 clear) override {
    // Checked before waiting: a wait with no Present after it would leave
    // the next frame waiting forever.
    const UINT back = chain_->GetCurrentBackBufferIndex();
    if (back >= kFrames || !targets_[back]) return fail("the swap chain has no buffers after a resize");
    // The backend draws in framebuffer pixels only.
    const ImVec2 scale = data->FramebufferScale;
    if (scale.x != 1 || scale.y != 1) {
      for (int n = 0; n < data->CmdListsCount; ++n)
        for (ImDrawVert& v : data->CmdLists[n]->VtxBuffer) v.pos = {v.pos.x * scale.x, v.pos.y * scale.y};
      data->ScaleClipRects(scale);
      data->DisplayPos = {data->DisplayPos.x * scale.x, data->DisplayPos.y * scale.y};
      data->DisplaySize = {data->DisplaySize.x * scale.x, data->DisplaySize.y * scale.y};
      data->FramebufferScale = {1, 1};
    }
    frame_ = (frame_ + 1) % kFrames;
    if (fence_values_[frame_] != 0) {
      dev_.fence->SetEventOnCompletion(fence_values_[frame_], dev_.fence_event);
      HANDLE waits[] = {waitable_, dev_.fence_event};
      WaitForMultipleObjects(2, waits, TRUE, INFINITE);
    } else if (waitable_) {
      WaitForSingleObject(waitable_, INFINITE);
    }
    ID3D12CommandAllocator* alloc = dev_.allocators[frame_];
    alloc->Reset();
    D3D12_RESOURCE_BARRIER barrier{};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Transition.pResource = targets_[back];
    barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
    barrier.Transition.StateBefore = D3D12_RESOURCE_STATE_PRESENT;
    barrier.Transition.StateAfter = D3D12_RESOURCE_STATE_RENDER_TARGET;
    ID3D12GraphicsCommandList* list = dev_.list;
    list->Reset(alloc, nullptr);
    list->ResourceBarrier(1, &barrier);
    Rgba8 c = unpremultiply(clear);
    const float color[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
    list->ClearRenderTargetView(rtv_[back], color, 0, nullptr);
    list->OMSetRenderTargets(1, &rtv_[back], FALSE, nullptr);
    list->SetDescriptorHeaps(1, &dev_.srv_heap);
    ImGui_ImplDX12_RenderDrawData(data, list);
    barrier.Transition.StateBefore = D3D12_RESOURCE_STATE_RENDER_TARGET;
    barrier.Transition.StateAfter = D3D12_RESOURCE_STATE_PRESENT;
    list->ResourceBarrier(1, &barrier);
    list->Close();
    ID3D12CommandList* lists[] = {list};
    dev_.queue->ExecuteCommandLists(1, lists);
    HRESULT hr = chain_->Present(1, 0);
    UINT64 v = ++dev_.fence_value;
    dev_.queue->Signal(dev_.fence, v);
    fence_values_[frame_] = v;
    if (FAILED(hr)) return fail(hr_text("Present", hr));
    return {};
  }

  Result<TextureHandle> create_texture(const ColorImage& image) override {
    if (dev_.next_slot >= kSrvSlots) return fail("too many textures");
    TextureHandle h;
    if (auto s = dev_.upload(image, dev_.next_slot, h); !s) return std::unexpected(s.error());
    slots_[h.id] = dev_.next_slot++;
    return h;
  }

  Status update_texture(TextureHandle& h, const ColorImage& image) override {
    auto it = slots_.find(h.id);
    if (it == slots_.end()) return fail("unknown texture");
    return dev_.upload(image, it->second, h);
  }

  Status upload_font_atlas() override {
    dev_.wait_idle();
    ImGui_ImplDX12_InvalidateDeviceObjects();
    if (!ImGui_ImplDX12_CreateDeviceObjects()) return fail("the font texture could not be made");
    return {};
  }

  void shutdown() override {
    dev_.wait_idle();
    if (backend_) ImGui_ImplDX12_Shutdown();
    backend_ = false;
    release_targets();
    if (waitable_) CloseHandle(waitable_);
    waitable_ = nullptr;
    release(chain_);
    dev_.destroy();
  }

 private:
  Status create_targets() {
    UINT size = dev_.device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    D3D12_CPU_DESCRIPTOR_HANDLE h = dev_.rtv_heap->GetCPUDescriptorHandleForHeapStart();
    for (int i = 0; i < kFrames; ++i) {
      rtv_[i] = h;
      h.ptr += size;
      if (HRESULT hr = chain_->GetBuffer(static_cast<UINT>(i), IID_PPV_ARGS(&targets_[i])); FAILED(hr))
        return fail(hr_text("GetBuffer", hr));
      dev_.device->CreateRenderTargetView(targets_[i], nullptr, rtv_[i]);
    }
    return {};
  }
  void release_targets() {
    for (auto*& t : targets_) release(t);
  }

  Device dev_;
  IDXGISwapChain3* chain_ = nullptr;
  HANDLE waitable_ = nullptr;
  ID3D12Resource* targets_[kFrames] = {};
  D3D12_CPU_DESCRIPTOR_HANDLE rtv_[kFrames] = {};
  UINT64 fence_values_[kFrames] = {};
  int frame_ = 0;
  bool backend_ = false;
  std::map<void*, UINT> slots_;
};

}  // namespace

std::unique_ptr<WindowRenderer> make_dx12_renderer() { return std::make_unique<Dx12Renderer>(); }

Status probe_direct3d12(bool create_device) {
  if (!create_device) {
    // What the renderer needs before it makes a device: the libraries, their
    // entry points and the shader compiler.
    HMODULE d3d12 = load_system_module(L"d3d12.dll");
    if (!d3d12) return fail(fmt::format("cannot load d3d12.dll ({})", GetLastError()));
    HMODULE dxgi = load_system_module(L"dxgi.dll");
    if (!dxgi) return fail(fmt::format("cannot load dxgi.dll ({})", GetLastError()));
    for (const char* name : {"D3D12CreateDevice", "D3D12SerializeRootSignature"})
      if (!get_proc<void*>(d3d12, name)) return fail(fmt::format("d3d12.dll has no {}", name));
    if (!get_proc<void*>(dxgi, "CreateDXGIFactory1")) return fail("dxgi.dll has no CreateDXGIFactory1");
    const char shader[] = "float4 main() : SV_Target { return float4(1, 1, 1, 1); }";
    ID3DBlob* blob = nullptr;
    HRESULT hr = D3DCompile(shader, sizeof shader - 1, nullptr, nullptr, nullptr, "main", "ps_5_0", 0, 0, &blob, nullptr);
    if (blob) blob->Release();
    if (FAILED(hr)) return fail(hr_text("D3DCompile", hr));
    return {};
  }
  Device dev;
  Status s = dev.create();
  if (s) {
    // The upload path too: one small texture.
    ColorImage img = ColorImage::from_rgba_unmultiplied(2, 2, std::array<uint8_t, 16>{});
    TextureHandle h;
    s = dev.upload(img, 1, h);
  }
  dev.destroy();
  return s;
}

}  // namespace vorflux::toolkit::win
