// The window output on the GPU layer, on lavapipe: the context's adapter
// choice and frame cycle, the uploader, the presenter's texture reuse and
// drawing (read back from an offscreen target), and the player's GPU path
// with the window fitted to the picture at start.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "plugin/theora/core/dib_surface.h"
#include "plugin/theora/player/theora_player.h"
#include "plugin/theora/present/frame_presenter.h"
#include "plugin/theora/present/gpu_context.h"
#include "test_media.h"

namespace veltheora::test {
namespace {

/// A window that asks for an offscreen target and records size changes.
class OffscreenWindow final : public TargetWindow {
 public:
  // Read through an atomic because playback may ask from another thread while the test owns the
  // window.
  bool IsWindow() const override { return alive.load(); }
  bool IsVisible() const override { return true; }
  bool GetClientSize(int* w, int* h) const override {
    *w = clientW;
    *h = clientH;
    return true;
  }
  // The count lets the player test prove that no frame took the CPU blit path.
  bool StretchBlit(const std::uint8_t*, int, int, int, int, int, int, int, bool) override {
    ++blits;
    return true;
  }
  void BlendOverlay(const std::uint8_t*, int, int, int) override {}
  // The kNone type together with this platform name is how the window requests a target without a
  // real surface behind it.
  bool GetNativeWindow(torvex::NativeWindowInfo* info) const override {
    info->type = torvex::NativeWindowInfo::Type::kNone;
    info->platform_name = "offscreen";
    return true;
  }
  // With frame off the call fails and leaves the outputs untouched, which drives the player into
  // its raw size fallback. Otherwise the outer size is the client size plus 8 x 30.
  bool AdjustWindowSize(int cw, int ch, int* ow, int* oh) const override {
    if (!frame) return false;
    *ow = cw + 8;
    *oh = ch + 30;
    return true;
  }
  bool SetWindowSize(int w, int h) override {
    // The frame takes 8 x 30 pixels of the outer size.
    clientW = frame ? w - 8 : w;
    // The reverse of AdjustWindowSize: an outer height of 270 gives 240 back. Without a frame the
    // outer and client sizes are the same, so both modes end with the requested client area.
    clientH = frame ? h - 30 : h;
    return true;
  }
  std::atomic<bool> alive{true};
  bool frame = true;
  int clientW = 64;
  int clientH = 32;
  int blits = 0;
};

/// A 32-bit surface with four coloured quadrants: top left red, top right
/// green, bottom left blue, bottom right white (B, G, R, A bytes).
void FillQuadrants(DibSurface* s, int w, int h) {
  // A failed ASSERT leaves only this helper, which is why it returns void; the calling test
  // carries on.
  ASSERT_TRUE(s->Create(w, h, 32));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Rows are stepped by the surface's stride and not by w x 4, since a surface may be wider in
      // memory than its picture.
      std::uint8_t* p = s->bits() + static_cast<std::size_t>(y) * s->stride + x * 4;
      const bool right = x >= w / 2;
      const bool bottom = y >= h / 2;
      // Blue is set in the bottom half, green in the right half, and red in the top left and
      // bottom right. The bottom right quadrant has all three and so becomes white. Each corner
      // differs, which reveals a flipped or mirrored picture as well as swapped channels.
      p[0] = bottom ? 255 : 0;
      p[1] = (right && !bottom) || (right && bottom) ? 255 : 0;
      p[2] = (!right && !bottom) || (right && bottom) ? 255 : 0;
      p[3] = 255;
    }
  }
}

