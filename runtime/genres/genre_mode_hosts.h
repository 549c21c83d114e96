// The RPG and tactics mode hosts as the 2D game host opens and closes their
// games. Neither mode has a map or a battle screen yet: each keeps the size
// its game opened with and counts the host's calls. The RPG host runs the
// two scenes that need no database (its menu and a message) and refuses a
// battle or a shop. Each holds its loaded database; the RPG host answers
// for the RPG game state (new game, roster, gold, bag, healing), and the
// tactics host, with no board yet, finds no unit to change.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/genres/tacdb/tactics_database.h"
#include "runtime/genres/tactics/tactics_battle_state.h"

namespace torvex {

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

class RpgModeHost final : public GenreModeHostRecord<IGame2DRpgModeHost> {
 public:
  /// 0 none, 2 menu, 4 message.
  static constexpr std::int32_t kNoScene = 0, kMenuScene = 2, kMessageScene = 4;

  void Reset() override;
  /// While a scene runs in scene mode: the confirm or cancel action closes
  /// a message, cancel or menu the menu, and the step answers
  /// "rpg_scene_done" with an empty result.
  std::string StepBatch(const Game2DActionState& actions, const Game2DRawInput& input, std::int32_t steps,
                        float dt, double frame_seconds, std::vector<std::string>* events) override;
  /// Loads the named database (empty: the one the state remembers, else
  /// "rpg") unless one is loaded; whether one is loaded then.
  bool EnsureDatabase(const std::string& name) override;
  /// Refused with "表一式がありません".
  bool StartBattle(const std::string& troop, bool may_escape, const std::string& background,
                   std::string* error) override;
  void OpenMenu() override;
  /// Refused with "表一式がありません".
  bool OpenShop(const std::string& name, std::string* error) override;
  void ShowMessage(const std::string& text) override;
  std::string SceneResult() const override { return m_sceneResult; }
  void CloseScene() override;
  RpgDebugField DescribeField() const override { return {}; }

  std::int32_t LoadDatabase(const std::string& name) override;
  bool HasDatabase() const override { return m_database.loaded; }
  /// Ensures the database ("表一式がありません（Rpg.loadDatabase・rpg_new
  /// で読む）" without one), then starts the game from its system table.
  bool NewGame(std::string* error) override;
  void SetNextMap(const std::string& map, const std::string& entry) override;
  std::string Term(const std::string& key) const override { return m_database.Term(key); }
  bool HasItemOrEquip(const std::string& id) const override;
  std::string DisplayName(const std::string& id) override;
  bool AddGold(std::int32_t amount) override;
  bool AddItem(const std::string& id, std::int32_t count) override;
  bool JoinParty(const std::string& actor) override;
  bool LeaveParty(const std::string& actor) override;
  std::int32_t HealActors(const std::string& actor, bool all) override;
  bool GameIsEmpty() const override;

  const rpg::RpgDatabase& Database() const { return m_database; }
  std::int32_t scene() const { return m_scene; }
  const std::string& message() const { return m_message; }
  /// The map and entry the next field start takes (empty: none).
  const std::string& pendingMap() const { return m_pendingMap; }
  const std::string& pendingEntry() const { return m_pendingEntry; }

 private:
  void OpenScene(std::int32_t scene);
  rpg::RpgDatabase m_database;
  std::string m_pendingMap, m_pendingEntry;
  std::int32_t m_scene = kNoScene;
  bool m_sceneNested = false;
  std::string m_sceneResult;
  std::string m_message;
};

class TacticsModeHost final : public GenreModeHostRecord<IGame2DTacticsModeHost> {
 public:
  /// No board: empty.
  TacticsDebugBoard DescribeBoard() const override { return {}; }

  /// The battle in progress; it outlives the mode's games (a reset of the
  /// mode leaves it alone).
  tac::TacticsBattleState& BattleState() { return m_battleState; }
  /// Answers the tactics names of the game state's expressions.
  void InstallResolvers(GameState* store) const { m_battleState.InstallAsResolver(store); }
  /// The RPG host whose loaded database a tactics database loads against
  /// (null: none).
  void SetRpgHost(const RpgModeHost* rpg) { m_rpg = rpg; }

  std::int32_t LoadDatabase(const std::string& name) override;
  bool HasDatabase() const override { return m_database.loaded; }
  bool HasBattle(const std::string& name) const override { return m_database.FindBattle(name) != nullptr; }
  void ResetBattle() override { m_battleState.Reset(); }

 private:
  tac::TacticsBattleState m_battleState;
  tac::TacticsDatabase m_database;
  const RpgModeHost* m_rpg = nullptr;
};

}  // namespace torvex
