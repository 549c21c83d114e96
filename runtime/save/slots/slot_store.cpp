#include "runtime/save/slots/slot_store.h"

#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/save/slots/save_slot_file.h"

namespace torvex {
namespace {

bool InRange(int slot) { return slot >= 0 && slot < GetMaxSaveSlots(); }

// A slot whose file exists but does not read and check as a save.
bool IsUnreadableSave(int slot) {
  const std::string path = GetSaveSlotPath(slot);
  if (!FileExists(path)) return false;
  SaveBlob blob;
  return !LoadSaveSlotBlob(slot, &blob);
}

}  // namespace

bool SaveSlotExists(int slot) {
  if (!InRange(slot)) return false;
  SaveBlob blob;
  return LoadSaveSlotBlob(slot, &blob);
}

void DeleteSaveSlot(int slot) {
  const std::string path = GetSaveSlotPath(slot);
  if (FileExists(path)) RemoveFile(path);
}

bool SwapSaveSlots(int a, int b) {
  if (a == b) return true;
  if (IsUnreadableSave(a) || IsUnreadableSave(b)) {
    DebugOut("[SaveSlot] SwapSlot: 読めないセーブがあるので入れ替えません（消さずに残します）\n");
    return false;
  }
  const std::string pa = GetSaveSlotPath(a);
  const std::string pb = GetSaveSlotPath(b);
  const bool has_a = FileExists(pa);
  const bool has_b = FileExists(pb);
  if (!has_a && !has_b) return false;
  if (has_a && !has_b) return ReplaceFileUtf8(pa, pb);
  if (!has_a) return ReplaceFileUtf8(pb, pa);
  const std::string temp = pa + ".swap";
  if (!ReplaceFileUtf8(pa, temp)) return false;
  if (!ReplaceFileUtf8(pb, pa)) {
    ReplaceFileUtf8(temp, pa);
    return false;
  }
  return ReplaceFileUtf8(temp, pb);
}

bool SaveToSlot(int slot, const std::string& path, const std::string& label,
                const std::unordered_map<std::string, int>& variables, std::size_t index) {
  if (!InRange(slot) || IsSceneReplayActive() || IsUnreadableSave(slot)) return false;
  SaveBlob blob;
  blob.scenarioPath = path;
  blob.label = label;
  blob.lineIndex = static_cast<std::uint32_t>(index);
  for (const auto& [name, value] : variables) blob.variables[name] = value;
  return WriteSaveSlotBlob(slot, blob);
}

bool SetSaveSlotMeta(int slot, const std::string& key, const std::string& text) {
  if (!InRange(slot) || key.empty()) return false;
  SaveBlob blob;
  if (!LoadSaveSlotBlob(slot, &blob)) return false;
  bool replaced = false;
  for (auto& [k, v] : blob.meta) {
    if (k == key) {
      v = text;
      replaced = true;
      break;
    }
  }
  if (!replaced) blob.meta.emplace_back(key, text);
  return WriteSaveSlotBlob(slot, blob);
}

}  // namespace torvex
