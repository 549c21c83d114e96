// A tactics battle for the judge and the automatic control: every hit
// lands for the striker's atk (nurse 12, orc 6), the planner's score is the
// damage, and the nurse carries heals, an area blast (listed twice) and an
// attack too dear for its mp. `hit` replaces the certain hit.
#pragma once

#include <map>
#include <string>

#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/tactics/tactics_battle_state.h"
#include "runtime/genres/tactics/tactics_board.h"
#include "runtime/genres/tactics/tactics_combat.h"
#include "runtime/genres/tactics/tactics_judge.h"
#include "runtime/genres/tactics/tactics_rules.h"
#include "runtime/genres/tactics/tactics_rules_board.h"
#include "tests/genres/tac_test_load.h"
#include "tests/genres/tactics_test_boards.h"

namespace torvex::testing {

// `hit` is spliced in as the whole tac_hit expression, so it needs to be free of commas and line
// breaks to stay one field of the row. With tac_crit at 0 and tac_ai_score equal to dmg, expected
// scores are plain sums of atk values.
inline std::map<std::string, std::string> TacJudgeTables(const std::string& hit) {
  return {{"tac_formula", "id,expr\ntac_hit," + hit + "\ntac_crit,0\ntac_damage,a.atk\ntac_heal,s.power\n"
                          "tac_ai_score,dmg\n"},
          {"tac_exp", "lv,normal\n1,0\n2,1000\n"},
          {"tac_class", "id,name,exp_curve,hp_base,hp_grow,mp_base,atk_base\n"
                        "war,W,normal,20,0,10,12\norc,O,normal,20,0,0,6\n"},
          {"tac_state", "id,name,turns_min,turns_max\ndead,D,0,0\n"},
          {"tac_skill", "id,name,scope,kind,mp,power,range,area\n"
                        "attack,,one_enemy,physical,0,0,1,0\nblast,,all_enemies,physical,0,0,1,1\n"
                        "cleave,,one_enemy,physical,99,0,1,0\nmend,,one_ally,heal,2,8,1,0\n"
                        "grand,,one_ally,heal,50,99,1,0\n"},
          {"tac_unit", "id,name,side,class,lv,move,skills,ai\n"
                       "nurse,,player,war,1,4,grand;mend;blast;blast;cleave,charge\n"
                       "medic,,player,war,1,4,grand;cleave,charge\n"
                       "orc,,enemy,orc,1,4,,charge\n"}};
}

// Member order matters: combat takes pointers into load, and ref points at board, so load and
// board have to be constructed first. These inner pointers also tie a fixture to its place in
// memory, so use it where it was built and don't copy it.
struct TacJudgeFixture {
  TacLoad load;
  tac::TacticsCombat combat{&load.rpg, &load.db};
  tac::TacticsBoard2D board;
  tac::TacticsBoardRef ref{&board};
  tac::TacticsBattleState state;
  tac::TacticsRules rules;
  rpg::RpgState party;
  tac::TacticsJudge judge;

  // The rules get their database and party here, before the first Add or judged attack makes use
  // of them.
  explicit TacJudgeFixture(const std::vector<std::string>& rows, const std::string& hit = "1")
      : load(TacJudgeTables(hit)) {
    TacticsStandardTables(&board);
    std::string error;
    EXPECT_TRUE(board.SetMap(TacticsAsciiMap(rows), &error)) << error;
    rules.database = &load.db;
    rules.party = &party;
    judge.combat = &combat;
    // The judge's board argument is ignored: fighters are built from the fixture's own board
    // through ref. Pass f.board to the judge, or the fighters and the judged board will not belong
    // together. The lambda holds this, so it is valid only while the fixture lives.
    judge.fighterMaker = [this](const tac::TacticsBoard2D&, std::int32_t unit, std::int32_t x, std::int32_t y,
                                tac::TacFighter* fighter) {
      return rules.MakeFighter(combat, ref, unit, x, y, fighter);
    };
  }
  // Returns the unit's index on the board, which the judge calls and Unit() take. A refused unit
  // only records a failure and the negative index is still returned.
  std::int32_t Add(const std::string& type, const std::string& name, std::int32_t x, std::int32_t y) {
    const std::int32_t index = board.AddUnit(rules.MakeUnit(load.db.FindUnit(type), type, name, x, y, 1, ""));
    EXPECT_GE(index, 0) << name;
    return index;
  }
  // Gives the board's own unit, so a test can set hp, mp or state and the judge sees it at the
  // next call. The index is not checked here.
  tac::BoardUnit& Unit(std::int32_t index) { return board.Units()[static_cast<std::size_t>(index)]; }
};

}  // namespace torvex::testing
