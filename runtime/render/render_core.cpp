// RenderCore: lifecycle, settings, the texture table, the upload paths and
// the system-UI sprite list with its fades and cover.
#include "runtime/render/render_core.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <future>
#include <system_error>
#include <strings.h>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/side_by_side.h"
#include "runtime/render/render_pipeline.h"

namespace torvex {
namespace {

std::mutex g_create_fail_mutex;
std::uint64_t g_create_fail_log = 0;
bool g_create_fail_logged = false;

bool IsLostCode(GpuResult hr) { return hr == kGpuDeviceRemoved; }

}  // namespace

std::uint32_t RenderTransitionTickMs() { return static_cast<std::uint32_t>(NowMs()); }

RenderCore& GetRenderCore() {
  static RenderCore core;
  return core;
}

namespace {

// TORVEX_FORCE_WARP: "1" or, in any case, "true".
bool ForcedWarp(bool log) {
  const char* env = std::getenv("TORVEX_FORCE_WARP");
  if (env == nullptr) return false;
  const std::string value(env, strnlen(env, 31));
  if (value != "1" && strcasecmp(value.c_str(), "true") != 0) return false;
  if (log) DebugOut("[RenderCore] TORVEX_FORCE_WARP=1; forcing WARP device\n");
  return true;
}

// The Vulkan instance and the device of the default adapter choice.
struct EarlyGpu {
  std::unique_ptr<GpuFactory> factory;
  RenderCoreDevice::EarlyDevice device;
};

}  // namespace

// Render work that needs no window, started before the window exists.
struct RenderCore::WarmUp {
  std::future<PipelineShaderSet> shaders;
  std::future<EarlyGpu> gpu;  ///< made while the window is
};

RenderCore::RenderCore() = default;

RenderCore::~RenderCore() { Finalize(); }

void RenderCore::StartWarmUp() {
  std::lock_guard<std::mutex> lock(m_main_mutex);
  if (m_warm_up || m_device) return;
  auto warm = std::make_unique<WarmUp>();
  try {
    warm->shaders = std::async(std::launch::async, &RenderCorePipeline::CompileShaders);
    warm->gpu = std::async(std::launch::async, [] {
      EarlyGpu gpu;
      if (GpuFailed(CreateGpuFactory(false, &gpu.factory))) gpu.factory.reset();
      // The device is the longest step before the first frame: it is made
      // now, on the adapter the default choice takes.
      gpu.device = RenderCoreDevice::MakeEarlyDevice(gpu.factory.get(), ForcedWarp(false));
      return gpu;
    });
  } catch (const std::system_error&) {
    // no thread (or only one): Initialize makes the rest itself
  }
  if (warm->shaders.valid()) m_warm_up = std::move(warm);
}

// ---------------------------------------------------------------------------
// Lifecycle

bool RenderCore::Initialize(PlatformWindow* window) {
  m_window = window;
  m_window_handle = window ? window->Handle() : nullptr;
  const NativeWindowInfo info = window ? window->NativeInfo() : NativeWindowInfo{};
  // Called by the scaler inside DrawFrame, under the main mutex.
  RenderCoreScaler::SetFitAreaProvider(
      window ? RenderCoreScaler::FitAreaProvider([this](std::uint32_t* w, std::uint32_t* h) { return MonitorFitArea(w, h); })
             : RenderCoreScaler::FitAreaProvider());
  return InitializeImpl(info, 0, 0);
}

bool RenderCore::InitializeOffscreen(std::uint32_t width, std::uint32_t height) {
  m_window = nullptr;
  m_window_handle = nullptr;
  RenderCoreScaler::SetFitAreaProvider(nullptr);
  return InitializeImpl(NativeWindowInfo{}, width, height);
}

// A window that covers its monitor and has a menu bar fits pictures into
// the monitor's size, not into the frame buffer below the menu bar.
bool RenderCore::MonitorFitArea(std::uint32_t* width, std::uint32_t* height) const {
  if (!WindowCoversMonitor() || !m_window->IsMenuBarVisible()) return false;
  int w = 0, h = 0, hz = 0;
  if (!m_window->GetScreenMode(&w, &h, &hz) || w <= 0 || h <= 0) return false;
  *width = static_cast<std::uint32_t>(w);
  *height = static_cast<std::uint32_t>(h);
  return true;
}

namespace {

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

RenderCore::DeviceObjects RenderCore::BuildDeviceObjects(const NativeWindowInfo& info,
                                                         const RenderCoreDevice::WindowState& window, bool warp, const RenderGpuPreference& preference,
                                                         std::uint32_t width, std::uint32_t height,
                                                         std::unique_ptr<WarmUp> warm) {
  DeviceObjects built;
  const auto start = std::chrono::steady_clock::now();
  auto device = std::make_unique<RenderCoreDevice>();
  device->SetInitialWindowState(window);
  if (warm->gpu.valid()) {
    EarlyGpu gpu = warm->gpu.get();
    device->AdoptFactory(std::move(gpu.factory));
    device->AdoptEarlyDevice(std::move(gpu.device));
  }
  if (!device->Initialize(info, warp, &preference, width, height)) {
    device->Shutdown();
    DebugOut("[RenderCore] Initialize failed: RenderCoreDevice::Initialize returned false\n");
    return built;
  }
  built.device_ms = MsSince(start);
  const auto pipeline_start = std::chrono::steady_clock::now();
  PipelineShaderSet compiled;
  if (warm->shaders.valid()) compiled = warm->shaders.get();
  auto pipeline = std::make_unique<RenderCorePipeline>();
  if (!pipeline->Initialize(device.get(), &compiled)) {
    pipeline->Shutdown();
    device->Shutdown();
    DebugOut("[RenderCore] Initialize failed: RenderCorePipeline::Initialize returned false\n");
    return built;
  }
  built.pipeline_ms = MsSince(pipeline_start);
  // Written now as well as at shutdown, so a run that is killed still
  // leaves the next start its pipelines.
  device->StorePipelineCache();
  built.device = std::move(device);
  built.pipeline = std::move(pipeline);
  return built;
}

// What StartWarmUp began; the shaders need no device, so without a warm-up
// they compile while the device is made.
std::unique_ptr<RenderCore::WarmUp> RenderCore::TakeWarmUp() {
  std::unique_ptr<WarmUp> warm = std::move(m_warm_up);
  if (!warm) warm = std::make_unique<WarmUp>();
  try {
    if (!warm->shaders.valid()) warm->shaders = std::async(std::launch::async, &RenderCorePipeline::CompileShaders);
  } catch (const std::system_error&) {
    // no thread: the pipeline compiles them itself
  }
  return warm;
}

bool RenderCore::InstallDeviceObjects(DeviceObjects built) {
  if (!built.device || !built.pipeline) return false;
  m_device = std::move(built.device);
  m_device->SetPlatformWindow(m_window);
  m_pipeline = std::move(built.pipeline);
  m_scaler = std::make_unique<RenderCoreScaler>();
  m_scaler->Initialize(m_device.get(), m_pipeline.get());
  ApplySettingsToScaler();
  NoteFrameChange();
  return true;
}

bool RenderCore::InitializeImpl(const NativeWindowInfo& info, std::uint32_t width, std::uint32_t height) {
  EnsureInitialized();
  std::lock_guard<std::mutex> lock(m_main_mutex);
  if (m_device && m_scaler) return true;
  m_native = info;
  m_offscreen_width = width;
  m_offscreen_height = height;
  return CreateDeviceObjects(info, ForcedWarp(true), width, height);
}

bool RenderCore::CreateDeviceObjects(const NativeWindowInfo& info, bool warp, std::uint32_t width,
                                     std::uint32_t height) {
  return InstallDeviceObjects(BuildDeviceObjects(info, RenderCoreDevice::ReadWindowState(m_window), warp,
                                                 RenderSettings::Get().GetGpuPreference(), width, height,
                                                 TakeWarmUp()));
}

bool RenderCore::InitializeAsync(PlatformWindow* window) {
  EnsureInitialized();
  std::lock_guard<std::mutex> init_lock(m_init_mutex);
  std::unique_lock<std::mutex> lock(m_main_mutex);
  if (m_device && m_scaler) return true;
  m_window = window;
  m_window_handle = window ? window->Handle() : nullptr;
  m_native = window ? window->NativeInfo() : NativeWindowInfo{};
  m_offscreen_width = m_offscreen_height = 0;
  RenderCoreScaler::SetFitAreaProvider(
      window ? RenderCoreScaler::FitAreaProvider([this](std::uint32_t* w, std::uint32_t* h) { return MonitorFitArea(w, h); })
             : RenderCoreScaler::FitAreaProvider());
  const bool warp = ForcedWarp(true);
  const RenderGpuPreference preference = RenderSettings::Get().GetGpuPreference();
  std::shared_ptr<WarmUp> warm = TakeWarmUp();  // shared: a failed launch keeps it
  const RenderCoreDevice::WindowState state = RenderCoreDevice::ReadWindowState(window);
  try {
    m_pending_init = std::async(std::launch::async, [info = m_native, state, warp, preference, warm]() {
      return BuildDeviceObjects(info, state, warp, preference, 0, 0, std::make_unique<WarmUp>(std::move(*warm)));
    });
  } catch (const std::system_error&) {
    return InstallDeviceObjects(
        BuildDeviceObjects(m_native, state, warp, preference, 0, 0, std::make_unique<WarmUp>(std::move(*warm))));
  }
  m_init_started = std::chrono::steady_clock::now();
  m_init_pending.store(true, std::memory_order_release);
  return true;
}

bool RenderCore::FinishInitialize() {
  std::lock_guard<std::mutex> init_lock(m_init_mutex);
  if (!m_init_pending.load(std::memory_order_acquire)) return IsInitializedNow();
  const auto wait_start = std::chrono::steady_clock::now();
  DeviceObjects built = m_pending_init.get();
  const double waited = MsSince(wait_start);
  const double overlapped = std::chrono::duration<double, std::milli>(wait_start - m_init_started).count();
  const double device_ms = built.device_ms, pipeline_ms = built.pipeline_ms;
  bool ok;
  {
    std::lock_guard<std::mutex> lock(m_main_mutex);
    ok = InstallDeviceObjects(std::move(built));
  }
  m_init_pending.store(false, std::memory_order_release);
  if (ok) {
    DiagLog::Writef("[起動] 描画の準備: 装置 %.0fms + パイプライン %.0fms（別スレッド。その間に他の準備 %.0fms、待ち %.0fms）\n",
                    device_ms, pipeline_ms, overlapped, waited);
  }
  return ok;
}

void RenderCore::EnsureInitialized() {
  if (m_init_pending.load(std::memory_order_acquire)) FinishInitialize();
}

void RenderCore::ApplySettingsToScaler() {
  if (!m_scaler) return;
  m_scaler->SetScalingFilter(m_filter);
  m_scaler->SetMultiCoreOptions(m_multi_core);
  m_scaler->SetAspectMode(m_aspect_mode);
  m_scaler->SetScaleMode(m_scale_mode);
  m_scaler->SetPartialFrames(m_partial_frames);
}

void RenderCore::DestroyDeviceObjects() {
  if (m_device) m_device->WaitForGpu();
  m_in_flight.clear();
  {
    std::lock_guard<std::mutex> tex(m_texture_mutex);
    m_uploads_in_flight.clear();
  }
  m_frame_refs.clear();
  m_drawn_list_valid = false;
  m_drawn_list.clear();
  m_drawn_refs.clear();
  if (m_scaler) m_scaler->Shutdown();
  m_scaler.reset();
  if (m_pipeline) m_pipeline->Shutdown();
  m_pipeline.reset();
  if (m_device) m_device->Shutdown();
  m_device.reset();
  m_last_width = m_last_height = 0;
}

void RenderCore::Finalize() {
  EnsureInitialized();
  std::lock_guard<std::mutex> lock(m_main_mutex);
  m_warm_up.reset();  // waits for its threads
  if (m_window) RenderCoreScaler::SetFitAreaProvider(nullptr);
  ReleaseOverlay();
  m_window = nullptr;
  m_window_handle = nullptr;
  if (m_device) m_device->WaitForGpu();
  m_batch.buffers.clear();
  {
    std::lock_guard<std::mutex> tex(m_texture_mutex);
    m_current.clear();
    m_held.clear();
    m_textures.clear();
    m_retired.clear();
    m_uploads_in_flight.clear();
    m_ui.visible = 0;
  }
  ReleaseCaptureObjects();
  ReleaseUploadObjects();
  NotifyDeviceRelease();
  DestroyDeviceObjects();
}

void RenderCore::AddDeviceReleaseListener(const void* owner, std::function<void()> listener) {
  std::lock_guard<std::mutex> lock(m_listener_mutex);
  for (auto& entry : m_release_listeners) {
    if (entry.first == owner) {
      entry.second = std::move(listener);
      return;
    }
  }
  m_release_listeners.emplace_back(owner, std::move(listener));
}

void RenderCore::RemoveDeviceReleaseListener(const void* owner) {
  std::lock_guard<std::mutex> lock(m_listener_mutex);
  std::erase_if(m_release_listeners, [owner](const auto& entry) { return entry.first == owner; });
}

std::size_t RenderCore::DeviceReleaseListenerCountForTest() const {
  std::lock_guard<std::mutex> lock(m_listener_mutex);
  return m_release_listeners.size();
}

void RenderCore::NotifyDeviceRelease() {
  std::vector<std::function<void()>> listeners;
  {
    std::lock_guard<std::mutex> lock(m_listener_mutex);
    for (const auto& entry : m_release_listeners) listeners.push_back(entry.second);
  }
  for (const auto& listener : listeners) listener();
}

bool RenderCore::IsInitializedNow() const { return m_device && m_scaler && m_device->SwapChain(); }

bool RenderCore::IsInitialized() const {
  const_cast<RenderCore*>(this)->EnsureInitialized();
  return IsInitializedNow();
}

GpuDevice* RenderCore::GetD3D12Device() const {
  const_cast<RenderCore*>(this)->EnsureInitialized();
  return m_device ? m_device->Device() : nullptr;
}

RenderCoreDevice* RenderCore::GetDevice() const {
  const_cast<RenderCore*>(this)->EnsureInitialized();
  return m_device.get();
}

RenderCoreScaler* RenderCore::GetScaler() const {
  const_cast<RenderCore*>(this)->EnsureInitialized();
  return m_scaler.get();
}

std::string RenderCore::GetAdapterDescription() {
  EnsureInitialized();
  std::lock_guard<std::mutex> lock(m_main_mutex);
  return m_device ? m_device->AdapterName() : std::string();
}

bool RenderCore::IsUsingWarp() const {
  const_cast<RenderCore*>(this)->EnsureInitialized();
  return m_device && m_device->UsingWarp();
}

void RenderCore::SetAspectMode(int mode) {
  NoteFrameChange();
  m_aspect_mode = std::clamp(mode, 0, 3);
  if (m_scaler) m_scaler->SetAspectMode(m_aspect_mode);
}

void RenderCore::SetScaleMode(int mode) {
  NoteFrameChange();
  m_scale_mode = std::clamp(mode, 0, 2);
  if (m_scaler) m_scaler->SetScaleMode(m_scale_mode);
}

void RenderCore::SetScalingFilter(const ScalingFilterSettings& settings) {
  NoteFrameChange();
  m_filter = settings;
  if (m_scaler) m_scaler->SetScalingFilter(settings);
}

void RenderCore::SetMultiCoreOptions(const MultiCoreOptions& options) {
  NoteFrameChange();
  m_multi_core = options;
  if (m_scaler) m_scaler->SetMultiCoreOptions(options);
}

bool AllPixelsOpaqueBgra32(const std::uint8_t* pixels, int width, int height, int strideBytes) {
  if (!pixels || width <= 0 || height <= 0 || strideBytes < width * 4) return false;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(strideBytes) * y;
    for (int x = 0; x < width; ++x) {
      if (row[x * 4 + 3] != 255) return false;
    }
  }
  return true;
}

bool AllPixelsOneColourBgra32(const std::uint8_t* pixels, int width, int height, int strideBytes) {
  if (!pixels || width <= 0 || height <= 0 || strideBytes < width * 4) return false;
  std::uint32_t first;
  std::memcpy(&first, pixels, 4);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(strideBytes) * y;
    for (int x = 0; x < width; ++x) {
      std::uint32_t texel;
      std::memcpy(&texel, row + static_cast<std::size_t>(x) * 4, 4);
      if (texel != first) return false;
    }
  }
  return true;
}