// Expects tightly packed rows of width x 4 bytes and does not check bounds, so callers verify the
// buffer size first. The bytes come back as ints, which makes a failed comparison print numbers.
std::vector<int> Pixel(const std::vector<std::uint8_t>& px, int width, int x, int y) {
  const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// The presenter holds a pointer to the context, so the member order matters: the context is built
// first and destroyed last.
struct Frame {
  Dx12Context context;
  Dx12Presenter presenter{&context};
};

/// Draws the surface over a target of the window's size and reads the
/// back buffer back (B, G, R, A rows).
std::vector<std::uint8_t> DrawAndRead(Frame* f, const DibSurface& surface, int w, int h) {
  // The upload and the draw are both recorded into the command list, so the frame must be open
  // before either of them.
  EXPECT_TRUE(f->context.BeginFrame());
  EXPECT_TRUE(f->presenter.EnsureTextureFrom(f->context.device(), f->context.commandList(), &surface));
  // Fetched while the frame is open and kept, so the read below refers to the same back buffer
  // that was drawn.
  torvex::GpuTexture* target = f->context.GetCurrentRtv();
  f->presenter.Draw(f->context.commandList(), target, w, h);
  EXPECT_TRUE(f->context.EndFrame());
  // The GPU must finish before the pixels are read. The read also comes before Present, with the
  // target in its present state after EndFrame, so that it is still this frame's buffer. Failures
  // here do not stop the helper, hence the size checks on the returned vector.
  f->context.WaitGpu();
  std::vector<std::uint8_t> pixels;
  EXPECT_FALSE(torvex::GpuFailed(f->context.device()->ReadTexture(target, torvex::GpuState::kPresent, &pixels)));
  f->context.Present();
  return pixels;
}

TEST(Dx12Context, SoftwareOnlyMachineFallsBackToWarpAndRunsFrames) {
  torvex::DebugCapture capture;
  OffscreenWindow window;
  Dx12Context context;
  // Presenting before Initialize is tolerated and only logs a warning.
  context.Present();
  EXPECT_TRUE(capture.Contains("[WARN] Present: skipped (resources not ready)"));
  ASSERT_TRUE(context.Initialize(&window, 64, 32));
  // The first adapter search passes over software adapters. With only lavapipe present it finds
  // nothing, and the WARP step then accepts the software device.
  EXPECT_TRUE(capture.Contains("[INFO] Skipping software adapter"));
  EXPECT_TRUE(capture.Contains("[WARN] Falling back to WARP device"));
  EXPECT_TRUE(capture.Contains("[INFO] WARP device created successfully"));
  EXPECT_TRUE(context.device()->Adapter().software);
  EXPECT_EQ(context.swapChain()->BufferCount(), 2u);
  // Three frames with two back buffers make the cycle wrap round, so a buffer is used a second
  // time.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(context.BeginFrame());
    ASSERT_TRUE(context.EndFrame());
    context.Present();
  }
  EXPECT_EQ(context.device()->GetDeviceRemovedReason(), torvex::kGpuOk);

  capture.Clear();
  // A zero side and an unchanged size both count as success without touching the buffers; the log
  // lines are what tells the two cases apart.
  EXPECT_TRUE(context.Resize(0, 600));
  EXPECT_TRUE(capture.Contains("[WARN] Resize: ignored invalid size"));
  EXPECT_TRUE(context.Resize(64, 32));
  EXPECT_TRUE(capture.Contains("[INFO] Resize: size unchanged; skip ResizeBuffers"));
  ASSERT_TRUE(context.Resize(40, 20));
  ASSERT_TRUE(context.BeginFrame());
  // The target handed out after the resize already has the new size, so the back buffers really
  // were replaced.
  EXPECT_EQ(context.GetCurrentRtv()->Width(), 40u);
  EXPECT_EQ(context.GetCurrentRtv()->Height(), 20u);
  ASSERT_TRUE(context.EndFrame());

  // A window that went away: one warning, then silence.
  capture.Clear();
  window.alive = false;
  // Presented twice so that the search from the front and the search from the back can be
  // compared. If both find the same position the warning was written at most once, and the npos
  // check rules out that it was missing.
  context.Present();
  context.Present();
  const std::string text = capture.Text();
  EXPECT_EQ(text.find("Present: skipped (window invalid)"), text.rfind("Present: skipped (window invalid)"));
  EXPECT_NE(text.find("Present: skipped (window invalid)"), std::string::npos);
  EXPECT_TRUE(context.closed());
  // Shutdown can be repeated: the second call finds nothing left to release, and the device
  // pointer stays null.
  context.Shutdown();
  context.Shutdown();
  EXPECT_EQ(context.device(), nullptr);
}

