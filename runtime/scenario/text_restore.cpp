// The message text after a load and the language swap: texts of one
// language's scenario mapped onto another's through their command tables.
#include <map>

#include "runtime/api/api_host_settings.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/localization.h"
#include "runtime/effects/text_emotes.h"
#include "runtime/genres/game_state_tags.h"
#include "runtime/storage/path_forms.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/scenario/novel_text.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/screens/rating_settings.h"
#include "runtime/text/message_window_services.h"
#include "platform/text.h"
#include "runtime/scenario/scenario_private.h"
#include "runtime/scenario/scenario_restore.h"
#include "runtime/core/debug_log.h"

namespace torvex {
namespace {

// Text without the "<gs=" marker comes back unchanged, so the expander runs only where there is a
// tag for it.
std::string ExpandGameStateTagsIfAny(const std::string& text) {
  return text.size() >= 4 && text.find("<gs=") != std::string::npos ? ExpandGameStateTags(text, true) : text;
}

// The passes nest from the inside out: game state tags, then player names, then the rating filter.
// What one pass inserts is still seen by the next, so changing the order changes the texts that
// FindTextEntry compares.
std::string PrepareDisplayText(const std::string& text) {
  return FilterRatingTags(ExpandPlayerNameTags(ExpandGameStateTagsIfAny(text)));
}

// The name box shows the name, or is emptied for an empty one.
void ShowName(const std::string& name) {
  // An empty name takes the clearing call, so a blank name entry in the script also removes the
  // name shown before.
  if (name.empty()) {
    ClearNameBoxText();
  } else {
    SetNameBoxText(name);
  }
}

}  // namespace

// Sorts a command by what it means for the text on screen: 1 sets the message, 2 the name, 3 shows
// the window, 4 is an object call or another window command, 5 is flow, 0 anything else.
// RestoreTextAfterLoad walks backwards over 0 and 2 and gives up at 4 or 5. The comparisons are
// case-sensitive, so `m` must already be lower case, as BuildTextTable passes it.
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
  // The empty test has to come first, because front() on an empty string is undefined.
  if (m.empty() || m.front() == '*' || m.front() == '#') return 5;
  for (const char* name : kFlow) {
    if (m == name) return 5;
  }
  return 0;
}

// Makes exactly one entry per call, in the same order. An index found in the table is therefore
// also the index of the call, and of the same command in another language's table once
// SameCommandKeys has accepted the pair.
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
      // The words of a name are joined by single spaces, so the arguments `Old` and `Man` give
      // "Old Man". Names do not go through the rating filter that messages get.
      for (std::size_t i = 0; i < call.args.size(); ++i) name += (i == 0 ? "" : " ") + call.args[i].text;
      entry.text = ExpandPlayerNameTags(ExpandGameStateTagsIfAny(name));
    } else if (call.object.empty() && !call.method.empty() && !IsBuiltinCommandName(method)) {
      // A line that starts with no built-in command and has a non-ASCII character in its first
      // word or an argument is dialogue written without `message`. A line of pure ASCII words
      // keeps its own key and kind.
      bool non_ascii = ContainsNonAscii(call.method);
      for (const ScriptArg& arg : call.args) non_ascii = non_ascii || ContainsNonAscii(arg.text);
      if (non_ascii) {
        std::string text = call.method;
        for (const ScriptArg& arg : call.args) text += " " + arg.text;
        entry.kind = 1;
        // The first word of such a line differs from language to language. With one common key,
        // two translations of the line still compare equal in SameCommandKeys.
        entry.key = "message";
        entry.text = PrepareDisplayText(text);
      }
    }
    table.push_back(std::move(entry));
  }
  return table;
}

// Removes each `<...>` span: "a<b>c" gives "ac". A `<` that is never closed drops the rest of the
// text, so "a<b" gives "a".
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