GpuRect ShownBoundsBgra32(const std::uint8_t* pixels, int strideBytes, const GpuRect& area) {
  if (area.right <= area.left || area.bottom <= area.top) return GpuRect{};
  // Rows that cannot be read whole: all of the area may show.
  if (!pixels || area.left < 0 || area.top < 0 || strideBytes < area.right * 4) return area;
  auto alpha = [&](int x, int y) { return pixels[static_cast<std::size_t>(strideBytes) * y + x * 4 + 3]; };
  auto row_shows = [&](int y) {
    for (int x = area.left; x < area.right; ++x) {
      if (alpha(x, y) != 0) return true;
    }
    return false;
  };
  int top = area.top;
  while (top < area.bottom && !row_shows(top)) ++top;
  if (top >= area.bottom) return GpuRect{};
  int bottom = area.bottom;
  while (bottom > top + 1 && !row_shows(bottom - 1)) --bottom;
  int left = area.right, right = area.left;
  for (int y = top; y < bottom; ++y) {
    int x = area.left;
    while (x < left && alpha(x, y) == 0) ++x;
    left = std::min(left, x);
    int end = area.right;
    while (end > right && alpha(end - 1, y) == 0) --end;
    right = std::max(right, end);
  }
  return GpuRect{left, top, right, bottom};
}

