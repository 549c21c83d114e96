// Fuzz entry of the 3D scene's readers. The first byte picks one: 0 the
// JSON reader alone, 1 a glTF JSON file, 2 a GLB container (the rest of the
// byte values fall to these by their remainder). A document that reads has
// every accessor read as well, its node matrices computed and each clip
// sampled; one external file beside the model,
// "ext0.bin", holds the input's last 64 bytes, and any other name is not there.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scene3d/gltf_test_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int pick = data[0] % 3;
  std::vector<std::uint8_t> body(data + 1, data + size);
  if (pick == 0) {
    torvex::JsonValue root;
    torvex::JsonParser parser(reinterpret_cast<const char*>(body.data()), body.size());
    const bool ok = parser.Parse(root);
    if (ok != parser.error.empty()) __builtin_trap();  // exactly one message on failure
    return 0;
  }
  if (pick == 2 && (body.size() < 4 || !std::equal(body.begin(), body.begin() + 4, "glTF"))) {
    const std::uint8_t magic[4] = {'g', 'l', 'T', 'F'};
    body.insert(body.begin(), magic, magic + 4);
  }
  std::map<std::string, std::vector<std::uint8_t>> files;
  files["m/ext0.bin"].assign(body.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(body.size(), 64)), body.end());
  files["m/model.gltf"] = body;
  const torvex_test::GltfReadOutcome out = torvex_test::ReadGltfCompletely("m/model.gltf", files);
  if (out.ok != out.error.empty()) __builtin_trap();
  if (!out.ok) return 0;
  // The model's node tree and each clip at a few times, looped and not.
  const torvex::GltfDocument& doc = out.document;
  std::vector<vk3d::Matrix4> global;
  doc.ComputeGlobalMatrices(nullptr, &global);
  if (global.size() != doc.nodes.size()) __builtin_trap();
  std::vector<vk3d::NodeTransform> rest(doc.nodes.size());
  for (std::size_t i = 0; i < rest.size(); ++i) rest[i] = doc.nodes[i].local;
  for (const torvex::GltfAnimation& clip : doc.animations) {
    for (const float time : {-0.5f, 0.0f, 0.37f, clip.duration, clip.duration * 2.5f}) {
      for (const bool loop : {false, true}) {
        std::vector<vk3d::NodeTransform> pose = rest;
        clip.Sample(time, loop, pose);
        doc.ComputeGlobalMatrices(&pose, &global);
      }
    }
  }
  return 0;
}
