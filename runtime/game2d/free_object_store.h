// The free 2D mode's named objects, which the script places itself: for
// now sprites cut from loaded sheets, each under a unique name, drawn in
// layer order. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace torvex {

struct DrawTools2D;

struct FreeObject {
  std::string name;
  std::int32_t frame = 0;  ///< sprite id
  float x = 0, y = 0, w = 0, h = 0;  ///< w, h 0: the frame's own size
  float pivotX = 0.5f, pivotY = 0.5f;
  float scaleX = 1, scaleY = 1;
  float rot = 0;  ///< degrees
  float alpha = 1;
  std::uint32_t rgb = 0xFFFFFF;
  std::int32_t layer = 0;  ///< 0..99
  bool visible = true;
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
  FreeObject* Find(const std::string& name);
  std::int32_t Count() const { return static_cast<std::int32_t>(m_objects.size()); }
  void Clear();
  /// The visible objects by layer, then by creation.
  std::vector<const FreeObject*> BuildDrawList() const;
  /// Each object of the draw list on batch layer 2.
  void Draw(const DrawTools2D& tools) const;

 private:
  std::vector<FreeObject> m_objects;
  std::unordered_map<std::string, std::size_t> m_index;
  std::int32_t m_next_sequence = 0;
};

}  // namespace torvex
