#include "runtime/save/host/character_layer_image.h"

#include "runtime/api/host/host_screen.h"

namespace torvex {

bool GetCharacterLayerImage(int layer, std::string* name, std::string* image) {
  name->clear();
  image->clear();
  if (layer < 0 || layer >= kCharacterLayerCount) return false;
  const CharacterSlot& slot = GetHostScreen().characters[static_cast<std::size_t>(layer)];
  if (!slot.shown || slot.fading == 2) return false;
  *name = slot.id;
  *image = slot.spec;
  return !image->empty();
}

}  // namespace torvex
