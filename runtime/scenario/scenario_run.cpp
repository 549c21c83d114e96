// ScenarioScriptEngine::Execute: text preparation, labels and the start
// position, then the command loop with the requests taken between two
// commands, and the end of the run.
#include <utility>

#include "platform/clock.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/core/run_mode.h"
#include "runtime/effects/particle_slots.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/scenario/preload_ahead.h"
#include "runtime/plugins/debug_tools_bridge.h"
#include "runtime/save/visual_state_services.h"
#include "runtime/scenario/choice_commands.h"
#include "runtime/scenario/battle_fx_host.h"
#include "runtime/scenario/display_journal.h"
#include "runtime/scenario/novel_text.h"
#include "runtime/scenario/read_marks.h"
#include "runtime/scenario/resume_points.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/scenario_macros.h"
#include "runtime/scenario/scenario_private.h"
#include "runtime/scenario/scenario_restore.h"
#include "runtime/scenario/var_snapshot.h"
#include "runtime/scenario/simple_script_parse.h"
#include "runtime/scenario/transitions/transition_playback.h"
#include "runtime/screens/character_services.h"
#include "runtime/script/system_script_files.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/text/message_window.h"
#include "runtime/render/script_sprites.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

const ScreenReplayOps kServiceReplayOps = {
    &ShowBgLayer, &HideBackgroundLayer, &StartBgScroll, &ShowCharacter,
    &HideCharacter, &ChangeCharacter, &ClearAllVisuals,
};
const ScreenReplayOps* g_replay_ops = &kServiceReplayOps;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string CallName(const SimpleScript::Call& call) {
  return call.object.empty() ? call.method : call.object + "." + call.method;
}

// The argument's text, or its raw form when the text is empty.
std::string ReplayText(const SimpleScript::Call& call, std::size_t i) {
  if (i >= call.args.size()) return std::string();
  return call.args[i].text.empty() ? call.args[i].raw : call.args[i].text;
}

// Shows what the calls before `end` would have left on screen.
void ReplayScreen(const std::vector<SimpleScript::Call>& calls, std::size_t end) {
  const ScreenReplayOps& ops = *g_replay_ops;
  for (std::size_t i = 0; i < end && i < calls.size(); ++i) {
    const SimpleScript::Call& c = calls[i];
    const std::string name = AsciiToLower(c.method);
    const std::size_t n = c.args.size();
    auto num = [&c](std::size_t k) { return k < c.args.size() ? c.args[k].ToInt(0) : 0; };
    auto real = [&c](std::size_t k) { return k < c.args.size() ? c.args[k].ToDouble(0) : 0.0; };
    if (name == "bg" && n >= 2) {
      if (n >= 6 && AsciiToLower(ReplayText(c, 4)) == "fadeout") {
        ops.hideBackgroundLayer(num(0));
      } else {
        ops.showBgLayer(num(0), ReplayText(c, 1), num(2), num(3));
      }
    } else if (name == "bg_scroll" && n >= 6) {
      ops.startBgScroll(num(0), ReplayText(c, 1), num(2), num(3), real(4), real(5));
    } else if (name == "crossfade" && n >= 1) {
      ops.showBgLayer(0, ReplayText(c, 0), 0, 0);
    } else if (name == "chara_show" && n >= 3) {
      ops.showCharacter(num(0), ReplayText(c, 1), ReplayText(c, 2), 0);
    } else if (name == "chara_hide" && n >= 1) {
      ops.hideCharacter(num(0), 0);
    } else if (name == "chara_change" && n >= 2) {
      ops.changeCharacter(num(0), ReplayText(c, 1), 0);
    } else if (name == "chara_clear") {
      ops.clearAllVisuals();
    }
  }
}

// Index of the label in the table, or kNoIndex.
std::size_t LabelIndex(const ScenarioScriptEngine& engine, const std::string& label) {
  if (label.empty()) return kNoIndex;
  auto it = engine.labels.find(label);
  return it == engine.labels.end() ? kNoIndex : it->second;
}

