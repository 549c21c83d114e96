#include "tools/gltf_writer.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

namespace torvex_test {
namespace {

using torvex::JsonKind;
using torvex::JsonValue;

void AppendJsonString(const std::string& text, std::string* out) {
  *out += '"';
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      *out += '\\';
      *out += c;
    } else if (u < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      *out += "\\u00";
      *out += kHex[u >> 4];
      *out += kHex[u & 15];
    } else {
      *out += c;
    }
  }
  *out += '"';
}

void AppendJson(const JsonValue& v, std::string* out) {
  switch (v.kind) {
    case JsonKind::Null: *out += "null"; break;
    case JsonKind::Bool: *out += v.boolean ? "true" : "false"; break;
    case JsonKind::Number: {
      char buf[64];
      const auto r = std::to_chars(buf, buf + sizeof buf, v.number);
      out->append(buf, r.ptr);
      break;
    }
    case JsonKind::String: AppendJsonString(v.text, out); break;
    case JsonKind::Array: {
      *out += '[';
      for (std::size_t i = 0; i < v.elements.size(); ++i) {
        if (i) *out += ',';
        AppendJson(v.elements[i], out);
      }
      *out += ']';
      break;
    }
    case JsonKind::Object: {
      *out += '{';
      bool first = true;
      for (const auto& [key, value] : v.members) {
        if (!first) *out += ',';
        first = false;
        AppendJsonString(key, out);
        *out += ':';
        AppendJson(value, out);
      }
      *out += '}';
      break;
    }
  }
}

void PutU32(Bytes* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutChunk(Bytes* out, std::uint32_t type, const Bytes& data, std::uint8_t pad) {
  Bytes padded = data;
  while (padded.size() % 4) padded.push_back(pad);
  PutU32(out, static_cast<std::uint32_t>(padded.size()));
  PutU32(out, type);
  out->insert(out->end(), padded.begin(), padded.end());
}

JsonValue StringValue(const std::string& text) {
  JsonValue v;
  v.kind = JsonKind::String;
  v.text = text;
  return v;
}

JsonValue BoolValue(bool b) {
  JsonValue v;
  v.kind = JsonKind::Bool;
  v.boolean = b;
  return v;
}

JsonValue NumberValue(double n) {
  JsonValue v;
  v.kind = JsonKind::Number;
  v.number = n;
  return v;
}

JsonValue ObjectOf(std::initializer_list<std::pair<const char*, JsonValue>> members) {
  JsonValue v;
  v.kind = JsonKind::Object;
  for (const auto& [key, value] : members) v.members[key] = value;
  return v;
}

JsonValue ArrayOf(std::initializer_list<JsonValue> elements) {
  JsonValue v;
  v.kind = JsonKind::Array;
  v.elements.assign(elements.begin(), elements.end());
  return v;
}

void PutF32(Bytes* out, float f) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  PutU32(out, bits);
}

JsonValue NumbersOf(std::initializer_list<double> numbers) {
  JsonValue v;
  v.kind = JsonKind::Array;
  for (const double n : numbers) v.elements.push_back(NumberValue(n));
  return v;
}

// One buffer's bytes with its views and accessors, laid out as they are added.
struct ModelParts {
  Bytes bin;
  JsonValue views = ArrayOf({});
  JsonValue accessors = ArrayOf({});

  // A view of the bytes, starting on a multiple of 4; its index.
  int AddView(const Bytes& bytes) {
    while (bin.size() % 4) bin.push_back(0);
    views.elements.push_back(ObjectOf({{"buffer", NumberValue(0)},
                                       {"byteOffset", NumberValue(static_cast<double>(bin.size()))},
                                       {"byteLength", NumberValue(static_cast<double>(bytes.size()))}}));
    bin.insert(bin.end(), bytes.begin(), bytes.end());
    return static_cast<int>(views.elements.size()) - 1;
  }

