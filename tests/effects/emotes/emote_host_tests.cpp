/*
 * Checks the two hosts behind the emote code: the base one answers that it has no models or
 * windows, and the engine one passes model calls on to the motion and animation libraries. The
 * fixture points the plugin loader at stand-alone fake libraries that record each call as a line
 * of text. A test makes host calls, then compares that record, so the order of calls and the
 * number formatting count as well as the values. Settings, export tables, layer maps and the
 * storage resolver are shared by the process and have to be put back between tests.
 */
#include "runtime/effects/emotes/emote_host.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/module.h"
#include "runtime/effects/effect_settings.h"
#include "runtime/plugins/motion_bindings.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex::emote {
namespace {

// A host without textures or logs over either base: EmoteHost keeps every
// neutral answer, EmoteEngineHost reaches the model libraries.
template <typename Base>
class NoTextureHost final : public Base {
 public:
  // Id 0 means no texture, so nothing is ever handed out that ReleaseTexture would have to free.
  std::uint32_t CreateTextureFromBgra32(const std::uint8_t*, int, int) override { return 0; }
  std::uint32_t LoadImageTexture(const std::string&, int*, int*) override { return 0; }
  void ReleaseTexture(std::uint32_t) override {}
  void Log(const std::string&) override {}
};
using BareHost = NoTextureHost<EmoteHost>;
using TestEngineHost = NoTextureHost<EmoteEngineHost>;

TEST(EmoteHost, TheBaseHostHasNoModelsFaceWindowOrText) {
  BareHost host;
  EXPECT_FALSE(host.LoadModel(false, "m", "m.json"));
  // An instance id is valid only above 0, so the check accepts 0 as well as a negative failure
  // value.
  EXPECT_LE(host.CreateModelInstance(true, "m"), 0);
  EXPECT_LE(host.CreateModelInstance(false, "m"), 0);
  EXPECT_FALSE(host.SetModelRenderLayer(false, 1, EmoteLayer::Top));
  // Four different values that add up to 10 show that a refused query leaves the caller's
  // variables alone. Writing zeros on failure would change the sum.
  int x = 1, y = 2, w = 3, h = 4;
  EXPECT_FALSE(host.GetFaceWindowRect(&x, &y, &w, &h));
  EXPECT_FALSE(host.GetAnchorRect("a", &x, &y, &w, &h));
  EXPECT_EQ(x + y + w + h, 10);
  EXPECT_FALSE(host.IsTextComplete());
}

TEST(EmoteHost, FlashStrengthAndGameAnimation) {
  // The percentage is limited to 0 to 100 and then divided by 100, so 150 gives 1.0 and 40 gives
  // 0.4. The setting is global and outlives the test, which ends with it at 100.
  SetFxFlashPercent(0);
  EXPECT_EQ(GetFlashStrength(), 0.0f);
  SetFxFlashPercent(150);
  EXPECT_EQ(GetFlashStrength(), 1.0f);
  SetFxFlashPercent(40);
  EXPECT_FLOAT_EQ(GetFlashStrength(), 0.4f);
  SetFxFlashPercent(100);
  EXPECT_TRUE(IsGameAnimEnabled());
}

class EmoteModelHost : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPluginExeFolderForTest(TORVEX_FAKE_MODEL_FOLDER);
    ResetPluginRegistryForTest();
    // Both export tables return to their default state, so entries bound by an earlier test do not
    // carry over into this one.
    for (MotionLibraryExports* e : {&MotionExports(), &AnimeExports()}) *e = MotionLibraryExports{};
  }
  void TearDown() override {
    for (MotionLibraryExports* e : {&MotionExports(), &AnimeExports()}) *e = MotionLibraryExports{};
    // The layer maps live outside the host, so destroying the host does not empty them.
    MotionInstanceLayers().clear();
    AnimeInstanceLayers().clear();
    SetPluginExeFolderForTest("");
  }
  // Returns what the library has recorded since the last call and then clears it, so each
  // comparison sees just the calls in between. A library that was not loaded gives a marker text
  // instead of an empty record, which keeps the two cases apart.
  static std::string Calls(const char* library, const char* prefix) {
    ModuleHandle module = GetLoadedModule(library);
    if (module == nullptr) return "(not loaded)";
    auto calls = reinterpret_cast<const char* (*)()>(GetProcAddressSafe(module, (std::string(prefix) + "TestCalls").c_str()));
    auto clear = reinterpret_cast<void (*)()>(GetProcAddressSafe(module, (std::string(prefix) + "TestClearCalls").c_str()));
    // The text is copied before clear() runs, because the pointer belongs to the library.
    std::string text = calls != nullptr ? calls() : "";
    if (clear != nullptr) clear();
    return text;
  }
};

