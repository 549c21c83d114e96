// The Live2D bridge against the stand-in bridge library: binding and its
// version check, the device and the host callbacks, canvas textures and
// their rebuild after a device recreation, canvas sizes, display layers and
// the model preload's walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "image/image_test_util.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/gpu.h"
#include "platform/module.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/plugins/live2d_bridge.h"
#include "runtime/plugins/live2d_private.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/render/render_core.h"
#include "runtime/save/visual/save_blob_writer.h"
#include "runtime/script/system_script_engine.h"
#include "tests/platform/scratch_dir.h"
#include "tests/render/recording_frame_target.h"

namespace torvex::testing {
namespace {

// Looks in the plugin registry for the bridge the engine has already loaded and returns one of its
// exports cast to Fn. The answer is null until some call has loaded the library, so tests attach
// or initialise first. Nothing checks Fn against the export's real signature; the caller must
// spell it correctly.
template <typename Fn>
Fn Live2DTestExport(const char* name) {
  auto it = PluginRegistry::Instance().modules.find("vellive2d.dll");
  if (it == PluginRegistry::Instance().modules.end()) return nullptr;
  return reinterpret_cast<Fn>(GetProcAddressSafe(it->second, name));
}

// Returns the calls the test library has recorded and empties its record, so a second take shows
// just what happened since the first. Without a loaded library the text is empty, and a check that
// something is absent from it then passes as well.
std::string TakeLive2DTestLog() {
  auto take = Live2DTestExport<const char* (*)()>("Live2DTest_TakeLog");
  return take != nullptr ? std::string(take()) : std::string();
}

// Counts occurrences, overlapping ones included, because the search resumes one character after
// each hit: "aa" in "aaa" counts 2.
int CountOf(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// A scratch game as the executable's folder, with the bridge library (when
// given) in its DLL folder and a fresh bridge record.
class Live2DGame : public ::testing::Test {
 protected:
  // The bridge record and the plugin registry outlive a single test, so both are reset before the
  // executable's folder is pointed at this test's scratch directory. Bridge calls made afterwards
  // look for the library there.
  void SetUp() override {
    ResetLive2DBridgeForTest();
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest(m_game.path());
  }
  // The bridge is shut down while the render core still exists, since its canvases are textures of
  // that core's device. The core goes last, and only when this test started it.
  void TearDown() override {
    Live2DShutdown();
    ResetLive2DBridgeForTest();
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest("");
    if (m_core_started) GetRenderCore().Finalize();
  }
  // Must run before the first bridge call that should find the library. The copy takes the
  // platform's own file name for vellive2d.dll, as the loader maps it too.
  void PutBridge(const char* library_file) {
    m_game.MakeDir("DLL");
    std::filesystem::copy_file(library_file, m_game.Sub("DLL/" + MapLibraryFileName("vellive2d.dll")),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // False when this machine has no Vulkan device.
  bool StartRenderCore(std::uint32_t width = 1280, std::uint32_t height = 720) {
    // The result is kept because TearDown finalizes the core only after a successful start.
    m_core_started = GetRenderCore().InitializeOffscreen(width, height);
    // A device an earlier test recovered counts on: the host screen takes
    // this one as seen now, as a start does, and does not void this test's
    // textures on its first frame.
    if (m_core_started) RecoverTexturesAfterDeviceChange();
    return m_core_started;
  }
  // Loads each name from a model file of its own through the bridge.
  void LoadTestModels(const std::vector<std::string>& names) {
    // A failed ASSERT leaves this helper alone, not the calling test, which carries on with the
    // models loaded so far. An empty JSON object is enough content, as the test library accepts
    // it.
    for (const std::string& name : names) {
      m_game.Put("GameData/models/" + name + ".model3.json", "{}");
      ASSERT_TRUE(Live2DLoadModel(name, "models", name + ".model3.json")) << name;
    }
  }

  // Catches the engine's own debug output, where the bridge's messages appear. The calls that
  // reach the library are in a separate record, read with TakeLive2DTestLog.
  DebugCapture m_log;
  ScratchDir m_game;
  // Tells TearDown whether a render core is left to finalize; a test that finalizes it itself must
  // set this back to false.
  bool m_core_started = false;
};

// Checks the size calculation alone, without library or device. The canvas is expected at 16:9
// from the output's width, between 640 and 4096 wide, with 1280x720 for an output that has no
// usable size.
TEST(Live2DCanvasSize, FollowsTheOutputWithinItsLimits) {
  struct Case {
    int ow, oh, w, h;
  };
  // 1000x300 gives 1000x563, since 1000 * 9 / 16 = 562.5 is rounded up and the output's height of
  // 300 is not used. 5120 is cut to 4096, whose height is 2304; 320 is raised to 640x360. A zero
  // or negative side gives 1280x720.
  const Case cases[] = {{1920, 1080, 1920, 1080}, {640, 360, 640, 360},     {1000, 300, 1000, 563},
                        {3840, 2160, 3840, 2160}, {5120, 2880, 4096, 2304}, {0, 0, 1280, 720},
                        {320, 180, 640, 360},     {-5, 720, 1280, 720}};
  for (const Case& c : cases) {
    int w = 0;
    int h = 0;
    ComputeLive2DCanvasSizeFor(c.ow, c.oh, &w, &h);
    EXPECT_EQ(w, c.w) << c.ow << "x" << c.oh;
    EXPECT_EQ(h, c.h) << c.ow << "x" << c.oh;
  }
}

// No library is put in the DLL folder here. Each entry point must then answer with its "nothing"
// value: false, layer -1 or texture id 0.
TEST_F(Live2DGame, MissingLibraryLeavesEverythingOffQuietly) {
  EXPECT_FALSE(Live2DIsAvailable());
  EXPECT_FALSE(EnsureLive2DReady());
  EXPECT_FALSE(Live2DAttach(3));
  EXPECT_EQ(Live2DAttachedLayer(), -1);
  Live2DFrameUpdate(16.0f);
  EXPECT_EQ(Live2DRender(), 0);
  EXPECT_EQ(Live2DCanvasTextureId(), 0);
  // This text is common to both refusal messages tested below, so its absence shows that a missing
  // library is not reported as a refused one.
  EXPECT_FALSE(m_log.Contains("vellive2d の"));
}

// A refused library is tried again at each call, and each attempt says why.
void ExpectRefusedAtEachCall(const std::string& log, const char* line) {
  // Six attempts are made by each caller: five Live2DIsAvailable calls and one Live2DAttach. A
  // refusal remembered after the first attempt would give a count of 1.
  EXPECT_EQ(CountOf(log, line), 6) << log;
  // The refused library must not have been initialised. The record is also empty when the library
  // is no longer registered, which passes just the same.
  EXPECT_EQ(TakeLive2DTestLog().find("Init"), std::string::npos);
}

// This library reports API version 3 while the engine expects 2, as the expected message spells
// out.
TEST_F(Live2DGame, AnotherApiVersionIsNeverUsedAndEachAttemptSaysSo) {
  PutBridge(TORVEX_LIVE2D_TEST_V3_BRIDGE);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(Live2DIsAvailable());
  EXPECT_FALSE(Live2DAttach(3));
  ExpectRefusedAtEachCall(m_log.Text(), "[Live2D] vellive2d の版が違う（DLL=3 / エンジン=2）");
}

// This library lacks some of the exports the engine binds, and a partly filled table must not be
// used.
TEST_F(Live2DGame, ALibraryWithoutAllItsExportsIsNeverUsedAndEachAttemptSaysSo) {
  PutBridge(TORVEX_LIVE2D_TEST_PARTIAL_BRIDGE);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(Live2DIsAvailable());
  EXPECT_FALSE(Live2DAttach(3));
  ExpectRefusedAtEachCall(m_log.Text(), "[Live2D] vellive2d の口が揃っていない（版が違う？）");
}

TEST_F(Live2DGame, CanvasIsDrawnOnOurDeviceAndRegistered) {
  PutBridge(TORVEX_LIVE2D_TEST_BRIDGE);
  if (!StartRenderCore()) GTEST_SKIP() << "no Vulkan device";
  // The file's presence decides which data folder supplies the shaders: with it in data8, the Init
  // call below must receive the data8 path.
  m_game.Put("GameData/data8/live2d/FrameworkShaders/FragShaderSrc.frag", "x");
  // Attaching canvas 0 loads the library, initialises it on the render core's device and registers
  // the canvas texture, so no separate init call is needed.
  ASSERT_TRUE(Live2DAttach(3));
  EXPECT_TRUE(IsLive2DLive());
  EXPECT_NE(TakeLive2DTestLog().find("Init 1280x720 data8/live2d/FrameworkShaders/"), std::string::npos);
  const int id = Live2DCanvasTextureId();
  ASSERT_GT(id, 0);
  EXPECT_EQ(Live2DLayerTexture(0), id);
  EXPECT_TRUE(m_log.Contains("[Live2D] init: canvas texture=" + std::to_string(id) + " (1280x720)"));

  auto colour = Live2DTestExport<void (*)(int, std::uint32_t)>("Live2DTest_SetColour");
  // The colour is packed as 0xAARRGGBB, so 0xff204080 is red 0x20, green 0x40 and blue 0x80. The
  // texture read below returns the bytes as 80 40 20 ff.
  colour(0, 0xff204080u);
  // The render has to come before the readback, as it is what fills the canvas with the colour
  // just set.
  ASSERT_EQ(Live2DRender(), id);
  std::uint32_t w = 0;
  std::int32_t h = 0;
  GpuTexture* texture = GetRenderCore().GetTextureResource(id, &w, &h);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(w, 1280u);
  EXPECT_EQ(h, 720);
  std::vector<std::uint8_t> pixels;
  // The texture is read back from the engine's own device through the registered id, which shows
  // that the library drew into a texture the engine can use. The first pixel stands for the whole
  // canvas.
  ASSERT_FALSE(GpuFailed(GetRenderCore().GetD3D12Device()->ReadTexture(texture, GpuState::kShaderResource, &pixels)));
  ASSERT_GE(pixels.size(), 4u);
  EXPECT_EQ(pixels[0], 0x80);  // B G R A
  EXPECT_EQ(pixels[1], 0x40);
  EXPECT_EQ(pixels[2], 0x20);
  EXPECT_EQ(pixels[3], 0xff);

  // Shut down, the next attachment initialises again; the table stays.
  Live2DShutdown();
  EXPECT_FALSE(IsLive2DLive());
  EXPECT_EQ(Live2DCanvasTextureId(), 0);
  // The layer table survives a shutdown although the canvas texture does not, so the layer is
  // still 3 here.
  EXPECT_EQ(Live2DAttachedLayer(), 3);
  EXPECT_TRUE(m_log.Contains("[Live2D] shutdown: "));
  ASSERT_TRUE(Live2DAttach(4));
  // The earlier take emptied the record, so an Init found now belongs to the second start.
  EXPECT_NE(TakeLive2DTestLog().find("Init"), std::string::npos);
  EXPECT_GT(Live2DCanvasTextureId(), 0);
}

// The display host shows canvas 0 on its image layer as a borrowed texture
// and clears the layer it left on the next frame.
TEST_F(Live2DGame, DisplayHostShowsTheCanvasOnItsImageLayer) {
  PutBridge(TORVEX_LIVE2D_TEST_BRIDGE);
  if (!StartRenderCore()) GTEST_SKIP() << "no Vulkan device";
  HostScreen& screen = GetHostScreen();
  EXPECT_FALSE(TickLive2DLayers(16.0f));  // nothing attached: nothing asked
  ASSERT_TRUE(Live2DAttach(3));
  auto colour = Live2DTestExport<void (*)(int, std::uint32_t)>("Live2DTest_SetColour");
  // The colour is set after the attachment because the export cannot be found before the library
  // is loaded.
  colour(0, 0xff10e020u);
  // The return value says whether the composed picture must be rebuilt. It is true here because
  // layer 3 has just received the canvas.
  EXPECT_TRUE(TickLive2DLayers(16.0f));
  const ImageLayer& three = screen.layers[3];
  EXPECT_TRUE(three.shown);
  EXPECT_EQ(three.name, "<live2d>");
  EXPECT_TRUE(three.textureBorrowed);
  EXPECT_EQ(three.texture, Live2DCanvasTextureId());
  EXPECT_EQ(three.width, 1280);
  EXPECT_EQ(three.height, 720);
  EXPECT_FALSE(TickLive2DLayers(16.0f));  // the same picture: no rebuild

  // Moving canvas 0 from layer 3 to layer 7 takes a single tick, which both empties the old layer
  // and fills the new one.
  ASSERT_TRUE(Live2DAttach(7));
  EXPECT_TRUE(TickLive2DLayers(16.0f));
  EXPECT_FALSE(screen.layers[3].shown);
  EXPECT_EQ(screen.layers[3].texture, 0);
  EXPECT_TRUE(screen.layers[7].shown);
  // The tick after the detach is what clears layer 7. It also keeps the shared host screen from
  // carrying this test's texture id into later tests.
  Live2DDetachAll();
  EXPECT_TRUE(TickLive2DLayers(16.0f));
  EXPECT_FALSE(screen.layers[7].shown);
}

// A canvas on display layer 100 + k is drawn after the first k character
// slots: over the characters before it, under those after it.
TEST_F(Live2DGame, CanvasBetweenCharacterSlotsLiesAmongTheCharacters) {
  PutBridge(TORVEX_LIVE2D_TEST_BRIDGE);
  if (!StartRenderCore()) GTEST_SKIP() << "no Vulkan device";
  RenderCore& core = GetRenderCore();
  // With both fades at 0 ms, a single step brings the sprites to their final look, so one captured
  // frame can be compared with plain colours.
  core.SetSystemUiFadeInMs(0);
  core.SetSystemUiFadeOutMs(0);
  // The composition has the size of the render core's output, so the coordinates below are frame
  // pixels one to one.
  GetHostScreen().surroundings.SetCompositionSize(1280, 720);
  // The members follow the byte order of the captured frame, in which blue comes first.
  struct Colour {
    std::uint8_t b, g, r;
  };
  // Any two of these colours differ by more than 200 in at least two channels, far beyond the
  // tolerance used in the comparison.
  constexpr Colour kCanvas{0x20, 0xe0, 0x10}, kSlot2{0x00, 0x00, 0xff}, kSlot3{0xff, 0x00, 0x00};
  ASSERT_TRUE(Live2DAttach(110));  // loads the library
  auto colour = Live2DTestExport<void (*)(int, std::uint32_t)>("Live2DTest_SetColour");
  ASSERT_NE(colour, nullptr);
  // Packs the canvas colour as alpha, red, green, blue: 0xff10e020.
  colour(0, 0xff000000u | kCanvas.r << 16 | kCanvas.g << 8 | kCanvas.b);
  // Slot 2 covers x 100..300 and slot 3 x 200..400, both y 100..400.
  HostScreen& screen = GetHostScreen();
  // Fills a 200x300 picture with one opaque colour and shows it in a character slot. The expected
  // cases take x and y as its top left corner: x 100 with width 200 covers 100..300.
  const auto stand = [&core, &screen](int slot, Colour c, int x) {
    std::vector<std::uint8_t> pixels(200 * 300 * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      pixels[i] = c.b, pixels[i + 1] = c.g, pixels[i + 2] = c.r, pixels[i + 3] = 0xff;
    }
    CharacterSlot& s = screen.characters[static_cast<std::size_t>(slot)];
    // The last argument is the row pitch in bytes, 200 * 4 = 800. The slot holds the texture until
    // ReleaseTextures at the end of the test.
    s.texture = core.CreateSystemUiTextureFromBgra32(pixels.data(), 200, 300, 200 * 4);
    s.width = 200, s.height = 300;
    s.positionKind = 0;
    s.x = x, s.y = 100;
    s.shown = true;
  };
  stand(2, kSlot2, 100);
  stand(3, kSlot3, 200);
  // The expected colours at four points of one row: x 150 lies in slot 2 alone, 250 in both slots,
  // 350 in slot 3 alone and 600 outside both.
  struct Case {
    int layer;
    Colour slot2_only, both, slot3_only, neither;
  };
  // Layer 103 means k = 3: slots 0 to 2 are drawn, then the canvas, then slot 3. So the canvas
  // hides slot 2 at x 150, while slot 3 covers the canvas at 250 and 350. The canvas fills the
  // whole frame, hence its colour at 600 in each case.
  const Case cases[] = {
      {103, kCanvas, kSlot3, kSlot3, kCanvas},   // after slots 0..2
      {100, kSlot2, kSlot3, kSlot3, kCanvas},    // beneath every slot
      {110, kCanvas, kCanvas, kCanvas, kCanvas},  // above every slot
      {104, kCanvas, kCanvas, kCanvas, kCanvas},  // after slot 3
  };
  std::vector<std::uint8_t> frame;
  const auto at = [&frame](int x, int y) {
    // Four bytes a pixel at a row width of 1280: the point (150, 250) starts at byte (250 * 1280 +
    // 150) * 4 = 1280600. This holds only for a frame of the size that draw checks.
    const std::size_t i = (static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(x)) * 4;
    return Colour{frame[i], frame[i + 1], frame[i + 2]};
  };
  // Lets each channel differ by up to 6, so small rounding in drawing and capture does not fail
  // the comparison.
  const auto near = [](Colour a, Colour b) {
    return std::abs(a.b - b.b) <= 6 && std::abs(a.g - b.g) <= 6 && std::abs(a.r - b.r) <= 6;
  };
  // The order matters: the sprites are built from the host state, the UI is advanced one step, the
  // frame is drawn, and only then captured. A failed capture or another frame size gives false,
  // which stops the test before a point is indexed.
  const auto draw = [&core, &frame] {
    RebuildSystemUiSprites();
    core.StepSystemUiForTest();
    core.DrawFrame();
    int w = 0, h = 0;
    return core.CaptureFrameBgra32(&w, &h, &frame) && w == 1280 && h == 720;
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Live2DAttach(c.layer));
    // True because the canvas has changed its place among the slots, although its texture is the
    // same as in the previous case.
    EXPECT_TRUE(TickLive2DLayers(16.0f)) << c.layer;
    ASSERT_TRUE(draw());
    EXPECT_TRUE(near(at(150, 250), c.slot2_only)) << c.layer;
    EXPECT_TRUE(near(at(250, 250), c.both)) << c.layer;
    EXPECT_TRUE(near(at(350, 250), c.slot3_only)) << c.layer;
    EXPECT_TRUE(near(at(600, 250), c.neither)) << c.layer;
    // A canvas among the character slots takes up no image layer, so none may be shown while it is
    // there.
    for (const ImageLayer& l : screen.layers) EXPECT_FALSE(l.shown) << c.layer;
    EXPECT_FALSE(TickLive2DLayers(16.0f)) << c.layer;  // the same canvas: no rebuild
  }
  // Detached: the characters alone again.
  Live2DDetachAll();
  EXPECT_TRUE(TickLive2DLayers(16.0f));
  ASSERT_TRUE(draw());
  EXPECT_TRUE(near(at(150, 250), kSlot2));
  // With the canvas gone, the point outside both slots must no longer have its colour; what lies
  // there instead is left open.
  EXPECT_FALSE(near(at(600, 250), kCanvas));
  // The slot textures belong to this test's device, so they are released before TearDown finalizes
  // the render core.
  for (CharacterSlot& s : screen.characters) s.ReleaseTextures();
  ResetHostScreen();
  GetHostScreen().surroundings.SetCompositionSize(0, 0);
}

// After a device change every texture id is void: the rebuild draws no
// canvas between the slots until the bridge has handed its canvases over.
TEST_F(Live2DGame, DeviceChangeDropsTheCanvasBetweenTheSlotsUntilTheNextFrame) {
  PutBridge(TORVEX_LIVE2D_TEST_BRIDGE);
  if (!StartRenderCore()) GTEST_SKIP() << "no Vulkan device";
  GetHostScreen().surroundings.SetCompositionSize(1280, 720);
  // Takes the place of the real composed frame and records the sprites it is given. It also lets
  // the test set the device generation by hand, so no real device has to be lost.
  RecordingFrameTarget target;
  SetComposedFrameTargetForTest(&target);
  // Each call rebuilds the sprites first and then looks for the texture id among them, so it
  // doubles as the test's frame step.
  const auto drawn = [&target](int texture) {
    RebuildSystemUiSprites();
    return std::any_of(target.sprites.begin(), target.sprites.end(),
                       [texture](const SystemUiSprite& s) { return s.textureId == texture; });
  };
  ASSERT_TRUE(Live2DAttach(105));
  // The first generation seen merely becomes the known one. The later change from 7 to 8 is what
  // counts as a new device.
  target.deviceGeneration = 7;
  RebuildSystemUiSprites();  // the first look at this target's generation
  EXPECT_TRUE(TickLive2DLayers(16.0f));
  const int canvas = Live2DCanvasTextureId();
  ASSERT_GT(canvas, 0);
  EXPECT_TRUE(drawn(canvas));
  target.deviceGeneration = 8;
  // The rebuild notices generation 8 and drops the ids it held. The canvas is missing although
  // nothing was detached.
  EXPECT_FALSE(drawn(canvas));
  // The bridge hands its canvases over again in this tick, which asks for a rebuild because the
  // canvas had been dropped.
  EXPECT_TRUE(TickLive2DLayers(16.0f));
  EXPECT_TRUE(drawn(Live2DCanvasTextureId()));
  Live2DDetachAll();
  TickLive2DLayers(16.0f);
  // The target is a local object, so the pointer to it is withdrawn before the test returns.
  SetComposedFrameTargetForTest(nullptr);
  GetHostScreen().surroundings.SetCompositionSize(0, 0);
}

// A script that shows the bridge's canvases on the title: the title's
// periodic rebuild draws them over its background rectangle by itself, and
// once drawn the change asks for no further rebuild.
TEST_F(Live2DGame, TheTitleDrawsTheCanvasesOnceTheScriptShowsThem) {
  PutBridge(TORVEX_LIVE2D_TEST_BRIDGE);
  if (!StartRenderCore()) GTEST_SKIP() << "no Vulkan device";
  GetHostScreen().surroundings.SetCompositionSize(1280, 720);
  RecordingFrameTarget target;
  SetComposedFrameTargetForTest(&target);
  ASSERT_TRUE(Live2DAttach(2));
  EXPECT_TRUE(TickLive2DLayers(16.0f));
  const int canvas = Live2DLayerTexture(0);
  ASSERT_GT(canvas, 0);
  // Returns a pointer into the target's sprite list, so the result is to be used before the next
  // rebuild replaces the list. Null means the canvas was not drawn.
  const auto canvas_sprite = [&target, canvas]() -> const SystemUiSprite* {
    for (const SystemUiSprite& s : target.sprites) {
      if (s.textureId == canvas) return &s;
    }
    return nullptr;
  };
  TitleState& title = GetTitleState();
  title.showing = true;
  RebuildSystemUiSprites();
  // The title is showing and a canvas is attached, yet the canvas stays out until the script asks
  // for plugin canvases.
  EXPECT_EQ(canvas_sprite(), nullptr);
  SystemScriptEngine engine;
  std::string result;
  ASSERT_TRUE(engine.ExecuteString("// @torvex\nTitle.setPluginCanvases(1);\n", result)) << result;
  EXPECT_EQ(canvas_sprite(), nullptr) << "the call itself draws nothing";
  SetTitleRebuildCostForTest(-1);  // no rebuild a moment ago holds this one back
  // The script call has marked the title as changed, and this periodic check is where the change
  // turns into sprites.
  EXPECT_TRUE(RebuildTitleIfNeeded());
  const SystemUiSprite* drawn = canvas_sprite();
  ASSERT_NE(drawn, nullptr);
  // The canvas must cover the whole 1280x720 composition from its top left corner.
  EXPECT_EQ(drawn->x, 0);
  EXPECT_EQ(drawn->y, 0);
  EXPECT_EQ(drawn->width, 1280);
  EXPECT_EQ(drawn->height, 720);
  // The cost is cleared again so that the false answer below can only mean that nothing changed,
  // not that a recent rebuild is holding this one back.
  SetTitleRebuildCostForTest(-1);
  EXPECT_FALSE(RebuildTitleIfNeeded()) << "the change was drawn";
  ClearTitle();
  // The title state is shared between tests, so the flag the script set is put back explicitly.
  title.pluginCanvases = false;
  Live2DDetachAll();
  TickLive2DLayers(16.0f);
  SetComposedFrameTargetForTest(nullptr);
  GetHostScreen().surroundings.SetCompositionSize(0, 0);
}

TEST_F(Live2DGame, DeviceRecreationRebuildsCanvasesAndTextures) {
  PutBridge(TORVEX_LIVE2D_TEST_BRIDGE);
  if (!StartRenderCore()) GTEST_SKIP() << "no Vulkan device";
  LoadTestModels({"hana"});
  ASSERT_TRUE(Live2DAttach(2));
  // Canvas 0 sits on layer 2, so the model on layer 104 gets canvas 1. The rebuild therefore has
  // two canvases and one model assignment to restore.
  ASSERT_TRUE(Live2DAttachModel("hana", 104));
  ASSERT_GT(Live2DLayerTexture(1), 0);
  // Emptied here so that the Shutdown and Init calls found below come from the device recovery and
  // not from the first start.
  TakeLive2DTestLog();
  ASSERT_TRUE(GetRenderCore().RecoverDeviceLost(false));
  // The old device's canvases went with it; the bridge waits to be rebuilt.
  EXPECT_FALSE(IsLive2DLive());
  EXPECT_NE(TakeLive2DTestLog().find("Shutdown"), std::string::npos);
  // Recovery only takes the bridge down; the next frame update notices the new device and
  // initialises it again.
  Live2DFrameUpdate(16.0f);
  EXPECT_TRUE(IsLive2DLive());
  EXPECT_TRUE(m_log.Contains("[Live2D] デバイスが作り直された"));
  const std::string after = TakeLive2DTestLog();
  EXPECT_NE(after.find("Init"), std::string::npos);
  // The new library is given the model again, on its canvas.
  EXPECT_NE(after.find("LoadModel hana models hana.model3.json"), std::string::npos) << after;
  EXPECT_TRUE(Live2DHasModel("hana"));
  EXPECT_EQ(Live2DModelLayer("hana"), 104);
  // Two canvases are canvas 0 and the model's own canvas 1, and the model must be put back on the
  // latter.
  EXPECT_NE(after.find("SetCanvasCount 2"), std::string::npos);
  EXPECT_NE(after.find("SetModelCanvas hana 1"), std::string::npos);
  const int id = Live2DRender();
  ASSERT_GT(id, 0);
  // Both canvas ids must resolve in the render core again, which shows that the new textures were
  // registered and not just created.
  EXPECT_NE(GetRenderCore().GetTextureResource(id, nullptr, nullptr), nullptr);
  EXPECT_NE(GetRenderCore().GetTextureResource(Live2DLayerTexture(1), nullptr, nullptr), nullptr);
}

TEST_F(Live2DGame, CanvasesAreResizedOnceTheOutputSizeHolds) {
  PutBridge(TORVEX_LIVE2D_TEST_BRIDGE);
  if (!StartRenderCore()) GTEST_SKIP() << "no Vulkan device";
  // The resize waits for time to pass, so the test drives the clock by hand.
  ManualClock clock;
  ASSERT_TRUE(Live2DAttach(0));
  TakeLive2DTestLog();
  m_log.Clear();
  // A window dragged through two sizes, then held at the second.
  ASSERT_TRUE(GetRenderCore().ResizeSwapChain(1600, 900));
  Live2DFrameUpdate(16.0f);
  clock.AdvanceMs(100);
  ASSERT_TRUE(GetRenderCore().ResizeSwapChain(1920, 1080));
  // The second size is first seen at 100 ms. The four updates run at 100, 199, 298 and 397 ms, so
  // the last sees it held for 297 ms, which is not yet long enough.
  for (int i = 0; i < 4; ++i) {
    Live2DFrameUpdate(16.0f);
    clock.AdvanceMs(99);
  }
  // One message for each new size, 1600x900 and 1920x1080; the repeated updates at an unchanged
  // size add none.
  EXPECT_EQ(CountOf(m_log.Text(), "出力の大きさが変わった"), 2);
  EXPECT_EQ(TakeLive2DTestLog().find("ResizeCanvas"), std::string::npos);
  // The loop left the clock at 496 ms. Four more make it 500, so the second size has now been held
  // for 400 ms and the canvases are resized.
  clock.AdvanceMs(4);
  Live2DFrameUpdate(16.0f);
  EXPECT_EQ(CountOf(TakeLive2DTestLog(), "ResizeCanvas 1920x1080"), 1);
  // The old size is still 1280x720: no canvas was made at the 1600x900 passed through on the way.
  EXPECT_TRUE(m_log.Contains("[Live2D] 画布を作り直した: 1280x720 → 1920x1080"));
  int w = 0;
  int h = 0;
  Live2DCanvasSize(&w, &h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  // The new texture is registered at the new size (its id may be reused).
  std::uint32_t tw = 0;
  std::int32_t th = 0;
  ASSERT_NE(GetRenderCore().GetTextureResource(Live2DCanvasTextureId(), &tw, &th), nullptr);
  EXPECT_EQ(tw, 1920u);
  EXPECT_EQ(th, 1080);
  // A further update at the same size must not resize again.
  Live2DFrameUpdate(16.0f);
  EXPECT_EQ(TakeLive2DTestLog().find("ResizeCanvas"), std::string::npos);
}

TEST_F(Live2DGame, MotionSoundsFollowTheSoundMode) {
  PutBridge(TORVEX_LIVE2D_TEST_BRIDGE);
  if (!StartRenderCore()) GTEST_SKIP() << "no Vulkan device";
  std::vector<std::string> played;
  Live2DSoundHooks hooks;
  // The hooks write into the local list by reference, so they are replaced by empty ones before
  // the list goes out of scope.
  hooks.play_se = [&](const std::string& n) { played.push_back("se:" + n); return true; };
  hooks.play_voice = [&](const std::string& n) { played.push_back("voice:" + n); return true; };
  SetLive2DSoundHooks(std::move(hooks));
  ASSERT_TRUE(Live2DInit());
  auto sound = Live2DTestExport<void (*)(const char*)>("Live2DTest_MotionSound");
  // Mode 1 is the default and sends motion sounds to the sound effect hook. Mode 0 plays nothing
  // and mode 2 uses the voice hook.
  EXPECT_EQ(Live2DGetMotionSoundMode(), 1);
  sound("a.ogg");
  Live2DSetMotionSoundMode(0);
  sound("b.ogg");
  Live2DSetMotionSoundMode(2);
  sound("c.ogg");
  // An empty name must reach no hook, even though mode 2 would play it as a voice.
  sound("");
  Live2DSetMotionSoundMode(7);  // taken as 2
  sound("d.ogg");
  SetLive2DSoundHooks({});
  EXPECT_EQ(played, (std::vector<std::string>{"se:a.ogg", "voice:c.ogg", "voice:d.ogg"}));
}

TEST_F(Live2DGame, AssetReadsStayInsideTheGame) {
  // The same path exists in GameData and beside it with different contents, so the text read tells
  // which one was taken. b.txt exists only beside, which makes it the fallback case.
  m_game.Put("GameData/model/a.txt", "loose");
  m_game.Put("model/a.txt", "beside");
  m_game.Put("model/b.txt", "beside-b");
  struct Case {
    const char* path;
    const char* content;  // null: refused or missing
  };
  // A refused name is logged once a process: each run refuses one of its own.
  static int runs = 0;
  const std::string network = "//model/run" + std::to_string(++runs) + ".txt";
  // One leading slash is dropped and backslashes count as slashes. Two leading separators of
  // either kind are refused, and so is a path that climbs out with "..". A missing file and an
  // empty path give the same null answer.
  const Case cases[] = {{"model/a.txt", "loose"},   {"/model/a.txt", "loose"},    {"model\\a.txt", "loose"},
                        {"model/b.txt", "beside-b"}, {"\\\\model\\a.txt", nullptr}, {network.c_str(), nullptr},
                        {"../model/a.txt", nullptr}, {"model/none.txt", nullptr},  {"", nullptr}};
  for (const Case& c : cases) {
    // Starts at -1 so that the check for 0 shows the callback wrote the size even when it returned
    // no data.
    std::int32_t size = -1;
    void* data = Live2DReadAssetCallback(nullptr, c.path, &size);
    if (c.content == nullptr) {
      EXPECT_EQ(data, nullptr) << c.path;
      EXPECT_EQ(size, 0) << c.path;
    } else {
      ASSERT_NE(data, nullptr) << c.path;
      EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)), c.content) << c.path;
    }
    // Data from the read callback is given back through its partner callback; the refused cases
    // pass null here.
    Live2DFreeCallback(nullptr, data);
  }
  EXPECT_TRUE(m_log.Contains(network)) << m_log.Text();
}

// A file both loose and in a mounted pack is read from the folder; one the
// pack alone holds comes from the pack.
TEST_F(Live2DGame, LooseFileWinsOverThePackEntry) {
  m_game.Put("GameData/model/a.txt", "loose");
  // The pack's copy of a.txt holds "pa", so reading "loose" proves that the folder came first.
  // c.txt is in the pack alone.
  ASSERT_TRUE(MountPack(m_game.Sub("packs"), {BytesEntry(u"model/a.txt", {'p', 'a'}),
                                                       BytesEntry(u"model/c.txt", {'p', 'c'})}));
  for (const auto& [path, content] : {std::pair{"model/a.txt", "loose"}, std::pair{"model/c.txt", "pc"}}) {
    std::int32_t size = -1;
    void* data = Live2DReadAssetCallback(nullptr, path, &size);
    ASSERT_NE(data, nullptr) << path;
    EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)), content) << path;
    Live2DFreeCallback(nullptr, data);
  }
  // The pack was mounted for the whole process, so it is unmounted before the next test.
  ResetStorage();
}

