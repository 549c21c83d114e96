#include "runtime/scenario/scenario_restore.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/text.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/localization.h"
#include "runtime/genres/game_state_tags.h"
#include "runtime/plugins/path_forms.h"
#include "runtime/save/visual_state_services.h"
#include "runtime/scenario/display_journal.h"
#include "runtime/scenario/novel_text.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_ui.h"
#include "runtime/screens/rating_settings.h"
#include "runtime/script/system_script_debug_log.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

// Runs one call as part of a replay; its result goes nowhere.
bool RunQuietly(ScenarioScriptEngine& engine, const SimpleScript::Call& call, std::string* result = nullptr) {
  std::string scratch;
  const bool ok = engine.HandleCommand(call, scratch);
  if (result != nullptr) *result = scratch;
  return ok;
}

bool IsGateCommand(const SimpleScript::Call& call) {
  const std::string name = AsciiToLower(call.method);
  return name == "sysscript" || name == "gs_get";
}

std::string ExpandGameStateTagsIfAny(const std::string& text) {
  return text.size() >= 4 && text.find("<gs=") != std::string::npos ? ExpandGameStateTags(text, true) : text;
}

std::string PrepareDisplayText(const std::string& text) {
  return ApplyRatingAlternatives(ExpandPlayerNameTags(ExpandGameStateTagsIfAny(text)));
}

SimpleScript::Call CallOf(const JournalEntry& entry) {
  SimpleScript::Call call;
  call.method = entry.name;
  for (std::size_t i = 0; i < entry.args.size(); ++i) {
    ScriptArg arg;
    arg.text = entry.args[i];
    arg.raw = entry.args[i];
    arg.quoted = i < entry.quoted.size() && entry.quoted[i];
    call.args.push_back(std::move(arg));
  }
  return call;
}

// The new id after "-> " in a create command's result, or from its variable.
std::int32_t CreatedId(const ScenarioVarMap& vars, const std::vector<std::string>& args, const std::string& result) {
  if (args.size() >= 2) {
    auto it = vars.find(args[1]);
    if (it != vars.end() && it->second > 0) return it->second;
  }
  if (result.size() > 2) {
    const std::size_t at = result.find("-> ");
    if (at != std::string::npos) return static_cast<std::int32_t>(std::atol(result.c_str() + at + 3));
  }
  return 0;
}

// The name box shows the name, or is emptied for an empty one.
void ShowName(const std::string& name) {
  if (name.empty()) {
    ClearNameBoxText();
  } else {
    SetNameBoxText(name);
  }
}

}  // namespace

bool& ReevaluateChoicesOnLoad() {
  static bool on = false;
  return on;
}

bool IsChoiceReplayCommand(const SimpleScript::Call& call) {
  const std::string name = AsciiToLower(call.method);
  return name == "select_clear" || name == "select_add" || name == "select_timeout" || name == "select_layout" ||
         name == "if_block" || name == "elif_block" || name == "else_block" || name == "endif_block";
}

std::size_t FindCommandByHash(const std::vector<SimpleScript::Call>& calls, std::size_t index,
                              std::int32_t fingerprint, const std::string& name) {
  auto match = [&](std::size_t i) {
    return AsciiToLower(calls[i].method) == name && HashCommand(calls[i]) == fingerprint;
  };
  for (std::size_t i = std::min(index, calls.size()); i-- > 0;) {
    if (match(i)) return i;
  }
  for (std::size_t i = index + 1; i < calls.size(); ++i) {
    if (match(i)) return i;
  }
  return kNoIndex;
}

bool FindRecordedChoiceCommands(const std::vector<SimpleScript::Call>& calls, std::size_t index,
                                const ChoiceRecord& record, std::vector<std::size_t>* out) {
  auto add = [&](std::int32_t fingerprint, const char* name) {
    const std::size_t at = FindCommandByHash(calls, index, fingerprint, name);
    if (at == kNoIndex) return false;
    out->push_back(at);
    return true;
  };
  if (record.hasLayout && !add(record.layout, "select_layout")) return false;
  if (record.hasTimeout && !add(record.timeout, "select_timeout")) return false;
  for (std::int32_t fingerprint : record.adds) {
    if (!add(fingerprint, "select_add")) return false;
  }
  return true;
}

