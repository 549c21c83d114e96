// The GPU renderer on lavapipe: targets, masks, blends, skipped items and the
// straight-alpha output; the manager's GPU path and its release of every
// GPU texture and target, counted through a recording renderer.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/gpu.h"
#include "platform/files.h"
#include "platform/shader_compiler.h"
#include "plugin/motion/manager/motion_manager.h"
#include "plugin/motion/render/gpu_renderer.h"
#include "tests/plugin/motion/host_io_fixture.h"
#include "tests/plugin/motion/png_writer.h"

namespace {

using velmotion::GpuDrawItem;
using velmotion::GpuVertex;

// The three steps run in order, each using what the one before filled in, and the || chain stops
// at the first failure. Null tells the caller that no software adapter or device could be had, so
// callers assert on it before use. The factory is a local and is destroyed on return, so the
// device is used after its factory has gone.
std::unique_ptr<torvex::GpuDevice> MakeDevice() {
  std::unique_ptr<torvex::GpuFactory> factory;
  torvex::GpuAdapterDesc adapter;
  std::unique_ptr<torvex::GpuDevice> device;
  if (torvex::GpuFailed(torvex::CreateGpuFactory(false, &factory)) ||
      torvex::GpuFailed(factory->EnumWarpAdapter(&adapter)) ||
      torvex::GpuFailed(factory->CreateDevice(adapter, &device))) {
    return nullptr;
  }
  return device;
}

class Renderer : public ::testing::Test {
 protected:
  void SetUp() override {
    m_device = MakeDevice();
    // A failed assertion here makes gtest skip the test body but still run TearDown. That copes
    // with a null m_gpu because m_textures is then empty and the release loop never runs.
    ASSERT_NE(m_device, nullptr);
    const MotionGraphicsDesc desc{1, m_device.get(), m_device.get()};
    m_gpu = velmotion::CreateGpuRenderer(desc);
    ASSERT_NE(m_gpu, nullptr);
  }
  void TearDown() override {
    // Textures go back before the reset because ReleaseTexture is a call on the renderer that made
    // them. A texture made outside Solid is not in this list and has to be released by its test.
    for (void* t : m_textures) m_gpu->ReleaseTexture(t);
    m_gpu.reset();
  }
  /// A w x h texture of one straight RGBA colour.
  void* Solid(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, int w = 2, int h = 2) {
    // Rows are packed with no padding, so the stride is w * 4. The default 2 x 2 size gives four
    // pixels, 16 bytes and a stride of 8.
    std::vector<std::uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, a});
    void* t = m_gpu->CreateTexture(px.data(), w, h, w * 4);
    m_textures.push_back(t);
    return t;
  }
  /// B, G, R, A bytes of the target's output; false when it could not be
  /// read (callers assert it before they look at a pixel).
  [[nodiscard]] bool Read(int id, std::vector<std::uint8_t>* px) {
    // The cast relies on the renderer handing out its output as a GpuTexture of m_device. An
    // unknown or destroyed id gives null, which ends the expression before ReadTexture is called.
    // Input pixels are R, G, B, A but the bytes read back are B, G, R, A, so index 2 is red.
    auto* output = static_cast<torvex::GpuTexture*>(m_gpu->GetTargetOutput(id));
    return output != nullptr && !torvex::GpuFailed(m_device->ReadTexture(output, torvex::GpuState::kShaderResource, px));
  }
  // Declared before m_gpu so that the device is destroyed after the renderer built on it, even
  // when TearDown has not reset the renderer.
  std::unique_ptr<torvex::GpuDevice> m_device;
  std::unique_ptr<velmotion::IMotionGpuRenderer> m_gpu;
  std::vector<void*> m_textures;
};

