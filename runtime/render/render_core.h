// The 2D compositor: owns the device, pipeline and scaler, hands out
// texture ids, keeps the system-UI sprite list with its fades and cover,
// the overlay (movie frames, message window), the screen layers and the
// screen-filter slots, draws and presents the frame, recovers from device
// loss, and captures the shown frame. One process-wide object.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/gpu.h"
#include "platform/window.h"
#include "runtime/render/screen_effect_math.h"
#include "runtime/render/shown_frame_pixels.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/render/render_device.h"
#include "runtime/render/render_scaler.h"

namespace torvex {

/// The clock of fades and transitions the render core runs (milliseconds,
/// wrapping).
std::uint32_t RenderTransitionTickMs();

/// Rows of BGRA pixels to make a texture of.
struct BgraPixelsView {
  const std::uint8_t* pixels = nullptr;
  int width = 0, height = 0, strideBytes = 0;
};

class RenderCorePipeline;
struct PipelineShaderSet;

/// One textured quad of the composed frame, in frame-buffer pixels.
struct SystemUiSprite {
  std::int32_t textureId = 0;  ///< below 1: skipped unless `command` is set
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  float opacity = 1.0f;
  std::int32_t samplerMode = 1;  ///< 0 nearest, 2 anisotropic, else linear
  std::int32_t blendMode = 0;    ///< 2 add, 3 multiply, 4 screen, 5 subtract, 6 replace, else alpha
  std::uint8_t colorAdjust = 0;
  float rotation = 0.0f;
  float offsetX = 0.0f, offsetY = 0.0f;
  std::int32_t ruleTextureId = 0;
  float ruleProgress = 0.0f, ruleVague = 0.0f;
  std::uint8_t ruleInvert = 0;
  std::int32_t maskTextureId = 0;
  std::int32_t maskMode = 0;
  float mask[6] = {};
  float colorScale = 1.0f;
  std::int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
  std::uint8_t requireSize = 0;
  std::uint8_t ignoreUiFade = 0;
  std::uint8_t aboveOverlay = 0;
  std::int32_t command = 0;  ///< 1 begin a screen-filter capture, 2 end and apply it
  std::int32_t commandArg = 0;
  std::int32_t edgeCount = 0;
  float edges[6] = {};
};

/// A plain textured rectangle in client pixels.
inline SystemUiSprite MakeSystemUiSprite(std::int32_t texture, std::int32_t x, std::int32_t y, std::int32_t width,
                                         std::int32_t height, float opacity, std::int32_t samplerMode) {
  SystemUiSprite s;
  s.textureId = texture;
  s.x = x;
  s.y = y;
  s.width = width;
  s.height = height;
  s.opacity = opacity;
  s.samplerMode = samplerMode;
  return s;
}

/// Vertical sync, frame rate and GPU preference; process-wide.
class RenderSettings final {
 public:
  static RenderSettings& Get();
  std::atomic<std::uint8_t> vsync{1};
  std::atomic<std::int32_t> targetFps{60};
  /// Waits until the next frame deadline (only after a present without vsync).
  void PaceFrame();
  void ResetPacing() { m_next_deadline_us = 0; }
  RenderGpuPreference GetGpuPreference();
  void SetGpuPreference(int mode, const std::string& name);
  /// Deadline of the next frame in microseconds of the engine clock (tests).
  std::int64_t NextDeadlineUs() const { return m_next_deadline_us; }

 private:
  std::int64_t m_next_deadline_us = 0;
  std::mutex m_mutex;
  RenderGpuPreference m_gpu;
};

/// Frame sources of the overlay: they write one frame and answer true.
using OverlayBgraSource = bool (*)(std::uint8_t* dest, std::uint32_t rowPitch, std::uint32_t* out0,
                                   std::uint32_t* out1, std::uint32_t* out2, void* user);
using OverlayI420Source = bool (*)(std::uint8_t* y, std::uint32_t yPitch, std::uint8_t* u, std::uint32_t uPitch,
                                   std::uint8_t* v, std::uint32_t vPitch, std::uint32_t* outs /*[5]*/, void* user);

/// A box filter that samples two rows and two columns per output pixel; the
/// alpha bytes of `out` are left as they are.
struct DownscaleSource {
  const std::uint8_t* pixels = nullptr;
  std::uint32_t rowPitch = 0;
};
bool DownscaleBox2x2(int srcWidth, int srcHeight, bool swapRedBlue, bool flipVertical, int outWidth, int outHeight,
                     std::vector<std::uint8_t>* out, int firstRow, int endRow, const DownscaleSource& source);

class RenderCore final : public ImageTextureSink {
 public:
  static constexpr int kUploadSlotCount = 24;

