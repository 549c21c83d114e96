// The saved tactics battle: the TAC1 body written from and read into the
// battle state store (every field, the limits, the first fault and an
// untouched store on failure), and the battle rebuilt on the board from a
// loaded store (units, their saved values, the turn and phase reached by
// stepping, the random stream).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/tactics/tactics_rules.h"
#include "runtime/genres/tactics/tactics_state_block.h"
#include "tests/genres/tac_test_load.h"
#include "tests/genres/tactics_test_boards.h"

namespace torvex::tac {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The type is built from the name, so "hero" gets "hero_type". The restore fixture's tables have
// no such row, which is why the tests that restore a battle overwrite type after calling this.
TacUnitSnapshot TacSaveUnit(const std::string& name, std::uint8_t side, std::int16_t x, std::int16_t y) {
  TacUnitSnapshot unit;
  unit.name = name;
  unit.type = name + "_type";
  unit.side = side;
  unit.x = x;
  unit.y = y;
  unit.hp = 12;
  unit.mp = 3;
  unit.state = kUnitOnBoard;
  return unit;
}

// Fills the store with values that a wrong width or a lost sign would change: y at both ends of 16
// bits, mp at the top of 32 bits, negative hp, and random words that use all eight bytes. Other
// tests patch this state by index and by byte offset, so the order of the units, the name "hero"
// and the prefix and battle texts matter to them as well.
TacticsBattleState TacSaveFullState() {
  TacticsBattleState state;
  state.prefix = "tac";
  state.battle = "ridge";
  state.turn = 7;
  state.phase = 2;
  TacUnitSnapshot hero = TacSaveUnit("hero", 0, -3, 40);
  hero.done = 1;
  hero.facing = 3;
  hero.hp = -5;
  hero.mp = 2147483647;
  // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int
  // before the minus sign is applied. The state with an empty name checks that a zero length is an
  // ordinary value.
  hero.states = {{"poison", 4}, {"guarding", -1}, {"", -2147483647 - 1}};
  TacUnitSnapshot orc = TacSaveUnit("orc", 1, 300, -32768);
  orc.state = kUnitWaiting;
  orc.behaviour = "guard";
  orc.guardX = -2;
  orc.guardY = 32767;
  // The unit without a name and the empty event text must come back as entries of their own;
  // dropping them would change the counts compared later.
  state.units = {hero, orc, TacSaveUnit("", 2, 0, 0)};
  state.fired = {"intro", "", "凱旋"};
  state.cursorX = -1;
  state.cursorY = 5;
  state.randomState = 0x0123456789abcdefULL;
  state.randomStream = 0xfedcba9876543211ULL;
  return state;
}

// Gathers the compared fields of one unit into a tuple, so that a single comparison covers them. A
// field added to the snapshot has to be added here too, or the round trip tests will pass without
// looking at it.
auto TacSaveFields(const TacUnitSnapshot& u) {
  return std::make_tuple(u.name, u.type, u.side, u.x, u.y, u.hp, u.mp, u.done, u.state, u.facing, u.behaviour,
                         u.guardX, u.guardY, u.states);
}

void TacSaveExpectSame(const TacticsBattleState& got, const TacticsBattleState& want) {
  EXPECT_EQ(std::make_tuple(got.prefix, got.battle, got.turn, got.phase, got.fired, got.cursorX, got.cursorY,
                            got.randomState, got.randomStream),
            std::make_tuple(want.prefix, want.battle, want.turn, want.phase, want.fired, want.cursorX,
                            want.cursorY, want.randomState, want.randomStream));
  // The sizes must agree before the loop, which indexes both lists by the wanted size. A fatal
  // check leaves this helper but not the test that called it.
  ASSERT_EQ(got.units.size(), want.units.size());
  for (std::size_t i = 0; i < want.units.size(); ++i) {
    EXPECT_EQ(TacSaveFields(got.units[i]), TacSaveFields(want.units[i])) << "unit " << i;
  }
}

// Uses a non-fatal check because gtest's fatal ones need a function returning void. After a
// refused write the caller still receives the buffer, with the failure already recorded.
Bytes TacSaveWritten(const TacticsBattleState& state) {
  Bytes out;
  EXPECT_TRUE(WriteTacticsStateBlock(state, &out));
  return out;
}

// The head of a body by hand: version, prefix, battle, turn, phase.
Bytes TacSaveHead(std::uint16_t version, std::uint8_t phase = 0) {
  // Comes to 16 bytes: 2 for the version, 4 for an empty prefix's length, 4 + 1 for the battle
  // "b", 4 for turn 1 and 1 for the phase. Whatever a test appends next is read as the unit count.
  Bytes out;
  rpg::WriteU16(&out, version);
  rpg::WriteU32(&out, 0);
  rpg::WriteU32(&out, 1);
  out.push_back('b');
  rpg::WriteU32(&out, 1);
  out.push_back(phase);
  return out;
}

TEST(TacticsStateBlock, ReadsBackEveryFieldWhateverTheVersionAndIgnoresTrailingBytes) {
  const TacticsBattleState saved = TacSaveFullState();
  Bytes body = TacSaveWritten(saved);
  // A negative turn goes through its 32 bits unchanged too.
  TacticsBattleState negative = saved;
  negative.turn = -4;
  // Any version from 1 up is read with the same layout; version 0 is among the refused bodies
  // below.
  for (const std::uint16_t version : {1, 2, 0xffff}) {
    SCOPED_TRACE(version);
    Bytes copy = body;
    // The version is stored low byte first, so 2 becomes 02 00. Patching the two bytes in a copy
    // keeps the original body for the comparison with the appended write.
    copy[0] = static_cast<std::uint8_t>(version);
    copy[1] = static_cast<std::uint8_t>(version >> 8);
    copy.push_back(0xee);
    // The target starts with an extra unit, another event and an old error text. A reader that
    // appended to the lists or left the error alone on success would fail here.
    TacticsBattleState read = TacSaveFullState();
    read.units.push_back(TacSaveUnit("stale", 0, 1, 1));
    read.fired = {"stale"};
    std::string error = "old";
    ASSERT_TRUE(ReadTacticsStateBlock(copy.data(), copy.size(), &read, &error)) << error;
    EXPECT_EQ(error, "");
    TacSaveExpectSame(read, saved);
  }
  const Bytes negativeBody = TacSaveWritten(negative);
  TacticsBattleState read;
  // The error pointer may be null when the caller does not want the text.
  ASSERT_TRUE(ReadTacticsStateBlock(negativeBody.data(), negativeBody.size(), &read, nullptr));
  EXPECT_EQ(read.turn, -4);
  // Written at the end of what the buffer held.
  Bytes appended = {9, 9};
  ASSERT_TRUE(WriteTacticsStateBlock(saved, &appended));
  EXPECT_EQ(Bytes(appended.begin() + 2, appended.end()), body);
}

// Each body is built so that the fault under test is the first one met in reading order. The
// oversized ones therefore carry enough bytes for their count; otherwise they would be reported as
// truncated.
TEST(TacticsStateBlock, RefusedBodiesNameTheirFirstFaultAndLeaveTheStoreAlone) {
  const Bytes full = TacSaveWritten(TacSaveFullState());
  const Bytes head = TacSaveHead(1);
  Bytes twoUnitsShort = TacSaveHead(1);
  rpg::WriteU32(&twoUnitsShort, 2);
  // A unit takes at least 36 bytes, with its texts and state list empty, so 40 zero bytes hold one
  // unit but not the two announced. The expected error names the list and not a field of the
  // second unit.
  twoUnitsShort.resize(twoUnitsShort.size() + 40);
  Bytes manyUnits = TacSaveHead(1);
  rpg::WriteU32(&manyUnits, 257);
  // One unit over the limit of 256, with the full 257 x 36 = 9252 bytes behind it, so the count is
  // the fault and not the length.
  manyUnits.resize(manyUnits.size() + 257 * 36);
  Bytes longPrefix;
  rpg::WriteU16(&longPrefix, 1);
  rpg::WriteU32(&longPrefix, 65537);
  longPrefix.resize(longPrefix.size() + 65537, 'a');
  Bytes manyEvents = TacSaveHead(1);
  rpg::WriteU32(&manyEvents, 0);
  rpg::WriteU32(&manyEvents, 4097);
  // An empty event is just its 4-byte length, so 4097 x 4 zero bytes are enough for the announced
  // list.
  manyEvents.resize(manyEvents.size() + 4097 * 4);
  TacticsBattleState badDir = TacSaveFullState();
  badDir.units[1].facing = 4;
  TacticsBattleState badSide = TacSaveFullState();
  badSide.units[0].side = 3;
  // Copied after the facing was set to 4, so this state has two faults. The phase stands before
  // the units in the body, and its error has to win.
  TacticsBattleState badPhase = badDir;
  badPhase.phase = 3;
  TacticsBattleState manyStates = TacSaveFullState();
  // The writer refuses 257 states, so the body is written at the limit of 256 and the count is
  // then raised by hand.
  manyStates.units[0].states.assign(256, {"s", 1});
  Bytes tooManyStates = TacSaveWritten(manyStates);
  // The hero's state count sits after its fixed fields: patch 256 to 257.
  const std::size_t statesAt = 2 + 7 + 9 + 4 + 1 + 4 + (4 + 4) + (4 + 9) + 1 + 2 + 2 + 4 + 4 + 1 + 1 + 1 + 4 + 2 + 2;
  // The offset adds up to 72. The two checks prove that it lands on the count, since 256 is stored
  // as 00 01; a change of layout stops the test here instead of patching some other field. Setting
  // the low byte to 1 gives 01 01, which is 257.
  ASSERT_EQ(tooManyStates[statesAt], 0u);
  ASSERT_EQ(tooManyStates[statesAt + 1], 1u);
  tooManyStates[statesAt] = 1;

  struct Case {
    const char* what;
    Bytes body;
    bool null;
    const char* error;
  };
  // A null pointer with size 0 is a truncated body, while null with size 3 is "no data". The first
  // 8 bytes of the head end halfway through the battle's length. The random state and increment
  // are the last 16 bytes, so removing 3 cuts the increment, and removing 9 leaves 7 bytes of the
  // state.
  const std::vector<Case> cases = {
      {"empty", {}, true, "TAC1: truncated (version)"},
      {"no data", Bytes(3), true, "TAC1: no data"},
      {"version 0", TacSaveHead(0), false, "TAC1: version 0 is not readable"},
      {"cut in the battle", Bytes(head.begin(), head.begin() + 8), false, "TAC1: truncated (battle)"},
      {"two units in 40 bytes", twoUnitsShort, false, "TAC1: truncated (units)"},
      {"257 units", manyUnits, false, "TAC1: too many (units)"},
      {"257 states", tooManyStates, false, "TAC1: too many (states)"},
      {"4097 events", manyEvents, false, "TAC1: too many (events)"},
      {"long prefix", longPrefix, false, "TAC1: string too long (prefix)"},
      {"cut in rng inc", Bytes(full.begin(), full.end() - 3), false, "TAC1: truncated (rng inc)"},
      {"cut in rng state", Bytes(full.begin(), full.end() - 9), false, "TAC1: truncated (rng state)"},
      {"dir 4", TacSaveWritten(badDir), false, "TAC1: bad unit value"},
      {"side 3", TacSaveWritten(badSide), false, "TAC1: bad unit value"},
      {"phase 3, then dir 4", TacSaveWritten(badPhase), false, "TAC1: bad phase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TacticsBattleState state;
    state.battle = "before";
    state.units.push_back(TacSaveUnit("kept", 0, 1, 1));
    state.randomStream = 77;
    std::string error;
    // Null is passed on request and not left to data(), which may or may not be null for an empty
    // vector. The size still comes from the body.
    const std::uint8_t* data = c.null ? nullptr : c.body.data();
    EXPECT_FALSE(ReadTacticsStateBlock(data, c.body.size(), &state, &error));
    EXPECT_EQ(error, c.error);
    // Battle, units and random stream lie at the start, middle and end of the body, so a reader
    // that filled the store while parsing would show up in the late faults.
    EXPECT_EQ(std::make_tuple(state.battle, state.units.size(), state.units[0].name, state.randomStream),
              std::make_tuple(std::string("before"), std::size_t{1}, std::string("kept"), std::uint64_t{77}));
  }
}

// Each state breaks one limit by exactly one: 256 units, 4096 events, 256 states on a unit and
// 65536 bytes in a text.
TEST(TacticsStateBlock, StatesBeyondTheLimitsAreNotWritten) {
  TacticsBattleState units = TacSaveFullState();
  units.units.assign(257, TacSaveUnit("u", 1, 0, 0));
  TacticsBattleState events = TacSaveFullState();
  events.fired.assign(4097, "e");
  TacticsBattleState states = TacSaveFullState();
  states.units[2].states.assign(257, {"s", 1});
  TacticsBattleState text = TacSaveFullState();
  text.units[1].behaviour.assign(65537, 'a');
  // A refused write must leave the caller's buffer as it was, without even a part of the body
  // appended.
  for (const TacticsBattleState* refused : {&units, &events, &states, &text}) {
    Bytes out = {1, 2, 3};
    EXPECT_FALSE(WriteTacticsStateBlock(*refused, &out));
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
  }
  // At the limits everything is written and reads back.
  units.units.pop_back();
  // Removing one entry brings each list, and the text, from one over the limit down to the limit
  // itself.
  events.fired.pop_back();
  states.units[2].states.pop_back();
  text.units[1].behaviour.pop_back();
  for (const TacticsBattleState* kept : {&units, &events, &states, &text}) {
    const Bytes body = TacSaveWritten(*kept);
    TacticsBattleState read;
    std::string error;
    ASSERT_TRUE(ReadTacticsStateBlock(body.data(), body.size(), &read, &error)) << error;
    TacSaveExpectSame(read, *kept);
  }
}

// Counts the phase changes the restore asks of the board.
class TacSaveCountingBoard final : public ITacticsRulesBoard {
 public:
  // Calls are passed on to the board given here, which must outlive this object. Tests can
  // therefore inspect that board directly after a restore.
  explicit TacSaveCountingBoard(TacticsBoard2D* board) : m_ref(board) {}
  std::int32_t phaseChanges = 0;

  void Reset(const std::vector<BoardMoveType>& moveTypes, const std::vector<BoardTerrain>& terrains,
             bool zocDefault) override {
    m_ref.Reset(moveTypes, terrains, zocDefault);
  }
  bool SetMap(const TileMap2D& map, std::string* error) override { return m_ref.SetMap(map, error); }
  std::int32_t Width() const override { return m_ref.Width(); }
  std::int32_t Height() const override { return m_ref.Height(); }
  const BoardTerrain* TerrainAt(std::int32_t x, std::int32_t y) const override { return m_ref.TerrainAt(x, y); }
  std::int32_t AddUnit(const BoardUnit& unit) override { return m_ref.AddUnit(unit); }
  const std::vector<BoardUnit>& Units() const override { return m_ref.Units(); }
  std::vector<BoardUnit>& Units() override { return m_ref.Units(); }
  std::int32_t UnitAt(std::int32_t x, std::int32_t y) const override { return m_ref.UnitAt(x, y); }
  void DownUnit(std::int32_t index) override { m_ref.DownUnit(index); }
  bool SpawnUnit(std::int32_t index) override { return m_ref.SpawnUnit(index); }
  bool FindFreeCell(std::int32_t x, std::int32_t y, std::int32_t moveType, std::int32_t* outX,
                    std::int32_t* outY) const override {
    return m_ref.FindFreeCell(x, y, moveType, outX, outY);
  }
  void BeginBattle() override { m_ref.BeginBattle(); }
  // BeginBattle is not counted, so a battle restored at turn 1 in the player phase reports 0
  // changes.
  void NextPhase() override {
    ++phaseChanges;
    m_ref.NextPhase();
  }
  std::int32_t Turn() const override { return m_ref.Turn(); }
  std::int32_t Phase() const override { return m_ref.Phase(); }
  void SetDone(std::int32_t index, bool done) override { m_ref.SetDone(index, done); }
  bool PopEvent(BoardEvent* event) override { return m_ref.PopEvent(event); }

 private:
  TacticsBoardRef m_ref;
};

// Makes a map object for a cell of 16-pixel tiles. The y is the lower edge of the cell: cell (6,
// 2) gives x 96 and y 48, where 2 x 16 = 32 would be its upper edge.
MapObject2D TacSaveObject(const std::string& name, std::int32_t cx, std::int32_t cy,
                          std::vector<std::pair<std::string, std::string>> properties) {
  MapObject2D object;
  object.kind = "unit";
  object.kindId = kMapKindUnit;
  object.name = name;
  object.x = static_cast<float>(cx * 16);
  object.y = static_cast<float>((cy + 1) * 16);
  object.properties = std::move(properties);
  return object;
}

// A small battle ready to restore: tables in memory, an open 8 x 4 map and three saved units.
// Tests change the state or the map objects first and call Restore afterwards. The rules and the
// counting board point at sibling members, so a copy would still refer to the original.
struct TacSaveRestore {
  // The two battles differ in max_turns: 0 for b1 and 4 for short. The hero gets class and level
  // through its actor, while the friend and the orc name theirs in the unit row.
  testing::TacLoad load{std::map<std::string, std::string>{
      {"tac_param", "id,name,short,max\nhp,,,9999\nmp,,,999\n"},
      {"tac_class", "id,name,exp_curve,hp_base,hp_grow,mp_base,mp_grow\nwar,,normal,10,2.5,3,0\n"},
      {"tac_actor", "id,name,class,lv\nhero,H,war,1\n"},
      {"tac_unit",
       "id,name,side,actor,class,lv,move,movetype,attack,skills,ai,leader,boss\n"
       "herotype,,player,hero,,1,5,,,,,,\nfriend,,ally,,war,1,4,,,,,,\norc,,enemy,,war,5,4,,,,charge,,\n"},
      {"tac_battle",
       "id,map,win,win_arg,lose,lose_arg,max_turns,deploy,deploy_fixed,heal_after,zoc\n"
       "b1,m,rout,,leader,,0,0,,1,\nshort,m,rout,,leader,,4,0,,1,\n"}}};
  TacticsBoard2D board;
  TacSaveCountingBoard counted{&board};
  TacticsRules rules;
  TileMap2D map = testing::TacticsAsciiMap({"........", "........", "........", "........"});
  TacticsBattleState state;

  TacSaveRestore() {
    rules.database = &load.db;
    state.prefix = "tac";
    state.battle = "b1";
    state.turn = 3;
    state.phase = static_cast<std::uint8_t>(TacSide::Enemy);
    // The order is hero, pal, grunt, and tests rely on it as units[0], units[1] and units[2]. The
    // side numbers are 0 for the player, 2 for the ally and 1 for the enemy.
    TacUnitSnapshot hero = TacSaveUnit("hero", 0, 1, 1);
    hero.type = "herotype";
    TacUnitSnapshot ally = TacSaveUnit("pal", 2, 2, 1);
    ally.type = "friend";
    TacUnitSnapshot orc = TacSaveUnit("grunt", 1, 6, 2);
    orc.type = "orc";
    state.units = {hero, ally, orc};
  }
  // Restores through the counting board, so that the phase changes are seen. A null error is
  // replaced by a local string.
  bool Restore(std::string* error) {
    std::string ignored;
    return rules.RestoreBattle(map, state, counted, error != nullptr ? error : &ignored);
  }
  const BoardUnit& Unit(const std::string& name) {
    const std::int32_t index = board.FindUnit(name);
    EXPECT_GE(index, 0) << name;
    // A missing name falls back to index 0, so the test fails on the check above without indexing
    // by -1. At least one unit must be on the board.
    return board.Units()[static_cast<std::size_t>(index < 0 ? 0 : index)];
  }
};

TEST(TacticsRestore, UnitsComeBackWithTheirSavedValuesAndTheRulesDerivedOnes) {
  TacSaveRestore f;
  f.state.units[0].hp = 999;  // max 10 at level 1
  // Neither 7 as a state nor 9 as a facing is a known value; the unit comes back on the board and
  // facing down.
  f.state.units[0].state = 7;
  f.state.units[0].facing = 9;
  f.state.units[0].done = 1;
  // Zero hp is kept and does not take the unit off the board, while the negative mp is raised to
  // 0.
  f.state.units[1].hp = 0;
  f.state.units[1].mp = -4;
  f.state.units[1].facing = 1;
  f.state.units[2].behaviour = "guard";
  f.state.units[2].guardX = -3;
  f.state.units[2].guardY = 2;
  f.state.units[2].hp = 7;
  f.state.units[2].done = 1;
  f.state.units[2].states = {{"poison", 2}};
  f.state.randomState = 0x1234;
  f.state.randomStream = 0x10;
  // Results and events left in the rules from an earlier battle must be cleared by the restore.
  f.rules.result = kBattleWon;
  f.rules.pendingEvents = {"spawn"};
  // The orc's map object gives its range again.
  f.map.objects = {TacSaveObject("grunt", 6, 2, {{"unit", "orc"}, {"range", "6"}})};
  std::string error;
  ASSERT_TRUE(f.Restore(&error)) << error;
  EXPECT_EQ(std::make_tuple(f.Unit("hero").hp, f.Unit("hero").maxHp, f.Unit("hero").state, f.Unit("hero").facing),
            std::make_tuple(10, 10, static_cast<std::int32_t>(kUnitOnBoard), static_cast<std::int32_t>(kFaceDown)));
  EXPECT_EQ(std::make_tuple(f.Unit("pal").hp, f.Unit("pal").mp, f.Unit("pal").side, f.Unit("pal").facing),
            std::make_tuple(0, 0, 2, static_cast<std::int32_t>(kFaceLeft)));
  // maxHp from the class at level 5: floor(4 x 2.5 + 10).
  EXPECT_EQ(std::make_tuple(f.Unit("grunt").hp, f.Unit("grunt").maxHp, f.Unit("grunt").behaviour,
                            f.Unit("grunt").guardX, f.Unit("grunt").guardY, f.Unit("grunt").aiRange),
            std::make_tuple(7, 20, std::string("guard"), -3, 2, 6));
  // Done flags survive the phase changes; the store is left as loaded.
  EXPECT_EQ(std::make_tuple(f.Unit("hero").done, f.Unit("pal").done, f.Unit("grunt").done),
            std::make_tuple(std::uint8_t{1}, std::uint8_t{0}, std::uint8_t{1}));
  // Clamping happens on the board's units: the store still says 999 hp although the restored hero
  // has 10.
  EXPECT_EQ(f.state.units[2].states.size(), 1u);
  EXPECT_EQ(f.state.units[0].hp, 999);
  // The even stream 0x10 comes back as the odd increment 0x11, with its lowest bit set.
  EXPECT_EQ(std::make_tuple(f.rules.random.state, f.rules.random.increment), std::make_tuple(0x1234ULL, 0x11ULL));
  EXPECT_EQ(f.rules.result, kBattleUndecided);
  EXPECT_TRUE(f.rules.pendingEvents.empty());
}

TEST(TacticsRestore, TheSavedTurnAndPhaseAreReachedByStepping) {
  struct Case {
    std::int32_t turn;
    std::uint8_t phase;
    bool withAlly;
    const char* battle;
    bool ok;
    std::int32_t wantTurn, wantPhase, changes;
  };
  // The numbers are not the playing order: a turn runs player, ally, enemy, so 0, 2, 1.
  const std::int32_t player = 0, enemy = 1, ally = 2;
  // An ally-less turn has two phases, so turn 2 enemy takes 3 changes. Turn 4 ally takes three
  // full turns of 3 and one more, 10 in all, and turn 4 is still allowed with max_turns 4. Turn 0
  // becomes turn 1, and the unknown phase 9 becomes the player's. Turns 5 of "short", 10000 and
  // 2147483647 are refused before any stepping, which keeps a damaged save from causing a very
  // long loop.
  const std::vector<Case> cases = {
      // ally 1, enemy 1, player 2, ally 2, enemy 2, player 3, ally 3, enemy 3.
      {3, 1, true, "b1", true, 3, enemy, 8},
      {0, 0, true, "b1", true, 1, player, 0},
      {1, 9, true, "b1", true, 1, player, 0},
      {2, 1, false, "b1", true, 2, enemy, 3},
      {4, 2, true, "short", true, 4, ally, 10},
      // No ally on the board: the ally phase is never reached.
      {3, 2, false, "b1", false, 0, 0, 15},
      {-1, 0, true, "b1", false, 0, 0, 3},
      {5, 0, true, "short", false, 0, 0, 0},
      {10000, 0, true, "b1", false, 0, 0, 0},
      {2147483647, 0, true, "b1", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.turn) + "/" + std::to_string(c.phase) + (c.withAlly ? " with ally" : ""));
    TacSaveRestore f;
    f.state.battle = c.battle;
    f.state.turn = c.turn;
    f.state.phase = c.phase;
    // Index 1 is "pal", the one ally; without it the board skips the ally phase.
    if (!c.withAlly) f.state.units.erase(f.state.units.begin() + 1);
    std::string error;
    EXPECT_EQ(f.Restore(&error), c.ok);
    EXPECT_EQ(f.counted.phaseChanges, c.changes);
    // Holds for failed restores too: events raised by the stepping must not stay queued for the
    // game to play back.
    EXPECT_EQ(f.board.PendingEvents(), 0u);
    // The wanted turn and phase are compared for successful rows; the failing rows carry zeros as
    // fillers.
    if (c.ok) {
      EXPECT_EQ(std::make_tuple(f.board.Turn(), f.board.Phase()), std::make_tuple(c.wantTurn, c.wantPhase));
    } else {
      EXPECT_EQ(error, "turn / phase cannot be restored");
    }
  }
}

TEST(TacticsRestore, RefusesAnUnknownBattleAndAUnitThatCannotStand) {
  TacSaveRestore f;
  f.state.battle = "gone";
  std::string error;
  EXPECT_FALSE(f.Restore(&error));
  EXPECT_EQ(error, "battle 'gone' is not in tac_battle");

  // Units are placed in saved order, so the second one on a shared cell is the one refused. The
  // hero is already on the board by then and stays there: a failed restore can leave a partly
  // filled board.
  TacSaveRestore same;
  same.state.units[1].x = same.state.units[0].x;
  same.state.units[1].y = same.state.units[0].y;
  EXPECT_FALSE(same.Restore(&error));
  EXPECT_EQ(error, "unit 'pal' cannot be placed");
  EXPECT_EQ(same.board.Units().size(), 1u);

  // Off the map, unless the unit was waiting or off.
  TacSaveRestore outside;
  outside.state.units[2].x = -1;
  EXPECT_FALSE(outside.Restore(&error));
  EXPECT_EQ(error, "unit 'grunt' cannot be placed");
  // The same fixture is restored again over the units left by the failed attempt, so a restore
  // must start from an emptied board.
  outside.state.units[2].state = kUnitOff;
  outside.state.phase = static_cast<std::uint8_t>(TacSide::Ally);  // no enemy phase without the orc
  EXPECT_TRUE(outside.Restore(&error)) << error;
}

TEST(TacticsRestore, AWaitingUnitKeepsWaitingWithItsSpawnRulesFromTheMap) {
  TacSaveRestore f;
  f.state.units[2].state = kUnitWaiting;
  f.state.units.push_back(TacSaveUnit("late", 1, 4, 3));
  f.state.units[3].type = "orc";
  f.state.units[3].state = kUnitWaiting;
  // The save has no spawn turn or condition; both come from the map object with the unit's name. A
  // spawn text that is no number, like "x", gives turn 0, and a missing "when" gives an empty
  // condition.
  f.map.objects = {TacSaveObject("grunt", 6, 2, {{"unit", "orc"}, {"spawn", "5"}, {"when", "flag.gate"}}),
                   TacSaveObject("late", 4, 3, {{"unit", "orc"}, {"spawn", "x"}})};
  // A waiting enemy leaves the enemy phase to none: the save was made in
  // the ally phase of turn 3.
  f.state.phase = static_cast<std::uint8_t>(TacSide::Ally);
  std::string error;
  ASSERT_TRUE(f.Restore(&error)) << error;
  EXPECT_EQ(std::make_tuple(f.Unit("grunt").state, f.Unit("grunt").spawnTurn, f.Unit("grunt").spawnCondition),
            std::make_tuple(static_cast<std::int32_t>(kUnitWaiting), 5, std::string("flag.gate")));
  EXPECT_EQ(std::make_tuple(f.Unit("late").state, f.Unit("late").spawnTurn, f.Unit("late").spawnCondition),
            std::make_tuple(static_cast<std::int32_t>(kUnitWaiting), 0, std::string()));
  // The waiting unit is listed with its saved position but does not occupy that cell.
  EXPECT_EQ(f.board.UnitAt(6, 2), -1);
}

}  // namespace
}  // namespace torvex::tac
