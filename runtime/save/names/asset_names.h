// Checks of asset names read back from saved data.
#pragma once

#include <string_view>

namespace torvex {

/// True when the text, split at every '|' or '+', has at most 16 pieces and
/// each piece, after one leading "@stand/", is a relative path form of the
/// given mode; an empty text passes.
bool IsUsableAssetNameList(std::string_view text, int mode);

}  // namespace torvex