  RenderCore();
  ~RenderCore() override;
  RenderCore(const RenderCore&) = delete;
  RenderCore& operator=(const RenderCore&) = delete;

  // ---- lifecycle (state, texture table, system UI)
  /// Creates device, pipeline and scaler for the window.
  bool Initialize(PlatformWindow* window);
  /// The same without a window: frames go to offscreen buffers of this size.
  bool InitializeOffscreen(std::uint32_t width, std::uint32_t height);
  /// Initialize on a worker thread, so that the caller's other start-up
  /// steps overlap device creation and pipeline building. The first call
  /// that needs the device (textures, drawing, the getters) or
  /// FinishInitialize waits for it. Call on the main thread.
  bool InitializeAsync(PlatformWindow* window);
  /// Waits for InitializeAsync, logs the time split; false when it failed.
  bool FinishInitialize();
  /// Releases everything on the GPU; the object stays usable for Initialize.
  void Finalize();
  /// Starts compiling (or loading from the cache) the shaders on worker
  /// threads; the next Initialize takes them.
  void StartWarmUp();
  bool IsInitialized() const override;
  GpuDevice* GetD3D12Device() const;
  RenderCoreDevice* GetDevice() const;
  RenderCoreScaler* GetScaler() const;
  std::string GetAdapterDescription();
  bool IsUsingWarp() const;
  std::uint32_t GetDeviceGeneration() const { return m_device_generation.load(); }
  std::uint32_t GetTextureGeneration() const { return m_texture_generation.load(); }
  /// Called with no arguments after every successful device recreation.
  void SetDeviceRecreatedCallback(void (*callback)()) { m_recreated_callback = callback; }
  /// Called (main mutex held) just before a recovery or Finalize destroys the
  /// device: holders of GPU objects made on it release them there, since
  /// none may outlive the device. One listener per owner.
  void AddDeviceReleaseListener(const void* owner, std::function<void()> listener);
  void RemoveDeviceReleaseListener(const void* owner);
  /// Tests: how many owners listen.
  std::size_t DeviceReleaseListenerCountForTest() const;

  void SetAspectMode(int mode);
  int GetAspectMode() const { return m_aspect_mode; }
  void SetScaleMode(int mode);
  int GetScaleMode() const { return m_scale_mode; }
  void SetScalingFilter(const ScalingFilterSettings& settings);
  ScalingFilterSettings GetScalingFilter() const { return m_filter; }
  void SetMultiCoreOptions(const MultiCoreOptions& options);
  MultiCoreOptions GetMultiCoreOptions() const { return m_multi_core; }

  // ---- texture table
  int CreateSystemUiTextureFromBgra32(const std::uint8_t* pixels, int width, int height, int strideBytes) override;
  /// Textures of several pictures, each as CreateSystemUiTextureFromBgra32
  /// makes one (ids[i] 0 where it cannot); inside this thread's upload
  /// batch their pixels go into the device's memory side by side.
  void CreateSystemUiTexturesFromBgra32(const BgraPixelsView* pictures, int count, int* ids);
  int RegisterTexture(GpuTexturePtr resource, int width, int height);
  void ReleaseTexture(int id) override;
  GpuTexture* GetTextureResource(int id, std::uint32_t* outWidth, std::int32_t* outHeight);
  /// Whether every texel of a registered texture has full alpha, as its
  /// owner last drew it (uploaded textures are looked at by the upload).
  void SetTextureOpaque(int id, bool opaque);
  void ReleaseAllTextures();
  void ReleaseRetiredResources();
  /// Releases the staging buffers of finished uploads (the batch's and
  /// single ones) and retired textures the GPU is past; main thread (each
  /// frame calls it, so a still screen keeps none of them).
  void ReleaseFinishedUploads();
  /// Live texture ids and the retire queue's length (tests, diagnostics).
  int LiveTextureCount();
  std::size_t RetiredCount();
  /// Texture uploads whose staging buffers wait for the GPU (tests).
  std::size_t UploadsInFlightCount();
  /// Staging buffers of the last upload batch still held (tests).
  std::size_t BatchStagingCount() const { return m_batch.buffers.size(); }

  // ---- uploads
  void BeginTextureUploadBatch() override;
  void EndTextureUploadBatch() override;
  /// Whether a batch is open (its opener ends it).
  bool IsTextureUploadBatchOpen() const { return m_batch.open; }
  bool OpenUploadBatchList();
  /// 0 submitted, 1 the slot is still busy, 2 failure.
  int UpdateTexturePixelsBgra32(int slot, int textureId, const std::uint8_t* pixels, int width, int height,
                                int strideBytes);
  bool UpdateTexturePixels(int textureId, const std::uint8_t* pixels, int width, int height, int strideBytes);

