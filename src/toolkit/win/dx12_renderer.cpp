// Direct3D 12 renderer. d3d12.dll, dxgi.dll and the shader compiler are
// loaded at run time from System32, so a machine without them gets an error
// text (and the program its fallback) instead of failing to start.
//
// One frame is recorded the same way whether its target is a swap-chain
// buffer (the window) or a texture of our own that is read back (tests,
// where no swap chain can be made).
#include <windows.h>

#include <d3d12.h>
#include <d3dcompiler.h>
#include <dxgi1_4.h>
#include <wrl/client.h>

#include <imgui.h>
#include <imgui_impl_dx12.h>

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "toolkit/image.hpp"
#include "toolkit/ui.hpp"
#include "toolkit/win/renderer.hpp"
#include "toolkit/win/runtime.hpp"
#include "util/win/win_util.hpp"

// The backend compiles its two small shaders with D3DCompile; we resolve it
// from d3dcompiler_47.dll at run time instead of importing it.
extern "C" HRESULT WINAPI D3DCompile(const void* data, SIZE_T data_size, const char* filename,
                                     const D3D_SHADER_MACRO* defines, ID3DInclude* include, const char* entrypoint,
                                     const char* target, UINT sflags, UINT eflags, ID3DBlob** shader,
                                     ID3DBlob** error_messages) {
  using Fn = HRESULT(WINAPI*)(const void*, SIZE_T, const char*, const D3D_SHADER_MACRO*, ID3DInclude*, const char*,
                              const char*, UINT, UINT, ID3DBlob**, ID3DBlob**);
  // The lookup runs once, on the first call, and its result is kept, a null one included, so a
  // failed load is not tried again later.
  static const Fn fn = vorflux::win::SystemProc(L"d3dcompiler_47.dll", "D3DCompile").as<Fn>();
  // A missing compiler comes back as an ordinary failure code, so callers need only their usual
  // FAILED check.
  if (!fn) return E_NOTIMPL;
  return fn(data, data_size, filename, defines, include, entrypoint, target, sflags, eflags, shader, error_messages);
}

namespace vorflux::toolkit::win {
namespace {

using Microsoft::WRL::ComPtr;

// One count for the swap-chain buffers, the render-target descriptors, the command allocators, the
// fence values and the frames in flight given to the ImGui backend. They are indexed against each
// other, so they must change together.
constexpr int kFrames = 3;
// Slots are handed out upwards and not given back, so a renderer can create at most 255 textures;
// updating one reuses its slot.
constexpr UINT kSrvSlots = 256;  // slot 0: font atlas; the rest: textures
// Four bytes per pixel: row_pitch() and the row copies in upload() and read_back() multiply by 4
// on that basis.
constexpr DXGI_FORMAT kFormat = DXGI_FORMAT_R8G8B8A8_UNORM;

// HRESULT is signed, so it is cast first; otherwise a failure code would print as a negative
// number. The width of 10 counts the 0x prefix: E_NOTIMPL gives "0x80004001".
std::string hr_text(const char* step, HRESULT hr) {
  return fmt::format("{} failed ({:#010x})", step, static_cast<uint32_t>(hr));
}

// Bytes from one row to the next in a buffer that takes part in a texture copy: Direct3D 12 wants
// a multiple of 256. A width of 64 has 256 bytes and stays at 256; a width of 70 has 280 and
// becomes (280 + 255) & ~255 = 512.
UINT row_pitch(int width) {
  return (static_cast<UINT>(width) * 4 + D3D12_TEXTURE_DATA_PITCH_ALIGNMENT - 1) &
         ~(D3D12_TEXTURE_DATA_PITCH_ALIGNMENT - 1u);
}

// `from` must be the state the resource is really in at that point of the list, so every user of a
// texture has to agree on the state it rests in.
D3D12_RESOURCE_BARRIER transition(ID3D12Resource* r, D3D12_RESOURCE_STATES from, D3D12_RESOURCE_STATES to) {
  D3D12_RESOURCE_BARRIER b{};
  b.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
  b.Transition.pResource = r;
  b.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
  b.Transition.StateBefore = from;
  b.Transition.StateAfter = to;
  return b;
}

// A buffer in the upload or readback heap.
[[nodiscard]] HRESULT make_buffer(ID3D12Device* device, D3D12_HEAP_TYPE type, UINT64 size, D3D12_RESOURCE_STATES state,
                                  ComPtr<ID3D12Resource>& out) {
  // The heap type dictates the starting state: upload buffers must be made in GENERIC_READ and
  // readback buffers in COPY_DEST, and they stay there. For a buffer the height, depth, mip and
  // sample counts must be 1, the layout row-major and the format unknown, which the zeroed
  // description already gives.
  D3D12_HEAP_PROPERTIES heap{};
  heap.Type = type;
  D3D12_RESOURCE_DESC desc{};
  desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
  desc.Width = size;
  desc.Height = 1;
  desc.DepthOrArraySize = 1;
  desc.MipLevels = 1;
  desc.SampleDesc.Count = 1;
  desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
  return device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr,
                                         IID_PPV_ARGS(out.ReleaseAndGetAddressOf()));
}

// Device, queue, heaps, the upload path and the recording of a frame:
// everything but the swap chain, which needs a window.
struct Device {
  HMODULE d3d12 = nullptr;
  HMODULE dxgi = nullptr;
  ComPtr<ID3D12Device> device;
  ComPtr<ID3D12CommandQueue> queue;
  ComPtr<ID3D12DescriptorHeap> rtv_heap;
  ComPtr<ID3D12DescriptorHeap> srv_heap;
  // Frames of the window rotate through these. Allocator 0 also serves upload(), read_back() and
  // offscreen drawing, which first wait for the whole queue so that no frame is still running from
  // it.
  ComPtr<ID3D12CommandAllocator> allocators[kFrames];
  // The single list for frames, uploads and readbacks. It is closed between uses, and each use
  // starts with Reset, so an upload or readback must not come between record_frame() and submit().
  ComPtr<ID3D12GraphicsCommandList> list;
  ComPtr<ID3D12Fence> fence;
  vorflux::win::Handle fence_event;
  // The last value signalled. wait_idle() and present() both raise it before signalling, so values
  // only grow and a later value implies that all earlier work has finished.
  UINT64 fence_value = 0;
  UINT srv_size = 0;
  // The next free descriptor slot; it starts at 1 because the backend keeps the font atlas in slot
  // 0.
  UINT next_slot = 1;
  // Set once the ImGui backend has started, so that destroy() shuts it down exactly once and not
  // at all if it never started.
  bool backend = false;
  // Indexed by descriptor slot, with index 0 left empty. These references keep the textures alive,
  // since a descriptor does not own the resource it describes.
  std::vector<ComPtr<ID3D12Resource>> textures;

  Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  ~Device() { destroy(); }

