// What the glTF reader makes of a model's content: triangle primitives
// (attributes converted and repaired, normals and tangents filled in),
// materials, the node tree and its scene roots, skins, and animation clips
// sampled at given times.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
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
  // Appends the floats in the machine's own byte order and returns the new accessor's index. The
  // element count is the number of values divided by the type's components, so a list must fill
  // whole elements: nine floats as VEC3 are three.
  int Floats(const std::vector<float>& values, const char* type) {
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return Add(bytes, 5126, type, values.size() / Components(type));
  }
  // Each value is written low byte first as glTF wants it, and just its lower 16 bits are kept.
  int U16(const std::vector<int>& values, const char* type) {
    std::vector<std::uint8_t> bytes;
    for (const int v : values) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    return Add(bytes, 5123, type, values.size() / Components(type));
  }
  // An accessor and a view of its own as written, each '@' in them the
  // index they get.
  int Raw(const std::string& view, const std::string& accessor) {
    const std::string sep = m_count == 0 ? "" : ",";
    auto placed = [this](std::string text) {
      // Searches from the start again after each replacement. That ends because digits are put in
      // the place of the mark, never another '@'.
      for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@')) {
        text.replace(at, 1, std::to_string(m_count));
      }
      return text;
    };
    m_views += sep + placed(view);
    m_accessors += sep + placed(accessor);
    // One number serves as the index of both the view and the accessor. An accessor that names no
    // view still comes with one, so the two lists stay in step and Add can use the count for both.
    return m_count++;
  }
  // The document: the buffer, views and accessors, then `rest` (members
  // after a comma, or nothing).
  std::string Json(const std::string& rest) const {
    // Reads the pieces without changing them, so one set can be wrapped around many different
    // rests, as the table tests do. The rest must come without a leading comma, since the comma is
    // put in here.
    return R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)" + std::to_string(m_bin.size()) + R"(,"uri":")" +
           torvex_test::DataUri(m_bin) + R"("}],"bufferViews":[)" + m_views + R"(],"accessors":[)" + m_accessors + "]" +
           (rest.empty() ? "" : "," + rest) + "}";
  }

 private:
  // A type outside the four named ones counts as 16, which fits MAT4.
  static std::size_t Components(const std::string& type) {
    return type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : type == "VEC4" ? 4 : 16;
  }
  // Pads the buffer to a multiple of 4 first, so that floats following shorts start aligned: after
  // six bytes of indices the next view begins at 8.
  int Add(const std::vector<std::uint8_t>& bytes, int component_type, const char* type, std::size_t count) {
    while (m_bin.size() % 4) m_bin.push_back(0);
    const std::string sep = m_count == 0 ? "" : ",";
    // The offset is the buffer's size at this moment, so the bytes may be appended only after the
    // view has been written.
    m_views += sep + R"({"buffer":0,"byteOffset":)" + std::to_string(m_bin.size()) + R"(,"byteLength":)" +
               std::to_string(bytes.size()) + "}";
    m_accessors += sep + R"({"bufferView":)" + std::to_string(m_count) + R"(,"componentType":)" +
                   std::to_string(component_type) + R"(,"type":")" + type + R"(","count":)" + std::to_string(count) + "}";
    m_bin.insert(m_bin.end(), bytes.begin(), bytes.end());
    return m_count++;
  }
  std::vector<std::uint8_t> m_bin;
  // Array contents without their brackets, joined by commas as entries arrive.
  std::string m_views, m_accessors;
  int m_count = 0;
};

// Keeps the document on failure too, because several tests check that a failed read has left it
// alone.
struct ReadResult {
  bool ok = false;
  std::string error;
  GltfDocument doc;
};

// Parses a text as a glTF file with an empty path and a null third argument. That is enough here
// because the buffers and images of these documents are data URIs or lie in buffer views.
ReadResult ReadJson(const std::string& json) {
  ReadResult out;
  // The seven default nodes are a marker: a size of 7 afterwards shows that nothing was written,
  // which an empty document could not show.
  out.doc.nodes.resize(7);  // a failed read must leave this as it was
  GltfReader reader;
  out.ok = reader.Parse(std::vector<std::uint8_t>(json.begin(), json.end()), "", nullptr, &out.doc);
  out.error = reader.error;
  return out;
}

// Gives one mesh as a bare member without outer braces, ready for AccessorSet::Json or for more
// members joined by commas. Several primitives are passed as one text with commas between them.
std::string MeshOf(const std::string& primitives) { return R"("meshes":[{"primitives":[)" + primitives + "]}]"; }

vk3d::Quaternion AboutZ(float degrees) {
  // A quaternion holds half the angle, hence 360 where plain radians would divide by 180: 40
  // degrees give z = sin 20 = 0.342 and w = cos 20 = 0.940.
  const float half = degrees * 3.14159265f / 360.0f;
  return {0, 0, std::sin(half), std::cos(half)};
}

// A missing, misplaced or misshapen POSITION stops the load, as do indices of the wrong shape. An
// index of -1 or one written as text counts as no attribute at all, while 9, a proper number
// beyond the three accessors, is reported as a missing accessor.
TEST(GltfPrimitives, UnreadablePositionsFailTheWholeLoad) {
  AccessorSet set;
  const int flat = set.Floats({0, 0, 1, 0, 0, 1}, "VEC2");
  const int three = set.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  // Four shorts read as two VEC2 elements: the accessor itself is valid, so the refusal comes from
  // its use as indices.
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
    // The good primitive was read before the bad one, so an empty mesh list means that results
    // reach the caller's document only after the whole file has been accepted.
    EXPECT_TRUE(r.doc.meshes.empty()) << c.primitive;
  }
}

