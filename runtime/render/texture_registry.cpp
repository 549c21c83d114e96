/*
 * Keeps a locked map of texture ids with name and size, and apart from it an unlocked list of
 * textures whose release must wait. Queueing stamps an entry with the presented-frame count and
 * device generation, then flushes; a flush compares both stamps with the current values to keep,
 * release or drop the entry.
 */
#include "runtime/render/texture_registry.h"

#include <mutex>
#include <utility>

#include "runtime/render/frame_composition.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxWaitingReleases = 64;

struct Registry {
  std::mutex mutex;
  std::map<int, TrackedTexture> textures;
};

Registry& GetRegistry() {
  static Registry s_registry;
  return s_registry;
}

std::function<std::uint32_t()>& PresentedFrameSource() {
  static std::function<std::uint32_t()> s_source;
  return s_source;
}

// With no source installed the count stays 0, no entry ages, and only the overflow rule in
// FlushTextureReleases releases anything.
std::uint32_t PresentedFrames() { return PresentedFrameSource() ? PresentedFrameSource()() : 0; }

}  // namespace

void TrackTextureResource(int id, std::string_view name, int width, int height) {
  if (id <= 0) return;
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.textures[id] = TrackedTexture{std::string(name), width, height};
}

void UntrackTextureResource(int id) {
  if (id <= 0) return;
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.textures.erase(id);
}

std::map<int, TrackedTexture> GetTrackedTextures() {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.textures;
}

void SetPresentedFrameSource(std::function<std::uint32_t()> source) { PresentedFrameSource() = std::move(source); }

TextureReleaseQueue& GetTextureReleaseQueue() {
  static TextureReleaseQueue s_queue;
  return s_queue;
}

void QueueTextureRelease(int id) {
  if (id == 0) return;
  GetTextureReleaseQueue().push_back(
      TextureReleaseEntry{id, PresentedFrames(), GetComposedFrameTarget().GetDeviceGeneration()});
  FlushTextureReleases();
}

void FlushTextureReleases() {
  TextureReleaseQueue& queue = GetTextureReleaseQueue();
  if (queue.empty()) return;
  ComposedFrameTarget& target = GetComposedFrameTarget();
  const std::uint32_t frame = PresentedFrames();
  const std::uint32_t generation = target.GetDeviceGeneration();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const TextureReleaseEntry& e = queue[i];
    if (e.deviceGeneration != generation) continue;
    // Entries still waiting are those kept so far plus those not yet visited.
    const std::size_t waiting = kept + (queue.size() - i);
    // Unsigned subtraction survives a counter wrap: queued at 0xFFFFFFFF and seen at 1 gives an
    // age of 2. With 65 young entries the first sees 65 waiting and is released, the second sees
    // 64 and stays.
    if (static_cast<std::uint32_t>(frame - e.frame) >= 2 || waiting > kMaxWaitingReleases) {
      target.ReleaseTexture(e.id);  // negative ids are ignored there
      continue;
    }
    // Survivors move down in place, keeping queue order; kept never passes i, so no unvisited
    // entry is overwritten.
    queue[kept++] = e;
  }
  queue.resize(kept);
}

void DropTextureReleases() { GetTextureReleaseQueue().clear(); }

}  // namespace torvex
