// The platform mode host: reset, map loading and placing, layer, tile,
// camera and background requests, the drawn copy kept in step with the
// world's tile edits, map conditions, the HUD values and the map test play.
#include "runtime/game2d/modes/platform_mode_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/text.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/state/resume_state.h"
#include "runtime/game2d/worlds/tile_map_reader.h"
#include "runtime/storage/path_forms.h"

namespace torvex {
namespace {

// A character's place in this string is its collision code: '.' is 0, '#' is 1, '-' is 2, and 'd'
// is 13. Reordering it would change what scripts write.
constexpr std::string_view kPlatHostCollisionChars = ".#-HT^X=/\\abcd";
constexpr double kPlatHostReloadPeriod = 0.5;

// Unlike std::isdigit this takes negative char values, which bytes of non-ASCII text can have.
bool PlatHostIsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Reads a collision code, as one character or a number up to 255, or a tile number with flip
// marks. value is written only on success.
bool ParseTileValue(std::string_view text, bool collision, std::uint32_t& value) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  if (collision) {
    // Digits are not in the character list, so "7" goes on to the number form and gives 7.
    if (t.size() == 1) {
      const std::size_t code = kPlatHostCollisionChars.find(t[0]);
      if (code != std::string_view::npos) {
        value = static_cast<std::uint32_t>(code);
        return true;
      }
    }
    // Three digits at most keep the sum from overflowing; "007" is 7 and "256" is refused.
    if (t.size() > 3) return false;
    std::uint32_t code = 0;
    for (char c : t) {
      if (!PlatHostIsDigit(c)) return false;
      code = code * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (code > 255) return false;
    value = code;
    return true;
  }
  std::size_t i = 0;
  std::uint32_t tile = 0;
  while (i < t.size() && PlatHostIsDigit(t[i])) {
    tile = tile * 10 + static_cast<std::uint32_t>(t[i] - '0');
    // Checked at every digit, so a long run of digits stops here before it can overflow.
    if (tile > 65535) return false;
    ++i;
  }
  // Marks without a number, such as "H", are refused.
  if (i == 0) return false;
  std::uint32_t marks = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    const std::uint32_t mark = c == 'H' || c == 'h' ? kTileFlipH : c == 'V' || c == 'v' ? kTileFlipV : 0;
    // "12hv" sets both flips, while "12HH" and any other letter after the number fail.
    if (mark == 0 || (marks & mark) != 0) return false;
    marks |= mark;
  }
  value = tile | marks;
  return true;
}

std::string MapNameKey(std::string_view path) { return TileMapBaseName(path); }

PlatformModeHost::PlatformModeHost() { Reset(); }

// Empties the game's side of the host. The view size, the test play map and start, and the reload
// check are not touched and carry over.
void PlatformModeHost::Reset() {
  world.Reset();
  // The hook keeps this host's address, so it holds only while the host stays where it is.
  world.conditionEvaluator = [this](const std::string& text) { return EvaluateMapCondition(text); };
  map.Clear();
  tileState.Bind(nullptr);
  areaNames.clear();
  tilesetImages.clear();
  backgrounds.fill(PlatformBackgroundSlot{});
  mapLoaded = false;
  mapName.clear();
  seenRevision = 0;
  seenEdits = 0;
  customBounds = false;
  placeholders = false;
  bounds = CameraRect2D{};
  tileQuadsDrawn = 0;
  nextReloadCheck = 0;
  world.SetView(static_cast<float>(viewWidth), static_cast<float>(viewHeight));
}

void PlatformModeHost::SetViewSize(std::int32_t width, std::int32_t height) {
  viewWidth = std::max(width, 16);
  viewHeight = std::max(height, 16);
  world.SetView(static_cast<float>(viewWidth), static_cast<float>(viewHeight));
}

// Takes the text from the test play reader when the name matches the map under test, else from the
// game's data, and hands it to PlaceMap. error must not be null; it is empty on success.
bool PlatformModeHost::LoadMap(const std::string& name, const std::string& entry, IGame2DPlatformServices& services,
                               std::string* error) {
  error->clear();
  const std::string key = Trim(name);
  if (key.empty()) {
    *error = "マップの名前が要ります";
    return false;
  }
  std::string text;
  const std::string test_key = MapNameKey(key);
  // Both sides went through MapNameKey and lower case, so letter case does not matter in the
  // match.
  if (testPlayReader && !testPlayKey.empty() && AsciiToLower(test_key) == testPlayKey) {
    if (!testPlayReader(text)) {
      *error = "テストプレイのマップを読めません: " + test_key;
      return false;
    }
    Game2DLog("テストプレイ: マップ " + test_key + " を一時のファイルから読みます");
    return PlaceMap(key, text, entry, services, error);
  }
  // Names come from scripts and saves: only a relative path inside the
  // game's data is read.
  std::string path;
  if (!Game2DMapDataPath(key, &path)) {
    *error = "マップの名前に使えない形です: " + key;
    return false;
  }
  if (!services.ReadMapText(path, text, error)) {
    // A reason given by the service is kept; the general one only fills an empty error.
    if (error->empty()) *error = "マップを読めません: " + path;
    return false;
  }
  return PlaceMap(key, text, entry, services, error);
}

bool PlatformModeHost::PlaceMap(const std::string& name, const std::string& text, const std::string& entry,
                                IGame2DPlatformServices& services, std::string* error) {
  error->clear();
  // Read into a local map, so a text that cannot be read leaves the host's current map alone.
  TileMap2D parsed;
  std::vector<TileMapProblem> problems;
  const bool ok = ReadTileMap(text, parsed, problems);
  // Logged on success as well, since a map can be readable and still have problems.
  if (!problems.empty()) Game2DLog("マップ " + name + " の知らせ:\n" + FormatTileMapProblems(problems));
  if (!ok) {
    *error = "マップを読めません（" + name + "。形が違う・頭の行が足りない）";
    return false;
  }
  // The test start counts only when no entry is named. It moves the first player start, or adds
  // one when the map has none, and must do so before EnterMap reads the objects.
  if (hasTestStart && entry.empty()) {
    auto start = std::find_if(parsed.objects.begin(), parsed.objects.end(),
                              [](const MapObject2D& object) { return object.kindId == 1; });
    if (start == parsed.objects.end()) {
      MapObject2D added;
      added.kind = "player_start";
      added.kindId = 1;
      added.name = "player_start_test";
      added.named = true;
      parsed.objects.push_back(std::move(added));
      // push_back may move the objects in memory, so the iterator is taken again.
      start = parsed.objects.end() - 1;
    }
    start->x = testStartX;
    start->y = testStartY;
  }
  world.SetView(static_cast<float>(viewWidth), static_cast<float>(viewHeight));
  std::string notes;
  if (!world.EnterMap(parsed, entry, notes)) {
    *error = "マップ " + name + " をゲームに置けません: " + notes;
    return false;
  }
  if (!notes.empty()) Game2DLog("マップ " + name + " の物の知らせ: " + notes);
  // Kept across the move, which would bring in the parsed map's own number. One more than the old
  // value tells this map from the one before.
  const std::int32_t revision = map.revision;
  map = std::move(parsed);
  map.revision = revision + 1;
  mapLoaded = true;
  // DrawActors looks up actor keys here to place the pictures of area objects by their corner.
  areaNames.clear();
  for (const MapObject2D& object : map.objects) {
    if (!MapObjectKindIsPoint(object.kindId)) areaNames.insert(object.name);
  }
  mapName = name;
  // The state after EnterMap counts as seen, so SyncMapEdits reacts only to later changes.
  seenRevision = world.map.revision;
  seenEdits = world.tileEdits.size();
  // Bound before ResolveMapImages, which passes image sizes to tileState.
  tileState.Bind(&map);
  ResolveMapImages(services);
  ApplyCamera();
  char line[200];
  // A very long name only cuts the log line at the buffer's end.
  std::snprintf(line, sizeof line, "マップ %s: %dx%d（%dx%d px）層 %d・物 %d・タイルの組 %d・背景の絵 %d", name.c_str(),
                map.width, map.height, map.tileWidth, map.tileHeight, static_cast<int>(map.layers.size()),
                static_cast<int>(map.objects.size()), static_cast<int>(map.tilesets.size()),
                static_cast<int>(map.backgrounds.size()));
  Game2DLog(line);
  return true;
}

void PlatformModeHost::ResolveMapImages(IGame2DPlatformServices& services) {
  // One entry per tileset, failed images included, because DrawTileLayers indexes this list by
  // tileset number.
  tilesetImages.assign(map.tilesets.size(), PlatformTilesetImage{});
  for (std::size_t i = 0; i < map.tilesets.size(); ++i) {
    const TileMapTileset& tileset = map.tilesets[i];
    if (tileset.image.empty()) continue;
    PlatformTilesetImage& image = tilesetImages[i];
    image.image = services.LoadMapImage(tileset.image, tileset.filter == 1, &image.width, &image.height);
    if (image.image >= 0) tileState.SetImageSize(static_cast<std::int32_t>(i), image.width, image.height);
  }
  for (std::size_t slot = 0; slot < backgrounds.size(); ++slot) {
    PlatformBackgroundSlot& target = backgrounds[slot];
    if (slot >= map.backgrounds.size()) {
      // Past the map's own list only slots with a loaded image are emptied; one that holds just a
      // sprite stays through the change of map.
      if (target.image >= 0) target = PlatformBackgroundSlot{};
      continue;
    }
    // A slot the map lists is taken over even when its image is empty or fails to load, so an
    // earlier sprite goes.
    target = PlatformBackgroundSlot{};
    const TileMapBackground& background = map.backgrounds[slot];
    if (background.image.empty()) continue;
    std::int32_t width = 0, height = 0;
    const std::int32_t image = services.LoadMapImage(background.image, true, &width, &height);
    if (image < 0) continue;
    target.enabled = true;
    target.image = image;
    target.width = width;
    target.height = height;
    target.parallaxX = background.parallaxX;
    target.parallaxY = background.parallaxY;
    target.repeat = background.repeat;
    target.offsetX = background.offsetX;
    target.offsetY = background.offsetY;
  }
}

// Gives a layer's index, -1 for the collision layer and -2 for no match, as -1 is itself a valid
// layer for SetTile.
std::int32_t PlatformModeHost::ResolveLayerRef(std::string_view text) const {
  const std::string t = Trim(text);
  if (t.empty()) return -2;
  if (AsciiToLower(t) == "collision") return -1;
  // At most three digits, so std::stoi can neither throw nor overflow. A layer whose name is such
  // a number is not found by name, since the text is taken as an index.
  if (t.size() <= 3 && std::all_of(t.begin(), t.end(), PlatHostIsDigit)) {
    const std::int32_t index = std::stoi(t);
    return index < static_cast<std::int32_t>(map.layers.size()) ? index : -2;
  }
  const std::int32_t found = map.FindLayer(t);
  return found >= 0 ? found : -2;
}

// Changes only the host's drawn copy, so the value lasts until the next map is placed. NaN counts
// as fully opaque.
bool PlatformModeHost::SetLayerAlpha(std::int32_t index, float alpha) {
  if (index < 0 || index >= static_cast<std::int32_t>(map.layers.size())) return false;
  map.layers[static_cast<std::size_t>(index)].alpha = std::isnan(alpha) ? 1.0f : std::clamp(alpha, 0.0f, 1.0f);
  return true;
}

bool PlatformModeHost::SetLayerVisible(std::int32_t index, bool visible) {
  if (index < 0 || index >= static_cast<std::int32_t>(map.layers.size())) return false;
  map.layers[static_cast<std::size_t>(index)].visible = visible;
  return true;
}

// The world takes the edit first and may refuse it; the drawn copy then follows through
// SyncMapEdits.
bool PlatformModeHost::SetTile(std::int32_t layer, std::int32_t x, std::int32_t y, std::uint32_t value) {
  if (!mapLoaded || !world.SetTile(layer, x, y, static_cast<std::int32_t>(value))) return false;
  SyncMapEdits();
  return true;
}

void PlatformModeHost::SyncMapEdits() {
  if (!mapLoaded) return;
  // A change in either the revision or the number of edits is enough to go on.
  if (world.map.revision == seenRevision && world.tileEdits.size() == seenEdits) return;
  seenRevision = world.map.revision;
  seenEdits = world.tileEdits.size();
  // The whole list is gone through again, but cells that already match are skipped, so repeating
  // it changes nothing.
  for (const TileEdit& edit : world.tileEdits) {
    const auto value = static_cast<std::uint32_t>(edit.value);
    if (map.CellAt(edit.layer, edit.x, edit.y) == value) continue;
    map.SetCell(edit.layer, edit.x, edit.y, value);
    // The collision layer, -1, is not a picture layer and is not reported to tileState.
    if (edit.layer >= 0) tileState.NoteCellChanged(edit.layer, edit.x, edit.y);
  }
}

// Saves the map's name with what differs from a fresh map, the used objects and the tile edits,
// and not the map itself. RestoreFromResume loads the map and applies these again.
bool PlatformModeHost::FillResumeState(const std::string& script_name, Game2DResumeState& state) const {
  if (!mapLoaded || script_name.empty()) return false;
  state = Game2DResumeState{};
  state.mode = 1;
  state.stageScript = script_name;
  state.mapName = mapName;
  state.place = world.checkpointName;
  state.hp = world.PlayerHp();
  state.lives = world.lives;
  state.score = world.score;
  state.usedObjects = world.consumedKeys;
  for (const TileEdit& edit : world.tileEdits) {
    state.AddTileEdit(edit.layer, edit.x, edit.y, static_cast<std::uint32_t>(edit.value));
  }
  state.elapsedSeconds = world.time;
  state.randomState = world.generator.state;
  state.randomIncrement = world.generator.increment;
  return true;
}

bool PlatformModeHost::RestoreFromResume(const Game2DResumeState& state, IGame2DPlatformServices& services,
                                         std::string* error) {
  error->clear();
  if (state.mode != 1) {
    *error = "アクションのブロックではありません";
    return false;
  }
  // A map of that name already in place is kept and not read again.
  if (!(mapLoaded && mapName == state.mapName)) {
    if (state.mapName.empty()) {
      *error = "マップの名前がありません";
      return false;
    }
    // A name read from a save file follows the path rules before anything
    // is looked up, the map under test included.
    std::string path;
    if (!Game2DMapDataPath(Trim(state.mapName), &path)) {
      *error = "マップの名前に使えない形です: " + state.mapName;
      return false;
    }
    if (!LoadMap(state.mapName, "", services, error)) return false;
  }
  // A checkpoint the map no longer has is only logged; the restore goes on from the entry.
  if (!state.place.empty() && !world.SetCheckpoint(state.place)) {
    Game2DLog("会話の間のセーブ: チェックポイントが見つかりません（入口から）: " + state.place);
  }
  for (const std::string& key : state.usedObjects) world.ConsumeKey(key);
  for (const Game2DTileEdit& edit : state.tileEdits) {
    world.SetTile(WorldLayerOf(edit), edit.x, edit.y, static_cast<std::int32_t>(edit.value));
  }
  world.time = state.elapsedSeconds;
  world.generator.state = state.randomState;
  // The lowest bit is forced on, so the increment is odd whatever was stored; 0 becomes 1.
  world.generator.increment = state.randomIncrement | 1u;
  world.SetLives(state.lives);
  world.Respawn();
  // Written after Respawn so that the saved value is the last one set; a saved 0 or less leaves
  // the hit points as they are after Respawn.
  if (state.hp > 0) world.SetHp(state.hp);
  world.score = state.score;
  // Comes after the used objects, lives and score are back, so the conditions are judged on the
  // restored game.
  world.RefreshConditions();
  SyncMapEdits();
  // Places the camera at once, so the view does not glide in from where it was.
  if (world.Player() != nullptr) world.camera.SnapTo(world.PlayerPosition());
  return true;
}

void PlatformModeHost::SetCameraBounds(float x, float y, float w, float h) {
  bounds = {x, y, w, h};
  // A width or height not above 0 ends the custom bounds, and ApplyCamera returns to the map's own
  // size.
  customBounds = w > 0 && h > 0;
  ApplyCamera();
}

void PlatformModeHost::ApplyCamera() {
  world.SetView(static_cast<float>(viewWidth), static_cast<float>(viewHeight));
  // Custom bounds win over the map's size. A map of 100 x 30 tiles of 16 pixels gives 1600 x 480;
  // with neither, the camera keeps its bounds.
  if (customBounds) {
    world.camera.SetBounds(bounds);
  } else if (mapLoaded) {
    world.camera.SetBounds({0, 0, static_cast<float>(map.width) * static_cast<float>(map.tileWidth),
                            static_cast<float>(map.height) * static_cast<float>(map.tileHeight)});
  }
  // Follows the bounds, since SnapTo clamps the position to them.
  if (world.Player() != nullptr) world.camera.SnapTo(world.PlayerPosition());
}

bool PlatformModeHost::SetBackground(std::int32_t slot, std::uint32_t sprite, float parallax_x, float parallax_y,
                                     std::int32_t repeat) {
  if (slot < 0 || slot >= static_cast<std::int32_t>(backgrounds.size())) return false;
  PlatformBackgroundSlot& target = backgrounds[static_cast<std::size_t>(slot)];
  // Emptied first, so sprite 0 clears the slot and a map image there gives way to the new sprite.
  target = PlatformBackgroundSlot{};
  if (sprite != 0) {
    target.enabled = true;
    target.sprite = sprite;
    target.parallaxX = parallax_x;
    target.parallaxY = parallax_y;
    target.repeat = repeat;
  }
  return true;
}

bool PlatformModeHost::EvaluateMapCondition(const std::string& text) const {
  return m_conditions.Holds(text, m_state);
}

// ---- the map test play ----

void PlatformModeHost::SetTestPlayMap(const std::string& path, TestMapReader reader) {
  // Brought to the same form that LoadMap compares with. An empty name drops the reader and ends
  // the redirection.
  testPlayKey = AsciiToLower(MapNameKey(Trim(path)));
  if (!testPlayKey.empty()) {
    testPlayReader = std::move(reader);
  } else {
    testPlayReader = nullptr;
  }
}

void PlatformModeHost::SetTestStart(bool has_start, float x, float y) {
  // Used by the next PlaceMap; a map already in place does not move its player.
  hasTestStart = has_start;
  testStartX = x;
  testStartY = y;
}

void PlatformModeHost::SetHotReloadCheck(TestMapReader check) {
  hotReloadCheck = std::move(check);
  nextReloadCheck = 0;
}

void PlatformModeHost::PollHotReload(double time) {
  if (!hotReloadCheck || !mapLoaded || time < nextReloadCheck) return;
  // Set before the check, so a check that finds nothing also waits out the period.
  nextReloadCheck = time + kPlatHostReloadPeriod;
  std::string text;
  if (!hotReloadCheck(text)) return;
  std::string error;
  if (ReloadMapTiles(text, &error)) {
    Game2DLog("テストプレイ: 保存し直したマップのタイル・当たりを読み直しました");
  } else {
    Game2DLog("テストプレイ: マップを読み直せません: " + error);
  }
}

// Takes only tiles and collision from the new text. Objects and the state of the game stay as they
// are, so play goes on in the changed map.
bool PlatformModeHost::ReloadMapTiles(const std::string& text, std::string* error) {
  error->clear();
  if (!mapLoaded) {
    *error = "マップがありません";
    return false;
  }
  TileMap2D fresh;
  std::vector<TileMapProblem> problems;
  if (!ReadTileMap(text, fresh, problems)) {
    *error = "形が違います\n" + FormatTileMapProblems(problems);
    return false;
  }
  // The loops below read both maps at the same layers and cells, so the sizes must agree.
  if (fresh.width != map.width || fresh.height != map.height || fresh.layers.size() != map.layers.size()) {
    *error = "大きさか層の数が変わったので読み直せません（テストプレイをやり直してください）";
    return false;
  }
  int changed = 0;
  const auto layer_count = static_cast<std::int32_t>(fresh.layers.size());
  // Starts at -1 to include the collision layer.
  for (std::int32_t layer = -1; layer < layer_count; ++layer) {
    for (std::int32_t y = 0; y < fresh.height; ++y) {
      for (std::int32_t x = 0; x < fresh.width; ++x) {
        const std::uint32_t v = fresh.CellAt(layer, x, y);
        // Goes through the world, so the change counts as a tile edit like a script's; the count
        // takes in only cells that differ and were accepted.
        if (v != world.TileAt(layer, x, y) && world.SetTile(layer, x, y, static_cast<std::int32_t>(v))) ++changed;
      }
    }
  }
  // One pass after all cells, where the host's own SetTile would run one for each cell.
  SyncMapEdits();
  char line[64];
  std::snprintf(line, sizeof line, "（変わったマス %d）", changed);
  Game2DLog(std::string("テストプレイ: 読み直し") + line);
  return true;
}

// ---- the HUD ----

std::int64_t PlatformHudSource2D::Value(const std::string& key) {
  if (key == "hp") return m_world.PlayerHp();
  if (key == "max_hp" || key == "maxhp") return m_world.PlayerMaxHp();
  if (key == "lives") return m_world.lives;
  if (key == "score") return m_world.score;
  if (key == "time") return static_cast<std::int64_t>(m_world.time);
  // Other keys go to the game's variables, and read 0 when no reader was given.
  return m_variables ? m_variables(key) : 0;
}

bool PlatformHudSource2D::MaxValue(const std::string& key, std::int64_t& max) {
  // Only the hit points have a maximum; for other keys max is left unwritten.
  if (key != "hp") return false;
  max = m_world.PlayerMaxHp();
  return true;
}

}  // namespace torvex
