// Writer of small glTF 2.0 files for tests: JSON text with external or
// data-URI buffers, GLB containers with any version, length field, chunk
// order and padding, and the conversions between those forms of one model.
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

}  // namespace torvex_test
