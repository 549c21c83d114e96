// The 3D renderer's frame: the draw lists and lights of a frame, its
// constants, the culling and back-to-front sort, the main pass with each
// item's level of detail, instances, bones and material, and the hand-over
// of the picture (multisample resolve and composite) into the output.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/render/render_core.h"
#include "runtime/scene3d/gpu_renderer3d.h"

namespace vk3d {

using torvex::DebugOut;
using torvex::GpuFailed;
using torvex::GpuFormat;
using torvex::GpuState;

namespace {

// The values are passed as root parameter indexes next to m_mesh_root, so their order must stay in
// step with the parameter order of that root signature; moving one entry makes every later binding
// go to the wrong parameter.
enum MeshRoot : std::uint32_t {
  kRootFrame, kRootLights, kRootObject, kRootMaterial, kRootBones, kRootShadowMap, kRootInstances, kRootSamplers
};
// Root parameter indexes for m_post_root, which DrawSky and DrawFullscreenPass share.
enum PostRoot : std::uint32_t { kPostConstants, kPostTextures, kPostSampler };

// One 4x4 float matrix per bone is 64 bytes. FrameNeeds adds this size unrounded while Upload
// rounds to 256, so the two agree as long as kMaxBones is a multiple of four.
constexpr std::uint64_t kBoneBytes = 64ull * FrameConstants3D::kMaxBones;

// Fills 16 floats with the rows in sequence: the translation, at elements 12 to 14 of the matrix,
// lands at 3, 7 and 11 of the output.
void WriteTransposed(const Matrix4& m, float out[16]) {
  Matrix4 t;
  Matrix4::Transpose(m, &t);
  std::memcpy(out, t.m.data(), sizeof(float) * 16);
}

// Measures from the eye to the item's own origin, not to its bounds. It stays squared because the
// sort only compares values; SelectLodMesh3D takes the root itself.
float WorldDistanceSquared(const Matrix4& world, const float eye[3]) {
  const float origin[3] = {0, 0, 0};
  float p[3];
  TransformPointProjective(world, origin, p);
  const float dx = p[0] - eye[0], dy = p[1] - eye[1], dz = p[2] - eye[2];
  return dx * dx + dy * dy + dz * dz;
}

// Used when an item's material id is not found. DrawItem and PrepareFramePipelines both take it,
// so they arrive at the same pipeline for such an item.
Material3D DefaultMaterial3D() {
  Material3D m;
  m.roughness = 0.8f;
  return m;
}

}  // namespace

// Overwrites the whole output. A null `flags` leaves texFlags at its default, and `bones` is the
// count that was really uploaded, so 0 marks an item drawn without its palette.
void BuildObjectConstants3D(const DrawItem3D& item, const Material3D& material, const float flags[4], int bones,
                            ObjectConstants3D* out) {
  *out = ObjectConstants3D{};
  WriteTransposed(item.world, out->world);
  Matrix4 inverse;
  Matrix4::Inverse(item.world, &inverse);
  // The normal matrix is the inverse's transpose, written transposed.
  std::memcpy(out->normalMat, inverse.m.data(), sizeof(float) * 16);
  std::copy(material.baseColor, material.baseColor + 4, out->baseColor);
  out->matParams[0] = material.metallic;
  out->matParams[1] = material.roughness;
  out->matParams[2] = item.opacity;
  // Only alpha mode 1 carries a cutoff. DrawItem hands this value on to MeshSlot3D, where 0 lets
  // an opaque item take the cutoff-free pipeline.
  out->matParams[3] = material.alphaMode == 1 ? material.alphaCutoff : 0.0f;
  std::copy(material.emissive, material.emissive + 3, out->emissive);
  out->emissive[3] = material.unlit ? 1.0f : 0.0f;
  if (flags != nullptr) std::copy(flags, flags + 4, out->texFlags);
  out->skin[0] = static_cast<float>(bones);
  out->skin[1] = item.receivesShadow ? 1.0f : 0.0f;
  // DrawItem binds an instance buffer even for an item without instances; this flag tells the two
  // cases apart.
  out->skin[2] = item.instances != nullptr && item.instanceCount > 0 ? 1.0f : 0.0f;
}

// Starts a new list of items, dropping any left from a frame that was never ended. The lights are
// not touched, so they carry over until the next SetLights.
void Dx12Renderer3D::BeginFrame(const Camera3D& camera, const FrameSettings3D& settings) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_ready) return;
  m_camera = camera;
  m_settings = settings;
  m_opaque.clear();
  m_transparent.clear();
  m_frame_open = true;
}

// Sets a bit for each feature the whole frame can do without. With no shadows, fog on and a single
// light of type 0, the result is kMeshNoShadow3D | kMeshOneSun3D.
unsigned FrameMeshVariant3D(const FrameSettings3D& settings, const std::vector<Light3D>& lights, bool shadows) {
  unsigned variant = 0;
  if (!shadows) variant |= kMeshNoShadow3D;
  if (!settings.fog) variant |= kMeshNoFog3D;
  if (lights.size() == 1 && lights[0].type == 0) variant |= kMeshOneSun3D;
  return variant;
}

// Only adds bits to the frame's variant, never clears one. PrepareFramePipelines and DrawItem must
// both go through here, or the variants built ahead would not be the ones looked up while drawing.
unsigned ItemMeshVariant3D(unsigned frame_variant, const DrawItem3D& item, const Material3D& material,
                           const float flags[4]) {
  unsigned variant = frame_variant;
  // The flags hold 0 or 1 as floats, hence the test against a half; null counts as no textures.
  if (flags == nullptr || (flags[0] <= 0.5f && flags[1] <= 0.5f && flags[2] <= 0.5f && flags[3] <= 0.5f)) {
    variant |= kMeshNoTextures3D;
  }
  if (!item.receivesShadow || material.unlit) variant |= kMeshNoShadow3D;
  return variant;
}

// Replaces the whole set: disabled lights are skipped, enabled ones past the eighth are dropped,
// and a null pointer leaves none. The limit matches the eight entries EndFrame writes to the light
// constants.
void Dx12Renderer3D::SetLights(const Light3D* lights, int count) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lights.clear();
  for (int i = 0; lights != nullptr && i < count && m_lights.size() < 8; ++i) {
    if (lights[i].enabled) m_lights.push_back(lights[i]);
  }
}

// Queues the item for EndFrame and draws nothing yet. The bones and instances are read only there,
// so their contents must stay valid until then. An item whose base mesh is unknown is dropped
// here, even if its detail meshes exist.
void Dx12Renderer3D::Draw(const DrawItem3D& item) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_ready || !m_frame_open || !item.visible || m_meshes.find(item.mesh) == m_meshes.end()) return;
  const Material3D* material = FindMaterial(item.material);
  // Alpha mode 2 or an opacity under 0.999 sends the item to the sorted list. An unknown material
  // counts as not blended, so then the opacity alone decides.
  const bool blended = material != nullptr && material->alphaMode == 2;
  (blended || item.opacity < 0.999f ? m_transparent : m_opaque).push_back(item);
}

