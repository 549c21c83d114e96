/*
 * Turns message text with inline tags into styled runs, and counts or cuts the same text for
 * typing it out. The tags are read in two places: ParseTaggedText builds the runs to draw, while
 * CountVisibleTextChars and TruncateTaggedText step through the text with ScanTextTag. A tag added
 * or changed in one reader needs the same change in the other, or the counted length drifts from
 * what is drawn. Lengths are in UTF-16 units throughout. A picture's name travels from its tag
 * through a run and a placement, and is looked up in the shared cache only when DrawInlineImages
 * paints it.
 */
#include "runtime/text/tagged_text.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/image_codec.h"
#include "platform/text.h"
#include "platform/text_canvas.h"
#include "runtime/api/message_window_tick.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/save/names/asset_names.h"
#include "runtime/core/debug_log.h"

namespace torvex {
namespace {

// Limit on the outer colours, and separately on the outer sizes, that ParseTaggedText remembers
// for closing tags.
constexpr int kStackDepth = 16;
constexpr char16_t kBlackSquare = u'\u25A0';

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Case-insensitive test of an ASCII word at pos.
bool WordAt(std::u16string_view text, std::size_t pos, std::u16string_view word) {
  if (pos + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    // Only the text is lowered, so `word` has to be given in lower case or it can never match.
    if (Lower(text[pos + i]) != word[i]) return false;
  }
  return true;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool IsCSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// strtoul(text, nullptr, 16) over a 32-bit unsigned long: leading blanks, an
// optional sign and "0x"; saturates; unreadable gives 0.
std::uint32_t ReadHex32(std::u16string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsCSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  // The prefix is skipped only when a hex digit follows it. For "0x" alone the loop below reads
  // the "0" and stops at the "x", giving 0.
  if (i + 2 < s.size() && s[i] == u'0' && Lower(s[i + 1]) == u'x' && HexValue(s[i + 2]) >= 0) {
    i += 2;
  }
  std::uint64_t v = 0;
  bool any = false, overflow = false;
  for (; i < s.size() && HexValue(s[i]) >= 0; ++i) {
    any = true;
    v = v * 16 + static_cast<std::uint64_t>(HexValue(s[i]));
    // The flag stays set because v itself can wrap on a very long digit string and look small
    // again.
    if (v > 0xFFFFFFFFull) overflow = true;
  }
  if (!any) return 0;
  if (overflow) return 0xFFFFFFFFu;
  std::uint32_t r = static_cast<std::uint32_t>(v);
  // A minus sign wraps as in C: "-1" gives 0xFFFFFFFF, which the colour tag then masks to
  // 0xFFFFFF.
  return negative ? static_cast<std::uint32_t>(0u - r) : r;
}

// strtol(text, nullptr, 10) over 32 bits.
std::int32_t ReadDec32(std::u16string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsCSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  std::int64_t v = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    v = v * 10 + (s[i] - u'0');
    // Holding v at 2^31 keeps the next multiplication within 64 bits. The bound is one above
    // INT32_MAX so that a negative number can still reach INT32_MIN.
    if (v > 0x80000000LL) v = 0x80000000LL;
  }
  if (negative) return static_cast<std::int32_t>(-v < INT32_MIN ? INT32_MIN : -v);
  return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v);
}

// Swaps the red and blue bytes, since tags write RRGGBB and runs hold 0x00BBGGRR: 0xFF8000 becomes
// 0x0080FF.
std::uint32_t RgbTextToColorRef(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

std::size_t FindClose(std::u16string_view text, std::size_t from) { return text.find(u'>', from); }

}  // namespace

// Returns the length of the opening tag alone; groupLength covers everything to step over as one
// unit. For "<ruby=かん>漢</ruby>" the result is 9, the visible count 1 and the group length 17. Zero
// means that the character at pos is ordinary text, which includes a tag with no closing mark.
int ScanTextTag(std::u16string_view text, std::size_t pos, int* visibleCount, int* groupLength) {
  if (visibleCount) *visibleCount = 0;
  // A group length left at 0 beside a non-zero result is how the callers tell a pure style tag
  // from a picture or ruby group.
  if (groupLength) *groupLength = 0;
  if (pos >= text.size() || text[pos] != u'<') return 0;
  static constexpr std::u16string_view kFixed[] = {u"</color>", u"</size>", u"</b>",    u"</i>",   u"<b>",
                                                    u"<i>",      u"</shake>", u"<shake>", u"</wave>", u"<wave>"};
  for (std::u16string_view word : kFixed) {
    if (WordAt(text, pos, word)) return static_cast<int>(word.size());
  }
  if (WordAt(text, pos, u"<img=") && pos + 5 < text.size()) {
    const std::size_t close = FindClose(text, pos + 5);
    if (close != std::u16string_view::npos) {
      const int len = static_cast<int>(close + 1 - pos);
      if (visibleCount) *visibleCount = 1;
      if (groupLength) *groupLength = len;
      return len;
    }
    return 0;
  }
  if (WordAt(text, pos, u"<color=#") || WordAt(text, pos, u"<size=")) {
    const std::size_t close = FindClose(text, pos + 1);
    return close == std::u16string_view::npos ? 0 : static_cast<int>(close + 1 - pos);
  }
  if (WordAt(text, pos, u"<ruby=")) {
    const std::size_t close = FindClose(text, pos + 6);
    if (close == std::u16string_view::npos) return 0;
    const std::size_t base = close + 1;
    std::size_t end = text.find(u"</ruby>", base);
    // Without a closing tag the group runs to the end of the text, and all of that counts as base.
    // ParseTaggedText takes the same extent.
    std::size_t group_end = end == std::u16string_view::npos ? text.size() : end + 7;
    if (end == std::u16string_view::npos) end = text.size();
    if (visibleCount) *visibleCount = static_cast<int>(end - base);
    if (groupLength) *groupLength = static_cast<int>(group_end - pos);
    return static_cast<int>(base - pos);
  }
  return 0;
}

// Walks the text once, gathering plain characters in `buffer` and flushing them as a run before
// the style changes, so a run never mixes styles. "a<b>b</b>c" gives three runs, the middle one
// bold. Styles still open at the end need no closing tag.
std::vector<TextRun> ParseTaggedText(std::u16string_view text, std::uint32_t defaultColour) {
  std::vector<TextRun> runs;
  std::u16string buffer;
  std::uint32_t colour = defaultColour;
  // Kept apart from the colour value because the drawer gives ruby its own colour only in runs
  // without a colour tag, even if a tag happens to name the default colour.
  bool has_colour = false, bold = false, italic = false;
  std::int32_t size = 0, effect = kTextEffectNone;
  std::vector<std::pair<std::uint32_t, bool>> colour_stack;
  std::vector<std::int32_t> size_stack;

  // A run of the given text in the style in force.
  auto styled = [&](std::u16string run_text) {
    TextRun run;
    run.text = std::move(run_text);
    run.colour = colour;
    run.bold = bold;
    run.italic = italic;
    run.hasColour = has_colour;
    run.size = size;
    run.effect = effect;
    return run;
  };
  auto flush = [&] {
    if (buffer.empty()) return;
    runs.push_back(styled(std::move(buffer)));
    // A moved-from string has an unspecified value, so it is cleared before being filled again.
    buffer.clear();
  };

  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c != u'<') {
      buffer.push_back(c);
      ++i;
      continue;
    }
    struct Simple {
      std::u16string_view word;
      int action;
    };
    static constexpr Simple kSimple[] = {
        {u"<shake>", 0}, {u"</shake>", 1}, {u"<wave>", 2}, {u"</wave>", 3}, {u"<b>", 4},       {u"</b>", 5},
        {u"<i>", 6},     {u"</i>", 7},     {u"</color>", 8}, {u"</size>", 9},
    };
    bool handled = false;
    for (const Simple& s : kSimple) {
      if (!WordAt(text, i, s.word)) continue;
      flush();
      switch (s.action) {
        // The effect is a single value without a stack: either closing tag ends whichever effect
        // is on. In "<wave>a<shake>b</shake>c" the c stands still. Bold and italic are plain flags
        // in the same way.
        case 0: effect = kTextEffectShake; break;
        case 1: effect = kTextEffectNone; break;
        case 2: effect = kTextEffectWave; break;
        case 3: effect = kTextEffectNone; break;
        case 4: bold = true; break;
        case 5: bold = false; break;
        case 6: italic = true; break;
        case 7: italic = false; break;
        case 8:
          // A closing tag with nothing left to restore falls back to the default colour and counts
          // as uncoloured again.
          if (colour_stack.empty()) {
            colour = defaultColour;
            has_colour = false;
          } else {
            colour = colour_stack.back().first;
            has_colour = colour_stack.back().second;
            colour_stack.pop_back();
          }
          break;
        case 9:
          if (size_stack.empty()) {
            size = 0;
          } else {
            size = size_stack.back();
            size_stack.pop_back();
          }
          break;
      }
      i += s.word.size();
      handled = true;
      break;
    }
    if (handled) continue;

