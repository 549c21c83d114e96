// Timed actions on Live2D models (a number of frames ahead, or at a
// position of the voice playing) and the mouths the runtime drives from the
// voice channel. Both advance once per frame, before the library moves the
// models, and only while a canvas is shown: without it actions wait.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/diag_log.h"
#include "runtime/plugins/live2d_bridge.h"
#include "runtime/plugins/live2d_private.h"

namespace torvex {
namespace live2d {
namespace {

// One frame at 60 frames per second; an action queued 30 frames ahead comes due at about 500 ms.
constexpr float kMsPerFrame = 16.666666f;
// A voice action waits this long for a voice that may never come.
constexpr float kVoiceActionPatienceMs = 10000.0f;
constexpr int kDefaultFlapMs = 100;
// The voice level is quiet next to a mouth's range.
constexpr float kLevelGain = 3.2f;
// The mouth opens faster than it closes: a 15 ms tick covers half of the gap to a wider target but
// only a sixth of the gap to a narrower one.
constexpr float kOpenMs = 30.0f;
constexpr float kCloseMs = 90.0f;
constexpr float kFlapEaseMs = 40.0f;

struct Live2DSyncEntry {
  // Frames when frame_based is set, otherwise a voice position in milliseconds.
  float at = 0.0f;
  bool frame_based = true;
  std::string action;
  bool fired = false;
};

struct Live2DSyncRecord {
  std::vector<Live2DSyncEntry> actions;
  float elapsed = 0.0f;
  bool voice_lip_sync = false;
  // Set once the voice has driven the mouth, so that the hand-back value of -1 is sent only when
  // there is something to hand back.
  bool lip_active = false;
  bool flap_phase = false;
  float target = 0.0f;
  float current = 0.0f;
  float countdown = 0.0f;
};

struct Live2DSyncTable {
  std::map<std::string, Live2DSyncRecord> records;
  bool voice_was_playing = false;
  // Must not be zero: the shifts and xors in NextFlapRandom would then yield zero for ever.
  std::uint32_t random_state = 0x92D68CA2u;
};

Live2DSyncTable& SyncTable() {
  static Live2DSyncTable table;
  return table;
}

bool AddLive2DSync(const std::string& name, int at, bool frame_based, const std::string& action) {
  if (name.empty() || action.empty()) return false;
  Live2DSyncRecord& r = SyncTable().records[name];
  if (r.actions.empty()) r.elapsed = 0.0f;
  r.actions.push_back({static_cast<float>(at), frame_based, action, false});
  return true;
}

// Xorshift step on the shared state, reduced to 0.0000 to 0.9999 in steps of 0.0001.
float NextFlapRandom() {
  std::uint32_t& x = SyncTable().random_state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return static_cast<float>(x % 10000u) / 10000.0f;
}

// Fires what is due in queue order, not in order of `at`, then removes it. Fired entries are only
// marked inside the loop, since erasing there would invalidate the iteration.
void TickLive2DActions(const std::string& name, Live2DSyncRecord& r, float delta_ms, bool playing, int position,
                       bool ended) {
  if (r.actions.empty()) return;
  r.elapsed += delta_ms;
  for (Live2DSyncEntry& entry : r.actions) {
    if (entry.fired) continue;
    const bool due = entry.frame_based ? r.elapsed >= entry.at * kMsPerFrame
                                       : playing && static_cast<float>(position) >= entry.at;
    if (!due) continue;
    entry.fired = true;
    char line[256];
    std::snprintf(line, sizeof line, "[Live2D] 予約発火 %s: %s（%s %d）\n", name.c_str(), entry.action.c_str(),
                  entry.frame_based ? "コマ" : "声ms", static_cast<int>(entry.at));
    DiagLog::Write(line);
    RunLive2DSyncAction(name, entry.action);
  }
  // The end of a voice shows for a single tick, so voice actions it never reached are dropped here
  // and cannot fire on the next line.
  const bool drop_voice = ended || r.elapsed > kVoiceActionPatienceMs;
  std::erase_if(r.actions,
                [&](const Live2DSyncEntry& e) { return e.fired || (!e.frame_based && drop_voice); });
  if (r.actions.empty()) r.elapsed = 0.0f;
}

void TickLive2DMouth(const std::string& name, Live2DSyncRecord& r, float delta_ms, bool playing, int interval) {
  const bool live = IsLive2DLive();
  if (playing) {
    const float level = Hooks().voice_level ? Hooks().voice_level() : -1.0f;
    if (level >= 0.0f) {
      // A level of 0.2 gives 0.64; from 0.3125 up the target is a fully open mouth.
      r.target = std::clamp(level * kLevelGain, 0.0f, 1.0f);
      // Capped at 1 so that a tick longer than the time constant lands on the target instead of
      // overshooting it.
      const float k = std::min(1.0f, delta_ms / (r.target >= r.current ? kOpenMs : kCloseMs));
      r.current += (r.target - r.current) * k;
    } else {
      // No level: the mouth flaps open and nearly shut by the interval.
      r.countdown -= delta_ms;
      // The countdown starts at 0, so the first flapping tick picks a target at once. It is reset
      // rather than carried over, which limits the flap to one change per tick.
      if (r.countdown <= 0.0f) {
        const bool was_open = r.flap_phase;
        r.flap_phase = !r.flap_phase;
        const float rnd = NextFlapRandom();
        // Nearly shut is 0 to 0.25 and open is 0.35 to just under 1; the gap between them keeps
        // two successive targets apart.
        r.target = was_open ? rnd * 0.25f : 0.35f + rnd * 0.65f;
        r.countdown = static_cast<float>(interval);
      }
      r.current += (r.target - r.current) * std::min(1.0f, delta_ms / kFlapEaseMs);
    }
    if (live) Exports().SetLipSync(name.c_str(), r.current);
    r.lip_active = true;
  } else if (r.lip_active) {
    // Hands the mouth back to the model's own motion.
    if (live) Exports().SetLipSync(name.c_str(), -1.0f);
    r.lip_active = false;
    r.current = 0.0f;
    r.countdown = 0.0f;
  }
}

// The leading number as atof reads it; 0 when there is none.
float Live2DActionNumber(const std::string& text) { return static_cast<float>(std::atof(text.c_str())); }

// A trailing separator or an empty text still yields a last empty piece when keep_empty is set, so
// the result then holds at least one element.
std::vector<std::string> SplitLive2DAction(std::string_view text, char by, bool keep_empty) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(by, start);
    const std::string_view piece = text.substr(start, end == std::string_view::npos ? text.size() - start
                                                                                     : end - start);
    if (keep_empty || !piece.empty()) parts.emplace_back(piece);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// A missing or empty priority is 2, as a script's own motion.
int Live2DActionPriority(const std::vector<std::string>& parts, std::size_t i) {
  return i < parts.size() && !parts[i].empty() ? static_cast<int>(Live2DActionNumber(parts[i])) : 2;
}

// An empty field means on: `blink:` and `blink:1` switch on, `blink:0` switches off.
bool Live2DActionSwitch(const std::string& part) { return part.empty() || Live2DActionNumber(part) != 0.0f; }

// Relies on p having at least one element, which splitting with keep_empty guarantees. A known
// kind with too few fields, such as `motion:tap`, matches no branch and does nothing, while a lone
// unknown word is taken as an expression name.
void RunOneLive2DAction(const std::string& name, const std::vector<std::string>& p) {
  const Live2DExports& e = Exports();
  const char* model = name.c_str();
  const std::string& kind = p[0];
  if (kind == "expr" && p.size() >= 2) {
    e.SetExpression(model, p[1].c_str());
  } else if (kind == "motion" && p.size() >= 3) {
    e.PlayMotion(model, p[1].c_str(), static_cast<int>(Live2DActionNumber(p[2])), Live2DActionPriority(p, 3));
  } else if (kind == "random" && p.size() >= 2) {
    e.PlayRandomMotion(model, p[1].c_str(), Live2DActionPriority(p, 2));
  } else if (kind == "param" && p.size() >= 3) {
    e.SetParam(model, p[1].c_str(), Live2DActionNumber(p[2]));
  } else if (kind == "lip" && p.size() >= 2) {
    // `lip:` with an empty value gives the mouth back to the model. During a voice with lip sync
    // on, the mouth tick that follows the timed actions overwrites a value set here.
    e.SetLipSync(model, p[1].empty() ? -1.0f : Live2DActionNumber(p[1]));
  } else if (kind == "blink" && p.size() >= 2) {
    e.SetAutoBlink(model, Live2DActionSwitch(p[1]) ? 1 : 0);
  } else if (kind == "breath" && p.size() >= 2) {
    e.SetAutoBreath(model, Live2DActionSwitch(p[1]) ? 1 : 0);
  } else if (kind == "stop") {
    e.StopMotion(model);
  } else if (p.size() == 1 && kind != "expr" && kind != "motion" && kind != "random" && kind != "param" &&
             kind != "lip" && kind != "blink" && kind != "breath") {
    e.SetExpression(model, kind.c_str());
  }
}

}  // namespace

void EraseSyncRecord(const std::string& name) { SyncTable().records.erase(name); }

void ClearSyncTable() { SyncTable() = Live2DSyncTable{}; }

}  // namespace live2d

using live2d::SyncTable;

bool Live2DAddFrameSync(const std::string& name, int frames, const std::string& action) {
  return live2d::AddLive2DSync(name, frames, true, action);
}

bool Live2DAddVoiceSync(const std::string& name, int position_ms, const std::string& action) {
  return live2d::AddLive2DSync(name, position_ms, false, action);
}

// An empty name clears the actions of all models. Records stay, and with them the lip sync switch
// and the mouth state.
void Live2DClearSync(const std::string& name) {
  for (auto& [record_name, r] : SyncTable().records) {
    if (!name.empty() && record_name != name) continue;
    r.actions.clear();
    r.elapsed = 0.0f;
  }
}

void Live2DSetVoiceLipSync(const std::string& name, bool on) {
  // Creates the record if needed, so the switch can be set before any action is queued.
  live2d::Live2DSyncRecord& r = SyncTable().records[name];
  if (!r.voice_lip_sync || on || !r.lip_active) {
    r.voice_lip_sync = on;
    return;
  }
  // Switched off mid-line: the mouth goes back to the model at once.
  if (IsLive2DLive()) live2d::Exports().SetLipSync(name.c_str(), -1.0f);
  r.lip_active = false;
  r.voice_lip_sync = false;
}

bool Live2DGetVoiceLipSync(const std::string& name) {
  auto it = SyncTable().records.find(name);
  return it != SyncTable().records.end() && it->second.voice_lip_sync;
}

void Live2DTickSync(float delta_ms) {
  live2d::Live2DSyncTable& t = SyncTable();
  if (t.records.empty()) return;
  const Live2DSoundHooks& hooks = live2d::Hooks();
  const bool playing = hooks.voice_playing && hooks.voice_playing();
  const int position = playing && hooks.voice_position_ms ? hooks.voice_position_ms() : 0;
  const bool ended = t.voice_was_playing && !playing;
  t.voice_was_playing = playing;
  const int lip = hooks.lip_interval_ms ? hooks.lip_interval_ms() : 0;
  const int interval = lip > 0 ? lip : live2d::kDefaultFlapMs;
  for (auto& [name, r] : t.records) {
    live2d::TickLive2DActions(name, r, delta_ms, playing, position, ended);
    if (r.voice_lip_sync) live2d::TickLive2DMouth(name, r, delta_ms, playing, interval);
  }
}

void RunLive2DSyncAction(const std::string& name, const std::string& text) {
  if (!IsLive2DLive()) return;
  // Joined actions run left to right and empty ones are skipped. Empty fields are kept because
  // they are positional: in `motion:tap::3` the index reads as 0 and the priority as 3.
  for (const std::string& action : live2d::SplitLive2DAction(text, '+', false)) {
    live2d::RunOneLive2DAction(name, live2d::SplitLive2DAction(action, ':', true));
  }
}

}  // namespace torvex
