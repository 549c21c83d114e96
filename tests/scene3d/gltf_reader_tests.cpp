// The glTF/GLB document reader: GLB containers, the document checks,
// buffers from the BIN chunk, data: URIs and external files (which stay
// inside the game data), images, textures and samplers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scene3d/gltf_test_read.h"
#include "tools/gltf_writer.h"

namespace torvex::testing {
namespace {

using torvex_test::Bytes;

// Feeds GLB bytes and JSON text to the reader and compares the exact error text, so rewording a
// message in the reader breaks these tests. Input comes from an in-memory map of names to bytes,
// or goes straight to Parse or a decoding function when no other file is involved. Larger
// documents go through ReadGltfCompletely, which reads the document and then its buffers again.
// The path tests depend on the map answering exact names, since that shows which name the reader
// asked for.
Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Returns the refusal's message; a read that succeeds fails the test here. The name m.glb does not
// select the format: DocumentChecks passes plain JSON text under it.
std::string ParseError(const Bytes& file, const std::map<std::string, Bytes>& others = {}) {
  std::map<std::string, Bytes> files = others;
  files["m.glb"] = file;
  GltfReader r;
  GltfDocument doc;
  EXPECT_FALSE(r.ReadFile("m.glb", torvex_test::GltfFilesReader(files), &doc));
  return r.error;
}

constexpr const char* kMinimal = R"({"asset":{"version":"2.0"}})";

// Appends the low byte first, the order of GLB header fields: 16 becomes 10 00 00 00 in hex.
void PutU32(Bytes* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

TEST(GltfDocument, GlbContainerRules) {
  torvex_test::GlbOptions v1;
  v1.version = 1;
  torvex_test::GlbOptions only_bin;
  only_bin.withJson = false;
  torvex_test::GlbOptions zero_pad;
  zero_pad.jsonPad = '\0';
  const std::string json = R"({"asset":{"version":"2"}})";  // 25 bytes: the chunk gets 3 of padding
  // Twelve header bytes and one chunk length, which leaves no room for a chunk type, so no JSON
  // chunk is found.
  Bytes header_only = {'g', 'l', 'T', 'F'};
  PutU32(&header_only, 2);
  PutU32(&header_only, 16);
  PutU32(&header_only, 0);
  Bytes too_long = torvex_test::WriteGlb(kMinimal, {});
  too_long[12] = 0xFF;  // the JSON chunk's length
  struct Case {
    const char* label;
    Bytes file;
    std::string error;
  } cases[] = {
      {"11 bytes", Bytes{'g', 'l', 'T', 'F', 2, 0, 0, 0, 0, 0, 0}, "GLB が短すぎる"},
      {"version 1", torvex_test::WriteGlb(kMinimal, {}, v1), "GLB の版が 2 でない"},
      {"only BIN", torvex_test::WriteGlb(kMinimal, {1, 2, 3, 4}, only_bin), "GLB に JSON の区画が無い"},
      {"16 bytes", header_only, "GLB に JSON の区画が無い"},
      {"chunk too long", too_long, "GLB の区画の長さが合わない"},
      {"zero padding", torvex_test::WriteGlb(json, {}, zero_pad), "JSON が読めない (位置 25: 末尾に余分な文字がある)"},
      {"magic missing", BytesOf(std::string("gltf\x02\0\0\0", 8)),
       "JSON が読めない (位置 0: 値の始まりではない文字)"},
  };
  // Padding is parsed as part of the JSON: the document fills offsets 0 to 24, so the first zero
  // byte is reported at 25. The magic is case-sensitive, so "gltf" is read as JSON and stops at
  // its first letter.
  for (const Case& c : cases) EXPECT_EQ(ParseError(c.file), c.error) << c.label;

  // Files that read: a length field beyond the file, the BIN chunk first, an
  // unknown chunk of 5 bytes (the next starts 16 bytes on) before the JSON.
  torvex_test::GlbOptions long_field;
  long_field.lengthField = 100000;
  torvex_test::GlbOptions bin_first;
  bin_first.binFirst = true;
  Bytes odd = {'g', 'l', 'T', 'F'};
  PutU32(&odd, 2);
  PutU32(&odd, 0);  // below 12: the file's size is the end
  PutU32(&odd, 5);
  PutU32(&odd, 0x41414141);
  for (int i = 0; i < 8; ++i) odd.push_back('x');  // 5 bytes and 3 to the next multiple of 4
  torvex_test::GlbOptions no_bin;
  no_bin.withBin = false;
  // Its own 12-byte header is cut off below, leaving the JSON chunk. That chunk lands at offset 28
  // of odd: 12 bytes of header, 8 of chunk header and 8 of padded data.
  const Bytes json_chunk = torvex_test::WriteGlb(kMinimal, {}, no_bin);
  odd.insert(odd.end(), json_chunk.begin() + 12, json_chunk.end());
  for (const Bytes& file : {torvex_test::WriteGlb(kMinimal, {}, long_field), torvex_test::WriteGlb(kMinimal, {9}, bin_first),
                            odd, BytesOf(std::string("\xEF\xBB\xBF") + kMinimal)}) {
    GltfReader r;
    GltfDocument doc;
    EXPECT_TRUE(r.Parse(file, "", {}, &doc)) << r.error;
    EXPECT_EQ(r.error, "");
  }
}

TEST(GltfDocument, DocumentChecks) {
  struct Case {
    const char* json;
    std::string error;
  } cases[] = {
      {"[1]", "いちばん外側が object でない"},
      {R"({"asset":{"version":1}})", "asset.version が無い（glTF ではない）"},
      {R"({"assets":{"version":"2.0"}})", "asset.version が無い（glTF ではない）"},
      {R"({"asset":{"version":"1.0"}})", "glTF 1.0 は読めない（2.x のみ）"},
      {R"({"asset":{"version":"2.0"}} x)", "JSON が読めない (位置 28: 末尾に余分な文字がある)"},
      {R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":4}]})", "uri の無い buffer だが GLB の BIN が無い"},
      {R"({"asset":{"version":"2.0"},"buffers":[{"uri":"data:;base64,AA-A"}]})", "buffer の data URI が読めない"},
      {R"({"asset":{"version":"2.0"},"buffers":[{"uri":"data:;base64,AAEC","byteLength":4}]})",
       "buffer が byteLength より短い"},
      {R"({"asset":{"version":"2.0"},"buffers":[{"uri":"data:;base64,AAEC","byteLength":-1}]})",
       "buffer が byteLength より短い"},
      {R"({"asset":{"version":"2.0"},"buffers":[{"uri":"missing.bin"}]})", "buffer が開けない: missing.bin"},
      {R"({"asset":{"version":"2.0"},"images":[{"uri":"data:image/png;base64,_A"}]})", "画像の data URI が読めない"},
      {R"({"asset":{"version":"2.0"},"images":[{"name":"x"}]})", "画像の bufferView が範囲外"},
      {R"({"asset":{"version":"2.0"},"buffers":[{"uri":"data:,ab"}],"bufferViews":[{"buffer":0,"byteOffset":1,
          "byteLength":2}],"images":[{"bufferView":0}]})",
       "画像の bufferView が範囲外"},
  };
  // AAEC decodes to 3 bytes, short of a byteLength of 4; a negative byteLength gets the same
  // message. The last row's view starts at 1 and takes 2 bytes, so it ends at 3 in the two-byte
  // buffer "ab".
  for (const Case& c : cases) EXPECT_EQ(ParseError(BytesOf(c.json)), c.error) << c.json;
  for (const char* version : {"2", "2.0", "2.1"}) {
    GltfReader r;
    GltfDocument doc;
    EXPECT_TRUE(r.Parse(BytesOf(std::string(R"({"asset":{"version":")") + version + "\"}}"), "", {}, &doc))
        << r.error;
  }
  GltfReader r;
  GltfDocument doc;
  // An empty reader function is refused with its own message rather than called. The second read
  // uses the same object and must replace that message.
  EXPECT_FALSE(r.ReadFile("a.gltf", {}, &doc));
  EXPECT_EQ(r.error, "ファイルを読む口が渡されていない");
  EXPECT_FALSE(r.ReadFile("a.gltf", torvex_test::GltfFilesReader({}), &doc));
  EXPECT_EQ(r.error, "開けない: a.gltf");
}

