// Thin setters that check and clamp a script's values and hand them to the
// subsystem that owns the state: sound volumes, tempo and pitch,
// the screen sharpening, the wheel
// action variables, the title's skip-wait request and window deactivation;
// with the small helpers they share (quaternion blend, coverage fills, the
// text prefix test). Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace torvex {

// Player volumes (0..100).
bool SetPlayerBgmVolume(int volume);
bool SetSeChannelVolume(int volume);
bool SetSysSeVolume(int volume);
bool SetSysVoiceVolume(int volume);
/// Also sets the volume of the voice now playing; false when that failed.
bool SetPlayerVoiceVolume(int volume);
/// VoiceCharacter.setVolume: the name exactly as written.
void SetVoiceCharacterVolume(const std::string& name, int volume);
void SetDuckingVolume(int volume);
/// -24..24 semitones.
bool SetBgmPitch(double semitones);
/// A ratio not above 0 (or not a number) becomes 1, then 0.25..4.
bool SetBgmTempo(float ratio);
/// Scenario volumes. The BGM fader moves to volume / 100 over fade_ms.
void SetScenarioBgmVolume(int volume, int fade_ms);
/// Per-character voice entries of the lower-cased name.
void SetCharacterVoiceVolume(const std::string& name, int volume);
void SetCharacterVoiceMuted(const std::string& name, bool muted);

void SetScreenSharpness(double amount);

// The mesh motion (Motion) and character animation (Anime) libraries: each
// call does nothing, or answers false, while the export is not bound.
void MotionSetPosition(int id, float x, float y);
void MotionSetScale(int id, float sx, float sy);
void MotionSetVisible(int id, bool visible);
void MotionSetWind(int id, float x, float y);
void MotionSetPart(int id, const std::string& part, bool on);
void MotionSetPartOpacity(int id, const std::string& part, float opacity);
void AnimeSetPosition(int id, float x, float y);
void AnimeSetScale(int id, float sx, float sy);
void AnimeSetVisible(int id, bool visible);
void AnimeSetWind(int id, float x, float y);
bool AnimeSetPartVisible(int id, const std::string& part, bool visible);
bool AnimeSetPartTexture(int id, const std::string& part, const std::string& texture);
/// The emote host's render-layer requests: the id must be above 0 and both
/// layer exports bound; the layer (0..3) is recorded in the instance table.
bool SetMotionRenderLayer(int id, int layer);
bool SetAnimeRenderLayer(int id, int layer);

/// The run-time libraries' part of the engine shutdown, in order: debug
/// tools, mesh motion, character animation, movie (once per run), sound;
/// then the unload hooks of the plug-in loaders.
void RunPluginShutdownSteps();


/// Sets "wheel.cmdid.<i>" to each action key and "wheel.cmdCount" to 13;
/// answers the count.
int PublishWheelActions();
/// The title's skip-wait request (Title.skipWait); taking it clears it.
void RequestTitleSkipWait();
bool TakeTitleSkipWait();
/// The main window lost the focus: with pauseOnInactive the BGM pauses and
/// skip mode ends.
void OnMainWindowDeactivated();

/// Blends an RGBA colour into BGRA pixels over a rectangle with fractional
/// edges; each pixel's share is the area the rectangle covers.
void FillRectCoverage(std::uint8_t* pixels, int width, int height, int stride, float x, float y, float w, float h,
                      std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
/// A disc (thickness 0) or ring around the radius, with a linear edge over
/// `softness` pixels (0: hard edge).
void FillCircleCoverage(std::uint8_t* pixels, int width, int height, int stride, float cx, float cy, float radius,
                        float thickness, float softness, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                        std::uint8_t a);

/// The clipboard form of a text: CRs dropped, each LF written as CR LF.
std::u16string ClipboardForm(const std::string& text);
/// Puts the text on the clipboard in its clipboard form, trying up to 10
/// times 20 ms apart; answers whether it was placed.
bool SetClipboardText(const std::string& text);
/// The message window's copy: the text through SetClipboardText.
bool CopyTextToClipboard(std::string_view utf8);

/// True when the text begins with one of the non-empty prefixes.
bool StartsWithAnyPrefix(std::string_view text, std::initializer_list<std::string_view> prefixes);

}  // namespace torvex
