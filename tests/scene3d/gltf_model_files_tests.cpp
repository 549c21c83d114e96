// Real models other tools wrote, read as they are and in the other forms the
// test writer converts them to, their content against the folder's list of
// counts and their clips against their own keys; and the writer's models
// cut short and with flipped bytes, which must read or fail with one message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scene3d/gltf_test_read.h"
#include "tools/gltf_writer.h"

namespace torvex::testing {
namespace {

namespace fs = std::filesystem;
using torvex_test::Bytes;

// The models with their licences and the list of what each holds, in the
// repository's test data.
fs::path GltfModelFolder() {
  // With TORVEX_TEST_DATA unset or empty, the path is relative to the working directory, so the
  // tests then have to run from the folder that holds tests/data.
  const char* data = std::getenv("TORVEX_TEST_DATA");
  return fs::path(data != nullptr && *data != '\0' ? data : "tests/data") / "gltf";
}

// A file that cannot be opened gives empty Bytes and no error, so callers have to treat emptiness
// as failure. Binary mode keeps line-end translation on some platforms from changing the bytes and
// their count.
Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where an accessor declares min and max, its decoded components reach them
// and stay inside them.
void ExpectAccessorBounds(const JsonValue& accessor, const std::vector<float>& values, std::int32_t comps,
                          const std::string& label) {
  // An accessor without both arrays has nothing to compare and passes. The check for empty values
  // also protects the reads of values[j] below.
  const JsonValue& min = accessor.Find("min");
  const JsonValue& max = accessor.Find("max");
  if (!min.IsArray() || !max.IsArray() || comps <= 0 || values.empty()) return;
  for (std::int32_t j = 0; j < comps; ++j) {
    float lo = values[j];
    float hi = values[j];
    // The values are flat, element after element, so component j recurs every comps entries: with
    // three components, j = 1 visits indexes 1, 4, 7 and so on.
    for (std::size_t i = j; i < values.size(); i += comps) {
      lo = std::min(lo, values[i]);
      hi = std::max(hi, values[i]);
    }
    const double want_lo = min.At(j).AsNumber(lo);
    const double want_hi = max.At(j).AsNumber(hi);
    // The tolerance is absolute up to a magnitude of 1 and relative above it: a declared bound of
    // 0.5 allows 1e-5, one of 200 allows 0.002. Floats cannot hold every decimal the JSON states,
    // so exact equality would be too strict.
    EXPECT_NEAR(lo, want_lo, 1e-5 * std::max(1.0, std::fabs(want_lo))) << label << " component " << j;
    EXPECT_NEAR(hi, want_hi, 1e-5 * std::max(1.0, std::fabs(want_hi))) << label << " component " << j;
  }
}

TEST(GltfModelFiles, SampleModelsReadInEveryForm) {
  std::vector<fs::path> models;
  for (const auto& entry : fs::directory_iterator(GltfModelFolder())) {
    if (entry.path().extension() == ".gltf" || entry.path().extension() == ".glb") models.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting makes each run visit the models, and
  // report failures, in the same order.
  std::sort(models.begin(), models.end());
  // Without a minimum, an empty folder would let the test pass with nothing checked.
  ASSERT_GE(models.size(), 10u) << GltfModelFolder();
  for (const fs::path& path : models) {
    const std::string name = path.filename().string();
    const Bytes file = ReadBytes(path);
    // The map holds just the model file itself, under the path it is read by, so no separate
    // buffer files are supplied to this read.
    const torvex_test::GltfReadOutcome read = torvex_test::ReadGltfCompletely("models/" + name, {{"models/" + name, file}});
    ASSERT_TRUE(read.ok) << name << ": " << read.error;

    const std::string text(file.begin(), file.end());
    JsonValue root;
    // A second parse of the JSON, apart from the reader's result, supplies the expected numbers.
    // The parser is given a pointer into text, so text has to stay alive while it runs.
    JsonParser parser(text.data(), text.size());
    ASSERT_TRUE(parser.Parse(root)) << name;
    const JsonValue& buffers = root.Find("buffers");
    ASSERT_EQ(read.buffers.size(), buffers.Count()) << name;
    for (std::size_t i = 0; i < read.buffers.size(); ++i) {
      // The sizes must agree exactly, so trailing padding left in a decoded buffer would fail
      // here.
      EXPECT_EQ(read.buffers[i].size(), static_cast<std::size_t>(buffers.At(i).Find("byteLength").AsInt64()))
          << name << " buffer " << i;
    }
    ASSERT_EQ(read.accessors.size(), root.Find("accessors").Count()) << name;
    for (std::size_t a = 0; a < read.accessors.size(); ++a) {
      const JsonValue& accessor = root.Find("accessors").At(a);
      // Accessors come back as flat floats: a count of 24 with 3 components has to give 72 values.
      EXPECT_EQ(read.accessors[a].size(),
                static_cast<std::size_t>(accessor.Find("count").AsInt64()) * static_cast<std::size_t>(read.components[a]))
          << name << " accessor " << a;
      // Normalized integers decode to fractions, while their min and max are declared in the
      // stored integer units, so the two cannot be compared directly.
      if (!accessor.Find("normalized").AsBool()) {
        ExpectAccessorBounds(accessor, read.accessors[a], read.components[a], name + " accessor " + std::to_string(a));
      }
    }

    // The same model with embedded buffers, external files and as GLB.
    const torvex_test::GltfModel model{root, read.buffers};
    std::map<std::string, Bytes> external = {};
    const std::string external_json = torvex_test::WriteExternalGltf(model, "../bin/" + name + "_", &external);
    std::map<std::string, Bytes> external_files;
    // The prefix is the folder e.gltf is read from. Together with the "../bin/" names given to the
    // writer, it makes the read depend on buffer URIs being resolved against the folder of the
    // .gltf file.
    for (const auto& [file_name, bytes] : external) external_files["models/sub/" + file_name] = bytes;
    external_files["models/sub/e.gltf"] = Bytes(external_json.begin(), external_json.end());
    const std::string embedded = torvex_test::WriteEmbeddedGltf(model);
    const struct {
      const char* form;
      std::string path;
      std::map<std::string, Bytes> files;
    } forms[] = {
        {"embedded", "e.gltf", {{"e.gltf", Bytes(embedded.begin(), embedded.end())}}},
        {"external", "models/sub/e.gltf", external_files},
        {"GLB", "m.glb", {{"m.glb", torvex_test::WriteGlbModel(model)}}},
    };
    for (const auto& form : forms) {
      const torvex_test::GltfReadOutcome again = torvex_test::ReadGltfCompletely(form.path, form.files);
      ASSERT_TRUE(again.ok) << name << " " << form.form << ": " << again.error;
      // Exact float equality is right here because each form is written from the same decoded
      // buffers; a conversion may change the container but not a single value.
      EXPECT_EQ(again.accessors, read.accessors) << name << " " << form.form;
      EXPECT_EQ(again.document.images.size(), read.document.images.size()) << name << " " << form.form;
    }
  }
}

// The model as the reader makes it from a file of the model folder.
GltfDocument ReadModelFile(const std::string& name) {
  const fs::path path = GltfModelFolder() / name;
  GltfReader reader;
  GltfDocument doc;
  const bool ok = reader.ReadFile(
      path.string(),
      [](const std::string& file, std::vector<std::uint8_t>& bytes) {
        bytes = ReadBytes(file);
        // An empty result counts as a missing file, since ReadBytes has no other way to signal
        // failure.
        return !bytes.empty();
      },
      &doc);
  // EXPECT is used because ASSERT can only return from a void function. After a failure the caller
  // still gets doc as the reader left it.
  EXPECT_TRUE(ok) << name << ": " << reader.error;
  return doc;
}

// The returned value is used after the local text is gone, so it must not point into that text. A
// parse failure is reported here, but the caller carries on with whatever root holds.
JsonValue ParsedJson(const Bytes& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  JsonValue root;
  JsonParser parser(text.data(), text.size());
  EXPECT_TRUE(parser.Parse(root)) << parser.error;
  return root;
}

// Every file's model holds what the folder's list of counts says: nodes,
// meshes, primitives, clips, skins and materials; its scene roots are the
// default scene's nodes; and its file has the scenes and cameras counted.
TEST(GltfModelFiles, SceneContentMatchesTheListOfCounts) {
  const Bytes listing = ReadBytes(GltfModelFolder() / "EXPECTED.md");
  const std::string text(listing.begin(), listing.end());
  const std::size_t open = text.find("```json");
  ASSERT_NE(open, std::string::npos);
  const std::size_t start = text.find('{', open);
  // The search starts at the opening brace, past the opening fence; from the fence itself it would
  // match the same three backticks again.
  const std::size_t end = text.find("```", start);
  const JsonValue expected = ParsedJson(Bytes(text.begin() + start, text.begin() + end));
  ASSERT_GE(expected.Count(), 10u);
  // The list drives the loop, so a model needs an entry there to be checked by this test.
  for (const auto& [name, counts] : expected.members) {
    SCOPED_TRACE(name);
    const GltfDocument doc = ReadModelFile(name);
    std::size_t primitives = 0;
    for (const GltfMesh& mesh : doc.meshes) primitives += mesh.primitives.size();
    // A count absent from the list falls back to -1, which no container size equals, so a
    // forgotten entry fails instead of passing as zero.
    EXPECT_EQ(doc.nodes.size(), counts.Find("nodes").AsInt(-1));
    EXPECT_EQ(doc.meshes.size(), counts.Find("meshes").AsInt(-1));
    EXPECT_EQ(primitives, counts.Find("primitives").AsInt(-1));
    EXPECT_EQ(doc.animations.size(), counts.Find("animations").AsInt(-1));
    EXPECT_EQ(doc.skins.size(), counts.Find("skins").AsInt(-1));
    EXPECT_EQ(doc.materials.size(), counts.Find("materials").AsInt(-1));
    const JsonValue root = ParsedJson(ReadBytes(GltfModelFolder() / name));
    EXPECT_EQ(root.Find("scenes").Count(), counts.Find("scenes").AsInt(-1));
    EXPECT_EQ(root.Find("cameras").Count(), counts.Find("cameras").AsInt(-1));
    const JsonValue& scene_nodes = root.Find("scenes").At(static_cast<std::size_t>(counts.Find("scene").AsInt(0)));
    std::vector<std::int32_t> roots;
    for (std::size_t i = 0; i < scene_nodes.Find("nodes").Count(); ++i) {
      roots.push_back(scene_nodes.Find("nodes").At(i).AsInt(-1));
    }
    // Comparing whole vectors makes the order of the roots count, not just which nodes they are.
    EXPECT_EQ(doc.sceneRoots, roots);
    for (const GltfNode& node : doc.nodes) {
      for (const std::int32_t child : node.children) {
        // The pointer difference is the node's own index: for the third node it is 2, so each of
        // its children must name 2 as parent.
        EXPECT_EQ(doc.nodes[static_cast<std::size_t>(child)].parent, &node - doc.nodes.data());
      }
    }
  }
}

// The clips of real files sample to their own accessors' key values at the
// key times, and half-way between two keys to the mean of the two (for
// rotations the sum along the shorter arc, compared as unit quaternions).
TEST(GltfModelFiles, ClipsSampleToTheirOwnKeys) {
  int checked = 0;
  for (const char* name : {"AnimatedTriangle.gltf", "BoxAnimated.gltf", "SimpleSkin.gltf"}) {
    SCOPED_TRACE(name);
    const GltfDocument doc = ReadModelFile(name);
    const Bytes file = ReadBytes(GltfModelFolder() / name);
    // This read supplies the keys as plain accessor floats, so the clips in doc are checked
    // against data taken from the file by index and not against their own stored copy.
    const torvex_test::GltfReadOutcome read = torvex_test::ReadGltfCompletely("m.gltf", {{"m.gltf", file}});
    ASSERT_TRUE(read.ok) << read.error;
    const JsonValue root = ParsedJson(file);
    ASSERT_EQ(doc.animations.size(), root.Find("animations").Count());
    for (std::size_t a = 0; a < doc.animations.size(); ++a) {
      const GltfAnimation& clip = doc.animations[a];
      const JsonValue& clip_json = root.Find("animations").At(a);
      ASSERT_EQ(clip.channels.size(), clip_json.Find("channels").Count());
      for (const GltfAnimationChannel& channel : clip.channels) {
        const JsonValue& sampler = clip_json.Find("samplers").At(static_cast<std::size_t>(channel.sampler));
        const std::vector<float>& times = read.accessors.at(static_cast<std::size_t>(sampler.Find("input").AsInt(-1)));
        const std::vector<float>& values = read.accessors.at(static_cast<std::size_t>(sampler.Find("output").AsInt(-1)));
        const std::size_t c = channel.path == GltfAnimationChannel::kRotation ? 4 : 3;
        // One value per key is required, which rules out cubic spline output with its two tangents
        // beside each value. It also keeps key(i) inside the array.
        ASSERT_EQ(values.size(), times.size() * c);
        const auto key = [&](std::size_t i) { return std::vector<float>(values.begin() + i * c, values.begin() + (i + 1) * c); };
        const auto sampled = [&](float time) {
          std::vector<vk3d::NodeTransform> pose(doc.nodes.size());
          // The pose needs one entry per node because channel.node indexes it, and it starts from
          // the nodes' own transforms before the clip is applied.
          for (std::size_t i = 0; i < pose.size(); ++i) pose[i] = doc.nodes[i].local;
          clip.Sample(time, false, pose);
          const vk3d::NodeTransform& t = pose[static_cast<std::size_t>(channel.node)];
          if (channel.path == GltfAnimationChannel::kRotation) {
            return std::vector<float>{t.rotation.x, t.rotation.y, t.rotation.z, t.rotation.w};
          }
          const float* v = channel.path == GltfAnimationChannel::kTranslation ? t.translation : t.scale;
          return std::vector<float>(v, v + 3);
        };
        const auto expect_near = [&](std::vector<float> got, std::vector<float> want, float time) {
          // Rotations as unit quaternions on the same side (the files'
          // keys are written to three places).
          if (c == 4) {
            // A quaternion and its negation are the same rotation. If got is (0, 0, 0, 1) and want
            // is (0, 0, 0, -1), dot is -1 and want is negated, so the two agree.
            float dot = 0, got_length = 0, want_length = 0;
            for (std::size_t k = 0; k < 4; ++k) {
              dot += got[k] * want[k];
              got_length += got[k] * got[k];
              want_length += want[k] * want[k];
            }
            for (float& g : got) g /= std::sqrt(got_length);
            for (float& w : want) w *= (dot < 0 ? -1.0f : 1.0f) / std::sqrt(want_length);
          }
          for (std::size_t k = 0; k < c; ++k) EXPECT_NEAR(got[k], want[k], 1e-4) << "time " << time << " component " << k;
          ++checked;
        };
        for (std::size_t i = 0; i < times.size(); ++i) {
          expect_near(sampled(times[i]), key(i), times[i]);
          // The last key has no successor to be half-way to. A channel with 3 keys therefore makes
          // 5 comparisons: 3 at keys and 2 between them.
          if (i + 1 == times.size()) continue;
          std::vector<float> a0 = key(i), a1 = key(i + 1), mean(c);
          float dot = 0;
          for (std::size_t k = 0; k < c; ++k) dot += a0[k] * a1[k];
          // A negative dot product means the second quaternion lies on the far side, so it is
          // negated to make the sum follow the shorter arc.
          const float turn = c == 4 && dot < 0 ? -1.0f : 1.0f;
          // Translations of 0 and 2 give 1. For rotations the halving does not matter, since
          // expect_near normalizes; at the midpoint the normalized sum equals the spherical
          // interpolation, so the check suits either method.
          for (std::size_t k = 0; k < c; ++k) mean[k] = (a0[k] + turn * a1[k]) / 2;
          const float half = (times[i] + times[i + 1]) / 2;
          expect_near(sampled(half), mean, half);
        }
      }
    }
  }
  // Guards against a pass where the files yielded few or no channels to compare.
  EXPECT_GT(checked, 40);

  // The morph weights are read as a channel that moves nothing.
  const GltfDocument morph = ReadModelFile("SimpleMorph.gltf");
  ASSERT_EQ(morph.animations.size(), 1u);
  ASSERT_EQ(morph.animations[0].channels.size(), 1u);
  EXPECT_EQ(morph.animations[0].channels[0].path, GltfAnimationChannel::kWeights);
  // These transforms are default-constructed, not copied from the nodes, so identity values after
  // sampling show that the weights channel left the pose alone.
  std::vector<vk3d::NodeTransform> pose(morph.nodes.size());
  morph.animations[0].Sample(morph.animations[0].duration / 2, false, pose);
  for (std::size_t i = 0; i < pose.size(); ++i) {
    EXPECT_EQ(pose[i].translation[0], 0.0f);
    EXPECT_EQ(pose[i].scale[0], 1.0f);
    EXPECT_EQ(pose[i].rotation.w, 1.0f);
  }
}

TEST(GltfModelFiles, CutAndFlippedFilesReadOrFailWithOneMessage) {
  const torvex_test::GltfModel triangle = torvex_test::TriangleModel();
  const std::string embedded = torvex_test::WriteEmbeddedGltf(triangle);
  // The skinned strip and the textured box take the damage through the
  // model readers: primitives, materials, nodes, skins and clips.
  const std::vector<Bytes> files = {torvex_test::WriteGlbModel(triangle), Bytes(embedded.begin(), embedded.end()),
                                    torvex_test::WriteGlbModel(torvex_test::SkinnedStripModel()),
                                    torvex_test::WriteGlbModel(torvex_test::TexturedBoxModel())};
  int failures = 0;
  int reads = 0;
  for (const Bytes& whole : files) {
    const torvex_test::GltfReadOutcome intact = torvex_test::ReadGltfCompletely("m", {{"m", whole}});
    ASSERT_TRUE(intact.ok) << intact.error;
    // The first two entries of files are both the triangle, as GLB and as embedded JSON, so their
    // order in the list matters. The expected 128/255 shows a normalized value being decoded.
    if (&whole - files.data() < 2) {
      ASSERT_EQ(intact.accessors.size(), 3u);
      EXPECT_EQ(intact.accessors[2], (std::vector<float>{0.0f, 128.0f / 255.0f, 1.0f, 1.0f}));
    }
    std::vector<Bytes> variants;
    // The cuts run from an empty file to one byte short of the whole, which is already read above
    // as intact.
    for (std::size_t n = 0; n < whole.size(); ++n) variants.emplace_back(whole.begin(), whole.begin() + n);
    for (std::size_t i = 0; i < whole.size(); ++i) {
      // The masks flip the lowest bit, the highest bit and all bits: 0x41 becomes 0x40, 0xC1 and
      // 0xBE. With the cuts, a file of 1000 bytes gives 4000 variants.
      for (const std::uint8_t mask : {0x01, 0x80, 0xFF}) {
        Bytes flipped = whole;
        flipped[i] ^= mask;
        variants.push_back(std::move(flipped));
      }
    }
    for (const Bytes& variant : variants) {
      const torvex_test::GltfReadOutcome out = torvex_test::ReadGltfCompletely("m", {{"m", variant}});
      // Either outcome is accepted, because a flipped byte inside vertex data can still leave a
      // well-formed file; the values read are therefore not compared.
      if (out.ok) {
        ++reads;
        EXPECT_TRUE(out.error.empty()) << out.error;
        for (const GltfAnimation& clip : out.document.animations) {
          std::vector<vk3d::NodeTransform> pose(out.document.nodes.size());
          // The sampled pose is not checked. The call is there so that a damaged clip the reader
          // accepted also has to run against a pose sized to its document's nodes.
          clip.Sample(0.3f, true, pose);
        }
      } else {
        ++failures;
        EXPECT_FALSE(out.error.empty());
        EXPECT_EQ(out.error.find('\n'), std::string::npos) << out.error;
      }
    }
  }
  // Both outcomes have to occur, or one of the two branches above would have gone untested.
  EXPECT_GT(failures, 0);
  EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace torvex::testing
