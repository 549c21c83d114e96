// RenderCore: lifecycle and settings.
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
#include "platform/side_by_side.h"
#include "runtime/core/diag_log.h"
#include "runtime/render/render_pipeline.h"

namespace torvex {

// Cutting the clock to 32 bits makes it wrap after about 49.7 days, so elapsed times must be taken
// as unsigned differences.
std::uint32_t RenderTransitionTickMs() { return static_cast<std::uint32_t>(NowMs()); }

RenderCore& GetRenderCore() {
  static RenderCore core;
  return core;
}

namespace {

// TORVEX_FORCE_WARP: "1" or, in any case, "true".
bool ForcedWarp(bool log) {
  // The caller chooses whether to log: the warm-up asks silently, and the real initialization
  // reports the setting.
  const char* env = std::getenv("TORVEX_FORCE_WARP");
  if (env == nullptr) return false;
  const std::string value(env, strnlen(env, 31));
  if (value != "1" && strcasecmp(value.c_str(), "true") != 0) return false;
  if (log) DebugOut("[RenderCore] TORVEX_FORCE_WARP=1; forcing WARP device\n");
  return true;
}

// The Vulkan instance and the device of the default adapter choice.
struct EarlyGpu {
  // Declared before the device so that the device, destroyed in reverse order, goes first.
  std::unique_ptr<GpuFactory> factory;
  RenderCoreDevice::EarlyDevice device;
};

}  // namespace

// Render work that needs no window, started before the window exists.
struct RenderCore::WarmUp {
  // Futures from std::async wait in their destructor, so dropping a WarmUp blocks until its
  // threads have finished.
  std::future<PipelineShaderSet> shaders;
  std::future<EarlyGpu> gpu;  ///< made while the window is
};

RenderCore::RenderCore() = default;

RenderCore::~RenderCore() { Finalize(); }

void RenderCore::StartWarmUp() {
  std::lock_guard<std::mutex> lock(m_main_mutex);
  // A second call, or one after the device exists, does nothing.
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
  // Kept if at least the shader thread started. When the second launch throws, the gpu future
  // stays invalid and BuildDeviceObjects makes the device without an early one.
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
  // The outputs are written only on success; a failed or empty screen mode makes the scaler use
  // the frame buffer's size.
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

// Static, and fed everything through arguments, so a worker can run it without the main mutex.
// `warm` must not be null, though its futures may be invalid. On failure the returned object holds
// no device or pipeline, which InstallDeviceObjects turns into false.
RenderCore::DeviceObjects RenderCore::BuildDeviceObjects(const NativeWindowInfo& info,
                                                         const RenderCoreDevice::WindowState& window, bool warp, const RenderGpuPreference& preference,
                                                         std::uint32_t width, std::uint32_t height,
                                                         std::unique_ptr<WarmUp> warm) {
  DeviceObjects built;
  const auto start = std::chrono::steady_clock::now();
  auto device = std::make_unique<RenderCoreDevice>();
  device->SetInitialWindowState(window);
  // Waits for the early device and adopts it before Initialize, which is the step that can use it.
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
  // Any remaining wait for the compiler counts towards pipeline_ms. Without a valid future the
  // empty set goes to the pipeline, which then compiles for itself.
  if (warm->shaders.valid()) compiled = warm->shaders.get();
  auto pipeline = std::make_unique<RenderCorePipeline>();
  if (!pipeline->Initialize(device.get(), &compiled)) {
    // The pipeline was made on the device, so it is shut down first.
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
  // Moving it out leaves m_warm_up null, so a later device creation starts fresh shader work
  // instead of reading spent futures.
  std::unique_ptr<WarmUp> warm = std::move(m_warm_up);
  if (!warm) warm = std::make_unique<WarmUp>();
  try {
    if (!warm->shaders.valid()) warm->shaders = std::async(std::launch::async, &RenderCorePipeline::CompileShaders);
  } catch (const std::system_error&) {
    // no thread: the pipeline compiles them itself
  }
  return warm;
}

// Takes ownership of a finished build; callers hold the main mutex. With either half missing it
// changes nothing and returns false.
bool RenderCore::InstallDeviceObjects(DeviceObjects built) {
  if (!built.device || !built.pipeline) return false;
  m_device = std::move(built.device);
  m_device->SetPlatformWindow(m_window);
  m_pipeline = std::move(built.pipeline);
  m_scaler = std::make_unique<RenderCoreScaler>();
  m_scaler->Initialize(m_device.get(), m_pipeline.get());
  // The scaler is new and knows none of the settings, so the values kept in RenderCore are applied
  // again. This is how they survive a rebuilt device.
  ApplySettingsToScaler();
  NoteFrameChange();
  return true;
}

bool RenderCore::InitializeImpl(const NativeWindowInfo& info, std::uint32_t width, std::uint32_t height) {
  // Must come before the lock: FinishInitialize takes the main mutex itself, and std::mutex cannot
  // be locked twice by one thread.
  EnsureInitialized();
  std::lock_guard<std::mutex> lock(m_main_mutex);
  if (m_device && m_scaler) return true;
  m_native = info;
  m_offscreen_width = width;
  m_offscreen_height = height;
  return CreateDeviceObjects(info, ForcedWarp(true), width, height);
}

// Builds and installs on the calling thread. The window state is read here and passed along as a
// value, as the asynchronous path does.
bool RenderCore::CreateDeviceObjects(const NativeWindowInfo& info, bool warp, std::uint32_t width,
                                     std::uint32_t height) {
  return InstallDeviceObjects(BuildDeviceObjects(info, RenderCoreDevice::ReadWindowState(m_window), warp,
                                                 RenderSettings::Get().GetGpuPreference(), width, height,
                                                 TakeWarmUp()));
}

// Reads window, settings and environment on the calling thread and hands the worker plain copies.
// True may mean only that the build has begun; its result comes from FinishInitialize. The init
// mutex is taken before the main mutex, the same order as there.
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
    // No thread could be started, so the build runs here. The pending flag stays false and nothing
    // waits later.
    return InstallDeviceObjects(
        BuildDeviceObjects(m_native, state, warp, preference, 0, 0, std::make_unique<WarmUp>(std::move(*warm))));
  }
  m_init_started = std::chrono::steady_clock::now();
  // Set last, after the future and start time are stored; the release store pairs with the acquire
  // load in EnsureInitialized.
  m_init_pending.store(true, std::memory_order_release);
  return true;
}

bool RenderCore::FinishInitialize() {
  std::lock_guard<std::mutex> init_lock(m_init_mutex);
  // A thread that waited on the init mutex while another finished the job finds the flag cleared
  // and just reports the result; the future can be read only once.
  if (!m_init_pending.load(std::memory_order_acquire)) return IsInitializedNow();
  const auto wait_start = std::chrono::steady_clock::now();
  DeviceObjects built = m_pending_init.get();
  const double waited = MsSince(wait_start);
  // If the worker starts at 0 ms, the first use comes at 300 and the build ends at 350, then 300
  // ms overlapped with other work and 50 ms were waited.
  const double overlapped = std::chrono::duration<double, std::milli>(wait_start - m_init_started).count();
  const double device_ms = built.device_ms, pipeline_ms = built.pipeline_ms;
  bool ok;
  {
    std::lock_guard<std::mutex> lock(m_main_mutex);
    ok = InstallDeviceObjects(std::move(built));
  }
  // Cleared only after the install. Earlier, another thread could pass EnsureInitialized and find
  // no device yet. A failed build clears it too, so it is not awaited again.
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
  // Without a scaler the settings simply stay in the members until InstallDeviceObjects calls this
  // again.
  if (!m_scaler) return;
  m_scaler->SetScalingFilter(m_filter);
  m_scaler->SetMultiCoreOptions(m_multi_core);
  m_scaler->SetAspectMode(m_aspect_mode);
  m_scaler->SetScaleMode(m_scale_mode);
  m_scaler->SetPartialFrames(m_partial_frames);
}

void RenderCore::DestroyDeviceObjects() {
  DropOverlayUploads();
  // The GPU must be done before the references below are dropped, since they keep alive textures
  // that queued frames may still read.
  if (m_device) m_device->WaitForGpu();
  m_in_flight.clear();
  m_retired_overlays.clear();
  {
    std::lock_guard<std::mutex> tex(m_texture_mutex);
    m_uploads_in_flight.clear();
  }
  m_frame_refs.clear();
  m_drawn_list_valid = false;
  // The drawn list describes textures of the old device, so it goes together with the references
  // that held them, and the next frame cannot be compared with it.
  m_drawn_list.clear();
  m_drawn_refs.clear();
  // Torn down in reverse of creation: the scaler uses pipeline and device, the pipeline uses the
  // device.
  if (m_scaler) m_scaler->Shutdown();
  m_scaler.reset();
  if (m_pipeline) m_pipeline->Shutdown();
  m_pipeline.reset();
  if (m_device) m_device->Shutdown();
  m_device.reset();
  m_last_width = m_last_height = 0;
}

void RenderCore::Finalize() {
  // Lets a running worker deliver its device first, so that it is released here with everything
  // else.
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
    // The texture mutex is taken inside the main mutex; taking them the other way round elsewhere
    // could deadlock.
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
  // Must precede DestroyDeviceObjects, so that listeners release their GPU objects while the
  // device still exists.
  NotifyDeviceRelease();
  DestroyDeviceObjects();
}

void RenderCore::AddDeviceReleaseListener(const void* owner, std::function<void()> listener) {
  std::lock_guard<std::mutex> lock(m_listener_mutex);
  // An owner that registers again replaces its listener instead of being called twice.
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
  // The listeners are copied and called without the listener mutex, so one may add or remove
  // listeners without deadlocking. They run with the main mutex held and must not call anything
  // that locks it.
  std::vector<std::function<void()>> listeners;
  {
    std::lock_guard<std::mutex> lock(m_listener_mutex);
    for (const auto& entry : m_release_listeners) listeners.push_back(entry.second);
  }
  for (const auto& listener : listeners) listener();
}

// Tests the current objects without waiting, so FinishInitialize can use it while holding the init
// mutex. A device without a swap chain counts as not initialized.
bool RenderCore::IsInitializedNow() const { return m_device && m_scaler && m_device->SwapChain(); }

bool RenderCore::IsInitialized() const {
  // The const_cast is needed because a first query may have to wait for the worker and install its
  // objects.
  const_cast<RenderCore*>(this)->EnsureInitialized();
  return IsInitializedNow();
}

GpuDevice* RenderCore::GetD3D12Device() const {
  const_cast<RenderCore*>(this)->EnsureInitialized();
  return m_device ? m_device->Device() : nullptr;
}

// The pointer is borrowed: it dies with the device in Finalize, so callers should fetch it again
// rather than keep it.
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

// Out-of-range modes are clamped, so 5 becomes 3. The change is noted so that frame skipping does
// not keep the old picture, and the value is stored even before a scaler exists.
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

}  // namespace torvex
