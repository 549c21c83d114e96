#include "tools/savemanager/file_operations.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/location/save_redirect.h"

namespace torvex_tools::savemanager {
namespace {

// File extensions a save folder may hold (ASCII lower case).
constexpr std::string_view kKnownSaveExtensions[] = {".dat", ".bak", ".tsd", ".sav", ".save",
                                                     ".ini", ".txt", ".json", ".log", ".png",
                                                     ".jpg", ".jpeg", ".bmp", ".bin", ".tmp"};
// Sub-folders a save folder may hold (ASCII lower case).
constexpr std::string_view kSaveSubfolderNames[] = {"screenshot", "backup", "capture", "thumb"};

enum class EntryKind { kFile, kFolder, kLink, kOther };

struct Entry {
  std::string name;
  EntryKind kind;
};

// The entries of a folder without "." and "..", sorted so that every walk
// sees them in the same order. False when the folder cannot be listed.
bool ListEntries(const std::string& folder, std::vector<Entry>* entries) {
  entries->clear();
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  while (const dirent* item = readdir(dir)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    EntryKind kind = EntryKind::kOther;
    if (lstat((folder + name).c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode)) kind = EntryKind::kLink;
      else if (S_ISDIR(st.st_mode)) kind = EntryKind::kFolder;
      else if (S_ISREG(st.st_mode)) kind = EntryKind::kFile;
    }
    entries->push_back({name, kind});
  }
  closedir(dir);
  std::sort(entries->begin(), entries->end(),
            [](const Entry& a, const Entry& b) { return torvex::PathLessNoCase(a.name, b.name); });
  return true;
}

bool IsKept(const std::vector<std::string>* keep_names, std::string_view name) {
  if (keep_names == nullptr) return false;
  for (const std::string& kept : *keep_names) {
    if (torvex::EqualsNoCase(kept, name)) return true;
  }
  return false;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFileNoFollow(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ExistsNoFollow(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && torvex::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool HasDotPart(std::string_view path) {
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(pos, end - pos);
    if (part == "." || part == "..") return true;
    pos = end + 1;
  }
  return false;
}

std::string StripTrailingSeparators(std::string path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

// The real path (links and "." parts resolved) when it can be had, else the
// path as given; separators unified and trailing ones stripped.
std::string NormaliseForGuard(std::string_view path) {
  std::string text(path);
  if (char* real = realpath(text.c_str(), nullptr)) {
    text = real;
    std::free(real);
  }
  return StripTrailingSeparators(torvex::ToForwardSlashes(text));
}

// F equals P, or lies above it (case-insensitive, whole parts).
bool IsSameOrAncestor(std::string_view folder, std::string_view protected_path) {
  if (protected_path.empty()) return false;
  if (torvex::EqualsNoCase(folder, protected_path)) return true;
  return protected_path.size() > folder.size() && StartsWithNoCase(protected_path, folder) &&
         protected_path[folder.size()] == '/';
}

std::string EnvValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

// Folders that no move or delete may touch, nor any folder above them.
std::vector<std::string> ProtectedFolders() {
  std::vector<std::string> folders = {"/usr", "/etc", "/var", "/opt"};
  const std::string home = EnvValue("HOME");
  if (!home.empty()) folders.push_back(home);
  struct XdgHome {
    const char* variable;
    const char* fallback;
  };
  for (const XdgHome& xdg : {XdgHome{"XDG_DATA_HOME", "/.local/share"}, XdgHome{"XDG_CONFIG_HOME", "/.config"},
                             XdgHome{"XDG_STATE_HOME", "/.local/state"}, XdgHome{"XDG_CACHE_HOME", "/.cache"}}) {
    std::string value = EnvValue(xdg.variable);
    if (value.empty() && !home.empty()) value = home + xdg.fallback;
    if (!value.empty()) folders.push_back(value);
  }
  struct XdgUser {
    const char* key;
    const char* fallback;
  };
  for (const XdgUser& user : {XdgUser{"DESKTOP", "/Desktop"}, XdgUser{"DOCUMENTS", "/Documents"},
                              XdgUser{"DOWNLOAD", "/Downloads"}, XdgUser{"MUSIC", "/Music"},
                              XdgUser{"PICTURES", "/Pictures"}, XdgUser{"VIDEOS", "/Videos"},
                              XdgUser{"TEMPLATES", "/Templates"}, XdgUser{"PUBLICSHARE", "/Public"}}) {
    std::string value = torvex::GetXdgUserFolder(user.key);
    if (value.empty() && !home.empty()) value = home + user.fallback;
    if (!value.empty()) folders.push_back(value);
  }
  // The system data and configuration folders (colon-separated lists).
  struct XdgList {
    const char* variable;
    const char* fallback;
  };
  for (const XdgList& list : {XdgList{"XDG_DATA_DIRS", "/usr/local/share:/usr/share"},
                              XdgList{"XDG_CONFIG_DIRS", "/etc/xdg"}}) {
    const char* set = std::getenv(list.variable);
    const std::string text = set != nullptr && set[0] != '\0' ? set : list.fallback;
    std::size_t pos = 0;
    while (pos <= text.size()) {
      std::size_t end = text.find(':', pos);
      if (end == std::string::npos) end = text.size();
      const std::string item = text.substr(pos, end - pos);
      if (!item.empty() && item[0] == '/') folders.push_back(item);
      pos = end + 1;
    }
  }
  return folders;
}

}  // namespace

bool IsSaveFileName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string extension = torvex::AsciiToLower(name.substr(dot));
  for (std::string_view known : kKnownSaveExtensions) {
    if (extension == known) return true;
  }
  return extension.size() >= 5 && extension.compare(0, 5, ".bad-") == 0;
}

namespace {

// A free name beside `path` to hold the file a copy replaces.
std::string SetAsideName(const std::string& path) {
  for (int i = 0; i < 1000; ++i) {
    const std::string candidate = path + ".ostrel-old" + (i == 0 ? std::string() : "-" + std::to_string(i));
    if (!ExistsNoFollow(candidate)) return candidate;
  }
  return std::string();
}

constexpr std::string_view kSystemDataName = "systemdata.dat";
constexpr std::string_view kSetAsideMark = ".ostrel-old";

// Copies one file of a copy, setting aside the file it replaces: a second
// link keeps the original in place until the copy replaces it in one step;
// where links are refused, the original is renamed.
bool CopyOneForMove(const std::string& from, const std::string& to, const std::string& name, CopyLog* log,
                    std::string* message) {
  if (ExistsNoFollow(to)) {
    const std::string aside = SetAsideName(to);
    if (aside.empty() || (link(to.c_str(), aside.c_str()) != 0 && std::rename(to.c_str(), aside.c_str()) != 0)) {
      *message = "ファイルのコピーに失敗しました: " + name;
      return false;
    }
    log->setAside.emplace_back(to, aside);
    torvex::InvalidatePathCache();
  }
  if (!torvex::CopyFileUtf8(from, to)) {
    *message = "ファイルのコピーに失敗しました: " + name;
    return false;
  }
  log->copiedFiles.push_back(to);
  log->copiedFrom.push_back(from);
  return true;
}

bool CopyTree(const std::string& source, const std::string& target, CopyLog* log, std::string* message,
              const std::vector<std::string>* keep_names, bool top_level) {
  if (!CreateFolderTreeLogged(target, &log->createdFolders)) {
    *message = "フォルダの作成に失敗しました: " + target;
    return false;
  }
  std::vector<Entry> entries;
  if (!ListEntries(source, &entries)) {
    *message = "ファイルのコピーに失敗しました: " + torvex::GetFileName(StripTrailingSeparators(source));
    return false;
  }
  const Entry* system_data = nullptr;
  for (const Entry& entry : entries) {
    if (entry.kind == EntryKind::kFolder) {
      if (!CopyTree(source + entry.name + "/", target + entry.name + "/", log, message, nullptr, false)) return false;
      continue;
    }
    // Links are left where they are; anything but a plain file is no save data.
    if (entry.kind != EntryKind::kFile) continue;
    if (IsKept(keep_names, entry.name)) continue;
    if (top_level && torvex::EqualsNoCase(entry.name, kSystemDataName)) {
      system_data = &entry;
      continue;
    }
    if (!CopyOneForMove(source + entry.name, target + entry.name, entry.name, log, message)) return false;
  }
  if (system_data == nullptr) return true;
  // Whatever the game finds beside it must be whole before it is there.
  if (!VerifyCopiedFiles(*log)) {
    *message = "コピーしたファイルが元と違います。";
    return false;
  }
  return CopyOneForMove(source + system_data->name, target + system_data->name, system_data->name, log, message);
}

// Byte-for-byte comparison of two regular files.
bool SameFileBytesForMove(const std::string& a, const std::string& b) {
  std::FILE* first = std::fopen(a.c_str(), "rb");
  std::FILE* second = first != nullptr ? std::fopen(b.c_str(), "rb") : nullptr;
  bool same = first != nullptr && second != nullptr;
  std::vector<char> one(65536);
  std::vector<char> two(65536);
  while (same) {
    const std::size_t got = std::fread(one.data(), 1, one.size(), first);
    same = std::fread(two.data(), 1, two.size(), second) == got && std::equal(one.begin(), one.begin() + got, two.begin());
    if (got < one.size()) {
      same = same && std::feof(first) != 0 && std::feof(second) != 0;
      break;
    }
  }
  if (first != nullptr) std::fclose(first);
  if (second != nullptr) std::fclose(second);
  return same;
}

void RemoveLeftoversIn(const std::string& folder, bool set_aside, int* count) {
  std::vector<Entry> entries;
  if (!ListEntries(folder, &entries)) return;
  for (const Entry& entry : entries) {
    if (entry.kind == EntryKind::kFolder) {
      RemoveLeftoversIn(folder + entry.name + "/", set_aside, count);
      continue;
    }
    if (entry.kind != EntryKind::kFile) continue;
    const bool temp = !torvex::AtomicWriteTempTarget(entry.name).empty();
    const bool aside = set_aside && entry.name.find(kSetAsideMark) != std::string::npos;
    if ((temp || aside) && unlink((folder + entry.name).c_str()) == 0) ++*count;
  }
}

bool DeleteContents(const std::string& folder, const std::vector<std::string>* keep_names, bool keep_links,
                    bool system_data_first) {
  std::vector<Entry> entries;
  if (!ListEntries(folder, &entries)) return !ExistsNoFollow(folder);
  bool ok = true;
  // The file that makes a folder a save folder to the game goes first.
  if (system_data_first && !IsKept(keep_names, kSystemDataName) &&
      IsRegularFileNoFollow(folder + std::string(kSystemDataName))) {
    for (const Entry& entry : entries) {
      if (entry.kind == EntryKind::kFile && torvex::EqualsNoCase(entry.name, kSystemDataName) &&
          unlink((folder + entry.name).c_str()) != 0) {
        ok = false;
      }
    }
    if (!ListEntries(folder, &entries)) return false;
  }
  for (const Entry& entry : entries) {
    const std::string path = folder + entry.name;
    if (entry.kind == EntryKind::kFolder) {
      if (!DeleteContents(path + "/", nullptr, keep_links, false)) ok = false;
      if (rmdir(path.c_str()) != 0 && !(keep_links && errno == ENOTEMPTY)) ok = false;
      continue;
    }
    // What a copy leaves behind (links, devices, pipes) stays with the source.
    if (keep_links && entry.kind != EntryKind::kFile) continue;
    if (entry.kind != EntryKind::kLink && IsKept(keep_names, entry.name)) continue;
    if (unlink(path.c_str()) != 0) ok = false;
  }
  torvex::InvalidatePathCache();
  return ok;
}

void ListOverwritten(const std::string& source, const std::string& target, const std::string& relative,
                     std::vector<std::string>* out, std::size_t limit, const std::vector<std::string>* keep_names) {
  std::vector<Entry> entries;
  if (!ListEntries(source, &entries)) return;
  for (const Entry& entry : entries) {
    if (limit != 0 && out->size() >= limit) return;
    if (entry.kind == EntryKind::kLink) continue;
    if (keep_names != nullptr && entry.kind != EntryKind::kFolder && IsKept(keep_names, entry.name)) continue;
    const std::string name = relative.empty() ? entry.name : relative + "/" + entry.name;
    if (entry.kind == EntryKind::kFolder) {
      ListOverwritten(source + entry.name + "/", target + entry.name + "/", name, out, limit, nullptr);
    } else if (ExistsNoFollow(target + entry.name) && !IsFolder(target + entry.name)) {
      out->push_back(name);
    }
  }
}

}  // namespace

std::string ToFolderForm(std::string_view path) { return torvex::EnsureTrailingSlash(torvex::ToForwardSlashes(path)); }

std::string GetExeFolder() { return torvex::GetProgramFolder(); }

std::string GetExeFolderOrDot() {
  std::string folder = GetExeFolder();
  return folder.empty() ? std::string("./") : folder;
}

bool CreateFolderTree(std::string_view folder) { return CreateFolderTreeLogged(folder, nullptr); }

bool CreateFolderTreeLogged(std::string_view folder, std::vector<std::string>* created) {
  if (folder.empty()) return false;
  const std::string path = StripTrailingSeparators(torvex::ToForwardSlashes(folder));
  if (path.empty()) return IsFolder("/");
  if (IsFolder(path)) return true;
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    if (!CreateFolderTreeLogged(path.substr(0, slash + 1), created) && created != nullptr) return false;
  }
  if (mkdir(path.c_str(), 0777) == 0) {
    if (created != nullptr) created->push_back(ToFolderForm(path));
    torvex::InvalidatePathCache();
    return true;
  }
  return errno == EEXIST && IsFolder(path);
}

std::string ToStubPath(std::string_view folder) {
  const std::string path = ToFolderForm(folder);
  const std::string program = GetExeFolder();
  if (program.size() > 1 && program.size() < path.size() && StartsWithNoCase(path, program)) {
    const std::string rest = path.substr(program.size());
    if (!torvex::HasParentSegment(rest)) return rest;
  }
  return path;
}

std::string ResolveStubPath(std::string_view stored) {
  const std::string path = torvex::ToForwardSlashes(stored);
  if (path.empty()) return std::string();
  if (path[0] != '/' && GetExeFolder().empty()) return std::string();
  return torvex::ResolveRedirectTarget(path);
}

bool IsSafeTargetFolder(std::string_view folder, std::string_view program_folder) {
  if (folder.empty()) return false;
  if (HasDotPart(torvex::ToForwardSlashes(folder))) return false;
  const std::string normal = NormaliseForGuard(folder);
  if (normal.empty()) return false;
  if (HasDotPart(normal)) return false;
  if (std::count(normal.begin(), normal.end(), '/') < 2) return false;
  for (const std::string& protected_folder : ProtectedFolders()) {
    if (IsSameOrAncestor(normal, NormaliseForGuard(protected_folder))) return false;
    if (IsSameOrAncestor(normal, StripTrailingSeparators(protected_folder))) return false;
  }
  if (!program_folder.empty() && IsSameOrAncestor(normal, NormaliseForGuard(program_folder))) return false;
  return true;
}

bool LooksLikeSaveFolder(std::string_view folder) {
  const std::string path = ToFolderForm(folder);
  if (IsRegularFileNoFollow(path + "systemdata.dat") || IsRegularFileNoFollow(path + "fontsettings.ini")) return true;
  const std::string trimmed = StripTrailingSeparators(path);
  const std::size_t slash = trimmed.rfind('/');
  const std::string last = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  if (torvex::AsciiToLower(last) == "save") return true;
  if (slash != std::string::npos) {
    const std::string parent = trimmed.substr(0, slash);
    const std::size_t before = parent.rfind('/');
    const std::string parent_name = before == std::string::npos ? parent : parent.substr(before + 1);
    if (torvex::AsciiToLower(parent_name) == "save") return true;
  }
  std::vector<Entry> entries;
  if (!ListEntries(path, &entries)) return false;
  for (const Entry& entry : entries) {
    if (entry.kind == EntryKind::kFolder) {
      const std::string lower = torvex::AsciiToLower(entry.name);
      if (std::find(std::begin(kSaveSubfolderNames), std::end(kSaveSubfolderNames), lower) ==
          std::end(kSaveSubfolderNames)) {
        return false;
      }
      continue;
    }
    if (!IsSaveFileName(entry.name)) return false;
  }
  return true;
}

bool CopyFolderTree(std::string_view source, std::string_view target, CopyLog* log, std::string* message,
                    const std::vector<std::string>* keep_names) {
  message->clear();
  return CopyTree(ToFolderForm(source), ToFolderForm(target), log, message, keep_names, true);
}

bool VerifyCopiedFiles(const CopyLog& log) {
  for (std::size_t i = 0; i < log.copiedFiles.size() && i < log.copiedFrom.size(); ++i) {
    if (!SameFileBytesForMove(log.copiedFrom[i], log.copiedFiles[i])) return false;
  }
  return log.copiedFiles.size() == log.copiedFrom.size();
}

int RemoveMoveLeftovers(std::string_view folder, bool set_aside) {
  int count = 0;
  if (!folder.empty()) RemoveLeftoversIn(ToFolderForm(folder), set_aside, &count);
  torvex::InvalidatePathCache();
  return count;
}

void RollBackCopy(const CopyLog& log) {
  // A replaced file comes back over its copy in one step, never missing.
  std::vector<std::string> restored;
  for (const auto& [original, aside] : log.setAside) restored.push_back(original);
  for (const std::string& file : log.copiedFiles) {
    if (std::find(restored.begin(), restored.end(), file) == restored.end()) unlink(file.c_str());
  }
  for (auto it = log.setAside.rbegin(); it != log.setAside.rend(); ++it) {
    std::rename(it->second.c_str(), it->first.c_str());
  }
  for (auto it = log.createdFolders.rbegin(); it != log.createdFolders.rend(); ++it) {
    rmdir(StripTrailingSeparators(*it).c_str());
  }
  torvex::InvalidatePathCache();
}

bool DeleteFolderContents(std::string_view folder, const std::vector<std::string>* keep_names, bool keep_links,
                          bool system_data_first) {
  return DeleteContents(ToFolderForm(folder), keep_names, keep_links, system_data_first);
}

bool ListOverwrittenFiles(std::string_view source, std::string_view target, std::vector<std::string>* out,
                          std::size_t limit, const std::vector<std::string>* keep_names) {
  out->clear();
  if (source.empty() || target.empty()) return false;
  const std::string from = ToFolderForm(source);
  const std::string to = ToFolderForm(target);
  if (!IsFolder(from)) return false;
  if (IsFolder(to)) ListOverwritten(from, to, std::string(), out, limit, keep_names);
  return true;
}

bool MoveFolderWithRollback(std::string_view source_in, std::string_view target_in, std::string* message,
                            bool overwrite_approved, const std::vector<std::string>* keep_names, MoveSteps* steps) {
  message->clear();
  if (source_in.empty() || target_in.empty()) {
    *message = "移動元または移動先が空です。";
    return false;
  }
  const std::string source = ToFolderForm(source_in);
  const std::string target = ToFolderForm(target_in);
  if (torvex::EqualsNoCase(source, target)) {
    *message = "移動元と移動先が同じです。";
    return false;
  }
  if (target.size() > source.size() && StartsWithNoCase(target, source)) {
    *message = "移動先が移動元のサブフォルダです。別の場所を選択してください。";
    return false;
  }
  const std::string program = GetExeFolderOrDot();
  if (!IsSafeTargetFolder(source, program)) {
    *message = "移動元フォルダが安全ではありません: " + source +
               "\nシステムフォルダ・ユーザープロファイル・実行ファイルの祖先は移動できません。";
    return false;
  }
  if (!IsSafeTargetFolder(target, program)) {
    *message = "移動先フォルダが安全ではありません: " + target +
               "\nシステムフォルダ・ユーザープロファイル・実行ファイル本体の上書きにつながるため拒否しました。";
    return false;
  }
  if (!IsFolder(source)) {
    *message = "移動元フォルダが存在しません: " + source;
    return false;
  }
  if (!LooksLikeSaveFolder(source)) {
    *message = "移動元がセーブフォルダの形式に見えません: " + source +
               "\nsystemdata.dat・既知のセーブファイルが見当たらず、フォルダ名も 'save' / 'save\\<id>' "
               "ではありません。\nスクリプト Config.txt / Config.tsf でセーブ設定を確認してください。";
    return false;
  }
  if (!overwrite_approved) {
    std::vector<std::string> existing;
    ListOverwrittenFiles(source, target, &existing, 16, keep_names);
    if (!existing.empty()) {
      std::string text = "移動先に既存ファイルがあります (上書き拒否):";
      for (std::size_t i = 0; i < existing.size() && i < 8; ++i) text += "\n  - " + existing[i];
      if (existing.size() > 8) text += "\n  (他 " + std::to_string(existing.size() - 8) + " 件)";
      text += "\n\n移動先のフォルダを空にするか、上書きを承認した上で再実行してください。";
      *message = text;
      return false;
    }
  }
  if (steps != nullptr && steps->beforeCopy && !steps->beforeCopy(message)) return false;
  CopyLog log;
  if (!CopyFolderTree(source, target, &log, message, keep_names) || !VerifyCopiedFiles(log)) {
    if (message->empty()) *message = "コピーしたファイルが元と違います。";
    RollBackCopy(log);
    return false;
  }
  if (steps != nullptr && steps->commit && !steps->commit()) {
    steps->commitFailed = true;
    RollBackCopy(log);
    return false;
  }
  for (const auto& [original, aside] : log.setAside) unlink(aside.c_str());
  std::vector<std::string> keep = keep_names != nullptr ? *keep_names : std::vector<std::string>();
  if (steps != nullptr) keep.insert(keep.end(), steps->keepInSource.begin(), steps->keepInSource.end());
  // Links stay in the source: their content was not copied.
  if (!DeleteContents(source, &keep, true, true)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (!DeleteContents(source, &keep, true, true)) {
      *message = "コピーは完了しましたが、移動元フォルダの削除に失敗しました: " + source +
                 "\n移動先にデータは正常にコピーされています。" + "\n移動元フォルダを手動で削除してください。";
      return true;
    }
  }
  const std::string source_path = StripTrailingSeparators(source);
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (rmdir(source_path.c_str()) == 0 || errno == ENOENT || errno == ENOTEMPTY) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  torvex::InvalidatePathCache();
  return true;
}

}  // namespace torvex_tools::savemanager
