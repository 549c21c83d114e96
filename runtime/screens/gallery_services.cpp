#include "runtime/screens/gallery_services.h"

#include <map>

#include "runtime/core/stand_in_log.h"

namespace torvex {
namespace {

struct ReplayScene {
  std::string title;
  std::string label;
  std::string path;
  bool seen = false;
};

struct ReplayState {
  std::map<std::string, ReplayScene> scenes;
  std::string started;
  bool replaying = false;
  std::string replayed;
  bool ended = false;
};

ReplayState& Replay() {
  static ReplayState state;
  return state;
}

}  // namespace

bool ShowEventCgAtOnce(const std::string& /*image*/) {
  LogStandInOnce("ShowEventCgAtOnce");
  return false;
}

bool ChangeEventCg(const std::string& /*diff*/, int /*duration_ms*/, const std::string& /*type*/) {
  LogStandInOnce("ChangeEventCg");
  return false;
}

bool MoveEventCg(double /*x*/, double /*y*/, double /*zoom*/, int /*duration_ms*/) {
  LogStandInOnce("MoveEventCg");
  return false;
}

bool SetEventCgLayer(const std::string& /*base*/, const std::string& /*diff*/, int /*layer*/, int /*alpha*/,
                     int /*duration_ms*/) {
  LogStandInOnce("SetEventCgLayer");
  return false;
}

bool HideEventCg(int /*duration_ms*/) {
  LogStandInOnce("HideEventCg");
  return true;
}

void UnlockCg(const std::string& /*id*/, int /*diff*/) { LogStandInOnce("UnlockCg"); }
void UnlockCgGroup(const std::string& /*id*/) { LogStandInOnce("UnlockCgGroup"); }
void UnlockAllCgs() { LogStandInOnce("UnlockAllCgs"); }
void LockAllCgs() { LogStandInOnce("LockAllCgs"); }

void RegisterReplayScene(const std::string& id, const std::string& title, const std::string& label,
                         const std::string& path) {
  ReplayState& state = Replay();
  ReplayScene& scene = state.scenes[id];
  scene.title = title;
  scene.label = label;
  scene.path = path;
  state.started = id;
}

std::string GetStartedSceneId() { return Replay().started; }

void UnlockReplayScene(const std::string& id) {
  ReplayState& state = Replay();
  state.scenes[id].seen = true;
  state.started.clear();
}

void BeginSceneReplay(const std::string& id) {
  ReplayState& state = Replay();
  state.replaying = true;
  state.replayed = id;
  state.ended = false;
}

bool IsReplayingScene(const std::string& id) {
  const ReplayState& state = Replay();
  return state.replaying && (state.replayed.empty() || state.replayed == id);
}

void EndSceneReplay() {
  ReplayState& state = Replay();
  state.replaying = false;
  state.replayed.clear();
  state.ended = true;
}

bool TakeSceneReplayEnded() {
  const bool ended = Replay().ended;
  Replay().ended = false;
  return ended;
}

}  // namespace torvex
