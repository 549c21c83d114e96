// The board as the battle rules see it: exactly the operations set-up,
// events, phase starts and actions need, so the rules can run against any
// board. TacticsBoardRef forwards each one to a TacticsBoard2D; a rules
// entry point builds one on the stack over the host's board for the length
// of that call and keeps no pointer afterwards. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/genres/tactics/tactics_board.h"

namespace torvex {
class TileMap2D;
}

namespace torvex::tac {

class ITacticsRulesBoard {
 public:
  virtual ~ITacticsRulesBoard() = default;

  /// Clears the board, installs copies of the tables (a list that already
  /// is the board's own stays as it is) and sets the zone-of-control default.
  virtual void Reset(const std::vector<BoardMoveType>& moveTypes, const std::vector<BoardTerrain>& terrains,
                     bool zocDefault) = 0;
  virtual bool SetMap(const TileMap2D& map, std::string* error) = 0;
  virtual std::int32_t Width() const = 0;
  virtual std::int32_t Height() const = 0;
  virtual const BoardTerrain* TerrainAt(std::int32_t x, std::int32_t y) const = 0;
  virtual std::int32_t AddUnit(const BoardUnit& unit) = 0;
  virtual const std::vector<BoardUnit>& Units() const = 0;
  virtual std::vector<BoardUnit>& Units() = 0;
  virtual std::int32_t UnitAt(std::int32_t x, std::int32_t y) const = 0;
  virtual void DownUnit(std::int32_t index) = 0;
  virtual bool SpawnUnit(std::int32_t index) = 0;
  virtual bool FindFreeCell(std::int32_t x, std::int32_t y, std::int32_t moveType, std::int32_t* outX,
                            std::int32_t* outY) const = 0;
  virtual void BeginBattle() = 0;
  virtual void NextPhase() = 0;
  virtual std::int32_t Turn() const = 0;
  virtual std::int32_t Phase() const = 0;
  virtual void SetDone(std::int32_t index, bool done) = 0;
  virtual bool PopEvent(BoardEvent* event) = 0;
};

class TacticsBoardRef final : public ITacticsRulesBoard {
 public:
  /// The board must outlive the wrapper.
  explicit TacticsBoardRef(TacticsBoard2D* board) : m_board(board) {}

  void Reset(const std::vector<BoardMoveType>& moveTypes, const std::vector<BoardTerrain>& terrains,
             bool zocDefault) override;
  bool SetMap(const TileMap2D& map, std::string* error) override { return m_board->SetMap(map, error); }
  std::int32_t Width() const override { return m_board->Width(); }
  std::int32_t Height() const override { return m_board->Height(); }
  const BoardTerrain* TerrainAt(std::int32_t x, std::int32_t y) const override { return m_board->TerrainAt(x, y); }
  std::int32_t AddUnit(const BoardUnit& unit) override { return m_board->AddUnit(unit); }
  const std::vector<BoardUnit>& Units() const override { return m_board->Units(); }
  std::vector<BoardUnit>& Units() override { return m_board->Units(); }
  std::int32_t UnitAt(std::int32_t x, std::int32_t y) const override { return m_board->UnitAt(x, y); }
  void DownUnit(std::int32_t index) override { m_board->DownUnit(index); }
  bool SpawnUnit(std::int32_t index) override { return m_board->SpawnUnit(index); }
  bool FindFreeCell(std::int32_t x, std::int32_t y, std::int32_t moveType, std::int32_t* outX,
                    std::int32_t* outY) const override {
    return m_board->FindFreeCell(x, y, moveType, outX, outY);
  }
  void BeginBattle() override { m_board->BeginBattle(); }
  void NextPhase() override { m_board->NextPhase(); }
  std::int32_t Turn() const override { return m_board->Turn(); }
  std::int32_t Phase() const override { return m_board->Phase(); }
  void SetDone(std::int32_t index, bool done) override { m_board->SetDone(index, done ? 1 : 0); }
  bool PopEvent(BoardEvent* event) override { return m_board->PopEvent(event); }

 private:
  TacticsBoard2D* m_board;
};

}  // namespace torvex::tac
