// The debug tools' callbacks into the scenario (jumps and label lists) and
// the resource snapshot sent to them. The variable callbacks belong to the
// save code (runtime/save/host/debug_variables.cpp). Main thread only,
// except that the texture registry is copied under its own lock.
#include <algorithm>
#include <map>

#include "platform/text.h"
#include "runtime/core/debug_log.h"
#include "runtime/media/movie/movie_dll_binding.h"
#include "runtime/media/movie/movie_overlay.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/media/sound_settings.h"
#include "runtime/plugins/debug_tools_bridge.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/render/texture_registry.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/script/system_script_scenario.h"

namespace torvex {

// Runs a jump asked for by the tools in two stages. It first tries to jump inside the scenario
// that is already running; if that is declined, it turns the path into a debug script and queues
// it for later. A null and an empty label lead to the same jump and differ only in the log line.
void OnCrossJump(const char* path, const char* label) {
  if (path == nullptr || path[0] == '\0') return;
  const std::string label_text = label != nullptr ? label : "";
  DebugLog(std::string("[DebugTools] CrossJump 受信: path=") + path + " label=" +
           (label != nullptr ? label_text : std::string("(なし)")) + "\n");
  const std::u16string wide = Utf8ToWide(path);
  if (Torvex_JumpScenarioFromAbsPath(wide, label_text)) {
    DebugLog("[DebugTools] CrossJump: 実行中シナリオを直接ジャンプ\n");
    return;
  }
  std::string name;
  std::string script;
  // Both conversions must succeed before anything is queued. The relative name is used for the log
  // alone; the queued text is the built script.
  if (!ToScriptRelativePath(wide, &name) || !BuildDebugJumpScriptFromAbsPath(wide, &script)) {
    DebugLog("[DebugTools] CrossJump 失敗: スクリプトフォルダ相対へ変換できません\n");
    return;
  }
  DebugLog("[DebugTools] CrossJump 実行予約(遅延): " + name + "\n");
  ScenarioScriptEngine* scenario = ScenarioScriptEngine::Current();
  // The current variables are handed over under the target label before the jump is queued.
  // Without a label there is nothing to file them under, so the step is left out.
  if (!label_text.empty() && scenario != nullptr) {
    scenario->ReceiveVarSnapshot(label_text, scenario->variables, 0, 1);
  }
  QueueDebugScenarioAction(script);
}

// Unlike OnCrossJump, this stays within the current scenario and needs one that is running;
// otherwise the request is dropped without a log line.
void JumpToLabelFromTools(const char* label) {
  ScenarioScriptEngine* scenario = ScenarioScriptEngine::Current();
  if (label == nullptr || label[0] == '\0' || scenario == nullptr || !scenario->running) return;
  // A label the scenario does not have changes nothing.
  scenario->RequestJumpToLabel(label);
}

// Fills the caller's array with at most `capacity` sorted labels and returns how many were
// written. The early return of 0 leaves both the array and the previous list untouched.
std::int32_t ListScenarioLabels(const char** names, std::int32_t capacity) {
  const ScenarioScriptEngine* scenario = ScenarioScriptEngine::Current();
  if (names == nullptr || capacity <= 0 || scenario == nullptr || !scenario->running) return 0;
  // The pointers stay valid until the next list.
  static std::vector<std::string> s_labels;
  s_labels.clear();
  for (const auto& [label, index] : scenario->labels) {
    // The cap applies in the container's own order, before the sort. If it yields c, a, b and the
    // capacity is 2, the caller receives a, c.
    if (static_cast<std::int32_t>(s_labels.size()) >= capacity) break;
    s_labels.push_back(label);
  }
  std::sort(s_labels.begin(), s_labels.end());
  // Pointers are taken after the sort, because sorting moves the strings and would leave earlier
  // pointers on the wrong text or on none.
  for (std::size_t i = 0; i < s_labels.size(); ++i) names[i] = s_labels[i].c_str();
  return static_cast<std::int32_t>(s_labels.size());
}

// The entries point into *names, so the caller must keep that vector alive and unchanged for as
// long as it uses them. Passing the same vector again ends the pointers of the earlier snapshot.
std::vector<ResourceSnapshotEntry> BuildResourceSnapshot(std::vector<std::string>* names) {
  const std::map<int, TrackedTexture> textures = GetTrackedTextures();
  const SoundChannels& sound = GetSoundChannels();
  MovieDllBinding& movie = MovieDllBinding::Instance();
  const bool movie_playing = movie.IsMoviePlaying();
  const std::string& movie_name = GetCurrentMovieName();
  std::string backend;
  int movie_width = 0;
  int movie_height = 0;
  const bool overlay = MovieOverlay::GetInfo(&backend, &movie_width, &movie_height);
  const std::vector<std::string>& plugins = PluginRegistry::Instance().loadedNames;

  // Every text first, so that no pointer taken below moves.
  names->clear();
  // The 3 covers the BGM name, the movie backend and the movie name. With 4 textures and 2
  // plug-ins this reserves 9, the largest number of texts added below, so no push reallocates.
  names->reserve(textures.size() + plugins.size() + 3);
  std::vector<ResourceSnapshotEntry> entries;
  // Copies the text into *names, then points the entry at the copy. The returned reference holds
  // only until the next call, since `entries` is not reserved and may move when it grows.
  const auto add = [&](std::int32_t kind, const std::string& name) -> ResourceSnapshotEntry& {
    names->push_back(name);
    ResourceSnapshotEntry& entry = entries.emplace_back();
    entry = {};
    entry.kind = kind;
    entry.name = names->back().c_str();
    entry.unused52 = -1;
    return entry;
  };
  for (const auto& [id, texture] : textures) {
    ResourceSnapshotEntry& entry = add(kDebugToolsTexture, texture.name);
    entry.textureId = id;
    entry.width = texture.width;
    entry.height = texture.height;
  }
  if (!sound.currentBgmName.empty()) {
    ResourceSnapshotEntry& entry = add(kDebugToolsBgm, sound.currentBgmName);
    // The setting is a percentage and the entry takes a fraction, so 80 becomes 0.8.
    entry.bgmVolume = static_cast<float>(GetSoundSettings().bgm_volume) / 100.0f;
    entry.bgmPositionMs = GetBgmPositionMs();
    entry.bgmMinusOne = -1;
    entry.bgmLoop = sound.bgmLoop ? 1 : 0;
  }
  // A movie that has stopped but still has a name is listed too, with moviePlaying 0 and both
  // times -1.
  if (movie_playing || !movie_name.empty()) {
    const char* backend_text = nullptr;
    if (overlay) {
      // The backend text takes its own slot in *names ahead of the movie name. Without an overlay
      // the pointer stays null and the sizes are 0.
      names->push_back(backend.empty() ? "Unknown" : backend);
      backend_text = names->back().c_str();
    }
    ResourceSnapshotEntry& entry = add(kDebugToolsMovie, movie_name);
    entry.moviePlaying = movie_playing ? 1 : 0;
    entry.movieBackend = backend_text;
    entry.movieWidth = overlay ? movie_width : 0;
    entry.movieHeight = overlay ? movie_height : 0;
    entry.moviePositionMs = movie_playing ? movie.GetPositionMs() : -1;
    entry.movieDurationMs = movie_playing ? movie.GetDurationMs() : -1;
  }
  for (const std::string& plugin : plugins) add(kDebugToolsPlugin, plugin).pluginLoaded = 1;
  return entries;
}

}  // namespace torvex