// ---------------------------------------------------------------------------
// Texture table

int RenderCore::StoreTexture(GpuTexturePtr resource, std::uint32_t width, std::int32_t height, std::uint8_t skip,
                             std::uint8_t opaque, std::uint8_t one_colour, const GpuRect* shown) {
  NoteFrameChange();
  TextureEntry entry{std::move(resource), width, height, skip, 0, opaque, one_colour};
  if (shown) {
    entry.shownKnown = 1;
    entry.shown = *shown;
  }
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  ReleaseRetiredLocked();
  if (!m_ui.coverActive || m_held.empty()) {
    for (std::size_t i = 0; i < m_textures.size(); ++i) {
      if (!m_textures[i].resource) {
        m_textures[i] = std::move(entry);
        return static_cast<int>(i + 1);
      }
    }
  }
  m_textures.push_back(std::move(entry));
  return static_cast<int>(m_textures.size());
}

void RenderCore::ReleaseRetiredLocked() {
  if (m_retired.empty() && m_uploads_in_flight.empty()) return;
  const std::uint64_t completed = m_device ? m_device->GetCompletedFenceValue() : ~0ull;
  std::erase_if(m_retired, [&](const Retired& r) { return r.fence <= completed; });
  std::erase_if(m_uploads_in_flight, [&](const UploadInFlight& u) { return u.fence <= completed; });
}

void RenderCore::ReleaseRetiredResources() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  ReleaseRetiredLocked();
}

