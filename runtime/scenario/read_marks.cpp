/*
 * Tells whether a line of a scenario was read and records it, under its text alone or, in mode 1,
 * under a key of label, ordinal and text that keeps equal lines apart. IsLineRead and MarkLineRead
 * both get that key from MakeLineReadKey, which looks the statement up in one shared table and
 * rebuilds it when the script changes. When no key can be made, both fall back to the text, so a
 * mark and a later query agree.
 */
#include "runtime/scenario/read_marks.h"

#include <algorithm>

#include "platform/text.h"
#include "runtime/save/read_flags.h"
#include "runtime/scenario/novel_text.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/core/debug_log.h"

namespace torvex {

ReadKeySettings& GetReadKeySettings() {
  static ReadKeySettings settings;
  return settings;
}

// There is one table for the whole program and it describes one script at a time, so a query about
// another script replaces its contents.
ReadLineTable& GetReadLineTable() {
  static ReadLineTable table;
  return table;
}

// `label_names` may be shorter than `texts`; the statements beyond it count as having no label of
// their own. The caller sets `scenario`, `first` and `valid` afterwards.
void ReadLineTable::Build(const std::vector<std::string>& texts, const std::vector<std::string>& label_names) {
  m_text_index.clear();
  // Entry 0 is the empty name, used with statement -1 for the lines before the first label.
  m_label_names.assign(1, std::string());
  const std::size_t n = texts.size();
  m_label_statement.assign(n, -1);
  m_label_name_index.assign(n, 0);
  std::int64_t current_statement = -1;
  std::size_t current_name = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i < label_names.size() && !label_names[i].empty()) {
      m_label_names.push_back(label_names[i]);
      current_statement = static_cast<std::int64_t>(i);
      current_name = m_label_names.size() - 1;
    }
    m_label_statement[i] = current_statement;
    m_label_name_index[i] = current_name;
    // Indexes are added in rising order, which keeps each list sorted as the binary searches in
    // Lookup require.
    if (!texts[i].empty()) m_text_index[texts[i]].push_back(static_cast<std::int64_t>(i));
  }
  count = n;
}

// The ordinal counts equal texts since the last label. With the text at 3, 7 and 9 and a label at
// 5, index 9 gives ordinal 2 and index 3 gives 1, while `same_count` is 3 for both. On false the
// outputs are untouched.
bool ReadLineTable::Lookup(std::size_t index, const std::string& text, std::string* label, std::int64_t* ordinal,
                           std::size_t* same_count) const {
  if (index >= count || text.empty()) return false;
  auto it = m_text_index.find(text);
  if (it == m_text_index.end()) return false;
  const std::vector<std::int64_t>& list = it->second;
  const auto at = static_cast<std::int64_t>(index);
  // The text must be the one recorded for this very statement, not just one found elsewhere in the
  // script.
  if (!std::binary_search(list.begin(), list.end(), at)) return false;
  const std::int64_t l = m_label_statement[index];
  auto from = std::upper_bound(list.begin(), list.end(), l);
  auto to = std::lower_bound(list.begin(), list.end(), at);
  *ordinal = (to - from) + 1;
  *label = m_label_names[m_label_name_index[index]];
  *same_count = list.size();
  return true;
}

// Empty means the statement is no readable line and stays out of the table. Prose that was parsed
// as a command has its words joined again with single spaces, so the text asked about must have
// that same form.
std::string StatementReadText(const SimpleScript::Call& call) {
  if (!call.object.empty() || call.method.empty() || call.method.front() == '*') return std::string();
  if (AsciiToLower(call.method) == "message") return call.args.empty() ? std::string() : call.args[0].text;
  if (!ContainsNonAscii(call.method)) return std::string();
  std::string text = call.method;
  for (const ScriptArg& arg : call.args) text += " " + arg.text;
  return text;
}

// Label `begin`, ordinal 2 and text `やあ` give the control byte followed by `line#begin#2#やあ`. Line
// keys and plain texts go into the same read flags, and the leading byte sets them apart. Records
// made under another format would no longer match.
std::string FormatLineReadKey(const std::string& label, std::int64_t ordinal, const std::string& text) {
  return std::string("\x1f") + "line#" + label + "#" + std::to_string(ordinal) + "#" + text;
}

