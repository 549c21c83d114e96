/*
 * Loads title pictures into the UI texture store before they are needed, in one of two ways. The
 * gradual way queues jobs that one background thread decodes, and repeated calls to
 * PumpTitlePreloads upload the results within a time budget. The other way, TitlePreloadImages,
 * decodes and uploads a whole folder tree before it returns. The thread and its callers share one
 * queue under a mutex; decoding and uploading happen outside that lock. Each job carries a
 * generation number, so results from before a reset are dropped.
 */
#include "runtime/api/host/title_preload.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/thread_priority.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/diag_log.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/named_images.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

struct TitlePreloadJob {
  std::string cacheName, path;
  std::uint32_t generation = 0;
};
struct TitlePreloadDecoded {
  std::string cacheName;
  HostImage image;
  std::uint32_t generation = 0;
};

// The lock guards the job list, the results, the counters, the flags and the decoder. The clock
// and the movie probe are read and set without it, so set them on the thread that pumps.
struct TitlePreloadQueue {
  std::mutex lock;
  std::condition_variable wake;
  std::vector<TitlePreloadJob> jobs;
  // Index of the next job to take. Taken jobs stay in the list until it is cleared, so with 5 jobs
  // and a position of 3, two are still waiting. Whoever clears the list must reset this too.
  std::size_t readPosition = 0;
  std::deque<TitlePreloadDecoded> done;
  std::uint32_t generation = 0;
  bool started = false, stopping = false, decoding = false;
  std::thread worker;
  TitlePreloadDecoder decoder;
  std::function<double()> budgetClock;
  std::function<bool()> movieProbe;

