// The animation library bridges against stand-in libraries: binding and the
// neutral answers without a library, the software switch and the GPU
// renderer's device generations, the host reader and image loader, and the
// draw capture with its comparison, layers and window sprites.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "image/image_test_util.h"
#include "platform/debug_output.h"
#include "platform/gpu.h"
#include "platform/module.h"
#include "platform/scratch_dir.h"
#include "render/recording_frame_target.h"
#include "runtime/plugins/model_draw.h"
#include "runtime/plugins/model_libraries.h"
#include "runtime/plugins/motion_bindings.h"
#include "runtime/plugins/motion_layers.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/render/frame_composition.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/render_core.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex::testing {
namespace {

// A scratch game as the executable's folder with fresh bridges, a recording
// frame target and a count of the frame rebuilds.
class ModelBridgeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A value left in the environment by the shell would otherwise decide which renderer the tests
    // get.
    unsetenv("TORVEX_MOTION_SOFTWARE");
    // The bridges keep their state in process-wide objects, so each test clears it before and
    // after itself.
    Forget();
    ResetStorage();
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest(m_game.path());
    // The same folder serves as the executable's folder and as the game's base, so both the DLL
    // folder and relative game paths resolve inside it.
    StorageResolver::Instance().SetBaseDir(m_game.path());
    SetComposedFrameTargetForTest(&target);
    // The hook captures this fixture; TearDown has to take it out before the object is gone.
    SetModelRecomposeHookForTest([this] { ++recomposes; });
  }
  void TearDown() override {
    Forget();
    SetModelRecomposeHookForTest(nullptr);
    SetComposedFrameTargetForTest(nullptr);
    // Tests pass the address of a local variable as the device, and that variable no longer exists
    // here.
    SetMotionGpuDeviceForTest(nullptr);
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest("");
    ResetStorage();
    unsetenv("TORVEX_MOTION_SOFTWARE");
  }
  // Fresh export tables make the next bridge call bind again and ask for the GPU renderer again.
  // The plug-in registry is not touched, so a library already loaded stays loaded.
  static void Forget() {
    MotionExports() = MotionLibraryExports{};
    AnimeExports() = MotionLibraryExports{};
    ResetModelDrawForTest();
    ResetMotionGpuStateForTest();
  }
  void PutLibrary(const char* file, const char* as) {
    m_game.MakeDir("DLL");
    // The copy gets the platform's file name for the given library name, so the tests can keep
    // using the ".dll" names.
    std::filesystem::copy_file(file, m_game.Sub("DLL/" + MapLibraryFileName(as)),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // Finds an export of a library that a bridge has already loaded, and gives null when it is not
  // in the registry. Fn must match the export's real signature, as the cast checks nothing.
  template <typename Fn>
  Fn Export(const char* library, const char* name) {
    auto it = PluginRegistry::Instance().modules.find(library);
    if (it == PluginRegistry::Instance().modules.end()) return nullptr;
    return reinterpret_cast<Fn>(GetProcAddressSafe(it->second, name));
  }
  // Taking the log also empties it, so a second call shows what was logged in between. A library
  // that is not loaded gives an empty string too.
  std::string TakeLog(const char* library) {
    auto take = Export<const char* (*)()>(library, "ModelTest_TakeLog");
    return take != nullptr ? std::string(take()) : std::string();
  }
  // Sets what the library will draw on a layer at its next render: six floats a quad, being
  // texture id, x, y, width, height and opacity. The library must be loaded, as the export is
  // called without a null test.
  void SetQuads(const char* library, int layer, const std::vector<float>& values) {
    Export<void (*)(int, const float*, int)>(library, "ModelTest_SetQuads")(layer, values.data(),
                                                                          static_cast<int>(values.size() / 6));
  }
  const ScratchDir& game() const { return m_game; }

  RecordingFrameTarget target;
  int recomposes = 0;

 private:
  DebugCapture m_quiet;
  ScratchDir m_game;
};

using MotionBridgeTest = ModelBridgeFixture;

TEST_F(MotionBridgeTest, WithoutTheLibraryAnswersZeroAndAsksAgain) {
  EXPECT_EQ(MotionApiVersion(), 0);
  EXPECT_EQ(MotionRenderBackend(), 0);
  // A failed search is not remembered as a try, and that is what lets a later call find the
  // library.
  EXPECT_FALSE(MotionExports().bindTried);
  EXPECT_EQ(MotionCreateInstance("m"), 0);
  EXPECT_FALSE(MotionLoadModel("m", "m.json"));
  // The library arrives: the next call finds it.
  PutLibrary(TORVEX_MODEL_TEST_MOTION, "velmotion.dll");
  // Nothing was reset in between; the call itself searches, binds and initialises.
  EXPECT_EQ(MotionApiVersion(), 3);
  EXPECT_TRUE(MotionExports().initialised);
}

TEST_F(MotionBridgeTest, BareLibraryFallsBack) {
  PutLibrary(TORVEX_MODEL_TEST_MOTION_BARE, "velmotion.dll");
  EXPECT_EQ(MotionApiVersion(), 1) << "no Motion_GetApiVersion";
  // The bare library has no fading stop, so the bridge falls back to the plain one and the 300 is
  // dropped.
  MotionStopMotionFade(4, 300);
  EXPECT_EQ(TakeLog("velmotion.dll"), "Motion_StopMotion 4\n");
}

TEST_F(MotionBridgeTest, SoftwareSwitchDecidesWhetherTheGpuRendererIsAsked) {
  // Null stands for an unset variable. By these cases "1" and "yes" turn the software renderer on,
  // while a leading 0, the value "12345678" and no value leave it off.
  struct Case {
    const char* value;
    bool software;
  } cases[] = {{"1", true}, {"0", false}, {"12345678", false}, {"yes", true}, {"0yes", false}, {nullptr, false}};
  PutLibrary(TORVEX_MODEL_TEST_MOTION, "velmotion.dll");
  int device = 0;
  SetMotionGpuDeviceForTest(&device);
  for (const Case& c : cases) {
    // Without this the choice made for the previous case would stand and the variable would not be
    // read again.
    Forget();
    if (c.value != nullptr) {
      setenv("TORVEX_MOTION_SOFTWARE", c.value, 1);
    } else {
      unsetenv("TORVEX_MOTION_SOFTWARE");
    }
    ASSERT_TRUE(EnsureMotionReady());
    const std::string log = TakeLog("velmotion.dll");
    EXPECT_EQ(GetMotionGpuState().softwareForced, c.software) << (c.value ? c.value : "unset");
    // Compares two truths: the graphics call is missing from the log exactly when software is
    // forced.
    EXPECT_EQ(log.find("Motion_SetGraphics") == std::string::npos, c.software) << log;
    EXPECT_EQ(MotionRenderBackend(), c.software ? 0 : 1);
  }
}

TEST_F(MotionBridgeTest, FailedGpuRequestIsRepeatedOncePerDeviceGeneration) {
  PutLibrary(TORVEX_MODEL_TEST_MOTION, "velmotion.dll");
  int device = 0;
  SetMotionGpuDeviceForTest(&device);
  // Binding comes first and by itself, because the answer below has to be set in the loaded
  // library before EnsureMotionReady makes the first GPU request.
  ASSERT_TRUE(BindMotionDll());
  Export<void (*)(int)>("velmotion.dll", "ModelTest_SetGraphicsAnswer")(0);
  ASSERT_TRUE(EnsureMotionReady());
  EXPECT_EQ(TakeLog("velmotion.dll"), "Motion_SetGpuOutput\nMotion_SetGraphics\n");
  RefreshMotionGpuRenderer();
  EXPECT_EQ(TakeLog("velmotion.dll"), "") << "same generation: not asked again";
  EXPECT_EQ(MotionRenderBackend(), 0);
  // The recording target reports this number as the frame's device generation; a new value means a
  // new device.
  target.deviceGeneration = 1;
  // Now the library accepts. The log below shows that the graphics call is repeated, but not the
  // output set-up.
  Export<void (*)(int)>("velmotion.dll", "ModelTest_SetGraphicsAnswer")(1);
  RefreshMotionGpuRenderer();
  EXPECT_EQ(TakeLog("velmotion.dll"), "Motion_SetGraphics\n");
  EXPECT_EQ(MotionRenderBackend(), 1);
}

TEST_F(MotionBridgeTest, DeviceRecreationForgetsGpuTexturesAndEmptiesShownLayers) {
  PutLibrary(TORVEX_MODEL_TEST_MOTION, "velmotion.dll");
  int device = 0, resource = 0;
  SetMotionGpuDeviceForTest(&device);
  ASSERT_TRUE(EnsureMotionReady());
  ASSERT_TRUE(GetMotionGpuState().gpuEnabled);
  // Throws away the start-up calls, so the log at the end holds the refresh alone.
  TakeLog("velmotion.dll");
  MotionDrawTarget& t = GetMotionDrawTarget();
  // Texture 7 is given a GPU resource and 8 is not. Only 7 belongs to the lost device, so 8 must
  // survive the refresh.
  t.ownedTextures = {7, 8};
  t.gpuTextures[7] = &resource;
  // The main list and layer 2 both show texture 7, so both have to end up empty.
  t.shownMain = {MotionDrawItem{7, 0, 0, 10, 10, 1}};
  t.shownLayers[1] = {MotionDrawItem{7, 0, 0, 10, 10, 1}};
  target.deviceGeneration = 5;
  RefreshMotionGpuRenderer();
  EXPECT_TRUE(t.gpuTextures.empty());
  EXPECT_EQ(t.ownedTextures, std::vector<std::int32_t>{8});
  EXPECT_TRUE(target.released.empty()) << "the old device's textures are not released";
  EXPECT_TRUE(t.shownMain.empty());
  EXPECT_TRUE(t.shownLayers[1].empty());
  // One rebuild, although two lists were emptied.
  EXPECT_EQ(recomposes, 1);
  // Reading this flag also clears it.
  EXPECT_TRUE(TakePluginPictureChanged());
  EXPECT_EQ(TakeLog("velmotion.dll"), "Motion_SetGraphics\n");
}

// A device loss releases the library's GPU renderer through the render
// core's device-release listeners while the old device still lives (it was
// once destroyed only after, waiting on a fence of the gone device); the
// next pass makes a renderer on the new device. The core's shutdown
// releases it the same way.
TEST_F(MotionBridgeTest, DeviceReleaseDropsTheGpuRendererBeforeTheDeviceGoes) {
  PutLibrary(TORVEX_MODEL_TEST_MOTION, "velmotion.dll");
  int device = 0, resource = 0;
  SetMotionGpuDeviceForTest(&device);
  // The release listeners belong to the real render core, so this test needs a working device. The
  // motion bridge itself still gets the dummy address.
  if (!GetRenderCore().InitializeOffscreen(64, 64)) GTEST_SKIP() << "no Vulkan device";
  ASSERT_TRUE(EnsureMotionReady());
  ASSERT_TRUE(GetMotionGpuState().gpuEnabled);
  TakeLog("velmotion.dll");
  MotionDrawTarget& t = GetMotionDrawTarget();
  t.ownedTextures = {7};
  t.gpuTextures[7] = &resource;
  ASSERT_TRUE(GetRenderCore().RecoverDeviceLost(false));
  EXPECT_EQ(TakeLog("velmotion.dll"), "Motion_SetGraphics\n") << "released during the recovery";
  // The same export makes and releases the renderer, so the log line alone cannot tell which
  // happened; this flag does.
  EXPECT_FALSE(GetMotionGpuState().gpuEnabled);
  EXPECT_TRUE(t.gpuTextures.empty());
  // The bridge reads the generation from the recording target, not from the core, so it is raised
  // by hand.
  target.deviceGeneration = 3;
  RefreshMotionGpuRenderer();
  EXPECT_EQ(TakeLog("velmotion.dll"), "Motion_SetGraphics\n") << "a renderer on the new device";
  EXPECT_TRUE(GetMotionGpuState().gpuEnabled);
  GetRenderCore().Finalize();
  EXPECT_EQ(TakeLog("velmotion.dll"), "Motion_SetGraphics\n") << "released before the core's device goes";
  EXPECT_FALSE(GetMotionGpuState().gpuEnabled);
}

TEST_F(MotionBridgeTest, HostReaderServesOnlyPackEntries) {
  // Filled with junk on purpose, so the checks below prove that a refusal itself writes null and
  // 0.
  void* data = reinterpret_cast<void*>(1);
  std::size_t size = 9;
  EXPECT_EQ(HostReadPackFile("pack:///", &data, &size), 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
  game().Put("model.json", "{}");
  // The file exists on disk, but a path without the pack prefix is still refused.
  EXPECT_EQ(HostReadPackFile(game().Sub("model.json").c_str(), &data, &size), 0);
  EXPECT_EQ(HostReadPackFile(nullptr, &data, &size), 0);
  ASSERT_TRUE(MountPack(game().Sub("packs"), {BytesEntry(u"m/model.json", {'{', '}'})}));
  ASSERT_EQ(HostReadPackFile("pack:///m/model.json", &data, &size), 1);
  // The size goes along because the buffer is not promised to end in a null byte.
  EXPECT_EQ(std::string(static_cast<const char*>(data), size), "{}");
  // A successful read hands the buffer to the caller, who gives it back through the bridge.
  HostFreeBuffer(data);
  DebugCapture capture;
  EXPECT_EQ(HostReadPackFile("pack:///m/none.json", &data, &size), 0);
  EXPECT_TRUE(capture.Contains("[Plugin] pack read failed: pack:///m/none.json"));
}

TEST_F(MotionBridgeTest, ImageLoaderDecodesOnceOverItsTwoCalls) {
  const std::vector<std::uint8_t> png = ReadTestFile(TestDataDir() + "/pngsuite/basn6a08.png");
  game().Put("tex/face.png", std::string(png.begin(), png.end()));
  std::int32_t w = 0, h = 0;
  EXPECT_FALSE(MotionHostImageLoader("tex/none.png", &w, &h, nullptr, 0));
  EXPECT_FALSE(MotionHostImageLoader("", &w, &h, nullptr, 0));
  // The count runs for the whole process, so the test compares the difference. It is read after
  // the two refused names.
  const int decodes = MotionImageDecodeCountForTest();
  // The first call passes no buffer and learns the size; the second brings a buffer for the
  // pixels.
  ASSERT_TRUE(MotionHostImageLoader("tex/face.png", &w, &h, nullptr, 0));
  ASSERT_EQ(w, 32);
  ASSERT_EQ(h, 32);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h * 4));
  // The picture takes 32 x 32 x 4 = 4096 bytes and 4095 are offered. The refusal must not drop the
  // decoded picture, or the next call would decode it again.
  EXPECT_FALSE(MotionHostImageLoader("tex/face.png", &w, &h, pixels.data(), w * h * 4 - 1));
  EXPECT_TRUE(MotionHostImageLoader("tex/face.png", &w, &h, pixels.data(), w * h * 4));
  EXPECT_EQ(MotionImageDecodeCountForTest(), decodes + 1);
  // The copy went to the library as RGBA: the first pixel's red is the
  // decoded BGRA's third byte.
  std::vector<std::uint8_t> bgra;
  int bw = 0, bh = 0, stride = 0;
  // A second decode by another route gives the reference for the channel order.
  ASSERT_TRUE(LoadBitmapBgra32(game().Sub("tex/face.png"), &bgra, &bw, &bh, &stride));
  EXPECT_EQ(pixels[0], bgra[2]);
  EXPECT_EQ(pixels[2], bgra[0]);
  // A refused name is logged once a process: each run refuses one of its own.
  static int runs = 0;
  const std::string outside = "../outside" + std::to_string(++runs) + ".png";
  DebugCapture capture;
  EXPECT_FALSE(MotionHostImageLoader(outside.c_str(), &w, &h, nullptr, 0));
  EXPECT_TRUE(capture.Contains("モーションの絵"));
}

