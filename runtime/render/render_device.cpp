/*
 * Chooses a GPU adapter, builds the device, fence, swap chain and descriptor heaps on it, and
 * looks after them through resizes, vsync changes and teardown. Initialize runs the adapter
 * choice, falls back to WARP when no hardware adapter passes, and takes over a device made
 * beforehand by MakeEarlyDevice if it sits on the same adapter. The back buffer list holds
 * pointers borrowed from the swap chain, so ResizeBackBuffers and Shutdown empty it before they
 * touch the chain. One fence with a rising counter, guarded by a mutex, serves both SignalFence
 * and WaitForGpu. The pipeline cache is loaded once the device exists and stored in Shutdown
 * before the device goes.
 */
#include "runtime/render/render_device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "platform/files.h"
#include "runtime/core/diag_log.h"
#include "platform/shader_cache.h"

namespace torvex {
namespace {

// Indexed by gpuMode, so the order must stay in step with the mode numbers ChooseAdapter tests: 2
// is power saving, 3 is selection by name.
const char* const kChoiceLabels[] = {"自動", "高性能", "省電力", "名前で指定"};
const char* const kForcedWarpLabel = "WARP の強制（TORVEX_FORCE_WARP。GPU の選び方より優先）";
const char* const kNoHardwareLabel = "WARP（D3D12 が使える GPU が無い）";

void LogStep(const char* step, GpuResult hr) {
  DebugPrintf("[RenderCoreDevice] %s failed hr=0x%08X\n", step, static_cast<unsigned>(hr));
}

// On only for "1" or "true" in any letter case; unset, empty or other text such as "yes" counts as
// off. At most 32 characters are looked at, and a longer value could not match anyway.
bool EnvSwitchOn(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return false;
  std::string value(v, strnlen(v, 32));
  return value == "1" || EqualsNoCase(value, "true");
}

// First hardware adapter in the preference's order that can run the
// renderer, optionally only the one named `wanted`.
GpuResult FindAdapter(GpuFactory* factory, GpuPreference preference, const std::string& wanted, GpuAdapterDesc* out) {
  // An empty name after trimming switches the name filter off, so the first usable adapter wins.
  const std::string want = Trim(wanted);
  for (std::uint32_t i = 0;; ++i) {
    GpuAdapterDesc desc;
    const GpuResult r = factory->EnumAdapterByGpuPreference(i, preference, &desc);
    // Not-found marks the end of the list. Any other enumeration error only skips that index, so
    // one bad adapter does not hide those after it.
    if (r == kGpuNotFound) break;
    if (GpuFailed(r) || desc.software) continue;
    if (!want.empty()) {
      const std::string have = Trim(desc.description);
      if (have.empty() || !EqualsNoCase(have, want)) continue;
    }
    // A null output makes this a trial: it tells whether a device can be created without keeping
    // one. `out` is written only after it passes, so a failed search leaves the caller's value
    // alone.
    if (GpuFailed(factory->CreateDevice(desc, nullptr))) continue;
    *out = desc;
    return kGpuOk;
  }
  return kGpuFail;
}

// Mode 3 looks for the named adapter first; with an empty or unmatched name it logs the fact and
// falls through to the automatic choice. Mode 2 asks for minimum power, and a null preference or
// any other mode asks for high performance. For example, mode 3 with the name of a removed card
// ends in the high-performance search.
GpuResult ChooseAdapter(GpuFactory* factory, const RenderGpuPreference* pref, GpuAdapterDesc* out) {
  const int mode = pref ? pref->gpuMode : 0;
  if (mode == 3) {
    const std::string name = pref ? pref->gpuName : std::string();
    if (!name.empty() && !GpuFailed(FindAdapter(factory, GpuPreference::kUnspecified, name, out))) return kGpuOk;
    char line[512];
    std::snprintf(line, sizeof(line), "[GPU] 指定の GPU「%s」が見つからない（または D3D12 が使えない）ので自動に戻します\n",
                  name.c_str());
    DiagLog::Write(line);  // also reaches the debug output
  }
  return FindAdapter(factory, mode == 2 ? GpuPreference::kMinimumPower : GpuPreference::kHighPerformance, "", out);
}

}  // namespace

RenderCoreDevice::RenderCoreDevice() = default;

RenderCoreDevice::~RenderCoreDevice() { Shutdown(); }

// Null for an index past the end, which covers every index while the list is empty after a failed
// rebuild.
GpuTexture* RenderCoreDevice::BackBuffer(std::uint32_t index) const {
  return index < m_back_buffers.size() ? m_back_buffers[index] : nullptr;
}

std::uint32_t RenderCoreDevice::ValidationMessageCount() const {
  return m_device ? m_device->ValidationMessageCount() : 0;
}

// Memory is logged in whole binary megabytes, rounded down: 8589934592 bytes / 1048576 gives 8192.
// Text too long for the buffer is cut by snprintf, while m_adapter_name keeps the full
// description.
void RenderCoreDevice::RecordAdapter(const GpuAdapterDesc& desc, const char* label) {
  m_adapter_name = desc.description;
  char line[768];
  std::snprintf(line, sizeof(line), "[GPU] 使うアダプタ: %s（選び方=%s ベンダー=0x%04X 専用メモリ=%lluMB）\n",
                desc.description.c_str(), label, desc.vendor_id,
                static_cast<unsigned long long>(desc.dedicated_video_memory / (1024ull * 1024ull)));
  DiagLog::Write(line);  // also reaches the debug output
}

bool RenderCoreDevice::Initialize(const NativeWindowInfo& window, bool forceWarp,
                                  const RenderGpuPreference* preference, std::uint32_t width, std::uint32_t height) {
  // The work sits in InitializeImpl so that its many early returns all pass through the cleanup
  // below.
  const bool ok = InitializeImpl(window, forceWarp, preference, width, height);
  m_early = EarlyDevice{};  // unused: another adapter was chosen
  m_factory.reset();  // the device keeps the instance alive
  return ok;
}

// Prepares a device before the user's preference is known, so it picks as if there were none. It
// uses no member state; the result matters only once CreateDeviceOn finds it on the adapter
// finally chosen. An empty device in the result means nothing was prepared, and Initialize then
// creates its own.
RenderCoreDevice::EarlyDevice RenderCoreDevice::MakeEarlyDevice(GpuFactory* factory, bool force_warp) {
  EarlyDevice early;
  if (factory == nullptr || EnvSwitchOn("TORVEX_D3D12_DEBUG")) return early;
  GpuAdapterDesc adapter;
  if (force_warp || GpuFailed(ChooseAdapter(factory, nullptr, &adapter))) {
    if (GpuFailed(factory->EnumWarpAdapter(&adapter))) return early;
  }
  if (GpuFailed(factory->CreateDevice(adapter, &early.device))) {
    early.device.reset();
    return early;
  }
  // Set only after the device exists, so a filled adapter always goes with a usable device.
  early.adapter = adapter;
  return early;
}

GpuResult RenderCoreDevice::CreateDeviceOn(const GpuAdapterDesc& adapter) {
  // Both the LUID and the description must match. If the early device is on the high-performance
  // GPU and the preference selects the low-power one, the LUIDs differ and a new device is made
  // below.
  if (m_early.device && m_early.adapter.luid == adapter.luid &&
      m_early.adapter.description == adapter.description) {
    m_device = std::move(m_early.device);
    return kGpuOk;
  }
  return m_factory->CreateDevice(adapter, &m_device);  // the early one goes when Initialize ends
}

// Steps run in dependency order: factory, adapter, device, fence, swap chain, back buffer list,
// heaps. A failure returns false and leaves what was already built in the members; Shutdown copes
// with such a partial state because it checks the device and the fence before using them.
bool RenderCoreDevice::InitializeImpl(const NativeWindowInfo& window, bool forceWarp,
                                      const RenderGpuPreference* preference, std::uint32_t width,
                                      std::uint32_t height) {
  m_window = window;
  DebugOut("[RenderCoreDevice] Initialize begin\n");
  m_using_warp = false;
  m_adapter_name.clear();
  std::string error;
  GpuResult hr = kGpuOk;
  // A factory already held is reused; one is created only when there is none.
  if (!m_factory) hr = CreateGpuFactory(false, &m_factory, &error);
  if (GpuFailed(hr)) {
    LogStep("CreateDXGIFactory2", hr);
    return false;
  }
  GpuAdapterDesc adapter;
  const int mode = preference ? preference->gpuMode : 0;
  if (forceWarp) {
    DebugOut("[RenderCoreDevice] forceWarp=1; using WARP\n");
    m_using_warp = true;
    if (GpuFailed(m_factory->EnumWarpAdapter(&adapter))) {
      DebugOut("[RenderCoreDevice] WARP adapter failed\n");
      return false;
    }
    hr = CreateDeviceOn(adapter);
    if (GpuFailed(hr)) {
      LogStep("D3D12CreateDevice(WARP)", hr);
      return false;
    }
    RecordAdapter(m_device->Adapter(), kForcedWarpLabel);
  } else if (!GpuFailed(ChooseAdapter(m_factory.get(), preference, &adapter))) {
    hr = CreateDeviceOn(adapter);
    if (GpuFailed(hr)) {
      LogStep("D3D12CreateDevice(HW)", hr);
      return false;
    }
    // A mode outside 0 to 3 gets label 0, which keeps the index within the table; ChooseAdapter
    // also handles such a mode like 0.
    RecordAdapter(m_device->Adapter(), kChoiceLabels[(mode >= 0 && mode <= 3) ? mode : 0]);
  } else {
    if (EnvSwitchOn("TORVEX_D3D12_DEBUG")) {
      // The validation layer belongs to the instance: make a new one with it.
      std::unique_ptr<GpuFactory> debug_factory;
      if (!GpuFailed(CreateGpuFactory(true, &debug_factory, &error)) && debug_factory->DebugLayerEnabled()) {
        m_early = EarlyDevice{};  // made by the instance being replaced
        m_factory = std::move(debug_factory);
        DebugOut("[RenderCoreDevice] D3D12 debug layer enabled by env\n");
      }
    }
    DebugOut("[RenderCoreDevice] No HW adapter, using WARP\n");
    m_using_warp = true;
    if (GpuFailed(m_factory->EnumWarpAdapter(&adapter))) {
      DebugOut("[RenderCoreDevice] WARP adapter failed\n");
      return false;
    }
    hr = CreateDeviceOn(adapter);
    if (GpuFailed(hr)) {
      LogStep("D3D12CreateDevice(WARP)", hr);
      return false;
    }
    RecordAdapter(m_device->Adapter(), kNoHardwareLabel);
  }

  // Needs the device: the file path is built from its LUID, and the device itself judges whether
  // the data fits.
  LoadPipelineCache();
  hr = m_device->CreateFence(0, &m_fence);
  if (GpuFailed(hr)) {
    LogStep("CreateFence", hr);
    return false;
  }
  // Counter and fence both start at 0, so the first signalled value is 1 and 0 stays free to mean
  // "nothing signalled" in SignalFence.
  m_fence_value = 0;

  GpuSwapChainDesc desc;
  desc.width = width;
  desc.height = height;
  desc.buffer_count = kBackBufferCount;
  if (IsOffscreen()) {
    // One zero side replaces both, so 0x720 becomes the full default size rather than a mix of the
    // two.
    if (desc.width == 0 || desc.height == 0) {
      desc.width = kDefaultOffscreenWidth;
      desc.height = kDefaultOffscreenHeight;
    }
    desc.buffer_count = 1;
    // The textures' own byte order: a software rasteriser copies and blends
    // such quads row by row only into a target of this order.
    hr = m_device->CreateOffscreenSwapChain(desc, GpuFormat::kB8G8R8A8Unorm, &m_swap_chain);
    if (GpuFailed(hr)) {
      LogStep("CreateOffscreenTarget", hr);
      return false;
    }
    m_tearing_supported = false;
  } else {
    // Tearing is asked for first; if creation fails, the same description is tried once more
    // without it, and only a second failure ends initialization.
    desc.allow_tearing = true;
    hr = m_device->CreateSwapChain(window, desc, &m_swap_chain);
    if (GpuFailed(hr)) {
      LogStep("CreateSwapChainForHwnd(ALLOW_TEARING)", hr);
      m_tearing_supported = false;
      desc.allow_tearing = false;
      hr = m_device->CreateSwapChain(window, desc, &m_swap_chain);
      if (GpuFailed(hr)) {
        LogStep("CreateSwapChainForHwnd", hr);
        return false;
      }
    }
    // Takes the chain's own answer, since a successful request does not by itself prove that
    // tearing is available.
    m_tearing_supported = m_swap_chain->TearingSupported();
  }
  const WindowState& ws = m_initial_window;
  if (ws.screen_known) {
    DiagLog::Writef("[画面] %lux%lu @%luHz / バックバッファ=%u（Present は 1 垂直同期ぶん待つので、ここが 30Hz なら上限は "
                    "30fps）\n",
                    static_cast<unsigned long>(ws.screen_width), static_cast<unsigned long>(ws.screen_height),
                    static_cast<unsigned long>(ws.refresh_hz), kBackBufferCount);
  }
  long client_w = ws.client_width, client_h = ws.client_height;
  // Has to come after the swap chain is created, because ClientSize falls back to the chain's size
  // when there is no platform window.
  if (IsOffscreen()) ClientSize(&client_w, &client_h);
  char line[256];
  std::snprintf(line, sizeof(line), "[4:3] スワップチェーン作成: 要求=%ux%u 実際=%ux%u クライアント=%ldx%ld\n", width,
                height, m_swap_chain->Width(), m_swap_chain->Height(), client_w, client_h);
  DebugOut(line);
  DiagLog::AppendRaw(line);

  if (!CreateRenderTargetViews()) {
    DebugOut("[RenderCoreDevice] CreateRenderTargetViews failed\n");
    return false;
  }
  hr = m_device->CreateDescriptorHeap(GpuHeapKind::kTextures, kSrvHeapSize, &m_srv_heap);
  if (GpuFailed(hr)) {
    LogStep("CreateDescriptorHeap(SRV)", hr);
    return false;
  }
  hr = m_device->CreateDescriptorHeap(GpuHeapKind::kSamplers, kSamplerHeapSize, &m_sampler_heap);
  if (GpuFailed(hr)) {
    LogStep("CreateDescriptorHeap(SAMPLER)", hr);
    return false;
  }
  DebugOut("[RenderCoreDevice] Initialize success\n");
  return true;
}

void RenderCoreDevice::LoadPipelineCache() {
  // Zeroed first, so that a missing, oversized or rejected file leaves 0 and the next
  // StorePipelineCache writes any non-empty data over it.
  m_pipeline_cache_bytes = 0;
  const std::string folder = ShaderCacheFolder();
  if (folder.empty() || !m_device) return;
  const std::string path = PipelineCachePath(folder, m_device->Adapter().luid);
  // 256 << 20 is 268435456 bytes; a file of exactly that size is still read, one byte more is
  // ignored.
  constexpr std::int64_t kMaxCacheBytes = 256ll << 20;
  if (GetFileSizeOf(path) > kMaxCacheBytes) return;
  std::vector<std::uint8_t> data;
  if (!ReadWholeFile(path, &data)) return;
  if (m_device->LoadPipelineCache(data)) {
    m_pipeline_cache_bytes = data.size();
  } else {
    DebugOut("[RenderCoreDevice] pipeline cache of another driver or device ignored\n");
  }
}

// Returns true only when a file was written; false also covers the ordinary case of nothing new.
// With 1000 bytes loaded, 1000 bytes now means no write, while 1200 are written and become the new
// mark.
bool RenderCoreDevice::StorePipelineCache() {
  const std::string folder = ShaderCacheFolder();
  if (folder.empty() || !m_device) return false;
  const std::vector<std::uint8_t> data = m_device->PipelineCacheData();
  // Pipelines only add to a cache: the same size means nothing new.
  if (data.size() <= m_pipeline_cache_bytes) return false;
  if (!CreateDirectoryTree(folder) ||
      !WriteWholeFile(PipelineCachePath(folder, m_device->Adapter().luid), data.data(), data.size())) {
    DebugOut("[RenderCoreDevice] pipeline cache not written\n");
    return false;
  }
  m_pipeline_cache_bytes = data.size();
  return true;
}

// The order matters: wait until the GPU is done, save the cache while the device can still supply
// it, drop the borrowed buffer pointers before their swap chain, and release the device after the
// objects made from it. A second call, such as the destructor's after an explicit one, finds no
// device and has nothing left to release.
void RenderCoreDevice::Shutdown() {
  if (m_device) WaitForGpu();
  StorePipelineCache();
  m_back_buffers.clear();
  m_swap_chain.reset();
  m_fence.reset();
  m_srv_heap.reset();
  m_sampler_heap.reset();
  m_device.reset();
  m_factory.reset();
  m_window = NativeWindowInfo{};
}

// Refills the list from the swap chain, all or nothing: one missing buffer empties it again, so
// callers never see a partial set. The chain owns the textures, so clearing the list frees
// nothing.
bool RenderCoreDevice::CreateRenderTargetViews() {
  if (!m_device || !m_swap_chain) return false;
  m_back_buffers.clear();
  for (std::uint32_t i = 0; i < m_swap_chain->BufferCount(); ++i) {
    GpuTexture* buffer = m_swap_chain->GetBuffer(i);
    if (!buffer) {
      LogStep("GetBuffer(backbuffer)", kGpuFail);
      m_back_buffers.clear();
      return false;
    }
    m_back_buffers.push_back(buffer);
  }
  return true;
}

// Takes a snapshot of the window's values; a null window gives the defaults. screen_known tells
// whether the screen fields were filled in, and InitializeImpl logs them only then.
RenderCoreDevice::WindowState RenderCoreDevice::ReadWindowState(const PlatformWindow* window) {
  WindowState state;
  if (window == nullptr) return state;
  window->GetClientSize(&state.client_width, &state.client_height);
  state.screen_known = window->GetScreenMode(&state.screen_width, &state.screen_height, &state.refresh_hz);
  return state;
}

// The real window's size wins, then the swap chain's; with neither, the result is 0x0.
void RenderCoreDevice::ClientSize(long* width, long* height) const {
  int w = 0, h = 0;
  if (m_platform_window) {
    m_platform_window->GetClientSize(&w, &h);
  } else if (m_swap_chain) {
    w = static_cast<int>(m_swap_chain->Width());
    h = static_cast<int>(m_swap_chain->Height());
  }
  *width = w;
  *height = h;
}

bool RenderCoreDevice::SetVsync(bool on) {
  if (!m_swap_chain) return false;
  if (on == m_vsync) return true;
  m_vsync = on;
  // Must be read before the change, as the comparison below decides whether the buffer list is
  // stale. That check runs even when SetVsync reports failure.
  const GpuPresentMode before = m_swap_chain->PresentMode();
  const GpuResult hr = m_swap_chain->SetVsync(on);
  if (GpuFailed(hr)) LogStep("SetVsync", hr);
  // A new present mode means new buffers.
  if (m_swap_chain->PresentMode() != before && !CreateRenderTargetViews()) {
    DebugOut("[RenderCoreDevice] CreateRenderTargetViews(after present mode change) failed\n");
    return false;
  }
  return !GpuFailed(hr);
}

bool RenderCoreDevice::ResizeBackBuffers(std::uint32_t width, std::uint32_t height, bool rebuild) {
  // A zero side, as a minimized window can report, is refused and the current buffers stay.
  if (!m_swap_chain || width == 0 || height == 0) return false;
  // An unchanged size returns at once without stalling the GPU, unless `rebuild` forces the work.
  // An empty list means an earlier rebuild failed, so the request goes through even for the same
  // size.
  if (!rebuild && !m_back_buffers.empty() && m_back_buffers[0]->Width() == width &&
      m_back_buffers[0]->Height() == height) {
    return true;
  }
  // The GPU may still be drawing into the old buffers, and the list must not keep pointers to them
  // across ResizeBuffers.
  WaitForGpu();
  m_back_buffers.clear();
  long client_w = 0, client_h = 0;
  ClientSize(&client_w, &client_h);
  char line[256];
  std::snprintf(line, sizeof(line), "[4:3] バックバッファ変更: %ux%u へ（そのときのクライアント=%ldx%ld）\n", width,
                height, client_w, client_h);
  DebugOut(line);
  DiagLog::AppendRaw(line);
  const GpuResult hr = m_swap_chain->ResizeBuffers(width, height);
  if (GpuFailed(hr)) {
    LogStep("ResizeBuffers", hr);
    // Tries to pick up the buffers the chain still has so that drawing can go on; the call reports
    // failure either way.
    if (!CreateRenderTargetViews()) {
      DebugOut("[RenderCoreDevice] CreateRenderTargetViews(recover) failed after ResizeBuffers failure\n");
    }
    return false;
  }
  if (!CreateRenderTargetViews()) {
    DebugOut("[RenderCoreDevice] CreateRenderTargetViews(after resize) failed\n");
    return false;
  }
  // No notice from here: this runs under the render core's lock at every
  // step of a drag of the frame. The window hands the new size on itself
  // once the drag has come to rest (NotifyClientSizeChanged).
  return true;
}

// Returns the value that marks the work queued so far, or 0 if nothing was signalled. If the
// counter stood at 7, this signals and returns 8, and that work is done once
// GetCompletedFenceValue reaches 8.
std::uint64_t RenderCoreDevice::SignalFence() {
  if (!m_device || !m_fence) return 0;
  const GpuResult removed = m_device->GetDeviceRemovedReason();
  if (GpuFailed(removed)) {
    LogStep("SignalFence skipped (device removed)", removed);
    return 0;
  }
  // Increment and Signal stay under one lock so values reach the fence in rising order; otherwise
  // one thread could signal 9 before another signals 8, and the fence would step back. After a
  // failed Signal the number is simply skipped, and a later, higher value covers it.
  std::lock_guard<std::mutex> lock(m_fence_mutex);
  ++m_fence_value;
  const GpuResult hr = m_device->Signal(m_fence.get(), m_fence_value);
  if (GpuFailed(hr)) {
    LogStep("Signal(fence)", hr);
    return 0;
  }
  return m_fence_value;
}

// Signals a fresh value and blocks until the fence reaches it, for a bounded time. A removed
// device is skipped, since its fence can no longer be relied on to advance.
void RenderCoreDevice::WaitForGpu() {
  if (!m_device || !m_fence) return;
  const GpuResult removed = m_device->GetDeviceRemovedReason();
  if (GpuFailed(removed)) {
    LogStep("WaitForGpu skipped (device removed)", removed);
    return;
  }
  std::uint64_t value = 0;
  {
    // The lock covers only the signal and is dropped before the wait, so other threads can call
    // SignalFence meanwhile.
    std::lock_guard<std::mutex> lock(m_fence_mutex);
    ++m_fence_value;
    const GpuResult hr = m_device->Signal(m_fence.get(), m_fence_value);
    if (GpuFailed(hr)) {
      LogStep("Signal(fence)", hr);
      return;
    }
    value = m_fence_value;
  }
  if (m_fence->GetCompletedValue() >= value) return;
  if (!m_fence->Wait(value, 2000)) {
    DebugPrintf("[RenderCoreDevice] WaitForGpu timeout/fail (w=%lu) value=%llu completed=%llu reason=0x%08lX\n", 258ul,
                static_cast<unsigned long long>(value),
                static_cast<unsigned long long>(m_fence->GetCompletedValue()),
                static_cast<unsigned long>(static_cast<std::uint32_t>(m_device->GetDeviceRemovedReason())));
  }
}

std::uint64_t RenderCoreDevice::GetCompletedFenceValue() const {
  return m_fence ? m_fence->GetCompletedValue() : 0;
}

// Works with its own factory, so it needs no initialized device. It applies the same hardware and
// trial-device tests as FindAdapter, in the same unspecified order that a search by name uses.
std::vector<std::string> ListD3D12AdapterNames() {
  std::vector<std::string> names;
  std::unique_ptr<GpuFactory> factory;
  if (GpuFailed(CreateGpuFactory(false, &factory))) return names;
  for (std::uint32_t i = 0;; ++i) {
    GpuAdapterDesc desc;
    const GpuResult r = factory->EnumAdapterByGpuPreference(i, GpuPreference::kUnspecified, &desc);
    if (r == kGpuNotFound) break;
    if (GpuFailed(r) || desc.software || GpuFailed(factory->CreateDevice(desc, nullptr))) continue;
    bool seen = false;
    // Names are compared trimmed and without case, as FindAdapter does. Two identical cards
    // therefore give one entry, and choosing it selects the first of them.
    for (const auto& n : names) seen = seen || EqualsNoCase(Trim(n), Trim(desc.description));
    if (!seen) names.push_back(desc.description);
  }
  return names;
}

}  // namespace torvex
