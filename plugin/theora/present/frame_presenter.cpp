/*
 * Draws a bitmap surface onto a render target by uploading it to a texture and sampling that
 * texture over one full-viewport triangle. Create builds the descriptor heaps, sampler, root
 * signature and pipeline on a device. For a frame, TryEnsureTextureWithRecovery fills the texture
 * through the context's open command list, then Draw records the triangle that samples it. If the
 * upload fails, the recovery path rebuilds everything on a recreated device and then on a WARP
 * one. The heaps, texture and pipeline belong to one device, so they are released together and
 * made again together.
 */
#include "plugin/theora/present/frame_presenter.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/shader_compiler.h"
#include "plugin/theora/core/dib_surface.h"
#include "plugin/theora/core/library_log.h"
#include "plugin/theora/present/gpu_context.h"

namespace veltheora {

namespace {

// One triangle over the whole viewport. The texture's first row is drawn at
// the top, as the surface holds the picture top-down.
constexpr const char* kVertexSource = R"(
struct VSOut {
  float4 pos : SV_POSITION;
  float2 uv : TEXCOORD0;
};
VSOut VSMain(uint id : SV_VertexID) {
  float2 p = float2(3.0, -1.0);
  if (id == 0) p = float2(-1.0, -1.0);
  if (id == 1) p = float2(-1.0, 3.0);
  VSOut o;
  o.pos = float4(p, 0.0, 1.0);
  o.uv = float2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
  return o;
}
)";

// Registers t0 and s0 here must agree with the two tables Create puts in the root signature.
constexpr const char* kPixelSource = R"(
Texture2D gTex : register(t0);
SamplerState gSmp : register(s0);
float4 PSMain(float4 pos : SV_POSITION, float2 uv : TEXCOORD0) : SV_TARGET {
  return gTex.Sample(gSmp, uv);
}
)";

// Held while one presenter replaces its context's device.
std::mutex& RecoveryLock() {
  // A function-local static gives one mutex for the whole process, so recoveries of different
  // presenters exclude each other too.
  static std::mutex lock;
  return lock;
}

// Gives the device's removal code for a log line, or the `without` value when there is no device
// to ask.
std::uint32_t RemovedReason(torvex::GpuDevice* device, std::uint32_t without) {
  return device != nullptr ? static_cast<std::uint32_t>(device->GetDeviceRemovedReason()) : without;
}

}  // namespace

std::string Dx12Presenter::FormatHr(std::uint32_t code) { return "0x" + Hex8(code); }