// Gives `*begin #2` for the key of label `begin` and ordinal 2, and empty for a key with fewer
// than three `#`. A failed search is carried on to the last check.
std::string DescribeLineReadKey(const std::string& key) {
  const std::size_t a = key.find('#');
  const std::size_t b = a == std::string::npos ? a : key.find('#', a + 1);
  const std::size_t c = b == std::string::npos ? b : key.find('#', b + 1);
  if (c == std::string::npos) return std::string();
  return "*" + key.substr(a + 1, b - a - 1) + " #" + key.substr(b + 1, c - b - 1);
}

bool MakeLineReadKey(const std::string& scenario, const std::vector<SimpleScript::Call>& calls, std::size_t index,
                     const std::string& text, std::string* key, std::size_t* same_count) {
  ReadLineTable& table = GetReadLineTable();
  const SimpleScript::Call* first = calls.empty() ? nullptr : calls.data();
  // `first` is only compared here, not followed. Together with the count it shows whether the
  // table was built from this same statement list.
  if (!table.valid || table.scenario != scenario || table.first != first || table.count != calls.size()) {
    std::vector<std::string> texts;
    std::vector<std::string> labels;
    texts.reserve(calls.size());
    labels.reserve(calls.size());
    for (const SimpleScript::Call& call : calls) {
      texts.push_back(StatementReadText(call));
      labels.push_back(LabelOfStatement(call));
    }
    table.Build(texts, labels);
    table.scenario = scenario;
    table.first = first;
    table.valid = true;
    std::unordered_map<std::string, std::size_t> counts;
    for (const std::string& t : texts) {
      if (!t.empty()) ++counts[t];
    }
    std::size_t repeated = 0;
    std::size_t lines = 0;
    for (const auto& [t, n] : counts) {
      // These counts serve the log line alone: a text that occurs three times adds 1 to `repeated`
      // and 3 to `lines`.
      if (n >= 2) {
        ++repeated;
        lines += n;
      }
    }
    DebugLog("[既読] 見分け方 line の表: " + scenario + " 命令 " + std::to_string(calls.size()) +
             " 同じ字が 2 つ以上の字 " + std::to_string(repeated) + "（行 " + std::to_string(lines) + "）\n");
  }
  std::string label;
  std::int64_t ordinal = 0;
  std::size_t same = 0;
  if (!table.Lookup(index, text, &label, &ordinal, &same)) return false;
  *key = FormatLineReadKey(label, ordinal, text);
  *same_count = same;
  return true;
}

bool IsLineRead(const std::string& scenario, const std::vector<SimpleScript::Call>& calls, std::size_t index,
                const std::string& text) {
  const ReadKeySettings& settings = GetReadKeySettings();
  if (settings.mode != 1 || scenario.empty()) return ReadFlags::IsRead(scenario, text);
  std::string key;
  std::size_t same = 0;
  if (!MakeLineReadKey(scenario, calls, index, text, &key, &same)) {
    const bool read = ReadFlags::IsRead(scenario, text);
    DebugLog(std::string("[既読] line 表に無い行は text の記録で引く 既読=") + (read ? "1" : "0") + "\n");
    return read;
  }
  bool read = ReadFlags::IsRead(scenario, key);
  bool carried = false;
  // The old record holds only the text, so it is carried over only when that text occurs once in
  // the script; with two equal lines it could not tell which was read. The query then writes the
  // line key, and the next one finds it directly.
  if (!read && settings.carryOver && same == 1 && ReadFlags::IsRead(scenario, text)) {
    ReadFlags::MarkRead(scenario, key);
    read = true;
    carried = true;
  }
  DebugLog("[既読] line " + DescribeLineReadKey(key) + " 同じ字の行 " + std::to_string(same) + " 既読=" +
           (read ? "1" : "0") + (carried ? "（text の記録を引き継いだ）" : "") + "\n");
  return read;
}

void MarkLineRead(const std::string& scenario, const std::vector<SimpleScript::Call>& calls, std::size_t index,
                  const std::string& text) {
  if (GetReadKeySettings().mode == 1 && !scenario.empty()) {
    std::string key;
    std::size_t same = 0;
    // The condition is evaluated first, so `key` is filled before it is chosen. In mode 1 the
    // plain text is not marked beside the key, so a later query by text does not find this mark.
    ReadFlags::MarkRead(scenario, MakeLineReadKey(scenario, calls, index, text, &key, &same) ? key : text);
    return;
  }
  ReadFlags::MarkRead(scenario, text);
}

}  // namespace torvex
