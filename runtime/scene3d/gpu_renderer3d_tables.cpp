// The 3D renderer's tables: meshes in upload memory with their bounds,
// materials as plain records, and the textures it uploads itself with
// their mip chains built on the CPU.
#include <algorithm>
#include <cstring>

#include "runtime/render/render_core.h"
#include "runtime/scene3d/gpu_renderer3d.h"

namespace vk3d {

using torvex::GpuFailed;
using torvex::GpuFormat;
using torvex::GpuState;

// Keeps the renderer's meshes, materials and textures in tables under integer ids, with 0 meaning
// failure. The public create, update and destroy calls take m_mutex, while the Find methods and
// ReleaseFinishedUploads do not and count on their caller for it. CreateTexture sends pixels
// through the mip builder into an upload buffer, queues the copy and keeps the buffer until the
// fence passes it. Destroying a mesh or texture waits for the GPU first, since queued work may
// still read it.
int MipLevelCount3D(int width, int height) {
  if (width < 1 || height < 1) return 0;
  int levels = 1;
  while (width > 1 || height > 1) {
    // Halves are rounded up, as in BuildMipChain3D, and the two must agree: 5x3 goes to 3x2, 2x1
    // and 1x1, which makes 4 levels.
    width = (width + 1) / 2;
    height = (height + 1) / 2;
    ++levels;
  }
  return levels;
}

// Returns the levels from full size downwards as tightly packed 4-byte pixels, or an empty chain
// for unusable input. The stride is in bytes and may exceed width * 4; the row copy drops the
// padding. The chain ends early at 1x1, so it can be shorter than asked for.
std::vector<MipLevel3D> BuildMipChain3D(const std::uint8_t* pixels, int width, int height, int stride, int levels) {
  std::vector<MipLevel3D> chain;
  if (pixels == nullptr || width < 1 || height < 1 || stride < width * 4 || levels < 1) return chain;
  MipLevel3D top;
  top.width = width;
  top.height = height;
  top.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    std::memcpy(&top.pixels[static_cast<std::size_t>(y) * width * 4], pixels + static_cast<std::size_t>(y) * stride,
                static_cast<std::size_t>(width) * 4);
  }
  chain.push_back(std::move(top));
  while (static_cast<int>(chain.size()) < levels) {
    // This reference points into chain and is invalid after the push_back at the end of the pass,
    // so it is taken anew each time round.
    const MipLevel3D& src = chain.back();
    if (src.width == 1 && src.height == 1) break;
    MipLevel3D next;
    next.width = (src.width + 1) / 2;
    next.height = (src.height + 1) / 2;
    next.pixels.resize(static_cast<std::size_t>(next.width) * next.height * 4);
    auto at = [&src](int x, int y, int c) {
      // Clamping repeats the last column or row for odd sizes: from width 5 the next level has 3
      // pixels, and its last one reads columns 4 and 5, where 5 becomes 4.
      x = std::min(x, src.width - 1);
      y = std::min(y, src.height - 1);
      return static_cast<int>(src.pixels[(static_cast<std::size_t>(y) * src.width + x) * 4 + c]);
    };
    for (int y = 0; y < next.height; ++y) {
      for (int x = 0; x < next.width; ++x) {
        for (int c = 0; c < 4; ++c) {
          const int sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                          at(2 * x + 1, 2 * y + 1, c);
          // Adding 2 rounds to the nearest instead of down: 10, 11, 11 and 11 sum to 43, and 45 /
          // 4 gives 11, where 43 / 4 would give 10.
          next.pixels[(static_cast<std::size_t>(y) * next.width + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
        }
      }
    }
    chain.push_back(std::move(next));
  }
  return chain;
}

// Copies the vertices and 32-bit indices into upload buffers, so the caller's data is free once
// this returns. The id is taken only after all steps succeeded; a failure returns 0 and leaves the
// table as it was.
int Dx12Renderer3D::CreateMesh(const MeshData3D& data) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_ready || m_device == nullptr || data.vertices.empty() || data.indices.empty()) return 0;
  Mesh3D mesh;
  const std::uint64_t vertex_bytes = data.vertices.size() * sizeof(Vertex3D);
  const std::uint64_t index_bytes = data.indices.size() * sizeof(std::uint32_t);
  if (GpuFailed(m_device->CreateBuffer(torvex::GpuBufferKind::kUpload, vertex_bytes, &mesh.vertices)) ||
      GpuFailed(m_device->CreateBuffer(torvex::GpuBufferKind::kUpload, index_bytes, &mesh.indices)) ||
      mesh.vertices->Data() == nullptr || mesh.indices->Data() == nullptr) {
    return 0;
  }
  std::memcpy(mesh.vertices->Data(), data.vertices.data(), vertex_bytes);
  std::memcpy(mesh.indices->Data(), data.indices.data(), index_bytes);
  mesh.indexCount = static_cast<std::uint32_t>(data.indices.size());
  bool all_zero = true;
  for (int i = 0; i < 3; ++i) all_zero = all_zero && data.boundsMin[i] == 0 && data.boundsMax[i] == 0;
  // Bounds that are all zero, or whose x range is reversed, count as not given and are computed
  // from the vertex positions. A flat box such as (0,0,0) to (2,0,2) is kept as it is.
  if (data.boundsMax[0] >= data.boundsMin[0] && !all_zero) {
    std::copy(data.boundsMin, data.boundsMin + 3, mesh.boundsMin);
    std::copy(data.boundsMax, data.boundsMax + 3, mesh.boundsMax);
  } else {
    Aabb3 box;
    for (const Vertex3D& v : data.vertices) box.Expand(v.position);
    std::copy(box.min, box.min + 3, mesh.boundsMin);
    std::copy(box.max, box.max + 3, mesh.boundsMax);
  }
  const int id = m_next_mesh++;
  m_meshes[id] = std::move(mesh);
  return id;
}

