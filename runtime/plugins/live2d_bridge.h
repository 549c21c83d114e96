// The runtime side of the Live2D bridge: the outside library vellive2d,
// loaded through the plug-in host and initialised with our GPU device and
// four host callbacks (asset read, free, log, motion sound). It draws into
// up to eight canvases whose textures are registered with the render core;
// the canvases are attached to display layers (0..19 image layers, 100..110
// between the character slots). A device recreation shuts the bridge down
// before the old device goes and builds it again on the new one. The
// runtime keeps its own record of the models it loaded (name → folder and
// file) and their timed actions, and saves both with a game as one block.
// Main thread only, but for the preload's own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torvex {

// ---- the bridge ----

/// Binds the library once (all exports and API version 2); true when bound.
/// A failed attempt logs its reason and leaves the next call to try again.
bool BindLive2DDll();
/// Live2D.isAvailable: the same as BindLive2DDll.
bool Live2DIsAvailable();
/// Binds and initialises when not initialised; true when the bridge is live.
bool EnsureLive2DReady();
/// Live2D.init.
bool Live2DInit();
/// Bound, and the library says it is initialised.
bool IsLive2DLive();
/// Per frame: device check, canvas resize once the output size is stable
/// for 400 ms, then the library's update.
void Live2DFrameUpdate(float delta_ms);
/// Draws every canvas; the texture id of canvas 0, or 0.
int Live2DRender();
/// Live2D.shutdown and the engine's shutdown: releases the canvas textures
/// and shuts the library down; the binding and the layer table stay.
void Live2DShutdown();
/// Rebuilds the bridge after a device recreation; true when live.
bool Live2DCheckDevice();
/// Brings the registered canvas textures in line with the library's
/// canvases; true when canvas 0 has a texture.
bool SyncLive2DCanvasTextures();
/// The canvas size wanted for the output size (0 x 0: no swap chain);
/// logs each new output size once.
void ComputeLive2DCanvasSizeFor(int output_width, int output_height, int* width, int* height);
/// The same for the render core's swap chain.
void ComputeLive2DCanvasSize(int* width, int* height);
/// The shader folder handed to the library, relative to GameData.
std::string FindLive2DShaderFolder();
/// "[Live2D] ..." lines: printf-style, cut at 511 bytes.
void Live2DLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Texture id of a canvas 0..7 as last synchronised (0 = none).
int Live2DCanvasTextureIdAt(int canvas);
/// 0 silent, 1 sound effect (the default), 2 voice.
int Live2DGetMotionSoundMode();
/// Clamped to 0..2.
void Live2DSetMotionSoundMode(int mode);

/// How a motion's sound is played and what the voice channel is doing; the
/// sound channels set it at start-up. Missing queries read as no voice.
struct Live2DSoundHooks {
  std::function<bool(const std::string&)> play_se;
  std::function<bool(const std::string&)> play_voice;
  std::function<bool()> voice_playing;
  std::function<int()> voice_position_ms;
  /// 0..1, or below 0 when the voice backend gives no level.
  std::function<float()> voice_level;
  /// The characters' mouth-flap interval in ms; 0 or less means 100.
  std::function<int()> lip_interval_ms;
};
void SetLive2DSoundHooks(Live2DSoundHooks hooks);

/// Milliseconds spent in and calls of the asset callback since the reset.
std::uint64_t Live2DReadTimeMs();
int Live2DReadCount();
void ResetLive2DReadStats();

// The host callbacks as the library calls them (tests call them directly).
void* Live2DReadAssetCallback(void* user, const char* path, std::int32_t* out_size);
void Live2DFreeCallback(void* user, void* buffer);
void Live2DLogCallback(void* user, const char* text);
void Live2DSoundCallback(void* user, const char* text, const char* sound_path);

// ---- canvases and display layers ----

/// Canvas 0 to a display layer (0..19, 100..110); below 0 detaches every
/// canvas and answers false.
bool Live2DAttach(int layer);
/// Detaches every canvas and forgets the models' own canvases.
void Live2DDetachAll();
/// One model on a canvas of its own (shared by models on the same layer);
/// below 0 puts it back on canvas 0.
bool Live2DAttachModel(const std::string& name, int layer);
bool Live2DDetachModel(const std::string& name);
/// Display layer of canvas 0; -1 when detached.
int Live2DAttachedLayer();
/// Display layer of the model's canvas (canvas 0's for others).
int Live2DModelLayer(const std::string& name);
/// Texture id of canvas 0 while live, else 0.
int Live2DCanvasTextureId();
/// 1 + the highest canvas with a display layer, at least 1.
int Live2DLayerCount();
/// Display layer of a canvas; -1 outside 0..7.
int Live2DLayerAttachment(int canvas);
/// Texture id of a canvas while live; 0 outside 0..7.
int Live2DLayerTexture(int canvas);
/// 0 x 0, or the library's canvas size while live.
void Live2DCanvasSize(int* width, int* height);
/// The most recently released display layer; -1 when none is left.
int Live2DPopReleasedLayer();
/// Hands the canvas count and the models' canvases to the library.
void ApplyLive2DLayout();

