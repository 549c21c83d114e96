// The one object behind the exports: loaded models by name, instances by
// handle, the host's draw callbacks and the software render pass. Every
// public operation is called with Mutex() held by the export that runs it;
// the host callbacks run under that lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugin/motion/manager/behaviours.h"
#include "plugin/motion/manager/playback.h"
#include "plugin/motion/model/evaluation.h"
#include "plugin/motion/model/model_data.h"
#include "plugin/motion/render/gpu_renderer.h"
#include "plugin/motion/render/software_canvas.h"

namespace velmotion {

using UploadTextureFn = int (*)(int previous_id, const std::uint8_t* rgba, int width, int height, int stride);
using ReleaseTextureFn = void (*)(int id);
using DrawTextureFn = void (*)(int id, float x, float y, float width, float height, float alpha);
using GpuOutputFn = int (*)(int previous_id, void* resource, int width, int height);

struct DrawCallbacks {
  UploadTextureFn upload = nullptr;
  ReleaseTextureFn release = nullptr;
  DrawTextureFn draw = nullptr;
};

struct PartOpacity {
  float current = 1.0f;
  float target = 1.0f;
  float fadeMs = 500.0f;
};

struct MotionInstance {
  std::int32_t handle = 0;
  std::string modelName;
  float x = 0.0f;
  float y = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float alpha = 1.0f;
  bool visible = true;
  std::int32_t drawOrder = 0;
  std::int32_t renderLayer = 0;
  ParameterValues parameters;
  PlaybackState playback;
  BlinkState blink;
  LipSyncState lipSync;
  std::unordered_map<std::string, PartOpacity> partOpacities;
  std::vector<PhysicsChainState> physics;
  float windX = 0.0f;
  float windY = 0.0f;
  float depth = 1.0f;
  float perspective = 1.0f;
  SoftwareCanvas canvas;
  std::int32_t textureId = -1;
  std::int32_t gpuTarget = 0;
  std::int32_t gpuTargetWidth = 0;
  std::int32_t gpuTargetHeight = 0;
  EvaluatedMeshes evaluatedMeshes;
};

class MotionManager final {
 public:
  /// The process-wide manager, made on first use and never destroyed.
  static MotionManager& Get();
  std::mutex& Mutex() { return m_mutex; }

  void Init(const DrawCallbacks* callbacks);
  void Shutdown();

  bool LoadModel(const char* name, const char* path);
  bool LoadMotion(const char* model_name, const char* path);
  bool LoadExpression(const char* model_name, const char* path);
  void UnloadModel(const char* name);
  void UnloadAll();
  const MotionModel* FindModel(const char* name) const;
  /// Distinct non-empty part ids in drawable order of first occurrence.
  static std::vector<std::string> PartIds(const MotionModel& model);

  std::int32_t CreateInstance(const char* model_name);
  void DestroyInstance(std::int32_t handle);
  void DestroyAllInstances();
  std::size_t InstanceCount() const { return m_instances.size(); }
  MotionInstance* FindInstance(std::int32_t handle);
  const MotionModel* ModelOf(const MotionInstance& instance) const;

  void ResetParametersToDefaults(MotionInstance* instance, const MotionModel& model) const;
  void SetParameter(MotionInstance* instance, const char* id, float value) const;
  void InitPoseGroups(MotionInstance* instance, const MotionModel& model) const;
  void SetPart(MotionInstance* instance, const char* part_id, bool visible) const;
  static void SetPartOpacity(MotionInstance* instance, const char* part_id, float opacity);
  static float GetPartOpacity(const MotionInstance& instance, const char* part_id);
  /// Fades part opacities by `dt_ms`; an empty map is filled from the pose groups instead.
  void FadePartOpacities(MotionInstance* instance, float dt_ms) const;

  /// The name of the topmost hit area under the host point, or empty.
  std::string HitTest(std::int32_t handle, float x, float y);

  /// Updates every instance by `delta_ms`.
  void Update(float delta_ms);
  /// Draws the instances of `layer` (handle 0) or the one instance `handle`.
  void Render(std::int32_t layer, std::int32_t handle);
  /// Releases the GPU resources and replaces the renderer; true when GPU
  /// drawing is now on.
  bool SetGraphics(const MotionGraphicsDesc* desc);
  /// SetGraphics with a renderer already made (null: creation failed).
  bool InstallRenderer(std::unique_ptr<IMotionGpuRenderer> renderer);
  void SetGpuOutput(GpuOutputFn callback) { m_gpu_output = callback; }
  /// 0 unless a ready renderer and the output callback are set.
  std::int32_t GetRenderBackend() const;
  /// Every GPU texture and target, and the host textures of instances drawn on the GPU.
  void ReleaseGpuResources();
  /// Shut down (or never started) and holding no GPU renderer.
  bool Idle() const { return !m_initialised && !m_renderer; }

  void SetGlobalWind(float x, float y) {
    m_global_wind_x = x;
    m_global_wind_y = y;
  }

  /// The buffer behind every text result of the exports.
  const char* SetResultText(std::string text);

 private:
  void ReleaseInstance(MotionInstance* instance);
  /// Draws the instance into its GPU target and hands the output to the host.
  void RenderGpu(MotionInstance* instance, const std::string& model_name, const MotionModel& model,
                 const std::vector<DrawListEntry>& list, const EvaluatedMeshes& meshes);
  void* GetGpuTexture(const std::string& model_name, const MotionModel& model, const std::string& texture_name);
  void ReleaseModelGpuTextures(const std::string& model_name);
  void PlaceInstance(const MotionInstance& instance, const MotionModel& model);
  void RenderSoftware(MotionInstance* instance, const MotionModel& model, const std::vector<DrawListEntry>& list,
                      const EvaluatedMeshes& meshes);

  bool m_initialised = false;
  DrawCallbacks m_callbacks;
  GpuOutputFn m_gpu_output = nullptr;
  std::unique_ptr<IMotionGpuRenderer> m_renderer;
  /// Model name -> texture name -> GPU texture (null cached too).
  std::unordered_map<std::string, std::unordered_map<std::string, void*>> m_gpu_textures;
  std::int32_t m_next_handle = 1;
  float m_global_wind_x = 0.0f;
  float m_global_wind_y = 0.0f;
  std::unordered_map<std::string, std::unique_ptr<MotionModel>> m_models;
  std::unordered_map<std::int32_t, std::unique_ptr<MotionInstance>> m_instances;
  std::mutex m_mutex;
  std::string m_result_text;
};

}  // namespace velmotion
