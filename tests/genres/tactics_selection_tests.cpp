// The select phase over a small board (selection, walk orders, peeking,
// cancel, next unit, the battle menu's words, the info panels) and the
// command menu's reads: commands, skills, items, talk partners, targets and
// range cells, over tables loaded as an author writes them; the preview of
// an aimed action and the choice of a target by mouse and touch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rpg_screen_test_dc.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/game2d/input/action_state.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/genres/tactics/tactics_battle_screen.h"
#include "runtime/genres/tactics/tactics_board_camera.h"
#include "runtime/genres/tactics/tactics_command_menu.h"
#include "runtime/genres/tactics/tactics_selection.h"
#include "runtime/genres/tactics/tactics_target_preview.h"
#include "runtime/genres/tactics/tactics_ui.h"
#include "tests/genres/tac_test_load.h"
#include "tests/genres/tactics_judge_fixture.h"
#include "tests/genres/tactics_test_boards.h"

namespace torvex::tac {
namespace {

using rpg::testing_screen::Keys;
using rpg::testing_screen::ScreenRecordingDc;

// Steps the select phase, the command menu's reads, the target preview and pointer and the battle
// screen by hand, one frame per call, and compares the answers with values worked out from small
// boards. The units of an ASCII board are numbered in reading order and cells as x + y * width,
// and the expectations name both that way. The fixture here ties board, UI, camera and a sound log
// to one selection through pointers to its own members, so it must stay where it was built. The
// log is emptied before a step, so a sound expectation covers the last frame alone. Later fixtures
// add loaded tables and combat rules.
struct TacSelectFixture {
  TacticsBoard2D board;
  TacticsUi ui;
  TacticsBoardCamera camera;
  TacticsSelection select;
  ScreenRecordingDc dc;
  std::vector<std::string> sounds;

