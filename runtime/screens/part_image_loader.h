// The part-composing image loader: a picture name such as
// "alice/body+alice/face_smile" becomes one BGRA picture, the later pieces
// painted over the first on the CPU. Two independent instances: the
// character loader (character layers, the message face) and the CG loader
// (event CGs, title pictures, thumbnails). Main thread only.
//
// Names: pieces joined by "+", each trimmed of blanks and tabs, empty
// pieces dropped; in a piece "," stands for "_" in the file name; a piece
// without a folder is also looked up in the search folders; a piece
// without "." may omit the configured image extension.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// A decoded picture: BGRA bytes, straight alpha, rows from the top.
struct PartPicture {
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0, stride = 0;
};

class PartImageLoader {
 public:
  /// `tag` opens every message of the instance ("Character", "EventCG").
  explicit PartImageLoader(std::string tag);
  virtual ~PartImageLoader() = default;

  /// Composes `name`; `context` ("Show", "Change", "Face", "load", ...)
  /// names the caller in messages. `folder` gets the lower-case folder of
  /// the first piece. False with empty outputs when the first piece is
  /// missing or undecodable; missing parts are reported and skipped.
  virtual bool LoadPixels(const std::string& name, const std::string& context, std::vector<std::uint8_t>* pixels,
                          int* width, int* height, int* stride, std::string* folder);
  /// LoadPixels, then a system-UI texture that the caller owns; true when
  /// the texture id is not 0.
  bool LoadTexture(const std::string& name, const std::string& context, std::int32_t* texture, std::int32_t* width,
                   std::int32_t* height, std::string* folder);
  /// Finds one piece: as given (with "," read as "_"), then for a bare name
  /// in each search folder. `resolved_name` gets the name that was found
  /// (or the piece with "_" when none was), `folder` its folder.
  bool ResolvePart(const std::string& piece, std::string* path, std::string* resolved_name,
                   std::string* folder) const;
  /// The pieces of `name`, with the folder's base part first when the name
  /// is one piece whose file name differs from that base part.
  std::vector<std::string> PrependBasePart(const std::string& name, const std::string& folder) const;
  /// The decoded picture of a resolved base path, decoded and cached on a
  /// miss (four entries, the oldest dropped); null when it cannot decode.
  const PartPicture* GetBaseImage(const std::string& path);

  /// Appends a lower-cased folder to the search folders once.
  void AddSearchFolder(const std::string& folder);
  /// Sets (or with an empty part removes) the base part of a lower-cased
  /// folder; empties the base cache.
  void SetBasePart(const std::string& folder, const std::string& part);

  /// The name under which the title loads a picture: a picture of a folder
  /// that has a base part becomes that base with the picture over it
  /// ("folder/base+folder/name"); a bare name is also looked for in the
  /// search folders. Names with '+' or ',' and names that match nothing
  /// come back unchanged. Remembered per name (512 at most) until the
  /// folders or base parts change.
  std::string ResolveTitleImageName(const std::string& name);

  const std::vector<std::string>& SearchFolders() const { return m_search_folders; }
  /// The cached base paths, oldest first.
  std::vector<std::string> CachedBasePaths() const;
  /// Forgets every registration and cache (tests).
  void ResetForTest();

 private:
  struct CachedBase {
    std::string path;
    PartPicture picture;
  };
  std::string m_tag;
  std::vector<std::string> m_search_folders;
  std::map<std::string, std::string> m_base_parts;
  std::vector<CachedBase> m_base_cache;
  std::map<std::string, std::string> m_title_names;  ///< requested -> resolved

  std::string ComputeTitleImageName(const std::string& name) const;
  std::string ComposeOverFolderBase(const std::string& folder, const std::string& candidate) const;
};

/// The character loader; a test may put its own in place.
PartImageLoader& GetCharacterImageLoader();
/// Puts `loader` in place of the character loader; null restores the
/// built-in one. Not owned (tests).
void SetCharacterImageLoader(PartImageLoader* loader);
/// The event CG loader.
PartImageLoader& GetCgImageLoader();

/// Appends the resolved paths of the pieces `loader` uses for `name` (for
/// a one-piece name, its folder's base part first); answers the count
/// added, 0 when the first piece is not found.
int ExpandLoaderParts(const PartImageLoader& loader, std::string_view name, std::vector<std::string>* out);
/// Lets the image preload queue the pieces of character and CG names.
void InstallPreloadPartExpander();

/// The character loader first, then the CG loader, context "parts".
bool ComposePartsTexture(const std::string& name, std::int32_t* texture, std::int32_t* width, std::int32_t* height);
/// The resolved path of `name`, or of name + "." + the configured image
/// extension when the name has no "."; false (path empty) otherwise.
bool ResolveImagePath(const std::string& name, std::string* path);
bool ImageNameExists(const std::string& name);
/// The lower-cased folder that directly holds `path`; empty without one.
std::string PartFolderOf(const std::string& path);
/// Paints `part` over `base` at the top-left corner, clipped to the base;
/// straight alpha, integer arithmetic.
void BlendPartOver(std::uint8_t* base, int base_width, int base_height, int base_stride, const std::uint8_t* part,
                   int part_width, int part_height, int part_stride);

}  // namespace torvex