TEST_F(Live2DGame, DisplayLayersAndModelCanvases) {
  PutBridge(TORVEX_LIVE2D_TEST_BRIDGE);
  if (!StartRenderCore()) GTEST_SKIP() << "no Vulkan device";
  LoadTestModels({"a", "b", "c", "d", "e", "f", "g", "h", "i"});
  // 20 and 99 lie between the two accepted ranges and 111 just above the second, which ends at
  // 110, the place over the tenth character slot.
  for (int bad : {20, 99, 111}) EXPECT_FALSE(Live2DAttach(bad)) << bad;
  EXPECT_EQ(Live2DAttachedLayer(), -1);

  ASSERT_TRUE(Live2DAttach(2));
  // Two models on layer 5 share canvas 1 until both leave.
  ASSERT_TRUE(Live2DAttachModel("a", 5));
  ASSERT_TRUE(Live2DAttachModel("b", 5));
  EXPECT_EQ(Live2DLayerAttachment(1), 5);
  // The count covers canvas 0 as well, so one shared model canvas makes 2.
  EXPECT_EQ(Live2DLayerCount(), 2);
  EXPECT_TRUE(Live2DDetachModel("a"));
  EXPECT_EQ(Live2DModelLayer("b"), 5);
  // Layer 5 is not released while "b" is still on it.
  EXPECT_EQ(Live2DPopReleasedLayer(), -1);
  EXPECT_TRUE(Live2DDetachModel("b"));
  EXPECT_EQ(Live2DLayerAttachment(1), -1);
  EXPECT_EQ(Live2DPopReleasedLayer(), 5);
  // A model without a canvas of its own is drawn on canvas 0, so it reports that canvas's layer,
  // 2. The next line shows that a name that was not loaded gets the same answer.
  EXPECT_EQ(Live2DModelLayer("b"), 2);
  EXPECT_EQ(Live2DModelLayer("nobody"), 2);
  EXPECT_FALSE(Live2DDetachModel("nobody"));

  // Canvas 0's layer takes a model back; attach over a model canvas drops it.
  ASSERT_TRUE(Live2DAttachModel("a", 6));
  EXPECT_TRUE(Live2DAttachModel("a", 2));
  EXPECT_EQ(Live2DLayerAttachment(1), -1);
  EXPECT_EQ(Live2DPopReleasedLayer(), 6);
  ASSERT_TRUE(Live2DAttachModel("c", 5));
  ASSERT_TRUE(Live2DAttach(5));
  EXPECT_EQ(Live2DModelLayer("c"), 5);
  EXPECT_EQ(Live2DLayerAttachment(1), -1);
  EXPECT_EQ(Live2DPopReleasedLayer(), 2);  // canvas 0 left layer 2
  // Layer 5 is not in the queue: the model canvas left it, but canvas 0 took it over in the same
  // call, so the host has nothing to clear there.
  EXPECT_EQ(Live2DPopReleasedLayer(), -1);

  // Only canvas 3 in use: three canvases are counted and the library told.
  ASSERT_TRUE(Live2DAttachModel("a", 10));
  ASSERT_TRUE(Live2DAttachModel("b", 11));
  ASSERT_TRUE(Live2DAttachModel("c", 12));
  EXPECT_EQ(Live2DLayerAttachment(3), 12);
  EXPECT_TRUE(Live2DDetachModel("a"));
  EXPECT_TRUE(Live2DDetachModel("b"));
  // The count is the highest canvas in use plus one. Canvases 1 and 2 are free again, but canvas 3
  // still holds layer 12, so it stays 4.
  EXPECT_EQ(Live2DLayerCount(), 4);
  TakeLive2DTestLog();
  // With canvas 3 free too, the count falls straight from 4 to 1.
  EXPECT_TRUE(Live2DDetachModel("c"));
  EXPECT_EQ(Live2DLayerCount(), 1);
  EXPECT_NE(TakeLive2DTestLog().find("SetCanvasCount 1"), std::string::npos);

  // Seven model canvases on seven layers; an eighth layer is refused.
  const char* names[] = {"a", "b", "c", "d", "e", "f", "g"};
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(Live2DAttachModel(names[i], 100 + i)) << i;
  EXPECT_EQ(Live2DLayerCount(), 8);
  EXPECT_GT(Live2DLayerTexture(7), 0);
  // Canvases 1 to 7 hold layers 100 to 106, so an eighth layer of its own cannot be given.
  EXPECT_FALSE(Live2DAttachModel("h", 110));
  EXPECT_TRUE(m_log.Contains("[Live2D] 画布の空きが無い（同時に分けられる層は 7 まで）"));
  // Joining a layer that already has a canvas needs no free one: "h" shares the canvas of "d" on
  // 103. Likewise "i" goes to layer 5, where canvas 0 is.
  EXPECT_TRUE(Live2DAttachModel("h", 103));
  EXPECT_TRUE(Live2DAttachModel("i", 5));
  EXPECT_EQ(Live2DModelLayer("h"), 103);
  // The layer has a canvas, so the refusal is due to the model not being loaded.
  EXPECT_FALSE(Live2DAttachModel("unloaded", 103));

  // Below 0: everything detached, the models' canvases forgotten, false.
  while (Live2DPopReleasedLayer() >= 0) {
  }
  // False here does not mean that nothing happened: a negative layer is the request to detach.
  EXPECT_FALSE(Live2DAttach(-1));
  EXPECT_EQ(Live2DAttachedLayer(), -1);
  EXPECT_EQ(Live2DModelLayer("a"), -1);
  EXPECT_EQ(Live2DLayerCount(), 1);
  std::set<int> released;
  for (int v = Live2DPopReleasedLayer(); v >= 0; v = Live2DPopReleasedLayer()) released.insert(v);
  // Layer 5 comes from canvas 0 and 100 to 106 from the seven model canvases. The queue was
  // drained beforehand because layers 10, 11 and 12 were still waiting in it.
  EXPECT_EQ(released, (std::set<int>{5, 100, 101, 102, 103, 104, 105, 106}));
}

