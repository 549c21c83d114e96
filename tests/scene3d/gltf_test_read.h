// Reads a glTF or GLB file the way a model load does, and then every
// accessor of it, for the tests and the fuzz target.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/scene3d/gltf_reader.h"

namespace torvex_test {

struct GltfReadOutcome {
  bool ok = false;
  std::string error;
  torvex::GltfDocument document;
  std::vector<std::vector<std::uint8_t>> buffers;  ///< as ReadBuffers left them
  std::vector<std::vector<float>> accessors;       ///< each accessor's floats
  std::vector<std::int32_t> components;
};

/// A file reader that answers the names in `files` only.
inline torvex::GltfFileReader GltfFilesReader(const std::map<std::string, std::vector<std::uint8_t>>& files) {
  return [files](const std::string& path, std::vector<std::uint8_t>& bytes) {
    const auto it = files.find(path);
    if (it == files.end()) return false;
    bytes = it->second;
    return true;
  };
}

/// Reads `path` from `files`, then its buffers and accessors again over the same JSON.
inline GltfReadOutcome ReadGltfCompletely(const std::string& path,
                                          const std::map<std::string, std::vector<std::uint8_t>>& files) {
  GltfReadOutcome out;
  const torvex::GltfFileReader reader = GltfFilesReader(files);
  torvex::GltfReader document_reader;
  if (!document_reader.ReadFile(path, reader, &out.document)) {
    out.error = document_reader.error;
    return out;
  }
  const std::vector<std::uint8_t>& bytes = files.at(path);
  torvex::GltfReader r;
  r.reader = reader;
  const std::size_t slash = path.find_last_of("/\\");
  r.baseDir = slash == std::string::npos ? "" : path.substr(0, slash);
  std::string json(bytes.begin(), bytes.end());
  if (bytes.size() >= 4 && json.compare(0, 4, "glTF") == 0 && !r.ReadGlbHeader(bytes, &json)) {
    out.error = r.error;
    return out;
  }
  torvex::JsonValue root;
  torvex::JsonParser parser(json.data(), json.size());
  if (!parser.Parse(root) || !r.ReadBuffers(root)) {
    out.error = r.error.empty() ? parser.error : r.error;
    return out;
  }
  out.buffers = r.buffers;
  const std::size_t n = root.Find("accessors").Count();
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<float> values;
    std::int32_t comps = 0;
    std::uint64_t count = 0;
    if (!r.ReadAccessor(root, static_cast<std::int32_t>(i), values, comps, count)) {
      out.error = r.error;
      return out;
    }
    out.accessors.push_back(std::move(values));
    out.components.push_back(comps);
  }
  out.ok = true;
  return out;
}

}  // namespace torvex_test
