// The RPG host's field as the script functions change it: layers by index
// or name, their visibility and opacity, tile edits that reach the drawn
// map, the camera bounds and the copy of the player's place into the RPG
// state.
#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_state.h"

namespace torvex::game2d {

std::int32_t Game2DRpgHost::LayerIndex(const std::string& text) const {
  const std::string trimmed = Trim(text);
  const std::string lower = AsciiToLower(trimmed);
  if (lower.empty()) return -2;
  if (lower == "collision") return -1;
  const auto& layers = map.layers;
  if (lower.size() <= 3 && std::all_of(lower.begin(), lower.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const std::int32_t index = std::stoi(lower);
    return index < static_cast<std::int32_t>(layers.size()) ? index : -2;
  }
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].name == trimmed) return static_cast<std::int32_t>(i);
  }
  return -2;
}

namespace {

// The tile layer of the index in the map; null outside its tile layers.
TileMapLayer* RpgHostTileLayer(TileMap2D& map, std::int32_t layer) {
  if (layer < 0 || layer >= static_cast<std::int32_t>(map.layers.size())) return nullptr;
  return &map.layers[static_cast<std::size_t>(layer)];
}

}  // namespace

bool Game2DRpgHost::SetLayerVisible(std::int32_t layer, bool visible) {
  TileMapLayer* drawn = RpgHostTileLayer(map, layer);
  if (drawn == nullptr) return false;
  drawn->visible = visible;
  if (TileMapLayer* field = RpgHostTileLayer(world.map, layer)) field->visible = visible;
  return true;
}

bool Game2DRpgHost::SetLayerAlpha(std::int32_t layer, float alpha) {
  TileMapLayer* drawn = RpgHostTileLayer(map, layer);
  if (drawn == nullptr) return false;
  alpha = std::isnan(alpha) ? 1.0f : std::clamp(alpha, 0.0f, 1.0f);
  drawn->alpha = alpha;
  if (TileMapLayer* field = RpgHostTileLayer(world.map, layer)) field->alpha = alpha;
  return true;
}

void Game2DRpgHost::SetCameraBounds(float x, float y, float width, float height) {
  cameraBounds = {x, y, width, height};
  cameraBoundsSet = width > 0.0f && height > 0.0f;
}

bool Game2DRpgHost::SetTile(std::int32_t layer, std::int32_t column, std::int32_t row, std::int32_t value) {
  if (!mapLoaded) return false;
  if (!world.SetTile(layer, column, row, value)) return false;
  ApplyTileChanges();
  return true;
}

void Game2DRpgHost::SyncPlayerToState() {
  if (!mapLoaded) return;
  SaveFieldToState();
  rpg::RpgState& state = rpg::RpgState::Instance();
  state.mapName = currentMap;
  state.steps = static_cast<std::uint32_t>(std::max(world.steps, 0));
  state.rngState = world.rng.state;
  state.rngIncrement = world.rng.increment;
}

}  // namespace torvex::game2d
