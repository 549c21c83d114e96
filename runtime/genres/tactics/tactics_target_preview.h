// Aiming an action on the tactics board: the preview of the target under
// consideration (names, hit points, the attack's forecast or the amount a
// support action restores, the units an area action takes in) with its
// highlights, and the choice of a target by mouse or touch. Main thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/genres/tactics/tactics_board_camera.h"

namespace torvex {
class IRpgDrawContext;
}  // namespace torvex

namespace torvex::tac {

class TacticsBoard2D;
class TacticsCombat;
class TacticsDatabase;
class TacticsRules;
class TacticsUi;
struct TacticsActionSources;
struct TacticsBoardGeometry;

/// The action being aimed.
struct TacticsAim {
  std::int32_t actor = -1;
  std::vector<std::int32_t> targets;  ///< unit indexes
  std::int32_t target_index = 0;
  /// Skill or item id; empty = the basic attack (or, for an item, the
  /// first usable one).
  std::string action;
  bool on_allies = false;
  bool is_item = false;
  /// The action's range cells, highlighted when it has no area.
  std::vector<std::int32_t> range_cells;
};

/// What the preview reads; `combat` and `rules` may be null (no forecast).
struct TacticsPreviewSources {
  TacticsBoard2D* board = nullptr;
  const TacticsCombat* combat = nullptr;
  const TacticsRules* rules = nullptr;
  /// The name shown for a unit.
  std::function<std::string(std::int32_t)> display_name;
};

/// Cells with a terrain within `distance` of (x, y), ascending.
std::vector<std::int32_t> TacticsCellsWithin(const TacticsBoard2D& board, std::int32_t x, std::int32_t y,
                                             std::int32_t distance);

/// Moves the cursor to the current target and fills the preview panel and
/// the highlights for it; nothing without a valid target.
void UpdateTacticsTargetPreview(const TacticsPreviewSources& sources, const TacticsActionSources& actions,
                                const TacticsAim& aim, TacticsUi* ui);

/// The mouse and touch side of target choice.
class TacticsTargetPointer final {
 public:
  /// An index into `aim.targets`, or -1. A click or tap on the confirm or
  /// cancel touch button sets that flag instead; a click on the current
  /// target also confirms; a mouse that only hovers picks a target only
  /// on the frame it moved.
  std::int32_t Pick(const TacticsPointerState& pointer, bool touch, const TacticsBoardGeometry& geometry,
                    const TacticsBoard2D& board, const TacticsAim& aim, IRpgDrawContext* dc, std::int32_t text_size,
                    bool* confirm, bool* cancel);
  /// Takes this pointer position as the last one seen, so a hovering mouse
  /// picks nothing until it moves away from it.
  void Remember(float x, float y) {
    m_lastX = x;
    m_lastY = y;
  }

 private:
  float m_lastX = -1.0f, m_lastY = -1.0f;
};

}  // namespace torvex::tac
