// One Ogg Theora movie player: demuxer, decoder, Vorbis track, audio output,
// two frame buffers with their surfaces, the picture clock and the stored
// settings. Readers of the front frame take no lock; the frame writer waits
// for the readers of the pair it is about to fill. Loading must not run
// while playing.
#pragma once

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugin/include/veltheora.h"
#include "plugin/theora/audio/vorbis_audio_track.h"
#include "plugin/theora/audio/device_output.h"
#include "plugin/theora/core/dib_surface.h"
#include "plugin/theora/core/frame_scheduler.h"
#include "plugin/theora/ogg/ogg_theora_demuxer.h"
#include "plugin/theora/ogg/theora_decoder.h"
#include "plugin/theora/player/audio_resampler.h"
#include "plugin/theora/player/target_window.h"
#include "plugin/theora/present/frame_presenter.h"
#include "plugin/theora/present/gpu_context.h"

namespace veltheora {

/// The visible picture of a coded frame: its rectangle in luma samples and
/// the chroma subsampling of the stream (shift 1: half resolution, 0: full).
struct PictureLayout {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int chromaShiftX = 1;
  int chromaShiftY = 1;
  int chromaWidth() const { return (width + (1 << chromaShiftX) - 1) >> chromaShiftX; }
  int chromaHeight() const { return (height + (1 << chromaShiftY) - 1) >> chromaShiftY; }
};

/// The picture region and pixel format a Theora info header declares.
PictureLayout PictureLayoutOf(const th_info& info);

/// One decoded picture, cropped to its picture region, with the chroma
/// planes in the stream's own subsampling (I420 for 4:2:0 streams).
struct YuvFrame {
  int width = 0;
  int height = 0;
  int chromaShiftX = 1;
  int chromaShiftY = 1;
  int strideY = 0;
  int strideU = 0;
  int strideV = 0;
  std::vector<std::uint8_t> planeY;
  std::vector<std::uint8_t> planeU;
  std::vector<std::uint8_t> planeV;
  void Resize(int w, int h, int shiftX = 1, int shiftY = 1);
};

/// One plane as the converter reads it.
struct PlaneView {
  const std::uint8_t* data = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
};

/// Y'CbCr to B, G, R, 255: matrix 1 BT.709 limited, 2 BT.709 full, any other
/// BT.601 limited range. Pixel (j, i) takes chroma sample (j >> shiftX, i >> shiftY).
void ConvertYCbCrToBgra(const PlaneView& y, const PlaneView& cb, const PlaneView& cr, std::uint8_t* dst,
                        int dstStride, int width, int height, int matrix, int chromaShiftX, int chromaShiftY);
/// I420 to BGRA (both chroma shifts 1).
void ConvertYuv420ToBgra(const PlaneView& y, const PlaneView& cb, const PlaneView& cr, std::uint8_t* dst,
                         int dstStride, int width, int height, int matrix);
/// Views of the picture region of decoded planes: Y' from (x, y), chroma from
/// (x >> shiftX, y >> shiftY); the region is clipped to the Y' plane.
void CropPicture(const th_ycbcr_buffer& planes, const PictureLayout& layout, PlaneView out[3]);

struct CuePoint {
  std::int64_t time = 0;
  void (*handler)(void* user) = nullptr;
  void* user = nullptr;
  bool fired = false;
};

struct MaskRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t flags = 0;
};

/// A 24-byte bitmap descriptor, kept as given.
struct MaskBitmap {
  void* bitmap = nullptr;
  std::int32_t fields[4] = {};
};
static_assert(sizeof(MaskBitmap) == 24);

struct MaskAnimation {
  MaskRect from;
  MaskRect to;
  std::int32_t durationMs = 0;
  std::int32_t elapsedMs = 0;
  bool active = false;
};

static_assert(sizeof(TheoraCallbacks) == 6 * sizeof(void*));

/// Finds the first page at or after `offset` of stream `serial` (0 = any)
/// with a granule position, inside one probe window.
bool FindGranulePage(std::FILE* file, std::int64_t offset, std::int32_t serial, std::int64_t* pageOffset,
                     std::int64_t* granule);

struct PlaybackRun;

/// The playback thread's watch over the picture clock: every 2 s of clock
/// time it looks at the rebases and sync toggles of the window and, at most
/// once per 5 s, gives a warning line when they were too many.
struct TimingWatch {
  int adopts = 0;
  int updates = 0;
  int disables = 0;
  int syncToggles = 0;
  std::int64_t checkDspMs = -1;  ///< values of the last SyncCheck
  std::int64_t checkExpectedMs = -1;
  std::int64_t checkQueueMs = -1;
  std::int64_t startMs = 0;
  std::int64_t startRebases = 0;
  std::int64_t lastWarningMs = -1000000;
  /// The warning text, or empty; starts a new window once 2 s have passed.
  std::string Check(std::int64_t nowMs, std::int64_t totalRebases, std::int64_t driftMs);
};