ChoiceGates FindChoiceGates(const std::vector<SimpleScript::Call>& calls, std::size_t a,
                            const std::vector<std::size_t>& recorded) {
  ChoiceGates out;
  if (a == 0 || a >= calls.size()) return out;
  const std::size_t b = FindChoiceBlockStart(calls, a);
  if (b == kNoIndex || b >= a) return out;
  for (std::size_t r : recorded) {
    if (r < b || r >= a) return out;
  }
  bool conditions = false;
  std::size_t last_clear = kNoIndex;
  std::size_t first_add = kNoIndex;
  for (std::size_t i = b; i < a; ++i) {
    const std::string name = AsciiToLower(calls[i].method);
    if (name == "if_block" || name == "elif_block") conditions = true;
    if (name == "select_clear") last_clear = i;
    if (name == "select_add" && first_add == kNoIndex) first_add = i;
  }
  const std::size_t first = last_clear != kNoIndex ? last_clear : first_add;
  if (first == kNoIndex) return out;
  std::vector<std::size_t> gates;
  bool blocked = false;
  for (std::size_t i = b; i < first; ++i) {
    const std::string name = AsciiToLower(calls[i].method);
    if (name == "if_block" || name == "elif_block" || name == "else_block") blocked = true;
  }
  if (!blocked) {
    for (std::size_t i = b; i-- > 0 && gates.size() < 16;) {
      if (!IsGateCommand(calls[i])) break;
      gates.insert(gates.begin(), i);
    }
  }
  if (conditions || !gates.empty()) {
    out.start = b;
    out.gates = std::move(gates);
  }
  return out;
}

void ScenarioScriptEngine::RebuildChoiceLists(std::size_t a, bool reevaluate) {
  ChoiceRecord record = TakeChoiceRecord(variables);
  ScenarioUi().clearSelect();
  choiceTargets.clear();
  selectTimeout = ChoiceTimeoutRecord{};
  if (a == 0 || a >= calls.size()) return;
  std::vector<std::size_t> replay;
  std::size_t block_start = kNoIndex;
  const bool has_record = record.hasLayout || record.hasTimeout || !record.adds.empty();
  if (!has_record || !FindRecordedChoiceCommands(calls, a, record, &replay)) {
    replay.clear();
    block_start = FindChoiceBlockStart(calls, a);
  }
  if (replay.empty() && block_start == kNoIndex) return;
  const std::size_t saved_index = currentIndex;
  auto replay_block = [this, a](std::size_t from) {
    for (std::size_t i = from; i < a;) {
      currentIndex = i;
      if (IsChoiceReplayCommand(calls[i])) RunQuietly(*this, calls[i]);
      i = currentIndex + 1;
    }
  };
  if (reevaluate && ReevaluateChoicesOnLoad()) {
    const ChoiceGates gates = FindChoiceGates(calls, a, replay);
    if (gates.start != kNoIndex) {
      for (std::size_t g : gates.gates) {
        currentIndex = g;
        RunQuietly(*this, calls[g]);
      }
      replay_block(gates.start);
      DebugLog("[シナリオ実行] 選択肢の一覧を今の値で決め直した: 行 " + std::to_string(gates.start) + " から（ゲートの行 " +
               std::to_string(gates.gates.size()) + "）\n");
      currentIndex = saved_index;
      return;
    }
    DebugLog("[シナリオ実行] 選択肢の決め直し: 条件の無い一覧・まとまりの外の一覧なので保存した時のまま\n");
  }
  if (!replay.empty()) {
    for (std::size_t i : replay) {
      currentIndex = i;
      RunQuietly(*this, calls[i]);
    }
    DebugLog("[シナリオ実行] 選択肢の一覧を控えから積み直し: " + std::to_string(replay.size()) + " 行\n");
  } else {
    replay_block(block_start);
    DebugLog("[シナリオ実行] 選択肢の一覧を行 " + std::to_string(block_start) + " から積み直し（控えなし）\n");
  }
  currentIndex = saved_index;
}

void ScenarioScriptEngine::RestoreScreen(const std::vector<std::uint8_t>& blob, const std::string& reason) {
  if (blob.empty()) {
    DebugLog("[シナリオ実行] " + reason + ": 画面の控えなし\n");
    return;
  }
  const bool auto_mode = GetAutoMode();
  const bool skip_mode = GetSkipMode();
  const bool ok = VisualState::Deserialize(blob);
  SetAutoMode(auto_mode);
  SetSkipMode(skip_mode);
  SetMessageWindowVisible(false);
  InvalidateMessageWindow();
  ClearFade();
  DebugLog("[シナリオ実行] " + reason + ": 画面復元 " + std::to_string(blob.size()) + "バイト " +
           (ok ? "成功" : "失敗") + "\n");
  RestoreTextAfterLoad(currentIndex, false);
}