TEST(GltfPrimitives, AttributesAreConvertedAndRepaired) {
  AccessorSet set;
  // A triangle in the z = 0 plane, its uv mirrored (u runs against x).
  const int position = set.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  // Two normals for three vertices.
  const int short_normal = set.Floats({1, 0, 0, 1, 0, 0}, "VEC3");
  const int mirrored_uv = set.Floats({1, 0, 0, 0, 1, 1}, "VEC2");
  // Covers the conversion to bytes: 1.5 is held at 255, -0.2 at 0, 0.5 * 255 = 127.5 rounds up to
  // 128, and the third vertex starts with a NaN, which has to become 0.
  const int colour = set.Floats({1.5f, -0.2f, 0.5f, 1, 0, 0, 0, 0, NAN, 1, 1, 1}, "VEC4");
  // 65534 is the largest joint that survives; 65535, 70000 and -1 become 0.
  const int joints = set.Floats({65535, 70000, -1, 65534, 1, 2, 3, 4, 0, 0, 0, 0}, "VEC4");
  // Weights are scaled to a sum of 1: 2, 2 becomes 0.5, 0.5 and 1, 3 becomes 0.25, 0.75. The
  // second vertex sums to 0 and has to stay all zero, since there is nothing to divide by.
  const int weights = set.Floats({2, 2, 0, 0, 0, 0, 0, 0, 1, 3, 0, 0}, "VEC4");
  const int indices = set.U16({0, 1, 2, 3, 1, 2, 0}, "SCALAR");  // 3 is the vertex count
  // Without a fourth component the alpha comes out as 255.
  const int colour3 = set.Floats({1, 0, 0, 0, 1, 0, 0, 0, 1}, "VEC3");
  const std::string first = R"({"attributes":{"POSITION":)" + std::to_string(position) + R"(,"NORMAL":)" +
                            std::to_string(short_normal) + R"(,"TEXCOORD_0":)" + std::to_string(mirrored_uv) +
                            R"(,"COLOR_0":)" + std::to_string(colour) + R"(,"JOINTS_0":)" + std::to_string(joints) +
                            R"(,"WEIGHTS_0":)" + std::to_string(weights) + R"(},"indices":)" + std::to_string(indices) +
                            R"(,"material":2})";
  // No uv, a three-component colour, lines in between and a mode given as text.
  const std::string second = R"({"attributes":{"POSITION":)" + std::to_string(position) + R"(,"COLOR_0":)" +
                             std::to_string(colour3) + R"(},"mode":"4"})";
  // Mode 1 is a list of lines. It stands between the two triangle primitives, so the second of
  // these must move up to index 1 in the result. The mode written as the text "4" is not taken as
  // a number and falls back to triangles.
  const std::string lines = R"({"attributes":{"POSITION":)" + std::to_string(position) + R"(},"mode":1})";
  const ReadResult r = ReadJson(set.Json(MeshOf(first + "," + lines + "," + second)));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.doc.meshes.size(), 1u);
  ASSERT_EQ(r.doc.meshes[0].primitives.size(), 2u) << "the lines are left out";
  const GltfPrimitive& p = r.doc.meshes[0].primitives[0];
  EXPECT_EQ(p.material, 2);
  // Seven indices went in. The 3 is past the last vertex and becomes 0, which turns 3, 1, 2 into
  // 0, 1, 2, and the seventh is dropped because it completes no triangle.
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
  // Here u falls as x grows, so the tangent points to -x. The cross product of normal (0, 0, 1)
  // and tangent (-1, 0, 0) is (0, -1, 0), while v grows along +y, which makes the sign in the
  // fourth component -1.
  for (const vk3d::Vertex3D& mirrored : p.vertices) {
    EXPECT_EQ(std::vector<float>(mirrored.tangent, mirrored.tangent + 4), (std::vector<float>{-1, 0, 0, -1}));
  }
  EXPECT_EQ(std::vector<float>(p.boundsMax, p.boundsMax + 3), (std::vector<float>{1, 1, 0}));

  const GltfPrimitive& plain = r.doc.meshes[0].primitives[1];
  EXPECT_EQ(plain.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  // With no uv there is no direction to derive, and the tangent is the default along +x with a
  // positive sign.
  EXPECT_EQ(std::vector<float>(plain.vertices[1].tangent, plain.vertices[1].tangent + 4),
            (std::vector<float>{1, 0, 0, 1}));
  EXPECT_EQ(std::vector<int>(plain.vertices[1].color, plain.vertices[1].color + 4), (std::vector<int>{0, 255, 0, 255}));
}

// Calls the two mesh methods directly, on a mesh no file could bring in this state, since the
// reader repairs indices past the end before they get this far.
TEST(GltfPrimitives, NormalsAndTangentsFromTheTriangles) {
  vk3d::MeshData3D mesh;
  mesh.vertices.resize(5);
  // The edges (2, 0, 0) and (0, 0, -2) of the first triangle have the cross product (0, 4, 0),
  // which is straight up. Vertex 3 lies on vertex 0, so the second triangle has no area and may
  // add nothing to the normals.
  const float positions[5][3] = {{0, 0, 0}, {2, 0, 0}, {0, 0, -2}, {0, 0, 0}, {9, 9, 9}};
  const float uvs[5][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {0, 0}};
  for (int i = 0; i < 5; ++i) {
    std::copy_n(positions[i], 3, mesh.vertices[i].position);
    std::copy_n(uvs[i], 2, mesh.vertices[i].uv);
  }
  // A triangle facing up, a degenerate one (vertex 3 on vertex 0) and a
  // triple naming a vertex past the end; vertex 4 is in none.
  mesh.indices = {0, 1, 2, 0, 3, 0, 1, 2, 7};
  // Normals come first because the tangent's handedness is measured about the normal.
  mesh.ComputeNormals();
  mesh.ComputeTangents();
  for (int i : {0, 1, 2}) {
    EXPECT_EQ(std::vector<float>(mesh.vertices[i].normal, mesh.vertices[i].normal + 3), (std::vector<float>{0, 1, 0}));
    // u along +x, v along -z: right-handed about the up normal.
    EXPECT_EQ(std::vector<float>(mesh.vertices[i].tangent, mesh.vertices[i].tangent + 4),
              (std::vector<float>{1, 0, 0, 1}));
  }
  // A vertex in no triangle gets a unit normal pointing up, not a zero vector that could not be
  // normalised.
  EXPECT_EQ(std::vector<float>(mesh.vertices[4].normal, mesh.vertices[4].normal + 3), (std::vector<float>{0, 1, 0}));
  // Vertex 3 appears in the degenerate triangle alone, which gives no usable uv direction, so it
  // gets the default tangent.
  EXPECT_EQ(std::vector<float>(mesh.vertices[3].tangent, mesh.vertices[3].tangent + 4), (std::vector<float>{1, 0, 0, 1}));
}

