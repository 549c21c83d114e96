/*
 * Turns a glTF document into renderer meshes and materials, places it in the 3D view as items and
 * animates those items. LoadGltf fills the document, BuildRendererResources then creates the ids
 * and the rest pose, and Place adds one item per usable primitive. From then on Update, Play and
 * SetNodeWorldMatrices change the local pose, and ApplyPose carries it through global matrices and
 * joint palettes to the items. The view is borrowed and must outlive the model, as the destructor
 * still uses it.
 */
#include "runtime/scene3d/scene3d_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "runtime/core/diag_log.h"
#include "runtime/scene3d/scene3d_textures.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "runtime/storage/asset_bytes.h"

namespace torvex {
namespace {

// Serves both the model's placement and the local transforms of single nodes.
vk3d::Matrix4 PlacementMatrix(const vk3d::NodeTransform& t) {
  return vk3d::ComposeTrs(t.translation, t.rotation, t.scale);
}

// The renderer's record of a file's material.
vk3d::Material3D RendererMaterialOf(const GltfMaterial& source, const std::vector<int>& image_textures,
                                    const std::vector<GltfTexture>& textures) {
  // Follows material to texture to image to renderer id. If texture 2 names image 0, the result is
  // image_textures[0]; an index out of range at either step gives 0, no texture.
  const auto texture_of = [&](std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= textures.size()) return 0;
    const std::int32_t image = textures[static_cast<std::size_t>(index)].source;
    if (image < 0 || static_cast<std::size_t>(image) >= image_textures.size()) return 0;
    return image_textures[static_cast<std::size_t>(image)];
  };
  // Copies just the Material3D part of the file's material; the texture indices of the file are
  // replaced by renderer ids below.
  vk3d::Material3D m = static_cast<const vk3d::Material3D&>(source);
  m.roughness = std::max(m.roughness, 0.04f);
  m.baseColorTexture = texture_of(source.baseColorTextureIndex);
  m.normalTexture = texture_of(source.normalTextureIndex);
  m.occlusionRoughnessMetallicTexture = texture_of(source.occlusionRoughnessMetallicTextureIndex);
  m.emissiveTexture = texture_of(source.emissiveTextureIndex);
  return m;
}

}  // namespace

bool ReadStreamedModelFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::string data;
  // An empty file counts as unreadable, and on failure the caller's bytes are left as they were.
  if (!ReadAssetBytes(path, data) || data.empty()) return false;
  bytes.assign(data.begin(), data.end());
  return true;
}

Scene3DModel::Scene3DModel(Scene3DView* view) : m_view(view) {}

Scene3DModel::~Scene3DModel() { ReleaseRendererResources(); }

bool Scene3DModel::LoadGltf(const std::string& path, const GltfFileReader& reader) {
  sourcePath = path;
  GltfReader gltf;
  // Only parses; nothing reaches the renderer until BuildRendererResources, which refuses to run
  // while loaded is false.
  loaded = gltf.ReadFile(path, reader, &document);
  lastError = loaded ? std::string() : gltf.error;
  return loaded;
}

