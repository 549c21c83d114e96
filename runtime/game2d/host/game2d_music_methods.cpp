// The host's music operations over its BGM request state, and the Game2D
// methods of the music, the world sounds' distance and the save policy.
#include <cmath>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host_impl.h"
#include "runtime/game2d/host/host_method_args.h"

namespace torvex {

bool Game2DHost::PlayBgm(const std::string& name, std::int32_t fade_ms) {
  Impl& s = *m_impl;
  const double now = BgmClockSeconds();
  s.bgm.Tick(s.platform, now);
  return s.bgm.Play(s.platform, name, fade_ms, now);
}

void Game2DHost::StopBgm(std::int32_t fade_ms) {
  Impl& s = *m_impl;
  const double now = BgmClockSeconds();
  s.bgm.Tick(s.platform, now);
  s.bgm.Stop(s.platform, fade_ms, now);
}

void Game2DHost::TickBgm() {
  Impl& s = *m_impl;
  if (s.bgm.Pending()) s.bgm.Tick(s.platform, BgmClockSeconds());
}

void Game2DHost::CancelBgmRequest() {
  Impl& s = *m_impl;
  if (!s.bgm.Pending()) return;
  s.bgm.Clear();
  // A fade-out cut off half way must not leave the music silent.
  if (s.platform != nullptr) s.platform->SetBgmVolume(100, 0);
}

std::int32_t Game2DHost::BgmPosition() const { return m_impl->bgm.Position(m_impl->platform); }
std::string Game2DHost::BgmName() const { return m_impl->bgm.Name(m_impl->platform); }
BgmRequestState& Game2DHost::BgmRequests() { return m_impl->bgm; }

namespace {

using Game2DValue = Game2DScriptBinding::Value;

// A fade in ms: rounded and held to 0..600000; missing, text, not a
// number or not above 0 gives 0.
std::int32_t MusicFadeArg(const std::vector<Game2DValue>& args, std::size_t i) {
  if (i >= args.size() || args[i].isText || !(args[i].number > 0)) return 0;
  return static_cast<std::int32_t>(std::lround(std::min(args[i].number, 600000.0)));
}

// A distance: missing or text counts as 0 (the range itself refuses the
// rest).
float MusicDistanceArg(const std::vector<Game2DValue>& args, std::size_t i) {
  if (i >= args.size() || args[i].isText) return 0.0f;
  return static_cast<float>(args[i].number);
}

// A track that cannot start is logged; the answer is then 0.
bool Game2DPlayBgmMethod(const std::vector<Game2DValue>& args, Game2DValue* out) {
  const std::string name = HostArgText(args, 0);
  const bool started = Game2DHost::Instance().PlayBgm(name, MusicFadeArg(args, 1));
  if (!started) Game2DLog("Game2D.playBgm: 曲を鳴らせません: " + name);
  *out = Game2DValue::Number(started ? 1 : 0);
  return true;
}

bool Game2DStopBgmMethod(const std::vector<Game2DValue>& args, Game2DValue* out) {
  Game2DHost::Instance().StopBgm(MusicFadeArg(args, 0));
  *out = Game2DValue::Number(1);
  return true;
}

bool Game2DCurrentBgmMethod(const std::vector<Game2DValue>& /*args*/, Game2DValue* out) {
  *out = Game2DValue::Text(Game2DHost::Instance().BgmName());
  return true;
}

bool Game2DBgmPositionMethod(const std::vector<Game2DValue>& /*args*/, Game2DValue* out) {
  *out = Game2DValue::Number(Game2DHost::Instance().BgmPosition());
  return true;
}

bool Game2DSetSeDistanceMethod(const std::vector<Game2DValue>& args, Game2DValue* out) {
  Game2DHost::Instance().SetSeDistance(MusicDistanceArg(args, 0), MusicDistanceArg(args, 1));
  *out = Game2DValue::Number(1);
  return true;
}

bool Game2DSetSavePolicyMethod(const std::vector<Game2DValue>& args, Game2DValue* out) {
  const std::string word = HostArgText(args, 0);
  const bool set = Game2DHost::Instance().SetSavePolicyWord(word);
  if (!set) Game2DLog("Game2D.setSavePolicy: 方針の言葉が違います: " + word);
  *out = Game2DValue::Number(set ? 1 : 0);
  return true;
}

}  // namespace

void RegisterGame2DMusicMethods() {
  Game2DScriptBinding::Register("Game2D.playBgm", &Game2DPlayBgmMethod);
  Game2DScriptBinding::Register("Game2D.stopBgm", &Game2DStopBgmMethod);
  Game2DScriptBinding::Register("Game2D.currentBgm", &Game2DCurrentBgmMethod);
  Game2DScriptBinding::Register("Game2D.bgmPosition", &Game2DBgmPositionMethod);
  Game2DScriptBinding::Register("Game2D.setSeDistance", &Game2DSetSeDistanceMethod);
  Game2DScriptBinding::Register("Game2D.setSavePolicy", &Game2DSetSavePolicyMethod);
}

}  // namespace torvex