  // Steps build on one another and stop at the first failure. What was made by then stays in the
  // members, and destroy() copes with a device that is only partly built.
  [[nodiscard]] Status create() {
    d3d12 = load_system_module(L"d3d12.dll");
    if (!d3d12) return fail(fmt::format("cannot load d3d12.dll ({})", GetLastError()));
    dxgi = load_system_module(L"dxgi.dll");
    if (!dxgi) return fail(fmt::format("cannot load dxgi.dll ({})", GetLastError()));
    auto create_device = get_proc<PFN_D3D12_CREATE_DEVICE>(d3d12, "D3D12CreateDevice");
    if (!create_device) return fail("d3d12.dll has no D3D12CreateDevice");
    // A null adapter means the system's default one; feature level 11_0 is the least it must
    // support.
    if (HRESULT hr = create_device(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(device.ReleaseAndGetAddressOf()));
        FAILED(hr))
      return fail(hr_text("D3D12CreateDevice", hr));

    D3D12_DESCRIPTOR_HEAP_DESC rtv{};
    rtv.Type = D3D12_DESCRIPTOR_HEAP_TYPE_RTV;
    rtv.NumDescriptors = kFrames;
    rtv.NodeMask = 1;
    if (HRESULT hr = device->CreateDescriptorHeap(&rtv, IID_PPV_ARGS(rtv_heap.ReleaseAndGetAddressOf())); FAILED(hr))
      return fail(hr_text("CreateDescriptorHeap", hr));
    D3D12_DESCRIPTOR_HEAP_DESC srv{};
    srv.Type = D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
    srv.NumDescriptors = kSrvSlots;
    // Only a shader-visible heap can be bound with SetDescriptorHeaps, which record_frame() does
    // for the textures.
    srv.Flags = D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE;
    if (HRESULT hr = device->CreateDescriptorHeap(&srv, IID_PPV_ARGS(srv_heap.ReleaseAndGetAddressOf())); FAILED(hr))
      return fail(hr_text("CreateDescriptorHeap", hr));
    srv_size = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);