void Dx12Renderer3D::DestroyMesh(int id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_meshes.find(id);
  if (it == m_meshes.end()) return;
  // The GPU may still read the buffers in a frame in flight (on a lost
  // device the GPU layer keeps them until the device goes).
  WaitForGpuIdle();
  m_meshes.erase(it);
}

int Dx12Renderer3D::CreateMaterial(const Material3D& material) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Materials hold no GPU buffers here, so making, changing or erasing one needs no wait for the
  // GPU. An unknown id is ignored by the two methods below.
  const int id = m_next_material++;
  m_materials[id] = material;
  return id;
}

void Dx12Renderer3D::UpdateMaterial(int id, const Material3D& material) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_materials.find(id);
  if (it != m_materials.end()) it->second = material;
}

void Dx12Renderer3D::DestroyMaterial(int id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_materials.erase(id);
}

// Empties the mesh and material tables and the two draw lists, but leaves the textures alone, as
// their ids come from the core.
void Dx12Renderer3D::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_device != nullptr && !m_meshes.empty()) WaitForGpuIdle();
  m_meshes.clear();
  m_materials.clear();
  // Numbering starts again at 1, so an id kept from before the call may come to name a different
  // mesh or material.
  m_next_mesh = m_next_material = 1;
  m_opaque.clear();
  m_transparent.clear();
}

// Takes no lock, so the caller has to hold m_mutex for the call and for as long as it uses the
// pointer, which is dead once the entry is erased. FindMaterial works the same way.
const Mesh3D* Dx12Renderer3D::FindMesh(int id) const {
  auto it = m_meshes.find(id);
  return it == m_meshes.end() ? nullptr : &it->second;
}

const Material3D* Dx12Renderer3D::FindMaterial(int id) const {
  auto it = m_materials.find(id);
  return it == m_materials.end() ? nullptr : &it->second;
}

