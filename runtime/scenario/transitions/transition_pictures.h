// The pictures of a scene transition: every part becomes an FX image item,
// every built-in rule a registered rule picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/effects/transition_pictures_service.h"
#include "runtime/scenario/transitions/scene_trans_definition.h"

namespace torvex {

/// The last drawn built-in pictures (at most 8), by kind, colour, seed and frame.
class BuiltinImageCache {
 public:
  static BuiltinImageCache& Instance();
  /// The picture, drawn on a miss; null for an unknown kind.
  const BgraPicture* Get(const std::string& kind, std::int32_t colour, std::int32_t seed, std::int32_t frame);
  bool Contains(const std::string& kind, std::int32_t colour, std::int32_t seed, std::int32_t frame) const;
  /// Draws the missing pictures of frames 0 .. `frames` - 1 side by side
  /// (one thread each), so that the Gets that follow find them.
  void Prepare(const std::string& kind, std::int32_t colour, std::int32_t seed, std::int32_t frames);
  void Clear();
  std::size_t Size() const { return m_entries.size(); }

 private:
  struct Entry {
    std::string kind;
    std::int32_t colour = 0, seed = 0, frame = 0;
    BgraPicture picture;
    std::uint64_t stamp = 0;
  };
  const BgraPicture* Insert(Entry entry);
  std::vector<Entry> m_entries;
  std::uint64_t m_counter = 0;
};

bool GenerateBuiltinImage(const std::string& kind, std::int32_t colour, std::int32_t seed, std::int32_t frame,
                          BgraPicture& out);
/// Radiating lines from the centre on a transparent 1280x720 picture.
BgraPicture GenerateLinesFrame(std::int32_t colour, std::int32_t seed, std::int32_t frame);
/// The caption picture of the params' text (transparent when empty).
void RenderCaptionImage(const SceneTransParams& params, BgraPicture& out);

/// Makes the FX items (prefix + part index) and the built-in rule pictures of
/// a definition. Items made before a failure stay in `fx_names`; a missing
/// picture file is reported as `missing_text`, the file and the part.
bool PrepareTransitionPictures(const SceneTransDefinition& definition, const SceneTransParams& params,
                               const std::string& prefix, std::vector<std::string>& fx_names,
                               std::vector<std::string>& rule_names, std::string& error,
                               const std::string& missing_text = "画面遷移の絵が見つかりません: ");
/// Removes the FX items and rule pictures that a preparation made.
void RemoveTransitionPictures(std::vector<std::string>& fx_names, std::vector<std::string>& rule_names);

}  // namespace torvex
