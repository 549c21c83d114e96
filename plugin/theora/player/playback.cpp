// Playback start and stop, the playback thread, seeking by bisection and
// single-frame stepping.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>

#include "platform/files.h"
#include "platform/text.h"
#include "plugin/theora/core/library_log.h"
#include "plugin/theora/player/theora_player.h"

namespace veltheora {

namespace {

// Serves both as the size of one read and as the range at which the bisection stops. An Ogg page
// has at most 65307 bytes, so a read that starts anywhere in an intact stream holds a whole page
// unless the file ends first.
constexpr std::int64_t kProbeBytes = 131072;
// Each probe at least halves the range, so a range of 10 GiB needs 17 probes; the limit is only a
// backstop.
constexpr int kMaxProbes = 40;

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
std::int32_t ClampToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

bool SyncTelemetry() {
  // The environment is read on the first call only; a later change has no effect on the running
  // process.
  static const bool on = [] {
    const char* v = std::getenv("VELTHEORA_SYNC_TELEMETRY");
    if (v == nullptr || std::string_view(v).size() >= 16) return false;
    // Only the first character counts, so "1", "yes" and "true" all switch the telemetry on.
    return std::string_view("1OTYoty").find(v[0]) != std::string_view::npos && v[0] != '\0';
  }();
  return on;
}

// Taken from the steady clock, so only differences between two values mean anything, and a change
// of the system time does not disturb them.
std::uint64_t TickMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// The caller owns the returned file and must close it. An empty file counts as a failure, and on
// success the read position is left at the end, so the caller has to seek before reading.
std::FILE* OpenForSeek(const std::u16string& path, std::int64_t* size) {
  if (path.empty()) return nullptr;
  std::FILE* file = std::fopen(torvex::MakeLongPath(torvex::WideToUtf8(path)).c_str(), "rb");
  if (file == nullptr) return nullptr;
  if (fseeko(file, 0, SEEK_END) != 0 || (*size = ftello(file)) <= 0) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

}  // namespace

// Reads one block of kProbeBytes at `offset` and reports the first page in it that belongs to
// `serial` and carries a granule position. The two outputs are written only when it returns true.
bool FindGranulePage(std::FILE* file, std::int64_t offset, std::int32_t serial, std::int64_t* pageOffset,
                     std::int64_t* granule) {
  if (file == nullptr || offset < 0 || fseeko(file, offset, SEEK_SET) != 0) return false;
  std::vector<char> buffer(kProbeBytes, 0);
  // A short read near the end of the file is fine; only a read of nothing is a failure.
  const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
  if (got == 0) return false;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* dst = ogg_sync_buffer(&sync, static_cast<long>(got));
  bool found = false;
  if (dst != nullptr) {
    std::copy_n(buffer.data(), got, dst);
    ogg_sync_wrote(&sync, static_cast<long>(got));
    std::int64_t p = 0;
    ogg_page page;
    for (;;) {
      // The result is the length of a whole page when positive, the number of bytes skipped to
      // regain sync when negative, and 0 when the block is used up. Adding both kinds to p keeps
      // the file position: from offset 1000000, skipping 300 bytes and then a foreign page of 4500
      // bytes puts the next page at 1004800.
      const long r = ogg_sync_pageseek(&sync, &page);
      if (r == 0) break;
      if (r < 0) {
        p += -r;
        continue;
      }
      // A serial of 0 accepts pages of any stream. A granule position of -1 marks a page on which
      // no packet ends, so it says nothing about time.
      if ((serial != 0 && ogg_page_serialno(&page) != serial) || ogg_page_granulepos(&page) < 0) {
        p += r;
        continue;
      }
      *pageOffset = offset + p;
      *granule = ogg_page_granulepos(&page);
      found = true;
      break;
    }
  }
  // Both early returns lie before ogg_sync_init, so this one call frees the sync state on every
  // path that created it.
  ogg_sync_clear(&sync);
  return found;
}

void TheoraPlayer::SetCallbacks(const TheoraCallbacks* callbacks) {
  std::lock_guard<std::mutex> lock(callbacksMutex_);
  // A null pointer removes all handlers. The firing code works on its own copy from Callbacks(),
  // so replacing the set does not alter a call already under way.
  callbacks_ = callbacks != nullptr ? *callbacks : TheoraCallbacks{};
}

// Prepares audio, window, surfaces and the scheduler in that order and starts the playback thread
// last. Missing audio, surfaces or DX12 only reduce the output; an invalid frame rate is what
// makes it return false.
bool TheoraPlayer::Start(TargetWindow* window, int x, int y, int width, int height, int scaleMode, bool loop) {
  Log(kLogInfo, "Start playback");
  // A restart goes through the whole of Stop, including its onStopped handler.
  if (playing_.load()) Stop();
  if (thread_.joinable()) {
    // A run that ended by itself at the end of the stream: its thread is
    // finishing; a new std::thread must not replace a joinable one.
    std::unique_lock<std::mutex> lock(stateMutex_);
    stateCv_.wait(lock, [this] { return threadDone_.load(); });
    lock.unlock();
    thread_.join();
  }
  // Stop leaves the demuxer in the aborted state. Without this, FrameLoop would take the first
  // missing packet for an abort and end the new run.
  demuxer_.ClearAbort();
  if (audioReady_.load() && !audioStarted_.load()) {
    if (audioOut.Initialize(audioTrack_.sampleRate(), audioTrack_.channels())) {
      audioStarted_.store(true);
      Log(kLogInfo, "Audio device acquired at Start");
    } else {
      // Playback goes on silently: with audioReady_ false the thread neither feeds audio nor
      // follows its clock.
      Log(kLogWarn, "WASAPI initialization failed");
      audioReady_.store(false);
      hasAudio_ = 0;
    }
  }
  hwnd_.store(window);
  targetX_.store(x);
  targetY_.store(y);
  targetWidth_.store(width);
  targetHeight_.store(height);
  scaleMode_.store(scaleMode);
  loop_.store(loop);
  paused_.store(false);
  const int pw = static_cast<int>(decoder_.info().pic_width);
  const int ph = static_cast<int>(decoder_.info().pic_height);
  const bool usable = window != nullptr && window->IsVisible() && width > 1 && height > 1;
  // This replaces targetWidth_ and targetHeight_ with the real client size, so it has to come
  // after they are stored above and before CreateDx12 reads them.
  if (pw > 0 && ph > 0 && usable) FitWindowToPicture(window, pw, ph);
  {
    std::lock_guard<std::mutex> lock(frameMutex_);
    if (surfaces_[0].Create(pw, ph, 32)) {
      Log(kLogInfo, "Start: DIB surface created for rendering");
    } else {
      // Not fatal, because PublishFrame calls Ensure on the surface again for each frame that has
      // a usable window.
      Log(kLogWarn, "Start: DIB surface creation failed");
    }
    surfaces_[1].Create(pw, ph, 32);
    surfaceCurrent_[0] = surfaceCurrent_[1] = false;
  }
  useDx12_ = false;
  {
    std::lock_guard<std::mutex> lock(frameMutex_);
    ReleaseDx12();
  }
  // frameMutex_ is not recursive and CreateDx12 locks it, so the block above must have let go of
  // it.
  if (usable && CreateDx12(window)) {
    useDx12_ = true;
    Log(kLogInfo, "DX12 path enabled");
  }
  if (audioReady_.load()) {
    if (!audioOut.Start()) {
      Log(kLogWarn, "Audio playback start failed");
      audioOut.Shutdown();
      audioStarted_.store(false);
      audioReady_.store(false);
    } else {
      // The written-frame count and the base start at zero together, because the audio position is
      // the base plus what the device has played.
      audioFramesWritten_.store(0);
      Log(kLogInfo, "Audio playback started");
      scheduler_.SetExternalClockMs(-1);
      audioBaseMs_.store(0);
    }
  }
  scheduler_.ClearExternalClock();
  // Without a positive rate there is no frame interval to schedule by. DX12 and audio are undone
  // here because no thread will run and playing_ stays false.
  if (decoder_.GetFps() <= 0.0) {
    Log(kLogError, "Invalid FPS detected (<=0)");
    if (useDx12_) {
      std::lock_guard<std::mutex> lock(frameMutex_);
      ReleaseDx12();
      useDx12_ = false;
    }
    if (audioReady_.load()) {
      audioOut.Stop();
      audioOut.Shutdown();
      audioStarted_.store(false);
      audioReady_.store(false);
    }
    return false;
  }
  // The scheduler must run before the thread does, since ThreadLoop reads its clock at once.
  scheduler_.Start(decoder_.GetFps());
  scheduler_.Rebase();
  // Both flags are set before the thread exists: it would leave its loop at once if playing_ were
  // still false, and Stop relies on threadDone_ to wait for it.
  threadDone_.store(false);
  playing_.store(true);
  thread_ = std::thread([this] {
    threadId_.store(std::this_thread::get_id());
    ThreadLoop();
  });
  const TheoraCallbacks cb = Callbacks();
  // Runs on the caller's thread, so the first onFrame can arrive before or during this handler.
  if (cb.onStarted) cb.onStarted(cb.user);
  return true;
}

void TheoraPlayer::FitWindowToPicture(TargetWindow* window, int pw, int ph) {
  int outerW = 0;
  int outerH = 0;
  // Asks for the outer size that gives a client area of pw x ph. If that fails, the picture size
  // is used as the outer size, and the client area may come out smaller than the picture.
  if (window->AdjustWindowSize(pw, ph, &outerW, &outerH)) {
    window->SetWindowSize(outerW, outerH);
    Log(kLogInfo, "Window resized to match movie resolution: ", outerW, "x", outerH);
  } else {
    Log(kLogWarn, "AdjustWindowRectEx failed, fallback to raw size");
    window->SetWindowSize(pw, ph);
  }
  int cw = 0;
  int ch = 0;
  // The real client size is read back because the window may not have taken the requested one. If
  // this fails, the size given to Start stays in force.
  if (window->GetClientSize(&cw, &ch)) {
    targetWidth_.store(cw);
    targetHeight_.store(ch);
    Log(kLogInfo, "Client area updated: ", cw, "x", ch);
  }
}

// Leaves either both objects ready or neither: each failure calls ReleaseDx12 with frameMutex_
// held, as the other callers do, and Start then stays with GDI.
bool TheoraPlayer::CreateDx12(TargetWindow* window) {
  std::lock_guard<std::mutex> lock(frameMutex_);
  dx12Ctx_ = std::make_unique<Dx12Context>();
  if (!dx12Ctx_->Initialize(window, targetWidth_.load(), targetHeight_.load())) {
    Log(kLogWarn, "DX12 context creation failed, fallback to GDI");
    ReleaseDx12();
    return false;
  }
  dx12Pres_ = std::make_unique<Dx12Presenter>(dx12Ctx_.get());
  if (!dx12Pres_->Create(dx12Ctx_->device())) {
    Log(kLogWarn, "DX12 presenter creation failed, fallback to GDI");
    ReleaseDx12();
    return false;
  }
  return true;
}

// First tells every possible waiter to give up, then waits for the thread, and only then frees
// what the thread was using. It may be called from a handler on the playback thread itself, where
// waiting is impossible.
void TheoraPlayer::Stop() {
  Log(kLogInfo, "Stop playback (reason=unknown)");
  playing_.store(false);
  paused_.store(false);
  // Ends a read in which the thread may be waiting for data; FrameLoop treats the abort as the end
  // of the run.
  demuxer_.RequestAbort();
  // A presentation waiting for its fence returns.
  if (Dx12Context* context = dx12Ctx_.get()) context->RequestStop();
  // Cuts short the wait of a paused playback thread.
  stateCv_.notify_all();
  // Each step catches its own exceptions, so a throwing audio device cannot keep Stop from waiting
  // for the thread.
  try {
    audioOut.Stop();
  } catch (...) {
    Log(kLogWarn, "Stop: audioOut stop threw (pre-join)");
  }
  try {
    scheduler_.Wake();
  } catch (...) {
    Log(kLogWarn, "Stop: scheduler stop threw (pre-join)");
  }
  const bool onPlaybackThread = threadId_.load() == std::this_thread::get_id();
  if (onPlaybackThread) {
    if (thread_.joinable()) {
      try {
        // A thread cannot join itself. Once the handler returns, the loop sees playing_ false and
        // runs out on its own.
        thread_.detach();
        Log(kLogWarn, "Stop: called from playback thread; detached worker to avoid deadlock");
      } catch (...) {
        Log(kLogWarn, "Stop: failed to detach playback thread");
      }
    }
  } else {
    // Also waits for a thread that detached itself from inside a handler.
    auto lastMessage = std::chrono::steady_clock::now();
    while (!threadDone_.load()) {
      std::unique_lock<std::mutex> lock(stateMutex_);
      // The flag is tested outside the lock, so a notification can slip in before the wait begins;
      // the 50 ms limit bounds the delay that causes.
      stateCv_.wait_for(lock, std::chrono::milliseconds(50));
      if (std::chrono::steady_clock::now() - lastMessage >= std::chrono::seconds(5)) {
        Log(kLogInfo, "Waiting for playback thread to exit...");
        lastMessage = std::chrono::steady_clock::now();
      }
    }
    // The thread sets the flag under the lock; once we hold it, it is gone.
    { std::lock_guard<std::mutex> lock(stateMutex_); }
    // Not joinable when the thread was detached by an earlier Stop from a handler; the wait on
    // threadDone_ has covered that case.
    if (thread_.joinable()) {
      try {
        thread_.join();
      } catch (...) {
        Log(kLogWarn, "Exception while joining playback thread");
      }
    }
  }
  audioReady_.store(false);
  audioStarted_.store(false);
  try {
    audioOut.Shutdown();
  } catch (...) {
    Log(kLogWarn, "Stop: audioOut stop/shutdown threw");
  }
  // The timing fields are reset once the thread no longer reads them.
  if (!onPlaybackThread) scheduler_.Stop();
  scheduler_.ClearExternalClock();
  if (useDx12_) {
    std::lock_guard<std::mutex> lock(frameMutex_);
    ReleaseDx12();
    useDx12_ = false;
    Log(kLogInfo, "DX12 resources released");
  }
  {
    // The mutex is recursive because a handler called from FrameLoop already runs with it held and
    // may call Stop.
    std::lock_guard<std::recursive_mutex> lock(decodeMutex_);
    ogg_stream_clear(&theoraStream_);
    theoraStream_ = ogg_stream_state{};
    ogg_stream_clear(&vorbisStream_);
    vorbisStream_ = ogg_stream_state{};
  }
  {
    std::lock_guard<std::mutex> lock(audioQueueMutex_);
    audioQueue_.clear();
  }
  audioReady_.store(false);
  audioFramesWritten_.store(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Log(kLogInfo, "Audio resources released and shutdown waited");
  const TheoraCallbacks cb = Callbacks();
  // Comes last, so the handler finds playback fully stopped and the resources released.
  if (cb.onStopped) cb.onStopped(cb.user);
}

// State of one run. It lives on the stack of ThreadLoop and is touched only by the playback
// thread, so it needs no lock, and each Start begins with fresh counters.
struct PlaybackRun {
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  // Successive passes in which the audio position lay within 500 ms of the scheduler's clock.
  int stable = 0;
  bool extSync = false;
  std::int64_t lastAnchorMs = -1000000;
  std::int64_t droppedTotal = 0;
  std::int64_t droppedWindow = 0;
  // Far enough in the past that the first dropped frame is logged without waiting.
  std::int64_t lastDropLogMs = -1000000;
  std::int64_t lastReportMs = 0;
  // At clock 0 the difference is already 5000, so the first periodic line appears in the first
  // pass.
  std::int64_t lastPeriodic1 = -5000;
  std::int64_t lastPeriodic2 = -5000;
  int frameDiag = 0;
  bool eosLogged = false;
  // -1 means that no audio position is known.
  int dspMs = -1;
  TimingWatch timing;
  std::int64_t WallMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  }
};

// Adds the frames still queued in the output to those already handed to the device. At 48000 Hz,
// 24000 queued and 4800 padding frames make 500 + 100 = 600 ms.
double TheoraPlayer::BufferedAheadMs() {
  const int rate = audioOut.outputRate_;
  if (rate <= 0) return 0.0;
  const int queued = audioOut.GetQueuedFrames();
  const int padding = audioOut.GetPaddingFrames();
  return (queued > 0 ? queued * 1000.0 / rate : 0.0) + (padding > 0 ? padding * 1000.0 / rate : 0.0);
}

// Decodes a few packets per pass, so that filling the audio buffer does not hold up the video that
// follows it in the same pass.
void TheoraPlayer::FeedAudio() {
  const int rate = audioOut.outputRate_;
  const int ch = audioOut.outputCh_;
  const auto lengthMs = [&](std::size_t n) {
    // Takes interleaved samples, not frames: at 48000 Hz stereo, 960000 samples are 10000 ms.
    return rate == 0 || ch == 0 ? 0.0 : static_cast<double>(n) / (static_cast<double>(rate) * ch) * 1000.0;
  };
  {
    std::lock_guard<std::mutex> lock(audioQueueMutex_);
    // Samples refused earlier are offered before newly decoded ones to keep their order; if they
    // are refused again, the queue stays as it is.
    if (!audioQueue_.empty() && audioOut.EnqueueSamples(audioQueue_)) audioQueue_.clear();
  }
  const double ahead = BufferedAheadMs();
  // Packets allowed in this pass: none above 5 s of buffered sound, 3 above 1.2 s, otherwise 6.
  const int budget = ahead > 5000.0 ? 0 : ahead > 1200.0 ? 3 : 6;
  for (int i = 0; playing_.load() && i < budget;) {
    ogg_packet packet{};
    if (!demuxer_.ReadAudioPacket(&vorbisStream_, &packet)) break;
    std::vector<float> pcm;
    if (!audioTrack_.DecodePacket(packet, &pcm)) {
      // A packet without sound uses up budget too, so a run of them cannot keep the loop going.
      ++i;
      continue;
    }
    resampler_.Configure(audioTrack_.sampleRate(), audioTrack_.channels(), rate, ch);
    std::vector<float> out;
    resampler_.Process(pcm, &out);
    if (!out.empty()) {
      // Muted sound is still written, as zeros, so the device position that leads the clock keeps
      // moving. A volume of 1 or more leaves the samples unchanged.
      const float gain = muted_.load() ? 0.0f : volume_.load();
      if (gain < 1.0f) {
        for (float& s : out) s *= gain;
      }
      {
        std::lock_guard<std::mutex> lock(audioQueueMutex_);
        const double queuedMs = lengthMs(audioQueue_.size());
        // Bounds the memory used while the device accepts nothing: a chunk that would push the
        // queue past 10 s is dropped.
        if (queuedMs + lengthMs(out.size()) > 10000.0) {
          Log(kLogWarn, "Audio queue overflow: dropping audio chunk curMs=", static_cast<std::int64_t>(queuedMs));
        } else if (!audioOut.EnqueueSamples(out)) {
          audioQueue_.insert(audioQueue_.end(), out.begin(), out.end());
        }
      }
      if (ch != 0) audioFramesWritten_.fetch_add(static_cast<std::int64_t>(out.size()) / ch);
    }
    ++i;
    // Stops early once 300 ms are buffered, but not before two packets have been handled.
    if (BufferedAheadMs() > 300.0 && i >= 2) break;
  }
}

// An exception from decoding or from a handler ends the loop and is logged here; if it left the
// thread, the process would terminate.
void TheoraPlayer::ThreadLoop() {
  try {
    Log(kLogInfo, "Playback thread started");
    const double fps = decoder_.GetFps();
    char fpsText[64];
    std::snprintf(fpsText, sizeof fpsText, "%.6f frameMsD=%.6f", fps, fps > 0.0 ? 1000.0 / fps : 0.0);
    Log(kLogInfo, "[DIAG] ThreadLoop start: fps=", std::string(fpsText), " audioOutRate=", audioOut.outputRate_,
        " audioOutCh=", audioOut.outputCh_, " audioReady=", audioReady_.load() ? 1 : 0);
    PlaybackRun run;
    run.lastReportMs = scheduler_.NowMs();
    run.timing.startMs = scheduler_.NowMs();
    run.timing.startRebases = scheduler_.totalRebases.load();
    while (playing_.load()) RunIteration(run);
  } catch (const std::exception& e) {
    Log(kLogError, "Playback thread exception: ", std::string(e.what()));
  } catch (...) {
    Log(kLogError, "Playback thread unknown exception");
  }
  Log(kLogInfo, "Playback thread ended");
  // Last act: a waiting Stop or destructor may free the player right after.
  threadId_.store(std::thread::id());
  std::lock_guard<std::mutex> lock(stateMutex_);
  threadDone_.store(true);
  stateCv_.notify_all();
}

// One pass: carry out a pending seek, then under decodeMutex_ feed audio, align the clock and show
// a frame, and finally wait for the next frame time without the lock.
void TheoraPlayer::RunIteration(PlaybackRun& run) {
  // Takes the request and clears it in one step. Of several requests made since the last pass only
  // the latest counts, and since this precedes the pause check, seeking also works while paused.
  const std::int64_t seek = pendingSeekMs_.exchange(-1);
  if (seek >= 0) {
    std::lock_guard<std::recursive_mutex> lock(decodeMutex_);
    SeekMs(seek);
  }
  if (paused_.load()) {
    std::unique_lock<std::mutex> lock(stateMutex_);
    stateCv_.wait_for(lock, std::chrono::milliseconds(10));
    return;
  }
  bool shown = false;
  // Tells a pass that did not try to show a frame from one that tried and had none; only the
  // latter sleeps below.
  bool skipped = true;
  {
    std::lock_guard<std::recursive_mutex> lock(decodeMutex_);
    if (audioReady_.load()) FeedAudio();
    // Audio clock: the device's played position leads.
    int dspMs = -1;
    bool fromDevice = false;
    if (audioReady_.load() && audioOut.IsReady()) {
      const int played = audioOut.GetPlayedMs();
      if (played >= 0 && played + audioBaseMs_.load() >= 0) {
        // The base is the target of the last seek: with a base of 60000 and 250 ms played since,
        // the position is 60250.
        dspMs = ClampToInt32(played + audioBaseMs_.load());
        fromDevice = true;
      }
    }
    // These substitutes serve the log output only; the clock is steered by the device position
    // alone.
    if (!fromDevice) {
      const std::int64_t trackMs = audioTrack_.GetPositionMs();
      if (hasAudio_ != 0 && trackMs > 0) {
        dspMs = ClampToInt32(trackMs);
      } else if (audioOut.outputRate_ != 0 && audioReady_.load()) {
        dspMs = ClampToInt32(audioFramesWritten_.load() * 1000 / audioOut.outputRate_);
      }
    }
    run.dspMs = dspMs;
    if (!audioReady_.load() && run.extSync) {
      scheduler_.SetExternalClockMs(-1);
      run.extSync = false;
    }
    const std::int64_t expectedMs = scheduler_.NowMs();
    bool ready = false;
    bool rejected = false;
    std::int64_t driftMs = 0;
    // The first 10 ms are ignored as too early to compare.
    if (fromDevice && dspMs >= 10) {
      driftMs = dspMs - expectedMs;
      const auto queueMs = static_cast<std::int64_t>(BufferedAheadMs());
      if (SyncTelemetry()) {
        Log(kLogInfo, "SyncCheck: dspMs=", dspMs, " adjustedDspMs=", dspMs, " expectedMs=", expectedMs,
            " deviceQueueMs=", queueMs, " internalQueueMs=", 0, " audioQueuedSamples=", audioQueueSize());
      }
      run.timing.checkDspMs = dspMs;
      run.timing.checkExpectedMs = expectedMs;
      run.timing.checkQueueMs = queueMs;
      // Three bands: up to 500 ms of drift counts towards three good passes in a row, more than
      // that starts the count again, and beyond 5000 ms the position is rejected as implausible.
      if (std::llabs(driftMs) > 5000) {
        rejected = true;
      } else if (std::llabs(driftMs) <= 500) {
        ready = ++run.stable >= 3;
      } else {
        run.stable = 0;
      }
    } else {
      run.stable = 0;
    }
    if (audioReady_.load()) {
      if (ready && !run.extSync) {
        scheduler_.SetExternalClockMs(dspMs);
        run.extSync = true;
        ++run.timing.syncToggles;
        ++run.timing.adopts;
        run.lastAnchorMs = scheduler_.NowMs();
        run.stable = 0;
        if (SyncTelemetry()) Log(kLogInfo, "External sync adopted (transition) dspMs=", dspMs);
      } else if (ready) {
        // Once adopted, the clock is corrected at most every 250 ms and only for a drift of 30 ms
        // or more, so small jitter does not move it.
        if (scheduler_.NowMs() - run.lastAnchorMs >= 250 && std::llabs(driftMs) >= 30) {
          scheduler_.SetExternalClockMs(dspMs);
          ++run.timing.updates;
          run.lastAnchorMs = scheduler_.NowMs();
          if (SyncTelemetry()) Log(kLogInfo, "External sync updated (already set) dspMs=", dspMs);
        }
        // The next correction again needs three good passes.
        run.stable = 0;
      } else if (rejected) {
        // Only a rejected position gives the clock back to the scheduler; a drift between 500 and
        // 5000 ms leaves an adopted clock in place.
        if (run.extSync) {
          scheduler_.SetExternalClockMs(-1);
          run.extSync = false;
          ++run.timing.syncToggles;
          ++run.timing.disables;
          if (SyncTelemetry()) Log(kLogInfo, "External sync disabled due to reject");
        }
        run.stable = 0;
      }
    }
    const std::string warning =
        run.timing.Check(scheduler_.NowMs(), scheduler_.totalRebases.load(), scheduler_.GetDriftMs());
    if (!warning.empty()) Log(kLogWarn, warning);
    if (scheduler_.NowMs() - run.lastPeriodic1 >= 5000) {
      run.lastPeriodic1 = scheduler_.NowMs();
      Log(kLogInfo, "[DIAG] periodic: wallMs=", run.WallMs(), " schedMs=", scheduler_.NowMs(),
          " playPosMs=", audioReady_.load() ? audioOut.GetPlayedMs() : -1, " dspMs=", dspMs,
          " extSync=", run.extSync ? 1 : 0, " droppedTotal=", run.droppedTotal,
          " rebaseTotal=", scheduler_.totalRebases.load());
    }
    if (!paused_.load()) {
      skipped = false;
      shown = FrameLoop(run);
    }
  }
  if (!playing_.load()) return;
  // Keeps the thread from spinning while no video packet is available.
  if (!shown && !skipped) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Waits without decodeMutex_, so StepFrame or SeekMs on another thread can take it in the
  // meantime.
  if (playing_.load()) scheduler_.WaitNextFrame();
  const std::int64_t now = scheduler_.NowMs();
  if (now - run.lastPeriodic2 >= 5000) {
    run.lastPeriodic2 = now;
    Log(kLogInfo, "[DIAG] periodic: elapsedMs=", now, " currentPtsMs=", positionMs_.load(),
        " frameIdx=", frameIndex_.load(), " droppedTotal=", run.droppedTotal, " dspMs=", run.dspMs,
        " extSync=", run.extSync ? 1 : 0);
  }
  if (now - run.lastReportMs >= 10000) {
    if (run.droppedWindow > 0) {
      Log(kLogInfo, "Video catch-up telemetry: dropped=", run.droppedWindow, "/", 10000,
          "ms total=", run.droppedTotal);
      run.droppedWindow = 0;
    }
    run.lastReportMs = now;
  }
}

// Judges windows of at least 2 s and returns an empty string unless there is something to report.
std::string TimingWatch::Check(std::int64_t nowMs, std::int64_t totalRebases, std::int64_t driftMs) {
  if (nowMs - startMs < 2000) return {};
  const std::int64_t delta = totalRebases - startRebases;
  // Three rebases are enough only with a drift of 60 ms or more: 3 with 80 ms is unstable, 3 with
  // 20 ms is not, 5 always are. Four switches of the audio clock also count.
  const bool unstable = delta >= 5 || (delta >= 3 && std::llabs(driftMs) >= 60) || syncToggles >= 4;
  std::string warning;
  if (unstable && nowMs - lastWarningMs >= 5000) {
    AppendPieces(&warning, "Playback timing unstable: rebaseDelta=", delta, "/", 2000, "ms", " syncToggle=",
                 syncToggles, " (adopt=", adopts, " update=", updates, " disable=", disables, ")",
                 " driftMs=", driftMs, " dspMs=", checkDspMs, " adjDspMs=", checkDspMs,
                 " expectedMs=", checkExpectedMs, " queueMs=", checkQueueMs);
    lastWarningMs = nowMs;
  }
  // The window restarts even when the 5 s limit held a warning back, so old events do not add up
  // into the next one.
  startMs = nowMs;
  startRebases = totalRebases;
  adopts = updates = disables = syncToggles = 0;
  return warning;
}

// Runs with decodeMutex_ held. True means that the pass has nothing to wait for beyond the next
// frame time; false makes RunIteration sleep briefly first.
bool TheoraPlayer::FrameLoop(PlaybackRun& run) {
  const bool withAudio = audioReady_.load();
  // With audio, up to six packets may be read to get one picture, which leaves room to skip failed
  // packets and a late frame.
  const int tries = withAudio ? 6 : 1;
  bool droppedOne = false;
  for (int k = 0; k < tries; ++k) {
    ogg_packet packet{};
    if (!demuxer_.ReadVideoPacket(&theoraStream_, &packet)) {
      if (!playing_.load() || demuxer_.aborted()) {
        playing_.store(false);
        return false;
      }
      // No packet yet, but not the end either: the next pass tries again.
      if (!demuxer_.IsVideoAtEnd()) return false;
      HandleEndOfStream(run);
      return loop_.load();
    }
    th_ycbcr_buffer planes;
    double ptsSec = 0.0;
    if (!decoder_.DecodePacket(packet, &planes, &ptsSec)) continue;
    const std::int64_t ptsMs = decoder_.lastPtsMs();
    const std::int64_t nowMs = scheduler_.NowMs();
    // Set by SeekMs and cleared here, so the time from the seek to the first decoded frame is
    // logged once per seek.
    if (seekDiagPending_.exchange(false)) {
      Log(kLogWarn, "SeekDiag: 復元まで ", static_cast<std::int64_t>(TickMs() - seekTickMs_.load()),
          "ms ptsMs=", ptsMs, " nowMs=", nowMs, " devPos=", withAudio ? audioOut.GetPlayedMs() : -1,
          " base=", audioBaseMs_.load());
    }
    const std::int64_t lateMs = nowMs - ptsMs;
    const std::int64_t interval = std::llround(1000.0 / std::max(decoder_.GetFps(), 1.0));
    if (run.frameDiag < 5) {
      Log(kLogInfo, "[DIAG] frame#", run.frameDiag, " ptsMs=", ptsMs, " nowMs=", nowMs, " wallMs=", run.WallMs(),
          " lateMs=", lateMs, " catchUp=", k, " extSync=", run.extSync ? 1 : 0, " dspMs=", run.dspMs,
          " playPosMs=", withAudio ? audioOut.GetPlayedMs() : -1);
      ++run.frameDiag;
    }
    // At 25 fps 20 intervals are 800 ms, so the limit is 1000; at 10 fps it is 2000. Without audio
    // there is a single try, and the condition below then drops nothing.
    const std::int64_t threshold = withAudio ? std::max<std::int64_t>(20 * interval, 1000) : 86400000;
    // At most one frame is dropped per pass and the last try is exempt, so the picture keeps
    // moving even when every frame is late.
    if (lateMs > threshold && !droppedOne && k != tries - 1) {
      droppedOne = true;
      positionMs_.store(ptsMs);
      frameIndex_.fetch_add(1);
      // A dropped frame still advances the position and the index and fires its cue points, but
      // onFrame is not called for it.
      FireCuePoints(ClampToInt32(ptsMs));
      ++run.droppedTotal;
      ++run.droppedWindow;
      if (nowMs - run.lastDropLogMs >= 1000) {
        run.lastDropLogMs = nowMs;
        Log(kLogWarn, "Video catch-up: dropping frame (lateMs=", lateMs, " ptsMs=", ptsMs, " nowMs=", nowMs,
            " thresholdMs=", threshold, ")");
      }
      continue;
    }
    const int pw = static_cast<int>(decoder_.info().pic_width);
    const int ph = static_cast<int>(decoder_.info().pic_height);
    if (pw <= 0 || ph <= 0) return true;
    const PublishResult published = PublishFrame(planes, PictureLayoutOf(decoder_.info()));
    if (!published.written) return false;
    positionMs_.store(ptsMs);
    const std::int64_t index = frameIndex_.fetch_add(1) + 1;
    FireCuePoints(ClampToInt32(ptsMs));
    const TheoraCallbacks cb = Callbacks();
    // The frame is published before the handler runs, and frameMutex_ is free at this point, so
    // the handler can call methods that lock it.
    if (cb.onFrame) cb.onFrame(cb.user, index, ptsSec);
    if (!published.windowUnusable) PresentFrame(pw, ph);
    return true;
  }
  return false;
}

void TheoraPlayer::HandleEndOfStream(PlaybackRun& run) {
  if (loop_.load()) {
    Log(kLogInfo, "Playback reached EOS; looping");
    // The loop start applies only when a loop end is set; otherwise playback starts again from 0.
    SeekMs(loopEndMs_.load() >= 0 ? loopStartMs_.load() : 0);
    if (audioReady_.load()) {
      audioTrack_.Reset();
      {
        std::lock_guard<std::mutex> lock(audioQueueMutex_);
        audioQueue_.clear();
      }
      audioFramesWritten_.store(0);
      scheduler_.ClearExternalClock();
    }
    return;
  }
  if (!run.eosLogged) {
    run.eosLogged = true;
    Log(kLogInfo, "Playback reached EOS; stopping");
    const TheoraCallbacks cb = Callbacks();
    // A throwing handler must not keep playing_ from being cleared below.
    try {
      if (cb.OnEndOfStream) cb.OnEndOfStream(cb.user);
    } catch (...) {
      Log(kLogWarn, "OnEndOfStream callback threw");
    }
  }
  // The thread now runs out by itself and stays joinable until the next Start or Stop; onStopped
  // is left to Stop.
  playing_.store(false);
}

// Searches the file through a handle of its own, first for the page at time t and then for the
// keyframe that page depends on, moves the demuxer there and sets the clocks to t.
bool TheoraPlayer::SeekMs(std::int64_t t) {
  std::lock_guard<std::recursive_mutex> guard(decodeMutex_);
  std::int64_t size = 0;
  std::FILE* file = OpenForSeek(path_, &size);
  if (file == nullptr) {
    Log(kLogError, "SeekMs: 目的位置が見つからない");
    return false;
  }
  const std::int64_t start = static_cast<std::int64_t>(demuxer_.rangeStart());
  const std::int64_t rangeLength = static_cast<std::int64_t>(demuxer_.rangeLength());
  // Positions in the search are relative to the start of the range; a length of 0 means up to the
  // end of the file.
  const std::int64_t window = rangeLength > 0 ? rangeLength : std::max<std::int64_t>(size - start, 0);
  const int serial = demuxer_.theoraSerial();
  // Bisection for the last page whose granule passes `accept`.
  const auto search = [&](std::FILE* f, auto accept, std::int64_t* bestGranule) {
    std::int64_t lo = 0;
    std::int64_t hi = window;
    std::int64_t best = 0;
    for (int probes = 0; hi - lo > kProbeBytes && probes < kMaxProbes; ++probes) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      std::int64_t pageOffset = 0;
      std::int64_t g = 0;
      // With start 0 and a window of 1000000, the first probe is at 500000. If it accepts a page
      // at 510000, lo becomes 510001 and the next probe is at 755000. Finding no page or one too
      // late halves the range from above.
      if (FindGranulePage(f, start + mid, serial, &pageOffset, &g) && accept(g)) {
        best = pageOffset - start;
        if (bestGranule) *bestGranule = g;
        lo = best + 1;
      } else {
        hi = mid;
      }
    }
    return best;
  };
  std::int64_t g = -1;
  std::int64_t offset = search(
      file, [&](std::int64_t granule) { return static_cast<double>(t) >= decoder_.GranuleToSeconds(granule) * 1000.0; },
      &g);
  std::fclose(file);
  // No page at or before t was found, so the seek goes to the start of the range.
  if (g < 0) {
    offset = 0;
    g = 0;
  }
  const int shift = decoder_.info().keyframe_granule_shift;
  bool setGranule = false;
  std::int64_t keyGranule = 0;
  if (shift > 0) {
    // The upper bits of a Theora granule number the keyframe, the lower ones count the frames
    // since. With shift 6, granule 6405 is 5 frames after keyframe 100, and clearing the low bits
    // gives 6400.
    keyGranule = (g >> shift) << shift;
    // Decoding has to begin at the keyframe, so the first offset is given up and a second search
    // looks for it. If that is not possible, the start of the range serves instead.
    offset = 0;
    if (keyGranule > 0) {
      std::int64_t size2 = 0;
      if (std::FILE* again = OpenForSeek(path_, &size2)) {
        offset = search(again, [&](std::int64_t granule) { return granule <= keyGranule; }, nullptr);
        std::fclose(again);
      }
    }
    setGranule = true;
    Log(kLogWarn, "SeekMs: keyframe granule=", keyGranule, " offset=", offset, " (index=", 0, ")");
  } else {
    Log(kLogWarn, "SeekMs: keyframe granule shift 不明のまま飛ぶ");
  }
  // Until here only local values were worked out, so an earlier failure leaves playback where it
  // was.
  if (!demuxer_.SeekToOffset(offset)) {
    Log(kLogWarn, "SeekMs: demux seek failed at offset=", offset);
    return false;
  }
  // Throws away packet parts collected at the old position, which must not be joined with data
  // from the new one.
  ogg_stream_reset(&theoraStream_);
  if (audioReady_.load() && !demuxer_.SeekAudioToOffset(offset)) {
    Log(kLogWarn, "SeekMs: 音声側の移動に失敗 offset=", offset);
  }
  decoder_.PrepareForSeek();
  // Most packets carry no granule position of their own, so the decoder is told where counting
  // resumes.
  if (setGranule) decoder_.SetGranulePos(keyGranule);
  if (hasAudio_ == 1) audioTrack_.Reset();
  {
    std::lock_guard<std::mutex> lock(audioQueueMutex_);
    audioQueue_.clear();
  }
  if (audioReady_.load()) audioOut.RestartAfterSeek();
  // The audio position is this base plus the time played, so it moves to the target together with
  // the restart of the device.
  audioBaseMs_.exchange(t);
  audioFramesWritten_.exchange(0);
  scheduler_.ClearExternalClock();
  // The clock is set to t although decoding resumes at the keyframe before it, so the first frames
  // after a seek can come out late.
  scheduler_.SetElapsedMs(std::max<std::int64_t>(t, 0));
  scheduler_.Rebase();
  seekDiagPending_.store(true);
  seekTickMs_.store(TickMs());
  positionMs_.exchange(t);
  Log(kLogWarn, "SeekMs: completed seek to ", t, " ms; scheduler aligned");
  return true;
}

// Needs a started playback and is meant for its paused state, in which the playback thread does
// not take decodeMutex_ and no frames run on by themselves.
bool TheoraPlayer::StepFrame() {
  Log(kLogInfo, "StepFrame called");
  if (!playing_.load()) return false;
  std::lock_guard<std::recursive_mutex> guard(decodeMutex_);
  ogg_packet packet{};
  if (!demuxer_.ReadVideoPacket(&theoraStream_, &packet)) {
    Log(kLogWarn, "StepFrame: no video packet");
    return false;
  }
  th_ycbcr_buffer planes;
  double ptsSec = 0.0;
  if (!decoder_.DecodePacket(packet, &planes, &ptsSec)) {
    Log(kLogWarn, "StepFrame: decode failed");
    return false;
  }
  const int pw = static_cast<int>(decoder_.info().pic_width);
  const int ph = static_cast<int>(decoder_.info().pic_height);
  {
    std::lock_guard<std::mutex> lock(frameMutex_);
    DibSurface& front = surfaces_[frontIndex_.load()];
    const bool fits = front.HasBitmap() && front.width == pw && front.height == ph && front.bitsPerPixel == 32;
    // RenderFrame draws into the front surface and refuses one that is too small, so a missing or
    // differing bitmap is made again first.
    if (!fits) {
      // Readers of the front pair must be out before its bitmap is made again.
      const int index = frontIndex_.load();
      while (readers_[index].load() > 0) std::this_thread::yield();
      if (!front.Create(pw, ph, 32)) {
        Log(kLogError, "StepFrame: surface create failed");
        return false;
      }
    }
  }
  // RenderFrame locks frameMutex_ itself, which is why the block above ends before this call.
  if (!RenderFrame(planes)) {
    Log(kLogError, "StepFrame: render failed");
    return false;
  }
  // One audio packet goes along with each step. If there is none or it gives no sound, the step
  // still succeeds.
  if (audioReady_.load()) {
    ogg_packet audio{};
    std::vector<float> pcm;
    if (demuxer_.ReadAudioPacket(&vorbisStream_, &audio) && audioTrack_.DecodePacket(audio, &pcm)) {
      resampler_.Configure(audioTrack_.sampleRate(), audioTrack_.channels(), audioOut.outputRate_,
                           audioOut.outputCh_);
      std::vector<float> out;
      resampler_.Process(pcm, &out);
      const float gain = muted_.load() ? 0.0f : volume_.load();
      if (gain < 1.0f) {
        for (float& s : out) s *= gain;
      }
      audioOut.EnqueueSamples(out);
      if (audioOut.outputCh_ > 0) {
        audioFramesWritten_.fetch_add(static_cast<std::int64_t>(out.size()) / audioOut.outputCh_);
      }
    }
  }
  // Same order as in FrameLoop: position, index, cue points, then onFrame, so a handler reads
  // values that belong to the new frame.
  positionMs_.store(decoder_.lastPtsMs());
  const std::int64_t index = frameIndex_.fetch_add(1) + 1;
  FireCuePoints(ClampToInt32(positionMs_.load()));
  const TheoraCallbacks cb = Callbacks();
  if (cb.onFrame) cb.onFrame(cb.user, index, ptsSec);
  return true;
}

}  // namespace veltheora
