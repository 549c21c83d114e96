// Buffer views and accessors: strides, component conversions, sparse
// substitution, the element limit and the document's decode budget.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/scene3d/gltf_reader.h"

namespace torvex::testing {
namespace {

// Parses the JSON these tests assemble from string pieces, so that a slip in a test's own text
// shows up as a parse failure with its message. ReadOneAccessor wraps view and accessor snippets
// into a document, hands the raw bytes to a new GltfReader as buffer 0 and returns all that
// ReadAccessor gave back. The tests compare that result with exact values, or with the exact
// message when the read has to fail. The budget test calls one reader repeatedly instead, because
// the bytes decoded add up inside the reader.
JsonValue ParseGltfJson(const std::string& text) {
  JsonValue root;
  JsonParser parser(text.data(), text.size());
  EXPECT_TRUE(parser.Parse(root)) << parser.error;
  return root;
}

// Outcome of one ReadAccessor call. The values are flat, components per element, so three VEC3
// elements give nine floats; after a failure the tests look at ok and error alone.
struct AccessorRead {
  bool ok = false;
  std::string error;
  std::vector<float> values;
  std::int32_t components = 0;
  std::uint64_t count = 0;
};

// Reads accessor 0 of `accessor` over one buffer of `bytes` with one view.
AccessorRead ReadOneAccessor(const std::vector<std::uint8_t>& bytes, const std::string& view,
                             const std::string& accessor) {
  // The view text goes into the array as it stands, so it may hold several views separated by
  // commas, as the sparse test does.
  const JsonValue root = ParseGltfJson(R"({"bufferViews":[)" + view + R"(],"accessors":[)" + accessor + "]}");
  // A new reader for each call, so neither an earlier error nor earlier decoded bytes carry over.
  GltfReader r;
  r.buffers.push_back(bytes);
  AccessorRead out;
  out.ok = r.ReadAccessor(root, 0, out.values, out.components, out.count);
  out.error = r.error;
  return out;
}

std::vector<std::uint8_t> FloatBytes(const std::vector<float>& values) {
  std::vector<std::uint8_t> out(values.size() * 4);
  std::memcpy(out.data(), values.data(), out.size());  // the test machines are little-endian
  return out;
}

TEST(GltfAccessor, StridesAndBounds) {
  // Three VEC3 elements 16 bytes apart: 12 read, 4 skipped.
  const std::vector<std::uint8_t> strided = FloatBytes({1, 2, 3, -9, 4, 5, 6, -9, 7, 8, 9, -9});
  const std::string vec3 = R"({"bufferView":0,"componentType":5126,"type":"VEC3","count":3})";
  AccessorRead r = ReadOneAccessor(strided, R"({"buffer":0,"byteLength":48,"byteStride":16})", vec3);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.values, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(r.components, 3);
  EXPECT_EQ(r.count, 3u);
  // Without a stride the elements are packed.
  r = ReadOneAccessor(strided, R"({"buffer":0,"byteLength":48})", vec3);
  // Packed means 12 bytes per element, so the nine floats read are the first nine of the buffer,
  // including the filler at positions 3 and 7.
  EXPECT_EQ(r.values, (std::vector<float>{1, 2, 3, -9, 4, 5, 6, -9, 7}));

  // Each case breaks one bound of the 48-byte buffer: a stride of 8 under an element of 12, 36
  // bytes wanted from a view of 35, 8 + 36 from 40, and a view ending at 8 + 41 = 49. With the
  // stride of 2^62 the fifth element starts at 4 * 2^62 = 2^64, which wraps to 0 in 64 bits, so a
  // plain multiplication would let it pass.
  struct Case {
    const char* view;
    const char* accessor;
    const char* error;
  } cases[] = {
      {R"({"buffer":0,"byteLength":48,"byteStride":8})", R"({"bufferView":0,"componentType":5126,"type":"VEC3","count":3})",
       "byteStride が要素より小さい"},
      // The last element would end one byte past the view.
      {R"({"buffer":0,"byteLength":35})", R"({"bufferView":0,"componentType":5126,"type":"VEC3","count":3})",
       "accessor が bufferView からはみ出す"},
      {R"({"buffer":0,"byteLength":40})",
       R"({"bufferView":0,"byteOffset":8,"componentType":5126,"type":"VEC3","count":3})",
       "accessor が bufferView からはみ出す"},
      {R"({"buffer":0,"byteLength":48,"byteStride":4611686018427387904})",
       R"({"bufferView":0,"componentType":5126,"type":"VEC3","count":5})", "accessor が bufferView からはみ出す"},
      {R"({"buffer":0,"byteLength":8})", R"({"bufferView":0,"byteOffset":9,"componentType":5126,"type":"SCALAR","count":1})",
       "accessor の byteOffset が範囲外"},
      {R"({"buffer":0,"byteOffset":8,"byteLength":41})", R"({"bufferView":0,"componentType":5121,"type":"SCALAR","count":1})",
       "accessor の bufferView が範囲外"},
      {R"({"buffer":1,"byteLength":4})", R"({"bufferView":0,"componentType":5121,"type":"SCALAR","count":1})",
       "accessor の bufferView が範囲外"},
      {R"({"buffer":0,"byteLength":4})", R"({"bufferView":0,"componentType":5126,"type":"vec3","count":1})",
       "accessor の型が分からない"},
      {R"({"buffer":0,"byteLength":4})", R"({"bufferView":0,"componentType":5124,"type":"SCALAR","count":1})",
       "accessor の型が分からない"},
      {R"({"buffer":0,"byteLength":4})", R"({"componentType":5126,"type":"SCALAR","count":8000001})",
       "accessor の count が大きすぎる"},
      {R"({"buffer":0,"byteLength":4})", R"({"componentType":5126,"type":"SCALAR","count":-1})",
       "accessor の count が大きすぎる"},
      {R"({"buffer":0,"byteLength":4})", R"(7)", "accessor が無い"},
  };
  for (const Case& c : cases) {
    r = ReadOneAccessor(strided, c.view, c.accessor);
    EXPECT_FALSE(r.ok) << c.accessor;
    EXPECT_EQ(r.error, c.error) << c.view << " " << c.accessor;
  }
  // Count 2 of the accessor that spills fits; count 0 is empty with its components.
  r = ReadOneAccessor(strided, R"({"buffer":0,"byteLength":35})",
                      R"({"bufferView":0,"componentType":5126,"type":"VEC3","count":2})");
  // Two elements take 24 of the 35 bytes.
  EXPECT_TRUE(r.ok) << r.error;
  // With no bufferView the zero count needs no data, yet the component number still comes from the
  // type.
  r = ReadOneAccessor(strided, R"({"buffer":0,"byteLength":4})", R"({"componentType":5126,"type":"MAT4","count":0})");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.components, 16);
  EXPECT_TRUE(r.values.empty());
  // A negative index fails without a message.
  GltfReader reader;
  std::vector<float> v;
  std::int32_t comps = 0;
  std::uint64_t count = 0;
  EXPECT_FALSE(reader.ReadAccessor(ParseGltfJson("{}"), -1, v, comps, count));
  EXPECT_EQ(reader.error, "");
}

// Each case reads three scalars. Normalized signed values are divided by the largest positive one
// and held at -1, so the byte 0x80 gives -128 / 127, which becomes -1, the same as 0x81. The
// 32-bit unsigned type ignores the flag: 2 stays 2.
TEST(GltfAccessor, ComponentConversions) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    int type;
    bool normalized;
    std::vector<float> want;
  } cases[] = {
      {{0, 128, 255}, 5121, true, {0.0f, 128.0f / 255.0f, 1.0f}},
      {{0x80, 0x81, 0x7F}, 5120, true, {-1.0f, -1.0f, 1.0f}},
      {{0x80, 0x81, 0x7F}, 5120, false, {-128.0f, -127.0f, 127.0f}},
      {{0x00, 0x80, 0xFF, 0x7F, 0xFF, 0xFF}, 5122, true, {-1.0f, 1.0f, -1.0f / 32767.0f}},
      {{0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}, 5123, true, {1.0f, 0.0f, 1.0f / 65535.0f}},
      {{0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0, 0, 1, 0}, 5125, true, {4294967295.0f, 2.0f, 65536.0f}},
  };
  for (const Case& c : cases) {
    const std::string accessor = R"({"bufferView":0,"type":"SCALAR","count":3,"componentType":)" +
                                 std::to_string(c.type) + (c.normalized ? R"(,"normalized":true})" : "}");
    const AccessorRead r = ReadOneAccessor(
        c.bytes, R"({"buffer":0,"byteLength":)" + std::to_string(c.bytes.size()) + "}", accessor);
    ASSERT_TRUE(r.ok) << accessor << ": " << r.error;
    // Compared exactly, which is why the expected fractions are written as the same divisions,
    // such as 128.0f / 255.0f, and not as rounded decimals.
    EXPECT_EQ(r.values, c.want) << accessor;
  }
  EXPECT_NEAR(ReadOneAccessor({128}, R"({"buffer":0,"byteLength":1})",
                              R"({"bufferView":0,"type":"SCALAR","count":1,"componentType":5121,"normalized":true})")
                  .values.at(0),
              0.502f, 0.0005f);
}