TEST_F(Live2DGame, DetachingNeedsNoLibrary) {
  PutBridge(TORVEX_LIVE2D_TEST_BRIDGE);
  if (!StartRenderCore()) GTEST_SKIP() << "no Vulkan device";
  LoadTestModels({"a"});
  // The model stays recorded once the bridge and its device are gone.
  Live2DShutdown();
  GetRenderCore().Finalize();
  // The core has just been finalized here, so TearDown must not do it again.
  m_core_started = false;
  EXPECT_FALSE(Live2DAttachModel("a", 5));  // attaching needs the bridge
  // A negative layer means detach, which changes only the engine's own table and so succeeds
  // without the bridge.
  EXPECT_TRUE(Live2DAttachModel("a", -1));
  EXPECT_TRUE(Live2DDetachModel("a"));
  Live2DDetachAll();
  // The model was on no layer of its own and canvas 0 was not attached, so no layer is reported as
  // released.
  EXPECT_EQ(Live2DPopReleasedLayer(), -1);
}

TEST_F(Live2DGame, PreloadReadsLooseFilesFourLevelsDeep) {
  const std::string game_data = m_game.path() + "/GameData/";
  const std::string shaders = game_data + "data4/live2d/FrameworkShaders";
  // Four spellings of one folder: backslashes become slashes and trailing separators are dropped.
  // The shader folder follows as the second entry, and with no shader file present yet it is the
  // one under data4.
  for (const char* dir : {"chara/hana/", "chara\\hana", "chara/hana///", "chara\\hana\\"}) {
    EXPECT_EQ(Live2DPreloadFolders(dir), (std::vector<std::string>{game_data + "chara/hana", shaders + "/"}))
        << dir;
  }
  // Names that are nothing but separators, and paths that lead out of GameData, give no folders at
  // all, not even the shader folder.
  for (const char* dir : {"", "/", "///", "\\\\", "../elsewhere", "chara/../.."}) {
    EXPECT_TRUE(Live2DPreloadFolders(dir).empty()) << dir;
  }
  m_game.Put("GameData/chara/hana/model.json", "m");
  // The file four.png lies four levels below the model's folder and is still read; five.png is one
  // level deeper and must be missing from the result.
  m_game.Put("GameData/chara/hana/1/2/3/4/four.png", "4");
  m_game.Put("GameData/chara/hana/1/2/3/4/5/five.png", "5");
  m_game.Put("GameData/data4/live2d/FrameworkShaders/CubismEffect.fx", "fx");
  std::vector<std::string> read;
  std::vector<std::uint8_t> buffer;
  // The callback reports each file as it is read. Cutting the GameData prefix off leaves paths
  // that do not depend on the scratch directory, and the order shows that a folder's own files
  // come before its subfolders.
  PreloadLive2DFolders(Live2DPreloadFolders("chara/hana"), &buffer,
                       [&](const std::string& file) { read.push_back(file.substr(game_data.size())); });
  EXPECT_EQ(read, (std::vector<std::string>{"chara/hana/model.json", "chara/hana/1/2/3/4/four.png",
                                            "data4/live2d/FrameworkShaders/CubismEffect.fx"}));
  // A folder that is not on disk (a pack's) is not walked.
  read.clear();
  PreloadLive2DFolders(Live2DPreloadFolders("packed/only"), &buffer,
                       [&](const std::string& file) { read.push_back(file.substr(game_data.size())); });
  EXPECT_EQ(read, (std::vector<std::string>{"data4/live2d/FrameworkShaders/CubismEffect.fx"}));
  Live2DPreload("chara/hana");  // runs on its own and is never waited for
}

