// The player's actions: window menu, system menu, title screen, menu bar and
// the message window's buttons.
#include <algorithm>
#include <ctime>

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/pump.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/auto_skip.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/localization.h"
#include "runtime/core/user_config.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/effects/particle_slots.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/render/menu_bar.h"
#include "runtime/save/quick_save_services.h"
#include "runtime/save/read_flags.h"
#include "runtime/save/slots/thumbnails.h"
#include "runtime/save/visual_state_services.h"
#include "runtime/scenario/scenario_restore.h"
#include "runtime/save/slots/slot_series.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/engine_queries.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/script/system_script_wait.h"
#include "runtime/text/backlog.h"
#include "runtime/text/message_window.h"
#include "runtime/text/backlog_view.h"
#include "runtime/text/message_buttons.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

bool g_title_action_busy = false;
std::uint64_t g_slowest_title_handler_ms = 0;

std::string TrimSpaces(const std::string& text) {
  const char* kSpace = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

const std::string* FindHandler(const std::unordered_map<std::string, std::string>& table, const std::string& id) {
  const auto it = table.find(id);
  return it == table.end() ? nullptr : &it->second;
}

// Asks the confirmation of a kind when its dialog flag is on; `slot` is
// the save slot the dialog shows (-1 none).
bool Confirm(std::string_view flag, const std::string& kind, const std::string& text_key, int slot = -1) {
  if (!UserConfig::Instance().GetDialogFlag(flag)) return true;
  GetConfirmDialogContext().slot = slot;
  return ShowConfirmDialog(GetDialogType(kind), kind, text_key);
}

// The load buttons of the message window and of the in-game menu bar, which
// a game may keep disabled until there is something to load.
void EnableLoadButtons(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    SetMessageButtonEnabled(name, true);
    MenuBarSetButtonEnabled(name, true);
  }
}

std::string LocalTimeText(const char* format) {
  const auto now = static_cast<std::time_t>(WallClockSeconds());
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32] = {};
  std::strftime(buffer, sizeof(buffer), format, &local);
  return buffer;
}

// The speaker and text of a backlog line as one line.
std::string FormatBacklogLine(const std::string& speaker, const std::string& text) {
  return speaker.empty() ? text : speaker + "「" + text + "」";
}

}  // namespace

// ---- title-handler scopes ----

void TitleHandlerScopes::Bind(const std::string& id, bool forget) {
  if (forget) {
    handlerRuns.erase(id);
  } else {
    handlerRuns[id] = activeRuns;
  }
}

bool TitleHandlerScopes::IsReceiverOpen(const std::string& id) const {
  const auto it = handlerRuns.find(id);
  if (it == handlerRuns.end()) return false;
  if (it->second.empty()) return true;
  for (int run : it->second) {
    if (run == titleShownRunId || std::find(activeRuns.begin(), activeRuns.end(), run) != activeRuns.end()) {
      return true;
    }
  }
  return false;
}

void ClearTitleActionBusy() { g_title_action_busy = false; }

// ---- menu, system menu, title, menu bar ----

void SystemScriptEngine::HoldMenuActionsForSlotSave(MenuActionHold::Confirmed how) {
  const bool picked_before = m_menu_hold.ByPick();
  if (!m_menu_hold.Begin(how)) {
    // The question the pick led to took the window's input, a display lost
    // under it ending the program at once; its yes, taken inside it, defers
    // that end again from the question's fade-out on.
    if (picked_before && how == MenuActionHold::Confirmed::kByAnswer) {
      EndDisplayEndDeferral();
      BeginDisplayEndDeferral();
    }
    return;
  }
  DiagLog::Write("[メニュー] スロットを書き終えるまで操作を待たせます\n");
  // A display lost meanwhile ends the program once the save is written, as
  // a quit would have it (the window's own events wait until then).
  BeginDisplayEndDeferral();
}

