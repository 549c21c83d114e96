/*
 * Finds, decodes and layers pictures named in pieces joined by "+", and hands them out as pixels
 * or as a texture. ResolvePart turns one piece into a path, PrependBasePart puts the folder's base
 * part under a lone piece, and LoadPixels decodes the pieces and blends them in order.
 * ExpandLoaderParts takes the same first two steps to list the files for preloading. Title names
 * go another way, which only rewrites the name. Search folders, base parts and caches belong to
 * each loader object, so the character and CG loaders do not affect each other.
 */
#include "runtime/screens/part_image_loader.h"

#include <algorithm>
#include <utility>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/api/host/api_text_helpers.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/image_preload.h"
#include "runtime/render/image/named_images.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/render/image/vkc_loader.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

constexpr std::size_t kBaseCacheEntries = 4;

bool DecodePartPicture(const std::string& path, PartPicture* out) {
  *out = PartPicture{};
  // A picture named ahead comes decoded from the preload store.
  if (!LoadImageCachedBgra32(path, &out->pixels, &out->width, &out->height, &out->stride)) return false;
  // A decoder that reports success with an empty picture counts as a failure, so callers can rely
  // on having pixels.
  if (out->width > 0 && out->height > 0 && !out->pixels.empty()) return true;
  *out = PartPicture{};
  return false;
}

// Null selects the built-in loader. Nothing here deletes the object, so its owner must keep it
// alive until the override is taken back.
PartImageLoader* g_character_override = nullptr;

}  // namespace

PartImageLoader::PartImageLoader(std::string tag) : m_tag(std::move(tag)) {}

bool ResolveImagePath(const std::string& name, std::string* path) {
  path->clear();
  StorageResolver& resolver = StorageResolver::Instance();
  if (!name.empty() && resolver.ResolvePath(name, path)) return true;
  path->clear();
  // A dot anywhere in the name, even in its folder, counts as an extension, so such a name is
  // tried only as it stands. "cg01" gets a second try with the image extension added.
  if (name.empty() || name.find('.') != std::string::npos) return false;
  const std::string& extension = GetExtensionOfKind("image");
  if (extension.empty()) return false;
  if (resolver.ResolvePath(name + "." + extension, path) && !path->empty()) return true;
  path->clear();
  return false;
}

bool ImageNameExists(const std::string& name) {
  std::string path;
  return ResolveImagePath(name, &path) && !path.empty();
}

// Lower case to match the keys that SetBasePart stores; a folder written "EV" would otherwise miss
// the base part of "ev".
std::string PartFolderOf(const std::string& path) { return AsciiToLower(PartFolderName(path)); }

// Both pictures are aligned at the top left, with four bytes a pixel, alpha last, and strides in
// bytes. What reaches past the base is cut off, so the base keeps its size. Colours are not
// premultiplied by alpha.
void BlendPartOver(std::uint8_t* base, int base_width, int base_height, int base_stride, const std::uint8_t* part,
                   int part_width, int part_height, int part_stride) {
  const int rows = std::min(part_height, base_height);
  const int columns = std::min(part_width, base_width);
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* d = base + static_cast<std::size_t>(y) * static_cast<std::size_t>(base_stride);
    const std::uint8_t* s = part + static_cast<std::size_t>(y) * static_cast<std::size_t>(part_stride);
    for (int x = 0; x < columns; ++x, d += 4, s += 4) {
      const std::uint32_t a = s[3];
      const std::uint32_t b = d[3];
      // Besides saving work, this keeps `m` above 0: with both alphas 0 the division below would
      // be by zero.
      if (a == 0) continue;
      if (a == 255 || b == 0) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = static_cast<std::uint8_t>(a);
        continue;
      }
      const std::uint32_t l = 255 - a;
      // `m` is 255 times the resulting alpha. For a = 128 over b = 255, l is 127 and m is 32640 +
      // 32385 = 65025; colour 200 over 100 gives 9766500 / 65025 = 150, and the alpha comes out as
      // 255.
      const std::uint32_t m = a * 255 + b * l;
      for (int c = 0; c < 3; ++c) {
        d[c] = static_cast<std::uint8_t>((s[c] * a * 255 + d[c] * b * l) / m);
      }
      d[3] = static_cast<std::uint8_t>((m + 127) / 255);
    }
  }
}