  // Floats as one accessor of `type` in a view of their own; its index.
  int AddFloats(const std::vector<float>& values, const char* type, int components, bool bounds = false) {
    Bytes bytes;
    for (const float f : values) PutF32(&bytes, f);
    JsonValue accessor = ObjectOf({{"bufferView", NumberValue(AddView(bytes))},
                                   {"componentType", NumberValue(5126)},
                                   {"count", NumberValue(static_cast<double>(values.size() / components))},
                                   {"type", StringValue(type)}});
    if (bounds) {
      JsonValue min = ArrayOf({}), max = ArrayOf({});
      for (int c = 0; c < components; ++c) {
        float lo = values[c], hi = values[c];
        for (std::size_t i = c; i < values.size(); i += components) {
          lo = std::min(lo, values[i]);
          hi = std::max(hi, values[i]);
        }
        min.elements.push_back(NumberValue(lo));
        max.elements.push_back(NumberValue(hi));
      }
      accessor.members["min"] = min;
      accessor.members["max"] = max;
    }
    accessors.elements.push_back(accessor);
    return static_cast<int>(accessors.elements.size()) - 1;
  }

  // Unsigned 8- or 16-bit integers as one accessor; its index.
  int AddIntegers(const std::vector<int>& values, const char* type, int components, int componentType) {
    Bytes bytes;
    for (const int v : values) {
      bytes.push_back(static_cast<std::uint8_t>(v));
      if (componentType == 5123) bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    accessors.elements.push_back(ObjectOf({{"bufferView", NumberValue(AddView(bytes))},
                                           {"componentType", NumberValue(componentType)},
                                           {"count", NumberValue(static_cast<double>(values.size() / components))},
                                           {"type", StringValue(type)}}));
    return static_cast<int>(accessors.elements.size()) - 1;
  }

  // The model around these parts: the buffer, views and accessors added to `root`.
  GltfModel Finish(JsonValue root) {
    while (bin.size() % 4) bin.push_back(0);
    root.members["asset"] = ObjectOf({{"version", StringValue("2.0")}});
    root.members["buffers"] = ArrayOf({ObjectOf({{"byteLength", NumberValue(static_cast<double>(bin.size()))}})});
    root.members["bufferViews"] = views;
    root.members["accessors"] = accessors;
    GltfModel model;
    model.root = std::move(root);
    model.buffers.push_back(bin);
    return model;
  }
};

// The rotation keys about z of the angles, x y z w each.
std::vector<float> RotationKeysAboutZ(const float* degrees, std::size_t count, float factor) {
  std::vector<float> values;
  for (std::size_t i = 0; i < count; ++i) {
    const double half = degrees[i] * factor * 3.14159265358979323846 / 360.0;
    values.insert(values.end(), {0.0f, 0.0f, static_cast<float>(std::sin(half)), static_cast<float>(std::cos(half))});
  }
  return values;
}

JsonValue LinearSampler(int input, int output) {
  return ObjectOf({{"input", NumberValue(input)}, {"output", NumberValue(output)},
                   {"interpolation", StringValue("LINEAR")}});
}

JsonValue RotationChannel(int sampler, int node) {
  return ObjectOf({{"sampler", NumberValue(sampler)},
                   {"target", ObjectOf({{"node", NumberValue(node)}, {"path", StringValue("rotation")}})}});
}

void PutPngChunk(Bytes* out, const char* type, const Bytes& data) {
  for (int i = 3; i >= 0; --i) out->push_back(static_cast<std::uint8_t>(data.size() >> (8 * i)));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out->insert(out->end(), body.begin(), body.end());
  const auto crc = static_cast<std::uint32_t>(crc32(0L, body.data(), static_cast<uInt>(body.size())));
  for (int i = 3; i >= 0; --i) out->push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
}

}  // namespace

std::string WriteJsonText(const JsonValue& value) {
  std::string out;
  AppendJson(value, &out);
  return out;
}

Bytes WriteGlb(const std::string& json, const Bytes& bin, const GlbOptions& options) {
  Bytes chunks;
  const Bytes json_bytes(json.begin(), json.end());
  if (options.binFirst && options.withBin) PutChunk(&chunks, 0x004E4942, bin, 0);
  if (options.withJson) PutChunk(&chunks, 0x4E4F534A, json_bytes, static_cast<std::uint8_t>(options.jsonPad));
  if (!options.binFirst && options.withBin) PutChunk(&chunks, 0x004E4942, bin, 0);
  if (!options.extraChunk.empty()) PutChunk(&chunks, 0x12345678, options.extraChunk, 0);
  Bytes out = {'g', 'l', 'T', 'F'};
  PutU32(&out, options.version);
  PutU32(&out, options.lengthField >= 0 ? static_cast<std::uint32_t>(options.lengthField)
                                        : static_cast<std::uint32_t>(12 + chunks.size()));
  out.insert(out.end(), chunks.begin(), chunks.end());
  return out;
}