// The saved index matched against the (possibly edited) command list.
std::size_t MatchSavedIndex(ScenarioScriptEngine& engine, std::size_t saved, const std::string& label) {
  ResumeRecord record;
  if (!TakeResumeRecord(engine.variables, &record) || saved == 0) return saved;
  std::string how;
  const std::size_t index = ResolveResumeIndex(engine.calls, saved, LabelIndex(engine, label), record, &how);
  DebugLog("[シナリオ実行] 再開位置の照合: " + how + " 保存 " + std::to_string(saved) + " → " +
           std::to_string(index) + "\n");
  return index;
}

ScenarioVarMap ToVarMap(const std::unordered_map<std::string, int>& vars) {
  return ScenarioVarMap(vars.begin(), vars.end());
}

// The run ends to continue in the request's file.
template <typename Request>
void LeaveForFile(ScenarioScriptEngine& engine, Request& request) {
  engine.crossFileJumpPending = true;
  engine.crossFileScript = request.script;
  engine.crossFileLabel = request.label;
  engine.crossFileVariables = ToVarMap(request.variables);
  engine.crossFileIndex = request.index;
  engine.pendingVisualState = std::move(request.visualState);
}

// Lines that begin with a command's name and are shown as story text, for
// the author: once a line each time the file is prepared, at most 20.
void ReportCommandProse(const std::string& path, const std::vector<std::size_t>& lines) {
  constexpr std::size_t kMostReported = 20;
  for (std::size_t i = 0; i < lines.size() && i < kMostReported; ++i) {
    DebugLog("[シナリオ] [Debug] 命令の名前で始まる行を本文として表示します（引数に引用符の無い全角の文字）: " + path +
             " 行 " + std::to_string(lines[i]) + "。命令なら文字の引数を \"\" で囲んでください\n");
  }
  if (lines.size() > kMostReported) {
    DebugLog("[シナリオ] [Debug] 命令の名前で始まる本文の行: ほかに " + std::to_string(lines.size() - kMostReported) +
             " 行（" + path + "）\n");
  }
}

// The screen cleared for a scene back.
void ClearSceneForBack(ScenarioScriptEngine& engine) {
  HideAllBackgroundLayers();
  ClearAllVisuals();
  Sprite::ClearAll();
  ClearEventCg();
  HideBackground();
  ClearFade();
  ClearMessageWindow();
  ClearNameBoxText();
  SetMessageWindowVisible(false);
  InvalidateMessageWindow();
  if (IsAnyParticleActive()) StopAllParticles();
  ClearSelect();
  engine.choiceTargets.clear();
  engine.selectTimeout = ChoiceTimeoutRecord{};
}

// The run's error text, one line per error: at most kMaxRunErrorLines lines
// and kMaxRunErrorBytes bytes, then one "… N more" line counting the rest,
// so a loop around a failing command cannot grow it without end.
class RunErrorText final {
 public:
  static constexpr std::size_t kMaxRunErrorLines = 1000;
  static constexpr std::size_t kMaxRunErrorBytes = 256 * 1024;

  explicit RunErrorText(std::string& text) : m_text(text) {}
  void Add(std::string_view line) {
    if (m_lines >= kMaxRunErrorLines || m_text.size() + line.size() >= kMaxRunErrorBytes) {
      ++m_dropped;
      return;
    }
    m_text.append(line);
    m_text += '\n';
    ++m_lines;
  }
  /// Adds the count line and drops the last line end.
  void Finish() {
    if (m_dropped > 0) m_text += "… " + std::to_string(m_dropped) + " more";
    if (!m_text.empty() && m_text.back() == '\n') m_text.pop_back();
  }

 private:
  std::string& m_text;
  std::size_t m_lines = 0;
  std::size_t m_dropped = 0;
};


