// Read marks: which record text identifies a scenario line in the read-flag
// set. `text` mode uses the line's text; `line` mode a key made of the label
// above the line, its ordinal among same-text lines under that label and
// its text. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/bind/simple_script_call.h"

namespace torvex {

struct ReadKeySettings {
  std::int32_t mode = 0;  ///< 0 text, 1 line
  bool carryOver = true;
};
ReadKeySettings& GetReadKeySettings();

class ReadLineTable final {
 public:
  bool valid = false;
  std::string scenario;
  const SimpleScript::Call* first = nullptr;
  std::size_t count = 0;

  void Build(const std::vector<std::string>& texts, const std::vector<std::string>& label_names);
  /// False when the index is out of range, the text is empty or the
  /// statement at the index carries another text.
  bool Lookup(std::size_t index, const std::string& text, std::string* label, std::int64_t* ordinal,
              std::size_t* same_count) const;

 private:
  std::unordered_map<std::string, std::vector<std::int64_t>> m_text_index;
  std::vector<std::int64_t> m_label_statement;
  std::vector<std::size_t> m_label_name_index;
  std::vector<std::string> m_label_names;
};
ReadLineTable& GetReadLineTable();

/// The text of a statement used for read marks; empty when it has none.
std::string StatementReadText(const SimpleScript::Call& call);
/// 0x1F "line#" label "#" ordinal "#" text.
std::string FormatLineReadKey(const std::string& label, std::int64_t ordinal, const std::string& text);
/// "*label #n"; empty for fewer than three '#'.
std::string DescribeLineReadKey(const std::string& key);
bool MakeLineReadKey(const std::string& scenario, const std::vector<SimpleScript::Call>& calls, std::size_t index,
                     const std::string& text, std::string* key, std::size_t* same_count);
bool IsLineRead(const std::string& scenario, const std::vector<SimpleScript::Call>& calls, std::size_t index,
                const std::string& text);
void MarkLineRead(const std::string& scenario, const std::vector<SimpleScript::Call>& calls, std::size_t index,
                  const std::string& text);

}  // namespace torvex