// ---- display journals ----

void ScenarioScriptEngine::JournalModelCommand(const SimpleScript::Call& call, const std::string& name,
                                               const std::string& result) {
  JournalEntry entry;
  entry.name = name;
  for (const ScriptArg& arg : call.args) {
    entry.args.push_back(arg.text);
    entry.quoted.push_back(arg.quoted);
  }
  ModelJournal& journal = GetAnimeMotionState();
  if (IsParticleCommand(name)) {
    journal.RecordParticle(entry);
    return;
  }
  if (IsModelLayerCommand(name)) {
    journal.RecordModelLayer(entry);
    return;
  }
  std::int32_t handle = call.args.empty() ? 0 : call.args[0].ToInt(0);
  if (handle == 0 && !call.args.empty()) {
    auto it = variables.find(call.args[0].text);
    if (it != variables.end()) handle = it->second;
  }
  std::int32_t created = 0;
  if (name == "animecreate" || name == "motioncreate") created = CreatedId(variables, entry.args, result);
  journal.RecordAnimeMotion(entry, handle, created);
}

std::string ScenarioScriptEngine::ReplayJournalEntry(const JournalEntry& entry) {
  // A save names its commands; only the journaled families are run again.
  if (!IsAnimeMotionCommand(entry.name) && !IsParticleCommand(entry.name) && !IsModelLayerCommand(entry.name)) {
    DebugLog("[シナリオ実行] モデルの控えに無い種類の命令は出し直しません: " + entry.name + "\n");
    return std::string();
  }
  const SimpleScript::Call call = CallOf(entry);
  std::string result;
  if (!RunQuietly(*this, call, &result)) {
    DebugLog("[シナリオ実行] モデルを出し直せませんでした: " + entry.name + " " + result + "\n");
    return std::string();
  }
  JournalModelCommand(call, entry.name, result);
  return result;
}

void ScenarioScriptEngine::ReshowSavedModels() {
  ModelJournalState saved;
  if (!GetAnimeMotionState().TakePending(&saved)) return;
  DebugLog("[シナリオ実行] セーブのモデルを出し直す: モデル " + std::to_string(saved.loads.size()) + "・インスタンス " +
           std::to_string(saved.instances.size()) + "\n");
  if (!saved.animeLayer.name.empty()) ReplayJournalEntry(saved.animeLayer);
  if (!saved.motionLayer.name.empty()) ReplayJournalEntry(saved.motionLayer);
  for (const JournalEntry& load : saved.loads) ReplayJournalEntry(load);
  for (const ModelInstance& instance : saved.instances) {
    const std::string result = ReplayJournalEntry(instance.create);
    const std::int32_t n = CreatedId(variables, instance.create.args, result);
    if (n <= 0) continue;
    const std::string old_id = std::to_string(instance.id);
    for (const auto& [key, sub] : instance.subs) {
      JournalEntry entry = sub;
      if (!entry.args.empty() && instance.id > 0 && entry.args[0] == old_id) entry.args[0] = std::to_string(n);
      ReplayJournalEntry(entry);
    }
  }
  auto replay_pair = [this](const JournalEntry& load, const JournalEntry& play) {
    if (play.name.empty()) return;
    if (play.name == "particle_play" && !load.name.empty()) ReplayJournalEntry(load);
    ReplayJournalEntry(play);
  };
  replay_pair(saved.particleLoad, saved.particle);
  for (const ParticleSlot& slot : saved.particleSlots) replay_pair(slot.load, slot.play);
}

void ScenarioScriptEngine::ReshowSavedShapeEffects() {
  ShapeEffectJournalState saved;
  if (!GetShapeEffectJournal().TakePending(&saved)) return;
  DebugLog("[シナリオ実行] セーブの図形の演出を出し直す: " + std::to_string(saved.items.size()) + " 個\n");
  std::vector<JournalEntry> list;
  if (!saved.design.name.empty()) list.push_back(saved.design);
  for (const ShapeEffectItem& item : saved.items) list.insert(list.end(), item.commands.begin(), item.commands.end());
  for (const JournalEntry& entry : list) {
    if (!IsShapeEffectCommand(entry.name)) {
      DebugLog("[シナリオ実行] 図形の演出の控えに無い種類の命令は出し直しません: " + entry.name + "\n");
      continue;
    }
    std::string result;
    if (RunQuietly(*this, CallOf(entry), &result)) {
      GetShapeEffectJournal().Record(entry);
    } else {
      DebugLog("[シナリオ実行] 図形の演出を出し直せませんでした: " + entry.name + " " + result + "\n");
    }
  }
}