TEST(GltfDocument, DataUrisAndPercentDecoding) {
  struct Case {
    const char* uri;
    bool ok;
    std::string bytes;
    std::string media;
  } cases[] = {
      {"data:application/octet-stream;base64,AAEC", true, std::string("\0\1\2", 3), "application/octet-stream"},
      {"data:,a%20b", true, "a b", ""},
      {"data:text/plain;charset=x;base64,QU\r\nJD", true, "ABC", "text/plain"},
      {"data:;base64,QQ==QkM", true, "A", ""},
      {"data:;base64,QUJ", true, "AB", ""},
      {"data:;base64,A-A", false, "", ""},
      {"data:;base64,A_A", false, "", ""},
      {"data:no-comma", false, "", ""},
  };
  // In base64, line breaks are skipped, decoding ends at the first =, and missing padding is
  // allowed: QUJ carries 18 bits, which give the two bytes AB and leave two bits unused. The
  // characters - and _ are refused.
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out;
    // The stale value shows that a URI without a media type sets the result to empty instead of
    // leaving it alone.
    std::string media = "old";
    EXPECT_EQ(DecodeDataUri(c.uri, out, &media), c.ok) << c.uri;
    if (!c.ok) continue;
    EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes) << c.uri;
    EXPECT_EQ(media, c.media) << c.uri;
  }
  // Hex digits work in either case, a % without two hex digits after it stays as written, and +
  // does not become a space.
  EXPECT_EQ(PercentDecode("a%2Fb%2fc%zz%4+x%"), "a/b/c%zz%4+x%");
}