void SystemScriptEngine::RunHeldMenuActions() {
  const std::vector<std::string> held = m_menu_hold.End();
  DiagLog::Writef("[メニュー] スロットを書き終えました（待たせた操作 %zu 件）\n", held.size());
  // The end for a display lost meanwhile runs here, and the program ends.
  EndDisplayEndDeferral();
  // A quit asked for while they waited (the save script's System.exit, the
  // window's close, SIGTERM) is carried out: a load run now would start the
  // game again under it and the quit would be lost.
  if (IsQuitRequested()) {
    if (!held.empty()) DiagLog::Writef("[メニュー] 終わりの求めがあるので、待たせた操作 %zu 件は動かしません\n", held.size());
    return;
  }
  if (m_screen_from_game_depth > 0) m_actions_wait_for_screen = true;
  if (m_screen_from_game_depth > 0 && !held.empty()) {
    // The slot was saved from a screen that still has the game (its message
    // window hidden, its picture under the screen): the actions run once it
    // has given the game back, as they would have come a moment later.
    // The hold kept at most its cap, so these stay within it.
    DiagLog::Writef("[メニュー] 画面が閉じてから動かします（%zu 件）\n", held.size());
    m_after_screen_actions.insert(m_after_screen_actions.end(), held.begin(), held.end());
    return;
  }
  for (const std::string& id : held) OnMenuAction(id);
}

void SystemScriptEngine::OnScreenPicked(const std::string& action_id) {
  if (m_save_menu_runs <= 0 || action_id == "__close__" || action_id.starts_with("pick:")) return;
  HoldMenuActionsForSlotSave(MenuActionHold::Confirmed::kByPick);
}

void SystemScriptEngine::OnMenuAction(const std::string& text) {
  const std::string id = TrimSpaces(text);
  if (id.empty()) return;
  DiagLog::Writef("[メニュー] 受け取り id=%.160s\n", id.c_str());
  // The program is to end: a load or a screen begun now would start the
  // game again under the quit.
  if (IsQuitPending()) {
    DiagLog::Writef("[メニュー] 終わりの求めがあるので動かしません id=%.160s\n", id.c_str());
    return;
  }
  if (m_menu_hold.Active()) {
    if (m_menu_hold.Keep(id)) {
      DiagLog::Writef("[メニュー] スロットを書き終えてから動かします id=%.160s\n", id.c_str());
    } else {
      DiagLog::Writef("[メニュー] 待たせる操作が %zu 件を超えたので動かしません id=%.160s\n", MenuActionHold::kMaxHeld,
                      id.c_str());
    }
    return;
  }
  if (m_actions_wait_for_screen && m_screen_from_game_depth > 0) {
    if (m_after_screen_actions.size() < MenuActionHold::kMaxHeld) {
      m_after_screen_actions.push_back(id);
      DiagLog::Writef("[メニュー] 画面が閉じてから動かします id=%.160s\n", id.c_str());
    } else {
      DiagLog::Writef("[メニュー] 待たせる操作が %zu 件を超えたので動かしません id=%.160s\n", MenuActionHold::kMaxHeld,
                      id.c_str());
    }
    return;
  }
  std::string result;
  if (GetPumpWaitActive() != 0) {
    if (id == "file.returnTitle") {
      DebugLog("[Menu] file.returnTitle during PumpWaitMs: showing dialog immediately\n");
      if (!Confirm("title", "titleExit", "")) return;
      SetVarInt("ui.returnToTitle", 1);
      SetVarInt("config.running", 0);
      SetVarInt("sl.running", 0);
      SetTitleFade(0, 300);
      TitleHide();
      return;
    }
    if (id == "file.exit") {
      DebugLog("[Menu] file.exit during PumpWaitMs: showing dialog immediately\n");
      if (!Confirm("exit", "menuExit", "")) return;
      SetVarInt("config.running", 0);
      SetVarInt("sl.running", 0);
      closeFade();
      TitleHide();
      PostQuit(0);
      return;
    }
    if (id == "debug.openScenario") {
      DebugLog("[Menu] deferred action (PumpWaitMs active): " + id + "\n");
      QueueDeferredAction("__builtin:" + id);
      return;
    }
    if (id == "file.openSaveFolder" || id == "file.captureScreen" || id == "font_settings") {
      DebugLog("[Menu] immediate builtin (PumpWaitMs active): " + id + "\n");
    } else {
      const std::string* handler = FindHandler(menuHandlers, id);
      if (handler == nullptr || handler->empty()) return;
      const std::string code = *handler;  // the handler may change the table
      if (IsDeferredOnlyAction(code)) {
        DebugLog("[Menu] deferred action (PumpWaitMs active): " + id + "\n");
        QueueDeferredAction(code);
      } else {
        DebugLog("[Menu] immediate action (PumpWaitMs active): " + id + "\n");
        ExecuteScript(code, result);
      }
      return;
    }
  }
  if (id == "file.openSaveFolder" || id == "file.captureScreen" || id == "font_settings" ||
      id == "debug.openScenario") {
    RunBuiltinCommand(*this, id);
    return;
  }
  const std::string* handler = FindHandler(menuHandlers, id);
  if (handler == nullptr || handler->empty()) return;
  const std::string code = *handler;
  ExecuteString(code, result);
}

