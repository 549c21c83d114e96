// The tactics host's maps: reading a map's text from the game data (or the
// map under test play), parsing it with its notices, a map alone on the
// board, the battle a load chooses, the resets and the resume record.
#include "platform/text.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/state/resume_state.h"
#include "runtime/game2d/worlds/tile_map_reader.h"
#include "runtime/genres/tactics/game2d_tactics_host_impl.h"

namespace torvex::game2d {

// While a test map is set, the name passed in is ignored and the reader's text is the result, so a
// battle's own map and a map asked for by name both turn into the map under test.
bool Game2DTacticsHost::Impl::ReadMapText(const std::string& name, std::string* text, std::string* error) const {
  const std::string key = Trim(name);
  if (testMapReader && !testMapName.empty()) {
    if (testMapReader(text)) return true;
    *error = "テストプレイのマップを読めません: " + testMapName;
    return false;
  }
  if (key.empty()) {
    *error = "マップの名前が要ります";
    return false;
  }
  // The game-path rules refuse a ".." part or an absolute path: nothing is
  // read outside the game's data.
  std::string path;
  const bool safe = Game2DMapDataPath(key, &path);
  error->clear();
  // A message from the service is kept. The general one is filled in only when error is still
  // empty, as after a refused path or with no services.
  if (!safe || services == nullptr || !services->ReadMapText(path, *text, error)) {
    if (error->empty()) *error = "戦いのマップが無い（読めません）: " + path;
    return false;
  }
  return true;
}

bool Game2DTacticsHost::Impl::ParseMapText(const std::string& base, const std::string& text, TileMap2D* out,
                                           std::string* error) {
  TileMap2D loaded;
  std::vector<TileMapProblem> found;
  const bool usable = ReadTileMap(text, loaded, found);
  // Findings are logged for a usable map too, so a map can load and still leave notices behind.
  if (!found.empty()) Game2DLog("マップ " + base + " の知らせ:\n" + FormatTileMapProblems(found));
  if (!usable) {
    *error = "マップを読めません（" + base + "）";
    return false;
  }
  if (loaded.name.empty()) loaded.name = base;
  *out = std::move(loaded);
  return true;
}

bool Game2DTacticsHost::Impl::LoadMapOnly(const std::string& name, std::string* error) {
  error->clear();
  std::string text;
  if (!ReadMapText(name, &text, error)) return false;
  const std::string base = TileMapBaseName(Trim(name));
  TileMap2D loaded;
  if (!ParseMapText(base, text, &loaded, error)) return false;
  // The map has been read and parsed by this point, so an unreadable one returns earlier with the
  // board and the running battle untouched.
  ResetInteraction();
  board.Clear();
  board.MoveTypes() = db.MoveTypeList();
  board.Terrains() = db.TerrainCostTable();
  if (!board.SetMap(loaded, error)) return false;
  InstallBattleMap(loaded, base);
  // With no battle id, FillResumeState refuses to make a record for a board that has only a map.
  battleId.clear();
  Game2DLog("マップ " + base + "（戦略・盤だけ）: " + std::to_string(board.Width()) + "x" +
            std::to_string(board.Height()));
  return true;
}

// The order is the name given, then the game state's "tac_next", and then, only under test play,
// the first battle on the test map or else the first battle in the table. Outside test play the
// result can be empty, which LoadBattle reports as an error.
std::string Game2DTacticsHost::Impl::ResolveBattleName(const std::string& name) const {
  std::string chosen = Trim(name);
  if (!chosen.empty()) return chosen;
  chosen = Trim(GameStateGetText("tac_next", ""));
  if (!chosen.empty() || testMapName.empty()) return chosen;
  for (const tac::TacBattle& battle : db.battles) {
    if (AsciiToLower(battle.map) == testMapName) return battle.id;
  }
  return db.battles.empty() ? std::string() : db.battles.front().id;
}

// Clears the play in progress but leaves the board, map and battle id alone. It calls ui without a
// check, so InstallScreen has to come first.
void Game2DTacticsHost::Impl::ResetInteraction() {
  phase = kTacIdle;
  pendingEvents.clear();
  resultKind = -1;
  ended = false;
  savePoint = true;
  actingUnit = selectedUnit = -1;
  movingUnit = -1;
  movePath.clear();
  moveProgress = 0.0f;
  log.entries.clear();
  ui->ResetPanels();
}

void Game2DTacticsHost::Impl::ResetTactics() {
  ResetInteraction();
  board.Clear();
  map.Clear();
  mapState.Bind(nullptr);
  mapLoaded = false;
  mapName.clear();
  battleId.clear();
  zoom = 1.0f;
  if (screen != nullptr) screen->camera.placed = false;
  autoFlags = 0;
  savePolicy = 0;
  SetMenuItems({});
  benchAiRange = false;
  battleTime = 0.0f;
  aiUnit = -1;
  ApplySettings();
}

bool Game2DTacticsHost::Impl::FillResumeState(const std::string& label, Game2DResumeState* out) {
  if (!mapLoaded || battleId.empty() || label.empty()) return false;
  // The saved battle state is brought up to date before the record is made. Mode 3 is the one
  // value RestoreResumeState accepts.
  SyncBattleState();
  *out = Game2DResumeState{};
  out->mode = 3;
  out->stageScript = label;
  out->mapName = mapName;
  out->place = battleId;
  out->elapsedSeconds = battleTime;
  out->randomState = rules.random.state;
  out->randomIncrement = rules.random.increment;
  return true;
}

}  // namespace torvex::game2d
