/*
 * Loads an Ogg video into the player, holds its playback settings and hands out copies of the
 * current picture. Load runs the demuxer over the headers, sets up the Theora decoder and, if
 * there is one, the Vorbis track, then resets the state of the previous file. Decoded pictures sit
 * in frames_ and surfaces_ under a common index, and frontIndex_ names the pair on show. The copy
 * methods register in readers_ through EnterFront, read that pair and sign off again, so they take
 * no lock. Duration and frame count depend on the headers of a successful Load.
 */
#include "plugin/theora/player/theora_player.h"

#include <algorithm>
#include <cstdio>

#include "platform/files.h"
#include "platform/text.h"
#include "plugin/theora/core/library_log.h"

namespace veltheora {

// Chroma sizes round up so that an odd edge keeps its sample: a 5x5 frame with both shifts 1 gets
// chroma of (5 + 2 - 1) >> 1 = 3 by 3. Rows are packed without padding, and the converters rely on
// that by passing the stride as the chroma width.
void YuvFrame::Resize(int w, int h, int shiftX, int shiftY) {
  width = w;
  height = h;
  chromaShiftX = shiftX;
  chromaShiftY = shiftY;
  strideY = w;
  strideU = strideV = (w + (1 << shiftX) - 1) >> shiftX;
  const int chromaRows = (h + (1 << shiftY) - 1) >> shiftY;
  planeY.resize(static_cast<std::size_t>(w) * h);
  planeU.resize(static_cast<std::size_t>(strideU) * chromaRows);
  planeV.resize(static_cast<std::size_t>(strideV) * chromaRows);
}

namespace {

/// Writes a chroma plane of `frame` as 4:2:0 rows of ceil(w / 2) samples:
/// copied when the frame is 4:2:0, else each output sample is the rounded
/// mean of the samples it covers.
void CopyChroma420(const YuvFrame& frame, const std::vector<std::uint8_t>& plane, int stride, std::uint8_t* dst,
                   int dstPitch) {
  const int cw = (frame.width + 1) / 2;
  const int ch = (frame.height + 1) / 2;
  // The number of source samples one output sample covers in each direction. A 4:2:2 frame has
  // shiftX 1 and shiftY 0, which gives fx 1 and fy 2: two rows are averaged and columns stay as
  // they are.
  const int fx = frame.chromaShiftX == 0 ? 2 : 1;
  const int fy = frame.chromaShiftY == 0 ? 2 : 1;
  const int srcW = (frame.width + (1 << frame.chromaShiftX) - 1) >> frame.chromaShiftX;
  const int srcH = (frame.height + (1 << frame.chromaShiftY) - 1) >> frame.chromaShiftY;
  for (int r = 0; r < ch; ++r) {
    std::uint8_t* out = dst + static_cast<std::size_t>(r) * dstPitch;
    // Already 4:2:0: source and output rows are equally long, and only the pitch may differ.
    if (fx == 1 && fy == 1) {
      std::copy_n(plane.data() + static_cast<std::size_t>(r) * stride, cw, out);
      continue;
    }
    for (int c = 0; c < cw; ++c) {
      int sum = 0;
      int n = 0;
      // The bounds drop samples beyond an odd edge. With full-size chroma 5 wide, output column 2
      // covers columns 4 and 5, and only 4 exists, so n counts just the samples really read.
      for (int dy = 0; dy < fy && r * fy + dy < srcH; ++dy) {
        for (int dx = 0; dx < fx && c * fx + dx < srcW; ++dx) {
          sum += plane[static_cast<std::size_t>(r * fy + dy) * stride + static_cast<std::size_t>(c * fx + dx)];
          ++n;
        }
      }
      // Adding n / 2 rounds to nearest: 10, 10, 11, 11 sum to 42, and (42 + 2) / 4 = 11. n is at
      // least 1, because the first sample of each group always lies inside the plane.
      out[c] = static_cast<std::uint8_t>((sum + n / 2) / n);
    }
  }
}

}  // namespace

TheoraPlayer::TheoraPlayer() { Log(kLogInfo, "TheoraPlayer constructed"); }

TheoraPlayer::~TheoraPlayer() {
  // Playback has to end first, since its thread presents through the context that the next call
  // destroys.
  Stop();
  ReleaseDx12();
  Log(kLogInfo, "TheoraPlayer destructed");
  ogg_stream_clear(&vorbisStream_);
  ogg_stream_clear(&theoraStream_);
}

// The presenter goes before the context it was used with. Both pointers are tested and reset, so a
// repeated call does nothing.
void TheoraPlayer::ReleaseDx12() {
  if (dx12Pres_) dx12Pres_->Destroy();
  dx12Pres_.reset();
  if (dx12Ctx_) dx12Ctx_->Shutdown();
  dx12Ctx_.reset();
}

// Load can run this twice in a row, at its start and again when no usable audio turns up.
void TheoraPlayer::ShutdownAudio() {
  audioOut.Stop();
  audioOut.Shutdown();
}

// Resets in two stages. Audio state goes at once, while position, speed, loop range, cue points
// and masks are reset only after the headers were read, so a failed load leaves those as they
// were. Volume, mute and an explicit colour space survive a load.
bool TheoraPlayer::Load(const std::u16string& path, std::int64_t offset, std::int64_t length) {
  Log(kLogInfo, "Loading OGV: ", torvex::WideToUtf8(path));
  path_ = path;
  demuxer_.Close();
  hasAudio_ = 0;
  audioReady_.store(false);
  ShutdownAudio();
  {
    std::lock_guard<std::mutex> lock(audioQueueMutex_);
    audioQueue_.clear();
  }
  audioFramesWritten_.store(0);
  // A negative offset or length cannot name a byte range.
  if (offset < 0 || length < 0 ||
      !demuxer_.Open(path, static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(length))) {
    Log(kLogError, "Failed to open OGV file");
    return false;
  }
  ogg_packet first{};
  if (!demuxer_.ReadHeaders(&theoraStream_, &first, &decoder_)) {
    // One more attempt from the start of the stream before the file is given up.
    Log(kLogWarn, "ReadHeaders returned false, retrying from 0");
    demuxer_.SeekToOffset(0);
    if (!demuxer_.ReadHeaders(&theoraStream_, &first, &decoder_)) {
      Log(kLogError, "Failed to read Theora headers");
      return false;
    }
  }
  if (!decoder_.InitFromHeaders()) {
    Log(kLogError, "Failed to init Theora decoder");
    return false;
  }
  const th_info& info = decoder_.info();
  Log(kLogInfo, "TheoraDecoder initialized successfully");
  Log(kLogInfo, "Resolution: ", info.pic_width, "x", info.pic_height);
  Log(kLogInfo, "FPS: ", decoder_.GetFps());
  // Either dimension is enough: 1280x544 and 960x720 give 1, 720x576 gives 0. A value set through
  // SetColorSpace is kept.
  if (!colorSpaceExplicit_) {
    colorSpace_.store(info.pic_width >= 1280 || info.pic_height >= 720 ? 1 : 0, std::memory_order_relaxed);
  }
  // A serial of 0 means no Vorbis stream was found. Trouble with the audio headers does not fail
  // the load; the file then plays as video only.
  if (demuxer_.vorbisSerial() != 0) {
    Log(kLogInfo, "Vorbis stream detected");
    ogg_packet vfirst{};
    if (!demuxer_.ReadVorbisHeaders(&vorbisStream_, &vfirst, &audioTrack_)) {
      Log(kLogWarn, "Vorbis header parse failed");
      audioReady_.store(false);
    } else if (!audioTrack_.InitFromParsedHeaders()) {
      Log(kLogError, "Vorbis init from parsed headers failed");
      audioReady_.store(false);
    } else {
      Log(kLogInfo, "Vorbis decoder initialized successfully");
      Log(kLogInfo, "SampleRate: ", audioTrack_.sampleRate(), ", Channels: ", audioTrack_.channels());
      hasAudio_ = 1;
      audioReady_.store(true);
      audioStarted_.store(false);
      Log(kLogInfo, "Audio path initialized (Vorbis, device deferred)");
      // Needs the parsed headers, as the source rate and channel count come from them.
      resampler_.Configure(audioTrack_.sampleRate(), audioTrack_.channels(), audioOut.outputRate_,
                           audioOut.outputCh_);
    }
  }
  // Common end for all cases without sound: no stream, bad headers or a failed decoder setup.
  if (!audioReady_.load()) {
    Log(kLogWarn, "No supported audio stream found in OGV");
    hasAudio_ = 0;
    ShutdownAudio();
  }
  // -1 marks the length as not yet measured; a cached value would belong to the previous file.
  durationMsCache_ = -1;
  frameIndex_.store(0);
  positionMs_.store(0);
  scheduler_.Stop();
  speed_ = 1.0;
  loopStartMs_.store(0);
  // -1 stands for no end point, as in SetLoopRange.
  loopEndMs_.store(-1);
  {
    std::lock_guard<std::mutex> lock(cueMutex_);
    cuePoints_.clear();
  }
  maskRects_.clear();
  maskAnimation_.active = false;
  maskBlendMode_ = 0;
  // Drops the context of the previous file. dx12Disabled_ is not touched here, so a fallback made
  // in OnResize is not undone by loading another file.
  useDx12_ = false;
  ReleaseDx12();
  Log(kLogInfo, "OGV loaded successfully");
  return true;
}

bool TheoraPlayer::OnResize(int width, int height) {
  Log(kLogInfo, "OnResize called: new size = ", width, "x", height);
  targetWidth_.store(width);
  targetHeight_.store(height);
  // The playback thread presents through the context under the same lock.
  std::lock_guard<std::mutex> lock(frameMutex_);
  // Without an active context the stored size is all that has to change.
  if (!useDx12_ || !dx12Ctx_) return true;
  if (dx12Ctx_->Resize(width, height)) {
    Log(kLogInfo, "Dx12Context resized successfully");
    return true;
  }
  Log(kLogInfo, "DX12 resize unavailable; switching to GDI path");
  // The context could not be resized, so it is given up for the GDI path. The caller still gets
  // true, because the new size has been accepted.
  dx12Disabled_ = true;
  useDx12_ = false;
  ReleaseDx12();
  Log(kLogInfo, "DX12 disabled, fallback to GDI after resize failure");
  return true;
}

bool TheoraPlayer::SetPaused(bool paused) {
  paused_.store(paused);
  Log(kLogInfo, paused ? "Paused" : "Resumed");
  stateCv_.notify_all();
  return true;
}

// When stopped, the seek runs at once and its own result is returned. During playback it is only
// left in pendingSeekMs_, and the position is set ahead so that it already shows the target. There
// is one slot: a second request replaces one not yet taken.
bool TheoraPlayer::RequestSeek(std::int64_t targetMs) {
  if (targetMs < 0) targetMs = 0;
  if (!playing_.load()) return SeekMs(targetMs);
  positionMs_.store(targetMs);
  pendingSeekMs_.store(targetMs);
  return true;
}

bool TheoraPlayer::SetSpeed(double speed) {
  // Zero and negative speeds become 0.1, so the speed never stops or reverses playback; pausing is
  // separate.
  speed_ = speed <= 0.0 ? 0.1 : speed;
  Log(kLogInfo, "Playback speed set to ", speed_);
  return true;
}

bool TheoraPlayer::SetVolume(float volume) {
  volume_.store(volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume);
  return true;
}

bool TheoraPlayer::SetMuted(bool muted) {
  muted_.store(muted);
  return true;
}

// Keeps the end either after the start or at -1 for none. (-10, 2000) is stored as 0 and 2000;
// (5000, 3000) and (5000, 5000) as 5000 and -1.
bool TheoraPlayer::SetLoopRange(std::int64_t startMs, std::int64_t endMs) {
  const std::int64_t start = startMs < 0 ? 0 : startMs;
  const std::int64_t end = (endMs < 0 || endMs > start) ? endMs : -1;
  loopStartMs_.store(start);
  loopEndMs_.store(end < 0 ? -1 : end);
  Log(kLogInfo, "Loop range set: ", start, " - ", loopEndMs_.load());
  return true;
}

bool TheoraPlayer::SetColorSpace(int colorSpace) {
  colorSpace_.store(colorSpace, std::memory_order_relaxed);
  // From now on Load no longer picks a value by picture size.
  colorSpaceExplicit_ = true;
  return true;
}

// Finds the length from the highest granule position among the last pages of the file, without
// decoding anything.
std::int64_t TheoraPlayer::GetDurationMs() {
  if (durationMsCache_ >= 0) return durationMsCache_;
  // Set before the first early return, so a file that cannot be measured is remembered as 0 and
  // not opened again on each call.
  durationMsCache_ = 0;
  if (path_.empty()) return 0;
  const std::string resolved = torvex::MakeLongPath(torvex::WideToUtf8(path_));
  std::FILE* file = std::fopen(resolved.c_str(), "rb");
  if (file == nullptr) return 0;
  std::int64_t best = 0;
  bool read = false;
  if (fseeko(file, 0, SEEK_END) == 0) {
    const off_t size = ftello(file);
    if (size > 0) {
      // Reads at most the last 256 KiB: in a file of 1000000 bytes the scan starts at 737856. A
      // smaller file is read whole.
      const off_t tail = std::min<off_t>(size, 262144);
      if (fseeko(file, size - tail, SEEK_SET) == 0) {
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        char* buffer = ogg_sync_buffer(&sync, static_cast<long>(tail));
        const std::size_t got = buffer != nullptr ? std::fread(buffer, 1, static_cast<std::size_t>(tail), file) : 0;
        if (got > 0) {
          read = true;
          ogg_sync_wrote(&sync, static_cast<long>(got));
          ogg_page page;
          const int serial = demuxer_.theoraSerial();
          for (;;) {
            const int r = ogg_sync_pageout(&sync, &page);
            if (r == 0) break;
            // The tail usually begins in the middle of a page. A negative result means bytes were
            // skipped to find the next page, so the loop goes on.
            if (r < 0) continue;
            // Granule positions count differently in each stream, so pages of other serials are
            // left out; serial 0 accepts all. A page on which no packet ends has position -1,
            // which never beats the initial 0.
            if (serial == 0 || ogg_page_serialno(&page) == serial) best = std::max<std::int64_t>(best, ogg_page_granulepos(&page));
          }
        }
        ogg_sync_clear(&sync);
      }
    }
  }
  std::fclose(file);
  if (!read || best <= 0) return 0;
  const double seconds = decoder_.GranuleToSeconds(best);
  if (seconds <= 0.0) return 0;
  durationMsCache_ = static_cast<std::int64_t>(seconds * 1000.0);
  return durationMsCache_;
}

// Derived from the duration, not counted: 10000 ms at 25 fps gives 250. A fraction is cut off, and
// an unknown duration gives 0.
std::int64_t TheoraPlayer::GetTotalFrames() {
  const double fps = decoder_.GetFps();
  if (fps <= 0.0) return 0;
  return static_cast<std::int64_t>(static_cast<double>(GetDurationMs()) * fps / 1000.0);
}

// Returns the index of the pair on show with its reader count raised. The caller must lower
// readers_ for that index exactly once, on each path, or the pair stays marked as in use.
int TheoraPlayer::EnterFront() {
  // Re-read the index after entering: a flip in between would let the writer
  // start on the pair being entered.
  for (;;) {
    const int index = frontIndex_.load(std::memory_order_acquire);
    readers_[index].fetch_add(1);
    if (frontIndex_.load(std::memory_order_acquire) == index) return index;
    readers_[index].fetch_sub(1);
  }
}

// The out values are zeroed first and filled only on success, so a failed copy never leaves an old
// size behind.
bool TheoraPlayer::CopyFrameBgra32(std::uint8_t* dst, int pitch, int* outWidth, int* outHeight, int* outStride) {
  if (outWidth) *outWidth = 0;
  if (outHeight) *outHeight = 0;
  if (outStride) *outStride = 0;
  if (dst == nullptr || pitch <= 0) return false;
  const int index = EnterFront();
  bool ok = false;
  int width = 0;
  int height = 0;
  const DibSurface& surface = surfaces_[index];
  // The surface is read only while it holds the current frame; else the
  // frame's own planes are converted.
  if (surfaceCurrent_[index] && surface.HasBitmap() && surface.bitsPerPixel == 32) {
    // A requested size of 0 means none was set, and the real size of the surface is used.
    width = surface.requestedWidth != 0 ? surface.requestedWidth : surface.width;
    height = surface.requestedHeight != 0 ? surface.requestedHeight : surface.height;
    // Compared in 64 bits, as width * 4 could overflow int. A pitch that is too small fails the
    // call; it does not switch to the planes.
    if (width > 0 && height > 0 && surface.stride > 0 && static_cast<std::int64_t>(pitch) >= std::int64_t{width} * 4) {
      for (int i = 0; i < height; ++i) {
        std::copy_n(surface.bits() + static_cast<std::size_t>(i) * surface.stride, static_cast<std::size_t>(width) * 4,
                    dst + static_cast<std::size_t>(i) * pitch);
      }
      ok = true;
    }
  } else {
    const YuvFrame& f = frames_[index];
    width = f.width;
    height = f.height;
    if (width > 0 && height > 0 && f.strideY > 0 && f.strideU > 0 && f.strideV > 0 &&
        static_cast<std::int64_t>(pitch) >= std::int64_t{width} * 4) {
      const int chromaRows = (height + (1 << f.chromaShiftY) - 1) >> f.chromaShiftY;
      // The colour space is read at this moment, so a change shows up in the next conversion,
      // while a finished surface is copied with the colours it has.
      ConvertYCbCrToBgra({f.planeY.data(), f.strideY, width, height},
                         {f.planeU.data(), f.strideU, f.strideU, chromaRows},
                         {f.planeV.data(), f.strideV, f.strideV, chromaRows}, dst, pitch, width, height, colorSpace(),
                         f.chromaShiftX, f.chromaShiftY);
      ok = true;
    }
  }
  // The size was kept in locals, so the pair can be released before the out values are written.
  readers_[index].fetch_sub(1);
  if (!ok) return false;
  if (outWidth) *outWidth = width;
  if (outHeight) *outHeight = height;
  if (outStride) *outStride = pitch;
  return true;
}

bool TheoraPlayer::CopyFrameYuv420(std::uint8_t* y, int yPitch, std::uint8_t* u, int uPitch, std::uint8_t* v,
                                   int vPitch, int* outWidth, int* outHeight, int* outYPitch, int* outUPitch,
                                   int* outVPitch) {
  for (int* out : {outWidth, outHeight, outYPitch, outUPitch, outVPitch}) {
    if (out) *out = 0;
  }
  if (y == nullptr || u == nullptr || v == nullptr || yPitch <= 0 || uPitch <= 0 || vPitch <= 0) return false;
  const int index = EnterFront();
  const YuvFrame& f = frames_[index];
  const int w = f.width;
  const int h = f.height;
  const int cw = (w + 1) / 2;
  // All conditions are tested before the first byte is written, so a failed call leaves the three
  // planes untouched.
  const bool ok = w > 0 && h > 0 && f.strideY > 0 && f.strideU > 0 && f.strideV > 0 && !f.planeY.empty() &&
                  !f.planeU.empty() && !f.planeV.empty() && yPitch >= w && uPitch >= cw && vPitch >= cw;
  if (ok) {
    for (int i = 0; i < h; ++i) {
      std::copy_n(f.planeY.data() + static_cast<std::size_t>(i) * f.strideY, w, y + static_cast<std::size_t>(i) * yPitch);
    }
    CopyChroma420(f, f.planeU, f.strideU, u, uPitch);
    CopyChroma420(f, f.planeV, f.strideV, v, vPitch);
  }
  readers_[index].fetch_sub(1);
  if (!ok) return false;
  if (outWidth) *outWidth = w;
  if (outHeight) *outHeight = h;
  if (outYPitch) *outYPitch = yPitch;
  if (outUPitch) *outUPitch = uPitch;
  if (outVPitch) *outVPitch = vPitch;
  return true;
}

// Returns an independent copy that stays valid after the next flip, or null when there is no
// picture or the surface cannot be created. The copy keeps the depth of a current surface; one
// converted from the planes has 32 bits.
std::unique_ptr<DibSurface> TheoraPlayer::GetFrameBitmap() {
  const int index = EnterFront();
  std::unique_ptr<DibSurface> copy;
  const DibSurface& surface = surfaces_[index];
  const YuvFrame& f = frames_[index];
  if (surfaceCurrent_[index] && surface.HasBitmap() && surface.width > 0 && surface.height > 0) {
    copy = std::make_unique<DibSurface>();
    if (copy->Create(surface.width, surface.height, surface.bitsPerPixel)) {
      // Copies whole rows with the source stride, which relies on Create giving equal strides for
      // equal width and depth.
      std::copy_n(surface.bits(), static_cast<std::size_t>(surface.stride) * surface.height, copy->bits());
    } else {
      copy.reset();
    }
  } else if (f.width > 0 && f.height > 0 && !f.planeY.empty()) {
    copy = std::make_unique<DibSurface>();
    if (copy->Create(f.width, f.height, 32)) {
      const int chromaRows = (f.height + (1 << f.chromaShiftY) - 1) >> f.chromaShiftY;
      ConvertYCbCrToBgra({f.planeY.data(), f.strideY, f.width, f.height},
                         {f.planeU.data(), f.strideU, f.strideU, chromaRows},
                         {f.planeV.data(), f.strideV, f.strideV, chromaRows}, copy->bits(), copy->stride, f.width,
                         f.height, colorSpace(), f.chromaShiftX, f.chromaShiftY);
    } else {
      copy.reset();
    }
  }
  readers_[index].fetch_sub(1);
  return copy;
}

// A client area of 1 pixel or less in either direction counts as unusable: 1x500 is refused, 2x2
// is accepted. The pointer is loaded once, so all tests look at the same window even if
// Theora_SetTarget changes it meanwhile.
bool TheoraPlayer::IsTargetWindowUnusable() const {
  const TargetWindow* window = hwnd_.load();
  if (window == nullptr || !window->IsWindow() || !window->IsVisible()) return true;
  int w = 0;
  int h = 0;
  if (!window->GetClientSize(&w, &h)) return true;
  return w <= 1 || h <= 1;
}

}  // namespace veltheora
