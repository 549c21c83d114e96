#include "runtime/render/image/image_preload.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <unordered_set>

#include <unistd.h>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/thread_priority.h"
#include "platform/text.h"
#include "runtime/storage/path_forms.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/vkc_loader.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace preload {

ImagePreloadStore::ImagePreloadStore(std::uint64_t budget_bytes, bool auto_start,
                                     std::function<void()> worker_start_hook)
    : m_budget_bytes(budget_bytes), m_auto_start(auto_start), m_worker_start_hook(std::move(worker_start_hook)) {}

ImagePreloadStore::~ImagePreloadStore() { Shutdown(); }

bool ImagePreloadStore::Enqueue(const std::string& key, DecodeJob job) {
  if (key.empty() || !job) return false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_enabled || m_stopping || m_closed) return false;
    if (auto it = m_table.find(key); it != m_table.end()) {
      it->second.stamp = ++m_use_counter;
      return true;
    }
    if (m_pending.size() >= kMaxPending) return false;
    Entry entry;
    entry.stamp = ++m_use_counter;
    m_table.emplace(key, std::move(entry));
    m_pending.emplace_back(key, std::move(job));
    ++m_stats.queued;
    if (m_auto_start) StartWorkerLocked();
  }
  m_changed.notify_all();
  return true;
}

bool ImagePreloadStore::Post(std::function<void()> task) {
  if (!task) return false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping || m_closed || m_tasks.size() >= kMaxTasks) return false;
    if (m_worker.joinable() && m_worker_pid != getpid()) return false;
    m_tasks.push_back(std::move(task));
    StartWorkerLocked();
  }
  m_changed.notify_all();
  return true;
}

bool ImagePreloadStore::Take(const std::string& key, Image* out, int timeout_ms) {
  if (timeout_ms < 0) timeout_ms = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::unique_lock<std::mutex> lock(m_mutex);
  auto it = m_table.find(key);
  if (it == m_table.end()) {
    if (!m_table.empty()) ++m_stats.misses;
    return false;
  }
  if (it->second.state == EntryState::kQueued) {
    // The caller decodes by itself; the job would only duplicate the work.
    m_table.erase(it);
    for (auto p = m_pending.begin(); p != m_pending.end(); ++p) {
      if (p->first == key) {
        m_pending.erase(p);
        break;
      }
    }
    return false;
  }
  if (it->second.state == EntryState::kDecoding) {
    m_changed.wait_until(lock, deadline, [&] {
      auto e = m_table.find(key);
      return e == m_table.end() || e->second.state != EntryState::kDecoding;
    });
    it = m_table.find(key);
    if (it == m_table.end()) return false;
    if (it->second.state == EntryState::kDecoding) {
      it->second.abandoned = true;
      return false;
    }
  }
  Entry& entry = it->second;
  *out = std::move(entry.image);
  m_cache_bytes -= entry.bytes;
  m_table.erase(it);
  ++m_stats.hits;
  return true;
}

bool ImagePreloadStore::HasEntries() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return !m_table.empty();
}

void ImagePreloadStore::DropReadyLocked(std::unordered_map<std::string, Entry>::iterator it) {
  m_cache_bytes -= it->second.bytes;
  ++m_stats.discarded;
  m_table.erase(it);
}

void ImagePreloadStore::ClearLocked() {
  m_pending.clear();
  for (auto it = m_table.begin(); it != m_table.end();) {
    if (it->second.state == EntryState::kDecoding) {
      it->second.abandoned = true;
      ++it;
    } else if (it->second.state == EntryState::kReady) {
      DropReadyLocked(it++);
    } else {
      it = m_table.erase(it);
    }
  }
  m_cache_bytes = 0;
}

void ImagePreloadStore::EvictToFit(std::uint64_t extra, const std::string& keep) {
  while (m_budget_bytes < m_cache_bytes + extra) {
    auto victim = m_table.end();
    for (auto it = m_table.begin(); it != m_table.end(); ++it) {
      if (it->second.state != EntryState::kReady || it->first == keep) continue;
      if (victim == m_table.end() || it->second.stamp < victim->second.stamp) victim = it;
    }
    if (victim == m_table.end()) return;
    DropReadyLocked(victim);
  }
}

void ImagePreloadStore::Clear() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ClearLocked();
  }
  m_changed.notify_all();
}

void ImagePreloadStore::SetEnabled(bool on) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_enabled = on;
    if (!on) ClearLocked();
  }
  m_changed.notify_all();
}

bool ImagePreloadStore::IsEnabled() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_enabled;
}