std::string DataUri(const Bytes& bytes, const std::string& mediaType) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out = "data:" + mediaType + ";base64,";
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  if (bytes.size() - i == 1) {
    const std::uint32_t v = bytes[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (bytes.size() - i == 2) {
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string WriteEmbeddedGltf(const GltfModel& model) {
  JsonValue root = model.root;
  JsonValue& buffers = root.members["buffers"];
  for (std::size_t i = 0; i < buffers.elements.size() && i < model.buffers.size(); ++i) {
    buffers.elements[i].members["uri"] = StringValue(DataUri(model.buffers[i]));
  }
  return WriteJsonText(root);
}

std::string WriteExternalGltf(const GltfModel& model, const std::string& stem, std::map<std::string, Bytes>* files) {
  JsonValue root = model.root;
  JsonValue& buffers = root.members["buffers"];
  for (std::size_t i = 0; i < buffers.elements.size() && i < model.buffers.size(); ++i) {
    const std::string name = stem + std::to_string(i) + ".bin";
    buffers.elements[i].members["uri"] = StringValue(name);
    (*files)[name] = model.buffers[i];
  }
  return WriteJsonText(root);
}

Bytes WriteGlbModel(const GltfModel& model, const GlbOptions& options) {
  JsonValue root = model.root;
  JsonValue& buffers = root.members["buffers"];
  Bytes bin;
  for (std::size_t i = 0; i < buffers.elements.size() && i < model.buffers.size(); ++i) {
    if (i == 0) {
      buffers.elements[i].members.erase("uri");
      bin = model.buffers[0];
    } else {
      buffers.elements[i].members["uri"] = StringValue(DataUri(model.buffers[i]));
    }
  }
  return WriteGlb(WriteJsonText(root), bin, options);
}

Bytes WritePngRgba(int width, int height, const Bytes& rgba) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  for (const int v : {width, height}) {
    for (int i = 3; i >= 0; --i) header.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
  PutPngChunk(&out, "IHDR", header);
  Bytes rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);  // no filter
    const auto first = rgba.begin() + static_cast<std::ptrdiff_t>(y) * width * 4;
    rows.insert(rows.end(), first, first + width * 4);
  }
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  Bytes packed(packed_size);
  compress2(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()), 9);
  packed.resize(packed_size);
  PutPngChunk(&out, "IDAT", packed);
  PutPngChunk(&out, "IEND", {});
  return out;
}

Bytes BoxCheckerPng() {
  Bytes rgba;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool light = (x + y) % 2 == 0;
      rgba.insert(rgba.end(), light ? std::initializer_list<std::uint8_t>{240, 220, 160, 255}
                                    : std::initializer_list<std::uint8_t>{90, 60, 40, 255});
    }
  }
  return WritePngRgba(4, 4, rgba);
}

