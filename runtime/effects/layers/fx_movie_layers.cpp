/*
 * Runs numbered movie layers for effects: each slot holds one movie with its placement, blend,
 * opacity, fade and move. Scenario commands and the FxMovie script object both parse key=value
 * words into an FxMovieOptions and hand it to Play or Move, and a restored save goes through Play
 * as well. Tick then advances the moves and fades and empties a slot when its fade-out ends. A
 * slot is free exactly when its name is empty. Code that changes slots must refresh the two
 * activity flags afterwards, since Tick and StopAll return early on them.
 */
#include "runtime/effects/layers/fx_movie_layers.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/effect_commands.h"
#include "runtime/render/screen_effect_math.h"
#include "runtime/save/visual/byte_cursor.h"
#include "runtime/save/visual/save_blob_writer.h"
#include "runtime/storage/path_forms.h"

namespace torvex {
namespace {

constexpr std::uint8_t kFxMovieBlobVersion = 1;

// The comma counts as a blank too, so "layer=bg, z=3" splits into the same two words as "layer=bg
// z=3".
bool IsFxOptionBlank(char c) { return c == ' ' || c == '\t' || c == ','; }

// A decimal number; text that is not one, and values that are not finite,
// read as 0 (a rectangle of infinities would never reach the screen).
float ReadFxFloat(std::string_view value) {
  double v = 0;
  if (!ReadNumberText(value, &v) || !std::isfinite(v)) return 0.0f;
  return static_cast<float>(v);
}

// A negative time counts as 0: "-200" gives 0, which the fades and moves take as "at once".
int FxNonNegativeMs(std::string_view value) { return std::max(ParseLeadingInt32(value), 0); }

// Matches lower-case words only, so the caller lowers the text first. On false *layer keeps its
// old value.
bool ParseFxLayerName(std::string_view v, std::uint8_t* layer) {
  if (v == "behind") {
    *layer = kFxMovieBehind;
  } else if (v == "bg") {
    *layer = kFxMovieBg;
  } else if (v == "chara" || v == "stand") {
    *layer = kFxMovieChara;
  } else if (v == "cg") {
    *layer = kFxMovieCg;
  } else {
    return false;
  }
  return true;
}

// The reverse of ParseFxLayerName. A movie set with "stand" reads back as "chara", since both
// words store the same value.
const char* FxLayerName(int layer) {
  switch (layer) {
    case kFxMovieBehind:
      return "behind";
    case kFxMovieBg:
      return "bg";
    case kFxMovieCg:
      return "cg";
    default:
      return "chara";
  }
}

const char* FxBlendName(int blend) {
  switch (blend) {
    case kFxBlendAdd:
      return "add";
    case kFxBlendScreen:
      return "screen";
    case kFxBlendMultiply:
      return "multiply";
    default:
      return "normal";
  }
}

// Move eases: 1 quadratic in, 2 quadratic out, 3 both, anything else linear.
float FxMoveEase(int ease, float t) {
  // Indexed by the ease number, so the range test below has to come before the lookup.
  static constexpr EasingCurve kCurves[] = {EasingCurve::kLinear, EasingCurve::kInQuad, EasingCurve::kOutQuad,
                                            EasingCurve::kInOutQuad};
  return EvaluateEasing(ease >= 0 && ease <= 3 ? kCurves[ease] : EasingCurve::kLinear, t);
}

float FxLerp(float from, float to, float t) { return from + (to - from) * t; }

// The empty name is the only mark of a free slot, which is why assigning FxMovieSlot{} is enough
// to stop a movie.
bool FxSlotHasMovie(const FxMovieSlot& s) { return !s.name.empty(); }

bool FxSlotInRange(int number) { return number >= 1 && number <= kFxMovieSlotCount; }

// From the present level down to 0; the slot empties when it ends.
void StartFxFadeOut(FxMovieSlot* s, int fadeMs) {
  // Starting from the present level avoids a jump: a movie only 0.4 faded in goes from 0.4 to 0
  // over the whole of fadeMs.
  s->fadeFrom = s->fadeLevel;
  s->fadeTo = 0;
  s->fadeElapsedMs = 0;
  s->fadeDurationMs = static_cast<float>(fadeMs);
  s->fading = true;
  // This tells Tick to empty the slot when the fade ends, and keeps the movie out of saves
  // meanwhile.
  s->stopping = true;
}

// With the player's game animations off every fade takes no time.
int FxFadeMs(int ms) { return UserConfig::Instance().gameAnim ? ms : 0; }

}  // namespace

// ---- options ----

bool ParseMovieBlend(std::string_view text, std::uint8_t* blend) {
  // Matches lower-case words only and leaves *blend alone on false; ApplyFxMovieOption lowers the
  // text before calling.
  if (text == "normal" || text == "alpha") {
    *blend = kFxBlendNormal;
  } else if (text == "add" || text == "additive") {
    *blend = kFxBlendAdd;
  } else if (text == "screen") {
    *blend = kFxBlendScreen;
  } else if (text == "multiply" || text == "mul") {
    *blend = kFxBlendMultiply;
  } else {
    return false;
  }
  return true;
}

// Removes only the four known movie extensions, in any case: "op/Intro.MP4" gives "op/Intro",
// while "fire.v2" stays whole. A name that is nothing but an extension becomes empty, which Play
// refuses.
std::string StripMovieExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.find_last_of("/\\");
  // A dot before the last slash belongs to a directory, so "set.mp4/fire" is left as it is.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string(name);
  const std::string ext = AsciiToLower(name.substr(dot));
  if (ext == ".mp4" || ext == ".webm" || ext == ".ogv" || ext == ".m4v") return std::string(name.substr(0, dot));
  return std::string(name);
}