void ImagePreloadStore::SetBudgetBytes(std::uint64_t bytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_budget_bytes = bytes;
  EvictToFit(0, std::string());
}

void ImagePreloadStore::StartWorker() {
  std::lock_guard<std::mutex> lock(m_mutex);
  StartWorkerLocked();
}

void ImagePreloadStore::StartWorkerLocked() {
  if (m_worker.joinable() || m_stopping) return;
  m_worker = std::thread([this] { WorkerMain(); });
  m_worker_pid = getpid();
}

void ImagePreloadStore::Shutdown() {
  std::thread worker;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
    m_closed = true;
    ClearLocked();
    worker = std::move(m_worker);
  }
  m_changed.notify_all();
  if (worker.joinable()) {
    if (worker.get_id() == std::this_thread::get_id()) {
      worker.detach();
    } else {
      worker.join();
    }
  }
}

void ImagePreloadStore::WorkerMain() {
  if (m_worker_start_hook) m_worker_start_hook();
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [&] { return m_stopping || !m_pending.empty() || !m_tasks.empty(); });
    if (m_stopping) return;
    if (!m_tasks.empty()) {
      std::function<void()> task = std::move(m_tasks.front());
      m_tasks.pop_front();
      ++m_running_tasks;
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
      --m_running_tasks;
      lock.unlock();
      m_changed.notify_all();
      lock.lock();
      continue;
    }
    auto [key, job] = std::move(m_pending.front());
    m_pending.pop_front();
    auto it = m_table.find(key);
    if (it == m_table.end() || it->second.state != EntryState::kQueued) continue;
    it->second.state = EntryState::kDecoding;
    ++m_decoding;
    lock.unlock();

    Image image;
    bool ok = false;
    try {
      ok = job(&image);
    } catch (...) {
      ok = false;
    }
    ok = ok && image.width > 0 && image.height > 0 && !image.pixels.empty();
    job = nullptr;

    lock.lock();
    --m_decoding;
    it = m_table.find(key);
    if (it != m_table.end() && it->second.state == EntryState::kDecoding) {
      const std::uint64_t bytes = image.pixels.size();
      if (!ok) {
        ++m_stats.failures;
        m_table.erase(it);
      } else if (it->second.abandoned || !m_enabled || m_closed || bytes > m_budget_bytes) {
        ++m_stats.discarded;
        m_table.erase(it);
      } else {
        EvictToFit(bytes, key);
        it = m_table.find(key);
        it->second.state = EntryState::kReady;
        it->second.image = std::move(image);
        it->second.bytes = bytes;
        m_cache_bytes += bytes;
        ++m_stats.decoded;
      }
    }
    lock.unlock();
    m_changed.notify_all();
    lock.lock();
  }
}

ImagePreloadStore::EntryState ImagePreloadStore::StateOf(const std::string& key) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_table.find(key);
  return it == m_table.end() ? EntryState::kNone : it->second.state;
}

std::uint64_t ImagePreloadStore::CacheBytes() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_cache_bytes;
}

std::uint64_t ImagePreloadStore::BudgetBytes() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_budget_bytes;
}

std::size_t ImagePreloadStore::ReadyCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::size_t count = 0;
  for (const auto& [key, entry] : m_table) count += entry.state == EntryState::kReady ? 1 : 0;
  return count;
}

std::size_t ImagePreloadStore::PendingCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pending.size();
}

bool ImagePreloadStore::WaitIdle(int timeout_ms) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                            [&] { return m_pending.empty() && m_decoding == 0; });
}

bool ImagePreloadStore::WaitTasksDone(int timeout_ms) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(std::max(timeout_ms, 0)), [&] {
    return m_running_tasks == 0 && (m_tasks.empty() || m_stopping);
  });
}

ImagePreloadStore::Stats ImagePreloadStore::GetStats() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_stats;
}

std::string ImagePreloadStore::FormatStats() {
  const Stats s = GetStats();
  if (s.queued == 0) return {};
  return "[先読み] 積んだ " + std::to_string(s.queued) + "・解いた " + std::to_string(s.decoded) + "・当たった " +
         std::to_string(s.hits) + "・鍵が無かった " + std::to_string(s.misses) + "・使わずに捨てた " +
         std::to_string(s.discarded) + "・解けなかった " + std::to_string(s.failures) + "\n";
}

bool ImagePreloadStore::HasWorker() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_worker.joinable() && m_worker_pid == getpid();
}

}  // namespace preload

double GetPreloadMemoryMb() {
  return static_cast<double>(WinImagePreload::Store().CacheBytes()) / 1048576.0;
}

