/*
 * Turns the bytes of a model file into a GltfDocument. ReadFile fetches the bytes and hands them
 * to Parse, which splits a GLB container or takes the input as JSON text, then runs the Read steps
 * over one JSON tree. ReadBuffers has to come first, because images and accessors are slices of
 * the buffers it fills. GetBufferView bounds such a slice, and ReadAccessor turns it into floats
 * while charging decodedBytes against a budget for the whole document. A failing step returns
 * false and leaves its message in error.
 */
#include "runtime/scene3d/gltf_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace torvex {
namespace {

constexpr std::uint32_t kGlbJsonChunk = 0x4E4F534A;
constexpr std::uint32_t kGlbBinChunk = 0x004E4942;

// Builds the word from single bytes, lowest first, so the result does not depend on the host's
// byte order and p needs no alignment. The caller must have checked that four bytes are there.
std::uint32_t GltfLoadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

int GltfHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int GltfBase64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool StartsWithData(std::string_view uri) { return uri.substr(0, 5) == "data:"; }

// The bytes [offset, offset + length) of a buffer, when they lie inside it.
bool GltfSliceInside(const std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t length) {
  const auto size = static_cast<std::uint64_t>(buffer.size());
  const auto off = static_cast<std::uint64_t>(offset);
  const auto len = static_cast<std::uint64_t>(length);
  return !buffer.empty() && off <= size && len <= size - off;
}

}  // namespace

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' too near the end or without two hex digits falls to the else branch and stays as
    // written, so decoding cannot fail. "a%20b" gives "a b", while "50%" stays "50%".
    if (text[i] == '%' && i + 2 < text.size() && GltfHexDigit(text[i + 1]) >= 0 && GltfHexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(GltfHexDigit(text[i + 1]) * 16 + GltfHexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool DecodeDataUri(std::string_view uri, std::vector<std::uint8_t>& out, std::string* mediaType) {
  const std::size_t comma = uri.find(',');
  // The five characters before the header are skipped without being looked at, so callers test for
  // the "data:" prefix first. The shortest accepted form has its comma at index 5.
  if (uri.empty() || comma == std::string_view::npos || comma < 5) return false;
  const std::string_view header = uri.substr(5, comma - 5);
  const std::string_view payload = uri.substr(comma + 1);
  // Parameters after the first ';' are cut off: "image/png;base64" gives "image/png". Without a
  // ';' the whole header is taken.
  if (mediaType) *mediaType = std::string(header.substr(0, header.find(';')));
  if (header.find(";base64") == std::string_view::npos) {
    const std::string decoded = PercentDecode(payload);
    out.assign(decoded.begin(), decoded.end());
    return true;
  }
  out.clear();
  out.reserve(payload.size() * 3 / 4 + 3);
  // bits holds input not yet written out, and waiting says how many of its low bits count. For
  // "TWFu", T (19) leaves 6 bits waiting; W (22) makes 19 * 64 + 22 = 1238 with 12 bits, so 1238
  // >> 4 = 77 ('M') goes out and the low 4 bits (6) stay for the next digit.
  std::uint32_t bits = 0;
  int waiting = 0;
  for (const char c : payload) {
    // Padding ends the data. Bits still waiting here are fewer than eight and are dropped, so
    // input without padding decodes the same way.
    if (c == '=') break;
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
    const int digit = GltfBase64Digit(c);
    // Bytes decoded before the bad character remain in out, so a caller must not use out after
    // false.
    if (digit < 0) return false;
    bits = (bits << 6) | static_cast<std::uint32_t>(digit);
    waiting += 6;
    if (waiting >= 8) {
      waiting -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> waiting));
      // Clears the bits just written, so bits stays small however long the payload is.
      bits &= (1u << waiting) - 1u;
    }
  }
  return true;
}