// Takes the next piece of the frame's ring slice, rounded up to 256 bytes so that offsets keep the
// alignment constant buffers need: 300 bytes use up 512. Null data reserves the space without
// writing. On failure neither the cursor nor `offset` changes.
bool Dx12Renderer3D::Upload(const void* data, std::uint64_t size, std::uint64_t* offset, bool item) {
  const std::uint64_t piece = (size + 255) / 256 * 256;
  // Items must stop short of the held bytes, which remain for the sky and post passes; those call
  // with `item` false and may go up to the real limit.
  const std::uint64_t limit = m_upload_limit - (item ? m_upload_held : 0);
  if (!m_upload || m_upload->Data() == nullptr || m_upload_cursor + piece > limit) return false;
  *offset = m_upload_cursor;
  if (data != nullptr) std::memcpy(m_upload->Data() + m_upload_cursor, data, size);
  m_upload_cursor += piece;
  return true;
}

// Writes one view into the frame's descriptor slice and gives its index, or -1. It does not look
// at m_descriptors_held, so it is for the frame's own passes, not for items.
int Dx12Renderer3D::FrameSrv(torvex::GpuTexture* texture) {
  if (!m_srv_heap || texture == nullptr || m_descriptor_cursor >= m_descriptor_limit) return -1;
  // The slot is used up even if writing the view fails, so callers that need neighbouring slots
  // compare the indexes they get.
  const std::uint32_t slot = m_descriptor_cursor++;
  return m_srv_heap->SetTextureView(slot, texture, GpuFormat::kUnknown) ? static_cast<int>(slot) : -1;
}

// Gives the first of four consecutive views and sets `flags` to 1 for each texture found. The
// caller passes flags of 0, and they stay 0 when the shared white table is returned. Without a
// heap, or without room even for the white table, the result is -1.
int Dx12Renderer3D::MaterialTable(int material_id, const Material3D& material, float flags[4]) {
  if (!m_srv_heap) return -1;
  // The items of one material share its table for the frame.
  const auto made = m_frame_tables.find(material_id);
  // The flags are kept with the table, because a later item of the same material skips the texture
  // lookup. FrameNeeds relies on this sharing when it counts four views per distinct material.
  if (made != m_frame_tables.end()) {
    std::copy(made->second.flags, made->second.flags + 4, flags);
    return made->second.table;
  }
  // Room must remain for the held descriptors after these four, otherwise the sky or a post pass
  // could find none.
  if (m_descriptor_cursor + 4 + m_descriptors_held <= m_descriptor_limit) {
    const std::int32_t ids[4] = {material.baseColorTexture, material.normalTexture,
                                 material.occlusionRoughnessMetallicTexture, material.emissiveTexture};
    const int table = static_cast<int>(m_descriptor_cursor);
    for (int k = 0; k < 4; ++k) {
      // An id of 0 or below means no texture, and so does an id the core cannot resolve; both get
      // the white view and keep a flag of 0.
      torvex::GpuTexture* texture = ids[k] > 0 && m_core != nullptr ? m_core->GetTextureResource(ids[k], nullptr, nullptr)
                                                                    : nullptr;
      if (texture != nullptr) flags[k] = 1;
      m_srv_heap->SetTextureView(m_descriptor_cursor + static_cast<std::uint32_t>(k),
                                 texture != nullptr ? texture : m_white.get(), GpuFormat::kUnknown);
    }
    m_descriptor_cursor += 4;
    FrameTable3D& entry = m_frame_tables[material_id];
    entry.table = table;
    std::copy(flags, flags + 4, entry.flags);
    return table;
  }
  // The shaders read the table even when the flags say no texture, so an
  // item past the slice still binds four valid views.
  if (m_white_table < 0) {
    // These four come out of m_descriptors_held, and are made at most once per frame because
    // EndFrame resets m_white_table. They must be neighbours, since a table is bound by its first
    // index alone.
    const int first = FrameSrv(m_white.get());
    bool consecutive = first >= 0;
    for (int k = 1; k < 4 && consecutive; ++k) consecutive = FrameSrv(m_white.get()) == first + k;
    if (consecutive) m_white_table = first;
  }
  return m_white_table;
}

// Prefers the first enabled type 0 light that casts shadows and otherwise falls back to the first
// enabled one of type 0, or -1. For a type 1 light, a non-casting type 0 and a casting type 0 the
// result is 2; if the last does not cast either, it is 1.
int FindShadowLight3D(const Light3D* lights, int count) {
  int first = -1;
  for (int i = 0; lights != nullptr && i < count; ++i) {
    if (!lights[i].enabled || lights[i].type != 0) continue;
    if (lights[i].castsShadow) return i;
    if (first < 0) first = i;
  }
  return first;
}

// Fits an orthographic box along the light around a point ahead of the camera's target. With a
// distance of 20 the centre lies 10 units past the target, the light's eye 40 units back from it,
// the box reaches 20 to each side and the depth runs from 0.1 to 80, which puts the centre near
// the middle.
Matrix4 BuildShadowViewProjection3D(const Camera3D& camera, const float direction[3], float distance, int map_size,
                                    bool zero_to_one) {
  float d[3];
  NormalizeVec3(d, direction);
  const float to_target[3] = {camera.target[0] - camera.eye[0], camera.target[1] - camera.eye[1],
                              camera.target[2] - camera.eye[2]};
  float f[3];
  NormalizeVec3(f, to_target);
  float centre[3], eye[3];
  for (int i = 0; i < 3; ++i) {
    centre[i] = camera.target[i] + f[i] * (distance * 0.5f);
    eye[i] = centre[i] - d[i] * (2 * distance);
  }
  const float up_y[3] = {0, 1, 0}, up_z[3] = {0, 0, 1};
  Matrix4 view, projection, m;
  // A light that is almost vertical would be parallel to the y axis, and the view would have no
  // usable sideways direction, so z serves as up there.
  Matrix4::LookAt(&view, eye, centre, std::fabs(d[1]) > 0.99f ? up_z : up_y);
  Matrix4::Orthographic(&projection, -distance, distance, -distance, distance, 0.1f, 4 * distance);
  // For a depth range of -1 to 1 the projected z becomes 2z - 1: 0 goes to -1, 0.5 to 0 and 1 to
  // 1.
  if (!zero_to_one) {
    Matrix4 to_signed;
    to_signed.At(2, 2) = 2;
    to_signed.At(2, 3) = -1;
    Matrix4 p;
    to_signed.Multiply(&p, projection);
    projection = p;
  }
  projection.Multiply(&m, view);
  // Whole texels: the map moves in steps of a texel as the camera moves.
  const float a = static_cast<float>(std::max(map_size, 1)) * 0.5f;
  // Where the world origin falls, in texels from the map's centre; clip space is two units wide,
  // so half the map size is one unit. With a map of 2048 and m[12] = 0.3, x is 307.2, it rounds to
  // 307 and the shift is -0.2 / 1024. The projection is orthographic, so one shift holds for the
  // whole scene.
  const float x = m.m[12] * a, y = m.m[13] * a;
  Matrix4 snap;
  snap.At(0, 3) = (std::round(x) - x) / a;
  snap.At(1, 3) = (std::round(y) - y) / a;
  Matrix4 snapped;
  snap.Multiply(&snapped, m);
  return snapped;
}