namespace {

thread_local bool t_is_preload_worker = false;
std::atomic<int> g_preload_look_ahead{0};

constexpr std::size_t kMaxPreloadNameBytes = 512;
constexpr std::size_t kMaxCompositeSegments = 16;
constexpr std::size_t kMaxNamesPerCall = 64;

void MarkPreloadWorker() {
  t_is_preload_worker = true;
  // Below-normal priority: the worker must not compete with the frame.
  SetCurrentThreadNice(5);
}

// The composite-name rule: at most 16 segments between '|' and '+', each a
// strict relative form after an optional "@stand/" prefix.
bool IsCompositeNameFormStrict(std::string_view name) {
  std::size_t segments = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = name.find_first_of("|+", start);
    std::string_view segment = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (++segments > kMaxCompositeSegments) return false;
    if (segment.substr(0, 7) == "@stand/") segment.remove_prefix(7);
    if (!IsRelativePathForm(segment, 0)) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool PreloadNameAllowed(std::string_view name) {
  if (name.empty() || name.size() > kMaxPreloadNameBytes) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return IsCompositeNameFormStrict(name);
}

PreloadPartExpander& PartExpander() {
  static PreloadPartExpander expander;
  return expander;
}

}  // namespace

void SetPreloadPartExpander(PreloadPartExpander expander) { PartExpander() = std::move(expander); }

preload::ImagePreloadStore& WinImagePreload::Store() {
  static preload::ImagePreloadStore s_store(preload::ImagePreloadStore::kDefaultBudgetBytes, true, MarkPreloadWorker);
  return s_store;
}

bool WinImagePreload::IsWorkerThread() { return t_is_preload_worker; }

std::string PreloadCacheKey(std::string_view path) {
  if (path.size() > 4 && EqualsNoCase(path.substr(0, 5), "pack:")) {
    std::string key(path);
    for (char& c : key) {
      if (c == '\\') c = '/';
    }
    return AsciiToLower(key);
  }
  // Absolute, with '.' and '..' folded.
  return AsciiToLower(std::filesystem::path(MakeLongPath(path)).lexically_normal().string());
}

int ExpandPreloadName(std::string_view name, std::vector<std::string>* out) {
  if (!PreloadNameAllowed(name)) {
    std::string line = "[Preload] 名前の決まりに合わないので先読みしません: ";
    line.append(name.substr(0, 128));
    line += '\n';
    DebugOut(line);
    return 0;
  }
  const PreloadPartExpander& expander = PartExpander();
  if (expander) {
    const int parts = expander(name, out);
    if (parts > 0) return parts;
  }
  StorageResolver& resolver = StorageResolver::Instance();
  const std::string& extension = GetExtensionOfKind("image");
  std::string resolved;
  const std::string plain(name);
  if (plain.find('.') == std::string::npos && !extension.empty()) resolver.ResolvePath(plain + "." + extension, &resolved);
  if (resolved.empty()) resolver.ResolvePath(plain, &resolved);
  if (resolved.empty()) return 0;
  out->push_back(std::move(resolved));
  return 1;
}

int Preload::Images(const std::vector<std::string>& names) {
  preload::ImagePreloadStore& store = WinImagePreload::Store();
  if (!store.IsEnabled()) return 0;
  std::vector<std::string> paths;
  std::size_t taken = 0;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    if (++taken > kMaxNamesPerCall) break;
    ExpandPreloadName(name, &paths);
  }
  std::unordered_set<std::string> seen;
  int queued = 0;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    std::string key = PreloadCacheKey(path);
    if (!seen.insert(key).second) continue;
    if (!IsVkcPath(path) && !EnsureImageDecoders()) continue;
    auto job = [path](preload::ImagePreloadStore::Image* out) {
      return LoadBitmapBgra32(path, &out->pixels, &out->width, &out->height, &out->stride);
    };
    if (store.Enqueue(key, job)) ++queued;
  }
  return queued;
}

bool Preload::IsEnabled() { return WinImagePreload::Store().IsEnabled(); }
void Preload::SetEnabled(bool on) { WinImagePreload::Store().SetEnabled(on); }

int Preload::SetLimit(int mb) {
  mb = std::clamp(mb, 8, 1024);
  WinImagePreload::Store().SetBudgetBytes(static_cast<std::uint64_t>(mb) << 20);
  return mb;
}

int Preload::SetAuto(int count) {
  count = std::clamp(count, 0, 64);
  g_preload_look_ahead.store(count);
  return count;
}

int Preload::GetAuto() { return g_preload_look_ahead.load(); }
void Preload::Clear() { WinImagePreload::Store().Clear(); }

}  // namespace torvex
