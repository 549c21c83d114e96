// Reading a model's folder ahead of its load: the data is thrown away, the
// read only warms the file cache for the bridge's own reads. Only loose
// files under GameData count; packs are read in place later anyway.
#include <algorithm>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/thread_priority.h"
#include "runtime/plugins/live2d_bridge.h"
#include "runtime/plugins/live2d_private.h"
#include "runtime/storage/path_forms.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

// The folder itself and this many levels of subfolders below it.
constexpr int kPreloadDepth = 4;
// Background work: the lowest priority the system grants.
constexpr int kPreloadNice = 19;

using ReadNote = std::function<void(const std::string&)>;

void ReadFilesOf(const std::string& folder, std::vector<std::uint8_t>* buffer, const ReadNote& on_read) {
  for (const std::string& file : ListFiles(folder, "*")) {
    buffer->clear();
    ReadWholeFile(file, buffer);
    if (on_read) on_read(file);
  }
}

void PreloadFolderTree(const std::string& folder, std::vector<std::uint8_t>* buffer, int depth,
                       const ReadNote& on_read) {
  if (depth > kPreloadDepth || !DirectoryExists(folder)) return;
  ReadFilesOf(folder, buffer, on_read);
  for (const std::string& sub : ListSubdirectories(folder)) PreloadFolderTree(sub, buffer, depth + 1, on_read);
}

}  // namespace

std::vector<std::string> Live2DPreloadFolders(const std::string& dir) {
  std::string folder = dir;
  std::replace(folder.begin(), folder.end(), '\\', '/');
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (folder.empty()) return {};
  // A script's folder stays inside the game: ".." would walk any tree.
  if (!IsSafeRelativePath(folder)) {
    ReportRefusedAssetName("Live2D の素材", dir);
    return {};
  }
  const std::string exe = live2d::ExeFolderTrimmed();
  return {exe + "/GameData/" + folder, exe + "/GameData/" + FindLive2DShaderFolder()};
}

void PreloadLive2DFolders(const std::vector<std::string>& folders, std::vector<std::uint8_t>* buffer,
                          const ReadNote& on_read) {
  for (const std::string& folder : folders) PreloadFolderTree(folder, buffer, 0, on_read);
}

void Live2DPreload(const std::string& dir) {
  std::vector<std::string> folders = Live2DPreloadFolders(dir);
  if (folders.empty()) return;
  try {
    std::thread([folders = std::move(folders)] {
      SetCurrentThreadNice(kPreloadNice);
      std::vector<std::uint8_t> buffer;
      PreloadLive2DFolders(folders, &buffer);
    }).detach();
  } catch (const std::system_error& error) {
    Live2DLog("[Live2D] preload: 読み込みスレッドを起こせない（%s）\n", error.what());
  }
}

}  // namespace torvex
