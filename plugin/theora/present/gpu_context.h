// The window output of one playing movie on the GPU layer: device, one
// command list, a fence, and a two-buffer swap chain on the target window
// (or offscreen images when the window asks for no surface). One frame is
// in flight at most: Present waits for the frame it queued. All operations
// but RequestStop run on one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/gpu.h"

namespace veltheora {

class TargetWindow;

// The movie's device, commands and swap chain, here on Vulkan through the GPU layer.
class Dx12Context final {
 public:
  Dx12Context() = default;
  ~Dx12Context();
  Dx12Context(const Dx12Context&) = delete;
  Dx12Context& operator=(const Dx12Context&) = delete;

  bool Initialize(TargetWindow* window, int width, int height);
  /// Hardware adapters first, the software rasteriser last.
  bool CreateDevice();
  bool CreateCommands();
  bool CreateSwapChain(TargetWindow* window, int width, int height);
  bool CreateRenderTargets();
  /// Opens the command list on the current back buffer, cleared.
  bool BeginFrame();
  /// The current back buffer (the target of this frame's drawing).
  torvex::GpuTexture* GetCurrentRtv();
  torvex::GpuTexture* GetCurrentBackBuffer() { return GetCurrentRtv(); }
  bool EndFrame();
  void Present();
  void WaitGpu();
  bool Resize(int width, int height);
  /// Replaces device and command objects (after a device loss); the swap
  /// chain is made again on the new device.
  bool RecreateDevice();
  bool CreateDeviceWithWARP();
  void ReleaseAll();
  /// Any thread: ends a fence wait within one slice; later presents do nothing.
  void RequestStop();
  void Shutdown();

  torvex::GpuDevice* device() const { return device_.get(); }
  torvex::GpuCommandList* commandList() const { return commandList_.get(); }
  torvex::GpuSwapChain* swapChain() const { return swapChain_.get(); }
  std::uint32_t backBufferIndex() const { return backBufferIndex_; }
  bool closed() const { return closed_.load(); }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  /// Signals the next fence value and waits for it in slices.
  void SignalAndWait(const char* stopLine, const char* timeoutLine, bool reportUnexpected);
  bool RebuildOutput();

  std::unique_ptr<torvex::GpuDevice> device_;
  std::unique_ptr<torvex::GpuSwapChain> swapChain_;
  std::unique_ptr<torvex::GpuCommandList> commandList_;
  bool listOpen_ = false;
  std::uint32_t backBufferIndex_ = 0;
  std::unique_ptr<torvex::GpuFence> fence_;
  std::uint64_t nextFenceValue_ = 0;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> closed_{false};
  TargetWindow* window_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace veltheora
