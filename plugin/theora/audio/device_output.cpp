/*
 * Plays interleaved float samples through an SDL2 audio device, topped up by a worker thread.
 * Initialize opens the device and settles the real rate and channel count, Start unpauses it and
 * launches the worker, and EnqueueSamples feeds the queue that the worker drains about every 10
 * ms. Played time is the frames handed over less those SDL still holds, counted from the last
 * reset. RestartAfterSeek and Shutdown stop the worker before they empty the queues and reset that
 * count.
 */
#include "plugin/theora/audio/device_output.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/debug_output.h"
#include "plugin/theora/core/library_log.h"
#include "platform/audio_output.h"

namespace veltheora {
namespace {

// The device period, as the shared mode of the original output used.
constexpr int kPeriodMs = 10;
// E_NOTFOUND, the result reported when there is no output device.
constexpr int kNotFound = -2147023728;

}  // namespace

WasapiOutput::~WasapiOutput() { Shutdown(); }

bool WasapiOutput::Initialize(int rate, int channels) {
  // SDL counts subsystem entries, so the flag pairs one entry with one quit in Shutdown. A retry
  // after a failed open does not enter again.
  if (!initialized_ && !subsystemEntered_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log(kLogError, "Default audio endpoint failed, hr=", kNotFound);
      return false;
    }
    subsystemEntered_ = true;
  }
  inputRate = rate;
  inputCh = channels;
  Log(kLogInfo, "WASAPI: attempting exclusive mode for best quality");
  torvex::DebugOut("[veltheora][WASAPI] attempting EXCLUSIVE (probe formats)\n");
  // SDL audio has no exclusive mode: every probe fails and the shared path follows.
  Log(kLogInfo, "WASAPI: exclusive mode skipped/failed (exclusiveSupported=0)");
  torvex::DebugOut("[veltheora][WASAPI] EXCLUSIVE not available; fallback to SHARED\n");
  if (rate < 1 || channels < 1) {
    Log(kLogError, "Audio client initialize failed (shared), hr=", -2147024809);
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(std::min(channels, 8));
  want.samples = 1024;
  SDL_AudioSpec have{};
  // The device may choose another rate or channel count but not another format, so a sample stays
  // a 4-byte float. Callers must supply samples at outputRate_ and outputCh_, which can differ
  // from what they asked for.
  const SDL_AudioDeviceID dev = ::torvex::OpenAudioOutputDevice(
      "video", &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (dev == 0) {
    Log(kLogError, "Default audio endpoint failed, hr=", kNotFound);
    return false;
  }
  device_ = dev;
  Log(kLogInfo, "WASAPI: shared mode initialized");
  torvex::DebugOut("[veltheora][WASAPI] SHARED initialized (mix format)\n");
  outputRate_ = have.freq;
  outputCh_ = have.channels;
  // The level the worker fills the device to, four periods: at 48000 Hz it is 1920 frames, or 40
  // ms.
  bufferFrames = static_cast<std::uint32_t>(outputRate_) * kPeriodMs * 4 / 1000;
  chunkFrames = std::max({1, outputRate_ * kPeriodMs / 1000, static_cast<int>(outputRate_ * 0.005)});
  initialized_ = true;
  Log(kLogInfo, "WASAPI initialized: rate=", outputRate_, ", channels=", outputCh_,
      ", defaultPeriod(ns)=", kPeriodMs * 1000000, ", chunkFrames=", chunkFrames, ", bufferFrames=", bufferFrames);
  Log(kLogInfo, "[DIAG] WASAPI final: mode=SHARED rate=", outputRate_, " ch=", outputCh_, " bits=32 block=",
      outputCh_ * 4, " tag=3 inputRate=", inputRate, " inputCh=", inputCh, " outputRate_=", outputRate_,
      " outputCh_=", outputCh_, " bufFrames=", bufferFrames, " chunkFrames=", chunkFrames);
  return true;
}

// An earlier worker must have been joined through Stop, because assigning to a joinable
// std::thread terminates the process.
bool WasapiOutput::Start() {
  if (!initialized_ || device_ == 0) return false;
  SDL_PauseAudioDevice(device_, 0);
  // Set before the thread exists; otherwise the worker could see false and leave at once.
  running.store(true);
  worker = std::thread([this] { WorkerMain(); });
  return true;
}

// Joins the worker before pausing, so nothing more is handed over afterwards. Queued samples and
// the frame count stay, and a second call finds no thread to join.
void WasapiOutput::Stop() {
  running.exchange(false);
  if (worker.joinable()) {
    {
      // The flag changes outside this mutex. Passing through the lock once means the worker is
      // either already waiting or will see the new flag, so the notification cannot fall between
      // its check and its wait.
      std::lock_guard<std::mutex> lock(wakeMutex_);
    }
    wake_.notify_all();
    worker.join();
  }
  if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
}

// With the worker stopped, both queues and the count are cleared together, so the clock starts
// again from 0 and no old sample is heard.
bool WasapiOutput::RestartAfterSeek() {
  if (!initialized_) return false;
  Stop();
  if (device_ != 0) SDL_ClearQueuedAudio(device_);
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue.clear();
  }
  framesWritten.store(0);
  return Start();
}

void WasapiOutput::Shutdown() {
  Stop();
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue.clear();
  }
  framesWritten.store(0);
  initialized_ = false;
  if (subsystemEntered_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemEntered_ = false;
  }
}

