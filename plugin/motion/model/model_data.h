// The records of one loaded mesh model. Plain data: records link to each other
// by name (exact bytes), never by pointer; a missing reference is legal and
// each reader falls back on its own. Accessed only under the manager's lock.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugin/motion/render/texture_image.h"

namespace velmotion {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
};

struct ModelTexture {
  std::string name;
  std::string path;  ///< relative to the model's folder
};

struct ModelParameter {
  std::string name;
  float defaultValue = 0.0f;  ///< the file's "default"
  float min = -1.0f;
  float max = 1.0f;
};

enum class DeformerType : std::int32_t { warp = 0, rotation = 1, rotate3d = 2 };

struct Deformer {
  std::string name;
  DeformerType type = DeformerType::warp;
  std::string parent;
  struct Warp {
    std::int32_t gridRows = 3;
    std::int32_t gridCols = 3;
    float originX = 0.0f;
    float originY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
  } warp;
  struct Rotation {
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float baseAngle = 0.0f;  ///< radians
    float baseScale = 1.0f;
    bool reflectX = false;
    bool reflectY = false;
  } rotation;
  struct Rotate3d {
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float pivotZ = 0.0f;
    float focal = 1500.0f;
    float curveRadius = 0.0f;
    float curveRadiusY = 0.0f;
    float depthScale = 1.0f;
    std::string yawParam;
    std::string pitchParam;
    std::string rollParam;
    float yawScale = 1.0f;
    float pitchScale = 1.0f;
    float rollScale = 1.0f;
  } rotate3d;
};

struct DrawableVertex {
  float x = 0.0f;
  float y = 0.0f;
  float u = 0.0f;
  float v = 0.0f;
};

struct Triangle {
  std::uint16_t index[3] = {0, 0, 0};
};

struct OrderKey {
  float value = 0.0f;
  std::int32_t order = 0;
};

enum class DrawBlendMode : std::int32_t { normal = 0, multiply = 1, add = 2 };

struct Rgba8 {
  std::uint8_t r = 255;
  std::uint8_t g = 255;
  std::uint8_t b = 255;
  std::uint8_t a = 255;
};

/// The colour of a file's 0xAARRGGBB integer.
inline Rgba8 ColorFromArgb(std::uint32_t argb) {
  return {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
          static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)};
}

struct Drawable {
  std::string name;
  std::string texture;
  std::string deformer;
  std::int32_t drawOrder = 0;
  std::vector<DrawableVertex> vertices;
  std::vector<Triangle> triangles;
  float alpha = 1.0f;
  bool visible = true;
  Rgba8 multiplyColor;
  DrawBlendMode blend = DrawBlendMode::normal;
  float depth = 0.0f;
  std::vector<float> vertexDepth;
  std::string orderParam;
  std::vector<OrderKey> orderKeys;  ///< ascending by value
  std::vector<std::string> masks;
  bool maskInverted = false;
  std::string part;
  std::string group;
};

struct KeyForm {
  float value = 0.0f;
  float value2 = 0.0f;
  std::vector<Vec2> offsets;
};

struct ParamBinding {
  std::string param;
  std::string param2;
  std::string drawable;
  std::vector<KeyForm> keyForms;
};

struct RotationKeyForm {
  float value = 0.0f;
  float value2 = 0.0f;
  float angle = 0.0f;  ///< radians, added to baseAngle
  float scale = 1.0f;  ///< multiplied into baseScale
};

struct DeformerBinding {
  std::string param;
  std::string param2;
  std::string deformer;
  std::vector<KeyForm> warpKeyForms;
  std::vector<RotationKeyForm> rotationKeyForms;
};

enum class PhysicsAxis : std::int32_t { angle = 0, x = 1, y = 2 };

struct PhysicsInput {
  std::string param;
  PhysicsAxis type = PhysicsAxis::angle;
  float scale = 1.0f;
  bool reflect = false;
};

struct PhysicsOutput {
  std::string param;
  PhysicsAxis type = PhysicsAxis::angle;
  float scale = 1.0f;
  float weight = 1.0f;
  bool reflect = false;
  float min = 0.0f;
  float max = 0.0f;  ///< bounds apply only when max > min
  std::int32_t segment = 0;
};