// ---- models, timed actions, the mouth and the saved state ----

// A game with the bridge live, the models "a" and "b" loaded and the voice
// channel as the test sets it.
class Live2DModels : public Live2DGame {
 protected:
  void SetUp() override {
    Live2DGame::SetUp();
    PutBridge(TORVEX_LIVE2D_TEST_BRIDGE);
    if (!StartRenderCore()) GTEST_SKIP() << "no Vulkan device";
    ASSERT_TRUE(EnsureLive2DReady());
    Live2DSoundHooks hooks;
    // The hooks read the members at the moment of the call, so a test changes the voice just by
    // setting them before the next tick.
    hooks.voice_playing = [this] { return m_playing; };
    hooks.voice_position_ms = [this] { return m_position; };
    hooks.voice_level = [this] { return m_level; };
    hooks.lip_interval_ms = [this] { return m_interval; };
    SetLive2DSoundHooks(std::move(hooks));
    LoadTestModels({"a", "b"});
    // The setup's own calls are dropped, as many tests compare the whole record exactly.
    TakeLive2DTestLog();
  }
  // One frame of the timed actions; the test bridge's calls it caused.
  std::string Tick(float ms, bool playing, int position = 0) {
    // The voice is set before the tick because the hooks are asked during it.
    m_playing = playing;
    m_position = position;
    Live2DTickSync(ms);
    return TakeLive2DTestLog();
  }
  // The mouth values sent to "a", in order.
  static std::vector<float> LipValues(const std::string& log) {
    std::vector<float> values;
    for (std::size_t at = log.find("SetLipSync a "); at != std::string::npos; at = log.find("SetLipSync a ", at + 1)) {
      // "SetLipSync a " is 13 characters long, so the number starts there; stof stops at the
      // line's end.
      values.push_back(std::stof(log.substr(at + 13)));
    }
    return values;
  }

