// The extras record: the CG gallery and the scene-replay list in the
// "Gallery" section of the system save, with the one-time migration of the
// older gallerydata.dat.
#include "runtime/screens/extras.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/screens/gallery_services.h"

namespace torvex {
namespace {

// The older file kept texts in buffers of 512 UTF-16 units.
constexpr std::size_t kLegacyTextUnits = 511;

std::string LegacyText(const IniDocument& ini, std::u16string_view section, const std::u16string& key) {
  const std::vector<std::u16string> values = ini.GetValues(section, key);
  if (values.empty()) return {};
  const std::u16string& value = values.back();
  std::size_t units = std::min(value.size(), kLegacyTextUnits);
  // A cut between the halves of a pair would leave a lone surrogate, and the
  // whole text would convert to nothing: cut before the pair instead.
  std::size_t last = 0;
  if (units == kLegacyTextUnits && units < value.size()) {
    CodePointAt(value, units - 1, &last);
    if (last == 2) --units;
  }
  return WideToUtf8(value.substr(0, units));
}

int LegacyInt(const IniDocument& ini, std::u16string_view section, const std::u16string& key) {
  const std::vector<std::u16string> values = ini.GetValues(section, key);
  if (values.empty()) return 0;
  return ParseLeadingInt32(WideToUtf8(values.back()));
}

std::u16string LegacyKey(std::string_view prefix, int i, std::string_view suffix) {
  return Utf8ToWide(std::string(prefix) + std::to_string(i) + std::string(suffix));
}

struct ExtrasSaveState {
  // The older file whose migration write failed: deleted by the first save
  // that succeeds, since that save holds what the file held.
  std::string legacyToRemove;
  // A disk that keeps failing would otherwise fill the log with one line per
  // autosave try.
  bool failureLogged = false;
};

ExtrasSaveState& SaveState() {
  static ExtrasSaveState state;
  return state;
}

// Writes the tables; `log_repeated_failure` false keeps quiet about a failure
// already logged since the last successful write.
bool WriteExtras(bool log_repeated_failure) {
  ExtrasSaveState& state = SaveState();
  const bool ok = SaveGalleryBlob(BuildGalleryBlob());
  if (ok) {
    // Cleared only once written: a failed write stays dirty, so the autosave
    // tries again after its delay and the shutdown save still writes it.
    ClearGalleryDirty();
    state.failureLogged = false;
    DiagLog::Write("[エクストラ] 保存しました（systemdata）");
    if (!state.legacyToRemove.empty()) {
      RemoveFileSynced(state.legacyToRemove);
      state.legacyToRemove.clear();
      DiagLog::Write("[エクストラ] 旧 gallerydata.dat を systemdata へ移行しました");
    }
  } else {
    MarkGalleryChanged();
    if (log_repeated_failure || !state.failureLogged) DiagLog::Write("[エクストラ] 保存に失敗しました");
    state.failureLogged = true;
  }
  return ok;
}

}  // namespace

std::string LegacyGalleryFilePath() {
  const std::string folder = GetSaveFolderPath();
  if (!folder.empty()) return folder + "gallerydata.dat";
  std::string exe = GetExeDirectory();
  if (exe.empty() || (exe.back() != '/' && exe.back() != '\\')) exe += '/';
  return exe + "gallerydata.dat";
}

bool ReadLegacyGalleryFile(const std::string& path) {
  if (!FileExists(path)) return false;
  IniDocument ini;
  if (!ini.LoadFile(path)) return false;
  PutAllCgsUnlocked(LegacyInt(ini, u"CGGallery", u"AllUnlocked") != 0);
  bool any = false;
  const int cgs = std::min(LegacyInt(ini, u"CGGallery", u"Count"), static_cast<int>(kGalleryCap.entries));
  for (int i = 0; i < cgs; ++i) {
    const std::string id = LegacyText(ini, u"CGGallery", LegacyKey("CG_", i, "_Id"));
    if (id.empty()) continue;
    if (!PutCgMask(id, LegacyInt(ini, u"CGGallery", LegacyKey("CG_", i, "_Mask")))) break;
    any = true;
  }
  const int scenes = std::min(LegacyInt(ini, u"SceneReplay", u"Count"), static_cast<int>(kGalleryCap.entries));
  for (int i = 0; i < scenes; ++i) {
    const std::string id = LegacyText(ini, u"SceneReplay", LegacyKey("Scene_", i, "_Id"));
    if (id.empty()) continue;
    if (!PutReplayScene(id, LegacyText(ini, u"SceneReplay", LegacyKey("Scene_", i, "_Title")),
                        LegacyText(ini, u"SceneReplay", LegacyKey("Scene_", i, "_Label")),
                        LegacyText(ini, u"SceneReplay", LegacyKey("Scene_", i, "_Script")),
                        LegacyInt(ini, u"SceneReplay", LegacyKey("Scene_", i, "_Unlocked")) != 0)) {
      break;
    }
    any = true;
  }
  return any;
}

bool LoadExtras() {
  DiagLog::Write("[エクストラ] 読み込みに入りました");
  ResetGallery();
  SaveState().legacyToRemove.clear();
  std::vector<std::uint8_t> blob;
  if (!LoadGalleryBlob(&blob)) {
    DiagLog::Write("[エクストラ] 読み込みに失敗しました");
    return false;
  }
  bool scene_count_read = false;
  if (ReadGalleryBlob(blob, &scene_count_read)) {
    if (scene_count_read) {
      DiagLog::Write("[エクストラ] 読み込み完了: CG " + std::to_string(GetCgList().size()) + " 件 / シーン " +
                     std::to_string(ReplaySceneCount()) + " 件");
      ClearGalleryDirty();
    }
    return true;
  }
  const std::string legacy = LegacyGalleryFilePath();
  if (!ReadLegacyGalleryFile(legacy)) {
    DiagLog::Write("[エクストラ] 記録なし（新規）");
    return true;
  }
  SaveState().legacyToRemove = legacy;
  if (!SaveExtras()) DiagLog::Write("[エクストラ] 移行の書き込みに失敗（旧ファイルは残します）");
  return true;
}

bool SaveExtras() { return WriteExtras(true); }

bool SaveExtrasIfDirty() { return IsGalleryDirty() && SaveExtras(); }

void SaveExtrasWhenDue(std::uint64_t now_ms) {
  if (IsGalleryDirty() && static_cast<std::uint32_t>(now_ms - GalleryChangeTimeMs()) >= 800u) WriteExtras(false);
}

}  // namespace torvex
