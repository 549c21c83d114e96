// Real models other tools wrote, read as they are and in the other forms the
// test writer converts them to; and the writer's triangle cut short and with
// flipped bytes, which must read or fail with one message.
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

fs::path SharedGltfFolder() {
  const char* shared = std::getenv("TORVEX_SHARED_TESTDATA");
  return fs::path(shared ? shared : "../shared/testdata") / "gltf";
}

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where an accessor declares min and max, its decoded components reach them
// and stay inside them.
void ExpectAccessorBounds(const JsonValue& accessor, const std::vector<float>& values, std::int32_t comps,
                          const std::string& label) {
  const JsonValue& min = accessor.Find("min");
  const JsonValue& max = accessor.Find("max");
  if (!min.IsArray() || !max.IsArray() || comps <= 0 || values.empty()) return;
  for (std::int32_t j = 0; j < comps; ++j) {
    float lo = values[j];
    float hi = values[j];
    for (std::size_t i = j; i < values.size(); i += comps) {
      lo = std::min(lo, values[i]);
      hi = std::max(hi, values[i]);
    }
    const double want_lo = min.At(j).AsNumber(lo);
    const double want_hi = max.At(j).AsNumber(hi);
    EXPECT_NEAR(lo, want_lo, 1e-5 * std::max(1.0, std::fabs(want_lo))) << label << " component " << j;
    EXPECT_NEAR(hi, want_hi, 1e-5 * std::max(1.0, std::fabs(want_hi))) << label << " component " << j;
  }
}

TEST(GltfModelFiles, SampleModelsReadInEveryForm) {
  std::vector<fs::path> models;
  for (const auto& entry : fs::directory_iterator(SharedGltfFolder())) {
    if (entry.path().extension() == ".gltf" || entry.path().extension() == ".glb") models.push_back(entry.path());
  }
  std::sort(models.begin(), models.end());
  ASSERT_GE(models.size(), 10u) << SharedGltfFolder();
  for (const fs::path& path : models) {
    const std::string name = path.filename().string();
    const Bytes file = ReadBytes(path);
    const torvex_test::GltfReadOutcome read = torvex_test::ReadGltfCompletely("models/" + name, {{"models/" + name, file}});
    ASSERT_TRUE(read.ok) << name << ": " << read.error;

    const std::string text(file.begin(), file.end());
    JsonValue root;
    JsonParser parser(text.data(), text.size());
    ASSERT_TRUE(parser.Parse(root)) << name;
    const JsonValue& buffers = root.Find("buffers");
    ASSERT_EQ(read.buffers.size(), buffers.Count()) << name;
    for (std::size_t i = 0; i < read.buffers.size(); ++i) {
      EXPECT_EQ(read.buffers[i].size(), static_cast<std::size_t>(buffers.At(i).Find("byteLength").AsInt64()))
          << name << " buffer " << i;
    }
    ASSERT_EQ(read.accessors.size(), root.Find("accessors").Count()) << name;
    for (std::size_t a = 0; a < read.accessors.size(); ++a) {
      const JsonValue& accessor = root.Find("accessors").At(a);
      EXPECT_EQ(read.accessors[a].size(),
                static_cast<std::size_t>(accessor.Find("count").AsInt64()) * static_cast<std::size_t>(read.components[a]))
          << name << " accessor " << a;
      if (!accessor.Find("normalized").AsBool()) {
        ExpectAccessorBounds(accessor, read.accessors[a], read.components[a], name + " accessor " + std::to_string(a));
      }
    }

    // The same model with embedded buffers, external files and as GLB.
    const torvex_test::GltfModel model{root, read.buffers};
    std::map<std::string, Bytes> external = {};
    const std::string external_json = torvex_test::WriteExternalGltf(model, "../bin/" + name + "_", &external);
    std::map<std::string, Bytes> external_files;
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
      EXPECT_EQ(again.accessors, read.accessors) << name << " " << form.form;
      EXPECT_EQ(again.document.images.size(), read.document.images.size()) << name << " " << form.form;
    }
  }
}

TEST(GltfModelFiles, CutAndFlippedFilesReadOrFailWithOneMessage) {
  const torvex_test::GltfModel triangle = torvex_test::TriangleModel();
  const std::string embedded = torvex_test::WriteEmbeddedGltf(triangle);
  const std::vector<Bytes> files = {torvex_test::WriteGlbModel(triangle), Bytes(embedded.begin(), embedded.end())};
  int failures = 0;
  int reads = 0;
  for (const Bytes& whole : files) {
    const torvex_test::GltfReadOutcome intact = torvex_test::ReadGltfCompletely("m", {{"m", whole}});
    ASSERT_TRUE(intact.ok) << intact.error;
    ASSERT_EQ(intact.accessors.size(), 3u);
    EXPECT_EQ(intact.accessors[2], (std::vector<float>{0.0f, 128.0f / 255.0f, 1.0f, 1.0f}));
    std::vector<Bytes> variants;
    for (std::size_t n = 0; n < whole.size(); ++n) variants.emplace_back(whole.begin(), whole.begin() + n);
    for (std::size_t i = 0; i < whole.size(); ++i) {
      for (const std::uint8_t mask : {0x01, 0x80, 0xFF}) {
        Bytes flipped = whole;
        flipped[i] ^= mask;
        variants.push_back(std::move(flipped));
      }
    }
    for (const Bytes& variant : variants) {
      const torvex_test::GltfReadOutcome out = torvex_test::ReadGltfCompletely("m", {{"m", variant}});
      if (out.ok) {
        ++reads;
        EXPECT_TRUE(out.error.empty()) << out.error;
      } else {
        ++failures;
        EXPECT_FALSE(out.error.empty());
        EXPECT_EQ(out.error.find('\n'), std::string::npos) << out.error;
      }
    }
  }
  EXPECT_GT(failures, 0);
  EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace torvex::testing
