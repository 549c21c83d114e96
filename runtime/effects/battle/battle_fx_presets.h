// Battle effect presets: named lists of effect lines that the macro files
// define in "[battlefx name=...]" ... "[end_battlefx]" blocks, kept in one
// process-wide table ordered by name. Main thread only.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torvex::battle {

inline constexpr std::size_t kMaxBattleFxPresets = 256;
inline constexpr std::size_t kMaxBattleFxLines = 128;
inline constexpr std::size_t kMaxBattleFxLineBytes = 1024;
inline constexpr std::size_t kMaxBattleFxValueBytes = 256;

struct BattleFxPreset {
  std::string name;                               ///< lower case
  std::map<std::string, std::string> attributes;  ///< the header's other pairs, case kept
  std::vector<std::string> lines;                 ///< trimmed, case kept
};

class BattleFxPresetTable {
 public:
  /// The process-wide table.
  static BattleFxPresetTable& Get();

  /// Inserts the preset or replaces the one of its name; false (nothing
  /// stored) when the table is full and the name is new.
  bool Store(BattleFxPreset preset);
  /// The preset under the exact lower-case name, or null.
  const BattleFxPreset* Find(const std::string& name) const;
  /// Every name, in ascending byte order.
  std::vector<std::string> Names() const;
  std::size_t Count() const { return m_presets.size(); }
  void ClearForTesting() { m_presets.clear(); }

 private:
  std::map<std::string, BattleFxPreset> m_presets;
};

/// 1..48 bytes: a letter or `_`, then letters, digits and `_`.
bool IsValidFxIdentifier(std::string_view text);

/// Reads the pairs of a trimmed "[battlefx ...]" header line into `preset`
/// (name lower-cased, other pairs into the attributes); false, with the name
/// emptied, when the name is not a valid identifier.
bool ReadBattleFxHeader(std::string_view line, BattleFxPreset& preset);

/// Scans one macro file's text and stores every closed block in `table`;
/// answers how many blocks were stored. Malformed parts are dropped quietly.
int ReadBattleFxBlocks(BattleFxPresetTable& table, std::string_view text);

/// The preset of the name trimmed and lower-cased, in the process-wide table.
const BattleFxPreset* FindBattleFxPreset(std::string_view name);

/// Without leading and trailing spaces, tabs, CR and LF.
std::string_view TrimFxSpace(std::string_view text);

}  // namespace torvex::battle
