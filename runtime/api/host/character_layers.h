// Characters on the 10 character layers, the event CG and the 8 script
// sprites: the show bodies and the small per-layer setters. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/api/host/stand_motion.h"

namespace torvex {

struct CharacterPosition {
  bool valid = false;
  std::int32_t kind = 1;  ///< 0 absolute, 1 center, 2 left, 3 right, 4 middleleft, 5 middleright
  std::int32_t x = 0, y = 0;
};
/// "center", "left", ... (any case) or "x,y"; anything else is invalid.
CharacterPosition ParseCharacterPosition(const std::string& text);

bool ShowCharacter(int layer, const std::string& spec, const std::string& position, int frames);
bool SetCharacterVisiblePercent(int layer, int percent);
bool SetCharacterVoiceId(int layer, const std::string& id);
bool SetCharacterTextureFilter(int layer, int filter);
bool ShowEventCg(const std::string& name, int duration_ms);
bool ShowSprite(int layer, const std::string& path, int x, int y);
bool SetSpriteTextureFilter(int layer, int filter);
StandTrailSettings BuildStandTrailSettings(int count, int spacing_ms, double alpha, int blend, double fade);
/// BlendMode.set: 1..5 store 2..6, anything else 0.
void SetCurrentBlendMode(int argument);

}  // namespace torvex
