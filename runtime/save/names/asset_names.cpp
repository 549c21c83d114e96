#include "runtime/save/names/asset_names.h"

#include "runtime/storage/path_forms.h"

namespace torvex {

bool IsUsableAssetNameList(std::string_view text, int mode) {
  if (text.empty()) return true;
  int pieces = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '|' && text[i] != '+') continue;
    if (++pieces > 16) return false;
    std::string_view piece = text.substr(start, i - start);
    if (piece.starts_with("@stand/")) piece.remove_prefix(7);
    if (!IsRelativePathForm(piece, mode)) return false;
    start = i + 1;
  }
  return true;
}

}  // namespace torvex
