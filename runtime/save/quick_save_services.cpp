#include "runtime/save/quick_save_services.h"

#include "platform/files.h"
#include "runtime/core/stand_in_log.h"
#include "runtime/save/location/save_location.h"

namespace torvex {
namespace {

std::function<bool(QuickSaveData*)>& Source() {
  static std::function<bool(QuickSaveData*)> source;
  return source;
}

}  // namespace

void SetQuickSaveSourceForTests(std::function<bool(QuickSaveData*)> source) { Source() = std::move(source); }

bool SaveQuickSave(const std::string& /*script*/, const std::string& /*label*/,
                   const std::unordered_map<std::string, int>& /*variables*/, std::size_t /*index*/) {
  LogStandInOnce("SaveQuickSave");
  return false;
}

bool SaveSuspend(const std::string& /*script*/, const std::string& /*label*/,
                 const std::unordered_map<std::string, int>& /*variables*/, std::size_t /*index*/) {
  LogStandInOnce("SaveSuspend");
  return false;
}

bool QuickSaveExists() {
  QuickSaveData data;
  if (Source()) return Source()(&data);
  LogStandInOnce("QuickSaveExists");
  return false;
}

bool LoadQuickSave(std::string* script, std::string* label, std::unordered_map<std::string, int>* variables,
                   std::size_t* index, std::vector<std::uint8_t>* visual, std::vector<std::uint8_t>* backlog) {
  QuickSaveData data;
  if (!Source()) {
    LogStandInOnce("LoadQuickSave");
    return false;
  }
  if (!Source()(&data)) return false;
  *script = std::move(data.script);
  *label = std::move(data.label);
  *variables = std::move(data.variables);
  *index = data.index;
  *visual = std::move(data.visual);
  *backlog = std::move(data.backlog);
  return true;
}

void StartBlackScreenFade(int /*ms*/) { LogStandInOnce("StartBlackScreenFade"); }

bool ExportTextToSaveFolder(const std::string& file_name, const std::string& content, std::string* where) {
  if (where != nullptr) where->clear();
  if (file_name.empty() || file_name.find_first_of("/\\") != std::string::npos || file_name.find("..") != std::string::npos) {
    return false;
  }
  if (!EnsureSaveFolderExists()) return false;
  const std::string folder = GetSaveFolderPath() + "export/";
  if (!CreateDirectoryTree(folder)) return false;
  const std::string path = folder + file_name;
  if (!WriteWholeFile(path, content)) return false;
  if (where != nullptr) *where = path;
  return true;
}

}  // namespace torvex
