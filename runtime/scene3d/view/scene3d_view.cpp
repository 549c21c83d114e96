#include "runtime/scene3d/view/scene3d_view.h"

#include <algorithm>

#include "platform/clock.h"
#include "runtime/core/diag_log.h"
#include "runtime/render/render_core.h"
#include "runtime/render/texture_registry.h"

namespace torvex {
namespace {

Scene3DLayerHooks& LayerHooks() {
  static Scene3DLayerHooks hooks;
  return hooks;
}

constexpr const char* kUnavailableLine = "[3D] 使えない環境（2D はそのまま動きます）\n";

}  // namespace

void SetScene3DLayerHooks(Scene3DLayerHooks hooks) { LayerHooks() = std::move(hooks); }

Scene3DView::Scene3DView() = default;

RenderCore* Scene3DView::Core() const { return renderCore != nullptr ? renderCore : &GetRenderCore(); }

int Scene3DView::AddItem(const Scene3DItem& item) {
  items.push_back(item);
  return static_cast<int>(items.size());
}

int Scene3DView::CreateInstances(int mesh, int material, std::int32_t count) {
  if (mesh <= 0 || count <= 0) return 0;
  Scene3DItem item;
  item.mesh = mesh;
  item.material = material;
  const int id = AddItem(item);
  const std::int32_t limit = count < kScene3DMaxInstances ? count : kScene3DMaxInstances;
  std::vector<Scene3DMatrix>& list = instances[id];
  list.reserve(static_cast<std::size_t>(limit));
  instanceCapacity[id] = limit;
  Scene3DItem& added = items[static_cast<std::size_t>(id - 1)];
  added.instances = &list;
  added.instancesInUse = 0;
  return id;
}

void Scene3DView::ClearItems() {
  items.clear();
  instances.clear();
  instanceCapacity.clear();
}

bool Scene3DView::Begin(int width, int height) {
  if (width < 1) width = 1280;
  if (height < 1) height = 720;
  width = std::min(width, 8192);
  height = std::min(height, 8192);
  CheckDeviceRecreated();
  if (renderer == nullptr) {
    DiagLog::Write(kUnavailableLine);
    return false;
  }
  if (!(renderer->IsReady() && renderer->GetWidth() == width && renderer->GetHeight() == height &&
        renderer->GetTargetTextureId() != 0)) {
    if (!renderer->IsReady() && !renderer->Initialize(Core())) {
      DiagLog::Write(kUnavailableLine);
      return false;
    }
    if (!renderer->CreateTarget(width, height)) {
      DiagLog::Write(kUnavailableLine);
      return false;
    }
    deviceLost = false;
    DiagLog::Write("[3D] 描画先を用意した\n");
    // A new size released the old target: the layer that showed it shows
    // the new one at once instead of keeping a freed id.
    if (layerIndex >= 0 && layerIndex < kScene3DLayerCount && LayerHooks().bindTexture) {
      LayerHooks().bindTexture(layerIndex, renderer->GetTargetTextureId(), renderer->GetWidth(),
                               renderer->GetHeight());
    }
  }
  active = true;
  DiagLog::Writef("[3D] 開始 %dx%d\n", width, height);
  return true;
}

bool Scene3DView::Attach(int layer) {
  if (layer < 0 || layer >= kScene3DLayerCount) {
    DiagLog::Write("[3D] 層の番号が範囲外\n");
    return false;
  }
  const int id = renderer != nullptr ? renderer->GetTargetTextureId() : 0;
  if (id == 0) {
    DiagLog::Write("[3D] まだ描画先が無いので層へ載せられない\n");
    return false;
  }
  const Scene3DLayerHooks& hooks = LayerHooks();
  const int title = hooks.titleShowing && hooks.titleShowing() ? 1 : 0;
  const int logo = hooks.logoBackground && hooks.logoBackground() ? 1 : 0;
  DiagLog::Writef("[3D] 層 %d へ載せた（テクスチャ %d / %dx%d） タイトル表示中=%d ロゴ背景=%d\n", layer, id,
                  renderer->GetWidth(), renderer->GetHeight(), title, logo);
  if (hooks.bindTexture) hooks.bindTexture(layer, id, renderer->GetWidth(), renderer->GetHeight());
  layerIndex = layer;
  return true;
}

void Scene3DView::End() {
  active = false;
  ClearItems();
  lights.clear();
  if (renderer != nullptr) renderer->Clear();
  std::vector<int> textures;
  {
    std::lock_guard<std::mutex> lock(mutex);
    textures.swap(sceneTextures);
  }
  for (int id : textures) {
    if (id <= 0) continue;
    if (renderer == nullptr || !renderer->DestroyTexture(id)) Core()->ReleaseTexture(id);
    UntrackTextureResource(id);
  }
  textureCache.clear();
  if (layerIndex >= 0 && layerIndex < kScene3DLayerCount && LayerHooks().releaseLayer) {
    LayerHooks().releaseLayer(layerIndex);
  }
  layerIndex = -1;
  DiagLog::Write("[3D] 終了\n");
}

bool Scene3DView::CheckDeviceRecreated() {
  const std::uint32_t generation = Core()->GetDeviceGeneration();
  if (generation == deviceGenerationSeen) return false;
  deviceGenerationSeen = generation;
  if (!IsRendererReady()) return false;
  DiagLog::Write("[3D] デバイスが作り直された。場面を捨てて作り直しを待つ\n");
  ClearItems();
  std::vector<int> textures;
  {
    std::lock_guard<std::mutex> lock(mutex);
    textures.swap(sceneTextures);
  }
  // The resources died with the device; only the registry forgets them.
  for (int id : textures) {
    if (id > 0) UntrackTextureResource(id);
  }
  textureCache.clear();
  renderer->AbandonDevice();
  deviceLost = true;
  return true;
}

void Scene3DView::DrawFrame() {
  if (!active) return;
  if (CheckDeviceRecreated() || !IsRendererReady()) return;
  const std::uint64_t now = NowMs();
  lastTickMs = now;
  if (items.empty()) {
    if (!emptyLogged) {
      emptyLogged = true;
      DiagLog::Write("[3D] 置いてある物が 0 件（描くものが無い）\n");
    }
    return;
  }
  renderer->BeginFrame(camera, frameSettings);
  renderer->SetLights(lights.empty() ? nullptr : lights.data(), static_cast<int>(lights.size()));
  for (const Scene3DItem& item : items) {
    vk3d::DrawItem3D draw;
    draw.mesh = item.mesh;
    draw.material = item.material;
    draw.visible = item.visible;
    draw.opacity = item.opacity;
    renderer->Draw(draw);
  }
  renderer->EndFrame();
  drawCount = renderer->GetDrawCount();
  if (drawCount != loggedDrawCount) {
    loggedDrawCount = drawCount;
    DiagLog::Writef("[3D] 描画: 置いた物 %d 件 / 実際に描いた %d 件 / 光 %d 個 / 層 %d\n",
                    static_cast<int>(items.size()), drawCount, static_cast<int>(lights.size()), layerIndex);
  }
}

Scene3DView& GetScene3DView() {
  static Scene3DView s_view;
  return s_view;
}

}  // namespace torvex