// A run of commands that never waits (a label that jumps to itself) still
// lets the window system and a quit request in: after 2048 commands, or once
// 4 ms have passed (the clock is read every 64 commands), the queued
// messages are dispatched, the keep-alive may draw a frame and a raised quit
// latch (window close, SIGTERM) becomes the script's quit request, which the
// next pass of the loop takes.
class ScenarioBusyCheck final {
 public:
  ScenarioBusyCheck() : m_lastMs(NowMs()) {}
  void AfterCommand() {
    ++m_commands;
    if ((m_commands & 63) != 0) return;
    const std::uint64_t now = NowMs();
    if (m_commands < 2048 && now - m_lastMs < 4) return;
    m_commands = 0;
    m_lastMs = now;
    EnterBlockingSection();
    if (!IsQuitPending() && IsPumpReady()) PumpPendingMessages();
    if (IsQuitPending()) RequestQuit();
    LeaveBlockingSection();
    if (!IsQuitRequested()) KeepAliveIfStalled(50);
  }

 private:
  std::uint64_t m_commands = 0;
  std::uint64_t m_lastMs = 0;
};

// The command line of the log for each call of the run. A call that runs
// again and again (a loop without a wait) is written its first 4 times and
// then at its 8th, 16th, 32nd ... run with the count, so the log stays small.
class ScenarioCommandLog final {
 public:
  void Write(std::size_t index, std::size_t call_count, const std::string& line) {
    if (m_counts.size() < call_count) m_counts.resize(call_count, 0);
    if (index >= m_counts.size()) return;
    const std::uint64_t n = ++m_counts[index];
    if (n <= 4) {
      DebugLog(line + "\n");
    } else if ((n & (n - 1)) == 0) {
      DebugLog(line + "（" + std::to_string(n) + " 回目・その間の同じ行は省きました）\n");
    }
  }

 private:
  std::vector<std::uint64_t> m_counts;
};

// What the parse read as written though an author seldom means it: a call
// whose later bracket stayed open took the following lines in (told as a
// mistake is), and a `)` that closes nothing (a log note, once a run).
void ReportScenarioParseNotes(ScenarioScriptEngine& engine, const std::vector<SimpleScript::ParseNote>& notes) {
  const ExpandedLineMap& map = engine.expandedLineMap;
  for (const SimpleScript::ParseNote& note : notes) {
    const std::size_t line = SourceLineOf(map, note.line);
    if (note.kind == SimpleScript::ParseNote::Kind::kOpenBracket) {
      ReportScenarioMistake(engine, line,
                            "構文の注意: " + SimpleScript::OpenBracketOutcome(note.bracket, SourceLineOf(map, note.openLine),
                                                                           SourceLineOf(map, note.lastLine)),
                            "この文は動きます");
    } else {
      std::string after = "文はそのまま動きます";
      if (note.count > 1) after += "。このファイルにほかに " + std::to_string(note.count - 1) + " か所";
      ReportScenarioMistake(engine, line, "構文の注意: 対応する ( のない ) があります", after, false);
    }
  }
}

}  // namespace

void SetScreenReplayOpsForTesting(const ScreenReplayOps* ops) {
  g_replay_ops = ops != nullptr ? ops : &kServiceReplayOps;
}

