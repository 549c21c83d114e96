/*
 * Carries the tactics battle state between its host and a save block. Writing refreshes the state
 * from the board if the mode is running, then serialises it; reading fills the same state or
 * leaves it reset. Both work on the state object owned through the tactics host, and without that
 * host they change no battle state.
 */
#include "runtime/genres/tactics/tactics_save_hooks.h"

#include <string>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/genres/tactics/game2d_tactics_host_impl.h"
#include "runtime/genres/tactics/tactics_state_block.h"

namespace torvex::game2d {
namespace {

// The tactics host the 2D game host was given; null without one.
Game2DTacticsHost* Tac1SaveHost() {
  return dynamic_cast<Game2DTacticsHost*>(Game2DHost::Instance().TacticsHost());
}

}  // namespace

std::uint32_t Tac1BlockTag() {
  // The first letter takes the lowest byte, giving 0x31434154, so the tag reads T, A, C, 1 in
  // little-endian memory.
  return static_cast<std::uint32_t>('T') | static_cast<std::uint32_t>('A') << 8u |
         static_cast<std::uint32_t>('C') << 16u | static_cast<std::uint32_t>('1') << 24u;
}

bool WriteTac1Block(std::vector<std::uint8_t>* bytes) {
  bytes->clear();
  Game2DTacticsHost* tactics = Tac1SaveHost();
  if (tactics == nullptr) return false;
  Game2DHost& host = Game2DHost::Instance();
  if (host.IsActive() && host.Mode() == kGame2DTactics) {
    // An older snapshot must not stand in for a battle caught mid-move.
    Game2DTacticsHost::Impl& battle = tactics->State();
    if (!battle.CanSaveNow()) return false;
    battle.SyncBattleState();
  }
  // Outside a running tactics mode the state is written as it stands, without a sync.
  const tac::TacticsBattleState& state = tactics->BattleState();
  if (state.battle.empty()) return false;
  if (!tac::WriteTacticsStateBlock(state, bytes)) {
    bytes->clear();
    return false;
  }
  return !bytes->empty();
}

void ReadTac1Block(const std::uint8_t* bytes, std::size_t size) {
  Game2DTacticsHost* tactics = Tac1SaveHost();
  if (tactics == nullptr) return;
  tac::TacticsBattleState& state = tactics->BattleState();
  if (bytes == nullptr || size == 0) {
    state.Reset();
    return;
  }
  std::string error;
  if (!tac::ReadTacticsStateBlock(bytes, size, &state, &error)) {
    Game2DLog("戦略の戦いの様子: ブロック TAC1 を読めません（空にします）: " + error);
    // A failed read may have filled part of the state, so it is emptied before anyone uses it.
    state.Reset();
    return;
  }
  Game2DLog("戦略の戦いの様子を読みました（戦い " + state.battle + "・ターン " + std::to_string(state.turn) +
            "・ユニット " + std::to_string(state.units.size()) + "）");
}

void ResetTacticsBattleState() {
  if (Game2DTacticsHost* tactics = Tac1SaveHost()) tactics->BattleState().Reset();
}

}  // namespace torvex::game2d