struct PhysicsChain {
  std::string name;
  std::string param;
  float stiffness = 0.3f;
  float damping = 0.7f;
  float gravity = 0.5f;
  float wind = 0.0f;
  std::vector<PhysicsInput> inputs;
  std::vector<PhysicsOutput> outputs;
  float mass = 1.0f;
  float length = 1.0f;
  Vec2 gravityDir{0.0f, 1.0f};
  float delayMs = 0.0f;
  std::int32_t segments = 1;  ///< never below 1
  std::vector<float> segmentLengths;
};

struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
  bool stepped = false;
};

struct MotionCurve {
  std::string param;
  std::vector<Keyframe> keyframes;
};

struct Motion {
  std::string name;
  float duration = 0.0f;
  bool loop = false;
  float fadeIn = 0.0f;
  float fadeOut = 0.0f;
  std::vector<MotionCurve> curves;
};

struct ExpressionParam {
  std::string param;
  float value = 0.0f;
  std::int32_t blend = 0;
};

struct Expression {
  std::string name;
  float fadeIn = 200.0f;
  float fadeOut = 200.0f;
  std::vector<ExpressionParam> params;
};

struct PoseGroup {
  std::string name;
  std::vector<std::string> parts;  ///< never empty; the first shows at the start
  float fadeMs = 500.0f;
};

struct HitArea {
  std::string name;  ///< never empty
  std::string drawable;
  std::vector<Vec2> polygon;
};

struct GluePair {
  std::uint16_t ia = 0;
  std::uint16_t ib = 0;
  float weight = 0.5f;
};

struct Glue {
  std::string a;
  std::string b;
  std::vector<GluePair> pairs;  ///< never empty
};

/// One deformed canvas position per vertex of a drawable, in vertex order.
using EvaluatedMesh = std::vector<Vec2>;

struct MotionModel {
  std::int32_t version = 1;
  std::int32_t width = 1024;
  std::int32_t height = 1024;
  float originX = 512.0f;
  float originY = 512.0f;
  std::vector<ModelTexture> textures;
  std::vector<Drawable> drawables;
  std::vector<Deformer> deformers;
  std::vector<ModelParameter> parameters;
  std::vector<ParamBinding> paramBindings;
  std::vector<DeformerBinding> deformerBindings;
  std::vector<PhysicsChain> physics;
  std::vector<Motion> motions;
  std::vector<Expression> expressions;
  std::vector<PoseGroup> poseGroups;
  std::vector<HitArea> hitAreas;
  std::vector<Glue> glues;
  std::vector<std::string> eyeBlinkParams;
  std::vector<std::string> lipSyncParams;
  std::string baseDir;
  std::unordered_map<std::string, TextureImage> textureImages;

  /// Every field back to its default except baseDir and textureImages.
  void Reset();

  /// Fills a fresh model from a JSON model file; false unless the document
  /// is an object.
  bool LoadFromFile(const std::string& path);
  /// Fills a fresh model from an MMD1 file; false with a reported reason.
  bool LoadFromMmdFile(const std::string& path);
  /// Decodes every texture from `folder` + its path; false when any failed.
  bool LoadTextures(const std::string& folder);
  /// The decoded image of a texture name, or null when absent or empty.
  const TextureImage* FindTextureImage(const std::string& name) const;
  void ReleaseTextureImages();

  /// Append the entries of a motion or expression file; false when the file
  /// gives nothing parsable.
  bool LoadMotionFile(const std::string& path);
  bool LoadExpressionFile(const std::string& path);
  /// The first record with exactly this name, or null.
  const Motion* FindMotion(const std::string& name) const;
  const Expression* FindExpression(const std::string& name) const;
};

/// True when every triangle index of every drawable is below the drawable's
/// vertex count.
bool TrianglesWithinVertices(const MotionModel& model);

/// The path up to and including its last `/` or `\`; empty without one.
std::string ModelFolderOf(const std::string& path);

}  // namespace velmotion
