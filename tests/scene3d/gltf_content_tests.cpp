// What the glTF reader makes of a model's content: triangle primitives
// (attributes converted and repaired, normals and tangents filled in),
// materials, the node tree and its scene roots, skins, and animation clips
// sampled at given times.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/scene3d/gltf_reader.h"
#include "tools/gltf_writer.h"

namespace torvex::testing {
namespace {

// Accessors over one data-URI buffer, each in a view of its own; the test
// writes the rest of the document.
class AccessorSet {
 public:
  int Floats(const std::vector<float>& values, const char* type) {
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return Add(bytes, 5126, type, values.size() / Components(type));
  }
  int U16(const std::vector<int>& values, const char* type) {
    std::vector<std::uint8_t> bytes;
    for (const int v : values) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    return Add(bytes, 5123, type, values.size() / Components(type));
  }
  // The document: the buffer, views and accessors, then `rest` (members
  // after a comma, or nothing).
  std::string Json(const std::string& rest) const {
    return R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)" + std::to_string(m_bin.size()) + R"(,"uri":")" +
           torvex_test::DataUri(m_bin) + R"("}],"bufferViews":[)" + m_views + R"(],"accessors":[)" + m_accessors + "]" +
           (rest.empty() ? "" : "," + rest) + "}";
  }

 private:
  static std::size_t Components(const std::string& type) {
    return type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : type == "VEC4" ? 4 : 16;
  }
  int Add(const std::vector<std::uint8_t>& bytes, int component_type, const char* type, std::size_t count) {
    while (m_bin.size() % 4) m_bin.push_back(0);
    const std::string sep = m_count == 0 ? "" : ",";
    m_views += sep + R"({"buffer":0,"byteOffset":)" + std::to_string(m_bin.size()) + R"(,"byteLength":)" +
               std::to_string(bytes.size()) + "}";
    m_accessors += sep + R"({"bufferView":)" + std::to_string(m_count) + R"(,"componentType":)" +
                   std::to_string(component_type) + R"(,"type":")" + type + R"(","count":)" + std::to_string(count) + "}";
    m_bin.insert(m_bin.end(), bytes.begin(), bytes.end());
    return m_count++;
  }
  std::vector<std::uint8_t> m_bin;
  std::string m_views, m_accessors;
  int m_count = 0;
};

struct ReadResult {
  bool ok = false;
  std::string error;
  GltfDocument doc;
};

ReadResult ReadJson(const std::string& json) {
  ReadResult out;
  out.doc.nodes.resize(7);  // a failed read must leave this as it was
  GltfReader reader;
  out.ok = reader.Parse(std::vector<std::uint8_t>(json.begin(), json.end()), "", nullptr, &out.doc);
  out.error = reader.error;
  return out;
}

std::string MeshOf(const std::string& primitives) { return R"("meshes":[{"primitives":[)" + primitives + "]}]"; }

vk3d::Quaternion AboutZ(float degrees) {
  const float half = degrees * 3.14159265f / 360.0f;
  return {0, 0, std::sin(half), std::cos(half)};
}

TEST(GltfPrimitives, UnreadablePositionsFailTheWholeLoad) {
  AccessorSet set;
  const int flat = set.Floats({0, 0, 1, 0, 0, 1}, "VEC2");
  const int three = set.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int pair = set.U16({0, 1, 2, 0}, "VEC2");
  const std::string good = R"({"attributes":{"POSITION":)" + std::to_string(three) + "}}";
  const struct {
    std::string primitive;
    const char* error;
  } cases[] = {
      {R"({"attributes":{"POSITION":)" + std::to_string(flat) + "}}", "POSITION が VEC3 でない"},
      {R"({"attributes":{"NORMAL":)" + std::to_string(three) + "}}", "primitive に POSITION が無い"},
      {R"({"attributes":{"POSITION":-1}})", "primitive に POSITION が無い"},
      {R"({"attributes":{"POSITION":"0"}})", "primitive に POSITION が無い"},
      {R"({"attributes":{"POSITION":9}})", "accessor が無い"},
      {R"({"attributes":{"POSITION":)" + std::to_string(three) + R"(},"indices":)" + std::to_string(pair) + "}",
       "indices が SCALAR でない"},
  };
  for (const auto& c : cases) {
    // The bad primitive comes after a good one: nothing of the model is kept.
    const ReadResult r = ReadJson(set.Json(MeshOf(good + "," + c.primitive)));
    EXPECT_FALSE(r.ok) << c.primitive;
    EXPECT_EQ(r.error, c.error) << c.primitive;
    EXPECT_EQ(r.doc.nodes.size(), 7u) << c.primitive;
    EXPECT_TRUE(r.doc.meshes.empty()) << c.primitive;
  }
}