bool Scene3DModel::BuildRendererResources() {
  if (!loaded || m_view == nullptr || !m_view->IsRendererReady()) return false;
  vk3d::IRenderer3D& renderer = *m_view->renderer;
  // One slot per image, in document order, because materials find their texture by image index. A
  // slot left at 0 means no texture.
  std::vector<int> image_textures(document.images.size(), 0);
  for (std::size_t i = 0; i < document.images.size(); ++i) {
    const GltfImage& image = document.images[i];
    int id = 0;
    if (!image.bytes.empty()) {
      int width = 0, height = 0;
      id = CreateEmbeddedImageTexture(image.bytes.data(), image.bytes.size(), &width, &height);
    } else if (!image.path.empty()) {
      id = m_view->LoadModelTexture(image.path);
      const std::size_t dot = image.path.rfind('.');
      const std::size_t slash = image.path.find_last_of("/\\");
      // Second try without the extension: "tex/wood.png" is looked up again as "tex/wood". The dot
      // must follow the last slash, or "set.1/wood" would be cut to "set".
      if (id == 0 && dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        id = m_view->LoadModelTexture(image.path.substr(0, dot));
      }
    } else {
      continue;
    }
    // A missing picture is logged but does not stop the build; materials that use it go without
    // that texture.
    if (id < 1) {
      DiagLog::Write("[3D] モデルの絵を読めない: " + (image.path.empty() ? std::string("<埋め込み>") : image.path) + "\n");
      id = 0;
    }
    image_textures[i] = id;
  }
  materialIds.assign(document.materials.size(), 0);
  for (std::size_t i = 0; i < document.materials.size(); ++i) {
    const vk3d::Material3D m = RendererMaterialOf(document.materials[i], image_textures, document.textures);
    materialIds[i] = renderer.CreateMaterial(m);
    // The view keeps a copy of the parameters under the same id. Failed creations have no usable
    // id and are not recorded.
    if (materialIds[i] >= 1) m_view->materials[materialIds[i]] = m;
  }
  // Used by Place for primitives that name no material or one whose creation failed.
  vk3d::Material3D fallback;
  fallback.roughness = 0.8f;
  defaultMaterialId = renderer.CreateMaterial(fallback);
  if (defaultMaterialId >= 1) m_view->materials[defaultMaterialId] = fallback;
  meshIds.assign(document.meshes.size(), {});
  std::size_t vertices = 0;
  for (std::size_t i = 0; i < document.meshes.size(); ++i) {
    for (const GltfPrimitive& primitive : document.meshes[i].primitives) {
      // The id is stored even if creation failed, so that position j in meshIds[i] stays primitive
      // j. Place skips ids below 1.
      meshIds[i].push_back(renderer.CreateMesh(primitive));
      vertices += primitive.vertices.size();
    }
  }
  restPose.resize(document.nodes.size());
  for (std::size_t i = 0; i < document.nodes.size(); ++i) restPose[i] = document.nodes[i].local;
  pose = restPose;
  // Place reads these matrices for both items and palettes, so they have to exist before it runs.
  document.ComputeGlobalMatrices(&pose, &globalMatrices);
  char line[256];
  std::snprintf(line, sizeof line, "[3D] モデルを読んだ: %s / 形 %d 個 / 素材 %d 個 / 絵 %d 枚 / 節 %d / 頂点 %d / 動き %d 本\n",
                sourcePath.c_str(), static_cast<int>(document.meshes.size()),
                static_cast<int>(document.materials.size()), static_cast<int>(document.images.size()),
                static_cast<int>(document.nodes.size()), static_cast<int>(vertices),
                static_cast<int>(document.animations.size()));
  DiagLog::Write(line);
  return true;
}

void Scene3DModel::ReleaseRendererResources() {
  // Without a ready renderer the ids are only forgotten. Clearing them also makes a second call
  // harmless, such as the destructor's after an explicit release.
  if (m_view != nullptr && m_view->IsRendererReady()) {
    for (const std::vector<int>& ids : meshIds) {
      for (const int id : ids) {
        if (id > 0) m_view->renderer->DestroyMesh(id);
      }
    }
    for (const int id : materialIds) {
      if (id > 0) m_view->renderer->DestroyMaterial(id);
    }
    if (defaultMaterialId > 0) m_view->renderer->DestroyMaterial(defaultMaterialId);
  }
  meshIds.clear();
  materialIds.clear();
  defaultMaterialId = 0;
  if (m_view != nullptr) {
    // Items are removed whether or not the renderer is ready, because they belong to the view.
    for (const ModelPart& part : parts) m_view->RemoveItem(part.item);
  }
  parts.clear();
}

void Scene3DModel::AbandonRendererResources() {
  // Drops the ids and parts without destroying or removing anything, so a later release finds
  // nothing left to do for them.
  meshIds.clear();
  materialIds.clear();
  defaultMaterialId = 0;
  parts.clear();
}

