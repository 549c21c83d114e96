/*
 * Remembers how the last slot write ended and tells the player about failures through the
 * showNotice hook. The texts set by SetSaveFailText and the throttle state share one
 * LastWriteResult that lasts for the whole process.
 */
#include "runtime/save/slots/last_write_result.h"

#include "platform/clock.h"
#include "runtime/core/localization.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/save_hooks.h"

namespace torvex {

LastWriteResult& GetLastSlotWriteResult() {
  static LastWriteResult result;
  return result;
}

bool SetSaveFailText(std::string_view kind, const std::string& text) {
  LastWriteResult& r = GetLastSlotWriteResult();
  if (kind.empty() || kind == "write") {
    r.writeFailText = text;
    // The flag tells a text deliberately set to empty, which silences the notice, from one never
    // set, which gets the default.
    r.writeFailTextSet = true;
    return true;
  }
  if (kind == "browser") {
    r.browserFailText = text;
    r.browserFailTextSet = true;
    return true;
  }
  return false;
}

std::string GetDefaultSaveFailText(int kind, std::string_view language) {
  const bool japanese = language.empty() || language.starts_with("ja");
  if (kind == 1) return japanese ? "ブラウザにセーブを残せませんでした" : "The browser could not keep your save data";
  return japanese ? "セーブできませんでした" : "Could not save";
}

void RecordSaveFileWrite(std::string_view path, bool ok) {
  // Quick-resume files leave the last result unchanged and raise no notice.
  if (IsQuickResumeFileName(path)) return;
  LastWriteResult& r = GetLastSlotWriteResult();
  r.lastResult = ok ? 1 : 0;
  if (ok) return;
  const std::string text = r.writeFailTextSet ? r.writeFailText : GetDefaultSaveFailText(0, CurrentLanguageCode());
  const std::uint64_t now = NowMs();
  // After a notice at 10000 ms, a failure at 14999 stays silent and one at 15000 shows again.
  if (text.empty() || (r.noticeShown && now - r.lastNoticeTick < 5000)) return;
  r.noticeShown = true;
  r.lastNoticeTick = now;
  const SaveServiceHooks& hooks = GetSaveServiceHooks();
  if (hooks.showNotice) hooks.showNotice(text);
}

}  // namespace torvex