  bool m_playing = false;
  int m_position = 0;
  // A negative level means that none is available, and the mouth then flaps on a timer. Zero is a
  // real level and closes the mouth.
  float m_level = -1.0f;
  // Milliseconds between two mouth values while no level is available.
  int m_interval = 100;
};

TEST_F(Live2DModels, ActionsFireOnTheirFrameOrVoicePosition) {
  struct Step {
    float ms;
    bool playing;
    int position;
  };
  // When frames is true, "at" is a frame number at 60 a second; otherwise it is a voice position
  // in milliseconds.
  struct Case {
    const char* what;
    bool frames;
    int at;
    std::vector<Step> steps;
    int fires_at;  // step index, -1 never
  };
  const std::vector<Step> ten_quiet_seconds(10, Step{1000, false, 0});
  auto then = [](std::vector<Step> steps, std::vector<Step> more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
  };
  // Frame 30 is due at 500 ms: 100 + 200 + 199 = 499 is too early and one more fires it. Frame 700
  // is due at about 11667 ms, so it fires when the clock goes from 11000 to 12000, at step 11. A
  // voice action survives exactly 10 s without a voice, but not one millisecond more, and is
  // dropped when a voice that was playing ends.
  const Case cases[] = {
      {"frame 30 at 500 ms", true, 30, {{100, false, 0}, {200, false, 0}, {199, false, 0}, {1, false, 0}}, 3},
      {"voice 1200 at its position", false, 1200, {{16, true, 1100}, {16, true, 1199}, {16, true, 1200}}, 2},
      {"voice dropped when the voice ends first", false, 1200,
       {{16, true, 1000}, {16, false, 0}, {16, true, 1300}}, -1},
      {"voice waits 10 s for a voice", false, 500, then(ten_quiet_seconds, {{16, true, 600}}), 10},
      {"voice dropped after 10 s", false, 500, then(ten_quiet_seconds, {{1, false, 0}, {16, true, 600}}), -1},
      {"frame waits without a voice", true, 700, then(ten_quiet_seconds, {{1000, false, 0}, {1000, false, 0}}), 11},
  };
  for (const Case& c : cases) {
    // An empty model name clears the waiting actions of every model, so no case leaves one behind.
    Live2DClearSync("");
    Tick(16, false);  // the previous case's voice has ended
    ASSERT_TRUE(c.frames ? Live2DAddFrameSync("a", c.at, "expr:hit") : Live2DAddVoiceSync("a", c.at, "expr:hit"));
    int fired = -1;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const std::string log = Tick(c.steps[i].ms, c.steps[i].playing, c.steps[i].position);
      if (log.find("SetExpression a hit") == std::string::npos) continue;
      // Stepping goes on after the action has fired, so a second firing would be caught here.
      EXPECT_EQ(fired, -1) << c.what << ": fired twice";
      fired = static_cast<int>(i);
    }
    EXPECT_EQ(fired, c.fires_at) << c.what;
  }
  EXPECT_TRUE(m_log.Contains("[Live2D] 予約発火 a: expr:hit（コマ 30）"));
  EXPECT_TRUE(m_log.Contains("[Live2D] 予約発火 a: expr:hit（声ms 1200）"));

  // An emptied list starts its clock again; a list with an action keeps it.
  ASSERT_TRUE(Live2DAddFrameSync("a", 30, "expr:one"));
  EXPECT_EQ(Tick(500, false), "SetExpression a one\n");
  ASSERT_TRUE(Live2DAddFrameSync("a", 30, "expr:two"));
  // 400 ms are 24 frames, too early for frame 30.
  EXPECT_EQ(Tick(400, false), "");
  // Adding to a list that still holds an action leaves its clock at 400 ms, so the next 100 ms
  // bring "two" to its frame.
  ASSERT_TRUE(Live2DAddFrameSync("a", 60, "expr:late"));
  EXPECT_EQ(Tick(100, false), "SetExpression a two\n");
  // The action for frame 60 is still waiting, so the clock stands at 500 ms. A new action for
  // frame 30 is already due and fires on a tick of 0 ms.
  ASSERT_TRUE(Live2DAddFrameSync("a", 30, "expr:three"));
  EXPECT_EQ(Tick(0, false), "SetExpression a three\n");
  // An empty model name and an empty action text are both refused.
  EXPECT_FALSE(Live2DAddFrameSync("", 1, "smile"));
  EXPECT_FALSE(Live2DAddVoiceSync("a", 1, ""));
}

