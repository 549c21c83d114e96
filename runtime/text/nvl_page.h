// NVL mode: the story as full pages of paragraphs. While it is on, every
// message becomes a paragraph of the current page; a paragraph that does not
// fit turns the page. Holds the page record, its operations, the glyph
// drawing of a range of paragraphs and the page's render into the overlay,
// which replaces the ADV window's render while NVL is on. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/text/text_draw.h"

namespace torvex {

struct NvlParagraph {
  std::string text;         ///< composed: speaker head and message, with tags
  std::u16string wideText;  ///< the same as UTF-16
  std::int32_t extent = 0;  ///< height (horizontal) or width (vertical), design pixels
  bool read = false;        ///< the line was read before it was added
};

struct NvlPageState {
  bool nvlOn = false;
  std::vector<NvlParagraph> paragraphs;
  /// The last paragraph belongs to the scenario line still on screen.
  bool lastIsCurrentLine = false;
  std::int32_t typingIndex = -1;
  /// Choices are on screen; the page is not drawn meanwhile.
  bool choicesShown = false;
  std::int32_t areaX = 100, areaY = 60, areaW = 1080, areaH = 590;
  std::uint32_t panelColour = 0;  ///< 0x00BBGGRR
  float panelOpacity = 0.75f;
  std::string nameColour = "#E8C860";
  std::int32_t paragraphGap = -1;  ///< negative: automatic
  std::int32_t lineHeight = 0;     ///< of the message font, stored by every measurement
  bool vertical = false;

  /// The gap, else half the line height, else 18.
  std::int32_t Gap() const;
  /// The area's height, or its width when vertical.
  std::int32_t Limit() const;
  /// All extents plus a gap between neighbours.
  std::int32_t UsedExtent() const;

  /// The scenario advanced past the line: the last paragraph is a finished one.
  static void ClearFlag();
};

NvlPageState& GetNvlPageState();
bool IsNvlMode();

/// Appends a message as a paragraph (a new page when it does not fit) and
/// types it out; nothing while NVL is off or for empty text.
void NvlAddParagraph(const std::string& text);
void NvlClearParagraphs();
/// While NVL is on: an empty page and an empty message text.
void NvlNewPage();
void NvlSetEnabled(bool on);
/// A new page while NVL is on, else ClearMessageWindow.
void ClearMessageOrNewPage();
/// Lays the page out again in the new direction, dropping the oldest
/// paragraphs that no longer fit.
void NvlSetVertical(bool on);
/// A saved page: NVL on, the texts (already composed) fully typed.
void NvlRestoreFromSaved(const std::vector<std::string>& texts);
void NvlSetArea(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
void NvlSetGap(std::int32_t gap);
void NvlSetNameColor(const std::string& colour);
/// "#RRGGBB" (the last six of more than five characters); opacity 0..1.
void NvlSetPanel(const std::string& colour, float opacity);

/// Lays a paragraph out without drawing: its height, or for a vertical page
/// its width; stores the message font's line height in the page.
std::int32_t MeasureMessageText(NvlPageState& page, const std::u16string& text);
/// Replaces the measurement (tests); empty restores it.
void SetNvlMeasureForTest(std::function<std::int32_t(NvlPageState&, const std::u16string&)> measure);

/// Draws paragraphs [first, end) of the page through the letterbox scale and
/// offset. `cursor` is the top of the next horizontal paragraph; `pen` is
/// where the last one ended and `bottom` its last line's bottom (the area's
/// bottom when vertical).
void DrawMessageGlyphs(TextCanvas* canvas, float scale, std::int32_t offsetX, std::int32_t offsetY, std::size_t first,
                       std::size_t end, std::int32_t* cursor, TextPen* pen, bool* drawn, std::int32_t* bottom);
/// After glyphs were drawn between the design rows top and bottom: the band
/// over the page's text area keeps no see-through glyph edges
/// (MakeTextBandOpaque).
void MakeMessageTextBandOpaque(TextCanvas* canvas, float scale, std::int32_t offsetX, std::int32_t offsetY,
                               std::int32_t top, std::int32_t bottom);

/// Renders the page for a client area of that size and hands it to the overlay.
void RenderNvlPage(int clientWidth, int clientHeight);
/// Drops the page pictures (shutdown, before the GUI goes).
void ReleaseNvlPageImages();
/// The page record and pictures back to their start (tests).
void ResetNvlPageForTest();

}  // namespace torvex
