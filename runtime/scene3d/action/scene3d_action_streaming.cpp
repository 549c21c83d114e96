// Model streaming of the 3D action mode: models near the player are read on
// the main thread, parsed on one loader thread at idle priority, uploaded
// and placed on the main thread (one a frame), and dropped again when the
// player has left them behind. Also the model colliders, which placing a
// streamed model can ask for.
#include <cmath>
#include <string>
#include <system_error>
#include <utility>

#include "platform/clock.h"
#include "platform/thread_priority.h"
#include "runtime/core/diag_log.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/scene3d_model.h"
#include "runtime/scene3d/view/scene3d_view.h"

namespace torvex {

namespace {

constexpr float kStreamDropFactor = 1.5f;
constexpr float kStreamDefaultRadius = 60;

float StreamHorizontalDistance(const vk3d::Vec3& a, const vk3d::Vec3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

void LogStreaming(const char* what, const std::string& path) {
  DiagLog::Write(std::string("[3D action] ストリーミング: ") + what + path + "\n");
}

}  // namespace

int Scene3DActionHost::AddStreamedModel(const std::string& path, const vk3d::Vec3& position, float yaw_degrees,
                                        float scale, float radius, bool make_collider) {
  if (path.empty() ||
      streamedModelCap.Full(streamedModels.size(), 1, kMaxStreamedModels, "[3D action] ストリーミングのモデルの数")) {
    return 0;
  }
  StreamedModel entry;
  entry.path = path;
  entry.position = position;
  const float half = yaw_degrees * 0.017453292f / 2;
  entry.rotation = vk3d::Quaternion{0, std::sin(half), 0, std::cos(half)};
  const float s = scale > 0 ? scale : 1.0f;
  entry.scale = vk3d::Vec3{s, s, s};
  entry.radius = radius > 1 ? radius : kStreamDefaultRadius;
  entry.makeCollider = make_collider;
  streamedModels.push_back(std::move(entry));
  return static_cast<int>(streamedModels.size());
}

int Scene3DActionHost::StreamedLoadedCount() const {
  int count = 0;
  for (const StreamedModel& entry : streamedModels) count += entry.state == StreamState::Placed ? 1 : 0;
  return count;
}

int Scene3DActionHost::StreamedModelHandle(int id) const {
  if (id < 1 || static_cast<std::size_t>(id) > streamedModels.size()) return 0;
  const StreamedModel& entry = streamedModels[static_cast<std::size_t>(id - 1)];
  return entry.state == StreamState::Placed ? entry.model : 0;
}

void Scene3DActionHost::UpdateStreaming() {
  Scene3DView& view = GetScene3DView();
  const vk3d::Vec3 feet = world.player.position;
  for (std::size_t i = 0; i < streamedModels.size(); ++i) {
    StreamedModel& entry = streamedModels[i];
    const float d = StreamHorizontalDistance(feet, entry.position);
    if (entry.state == StreamState::Placed && d > kStreamDropFactor * entry.radius) {
      // The slot keeps its id; a scene emptied since then holds other models.
      const std::size_t slot = static_cast<std::size_t>(entry.model - 1);
      const std::shared_ptr<Scene3DModel> placed = entry.placed.lock();
      if (placed != nullptr && slot < view.models.size() && view.models[slot] == placed) view.models[slot].reset();
      if (entry.collider != 0) world.colliders.Remove(entry.collider);
      entry.model = entry.collider = 0;
      entry.placed.reset();
      entry.state = StreamState::Idle;
      LogStreaming("捨てた ", entry.path);
    } else if (entry.state == StreamState::Idle && d < entry.radius) {
      ModelLoadRequest request;
      request.index = static_cast<std::int32_t>(i);
      request.path = entry.path;
      if (!ReadResolvedModelBytes(entry.path, &request.bytes)) {
        entry.state = StreamState::Failed;
        LogStreaming("読めない ", entry.path);
        continue;
      }
      if (!loaderThread.joinable()) {
        {
          std::lock_guard<std::mutex> lock(queueLock);
          stopLoader = false;
        }
        // A thread the system cannot start gives up this model, not the run.
        try {
          auto body = [this] { LoaderMain(); };
          loaderThread = startThread ? startThread(body) : std::thread(body);
        } catch (const std::system_error& error) {
          entry.state = StreamState::Failed;
          DiagLog::Write("[3D action] ストリーミング: 読み込みスレッドを始められない " + entry.path + " (" +
                         error.what() + ")\n");
          continue;
        }
      }
      request.model = std::make_shared<Scene3DModel>(&view);
      entry.state = StreamState::Loading;
      {
        std::lock_guard<std::mutex> lock(queueLock);
        requests.push_back(std::move(request));
      }
      queueSignal.notify_one();
    }
  }

  ModelLoadRequest result;
  {
    std::unique_lock<std::mutex> lock(queueLock);
    if (IsFrameClock()) {
      // A test run draws the same frames on every run: the loader's pace,
      // which follows the machine's load, must not decide the frame in
      // which a model is placed.
      std::size_t loading = 0;
      for (const StreamedModel& entry : streamedModels) loading += entry.state == StreamState::Loading ? 1 : 0;
      resultSignal.wait(lock, [&] { return stopLoader || results.size() >= loading; });
    }
    if (results.empty()) return;
    result = std::move(results.front());
    results.pop_front();
  }
  if (result.index < 0 || static_cast<std::size_t>(result.index) >= streamedModels.size()) return;
  StreamedModel& entry = streamedModels[static_cast<std::size_t>(result.index)];
  if (entry.state != StreamState::Loading) return;
  const bool ok = result.ok && result.model->BuildRendererResources();
  if (ok && StreamHorizontalDistance(world.player.position, entry.position) > kStreamDropFactor * entry.radius) {
    entry.state = StreamState::Idle;
    return;
  }
  if (!ok) {
    entry.state = StreamState::Failed;
    const std::string why = result.model->lastError.empty() ? std::string("描画の準備ができない") : result.model->lastError;
    DiagLog::Write("[3D action] ストリーミング: 解釈できない " + entry.path + " (" + why + ")\n");
    return;
  }
  Scene3DModel& model = *result.model;
  for (int k = 0; k < 3; ++k) {
    model.placement.translation[k] = entry.position[k];
    model.placement.scale[k] = entry.scale[k];
  }
  model.placement.rotation = entry.rotation;
  model.ApplyPose();
  model.Place();
  view.models.push_back(result.model);
  entry.model = static_cast<std::int32_t>(view.models.size());
  entry.placed = result.model;
  if (entry.makeCollider) entry.collider = AddModelCollider(entry.model).collider;
  entry.state = StreamState::Placed;
  LogStreaming("置いた ", entry.path);
}

void Scene3DActionHost::LoaderMain() {
  // Background work, at the nice value of the engine's other background
  // workers: below the main thread, yet with a share of a busy core large
  // enough that models still come while the machine is loaded (the idle
  // class, and even nice 19 among many busy threads, leave it waiting for
  // seconds to for ever).
  SetCurrentThreadNice(10);
  std::unique_lock<std::mutex> lock(queueLock);
  for (;;) {
    queueSignal.wait(lock, [this] { return stopLoader || !requests.empty(); });
    if (stopLoader) break;
    ModelLoadRequest request = std::move(requests.front());
    requests.pop_front();
    lock.unlock();
    // Only the request's own file is served: a model that names other files
    // (an outside buffer) fails here instead of reading the disk.
    const GltfFileReader own_bytes = [&request](const std::string& path, std::vector<std::uint8_t>& bytes) {
      if (path != request.path) return false;
      bytes = request.bytes;
      return true;
    };
    request.ok = request.model->LoadGltf(request.path, own_bytes);
    std::vector<std::uint8_t>().swap(request.bytes);
    lock.lock();
    results.push_back(std::move(request));
    resultSignal.notify_all();
  }
  lock.unlock();
}

void Scene3DActionHost::StopLoader() {
  if (loaderThread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(queueLock);
      stopLoader = true;
    }
    queueSignal.notify_all();
    loaderThread.join();
  }
  // The models of the queues go on this thread, never uploaded.
  std::deque<ModelLoadRequest> waiting, parsed;
  {
    std::lock_guard<std::mutex> lock(queueLock);
    waiting.swap(requests);
    parsed.swap(results);
  }
}

ModelColliderMade Scene3DActionHost::AddModelCollider(int model_id) {
  ModelColliderMade made;
  const Scene3DModel* model = GetScene3DView().FindModel(model_id);
  if (model == nullptr) return made;
  const vk3d::NodeTransform& p = model->placement;
  const vk3d::Matrix4 placement = vk3d::ComposeTrs(p.translation, p.rotation, p.scale);
  std::vector<vk3d::Vec3> positions;
  std::vector<std::uint32_t> indices;
  const GltfDocument& document = model->document;
  for (std::size_t n = 0; n < document.nodes.size() && n < model->globalMatrices.size(); ++n) {
    const std::int32_t mesh = document.nodes[n].mesh;
    // A node may name a mesh the document does not have.
    if (mesh < 0 || static_cast<std::size_t>(mesh) >= document.meshes.size()) continue;
    vk3d::Matrix4 node_world;
    placement.Multiply(&node_world, model->globalMatrices[n]);
    for (const GltfPrimitive& primitive : document.meshes[static_cast<std::size_t>(mesh)].primitives) {
      const auto base = static_cast<std::uint32_t>(positions.size());
      for (const vk3d::Vertex3D& vertex : primitive.vertices) {
        float at[3];
        vk3d::TransformPointProjective(node_world, vertex.position, at);
        positions.push_back(vk3d::Vec3{at[0], at[1], at[2]});
      }
      for (const std::uint32_t index : primitive.indices) indices.push_back(base + index);
      made.triangles += static_cast<int>(primitive.indices.size() / 3);
    }
  }
  if (made.triangles == 0) return made;
  made.collider = world.AddModelMesh(positions, indices, 0, "model" + std::to_string(model_id));
  if (made.collider == 0) made.triangles = 0;
  return made;
}

}  // namespace torvex
