// The render device: adapter choice, device, queue, fence, the descriptor
// heaps the scaler fills, and the frame buffers (a window's swap chain, or
// an offscreen target when there is no window).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gpu.h"

namespace torvex {

/// GPU preference of the render settings: mode 0 automatic, 1 high
/// performance, 2 power saving, 3 by name (gpuName).
struct RenderGpuPreference {
  std::int32_t gpuMode = 0;
  std::string gpuName;
};

class RenderCoreDevice final {
 public:
  static constexpr std::uint32_t kBackBufferCount = 3;
  static constexpr std::uint32_t kSrvHeapSize = 2048;
  static constexpr std::uint32_t kSamplerHeapSize = 4;
  static constexpr std::uint32_t kDefaultOffscreenWidth = 1280;
  static constexpr std::uint32_t kDefaultOffscreenHeight = 720;

  RenderCoreDevice();
  ~RenderCoreDevice();
  RenderCoreDevice(const RenderCoreDevice&) = delete;
  RenderCoreDevice& operator=(const RenderCoreDevice&) = delete;

  /// Builds everything; a window of type kNone gets an offscreen target of
  /// width x height (0: 1280x720); for a window 0 means its own size.
  bool Initialize(const NativeWindowInfo& window, bool forceWarp, const RenderGpuPreference* preference,
                  std::uint32_t width = 0, std::uint32_t height = 0);
  /// Waits for the GPU and releases everything; safe on a partly built object.
  void Shutdown();
  /// (Re)takes the frame buffers of the swap chain.
  bool CreateRenderTargetViews();
  /// Resizes the frame buffers to exactly this size; `rebuild` makes new
  /// buffers even when the size is already right (an out-of-date chain).
  bool ResizeBackBuffers(std::uint32_t width, std::uint32_t height, bool rebuild = false);
  /// Present mode for vertical sync on or off; new buffers when it changes.
  bool SetVsync(bool on);
  /// What Initialize logs of the window (read on the window's thread, as
  /// Initialize may run on a worker).
  struct WindowState {
    int client_width = 0, client_height = 0;
    bool screen_known = false;
    int screen_width = 0, screen_height = 0, refresh_hz = 0;
  };
  static WindowState ReadWindowState(const PlatformWindow* window);
  void SetInitialWindowState(const WindowState& state) { m_initial_window = state; }
  /// A Vulkan instance made ahead of Initialize (null: Initialize makes one).
  void AdoptFactory(std::unique_ptr<GpuFactory> factory) { m_factory = std::move(factory); }
  /// A device made ahead of Initialize on the adapter the default choice
  /// takes, before the window and the settings exist.
  struct EarlyDevice {
    std::unique_ptr<GpuDevice> device;
    GpuAdapterDesc adapter;
  };
  /// Makes the device that Initialize would make with the default adapter
  /// choice (none under TORVEX_D3D12_DEBUG, whose instance is another).
  static EarlyDevice MakeEarlyDevice(GpuFactory* factory, bool force_warp);
  /// Initialize uses it when it picks the same adapter, else drops it. It
  /// must come from the adopted factory.
  void AdoptEarlyDevice(EarlyDevice early) { m_early = std::move(early); }
  /// The window whose client size later log lines report (main thread);
  /// null offscreen. Not owned.
  void SetPlatformWindow(const PlatformWindow* window) { m_platform_window = window; }
  /// Signals the next fence value; 0 on failure. Any thread.
  std::uint64_t SignalFence();
  /// Waits (at most 2000 ms) until the GPU has done everything submitted.
  void WaitForGpu();
  std::uint64_t GetCompletedFenceValue() const;

  GpuDevice* Device() const { return m_device.get(); }
  GpuSwapChain* SwapChain() const { return m_swap_chain.get(); }
  GpuDescriptorHeap* SrvHeap() const { return m_srv_heap.get(); }
  GpuDescriptorHeap* SamplerHeap() const { return m_sampler_heap.get(); }
  GpuTexture* BackBuffer(std::uint32_t index) const;
  std::uint32_t BackBufferCount() const { return static_cast<std::uint32_t>(m_back_buffers.size()); }
  const NativeWindowInfo& Window() const { return m_window; }
  bool IsOffscreen() const { return m_window.type == NativeWindowInfo::Type::kNone; }
  bool UsingWarp() const { return m_using_warp; }
  bool TearingSupported() const { return m_tearing_supported; }
  const std::string& AdapterName() const { return m_adapter_name; }
  /// Validation messages since this device was made (0 without the layer).
  std::uint32_t ValidationMessageCount() const;
  /// Writes the device's pipeline cache beside the shader cache when it has
  /// grown since it was read or last written, so the next start skips
  /// building those pipelines. False when nothing was written.
  bool StorePipelineCache();

 private:
  bool InitializeImpl(const NativeWindowInfo& window, bool forceWarp, const RenderGpuPreference* preference,
                      std::uint32_t width, std::uint32_t height);
  void RecordAdapter(const GpuAdapterDesc& desc, const char* label);
  /// The early device when it was made on `adapter`, else a new one.
  GpuResult CreateDeviceOn(const GpuAdapterDesc& adapter);
  /// Starts the device's pipeline cache from the file an earlier run wrote.
  void LoadPipelineCache();
  /// The window's client size, or the frame buffers' size without a window.
  void ClientSize(long* width, long* height) const;

  std::unique_ptr<GpuFactory> m_factory;
  EarlyDevice m_early;
  std::unique_ptr<GpuDevice> m_device;
  std::unique_ptr<GpuSwapChain> m_swap_chain;
  std::unique_ptr<GpuDescriptorHeap> m_srv_heap;
  std::unique_ptr<GpuDescriptorHeap> m_sampler_heap;
  std::vector<GpuTexture*> m_back_buffers;
  std::unique_ptr<GpuFence> m_fence;
  std::uint64_t m_fence_value = 0;
  mutable std::mutex m_fence_mutex;
  NativeWindowInfo m_window;
  const PlatformWindow* m_platform_window = nullptr;
  WindowState m_initial_window;
  bool m_vsync = true;
  bool m_using_warp = false;
  bool m_tearing_supported = false;
  std::string m_adapter_name;
  std::size_t m_pipeline_cache_bytes = 0;  ///< size of the cache as last read or written
};

/// Names of the hardware adapters that can run the renderer, for the GPU
/// choice of the start-up settings (no repeats, enumeration order).
std::vector<std::string> ListD3D12AdapterNames();

}  // namespace torvex
