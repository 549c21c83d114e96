#include "runtime/media/media_folders.h"

#include <map>
#include <mutex>

#include "platform/text.h"

namespace torvex {
namespace {

struct Folders {
  std::mutex mutex;
  std::map<std::string, std::string> by_kind;  // lower-case kind
  std::string data_root;
};

Folders& FolderState() {
  static Folders folders;
  return folders;
}

}  // namespace

std::string GetFolder(std::string_view kind) {
  Folders& s = FolderState();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.by_kind.find(AsciiToLower(kind));
  return it == s.by_kind.end() ? std::string() : it->second;
}

std::u16string GetFolderOfKindW(std::string_view kind) { return Utf8ToWide(GetFolder(kind)); }

void SetFolderOfKind(std::string_view kind, std::string_view folder) {
  Folders& s = FolderState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (folder.empty()) {
    s.by_kind.erase(AsciiToLower(kind));
  } else {
    s.by_kind[AsciiToLower(kind)] = std::string(folder);
  }
}

std::u16string GetDataRootW() {
  Folders& s = FolderState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return Utf8ToWide(s.data_root);
}

void SetDataRoot(std::string_view folder) {
  Folders& s = FolderState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.data_root = std::string(folder);
}

void ResetMediaFolders() {
  Folders& s = FolderState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.by_kind.clear();
  s.data_root.clear();
}

}  // namespace torvex