TEST(GltfDocument, ExternalBuffersResolveBesideTheModelAndStayInTheGameData) {
  const std::map<std::string, Bytes> files = {
      {"models/my mesh.bin", {1, 2, 3, 4}},
      {"models/../up.bin", {5}},
      {"models/sub/x.bin", {6}},
  };
  // Returns the model's one buffer. A failed read gives empty bytes, so the message in error is
  // what tells it from an empty buffer.
  auto read = [&](const std::string& model, const std::string& uri, std::string* error) {
    std::map<std::string, Bytes> all = files;
    all[model] = BytesOf(R"({"asset":{"version":"2.0"},"buffers":[{"uri":")" + uri + "\"}]}");
    const torvex_test::GltfReadOutcome out = torvex_test::ReadGltfCompletely(model, all);
    *error = out.error;
    return out.ok ? out.buffers.at(0) : Bytes{};
  };
  std::string error;
  EXPECT_EQ(read("models/car.gltf", "my%20mesh.bin", &error), (Bytes{1, 2, 3, 4})) << error;
  // A backslash also ends the directory part, yet the name asked for is joined with a slash, as
  // the map's key requires.
  EXPECT_EQ(read("models\\car.gltf", "my%20mesh.bin", &error), (Bytes{1, 2, 3, 4})) << error;
  // One step up from models reaches the root of the game data, which is still inside. The name is
  // passed on with its ".." unsimplified.
  EXPECT_EQ(read("models/car.gltf", "../up.bin", &error), (Bytes{5})) << error;
  EXPECT_EQ(read("models/car.gltf", "sub/./x.bin", &error), Bytes{}) << "not in the reader's names";
  EXPECT_EQ(read("models/car.gltf", "sub/x.bin", &error), (Bytes{6})) << error;
  // Each of these would be delivered (the reader answers the resolved name),
  // but it leads out of the game data.
  const struct {
    const char* model;
    const char* uri;
    const char* resolved;
  } outside[] = {
      {"models/car.gltf", "../../secret.bin", "models/../../secret.bin"},
      {"models/car.gltf", "%2e%2e/%2E%2E/secret.bin", "models/../../secret.bin"},
      {"models/car.gltf", "..%2f..%5csecret.bin", "models/../..\\secret.bin"},
      {"models/car.gltf", "sub/../../../secret.bin", "models/sub/../../../secret.bin"},
      {"car.gltf", "%2e%2e/secret.bin", "../secret.bin"},
      {"car.gltf", "/etc/secret.bin", "/etc/secret.bin"},
      {"car.gltf", "C:%5csecret.bin", "C:\\secret.bin"},
  };
  // The depth must not fall below the root: from models, sub/../../../ goes 1, 2, 1, 0, -1. The
  // check has to come after percent decoding and count a backslash as a separator, or the %2e and
  // %5c rows would get through. Absolute paths and drive letters are refused too.
  for (const auto& c : outside) {
    std::map<std::string, Bytes> all = {{c.resolved, {9}}};
    all[c.model] = BytesOf(R"({"asset":{"version":"2.0"},"buffers":[{"uri":")" + std::string(c.uri) + "\"}]}");
    const torvex_test::GltfReadOutcome out = torvex_test::ReadGltfCompletely(c.model, all);
    EXPECT_EQ(out.error, std::string("buffer が開けない: ") + c.uri) << c.uri;
  }
}