void SystemScriptEngine::OnSystemMenuAction(const std::string& text) {
  const std::string id = TrimSpaces(text);
  const std::string* handler = id.empty() ? nullptr : FindHandler(systemMenuHandlers, id);
  if (handler == nullptr || handler->empty()) return;
  const std::string code = *handler;
  std::string result;
  ExecuteString(code, result);
}

void SystemScriptEngine::OnTitleAction(const std::string& text) {
  if (g_title_action_busy) {
    DebugLog("[タイトル] アクションブロック: ハンドラが再入中\n");
    return;
  }
  const std::string id = TrimSpaces(text);
  if (id.empty()) return;
  const std::string* handler = FindHandler(titleHandlers, id);
  if (handler == nullptr) {
    DebugLog("[タイトル] actionId='" + id + "' 未登録\n");
    return;
  }
  if (handler->empty()) {
    DebugLog("[タイトル] actionId='" + id + "' ハンドラが空\n");
    return;
  }
  if (id == "title.cancel" && !GetTitleHandlerScopes().IsReceiverOpen(id)) {
    DebugLog("[タイトル] actionId='title.cancel' 閉じた画面の受け口なので動かしません\n");
    return;
  }
  const std::string code = *handler;
  ClearQuitRequest();
  g_title_action_busy = true;
  DebugLog("[タイトル] actionId='" + id + "' ハンドラ実行中 (TScript モード)\n");
  // A handler may play the story or open a menu for as long as the player
  // stays there, with the run loop held behind it: its own waits draw.
  struct Done {
    bool ticking = IsMainLoopTicking();
    Done() { SetMainLoopTicking(false); }
    ~Done() {
      SetMainLoopTicking(ticking);
      g_title_action_busy = false;
      EndCallBurst();
    }
  } done;
  const std::uint64_t t0 = NowMs();
  std::string result;
  const bool ok = ExecuteScript(code, result);
  const std::uint64_t dt = NowMs() - t0;
  if (dt > g_slowest_title_handler_ms && dt > 7) {
    g_slowest_title_handler_ms = dt;
    DiagLog::Writef("[ハンドラ] %.120s = %llums\n", id.c_str(), static_cast<unsigned long long>(dt));
  }
  DebugLog("[タイトル] ハンドラ完了 id=" + id + " 結果=" + (ok ? "成功" : "失敗") + "\n");
}

void SystemScriptEngine::OnMenuBarAction(const std::string& text) {
  const std::string id = TrimSpaces(text);
  if (id.empty()) return;
  const std::string* handler = FindHandler(menuBarHandlers, id);
  if (handler == nullptr) {
    DebugLog("[MenuBar] actionId='" + id + "' 未登録\n");
    return;
  }
  if (handler->empty()) return;
  const std::string code = *handler;
  ClearQuitRequest();
  std::string result;
  ExecuteScript(code, result);
}

// ---- message window ----

