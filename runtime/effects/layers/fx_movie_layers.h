// The eight FX movie layers: looping effect movies (sparks, rain, smoke)
// laid into one of the four depth passes of the scene, each with a blend, an
// opacity, a fade in and out and a rectangle that can move over time. A
// movie may carry its transparency as a pair of videos, a colour video and a
// grey alpha video. The record holds names and numbers only: the movie side
// opens a slot's videos again whenever its play serial changes (told through
// `onChanged`), and the compositor draws each slot in its pass. Main thread
// only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bind/builtin_value.h"

namespace torvex {

inline constexpr int kFxMovieSlotCount = 8;

enum FxMovieLayer : std::uint8_t { kFxMovieBehind = 0, kFxMovieBg = 1, kFxMovieChara = 2, kFxMovieCg = 3 };
enum FxMovieBlend : std::uint8_t { kFxBlendNormal = 0, kFxBlendAdd = 1, kFxBlendScreen = 2, kFxBlendMultiply = 3 };
enum FxMovieAlphaMode : std::uint8_t { kFxAlphaAuto = 0, kFxAlphaNone = 1, kFxAlphaNamed = 2 };

struct FxMovieSlot {
  std::string name;  ///< without a movie extension; empty: the slot is free
  std::uint8_t alphaMode = kFxAlphaAuto;
  std::string alphaName;  ///< the alpha movie of kFxAlphaNamed
  std::uint8_t layer = kFxMovieChara;
  std::uint8_t blend = kFxBlendNormal;
  bool loop = true;
  std::int32_t z = 0;  ///< order within the pass
  float x = 0, y = 0, w = 0, h = 0;  ///< design pixels; w or h 0: from the movie
  float opacity = 1.0f;
  float moveFromX = 0, moveFromY = 0, moveFromW = 0, moveFromH = 0, moveFromOpacity = 1.0f;
  float moveToX = 0, moveToY = 0, moveToW = 0, moveToH = 0, moveToOpacity = 1.0f;
  bool moving = false;
  float moveElapsedMs = 0, moveDurationMs = 0;
  std::int32_t moveEase = 0;  ///< 0 linear, 1 quadratic in, 2 out, 3 in-out
  float fadeLevel = 1.0f;  ///< multiplies the opacity
  float fadeFrom = 1.0f, fadeTo = 1.0f;
  float fadeElapsedMs = 0, fadeDurationMs = 0;
  bool fading = false;
  bool stopping = false;  ///< the slot empties when its fade ends
  std::uint32_t playSerial = 0;
  std::uint32_t stackOrder = 0;  ///< drawing order among equal z
};

/// Options of one call; each value counts only with its "given" flag.
struct FxMovieOptions {
  std::uint8_t layer = kFxMovieChara;
  bool layerGiven = false;
  std::uint8_t blend = kFxBlendNormal;
  bool blendGiven = false;
  float opacity = 1.0f;
  bool opacityGiven = false;
  std::int32_t fadeMs = 0;
  bool fadeGiven = false;
  bool loop = true;
  bool loopGiven = false;
  std::int32_t z = 0;
  bool zGiven = false;
  std::uint8_t alphaMode = kFxAlphaAuto;
  std::string alphaName;
  float x = 0, y = 0, w = 0, h = 0;
  bool xGiven = false, yGiven = false, wGiven = false, hGiven = false;
  std::int32_t timeMs = 0;
  std::int32_t ease = 0;
};

/// Every token of the text (cut at runs of blanks, tabs and commas) through
/// ApplyFxMovieOption; refused tokens are skipped.
void ParseFxMovieOptions(FxMovieOptions* options, std::string_view text);
/// One key=value token; false for an unknown key or an unreadable layer.
bool ApplyFxMovieOption(FxMovieOptions* options, std::string_view token);
/// "normal"/"alpha", "add"/"additive", "screen", "multiply"/"mul" (exact case).
bool ParseMovieBlend(std::string_view text, std::uint8_t* blend);
/// The name without a trailing ".mp4", ".webm", ".ogv" or ".m4v" (any case).
std::string StripMovieExtension(std::string_view name);

class FxMovieLayers final {
 public:
  static FxMovieLayers& Instance();

  std::array<FxMovieSlot, kFxMovieSlotCount> slots;  ///< slot n at index n-1
  FxMovieOptions defaults;
  bool anyActive = false;
  bool anyAnimating = false;
  std::uint32_t nextPlaySerial = 1;
  std::uint32_t nextStackOrder = 1;
  std::function<void()> onChanged;

  /// Slot 1..8; the same movie, alpha and loop on a playing slot only moves
  /// it (and cancels its stop). False for a bad slot or an unusable name.
  bool Play(int number, std::string_view name, const FxMovieOptions& options);
  /// A timed move with options.timeMs above 0; false on a free slot.
  bool Move(int number, const FxMovieOptions& options);
  /// Fades the slot out over fadeMs, or frees it at once.
  void Stop(int number, int fadeMs);
  /// Stop for every slot; a slot already fading out keeps its fade.
  void StopAll(int fadeMs);
  /// Advances moves and fades; false at once while nothing animates.
  bool Tick(float elapsedMs);
  void UpdateActivity();
  /// "layer=chara blend=normal opacity=100 fade=0 loop=1 z=0" with the
  /// defaults' given values in place of the built-in ones.
  std::string DescribeDefaults() const;
  /// Appends the saved form of the slots that play and are not stopping.
  void WriteBlob(std::vector<std::uint8_t>* out) const;
  /// Applies a saved form; false (nothing changed) when any of it is bad.
  bool RestoreFromBlob(const std::uint8_t* data, std::size_t length);
  /// The videos the movie side opens for a slot: a colour and an alpha
  /// video, and the opaque fallback when the pair is missing (empty: none).
  static void ResolveMoviePair(const FxMovieSlot& slot, std::string* colour, std::string* alpha,
                               std::string* fallback);

  /// The scenario commands fxmovie, fxmovie_move and fxmovie_stop.
  bool HandleCommand(std::string_view command, const std::vector<std::string>& args, std::string* reply);
  /// The FxMovie script object; false for a method it does not have.
  bool HandleScriptCall(std::string_view method, const BuiltinArgs& args, BuiltinValue* result);

  /// Frees every slot and forgets the defaults and serials (tests).
  void ResetForTest();

 private:
  FxMovieLayers() = default;
  FxMovieSlot* Playing(int number);
  void RecomputeActivity();
};

}  // namespace torvex