  // ---- system-UI sprites
  void SetSystemUiSprites(const SystemUiSprite* records, std::size_t count);
  void ClearSystemUiSprites();
  void SetSystemUiVisible(bool visible);
  /// What SetSystemUiVisible last set (shown at start).
  bool IsSystemUiVisible();
  void SetSystemUiFadeInMs(int ms);
  void SetSystemUiFadeOutMs(int ms);
  /// The curves of the system-UI fades, ApplyEaseCurve's numbers (0 linear,
  /// 1 ease-out cubic, 2 ease-in cubic, 3 smoothstep): the fade-in opacity is
  /// the curve of its progress, the fade-out opacity 1 minus it. A mode
  /// outside 0..3 becomes 1 for the fade-in and 2 for the fade-out, as at start.
  void SetSystemUiFadeEasing(int fade_in, int fade_out);
  void BeginCover();
  void BeginCoverMatching(int x, int y, int width, int height);
  void StartCoverFade();
  bool IsSystemUiFadeActive();
  /// The system UI is shown at full opacity with no fade or cover running,
  /// and no screen fade or overlay timeline covers the frame.
  bool IsFrameSettled();
  /// Ends a running system-UI fade and cover at once and sets both fade
  /// times to 0 (the screens that asked for them are gone).
  void EndSystemUiFades();
  /// The system-UI alpha and the cover alpha after the last frame step (tests).
  float GetSystemUiAlpha();
  float GetCoverAlpha();
  /// Runs the per-frame fade and cover step without drawing (tests).
  void StepSystemUiForTest();

  // ---- frame drawing and presentation
  void DrawFrame();
  void Present();
  /// The last Present call showed a frame, or the shown frame was still
  /// current (the run loop's frame counters).
  bool LastPresentSucceeded() const { return m_last_present_ok; }
  /// When on, DrawFrame and Present do no GPU work while the shown frame is
  /// still what would be drawn: nothing changed, nothing fades or plays, no
  /// shown texture is drawn by its owner, and less than a second passed
  /// since the last real frame. Pacing still runs. Off by default.
  void SetSkipUnchangedFrames(bool on);
  /// The last DrawFrame left the shown frame as it was (tests, statistics).
  bool LastFrameSkipped() const { return m_frame_skipped; }
  /// When (NowMs) a still picture is drawn again to keep the window's
  /// contents fresh; UINT64_MAX while no frame stands shown.
  std::uint64_t NextRefreshMs();
  static constexpr std::uint64_t kStillRefreshMs = 1000;
  /// The last DrawFrame drew only the parts that changed (tests, statistics).
  bool LastFramePartial() const { return m_frame_partial; }
  /// The window lost its pixels (an expose): the next frame is drawn and
  /// shown whole. Any thread.
  void NoteWindowExposed() {
    m_window_exposed.store(true);
    NoteFrameChange();
  }
  /// Test seam: off, every frame is drawn whole.
  void SetPartialFramesForTest(bool on);
  bool ResizeSwapChain(std::uint32_t width, std::uint32_t height);
  /// The first step of every frame, before its picture is composed: the
  /// frame buffers take the window's client size, and when that is another
  /// size than the picture was last laid out for (the window was resized,
  /// by the player or the program, in whatever loop is drawing), the frame
  /// size listener lays the picture out again for it first. So the frame
  /// after a resize is drawn at the new size, and the picture and the
  /// pointer's mapping (which reads the client size) change together.
  /// Main thread.
  void FitFrameToWindow();
  /// Outside the frame loop (a modal window is over the game's): the frame
  /// as it stands drawn and shown again, whole after an expose, nothing
  /// when the window still shows it. Not counted as a frame of the run
  /// loop, so the game's clock and the frames it waits for stay as they
  /// were. Nothing while the window has another size than the frame (the
  /// first frame of the loop lays it out). Main thread.
  void RedrawStillFrame();
  /// Called by FitFrameToWindow with the new size; empty: nobody.
  void SetFrameSizeListener(std::function<void(int width, int height)> listener);
  /// The caller holds the main mutex (Present does).
  bool RecoverDeviceLost(bool useWarp);
  void SetGpuPreference(int mode, const std::string& name);
  void SetVsyncEnabled(bool on);
  bool IsVsyncEnabled() const;
  void SetTargetFps(int fps);
  /// Test seam: when set, called in place of the swap chain's Present.
  using PresentOverride = std::function<GpuResult(std::uint32_t interval, std::uint32_t flags)>;
  void SetPresentOverrideForTest(PresentOverride fn);
  /// Test seam: replaces device creation in recovery (false = the attempt fails).
  void SetRecoveryFailureForTest(int failures) { m_test_recovery_failures = failures; }
  bool IsDeviceLostPending();
  bool IsWarpRequestedForNextRecovery();
  /// The scaler list built by the last DrawFrame (tests).
  std::vector<ScalerSprite> LastFrameListForTest();