// Walks the path folder by folder and counts the depth. "a/../b" goes 1, 0, 1 and passes;
// "a/../../b" reaches -1 and is refused, even if later parts would climb back down. Both slash
// kinds separate parts, and a ':' anywhere is refused, which covers drive letters and URL schemes.
// Percent escapes are not decoded here, so the caller decodes first.
bool GltfPathStaysInside(std::string_view path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string_view::npos) return false;
  int depth = 0;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return true;
}

std::string GltfReader::ResolvePath(const std::string& name) const {
  return baseDir.empty() ? name : baseDir + "/" + name;
}

bool GltfReader::ReadFile(const std::string& path, const GltfFileReader& fileReader, GltfDocument* out) {
  error.clear();
  if (!fileReader) {
    error = "ファイルを読む口が渡されていない";
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (!fileReader(path, bytes)) {
    error = "開けない: " + path;
    return false;
  }
  // The file's own folder becomes the base for relative URIs: "models/hero.gltf" gives "models". A
  // path without a slash gives an empty base, and ResolvePath then returns names unchanged.
  const std::size_t slash = path.find_last_of("/\\");
  return Parse(bytes, slash == std::string::npos ? std::string() : path.substr(0, slash), fileReader, out);
}

// Expects that the caller has already matched the four magic bytes. Chunks of unknown type are
// stepped over, and when a type occurs twice the later chunk replaces the earlier one.
bool GltfReader::ReadGlbHeader(const std::vector<std::uint8_t>& bytes, std::string* json) {
  if (bytes.size() < 12) {
    error = "GLB が短すぎる";
    return false;
  }
  if (GltfLoadU32(bytes.data() + 4) != 2) {
    error = "GLB の版が 2 でない";
    return false;
  }
  const std::uint64_t length = GltfLoadU32(bytes.data() + 8);
  // A declared length that is below the 12-byte header or beyond the real data is ignored in
  // favour of the real size, so end never passes the vector. Bytes after a valid declared length
  // are not read.
  const std::uint64_t end = length >= 12 && length <= bytes.size() ? length : bytes.size();
  bool have_json = false;
  if (end >= 20) {
    std::uint64_t offset = 12;
    // Rounding up to a multiple of four can push offset past end, so offset < end must be tested
    // before the unsigned subtraction, which would otherwise wrap.
    while (offset < end && end - offset >= 8) {
      const std::uint64_t chunk_length = GltfLoadU32(bytes.data() + offset);
      const std::uint32_t chunk_type = GltfLoadU32(bytes.data() + offset + 4);
      if (chunk_length > end - offset - 8) {
        error = "GLB の区画の長さが合わない";
        return false;
      }
      const auto* first = bytes.data() + offset + 8;
      if (chunk_type == kGlbJsonChunk) {
        json->assign(reinterpret_cast<const char*>(first), chunk_length);
        have_json = true;
      } else if (chunk_type == kGlbBinChunk) {
        binChunk.assign(first, first + chunk_length);
      }
      // Chunks start on four-byte boundaries: a chunk of 5 bytes advances by 8 + 8 = 16, not 13.
      offset += 8 + ((chunk_length + 3) & ~std::uint64_t{3});
    }
  }
  if (!have_json) {
    error = "GLB に JSON の区画が無い";
    return false;
  }
  return true;
}

bool GltfReader::Parse(const std::vector<std::uint8_t>& bytes, const std::string& baseDirectory,
                       const GltfFileReader& fileReader, GltfDocument* out) {
  // State from an earlier read is dropped here. A leftover binChunk would satisfy a buffer without
  // a uri, and a leftover decodedBytes would shrink this document's budget.
  error.clear();
  reader = fileReader;
  baseDir = baseDirectory;
  buffers.clear();
  binChunk.clear();
  decodedBytes = 0;
  std::string json;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0) {
    if (!ReadGlbHeader(bytes, &json)) return false;
  } else {
    json.assign(bytes.begin(), bytes.end());
  }
  JsonValue root;
  JsonParser parser(json.data(), json.size());
  if (!parser.Parse(root)) {
    error = "JSON が読めない (" + parser.error + ")";
    return false;
  }
  if (!root.IsObject()) {
    error = "いちばん外側が object でない";
    return false;
  }
  const std::string& version = root.Find("asset").Find("version").AsString();
  if (version.empty()) {
    error = "asset.version が無い（glTF ではない）";
    return false;
  }
  // Looks at the first character alone, so minor versions such as 2.0 and 2.1 are both accepted.
  if (version[0] != '2') {
    error = "glTF " + version + " は読めない（2.x のみ）";
    return false;
  }
  // Filled as a local and moved out at the end, which keeps the caller's document untouched when a
  // step fails. The || chain stops at the first failure, so that step's message is the one kept.
  GltfDocument doc;
  if (!ReadBuffers(root) || !ReadImages(root, &doc) || !ReadMaterials(root, &doc) || !ReadMeshes(root, &doc) ||
      !ReadNodes(root, &doc) || !ReadSkins(root, &doc) || !ReadAnimations(root, &doc)) {
    return false;
  }
  doc.ComputeBounds();
  *out = std::move(doc);
  // Pointers handed out by GetBufferView end here, so whatever the document keeps must have been
  // copied out of the buffers.
  buffers.clear();
  binChunk.clear();
  return true;
}

