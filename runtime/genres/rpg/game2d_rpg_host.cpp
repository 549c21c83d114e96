/*
 * Ties the walking field in `world` to the one shared RpgState and to the map copy that is drawn.
 * A map goes from name to text to a parsed TileMap2D, is bound into `world`, then copied back into
 * `map`, which mapState points at. SaveFieldToState writes position, facing, steps and random
 * stream out to RpgState, while done keys travel both ways with doneSynced counting those already
 * handed over. A queued goto waits until BeginRun. A save is split: BuildResumeState fills a
 * resume record, but the player's position stays in RpgState, so RestoreFromResume needs both.
 */
#include "runtime/genres/rpg/game2d_rpg_host.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/input/action_state.h"
#include "runtime/game2d/state/resume_state.h"
#include "runtime/game2d/worlds/tile_map_reader.h"
#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_game_state_link.h"
#include "runtime/genres/rpg/rpg_party.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpg/rpg_state_restore.h"

namespace torvex::game2d {
namespace {

// The view size is divided by the zoom, so a zoom of 0 or below has to become a small positive
// number first.
float RpgHostZoom(float zoom) { return std::max(zoom, 0.05f); }

// Floor rather than a plain cast, so that points left of or above the map stay outside it: with
// 16-pixel tiles, -1 gives cell -1, where truncation would give 0. A tile size below 1 counts as 1
// to keep the division defined.
std::int32_t RpgHostCell(float pixels, std::int32_t tile) {
  return static_cast<std::int32_t>(std::floor(pixels / static_cast<float>(std::max(1, tile))));
}

}  // namespace

const std::vector<std::string>& DefaultRpgMenuCommands() {
  static const std::vector<std::string> commands = {"item", "skill", "equip", "status", "order", "save"};
  return commands;
}

// battleLink keeps the addresses of this object's own members, so the host has to stay where it
// was built for as long as the link is used.
Game2DRpgHost::Game2DRpgHost() : menuCommands(DefaultRpgMenuCommands()) {
  battleLink.input = &uiInput;
  battleLink.drawContext = &drawContext;
  world.condition = &EvaluateMapCondition;
}

void Game2DRpgHost::Begin(std::int32_t width, std::int32_t height) {
  GenreModeHostRecord<IGame2DRpgModeHost>::Begin(width, height);
  SetViewSize(width, height);
}

// ---- reset and run ----

void Game2DRpgHost::ResetFieldMode() {
  // The base record and the field go back first; the host's own values follow. The database is
  // left loaded, and RpgState is not cleared here.
  GenreModeHostRecord<IGame2DRpgModeHost>::Reset();
  world.Reset();
  world.condition = &EvaluateMapCondition;
  world.options = rpg::FieldOptions{};
  ClearEventActions(world.eventActions);
  scene = sceneUnderMessage = kRpgFieldScene;
  lastBattleResult = 0;
  battleView.End();
  popup.Hide();
  message.clear();
  // The open views are closed through their own Close, and uiInput is blanked after that, so no
  // press from before the reset is left in it.
  if (menuView.open) menuView.Close({});
  if (shopView.open) shopView.Close();
  uiInput = UiInputState{};
  scenePressedSeen = 0;
  map.Clear();
  mapState.Bind(nullptr);
  mapImages.clear();
  mapLoaded = false;
  currentMap.clear();
  // The next CopyDoneToWorld counts from the first key again; a stale count could make it take new
  // keys for keys already handed over.
  doneSynced = 0;
  cameraBoundsSet = false;
  cameraBounds = {};
  drawnTileQuads = 0;
  zoom = 1.0f;
  playerActor.clear();
  playerSpriteSpec.clear();
  spriteGeneration = -1;
  spriteSignature.clear();
  sceneNested = false;
  sceneResult.clear();
  battlePhase = battleActorCursor = 0;
  autoBattle = false;
  battleSpeed = 0;
  windowSkin.clear();
  windowBorder = 8;
  fontSize = 24;
  menuCommands = DefaultRpgMenuCommands();
  fadeMode = 0;
  fadeElapsed = 0.0f;
  gotoPending = false;
  gotoMap.clear();
  gotoEntry.clear();
  directionRepeat.Reset();
  mouseLeftWasDown = touchWasActive = false;
  clock = 0.0f;
  savePolicy = 0;
  bgmBeforeBattle.clear();
  // No division by the zoom is needed here because it was just set to 1.
  world.SetViewSize(static_cast<float>(viewWidth), static_cast<float>(viewHeight));
  CopyDoneToWorld();
  // The window settings of a database that is still loaded go on last, since the defaults written
  // above would otherwise replace them.
  if (database.loaded) ApplySystemWindowSettings();
}

// Starts or resumes a run. A queued goto is carried out before anything else, so that the refresh,
// the encounter switch and the music below apply to the new map. The flag drops before the load: a
// goto that fails is logged once and not tried again.
void Game2DRpgHost::BeginRun() {
  if (gotoPending) {
    gotoPending = false;
    std::string error;
    if (!LoadMap(gotoMap, gotoEntry, &error)) Game2DLog("rpg_goto: " + error);
  }
  world.EndTalk();
  world.Refresh();
  CopyDoneToWorld();
  spriteGeneration = -1;
  ApplyEncounterSwitch();
  ApplyWindowSettings();
  scenePressedSeen = 0;
  std::int32_t speed = 0;
  // battleSpeed keeps its value when there are no services or the setting can't be read. A setting
  // outside 0 to 2 is pulled to the nearer end, so 7 becomes 2.
  if (services() != nullptr && services()->ReadConfigInt("config.rpg.battleSpeed", speed)) {
    battleSpeed = std::clamp(speed, 0, 2);
  }
  // A nested scene stays current over the start of a run, and the map's music is not started over
  // it.
  if (sceneNested) return;
  scene = kRpgFieldScene;
  if (mapLoaded) PlayMapBgm();
}

// The field is told how much of the world is seen, not the pixel size: 1280x720 at zoom 2 becomes
// 640x360. Sides below 16 count as 16.
void Game2DRpgHost::SetViewSize(std::int32_t width, std::int32_t height) {
  viewWidth = std::max(width, 16);
  viewHeight = std::max(height, 16);
  const float z = RpgHostZoom(zoom);
  world.SetViewSize(static_cast<float>(viewWidth) / z, static_cast<float>(viewHeight) / z);
}

// Loads nothing itself; BeginRun does that. A blank target cancels a goto queued earlier and
// leaves the game state as it is. Otherwise the target goes into the state at once, so a save of
// the state made in between already names the new map.
void Game2DRpgHost::QueueGoto(const std::string& target, const std::string& entry) {
  gotoMap = Trim(target);
  gotoEntry = Trim(entry);
  gotoPending = !gotoMap.empty();
  if (!gotoPending) return;
  rpg::RpgState& state = rpg::RpgState::Instance();
  state.mapName = gotoMap;
  state.entryName = gotoEntry;
}

void Game2DRpgHost::PlayMapBgm() {
  if (services() == nullptr || !database.loaded) return;
  const rpg::RpgMapDef* def = database.FindMap(currentMap);
  // A map without music of its own leaves the current track playing and bgmBeforeBattle unchanged.
  if (def == nullptr || Trim(def->bgm).empty()) return;
  services()->PlayBgm(def->bgm, 500);
  bgmBeforeBattle = def->bgm;
}

// ---- scenes ----

void Game2DRpgHost::ShowMessage(const std::string& text) { ShowFieldMessage(*this, text, true); }

// The battle screen is closed while `scene` still says battle; setting the scene to the field
// first would skip that close.
void Game2DRpgHost::ClearNestedScene() {
  if (!sceneNested) return;
  if (scene == kRpgBattleScene && battleScreen != nullptr) battleScreen->Close();
  popup.Hide();
  message.clear();
  if (menuView.open) menuView.Close({});
  if (shopView.open) shopView.Close();
  sceneNested = false;
  scene = kRpgFieldScene;
}

void Game2DRpgHost::ResetDrawResources() {
  textCache.Clear();
  drawContext.ForgetTextures();
}

void Game2DRpgHost::ReleaseDrawing() {
  GenreModeHostRecord<IGame2DRpgModeHost>::ReleaseDrawing();
  ResetDrawResources();
}

void Game2DRpgHost::SetServices(IGame2DRpgServices* services) {
  GenreModeHostRecord<IGame2DRpgModeHost>::SetServices(services);
  // Fetched anew with each change of services, and null without them, so drawing does not keep a
  // pointer that belongs to the former services.
  drawServicesPlace = services != nullptr ? services->UiDrawServices() : nullptr;
}

// Gives an empty description while no map is loaded. Cell codes are stored row by row: on a map 20
// cells wide, column 3 of row 2 is entry 2 * 20 + 3 = 43.
RpgDebugField Game2DRpgHost::DescribeField() const {
  RpgDebugField field;
  if (!mapLoaded) return field;
  field.map = currentMap;
  // The grid is the one the field walks on: its size and its codes, tile
  // changes included.
  const TileCollisionView& cells = world.collision;
  field.columns = cells.Width();
  field.rows = cells.Height();
  field.tileWidth = cells.TileWidth();
  field.tileHeight = cells.TileHeight();
  if (field.columns > 0 && field.rows > 0) {
    field.cellCodes.reserve(static_cast<std::size_t>(field.columns) * static_cast<std::size_t>(field.rows));
    for (std::int32_t row = 0; row < field.rows; ++row) {
      for (std::int32_t column = 0; column < field.columns; ++column) field.cellCodes.push_back(cells.CellAt(column, row));
    }
  }
  const rpg::Point2 at = world.PlayerPosition();
  field.playerX = at.x;
  field.playerY = at.y;
  field.playerColumn = world.PlayerCellX();
  field.playerRow = world.PlayerCellY();
  // The NPCs the field draws, each on its feet, with its own moving flag.
  for (const rpg::FieldNpc& npc : world.npcs) {
    if (npc.Active()) field.npcs.push_back({npc.actor.x, npc.actor.y, npc.actor.moving});
  }
  return field;
}

// ---- the database and the game ----

bool Game2DRpgHost::EnsureDatabase(const std::string& name) {
  // A blank name means "whatever fits": a loaded database is accepted under any name, then the
  // name kept in the game state is tried, then "rpg". A given name that is already loaded is not
  // read again.
  std::string wanted = Trim(name);
  if (wanted.empty() && database.loaded) return true;
  if (wanted.empty()) wanted = Trim(rpg::RpgState::Instance().databaseName);
  if (wanted.empty()) wanted = "rpg";
  if (database.loaded && database.name == wanted) return true;
  LoadDatabase(wanted);
  return database.loaded;
}

// Reads the tables even when the same name is loaded, unlike EnsureDatabase. The result is the
// number of problems, so 0 is the good case; whether tables are present is told by
// database.loaded.
std::int32_t Game2DRpgHost::LoadDatabase(const std::string& name) {
  std::string wanted = Trim(name);
  if (wanted.empty()) wanted = "rpg";
  const std::int32_t problems = database.Load(wanted, ServicesTableReader(services()));
  for (const rpg::TableProblem& problem : database.problems) Game2DLog("表の間違い: " + problem.Format());
  LogDatabaseNotes();
  Game2DLog("表一式 " + wanted + ": 間違い " + std::to_string(problems) + " 件（仲間 " +
            std::to_string(database.actors.size()) + "・技 " + std::to_string(database.skills.size()) + "・道具 " +
            std::to_string(database.items.size()) + "・敵 " + std::to_string(database.enemies.size()) +
            "・敵の組 " + std::to_string(database.troops.size()) + "・マップ " +
            std::to_string(database.maps.size()) + "）");
  rpg::RpgState& state = rpg::RpgState::Instance();
  // A game already under way holds data made with the earlier tables, so it is passed through the
  // restore against the new ones.
  if (!state.IsEmpty()) rpg::RestoreRpgStateAndLog(database, &state);
  spriteGeneration = -1;
  ApplySystemWindowSettings();
  return problems;
}

void Game2DRpgHost::LogDatabaseNotes() const {
  for (const rpg::TableProblem& note : database.notes) Game2DLog("表の注意: " + note.Format());
}

bool Game2DRpgHost::NewGame(std::string* error) {
  error->clear();
  if (!database.loaded && !EnsureDatabase({})) {
    *error = "表一式がありません（Rpg.loadDatabase・rpg_new で読む）";
    return false;
  }
  rpg::RpgState& state = rpg::RpgState::Instance();
  const bool started = rpg::NewRpgGame(database, &state, error);
  // Kept in the game so that a later EnsureDatabase with a blank name and nothing loaded finds the
  // same tables.
  state.databaseName = database.name;
  world.Reset();
  world.condition = &EvaluateMapCondition;
  // Belongs to the world reset above: the count refers to positions in the world's key list, which
  // starts over for the new game.
  doneSynced = 0;
  spriteGeneration = -1;
  return started;
}

bool Game2DRpgHost::HasItemOrEquip(const std::string& id) const {
  return database.FindItem(id) != nullptr || database.FindEquip(id) != nullptr;
}

// Items win over equipment and equipment over actors when an id is in more than one table. An
// unknown id, or a database that can't be loaded, gives the id itself, so there is text to show.
std::string Game2DRpgHost::DisplayName(const std::string& id) {
  EnsureDatabase({});
  if (const rpg::RpgItemDef* item = database.FindItem(id)) return item->name;
  if (const rpg::RpgEquipDef* equip = database.FindEquip(id)) return equip->name;
  if (const rpg::RpgActorDef* actor = database.FindActor(id)) return actor->name;
  return id;
}

bool Game2DRpgHost::AddGold(std::int32_t amount) { return rpg::RpgState::Instance().AddGold(amount); }

bool Game2DRpgHost::AddItem(const std::string& id, std::int32_t count) {
  return rpg::RpgState::Instance().AddItem(id, count);
}

bool Game2DRpgHost::JoinParty(const std::string& actor) {
  return rpg::JoinParty(database, &rpg::RpgState::Instance(), actor);
}

bool Game2DRpgHost::LeaveParty(const std::string& actor) {
  return rpg::LeaveParty(&rpg::RpgState::Instance(), actor);
}

// Returns how many actors were recovered. With `all` set the name is ignored; without it an
// unknown name gives 0. It does not load a database by itself.
std::int32_t Game2DRpgHost::HealActors(const std::string& actor, bool all) {
  if (!database.loaded) return 0;
  std::int32_t healed = 0;
  for (rpg::RpgActorState& state : rpg::RpgState::Instance().actors) {
    if (!all && state.id != actor) continue;
    rpg::RecoverActor(database, &state);
    ++healed;
  }
  return healed;
}

bool Game2DRpgHost::GameIsEmpty() const { return rpg::RpgState::Instance().IsEmpty(); }

// ---- maps ----

bool Game2DRpgHost::LoadMap(const std::string& name, const std::string& option, std::int32_t* color,
                            std::string* error) {
  // The colour is written on success alone; after a failure the caller's value is unchanged.
  if (!LoadMap(name, option, error)) return false;
  *color = map.color;
  return true;
}

// Hands the colour of a newly loaded map over once; further calls return false until the next load
// sets the flag again.
bool Game2DRpgHost::TakeMapColor(std::int32_t* color) {
  if (!mapColorPending || !mapLoaded) return false;
  mapColorPending = false;
  *color = map.color;
  return true;
}

bool Game2DRpgHost::LoadMap(const std::string& name, const std::string& entry, std::string* error) {
  error->clear();
  const std::string key = Trim(name);
  if (key.empty()) {
    *error = "マップの名前が要ります";
    return false;
  }
  std::string path, text;
  // The verdict on the path is kept rather than acted on here, because a test-play map is taken
  // from its own source and needs no file path.
  const bool safe = Game2DMapDataPath(key, &path);
  const std::string base = TileMapBaseName(key);
  // testMapKey is stored in lower case, so the name is lowered before comparing. A source that
  // matches but can't be read is an error; there is no fallback to the stored map.
  if (testMapSource && !testMapKey.empty() && AsciiToLower(base) == testMapKey) {
    if (!testMapSource(&text)) {
      *error = "テストプレイのマップを読めません: " + key;
      return false;
    }
  } else if (!safe || services() == nullptr || !services()->ReadMapText(path, text, error)) {
    // The reader's own message is kept when it gave one; this text covers a refused path and
    // absent services.
    if (error->empty()) *error = "マップを読めません: " + path;
    return false;
  }
  return LoadMapText(base, text, entry, error);
}

// Works in stages: parse, choose the start, bind, then take over. `map` and currentMap change only
// after both the parse and the bind succeed, so those two keep describing the previous map after a
// failure. Problems in a map that still parses are logged and do not stop the load.
bool Game2DRpgHost::LoadMapText(const std::string& map_name, const std::string& text, const std::string& entry,
                                std::string* error) {
  error->clear();
  TileMap2D loaded;
  std::vector<TileMapProblem> problems;
  const bool parsed = ReadTileMap(text, loaded, problems);
  if (!problems.empty()) Game2DLog("マップ " + map_name + " の知らせ:\n" + FormatTileMapProblems(problems));
  if (!parsed) {
    *error = "マップを読めません（" + map_name + "。形が違う・頭の行が足りない）";
    return false;
  }
  if (loaded.name.empty()) loaded.name = map_name;
  rpg::RpgState& state = rpg::RpgState::Instance();
  std::string start = entry;
  bool use_saved = false;
  // With no entry given, the state decides, provided it names this same map. A waiting entry name
  // comes first, then the saved position. A position of exactly 0,0 counts as not saved, while
  // 0,48 is used.
  if (start.empty() && state.mapName == map_name) {
    if (!state.entryName.empty()) {
      start = state.entryName;
    } else {
      use_saved = state.playerX != 0.0f || state.playerY != 0.0f;
    }
  }
  const float saved_x = state.playerX, saved_y = state.playerY;
  const std::int32_t saved_facing = state.facing & 3;
  // A world fresh from a reset (a load, a new run) goes on with the game's
  // step count and stream instead of writing its own back over them.
  if (!mapLoaded && world.steps == 0 && world.elapsed == 0.0) {
    world.steps = static_cast<std::int32_t>(state.steps);
    // An increment of 0 means that no stream has been stored, so the world keeps its own. The
    // generator needs an odd increment, which the lowest bit ensures: 6 becomes 7, and 7 stays 7.
    if (state.rngIncrement != 0) {
      world.rng.state = state.rngState;
      world.rng.increment = state.rngIncrement | 1u;
    }
  }
  CopyDoneToWorld();
  const float z = RpgHostZoom(zoom);
  world.SetViewSize(static_cast<float>(viewWidth) / z, static_cast<float>(viewHeight) / z);
  std::string notices;
  if (!world.BindMap(loaded, start, &notices)) {
    *error = "マップ " + map_name + " をゲームに置けません: " + notices;
    return false;
  }
  if (!notices.empty()) Game2DLog("マップ " + map_name + " の物の知らせ: " + notices);
  // The host draws from its own copy, so later edits in the field show up only after
  // ApplyTileChanges carries them over.
  map = world.map;
  mapLoaded = true;
  mapColorPending = true;
  currentMap = map_name;
  // The bind has already placed the player at a start, so when the saved cell is refused he simply
  // remains there and the load still succeeds.
  if (use_saved && !PlaceAtSaved(saved_x, saved_y, saved_facing)) {
    Game2DLog("マップ " + map_name + ": 進み具合の位置に立てません（入口から）");
  }
  state.mapName = map_name;
  // The entry has been used up. Left in place, it would win over the saved position the next time
  // this map is loaded without an entry.
  state.entryName.clear();
  mapState.Bind(&map);
  // All slots exist before the loop, so a slot keeps the index of its tileset even when an image
  // is blank or fails to load, and the reference taken below stays valid.
  mapImages.assign(map.tilesets.size(), MapImageSlot{});
  for (std::size_t i = 0; services() != nullptr && i < map.tilesets.size(); ++i) {
    const TileMapTileset& tileset = map.tilesets[i];
    if (tileset.image.empty()) continue;
    MapImageSlot& slot = mapImages[i];
    slot.imageId = services()->LoadMapImage(tileset.image, tileset.filter != 0, &slot.width, &slot.height);
    if (slot.imageId >= 0) mapState.SetImageSize(static_cast<std::int32_t>(i), slot.width, slot.height);
  }
  spriteGeneration = -1;
  // Runs after the player has been placed, so the state holds the position really taken, not the
  // one asked for.
  SaveFieldToState();
  Game2DLog("マップ " + map_name + "（RPG）: " + std::to_string(map.width) + "x" + std::to_string(map.height) + "（" +
            std::to_string(map.tileWidth) + "x" + std::to_string(map.tileHeight) + " px）層 " +
            std::to_string(map.layers.size()) + "・物 " + std::to_string(map.objects.size()) + "・NPC " +
            std::to_string(world.npcs.size()));
  SetupEncounters();
  return true;
}

// The name is cut down the way LoadMap cuts its own, so the two can be compared. A blank name ends
// test play and drops the source.
void Game2DRpgHost::SetTestPlayMap(const std::string& name, MapTextSource source) {
  testMapKey = AsciiToLower(TileMapBaseName(Trim(name)));
  if (testMapKey.empty()) {
    testMapSource = nullptr;
  } else {
    testMapSource = std::move(source);
  }
}

bool Game2DRpgHost::PlaceAtSaved(float x, float y, std::int32_t direction, bool walkable_only) {
  // The position goes back to a whole cell, so a saved point between cells is not kept to the
  // pixel.
  const std::int32_t column = RpgHostCell(x, map.tileWidth);
  // y is the foot point, which on the grid lies on the lower edge of the cell. With 16-pixel
  // tiles, feet at 48 give (48 - 1) / 16, row 2; without the 1 it would be row 3, one too low.
  const std::int32_t row = RpgHostCell(y - 1.0f, map.tileHeight);
  if (walkable_only && !world.IsWalkableCell(column, row)) return false;
  return world.TeleportPlayer(column, row, direction);
}

// Brings back a saved run in a fixed order: map, player, followers, done keys, tile edits,
// counters, then one refresh over all of it. It returns false for another mode, a missing map name
// or a failed load. A player who can't be placed does not fail it, but then the followers are not
// restored either.
bool Game2DRpgHost::RestoreFromResume(const Game2DResumeState& resume, std::string* error) {
  error->clear();
  if (resume.mode != kGame2DRpg) {
    *error = "RPG のブロックではありません";
    return false;
  }
  rpg::RpgState& state = rpg::RpgState::Instance();
  const std::string name = resume.mapName.empty() ? state.mapName : resume.mapName;
  if (name.empty()) {
    *error = "マップの名前がありません";
    return false;
  }
  // Copied before the load, because LoadMapText ends by writing the position it chose into the
  // state.
  const float x = state.playerX, y = state.playerY;
  const std::int32_t facing = state.facing & 3;
  state.mapName = name;
  state.entryName.clear();
  // The map already bound is used again without being read anew.
  if (!mapLoaded || currentMap != name) {
    if (!LoadMap(name, {}, error)) return false;
  }
  // The saved cell may be one that the save's own tile changes opened, so
  // it is taken as it is, not tested against the map as read.
  if (mapLoaded && PlaceAtSaved(x, y, facing, false)) {
    // The party stands behind the player where it stood, not under him.
    std::vector<rpg::Point2> trail, at;
    std::vector<std::int32_t> faces;
    for (const Game2DResumePoint& p : resume.trail) trail.push_back({p.x, p.y});
    for (const Game2DResumeFollower& f : resume.followers) {
      at.push_back({f.at.x, f.at.y});
      faces.push_back(f.facing);
    }
    world.RestoreFollowers(trail, at, faces);
  }
  // CopyDoneToWorld starts by handing new world keys to the game state, so the keys marked here
  // end up in both places.
  for (const std::string& done : resume.usedObjects) world.MarkDone(done);
  CopyDoneToWorld();
  for (const Game2DTileEdit& edit : resume.tileEdits) {
    world.SetTile(WorldLayerOf(edit), edit.x, edit.y, static_cast<std::int32_t>(edit.value));
  }
  // These follow the load, which on a fresh world takes the stream from the game state; the resume
  // record's own values must have the last word.
  world.elapsed = resume.elapsedSeconds;
  world.steps = static_cast<std::int32_t>(state.steps);
  world.rng.state = resume.randomState;
  world.rng.increment = resume.randomIncrement | 1u;
  // One refresh after the keys and tiles are all in, so that conditions and occupancy are worked
  // out from the restored map.
  world.Refresh();
  // Replayed cell by cell so that a tile put into an empty stretch of a
  // layer is drawn too.
  ApplyTileChanges();
  SaveFieldToState();
  scene = kRpgFieldScene;
  return true;
}

std::string Game2DRpgHost::RebuildSummary() {
  return "RPG・マップ " + currentMap + "・マス " + std::to_string(world.PlayerCellX()) + "," +
         std::to_string(world.PlayerCellY());
}

void Game2DRpgHost::CopyDoneToWorld() {
  // Names the world marked since the last copy reach the game first.
  CopyDoneToState();
  for (const std::string& done : rpg::RpgState::Instance().doneOrder) {
    if (!world.IsDone(done)) world.MarkDone(done);
  }
  // By now every world key is known to the game too. With 5 world keys of which 3 were synced,
  // keys 3 and 4 go to the state first; if the state then holds 3 more, the world ends with 8 and
  // the count is 8.
  doneSynced = world.doneKeys.size();
}

void Game2DRpgHost::SaveFieldToState() {
  // Without a map the field has no meaningful position, and writing it would wipe the saved one
  // that the next load may need.
  if (!mapLoaded) return;
  rpg::RpgState& state = rpg::RpgState::Instance();
  state.mapName = currentMap;
  const rpg::Point2 at = world.PlayerPosition();
  state.playerX = at.x;
  state.playerY = at.y;
  state.facing = static_cast<std::uint8_t>(world.PlayerFacing() & 3);
  state.steps = static_cast<std::uint32_t>(world.steps);
  state.rngState = world.rng.state;
  state.rngIncrement = world.rng.increment;
}

void Game2DRpgHost::ApplyTileChanges() {
  // The field keeps one entry per edited cell, so a cell edited again changes
  // an old entry's value: every entry is compared with the drawn map.
  for (const rpg::TileChange& change : world.tileChanges) {
    // The conversion keeps all 32 bits, so values with the top bit set, negative in the field's
    // type, compare equal to the drawn map's unsigned cells.
    const auto value = static_cast<std::uint32_t>(change.value);
    if (map.CellAt(change.layer, change.column, change.row) == value) continue;
    map.SetCell(change.layer, change.column, change.row, value);
    // Layer -1 is the collision layer, which has no drawn tiles to renew.
    if (change.layer >= 0) mapState.NoteCellChanged(change.layer, change.column, change.row);
  }
}

void Game2DRpgHost::CopyDoneToState() {
  // Only the length is compared. A key list emptied and refilled to the same length would pass as
  // unchanged, which is why the code that resets the world also sets doneSynced to 0.
  if (world.doneKeys.size() == doneSynced) return;
  rpg::RpgState& state = rpg::RpgState::Instance();
  // A shorter list means the world started over, so it is copied from its beginning.
  if (world.doneKeys.size() < doneSynced) doneSynced = 0;
  for (std::size_t i = doneSynced; i < world.doneKeys.size(); ++i) state.MarkDone(world.doneKeys[i]);
  doneSynced = world.doneKeys.size();
}

bool Game2DRpgHost::BuildResumeState(const std::string& script_name, Game2DResumeState* resume) {
  if (!mapLoaded || script_name.empty()) return false;
  // The resume record has no field filled with the player's position here; RestoreFromResume takes
  // it from the game state, so the state must be brought up to date and stored along with the
  // record.
  SaveFieldToState();
  CopyDoneToState();
  *resume = Game2DResumeState{};
  resume->mode = static_cast<std::uint8_t>(kGame2DRpg);
  resume->stageScript = script_name;
  resume->mapName = currentMap;
  resume->usedObjects = world.doneKeys;
  for (const rpg::TileChange& change : world.tileChanges) {
    resume->AddTileEdit(change.layer, change.column, change.row, static_cast<std::uint32_t>(change.value));
  }
  resume->elapsedSeconds = world.elapsed;
  resume->randomState = world.rng.state;
  resume->randomIncrement = world.rng.increment;
  for (const rpg::Point2& p : world.trail) resume->trail.push_back({p.x, p.y});
  for (std::size_t i = 0; i < world.followerPos.size(); ++i) {
    // Followers are written in walking order, and the restore hands them back by index, so the
    // order has to be kept. Facing is cut to 0 to 3.
    resume->followers.push_back({{world.followerPos[i].x, world.followerPos[i].y},
                                 static_cast<std::uint8_t>(world.FollowerFacing(i) & 3)});
  }
  return true;
}

}  // namespace torvex::game2d