// Builds the device-bound objects in dependency order and stops at the first failure, leaving the
// earlier ones in place until ReleaseResources or another Create. The texture is not made here: it
// needs a surface's size and comes with the first upload.
bool Dx12Presenter::Create(torvex::GpuDevice* device) {
  device_ = device;
  Log(kLogInfo, "Dx12Presenter::Create: begin");
  if (device == nullptr) {
    Log(kLogError, "Dx12Presenter::Create: CreateDescriptorHeap(SRV) failed hr=",
        FormatHr(static_cast<std::uint32_t>(torvex::kGpuInvalidArg)));
    return false;
  }
  srvHeap_.reset();
  torvex::GpuResult r = device->CreateDescriptorHeap(torvex::GpuHeapKind::kTextures, 1, &srvHeap_);
  if (torvex::GpuFailed(r)) {
    Log(kLogError, "Dx12Presenter::Create: CreateDescriptorHeap(SRV) failed hr=", FormatHr(r));
    return false;
  }
  samplerHeap_.reset();
  r = device->CreateDescriptorHeap(torvex::GpuHeapKind::kSamplers, 1, &samplerHeap_);
  if (torvex::GpuFailed(r)) {
    Log(kLogError, "Dx12Presenter::Create: CreateDescriptorHeap(Sampler) failed hr=", FormatHr(r));
    return false;
  }
  // Each Create goes back to linear filtering, so a caller that wants another mode has to set it
  // again afterwards, as the recovery path does.
  scaleMode_ = 1;
  CreateSampler();
  torvex::GpuRootSignatureDesc signature;
  // The order of these two entries fixes their root parameter index: texture table 0, sampler
  // table 1. Draw binds the tables by those numbers, so both places must change together.
  signature.params.push_back({torvex::GpuRootParamKind::kTextureTable, 0, 0, torvex::GpuVisibility::kPixel});
  signature.params.push_back({torvex::GpuRootParamKind::kSamplerTable, 0, 0, torvex::GpuVisibility::kPixel});
  std::string message;
  r = device->CreateRootSignature(signature, &rootSignature_, &message);
  if (torvex::GpuFailed(r)) {
    if (message.empty()) {
      Log(kLogError, "Dx12Presenter::Create: CreateRootSignature failed hr=", FormatHr(r));
    } else {
      Log(kLogError, "Dx12Presenter::Create: CreateRootSignature failed hr=", FormatHr(r), "\n", message);
    }
    return false;
  }
  std::vector<std::uint32_t> vs;
  std::vector<std::uint32_t> ps;
  if (!CompileShader("VS", kVertexSource, "VSMain", "vs_5_0", &vs) ||
      !CompileShader("PS", kPixelSource, "PSMain", "ps_5_0", &ps)) {
    return false;
  }
  torvex::GpuPipelineDesc pipeline;
  pipeline.root_signature = rootSignature_.get();
  // The description only points at the local code vectors, which must therefore stay alive until
  // CreatePipelineState has returned.
  pipeline.vertex_spirv = &vs;
  pipeline.vertex_entry = "VSMain";
  pipeline.pixel_spirv = &ps;
  pipeline.pixel_entry = "PSMain";
  // The pipeline is tied to this format, so the target handed to Draw must have it as well.
  pipeline.target_format = torvex::GpuFormat::kB8G8R8A8Unorm;
  pipelineState_.reset();
  r = device->CreatePipelineState(pipeline, &pipelineState_);
  if (torvex::GpuFailed(r)) {
    Log(kLogError, "Dx12Presenter::Create: CreateGraphicsPipelineState failed hr=", FormatHr(r));
    return false;
  }
  Log(kLogInfo, "Dx12Presenter::Create: success");
  return true;
}

// Succeeds only if the compiler reports success and also returns code; otherwise `out` stays
// empty. The logged hr is a fixed general failure code, and the useful detail is in the compiler
// messages.
bool Dx12Presenter::CompileShader(const char* label, const std::string& source, const char* entry,
                                  const char* target, std::vector<std::uint32_t>* out) {
  out->clear();
  torvex::HlslCompileResult result = torvex::CompileHlsl(source, label, entry, target, 0x8800, nullptr);
  if (result.ok && !result.spirv.empty()) {
    *out = std::move(result.spirv);
    return true;
  }
  const std::string code = Hex8(static_cast<std::uint32_t>(torvex::kGpuFail));
  if (result.messages.empty()) {
    Log(kLogError, "D3DCompile failed (", label, ") hr=0x", code);
  } else {
    Log(kLogError, "D3DCompile failed (", label, ") hr=0x", code, "\n", result.messages);
  }
  return false;
}

// Rewrites slot 0 of the existing sampler heap: mode 0 gives point filtering, any other value
// linear. Clamping keeps samples at the picture's edge from wrapping to the opposite side.
void Dx12Presenter::CreateSampler() {
  if (!samplerHeap_) return;
  torvex::GpuSamplerDesc desc;
  desc.filter = scaleMode_ != 0 ? torvex::GpuFilter::kLinear : torvex::GpuFilter::kPoint;
  desc.address = torvex::GpuAddress::kClamp;
  desc.max_anisotropy = 1;
  samplerHeap_->SetSampler(0, desc);
}

