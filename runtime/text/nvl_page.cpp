/*
 * Keeps the one page record and edits it; drawing happens elsewhere, from that record and the
 * message window's state. A new message is composed with its speaker, measured, fitted onto the
 * page or onto a fresh one, recorded, and then handed to the message window to be typed. Measuring
 * has to come before any fit test, because it also stores the line height from which an automatic
 * gap is derived. Paragraph list, typing index and current-line flag belong together and are reset
 * together.
 */
#include "runtime/text/nvl_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "runtime/api/api_message_text.h"
#include "runtime/render/nvl_page_image.h"
#include "runtime/core/debug_log.h"
#include "runtime/text/font_settings.h"
#include "runtime/text/message_window.h"
#include "runtime/text/tagged_text.h"
#include "runtime/text/vertical_text.h"

namespace torvex {
namespace {

// Returned by reference so that the test setter can assign to it; an empty function means the real
// measurement.
std::function<std::int32_t(NvlPageState&, const std::u16string&)>& MeasureOverride() {
  static std::function<std::int32_t(NvlPageState&, const std::u16string&)> measure;
  return measure;
}

std::int32_t Measure(NvlPageState& page, const std::u16string& text) {
  if (MeasureOverride()) return MeasureOverride()(page, text);
  return MeasureMessageText(page, text);
}

void RepaintNvl() { InvalidateMessageWindow(); }

// The text reset of the message window, NVL left as it is.
void ClearWindowText() {
  NvlClearParagraphs();
  ResetMessageText();
}

// Empties the page first when the paragraph does not fit; whether it did.
bool TurnPageIfFull(NvlPageState& page, std::int32_t extent) {
  // A paragraph taller than the whole page still goes onto an empty one, since turning again would
  // gain no room.
  if (page.paragraphs.empty()) return false;
  // An exact fit stays: with gap 18, 500 used and a limit of 590, an extent of 72 fits and 73
  // turns the page.
  if (page.Gap() + page.UsedExtent() + extent <= page.Limit()) return false;
  NvlClearParagraphs();
  return true;
}

}  // namespace

std::int32_t NvlPageState::Gap() const { return NvlSpacing(paragraphGap, lineHeight); }

std::int32_t NvlPageState::Limit() const { return vertical ? areaW : areaH; }

std::int32_t NvlPageState::UsedExtent() const {
  if (paragraphs.empty()) return 0;
  // The early return for an empty page matters here, as a count of zero would add one negative
  // gap.
  std::int32_t used = Gap() * static_cast<std::int32_t>(paragraphs.size() - 1);
  for (const NvlParagraph& p : paragraphs) used += p.extent;
  return used;
}

void NvlPageState::ClearFlag() { GetNvlPageState().lastIsCurrentLine = false; }

NvlPageState& GetNvlPageState() {
  // Never deleted, so references to the record stay valid during static destruction at exit.
  static NvlPageState* page = new NvlPageState();
  return *page;
}

bool IsNvlMode() { return GetNvlPageState().nvlOn; }

void SetNvlMeasureForTest(std::function<std::int32_t(NvlPageState&, const std::u16string&)> measure) {
  MeasureOverride() = std::move(measure);
}

void NvlAddParagraph(const std::string& text) {
  NvlPageState& page = GetNvlPageState();
  if (!page.nvlOn || text.empty()) return;
  NvlParagraph p;
  p.text = FormatSpeakerLine(GetMessageWindowState().speakerNameUtf8, text, page.nameColour);
  p.wideText = Utf8ToWideLenient(p.text);
  p.extent = Measure(page, p.wideText);
  // Taken now and kept with the paragraph, because the window's flag describes only its present
  // line while older paragraphs remain on the page.
  p.read = GetMessageWindowState().readLine != 0;
  // Read before the page can turn, because turning empties the list and the log wants the old
  // value.
  const std::int32_t used_before = page.UsedExtent();
  const bool overflow = TurnPageIfFull(page, p.extent);
  // Copied before the move below empties the paragraph; the typing later needs the same composed
  // text as the page holds.
  const std::string composed = p.text;
  page.paragraphs.push_back(std::move(p));
  page.lastIsCurrentLine = true;
  page.typingIndex = static_cast<std::int32_t>(page.paragraphs.size()) - 1;
  char line[160];
  std::snprintf(line, sizeof line, "[NVL] 段落 %d 個目 高さ=%d 使用=%d/%d", static_cast<int>(page.paragraphs.size()),
                page.paragraphs.back().extent, overflow ? 0 : used_before, page.Limit());
  DebugLog(std::string(line) + (overflow ? "（入りきらないので次のページへ）" : "") + "\n");
  TypeMessageText(composed);
  // Only a paragraph longer than a whole page gets here, since a shorter one has already been
  // given room.
  if (page.paragraphs.back().extent > page.Limit()) NoteMessageCut(page.paragraphs.back().wideText);
  SetMessageWindowVisible(true);
  RepaintNvl();
}

void NvlClearParagraphs() {
  NvlPageState& page = GetNvlPageState();
  page.paragraphs.clear();
  page.lastIsCurrentLine = false;
  page.typingIndex = -1;
}

void NvlNewPage() {
  if (!IsNvlMode()) return;
  DebugLog("[NVL] ページを改める\n");
  ClearWindowText();
  RepaintNvl();
}

void ClearMessageOrNewPage() {
  if (IsNvlMode()) {
    NvlNewPage();
  } else {
    ClearMessageWindow();
  }
}

void NvlSetEnabled(bool on) {
  NvlPageState& page = GetNvlPageState();
  if (page.nvlOn != on) DebugLog(on ? "[NVL] 入\n" : "[NVL] 切\n");
  // Done even when the mode does not change, so enabling NVL twice also empties the page.
  ClearWindowText();
  MessageWindowState& s = GetMessageWindowState();
  s.fitDone = 0;
  // A text scale that was requested but not yet applied takes effect here, while no paragraph is
  // left that was measured with the old fonts.
  if (s.requestedTextScale != s.appliedTextScale) {
    s.appliedTextScale = s.requestedTextScale;
    if (s.fontsReady) RebuildMessageFonts(s.fontFace, s.fontSize, s.fontBold != 0, -1);
  }
  page.nvlOn = on;
  if (on) SetMessageWindowVisible(true);
  RepaintNvl();
}

void NvlSetVertical(bool on) {
  NvlPageState& page = GetNvlPageState();
  if (page.vertical == on) return;
  page.vertical = on;
  // Extents switch between height and width, so the stored ones are useless after the direction
  // changes; the flag must be set first because the measurement reads it.
  for (NvlParagraph& p : page.paragraphs) p.extent = Measure(page, p.wideText);
  // At least one paragraph survives, even if it alone exceeds the limit. The typing index moves
  // with the list: of three paragraphs with index 2, dropping two leaves index 0.
  while (page.paragraphs.size() >= 2 && page.UsedExtent() > page.Limit()) {
    page.paragraphs.erase(page.paragraphs.begin());
    if (page.typingIndex >= 0) --page.typingIndex;
  }
  DebugLog(on ? "[NVL] 縦書き 入\n" : "[NVL] 縦書き 切\n");
  RepaintNvl();
}

void NvlRestoreFromSaved(const std::vector<std::string>& texts) {
  NvlPageState& page = GetNvlPageState();
  ClearWindowText();
  page.nvlOn = true;
  for (const std::string& text : texts) {
    if (text.empty()) continue;
    NvlParagraph p;
    p.text = text;
    p.wideText = Utf8ToWideLenient(text);
    p.extent = Measure(page, p.wideText);
    // Texts that overflow the page push out those before them, so only the last page's worth
    // remains.
    TurnPageIfFull(page, p.extent);
    page.paragraphs.push_back(std::move(p));
  }
  page.lastIsCurrentLine = false;
  page.typingIndex = -1;
  SetMessageWindowVisible(true);
  RepaintNvl();
  DebugLog("[NVL] 控えから戻す 段落=" + std::to_string(page.paragraphs.size()) + "（控え " +
           std::to_string(texts.size()) + "）\n");
}

void NvlSetArea(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  NvlPageState& page = GetNvlPageState();
  page.areaX = x;
  page.areaY = y;
  // The floor of 64 keeps the page limit positive in both directions.
  page.areaW = std::max(w, 64);
  page.areaH = std::max(h, 64);
  RepaintNvl();
}

void NvlSetGap(std::int32_t gap) {
  GetNvlPageState().paragraphGap = gap;
  RepaintNvl();
}

// Needs no repaint: the colour is written into a paragraph's text when it is composed, so only
// later paragraphs use it.
void NvlSetNameColor(const std::string& colour) { GetNvlPageState().nameColour = colour; }

void NvlSetPanel(const std::string& colour, float opacity) {
  NvlPageState& page = GetNvlPageState();
  std::string_view hex = colour;
  if (!hex.empty() && hex[0] == '#') hex.remove_prefix(1);
  if (hex.size() > 5) {
    hex = hex.substr(hex.size() - 6);
    std::uint32_t rgb = 0;
    const auto r = std::from_chars(hex.data(), hex.data() + hex.size(), rgb, 16);
    // The whole of the six characters must be hexadecimal; otherwise the old colour stays and only
    // the opacity changes.
    if (r.ec == std::errc() && r.ptr == hex.data() + hex.size()) {
      // Swaps red and blue for the 0x00BBGGRR field: E8C860 becomes 0x0060C8E8.
      page.panelColour = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    }
  }
  // Clamping would let a NaN through, so it is turned into 0 first.
  page.panelOpacity = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
  RepaintNvl();
}

}  // namespace torvex
