// Character and model queries: Live2D, Anime, Motion, Chara / Character,
// VoiceCharacter, LipSync and EventCG. The model libraries and the Live2D
// bridge are reached through their bindings; a library that is missing
// answers its neutral value.

#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/stand_motion.h"
#include "runtime/media/audio_channels.h"
#include "runtime/plugins/live2d_bridge.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/plugins/model_libraries.h"
#include "runtime/plugins/motion_bindings.h"
#include "runtime/screens/character_state.h"
#include "runtime/script/engine_queries.h"
#include "runtime/script/script_builtins.h"

namespace torvex {
namespace {

using query_values::Truth;
using query_values::Number;

// The load logs its own timing line.
TScriptValue Live2DLoad(const QueryCall& c) { return Truth(Live2DLoadModel(c.Text(0), c.Text(1), c.Text(2))); }
TScriptValue Live2DHas(const QueryCall& c) { return Truth(Live2DHasModel(c.Text(0))); }
TScriptValue Live2DMotionDone(const QueryCall& c) { return Truth(Live2DIsMotionFinished(c.Text(0))); }
TScriptValue Live2DParam(const QueryCall& c) { return Number(Live2DGetParam(c.Text(0), c.Text(1))); }
TScriptValue Live2DHit(const QueryCall& c) {
  return Truth(Live2DHitTest(c.Text(0), c.Text(1), c.Float(2), c.Float(3)));
}
TScriptValue Live2DVoiceLip(const QueryCall& c) { return Truth(Live2DGetVoiceLipSync(c.Text(0))); }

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
bool IsMotionQuery(const QueryCall& c) { return c.object == "Motion"; }
TScriptValue LoadModel(const QueryCall& c) {
  const std::string name = LoadArgText(c, 0);
  const std::string path = LoadArgText(c, 1);
  const bool ok = IsMotionQuery(c) ? MotionLoadModel(name, path) : AnimeLoadModel(name, path);
  if (!ok) {
    c.output += "[Line " + std::to_string(c.line) + "] " + c.object + ".loadModel failed: " + name + "\n";
  }
  return Truth(ok);
}
TScriptValue CreateInstance(const QueryCall& c) {
  return Number(IsMotionQuery(c) ? MotionCreateInstance(c.Text(0)) : AnimeCreateInstance(c.Text(0)));
}
TScriptValue LayerName(const QueryCall& c) {
  static const char* const kStages[] = {"chara", "cg", "front"};
  return MakeString(kStages[GetModelDrawStage(IsMotionQuery(c))]);
}
TScriptValue ModelIsPlaying(const QueryCall& c) {
  return Truth(IsMotionQuery(c) ? MotionIsPlaying(c.Int(0)) : AnimeIsPlaying(c.Int(0)));
}
TScriptValue ModelIsFinished(const QueryCall& c) {
  return Truth(IsMotionQuery(c) ? MotionIsFinished(c.Int(0)) : AnimeIsFinished(c.Int(0)));
}
TScriptValue ModelInstanceCount(const QueryCall& c) {
  return Number(IsMotionQuery(c) ? MotionGetInstanceCount() : AnimeGetInstanceCount());
}
TScriptValue ModelHasInstances(const QueryCall& c) {
  return Truth(IsMotionQuery(c) ? MotionHasInstances() : AnimeHasInstances());
}
TScriptValue MotionParameter(const QueryCall& c) { return Number(MotionGetParameter(c.Int(0), c.Text(1))); }
TScriptValue MotionCanvasSize(const QueryCall& c) {
  int width = 0, height = 0;
  MotionGetCanvasSize(c.Text(0), &width, &height);
  return MakeString(std::to_string(width) + "x" + std::to_string(height));
}
TScriptValue MotionVersion(const QueryCall&) { return Number(MotionApiVersion()); }
TScriptValue MotionBackend(const QueryCall&) { return Number(MotionRenderBackend()); }
TScriptValue MotionMotionName(const QueryCall& c) { return MakeString(MotionGetCurrentMotionName(c.Int(0))); }
TScriptValue MotionAutoBlink(const QueryCall& c) { return Truth(MotionGetAutoBlink(c.Int(0))); }
TScriptValue MotionLipSyncOn(const QueryCall& c) { return Truth(MotionGetLipSync(c.Int(0))); }
TScriptValue MotionLipValue(const QueryCall& c) { return Number(MotionGetLipSyncValue(c.Int(0))); }
TScriptValue MotionPartOpacity(const QueryCall& c) { return Number(MotionGetPartOpacity(c.Int(0), c.Text(1))); }
TScriptValue MotionPartCount(const QueryCall& c) { return Number(MotionGetPartCount(c.Text(0))); }
TScriptValue MotionPartId(const QueryCall& c) { return MakeString(MotionGetPartId(c.Text(0), c.Int(1))); }
TScriptValue MotionHit(const QueryCall& c) { return MakeString(MotionHitTest(c.Int(0), c.Float(1), c.Float(2))); }
TScriptValue MotionHitArea(const QueryCall& c) {
  return Truth(MotionHitTestArea(c.Int(0), c.Text(1), c.Float(2), c.Float(3)));
}
TScriptValue MotionHitAreaCount(const QueryCall& c) { return Number(MotionGetHitAreaCount(c.Text(0))); }
TScriptValue MotionHitAreaName(const QueryCall& c) { return MakeString(MotionGetHitAreaName(c.Text(0), c.Int(1))); }

TScriptValue VoiceVolume(const QueryCall& c) { return Number(GetCharaVoiceVolume(c.Text(0))); }
TScriptValue VoiceMuted(const QueryCall& c) { return Truth(IsCharaVoiceMuted(c.Text(0))); }
TScriptValue LipSyncAuto(const QueryCall&) { return Truth(GetLipSyncAutoEnabled()); }
TScriptValue LipSyncActive(const QueryCall& c) { return Truth(IsLipSyncActive(c.Raw(0))); }
TScriptValue StandOffsetY(const QueryCall&) { return Number(GetHostScreen().standOffsetY); }
TScriptValue FitOffset(const QueryCall& c) { return Number(GetFitOffset(c.Raw(0))); }

using query_values::kAtLeast;

const QueryEntry kModelQueries[] = {
    {"Live2D", "isAvailable", Live2DAvailable},
    {"Live2D", "loadModel", Live2DLoad, kAtLeast, 3},
    {"Live2D", "hasModel", Live2DHas, kAtLeast, 1},
    {"Live2D", "isMotionFinished", Live2DMotionDone, kAtLeast, 1},
    {"Live2D", "getParam", Live2DParam, kAtLeast, 2},
    {"Live2D", "hitTest", Live2DHit, kAtLeast, 4},
    {"Live2D", "attach", Live2DAttachSlot, kAtLeast, 1},
    {"Live2D", "attachModel", Live2DAttachToLayer, kAtLeast, 2},
    {"Live2D", "detachModel", Live2DDetach, kAtLeast, 1},
    {"Live2D", "modelLayer", Live2DLayerOfModel, kAtLeast, 1},
    {"Live2D", "attachedLayer", Live2DLayerOfCanvas0},
    {"Live2D", "getMotionSoundMode", Live2DSoundMode},
    {"Live2D", "getVoiceLipSync", Live2DVoiceLip, kAtLeast, 1},
    {"Live2D", "getCanvasTextureId", Live2DTextureId},
    {"Anime", "getLayer", LayerName},
    {"Motion", "getLayer", LayerName},
    {"Anime", "loadModel", LoadModel, kAtLeast, 2},
    {"Anime", "createInstance", CreateInstance, kAtLeast, 1},
    {"Anime", "isPlaying", ModelIsPlaying, kAtLeast, 1},
    {"Anime", "isFinished", ModelIsFinished, kAtLeast, 1},
    {"Anime", "getInstanceCount", ModelInstanceCount},
    {"Anime", "hasInstances", ModelHasInstances},
    {"Motion", "loadModel", LoadModel, kAtLeast, 2},
    {"Motion", "createInstance", CreateInstance, kAtLeast, 1},
    {"Motion", "isPlaying", ModelIsPlaying, kAtLeast, 1},
    {"Motion", "isFinished", ModelIsFinished, kAtLeast, 1},
    {"Motion", "getInstanceCount", ModelInstanceCount},
    {"Motion", "hasInstances", ModelHasInstances},
    {"Motion", "getParameter", MotionParameter, kAtLeast, 2},
    {"Motion", "getCanvasSize", MotionCanvasSize, kAtLeast, 1},
    {"Motion", "apiVersion", MotionVersion},
    {"Motion", "renderBackend", MotionBackend},
    {"Motion", "getCurrentMotionName", MotionMotionName, kAtLeast, 1},
    {"Motion", "getAutoBlink", MotionAutoBlink, kAtLeast, 1},
    {"Motion", "getLipSync", MotionLipSyncOn, kAtLeast, 1},
    {"Motion", "getLipSyncValue", MotionLipValue, kAtLeast, 1},
    {"Motion", "getPartOpacity", MotionPartOpacity, kAtLeast, 2},
    {"Motion", "getPartCount", MotionPartCount, kAtLeast, 1},
    {"Motion", "getPartId", MotionPartId, kAtLeast, 2},
    {"Motion", "hitTest", MotionHit, kAtLeast, 3},
    {"Motion", "hitTestArea", MotionHitArea, kAtLeast, 4},
    {"Motion", "getHitAreaCount", MotionHitAreaCount, kAtLeast, 1},
    {"Motion", "getHitAreaName", MotionHitAreaName, kAtLeast, 2},
    // args: layer: int; answer: true or false; does: whether the character on the layer is fading or moving
    {"Chara", "isAnimating", CharaAnimating, kAtLeast, 1},
    // args: none; answer: true or false; does: whether characters not speaking are dimmed
    {"Chara", "getSpeakerFocus", SpeakerFocus},
    // args: none; answer: a number; does: how much they are dimmed, in percent
    {"Chara", "getSpeakerFocusPercent", SpeakerFocus},
    // args: none; answer: a number; does: how fast they dim, in milliseconds
    {"Chara", "getSpeakerFocusFade", SpeakerFocus},
    // args: none; answer: a number; does: how far every character's picture is moved up or down
    {"Chara", "getStandOffsetY", StandOffsetY},
    // args: folder: text; answer: a number; does: how far the folder's pictures are moved up or down
    {"Chara", "getFitOffset", FitOffset, kAtLeast, 1},
    // args: layer: int; answer: true or false; does: whether the character on the layer is fading or moving
    {"Character", "isAnimating", CharaAnimating, kAtLeast, 1},
    // args: none; answer: true or false; does: whether characters not speaking are dimmed
    {"Character", "getSpeakerFocus", SpeakerFocus},
    // args: none; answer: a number; does: how much they are dimmed, in percent
    {"Character", "getSpeakerFocusPercent", SpeakerFocus},
    // args: none; answer: a number; does: how fast they dim, in milliseconds
    {"Character", "getSpeakerFocusFade", SpeakerFocus},
    // args: none; answer: a number; does: how far every character's picture is moved up or down
    {"Character", "getStandOffsetY", StandOffsetY},
    // args: folder: text; answer: a number; does: how far the folder's pictures are moved up or down
    {"Character", "getFitOffset", FitOffset, kAtLeast, 1},
    // args: character: text; answer: a number; does: the character's own voice volume (100 for one not set)
    {"VoiceCharacter", "getVolume", VoiceVolume, kAtLeast, 1},
    // args: character: text; answer: true or false; does: whether the character's voice is silenced
    {"VoiceCharacter", "isMuted", VoiceMuted, kAtLeast, 1},
    // args: character: text; answer: true or false; does: whether the character's lips are moving
    {"LipSync", "isActive", LipSyncActive, kAtLeast, 1},
    // args: none; answer: true or false; does: whether lips move by themselves while the character's voice plays
    {"LipSync", "getAutoEnabled", LipSyncAuto},
    {"EventCG", "isAnimating", EventCgAnimating},
};

}  // namespace

std::span<const QueryEntry> ModelQueries() { return kModelQueries; }

}  // namespace torvex
