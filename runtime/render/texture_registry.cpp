#include "runtime/render/texture_registry.h"

#include <mutex>

namespace torvex {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<int, TrackedTexture> textures;
};

Registry& GetRegistry() {
  static Registry s_registry;
  return s_registry;
}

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

}  // namespace torvex
