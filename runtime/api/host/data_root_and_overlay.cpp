/*
 * Points file lookup at another data root or overlay folder on a script's request. A changed
 * overlay goes to the stored setting and the storage resolver first; then the sound path cache,
 * the title preload and the loaded pictures are renewed against it. An unchanged overlay skips all
 * of that.
 */
#include "runtime/api/host/data_root_and_overlay.h"

#include <chrono>

#include "runtime/api/api_host_settings.h"
#include "runtime/media/media_folders.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/screens/screen_definitions.h"
#include "runtime/api/host/title_preload.h"
#include "runtime/core/debug_log.h"
#include "runtime/storage/data_root.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/text/name_box.h"

namespace torvex {
namespace {

// Gives equal folders one spelling so that they compare equal: "\data\en\" becomes "data/en", and
// a path of slashes alone becomes empty.
std::string Normalised(std::string path) {
  for (char& ch : path) {
    if (ch == '\\') ch = '/';
  }
  while (!path.empty() && path.back() == '/') path.pop_back();
  const std::size_t first = path.find_first_not_of('/');
  return first == std::string::npos ? std::string() : path.substr(first);
}

}  // namespace

bool SetDataRootFromScript(const std::string& path) {
  std::string root = path;
  while (!root.empty() && (root.back() == '/' || root.back() == '\\')) root.pop_back();
  // Mounting comes before the stored root changes, so a failed mount leaves the stored root as it
  // was. The test finds ".." anywhere, so a name like "a..b" is refused too.
  if (root.find("..") != std::string::npos || !MountDataRoot(root)) return false;
  SetDataRoot(root);
  DebugLog(root.empty() ? std::string("[DataRoot] cleared (using exe directory)\n")
                        : "[DataRoot] set to \"" + root + "\"\n");
  return true;
}

bool SetOverlayFolder(const std::string& path) {
  const std::string wanted = Normalised(path);
  if (wanted.find("..") != std::string::npos) return false;
  if (wanted == Normalised(GetOverlayDir())) return true;
  SetOverlayDirSetting(wanted);
  StorageResolver::Instance().SetOverlayDir(wanted);
  ClearSoundPathCache();
  StartTitlePreloadGeneration();
  DebugLog("[多言語] 上書きフォルダ = " + wanted + "\n");
  // Has to follow the folder change above, because the title's button pictures are loaded again
  // during this call.
  RefreshImagesForLanguage();
  return true;
}

void RefreshImagesForLanguage() {
  const auto begin = std::chrono::steady_clock::now();
  ClearUiTextureCache();
  ForgetScreenUiTextures();
  TitleState& title = GetTitleState();
  const std::size_t count = title.textures.size();
  title.textures.clear();
  for (std::size_t i = 0; i < title.buttons.size(); ++i) LoadButtonTextures(static_cast<int>(i), true);
  ReloadMessageWindowImages();
  // The bar loads its pictures outside the cache cleared above.
  ReloadMenuBarTextures(MenuBarTexturesWere::kStale);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  DebugLog("[多言語] 絵の控えを見直し: 画面の絵 " + std::to_string(count) + " 枚を読み直しへ（汎用の画面 0 枚・" +
           std::to_string(ms) + "ms）\n");
}

}  // namespace torvex