// ---- text restore and language swap ----

PendingTextRecord& PendingTextRecordSlot() {
  static PendingTextRecord record;
  return record;
}

bool& PendingTextRecordMark() {
  static bool pending = false;
  return pending;
}

bool TakePendingTextRecord(PendingTextRecord* out) {
  if (!PendingTextRecordMark()) return false;
  *out = PendingTextRecordSlot();
  PendingTextRecordSlot() = PendingTextRecord{};
  PendingTextRecordMark() = false;
  return true;
}

int ClassifyTextCommand(const std::string& m, bool has_object) {
  if (has_object) return 4;
  if (m == "message") return 1;
  if (m == "name") return 2;
  if (m == "msgshow") return 3;
  if (m == "msghide" || m == "msgclear" || m == "sysscript" || m == "showtext" || m.compare(0, 3, "nvl") == 0) {
    return 4;
  }
  static const char* const kFlow[] = {"label", "jump", "goto", "gosub", "return", "call", "if", "elif", "else",
                                      "endif", "if_block", "elif_block", "else_block", "endif_block", "select",
                                      "choice", "select_view", "select_show", "end", "exit", "randomjump"};
  if (m.empty() || m.front() == '*' || m.front() == '#') return 5;
  for (const char* name : kFlow) {
    if (m == name) return 5;
  }
  return 0;
}

std::vector<TextEntry> ScenarioScriptEngine::BuildTextTable(const std::vector<SimpleScript::Call>& list) {
  std::vector<TextEntry> table;
  table.reserve(list.size());
  for (const SimpleScript::Call& call : list) {
    TextEntry entry;
    const std::string method = AsciiToLower(call.method);
    entry.key = call.object.empty() ? method : AsciiToLower(call.object) + "." + method;
    entry.kind = ClassifyTextCommand(method, !call.object.empty());
    if (entry.kind == 1) {
      entry.text = call.args.empty() ? std::string() : PrepareDisplayText(call.args[0].text);
    } else if (entry.kind == 2) {
      std::string name;
      for (std::size_t i = 0; i < call.args.size(); ++i) name += (i == 0 ? "" : " ") + call.args[i].text;
      entry.text = ExpandPlayerNameTags(ExpandGameStateTagsIfAny(name));
    } else if (call.object.empty() && !call.method.empty() && !IsBuiltinCommandName(method)) {
      bool non_ascii = ContainsNonAscii(call.method);
      for (const ScriptArg& arg : call.args) non_ascii = non_ascii || ContainsNonAscii(arg.text);
      if (non_ascii) {
        std::string text = call.method;
        for (const ScriptArg& arg : call.args) text += " " + arg.text;
        entry.kind = 1;
        entry.key = "message";
        entry.text = PrepareDisplayText(text);
      }
    }
    table.push_back(std::move(entry));
  }
  return table;
}

std::string StripTextTags(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      const std::size_t close = text.find('>', i);
      if (close == std::string::npos) break;
      i = close;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

int FindTextEntry(const std::vector<TextEntry>& table, std::size_t a, int kind, const std::string& needle,
                  std::size_t window) {
  if (table.empty() || needle.empty()) return -1;
  const std::string bare = StripTextTags(needle);
  for (int pass = 1; pass <= 3; ++pass) {
    if (pass > 1 && bare.empty()) break;
    std::size_t seen = 0;
    for (std::size_t i = std::min(a, table.size() - 1) + 1; i-- > 0 && seen < window; ++seen) {
      const TextEntry& e = table[i];
      if (e.kind != kind) continue;
      bool match = false;
      if (pass == 1) {
        match = e.text == needle;
      } else {
        const std::string other = StripTextTags(e.text);
        match = pass == 2 ? other == bare : (bare.size() < other.size() && other.compare(0, bare.size(), bare) == 0);
      }
      if (match) return static_cast<int>(i);
    }
  }
  return -1;
}

bool SameCommandKeys(const std::vector<TextEntry>& a, const std::vector<TextEntry>& b) {
  if (a.empty() || a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].key != b[i].key) return false;
  }
  return true;
}