// This window does not override GetNativeWindow, so the swap chain step has no surface to work
// with. By then the device already exists, which is why Initialize can fail and still leave
// something for Shutdown to release.
TEST(Dx12Context, WindowWithoutSurfaceFailsAndShutsDownCleanly) {
  class NoSurface final : public TargetWindow {
   public:
    bool IsWindow() const override { return true; }
    bool IsVisible() const override { return true; }
    bool GetClientSize(int*, int*) const override { return false; }
    bool StretchBlit(const std::uint8_t*, int, int, int, int, int, int, int, bool) override { return true; }
    void BlendOverlay(const std::uint8_t*, int, int, int) override {}
  } window;
  Dx12Context context;
  EXPECT_FALSE(context.Initialize(&window, 64, 32));
  EXPECT_NE(context.device(), nullptr);
  context.Shutdown();
  EXPECT_EQ(context.device(), nullptr);
}

TEST(TextureUpload, AlignedSurfaceGivesTheWholeBitmapAsTexture) {
  OffscreenWindow window;
  Frame f;
  ASSERT_TRUE(f.context.Initialize(&window, 64, 32));
  DibSurface surface;
  // The last argument is the alignment: 100 x 50 is rounded up to 112 x 64, and a row takes 112 x
  // 4 = 448 bytes.
  ASSERT_TRUE(surface.Ensure(100, 50, 32, 16));
  EXPECT_EQ(surface.stride, 448);
  // The uploader records its copy into the context's command list, so a frame has to be open
  // first.
  ASSERT_TRUE(f.context.BeginFrame());
  torvex::GpuTexturePtr texture;
  TextureUploader uploader;
  {
    torvex::DebugCapture capture;
    ASSERT_TRUE(uploader.UploadToD3D12Texture(f.context.device(), f.context.commandList(), &surface, &texture));
    EXPECT_TRUE(capture.Contains("[INFO] UploadToD3D12Texture: surface size = 112x64, bpp=32, stride=448"));
    EXPECT_TRUE(capture.Contains("[INFO] FormatSupport: TEX2D=1, SRV=1"));
  }
  // The texture covers the rounded bitmap, not the logical 100 x 50.
  EXPECT_EQ(texture->Width(), 112u);
  EXPECT_EQ(texture->Height(), 64u);
  EXPECT_EQ(texture->Format(), torvex::GpuFormat::kB8G8R8A8Unorm);
  ASSERT_TRUE(f.context.EndFrame());
  // Waits until the copy has run before the test moves on, so the GPU is no longer using the
  // texture or its upload buffer.
  f.context.WaitGpu();

  // An uploader its owner disabled touches nothing.
  torvex::DebugCapture capture;
  uploader.enabled = false;
  torvex::GpuTexturePtr none;
  EXPECT_FALSE(uploader.UploadToD3D12Texture(f.context.device(), f.context.commandList(), &surface, &none));
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(capture.Contains("[INFO] UploadToD3D12Texture: DX12 disabled by owner, skipping upload"));
  // The presenter has an uploader of its own, separate from the local one above, and it needs its
  // own switch.
  f.presenter.uploader().enabled = false;
  ASSERT_TRUE(f.presenter.Create(f.context.device()));
  EXPECT_FALSE(f.presenter.EnsureTextureFrom(f.context.device(), f.context.commandList(), &surface));
  // A removed reason of zero shows that the device is still working and that the failure came from
  // the uploader alone.
  EXPECT_TRUE(capture.Contains("UploadToD3D12Texture failed, devRemovedReason=0x00000000"));
  f.presenter.ReleaseResources();
}

