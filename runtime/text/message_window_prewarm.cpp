// The frame-picture pre-warm worker: reads the message window's picture
// folders on a background thread so that the main thread's loads hit the
// file cache. It touches no engine state; only its atomics are shared.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "platform/clock.h"
#include "platform/file_handle.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/text/message_window.h"

namespace torvex {
namespace {

constexpr std::size_t kBlock = 64 * 1024;

struct PrewarmJob {
  std::thread thread;
  std::atomic<bool> running{false};
  std::atomic<bool> cancel{false};
  ~PrewarmJob() {
    cancel.store(true);
    if (thread.joinable()) thread.join();
  }
};

PrewarmJob& Job() {
  static PrewarmJob job;
  return job;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Background priority for this thread only (Linux nice values are per thread).
void SetThreadNice(int value) { setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), value); }

}  // namespace

int PrewarmFrameImagesWorker(const std::vector<PrewarmFolder>& folders, const std::string& suffix,
                             const std::atomic<bool>& cancel) {
  SetThreadNice(10);
  std::vector<std::uint8_t> buffer(kBlock);
  const std::uint64_t start = NowUs();
  int count = 0;
  for (const PrewarmFolder& entry : folders) {
    if (cancel.load()) break;
    for (const std::string& path : ListFiles(entry.folder, "*")) {
      if (cancel.load()) break;
      if (!entry.readAll && !EndsWithNoCase(path, suffix)) continue;
      ReadOnlyFile file;
      if (!file.Open(path)) continue;
      ++count;
      const std::int64_t size = file.Size();
      for (std::int64_t at = 0; at < size && !cancel.load(); at += static_cast<std::int64_t>(kBlock)) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(size - at, kBlock));
        if (!file.ReadAt(static_cast<std::uint64_t>(at), buffer.data(), n)) break;
      }
    }
  }
  SetThreadNice(0);
  if (count > 0 && !cancel.load()) {
    DiagLog::Writef("[枠の絵の下ごしらえ] %d件 %.0fms", count, static_cast<double>(NowUs() - start) / 1000.0);
  }
  return count;
}

void StartMessageWindowPrewarm() {
  PrewarmJob& job = Job();
  if (job.running.load()) return;
  if (job.thread.joinable()) job.thread.join();
  const MessageWindowState& s = GetMessageWindowState();
  std::vector<PrewarmFolder> folders;
  for (const std::string* path : {&s.framePath, &s.backgroundPath, &s.textAreaPath, &s.advanceIconPath}) {
    if (path->empty() || path->starts_with("pack://")) continue;
    const std::string folder = WideToUtf8(GetFolderOfPath(Utf8ToWide(*path)));
    if (folder.empty()) continue;
    bool seen = false;
    for (const PrewarmFolder& f : folders) seen = seen || f.folder == folder;
    if (!seen) folders.push_back({folder, false});
  }
  const std::string& ext = GetExtensionOfKind("image");
  const std::string suffix = ext.empty() ? std::string() : "." + AsciiToLower(ext);
  job.cancel.store(false);
  job.running.store(true);
  job.thread = std::thread([folders = std::move(folders), suffix, &job] {
    PrewarmFrameImagesWorker(folders, suffix, job.cancel);
    job.running.store(false);
  });
}

void StopMessageWindowPrewarm() {
  PrewarmJob& job = Job();
  job.cancel.store(true);
  if (job.thread.joinable()) job.thread.join();
  job.running.store(false);
}

bool IsMessageWindowPrewarmRunning() { return Job().running.load(); }

}  // namespace torvex
