/*
 * Computes save folder paths with the runtime's own functions, cleans folder names, and walks a
 * folder tree to count and sample it. Both path functions convert UTF-8 to the runtime's wide text
 * and put the wanted save folder name into process-wide state while they run, so they must not
 * overlap with other users of that name. The scan is separate from this and only reads the disk.
 */
#include "tools/savemanager/save_location_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/text.h"
#include "runtime/save/location/save_location.h"
#include "tools/savemanager/file_operations.h"

namespace torvex_tools::savemanager {
namespace {

// The two limits bound only the name lists. With 100 files, fileCount is 100 and sampleFiles holds
// 64.
constexpr std::size_t kMaxSampleFiles = 64;
constexpr std::size_t kMaxUnknownFiles = 16;

// Swaps the process-wide save folder name in for one computation and puts
// the old one back however the computation ends.
class ScopedSaveFolderName final {
 public:
  // The old name is copied into m_saved before the body sets the new one; the other order would
  // save the new name.
  explicit ScopedSaveFolderName(std::string_view name) : m_saved(torvex::GetSaveFolderName()) {
    torvex::SetSaveFolderName(torvex::Utf8ToWide(name));
  }
  ~ScopedSaveFolderName() { torvex::SetSaveFolderName(m_saved); }
  // A copy would put the old name back a second time, possibly over a newer one.
  ScopedSaveFolderName(const ScopedSaveFolderName&) = delete;
  ScopedSaveFolderName& operator=(const ScopedSaveFolderName&) = delete;

 private:
  std::u16string m_saved;
};

}  // namespace

std::string ResolveSaveFolder(std::string_view kind_word, std::string_view brand, std::string_view game,
                              std::string_view folder_name) {
  std::int32_t kind = 0;
  // The kind is set back to 0 on failure, so nothing the parser may have written to it is used.
  if (kind_word.empty() || !torvex::ParseSaveRootKind(torvex::Utf8ToWide(kind_word), &kind)) kind = 0;
  // Lives until the return value has been computed; the old name comes back only after that.
  ScopedSaveFolderName scoped(folder_name);
  return torvex::GetSaveFolderForKind(kind, torvex::Utf8ToWide(brand), torvex::Utf8ToWide(game));
}

std::string ResolveSaveSubPath(std::string_view brand, std::string_view game, std::string_view folder_name) {
  ScopedSaveFolderName scoped(folder_name);
  // Any kind but the program folder's gives the brand and game levels.
  constexpr std::int32_t kAppDataKind = 2;
  return torvex::BuildSaveSubPath(kAppDataKind, torvex::Utf8ToWide(brand), torvex::Utf8ToWide(game));
}

// Replaces forbidden characters first and trims afterwards: " My:Game?. " becomes " My_Game_. "
// and then "My_Game_".
std::string MakeSafeFolderName(std::string_view name) {
  if (name.empty()) return "_";
  std::string text(name);
  for (char& c : text) {
    // Without the unsigned cast, UTF-8 bytes from 128 up could be negative, count as below 32 and
    // turn Japanese names into underscores.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) c = '_';
  }
  // A name made only of spaces and dots, such as "...", has nothing left to keep.
  const std::size_t first = text.find_first_not_of(" .");
  if (first == std::string::npos) return "_";
  text.erase(0, first);
  // At least one other character exists here, so the search cannot fail. The trimming comes before
  // the device name test, which then sees the final name.
  text.erase(text.find_last_not_of(" .") + 1);
  // CON, PRN, AUX, NUL, COM0-9 and LPT0-9 before the first dot.
  if (torvex::IsReservedDeviceName(torvex::Utf8ToWide(text))) text += "_";
  return text;
}

bool ScanFolderTree(std::string_view folder, FolderScanSummary* summary) {
  *summary = FolderScanSummary();
  if (folder.empty()) return false;
  const std::string root = ToFolderForm(folder);
  struct stat st;
  // stat follows a link, so the root itself may be one; entries below it are read with lstat and
  // their links are skipped.
  if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::vector<std::string> pending = {root};
  while (!pending.empty()) {
    const std::string current = pending.back();
    pending.pop_back();
    DIR* dir = opendir(current.c_str());
    if (dir == nullptr) continue;
    while (const dirent* item = readdir(dir)) {
      const std::string name = item->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = current + name;
      // The root ends in '/', so for "/s/" the path "/s/sub/a.dat" gives "sub/a.dat" without a
      // leading slash.
      const std::string relative = path.substr(root.size());
      if (lstat(path.c_str(), &st) != 0) continue;
      // Not entering links keeps the walk inside the tree and stops a link to a parent folder from
      // making it endless.
      if (S_ISLNK(st.st_mode)) {
        summary->skippedLinks = true;
      } else if (S_ISDIR(st.st_mode)) {
        ++summary->folderCount;
        // The '/' is needed because entry names are appended to the folder without a separator.
        pending.push_back(path + "/");
      } else {
        ++summary->fileCount;
        summary->totalBytes += static_cast<std::uint64_t>(st.st_size);
        if (torvex::EqualsNoCase(name, "systemdata.dat")) summary->hasSystemData = true;
        if (summary->sampleFiles.size() < kMaxSampleFiles) summary->sampleFiles.push_back(relative);
        if (!IsSaveFileName(name) && summary->unknownFiles.size() < kMaxUnknownFiles) {
          summary->unknownFiles.push_back(relative);
        }
      }
    }
    closedir(dir);
  }
  return true;
}

}  // namespace torvex_tools::savemanager
