// The skill and item pick window of the tactics battle screen: the acting
// unit's skills (with MP costs) or items (with counts) at the right edge,
// the ones it cannot use now greyed, and under the list the selected
// entry's range, why it cannot be used and the first line of its help.
// The host builds the entries and acts on the choice. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/game2d/ui/ui_widgets.h"

namespace torvex {
class IRpgDrawContext;
class IRpgUiModel;
struct UiInputState;
}  // namespace torvex

namespace torvex::tac {

struct TacticsPickEntry {
  std::string id;
  std::string name;  ///< the id is shown when empty
  std::string description;
  std::string icon;
  std::int32_t mp_cost = -1;  ///< below 0: none shown
  std::int32_t count = -1;    ///< items owned; below 0 for skills
  std::int32_t range_min = 1, range_max = 1;
  bool support = false;  ///< acts on friendly units
  bool usable = true;
  std::string reason;  ///< text key of why it cannot be chosen
};

enum TacticsPickKind : std::int32_t { kTacPickSkills = 0, kTacPickItems = 1 };

class TacticsPickWindow {
 public:
  bool active = false;
  bool changed = false;
  std::int32_t kind = kTacPickSkills;
  std::vector<TacticsPickEntry> entries;
  std::int32_t mp = 0, mp_max = 0;
  UiWindow window;
  float list_x = 0, list_y = 0, list_width = 0, list_height = 0;
  UiMenuList list;
  IRpgUiModel* model = nullptr;
  std::int32_t text_size = 24;

  void Open(std::int32_t pick_kind, const std::vector<TacticsPickEntry>& list_entries, std::int32_t mp_now,
            std::int32_t mp_limit);
  /// Clamped into the entries; nothing when there are none.
  void SetCursor(std::int32_t index);
  /// Null when nothing is selected.
  const TacticsPickEntry* Selected() const;
  /// The changed flag, cleared.
  bool TakeChanged();
  void Close();
  void Layout(IRpgDrawContext* dc);
  void Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t size, std::int32_t layer);
  /// True when the window finished this frame: an entry chosen or a cancel.
  bool Update(const UiInputState& input, float dt, IRpgDrawContext* dc, std::int32_t* index, bool* cancelled);

  /// "射程 1" or "射程 1〜3" with the default texts.
  std::string RangeText(const TacticsPickEntry& entry) const;
  /// The two lines under the list.
  std::vector<std::string> DetailLines() const;
  /// "MP 5/9" for skills of a unit with MP; empty otherwise.
  std::string HeaderText() const;
};

}  // namespace torvex::tac