bool GltfReader::ReadBuffers(const JsonValue& root) {
  const JsonValue& list = root.Find("buffers");
  // Sized to the JSON list, so positions match the buffer indices that views refer to.
  buffers.assign(list.Count(), {});
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    const JsonValue& entry = list.At(i);
    const std::string& uri = entry.Find("uri").AsString();
    if (uri.empty()) {
      if (binChunk.empty()) {
        error = "uri の無い buffer だが GLB の BIN が無い";
        return false;
      }
      buffers[i] = binChunk;
    } else if (StartsWithData(uri)) {
      if (!DecodeDataUri(uri, buffers[i])) {
        error = "buffer の data URI が読めない";
        return false;
      }
    } else {
      // A decoded ".." may climb inside the game data, never out of it.
      const std::string path = ResolvePath(PercentDecode(uri));
      // The check runs on the joined path, after decoding. With base "models/hero",
      // "../shared/a.bin" goes 2, 1, 2, 3 and passes, while a third folder up is refused. It also
      // means that a base directory which is absolute or holds a ':' makes external buffers fail.
      if (!GltfPathStaysInside(path) || !reader || !reader(path, buffers[i])) {
        error = "buffer が開けない: " + uri;
        return false;
      }
    }
    if (const JsonValue& length = entry.Find("byteLength"); length.IsNumber()) {
      const std::int64_t n = length.AsInt64();
      // Extra bytes are allowed, as GLB padding may add some; too few are an error. A negative
      // byteLength becomes huge when cast and fails as well.
      if (n != 0 && static_cast<std::uint64_t>(n) > buffers[i].size()) {
        error = "buffer が byteLength より短い";
        return false;
      }
    }
  }
  return true;
}

