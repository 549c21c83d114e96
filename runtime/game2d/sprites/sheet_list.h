// The sprite sheets of one 2D game: numbered 0..254 in load order, each
// with its parsed definition, its decoded pixels (kept so that its texture
// can be made again without reading the file) and its batch texture. A
// sheet loaded again under its name keeps its number. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/game2d/sprites/sprite_sheet.h"

namespace vk2d {
class ISpriteBatch2D;
}

namespace torvex {

namespace game2d {
class IDataTextSource;
class IGame2DPlatform;
}  // namespace game2d

struct LoadedSheet2D {
  std::string name;  ///< map pictures: "img:" + their path
  std::string imagePath;
  SpriteSheet definition;
  std::vector<std::uint8_t> pixels;  ///< RGBA rows
  std::int32_t width = 0, height = 0;
  std::int32_t filter = 0;  ///< 1 point sampling
  std::uint32_t texture = 0;  ///< 0 while the batch has none
};

/// Sheets held at most.
inline constexpr std::int32_t kMaxLoadedSheets = 255;

/// "data<digits>/" cut from the front ('\' read as '/'), else the path
/// with '/' for '\'.
std::string NormalizeDataPath(std::string_view path);
/// The last path part without its extension (a leading '.' stays).
std::string PathStem(std::string_view path);

class Game2DSheetList final {
 public:
  /// The places a load reads from; any may be null.
  void SetSources(game2d::IGame2DPlatform* platform, game2d::IDataTextSource* texts);

  /// Loads the picture and its definition (the given one, else one found
  /// beside the picture; none makes the whole picture one frame named by
  /// its stem) and uploads it to `batch` when that is ready. False with
  /// the error text; the list is then unchanged.
  bool LoadAtlas(const std::string& name, const std::string& image_path, const std::string& definition,
                 vk2d::ISpriteBatch2D* batch, std::string* error);
  /// A map picture without frames, read once per path: its number, -1
  /// when it cannot be loaded or the list is full.
  std::int32_t LoadMapImage(const std::string& path, bool point_filter, vk2d::ISpriteBatch2D* batch,
                            std::int32_t* width, std::int32_t* height);
  /// "sheet:sprite", "sprite" or ":sprite" (ends trimmed): an animation
  /// before a frame of that name, the lowest sheet first; 0 for none.
  std::int32_t FindSheetFrame(std::string_view reference) const;
  /// A sprite name over every sheet, animations first; 0 for none.
  std::int32_t FindSpriteByName(const std::string& name) const;

  std::int32_t Count() const { return static_cast<std::int32_t>(m_sheets.size()); }
  const LoadedSheet2D* Sheet(std::int32_t number) const;
  /// Makes the sheet's texture again from its pixels (an old one is
  /// destroyed first); nothing unless the batch is ready.
  void Upload(std::int32_t number, vk2d::ISpriteBatch2D* batch);
  /// Point sampling for mode 1, smooth for any other; a sheet with a
  /// texture gets it again. False when no sheet has the name.
  bool SetFilter(const std::string& name, std::int32_t mode, vk2d::ISpriteBatch2D* batch);
  /// Every sheet without a texture gets one.
  void UploadMissing(vk2d::ISpriteBatch2D* batch);
  /// The textures died with their batch: only their numbers are dropped.
  void ForgetTextures();
  /// Drops every sheet (the caller destroys the batch's textures).
  void Clear() { m_sheets.clear(); }

 private:
  /// The definition's text; false when none was read, with `refused` the
  /// refusal of a data file past kMaxDataTextBytes (else empty).
  bool ReadDefinition(const std::string& image_path, const std::string& definition, std::string* text,
                      std::string* refused) const;
  bool LoadPicture(LoadedSheet2D* sheet) const;

  game2d::IGame2DPlatform* m_platform = nullptr;
  game2d::IDataTextSource* m_texts = nullptr;
  std::vector<LoadedSheet2D> m_sheets;
};

}  // namespace torvex