void RenderCore::ReleaseFinishedUploads() {
  // The batch's staging buffers otherwise wait for the next batch: a still
  // screen would keep the last pictures' pixels twice, once as textures.
  if (!m_batch.open && m_batch.pendingFenceValue != 0 && m_batch.fence &&
      m_batch.fence->GetCompletedValue() >= m_batch.pendingFenceValue) {
    m_batch.buffers.clear();
    m_batch.pendingFenceValue = 0;
  }
  ReleaseRetiredResources();
}

void RenderCore::NoteDeviceLost(GpuResult hr, const char* where) {
  if (!IsLostCode(hr)) return;
  if (!m_lost_pending) {
    m_lost_pending = 1;
    m_lost_since = RenderTransitionTickMs();
  }
  m_last_lost_hr = hr;
  if (m_multi_core.enabled) {
    m_multi_core.enabled = 0;
    if (m_scaler) m_scaler->SetMultiCoreOptions(m_multi_core);
    DebugPrintf("[RenderCore] DeviceLost: disabling MultiCore scaler (%s)\n", where);
  }
}

bool RenderCore::UploadTexture(const std::uint8_t* pixels, int width, int height, int stride, GpuTexturePtr* out,
                               GpuResult* hr) {
  GpuDevice* gpu = GetD3D12Device();
  if (m_batch_owner.load() == std::this_thread::get_id() && m_batch.open && OpenUploadBatchList()) {
    GpuBufferPtr upload;
    if (RecordTextureUploadBgra32(gpu, m_batch.list.get(), pixels, width, height, stride, out, &upload, hr)) {
      m_batch.buffers.push_back(std::move(upload));
      return true;
    }
    return false;
  }
  if (!m_device || !gpu) return CreateTextureFromBgra32(gpu, pixels, width, height, stride, out, hr);
  // The copy is queued ahead of every frame that can show the texture, so
  // nothing waits for it here: its list and staging buffer go once the
  // device fence has passed it.
  std::unique_ptr<GpuCommandList> list;
  GpuTexturePtr texture;
  GpuBufferPtr upload;
  if (!QueueTextureUploadBgra32(gpu, pixels, width, height, stride, &texture, &list, &upload, hr)) return false;
  const std::uint64_t fence = m_device->SignalFence();
  if (fence == 0) {
    gpu->WaitIdle();  // no fence to release them by: the copy ends first
  } else {
    std::lock_guard<std::mutex> lock(m_texture_mutex);
    m_uploads_in_flight.push_back(UploadInFlight{std::move(list), std::move(upload), fence});
  }
  *out = std::move(texture);
  return true;
}

int RenderCore::CreateSystemUiTextureFromBgra32(const std::uint8_t* pixels, int width, int height, int strideBytes) {
  EnsureInitialized();
  if (!m_device || !pixels || width <= 0 || height <= 0 || strideBytes <= 0) return 0;
  ReleaseRetiredResources();
  GpuTexturePtr texture;
  GpuResult hr = kGpuOk;
  if (!UploadTexture(pixels, width, height, strideBytes, &texture, &hr)) {
    {
      std::lock_guard<std::mutex> lock(g_create_fail_mutex);
      const std::uint64_t now = NowMs();
      if (!g_create_fail_logged || now - g_create_fail_log >= 500) {
        g_create_fail_logged = true;
        g_create_fail_log = now;
        DebugPrintf("[RenderCore] CreateSystemUiTextureFromBgra32: CreateTextureFromBgra32 failed hr=0x%08lX\n",
                    static_cast<unsigned long>(static_cast<std::uint32_t>(hr)));
      }
    }
    if (IsLostCode(hr)) NoteDeviceLost(hr, "system UI tex create");
    return 0;
  }
  const bool opaque = AllPixelsOpaqueBgra32(pixels, width, height, strideBytes);
  const bool one_colour = AllPixelsOneColourBgra32(pixels, width, height, strideBytes);
  const GpuRect shown = ShownBoundsBgra32(pixels, strideBytes, GpuRect{0, 0, width, height});
  return StoreTexture(std::move(texture), static_cast<std::uint32_t>(width), height, 0, opaque ? 1 : 0,
                      one_colour ? 1 : 0, &shown);
}

int RenderCore::RegisterTexture(GpuTexturePtr resource, int width, int height) {
  EnsureInitialized();
  if (!resource || width < 1 || height < 1) return 0;
  const int id = StoreTexture(std::move(resource), static_cast<std::uint32_t>(width), height, 0);
  // Its owner draws into it behind our back: frames showing it always draw.
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  m_textures[static_cast<std::size_t>(id - 1)].external = 1;
  return id;
}

void RenderCore::ReleaseTexture(int id) {
  EnsureInitialized();
  NoteFrameChange();
  if (id < 1) return;
  // The fence value is taken before the lock: signalling touches the queue.
  const std::uint64_t fence = m_device ? m_device->SignalFence() : 0;
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  ReleaseRetiredLocked();
  if (static_cast<std::size_t>(id) > m_textures.size()) return;
  TextureEntry& e = m_textures[static_cast<std::size_t>(id - 1)];
  if (!e.resource) return;
  m_retired.push_back(Retired{std::move(e.resource), fence});
  e = TextureEntry{};
}

GpuTexture* RenderCore::GetTextureResource(int id, std::uint32_t* outWidth, std::int32_t* outHeight) {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  if (id < 1 || static_cast<std::size_t>(id) > m_textures.size()) return nullptr;
  const TextureEntry& e = m_textures[static_cast<std::size_t>(id - 1)];
  if (!e.resource) return nullptr;
  if (outWidth) *outWidth = e.width;
  if (outHeight) *outHeight = e.height;
  return e.resource.get();
}

GpuTexturePtr RenderCore::TextureRef(int id) {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  if (id < 1 || static_cast<std::size_t>(id) > m_textures.size()) return nullptr;
  return m_textures[static_cast<std::size_t>(id - 1)].resource;
}

void RenderCore::SetTextureSkipColorVision(int id, bool flag) {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  if (id < 1 || static_cast<std::size_t>(id) > m_textures.size()) return;
  TextureEntry& e = m_textures[static_cast<std::size_t>(id - 1)];
  if (e.resource) e.skipColorVision = flag ? 1 : 0;
}

void RenderCore::SetTextureOpaque(int id, bool opaque) {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  if (id < 1 || static_cast<std::size_t>(id) > m_textures.size()) return;
  TextureEntry& e = m_textures[static_cast<std::size_t>(id - 1)];
  if (e.resource) e.opaque = opaque ? 1 : 0;
}