// An image takes one of three routes: an external uri is merely resolved to a path and not opened,
// a data URI is decoded, and an image without a uri is copied from its buffer view.
bool GltfReader::ReadImages(const JsonValue& root, GltfDocument* doc) {
  const JsonValue& images = root.Find("images");
  doc->images.assign(images.Count(), {});
  for (std::size_t i = 0; i < doc->images.size(); ++i) {
    const JsonValue& entry = images.At(i);
    GltfImage& image = doc->images[i];
    image.name = entry.Find("name").AsString();
    image.mimeType = entry.Find("mimeType").AsString();
    const std::string& uri = entry.Find("uri").AsString();
    if (!uri.empty() && !StartsWithData(uri)) {
      image.path = ResolvePath(PercentDecode(uri));
    } else if (!uri.empty()) {
      // The media type inside the URI replaces the one read from the mimeType property.
      if (!DecodeDataUri(uri, image.bytes, &image.mimeType)) {
        error = "画像の data URI が読めない";
        return false;
      }
    } else {
      const JsonValue& view_index = entry.Find("bufferView");
      const std::int32_t v = view_index.AsInt(-1);
      const JsonValue& view = root.Find("bufferViews").At(static_cast<std::size_t>(v));
      const JsonValue& buffer = view.Find("buffer");
      const std::int32_t b = buffer.AsInt(-1);
      const std::int64_t offset = view.Find("byteOffset").AsInt64(0);
      const std::int64_t length = view.Find("byteLength").AsInt64(0);
      // The order of these tests matters: buffers[b] is reached once b is known to be a number,
      // not negative and in range.
      if (!view_index.IsNumber() || v < 0 || !view.IsObject() || !buffer.IsNumber() || b < 0 ||
          static_cast<std::size_t>(b) >= buffers.size() || !GltfSliceInside(buffers[b], offset, length)) {
        error = "画像の bufferView が範囲外";
        return false;
      }
      const auto first = buffers[b].begin() + offset;
      image.bytes.assign(first, first + length);
    }
  }
  const JsonValue& textures = root.Find("textures");
  doc->textures.assign(textures.Count(), {});
  for (std::size_t j = 0; j < doc->textures.size(); ++j) {
    const JsonValue& entry = textures.At(j);
    GltfTexture& texture = doc->textures[j];
    texture.source = entry.Find("source").AsInt(-1);
    const JsonValue& sampler_index = entry.Find("sampler");
    if (sampler_index.IsNumber() && sampler_index.AsInt(-1) >= 0) {
      const JsonValue& sampler = root.Find("samplers").At(static_cast<std::size_t>(sampler_index.AsInt(-1)));
      // A missing wrap mode counts as repeat. Any value other than 10497 turns repeat off,
      // mirrored wrapping included.
      texture.repeatS = sampler.Find("wrapS").AsInt(10497) == 10497;
      texture.repeatT = sampler.Find("wrapT").AsInt(10497) == 10497;
    }
  }
  return true;
}

// Zero marks an unknown type. ReadAccessor must refuse it, since a size of 0 would make its range
// checks meaningless.
std::uint32_t GltfComponentSize(std::int32_t componentType) {
  switch (componentType) {
    case 5120:
    case 5121: return 1;
    case 5122:
    case 5123: return 2;
    case 5125:
    case 5126: return 4;
    default: return 0;
  }
}

std::int32_t GltfTypeComponentCount(std::string_view type) {
  if (type == "SCALAR") return 1;
  if (type == "VEC2") return 2;
  if (type == "VEC3") return 3;
  if (type == "VEC4" || type == "MAT2") return 4;
  if (type == "MAT3") return 9;
  if (type == "MAT4") return 16;
  return 0;
}

float GltfReadComponent(const std::uint8_t* p, std::int32_t componentType, bool normalized) {
  switch (componentType) {
    case 5120: {
      const float v = static_cast<float>(static_cast<std::int8_t>(p[0]));
      // Signed types have one more negative step than positive: -128 / 127 is about -1.008, so the
      // result is clamped to -1. The 16-bit case does the same for -32768.
      return normalized ? std::max(v / 127.0f, -1.0f) : v;
    }
    case 5121: {
      const float v = static_cast<float>(p[0]);
      return normalized ? v / 255.0f : v;
    }
    case 5122: {
      const auto raw = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
      const float v = static_cast<float>(static_cast<std::int16_t>(raw));
      return normalized ? std::max(v / 32767.0f, -1.0f) : v;
    }
    case 5123: {
      const float v = static_cast<float>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
      return normalized ? v / 65535.0f : v;
    }
    // A float holds whole numbers exactly up to 16,777,216; larger values are rounded. The
    // normalized flag has no effect on this type.
    case 5125: return static_cast<float>(GltfLoadU32(p));
    case 5126: {
      const std::uint32_t bits = GltfLoadU32(p);
      float f = 0.0f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    }
    default: return 0.0f;
  }
}

