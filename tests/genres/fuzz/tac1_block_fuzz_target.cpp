// Fuzz entry of the TAC1 chunk body: the reader, then the writer over what
// it accepted, then the battle rebuilt from it on a small board. A refused
// body must leave the store as it was and name its fault; an accepted one
// keeps every limit, is written again and reads back to the same bytes; a
// rebuild leaves no board event queued and, when it answers true, stands
// at the saved turn and phase. The save's read hook over the same bytes
// either holds exactly what the reader accepted or empties the tactics
// host's battle state, with one log line for any bytes at all.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/game2d/worlds/tile_map_reader.h"
#include "runtime/genres/genre_host_set.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/genres/tactics/tactics_rules.h"
#include "runtime/genres/tactics/tactics_save_hooks.h"
#include "runtime/genres/tactics/tactics_state_block.h"

namespace {

void Tac1FuzzCheck(bool holds) {
  if (!holds) __builtin_trap();
}

// The battles "b1" (no turn limit) and "short" (4 turns) of a set with one
// unit type per side, on an 8 x 4 map with a wall.
struct Tac1FuzzWorld {
  torvex::rpg::RpgDatabase rpg;
  torvex::tac::TacticsDatabase db;
  torvex::TileMap2D map;

  Tac1FuzzWorld() {
    const std::map<std::string, std::string> tables = {
        {"table/tac_param", "id,name,short,max\nhp,,,9999\nmp,,,999\n"},
        {"table/tac_class", "id,name,exp_curve,hp_base,hp_grow,mp_base,mp_grow\nwar,,normal,10,2.5,3,0\n"},
        {"table/tac_actor", "id,name,class,lv\nhero,H,war,1\n"},
        {"table/tac_unit",
         "id,name,side,actor,class,lv,move,movetype,attack,skills,ai,leader,boss\n"
         "herotype,,player,hero,,1,5,,,,,,\nfriend,,ally,,war,1,4,,,,,,\norc,,enemy,,war,5,4,,,,charge,,\n"},
        {"table/tac_battle",
         "id,map,win,win_arg,lose,lose_arg,max_turns,deploy,deploy_fixed,heal_after,zoc\n"
         "b1,m,rout,,leader,,0,0,,1,\nshort,m,rout,,leader,,4,0,,1,\n"}};
    const torvex::rpg::TableTextReader reader = [&tables](const std::string& path, std::string* text, std::string*) {
      const auto it = tables.find(path);
      if (it == tables.end()) return false;
      *text = it->second;
      return true;
    };
    rpg.Load("tac", reader);
    torvex::tac::LoadTacticsDatabase(&db, "tac", reader, &rpg);
    std::vector<torvex::TileMapProblem> problems;
    torvex::ReadTileMap(
        "tmap 1\nsize 8 4 tile 16 16\n[collision]\ndata chars\n........\n...#....\n........\n........\nend\n", map,
        problems);
  }
};

std::size_t& Tac1FuzzLogLines() {
  static std::size_t lines = 0;
  return lines;
}

// The save's read hook: the tactics host of the 2D game host gets the bytes.
void Tac1FuzzReadHook(const std::uint8_t* data, std::size_t size, const torvex::tac::TacticsBattleState* accepted) {
  static torvex::GenreHostSet* const genres = [] {
    auto* set = new torvex::GenreHostSet();  // kept to the end of the process
    torvex::Game2DHost::Instance().AttachGenreHosts(nullptr, &set->tactics);
    torvex::SetGame2DLogSink([](const char*) { ++Tac1FuzzLogLines(); });
    return set;
  }();
  torvex::tac::TacticsBattleState& held = genres->tactics.BattleState();
  held.battle = "before";
  held.units.resize(1);
  Tac1FuzzLogLines() = 0;
  torvex::game2d::ReadTac1Block(data, size);
  Tac1FuzzCheck(Tac1FuzzLogLines() == (size == 0 ? 0u : 1u));
  if (accepted == nullptr || size == 0) {
    Tac1FuzzCheck(held.battle.empty() && held.units.empty() && held.turn == 1);
    return;
  }
  std::vector<std::uint8_t> want, got;
  Tac1FuzzCheck(torvex::tac::WriteTacticsStateBlock(*accepted, &want));
  Tac1FuzzCheck(torvex::tac::WriteTacticsStateBlock(held, &got) && got == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex::tac;
  TacticsBattleState state;
  state.battle = "before";
  state.units.resize(2);
  state.fired = {"kept"};
  state.randomStream = 5;
  std::string error;
  if (!ReadTacticsStateBlock(data, size, &state, &error)) {
    Tac1FuzzReadHook(data, size, nullptr);
    Tac1FuzzCheck(error.rfind("TAC1: ", 0) == 0);
    Tac1FuzzCheck(state.battle == "before" && state.units.size() == 2 && state.fired.size() == 1 &&
                  state.randomStream == 5);
    return 0;
  }
  Tac1FuzzReadHook(data, size, &state);
  Tac1FuzzCheck(error.empty() && state.phase <= 2);
  Tac1FuzzCheck(state.units.size() <= kTac1UnitMax && state.fired.size() <= kTac1EventMax);
  for (const TacUnitSnapshot& unit : state.units) {
    Tac1FuzzCheck(unit.side <= 2 && unit.state <= 2 && unit.facing <= 3);
    Tac1FuzzCheck(unit.states.size() <= kTac1UnitStateMax);
  }
  std::vector<std::uint8_t> again;
  Tac1FuzzCheck(WriteTacticsStateBlock(state, &again));
  TacticsBattleState back;
  Tac1FuzzCheck(ReadTacticsStateBlock(again.data(), again.size(), &back, &error));
  std::vector<std::uint8_t> third;
  Tac1FuzzCheck(WriteTacticsStateBlock(back, &third) && third == again);

  static const Tac1FuzzWorld world;
  TacticsBoard2D board;
  TacticsBoardRef ref(&board);
  TacticsRules rules;
  rules.database = &world.db;
  const bool restored = rules.RestoreBattle(world.map, state, ref, &error);
  Tac1FuzzCheck(board.PendingEvents() == 0 && board.Units().size() <= state.units.size());
  if (restored) {
    const std::int32_t turn = state.turn == 0 ? 1 : state.turn;
    Tac1FuzzCheck(board.Turn() == turn && board.Phase() == (state.phase > 2 ? 0 : state.phase));
    Tac1FuzzCheck(board.Units().size() == state.units.size() && (rules.random.increment & 1u) == 1u);
  } else {
    Tac1FuzzCheck(!error.empty());
  }
  return 0;
}
