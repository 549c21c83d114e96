// The battle screen's information panels: the preview table at the top
// while an attack, skill or heal is aimed (names, HP before and after,
// damage, hit and critical chances of both sides, a kill mark, the amount
// healed and the area's reach), and the unit and terrain panels at the
// bottom that describe the cursor cell. The host fills them; they format
// and draw. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/game2d/ui/ui_widgets.h"
#include "runtime/genres/tactics/tactics_combat.h"

namespace torvex {
class IRpgDrawContext;
class IRpgUiModel;
}  // namespace torvex

namespace torvex::tac {

struct TacticsPreviewRow {
  std::string label;
  std::string left;   ///< the acting unit's side
  std::string right;  ///< the target's side

  bool operator==(const TacticsPreviewRow&) const = default;
};

/// "p%" with p = the share (clamped to 0..1) in whole percent, rounded.
std::string TacticsPercentText(double share);

class TacticsPreviewPanel {
 public:
  bool shown = false;
  std::string actor_name, target_name;
  TacticsAttackPreview preview;
  std::int32_t actor_hp = 0, actor_hp_max = 0;
  std::int32_t target_hp = 0, target_hp_max = 0;
  std::vector<TacticsPreviewRow> rows;
  UiWindow window;
  IRpgUiModel* model = nullptr;
  std::int32_t text_size = 24;
  bool friendly_target = false;
  std::int32_t heal = -1;  ///< -1: the panel shows an attack
  bool self_heal = false;
  std::int32_t area_count = 0;

  /// An attack on the target; shown, window opening.
  void Show(const std::string& actor, const std::string& target, const TacticsAttackPreview& numbers,
            std::int32_t actor_hp_now, std::int32_t actor_hp_limit, std::int32_t target_hp_now,
            std::int32_t target_hp_limit);
  void SetHeal(std::int32_t amount, bool self);
  void SetAreaCount(std::int32_t count);
  void SetFriendlyTarget(bool friendly) { friendly_target = friendly; }
  void RebuildRows();
  void Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t size, std::int32_t layer);
};

struct TacticsUnitInfo {
  std::string name;
  std::string class_name;
  std::int32_t side = 0;
  std::int32_t level = 1, hp = 0, hp_max = 0, mp = 0, mp_max = 0, move = 0;
  bool done = false;
  std::vector<std::string> states;  ///< display names
  std::string portrait;
};

struct TacticsTerrainInfo {
  std::string name;
  std::int32_t def = 0;
  std::int32_t avo = 0;   ///< percent
  std::int32_t cost = 1;  ///< 0: impassable; below 0: not shown
  std::int32_t heal = 0;  ///< percent per turn
};

class TacticsUnitPanel {
 public:
  bool shown = false;
  TacticsUnitInfo info;
  UiWindow window;
  IRpgUiModel* model = nullptr;
  std::int32_t text_size = 24;

  void Show(const TacticsUnitInfo& unit);
  void Hide();
  std::vector<std::string> Lines() const;
  void Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t size, std::int32_t layer);
};

class TacticsTerrainPanel {
 public:
  bool shown = false;
  bool lifted = false;  ///< the touch buttons are on screen
  TacticsTerrainInfo info;
  UiWindow window;
  IRpgUiModel* model = nullptr;
  std::int32_t text_size = 24;

  void Show(const TacticsTerrainInfo& terrain);
  void Hide();
  std::vector<std::string> Lines() const;
  void Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t size, std::int32_t layer);
};

}  // namespace torvex::tac