// ---- preload ----

/// Reads the model folder under GameData (four levels deep) and the shader
/// folder on a low-priority thread of its own and throws the data away.
/// Empty or unsafe folders start nothing.
void Live2DPreload(const std::string& dir);
/// The folders a preload of `dir` would read; empty when it starts nothing.
std::vector<std::string> Live2DPreloadFolders(const std::string& dir);
/// The walk itself (the thread's work): every file of the folder and of
/// four levels of subfolders is read into `buffer`.
void PreloadLive2DFolders(const std::vector<std::string>& folders, std::vector<std::uint8_t>* buffer,
                          const std::function<void(const std::string&)>& on_read = {});

// ---- the models ----

/// Loads through the library and records the name with its folder and file
/// (a second load of a name replaces the first); false without the bridge.
bool Live2DLoadModel(const std::string& name, const std::string& dir, const std::string& file);
/// Forgets the name, its own canvas and its timed actions; the library's
/// answer, false when the bridge is not live.
bool Live2DRemoveModel(const std::string& name);
/// Forgets every model and every timed action; the canvases keep their
/// layers and the names their canvases.
void Live2DRemoveAll();
bool IsLive2DModelLoaded(const std::string& name);
/// The recorded names in name order.
std::vector<std::string> Live2DModelNames();

// Each needs the live bridge and answers false (0 for the param) without it.
bool Live2DSetPosition(const std::string& name, float x, float y);
bool Live2DSetScale(const std::string& name, float scale);
bool Live2DSetOpacity(const std::string& name, float opacity);
bool Live2DSetVisible(const std::string& name, bool visible);
bool Live2DHasModel(const std::string& name);
bool Live2DPlayMotion(const std::string& name, const std::string& group, int index, int priority);
bool Live2DPlayRandomMotion(const std::string& name, const std::string& group, int priority);
bool Live2DStopMotion(const std::string& name);
/// True while the bridge is not live: a script waiting on a motion goes on.
bool Live2DIsMotionFinished(const std::string& name);
bool Live2DSetExpression(const std::string& name, const std::string& id);
bool Live2DSetRandomExpression(const std::string& name);
bool Live2DSetParam(const std::string& name, const std::string& id, float value);
bool Live2DAddParam(const std::string& name, const std::string& id, float value);
float Live2DGetParam(const std::string& name, const std::string& id);
bool Live2DSetDrag(const std::string& name, float x, float y);
bool Live2DSetLipSync(const std::string& name, float value);
bool Live2DSetAutoBlink(const std::string& name, bool on);
bool Live2DSetAutoBreath(const std::string& name, bool on);
bool Live2DHitTest(const std::string& name, const std::string& area, float x, float y);

// ---- timed actions and the voice's mouth ----

/// Runs `action` once `frames` frames (of 60 per second) have passed.
bool Live2DAddFrameSync(const std::string& name, int frames, const std::string& action);
/// Runs `action` once the voice reaches `position_ms`; dropped when the
/// voice ends first or after 10 s without it.
bool Live2DAddVoiceSync(const std::string& name, int position_ms, const std::string& action);
/// Empty name: every model.
void Live2DClearSync(const std::string& name);
/// Lets the runtime drive the model's mouth from the voice.
void Live2DSetVoiceLipSync(const std::string& name, bool on);
bool Live2DGetVoiceLipSync(const std::string& name);
/// Per frame, before the library's update: due actions and the mouths.
void Live2DTickSync(float delta_ms);
/// An action text: "expr:E", "motion:G:I[:P]", "random:G[:P]",
/// "param:ID:V", "lip:V", "blink:B", "breath:B", "stop" or a lone
/// expression, several joined by '+'.
void RunLive2DSyncAction(const std::string& name, const std::string& text);

// ---- the saved state ----

/// The "L2D1" block of the models, the canvases' layers and the motion
/// sound mode; empty when there is nothing to save.
std::vector<std::uint8_t> Live2DSaveState();
/// Replaces the whole Live2D state by the block's (an empty block clears
/// it); false for a damaged block, after restoring what came before the
/// damage.
bool Live2DRestoreState(const std::vector<std::uint8_t>& block);

/// Tests: the binding, the callbacks' record, the layer table, the models,
/// the timed actions and the sound mode back to their start (the library itself stays loaded).
void ResetLive2DBridgeForTest();

}  // namespace torvex
