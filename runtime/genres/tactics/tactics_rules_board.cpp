/*
 * Empties the wrapped board, then installs the battle's tables; comparing addresses avoids
 * assigning a list the board already owns onto itself.
 */
#include "runtime/genres/tactics/tactics_rules_board.h"

namespace torvex::tac {

void TacticsBoardRef::Reset(const std::vector<BoardMoveType>& moveTypes, const std::vector<BoardTerrain>& terrains,
                            bool zocDefault) {
  m_board->Clear();
  if (&moveTypes != &m_board->MoveTypes()) m_board->MoveTypes() = moveTypes;
  if (&terrains != &m_board->Terrains()) m_board->Terrains() = terrains;
  m_board->SetZocDefault(zocDefault);
}

}  // namespace torvex::tac