GltfModel SkinnedStripModel() {
  ModelParts parts;
  const float w = kStripHalfWidth;
  const int position = parts.AddFloats({-w, 0, 0, w, 0, 0, -w, 1, 0, w, 1, 0, -w, 2, 0, w, 2, 0}, "VEC3", 3, true);
  const int normal = parts.AddFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3", 3);
  const int joints = parts.AddIntegers({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
                                       "VEC4", 4, 5121);
  const int weights = parts.AddFloats({1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
                                      "VEC4", 4);
  const int indices = parts.AddIntegers({0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}, "SCALAR", 1, 5123);
  const int inverse_binds =
      parts.AddFloats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1},
                      "MAT4", 16);
  const int idle_times = parts.AddFloats(std::vector<float>(std::begin(kStripIdleTimes), std::end(kStripIdleTimes)),
                                         "SCALAR", 1, true);
  const int idle_upper = parts.AddFloats(RotationKeysAboutZ(kStripIdleDegrees, std::size(kStripIdleDegrees), 1), "VEC4", 4);
  const int walk_times = parts.AddFloats(std::vector<float>(std::begin(kStripWalkTimes), std::end(kStripWalkTimes)),
                                         "SCALAR", 1, true);
  const int walk_upper = parts.AddFloats(RotationKeysAboutZ(kStripWalkDegrees, std::size(kStripWalkDegrees), 1), "VEC4", 4);
  const int walk_lower =
      parts.AddFloats(RotationKeysAboutZ(kStripWalkDegrees, std::size(kStripWalkDegrees), -0.5f), "VEC4", 4);
  JsonValue root = ObjectOf({
      {"scene", NumberValue(0)},
      {"scenes", ArrayOf({ObjectOf({{"nodes", NumbersOf({0, 1})}})})},
      {"nodes", ArrayOf({ObjectOf({{"name", StringValue("strip")}, {"mesh", NumberValue(0)}, {"skin", NumberValue(0)}}),
                         ObjectOf({{"name", StringValue("lower")}, {"children", NumbersOf({2})}}),
                         ObjectOf({{"name", StringValue("upper")}, {"translation", NumbersOf({0, 1, 0})}})})},
      {"meshes", ArrayOf({ObjectOf({{"name", StringValue("strip")},
                                    {"primitives", ArrayOf({ObjectOf({{"attributes", ObjectOf({{"POSITION", NumberValue(position)},
                                                                                               {"NORMAL", NumberValue(normal)},
                                                                                               {"JOINTS_0", NumberValue(joints)},
                                                                                               {"WEIGHTS_0", NumberValue(weights)}})},
                                                                      {"indices", NumberValue(indices)},
                                                                      {"material", NumberValue(0)}})})}})})},
      {"materials", ArrayOf({ObjectOf({{"name", StringValue("strip")},
                                       {"doubleSided", BoolValue(true)},
                                       {"pbrMetallicRoughness", ObjectOf({{"baseColorFactor", NumbersOf({1, 0.55, 0.1, 1})},
                                                                          {"metallicFactor", NumberValue(0)},
                                                                          {"roughnessFactor", NumberValue(0.6)}})}})})},
      {"skins", ArrayOf({ObjectOf({{"name", StringValue("strip")},
                                   {"joints", NumbersOf({1, 2})},
                                   {"inverseBindMatrices", NumberValue(inverse_binds)},
                                   {"skeleton", NumberValue(1)}})})},
      {"animations", ArrayOf({ObjectOf({{"name", StringValue("idle")},
                                        {"samplers", ArrayOf({LinearSampler(idle_times, idle_upper)})},
                                        {"channels", ArrayOf({RotationChannel(0, 2)})}}),
                              ObjectOf({{"name", StringValue("walk")},
                                        {"samplers", ArrayOf({LinearSampler(walk_times, walk_upper),
                                                              LinearSampler(walk_times, walk_lower)})},
                                        {"channels", ArrayOf({RotationChannel(0, 2), RotationChannel(1, 1)})}})})},
  });
  return parts.Finish(std::move(root));
}