// The result points into buffers and owns nothing, so it is valid until that vector changes. A
// negative byteStride comes out as a huge number, which ReadAccessor's range check has to handle.
GltfBufferView GltfReader::GetBufferView(const JsonValue& root, std::int32_t index) const {
  GltfBufferView result;
  if (index < 0) return result;
  const JsonValue& view = root.Find("bufferViews").At(static_cast<std::size_t>(index));
  if (!view.IsObject()) return result;
  const JsonValue& buffer = view.Find("buffer");
  const std::int32_t b = buffer.AsInt(-1);
  if (!buffer.IsNumber() || b < 0 || static_cast<std::size_t>(b) >= buffers.size()) return result;
  const std::int64_t offset = view.Find("byteOffset").AsInt64(0);
  const std::int64_t length = view.Find("byteLength").AsInt64(0);
  if (!GltfSliceInside(buffers[b], offset, length)) return result;
  result.data = buffers[b].data() + offset;
  result.byteLength = static_cast<std::uint64_t>(length);
  result.byteStride = static_cast<std::uint64_t>(view.Find("byteStride").AsInt64(0));
  return result;
}

// Four bytes per stored byte covers the widest growth of plain data, a one-byte component becoming
// a four-byte float. Buffers totalling 1 MiB give 4 + 64 = 68 MiB.
std::uint64_t GltfReader::DecodeBudget() const {
  std::uint64_t stored = 0;
  for (const auto& buffer : buffers) stored += buffer.size();
  return stored * 4 + kDecodeAllowanceBytes;
}