/// A quad from (x0, y0) to (x1, y1) with the whole texture over it.
struct Quad {
  std::vector<GpuVertex> vertices;
  // Two triangles share the diagonal from corner 0 to corner 2; the constructor lists the corners
  // in order around the edge, which this index list depends on.
  std::vector<std::uint16_t> indices{0, 1, 2, 0, 2, 3};
  Quad(float x0, float y0, float x1, float y1)
      : vertices{{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}} {}
  // The item points into this Quad's vectors, so the Quad must live until the draw call returns. A
  // temporary such as Quad(0, 0, 8, 8).Item(red) works inside the call itself, but an item kept in
  // a variable needs a named Quad. Fields not set here keep the GpuDrawItem defaults.
  GpuDrawItem Item(void* texture) const {
    GpuDrawItem item;
    item.vertices = vertices.data();
    item.vertexCount = vertices.size();
    item.indices = indices.data();
    item.indexCount = indices.size();
    item.texture = texture;
    return item;
  }
};

// Expects tightly packed rows and does no range check. For width 8, pixel (1, 3) starts at byte (3
// * 8 + 1) * 4 = 100. The bytes are widened to int so that failures print as numbers.
std::vector<int> Pixel(const std::vector<std::uint8_t>& px, int width, int x, int y) {
  const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(GpuRendererCreation, RefusesRecordsItCannotServe) {
  auto device = MakeDevice();
  ASSERT_NE(device, nullptr);
  // Opened before the loop so that it covers all four attempts: a refusal must return null and
  // also write nothing to the debug output.
  torvex::DebugCapture capture;
  for (const MotionGraphicsDesc& desc : {MotionGraphicsDesc{3, device.get(), device.get()},
                                         MotionGraphicsDesc{1, nullptr, device.get()},
                                         MotionGraphicsDesc{1, device.get(), nullptr},
                                         MotionGraphicsDesc{2, device.get(), device.get()}}) {
    EXPECT_EQ(velmotion::CreateGpuRenderer(desc), nullptr) << desc.backend;
  }
  EXPECT_EQ(capture.Text(), "");
}

// The library carries its five entry points as SPIR-V built with it: each
// must be what the run-time compiler makes of today's velmotion.hlsl, so a
// stale table or a drift in the compiler's options shows here.
TEST(GpuRendererShaders, BuiltInSpirvIsTheCompiledSource) {
  std::string source;
  ASSERT_TRUE(torvex::ReadWholeFileText(VELMOTION_HLSL, &source));
  std::size_t count = 0;
  const torvex::EmbeddedSpirv* table = velmotion::GetVelmotionSpirv(&count);
  ASSERT_EQ(count, 5u);
  for (std::size_t i = 0; i < count; ++i) {
    // Each row's own file, entry and profile drive the compile, so a row whose labels do not match
    // its words fails as well. The comparison below is word for word.
    const torvex::HlslCompileResult fresh =
        torvex::CompileHlsl(source, table[i].file, table[i].entry, table[i].profile, 0, nullptr);
    ASSERT_TRUE(fresh.ok) << table[i].entry << ": " << fresh.messages;
    EXPECT_EQ(std::string(table[i].file), "velmotion.hlsl");
    EXPECT_EQ(std::vector<std::uint32_t>(table[i].words, table[i].words + table[i].count), fresh.spirv)
        << table[i].entry;
  }
}

TEST_F(Renderer, TargetsCountOnAndUncoveredPixelsAreTransparent) {
  EXPECT_EQ(m_gpu->GetBackend(), 1);
  // A refused size returns 0 and uses up no id, which is why the first good target is still 1. Ids
  // are not reused either: after 2 is destroyed the next target is 3.
  EXPECT_EQ(m_gpu->CreateTarget(0, 8), 0);
  EXPECT_EQ(m_gpu->CreateTarget(8, -1), 0);
  EXPECT_EQ(m_gpu->CreateTarget(8, 8), 1);
  EXPECT_EQ(m_gpu->CreateTarget(4, 2), 2);
  m_gpu->DestroyTarget(2);
  m_gpu->DestroyTarget(99);
  EXPECT_EQ(m_gpu->CreateTarget(4, 2), 3);
  std::int32_t w = 0, h = 0;
  EXPECT_TRUE(m_gpu->GetTargetSize(3, &w, &h));
  EXPECT_EQ(w * 10 + h, 42);
  EXPECT_FALSE(m_gpu->GetTargetSize(2, &w, &h));
  EXPECT_EQ(m_gpu->GetTargetOutput(2), nullptr);
  EXPECT_EQ(m_gpu->CreateTexture(nullptr, 2, 2, 8), nullptr);
  std::uint8_t px[16] = {};
  // Two RGBA pixels need 8 bytes a row, so a stride of 7 is refused.
  EXPECT_EQ(m_gpu->CreateTexture(px, 2, 2, 7), nullptr);

  // Red over the left half at 50 % opacity: straight colour, half alpha.
  void* red = Solid(255, 0, 0, 255);
  const Quad left(0, 0, 4, 8);
  m_gpu->BeginTarget(1);
  GpuDrawItem item = left.Item(red);
  item.mulColor[3] = 0.5f;
  m_gpu->DrawMesh(item);
  m_gpu->EndTarget();
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(Read(1, &out));
  const auto half = Pixel(out, 8, 1, 3);
  // Full red shows that the colour is straight; premultiplied output would give about 128 here.
  // The alpha is 255 * 0.5 = 127.5, so either rounding is accepted.
  EXPECT_EQ(half[2], 255);
  EXPECT_NEAR(half[3], 128, 1);
  EXPECT_EQ(Pixel(out, 8, 6, 3), (std::vector<int>{0, 0, 0, 0}));

  // An unknown id makes the whole frame do nothing; the output keeps its picture.
  m_gpu->BeginTarget(2);
  m_gpu->DrawMesh(Quad(0, 0, 8, 8).Item(red));
  m_gpu->EndTarget();
  std::vector<std::uint8_t> again;
  ASSERT_TRUE(Read(1, &again));
  EXPECT_EQ(again, out);
}

TEST_F(Renderer, MasksClipBothWaysAndSkippedItemsDrawNothing) {
  void* white = Solid(255, 255, 255, 255);
  const int id = m_gpu->CreateTarget(8, 8);
  const Quad all(0, 0, 8, 8);
  // The inside alpha is sampled at (1, 1), under the left-half mask, and the outside alpha at (6,
  // 6). All cases share one target, so the second case, expecting 0 after the first left 255, also
  // needs BeginTarget to clear the old picture.
  struct Case {
    bool drawMask;
    bool inverted;
    int alphaInside;
    int alphaOutside;
  } cases[] = {{false, true, 255, 255},   // an empty inverted mask hides nothing
               {false, false, 0, 0},      // an empty mask hides everything
               {true, false, 255, 0},     // the mask's inside only
               {true, true, 0, 255}};     // everything but the mask
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drawMask << c.inverted);
    m_gpu->BeginTarget(id);
    m_gpu->DrawMask(all.Item(white));  // outside mask mode: nothing
    m_gpu->BeginMask();
    // This quad covers the whole target without a mask, so if it were drawn the second case would
    // read 255 instead of 0.
    m_gpu->DrawMesh(all.Item(white));  // inside mask mode: nothing
    if (c.drawMask) m_gpu->DrawMask(Quad(0, 0, 4, 8).Item(white));
    m_gpu->EndMask();
    GpuDrawItem item = all.Item(white);
    item.useMask = true;
    item.maskInverted = c.inverted;
    m_gpu->DrawMesh(item);
    m_gpu->EndTarget();
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(Read(id, &out));
    EXPECT_EQ(Pixel(out, 8, 1, 1)[3], c.alphaInside);
    EXPECT_EQ(Pixel(out, 8, 6, 6)[3], c.alphaOutside);
  }

  // 65536 vertices, fewer than 3 indices or no texture: nothing is drawn;
  // 65535 vertices draw.
  std::vector<GpuVertex> many(65536, GpuVertex{});
  many[0] = {0, 0, 0, 0};
  many[1] = {8, 0, 1, 0};
  many[65534] = {0, 8, 0, 1};
  const std::uint16_t tri[3] = {0, 1, 65534};
  GpuDrawItem big = all.Item(white);
  big.vertices = many.data();
  big.indices = tri;
  big.indexCount = 3;
  GpuDrawItem shortList = all.Item(white);
  shortList.indexCount = 2;
  GpuDrawItem untextured = all.Item(nullptr);
  // The first pass must leave the target empty, which shows that all three items are skipped. In
  // the second only the vertex count of the big item changes, and its triangle covers pixel (1,
  // 1).
  for (int pass = 0; pass < 2; ++pass) {
    big.vertexCount = pass == 0 ? 65536 : 65535;
    m_gpu->BeginTarget(id);
    m_gpu->DrawMesh(big);
    m_gpu->DrawMesh(shortList);
    m_gpu->DrawMesh(untextured);
    m_gpu->EndTarget();
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(Read(id, &out));
    EXPECT_EQ(Pixel(out, 8, 1, 1)[3], pass == 0 ? 0 : 255);
  }
}