// EndFrame sizes its descriptor and upload reserve from this count, so the clamp also bounds the
// reserve. A request of 0 still blurs once.
int BloomBlurIterations3D(int requested) { return std::clamp(requested, 1, 6); }

// The names are in the order of the pass indexes that EndFrame hands to `pass_mark`, and have to
// be reordered together with them.
const char* PassName3D(int pass) {
  static constexpr const char* kNames[kPassCount3D] = {"shadow", "opaque", "sky", "transparent", "resolve", "post"};
  return pass >= 0 && pass < kPassCount3D ? kNames[pass] : "";
}

// Creates or drops the three query heaps as a set, since EndFrame times passes only when all three
// exist. Switching off succeeds in any state; switching on fails without a device or when a heap
// cannot be made.
bool Dx12Renderer3D::SetPassTiming(bool on) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Clearing the marks keeps EndFrame from reading new heaps before a frame has written to them.
  m_pass_written = {};
  m_last_passes_read = false;
  const auto drop = [this] {
    m_pass_times.reset();
    m_pass_stats.reset();
    m_pass_samples.reset();
  };
  if (!on || m_device == nullptr) {
    drop();
    return !on;
  }
  // Each heap has a section for each of the three frame slots. Times need one entry more than
  // there are passes, because a pass is the difference between two neighbouring stamps.
  if (GpuFailed(m_device->CreateQueryHeap(torvex::GpuQueryKind::kTimestamp, 3 * (kPassCount3D + 1), &m_pass_times)) ||
      GpuFailed(m_device->CreateQueryHeap(torvex::GpuQueryKind::kPipelineStatistics, 3 * kPassCount3D,
                                          &m_pass_stats)) ||
      GpuFailed(m_device->CreateQueryHeap(torvex::GpuQueryKind::kOcclusion, 3 * kPassCount3D, &m_pass_samples))) {
    drop();
    return false;
  }
  return true;
}

// Gives the figures of the last frame that was read back, which happens when its slot comes round
// again, so they lag behind the current frame. Until the first read it returns false and leaves
// `out` alone.
bool Dx12Renderer3D::LastPassTimes(PassTimes3D* out) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_last_passes_read) return false;
  *out = m_last_passes;
  return true;
}

// Tests the farthest level first, since the nearer threshold is also met at that range. With
// lod1Distance 10 and lod2Distance 30, a distance of 35 gives the second level, 15 the first and 5
// the base mesh. A level with mesh 0 or a distance of 0 is skipped.
int SelectLodMesh3D(const DrawItem3D& item, const float eye[3]) {
  if (item.lod1Mesh == 0 && item.lod2Mesh == 0) return item.mesh;
  const float d = std::sqrt(WorldDistanceSquared(item.world, eye));
  if (item.lod2Mesh != 0 && item.lod2Distance > 0 && d >= item.lod2Distance) return item.lod2Mesh;
  if (item.lod1Mesh != 0 && item.lod1Distance > 0 && d >= item.lod1Distance) return item.lod1Mesh;
  return item.mesh;
}

