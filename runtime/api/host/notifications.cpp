/*
 * Shows queued text notices one at a time as a card at the top right of the screen, fading in and
 * out. ShowNotify queues the text, Tick starts the next notice and ends the current one, and Place
 * builds the texture when needed and adds its sprite. The fade is written into the texture's alpha
 * bytes, so Tick uploads new pixels while the sprite itself stays at full opacity. The unfaded
 * picture is kept in pixels, the copy to upload in fadedPixels.
 */
#include "runtime/api/host/notifications.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/clock.h"
#include "platform/text.h"
#include "platform/text_canvas.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/render/frame_composition.h"
#include "runtime/render/render_core.h"
#include "runtime/core/debug_log.h"

namespace torvex {
namespace {

constexpr std::uint64_t kFadeInMs = 200;
constexpr std::uint64_t kFadeOutMs = 400;
constexpr int kMaxLines = 3;

bool IsTrailingBlank(char16_t c) { return c == u'\n' || c == u' ' || c == u'\t'; }

std::vector<std::u16string> SplitLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  // Text after the third line is dropped: "a\nb\nc\nd" gives a, b and c. An empty text still gives
  // one empty line.
  while (lines.size() < kMaxLines) {
    const std::size_t end = text.find(u'\n', start);
    lines.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The first `n` units of `line`, one less when the cut would split a
// surrogate pair.
std::u16string_view WholePrefix(std::u16string_view line, std::size_t n) {
  if (n > 0 && n < line.size() && line[n - 1] >= 0xD800 && line[n - 1] <= 0xDBFF) --n;
  return line.substr(0, n);
}

// Cuts a line to `max_width` with an ellipsis. A notice may be tens of
// thousands of characters long on one line: the line is measured in
// prefixes that double until one is too wide, and the cut is found between
// the last two by halving, so the work grows with the part that fits and
// the logarithm of the line, never with its square.
std::u16string FitLine(TextCanvas& canvas, std::u16string_view line, double max_width) {
  constexpr std::size_t kFirstPrefix = 64;
  std::size_t fits = 0;  // a prefix known to fit without the ellipsis
  std::size_t wide = line.size();
  // For a 300-unit line where 128 units fit and 256 do not, this ends with fits at 128 and wide at
  // 256.
  for (std::size_t n = std::min(kFirstPrefix, line.size());; n = std::min(2 * n, line.size())) {
    if (canvas.MeasureText(WholePrefix(line, n)) > max_width) {
      wide = n;
      break;
    }
    if (n == line.size()) return std::u16string(line);
    fits = n;
  }
  // The longest prefix below `wide` that fits with the ellipsis after it.
  const auto fits_cut = [&](std::size_t n) {
    return canvas.MeasureText(std::u16string(WholePrefix(line, n)) + u"\u2026") <= max_width;
  };
  std::size_t lo = 0, hi = wide;
  // A prefix that fits alone may be too wide once the ellipsis is added, so it is measured again
  // and becomes either the lower or the upper bound.
  if (fits > 0) (fits_cut(fits) ? lo : hi) = fits;
  // Here hi is always too wide with the ellipsis, and lo either fits with it or is 0, which leaves
  // the ellipsis alone.
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    (fits_cut(mid) ? lo : hi) = mid;
  }
  return std::u16string(WholePrefix(line, lo)) + u"\u2026";
}

}  // namespace

std::uint64_t NotifyState::DurationFor(const std::u16string& text) {
  // 10 units last 3100 ms; from 75 units on the 7000 ms cap applies. The fade-in is part of this
  // time, the fade-out comes after it.
  return std::min<std::uint64_t>(7000, 2500 + 60 * static_cast<std::uint64_t>(text.size()));
}

// With d = 3100: t = 100 gives 0.5, t = 3300 gives 0.5 again, and from t = 3500 the result is 0.
float NotifyState::OpacityAt(std::uint64_t t, std::uint64_t d) {
  if (t < kFadeInMs) return static_cast<float>(t) / static_cast<float>(kFadeInMs);
  if (t < d) return 1.0f;
  if (t - d < kFadeOutMs) return 1.0f - static_cast<float>(t - d) / static_cast<float>(kFadeOutMs);
  return 0.0f;
}

void NotifyState::Queue(const std::string& utf8) {
  std::u16string t = Utf8ToWide(utf8);
  std::replace(t.begin(), t.end(), u'\r', u' ');
  while (!t.empty() && IsTrailingBlank(t.back())) t.pop_back();
  // Trimming runs after the \r replacement, so a closing "\r\n" disappears whole, and a notice of
  // blanks alone is not queued.
  if (t.empty()) return;
  while (pending.size() >= kMaxPending) pending.pop_front();
  // A full queue has lost its oldest waiting notices by now; the newest one always gets in.
  pending.push_back(std::move(t));
}

void NotifyState::Clear() {
  std::deque<std::u16string>().swap(pending);
  if (active) {
    // The active notice is not torn down here: a duration of 0 makes the next Tick take its end
    // branch, which releases the texture and rebuilds the sprites.
    durationMs = 0;
    startTick = NowMs() - kFadeOutMs;  // modular: the next tick sees 400 ms
  }
}

bool NotifyState::TextureValid() const {
  const ComposedFrameTarget& target = GetComposedFrameTarget();
  // An id counts only in the device and texture generation it was created in; after either
  // changes, Tick asks for the card to be drawn again.
  return hasTexture && textureId != 0 && deviceGeneration == target.GetDeviceGeneration() &&
         textureGeneration == target.GetTextureGeneration();
}

void NotifyState::ReleaseTexture() {
  const ComposedFrameTarget& target = GetComposedFrameTarget();
  // A texture of an older device or reset died with it.
  if (textureId != 0 && deviceGeneration == target.GetDeviceGeneration() &&
      textureGeneration == target.GetTextureGeneration()) {
    GetComposedFrameTarget().ReleaseTexture(textureId);
  }
  textureId = 0;
  hasTexture = false;
}

void NotifyState::RequestFrame() {
  hasTexture = false;
  // Stays true until Place runs and clears it. Meanwhile Tick sees no valid texture but does not
  // ask again. It is set before the rebuild so that a Place running during it is not overwritten.
  placed = true;
  RebuildSystemUiSprites();
}

void NotifyState::Tick() {
  const std::uint64_t now = NowMs();
  if (!active) {
    if (pending.empty()) return;
    text = std::move(pending.front());
    pending.pop_front();
    active = true;
    startTick = now;
    hasTexture = false;
    lastAlpha = -1;
    durationMs = DurationFor(text);
    RequestFrame();
    return;
  }
  const std::uint64_t t = now - startTick;
  if (t >= durationMs + kFadeOutMs) {
    active = false;
    text.clear();
    ReleaseTexture();
    RebuildSystemUiSprites();
    return;
  }
  if (TextureValid()) {
    const float a = OpacityAt(t, durationMs);
    // Steps below 0.03 are skipped to save uploads, but reaching full or zero opacity is always
    // written: going from 0.98 to 1 is only 0.02 and would otherwise never be shown.
    const bool rewrite = (a >= 1 && lastAlpha < 1) || (a <= 0 && lastAlpha > 0) || std::fabs(a - lastAlpha) >= 0.03f;
    if (!rewrite) return;
    ApplyAlpha(a);
    if (GetComposedFrameTarget().UpdateTexturePixels(textureId, fadedPixels.data(), textureWidth, textureHeight,
                                                     textureWidth * 4)) {
      lastAlpha = a;
      return;
    }
    // The texture is gone: draw the card again.
  } else if (placed) {
    return;
  }
  RequestFrame();
}

void NotifyState::Reset() {
  // Must come before the assignment below, which forgets the texture id along with the queue.
  ReleaseTexture();
  *this = NotifyState{};
}

void NotifyState::ApplyAlpha(float opacity) {
  const float a = std::clamp(opacity, 0.0f, 1.0f);
  // Starts from the unfaded pixels each time; scaling the previous result would compound the fade.
  fadedPixels = pixels;
  // Touches the alpha byte of each four-byte pixel only: 225 at opacity 0.5 becomes 113.
  for (std::size_t i = 3; i < fadedPixels.size(); i += 4) {
    fadedPixels[i] = static_cast<std::uint8_t>(static_cast<int>(fadedPixels[i] * a + 0.5f));
  }
}

bool NotifyState::BuildTexture(float s) {
  if (text.empty()) return false;
  // A 1x1 canvas is enough for measuring; the real size is known only after the lines have been
  // fitted.
  std::unique_ptr<TextCanvas> measure = TextCanvas::Create(1, 1);
  if (!measure) return false;
  TextFontSpec font;
  font.family = MapFontFamily("Meiryo UI");
  font.pixelHeight = std::max(1, static_cast<int>(std::lround(20 * s)));
  measure->SetFont(font);
  const double max_line = 520.0 * s;
  std::vector<std::u16string> lines = SplitLines(text);
  const int line_height = std::max(1, measure->Metrics().height);
  double text_width = 0;
  for (std::u16string& line : lines) {
    line = FitLine(*measure, line, max_line);
    const double w = std::min<double>(measure->MeasureText(line.empty() ? u" " : line), max_line);
    text_width = std::max(text_width, w);
  }
  // The padding is 18 at each side and 10 above and below, times s: at s = 1 a 200-wide text gives
  // a 236-wide card.
  const int width = static_cast<int>(std::ceil(2 * 18 * s + text_width));
  const int height = static_cast<int>(std::ceil(2 * 10 * s + static_cast<double>(line_height) * lines.size()));
  if (width < 1 || height < 1) return false;
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(width, height);
  if (!canvas) return false;
  canvas->SetFont(font);
  const double inset = 0.75 * s;
  canvas->DrawRoundedRect(inset, inset, width - 2 * inset, height - 2 * inset, 8 * s, 0xE1121824, 0xC86EAAEB,
                          1.5 * s);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    canvas->DrawText(18 * s, 10 * s + static_cast<double>(line_height) * static_cast<double>(i), lines[i],
                     0xFFF0F4FA);
  }
  pixels.resize(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    // Copied row by row, since the canvas stride may differ from the packed width * 4 the upload
    // uses.
    std::copy_n(canvas->Pixels() + static_cast<std::size_t>(y) * canvas->Stride(), width * 4,
                pixels.begin() + static_cast<std::ptrdiff_t>(y) * width * 4);
  }
  // Taken at the current time, so a card rebuilt in the middle of a fade continues at the right
  // opacity.
  const float alpha = active ? OpacityAt(NowMs() - startTick, durationMs) : 0.0f;
  ApplyAlpha(alpha);
  // The old texture goes first, so a failed creation leaves no texture rather than a stale one.
  ReleaseTexture();
  ComposedFrameTarget& target = GetComposedFrameTarget();
  const int id = target.CreateSystemUiTextureFromBgra32(fadedPixels.data(), width, height, width * 4);
  if (id == 0) return false;
  textureId = id;
  deviceGeneration = target.GetDeviceGeneration();
  textureGeneration = target.GetTextureGeneration();
  textureWidth = width;
  textureHeight = height;
  // Stored without the scale, so Place can size the card for any window from the same values.
  designWidth = static_cast<float>(width) / s;
  designHeight = static_cast<float>(height) / s;
  textureScale = s;
  lastAlpha = alpha;
  hasTexture = true;
  return true;
}