// The multiply and add blends over an opaque grey, both first used within
// one frame, and again in a later one.
TEST_F(Renderer, MultiplyAndAddBlendOverWhatIsDrawn) {
  void* grey = Solid(128, 128, 128, 255);
  void* orange = Solid(255, 128, 0, 255);
  void* dim = Solid(64, 64, 64, 255);
  const int id = m_gpu->CreateTarget(8, 8);
  const Quad all(0, 0, 8, 8), left(0, 0, 4, 8), right(4, 0, 8, 8);
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    m_gpu->BeginTarget(id);
    // The opaque grey covers the whole target, so both blends start from 128 in each frame and the
    // second frame must give the same numbers as the first.
    m_gpu->DrawMesh(all.Item(grey));
    GpuDrawItem multiply = left.Item(orange);
    multiply.blend = 1;
    m_gpu->DrawMesh(multiply);
    GpuDrawItem add = right.Item(dim);
    add.blend = 2;
    m_gpu->DrawMesh(add);
    m_gpu->EndTarget();
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(Read(id, &out));
    const auto multiplied = Pixel(out, 8, 1, 4), added = Pixel(out, 8, 6, 4);  // B, G, R, A
    // Multiply gives red 255 * 128 / 255 = 128, green 128 * 128 / 255 = about 64 and blue 0. Add
    // gives 128 + 64 = 192 in each colour. Alpha must stay at 255 in both.
    EXPECT_NEAR(multiplied[2], 128, 1);
    EXPECT_NEAR(multiplied[1], 64, 1);
    EXPECT_EQ(multiplied[0], 0);
    EXPECT_EQ(multiplied[3], 255);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(added[c], 192, 1) << c;
    EXPECT_EQ(added[3], 255);
  }
}

