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
#include "runtime/script/script_interpreter.h"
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
    AppendRunOutput(c.output, "[Line " + std::to_string(c.line) + "] " + c.object + ".loadModel failed: " + name);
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

// The script's own table, as the VoiceCharacter calls read it.
TScriptValue VoiceVolume(const QueryCall& c) { return Number(VoiceCharacter::GetVolume(c.Text(0))); }
TScriptValue VoiceMuted(const QueryCall& c) { return Truth(VoiceCharacter::IsMuted(c.Text(0))); }
TScriptValue LipSyncAuto(const QueryCall&) { return Truth(GetLipSyncAutoEnabled()); }
TScriptValue LipSyncActive(const QueryCall& c) { return Truth(IsLipSyncActive(c.Raw(0))); }
TScriptValue StandOffsetY(const QueryCall&) { return Number(GetHostScreen().standOffsetY); }
TScriptValue FitOffset(const QueryCall& c) { return Number(GetFitOffset(c.Raw(0))); }

using query_values::kAtLeast;

const QueryEntry kModelQueries[] = {
    // args: none; answer: true or false; does: whether the model library's bridge is there
    {"Live2D", "isAvailable", Live2DAvailable},
    // args: name: text, folder: text, file: text; answer: true or false; does: as the method Live2D.loadModel
    {"Live2D", "loadModel", Live2DLoad, kAtLeast, 3},
    // args: name: text; answer: true or false; does: whether a model of the name is loaded
    {"Live2D", "hasModel", Live2DHas, kAtLeast, 1},
    // args: name: text; answer: true or false; does: whether the model's motion has ended (true without the bridge)
    {"Live2D", "isMotionFinished", Live2DMotionDone, kAtLeast, 1},
    // args: name: text, parameter: text; answer: a number; does: a parameter of the model (0 without the bridge)
    {"Live2D", "getParam", Live2DParam, kAtLeast, 2},
    // args: name: text, area: text, x: real, y: real; answer: true or false; does: whether the point falls in the
    //   model's hit area
    {"Live2D", "hitTest", Live2DHit, kAtLeast, 4},
    // args: layer: int; answer: true or false; does: as the method Live2D.attach
    {"Live2D", "attach", Live2DAttachSlot, kAtLeast, 1},
    // args: name: text, layer: int; answer: true or false; does: as the method Live2D.attachModel
    {"Live2D", "attachModel", Live2DAttachToLayer, kAtLeast, 2},
    // args: name: text; answer: true or false; does: as the method Live2D.detachModel
    {"Live2D", "detachModel", Live2DDetach, kAtLeast, 1},
    // args: name: text; answer: a number; does: the display layer of the model's canvas (-1 when not shown)
    {"Live2D", "modelLayer", Live2DLayerOfModel, kAtLeast, 1},
    // args: none; answer: a number; does: the display layer of the shared canvas (-1 when not shown)
    {"Live2D", "attachedLayer", Live2DLayerOfCanvas0},
    // args: none; answer: a number; does: how the motions' sounds play: 0 not at all, 1 as sound effects, 2 as voices
    {"Live2D", "getMotionSoundMode", Live2DSoundMode},
    // args: name: text; answer: true or false; does: whether the voice moves the model's mouth
    {"Live2D", "getVoiceLipSync", Live2DVoiceLip, kAtLeast, 1},
    // args: none; answer: a number; does: the texture of the shared canvas (0 when not live)
    {"Live2D", "getCanvasTextureId", Live2DTextureId},
    // args: none; answer: "chara", "cg" or "front"; does: where the anime models are drawn
    {"Anime", "getLayer", LayerName},
    // args: none; answer: "chara", "cg" or "front"; does: where the motion models are drawn
    {"Motion", "getLayer", LayerName},
    // args: name: text, file: text; answer: true or false; does: loads the anime model's file under the name
    {"Anime", "loadModel", LoadModel, kAtLeast, 2},
    // args: model: text; answer: the instance's handle, 0 when it failed; does: makes a shown instance of the loaded
    //   model
    {"Anime", "createInstance", CreateInstance, kAtLeast, 1},
    // args: handle: int; answer: true or false; does: whether the instance is playing a motion
    {"Anime", "isPlaying", ModelIsPlaying, kAtLeast, 1},
    // args: handle: int; answer: true or false; does: whether the instance's motion has ended
    {"Anime", "isFinished", ModelIsFinished, kAtLeast, 1},
    // args: none; answer: a number; does: how many anime instances there are
    {"Anime", "getInstanceCount", ModelInstanceCount},
    // args: none; answer: true or false; does: whether there is any anime instance
    {"Anime", "hasInstances", ModelHasInstances},
    // args: name: text, file: text; answer: true or false; does: loads the motion model's file under the name
    {"Motion", "loadModel", LoadModel, kAtLeast, 2},
    // args: model: text; answer: the instance's handle, 0 when it failed; does: makes a shown instance of the loaded
    //   model
    {"Motion", "createInstance", CreateInstance, kAtLeast, 1},
    // args: handle: int; answer: true or false; does: whether the instance is playing a motion
    {"Motion", "isPlaying", ModelIsPlaying, kAtLeast, 1},
    // args: handle: int; answer: true or false; does: whether the instance's motion has ended
    {"Motion", "isFinished", ModelIsFinished, kAtLeast, 1},
    // args: none; answer: a number; does: how many motion instances there are
    {"Motion", "getInstanceCount", ModelInstanceCount},
    // args: none; answer: true or false; does: whether there is any motion instance
    {"Motion", "hasInstances", ModelHasInstances},
    // args: handle: int, parameter: text; answer: a number; does: a parameter of the instance
    {"Motion", "getParameter", MotionParameter, kAtLeast, 2},
    // args: model: text; answer: "<width>x<height>"; does: the size of the model's canvas
    {"Motion", "getCanvasSize", MotionCanvasSize, kAtLeast, 1},
    // args: none; answer: a number; does: the version of the motion library's interface (0 without it)
    {"Motion", "apiVersion", MotionVersion},
    // args: none; answer: a number; does: which drawing backend the motion library uses
    {"Motion", "renderBackend", MotionBackend},
    // args: handle: int; answer: a text; does: the name of the motion playing
    {"Motion", "getCurrentMotionName", MotionMotionName, kAtLeast, 1},
    // args: handle: int; answer: true or false; does: whether the instance blinks by itself
    {"Motion", "getAutoBlink", MotionAutoBlink, kAtLeast, 1},
    // args: handle: int; answer: true or false; does: whether the instance's mouth moves
    {"Motion", "getLipSync", MotionLipSyncOn, kAtLeast, 1},
    // args: handle: int; answer: a number; does: how open the mouth is, 0 to 1
    {"Motion", "getLipSyncValue", MotionLipValue, kAtLeast, 1},
    // args: handle: int, part: text; answer: a number; does: a part's opacity
    {"Motion", "getPartOpacity", MotionPartOpacity, kAtLeast, 2},
    // args: model: text; answer: a number; does: how many parts the model has
    {"Motion", "getPartCount", MotionPartCount, kAtLeast, 1},
    // args: model: text, index: int; answer: a text; does: the id of a part, from 0
    {"Motion", "getPartId", MotionPartId, kAtLeast, 2},
    // args: handle: int, x: real, y: real; answer: a text; does: the hit area at the point (empty for none)
    {"Motion", "hitTest", MotionHit, kAtLeast, 3},
    // args: handle: int, area: text, x: real, y: real; answer: true or false; does: whether the point falls in the hit
    //   area
    {"Motion", "hitTestArea", MotionHitArea, kAtLeast, 4},
    // args: model: text; answer: a number; does: how many hit areas the model has
    {"Motion", "getHitAreaCount", MotionHitAreaCount, kAtLeast, 1},
    // args: model: text, index: int; answer: a text; does: the name of a hit area, from 0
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
    // args: character: text; answer: true or false; does: whether VoiceCharacter.setMuted silenced the character's
    //   voice
    {"VoiceCharacter", "isMuted", VoiceMuted, kAtLeast, 1},
    // args: character: text; answer: true or false; does: whether the character's lips are moving
    {"LipSync", "isActive", LipSyncActive, kAtLeast, 1},
    // args: none; answer: true or false; does: whether lips move by themselves while the character's voice plays
    {"LipSync", "getAutoEnabled", LipSyncAuto},
    // args: none; answer: true or false; does: whether the event picture is fading or moving
    {"EventCG", "isAnimating", EventCgAnimating},
};

}  // namespace

std::span<const QueryEntry> ModelQueries() { return kModelQueries; }

}  // namespace torvex