  // A worker still running at exit is stopped, never left joinable.
  ~TitlePreloadQueue() {
    {
      // Set under the lock, so the worker cannot miss it between testing its condition and going
      // to sleep.
      std::lock_guard<std::mutex> guard(lock);
      stopping = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
  }
};

TitlePreloadQueue& Queue() {
  static TitlePreloadQueue queue;
  return queue;
}

// Call with the lock held. The limit on finished pictures bounds memory: the worker pauses when it
// is reached and goes on once a pump takes one out. With a single worker the one being decoded
// cannot push the count past it.
bool WorkerMayTake(const TitlePreloadQueue& q) {
  return q.readPosition < q.jobs.size() && q.done.size() < kTitlePreloadMaxDecoded;
}

void TitlePreloadWorker() {
  // Below normal priority: the decodes must not compete with the frame.
  SetCurrentThreadNice(5);
  TitlePreloadQueue& q = Queue();
  std::unique_lock<std::mutex> lock(q.lock);
  for (;;) {
    q.wake.wait(lock, [&] { return q.stopping || WorkerMayTake(q); });
    // Stopping wins over waiting jobs, but a decode under way is finished first.
    if (q.stopping) return;
    // Job and decoder are copied because the list may be cleared and the decoder replaced while
    // the lock is open during the decode.
    const TitlePreloadJob job = q.jobs[q.readPosition++];
    TitlePreloadDecoder decoder = q.decoder;
    q.decoding = true;
    lock.unlock();
    TitlePreloadDecoded decoded;
    decoded.cacheName = job.cacheName;
    decoded.generation = job.generation;
    const bool ok = decoder ? decoder(job.path, &decoded.image) : LoadResolvedImage(job.path, &decoded.image);
    lock.lock();
    q.decoding = false;
    // A picture that fails to decode or comes out empty is dropped without a retry; its job still
    // counts as done.
    if (ok && decoded.image.width > 0 && decoded.image.height > 0 && !decoded.image.pixels.empty()) {
      q.done.push_back(std::move(decoded));
    }
    // Wakes everyone, as WaitTitlePreloadIdleForTest sleeps on the same condition variable.
    q.wake.notify_all();
  }
}

double BudgetNow() {
  TitlePreloadQueue& q = Queue();
  if (q.budgetClock) return q.budgetClock();
  using namespace std::chrono;
  // Milliseconds from a clock that does not jump when the system time is changed; only differences
  // between two readings mean anything.
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool MoviePlays() {
  TitlePreloadQueue& q = Queue();
  return q.movieProbe ? q.movieProbe() : PollQuenmoviePlaying();
}

std::string LowerExtensionOf(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : AsciiToLower(path.substr(dot));
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

}  // namespace

void QueueTitlePreload(const std::string& cache_name, const std::string& path) {
  if (cache_name.empty() || path.empty()) return;
  TitlePreloadQueue& q = Queue();
  // Runs before the job is queued, so it has finished by the time the worker can take that job.
  EnsureImageDecoders();
  std::lock_guard<std::mutex> guard(q.lock);
  if (q.stopping) return;
  if (!q.started) {
    // One attempt: jobs queued without a worker still load on demand.
    q.started = true;
    // The new thread first waits for the lock held here, so the job added below is already there
    // when it looks.
    q.worker = std::thread(&TitlePreloadWorker);
  }
  q.jobs.push_back(TitlePreloadJob{cache_name, path, q.generation});
  q.wake.notify_all();
}

// The overlay is asked for the cache name with the scanned file's extension in lower case: bg/a
// and A.PNG give bg/a.png. Without such a file the scanned path stays.
std::string ResolveTitlePreloadPath(const std::string& cache_name, const std::string& scanned_path) {
  StorageResolver& resolver = StorageResolver::Instance();
  std::string overlay;
  if (resolver.HasOverlay() &&
      resolver.ResolveOverlayFile(cache_name + LowerExtensionOf(GetFileName(scanned_path)), &overlay)) {
    return overlay;
  }
  return scanned_path;
}

int PreloadTitleFolder(const std::string& folder) {
  if (folder.empty()) return 0;
  // Only names relative to the base folders are accepted. Two dots are refused anywhere, so a
  // folder called a..b is turned away as well.
  if (folder.find("..") != std::string::npos || folder.find(':') != std::string::npos || folder.front() == '/' ||
      folder.front() == '\\') {
    DiagLog::Write("[Title] 背景先読み: 不正なフォルダ指定を拒否: " + folder + "\n");
    return 0;
  }
  StorageResolver& resolver = StorageResolver::Instance();
  std::vector<std::string> bases{WideToUtf8(resolver.DataRootFolder())};
  for (const std::u16string& base : resolver.GetBaseFolders()) bases.push_back(WideToUtf8(base));
  std::string relative = folder;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  relative = WithSlash(relative);
  const std::string configured = AsciiToLower(GetKindExtensionWithDot("image"));
  int count = 0;
  for (const std::string& base : bases) {
    if (base.empty()) continue;
    const std::string dir = MakeLongPath(WithSlash(base) + relative);
    if (!DirectoryExists(dir)) continue;
    for (const std::string& path : ListFiles(dir)) {
      const std::string ext = LowerExtensionOf(path);
      if (ext != ".vkc" && ext != ".png") continue;
      // With an image extension configured only that one is queued; with none both kinds are.
      if (!configured.empty() && ext != configured) continue;
      const std::string file = GetFileName(path);
      const std::size_t dot = file.rfind('.');
      const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
      if (stem.empty()) continue;
      // The folder is part of the name and the extension is not: folder bg\title and file sky.png
      // give bg/title/sky.
      const std::string cache_name = relative + stem;
      if (PeekUiTexture(cache_name) != 0) continue;
      QueueTitlePreload(cache_name, ResolveTitlePreloadPath(cache_name, path));
      // Counts queued jobs, not textures: a picture found in two base folders counts twice here,
      // though the pump uploads it once.
      ++count;
    }
  }
  DiagLog::Write("[Title] 背景先読み(小分け): \"" + folder + "\" -> " + std::to_string(count) + " 枚\n");
  return count;
}

// Uploads finished pictures on the calling thread. The cheap test for an empty queue comes before
// the movie probe, so the probe runs only when there is work.
void PumpTitlePreloads() {
  if (TitleHoldOffActive()) return;
  TitlePreloadQueue& q = Queue();
  {
    std::lock_guard<std::mutex> guard(q.lock);
    if (q.jobs.empty() && q.done.empty()) return;
  }
  if (MoviePlays()) return;
  const double start = BudgetNow();
  bool batch = false;
  ImageTextureSink* sink = GetImageTextureSink();
  for (;;) {
    TitlePreloadDecoded decoded;
    std::uint32_t generation = 0;
    {
      std::lock_guard<std::mutex> guard(q.lock);
      if (q.done.empty()) {
        // The list is emptied only once all jobs are taken, none is being decoded and no result is
        // left, so the job count does not reach zero before the last result is picked up.
        if (!q.jobs.empty() && q.readPosition >= q.jobs.size() && !q.decoding) {
          q.jobs.clear();
          q.readPosition = 0;
        }
        break;
      }
      decoded = std::move(q.done.front());
      q.done.pop_front();
      generation = q.generation;
    }
    // Taking a result made room, so a worker paused at the limit can go on while this one is
    // uploaded.
    q.wake.notify_all();
    // The same picture found in two base folders is uploaded once.
    if (decoded.generation != generation || PeekUiTexture(decoded.cacheName) != 0) continue;
    // The batch opens with the first picture that really needs an upload, so a call that only
    // drops results opens none.
    if (!batch && sink != nullptr) {
      sink->BeginTextureUploadBatch();
      batch = true;
    }
    HostTexture texture;
    texture.id = CreateHostTexture(decoded.image.pixels.data(), decoded.image.width, decoded.image.height,
                                   decoded.image.stride);
    texture.width = decoded.image.width;
    texture.height = decoded.image.height;
    if (texture.id != 0) StoreUiTexture(decoded.cacheName, texture);
    // Checked after the upload, so progress is made even when one picture exceeds the budget. With
    // a budget of 5 ms and uploads of 3 ms, the second one ends the call at 6 ms.
    if (BudgetNow() - start >= kTitlePreloadUploadBudgetMs) break;
  }
  if (batch) sink->EndTextureUploadBatch();
}

void StopTitlePreloadWorker() {
  TitlePreloadQueue& q = Queue();
  {
    std::lock_guard<std::mutex> guard(q.lock);
    q.stopping = true;
  }
  q.wake.notify_all();
  // Joined without the lock, since the worker needs it to finish. This blocks until a running
  // decode ends, and the lists are cleared afterwards because that decode may still add a result.
  if (q.worker.joinable()) q.worker.join();
  std::lock_guard<std::mutex> guard(q.lock);
  q.done.clear();
  q.jobs.clear();
  q.readPosition = 0;
  // A later queue starts a new worker (tests, a restarted host).
  q.stopping = false;
  q.started = false;
}

// Drops all queued work without stopping the worker. A decode under way still delivers its result,
// but with the old number: one stamped 4 is discarded by the pump once the generation is 5.
void StartTitlePreloadGeneration() {
  TitlePreloadQueue& q = Queue();
  std::lock_guard<std::mutex> guard(q.lock);
  ++q.generation;
  q.done.clear();
  q.jobs.clear();
  q.readPosition = 0;
}

void SetTitlePreloadDecoderForTest(TitlePreloadDecoder decoder) {
  std::lock_guard<std::mutex> guard(Queue().lock);
  Queue().decoder = std::move(decoder);
}

void SetTitlePreloadBudgetClockForTest(std::function<double()> clock) { Queue().budgetClock = std::move(clock); }

void SetTitlePreloadMovieProbeForTest(std::function<bool()> probe) { Queue().movieProbe = std::move(probe); }

std::size_t TitlePreloadDecodedCount() {
  std::lock_guard<std::mutex> guard(Queue().lock);
  return Queue().done.size();
}

// Includes jobs already taken, until the pump or a reset clears the list.
std::size_t TitlePreloadJobCount() {
  std::lock_guard<std::mutex> guard(Queue().lock);
  return Queue().jobs.size();
}

// True from the thread's start until it is joined, also while it sleeps with nothing to do.
bool TitlePreloadWorkerRunning() {
  std::lock_guard<std::mutex> guard(Queue().lock);
  return Queue().worker.joinable();
}

// Idle also covers a worker paused at the limit with jobs left, so pump and wait again to get
// through a long list. Returns false on a timeout.
bool WaitTitlePreloadIdleForTest(int timeout_ms) {
  TitlePreloadQueue& q = Queue();
  std::unique_lock<std::mutex> lock(q.lock);
  return q.wake.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                         [&] { return !q.decoding && !WorkerMayTake(q); });
}

namespace {

// The .vkc and .png files below `dir`, named `prefix` + their path below it
// without the extension.
void CollectTitleImages(const std::string& dir, const std::string& prefix,
                        std::vector<std::pair<std::string, std::string>>* out) {
  for (const std::string& path : ListFiles(dir)) {
    const std::string file = GetFileName(path);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos) continue;
    const std::string ext = AsciiToLower(file.substr(dot));
    if (ext == ".vkc" || ext == ".png") out->emplace_back(prefix + file.substr(0, dot), path);
  }
  // The prefix grows with each level: a.png in night below bg/ is named bg/night/a.
  for (const std::string& sub : ListSubdirectories(dir)) CollectTitleImages(sub, prefix + GetFileName(sub) + "/", out);
}

}  // namespace