  // ---- overlay
  bool SetOverlayPixelsBgra32(const std::uint8_t* pixels, int width, int height, int strideBytes);
  /// Replaces only `region` (texels inside width x height, not empty) of the
  /// overlay picture with the same rectangle of `pixels`, a whole width x
  /// height picture; false (nothing done) unless the overlay holds a picture
  /// of that size whose content serial is still `serial`, that is, one no
  /// other write has touched since the caller's own. The frame after it
  /// draws again only where the region lands.
  bool SetOverlayRegionBgra32(const std::uint8_t* pixels, int width, int height, int strideBytes,
                              const GpuRect& region, std::uint64_t serial);
  /// Changes at every write to the overlay picture and at its release.
  std::uint64_t OverlayContentSerial() const { return m_overlay_serial; }
  bool UpdateOverlayTextureFromBgra32WithCallback(int width, int height, OverlayBgraSource callback, void* user);
  bool UpdateOverlayTextureFromYuv420WithCallback(int width, int height, OverlayI420Source callback, void* user,
                                                  int colorSpace);
  void SetOverlayTiming(int delayMs, int fadeInMs, int holdMs, int fadeOutMs);
  void ClearOverlayTiming();
  void SetOverlayWithSystemUi(bool on) {
    NoteFrameChange();
    m_overlay.withSystemUi = on ? 1 : 0;
  }
  void SetOverlaySpriteOption(std::uint8_t option) {
    NoteFrameChange();
    m_overlay.spriteOption = option;
  }
  void SetOverlayRect(int x, int y, int width, int height);
  void SetOverlayOpacity(float factor);
  bool HasOverlay() const { return m_overlay.texture != nullptr; }
  void ReleaseOverlay();
  GpuTexture* GetOverlayTextureForTest() const { return m_overlay.texture.get(); }
  std::size_t OverlayContextCountForTest() const { return m_overlay.contexts.size(); }
  std::size_t OverlayStagingCountForTest() const {
    return static_cast<std::size_t>(std::count_if(m_overlay.contexts.begin(), m_overlay.contexts.end(),
                                                  [](const OverlayContext& c) { return c.bgra != nullptr; }));
  }
  /// Plane sizes of the last I420 upload (tests).
  void GetOverlayPlaneSizeForTest(int* chromaWidth, int* chromaHeight) const;

  // ---- screen layers and filter slots
  void SetTransitionLayer(int textureId, int ruleTextureId, float progress, float vague);
  /// While a transition movie has a frame: the transition layer is drawn
  /// opaque and masked by that frame over the letterboxed design area,
  /// keeping the inverse of its brightness (or, inverted, its brightness).
  /// 0 ends the mask; clearing the layer ends it too.
  void SetTransitionMask(int maskTextureId, bool invert);
  void ClearTransitionLayer();
  void StartScreenFade(int red, int green, int blue, int fadeInMs, int holdMs, int fadeOutMs);
  void ClearScreenFade();
  bool IsScreenFadeActive();
  float GetScreenFadeOpacity();
  void FadeInColorLayer(int red, int green, int blue, int fadeInMs);
  void FadeOutColorLayer(int red, int green, int blue, int fadeOutMs, int holdMs);
  /// Current colour-layer alpha (tests).
  float GetColorLayerAlpha() const { return m_color_layer.alpha; }
  /// Whether the colour layer hides the whole picture and goes on hiding it
  /// until told otherwise: fully up, no fade or hold under way, and more than
  /// a second before a layer faded in and left alone takes itself away.
  bool ColorLayerCoversScreen() const;
  void SetScreenFilterSlot(int slot, const FilterState& state, double timeOrigin, bool wrap);
  int UpdateScreenFilterState();
  void SetColorAdjust(float brightness, float contrast, float saturation);
  void SetSepia(float value);
  /// The gamma of the finished frame (1 unchanged) and its sharpening amount.
  void SetGamma(float value);
  void SetSharpness(float amount);
  void SetColorVisionMode(int mode);
  ColorAdjustSettings GetColorAdjust() const { return m_color; }
  void AppendScreenLayers(std::vector<ScalerSprite>* list);

  // ---- capture
  /// Reads the shown frame back and hands its pixels to `use`, valid for the
  /// call only; false, without calling it, when there is no frame to read.
  /// With `rows` below the frame's height only the rows a nearest-neighbour
  /// scale to that height takes are read: row i of the pixels is the frame's
  /// row i * height / rows. The read-back objects stay for the next read (at
  /// most one frame's worth).
  bool ReadShownFrame(const std::function<void(const ShownFramePixels&)>& use, std::uint32_t rows = 0);
  /// The shown frame as BGRA rows with opaque alpha.
  bool CaptureFrameBgra32(int* outWidth, int* outHeight, std::vector<std::uint8_t>* outPixels);
  int SnapshotFrameToTexture();
  bool RequestFrameCapture();
  int ReadCapturedFrameScaled(int width, int height, std::vector<std::uint8_t>* outPixels, bool wait);