/// A device that passes everything to a real one, failing texture or
/// buffer creation on request.
class FlakyDevice final : public torvex::GpuDevice {
 public:
  // Keeps a plain pointer and does not own the device, so the real one must outlive this wrapper.
  explicit FlakyDevice(torvex::GpuDevice* real) : real_(real) {}
  // Each counter is the number of coming calls to fail. Every injected failure uses one up, and at
  // zero the calls go through to the real device again.
  int failTextures = 0;
  int failBuffers = 0;
  const torvex::GpuAdapterDesc& Adapter() const override { return real_->Adapter(); }
  torvex::GpuResult GetDeviceRemovedReason() const override { return real_->GetDeviceRemovedReason(); }
  torvex::GpuResult CreateTexture(const torvex::GpuTextureDesc& d, torvex::GpuTexturePtr* out) override {
    if (failTextures > 0) {
      --failTextures;
      // The same code reappears in the log as hr=0x8007000E, which lets the test connect the
      // message to this failure.
      return static_cast<torvex::GpuResult>(0x8007000Eu);
    }
    return real_->CreateTexture(d, out);
  }
  std::uint32_t CheckMultisampleQualityLevels(torvex::GpuFormat f, std::uint32_t n) const override {
    return real_->CheckMultisampleQualityLevels(f, n);
  }
  torvex::GpuResult CreateBuffer(torvex::GpuBufferKind k, std::uint64_t size, torvex::GpuBufferPtr* out) override {
    if (failBuffers > 0) {
      --failBuffers;
      return static_cast<torvex::GpuResult>(0x8007000Eu);
    }
    return real_->CreateBuffer(k, size, out);
  }
  // Forwarded without a failure switch, so an upload can be made to fail only while its texture or
  // buffer is being created.
  torvex::GpuResult UploadTexture(torvex::GpuTexture* t, torvex::GpuState s, const void* p, std::uint32_t stride,
                                  torvex::GpuState f) override {
    return real_->UploadTexture(t, s, p, stride, f);
  }
  torvex::GpuResult ReadTexture(torvex::GpuTexture* t, torvex::GpuState s, std::vector<std::uint8_t>* p) override {
    return real_->ReadTexture(t, s, p);
  }
  torvex::GpuResult CreateDescriptorHeap(torvex::GpuHeapKind k, std::uint32_t n,
                                         std::unique_ptr<torvex::GpuDescriptorHeap>* out) override {
    return real_->CreateDescriptorHeap(k, n, out);
  }
  torvex::GpuResult CreateRootSignature(const torvex::GpuRootSignatureDesc& d,
                                        std::unique_ptr<torvex::GpuRootSignature>* out, std::string* e) override {
    return real_->CreateRootSignature(d, out, e);
  }
  torvex::GpuResult CreatePipelineState(const torvex::GpuPipelineDesc& d,
                                        std::unique_ptr<torvex::GpuPipelineState>* out) override {
    return real_->CreatePipelineState(d, out);
  }
  torvex::GpuResult CreateCommandList(std::unique_ptr<torvex::GpuCommandList>* out) override {
    return real_->CreateCommandList(out);
  }
  torvex::GpuResult CreateFence(std::uint64_t v, std::unique_ptr<torvex::GpuFence>* out) override {
    return real_->CreateFence(v, out);
  }
  // Work submitted through the wrapper reaches the real queue, so lists created by the real device
  // can be used with either object.
  torvex::GpuResult ExecuteCommandLists(torvex::GpuCommandList* const* l, std::uint32_t n) override {
    return real_->ExecuteCommandLists(l, n);
  }
  torvex::GpuResult Signal(torvex::GpuFence* f, std::uint64_t v) override { return real_->Signal(f, v); }
  void WaitIdle() override { real_->WaitIdle(); }
  torvex::GpuResult CreateSwapChain(const torvex::NativeWindowInfo& w, const torvex::GpuSwapChainDesc& d,
                                    std::unique_ptr<torvex::GpuSwapChain>* out) override {
    return real_->CreateSwapChain(w, d, out);
  }
  torvex::GpuResult CreateOffscreenSwapChain(const torvex::GpuSwapChainDesc& d, torvex::GpuFormat f,
                                             std::unique_ptr<torvex::GpuSwapChain>* out) override {
    return real_->CreateOffscreenSwapChain(d, f, out);
  }
  std::uint64_t SubmissionCount() const override { return real_->SubmissionCount(); }
  std::uint32_t ValidationMessageCount() const override { return real_->ValidationMessageCount(); }
  std::vector<std::uint8_t> PipelineCacheData() const override { return real_->PipelineCacheData(); }
  bool LoadPipelineCache(const std::vector<std::uint8_t>& data) override { return real_->LoadPipelineCache(data); }

