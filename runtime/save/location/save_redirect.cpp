/*
 * Finds a folder that stands in for the computed save folder and hands it to SetSaveRedirect,
 * after which GetSaveFolderPath returns it. TryLoadRedirectPath clears the old redirect, tries the
 * pointer in the ordinary systemdata.dat and then save_redirect.dat, and accepts a target when it
 * already holds a systemdata.dat. Root kind and names must be set before the search, as the first
 * pointer is looked up in their folder.
 */
#include "runtime/save/location/save_redirect.h"

#include <vector>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/system_save_data.h"
#include "runtime/save/system/system_save_files.h"
#include "runtime/save/system/system_save_text.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxRedirectFileBytes = 4095;

// Expects a folder ending in '/', as ResolveRedirectTarget returns it.
bool HoldsSystemSave(const std::string& folder) {
  const std::string path = folder + "systemdata.dat";
  return FileExists(path) && !DirectoryExists(path);
}

void Activate(const std::string& folder) { SetSaveRedirect(true, folder); }

}  // namespace

std::string GetSaveRedirectFilePath() { return GetProgramFolder() + "save_redirect.dat"; }

// Compares whole segments, so "a/../b" matches while "a..b" does not.
bool HasParentSegment(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

std::string ResolveRedirectTarget(std::string_view value) {
  std::string path = ToForwardSlashes(value);
  if (path.empty()) return std::string();
  // Must come before the join below, or "C:/saves" would be taken as a relative path under the
  // program folder.
  if (path.size() >= 2 && path[1] == ':') return std::string();
  if (path[0] == '/') return EnsureTrailingSlash(path);
  if (HasParentSegment(path)) return std::string();
  return EnsureTrailingSlash(GetProgramFolder() + path);
}

bool ReadSaveRedirectFile(std::string* folder) {
  folder->clear();
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(GetSaveRedirectFilePath(), &bytes) || bytes.empty()) return false;
  // What lies beyond the limit is cut off, so a longer path arrives shortened.
  if (bytes.size() > kMaxRedirectFileBytes) bytes.resize(kMaxRedirectFileBytes);
  std::string text(bytes.begin(), bytes.end());
  if (const std::size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  // Takes the first "Path=" wherever it stands, not just at the start of a line.
  const std::size_t key = text.size() > 4 ? text.find("Path=") : std::string::npos;
  if (key == std::string::npos) {
    DebugOut("[SystemSave] save_redirect.dat: Path= not found\n");
    return false;
  }
  std::string value = text.substr(key + 5);
  // Stopping at either character handles LF and CR LF files alike; blanks around the value are
  // kept.
  if (const std::size_t end = value.find_first_of("\r\n"); end != std::string::npos) value.resize(end);
  if (value.empty()) {
    DebugOut("[SystemSave] save_redirect.dat: Path is empty\n");
    return false;
  }
  *folder = ResolveRedirectTarget(value);
  return !folder->empty();
}

bool TryRedirectStub() {
  // Asks for the folder by kind because that ignores a redirect: the stub lies in the ordinary
  // place.
  const std::string stub =
      GetSaveFolderForKind(GetSaveRootKind(), GetSaveBrandName(), GetSaveGameName()) + "systemdata.dat";
  std::vector<std::uint8_t> bytes;
  if (!FileExists(stub) || !ReadSystemSaveFileBytes(stub, &bytes)) return false;
  // This signature marks a container holding real save data, so it is not read as a text stub.
  if (bytes.size() >= 4 && bytes[0] == 'S' && bytes[1] == 'D' && bytes[2] == 'A' && bytes[3] == 'T') return false;
  SystemSaveData record;
  record.Reset();
  if (!ReadSystemDataText(stub, &record) || (record.presenceMask & HasSaveRedirect) == 0 ||
      record.SaveRedirectPath.empty()) {
    return false;
  }
  const std::string target = ResolveRedirectTarget(WideToUtf8(record.SaveRedirectPath));
  if (target.empty()) return false;
  if (!HoldsSystemSave(target)) {
    DebugOut("[SystemSave] Redirect stub: target systemdata.dat not found at \"" + target + "\"\n");
    return false;
  }
  Activate(target);
  DebugOut("[SystemSave] Redirect active (from stub systemdata.dat): \"" + target + "\"\n");
  return true;
}

bool TryLoadRedirectPath(std::string* folder) {
  folder->clear();
  // A search that finds nothing thus leaves no earlier redirect in force.
  SetSaveRedirect(false, "");
  DebugOut("[SaveDiag] TryLoadRedirectPath: rootKind=" + std::to_string(GetSaveRootKind()) + " brand=\"" +
           WideToUtf8(GetSaveBrandName()) + "\" game=\"" + WideToUtf8(GetSaveGameName()) + "\"\n");
  if (TryRedirectStub()) {
    *folder = GetSaveFolderPath();
    return true;
  }
  std::string target;
  if (!ReadSaveRedirectFile(&target)) return false;
  if (!HoldsSystemSave(target)) {
    DebugOut("[SystemSave] save_redirect.dat: systemdata.dat not found at \"" + target + "\"\n");
    return false;
  }
  Activate(target);
  DebugOut("[SystemSave] Redirect active (from legacy save_redirect.dat): \"" + target + "\"\n");
  *folder = target;
  return true;
}

// Later changes of kind or names no longer move the save folder. A second call pins the same
// folder again, since the path already comes from the redirect.
void ActivateRedirectToCurrentSaveDir() {
  const std::string folder = GetSaveFolderPath();
  if (folder.empty()) return;
  Activate(folder);
  DebugOut("[SystemSave] ActivateRedirectToCurrentSaveDir: \"" + folder + "\"\n");
}

}  // namespace torvex
