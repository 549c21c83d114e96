// A 3D renderer for tests of the Scene3D view without a GPU: it answers
// ready or not as told and counts what the view asks of it.
#pragma once

#include <vector>

#include "runtime/scene3d/renderer3d.h"

namespace torvex::test {

// Answers the renderer interface from public fields that a test sets beforehand, and records what
// comes in. Readiness moves through Initialize, which copies initializeSucceeds into ready, and
// through AbandonDevice, which clears it together with the target. CreateTarget needs that
// readiness, and while it is missing the size and target id stay as they were. Textures and meshes
// get an id when their own flag is set and 0 otherwise, whereas a material gets the next number
// regardless of flags or readiness.
class FakeRenderer3D final : public vk3d::IRenderer3D {
 public:
  bool ready = false;
  bool initializeSucceeds = false;
  int targetId = 0, width = 0, height = 0;
  int abandoned = 0;
  bool meshesSucceed = false;
  int meshesCreated = 0;
  int materialsCreated = 0, materialUpdates = 0, updatedId = 0;
  vk3d::Material3D updated;
  std::vector<vk3d::Material3D> createdMaterials;
  int meshesDestroyed = 0, materialsDestroyed = 0;
  /// Textures are given ids from 1001 on when set.
  bool texturesSucceed = false;
  int texturesCreated = 0;

  bool IsReady() const override { return ready; }
  bool CreateTarget(int w, int h) override {
    if (!ready) return false;
    width = w;
    height = h;
    targetId = 9;
    return true;
  }
  int GetWidth() const override { return width; }
  int GetHeight() const override { return height; }
  void Clear() override {}
  void BeginFrame(const vk3d::Camera3D&, const vk3d::FrameSettings3D&) override {}
  void SetLights(const vk3d::Light3D*, int) override {}
  void Draw(const vk3d::DrawItem3D&) override {}
  void EndFrame() override {}
  int GetTargetTextureId() const override { return targetId; }
  int GetDrawCount() const override { return 0; }
  bool Initialize(RenderCore*) override {
    ready = initializeSucceeds;
    return ready;
  }
  void AbandonDevice() override {
    ++abandoned;
    ready = false;
    targetId = width = height = 0;
  }
  int CreateTexture(const std::uint8_t*, int, int, int, bool) override {
    // The counter moves only on success, so ids have no gaps: 1001, then 1002.
    return texturesSucceed ? 1000 + ++texturesCreated : 0;
  }
  int CreateMesh(const vk3d::MeshData3D&) override { return meshesSucceed ? ++meshesCreated : 0; }
  void DestroyMesh(int) override { ++meshesDestroyed; }
  int CreateMaterial(const vk3d::Material3D& material) override {
    createdMaterials.push_back(material);
    return ++materialsCreated;
  }
  void UpdateMaterial(int id, const vk3d::Material3D& material) override {
    ++materialUpdates;
    updatedId = id;
    updated = material;
  }
  void DestroyMaterial(int) override { ++materialsDestroyed; }
  // Judged by the id range alone: after two textures 1002 is accepted and 1003 refused, and an
  // earlier destroy of the same id makes no difference.
  bool DestroyTexture(int id) override { return id > 1000 && id <= 1000 + texturesCreated; }
};

}  // namespace torvex::test
