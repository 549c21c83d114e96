// The frame-picture pre-warm worker: reads the message window's picture
// folders on a background thread so that the main thread's loads hit the
// file cache. It touches no engine state; only its atomics are shared.
#include <algorithm>
#include <string_view>
#include <thread>

#include "platform/clock.h"
#include "platform/file_handle.h"
#include "platform/files.h"
#include "platform/thread_priority.h"
#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/text/message_window.h"

namespace torvex {
namespace {

// Files are read in pieces of this size, so one buffer serves them all and a cancel is noticed
// between two pieces.
constexpr std::size_t kBlock = 64 * 1024;

struct PrewarmJob {
  std::thread thread;
  std::atomic<bool> running{false};  // from the start until the shutdown stops it
  std::atomic<bool> cancel{false};
  ~PrewarmJob() {
    // Destroying a joinable std::thread ends the program, so the worker is told to stop and waited
    // for here.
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

}  // namespace

// The bytes read are thrown away; reading them is the whole purpose. The result counts the files
// opened, including one whose reading broke off.
int PrewarmFrameImagesWorker(const std::vector<PrewarmFolder>& folders, const std::string& suffix,
                             const std::atomic<bool>& cancel) {
  SetCurrentThreadNice(10);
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
      // A file of 150000 bytes is read as 65536, 65536 and 18928; the last piece is cut to what
      // remains.
      for (std::int64_t at = 0; at < size && !cancel.load(); at += static_cast<std::int64_t>(kBlock)) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(size - at, kBlock));
        if (!file.ReadAt(static_cast<std::uint64_t>(at), buffer.data(), n)) break;
      }
    }
  }
  SetCurrentThreadNice(0);
  if (count > 0 && !cancel.load()) {
    DiagLog::Writef("[枠の絵の下ごしらえ] %d件 %.0fms", count, static_cast<double>(NowUs() - start) / 1000.0);
  }
  return count;
}

std::vector<PrewarmFolder> MessageWindowWarmUpFolders(const std::string& extra_folders) {
  const MessageWindowState& s = GetMessageWindowState();
  std::string base = WideToUtf8(GetFolderOfPath(Utf8ToWide(s.framePath)));
  // Without a frame path, the first button whose path yields a folder supplies the base.
  for (std::size_t i = 0; base.empty() && i < s.buttons.size(); ++i) {
    base = WideToUtf8(GetFolderOfPath(Utf8ToWide(s.buttons[i].normalPath)));
  }
  // Packed data is not on disk: the file cache cannot hold it.
  if (base.empty() || base.starts_with("pack://")) return {};
  std::vector<PrewarmFolder> folders{{base, false}};
  const std::size_t cut = base.find_last_of("\\/");
  if (cut != std::string::npos) {
    // The sibling folders keep the separator found in the base: "data/window" adds "data/menubar"
    // and "data/config/mouse".
    const std::string parent = base.substr(0, cut + 1);
    const char sep = base[cut];
    folders.push_back({parent + "menubar", false});
    folders.push_back({parent + "config" + sep + "mouse", false});
  }
  const std::vector<std::string> auto_paths = StorageResolver::Instance().GetAutoPaths();
  std::size_t start = 0;
  while (!extra_folders.empty() && start <= extra_folders.size()) {
    // The last entry has no comma, so its end is the string's length; start then becomes length +
    // 1 and ends the loop. " bg, fg/" yields "bg" and "fg".
    const std::size_t comma = std::min(extra_folders.find(',', start), extra_folders.size());
    std::string entry = extra_folders.substr(start, comma - start);
    start = comma + 1;
    const std::size_t first = entry.find_first_not_of(" \t");
    entry = first == std::string::npos ? std::string() : entry.substr(first);
    while (!entry.empty() && std::string_view(" \t/\\").find(entry.back()) != std::string_view::npos) entry.pop_back();
    // Only names relative to an auto path go on; a parent step, a colon or a leading separator
    // drops the entry.
    if (entry.empty() || entry.find("..") != std::string::npos || entry.find(':') != std::string::npos ||
        entry.front() == '/' || entry.front() == '\\') {
      continue;
    }
    for (const std::string& root : auto_paths) {
      if (root.empty()) continue;
      const bool has_sep = root.back() == '/' || root.back() == '\\';
      const std::string folder = root + (has_sep ? "" : "/") + entry;
      if (DirectoryExists(MakeLongPath(folder))) folders.push_back({folder, true});
    }
  }
  return folders;
}

void StartMessageWindowPrewarm(const std::string& extra_folders) {
  PrewarmJob& job = Job();
  if (job.running.load()) return;
  // The folders are worked out on the calling thread, because this reads the window state, which
  // the worker must not touch.
  std::vector<PrewarmFolder> folders = MessageWindowWarmUpFolders(extra_folders);
  if (folders.empty()) return;
  // Assigning to a std::thread that is still joinable would end the program.
  if (job.thread.joinable()) job.thread.join();
  const std::string& ext = GetExtensionOfKind("image");
  const std::string suffix = ext.empty() ? std::string() : "." + AsciiToLower(ext);
  // An earlier stop leaves cancel set, and the worker would quit at its first folder; it must be
  // cleared before the thread starts.
  job.cancel.store(false);
  job.running.store(true);
  // The lambda owns the folders and the suffix. The job is captured by reference, which holds
  // because it is a static whose destructor joins the thread.
  job.thread = std::thread([folders = std::move(folders), suffix, &job] {
    PrewarmFrameImagesWorker(folders, suffix, job.cancel);
  });
}

void StopMessageWindowPrewarm() {
  PrewarmJob& job = Job();
  // Cancel comes before the join, which would otherwise wait until every folder had been read.
  job.cancel.store(true);
  if (job.thread.joinable()) job.thread.join();
  job.running.store(false);
}

bool IsMessageWindowPrewarmRunning() { return Job().running.load(); }

}  // namespace torvex