class TheoraPlayer final {
 public:
  TheoraPlayer();
  ~TheoraPlayer();
  TheoraPlayer(const TheoraPlayer&) = delete;
  TheoraPlayer& operator=(const TheoraPlayer&) = delete;

  /// Loads a file or a byte range of it (length 0 = to the end).
  bool Load(const std::u16string& path, std::int64_t offset, std::int64_t length);
  bool OnResize(int width, int height);
  // Playback, seek and frame step.
  bool Start(TargetWindow* window, int x, int y, int width, int height, int scaleMode, bool loop);
  void Stop();
  bool SeekMs(std::int64_t targetMs);
  bool StepFrame();
  void SetCallbacks(const TheoraCallbacks* callbacks);
  bool IsPlaying() const { return playing_.load(); }
  bool IsPaused() const { return paused_.load(); }
  bool useDx12() const { return useDx12_; }
  /// The window output while the GPU path is on (else null).
  Dx12Context* dx12Context() const { return dx12Ctx_.get(); }
  Dx12Presenter* dx12Presenter() const { return dx12Pres_.get(); }
  const std::u16string& path() const { return path_; }
  std::int64_t frameIndex() const { return frameIndex_.load(); }
  std::int64_t audioFramesWritten() const { return audioFramesWritten_.load(); }
  std::size_t audioQueueSize() {
    std::lock_guard<std::mutex> lock(audioQueueMutex_);
    return audioQueue_.size();
  }
  bool SetPaused(bool paused);
  bool RequestSeek(std::int64_t targetMs);
  bool SetSpeed(double speed);
  bool SetVolume(float volume);
  bool SetMuted(bool muted);
  bool IsMuted() const { return muted_.load(); }
  bool SetLoopRange(std::int64_t startMs, std::int64_t endMs);
  bool SetColorSpace(int colorSpace);
  std::int64_t GetDurationMs();
  std::int64_t GetTotalFrames();
  bool IsSynced() { return scheduler_.IsSynced(); }
  bool CopyFrameBgra32(std::uint8_t* dst, int pitch, int* outWidth, int* outHeight, int* outStride);
  bool CopyFrameYuv420(std::uint8_t* y, int yPitch, std::uint8_t* u, int uPitch, std::uint8_t* v, int vPitch,
                       int* outWidth, int* outHeight, int* outYPitch, int* outUPitch, int* outVPitch);
  /// A copy of the front surface's whole bitmap, or null.
  std::unique_ptr<DibSurface> GetFrameBitmap();

  // Frame conversion and presentation.
  struct PublishResult {
    bool written = false;
    bool windowUnusable = false;
  };
  PublishResult PublishFrame(const th_ycbcr_buffer& planes, const PictureLayout& layout);
  void PresentFrame(int width, int height);
  bool RenderFrame(const th_ycbcr_buffer& planes);
  bool IsTargetWindowUnusable() const;

  // Cue points, masks and overlay.
  bool AddCuePoint(std::int64_t timeMs, void (*handler)(void*), void* user);
  void ClearCuePoints();
  void FireCuePoints(std::int32_t positionMs);
  bool SetMaskRect(const MaskRect* rect);
  bool SetMaskRects(const std::vector<MaskRect>& rects);
  bool AnimateMaskRect(const MaskRect& from, const MaskRect& to, int durationMs);
  bool SetMaskBitmap(const MaskBitmap* bitmap);
  bool SetMaskBlendMode(int mode);
  bool SetMaskCombineMode(int mode);
  bool DrawTextOverlay(const std::u16string& text, int x, int y, std::uint32_t colour);
  bool DrawTextOverlayEx(const std::u16string& text, int x, int y, std::uint32_t colour, const char16_t* face,
                         int height);

  // Settings written directly by the C interface.
  std::atomic<bool> loop_{false};
  std::atomic<TargetWindow*> hwnd_{nullptr};
  std::atomic<int> targetX_{0};
  std::atomic<int> targetY_{0};
  std::atomic<int> targetWidth_{0};
  std::atomic<int> targetHeight_{0};
  std::atomic<int> scaleMode_{1};

  // State the interface and the playback thread read.
  int colorSpace() const { return colorSpace_.load(std::memory_order_relaxed); }
  int hasAudio() const { return hasAudio_; }
  bool audioReady() const { return audioReady_.load(); }
  double speed() const { return speed_; }
  float volume() const { return volume_.load(); }
  std::int64_t loopStartMs() const { return loopStartMs_.load(); }
  std::int64_t loopEndMs() const { return loopEndMs_.load(); }
  std::int64_t positionMs() const { return positionMs_.load(); }
  std::int64_t pendingSeekMs() const { return pendingSeekMs_.load(); }
  std::size_t cuePointCount();
  const std::vector<MaskRect>& maskRects() const { return maskRects_; }
  int maskCombineMode() const { return maskCombineMode_; }
  int maskBlendMode() const { return maskBlendMode_; }
  bool maskAnimationActive() const { return maskAnimation_.active; }
  int frontIndex() const { return frontIndex_.load(); }
  void set_playing_for_test(bool playing) { playing_.store(playing); }