// The buffer holds three two-byte indices, two bytes of padding, then three pairs of floats from
// offset 8, which keeps the floats on a multiple of 4.
TEST(GltfAccessor, SparseSubstitution) {
  // Indices (u16) 3, 9 (beyond count 4, skipped), 0; values VEC2 floats.
  std::vector<std::uint8_t> bytes = {3, 0, 9, 0, 0, 0, 0, 0};
  const std::vector<std::uint8_t> values = FloatBytes({5, 6, 7, 8, 1, 2});
  bytes.insert(bytes.end(), values.begin(), values.end());
  const std::string views = R"({"buffer":0,"byteLength":6},{"buffer":0,"byteOffset":8,"byteLength":24})";
  auto sparse = [&](const std::string& body) {
    return ReadOneAccessor(bytes, views, R"({"componentType":5126,"type":"VEC2","count":4,"sparse":)" + body + "}");
  };
  AccessorRead r = sparse(
      R"({"count":3,"indices":{"bufferView":0,"componentType":5123},"values":{"bufferView":1}})");
  ASSERT_TRUE(r.ok) << r.error;
  // Index 3 takes 5, 6 and index 0 takes 1, 2. The skipped index 9 uses up its pair 7, 8, so the
  // later pair still belongs to index 0; elements 1 and 2 stay zero.
  EXPECT_EQ(r.values, (std::vector<float>{1, 2, 0, 0, 0, 0, 5, 6}));
  // Without bufferView and sparse: zeros.
  r = sparse("null");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.values, std::vector<float>(8, 0.0f));

  // The ranges behind the messages: a count of 5 over 4 elements, view 2 of two, three 4-byte
  // indices (12) in 6 bytes, three 2-byte ones from offset 2 (8) in 6 bytes, and 24 bytes of
  // values from offset 4 (28) in a view of 24.
  struct Case {
    const char* body;
    const char* error;
  } cases[] = {
      {R"({"count":5,"indices":{"bufferView":0,"componentType":5123},"values":{"bufferView":1}})",
       "sparse の count が accessor より多い"},
      {R"({"count":-1,"indices":{"bufferView":0,"componentType":5123},"values":{"bufferView":1}})",
       "sparse の count が accessor より多い"},
      {R"({"count":3,"indices":{"bufferView":0,"componentType":1},"values":{"bufferView":1}})",
       "sparse.indices の型が分からない"},
      {R"({"count":3,"indices":{"bufferView":0,"componentType":5123},"values":{"bufferView":2}})",
       "sparse の bufferView が範囲外"},
      {R"({"count":3,"indices":{"bufferView":0,"componentType":5125},"values":{"bufferView":1}})",
       "sparse.indices が範囲外"},
      {R"({"count":3,"indices":{"bufferView":0,"componentType":5123,"byteOffset":2},"values":{"bufferView":1}})",
       "sparse.indices が範囲外"},
      {R"({"count":3,"indices":{"bufferView":0,"componentType":5123},"values":{"bufferView":1,"byteOffset":4}})",
       "sparse.values が範囲外"},
  };
  for (const Case& c : cases) {
    r = sparse(c.body);
    EXPECT_FALSE(r.ok) << c.body;
    EXPECT_EQ(r.error, c.error) << c.body;
  }
}