// Reads one key=value word. False means no '=', an empty key, an unknown key, or a layer or blend
// name that is not known. The Given flags let Play tell an option left out, which falls back to
// the defaults, from one set to the same value.
bool ApplyFxMovieOption(FxMovieOptions* o, std::string_view token) {
  const std::size_t eq = token.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  const std::string key = AsciiToLower(token.substr(0, eq));
  const std::string_view value = token.substr(eq + 1);
  const std::string lower = AsciiToLower(value);
  if (key == "layer" || key == "z_layer") {
    o->layerGiven = ParseFxLayerName(lower, &o->layer);
    return o->layerGiven;
  }
  if (key == "blend") {
    o->blendGiven = ParseMovieBlend(lower, &o->blend);
    return o->blendGiven;
  }
  if (key == "opacity") {
    // Written in percent and kept as 0..1: "50" gives 0.5, "150" gives 1, and text that is not a
    // number gives 0.
    o->opacity = std::clamp(ReadFxFloat(value) / 100.0f, 0.0f, 1.0f);
    o->opacityGiven = true;
  } else if (key == "fade") {
    o->fadeMs = FxNonNegativeMs(value);
    o->fadeGiven = true;
  } else if (key == "loop") {
    // Any value other than these four words means no looping, and still counts as given, so it
    // overrides a default of looping.
    o->loop = lower == "1" || lower == "true" || lower == "on" || lower == "yes";
    o->loopGiven = true;
  } else if (key == "z") {
    o->z = ParseLeadingInt32(value);
    o->zGiven = true;
  } else if (key == "alpha") {
    if (lower.empty() || lower == "auto") {
      o->alphaMode = kFxAlphaAuto;
      o->alphaName.clear();
    } else if (lower == "none" || lower == "0") {
      o->alphaMode = kFxAlphaNone;
      o->alphaName.clear();
    } else {
      // The name is taken from value, not from the lowered copy, so its letter case survives.
      // "alpha=Fire_mask.webm" stores "Fire_mask".
      o->alphaMode = kFxAlphaNamed;
      o->alphaName = StripMovieExtension(value);
    }
  } else if (key == "x") {
    o->x = ReadFxFloat(value);
    o->xGiven = true;
  } else if (key == "y") {
    o->y = ReadFxFloat(value);
    o->yGiven = true;
  } else if (key == "w") {
    o->w = ReadFxFloat(value);
    o->wGiven = true;
  } else if (key == "h") {
    o->h = ReadFxFloat(value);
    o->hGiven = true;
  } else if (key == "time") {
    // The time and the ease have no Given flag because they have no defaults to fall back on. Move
    // uses them; Play does not read them.
    o->timeMs = FxNonNegativeMs(value);
  } else if (key == "ease") {
    o->ease = ParseLeadingInt32(value);
  } else {
    return false;
  }
  return true;
}

// Splits the text at blanks and commas, so a value cannot contain either. Words that cannot be
// read are skipped without notice, whereas HandleCommand refuses the whole command for them.
void ParseFxMovieOptions(FxMovieOptions* options, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsFxOptionBlank(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !IsFxOptionBlank(text[end])) ++end;
    ApplyFxMovieOption(options, text.substr(i, end - i));
    i = end;
  }
}

// ---- the slots ----

FxMovieLayers& FxMovieLayers::Instance() {
  static FxMovieLayers layers;
  return layers;
}