void SystemScriptEngine::OnMessageWindowAction(const std::string& text) {
  const std::string id = TrimSpaces(text);
  if (id.empty()) return;
  const std::string* handler = FindHandler(messageWindowHandlers, id);
  std::string result;
  if (handler != nullptr && !handler->empty()) {
    const std::string code = *handler;
    ExecuteString(code, result);
    return;
  }
  if (id == "suspend") {
    SuspendAction();
  } else if (id == "qsave") {
    QuickSaveAction();
  } else if (id == "qload") {
    QuickLoadAction();
  } else if (id == "save" || id == "load") {
    if (id == "save" && IsSceneReplayActive()) return;
    if (id == "save") {
      CapturePendingThumbnail(kSaveMenuThumbWidth, kSaveMenuThumbHeight);
      GetScenarioRunState().saveThumbnailTaken = true;
    }
    SetVarInt("sl.startView", 0);
    RunScreenFromGame(id, id == "save" ? "system/SaveMenu" : "system/LoadMenu");
  } else if (id == "bookmark") {
    BookmarkAction();
  } else if (id == "bookmarks") {
    if (GetTitleState().showing || GetScenarioRunState().scenarioRunDepth < 1) return;
    SetVarInt("sl.startView", 3);
    RunScreenFromGame(id, "system/LoadMenu");
  } else if (id == "config") {
    RunScreenFromGame(id, "system/ConfigMenu");
  } else if (id == "tips" || id == "achievements") {
    if (GetTitleState().showing || GetScenarioRunState().scenarioRunDepth < 1) return;
    RunScreenFromGame(id, id == "tips" ? "system/Tips" : "system/Achievements");
  } else if (id == "copytext") {
    CopyTextAction();
  } else if (id == "exportlog") {
    ExportBacklogAction();
  } else if (id == "copy") {
    SetClipboardText(GetDisplayedMessageText());
  } else if (id == "exit") {
    ExecuteScript("System.exit();", result);
  } else if (id == "auto") {
    CycleAutoMode();
    if (GetAutoMode()) SetSkipMode(false);
  } else if (id == "skip") {
    const bool was_on = GetSkipMode();
    SetSkipMode(!was_on);
    if (!was_on) SetAutoMode(false);
  } else if (id == "hide") {
    SetAutoMode(false);
    HideMessageWindowAction();
  } else if (id == "lock") {
    ToggleMessageButtonsLock();
  } else if (id == "forward" || id == "forward_last") {
    SetAutoMode(false);
    SceneForwardAction();
  } else if (id == "back" || id == "back_first") {
    SetAutoMode(false);
    SceneBackAction(id == "back_first");
  } else if (id == "backlog") {
    SetAutoMode(false);
    if (GetBacklogCount() >= 1) BacklogUI::Open();
  } else if (handler == nullptr) {
    DebugLog("[メッセージウィンドウ] actionId='" + id + "' 未登録\n");
  }
}

void SystemScriptEngine::RunScreenFromGame(const std::string& id, const std::string& storage) {
  // Actions left by a screen that ended by a fault are not run later.
  if (m_screen_from_game_depth == 0) {
    m_after_screen_actions.clear();
    m_actions_wait_for_screen = false;
  }
  ++m_screen_from_game_depth;
  struct Depth {
    int& depth;
    ~Depth() { --depth; }
  };
  {
    const Depth depth{m_screen_from_game_depth};
    ShowScreenFromGame(id, storage);
  }
  if (m_screen_from_game_depth > 0) return;
  m_actions_wait_for_screen = false;
  if (m_after_screen_actions.empty()) return;
  const std::vector<std::string> actions = std::move(m_after_screen_actions);
  m_after_screen_actions.clear();
  if (IsQuitRequested()) {
    DiagLog::Writef("[メニュー] 終わりの求めがあるので、待たせた操作 %zu 件は動かしません\n", actions.size());
    return;
  }
  for (const std::string& action : actions) OnMenuAction(action);
}