bool PartImageLoader::ResolvePart(const std::string& piece, std::string* path, std::string* resolved_name,
                                  std::string* folder) const {
  std::string copy = piece;
  // "a,b" is looked for as "a_b". On failure the resolved name keeps this form, and LoadPixels
  // shows it in its messages.
  std::replace(copy.begin(), copy.end(), ',', '_');
  *resolved_name = copy;
  *folder = PartFolderOf(copy);
  if (ResolveImagePath(copy, path) && !path->empty()) return true;
  // Only a name without a folder goes through the search folders, in the order they were added,
  // and the first hit wins. That folder is reported back so that its base part applies.
  if (folder->empty()) {
    for (const std::string& search : m_search_folders) {
      const std::string candidate = search + "/" + copy;
      if (ResolveImagePath(candidate, path) && !path->empty()) {
        *resolved_name = candidate;
        *folder = search;
        return true;
      }
    }
  }
  path->clear();
  return false;
}

std::vector<std::string> PartImageLoader::PrependBasePart(const std::string& name, const std::string& folder) const {
  std::vector<std::string> pieces = SplitOnPlus(name);
  // A name of several pieces already says what lies underneath, so it gets no base part.
  if (pieces.size() != 1 || folder.empty()) return pieces;
  const auto it = m_base_parts.find(folder);
  if (it == m_base_parts.end() || it->second.empty()) return pieces;
  // The base part itself is not laid over itself. It is inserted without its folder, so it has to
  // resolve by its own name or through the search folders.
  if (GetFileName(pieces.front()) != it->second) pieces.insert(pieces.begin(), it->second);
  return pieces;
}

const PartPicture* PartImageLoader::GetBaseImage(const std::string& path) {
  for (const CachedBase& entry : m_base_cache) {
    if (entry.path == path) return &entry.picture;
  }
  PartPicture picture;
  if (!DecodePartPicture(path, &picture)) return nullptr;
  // Drops the entry loaded longest ago, even if it was used a moment before. A pointer returned
  // earlier may refer to it, so the picture has to be copied before the next call, as LoadPixels
  // does.
  if (m_base_cache.size() >= kBaseCacheEntries) m_base_cache.erase(m_base_cache.begin());
  m_base_cache.push_back(CachedBase{path, std::move(picture)});
  return &m_base_cache.back().picture;
}

int ExpandLoaderParts(const PartImageLoader& loader, std::string_view name, std::vector<std::string>* out) {
  const std::vector<std::string> first = SplitOnPlus(name);
  if (first.empty()) return 0;
  std::string path, resolved, folder;
  if (!loader.ResolvePart(first.front(), &path, &resolved, &folder)) return 0;
  int added = 0;
  for (const std::string& piece : loader.PrependBasePart(std::string(name), folder)) {
    std::string piece_folder;
    // A piece that does not resolve is passed over, as LoadPixels does with a missing part; the
    // paths found are added to what `out` already holds.
    if (!loader.ResolvePart(piece, &path, &resolved, &piece_folder) || path.empty()) continue;
    out->push_back(path);
    ++added;
  }
  return added;
}

void InstallPreloadPartExpander() {
  SetPreloadPartExpander([](std::string_view name, std::vector<std::string>* out) {
    // The character loader is fetched at each expansion, so an override set later still applies.
    // C++ leaves open which of the two calls runs first, so the order of the paths is not fixed.
    return ExpandLoaderParts(GetCharacterImageLoader(), name, out) + ExpandLoaderParts(GetCgImageLoader(), name, out);
  });
}