// Null for a number out of range or a free slot. A movie that is fading out still counts as
// playing here, so it can still be moved or stopped again.
FxMovieSlot* FxMovieLayers::Playing(int number) {
  if (!FxSlotInRange(number)) return nullptr;
  FxMovieSlot& s = slots[static_cast<std::size_t>(number - 1)];
  return FxSlotHasMovie(s) ? &s : nullptr;
}


// Starts a movie, or updates the slot when the same one is already there. The refusals come before
// the first change, so a false answer leaves the slot as it was.
bool FxMovieLayers::Play(int number, std::string_view name, const FxMovieOptions& o) {
  const std::string base = StripMovieExtension(name);
  if (!FxSlotInRange(number) || base.empty() || !IsRelativePathList(base)) return false;
  if (o.alphaMode == kFxAlphaNamed && (o.alphaName.empty() || !IsRelativePathList(o.alphaName))) return false;
  // Same order of choice for every option that has a default: the caller's value, then the stored
  // default, then the built-in one.
  const bool loop = o.loopGiven ? o.loop : (defaults.loopGiven ? defaults.loop : true);
  const int fade = FxFadeMs(o.fadeGiven ? o.fadeMs : (defaults.fadeGiven ? defaults.fadeMs : 0));
  FxMovieSlot& s = slots[static_cast<std::size_t>(number - 1)];
  // The same movie with the same alpha and loop setting keeps its slot, its serial numbers and its
  // fade level, so playing it again only updates the placement and look. A change in any of these
  // four starts afresh from an empty slot.
  if (!FxSlotHasMovie(s) || s.name != base || s.alphaMode != o.alphaMode || s.alphaName != o.alphaName || s.loop != loop) {
    s = FxMovieSlot{};
    s.name = base;
    s.alphaMode = o.alphaMode;
    s.alphaName = o.alphaName;
    s.loop = loop;
    s.playSerial = nextPlaySerial++;
    s.stackOrder = nextStackOrder++;
    // A new movie with a fade starts invisible, and the fade branch below then raises it from 0 to
    // 1.
    s.fadeLevel = fade <= 0 ? 1.0f : 0.0f;
  }
  s.layer = o.layerGiven ? o.layer : (defaults.layerGiven ? defaults.layer : kFxMovieChara);
  s.blend = o.blendGiven ? o.blend : (defaults.blendGiven ? defaults.blend : kFxBlendNormal);
  s.z = o.zGiven ? o.z : (defaults.zGiven ? defaults.z : 0);
  // Position and size do not come from the defaults. Leaving them out resets them even for a movie
  // that keeps playing: one at x=200 played again without x goes back to 0.
  s.x = o.xGiven ? o.x : 0.0f;
  s.y = o.yGiven ? o.y : 0.0f;
  // A size of 0 means none was given; a negative one is stored the same way.
  s.w = o.wGiven && o.w > 0 ? o.w : 0.0f;
  s.h = o.hGiven && o.h > 0 ? o.h : 0.0f;
  s.opacity = o.opacityGiven ? o.opacity : (defaults.opacityGiven ? defaults.opacity : 1.0f);
  s.moving = false;
  // Clearing this rescues a movie that was fading out. Otherwise Tick would empty the slot when
  // its next fade ended, even a fade in.
  s.stopping = false;
  if (fade <= 0) {
    s.fadeLevel = 1.0f;
    s.fading = false;
  } else if (s.fadeLevel < 1.0f) {
    // The fade goes on from the level reached: a movie caught at 0.3 on its way out rises from 0.3
    // to 1 over the full new time.
    s.fadeFrom = s.fadeLevel;
    s.fadeTo = 1.0f;
    s.fadeElapsedMs = 0;
    s.fadeDurationMs = static_cast<float>(fade);
    s.fading = true;
  } else {
    s.fadeLevel = 1.0f;
    // The level can still be 1 just after a fade-out was started, so that fade has to be cancelled
    // here or Tick would go on lowering it.
    s.fading = false;
  }
  UpdateActivity();
  return true;
}

