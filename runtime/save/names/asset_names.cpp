/*
 * Screens asset name lists from saved data, leaving piece checks to IsRelativePathParts.
 */
#include "runtime/save/names/asset_names.h"

#include "runtime/storage/path_forms.h"

namespace torvex {

bool IsUsableAssetNameList(std::string_view text, int mode) {
  return text.empty() || IsRelativePathParts(text, mode, 16);
}

}  // namespace torvex
