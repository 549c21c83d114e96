#include "runtime/screens/character_state.h"

namespace torvex {

CharacterTransformArray& GetCharacterTransforms() {
  static CharacterTransformArray transforms;
  return transforms;
}

void ResetCharacterTransform(int layer) {
  if (layer < 0 || layer >= kCharacterTransformCount) return;
  GetCharacterTransforms()[static_cast<std::size_t>(layer)] = CharacterTransform{};
}

SpeakerFocusState& GetSpeakerFocus() {
  static SpeakerFocusState state;
  return state;
}

}  // namespace torvex
