#include "runtime/dialogs/slot_confirm.h"

#include <string_view>

#include "runtime/api/system_screen_settings.h"
#include "runtime/screens/slot_dialog_info.h"

namespace torvex {

std::string GetSlotDialogText(const std::string& key) {
  const auto& texts = GetSaveLoadDialogLook().texts;
  const auto it = texts.find(key);
  if (it != texts.end()) return it->second;
  static constexpr std::pair<std::string_view, std::string_view> kDefaults[] = {
      {"captionLoad", "ロード"},    {"captionOverwrite", "上書き"}, {"yesLoad", "ロード"},
      {"yesOverwrite", "上書き"},   {"no", "キャンセル"},           {"scene", "シーン名"},
      {"date", "セーブ日時"},       {"message", "表示メッセージ"},  {"memo", "コメント"},
      {"noImage", "NO IMAGE"}};
  for (const auto& [name, text] : kDefaults) {
    if (name == key) return std::string(text);
  }
  return {};
}

void BuildSlotDialogContent(bool overwrite, SlotDialogContent* content) {
  content->title = GetSlotDialogText(overwrite ? "captionOverwrite" : "captionLoad");
  content->firstButton = GetSlotDialogText(overwrite ? "yesOverwrite" : "yesLoad");
  content->secondButton = GetSlotDialogText("no");
  const char* const kTags[4] = {"scene", "date", "message", "memo"};
  for (int i = 0; i < 4; ++i) content->tags[i] = GetSlotDialogText(kTags[i]);
  content->noImageText = GetSlotDialogText("noImage");
}

int RunSlotConfirm(int slot, bool overwrite, bool show_check_box, bool* ticked) {
  *ticked = false;
  SlotDialogInfo info;
  if (!GetSlotDialogInfo(slot, &info)) return -1;
  SlotDialogContent content;
  BuildSlotDialogContent(overwrite, &content);
  content.values[0] = info.sceneTitle;
  content.values[1] = info.saveTime;
  content.values[2] = info.bodyText;
  content.values[3] = info.memo;
  content.thumbnail = std::move(info.thumbnail);
  content.thumbnailWidth = info.thumbnailWidth;
  content.thumbnailHeight = info.thumbnailHeight;
  content.showDontAsk = show_check_box;
  return ShowSlotDialog(content, ticked);
}

}  // namespace torvex
