/*
 * Checks that compiled SPIR-V is stored on disk and reused, from the cache key up to a whole
 * pipeline's shaders, and that a Vulkan pipeline cache file is used when its header fits the
 * driver. The shader fixture points two process-wide settings, the cache folder and the base
 * folder of loose sources, at scratch directories. A compile then goes through the shader library,
 * and the test looks at the .spv files it left. Built-in sources are answered without an entry, so
 * a test that needs a real compile first puts a loose file in the base folder. The pipeline cache
 * test starts several devices in turn on one folder and compares the file between starts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/scratch_dir.h"
#include "platform/gpu.h"
#include "runtime/render/render_device.h"
#include "runtime/render/render_pipeline.h"
#include "platform/shader_cache.h"
#include "runtime/render/shader_sources.h"
#include "tests/render/render_test_support.h"
#include "vkframework/include/embedded_shaders.h"

namespace torvex::test {
namespace {

namespace fs = std::filesystem;

using ScratchFolder = torvex::testing::ScratchDir;

// The order of the result is whatever the file system gives, so callers use files[0] after
// asserting that there is exactly one entry.
std::vector<fs::path> CacheFiles(const std::string& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // With the error_code overload a folder that does not exist gives an empty range instead of an
  // exception. Tests that expect no entries at all depend on this, since the spirv folder may not
  // have been created.
  for (const auto& e : fs::directory_iterator(folder + "/spirv", ec)) {
    if (e.path().extension() == ".spv") files.push_back(e.path());
  }
  return files;
}

// A file that cannot be opened reads as an empty string, so a missing entry shows up as a failed
// comparison in the caller.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream truncates the old file and is closed at the end of the statement, so a read
// or compile right after it sees the new bytes.
void WriteBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every built-in source written as a loose file of `base`, so that each
// compile of it misses the built-in SPIR-V and runs the compiler.
void PutLooseCopiesOfEmbeddedSources(const ScratchFolder& base) {
  std::size_t count = 0;
  const vkfx::EmbeddedShaderSource* table = vkfx::GetEmbeddedShaderSources(&count);
  for (std::size_t i = 0; i < count; ++i) {
    // The length comes from the table, not from a terminator, so the loose copy holds the same
    // bytes as the embedded text.
    base.Put(std::string("Shaders/") + table[i].name, std::string_view(table[i].text, table[i].size));
  }
}

// The two sources differ only in the colour they return. Stored under one file name they still
// have to give different SPIR-V, which the test of changed sources compares.
const char kRed[] = "float4 main(float4 p : SV_Position) : SV_Target { return float4(1, 0, 0, 1); }\n";
const char kGreen[] = "float4 main(float4 p : SV_Position) : SV_Target { return float4(0, 1, 0, 1); }\n";

// The scratch folders are members, so they are created before SetUp and removed after TearDown.
// The settings therefore do not point at a deleted folder while a test runs, and TearDown resets
// both because they would otherwise carry over into the next test of the process.
class ShaderCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetShaderCacheFolderForTest(cache.path());
    ShaderSourceLibrary::SetBaseFolderForTest(base.path());
  }
  void TearDown() override {
    SetShaderCacheFolderForTest("");
    ShaderSourceLibrary::SetBaseFolderForTest("");
  }
  // Compiles the pixel shader entry main with flags 0. A failure is recorded with EXPECT because
  // ASSERT cannot be used in a function that returns a value; the caller still gets the code and,
  // through out, the full result.
  std::vector<std::uint32_t> Compile(const char* file, ShaderCompileResult* out = nullptr) {
    std::vector<std::uint32_t> code;
    const ShaderCompileResult r = ShaderSourceLibrary::Instance().Compile(file, "main", "ps_5_0", 0, &code);
    EXPECT_FALSE(GpuFailed(r.hr)) << r.output;
    if (out) *out = r;
    return code;
  }
  ScratchFolder cache;
  ScratchFolder base;  // no loose files unless a test writes one
  ShaderSourceLibrary& lib = ShaderSourceLibrary::Instance();
};

TEST_F(ShaderCacheTest, MissStoresAndHitReadsTheEntry) {
  base.Put("Shaders/LinearFilter.hlsl", kRed);
  const std::vector<std::uint32_t> fresh = Compile("LinearFilter.hlsl");
  ASSERT_FALSE(fresh.empty());
  const auto files = CacheFiles(cache.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].stem().string().size(), 64u);  // hex SHA-256

  std::vector<std::uint32_t> loaded;
  std::string messages;
  // The file name without its extension is the cache key, so the entry can be loaded directly
  // without working the key out again.
  ASSERT_TRUE(LoadCachedShader(cache.path(), files[0].stem().string(), &loaded, &messages));
  EXPECT_EQ(loaded, fresh);

  // A hit answers from the file: a valid entry with other code is returned as is.
  std::vector<std::uint32_t> marked = fresh;
  // The extra word makes the stored code differ from anything the compiler gives for this source.
  // If the next compile returns marked, it read the file; a recompile would return fresh.
  marked.push_back(0x12345678u);
  ASSERT_TRUE(StoreCachedShader(cache.path(), files[0].stem().string(), marked, ""));
  EXPECT_EQ(Compile("LinearFilter.hlsl"), marked);
  // Storing under the same key replaced the entry, so there is still one file.
  EXPECT_EQ(CacheFiles(cache.path()).size(), 1u);
}

TEST_F(ShaderCacheTest, MalformedEntriesAreRecompiledAndReplaced) {
  base.Put("Shaders/EdgeClip.hlsl", kGreen);
  const std::vector<std::uint32_t> fresh = Compile("EdgeClip.hlsl");
  const auto files = CacheFiles(cache.path());
  ASSERT_EQ(files.size(), 1u);
  const std::string good = ReadBytes(files[0]);
  std::string bad_magic = good;
  // The code words are the last part of an entry, four bytes each, so this offset is where they
  // begin: 100 words in an entry of 480 bytes would start at byte 80. The flip turns the first
  // magic byte from 0x03 into 0x02.
  bad_magic[good.size() - fresh.size() * 4] ^= 0x01;  // first byte of the SPIR-V magic
  std::string bad_header = good;
  bad_header[0] = 'X';
  // The first four cases have a wrong length: nothing, a bare start, one word missing and one byte
  // too many. The last three keep the full length, so a check of the size alone would let them
  // through.
  const std::string cases[] = {"", "TVSC", good.substr(0, good.size() - 4), good + "x", bad_magic, bad_header,
                               std::string(good.size(), '\0')};
  for (const std::string& bytes : cases) {
    WriteBytes(files[0], bytes);
    std::vector<std::uint32_t> spirv;
    // The direct load has to come before the compile. The compile rewrites the entry, and a load
    // after it would succeed.
    EXPECT_FALSE(LoadCachedShader(cache.path(), files[0].stem().string(), &spirv, nullptr)) << bytes.size();
    EXPECT_EQ(Compile("EdgeClip.hlsl"), fresh) << bytes.size();
    // Comparing whole files works because compiling the same source again gives the same words,
    // and so the same entry.
    EXPECT_EQ(ReadBytes(files[0]), good) << "entry not rewritten, size " << bytes.size();
  }
}

TEST_F(ShaderCacheTest, ChangedSourceOrIncludeIsACacheMiss) {
  base.Put("Shaders/LinearFilter.hlsl", kRed);
  const std::vector<std::uint32_t> red = Compile("LinearFilter.hlsl");
  base.Put("Shaders/LinearFilter.hlsl", kGreen);
  const std::vector<std::uint32_t> green = Compile("LinearFilter.hlsl");
  EXPECT_NE(red, green);
  // The entry of the old text stays beside the new one; a changed source adds a file and does not
  // replace one.
  EXPECT_EQ(CacheFiles(cache.path()).size(), 2u);

  // A nested include's text is part of the key.
  base.Put("Shaders/Colour.hlsli", "#include \"Value.hlsli\"\nfloat4 Colour() { return float4(V, 0, 0, 1); }\n");
  // Between one and half only this file changes. LinearFilter.hlsl and Colour.hlsli keep their
  // text, so a key made of the main source and its direct includes would wrongly return the first
  // code.
  base.Put("Shaders/Value.hlsli", "#define V 1\n");
  base.Put("Shaders/LinearFilter.hlsl",
             "#include \"Colour.hlsli\"\nfloat4 main(float4 p : SV_Position) : SV_Target { return Colour(); }\n");
  const std::vector<std::uint32_t> one = Compile("LinearFilter.hlsl");
  base.Put("Shaders/Value.hlsli", "#define V 0.5\n");
  const std::vector<std::uint32_t> half = Compile("LinearFilter.hlsl");
  EXPECT_NE(one, half);
  base.Put("Shaders/Value.hlsli", "#define V 1\n");
  EXPECT_EQ(Compile("LinearFilter.hlsl"), one);
  // Red, green, V as 1 and V as 0.5 make four entries. Going back to V 1 gives the earlier key
  // again and adds no fifth.
  EXPECT_EQ(CacheFiles(cache.path()).size(), 4u);
}

TEST_F(ShaderCacheTest, BrokenLooseFileStillFallsBackAndIsNotCached) {
  base.Put("Shaders/LinearFilter.hlsl", "float4 main( : SV_Target { broken\n");
  ShaderCompileResult first;
  const std::vector<std::uint32_t> code = Compile("LinearFilter.hlsl", &first);
  EXPECT_TRUE(first.looseFailed);
  EXPECT_EQ(first.source, "(embedded) LinearFilter.hlsl");
  // The messages of the failed loose compile are kept although the call as a whole succeeds, so
  // the cause can still be reported.
  EXPECT_NE(first.output.find("error"), std::string::npos) << first.output;
  EXPECT_TRUE(CacheFiles(cache.path()).empty());  // the embedded copy was built with the program

  // The second call has to report the failure with the same text, not just return the fallback
  // silently.
  ShaderCompileResult again;
  EXPECT_EQ(Compile("LinearFilter.hlsl", &again), code);
  EXPECT_TRUE(again.looseFailed);
  EXPECT_EQ(again.output, first.output);
  // The fallback is what the compiler makes of the embedded text.
  PutLooseCopiesOfEmbeddedSources(base);
  // The copies have overwritten the broken file, so this compile takes the loose path and
  // succeeds. Equal code shows that the embedded SPIR-V matches its source.
  ShaderCompileResult loose;
  EXPECT_EQ(Compile("LinearFilter.hlsl", &loose), code);
  EXPECT_FALSE(loose.looseFailed);
}

TEST_F(ShaderCacheTest, WithoutAFolderNothingIsCached) {
  // The next line makes this path a regular file, so no directory can exist or be created below
  // it.
  SetShaderCacheFolderForTest(cache.path() + "/file");
  cache.Put("file", "not a folder");
  EXPECT_FALSE(Compile("LinearFilter.hlsl").empty());
}

TEST_F(ShaderCacheTest, ParallelCompilesMatchSerialOnesAndTheCache) {
  // Every compile of the set misses here and runs on worker threads at once.
  PutLooseCopiesOfEmbeddedSources(base);
  const PipelineShaderSet parallel = RenderCorePipeline::CompileShaders();
  ASSERT_FALSE(parallel.items.empty());
  for (const PipelineShaderSet::Item& item : parallel.items) {
    EXPECT_FALSE(GpuFailed(item.result.hr)) << item.result.source << ": " << item.result.output;
    EXPECT_FALSE(item.code.empty()) << item.result.source;
  }
  const std::size_t entries = CacheFiles(cache.path()).size();
  // Two items with the same file, entry, profile and flags have one key and so one file: 12 items
  // could leave 11 entries.
  EXPECT_GE(entries, parallel.items.size() - 1);  // LinearFilter main may be one entry shared by two items

  // The base folder still holds the loose copies, so an empty cache leads to the compiler and not
  // to the built-in SPIR-V.
  ScratchFolder other;  // all misses again, one at a time in a fresh cache
  SetShaderCacheFolderForTest(other.path());
  std::vector<std::uint32_t> serial;
  ASSERT_FALSE(GpuFailed(lib.Compile("ScalingFilter_Advanced.hlsl", "main", "ps_5_0", 0, &serial).hr));
  bool found = false;
  // The items are searched by their code, so the test does not depend on where this shader stands
  // in the set.
  for (const PipelineShaderSet::Item& item : parallel.items) found = found || item.code == serial;
  EXPECT_TRUE(found) << "the parallel compile of ScalingFilter_Advanced differs from the serial one";

  SetShaderCacheFolderForTest(cache.path());  // now every item is a hit
  const PipelineShaderSet cached = RenderCorePipeline::CompileShaders();
  ASSERT_EQ(cached.items.size(), parallel.items.size());
  for (std::size_t i = 0; i < cached.items.size(); ++i) {
    EXPECT_EQ(cached.items[i].code, parallel.items[i].code) << i;
    // A hit has to name the same source as the compile that filled the entry, so messages read the
    // same on a later start.
    EXPECT_EQ(cached.items[i].result.source, parallel.items[i].result.source) << i;
  }
  // Hits leave the folder as it was; a higher count would mean that some key changed between the
  // two runs.
  EXPECT_EQ(CacheFiles(cache.path()).size(), entries);
}

// A first start compiles nothing: every entry the render core, the sprite
// batch and the movie overlay ask of the built-in sources was compiled with
// the program, and each is what the compiler makes of that source today.
TEST_F(ShaderCacheTest, BuiltInEntriesAnswerEveryEngineShaderWithoutACompile) {
  const PipelineShaderSet set = RenderCorePipeline::CompileShaders();
  for (const PipelineShaderSet::Item& item : set.items) {
    EXPECT_FALSE(GpuFailed(item.result.hr)) << item.result.source << ": " << item.result.output;
  }
  // Each row is file, entry and profile. Together with the pipeline's items the rows have to cover
  // the whole built-in table, so a shader added to that table needs a row here or an item in the
  // pipeline set.
  const char* const kOthers[][3] = {{"Sprite2D.hlsl", "VSSpriteInstances", "vs_5_0"},
                                    {"Sprite2D.hlsl", "PSSprite", "ps_5_0"},
                                    {"Sprite2D.hlsl", "PSSpritePoint", "ps_5_0"},
                                    {"Sprite2D.hlsl", "PSSpritePlain", "ps_5_0"},
                                    {"Sprite2D.hlsl", "PSSpritePointPlain", "ps_5_0"},
                                    {"Sprite2D.hlsl", "VSResolve", "vs_5_0"},
                                    {"Sprite2D.hlsl", "PSResolve", "ps_5_0"},
                                    {"Yuv420ToBgra.hlsl", "VS", "vs_5_0"},
                                    {"Yuv420ToBgra.hlsl", "PS", "ps_5_0"}};
  for (const auto& other : kOthers) {
    std::vector<std::uint32_t> code;
    EXPECT_FALSE(GpuFailed(lib.Compile(other[0], other[1], other[2], 0, &code).hr)) << other[0] << " " << other[1];
  }
  // This has to be checked before the loose copies are written, because the compiles after that do
  // store entries.
  EXPECT_TRUE(CacheFiles(cache.path()).empty());

  PutLooseCopiesOfEmbeddedSources(base);
  std::size_t count = 0;
  const EmbeddedSpirv* built = vkfx::GetEmbeddedShaderSpirv(&count);
  // The pipeline's items and the nine rows above must add up exactly: a set of 20 items needs 29
  // built-in entries. An entry that nothing asks for fails here as well as a missing one.
  ASSERT_EQ(count, set.items.size() + std::size(kOthers));
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<std::uint32_t> fresh;
    ASSERT_FALSE(GpuFailed(lib.Compile(built[i].file, built[i].entry, built[i].profile, 0, &fresh).hr));
    // The count is in elements of words, not in bytes.
    EXPECT_EQ(std::vector<std::uint32_t>(built[i].words, built[i].words + built[i].count), fresh)
        << built[i].file << " " << built[i].entry;
  }
}

TEST(ShaderCacheKeyTest, EveryPartChangesTheKey) {
  const std::vector<ShaderIncludeText> inc = {{"a.hlsli", "x"}};
  const std::string base = ShaderCacheKey("c1", "f.hlsl", "main", "ps_5_0", 0, "src", inc);
  // Each variant but the last changes one argument of the base call. The last moves the x from the
  // include's text to the end of the source, so the amount of text stays the same and only the
  // border between the parts differs.
  const std::string variants[] = {
      ShaderCacheKey("c2", "f.hlsl", "main", "ps_5_0", 0, "src", inc),
      ShaderCacheKey("c1", "g.hlsl", "main", "ps_5_0", 0, "src", inc),
      ShaderCacheKey("c1", "f.hlsl", "mainPlain", "ps_5_0", 0, "src", inc),
      ShaderCacheKey("c1", "f.hlsl", "main", "vs_5_0", 0, "src", inc),
      ShaderCacheKey("c1", "f.hlsl", "main", "ps_5_0", 1, "src", inc),
      ShaderCacheKey("c1", "f.hlsl", "main", "ps_5_0", 0, "src2", inc),
      ShaderCacheKey("c1", "f.hlsl", "main", "ps_5_0", 0, "src", {{"a.hlsli", "y"}}),
      ShaderCacheKey("c1", "f.hlsl", "main", "ps_5_0", 0, "src", {{"b.hlsli", "x"}}),
      ShaderCacheKey("c1", "f.hlsl", "main", "ps_5_0", 0, "src", {}),
      ShaderCacheKey("c1", "f.hlsl", "main", "ps_5_0", 0, "srcx", {{"a.hlsli", ""}}),  // no shifting of parts
  };
  EXPECT_EQ(base.size(), 64u);
  for (const std::string& v : variants) EXPECT_NE(v, base);
  // Equal input has to give an equal key, or a stored entry would not be found again.
  EXPECT_EQ(ShaderCacheKey("c1", "f.hlsl", "main", "ps_5_0", 0, "src", inc), base);
}

TEST(ShaderCacheFolderTest, XdgCacheHomeThenHome) {
  const char* old_xdg = std::getenv("XDG_CACHE_HOME");
  const char* old_home = std::getenv("HOME");
  // The values are copied because the setenv calls below may overwrite or free what getenv
  // returned. After that the old pointers are used only to tell whether a variable was set.
  const std::string saved_xdg = old_xdg ? old_xdg : "";
  const std::string saved_home = old_home ? old_home : "";
  setenv("XDG_CACHE_HOME", "/x/cache", 1);
  setenv("HOME", "/h", 1);
  EXPECT_EQ(DefaultShaderCacheFolder(), "/x/cache/torvex");
  setenv("XDG_CACHE_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(DefaultShaderCacheFolder(), "/h/.cache/torvex");
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(DefaultShaderCacheFolder(), "/h/.cache/torvex");
  unsetenv("HOME");
  EXPECT_EQ(DefaultShaderCacheFolder(), "");
  // Both variables are unset at this point, so one that was missing at the start needs no further
  // call to be missing again.
  if (old_xdg) setenv("XDG_CACHE_HOME", saved_xdg.c_str(), 1);
  if (old_home) setenv("HOME", saved_home.c_str(), 1);
}

TEST(PipelineCacheHeaderTest, OnlyThisDriversHeaderIsTaken) {
  const std::uint8_t uuid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Builds the 32 bytes of a version one Vulkan pipeline cache header: four 32-bit words, low byte
  // first, then the 16 bytes of the UUID. The vendor 0x10005 becomes 05 00 01 00.
  auto header = [&](std::uint32_t size, std::uint32_t version, std::uint32_t vendor, std::uint32_t device) {
    std::vector<std::uint8_t> h;
    for (std::uint32_t w : {size, version, vendor, device}) {
      for (int i = 0; i < 4; ++i) h.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    h.insert(h.end(), std::begin(uuid), std::end(uuid));
    return h;
  };
  std::vector<std::uint8_t> good = header(32, 1, 0x10005, 7);
  good.push_back(0xAB);  // payload after the header
  EXPECT_TRUE(PipelineCacheHeaderMatches(good, 0x10005, 7, uuid));
  std::vector<std::uint8_t> other_uuid = good;
  // The UUID takes bytes 16 to 31, so this changes its last byte and would slip past a comparison
  // that stops early.
  other_uuid[31] ^= 1;
  // Each row breaks one condition. The sizes lie on both sides of what is accepted: 31 bytes of
  // data is one too few, a stated size of 28 is below the 32 of version one, and 64 is more than
  // the data holds.
  const struct {
    const char* what;
    std::vector<std::uint8_t> data;
  } refused[] = {
      {"empty", {}},
      {"short", std::vector<std::uint8_t>(good.begin(), good.begin() + 31)},
      {"header size below version one", header(28, 1, 0x10005, 7)},
      {"header size past the data", header(64, 1, 0x10005, 7)},
      {"other header version", header(32, 2, 0x10005, 7)},
      {"other vendor", header(32, 1, 0x10006, 7)},
      {"other device", header(32, 1, 0x10005, 8)},
      {"other cache identity", other_uuid},
  };
  for (const auto& c : refused) EXPECT_FALSE(PipelineCacheHeaderMatches(c.data, 0x10005, 7, uuid)) << c.what;
}

// A device writes its pipelines once; a later device of the same driver
// starts from them, and a file another driver wrote is replaced.
TEST(PipelineCacheTest, SecondStartReadsWhatTheFirstWrote) {
  if (!AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  ScratchFolder cache;
  SetShaderCacheFolderForTest(cache.path());
  std::string path;
  {
    // The block ends the first device before the next one starts, so the second can know the
    // pipelines only from the file.
    RenderCoreDevice device;
    ASSERT_TRUE(device.Initialize(NativeWindowInfo{}, true, nullptr, 64, 32));
    RenderCorePipeline pipeline;
    ASSERT_TRUE(pipeline.Initialize(&device, nullptr));
    // The result tells whether a file was written, so the second call right after it has to return
    // false.
    EXPECT_TRUE(device.StorePipelineCache());
    EXPECT_FALSE(device.StorePipelineCache()) << "nothing new since it was written";
    // The path depends on the adapter, so it is taken while the device is still up.
    path = PipelineCachePath(cache.path(), device.Device()->Adapter().luid);
    pipeline.Shutdown();
    device.Shutdown();
  }
  const std::string written = ReadBytes(path);
  // Guards the access to byte 16 further down.
  ASSERT_GE(written.size(), 32u);
  {
    RenderCoreDevice device;
    ASSERT_TRUE(device.Initialize(NativeWindowInfo{}, true, nullptr, 64, 32));
    RenderCorePipeline pipeline;
    ASSERT_TRUE(pipeline.Initialize(&device, nullptr));
    EXPECT_FALSE(device.StorePipelineCache()) << "the same pipelines came from the file";
    pipeline.Shutdown();
    device.Shutdown();
  }
  EXPECT_EQ(ReadBytes(path), written);
  std::string foreign = written;
  foreign[16] = static_cast<char>(foreign[16] ^ 0x5A);  // the cache identity of another driver
  WriteBytes(path, foreign);
  {
    // No pipeline is created on this device. The store still has to write, because the file on
    // disk was refused.
    RenderCoreDevice device;
    ASSERT_TRUE(device.Initialize(NativeWindowInfo{}, true, nullptr, 64, 32));
    EXPECT_TRUE(device.StorePipelineCache()) << "the foreign file was not used, so it is replaced";
    device.Shutdown();
  }
  // Only the header is compared: this device built no pipelines, so what follows the header may
  // differ from the first file.
  EXPECT_EQ(ReadBytes(path).substr(0, 32), written.substr(0, 32));
  // There is no fixture to reset the setting here, and the scratch folder goes away when the test
  // returns.
  SetShaderCacheFolderForTest("");
}

}  // namespace
}  // namespace torvex::test