// Seven materials, each picked for one group of rules: defaults, emissive strength, alpha modes,
// broken factors and the choice of the packed texture. Factors are compared after reading; texture
// references stay indices into the file's texture list.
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
  // Whether the pbrMetallicRoughness object is there decides the defaults. Without it the surface
  // is non-metallic with a roughness of 0.8; an empty object brings the format's own defaults, 1
  // and 1.
  EXPECT_EQ(m[0].metallic, 0.0f);
  EXPECT_EQ(m[0].roughness, 0.8f);
  EXPECT_EQ(m[1].metallic, 1.0f);
  EXPECT_EQ(m[1].roughness, 1.0f);
  // The strength is multiplied into the factor while reading: (1, 0.5, 0) times 4 gives (4, 2, 0).
  EXPECT_EQ(std::vector<float>(m[2].emissive, m[2].emissive + 3), (std::vector<float>{4, 2, 0}));
  // The modes are matched with their exact capitals. The numbers are 0 for opaque, which is also
  // the fallback, 1 for MASK and 2 for BLEND.
  EXPECT_EQ(m[3].alphaMode, 0) << "lower-case mask";
  // A factor of three numbers is ignored as a whole and leaves white.
  EXPECT_EQ(std::vector<float>(m[3].baseColor, m[3].baseColor + 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(m[4].alphaMode, 1);
  EXPECT_EQ(m[4].alphaCutoff, 0.3f);
  EXPECT_TRUE(m[4].doubleSided);
  EXPECT_TRUE(m[4].unlit);
  EXPECT_EQ(m[5].alphaMode, 2);
  // With four entries each is taken by itself: the text in second place keeps its default of 1 and
  // the numbers around it count.
  EXPECT_EQ(std::vector<float>(m[5].baseColor, m[5].baseColor + 4), (std::vector<float>{0.1f, 1, 0.3f, 0.4f}));
  EXPECT_EQ(m[5].baseColorTextureIndex, 1);
  EXPECT_EQ(m[5].baseColorTexCoord, 1);
  // One slot holds both the occlusion and the metallic-roughness texture. This material names 5
  // for the first and 2 for the second.
  EXPECT_EQ(m[5].occlusionRoughnessMetallicTextureIndex, 5) << "occlusion wins";
  EXPECT_EQ(m[5].occlusionStrength, 0.5f);
  EXPECT_EQ(m[5].normalTextureIndex, 3);
  EXPECT_EQ(m[5].normalScale, 2.0f);
  EXPECT_EQ(m[5].emissiveTextureIndex, -1);
  // An occlusion index of -1 counts as absent, so the slot keeps the metallic-roughness texture.
  EXPECT_EQ(m[6].occlusionRoughnessMetallicTextureIndex, 2);
  EXPECT_EQ(m[5].baseColorTexture, 0) << "renderer ids come with the upload";
}

// Covers three things that depend on each other: how a local transform is read from a matrix or
// from separate keys, which node becomes whose parent, and where the scene starts. The global
// matrices at the end are built from all three.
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
  // The 9 is beyond the four nodes and "2" is a text, so both are dropped. The node's own index
  // stays in the list, which makes a loop that the walk over the tree has to survive.
  EXPECT_EQ(r.doc.nodes[0].children, (std::vector<std::int32_t>{1, 2, 0}));
  EXPECT_EQ(r.doc.nodes[0].parent, -1) << "listing itself";
  // Node 3 lists node 2 as well, but node 0 came earlier in the file.
  EXPECT_EQ(r.doc.nodes[2].parent, 0) << "the first claimant";
  // Nodes 1 and 2 have node 0 as their parent. Listing itself does not take node 0 out of the
  // roots; if it did, the whole tree would be lost.
  EXPECT_EQ(r.doc.sceneRoots, (std::vector<std::int32_t>{0, 3})) << "scene 3 of 2: every parentless node";

  const vk3d::NodeTransform& mirrored = r.doc.nodes[1].local;
  EXPECT_EQ(std::vector<float>(mirrored.translation, mirrored.translation + 3), (std::vector<float>{5, 6, 7}));
  // The matrix is stored by columns, so the axes are (0, -2, 0), (-3, 0, 0) and (0, 0, 4) with
  // lengths 2, 3 and 4. Their determinant is negative, which no rotation can produce, so one scale
  // has to be negative, and the reader puts the sign on x.
  EXPECT_NEAR(mirrored.scale[0], -2, 1e-6);
  EXPECT_NEAR(mirrored.scale[1], 3, 1e-6);
  EXPECT_NEAR(mirrored.scale[2], 4, 1e-6);
  // Put together again it is the matrix it came from.
  const vk3d::Matrix4 again = vk3d::ComposeTrs(mirrored.translation, mirrored.rotation, mirrored.scale);
  const float expected[16] = {0, -2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(again.m[k], expected[k], 1e-5) << k;

  const vk3d::NodeTransform& keys = r.doc.nodes[2].local;
  EXPECT_EQ(std::vector<float>(keys.translation, keys.translation + 3), (std::vector<float>{1, 2, 3}));
  // The rotation (0, 0, 1, 1) has a length of about 1.414 and is not normalised on reading. The
  // global matrix below must still come out as a clean turn of 90 degrees.
  EXPECT_EQ(keys.rotation.z, 1.0f) << "kept as written";
  EXPECT_EQ(keys.rotation.w, 1.0f);

  // Node 2 sits under node 0 (the identity) on the first path that reaches it.
  std::vector<vk3d::Matrix4> global;
  r.doc.ComputeGlobalMatrices(nullptr, &global);
  ASSERT_EQ(global.size(), 4u);
  // At takes row, then column, so column 3 holds the translation.
  EXPECT_EQ(global[2].At(0, 3), 1.0f);
  // The x axis, turned 90 degrees about z, points along y, and the scale makes it 2 long.
  EXPECT_NEAR(global[2].At(1, 0), 2.0f, 1e-5) << "turned 90 degrees, scaled 2";
  // Given poses replace the nodes' own.
  std::vector<vk3d::NodeTransform> pose(4);
  pose[0].translation[1] = 10;
  r.doc.ComputeGlobalMatrices(&pose, &global);
  // The pose for node 2 is a default one, so its own translation of 2 in y is gone too: 10 from
  // node 0, not 12.
  EXPECT_EQ(global[2].At(1, 3), 10.0f);
}

// Joints are filtered, missing inverse bind matrices are filled in, and the bounds of a skinned
// mesh leave its node's transform out. The second document shows that an inverse bind accessor of
// the wrong type fails the load.
TEST(GltfSkins, JointsInverseBindsAndSkinnedBounds) {
  AccessorSet set;
  const int positions = set.Floats({-1, 0, -1, 1, 2, 1, 0, 1, 0}, "VEC3");
  const int not_matrices = set.Floats({1, 0, 0, 0}, "VEC4");
  std::string nodes;
  // These ten nodes follow the skinned one in the file, so they get the indices 1 to 10, and the
  // joint 11 below is the first index past the end.
  for (int i = 0; i < 10; ++i) nodes += std::string(i ? "," : "") + R"({"translation":[)" + std::to_string(i) + ",0,0]}";
  const std::string mesh = MeshOf(R"({"attributes":{"POSITION":)" + std::to_string(positions) + "}}");
  const std::string skinned_node = R"({"mesh":0,"skin":0,"translation":[50,50,50],"scale":[3,3,3]})";
  const ReadResult r = ReadJson(set.Json(mesh + R"(,"nodes":[)" + skinned_node + "," + nodes +
                                         R"(],"skins":[{"joints":[4,-1,11,"x",9],"skeleton":1}])"));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.doc.skins.size(), 1u);
  // The -1, the 11 and the text are left out, and the remaining joints close up in their order.
  EXPECT_EQ(r.doc.skins[0].joints, (std::vector<std::int32_t>{4, 9}));
  EXPECT_EQ(r.doc.skins[0].skeleton, 1);
  // The file gives no matrices, so there is one identity for each joint that was kept: two, not
  // the five listed.
  ASSERT_EQ(r.doc.skins[0].inverseBindMatrices.size(), 2u);
  EXPECT_EQ(r.doc.skins[0].inverseBindMatrices[1].m, vk3d::Matrix4::Identity().m);
  // Exactly the stored corners: the node's move by 50 and scale of 3 would have put the box
  // somewhere else entirely.
  EXPECT_EQ(std::vector<float>(r.doc.boundsMin, r.doc.boundsMin + 3), (std::vector<float>{-1, 0, -1}));
  EXPECT_EQ(std::vector<float>(r.doc.boundsMax, r.doc.boundsMax + 3), (std::vector<float>{1, 2, 1}));

  const ReadResult bad = ReadJson(
      set.Json(mesh + R"(,"nodes":[)" + skinned_node + R"(],"skins":[{"joints":[0],"inverseBindMatrices":)" +
               std::to_string(not_matrices) + "}]"));
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.error, "inverseBindMatrices が MAT4 でない");
  EXPECT_EQ(bad.doc.nodes.size(), 7u);
}

