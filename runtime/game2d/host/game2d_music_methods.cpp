// The host's music operations over its BGM request state, and the Game2D
// methods of the music and the world sounds' distance.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host_impl.h"
#include "runtime/game2d/host/game2d_method_rows.h"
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

// The genre hosts change the music at once: a script's change still under
// way is called off first, with the level back at full.
bool Game2DHost::Impl::PlayBgm(const std::string& name, std::int32_t fade_ms) {
  CancelBgmRequest();
  return platform != nullptr && platform->PlayBgm(name, fade_ms);
}

void Game2DHost::Impl::StopBgm(std::int32_t fade_ms) {
  CancelBgmRequest();
  if (platform != nullptr) platform->StopBgm(fade_ms);
}

std::string Game2DHost::Impl::CurrentBgm() { return platform != nullptr ? platform->CurrentBgm() : std::string(); }

void Game2DHost::TickBgm() {
  Impl& s = *m_impl;
  if (s.bgm.Pending()) s.bgm.Tick(s.platform, BgmClockSeconds());
}

void Game2DHost::CancelBgmRequest() { m_impl->CancelBgmRequest(); }

void Game2DHost::Impl::CancelBgmRequest() {
  if (!bgm.Pending()) return;
  bgm.Clear();
  // A fade-out cut off half way must not leave the music silent.
  if (platform != nullptr) platform->SetBgmVolume(100, 0);
}

std::int32_t Game2DHost::BgmPosition() const { return m_impl->bgm.Position(m_impl->platform); }
std::string Game2DHost::BgmName() const { return m_impl->bgm.Name(m_impl->platform); }
BgmRequestState& Game2DHost::BgmRequests() { return m_impl->bgm; }

namespace {

using Game2DValue = Game2DScriptBinding::Value;

// A fade in ms: rounded and held to 0..600000; missing, not a number or
// not above 0 gives 0.
std::int32_t MusicFadeArg(const std::vector<Game2DValue>& args, std::size_t i) {
  const double fade = ArgDouble(args, i, 0);
  if (!(fade > 0)) return 0;
  return static_cast<std::int32_t>(std::lround(std::min(fade, 600000.0)));
}

// A distance: missing or unreadable counts as 0 (the range itself refuses
// the rest).
float MusicDistanceArg(const std::vector<Game2DValue>& args, std::size_t i) {
  return static_cast<float>(ArgDouble(args, i, 0));
}

// A track that cannot start is logged; the answer is then 0.
bool Game2DPlayBgmMethod(const std::string& fullName, const std::vector<Game2DValue>& args, Game2DValue& out) {
  const std::string name = HostArgText(args, 0);
  if (name.empty()) {
    Game2DLog(fullName + ": 曲の道が空です");
    return out.SetNumber(0);
  }
  const bool started = Game2DHost::Instance().PlayBgm(name, MusicFadeArg(args, 1));
  if (!started) Game2DLog(fullName + ": 曲を鳴らせません: " + name);
  return out.SetNumber(started ? 1 : 0);
}

bool Game2DStopBgmMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args, Game2DValue& out) {
  Game2DHost::Instance().StopBgm(MusicFadeArg(args, 0));
  return out.SetNumber(1);
}

bool Game2DCurrentBgmMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& /*args*/,
                            Game2DValue& out) {
  return out.SetString(Game2DHost::Instance().BgmName());
}

bool Game2DBgmPositionMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& /*args*/,
                             Game2DValue& out) {
  return out.SetNumber(Game2DHost::Instance().BgmPosition());
}

bool Game2DSetSeDistanceMethod(const std::string& /*fullName*/, const std::vector<Game2DValue>& args,
                               Game2DValue& out) {
  Game2DHost::Instance().SetSeDistance(MusicDistanceArg(args, 0), MusicDistanceArg(args, 1));
  return out.SetNumber(1);
}

constexpr Game2DMethodRow kGame2DMusicRows[] = {
    {"playBgm", &Game2DPlayBgmMethod},         {"stopBgm", &Game2DStopBgmMethod},
    {"currentBgm", &Game2DCurrentBgmMethod},   {"bgmPosition", &Game2DBgmPositionMethod},
    {"setSeDistance", &Game2DSetSeDistanceMethod},
};

}  // namespace

std::span<const Game2DMethodRow> Game2DMusicRows() { return kGame2DMusicRows; }

}  // namespace torvex
