#include "tools/gltf_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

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