    // 15 units is the length of "<color=#RRGGBB>": 8 up to the hash sign, 6 digits and the closing
    // mark. With less text left, the tag is shown as plain characters.
    if (WordAt(text, i, u"<color=#") && text.size() - i >= 15) {
      flush();
      const std::size_t close = FindClose(text, i + 8);
      if (close != std::u16string_view::npos) {
        // With 16 colours saved, a deeper tag still takes effect but what it replaces is not
        // remembered. After 17 nested tags the first closing one therefore goes back to the colour
        // of the 15th.
        if (colour_stack.size() < kStackDepth) colour_stack.emplace_back(colour, has_colour);
        colour = RgbTextToColorRef(ReadHex32(text.substr(i + 8, close - (i + 8))) & 0xFFFFFF);
        has_colour = true;
        i = close + 1;
        continue;
      }
    } else if (WordAt(text, i, u"<size=")) {
      flush();
      const std::size_t close = FindClose(text, i + 6);
      if (close != std::u16string_view::npos) {
        if (size_stack.size() < kStackDepth) size_stack.push_back(size);
        std::int32_t v = ReadDec32(text.substr(i + 6, close - (i + 6)));
        // Zero, negative and unreadable sizes mean the font's own size; 300 becomes 256.
        size = v < 1 ? 0 : (v > 256 ? 256 : v);
        i = close + 1;
        continue;
      }
    } else if (WordAt(text, i, u"<img=") && i + 5 < text.size()) {
      flush();
      const std::size_t close = FindClose(text, i + 5);
      if (close != std::u16string_view::npos) {
        // The single placeholder character matches the visible count of 1 that ScanTextTag reports
        // for a picture. The run keeps the size in force, from which the drawer takes the side of
        // the picture's box.
        TextRun run = styled(std::u16string(1, kBlackSquare));
        run.effect = kTextEffectNone;
        run.image = std::u16string(text.substr(i + 5, close - (i + 5)));
        runs.push_back(std::move(run));
        i = close + 1;
        continue;
      }
    } else if (WordAt(text, i, u"<ruby=")) {
      flush();
      const std::size_t close = FindClose(text, i + 6);
      if (close != std::u16string_view::npos) {
        const std::size_t base = close + 1;
        std::size_t end = text.find(u"</ruby>", base);
        const std::size_t next = end == std::u16string_view::npos ? text.size() : end + 7;
        if (end == std::u16string_view::npos) end = text.size();
        // The base is copied as it stands: tags inside it are not interpreted and count as
        // characters. An empty reading makes the drawer treat the run as plain text.
        TextRun run = styled(std::u16string(text.substr(base, end - base)));
        run.ruby = std::u16string(text.substr(i + 6, close - (i + 6)));
        runs.push_back(std::move(run));
        i = next;
        continue;
      }
    }
    // Reached when no complete tag starts here. Only the "<" is taken as text, and the characters
    // after it are examined again one by one.
    buffer.push_back(c);
    ++i;
  }
  flush();
  return runs;
}