// Changes a playing slot and leaves what is not given alone. It does not touch the fade, so a
// movie that is stopping still ends on time.
bool FxMovieLayers::Move(int number, const FxMovieOptions& o) {
  FxMovieSlot* s = Playing(number);
  if (s == nullptr) return false;
  // A move under way is judged by its target, not by where it is now. With x going from 0 to 100
  // and now at 40, a new move that gives only y still takes x on to 100.
  float x = s->moving ? s->moveToX : s->x, y = s->moving ? s->moveToY : s->y;
  float w = s->moving ? s->moveToW : s->w, h = s->moving ? s->moveToH : s->h;
  float opacity = s->moving ? s->moveToOpacity : s->opacity;
  if (o.xGiven) x = o.x;
  if (o.yGiven) y = o.y;
  if (o.wGiven) w = std::max(o.w, 0.0f);
  if (o.hGiven) h = std::max(o.h, 0.0f);
  if (o.opacityGiven) opacity = o.opacity;
  // Layer, blend and z cannot be tweened, so they change at once even when the move takes time.
  if (o.layerGiven) s->layer = o.layer;
  if (o.blendGiven) s->blend = o.blend;
  if (o.zGiven) s->z = o.z;
  // A slot without a rectangle is drawn over the whole design area: a move
  // to a size starts from there, not from a point.
  if ((w > 0 || h > 0) && s->w <= 0 && s->h <= 0) {
    // The targets were read above, so this changes only where the move starts, not where it ends.
    s->x = 0;
    s->y = 0;
    s->w = 1280;
    s->h = 720;
  }
  if (o.timeMs > 0) {
    // The start is what the slot shows now, so replacing a move half-way causes no jump.
    s->moveFromX = s->x;
    s->moveFromY = s->y;
    s->moveFromW = s->w;
    s->moveFromH = s->h;
    s->moveFromOpacity = s->opacity;
    s->moveToX = x;
    s->moveToY = y;
    s->moveToW = w;
    s->moveToH = h;
    s->moveToOpacity = opacity;
    s->moveElapsedMs = 0;
    s->moveDurationMs = static_cast<float>(o.timeMs);
    s->moveEase = o.ease;
    s->moving = true;
  } else {
    s->x = x;
    s->y = y;
    s->w = w;
    s->h = h;
    s->opacity = opacity;
    // A change without a time also ends a running move; otherwise Tick would overwrite the new
    // values on its next step.
    s->moving = false;
  }
  UpdateActivity();
  return true;
}

// Fades the movie out, or empties the slot at once when there is no fade time or the movie is
// still at level 0. Stopping a slot that is already fading out starts the fade again from its
// present level with the new time.
void FxMovieLayers::Stop(int number, int fadeMs) {
  FxMovieSlot* s = Playing(number);
  if (s == nullptr) return;
  const int fade = FxFadeMs(fadeMs);
  if (fade > 0 && s->fadeLevel > 0) {
    StartFxFadeOut(s, fade);
  } else {
    *s = FxMovieSlot{};
  }
  UpdateActivity();
}

void FxMovieLayers::StopAll(int fadeMs) {
  if (!anyActive) return;
  const int fade = FxFadeMs(fadeMs);
  for (FxMovieSlot& s : slots) {
    if (!FxSlotHasMovie(s)) continue;
    if (fade <= 0) {
      s = FxMovieSlot{};
    } else if (!s.stopping) {
      // Slots already fading out are passed over and keep their own timing, unlike in Stop. With
      // no fade time they are emptied with the rest.
      StartFxFadeOut(&s, fade);
    }
  }
  UpdateActivity();
}

// Rebuilds both flags from the slots. A stopping movie still counts as active until its slot is
// emptied.
void FxMovieLayers::RecomputeActivity() {
  anyActive = false;
  anyAnimating = false;
  for (const FxMovieSlot& s : slots) {
    if (!FxSlotHasMovie(s)) continue;
    anyActive = true;
    if (s.moving || s.fading) anyAnimating = true;
  }
}

// The flags are refreshed before the listener is called, so it sees values that match the slots.
void FxMovieLayers::UpdateActivity() {
  RecomputeActivity();
  if (onChanged) onChanged();
}