    D3D12_COMMAND_QUEUE_DESC q{};
    q.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
    q.NodeMask = 1;
    if (HRESULT hr = device->CreateCommandQueue(&q, IID_PPV_ARGS(queue.ReleaseAndGetAddressOf())); FAILED(hr))
      return fail(hr_text("CreateCommandQueue", hr));
    for (auto& a : allocators)
      if (HRESULT hr = device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT,
                                                      IID_PPV_ARGS(a.ReleaseAndGetAddressOf()));
          FAILED(hr))
        return fail(hr_text("CreateCommandAllocator", hr));
    if (HRESULT hr = device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocators[0].Get(), nullptr,
                                               IID_PPV_ARGS(list.ReleaseAndGetAddressOf()));
        FAILED(hr))
      return fail(hr_text("CreateCommandList", hr));
    // A new list starts out open, but Reset needs a closed one, and every later use begins with
    // Reset.
    list->Close();
    if (HRESULT hr = device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(fence.ReleaseAndGetAddressOf()));
        FAILED(hr))
      return fail(hr_text("CreateFence", hr));
    // An auto-reset event: the wait that sees it also clears it, so it is ready for the next fence
    // value without a ResetEvent.
    fence_event = vorflux::win::Handle(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!fence_event) return fail(fmt::format("CreateEvent failed ({})", GetLastError()));
    return {};
  }

  // Blocks until the GPU has finished everything submitted so far. The signal is queued behind
  // that work: with fence_value at 7 it signals 8 and waits until the fence reaches 8. On a device
  // that is partly built or already destroyed it returns at once, which lets destroy() call it in
  // any state.
  void wait_idle() {
    if (!queue || !fence || !fence_event) return;
    UINT64 v = ++fence_value;
    queue->Signal(fence.Get(), v);
    if (fence->GetCompletedValue() < v) {
      fence->SetEventOnCompletion(v, fence_event.get());
      WaitForSingleObject(fence_event.get(), INFINITE);
    }
  }

  D3D12_CPU_DESCRIPTOR_HANDLE cpu_slot(UINT i) const {
    D3D12_CPU_DESCRIPTOR_HANDLE h = srv_heap->GetCPUDescriptorHandleForHeapStart();
    // The step between descriptors depends on the device: with an increment of 32 bytes, slot 2
    // lies 64 bytes after the start of the heap.
    h.ptr += static_cast<SIZE_T>(i) * srv_size;
    return h;
  }
  D3D12_GPU_DESCRIPTOR_HANDLE gpu_slot(UINT i) const {
    D3D12_GPU_DESCRIPTOR_HANDLE h = srv_heap->GetGPUDescriptorHandleForHeapStart();
    h.ptr += static_cast<UINT64>(i) * srv_size;
    return h;
  }
  D3D12_CPU_DESCRIPTOR_HANDLE rtv_slot(int i) const {
    D3D12_CPU_DESCRIPTOR_HANDLE h = rtv_heap->GetCPUDescriptorHandleForHeapStart();
    // Render-target descriptors have an increment of their own, so srv_size cannot be used here.
    h.ptr += static_cast<SIZE_T>(i) * device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    return h;
  }

  // Needs the ImGui context to be current, because the backend stores its state there. The font
  // atlas gets slot 0.
  [[nodiscard]] Status init_backend() {
    if (!ImGui_ImplDX12_Init(device.Get(), kFrames, kFormat, srv_heap.Get(), cpu_slot(0), gpu_slot(0)))
      return fail("the Direct3D 12 backend could not start");
    // Set before the device objects are made, so that a failure there still leads to a backend
    // shutdown in destroy().
    backend = true;
    // Made now instead of in the first frame, so that a missing shader compiler shows up as an
    // error of the start and the caller can fall back.
    if (!ImGui_ImplDX12_CreateDeviceObjects())
      return fail("the Direct3D 12 device objects could not be made (shader compiler or root signature)");
    return {};
  }

  [[nodiscard]] Status upload_font_atlas() {
    // Frames in flight may still draw with the old font texture and pipeline, which the next call
    // releases.
    wait_idle();
    // Drops all the backend's device objects; making them again builds the font texture from the
    // current atlas, again in slot 0.
    ImGui_ImplDX12_InvalidateDeviceObjects();
    if (!ImGui_ImplDX12_CreateDeviceObjects()) return fail("the font texture could not be made");
    return {};
  }

  // Closes the list and runs it on the queue.
  [[nodiscard]] Status submit() {
    // Mistakes made while recording are reported only here, by Close; the list is then not
    // executed. Submitting does not wait, so whatever the list uses must outlive its run on the
    // GPU.
    if (HRESULT hr = list->Close(); FAILED(hr)) return fail(hr_text("Close", hr));
    ID3D12CommandList* lists[] = {list.Get()};
    queue->ExecuteCommandLists(1, lists);
    return {};
  }

  // Uploads the padded image into a texture of its own at `slot`.
  [[nodiscard]] Status upload(const ColorImage& image, UINT slot, TextureHandle& h) {
    // The texture has the size of the padded image, while the handle reports the size of the
    // original and uses `uv` to select its part of the texture.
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
    ComPtr<ID3D12Resource> tex;
    // Created as a copy destination, so the list needs no barrier before the copy, only the one
    // after it that makes the texture readable by the pixel shader.
    if (HRESULT hr = device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COPY_DEST,
                                                     nullptr, IID_PPV_ARGS(tex.ReleaseAndGetAddressOf()));
        FAILED(hr))
      return fail(hr_text("CreateCommittedResource", hr));

    const UINT pitch = row_pitch(padded.width);
    const UINT64 size = static_cast<UINT64>(pitch) * static_cast<UINT64>(padded.height);
    ComPtr<ID3D12Resource> upload;
    if (HRESULT hr = make_buffer(device.Get(), D3D12_HEAP_TYPE_UPLOAD, size, D3D12_RESOURCE_STATE_GENERIC_READ, upload);
        FAILED(hr))
      return fail(hr_text("CreateCommittedResource", hr));
    void* mapped = nullptr;
    D3D12_RANGE range{0, static_cast<SIZE_T>(size)};
    if (HRESULT hr = upload->Map(0, &range, &mapped); FAILED(hr)) return fail(hr_text("Map", hr));
    // Copied row by row because the image's rows are packed tightly, while those in the buffer
    // start at multiples of the pitch.
    for (int y = 0; y < padded.height; ++y)
      std::memcpy(static_cast<uint8_t*>(mapped) + static_cast<size_t>(y) * pitch,
                  padded.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(padded.width) * 4,
                  static_cast<size_t>(padded.width) * 4);
    upload->Unmap(0, &range);

    D3D12_TEXTURE_COPY_LOCATION src{};
    src.pResource = upload.Get();
    src.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    src.PlacedFootprint.Footprint = {kFormat, static_cast<UINT>(padded.width), static_cast<UINT>(padded.height), 1,
                                     pitch};
    D3D12_TEXTURE_COPY_LOCATION dst{};
    dst.pResource = tex.Get();
    dst.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    const D3D12_RESOURCE_BARRIER barrier =
        transition(tex.Get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);

    // Allocator 0 may still belong to a frame in flight, and on an update the slot's old texture
    // and descriptor may still be in use. With the queue idle all three can be replaced.
    wait_idle();
    allocators[0]->Reset();
    list->Reset(allocators[0].Get(), nullptr);
    list->CopyTextureRegion(&dst, 0, 0, 0, &src, nullptr);
    list->ResourceBarrier(1, &barrier);
    if (auto s = submit(); !s) return s;
    // The upload buffer is released when this function returns, so the copy out of it has to be
    // finished by then.
    wait_idle();

    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = kFormat;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Texture2D.MipLevels = 1;
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    // Written last, after every step that can fail: a failed update leaves the slot with its
    // previous texture and descriptor.
    device->CreateShaderResourceView(tex.Get(), &view, cpu_slot(slot));
    if (slot >= textures.size()) textures.resize(slot + 1);
    textures[slot] = std::move(tex);  // releases the texture this slot showed before
    // The id is the GPU address of the slot's descriptor, which the ImGui backend binds for
    // drawing. It depends on the slot alone, so it differs between textures and stays the same
    // when one is updated.
    h.id = reinterpret_cast<void*>(static_cast<uintptr_t>(gpu_slot(slot).ptr));
    h.uv = padded.uv;
    h.size = {static_cast<float>(image.width), static_cast<float>(image.height)};
    return {};
  }

  // Starts the command list of a frame on `allocator` and records the draw
  // data into `target`, which is in state `rest` before and after.
  void record_frame(ID3D12CommandAllocator* allocator, ID3D12Resource* target, D3D12_CPU_DESCRIPTOR_HANDLE rtv,
                    D3D12_RESOURCE_STATES rest, ImDrawData* data, Color32 clear) {
    // The backend draws in framebuffer pixels only.
    const ImVec2 scale = data->FramebufferScale;
    // Converts the draw data to pixels in place: at a scale of 1.5 a vertex at x = 100 moves to
    // 150. Clip rectangles and the display rectangle must follow, as the projection and scissors
    // come from them. Setting the scale to 1 at the end keeps a second pass over the same data
    // from scaling it again.
    if (scale.x != 1 || scale.y != 1) {
      for (int n = 0; n < data->CmdListsCount; ++n)
        for (ImDrawVert& v : data->CmdLists[n]->VtxBuffer) v.pos = {v.pos.x * scale.x, v.pos.y * scale.y};
      data->ScaleClipRects(scale);
      data->DisplayPos = {data->DisplayPos.x * scale.x, data->DisplayPos.y * scale.y};
      data->DisplaySize = {data->DisplaySize.x * scale.x, data->DisplaySize.y * scale.y};
      data->FramebufferScale = {1, 1};
    }
    // Resetting an allocator is allowed only once the GPU has finished its earlier commands. The
    // caller sees to that: present() by the frame's fence value, OffscreenTarget::draw() by
    // wait_idle().
    allocator->Reset();
    list->Reset(allocator, nullptr);
    D3D12_RESOURCE_BARRIER barrier = transition(target, rest, D3D12_RESOURCE_STATE_RENDER_TARGET);
    list->ResourceBarrier(1, &barrier);
    // The clear call gets straight colour components from 0 to 1, so the colour is unpremultiplied
    // and divided by 255: 51 becomes 0.2.
    Rgba8 c = unpremultiply(clear);
    const float color[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
    list->ClearRenderTargetView(rtv, color, 0, nullptr);
    list->OMSetRenderTargets(1, &rtv, FALSE, nullptr);
    ID3D12DescriptorHeap* heaps[] = {srv_heap.Get()};
    // The backend sets texture descriptors from this heap but does not bind the heap itself, and
    // Reset has cleared the earlier binding.
    list->SetDescriptorHeaps(1, heaps);
    ImGui_ImplDX12_RenderDrawData(data, list.Get());
    barrier = transition(target, D3D12_RESOURCE_STATE_RENDER_TARGET, rest);
    list->ResourceBarrier(1, &barrier);
  }

  // Copies a texture of `width` x `height` out, waiting for the queue; it is
  // in state `rest` before and after.
  [[nodiscard]] Result<ColorImage> read_back(ID3D12Resource* texture, int width, int height,
                                             D3D12_RESOURCE_STATES rest) {
    // The mirror of upload(): the GPU copies into a buffer with aligned rows, and the CPU then
    // packs them tightly.
    const UINT pitch = row_pitch(width);
    const UINT64 size = static_cast<UINT64>(pitch) * static_cast<UINT64>(height);
    ComPtr<ID3D12Resource> buffer;
    if (HRESULT hr = make_buffer(device.Get(), D3D12_HEAP_TYPE_READBACK, size, D3D12_RESOURCE_STATE_COPY_DEST, buffer);
        FAILED(hr))
      return fail(hr_text("CreateCommittedResource", hr));
    D3D12_TEXTURE_COPY_LOCATION src{};
    src.pResource = texture;
    src.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    D3D12_TEXTURE_COPY_LOCATION dst{};
    dst.pResource = buffer.Get();
    dst.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    dst.PlacedFootprint.Footprint = {kFormat, static_cast<UINT>(width), static_cast<UINT>(height), 1, pitch};
    // Also lets a frame that was just submitted from allocator 0 finish, as in
    // OffscreenTarget::draw(), before that allocator is reset.
    wait_idle();
    allocators[0]->Reset();
    list->Reset(allocators[0].Get(), nullptr);
    // A transition between two equal states is invalid, so a texture that already rests as a copy
    // source, like the offscreen target, gets no barriers.
    const bool move = rest != D3D12_RESOURCE_STATE_COPY_SOURCE;
    D3D12_RESOURCE_BARRIER barrier = transition(texture, rest, D3D12_RESOURCE_STATE_COPY_SOURCE);
    if (move) list->ResourceBarrier(1, &barrier);
    list->CopyTextureRegion(&dst, 0, 0, 0, &src, nullptr);
    barrier = transition(texture, D3D12_RESOURCE_STATE_COPY_SOURCE, rest);
    if (move) list->ResourceBarrier(1, &barrier);
    if (auto s = submit(); !s) return std::unexpected(s.error());
    // The buffer holds the pixels only once the copy has run; mapping it does not wait for the
    // GPU.
    wait_idle();

    D3D12_RANGE range{0, static_cast<SIZE_T>(size)};
    void* mapped = nullptr;
    if (HRESULT hr = buffer->Map(0, &range, &mapped); FAILED(hr)) return fail(hr_text("Map", hr));
    ColorImage out;
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
      std::memcpy(out.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4,
                  static_cast<const uint8_t*>(mapped) + static_cast<size_t>(y) * pitch,
                  static_cast<size_t>(width) * 4);
    // An empty range tells Direct3D that the CPU wrote nothing to the buffer.
    D3D12_RANGE written{0, 0};
    buffer->Unmap(0, &written);
    return out;
  }

  // Waits first, because releasing objects the GPU still uses is not allowed. The backend goes
  // before the device and heaps it works with, and needs its ImGui context current. A second call
  // finds everything empty and does nothing, which happens when the destructor follows
  // Dx12Renderer::shutdown().
  void destroy() {
    wait_idle();
    if (backend) ImGui_ImplDX12_Shutdown();
    backend = false;
    textures.clear();
    list.Reset();
    for (auto& a : allocators) a.Reset();
    fence.Reset();
    queue.Reset();
    rtv_heap.Reset();
    srv_heap.Reset();
    device.Reset();
    fence_event.reset();
  }
};