// Two clips over the same four nodes. The first tests which channels are kept, the clip's length
// and its wrapping; the second tests stepping, rotation and cubic splines. Node 3 has a
// translation of 7, 7, 7 in the file, so anything that drives it by mistake shows up at once.
TEST(GltfClips, DurationsWrapAndInterpolation) {
  AccessorSet set;
  const int t2 = set.Floats({0, 1, 2}, "SCALAR");
  const int t15 = set.Floats({0, 1.5f}, "SCALAR");
  const int moves = set.Floats({0, 0, 0, 1, 0, 0, 2, 0, 0}, "VEC3");
  const int sizes = set.Floats({1, 1, 1, 3, 3, 3}, "VEC3");
  const vk3d::Quaternion q = AboutZ(40);
  // The middle key is the negated quaternion, which stands for the same rotation but lies on the
  // opposite side for a component-wise blend.
  const int spins = set.Floats({q.x, q.y, q.z, q.w, -q.x, -q.y, -q.z, -q.w, q.x, q.y, q.z, q.w}, "VEC4");
  std::vector<float> cubic(27, 0.0f);
  // A cubic key stores an in-tangent, a value and an out-tangent of three floats each, nine in
  // all. The value starts at 3 and its y is at 4, so the keys write positions 4, 13 and 22 of the
  // 27; the tangents stay zero.
  for (int key = 0; key < 3; ++key) cubic[9 * key + 3 + 1] = static_cast<float>(key);  // values y = 0, 1, 2
  const int spline = set.Floats(cubic, "VEC3");
  // Three floats fewer than three keys need, so the sampler cannot be used.
  const int spline_short = set.Floats(std::vector<float>(cubic.begin(), cubic.end() - 3), "VEC3");
  const auto sampler = [](int input, int output, const char* interpolation) {
    return R"({"input":)" + std::to_string(input) + R"(,"output":)" + std::to_string(output) +
           R"(,"interpolation":")" + interpolation + R"("})";
  };
  // Writes a channel from bare numbers without checking them, so the clips below can point at
  // samplers and nodes that do not exist.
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
  // Kept are the moves, the sizes and the weights. Dropped are "Translation" with its capital,
  // node 9 of four and sampler 5 of two. The weights channel stays in the list although sampling
  // it changes no transform.
  EXPECT_EQ(walk.channels.size(), 3u);
  // A clip without a name is called after its place in the file.
  EXPECT_EQ(other.name, "anim1");
  // The length is that of the longest sampler: 2 seconds for the moves against 1.5 for the sizes.
  EXPECT_EQ(walk.duration, 2.0f);
  // Accessor 99 does not exist. For animation input this empties the one sampler and the load goes
  // on, unlike a bad POSITION.
  EXPECT_TRUE(other.samplers[4].times.empty()) << "unreadable input";

  const auto translation_at = [&](const GltfAnimation& clip, float time, bool loop, int node) {
    std::vector<vk3d::NodeTransform> pose(r.doc.nodes.size());
    // Sample writes into the pose it is given, so each case starts from the nodes' own transforms
    // and whatever no channel drives keeps them.
    for (std::size_t i = 0; i < pose.size(); ++i) pose[i] = r.doc.nodes[i].local;
    clip.Sample(time, loop, pose);
    const vk3d::NodeTransform& t = pose[static_cast<std::size_t>(node)];
    return std::vector<float>{t.translation[0], t.translation[1], t.translation[2], t.scale[0]};
  };
  // Looping wraps by the clip's 2 seconds, not by each sampler's own end: 5.0 and -1.0 both land
  // on 1.0, where the scale is 1 + 2 * (1 / 1.5) = 2.33. Without looping the time is held at the
  // ends, and past 1.5 seconds the scale stays on its last key, 3. The spline with zero tangents
  // passes through the midpoint, 0.5, halfway between its first two keys.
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
    // The result may be either of the two equivalent quaternions, so its sign is evened out by w
    // before comparing.
    const float sign = got.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(sign * got.z, q.z, 1e-5) << time;
    EXPECT_NEAR(sign * got.w, q.w, 1e-5) << time;
  }
}

