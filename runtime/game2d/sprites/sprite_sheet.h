// Sprite sheets of the 2D worlds: the named pictures cut out of one image,
// the animations made of them, the definition text that describes both,
// and the 32-bit handles that name one picture or one animation of a
// numbered sheet.
//
// Sprite handle layout (always >= 0; 0 names nothing):
//   bits 0-21  picture or animation index + 1
//   bits 22-29 sheet number
//   bit  30    set for an animation
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace torvex {

struct SpriteFrame {
  /// Empty for a grid's pictures: the sheet names those "<grid>_<position>".
  std::string name;
  std::int32_t x = 0, y = 0, w = 0, h = 0;
  float pivotX = 0.5f, pivotY = 0.5f;  ///< fractions of w and h from the top-left corner
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  ///< 0 until the image size is known
};

struct SpriteAnimation {
  std::string name;
  std::vector<std::int32_t> frames;  ///< picture indexes in play order
  float fps = 12.0f;
  bool loop = true;
  std::vector<float> durations;  ///< seconds per position; others last 1 / fps

  /// The picture index shown after `seconds` of play; -1 without frames.
  std::int32_t FrameAt(double seconds) const;
  /// One pass in seconds; 0 without frames.
  float Length() const;
};

/// One picture or one animation of a numbered sheet; 0 names nothing.
using SpriteHandle = std::int32_t;

/// One message of a sheet reader (line 1-based; 0 for the JSON import).
struct SheetProblem {
  std::int32_t line = 0;
  std::string message;
};

class SpriteSheet final {
 public:
  std::string imageName;
  std::int32_t filter = 0;  ///< 1 point sampling, 0 smooth
  std::int32_t imageWidth = 0, imageHeight = 0;

  /// The pictures, and the animations, one sheet holds at most (a game's
  /// sheets are data from outside: a grid's count is not trusted).
  static constexpr std::int32_t kMaxEntries = 1 << 16;
  /// The frames every animation of a sheet may hold together: sixteen times
  /// a full sheet's pictures, so many animations naming one big grid cannot
  /// take gigabytes.
  static constexpr std::size_t kMaxAnimationFrames = std::size_t{1} << 20;

  void Clear();
  /// -1 for an empty name, a size below 1, a name of a picture or grid
  /// already there or a sheet that holds 65536 pictures; else the new index.
  std::int32_t AddFrame(SpriteFrame frame);
  /// -1 for an empty name or frame list, a known name, a frame index out
  /// of range or a list the sheet's animations have no room left for (all
  /// of them together hold at most kMaxAnimationFrames); else the new index.
  std::int32_t AddAnimation(SpriteAnimation animation);
  /// Whether `count` more animation frames fit beside the ones there.
  bool AnimationFramesFit(std::size_t count) const;
  /// Starts grid `name`, whose pictures AddGridFrame then adds; false when
  /// the name is a grid or a picture already.
  bool AddGrid(const std::string& name);
  /// Adds the next position of the grid AddGrid started last, named
  /// "<grid>_<position>" through the grid (the frame's own name is not
  /// kept); -1, the position skipped, when a picture has that name already,
  /// when the size is below 1 or the sheet is full.
  std::int32_t AddGridFrame(const SpriteFrame& frame);
  /// Makes room for `count` more pictures (as many as the sheet may still take).
  void ReserveFrames(std::int32_t count);
  /// A picture by its name, a grid's "<grid>_<position>" included.
  std::int32_t FindFrame(const std::string& name) const;
  std::int32_t FindAnimation(const std::string& name) const;
  /// The grid's pictures; null for an unknown name.
  const std::vector<std::int32_t>* FindGrid(const std::string& name) const;
  const SpriteFrame* Frame(std::int32_t index) const;
  const SpriteAnimation* Animation(std::int32_t index) const;
  std::int32_t FrameCount() const { return static_cast<std::int32_t>(m_frames.size()); }
  /// Whether the sheet holds kMaxEntries pictures, so that no more are added.
  bool PicturesFull() const { return FrameCount() >= kMaxEntries; }
  std::int32_t AnimationCount() const { return static_cast<std::int32_t>(m_animations.size()); }
  /// Stores the size; with both sides above 0 every picture's texture
  /// coordinates follow it.
  void SetImageSize(std::int32_t width, std::int32_t height);

 private:
  // A grid's pictures in position order, and the positions it skipped
  // because a picture had their name already (ascending).
  struct GridPictures {
    std::vector<std::int32_t> frames;
    std::vector<std::int32_t> skipped;
  };

  void PlaceTexture(SpriteFrame& frame) const;
  std::int32_t FindGridFrame(const std::string& name) const;

  std::vector<SpriteFrame> m_frames;
  std::vector<SpriteAnimation> m_animations;
  std::size_t m_animation_frames = 0;  // frames of every animation together
  std::unordered_map<std::string, std::int32_t> m_frame_index, m_animation_index;
  // A grid's pictures have no entries of their own in m_frame_index: a
  // grid line may make tens of thousands of them.
  std::unordered_map<std::string, std::int32_t> m_grid_index;
  std::vector<GridPictures> m_grids;
  std::string m_open_grid;
  std::vector<std::int32_t> m_open_grid_taken;
};

/// Reads a sheet definition (lines of image, filter, rect, grid and anim)
/// into `sheet`, appending one problem per faulty line (never fatal); true
/// when none was added.
bool ParseSpriteSheetDefinition(SpriteSheet& sheet, std::string_view text, std::vector<SheetProblem>& problems);

/// 0 when the sheet is not 0..255 or the index not 0..0x3FFFFE.
SpriteHandle MakeFrameHandle(std::int32_t sheet, std::int32_t index);
SpriteHandle MakeAnimationHandle(std::int32_t sheet, std::int32_t index);
bool IsAnimationHandle(SpriteHandle handle);
/// -1 for 0, negatives and an index part of 0.
std::int32_t SpriteHandleSheet(SpriteHandle handle);
/// -1 for 0 and negatives.
std::int32_t SpriteHandleIndex(SpriteHandle handle);

}  // namespace torvex