std::string BuildMessageText(const SimpleScript::Call& call) {
  std::string text;
  if (call.object.empty() && EqualsNoCase(call.method, "message")) {
    text = call.args.empty() ? std::string() : call.args[0].text;
  } else {
    text = call.method;
    for (const ScriptArg& arg : call.args) text += " " + arg.text;
  }
  return ApplyTextFilters(text);
}

bool IsUsableOverlayFolder(const std::string& folder) { return folder.empty() || IsSafeRelativePath(folder); }

void ScenarioScriptEngine::RestoreTextAfterLoad(std::size_t index, bool at_resume) {
  PendingTextRecord record;
  if (!TakePendingTextRecord(&record) || calls.empty()) return;
  if (index >= calls.size()) index = calls.size() - 1;
  const std::vector<TextEntry> table = BuildTextTable(calls);
  const int k = table[index].kind;
  const std::size_t from = index == 0 ? 0 : index - 1;
  const std::string current_language = GetLocalization().CurrentLanguage();
  const std::string current_overlay = GetOverlayDir();
  if (record.hasLanguage && (record.language != current_language || record.overlayFolder != current_overlay)) {
    std::string text;
    // The folder comes from the save: only a relative path inside the game
    // reaches the resolver.
    if (!IsUsableOverlayFolder(record.overlayFolder)) {
      DebugLog("[多言語] 言語の違うセーブ: 使えない上書きフォルダなので出し直さない\n");
    } else if (scenarioFileResolver && scenarioFileResolver(scriptPath, record.overlayFolder, text)) {
      const std::vector<TextEntry> other = BuildTextTable(ParseScenarioText(text));
      if (SameCommandKeys(other, table)) {
        std::string line = "[多言語] 言語の違うセーブ（" + record.language + " → " + current_language + "）:";
        if (!record.name.empty()) {
          const int r = FindTextEntry(other, from, 2, record.name, 512);
          if (r >= 0) {
            ShowName(table[static_cast<std::size_t>(r)].text);
            line += " 名前=" + std::to_string(r);
          }
        }
        if (at_resume && k != 1 && !record.body.empty() && !IsNvlMode()) {
          const int t = FindTextEntry(other, from, 1, record.body, 512);
          if (t >= 0) {
            SetMessageText(BuildMessageText(calls[static_cast<std::size_t>(t)]));
            CompleteMessageText();
            InvalidateMessageWindow();
            line += " 本文=" + std::to_string(t);
          }
        }
        DebugLog(line + "\n");
      } else {
        DebugLog("[多言語] 言語の違うセーブ: 2 つの言語の台本の命令の並びが違うので出し直さない\n");
      }
      if (at_resume) {
        const int n = ConvertBacklogLanguage(record.overlayFolder, current_overlay);
        DebugLog("[多言語] バックログを今の言語へ: " + std::to_string(n) + " 行\n");
      }
    }
  }
  if (at_resume && k != 1 && record.windowVisible && GetDisplayedMessageText().empty() && !IsNvlMode() &&
      !record.body.empty()) {
    const int u = FindTextEntry(table, from, 1, record.body, 512);
    SetMessageText(u >= 0 ? BuildMessageText(calls[static_cast<std::size_t>(u)]) : record.body);
    CompleteMessageText();
    InvalidateMessageWindow();
    DebugLog("[シナリオ実行] 再開の位置の前の本文を出し直す（行 " + std::to_string(u) + "）\n");
  }
  if (at_resume && !record.hasLanguage && !record.windowVisible && k != 1 && !IsNvlMode() &&
      !IsMessageWindowVisible()) {
    for (std::size_t step = 0; step < 64 && step < index; ++step) {
      const std::size_t u = index - 1 - step;
      const int kind = table[u].kind;
      if (kind == 1 || kind == 3) {
        if (kind == 1) {
          SetMessageText(BuildMessageText(calls[u]));
          CompleteMessageText();
        }
        SetMessageWindowVisible(true);
        InvalidateMessageWindow();
        DebugLog("[シナリオ実行] 古いセーブの隠れた枠を出す（本文の行 " + std::string(kind == 1 ? std::to_string(u) : "-1") +
                 "）\n");
        return;
      }
      if (kind == 4 || kind == 5) break;
    }
    DebugLog("[シナリオ実行] 古いセーブの隠れた枠: 手前に本文が見つからないので隠したまま\n");
  }
}