// Samples are appended as they are, without conversion.
bool WasapiOutput::EnqueueSamples(const std::vector<float>& samples) {
  if (!initialized_ || samples.empty()) return false;
  std::lock_guard<std::mutex> lock(queueMutex_);
  queue.insert(queue.end(), samples.begin(), samples.end());
  return true;
}

int WasapiOutput::GetQueuedFrames() {
  std::lock_guard<std::mutex> lock(queueMutex_);
  if (outputCh_ <= 0) return 0;
  // Counts whole frames only: 5 floats in stereo are 2 frames.
  return static_cast<int>(std::min<std::size_t>(queue.size() / static_cast<std::size_t>(outputCh_), 2147483647));
}

int WasapiOutput::GetPaddingFrames() {
  if (device_ == 0 || outputCh_ <= 0) return 0;
  const Uint32 bytes = SDL_GetQueuedAudioSize(device_);
  return static_cast<int>(std::min<Uint32>(bytes / (4u * static_cast<Uint32>(outputCh_)), 2147483647u));
}

// Returns -1 when there is no clock to read. With 48000 frames written, 960 still held and a rate
// of 48000, 47040 frames have played, which is 980 ms.
int WasapiOutput::GetPlayedMs() {
  if (!initialized_ || device_ == 0) return -1;
  const std::uint64_t w = framesWritten.load();
  const std::int64_t p = GetPaddingFrames();
  if (outputRate_ <= 0) return -1;
  std::int64_t played = static_cast<std::int64_t>(w) - p;
  // The worker queues a chunk before it adds it to framesWritten, so the device can briefly seem
  // to hold more than was written.
  if (played < 0) played = 0;
  return static_cast<int>(std::min<std::int64_t>(played * 1000 / outputRate_, 2147483647));
}

bool WasapiOutput::CopyChunkToDevice(std::uint32_t frames, const std::vector<float>& samples) {
  if (device_ == 0 || samples.empty() || frames == 0) return false;
  const std::size_t bytes = static_cast<std::size_t>(frames) * static_cast<std::size_t>(outputCh_) * 4;
  if (SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(bytes)) != 0) {
    Log(kLogError, "GetBuffer failed, hr=", -2147467259);
    return false;
  }
  return true;
}

void WasapiOutput::WorkerMain() {
  Log(kLogInfo, "WASAPI worker started");
  std::vector<float> transfer;
  // At least 1, as it is used as a divisor below.
  const std::size_t ch = static_cast<std::size_t>(std::max(outputCh_, 1));
  while (running.load()) {
    {
      std::unique_lock<std::mutex> lock(wakeMutex_);
      // Sets the pace of the loop, yet lets Stop cut the wait short.
      wake_.wait_for(lock, std::chrono::milliseconds(kPeriodMs), [this] { return !running.load(); });
    }
    if (!running.load()) break;
    const int padding = GetPaddingFrames();
    // Also keeps the unsigned subtraction below from wrapping. With 1440 of 1920 frames held, the
    // space is 480.
    if (static_cast<std::uint32_t>(padding) >= bufferFrames) continue;
    const std::uint32_t space = bufferFrames - static_cast<std::uint32_t>(padding);
    std::uint32_t n = 0;
    {
      // The lock covers only the move out of the queue; the SDL call comes after it, so a producer
      // does not wait for the device.
      std::lock_guard<std::mutex> lock(queueMutex_);
      const std::size_t queued = queue.size() / ch;
      n = static_cast<std::uint32_t>(std::min<std::size_t>(space, queued));
      if (n == 0) continue;
      transfer.assign(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n * ch));
      queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n * ch));
    }
    if (CopyChunkToDevice(n, transfer)) {
      framesWritten.fetch_add(n);
    } else {
      // The chunk has already left the queue and is not sent again. The clock does not count it.
      Log(kLogError, "CopyChunkToDevice failed (burst send)");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  Log(kLogInfo, "WASAPI worker ended");
}

}  // namespace veltheora
