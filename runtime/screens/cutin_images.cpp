/*
 * Builds a list of candidate paths, the bare name first and then one per configured folder, and
 * returns the first that both resolves in storage and loads as a texture. A candidate that fails
 * either step just passes the search on to the next.
 */
#include "runtime/screens/cutin_images.h"

#include <array>
#include <string_view>
#include <vector>

#include "runtime/api/host/host_images.h"
#include "runtime/core/diag_log.h"
#include "runtime/media/media_folders.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

// The folder settings a cut-in picture is looked for in, after its own name:
// the stands, the backgrounds, the event pictures and the images.
constexpr std::array<std::string_view, 4> kCutinFolderKinds = {"stand", "bgimage", "eventcg", "image"};

}  // namespace

int LoadCutinImage(const std::string& name, int* width, int* height) {
  *width = *height = 0;
  if (name.empty()) return 0;
  std::vector<std::string> candidates{name};
  for (const std::string_view kind : kCutinFolderKinds) {
    const std::string folder = GetFolder(kind);
    if (!folder.empty()) candidates.push_back(folder + "/" + name);
  }
  const std::string& extension = GetExtensionOfKind("image");
  StorageResolver& resolver = StorageResolver::Instance();
  for (const std::string& candidate : candidates) {
    // The extension is added only to a candidate without a dot: with "png", "face" is checked as
    // "face.png", while "face.jpg" stays as it is.
    const std::string key =
        candidate.find('.') != std::string::npos || extension.empty() ? candidate : candidate + "." + extension;
    std::string resolved;
    if (!resolver.ResolvePath(key, &resolved)) continue;
    HostTexture texture;
    // The loader gets the candidate itself; the key and the resolved path serve only to test that
    // the picture exists.
    if (LoadImageTexture(candidate, &texture) && texture.id > 0) {
      *width = texture.width;
      *height = texture.height;
      return texture.id;
    }
  }
  DiagLog::Write("[カットイン] 絵が見つからない: " + name);
  return 0;
}

}  // namespace torvex