TEST(GltfDocument, BuffersImagesTexturesAndSamplers) {
  const std::string json = R"({"asset":{"version":"2.0"},
    "buffers":[{"byteLength":0},{},{"uri":"data:,xyz"}],
    "bufferViews":[{"buffer":0,"byteOffset":1,"byteLength":2,"byteStride":99}],
    "images":[{"uri":"data:image/png;base64,iVBO","mimeType":"image/jpeg","name":"a"},
              {"uri":"tex/b%20c.png","name":7},{"bufferView":0,"mimeType":"image/png"}],
    "samplers":[{"wrapS":33071},{"wrapS":10497,"wrapT":33648}],
    "textures":[{"source":1},{"source":0,"sampler":5},{"sampler":0},{"sampler":1},{"sampler":-1,"source":2.7}]})";
  // The map holds the model alone. The read still succeeds without tex/b c.png because an external
  // image is recorded as a path, not opened.
  const std::map<std::string, Bytes> files = {{"m/a.glb", torvex_test::WriteGlb(json, {7, 8, 9, 10})}};
  const torvex_test::GltfReadOutcome out = torvex_test::ReadGltfCompletely("m/a.glb", files);
  ASSERT_TRUE(out.ok) << out.error;
  // Every buffer without uri holds the whole binary chunk.
  ASSERT_EQ(out.buffers.size(), 3u);
  EXPECT_EQ(out.buffers[0], (Bytes{7, 8, 9, 10}));
  EXPECT_EQ(out.buffers[1], (Bytes{7, 8, 9, 10}));
  const GltfDocument& doc = out.document;
  ASSERT_EQ(doc.images.size(), 3u);
  EXPECT_EQ(doc.images[0].mimeType, "image/png");
  EXPECT_EQ(doc.images[0].bytes, (Bytes{0x89, 'P', 'N'}));
  EXPECT_EQ(doc.images[0].name, "a");
  EXPECT_EQ(doc.images[1].path, "m/tex/b c.png");
  EXPECT_TRUE(doc.images[1].bytes.empty());
  EXPECT_EQ(doc.images[1].name, "");
  // The view takes 2 bytes from offset 1 of 7 8 9 10; its byteStride plays no part for an image.
  EXPECT_EQ(doc.images[2].bytes, (Bytes{8, 9}));
  // An absent source gives -1 and 2.7 truncates to 2. A sampler that is absent or out of range (5,
  // -1) leaves both directions repeating. wrapS 33071 and wrapT 33648 turn repeat off for their
  // own direction, and a missing wrap keeps it on.
  struct Want {
    std::int32_t source;
    bool s, t;
  } want[] = {{1, true, true}, {0, true, true}, {-1, false, true}, {-1, true, false}, {2, true, true}};
  ASSERT_EQ(doc.textures.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(doc.textures[i].source, want[i].source) << i;
    EXPECT_EQ(doc.textures[i].repeatS, want[i].s) << i;
    EXPECT_EQ(doc.textures[i].repeatT, want[i].t) << i;
  }
}

}  // namespace
}  // namespace torvex::testing