// Finds the entry of `kind` that holds `needle`, searching backwards from index `a`, and returns
// its index or -1. Pass 1 wants equal text, pass 2 equal text without tags, pass 3 an entry that
// begins with the needle. A whole pass ends before the next begins, so a distant exact match beats
// a near prefix match. `window` limits the entries visited per pass, whatever their kind.
int FindTextEntry(const std::vector<TextEntry>& table, std::size_t a, int kind, const std::string& needle,
                  std::size_t window) {
  if (table.empty() || needle.empty()) return -1;
  const std::string bare = StripTextTags(needle);
  for (int pass = 1; pass <= 3; ++pass) {
    // A needle made of nothing but tags is empty once stripped and would equal any other tag-only
    // entry, so it gets the exact pass alone.
    if (pass > 1 && bare.empty()) break;
    std::size_t seen = 0;
    // The index starts one past the first entry and is lowered inside the condition, so the body
    // sees min(a, size - 1) down to 0 without the unsigned value wrapping there. With 10 entries
    // and a = 20 the search starts at 9.
    for (std::size_t i = std::min(a, table.size() - 1) + 1; i-- > 0 && seen < window; ++seen) {
      const TextEntry& e = table[i];
      if (e.kind != kind) continue;
      bool match = false;
      if (pass == 1) {
        match = e.text == needle;
      } else {
        const std::string other = StripTextTags(e.text);
        // Pass 3 takes strictly longer entries, as equal ones were tried in pass 2: "Hel" finds
        // "Hello".
        match = pass == 2 ? other == bare : (bare.size() < other.size() && other.compare(0, bare.size(), bare) == 0);
      }
      if (match) return static_cast<int>(i);
    }
  }
  return -1;
}

// Tells whether two language versions run the same commands in the same order, which is what lets
// an index from one be used in the other. Texts are not compared. Two empty tables count as
// different, so callers that get true may rely on at least one entry.
bool SameCommandKeys(const std::vector<TextEntry>& a, const std::vector<TextEntry>& b) {
  if (a.empty() || a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].key != b[i].key) return false;
  }
  return true;
}

// Builds the text to show from the call itself, not from the table, whose texts are prepared for
// searching. A `message` call gives its first argument; anything else is taken as a bare dialogue
// line, its first word and arguments joined by spaces.
std::string BuildMessageText(const SimpleScript::Call& call) {
  std::string text;
  if (call.object.empty() && EqualsNoCase(call.method, "message")) {
    text = call.args.empty() ? std::string() : call.args[0].text;
  } else {
    text = call.method;
    for (const ScriptArg& arg : call.args) text += " " + arg.text;
  }
  return emote::ExtractEmoteTags(ApplyTextFilters(text), nullptr);
}

bool IsUsableOverlayFolder(const std::string& folder) { return folder.empty() || IsSafeRelativePath(folder); }