void SystemScriptEngine::ShowScreenFromGame(const std::string& id, const std::string& storage) {
  const bool save_load = id == "save" || id == "load" || id == "bookmarks";
  // The screen gives the game back as it found it: a window the story had
  // hidden (a choice drawn without it, the player's hide) stays hidden.
  const bool window_was_visible = IsMessageWindowVisible();
  // A save made on the save or load screen keeps the window the player saw
  // over the line, not the one the screen hid; the flags go with the screen
  // on every way out (the return to the title, a script that throws).
  struct ScreenFlags {
    SystemScriptEngine& engine;
    bool on;
    ~ScreenFlags() {
      if (!on) return;
      engine.menuFromMessageWindow = false;
      engine.rememberedMessageWindowVisible = false;
    }
  } const flags{*this, save_load};
  if (save_load) {
    menuFromMessageWindow = true;
    rememberedMessageWindowVisible = window_was_visible;
  }
  SetMessageWindowVisible(false);
  InvalidateMessageWindow();
  // The in-game bar belongs to the story: over the screen it neither
  // slides down nor answers, and it is back once the screen gives the
  // story back.
  const bool bar_was_active = GetMenuBarLook().active;
  SetMenuBarActiveFlag(false);
  if (save_load) {
    SetVarInt("sl.fromTitle", 0);
    SetVarInt("ui.returnToTitle", 0);
  } else if (id == "config") {
    SetVarInt("ui.returnToTitle", 0);
    SetVarInt("config.fromScenario", 1);
  } else {
    SetVarInt("extra.inside", 0);
    SetVarInt("ui.returnToTitle", 0);
  }
  std::string result;
  ExecuteScript("Scripts.execStorage(\"" + storage + "\");", result);
  if (id == "config") {
    SetVarInt("config.fromScenario", 0);
    EndCallBurst();
  }
  if (GetVarInt("ui.returnToTitle") == 1) {
    SetVarInt("ui.returnToTitle", 0);
    UserConfig& config = UserConfig::Instance();
    const bool ask = config.GetDialogFlag("title");
    config.SetDialogFlag("title", false);
    ExecuteScript("System.returnToTitle('titleExit', 800);", result);
    config.SetDialogFlag("title", ask);
    return;
  }
  if (window_was_visible) SetMessageWindowVisible(true);
  InvalidateMessageWindow();
  if (bar_was_active) SetMenuBarActiveFlag(true);
  RebuildSystemUiSprites();
  KeepAliveIfStalled(0);
}

void SystemScriptEngine::SuspendAction() {
  if (IsSceneReplayActive() || scenarioEngine == nullptr || scenarioEngine->scriptPath.empty()) return;
  if (!Confirm("suspend", "suspend", "")) return;
  const ScenarioScriptEngine& s = *scenarioEngine;
  const auto vars = PlainScenarioVars(s.variables);
  SaveQuickResume(s.scriptPath, s.currentLabel, vars, s.currentIndex);
  SaveSuspend(s.scriptPath, s.currentLabel, vars, s.currentIndex);
  SaveBacklogAndReadMarks();
  ScenarioRunState& run = GetScenarioRunState();
  run.pendingReload.store(1, std::memory_order_release);
  if (run.loadFadeOutMs > 0) {
    ClearQuitRequest();
    StartBlackScreenFade(run.loadFadeOutMs);
    PumpWaitMs(run.loadFadeOutMs);
  }
  if (IsAnyParticleActive()) StopAllParticles();
  StopBgm();
  PostQuit(0);
}

void SystemScriptEngine::BookmarkAction() {
  if (scenarioEngine == nullptr || scenarioEngine->scriptPath.empty() || GetScenarioRunState().scenarioRunDepth <= 0) {
    ShowNotify(Localize("action.notInGame", "遊んでいる間だけ使えます"));
    return;
  }
  if (GetTitleState().showing) return;
  const ScenarioScriptEngine& s = *scenarioEngine;
  if (!SaveSeries("bookmark", s.scriptPath, s.currentLabel, PlainScenarioVars(s.variables), s.currentIndex,
                  SlotSaves())) {
    ShowNotify(Localize("bookmark.failed", "しおりを挟めませんでした"));
    return;
  }
  SaveBacklogAndReadMarks();
  EnableLoadButtons({"load"});
  ShowNotify(Localize("bookmark.notify", "しおりを挟みました（ロード画面の「B」から読めます）"));
}

void SystemScriptEngine::QuickSaveAction() {
  if (IsSceneReplayActive() || scenarioEngine == nullptr || scenarioEngine->scriptPath.empty()) return;
  if (!Confirm("qsave", "save", "qsave", GetQuickSaveSeriesSlot())) return;
  // Timed whole, as the player waits for it: the quick-save file, its copy
  // into the series' slot (picture and flushes included) and the system save.
  const std::uint64_t started = RealNowUs();
  const ScenarioScriptEngine& s = *scenarioEngine;
  const auto vars = PlainScenarioVars(s.variables);
  SaveQuickSave(s.scriptPath, s.currentLabel, vars, s.currentIndex);
  // The two files are apart: the backlog goes into the system save while the
  // worker flushes the slot's file.
  SaveSeries("quicksave", s.scriptPath, s.currentLabel, vars, s.currentIndex, SlotSaves(),
             [] { SaveBacklogAndReadMarks(); });
  DiagLog::Writef("[計測] quick save: 全体 %.2fms\n", static_cast<double>(RealNowUs() - started) / 1000.0);
  EnableLoadButtons({"qload", "load"});
}

