// Particle definitions: the settings record a definition file (JSON) turns
// into, with every key's default and clamp, the layer and blend words, and
// the over-life curves.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

struct JsonValue;

struct OverLifeCurve {
  int count = 0;  ///< 0 none, 2 or 3 keys
  float keys[3] = {1.0f, 1.0f, 1.0f};
};

struct ParticleSettings {
  std::string name;
  int preset = 0;  ///< 0 snow, 1 rain, 2 sakura
  int count = 100;  ///< 1..500
  float windX = 0.0f, windY = 0.0f;
  float speed = 1.0f;
  int minSize = 2, maxSize = 6;
  bool hasColor = false;
  int r = 255, g = 255, b = 255, a = 200;
  std::string texture;
  int layer = -1;  ///< 0..5, -1 the slot's own
  int blend = -1;  ///< 0 normal, 1 add, 2 screen, -1 normal
  bool hasLife = false;
  float lifeMin = 0.0f, lifeMax = 0.0f;  ///< milliseconds
  bool hasArea = false;
  float areaX = 0.0f, areaY = 0.0f, areaW = 0.0f, areaH = 0.0f;
  float gravityX = 0.0f, gravityY = 0.0f;
  bool hasRotation = false;
  float rotationMin = 0.0f, rotationMax = 0.0f;  ///< degrees
  bool hasSpin = false;
  float spinMin = 0.0f, spinMax = 0.0f;  ///< degrees per second
  OverLifeCurve scaleCurve;
  OverLifeCurve alphaCurve;
  bool burst = false;
  bool hasOrigin = false;
  float originX = 640.0f, originY = 360.0f;
  float radiusMin = 0.0f, radiusMax = 0.0f;
  bool hasRadial = false;
  float radialMin = 0.0f, radialMax = 0.0f;
  float angleMin = 0.0f, angleMax = 360.0f;
  bool hasAttract = false;
  float attractX = 640.0f, attractY = 360.0f;
  float drag = 0.0f;
};

/// Parses a definition; on success replaces *settings, on failure leaves it
/// alone and sets *error.
bool ParseParticleSettings(std::string_view text, ParticleSettings* settings, std::string* error);

/// A layer word (behind, bg, sprite, chara, cg, front and their long forms)
/// as 0..5, any letter case; -1 for anything else.
int ParseLayerName(std::string_view text);
/// The name `Particle.getLayer` answers for a layer index.
const char* ParticleLayerName(int layer);
/// normal/alpha/0, add/additive/1, screen/2 as 0..2; -1 for anything else.
int ParseBlendName(std::string_view text);

/// A finite number, or a string that reads completely as one.
bool ReadJsonNumber(const JsonValue& value, double* out);
/// An array whose first two elements are numbers in the sense above.
bool ReadJsonPair(const JsonValue& value, double* first, double* second);
/// 2 or 3 keys clamped to low..high (a third key repeats the second), else 0
/// keys and the curve untouched.
int ReadOverLifeCurve(const JsonValue& value, float low, float high, OverLifeCurve* curve);
/// The curve at t in 0..1.
float EvalOverLifeCurve(const OverLifeCurve& curve, float t);

}  // namespace torvex