void RenderCore::ResetSystemUiLocked() {
  const int in = m_ui.fadeInMs, out = m_ui.fadeOutMs;
  m_ui = SystemUiState{};
  m_ui.fadeInMs = in;
  m_ui.fadeOutMs = out;
}

void RenderCore::ReleaseAllTexturesLocked() {
  NoteFrameChange();
  m_current.clear();
  m_held.clear();
  m_textures.clear();
  m_retired.clear();
  m_texture_generation.fetch_add(1);
  ResetSystemUiLocked();
}

void RenderCore::ReleaseAllTextures() {
  EnsureInitialized();
  if (m_device) m_device->WaitForGpu();
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  ReleaseAllTexturesLocked();
}

int RenderCore::LiveTextureCount() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  return static_cast<int>(std::count_if(m_textures.begin(), m_textures.end(),
                                        [](const TextureEntry& e) { return e.resource != nullptr; }));
}

std::size_t RenderCore::RetiredCount() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  return m_retired.size();
}

std::size_t RenderCore::UploadsInFlightCount() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  return m_uploads_in_flight.size();
}

// ---------------------------------------------------------------------------
// Upload paths

bool WaitQueueIdle(GpuDevice* device, GpuResult* outHr, const char* operationName) {
  auto fail = [&](GpuResult hr, const char* what) {
    if (outHr) *outHr = hr;
    DebugOut(std::string("[RenderCore] ") + operationName + what);
    return false;
  };
  std::unique_ptr<GpuFence> fence;
  GpuResult hr = device->CreateFence(0, &fence);
  if (GpuFailed(hr)) return fail(hr, ": CreateFence failed\n");
  hr = device->Signal(fence.get(), 1);
  if (GpuFailed(hr)) return fail(hr, ": queue Signal failed\n");
  if (fence->GetCompletedValue() >= 1) return true;
  if (!fence->Wait(1, 5000)) return fail(static_cast<GpuResult>(0x80070102u), ": WaitForSingleObject timeout\n");
  return true;
}

namespace {

// A texture and its staging buffer, made on the calling thread; the pixels
// go into the buffer on any thread, and the copy is recorded afterwards.
struct TextureUploadParts {
  GpuTexturePtr texture;
  GpuBufferPtr upload;
  std::uint8_t* staging = nullptr;
  GpuFootprint fp;
  int width = 0, height = 0;
};

bool MakeTextureUploadBgra32(GpuDevice* device, int width, int height, TextureUploadParts* parts,
                             GpuResult* outHr) {
  GpuTextureDesc desc;
  desc.width = static_cast<std::uint32_t>(width);
  desc.height = static_cast<std::uint32_t>(height);
  desc.format = GpuFormat::kB8G8R8A8Unorm;
  desc.initial_state = GpuState::kCopyDest;
  GpuResult hr = device->CreateTexture(desc, &parts->texture);
  if (GpuFailed(hr)) {
    if (outHr) *outHr = hr;
    DebugPrintf("[RenderCore] RecordTextureUploadBgra32: CreateCommittedResource(DEFAULT) failed hr=0x%08lX\n",
                static_cast<unsigned long>(static_cast<std::uint32_t>(hr)));
    return false;
  }
  parts->fp = GetCopyableFootprint(desc.width, desc.height, desc.format);
  if (parts->fp.total == 0 || parts->fp.row_pitch == 0) {
    DebugOut("[RenderCore] CreateTextureFromBgra32: GetCopyableFootprints returned empty\n");
    return false;
  }
  hr = device->CreateBuffer(GpuBufferKind::kUpload, parts->fp.total, &parts->upload);
  if (GpuFailed(hr)) {
    if (outHr) *outHr = hr;
    DebugPrintf("[RenderCore] CreateTextureFromBgra32: CreateCommittedResource(UPLOAD) failed hr=0x%08lX\n",
                static_cast<unsigned long>(static_cast<std::uint32_t>(hr)));
    return false;
  }
  parts->staging = parts->upload->Data();
  if (!parts->staging) {
    if (outHr) *outHr = kGpuFail;
    DebugOut("[RenderCore] CreateTextureFromBgra32: upload Map failed\n");
    return false;
  }
  parts->width = width;
  parts->height = height;
  return true;
}

void FillTextureUploadBgra32(const TextureUploadParts& parts, const std::uint8_t* pixels, int strideBytes) {
  // Always 4 x width bytes a row, whatever the stride.
  const std::size_t row = static_cast<std::size_t>(parts.width) * 4;
  for (int y = 0; y < parts.height; ++y) {
    std::memcpy(parts.staging + parts.fp.offset + static_cast<std::size_t>(parts.fp.row_pitch) * y,
                pixels + static_cast<std::size_t>(strideBytes) * y, row);
  }
}

void RecordFilledTextureUpload(GpuCommandList* list, const TextureUploadParts& parts) {
  list->CopyBufferToTexture(parts.texture.get(), parts.upload.get(), parts.fp.offset, parts.fp.row_pitch);
  list->Transition(parts.texture.get(), GpuState::kCopyDest, GpuState::kShaderResource);
}

}  // namespace

bool RecordTextureUploadBgra32(GpuDevice* device, GpuCommandList* list, const std::uint8_t* pixels, int width,
                               int height, int strideBytes, GpuTexturePtr* outTexture, GpuBufferPtr* outUpload,
                               GpuResult* outHr) {
  outTexture->reset();
  outUpload->reset();
  if (outHr) *outHr = kGpuOk;
  if (!device || !list || !pixels || width <= 0 || height <= 0 || strideBytes <= 0) return false;
  TextureUploadParts parts;
  if (!MakeTextureUploadBgra32(device, width, height, &parts, outHr)) return false;
  FillTextureUploadBgra32(parts, pixels, strideBytes);
  RecordFilledTextureUpload(list, parts);
  *outTexture = std::move(parts.texture);
  *outUpload = std::move(parts.upload);
  return true;
}