// Files that break the format's rules the reader does not enforce:
// references to entries that do not exist, empty objects where an entry is
// needed, extension objects where they may not stand and members the
// format does not have. Each one either reads, with the defaults or the
// repair the reader has for it, or fails with its one message; none decodes
// more than the document's budget.
TEST(GltfOddities, ReadWithTheirFallbackOrFailWithTheirMessage) {
  AccessorSet set;
  const int corners = set.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  // Valid indices, so that a failure in the table comes from the entry under test and not from the
  // mesh around it.
  const int triangle = set.U16({0, 1, 2}, "SCALAR");
  const int times = set.Floats({0, 1}, "SCALAR");
  const int moves = set.Floats({0, 0, 0, 1, 0, 0}, "VEC3");
  const int view_nowhere = set.Raw(R"({"buffer":0,"byteLength":4})",
                                   R"({"bufferView":99,"componentType":5126,"type":"VEC3","count":3})");
  // The '@' becomes the accessor's own view, which exists but names buffer 5 of one. The case
  // before has a good view and an accessor pointing past the list, so the two take different
  // routes to the same message.
  const int buffer_nowhere = set.Raw(R"({"buffer":5,"byteLength":36})",
                                     R"({"bufferView":@,"componentType":5126,"type":"VEC3","count":3})");
  const int empty_accessor = set.Raw(R"({"buffer":0,"byteLength":4})", "{}");
  const int empty_view = set.Raw("{}", R"({"bufferView":@,"componentType":5126,"type":"VEC3","count":3})");
  // This accessor and the next name no view of their own at the top, so their base values are
  // zeros and it is the sparse part alone that is tested.
  const int sparse_nowhere = set.Raw(
      R"({"buffer":0,"byteLength":4})",
      R"({"componentType":5126,"type":"VEC3","count":3,"sparse":{"count":1,"indices":{"componentType":5123,"bufferView":99},"values":{"bufferView":99}}})");
  const int sparse_empty =
      set.Raw(R"({"buffer":0,"byteLength":4})", R"({"componentType":5126,"type":"VEC3","count":3,"sparse":{}})");
  const auto n = [](int index) { return std::to_string(index); };
  // A mesh of one primitive with these members, and a node showing it.
  const auto mesh = [&](const std::string& primitive_members) {
    return MeshOf(R"({"attributes":{"POSITION":)" + n(corners) + R"(},"indices":)" + n(triangle) +
                  (primitive_members.empty() ? "" : "," + primitive_members) + "}");
  };
  const std::string shown = mesh("") + R"(,"nodes":[{"mesh":0}])";
  // One animation, with the sampler and channel texts placed in its two lists; the caller joins it
  // to a mesh and node with a comma.
  const auto clip = [&](const std::string& sampler, const std::string& channel) {
    return R"("animations":[{"samplers":[)" + sampler + R"(],"channels":[)" + channel + "]}]";
  };
  // A usable sampler without an interpolation, for the cases in which the channel is the broken
  // part.
  const std::string keys = R"({"input":)" + n(times) + R"(,"output":)" + n(moves) + "}";
  using Check = std::function<void(const GltfDocument&)>;
  // Answers 0 when there is no mesh or primitive, so a missing one fails the comparison instead of
  // throwing.
  const auto vertex_count = [](const GltfDocument& d) {
    return d.meshes.empty() || d.meshes[0].primitives.empty() ? 0u : d.meshes[0].primitives[0].vertices.size();
  };
  // One odd document: the members to add, and either the message it fails with or a check of what
  // was read. A failing case carries no check, since its document must be untouched.
  struct Case {
    const char* label;
    std::string rest;
    std::string error;  // empty: the file reads
    Check check;
  } cases[] = {
      // References to entries that do not exist.
      {"indices accessor", MeshOf(R"({"attributes":{"POSITION":)" + n(corners) + R"(},"indices":99})"), "accessor が無い",
       nullptr},
      {"normal accessor", MeshOf(R"({"attributes":{"POSITION":)" + n(corners) + R"(,"NORMAL":99}})"), "",
       [](const GltfDocument& d) {
         // A normal can be rebuilt from the triangles, so its missing accessor is forgiven, while
         // a missing one for the indices ends the load.
         const float* normal = d.meshes.at(0).primitives.at(0).vertices.at(0).normal;
         EXPECT_EQ(std::vector<float>(normal, normal + 3), (std::vector<float>{0, 0, 1})) << "made from the face";
       }},
      {"accessor's view", MeshOf(R"({"attributes":{"POSITION":)" + n(view_nowhere) + "}}"),
       "accessor の bufferView が範囲外", nullptr},
      {"view's buffer", MeshOf(R"({"attributes":{"POSITION":)" + n(buffer_nowhere) + "}}"),
       "accessor の bufferView が範囲外", nullptr},
      {"sparse views", MeshOf(R"({"attributes":{"POSITION":)" + n(sparse_nowhere) + "}}"),
       "sparse の bufferView が範囲外", nullptr},
      {"image's view", R"("images":[{"bufferView":99,"mimeType":"image/png"}])", "画像の bufferView が範囲外", nullptr},
      {"inverse binds", shown + R"(,"skins":[{"joints":[0],"inverseBindMatrices":99}])", "accessor が無い", nullptr},
      {"key times", shown + "," + clip(R"({"input":99,"output":)" + n(moves) + "}",
                                       R"({"sampler":0,"target":{"node":0,"path":"translation"}})"),
       "",
       [](const GltfDocument& d) {
         const GltfAnimation& a = d.animations.at(0);
         EXPECT_TRUE(a.samplers.at(0).times.empty());
         EXPECT_TRUE(a.samplers.at(0).values.empty()) << "nothing more of the sampler is read";
         // No sampler has times, so the clip has length 0, and the looped Sample below must cope
         // with wrapping by zero.
         EXPECT_EQ(a.duration, 0.0f);
         std::vector<vk3d::NodeTransform> pose(1);
         a.Sample(0.5f, true, pose);
         EXPECT_EQ(pose[0].translation[0], 0.0f) << "an empty sampler drives nothing";
       }},
      {"channel's sampler", shown + "," + clip(keys, R"({"sampler":99,"target":{"node":0,"path":"translation"}})"), "",
       [](const GltfDocument& d) { EXPECT_TRUE(d.animations.at(0).channels.empty()); }},
      {"channel's node", shown + "," + clip(keys, R"({"sampler":0,"target":{"node":99,"path":"translation"}})"), "",
       [](const GltfDocument& d) { EXPECT_TRUE(d.animations.at(0).channels.empty()); }},
      {"scene's node", shown + R"(,"scenes":[{"nodes":[99]}])", "",
       [](const GltfDocument& d) { EXPECT_EQ(d.sceneRoots, (std::vector<std::int32_t>{0})) << "every parentless node"; }},
      {"node's mesh", mesh("") + R"(,"nodes":[{"mesh":99}])", "",
       [](const GltfDocument& d) {
         EXPECT_EQ(d.nodes.at(0).mesh, 99) << "left to the model to skip";
         // No existing mesh is shown by any node, so the bounds stay at zero.
         EXPECT_EQ(std::vector<float>(d.boundsMax, d.boundsMax + 3), (std::vector<float>{0, 0, 0}));
       }},
      {"node's skin", mesh("") + R"(,"nodes":[{"mesh":0,"skin":99,"translation":[5,0,0]}])", "",
       [](const GltfDocument& d) {
         EXPECT_EQ(d.nodes.at(0).skin, 99);
         // Having a skin index at all is what counts, even one that does not exist: the node's
         // move by 5 is left out and the edge stays at 1, not 6.
         EXPECT_EQ(d.boundsMax[0], 1.0f) << "a skinned mesh is bounded as stored";
       }},
      {"node's camera", mesh("") + R"(,"nodes":[{"mesh":0,"camera":99}])", "",
       [](const GltfDocument& d) { EXPECT_EQ(d.nodes.at(0).mesh, 0); }},
      {"primitive's material", mesh(R"("material":99)"), "",
       [](const GltfDocument& d) { EXPECT_EQ(d.meshes.at(0).primitives.at(0).material, 99); }},
      {"material's texture", R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":99}}}])", "",
       [](const GltfDocument& d) { EXPECT_EQ(d.materials.at(0).baseColorTextureIndex, 99) << "resolved at upload"; }},
      {"texture's image and sampler", R"("textures":[{"source":99,"sampler":99}])", "",
       [](const GltfDocument& d) {
         EXPECT_EQ(d.textures.at(0).source, 99);
         EXPECT_TRUE(d.textures.at(0).repeatS) << "no such sampler: it repeats";
         EXPECT_TRUE(d.textures.at(0).repeatT);
       }},
      {"children in a ring", R"("nodes":[{"children":[1]},{"children":[0]}])", "",
       [](const GltfDocument& d) {
         EXPECT_TRUE(d.sceneRoots.empty()) << "no node is parentless";
         std::vector<vk3d::Matrix4> global;
         d.ComputeGlobalMatrices(nullptr, &global);
         ASSERT_EQ(global.size(), 2u);
         // Neither node can be reached from a root, so the walk does not visit them, but both
         // still get a matrix, the identity.
         EXPECT_EQ(global[1].m, vk3d::Matrix4::Identity().m);
       }},
      // Empty objects where an entry is needed.
      {"mesh", R"("meshes":[{}])", "", [](const GltfDocument& d) { EXPECT_TRUE(d.meshes.at(0).primitives.empty()); }},
      {"primitive", MeshOf("{}"), "primitive に POSITION が無い", nullptr},
      {"attributes", MeshOf(R"({"attributes":{}})"), "primitive に POSITION が無い", nullptr},
      {"accessor", MeshOf(R"({"attributes":{"POSITION":)" + n(empty_accessor) + "}}"), "accessor の型が分からない",
       nullptr},
      {"buffer view", MeshOf(R"({"attributes":{"POSITION":)" + n(empty_view) + "}}"), "accessor の bufferView が範囲外",
       nullptr},
      {"sparse", MeshOf(R"({"attributes":{"POSITION":)" + n(sparse_empty) + "}}"), "",
       [&](const GltfDocument& d) { EXPECT_EQ(vertex_count(d), 3u) << "zeros, nothing substituted"; }},
      {"image", R"("images":[{}])", "画像の bufferView が範囲外", nullptr},
      {"texture", R"("textures":[{}])", "",
       [](const GltfDocument& d) {
         EXPECT_EQ(d.textures.at(0).source, -1);
         EXPECT_TRUE(d.textures.at(0).repeatS);
       }},
      {"material and its texture references",
       R"("materials":[{},{"pbrMetallicRoughness":{"baseColorTexture":{}},"normalTexture":{},"occlusionTexture":{}}])",
       "",
       [](const GltfDocument& d) {
         const GltfMaterial& m = d.materials.at(0);
         EXPECT_EQ(std::vector<float>(m.baseColor, m.baseColor + 4), (std::vector<float>{1, 1, 1, 1}));
         // The same defaults as a material that has just a name, since here too
         // pbrMetallicRoughness is absent.
         EXPECT_EQ(m.metallic, 0.0f);
         EXPECT_EQ(m.roughness, 0.8f);
         EXPECT_EQ(m.alphaMode, 0);
         const GltfMaterial& refs = d.materials.at(1);
         EXPECT_EQ(refs.baseColorTextureIndex, -1);
         // A reference without an index counts as no texture, and its scale still has the default
         // of 1.
         EXPECT_EQ(refs.normalTextureIndex, -1);
         EXPECT_EQ(refs.normalScale, 1.0f);
         EXPECT_EQ(refs.occlusionRoughnessMetallicTextureIndex, -1);
       }},
      {"node and scene", R"("nodes":[{}],"scenes":[{}])", "",
       [](const GltfDocument& d) {
         EXPECT_EQ(d.nodes.at(0).mesh, -1);
         // A scene that lists no nodes is treated like one that lists invalid ones.
         EXPECT_EQ(d.sceneRoots, (std::vector<std::int32_t>{0}));
       }},
      {"skin", shown + R"(,"skins":[{}])", "",
       [](const GltfDocument& d) {
         EXPECT_TRUE(d.skins.at(0).joints.empty());
         // The matrices are filled in per joint, so no joints means no matrices.
         EXPECT_TRUE(d.skins.at(0).inverseBindMatrices.empty());
       }},
      {"animation", R"("animations":[{}])", "",
       [](const GltfDocument& d) {
         EXPECT_EQ(d.animations.at(0).name, "anim0");
         EXPECT_TRUE(d.animations.at(0).samplers.empty());
       }},
      {"sampler and channel", shown + "," + clip("{}", "{}"), "",
       [](const GltfDocument& d) {
         EXPECT_TRUE(d.animations.at(0).samplers.at(0).times.empty());
         EXPECT_TRUE(d.animations.at(0).channels.empty());
       }},
      // Extension objects where they may not stand.
      {"unlit on a node and at the top",
       mesh(R"("material":0)") +
           R"(,"nodes":[{"mesh":0,"extensions":{"KHR_materials_unlit":{}}}],"materials":[{}],"extensions":{"KHR_materials_unlit":{}})",
       "", [](const GltfDocument& d) { EXPECT_FALSE(d.materials.at(0).unlit); }},
      {"unlit as a value and in a list",
       R"("materials":[{"extensions":{"KHR_materials_unlit":true}},{"extensions":[{"KHR_materials_unlit":{}}]}])", "",
       [](const GltfDocument& d) {
         // The extension has to be an object inside an object: neither the value true nor a list
         // around it switches lighting off.
         EXPECT_FALSE(d.materials.at(0).unlit);
         EXPECT_FALSE(d.materials.at(1).unlit);
       }},
      {"emissive strength inside the metal and roughness",
       R"("materials":[{"emissiveFactor":[1,1,1],"pbrMetallicRoughness":{"extensions":{"KHR_materials_emissive_strength":{"emissiveStrength":5}}}}])",
       "",
       [](const GltfDocument& d) {
         // The strength of 5 stands in the wrong object and is not multiplied in.
         EXPECT_EQ(std::vector<float>(d.materials.at(0).emissive, d.materials.at(0).emissive + 3),
                   (std::vector<float>{1, 1, 1}));
       }},
      {"required extensions and one on a primitive",
       mesh(R"("extensions":{"KHR_draco_mesh_compression":{"bufferView":99}})") +
           R"(,"extensionsRequired":["KHR_draco_mesh_compression"],"extensionsUsed":["KHR_draco_mesh_compression"])",
       "", [&](const GltfDocument& d) { EXPECT_EQ(vertex_count(d), 3u) << "read from its attributes"; }},
      // Members the format does not have.
      {"unknown members",
       mesh(R"("colour":[1,0,0])") +
           R"(,"nodes":[{"mesh":0,"translate":[1,2,3],"children":1}],"x-editor":{"grid":true},"textures":[{"wrapS":33071}],)"
           R"("materials":[{"pbrMetallicRoughness":{"baseColourFactor":[0,0,0,1]}}])",
       "",
       [&](const GltfDocument& d) {
         EXPECT_EQ(vertex_count(d), 3u);
         EXPECT_EQ(d.nodes.at(0).local.translation[0], 0.0f);
         // A bare number is not a list of children.
         EXPECT_TRUE(d.nodes.at(0).children.empty());
         EXPECT_TRUE(d.textures.at(0).repeatS) << "a wrap belongs to a sampler";
         EXPECT_EQ(d.materials.at(0).baseColor[0], 1.0f);
       }},
      {"a path of the wrong case", shown + "," + clip(keys, R"({"sampler":0,"target":{"node":0,"path":"Translation"}})"),
       "", [](const GltfDocument& d) { EXPECT_TRUE(d.animations.at(0).channels.empty()); }},
  };
  for (const Case& c : cases) {
    const std::string json = set.Json(c.rest);
    // A new reader and document for each case, since decoded bytes add up in the reader and the
    // budget is meant for one document.
    GltfReader reader;
    GltfDocument doc;
    doc.nodes.resize(7);  // a failed read leaves it as it was
    const bool ok = reader.Parse(std::vector<std::uint8_t>(json.begin(), json.end()), "", nullptr, &doc);
    // Checked before looking at success, so it holds for the failing files as well.
    EXPECT_LE(reader.decodedBytes, reader.DecodeBudget()) << c.label;
    if (!c.error.empty()) {
      EXPECT_FALSE(ok) << c.label;
      EXPECT_EQ(reader.error, c.error) << c.label;
      EXPECT_EQ(doc.nodes.size(), 7u) << c.label;
      continue;
    }
    ASSERT_TRUE(ok) << c.label << ": " << reader.error;
    if (c.check) {
      // Puts the label on failures raised inside the check, whose own lines do not tell which case
      // ran. An ASSERT in there leaves the check, and the loop goes on with the next case.
      SCOPED_TRACE(c.label);
      c.check(doc);
    }
  }
}