 private:
  torvex::GpuDevice* real_;
};

TEST(TextureUpload, RepeatedFailuresWarnAndUploadBuffersGetTwoAttempts) {
  OffscreenWindow window;
  Frame f;
  ASSERT_TRUE(f.context.Initialize(&window, 16, 16));
  // Wraps the context's own device, so the real command list below can record resources that were
  // created through the wrapper.
  FlakyDevice device(f.context.device());
  DibSurface surface;
  FillQuadrants(&surface, 4, 4);
  TextureUploader uploader;
  torvex::GpuTexturePtr texture;
  ASSERT_TRUE(f.context.BeginFrame());
  torvex::GpuCommandList* list = f.context.commandList();
  torvex::DebugCapture capture;
  const std::string repeated = "[WARN] DX12 upload failed repeatedly; recommend device recreate or fallback";
  // Exactly as many failures as loop passes. The capture is not cleared in between, so the
  // comparison with i == 4 also shows that the repeated failure warning was absent after the first
  // three.
  device.failTextures = 4;
  for (int i = 1; i <= 4; ++i) {
    EXPECT_FALSE(uploader.UploadToD3D12Texture(&device, list, &surface, &texture));
    EXPECT_EQ(uploader.consecutiveFailures, i);
    EXPECT_EQ(capture.Contains(repeated), i == 4) << i;
  }
  EXPECT_TRUE(capture.Contains("[ERROR] CreateCommittedResource failed, hr=0x8007000E, reason=0x00000000"));
  // The injected failures are used up, so this upload works and sets the failure count back to 0.
  ASSERT_TRUE(uploader.UploadToD3D12Texture(&device, list, &surface, &texture));
  EXPECT_EQ(uploader.consecutiveFailures, 0);

  capture.Clear();
  // One failing buffer costs only the first attempt: the second attempt inside the same call
  // succeeds, so the upload as a whole does too.
  device.failBuffers = 1;
  EXPECT_TRUE(uploader.UploadToD3D12Texture(&device, list, &surface, &texture));
  EXPECT_TRUE(capture.Contains("[WARN] Upload heap creation attempt 1 failed, hr=0x8007000E"));
  EXPECT_FALSE(capture.Contains("attempt 2"));
  // Two failures use up both attempts. The upload then fails, although texture creation has
  // nothing wrong with it.
  device.failBuffers = 2;
  EXPECT_FALSE(uploader.UploadToD3D12Texture(&device, list, &surface, &texture));
  EXPECT_TRUE(capture.Contains("[WARN] Upload heap creation attempt 2 failed, hr=0x8007000E"));
  EXPECT_TRUE(capture.Contains("[ERROR] Upload heap creation failed permanently, hr=0x8007000E"));
  // The list, which names buffers already dropped, is never run.
}

