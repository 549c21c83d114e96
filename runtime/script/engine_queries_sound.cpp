// Sound, movie and presentation queries: Transition, Sound, Sound.sysse,
// Sound.sysvoice, Movie, StaffRoll, Eyecatch, SceneTrans, Camera, Particle,
// RenderTarget, Screen, Title and MenuBar.
#include <cmath>

#include "runtime/api/host/screen_object_host.h"
#include "runtime/api/host/script_host_helpers.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/eyecatch_count.h"
#include "runtime/effects/particle_slots.h"
#include "runtime/effects/layers/scene_snapshot.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/media/sound_settings.h"
#include "runtime/render/draw_canvas.h"
#include "runtime/render/menu_bar.h"
#include "runtime/scenario/transitions/transition_params.h"
#include "runtime/scenario/transitions/transition_playback.h"
#include "runtime/scenario/transitions/transition_players.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/screens/staff_roll_fit.h"
#include "runtime/script/engine_queries.h"
#include "runtime/script/scene_trans_registry.h"
#include "runtime/script/script_builtins.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/transition_bridges.h"

namespace torvex {

namespace {

// The players and registries the SceneTrans and Eyecatch objects use.
TransitionQueryBridges OwnBridges() {
  TransitionQueryBridges b;
  b.playEyecatch = [](const std::string& name, bool definition, int second) {
    return PlayEyecatchBridge(name.c_str(), definition, second) != 0;
  };
  b.eyecatchExists = [](const std::string& name) { return EyecatchExistsBridge(name.c_str()) != 0; };
  b.playSceneTrans = [](const std::string& type, int kind) { return PlaySceneTransBridge(kind, type.c_str()) != 0; };
  b.sceneTransExists = [](const std::string& name) { return SceneTransExistsBridge(name.c_str()) != 0; };
  b.setPreset = SetSceneTransPreset;
  b.define = DefineSceneTrans;
  return b;
}

}  // namespace

TransitionQueryBridges& GetTransitionQueryBridges() {
  static TransitionQueryBridges bridges = OwnBridges();
  return bridges;
}

std::string FormatHideTargets(bool message, bool menubar) {
  if (message && menubar) return "message,menubar";
  if (message) return "message";
  if (menubar) return "menubar";
  return "none";
}

namespace {

using query_values::Truth;
using query_values::Number;
using query_values::Text;

TScriptValue SnapshotHeld(const QueryCall&) { return Truth(IsSnapshotHeld()); }

TScriptValue VoicePlaying(const QueryCall&) { return Truth(IsVoicePlaying()); }
TScriptValue SysSeVolume(const QueryCall&) { return Number(GetPlayerVolumes().sys_se); }
TScriptValue SysVoiceVolume(const QueryCall&) { return Number(GetPlayerVolumes().sys_voice); }
TScriptValue VoiceTotal(const QueryCall&) { return Number(GetVoiceTotalMs()); }
TScriptValue BgmKeepSame(const QueryCall&) { return Truth(GetBgmKeepSame()); }
TScriptValue SeLoopKeepSame(const QueryCall&) { return Truth(GetSeLoopRegistry().keepSameDefault); }
TScriptValue Heard(const QueryCall& c) {
  if (!SystemScriptEngine::Instance()) return TScriptValue();
  const bool bgm = c.method == "isBgmHeard" || c.method == "bgm.isHeard";
  return Truth(IsSeenFile(bgm ? "bgm" : "voice", c.Text(0)));
}

TScriptValue MoviePlaying(const QueryCall&) { return Truth(PollQuenmoviePlaying()); }
TScriptValue MoviePosition(const QueryCall&) { return Number(GetMoviePositionMs()); }
TScriptValue MovieDuration(const QueryCall&) { return Number(GetMovieDurationMs()); }
TScriptValue MoviePreload(const QueryCall& c) { return Number(static_cast<double>(Movie::Preload(c.Text(0)))); }

TScriptValue StaffRollSpeed(const QueryCall& c) { return Number(FitStaffRollSpeed(GetStaffRollLayout(), c.Int(0))); }
TScriptValue StaffRollRunning(const QueryCall&) { return Truth(GetStaffRollLayout().running); }

TScriptValue EyecatchPlay(const QueryCall& c) {
  const auto& play = GetTransitionQueryBridges().playEyecatch;
  if (!play) return TScriptValue();
  return Truth(play(c.Raw(0), c.method == "playDef", c.Int(1, -1)));
}
TScriptValue EyecatchExists(const QueryCall& c) {
  const auto& exists = GetTransitionQueryBridges().eyecatchExists;
  return exists ? Truth(exists(c.Raw(0))) : TScriptValue();
}
TScriptValue SceneTransPlay(const QueryCall& c) {
  const auto& play = GetTransitionQueryBridges().playSceneTrans;
  if (!play) return TScriptValue();
  return Truth(play(c.Raw(0), c.method == "playIn" ? 1 : c.method == "playOut" ? 2 : 0));
}
TScriptValue SceneTransExists(const QueryCall& c) {
  const auto& exists = GetTransitionQueryBridges().sceneTransExists;
  return exists ? Truth(exists(c.Raw(0))) : TScriptValue();
}
TScriptValue SceneTransChange(const QueryCall& c) {
  const TransitionQueryBridges& bridges = GetTransitionQueryBridges();
  const auto& change = c.method == "setPreset" ? bridges.setPreset : bridges.define;
  if (!change) return TScriptValue();
  const std::string name = c.Raw(0);
  std::string refusal;
  if (change(name, c.Raw(1), &refusal)) return Truth(true);
  DebugLog("[画面遷移] SceneTrans." + c.method + "(" + name + "): " + refusal + "\n");
  return Truth(false);
}
TScriptValue TransitionPlaying(const QueryCall&) { return Truth(EyecatchCount() >= 1); }
TScriptValue SceneTransCovered(const QueryCall&) { return Truth(IsSceneTransCoverHeld()); }
TScriptValue EyecatchDefault(const QueryCall& c) {
  const EyecatchDefaults& d = EyecatchDefaults::Instance();
  const std::string& m = c.method;
  if (m == "getDefaultShowMs") return Number(d.show_ms);
  if (m == "getDefaultInMs") return Number(d.in_ms);
  if (m == "getDefaultOutMs") return Number(d.out_ms);
  if (m == "getDefaultRule") return Text(d.rule);
  if (m == "getDefaultSe") return Text(d.se);
  if (m == "getDefaultBgm") return Text(d.bgm);
  if (m == "getDefaultKeep") return Truth(d.keep);
  if (m == "getDefaultSkip") return Truth(d.skip);
  if (m == "getHide") return Text(FormatHideTargets(d.hide_message, d.hide_menubar));
  return Number(d.msgfade_ms);  // getHideFade
}

TScriptValue SceneTransGetDefault(const QueryCall& c) {
  const SceneTransDefaults& d = SceneTransDefault::Instance();
  const std::string key = c.Raw(0);
  if (key == "type") return Text(d.type);
  for (const auto& [name, value] : d.options) {
    if (name == key) return Text(value);
  }
  return Text({});
}
TScriptValue SceneTransHide(const QueryCall&) {
  const SceneTransDefaults& d = SceneTransDefault::Instance();
  return Text(FormatHideTargets(d.hide_message, d.hide_menubar));
}
TScriptValue SceneTransHideFade(const QueryCall&) { return Number(SceneTransDefault::Instance().msgfade); }
TScriptValue SceneTransGetPreset(const QueryCall& c) {
  const SceneTransPreset* preset = SceneTransCustomDefs::Instance().FindPreset(c.Raw(0));
  if (!preset) return Text({});
  std::string text = preset->base_type;
  for (const std::string& argument : preset->arguments) text += " " + argument;
  return Text(std::move(text));
}
TScriptValue SceneTransRemovePreset(const QueryCall& c) { return Truth(RemoveSceneTransPreset(c.Raw(0))); }
TScriptValue SceneTransUndefine(const QueryCall& c) { return Truth(RemoveSceneTransDefinition(c.Raw(0))); }

TScriptValue VoiceLevel(const QueryCall&) { return Number(GetVoiceLevel()); }
TScriptValue VoicePosition(const QueryCall&) { return Number(GetVoicePositionMs()); }
TScriptValue BgmPosition(const QueryCall&) { return Number(GetBgmPositionMs()); }
TScriptValue BgmDuration(const QueryCall&) { return Number(GetBgmDurationMs()); }
TScriptValue CameraClampedToBackground(const QueryCall&) { return Truth(IsCameraClampedToBackground()); }

TScriptValue ParticleSelected(const QueryCall&) { return Number(GetCurrentParticleSlot()); }
TScriptValue ParticleActive(const QueryCall&) { return Truth(IsAnyParticleActive()); }
TScriptValue ParticleLoaded(const QueryCall&) { return Text(GetParticleLoadedName()); }
TScriptValue ParticleLayer(const QueryCall&) { return Text(GetParticleLayerName()); }
TScriptValue ParticleSlotActive(const QueryCall& c) {
  std::string spec = "0";
  if (c.Count() > 0) spec = c.args[0].tag == ValueTag::Number ? std::to_string(c.Int(0)) : c.Raw(0);
  const int slot = PickParticleSlot(spec, 0);
  return Truth(slot >= 0 && IsParticleSlotActive(slot));
}

TScriptValue RenderTargetTexture(const QueryCall& c) { return Number(GetRenderTargetTexture(c.Int(0, 0))); }

TScriptValue ScreenShow(const QueryCall& c) { return Text(GetScreenObjectHost().Show(c.Text(0))); }
TScriptValue ScreenVisible(const QueryCall&) { return Truth(GetScreenObjectHost().IsVisible()); }
TScriptValue ScreenScrollX(const QueryCall& c) { return Number(GetScreenObjectHost().GetScrollX(c.Text(0))); }
TScriptValue ScreenScrollY(const QueryCall& c) { return Number(GetScreenObjectHost().GetScrollY(c.Text(0))); }

TScriptValue TitleClosedExternally(const QueryCall&) { return Truth(WasTitleClosedExternally()); }
TScriptValue TitleVisible(const QueryCall&) { return Truth(IsTitleVisible()); }

TScriptValue TitleHovered(const QueryCall&) {
  const TitleState& title = GetTitleState();
  const int index = title.hoverIndex;
  if (index < 0 || static_cast<std::size_t>(index) >= title.buttons.size()) return Text({});
  return Text(title.buttons[static_cast<std::size_t>(index)].actionId);
}
TScriptValue TitleLastWaitReason(const QueryCall&) { return Number(GetTitleState().lastWaitReason); }
TScriptValue TitleClickFracX(const QueryCall&) { return Number(GetTitleState().lastClickFracX); }
TScriptValue TitleClickFracY(const QueryCall&) { return Number(GetTitleState().lastClickFracY); }
TScriptValue TitleButtonEnabled(const QueryCall& c) {
  const std::string name = c.Text(0);
  for (const TitleButtonSpec& button : GetTitleState().buttons) {
    if (button.actionId == name) return Truth(button.enabled);
  }
  return Truth(false);
}
TScriptValue RenderTargetCreate(const QueryCall& c) {
  return Number(GetDrawCanvas().CreateTarget(c.Int(0, 256), c.Int(1, 256)));
}
TScriptValue MenuBarActive(const QueryCall&) { return Truth(GetMenuBarLook().active); }
TScriptValue MenuBarMode(const QueryCall&) { return Number(GetMenuBarState().mode); }

using query_values::kAtLeast;

const QueryEntry kSoundQueries[] = {
    // args: none; answer: true or false; does: whether trans_begin's picture of the screen is waiting for its
    //   transition
    {"Transition", "isSnapshotHeld", SnapshotHeld},
    // args: none; answer: a number; does: the loudness of the voice playing now, for moving lips
    {"Sound", "getVoiceLevel", VoiceLevel},
    // args: none; answer: true or false; does: whether a voice is playing
    {"Sound", "isVoicePlaying", VoicePlaying},
    // args: none; answer: true or false; does: as isVoicePlaying
    {"Sound", "voice.isPlaying", VoicePlaying},
    // args: none; answer: a number; does: the system sounds' volume
    {"Sound", "getSysSeVolume", SysSeVolume},
    // args: none; answer: a number; does: the system voices' volume
    {"Sound", "getSysVoiceVolume", SysVoiceVolume},
    // args: none; answer: a number; does: the playing voice's position in milliseconds
    {"Sound", "getVoicePositionMs", VoicePosition},
    // args: none; answer: a number; does: as getVoicePositionMs
    {"Sound", "voice.getPositionMs", VoicePosition},
    // args: none; answer: a number; does: the playing voice's length in milliseconds
    {"Sound", "getVoiceTotalMs", VoiceTotal},
    // args: none; answer: a number; does: as getVoiceTotalMs
    {"Sound", "voice.getTotalMs", VoiceTotal},
    // args: none; answer: a number; does: the music's position in milliseconds
    {"Sound", "getBgmPositionMs", BgmPosition},
    // args: none; answer: a number; does: as getBgmPositionMs
    {"Sound", "bgm.getPositionMs", BgmPosition},
    // args: none; answer: true or false; does: whether playing the music already playing goes on with it (see
    //   setBgmKeepSame)
    {"Sound", "isBgmKeepSame", BgmKeepSame},
    // args: none; answer: true or false; does: as isBgmKeepSame
    {"Sound", "bgm.isKeepSame", BgmKeepSame},
    // args: none; answer: true or false; does: whether starting a loop already looping goes on with it (see
    //   setSeLoopKeepSame)
    {"Sound", "isSeLoopKeepSame", SeLoopKeepSame},
    // args: none; answer: true or false; does: as isSeLoopKeepSame
    {"Sound", "se.isLoopKeepSame", SeLoopKeepSame},
    // args: none; answer: a number; does: the length of the music playing, in milliseconds
    {"Sound", "getBgmDurationMs", BgmDuration},
    // args: none; answer: a number; does: as getBgmDurationMs
    {"Sound", "bgm.getDurationMs", BgmDuration},
    // args: file: text; answer: true or false; does: whether the player has heard that music in any play (kept in the
    //   system save)
    {"Sound", "isBgmHeard", Heard, kAtLeast, 1},
    // args: file: text; answer: true or false; does: as isBgmHeard
    {"Sound", "bgm.isHeard", Heard, kAtLeast, 1},
    // args: file: text; answer: true or false; does: whether the player has heard that voice in any play (kept in the
    //   system save)
    {"Sound", "isVoiceHeard", Heard, kAtLeast, 1},
    // args: file: text; answer: true or false; does: as isVoiceHeard
    {"Sound", "voice.isHeard", Heard, kAtLeast, 1},
    // args: totalMs: int; answer: a number; does: the scroll speed (pixels a second) that makes the roll last the time;
    //   0 when it cannot
    {"StaffRoll", "getSpeedForDurationMs", StaffRollSpeed, kAtLeast, 1},
    // args: none; answer: true or false; does: whether the staff roll is playing
    {"StaffRoll", "isRunning", StaffRollRunning},
    // args: picture: text, showMs: int = the default; answer: true or false; does: as the eyecatch command
    {"Eyecatch", "play", EyecatchPlay, kAtLeast, 1},
    // args: definition: text, showMs: int = the definition's; answer: true or false; does: as the eyecatch_def command
    {"Eyecatch", "playDef", EyecatchPlay, kAtLeast, 1},
    // args: definition: text; answer: true or false; does: whether the eyecatch definition can be read
    {"Eyecatch", "exists", EyecatchExists, kAtLeast, 1},
    // args: none; answer: true or false; does: whether an eyecatch or scene transition is playing
    {"Eyecatch", "isPlaying", TransitionPlaying},
    // args: none; answer: a number; does: the default time an eyecatch is shown
    {"Eyecatch", "getDefaultShowMs", EyecatchDefault},
    // args: none; answer: a number; does: the default fade-in time
    {"Eyecatch", "getDefaultInMs", EyecatchDefault},
    // args: none; answer: a number; does: the default fade-out time
    {"Eyecatch", "getDefaultOutMs", EyecatchDefault},
    // args: none; answer: a text; does: the default rule picture (empty: a plain fade)
    {"Eyecatch", "getDefaultRule", EyecatchDefault},
    // args: none; answer: a text; does: the default sound
    {"Eyecatch", "getDefaultSe", EyecatchDefault},
    // args: none; answer: a text; does: "keep", "stop" or the music file
    {"Eyecatch", "getDefaultBgm", EyecatchDefault},
    // args: none; answer: true or false; does: whether the picture stays after the eyecatch
    {"Eyecatch", "getDefaultKeep", EyecatchDefault},
    // args: none; answer: true or false; does: whether a click may skip an eyecatch
    {"Eyecatch", "getDefaultSkip", EyecatchDefault},
    // args: none; answer: "message,menubar", "message", "menubar" or "none"; does: what an eyecatch hides
    {"Eyecatch", "getHide", EyecatchDefault},
    // args: none; answer: a number; does: how fast the message window fades for an eyecatch, in ms
    {"Eyecatch", "getHideFade", EyecatchDefault},
    // args: arguments: text (as scene_trans is written); answer: true or false; does: as scene_trans
    {"SceneTrans", "play", SceneTransPlay},
    // args: arguments: text (as scene_trans_in is written); answer: true or false; does: as scene_trans_in
    {"SceneTrans", "playIn", SceneTransPlay},
    // args: arguments: text = none; answer: true or false; does: as scene_trans_out
    {"SceneTrans", "playOut", SceneTransPlay},
    // args: type: text; answer: true or false; does: whether the type is a built-in one, a preset or a defined one
    {"SceneTrans", "exists", SceneTransExists, kAtLeast, 1},
    // args: none; answer: true or false; does: whether scene_trans_in keeps the screen covered
    {"SceneTrans", "isCovered", SceneTransCovered},
    // args: none; answer: true or false; does: whether an eyecatch or scene transition is playing
    {"SceneTrans", "isPlaying", TransitionPlaying},
    // args: key: text; answer: a text; does: a default of the scene transitions (empty for none)
    {"SceneTrans", "getDefault", SceneTransGetDefault, kAtLeast, 1},
    // args: none; answer: "message,menubar", "message", "menubar" or "none"; does: what a scene transition hides
    {"SceneTrans", "getHide", SceneTransHide},
    // args: none; answer: a number; does: how fast the message window fades for a scene transition, in ms
    {"SceneTrans", "getHideFade", SceneTransHideFade},
    // args: name: text; answer: a text, "type key=value ..."; does: the preset's body (empty for none)
    {"SceneTrans", "getPreset", SceneTransGetPreset, kAtLeast, 1},
    // args: name: text, body: text; answer: true or false; does: as the method SceneTrans.setPreset
    {"SceneTrans", "setPreset", SceneTransChange, kAtLeast, 2},
    // args: name: text, definition: text; answer: true or false; does: as the method SceneTrans.define
    {"SceneTrans", "define", SceneTransChange, kAtLeast, 2},
    // args: name: text; answer: true or false; does: removes the preset
    {"SceneTrans", "removePreset", SceneTransRemovePreset, kAtLeast, 1},
    // args: name: text; answer: true or false; does: removes the defined type
    {"SceneTrans", "undefine", SceneTransUndefine, kAtLeast, 1},
    // args: none; answer: true or false; does: whether the camera is kept inside the background
    {"Camera", "getClampToBackground", CameraClampedToBackground},
    // args: none; answer: true or false; does: whether a movie is playing
    {"Movie", "isPlaying", MoviePlaying},
    // args: none; answer: a number; does: the playing movie's time in ms
    {"Movie", "getPositionMs", MoviePosition},
    // args: none; answer: a number; does: the playing movie's length in ms
    {"Movie", "getDurationMs", MovieDuration},
    // args: path: text; answer: a number; does: prepares the movie and gives its length in ms (1 when prepared without
    //   one, 0 when it cannot be)
    {"Movie", "preload", MoviePreload, kAtLeast, 1},
    // args: none; answer: a text; does: the id of the button the pointer rests on, empty for none
    {"Title", "getHoveredButton", TitleHovered},
    // args: none; answer: a number; does: how the last waitUntilHidden ended: 0 the title went, 1 skipWait, 2 the time
    //   ran out
    {"Title", "getLastWaitReason", TitleLastWaitReason},
    // args: none; answer: a number; does: where in its button the last click fell, from 0 (left) to 1 (right)
    {"Title", "getLastClickFracX", TitleClickFracX},
    // args: none; answer: a number; does: where in its button the last click fell, from 0 (top) to 1 (bottom)
    {"Title", "getLastClickFracY", TitleClickFracY},
    // args: none; answer: true or false; does: whether the title screen was closed from outside (the flag is cleared by
    //   asking)
    {"Title", "wasClosedExternally", TitleClosedExternally},
    // args: none; answer: 1 or 0; does: 1 while the title screen is shown, from Title.show until it is hidden
    //   (Title.hide, a load from a slot), else 0
    {"Title", "isVisible", TitleVisible},
    // args: actionId: text; answer: true or false; does: whether the button is enabled
    {"Title", "isButtonEnabled", TitleButtonEnabled, kAtLeast, 1},
    // args: name: text; answer: a text; does: shows the screen, waits until a button closes it, and gives the button's
    //   action id
    {"Screen", "show", ScreenShow},
    // args: none; answer: true or false; does: whether a screen is shown
    {"Screen", "isVisible", ScreenVisible},
    // args: name: text; answer: a number; does: how far the screen's content is scrolled across
    {"Screen", "getScrollX", ScreenScrollX},
    // args: name: text; answer: a number; does: how far the screen's content is scrolled down
    {"Screen", "getScrollY", ScreenScrollY},
    // args: none; answer: a text; does: the name of the particle effect loaded in the selected slot
    {"Particle", "getLoaded", ParticleLoaded},
    // args: none; answer: true or false; does: whether any particle effect is running
    {"Particle", "isActive", ParticleActive},
    // args: none; answer: a text; does: the layer the selected slot's particles are drawn on
    {"Particle", "getLayer", ParticleLayer},
    // args: slot: int or name = 0; answer: true or false; does: whether the slot's particles are running
    {"Particle", "isSlotActive", ParticleSlotActive},
    // args: none; answer: a number; does: the slot the Particle methods work on
    {"Particle", "getSelected", ParticleSelected},
    // args: target: int = 0; answer: a number; does: the texture of the render target (for Screen.addSprite and others)
    {"RenderTarget", "getTexture", RenderTargetTexture},
    // args: width: int = 256, height: int = 256; answer: the target's id; does: as the method RenderTarget.create
    {"RenderTarget", "create", RenderTargetCreate},
    // args: none; answer: true or false; does: whether the in-game menu bar is shown
    {"MenuBar", "isActive", MenuBarActive},
    // args: none; answer: a number; does: how the menu bar shows itself (as setMode took it)
    {"MenuBar", "getMode", MenuBarMode},
    // args: none; answer: a number; does: the system sounds' volume, 0 to 100 (as Sound.getSysSeVolume)
    {"Sound.sysse", "getVolume", SysSeVolume},
    // args: none; answer: a number; does: the system voices' volume, 0 to 100 (as Sound.getSysVoiceVolume)
    {"Sound.sysvoice", "getVolume", SysVoiceVolume},
};

}  // namespace

std::span<const QueryEntry> SoundQueries() { return kSoundQueries; }

}  // namespace torvex