 private:
  struct TextureEntry {
    GpuTexturePtr resource;
    std::uint32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t skipColorVision = 0;
    std::uint8_t external = 0;   ///< registered: its owner draws into it
    std::uint8_t opaque = 0;     ///< every texel's alpha is 255 (as last uploaded)
    std::uint8_t oneColour = 0;  ///< every texel is the same (as last uploaded)
    std::uint8_t shownKnown = 0;  ///< texels outside `shown` have alpha 0 (as last uploaded)
    GpuRect shown{};
  };
  struct Retired {
    GpuTexturePtr resource;
    std::uint64_t fence = 0;
  };
  /// A texture upload the GPU may still run: its list and staging buffer
  /// live until the device fence passes `fence`.
  /// Uploads (lists and buffers) left to the device fence before one more
  /// upload batch waits for the last instead.
  static constexpr std::size_t kMaxUploadsInFlight = 256;
  struct UploadInFlight {
    std::unique_ptr<GpuCommandList> list;
    GpuBufferPtr upload;
    std::uint64_t fence = 0;
  };
  struct UploadSlot {
    std::unique_ptr<GpuCommandList> list;
    GpuBufferPtr upload;
    std::unique_ptr<GpuFence> fence;
    std::uint64_t fenceValue = 0;
  };
  struct UploadBatch {
    bool open = false;
    bool listOpen = false;
    std::unique_ptr<GpuCommandList> list;
    std::unique_ptr<GpuFence> fence;
    std::uint64_t fenceCounter = 0;
    std::uint64_t pendingFenceValue = 0;
    std::vector<GpuBufferPtr> buffers;
  };
  struct SystemUiState {
    std::uint8_t visible = 0;
    int fadeInMs = 300, fadeOutMs = 300;
    std::uint8_t fadeStartPending = 0, fading = 0, fadingOut = 0, showingHeld = 0;
    std::uint32_t fadeStartTick = 0;
    float alpha = 1.0f;
    std::uint8_t coverActive = 0;
    float coverAlpha = 0.0f;
    std::uint32_t coverStartTick = 0;
    int coverFadeMs = 0;
    std::uint8_t coverOnTop = 0, coverWaiting = 0;
  };
  struct OverlayContext {
    std::unique_ptr<GpuCommandList> list;
    GpuBufferPtr bgra, y, u, v;
    std::uint64_t fenceValue = 0;
  };
  struct OverlayState {
    GpuTexturePtr texture;
    int width = 0, height = 0;
    std::uint8_t hasContent = 0;
    std::unique_ptr<GpuFence> fence;
    std::uint64_t fenceCounter = 0;
    std::vector<OverlayContext> contexts;
    std::size_t lastContext = 0;  ///< the context of the last copy
    GpuFootprint footprint;
    GpuTexturePtr planes[3];
    int planeWidth = 0, planeHeight = 0;
    std::uint8_t planeReadable[3] = {};
    GpuFootprint planeFootprints[3];
    std::unique_ptr<GpuDescriptorHeap> srvHeap, samplerHeap;
    std::unique_ptr<GpuRootSignature> rootSignature;
    std::unique_ptr<GpuPipelineState> pipeline;
    std::uint8_t viewsReady = 0, pipelineTried = 0, yuvDisabled = 0;
    std::uint8_t withSystemUi = 0;
    int rectX = 0, rectY = 0, rectW = 0, rectH = 0;
    std::uint8_t spriteOption = 0;
    float opacityFactor = 1.0f;
    std::uint8_t armed = 0, startPending = 0;
    int delayMs = 0;
    std::uint32_t startTick = 0;
    int fadeInMs = 0, holdMs = 0, fadeOutMs = 0;
    /// What of the picture was written since the last frame was composed:
    /// all of it, or only `writtenRegion` (texels).
    std::uint8_t writtenAll = 0, writtenPart = 0;
    GpuRect writtenRegion;
    std::uint8_t oneColour = 0;  ///< every texel is the same (pixels handed whole)
    /// Texels outside `shown` have alpha 0 (pixels handed whole, then the parts written).
    std::uint8_t shownKnown = 0;
    GpuRect shown;
  };
  struct TransitionLayer {
    int textureId = 0, ruleTextureId = 0;
    float progress = 0, vague = 0;
    int maskTextureId = 0;
    bool maskInvert = false;
  };
  struct ScreenFade {
    std::uint8_t active = 0, startPending = 0;
    std::uint64_t startTick = 0;
    int fadeInMs = 0, holdMs = 0, fadeOutMs = 0;
    int red = 0, green = 0, blue = 0;
    int textureId = 0;
    std::uint32_t textureColor = 0xFFFFFFFFu;
    std::uint32_t textureGeneration = 0;
    float opacity = 0;
  };
  struct ColorLayer {
    int red = -1, green = -1, blue = -1;
    std::uint8_t colourDirty = 0;
    float alpha = 0;
    int fadeInMs = 0;
    std::uint64_t fadeInStartTick = 0;
    int holdMs = 0, fadeOutMs = 0;
    std::uint64_t holdStartTick = 0;
    int textureId = 0;
    std::uint32_t textureGeneration = 0;
  };
  struct FilterSlot {
    std::uint8_t enabled = 0;
    FilterParams from = NeutralFilterParams(), to = NeutralFilterParams();
    double start = 0;
    float durationMs = 0;
    int easing = 0;
    int argument = 1;
    double timeOrigin = 0;
    std::uint8_t wrapsFrame = 0;
  };
  /// A read-back buffer with the list and fence that copy a frame into it,
  /// kept from one copy to the next.
  struct FrameReadback {
    GpuBufferPtr buffer;
    std::unique_ptr<GpuCommandList> list;
    std::unique_ptr<GpuFence> fence;
    std::uint64_t fenceCounter = 0;
  };
  struct AsyncCapture : FrameReadback {
    std::uint8_t pending = 0;
    std::uint32_t width = 0, height = 0, rowPitch = 0;
    std::uint8_t capturedRgba = 0;
  };