// The textures of a renderer: slot 0 is the font atlas, the rest are given
// out in order and kept by their handle's id.
class Textures : public TextureBackend {
 public:
  explicit Textures(Device& dev) : dev_(dev) {}

  Result<TextureHandle> create_texture(const ColorImage& image) override {
    if (dev_.next_slot >= kSrvSlots) return fail("too many textures");
    TextureHandle h;
    // The slot is used up only after the upload succeeded; after a failure the next call tries the
    // same slot again.
    if (auto s = dev_.upload(image, dev_.next_slot, h); !s) return std::unexpected(s.error());
    slots_[h.id] = dev_.next_slot++;
    return h;
  }

  Status update_texture(TextureHandle& h, const ColorImage& image) override {
    // Finds the slot by id, so a handle this object did not create is refused. The id survives the
    // update, while uv and size are set anew, so the new image may have other dimensions.
    auto it = slots_.find(h.id);
    if (it == slots_.end()) return fail("unknown texture");
    return dev_.upload(image, it->second, h);
  }

  Status upload_font_atlas() override { return dev_.upload_font_atlas(); }

 private:
  Device& dev_;
  std::map<void*, UINT> slots_;
};

// Two indices run side by side here: frame_ picks the allocator and its fence value, and the swap
// chain's own index picks the buffer to draw into. They need not be equal, for example after a
// resize.
class Dx12Renderer final : public WindowRenderer {
 public:
  ~Dx12Renderer() override { shutdown(); }

