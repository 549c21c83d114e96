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
/// The character id of a spec: the text before its first ','.
std::string CharacterIdOf(const std::string& spec);
/// "center", "left", ... (any case) or "x,y"; anything else is invalid.
CharacterPosition ParseCharacterPosition(const std::string& text);
/// The name of a named position kind (1 "center" .. 5 "middleright"); empty
/// for absolute placement and unknown kinds.
const char* CharacterPositionName(std::int32_t kind);

struct CharacterSlot;
/// A character picture loaded into a texture that the caller owns.
struct CharacterPicture {
  std::int32_t texture = 0, width = 0, height = 0;
  std::string key, folder;  ///< lower-case first piece; the loader's folder
};
/// Loads a spec through the character loader (`context` "Show", "Change")
/// and marks it seen; false (no texture) when it cannot.
bool LoadCharacterPicture(const std::string& spec, const char* context, CharacterPicture* out);
/// Makes the picture the slot's current one, fading in over the frames (at
/// once below 1).
void PutCharacterPicture(CharacterSlot* slot, const std::string& spec, const CharacterPicture& picture, int frames);

bool ShowCharacter(int layer, const std::string& spec, const std::string& position, int frames);
bool SetCharacterVisiblePercent(int layer, int percent);
bool SetCharacterVoiceId(int layer, const std::string& id);
bool SetCharacterTextureFilter(int layer, int filter);
bool ShowEventCg(const std::string& name, int duration_ms);
/// Loads an event CG picture into a new texture; false when it cannot.
bool LoadEventCgTexture(const std::string& name, std::int32_t* texture, std::int32_t* width, std::int32_t* height);
bool ShowSprite(int layer, const std::string& path, int x, int y);
bool SetSpriteTextureFilter(int layer, int filter);
StandTrailSettings BuildStandTrailSettings(int count, int spacing_ms, double alpha, int blend, double fade);
/// BlendMode.set: 1..5 store 2..6, anything else 0.
void SetCurrentBlendMode(int argument);

/// Hides layer 0..9 at once (frames < 1) or fading out over the frames;
/// true also for a hidden layer, false out of range.
bool HideCharacterLayer(int layer, int frames);
/// Changes the picture of a shown layer in place (cross-fading over the
/// frames); false out of range, for a hidden layer or a failed load.
bool ChangeCharacterLayer(int layer, const std::string& spec, int frames);
/// A fade runs on layer 0..9 (false for other layers).
bool IsCharacterLayerAnimating(int layer);
/// Takes layer 0..9 off the screen as a hide does: both pictures released,
/// the id and the shown picture's name emptied, the motion record reset.
/// What the slot was given stays (the last spec, folder, placement, fit,
/// voice id), so a later show or voice finds it.
void EmptyCharacterLayer(int layer);
/// 1..100 as given, anything else 100, under the lower-cased character
/// folder (ignored when empty), which also becomes a search folder of the
/// character loader; read when a picture of that folder is shown next or
/// replaces one of another folder.
void SetCharacterFitPercent(const std::string& folder, int percent);
/// Added to every placed character's height, clamped to -2160..2160.
void SetCharacterStandOffsetY(int dy);
/// The base part the character loader puts under every single-piece
/// picture of the folder (an empty part removes it).
void SetCharacterBody(const std::string& folder, const std::string& part);

/// Fades the event CG out over `ms` (cleared at once when 0 or less).
void HideEventCgLayerMs(float ms);
void ClearEventCgLayer();
/// A whole-picture fade, an overlay fade or the pan and zoom runs.
bool IsEventCgLayerAnimating();
/// A search folder of the event CG loader; with a base part for it.
void SetEventCgFolder(const std::string& folder);
void SetEventCgBase(const std::string& folder, const std::string& part);

}  // namespace torvex
