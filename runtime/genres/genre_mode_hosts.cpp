#include "runtime/genres/genre_mode_hosts.h"

#include "runtime/game2d/input/action_state.h"

namespace torvex {
namespace {

// Action indexes of the 2D host's bindings.
constexpr int kSceneActConfirm = 12, kSceneActCancel = 13, kSceneActMenu = 15;
constexpr const char* kNoRpgDatabase = "表一式がありません";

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

bool RpgModeHost::EnsureDatabase(const std::string&) { return false; }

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

}  // namespace torvex