  // The swap chain needs the queue from create(), and the backend comes last. It runs on the
  // shared Device, so the ImGui context must be current here too.
  Status init(HWND hwnd) override {
    if (auto s = dev_.create(); !s) return s;
    auto create_factory = get_proc<HRESULT(WINAPI*)(REFIID, void**)>(dev_.dxgi, "CreateDXGIFactory1");
    if (!create_factory) return fail("dxgi.dll has no CreateDXGIFactory1");
    ComPtr<IDXGIFactory4> factory;
    if (HRESULT hr = create_factory(IID_PPV_ARGS(factory.ReleaseAndGetAddressOf())); FAILED(hr))
      return fail(hr_text("CreateDXGIFactory1", hr));
    // Width and height stay 0, which makes DXGI take them from the window. Direct3D 12 needs a
    // flip-model swap effect, and that in turn needs a sample count of 1.
    DXGI_SWAP_CHAIN_DESC1 sd{};
    sd.BufferCount = kFrames;
    sd.Format = kFormat;
    sd.Flags = DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT;
    sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sd.SampleDesc.Count = 1;
    sd.Scaling = DXGI_SCALING_STRETCH;
    sd.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    sd.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    ComPtr<IDXGISwapChain1> chain1;
    // With Direct3D 12 the swap chain is made for the command queue, not for the device.
    if (HRESULT hr = factory->CreateSwapChainForHwnd(dev_.queue.Get(), hwnd, &sd, nullptr, nullptr,
                                                     chain1.ReleaseAndGetAddressOf());
        FAILED(hr))
      return fail(hr_text("CreateSwapChainForHwnd", hr));
    // Version 3 of the interface is needed for GetCurrentBackBufferIndex in present().
    if (HRESULT hr = chain1.As(&chain_); FAILED(hr)) return fail(hr_text("IDXGISwapChain3", hr));
    chain_->SetMaximumFrameLatency(kFrames);
    waitable_ = vorflux::win::Handle(chain_->GetFrameLatencyWaitableObject());
    if (auto s = create_targets(); !s) return s;
    return dev_.init_backend();
  }