// Advances moves and fades by dt, in the same milliseconds as their durations. True means
// something was animating when the call began, so the step that finishes the last tween still
// answers true.
bool FxMovieLayers::Tick(float dt) {
  if (!anyAnimating) return false;
  // Written as a negation so that NaN, which fails every comparison, becomes 0 along with negative
  // steps.
  if (!(dt > 0)) dt = 0;
  bool reset = false;
  for (FxMovieSlot& s : slots) {
    if (!FxSlotHasMovie(s)) continue;
    if (s.moving) {
      s.moveElapsedMs += dt;
      // The duration is tested first so that 0 is never divided by. The last step copies the
      // targets themselves, because interpolation may miss them by a rounding error.
      if (s.moveDurationMs <= 0 || s.moveElapsedMs / s.moveDurationMs >= 1.0f) {
        s.x = s.moveToX;
        s.y = s.moveToY;
        s.w = s.moveToW;
        s.h = s.moveToH;
        s.opacity = s.moveToOpacity;
        s.moving = false;
      } else {
        const float e = FxMoveEase(s.moveEase, std::clamp(s.moveElapsedMs / s.moveDurationMs, 0.0f, 1.0f));
        s.x = FxLerp(s.moveFromX, s.moveToX, e);
        s.y = FxLerp(s.moveFromY, s.moveToY, e);
        s.w = FxLerp(s.moveFromW, s.moveToW, e);
        s.h = FxLerp(s.moveFromH, s.moveToH, e);
        s.opacity = FxLerp(s.moveFromOpacity, s.moveToOpacity, e);
      }
    }
    if (s.fading) {
      s.fadeElapsedMs += dt;
      if (s.fadeDurationMs <= 0 || s.fadeElapsedMs / s.fadeDurationMs >= 1.0f) {
        s.fadeLevel = s.fadeTo;
        s.fading = false;
        if (s.stopping) {
          // This wipes the whole slot, including a move still under way, so nothing of the old
          // movie is left for the next one.
          s = FxMovieSlot{};
          reset = true;
        }
      } else {
        s.fadeLevel = FxLerp(s.fadeFrom, s.fadeTo, s.fadeElapsedMs / s.fadeDurationMs);
      }
    }
  }
  RecomputeActivity();
  // The listener is not called for ordinary steps, only when a slot was emptied, and then once,
  // after all slots and flags are settled.
  if (reset && onChanged) onChanged();
  return true;
}

// Gives the values Play would use with no options, in words that ApplyFxMovieOption can read.
// Opacity is turned back into percent, so 0.5 is written as 50.
std::string FxMovieLayers::DescribeDefaults() const {
  const FxMovieOptions& d = defaults;
  const float opacity = d.opacityGiven ? d.opacity : 1.0f;
  std::string text = "layer=";
  text += FxLayerName(d.layerGiven ? d.layer : kFxMovieChara);
  text += " blend=";
  text += FxBlendName(d.blendGiven ? d.blend : kFxBlendNormal);
  text += " opacity=" + BuiltinValue::ToString(BuiltinValue::Number(static_cast<double>(opacity * 100.0f)));
  text += " fade=" + FormatInt(d.fadeGiven ? d.fadeMs : 0);
  text += std::string(" loop=") + ((d.loopGiven ? d.loop : true) ? "1" : "0");
  text += " z=" + FormatInt(d.zGiven ? d.z : 0);
  return text;
}

// Works out the names of the colour and alpha movies. With automatic alpha, "fire" gives
// "fire_rgb" and "fire_alpha" with "fire" as the fallback, while "fire_rgb" is taken as the colour
// half and paired with "fire_alpha", with no fallback. Mode none gives the colour alone, and a
// named alpha is used as written.
void FxMovieLayers::ResolveMoviePair(const FxMovieSlot& s, std::string* colour, std::string* alpha,
                                     std::string* fallback) {
  colour->clear();
  alpha->clear();
  fallback->clear();
  if (s.alphaMode == kFxAlphaNone) {
    *colour = s.name;
  } else if (s.alphaMode == kFxAlphaNamed) {
    *colour = s.name;
    *alpha = s.alphaName;
  } else if (s.name.size() > 4 && s.name.ends_with("_rgb")) {
    *colour = s.name;
    *alpha = s.name.substr(0, s.name.size() - 4) + "_alpha";
  } else {
    *colour = s.name + "_rgb";
    *alpha = s.name + "_alpha";
    *fallback = s.name;
  }
}

// ---- the saved form ----
//
//   u8 version (1), u8 count (0..8), then per slot that plays:
//   u8 slot (1..8), u16 name length, name, u8 alpha mode (0..2),
//   u16 alpha length, alpha name, u8 layer (0..3), u8 blend (0..3), u8 loop,
//   u16 z + 32768, f32 x, y, w, h, opacity (the move's target while moving)