void RenderCore::CreateSystemUiTexturesFromBgra32(const BgraPixelsView* pictures, int count, int* ids) {
  EnsureInitialized();
  if (count <= 0) return;
  std::fill(ids, ids + count, 0);
  GpuDevice* gpu = GetD3D12Device();
  const bool batch =
      m_device && gpu && m_batch_owner.load() == std::this_thread::get_id() && m_batch.open && OpenUploadBatchList();
  // Most of a picture's upload time is the first touch of its fresh staging
  // memory, which the threads share out among themselves.
  struct Part {
    TextureUploadParts upload;
    bool made = false, opaque = false, oneColour = false;
    GpuRect shown;
  };
  std::vector<Part> parts(static_cast<std::size_t>(count));
  if (batch) {
    ReleaseRetiredResources();
    for (int i = 0; i < count; ++i) {
      const BgraPixelsView& p = pictures[i];
      if (!p.pixels || p.width <= 0 || p.height <= 0 || p.strideBytes <= 0) continue;
      parts[static_cast<std::size_t>(i)].made = MakeTextureUploadBgra32(gpu, p.width, p.height,
                                                                         &parts[static_cast<std::size_t>(i)].upload,
                                                                         nullptr);
    }
    RunSideBySide(parts.size(), [&](std::size_t i) {
      Part& part = parts[i];
      if (!part.made) return;
      const BgraPixelsView& p = pictures[i];
      FillTextureUploadBgra32(part.upload, p.pixels, p.strideBytes);
      part.opaque = AllPixelsOpaqueBgra32(p.pixels, p.width, p.height, p.strideBytes);
      part.oneColour = AllPixelsOneColourBgra32(p.pixels, p.width, p.height, p.strideBytes);
      part.shown = ShownBoundsBgra32(p.pixels, p.strideBytes, GpuRect{0, 0, p.width, p.height});
    });
  }
  for (int i = 0; i < count; ++i) {
    Part& part = parts[static_cast<std::size_t>(i)];
    const BgraPixelsView& p = pictures[i];
    if (!part.made) {
      // Alone, with the single upload's own reports.
      ids[i] = CreateSystemUiTextureFromBgra32(p.pixels, p.width, p.height, p.strideBytes);
      continue;
    }
    RecordFilledTextureUpload(m_batch.list.get(), part.upload);
    m_batch.buffers.push_back(std::move(part.upload.upload));
    ids[i] = StoreTexture(std::move(part.upload.texture), static_cast<std::uint32_t>(p.width), p.height, 0,
                          part.opaque ? 1 : 0, part.oneColour ? 1 : 0, &part.shown);
  }
}

bool QueueTextureUploadBgra32(GpuDevice* device, const std::uint8_t* pixels, int width, int height, int strideBytes,
                              GpuTexturePtr* outTexture, std::unique_ptr<GpuCommandList>* outList,
                              GpuBufferPtr* outUpload, GpuResult* outHr) {
  outTexture->reset();
  if (outHr) *outHr = kGpuOk;
  if (!device) return false;
  std::unique_ptr<GpuCommandList> list;
  GpuResult hr = device->CreateCommandList(&list);
  if (GpuFailed(hr) || GpuFailed(hr = list->Reset())) {
    if (outHr) *outHr = hr;
    DebugOut("[RenderCore] CreateTextureFromBgra32: CreateCommandList failed\n");
    return false;
  }
  GpuTexturePtr texture;
  GpuBufferPtr upload;
  if (!RecordTextureUploadBgra32(device, list.get(), pixels, width, height, strideBytes, &texture, &upload, outHr)) {
    return false;
  }
  hr = list->Close();
  if (GpuFailed(hr)) {
    if (outHr) *outHr = hr;
    DebugOut("[RenderCore] CreateTextureFromBgra32: Close failed\n");
    return false;
  }
  GpuCommandList* lists[] = {list.get()};
  hr = device->ExecuteCommandLists(lists, 1);
  if (GpuFailed(hr)) {
    if (outHr) *outHr = hr;
    return false;
  }
  *outTexture = std::move(texture);
  *outList = std::move(list);
  *outUpload = std::move(upload);
  return true;
}

bool CreateTextureFromBgra32(GpuDevice* device, const std::uint8_t* pixels, int width, int height, int strideBytes,
                             GpuTexturePtr* outTexture, GpuResult* outHr) {
  std::unique_ptr<GpuCommandList> list;
  GpuTexturePtr texture;
  GpuBufferPtr upload;
  if (!QueueTextureUploadBgra32(device, pixels, width, height, strideBytes, &texture, &list, &upload, outHr)) {
    return false;
  }
  if (!WaitQueueIdle(device, outHr, "CreateTextureFromBgra32")) {
    device->WaitIdle();  // the list and the buffer go only after the GPU is done
    return false;
  }
  *outTexture = std::move(texture);
  return true;
}

void RenderCore::BeginTextureUploadBatch() {
  EnsureInitialized();
  if (m_device && !m_batch.open) {
    m_batch.open = true;
    m_batch.listOpen = false;
    m_batch_owner.store(std::this_thread::get_id());
  }
}

bool RenderCore::OpenUploadBatchList() {
  if (m_batch.listOpen) return true;
  GpuDevice* gpu = GetD3D12Device();
  if (!gpu) return false;
  if (!m_batch.list && GpuFailed(gpu->CreateCommandList(&m_batch.list))) {
    m_batch.list.reset();
    return false;
  }
  if (!m_batch.fence) {
    if (GpuFailed(gpu->CreateFence(0, &m_batch.fence))) {
      m_batch.fence.reset();
      return false;
    }
    m_batch.fenceCounter = 0;
  }
  if (m_batch.pendingFenceValue != 0 && m_batch.fence->GetCompletedValue() < m_batch.pendingFenceValue) {
    m_batch.fence->Wait(m_batch.pendingFenceValue, 10000);
  }
  m_batch.buffers.clear();
  m_batch.pendingFenceValue = 0;
  if (GpuFailed(m_batch.list->Reset())) return false;
  m_batch.listOpen = true;
  return true;
}

void RenderCore::EndTextureUploadBatch() {
  EnsureInitialized();
  NoteFrameChange();
  if (!m_batch.open) return;
  m_batch.open = false;
  m_batch_owner.store(std::thread::id());
  if (!m_batch.listOpen) return;
  m_batch.listOpen = false;
  GpuDevice* gpu = GetD3D12Device();
  if (!gpu || GpuFailed(m_batch.list->Close())) {
    m_batch.buffers.clear();
    return;
  }
  GpuCommandList* lists[] = {m_batch.list.get()};
  gpu->ExecuteCommandLists(lists, 1);
  ++m_batch.fenceCounter;
  if (GpuFailed(gpu->Signal(m_batch.fence.get(), m_batch.fenceCounter))) {
    if (m_device) m_device->WaitForGpu();
    m_batch.buffers.clear();
    return;
  }
  m_batch.pendingFenceValue = m_batch.fenceCounter;
}