  void resize(int w, int h) override {
    // A minimised window reports a size of zero; the old buffers are then kept.
    if (!chain_ || w <= 0 || h <= 0) return;
    dev_.wait_idle();
    // ResizeBuffers fails while any reference to a back buffer remains, and the GPU must be done
    // with them, hence the wait before. In the call, 0 and UNKNOWN keep the buffer count and
    // format, while the latency flag has to be passed again.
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
    // Runs 1, 2, 0, 1 and so on; the fourth frame is the first to reuse an allocator.
    frame_ = (frame_ + 1) % kFrames;
    // The frame's allocator is reused only after the GPU is done with it;
    // without a latency handle the fence alone is waited for.
    HANDLE waits[2];
    DWORD count = 0;
    if (waitable_) waits[count++] = waitable_.get();
    // Zero means that this allocator has not been used for a frame yet, so there is nothing to
    // wait for.
    if (fence_values_[frame_] != 0) {
      // If the fence has already passed the value, the event is set at once and the wait below
      // does not block on it.
      dev_.fence->SetEventOnCompletion(fence_values_[frame_], dev_.fence_event.get());
      waits[count++] = dev_.fence_event.get();
    }
    // Waits for both handles together, when there are two: the swap chain must be ready for
    // another frame and the allocator free.
    if (count > 0) WaitForMultipleObjects(count, waits, TRUE, INFINITE);
    dev_.record_frame(dev_.allocators[frame_].Get(), targets_[back].Get(), dev_.rtv_slot(static_cast<int>(back)),
                      D3D12_RESOURCE_STATE_PRESENT, data, clear);
    Status recorded = dev_.submit();
    // Presents with vertical sync. If the submit failed nothing is presented, and S_OK leaves the
    // submit's error as the one returned.
    HRESULT hr = recorded ? chain_->Present(1, 0) : S_OK;
    // Signalled on failure as well, so that the fence value stored for this allocator is one the
    // queue will reach and a later frame does not wait for it in vain.
    UINT64 v = ++dev_.fence_value;
    dev_.queue->Signal(dev_.fence.Get(), v);
    fence_values_[frame_] = v;
    if (!recorded) return recorded;
    if (FAILED(hr)) return fail(hr_text("Present", hr));
    return {};
  }

