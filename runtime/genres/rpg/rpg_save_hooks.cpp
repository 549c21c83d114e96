/*
 * Carries the shared RpgState into and out of a save block. Writing lets a running RPG mode store
 * its field position first, then serialises. Reading replaces the state, or empties it when bytes
 * are absent or unreadable, and only then fits it to tables already loaded.
 */
#include "runtime/genres/rpg/rpg_save_hooks.h"

#include <string>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpg/rpg_state_restore.h"

namespace torvex::game2d {

// The shifts put 'R' lowest and '1' highest, giving 0x31475052, which stored low byte first spells
// the tag.
std::uint32_t Rpg1BlockTag() {
  return static_cast<std::uint32_t>('R') | static_cast<std::uint32_t>('P') << 8u |
         static_cast<std::uint32_t>('G') << 16u | static_cast<std::uint32_t>('1') << 24u;
}

bool WriteRpg1Block(std::vector<std::uint8_t>* bytes) {
  bytes->clear();
  rpg::RpgState& game = rpg::RpgState::Instance();
  // Tested before the field is copied in, so an empty game gives no block even while the RPG mode
  // runs.
  if (game.IsEmpty()) return false;
  Game2DHost& host = Game2DHost::Instance();
  if (host.IsActive() && host.Mode() == kGame2DRpg && host.RpgHost() != nullptr) host.RpgHost()->SaveFieldToState();
  if (!rpg::RpgState::WriteBlock(game, bytes)) {
    // Drops whatever a failed write left, keeping the promise that false comes with no bytes.
    bytes->clear();
    return false;
  }
  return !bytes->empty();
}

void ReadRpg1Block(const std::uint8_t* bytes, std::size_t size) {
  rpg::RpgState& game = rpg::RpgState::Instance();
  if (bytes == nullptr || size == 0) {
    game.Clear();
    return;
  }
  std::string error;
  if (!rpg::RpgState::ReadBlock(bytes, size, &game, &error)) {
    Game2DLog("RPG の進み具合: ブロック RPG1 を読めません（空にします）: " + error);
    game.Clear();
    return;
  }
  // Tables loaded now take what the save names that they still hold.
  if (const auto* rpg_host = dynamic_cast<const Game2DRpgHost*>(Game2DHost::Instance().RpgHost());
      rpg_host != nullptr && rpg_host->database.loaded) {
    rpg::RestoreRpgStateAndLog(rpg_host->database, &game);
  }
  Game2DLog("RPG の進み具合を読みました（マップ " + game.mapName + "・仲間 " + std::to_string(game.party.size()) +
            " 人）");
}

void ResetRpgState() { rpg::RpgState::Instance().Clear(); }

}  // namespace torvex::game2d