int Dx12Renderer3D::CreateTexture(const std::uint8_t* pixels, int width, int height, int stride, bool mipmaps) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_ready || m_device == nullptr || m_core == nullptr || pixels == nullptr || width < 1 || height < 1 ||
      stride < width * 4) {
    return 0;
  }
  const int levels = mipmaps ? MipLevelCount3D(width, height) : 1;
  const std::vector<MipLevel3D> chain = BuildMipChain3D(pixels, width, height, stride, levels);
  torvex::GpuTextureDesc d;
  d.width = static_cast<std::uint32_t>(width);
  d.height = static_cast<std::uint32_t>(height);
  d.format = GpuFormat::kB8G8R8A8Unorm;
  d.initial_state = GpuState::kCopyDest;
  d.mip_levels = static_cast<std::uint32_t>(levels);
  torvex::GpuTexturePtr texture;
  if (GpuFailed(m_device->CreateTexture(d, &texture)) || !texture) return 0;
  // Earlier uploads that the GPU has finished are freed here, before another buffer is added.
  ReleaseFinishedUploads();
  // The copy goes on the queue behind the frames already there (the 2D
  // frame the device may still be drawing included) and nothing waits for
  // it: every frame that can sample the texture is submitted after it. Each
  // level takes the top-left part of its picture that fits it.
  const std::uint32_t count = std::min(static_cast<std::uint32_t>(chain.size()), texture->MipLevels());
  std::vector<torvex::GpuFootprint> placed(count);
  std::uint64_t total = 0;
  for (std::uint32_t level = 0; level < count; ++level) {
    // The chain rounds sizes up while the texture's levels round down: for 5x3, level 1 is a 3x2
    // picture but a 2x1 texture level, so 2x1 is copied.
    const auto w = std::min(static_cast<std::uint32_t>(chain[level].width), std::max(1u, d.width >> level));
    const auto h = std::min(static_cast<std::uint32_t>(chain[level].height), std::max(1u, d.height >> level));
    placed[level] = torvex::GetCopyableFootprint(w, h, d.format);
    // Each level's offset is rounded up to a multiple of 512, the placement alignment Direct3D 12
    // asks for: a total of 700 becomes 1024, and 1024 stays as it is.
    placed[level].offset = (total + 511) / 512 * 512;
    total = placed[level].offset + placed[level].total;
  }
  UploadInFlight3D upload;
  if (total == 0 || GpuFailed(m_device->CreateBuffer(torvex::GpuBufferKind::kUpload, total, &upload.buffer)) ||
      !upload.buffer || upload.buffer->Data() == nullptr ||
      GpuFailed(m_device->CreateCommandList(&upload.list)) || GpuFailed(upload.list->Reset())) {
    return 0;
  }
  for (std::uint32_t level = 0; level < count; ++level) {
    const torvex::GpuFootprint& fp = placed[level];
    const MipLevel3D& picture = chain[level];
    // Rows go one at a time because the two sides step differently: the buffer by row_pitch, the
    // picture by its own width * 4, which may be more than the row_size taken.
    for (std::uint32_t y = 0; y < fp.rows; ++y) {
      std::memcpy(upload.buffer->Data() + fp.offset + static_cast<std::size_t>(fp.row_pitch) * y,
                  picture.pixels.data() + static_cast<std::size_t>(y) * picture.width * 4, fp.row_size);
    }
    upload.list->CopyBufferToTexture(texture.get(), upload.buffer.get(), fp.offset, fp.row_pitch, nullptr, level);
  }
  upload.list->Transition(texture.get(), GpuState::kCopyDest, GpuState::kShaderResource);
  torvex::GpuCommandList* lists[] = {upload.list.get()};
  if (m_gpu_lost || GpuFailed(upload.list->Close()) || GpuFailed(m_device->ExecuteCommandLists(lists, 1))) return 0;
  ++m_fence_value;
  if (GpuFailed(m_device->Signal(m_fence.get(), m_fence_value))) {
    m_device->WaitIdle();  // no fence to release the list and the pixels by: the copy ends first
  } else {
    // The buffer and the command list must live until the GPU has passed this fence value, so
    // ownership moves to the in-flight list.
    upload.fence = m_fence_value;
    m_uploads_in_flight.push_back(std::move(upload));
  }
  const int id = m_core->RegisterTexture(texture, width, height);
  if (id == 0) return 0;
  m_textures[id] = std::move(texture);
  return id;
}

void Dx12Renderer3D::ReleaseFinishedUploads() {
  if (m_uploads_in_flight.empty() || !m_fence) return;
  const std::uint64_t done = m_fence->GetCompletedValue();
  // The fence value only grows, so with 7 completed the uploads marked 7 or lower go and the one
  // marked 8 stays.
  std::erase_if(m_uploads_in_flight, [done](const UploadInFlight3D& u) { return u.fence <= done; });
}

// Returns false for an id that CreateTexture did not hand out, before any wait. Otherwise the GPU
// finishes first, then the core gives up the id, and the table's own hold on the texture goes
// last.
bool Dx12Renderer3D::DestroyTexture(int id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_textures.find(id);
  if (it == m_textures.end()) return false;
  if (m_device != nullptr) WaitForGpuIdle();
  if (m_core != nullptr) m_core->ReleaseTexture(id);
  m_textures.erase(it);
  return true;
}

}  // namespace vk3d
