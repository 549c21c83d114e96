/*
 * Implements the player's timed callbacks, its mask settings and text drawn over the target
 * window. Cue points are kept sorted by time under cueMutex_, and FireCuePoints calls those that
 * the given position has reached. The mask setters only store values and take no lock. Both text
 * calls end in DrawText, which renders onto a canvas as large as the client area and blends it
 * over the window.
 */
#include <algorithm>

#include "platform/text.h"
#include "platform/text_canvas.h"
#include "plugin/theora/core/library_log.h"
#include "plugin/theora/player/theora_player.h"

namespace veltheora {

bool TheoraPlayer::AddCuePoint(std::int64_t timeMs, void (*handler)(void*), void* user) {
  if (timeMs < 0 || handler == nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(cueMutex_);
    cuePoints_.push_back({timeMs, handler, user, false});
    // The list stays in time order, and the stable sort keeps cue points with equal times in the
    // order they were added, which is also the order they fire in.
    std::stable_sort(cuePoints_.begin(), cuePoints_.end(),
                     [](const CuePoint& a, const CuePoint& b) { return a.time < b.time; });
  }
  Log(kLogInfo, "CuePoint added at ", timeMs, " ms");
  return true;
}

void TheoraPlayer::ClearCuePoints() {
  {
    std::lock_guard<std::mutex> lock(cueMutex_);
    cuePoints_.clear();
  }
  Log(kLogInfo, "CuePoints cleared");
}

std::size_t TheoraPlayer::cuePointCount() {
  std::lock_guard<std::mutex> lock(cueMutex_);
  return cuePoints_.size();
}

void TheoraPlayer::FireCuePoints(std::int32_t positionMs) {
  // Each due entry is marked under the lock and its handler called without
  // it, so a handler may add or clear cue points.
  for (;;) {
    // A copy, because the handler may clear the list and leave the iterator dangling. Each round
    // searches from the start for the same reason, so a cue point added by a handler and already
    // due fires in this same call. Fired entries stay in the list, marked, and do not fire again.
    CuePoint due;
    {
      std::lock_guard<std::mutex> lock(cueMutex_);
      auto it = std::find_if(cuePoints_.begin(), cuePoints_.end(),
                             [&](const CuePoint& c) { return !c.fired && c.time <= positionMs; });
      if (it == cuePoints_.end()) return;
      it->fired = true;
      due = *it;
    }
    due.handler(due.user);
    Log(kLogInfo, "CuePoint fired at ", positionMs, " ms");
  }
}

bool TheoraPlayer::SetMaskRect(const MaskRect* rect) {
  if (rect == nullptr) {
    maskRectEnabled_ = false;
  } else {
    maskRect_ = *rect;
    maskRectEnabled_ = true;
  }
  return true;
}

bool TheoraPlayer::SetMaskRects(const std::vector<MaskRect>& rects) {
  maskRects_ = rects;
  return true;
}

bool TheoraPlayer::AnimateMaskRect(const MaskRect& from, const MaskRect& to, int durationMs) {
  // A duration of zero or less also stops an animation that is already running.
  if (durationMs <= 0) {
    maskAnimation_.active = false;
    return false;
  }
  maskAnimation_ = {from, to, durationMs, 0, true};
  return true;
}

bool TheoraPlayer::SetMaskBitmap(const MaskBitmap* bitmap) {
  if (bitmap == nullptr || bitmap->bitmap == nullptr) {
    maskBitmapEnabled_ = false;
  } else {
    maskBitmap_ = *bitmap;
    maskBitmapEnabled_ = true;
  }
  return true;
}

bool TheoraPlayer::SetMaskBlendMode(int mode) {
  maskBlendMode_ = (mode == 1 || mode == 2) ? mode : 0;
  return true;
}

bool TheoraPlayer::SetMaskCombineMode(int mode) {
  // Values outside 1 to 4 fall back to mode 0 instead of being refused, so the call succeeds
  // either way.
  maskCombineMode_ = (mode >= 1 && mode <= 4) ? mode : 0;
  Log(kLogInfo, "SetMaskCombineMode: mode set to ", maskCombineMode_);
  return true;
}

bool TheoraPlayer::DrawTextOverlay(const std::u16string& text, int x, int y, std::uint32_t colour) {
  return DrawText(text, x, y, colour, nullptr, 0, false);
}

bool TheoraPlayer::DrawTextOverlayEx(const std::u16string& text, int x, int y, std::uint32_t colour,
                                     const char16_t* face, int height) {
  return DrawText(text, x, y, colour, face, height, true);
}

// False means only that there is no window or no text. A window without a visible area, or a
// canvas that cannot be created, counts as success with nothing drawn. Without withFont the canvas
// keeps its default font.
bool TheoraPlayer::DrawText(const std::u16string& text, int x, int y, std::uint32_t colour, const char16_t* face,
                            int height, bool withFont) {
  TargetWindow* window = hwnd_.load();
  if (window == nullptr || text.empty()) return false;
  int w = 0;
  int h = 0;
  if (!window->GetClientSize(&w, &h) || w <= 0 || h <= 0) return true;
  auto canvas = torvex::TextCanvas::Create(w, h);
  if (!canvas) return true;
  if (withFont) {
    torvex::TextFontSpec font;
    font.family = torvex::MapFontFamily(face != nullptr ? torvex::WideToUtf8Chars(face) : std::string("Segoe UI"));
    // Negative heights are character heights, positive cell heights; 0 keeps the default.
    if (height != 0) font.pixelHeight = height < 0 ? -height : height;
    font.weight = 400;
    canvas->SetFont(font);
  }
  // COLORREF 0x00BBGGRR to opaque 0xAARRGGBB.
  const std::uint32_t argb =
      0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
  // Red and blue have changed places by now: a colour of 0x00112233 has become 0xFF332211. x and y
  // count from the target position, not from the corner of the window.
  canvas->DrawText(targetX_.load() + x, targetY_.load() + y, text, argb);
  window->BlendOverlay(canvas->Pixels(), canvas->Width(), canvas->Height(), canvas->Stride());
  return true;
}

}  // namespace veltheora
