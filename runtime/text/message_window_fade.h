// The fade of the message window itself and the screen curtains that share
// the render core's overlay with it. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace torvex {

/// Fades the window in (show) or out over durationMs (at most 60000);
/// 0 or less shows or hides it at once.
void FadeMessageWindow(bool show, double durationMs);
/// Ends a running fade at once (a fade-out hides the window).
void FinishMessageWindowFade();
bool IsMessageWindowFading();
/// Called whenever the window is shown or hidden: unless a fade is itself
/// showing or hiding it, a running fade stops where it is (a fade-in goes on
/// through a show), so that what the caller showed is not faded away.
void StopMessageWindowFadeOnVisibility(bool show);
/// The window's opacity at `nowMs` (1 without a fade).
float EvaluateMessageWindowFade(double nowMs);
/// Sets the overlay opacity for the message frame (0 while hidden by a fade,
/// 1 when the overlay shows something else); unchanged values are skipped.
void ApplyMessageFrameOpacity(float opacity);
/// The per-frame fade tick: applies the opacity and ends a finished fade.
void TickMessageWindowFade();

/// Black curtain: fade in, hold, fade out (ms). A curtain without fade-out
/// stays until ClearFade. False only when the overlay cannot be filled.
bool FadeToBlack(int inMs, int holdMs, int outMs);
/// The same with a colour (each channel clamped to 0..255).
bool FadeToColor(int inMs, int holdMs, int outMs, int r, int g, int b);
/// Unless the scene veil is up: releases the curtain and the overlay and
/// stops the screen fade.
void ClearFade();
bool IsBlackCurtainHeld();
/// Covers the screen with the scene veil (black, the picture stretched over
/// it, the text on a panel) fading in over fadeInMs; it stays until a scene
/// move ends it. False when the overlay cannot be filled.
bool ShowSceneVeil(const std::string& text, const std::string& picture, int fadeInMs);
bool IsSceneVeilUp();
/// NowMs when the veil last went up (meaningful while it is up).
std::uint64_t SceneVeilShownMs();
/// Ends the scene veil with a fade from black over outMs.
void EndCloseFade(int outMs);

/// Restores the fade and curtain state to its start (tests).
void ResetMessageWindowFadeForTest();

}  // namespace torvex