void SystemScriptEngine::QuickLoadAction() {
  // Only a story that waits can be stopped and loaded again: at the title and
  // on its screens (settings, gallery) nothing would take the load, so the
  // player stays where they are.
  if (scenarioEngine == nullptr || scenarioEngine->scriptPath.empty() ||
      GetScenarioRunState().scenarioRunDepth < 1 || GetTitleState().showing || !QuickSaveAvailable()) {
    return;
  }
  if (!Confirm("qload", "load", "qload", GetQuickSaveSeriesSlot())) return;
  std::string script, label;
  std::unordered_map<std::string, int> vars;
  std::size_t index = 0;
  std::vector<std::uint8_t> visual, backlog_blob;
  if (!LoadQuickSave(&script, &label, &vars, &index, &visual, &backlog_blob)) {
    // The player asked for the load: the refusal is told, and the game goes on.
    ShowNotify(Localize("qload.failed", "クイックセーブを読み込めませんでした"));
    return;
  }
  if (!SavedScenarioReadable("QuickLoad", script)) return;
  SetAutoMode(false);
  SetSkipMode(false);
  SetSceneSkip(false);
  if (backlog_blob.empty() || !Backlog::DeserializeFromBlob(backlog_blob)) Backlog::LoadFromFile();
  RunLoadFade(visual);
  // The loaded story is played as a story: a replay from the gallery ends.
  EndAnyReplay();
  ScenarioRunState& run = GetScenarioRunState();
  run.pendingVisualState = std::move(visual);
  run.quickLoadRestore = true;
  ScenarioVarMap scenario_vars;
  for (const auto& [name, value] : vars) scenario_vars[name] = value;
  scenarioEngine->ReceiveVarSnapshot(label, scenario_vars, index, 0);
  run.pendingReloadScript = script;
  RequestQuit();
  run.pendingReload.store(1, std::memory_order_release);
}

void SystemScriptEngine::CopyTextAction() {
  std::string text = GetDisplayedMessageText();
  std::string speaker = GetSpeakerName();
  const std::int32_t n = GetBacklogCount();
  if (text.empty() && n > 0) {
    speaker = GetBacklogSpeaker(n - 1);
    text = GetBacklogText(n - 1);
  }
  text = StripTextTags(text);
  if (text.empty()) return;
  if (CopyTextToClipboard(FormatBacklogLine(StripTextTags(speaker), text))) {
    ShowNotify(Localize("share.copied", "本文をコピーしました"));
  } else {
    ShowNotify(Localize("share.copyFailed", "本文をコピーできませんでした"));
  }
}

void SystemScriptEngine::ExportBacklogAction() {
  const std::int32_t n = GetBacklogCount();
  if (n <= 0) {
    ShowNotify(Localize("share.logEmpty", "書き出す会話の記録がありません"));
    return;
  }
  const std::string stamp1 = LocalTimeText("%Y%m%d-%H%M%S");
  const std::string stamp2 = LocalTimeText("%Y/%m/%d %H:%M");
  std::string content = Localize("share.logHeader", "会話の記録") + "（" + stamp2 + "）\n\n";
  for (std::int32_t i = 0; i < n; ++i) {
    const std::string line = StripTextTags(GetBacklogText(i));
    if (line.empty()) continue;
    content += FormatBacklogLine(StripTextTags(GetBacklogSpeaker(i)), line) + "\n\n";
  }
  const std::string file = "backlog_" + stamp1 + ".txt";
  std::string where;
  if (ExportText(file, content, &where)) {
    std::string notice = Localize("share.exported", "会話の記録を書き出しました\n%s");
    const std::size_t mark = notice.find("%s");
    if (mark != std::string::npos) notice.replace(mark, 2, where.empty() ? file : where);
    ShowNotify(notice);
  } else {
    ShowNotify(Localize("share.exportFailed", "会話の記録を書き出せませんでした"));
  }
}

}  // namespace torvex
