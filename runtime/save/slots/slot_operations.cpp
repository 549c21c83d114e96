/*
 * Turns numbered slots into operations on whole records: an edit reads the slot's file, changes
 * the record in memory and writes the entire file back, while copy, move and swap handle file
 * bytes or names without decoding them. Queries about a slot's contents go through ReadOwnSlot,
 * which also turns away a save stamped with another save-data ID; GetSaveSlotValue,
 * GetSlotTimestamp and the editing functions do not make that test. SaveState runs PrepareState,
 * then the write, then the saveEnd hook, and another caller of PrepareState owes that hook itself.
 * No slot contents are cached between calls.
 */
#include "runtime/save/slots/slot_operations.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/pump.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/dialogs/markup_tags.h"
#include "runtime/game2d/save_policy.h"
#include "runtime/save/slots/save_file_writer.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/visual/visual_state.h"

namespace torvex {
namespace {

bool InRange(int slot) { return slot >= 0 && slot < GetSaveSlotCount(); }

// Fixed-width fields from year down to second make text order equal time order, which
// GetNewestSaveSlotInRange relies on: 09:59:59 sorts before 10:00:00 only because of the leading
// zero.
std::string FormatLocal(std::time_t t) {
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return std::string();
  char text[64];
  std::snprintf(text, sizeof(text), "%04d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// "__savedAt__" of a blob read from the slot, else the slot file's time.
std::string SlotTimeText(const SaveBlob* blob, int slot) {
  if (blob != nullptr) {
    for (const auto& [k, v] : blob->meta) {
      // An empty stored time is passed over rather than returned, so that the file's own time can
      // stand in for it.
      if (k == "__savedAt__" && !v.empty()) return v;
    }
  }
  struct stat st {};
  if (stat(GetSaveSlotPath(slot).c_str(), &st) != 0) return std::string();
  return FormatLocal(st.st_mtime);
}

}  // namespace

void SetSaveBlobMeta(SaveBlob* blob, const std::string& key, const std::string& value) {
  // Changes the pair GetSaveSlotValue would return; a later duplicate of the key keeps its old
  // text.
  for (auto& pair : blob->meta) {
    if (pair.first == key) {
      pair.second = value;
      return;
    }
  }
  blob->meta.emplace_back(key, value);
}

int GetSaveSlotCount() {
  const SaveServiceHooks& hooks = GetSaveServiceHooks();
  return hooks.slotCount ? hooks.slotCount() : 20;
}

bool SaveSlot::PrepareState(int slot, const std::string& script, const std::string& label,
                            const ResumeVariables& variables, std::uint32_t line_index, bool keep_existing,
                            SaveBlob* blob, SlotSaveBuffers* buffers, const std::vector<std::uint8_t>* screen) {
  if (!InRange(slot)) return false;
  const SaveServiceHooks& hooks = GetSaveServiceHooks();
  if (hooks.sceneReplayActive && hooks.sceneReplayActive()) {
    DebugOut("[SaveSlot] SaveState: 回想中なので書かない: slot " + std::to_string(slot) + "\n");
    return false;
  }
  if (!CheckSaveAllowed(true, "SaveSlot")) return false;
  // The refusals above leave the caller's record as it was. From here on its old contents are
  // gone, even when the read below refuses.
  ClearSaveBlob(blob);
  // A slot without a file is no obstacle. A file that is there but cannot be read stops the save,
  // because writing would replace it with a record lacking its texts and thumbnail.
  if (keep_existing && !ReadSlotForRewrite(slot, blob, buffers)) {
    DebugOut("[SaveSlot] SaveState: 既存のセーブが読めないので書きません: slot " + std::to_string(slot) + "\n");
    return false;
  }
  blob->scenarioPath = script;
  blob->label = label;
  blob->lineIndex = line_index;
  blob->variables = hooks.buildSaveVariables ? hooks.buildSaveVariables(variables) : variables;
  // Nothing below returns false, so each saveBegin can be paired with one saveEnd; a new reason to
  // refuse belongs above this line.
  if (hooks.saveBegin) hooks.saveBegin();
  blob->visualBlob = screen != nullptr ? *screen : VisualState::Serialize();
  blob->backlogBlob = hooks.backlogBlob ? hooks.backlogBlob() : std::vector<std::uint8_t>();
  // ReadOwnSlot compares this stamp with the current ID when the slot is read back.
  SetSaveBlobMeta(blob, "__dataId__", WideToUtf8(GetSaveDataId()));
  SetSaveBlobMeta(blob, "__savedAt__", FormatLocal(static_cast<std::time_t>(WallClockSeconds())));
  // The line on screen, which the slot question shows as the save's message.
  SetSaveBlobMeta(blob, "bodyText", StripMarkupTags(hooks.lastBacklogText ? hooks.lastBacklogText() : std::string()));
  return true;
}

bool SaveSlot::SaveState(int slot, const std::string& script, const std::string& label,
                         const ResumeVariables& variables, std::uint32_t line_index, SlotSaveBuffers* buffers,
                         const std::vector<std::uint8_t>* screen) {
  // Must be declared before `end`: destructors run in reverse order, so EndSave still finds these
  // buffers alive when the caller passed none.
  SlotSaveBuffers own;
  SlotSaveBuffers& use = buffers != nullptr ? *buffers : own;
  const SlotSaveEnd end{use};
  if (!PrepareState(slot, script, label, variables, line_index, true, &use.record, &use, screen)) return false;
  const bool ok = WriteSaveSlotBlob(slot, use.record, &use);
  const SaveServiceHooks& hooks = GetSaveServiceHooks();
  // Reported for a failed write too, since the begin has already been announced. A refusal in
  // PrepareState returns earlier, before anything has begun.
  if (hooks.saveEnd) hooks.saveEnd(ok);
  return ok;
}

bool SetSaveSlotValue(int slot, const std::string& key, const std::string& value, SlotSaveBuffers* buffers) {
  if (!InRange(slot) || key.empty()) return false;
  SlotSaveBuffers own;
  SlotSaveBuffers& use = buffers != nullptr ? *buffers : own;
  const SlotSaveEnd end{use};
  ClearSaveBlob(&use.record);
  // A slot without a file passes this read, so the write creates one holding just the new pair and
  // no scenario path.
  if (!ReadSlotForRewrite(slot, &use.record, &use)) return false;
  SetSaveBlobMeta(&use.record, key, value);
  return WriteSaveSlotBlob(slot, use.record, &use);
}

std::string GetSaveSlotValue(int slot, const std::string& key) {
  SaveBlob blob;
  // Empty text is the answer for a bad slot, a failed load, an absent key and a stored empty value
  // alike.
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
  // The ID refuses a save only when both sides have one and they differ. With "A" current, a save
  // stamped "B" is refused, while one with an empty stamp or none is accepted. The record is
  // already filled by then, so callers must not use it after false.
  if (current.empty()) return true;
  for (const auto& [k, v] : blob->meta) {
    if (k == "__dataId__") return v.empty() || v == current;
  }
  return true;
}

}  // namespace

// Reads and decodes the whole file, so it costs as much as a load, and a file that does not decode
// counts as no save.
bool SaveSlotExists(int slot) {
  SaveBlob blob;
  return ReadOwnSlot(slot, &blob);
}

bool LoadSaveSlotState(int slot, SaveBlob* blob) { return ReadOwnSlot(slot, blob) && !blob->scenarioPath.empty(); }

bool SaveSlotHasScenario(int slot) {
  SaveBlob blob;
  return LoadSaveSlotState(slot, &blob);
}

namespace {

// Moves the blob's thumbnail out when its sides lie in 1..4096 and it holds
// all its pixels; bytes beyond them are dropped.
bool TakeValidThumbnail(SaveBlob* blob, int* width, int* height, std::vector<std::uint8_t>* pixels) {
  const auto w = static_cast<std::int64_t>(blob->thumbWidth), h = static_cast<std::int64_t>(blob->thumbHeight);
  // The side limits are tested before the product, which keeps w * h * 4 at 67,108,864 or less. A
  // 320 x 180 picture needs 230,400 bytes: one byte fewer is refused, one more is cut off below.
  // On false the outputs are untouched.
  if (w < 1 || w > 4096 || h < 1 || h > 4096 || static_cast<std::int64_t>(blob->thumbPixels.size()) < w * h * 4) {
    return false;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  *pixels = std::move(blob->thumbPixels);
  pixels->resize(static_cast<std::size_t>(w * h * 4));
  return true;
}

}  // namespace

bool ReadSaveSlotThumbnail(int slot, int* width, int* height, std::vector<std::uint8_t>* pixels) {
  SaveBlob blob;
  return ReadOwnSlot(slot, &blob) && TakeValidThumbnail(&blob, width, height, pixels);
}

bool SaveSlotHasThumbnail(int slot) {
  int w = 0, h = 0;
  std::vector<std::uint8_t> pixels;
  // Does the full read and drops the pixels, so the answer agrees with what ReadSaveSlotThumbnail
  // would give.
  return ReadSaveSlotThumbnail(slot, &w, &h, &pixels);
}

bool ReadSaveSlotSummary(int slot, SaveSlotSummary* out) {
  *out = SaveSlotSummary{};
  SaveBlob blob;
  if (!ReadOwnSlot(slot, &blob)) return false;
  for (const auto& [key, value] : blob.meta) {
    if (key == "sceneTitle") {
      out->sceneTitle = value;
    } else if (key == "bodyText") {
      out->bodyText = value;
    } else if (key == "memo") {
      out->memo = value;
    }
  }
  // PrepareState stores this text already stripped, but SetSaveSlotValue can store a bodyText with
  // tags still in it.
  out->bodyText = StripMarkupTags(out->bodyText);
  out->savedAt = SlotTimeText(&blob, slot);
  int w = 0, h = 0;
  // A missing or malformed thumbnail does not fail the summary; its sides stay 0 and its pixels
  // empty.
  if (TakeValidThumbnail(&blob, &w, &h, &out->thumbnail)) {
    out->thumbnailWidth = w;
    out->thumbnailHeight = h;
  }
  return true;
}

bool ReadSaveSlotState(int slot, SaveSlotState* out) {
  SaveBlob blob;
  if (!LoadSaveSlotState(slot, &blob)) return false;
  out->scriptPath = std::move(blob.scenarioPath);
  out->label = std::move(blob.label);
  out->variables = std::move(blob.variables);
  out->lineIndex = blob.lineIndex;
  out->visualState = std::move(blob.visualBlob);
  out->backlog = std::move(blob.backlogBlob);
  return true;
}

bool ClearSaveSlotState(int slot) {
  SaveBlob blob;
  if (!InRange(slot) || !LoadSaveSlotBlob(slot, &blob)) return false;
  // Meta pairs and thumbnail stay, so the slot still has a file and a summary but no longer names
  // a scenario.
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
  // Zero sides are what TakeValidThumbnail takes as no picture.
  blob.thumbWidth = 0;
  blob.thumbHeight = 0;
  blob.thumbPixels.clear();
  return WriteSaveSlotBlob(slot, blob);
}

// Needs no decoding, so a slot whose file is damaged or carries another ID can be deleted as well.
bool DeleteSaveSlot(int slot) { return InRange(slot) && RemoveFile(GetSaveSlotPath(slot)); }

bool CopySlot(int from, int to) {
  if (!InRange(from) || !InRange(to)) return false;
  if (from == to) return true;
  std::vector<std::uint8_t> bytes;
  // The source is in memory in full before the target is touched. Its bytes go over undecoded, so
  // the stored time and ID travel with the copy.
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
  const bool has_a = FileExists(path_a);
  const bool has_b = FileExists(path_b);
  if (!has_a && !has_b) return false;
  if (IsSlotFileUnreadable(path_a) || IsSlotFileUnreadable(path_b)) {
    DebugOut("[SaveSlot] SwapSlot: 読めないセーブがあるので入れ替えません（消さずに残します）\n");
    return false;
  }
  // Names are exchanged or moved, never rewritten: at every moment each save
  // is under its old name or its new one, whenever the process stops.
  bool ok = false;
  if (has_a && has_b) {
    ok = ExchangeFilesUtf8(path_a, path_b);
  } else {
    // Exactly one of the two files exists here, so the move goes to a free name.
    ok = has_a ? MoveFileUtf8(path_a, path_b) : MoveFileUtf8(path_b, path_a);
  }
  if (!ok) DebugOut("[SaveSlot] SwapSlots: 入れ替えられませんでした（どちらも元のまま）\n");
  return ok;
}

bool PushIntoSlotSeries(int base, int count, const SaveBlob& blob, int* moved, SlotSaveBuffers* buffers,
                        SaveWriteMeanwhile* meanwhile) {
  *moved = 0;
  // Testing both ends covers the slots between them: base 5 with count 3 tests 5 and 7.
  if (count < 1 || !InRange(base) || !InRange(base + count - 1)) return false;
  // A display lost during the write ends the program once the new save is
  // in place, as a quit would have it, not with it under its staging name.
  const DisplayEndDeferral end_after_push;
  EnsureSaveFolderExists();
  // The new save is complete on disk under a staging name before any old
  // save is touched; the rest are renames, so every save stays whole under
  // its old name or its new one whenever the process stops.
  const std::string first = GetSaveSlotPath(base);
  const std::string staged = first + kStagedSlotSuffix;
  if (FileExists(staged)) RemoveFile(staged);
  SlotSaveBuffers own;
  SlotSaveBuffers& use = buffers != nullptr ? *buffers : own;
  // File() may hand out a new buffer while an earlier write still holds the old one, so
  // SharedFile() has to be asked for after this call. Buffers passed in are not ended here; that
  // stays with the caller.
  EncodeSaveSlotFile(blob, use.File());
  // A series of one has no save to move: the atomic replace of its slot
  // keeps the old save or the new one whole by itself, without a staging
  // name and a second rename (and folder sync) after it.
  if (count == 1) return WriteSaveFileBytes(first, use.SharedFile(), true, {}, meanwhile);
  if (!WriteSaveFileBytes(staged, use.SharedFile(), true, first, meanwhile)) return false;
  bool drop_oldest = false;
  // Runs from the oldest slot down so that each target is vacated before it is filled. With base
  // 10 and count 4: 12 replaces 13, 11 goes to 12, 10 goes to 11, and the staged file then takes
  // 10.
  for (int n = count - 1; n >= 1; --n) {
    const std::string from = GetSaveSlotPath(base + n - 1);
    const std::string to = GetSaveSlotPath(base + n);
    if (!FileExists(from)) {
      // With no neighbour to replace it, the oldest save would survive the push. It is only marked
      // here and removed after the new save is in place, so a failed final rename does not cost
      // it.
      if (n == count - 1 && FileExists(to)) drop_oldest = true;
      continue;
    }
    // Only the oldest save is replaced; every other target was just emptied.
    if (n == count - 1 ? ReplaceFileUtf8(from, to) : MoveFileUtf8(from, to)) {
      ++*moved;
    } else {
      DebugOut("[SaveSlot] SaveSeries: 動かせませんでした（元の場所に残します）: " + from + "\n");
    }
  }
  if (!MoveFileUtf8(staged, first)) {
    // Kept under the staging name: the next start puts it in place.
    DebugOut("[SaveSlot] SaveSeries: 新しいセーブを置けませんでした: " + first + "\n");
    return false;
  }
  if (drop_oldest) RemoveFile(GetSaveSlotPath(base + count - 1));
  return true;
}

int GetNewestSaveSlotInRange(int first, int count) {
  const int slots = GetSaveSlotCount();
  const int start = std::max(first, 0);
  // A count of 0 or less means up to the last slot. With 20 slots, first 18 and count 5 look at 18
  // and 19.
  int end = count > 0 ? start + count : slots;
  if (end > slots) end = slots;
  int best = -1;
  std::string best_time;
  for (int slot = start; slot < end; ++slot) {
    // The cheap file test spares empty slots the full read.
    if (!FileExists(GetSaveSlotPath(slot)) || !SaveSlotExists(slot)) continue;
    const std::string time = GetSlotTimestamp(slot);
    if (time.empty()) continue;
    // The comparison is strict, so of two saves with the same second the lower slot wins.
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
  const bool read = LoadSaveSlotBlob(slot, &blob);
  // A file that cannot be loaded still gets a time, that of the file itself.
  return SlotTimeText(read ? &blob : nullptr, slot);
}

}  // namespace torvex
