// The runtime side of the Live2D bridge: the outside library vellive2d,
// loaded through the plug-in host and initialised with our GPU device and
// four host callbacks (asset read, free, log, motion sound). It draws into
// up to eight canvases whose textures are registered with the render core;
// the canvases are attached to display layers (0..19 image layers, 100..110
// between the character slots). A device recreation shuts the bridge down
// before the old device goes and builds it again on the new one. The model
// operations are not reached yet: they answer false and change nothing.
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
void Live2DSetSoundMode(int mode);

/// How a motion's sound is played; the sound channels set it at start-up.
struct Live2DSoundHooks {
  std::function<bool(const std::string&)> play_se;
  std::function<bool(const std::string&)> play_voice;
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

/// Whether a model of that name is loaded; none are until models can be
/// loaded through the bridge (tests set their own).
void SetLive2DModelQuery(std::function<bool(const std::string&)> is_loaded,
                         std::function<std::vector<std::string>()> names);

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

// ---- the models (not reached yet) ----

bool Live2DLoadModel(const std::string& name, const std::string& dir, const std::string& file);
bool Live2DRemoveModel(const std::string& name);
void Live2DRemoveAll();
bool Live2DSetPosition(const std::string& name, float x, float y);
bool Live2DSetScale(const std::string& name, float scale);
bool Live2DSetOpacity(const std::string& name, float opacity);
bool Live2DSetVisible(const std::string& name, bool visible);
bool Live2DPlayMotion(const std::string& name, const std::string& group, int index, int priority);
bool Live2DPlayRandomMotion(const std::string& name, const std::string& group, int priority);
bool Live2DStopMotion(const std::string& name);
bool Live2DSetExpression(const std::string& name, const std::string& id);
bool Live2DSetRandomExpression(const std::string& name);
bool Live2DSetParam(const std::string& name, const std::string& id, float value);
bool Live2DDrag(const std::string& name, float x, float y);
bool Live2DSetLipSync(const std::string& name, float value);
bool Live2DAddVoiceSync(const std::string& name, int position_ms, const std::string& action);
bool Live2DAddFrameSync(const std::string& name, int frames, const std::string& action);
/// Empty name: every model.
void Live2DClearSync(const std::string& name);
void Live2DSetVoiceLip(const std::string& name, bool on);
bool Live2DSetBlink(const std::string& name, bool on);
bool Live2DSetBreath(const std::string& name, bool on);

/// Tests: the binding, the callbacks' record, the layer table and the sound
/// mode back to their start (the library itself stays loaded).
void ResetLive2DBridgeForTest();

}  // namespace torvex
