/*
 * Shows what the aimed action would do to the current target, and lets the pointer choose that
 * target. The preview update puts the cursor on the target, builds a fighter for each side, fills
 * the panel with forecast, healing and area count, and then rewrites the board highlights. The
 * pointer code turns a screen position into an index into the aim's target list; it does not
 * change the aim, so the caller has to store the index before the next preview shows it.
 */
#include "runtime/genres/tactics/tactics_target_preview.h"

#include "runtime/genres/tactics/tac_value_forms.h"
#include "runtime/genres/tactics/tactics_board.h"
#include "runtime/genres/tactics/tactics_combat.h"
#include "runtime/genres/tactics/tactics_command_menu.h"
#include "runtime/genres/tactics/tactics_movement.h"
#include "runtime/genres/tactics/tactics_rules.h"
#include "runtime/genres/tactics/tactics_rules_board.h"
#include "runtime/genres/tactics/tactics_ui.h"

namespace torvex::tac {

// Collects a diamond of cells, row by row, so the numbers come out ascending; cells without
// terrain are left out. On a board 10 wide, distance 1 around (2, 2) gives 12, 21, 22, 23 and 32.
std::vector<std::int32_t> TacticsCellsWithin(const TacticsBoard2D& board, std::int32_t x, std::int32_t y,
                                             std::int32_t distance) {
  std::vector<std::int32_t> out;
  for (std::int32_t row = 0; row < board.Height(); ++row) {
    for (std::int32_t column = 0; column < board.Width(); ++column) {
      if (ManhattanDistance(x, y, column, row) <= distance && board.TerrainAt(column, row) != nullptr) {
        out.push_back(column + row * board.Width());
      }
    }
  }
  return out;
}

void UpdateTacticsTargetPreview(const TacticsPreviewSources& sources, const TacticsActionSources& actions,
                                const TacticsAim& aim, TacticsUi* ui) {
  // An aim without a valid target returns early and leaves panel, cursor and highlights as they
  // were.
  if (sources.board == nullptr || ui == nullptr || aim.target_index < 0 ||
      static_cast<std::size_t>(aim.target_index) >= aim.targets.size()) {
    return;
  }
  const std::vector<BoardUnit>& units = sources.board->Units();
  const std::int32_t a = aim.actor, t = aim.targets[static_cast<std::size_t>(aim.target_index)];
  if (a < 0 || t < 0 || static_cast<std::size_t>(a) >= units.size() || static_cast<std::size_t>(t) >= units.size()) {
    return;
  }
  const BoardUnit& actor = units[static_cast<std::size_t>(a)];
  const BoardUnit& target = units[static_cast<std::size_t>(t)];
  ui->cursor.SetCell(target.x, target.y);
  ui->overlay.cursor_x = ui->cursor.X();
  ui->overlay.cursor_y = ui->cursor.Y();

  const bool fighters = sources.combat != nullptr && sources.rules != nullptr;
  TacticsBoardRef ref(sources.board);
  TacFighter fa, ft;
  // True only when combat, rules and both fighters are there. Each later use of them is guarded by
  // it, so the panel still shows names and hit points without them.
  const bool have = fighters && sources.rules->MakeFighter(*sources.combat, ref, a, actor.x, actor.y, &fa) &&
                    sources.rules->MakeFighter(*sources.combat, ref, t, target.x, target.y, &ft);
  TacticsAttackPreview forecast;
  // Skipped for allies, which leaves the forecast at its defaults.
  if (!aim.on_allies && have) sources.combat->PreviewAttack(fa, ft, aim.action, &forecast);
  auto name = [&](std::int32_t unit) {
    return sources.display_name ? sources.display_name(unit) : units[static_cast<std::size_t>(unit)].name;
  };
  ui->preview.Show(name(a), name(t), forecast, actor.hp, actor.maxHp, target.hp, target.maxHp);
  // The unit itself counts as friendly before the sides are compared.
  ui->preview.SetFriendlyTarget(t == a || AreFriends(actor.side, target.side));
  if ((aim.on_allies || aim.is_item) && have) {
    std::string effect = aim.action;
    // An item aim without a named item previews the first usable one.
    if (aim.is_item && effect.empty()) effect = TacticsFirstUsableItem(actions);
    std::int32_t amount = 0;
    // When the unit targets itself, the same fighter is passed as both giver and receiver.
    if (sources.combat->PreviewHeal(fa, t == a ? fa : ft, effect, aim.is_item, &amount)) {
      ui->preview.SetHeal(amount, t == a);
    }
  }
  // Stays 0 for items and without fighters, and the highlights below then use the aim's range
  // cells.
  std::int32_t area = 0;
  if (!aim.is_item && have) {
    area = sources.combat->AreaOf(fa, aim.action);
    if (area > 0) {
      const auto taken = sources.rules->AreaTargets(*sources.combat, ref, a, t, aim.action, aim.on_allies);
      ui->preview.SetAreaCount(static_cast<std::int32_t>(taken.size()));
    }
  }

  TacticsBoardOverlay& overlay = ui->overlay;
  overlay.move_cells.clear();
  overlay.attack_cells.clear();
  overlay.path_cells.clear();
  overlay.support_cells.clear();
  std::vector<std::int32_t> cells =
      area >= 1 ? TacticsCellsWithin(*sources.board, target.x, target.y, area) : aim.range_cells;
  if (aim.on_allies || aim.is_item) {
    overlay.support_cells = std::move(cells);
  } else {
    // An attack without range cells still marks the target's own cell.
    if (cells.empty()) cells.push_back(target.x + target.y * sources.board->Width());
    overlay.attack_cells = std::move(cells);
  }
}

// Returns an index into aim.targets, not a unit number, and -1 when nothing is picked.
std::int32_t TacticsTargetPointer::Pick(const TacticsPointerState& pointer, bool touch,
                                        const TacticsBoardGeometry& geometry, const TacticsBoard2D& board,
                                        const TacticsAim& aim, IRpgDrawContext* dc, std::int32_t text_size,
                                        bool* confirm, bool* cancel) {
  if (dc == nullptr) return -1;
  if (pointer.clicked) {
    // The touch buttons are asked first, so a click on one does not also pick the unit drawn
    // beneath it.
    const std::int32_t button = HitTacticsTouchButton(dc, text_size, pointer.x, pointer.y);
    if (button == kTacButtonDecide || button == kTacButtonBack) {
      *(button == kTacButtonDecide ? confirm : cancel) = true;
      return -1;
    }
  }
  if (!pointer.moved && !pointer.clicked) return -1;
  std::int32_t found = -1;
  std::int32_t column = -1, row = -1;
  if (geometry.CellAt(pointer.x, pointer.y, &column, &row)) {
    const std::int32_t unit = board.UnitAt(column, row);
    for (std::size_t i = 0; i < aim.targets.size() && unit >= 0; ++i) {
      if (aim.targets[i] == unit) {
        found = static_cast<std::int32_t>(i);
        break;
      }
    }
  }
  // Compared with the position of the last pick and stored before the click branch, so a pointer
  // at rest does not pull the target back after it was changed by other means.
  const bool moved = pointer.x != m_lastX || pointer.y != m_lastY;
  m_lastX = pointer.x;
  m_lastY = pointer.y;
  if (pointer.clicked) {
    // The first click on a target picks it; a click on the one already aimed at confirms.
    if (found >= 0 && found == aim.target_index) *confirm = true;
    return found;
  }
  // Hovering picks only with a pointer that is not touch and has really moved; touch has to click.
  return !touch && moved ? found : -1;
}

}  // namespace torvex::tac
