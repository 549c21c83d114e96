/*
 * Gives the emote code its pictures, textures and log through the engine's image loader, texture
 * sink and debug log. A picture name is expanded into candidate file names, which are resolved and
 * loaded in turn until one yields a texture. Texture ids are signed in the engine and unsigned
 * here, and 0 stands for no texture throughout. AttachEngineEmoteHost puts the single instance
 * into the emote registry.
 */
#include "runtime/plugins/engine_emote_host.h"

#include "runtime/core/debug_log.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/named_images.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex::ScriptSystemAPI {

EmoteHostWin& EmoteHostWin::Instance() {
  static EmoteHostWin host;
  return host;
}

std::uint32_t EmoteHostWin::CreateTextureFromBgra32(const std::uint8_t* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return 0;
  ImageTextureSink* sink = GetImageTextureSink();
  // Rows must be tightly packed: the stride is width * 4, so 256 bytes for a 64-pixel row.
  const int id = sink != nullptr ? sink->CreateSystemUiTextureFromBgra32(pixels, width, height, width * 4) : 0;
  return id > 0 ? static_cast<std::uint32_t>(id) : 0;
}

// With the extension setting "webp", "smile" gives smile.webp, smile.png, smile.vkc. A dot
// anywhere counts, so "a.b/smile" is tried only as written.
std::vector<std::string> EmotePictureCandidates(const std::string& name) {
  std::vector<std::string> candidates;
  if (name.find('.') != std::string::npos) {
    candidates.push_back(name);
  } else {
    const std::string& configured = GetExtensionOfKind("image");
    if (!configured.empty()) candidates.push_back(name + "." + configured);
    candidates.push_back(name + ".png");
    candidates.push_back(name + ".vkc");
  }
  // Filtering comes last so that it sees the finished names; an empty list makes LoadImageTexture
  // log and return 0.
  std::erase_if(candidates, [](const std::string& c) { return !emote::IsSafeEmoteAssetPath(c); });
  return candidates;
}

std::uint32_t EmoteHostWin::LoadImageTexture(const std::string& name, int* width, int* height) {
  *width = 0;
  *height = 0;
  for (const std::string& candidate : EmotePictureCandidates(name)) {
    std::string resolved;
    // Resolving only tests that the file can be found; the load below takes the candidate name,
    // not the resolved path.
    if (!StorageResolver::Instance().ResolvePath(candidate, &resolved) || resolved.empty()) continue;
    int id = 0;
    if (LoadTaggedTexture(candidate, "Emote", false, &id, width, height) && id > 0) {
      return static_cast<std::uint32_t>(id);
    }
  }
  Log("[漫符] 絵が見つからない: " + name);
  return 0;
}

void EmoteHostWin::ReleaseTexture(std::uint32_t id) {
  ImageTextureSink* sink = GetImageTextureSink();
  if (id > 0 && sink != nullptr) sink->ReleaseTexture(static_cast<int>(id));
}

void EmoteHostWin::Log(const std::string& line) { DebugLog(line + "\n"); }

}  // namespace torvex::ScriptSystemAPI

namespace torvex::emote {

void AttachEngineEmoteHost() {
  EmoteRegistry& registry = EmoteRegistry::Instance();
  // A host that is already set is kept, so repeated calls change nothing.
  if (registry.host == nullptr) registry.host = &ScriptSystemAPI::EmoteHostWin::Instance();
}

}  // namespace torvex::emote
