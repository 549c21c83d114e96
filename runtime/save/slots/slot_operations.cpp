#include "runtime/save/slots/slot_operations.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/api/save_writer/save_file_writer.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/visual/visual_state.h"

namespace torvex {
namespace {

bool InRange(int slot) { return slot >= 0 && slot < GetSaveSlotCount(); }

void SetMeta(SaveBlob* blob, const std::string& key, const std::string& value) {
  for (auto& pair : blob->meta) {
    if (pair.first == key) {
      pair.second = value;
      return;
    }
  }
  blob->meta.emplace_back(key, value);
}

std::string FormatLocal(std::time_t t) {
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return std::string();
  char text[64];
  std::snprintf(text, sizeof(text), "%04d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

}  // namespace

int GetSaveSlotCount() {
  const SaveServiceHooks& hooks = GetSaveServiceHooks();
  return hooks.slotCount ? hooks.slotCount() : 20;
}

bool SaveSlot::SaveState(int slot, const std::string& script, const std::string& label,
                         const ResumeVariables& variables, std::uint32_t line_index) {
  if (!InRange(slot)) return false;
  const SaveServiceHooks& hooks = GetSaveServiceHooks();
  if (hooks.sceneReplayActive && hooks.sceneReplayActive()) {
    DebugOut("[SaveSlot] SaveState: 回想中なので書かない: slot " + std::to_string(slot) + "\n");
    return false;
  }
  if (hooks.canSaveNow && !hooks.canSaveNow("SaveSlot")) return false;
  const std::string path = GetSaveSlotPath(slot);
  if (IsSlotFileUnreadable(path)) {
    DebugOut("[SaveSlot] SaveState: 既存のセーブが読めないので書きません: slot " + std::to_string(slot) + "\n");
    return false;
  }
  SaveBlob blob;
  LoadSaveSlotBlob(slot, &blob);
  blob.scenarioPath = script;
  blob.label = label;
  blob.lineIndex = line_index;
  blob.variables = hooks.buildSaveVariables ? hooks.buildSaveVariables(variables) : variables;
  if (hooks.saveBegin) hooks.saveBegin();
  blob.visualBlob = VisualState::Serialize();
  blob.backlogBlob = hooks.backlogBlob ? hooks.backlogBlob() : std::vector<std::uint8_t>();
  SetMeta(&blob, "__dataId__", WideToUtf8(GetSaveDataId()));
  SetMeta(&blob, "__savedAt__", FormatLocal(std::time(nullptr)));
  const bool ok = WriteSaveSlotBlob(slot, blob);
  if (hooks.saveEnd) hooks.saveEnd(ok);
  return ok;
}

bool SetSaveSlotValue(int slot, const std::string& key, const std::string& value) {
  if (!InRange(slot) || key.empty() || IsSlotFileUnreadable(GetSaveSlotPath(slot))) return false;
  SaveBlob blob;
  LoadSaveSlotBlob(slot, &blob);
  SetMeta(&blob, key, value);
  return WriteSaveSlotBlob(slot, blob);
}

std::string GetSaveSlotValue(int slot, const std::string& key) {
  SaveBlob blob;
  if (!InRange(slot) || !LoadSaveSlotBlob(slot, &blob)) return std::string();
  for (const auto& [k, v] : blob.meta) {
    if (k == key) return v;
  }
  return std::string();
}

namespace {

// In range, readable and of the current save-data ID.
bool ReadOwnSlot(int slot, SaveBlob* blob) {
  if (!InRange(slot) || !LoadSaveSlotBlob(slot, blob)) return false;
  const std::string current = WideToUtf8(GetSaveDataId());
  if (current.empty()) return true;
  for (const auto& [k, v] : blob->meta) {
    if (k == "__dataId__") return v.empty() || v == current;
  }
  return true;
}

}  // namespace

bool SaveSlotExists(int slot) {
  SaveBlob blob;
  return ReadOwnSlot(slot, &blob);
}

bool LoadSaveSlotState(int slot, SaveBlob* blob) { return ReadOwnSlot(slot, blob) && !blob->scenarioPath.empty(); }

bool SaveSlotHasScenario(int slot) {
  SaveBlob blob;
  return LoadSaveSlotState(slot, &blob);
}

bool ReadSaveSlotThumbnail(int slot, int* width, int* height, std::vector<std::uint8_t>* pixels) {
  SaveBlob blob;
  if (!ReadOwnSlot(slot, &blob)) return false;
  const auto w = static_cast<std::int64_t>(blob.thumbWidth), h = static_cast<std::int64_t>(blob.thumbHeight);
  if (w < 1 || w > 4096 || h < 1 || h > 4096 || static_cast<std::int64_t>(blob.thumbPixels.size()) < w * h * 4) {
    return false;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  *pixels = std::move(blob.thumbPixels);
  return true;
}

bool SaveSlotHasThumbnail(int slot) {
  int w = 0, h = 0;
  std::vector<std::uint8_t> pixels;
  return ReadSaveSlotThumbnail(slot, &w, &h, &pixels);
}

bool ClearSaveSlotState(int slot) {
  SaveBlob blob;
  if (!InRange(slot) || !LoadSaveSlotBlob(slot, &blob)) return false;
  blob.scenarioPath.clear();
  blob.label.clear();
  blob.lineIndex = 0;
  blob.variables.clear();
  blob.visualBlob.clear();
  blob.backlogBlob.clear();
  return WriteSaveSlotBlob(slot, blob);
}

bool DeleteSaveSlotThumbnail(int slot) {
  SaveBlob blob;
  if (!InRange(slot) || !LoadSaveSlotBlob(slot, &blob)) return false;
  blob.thumbWidth = 0;
  blob.thumbHeight = 0;
  blob.thumbPixels.clear();
  return WriteSaveSlotBlob(slot, blob);
}

bool DeleteSaveSlot(int slot) { return InRange(slot) && RemoveFile(GetSaveSlotPath(slot)); }

bool CopySlot(int from, int to) {
  if (!InRange(from) || !InRange(to)) return false;
  if (from == to) return true;
  std::vector<std::uint8_t> bytes;
  if (!ReadFileLimited(GetSaveSlotPath(from), &bytes)) return false;
  EnsureSaveFolderExists();
  if (!WriteSaveFileBytes(GetSaveSlotPath(to), bytes, true)) {
    DebugOut("[SaveSlot] CopySlot: 書き込みに失敗（コピー先は元のまま）\n");
    return false;
  }
  return true;
}

bool MoveSlot(int from, int to) {
  if (!InRange(from) || !InRange(to)) return false;
  if (from == to) return true;
  if (!CopySlot(from, to)) return false;
  return RemoveFile(GetSaveSlotPath(from));
}

bool SwapSlots(int a, int b) {
  if (!InRange(a) || !InRange(b)) return false;
  if (a == b) return true;
  const std::string path_a = GetSaveSlotPath(a);
  const std::string path_b = GetSaveSlotPath(b);
  std::vector<std::uint8_t> bytes_a, bytes_b;
  const bool has_a = FileExists(path_a);
  const bool has_b = FileExists(path_b);
  if ((has_a && !ReadFileLimited(path_a, &bytes_a)) || (has_b && !ReadFileLimited(path_b, &bytes_b))) {
    DebugOut("[SaveSlot] SwapSlot: 読めないセーブがあるので入れ替えません（消さずに残します）\n");
    return false;
  }
  if (!has_a && !has_b) return false;
  EnsureSaveFolderExists();
  // Each file is replaced atomically; a failed second step puts the first back.
  auto put = [](const std::string& path, bool present, const std::vector<std::uint8_t>& bytes) {
    return present ? WriteSaveFileBytes(path, bytes, true) : (!FileExists(path) || RemoveFile(path));
  };
  if (!put(path_a, has_b, bytes_b)) return false;
  if (put(path_b, has_a, bytes_a)) return true;
  if (!put(path_a, has_a, bytes_a)) DebugOut("[SaveSlot] SwapSlots: 元に戻せませんでした: " + path_a + "\n");
  return false;
}

int GetNewestSaveSlotInRange(int first, int count) {
  const int slots = GetSaveSlotCount();
  const int start = std::max(first, 0);
  int end = count > 0 ? start + count : slots;
  if (end > slots) end = slots;
  int best = -1;
  std::string best_time;
  for (int slot = start; slot < end; ++slot) {
    if (!FileExists(GetSaveSlotPath(slot)) || !SaveSlotExists(slot)) continue;
    const std::string time = GetSlotTimestamp(slot);
    if (time.empty()) continue;
    if (best < 0 || time > best_time) {
      best = slot;
      best_time = time;
    }
  }
  return best;
}

int GetNewestSaveSlot() { return GetNewestSaveSlotInRange(0, 0); }

std::string GetSlotTimestamp(int slot) {
  if (!InRange(slot)) return std::string();
  SaveBlob blob;
  const std::string path = GetSaveSlotPath(slot);
  if (LoadSaveSlotBlob(slot, &blob)) {
    for (const auto& [k, v] : blob.meta) {
      if (k == "__savedAt__" && !v.empty()) return v;
    }
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::string();
  return FormatLocal(st.st_mtime);
}

}  // namespace torvex