// Uploads what one item needs, binds it and draws it, in the shadow pass as well as the camera
// passes. False means the frame has no room left for object constants and the caller should stop
// its list; an item that is merely skipped returns true.
bool Dx12Renderer3D::DrawItem(torvex::GpuCommandList* list, const FrameContext3D& frame, const DrawItem3D& item,
                              bool transparent, bool shadow_pass) {
  // The camera's eye picks the level in the shadow pass too, so an item casts the shadow of the
  // same mesh that is seen.
  const Mesh3D* mesh = FindMesh(SelectLodMesh3D(item, m_camera.eye));
  if (mesh == nullptr) mesh = FindMesh(item.mesh);
  if (mesh == nullptr) return true;
  // An item without instances or bones gets the frame constants bound in those places, so both
  // root views point into the upload buffer; the skin values in the object constants say whether
  // they count.
  std::uint64_t instance_offset = frame.frameOffset, instance_size = 64;
  std::uint32_t instance_count = 1;
  if (item.instances != nullptr && item.instanceCount > 0) {
    Aabb3 bounds;
    std::copy(mesh->boundsMin, mesh->boundsMin + 3, bounds.min);
    std::copy(mesh->boundsMax, mesh->boundsMax + 3, bounds.max);
    std::vector<float> kept;
    for (int i = 0; i < item.instanceCount; ++i) {
      // Instanced items are passed over by the cull in EndFrame and tested here one by one, with
      // the item's world applied on top of the instance's matrix.
      if (frame.culling && bounds.IsValid()) {
        Matrix4 placed;
        item.world.Multiply(&placed, item.instances[i]);
        if (!AabbInFrustum(shadow_pass ? frame.shadowFrustum : frame.cameraFrustum, TransformAabb(bounds, placed))) {
          continue;
        }
      }
      float m[16];
      // The instance's own matrix is stored without the item's world, which goes to the shader
      // separately in the object constants.
      WriteTransposed(item.instances[i], m);
      kept.insert(kept.end(), m, m + 16);
    }
    // Leaving before the material table and the other uploads means a fully culled item uses up
    // nothing of the frame's slices.
    if (kept.empty()) return true;
    instance_size = kept.size() * sizeof(float);
    // Only this item is lost when its instances do not fit; a smaller one after it may still find
    // room, so the list goes on.
    if (!Upload(kept.data(), instance_size, &instance_offset, true)) return true;
    instance_count = static_cast<std::uint32_t>(kept.size() / 16);
  }
  const Material3D* found = FindMaterial(item.material);
  const Material3D material = found != nullptr ? *found : DefaultMaterial3D();
  // Material textures: four consecutive views, the white texture where none is.
  float flags[4] = {0, 0, 0, 0};
  // The shadow pass takes no descriptors, and its flags stay 0.
  const int table = shadow_pass ? -1 : MaterialTable(item.material, material, flags);
  std::uint64_t bone_offset = frame.frameOffset;
  int bone_count = 0;
  if (item.bones != nullptr && item.boneCount >= 1) {
    const int n = std::min(item.boneCount, FrameConstants3D::kMaxBones);
    // The palette has full size whatever the bone count, because the root view below covers
    // kBoneBytes. Bones past kMaxBones are cut off and unused entries are zero.
    std::vector<float> palette(static_cast<std::size_t>(FrameConstants3D::kMaxBones) * 16, 0.0f);
    for (int b = 0; b < n; ++b) WriteTransposed(item.bones[b], &palette[static_cast<std::size_t>(b) * 16]);
    // If the palette does not fit, the count stays 0 and the item is still drawn, without
    // skinning.
    if (Upload(palette.data(), kBoneBytes, &bone_offset, true)) bone_count = n;
  }
  ObjectConstants3D constants;
  BuildObjectConstants3D(item, material, flags, bone_count, &constants);
  std::uint64_t object_offset = 0;
  // This block has the same size for every item, so once it does not fit, none of the following
  // items could be drawn either.
  if (!Upload(&constants, sizeof constants, &object_offset, true)) return false;
  list->SetGraphicsRootConstantBufferView(kRootObject, m_upload.get(), object_offset, sizeof constants);
  if (table >= 0) list->SetGraphicsRootDescriptorTable(kRootMaterial, static_cast<std::uint32_t>(table));
  list->SetGraphicsRootConstantBufferView(kRootBones, m_upload.get(), bone_offset, kBoneBytes);
  list->SetGraphicsRootShaderResourceView(kRootInstances, m_upload.get(), instance_offset, instance_size);
  const std::size_t sides = material.doubleSided ? 1 : 0;
  // Slots 0 to 5 index m_mesh_pipelines; 6 and 7 mean the cutoff-free pipelines, kept in their own
  // array by side.
  const std::size_t slot =
      MeshSlot3D(transparent, frame.post, material, constants.matParams[3], m_opaque_plain_pipelines[sides] != nullptr);
  torvex::GpuPipelineState* pipeline = slot >= 6 ? m_opaque_plain_pipelines[sides].get() : m_mesh_pipelines[slot].get();
  if (shadow_pass) {
    pipeline = m_shadow_pipelines[sides].get();
  } else {
    if (slot >= 6) m_cutoff_free_draws += static_cast<int>(instance_count);
    // A variant is a specialised form of the slot's pipeline. When there is none, the general
    // pipeline chosen above is used.
    torvex::GpuPipelineState* variant =
        MeshVariantPipeline(ItemMeshVariant3D(frame.variant, item, material, flags), slot);
    if (variant != nullptr) pipeline = variant;
  }
  list->SetPipelineState(pipeline);
  list->SetVertexBuffer(mesh->vertices.get(), 0, sizeof(Vertex3D));
  list->SetIndexBuffer(mesh->indices.get(), 0, true);
  list->DrawIndexedInstanced(mesh->indexCount, instance_count, 0, 0, 0);
  // Counts instances rather than calls, and only for the camera passes, so shadow casters are not
  // counted twice.
  if (!shadow_pass) m_draw_count += static_cast<int>(instance_count);
  return true;
}

// Draws from the held reserve: one upload piece and two views. It leaves the post root signature
// and sampler heap bound, so the caller must restore the mesh state before drawing more items.
void Dx12Renderer3D::DrawSky(torvex::GpuCommandList* list, const Matrix4& view_projection) {
  if (!m_sky || !m_post_root) return;
  SkyConstants3D sc;
  Matrix4 inverse;
  Matrix4::Inverse(view_projection, &inverse);
  WriteTransposed(inverse, sc.invViewProj);
  std::copy(m_settings.skyTop, m_settings.skyTop + 3, sc.top);
  std::copy(m_settings.skyHorizon, m_settings.skyHorizon + 3, sc.horizon);
  std::copy(m_settings.skyBottom, m_settings.skyBottom + 3, sc.bottom);
  // The sky's sun is the light that would cast the shadow, also when shadows are switched off. Its
  // direction is negated to point from the scene towards the light.
  const int sun = FindShadowLight3D(m_lights.data(), static_cast<int>(m_lights.size()));
  if (m_settings.sunSize > 0 && sun >= 0) {
    float d[3];
    NormalizeVec3(d, m_lights[static_cast<std::size_t>(sun)].direction);
    for (int i = 0; i < 3; ++i) sc.sunDir[i] = -d[i];
    sc.sunDir[3] = m_settings.sunSize;
  }
  std::copy(m_settings.sunColor, m_settings.sunColor + 3, sc.sunColor);
  std::uint64_t offset = 0;
  if (!Upload(&sc, sizeof sc, &offset)) return;
  // The table of the post root signature has two views; the sky fills both with white, and they
  // must be neighbours.
  const int first = FrameSrv(m_white.get());
  const int second = FrameSrv(m_white.get());
  if (first < 0 || second != first + 1) return;
  list->SetDescriptorHeaps(m_srv_heap.get(), m_post_samplers.get());
  list->SetGraphicsRootSignature(m_post_root.get());
  list->SetPipelineState(m_sky.get());
  list->SetGraphicsRootConstantBufferView(kPostConstants, m_upload.get(), offset, sizeof sc);
  list->SetGraphicsRootDescriptorTable(kPostTextures, static_cast<std::uint32_t>(first));
  list->SetGraphicsRootDescriptorTable(kPostSampler, 0);
  list->Draw(3, 1);
}

// Runs one post pipeline over the whole target. The caller makes the transitions: the sources must
// be readable and the target in the render target state. If constants or views run out it returns
// before recording anything, and the target keeps its contents.
void Dx12Renderer3D::DrawFullscreenPass(torvex::GpuCommandList* list, const torvex::GpuPipelineState* pipeline,
                                        torvex::GpuTexture* source, torvex::GpuTexture* second,
                                        torvex::GpuTexture* target, int width, int height, const float texel[2],
                                        const float params[4]) {
  PostConstants3D pc;
  pc.texel[0] = texel[0];
  pc.texel[1] = texel[1];
  std::copy(params, params + 4, pc.params);
  std::uint64_t offset = 0;
  // EndFrame reserves 256 bytes and two views for each of these passes, so PostConstants3D must
  // not grow past 256 bytes without changing that reserve.
  if (!Upload(&pc, sizeof pc, &offset)) return;
  const int first = FrameSrv(source);
  const int other = FrameSrv(second != nullptr ? second : m_white.get());
  if (first < 0 || other != first + 1) return;
  list->SetRenderTarget(target);
  list->SetViewport(torvex::GpuViewport{0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1});
  list->SetScissor(torvex::GpuRect{0, 0, width, height});
  list->SetDescriptorHeaps(m_srv_heap.get(), m_post_samplers.get());
  list->SetGraphicsRootSignature(m_post_root.get());
  list->SetPipelineState(pipeline);
  list->SetGraphicsRootConstantBufferView(kPostConstants, m_upload.get(), offset, sizeof pc);
  list->SetGraphicsRootDescriptorTable(kPostTextures, static_cast<std::uint32_t>(first));
  list->SetGraphicsRootDescriptorTable(kPostSampler, 0);
  list->Draw(3, 1);
}