void Scene3DModel::UpdateJointPalettes() {
  // The palettes get their size in Place, so before that this does nothing.
  const std::size_t skins = std::min(document.skins.size(), jointPalettes.size());
  for (std::size_t s = 0; s < skins; ++s) {
    const GltfSkin& skin = document.skins[s];
    std::vector<vk3d::Matrix4>& palette = jointPalettes[s];
    // The joint count of a loaded skin stays the same, so after the first call this does not
    // reallocate. That matters because skinned items hold a raw pointer to the palette's data.
    palette.resize(skin.joints.size());
    for (std::size_t j = 0; j < skin.joints.size(); ++j) {
      const std::int32_t node = skin.joints[j];
      // A joint with an invalid node keeps the matrix already in its slot.
      if (node < 0 || static_cast<std::size_t>(node) >= globalMatrices.size()) continue;
      const vk3d::Matrix4 inverse_bind =
          j < skin.inverseBindMatrices.size() ? skin.inverseBindMatrices[j] : vk3d::Matrix4::Identity();
      // The inverse bind matrix takes a vertex from the bind pose into the joint's space and the
      // global matrix brings it to the joint's current position; the order cannot be swapped.
      globalMatrices[static_cast<std::size_t>(node)].Multiply(&palette[j], inverse_bind);
    }
  }
}

int Scene3DModel::Place() {
  // Placing twice adds nothing and returns the existing count, so the model never appears double.
  if (!parts.empty() || m_view == nullptr) return static_cast<int>(parts.size());
  // Sized and filled before any item is made, since items take pointers into these vectors.
  // Reassigning them while parts exist would leave those pointers dangling.
  jointPalettes.assign(document.skins.size(), {});
  UpdateJointPalettes();
  const vk3d::Matrix4 placed = PlacementMatrix(placement);
  for (std::size_t i = 0; i < document.nodes.size(); ++i) {
    const GltfNode& node = document.nodes[i];
    if (node.mesh < 0 || static_cast<std::size_t>(node.mesh) >= meshIds.size()) continue;
    const bool skinned = node.skin >= 0 && static_cast<std::size_t>(node.skin) < jointPalettes.size() &&
                         !jointPalettes[static_cast<std::size_t>(node.skin)].empty();
    const std::vector<int>& ids = meshIds[static_cast<std::size_t>(node.mesh)];
    const std::vector<GltfPrimitive>& primitives = document.meshes[static_cast<std::size_t>(node.mesh)].primitives;
    for (std::size_t j = 0; j < ids.size() && j < primitives.size(); ++j) {
      if (ids[j] < 1) continue;
      Scene3DItem item;
      item.mesh = ids[j];
      const std::int32_t k = primitives[j].material;
      item.material = k >= 0 && static_cast<std::size_t>(k) < materialIds.size() && materialIds[static_cast<std::size_t>(k)] >= 1
                          ? materialIds[static_cast<std::size_t>(k)]
                          : defaultMaterialId;
      if (skinned) {
        // The palette already contains the node matrices, so a skinned item gets the placement
        // alone; multiplying in the node's own matrix would move it twice.
        item.world = placed;
        const std::vector<vk3d::Matrix4>& palette = jointPalettes[static_cast<std::size_t>(node.skin)];
        item.bones = palette.data();
        item.boneCount = static_cast<std::int32_t>(palette.size());
      } else {
        placed.Multiply(&item.world, globalMatrices.at(i));
      }
      item.visible = visible;
      // The node index and skin let ApplyPose recompute this item's matrix later; skin -1 marks a
      // rigid part.
      parts.push_back({static_cast<std::int32_t>(i), skinned ? node.skin : -1, m_view->AddItem(item)});
    }
  }
  return static_cast<int>(parts.size());
}