/// A renderer that draws nothing and counts what it hands out and gets back.
struct Counts {
  int texturesMade = 0;
  int texturesReleased = 0;
  int targetsMade = 0;
  int targetsDestroyed = 0;
  int masks = 0;
  int meshes = 0;
};

class RecordingRenderer final : public velmotion::IMotionGpuRenderer {
 public:
  // The counts belong to the test and are not owned here. The fixture's TearDown shuts the manager
  // down after the test body has ended, so a test must have its textures and targets released
  // before its Counts goes out of scope.
  explicit RecordingRenderer(Counts* counts) : m_counts(counts) {}
  bool IsReady() const override { return true; }
  std::int32_t GetBackend() const override { return 1; }
  void* CreateTexture(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t) override {
    ++m_counts->texturesMade;
    // The address serves just as a non-null handle. Each texture gets the same one, so the
    // counters, not the handles, show how many were made.
    return &m_texture;
  }
  void ReleaseTexture(void* texture) override {
    // Null is not counted, so texturesReleased can be compared directly with texturesMade.
    if (texture != nullptr) ++m_counts->texturesReleased;
  }
  std::int32_t CreateTarget(std::int32_t w, std::int32_t h) override {
    ++m_counts->targetsMade;
    m_sizes[m_next] = {w, h};
    // Ids start at 1 because 0 stands for no target, as in the real renderer's refusals and in an
    // instance's gpuTarget after release.
    return m_next++;
  }
  void DestroyTarget(std::int32_t) override { ++m_counts->targetsDestroyed; }
  void* GetTargetOutput(std::int32_t) override { return &m_output; }
  bool GetTargetSize(std::int32_t, std::int32_t*, std::int32_t*) override { return false; }
  void BeginTarget(std::int32_t) override {}
  // Counting at BeginMask gives the number of mask passes, however many drawables each mask list
  // names.
  void BeginMask() override { ++m_counts->masks; }
  void DrawMask(const GpuDrawItem&) override {}
  void EndMask() override {}
  void DrawMesh(const GpuDrawItem&) override { ++m_counts->meshes; }
  void EndTarget() override {}