int TitlePreloadImages(const std::string& folder) {
  ImageTextureSink* sink = GetImageTextureSink();
  if (folder.empty() || sink == nullptr) return 0;
  if (folder.find("..") != std::string::npos || folder.find(':') != std::string::npos || folder.front() == '/' ||
      folder.front() == '\\') {
    DiagLog::Write("[Title] 画像先読み: 不正なフォルダ指定を拒否: " + folder + "\n");
    return 0;
  }
  std::string relative = folder;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  relative = WithSlash(relative);
  // The folder in the data folder and in every search folder; a name found
  // in an earlier one is not loaded again.
  StorageResolver& resolver = StorageResolver::Instance();
  std::vector<std::string> roots{WideToUtf8(resolver.DataRootFolder())};
  for (std::string& root : resolver.GetAutoPaths()) roots.push_back(std::move(root));
  int count = 0;
  // Each way out of the loops below must reach the matching end call, so skip a picture with
  // continue and do not return from inside.
  sink->BeginTextureUploadBatch();
  for (const std::string& root : roots) {
    if (root.empty()) continue;
    const std::string dir = MakeLongPath(WithSlash(root) + relative);
    if (!DirectoryExists(dir)) continue;
    std::vector<std::pair<std::string, std::string>> files;
    CollectTitleImages(dir, relative, &files);
    for (const auto& [name, path] : files) {
      if (PeekUiTexture(name) != 0) continue;
      // The overlay's copy of a picture replaces the one found here.
      std::string source = path;
      if (resolver.HasOverlay()) {
        std::string overlay;
        if (ResolveOverlayImage(name, &overlay)) source = overlay;
      }
      HostImage image;
      // A picture that fails here is not stored, so a file of the same name in a later folder
      // still gets its chance.
      if (!LoadResolvedImage(source, &image) || image.width <= 0 || image.height <= 0) continue;
      HostTexture texture;
      texture.id = CreateHostTexture(image.pixels.data(), image.width, image.height, image.stride);
      texture.width = image.width;
      texture.height = image.height;
      if (texture.id <= 0) continue;
      StoreUiTexture(name, texture);
      ++count;
    }
  }
  sink->EndTextureUploadBatch();
  DiagLog::Write("[Title] 画像先読み: \"" + folder + "\" -> " + std::to_string(count) + " 枚\n");
  return count;
}

}  // namespace torvex
