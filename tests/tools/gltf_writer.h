// Writer of small glTF 2.0 files for tests: JSON text with external or
// data-URI buffers, GLB containers with any version, length field, chunk
// order and padding, the conversions between those forms of one model, and
// a few models: a triangle, a skinned strip with clips and a textured box.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/json_parser.h"

namespace torvex_test {

using Bytes = std::vector<std::uint8_t>;

/// A JSON text for a value tree (numbers in their shortest exact form).
std::string WriteJsonText(const torvex::JsonValue& value);

struct GlbOptions {
  std::uint32_t version = 2;
  long long lengthField = -1;  ///< written in place of the real length when not negative
  bool binFirst = false;       ///< the BIN chunk before the JSON chunk
  char jsonPad = ' ';          ///< the bytes that fill the JSON chunk to a multiple of 4
  bool withBin = true;         ///< a BIN chunk at all (even an empty binary)
  bool withJson = true;
  Bytes extraChunk;            ///< a chunk of an unknown type after the others, when not empty
};

/// A GLB container around the JSON text and binary chunk.
Bytes WriteGlb(const std::string& json, const Bytes& bin, const GlbOptions& options = {});

/// "data:application/octet-stream;base64,..." for the bytes.
std::string DataUri(const Bytes& bytes, const std::string& mediaType = "application/octet-stream");

/// A model in memory: its JSON tree and the bytes of each buffer.
struct GltfModel {
  torvex::JsonValue root;
  std::vector<Bytes> buffers;
};

/// The same model as glTF with every buffer a data URI.
std::string WriteEmbeddedGltf(const GltfModel& model);
/// As glTF with buffer i in the external file `stem` + i + ".bin" beside it
/// (the names land in `files`).
std::string WriteExternalGltf(const GltfModel& model, const std::string& stem, std::map<std::string, Bytes>* files);
/// As GLB: buffer 0 in the BIN chunk, the others as data URIs.
Bytes WriteGlbModel(const GltfModel& model, const GlbOptions& options = {});

/// A model of one triangle: positions (VEC3 float), indices (u16) and a
/// normalised u8 colour accessor, in one buffer.
GltfModel TriangleModel();

/// The skinned strip's shape: three rows of two vertices at heights 0, 1
/// and 2, the bottom row on the lower bone, the middle half on each and the
/// top on the upper one; both bones turn about z.
inline constexpr float kStripHalfWidth = 0.25f;
/// Key times (seconds) and z angles (degrees) of the upper bone in "idle"
/// (linear) and of both bones in "walk" (linear; the lower bone's keys are
/// the negated upper ones at half size).
inline constexpr float kStripIdleTimes[] = {0.0f, 1.0f, 2.0f};
inline constexpr float kStripIdleDegrees[] = {0.0f, 10.0f, 0.0f};
inline constexpr float kStripWalkTimes[] = {0.0f, 0.25f, 0.75f, 1.0f};
inline constexpr float kStripWalkDegrees[] = {0.0f, 30.0f, -30.0f, 0.0f};

/// A two-bone skinned strip in one buffer: node 0 the strip (mesh 0, skin
/// 0), node 1 the lower bone at the origin with node 2, the upper bone, one
/// unit above it; inverse bind matrices for both; one material (a double
/// sided orange); clips "idle" (upper bone) and "walk" (both bones) of
/// rotation keys.
GltfModel SkinnedStripModel();

/// A PNG of straight RGBA rows (`width` x `height`, four bytes a pixel).
Bytes WritePngRgba(int width, int height, const Bytes& rgba);

/// The 4 x 4 picture of the textured box: a checker of two colours.
Bytes BoxCheckerPng();

/// A unit box of 24 vertices with normals and texture coordinates (each
/// face the whole picture) and 36 u16 indices, one material whose base
/// colour texture is texture 0: the checker picture in the buffer (through
/// a buffer view) with a repeating sampler.
GltfModel TexturedBoxModel();

}  // namespace torvex_test