using ModelDrawTest = ModelBridgeFixture;

TEST_F(ModelDrawTest, IdenticalPassChangesNothingAndSmallQuadsAreDropped) {
  PutLibrary(TORVEX_MODEL_TEST_MOTION, "velmotion.dll");
  // With the software renderer, textures reach the bridge as pixels through MotionCreateTexture.
  setenv("TORVEX_MOTION_SOFTWARE", "1", 1);
  ASSERT_TRUE(EnsureMotionReady());
  const std::uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Two pixels of 4 bytes need a stride of 8, so 7 is refused.
  EXPECT_EQ(MotionCreateTexture(0, rgba, 2, 1, 7), -1) << "stride below width x 4";
  const int id = MotionCreateTexture(0, rgba, 2, 1, 8);
  ASSERT_GT(id, 0);
  // Red and blue change places in each pixel and alpha stays: 1, 2, 3, 4 becomes 3, 2, 1, 4.
  EXPECT_EQ(GetMotionDrawTarget().scratch, (std::vector<std::uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
  SetQuads("velmotion.dll", 0, {float(id), 10, 20, 30, 40, 1, float(id), 0, 0, 0.4f, 40, 1});
  RenderMotionPass();
  ASSERT_EQ(GetMotionDrawTarget().shownMain.size(), 1u) << "the 0.4 px quad is dropped";
  EXPECT_EQ(recomposes, 1);
  EXPECT_TRUE(TakePluginPictureChanged());
  RenderMotionPass();
  EXPECT_EQ(recomposes, 1) << "the same picture again";
  EXPECT_FALSE(TakePluginPictureChanged());

  std::vector<SystemUiSprite> sprites;
  // The window is twice the 1280 x 720 design size, so the quad at (10, 20) of 30 x 40 comes out
  // at (20, 40) with 60 x 80.
  MotionLayers::CollectSprites(&sprites, 2560, 1440, 1, 0);
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites[0].textureId, id);
  EXPECT_EQ(sprites[0].x, 20);
  EXPECT_EQ(sprites[0].y, 40);
  EXPECT_EQ(sprites[0].width, 60);
  EXPECT_EQ(sprites[0].height, 80);
  sprites.clear();
  MotionLayers::CollectSprites(&sprites, 2560, 1440, 1, 4);
  EXPECT_TRUE(sprites.empty());

  // Releasing a shown texture takes its quads off the screen.
  MotionReleaseTexture(id + 100);
  EXPECT_EQ(recomposes, 1) << "an id the library never received";
  // The quads go at once, without another render pass, and the frame is rebuilt for it.
  MotionReleaseTexture(id);
  EXPECT_TRUE(GetMotionDrawTarget().shownMain.empty());
  EXPECT_EQ(recomposes, 2);
}

TEST_F(ModelDrawTest, ExistingTextureWhoseUpdateFailsIsReplaced) {
  const std::uint8_t rgba[4] = {1, 2, 3, 4};
  const int first = MotionCreateTexture(0, rgba, 1, 1, 4);
  ASSERT_GT(first, 0);
  EXPECT_EQ(MotionCreateTexture(first, rgba, 1, 1, 4), first) << "updated in place";
  // The recording target accepts an update for ids in its live set; taking this one out makes the
  // update fail.
  target.live.erase(first);  // the update now fails
  const int second = MotionCreateTexture(first, rgba, 1, 1, 4);
  EXPECT_GT(second, first);
  EXPECT_EQ(target.released, std::vector<int>{first});
  // The new id takes the old one's place in the list, so the bridge does not release the old one a
  // second time.
  EXPECT_EQ(GetMotionDrawTarget().ownedTextures, std::vector<std::int32_t>{second});
}

TEST_F(ModelDrawTest, AnimeSpriteSizesAndOpacity) {
  AnimeDrawTarget& t = GetAnimeDrawTarget();
  // Entered by hand, since no library is loaded in this test. The size is what a record of width 0
  // falls back to.
  t.textures[3] = {64, 32};
  t.ownedTextures = {3};
  // The records run texture, x, y, width and height, with scale x in seventh and opacity in ninth
  // place. A negative scale keeps the width positive, opacity 3 is held to 1, and 0.001 is too
  // faint to be drawn.
  struct Case {
    const char* name;
    AnimeSpriteRecord record;
    bool drawn;
    float width, opacity;
  } cases[] = {
      {"scale x -1", {3, 100, 100, 20, 10, 0, -1, 1, 1, -1, 0.5f, 0.5f}, true, 20, 1},
      {"width 0 takes the texture's", {3, 100, 100, 0, 10, 0, 1, 1, 1, -1, 0.5f, 0.5f}, true, 64, 1},
      {"opacity 0.001", {3, 100, 100, 20, 10, 0, 1, 1, 0.001f, -1, 0.5f, 0.5f}, false, 0, 0},
      {"opacity 3", {3, 100, 100, 20, 10, 0, 1, 1, 3, -1, 0.5f, 0.5f}, true, 20, 1},
      {"unknown texture", {4, 100, 100, 20, 10, 0, 1, 1, 1, -1, 0.5f, 0.5f}, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Sprites are appended to the pending list, so the previous case's one has to go first.
    t.pendingMain.clear();
    AnimeDrawSprite(&c.record);
    ASSERT_EQ(t.pendingMain.size(), c.drawn ? 1u : 0u) << c.name;
    if (!c.drawn) continue;
    EXPECT_EQ(t.pendingMain[0].width, c.width) << c.name;
    EXPECT_EQ(t.pendingMain[0].opacity, c.opacity) << c.name;
    // With anchor 100, width 20 starts at 90 and the texture's width of 64 starts at 68.
    EXPECT_EQ(t.pendingMain[0].x, 100 - c.width / 2) << c.name << ": centred on the anchor";
  }
}

TEST_F(ModelDrawTest, LayerLeftEmptyIsRenderedOnceMore) {
  PutLibrary(TORVEX_MODEL_TEST_ANIME, "velanime.dll");
  ASSERT_TRUE(EnsureAnimeReady());
  AnimeDrawTarget& t = GetAnimeDrawTarget();
  t.textures[3] = {64, 32};
  t.ownedTextures = {3};
  // Puts instance 1 on layer 2; a layer is rendered when an instance uses it.
  LayerTableAssign(AnimeInstanceLayers(), 1, 2);
  SetQuads("velanime.dll", 2, {3, 0, 0, 10, 10, 1});
  RenderAnimePass();
  EXPECT_EQ(TakeLog("velanime.dll"), "Anime_RenderLayer 2\n");
  // Layer 2 is kept at index 1, as the main picture has a list of its own.
  EXPECT_EQ(t.shownLayers[1].size(), 1u);
  EXPECT_FALSE(TakePluginPictureChanged()) << "only the main list changes the plug-in picture";
  // No instance uses layer 2 any more, but its old picture is still shown. One more render has to
  // replace it with an empty one.
  LayerTableAssign(AnimeInstanceLayers(), 1, 0);
  SetQuads("velanime.dll", 2, {});
  RenderAnimePass();
  EXPECT_EQ(TakeLog("velanime.dll"), "Anime_RenderLayer 2\n");
  EXPECT_TRUE(t.shownLayers[1].empty());
  // Nothing is shown on the layer now and nobody uses it, so the library is not called at all.
  RenderAnimePass();
  EXPECT_EQ(TakeLog("velanime.dll"), "");
}

TEST_F(ModelDrawTest, DestroyingTheLastInstanceClearsWhatIsShown) {
  PutLibrary(TORVEX_MODEL_TEST_MOTION, "velmotion.dll");
  setenv("TORVEX_MOTION_SOFTWARE", "1", 1);
  // Creating an instance binds and starts the library by itself; no EnsureMotionReady is needed
  // before it.
  const int a = MotionCreateInstance("m");
  const int b = MotionCreateInstance("m");
  ASSERT_GT(b, a);
  MotionDrawTarget& t = GetMotionDrawTarget();
  t.shownMain = {MotionDrawItem{1, 0, 0, 10, 10, 1}};
  MotionDestroyInstance(a);
  EXPECT_EQ(t.shownMain.size(), 1u) << "one instance left: the next pass decides";
  EXPECT_EQ(recomposes, 0);
  MotionDestroyInstance(b);
  // With no instance left there is no later pass to rely on, so the list is emptied right away.
  EXPECT_TRUE(t.shownMain.empty());
  EXPECT_EQ(recomposes, 1);
}

TEST_F(ModelDrawTest, ModelPathOutsideTheGameIsRefused) {
  PutLibrary(TORVEX_MODEL_TEST_ANIME, "velanime.dll");
  // A refused name is logged once a process: each run refuses one of its own.
  static int runs = 0;
  const std::string outside = "/etc/passwd" + std::to_string(++runs);
  DebugCapture capture;
  // Three refusals of one name, to show below that a single message is written.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(AnimeLoadModel("m", outside));
  EXPECT_EQ(TakeLog("velanime.dll"), "") << "nothing reaches the library";
  const std::string text = capture.Text();
  const std::size_t first = text.find("部品アニメのモデル");
  ASSERT_NE(first, std::string::npos) << text;
  // Searching on from just after the first hit finds no second message.
  EXPECT_EQ(text.find("部品アニメのモデル", first + 1), std::string::npos) << "reported once";
  game().Put("anime/m.json", "{}");
  EXPECT_TRUE(AnimeLoadModel("m", "anime/m.json"));
  // The library receives the full path, not the relative one the game gave.
  EXPECT_EQ(TakeLog("velanime.dll"), "Anime_LoadModel m " + game().Sub("anime/m.json") + "\n");
}

// The GPU renderer's output handed to a real render core on lavapipe: the
// library's texture is drawn where its quad says, the same resource again
// keeps its id, another resource takes a new one, and releasing an id
// leaves the library's texture alive (the core only borrows it).
TEST(MotionGpuHandOff, LibraryTextureIsDrawnAndOnlyBorrowed) {
  RenderCore& core = GetRenderCore();
  if (!core.InitializeOffscreen(128, 72)) GTEST_SKIP() << "no Vulkan device";
  // This test runs outside the fixture, so it clears the bridge state and sets the hook itself,
  // here and again at the end.
  ResetModelDrawForTest();
  SetModelRecomposeHookForTest([] {});
  GpuDevice* device = core.GetD3D12Device();
  ASSERT_NE(device, nullptr);
  // Two 4x4 outputs as the renderer leaves them: BGRA, sampled.
  auto make_output = [device](std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    GpuTextureDesc desc;
    desc.width = 4;
    desc.height = 4;
    desc.format = GpuFormat::kB8G8R8A8Unorm;
    // Must agree with the state named first in the upload below, which then leaves the texture
    // ready for sampling.
    desc.initial_state = GpuState::kCopyDest;
    GpuTexturePtr texture;
    std::vector<std::uint8_t> px;
    // 16 pixels of 4 bytes, in rows of 16 bytes, the pitch given to the upload.
    for (int i = 0; i < 16; ++i) px.insert(px.end(), {b, g, r, 255});
    if (GpuFailed(device->CreateTexture(desc, &texture)) ||
        GpuFailed(device->UploadTexture(texture.get(), GpuState::kCopyDest, px.data(), 16, GpuState::kShaderResource))) {
      // A failed step returns an empty pointer, which the assertion after both calls catches.
      texture.reset();
    }
    return texture;
  };
  GpuTexturePtr blue = make_output(220, 40, 10);
  GpuTexturePtr green = make_output(10, 200, 30);
  ASSERT_TRUE(blue && green);
  // Taken after both outputs exist, so that the later counts show registrations alone.
  const int live = core.LiveTextureCount();
  // Id 0 asks for a new registration; passing an existing id asks to keep or replace that one.
  const int id = MotionRegisterGpuTexture(0, blue.get(), 4, 4);
  ASSERT_GT(id, 0);
  EXPECT_EQ(MotionRegisterGpuTexture(id, blue.get(), 4, 4), id) << "the same resource keeps its id";
  EXPECT_EQ(core.LiveTextureCount(), live + 1);

  // Design (640, 360) 320x180 is window (64, 36) 32x18 in a 128x72 frame.
  GetMotionDrawTarget().shownMain = {{id, 640, 360, 320, 180, 1}};
  std::vector<SystemUiSprite> sprites;
  MotionLayers::CollectSprites(&sprites, 128, 72, 1, 0);
  ASSERT_EQ(sprites.size(), 1u);
  // Without a fade the sprite is at full strength in the very first frame, so its colour can be
  // compared.
  core.SetSystemUiFadeInMs(0);
  core.SetSystemUiVisible(true);
  core.SetSystemUiSprites(sprites.data(), sprites.size());
  core.StepSystemUiForTest();
  core.DrawFrame();
  int w = 0, h = 0;
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(core.CaptureFrameBgra32(&w, &h, &frame));
  ASSERT_EQ(w, 128);
  auto pixel = [&](int x, int y) {
    const std::uint8_t* p = &frame[(static_cast<std::size_t>(y) * w + x) * 4];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // The quad spans x 64 to 96 and y 36 to 54, so (80, 45) is its centre and (20, 20) lies well
  // outside.
  const std::vector<int> inside = pixel(80, 45), outside = pixel(20, 20);
  // Colours are compared in the order blue, green, red, with a little room for rounding in the
  // draw.
  EXPECT_NEAR(inside[0], 220, 3);
  EXPECT_NEAR(inside[1], 40, 3);
  EXPECT_NEAR(inside[2], 10, 3);
  EXPECT_NE(outside, inside) << "only the quad shows the texture";

  const int next = MotionRegisterGpuTexture(id, green.get(), 4, 4);
  ASSERT_GT(next, 0);
  EXPECT_EQ(core.GetTextureResource(next, nullptr, nullptr), green.get()) << "another resource is another texture";
  EXPECT_EQ(core.LiveTextureCount(), live + 1) << "the old registration is released";
  MotionReleaseTexture(next);
  EXPECT_EQ(core.LiveTextureCount(), live);
  // Lets the core finish the releases it has put off, so that the read below would notice if they
  // had taken the texture along.
  core.ReleaseRetiredResources();
  std::vector<std::uint8_t> kept;
  // The first output lost its registration when the second replaced it, yet its pixels must still
  // be there.
  ASSERT_FALSE(GpuFailed(device->ReadTexture(blue.get(), GpuState::kShaderResource, &kept)))
      << "the library's texture is only borrowed";
  EXPECT_EQ((std::vector<int>{kept[0], kept[1], kept[2]}), (std::vector<int>{220, 40, 10}));
  SetModelRecomposeHookForTest(nullptr);
  ResetModelDrawForTest();
  blue.reset();  // before the device they live on
  green.reset();
  core.Finalize();
}

}  // namespace
}  // namespace torvex::testing
