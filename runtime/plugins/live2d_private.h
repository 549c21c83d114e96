// Shared by the Live2D bridge's files only: the bound exports and the
// process-wide record of the bridge.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "plugin/include/vellive2d.h"
#include "runtime/plugins/live2d_bridge.h"

namespace torvex::live2d {

// The exports in binding order. The runtime calls some of them only once
// models are reached, yet all are required: a library lacking any is of
// another version.
struct Live2DExports {
  decltype(&Live2D_GetApiVersion) GetApiVersion = nullptr;
  decltype(&Live2D_Init) Init = nullptr;
  decltype(&Live2D_Shutdown) Shutdown = nullptr;
  decltype(&Live2D_IsInitialized) IsInitialized = nullptr;
  decltype(&Live2D_SetDesignSize) SetDesignSize = nullptr;
  decltype(&Live2D_GetCanvasSize) GetCanvasSize = nullptr;
  decltype(&Live2D_SetCanvasCount) SetCanvasCount = nullptr;
  decltype(&Live2D_GetCanvasCount) GetCanvasCount = nullptr;
  decltype(&Live2D_ResizeCanvas) ResizeCanvas = nullptr;
  decltype(&Live2D_GetCanvasD3D12ResourceAt) GetCanvasResourceAt = nullptr;
  decltype(&Live2D_GetCanvasGLTextureAt) GetCanvasGLTextureAt = nullptr;
  decltype(&Live2D_SetModelCanvas) SetModelCanvas = nullptr;
  decltype(&Live2D_GetModelCanvas) GetModelCanvas = nullptr;
  decltype(&Live2D_LoadModel) LoadModel = nullptr;
  decltype(&Live2D_RemoveModel) RemoveModel = nullptr;
  decltype(&Live2D_RemoveAll) RemoveAll = nullptr;
  decltype(&Live2D_HasModel) HasModel = nullptr;
  decltype(&Live2D_GetModelCount) GetModelCount = nullptr;
  decltype(&Live2D_SetPlacement) SetPlacement = nullptr;
  decltype(&Live2D_GetPlacement) GetPlacement = nullptr;
  decltype(&Live2D_PlayMotion) PlayMotion = nullptr;
  decltype(&Live2D_PlayRandomMotion) PlayRandomMotion = nullptr;
  decltype(&Live2D_StopMotion) StopMotion = nullptr;
  decltype(&Live2D_IsMotionFinished) IsMotionFinished = nullptr;
  decltype(&Live2D_SetExpression) SetExpression = nullptr;
  decltype(&Live2D_SetRandomExpression) SetRandomExpression = nullptr;
  decltype(&Live2D_GetExpression) GetExpression = nullptr;
  decltype(&Live2D_GetCurrentMotion) GetCurrentMotion = nullptr;
  decltype(&Live2D_SetParam) SetParam = nullptr;
  decltype(&Live2D_AddParam) AddParam = nullptr;
  decltype(&Live2D_GetParam) GetParam = nullptr;
  decltype(&Live2D_SetDrag) SetDrag = nullptr;
  decltype(&Live2D_SetLipSync) SetLipSync = nullptr;
  decltype(&Live2D_SetAutoBlink) SetAutoBlink = nullptr;
  decltype(&Live2D_SetAutoBreath) SetAutoBreath = nullptr;
  decltype(&Live2D_GetAutoBlink) GetAutoBlink = nullptr;
  decltype(&Live2D_GetAutoBreath) GetAutoBreath = nullptr;
  decltype(&Live2D_HitTest) HitTest = nullptr;
  decltype(&Live2D_Update) Update = nullptr;
  decltype(&Live2D_Render) Render = nullptr;
};

/// The bound exports; valid only while the bridge is bound.
const Live2DExports& Exports();

/// The executable's folder without its trailing separators; empty when unknown.
std::string ExeFolderTrimmed();

/// The sound channels' hooks as installed.
const Live2DSoundHooks& Hooks();

/// The layer table back to its start (tests).
void ResetCanvasLayersForTest();

// The layer table as the models and the saved state reach it.
/// The model's own canvas 1..7, or 0 when it is on canvas 0.
int ModelCanvas(const std::string& name);
/// The model back on canvas 0; a canvas left without models is released.
void UnassignModelCanvas(const std::string& name);

// The model registry.
struct Live2DModelFiles {
  std::string dir;
  std::string file;
};
const std::map<std::string, Live2DModelFiles>& ModelRegistry();
void ClearModelRegistry();

// The timed actions' table.
void EraseSyncRecord(const std::string& name);
void ClearSyncTable();

/// The models and the timed actions back to their start (tests).
void ResetModelsForTest();

}  // namespace torvex::live2d