TEST(GltfAccessor, OneDocumentDecodesAtMostItsBudget) {
  // 8,000,000 elements are allowed in one accessor, but a small file that
  // names large zero-filled accessors over and over stops at the budget.
  const JsonValue root = ParseGltfJson(R"({"accessors":[{"componentType":5126,"type":"SCALAR","count":8000000},
      {"componentType":5126,"type":"MAT4","count":8000000}]})");
  GltfReader r;
  // The 16 bytes of buffer count towards the budget, which is 64 MiB plus four times the buffer
  // size: 67,108,928 bytes here.
  r.buffers.push_back(std::vector<std::uint8_t>(16));
  std::vector<float> v;
  std::int32_t comps = 0;
  std::uint64_t count = 0;
  ASSERT_TRUE(r.ReadAccessor(root, 0, v, comps, count)) << r.error;
  EXPECT_EQ(count, 8000000u);
  // 8,000,000 matrices of 16 floats would take 512,000,000 bytes, so the budget refuses what the
  // element limit allows, and with the same message.
  EXPECT_FALSE(r.ReadAccessor(root, 1, v, comps, count));
  EXPECT_EQ(r.error, "accessor の count が大きすぎる");
  // Starts at 1 for the read asserted above. The refused matrices must not have been charged to
  // the budget, or the second read of 32,000,000 bytes would not fit; the third would bring the
  // sum to 96,000,000 and ends the loop.
  int reads = 1;
  while (r.ReadAccessor(root, 0, v, comps, count)) ++reads;
  EXPECT_EQ(reads, 2);  // 2 x 32 MB within 64 MiB + 4 x 16 bytes
  EXPECT_EQ(r.error, "accessor の count が大きすぎる");
}

}  // namespace
}  // namespace torvex::testing