// Works in two layers: the output starts as zeros and is filled from the buffer view if there is
// one, then sparse entries overwrite single elements. Once the size checks have passed, a later
// failure leaves out, components and count set, so callers must go by the return value.
bool GltfReader::ReadAccessor(const JsonValue& root, std::int32_t index, std::vector<float>& out,
                              std::int32_t& components, std::uint64_t& count) {
  out.clear();
  components = 0;
  count = 0;
  if (index < 0) return false;
  const JsonValue& acc = root.Find("accessors").At(static_cast<std::size_t>(index));
  if (!acc.IsObject()) {
    error = "accessor が無い";
    return false;
  }
  const std::int32_t type = acc.Find("componentType").AsInt(0);
  const std::uint64_t size = GltfComponentSize(type);
  const std::int32_t comps = GltfTypeComponentCount(acc.Find("type").AsString());
  const auto elements = static_cast<std::uint64_t>(acc.Find("count").AsInt64(0));
  const bool normalized = acc.Find("normalized").AsBool();
  if (size == 0 || comps == 0) {
    error = "accessor の型が分からない";
    return false;
  }
  // An empty accessor succeeds with its component count set and no values; its view is not
  // checked. Leaving here also keeps elements - 1 below from wrapping.
  if (elements == 0) {
    components = comps;
    return true;
  }
  // Each accessor is bounded, and so is the sum a document decodes: a small
  // file may name the same large accessor many times over.
  const std::uint64_t decoded = elements * static_cast<std::uint64_t>(comps) * sizeof(float);
  // A negative count arrives as a huge number, and its product may have wrapped; the element limit
  // is tested first and refuses it. The std::min keeps the subtraction from going below zero.
  if (elements > kMaxAccessorElements || decoded > DecodeBudget() - std::min(decodedBytes, DecodeBudget())) {
    error = "accessor の count が大きすぎる";
    return false;
  }
  // Charged before the data is checked, so an accessor that fails later still uses up budget.
  decodedBytes += decoded;
  out.assign(static_cast<std::size_t>(elements) * static_cast<std::size_t>(comps), 0.0f);
  components = comps;
  count = elements;
  const std::uint64_t element_size = static_cast<std::uint64_t>(comps) * size;
  if (const JsonValue& view_index = acc.Find("bufferView"); view_index.IsNumber() && view_index.AsInt(-1) >= 0) {
    const GltfBufferView view = GetBufferView(root, view_index.AsInt(-1));
    if (!view.data) {
      error = "accessor の bufferView が範囲外";
      return false;
    }
    const std::uint64_t stride = view.byteStride == 0 ? element_size : view.byteStride;
    if (stride < element_size) {
      error = "byteStride が要素より小さい";
      return false;
    }
    const JsonValue& offset_value = acc.Find("byteOffset");
    const auto offset = static_cast<std::uint64_t>(offset_value.IsNumber() ? offset_value.AsInt64(0) : 0);
    if (offset > view.byteLength) {
      error = "accessor の byteOffset が範囲外";
      return false;
    }
    const std::uint64_t room = view.byteLength - offset;
    // The first test makes sure the sum in the second cannot overflow, even with a huge stride.
    // The last element needs its own size, not a full stride: ten elements of 12 bytes at stride
    // 32 need 12 + 32 * 9 = 300 bytes, not 320.
    if (elements - 1 > (std::numeric_limits<std::uint64_t>::max() - element_size) / stride ||
        element_size + stride * (elements - 1) > room) {
      error = "accessor が bufferView からはみ出す";
      return false;
    }
    for (std::uint64_t i = 0; i < elements; ++i) {
      const std::uint8_t* element = view.data + offset + stride * i;
      for (std::int32_t j = 0; j < comps; ++j) {
        out[comps * i + j] = GltfReadComponent(element + size * j, type, normalized);
      }
    }
  }
  const JsonValue& sparse = acc.Find("sparse");
  // Without a view and without sparse data, the accessor is a valid array of zeros.
  if (!sparse.IsObject()) return true;
  const auto n = static_cast<std::uint64_t>(sparse.Find("count").AsInt64(0));
  // A negative count becomes huge and is refused here too.
  if (n > elements) {
    error = "sparse の count が accessor より多い";
    return false;
  }
  if (n == 0) return true;
  const JsonValue& indices = sparse.Find("indices");
  const JsonValue& values = sparse.Find("values");
  const std::int32_t index_type = indices.Find("componentType").AsInt(0);
  const std::uint64_t index_size = GltfComponentSize(index_type);
  if (index_size == 0) {
    error = "sparse.indices の型が分からない";
    return false;
  }
  const GltfBufferView index_view = GetBufferView(root, indices.Find("bufferView").AsInt(-1));
  const GltfBufferView value_view = GetBufferView(root, values.Find("bufferView").AsInt(-1));
  if (!index_view.data || !value_view.data) {
    error = "sparse の bufferView が範囲外";
    return false;
  }
  const auto index_offset = static_cast<std::uint64_t>(indices.Find("byteOffset").AsInt64(0));
  const auto value_offset = static_cast<std::uint64_t>(values.Find("byteOffset").AsInt64(0));
  // n is at most kMaxAccessorElements, so these products cannot wrap.
  if (index_offset > index_view.byteLength || index_view.byteLength - index_offset < index_size * n) {
    error = "sparse.indices が範囲外";
    return false;
  }
  if (value_offset > value_view.byteLength || value_view.byteLength - value_offset < element_size * n) {
    error = "sparse.values が範囲外";
    return false;
  }
  for (std::uint64_t m = 0; m < n; ++m) {
    // Indices go through a float without loss, because elements is at most 8,000,000, below the
    // 16,777,216 up to which floats hold whole numbers exactly.
    const float stored = GltfReadComponent(index_view.data + index_offset + index_size * m, index_type, false);
    // Negative, NaN and too-large indices are skipped, fractions cut off.
    if (!(stored >= 0.0f && stored < static_cast<float>(elements))) continue;
    const auto k = static_cast<std::uint64_t>(stored);
    if (k >= elements) continue;
    for (std::int32_t j = 0; j < comps; ++j) {
      // Replacement values are tightly packed with the accessor's own component type; the view's
      // byteStride is not used. When an index occurs twice, the later entry wins.
      out[comps * k + j] =
          GltfReadComponent(value_view.data + value_offset + element_size * m + size * j, type, normalized);
    }
  }
  return true;
}

}  // namespace torvex
