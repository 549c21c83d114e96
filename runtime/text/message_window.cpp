/*
 * Holds the message window's state, types its text and draws it into the render core's overlay.
 * Setters write into one static MessageWindowGlobals, many of them marking it dirty.
 * RenderMessageWindowImage then copies a kept chrome canvas, adds icon, fill, buttons, name and
 * text, and HandMessageImageToOverlay uploads the pixels and clears the mark. TypeMessageText
 * starts a text and CompleteMessageText ends it, through fullText, displayedText and the character
 * counts. In NVL mode texts become paragraphs of a page that RenderNvlPage draws. The state and
 * clock of the settings preview are kept here too.
 */
#include "runtime/text/message_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/text.h"
#include "runtime/api/message_window_tick.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/nvl_page_image.h"
#include "runtime/render/render_core.h"
#include "runtime/core/debug_log.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/text/choice_settings.h"
#include "runtime/text/choice_sprites.h"
#include "runtime/text/face_window.h"
#include "runtime/text/font_settings.h"
#include "runtime/text/message_buttons.h"
#include "runtime/text/message_preview.h"
#include "runtime/text/message_window_fade.h"
#include "runtime/text/name_box.h"
#include "runtime/text/nvl_page.h"
#include "runtime/text/reading_settings.h"
#include "runtime/text/tagged_text.h"
#include "runtime/text/text_draw.h"