TEST(Dx12Presenter, QuadrantsReadBackUprightAndTheTextureIsReused) {
  OffscreenWindow window;
  Frame f;
  ASSERT_TRUE(f.context.Initialize(&window, 32, 32));
  torvex::DebugCapture capture;
  f.presenter.SetScaleMode(0);  // before Create: only stored
  EXPECT_FALSE(capture.Contains("SetScaleMode"));
  ASSERT_TRUE(f.presenter.Create(f.context.device()));
  EXPECT_TRUE(capture.Contains("[INFO] Dx12Presenter::Create: success"));
  // Create leaves the mode at 1, so the 0 stored beforehand does not survive it. That is why
  // setting 1 next is silent and setting 0 counts as a change.
  EXPECT_EQ(f.presenter.scaleMode(), 1);
  capture.Clear();
  f.presenter.SetScaleMode(1);
  EXPECT_FALSE(capture.Contains("SetScaleMode"));
  f.presenter.SetScaleMode(0);
  EXPECT_TRUE(capture.Contains("[INFO] SetScaleMode: sampler updated immediately"));

  DibSurface surface;
  FillQuadrants(&surface, 16, 16);
  // The 16 x 16 picture is doubled to 32 x 32, which puts the borders between the quadrants at 16.
  // The probes at 4 and 27 lie well away from there, so filtering cannot mix two colours into
  // them.
  std::vector<std::uint8_t> px = DrawAndRead(&f, surface, 32, 32);
  ASSERT_EQ(px.size(), 32u * 32 * 4);
  // Captures px by reference, so the same helper reads the new picture after each later
  // DrawAndRead assigns to px.
  const auto at = [&](int x, int y) {
    const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * 32 + x) * 4];
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(at(4, 4), (std::vector<int>{0, 0, 255, 255}));       // red, top left
  EXPECT_EQ(at(27, 4), (std::vector<int>{0, 255, 0, 255}));      // green, top right
  EXPECT_EQ(at(4, 27), (std::vector<int>{255, 0, 0, 255}));      // blue, bottom left
  EXPECT_EQ(at(27, 27), (std::vector<int>{255, 255, 255, 255}));  // white, bottom right
  EXPECT_TRUE(capture.Contains("[INFO] EnsureTextureFrom: SRV created successfully"));
  // Kept only to compare addresses later: an equal pointer shows the texture object was reused,
  // while the log line alone would only claim it.
  const torvex::GpuTexture* first = f.presenter.texture().get();

  // Same size: the texture is kept and refreshed with the new pixels.
  capture.Clear();
  // Changes just the blue byte. The top left quadrant was pure red with blue 0, so reading 77
  // there proves that the reused texture received new pixels.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) surface.bits()[y * surface.stride + x * 4 + 0] = 77;
  }
  px = DrawAndRead(&f, surface, 32, 32);
  ASSERT_EQ(px.size(), 32u * 32 * 4);
  EXPECT_TRUE(capture.Contains("[INFO] EnsureTextureFrom: reuse existing texture"));
  EXPECT_EQ(f.presenter.texture().get(), first);
  EXPECT_EQ(at(4, 4)[0], 77);

  // Another size: a new texture and view.
  capture.Clear();
  // Recreates the same surface object at 8 x 4, so the size, not a different surface, makes the
  // presenter replace its texture.
  FillQuadrants(&surface, 8, 4);
  px = DrawAndRead(&f, surface, 32, 32);
  ASSERT_EQ(px.size(), 32u * 32 * 4);
  EXPECT_TRUE(capture.Contains("[INFO] EnsureTextureFrom: recreate texture (size/format change)"));
  EXPECT_EQ(f.presenter.texture()->Width(), 8u);
  // The picture fills the whole target without keeping its shape. At its own 2:1 ratio it would
  // cover only rows 8 to 23 of the 32, and this probe in row 27 would miss it.
  EXPECT_EQ(at(27, 27), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(f.context.device()->GetDeviceRemovedReason(), torvex::kGpuOk);
  f.presenter.ReleaseResources();
}

