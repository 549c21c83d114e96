/*
 * Fills the content of two kinds of question about saved scenes and shows one of them. For a slot
 * question, RunSlotConfirm reads the slot's summary, lets BuildSlotDialogContent set the fixed
 * texts through GetSlotDialogText, adds the slot's own values and blocks in ShowSlotDialog until
 * there is an answer. BuildBacklogJumpDetailContent only returns its content, taking texts from
 * Localize and the look from script variables, so the setDialogText overrides play no part there.
 */
#include "runtime/dialogs/slot_confirm.h"

#include <string_view>

#include "platform/text.h"
#include "runtime/api/system_screen_settings.h"
#include "runtime/core/localization.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/dialogs/markup_tags.h"
#include "runtime/save/slots/slot_operations.h"
#include "runtime/text/backlog.h"
#include "runtime/text/font_settings.h"

namespace torvex {

std::string GetSlotDialogText(const std::string& key) {
  const auto& texts = GetSaveLoadDialogLook().texts;
  const auto it = texts.find(key);
  if (it != texts.end()) return it->second;
  // A key missing from this table yields an empty label without any error, so every key that
  // BuildSlotDialogContent asks for needs a row here.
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
  // The order fixes the rows: RunSlotConfirm fills values by the same index, so the date tag at 1
  // must stay beside savedAt in values[1].
  const char* const kTags[4] = {"scene", "date", "message", "memo"};
  for (int i = 0; i < 4; ++i) content->tags[i] = GetSlotDialogText(kTags[i]);
  content->noImageText = GetSlotDialogText("noImage");
}

int RunSlotConfirm(int slot, bool overwrite, bool show_check_box, bool* ticked, const std::function<void()>& on_yes) {
  *ticked = false;
  SaveSlotSummary info;
  // This -1 comes before any dialog opens, with the tick already cleared; callers cannot tell it
  // from a dialog that failed to show.
  if (!ReadSaveSlotSummary(slot, &info)) return -1;
  SlotDialogContent content;
  BuildSlotDialogContent(overwrite, &content);
  content.values[0] = info.sceneTitle;
  content.values[1] = info.savedAt;
  content.values[2] = info.bodyText;
  content.values[3] = info.memo;
  // The pixels are moved out, so info.thumbnail must not be read after this; the two sizes are
  // plain numbers and stay valid.
  content.thumbnail = std::move(info.thumbnail);
  content.thumbnailWidth = info.thumbnailWidth;
  content.thumbnailHeight = info.thumbnailHeight;
  content.showDontAsk = show_check_box;
  content.onYes = on_yes;
  return ShowSlotDialog(content, ticked);
}

namespace {

// A part name of the skin from its variable, the default when unset.
std::string SkinPartVar(const std::string& name, const char* fallback) {
  // An empty value counts as unset here, unlike in GetSlotDialogText, where a stored empty text
  // wins.
  std::string value = GetScriptVarString(name);
  return value.empty() ? std::string(fallback) : value;
}

}  // namespace

BacklogJumpDetailContent BuildBacklogJumpDetailContent(int entry, bool show_check_box) {
  BacklogJumpDetailContent content;
  content.title = Localize("backlogdlg.caption", "シーンジャンプ");
  content.parts.firstButton = Localize("backlogdlg.yes", "ジャンプ");
  content.parts.secondButton = Localize("backlogdlg.no", "キャンセル");
  content.bottomLine = Localize("backlogdlg.note", "この場面からやり直します（後の履歴は消えます）");
  content.tags[0] = Localize("backlogdlg.scene", "シーン名");
  content.tags[1] = Localize("backlogdlg.speaker", "名前");
  content.tags[2] = Localize("backlogdlg.message", "本文");
  content.noImageText = Localize("backlogdlg.noImage", "NO IMAGE");
  const std::string label = GetDialogOptOutLabel();
  content.checkLabel = label.empty() ? Localize("confirm.dont_ask", "次回から確認しない") : label;
  content.values[0] = TruncateWithEllipsis(Backlog::GetSceneTitle(entry), 19);
  // Markup goes first so that tags don't use up the 19 allowed and the cut can't split one.
  content.values[1] = TruncateWithEllipsis(StripMarkupTags(GetBacklogSpeaker(entry)), 19);
  content.message = StripMarkupTags(GetBacklogText(entry));
  std::int32_t width = 0, height = 0;
  if (Backlog::GetThumbnail(entry, &content.thumbnail, &width, &height)) {
    content.thumbnailWidth = width;
    content.thumbnailHeight = height;
  } else {
    // Drops whatever the failed call may have left in the buffer; the sizes keep their initial
    // values.
    content.thumbnail.clear();
  }
  content.showDontAsk = show_check_box;
  content.parts.panelPart = SkinPartVar("bl.dlg.panel", "dialog/bldlg_panel");
  content.parts.artPrefix = SkinPartVar("bl.dlg.art", "dialog/sldlg");
  content.parts.veilPart = SkinPartVar("bl.dlg.veil", "dialog/dialog_overlay");
  const std::string font = GetScriptVarString("bl.dlg.font");
  content.parts.fontName = font.empty() ? WideToUtf8(GetResolvedDefaultFontW()) : ResolveFontFamily(font);
  content.titleInk = GetScriptVarColor("bl.dlg.ink", 0xFFDDEEFFu);
  content.tagInk = GetScriptVarColor("bl.dlg.tagInk", 0xFFFFFFFFu);
  content.parts.buttonInk = GetScriptVarColor("bl.dlg.btnInk", 0xFFFFFFFFu);
  content.valueInk = GetScriptVarColor("bl.dlg.value", 0xFFC8DCF2u);
  // The other inks default to a top byte of FF, this one to 0: DrawDialogText draws no outline for
  // an edge colour without alpha.
  content.valueEdge = GetScriptVarColor("bl.dlg.valueEdge", 0x00000000u);
  content.checkInk = GetScriptVarColor("bl.dlg.checkInk", 0xFFC8DCF2u);
  content.dimInk = GetScriptVarColor("bl.dlg.dim", 0xFF5A7A9Au);
  return content;
}

}  // namespace torvex