namespace torvex {
namespace {

// What the kept chrome was drawn from. Pictures are compared by address, not by content, so a
// picture changed in place needs the counter to move: it holds the change counter, which
// MarkMessageWindowDirty raises.
struct ChromeKey {
  int width = 0, height = 0;
  float scale = 0.0f;
  int offsetX = 0, offsetY = 0, x = 0, y = 0;
  const ImageBgra* background = nullptr;
  float opacity = 0.0f;
  const ImageBgra* textArea = nullptr;
  const ImageBgra* frame = nullptr;
  int frameWidth = 0, frameHeight = 0;
  const std::uint8_t* face = nullptr;  ///< the face picture's pixels, null without one
  int faceWidth = 0, faceHeight = 0;
  int faceX = 0, faceY = 0, faceBoxWidth = 0, faceBoxHeight = 0;
  std::int32_t counter = 0;
  bool operator==(const ChromeKey&) const = default;
};

struct MessageWindowGlobals {
  MessageWindowState state;
  std::int32_t changeCounter = 0;
  std::string overlayOwner = "(なし)";
  bool messageFrameHeld = false;
  bool overlayHasMessageImage = false;
  /// The picture last handed to the overlay and the overlay's content serial
  /// after it: while that serial stands, only what differs is handed again.
  std::vector<std::uint8_t> handed;
  int handedWidth = 0, handedHeight = 0;
  std::uint64_t handedSerial = 0;
  bool handedValid = false;
  std::uint32_t lastRenderFrameCount = 0;
  std::uint64_t lastRenderTick = 0;
  // The icon frame drawn last, -1 for none. An animated icon causes a redraw only when the clock's
  // frame differs from it.
  std::int32_t lastIconFrame = -1;
  RubyColourSetting ruby;
  MessagePreview preview;
  // Depth of nested asset batches; only the outermost pair reaches the render core.
  int batchDepth = 0;
  RenderCore* core = nullptr;
  std::function<bool(int*, int*)> clientSize;
  std::function<std::uint32_t()> presentedFrames;
  std::unique_ptr<TextCanvas> chrome, working;
  ChromeKey chromeKey;
  bool chromeValid = false;
  std::string sourceFile;
  std::size_t sourceLine = 0;
  bool cutNoted = false;
  MessageWindowRect placement;
};

MessageWindowGlobals& G() {
  static MessageWindowGlobals g;
  return g;
}

// A core set through SetMessageWindowRenderCore takes precedence over the global one.
RenderCore& Core() { return G().core ? *G().core : GetRenderCore(); }

std::uint32_t GetMessageWindowPresentedFrames() { return G().presentedFrames ? G().presentedFrames() : 0; }

bool ClientSize(int* w, int* h) {
  if (G().clientSize) return G().clientSize(w, h);
  *w = kMessageDesignWidth;
  *h = kMessageDesignHeight;
  return true;
}

// The window's own size: its frame, else its background picture, else the
// text area's extent; 0 when none of them gives a positive size.
int MessageWindowSize(const MessageWindowState& s, int* width, int* height) {
  int w = 0, h = 0;
  if (s.frameImage) {
    w = s.frameWidth;
    h = s.frameHeight;
  } else if (s.backgroundImage) {
    w = s.backgroundImage->width;
    h = s.backgroundImage->height;
  } else {
    // Measured from the window's origin: an area at 40, 20 of 800 by 120 makes a window of 840 by
    // 140.
    w = s.textAreaX + s.textAreaW;
    h = s.textAreaY + s.textAreaH;
  }
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return w > 0 && h > 0 ? 1 : 0;
}

bool LoadPicture(const std::string& name, std::string* path, std::shared_ptr<ImageBgra>* image) {
  return LoadMessageWindowPicture(name, path, image);
}

std::int32_t CurrentIconFrame(const MessageWindowState& s) {
  if (s.iconFrames <= 1) return 0;
  // The frame comes from the clock, not from the number of renders: with 4 frames of 100 ms, the
  // tick 1050 gives 10 % 4, frame 2. The max keeps an interval of 0 from dividing by zero.
  return static_cast<std::int32_t>((NowMs() / static_cast<std::uint64_t>(std::max(s.iconIntervalMs, 1))) %
                                   static_cast<std::uint64_t>(s.iconFrames));
}

void DrawPicture(TextCanvas* canvas, const ImageBgra& image, double x, double y, double opacity) {
  canvas->DrawImage(image.pixels.data(), image.width, image.height, image.stride, 0, 0, image.width, image.height, x,
                    y, image.width, image.height, opacity);
}

void RebuildFontsAtScale() {
  MessageWindowState& s = G().state;
  if (s.fontsReady) RebuildMessageFonts(s.fontFace, s.fontSize, s.fontBold != 0, -1);
}

// Lowers the text scale in 5 % steps until the whole text fits the area.
void FitMessageTextToArea(TextCanvas* dc) {
  MessageWindowState& s = G().state;
  // The fit runs once until something clears fitDone: a new text, a new text area or another
  // button limit. Otherwise each render of a typing line would measure the whole text again.
  if (s.fitDone || !s.fontsReady) return;
  s.fitDone = 1;
  // Starts again from the requested scale, since a longer text before this one may have lowered
  // the applied scale.
  if (s.appliedTextScale != s.requestedTextScale) {
    s.appliedTextScale = s.requestedTextScale;
    RebuildFontsAtScale();
  }
  // Only a scale above 100 is ever lowered; text at 100 or less keeps its size even where it does
  // not fit.
  if (s.requestedTextScale <= 100 || s.fullText.empty()) return;
  const int bottom =
      (s.textBottomLimit > s.textTop + 8 && s.textBottomLimit < s.textBottom) ? s.textBottomLimit : s.textBottom;
  const int available = bottom - s.textTop;
  const int width = s.textRight - s.textLeft;
  if (available <= 0 || width <= 0) return;
  const std::vector<TextRun> runs = ParseTaggedText(s.fullText, s.textColour);
  while (true) {
    TextPen pen;
    // The area has practically no lower edge, so the pen ends at the text's true height instead of
    // at the window's bottom.
    const TextRect area{s.textLeft, s.textTop, s.textRight, 0x3FFFFFFF};
    DrawTextRunsHorizontal(dc, runs, area, MessageTextStyle(s, s.textColour), nullptr, s.wordWrap != 0, &pen, true,
                           nullptr);
    const int height = pen.y + pen.lineHeight - s.textTop;
    if (height <= available || s.appliedTextScale <= 100) return;
    // From 120 the scale goes through 115, 110 and 105 down to 100 and stops there, fitting or
    // not. The fonts are rebuilt after each step because the next pass measures with them.
    s.appliedTextScale = std::max(100, s.appliedTextScale - 5);
    RebuildFontsAtScale();
  }
}

}  // namespace

HorizontalTextStyle MessageTextStyle(const MessageWindowState& s, std::uint32_t colour) {
  HorizontalTextStyle style;
  // The style holds pointers to the state's fonts, so it may not outlive the state it was made
  // from.
  style.font = &s.messageFont;
  style.boldFont = &s.boldFont;
  style.defaultColour = colour;
  style.shadowOn = s.shadowOn != 0;
  style.shadowColour = s.shadowColour;
  style.shadowDx = s.shadowOffsetX;
  style.shadowDy = s.shadowOffsetY;
  style.outlineOn = s.outlineOn != 0;
  style.outlineThick = s.outlineThick != 0;
  style.outlineColour = s.outlineColour;
  const RubyColourSetting& ruby = G().ruby;
  if (ruby.hasRubyColour) {
    const std::uint32_t rgb = ruby.rubyColour;
    // Swaps red and blue, because the stored ruby colour has red in the high byte and the style
    // wants it in the low one: 0x112233 becomes 0x332211.
    style.rubyColour = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  }
  return style;
}

bool LoadMessageWindowPicture(const std::string& name, std::string* path, std::shared_ptr<ImageBgra>* image) {
  // Both results are emptied first, so that after a failed load the caller holds no picture from
  // before.
  path->clear();
  image->reset();
  if (name.empty()) return false;
  std::unique_ptr<ImageBgra> loaded;
  unsigned w = 0, h = 0;
  if (!LoadImage(name, path, &loaded, &w, &h) || !loaded || loaded->width <= 0 || loaded->height <= 0) return false;
  *image = std::move(loaded);
  return true;
}

MessageWindowState& GetMessageWindowState() { return G().state; }

void ResetMessageWindowForTest() {
  MessageWindowGlobals& g = G();
  RenderCore* core = g.core;
  auto client = g.clientSize;
  auto frames = g.presentedFrames;
  // Destroyed and built again in place, so the object keeps its address. The core and the two
  // sources are copied out beforehand because the destructor would end them.
  g.~MessageWindowGlobals();
  new (&g) MessageWindowGlobals();
  g.core = core;
  g.clientSize = std::move(client);
  g.presentedFrames = std::move(frames);
  ResetNvlPageForTest();
}

// Raising the counter changes the ChromeKey, so the chrome is drawn again too. Code that sets only
// state.dirty has the text and icon redrawn over the kept chrome, which is enough where no
// picture, position or face has changed.
void MarkMessageWindowDirty() {
  ++G().changeCounter;
  G().state.dirty = 1;
}

bool InvalidateMessageWindow() {
  MarkMessageWindowDirty();
  RenderMessageWindowImage(false);
  return true;
}

void RedrawMessageWindowNow() {
  MarkMessageWindowDirty();
  RenderMessageWindowImage(false);
}

// Clamps the place, not the stored position: a window 200 high at y 600 in a height of 720 is
// placed at 520, and one larger than the client at 0. A client size of 0 or less leaves the
// position as it is.
MessageWindowRect PlaceMessageWindow(const MessageWindowState& s, int client_width, int client_height) {
  MessageWindowRect r;
  MessageWindowSize(s, &r.width, &r.height);
  r.width = std::max(r.width, 1);
  r.height = std::max(r.height, 1);
  // The stored position stays; only the placement is kept inside the client.
  r.x = client_width > 0 ? std::clamp(s.x, 0, std::max(0, client_width - r.width)) : s.x;
  r.y = client_height > 0 ? std::clamp(s.y, 0, std::max(0, client_height - r.height)) : s.y;
  r.shown = s.visible != 0;
  return r;
}

void FitMessageWindowToMain() {
  MessageWindowGlobals& g = G();
  int w = 0, h = 0;
  if (!ClientSize(&w, &h) || w <= 0 || h <= 0) return;
  // The client size above is only checked for being positive. The placement is in design units,
  // which the render scales to the client.
  g.placement = PlaceMessageWindow(g.state, kMessageDesignWidth, kMessageDesignHeight);
  // The overlay is given back only while the message window holds it, so that a picture put there
  // by another owner is left alone.
  if (!g.placement.shown && g.messageFrameHeld) {
    Core().ReleaseOverlay();
    g.overlayOwner = "メッセージ枠の解除";
    g.messageFrameHeld = false;
  }
  // The next render draws the window at its new place.
  MarkMessageWindowDirty();
}

std::uint32_t ResolveMessageTextColour(std::uint32_t colour, std::uint8_t readLine) {
  const ReadingSettings& reading = ReadingSettings::Instance();
  // The read colour replaces the given one only for a line marked as read and while the setting is
  // on.
  if (!readLine || !reading.readColorEnabled) return colour;
  const std::uint32_t rgb = reading.CurrentReadColor();
  // Brings the read colour into the byte order of the text colours, red lowest: 0xFF8000 becomes
  // 0x0080FF.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

void ClearSpeakerName() {
  G().state.speakerName.clear();
  G().state.speakerNameUtf8.clear();
  MarkMessageWindowDirty();
}

void SetSpeakerName(const std::string& name) {
  G().state.speakerNameUtf8 = name;
  G().state.speakerName = Utf8ToWideLenient(name);
  MarkMessageWindowDirty();
}

std::int32_t GetMessageWindowChangeCounter() { return G().changeCounter; }
std::string GetOverlayOwner() { return G().overlayOwner; }
void SetOverlayOwner(const std::string& owner) { G().overlayOwner = owner; }
bool IsMessageFrameHeld() { return G().messageFrameHeld; }
void SetMessageWindowRenderCore(RenderCore* core) {
  G().core = core;
  // The kept copy describes the overlay of the core used so far, so the next picture has to be
  // handed over whole.
  G().handedValid = false;
}
RenderCore& GetMessageWindowRenderCore() { return Core(); }
void SetMessageWindowClientSizeSource(std::function<bool(int*, int*)> source) {
  G().clientSize = std::move(source);
}
void SetMessageWindowPresentedFrameSource(std::function<std::uint32_t()> source) {
  G().presentedFrames = std::move(source);
}
// Frees the canvases and the copy of the handed picture and forgets the hold on the overlay
// without releasing the overlay itself. The dirty mark makes the next render build everything
// again.
void ReleaseMessageWindowImages() {
  MessageWindowGlobals& g = G();
  g.working.reset();
  g.chrome.reset();
  g.handed = {};
  g.handedValid = false;
  ReleaseNvlPageImages();
  g.chromeValid = false;
  g.messageFrameHeld = false;
  g.state.dirty = 1;
}

const TextCanvas* GetMessageWindowCanvasForTest() { return G().working.get(); }

// Draws the window if something changed or moves, and hands it over. With `throttled` it may skip
// a call that comes too soon after the last render; without it only the state decides. An early
// return before the hand-over leaves the dirty mark as it stands, so pending changes are drawn by
// a later call.
void RenderMessageWindowImage(bool throttled) {
  MessageWindowGlobals& g = G();
  MessageWindowState& s = g.state;
  // Before everything else, so that while the veil is up neither the overlay nor the marks and
  // fades are touched.
  if (IsSceneVeilUp()) return;
  if (!s.visible || !s.drawn) {
    if (g.messageFrameHeld) {
      Core().ReleaseOverlay();
      g.overlayOwner = "メッセージ枠の解除";
      g.messageFrameHeld = false;
    }
    // A hidden window stays dirty and its counter moves on, so the first render after it is shown
    // draws chrome and text afresh.
    s.dirty = 1;
    ++g.changeCounter;
    return;
  }
  if (TakeButtonLightsChange()) s.dirty = 1;
  // Ticked ahead of the early returns below, so that the fades advance even in a call that ends up
  // drawing nothing.
  bool animating = TickMessageWindowFades();
  const std::int32_t icon_frame = CurrentIconFrame(s);
  if (s.advanceIconImage && s.iconEnabled && s.iconFrames > 1 && s.textComplete && icon_frame != g.lastIconFrame) {
    animating = true;
  }
  NvlPageState& page = GetNvlPageState();
  // Shaking and waving text changes with time while the state stands still, so it has to be drawn
  // without a dirty mark.
  if (HasShakeOrWaveTag(s.fullText)) {
    animating = true;
  } else if (page.nvlOn) {
    for (const NvlParagraph& p : page.paragraphs) animating = animating || HasShakeOrWaveTag(p.wideText);
  }
  if (page.nvlOn) {
    // A running choice wait counts before its list has a picture.
    const bool choices = !GetSelectSprites().empty() || GetChoiceSettings().choiceShown;
    // A list that appears or goes away changes the NVL page, though nothing in the page's own text
    // has.
    if (choices != page.choicesShown) {
      page.choicesShown = choices;
      s.dirty = 1;
    }
  }
  if (!s.dirty && !animating) return;
  const std::uint64_t now = NowMs();
  // A throttled call is skipped only when no frame was presented since the last render and less
  // than 16 ms have passed. A dirty window whose text is complete gets through at once, so the
  // finished line shows without delay.
  if (throttled && g.overlayHasMessageImage && !(s.dirty && s.textComplete)) {
    if (GetMessageWindowPresentedFrames() == g.lastRenderFrameCount && now - g.lastRenderTick < 16) return;
  }
  // Reset here because this render may draw no icon; DrawAdvanceIconAt records the frame when it
  // does.
  g.lastIconFrame = -1;
  int W = 0, H = 0;
  if (page.nvlOn) {
    if (ClientSize(&W, &H) && W > 0 && H > 0) RenderNvlPage(W, H);
    return;
  }
  if (s.hideWhenEmpty && s.displayedText.empty()) return;
  if (!ClientSize(&W, &H) || W <= 0 || H <= 0) return;
  if (MessageWindowSize(s, nullptr, nullptr) == 0) return;
  const MessageWindowRect placed = PlaceMessageWindow(s, kMessageDesignWidth, kMessageDesignHeight);
  g.placement = placed;
  g.placement.shown = true;

  // Letterbox of the design space in the client area.
  const MessageLayoutFit fit = FitMessageLayout(W, H, Core().GetScaleMode());
  const float scale = fit.scale;
  const int off_x = fit.offsetX;
  const int off_y = fit.offsetY;
  s.letterboxScale = scale;
  s.letterboxOffsetX = off_x;
  s.letterboxOffsetY = off_y;
  const int wx = placed.x, wy = placed.y;
  // Window coordinates to client pixels: with scale 1.5 and no offset, a window at 40, 500 starts
  // at 60, 750. The transform set from these lets all drawing below use the window's own
  // coordinates.
  const double tx = off_x + static_cast<double>(wx) * scale;
  const double ty = off_y + static_cast<double>(wy) * scale;

  // Chrome: drawn once per key, copied for every render.
  const FaceWindowImage& face = GetFaceWindowImage();
  const bool has_face = !face.pixels.empty();
  const ChromeKey key{W,
                      H,
                      scale,
                      off_x,
                      off_y,
                      wx,
                      wy,
                      s.backgroundImage.get(),
                      s.backgroundOpacity,
                      s.textAreaImage.get(),
                      s.frameImage.get(),
                      s.frameWidth,
                      s.frameHeight,
                      has_face ? face.pixels.data() : nullptr,
                      has_face ? face.width : 0,
                      has_face ? face.height : 0,
                      has_face ? face.faceX : 0,
                      has_face ? face.faceY : 0,
                      has_face ? face.faceWidth : 0,
                      has_face ? face.faceHeight : 0,
                      g.changeCounter};
  // Both canvases have the client's size and are replaced together, since one is copied onto the
  // other. New ones are empty, so the chrome no longer counts as drawn.
  if (!g.working || g.working->Width() != W || g.working->Height() != H) {
    g.working = TextCanvas::Create(W, H);
    g.chrome = TextCanvas::Create(W, H);
    g.chromeValid = false;
  }
  if (!g.working || !g.chrome) return;
  if (!g.chromeValid || !(g.chromeKey == key)) {
    g.chrome->Clear();
    g.chrome->SetTransform(scale, tx, ty);
    DrawMessageChrome(g.chrome.get());
    g.chromeKey = key;
    g.chromeValid = true;
  }
  TextCanvas* dc = g.working.get();
  // Replaces the whole of the last render, so no letter, icon or button of it remains under the
  // new one.
  dc->CopyFrom(*g.chrome);
  dc->SetTransform(scale, tx, ty);

  std::int32_t icon_w = 0, icon_h = 0;
  if (s.textComplete && GetAdvanceIconSize(&icon_w, &icon_h)) {
    int ix = s.iconX, iy = s.iconY;
    // A negative coordinate means automatic, for each axis by itself: 8 pixels inside the right or
    // lower edge of the text area. For an area from 100 to 900 and an icon 32 wide, x is 860.
    if (ix < 0) ix = std::max(0, s.textAreaX + s.textAreaW - icon_w - 8);
    if (iy < 0) iy = std::max(0, s.textAreaY + s.textAreaH - icon_h - 8);
    DrawAdvanceIconAt(dc, ix, iy);
  }

  // The plain fill stands in for pictures and is drawn only when there is neither a background nor
  // a frame.
  if (!s.backgroundImage && !s.frameImage && s.backgroundOpacity > 0.0f && s.textRight > s.textLeft &&
      s.textBottom > s.textTop) {
    // Blended over what lies under it (the face, the advance icon), not in
    // place of it: a plain rectangle is a rounded one of radius 0.
    const std::uint32_t alpha = static_cast<std::uint32_t>(std::min(s.backgroundOpacity, 1.0f) * 255.0f);
    dc->DrawRoundedRect(s.textLeft, s.textTop, s.textRight - s.textLeft, s.textBottom - s.textTop, 0.0,
                        (alpha << 24) | (ColorRefToArgb(s.backgroundColour) & 0xFFFFFF), 0, 0.0);
  }
  // The buttons go under the name and the text: a button placed in the text
  // area never covers the words, which the fit below keeps above it.
  DrawMessageButtons(dc, s.frameImage ? s.frameWidth : 0);

  // The top of the highest button inside the text area, less 4, bounds the
  // text that a size above 100 % is fitted into.
  const std::optional<std::int32_t> button_top = TopOfButtonsInTextArea(s, s.textTop, s.textBottom);
  const std::int32_t limit = button_top ? *button_top - 4 : 0;
  // Has to come before the fit: moving, showing or hiding a button changes the room for the text,
  // so the fit made for the old limit no longer holds. A button at 300 gives 296, no button gives
  // 0.
  if (limit != s.textBottomLimit) {
    s.textBottomLimit = limit;
    s.fitDone = 0;
  }
  FitMessageTextToArea(dc);
  // Set after the fit, which may have rebuilt the fonts at another scale.
  dc->SetFont(s.messageFont);
  DrawNameBox(dc);

  std::vector<InlineImagePlacement> placements;
  if (!s.displayedText.empty()) {
    dc->SetFont(s.messageFont);
    const std::uint32_t colour = ResolveMessageTextColour(s.textColour, s.readLine);
    const std::vector<TextRun> runs = ParseTaggedText(s.displayedText, colour);
    std::vector<TextRun> layout;
    // While the text is typing, the full text is passed along as the layout, so a word begins on
    // the line where it will stand once complete. Equal length is taken to mean that all of the
    // text is shown, which saves the second parsing.
    const bool same = s.displayedText.size() == s.fullText.size();
    if (!same) layout = ParseTaggedText(s.fullText, colour);
    const TextRect area{s.textLeft, s.textTop, s.textRight, s.textBottom};
    TextPen pen;
    DrawTextRunsHorizontal(dc, runs, area, MessageTextStyle(s, colour), same ? &runs : &layout, s.wordWrap != 0,
                           &pen, false, &placements);
    if (pen.cut) NoteMessageCut(s.fullText);
  }
  // The text drawing only collects the places of inline images; they are drawn here, on top of the
  // text.
  DrawInlineImages(dc, placements);

  HandMessageImageToOverlay(*dc);
}

namespace {

// The smallest rectangle outside which two pictures of one size (rows
// `stride` bytes apart, 4 bytes a pixel) are the same; false when they are
// the same everywhere.
bool MessageImageChangedRect(const std::uint8_t* before, const std::uint8_t* after, int width, int height,
                             int stride, GpuRect* out) {
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  auto row = [&](const std::uint8_t* p, int y) { return p + static_cast<std::size_t>(stride) * y; };
  int top = 0;
  while (top < height && std::memcmp(row(before, top), row(after, top), row_bytes) == 0) ++top;
  // No row differs, so there is nothing to upload. Past this test row `top` differs, which is why
  // the search from below can stop at it.
  if (top == height) return false;
  int bottom = height;
  while (bottom > top + 1 && std::memcmp(row(before, bottom - 1), row(after, bottom - 1), row_bytes) == 0) --bottom;
  int left = width, right = 0;
  // `left` only shrinks and `right` only grows, so each row compares just the pixels outside the
  // bounds found so far. Changes in columns 10 to 19 of one row and 15 to 39 of the next give left
  // 10 and right 40, the right edge being exclusive.
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* a = row(before, y);
    const std::uint8_t* b = row(after, y);
    int x = 0;
    while (x < left && std::memcmp(a + x * 4, b + x * 4, 4) == 0) ++x;
    left = std::min(left, x);
    int end = width;
    while (end > right && std::memcmp(a + (end - 1) * 4, b + (end - 1) * 4, 4) == 0) --end;
    right = std::max(right, end);
  }
  if (right <= left) return false;
  *out = GpuRect{left, top, right, bottom};
  return true;
}

}  // namespace

bool HandMessageImageToOverlay(const TextCanvas& image) {
  MessageWindowGlobals& g = G();
  const int w = image.Width(), h = image.Height(), stride = image.Stride();
  const std::size_t row_bytes = static_cast<std::size_t>(w) * 4;
  // Most frames of a line typing itself change a few letters: only their
  // rectangle is uploaded, and only it is composed again.
  const bool same_picture = g.handedValid && g.handedWidth == w && g.handedHeight == h &&
                            g.handedSerial == Core().OverlayContentSerial();
  // Three ways lead on from here: nothing differs and nothing is uploaded, the core takes the
  // changed rectangle, or the whole picture is uploaded because the copy is not valid or the core
  // refused the rectangle.
  GpuRect changed;
  bool whole = true;
  if (same_picture) {
    if (!MessageImageChangedRect(g.handed.data(), image.Pixels(), w, h, static_cast<int>(row_bytes), &changed)) {
      whole = false;
      // An empty rectangle, so that the copying below does nothing while the hold, the owner and
      // the time stamps are still renewed.
      changed = GpuRect{};
    } else if (Core().SetOverlayRegionBgra32(image.Pixels(), w, h, stride, changed, g.handedSerial)) {
      whole = false;
    }
  }
  if (whole) {
    // Cleared before the upload: if it fails, the copy is not used for a comparison again, and the
    // dirty mark stays for another try.
    g.handedValid = false;
    if (!Core().SetOverlayPixelsBgra32(image.Pixels(), w, h, stride)) return false;
    g.handed.resize(row_bytes * static_cast<std::size_t>(h));
    changed = GpuRect{0, 0, w, h};
  }
  const std::size_t left = static_cast<std::size_t>(changed.left) * 4;
  const std::size_t bytes = static_cast<std::size_t>(changed.right - changed.left) * 4;
  // Brings the copy level with what the overlay now shows. Left out, the next comparison would
  // measure changes against an older picture.
  for (std::int32_t y = changed.top; y < changed.bottom; ++y) {
    std::memcpy(g.handed.data() + row_bytes * static_cast<std::size_t>(y) + left,
                image.Pixels() + static_cast<std::size_t>(stride) * static_cast<std::size_t>(y) + left, bytes);
  }
  g.handedWidth = w;
  g.handedHeight = h;
  // Read after the upload, so that this hand-over is not later mistaken for a change made by
  // someone else.
  g.handedSerial = Core().OverlayContentSerial();
  g.handedValid = true;
  g.overlayOwner = "メッセージ枠";
  Core().ClearOverlayTiming();
  Core().SetOverlayWithSystemUi(true);
  Core().SetOverlaySpriteOption(1);  // a still image over the scene, blended by its alpha
  g.messageFrameHeld = true;
  g.overlayHasMessageImage = true;
  // Cleared only now that the overlay has the picture.
  g.state.dirty = 0;
  g.lastRenderFrameCount = GetMessageWindowPresentedFrames();
  g.lastRenderTick = NowMs();
  return true;
}

// Draws the background, the text area picture, the frame and the face, in that order from back to
// front. Positions are the window's own, so the caller sets the transform first.
void DrawMessageChrome(TextCanvas* canvas) {
  const MessageWindowState& s = G().state;
  const bool has_frame = s.frameImage && s.frameWidth > 0 && s.frameHeight > 0;
  int bg_x = 0, bg_y = 0, bg_w = 0, bg_h = 0;
  if (s.backgroundImage && s.backgroundImage->width > 0 && s.backgroundImage->height > 0) {
    bg_w = s.backgroundImage->width;
    bg_h = s.backgroundImage->height;
    if (has_frame) {
      // Centred in the frame and resting on its lower edge: a background of 1200 by 180 in a frame
      // of 1280 by 200 goes to 40, 20. A larger background starts at 0.
      bg_x = s.frameWidth >= bg_w ? (s.frameWidth - bg_w) / 2 : 0;
      bg_y = s.frameHeight >= bg_h ? s.frameHeight - bg_h : 0;
    }
    DrawPicture(canvas, *s.backgroundImage, bg_x, bg_y, std::clamp(s.backgroundOpacity, 0.0f, 1.0f));
  }
  if (s.textAreaImage && s.textAreaImage->width > 0 && s.textAreaImage->height > 0) {
    const int tw = s.textAreaImage->width, th = s.textAreaImage->height;
    int x = 0, y = 0;
    if (s.backgroundImage) {
      // Centred on the background picture; where it is larger than the background the result can
      // be negative and is raised to 0 below.
      x = bg_x + ((bg_w > 0 && tw > 0) ? (bg_w - tw) / 2 : 0);
      y = bg_y + ((bg_h > 0 && th > 0) ? (bg_h - th) / 2 : 0);
      x = std::max(0, x);
      y = std::max(0, y);
    } else if (has_frame) {
      x = s.frameWidth >= tw ? (s.frameWidth - tw) / 2 : 0;
      y = s.frameHeight >= th ? s.frameHeight - th : 0;
    }
    DrawPicture(canvas, *s.textAreaImage, x, y, 1.0);
  }
  if (s.frameImage) DrawPicture(canvas, *s.frameImage, 0, 0, 1.0);
  // The face sits on the pictures, under everything the render draws on
  // them (the advance icon, the plain fill, the buttons and the text).
  const FaceWindowImage& face = GetFaceWindowImage();
  if (!face.pixels.empty()) {
    const FaceDrawRect r = FittedFaceRect(face);
    canvas->DrawImage(face.pixels.data(), face.width, face.height, face.width * 4, 0, 0, face.width, face.height, r.x,
                      r.y, r.width, r.height, 1.0);
  }
}

bool DrawAdvanceIconAt(TextCanvas* canvas, std::int32_t x, std::int32_t y) {
  MessageWindowGlobals& g = G();
  const MessageWindowState& s = g.state;
  std::int32_t icon_w = 0, icon_h = 0;
  // Also guards the use of the icon picture further down: a true answer means that the picture
  // exists and a frame has a width.
  if (!GetAdvanceIconSize(&icon_w, &icon_h)) return false;
  // The frames lie side by side in the sheet: 128 pixels and 4 frames give 32 each, so frame 2 is
  // read from x 64. The drawn size may differ from the frame's, and the picture is then scaled.
  const int frame_w = s.iconFrameWidth >= 1 ? s.iconFrameWidth : s.iconSheetWidth / std::max(s.iconFrames, 1);
  const int frame_h = s.iconFrameHeight >= 1 ? s.iconFrameHeight : s.iconSheetHeight;
  const std::int32_t frame = CurrentIconFrame(s);
  const ImageBgra& icon = *s.advanceIconImage;
  canvas->DrawImage(icon.pixels.data(), icon.width, icon.height, icon.stride, frame * frame_w, 0, frame_w, frame_h, x,
                    y, icon_w, icon_h, 1.0);
  g.lastIconFrame = frame;
  return true;
}

std::optional<std::int32_t> TopOfButtonsInTextArea(const MessageWindowState& s, std::int32_t top,
                                                   std::int32_t bottom) {
  std::optional<std::int32_t> highest;
  for (const MessageWindowButton& b : s.buttons) {
    // Buttons that start within 8 pixels of the top are passed over, as they would leave the text
    // next to no height: with top 20, a button counts from y 29.
    if (b.visible && b.y > top + 8 && b.y < bottom && (!highest || b.y < *highest)) highest = b.y;
  }
  return highest;
}

// ---- message text and typewriter

bool SetMessageText(const std::string& utf8) {
  // In NVL mode the text joins the page as a new paragraph; otherwise it replaces the window's
  // text and starts typing.
  if (IsNvlMode()) {
    NvlAddParagraph(utf8);
    return true;
  }
  TypeMessageText(utf8);
  return true;
}

void SetMessageSource(const std::string& file, std::size_t line) {
  G().sourceFile = file;
  G().sourceLine = line;
}

void NoteMessageCut(std::u16string_view text) {
  MessageWindowGlobals& g = G();
  // One note for each typed text. Without the flag, a cut text would be logged again at every
  // render; TypeMessageText clears it.
  if (g.cutNoted) return;
  g.cutNoted = true;
  std::string where = g.sourceFile.empty() ? std::string("シナリオ外") : g.sourceFile;
  if (!g.sourceFile.empty()) where += " " + std::to_string(g.sourceLine) + "行目";
  std::u16string plain;
  // Only the text of the runs is taken, so the log shows the words without their tags.
  for (const TextRun& run : ParseTaggedText(text, 0)) plain += run.text;
  std::replace(plain.begin(), plain.end(), u'\r', u' ');
  std::replace(plain.begin(), plain.end(), u'\n', u' ');
  const std::string utf8 = WideToUtf8(plain);
  const std::string_view head = CutUtf8(utf8, 60);
  DebugLog("[メッセージ] 文章が枠に入りきらず、入らない分は表示されません（" + where + "）: \"" + std::string(head) +
           (head.size() < utf8.size() ? "..." : "") + "\"\n");
}

void TypeMessageText(const std::string& utf8) {
  G().cutNoted = false;
  MessageWindowState& s = G().state;
  // Taken when the line starts and kept with it, so the line's colour does not follow later
  // changes of the reading state.
  s.readLine = ReadingSettings::Instance().currentLineRead ? 1 : 0;
  s.fitDone = 0;
  s.fullText = Utf8ToWideLenient(utf8);
  s.totalChars = CountVisibleTextChars(s.fullText);
  s.pauseSegments.clear();
  // A speed of 0 or an empty text is complete at once, so a wait for completion has nothing to
  // wait for.
  if (s.textSpeedMs > 0 && !s.fullText.empty()) {
    s.shownChars = 0;
    s.displayedText.clear();
    s.textComplete = 0;
    s.typeStartTick = static_cast<std::uint32_t>(NowMs());
  } else {
    s.displayedText = s.fullText;
    s.shownChars = s.totalChars;
    s.textComplete = 1;
  }
  MarkMessageWindowDirty();
}

// Has to follow TypeMessageText, which drops the segments of the text before. An empty list, or no
// text, leaves the typing as that function started it.
void SetMessagePauseSegments(const std::vector<std::pair<std::string, std::int32_t>>& segments) {
  MessageWindowState& s = G().state;
  s.pauseSegments.clear();
  if (segments.empty() || s.fullText.empty()) return;
  for (const auto& [text, ms] : segments) {
    // Counted in visible characters, the same unit as totalChars, so that tags inside a segment do
    // not shift its end.
    s.pauseSegments.push_back({CountVisibleTextChars(Utf8ToWideLenient(text)), ms});
  }
  s.segmentStartTime = static_cast<double>(NowMs());
  s.shownChars = CharsShownAt(0.0, s.textSpeedMs, s.totalChars, s.pauseSegments);
  s.displayedText = TruncateTaggedText(s.fullText, s.shownChars);
  // The text is open again even when a speed of 0 had already completed it, because the segments
  // now decide how much is shown.
  s.textComplete = 0;
  s.dirty = 1;
}

void ClearMessageWindow() {
  // Clearing also leaves NVL mode; ClearMessageWindowUnlessNvl is for callers that must not end
  // it.
  if (IsNvlMode()) NvlSetEnabled(false);
  ResetMessageText();
}

void ClearMessageWindowUnlessNvl() {
  if (!IsNvlMode()) ClearMessageWindow();
}

void ResetMessageText() {
  MessageWindowState& s = G().state;
  s.fullText.clear();
  s.displayedText.clear();
  s.shownChars = 0;
  s.totalChars = 0;
  s.pauseSegments.clear();
  // An empty window counts as complete, so nothing waits for text that will not come.
  s.textComplete = 1;
  MarkMessageWindowDirty();
}

// Shows the rest of the text at once. The segments go first, so that no pause left over can hold
// the text back.
void CompleteMessageText() {
  MessageWindowState& s = G().state;
  s.pauseSegments.clear();
  s.shownChars = s.totalChars;
  s.displayedText = s.fullText;
  s.textComplete = 1;
  s.dirty = 1;
}

bool IsTextComplete() { return G().state.textComplete != 0; }
std::string GetDisplayedMessageText() { return WideToUtf8(G().state.displayedText); }
std::int32_t GetTextSpeed() { return G().state.textSpeedMs; }
void SetTextSpeed(std::int32_t ms) { G().state.textSpeedMs = std::max(0, ms); }
RubyColourSetting& GetRubyColourSetting() { return G().ruby; }

// Takes six hex digits, or eight of which the first two are dropped, with or without "#":
// "#FF112233" gives 0x112233. An empty text or "default" switches the ruby colour off. Other
// lengths and bad digits answer false and leave the setting unchanged.
bool SetRubyColourText(const std::string& text) {
  RubyColourSetting& r = G().ruby;
  if (text.empty() || text == "default") {
    r.hasRubyColour = 0;
    return true;
  }
  std::string_view hex = text;
  if (!hex.empty() && hex[0] == '#') hex.remove_prefix(1);
  if (hex.size() == 8) hex.remove_prefix(2);
  if (hex.size() != 6) return false;
  std::uint32_t v = 0;
  if (!ReadHexNumber(hex, &v)) return false;
  r.rubyColour = v;
  r.hasRubyColour = 1;
  MarkMessageWindowDirty();
  return true;
}

MessagePreview& GetMessagePreview() { return G().preview; }

void SetMessagePreview(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const std::string& text,
                       const std::string& scene) {
  MessagePreview& p = G().preview;
  const std::u16string wide = Utf8ToWideLenient(text);
  const bool changed = x != p.previewX || y != p.previewY || w != p.previewW || h != p.previewH ||
                       wide != p.previewText || scene != p.previewScene;
  p.previewActive = 1;
  p.previewX = x;
  p.previewY = y;
  p.previewW = w;
  p.previewH = h;
  p.previewText = wide;
  p.previewScene = scene;
  // Only a real change restarts the typing, so a script may repeat the same call without throwing
  // the sample back to its first character.
  if (changed) {
    p.previewStartTick = NowMs();
    p.previewStarted = true;
    QueueMessagePreviewScene(scene);
  }
}

// Position, text and clock stay, so setting the same preview again goes on in the running loop.
void ClearMessagePreview() { G().preview.previewActive = 0; }
void SetPreviewLineSpacing(std::int32_t percent) { G().preview.previewLineSpacing = std::clamp(percent, 50, 300); }

std::int32_t GetPreviewShownChars() {
  MessagePreview& p = G().preview;
  const std::int64_t n = static_cast<std::int64_t>(p.previewText.size());
  if (n < 1) return 0;
  const std::uint64_t now = NowMs();
  if (!p.previewStarted) {
    p.previewStartTick = now;
    p.previewStarted = true;
  }
  const std::int64_t elapsed = static_cast<std::int64_t>(now - p.previewStartTick);
  const std::int64_t speed = std::max(0, G().state.textSpeedMs);
  // At speed 0 there is no typing to show; the sample blinks instead, empty for 200 ms out of
  // every 1600.
  if (speed == 0) return (elapsed % 1600) < 200 ? 0 : static_cast<std::int32_t>(n);
  // Types all characters, holds the full text for 1400 ms and begins again. For 10 characters at
  // 50 ms the loop is 1900 ms: 300 ms in, 6 characters show, and from 500 ms all 10.
  const std::int64_t loop = n * speed + 1400;
  return static_cast<std::int32_t>(std::min(n, (elapsed % loop) / speed));
}

// ---- pictures and layout

bool SetMessageWindowAssets(const std::string& frame, const std::string& background, const std::string& textArea) {
  MessageWindowState& s = G().state;
  DebugLog("[メッセージウィンドウ] アセット設定: frame=" + frame + " bg=" + background + " txt=" + textArea + "\n");
  s.frameName = frame;
  s.backgroundName = background;
  s.textAreaName = textArea;
  const std::string& ext = GetExtensionOfKind("image");
  if (!ext.empty()) {
    // The first name that resolves wins. When none does, the icon name set before stays and is
    // loaded again below.
    for (const char* candidate : {"meswnd/advance_icon_f01", "meswnd/pagebreak", "meswnd/png/pagebreak"}) {
      std::string resolved;
      const std::string name = std::string(candidate) + "." + ext;
      if (StorageResolver::Instance().ResolvePath(name, &resolved)) {
        s.advanceIconName = name;
        break;
      }
    }
  }
  DebugOut("[SetAssets] Loading frame image...\n");
  const bool frame_ok = LoadPicture(frame, &s.framePath, &s.frameImage);
  // The size follows the load, so a frame that failed leaves 0 by 0 and not the size of the one
  // before.
  s.frameWidth = frame_ok ? s.frameImage->width : 0;
  s.frameHeight = frame_ok ? s.frameImage->height : 0;
  DebugOut("[SetAssets] Loading background image...\n");
  const bool bg_ok = LoadPicture(background, &s.backgroundPath, &s.backgroundImage);
  DebugOut("[SetAssets] Loading textArea image...\n");
  const bool txt_ok = LoadPicture(textArea, &s.textAreaPath, &s.textAreaImage);
  DebugOut("[SetAssets] Loading pageBreak image...\n");
  const bool icon_ok = LoadPicture(s.advanceIconName, &s.advanceIconPath, &s.advanceIconImage);
  s.iconSheetWidth = icon_ok ? s.advanceIconImage->width : 0;
  s.iconSheetHeight = icon_ok ? s.advanceIconImage->height : 0;
  auto size_text = [](bool ok, const std::shared_ptr<ImageBgra>& image) {
    const int w = ok ? image->width : 0, h = ok ? image->height : 0;
    return std::string(ok ? "1" : "0") + "(" + std::to_string(w) + "x" + std::to_string(h) + ")";
  };
  DebugLog("[メッセージウィンドウ] アセット結果: frame=" + size_text(frame_ok, s.frameImage) +
           " bg=" + size_text(bg_ok, s.backgroundImage) + " txt=" + size_text(txt_ok, s.textAreaImage) + "\n");
  MarkMessageWindowDirty();
  return true;
}

void SetAdvanceIcon(const std::string& path, std::int32_t frames, std::int32_t frameW, std::int32_t frameH,
                    std::int32_t intervalMs) {
  MessageWindowState& s = G().state;
  s.iconFrames = std::max(1, frames);
  // 0 stands for a size taken from the sheet: its width divided by the number of frames, or its
  // full height.
  s.iconFrameWidth = frameW >= 1 ? frameW : 0;
  s.iconFrameHeight = frameH >= 1 ? frameH : 0;
  s.iconIntervalMs = intervalMs >= 1 ? intervalMs : 100;
  if (path.empty()) {
    s.advanceIconName.clear();
    s.advanceIconPath.clear();
    s.advanceIconImage.reset();
    s.iconSheetWidth = s.iconSheetHeight = 0;
    s.dirty = 1;
    return;
  }
  std::string name = path;
  const std::string& ext = GetExtensionOfKind("image");
  // The extension is added only to a name without any dot, and only when that file resolves;
  // otherwise the name is tried as given.
  if (name.find('.') == std::string::npos && !ext.empty()) {
    std::string resolved;
    if (StorageResolver::Instance().ResolvePath(name + "." + ext, &resolved)) name += "." + ext;
  }
  s.advanceIconName = name;
  const bool ok = LoadPicture(name, &s.advanceIconPath, &s.advanceIconImage);
  s.iconSheetWidth = ok ? s.advanceIconImage->width : 0;
  s.iconSheetHeight = ok ? s.advanceIconImage->height : 0;
  s.dirty = 1;
  DebugLog("[MesWnd] setAdvanceIcon path=" + name + " ok=" + (ok ? "1" : "0") +
           " sheet=" + std::to_string(s.iconSheetWidth) + "x" + std::to_string(s.iconSheetHeight) +
           " frames=" + std::to_string(s.iconFrames) + " interval=" + std::to_string(s.iconIntervalMs) + "\n");
}

void SetAdvanceIconEnabled(bool enabled) {
  G().state.iconEnabled = enabled ? 1 : 0;
  G().state.dirty = 1;
}

void SetAdvanceIconPos(std::int32_t x, std::int32_t y) {
  G().state.iconX = x;
  G().state.iconY = y;
  G().state.dirty = 1;
}

void SetAdvanceIconSize(std::int32_t w, std::int32_t h) {
  // 0 means the size of one frame of the sheet.
  G().state.iconDrawWidth = std::max(0, w);
  G().state.iconDrawHeight = std::max(0, h);
  G().state.dirty = 1;
}

bool SetMessageWindowPosition(std::int32_t x, std::int32_t y) {
  G().state.x = x;
  G().state.y = y;
  MarkMessageWindowDirty();
  return true;
}

bool SetMessageTextArea(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  MessageWindowState& s = G().state;
  s.textAreaX = x;
  s.textAreaY = y;
  s.textAreaW = w;
  s.textAreaH = h;
  // Another area may need another scale, so the text is fitted again at the next render.
  s.fitDone = 0;
  LayoutFaceWindow();
  MarkMessageWindowDirty();
  return true;
}

bool SetMessageBackgroundColour(const std::string& text) {
  ParseHexColour(text, &G().state.backgroundColour);
  MarkMessageWindowDirty();
  return true;
}

void SetHideWhenEmpty(bool on) {
  G().state.hideWhenEmpty = on ? 1 : 0;
  MarkMessageWindowDirty();
}

void SetWordWrap(bool on) {
  MessageWindowState& s = G().state;
  // A repeated setting ends here, without a log line or a redraw.
  if ((s.wordWrap != 0) == on) return;
  s.wordWrap = on ? 1 : 0;
  DebugLog(std::string("[メッセージウィンドウ] 単語折り返し: ") + (on ? "入" : "切") + "\n");
  MarkMessageWindowDirty();
}

bool GetWordWrap() { return G().state.wordWrap != 0; }

void SetBackgroundOpacity(float opacity) {
  G().state.backgroundOpacity = opacity;
  MarkMessageWindowDirty();
}

float GetBackgroundOpacity() { return G().state.backgroundOpacity; }

// Batches may nest: two begins and two ends start and finish one upload batch in the core.
void BeginAssetBatch() {
  if (G().batchDepth == 0 && Core().IsInitialized()) Core().BeginTextureUploadBatch();
  ++G().batchDepth;
}

void EndAssetBatch() {
  int& depth = G().batchDepth;
  // An end without a begin is ignored, so the depth cannot go negative and upset the next batch.
  if (depth <= 0) {
    depth = 0;
    return;
  }
  if (--depth == 0) {
    if (Core().IsInitialized()) Core().EndTextureUploadBatch();
    WriteImageLoadSummary("まとめ読み");
  }
}

bool GetAdvanceIconSize(std::int32_t* width, std::int32_t* height) {
  const MessageWindowState& s = G().state;
  if (!s.advanceIconImage || !s.iconEnabled) return false;
  const int frame_w = s.iconFrameWidth >= 1 ? s.iconFrameWidth : s.iconSheetWidth / std::max(s.iconFrames, 1);
  // More frames than pixels across make the division give 0, which counts as no icon here and
  // keeps an empty frame from being drawn.
  if (s.iconSheetWidth <= 0 || s.iconSheetHeight <= 0 || frame_w <= 0) return false;
  const int frame_h = s.iconFrameHeight >= 1 ? s.iconFrameHeight : s.iconSheetHeight;
  *width = s.iconDrawWidth >= 1 ? s.iconDrawWidth : frame_w;
  *height = s.iconDrawHeight >= 1 ? s.iconDrawHeight : frame_h;
  return true;
}

// Cuts at the last separator of either kind and drops it: "a/b/c.png" gives "a/b". A bare file
// name gives an empty folder.
std::u16string GetFolderOfPath(const std::u16string& path) {
  const std::size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}

}  // namespace torvex