TEST_F(Live2DModels, ActionTextsReachTheModel) {
  // Parts are split at "+" and run in order, empty ones being skipped. A part without a colon is
  // an expression name, except "stop" and the other command words. A motion needs its second
  // colon; the index is cut to a whole number, 2.9 to 2, and the priority is 2 unless given.
  // Numbers are read from the front, so "12.5deg" is 12.5 and "x" is 0. An empty value means on
  // for blink and -1 for lip.
  const std::pair<const char*, const char*> cases[] = {
      {"expr:smile+motion:tap:0", "SetExpression a smile\nPlayMotion a tap 0 2\n"},
      {"motion:idle", ""},
      {"motion:idle:", "PlayMotion a idle 0 2\n"},
      {"motion:idle:2.9:3", "PlayMotion a idle 2 3\n"},
      {"blink:", "SetAutoBlink a 1\n"},
      {"blink:0", "SetAutoBlink a 0\n"},
      {"breath:x", "SetAutoBreath a 0\n"},
      {"smile", "SetExpression a smile\n"},
      {"random:wave", "PlayRandomMotion a wave 2\n"},
      {"param:ParamAngleX:12.5deg", "SetParam a ParamAngleX 12.5\n"},
      {"lip:", "SetLipSync a -1\n"},
      {"stop:now", "StopMotion a\n"},
      {"+expr:a++stop", "SetExpression a a\nStopMotion a\n"},
      {"expr", ""},
  };
  for (const auto& [text, calls] : cases) {
    RunLive2DSyncAction("a", text);
    EXPECT_EQ(TakeLive2DTestLog(), calls) << text;
  }
}

