// Tagged message text: the inline tags (colour, size, bold, italic, ruby,
// pictures, shake and wave), their parser into styled runs, the scanner the
// typewriter counts and cuts with, the speaker-line join and the cache of
// inline pictures. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/storage/pack_naming.h"  // Utf8ToWideLenient

namespace torvex {

struct ImageBgra;
class TextCanvas;

enum TextEffect : std::int32_t { kTextEffectNone = 0, kTextEffectShake = 1, kTextEffectWave = 2 };

/// One stretch of text with one style. Colours are 0x00BBGGRR.
struct TextRun {
  std::u16string text;  ///< ruby base for a ruby run, U+25A0 for a picture run
  std::uint32_t colour = 0;
  bool bold = false;
  bool italic = false;
  bool hasColour = false;
  std::int32_t size = 0;  ///< 0: the font's own size
  std::u16string ruby;
  std::int32_t effect = kTextEffectNone;
  std::u16string image;
};

/// One picture box reserved by a text drawer, in drawing coordinates.
struct InlineImagePlacement {
  std::u16string image;
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};

std::vector<TextRun> ParseTaggedText(std::u16string_view text, std::uint32_t defaultColour);
/// Length of the tag at `pos` (0: none); the visible count and group length
/// of a picture or ruby group.
int ScanTextTag(std::u16string_view text, std::size_t pos, int* visibleCount = nullptr, int* groupLength = nullptr);
/// Tags count 0, a picture 1, a ruby group its base length.
std::int32_t CountVisibleTextChars(std::u16string_view text);
/// The first n visible characters with every tag met on the way.
std::u16string TruncateTaggedText(std::u16string_view text, std::int32_t n);
bool HasShakeOrWaveTag(std::u16string_view text);
/// Name (coloured when a "#RRGGBB" colour is given) joined to the line, with
/// an ideographic space unless the line opens with a bracket.
std::string FormatSpeakerLine(std::string_view name, std::string_view text, std::string_view colour);

/// Process-wide cache of inline pictures by name; a missing or refused name
/// is tried once per process.
class InlineImageCache final {
 public:
  static InlineImageCache& Instance();
  const ImageBgra* Lookup(const std::u16string& name);
  /// Puts a picture under a name (tests, prepared pictures).
  void Put(const std::u16string& name, std::shared_ptr<ImageBgra> image);

 private:
  struct Entry {
    std::string resolvedPath;
    std::shared_ptr<ImageBgra> image;
  };
  InlineImageCache() : m_entries(8) { m_entries.max_load_factor(1.0f); }
  std::unordered_map<std::u16string, Entry> m_entries;
};

const ImageBgra* LookupInlineImage(const std::u16string& name);
/// Fits each picture into its box, aspect kept, centred.
void DrawInlineImages(TextCanvas* canvas, const std::vector<InlineImagePlacement>& placements);

}  // namespace torvex