void Scene3DModel::ApplyPose() {
  document.ComputeGlobalMatrices(&pose, &globalMatrices);
  // Rewrites the palettes in place, which is how skinned items receive the new pose through the
  // pointer they hold.
  UpdateJointPalettes();
  if (m_view == nullptr) return;
  const vk3d::Matrix4 placed = PlacementMatrix(placement);
  for (const ModelPart& part : parts) {
    Scene3DItem* item = m_view->FindItem(part.item);
    // The view may no longer have the item, so a failed lookup skips just that part.
    if (item == nullptr || part.node < 0 || static_cast<std::size_t>(part.node) >= globalMatrices.size()) continue;
    if (part.skin >= 0) {
      item->world = placed;
    } else {
      placed.Multiply(&item->world, globalMatrices[static_cast<std::size_t>(part.node)]);
    }
  }
}

bool Scene3DModel::Play(std::int32_t clip_index, bool loop_clip, float fade) {
  // -1 is valid and means no clip; other values outside the document's animations change nothing
  // and return false.
  if (clip_index < -1 || clip_index >= static_cast<std::int32_t>(document.animations.size())) return false;
  // Fading needs a clip to fade from. With clip 2 at 1.5 s, Play(3, true, 0.25) starts clip 3 at 0
  // while clip 2 runs on from 1.5 as the fade source. A fade already under way is replaced, not
  // stacked.
  if (fade > 0 && clip >= 0) {
    fadeClip = clip;
    fadeTime = time;
    fadeLoop = loop;
    fadeElapsed = 0;
    fadeDuration = fade;
  } else {
    fadeClip = -1;
    fadeDuration = 0;
  }
  clip = clip_index;
  loop = loop_clip;
  time = 0;
  // Stopping cancels the fade just set up and shows the rest pose at once, because Update returns
  // early without a clip.
  if (clip == -1) {
    fadeClip = -1;
    pose = restPose;
    ApplyPose();
  }
  return true;
}

void Scene3DModel::Update(float dt) {
  const auto clips = static_cast<std::int32_t>(document.animations.size());
  if (clip < 0 || clip >= clips || document.animations[static_cast<std::size_t>(clip)].channels.empty()) return;
  time += dt * speed;
  // Starting from the rest pose keeps last frame's values from carrying over into nodes the clip
  // does not animate.
  pose = restPose;
  document.animations[static_cast<std::size_t>(clip)].Sample(time, loop, pose);
  if (fadeClip >= 0 && fadeClip < clips && fadeDuration > 0) {
    // The fade's length is in plain seconds, while both clips advance by the playback speed.
    fadeElapsed += dt;
    fadeTime += dt * speed;
    fadePose = restPose;
    document.animations[static_cast<std::size_t>(fadeClip)].Sample(fadeTime, fadeLoop, fadePose);
    // Share of the new clip: 0.05 s into a 0.2 s fade gives 0.25, so the pose is still three
    // quarters the old clip.
    const float w = std::clamp(fadeElapsed / fadeDuration, 0.0f, 1.0f);
    for (std::size_t n = 0; n < pose.size() && n < fadePose.size(); ++n) {
      vk3d::NodeTransform& to = pose[n];
      const vk3d::NodeTransform& from = fadePose[n];
      for (int k = 0; k < 3; ++k) {
        to.translation[k] = from.translation[k] + (to.translation[k] - from.translation[k]) * w;
        to.scale[k] = from.scale[k] + (to.scale[k] - from.scale[k]) * w;
      }
      // Rotations are interpolated on the sphere, since blending the components as above would not
      // keep them unit length.
      to.rotation = vk3d::Quaternion::Slerp(from.rotation, to.rotation, w);
    }
    if (w >= 1) {
      fadeClip = -1;
      fadeDuration = 0;
    }
  }
  ApplyPose();
}

void Scene3DModel::SetVisible(bool on) {
  // Kept even before placing, as Place copies it into each new item.
  visible = on;
  if (m_view == nullptr) return;
  for (const ModelPart& part : parts) {
    if (Scene3DItem* item = m_view->FindItem(part.item)) item->visible = on;
  }
}