TEST_F(EmoteModelHost, AMotionCanvasIsPlacedByItsCentre) {
  TestEngineHost host;
  const int id = host.CreateModelInstance(false, "chara");
  ASSERT_GT(id, 0);
  // The result is dropped on purpose: this empties the record of the calls made while creating the
  // instance.
  Calls("velmotion.dll", "Motion_");
  host.SetModelTransform(false, id, 640, 360, 0.5f, 1.0f, true);
  // The given point is the centre, while the library wants the top left corner. The fake canvas
  // works out as 400 by 300: at scale 0.5 half of it is 100 by 75, so (640, 360) becomes (540,
  // 285). Visibility is sent last, after the placement.
  const std::string shown = "SetPosition " + std::to_string(id) + " 540 285\nSetScale " + std::to_string(id) +
                            " 0.5 0.5\nSetAlpha " + std::to_string(id) + " 1\nSetVisible " + std::to_string(id) +
                            " 1\n";
  EXPECT_EQ(Calls("velmotion.dll", "Motion_"), shown);
  host.SetModelTransform(false, id, 100, 100, 2, 0.5f, false);
  // Hiding sends one call and ignores the new position, scale and alpha.
  EXPECT_EQ(Calls("velmotion.dll", "Motion_"), "SetVisible " + std::to_string(id) + " 0\n");
  EXPECT_TRUE(host.SetModelRenderLayer(false, id, EmoteLayer::Top));
  // An empty motion name and, below, instance id 0 are both dropped by the host, so the record has
  // three lines for five calls.
  host.PlayModelMotion(false, id, "");
  host.PlayModelMotion(false, id, "idle");
  host.DestroyModelInstance(false, id);
  host.DestroyModelInstance(false, 0);
  EXPECT_EQ(Calls("velmotion.dll", "Motion_"), "SetRenderLayer " + std::to_string(id) + " 3\nPlayMotion " +
                                                   std::to_string(id) + " idle 1\nDestroyInstance " +
                                                   std::to_string(id) + "\n");
  // Forgotten with the instance: a later id of the same number is placed as given.
  host.SetModelTransform(false, id, 640, 360, 0.5f, 1.0f, true);
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(Calls("velmotion.dll", "Motion_").rfind("SetPosition " + std::to_string(id) + " 640 360\n", 0), 0u);
}

// Unlike motion canvases, these instances are placed at the point as given, with no shift by half
// their size: (10, 20) stays (10, 20) even at scale 1.5.
TEST_F(EmoteModelHost, AnimationInstancesHideWithVisibilityOnly) {
  TestEngineHost host;
  const int id = host.CreateModelInstance(true, "puppet");
  ASSERT_GT(id, 0);
  Calls("velanime.dll", "Anime_");
  host.SetModelTransform(true, id, 10, 20, 1.5f, 0.25f, false);
  EXPECT_EQ(Calls("velanime.dll", "Anime_"), "SetVisible " + std::to_string(id) + " 0\n");
  host.SetModelTransform(true, id, 10, 20, 1.5f, 0.25f, true);
  const std::string n = std::to_string(id);
  EXPECT_EQ(Calls("velanime.dll", "Anime_"),
            "SetPosition " + n + " 10 20\nSetScale " + n + " 1.5 1.5\nSetAlpha " + n + " 0.25\nSetVisible " + n +
                " 1\n");
  EXPECT_TRUE(host.SetModelRenderLayer(true, id, EmoteLayer::Chara));
  EXPECT_FALSE(host.SetModelRenderLayer(true, 0, EmoteLayer::Chara));
  EXPECT_EQ(Calls("velanime.dll", "Anime_"), "SetRenderLayer " + n + " 1\n");
}

TEST_F(EmoteModelHost, ModelPathsMustStayInsideTheGame) {
  // The process id in the folder name keeps test runs at the same time from sharing a folder.
  const std::filesystem::path base = std::filesystem::temp_directory_path() /
      ("torvex_emote_models_" + std::to_string(::getpid()));
  std::filesystem::create_directories(base / "models");
  std::ofstream(base / "models" / "a.json") << "{}";
  StorageResolver::Instance().Reset();
  StorageResolver::Instance().SetBaseDir(base.string());
  TestEngineHost host;
  EXPECT_FALSE(host.LoadModel(false, "a", "../models/a.json"));
  EXPECT_FALSE(host.LoadModel(false, "a", "/etc/passwd"));
  // Both refused paths still cause the library to be loaded and initialised once, but no LoadModel
  // call reaches it.
  EXPECT_EQ(Calls("velmotion.dll", "Motion_"), "Init\n");
  // A safe name that resolves to nothing reaches the library as written,
  // which then reports it missing itself.
  EXPECT_TRUE(host.LoadModel(false, "a", "models/missing.json"));
  EXPECT_EQ(Calls("velmotion.dll", "Motion_"), "LoadModel a models/missing.json\n");
  EXPECT_TRUE(host.LoadModel(false, "a", "models/a.json"));
  const std::string calls = Calls("velmotion.dll", "Motion_");
  // A name that resolves to an existing file is replaced by its full path, so the argument now
  // starts with a slash.
  EXPECT_EQ(calls.rfind("LoadModel a /", 0), 0u) << calls;
  EXPECT_NE(calls.find("models/a.json"), std::string::npos) << calls;
  // The resolver is shared, so it must let go of the base folder before that folder is deleted.
  StorageResolver::Instance().Reset();
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace torvex::emote
