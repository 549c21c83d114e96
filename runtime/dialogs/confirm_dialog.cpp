#include "runtime/dialogs/confirm_dialog.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/core/config_state.h"
#include "platform/debug_output.h"
#include "runtime/dialogs/dialog_image_loader.h"
#include "runtime/dialogs/image_confirm_dialog.h"
#include "runtime/dialogs/image_confirm_window.h"
#include "runtime/dialogs/markup_tags.h"
#include "runtime/dialogs/skinned_dialog_renderer.h"
#include "runtime/dialogs/slot_confirm.h"
#include "runtime/api/system_screen_settings.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

struct BuiltinText {
  std::string_view kind, caption, prompt;
};

constexpr BuiltinText kBuiltinTexts[] = {
    {"exit", "終了確認", "終了しますか?"},
    {"menuExit", "終了確認", "終了しますか?"},
    {"exitSuspend", "終了確認", "ゲームを終了しますか?"},
    {"suspend", "中断確認", "ゲームを中断しますか?"},
    {"titleExit", "タイトルへ戻る", "タイトル画面へ戻りますか?"},
    {"title", "タイトルへ戻る", "タイトル画面へ戻りますか?"},
    {"save", "セーブ", "この場所にセーブしますか?"},
    {"overwrite", "上書き確認", "既にデータがあります。上書きしますか?"},
    {"qsave", "クイックセーブ", "クイックセーブしますか?"},
    {"load", "ロード", "このデータをロードしますか?"},
    {"qload", "クイックロード", "クイックロードしますか?"},
    {"delete", "削除確認", "このデータを削除しますか?"},
    {"copy", "コピー確認", "このデータをコピーしますか?"},
    {"configDefault", "初期設定", "設定を初期状態に戻しますか?"},
    {"reset", "初期設定", "設定を初期状態に戻しますか?"},
    {"sceneJump", "早送り確認", "次の選択肢まで早送りしますか?"},
    {"sceneBack", "巻き戻し確認", "前の選択肢まで戻りますか?"},
    {"sceneBackFirst", "巻き戻し確認", "最初の選択肢まで戻りますか?"},
    {"sceneReturn", "シーン復帰確認", "この場面へ戻りますか?"},
    {"backlogJump", "シーンジャンプ", "このシーンへジャンプしますか?"},
};

struct Settings {
  std::map<std::string, std::pair<std::string, std::string>> texts;
  std::map<std::string, std::string> opt_out_keys;
  ConfirmLayout layout;
  std::string opt_out_label;
  bool auto_cursor = false;
  int auto_cursor_target = 2;
};

Settings& DialogSettings() {
  static Settings s;
  return s;
}

ConfirmDialogHook g_hook;

// The kind whose type and skin a kind without its own borrows.
std::string_view KindAlias(std::string_view kind) {
  if (kind == "backlogJump") return "sceneJump";
  if (kind == "sceneBackFirst") return "sceneBack";
  return {};
}

std::string Trimmed(const std::string& text) {
  const char* kBlank = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

bool IsExitKind(const std::string& kind) { return kind == "exit" || kind == "menuExit" || kind == "titleExit"; }

}  // namespace

ConfirmDialogContext& GetConfirmDialogContext() {
  static ConfirmDialogContext context;
  return context;
}

int ParseDialogType(const std::string& text) {
  const std::string word = AsciiToLower(Trimmed(text));
  for (const char* name : {"none", "off", "disable"}) {
    if (word == name) return 0;
  }
  for (const char* name : {"windows", "win32", "system", "standard"}) {
    if (word == name) return 1;
  }
  for (const char* name : {"resource", "res", "dialog", "rc"}) {
    if (word == name) return 2;
  }
  for (const char* name : {"image", "img", "picture"}) {
    if (word == name) return 3;
  }
  int value = 0;
  const char* begin = word.data();
  if (!word.empty() && word[0] == '+') ++begin;
  if (std::from_chars(begin, word.data() + word.size(), value).ec != std::errc()) return 0;
  return value;
}

int GetDialogType(const std::string& name) {
  const std::string kind = name.empty() ? "exit" : name;
  const DialogKindSettings& settings = GetSystemDialogSettings();
  if (kind == "exit") return settings.exit_type;
  if (kind == "menuExit") return settings.menu_exit_type;
  if (kind == "titleExit") return settings.title_exit_type;
  auto it = settings.kind_types.find(kind);
  if (it != settings.kind_types.end()) return it->second;
  const std::string_view alias = KindAlias(kind);
  if (!alias.empty()) {
    it = settings.kind_types.find(std::string(alias));
    if (it != settings.kind_types.end()) return it->second;
  }
  return 0;
}