  /// Something that the next frame shows changed (any thread).
  void NoteFrameChange() { m_change_serial.fetch_add(1, std::memory_order_relaxed); }
  /// The shown frame is what DrawFrame would draw now; main mutex held.
  bool FrameIsCurrentLocked(std::uint64_t now_ms);
  bool ShowsExternalTextureLocked() const;
  struct WarmUp;
  /// Device and pipeline, made without touching RenderCore (a worker may).
  struct DeviceObjects {
    std::unique_ptr<RenderCoreDevice> device;
    std::unique_ptr<RenderCorePipeline> pipeline;
    double device_ms = 0, pipeline_ms = 0;
  };
  static DeviceObjects BuildDeviceObjects(const NativeWindowInfo& info, const RenderCoreDevice::WindowState& window,
                                          bool warp,
                                          const RenderGpuPreference& preference, std::uint32_t width,
                                          std::uint32_t height, std::unique_ptr<WarmUp> warm);
  std::unique_ptr<WarmUp> TakeWarmUp();
  bool InstallDeviceObjects(DeviceObjects built);
  /// Waits for a pending InitializeAsync.
  void EnsureInitialized();
  bool IsInitializedNow() const;
  bool InitializeImpl(const NativeWindowInfo& info, std::uint32_t width, std::uint32_t height);
  bool CreateDeviceObjects(const NativeWindowInfo& info, bool warp, std::uint32_t width, std::uint32_t height);
  void DestroyDeviceObjects();
  void ApplySettingsToScaler();
  int StoreTexture(GpuTexturePtr resource, std::uint32_t width, std::int32_t height, std::uint8_t skip,
                   std::uint8_t opaque = 0, std::uint8_t one_colour = 0, const GpuRect* shown = nullptr);
  void ReleaseRetiredLocked();
  void ReleaseAllTexturesLocked();
  void ResetSystemUiLocked();
  void NoteDeviceLost(GpuResult hr, const char* where);
  bool UploadTexture(const std::uint8_t* pixels, int width, int height, int stride, GpuTexturePtr* out,
                     GpuResult* hr);
  void ReleaseUploadObjects();
  void StepSystemUiLocked(std::uint32_t now, bool fadeOutOnly);
  bool WindowGone() const;
  bool WindowCoversMonitor() const;
  /// The monitor's size when fitted pictures use it (Initialize installs it
  /// as the scaler's fit area); false: the frame buffer's size.
  bool MonitorFitArea(std::uint32_t* width, std::uint32_t* height) const;
  void ClientSize(std::uint32_t* width, std::uint32_t* height) const;
  void DrawList(std::vector<ScalerSprite>& list);
  /// What the list changes against the last drawn one (main mutex held).
  FrameDamage FrameChangeLocked(const std::vector<ScalerSprite>& list);
  /// Where the overlay's part written since the last frame lands in a
  /// width x height target through its quads in `list`; false when that is
  /// not known (the whole quad then counts as changed).
  bool OverlayWrittenDamage(const std::vector<ScalerSprite>& list, std::uint32_t width, std::uint32_t height,
                            FrameDamage* damage) const;
  /// The frame buffers were made anew: the next frames are drawn whole.
  void NoteBuffersReplaced();
  /// Overlay timeline: -1 during the delay, -2 ended (the overlay is released), else the opacity.
  float EvaluateOverlayTimeline(std::uint32_t now);
  /// The overlay as one quad over the system UI at its timeline opacity;
  /// false when nothing of it shows.
  bool OverlayQuad(std::uint32_t now, ScalerSprite* q);
  bool ChooseOverlayContext(std::size_t* index);
  /// Lets the upload contexts kept past a release go (they end with the
  /// device's next fence); the idle form only once no overlay has been up
  /// for kKeptOverlayUploadsMs.
  void DropOverlayUploads();
  void DropIdleOverlayUploads();
  bool EnsureOverlayTexture(int width, int height);
  bool BuildYuvPipeline();
  void ReleaseCaptureObjects();
  /// Queues the copy of `back` (of the `row_count` rows listed, when given)
  /// into the read-back's buffer (made or grown to the footprint) and signals
  /// its fence's next value.
  bool SubmitFrameReadback(GpuTexture* back, const GpuFootprint& fp, FrameReadback* readback,
                           const std::uint32_t* rows = nullptr, std::uint32_t row_count = 0);
  GpuTexture* LastPresentedBuffer();
  int ColorTexture(int red, int green, int blue);
  /// A counted reference to a live texture, or null.
  GpuTexturePtr TextureRef(int id);
  /// The texture of a screen layer for this frame (kept alive with the frame).
  GpuTexture* FrameTexture(int id);

