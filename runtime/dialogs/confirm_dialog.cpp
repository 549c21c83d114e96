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
  std::map<std::string, DialogImageSkin> skins;
  std::map<std::string, std::string> opt_out_keys;
  std::string image_folder;
  bool image_folder_set = false;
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

bool IsAbsolute(const std::string& path) { return !path.empty() && (path[0] == '/' || path[0] == '\\'); }

std::string InImageFolder(const std::string& path) {
  if (path.empty() || IsAbsolute(path)) return path;
  return JoinPath(GetDialogImageDirectory(), path);
}

DialogImageSkin& Skin(const std::string& kind) { return DialogSettings().skins[kind]; }

bool ReadImageSize(const std::string& path, int* width, int* height) {
  return MeasureDialogImage(path, width, height);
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

void SetDialogImageDirectory(const std::string& folder) {
  std::string name = Trimmed(folder);
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
  if (name.empty() || AsciiToLower(name) == "system") name = "system/dialog";
  std::replace(name.begin(), name.end(), '\\', '/');
  DialogSettings().image_folder = IsAbsolute(name) ? name : JoinPath(GetExeDirectory(), name);
  DialogSettings().image_folder_set = true;
}

std::string GetDialogImageDirectory() {
  if (!DialogSettings().image_folder_set) return JoinPath(GetExeDirectory(), "system/dialog");
  return DialogSettings().image_folder;
}

void SetDialogImageAssets(const std::string& kind, const std::string& panel, const std::string (&yes)[4],
                          const std::string (&no)[4]) {
  DialogImageSkin& skin = Skin(kind);
  skin.panel = InImageFolder(panel);
  for (int i = 0; i < 4; ++i) {
    skin.yes[i] = InImageFolder(yes[i]);
    skin.no[i] = InImageFolder(no[i]);
  }
}

void SetDialogImagePanel(const std::string& kind, const std::string& path) { Skin(kind).panel = InImageFolder(path); }

void SetDialogImageMessage(const std::string& kind, const std::string& path) {
  Skin(kind).message = InImageFolder(path);
}

void SetDialogImageSuspendAssets(const std::string& kind, const std::string (&images)[4]) {
  DialogImageSkin& skin = Skin(kind);
  for (int i = 0; i < 4; ++i) skin.suspend[i] = InImageFolder(images[i]);
}

void SetDialogImageLayout(const std::string& kind, int yes_x, int yes_y, int no_x, int no_y) {
  DialogImageSkin& skin = Skin(kind);
  skin.has_layout = true;
  skin.yes_x = yes_x;
  skin.yes_y = yes_y;
  skin.no_x = no_x;
  skin.no_y = no_y;
}

void SetDialogImageAnimation(const std::string& kind, int type) { Skin(kind).animation = std::clamp(type, 0, 3); }

const DialogImageSkin* FindDialogImageSkin(const std::string& kind) {
  auto it = DialogSettings().skins.find(kind);
  if (it == DialogSettings().skins.end()) {
    const std::string_view alias = KindAlias(kind);
    if (alias.empty()) return nullptr;
    it = DialogSettings().skins.find(std::string(alias));
    if (it == DialogSettings().skins.end()) return nullptr;
  }
  return &it->second;
}

bool ComputeDialogImageLayout(const std::string& kind, int* yes_x, int* yes_y, int* no_x, int* no_y) {
  const DialogImageSkin* skin = FindDialogImageSkin(kind);
  if (skin == nullptr) return false;
  int pw = 0, ph = 0, yw = 0, yh = 0, nw = 0, nh = 0;
  if (!ReadImageSize(skin->panel, &pw, &ph) || !ReadImageSize(skin->yes[0], &yw, &yh) ||
      !ReadImageSize(skin->no[0], &nw, &nh)) {
    return false;
  }
  constexpr int kGap = 24;
  *yes_x = (pw - nw - yw - kGap) / 2;
  *yes_y = ph - std::max(nh, yh) - kGap;
  *no_y = *yes_y;
  *no_x = *yes_x + yw + kGap;
  return true;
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

// The image question of a kind with a skin: true with the answer code when
// it came up, false when the caller falls back to the plain question.
bool AskWithImageSkin(const std::string& kind, int* code) {
  const DialogImageSkin* skin = FindDialogImageSkin(kind);
  if (skin == nullptr) return false;
  ImageConfirmRequest request;
  request.backgroundPath = skin->panel;  // the skin's first picture is the whole backdrop
  request.messagePath = skin->message;
  for (int i = 0; i < 4; ++i) {
    request.yesPaths[i] = skin->yes[i];
    request.noPaths[i] = skin->no[i];
    request.suspendPaths[i] = skin->suspend[i];
  }
  request.customLayout = skin->has_layout;
  request.yesPos[0] = skin->yes_x;
  request.yesPos[1] = skin->yes_y;
  request.noPos[0] = skin->no_x;
  request.noPos[1] = skin->no_y;
  request.animation = skin->animation;
  bool shown = false;
  *code = ShowImageChoiceDialog(request, &shown);
  if (!shown) DebugOut("[Dialog][Image] 画像ダイアログを出せないので標準の確認に切り替え: " + kind + "\n");
  return shown;
}

}  // namespace

bool ShowConfirmDialog(int type, const std::string& name, const std::string& text_key) {
  const std::string kind = name.empty() ? "exit" : name;
  const int slot = std::exchange(GetConfirmDialogContext().slot, -1);
  if (g_hook) return g_hook(kind, text_key, slot);
  if (IsExitKind(kind) && !GetSystemDialogSettings().exit_dialogs_enabled) return true;
  if (type == 0) type = GetDialogType(kind);
  if (type == 0) return true;
  if (type < 0 || type > 3) return false;
  int code = 0;
  if (type == 3 && AskWithImageSkin(kind, &code)) return code == kDialogResultYes;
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
  if (type == 3 && AskWithImageSkin(kind, &code)) return code;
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
}

}  // namespace torvex