void SetDialogType(const std::string& name, int type) {
  const std::string kind = name.empty() ? "exit" : name;
  DialogKindSettings& settings = GetSystemDialogSettings();
  if (kind == "exit") {
    settings.exit_type = type;
  } else if (kind == "menuExit") {
    settings.menu_exit_type = type;
  } else if (kind == "titleExit") {
    settings.title_exit_type = type;
  } else {
    settings.kind_types[kind] = type;
  }
}

void SetDialogText(const std::string& kind, const std::string& caption, const std::string& prompt) {
  DialogSettings().texts[kind.empty() ? "exit" : kind] = {caption, prompt};
}

bool GetDialogText(const std::string& name, std::string* caption, std::string* prompt) {
  const std::string kind = name.empty() ? "exit" : name;
  const auto it = DialogSettings().texts.find(kind);
  if (it != DialogSettings().texts.end()) {
    *caption = it->second.first;
    *prompt = it->second.second;
    return true;
  }
  for (const BuiltinText& row : kBuiltinTexts) {
    if (row.kind == kind) {
      *caption = row.caption;
      *prompt = row.prompt;
      return false;
    }
  }
  *caption = "確認";
  *prompt = "処理を続行しますか?";
  return false;
}

void SetConfirmLayout(int button_gap, int bottom_margin, int dont_ask_height) {
  ConfirmLayout& layout = DialogSettings().layout;
  if (button_gap >= 0) layout.button_gap = button_gap;
  if (bottom_margin >= 0) layout.bottom_margin = bottom_margin;
  if (dont_ask_height >= 0) layout.dont_ask_height = dont_ask_height;
}

ConfirmLayout GetConfirmLayout() { return DialogSettings().layout; }

void SetDialogOptOutKey(const std::string& kind, const std::string& key) {
  if (kind.empty()) return;
  DialogSettings().opt_out_keys[kind] = key;
}

std::string GetDialogOptOutKey(const std::string& kind) {
  const auto it = DialogSettings().opt_out_keys.find(kind);
  return it == DialogSettings().opt_out_keys.end() ? std::string() : it->second;
}

void SetDialogOptOutLabel(const std::string& label) { DialogSettings().opt_out_label = label; }
std::string GetDialogOptOutLabel() { return DialogSettings().opt_out_label; }

void SetImageDialogAutoCursor(bool on) { DialogSettings().auto_cursor = on; }
bool GetImageDialogAutoCursor() { return DialogSettings().auto_cursor; }

void SetImageDialogAutoCursorTarget(const std::string& target) {
  if (target == "yes") DialogSettings().auto_cursor_target = 1;
  if (target == "no") DialogSettings().auto_cursor_target = 2;
  if (target == "suspend") DialogSettings().auto_cursor_target = 3;
}

int GetImageDialogAutoCursorTarget() { return DialogSettings().auto_cursor_target; }

std::string GetScriptVarString(const std::string& name) {
  const SystemScriptEngine* engine = SystemScriptEngine::Instance();
  return engine == nullptr ? std::string() : engine->GetVarString(name);
}

std::uint32_t GetScriptVarColor(const std::string& name, std::uint32_t fallback) {
  return ParseArgbColorText(GetScriptVarString(name), fallback);
}

bool ShowYesNoDialog(const std::string& message, const std::string& caption, const std::string& yes_label,
                     const std::string& no_label) {
  return ShowTwoButtonDialog(GetActiveWindowHandle(), caption, message, yes_label, no_label, false);
}

