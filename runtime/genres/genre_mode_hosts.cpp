#include "runtime/genres/genre_mode_hosts.h"

#include "runtime/game2d/game2d_log.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_state.h"

namespace torvex {

rpg::TableTextReader ServicesTableReader(IGame2DRpgServices* services) {
  return [services](const std::string& path, std::string* text) {
    return services != nullptr && services->ReadDataText(path, *text);
  };
}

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

void TacticsModeHost::InstallResolvers(GameState* store) const {
  m_battleState.InstallAsResolver(store, [](const std::string& name, double* value) {
    return rpg::RpgState::Instance().Resolve(name, value);
  });
}

std::int32_t TacticsModeHost::LoadDatabase(const std::string& name) {
  const rpg::RpgDatabase* rpg_database = m_rpg != nullptr && m_rpg->HasDatabase() ? &m_rpg->Database() : nullptr;
  const std::int32_t problems = tac::LoadTacticsDatabase(&m_database, name, ServicesTableReader(services()), rpg_database);
  Game2DLog("戦略の表一式 " + name + " を読みました（間違い " + std::to_string(problems) + " 件）");
  return problems;
}

}  // namespace torvex
