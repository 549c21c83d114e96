/*
 * Computes the message window's opacity over time and lays black, coloured and scene-veil covers
 * over the screen. One static FadeState serves both jobs, which meet in the render core's overlay:
 * its owner name tells whether the message frame or a curtain has it. FadeMessageWindow records a
 * start opacity, a tick and a length, and TickMessageWindowFade must then run repeatedly to apply
 * the value and end the fade. Curtains instead hand their whole timing to the render core at the
 * start. While the scene veil is up, FadeToBlack and ClearFade change nothing, so EndCloseFade
 * lowers that flag before it fades.
 */
#include "runtime/text/message_window_fade.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/text.h"
#include "platform/text_canvas.h"
#include "runtime/api/api_message_text.h"
#include "runtime/render/render_core.h"
#include "runtime/core/debug_log.h"
#include "runtime/storage/pack_naming.h"
#include "runtime/text/message_window.h"

namespace torvex {
namespace {

constexpr double kMaxFadeMs = 60000.0;
constexpr int kVeilWidth = 1280;
constexpr int kVeilHeight = 720;
constexpr const char* kMessageFrameOwner = "メッセージ枠";
constexpr const char* kBlackCurtainOwner = "暗転の幕";
constexpr const char* kColourCurtainOwner = "色の幕";

struct FadeState {
  int state = 0;  // 0 none, 1 fading out, 2 fading in
  float startOpacity = 1.0f;
  double startTick = 0;
  double durationMs = 0;
  // Above zero while a fade itself changes the visibility, so that
  // StopMessageWindowFadeOnVisibility does not stop the very fade that made the change.
  int fadeNesting = 0;
  // Set when a fade-out has ended; it holds the frame at opacity 0 until the window is visible
  // again or the overlay no longer belongs to the frame.
  bool hiddenByFade = false;
  // Starts outside 0 to 1, so that the first opacity in that range differs from it and reaches the
  // render core.
  float lastAppliedOpacity = -1.0f;
  bool blackCurtainHeld = false;
  bool sceneVeilUp = false;
  std::uint64_t sceneVeilStartTick = 0;
};

FadeState& F() {
  static FadeState state;
  return state;
}

double Now() { return static_cast<double>(NowMs()); }

// Being held is not enough: a curtain that takes the overlay over changes the owner name, and the
// frame's opacity must not dim it.
bool FrameHoldsOverlay() { return IsMessageFrameHeld() && GetOverlayOwner() == kMessageFrameOwner; }

// Shows or hides the window on behalf of a fade.
void SetVisibleByFade(bool on) {
  ++F().fadeNesting;
  SetMessageWindowVisible(on);
  --F().fadeNesting;
}

void EndFadeOut() {
  // The window is hidden before the flag is set: ApplyMessageFrameOpacity clears hiddenByFade for
  // a visible window, and the next tick, with no fade running, would bring the frame back to full
  // opacity.
  SetVisibleByFade(false);
  F().hiddenByFade = true;
  ApplyMessageFrameOpacity(0.0f);
}

// 2 x 2 opaque pixels of one colour as the overlay, as a timed cover.
bool CoverOverlay(const char* owner, int in, int hold, int out, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  RenderCore& core = GetMessageWindowRenderCore();
  SetOverlayOwner(owner);
  const std::uint8_t px[16] = {b, g, r, 255, b, g, r, 255, b, g, r, 255, b, g, r, 255};
  if (!core.SetOverlayPixelsBgra32(px, 2, 2, 8)) {
    DebugLog("[Fade] Common.FadeToBlack: SetOverlayTextureFromBgra32 failed\n");
    return false;
  }
  core.SetOverlayWithSystemUi(true);
  core.SetOverlaySpriteOption(0);
  core.SetOverlayTiming(0, in, hold, out);
  return true;
}

}  // namespace

void ResetMessageWindowFadeForTest() { F() = FadeState{}; }

float EvaluateMessageWindowFade(double nowMs) {
  const FadeState& f = F();
  if (f.state == 0) return 1.0f;
  // Progress is clamped, so a late tick cannot overshoot. A fade-out from 0.8 that is a quarter
  // done gives 0.75 * 0.8 = 0.6; a fade-in from 0.6 that is half done gives 0.6 + 0.4 * 0.5 = 0.8.
  const double c = f.durationMs <= 0 ? 1.0 : std::clamp((nowMs - f.startTick) / f.durationMs, 0.0, 1.0);
  if (f.state == 1) return static_cast<float>((1.0 - c) * f.startOpacity);
  return static_cast<float>(f.startOpacity + (1.0 - f.startOpacity) * c);
}

void ApplyMessageFrameOpacity(float x) {
  FadeState& f = F();
  const bool held = FrameHoldsOverlay();
  const bool visible = GetMessageWindowState().visible != 0;
  // The hover fade of a window with unlocked buttons dims the frame too.
  float value = held ? x * GetMessageWindowState().hoverFade.opacity : 1.0f;
  if (f.hiddenByFade) {
    if (!held || visible) {
      f.hiddenByFade = false;
    } else {
      value = 0.0f;
    }
  }
  if (value == f.lastAppliedOpacity) return;
  GetMessageWindowRenderCore().SetOverlayOpacity(std::clamp(value, 0.0f, 1.0f));
  f.lastAppliedOpacity = value;
}

void TickMessageWindowFade() {
  FadeState& f = F();
  const double now = Now();
  ApplyMessageFrameOpacity(EvaluateMessageWindowFade(now));
  if (f.state != 0 && f.durationMs >= 0 && now - f.startTick >= f.durationMs) {
    const int ended = f.state;
    // The state is cleared before EndFadeOut hides the window, so whatever reacts to that change
    // already finds no fade running.
    f.state = 0;
    if (ended == 1) EndFadeOut();
  }
}

void FadeMessageWindow(bool show, double durationMs) {
  FadeState& f = F();
  if (durationMs <= 0) {
    f.state = 0;
    SetVisibleByFade(show);
    TickMessageWindowFade();
    return;
  }
  const double d = std::min(durationMs, kMaxFadeMs);
  const bool visible = GetMessageWindowState().visible != 0;
  const double now = Now();
  if (show) {
    // A visible window that is not fading out is already shown or on its way; going on would
    // restart it from opacity 0.
    if (visible && f.state != 1) return;
    // Turning a fade-out round picks up the opacity reached so far: 30 percent into a fade from 1,
    // the fade-in starts at 0.7 and nothing jumps.
    f.startOpacity = f.state == 1 ? EvaluateMessageWindowFade(now) : 0.0f;
    f.state = 2;
    f.startTick = now;
    f.durationMs = d;
    // This tick sets the start opacity before the window appears. The one after SetVisibleByFade
    // is needed as well, because ApplyMessageFrameOpacity also depends on the visibility.
    TickMessageWindowFade();
    if (!visible) {
      SetVisibleByFade(true);
      InvalidateMessageWindow();
      TickMessageWindowFade();
    }
  } else {
    if (!visible) {
      f.state = 0;
      return;
    }
    f.startOpacity = EvaluateMessageWindowFade(now);
    f.state = 1;
    f.startTick = now;
    f.durationMs = d;
    TickMessageWindowFade();
  }
  char line[96];
  std::snprintf(line, sizeof(line), "[メッセージウィンドウ] フェードで%s %dms\n", show ? "出す" : "消す",
                static_cast<int>(d));
  DebugLog(line);
}

void FinishMessageWindowFade() {
  const int was = F().state;
  F().state = 0;
  if (was != 1) {
    TickMessageWindowFade();
  } else {
    EndFadeOut();
  }
}

bool IsMessageWindowFading() { return F().state != 0; }

void StopMessageWindowFadeOnVisibility(bool show) {
  FadeState& f = F();
  if (f.fadeNesting > 0 || f.state == 0) return;
  if (show && f.state == 2) return;
  // The window stays as the caller set it; the next tick applies full opacity.
  f.state = 0;
}

bool FadeToBlack(int in, int hold, int out) {
  FadeState& f = F();
  if (f.sceneVeilUp) return true;
  RenderCore& core = GetMessageWindowRenderCore();
  int in_ms = std::max(in, 0);
  // The screen is already black under a held curtain, so a second call without fade-out skips its
  // fade-in instead of starting again from a clear screen: FadeToBlack(500, 0, 0) twice runs the
  // second with 0.
  if (f.blackCurtainHeld && GetOverlayOwner() == kBlackCurtainOwner && !core.IsScreenFadeActive() && out <= 0) {
    in_ms = 0;
  }
  f.blackCurtainHeld = out < 1;
  const int hold_ms = std::max(hold, 0), out_ms = std::max(out, 0);
  // The frame's pixels stay in the overlay: while it holds the frame, or a screen fade is running,
  // the colour goes through the render core's separate screen fade.
  if (core.IsScreenFadeActive() || FrameHoldsOverlay()) {
    core.StartScreenFade(0, 0, 0, in_ms, hold_ms, out_ms);
    return true;
  }
  return CoverOverlay(kBlackCurtainOwner, in_ms, hold_ms, out_ms, 0, 0, 0);
}

bool FadeToColor(int in, int hold, int out, int r, int g, int b) {
  RenderCore& core = GetMessageWindowRenderCore();
  const auto channel = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
  const int in_ms = std::max(in, 0), hold_ms = std::max(hold, 0), out_ms = std::max(out, 0);
  if (core.IsScreenFadeActive() || FrameHoldsOverlay()) {
    core.StartScreenFade(channel(r), channel(g), channel(b), in_ms, hold_ms, out_ms);
    return true;
  }
  return CoverOverlay(kColourCurtainOwner, in_ms, hold_ms, out_ms, channel(r), channel(g), channel(b));
}

void ClearFade() {
  FadeState& f = F();
  if (f.sceneVeilUp) return;
  f.blackCurtainHeld = false;
  RenderCore& core = GetMessageWindowRenderCore();
  core.ReleaseOverlay();
  core.ClearScreenFade();
}

bool ShowSceneVeil(const std::string& text, const std::string& picture, int fadeInMs) {
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(kVeilWidth, kVeilHeight);
  if (!canvas) return false;
  canvas->FillRect(0, 0, kVeilWidth, kVeilHeight, 0xFF000000);
  if (!picture.empty()) {
    std::string path;
    std::shared_ptr<ImageBgra> image;
    if (LoadMessageWindowPicture(picture, &path, &image)) {
      canvas->DrawImage(image->pixels.data(), image->width, image->height, image->stride, 0, 0, image->width,
                        image->height, 0, 0, kVeilWidth, kVeilHeight, 1.0);
    } else {
      DebugLog("[覆い] 背景の絵が読めない: " + picture + "\n");
    }
  }
  if (!text.empty()) {
    // The panel sits in the middle of the canvas: (1280 - 560) / 2 = 360 and (720 - 210) / 2 =
    // 255.
    constexpr int kX = 360, kY = 255, kW = 560, kH = 210;
    canvas->FillRect(kX, kY, kW, kH, 0xFFE4E4E2);
    // Corner marks: right triangles of 18 pixels, drawn row by row.
    for (int row = 0; row < 18; ++row) {
      // The top left mark shrinks from 18 pixels to 1 going down, while the bottom right one grows
      // from 1 to 18.
      canvas->FillRect(kX, kY + row, 18 - row, 1, 0xFFD6A83E);
      canvas->FillRect(kX + kW - (row + 1), kY + kH - 18 + row, row + 1, 1, 0xFFD6A83E);
    }
    TextFontSpec font;
    font.family = "Meiryo";
    font.pixelHeight = 26;
    canvas->SetFont(font);
    const std::u16string wide = Utf8ToWideLenient(text);
    const int w = canvas->MeasureText(wide);
    const int h = canvas->Metrics().height;
    canvas->DrawText(kX + (kW - w) / 2.0, kY + (kH - h) / 2.0, wide, 0xFF3C3C40);
  }
  RenderCore& core = GetMessageWindowRenderCore();
  SetOverlayOwner("案内つきの幕");
  if (!core.SetOverlayPixelsBgra32(canvas->Pixels(), kVeilWidth, kVeilHeight, canvas->Stride())) return false;
  core.SetOverlayRect(0, 0, 0, 0);
  core.SetOverlayWithSystemUi(true);
  core.SetOverlaySpriteOption(0);
  core.SetOverlayTiming(0, std::max(fadeInMs, 0), 3600000, 0);
  FadeState& f = F();
  // The flags are set only once the overlay has taken the pixels; a veil that failed must not
  // block FadeToBlack and ClearFade.
  f.blackCurtainHeld = true;
  f.sceneVeilUp = true;
  f.sceneVeilStartTick = NowMs();
  return true;
}

bool IsBlackCurtainHeld() { return F().blackCurtainHeld; }
bool IsSceneVeilUp() { return F().sceneVeilUp; }
std::uint64_t SceneVeilShownMs() { return F().sceneVeilStartTick; }

void EndCloseFade(int outMs) {
  if (!F().sceneVeilUp) return;
  F().sceneVeilUp = false;
  // With outMs 500 the screen starts black and clears over half a second; with 0 the black curtain
  // stays held until ClearFade.
  FadeToBlack(0, 0, std::max(outMs, 0));
  MarkMessageWindowDirty();
}

}  // namespace torvex