bool PartImageLoader::LoadPixels(const std::string& name, const std::string& context,
                                 std::vector<std::uint8_t>* pixels, int* width, int* height, int* stride,
                                 std::string* folder) {
  pixels->clear();
  *width = *height = *stride = 0;
  folder->clear();
  std::vector<std::string> pieces = SplitOnPlus(name);
  if (pieces.empty()) return false;
  const std::string prefix = "[" + m_tag + "] " + context + ": ";
  std::string path, resolved;
  if (!ResolvePart(pieces.front(), &path, &resolved, folder)) {
    ShowMissingResourceNotice(resolved);
    DebugOut(prefix + "not found: " + resolved + "\n");
    return false;
  }
  // The folder comes from the first piece as it was named. A base part added here takes the front
  // place, which is why the front piece is resolved again below.
  pieces = PrependBasePart(name, *folder);
  if (pieces.size() == 1) {
    // A single VKC picture goes ahead without the image decoders; a composed picture requires them
    // whatever its files are.
    if (!IsVkcPath(path) && !EnsureImageDecoders()) return false;
    PartPicture picture;
    if (!DecodePartPicture(path, &picture)) {
      DebugOut(prefix + "load failed: " + resolved + "\n");
      return false;
    }
    *pixels = std::move(picture.pixels);
    *width = picture.width;
    *height = picture.height;
    *stride = picture.stride;
    return true;
  }
  if (!EnsureImageDecoders()) return false;
  std::string base_folder;
  if (!ResolvePart(pieces.front(), &path, &resolved, &base_folder)) {
    ShowMissingResourceNotice(resolved);
    DebugOut(prefix + "base not found: " + resolved + "\n");
    return false;
  }
  const PartPicture* base = GetBaseImage(path);
  if (base == nullptr) {
    DebugOut(prefix + "base load failed: " + resolved + "\n");
    return false;
  }
  // Blending works on a copy, so the cached base stays unchanged for the next picture built on it.
  PartPicture work = *base;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    std::string part_folder;
    // A part that is missing or cannot be decoded is left out and the others are still drawn. Only
    // the first named piece and the base can fail the whole picture.
    if (!ResolvePart(pieces[i], &path, &resolved, &part_folder)) {
      ShowMissingResourceNotice(resolved);
      DebugOut(prefix + "part not found: " + resolved + "\n");
      continue;
    }
    PartPicture part;
    if (!DecodePartPicture(path, &part)) {
      DebugOut(prefix + "part load failed: " + resolved + "\n");
      continue;
    }
    BlendPartOver(work.pixels.data(), work.width, work.height, work.stride, part.pixels.data(), part.width,
                  part.height, part.stride);
  }
  *pixels = std::move(work.pixels);
  *width = work.width;
  *height = work.height;
  *stride = work.stride;
  return true;
}

bool PartImageLoader::LoadTexture(const std::string& name, const std::string& context, std::int32_t* texture,
                                  std::int32_t* width, std::int32_t* height, std::string* folder) {
  *texture = 0;
  std::vector<std::uint8_t> pixels;
  int w = 0, h = 0, stride = 0;
  if (!LoadPixels(name, context, &pixels, &w, &h, &stride, folder)) return false;
  ImageTextureSink* sink = GetImageTextureSink();
  // Without a sink the texture stays 0 and the result is false, although width and height are
  // filled in.
  if (sink != nullptr) *texture = sink->CreateSystemUiTextureFromBgra32(pixels.data(), w, h, stride);
  *width = w;
  *height = h;
  return *texture != 0;
}

void PartImageLoader::AddSearchFolder(const std::string& folder) {
  const std::string lower = AsciiToLower(folder);
  if (lower.empty()) return;
  if (std::find(m_search_folders.begin(), m_search_folders.end(), lower) != m_search_folders.end()) return;
  m_search_folders.push_back(lower);
  // A new folder can give a remembered name another answer, so the remembered names are dropped.
  m_title_names.clear();
}

void PartImageLoader::SetBasePart(const std::string& folder, const std::string& part) {
  const std::string lower = AsciiToLower(folder);
  if (lower.empty()) return;
  if (part.empty()) {
    m_base_parts.erase(lower);
  } else {
    m_base_parts[lower] = part;
  }
  // Pictures cached under the former base part and the title names composed with it are dropped
  // together.
  m_base_cache.clear();
  m_title_names.clear();
}

std::string PartImageLoader::ResolveTitleImageName(const std::string& name) {
  if (m_search_folders.empty() && m_base_parts.empty()) return name;
  // An answer depends on which files existed when it was computed. A picture that appears later
  // goes unnoticed until the table is emptied, by a change of folders or base parts or on reaching
  // 512 names.
  if (const auto it = m_title_names.find(name); it != m_title_names.end()) return it->second;
  std::string result = ComputeTitleImageName(name);
  if (m_title_names.size() >= 512) m_title_names.clear();
  m_title_names[name] = result;
  return result;
}

