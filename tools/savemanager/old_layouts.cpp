/*
 * Finds save folders named after the save-data ID and copies files between folders without
 * replacing any. FindOldSaveLocations builds candidates, first below each root kind and then from
 * redirect stubs below the default folder, and passes them to AddOldSaveLocation, which drops the
 * current folder, repeats and places without a plain file. Copying is a separate step:
 * CopyFilesNoOverwrite takes explicit file names and sorts each into copied, skipped or failed.
 */
#include "tools/savemanager/old_layouts.h"

#include <dirent.h>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/save/location/save_location.h"
#include "tools/savemanager/file_operations.h"
#include "tools/savemanager/redirect_stub.h"
#include "tools/savemanager/save_location_scan.h"

namespace torvex_tools::savemanager {
namespace {

constexpr std::string_view kForbiddenNameCharacters = "\\/:*?\"<>|";

bool HasForbiddenCharacter(std::string_view name) {
  for (char c : name) {
    // The cast keeps bytes of multi-byte UTF-8 characters, 128 and up, from counting as negative,
    // and so as control characters, where char is signed.
    if (static_cast<unsigned char>(c) < 32 || kForbiddenNameCharacters.find(c) != std::string_view::npos) return true;
  }
  return false;
}

bool IsRealFolder(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when a plain file (no folder, no link) lies directly in the folder.
bool HoldsFile(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* item = readdir(dir)) {
    struct stat st;
    if (lstat((folder + item->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

std::string StripTrailing(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::vector<std::string> CandidateIdFolderNames(std::string_view id) {
  std::vector<std::string> names;
  if (id.empty()) return names;
  // A name made only of dots is not usable: ".." would lead to the parent folder instead of one
  // named after the ID.
  if (!HasForbiddenCharacter(id) && id.find_first_not_of('.') != std::string_view::npos) names.emplace_back(id);
  const std::string safe = MakeSafeFolderName(id);
  // When the ID itself was refused, the safe form is the only candidate; otherwise a difference in
  // case alone adds no second one.
  if (names.empty() || !torvex::EqualsNoCase(names.front(), safe)) names.push_back(safe);
  return names;
}

bool IsSamePath(std::string_view a, std::string_view b) {
  return torvex::EqualsNoCase(StripTrailing(torvex::ToForwardSlashes(a)), StripTrailing(torvex::ToForwardSlashes(b)));
}

void AddOldSaveLocation(std::vector<OldSaveLocation>* list, std::string_view current_folder,
                        std::string_view folder, std::string_view note) {
  if (folder.empty() || IsSamePath(folder, current_folder)) return;
  for (const OldSaveLocation& entry : *list) {
    if (IsSamePath(entry.folder, folder)) return;
  }
  const std::string path = ToFolderForm(folder);
  // The trailing slash must go before the link test, because lstat on a path ending in '/' follows
  // the link. HoldsFile needs the slash, since it appends names directly.
  if (!IsRealFolder(StripTrailing(path)) || !HoldsFile(path)) return;
  list->push_back({path, std::string(note)});
}

std::vector<OldSaveLocation> FindOldSaveLocations(const GameSaveSettings& settings, std::string_view current_folder,
                                                  std::string_view default_folder) {
  std::vector<OldSaveLocation> list;
  const std::vector<std::string> names = CandidateIdFolderNames(settings.SaveDataID);
  if (names.empty()) return list;
  struct Kind {
    const char* word;
    const char* label;
  };
  for (const Kind& kind : {Kind{"InstallPath", "exe の隣"}, Kind{"MyDocuments", "ドキュメント"},
                           Kind{"MyGamesDocuments", "My Games"}, Kind{"AppData", "AppData"}}) {
    const std::string root = SaveFolderForRootKind(settings, kind.word);
    if (root.empty()) continue;
    const std::string note = std::string("前の版のツールの形（") + kind.label + "の保存先の下の ID のフォルダ）";
    for (const std::string& name : names) AddOldSaveLocation(&list, current_folder, root + name + "/", note);
  }
  const std::string base = ToFolderForm(default_folder);
  for (const std::string& name : names) {
    std::string folder;
    // Lists where the stub points, not the folder that holds it; a stub whose target has no
    // systemdata.dat is passed over.
    if (ReadRedirectStub(base + name + "/systemdata.dat", true, &folder)) {
      AddOldSaveLocation(&list, current_folder, ToFolderForm(folder),
                         "前の版のツールが「移動」で作った移動先の記録の行き先（エンジンはこの移動先の記録を読みません）");
    }
  }
  return list;
}

bool IsPlainFileName(std::string_view name) {
  // Refuses ".." anywhere in the name, so even "a..b" fails. With 200 bytes at most, the temporary
  // copy name, 13 bytes longer, stays within the usual limit of 255.
  return !name.empty() && name.size() <= 200 && name != "." && name != ".." &&
         name.find("..") == std::string_view::npos && !HasForbiddenCharacter(name);
}

CopyReport CopyFilesNoOverwrite(std::string_view source_in, std::string_view target_in,
                                const std::vector<std::string>& names) {
  CopyReport report;
  if (source_in.empty() || target_in.empty()) {
    report.failed = names;
    return report;
  }
  const std::string source = ToFolderForm(source_in);
  const std::string target = ToFolderForm(target_in);
  CreateFolderTree(target);
  for (const std::string& name : names) {
    struct stat st;
    // lstat does not follow links, so a link in the source is reported as failed rather than
    // copied.
    if (!IsPlainFileName(name) || lstat((source + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      report.failed.push_back(name);
      continue;
    }
    // Anything with that name blocks the copy, even a folder or a dangling link. A name listed
    // twice is copied, then skipped.
    if (lstat((target + name).c_str(), &st) == 0) {
      report.skipped.push_back(name);
      continue;
    }
    // Copied under a temporary name, then renamed without replacing, so that
    // a file that appeared meanwhile is not overwritten either.
    const std::string temp = target + "." + name + ".ostrel-copy";
    if (!torvex::CopyFileUtf8(source + name, temp)) {
      report.failed.push_back(name);
      continue;
    }
    if (torvex::MoveFileUtf8(temp, target + name)) {
      report.copied.push_back(name);
    } else {
      // A refused rename is judged by the target: if something has turned up there since the first
      // check, the name is skipped, otherwise it failed. The temporary copy is unlinked in both
      // cases.
      const bool exists = lstat((target + name).c_str(), &st) == 0;
      unlink(temp.c_str());
      (exists ? report.skipped : report.failed).push_back(name);
    }
  }
  torvex::InvalidatePathCache();
  return report;
}

std::string FormatNameList(const std::vector<std::string>& names, std::size_t maximum) {
  std::string text;
  const std::size_t shown = std::min(maximum, names.size());
  for (std::size_t i = 0; i < shown; ++i) text += "  - " + names[i] + "\n";
  // With 12 names and a maximum of 10, ten lines are followed by 他 2 件.
  if (names.size() > shown) text += "  (他 " + std::to_string(names.size() - shown) + " 件)\n";
  return text;
}

}  // namespace torvex_tools::savemanager