// Puts the name and message back after a load in up to three steps: translate them if the save was
// made in another language or overlay, else redo the message from the current script, else bring
// back a hidden window for saves without a language record. Needs a resume record and loaded
// calls, otherwise it does nothing.
void ScenarioScriptEngine::RestoreTextAfterLoad(std::size_t index, bool at_resume) {
  ResumeTextRecord record;
  if (!TakeResumeTextRecord(GetResumeTextRecord(), &record) || calls.empty()) return;
  if (index >= calls.size()) index = calls.size() - 1;
  const std::vector<TextEntry> table = BuildTextTable(calls);
  const int k = table[index].kind;
  // The search starts at the call before the resume position, since the text on screen came from
  // what had already run.
  const std::size_t from = index == 0 ? 0 : index - 1;
  const std::string current_language = GetLocalization().CurrentLanguage();
  const std::string current_overlay = GetOverlayDir();
  if (record.language_present &&
      (record.save_language != current_language || record.overlay_folder != current_overlay)) {
    std::string text;
    // The folder comes from the save: only a relative path inside the game
    // reaches the resolver.
    if (!IsUsableOverlayFolder(record.overlay_folder)) {
      DebugLog("[多言語] 言語の違うセーブ: 使えない上書きフォルダなので出し直さない\n");
    } else if (scenarioFileResolver && scenarioFileResolver(scriptPath, record.overlay_folder, text)) {
      const std::vector<TextEntry> other = BuildTextTable(ParseScenarioText(text));
      // `other` is the script as the save's language had it. The saved texts are looked up there,
      // and the index found is then read in `table` or `calls`, which hold the current language.
      if (SameCommandKeys(other, table)) {
        std::string line = "[多言語] 言語の違うセーブ（" + record.save_language + " → " + current_language + "）:";
        if (!record.speaker_name.empty()) {
          const int r = FindTextEntry(other, from, 2, record.speaker_name, 512);
          if (r >= 0) {
            ShowName(table[static_cast<std::size_t>(r)].text);
            line += " 名前=" + std::to_string(r);
          }
        }
        if (at_resume && k != 1 && !record.message_text.empty() && !IsNvlMode()) {
          const int t = FindTextEntry(other, from, 1, record.message_text, 512);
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
      // The backlog is converted even when this script's commands differ, because its lines may
      // come from other scripts and each one is compared on its own.
      if (at_resume) {
        const int n = ConvertBacklogLanguage(record.overlay_folder, current_overlay);
        DebugLog("[多言語] バックログを今の言語へ: " + std::to_string(n) + " 行\n");
      }
    }
  }
  // The displayed text must still be empty, so a message already translated above is not replaced.
  // If the saved text is not found in the current script, it is shown as it was saved.
  if (at_resume && k != 1 && record.message_window_shown && GetDisplayedMessageText().empty() && !IsNvlMode() &&
      !record.message_text.empty()) {
    const int u = FindTextEntry(table, from, 1, record.message_text, 512);
    SetMessageText(u >= 0 ? BuildMessageText(calls[static_cast<std::size_t>(u)]) : record.message_text);
    CompleteMessageText();
    InvalidateMessageWindow();
    DebugLog("[シナリオ実行] 再開の位置の前の本文を出し直す（行 " + std::to_string(u) + "）\n");
  }
  if (at_resume && !record.language_present && !record.message_window_shown && k != 1 && !IsNvlMode() &&
      !IsMessageWindowVisible()) {
    // Looks back over at most 64 calls. `step < index` keeps the subtraction from wrapping: index
    // 3 visits 2, 1 and 0. A message brings back its text and the window, a msgshow just the
    // window.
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

// Translates what is on screen at once but leaves `calls` alone: the new script is parked in
// pendingLanguageCalls with languageSwapPending set. If the command order differs, just the
// backlog is converted.
void ScenarioScriptEngine::OnLanguageChanged(const std::string& old_folder, const std::string& new_folder) {
  std::string text;
  if (!running || calls.empty() || !scenarioFileResolver || scriptPath.empty() ||
      !scenarioFileResolver(scriptPath, new_folder, text)) {
    return;
  }
  std::vector<SimpleScript::Call> new_calls = ParseScenarioText(text);
  // With a swap already pending, the screen shows that language's text, so the pending calls are
  // the ones to search, not `calls`.
  const std::vector<TextEntry> cur = BuildTextTable(languageSwapPending ? pendingLanguageCalls : calls);
  const std::vector<TextEntry> next = BuildTextTable(new_calls);
  const int n = ConvertBacklogLanguage(old_folder, new_folder);
  if (!SameCommandKeys(cur, next)) {
    DebugLog("[多言語] 言語を変えた: 台本の命令の並びが違うので、動いているシナリオは次にファイルを読むまで前の言語（バックログ " +
             std::to_string(n) + " 行）\n");
    return;
  }
  // `cur` cannot be empty here, because SameCommandKeys refuses empty tables, so size() - 1 does
  // not wrap.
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
  // The move must come after the message has been built from `new_calls`.
  pendingLanguageCalls = std::move(new_calls);
  languageSwapPending = true;
}

// Rewrites backlog lines from one overlay folder's language to another's and returns how many
// changed. A line stays as it is when its script cannot be read in both languages, the command
// orders differ, or its text is not found.
int ScenarioScriptEngine::ConvertBacklogLanguage(const std::string& from, const std::string& to) {
  if (!scenarioFileResolver || from == to || GetBacklogCount() <= 0) return 0;
  if (!IsUsableOverlayFolder(from) || !IsUsableOverlayFolder(to)) return 0;
  struct Cached {
    bool same = false;
    std::vector<SimpleScript::Call> callsTo;
    std::vector<TextEntry> tableFrom;
    std::vector<TextEntry> tableTo;
  };
  // Each script is read and parsed once per conversion. A path that failed is cached too, with
  // `same` false, so its other lines are skipped without another attempt.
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
    // The entry stores its own command index, so a window of 8 is enough for the message. The name
    // may have been set far earlier, so its search goes back up to 512 entries from the message
    // found.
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
