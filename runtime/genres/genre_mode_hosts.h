// The record the genre mode hosts keep of the 2D game host's calls (the
// size their game opened with, resets, begins and releases), and the
// tactics mode host: it holds its loaded database and, with no board yet,
// finds no unit to change. The RPG host is runtime/genres/rpg/game2d_rpg_host.h.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/genres/tacdb/tactics_database.h"
#include "runtime/genres/tactics/tactics_battle_state.h"

namespace torvex {
namespace game2d {
class Game2DRpgHost;
}

/// The host's data text source as the table loaders read it (every read
/// fails without services).
rpg::TableTextReader ServicesTableReader(IGame2DRpgServices* services);

template <class Interface>
class GenreModeHostRecord : public Interface {
 public:
  void Reset() override;
  void Begin(std::int32_t width, std::int32_t height) override;
  void ReleaseDrawing() override;
  void SetServices(IGame2DRpgServices* services) override { m_services = services; }

  IGame2DRpgServices* services() const { return m_services; }
  bool begun() const { return m_begun; }
  std::int32_t width() const { return m_width; }
  std::int32_t height() const { return m_height; }
  std::int32_t resets() const { return m_resets; }
  std::int32_t begins() const { return m_begins; }
  std::int32_t releases() const { return m_releases; }

 private:
  IGame2DRpgServices* m_services = nullptr;
  bool m_begun = false;
  std::int32_t m_width = 0, m_height = 0;
  std::int32_t m_resets = 0, m_begins = 0, m_releases = 0;
};

class TacticsModeHost final : public GenreModeHostRecord<IGame2DTacticsModeHost> {
 public:
  /// No board: empty.
  TacticsDebugBoard DescribeBoard() const override { return {}; }

  /// The battle in progress; it outlives the mode's games (a reset of the
  /// mode leaves it alone).
  tac::TacticsBattleState& BattleState() { return m_battleState; }
  /// Answers the tactics names of the game state's expressions, then the
  /// RPG game state's ("gold", "item.potion", ...).
  void InstallResolvers(GameState* store) const;
  /// The RPG host whose loaded database a tactics database loads against
  /// (null: none).
  void SetRpgHost(const game2d::Game2DRpgHost* rpg) { m_rpg = rpg; }

  std::int32_t LoadDatabase(const std::string& name) override;
  bool HasDatabase() const override { return m_database.loaded; }
  bool HasBattle(const std::string& name) const override { return m_database.FindBattle(name) != nullptr; }
  void ResetBattle() override { m_battleState.Reset(); }

 private:
  tac::TacticsBattleState m_battleState;
  tac::TacticsDatabase m_database;
  const game2d::Game2DRpgHost* m_rpg = nullptr;
};

}  // namespace torvex
