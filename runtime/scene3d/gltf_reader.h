// The glTF 2.0 document reader: JSON text or a GLB container, its buffers
// (GLB binary chunk, data: URIs, external files through a caller's file
// reader), images, textures and samplers, and the typed arrays of buffer
// views and accessors. Every failure leaves one Japanese message in error.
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

/// The parts of a model this reader fills.
struct GltfDocument {
  std::vector<GltfImage> images;
  std::vector<GltfTexture> textures;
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
