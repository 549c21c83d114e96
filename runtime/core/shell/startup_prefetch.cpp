/*
 * Keeps a cycle running between starts: the saved list feeds a worker thread, while hooks gather
 * the paths of the present start into a new list that replaces the old one when recording ends.
 * Hook calls funnel into one recording function, which filters, normalises and deduplicates under
 * the mutex. That mutex guards the folder, the recording flag and the lists; the read count is
 * atomic because the worker raises it without locking. Ending the recording does not wait for the
 * worker, so joining is a separate step.
 */
#include "runtime/core/shell/startup_prefetch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/diag_log.h"

namespace torvex {


namespace {

constexpr const char* kListHeader = "TORVEX-PREFETCH 1";
constexpr std::size_t kMaxEntries = 4096;

std::mutex g_mutex;
std::string g_folder;
bool g_recording = false;
std::vector<std::string> g_recorded;
std::set<std::string> g_recorded_set;
std::vector<std::string> g_previous;
std::atomic<std::size_t> g_read_count{0};
std::thread g_worker;

// Takes the mutex itself, which is not recursive, so callers must not hold it.
std::string ListPath() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return JoinPath(g_folder.empty() ? GetExeDirectory() : g_folder, kPrefetchListName);
}

void OnPathHook(const char16_t* wide, const char* utf8) {
  if (wide != nullptr) {
    RecordStartupPrefetchPath(WideToUtf8Chars(wide));
  } else if (utf8 != nullptr) {
    RecordStartupPrefetchPath(utf8);
  }
}
void OnFileHook(const char16_t* wide, int) { OnPathHook(wide, nullptr); }
void OnNoteHook(const char16_t* wide) { OnPathHook(wide, nullptr); }

void SetHooks(bool on) {
  StartupPrefetchReadHook.store(on ? &OnPathHook : nullptr);
  StartupPrefetchFileHook.store(on ? &OnFileHook : nullptr);
  PrefetchRecordHook.store(on ? &OnPathHook : nullptr);
  RecordPrefetchFile.store(on ? &OnPathHook : nullptr);
  NotePrefetchFile.store(on ? &OnNoteHook : nullptr);
}

// Reads a regular file through once so its pages are cached; tells the
// kernel first. Anything else (a FIFO, a device) is left alone.
void ReadAhead(const std::string& path) {
  const int fd = OpenRegularFileForRead(MakeLongPath(path));
  if (fd < 0) return;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
  char buffer[1 << 16];
  std::size_t total = 0;
  // Caps one file at 64 MiB, which is 1024 full buffers of 65536 bytes. A read error ends the loop
  // like end of file, and the file still counts as read.
  while (total < (64u << 20)) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
  ::close(fd);
  g_read_count.fetch_add(1);
}

}  // namespace

void StartStartupPrefetch() {
  // Assigning to a thread that is still joinable would terminate the process, so an earlier worker
  // is finished first. This also keeps it from raising the count after the reset below.
  JoinStartupPrefetch();
  std::string list_path = ListPath();
  std::string text;
  std::vector<std::string> previous;
  if (ReadWholeFileText(list_path, &text)) {
    std::size_t pos = 0;
    bool first = true;
    bool valid = false;
    // With `<=`, empty text still gets one pass and fails the header check. Text of 10 bytes
    // ending in a newline gives a last empty line at pos 10, which is skipped; then pos is 11 and
    // the loop ends.
    while (pos <= text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = Trim(std::string_view(text).substr(pos, end - pos));
      pos = end + 1;
      if (first) {
        valid = line == kListHeader;
        first = false;
        if (!valid) break;
        continue;
      }
      if (!line.empty() && previous.size() < kMaxEntries) previous.push_back(line);
    }
    if (!valid) previous.clear();
  }
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_previous = previous;
    g_recording = true;
    g_recorded.clear();
    g_recorded_set.clear();
  }
  g_read_count.store(0);
  // Recording is already on here, so the first path a hook delivers is not dropped.
  SetHooks(true);
  DiagLog::Writef("[先読み] 前回の一覧 %zu 件を先に読みます", previous.size());
  if (!previous.empty()) {
    // The worker owns a copy of the list and needs no lock while it reads.
    g_worker = std::thread([previous] {
      for (const std::string& path : previous) ReadAhead(path);
    });
  }
}

void EndStartupPrefetchRecording(std::string_view phase) {
  std::vector<std::string> recorded;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_recording) return;
    // Cleared before the hooks go, so a hook call already under way finds recording off and adds
    // nothing.
    g_recording = false;
    recorded = g_recorded;
  }
  SetHooks(false);
  std::string text = std::string(kListHeader) + "\n";
  for (const std::string& path : recorded) text += path + "\n";
  bool saved = WriteWholeFile(ListPath(), text);
  std::string result = saved ? FormatInt(static_cast<std::int64_t>(recorded.size())) + " 件" : "失敗";
  DiagLog::Writef("[先読み] %s（一覧の保存 %s）", std::string(phase).c_str(), result.c_str());
}

void RecordStartupPrefetchPath(std::string_view utf8_path) {
  if (utf8_path.empty() || utf8_path.substr(0, 5) == "pack:") return;
  // List lines are single lines: a path with a line break is not recorded.
  if (utf8_path.find('\n') != std::string_view::npos || utf8_path.find('\r') != std::string_view::npos) return;
  if (!IsStartupPrefetchRecording()) return;
  // Game paths may be written the Windows way; the list keeps the real file.
  std::string path = MakeLongPath(utf8_path);
  std::lock_guard<std::mutex> lock(g_mutex);
  // Checked again because recording may have ended since the unlocked test above. Once 4096 paths
  // are held, later ones are dropped.
  if (!g_recording || g_recorded.size() >= kMaxEntries) return;
  // The set rejects duplicates while the vector keeps first-use order, which is the order the next
  // start reads in.
  if (g_recorded_set.insert(path).second) g_recorded.push_back(path);
}

bool IsStartupPrefetchRecording() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_recording;
}

void JoinStartupPrefetch() {
  // Must run before the process exits normally, since destroying a joinable thread terminates it.
  if (g_worker.joinable()) g_worker.join();
}

std::vector<std::string> GetPrefetchListOfPreviousStart() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_previous;
}

std::size_t GetPrefetchReadCount() { return g_read_count.load(); }

void SetStartupPrefetchDirectory(std::string_view folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_folder = std::string(folder);
}

void ResetStartupPrefetchForTests() {
  JoinStartupPrefetch();
  SetHooks(false);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_recording = false;
  g_recorded.clear();
  g_recorded_set.clear();
  g_previous.clear();
  g_folder.clear();
  g_read_count.store(0);
}

}  // namespace torvex
