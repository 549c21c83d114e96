// The glTF 2.0 document reader: JSON text or a GLB container, its buffers
// (GLB binary chunk, data: URIs, external files through a caller's file
// reader), images, textures and samplers, the typed arrays of buffer
// views and accessors, and from them the model: triangle meshes,
// materials, the node tree with its scene roots, skins and animation clips. Every failure leaves one Japanese message in error.
// Model files are untrusted: external paths stay inside the folder the
// caller's reader serves, and one document decodes at most a budget tied to
// its real buffer sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/json_parser.h"
#include "runtime/scene3d/math3d.h"
#include "runtime/scene3d/renderer3d.h"

namespace torvex {

/// Fills the bytes with the whole file at the path; false when it cannot.
using GltfFileReader = std::function<bool(const std::string& path, std::vector<std::uint8_t>& bytes)>;

struct GltfImage {
  std::string name;
  std::string path;                ///< resolved external file; empty for embedded images
  std::vector<std::uint8_t> bytes; ///< embedded file; empty for external images
  std::string mimeType;
};

struct GltfTexture {
  std::int32_t source = -1;
  bool repeatS = true;
  bool repeatT = true;
};

/// One triangle primitive as a CPU mesh, with the file's material index
/// (-1: none).
struct GltfPrimitive : vk3d::MeshData3D {
  std::int32_t material = -1;
};

struct GltfMesh {
  std::string name;
  std::vector<GltfPrimitive> primitives;  ///< triangle lists with vertices only
};

/// A file's material: the renderer's record (the texture ids stay 0 until
/// the model is uploaded) and the file's texture indices (-1: none). The
/// combined slot takes the occlusion texture when the file names one, else
/// the metallic-roughness texture.
struct GltfMaterial : vk3d::Material3D {
  GltfMaterial() { roughness = 0.8f; }
  std::int32_t baseColorTextureIndex = -1;
  std::int32_t normalTextureIndex = -1;
  std::int32_t occlusionRoughnessMetallicTextureIndex = -1;
  std::int32_t emissiveTextureIndex = -1;
  std::int32_t baseColorTexCoord = 0;
  float normalScale = 1;
  float occlusionStrength = 1;
};

struct GltfNode {
  std::string name;
  vk3d::NodeTransform local;
  std::int32_t mesh = -1;
  std::int32_t skin = -1;
  std::int32_t parent = -1;  ///< the first node in index order that lists this one
  std::vector<std::int32_t> children;  ///< valid node indices only
};

struct GltfSkin {
  std::string name;
  std::vector<std::int32_t> joints;  ///< valid node indices only
  /// At least one per joint (identity where the file has none).
  std::vector<vk3d::Matrix4> inverseBindMatrices;
  std::int32_t skeleton = -1;
};

/// Key times and values of one animated property: `components` floats a
/// key, three groups a key (in-tangent, value, out-tangent) for cubic splines.
struct GltfAnimationSampler {
  enum Interpolation : std::int32_t { kLinear = 0, kStep = 1, kCubicSpline = 2 };
  std::vector<float> times;
  std::vector<float> values;
  std::int32_t components = 0;
  std::int32_t interpolation = kLinear;
};

struct GltfAnimationChannel {
  enum Path : std::int32_t { kTranslation = 0, kRotation = 1, kScale = 2, kWeights = 3 };
  std::int32_t sampler = 0;  ///< within the clip
  std::int32_t node = 0;     ///< within the document
  std::int32_t path = kTranslation;
};

struct GltfAnimation {
  std::string name;  ///< "anim" + the clip's index when the file gives none
  std::vector<GltfAnimationSampler> samplers;
  std::vector<GltfAnimationChannel> channels;
  float duration = 0;  ///< the latest last key of the samplers that read

  /// Writes the clip's value at `time` (wrapped when looping, else held at
  /// the ends) into the driven properties of `pose`, one transform a node.
  /// Weight channels and channels short of keys change nothing.
  void Sample(float time, bool loop, std::vector<vk3d::NodeTransform>& pose) const;
};

/// Everything a model file holds that the 3D scene uses.
struct GltfDocument {
  std::vector<GltfMesh> meshes;
  std::vector<GltfMaterial> materials;
  std::vector<GltfImage> images;
  std::vector<GltfTexture> textures;
  std::vector<GltfNode> nodes;
  std::vector<std::int32_t> sceneRoots;  ///< valid node indices
  std::vector<GltfSkin> skins;
  std::vector<GltfAnimation> animations;
  float boundsMin[3] = {0, 0, 0};  ///< of the rest pose, in model space
  float boundsMax[3] = {0, 0, 0};