void Dx12Presenter::SetScaleMode(int mode) {
  if (mode == scaleMode_) return;
  scaleMode_ = mode;
  // With no device the mode is only stored.
  if (device_ != nullptr) {
    CreateSampler();
    Log(kLogInfo, "SetScaleMode: sampler updated immediately");
  }
}

bool Dx12Presenter::EnsureTextureFrom(torvex::GpuDevice* device, torvex::GpuCommandList* list,
                                      const DibSurface* surface) {
  Log(kLogInfo, "EnsureTextureFrom: begin");
  if (surface == nullptr || !surface->HasBitmap()) {
    Log(kLogWarn, "EnsureTextureFrom: invalid surface");
    return false;
  }
  const std::uint32_t failReason = static_cast<std::uint32_t>(torvex::kGpuFail);
  // The frame's earlier upload has run: the presenter waits for each frame.
  uploader_.ReleasePending();
  if (texture_) {
    // A texture is reused only if size and format both match. For example, a 640x480 texture
    // serves the next 640x480 surface, while a 640x360 one forces a new texture.
    if (texture_->Width() == static_cast<std::uint32_t>(surface->width) &&
        texture_->Height() == static_cast<std::uint32_t>(surface->height) && texture_->Format() == textureFormat_) {
      Log(kLogInfo, "EnsureTextureFrom: reuse existing texture");
      if (uploader_.UploadToExistingTexture(device, list, surface, this)) return true;
      Log(kLogError, "UploadToExistingTexture failed, devRemovedReason=0x", Hex8(RemovedReason(device, failReason)));
      return false;
    }
    Log(kLogInfo, "EnsureTextureFrom: recreate texture (size/format change)");
    texture_.reset();
  }
  torvex::GpuTexturePtr created;
  if (!uploader_.UploadToD3D12Texture(device, list, surface, &created) || !created) {
    Log(kLogError, "UploadToD3D12Texture failed, devRemovedReason=0x", Hex8(RemovedReason(device, failReason)));
    return false;
  }
  texture_ = std::move(created);
  Log(kLogInfo, "EnsureTextureFrom: creating SRV");
  // The view is written only when a texture is created. Reuse relies on slot 0 still pointing at
  // the same texture, so heap and texture must be dropped together.
  if (srvHeap_) srvHeap_->SetTextureView(0, texture_.get(), torvex::GpuFormat::kUnknown);
  textureFormat_ = texture_->Format();
  Log(kLogInfo, "EnsureTextureFrom: SRV created successfully");
  return true;
}