// Reads back the two models of the test writer, which other tests and the fuzz seeds build on, so
// a fault in writer or reader shows here in plain numbers.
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
  // Row 1, column 3 is the move in y: the inverse bind takes the upper joint, which rests at
  // height 1, back to the origin.
  EXPECT_EQ(s.doc.skins[0].inverseBindMatrices[1].At(1, 3), -1.0f);
  ASSERT_EQ(s.doc.materials.size(), 1u);
  EXPECT_TRUE(s.doc.materials[0].doubleSided);
  const GltfPrimitive& strip_mesh = s.doc.meshes.at(0).primitives.at(0);
  EXPECT_EQ(strip_mesh.vertices.size(), 6u);
  // Vertex joints count within the skin's own list, so 1 means the second joint, which is node 2.
  // With a weight of 0.5 this vertex belongs half to each bone.
  EXPECT_EQ(strip_mesh.vertices[2].joints[1], 1);
  EXPECT_EQ(strip_mesh.vertices[2].weights[1], 0.5f);
  EXPECT_EQ(std::vector<float>(s.doc.boundsMax, s.doc.boundsMax + 3),
            (std::vector<float>{torvex_test::kStripHalfWidth, 2, 0}));
  // A quarter second into "walk" the upper bone is turned 30 degrees.
  std::vector<vk3d::NodeTransform> pose(3);
  // Starts from the rest pose, because the clip replaces only what its channels drive.
  for (std::size_t i = 0; i < 3; ++i) pose[i] = s.doc.nodes[i].local;
  s.doc.animations[1].Sample(0.25f, true, pose);
  EXPECT_NEAR(pose[2].rotation.z, AboutZ(30).z, 1e-5);
  // The lower bone leans the other way by half as much.
  EXPECT_NEAR(pose[1].rotation.z, AboutZ(-15).z, 1e-5);

  const ReadResult b = ReadJson(torvex_test::WriteEmbeddedGltf(box));
  ASSERT_TRUE(b.ok) << b.error;
  const GltfPrimitive& cube = b.doc.meshes.at(0).primitives.at(0);
  // Six faces with four corners each. Corners are not shared between faces because each face needs
  // its own normal; two triangles per face give the 36 indices.
  EXPECT_EQ(cube.vertices.size(), 24u);
  EXPECT_EQ(cube.indices.size(), 36u);
  EXPECT_EQ(b.doc.materials.at(0).baseColorTextureIndex, 0);
  ASSERT_EQ(b.doc.images.size(), 1u);
  // Compared with the encoded picture, byte for byte: the reader hands the image on without
  // decoding it.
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
    // The cross product of two edges points to the side from which the corners run
    // counter-clockwise.
    const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    // Positive when the winding agrees with the stored normal.
    EXPECT_GT(cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2], 0) << "triangle " << i / 3;
    // The box is centred on the origin, so a corner's position has a positive share along an
    // outward normal, 0.5 here. Both checks are needed: a box turned inside out, normals and
    // winding together, would still pass the one above.
    EXPECT_GT(p0[0] * n[0] + p0[1] * n[1] + p0[2] * n[2], 0) << "triangle " << i / 3;
  }
}

}  // namespace
}  // namespace torvex::testing