  /// One model-space matrix a node from the scene roots down, with `local`
  /// when it has one transform a node, else the nodes' own. Nodes no root
  /// reaches get the identity.
  void ComputeGlobalMatrices(const std::vector<vk3d::NodeTransform>* local, std::vector<vk3d::Matrix4>* out) const;
  /// The rest-pose bounds of every mesh node (skinned meshes as they are
  /// stored, whatever their node's transform).
  void ComputeBounds();
};

struct GltfBufferView {
  const std::uint8_t* data = nullptr;  ///< null when the view is invalid
  std::uint64_t byteLength = 0;
  std::uint64_t byteStride = 0;  ///< 0: tightly packed
};

/// The state of one read; a fresh reader serves each load.
struct GltfReader {
  /// Elements one accessor may hold.
  static constexpr std::uint64_t kMaxAccessorElements = 8000000;
  /// Decoded bytes one document may build beyond four per byte of its buffers
  /// (zero-filled and sparse accessors need no stored data).
  static constexpr std::uint64_t kDecodeAllowanceBytes = 64u * 1024u * 1024u;

  GltfFileReader reader;
  std::string baseDir;
  std::string error;
  std::vector<std::vector<std::uint8_t>> buffers;
  std::vector<std::uint8_t> binChunk;
  std::uint64_t decodedBytes = 0;  ///< accessor output so far, against DecodeBudget

  /// Reads the file at `path` through `fileReader` and parses it into `out`.
  bool ReadFile(const std::string& path, const GltfFileReader& fileReader, GltfDocument* out);
  /// Parses a whole file; `out` changes only on success.
  bool Parse(const std::vector<std::uint8_t>& bytes, const std::string& baseDirectory, const GltfFileReader& fileReader,
             GltfDocument* out);
  /// Splits a GLB container: the JSON chunk's text into `json`, the binary chunk into binChunk.
  bool ReadGlbHeader(const std::vector<std::uint8_t>& bytes, std::string* json);
  bool ReadBuffers(const JsonValue& root);
  bool ReadImages(const JsonValue& root, GltfDocument* doc);
  /// Never fails.
  bool ReadMaterials(const JsonValue& root, GltfDocument* doc);
  /// Fails with the first primitive that cannot be read.
  bool ReadMeshes(const JsonValue& root, GltfDocument* doc);
  /// Nodes, their parents and the scene roots; never fails.
  bool ReadNodes(const JsonValue& root, GltfDocument* doc);
  /// Fails when an inverse-bind accessor cannot be read or is no MAT4.
  bool ReadSkins(const JsonValue& root, GltfDocument* doc);
  /// Never fails: unreadable samplers stay empty, bad channels are dropped.
  bool ReadAnimations(const JsonValue& root, GltfDocument* doc);
  /// One triangle primitive's attributes and indices; normals, tangents and
  /// bounds filled in. The material index is left to the caller.
  bool ReadPrimitive(const JsonValue& root, const JsonValue& primitive, GltfPrimitive* out);
  /// COLOR_0 as a three-component accessor of `vertexCount` elements, four
  /// floats a vertex out (alpha 1); false when it is not one.
  bool ReadColor3(const JsonValue& root, const JsonValue& attributes, std::vector<float>& colors,
                  std::uint64_t vertexCount);
  /// baseDir + "/" + name, or the name alone without a base directory.
  std::string ResolvePath(const std::string& name) const;

  /// The view's bytes; data null when the view is invalid (writes no message).
  GltfBufferView GetBufferView(const JsonValue& root, std::int32_t index) const;
  /// An accessor's elements as floats, element after element. A negative
  /// index fails without a message.
  bool ReadAccessor(const JsonValue& root, std::int32_t index, std::vector<float>& out, std::int32_t& components,
                    std::uint64_t& count);
  /// Bytes all accessors of this document may decode together.
  std::uint64_t DecodeBudget() const;
};

/// Decodes a data: URI (base64 or percent-encoded) into `out`; its media type into `mediaType` when given.
bool DecodeDataUri(std::string_view uri, std::vector<std::uint8_t>& out, std::string* mediaType = nullptr);
/// Every '%' with two hex digits replaced by its byte; everything else copied.
std::string PercentDecode(std::string_view text);
/// False when a path, taken as written, climbs above its first folder or is absolute.
bool GltfPathStaysInside(std::string_view path);

std::uint32_t GltfComponentSize(std::int32_t componentType);
std::int32_t GltfTypeComponentCount(std::string_view type);
float GltfReadComponent(const std::uint8_t* p, std::int32_t componentType, bool normalized);

}  // namespace torvex