  Result<TextureHandle> create_texture(const ColorImage& image) override {
    note_texture_change();
    return textures_.create_texture(image);
  }
  Status update_texture(TextureHandle& h, const ColorImage& image) override {
    note_texture_change();
    return textures_.update_texture(h, image);
  }
  Status upload_font_atlas() override {
    note_texture_change();
    return textures_.upload_font_atlas();
  }

  void shutdown() override {
    // The order matters: the GPU finishes, then the buffers are released, then the swap chain, and
    // only then the queue and device beneath them. Calling it again is harmless, as the destructor
    // does after an explicit shutdown.
    dev_.wait_idle();
    release_targets();
    waitable_.reset();
    chain_.Reset();
    dev_.destroy();
  }

 private:
  // Buffer i gets render-target slot i, so present() can use one index for both. A failure may
  // leave some targets set; resize() then releases them all.
  [[nodiscard]] Status create_targets() {
    for (int i = 0; i < kFrames; ++i) {
      if (HRESULT hr = chain_->GetBuffer(static_cast<UINT>(i), IID_PPV_ARGS(targets_[i].ReleaseAndGetAddressOf()));
          FAILED(hr))
        return fail(hr_text("GetBuffer", hr));
      dev_.device->CreateRenderTargetView(targets_[i].Get(), nullptr, dev_.rtv_slot(i));
    }
    return {};
  }
  void release_targets() {
    for (auto& t : targets_) t.Reset();
  }

  Device dev_;
  // Holds a reference to dev_, so it must be declared after it.
  Textures textures_{dev_};
  ComPtr<IDXGISwapChain3> chain_;
  vorflux::win::Handle waitable_;
  ComPtr<ID3D12Resource> targets_[kFrames];
  // For each allocator, the fence value that marks the end of the last frame recorded with it.
  UINT64 fence_values_[kFrames] = {};
  int frame_ = 0;
};

// A render target of our own in place of a swap-chain buffer.
struct OffscreenTarget {
  int width = 0;
  int height = 0;
  ComPtr<ID3D12Resource> texture;

  [[nodiscard]] Status create(Device& dev, int w, int h) {
    width = w;
    height = h;
    D3D12_HEAP_PROPERTIES heap{};
    heap.Type = D3D12_HEAP_TYPE_DEFAULT;
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = static_cast<UINT64>(w);
    desc.Height = static_cast<UINT>(h);
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.Format = kFormat;
    desc.SampleDesc.Count = 1;
    desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    // Starts in COPY_SOURCE, the state draw() names as its resting state, so record_frame()
    // returns it there and read_back() can copy without a barrier.
    if (HRESULT hr = dev.device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc,
                                                         D3D12_RESOURCE_STATE_COPY_SOURCE, nullptr,
                                                         IID_PPV_ARGS(texture.ReleaseAndGetAddressOf()));
        FAILED(hr))
      return fail(hr_text("CreateCommittedResource", hr));
    // Slot 0 is free because a Device used offscreen has no swap chain.
    dev.device->CreateRenderTargetView(texture.Get(), nullptr, dev.rtv_slot(0));
    return {};
  }

  // Draws the frame the way present() does, then reads it back.
  [[nodiscard]] Result<ColorImage> draw(Device& dev, ImDrawData* data, Color32 clear) {
    dev.wait_idle();
    dev.record_frame(dev.allocators[0].Get(), texture.Get(), dev.rtv_slot(0), D3D12_RESOURCE_STATE_COPY_SOURCE, data,
                     clear);
    if (auto s = dev.submit(); !s) return std::unexpected(s.error());
    return dev.read_back(texture.Get(), width, height, D3D12_RESOURCE_STATE_COPY_SOURCE);
  }
};

}  // namespace

std::unique_ptr<WindowRenderer> make_dx12_renderer() { return std::make_unique<Dx12Renderer>(); }

