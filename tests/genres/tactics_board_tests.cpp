// The tactics board: maps into terrain cells with their size limit and
// clamps, the unit list and its cells, spawning, moves and downs with their
// events, and turns and phases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/genres/tactics_test_boards.h"

namespace torvex {
namespace {

using tac::BoardEvent;
using tac::BoardUnit;
using tac::TacSide;
using tac::TacticsBoard2D;
using testing::TacticsAsciiBoard;
using testing::TacticsAsciiMap;

// Empties the queue, oldest event first, into texts such as "move:u@0", where the number is the
// unit index or -1 for turn and phase events. Some tests call it only to throw away earlier events
// before the step they check.
std::vector<std::string> TacBoardDrain(TacticsBoard2D* board) {
  std::vector<std::string> texts;
  BoardEvent event;
  while (board->PopEvent(&event)) texts.push_back(event.text + "@" + std::to_string(event.unit));
  return texts;
}

// A unit with the first move type, on the board unless told otherwise. The state matters to
// AddUnit: an on-board unit needs a free cell, while a waiting or off unit is taken whatever its
// cell holds.
BoardUnit TacBoardUnit(const std::string& name, TacSide side, std::int32_t x, std::int32_t y,
                       std::int32_t state = tac::kUnitOnBoard) {
  BoardUnit unit;
  unit.name = name;
  unit.side = static_cast<std::int32_t>(side);
  unit.x = x;
  unit.y = y;
  unit.moveType = 0;
  unit.state = state;
  return unit;
}

TEST(TacticsBoardTest, SizeLimitRefusesWithMessageAndKeepsThePreviousBoard) {
  TacticsBoard2D board;
  TileMap2D big;
  big.width = 128;
  big.height = 128;
  // Objects are the battle set-up's business: far outside they change nothing.
  MapObject2D stray;
  stray.kindId = 18;
  stray.x = -99999.0f;
  stray.y = 1e9f;
  big.objects.push_back(stray);
  // The old text shows that a successful SetMap empties the error string.
  std::string error = "stale";
  ASSERT_TRUE(board.SetMap(big, &error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(board.Width(), 128);
  // This unit in the last corner is the marker for the refusals below: it must still stand there
  // as index 0 after each of them.
  ASSERT_GE(board.AddUnit(TacBoardUnit("p", TacSide::Player, 127, 127)), 0);
  ASSERT_NE(board.TerrainAt(127, 127), nullptr);

  // One side out of range is enough to refuse the map: 129 is just above the limit, 0 just below
  // it, and -3 must be printed with its sign.
  for (const auto& [w, h, text] : std::vector<std::tuple<int, int, std::string>>{
           {129, 10, "129x10"}, {10, 0, "10x0"}, {-3, 5, "-3x5"}}) {
    TileMap2D wrong;
    wrong.width = w;
    wrong.height = h;
    EXPECT_FALSE(board.SetMap(wrong, &error));
    EXPECT_EQ(error, "TacticsBoard2D::SetMap: board size " + text + " is out of 1..128");
    EXPECT_EQ(board.Width(), 128);
    EXPECT_EQ(board.Height(), 128);
    EXPECT_EQ(board.UnitAt(127, 127), 0);
    EXPECT_EQ(board.Units().size(), 1u);
  }
}

TEST(TacticsBoardTest, TerrainCharactersDefaultRowAndUnmatchedCharacters) {
  TacticsBoard2D board;
  tac::BoardTerrain hill;
  hill.id = "hill";
  hill.character = '^';
  // The copy shares the character '^' and differs only in its id, which is how the test can tell
  // which row a cell got.
  tac::BoardTerrain hill2 = hill;
  hill2.id = "second hill";
  board.Terrains() = {hill, hill2};
  std::string error;
  // '#' is a wall, 'a' a collision code with no terrain character, '7' a
  // terrain character without a row; 'Q' is unknown to the map reader and
  // comes out as a plain cell.
  ASSERT_TRUE(board.SetMap(TacticsAsciiMap({"^#a7", "77.."}), &error));
  // No row has the character '.', so SetMap added a default row behind the two hills, at index 2.
  ASSERT_EQ(board.Terrains().size(), 3u);
  EXPECT_EQ(board.Terrains()[2].id, "plain");
  EXPECT_EQ(board.TerrainAt(0, 0)->id, "hill");  // the first of two rows with '^'
  EXPECT_EQ(board.TerrainAt(1, 0), nullptr);
  EXPECT_EQ(board.TerrainAt(2, 0), nullptr);
  // A character without a row still gives a usable cell on the default row; it is merely reported
  // by UnmatchedTerrainChars.
  EXPECT_EQ(board.TerrainAt(3, 0)->id, "plain");
  EXPECT_EQ(board.TerrainAt(2, 1)->id, "plain");
  // Outside the board the answer is null, the same as for a wall, so callers cannot tell the two
  // apart by it.
  EXPECT_EQ(board.TerrainAt(4, 0), nullptr);
  EXPECT_EQ(board.TerrainAt(-1, 0), nullptr);
  // Three cells hold '7', yet the character is listed once.
  EXPECT_EQ(board.UnmatchedTerrainChars(), "7");

  ASSERT_TRUE(board.SetMap(TacticsAsciiMap({"Q."}), &error));
  // Rows survive a new map, so a second default row would pile up with each SetMap if the first
  // were not reused. The unmatched characters, in contrast, start afresh.
  EXPECT_EQ(board.Terrains().size(), 3u);  // the plain row is found again
  EXPECT_EQ(board.TerrainAt(0, 0)->id, "plain");
  EXPECT_EQ(board.UnmatchedTerrainChars(), "");

  // Cells hold 16-bit row numbers: a default row past them leaves its cells
  // without terrain rather than on another row.
  TacticsBoard2D crowded;
  // With 40000 rows the default row lands at index 40000, above 32767, the largest signed 16-bit
  // number. The '^' cell uses row 0 and is not affected.
  crowded.Terrains().assign(40000, hill);
  ASSERT_TRUE(crowded.SetMap(TacticsAsciiMap({"^."}), &error));
  EXPECT_EQ(crowded.Terrains().size(), 40001u);
  // Compared by address because the 40000 rows are copies with the same id.
  EXPECT_EQ(crowded.TerrainAt(0, 0), &crowded.Terrains()[0]);
  EXPECT_EQ(crowded.TerrainAt(1, 0), nullptr);
}

TEST(TacticsBoardTest, MoveCostClampsAndWalls) {
  TacticsBoard2D board;
  // Only the second type has its flag set. It pays 1 on any terrain cell below, whatever the cost
  // table says, but walls stop it too.
  board.MoveTypes() = {{"foot", "", false, -1}, {"wing", "", true, -1}, {"short", "", false, -1}};
  tac::BoardTerrain plain;
  plain.character = '.';
  // Costs are indexed by move type. The 250 for type 0 is cut to 99, and the 7 for the flagged
  // type is never used.
  plain.costs = {250, 7};  // the short type has no entry: default cost
  plain.defaultCost = 2;
  tac::BoardTerrain swamp;
  swamp.character = '^';
  // Negative costs are raised to 0, the same answer a wall gives, and the default of 1000 is cut
  // to 99.
  swamp.costs = {-5, -5, -5};
  swamp.defaultCost = 1000;
  board.Terrains() = {plain, swamp};
  std::string error;
  ASSERT_TRUE(board.SetMap(TacticsAsciiMap({".^#"}), &error));
  struct Case {
    std::int32_t type, x, cost;
  };
  // Types -1 and 7 have no entry in the cost list and fall back to the default cost: 2 on the
  // plain cell, and for -1 the clamped 99 on the swamp. On the wall at x 2 the answer is 0 for
  // each type tried.
  for (const Case& c : std::vector<Case>{{0, 0, 99}, {1, 0, 1}, {2, 0, 2}, {-1, 0, 2}, {7, 0, 2},
                                         {0, 1, 0}, {1, 1, 1}, {-1, 1, 99},
                                         {0, 2, 0}, {1, 2, 0}, {-1, 2, 0}}) {
    EXPECT_EQ(board.MoveCost(c.type, c.x, 0), c.cost) << "type " << c.type << " x " << c.x;
  }
  // The map is three cells wide, so x 3 is outside and costs 0 even for the flagged type.
  EXPECT_EQ(board.MoveCost(1, 3, 0), 0);
}

TEST(TacticsBoardTest, AddUnitRefusalsAndTheUnitLimit) {
  TacticsBoard2D board;
  TacticsAsciiBoard({"..#", "..."}, &board);
  EXPECT_EQ(board.AddUnit(TacBoardUnit("a", TacSide::Player, 0, 0)), 0);
  EXPECT_EQ(board.AddUnit(TacBoardUnit("b", TacSide::Enemy, 0, 0)), -1);   // taken
  EXPECT_EQ(board.AddUnit(TacBoardUnit("c", TacSide::Enemy, 2, 0)), -1);   // wall
  EXPECT_EQ(board.AddUnit(TacBoardUnit("d", TacSide::Enemy, 3, 0)), -1);   // outside
  // Gets index 1 right after unit "a": the three refused units used up no index.
  EXPECT_EQ(board.AddUnit(TacBoardUnit("e", TacSide::Enemy, 0, 0, tac::kUnitWaiting)), 1);  // takes no cell
  EXPECT_EQ(board.UnitAt(0, 0), 0);
  // Cell (9,9) lies outside this 3x2 board, but the position of a unit that is off is not checked.
  EXPECT_EQ(board.AddUnit(TacBoardUnit("f", TacSide::Enemy, 9, 9, tac::kUnitOff)), 2);
  // Waiting units can share one cell, so the list can reach its limit on a board of six cells.
  while (board.Units().size() < tac::kBoardMaxUnits) {
    ASSERT_GE(board.AddUnit(TacBoardUnit("w", TacSide::Enemy, 0, 0, tac::kUnitWaiting)), 0);
  }
  // The limit counts units in every state, so one that takes no cell is refused as well.
  EXPECT_EQ(board.AddUnit(TacBoardUnit("x", TacSide::Enemy, 0, 0, tac::kUnitOff)), -1);
  // Cell (1,1) is free, so only the limit can refuse this unit. The next check shows that the
  // refusal did not claim the cell.
  EXPECT_EQ(board.AddUnit(TacBoardUnit("y", TacSide::Enemy, 1, 1)), -1);
  EXPECT_EQ(board.UnitAt(1, 1), -1);
  EXPECT_EQ(board.FindUnit("e"), 1);
  EXPECT_EQ(board.FindUnit("E"), -1);
}

TEST(TacticsBoardTest, MovesFaceTheStepAndQueueEvents) {
  TacticsBoard2D board;
  TacticsAsciiBoard({".....", ".....", ".....", ".....", "....."}, &board);
  const std::int32_t u = board.AddUnit(TacBoardUnit("u", TacSide::Player, 2, 2));
  ASSERT_EQ(board.AddUnit(TacBoardUnit("v", TacSide::Enemy, 4, 4)), 1);
  // A known facing makes the next move telling: moving to its own cell succeeds but neither turns
  // the unit nor queues an event.
  board.Units()[0].facing = tac::kFaceUp;
  EXPECT_TRUE(board.MoveUnit(u, 2, 2));
  EXPECT_EQ(board.Units()[0].facing, tac::kFaceUp);
  EXPECT_EQ(board.PendingEvents(), 0u);

  EXPECT_TRUE(board.MoveUnit(u, 0, 4));  // (-2, +2): sideways wins
  EXPECT_EQ(board.Units()[0].facing, tac::kFaceLeft);
  EXPECT_EQ(board.UnitAt(2, 2), -1);
  EXPECT_EQ(board.UnitAt(0, 4), u);
  // Going from (0,4) to (1,1) is one step right and three up; the longer direction decides, so the
  // unit faces up.
  EXPECT_TRUE(board.MoveUnit(u, 1, 1));  // (+1, -3)
  EXPECT_EQ(board.Units()[0].facing, tac::kFaceUp);
  EXPECT_TRUE(board.MoveUnit(u, 3, 1));
  EXPECT_EQ(board.Units()[0].facing, tac::kFaceRight);
  // Rows count downwards, so a growing y faces down.
  EXPECT_TRUE(board.MoveUnit(u, 3, 3));
  EXPECT_EQ(board.Units()[0].facing, tac::kFaceDown);

  EXPECT_FALSE(board.MoveUnit(u, 4, 4));   // taken
  EXPECT_FALSE(board.MoveUnit(u, 5, 0));   // outside
  EXPECT_FALSE(board.MoveUnit(7, 0, 0));   // no such unit
  // Downing frees the cell, sets hp to 0 and marks the unit done, but the unit stays in the list
  // at its index.
  board.DownUnit(1);
  EXPECT_FALSE(board.MoveUnit(1, 0, 0));   // off the board
  EXPECT_EQ(board.UnitAt(4, 4), -1);
  EXPECT_EQ(board.Units()[1].hp, 0);
  EXPECT_EQ(board.Units()[1].done, 1);
  // Four moves for five successful calls: the move to its own cell and the refused ones left no
  // event.
  EXPECT_EQ(TacBoardDrain(&board),
            (std::vector<std::string>{"move:u@0", "move:u@0", "move:u@0", "move:u@0", "down:v@1"}));
}

TEST(TacticsBoardTest, SpawnTakesTheNearestFreeCellUpperFirst) {
  TacticsBoard2D board;
  TacticsAsciiBoard({"...", "...", "..."}, &board);
  ASSERT_EQ(board.AddUnit(TacBoardUnit("block", TacSide::Enemy, 1, 1)), 0);
  std::vector<std::pair<int, int>> taken;
  for (int i = 0; i < 5; ++i) {
    // Each unit wishes for the blocked centre, so the search has to widen. Cells at the same
    // distance are tried row by row from the top, and from left to right within a row.
    const std::int32_t w = board.AddUnit(TacBoardUnit("w" + std::to_string(i), TacSide::Enemy, 1, 1, tac::kUnitWaiting));
    ASSERT_TRUE(board.SpawnUnit(w));
    taken.emplace_back(board.Units()[static_cast<std::size_t>(w)].x, board.Units()[static_cast<std::size_t>(w)].y);
  }
  // Above, left, right, below, then the upper left corner of distance 2.
  EXPECT_EQ(taken, (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {2, 1}, {1, 2}, {0, 0}}));
  EXPECT_FALSE(board.SpawnUnit(1));  // already on the board

  // A wish far outside is clamped into the board first.
  const std::int32_t far = board.AddUnit(TacBoardUnit("far", TacSide::Enemy, 50, -9, tac::kUnitWaiting));
  // The wish (50,-9) becomes the corner (2,0), which is still free, so no search is needed.
  ASSERT_TRUE(board.SpawnUnit(far));
  EXPECT_EQ(board.Units()[static_cast<std::size_t>(far)].x, 2);
  EXPECT_EQ(board.Units()[static_cast<std::size_t>(far)].y, 0);
  EXPECT_EQ(board.Units()[static_cast<std::size_t>(far)].state, tac::kUnitOnBoard);

  // Downing a waiting unit does nothing; with the board full nothing spawns.
  const std::int32_t last = board.AddUnit(TacBoardUnit("last", TacSide::Enemy, 0, 0, tac::kUnitWaiting));
  // The spawns above queued events; without emptying the queue the zero below would say nothing
  // about DownUnit.
  TacBoardDrain(&board);
  board.DownUnit(last);
  EXPECT_EQ(board.Units()[static_cast<std::size_t>(last)].state, tac::kUnitWaiting);
  EXPECT_EQ(board.PendingEvents(), 0u);
  // Seven of the nine cells are taken by now. These two units take (2,2) and (0,2), the last free
  // ones, so "last" finds none.
  ASSERT_TRUE(board.SpawnUnit(board.AddUnit(TacBoardUnit("fill", TacSide::Enemy, 2, 2, tac::kUnitWaiting))));
  ASSERT_TRUE(board.SpawnUnit(board.AddUnit(TacBoardUnit("fill2", TacSide::Enemy, 0, 2, tac::kUnitWaiting))));
  EXPECT_FALSE(board.SpawnUnit(last));
  std::int32_t fx = 5, fy = 6;
  // A failed search still writes the outputs: 5 and 6 are replaced by the wished cell.
  EXPECT_FALSE(board.FindFreeCell(1, 1, 0, &fx, &fy));
  EXPECT_EQ(fx, 1);
  EXPECT_EQ(fy, 1);
  // The refused spawn of "last" queued nothing.
  EXPECT_EQ(TacBoardDrain(&board), (std::vector<std::string>{"spawn:fill@8", "spawn:fill2@9"}));
}

TEST(TacticsBoardTest, ClearAndSetMapEmptyTheBoardButKeepTheTables) {
  TacticsBoard2D board;
  TacticsAsciiBoard({"P.E"}, &board);
  board.BeginBattle();
  // Moves on to the enemy phase and queues events, so that Clear has a phase and a queue to reset.
  board.NextPhase();
  board.Clear();
  EXPECT_EQ(board.Width(), 0);
  EXPECT_TRUE(board.Units().empty());
  EXPECT_EQ(board.PendingEvents(), 0u);
  EXPECT_EQ(board.Turn(), 1);
  EXPECT_EQ(board.Phase(), 0);
  EXPECT_EQ(board.Terrains().size(), 3u);
  EXPECT_TRUE(board.ZocDefault());
  // A board without cells still answers each query below with its refusal value: no unit, cost 0,
  // no free cell and no spawn.
  EXPECT_EQ(board.UnitAt(0, 0), -1);
  EXPECT_EQ(board.MoveCost(0, 0, 0), 0);
  std::int32_t x = 0, y = 0;
  EXPECT_FALSE(board.FindFreeCell(0, 0, 0, &x, &y));
  EXPECT_FALSE(board.SpawnUnit(0));
}

// Turns and phases.

std::vector<std::string> TacBoardPhaseTrail(TacticsBoard2D* board, int steps) {
  // Notes turn and side after each NextPhase, as in "2:player". It leaves the events in the queue,
  // so callers can check them afterwards.
  std::vector<std::string> trail;
  for (int i = 0; i < steps; ++i) {
    board->NextPhase();
    trail.push_back(std::to_string(board->Turn()) + ":" + tac::SideWord(board->Phase()));
  }
  return trail;
}

TEST(TacticsBoardTurnTest, BeginBattleStartsWithTheFirstSideOnTheBoard) {
  struct Case {
    std::vector<std::string> rows;
    bool waitingPlayer;
    std::string phase;
  };
  // The first side in phase order with a unit on the board opens the battle, wherever the unit
  // stands: "A.P" starts with the player. A waiting unit does not count, so "..E" with a waiting
  // player starts with the enemy. With nobody on the board the player side opens.
  for (const Case& c : std::vector<Case>{{{"..E"}, false, "enemy"},
                                         {{"..."}, false, "player"},
                                         {{"..."}, true, "player"},
                                         {{"A.E"}, false, "ally"},
                                         {{"A.P"}, false, "player"},
                                         {{"..E"}, true, "enemy"}}) {
    TacticsBoard2D board;
    TacticsAsciiBoard(c.rows, &board);
    if (c.waitingPlayer) {
      ASSERT_GE(board.AddUnit(TacBoardUnit("w", TacSide::Player, 0, 0, tac::kUnitWaiting)), 0);
    }
    // Done marks and turn 9 are set beforehand so that BeginBattle has to undo both.
    for (BoardUnit& unit : board.Units()) unit.done = 1;
    board.SetTurn(9);
    board.BeginBattle();
    EXPECT_EQ(board.Turn(), 1);
    EXPECT_EQ(tac::SideWord(board.Phase()), c.phase) << c.rows[0] << " waiting " << c.waitingPlayer;
    for (const BoardUnit& unit : board.Units()) EXPECT_EQ(unit.done, 0);
    // The turn event comes before the phase event. The exact list also shows that setting up the
    // units queued nothing.
    EXPECT_EQ(TacBoardDrain(&board), (std::vector<std::string>{"turn:1@-1", "phase:" + c.phase + "@-1"}));
  }
}

TEST(TacticsBoardTurnTest, NextPhaseSkipsEmptySidesAndCountsTurns) {
  TacticsBoard2D empty;
  TacticsAsciiBoard({"..."}, &empty);
  empty.BeginBattle();
  TacBoardDrain(&empty);
  // With no units at all no side is skipped, which shows the full order: player, ally, enemy. The
  // turn rises when the player side comes round again.
  EXPECT_EQ(TacBoardPhaseTrail(&empty, 4),
            (std::vector<std::string>{"1:ally", "1:enemy", "2:player", "2:ally"}));

  TacticsBoard2D players;
  TacticsAsciiBoard({"P.."}, &players);
  players.BeginBattle();
  TacBoardDrain(&players);
  // Both other sides are empty, so each step skips them and comes straight back to the player as a
  // new turn.
  EXPECT_EQ(TacBoardPhaseTrail(&players, 2), (std::vector<std::string>{"2:player", "3:player"}));
  EXPECT_EQ(TacBoardDrain(&players),
            (std::vector<std::string>{"turn:2@-1", "phase:player@-1", "turn:3@-1", "phase:player@-1"}));

  TacticsBoard2D all;
  TacticsAsciiBoard({"PAE"}, &all);
  all.BeginBattle();
  TacBoardDrain(&all);
  EXPECT_EQ(TacBoardPhaseTrail(&all, 3), (std::vector<std::string>{"1:ally", "1:enemy", "2:player"}));
  // A turn event is queued only on the step that raises the turn, ahead of its phase event.
  EXPECT_EQ(TacBoardDrain(&all), (std::vector<std::string>{"phase:ally@-1", "phase:enemy@-1", "turn:2@-1",
                                                            "phase:player@-1"}));

  // A phase written outside 0..2 goes on to the player side, turn unchanged.
  all.SetPhase(7);
  all.NextPhase();
  EXPECT_EQ(all.Phase(), 0);
  EXPECT_EQ(all.Turn(), 2);
  EXPECT_EQ(TacBoardDrain(&all), (std::vector<std::string>{"phase:player@-1"}));
}

TEST(TacticsBoardTurnTest, NextPhaseClearsDoneOfWaitingUnitsButNotOfOffUnits) {
  TacticsBoard2D board;
  TacticsAsciiBoard({"P.E"}, &board);
  const std::int32_t waiting = board.AddUnit(TacBoardUnit("w", TacSide::Enemy, 1, 0, tac::kUnitWaiting));
  board.BeginBattle();
  board.DownUnit(1);
  board.SetDone(0, 1);
  board.SetDone(waiting, 1);
  // There is no unit 99; the call is ignored and the checks below are unaffected.
  board.SetDone(99, 1);
  EXPECT_TRUE(board.AllDone(0));
  EXPECT_TRUE(board.AllDone(static_cast<std::int32_t>(TacSide::Enemy)));  // none left on the board
  board.NextPhase();
  EXPECT_EQ(board.Turn(), 2);  // the enemy side is gone: straight to the next player phase
  EXPECT_EQ(board.Units()[0].done, 0);
  // The waiting unit is an enemy and the new phase is the player's, so the done marks are cleared
  // across sides and not just for the side to move.
  EXPECT_EQ(board.Units()[static_cast<std::size_t>(waiting)].done, 0);
  // DownUnit set this mark, and it stays because the unit is off the board.
  EXPECT_EQ(board.Units()[1].done, 1);
  EXPECT_FALSE(board.AllDone(0));

  BoardEvent untouched{"keep", 5};
  // The queue has to be empty here, or PopEvent would succeed and overwrite the event that is
  // meant to stay as it was.
  TacBoardDrain(&board);
  EXPECT_FALSE(board.PopEvent(&untouched));
  EXPECT_EQ(untouched.text, "keep");
  EXPECT_EQ(untouched.unit, 5);
}

}  // namespace
}  // namespace torvex
