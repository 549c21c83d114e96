// The image preload cache: images named ahead of time are decoded by one
// background worker into a cache bounded by bytes, and the next load of the
// same file takes its pixels from there. The same worker also runs short
// tasks of other look-ahead work (a background movie's open), ahead of the
// decodes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace torvex {
namespace preload {

class ImagePreloadStore final {
 public:
  struct Image {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    int stride = 0;
  };
  using DecodeJob = std::function<bool(Image* out)>;
  enum class EntryState : int { kNone = -1, kQueued = 0, kDecoding = 1, kReady = 2 };

  static constexpr std::size_t kMaxPending = 64;
  static constexpr std::uint64_t kDefaultBudgetBytes = 0xC000000;  // 192 MiB

  ImagePreloadStore(std::uint64_t budget_bytes, bool auto_start, std::function<void()> worker_start_hook);
  ~ImagePreloadStore();
  ImagePreloadStore(const ImagePreloadStore&) = delete;
  ImagePreloadStore& operator=(const ImagePreloadStore&) = delete;

  /// Queues a decode under the key; true when queued or already present.
  bool Enqueue(const std::string& key, DecodeJob job);
  /// Runs `task` on the worker before any queued decode, tasks in the order
  /// posted; the cache's clearing and switching off leave tasks queued.
  /// False (the task is not kept) once the store is shut down, at
  /// kMaxTasks tasks waiting, or in a forked child of the process whose
  /// worker it is (no worker runs there).
  bool Post(std::function<void()> task);
  static constexpr std::size_t kMaxTasks = 16;
  /// Takes a ready entry; waits up to `timeout_ms` for one being decoded
  /// (then abandons it); cancels a queued one. False when nothing came out.
  bool Take(const std::string& key, Image* out, int timeout_ms);
  /// True when the table holds any entry.
  bool HasEntries();
  /// Empties queue and cache (entries being decoded are abandoned).
  void Clear();
  void SetEnabled(bool on);
  bool IsEnabled();
  /// New budget; ready entries are evicted until the cache fits.
  void SetBudgetBytes(std::uint64_t bytes);
  /// Starts the worker when none runs (stores without auto start).
  void StartWorker();
  /// Stops for good: no more jobs, cache cleared, worker joined.
  void Shutdown();

  // Inspection (tests and the script queries).
  EntryState StateOf(const std::string& key);
  std::uint64_t CacheBytes();
  std::uint64_t BudgetBytes();
  /// Entries decoded and waiting in the cache.
  std::size_t ReadyCount();
  std::size_t PendingCount();
  /// Waits until no job is pending or decoding, at most `timeout_ms`.
  bool WaitIdle(int timeout_ms);
  /// Waits until every posted task has run, the one running included, at
  /// most `timeout_ms`; true when none is left. Once the store is shut down
  /// only the running one is waited for (the others never run).
  bool WaitTasksDone(int timeout_ms);

  /// What the store did so far.
  struct Stats {
    std::uint64_t queued = 0, decoded = 0, hits = 0, misses = 0, discarded = 0, failures = 0;
  };
  Stats GetStats();
  /// The statistics line (with a line feed); empty when nothing was queued.
  std::string FormatStats();
  /// True while the worker thread exists (started and not yet joined) in
  /// this process.
  bool HasWorker();

 private:
  struct Entry {
    EntryState state = EntryState::kQueued;
    bool abandoned = false;
    Image image;
    std::uint64_t bytes = 0;
    std::uint64_t stamp = 0;
  };

  void ClearLocked();
  void DropReadyLocked(std::unordered_map<std::string, Entry>::iterator it);
  void EvictToFit(std::uint64_t extra, const std::string& keep);
  void StartWorkerLocked();
  void WorkerMain();

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::unordered_map<std::string, Entry> m_table;
  std::deque<std::pair<std::string, DecodeJob>> m_pending;
  std::deque<std::function<void()>> m_tasks;
  std::uint64_t m_budget_bytes;
  std::uint64_t m_cache_bytes = 0;
  std::uint64_t m_use_counter = 0;
  int m_decoding = 0;
  int m_running_tasks = 0;
  Stats m_stats;
  bool m_enabled = true;
  bool m_stopping = false;
  bool m_closed = false;
  bool m_auto_start;
  std::thread m_worker;
  int m_worker_pid = 0;  ///< the process the worker runs in: a forked child has none
  std::function<void()> m_worker_start_hook;
};

}  // namespace preload

class WinImagePreload final {
 public:
  /// The process-wide store (192 MiB, auto start, worker marked and run at
  /// lower priority).
  static preload::ImagePreloadStore& Store();
  /// True on the preload worker's own thread.
  static bool IsWorkerThread();
};

/// The bytes of decoded images waiting in the process-wide store, in MiB.
double GetPreloadMemoryMb();

/// Cache key of a resolved path: equal keys mean the same file.
std::string PreloadCacheKey(std::string_view path);
/// Turns a preload name into resolved paths (appended); answers the count.
/// The pieces of a character or CG part name come first; a name no loader
/// knows is a plain image.
int ExpandPreloadName(std::string_view name, std::vector<std::string>* out);
/// Appends the resolved paths of the pieces a part-composing loader would
/// use for a name; answers the count added.
using PreloadPartExpander = std::function<int(std::string_view name, std::vector<std::string>* out)>;
/// Installed at start-up by the game screens (the character loader, then
/// the CG loader). Until then every preload name is a plain image.
void SetPreloadPartExpander(PreloadPartExpander expander);

/// The script object Preload.
class Preload final {
 public:
  /// Queues the names (at most 64 are looked at); answers how many were queued.
  static int Images(const std::vector<std::string>& names);
  static bool IsEnabled();
  static void SetEnabled(bool on);
  /// Budget in MB, clamped to 8..1024; answers the value applied.
  static int SetLimit(int mb);
  /// Look-ahead count, clamped to 0..64; answers the value applied.
  static int SetAuto(int count);
  static int GetAuto();
  static void Clear();
};

}  // namespace torvex
