#include "runtime/genres/genre_mode_hosts.h"

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/input/action_state.h"
#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_party.h"
#include "runtime/genres/rpg/rpg_state.h"

namespace torvex {
namespace {

// Action indexes of the 2D host's bindings.
constexpr int kSceneActConfirm = 12, kSceneActCancel = 13, kSceneActMenu = 15;
constexpr const char* kNoRpgDatabase = "表一式がありません";

// The data text source of the host's services as the table loaders read it.
rpg::TableTextReader ModeHostTableReader(IGame2DRpgServices* services) {
  return [services](const std::string& path, std::string* text) {
    return services != nullptr && services->ReadDataText(path, *text);
  };
}

}  // namespace

template <class Interface>
void GenreModeHostRecord<Interface>::Reset() {
  ++m_resets;
  m_begun = false;
  m_width = m_height = 0;
}

template <class Interface>
void GenreModeHostRecord<Interface>::Begin(std::int32_t width, std::int32_t height) {
  ++m_begins;
  m_begun = true;
  m_width = width;
  m_height = height;
}

template <class Interface>
void GenreModeHostRecord<Interface>::ReleaseDrawing() {
  ++m_releases;
}

template class GenreModeHostRecord<IGame2DRpgModeHost>;
template class GenreModeHostRecord<IGame2DTacticsModeHost>;

void RpgModeHost::Reset() {
  GenreModeHostRecord<IGame2DRpgModeHost>::Reset();
  m_scene = kNoScene;
  m_sceneNested = false;
  m_message.clear();
}

std::string RpgModeHost::StepBatch(const Game2DActionState& actions, const Game2DRawInput&, std::int32_t steps,
                                   float, double, std::vector<std::string>*) {
  if (!m_sceneNested || steps <= 0) return {};
  const bool closes = m_scene == kMessageScene
                          ? IsActionBitSet(actions, kSceneActConfirm) || IsActionBitSet(actions, kSceneActCancel)
                          : IsActionBitSet(actions, kSceneActCancel) || IsActionBitSet(actions, kSceneActMenu);
  if (!closes) return {};
  m_scene = kNoScene;
  m_sceneNested = false;
  m_sceneResult.clear();
  m_message.clear();
  return "rpg_scene_done";
}

bool RpgModeHost::EnsureDatabase(const std::string& name) {
  if (m_database.loaded) return true;
  std::string chosen = name;
  if (chosen.empty()) chosen = rpg::RpgState::Instance().databaseName;
  if (chosen.empty()) chosen = "rpg";
  LoadDatabase(chosen);
  return m_database.loaded;
}

std::int32_t RpgModeHost::LoadDatabase(const std::string& name) {
  const std::int32_t problems = m_database.Load(name, ModeHostTableReader(services()));
  Game2DLog("RPG の表一式 " + name + " を読みました（間違い " + std::to_string(problems) + " 件）");
  return problems;
}

bool RpgModeHost::NewGame(std::string* error) {
  if (!EnsureDatabase({})) {
    *error = "表一式がありません（Rpg.loadDatabase・rpg_new で読む）";
    return false;
  }
  rpg::RpgState& state = rpg::RpgState::Instance();
  const bool started = rpg::NewRpgGame(m_database, &state, error);
  state.databaseName = m_database.name;
  return started;
}

void RpgModeHost::SetNextMap(const std::string& map, const std::string& entry) {
  if (!map.empty()) {
    m_pendingMap = map;
    m_pendingEntry = entry;
  }
  rpg::RpgState& state = rpg::RpgState::Instance();
  state.mapName = map;
  state.entryName = entry;
}

bool RpgModeHost::HasItemOrEquip(const std::string& id) const {
  return m_database.FindItem(id) != nullptr || m_database.FindEquip(id) != nullptr;
}

std::string RpgModeHost::DisplayName(const std::string& id) {
  EnsureDatabase({});
  if (const rpg::RpgItemDef* item = m_database.FindItem(id)) return item->name;
  if (const rpg::RpgEquipDef* equip = m_database.FindEquip(id)) return equip->name;
  if (const rpg::RpgActorDef* actor = m_database.FindActor(id)) return actor->name;
  return id;
}

bool RpgModeHost::AddGold(std::int32_t amount) { return rpg::RpgState::Instance().AddGold(amount); }

bool RpgModeHost::AddItem(const std::string& id, std::int32_t count) {
  return rpg::RpgState::Instance().AddItem(id, count);
}

bool RpgModeHost::JoinParty(const std::string& actor) {
  return rpg::JoinParty(m_database, &rpg::RpgState::Instance(), actor);
}

bool RpgModeHost::LeaveParty(const std::string& actor) { return rpg::LeaveParty(&rpg::RpgState::Instance(), actor); }

std::int32_t RpgModeHost::HealActors(const std::string& actor, bool all) {
  if (!m_database.loaded) return 0;
  std::int32_t healed = 0;
  for (rpg::RpgActorState& state : rpg::RpgState::Instance().actors) {
    if (!all && state.id != actor) continue;
    rpg::RecoverActor(m_database, &state);
    ++healed;
  }
  return healed;
}

bool RpgModeHost::GameIsEmpty() const { return rpg::RpgState::Instance().IsEmpty(); }

bool RpgModeHost::StartBattle(const std::string&, bool, const std::string&, std::string* error) {
  *error = kNoRpgDatabase;
  return false;
}

void RpgModeHost::OpenMenu() { OpenScene(kMenuScene); }

bool RpgModeHost::OpenShop(const std::string&, std::string* error) {
  *error = kNoRpgDatabase;
  return false;
}

void RpgModeHost::ShowMessage(const std::string& text) {
  OpenScene(kMessageScene);
  m_message = text;
}

void RpgModeHost::CloseScene() {
  if (!m_sceneNested) return;
  m_scene = kNoScene;
  m_sceneNested = false;
  m_message.clear();
}

void RpgModeHost::OpenScene(std::int32_t scene) {
  m_scene = scene;
  m_sceneNested = true;
  m_sceneResult.clear();
  m_message.clear();
}

std::int32_t TacticsModeHost::LoadDatabase(const std::string& name) {
  const rpg::RpgDatabase* rpg_database = m_rpg != nullptr && m_rpg->HasDatabase() ? &m_rpg->Database() : nullptr;
  const std::int32_t problems = tac::LoadTacticsDatabase(&m_database, name, ModeHostTableReader(services()), rpg_database);
  Game2DLog("戦略の表一式 " + name + " を読みました（間違い " + std::to_string(problems) + " 件）");
  return problems;
}

}  // namespace torvex