TEST_F(Live2DModels, MouthFollowsTheVoice) {
  Live2DSetVoiceLipSync("a", true);
  EXPECT_TRUE(Live2DGetVoiceLipSync("a"));
  EXPECT_FALSE(Live2DGetVoiceLipSync("b"));
  // With a level: 30 ms reach a higher target, 90 ms a lower one.
  m_level = 0.25f;  // target 0.8
  // The mouth starts closed, and 30 ms is the whole opening time, so one tick reaches the target
  // exactly.
  EXPECT_EQ(LipValues(Tick(30, true)), (std::vector<float>{0.8f}));
  m_level = 0.05f;  // target 0.16
  EXPECT_NEAR(LipValues(Tick(90, true)).at(0), 0.16f, 1e-4);
  // 16 ms ticks: about half the way opening, a sixth closing.
  m_level = 0.3125f;  // target 1
  const float opened = LipValues(Tick(16, true)).at(0);
  // 16 of 30 ms covers 0.533 of the way from 0.16 to 1, which gives about 0.608. The closing step
  // below keeps 1 - 16 / 90 = 0.822 of that, about 0.5.
  EXPECT_NEAR(opened, 0.16f + (1.0f - 0.16f) * 16.0f / 30.0f, 1e-3);
  m_level = 0.0f;
  EXPECT_NEAR(LipValues(Tick(16, true)).at(0), opened * (1.0f - 16.0f / 90.0f), 1e-3);
  // The voice's end hands the mouth back once.
  EXPECT_EQ(Tick(16, false), "SetLipSync a -1\n");
  // The release value is sent once; silent ticks after it must leave the mouth to the library.
  EXPECT_EQ(Tick(16, false), "");

  // Without a level the mouth flaps, wide first, every interval.
  m_level = -1.0f;
  // Each tick lasts as long as the lip interval, so it sends exactly one value. Wide and narrow
  // take turns, and only their ranges are checked because the value itself may vary.
  for (int flap = 0; flap < 6; ++flap) {
    const std::vector<float> v = LipValues(Tick(100, true));
    ASSERT_EQ(v.size(), 1u);
    if (flap % 2 == 0) {
      EXPECT_GE(v[0], 0.35f) << flap;
      EXPECT_LE(v[0], 1.0f) << flap;
    } else {
      EXPECT_GE(v[0], 0.0f) << flap;
      EXPECT_LE(v[0], 0.25f) << flap;
    }
  }
  // Switching it off mid-line hands the mouth back at once.
  Live2DSetVoiceLipSync("a", false);
  EXPECT_EQ(TakeLive2DTestLog(), "SetLipSync a -1\n");
  // The voice is still playing, so the silence comes from the switch alone.
  EXPECT_EQ(Tick(100, true), "");
}

