/*
 * Keeps the process-wide set of read marks, moves it to and from the system save, and exports text
 * files into the save folder. Marks live in memory as hashes until VarSnapGlobal writes them, and
 * LoadReadFlagSet replaces the whole set, so marks made before a load and not yet written are
 * lost. The flush installed by SetGlobalVarSnapFlush runs along with that write.
 */
#include "runtime/save/read_flags.h"


namespace torvex {

std::uint64_t ReadFlags::Key(std::string_view scenario, std::string_view record) {
  std::uint64_t hash = Fnv1a64(scenario);
  // The zero byte marks where the scenario ends: without it "ab" with "c" and "a" with "bc" would
  // hash alike. Saved keys depend on this layout, so changing it orphans existing marks.
  hash = Fnv1a64(std::string_view("\0", 1), hash);
  return Fnv1a64(record, hash);
}

bool ReadFlags::IsRead(std::string_view scenario, std::string_view record) {
  return Set().count(Key(scenario, record)) != 0;
}

void ReadFlags::MarkRead(std::string_view scenario, std::string_view record) {
  std::unordered_set<std::uint64_t>& set = Set();
  const std::uint64_t key = Key(scenario, record);
  // The second test lets an already recorded key through when the set is full, so rereading old
  // text does not raise the full-store message.
  if (set.size() < kReadMarkCap.entries || set.count(key) != 0) {
    set.insert(key);
    return;
  }
  TellStoreFull(kReadMarkCap);
}

std::unordered_set<std::uint64_t>& ReadFlags::Set() {
  static std::unordered_set<std::uint64_t> set;
  return set;
}

}  // namespace torvex

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/core/localization.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/system_save_sections.h"

namespace torvex {
namespace {

bool (*g_global_flush)() = nullptr;

// Turns a requested name into a single file name: "a/b.txt" becomes "a_b.txt", so it cannot name a
// subfolder.
std::string ExportFileName(const std::string& requested) {
  std::string name = requested;
  for (char& c : name) {
    // Compared as unsigned, since where char is signed the bytes of UTF-8 text would be negative
    // and count as control characters.
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "export.txt";
  return name;
}

}  // namespace

std::uint64_t ReadMarkKey(std::string_view a, std::string_view b) { return ReadFlags::Key(a, b); }
void MarkRead(std::string_view a, std::string_view b) { ReadFlags::MarkRead(a, b); }
bool IsMarkedRead(std::string_view a, std::string_view b) { return ReadFlags::IsRead(a, b); }

bool LoadReadFlagSet() {
  std::vector<std::uint64_t> keys;
  const bool ok = LoadReadFlags(&keys);
  std::unordered_set<std::uint64_t>& set = ReadFlags::Set();
  // Emptied even when the load failed, so the set never mixes old marks with the file's.
  set.clear();
  if (ok && !keys.empty()) {
    set.insert(keys.begin(), keys.end());
    DebugOut("[ReadFlags] Loaded " + std::to_string(set.size()) + " entries from systemdata.dat\n");
  }
  return ok;
}

void SetGlobalVarSnapFlush(bool (*flush)()) { g_global_flush = flush; }

bool VarSnapGlobal() {
  const std::unordered_set<std::uint64_t>& set = ReadFlags::Set();
  const std::vector<std::uint64_t> keys(set.begin(), set.end());
  const bool ok = SaveReadFlags(keys);
  if (ok) DebugOut("[ReadFlags] Saved " + std::to_string(keys.size()) + " entries to systemdata.dat\n");
  // Runs even when the read flags could not be written; its own result decides only the log line,
  // not the return value.
  if (g_global_flush != nullptr && g_global_flush()) DebugOut("[VarSnapGlobal] systemdata.dat へ書いた\n");
  return ok;
}

bool ExportText(const std::string& name, const std::string& text, std::string* message) {
  std::string folder = GetSaveFolderPath();
  if (folder.empty()) return false;
  EnsureSaveFolderExists();
  folder = EnsureTrailingSlash(folder) + "export";
  if (!CreateFolderTree(folder)) return false;
  std::string content = "\xEF\xBB\xBF";
  for (char c : text) {
    // Every CR is dropped and one is put before each LF, so both "a\nb" and "a\r\nb" come out as
    // "a\r\nb".
    if (c == '\r') continue;
    if (c == '\n') content += '\r';
    content += c;
  }
  const std::string file_name = ExportFileName(name);
  const std::size_t dot = file_name.rfind('.');
  const std::string stem = dot == std::string::npos ? file_name : file_name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : file_name.substr(dot);
  // Tries "log.txt", then "log_2.txt" up to "log_99.txt"; when all are taken the export fails.
  for (int k = 1; k <= 99; ++k) {
    const std::string used = k == 1 ? file_name : stem + "_" + std::to_string(k) + ext;
    const std::string path = folder + "/" + used;
    // O_EXCL makes the test for an existing file and its creation one step, so an earlier export
    // is never overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    std::size_t done = 0;
    while (done < content.size()) {
      const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done != content.size()) return false;
    *message = Localize("share.where.saveExport", "セーブフォルダの export") + "\n" + used;
    return true;
  }
  return false;
}

}  // namespace torvex