GltfModel TexturedBoxModel() {
  ModelParts parts;
  // Each face: its normal and two axes across it, corners counter-clockwise
  // seen from outside.
  const float faces[6][9] = {{0, 0, 1, 1, 0, 0, 0, 1, 0},   {0, 0, -1, -1, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 0, -1, 0, 1, 0},
                             {-1, 0, 0, 0, 0, 1, 0, 1, 0},  {0, 1, 0, 1, 0, 0, 0, 0, -1},  {0, -1, 0, 1, 0, 0, 0, 0, 1}};
  std::vector<float> positions, normals, uvs;
  std::vector<int> indices;
  for (const auto& f : faces) {
    const int base = static_cast<int>(positions.size() / 3);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
      for (int k = 0; k < 3; ++k) positions.push_back(0.5f * (f[k] + c[0] * f[3 + k] + c[1] * f[6 + k]));
      normals.insert(normals.end(), {f[0], f[1], f[2]});
      uvs.insert(uvs.end(), {(c[0] + 1) / 2, (1 - c[1]) / 2});
    }
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  const int position = parts.AddFloats(positions, "VEC3", 3, true);
  const int normal = parts.AddFloats(normals, "VEC3", 3);
  const int uv = parts.AddFloats(uvs, "VEC2", 2);
  const int index = parts.AddIntegers(indices, "SCALAR", 1, 5123);
  const int picture = parts.AddView(BoxCheckerPng());
  JsonValue root = ObjectOf({
      {"scene", NumberValue(0)},
      {"scenes", ArrayOf({ObjectOf({{"nodes", NumbersOf({0})}})})},
      {"nodes", ArrayOf({ObjectOf({{"name", StringValue("box")}, {"mesh", NumberValue(0)}})})},
      {"meshes", ArrayOf({ObjectOf({{"name", StringValue("box")},
                                    {"primitives", ArrayOf({ObjectOf({{"attributes", ObjectOf({{"POSITION", NumberValue(position)},
                                                                                               {"NORMAL", NumberValue(normal)},
                                                                                               {"TEXCOORD_0", NumberValue(uv)}})},
                                                                      {"indices", NumberValue(index)},
                                                                      {"material", NumberValue(0)}})})}})})},
      {"materials", ArrayOf({ObjectOf({{"name", StringValue("checker")},
                                       {"pbrMetallicRoughness", ObjectOf({{"baseColorTexture", ObjectOf({{"index", NumberValue(0)}})},
                                                                          {"metallicFactor", NumberValue(0)},
                                                                          {"roughnessFactor", NumberValue(0.9)}})}})})},
      {"images", ArrayOf({ObjectOf({{"bufferView", NumberValue(picture)}, {"mimeType", StringValue("image/png")}})})},
      {"samplers", ArrayOf({ObjectOf({{"wrapS", NumberValue(10497)}, {"wrapT", NumberValue(10497)}})})},
      {"textures", ArrayOf({ObjectOf({{"sampler", NumberValue(0)}, {"source", NumberValue(0)}})})},
  });
  return parts.Finish(std::move(root));
}

GltfModel TriangleModel() {
  GltfModel model;
  Bytes bin;
  const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  for (const float f : positions) PutF32(&bin, f);                 // 0..35
  for (const std::uint8_t b : {0, 0, 1, 0, 2, 0}) bin.push_back(b);  // 36..41: indices
  bin.push_back(0);
  bin.push_back(0);  // 42..43: padding
  for (const std::uint8_t b : {0, 128, 255, 255}) bin.push_back(b);  // 44..47: colour
  model.buffers.push_back(bin);
  const double size = static_cast<double>(bin.size());
  model.root = ObjectOf({
      {"asset", ObjectOf({{"version", StringValue("2.0")}})},
      {"buffers", ArrayOf({ObjectOf({{"byteLength", NumberValue(size)}})})},
      {"bufferViews", ArrayOf({ObjectOf({{"buffer", NumberValue(0)}, {"byteLength", NumberValue(36)}}),
                               ObjectOf({{"buffer", NumberValue(0)},
                                         {"byteOffset", NumberValue(36)},
                                         {"byteLength", NumberValue(6)}}),
                               ObjectOf({{"buffer", NumberValue(0)},
                                         {"byteOffset", NumberValue(44)},
                                         {"byteLength", NumberValue(4)}})})},
      {"accessors",
       ArrayOf({ObjectOf({{"bufferView", NumberValue(0)},
                          {"componentType", NumberValue(5126)},
                          {"count", NumberValue(3)},
                          {"type", StringValue("VEC3")},
                          {"min", ArrayOf({NumberValue(0), NumberValue(0), NumberValue(0)})},
                          {"max", ArrayOf({NumberValue(1), NumberValue(1), NumberValue(0)})}}),
                ObjectOf({{"bufferView", NumberValue(1)},
                          {"componentType", NumberValue(5123)},
                          {"count", NumberValue(3)},
                          {"type", StringValue("SCALAR")}}),
                ObjectOf({{"bufferView", NumberValue(2)},
                          {"componentType", NumberValue(5121)},
                          {"normalized", BoolValue(true)},
                          {"count", NumberValue(1)},
                          {"type", StringValue("VEC4")}})})},
  });
  return model;
}

}  // namespace torvex_test