void FxMovieLayers::WriteBlob(std::vector<std::uint8_t>* out) const {
  std::uint8_t count = 0;
  // This test must stay the same as the one in the loop below, since the reader expects exactly
  // this many entries.
  for (const FxMovieSlot& s : slots) count += FxSlotHasMovie(s) && !s.stopping ? 1 : 0;
  AppendU8(*out, kFxMovieBlobVersion);
  AppendU8(*out, count);
  for (int n = 1; n <= kFxMovieSlotCount; ++n) {
    const FxMovieSlot& s = slots[static_cast<std::size_t>(n - 1)];
    if (!FxSlotHasMovie(s) || s.stopping) continue;
    AppendU8(*out, static_cast<std::uint8_t>(n));
    AppendText16(*out, s.name);
    AppendU8(*out, s.alphaMode);
    AppendText16(*out, s.alphaName);
    AppendU8(*out, s.layer);
    AppendU8(*out, s.blend);
    AppendU8(*out, s.loop ? 1 : 0);
    // The offset makes z fit an unsigned field: -5 is stored as 32763. Values beyond 16 bits are
    // clamped first, so they do not wrap round.
    AppendU16LE(*out, static_cast<std::uint16_t>(std::clamp(s.z, -32768, 32767) + 32768));
    // Progress of a move is not stored, so a game saved in mid-move comes back with the movie
    // already at its destination.
    if (s.moving) {
      for (float v : {s.moveToX, s.moveToY, s.moveToW, s.moveToH, s.moveToOpacity}) AppendF32LE(*out, v);
    } else {
      for (float v : {s.x, s.y, s.w, s.h, s.opacity}) AppendF32LE(*out, v);
    }
  }
}

namespace {

struct SavedFxMovie {
  int slot = 0;
  std::string name;
  FxMovieOptions options;
};

// Fails only when the value cannot be read; an infinity or NaN in the data becomes 0 instead.
bool ReadSavedFxFloat(ByteCursor& in, float* out) {
  if (!in.F32(out)) return false;
  if (!std::isfinite(*out)) *out = 0;
  return true;
}

// Reads one entry in exactly the order WriteBlob wrote it. Each value is checked as it is read,
// and the first bad one ends the reading, as the place of everything after it would be in doubt.
bool ReadSavedFxMovie(ByteCursor& in, SavedFxMovie* e) {
  std::uint8_t slot = 0, alpha = 0, layer = 0, blend = 0, loop = 0;
  std::uint16_t z = 0;
  FxMovieOptions& o = e->options;
  if (!in.U8(&slot) || !FxSlotInRange(slot) || !in.Text16(&e->name) || e->name.empty() || !IsRelativePathList(e->name) ||
      !in.U8(&alpha) || alpha > kFxAlphaNamed || !in.Text16(&o.alphaName) || !in.U8(&layer) || layer > kFxMovieCg ||
      !in.U8(&blend) || blend > kFxBlendMultiply || !in.U8(&loop) || !in.U16(&z)) {
    return false;
  }
  if (alpha == kFxAlphaNamed && (o.alphaName.empty() || !IsRelativePathList(o.alphaName))) return false;
  // Play compares alpha names to decide whether a movie may go on, so a leftover name in the other
  // modes would restart it needlessly.
  if (alpha != kFxAlphaNamed) o.alphaName.clear();
  if (!ReadSavedFxFloat(in, &o.x) || !ReadSavedFxFloat(in, &o.y) || !ReadSavedFxFloat(in, &o.w) ||
      !ReadSavedFxFloat(in, &o.h) || !ReadSavedFxFloat(in, &o.opacity)) {
    return false;
  }
  e->slot = slot;
  o.alphaMode = alpha;
  o.layer = layer;
  o.blend = blend;
  o.loop = loop != 0;
  o.z = static_cast<int>(z) - 32768;
  o.opacity = std::clamp(o.opacity, 0.0f, 1.0f);
  // Marking these as given keeps the present defaults from replacing saved values. The fade counts
  // as given with time 0, so a restored movie stands at full level at once.
  o.layerGiven = o.blendGiven = o.loopGiven = o.zGiven = o.opacityGiven = o.fadeGiven = true;
  o.fadeMs = 0;
  o.xGiven = o.yGiven = true;
  o.wGiven = o.w > 0;
  o.hGiven = o.h > 0;
  return true;
}

}  // namespace

