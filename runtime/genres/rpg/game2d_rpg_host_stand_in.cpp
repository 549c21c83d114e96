// What the RPG host's frame hands to the field events, battles and window
// settings, in their least form until those are built: a battle scene never
// ends here, a field event is raised as a 2D event word, a transfer fades
// out, loads the map at the entrance and fades in, and the window settings
// only lay the views out for the view and text size. Tile changes and done
// names are copied over as the frame needs them.
#include <algorithm>

#include "runtime/game2d/game2d_log.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_state.h"

namespace torvex::game2d {

std::string Game2DRpgHost::UpdateBattle(float, std::vector<std::string>*) { return {}; }

bool Game2DRpgHost::HandleFieldEvent(const rpg::FieldEvent& event, std::string*, std::vector<std::string>* events) {
  if (events != nullptr && !event.name.empty()) events->push_back(event.name);
  return false;
}

void Game2DRpgHost::BeginTransfer(const rpg::FieldTransfer& transfer) {
  transferMap = transfer.map;
  transferEntry = transfer.entry;
  transferDirection = transfer.dir & 3;
  transferSetsDirection = transfer.hasDir;
  fadeMode = 1;
  fadeElapsed = 0.0f;
}

void Game2DRpgHost::PerformTransfer() {
  std::string error;
  if (!LoadMap(transferMap, transferEntry, &error)) Game2DLog("場所の移動: " + error);
  if (transferSetsDirection && mapLoaded) {
    world.TeleportPlayer(world.PlayerCellX(), world.PlayerCellY(), transferDirection);
  }
  fadeMode = 2;
  fadeElapsed = 0.0f;
}

void Game2DRpgHost::ApplyWindowSettings() {
  menuView.SetTextSize(fontSize);
  menuView.Layout(viewWidth, viewHeight);
  shopView.SetTextSize(fontSize);
  shopView.Relayout(viewWidth, viewHeight);
}

void Game2DRpgHost::ApplyTileChanges() {
  if (world.tileChanges.size() < tileChangeCount) tileChangeCount = 0;
  for (std::size_t i = tileChangeCount; i < world.tileChanges.size(); ++i) {
    const rpg::TileChange& change = world.tileChanges[i];
    map.SetCell(change.layer, change.column, change.row, static_cast<std::uint32_t>(change.value));
    if (change.layer >= 0) mapState.NoteCellChanged(change.layer, change.column, change.row);
  }
  tileChangeCount = world.tileChanges.size();
}

void Game2DRpgHost::CopyDoneToState() {
  rpg::RpgState& state = rpg::RpgState::Instance();
  if (world.doneKeys.size() < doneSynced) doneSynced = 0;
  for (std::size_t i = doneSynced; i < world.doneKeys.size(); ++i) state.MarkDone(world.doneKeys[i]);
  doneSynced = world.doneKeys.size();
}

}  // namespace torvex::game2d
