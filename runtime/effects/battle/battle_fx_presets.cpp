/*
 * Finds [battlefx] blocks in macro text and keeps them in a map by name. ReadBattleFxBlocks walks
 * the text line by line: a header that ReadBattleFxHeader accepts opens a block, the body lines
 * kept gather in it, and an end tag hands it to the table's Store. FindBattleFxPreset trims and
 * lower-cases a name just as the header reader does, so both meet at the same key. The pointer it
 * returns leads into the map itself, not to a copy.
 */
#include "runtime/effects/battle/battle_fx_presets.h"

#include <algorithm>

#include "platform/text.h"

namespace torvex::battle {
namespace {

bool IsFxSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The header starts a block only when "[battlefx" ends the line or a space
// or "]" follows it.
bool IsBattleFxHeader(std::string_view lower) {
  constexpr std::string_view kTag = "[battlefx";
  if (!lower.starts_with(kTag)) return false;
  return lower.size() == kTag.size() || lower[kTag.size()] == ' ' || lower[kTag.size()] == ']';
}

bool IsBodyLineKept(std::string_view line) {
  // Overlong lines are dropped whole, not cut.
  return !line.empty() && !line.starts_with("//") && !line.starts_with(";") && line.size() <= kMaxBattleFxLineBytes;
}

}  // namespace

BattleFxPresetTable& BattleFxPresetTable::Get() {
  static BattleFxPresetTable table;
  return table;
}

bool BattleFxPresetTable::Store(BattleFxPreset preset) {
  const auto it = m_presets.find(preset.name);
  if (it != m_presets.end()) {
    // Assigned in place, so a known name can be replaced even in a full table. A pointer from an
    // earlier Find stays valid but now shows the new preset.
    it->second = std::move(preset);
    return true;
  }
  if (m_presets.size() >= kMaxBattleFxPresets) return false;
  std::string name = preset.name;
  m_presets.emplace(std::move(name), std::move(preset));
  return true;
}

const BattleFxPreset* BattleFxPresetTable::Find(const std::string& name) const {
  const auto it = m_presets.find(name);
  return it == m_presets.end() ? nullptr : &it->second;
}

std::vector<std::string> BattleFxPresetTable::Names() const {
  std::vector<std::string> names;
  names.reserve(m_presets.size());
  for (const auto& [name, preset] : m_presets) names.push_back(name);
  return names;
}

bool IsValidFxIdentifier(std::string_view text) {
  if (text.empty() || text.size() > 48) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(text[0])) return false;
  return std::all_of(text.begin(), text.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

std::string_view TrimFxSpace(std::string_view text) {
  while (!text.empty() && IsFxSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsFxSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool ReadBattleFxHeader(std::string_view line, BattleFxPreset& preset) {
  std::size_t i = 9;  // behind "[battlefx"
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] == ']') break;
    const std::size_t key_start = i;
    while (i < line.size() && line[i] != '=' && line[i] != ' ' && line[i] != ']') ++i;
    const std::string key = AsciiToLower(line.substr(key_start, i - key_start));
    if (i >= line.size() || line[i] != '=') continue;  // a key without a value
    ++i;
    std::string_view value;
    if (i < line.size() && (line[i] == '"' || line[i] == '\'')) {
      // Only the quote that opened the value closes it, so spaces, ] and the other kind of quote
      // may stand inside. With no closing quote the value runs to the end of the line.
      const std::size_t close = line.find(line[i], i + 1);
      const std::size_t end = close == std::string_view::npos ? line.size() : close;
      value = line.substr(i + 1, end - i - 1);
      i = close == std::string_view::npos ? line.size() : close + 1;
    } else {
      const std::size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != ']') ++i;
      value = line.substr(start, i - start);
    }
    // Drops just this pair and reads on; a repeated key keeps its last accepted value.
    if (!IsValidFxIdentifier(key) || value.size() > kMaxBattleFxValueBytes) continue;
    if (key == "name") {
      preset.name = AsciiToLower(TrimFxSpace(value));
    } else {
      preset.attributes[key] = std::string(value);
    }
  }
  if (!IsValidFxIdentifier(preset.name)) {
    preset.name.clear();
    return false;
  }
  return true;
}

int ReadBattleFxBlocks(BattleFxPresetTable& table, std::string_view text) {
  int stored = 0;
  bool inside = false;
  BattleFxPreset current;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) stop = text.size();
    const std::string_view line = TrimFxSpace(text.substr(start, stop - start));
    // After the last line this passes text.size(), which ends the loop.
    start = stop + 1;
    const std::string lower = AsciiToLower(line);
    if (!inside) {
      if (!IsBattleFxHeader(lower)) continue;
      current = BattleFxPreset{};
      // A refused header leaves inside false, so its body lines are passed over until the next
      // header.
      inside = ReadBattleFxHeader(line, current);
      continue;
    }
    if (lower == "[end_battlefx]" || lower == "[endbattlefx]") {
      if (table.Store(std::move(current))) ++stored;
      current = BattleFxPreset{};
      inside = false;
      continue;
    }
    // Inside a block only an end tag is special: another header is kept as a body line. Lines past
    // the 128th are dropped.
    if (IsBodyLineKept(line) && current.lines.size() < kMaxBattleFxLines) current.lines.emplace_back(line);
  }
  // A block still open here is not stored. The count includes blocks that replaced an earlier
  // preset.
  return stored;
}

const BattleFxPreset* FindBattleFxPreset(std::string_view name) {
  return BattleFxPresetTable::Get().Find(AsciiToLower(TrimFxSpace(name)));
}

}  // namespace torvex::battle