// "A<ruby=かん>漢字</ruby><img=x>" counts 1 + 2 + 1 = 4. A surrogate pair outside a tag counts 2, in
// step with what TruncateTaggedText subtracts.
std::int32_t CountVisibleTextChars(std::u16string_view text) {
  std::int32_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    int visible = 0, group = 0;
    const int len = ScanTextTag(text, i, &visible, &group);
    if (len > 0 && group > 0) {
      count += visible;
      i += static_cast<std::size_t>(group);
    } else if (len > 0) {
      i += static_cast<std::size_t>(len);
    } else {
      ++count;
      ++i;
    }
  }
  return count;
}

// Stops as soon as n characters are out, so tags after the last one are not copied: "<b>ab</b>"
// cut at 1 gives "<b>a". ParseTaggedText accepts the unclosed style.
std::u16string TruncateTaggedText(std::u16string_view text, std::int32_t n) {
  std::u16string out;
  if (n <= 0) return out;
  std::int32_t r = n;
  std::size_t i = 0;
  while (r > 0 && i < text.size()) {
    int visible = 0, group = 0;
    const int len = ScanTextTag(text, i, &visible, &group);
    if (len > 0 && group == 0) {
      out.append(text.substr(i, static_cast<std::size_t>(len)));
      i += static_cast<std::size_t>(len);
    } else if (len > 0 && visible <= r) {
      out.append(text.substr(i, static_cast<std::size_t>(group)));
      i += static_cast<std::size_t>(group);
      // Only a ruby group can exceed the remainder and reach the next branch, because a picture
      // counts 1 and r is at least 1 here.
      r -= visible;
    } else if (len > 0) {
      // A ruby group cut inside its base: full reading over a growing base.
      out.append(text.substr(i, static_cast<std::size_t>(len)));
      out.append(text.substr(i + static_cast<std::size_t>(len), static_cast<std::size_t>(r)));
      out.append(u"</ruby>");
      r = 0;
    } else {
      // A surrogate pair is shown whole as soon as its first unit is due.
      std::size_t units = 1;
      CodePointAt(text, i, &units);
      out.append(text.substr(i, units));
      i += units;
      // May leave r at -1 when only the first half of a pair was due; the loop condition treats
      // that as finished.
      r -= static_cast<std::int32_t>(units);
    }
  }
  return out;
}

