/*
 * Decides how the sound commands behave from a few pieces of process-wide state: the keep-same
 * default, the fade-held mark, the lip-sync table, the list of looping effects and the background
 * movie record. Volumes go on to the shared sound settings. The keep checks for BGM and for
 * looping effects use one mode rule and one name comparison, so both agree on what counts as the
 * same track. Nothing here takes a lock, so callers must not enter from two threads at once.
 */
#include "runtime/media/audio_channels.h"

#include <algorithm>
#include <unordered_map>

#include "platform/text.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/media/movie/movie_surfaces.h"
#include "runtime/media/sound/bgm_loop.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxSeLoops = 64;

struct ChannelState {
  bool keep_same = false;
  bool fade_held = false;
  bool lip_auto = true;  // on at start
  std::unordered_map<std::string, bool> lip_active;  // character id to lip sync on
};

ChannelState& Channels() {
  static ChannelState state;
  return state;
}

// A dot before the last slash belongs to a folder and stays: "BGM\v1.2\Town.ogg|x" becomes
// "bgm/v1.2/town". Folders remain in the key, so "bgm/town" and "town" are different tracks.
std::string TrackKey(const std::string& name) {
  std::string key = name.substr(0, name.find('|'));
  std::replace(key.begin(), key.end(), '\\', '/');
  const std::size_t dot = key.find_last_of('.');
  const std::size_t slash = key.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) key.erase(dot);
  return AsciiToLower(key);
}

// Mode 1 keeps, mode 0 follows the default, any other mode never keeps.
bool KeepModeKeeps(int mode, bool keep_default) { return mode == 1 || (mode == 0 && keep_default); }

}  // namespace

// A level set here ends a script's silencing: the mark, the pending restore and its tick are
// cleared together, so no earlier restore stays pending.
void SetBgmVolume(int volume, int ms) {
  SetScenarioBgmVolume(volume, ms);
  SoundSettings& settings = GetSoundSettings();
  settings.bgm_silenced_by_script = false;
  settings.bgm_restore_pending = false;
  settings.bgm_restore_tick = 0;
}

bool GetBgmKeepSame() { return Channels().keep_same; }
void SetBgmKeepSame(bool on) { Channels().keep_same = on; }

bool SameAudioName(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() && TrackKey(a) == TrackKey(b);
}

// With the default on, mode 0 keeps "Town.ogg" for a request of "town"; mode 2 answers false even
// then.
bool ShouldKeepSameBgm(bool keep_default, int mode, const std::string& playing, const std::string& requested) {
  return KeepModeKeeps(mode, keep_default) && SameAudioName(playing, requested);
}

bool SetPendingBgmLoop(const std::string& start, const std::string& end) {
  return BgmLoopData::Instance().SetNext(start, end);
}

bool IsBgmFadeHeld() { return Channels().fade_held; }
void SetBgmFadeHeld(bool on) { Channels().fade_held = on; }

void SeLoopRegistry::Remember(const std::string& name) {
  // Compared as exact text, and a repeated name keeps its old place, so age counts from the first
  // start.
  if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) return;
  // Dropping comes before adding: a 65th name leaves 64.
  if (names.size() == kMaxSeLoops) names.erase(names.begin());
  names.push_back(name);
}

bool SeLoopRegistry::ShouldKeepSame(int mode, const std::string& name) const {
  if (!KeepModeKeeps(mode, keepSameDefault)) return false;
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameAudioName(n, name); });
}

SeLoopRegistry& GetSeLoopRegistry() {
  static SeLoopRegistry registry;
  return registry;
}


// The id is the key as it stands; lower-casing is up to the caller.
void SetCharaVoiceMuted(const std::string& id, bool muted) { GetSoundSettings().voices[id].muted = muted; }

void SetCharaVoiceVolume(const std::string& id, int volume) {
  GetSoundSettings().voices[id].volume = std::clamp(volume, 0, 100);
}

namespace {
BgMovieLayerState g_bg_movie_layer;
int g_bg_movie_starts = 0;
}  // namespace

void BgMovieLayer::Start(const std::string& file, int layer, bool loop) {
  // The record stays while the request stands, even when the movie cannot
  // play, so that the same request does not retry every time.
  BeginBgMovie(file, loop);
  g_bg_movie_layer = BgMovieLayerState{true, file, layer, loop};
  // Counts requests: it grows whatever became of BeginBgMovie.
  ++g_bg_movie_starts;
}
void BgMovieLayer::Stop() {
  StopBgMovie();
  // Back to the defaults, while the start count stays.
  g_bg_movie_layer = BgMovieLayerState{};
}
const BgMovieLayerState& BgMovieLayer::State() { return g_bg_movie_layer; }
int BgMovieLayer::StartCount() { return g_bg_movie_starts; }

bool GetLipSyncAutoEnabled() { return Channels().lip_auto; }
void SetLipSyncAutoEnabled(bool on) { Channels().lip_auto = on; }
void StartLipSync(const std::string& chara) { Channels().lip_active[chara] = true; }
void StopLipSync(const std::string& chara) { Channels().lip_active[chara] = false; }
// Looks up with find, so asking about an unknown character adds no entry.
bool IsLipSyncActive(const std::string& chara) {
  const auto it = Channels().lip_active.find(chara);
  return it != Channels().lip_active.end() && it->second;
}
void ClearLipSyncActive() { Channels().lip_active.clear(); }

void SetDuckingLevel(int level) { GetPlayerVolumes().ducking = std::clamp(level, 0, 100); }
void SetDuckingFades(int down_ms, int up_ms) { SetDuckingFade(down_ms, up_ms); }

}  // namespace torvex