std::string PartImageLoader::ComputeTitleImageName(const std::string& name) const {
  if (name.empty() || name.size() > 1024 || name.find_first_of("+,") != std::string::npos) return name;
  if (name.find_first_of("/\\") != std::string::npos) {
    std::string key = name;
    std::replace(key.begin(), key.end(), '\\', '/');
    // "data7/ev/cg01" names the folder "ev" of a numbered data folder.
    if (key.rfind("data", 0) == 0) {
      std::size_t i = 4;
      while (i < key.size() && key[i] >= '0' && key[i] <= '9') ++i;
      if (i > 4 && i < key.size() && key[i] == '/') key.erase(0, i + 1);
    }
    // For "data7/ev/cg01" the key is now "ev/cg01" and the folder "ev", while the full name goes
    // into the result: with the base part "cg00" it becomes "ev/cg00+data7/ev/cg01".
    // "data/ev/cg01" has no number, keeps its two slashes and comes back unchanged.
    const std::size_t slash = key.find('/');
    const bool one_level = slash != std::string::npos && slash != 0 && key.find('/', slash + 1) == std::string::npos;
    const std::string folder = one_level ? AsciiToLower(key.substr(0, slash)) : std::string();
    const auto base = folder.empty() ? m_base_parts.end() : m_base_parts.find(folder);
    if (base != m_base_parts.end() && !base->second.empty() && ImageNameExists(name)) {
      return ComposeOverFolderBase(folder, name);
    }
    return name;
  }
  if (ImageNameExists(name)) return name;
  for (const std::string& folder : m_search_folders) {
    const std::string candidate = folder + "/" + name;
    if (ImageNameExists(candidate)) return ComposeOverFolderBase(folder, candidate);
  }
  return name;
}

std::string PartImageLoader::ComposeOverFolderBase(const std::string& folder, const std::string& candidate) const {
  const auto found = m_base_parts.find(folder);
  if (found == m_base_parts.end()) return candidate;
  const std::string& base = found->second;
  const std::size_t cut = candidate.find_last_of("/\\");
  const std::string file = cut == std::string::npos ? candidate : candidate.substr(cut + 1);
  // A base part that carries a folder or is itself composed cannot simply have this folder put
  // before it, so the candidate stands alone.
  if (base.empty() || base == file || base.find_first_of("/+") != std::string::npos) return candidate;
  const std::string base_name = folder + "/" + base;
  // A base picture that does not exist would make the composed name fail to load, so the candidate
  // is used alone. The "+" also keeps PrependBasePart from adding a second base.
  return ImageNameExists(base_name) ? base_name + "+" + candidate : candidate;
}

std::vector<std::string> PartImageLoader::CachedBasePaths() const {
  std::vector<std::string> paths;
  for (const CachedBase& entry : m_base_cache) paths.push_back(entry.path);
  return paths;
}

void PartImageLoader::ResetForTest() {
  m_search_folders.clear();
  m_base_parts.clear();
  m_base_cache.clear();
  m_title_names.clear();
}

PartImageLoader& GetCharacterImageLoader() {
  static PartImageLoader s_loader("Character");
  return g_character_override != nullptr ? *g_character_override : s_loader;
}

void SetCharacterImageLoader(PartImageLoader* loader) { g_character_override = loader; }

PartImageLoader& GetCgImageLoader() {
  static PartImageLoader s_loader("EventCG");
  return s_loader;
}

bool ComposePartsTexture(const std::string& name, std::int32_t* texture, std::int32_t* width, std::int32_t* height) {
  std::string folder;
  // The character loader's folders and base parts take precedence. A picture that decodes but gets
  // no texture counts as a failure too, and the CG loader is then tried.
  if (GetCharacterImageLoader().LoadTexture(name, "parts", texture, width, height, &folder)) return true;
  return GetCgImageLoader().LoadTexture(name, "parts", texture, width, height, &folder);
}

}  // namespace torvex