  // device (main mutex)
  std::mutex m_main_mutex;
  PlatformWindow* m_window = nullptr;
  WindowHandle m_window_handle = nullptr;
  NativeWindowInfo m_native;
  std::uint32_t m_offscreen_width = 0, m_offscreen_height = 0;
  std::unique_ptr<RenderCoreDevice> m_device;
  std::unique_ptr<RenderCorePipeline> m_pipeline;
  std::unique_ptr<RenderCoreScaler> m_scaler;
  std::uint32_t m_last_width = 0, m_last_height = 0;
  // The size FitFrameToWindow last told the listener of (0: none yet).
  std::uint32_t m_laid_out_width = 0, m_laid_out_height = 0;
  std::function<void(int, int)> m_frame_size_listener;
  std::unique_ptr<WarmUp> m_warm_up;  ///< from StartWarmUp until Initialize takes it
  // InitializeAsync's worker, until the first use takes its objects.
  std::mutex m_init_mutex;
  std::atomic<bool> m_init_pending{false};
  std::future<DeviceObjects> m_pending_init;
  std::chrono::steady_clock::time_point m_init_started;

  // settings
  int m_aspect_mode = 0, m_scale_mode = 0;
  ScalingFilterSettings m_filter;
  MultiCoreOptions m_multi_core;
  ColorAdjustSettings m_color;
  std::atomic<std::int32_t> m_ui_fade_in_easing{1}, m_ui_fade_out_easing{2};

  std::atomic<std::uint32_t> m_device_generation{0};
  std::atomic<std::uint32_t> m_texture_generation{0};
  void (*m_recreated_callback)() = nullptr;
  mutable std::mutex m_listener_mutex;
  std::vector<std::pair<const void*, std::function<void()>>> m_release_listeners;
  void NotifyDeviceRelease();

  // device loss (main mutex)
  std::uint8_t m_lost_pending = 0, m_warp_next = 0, m_tearing_refused = 0;
  std::int32_t m_last_lost_hr = 0;
  std::uint32_t m_last_recovery = 0, m_last_present_fail_log = 0, m_last_present_resize = 0;
  std::int32_t m_recovery_attempts = 0;
  std::atomic<bool> m_device_hung{false};
  bool m_simulate_read = false;
  double m_simulate_seconds = 0;
  bool m_simulate_fired = false;
  std::uint64_t m_first_present_ms = 0;
  bool m_last_present_ok = false;
  bool m_frame_drawn = false;  ///< the current frame buffer holds a frame not yet presented
  // Unchanged-frame skipping (main mutex, except the serial).
  std::atomic<std::uint64_t> m_change_serial{1};
  bool m_skip_unchanged = false;
  bool m_frame_skipped = false;
  bool m_frame_partial = false;
  bool m_partial_frames = true;
  std::atomic<bool> m_window_exposed{false};
  bool m_redrawing_still = false;  ///< RedrawStillFrame runs
  /// Where the drawn frames differ from the picture the window shows, handed
  /// to the swap chain with the next present (full: all of it).
  FrameDamage m_unshown;
  // The last drawn list, with its textures held so that no new texture can
  // take one's address, and the textures rewritten in place since
  // (texture mutex).
  std::vector<ScalerSprite> m_drawn_list;
  bool m_drawn_list_valid = false;
  std::vector<GpuTexturePtr> m_drawn_refs;
  std::vector<const GpuTexture*> m_rewritten;
  std::uint64_t m_drawn_serial = 0;  ///< serial when the last real frame was composed
  bool m_shown_valid = false;        ///< the screen shows the frame of m_shown_serial
  std::uint64_t m_shown_serial = 0;
  std::uint64_t m_shown_ms = 0;
  PresentOverride m_present_override;
  int m_test_recovery_failures = 0;

