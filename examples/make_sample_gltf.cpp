// Writes the sample game's glTF models into the folder given as the only
// argument (sample/model/hill3d/ in the repository), from the models of the
// test writer: the skinned strip with its "idle" and "walk" clips
// (strip.glb), the textured box with its picture beside it (box.gltf and
// box.png) and the same box as one GLB file (box.glb). Build the target
// torvex_sample_gltf_writer and run it again after changing the models;
// the files are committed.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/gltf_writer.h"

namespace {

bool WriteSampleFile(const std::string& path, const torvex_test::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

torvex_test::Bytes SampleTextBytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <model folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  using namespace torvex_test;
  const GltfModel box = TexturedBoxModel();
  // The text form names its picture as a file beside it.
  GltfModel box_text = box;
  torvex::JsonValue& image = box_text.root.members["images"].elements.at(0);
  image.members.clear();
  image.members["uri"].kind = torvex::JsonKind::String;
  image.members["uri"].text = "box.png";
  bool ok = WriteSampleFile(folder + "/strip.glb", WriteGlbModel(SkinnedStripModel()));
  ok &= WriteSampleFile(folder + "/box.gltf", SampleTextBytes(WriteEmbeddedGltf(box_text)));
  ok &= WriteSampleFile(folder + "/box.png", BoxCheckerPng());
  ok &= WriteSampleFile(folder + "/box.glb", WriteGlbModel(box));
  if (!ok) {
    std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
