// The eight masks of the screen effects: clipping windows in the 1280x720
// design space whose coverage comes from a picture, a movie or a generated
// shape. Each mask also draws a small group of pictures through itself, and
// backgrounds, characters, sprites and the event CG can be bound to one to
// be clipped by it. The store holds names, numbers and timing only; the
// presentation side turns it into textures after every change.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace torvex {

enum class MaskKind : std::uint8_t { None = 0, Image = 1, Shape = 2, Video = 3 };
enum class MaskShape : std::uint8_t { Rect = 0, Round = 1, Circle = 2, Ellipse = 3, Polygon = 4 };
enum class MaskLevel : std::uint8_t { Background = 0, Character = 1, Cg = 2 };
enum class MaskBindKind : std::uint8_t { Bg = 0, Chara = 1, Sprite = 2, Cg = 3 };
enum MaskEase : std::int32_t { kMaskEaseLinear = 0, kMaskEaseIn = 1, kMaskEaseOut = 2, kMaskEaseInOut = 3 };
enum MaskItemMode : std::int32_t { kMaskItemFit = 0, kMaskItemStand = 1, kMaskItemRect = 2 };

/// Where a movie layer is drawn: behind everything, right above the
/// background layers, or inside a mask group.
enum MovieTargetKind : std::uint8_t { kMovieTargetNone = 0, kMovieBehind = 1, kMovieBg = 2, kMovieMask = 3 };

inline constexpr int kMaskCount = 8;
inline constexpr int kMovieLayerCount = 4;
inline constexpr int kMaskItemLimit = 8;
inline constexpr std::size_t kMaskPolygonLimit = 64;

struct MaskGeometry {
  float x = 0, y = 0, w = 1280, h = 720;
  float rot = 0;  ///< degrees about the centre
  float opacity = 1;
};
/// True when every field is finite; the store refuses any other geometry.
bool IsFiniteMaskGeometry(const MaskGeometry& geometry);

struct MaskItem {
  std::string name;  ///< an image, or a character stand for Stand
  std::int32_t mode = kMaskItemFit;
  float x = 0, y = 0, w = 0, h = 0;
  float alpha = 1.0f;
};

struct MaskRect {
  float x = 0, y = 0, w = 0, h = 0;
};

struct MaskSlot {
  MaskKind kind = MaskKind::None;
  std::string source;  ///< image path or movie source
  std::uint8_t loop = 0;
  std::uint8_t channel = 0;  ///< 0 brightness, 1 alpha
  MaskShape shape = MaskShape::Rect;
  std::vector<std::pair<float, float>> points;
  float radius = 0;
  float soft = 0;
  std::uint8_t invert = 0;
  MaskLevel level = MaskLevel::Background;
  MaskGeometry geometry;
  std::vector<MaskItem> items;
  std::uint8_t moving = 0;
  MaskGeometry moveFrom;
  MaskGeometry moveTo;
  float moveElapsedMs = 0;
  float moveDurationMs = 0;
  std::int32_t moveEase = kMaskEaseLinear;
  std::int32_t sourceRevision = 1;
  std::int32_t itemRevision = 1;
};

struct MaskLayers {
  std::array<MaskSlot, kMaskCount> slots;  ///< mask n at index n-1
  std::array<std::int32_t, 20> bindBg{};
  std::array<std::int32_t, 16> bindChara{};
  std::array<std::int32_t, 32> bindSprite{};
  std::array<std::int32_t, 1> bindCg{};
  std::uint8_t anyActive = 0;
  std::uint8_t anyMoving = 0;
  std::uint8_t anyBinding = 0;
  std::function<void()> onChanged;

  /// Empty path: nothing. Keeps shape, radius, soft, loop and the items.
  void SetImage(int n, const std::string& path, int channel, bool invert, const MaskGeometry& geometry,
                MaskLevel level);
  /// A negative or non-finite radius or soft edge is stored as 0.
  void SetShape(int n, MaskShape shape, const MaskGeometry& geometry, float radius, float soft, bool invert,
                MaskLevel level);
  /// Fewer than 3 points (or a non-finite one): nothing; beyond 64 are dropped.
  void SetPolygon(int n, const std::vector<std::pair<float, float>>& points, float soft, bool invert,
                  MaskLevel level);
  /// Only a relative game path list is accepted as the source.
  void SetVideo(int n, const std::string& source, bool invert, bool loop, const MaskGeometry& geometry,
                MaskLevel level);
  void AddItem(int n, const MaskItem& item);
  void ClearItems(int n);
  /// Also stops the movie layer aimed at the mask, through the cleared hook.
  void Clear(int n);
  void ClearAll();
  void Bind(int n, MaskBindKind kind, int index);
  void Unbind(MaskBindKind kind, int index);
  int GetBinding(MaskBindKind kind, int index) const;
  /// The table and its length; none and 0 for an unknown kind.
  std::pair<std::int32_t*, int> GetBindingTable(MaskBindKind kind);
  /// A time of 0 or less (or not a number) jumps; above 60000 ms (infinite
  /// included) the move takes 60000 ms.
  void Move(int n, const MaskGeometry& target, float durationMs, int ease);
  /// Advances the timed moves; false when none ran. Does not notify.
  bool Tick(float dtMs);
  /// 0 absent; 1 brightness, 2 alpha, 3 and 4 the same inverted.
  int GetMaskMode(int n) const;
  /// Row-major 2x3 map from design pixels to the mask's texture coordinates;
  /// the insets are the texture's transparent border in texture units.
  bool GetUvTransform(int n, float insetU, float insetV, float out[6]) const;
  bool IsActive(int n) const;
  /// The slot of a present mask, else null.
  const MaskSlot* GetSlot(int n) const;
  void NotifyChanged();
};
MaskLayers& GetMaskLayers();

/// Design-space rectangle of a group picture with the given texture size.
MaskRect PlaceMaskItem(const MaskItem& item, int textureWidth, int textureHeight);

/// Runs with the mask number whenever a mask is cleared, so that the movie
/// layer aimed at it stops. Installed at start-up; nothing while unset.
void SetMaskClearedHook(std::function<void(int)> hook);

/// One picture of a mask group as loaded for drawing; id 0 when it could
/// not be loaded (the picture is then left out).
struct MaskItemTexture {
  std::int32_t id = 0;
  int width = 0, height = 0;
};

/// The mask texture the presentation side built for a mask, with its
/// transparent border in texture units, and one texture per group picture
/// in the order of the slot's items. Kept apart from the store, which holds
/// no textures; id 0 while none is loaded.
struct MaskTexture {
  std::int32_t id = 0;
  float insetU = 0, insetV = 0;
  /// A video mask shows the movie's frame texture, which its player owns:
  /// the mask only forgets it.
  bool borrowed = false;
  std::vector<MaskItemTexture> items;
};
/// Mask numbers 1..8; any other number answers a scratch record.
MaskTexture& GetMaskTexture(int n);

/// What the compositor draws of one movie layer this frame: where it goes
/// and its current frame texture (borrowed from its player; 0 while no
/// frame came). Filled by the movie layer presenter on the frame tick.
struct MovieLayerDraw {
  std::uint8_t kind = kMovieTargetNone;
  std::int32_t mask = 0;
  std::int32_t itemOrder = 0;
  std::int32_t texture = 0;
  int width = 0, height = 0;
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const MovieLayerDraw&) const = default;
};
std::array<MovieLayerDraw, kMovieLayerCount>& GetMovieLayerDrawCache();

}  // namespace torvex