void RenderCore::ReleaseUploadObjects() {
  if (m_batch.fence && m_batch.pendingFenceValue) m_batch.fence->Wait(m_batch.pendingFenceValue, 2000);
  m_batch.list.reset();
  m_batch.fence.reset();
  m_batch.buffers.clear();
  m_batch.listOpen = false;
  m_batch.pendingFenceValue = 0;
  m_batch.fenceCounter = 0;
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  for (UploadSlot& slot : m_slots) {
    if (slot.fence && slot.fenceValue) slot.fence->Wait(slot.fenceValue, 2000);
    slot = UploadSlot{};
  }
}

int RenderCore::UpdateTexturePixelsBgra32(int slotIndex, int textureId, const std::uint8_t* pixels, int width,
                                          int height, int strideBytes) {
  EnsureInitialized();
  GpuDevice* gpu = GetD3D12Device();
  if (slotIndex < 0 || slotIndex >= kUploadSlotCount || !gpu || !pixels || width <= 0 || height <= 0 ||
      strideBytes <= 0) {
    return 2;
  }
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  if (textureId < 1 || static_cast<std::size_t>(textureId) > m_textures.size()) return 2;
  TextureEntry& e = m_textures[static_cast<std::size_t>(textureId - 1)];
  if (!e.resource || e.width != static_cast<std::uint32_t>(width) || e.height != height) return 2;
  UploadSlot& slot = m_slots[static_cast<std::size_t>(slotIndex)];
  if (!slot.list && GpuFailed(gpu->CreateCommandList(&slot.list))) {
    slot.list.reset();
    return 2;
  }
  if (!slot.fence) {
    if (GpuFailed(gpu->CreateFence(0, &slot.fence))) {
      slot.fence.reset();
      return 2;
    }
    slot.fenceValue = 0;
  }
  if (slot.fence->GetCompletedValue() < slot.fenceValue) return 1;
  const GpuFootprint fp = GetCopyableFootprint(e.width, static_cast<std::uint32_t>(e.height), e.resource->Format());
  if (fp.total == 0) return 2;
  if (!slot.upload || slot.upload->Size() < fp.total) {
    slot.upload.reset();
    if (GpuFailed(gpu->CreateBuffer(GpuBufferKind::kUpload, fp.total, &slot.upload))) {
      slot.upload.reset();
      return 2;
    }
  }
  std::uint8_t* dst = slot.upload->Data();
  const std::size_t row = std::min<std::size_t>(fp.row_size, static_cast<std::size_t>(strideBytes));
  for (std::uint32_t y = 0; y < fp.rows; ++y) {
    std::memcpy(dst + fp.offset + static_cast<std::size_t>(fp.row_pitch) * y,
                pixels + static_cast<std::size_t>(strideBytes) * y, row);
  }
  GpuCommandList* list = slot.list.get();
  if (GpuFailed(list->Reset())) return 2;
  e.opaque = 0;  // unknown contents should the copy below fail
  e.oneColour = 0;
  e.shownKnown = 0;
  if (std::find(m_rewritten.begin(), m_rewritten.end(), e.resource.get()) == m_rewritten.end()) {
    m_rewritten.push_back(e.resource.get());
  }
  list->Transition(e.resource.get(), GpuState::kShaderResource, GpuState::kCopyDest);
  list->CopyBufferToTexture(e.resource.get(), slot.upload.get(), fp.offset, fp.row_pitch);
  list->Transition(e.resource.get(), GpuState::kCopyDest, GpuState::kShaderResource);
  if (GpuFailed(list->Close())) return 2;
  GpuCommandList* lists[] = {list};
  if (GpuFailed(gpu->ExecuteCommandLists(lists, 1))) return 2;
  ++slot.fenceValue;
  if (GpuFailed(gpu->Signal(slot.fence.get(), slot.fenceValue))) return 2;
  e.opaque = AllPixelsOpaqueBgra32(pixels, width, height, strideBytes) ? 1 : 0;
  e.oneColour = AllPixelsOneColourBgra32(pixels, width, height, strideBytes) ? 1 : 0;
  e.shown = ShownBoundsBgra32(pixels, strideBytes, GpuRect{0, 0, width, height});
  e.shownKnown = 1;
  NoteFrameChange();
  return 0;
}

bool RenderCore::UpdateTexturePixels(int textureId, const std::uint8_t* pixels, int width, int height,
                                     int strideBytes) {
  return UpdateTexturePixelsBgra32(0, textureId, pixels, width, height, strideBytes) != 2;
}

// ---------------------------------------------------------------------------
// System-UI sprites, fades and cover

void RenderCore::SetSystemUiSprites(const SystemUiSprite* records, std::size_t count) {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  m_current.clear();
  if (records && count > 0) m_current.assign(records, records + count);
}

void RenderCore::ClearSystemUiSprites() {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  m_current.clear();
  if (!(m_ui.fading && m_ui.fadingOut) && !m_ui.coverActive) {
    m_held.clear();
    m_ui.showingHeld = 0;
  }
}

bool RenderCore::IsSystemUiVisible() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  return m_ui.visible != 0;
}

void RenderCore::SetSystemUiVisible(bool visible) {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  const std::uint32_t now = RenderTransitionTickMs();
  if (visible) {
    if (m_ui.visible) return;
    m_ui.visible = 1;
    if (m_ui.fading && m_ui.fadingOut && m_ui.showingHeld && !m_held.empty()) {
      const std::uint32_t elapsed = now - m_ui.fadeStartTick;
      m_ui.coverActive = 1;
      m_ui.coverStartTick = m_ui.fadeStartTick;
      m_ui.coverFadeMs = m_ui.fadeOutMs;
      m_ui.coverOnTop = m_ui.fadeInMs <= 0 ? 1 : 0;
      m_ui.coverAlpha = (m_ui.fadeOutMs > 0 && elapsed < static_cast<std::uint32_t>(m_ui.fadeOutMs))
                            ? 1.0f - static_cast<float>(elapsed) / static_cast<float>(m_ui.fadeOutMs)
                            : 0.0f;
    }
    m_ui.fadeStartPending = 1;
    m_ui.fadingOut = 0;
    m_ui.showingHeld = 0;
    return;
  }
  if (!m_ui.visible) return;
  m_ui.visible = 0;
  m_ui.fadeStartPending = 0;
  m_ui.fadingOut = 1;
  m_ui.fadeStartTick = now;
  if (m_ui.fadeOutMs <= 0) {
    m_ui.alpha = 0;
    m_ui.fading = 0;
    m_current.clear();
    if (!m_ui.coverActive) m_held.clear();
    m_ui.fadingOut = 0;
    m_ui.showingHeld = 0;
  } else {
    m_held = m_current;
    m_ui.showingHeld = 1;
    m_ui.alpha = 1;
    m_ui.fading = 1;
  }
}