// Brings the slots to the saved state. Every entry is read and checked before any slot is touched,
// so a false answer leaves what is playing unchanged.
bool FxMovieLayers::RestoreFromBlob(const std::uint8_t* data, std::size_t length) {
  if (data == nullptr || length < 2 || data[0] == 0 || data[1] > kFxMovieSlotCount) return false;
  ByteCursor in(data, length);
  in.Skip(2);
  std::vector<SavedFxMovie> saved(data[1]);
  for (SavedFxMovie& e : saved) {
    if (!ReadSavedFxMovie(in, &e)) return false;
  }
  for (int n = 1; n <= kFxMovieSlotCount; ++n) {
    const bool listed = std::any_of(saved.begin(), saved.end(), [n](const SavedFxMovie& e) { return e.slot == n; });
    // Only slots missing from the save are emptied. The listed ones are left for Play, which lets
    // a movie that is already running go on without a restart.
    if (!listed) slots[static_cast<std::size_t>(n - 1)] = FxMovieSlot{};
  }
  // Played without telling the movie side each time: it hears once, below.
  std::function<void()> changed = std::move(onChanged);
  // A moved-from std::function is in an unspecified state, so it is cleared explicitly;
  // UpdateActivity tests it during each Play below.
  onChanged = nullptr;
  for (const SavedFxMovie& e : saved) Play(e.slot, e.name, e.options);
  onChanged = std::move(changed);
  UpdateActivity();
  return true;
}

// ---- the scenario commands ----

bool FxMovieLayers::HandleCommand(std::string_view command, const std::vector<std::string>& args,
                                  std::string* reply) {
  const std::string name(command);
  // Handled before the slot number is checked, because this command may come with no arguments or
  // with "all".
  if (command == "fxmovie_stop") {
    int fade = defaults.fadeGiven ? defaults.fadeMs : 0;
    std::string target;
    bool target_seen = false;
    for (const std::string& arg : args) {
      const std::string word = AsciiToLower(arg);
      if (word.starts_with("fade=")) {
        // Skips the five characters of "fade=". The word may stand before or after the target:
        // "fade=500 2" and "2 fade=500" do the same.
        fade = FxNonNegativeMs(std::string_view(word).substr(5));
      } else if (!target_seen) {
        target = word;
        target_seen = true;
      }
    }
    // The reply is a success in both cases, even when nothing was playing or the number is out of
    // range.
    if (target.empty() || target == "all") {
      StopAll(fade);
      *reply = "fxmovie_stop: all";
    } else {
      Stop(ParseLeadingInt32(target), fade);
      *reply = "fxmovie_stop: " + target;
    }
    return true;
  }
  const int number = args.empty() ? 0 : ParseLeadingInt32(args[0]);
  if (!FxSlotInRange(number)) {
    *reply = name + ": 番号は 1〜8 です";
    return false;
  }
  FxMovieOptions options;
  std::string movie;
  std::vector<std::string> unread;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.find('=') != std::string::npos) {
      // Unreadable words are collected so that the reply can name them all at once, and the
      // command is refused before any slot changes.
      if (!ApplyFxMovieOption(&options, arg)) unread.push_back(arg);
    } else if (movie.empty()) {
      // The first word without '=' is the movie name, wherever it stands among the options; a
      // second one is reported as unreadable.
      movie = arg;
    } else {
      unread.push_back(arg);
    }
  }
  if (!unread.empty()) {
    *reply = name + ": 読めない引数があります:";
    for (const std::string& arg : unread) *reply += " " + arg;
    return false;
  }
  if (command == "fxmovie_move") {
    if (Move(number, options)) {
      *reply = "fxmovie_move";
      return true;
    }
    *reply = "fxmovie_move: 層 " + args[0] + " は流れていません";
    return false;
  }
  if (movie.empty()) {
    *reply = "fxmovie <番号> <名前> が要ります";
    return false;
  }
  const bool ok = Play(number, movie, options);
  *reply = ok ? "fxmovie " + movie : "fxmovie failed: " + movie;
  return ok;
}

// ---- the FxMovie script object ----