TEST_F(Live2DModels, RegistryAndScriptOperations) {
  // A second load of a name keeps one entry with the second files.
  m_game.Put("GameData/other/a2.model3.json", "{}");
  m_log.Clear();
  ASSERT_TRUE(Live2DLoadModel("a", "other", "a2.model3.json"));
  EXPECT_EQ(Live2DModelNames(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(live2d::ModelRegistry().at("a").dir, "other");
  EXPECT_EQ(live2d::ModelRegistry().at("a").file, "a2.model3.json");
  // The third load reports its own read only.
  EXPECT_TRUE(m_log.Contains("[Live2D] loadModel a: ok 合計=")) << m_log.Text();
  EXPECT_TRUE(m_log.Contains("ms/1件\n")) << m_log.Text();
  // The file does not exist: the load fails and the name is not recorded, as the check below
  // shows.
  EXPECT_FALSE(Live2DLoadModel("c", "models", "missing.json"));
  EXPECT_TRUE(m_log.Contains("[Live2D] loadModel c: failed"));
  EXPECT_FALSE(IsLive2DModelLoaded("c"));

  // removeModel forgets the name's canvas; removeAll keeps it.
  ASSERT_TRUE(Live2DAttach(2));
  // "a" takes canvas 1 for layer 5 and "b" canvas 2 for layer 6, which is why the reload further
  // down must name canvas 2.
  ASSERT_TRUE(Live2DAttachModel("a", 5));
  ASSERT_TRUE(Live2DAttachModel("b", 6));
  EXPECT_TRUE(Live2DRemoveModel("a"));
  EXPECT_EQ(Live2DModelLayer("a"), 2);
  Live2DRemoveAll();
  EXPECT_TRUE(Live2DModelNames().empty());
  EXPECT_EQ(Live2DModelLayer("b"), 6);
  TakeLive2DTestLog();
  LoadTestModels({"b"});
  EXPECT_NE(TakeLive2DTestLog().find("SetModelCanvas b 2"), std::string::npos);  // canvas 2 holds layer 6

  EXPECT_FALSE(Live2DSetScale("nobody", 2.0f));
  EXPECT_TRUE(Live2DSetScale("b", 2.0f));
  EXPECT_TRUE(Live2DSetVisible("b", false));
  // The arguments are x, y, scale, opacity and visibility. Each setter sends the whole placement,
  // with the position starting at the canvas centre, 640 360. The failed call for "nobody" left no
  // line.
  EXPECT_EQ(TakeLive2DTestLog(), "SetPlacement b 640 360 2 1 1\nSetPlacement b 640 360 2 1 0\n");
  EXPECT_TRUE(Live2DPlayMotion("b", "tap", 1, 3));
  EXPECT_FALSE(Live2DIsMotionFinished("b"));
  EXPECT_TRUE(Live2DHitTest("b", "head", 0, 0));
  EXPECT_FALSE(Live2DHitTest("b", "body", 0, 0));
  EXPECT_TRUE(Live2DAddParam("b", "P", 1.5f));
  EXPECT_FLOAT_EQ(Live2DGetParam("b", "P"), 1.5f);
  // Modes are held to 0..2: -3 is stored as 0 and 9 as 2.
  for (const auto& [mode, stored] : std::vector<std::pair<int, int>>{{-3, 0}, {9, 2}, {1, 1}}) {
    Live2DSetMotionSoundMode(mode);
    EXPECT_EQ(Live2DGetMotionSoundMode(), stored) << mode;
  }

  // Without the live bridge: failures, a finished motion, the name removed.
  Live2DShutdown();
  // Without the bridge a motion counts as finished, so a script that waits for its end is not held
  // up.
  EXPECT_TRUE(Live2DIsMotionFinished("b"));
  EXPECT_FALSE(Live2DSetPosition("b", 1, 2));
  EXPECT_FLOAT_EQ(Live2DGetParam("b", "P"), 0.0f);
  // The answer is false because the library could not be told, yet the name leaves the registry
  // all the same.
  EXPECT_FALSE(Live2DRemoveModel("b"));
  EXPECT_FALSE(IsLive2DModelLoaded("b"));
}

// One model record as the block stores it (version 2 adds the last byte).
std::vector<std::uint8_t> Live2DRecordBytes(const std::string& name, const std::string& dir, int own_layer,
                                            const std::string& group, int index, int version = 2) {
  std::vector<std::uint8_t> out;
  AppendText16(out, name);
  AppendText16(out, dir);
  AppendText16(out, name + ".model3.json");
  for (float v : {100.0f, 200.0f, 1.5f, 0.5f}) AppendF32LE(out, v);
  AppendU8(out, 1);
  // -1 stands for a model without a canvas layer of its own and is stored as 0xffffffff.
  AppendU32LE(out, static_cast<std::uint32_t>(own_layer));
  AppendText16(out, "smile");
  AppendText16(out, group);
  AppendU32LE(out, static_cast<std::uint32_t>(index));
  // The first flag is automatic blinking, off here, so that a restored record must show
  // "SetAutoBlink 0" in the library's record.
  AppendU8(out, 0);
  AppendU8(out, 1);
  // The byte version 2 adds is the voice lip sync switch.
  if (version >= 2) AppendU8(out, 1);
  return out;
}

// Builds a whole block: magic at byte 0, version at 4, sound mode at 6, canvas 0's layer at 7 and
// the record count at 11, so the header is 13 bytes. The count follows the list given, which lets
// a test cut the bytes afterwards and leave the count too high.
std::vector<std::uint8_t> Live2DBlockBytes(int version, int sound_mode, int canvas0_layer,
                                           const std::vector<std::vector<std::uint8_t>>& records) {
  std::vector<std::uint8_t> out = {'L', '2', 'D', '1'};
  AppendU16LE(out, static_cast<std::uint16_t>(version));
  AppendU8(out, static_cast<std::uint8_t>(sound_mode));
  AppendU32LE(out, static_cast<std::uint32_t>(canvas0_layer));
  AppendU16LE(out, static_cast<std::uint16_t>(records.size()));
  for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

TEST_F(Live2DModels, SavedStateRoundTripsEveryField) {
  // Canvas 0, a model canvas and then nearly each field are set away from their defaults, so a
  // field that was not saved would come back different.
  ASSERT_TRUE(Live2DAttach(4));
  ASSERT_TRUE(Live2DAttachModel("b", 101));
  ASSERT_TRUE(Live2DSetPosition("a", 300, 400));
  ASSERT_TRUE(Live2DSetScale("a", 1.25f));
  ASSERT_TRUE(Live2DSetOpacity("a", 0.75f));
  ASSERT_TRUE(Live2DSetVisible("a", false));
  ASSERT_TRUE(Live2DSetExpression("a", "angry"));
  ASSERT_TRUE(Live2DPlayMotion("a", "tap", 3, 3));
  ASSERT_TRUE(Live2DSetAutoBlink("a", false));
  ASSERT_TRUE(Live2DSetAutoBreath("b", false));
  Live2DSetVoiceLipSync("b", true);
  Live2DSetMotionSoundMode(0);
  const std::vector<std::uint8_t> block = Live2DSaveState();
  // 13 bytes is the header alone, without any record.
  ASSERT_GE(block.size(), 13u);
  EXPECT_EQ(std::string(block.begin(), block.begin() + 4), "L2D1");

  TakeLive2DTestLog();
  // Changed after saving, so the 0 found later can only come from the block.
  Live2DSetMotionSoundMode(1);
  ASSERT_TRUE(Live2DRestoreState(block));
  const std::string log = TakeLive2DTestLog();
  EXPECT_NE(log.find("RemoveAll"), std::string::npos);
  // The saved motion starts again at priority 2; "b" had none.
  EXPECT_NE(log.find("PlayMotion a tap 3 2"), std::string::npos) << log;
  EXPECT_EQ(log.find("PlayMotion b"), std::string::npos) << log;
  EXPECT_NE(log.find("SetPlacement a 300 400 1.25 0.75 0"), std::string::npos) << log;
  EXPECT_EQ(Live2DModelLayer("b"), 101);
  EXPECT_EQ(Live2DAttachedLayer(), 4);
  EXPECT_TRUE(Live2DGetVoiceLipSync("b"));
  EXPECT_EQ(Live2DGetMotionSoundMode(), 0);
  // Saving again must give the same bytes, which also covers the fields not checked one by one
  // above, such as blinking and breathing.
  EXPECT_EQ(Live2DSaveState(), block);
}

TEST_F(Live2DModels, DamagedOrOddBlocksRestoreWhatTheyCan) {
  const auto record1 = Live2DRecordBytes("m1", "models", -1, "idle", 1);
  const auto record2 = Live2DRecordBytes("m2", "models", 101, "", 2);
  const auto record3 = Live2DRecordBytes("m3", "models", -1, "tap", -1);
  for (const char* name : {"m1", "m2", "m3"}) m_game.Put(std::string("GameData/models/") + name + ".model3.json", "{}");
  m_game.Put("GameData/root.model3.json", "{}");
  std::vector<std::uint8_t> cut = Live2DBlockBytes(2, 7, 4, {record1, record2, record3});
  // Cuts away half of the third record while the header still announces three.
  cut.resize(cut.size() - record3.size() / 2);
  std::vector<std::uint8_t> other_magic = Live2DBlockBytes(2, 1, -1, {record1});
  // Turns the magic into "L2D2".
  other_magic[3] = '2';
  std::vector<std::uint8_t> short_header = Live2DBlockBytes(2, 1, 4, {});
  // One byte less than the 13 of a full header.
  short_header.pop_back();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> block;
    bool answer;
    std::vector<std::string> models;
    int canvas0_layer;
  };
  // An unusable header answers false and restores nothing. A block cut in a record also answers
  // false but keeps the records before the cut and canvas 0's layer. A record whose folder is
  // absolute or climbs out with ".." is left out without making the answer false. An empty block
  // is valid and means an empty state.
  const Case cases[] = {
      {"empty", {}, true, {}, -1},
      {"3 bytes", {'L', '2', 'D'}, false, {}, -1},
      {"other magic", other_magic, false, {}, -1},
      {"version 3", Live2DBlockBytes(3, 1, -1, {record1}), false, {}, -1},
      {"short header", short_header, false, {}, -1},
      {"cut in record 3", cut, false, {"m1", "m2"}, 4},
      {"unsafe dirs skipped", Live2DBlockBytes(2, 1, 3, {Live2DRecordBytes("abs", "/etc", -1, "", -1),
                                                         Live2DRecordBytes("up", "models/../..", -1, "", -1), record3}),
       true, {"m3"}, 3},
      {"model of the data folder itself", Live2DBlockBytes(2, 1, -1, {Live2DRecordBytes("root", "", -1, "", -1)}),
       true, {"root"}, -1},
      {"version 1", Live2DBlockBytes(1, 1, -1, {Live2DRecordBytes("m1", "models", -1, "", -1, 1)}), true, {"m1"}, -1},
  };
  for (const Case& c : cases) {
    // Each case starts with a model, a layer and a waiting action, so the checks show that the old
    // state goes even when the block is refused.
    LoadTestModels({"a"});
    ASSERT_TRUE(Live2DAttach(9));
    Live2DAddFrameSync("a", 5, "smile");
    EXPECT_EQ(Live2DRestoreState(c.block), c.answer) << c.what;
    EXPECT_EQ(Live2DModelNames(), c.models) << c.what;
    EXPECT_EQ(Live2DAttachedLayer(), c.canvas0_layer) << c.what;
    // The restore itself sends the saved expression "smile" for some models. Those calls are
    // dropped here so that the search below can only find the old timed action.
    TakeLive2DTestLog();
    // Frame 5 is due after about 83 ms, so a leftover action would fire within this second.
    EXPECT_EQ(Tick(1000, false).find("smile"), std::string::npos) << c.what << ": the old actions are gone";
  }
  // The last case: version 1 carries no voice lip sync.
  EXPECT_FALSE(Live2DGetVoiceLipSync("m1"));
  EXPECT_TRUE(m_log.Contains("[Live2D] セーブのモデルの場所が決まりに合わないので読みません: abs"));
  EXPECT_TRUE(m_log.Contains("[Live2D] セーブのモデルの場所が決まりに合わないので読みません: up"));

  // The cut block: its first two records and their layers come back.
  TakeLive2DTestLog();
  EXPECT_FALSE(Live2DRestoreState(cut));
  EXPECT_EQ(Live2DModelLayer("m2"), 101);
  EXPECT_TRUE(Live2DGetVoiceLipSync("m1"));
  // The stored mode 7 is beyond the range and is taken as 2.
  EXPECT_EQ(Live2DGetMotionSoundMode(), 2);  // byte 7
  const std::string log = TakeLive2DTestLog();
  EXPECT_NE(log.find("PlayMotion m1 idle 1 2"), std::string::npos) << log;
  // The second record has motion index 2 but an empty group, and without a group no motion is
  // started.
  EXPECT_EQ(log.find("PlayMotion m2"), std::string::npos) << log;
  EXPECT_NE(log.find("SetAutoBlink m1 0"), std::string::npos) << log;
  EXPECT_NE(log.find("SetExpression m1 smile"), std::string::npos) << log;

  // Nothing loaded and nothing attached: nothing to save.
  ASSERT_TRUE(Live2DRestoreState({}));
  // The saved state is then no bytes at all, not a header with zero records, and the same empty
  // block can be restored again.
  EXPECT_TRUE(Live2DSaveState().empty());
}

}  // namespace
}  // namespace torvex::testing