void RenderCore::SetSystemUiFadeInMs(int ms) {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  m_ui.fadeInMs = std::max(ms, 0);
}

void RenderCore::SetSystemUiFadeOutMs(int ms) {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  m_ui.fadeOutMs = std::max(ms, 0);
}

void RenderCore::BeginCover() {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  if (m_current.empty()) {
    DiagLog::Write("[覆い] 開始できず（いま出ている絵が無い）\n");
    return;
  }
  DiagLog::Writef("[覆い] 開始 %zu枚を控える\n", m_current.size());
  m_held = m_current;
  m_ui.coverActive = 1;
  m_ui.coverAlpha = 1;
  m_ui.coverFadeMs = 0;
  m_ui.coverWaiting = 1;
  m_ui.alpha = 0;
}

void RenderCore::BeginCoverMatching(int x, int y, int width, int height) {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  if (m_current.empty()) return;
  m_held.clear();
  if (width > 0 && height > 0) {
    for (const SystemUiSprite& s : m_current) {
      if (s.x == x && s.y == y && s.width == width && s.height == height) m_held.push_back(s);
    }
  }
  if (m_held.empty()) m_held.push_back(m_current.front());
  m_ui.coverActive = 1;
  m_ui.coverAlpha = 1;
  m_ui.coverFadeMs = 0;
  m_ui.coverWaiting = 1;
}

void RenderCore::StartCoverFade() {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  if (!m_ui.coverWaiting) {
    DiagLog::Write("[覆い] フェード要求なし（素通し）\n");
    return;
  }
  m_ui.coverWaiting = 0;
  DiagLog::Writef("[覆い] フェード開始 %dms 控え%zu枚\n", m_ui.fadeInMs, m_held.size());
  m_ui.fadingOut = 0;
  if (m_ui.fadeInMs <= 0) {
    m_ui.alpha = 1;
    m_ui.fading = 0;
  } else {
    m_ui.alpha = 0;
    m_ui.fadeStartPending = 0;
    m_ui.fading = 1;
    m_ui.fadeStartTick = RenderTransitionTickMs();
  }
}

void RenderCore::EndSystemUiFades() {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  m_ui.fadeInMs = m_ui.fadeOutMs = 0;
  m_ui.fading = m_ui.fadingOut = m_ui.fadeStartPending = 0;
  m_ui.coverActive = m_ui.coverWaiting = 0;
  m_ui.coverAlpha = 0;
  m_ui.showingHeld = 0;
  m_ui.alpha = m_ui.visible ? 1.0f : 0.0f;
  m_held.clear();
  if (!m_ui.visible) m_current.clear();
}

bool RenderCore::IsSystemUiFadeActive() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  return m_ui.coverActive != 0;
}

bool RenderCore::IsFrameSettled() {
  if (m_overlay.texture && m_overlay.armed) return false;
  {
    std::lock_guard<std::mutex> fade(m_fade_mutex);
    if (m_fade.active) return false;
  }
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  return m_ui.visible && !m_ui.fadeStartPending && !m_ui.fading && !m_ui.coverActive && m_ui.alpha >= 1.0f;
}

float RenderCore::GetSystemUiAlpha() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  return m_ui.alpha;
}

float RenderCore::GetCoverAlpha() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  return m_ui.coverAlpha;
}

void RenderCore::StepSystemUiForTest() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  StepSystemUiLocked(RenderTransitionTickMs(), false);
}

// The per-frame step; `fadeOutOnly` advances just a running fade-out (a
// frame in which the overlay replaces the picture).
void RenderCore::StepSystemUiLocked(std::uint32_t now, bool fadeOutOnly) {
  SystemUiState& ui = m_ui;
  auto run_fade_out = [&]() {
    if (!(ui.fading && ui.fadingOut)) return;
    const std::uint32_t elapsed = now - ui.fadeStartTick;
    if (ui.fadeOutMs > 0 && elapsed < static_cast<std::uint32_t>(ui.fadeOutMs)) {
      ui.alpha = 1.0f - ApplyEaseCurve(static_cast<float>(elapsed) / static_cast<float>(ui.fadeOutMs), 2);
    } else {
      ui.alpha = 0;
      ui.fading = 0;
      m_held.clear();
      ui.showingHeld = 0;
      if (!ui.visible) m_current.clear();
      ui.fadingOut = 0;
    }
  };
  if (fadeOutOnly) {
    run_fade_out();
    return;
  }
  if (ui.coverWaiting) ui.fadeStartPending = 0;
  if (ui.fadeStartPending) {
    ui.fadeStartPending = 0;
    ui.fadeStartTick = now;
    ui.fadingOut = 0;
    if (ui.fadeInMs < 1) {
      ui.alpha = 1;
      ui.fading = 0;
    } else {
      ui.alpha = 0;
      ui.fading = 1;
    }
  }
  run_fade_out();
  if (ui.fading && !ui.fadingOut) {
    const std::uint32_t elapsed = now - ui.fadeStartTick;
    if (elapsed < static_cast<std::uint32_t>(ui.fadeInMs)) {
      ui.alpha = ApplyEaseCurve(static_cast<float>(elapsed) / static_cast<float>(ui.fadeInMs), 1);
    } else {
      ui.alpha = 1;
      ui.fading = 0;
    }
  }
  if (ui.coverActive && !m_held.empty()) {
    if (ui.coverFadeMs > 0) {
      const std::uint32_t elapsed = now - ui.coverStartTick;
      ui.coverAlpha =
          std::clamp(1.0f - static_cast<float>(elapsed) / static_cast<float>(ui.coverFadeMs), 0.0f, 1.0f);
      if (elapsed >= static_cast<std::uint32_t>(ui.coverFadeMs)) {
        ui.coverActive = 0;
        ui.coverAlpha = 0;
        m_held.clear();
      }
    } else if (ui.coverWaiting || ui.fading) {
      ui.coverAlpha = 1;
    } else if (ui.alpha >= 1.0f) {
      ui.coverActive = 0;
      ui.coverAlpha = 0;
      m_held.clear();
      DiagLog::Write("[覆い] 破棄（新画面のフェード完了）\n");
    } else {
      ui.coverAlpha = 1;
    }
  }
}

}  // namespace torvex