namespace {

void AnswerFx(BuiltinValue* result, bool value) { *result = BuiltinValue::Number(value ? 1 : 0); }

FxMovieOptions ArgFxOptions(const BuiltinArgs& a, std::size_t i) {
  FxMovieOptions options;
  ParseFxMovieOptions(&options, BuiltinArgText(a, i));
  return options;
}

void FxScriptPlay(const BuiltinArgs& a, BuiltinValue* r) {
  AnswerFx(r, FxMovieLayers::Instance().Play(BuiltinArgInt(a, 0, 0), BuiltinArgText(a, 1), ArgFxOptions(a, 2)));
}

void FxScriptMove(const BuiltinArgs& a, BuiltinValue* r) {
  AnswerFx(r, FxMovieLayers::Instance().Move(BuiltinArgInt(a, 0, 0), ArgFxOptions(a, 1)));
}

void FxScriptStop(const BuiltinArgs& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  // A fade time left out means 0 here, not the stored default that fxmovie_stop uses.
  FxMovieLayers::Instance().Stop(BuiltinArgInt(a, 0, 0), BuiltinArgInt(a, 1, 0));
}

void FxScriptStopAll(const BuiltinArgs& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  FxMovieLayers::Instance().StopAll(BuiltinArgInt(a, 0, 0));
}

// The answer points into the slot itself, and it covers movies that are fading out. So during a
// fade-out getName still gives the name while isPlaying already answers 0.
const FxMovieSlot* FxScriptSlot(const BuiltinArgs& a) {
  const int n = BuiltinArgInt(a, 0, 0);
  if (!FxSlotInRange(n)) return nullptr;
  const FxMovieSlot& s = FxMovieLayers::Instance().slots[static_cast<std::size_t>(n - 1)];
  return FxSlotHasMovie(s) ? &s : nullptr;
}

void FxScriptIsPlaying(const BuiltinArgs& a, BuiltinValue* r) {
  const FxMovieSlot* s = FxScriptSlot(a);
  AnswerFx(r, s != nullptr && !s->stopping);
}

void FxScriptGetName(const BuiltinArgs& a, BuiltinValue* r) {
  const FxMovieSlot* s = FxScriptSlot(a);
  *r = BuiltinValue::Text(s != nullptr ? s->name : std::string());
}

// Merges the given options into the stored defaults: "z=5" leaves an earlier "layer=bg" in force.
// Position, size and alpha are not kept as defaults, and movies already playing are not changed.
void FxScriptSetDefault(const BuiltinArgs& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  const FxMovieOptions given = ArgFxOptions(a, 0);
  FxMovieOptions& d = FxMovieLayers::Instance().defaults;
  if (given.layerGiven) d.layer = given.layer, d.layerGiven = true;
  if (given.blendGiven) d.blend = given.blend, d.blendGiven = true;
  if (given.opacityGiven) d.opacity = given.opacity, d.opacityGiven = true;
  if (given.fadeGiven) d.fadeMs = given.fadeMs, d.fadeGiven = true;
  if (given.loopGiven) d.loop = given.loop, d.loopGiven = true;
  if (given.zGiven) d.z = given.z, d.zGiven = true;
}

void FxScriptGetDefault(const BuiltinArgs&, BuiltinValue* r) {
  *r = BuiltinValue::Text(FxMovieLayers::Instance().DescribeDefaults());
}

void FxScriptResetDefaults(const BuiltinArgs&, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  // Later plays fall back to the built-in values; slots that are playing keep what they have.
  FxMovieLayers::Instance().defaults = FxMovieOptions{};
}

constexpr BuiltinMethod kFxMovieMethods[] = {
    // args: layer: int (1-8), movie: text, options: text ("key=value ...", as fxmovie's) = none; answer: 1, or 0 when
    //   refused; does: as fxmovie
    {"play", &FxScriptPlay},
    // args: layer: int, options: text (x, y, w, h, opacity, time, ease as key=value); answer: 1, or 0 when the layer
    //   plays nothing; does: as fxmovie_move
    {"move", &FxScriptMove},
    // args: layer: int, fadeMs: int = 0; answer: 1; does: stops the layer's effect movie, fading it out
    {"stop", &FxScriptStop},
    // args: fadeMs: int = 0; answer: 1; does: stops every effect movie
    {"stopAll", &FxScriptStopAll},
    // args: layer: int; answer: 1 or 0; does: whether the layer plays an effect movie that is not stopping
    {"isPlaying", &FxScriptIsPlaying},
    // args: layer: int; answer: the movie's name, empty for none; does: the effect movie the layer plays
    {"getName", &FxScriptGetName},
    // args: options: text (layer, blend, opacity, fade, loop, z as key=value); answer: 1; does: the defaults the later
    //   effect movies take for the options given
    {"setDefault", &FxScriptSetDefault},
    // args: none; answer: the defaults as "key=value" words; does: the effect movies' defaults
    {"getDefault", &FxScriptGetDefault},
    // args: none; answer: 1; does: forgets the effect movies' defaults
    {"resetDefaults", &FxScriptResetDefaults},
};

}  // namespace

bool FxMovieLayers::HandleScriptCall(std::string_view method, const BuiltinArgs& args, BuiltinValue* result) {
  return RunBuiltinMethods(kFxMovieMethods, method, args, result);
}

void FxMovieLayers::ResetForTest() {
  // The assignment below replaces the whole object, so the listener is set aside and put back. It
  // is not called for the reset.
  std::function<void()> changed = std::move(onChanged);
  *this = FxMovieLayers();
  onChanged = std::move(changed);
}

}  // namespace torvex
