// The registry of shown textures (id -> source name and size, for the
// texture listings of the debug tools) and the deferred release queue of
// textures that frames still in flight may draw. The registry has its own
// lock; the queue is main-thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

struct TrackedTexture {
  std::string name;
  int width = 0;
  int height = 0;
};

/// Records (or replaces) a texture; ids of 0 or less are ignored.
void TrackTextureResource(int id, std::string_view name, int width, int height);
/// Forgets a texture; ids of 0 or less are ignored.
void UntrackTextureResource(int id);
/// A copy of the registry, ordered by id.
std::map<int, TrackedTexture> GetTrackedTextures();

/// A texture waiting for its release: the presented-frame count and the
/// device generation when it was queued.
struct TextureReleaseEntry {
  std::int32_t id = 0;
  std::uint32_t frame = 0;
  std::uint32_t deviceGeneration = 0;
};
using TextureReleaseQueue = std::vector<TextureReleaseEntry>;
/// The process-wide queue, in queue order.
TextureReleaseQueue& GetTextureReleaseQueue();

/// Where the queue reads the count of presented frames (the run loop's,
/// installed at start-up); null counts 0.
void SetPresentedFrameSource(std::function<std::uint32_t()> source);

/// Queues a texture the caller has already untracked; id 0 is ignored. Runs
/// FlushTextureReleases.
void QueueTextureRelease(int id);
/// Releases each queued texture once two frames were presented after it was
/// queued, and the oldest young ones while more than 64 wait; entries of an
/// older device generation are dropped without a release (their ids died
/// with the device).
void FlushTextureReleases();
/// Forgets every queued entry without releasing it (device recovery).
void DropTextureReleases();

}  // namespace torvex