  TheoraDecoder& decoder() { return decoder_; }
  OggTheoraDemuxer& demuxer() { return demuxer_; }
  ogg_stream_state* theoraStream() { return &theoraStream_; }
  ogg_stream_state* vorbisStream() { return &vorbisStream_; }
  VorbisAudioTrack& audioTrack() { return audioTrack_; }
  WasapiOutput& output() { return audioOut; }
  FrameScheduler& scheduler() { return scheduler_; }

 private:
  void ShutdownAudio();
  void ThreadLoop();
  void RunIteration(PlaybackRun& run);
  void FeedAudio();
  bool FrameLoop(PlaybackRun& run);
  void HandleEndOfStream(PlaybackRun& run);
  double BufferedAheadMs();
  /// Raises the reader count of the front pair; the index it holds.
  int EnterFront();
  void ReleaseDx12();
  /// Makes the context and presenter for the target window; false on GDI.
  bool CreateDx12(TargetWindow* window);
  /// Resizes the target window so its client area has the picture size.
  void FitWindowToPicture(TargetWindow* window, int pw, int ph);
  bool DrawText(const std::u16string& text, int x, int y, std::uint32_t colour, const char16_t* face, int height,
                bool withFont);

  YuvFrame frames_[2];
  std::atomic<bool> playing_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> threadDone_{true};
  std::thread thread_;
  std::atomic<std::thread::id> threadId_{};
  std::mutex stateMutex_;
  std::condition_variable stateCv_;
  std::atomic<int> colorSpace_{0};
  bool colorSpaceExplicit_ = false;
  // Mask state: stored for the interface; nothing applies it to pictures.
  int maskCombineMode_ = 0;
  bool maskRectEnabled_ = false;
  bool maskBitmapEnabled_ = false;
  MaskRect maskRect_{};
  MaskBitmap maskBitmap_{};
  std::vector<MaskRect> maskRects_;
  MaskAnimation maskAnimation_{};
  int maskBlendMode_ = 0;
  OggTheoraDemuxer demuxer_;
  TheoraDecoder decoder_;
  ogg_stream_state theoraStream_{};
  FrameScheduler scheduler_;
  DibSurface surfaces_[2];
  // Whether each pair's surface holds its frame's picture: a frame published
  // with no usable window fills only the YUV frame.
  bool surfaceCurrent_[2] = {false, false};
  std::atomic<int> frontIndex_{0};
  std::atomic<int> readers_[2] = {0, 0};
  std::u16string path_;
  std::int64_t durationMsCache_ = -1;
  std::atomic<std::int64_t> frameIndex_{0};
  double speed_ = 1.0;
  std::atomic<std::int64_t> loopStartMs_{0};
  std::atomic<std::int64_t> loopEndMs_{-1};
  std::mutex cueMutex_;
  std::vector<CuePoint> cuePoints_;
  std::atomic<std::int64_t> positionMs_{0};
  std::atomic<std::int64_t> pendingSeekMs_{-1};
  bool useDx12_ = true;
  std::unique_ptr<Dx12Context> dx12Ctx_;
  std::unique_ptr<Dx12Presenter> dx12Pres_;
  bool dx12Disabled_ = false;
  int hasAudio_ = 0;
  VorbisAudioTrack audioTrack_;
  ogg_stream_state vorbisStream_{};
  WasapiOutput audioOut;
  std::atomic<bool> audioReady_{false};
  std::atomic<bool> audioStarted_{false};
  std::atomic<std::int64_t> audioFramesWritten_{0};
  AudioResampler resampler_;
  std::vector<float> audioQueue_;
  std::mutex audioQueueMutex_;
  std::atomic<float> volume_{1.0f};
  std::atomic<bool> muted_{false};
  std::mutex frameMutex_;
  std::mutex callbacksMutex_;
  TheoraCallbacks callbacks_{};
  std::atomic<std::int64_t> audioBaseMs_{0};
  std::atomic<bool> seekDiagPending_{false};
  std::atomic<std::uint64_t> seekTickMs_{0};
  // Serialises the playback thread's use of demuxer and decoder with frame steps.
  std::recursive_mutex decodeMutex_;
  TheoraCallbacks Callbacks() {
    std::lock_guard<std::mutex> lock(callbacksMutex_);
    return callbacks_;
  }
};

}  // namespace veltheora
