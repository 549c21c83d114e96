// The registry of shown textures: id -> source name and size, for the
// texture listings of the debug tools.
#pragma once

#include <map>
#include <string>
#include <string_view>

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

}  // namespace torvex
