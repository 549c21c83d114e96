/*
 * Runs the frame cycle of one output window. Setup goes device, then command list and fence, then
 * swap chain, each step needing the one before. A frame is BeginFrame, drawing recorded by others,
 * EndFrame to submit, then Present, which shows the buffer and blocks on the fence. Resizing and
 * releasing wait on the same fence first. stopRequested_ cuts those waits short, and either it or
 * closed_ turns Present into a no-op. Recovery drops the device with all that was made from it and
 * repeats the setup with the remembered window and size.
 */
#include "plugin/theora/present/gpu_context.h"

#include <chrono>

#include "plugin/theora/core/library_log.h"
#include "plugin/theora/player/target_window.h"

namespace veltheora {

namespace {

constexpr std::uint32_t kBufferCount = 2;
// The stop flag is polled between slices, so a longer slice delays a stop. At 50 ms, about a
// hundred full slices pass before the 5000 ms limit ends the wait.
constexpr std::uint32_t kWaitSliceMs = 50;
constexpr std::int64_t kWaitLimitMs = 5000;

std::unique_ptr<torvex::GpuFactory> MakeFactory() {
  std::unique_ptr<torvex::GpuFactory> factory;
  if (torvex::GpuFailed(torvex::CreateGpuFactory(false, &factory))) return nullptr;
  return factory;
}

}  // namespace

Dx12Context::~Dx12Context() { Shutdown(); }

// The && chain stops at the first step that fails and leaves the earlier objects in place until
// Shutdown. The window pointer is kept but not owned, so the window must outlive this object or
// its Shutdown. Nothing else lowers stopRequested_ again.
bool Dx12Context::Initialize(TargetWindow* window, int width, int height) {
  window_ = window;
  width_ = width;
  height_ = height;
  stopRequested_.store(false);
  closed_.store(false);
  return CreateDevice() && CreateCommands() && CreateSwapChain(window, width, height) && CreateRenderTargets();
}

bool Dx12Context::CreateDevice() {
  Log(kLogInfo, "Dx12Context::CreateDevice - start");
  std::unique_ptr<torvex::GpuFactory> factory = MakeFactory();
  if (!factory) {
    Log(kLogError, "Failed to create DXGI Factory");
    return false;
  }
  bool created = false;
  torvex::GpuAdapterDesc adapter;
  // Takes the first non-software adapter that yields a device. An adapter that fails is passed
  // over, and the loop ends when the index runs past the last one.
  for (std::uint32_t i = 0;
       factory->EnumAdapterByGpuPreference(i, torvex::GpuPreference::kUnspecified, &adapter) != torvex::kGpuNotFound;
       ++i) {
    if (adapter.software) {
      Log(kLogInfo, "Skipping software adapter");
      continue;
    }
    device_.reset();
    if (!torvex::GpuFailed(factory->CreateDevice(adapter, &device_)) && device_) {
      Log(kLogInfo, "DX12 hardware device created successfully");
      created = true;
      break;
    }
    device_.reset();
    Log(kLogWarn, "Failed to create device on this adapter, trying next...");
  }
  if (!created) {
    Log(kLogWarn, "Falling back to WARP device");
    if (torvex::GpuFailed(factory->EnumWarpAdapter(&adapter))) {
      Log(kLogError, "Failed to enumerate WARP adapter");
      return false;
    }
    if (torvex::GpuFailed(factory->CreateDevice(adapter, &device_)) || !device_) {
      device_.reset();
      Log(kLogError, "Failed to create WARP device");
      return false;
    }
    Log(kLogInfo, "WARP device created successfully");
  }
  Log(kLogInfo, "Dx12Context::CreateDevice - success");
  return true;
}

// Also serves recovery, so the old list and fence go first and listOpen_ falls with them: a frame
// left open on the old list can't be ended on the new one.
bool Dx12Context::CreateCommands() {
  if (!device_) return false;
  commandList_.reset();
  fence_.reset();
  listOpen_ = false;
  if (torvex::GpuFailed(device_->CreateCommandList(&commandList_)) || !commandList_) return false;
  if (torvex::GpuFailed(device_->CreateFence(0, &fence_)) || !fence_) return false;
  // The fence starts at 0, so the first signalled value must be 1; a wait for 0 would count as
  // finished at once.
  nextFenceValue_ = 1;
  return true;
}

bool Dx12Context::CreateSwapChain(TargetWindow* window, int width, int height) {
  if (!device_ || window == nullptr || width <= 0 || height <= 0) return false;
  torvex::NativeWindowInfo info;
  if (!window->GetNativeWindow(&info)) return false;
  torvex::GpuSwapChainDesc desc;
  desc.width = static_cast<std::uint32_t>(width);
  desc.height = static_cast<std::uint32_t>(height);
  desc.buffer_count = kBufferCount;
  desc.vsync = true;
  swapChain_.reset();
  // A window without a native surface gets offscreen images, whose format has to be named here.
  // Either way the old chain is already released, so the window isn't asked to carry two.
  const torvex::GpuResult r =
      info.type == torvex::NativeWindowInfo::Type::kNone
          ? device_->CreateOffscreenSwapChain(desc, torvex::GpuFormat::kB8G8R8A8Unorm, &swapChain_)
          : device_->CreateSwapChain(info, desc, &swapChain_);
  if (torvex::GpuFailed(r) || !swapChain_) {
    swapChain_.reset();
    return false;
  }
  backBufferIndex_ = swapChain_->GetCurrentBackBufferIndex();
  for (std::uint32_t i = 0; i < kBufferCount && i < swapChain_->BufferCount(); ++i) {
    if (swapChain_->GetBuffer(i) == nullptr) {
      Log(kLogError, "Failed to get swapchain buffer");
      return false;
    }
  }
  return true;
}

bool Dx12Context::CreateRenderTargets() {
  // The layer renders straight into the swap chain's buffers: no views to make.
  return swapChain_ != nullptr && swapChain_->BufferCount() > 0;
}

torvex::GpuTexture* Dx12Context::GetCurrentRtv() {
  return swapChain_ ? swapChain_->GetBuffer(backBufferIndex_) : nullptr;
}

// The index is read again because the chain picks the next buffer. The barrier must come before
// the clear, which needs the buffer in the render target state.
bool Dx12Context::BeginFrame() {
  if (!swapChain_ || !commandList_) return false;
  backBufferIndex_ = swapChain_->GetCurrentBackBufferIndex();
  torvex::GpuTexture* target = GetCurrentRtv();
  if (target == nullptr || torvex::GpuFailed(commandList_->Reset())) return false;
  listOpen_ = true;
  commandList_->Transition(target, torvex::GpuState::kPresent, torvex::GpuState::kRenderTarget);
  const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  commandList_->ClearRenderTarget(target, clear);
  commandList_->SetRenderTarget(target);
  return true;
}

// Relies on backBufferIndex_ being unchanged since BeginFrame, so Present and Resize must not run
// between the two. Without an open list nothing is submitted.
bool Dx12Context::EndFrame() {
  if (!listOpen_ || !commandList_ || !device_) return false;
  if (torvex::GpuTexture* target = GetCurrentRtv()) {
    commandList_->Transition(target, torvex::GpuState::kRenderTarget, torvex::GpuState::kPresent);
  }
  // Lowered before Close, so a list that fails to close can't be ended twice; the next frame has
  // to start with BeginFrame.
  listOpen_ = false;
  if (torvex::GpuFailed(commandList_->Close())) return false;
  torvex::GpuCommandList* lists[] = {commandList_.get()};
  return !torvex::GpuFailed(device_->ExecuteCommandLists(lists, 1));
}

// Both callers check device_ and fence_ first, as this method doesn't. The value is used up even
// when Signal fails, so no value is signalled twice on one fence. It returns nothing: after a
// stop, a lost device or a time-out the GPU may still be busy.
void Dx12Context::SignalAndWait(const char* stopLine, const char* timeoutLine, bool reportUnexpected) {
  const std::uint64_t value = nextFenceValue_++;
  if (torvex::GpuFailed(device_->Signal(fence_.get(), value))) {
    if (reportUnexpected) Log(kLogWarn, "Present: fence wait unexpected result");
    return;
  }
  if (fence_->GetCompletedValue() >= value) return;
  const auto start = std::chrono::steady_clock::now();
  while (fence_->GetCompletedValue() < value) {
    if (stopRequested_.load()) {
      Log(kLogWarn, stopLine);
      return;
    }
    // A slice that ends without the signal also asks whether the device is gone, because a lost
    // device may never reach the value and would otherwise cost the full limit.
    if (!fence_->Wait(value, kWaitSliceMs) && torvex::GpuFailed(device_->GetDeviceRemovedReason())) {
      if (reportUnexpected) Log(kLogWarn, "Present: fence wait unexpected result");
      return;
    }
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The fence is read once more, so a frame that finished during the last slice isn't logged as
    // a time-out.
    if (waited > kWaitLimitMs && fence_->GetCompletedValue() < value) {
      Log(kLogWarn, timeoutLine);
      return;
    }
  }
}

void Dx12Context::Present() {
  if (closed_.load() || stopRequested_.load()) return;
  if (!swapChain_ || !device_ || !fence_) {
    Log(kLogWarn, "Present: skipped (resources not ready)");
    return;
  }
  if (window_ != nullptr && !window_->IsWindow()) {
    Log(kLogWarn, "Present: skipped (window invalid)");
    closed_.store(true);
    return;
  }
  const torvex::GpuResult r = swapChain_->Present(1);
  // An out-of-date chain is tolerated and the frame goes on to the fence wait. Other failures set
  // both flags, so later calls return at the top.
  if (torvex::GpuFailed(r) && r != torvex::kGpuOutOfDate) {
    Log(kLogError, "Present: swapchain->Present failed hr=0x", Hex8(static_cast<std::uint32_t>(r)));
    closed_.store(true);
    stopRequested_.store(true);
    return;
  }
  SignalAndWait("Present: aborted fence wait (stop requested)", "Present: fence wait timeout (>5000ms); continue",
                true);
  backBufferIndex_ = swapChain_->GetCurrentBackBufferIndex();
}

void Dx12Context::WaitGpu() {
  if (!device_ || !fence_) return;
  SignalAndWait("WaitGpu: aborted fence wait (stop requested)", "WaitGpu: fence wait timeout (>5000ms)", false);
}

// A zero or negative size counts as success and keeps the present buffers. True therefore doesn't
// mean that the chain has the requested size.
bool Dx12Context::Resize(int width, int height) {
  if (!swapChain_) return false;
  if (width <= 0 || height <= 0) {
    Log(kLogWarn, "Resize: ignored invalid size");
    return true;
  }
  if (swapChain_->Width() == static_cast<std::uint32_t>(width) &&
      swapChain_->Height() == static_cast<std::uint32_t>(height)) {
    width_ = width;
    height_ = height;
    Log(kLogInfo, "Resize: size unchanged; skip ResizeBuffers");
    return true;
  }
  // The buffers are about to be replaced, so the GPU must have finished with them.
  WaitGpu();
  const torvex::GpuResult r =
      swapChain_->ResizeBuffers(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  if (torvex::GpuFailed(r)) {
    Log(kLogError, "Resize: ResizeBuffers failed hr=0x", Hex8(static_cast<std::uint32_t>(r)));
    return false;
  }
  backBufferIndex_ = swapChain_->GetCurrentBackBufferIndex();
  for (std::uint32_t i = 0; i < swapChain_->BufferCount(); ++i) {
    if (swapChain_->GetBuffer(i) == nullptr) {
      Log(kLogError, "Resize: GetBuffer failed");
      return false;
    }
  }
  // Stored only once the new buffers are there, so after a failed resize RebuildOutput still works
  // with the last good size.
  width_ = width;
  height_ = height;
  return CreateRenderTargets();
}

bool Dx12Context::RebuildOutput() {
  // The swap chain belongs to the old device: make it again on the new one.
  return window_ != nullptr && CreateSwapChain(window_, width_, height_) && CreateRenderTargets();
}

bool Dx12Context::RecreateDevice() {
  Log(kLogInfo, "Dx12Context::RecreateDevice: begin");
  closed_.store(false);
  WaitGpu();
  ReleaseAll();
  if (!CreateDevice()) {
    Log(kLogWarn, "Dx12Context::RecreateDevice: CreateDevice failed");
    return false;
  }
  if (!CreateCommands()) {
    Log(kLogError, "Dx12Context::RecreateDevice: CreateCommands failed");
    return false;
  }
  // The result isn't passed on: true from this method covers device and commands, and the swap
  // chain may be null. BeginFrame and Present check for that.
  RebuildOutput();
  Log(kLogInfo, "Dx12Context::RecreateDevice: success");
  return true;
}

// Goes straight to the software rasteriser without trying hardware adapters, for a caller that has
// already given up on them.
bool Dx12Context::CreateDeviceWithWARP() {
  Log(kLogInfo, "Dx12Context::CreateDeviceWithWARP: begin");
  ReleaseAll();
  std::unique_ptr<torvex::GpuFactory> factory = MakeFactory();
  if (!factory) {
    Log(kLogError, "CreateDXGIFactory1 failed");
    return false;
  }
  torvex::GpuAdapterDesc adapter;
  if (torvex::GpuFailed(factory->EnumWarpAdapter(&adapter))) {
    Log(kLogError, "EnumWarpAdapter failed");
    return false;
  }
  if (torvex::GpuFailed(factory->CreateDevice(adapter, &device_)) || !device_) {
    device_.reset();
    Log(kLogError, "D3D12CreateDevice(WARP) failed");
    return false;
  }
  if (!CreateCommands()) {
    Log(kLogError, "CreateDeviceWithWARP: failed to setup queues/heaps");
    return false;
  }
  RebuildOutput();
  Log(kLogInfo, "CreateDeviceWithWARP: success");
  return true;
}

// Keeps window_, width_ and height_, which RebuildOutput needs afterwards. The objects made from
// the device are released before the device itself.
void Dx12Context::ReleaseAll() {
  WaitGpu();
  if (device_) device_->WaitIdle();
  swapChain_.reset();
  commandList_.reset();
  listOpen_ = false;
  fence_.reset();
  device_.reset();
}

void Dx12Context::RequestStop() { stopRequested_.store(true); }

// With the stop flag already up, WaitGpu gives up at its first check if the fence is behind, so
// WaitIdle below does the real waiting. A second call, as from the destructor, finds no device and
// has nothing left to release.
void Dx12Context::Shutdown() {
  stopRequested_.store(true);
  closed_.store(true);
  WaitGpu();
  window_ = nullptr;
  width_ = 0;
  height_ = 0;
  if (device_) device_->WaitIdle();
  swapChain_.reset();
  commandList_.reset();
  listOpen_ = false;
  fence_.reset();
  device_.reset();
}

}  // namespace veltheora
