// The extras record: the CG gallery and the scene-replay list in the
// "Gallery" section of the system save.
#include "runtime/screens/extras.h"

#include <string>
#include <vector>

#include "runtime/core/diag_log.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/screens/gallery_services.h"

namespace torvex {

bool LoadExtras() {
  DiagLog::Write("[エクストラ] 読み込みに入りました");
  ResetGallery();
  std::vector<std::uint8_t> blob;
  if (!LoadGalleryBlob(&blob)) {
    DiagLog::Write("[エクストラ] 読み込みに失敗しました");
    return false;
  }
  if (!ReadGalleryBlob(blob)) {
    // The older gallerydata.dat is not migrated here.
    DiagLog::Write("[エクストラ] 記録なし（新規）");
    return true;
  }
  if (blob.size() > 9) {
    DiagLog::Write("[エクストラ] 読み込み完了: CG " + std::to_string(GetCgList().size()) + " 件 / シーン " +
                   std::to_string(ReplaySceneCount()) + " 件");
  }
  ClearGalleryDirty();
  return true;
}

bool SaveExtras() {
  ClearGalleryDirty();
  const bool ok = SaveGalleryBlob(BuildGalleryBlob());
  DiagLog::Write(ok ? "[エクストラ] 保存しました（systemdata）" : "[エクストラ] 保存に失敗しました");
  return ok;
}

bool SaveExtrasIfDirty() { return IsGalleryDirty() && SaveExtras(); }

void SaveExtrasWhenDue(std::uint64_t now_ms) {
  if (IsGalleryDirty() && static_cast<std::uint32_t>(now_ms - GalleryChangeTimeMs()) >= 800u) SaveExtras();
}

}  // namespace torvex
