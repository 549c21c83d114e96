/*
 * Turns a JSON particle definition into a settings record, using small readers that other code can
 * call too. ParseParticleSettings fills a fresh record through ReadKeys and hands it to the caller
 * only when every step succeeded. Most keys are lenient: an absent or unusable value leaves the
 * record's default in place. A wrong preset, layer, blend or emit word instead ends the parse with
 * an error. Readers collect their numbers in locals first and write only once all are good, so a
 * half-valid value changes nothing.
 */
#include "runtime/effects/particles/particle_settings.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "runtime/core/json_parser.h"

namespace torvex {
namespace {

constexpr const char* kInvalidJson = "particle json is not valid JSON: ";

// A double truncated towards zero into 32 bits (saturating).
int TruncInt(double v) {
  // NaN is the one value unequal to itself. It has to leave here, because both range checks below
  // are false for it and the cast would be undefined.
  if (!(v == v)) return 0;
  v = std::trunc(v);
  // The bounds are tested before the cast, since converting a double outside the int range is
  // undefined.
  if (v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int>(v);
}

// Clamps while still in double, so a huge input is cut to the range before it is narrowed to
// float. NaN would pass through, so callers hand in finite values.
float ClampF(double v, double lo, double hi) { return static_cast<float>(std::clamp(v, lo, hi)); }

// A number as the preset and blend keys write it: truncated, in decimal.
std::string NumberWord(double v) { return FormatInt(TruncInt(v)); }

// `pair` or `number` into min and max, each clamped; a number sets both.
bool ReadRange(const JsonValue& v, double lo, double hi, float* min, float* max) {
  // The order of a pair is kept: [9, 3] gives min 9 and max 3, and the caller decides how to
  // repair that. On failure neither output is written.
  double a = 0, b = 0;
  if (ReadJsonPair(v, &a, &b)) {
    *min = ClampF(a, lo, hi);
    *max = ClampF(b, lo, hi);
    return true;
  }
  if (ReadJsonNumber(v, &a)) {
    *min = *max = ClampF(a, lo, hi);
    return true;
  }
  return false;
}

// Unlike ReadRange, this takes a pair only; a single number is refused.
bool ReadPoint(const JsonValue& v, double lo, double hi, float* x, float* y) {
  double a = 0, b = 0;
  if (!ReadJsonPair(v, &a, &b)) return false;
  *x = ClampF(a, lo, hi);
  *y = ClampF(b, lo, hi);
  return true;
}

void SortRange(float* min, float* max) {
  if (*min > *max) std::swap(*min, *max);
}

bool ReadPreset(const JsonValue& root, ParticleSettings* s, std::string* error) {
  // The presence of a key decides, not its value: a "preset" that is neither string nor number
  // hides a good "type" and leads to the error below.
  const JsonValue* v = root.Contains("preset") ? &root.Find("preset") : root.Contains("type") ? &root.Find("type") : nullptr;
  if (v != nullptr) {
    std::string word;
    if (v->IsString()) {
      word = AsciiToLower(v->AsString());
    } else if (v->IsNumber()) {
      // Numbers share the word comparison: 1.9 becomes "1" and selects rain.
      word = NumberWord(v->AsNumber(0.0));
    }
    if (word == "snow" || word == "0") {
      s->preset = 0;
    } else if (word == "rain" || word == "1") {
      s->preset = 1;
    } else if (word == "sakura" || word == "2") {
      s->preset = 2;
    } else {
      *error = "invalid preset/type in particle.json";
      return false;
    }
    return true;
  }
  // Reached only without "preset" and "type". Here a value that is not a number is ignored and the
  // default stays.
  const JsonValue& t = root.Contains("presetType") ? root.Find("presetType") : root.Find("preset_type");
  if (t.IsNumber()) {
    // Truncation comes before the range check, so 2.9 counts as 2 and -0.5 as 0.
    const int preset = TruncInt(t.AsNumber(0.0));
    if (preset < 0 || preset > 2) {
      *error = "presetType out of range (0..2)";
      return false;
    }
    s->preset = preset;
  }
  return true;
}

void ReadSize(const JsonValue& root, ParticleSettings* s) {
  double lo = 0, hi = 0;
  bool have_min = false, have_max = false;
  if (ReadJsonPair(root.Find("size"), &lo, &hi)) {
    have_min = have_max = true;
  } else {
    // The separate keys are read when "size" is no usable pair, and each may be given alone.
    have_min = ReadJsonNumber(root.Find("minSize"), &lo);
    have_max = ReadJsonNumber(root.Find("maxSize"), &hi);
  }
  if (have_min) s->minSize = std::clamp(TruncInt(std::clamp(lo, -100000.0, 100000.0)), 1, 256);
  if (have_max) s->maxSize = TruncInt(std::clamp(hi, -100000.0, 100000.0));
  // Keeps 1 <= minSize <= maxSize <= 256 whichever keys were given. With only minSize 20, the
  // default maxSize of 6 is raised to 20; a size of [10, 4] ends as 10..10.
  s->maxSize = std::min(std::max(s->maxSize, s->minSize), 256);
}

void ReadDefinitionColour(const JsonValue& root, ParticleSettings* s) {
  const JsonValue& v = root.Contains("color") ? root.Find("color") : root.Find("rgba");
  // All four channels are required. With three, or one unreadable, hasColor stays false and the
  // default colour remains.
  if (!v.IsArray() || v.Count() < 4) return;
  double c[4];
  for (std::size_t i = 0; i < 4; ++i) {
    if (!ReadJsonNumber(v.At(i), &c[i])) return;
  }
  s->r = std::clamp(TruncInt(c[0]), 0, 255);
  s->g = std::clamp(TruncInt(c[1]), 0, 255);
  s->b = std::clamp(TruncInt(c[2]), 0, 255);
  s->a = std::clamp(TruncInt(c[3]), 0, 255);
  s->hasColor = true;
}

void ReadArea(const JsonValue& v, ParticleSettings* s) {
  double r[4];
  if (v.IsArray()) {
    if (v.Count() < 4) return;
    for (std::size_t i = 0; i < 4; ++i) {
      if (!ReadJsonNumber(v.At(i), &r[i])) return;
    }
  } else if (v.IsObject()) {
    const JsonValue& w = v.Contains("w") ? v.Find("w") : v.Find("width");
    const JsonValue& h = v.Contains("h") ? v.Find("h") : v.Find("height");
    // The object form accepts short or long names for the extent, and all four numbers must be
    // readable before the area counts.
    if (!ReadJsonNumber(v.Find("x"), &r[0]) || !ReadJsonNumber(v.Find("y"), &r[1]) || !ReadJsonNumber(w, &r[2]) ||
        !ReadJsonNumber(h, &r[3])) {
      return;
    }
  } else {
    return;
  }
  s->hasArea = true;
  s->areaX = ClampF(r[0], -4096, 4096);
  s->areaY = ClampF(r[1], -4096, 4096);
  // A negative extent becomes 0; the area is not mirrored to the other side.
  s->areaW = ClampF(r[2], 0, 4096);
  s->areaH = ClampF(r[3], 0, 4096);
}

// The keys after the preset, in their order; the first error ends the parse.
bool ReadKeys(const JsonValue& root, ParticleSettings* s, std::string* error) {
  // The first of the two keys that holds a string wins, so a numeric "id" falls through to "name".
  for (const char* key : {"id", "name"}) {
    if (root.Find(key).IsString()) {
      s->name = root.Find(key).AsString();
      break;
    }
  }
  if (!ReadPreset(root, s, error)) return false;
  const JsonValue& count = root.Contains("count") ? root.Find("count") : root.Find("maxParticles");
  // A count of 0 or less becomes 1, not the default.
  if (double n = 0; ReadJsonNumber(count, &n)) s->count = std::clamp(TruncInt(n), 1, 500);
  double x = 0, y = 0;
  // A usable "wind" pair takes precedence; otherwise each axis may be set alone, and an axis not
  // given keeps its default.
  if (ReadJsonPair(root.Find("wind"), &x, &y)) {
    s->windX = ClampF(x, -2000, 2000);
    s->windY = ClampF(y, -2000, 2000);
  } else {
    if (ReadJsonNumber(root.Find("windX"), &x)) s->windX = ClampF(x, -2000, 2000);
    if (ReadJsonNumber(root.Find("windY"), &y)) s->windY = ClampF(y, -2000, 2000);
  }
  if (ReadJsonNumber(root.Find("speed"), &x)) s->speed = ClampF(x, 0.01, 20);
  ReadSize(root, s);
  ReadDefinitionColour(root, s);
  for (const char* key : {"texture", "sprite"}) {
    if (root.Find(key).IsString()) {
      s->texture = root.Find(key).AsString();
      break;
    }
  }
  if (const JsonValue& layer = root.Find("layer"); layer.IsString()) {
    const int index = ParseLayerName(layer.AsString());
    if (index < 0) {
      *error = "unknown layer in particle.json: " + layer.AsString();
      return false;
    }
    s->layer = index;
  }
  if (const JsonValue& blend = root.Find("blend"); blend.IsString() || blend.IsNumber()) {
    // A numeric blend is turned into its decimal word, so 1.7 is looked up as "1" and means add.
    const std::string word = blend.IsString() ? blend.AsString() : NumberWord(blend.AsNumber(0.0));
    const int index = ParseBlendName(word);
    if (index < 0) {
      *error = "unknown blend in particle.json: " + word;
      return false;
    }
    s->blend = index;
  }
  if (ReadRange(root.Find("life"), 50, 60000, &s->lifeMin, &s->lifeMax)) {
    s->hasLife = true;
    // A reversed life range is raised, not swapped: [2000, 500] becomes 2000..2000. The ranges
    // further down are swapped instead.
    s->lifeMax = std::max(s->lifeMax, s->lifeMin);
  }
  ReadArea(root.Find("area"), s);
  ReadPoint(root.Find("gravity"), -4000, 4000, &s->gravityX, &s->gravityY);
  if (ReadRange(root.Find("rotation"), -36000, 36000, &s->rotationMin, &s->rotationMax)) {
    s->hasRotation = true;
    // [90, -90] becomes -90..90, so later code can rely on min <= max.
    SortRange(&s->rotationMin, &s->rotationMax);
  }
  if (ReadRange(root.Find("spin"), -36000, 36000, &s->spinMin, &s->spinMax)) {
    s->hasSpin = true;
    SortRange(&s->spinMin, &s->spinMax);
  }
  ReadOverLifeCurve(root.Find("scaleOverLife"), 0.0f, 20.0f, &s->scaleCurve);
  ReadOverLifeCurve(root.Find("alphaOverLife"), 0.0f, 1.0f, &s->alphaCurve);
  if (const JsonValue& emit = root.Find("emit"); emit.IsString()) {
    const std::string word = AsciiToLower(emit.AsString());
    if (word == "burst" || word == "once") {
      s->burst = true;
    } else if (word == "stream" || word == "loop" || word.empty()) {
      s->burst = false;
    } else {
      *error = "unknown emit in particle.json: " + emit.AsString();
      return false;
    }
  }
  // If no usable point is given, the flag is false and the coordinates keep their defaults.
  s->hasOrigin = ReadPoint(root.Find("origin"), -4096, 4096, &s->originX, &s->originY);
  if (ReadRange(root.Find("radius"), 0, 4096, &s->radiusMin, &s->radiusMax)) SortRange(&s->radiusMin, &s->radiusMax);
  if (ReadRange(root.Find("radial"), 0, 6000, &s->radialMin, &s->radialMax)) {
    s->hasRadial = true;
    SortRange(&s->radialMin, &s->radialMax);
  }
  // Only a pair sets the angle. A single number is ignored and the full 0..360 range remains.
  if (ReadPoint(root.Find("angle"), -36000, 36000, &s->angleMin, &s->angleMax)) SortRange(&s->angleMin, &s->angleMax);
  s->hasAttract = ReadPoint(root.Find("attract"), -4096, 4096, &s->attractX, &s->attractY);
  if (ReadJsonNumber(root.Find("drag"), &x)) s->drag = ClampF(x, 0, 20);
  return true;
}

}  // namespace

bool ReadJsonNumber(const JsonValue& value, double* out) {
  double v = 0;
  if (value.IsNumber()) {
    v = value.AsNumber(0.0);
  } else if (value.IsString()) {
    // Surrounding blanks are trimmed first, so " 12 " in quotes reads as 12.
    const std::optional<double> parsed = ParseDouble(Trim(value.AsString()));
    if (!parsed) return false;
    v = *parsed;
  } else {
    return false;
  }
  // Infinity and NaN are refused here, which is what lets the clamping callers assume finite
  // input.
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ReadJsonPair(const JsonValue& value, double* first, double* second) {
  // Further elements are ignored: [1, 2, 3] reads as 1 and 2.
  if (!value.IsArray() || value.Count() < 2) return false;
  double a = 0, b = 0;
  if (!ReadJsonNumber(value.At(0), &a) || !ReadJsonNumber(value.At(1), &b)) return false;
  *first = a;
  *second = b;
  return true;
}

int ReadOverLifeCurve(const JsonValue& value, float low, float high, OverLifeCurve* curve) {
  if (!value.IsArray() || value.Count() < 2) return 0;
  // Keys after the third are ignored.
  const std::size_t n = value.Count() >= 3 ? 3 : 2;
  float keys[3];
  for (std::size_t i = 0; i < n; ++i) {
    const JsonValue& e = value.At(i);
    double v = 0;
    if (e.IsNumber()) {
      v = e.AsNumber(0.0);
      if (!std::isfinite(v)) return 0;
    } else if (!ReadJsonNumber(e, &v)) {
      return 0;
    }
    keys[i] = ClampF(v, low, high);
  }
  // Fills the spare slot, so the copy below never reads an unset key.
  if (n == 2) keys[2] = keys[1];
  curve->count = static_cast<int>(n);
  for (int i = 0; i < 3; ++i) curve->keys[i] = keys[i];
  return curve->count;
}

float EvalOverLifeCurve(const OverLifeCurve& c, float t) {
  // Three keys sit at t = 0, 0.5 and 1, with a straight line in each half. Keys 1, 3, 0 at t =
  // 0.75 give 3 + (0 - 3) * 0.25 * 2 = 1.5. Nothing clamps t, so values outside 0..1 extrapolate.
  if (c.count == 3) {
    if (t < 0.5f) return c.keys[0] + (c.keys[1] - c.keys[0]) * 2.0f * t;
    return c.keys[1] + (c.keys[2] - c.keys[1]) * (t - 0.5f) * 2.0f;
  }
  // Serves two keys, and also an unset curve, whose default keys make the result a constant 1.
  return c.keys[0] + (c.keys[1] - c.keys[0]) * t;
}

int ParseLayerName(std::string_view text) {
  const std::string w = AsciiToLower(text);
  if (w == "behindall" || w == "behind") return 0;
  if (w == "abovebackground" || w == "bg" || w == "background") return 1;
  if (w == "abovesprite" || w == "sprite") return 2;
  if (w == "abovecharacter" || w == "chara" || w == "character") return 3;
  if (w == "aboveeventcg" || w == "cg" || w == "eventcg") return 4;
  if (w == "front") return 5;
  return -1;
}

const char* ParticleLayerName(int layer) {
  // The order must match the indices of ParseLayerName, which reads each of these names back to
  // its own index.
  static constexpr const char* kNames[] = {"behindAll",      "aboveBackground", "aboveSprite",
                                           "aboveCharacter", "aboveEventCG",    "front"};
  // An unset layer (-1) also answers "front".
  return layer >= 0 && layer <= 5 ? kNames[layer] : "front";
}

int ParseBlendName(std::string_view text) {
  const std::string w = AsciiToLower(text);
  // The digit words are needed for numeric blends, which arrive here as text.
  if (w == "normal" || w == "alpha" || w == "0") return 0;
  if (w == "add" || w == "additive" || w == "1") return 1;
  if (w == "screen" || w == "2") return 2;
  return -1;
}

bool ParseParticleSettings(std::string_view text, ParticleSettings* settings, std::string* error) {
  JsonValue root;
  JsonParser parser{text.data(), text.size()};
  if (!parser.Parse(root)) {
    *error = kInvalidJson + parser.error;
    return false;
  }
  // Valid JSON such as an array or a bare number gets the same message, with no parser detail
  // after it.
  if (!root.IsObject()) {
    *error = kInvalidJson;
    return false;
  }
  // Starting from a fresh record means absent keys get the defaults, not whatever the caller's
  // record held before.
  ParticleSettings parsed;
  if (!ReadKeys(root, &parsed, error)) return false;
  *settings = std::move(parsed);
  return true;
}

}  // namespace torvex
