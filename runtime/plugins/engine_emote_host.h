// The emote host of the running engine: the engine side of EmoteEngineHost
// plus the operations that touch the renderer and the log. Textures are
// made by the texture owner of image loading (the render core), game
// pictures are found as loose files or in the packs, log lines go to the
// debug log. One process-wide instance, attached to EmoteRegistry at
// start-up. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "runtime/effects/emotes/emote_host.h"

namespace torvex::ScriptSystemAPI {

// The engine's emote host on this platform: the render core's textures and the debug log.
class EmoteHostWin final : public emote::EmoteEngineHost {
 public:
  /// Made on first use, safe against concurrent first use.
  static EmoteHostWin& Instance();

  /// 0 for no pixels or an empty size, without reaching the texture owner.
  std::uint32_t CreateTextureFromBgra32(const std::uint8_t* pixels, int width, int height) override;
  /// The first candidate name (see EmotePictureCandidates) that resolves and
  /// loads; 0 and one log line when none does. Emote textures stay out of
  /// the texture registry.
  std::uint32_t LoadImageTexture(const std::string& name, int* width, int* height) override;
  /// Ids of 0 are ignored.
  void ReleaseTexture(std::uint32_t id) override;
  /// The line and a line break to the debug log.
  void Log(const std::string& line) override;
};

/// The names an emote picture is looked for under: a name with a "." only
/// as written; otherwise (the empty name included) the name plus the image
/// extension setting when one is set, plus ".png", plus ".vkc", in order.
/// Names that could leave the game folder are left out.
std::vector<std::string> EmotePictureCandidates(const std::string& name);

}  // namespace torvex::ScriptSystemAPI

namespace torvex::emote {

/// Attaches the engine host to the registry when it has none.
void AttachEngineEmoteHost();

}  // namespace torvex::emote