// Upper estimate of what the frame will take, made before culling. It has to mirror the uploads in
// DrawItem: any new one there must be added here, or the slots may be sized too small. It includes
// the held amounts, so those must be set first.
void Dx12Renderer3D::FrameNeeds(bool shadows, std::uint64_t* upload, std::uint32_t* descriptors) const {
  const auto piece = [](std::uint64_t size) { return (size + 255) / 256 * 256; };
  const auto item_bytes = [&](const DrawItem3D& item) {
    std::uint64_t bytes = piece(sizeof(ObjectConstants3D));
    if (item.bones != nullptr && item.boneCount >= 1) bytes += kBoneBytes;
    if (item.instances != nullptr && item.instanceCount > 0) {
      // Rounded as Upload does it: 10 instances are 640 bytes and take 768.
      bytes += piece(static_cast<std::uint64_t>(item.instanceCount) * 16 * sizeof(float));
    }
    return bytes;
  };
  std::uint64_t bytes = piece(sizeof(FrameConstants3D)) + piece(sizeof(LightConstants3D)) + m_upload_held;
  std::vector<int> materials;
  materials.reserve(m_opaque.size() + m_transparent.size());
  for (const DrawItem3D& item : m_opaque) {
    // An opaque caster goes through DrawItem in both the shadow and the main pass and uploads its
    // data each time. Transparent items are not drawn into the shadow map and count once.
    bytes += item_bytes(item) * (shadows && item.castsShadow ? 2 : 1);
    materials.push_back(item.material);
  }
  for (const DrawItem3D& item : m_transparent) {
    bytes += item_bytes(item);
    materials.push_back(item.material);
  }
  // std::unique only removes equal neighbours, so the ids must be sorted before distinct materials
  // can be counted.
  std::sort(materials.begin(), materials.end());
  const auto distinct = static_cast<std::uint64_t>(std::unique(materials.begin(), materials.end()) - materials.begin());
  *upload = bytes;
  *descriptors = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_descriptors_held + 4 * distinct, UINT32_MAX));
}

// Shared start of EndFrame and PrepareFramePipelines, both of which hold m_mutex when calling it.
// The frame is closed even when this returns false, so a new BeginFrame is needed before Draw
// accepts items again.
bool Dx12Renderer3D::CloseFrameForDrawing(int* shadow_light) {
  m_draw_count = 0;
  m_cutoff_free_draws = 0;
  const bool open = m_frame_open;
  m_frame_open = false;
  if (!m_ready || !open || m_device == nullptr || !m_output || !m_depth) return false;
  // A changed sample count means new render targets, and the GPU has to be idle first because
  // earlier frames may still use the old ones.
  if (PickSampleCount(m_settings.msaaSamples) != m_sample_count) {
    if (!WaitForGpuIdle() || !CreateRenderTargets()) return false;
  }
  *shadow_light = m_settings.shadows ? FindShadowLight3D(m_lights.data(), static_cast<int>(m_lights.size())) : -1;
  // The size is compared after clamping, so a request of 100 is held against 256. Whether a map
  // exists afterwards is left to the callers, which treat the frame as unshadowed without one.
  if (*shadow_light >= 0 && (!m_shadow_map || m_shadow_size != std::clamp(m_settings.shadowMapSize, 256, 8192))) {
    EnsureShadowMap(m_settings.shadowMapSize);
  }
  return true;
}

// Without multisampling and bloom the items are drawn straight into the output and no composite is
// needed.
bool Dx12Renderer3D::FrameUsesPost() const {
  const bool bloom = m_settings.bloom && m_post_available && m_bloom_a && m_bloom_b;
  return m_post_available && m_scene_color && (m_sample_count > 1 || bloom);
}

// Even slots are single-sided and odd ones double-sided: 0 and 1 opaque, 2 and 3 transparent
// without post, 4 and 5 transparent with post, 6 and 7 opaque without a cutoff. A transparent
// double-sided item in a post frame gives 2 * 2 + 1 = 5.
std::size_t MeshSlot3D(bool transparent, bool post, const Material3D& material, float cutoff, bool cutoff_free) {
  const std::size_t sides = material.doubleSided ? 1 : 0;
  if (!transparent && cutoff <= 0 && cutoff_free) return 6 + sides;
  return (transparent ? (post ? 2 : 1) : 0) * 2 + sides;
}

// Ends the open frame without drawing it and builds the pipeline variants its items would use. The
// items are discarded, so they must be submitted again to be seen. Returns how many of the wanted
// variants exist after the build; 0 also covers a frame that was not open or needed nothing.
int Dx12Renderer3D::PrepareFramePipelines() {
  std::lock_guard<std::mutex> lock(m_mutex);
  int shadow_light = -1;
  if (!CloseFrameForDrawing(&shadow_light)) return 0;
  const bool shadows = shadow_light >= 0 && m_shadow_map != nullptr;
  ReleaseFinishedUploads();
  const unsigned frame_variant = FrameMeshVariant3D(m_settings, m_lights, shadows);
  const bool post = FrameUsesPost();
  std::vector<std::pair<unsigned, std::size_t>> wanted;
  const auto want = [&](const DrawItem3D& item, bool transparent) {
    const Material3D* found = FindMaterial(item.material);
    const Material3D material = found != nullptr ? *found : DefaultMaterial3D();
    const std::int32_t ids[4] = {material.baseColorTexture, material.normalTexture,
                                 material.occlusionRoughnessMetallicTexture, material.emissiveTexture};
    float flags[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      // Finds the same flags as MaterialTable, but without taking descriptors from a frame slice.
      if (ids[k] > 0 && m_core != nullptr && m_core->GetTextureResource(ids[k], nullptr, nullptr) != nullptr) {
        flags[k] = 1;
      }
    }
    const float cutoff = material.alphaMode == 1 ? material.alphaCutoff : 0.0f;
    const std::size_t sides = material.doubleSided ? 1 : 0;
    const std::size_t slot = MeshSlot3D(transparent, post, material, cutoff, m_opaque_plain_pipelines[sides] != nullptr);
    const std::pair<unsigned, std::size_t> entry{ItemMeshVariant3D(frame_variant, item, material, flags), slot};
    // Items often share a variant and slot, so each pair is listed once.
    if (MeshVariantWanted(entry.first, entry.second) &&
        std::find(wanted.begin(), wanted.end(), entry) == wanted.end()) {
      wanted.push_back(entry);
    }
  };
  for (const DrawItem3D& item : m_opaque) want(item, false);
  for (const DrawItem3D& item : m_transparent) want(item, true);
  m_opaque.clear();
  m_transparent.clear();
  if (wanted.empty()) return 0;
  BuildMeshVariants(wanted);
  int built = 0;
  for (const auto& [variant, slot] : wanted) built += m_variants[variant].pipelines[slot] ? 1 : 0;
  return built;
}