 private:
  Counts* m_counts;
  int m_texture = 0;
  int m_output = 0;
  std::int32_t m_next = 1;
  std::map<std::int32_t, std::pair<int, int>> m_sizes;
};

// Three drawables share one mask list; a fourth has 70000 vertices.
std::string MaskedModel() {
  // One vertex here and 69999 from the loop make 70000, above the 65535 that one mesh may have.
  std::string big = R"({"x": 0, "y": 0})";
  for (int i = 1; i < 70000; ++i) big += R"(, {"x": 1, "y": 1})";
  return R"({"canvas": {"width": 8, "height": 8},
    "textures": [{"name": "t", "path": "t.png"}],
    "drawables": [
      {"name": "m", "texture": "t", "visible": false,
       "vertices": [{"x": 0, "y": 0}, {"x": 8, "y": 0}, {"x": 0, "y": 8}], "triangles": [[0, 1, 2]]},
      {"name": "a", "texture": "t", "masks": ["m"], "drawOrder": 1,
       "vertices": [{"x": 0, "y": 0}, {"x": 8, "y": 0}, {"x": 0, "y": 8}], "triangles": [[0, 1, 2]]},
      {"name": "b", "texture": "t", "masks": ["m"], "drawOrder": 2,
       "vertices": [{"x": 0, "y": 0}, {"x": 8, "y": 0}, {"x": 0, "y": 8}], "triangles": [[0, 1, 2]]},
      {"name": "c", "texture": "t", "drawOrder": 3, "vertices": [)" +
         big + R"(], "triangles": [[0, 1, 2]]}]})";
}

// These sit at namespace scope so that the callback lambdas can reach them without a capture.
// SetUp zeroes both before each test.
int g_host_released = 0;
int g_gpu_outputs = 0;

class ManagerGpuPath : public velmotion_test::HostIoTest {
 protected:
  void SetUp() override {
    HostIoTest::SetUp();
    velmotion_test::Host().files["pack:///g/model.json"] = MaskedModel();
    velmotion_test::Host().files["pack:///g/t.png"] = velmotion_test::WritePng(1, 1, {255, 255, 255, 255});
    g_host_released = g_gpu_outputs = 0;
    velmotion::DrawCallbacks callbacks;
    callbacks.release = [](int) { ++g_host_released; };
    // The manager is a single shared object that outlives each test, so it is shut down before
    // Init to start without models or instances left from elsewhere.
    manager().Shutdown();
    manager().Init(&callbacks);
    ASSERT_TRUE(manager().LoadModel("g", "pack:///g/model.json"));
  }
  void TearDown() override {
    // The manager goes first, while the host fixture it reads files through is still set up.
    manager().Shutdown();
    HostIoTest::TearDown();
  }
  static velmotion::MotionManager& manager() { return velmotion::MotionManager::Get(); }
};

TEST_F(ManagerGpuPath, MaskDrawnOnceAndSetGraphicsNullReleasesEverything) {
  Counts counts;
  velmotion::MotionManager& m = manager();
  ASSERT_TRUE(m.InstallRenderer(std::make_unique<RecordingRenderer>(&counts)));
  EXPECT_EQ(m.GetRenderBackend(), 0);  // no output callback yet
  const int a = m.CreateInstance("g");
  const int b = m.CreateInstance("g");
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  m.Render(0, 0);
  EXPECT_EQ(counts.texturesMade, 0);  // software drawing
  // Returns 1 and then 2, so each instance gets an id of its own. Two releases are expected back
  // through the host callback when the GPU path is switched off.
  m.SetGpuOutput([](int, void*, int, int) { return ++g_gpu_outputs; });
  EXPECT_EQ(m.GetRenderBackend(), 1);
  m.Render(0, 0);
  EXPECT_EQ(g_gpu_outputs, 2);
  EXPECT_EQ(counts.texturesMade, 1);  // one texture per model and name
  EXPECT_EQ(counts.targetsMade, 2);
  EXPECT_EQ(counts.masks, 2);   // one per instance: a and b share the list
  // Drawables a and b for two instances make 2 * 2 = 4; m is invisible and serves as a mask alone.
  EXPECT_EQ(counts.meshes, 4);  // c, with 70000 vertices, is left out
  m.Render(0, 0);
  EXPECT_EQ(counts.targetsMade, 2);  // targets live on

  torvex::DebugCapture capture;
  // False here means that no GPU path is active afterwards, not that the release failed. The
  // checks below cover both sides: the renderer gets its textures and targets back, and the host
  // gets its output ids back.
  EXPECT_FALSE(m.SetGraphics(nullptr));
  EXPECT_TRUE(capture.Contains("[velmotion] GPU 描画を切った（ソフト描画）"));
  EXPECT_EQ(counts.texturesReleased, counts.texturesMade);
  EXPECT_EQ(counts.targetsDestroyed, counts.targetsMade);
  EXPECT_EQ(g_host_released, 2);
  EXPECT_EQ(m.GetRenderBackend(), 0);
  // Both fields must return to their unset values, or the instance would go on naming an id and a
  // target that have been released.
  EXPECT_EQ(m.FindInstance(a)->textureId, -1);
  EXPECT_EQ(m.FindInstance(a)->gpuTarget, 0);
}

TEST_F(ManagerGpuPath, UnloadingAndShutdownReleaseTheirShare) {
  Counts counts;
  velmotion::MotionManager& m = manager();
  ASSERT_TRUE(m.InstallRenderer(std::make_unique<RecordingRenderer>(&counts)));
  m.SetGpuOutput([](int, void*, int, int) { return 3; });
  m.CreateInstance("g");
  m.Render(0, 0);
  // Unloading must also clear up after the instance drawn from the model: its target, its output
  // id and the model's texture.
  m.UnloadModel("g");
  EXPECT_EQ(counts.targetsDestroyed, 1);
  EXPECT_EQ(counts.texturesReleased, 1);
  EXPECT_EQ(g_host_released, 1);
  // The counters are not reset, so the totals of 2 below are one release from UnloadModel and one
  // from Shutdown, which runs here with the model still loaded.
  ASSERT_TRUE(m.LoadModel("g", "pack:///g/model.json"));
  m.CreateInstance("g");
  m.Render(0, 0);
  m.Shutdown();
  EXPECT_EQ(counts.targetsDestroyed, 2);
  EXPECT_EQ(counts.texturesReleased, 2);
  torvex::DebugCapture capture;
  // CreateGpuRenderer refuses silently and returns null, so passing that null on to the manager is
  // where the failure gets reported.
  EXPECT_FALSE(m.InstallRenderer(nullptr));
  EXPECT_TRUE(capture.Contains("[velmotion] GPU 描画を作れなかった。ソフト描画のまま動く"));
}

}  // namespace