bool Dx12Presenter::TryEnsureTextureWithRecovery(const DibSurface* surface) {
  if (surface == nullptr) return false;
  torvex::GpuDevice* device = context_ != nullptr ? context_->device() : nullptr;
  torvex::GpuCommandList* list = context_ != nullptr ? context_->commandList() : nullptr;
  if (EnsureTextureFrom(device, list, surface)) return true;
  Log(kLogWarn, "TryEnsureTextureWithRecovery: initial EnsureTextureFrom failed, GetDeviceRemovedReason=0x",
      Hex8(RemovedReason(device, 0)));
  // The lock is held until the function returns, covering both recovery attempts. A thread that
  // fails to get it does not wait for it: it sleeps 20 ms, reads device and list from the context
  // again and tries a single upload.
  std::unique_lock<std::mutex> lock(RecoveryLock(), std::try_to_lock);
  if (!lock.owns_lock()) {
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    return EnsureTextureFrom(context_ != nullptr ? context_->device() : nullptr,
                             context_ != nullptr ? context_->commandList() : nullptr, surface);
  }
  // The presenter's objects belong to the old device: they go before it and
  // are made again on the new one, and the frame is opened again.
  const int mode = scaleMode_;
  const auto retryOnNewDevice = [&] {
    if (!Create(context_->device())) return false;
    SetScaleMode(mode);
    // The order matters: the command list is fetched only after BeginFrame has succeeded, and from
    // the context, because the pointers read at the top of the function belong to the replaced
    // device.
    return context_->BeginFrame() && EnsureTextureFrom(context_->device(), context_->commandList(), surface);
  };
  Log(kLogInfo, "TryEnsureTextureWithRecovery: attempting device recreate");
  ReleaseResources();
  if (context_ != nullptr && context_->RecreateDevice()) {
    if (retryOnNewDevice()) {
      Log(kLogInfo, "TryEnsureTextureWithRecovery: success after device recreate");
      return true;
    }
    Log(kLogWarn, "TryEnsureTextureWithRecovery: EnsureTextureFrom still failed after recreate");
  } else {
    Log(kLogWarn, "TryEnsureTextureWithRecovery: device recreate failed");
  }
  Log(kLogInfo, "TryEnsureTextureWithRecovery: attempting WARP fallback");
  // The failed first attempt may have left objects on the recreated device, so they are dropped
  // again before the next switch.
  ReleaseResources();
  if (context_ != nullptr && context_->CreateDeviceWithWARP()) {
    if (retryOnNewDevice()) {
      Log(kLogInfo, "TryEnsureTextureWithRecovery: success after WARP fallback");
      return true;
    }
    Log(kLogError, "TryEnsureTextureWithRecovery: EnsureTextureFrom failed even on WARP");
  } else {
    Log(kLogError, "TryEnsureTextureWithRecovery: WARP device creation failed");
  }
  Log(kLogError, "TryEnsureTextureWithRecovery: all recovery attempts failed");
  return false;
}

void Dx12Presenter::Draw(torvex::GpuCommandList* list, torvex::GpuTexture* target, int width, int height) {
  if (!texture_) {
    Log(kLogWarn, "Draw: texture not set, skipping draw");
    return;
  }
  Log(kLogInfo, "Draw: begin");
  if (width < 1 || height < 1) {
    Log(kLogWarn, "Draw: invalid size, skipping draw");
    return;
  }
  if (list == nullptr || target == nullptr) return;
  // The viewport stays inside the target's buffers.
  width = std::min<int>(width, static_cast<int>(target->Width()));
  height = std::min<int>(height, static_cast<int>(target->Height()));
  list->SetRenderTarget(target);
  if (!pipelineState_ || !rootSignature_) {
    Log(kLogError, "Draw: PSO or RootSignature is null");
    return;
  }
  try {
    list->SetPipelineState(pipelineState_.get());
    list->SetGraphicsRootSignature(rootSignature_.get());
    list->SetDescriptorHeaps(srvHeap_.get(), samplerHeap_.get());
    list->SetViewport({0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f});
    list->SetScissor({0, 0, width, height});
    // Both tables start at slot 0, where EnsureTextureFrom put the view and CreateSampler the
    // sampler.
    list->SetGraphicsRootDescriptorTable(0, 0);
    list->SetGraphicsRootDescriptorTable(1, 0);
    const float clear[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    list->ClearRenderTarget(target, clear);
    // No vertex buffer is bound: ids 0, 1 and 2 become (-1,-1), (-1,3) and (3,-1). The long edge
    // passes through (1,1), so the triangle covers the whole viewport and the rest is clipped.
    list->Draw(3, 1);
    Log(kLogInfo, "Draw: completed draw call");
  } catch (...) {
    Log(kLogError, "Draw: exception during DrawInstanced");
  }
  Log(kLogInfo, "Draw: end");
}

// Leaves scaleMode_ and context_ alone. Afterwards Draw skips for lack of a texture until Create
// and an upload have run again.
void Dx12Presenter::ReleaseResources() {
  uploader_.ReleasePending();
  texture_.reset();
  srvHeap_.reset();
  samplerHeap_.reset();
  rootSignature_.reset();
  pipelineState_.reset();
  device_ = nullptr;
}

}  // namespace veltheora
