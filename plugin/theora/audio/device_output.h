// The player's own audio output over SDL2 audio: a worker thread moves
// interleaved float samples (already at outputRate_ and outputCh_) from a
// queue into the device's buffer. The frames handed to the device less the
// frames it still holds is the audio clock. Control operations come from one
// thread at a time; the queue lock is the only lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace veltheora {

// The player's audio output, here an SDL2 audio device fed from a float queue.
class WasapiOutput final {
 public:
  WasapiOutput() = default;
  ~WasapiOutput();
  WasapiOutput(const WasapiOutput&) = delete;
  WasapiOutput& operator=(const WasapiOutput&) = delete;

  bool Initialize(int sampleRate, int channels);
  bool Start();
  void Stop();
  bool RestartAfterSeek();
  void Shutdown();
  bool EnqueueSamples(const std::vector<float>& samples);
  int GetQueuedFrames();
  int GetPlayedMs();
  int GetPaddingFrames();
  bool IsReady() const { return initialized_ && device_ != 0; }

  int outputRate_ = 0;
  int outputCh_ = 0;

 private:
  void WorkerMain();
  bool CopyChunkToDevice(std::uint32_t frames, const std::vector<float>& samples);

  std::uint32_t device_ = 0;
  bool subsystemEntered_ = false;
  int inputRate = 0;
  int inputCh = 0;
  std::uint32_t bufferFrames = 0;
  bool initialized_ = false;
  int chunkFrames = 0;
  std::atomic<bool> running{false};
  std::thread worker;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  std::mutex queueMutex_;
  std::vector<float> queue;
  std::atomic<std::uint64_t> framesWritten{0};
};

}  // namespace veltheora