TEST(Dx12Presenter, DrawRefusalsAndCompileErrors) {
  OffscreenWindow window;
  Frame f;
  ASSERT_TRUE(f.context.Initialize(&window, 16, 16));
  ASSERT_TRUE(f.presenter.Create(f.context.device()));
  torvex::DebugCapture capture;
  // A null surface is turned away before any recovery step starts, so the log stays empty.
  EXPECT_FALSE(f.presenter.TryEnsureTextureWithRecovery(nullptr));
  EXPECT_EQ(capture.Text(), "");
  ASSERT_TRUE(f.context.BeginFrame());
  // The missing texture is noticed before the begin message is logged, unlike the invalid size
  // below.
  f.presenter.Draw(f.context.commandList(), f.context.GetCurrentRtv(), 16, 16);
  EXPECT_TRUE(capture.Contains("[WARN] Draw: texture not set, skipping draw"));
  EXPECT_FALSE(capture.Contains("Draw: begin"));
  DibSurface surface;
  FillQuadrants(&surface, 4, 4);
  // A texture has to be set first, or the next draw would stop at the texture check and never
  // reach the size check.
  ASSERT_TRUE(f.presenter.EnsureTextureFrom(f.context.device(), f.context.commandList(), &surface));
  capture.Clear();
  f.presenter.Draw(f.context.commandList(), f.context.GetCurrentRtv(), 0, 16);
  EXPECT_EQ(capture.Text(), "[INFO] Draw: begin\n[WARN] Draw: invalid size, skipping draw\n");
  // The frame is still closed and presented although both draws were skipped, so a refused draw
  // does not block the frame cycle.
  ASSERT_TRUE(f.context.EndFrame());
  f.context.Present();

  capture.Clear();
  std::vector<std::uint32_t> code;
  EXPECT_FALSE(f.presenter.CompileShader("PS", "float4 PSMain() : SV_TARGET { return undefined_name; }", "PSMain",
                                         "ps_5_0", &code));
  const std::string text = capture.Text();
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // log begins with the error line. The compiler's own message, which names the undeclared
  // identifier, follows it.
  EXPECT_EQ(text.rfind("[ERROR] D3DCompile failed (PS) hr=0x80004005\n", 0), 0u) << text;
  EXPECT_NE(text.find("undefined_name"), std::string::npos);
  EXPECT_TRUE(code.empty());
  f.presenter.ReleaseResources();
}

TEST(Dx12Presenter, RecoveryReplacesTheDeviceAndDrawsAgain) {
  OffscreenWindow window;
  Frame f;
  ASSERT_TRUE(f.context.Initialize(&window, 16, 16));
  ASSERT_TRUE(f.presenter.Create(f.context.device()));
  DibSurface surface;
  FillQuadrants(&surface, 4, 4);
  // The frame is open before recovery starts, because each attempt tries to record an upload.
  ASSERT_TRUE(f.context.BeginFrame());
  // An uploader that refuses every texture: each recovery step fails.
  f.presenter.uploader().enabled = false;
  torvex::DebugCapture capture;
  // The steps run in a fixed order: the current device, a recreated device, then WARP. The
  // disabled uploader makes all three fail although both device replacements succeed.
  EXPECT_FALSE(f.presenter.TryEnsureTextureWithRecovery(&surface));
  const std::string text = capture.Text();
  std::size_t at = 0;
  for (const char* line :
       {"[WARN] TryEnsureTextureWithRecovery: initial EnsureTextureFrom failed, GetDeviceRemovedReason=0x00000000",
        "[INFO] TryEnsureTextureWithRecovery: attempting device recreate", "[INFO] Dx12Context::RecreateDevice: success",
        "[WARN] TryEnsureTextureWithRecovery: EnsureTextureFrom still failed after recreate",
        "[INFO] TryEnsureTextureWithRecovery: attempting WARP fallback", "[INFO] CreateDeviceWithWARP: success",
        "[ERROR] TryEnsureTextureWithRecovery: EnsureTextureFrom failed even on WARP",
        "[ERROR] TryEnsureTextureWithRecovery: all recovery attempts failed"}) {
    // Each search starts at the previous hit, so the messages must appear in the listed order and
    // not merely somewhere in the log.
    at = text.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << text;
  }
  // The context and presenter live on the new device: a frame draws again.
  ASSERT_TRUE(f.context.EndFrame());
  // Finishing the frame that was open during recovery leaves the context ready for the new frame
  // that DrawAndRead begins.
  f.context.Present();
  f.presenter.uploader().enabled = true;
  const std::vector<std::uint8_t> px = DrawAndRead(&f, surface, 16, 16);
  ASSERT_EQ(px.size(), 16u * 16 * 4);
  // The 4 x 4 surface is enlarged four times, so the red quadrant covers the first 8 pixels each
  // way and (2, 2) lies inside it.
  EXPECT_EQ(Pixel(px, 16, 2, 2), (std::vector<int>{0, 0, 255, 255}));
  f.presenter.ReleaseResources();
}

