// Image lookup and loading for the API host's layers: the file search with
// the configured and fallback extensions, pictures as textures, the rule
// image cache (runtime/effects/layers/rule_image_cache.h), the UI image cache (title buttons and the preload), and the
// character and event CG loaders. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// Resolves the name as given, then (without a '.') with the configured image
/// extension, then with ".vkc", ".png", ".jpg", ".jpeg", ".bmp"; false after
/// the missing-resource notice when nothing resolves.
bool FindImageFile(std::string_view name, std::string* resolved);
/// The extensions FindImageFile tries after the name itself, in order.
std::vector<std::string> ImageExtensionOrder();

struct HostImage {
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0, stride = 0;
};
/// Decodes a resolved path into BGRA32 pixels.
bool LoadResolvedImage(const std::string& resolved, HostImage* out);

struct HostTexture {
  std::int32_t id = 0, width = 0, height = 0;
};
/// Finds, decodes and uploads a picture; the caller owns the texture.
bool LoadImageTexture(std::string_view name, HostTexture* out);

/// The file of a UI picture: a name without any '.' (folders included)
/// tries the configured image extension first, then the bare name; a name
/// with a '.' is taken as it is. False after the missing-resource notice.
bool ResolveUiImagePath(std::string_view name, std::string* path);

/// Hands the decode of a UI picture to the look-ahead's worker, so that its
/// load later finds the pixels ready and only uploads them. False (nothing
/// queued) for a name with '+', one whose texture the cache holds, one that
/// does not resolve (told when the picture is loaded) and while the
/// look-ahead is off. Main thread.
bool QueueUiPictureAhead(std::string_view name);
/// True while the worker has the decode of a picture QueueUiPictureAhead
/// queued still queued or under way.
bool IsUiPictureAheadPending(std::string_view name);

/// A UI picture made outside the cache (the caller owns the texture): a
/// name with '+' composed from parts, any other resolved as above, decoded
/// and uploaded.
bool LoadUiImageTexture(std::string_view name, HostTexture* out);

/// The UI image cache: name (byte for byte) to texture; the cache owns the
/// textures. A miss loads only when asked: a name with '+' is composed from
/// parts (never a file), any other is resolved, decoded and uploaded.
/// Failures are not cached, so a later call tries again.
HostTexture GetUiTexture(std::string_view name, bool load_if_missing);
/// The cached texture id of the name, 0 when none; never loads.
std::int32_t PeekUiTexture(std::string_view name);

/// One budgeted loading pass (the caller keeps it for the pass).
struct UiTextureLoadStats {
  std::uint32_t cache_hits = 0;
  std::uint32_t loaded = 0;  ///< textures made in this pass: measured against the budget
  std::uint32_t budget = 0;  ///< loads always allowed in this pass
  std::uint64_t start_ms = 0;
  bool attempted = false;
  std::uint32_t images_loaded = 0;
  std::uint64_t resolve_ms = 0, decode_ms = 0, upload_ms = 0;
};
/// Starts a pass at the host clock's current millisecond.
UiTextureLoadStats BeginUiTextureLoadPass(std::uint32_t budget);
/// Whether the pass has used its budget and is 12 ms or more old: a miss
/// is then deferred to a later pass.
bool UiTextureLoadPassOver(const UiTextureLoadStats& stats);
/// GetUiTexture with loading, within the pass's budget: false for an empty
/// name, a deferral (UiTextureLoadPassOver) or a failed load.
bool LoadUiTextureBudgeted(UiTextureLoadStats* stats, std::string_view name, HostTexture* out);
void StoreUiTexture(std::string_view name, const HostTexture& texture);
/// Empties the UI and rule-image caches without releasing their textures
/// (after the device was recreated every id is void).
void ForgetHostImageTextures();
void ClearUiTextureCache();
/// Empties the cache without releasing (its textures died with the device).
void ForgetUiTextureCache();

/// A character spec through the character loader (parts joined by '+'
/// composed over the first, ',' read as '_'); `context` names the caller in
/// its messages. The key is the first piece lower-cased, `folder` (when
/// given) the loader's lower-case folder of that piece.
bool LoadCharacterImage(std::string_view spec, std::string_view context, HostImage* out, std::string* key,
                        std::string* folder = nullptr);

}  // namespace torvex
