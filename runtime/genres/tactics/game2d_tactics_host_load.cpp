// The tactics host's database and battles: loading the set with its
// report, starting or rebuilding a battle on its map, continuing a saved
// one, the display names and the game-state names it answers.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/text.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/state/resume_state.h"
#include "runtime/game2d/worlds/tile_map_reader.h"
#include "runtime/genres/genre_host_set.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpg/rpg_state_restore.h"
#include "runtime/genres/tacdb/tac_battle_map_check.h"
#include "runtime/genres/tactics/game2d_tactics_host_impl.h"

namespace torvex::game2d {
namespace {

const char* TacHostSideWord(std::int32_t side) {
  switch (side) {
    case 0: return "player";
    case 1: return "enemy";
    case 2: return "ally";
    default: return "";
  }
}

// The battle's fixed members that set-up left off the board, one line each
// with why (not in the party, down, no deploy point left): the rules leave
// them out without a word, and the unit count alone does not say who is
// missing. At most the first 16 are told, each id cut to 64 bytes.
void TacHostTellFixedLeftOut(const std::string& id, const tac::TacBattle& battle, const tac::TacticsRules& rules,
                             const std::vector<std::string>& party, const std::vector<tac::BoardUnit>& units) {
  std::size_t told = 0;
  for (const std::string& member : battle.deploy_fixed) {
    if (member.empty()) continue;
    bool placed = false;
    for (const tac::BoardUnit& unit : units) placed = placed || rules.ActorOf(unit) == member;
    if (placed) continue;
    const bool outside = !party.empty() && std::find(party.begin(), party.end(), member) == party.end();
    const char* why = outside                     ? "パーティーに居ない"
                      : rules.ActorIsDown(member) ? "倒れている（HP 0 か戦闘不能）"
                                                  : "出撃の点が足りない";
    Game2DLog("戦い " + id + ": deploy_fixed の仲間 " + std::string(CutUtf8(member, 64)) + " は出撃しません（" + why +
              "）");
    if (++told == 16) break;
  }
}

// A whole number below 9e15 in magnitude is kept as an integer.
void TacHostSetNumber(double number, GameStateValue* value) {
  if (std::isfinite(number) && std::fabs(number) < 9e15 && number == std::trunc(number)) {
    *value = GameStateValue::Integer(static_cast<std::int64_t>(number));
  } else {
    *value = GameStateValue::Number(number);
  }
}

// Whether any RPG table of the set's own name can be read.
bool HasOwnRpgTables(const rpg::TableTextReader& reader, const std::string& set_name) {
  if (!reader) return false;
  std::string text, error;
  for (const std::string& bare : rpg::RpgTableList()) {
    if (reader("table/" + set_name + "_" + bare, &text, &error) || !error.empty()) return true;
  }
  return false;
}

}  // namespace

const rpg::RpgDatabase* Game2DTacticsHost::Impl::RpgDb() const {
  return genreSet != nullptr && genreSet->rpg.database.loaded ? &genreSet->rpg.database : nullptr;
}

std::int32_t Game2DTacticsHost::LoadDatabase(const std::string& name) {
  Impl& s = *m_impl;
  std::string wanted = Trim(name);
  if (wanted.empty()) wanted = "tac";
  s.problems.clear();
  if (s.genreSet == nullptr) {
    s.problems.push_back("RPG の持ち主がありません");
    return 1;
  }
  // The set's units, skills and items come from the RPG tables of its own
  // name ("tset" reads "tset_actor" and the rest). A set without any keeps
  // the RPG host's database (the game's "rpg" tables unless the game loaded
  // another), which is said once per set name.
  game2d::Game2DRpgHost& rpg = s.genreSet->rpg;
  const rpg::TableTextReader reader = ServicesTableReader(s.services);
  const bool own_rpg_tables = HasOwnRpgTables(reader, wanted);
  if (own_rpg_tables) {
    rpg.database.Load(wanted, reader);
    rpg.LogDatabaseNotes();
  } else {
    if (!rpg.database.loaded) rpg.EnsureDatabase({});
    if (s.sharedRpgSetLogged != wanted) {
      s.sharedRpgSetLogged = wanted;
      Game2DLog("表一式 " + wanted + "（戦略）: " + wanted + "_actor などの RPG の表が無いので、読んである RPG の表 " +
                rpg.database.name + " を使います");
    }
  }
  s.combat.reset();
  s.judge.reset();
  tac::LoadTacticsDatabase(&s.db, wanted, reader, &rpg.database);
  if (own_rpg_tables) {
    for (const rpg::TableProblem& problem : rpg.database.problems) {
      if (!s.db.IsTacticsOnlyNameProblem(problem)) s.problems.push_back(problem.Format());
    }
  }
  for (const rpg::TableProblem& problem : s.db.problems) s.problems.push_back(problem.Format());
  for (const std::string& line : s.problems) Game2DLog("表の間違い: " + line);
  for (const rpg::TableProblem& note : s.db.notes) Game2DLog("表の注意: " + note.Format());
  // The RPG game the units come from drops what these tables no longer hold.
  if (rpg::RpgState& game = rpg::RpgState::Instance(); !game.IsEmpty()) rpg::RestoreRpgStateAndLog(rpg.database, &game);
  char summary[200];
  std::snprintf(summary, sizeof(summary),
                "表一式 %s（戦略）: 間違い %d 件（仲間 %d・技 %d・移動の型 %d・地形 %d・ユニット %d・戦い %d・出来事 %d）",
                wanted.c_str(), static_cast<int>(s.problems.size()), static_cast<int>(rpg.database.actors.size()),
                static_cast<int>(rpg.database.skills.size()), static_cast<int>(s.db.movetypes.size()),
                static_cast<int>(s.db.terrains.size()), static_cast<int>(s.db.unit_types.size()),
                static_cast<int>(s.db.battles.size()), static_cast<int>(s.db.events.size()));
  Game2DLog(summary);
  s.EnsureCombat();
  s.ApplySettings();
  return static_cast<std::int32_t>(s.problems.size());
}

bool Game2DTacticsHost::EnsureDatabase(const std::string& name) {
  Impl& s = *m_impl;
  std::string wanted = Trim(name);
  if (wanted.empty()) {
    if (s.db.loaded) return true;
    wanted = Trim(s.battleState.prefix);
    if (wanted.empty()) wanted = "tac";
  }
  if (s.db.loaded && s.db.set_name == wanted) return true;
  LoadDatabase(wanted);
  return s.db.loaded;
}

bool Game2DTacticsHost::LoadBattleByName(const std::string& name, std::string* error) {
  if (!m_impl->db.loaded) EnsureDatabase({});
  Game2DHost& host = Game2DHost::Instance();
  const bool rebuilding = host.IsRebuilding();
  const bool loaded = m_impl->LoadBattle(name, rebuilding, error);
  // A saved battle the tables can no longer hold: no battle runs, and the
  // rebuild tells the player why.
  if (!loaded && rebuilding) host.NoteRebuildError(*error);
  return loaded;
}

bool Game2DTacticsHost::Impl::LoadBattle(const std::string& name, bool restore, std::string* error) {
  error->clear();
  if (!db.loaded) {
    *error = "戦略の表がありません（Tactics.loadDatabase・tac_new で読む）";
    return false;
  }
  EnsureCombat();
  const bool rebuild = restore && !battleState.battle.empty();
  const std::string id = rebuild ? battleState.battle : ResolveBattleName(name);
  const tac::TacBattle* battle = db.FindBattle(id);
  if (battle == nullptr) {
    *error = "戦いが表にありません: " + (id.empty() ? std::string("(tac_select で決めていない)") : id);
    return false;
  }
  std::string text;
  TileMap2D loaded;
  if (!ReadMapText(battle->map, &text, error) ||
      !ParseMapText(TileMapBaseName(Trim(battle->map)), text, &loaded, error)) {
    return false;
  }
  std::vector<rpg::TableProblem> findings;
  tac::CheckBattleMap(db, id, loaded, &findings);
  for (const rpg::TableProblem& finding : findings) Game2DLog("戦いとマップの知らせ: " + finding.Format());
  rpg::RpgState& game = rpg::RpgState::Instance();
  rules.party = game.IsEmpty() ? nullptr : &game;
  ResetInteraction();
  tac::TacticsBoardRef ref(&board);
  bool started = false;
  if (rebuild) {
    started = rules.RestoreBattle(loaded, battleState, ref, error);
  } else {
    std::uint64_t seed = tac::TacticsBattleSeed(id);
    std::uint64_t first = 0, second = 0;
    if (GameStateSeedPair(&first, &second)) seed ^= first;
    rules.seed = seed;
    started = rules.StartBattle(id, loaded, game.party, ref, battleState, error);
  }
  if (!started) {
    mapLoaded = false;
    battleId.clear();
    return false;
  }
  if (!board.UnmatchedTerrainChars().empty()) {
    Game2DLog("マップ " + battle->map + ": 表に行の無い地形の字（平地と同じに扱います）: " +
              board.UnmatchedTerrainChars());
  }
  InstallBattleMap(loaded, battle->map);
  battleId = id;
  ApplySettings();
  ai.InvalidateMaps();
  if (rebuild) {
    // The battle screen draws and moves its own cursor: both go back.
    PlaceScreenCursor(battleState.cursorX, battleState.cursorY);
    if (board.Phase() != 0 || (autoFlags & kTacAutoPlayer) != 0) {
      StartAi();
    } else {
      phase = kTacSelect;
    }
  } else {
    phase = kTacSideStart;
    CursorToFirstPlayer();
  }
  SyncBattleState();
  char line[220];
  std::snprintf(line, sizeof(line), "戦い %s（%s）: マップ %s %dx%d・ユニット %d・ターン %d・%s%s", id.c_str(),
                battle->title.c_str(), battle->map.c_str(), board.Width(), board.Height(),
                static_cast<int>(board.Units().size()), board.Turn(), TacHostSideWord(board.Phase()),
                rebuild ? "（再構築）" : "");
  Game2DLog(line);
  if (!rebuild) TacHostTellFixedLeftOut(id, *battle, rules, game.party, board.Units());
  return true;
}

void Game2DTacticsHost::Impl::InstallBattleMap(const TileMap2D& loaded, const std::string& name) {
  map = loaded;
  mapLoaded = true;
  mapName = name;
  mapState.Bind(&map);
  tilesetImages.assign(map.tilesets.size(), MapImageSlot{});
  for (std::size_t i = 0; services != nullptr && i < map.tilesets.size(); ++i) {
    const TileMapTileset& tileset = map.tilesets[i];
    if (tileset.image.empty()) continue;
    MapImageSlot& slot = tilesetImages[i];
    slot.imageId = services->LoadMapImage(tileset.image, tileset.filter != 0, &slot.width, &slot.height);
    if (slot.imageId >= 0) mapState.SetImageSize(static_cast<std::int32_t>(i), slot.width, slot.height);
  }
  if (screen != nullptr) screen->SetBoard(&board, map.tileWidth, map.tileHeight);
  cursor.SetBoardSize(board.Width(), board.Height());
}

std::string Game2DTacticsHost::Impl::UnitDisplayName(const std::string& id) const {
  const std::int32_t index = board.FindUnit(id);
  if (index < 0) return id;
  const tac::TacUnitType* type = db.FindUnit(board.Units()[static_cast<std::size_t>(index)].type);
  if (type == nullptr) return id;
  if (!type->actor.empty() && genreSet != nullptr) {
    const rpg::RpgActorState* actor = rpg::RpgState::Instance().FindActor(type->actor);
    if (actor != nullptr && !actor->name.empty()) return actor->name;
    const rpg::RpgDatabase* rpgDb = RpgDb();
    const rpg::RpgActorDef* def = rpgDb != nullptr ? rpgDb->FindActor(type->actor) : nullptr;
    if (def != nullptr) return def->name;
  }
  return type->name;
}

std::string Game2DTacticsHost::Impl::ActionDisplayName(const std::string& id) const {
  if (board.FindUnit(id) >= 0) return UnitDisplayName(id);
  const rpg::RpgDatabase* rpgDb = genreSet != nullptr ? RpgDb() : nullptr;
  if (rpgDb == nullptr) return id;
  if (const auto* skill = rpgDb->FindSkill(id); skill != nullptr && !skill->name.empty()) return skill->name;
  if (const auto* item = rpgDb->FindItem(id); item != nullptr && !item->name.empty()) return item->name;
  if (const auto* state = rpgDb->FindState(id); state != nullptr && !state->name.empty()) return state->name;
  if (const auto* equip = rpgDb->FindEquip(id); equip != nullptr && !equip->name.empty()) return equip->name;
  return id;
}

bool Game2DTacticsHost::RestoreResumeState(const Game2DResumeState& record, std::string* error) {
  Impl& s = *m_impl;
  error->clear();
  if (record.mode != 3) {
    *error = "戦略のブロックではありません";
    return false;
  }
  if (s.battleId.empty() || s.battleId != s.battleState.battle) {
    if (s.battleState.battle.empty()) {
      *error = "ブロック TAC1 がありません（戦いの中の様子が無い）";
      return false;
    }
    if (!s.db.loaded) EnsureDatabase(s.battleState.prefix);
    if (!s.LoadBattle(s.battleState.battle, true, error)) return false;
  }
  // The board takes input again as a battle just loaded does: nothing of
  // the play before the load (a unit's command window, a list, the battle
  // menu, a walk) is left on it.
  s.ResetInteraction();
  s.PlaceScreenCursor(s.battleState.cursorX, s.battleState.cursorY);
  // The next frame puts the camera on the restored cursor.
  if (s.screen != nullptr) s.screen->camera.placed = false;
  if (s.board.Phase() != 0 || (s.autoFlags & kTacAutoPlayer) != 0) {
    s.StartAi();
  } else {
    s.phase = s.board.AllDone(0) ? kTacEndTurn : kTacSelect;
  }
  s.aiAction = false;
  s.aiUnit = -1;
  s.battleTime = static_cast<float>(record.elapsedSeconds);
  return true;
}

void Game2DTacticsHost::InstallResolvers(GameState* store) {
  store->SetResolver([this](const std::string& name, GameStateValue* value) { return ResolveValue(name, value); });
  m_impl->formulaNames.answer = [store](const std::string& name, double* out) {
    GameStateValue value;
    *out = store->Get(name, &value) ? value.ToNumber() : 0.0;
    return true;
  };
}

bool Game2DTacticsHost::ResolveValue(const std::string& name, GameStateValue* value) const {
  const Impl& s = *m_impl;
  if (!s.battleState.battle.empty()) {
    if (name == "tac.battle") {
      *value = GameStateValue::String(s.battleState.battle);
      return true;
    }
    double number = 0;
    if (s.battleState.ResolveName(name, &number)) {
      TacHostSetNumber(number, value);
      return true;
    }
  }
  if (name.size() >= 4 && name.compare(0, 3, "gs.") == 0) {
    if (!GameStateGet(name.substr(3), value)) *value = GameStateValue::Integer(0);
    return true;
  }
  const rpg::RpgState& game = rpg::RpgState::Instance();
  double number = 0;
  if (!game.IsEmpty() && game.Resolve(name, &number)) {
    TacHostSetNumber(number, value);
    return true;
  }
  return false;
}

}  // namespace torvex::game2d