bool HasShakeOrWaveTag(std::u16string_view text) {
  return text.find(u"<shake>") != std::u16string_view::npos || text.find(u"<wave>") != std::u16string_view::npos ||
         text.find(u"<SHAKE>") != std::u16string_view::npos || text.find(u"<WAVE>") != std::u16string_view::npos;
}

std::string FormatSpeakerLine(std::string_view name, std::string_view text, std::string_view colour) {
  if (name.empty()) return std::string(text);
  std::string prefix;
  if (!colour.empty()) {
    // The colour has to bring its own "#", since the tag is recognised only as "<color=#";
    // otherwise the markup would appear as text.
    prefix = "<color=" + std::string(colour) + ">" + std::string(name) + "</color>";
  } else {
    prefix = std::string(name);
  }
  if (StartsWithOpeningBracket(text)) return prefix + std::string(text);
  return prefix + "\xE3\x80\x80" + std::string(text);
}

InlineImageCache& InlineImageCache::Instance() {
  static InlineImageCache cache;
  return cache;
}

// Replaces an existing entry, including one that recorded a failed load. The former picture is
// freed if the cache was its last owner, and pointers Lookup gave out for that name then dangle.
void InlineImageCache::Put(const std::u16string& name, std::shared_ptr<ImageBgra> image) {
  m_entries[name] = Entry{std::string(), std::move(image)};
}

// The cache keeps ownership of the returned picture; null means that the name was refused or not
// loaded.
const ImageBgra* InlineImageCache::Lookup(const std::u16string& name) {
  auto it = m_entries.find(name);
  if (it != m_entries.end()) return it->second.image.get();
  Entry entry;
  const std::string utf8 = WideToUtf8(name);
  if (!IsUsableAssetNameList(utf8, 0)) {
    DebugLog("[本文の絵] 使えない名前なので読まない: " + utf8 + "\n");
  } else {
    std::unique_ptr<ImageBgra> image;
    unsigned w = 0, h = 0;
    if (LoadImage(utf8, &entry.resolvedPath, &image, &w, &h) && image) {
      entry.image = std::move(image);
    } else {
      DebugLog("[本文の絵] 見つからない: " + utf8 + "\n");
    }
  }
  // Failures are stored too, with a null picture, so that repeated drawing neither loads nor logs
  // again for the same name.
  auto inserted = m_entries.emplace(name, std::move(entry));
  return inserted.first->second.image.get();
}

const ImageBgra* LookupInlineImage(const std::u16string& name) { return InlineImageCache::Instance().Lookup(name); }

void DrawInlineImages(TextCanvas* canvas, const std::vector<InlineImagePlacement>& placements) {
  if (!canvas) return;
  for (const InlineImagePlacement& p : placements) {
    if (p.width <= 0 || p.height <= 0) continue;
    const ImageBgra* image = LookupInlineImage(p.image);
    if (!image || image->width <= 0 || image->height <= 0) continue;
    // The smaller ratio makes both sides fit. A 200x100 picture in a 20x20 box gets min(0.1, 0.2)
    // = 0.1, is drawn 20x10 and sits 5 below the top of the box. The size checks above also keep
    // these divisions from meeting zero.
    const double scale = std::min(static_cast<double>(p.width) / image->width,
                                  static_cast<double>(p.height) / image->height);
    const double w = image->width * scale, h = image->height * scale;
    canvas->DrawImage(image->pixels.data(), image->width, image->height, image->stride, 0, 0, image->width,
                      image->height, p.x + (p.width - w) / 2, p.y + (p.height - h) / 2, w, h, 1.0);
  }
}

}  // namespace torvex
