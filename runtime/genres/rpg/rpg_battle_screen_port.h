// What the RPG host's battle driver asks of the battle screen: it opens on
// a battle, plays the events the core wrote one by one, asks a member for
// a command and hands back what was chosen. The host drives it once per
// frame; frame thread only.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/genres/rpg/rpg_battle_core.h"

namespace torvex::game2d {

class IRpgBattleScreen {
 public:
  virtual ~IRpgBattleScreen() = default;
  virtual void Open(const rpg::RpgDatabase& database, rpg::RpgBattleCore* battle, const std::string& background) = 0;
  /// Drops everything the screen held of the battle.
  virtual void Close() = 0;
  /// One frame: the screen takes its input and advances by `seconds`.
  virtual void Update(float seconds) = 0;
  /// Window skin and border (0 or less: 8) and text size (0 or less: 24).
  virtual void SetLook(const std::string& skin, std::int32_t border, std::int32_t text_size) = 0;
  /// Message speed 0..2 and the host's UI speed factor.
  virtual void SetSpeed(std::int32_t speed, float ui_speed) = 0;
  /// Whether a member is being asked for a command.
  virtual bool HasMember() const = 0;
  virtual void BeginCommand(std::int32_t member) = 0;
  /// A finished choice: a command, or (`*back` true) the wish to return
  /// to the member before. False while the member still chooses.
  virtual bool TakeCommand(rpg::RpgBattleCommand* command, bool* back) = 0;
  virtual void ShowEvents(const rpg::RpgBattleLog& events) = 0;
  /// Still playing events it was given.
  virtual bool IsBusy() const = 0;
};

}  // namespace torvex::game2d
