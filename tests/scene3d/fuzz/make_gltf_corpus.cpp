// Writes the seed corpus of the glTF fuzz target into the folder given as
// the only argument: the selector byte the target reads first, then a JSON
// text, a glTF file or a GLB container made by the test writer.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/gltf_writer.h"

namespace {

// Writes one seed per call, a selector byte followed by the body, and main calls it for a fixed
// list of small documents. The selectors 0, 1 and 2 match the remainders by which the fuzz target
// picks the JSON reader, a glTF file or a GLB container. Bodies are either literal JSON or models
// from the test writer, some of them altered first. main gathers the results in one flag and
// returns 2 for a wrong argument count, 1 if a write failed and 0 otherwise.
bool WriteSeed(const std::string& folder, const std::string& name, std::uint8_t selector, const std::string& body) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.put(static_cast<char>(selector));
  out.write(body.data(), static_cast<std::streamsize>(body.size()));
  // The stream's fail state sticks, so a file that could not be opened is reported here as well as
  // a failed put or write.
  return static_cast<bool>(out);
}

std::string TextOf(const torvex_test::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  using namespace torvex_test;
  const GltfModel triangle = TriangleModel();
  bool ok = true;
  // The &= evaluates its right side in any case, so one failed seed does not keep the later ones
  // from being written.
  ok &= WriteSeed(folder, "json_values", 0, R"({"a":[1,-2.5e3,true,null,"\u00e9\ud83d\ude00"],"b":{}})");
  ok &= WriteSeed(folder, "json_nested", 0, std::string(40, '[') + std::string(40, ']'));
  ok &= WriteSeed(folder, "gltf_embedded", 1, WriteEmbeddedGltf(triangle));
  // Filled by the writer with the external buffers; they are not written to the corpus folder, so
  // the seed is the JSON alone.
  std::map<std::string, Bytes> files;
  ok &= WriteSeed(folder, "gltf_external", 1, WriteExternalGltf(triangle, "ext", &files));
  // One substituted element of four: view 0 holds a single two-byte index and view 1 the eight
  // bytes of one VEC2 of floats.
  ok &= WriteSeed(folder, "gltf_sparse", 1,
                  R"({"asset":{"version":"2.0"},"buffers":[{"uri":"data:;base64,AwAAAAAAgD8AAABA"}],)"
                  R"("bufferViews":[{"buffer":0,"byteLength":2},{"buffer":0,"byteOffset":4,"byteLength":8}],)"
                  R"("accessors":[{"componentType":5126,"type":"VEC2","count":4,"sparse":{"count":1,)"
                  R"("indices":{"bufferView":0,"componentType":5123},"values":{"bufferView":1}}}],)"
                  R"("images":[{"bufferView":1}],"samplers":[{"wrapS":33071}],"textures":[{"sampler":0,"source":0}]})");
  ok &= WriteSeed(folder, "glb_triangle", 2, TextOf(WriteGlbModel(triangle)));
  GlbOptions odd;
  odd.binFirst = true;
  odd.extraChunk = {1, 2, 3, 4, 5};
  odd.lengthField = 0;
  ok &= WriteSeed(folder, "glb_bin_first", 2, TextOf(WriteGlbModel(triangle, odd)));
  ok &= WriteSeed(folder, "json_escapes", 0, R"(["\uD83Dx","\uDC00","\"\\\/\b\f\n\r\t",1e999,-0.0])");
  // Two accessors interleaved in one view of 32 bytes with a stride of 8: the shorts start at 0,
  // 8, 16 and 24, the bytes at 4, 12 and 20.
  ok &= WriteSeed(folder, "gltf_strided", 1,
                  R"({"asset":{"version":"2"},"buffers":[{"uri":"data:,abcdefghijklmnopqrstuvwxyz012345"}],)"
                  R"("bufferViews":[{"buffer":0,"byteLength":32,"byteStride":8}],)"
                  R"("accessors":[{"bufferView":0,"componentType":5122,"normalized":true,"type":"VEC2","count":4},)"
                  R"({"bufferView":0,"byteOffset":4,"componentType":5121,"type":"VEC4","count":3}]})");
  ok &= WriteSeed(folder, "gltf_images", 1,
                  R"({"asset":{"version":"2.1"},"images":[{"uri":"data:image/png;base64,iVBORw0K"},)"
                  R"({"uri":"tex/a%20b.png"}],"samplers":[{"wrapT":33648}],)"
                  R"("textures":[{"source":1,"sampler":0},{"source":0,"sampler":3}]})");
  // The second buffer entry is a copy of the first without its uri, while the container is given
  // binary data for one buffer.
  GltfModel two = triangle;
  two.root.members["buffers"].elements.push_back(two.root.members["buffers"].elements[0]);
  two.buffers.push_back(triangle.buffers[0]);
  two.root.members["buffers"].elements[1].members.erase("uri");
  ok &= WriteSeed(folder, "glb_two_buffers", 2,
                  TextOf(WriteGlb(WriteJsonText(two.root), triangle.buffers[0])));
  ok &= WriteSeed(folder, "glb_skinned_strip", 2, TextOf(WriteGlbModel(SkinnedStripModel())));
  ok &= WriteSeed(folder, "gltf_skinned_strip", 1, WriteEmbeddedGltf(SkinnedStripModel()));
  ok &= WriteSeed(folder, "glb_textured_box", 2, TextOf(WriteGlbModel(TexturedBoxModel())));
  // The JSON text is 27 characters long, so aligning its chunk to 4 bytes takes one pad byte.
  GlbOptions zero_pad;
  zero_pad.jsonPad = '\0';
  ok &= WriteSeed(folder, "glb_zero_padded", 2, TextOf(WriteGlb(R"({"asset":{"version":"2.0"}})", {}, zero_pad)));
  if (!ok) {
    std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