bool ScenarioScriptEngine::Execute(std::string text, std::string& errors) {
  errors.clear();
  if (running) {
    errors = "[エラー] ScenarioScriptEngine::Execute 再入をブロック";
    DebugLog("[シナリオ実行] 再入を検出、ブロック\n");
    return false;
  }
  running = true;
  // The run waits inside this call: its frames come from the keep-alive
  // draws, which a ticking main loop would turn away.
  TickingPause ticking_pause;
  SetCurrentScenarioEngine(this);
  SetBattleFxHost(&CurrentScenarioBattleFxHost::Instance());
  ended = false;
  jumpPending = false;
  jumpLabel.clear();
  labels.clear();
  currentIndex = 0;
  currentLabel.clear();
  messageShown = false;
  crossFileJumpPending = false;
  languageSwapPending = false;
  pendingLanguageCalls.clear();
  returnStack.clear();
  selectTimeout = ChoiceTimeoutRecord{};
  DebugLog("[シナリオ実行] 開始 (" + std::to_string(text.size()) + " バイト)\n");
  NotifyScriptBegin(scriptPath);
  RunErrorText error_text(errors);
  LoadMacros();
  tabLedLineFlags.clear();
  mistakeLinesTold.clear();
  std::vector<std::size_t> bom_lines;
  // Each stage's text is freed as soon as the next one stands, so a run
  // holds its parsed calls and no copy of the file.
  std::vector<std::size_t> command_prose;
  std::string prepared =
      PreprocessNovelText(NormalizeScenarioLineEnds(text, &bom_lines), &tabLedLineFlags,
                          IsDebugMode() ? &command_prose : nullptr);
  std::string().swap(text);
  ReportCommandProse(scriptPath, command_prose);
  std::size_t flagged = 0;
  for (std::uint8_t flag : tabLedLineFlags) flagged += flag != 0 ? 1 : 0;
  if (flagged > 0 && IsDebugMode()) {
    DebugLog("[シナリオ実行] 行の頭にタブがあり命令として読んだ行: " + std::to_string(flagged) +
             " 行（動かしたときに知らせます）\n");
  }
  // Nothing of a scenario whose expansion or statements were cut off is run.
  const auto refuse_run = [&](const std::string& error, const std::string& why) {
    error_text.Add(error);
    error_text.Finish();
    DebugLog("[シナリオ実行] " + why + "ので実行しない: " + scriptPath + "\n");
    NotifyScriptEnd(scriptPath);
    calls.clear();
    running = false;
    return false;
  };
  expandedLineMap.clear();
  std::string expand_error;
  std::string expanded = ExpandMacros(prepared, &expandedLineMap, &expand_error);
  std::string().swap(prepared);
  if (!expand_error.empty()) return refuse_run(expand_error, "マクロの展開が大きすぎる");
  SimpleScript::ParseResult parsed = SimpleScript::Parse(expanded);
  std::string().swap(expanded);
  if (parsed.cut) {
    return refuse_run("[行 " + std::to_string(SourceLineOf(expandedLineMap, parsed.errors.back().line)) +
                          "] 構文エラー: " + parsed.errors.back().message,
                      "文と引数が合わせて " + std::to_string(SimpleScript::kMaxParsedParts) + " より多い");
  }
  bool ok = parsed.errors.empty() && bom_lines.empty();
  for (std::size_t line : bom_lines) {
    error_text.Add("[行 " + std::to_string(line) + "] 行の中に BOM（EF BB BF）があります。ファイルの頭のほかには書けません: " +
                   scriptPath);
  }
  for (const SimpleScript::ParseError& error : parsed.errors) {
    const std::size_t line = SourceLineOf(expandedLineMap, error.line);
    error_text.Add("[行 " + std::to_string(line) + "] 構文エラー: " + error.message);
    DebugLog("[シナリオ実行] 構文エラー 行" + std::to_string(line) + ": " + error.message + "\n");
    // The author's line with the file, and the lines a bracket left open
    // took in: they are not run either.
    const std::string swallowed =
        error.openLine == 0 ? std::string()
                            : SimpleScript::OpenBracketOutcome(error.bracket, SourceLineOf(expandedLineMap, error.openLine),
                                                               SourceLineOf(expandedLineMap, error.lastLine));
    ReportScenarioMistake(*this, line, "構文エラー: " + error.message + (swallowed.empty() ? "" : "。" + swallowed),
                          "この行は動きません");
  }
  ReportScenarioParseNotes(*this, parsed.notes);
  calls = std::move(parsed.calls);
  // Every line reported from here on is the author's line, not the line
  // of the text after macro expansion.
  for (SimpleScript::Call& call : calls) call.line = SourceLineOf(expandedLineMap, call.line);
  GetReadLineTable().valid = false;
  DebugLog("[シナリオ実行] 解析完了: " + std::to_string(calls.size()) + " コマンド、" +
           std::to_string(parsed.errors.size()) + " エラー\n");
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (std::string label = LabelOfStatement(calls[i]); !label.empty()) labels[std::move(label)] = i;
  }
  DebugLog("[シナリオ実行] ラベルテーブル: " + std::to_string(labels.size()) + " 件\n");

  const bool resumed = resumePending;
  if (resumePending) {
    resumePending = false;
    variables = resumeVariables;
    const std::size_t target = MatchSavedIndex(*this, resumeIndex, resumeLabel);
    RebuildChoiceLists(target, true);
    if (resumeIndex != 0 && target < calls.size()) {
      DebugLog("[シナリオ実行] QuickResume ジャンプ: コマンドインデックス " + std::to_string(target) + " へ (ラベル " +
               Quoted(resumeLabel) + ")\n");
      currentIndex = target;
      if (!resumeLabel.empty()) currentLabel = resumeLabel;
    } else if (!resumeLabel.empty()) {
      auto it = labels.find(resumeLabel);
      if (it == labels.end()) {
        DebugLog("[シナリオ実行] QuickResume ジャンプ失敗: ラベル " + Quoted(resumeLabel) + " が見つかりません\n");
        ReportJumpOriginMistake(*this, "jump failed: label not found: " + resumeLabel,
                                LogExcerpt(scriptPath, 80) + " を先頭から始めます");
      } else {
        DebugLog("[シナリオ実行] QuickResume ジャンプ: ラベル " + Quoted(resumeLabel) + " へ (フォールバック)\n");
        currentIndex = it->second;
        currentLabel = resumeLabel;
      }
    }
    resumeLabel.clear();
    resumeVariables.clear();
    resumeIndex = 0;
    jumpOriginPath.clear();
    jumpOriginLine = 0;
    ReshowSavedModels();
    ReshowSavedShapeEffects();
    ReshowSavedSceneTransition();
  }

  const bool from_start_line = startLine != 0;
  if (startLine != 0) {
    const std::size_t line = startLine;
    startLine = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const std::size_t source = calls[i].line;
      if (source != 0 && source >= line) {
        currentIndex = i;
        DebugLog("[シナリオ実行] 開始行 " + std::to_string(line) + " → コマンド " + std::to_string(i) +
                 " (ソース行 " + std::to_string(source) + ")\n");
        break;
      }
    }
    if (currentIndex > 0) ReplayScreen(calls, currentIndex);
  }
  if (sceneBackAcrossFiles && sceneJumpPending) {
    DebugLog("[シナリオ実行] 別ファイルへのシーン戻り: 先頭の印は積まない\n");
  } else {
    PushSceneBackPoint(*this, currentIndex, !sceneJumpPending);
  }
  sceneBackAcrossFiles = false;
  if (!sceneJumpPending) pendingVisualState.clear();
  if (!resumed && !from_start_line && currentIndex == 0) AutoSnapshotAtLabel(scriptPath, std::string(), variables);
  RestoreTextAfterLoad(currentIndex, true);
  // A 2D game saved during a conversation is built again before the story
  // goes on: its stage script runs once more and its first run restores.
  Game2DHost& game2d = Game2DHost::Instance();
  if (game2d.HasPendingResume()) {
    game2d.SetStagePredicate([](const std::string& path) {
      std::string stage_text;
      return LoadScriptFileText(path, stage_text) && stage_text.find("Game2D.begin") != std::string::npos;
    });
    game2d.RebuildFromSave([](const std::string& path) { return RunScriptFile(path.c_str()); });
  }

  ScenarioBusyCheck busy_check;
  ScenarioCommandLog command_log;
  while (currentIndex < calls.size()) {
    if (ended) break;
    if (IsQuitRequested()) {
      DebugLog("[シナリオ実行] 終了要求を検出、実行ループを終了\n");
      break;
    }
    if (IsSceneBackRequested()) {
      SceneBackRequest request = TakeSceneBackRequest();
      DebugLog("[シナリオ実行] シーンバック: label=" + Quoted(request.label) + " index=" +
               std::to_string(request.index) + " visual=" + std::to_string(request.visualState.size()) + "B\n");
      if (!request.script.empty() && request.script != scriptPath) {
        ClearSceneForBack(*this);
        LeaveForFile(*this, request);
        sceneBackAcrossFiles = true;
        break;
      }
      auto it = labels.find(request.label);
      const bool by_index = request.index != 0 && request.index < calls.size();
      if (!by_index && !request.label.empty() && it == labels.end()) {
        // Nothing to go back to: keep the screen and its choices as they are.
        DebugLog("[シナリオ実行] シーンバック失敗: ラベル " + Quoted(request.label) +
                 " が見つかりません（画面はそのまま）\n");
      } else {
        ClearSceneForBack(*this);
        variables = ToVarMap(request.variables);
        currentIndex = by_index ? request.index : (it != labels.end() ? it->second : 0);
        currentLabel = request.label;
        returnStack.clear();
        for (std::size_t entry : request.gosubStack) {
          if (entry < calls.size()) returnStack.push_back(entry);
        }
        RebuildChoiceLists(by_index ? request.index : 0, false);
        RestoreScreen(request.visualState, "シーンバック");
        continue;
      }
    }
    if (IsBacklogJumpRequested()) {
      BacklogJumpRequest request = TakeBacklogJumpRequest();
      DebugLog("[シナリオ実行] BacklogUI シーンジャンプ要求: script=" + Quoted(request.script) + " label=" +
               Quoted(request.label) + " index=" + std::to_string(request.index) + "\n");
      if (!request.script.empty() && request.script != scriptPath) {
        DebugLog("[シナリオ実行] クロスファイルジャンプ: " + scriptPath + " → " + request.script + "\n");
        LeaveForFile(*this, request);
        SetMessageWindowVisible(false);
        InvalidateMessageWindow();
        ClearFade();
        break;
      }
      sceneJumpPending = true;
      sceneJumpLabel = request.label;
      sceneJumpVariables = ToVarMap(request.variables);
      sceneJumpIndex = request.index;
      pendingVisualState = std::move(request.visualState);
    }
    if (sceneJumpPending) {
      sceneJumpPending = false;
      auto it = labels.find(sceneJumpLabel);
      if (it != labels.end()) {
        DebugLog("[シナリオ実行] シーンジャンプ: ラベル " + Quoted(sceneJumpLabel) + " へ\n");
        variables = sceneJumpVariables;
        const std::size_t matched = MatchSavedIndex(*this, sceneJumpIndex, sceneJumpLabel);
        const bool use_index = sceneJumpIndex != 0 && matched < calls.size();
        currentIndex = use_index ? matched : it->second;
        currentLabel = sceneJumpLabel;
        returnStack.clear();
        RebuildChoiceLists(use_index ? matched : 0, false);
        RestoreScreen(pendingVisualState, "シーンジャンプ");
        pendingVisualState.clear();
        SetMessageWindowVisible(false);
        InvalidateMessageWindow();
        ClearFade();
        continue;
      }
      DebugLog("[シナリオ実行] シーンジャンプ失敗: ラベル " + Quoted(sceneJumpLabel) + " が見つかりません\n");
    }
    if (languageSwapPending) {
      languageSwapPending = false;
      if (pendingLanguageCalls.size() == calls.size()) {
        calls = std::move(pendingLanguageCalls);
        tabLedLineFlags.clear();
        GetReadLineTable().valid = false;
        DebugLog("[多言語] 動いているシナリオを今の言語の台本へ入れ替えた\n");
      }
      pendingLanguageCalls.clear();
    }

    PreloadAhead(calls, currentIndex, scriptPath, [this](const std::string& file, std::string& text) {
      return scenarioFileResolver && scenarioFileResolver(file, GetOverlayDir(), text);
    });
    const SimpleScript::Call call = calls[currentIndex];
    std::string result;
    jumpPending = false;
    command_log.Write(currentIndex, calls.size(),
                      "[シナリオ] コマンド[" + std::to_string(currentIndex) + "] " + CallName(call) + " (行 " +
                          std::to_string(call.line) + ")");
    if (IsDebugMode()) {
      const std::size_t source = call.line;
      if (source < tabLedLineFlags.size() && tabLedLineFlags[source] != 0) {
        const std::string name = CallName(call);
        DebugLog("[シナリオ] [Debug] 行の頭にタブがある行が命令として動きました: " + name + "（" + scriptPath +
                 " 行 " + std::to_string(source) + "）。本文なら命令の名前で始めない・命令ならタブを外してください\n");
        ShowNotify("[Debug] タブの行が命令に: " + name + "（行 " + std::to_string(source) + "）");
      }
    }
    if (IsDebugToolsReady()) {
      std::vector<std::string> traced;
      for (std::size_t i = 0; i < call.args.size() && i < kDebugToolsMaxCommandArgs; ++i) {
        traced.push_back(call.args[i].text);
      }
      NotifyBeforeCommand(scriptPath, call.method, call.object, traced, call.line, currentIndex);
    }
    RecordResumePoint(variables, calls, currentIndex, LabelIndex(*this, currentLabel));
    if (HandleCommand(call, result)) {
      if (call.object.empty()) {
        const std::string name = AsciiToLower(call.method);
        if (IsAnimeMotionCommand(name) || IsParticleCommand(name) || IsModelLayerCommand(name)) {
          JournalModelCommand(call, name, result);
        } else if (IsFxCommand(name)) {
          RecordFxCommand(GetFxRecordState().live, RecordedCommandOf(call, name));
        }
      }
      result.clear();
    } else {
      ok = false;
      if (IsDebugMode() && result.size() >= 8 && result.find("requires") != std::string::npos) {
        DebugLog("[シナリオ] 引数が足りない命令: " + call.method + " (" + scriptPath + " 行 " +
                 std::to_string(call.line) + ") " + result + "\n");
        ShowNotify("[Debug] 引数が足りない命令: " + call.method + "（" + scriptPath + " 行 " +
                   std::to_string(call.line) + "）");
      }
    }
    if (!result.empty()) error_text.Add(result);
    if (GetSkipMode() && skipCancelRequested) {
      SetSkipMode(false);
      skipCancelRequested = false;
      DebugLog("[シナリオ実行] コマンド間入力によりスキップモード解除\n");
      RenderMessageWindowImage(true);
    }
    if (jumpPending) {
      auto it = labels.find(jumpLabel);
      jumpPending = false;
      if (it != labels.end()) {
        currentIndex = it->second;
      } else {
        error_text.Add("[Error] Label not found: " + jumpLabel);
        ReportScenarioMistake(*this, call.line, "Label not found: " + jumpLabel, "次の行へ進みます");
        ok = false;
        ++currentIndex;
      }
    } else {
      ++currentIndex;
    }
    busy_check.AfterCommand();
  }

  if (!ended && !sceneJumpPending && !crossFileJumpPending && !jumpPending && !IsQuitRequested() &&
      !calls.empty() && currentIndex >= calls.size()) {
    DebugLog("[シナリオ実行] 最終行に到達 — シナリオ終了として扱う\n");
    ClearMessageWindow();
    SetMessageWindowVisible(false);
    StopMovie();
    ended = true;
  }
  DebugLog("[シナリオ実行] ループ終了 インデックス=" + std::to_string(currentIndex) + "/" +
           std::to_string(calls.size()) + " 終了=" + (ended ? "はい" : "いいえ") + " 結果=" +
           (ok ? "成功" : "失敗") + "\n");
  error_text.Finish();
  NotifyScriptEnd(scriptPath);
  calls.clear();
  running = false;
  return ok;
}

}  // namespace torvex