void NotifyState::Place(std::vector<SystemUiSprite>* list, int cw, int ch) {
  // Cleared even when nothing gets drawn below, so that Tick may ask for a frame again.
  placed = false;
  if (!active || text.empty() || cw <= 0 || ch <= 0) return;
  const float m = std::min(static_cast<float>(cw) / 1280.0f, static_cast<float>(ch) / 720.0f);
  if (m <= 0) return;
  // The card is never rendered below scale 1: a 960x540 window has m = 0.75 but s = 1, and the
  // sprite is shrunk instead.
  const float s = std::clamp(m, 1.0f, 3.0f);
  if (!(TextureValid() && std::fabs(s - textureScale) <= 0.01f) && !BuildTexture(s)) {
    DebugLog("[System.notify] 知らせの絵を作れなかったので出さない\n");
    // Dropping the notice keeps Tick from requesting the same failing card on later frames; the
    // next queued one can start.
    active = false;
    text.clear();
    hasTexture = false;
    return;
  }
  const auto r = [](double v) { return static_cast<int>(v + 0.5); };
  const int w = r(designWidth * m), h = r(designHeight * m);
  // The right edge sits 16 design units inside the 1280-wide area. At 1920x1080 with a design
  // width of 236, m is 1.5, left is 1542 and w is 354, which ends at 1896.
  const int left = (cw - r(1280.0 * m)) / 2 + r((1264.0 - designWidth) * m);
  const int top = GetLetterboxOffsetY(ch, r(720.0 * m), GetComposedFrameTarget().GetScaleMode()) + r(16.0 * m);
  // A card drawn at exactly its texture size gets -1, a scaled one 2.
  const int filter = (w == textureWidth && h == textureHeight) ? -1 : 2;
  list->push_back(MakeSystemUiSprite(textureId, left, top, w, h, 1.0f, filter));
}

NotifyState& GetNotifyState() {
  return HostState().notifications;
}

void ShowNotify(const std::string& text) {
  DebugLog("[System.notify] " + text + "\n");
  GetNotifyState().Queue(text);
}

void ClearNotify() { GetNotifyState().Clear(); }

void ResetNotifications() { GetNotifyState().Reset(); }

}  // namespace torvex
