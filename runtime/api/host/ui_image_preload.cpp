#include "runtime/api/host/ui_image_preload.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/render/image/texture_sink.h"

namespace torvex {
namespace {

struct Request {
  std::string name, path;
  int generation = 0;
};
struct Result {
  std::string name;
  HostImage image;
  int generation = 0;
};

struct State {
  std::mutex lock;
  std::condition_variable wake;
  std::vector<Request> queue;
  std::size_t nextIndex = 0;
  std::deque<Result> ready;
  int generation = 0;
  bool stopping = false;
  bool decoding = false;
  std::thread worker;
  UiImagePreload::Decoder decoder;
  std::function<double()> budgetClock;

  // A worker still running at exit is stopped, never left joinable.
  ~State() {
    {
      std::lock_guard<std::mutex> guard(lock);
      stopping = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
  }
};

State& S() {
  static State state;
  return state;
}

bool WorkerMayTake(State& s) { return s.nextIndex < s.queue.size() && s.ready.size() < UiImagePreload::kMaxReady; }

void WorkerMain() {
  State& s = S();
  std::unique_lock<std::mutex> lock(s.lock);
  for (;;) {
    s.wake.wait(lock, [&] { return s.stopping || WorkerMayTake(s); });
    if (s.stopping) return;
    const Request request = s.queue[s.nextIndex++];
    UiImagePreload::Decoder decoder = s.decoder;
    s.decoding = true;
    lock.unlock();
    Result result;
    result.name = request.name;
    result.generation = request.generation;
    const bool ok = decoder ? decoder(request.path, &result.image) : LoadResolvedImage(request.path, &result.image);
    lock.lock();
    s.decoding = false;
    if (ok && result.image.width > 0 && result.image.height > 0 && !result.image.pixels.empty()) {
      s.ready.push_back(std::move(result));
    }
    s.wake.notify_all();
  }
}

double BudgetNow() {
  State& s = S();
  if (s.budgetClock) return s.budgetClock();
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void UiImagePreload::Enqueue(const std::string& name, const std::string& path) {
  if (name.empty() || path.empty()) return;
  State& s = S();
  EnsureImageDecoders();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.stopping) return;
  if (!s.worker.joinable()) s.worker = std::thread(&WorkerMain);
  s.queue.push_back(Request{name, path, s.generation});
  s.wake.notify_all();
}

int UiImagePreload::EnqueueFolder(const std::string& folder) {
  if (folder.empty() || folder.find("..") != std::string::npos) return 0;
  std::string base = folder;
  while (!base.empty() && (base.back() == '/' || base.back() == '\\')) base.pop_back();
  std::string dir;
  if (base.empty() || !StorageResolver::Instance().ResolvePath(base, &dir) || IsPackPath(dir)) return 0;
  static const char* const kKnown[] = {".vkc", ".png", ".jpg", ".jpeg", ".bmp"};
  int queued = 0;
  for (const std::string& path : ListFiles(dir)) {
    const std::string file = GetFileName(path);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos || dot == 0) continue;
    std::string ext = file.substr(dot);
    for (char& ch : ext) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    if (std::none_of(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return ext == k; })) continue;
    Enqueue(base + "/" + file.substr(0, dot), path);
    ++queued;
  }
  return queued;
}

void UiImagePreload::PumpFrame() {
  if (TitleHoldOffActive()) return;
  State& s = S();
  const double start = BudgetNow();
  bool batch = false;
  ImageTextureSink* sink = GetImageTextureSink();
  for (;;) {
    Result result;
    int generation = 0;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      if (s.ready.empty()) {
        if (!s.queue.empty() && s.nextIndex >= s.queue.size() && !s.decoding) {
          s.queue.clear();
          s.nextIndex = 0;
        }
        break;
      }
      result = std::move(s.ready.front());
      s.ready.pop_front();
      generation = s.generation;
    }
    s.wake.notify_all();
    if (result.generation != generation || PeekUiTexture(result.name) != 0) continue;
    if (!batch && sink != nullptr) {
      sink->BeginTextureUploadBatch();
      batch = true;
    }
    HostTexture texture;
    texture.id = CreateHostTexture(result.image.pixels.data(), result.image.width, result.image.height,
                                   result.image.stride);
    texture.width = result.image.width;
    texture.height = result.image.height;
    if (texture.id != 0) StoreUiTexture(result.name, texture);
    if (BudgetNow() - start >= kUploadBudgetMs) break;
  }
  if (batch) sink->EndTextureUploadBatch();
}

void UiImagePreload::Shutdown() {
  State& s = S();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.stopping = true;
  }
  s.wake.notify_all();
  if (s.worker.joinable()) s.worker.join();
  std::lock_guard<std::mutex> guard(s.lock);
  s.ready.clear();
  s.queue.clear();
  s.nextIndex = 0;
  s.stopping = false;  // a later Enqueue starts a new worker (tests, restarts)
}

void UiImagePreload::RaiseGeneration() {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  ++s.generation;
  s.ready.clear();
  s.queue.clear();
  s.nextIndex = 0;
}

void UiImagePreload::SetDecoderForTest(Decoder decoder) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().decoder = std::move(decoder);
}

void UiImagePreload::SetBudgetClockForTest(std::function<double()> clock) { S().budgetClock = std::move(clock); }

std::size_t UiImagePreload::ReadyCount() {
  std::lock_guard<std::mutex> guard(S().lock);
  return S().ready.size();
}

std::size_t UiImagePreload::QueueSize() {
  std::lock_guard<std::mutex> guard(S().lock);
  return S().queue.size();
}

bool UiImagePreload::WaitWorkerIdleForTest(int timeout_ms) {
  State& s = S();
  std::unique_lock<std::mutex> lock(s.lock);
  return s.wake.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                         [&] { return !s.decoding && !WorkerMayTake(s); });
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
  std::string prefix = folder;
  std::replace(prefix.begin(), prefix.end(), '\\', '/');
  std::string base = prefix;
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (base.empty()) return 0;
  prefix = base + "/";
  std::string dir;
  int count = 0;
  if (StorageResolver::Instance().ResolvePath(base, &dir) && !IsPackPath(dir) && DirectoryExists(dir)) {
    std::vector<std::pair<std::string, std::string>> files;
    CollectTitleImages(dir, prefix, &files);
    sink->BeginTextureUploadBatch();
    for (const auto& [name, path] : files) {
      if (PeekUiTexture(name) != 0) continue;
      HostImage image;
      if (!LoadResolvedImage(path, &image) || image.width <= 0 || image.height <= 0) continue;
      HostTexture texture;
      texture.id = CreateHostTexture(image.pixels.data(), image.width, image.height, image.stride);
      texture.width = image.width;
      texture.height = image.height;
      if (texture.id <= 0) continue;
      StoreUiTexture(name, texture);
      ++count;
    }
    sink->EndTextureUploadBatch();
  }
  DiagLog::Write("[Title] 画像先読み: \"" + folder + "\" -> " + std::to_string(count) + " 枚\n");
  return count;
}

}  // namespace torvex
