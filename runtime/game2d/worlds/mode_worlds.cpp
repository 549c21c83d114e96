// The platform mode host: its reset, map loading, layer, tile and camera
// requests, and the reader of a tile value as a script writes it.
#include "runtime/game2d/worlds/mode_worlds.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/worlds/tile_map_reader.h"

namespace torvex {
namespace {

// The position of a character is its collision code: '.' is 0, '#' is 1, and 'a' to 'd' are 10 to
// 13. Reordering would change what existing scripts write; case matters, so 'h' isn't 'H'.
constexpr std::string_view kPlatHostCollisionChars = ".#-HT^X=/\\abcd";

bool PlatHostIsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Reads either a collision code or a tile number with flip marks. `value` is written only on
// success.
bool ParseTileValue(std::string_view text, bool collision, std::uint32_t& value) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  if (collision) {
    // Single characters are tried first; the table holds no digits, so "7" falls through and is
    // read as the number 7.
    if (t.size() == 1) {
      const std::size_t code = kPlatHostCollisionChars.find(t[0]);
      if (code != std::string_view::npos) {
        value = static_cast<std::uint32_t>(code);
        return true;
      }
    }
    // Three characters at most keeps the sum at 999 or less before the 255 check; "007" is
    // accepted as 7.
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
    if (tile > 65535) return false;
    ++i;
  }
  if (i == 0) return false;
  std::uint32_t marks = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    const std::uint32_t mark = c == 'H' || c == 'h' ? kTileFlipH : c == 'V' || c == 'v' ? kTileFlipV : 0;
    // Refuses unknown characters and a repeated mark: "12Hv" passes, "12HH" doesn't.
    if (mark == 0 || (marks & mark) != 0) return false;
    marks |= mark;
  }
  value = tile | marks;
  return true;
}

// ---- the platform host ----

void PlatformModeHost::Reset() {
  // Counts up across resets while the other fields set here go back to their starting values.
  ++resets;
  begun = false;
  width = height = 0;
  world.Reset();
  backgrounds.fill(PlatformBackground2D{});
  map.Clear();
  mapLoaded = false;
  bounds = CameraRect2D{};
  customBounds = false;
}

// Reads into a local map and lets the world enter it before replacing the host's own, so a failure
// on the way leaves `map` and `mapLoaded` unchanged.
bool PlatformModeHost::LoadMap(const std::string& name, const std::string& option, const TextReader& read,
                               std::string* error) {
  error->clear();
  const std::string key = Trim(name);
  if (key.empty()) {
    *error = "マップの名前が要ります";
    return false;
  }
  std::string path, text;
  // The order matters: the path must be filled in before `read` uses it, and `read` is tested
  // before it is called.
  if (!Game2DMapDataPath(key, &path) || !read || !read(path, text)) {
    *error = "マップを読めません: " + path;
    return false;
  }
  TileMap2D loaded;
  std::vector<TileMapProblem> problems;
  const bool parsed = ReadTileMap(text, loaded, problems);
  // Problems are logged even when the map was usable, so a successful load can still produce
  // notes.
  if (!problems.empty()) Game2DLog("マップ " + key + " の知らせ:\n" + FormatTileMapProblems(problems));
  if (!parsed) {
    *error = "マップを読めません（" + key + "。形が違う・頭の行が足りない）";
    return false;
  }
  std::string message;
  // `message` has two roles: the error text on failure, and a note for the log on success.
  if (!world.EnterMap(loaded, Trim(option), message)) {
    *error = message;
    return false;
  }
  if (!message.empty()) Game2DLog("マップ " + key + ": " + message);
  // The move below overwrites the revision, so the old one is saved first and raised by one: after
  // 4 comes 5, whatever the loaded map carries.
  const std::int32_t revision = map.revision;
  map = std::move(loaded);
  map.revision = revision + 1;
  mapLoaded = true;
  // Must follow the move, as ApplyCamera takes its bounds from the new map's size.
  ApplyCamera();
  return true;
}

// ---- the platform host's requests ----

std::int32_t PlatformModeHost::ResolveLayerRef(std::string_view text) const {
  const std::string t = Trim(text);
  if (t.empty()) return -2;
  if (AsciiToLower(t) == "collision") return -1;
  // With at most three digits std::stoi can't throw. Short numbers are taken as indexes, never
  // looked up as names; with two layers, "1" gives 1 and "2" gives -2.
  if (t.size() <= 3 && std::all_of(t.begin(), t.end(), PlatHostIsDigit)) {
    const std::int32_t index = std::stoi(t);
    return index < static_cast<std::int32_t>(map.layers.size()) ? index : -2;
  }
  return map.FindLayer(t);
}

bool PlatformModeHost::SetLayerAlpha(std::int32_t index, float alpha) {
  if (index < 0 || index >= static_cast<std::int32_t>(map.layers.size())) return false;
  // NaN becomes fully opaque, as std::clamp would pass it through.
  map.layers[static_cast<std::size_t>(index)].alpha = std::isnan(alpha) ? 1.0f : std::clamp(alpha, 0.0f, 1.0f);
  return true;
}

bool PlatformModeHost::SetLayerVisible(std::int32_t index, bool visible) {
  if (index < 0 || index >= static_cast<std::int32_t>(map.layers.size())) return false;
  map.layers[static_cast<std::size_t>(index)].visible = visible;
  return true;
}

bool PlatformModeHost::SetTile(std::int32_t layer, std::int32_t x, std::int32_t y, std::uint32_t value) {
  // The world decides first; if it refuses the cell, the drawn map stays unchanged.
  if (!mapLoaded || !world.SetTile(layer, x, y, static_cast<std::int32_t>(value))) return false;
  // The drawn copy follows the world's cell.
  map.SetCell(layer, x, y, world.TileAt(layer, x, y));
  return true;
}

void PlatformModeHost::SetCameraBounds(float x, float y, float w, float h) {
  bounds = {x, y, w, h};
  // A width or height of zero or less ends the custom bounds, and ApplyCamera then goes back to
  // the map's size if one is loaded.
  customBounds = w > 0 && h > 0;
  ApplyCamera();
}

void PlatformModeHost::ApplyCamera() {
  if (customBounds) {
    world.camera.SetBounds(bounds);
  } else if (mapLoaded) {
    // Each factor is converted before multiplying, so a large map can't overflow an integer
    // product.
    world.camera.SetBounds({0, 0, static_cast<float>(map.width) * static_cast<float>(map.tileWidth),
                            static_cast<float>(map.height) * static_cast<float>(map.tileHeight)});
  }
  if (world.Player() != nullptr) world.camera.SnapTo(world.PlayerPosition());
}

}  // namespace torvex
