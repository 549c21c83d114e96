#include "runtime/dialogs/confirm_dialog.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/text.h"
#include "platform/window.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/pump.h"
#include "runtime/core/config_state.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/user_config.h"
#include "runtime/dialogs/dialog_image_loader.h"
#include "runtime/dialogs/image_confirm_dialog.h"
#include "runtime/dialogs/image_confirm_window.h"
#include "runtime/dialogs/markup_tags.h"
#include "runtime/dialogs/skinned_dialog_renderer.h"
#include "runtime/dialogs/slot_confirm.h"
#include "runtime/api/system_screen_settings.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/backlog.h"
#include "runtime/text/message_window.h"

namespace torvex {
namespace {

// The built-in kinds: texts and don't-ask key ("" none).
struct BuiltinKind {
  std::string_view kind, caption, prompt, opt_out;
};

constexpr BuiltinKind kBuiltinKinds[] = {
    {"exit", "終了確認", "終了しますか?", "exit"},
    {"menuExit", "終了確認", "終了しますか?", "menuExit"},
    {"exitSuspend", "終了確認", "ゲームを終了しますか?", "exitSuspend"},
    {"suspend", "中断確認", "ゲームを中断しますか?", "suspend"},
    {"titleExit", "タイトルへ戻る", "タイトル画面へ戻りますか?", "title"},
    {"title", "タイトルへ戻る", "タイトル画面へ戻りますか?", ""},
    {"save", "セーブ", "この場所にセーブしますか?", "save"},
    {"overwrite", "上書き確認", "既にデータがあります。上書きしますか?", "overwrite"},
    {"qsave", "クイックセーブ", "クイックセーブしますか?", ""},
    {"load", "ロード", "このデータをロードしますか?", "load"},
    {"qload", "クイックロード", "クイックロードしますか?", ""},
    {"delete", "削除確認", "このデータを削除しますか?", "delete"},
    {"copy", "コピー確認", "このデータをコピーしますか?", ""},
    {"configDefault", "初期設定", "設定を初期状態に戻しますか?", "configDefault"},
    {"reset", "初期設定", "設定を初期状態に戻しますか?", "configDefault"},
    {"sceneJump", "早送り確認", "次の選択肢まで早送りしますか?", "jump"},
    {"sceneBack", "巻き戻し確認", "前の選択肢まで戻りますか?", "sceneBack"},
    {"sceneBackFirst", "巻き戻し確認", "最初の選択肢まで戻りますか?", "sceneBack"},
    {"sceneReturn", "シーン復帰確認", "この場面へ戻りますか?", "sceneReturn"},
    {"backlogJump", "シーンジャンプ", "このシーンへジャンプしますか?", "jump"},
};

const BuiltinKind* FindBuiltinKind(std::string_view kind) {
  for (const BuiltinKind& row : kBuiltinKinds) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

struct Settings {
  std::map<std::string, std::pair<std::string, std::string>> texts;
  std::map<std::string, std::string> opt_out_keys;
  ConfirmLayout layout;
  std::string opt_out_label;
  int auto_cursor_target = 2;
};

Settings& DialogSettings() {
  static Settings s;
  return s;
}

ConfirmDialogHook g_hook;
ConfirmLookHook g_look_hook;
bool g_hook_ticked = false;  // the look hook's tick, kept as the image window keeps its own

std::string Trimmed(const std::string& text) {
  const char* kBlank = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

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
  const auto it = settings.kind_types.find(kind);
  return it == settings.kind_types.end() ? 0 : it->second;
}

std::string GetDialogKindAlias(const std::string& kind) {
  if (kind == "backlogJump") return "sceneJump";
  if (kind == "sceneBackFirst") return "sceneBack";
  return {};
}

int ResolveDialogTypeByAlias(const std::string& kind, int type) {
  if (type != 0) return type;
  const std::string alias = GetDialogKindAlias(kind);
  if (alias.empty() || GetSystemDialogSettings().kind_types.count(kind) != 0) return 0;
  return GetDialogType(alias);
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

void SetDialogText(const std::string& name, const std::string& caption, const std::string& prompt) {
  const std::string kind = name.empty() ? "exit" : name;
  if (caption.empty() && prompt.empty()) {
    DialogSettings().texts.erase(kind);
  } else {
    DialogSettings().texts[kind] = {caption, prompt};
  }
}

bool GetDialogText(const std::string& name, std::string* caption, std::string* prompt) {
  const std::string kind = name.empty() ? "exit" : name;
  const auto it = DialogSettings().texts.find(kind);
  if (it != DialogSettings().texts.end()) {
    *caption = it->second.first;
    *prompt = it->second.second;
    return true;
  }
  if (const BuiltinKind* row = FindBuiltinKind(kind)) {
    *caption = row->caption;
    *prompt = row->prompt;
    return false;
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

void SetOptOutKey(const std::string& kind, const std::string& key) {
  if (kind.empty()) return;
  DialogSettings().opt_out_keys[kind] = key;
}

std::string GetDefaultOptOutKey(const std::string& kind) {
  const auto it = DialogSettings().opt_out_keys.find(kind);
  if (it != DialogSettings().opt_out_keys.end()) return it->second;
  const BuiltinKind* row = FindBuiltinKind(kind);
  return row == nullptr ? std::string() : std::string(row->opt_out);
}

void DisableOptOutKey(const std::string& key) {
  if (key.empty()) return;
  UserConfig::Instance().SetDialogFlag(key, false);
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  if (engine == nullptr) return;
  engine->SetVarInt("config.dlg." + key, 0);
  engine->MarkConfigDirty();
  engine->FlushConfigVars();
}

void SetDialogOptOutLabel(const std::string& label) { DialogSettings().opt_out_label = label; }
std::string GetDialogOptOutLabel() { return DialogSettings().opt_out_label; }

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
  WindowHandle owner = HostWindow::Stored();
  if (!IsWindowHandle(owner)) owner = GetActiveWindowHandle();
  BlockingSection blocking;
  NestedPump nested;
  return ShowProgrammaticYesNoDialog(owner, caption.empty() ? "確認" : caption,
                                     message.empty() ? "処理を続行しますか?" : message,
                                     yes_label.empty() ? "はい" : yes_label, no_label.empty() ? "いいえ" : no_label);
}

namespace {

bool IsExitKindName(const std::string& kind) { return kind == "exit" || kind == "menuExit" || kind == "titleExit"; }

// The window the questions belong to: the main window while it lives,
// else the active one (none: the question is ownerless).
WindowHandle QuestionOwner() { return HostWindow::GetOrActive(); }

bool OwnerIsTopMost(WindowHandle owner) {
  MainWindow* window = GetMainWindow();
  return owner != nullptr && window != nullptr && window->handle() == owner && window->platform() != nullptr &&
         window->platform()->IsTopMost();
}

// The looks below answer through the test hook when one is set; a negative
// answer there means "could not come up".
int AskThroughHook(const ConfirmAsked& asked, bool* dont_ask) {
  bool ticked = false;
  const int answer = g_look_hook(asked, &ticked);
  if (dont_ask != nullptr) *dont_ask = ticked;
  return answer;
}

bool AskWithMessageBox(const std::string& kind, const std::string& key, const std::string& caption,
                       const std::string& prompt) {
  if (g_look_hook) return AskThroughHook({ConfirmLook::kMessageBox, kind, key, caption, prompt}, nullptr) == 1;
  const WindowHandle owner = QuestionOwner();
  BlockingSection blocking;
  NestedPump nested;
  return ShowQuestionBox(owner, caption, prompt, OwnerIsTopMost(owner));
}

bool AskWithResourceDialog(const std::string& kind, const std::string& key) {
  if (g_look_hook) {
    ConfirmAsked asked;
    asked.look = ConfirmLook::kResourceDialog;
    asked.kind = kind;
    asked.key = key;
    return AskThroughHook(asked, nullptr) == 1;
  }
  if (!ModalDialogsCanBeSeen()) {
    // Nobody can answer it: the dialog's own default, OK (what Return
    // picks), so that leaving a game without a screen does not stall.
    DebugOut("[Dialog] 終了確認: 本当に終了しますか？（画面が無いので出さず、既定の OK で答えます）\n");
    return true;
  }
  return ShowExitResourceDialog(QuestionOwner());
}

// The image dialog of a prepared request: the answer code, `shown` false
// when its window did not come up.
int AskWithImageDialog(const ConfirmAsked& asked, const ImageConfirmRequest& request, bool* shown) {
  if (g_look_hook) {
    bool ticked = false;
    const int answer = AskThroughHook(asked, &ticked);
    *shown = answer >= 0;
    // The window keeps its tick for DisableOptOutKeyIfTicked; so does the hook.
    if (*shown) g_hook_ticked = ticked;
    return std::max(answer, 0);
  }
  return ShowImageChoiceDialog(request, shown);
}

bool TakeDontAskTick() {
  if (g_look_hook) return std::exchange(g_hook_ticked, false);
  return TakeImageDialogDontAsk();
}

// The don't-ask box of the image dialog, stored only with a yes: a ticked
// no would otherwise turn every later question into an automatic yes.
void DisableOptOutKeyIfTicked(const std::string& kind, const std::string& key, bool yes) {
  const bool ticked = TakeDontAskTick();
  if (!ticked || !yes) return;
  DisableOptOutKey(key.empty() ? GetDefaultOptOutKey(kind) : key);
}

// The kind's skin pictures: one retry in the dialog subfolder of a folder
// that ends in system/, then false when they are still missing.
bool PrepareKindAssets(const std::string& kind, ImageConfirmRequest* request) {
  DialogImageSkin& skin = DialogImageSkin::Instance();
  const std::string alias = GetDialogKindAlias(kind);
  if (!alias.empty()) skin.InheritAlias(kind, alias);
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

void EnsureImageFolder() {
  if (DialogImageSkin::Instance().Folder().empty()) SetDialogImageDirectory("system/dialog");
}

// The drawn slot dialog of a load or overwrite question about a slot, when
// the custom slot dialog is on: true with the answer when it was shown.
bool AskAboutSlot(const std::string& kind, const std::string& key_arg, const std::string& key, int slot,
                  const std::function<void()>& on_yes, bool* yes) {
  if (slot < 0) return false;
  const bool load = kind == "load";
  const bool overwrite = kind == "overwrite" || (kind == "save" && (key_arg == "qsave" || key_arg == "overwrite"));
  if ((!load && !overwrite) || !GetSaveLoadDialogLook().custom) return false;
  bool ticked = false;
  const int answer = g_look_hook
                         ? AskThroughHook({ConfirmLook::kSlotDialog, kind, key, {}, {}, !key.empty()}, &ticked)
                         : RunSlotConfirm(slot, overwrite, !key.empty(), &ticked, on_yes);
  if (answer < 0) return false;
  DebugPrintf("[Dialog] slot dialog kind=%s slot=%d result=%d dontAsk=%d\n", kind.c_str(), slot, answer,
              ticked ? 1 : 0);
  if (ticked && answer == 1) DisableOptOutKey(key);
  *yes = answer == 1;
  return true;
}

// The detailed backlog-jump question of an entry, when "bl.confirmStyle"
// asks for it: true with the answer when it was shown.
bool AskAboutBacklogEntry(const std::string& kind, const std::string& key, int entry, bool* yes) {
  if (kind != "backlogJump" || entry < 0 || GetScriptVarString("bl.confirmStyle") != "detail") return false;
  int answer = -1;
  bool ticked = false;
  if (entry < GetBacklogCount()) {
    if (g_look_hook) {
      answer = AskThroughHook({ConfirmLook::kBacklogDetail, kind, key, {}, {}, !key.empty()}, &ticked);
    } else {
      answer = ShowBacklogJumpDetailDialog(BuildBacklogJumpDetailContent(entry, !key.empty()), &ticked);
    }
  }
  DiagLog::Writef("[Dialog] backlogJump 詳しい形 entry=%d result=%d dontAsk=%d\n", entry, answer, ticked ? 1 : 0);
  if (answer < 0) return false;
  if (ticked && answer == 1) DisableOptOutKey(key);
  *yes = answer == 1;
  return true;
}

}  // namespace

bool ShowConfirmDialog(int type, const std::string& name, const std::string& key_arg) {
  ConfirmDialogContext& context = GetConfirmDialogContext();
  const int slot = std::exchange(context.slot, -1);
  const int entry = std::exchange(context.backlog_entry, -1);
  const std::function<void()> on_yes = std::exchange(context.on_yes, nullptr);
  const std::string kind = name.empty() ? "exit" : name;
  if (g_hook) return g_hook(kind, key_arg, slot);
  type = ResolveDialogTypeByAlias(kind, type);
  if (IsExitKindName(kind) && !GetSystemDialogSettings().exit_dialogs_enabled) return true;
  const std::string key = key_arg.empty() ? GetDefaultOptOutKey(kind) : key_arg;
  const bool enabled = key.empty() || UserConfig::Instance().GetDialogFlag(key);
  DebugPrintf("[Dialog] kind=%s key=%s enabled=%d\n", kind.c_str(), key.c_str(), enabled ? 1 : 0);
  DiagLog::Writef("[Dialog] kind=%s key=%s enabled=%d type=%d\n", kind.c_str(), key.c_str(), enabled ? 1 : 0, type);
  if (!enabled) return true;
  if (type != 0) {
    bool yes = false;
    if (AskAboutSlot(kind, key_arg, key, slot, on_yes, &yes)) return yes;
    if (AskAboutBacklogEntry(kind, key, entry, &yes)) return yes;
  }
  if (type == 3) EnsureImageFolder();
  std::string caption, prompt;
  GetDialogText(kind, &caption, &prompt);
  if (caption.empty()) caption = kind == "exit" ? "終了確認" : "確認";
  if (prompt.empty()) prompt = type == 1 ? "処理を続行しますか?" : "終了しますか?";
  switch (type) {
    case 0:
      return true;
    case 1:
      return AskWithMessageBox(kind, key, caption, prompt);
    case 2:
      return AskWithResourceDialog(kind, key);
    case 3:
      break;
    default:
      return false;
  }
  ImageConfirmRequest request;
  if (!PrepareKindAssets(kind, &request)) return AskWithMessageBox(kind, key, caption, prompt);
  if (request.messagePath.empty() && !prompt.empty()) RenderCaptionImage(prompt, &request.message);
  request.showDontAsk = !key.empty();
  request.onYes = on_yes;
  const std::uint64_t start = NowMs();
  bool shown = false;
  const int code = AskWithImageDialog({ConfirmLook::kImageDialog, kind, key, caption, prompt, request.showDontAsk},
                                      request, &shown);
  const bool yes = shown && code == kDialogResultYes;
  DiagLog::Writef("[ダイアログ] %s 開いてから閉じるまで %lu ms 結果=%d\n", kind.c_str(),
                  static_cast<unsigned long>(NowMs() - start), yes ? 1 : 0);
  if (!shown) return AskWithMessageBox(kind, key, caption, prompt);
  DisableOptOutKeyIfTicked(kind, key, yes);
  return yes;
}

int ShowExitConfirm(int type, const std::string& name, const std::string& key_arg) {
  const std::string kind = name.empty() ? "exit" : name;
  if (IsExitKindName(kind) && !GetSystemDialogSettings().exit_dialogs_enabled) return 1;
  const std::string key = key_arg.empty() ? GetDefaultOptOutKey(kind) : key_arg;
  if (!key.empty() && !UserConfig::Instance().GetDialogFlag(key)) return 1;
  if (type != 3) return ShowConfirmDialog(type, name, key_arg) ? 1 : 0;
  // The three-answer form takes the type as given: no alias type or skin,
  // no drawn prompt and no folder retry.
  GetConfirmDialogContext() = ConfirmDialogContext{};
  EnsureImageFolder();
  std::string caption, prompt;
  GetDialogText(kind, &caption, &prompt);
  if (caption.empty()) caption = "終了確認";
  if (prompt.empty()) prompt = "終了しますか?";
  ImageConfirmRequest request;
  if (PrepareAssets(kind, &request)) {
    request.showDontAsk = !key.empty();
    ConfirmAsked asked{ConfirmLook::kImageDialog, kind, key, caption, prompt, request.showDontAsk, true};
    bool shown = false;
    const int code = AskWithImageDialog(asked, request, &shown);
    if (shown) {
      DisableOptOutKeyIfTicked(kind, key, code != kDialogResultNo);
      return code;
    }
  }
  return AskWithMessageBox(kind, key, caption, prompt) ? 1 : 0;
}

int AskBeforeMainWindowCloses() {
  if (!IsTitleVisible() && GetMessageWindowState().visible != 0) {
    return ShowExitConfirm(GetDialogType("exitSuspend"), "exitSuspend", "");
  }
  return ShowConfirmDialog(GetSystemDialogSettings().exit_type, "exit", "") ? 1 : 0;
}

void SetConfirmDialogHookForTests(ConfirmDialogHook hook) { g_hook = std::move(hook); }
void SetConfirmLookHookForTests(ConfirmLookHook hook) { g_look_hook = std::move(hook); }

void ResetConfirmSettingsForTests() {
  DialogSettings() = Settings{};
  GetSystemDialogSettings() = DialogKindSettings{};
  GetConfirmDialogContext() = ConfirmDialogContext{};
  DialogImageSkin::Instance().Reset();
}

}  // namespace torvex