namespace {

// The kind's skin pictures: one retry in the dialog subfolder of a folder
// that ends in system/, then false when they are still missing.
bool PrepareKindAssets(const std::string& kind, ImageConfirmRequest* request) {
  DialogImageSkin& skin = DialogImageSkin::Instance();
  if (skin.Folder().empty()) SetDialogImageDirectory("system/dialog");
  const std::string_view alias = KindAlias(kind);
  if (!alias.empty()) skin.InheritAlias(kind, std::string(alias));
  if (PrepareAssets(kind, request)) return true;
  const std::string old_folder = skin.Folder();
  DebugOut("[Dialog][Image] PrepareAssets failed kind='" + kind + "' dir='" + old_folder + "'\n");
  constexpr std::string_view kSystem = "system/";
  if (old_folder.size() >= kSystem.size() &&
      EqualsNoCase(std::string_view(old_folder).substr(old_folder.size() - kSystem.size()), kSystem)) {
    const std::string retry = old_folder + "dialog/";
    DebugOut("[Dialog][Image] retry with dir='" + retry + "'\n");
    skin.SetFolder(retry);
    if (PrepareAssets(kind, request)) return true;
    skin.SetFolder(old_folder);
  }
  if (PrepareAssets(kind, request)) return true;
  DebugOut("[Dialog][Image] fallback to MessageBox\n");
  return false;
}

// The image question of a kind: true with the answer code when it came up,
// false when the caller falls back to the plain question. Without a message
// picture the prompt can be drawn as the message.
bool AskWithImageSkin(const std::string& kind, bool draw_prompt, int* code) {
  ImageConfirmRequest request;
  if (!PrepareKindAssets(kind, &request)) return false;
  if (draw_prompt && request.messagePath.empty()) {
    std::string caption, prompt;
    GetDialogText(kind, &caption, &prompt);
    RenderCaptionImage(prompt, &request.message);
  }
  bool shown = false;
  *code = ShowImageChoiceDialog(request, &shown);
  if (!shown) DebugOut("[Dialog][Image] 画像ダイアログを出せないので標準の確認に切り替え: " + kind + "\n");
  return shown;
}

// The drawn slot dialog of a load or overwrite question about a slot, when
// the custom slot dialog is on: true with its answer when it was shown.
bool AskAboutSlot(const std::string& kind, const std::string& key, int slot, int* answer) {
  if (slot < 0 || !GetSaveLoadDialogLook().custom) return false;
  const bool load = kind == "load";
  const bool overwrite = kind == "overwrite" || (kind == "save" && (key == "qsave" || key == "overwrite"));
  if (!load && !overwrite) return false;
  const std::string opt_out = GetDialogOptOutKey(kind);
  bool ticked = false;
  *answer = RunSlotConfirm(slot, overwrite, !opt_out.empty(), &ticked);
  if (*answer < 0) return false;
  DebugOut("[Dialog] slot dialog kind=" + kind + " slot=" + std::to_string(slot) + " result=" +
           std::to_string(*answer) + " dontAsk=" + (ticked ? "1" : "0") + "\n");
  return true;
}

}  // namespace

bool ShowConfirmDialog(int type, const std::string& name, const std::string& text_key) {
  const std::string kind = name.empty() ? "exit" : name;
  const int slot = std::exchange(GetConfirmDialogContext().slot, -1);
  if (g_hook) return g_hook(kind, text_key, slot);
  if (IsExitKind(kind) && !GetSystemDialogSettings().exit_dialogs_enabled) return true;
  if (type == 0) type = GetDialogType(kind);
  if (type == 0) return true;
  int slot_answer = -1;
  if (AskAboutSlot(kind, text_key, slot, &slot_answer)) return slot_answer == 1;
  if (type < 0 || type > 3) return false;
  int code = 0;
  if (type == 3 && AskWithImageSkin(kind, true, &code)) return code == kDialogResultYes;
  std::string caption, prompt;
  GetDialogText(kind, &caption, &prompt);
  return ShowYesNoDialog(prompt, caption, "はい", "いいえ");
}

int ShowExitConfirm(int type, const std::string& name, const std::string& text_key) {
  const std::string kind = name.empty() ? "exit" : name;
  const int slot = std::exchange(GetConfirmDialogContext().slot, -1);
  if (g_hook) return g_hook(kind, text_key, slot) ? 1 : 0;
  if (type == 0) type = GetDialogType(kind);
  if (type == 0) return 1;
  if (type < 0 || type > 3) return 0;
  int code = 0;
  if (type == 3 && AskWithImageSkin(kind, false, &code)) return code;
  std::string caption, prompt;
  if (!GetDialogText(kind, &caption, &prompt)) {
    caption = "終了確認";
    prompt = "終了しますか?";
  }
  return ShowYesNoDialog(prompt, caption, "はい", "いいえ") ? 1 : 0;
}

void SetConfirmDialogHookForTests(ConfirmDialogHook hook) { g_hook = std::move(hook); }

void ResetConfirmSettingsForTests() {
  DialogSettings() = Settings{};
  GetSystemDialogSettings() = DialogKindSettings{};
  GetConfirmDialogContext() = ConfirmDialogContext{};
  DialogImageSkin::Instance().Reset();
}

}  // namespace torvex