// Two separate checks: without a device it looks at libraries, entry points and the compiler; with
// one it makes a real device and tests texture uploads, without repeating the compiler check.
Status probe_direct3d12(bool create_device) {
  if (!create_device) {
    // What the renderer needs before it makes a device: the libraries, their
    // entry points and the shader compiler.
    HMODULE d3d12 = load_system_module(L"d3d12.dll");
    if (!d3d12) return fail(fmt::format("cannot load d3d12.dll ({})", GetLastError()));
    HMODULE dxgi = load_system_module(L"dxgi.dll");
    if (!dxgi) return fail(fmt::format("cannot load dxgi.dll ({})", GetLastError()));
    // The renderer calls the first of these itself; the ImGui backend needs the second to build
    // its root signature.
    for (const char* name : {"D3D12CreateDevice", "D3D12SerializeRootSignature"})
      if (!get_proc<void*>(d3d12, name)) return fail(fmt::format("d3d12.dll has no {}", name));
    if (!get_proc<void*>(dxgi, "CreateDXGIFactory1")) return fail("dxgi.dll has no CreateDXGIFactory1");
    const char shader[] = "float4 main() : SV_Target { return float4(1, 1, 1, 1); }";
    ComPtr<ID3DBlob> blob;
    // Goes through the D3DCompile defined above, so a missing compiler DLL shows up here as
    // E_NOTIMPL. The size leaves out the terminating zero.
    HRESULT hr = D3DCompile(shader, sizeof shader - 1, nullptr, nullptr, nullptr, "main", "ps_5_0", 0, 0,
                            blob.ReleaseAndGetAddressOf(), nullptr);
    if (FAILED(hr)) return fail(hr_text("D3DCompile", hr));
    return {};
  }
  Device dev;
  if (auto s = dev.create(); !s) return s;
  // The upload path too: textures read back with their edge copies. A
  // width past one row-pitch step and a one-texel image are the cases where
  // row strides or the padding go wrong.
  for (auto [w, h] : {std::pair{2, 2}, std::pair{70, 3}, std::pair{1, 1}}) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Neighbouring bytes differ, so shifted rows or swapped channels show up: the first pixel is
    // 11, 48, 85, 255 and the second starts with 159. Full alpha keeps premultiplication from
    // changing the colours.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : (i * 37 + 11) % 251);
    ColorImage img = ColorImage::from_rgba_unmultiplied(w, h, px);
    TextureHandle handle;
    // Uses slot 1 in each round, so the later rounds also exercise replacing a texture.
    if (auto s = dev.upload(img, 1, handle); !s) return s;
    PaddedImage want = pad_edges(img);
    auto got = dev.read_back(dev.textures[1].Get(), want.width, want.height,
                             D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    if (!got) return std::unexpected(got.error());
    if (got->rgba != want.rgba) return fail(fmt::format("a {}x{} texture reads back different from its upload", w, h));
  }
  return {};
}

namespace {

// Everything of one offscreen frame, torn down in reverse: the application
// before its context, the device (and the backend, which needs the context)
// before the context.
struct OffscreenRun {
  // Member order is part of the design: members go in reverse, so the target and textures go
  // before the device, and the device before the context.
  Context ctx;
  Device dev;
  Textures textures{dev};
  OffscreenTarget target;
  std::unique_ptr<App> app;

  ~OffscreenRun() {
    // Both the application and the backend's shutdown, which runs later in ~Device, work on the
    // current context, so it is set again here.
    ImGui::SetCurrentContext(ctx.imgui());
    app.reset();
    ctx.set_texture_backend(nullptr);
    // The target is released before ~Device does its own waiting, so the GPU has to be finished
    // with it here.
    dev.wait_idle();
  }
};

}  // namespace

Result<ColorImage> draw_offscreen_direct3d12(Vec2 size, const AppCreator& creator) {
  // Fractions are cut off: a width of 99.7 gives 99 pixels, and 0.5 gives none and is refused.
  const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
  if (w <= 0 || h <= 0) return fail("the offscreen frame has no pixels");
  OffscreenRun run;
  Context& ctx = run.ctx;
  ImGui::SetCurrentContext(ctx.imgui());
  if (auto s = run.dev.create(); !s) return std::unexpected(s.error());
  if (auto s = run.target.create(run.dev, w, h); !s) return std::unexpected(s.error());
  if (auto s = run.dev.init_backend(); !s) return std::unexpected(s.error());
  // Set before the application is created, so that it can already make textures while it starts.
  ctx.set_texture_backend(&run.textures);

  CreationContext cc{ctx, ctx.repaint_handle()};
  auto made = creator(cc);
  if (!made) return std::unexpected(made.error());
  run.app = std::move(*made);
  // As in the window: a text size first asked for in a frame is baked after
  // it, so the frame is built again with every size baked.
  ImDrawData* data = nullptr;
  // At most three passes, each running the application's logic and drawing in full; it stops early
  // once no text size is waiting to be baked. If one still is after the third, that frame is used
  // as it is.
  for (int i = 0; i < 3; ++i) {
    if (auto s = ctx.prepare_fonts(); !s) return std::unexpected(s.error());
    ctx.begin_frame({size, 1.0f, std::nullopt, false});
    run.app->frame_logic(ctx);
    run.app->draw(ctx, ctx.root_ui());
    data = ctx.end_frame();
    if (!ctx.fonts().needs_rebuild()) break;
  }
  return run.target.draw(run.dev, data, run.app->clear_color(ctx.style().visuals));
}

}  // namespace vorflux::toolkit::win