  // Units get 3 move points by default instead of the board helper's 4, which is just enough to
  // enter the hill of cost 3 in the panel test.
  explicit TacSelectFixture(const std::vector<std::string>& rows, std::int32_t move = 3) {
    testing::TacticsAsciiBoard(rows, &board, move);
    ui.cursor.SetBoardSize(board.Width(), board.Height());
    camera.SetMap(board.Width(), board.Height(), 16, 16);
    select.board = &board;
    select.ui = &ui;
    select.camera = &camera;
    select.play = [this](std::string_view name) { sounds.emplace_back(name); };
    // Fills in the name alone and reports success; the panel test reads that name back, so the
    // other fields keep their defaults.
    select.describe_unit = [this](std::int32_t unit, TacticsUnitInfo* info) {
      info->name = board.Units()[static_cast<std::size_t>(unit)].name;
      return true;
    };
  }
  // Moves the cursor and decides within one frame. The move is left out when the cursor is already
  // on the cell, so the sounds tell the two apart: "decide" alone on the spot, "cursor" then
  // "decide" after a move.
  TacticsSelectOutcome Decide(std::int32_t x, std::int32_t y) {
    TacticsBoardInput in;
    if (x != ui.cursor.X() || y != ui.cursor.Y()) {
      in.cursor_moved = true;
      in.cursor_x = x, in.cursor_y = y;
    }
    in.decide = true;
    return Frame(in);
  }
  // The time step defaults to 0, so windows do not open or close between frames unless a test
  // passes a dt.
  TacticsSelectOutcome Frame(const TacticsBoardInput& in, std::uint32_t keys = 0, float dt = 0.0f) {
    sounds.clear();
    return select.Step(in, Keys(keys), dt, &dc);
  }
  // Takes a pointer to one of the input's bool fields, so a test can press a single button without
  // spelling out a whole input.
  TacticsSelectOutcome Only(bool TacticsBoardInput::*flag) {
    TacticsBoardInput in;
    in.*flag = true;
    return Frame(in);
  }
};

using Sounds = std::vector<std::string>;

TEST(TacticsSelection, SelectWalkAndRefusals) {
  TacSelectFixture f({"P.....", "A.....", "....E."});
  // The cursor starts on 0,0, where P0 stands, so this frame carries no cursor move and plays one
  // sound.
  f.Decide(0, 0);
  EXPECT_EQ(f.select.selected_unit, 0);
  EXPECT_EQ(f.sounds, Sounds{"decide"});
  EXPECT_FALSE(f.ui.overlay.move_cells.empty());
  // The board is 6 cells wide, so cell 8 would be x 8 % 6 = 2, y 8 / 6 = 1. A cell must not be
  // drawn both as a place to stop and as one to attack.
  for (const std::int32_t cell : f.ui.overlay.attack_cells) {
    EXPECT_FALSE(f.select.reach.CanStop(cell % 6, cell / 6)) << "attack cells are never reachable";
  }
  // The ally's cell is crossed, never stopped on.
  EXPECT_TRUE(f.Decide(0, 1).walk_unit < 0);
  EXPECT_EQ(f.sounds, (Sounds{"cursor", "buzzer"}));
  // A refused cell keeps the selection, so the player can try another one without picking the unit
  // again.
  EXPECT_EQ(f.select.selected_unit, 0);

  // Moving over a reachable cell shows the path; cancel goes back.
  TacticsBoardInput move;
  move.cursor_moved = true;
  move.cursor_x = 2;
  move.cursor_y = 0;
  f.Frame(move);
  // The path includes the start cell: 0 is the unit's own, 1 is crossed and 2 is under the cursor.
  EXPECT_EQ(f.ui.overlay.path_cells, (std::vector<std::int32_t>{0, 1, 2}));
  f.Only(&TacticsBoardInput::cancel);
  EXPECT_EQ(f.sounds, Sounds{"cancel"});
  EXPECT_EQ(f.select.selected_unit, -1);
  // Cancel takes the cursor from x 2 back to the unit's cell, besides dropping the selection and
  // its cells.
  EXPECT_EQ(f.ui.cursor.X(), 0);
  EXPECT_TRUE(f.ui.overlay.move_cells.empty());

  // A reachable empty cell orders the walk along the reach's path.
  f.Decide(0, 0);
  // The step hands back an order and moves nobody: P0 is still on cell 0 afterwards, which is why
  // the next part can select it there again. The caller has to carry the walk out.
  const TacticsSelectOutcome walk = f.Decide(2, 0);
  EXPECT_EQ(walk.walk_unit, 0);
  EXPECT_EQ(walk.walk_path, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(f.sounds, (Sounds{"cursor", "decide"}));
  EXPECT_EQ(f.select.selected_unit, -1);
  EXPECT_TRUE(f.ui.overlay.move_cells.empty());

  // Its own cell: a walk of one cell, without a sound.
  f.Decide(0, 0);
  // Staying put still answers with a walk, so a caller needs no separate case for a unit that acts
  // from where it stands. The path then holds the start cell and nothing else.
  const TacticsSelectOutcome stay = f.Decide(0, 0);
  EXPECT_EQ(stay.walk_unit, 0);
  EXPECT_EQ(stay.walk_path, (std::vector<std::int32_t>{0}));
  EXPECT_TRUE(f.sounds.empty());
}

TEST(TacticsSelection, PeekAtAnEnemyAndCancelSilently) {
  TacSelectFixture f({"P.....", "......", "....E."});
  // Deciding on an enemy shows its cells without selecting it: selected_unit stays -1 and
  // range_peek marks the state. Code that asks whether cells are showing can't go by selected_unit
  // alone.
  f.Decide(4, 2);
  EXPECT_EQ(f.select.selected_unit, -1);
  EXPECT_TRUE(f.select.range_peek);
  EXPECT_FALSE(f.ui.overlay.move_cells.empty());
  EXPECT_FALSE(f.ui.overlay.attack_cells.empty());
  // With no unit selected, cancel just clears the peek, and without the "cancel" sound that
  // dropping a selection plays.
  f.Only(&TacticsBoardInput::cancel);
  EXPECT_TRUE(f.sounds.empty());
  EXPECT_FALSE(f.select.range_peek);
  EXPECT_TRUE(f.ui.overlay.move_cells.empty());
  EXPECT_TRUE(f.ui.overlay.attack_cells.empty());
}

TEST(TacticsSelection, NextUnitSkipsDoneAndEnemies) {
  // In reading order: P0 at 0,0, E1 at 2,0, P2 at 4,0 and P3 at 0,1. Index 3 is therefore the
  // player on the second row.
  TacSelectFixture f({"P.E.P", "P...."});
  f.board.Units()[3].done = 1;  // the second row's player
  f.ui.cursor.SetCell(2, 1);
  // Backwards from the end: 3 is done, so 2 at x 4 is the answer.
  f.Only(&TacticsBoardInput::previous_unit);
  EXPECT_EQ(f.ui.cursor.X(), 4) << "from an empty cell: backwards from the end, past the done unit";
  f.ui.cursor.SetCell(2, 1);
  f.Only(&TacticsBoardInput::next_unit);
  EXPECT_EQ(f.ui.cursor.X(), 0) << "from an empty cell: the first ready unit";
  f.Only(&TacticsBoardInput::next_unit);
  EXPECT_EQ(f.ui.cursor.X(), 4) << "past the enemy";
  f.Only(&TacticsBoardInput::next_unit);
  EXPECT_EQ(f.ui.cursor.X(), 0) << "round the list, past the done unit";
  // P3 also stands at x 0, so the row is what proves the cursor came round to P0 and did not stop
  // on the done unit.
  EXPECT_EQ(f.ui.cursor.Y(), 0);
  EXPECT_EQ(f.sounds, Sounds{"cursor"});

  for (BoardUnit& unit : f.board.Units()) unit.done = 1;
  f.Only(&TacticsBoardInput::next_unit);
  EXPECT_EQ(f.ui.cursor.X(), 0);
  EXPECT_TRUE(f.sounds.empty()) << "nobody ready: the cursor stays, nothing plays";
  // Cancel wins: next is dropped in the same frame.
  for (BoardUnit& unit : f.board.Units()) unit.done = 0;
  TacticsBoardInput both;
  // Nothing is selected, so cancel has nothing to undo and makes no sound; P2 is ready at x 4, so
  // a next that got through would show in the cursor.
  both.cancel = both.next_unit = true;
  f.Frame(both);
  EXPECT_EQ(f.ui.cursor.X(), 0);
  EXPECT_TRUE(f.sounds.empty());
}

TEST(TacticsSelection, BattleMenuWords) {
  TacSelectFixture f({"P...", "...."});
  // With the one player unit done nobody is left to act, which is what lets the end-turn row skip
  // its question further down.
  f.board.Units()[0].done = 1;
  f.Decide(2, 1);
  EXPECT_TRUE(f.ui.menu.active) << "an empty cell opens the menu";
  EXPECT_EQ(f.sounds, (Sounds{"cursor", "decide"}));
  // The window has to finish opening before it takes keys, so 0.3 seconds pass first. The same
  // wait follows the other openings below.
  f.Frame({}, 0, 0.3f);
  f.Frame({}, kUiNavDown);
  f.Frame({}, kUiNavDown);
  // Two steps down from the first row reach the third, save. The answer is the row's key with
  // "menu:" in front.
  EXPECT_EQ(f.Frame({}, kUiNavConfirm).word, "menu:save");
  // The word ends the run, so no later frame closes the menu: its frame is
  // gone at once, not left half closed over the board under the story's line.
  EXPECT_EQ(f.ui.menu.menu_window.Openness(), 0.0f);
  EXPECT_FALSE(f.ui.menu.menu_window.IsOpen());

  f.Only(&TacticsBoardInput::menu);
  f.Frame({}, 0, 0.3f);
  // The first row, end turn, is reported through its own flag with the word left empty, so a
  // caller has to check both.
  const TacticsSelectOutcome end = f.Frame({}, kUiNavConfirm);
  EXPECT_TRUE(end.end_turn) << "nobody left to act: no question";
  EXPECT_TRUE(end.word.empty());

  // A list set here replaces the standard rows from the next opening on. The "units" row yields an
  // empty word, while a key the menu has no special handling for, like "diary", comes back as a
  // word.
  f.select.menu_items = {"units", "diary"};
  f.Only(&TacticsBoardInput::menu);
  f.Frame({}, 0, 0.3f);
  EXPECT_EQ(f.Frame({}, kUiNavConfirm).word, "") << "the unit list gives no word";
  f.Only(&TacticsBoardInput::menu);
  f.Frame({}, 0, 0.3f);
  // The menu opens again with its cursor on the first row, so one step down is enough to reach
  // "diary".
  f.Frame({}, kUiNavDown);
  EXPECT_EQ(f.Frame({}, kUiNavConfirm).word, "menu:diary");
}

TEST(TacticsSelection, InfoPanelsFollowTheToggle) {
  // One row: P0 at x 0 and a hill at x 1, whose cost is 3 in the standard tables.
  TacSelectFixture f({"P^.."});
  f.Frame({});
  EXPECT_FALSE(f.ui.unit_panel.shown);
  EXPECT_FALSE(f.ui.terrain_panel.shown) << "info off: hidden even on a unit";
  f.Only(&TacticsBoardInput::toggle);
  EXPECT_TRUE(f.ui.unit_panel.shown);
  EXPECT_EQ(f.ui.unit_panel.info.name, "P0");
  // The cost shown belongs to a selected unit's way of moving, so without one it is -1.
  EXPECT_EQ(f.ui.terrain_panel.info.cost, -1) << "no unit selected";
  f.Decide(0, 0);
  TacticsBoardInput move;
  move.cursor_moved = true;
  // The cursor leaves the unit while P0 stays selected. The unit panel follows the cursor and
  // hides over the empty hill, but the terrain panel still takes its cost from the selected unit.
  move.cursor_x = 1;
  f.Frame(move);
  EXPECT_FALSE(f.ui.unit_panel.shown);
  EXPECT_EQ(f.ui.terrain_panel.info.cost, 3) << "the hill's cost for the selected unit";
}

// Rows picked for their edge cases. The hero's skill list holds an empty entry, a repeat and its
// own basic attack; bolt starts at distance 2, so it misses neighbours; salve starts at 0, so it
// can reach its caster; the items differ in kind and in where they may be used.
std::map<std::string, std::string> TacMenuTables() {
  return {{"tac_class", "id,name,exp_curve,hp_base,hp_grow\nwar,W,normal,20,0\n"},
          {"tac_exp", "lv,normal\n1,0\n"},
          {"tac_skill", "id,name,scope,kind,mp,power,range,area\n"
                        "swing,,one_enemy,physical,0,0,1,0\nbolt,,one_enemy,magical,0,0,2-3,0\n"
                        "salve,,one_ally,heal,0,5,0-1,0\n"},
          {"tac_item", "id,name,kind,use_in\ntent,,normal,field\nmap,,key,both\nherb,,normal,battle\n"},
          {"tac_unit", "id,name,side,class,lv,move,movetype,skills,attack,actor\n"
                       "hero,,player,war,1,4,,bolt;salve;swing;;bolt,swing,hero\n"
                       "grunt,,enemy,war,1,4,,,,\nmedic,,player,war,1,4,,salve,,\n"}};
}

// Loads the tables, draws the board and gives the units their types in reading order. Lines the
// loader reports beyond what is expected become test failures, without stopping the run. The
// sources point into the fixture itself, so it must not be copied or moved.
struct TacMenuFixture {
  testing::TacLoad load{TacMenuTables()};
  TacticsBoard2D board;
  rpg::RpgState party;
  TacticsActionSources sources;

  explicit TacMenuFixture(const std::vector<std::string>& rows, const std::vector<std::string>& types) {
    for (const std::string& line : load.Beyond()) ADD_FAILURE() << line;
    testing::TacticsAsciiBoard(rows, &board);
    // There may be fewer types than units, and the rest then keep the type they were made with;
    // more types than units would run past the end of the list.
    for (std::size_t i = 0; i < types.size(); ++i) board.Units()[i].type = types[i];
    sources.board = &board;
    sources.database = &load.db;
    sources.party = &party;
  }
  BoardUnit& Unit(std::int32_t i) { return board.Units()[static_cast<std::size_t>(i)]; }
};

TEST(TacticsCommandMenu, SkillsItemsAndCommands) {
  TacMenuFixture f({"P...E", "....."}, {"hero", "grunt"});
  rpg::RpgActorState hero;
  hero.id = "hero";
  hero.skills = {"spark", "bolt", "swing"};
  f.party.actors.push_back(hero);
  // Traced: the type gives bolt and salve, then swing drops out as the basic attack, as do the
  // empty entry and the second bolt. The actor adds spark; its bolt is a repeat and its swing the
  // basic attack. Spark has no row in tac_skill and is listed all the same.
  EXPECT_EQ(TacticsUnitSkills(f.sources, 0), (std::vector<std::string>{"bolt", "salve", "spark"}))
      << "the basic attack and repeats are left out; the actor's learned skills follow";
  EXPECT_TRUE(TacticsUnitSkills(f.sources, 1).empty());
  f.Unit(1).type = "nobody";
  EXPECT_TRUE(TacticsUnitSkills(f.sources, 1).empty()) << "a missing type has no skills";
  f.Unit(1).type = "grunt";

  EXPECT_TRUE(TacticsUsableItems(f.sources).empty());
  // One reason for each item left out: map is a key item, gone has no row in the table and herb
  // has a count of 0.
  f.party.items = {{"tent", 1}, {"map", 1}, {"gone", 3}, {"herb", 0}};
  EXPECT_EQ(TacticsUsableItems(f.sources), (std::vector<std::string>{"tent"}));
  EXPECT_EQ(TacticsFirstUsableItem(f.sources), "") << "a field-only item is listed, never chosen";
  // A second herb entry, this time with a count of 2. The pick passes over the tent in front of
  // it, since that is for the field.
  f.party.items.push_back({"herb", 2});
  EXPECT_EQ(TacticsFirstUsableItem(f.sources), "herb");

  // Nothing in reach, no skills, nobody to talk to: wait only; an enemy
  // never gets items.
  EXPECT_EQ(TacticsUnitCommands(f.sources, 1), (std::vector<std::int32_t>{kTacCommandWait}));
  // The same unit on side 0 gets the item command, so it is the side, not the type, that withholds
  // it. The party now holds a usable herb.
  f.Unit(1).side = 0;
  EXPECT_EQ(TacticsUnitCommands(f.sources, 1), (std::vector<std::int32_t>{kTacCommandItem, kTacCommandWait}));
  f.Unit(1).side = 1;
  f.sources.may_talk = [](std::int32_t, std::int32_t) { return true; };
  // Brings the grunt next to the hero: distance 1 puts it within swing and within talking range at
  // once, so the five commands appear together and their fixed order can be checked.
  ASSERT_TRUE(f.board.MoveUnit(1, 1, 0));
  EXPECT_EQ(TacticsUnitCommands(f.sources, 0),
            (std::vector<std::int32_t>{kTacCommandAttack, kTacCommandSkill, kTacCommandItem, kTacCommandTalk,
                                       kTacCommandWait}));
}

TEST(TacticsCommandMenu, TargetsBandsAndCells) {
  TacMenuFixture f({"P.P..", ".E...", "....E"}, {"medic", "hero", "grunt", "grunt"});
  // Unit 0 medic (0,0), unit 1 hero (2,0), unit 2 grunt (1,1), unit 3 grunt (4,2).
  EXPECT_EQ(TacticsTargetsInRange(f.sources, 0, "", false), (std::vector<std::int32_t>{}))
      << "the medic's own range 1..1: the grunt is two away";
  EXPECT_EQ(TacticsTargetsInRange(f.sources, 1, "bolt", false), (std::vector<std::int32_t>{2}))
      << "2..3 away: the near grunt, not the far one at 4";
  EXPECT_EQ(TacticsTargetsInRange(f.sources, 2, "", false), (std::vector<std::int32_t>{}));
  // The grunt type names no attack skill, so an empty action falls back on the unit's own range.
  // Raising its end to 2 takes in both players, each two steps away.
  f.Unit(2).rangeMax = 2;
  EXPECT_EQ(TacticsTargetsInRange(f.sources, 2, "", false), (std::vector<std::int32_t>{0, 1}));

  // A heal reaching 0..1: the wounded caster itself, never a full ally.
  EXPECT_TRUE(TacticsTargetsInRange(f.sources, 0, "salve", true).empty());
  f.Unit(0).maxHp = 10;
  f.Unit(0).hp = 4;
  EXPECT_EQ(TacticsTargetsInRange(f.sources, 0, "salve", true), (std::vector<std::int32_t>{0}));
  EXPECT_EQ(TacticsTargetsInRange(f.sources, 1, "bolt", true), (std::vector<std::int32_t>{0}))
      << "two away, wounded, a friend; a band from 2 leaves the caster out";
  f.Unit(1).maxHp = 10;
  f.Unit(1).hp = 1;
  // Both players are wounded now, but the medic is two steps away and salve ends at 1, so the hero
  // is left with itself.
  EXPECT_EQ(TacticsTargetsInRange(f.sources, 1, "salve", true), (std::vector<std::int32_t>{1}));

  std::int32_t min = 0, max = 0;
  TacticsActionBand(f.sources, 1, "", &min, &max);
  // Packs both ends into one number, so 11 means 1..1 and a failure shows the two at once.
  EXPECT_EQ(min * 10 + max, 11) << "the hero's basic attack: swing";
  // A skill without a row still yields a usable band, 1..1, rather than leaving the outputs unset.
  TacticsActionBand(f.sources, 1, "unlisted", &min, &max);
  EXPECT_EQ(min * 10 + max, 11);

  // Cells at distance 1..2 of (0,0) that hold a terrain, ascending.
  EXPECT_EQ(TacticsCellsInRange(f.sources, 0, 1, 2), (std::vector<std::int32_t>{1, 2, 5, 6, 10}));
}

TEST(TacticsCommandMenu, TalkPrefersAboveLeftRightBelow) {
  const std::vector<std::string> rows = {".A.", "APA", ".A."};
  // The neighbours of P2 in reading order are A0 above, A1 left, A3 right and A4 below. Each case
  // silences the one found before, so the next in preference has to turn up, until nobody is left
  // and the answer is negative.
  for (const auto& [taken, expected] : std::vector<std::pair<std::vector<int>, std::string>>{
           {{}, "A0"}, {{0}, "A1"}, {{0, 1}, "A3"}, {{0, 1, 3}, "A4"}, {{0, 1, 3, 4}, ""}}) {
    // A fresh board per case, because the marker "quiet" overwrites the names the result is
    // compared with.
    TacMenuFixture f(rows, {"hero", "hero", "hero", "hero", "hero"});
    for (const int i : taken) f.board.Units()[static_cast<std::size_t>(i)].name = "quiet";
    f.sources.may_talk = [&f](std::int32_t, std::int32_t other) {
      return f.board.Units()[static_cast<std::size_t>(other)].name != "quiet";
    };
    const std::int32_t found = TacticsFindInteractTarget(f.sources, 2);
    EXPECT_EQ(found < 0 ? std::string() : f.Unit(found).name, expected);
  }
}

// Adds a UI and the preview's sources to the judge fixture, on a board of 4 x 3 cells: nurse on
// cell 0, orc on 1, medic on 4, second orc on 11. The sources point into the object, so it must
// stay in place.
struct TacAimFixture : testing::TacJudgeFixture {
  TacticsUi ui;
  TacticsPreviewSources sources;
  TacticsActionSources actions;
  std::int32_t nurse, orc, medic, orc2;

  TacAimFixture() : TacJudgeFixture({"....", "....", "...."}) {
    nurse = Add("nurse", "N", 0, 0);
    orc = Add("orc", "O", 1, 0);
    medic = Add("medic", "M", 0, 1);
    orc2 = Add("orc", "Q", 3, 2);
    ui.cursor.SetBoardSize(board.Width(), board.Height());
    sources.board = &board;
    sources.combat = &combat;
    sources.rules = &rules;
    actions.board = &board;
    actions.database = &load.db;
    actions.party = &party;
  }
  // Aims the nurse at a single target and refreshes the preview. With no range given, the overlay
  // falls back on cells worked out from the target.
  void Aim(std::int32_t target, const std::string& action, bool allies, std::vector<std::int32_t> range = {}) {
    TacticsAim aim;
    aim.actor = nurse;
    aim.targets = {target};
    aim.action = action;
    aim.on_allies = allies;
    aim.range_cells = std::move(range);
    UpdateTacticsTargetPreview(sources, actions, aim, &ui);
  }
};

TEST(TacticsTargetPreview, AttackHealSelfAndArea) {
  TacAimFixture f;
  f.Aim(f.orc, "", false);
  // A reference to the live panel, so the checks below see what the latest Aim left there.
  const TacticsPreviewPanel& p = f.ui.preview;
  EXPECT_TRUE(p.shown);
  EXPECT_EQ(p.actor_name + ">" + p.target_name, "N>O");
  EXPECT_TRUE(p.preview.valid);
  EXPECT_EQ(p.preview.damage, 12);
  EXPECT_FALSE(p.friendly_target);
  EXPECT_EQ(f.ui.cursor.X(), 1);
  EXPECT_EQ(f.ui.overlay.attack_cells, (std::vector<std::int32_t>{1})) << "no range cells: the target's own";

  // Mend restores 8 when there is room for it, as the nurse's own case shows; with 5 points
  // missing the preview has to stop at 5.
  f.Unit(f.medic).hp = f.Unit(f.medic).maxHp - 5;
  f.Aim(f.medic, "mend", true, {1, 4});
  EXPECT_TRUE(p.friendly_target);
  EXPECT_EQ(p.heal, 5) << "at most the missing hit points";
  EXPECT_FALSE(p.self_heal);
  EXPECT_FALSE(p.preview.valid) << "no attack forecast for a support action";
  EXPECT_EQ(f.ui.overlay.support_cells, (std::vector<std::int32_t>{1, 4}));
  // The attack cells of the earlier aim must be gone, or the board would show both colours.
  EXPECT_TRUE(f.ui.overlay.attack_cells.empty());

  f.Unit(f.nurse).hp = 1;
  f.Aim(f.nurse, "mend", true);
  EXPECT_EQ(p.heal, 8);
  EXPECT_TRUE(p.self_heal);

  // Puts the second orc on cell 2, beside the aimed one on cell 1, so that an area of 1 catches
  // both.
  ASSERT_TRUE(f.board.MoveUnit(f.orc2, 2, 0));
  f.Aim(f.orc, "blast", false);
  // The nurse on cell 0 lies inside the area as well but is not counted, while the overlay does
  // include her cell: units are filtered by side, cells are not.
  EXPECT_EQ(p.area_count, 2) << "the aimed orc and its neighbour";
  EXPECT_EQ(f.ui.overlay.attack_cells, (std::vector<std::int32_t>{0, 1, 2, 5})) << "cells within 1 of the target";
}

TEST(TacticsTargetPointer, ClicksHoverAndTouchButtons) {
  TacticsBoard2D board;
  testing::TacticsAsciiBoard({"PEE.", "...."}, &board);
  TacticsAim aim;
  aim.actor = 0;
  aim.targets = {1, 2};
  TacticsBoardGeometry geometry;
  geometry.cell_width = geometry.cell_height = 16;
  geometry.columns = 4;
  geometry.rows = 2;
  ScreenRecordingDc dc;
  TacticsTargetPointer picker;
  // Clears both flags before the call, so what a check reads comes from that pick. The aim itself
  // is not changed, so the current target remains index 0, the unit on cell 1, throughout.
  auto pick = [&](float x, float y, bool moved, bool clicked, bool touch, bool* confirm, bool* cancel) {
    TacticsPointerState pointer;
    pointer.valid = true;
    pointer.moved = moved;
    pointer.clicked = clicked;
    pointer.x = x;
    pointer.y = y;
    *confirm = *cancel = false;
    return picker.Pick(pointer, touch, geometry, board, aim, &dc, 24, confirm, cancel);
  };
  bool confirm = false, cancel = false;
  // The answer is an index into the aim's targets, not a unit: x 40 / 16 is cell 2, where unit 2
  // stands, and that is entry 1.
  EXPECT_EQ(pick(40, 8, true, false, false, &confirm, &cancel), 1) << "hovering the second target";
  // The moved flag is set here too, yet the position equals the last one. The picker remembers
  // where the pointer was, so its answers depend on the order of these calls.
  EXPECT_EQ(pick(40, 8, true, false, false, &confirm, &cancel), -1) << "the mouse did not move";
  EXPECT_EQ(pick(24, 8, true, false, true, &confirm, &cancel), -1) << "a finger only picks by tapping";
  EXPECT_EQ(pick(24, 8, false, false, false, &confirm, &cancel), -1);
  EXPECT_EQ(pick(40, 8, true, true, false, &confirm, &cancel), 1);
  EXPECT_FALSE(confirm) << "a click on another target only picks it";
  EXPECT_EQ(pick(24, 8, true, true, true, &confirm, &cancel), 0);
  EXPECT_TRUE(confirm) << "a tap on the current target";
  EXPECT_EQ(pick(56, 8, true, true, false, &confirm, &cancel), -1) << "an empty cell";

  for (const auto& [button, confirms] : std::vector<std::pair<std::int32_t, bool>>{{kTacButtonDecide, true},
                                                                                {kTacButtonBack, false}}) {
    float x = 0, y = 0, w = 0, h = 0;
    TacticsTouchButtonRect(&dc, 24, button, &x, &y, &w, &h);
    // A button press is answered through the flags and never as a pick, so -1 alone does not mean
    // that nothing happened.
    EXPECT_EQ(pick(x + w / 2, y + h / 2, true, true, true, &confirm, &cancel), -1);
    EXPECT_EQ(confirm, confirms);
    EXPECT_EQ(cancel, !confirms);
  }
  EXPECT_EQ(picker.Pick({}, false, geometry, board, aim, nullptr, 24, &confirm, &cancel), -1) << "no draw context";
}

TEST(TacticsBattleScreen, TargetChoiceStepsConfirmsAndCancels) {
  TacAimFixture f;
  TacticsBattleScreen screen;
  screen.SetBoard(&f.board, 16, 16);
  TacticsAim aim;
  aim.actor = f.nurse;
  aim.targets = {f.orc, f.orc2};
  UpdateTacticsTargetPreview(f.sources, f.actions, aim, &screen.ui);
  Game2DRawInput raw;
  // Reads the input first and asks for the target after it, as TargetInput works on what ReadInput
  // has gathered. The aim goes in by pointer and is changed in place.
  auto frame = [&](std::uint32_t pressed) {
    Game2DActionState state;
    state.held = state.pressed = pressed;
    screen.ReadInput(state, raw, 1.0f / 60.0f, false);
    return screen.TargetInput(&aim, f.sources, f.actions);
  };
  EXPECT_EQ(frame(0), kTacTargetOpen);
  EXPECT_EQ(frame(1u << 3), kTacTargetOpen);
  EXPECT_EQ(aim.target_index, 1);
  EXPECT_EQ(screen.ui.preview.target_name, "Q") << "the preview follows the target";
  EXPECT_EQ(screen.ui.cursor.X(), 3);
  // With two targets, a step from the last one in either direction lands on the first.
  EXPECT_EQ(frame(1u << 0), kTacTargetOpen);
  EXPECT_EQ(aim.target_index, 0) << "round the list";
  EXPECT_EQ(frame(1u << 12), kTacTargetConfirm);
  EXPECT_EQ(frame(1u << 13), kTacTargetCancel);
  // An aim without targets cancels with no key pressed, so a player can't get stuck in an empty
  // choice.
  aim.targets.clear();
  EXPECT_EQ(frame(0), kTacTargetCancel) << "nothing to aim at";
}

TEST(TacticsBattleScreen, TheCameraKeepsTheCursorsEdgeMarginFromTheViewsEdge) {
  // A 320 x 240 view over 100 x 100 cells of 16 pixels, placed on cell 0,0
  // (the view's right edge at 320); the cursor then goes to cell 19 (x 304
  // up to 320): the right edge goes to 320 + margin x 16 when that is further.
  for (const auto& [margin, camera_x] : std::vector<std::pair<int, float>>{{3, 208.0f}, {1, 176.0f}, {0, 160.0f}}) {
    TacticsBattleScreen screen;
    screen.camera.view_width = 320;
    screen.camera.view_height = 240;
    screen.camera.SetMap(100, 100, 16, 16);
    screen.ui.cursor.SetBoardSize(100, 100);
    screen.ui.cursor.edgeMargin = margin;
    screen.SetCursor(0, 0);
    // The camera's position is the middle of its view, so 160 puts the left edge at 0. The margin
    // asks for cells left of the map there, and the view still stays at the map's edge.
    EXPECT_FLOAT_EQ(screen.camera.camera_x, 160.0f);
    screen.SetCursor(19, 0);
    // For margin 3 the right edge goes to 320 + 48 = 368 and the middle to 368 - 160 = 208. For
    // margin 0 the cursor's cell ends exactly at the edge, so nothing moves.
    EXPECT_FLOAT_EQ(screen.camera.camera_x, camera_x) << "margin " << margin;
  }
}

TEST(TacticsBattleScreen, CommandMenuAnswersTheCommandId) {
  TacticsBattleScreen screen;
  Game2DRawInput raw;
  // Answers -2 while the menu is open, -1 when none is open or it was cancelled, and otherwise the
  // chosen command's id. Passing held as false makes a key that was pressed and let go between two
  // frames.
  auto frame = [&](std::uint32_t pressed, float dt = 1.0f / 60.0f, bool held = true) {
    Game2DActionState state;
    state.pressed = pressed;
    state.held = held ? pressed : 0;
    screen.ReadInput(state, raw, dt, false);
    return screen.CommandInput(dt);
  };
  EXPECT_EQ(frame(0), -1) << "no menu open";
  screen.OpenCommands({kTacCommandAttack, kTacCommandWait});
  EXPECT_EQ(frame(0, 0.3f), -2);
  EXPECT_EQ(frame(1u << 1), -2);
  EXPECT_EQ(frame(1u << 12), kTacCommandWait) << "the second row is wait";
  // A key tapped down and up before the frame that steps is still a step.
  screen.OpenCommands({kTacCommandAttack, kTacCommandWait});
  frame(0, 0.3f);
  // The press arrives without the key being held, so a step that looked at held keys alone would
  // lose it and the decide below would choose attack.
  EXPECT_EQ(frame(1u << 1, 1.0f / 60.0f, false), -2);
  EXPECT_EQ(frame(1u << 12), kTacCommandWait) << "the tap went down a row";
  screen.OpenCommands({kTacCommandWait});
  frame(0, 0.3f);
  EXPECT_EQ(frame(1u << 13), -1);
}

}  // namespace
}  // namespace torvex::tac