void ScenarioScriptEngine::OnLanguageChanged(const std::string& old_folder, const std::string& new_folder) {
  std::string text;
  if (!running || calls.empty() || !scenarioFileResolver || scriptPath.empty() ||
      !scenarioFileResolver(scriptPath, new_folder, text)) {
    return;
  }
  std::vector<SimpleScript::Call> new_calls = ParseScenarioText(text);
  const std::vector<TextEntry> cur = BuildTextTable(languageSwapPending ? pendingLanguageCalls : calls);
  const std::vector<TextEntry> next = BuildTextTable(new_calls);
  const int n = ConvertBacklogLanguage(old_folder, new_folder);
  if (!SameCommandKeys(cur, next)) {
    DebugLog("[多言語] 言語を変えた: 台本の命令の並びが違うので、動いているシナリオは次にファイルを読むまで前の言語（バックログ " +
             std::to_string(n) + " 行）\n");
    return;
  }
  const std::size_t p = currentIndex < cur.size() ? currentIndex : cur.size() - 1;
  std::string line = "[多言語] 言語を変えた: シナリオを入れ替える（バックログ " + std::to_string(n) + " 行";
  const std::string speaker = GetSpeakerName();
  if (!speaker.empty()) {
    const int f = FindTextEntry(cur, p, 2, speaker, 512);
    if (f >= 0) {
      ShowName(next[static_cast<std::size_t>(f)].text);
      line += " 名前=" + std::to_string(f);
    }
  }
  const std::string shown = GetDisplayedMessageText();
  if (!shown.empty() && !IsNvlMode()) {
    const int f = FindTextEntry(cur, p, 1, shown, 512);
    if (f >= 0) {
      SetMessageText(BuildMessageText(new_calls[static_cast<std::size_t>(f)]));
      CompleteMessageText();
      line += " 本文=" + std::to_string(f);
    }
  }
  DebugLog(line + "）\n");
  pendingLanguageCalls = std::move(new_calls);
  languageSwapPending = true;
}

int ScenarioScriptEngine::ConvertBacklogLanguage(const std::string& from, const std::string& to) {
  if (!scenarioFileResolver || from == to || GetBacklogCount() <= 0) return 0;
  if (!IsUsableOverlayFolder(from) || !IsUsableOverlayFolder(to)) return 0;
  struct Cached {
    bool same = false;
    std::vector<SimpleScript::Call> callsTo;
    std::vector<TextEntry> tableFrom;
    std::vector<TextEntry> tableTo;
  };
  std::map<std::string, Cached> cache;
  int count = 0;
  const int entries = GetBacklogCount();
  for (int i = 0; i < entries; ++i) {
    const std::string path = GetBacklogScriptPath(i);
    // Backlog paths come from saves: only relative paths inside the game.
    if (path.empty() || !IsSafeRelativePath(path)) continue;
    auto it = cache.find(path);
    if (it == cache.end()) {
      Cached c;
      std::string text_from;
      std::string text_to;
      if (scenarioFileResolver(path, from, text_from) && scenarioFileResolver(path, to, text_to)) {
        c.callsTo = ParseScenarioText(text_to);
        c.tableFrom = BuildTextTable(ParseScenarioText(text_from));
        c.tableTo = BuildTextTable(c.callsTo);
        c.same = SameCommandKeys(c.tableFrom, c.tableTo);
      }
      it = cache.emplace(path, std::move(c)).first;
    }
    const Cached& c = it->second;
    if (!c.same) continue;
    const int h = FindTextEntry(c.tableFrom, GetBacklogCommandIndex(i), 1, GetBacklogText(i), 8);
    if (h < 0) continue;
    const std::string new_text = BuildMessageText(c.callsTo[static_cast<std::size_t>(h)]);
    const std::string old_speaker = GetBacklogSpeaker(i);
    std::string new_speaker = old_speaker;
    if (!old_speaker.empty()) {
      const int s = FindTextEntry(c.tableFrom, static_cast<std::size_t>(h), 2, old_speaker, 512);
      if (s >= 0) new_speaker = c.tableTo[static_cast<std::size_t>(s)].text;
    }
    if (new_text != GetBacklogText(i) || new_speaker != old_speaker) {
      SetBacklogSpeakerAndText(i, new_speaker, new_text);
      ++count;
    }
  }
  return count;
}

}  // namespace torvex
