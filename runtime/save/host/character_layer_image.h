// Who is on a character layer, for the backlog entry of each line.
#pragma once

#include <string>

namespace torvex {

/// Clears both outputs; for a layer that is shown and not fading out, sets
/// the character's name and its current image. True when the image is not
/// empty; false for a layer outside 0..9.
bool GetCharacterLayerImage(int layer, std::string* name, std::string* image);

}  // namespace torvex
