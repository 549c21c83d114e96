// The free 2D mode's named objects, which the script places itself:
// sprites cut from loaded sheets, texts and filled rectangles, each under a
// unique name, drawn in layer order, with numeric properties read and
// written by name. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/game2d/worlds/hud_layout.h"

namespace vk2d {
class ISpriteBatch2D;
}

namespace torvex {

namespace game2d {
class IGame2DPlatform;
}
struct DrawTools2D;

/// 0 sprite, 1 text, 2 filled rectangle.
inline constexpr std::int32_t kFreeObjectSprite = 0, kFreeObjectText = 1, kFreeObjectRect = 2;

/// The code of a property name ("x", "y", "scale", "scalex", "scaley",
/// "rot", "alpha", "rgb", "w", "h", "visible", "anim", "flipx", "flipy",
/// "layer", "hit", "text", "size", "pivotx", "pivoty"; ASCII capitals
/// allowed): 0..19, -1 for any other name.
std::int32_t FreePropertyCode(const std::string& name);

struct FreeObject {
  std::string name;
  std::int32_t kind = kFreeObjectSprite;
  std::int32_t frame = 0;  ///< sprite id
  float x = 0, y = 0, w = 0, h = 0;  ///< w, h 0: the frame's own size
  float pivotX = 0.5f, pivotY = 0.5f;
  float scaleX = 1, scaleY = 1;
  float rot = 0;  ///< degrees
  float alpha = 1;
  std::uint32_t rgb = 0xFFFFFF;
  std::int32_t layer = 0;  ///< 0..99
  bool visible = true;
  bool flipX = false, flipY = false, hit = false;
  std::int32_t anim = 0;
  float animTime = 0;    ///< seconds into the animation
  float animLength = 0;  ///< seconds, 0 while unknown
  bool animLoop = true, animFinished = false;
  std::int32_t size = 24;
  std::string text;
  TextTexture textTexture;  ///< of a text object: its text at its size
  std::int32_t sequence = 0;
};

class Game2DObjectStore final {
 public:
  /// Objects live at once at most.
  static constexpr std::int32_t kMaxObjects = 4096;

  /// A sprite object; false with the error text for a name of other than
  /// 1..64 bytes of a-z A-Z 0-9 - . _, a name in use or a full store.
  bool AddSpriteObject(const std::string& name, std::int32_t frame, float x, float y, float w, float h,
                       std::int32_t layer, std::string* error);
  /// A filled rectangle with its pivot at the top-left corner: w and h
  /// not below 0, rgb cut to 24 bits, alpha held to 0..1 (NaN gives 0).
  bool AddRect(const std::string& name, float x, float y, float w, float h, std::uint32_t rgb, float alpha,
               std::int32_t layer, std::string* error);
  /// A text object (a size below 1 becomes 24) with its pivot at the left
  /// edge; its texture is made at the next draw.
  bool AddText(const std::string& name, const std::string& text, float x, float y, std::int32_t size,
               std::uint32_t rgb, std::int32_t layer, std::string* error);
  FreeObject* Find(const std::string& name);
  /// Nothing for an unknown name; the others keep their order. A text's
  /// texture is destroyed at the next draw.
  void RemoveSprite(const std::string& name);
  /// Before a draw: the textures of removed texts go, and every text
  /// object gets a texture of its text at its size.
  void UpdateTextTextures(vk2d::ISpriteBatch2D* batch, game2d::IGame2DPlatform* platform);
  /// The batch that held the text textures is gone: they are forgotten,
  /// not destroyed.
  void ForgetTextures();
  /// False for an unknown name, code 16 (text) or one outside 0..19.
  bool GetValue(const std::string& name, std::int32_t code, float* value) const;
  /// False for an unknown name, codes 16 and 20 and up, and NaN; the value
  /// is kept within the property's limits.
  bool SetValue(const std::string& name, std::int32_t code, float value);
  std::int32_t Count() const { return static_cast<std::int32_t>(m_objects.size()); }
  /// The free game's score (0 after Clear); a save during a conversation
  /// keeps it with the play time.
  std::int32_t Score() const { return m_score; }
  void SetScore(std::int32_t score) { m_score = score; }
  /// Empties the store; the score and the step counter become 0.
  void Clear();
  /// One fixed step of the free mode went by.
  void CountStep() { ++m_steps; }
  /// The game hash of the free mode: a digest of every object's state (in
  /// creation order), the score (none is kept yet: 0) and the step counter.
  std::uint64_t StateDigest() const;
  /// The visible objects by layer, then by creation.
  std::vector<const FreeObject*> BuildDrawList() const;
  /// Each object of the draw list on batch layer 2 (rectangles with the
  /// plain texture, texts with their own once made).
  void Draw(const DrawTools2D& tools) const;

 private:
  bool AddObject(FreeObject object, std::string* error);
  std::vector<FreeObject> m_objects;
  std::unordered_map<std::string, std::size_t> m_index;
  std::vector<std::uint32_t> m_texturesToDestroy;
  std::int32_t m_next_sequence = 0;
  std::int32_t m_score = 0;
  std::uint64_t m_steps = 0;
};

}  // namespace torvex