// Records and submits the frame in one of three slots, each with its own command list, fence value
// and slices of the upload buffer and descriptor heap. The slot index moves on only after a
// successful submit, so a frame that stops early leaves the same slot for the next one.
void Dx12Renderer3D::EndFrame() {
  std::lock_guard<std::mutex> lock(m_mutex);
  int shadow_light = -1;
  if (!CloseFrameForDrawing(&shadow_light)) return;
  const bool shadows = shadow_light >= 0 && m_shadow_map != nullptr;
  // The slot's previous frame must be done before its list and ring
  // slices are reused: the frame waits for it, however long a heavy frame
  // keeps the device; only a lost device ends the frame here.
  const std::uint32_t k = m_frame_index;
  if (m_frame_fence[k] != 0 && !WaitForFence(m_frame_fence[k])) return;
  torvex::GpuCommandList* list = m_lists[k].get();
  const bool timing = m_pass_times != nullptr && m_pass_stats != nullptr && m_pass_samples != nullptr;
  if (timing && m_pass_written[k]) {
    // The slot's last frame is done: its passes can be read.
    std::vector<double> ns;
    std::vector<torvex::GpuPipelineStatistics> stats;
    std::vector<std::uint64_t> samples;
    if (m_pass_times->ReadTimestamps(k * (kPassCount3D + 1), kPassCount3D + 1, &ns) &&
        m_pass_stats->ReadStatistics(k * kPassCount3D, kPassCount3D, &stats) &&
        m_pass_samples->ReadCounts(k * kPassCount3D, kPassCount3D, &samples)) {
      for (int p = 0; p < kPassCount3D; ++p) {
        // Stamps p and p + 1 enclose pass p: 2,000,000 and 3,500,000 ns give 1.5 ms. A negative
        // difference is reported as 0.
        m_last_passes.ms[p] = std::max(0.0, ns[p + 1] - ns[p]) / 1e6;
        m_last_passes.fragments[p] = stats[p].fragment_invocations;
        m_last_passes.primitives[p] = stats[p].clipping_primitives;
        m_last_passes.samples[p] = samples[p];
      }
      m_last_passes_read = true;
    }
    m_pass_written[k] = false;
  }
  if (GpuFailed(list->Reset())) return;
  // With pass timing, each pass in turn (a pass the frame does not run
  // too): `pass_mark(p)` ends the pass before p (its statistics and its
  // time) and starts p; pass_mark(kPassCount3D) ends the last.
  auto pass_mark = [&](int pass) {
    if (!timing) return;
    const std::uint32_t at = static_cast<std::uint32_t>(pass);
    if (pass > 0) {
      // The entry that ends belongs to the pass before. For slot 1 and n passes, `pass_mark(2)`
      // ends entry n + 1, writes stamp n + 3 and begins entry n + 2.
      list->EndQuery(m_pass_samples.get(), k * kPassCount3D + at - 1);
      list->EndQuery(m_pass_stats.get(), k * kPassCount3D + at - 1);
    }
    list->WriteTimestamp(m_pass_times.get(), k * (kPassCount3D + 1) + at);
    if (pass < kPassCount3D) {
      list->BeginQuery(m_pass_stats.get(), k * kPassCount3D + at);
      list->BeginQuery(m_pass_samples.get(), k * kPassCount3D + at);
    }
  };
  if (timing) {
    // Only this slot's sections are reset, as frames in the other slots may still be writing
    // theirs.
    list->ResetQueries(m_pass_times.get(), k * (kPassCount3D + 1), kPassCount3D + 1);
    list->ResetQueries(m_pass_stats.get(), k * kPassCount3D, kPassCount3D);
    list->ResetQueries(m_pass_samples.get(), k * kPassCount3D, kPassCount3D);
  }
  const bool bloom = m_settings.bloom && m_post_available && m_bloom_a && m_bloom_b;
  const bool post = FrameUsesPost();
  // The items go to the multisampled target if there is one, else to the scene colour when a
  // composite follows, else directly to the output.
  torvex::GpuTexture* main = m_sample_count > 1 ? m_msaa_color.get() : post ? m_scene_color.get() : m_output.get();
  // Items take their views and constants only up to what the frame's own
  // passes still need after them, so however many items there are, the
  // sky and the post chain run and the output is this frame's picture.
  const bool sky = m_settings.sky && m_sky;
  const int blur_rounds = BloomBlurIterations3D(m_settings.bloomBlurPasses);
  // Bloom takes a bright pass, two passes per blur round and the composite, so three rounds make
  // 8; without bloom the composite is alone.
  const std::uint32_t post_passes = post ? (bloom ? 2 + 2 * static_cast<std::uint32_t>(blur_rounds) : 1) : 0;
  // Four views for the white table, one for the shadow map, two for the sky plus one to bind the
  // shadow map again after it, and two per post pass. With sky and 8 post passes that is 4 + 1 + 3
  // + 16 = 24 views, and 256 * 9 = 2304 bytes below. A new pass must be added to both sums.
  m_descriptors_held = 4 + 1 + (sky ? 2 + 1 : 0) + 2 * post_passes;
  m_upload_held = 256 * ((sky ? 1 : 0) + post_passes);
  // Last frame's tables lie in another slot's slice, so neither the white table nor the material
  // tables may be carried over.
  m_white_table = -1;
  m_frame_tables.clear();
  // The slots grow to hold every item of the frame, in both passes.
  std::uint64_t upload_need = 0;
  std::uint32_t descriptor_need = 0;
  FrameNeeds(shadows, &upload_need, &descriptor_need);
  // Comes before the cursors are set, because growing changes the size per slot. If it fails, the
  // frame goes on with the slots it has and leaves out items that do not fit; the message is
  // written once.
  if (!EnsureFrameSlots(upload_need, descriptor_need) && !m_slots_short_logged) {
    m_slots_short_logged = true;
    DebugOut("[Renderer3D] 1 フレームの枠に収まらない物は描かない（定数 " + std::to_string(upload_need) + " バイト / 絵の参照 " +
             std::to_string(descriptor_need) + "）\n");
  }
  // Each slot owns the range from k times the slice size up to the next slice, so writing here
  // cannot touch data of a frame still running in another slot.
  m_upload_cursor = k * m_upload_per_frame;
  m_upload_limit = m_upload_cursor + m_upload_per_frame;
  m_descriptor_cursor = k * m_descriptors_per_frame;
  m_descriptor_limit = m_descriptor_cursor + m_descriptors_per_frame;
  // The state the main target was left in at the end of a frame: resolve source when multisampled,
  // otherwise readable by shaders. The transitions in the resolve step must keep to this.
  const GpuState main_rest = m_sample_count > 1 ? GpuState::kResolveSource : GpuState::kShaderResource;

  Matrix4 view, projection, view_projection;
  Matrix4::LookAt(&view, m_camera.eye, m_camera.target, m_camera.up);
  m_camera.Projection(&projection, static_cast<float>(m_width) / static_cast<float>(m_height), true);
  projection.Multiply(&view_projection, view);
  FrameConstants3D fc;
  WriteTransposed(view_projection, fc.viewProj);
  std::copy(m_camera.eye, m_camera.eye + 3, fc.cameraPos);
  std::copy(m_settings.ambient, m_settings.ambient + 3, fc.ambient);
  fc.lightCount[0] = static_cast<float>(std::min<std::size_t>(m_lights.size(), 8));
  const float intensity = std::max(0.0f, m_settings.envIntensity);
  for (int i = 0; i < 3; ++i) {
    fc.envSky[i] = m_settings.envSky[i] * intensity;
    fc.envGround[i] = m_settings.envGround[i] * intensity;
  }
  fc.outFlags[0] = post ? 1.0f : 0.0f;
  Matrix4 light_view_projection;
  if (shadows) {
    const Light3D& light = m_lights[static_cast<std::size_t>(shadow_light)];
    light_view_projection = BuildShadowViewProjection3D(m_camera, light.direction, m_settings.shadowDistance,
                                                        m_settings.shadowMapSize, true);
    fc.shadowParams[0] = 1.0f;
    NormalizeVec3(fc.shadowLightDir, light.direction);
    // An index into the light constants, which are filled from m_lights in the same order; -1 says
    // that no light has a shadow.
    fc.shadowLightDir[3] = static_cast<float>(shadow_light);
  } else {
    fc.shadowLightDir[3] = -1.0f;
  }
  WriteTransposed(light_view_projection, fc.lightViewProj);
  fc.shadowParams[1] = 1.0f / static_cast<float>(std::max(1, m_settings.shadowMapSize));
  fc.shadowParams[2] = m_settings.shadowDepthBias;
  fc.shadowParams[3] = m_settings.shadowStrength;
  std::copy(m_settings.fogColor, m_settings.fogColor + 3, fc.fogColor);
  fc.fogColor[3] = m_settings.fog ? 1.0f : 0.0f;
  fc.fogParams[0] = m_settings.fogStart;
  // Keeps the fog range from being empty or reversed: a start of 10 with an end of 5 gives an end
  // of 10.01.
  fc.fogParams[1] = std::max(m_settings.fogEnd, m_settings.fogStart + 0.01f);
  LightConstants3D lc;
  for (std::size_t i = 0; i < m_lights.size() && i < 8; ++i) {
    const Light3D& l = m_lights[i];
    GpuLight3D& g = lc.lights[i];
    std::copy(l.position, l.position + 3, g.posType);
    g.posType[3] = static_cast<float>(l.type);
    NormalizeVec3(g.dirRange, l.direction);
    g.dirRange[3] = l.range;
    std::copy(l.color, l.color + 3, g.colorInt);
    g.colorInt[3] = l.intensity;
    g.cone[0] = l.innerCone;
    g.cone[1] = l.outerCone;
  }
  std::uint64_t frame_offset = 0, light_offset = 0;
  // These go first because each item relies on the frame offset. On failure the list is closed
  // again, since it must not be open when the next frame resets it.
  if (!Upload(&fc, sizeof fc, &frame_offset) || !Upload(&lc, sizeof lc, &light_offset)) {
    list->Close();
    return;
  }
  // Farthest first, so nearer items blend over those behind them. The order of items at equal
  // distance is not fixed, as std::sort is not stable.
  std::sort(m_transparent.begin(), m_transparent.end(), [this](const DrawItem3D& a, const DrawItem3D& b) {
    return WorldDistanceSquared(a.world, m_camera.eye) > WorldDistanceSquared(b.world, m_camera.eye);
  });
  FrameContext3D frame;
  Matrix4::FrustumPlanes(&frame.cameraFrustum, view_projection, true);
  Matrix4::FrustumPlanes(&frame.shadowFrustum, light_view_projection, true);
  frame.culling = m_settings.frustumCulling;
  frame.frameOffset = frame_offset;
  frame.post = post;
  frame.variant = FrameMeshVariant3D(m_settings, m_lights, shadows);

  // Called at the start and again after the sky, because setting another root signature discards
  // the root bindings made before.
  auto bind_mesh_state = [&] {
    list->SetDescriptorHeaps(m_srv_heap.get(), m_mesh_samplers.get());
    list->SetGraphicsRootSignature(m_mesh_root.get());
    list->SetGraphicsRootConstantBufferView(kRootFrame, m_upload.get(), frame_offset, sizeof fc);
    list->SetGraphicsRootConstantBufferView(kRootLights, m_upload.get(), light_offset, sizeof lc);
    list->SetGraphicsRootDescriptorTable(kRootSamplers, 0);
  };
  // Tests the base mesh's bounds even if a detail mesh is drawn later. Instanced items are never
  // culled as a whole here; DrawItem tests each instance.
  auto cull = [&](const FrustumPlanes& planes, const DrawItem3D& item, const Mesh3D& mesh) {
    if (!frame.culling || (item.instances != nullptr && item.instanceCount > 0)) return false;
    Aabb3 bounds;
    std::copy(mesh.boundsMin, mesh.boundsMin + 3, bounds.min);
    std::copy(mesh.boundsMax, mesh.boundsMax + 3, bounds.max);
    return IsAabbCulled(planes, bounds, item.world, item.bones != nullptr && item.boneCount > 0);
  };
  bind_mesh_state();
  pass_mark(kPassShadow3D);
  if (shadows) {
    // Before its first use as a texture the map is still in the depth write state, and a
    // transition from the readable state would be wrong; m_shadow_readable remembers which case
    // applies.
    if (m_shadow_readable) list->Transition(m_shadow_map.get(), GpuState::kShaderResource, GpuState::kDepthWrite);
    list->SetRenderTargets(nullptr, m_shadow_map.get());
    list->ClearDepthStencilView(m_shadow_map.get(), 1.0f);
    list->SetViewport(torvex::GpuViewport{0, 0, static_cast<float>(m_shadow_size), static_cast<float>(m_shadow_size), 0, 1});
    list->SetScissor(torvex::GpuRect{0, 0, m_shadow_size, m_shadow_size});
    for (const DrawItem3D& item : m_opaque) {
      const Mesh3D* mesh = FindMesh(item.mesh);
      if (!item.castsShadow || mesh == nullptr || cull(frame.shadowFrustum, item, *mesh)) continue;
      if (!DrawItem(list, frame, item, false, true)) break;
    }
    list->Transition(m_shadow_map.get(), GpuState::kDepthWrite, GpuState::kShaderResource);
    m_shadow_readable = true;
  }
  list->Transition(main, main_rest, GpuState::kRenderTarget);
  list->SetRenderTargets(main, m_depth.get());
  // With neither setting on, the items are drawn over whatever the target already held; the depth
  // is cleared in any case.
  if (m_settings.clearColorTarget || m_settings.sky) list->ClearRenderTarget(main, m_settings.clearColor);
  list->ClearDepthStencilView(m_depth.get(), 1.0f);
  list->SetViewport(torvex::GpuViewport{0, 0, static_cast<float>(m_width), static_cast<float>(m_height), 0, 1});
  list->SetScissor(torvex::GpuRect{0, 0, m_width, m_height});
  // Each call takes a new view, which is why the reserve counts one for the start and one for
  // after the sky. Without shadows m_far_depth is bound, so the shader's table still holds a valid
  // view.
  auto bind_shadow_view = [&] {
    const int view = FrameSrv(shadows && m_shadow_readable ? m_shadow_map.get() : m_far_depth.get());
    if (view >= 0) list->SetGraphicsRootDescriptorTable(kRootShadowMap, static_cast<std::uint32_t>(view));
  };
  bind_shadow_view();
  pass_mark(kPassOpaque3D);
  auto draw_list = [&](const std::vector<DrawItem3D>& items, bool transparent) {
    for (const DrawItem3D& item : items) {
      const Mesh3D* mesh = FindMesh(item.mesh);
      if (mesh == nullptr || cull(frame.cameraFrustum, item, *mesh)) continue;
      // Running out of room ends this list only; the sky and the passes after it work from the
      // held reserve.
      if (!DrawItem(list, frame, item, transparent, false)) break;
    }
  };
  draw_list(m_opaque, false);
  pass_mark(kPassSky3D);
  // The sky comes before the transparent items, which have to blend over it.
  if (sky) {
    DrawSky(list, view_projection);
    bind_mesh_state();
    bind_shadow_view();
  }
  pass_mark(kPassTransparent3D);
  draw_list(m_transparent, true);
  pass_mark(kPassResolve3D);

  if (m_sample_count > 1) {
    // With post the composite still has to read the resolved picture, so it goes to the scene
    // colour; otherwise the resolve itself writes the output.
    torvex::GpuTexture* resolved = post ? m_scene_color.get() : m_output.get();
    list->Transition(main, GpuState::kRenderTarget, GpuState::kResolveSource);
    list->Transition(resolved, GpuState::kShaderResource, GpuState::kResolveDest);
    list->ResolveSubresource(resolved, main);
    list->Transition(resolved, GpuState::kResolveDest, GpuState::kShaderResource);
  } else {
    list->Transition(main, GpuState::kRenderTarget, GpuState::kShaderResource);
  }
  pass_mark(kPassPost3D);
  if (post) {
    const float full_texel[2] = {1.0f / static_cast<float>(m_width), 1.0f / static_cast<float>(m_height)};
    if (bloom) {
      const float bloom_texel[2] = {1.0f / static_cast<float>(m_bloom_width),
                                    1.0f / static_cast<float>(m_bloom_height)};
      const float bright[4] = {m_settings.bloomThreshold, 0, 0, 0};
      list->Transition(m_bloom_a.get(), GpuState::kShaderResource, GpuState::kRenderTarget);
      DrawFullscreenPass(list, m_post_pipelines[0].get(), m_scene_color.get(), nullptr, m_bloom_a.get(), m_bloom_width,
                         m_bloom_height, full_texel, bright);
      list->Transition(m_bloom_a.get(), GpuState::kRenderTarget, GpuState::kShaderResource);
      // Each round blurs across from a to b and then down from b back to a, so the result is in
      // m_bloom_a after any number of rounds, where the composite reads it. The step grows from 1
      // by one per round, which widens the blur without more samples per pass.
      for (int i = 0; i < blur_rounds; ++i) {
        const float step = static_cast<float>(i + 1);
        const float across[4] = {0, 0, step, 0}, down[4] = {0, 0, 0, step};
        list->Transition(m_bloom_b.get(), GpuState::kShaderResource, GpuState::kRenderTarget);
        DrawFullscreenPass(list, m_post_pipelines[1].get(), m_bloom_a.get(), nullptr, m_bloom_b.get(), m_bloom_width,
                           m_bloom_height, bloom_texel, across);
        list->Transition(m_bloom_b.get(), GpuState::kRenderTarget, GpuState::kShaderResource);
        list->Transition(m_bloom_a.get(), GpuState::kShaderResource, GpuState::kRenderTarget);
        DrawFullscreenPass(list, m_post_pipelines[1].get(), m_bloom_b.get(), nullptr, m_bloom_a.get(), m_bloom_width,
                           m_bloom_height, bloom_texel, down);
        list->Transition(m_bloom_a.get(), GpuState::kRenderTarget, GpuState::kShaderResource);
      }
    }
    // The composite turns the premultiplied, resolved colour back into
    // straight colour; without bloom its second source is white at strength 0.
    const float composite[4] = {0, bloom ? m_settings.bloomIntensity : 0.0f, 0, 0};
    list->Transition(m_output.get(), GpuState::kShaderResource, GpuState::kRenderTarget);
    DrawFullscreenPass(list, m_post_pipelines[2].get(), m_scene_color.get(), bloom ? m_bloom_a.get() : nullptr,
                       m_output.get(), m_width, m_height, full_texel, composite);
    // The output ends in the shader resource state on every path, which is the state the next
    // frame's transitions start from.
    list->Transition(m_output.get(), GpuState::kRenderTarget, GpuState::kShaderResource);
  }
  pass_mark(kPassCount3D);
  if (GpuFailed(list->Close())) return;
  torvex::GpuCommandList* lists[] = {list};
  if (GpuFailed(m_device->ExecuteCommandLists(lists, 1))) return;
  ++m_fence_value;
  // The next frame to use this slot waits for this value before it resets the list and overwrites
  // the slices.
  if (!GpuFailed(m_device->Signal(m_fence.get(), m_fence_value))) m_frame_fence[k] = m_fence_value;
  m_pass_written[k] = timing;
  // Three slots in turn, 0, 1, 2 and back to 0; the query heaps in SetPassTiming are sized for the
  // same three.
  m_frame_index = (k + 1) % 3;
}

}  // namespace vk3d