TEST(GltfPrimitives, AttributesAreConvertedAndRepaired) {
  AccessorSet set;
  // A triangle in the z = 0 plane, its uv mirrored (u runs against x).
  const int position = set.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int short_normal = set.Floats({1, 0, 0, 1, 0, 0}, "VEC3");
  const int mirrored_uv = set.Floats({1, 0, 0, 0, 1, 1}, "VEC2");
  const int colour = set.Floats({1.5f, -0.2f, 0.5f, 1, 0, 0, 0, 0, NAN, 1, 1, 1}, "VEC4");
  const int joints = set.Floats({65535, 70000, -1, 65534, 1, 2, 3, 4, 0, 0, 0, 0}, "VEC4");
  const int weights = set.Floats({2, 2, 0, 0, 0, 0, 0, 0, 1, 3, 0, 0}, "VEC4");
  const int indices = set.U16({0, 1, 2, 3, 1, 2, 0}, "SCALAR");  // 3 is the vertex count
  const int colour3 = set.Floats({1, 0, 0, 0, 1, 0, 0, 0, 1}, "VEC3");
  const std::string first = R"({"attributes":{"POSITION":)" + std::to_string(position) + R"(,"NORMAL":)" +
                            std::to_string(short_normal) + R"(,"TEXCOORD_0":)" + std::to_string(mirrored_uv) +
                            R"(,"COLOR_0":)" + std::to_string(colour) + R"(,"JOINTS_0":)" + std::to_string(joints) +
                            R"(,"WEIGHTS_0":)" + std::to_string(weights) + R"(},"indices":)" + std::to_string(indices) +
                            R"(,"material":2})";
  // No uv, a three-component colour, lines in between and a mode given as text.
  const std::string second = R"({"attributes":{"POSITION":)" + std::to_string(position) + R"(,"COLOR_0":)" +
                             std::to_string(colour3) + R"(},"mode":"4"})";
  const std::string lines = R"({"attributes":{"POSITION":)" + std::to_string(position) + R"(},"mode":1})";
  const ReadResult r = ReadJson(set.Json(MeshOf(first + "," + lines + "," + second)));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.doc.meshes.size(), 1u);
  ASSERT_EQ(r.doc.meshes[0].primitives.size(), 2u) << "the lines are left out";
  const GltfPrimitive& p = r.doc.meshes[0].primitives[0];
  EXPECT_EQ(p.material, 2);
  EXPECT_EQ(p.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 1, 2}));
  ASSERT_EQ(p.vertices.size(), 3u);
  const vk3d::Vertex3D& v = p.vertices[0];
  // The short normal list is ignored: the face's own normal.
  EXPECT_EQ(std::vector<float>(v.normal, v.normal + 3), (std::vector<float>{0, 0, 1}));
  EXPECT_EQ(std::vector<int>(v.color, v.color + 4), (std::vector<int>{255, 0, 128, 255}));
  EXPECT_EQ(p.vertices[2].color[0], 0) << "NaN";
  EXPECT_EQ(std::vector<int>(v.joints, v.joints + 4), (std::vector<int>{0, 0, 0, 65534}));
  EXPECT_EQ(std::vector<int>(p.vertices[1].joints, p.vertices[1].joints + 4), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(std::vector<float>(v.weights, v.weights + 4), (std::vector<float>{0.5f, 0.5f, 0, 0}));
  EXPECT_EQ(std::vector<float>(p.vertices[1].weights, p.vertices[1].weights + 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(std::vector<float>(p.vertices[2].weights, p.vertices[2].weights + 4),
            (std::vector<float>{0.25f, 0.75f, 0, 0}));
  for (const vk3d::Vertex3D& mirrored : p.vertices) {
    EXPECT_EQ(std::vector<float>(mirrored.tangent, mirrored.tangent + 4), (std::vector<float>{-1, 0, 0, -1}));
  }
  EXPECT_EQ(std::vector<float>(p.boundsMax, p.boundsMax + 3), (std::vector<float>{1, 1, 0}));

  const GltfPrimitive& plain = r.doc.meshes[0].primitives[1];
  EXPECT_EQ(plain.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(std::vector<float>(plain.vertices[1].tangent, plain.vertices[1].tangent + 4),
            (std::vector<float>{1, 0, 0, 1}));
  EXPECT_EQ(std::vector<int>(plain.vertices[1].color, plain.vertices[1].color + 4), (std::vector<int>{0, 255, 0, 255}));
}

TEST(GltfPrimitives, NormalsAndTangentsFromTheTriangles) {
  vk3d::MeshData3D mesh;
  mesh.vertices.resize(5);
  const float positions[5][3] = {{0, 0, 0}, {2, 0, 0}, {0, 0, -2}, {0, 0, 0}, {9, 9, 9}};
  const float uvs[5][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {0, 0}};
  for (int i = 0; i < 5; ++i) {
    std::copy_n(positions[i], 3, mesh.vertices[i].position);
    std::copy_n(uvs[i], 2, mesh.vertices[i].uv);
  }
  // A triangle facing up, a degenerate one (vertex 3 on vertex 0) and a
  // triple naming a vertex past the end; vertex 4 is in none.
  mesh.indices = {0, 1, 2, 0, 3, 0, 1, 2, 7};
  mesh.ComputeNormals();
  mesh.ComputeTangents();
  for (int i : {0, 1, 2}) {
    EXPECT_EQ(std::vector<float>(mesh.vertices[i].normal, mesh.vertices[i].normal + 3), (std::vector<float>{0, 1, 0}));
    // u along +x, v along -z: right-handed about the up normal.
    EXPECT_EQ(std::vector<float>(mesh.vertices[i].tangent, mesh.vertices[i].tangent + 4),
              (std::vector<float>{1, 0, 0, 1}));
  }
  EXPECT_EQ(std::vector<float>(mesh.vertices[4].normal, mesh.vertices[4].normal + 3), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(std::vector<float>(mesh.vertices[3].tangent, mesh.vertices[3].tangent + 4), (std::vector<float>{1, 0, 0, 1}));
}

TEST(GltfMaterials, FactorsTexturesAndModes) {
  const std::string json = R"({"asset":{"version":"2.0"},"materials":[)"
                           R"({"name":"bare"},)"
                           R"({"pbrMetallicRoughness":{}},)"
                           R"({"emissiveFactor":[1,0.5,0],"extensions":{"KHR_materials_emissive_strength":{"emissiveStrength":4}}},)"
                           R"({"alphaMode":"mask","pbrMetallicRoughness":{"baseColorFactor":[0.5,0.5,0.5]}},)"
                           R"({"alphaMode":"MASK","alphaCutoff":0.3,"doubleSided":true,"extensions":{"KHR_materials_unlit":{}}},)"
                           R"({"alphaMode":"BLEND","pbrMetallicRoughness":{"metallicRoughnessTexture":{"index":2},)"
                           R"("baseColorTexture":{"index":1,"texCoord":1},"baseColorFactor":[0.1,"x",0.3,0.4]},)"
                           R"("occlusionTexture":{"index":5,"strength":0.5},"normalTexture":{"index":3,"scale":2}},)"
                           R"({"pbrMetallicRoughness":{"metallicRoughnessTexture":{"index":2}},"occlusionTexture":{"index":-1}})"
                           R"(]})";
  const ReadResult r = ReadJson(json);
  ASSERT_TRUE(r.ok) << r.error;
  const std::vector<GltfMaterial>& m = r.doc.materials;
  ASSERT_EQ(m.size(), 7u);
  EXPECT_EQ(m[0].name, "bare");
  EXPECT_EQ(m[0].metallic, 0.0f);
  EXPECT_EQ(m[0].roughness, 0.8f);
  EXPECT_EQ(m[1].metallic, 1.0f);
  EXPECT_EQ(m[1].roughness, 1.0f);
  EXPECT_EQ(std::vector<float>(m[2].emissive, m[2].emissive + 3), (std::vector<float>{4, 2, 0}));
  EXPECT_EQ(m[3].alphaMode, 0) << "lower-case mask";
  EXPECT_EQ(std::vector<float>(m[3].baseColor, m[3].baseColor + 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(m[4].alphaMode, 1);
  EXPECT_EQ(m[4].alphaCutoff, 0.3f);
  EXPECT_TRUE(m[4].doubleSided);
  EXPECT_TRUE(m[4].unlit);
  EXPECT_EQ(m[5].alphaMode, 2);
  EXPECT_EQ(std::vector<float>(m[5].baseColor, m[5].baseColor + 4), (std::vector<float>{0.1f, 1, 0.3f, 0.4f}));
  EXPECT_EQ(m[5].baseColorTextureIndex, 1);
  EXPECT_EQ(m[5].baseColorTexCoord, 1);
  EXPECT_EQ(m[5].occlusionRoughnessMetallicTextureIndex, 5) << "occlusion wins";
  EXPECT_EQ(m[5].occlusionStrength, 0.5f);
  EXPECT_EQ(m[5].normalTextureIndex, 3);
  EXPECT_EQ(m[5].normalScale, 2.0f);
  EXPECT_EQ(m[5].emissiveTextureIndex, -1);
  EXPECT_EQ(m[6].occlusionRoughnessMetallicTextureIndex, 2);
  EXPECT_EQ(m[5].baseColorTexture, 0) << "renderer ids come with the upload";
}

TEST(GltfNodes, TransformsParentsAndSceneRoots) {
  // Node 1: a matrix mirrored in x, turned 90 degrees about z and moved;
  // node 2: a 15-element matrix, so its TRS keys count.
  const std::string json =
      R"({"asset":{"version":"2.0"},"scene":3,"scenes":[{"nodes":[0]},{"nodes":[1]}],"nodes":[)"
      R"({"name":"a","children":[1,2,0,9,"2"]},)"
      R"({"matrix":[0,-2,0,0, -3,0,0,0, 0,0,4,0, 5,6,7,1]},)"
      R"({"matrix":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0],"translation":[1,2,3],"scale":[2,2,2],"rotation":[0,0,1,1]},)"
      R"({"children":[2],"mesh":0}]})";
  const ReadResult r = ReadJson(json);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.doc.nodes.size(), 4u);
  EXPECT_EQ(r.doc.nodes[0].children, (std::vector<std::int32_t>{1, 2, 0}));
  EXPECT_EQ(r.doc.nodes[0].parent, -1) << "listing itself";
  EXPECT_EQ(r.doc.nodes[2].parent, 0) << "the first claimant";
  EXPECT_EQ(r.doc.sceneRoots, (std::vector<std::int32_t>{0, 3})) << "scene 3 of 2: every parentless node";

  const vk3d::NodeTransform& mirrored = r.doc.nodes[1].local;
  EXPECT_EQ(std::vector<float>(mirrored.translation, mirrored.translation + 3), (std::vector<float>{5, 6, 7}));
  EXPECT_NEAR(mirrored.scale[0], -2, 1e-6);
  EXPECT_NEAR(mirrored.scale[1], 3, 1e-6);
  EXPECT_NEAR(mirrored.scale[2], 4, 1e-6);
  // Put together again it is the matrix it came from.
  const vk3d::Matrix4 again = vk3d::ComposeTrs(mirrored.translation, mirrored.rotation, mirrored.scale);
  const float expected[16] = {0, -2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(again.m[k], expected[k], 1e-5) << k;

  const vk3d::NodeTransform& keys = r.doc.nodes[2].local;
  EXPECT_EQ(std::vector<float>(keys.translation, keys.translation + 3), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(keys.rotation.z, 1.0f) << "kept as written";
  EXPECT_EQ(keys.rotation.w, 1.0f);

  // Node 2 sits under node 0 (the identity) on the first path that reaches it.
  std::vector<vk3d::Matrix4> global;
  r.doc.ComputeGlobalMatrices(nullptr, &global);
  ASSERT_EQ(global.size(), 4u);
  EXPECT_EQ(global[2].At(0, 3), 1.0f);
  EXPECT_NEAR(global[2].At(1, 0), 2.0f, 1e-5) << "turned 90 degrees, scaled 2";
  // Given poses replace the nodes' own.
  std::vector<vk3d::NodeTransform> pose(4);
  pose[0].translation[1] = 10;
  r.doc.ComputeGlobalMatrices(&pose, &global);
  EXPECT_EQ(global[2].At(1, 3), 10.0f);
}

TEST(GltfSkins, JointsInverseBindsAndSkinnedBounds) {
  AccessorSet set;
  const int positions = set.Floats({-1, 0, -1, 1, 2, 1, 0, 1, 0}, "VEC3");
  const int not_matrices = set.Floats({1, 0, 0, 0}, "VEC4");
  std::string nodes;
  for (int i = 0; i < 10; ++i) nodes += std::string(i ? "," : "") + R"({"translation":[)" + std::to_string(i) + ",0,0]}";
  const std::string mesh = MeshOf(R"({"attributes":{"POSITION":)" + std::to_string(positions) + "}}");
  const std::string skinned_node = R"({"mesh":0,"skin":0,"translation":[50,50,50],"scale":[3,3,3]})";
  const ReadResult r = ReadJson(set.Json(mesh + R"(,"nodes":[)" + skinned_node + "," + nodes +
                                         R"(],"skins":[{"joints":[4,-1,11,"x",9],"skeleton":1}])"));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.doc.skins.size(), 1u);
  EXPECT_EQ(r.doc.skins[0].joints, (std::vector<std::int32_t>{4, 9}));
  EXPECT_EQ(r.doc.skins[0].skeleton, 1);
  ASSERT_EQ(r.doc.skins[0].inverseBindMatrices.size(), 2u);
  EXPECT_EQ(r.doc.skins[0].inverseBindMatrices[1].m, vk3d::Matrix4::Identity().m);
  EXPECT_EQ(std::vector<float>(r.doc.boundsMin, r.doc.boundsMin + 3), (std::vector<float>{-1, 0, -1}));
  EXPECT_EQ(std::vector<float>(r.doc.boundsMax, r.doc.boundsMax + 3), (std::vector<float>{1, 2, 1}));

  const ReadResult bad = ReadJson(
      set.Json(mesh + R"(,"nodes":[)" + skinned_node + R"(],"skins":[{"joints":[0],"inverseBindMatrices":)" +
               std::to_string(not_matrices) + "}]"));
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.error, "inverseBindMatrices が MAT4 でない");
  EXPECT_EQ(bad.doc.nodes.size(), 7u);
}

TEST(GltfClips, DurationsWrapAndInterpolation) {
  AccessorSet set;
  const int t2 = set.Floats({0, 1, 2}, "SCALAR");
  const int t15 = set.Floats({0, 1.5f}, "SCALAR");
  const int moves = set.Floats({0, 0, 0, 1, 0, 0, 2, 0, 0}, "VEC3");
  const int sizes = set.Floats({1, 1, 1, 3, 3, 3}, "VEC3");
  const vk3d::Quaternion q = AboutZ(40);
  const int spins = set.Floats({q.x, q.y, q.z, q.w, -q.x, -q.y, -q.z, -q.w, q.x, q.y, q.z, q.w}, "VEC4");
  std::vector<float> cubic(27, 0.0f);
  for (int key = 0; key < 3; ++key) cubic[9 * key + 3 + 1] = static_cast<float>(key);  // values y = 0, 1, 2
  const int spline = set.Floats(cubic, "VEC3");
  const int spline_short = set.Floats(std::vector<float>(cubic.begin(), cubic.end() - 3), "VEC3");
  const auto sampler = [](int input, int output, const char* interpolation) {
    return R"({"input":)" + std::to_string(input) + R"(,"output":)" + std::to_string(output) +
           R"(,"interpolation":")" + interpolation + R"("})";
  };
  const auto channel = [](int sampler_index, int node, const char* path) {
    return R"({"sampler":)" + std::to_string(sampler_index) + R"(,"target":{"node":)" + std::to_string(node) +
           R"(,"path":")" + path + R"("}})";
  };
  const std::string clips =
      R"("nodes":[{},{},{},{"translation":[7,7,7]}],"animations":[)"
      // 0: linear moves (to 2 s) and sizes (to 1.5 s); a capitalised path
      // and a bad node are dropped; the weights change nothing.
      R"({"name":"walk","samplers":[)" + sampler(t2, moves, "LINEAR") + "," + sampler(t15, sizes, "LINEAR") +
      R"(],"channels":[)" + channel(0, 0, "translation") + "," + channel(1, 0, "scale") + "," +
      channel(0, 3, "Translation") + "," + channel(0, 9, "translation") + "," + channel(5, 0, "translation") + "," +
      channel(0, 3, "weights") + "]},"
      // 1: the same moves stepping, rotations q, -q, q, and cubic splines
      // of 27 values (node 2) and 24 (node 3: skipped).
      R"({"samplers":[)" + sampler(t2, moves, "STEP") + "," + sampler(t2, spins, "LINEAR") + "," +
      sampler(t2, spline, "CUBICSPLINE") + "," + sampler(t2, spline_short, "CUBICSPLINE") + "," +
      sampler(99, moves, "LINEAR") + R"(],"channels":[)" + channel(0, 0, "translation") + "," +
      channel(1, 1, "rotation") + "," + channel(2, 2, "translation") + "," + channel(3, 3, "translation") + "," +
      channel(4, 3, "scale") + "]}]";
  const ReadResult r = ReadJson(set.Json(clips));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.doc.animations.size(), 2u);
  const GltfAnimation& walk = r.doc.animations[0];
  const GltfAnimation& other = r.doc.animations[1];
  EXPECT_EQ(walk.channels.size(), 3u);
  EXPECT_EQ(other.name, "anim1");
  EXPECT_EQ(walk.duration, 2.0f);
  EXPECT_TRUE(other.samplers[4].times.empty()) << "unreadable input";

  const auto translation_at = [&](const GltfAnimation& clip, float time, bool loop, int node) {
    std::vector<vk3d::NodeTransform> pose(r.doc.nodes.size());
    for (std::size_t i = 0; i < pose.size(); ++i) pose[i] = r.doc.nodes[i].local;
    clip.Sample(time, loop, pose);
    const vk3d::NodeTransform& t = pose[static_cast<std::size_t>(node)];
    return std::vector<float>{t.translation[0], t.translation[1], t.translation[2], t.scale[0]};
  };
  const struct {
    const GltfAnimation* clip;
    float time;
    bool loop;
    int node;
    std::vector<float> expected;  // translation x, y, z and scale x
  } cases[] = {
      {&walk, 0.5f, false, 0, {0.5f, 0, 0, 1 + 2.0f / 3.0f}},
      {&walk, 5.0f, true, 0, {1, 0, 0, 1 + 4.0f / 3.0f}},   // at 1.0 s
      {&walk, -1.0f, true, 0, {1, 0, 0, 1 + 4.0f / 3.0f}},  // at 1.0 s
      {&walk, 5.0f, false, 0, {2, 0, 0, 3}},    // held at 2.0 s
      {&walk, -1.0f, false, 0, {0, 0, 0, 1}},   // held at 0
      {&walk, 1.0f, false, 3, {7, 7, 7, 1}},    // dropped and weight channels
      {&other, 0.99f, false, 0, {0, 0, 0, 1}},  // step
      {&other, 1.0f, false, 0, {1, 0, 0, 1}},
      {&other, 2.5f, false, 0, {2, 0, 0, 1}},
      {&other, 0.5f, false, 2, {0, 0.5f, 0, 1}},  // spline without tangents
      {&other, 1.0f, false, 3, {7, 7, 7, 1}},     // 24 values: skipped
  };
  for (const auto& c : cases) {
    const std::vector<float> got = translation_at(*c.clip, c.time, c.loop, c.node);
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_NEAR(got[k], c.expected[k], 1e-5) << "time " << c.time << " node " << c.node << " component " << k;
    }
  }
  // Keys q and -q are one rotation: q throughout.
  for (const float time : {0.0f, 0.3f, 1.0f, 1.7f}) {
    std::vector<vk3d::NodeTransform> pose(4);
    other.Sample(time, false, pose);
    const vk3d::Quaternion& got = pose[1].rotation;
    const float sign = got.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(sign * got.z, q.z, 1e-5) << time;
    EXPECT_NEAR(sign * got.w, q.w, 1e-5) << time;
  }
}

TEST(GltfWriterModels, StripAndBoxReadAsWritten) {
  const torvex_test::GltfModel strip = torvex_test::SkinnedStripModel();
  const torvex_test::GltfModel box = torvex_test::TexturedBoxModel();
  const ReadResult s = ReadJson(torvex_test::WriteEmbeddedGltf(strip));
  ASSERT_TRUE(s.ok) << s.error;
  ASSERT_EQ(s.doc.animations.size(), 2u);
  EXPECT_EQ(s.doc.animations[0].name, "idle");
  EXPECT_EQ(s.doc.animations[1].name, "walk");
  EXPECT_EQ(s.doc.animations[1].duration, 1.0f);
  ASSERT_EQ(s.doc.skins.size(), 1u);
  EXPECT_EQ(s.doc.skins[0].joints, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(s.doc.skins[0].inverseBindMatrices[1].At(1, 3), -1.0f);
  ASSERT_EQ(s.doc.materials.size(), 1u);
  EXPECT_TRUE(s.doc.materials[0].doubleSided);
  const GltfPrimitive& strip_mesh = s.doc.meshes.at(0).primitives.at(0);
  EXPECT_EQ(strip_mesh.vertices.size(), 6u);
  EXPECT_EQ(strip_mesh.vertices[2].joints[1], 1);
  EXPECT_EQ(strip_mesh.vertices[2].weights[1], 0.5f);
  EXPECT_EQ(std::vector<float>(s.doc.boundsMax, s.doc.boundsMax + 3),
            (std::vector<float>{torvex_test::kStripHalfWidth, 2, 0}));
  // A quarter second into "walk" the upper bone is turned 30 degrees.
  std::vector<vk3d::NodeTransform> pose(3);
  for (std::size_t i = 0; i < 3; ++i) pose[i] = s.doc.nodes[i].local;
  s.doc.animations[1].Sample(0.25f, true, pose);
  EXPECT_NEAR(pose[2].rotation.z, AboutZ(30).z, 1e-5);
  EXPECT_NEAR(pose[1].rotation.z, AboutZ(-15).z, 1e-5);

  const ReadResult b = ReadJson(torvex_test::WriteEmbeddedGltf(box));
  ASSERT_TRUE(b.ok) << b.error;
  const GltfPrimitive& cube = b.doc.meshes.at(0).primitives.at(0);
  EXPECT_EQ(cube.vertices.size(), 24u);
  EXPECT_EQ(cube.indices.size(), 36u);
  EXPECT_EQ(b.doc.materials.at(0).baseColorTextureIndex, 0);
  ASSERT_EQ(b.doc.images.size(), 1u);
  EXPECT_EQ(b.doc.images[0].bytes, torvex_test::BoxCheckerPng());
  EXPECT_EQ(std::vector<float>(b.doc.boundsMin, b.doc.boundsMin + 3), (std::vector<float>{-0.5f, -0.5f, -0.5f}));
  // Every face points out of the box, its triangles wound to face the same way.
  for (std::size_t i = 0; i < cube.indices.size(); i += 3) {
    const float* p0 = cube.vertices[cube.indices[i]].position;
    const float* p1 = cube.vertices[cube.indices[i + 1]].position;
    const float* p2 = cube.vertices[cube.indices[i + 2]].position;
    const float* n = cube.vertices[cube.indices[i]].normal;
    const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    EXPECT_GT(cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2], 0) << "triangle " << i / 3;
    EXPECT_GT(p0[0] * n[0] + p0[1] * n[1] + p0[2] * n[2], 0) << "triangle " << i / 3;
  }
}

}  // namespace
}  // namespace torvex::testing
