// Character and model queries: Live2D, Anime, Motion, Chara / Character,
// VoiceCharacter, LipSync and EventCG. The model libraries and the Live2D
// bridge are reached through their bindings; what they cannot answer yet
// answers its neutral value.
#include <chrono>

#include "runtime/api/host/character_layers.h"
#include "runtime/core/diag_log.h"
#include "runtime/media/audio_channels.h"
#include "runtime/plugins/live2d_bridge.h"
#include "runtime/plugins/model_libraries.h"
#include "runtime/screens/character_state.h"
#include "runtime/script/engine_queries.h"
#include "runtime/script/script_builtins.h"

namespace torvex {
namespace {

using query_values::Truth;
using query_values::Number;

TScriptValue Live2DLoad(const QueryCall& c) {
  const std::string id = c.Text(0);
  const auto start = std::chrono::steady_clock::now();
  const bool ok = Live2DLoadModel(id, c.Text(1), c.Text(2));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  DiagLog::Writef("[Live2D] loadModel %s: %s 合計=%llums 読み=%llums/%d件", id.c_str(), ok ? "ok" : "failed",
                  static_cast<unsigned long long>(ms.count()), static_cast<unsigned long long>(ms.count()), ok ? 1 : 0);
  return Truth(ok);
}

TScriptValue CharaAnimating(const QueryCall& c) {
  return Truth(IsCharacterLayerAnimating(c.Int(0)));
}

TScriptValue EventCgAnimating(const QueryCall&) { return Truth(IsEventCgLayerAnimating()); }

TScriptValue SpeakerFocus(const QueryCall& c) {
  const SpeakerFocusState& focus = GetSpeakerFocus();
  if (c.method == "getSpeakerFocus") return Truth(focus.on);
  return Number(c.method == "getSpeakerFocusPercent" ? focus.dim_percent : focus.fade_ms);
}

TScriptValue Live2DAttachSlot(const QueryCall& c) { return Truth(Live2DAttach(c.Int(0))); }
TScriptValue Live2DAvailable(const QueryCall&) { return Truth(Live2DIsAvailable()); }
TScriptValue Live2DLayerOfModel(const QueryCall& c) { return Number(Live2DModelLayer(c.Text(0))); }
TScriptValue Live2DLayerOfCanvas0(const QueryCall&) { return Number(Live2DAttachedLayer()); }
TScriptValue Live2DSoundMode(const QueryCall&) { return Number(Live2DGetMotionSoundMode()); }
TScriptValue Live2DTextureId(const QueryCall&) { return Number(Live2DCanvasTextureId()); }
TScriptValue Live2DAttachToLayer(const QueryCall& c) { return Truth(Live2DAttachModel(c.Text(0), c.Int(1))); }
TScriptValue Live2DDetach(const QueryCall& c) { return Truth(Live2DDetachModel(c.Text(0))); }

// A string gives its text, any other value its display text.
std::string LoadArgText(const QueryCall& c, std::size_t i) {
  return c.args[i].tag == ValueTag::String ? c.args[i].text() : ValueToDisplayText(c.args[i]);
}
TScriptValue LoadModel(const QueryCall& c) {
  const std::string path = LoadArgText(c, 0);
  const std::string name = LoadArgText(c, 1);
  const bool anime = c.object == "Anime";
  const bool ok = anime ? AnimeLoadModel(name, path) : MotionLoadModel(name, path);
  if (!ok) {
    c.output += "[Line " + std::to_string(c.line) + "] " + c.object + ".loadModel failed: " + path + "\n";
  }
  return Truth(ok);
}
TScriptValue CreateInstance(const QueryCall& c) {
  return Number(c.object == "Anime" ? AnimeCreateInstance(c.Text(0)) : MotionCreateInstance(c.Text(0)));
}
TScriptValue LayerName(const QueryCall& c) {
  StandInZero(c);
  return MakeString("chara");
}

TScriptValue VoiceVolume(const QueryCall& c) { return Number(GetCharaVoiceVolume(c.Text(0))); }
TScriptValue VoiceMuted(const QueryCall& c) { return Truth(IsCharaVoiceMuted(c.Text(0))); }
TScriptValue LipSyncAuto(const QueryCall&) { return Truth(GetLipSyncAutoEnabled()); }

using query_values::kAtLeast;

const QueryEntry kModelQueries[] = {
    {"Live2D", "isAvailable", Live2DAvailable},
    {"Live2D", "loadModel", Live2DLoad, kAtLeast, 3},
    {"Live2D", "hasModel", StandInZero, kAtLeast, 1},
    {"Live2D", "isMotionFinished", StandInOne, kAtLeast, 1},
    {"Live2D", "getParam", StandInZero, kAtLeast, 2},
    {"Live2D", "hitTest", StandInZero, kAtLeast, 4},
    {"Live2D", "attach", Live2DAttachSlot, kAtLeast, 1},
    {"Live2D", "attachModel", Live2DAttachToLayer, kAtLeast, 2},
    {"Live2D", "detachModel", Live2DDetach, kAtLeast, 1},
    {"Live2D", "modelLayer", Live2DLayerOfModel, kAtLeast, 1},
    {"Live2D", "attachedLayer", Live2DLayerOfCanvas0},
    {"Live2D", "getMotionSoundMode", Live2DSoundMode},
    {"Live2D", "getVoiceLipSync", StandInZero, kAtLeast, 1},
    {"Live2D", "getCanvasTextureId", Live2DTextureId},
    {"Anime", "getLayer", LayerName},
    {"Motion", "getLayer", LayerName},
    {"Anime", "loadModel", LoadModel, kAtLeast, 2},
    {"Anime", "createInstance", CreateInstance, kAtLeast, 1},
    {"Anime", "isPlaying", StandInZero, kAtLeast, 1},
    {"Anime", "isFinished", StandInZero, kAtLeast, 1},
    {"Anime", "getInstanceCount", StandInZero},
    {"Anime", "hasInstances", StandInZero},
    {"Motion", "loadModel", LoadModel, kAtLeast, 2},
    {"Motion", "createInstance", CreateInstance, kAtLeast, 1},
    {"Motion", "isPlaying", StandInZero, kAtLeast, 1},
    {"Motion", "isFinished", StandInZero, kAtLeast, 1},
    {"Motion", "getInstanceCount", StandInZero},
    {"Motion", "hasInstances", StandInZero},
    {"Motion", "getParameter", StandInZero, kAtLeast, 2},
    {"Motion", "getCanvasSize", StandInEmptyText, kAtLeast, 1},
    {"Motion", "apiVersion", StandInZero},
    {"Motion", "renderBackend", StandInZero},
    {"Motion", "getCurrentMotionName", StandInEmptyText, kAtLeast, 1},
    {"Motion", "getAutoBlink", StandInZero, kAtLeast, 1},
    {"Motion", "getLipSync", StandInZero, kAtLeast, 1},
    {"Motion", "getLipSyncValue", StandInZero, kAtLeast, 1},
    {"Motion", "getPartOpacity", StandInZero, kAtLeast, 2},
    {"Motion", "getPartCount", StandInZero, kAtLeast, 1},
    {"Motion", "getPartId", StandInEmptyText, kAtLeast, 2},
    {"Motion", "hitTest", StandInEmptyText, kAtLeast, 3},
    {"Motion", "hitTestArea", StandInZero, kAtLeast, 4},
    {"Motion", "getHitAreaCount", StandInZero, kAtLeast, 1},
    {"Motion", "getHitAreaName", StandInEmptyText, kAtLeast, 2},
    {"Chara", "isAnimating", CharaAnimating, kAtLeast, 1},
    {"Chara", "getSpeakerFocus", SpeakerFocus},
    {"Chara", "getSpeakerFocusPercent", SpeakerFocus},
    {"Chara", "getSpeakerFocusFade", SpeakerFocus},
    {"Chara", "getStandOffsetY", StandInZero},
    {"Chara", "getFitOffset", StandInZero, kAtLeast, 1},
    {"Character", "isAnimating", CharaAnimating, kAtLeast, 1},
    {"Character", "getSpeakerFocus", SpeakerFocus},
    {"Character", "getSpeakerFocusPercent", SpeakerFocus},
    {"Character", "getSpeakerFocusFade", SpeakerFocus},
    {"Character", "getStandOffsetY", StandInZero},
    {"Character", "getFitOffset", StandInZero, kAtLeast, 1},
    {"VoiceCharacter", "getVolume", VoiceVolume, kAtLeast, 1},
    {"VoiceCharacter", "isMuted", VoiceMuted, kAtLeast, 1},
    {"LipSync", "isActive", StandInZero, kAtLeast, 1},
    {"LipSync", "getAutoEnabled", LipSyncAuto},
    {"EventCG", "isAnimating", EventCgAnimating},
};

}  // namespace

std::span<const QueryEntry> ModelQueries() { return kModelQueries; }

}  // namespace torvex
