// The forwarding setters: clamps of the sound, 3D and effect
// values through the dispatcher, the wheel action variables, the hover
// cursor check, window deactivation, the quaternion blend, the coverage
// fills, the prefix test, assets marked seen and the version export.
#include <gtest/gtest.h>

#include <cmath>

#include "api_host_test_util.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/input/cursor_service.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/api/scenario_host_services.h"
#include "platform/clipboard.h"
#include "platform/debug_output.h"
#include "runtime/core/user_config.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/dialogs/app_version_export.h"
#include "runtime/effects/effect_settings.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/media/sound_settings.h"
#include "runtime/plugins/motion_bindings.h"
#include "runtime/plugins/plugin_unload.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "runtime/script/system_script_persist.h"

namespace torvex::testing {
namespace {

// Sends script calls through the fixture's dispatcher and checks both the reply text in m_result
// and the settings the call reached, which are process-wide objects behind getters such as
// GetSoundSettings. Because that state outlives a test, the fixture resets its main parts on both
// sides of each one, and tests that touch other globals put them back themselves. Steps inside a
// test build on each other, so their order matters. The ForwardingHelpers tests run without the
// fixture and call the helpers directly.
class ForwardingTest : public HostTest {
 protected:
  // The base set-up runs first here and the base tear-down runs last below, so Reset is called
  // only while the base fixture is in place.
  void SetUp() override {
    HostTest::SetUp();
    Reset();
  }
  void TearDown() override {
    Reset();
    HostTest::TearDown();
  }
  // Assigns fresh defaults through the returned references, so the shared objects stay where they
  // are and only their contents change. Cursor name, user config, model draw stages, library
  // exports and the items of the 3D view are not covered; a test that changes those has to restore
  // or clear them itself.
  static void Reset() {
    GetSoundSettings() = SoundSettings{};
    GetPlayerVolumes() = PlayerVolumes{};
    GetEffectSettings() = EffectSettings{};
    GetScene3DActionHost().Reset();
    // The shadow and sky rows keep what they were not given.
    GetScene3DView().frameSettings = vk3d::FrameSettings3D{};
  }
  // Turns plain strings into script arguments and returns what Call returns, leaving the reply in
  // m_result. An empty list is a call without arguments, which the tests below use to reach the
  // defaults.
  bool CallArgs(const char* object, const char* method, std::initializer_list<const char*> args) {
    std::vector<ScriptArg> list;
    for (const char* a : args) list.push_back(Arg(a, false));
    return Call(object, method, list);
  }
};

TEST_F(ForwardingTest, ClampTables) {
  // args only points at an array made for the braces in the table. That array lives as long as
  // cases does, so a Case must not be copied out of this test. The readers capture nothing, which
  // lets them be plain function pointers.
  struct Case {
    const char* object;
    const char* method;
    std::initializer_list<const char*> args;
    double expected;
    double (*read)();
  } cases[] = {
      {"Sound", "setBgmTempo", {"150"}, 1.5, [] { return GetSoundSettings().bgm_tempo; }},
      {"Sound", "setBgmTempo", {"1.5"}, 1.5, [] { return GetSoundSettings().bgm_tempo; }},
      {"Sound", "setBgmTempo", {"0"}, 1.0, [] { return GetSoundSettings().bgm_tempo; }},
      {"Sound", "setBgmTempo", {"1000"}, 4.0, [] { return GetSoundSettings().bgm_tempo; }},
      {"Sound", "setBgmTempo", {"10"}, 0.25, [] { return GetSoundSettings().bgm_tempo; }},
      {"Sound", "setBgmPitch", {"30"}, 24, [] { return double(GetSoundSettings().bgm_pitch); }},
      {"Sound", "setBgmPitch", {"-30"}, -24, [] { return double(GetSoundSettings().bgm_pitch); }},
      // Read as a number: not the leading 1 of 1e300.
      {"Sound", "setBgmPitch", {"1e300"}, 24, [] { return double(GetSoundSettings().bgm_pitch); }},
      {"Sound", "setBgmPitch", {"-1e300"}, -24, [] { return double(GetSoundSettings().bgm_pitch); }},
      {"Sound", "setBgmPitch", {"2.7"}, 2, [] { return double(GetSoundSettings().bgm_pitch); }},
      {"Sound", "setBgmPitch", {"1e999"}, 0, [] { return double(GetSoundSettings().bgm_pitch); }},
      {"Sound", "setMasterVolume", {"150", "20"}, 100, [] { return double(GetPlayerVolumes().master); }},
      {"Sound", "bgm.setVolume", {"-5"}, 0, [] { return double(GetPlayerVolumes().bgm); }},
      {"Sound.BGM", "setVolume", {"40"}, 40, [] { return double(GetPlayerVolumes().bgm); }},
      {"Sound.SE", "setVolume", {"140"}, 100, [] { return double(GetPlayerVolumes().se); }},
      {"Sound", "sysse.setVolume", {"70"}, 70, [] { return double(GetPlayerVolumes().sys_se); }},
      {"Sound", "setSysVoiceVolume", {"-1"}, 0, [] { return double(GetPlayerVolumes().sys_voice); }},
      {"Sound", "voice.setVolume", {"55"}, 55, [] { return double(GetPlayerVolumes().voice); }},
      {"Sound", "ducking.setVolume", {"200"}, 100, [] { return double(GetPlayerVolumes().ducking); }},
      {"VoiceCharacter", "setVolume", {"hero", "150"}, 100,
       [] { return double(GetPlayerVolumes().voice_characters["hero"]); }},
      {"Effect", "setSharpness", {"5"}, 2, [] { return GetEffectSettings().sharpness; }},
      {"Scene3D", "setShadow", {"true", "100"}, 2048, [] { return double(GetScene3DView().frameSettings.shadowMapSize); }},
      {"Scene3D", "setShadow", {"true", "8192"}, 4096, [] { return double(GetScene3DView().frameSettings.shadowMapSize); }},
      {"Scene3D", "setShadow", {"true", "0", "0", "3"}, 1, [] { return double(GetScene3DView().frameSettings.shadowStrength); }},
      {"Scene3D", "setWeaponImpulse", {"-2"}, 0, [] { return double(GetScene3DActionHost().world.shotImpulse); }},
      {"Scene3D", "setSky", {"true", "300"}, 1, [] { return double(GetScene3DView().frameSettings.skyTop[0]); }},
      {"Scene3D", "setSky", {"true", "0", "0", "0", "0", "0", "0", "0", "0", "0", "-1"}, 0,
       [] { return double(GetScene3DView().frameSettings.sunSize); }},
  };
  // There is no reset between rows, so each one starts from what the previous rows left. The pitch
  // row for 1e999 therefore proves a write: the row before it left 2, and 0 is expected. Tempo
  // accepts a ratio or a percentage: 150 gives 1.5, 1.5 stays 1.5, 1000 means 10 and is held to 4,
  // and 10 means 0.1 and is raised to 0.25.
  for (const Case& c : cases) {
    // A clamped value still counts as success, so the call has to return true for every row.
    EXPECT_TRUE(CallArgs(c.object, c.method, c.args)) << c.object << "." << c.method << " " << m_result;
    // The failure message reads the first argument, so a row needs at least one.
    EXPECT_NEAR(c.read(), c.expected, 1e-6) << c.object << "." << c.method << " " << *c.args.begin();
  }
  EXPECT_FALSE(Call("Sound", "setVolume", {Arg("10"), Arg("20")}));
  EXPECT_EQ(m_result, "[Line 1] Sound.setVolume requires 1 argument");
  // The two spellings of the object name give different replies: Sound.BGM answers under its own
  // name, while Sound.bgm answers as Sound.setBgmVolume. Scripts can see this text, so both forms
  // are pinned.
  EXPECT_TRUE(Call("Sound.BGM", "setVolume", {Arg("50")}));
  EXPECT_EQ(m_result, "[Line 1] Sound.BGM.setVolume ok");
  EXPECT_TRUE(Call("Sound.bgm", "setVolume", {Arg("50")}));
  EXPECT_EQ(m_result, "[Line 1] Sound.setBgmVolume ok");
  // A character without a stored volume reads as 100, not as an error.
  EXPECT_TRUE(Call("VoiceCharacter", "getVolume", {Arg("nobody")}));
  EXPECT_EQ(m_result, "[Line 1] 100");
  EXPECT_FALSE(Call("VoiceCharacter", "setVolume", {Arg("hero")}));
  EXPECT_EQ(m_result, "[Line 1] VoiceCharacter.setVolume requires 2 args (charaId, vol)");
  // The host setters themselves: a tempo of 10 is a ratio.
  SetBgmTempo(10.0f);
  // The percentage reading belongs to the script call. Here 10 is ten times the speed and is held
  // to 4, whereas the script argument 10 ended at 0.25 in the table.
  EXPECT_DOUBLE_EQ(GetSoundSettings().bgm_tempo, 4.0);
  SetBgmTempo(std::nanf(""));
  // NaN compares false with both limits, so a plain clamp could let it through. It has to end at
  // the normal tempo of 1.
  EXPECT_DOUBLE_EQ(GetSoundSettings().bgm_tempo, 1.0);
}

// Fog, culling, gravity and groups go into the 3D view and the action
// host; the fog keeps a start below 0 and an end not past the start.
TEST_F(ForwardingTest, Scene3DFogGravityAndGroups) {
  vk3d::FrameSettings3D& view = GetScene3DView().frameSettings;
  view.fog = false;
  view.fogStart = 20;
  view.fogEnd = 120;
  // The arguments are the switch, red, green, blue, start and end. Colours are divided by 255 and
  // held to 0..1: 300 gives 1, -5 gives 0 and 51 gives 0.2.
  ASSERT_TRUE(CallArgs("Scene3D", "setFog", {"1", "300", "-5", "51", "-1", "200"}));
  EXPECT_EQ(m_result, "[Line 1] Scene3D.setFog ok");
  EXPECT_TRUE(view.fog);
  EXPECT_EQ((std::vector<float>{view.fogColor[0], view.fogColor[1], view.fogColor[2]}),
            (std::vector<float>{1.0f, 0.0f, 0.2f}));
  EXPECT_EQ(view.fogStart, 20) << "a start below 0 keeps the start";
  EXPECT_EQ(view.fogEnd, 200);
  // The new start of 40 is taken first, and the end of 10 is then refused against it, so the 200
  // from the call before remains.
  ASSERT_TRUE(CallArgs("Scene3D", "setFog", {"0", "0", "0", "0", "40", "10"}));
  EXPECT_EQ((std::vector<float>{view.fogStart, view.fogEnd}), (std::vector<float>{40, 200}))
      << "an end below the new start keeps the end";
  // A missing argument is not the same as a refused one: without arguments the fog returns to 20
  // and 120 instead of keeping 40 and 200.
  ASSERT_TRUE(CallArgs("Scene3D", "setFog", {}));
  EXPECT_EQ((std::vector<float>{view.fogStart, view.fogEnd, view.fogColor[2] * 255}),
            (std::vector<float>{20, 120, 210}));
  ASSERT_TRUE(CallArgs("Scene3D", "setFrustumCulling", {"0"}));
  EXPECT_FALSE(view.frustumCulling);
  // The unreadable y falls back to -9.81 and the missing z to 0, while the readable x is used.
  ASSERT_TRUE(CallArgs("Scene3D", "setGravity", {"1", "x"}));
  EXPECT_EQ(m_result, "[Line 1] Scene3D.setGravity ok");
  const vk3d::Vec3 g = GetScene3DActionHost().world.physics.gravity;
  EXPECT_EQ((std::vector<float>{g.x, g.y, g.z}), (std::vector<float>{1, -9.81f, 0}));
  ASSERT_TRUE(CallArgs("Scene3D", "setGroup", {"0", "1", "2", "3", "70"}));
  EXPECT_TRUE(GetScene3DActionHost().groups.empty()) << "group 0 is ignored";
  // A radius of 0.5 is stored as 50, while the 80 of the next group is stored unchanged.
  ASSERT_TRUE(CallArgs("Scene3D", "setGroup", {"4", "1", "2", "3", "0.5"}));
  ASSERT_TRUE(CallArgs("Scene3D", "setGroup", {"5", "0", "0", "0", "80"}));
  EXPECT_EQ(m_result, "[Line 1] Scene3D.setGroup ok");
  EXPECT_EQ(GetScene3DActionHost().groups.at(4).radius, 50);
  EXPECT_EQ(GetScene3DActionHost().groups.at(4).centre.z, 3);
  EXPECT_EQ(GetScene3DActionHost().groups.at(5).radius, 80);
  view.fog = false;
  view.frustumCulling = true;
}

// Instanced items, the HUD flags and the action run answer their texts
// whatever the host did; a run on a view without a renderer ends at once.
TEST_F(ForwardingTest, Scene3DInstancesHudAndRunAnswerTheirTexts) {
  Scene3DView& view = GetScene3DView();
  // The fixture's reset leaves the items alone, so they are cleared here to make the count of 1
  // below meaningful.
  view.ClearItems();
  ASSERT_TRUE(CallArgs("Scene3D", "createInstances", {"1", "0", "300000"}));
  EXPECT_EQ(m_result, "[Line 1] Scene3D.createInstances ok");
  ASSERT_EQ(view.items.size(), 1u);
  // The requested 300000 is cut to the limit. Using at() makes the test fail if no capacity was
  // recorded for item 1, where operator[] would quietly add an entry.
  EXPECT_EQ(view.instanceCapacity.at(1), kScene3DMaxInstances);
  ASSERT_TRUE(CallArgs("Scene3D", "createInstances", {"1", "0", "0"}));
  EXPECT_EQ(m_result, "[Line 1] Scene3D.createInstances ok") << "nothing made, same answer";
  EXPECT_EQ(view.items.size(), 1u);
  view.ClearItems();

  // Only the first flag is given. The missing second one must read as on, and the later call
  // without arguments must switch the crosshair back on.
  ASSERT_TRUE(CallArgs("Scene3D", "setHud", {"0"}));
  EXPECT_EQ(m_result, "[Line 1] Scene3D.setHud ok");
  EXPECT_FALSE(GetScene3DActionHost().crosshairEnabled);
  EXPECT_TRUE(GetScene3DActionHost().statsEnabled) << "the second flag defaults to on";
  ASSERT_TRUE(CallArgs("Scene3D", "setHud", {}));
  EXPECT_TRUE(GetScene3DActionHost().crosshairEnabled);

  ASSERT_TRUE(CallArgs("Scene3D", "runAction", {"1000"}));
  EXPECT_EQ(m_result, "[Line 1] Scene3D.runAction -> ");
}

// Names are folded to lower case before they are stored, so Hero and HERO reach the same entry,
// hero. The volume of 130 is held to 100.
TEST_F(ForwardingTest, ScenarioVolumes) {
  SetCharacterVoiceVolume("Hero", 130);
  SetCharacterVoiceMuted("HERO", true);
  EXPECT_EQ(GetSoundSettings().voices["hero"].volume, 100);
  EXPECT_TRUE(GetSoundSettings().voices["hero"].muted);
  // A length of 0 puts the level at 50 / 100 = 0.5 at once. With a length of 1000 the test looks
  // at the target and the length instead, since the level has yet to move there.
  SetScenarioBgmVolume(50, 0);
  EXPECT_DOUBLE_EQ(GetSoundSettings().bgm_fade.level, 0.5);
  SetScenarioBgmVolume(100, 1000);
  EXPECT_DOUBLE_EQ(GetSoundSettings().bgm_fade.target, 1.0);
  EXPECT_EQ(GetSoundSettings().bgm_fade.length_ms, 1000u);
}

TEST_F(ForwardingTest, WheelActionsHoverCursorAndDeactivation) {
  EXPECT_TRUE(Call("Input", "publishWheelActions"));
  EXPECT_EQ(m_result, "[Line 1] Input.publishWheelActions: 13");
  EXPECT_EQ(m_engine->GetVarString("wheel.cmdid.0"), "none");
  EXPECT_EQ(m_engine->GetVarString("wheel.cmdid.12"), "suspend");
  // The count is one more than the last index, so a script can loop from 0 to 12.
  EXPECT_EQ(m_engine->GetVarInt("wheel.cmdCount"), 13);

  EXPECT_TRUE(Call("Window", "setHoverCursor", {Arg("HAND")}));
  EXPECT_EQ(m_result, "[Line 1] Window.setHoverCursor ok: HAND");
  // Both failures below return true and differ only in their reply and in what they leave behind.
  // A name with a control character is turned down and HAND stays set, while a cursor file that
  // cannot be found clears the name.
  EXPECT_TRUE(Call("Window", "setHoverCursor", {Arg(std::string("a\tb"))}));
  EXPECT_EQ(m_result, "[Line 1] Window.setHoverCursor failed: a\tb");
  EXPECT_EQ(GetHoverCursorName(), "HAND");
  EXPECT_TRUE(Call("Window", "setHoverCursor", {Arg("missing_hover.cur")}));
  EXPECT_EQ(m_result, "[Line 1] Window.setHoverCursor failed: missing_hover.cur");
  EXPECT_EQ(GetHoverCursorName(), "");
  EXPECT_TRUE(Call("Window", "setHoverCursor"));
  EXPECT_EQ(m_result, "[Line 1] Window.setHoverCursor ok: (off)");

  EXPECT_TRUE(Call("Title", "skipWait"));
  // Taking the request also clears it, so one skipWait gives one true answer and then false.
  EXPECT_TRUE(TakeTitleSkipWait());
  EXPECT_FALSE(TakeTitleSkipWait());

  // Deactivation ends skip mode only when pauseOnInactive is set, so the same call is made with
  // the setting off and then on. The setting is switched off again at the end because the fixture
  // does not reset it.
  SetSkipMode(true);
  UserConfig::Instance().pauseOnInactive = false;
  OnMainWindowDeactivated();
  EXPECT_TRUE(GetSkipMode());
  UserConfig::Instance().pauseOnInactive = true;
  OnMainWindowDeactivated();
  EXPECT_FALSE(GetSkipMode());
  UserConfig::Instance().pauseOnInactive = false;
}

// What the fake libraries below were asked, in order.
std::vector<std::string>& LibraryCalls() {
  // A static behind a function lets the lambdas below record their calls without capturing
  // anything. It keeps its entries for the whole run, so a test clears it before use.
  static std::vector<std::string> calls;
  return calls;
}

// Goes through three states in order: nothing bound, fake exports bound, and shut down. The
// recorded calls are compared as one list at the end, so a call that slipped through in the
// unbound part would show up there too.
TEST_F(ForwardingTest, ModelsForwardOnlyToBoundExportsAndShutDownInOrder) {
  LibraryCalls().clear();
  // Nothing bound: the rows answer ok and call nothing.
  EXPECT_TRUE(Call("Motion", "setPosition", {Arg("1"), Arg("10"), Arg("20")}));
  EXPECT_EQ(m_result, "[Line 1] Motion.setPosition ok");
  EXPECT_FALSE(Call("Anime", "setScale", {Arg("1"), Arg("2")}));
  EXPECT_EQ(m_result, "[Line 1] Anime.setScale requires handle, sx, sy");
  // Hiding a part reports whether the library accepted it, so without a library it fails, unlike
  // setPosition above, which answers ok regardless.
  EXPECT_FALSE(Call("Anime", "setPartVisible", {Arg("1"), Arg("arm"), Arg("0")}));
  EXPECT_EQ(m_result, "[Line 1] Anime.setPartVisible failed");
  // The shared rows answer for both objects; each object's own rows stay its own.
  EXPECT_FALSE(Call("Motion", "playOverlay", {Arg("1"), Arg("walk")}));
  EXPECT_EQ(m_result, "[Line 1] Unknown Motion method: playOverlay");
  EXPECT_FALSE(Call("Anime", "setParameter", {Arg("1"), Arg("eye"), Arg("1")}));
  EXPECT_EQ(m_result, "[Line 1] Unknown Anime method: setParameter");
  EXPECT_FALSE(SetMotionRenderLayer(1, 2));

  MotionLibraryExports& motion = MotionExports();
  motion.bound = true;
  motion.SetPosition = [](int id, float x, float y) {
    LibraryCalls().push_back("Motion_SetPosition " + std::to_string(id) + " " + std::to_string(int(x)) + " " +
                             std::to_string(int(y)));
  };
  motion.SetRenderLayer = [](int id, int layer) {
    LibraryCalls().push_back("Motion_SetRenderLayer " + std::to_string(id) + " " + std::to_string(layer));
  };
  motion.RenderLayer = [](int) {};
  motion.Shutdown = [] { LibraryCalls().push_back("Motion_Shutdown"); };
  MotionLibraryExports& anime = AnimeExports();
  anime.bound = true;
  // Accepts only the part name used in the call, so success also proves that the name reached the
  // library unchanged.
  anime.SetPartVisible = [](int, const char* part, int) { return std::string(part) == "arm"; };
  anime.Shutdown = [] { LibraryCalls().push_back("Anime_Shutdown"); };
  // Kept in one variable so that both registrations pass the same function; two separate lambdas
  // would be two hooks.
  const PluginUnloadHook hook = [] { LibraryCalls().push_back("unload hook"); };
  RegisterPluginUnloadHook(hook);
  RegisterPluginUnloadHook(hook);  // once only

  EXPECT_TRUE(Call("Motion", "setPosition", {Arg("3"), Arg("10"), Arg("20")}));
  EXPECT_TRUE(Call("Anime", "setPartVisible", {Arg("1"), Arg("arm"), Arg("0")}));
  EXPECT_EQ(m_result, "[Line 1] Anime.setPartVisible ok");
  // Instance 0 is refused before the library is reached. For instance 4 the layer 9 is cut to 3,
  // and the cut value is both remembered and passed on, as the expected list shows.
  EXPECT_FALSE(SetMotionRenderLayer(0, 2));
  EXPECT_TRUE(SetMotionRenderLayer(4, 9));
  EXPECT_EQ(MotionInstanceLayers()[4], 3);
  EXPECT_FALSE(SetAnimeRenderLayer(4, 1)) << "the anime layer exports are not bound";

  // The order is part of the contract: Motion shuts down, then Anime, then the registered hooks
  // run. Afterwards the export table is empty, so no stale function pointer can be called once the
  // library is gone.
  RunPluginShutdownSteps();
  const std::vector<std::string> expected = {"Motion_SetPosition 3 10 20", "Motion_SetRenderLayer 4 3",
                                             "Motion_Shutdown", "Anime_Shutdown", "unload hook"};
  EXPECT_EQ(LibraryCalls(), expected);
  EXPECT_FALSE(MotionExports().bound);
  EXPECT_EQ(MotionExports().SetPosition, nullptr);
  EXPECT_TRUE(MotionInstanceLayers().empty());
  MotionSetPosition(3, 0, 0);  // forgotten: calls nothing
  EXPECT_EQ(LibraryCalls().size(), expected.size());
}

TEST(ForwardingHelpers, MotionSoftwareSwitchIgnoredInADistributionBuild) {
  setenv("TORVEX_MOTION_SOFTWARE", "1", 1);
  SetDistributionBuildForTests(true);
  DebugCapture capture;
  // Two rounds, each from a reset state, show that the switch stays ignored and that the message
  // is still written only once.
  for (int i = 0; i < 2; ++i) {
    ResetMotionGpuStateForTest();
    EXPECT_FALSE(GetMotionGpuState().softwareForced);
  }
  const std::string line = "[WorkKey] 配布物のため 環境変数 TORVEX_MOTION_SOFTWARE（動く絵をソフトで描く） を無視します";
  const std::string text = capture.Text();
  ASSERT_NE(text.find(line), std::string::npos) << text;
  // The second search starts one character after the first hit, so finding nothing means the line
  // occurs exactly once.
  EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos);
  // The build flag and the variable are put back before the last reset, so no later test begins
  // with state left over from the switch.
  SetDistributionBuildForTests(false);
  unsetenv("TORVEX_MOTION_SOFTWARE");
  ResetMotionGpuStateForTest();
}

TEST_F(ForwardingTest, ModelStagesAndCreatedHandles) {
  // Stages are numbered 0 for chara, 1 for cg and 2 for front, and the name is matched without
  // regard to case. The flag of GetModelDrawStage picks the object: false for Anime, true for
  // Motion.
  EXPECT_TRUE(Call("Anime", "setLayer", {Arg("CG")}));
  EXPECT_EQ(GetModelDrawStage(false), 1);
  EXPECT_FALSE(Call("Anime", "setLayer", {Arg("top")}));
  EXPECT_EQ(m_result, "[Line 1] Anime.setLayer requires chara|cg|front");
  EXPECT_EQ(GetModelDrawStage(false), 1) << "the stage is kept";
  EXPECT_TRUE(Call("Motion", "setLayer", {Arg("front")}));
  EXPECT_EQ(GetModelDrawStage(true), 2);
  // Both stages go back to 0 by hand, as the fixture does not reset them.
  SetModelDrawStage(false, 0);
  SetModelDrawStage(true, 0);

  MotionLibraryExports& anime = AnimeExports();
  // All three flags are set by hand so that the fake CreateInstance is used as if a library had
  // been bound and started.
  anime.bound = anime.bindTried = anime.initialised = true;
  anime.CreateInstance = [](const char*) { return 7; };
  EXPECT_TRUE(Call("Anime", "createInstance", {Arg("girl"), Arg("h")}));
  EXPECT_EQ(m_result, "[Line 1] Anime.createInstance -> 7");
  // The handle comes back twice: in the reply and in the script variable named by the second
  // argument.
  EXPECT_EQ(m_engine->intVars["h"], 7);
  // Drops the fake exports again. The Motion calls that follow have no library either: playMotion
  // reports failure, while getCanvasSize succeeds with 0x0.
  anime = MotionLibraryExports{};
  EXPECT_FALSE(Call("Motion", "playMotion", {Arg("1"), Arg("idle")}));
  EXPECT_EQ(m_result, "[Line 1] Motion.playMotion failed");
  EXPECT_TRUE(Call("Motion", "getCanvasSize", {Arg("m")}));
  EXPECT_EQ(m_result, "[Line 1] Motion.getCanvasSize -> 0x0");
}

TEST(ForwardingHelpers, CoverageFills) {
  constexpr int kW = 8, kH = 8;
  std::vector<std::uint8_t> px(kW * kH * 4, 0);
  // Pixels are four bytes in the order blue, green, red, alpha, so red is byte 2. The fills take
  // their colour as red, green, blue, alpha, which makes this offset check the swap as well.
  auto red = [&](int x, int y) { return px[(y * kW + x) * 4 + 2]; };
  // x 1.5..3.5: the edge pixels are half covered, the middle one fully.
  FillRectCoverage(px.data(), kW, kH, kW * 4, 1.5f, 0.0f, 2.0f, 1.0f, 255, 0, 0, 255);
  EXPECT_EQ(red(0, 0), 0);
  // The rectangle covers 1.5 to 2 of this pixel, which is half of it: 0.5 x 255 = 127.5, rounded
  // to 128.
  EXPECT_EQ(red(1, 0), 128);
  EXPECT_EQ(red(2, 0), 255);
  EXPECT_EQ(red(3, 0), 128);
  EXPECT_EQ(red(4, 0), 0);
  EXPECT_EQ(red(2, 1), 0);
  // Outside the buffer or empty: nothing drawn, no write out of bounds.
  FillRectCoverage(px.data(), kW, kH, kW * 4, -20, -20, 10, 10, 255, 0, 0, 255);
  // The width is 0. Pixel (2, 2), checked below, would turn red if an empty rectangle were still
  // drawn.
  FillRectCoverage(px.data(), kW, kH, kW * 4, 2, 2, 0, 3, 255, 0, 0, 255);
  FillRectCoverage(px.data(), kW, kH, kW * 4, 6, 6, 100, 100, 0, 255, 0, 255);
  EXPECT_EQ(px[(7 * kW + 7) * 4 + 1], 255);
  EXPECT_EQ(red(2, 2), 0);

  std::fill(px.begin(), px.end(), 0);
  // With a band and softness of 0 the circle is a filled disc of radius 2, so its centre is
  // painted.
  FillCircleCoverage(px.data(), kW, kH, kW * 4, 4, 4, 2, 0, 0, 0, 0, 255, 255);
  EXPECT_EQ(px[(4 * kW + 4) * 4], 255);  // centre
  EXPECT_EQ(px[(0 * kW + 0) * 4], 0);    // far corner
  // A ring leaves its centre empty; a soft edge gives a partial share.
  std::fill(px.begin(), px.end(), 0);
  // Centred on pixel (4, 4): radius 3, band 2.5..3.5, softness 1.
  FillCircleCoverage(px.data(), kW, kH, kW * 4, 4.5f, 4.5f, 3, 1, 1, 0, 0, 255, 255);
  EXPECT_EQ(px[(4 * kW + 4) * 4], 0);    // d = 0
  EXPECT_EQ(px[(4 * kW + 5) * 4], 0);    // d = 1: past the soft edge
  // Distances run from pixel centre to pixel centre. At d = 2 the inner edge at 2.5 is 0.5 away,
  // and with a softness of 1 half the colour remains, so 127.5 rounds to 128. At d = 1 the gap is
  // 1.5, more than the softness, and nothing is drawn.
  EXPECT_EQ(px[(4 * kW + 6) * 4], 128);  // d = 2: half way across the soft edge
  EXPECT_EQ(px[(4 * kW + 7) * 4], 255);  // d = 3: in the band
  FillCircleCoverage(px.data(), kW, kH, kW * 4, -50, -50, 200, 0, 0, 0, 0, 255, 255);  // clipped
}

TEST(ForwardingHelpers, ClipboardCopyWritesCrLf) {
  // Covers the three kinds of line end in one string: an existing CR LF is not doubled, a lone LF
  // gains a CR, and a lone CR is dropped.
  EXPECT_EQ(ClipboardForm("a\r\nb\nc\r"), u"a\r\nb\r\nc");
  EXPECT_EQ(ClipboardForm("名前\n"), u"名前\r\n");
  EnsureTestPump();
  ASSERT_TRUE(SetClipboardText("一行目\n二行目"));
  EXPECT_EQ(GetClipboardText(), u"一行目\r\n二行目");
}

TEST(ForwardingHelpers, TextPrefixTest) {
  EXPECT_TRUE(StartsWithAnyPrefix("TextScale", {"Text", "Face"}));
  // An empty prefix is skipped, although by the usual definition it would match any text. Without
  // that rule one empty entry in a list would match everything, and the next line shows it holds
  // for an empty text too.
  EXPECT_FALSE(StartsWithAnyPrefix("Reading", {"", "Text"}));
  EXPECT_FALSE(StartsWithAnyPrefix("", {""}));
}

TEST_F(ForwardingTest, BackgroundsAndCharactersAreMarkedSeenAndTheVersionIsExported) {
  WritePng("bg/park.png");
  // The file has to exist before the layer is shown. The seen flag is then stored under the path
  // with its slash turned into a dot, so bg/park becomes bg.park.
  ASSERT_TRUE(ShowBgLayer(0, "bg/park", 0, 0));
  EXPECT_EQ(GetScriptSysFlag("bg.park"), 1);

  SetConfiguredAppVersionW(nullptr);
  EXPECT_EQ(GetConfiguredAppVersionW(), nullptr);
  EXPECT_TRUE(Call("System", "setVersion", {Arg("2.1")}));
  // Has to stop the test on null, because building the string on the next line from a null pointer
  // is undefined.
  ASSERT_NE(GetConfiguredAppVersionW(), nullptr);
  EXPECT_EQ(std::u16string(GetConfiguredAppVersionW()), u"2.1");
  // An empty version removes the configured one, so the wide getter returns null while
  // GetAppVersion falls back to 1.0.0.
  SetAppVersion("");
  EXPECT_EQ(GetConfiguredAppVersionW(), nullptr);
  EXPECT_EQ(GetAppVersion(), "1.0.0");
}

}  // namespace
}  // namespace torvex::testing
