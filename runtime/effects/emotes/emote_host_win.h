// The emote host of the running engine: the engine side of EmoteEngineHost
// plus textures made by the render core, game images found as loose files
// or in the packs, and log lines in the debug log. One process-wide
// instance, attached to EmoteRegistry at start-up. Main thread only.
#pragma once

#include "runtime/effects/emotes/emote_host.h"

namespace torvex::ScriptSystemAPI {

class EmoteHostWin final : public emote::EmoteEngineHost {
 public:
  static EmoteHostWin& Instance();

  std::uint32_t CreateTextureFromBgra32(const std::uint8_t* pixels, int width, int height) override;
  /// A name without extension is tried with the configured image extension,
  /// ".png" and ".vkc"; names that leave the game folder are refused.
  std::uint32_t LoadImageTexture(const std::string& path, int* width, int* height) override;
  void ReleaseTexture(std::uint32_t id) override;
  void Log(const std::string& line) override;
};

}  // namespace torvex::ScriptSystemAPI

namespace torvex::emote {

/// Attaches the engine host to the registry when it has none.
void AttachEngineEmoteHost();

}  // namespace torvex::emote