void Scene3DModel::SetNodeWorldMatrices(const std::vector<NodeWorld>& nodes) {
  if (nodes.empty()) return;
  // Ends playback, otherwise the next Update would overwrite the pose set here.
  clip = -1;
  fadeClip = -1;
  const std::size_t count = document.nodes.size();
  pose.resize(count);
  vk3d::Matrix4 inverse_placement;
  // Entries come in world space; removing the placement brings them into the model space the
  // global matrices use.
  vk3d::Matrix4::Inverse(PlacementMatrix(placement), &inverse_placement);
  std::vector<char> driven(count, 0);
  std::vector<vk3d::Matrix4> target(count);
  for (const NodeWorld& entry : nodes) {
    if (entry.node < 0 || static_cast<std::size_t>(entry.node) >= count) continue;
    driven[static_cast<std::size_t>(entry.node)] = 1;
    inverse_placement.Multiply(&target[static_cast<std::size_t>(entry.node)], entry.world);
  }
  std::vector<vk3d::Matrix4> global(count);
  std::vector<char> done(count, 0);
  // A node can be solved only after its parent, and the file may list children first. With parents
  // listed first one pass is enough; a chain listed in reverse takes one pass per level, up to 64.
  for (int pass = 0; pass < 64; ++pass) {
    bool finished_one = false, left_one = false;
    for (std::size_t n = 0; n < count; ++n) {
      if (done[n]) continue;
      const std::int32_t parent = document.nodes[n].parent;
      const bool has_parent = parent >= 0 && static_cast<std::size_t>(parent) < count;
      if (has_parent && !done[static_cast<std::size_t>(parent)]) {
        left_one = true;
        continue;
      }
      const vk3d::Matrix4 parent_matrix = has_parent ? global[static_cast<std::size_t>(parent)] : vk3d::Matrix4::Identity();
      if (driven[n]) {
        global[n] = target[n];
        // The pose stores local transforms, so the parent's matrix is taken out of the target:
        // local = inverse(parent) * target.
        vk3d::Matrix4 inverse_parent, local;
        vk3d::Matrix4::Inverse(parent_matrix, &inverse_parent);
        inverse_parent.Multiply(&local, target[n]);
        float w = local.At(3, 3);
        const bool divide = std::fabs(w) > 0.000001f && std::fabs(w - 1) > 0.000001f;
        for (int k = 0; k < 3; ++k) pose[n].translation[k] = divide ? local.At(k, 3) / w : local.At(k, 3);
        // The rotation of the columns made unit length; the pose's scale stays.
        vk3d::Matrix4 turn = local;
        for (int column = 0; column < 3; ++column) {
          const float length = std::sqrt(turn.At(0, column) * turn.At(0, column) + turn.At(1, column) * turn.At(1, column) +
                                         turn.At(2, column) * turn.At(2, column));
          // A column of nearly zero length is left as it is rather than divided by almost nothing.
          if (length > 0.000001f) {
            for (int row = 0; row < 3; ++row) turn.At(row, column) /= length;
          }
          turn.At(3, column) = 0;
        }
        for (int row = 0; row < 3; ++row) turn.At(row, 3) = 0;
        turn.At(3, 3) = 1;
        pose[n].rotation = vk3d::Matrix4::DecomposeTrs(turn).rotation;
      } else {
        // A node without an entry keeps its local pose and so follows its parent, as a hand
        // follows a driven forearm.
        parent_matrix.Multiply(&global[n], PlacementMatrix(pose[n]));
      }
      done[n] = 1;
      finished_one = true;
    }
    // Stops when no node is left waiting, or when a pass solved none, as with parents that form a
    // loop.
    if (!(finished_one && left_one)) break;
  }
  // Recomputes the global matrices from the pose, so the scale shown is the pose's own and not
  // that of the given matrices.
  ApplyPose();
}

std::int32_t Scene3DModel::FindAnimation(const std::string& name) const {
  for (std::size_t i = 0; i < document.animations.size(); ++i) {
    if (document.animations[i].name == name) return static_cast<std::int32_t>(i);
  }
  // The first match wins. Play accepts this -1 too, as a request for the rest pose, so a caller
  // that wants to keep the current clip must check for it.
  return -1;
}

}  // namespace torvex
