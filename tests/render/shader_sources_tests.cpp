/*
 * Checks where shader sources come from: a loose file found from the base folder is used first,
 * and the copy embedded in the program answers when there is none or when the loose one fails to
 * compile. The tests point the library's static base folder at a scratch directory, compile
 * through the singleton and read from the result which source was used. One test compares the
 * embedded table with the source folder byte for byte, and the last starts the render pipeline on
 * a broken loose file and draws with the fallback.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/debug_output.h"
#include "platform/scratch_dir.h"
#include "render/render_test_support.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/render/shader_sources.h"
#include "vkframework/include/embedded_shaders.h"

namespace torvex::test {
namespace {

namespace fs = std::filesystem;

const char kGoodSprite[] =
    "float4 PSSprite(float4 pos : SV_Position) : SV_Target { return float4(1, 0, 0, 1); }\r\n";
const char kBroken[] = "float4 main( : SV_Target { syntax error here\r\n";

using TempFolder = torvex::testing::ScratchDir;

// Each test sets the base folder itself, to a directory local to its body. That directory is
// already removed when TearDown runs, so the reset keeps the next test from searching a path that
// is gone.
class ShaderSourcesTest : public ::testing::Test {
 protected:
  void TearDown() override { ShaderSourceLibrary::SetBaseFolderForTest(""); }
  ShaderSourceLibrary& lib = ShaderSourceLibrary::Instance();
};

TEST_F(ShaderSourcesTest, EveryEmbeddedEntryPointCompiles) {
  TempFolder empty;
  // An empty base folder makes the embedded copies answer, which the check of the source name
  // below requires.
  ShaderSourceLibrary::SetBaseFolderForTest(empty.path());
  struct Entry {
    const char* file;
    const char* entry;
    const char* target;
  };
  const Entry entries[] = {
      {"FullScreenVS_D3D12.hlsl", "main", "vs_5_0"}, {"LinearFilter.hlsl", "main", "ps_5_0"},
      {"LinearFilter.hlsl", "mainPremul", "ps_5_0"}, {"CubicFilter.hlsl", "main", "ps_5_0"},
      {"LanczosFilter.hlsl", "main", "ps_5_0"},      {"SharpLinearFilter.hlsl", "main", "ps_5_0"},
      {"ScalingFilter_Advanced.hlsl", "main", "ps_5_0"}, {"RuleTransition.hlsl", "main", "ps_5_0"},
      {"MaskClip.hlsl", "main", "ps_5_0"},           {"EdgeClip.hlsl", "main", "ps_5_0"},
      {"ScreenFilter.hlsl", "main", "ps_5_0"},       {"Yuv420ToBgra.hlsl", "VS", "vs_5_0"},
      {"Yuv420ToBgra.hlsl", "PS", "ps_5_0"},         {"Sprite2D.hlsl", "VSSprite", "vs_5_0"},
      {"Sprite2D.hlsl", "PSSprite", "ps_5_0"},       {"Sprite2D.hlsl", "VSResolve", "vs_5_0"},
      {"Sprite2D.hlsl", "PSResolve", "ps_5_0"},      {"Sprite2D.hlsl", "PSSpritePoint", "ps_5_0"},
  };
  for (const Entry& e : entries) {
    std::vector<std::uint32_t> code;
    const ShaderCompileResult r = lib.Compile(e.file, e.entry, e.target, 0, &code);
    EXPECT_FALSE(GpuFailed(r.hr)) << e.file << " " << e.entry << ": " << r.output;
    EXPECT_FALSE(code.empty()) << e.file << " " << e.entry;
    EXPECT_EQ(r.source, std::string("(embedded) ") + e.file);
    EXPECT_FALSE(r.looseFailed);
  }
}

TEST_F(ShaderSourcesTest, EmbeddedTableIsTheFolderSortedAndByteExact) {
  const fs::path folder = TORVEX_SHADER_SOURCE_DIR;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order, and the table is compared by index. The sort goes by
  // character code, so capitals come before small letters, and the table has to follow the same
  // order.
  std::sort(names.begin(), names.end());
  std::size_t count = 0;
  const vkfx::EmbeddedShaderSource* table = vkfx::GetEmbeddedShaderSources(&count);
  // Has to stop the test on a mismatch, since the loop uses count to index names as well.
  ASSERT_EQ(count, names.size());
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_EQ(names[i], table[i].name);
    std::ifstream in(folder / names[i], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string(table[i].text, table[i].size), bytes) << names[i];
    // The terminator lies just past the stated size, so the text also works as a C string.
    EXPECT_EQ(table[i].text[table[i].size], '\0');
  }
}

TEST_F(ShaderSourcesTest, LookupByNameIgnoresCaseAndFolders) {
  TempFolder empty;
  ShaderSourceLibrary::SetBaseFolderForTest(empty.path());
  std::vector<std::uint32_t> code;
  ShaderCompileResult r = lib.Compile("sprite2d.HLSL", "PSSprite", "ps_5_0", 0, &code);
  EXPECT_FALSE(GpuFailed(r.hr));
  // The result repeats the name as the caller wrote it, not as the table spells it.
  EXPECT_EQ(r.source, "(embedded) sprite2d.HLSL");
  r = lib.Compile("sub\\Sprite2D.hlsl", "PSSprite", "ps_5_0", 0, &code);
  EXPECT_FALSE(GpuFailed(r.hr));
  ASSERT_NE(lib.FindEmbedded("../x/ColorAdjust.hlsli"), nullptr);
  r = lib.Compile("Missing.hlsl", "main", "ps_5_0", 0, &code);
  EXPECT_EQ(r.hr, kShaderFileNotFound);
  EXPECT_EQ(r.source, "Missing.hlsl");
  EXPECT_TRUE(r.output.empty());
  // The vector still held the code of the compile before, so a failed lookup has to clear it.
  EXPECT_TRUE(code.empty());
}

TEST_F(ShaderSourcesTest, LooseFileWinsAndABrokenOneFallsBack) {
  TempFolder base;
  ShaderSourceLibrary::SetBaseFolderForTest(base.path());
  base.Put("Shaders/Sprite2D.hlsl", kGoodSprite);
  std::vector<std::uint32_t> code;
  ShaderCompileResult r = lib.Compile("Sprite2D.hlsl", "PSSprite", "ps_5_0", 0, &code);
  EXPECT_FALSE(GpuFailed(r.hr));
  EXPECT_EQ(r.source, base.path() + "/Shaders/Sprite2D.hlsl");
  EXPECT_TRUE(r.output.empty());

  // Replaces the good file under the same name. The library must notice the new text on the next
  // call and not reuse the earlier result.
  base.Put("Shaders/Sprite2D.hlsl", kBroken);
  r = lib.Compile("Sprite2D.hlsl", "PSSprite", "ps_5_0", 0, &code);
  EXPECT_FALSE(GpuFailed(r.hr));
  EXPECT_TRUE(r.looseFailed);
  EXPECT_NE(r.output.find("error"), std::string::npos) << r.output;
  EXPECT_FALSE(code.empty());

  // A loose file whose include is missing also falls back.
  base.Put("Shaders/EdgeClip.hlsl", "#include \"Nowhere.hlsli\"\r\n");
  r = lib.Compile("EdgeClip.hlsl", "main", "ps_5_0", 0, &code);
  EXPECT_FALSE(GpuFailed(r.hr));
  EXPECT_TRUE(r.looseFailed);

  // Loose includes resolve beside the including file.
  base.Put("Shaders/Part.hlsli", "float4 Colour() { return float4(0, 1, 0, 1); }\r\n");
  base.Put("Shaders/LinearFilter.hlsl",
             "#include \"Part.hlsli\"\r\nfloat4 main(float4 p : SV_Position) : SV_Target { return Colour(); }\r\n");
  r = lib.Compile("LinearFilter.hlsl", "main", "ps_5_0", 0, &code);
  EXPECT_FALSE(GpuFailed(r.hr)) << r.output;
  EXPECT_FALSE(r.looseFailed);
}

TEST_F(ShaderSourcesTest, FolderChainAndContentPolicy) {
  TempFolder root;
  // The parents of bin are k, j, i and then h, where Near.hlsl lies, so the search has to climb at
  // least that far. Far.hlsl lies at the root, twelve steps up, and has to stay out of reach.
  const std::string exe = root.path() + "/a/b/c/d/e/f/g/h/i/j/k/bin";
  fs::create_directories(exe);
  ShaderSourceLibrary::SetBaseFolderForTest(exe);
  root.Put("a/b/c/d/e/f/g/h/vkframework/Shaders/Near.hlsl", "x");  // three folders above
  root.Put("vkframework/Shaders/Far.hlsl", "x");                    // twelve folders above
  EXPECT_EQ(lib.FindLooseFile("Near.hlsl"), root.path() + "/a/b/c/d/e/f/g/h/vkframework/Shaders/Near.hlsl");
  EXPECT_EQ(lib.FindLooseFile("Far.hlsl"), "");
  root.Put("a/b/c/d/e/f/g/h/i/j/k/bin/vkframework/Shaders/Own.hlsl", "x");

  // In a distribution build the parents are not searched: Near.hlsl disappears, while Own.hlsl,
  // below the base folder itself, is still found.
  SetDistributionBuildForTests(true);
  EXPECT_EQ(lib.FindLooseFile("Near.hlsl"), "");
  EXPECT_NE(lib.FindLooseFile("Own.hlsl"), "");
  // Removes the override, which would otherwise stay on for later tests. The lookup after it shows
  // that the build kind is read on each search.
  SetDistributionBuildForTests(std::nullopt);
  EXPECT_NE(lib.FindLooseFile("Near.hlsl"), "");
}

class LooseShaderPipelineTest : public RenderFixture {
 protected:
  void SetUp() override {
    base_ = std::make_unique<TempFolder>();
    base_->Put("Shaders/LinearFilter.hlsl", kBroken);
    ShaderSourceLibrary::SetBaseFolderForTest(base_->path());
    capture_ = std::make_unique<DebugCapture>();
    // Has to come last: the base SetUp creates the pipeline, which compiles the shaders and logs
    // the fallback, so the broken file and the log capture must already be in place.
    RenderFixture::SetUp();
  }
  void TearDown() override {
    RenderFixture::TearDown();
    capture_.reset();
    ShaderSourceLibrary::SetBaseFolderForTest("");
  }
  std::unique_ptr<TempFolder> base_;
  std::unique_ptr<DebugCapture> capture_;
};

TEST_F(LooseShaderPipelineTest, BrokenLooseShaderFallsBackWithALogLine) {
  EXPECT_TRUE(capture_->Contains("[RenderCorePipeline] Loose shader failed; used the embedded copy instead:"));
  EXPECT_TRUE(pipeline->HasState(PipelineStateId::kLinear));
  // Linear filtering leaves a solid colour as it is, so enlarging 2x2 texels to 4x4 pixels has to
  // give back 10, 20, 30, 255 with a difference of 0.
  auto tex = Solid(2, 2, {10, 20, 30, 255});
  ScalerSprite s = Quad(tex.get(), 0, 0, 4, 4);
  std::vector<Rgba> drawn;
  ASSERT_TRUE(Draw({s}, &drawn));
  EXPECT_TRUE(Near(drawn[1], Rgba{10, 20, 30, 255}, 0));
}

}  // namespace
}  // namespace torvex::test