  // textures, sprites (texture mutex)
  std::mutex m_texture_mutex;
  std::vector<TextureEntry> m_textures;
  std::vector<Retired> m_retired;
  std::vector<UploadInFlight> m_uploads_in_flight;  ///< under m_texture_mutex
  std::vector<SystemUiSprite> m_current, m_held;
  SystemUiState m_ui;
  std::vector<ScalerSprite> m_last_list;
  // Textures of drawn frames, kept until the GPU has finished those frames
  // (another thread may release an id while its frame is in flight).
  struct InFlight {
    std::vector<GpuTexturePtr> refs;
    std::uint64_t fence = 0;
  };
  std::vector<GpuTexturePtr> m_frame_refs;
  std::vector<InFlight> m_in_flight;

  // uploads
  UploadBatch m_batch;
  /// The thread that opened the batch; creations on other threads upload on their own.
  std::atomic<std::thread::id> m_batch_owner{};
  std::array<UploadSlot, kUploadSlotCount> m_slots;

  OverlayState m_overlay;
  /// Released overlays the GPU may still read (their picture, planes and
  /// upload buffers): they go once the device fence passes `fence`, so a
  /// movie's start or an overlay's end does not wait for the device.
  struct RetiredOverlay {
    std::unique_ptr<OverlayState> state;
    std::uint64_t fence = 0;
  };
  std::vector<RetiredOverlay> m_retired_overlays;
  static constexpr std::uint64_t kKeptOverlayUploadsMs = 5000;
  std::uint64_t m_overlay_released_ms = 0;  ///< NowMs() of the last release that kept a context
  std::uint64_t m_overlay_serial = 0;

  std::mutex m_transition_mutex;
  TransitionLayer m_transition;
  std::mutex m_fade_mutex;
  ScreenFade m_fade;
  ColorLayer m_color_layer;
  std::mutex m_filter_mutex;
  FilterSlot m_filter_slots[4];

  AsyncCapture m_capture;
  FrameReadback m_frame_read;
};

/// The process-wide render core.
RenderCore& GetRenderCore();

/// TORVEX_SIMULATE_DEVICE_LOST: a plain positive decimal number of seconds
/// (1 to 15 characters, read without the locale); false means off.
bool ParseSimulatedLossSeconds(std::string_view text, double* seconds);

/// Every pixel of the BGRA image has alpha 255 (such a texture drawn at full
/// opacity covers what is under it). False for an empty image.
bool AllPixelsOpaqueBgra32(const std::uint8_t* pixels, int width, int height, int strideBytes);
/// Every pixel holds the same four bytes (false for no pixels or a stride
/// shorter than a row).
bool AllPixelsOneColourBgra32(const std::uint8_t* pixels, int width, int height, int strideBytes);
/// The smallest rectangle within `area` (inside the image) outside which
/// every pixel of `area` has alpha 0; empty (all zero) when all have, the
/// whole area when rows `strideBytes` apart cannot hold it.
GpuRect ShownBoundsBgra32(const std::uint8_t* pixels, int strideBytes, const GpuRect& area);

/// Standalone upload: records, executes and waits; the texture is ready on true.
bool CreateTextureFromBgra32(GpuDevice* device, const std::uint8_t* pixels, int width, int height, int strideBytes,
                             GpuTexturePtr* outTexture, GpuResult* outHr);
/// Creates the texture and a filled upload buffer and records the copy into the open list.
bool RecordTextureUploadBgra32(GpuDevice* device, GpuCommandList* list, const std::uint8_t* pixels, int width,
                               int height, int strideBytes, GpuTexturePtr* outTexture, GpuBufferPtr* outUpload,
                               GpuResult* outHr);
/// Records the upload into a list of its own and queues it without waiting:
/// the list and the upload buffer must live until the GPU has run it.
bool QueueTextureUploadBgra32(GpuDevice* device, const std::uint8_t* pixels, int width, int height, int strideBytes,
                              GpuTexturePtr* outTexture, std::unique_ptr<GpuCommandList>* outList,
                              GpuBufferPtr* outUpload, GpuResult* outHr);
/// Signals a new fence on the queue and waits for it (5000 ms).
bool WaitQueueIdle(GpuDevice* device, GpuResult* outHr, const char* operationName);

}  // namespace torvex