TEST(TheoraPlayerGpu, StartFitsTheWindowAndPresentsThroughTheGpu) {
  TempDir dir;
  torvex::testing::OggTheoraMovie movie;
  movie.width = 320;
  movie.height = 240;
  movie.frames = 45;
  const std::string path = dir.File("gpu.ogv");
  WriteBytes(path, torvex::testing::WriteOggTheoraMovie(movie));
  for (const bool frame : {true, false}) {
    SCOPED_TRACE(frame ? "frame known" : "frame unknown");
    // The capture and the window are declared before the player and are therefore destroyed after
    // it, so both remain valid while the player shuts down.
    torvex::DebugCapture capture;
    OffscreenWindow window;
    window.frame = frame;
    TheoraPlayer player;
    ASSERT_TRUE(player.Load(torvex::Utf8ToWide(path), 0, 0));
    ASSERT_TRUE(player.Start(&window, 0, 0, 64, 32, 1, false));
    if (frame) {
      // The outer size is the 320 x 240 movie plus the 8 x 30 frame. When the frame is unknown,
      // the movie size itself is used as the outer size.
      EXPECT_TRUE(capture.Contains("[INFO] Window resized to match movie resolution: 328x270"));
    } else {
      EXPECT_TRUE(capture.Contains("[WARN] AdjustWindowRectEx failed, fallback to raw size"));
    }
    EXPECT_TRUE(capture.Contains("[INFO] Client area updated: 320x240"));
    EXPECT_EQ(player.targetWidth_.load(), 320);
    EXPECT_TRUE(capture.Contains("[INFO] DX12 path enabled"));
    EXPECT_TRUE(player.useDx12());
    // The resize is made while playback is running, so it has to work together with the frames
    // being presented.
    EXPECT_TRUE(player.OnResize(200, 100));
    EXPECT_TRUE(capture.Contains("[INFO] Dx12Context resized successfully"));
    // A zero width is ignored by the context but still reported as success, and the player stays
    // on the GPU path.
    EXPECT_TRUE(player.OnResize(0, 100));
    EXPECT_TRUE(capture.Contains("[WARN] Resize: ignored invalid size"));
    EXPECT_TRUE(player.useDx12());
    // A frame step while paused draws through the GPU as well.
    ASSERT_TRUE(player.SetPaused(true));
    // Without this pause a frame already in progress could raise the index after it was read, and
    // the comparison with before + 1 would fail by chance.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the iteration under way ends
    const std::int64_t before = player.frameIndex();
    ASSERT_TRUE(player.StepFrame());
    EXPECT_EQ(player.frameIndex(), before + 1);
    EXPECT_FALSE(capture.Contains("GDI frame rendered"));
    ASSERT_TRUE(player.SetPaused(false));
    // The deadline turns a playback that never ends into a failed index check instead of a test
    // that hangs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (player.IsPlaying() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // All 45 frames are counted, including the one shown by StepFrame during the pause.
    EXPECT_EQ(player.frameIndex(), 45);
    EXPECT_EQ(window.blits, 0);
    EXPECT_TRUE(capture.Contains("[INFO] EnsureTextureFrom: reuse existing texture"));
    // The capture has been open since before Load, so this covers loading, starting, resizing,
    // stepping and playing together.
    EXPECT_FALSE(capture.Contains("[ERROR]"));
    // Playback has already ended by itself, but the GPU objects are still held. Stop is the step
    // that releases them and takes the player off the GPU path.
    player.Stop();
    EXPECT_TRUE(capture.Contains("[INFO] DX12 resources released"));
    EXPECT_FALSE(player.useDx12());
    EXPECT_EQ(player.dx12Context(), nullptr);
  }
}

}  // namespace
}  // namespace veltheora::test
