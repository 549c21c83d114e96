// Engine queries inside full-language expressions: direct answers, argument
// guards and the host-call fall-back, and the query families' rules.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/api/api_dispatcher.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/script_host_helpers.h"
#include "runtime/api/host/stand_motion.h"
#include "runtime/core/config_state.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/localization.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/particle_slots.h"
#include "platform/key_state.h"
#include "runtime/input/cursor_target.h"
#include "runtime/input/input_manager.h"
#include "runtime/media/audio_channels.h"
#include "plugins/steam_test_support.h"
#include "runtime/plugins/steam_bridge.h"
#include "runtime/scenario/transitions/transition_params.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "runtime/screens/character_state.h"
#include "runtime/screens/gallery_services.h"
#include "runtime/screens/staff_roll_fit.h"
#include "runtime/script/engine_queries.h"
#include "runtime/script/named_timers.h"
#include "runtime/text/font_families.h"
#include "runtime/text/font_settings.h"
#include "script/system/system_script_test_util.h"

namespace torvex::testing {
namespace {

class EngineQueryTest : public ScriptGameTest {
 protected:
  /// The display text of an expression's value, passed through Debug.out.
  std::string Eval(const std::string& expression) {
    m_calls.clear();
    std::string output;
    m_engine->ExecuteString("// @torvex\nDebug.out(" + expression + ");", output);
    if (m_calls.size() != 1 || m_calls[0].rfind("out(", 0) != 0) return "<no value: " + output + ">";
    return m_calls[0].substr(4, m_calls[0].size() - 5);
  }
};

TEST_F(EngineQueryTest, AnswersAreNumbersAndTextsOfTheEngineState) {
  EXPECT_EQ(Eval("typeof Sound.isVoicePlaying()"), "number");
  EXPECT_EQ(Eval("Sound.isVoicePlaying()"), "0");
  EXPECT_EQ(Eval("typeof Sound.sysse.getVolume()"), "number");
  EXPECT_EQ(Eval("typeof Sound.voice.isPlaying()"), "number");
  EXPECT_EQ(Eval("Sound.bgm.isKeepSame()"), Eval("Sound.isBgmKeepSame()"));
  m_engine->SetVarInt("score", 3);
  m_engine->SetVarInt("config.speed", 3);
  EXPECT_EQ(Eval("System.takeVarInt(\"score\")"), "3");
  EXPECT_EQ(m_engine->GetVarInt("score"), 0);
  EXPECT_EQ(Eval("System.takeVarInt(\"config.speed\")"), "3");
  EXPECT_EQ(m_engine->GetVarInt("config.speed"), 3);
  EXPECT_EQ(Eval("System.getScenarioVar(\"__hidden\", 7)"), "7");
  EXPECT_EQ(Eval("Text.get(\"no.such.key\")"), "no.such.key");
  // A text argument given as a number reads as empty text.
  EXPECT_EQ(Eval("Storages.isExistentStorage(5)"), "0");
}

TEST_F(EngineQueryTest, RowsWhoseOwnerIsBuiltAnswerFromIt) {
  // A stand-in answers only while its owner is not built; every owner is
  // built now, so every row must read its owner.
  const QueryFn stand_ins[] = {StandInZero, StandInOne, StandInMinusOne, StandInEmptyText};
  const std::span<const QueryEntry> families[] = {ModelQueries(), SoundQueries(), SystemQueries(), InputQueries(),
                                                  SteamQueries()};
  int walked = 0;
  for (const std::span<const QueryEntry> family : families) {
    for (const QueryEntry& row : family) {
      ++walked;
      EXPECT_EQ(std::count(std::begin(stand_ins), std::end(stand_ins), row.fn), 0)
          << row.object << "." << row.method << " answers through a stand-in";
    }
  }
  EXPECT_GT(walked, 200);

  // The rows that answered through stand-ins before read their owners now.
  ResetParticlesForTest();
  EXPECT_EQ(Eval("Particle.getLoaded()"), "");
  EXPECT_EQ(Eval("Particle.getLayer()"), "front");
  ASSERT_TRUE(SetParticleLayer("bg"));
  GetParticleSlot(0).isLoaded = true;
  GetParticleSlot(0).loadedName = "stardust";
  EXPECT_EQ(Eval("Particle.getLoaded()"), "stardust");
  EXPECT_EQ(Eval("Particle.getLayer()"), "aboveBackground");
  ResetParticlesForTest();
  GetParticleSlot(0) = ParticleSlot{};
  SetCameraClampToBackground(true);
  EXPECT_EQ(Eval("Camera.getClampToBackground()"), "1");
  SetCameraClampToBackground(false);
  SetCharacterStandOffsetY(40);
  EXPECT_EQ(Eval("Chara.getStandOffsetY()"), "40");
  SetCharacterStandOffsetY(0);
  SetFitOffset("hero", 12);
  EXPECT_EQ(Eval("Character.getFitOffset(\"hero\")"), "12");
  SetFitOffset("hero", 0);
  EXPECT_EQ(Eval("LipSync.isActive(\"hero\")"), "0");
}

// VoiceCharacter answers from its own table whether a script asks in an
// expression or by a call: after its setters and after the scenario's
// voice_mute, which silences the character's voices without entering that
// table.
TEST_F(EngineQueryTest, VoiceCharacterExpressionsAndCallsAnswerAlike) {
  PlayerVolumes& volumes = GetPlayerVolumes();
  volumes.voice_characters.clear();
  volumes.voice_character_muted.clear();
  GetSoundSettings().voices.clear();
  std::string output;
  ASSERT_TRUE(m_engine->ExecuteString(
      "// @torvex\nVoiceCharacter.setMuted(\"guide\", 1);\nVoiceCharacter.setVolume(\"traveller\", 30);\n", output))
      << output;
  SetCharaVoiceMuted("hero", true);
  // The answer of the call form, without its line prefix.
  const auto call = [this](const std::string& method, const std::string& name) {
    SimpleScript::Call c;
    c.object = "VoiceCharacter";
    c.method = method;
    c.args.resize(1);
    c.args[0].quoted = true;
    c.args[0].text = c.args[0].raw = name;
    c.line = 1;
    std::string result;
    EXPECT_TRUE(SystemScriptEngine::DispatchApiCall(*m_engine, c, result)) << result;
    return result.substr(result.find("] ") + 2);
  };
  const struct {
    std::string name, muted, volume;
  } cases[] = {{"guide", "1", "100"}, {"traveller", "0", "30"}, {"hero", "0", "100"}, {"Guide", "0", "100"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Eval("VoiceCharacter.isMuted(\"" + c.name + "\")"), c.muted) << c.name;
    EXPECT_EQ(call("isMuted", c.name), c.muted) << c.name;
    EXPECT_EQ(Eval("VoiceCharacter.getVolume(\"" + c.name + "\")"), c.volume) << c.name;
    EXPECT_EQ(call("getVolume", c.name), c.volume) << c.name;
  }
  EXPECT_TRUE(IsVoiceCharacterMuted("hero")) << "the scenario's mute still silences the voice";
  volumes.voice_characters.clear();
  volumes.voice_character_muted.clear();
  GetSoundSettings().voices.clear();
}

TEST_F(EngineQueryTest, FontFamilyListAndTheCurrentFamilysPlaceInIt) {
  ResetEmbeddedFontsForTest();
  QueueEmbeddedFont("fonts/alpha.ttf", "Alpha Face");
  QueueEmbeddedFont("fonts/beta.ttf", "Beta Face");
  RefreshFontFamilies();
  const std::string saved = GetFontSettings().FontFamily;
  GetFontSettings().FontFamily = "BETA face";  // compared without regard to case
  EXPECT_EQ(Eval("System.font.getFamilyCount()"), std::to_string(GetFontFamilyCount()));
  EXPECT_EQ(Eval("System.font.getFamilyAt(1)"), "Beta Face");
  EXPECT_EQ(Eval("System.font.getFamilyAt()"), "");
  EXPECT_EQ(Eval("System.font.getFamilyAt(999)"), "");
  EXPECT_EQ(Eval("System.font.getCurrentFamilyIndex()"), "1");
  GetFontSettings().FontFamily = "No Such Face";
  EXPECT_EQ(Eval("System.font.getCurrentFamilyIndex()"), "0");
  GetFontSettings().FontFamily = saved;
  ResetEmbeddedFontsForTest();
  RefreshFontFamilies();
}

TEST_F(EngineQueryTest, UnansweredCallsGoToTheHostCallWithTheirArguments) {
  std::vector<std::string> seen;
  RegisterApiObject("System", [&seen](SystemScriptEngine&, const SimpleScript::Call& call, std::string&) {
    std::string entry = call.method + "(";
    for (const ScriptArg& arg : call.args) entry += (arg.quoted ? "s:" : "n:") + arg.text + ",";
    seen.push_back(entry + ")");
    return false;
  });
  std::string output;
  m_engine->ExecuteString("// @torvex\nvar x = 0;\nx = System.foo(1, \"a\");\nDebug.out(x);", output);
  RegisterApiObject("System", nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{"foo(n:1,s:a,)"});
  EXPECT_EQ(output, "[Line 3] Command failed: System.foo");
  EXPECT_EQ(m_calls, std::vector<std::string>{"out(System)"});

  // Letter case differs, or an argument guard is not met: not answered here.
  for (const char* call : {"Sound.IsVoicePlaying()", "InputUtility.isLongPress(1, 2)", "Live2D.attach()",
                           "Scene3D.begin(640)"}) {
    const std::string object = std::string(call).substr(0, std::string(call).find('.'));
    EXPECT_EQ(Eval(call), object) << call;
  }
}

// The full-language forms answer what the simple mode's "ok" hides: the
// instanced item's id (0 when nothing was made), the actor id, the run's end.
TEST_F(EngineQueryTest, Scene3DInstancesActorsAndRunAnswerValues) {
  GetScene3DView().ClearItems();
  EXPECT_EQ(Eval("Scene3D.createInstances(1, 0, 300000)"), "1");
  EXPECT_EQ(GetScene3DView().instanceCapacity.at(1), 200000);
  EXPECT_EQ(Eval("Scene3D.createInstances(1, 0, 0)"), "0");
  EXPECT_EQ(Eval("Scene3D.createInstances(0)"), "0");
  GetScene3DView().ClearItems();
  vk3d::ActionWorld3D& world = GetScene3DActionHost().world;
  world.Reset();
  world.AddActor(vk3d::ActorKind::Npc, "porter", {}, 0, {}, {});
  world.AddActor(vk3d::ActorKind::Trigger, "gate", {}, 0, {}, {1, 1, 1});
  EXPECT_EQ(Eval("Scene3D.findActor(\"gate\")"), "2");
  EXPECT_EQ(Eval("Scene3D.findActor(\"door\")"), "0");
  world.Reset();
  EXPECT_EQ(Eval("Scene3D.runAction(10)"), "") << "no renderer: the run does not start";
}

// A gallery script reads whether an event picture (or one of its
// variants) is unlocked.
TEST_F(EngineQueryTest, GalleryUnlocksAreNumbers) {
  ResetGallery();
  UnlockCg("ev_a", 0);
  EXPECT_EQ(Eval("Gallery.cgIsUnlocked(\"ev_a\")"), "1");
  EXPECT_EQ(Eval("Gallery.cgIsUnlocked(\"ev_a\", 1)"), "0");
  EXPECT_EQ(Eval("Gallery.cgIsUnlocked(\"ev_b\")"), "0");
  UnlockCg("ev_a", 3);
  UnlockCg("ev_c", 30);
  const struct {
    const char* call;
    const char* value;
  } cases[] = {
      {"System.getCgMask(\"ev_a\")", "9"},
      {"System.getCgMask(\"ev_c\")", "1073741824"},
      {"System.getCgMask(\"ev_b\")", "0"},
      {"System.getCgMask(\"\")", "0"},
      {"System.getCgMask()", "System"},  // no id: left to the host call
      {"System.isCgAllUnlocked()", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.call), c.value) << c.call;
  // With every picture unlocked each mask is full, known id or not.
  UnlockAllCgs();
  EXPECT_EQ(Eval("System.isCgAllUnlocked()"), "1");
  EXPECT_EQ(Eval("System.getCgMask(\"ev_b\")"), "2147483647");
  // A replay scene reads the same through the gallery and the system object.
  PutReplayScene("night", "Night", "*night", "scenario/night.txt", false);
  EXPECT_EQ(Eval("Gallery.sceneIsUnlocked(\"night\")"), "0");
  UnlockReplayScene("night");
  EXPECT_EQ(Eval("Gallery.sceneIsUnlocked(\"night\")"), "1");
  EXPECT_EQ(Eval("System.isSceneUnlocked(\"night\")"), "1");
  ResetGallery();
}

TEST_F(EngineQueryTest, EasingCurvesInSinglePrecision) {
  const struct {
    const char* call;
    const char* value;
  } cases[] = {
      {"Easing.easeOutBounce(0.5)", "0.765625"}, {"Easing.easeOutBounce(1)", "1"},
      {"Easing.easeOutBack(0)", "0"},            {"Easing.easeOutBack(1)", "1"},
      {"Easing.easeInOutQuad(0.5)", "0.5"},      {"Easing.easeInQuad(2)", "1"},
      {"Easing.easeOutQuad(-3)", "0"},           {"Easing.easeOutElastic(0)", "0"},
      {"Easing.easeOutCubic()", "0"},            {"Easing.easeSideways(0.5)", "Easing"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.call), c.value) << c.call;
}

TEST_F(EngineQueryTest, InputUtilityAndTimers) {
  EXPECT_EQ(Eval("InputUtility.isDoubleClick(100, 350, 250)"), "1");
  EXPECT_EQ(Eval("InputUtility.isDoubleClick(100, 351, 250)"), "0");
  EXPECT_EQ(Eval("InputUtility.isLongPress(parseFloat(\"x\"), 500, 500)"), "1");
  EXPECT_EQ(Eval("InputUtility.isLongPress(0, 900, 500)"), "0");
  EXPECT_EQ(Eval("Input.getControllerBackend(7)"), "None");
  EXPECT_EQ(Eval("Timer.elapsed(\"never started\")"), "0");

  UserConfig& config = UserConfig::Instance();
  const bool auto_move = config.mouseAutoMove;
  config.mouseAutoMove = false;
  EXPECT_EQ(Eval("Cursor.moveToAuto(300, 200.9)"), "0");
  EXPECT_TRUE(GetAutoCursorTarget().set);
  EXPECT_EQ(GetAutoCursorTarget().x, 300);
  EXPECT_EQ(GetAutoCursorTarget().y, 200);
  config.mouseAutoMove = true;
  EXPECT_EQ(Eval("Cursor.moveToAuto(10, 20)"), "1");
  config.mouseAutoMove = auto_move;
  GetAutoCursorTarget() = AutoCursorTarget{};
}

TEST(LocalTimeField, FieldsOfTheLocalClock) {
  std::tm time{};
  time.tm_hour = 14;
  time.tm_min = 5;
  time.tm_sec = 9;
  time.tm_mon = 0;
  time.tm_year = 126;
  time.tm_wday = 4;
  time.tm_mday = 17;
  EXPECT_EQ(LocalTimeField("", time), 845);
  EXPECT_EQ(LocalTimeField("minutes", time), 845);
  EXPECT_EQ(LocalTimeField("month", time), 1);
  EXPECT_EQ(LocalTimeField("year", time), 2026);
  EXPECT_EQ(LocalTimeField("weekday", time), 4);
  EXPECT_EQ(LocalTimeField("Hour", time), -1);
}

TEST_F(EngineQueryTest, SystemSettingsAndMarks) {
  UserConfig& config = UserConfig::Instance();
  EXPECT_EQ(UserConfigValueByName(config, "dlg.neverSet"), 1);
  EXPECT_EQ(UserConfigValueByName(config, "dlg."), 0);
  EXPECT_EQ(UserConfigValueByName(config, "unknownKey"), 0);

  ConfigState& state = GetConfigState();
  const WindowConfig saved = state.GetWindowConfig();
  for (const auto& [stored, answer] : {std::pair{0, "60"}, {1000, "0"}, {144, "144"}}) {
    WindowConfig window = saved;
    window.fps = stored;
    state.SetWindowConfig(window);
    EXPECT_EQ(Eval("Window.getFPS()"), answer) << stored;
  }
  state.SetWindowConfig(saved);

  m_engine->SetSysFlag("bgm.title", 1);
  m_engine->SetSysFlag("bgm..hidden", 1);
  m_engine->SetSysFlag("voice.line01", 1);
  EXPECT_EQ(Eval("System.isSeen(\"bgm\", \"sound\\\\bgm/title.ogg\")"), "1");
  EXPECT_EQ(Eval("System.isSeen(\"bgm\", \".hidden\")"), "1");
  EXPECT_EQ(Eval("Sound.isVoiceHeard(\"voice/line01\")"), "1");
  EXPECT_EQ(Eval("Sound.isBgmHeard(\"title.wav\")"), "1");
  EXPECT_EQ(Eval("System.isSeen(\"\", \"title.ogg\")"), "0");
}

TEST_F(EngineQueryTest, CharacterSlotsBeyondTheTenAnswerZero) {
  // A layer's picture fade counts; a motion record of layer 10 and up
  // belongs to no picture layer.
  GetHostScreen().characters[9].fading = 2;
  EXPECT_EQ(Eval("Chara.isAnimating(9)"), "1");
  EXPECT_EQ(Eval("Character.isAnimating(10)"), "0");
  EXPECT_EQ(Eval("Chara.isAnimating(-1)"), "0");
  GetHostScreen().characters[9].fading = 0;
}

TEST_F(EngineQueryTest, EventCgIsAnimatingWhileItsViewMoves) {
  EXPECT_EQ(Eval("EventCG.isAnimating()"), "0");
  EventCgState& cg = GetHostScreen().eventCg;
  cg.moving = true;
  EXPECT_EQ(Eval("EventCG.isAnimating()"), "1");
  cg.moving = false;
  cg.overlays[3].fading = 1;
  EXPECT_EQ(Eval("EventCG.isAnimating()"), "1");
  cg = EventCgState{};
}

TEST_F(EngineQueryTest, ReplayModeBeginsAndEnds) {
  int settled = 0;
  ReplayBgmReset() = [&settled] { ++settled; };
  EXPECT_EQ(Eval("System.isReplay()"), "0");
  EXPECT_EQ(Eval("System.beginReplay(\"ep3\")"), "1");
  EXPECT_EQ(Eval("System.isReplay()"), "1");
  EXPECT_EQ(GetReplayState().scene, "ep3");
  EXPECT_EQ(settled, 1);
  EXPECT_EQ(Eval("System.endReplay()"), "1");
  EXPECT_EQ(Eval("System.isReplay()"), "0");
  EXPECT_EQ(GetReplayState().scene, "");
  ReplayBgmReset() = nullptr;
}

// The replay the script begins is the one a scene's scene_end ends: for its
// own scene (or any, when begun without one), never for another, and the
// end is left marked for the return to the title.
TEST_F(EngineQueryTest, SceneEndEndsTheReplayTheScriptBegan) {
  ReplayBgmReset() = nullptr;
  struct Case {
    const char* begun;
    const char* ended;
    bool ends;
  };
  for (const Case& c : {Case{"night", "night", true}, Case{"night", "day", false}, Case{"", "day", true}}) {
    SCOPED_TRACE(std::string(c.begun) + " / " + c.ended);
    EXPECT_FALSE(IsReplayingScene(c.ended));
    Eval(std::string("System.beginReplay(\"") + c.begun + "\")");
    EXPECT_EQ(IsReplayingScene(c.ended), c.ends);
    if (c.ends) {
      EndSceneReplay();
      EXPECT_EQ(Eval("System.isReplay()"), "0");
      EXPECT_TRUE(GetReplayState().finished);
      // A new replay starts unfinished.
      Eval("System.beginReplay(\"night\")");
      EXPECT_FALSE(GetReplayState().finished);
    }
    Eval("System.endReplay()");
    EXPECT_FALSE(GetReplayState().finished);
  }
}

TEST_F(EngineQueryTest, EnvironmentVariablesWithinBounds) {
  setenv("TORVEX_QUERY_TEST", "on", 1);
  setenv("QUERY_TEST_LONG", std::string(600, 'x').c_str(), 1);
  EXPECT_EQ(Eval("System.getEnv(\"TORVEX_QUERY_TEST\")"), "on");
  EXPECT_EQ(Eval("System.getEnv(\"QUERY_TEST_LONG\")"), "");
  EXPECT_EQ(Eval("System.getEnv(\"\")"), "");
  SetDistributionBuildForTests(true);
  EXPECT_EQ(Eval("System.getEnv(\"torvex_QUERY_TEST\")"), "");
  EXPECT_EQ(Eval("System.getEnv(\"TORVEX_QUERY_TEST\")"), "");
  SetDistributionBuildForTests(false);
  unsetenv("TORVEX_QUERY_TEST");
  unsetenv("QUERY_TEST_LONG");
}

// Input answers from the input manager: its defaults before the first
// Update, then the keys of the table as each Input.update saw them.
TEST_F(EngineQueryTest, InputRowsReadTheManager) {
  InputManager::Instance().Shutdown();
  ClearKeyStates();
  EXPECT_EQ(Eval("Input.getPinchScale()"), "1");
  EXPECT_EQ(Eval("Input.getControllerBackend(0)"), "None");
  EXPECT_EQ(Eval("Input.getTouchX(-1)"), "0");
  EXPECT_EQ(Eval("Input.isSkipHeld()"), "0");
  SetKeyStateDown(17, true);
  Eval("Input.update()");
  EXPECT_EQ(Eval("Input.isSkipRequested()"), "1");
  EXPECT_EQ(Eval("Input.isSkipHeld()"), "1");
  Eval("Input.update()");
  EXPECT_EQ(Eval("Input.isSkipRequested()"), "0");
  EXPECT_EQ(Eval("Input.isSkipHeld()"), "1");
  EXPECT_EQ(Eval("Input.isGamepadConnected()"), "0");
  Eval("InputUtility.setRemap(3, 9)");
  EXPECT_EQ(Eval("InputUtility.getRemap(4)"), "-1");
  ClearKeyStates();
  InputManager::Instance().Shutdown();
}

TEST_F(EngineQueryTest, ValuesOfTheRightKind) {
  EXPECT_EQ(Eval("System.getDialogText(\"exit\")"), "[\"終了確認\", \"終了しますか?\"]");
  EXPECT_EQ(Eval("System.getDialogText(7)"), "[\"終了確認\", \"終了しますか?\"]");  // no text: "exit"
  EXPECT_EQ(Eval("System.getDialogText(\"other\")"), "[\"確認\", \"処理を続行しますか?\"]");
  EXPECT_EQ(Eval("System.saveLoad.getCustomDialog()"), "0");
  Eval("System.saveLoad.setCustomDialog()");
  EXPECT_EQ(Eval("System.saveLoad.getCustomDialog()"), "1");
  Eval("System.saveLoad.setCustomDialog(0)");
  EXPECT_EQ(Eval("Input.getMouseDelta()"), "[0, 0]");
  EXPECT_EQ(Eval("Select.getFontColorRead()"), "#9FB6DC");
  EXPECT_EQ(Eval("Select.getLayoutAnchor()"), "center");
  EXPECT_EQ(Eval("typeof Preload.getUsedMB()"), "number");
  EXPECT_EQ(Eval("typeof Window.getScaleMode()"), "number");
  // No window: the last design position, (0, 0) before any move.
  EXPECT_EQ(Eval("Input.getMouseX()"), "0");
  EXPECT_EQ(Eval("Input.hitTest(0, 0, 1280, 720)"), "1");
  EXPECT_EQ(Eval("Input.hitTest(1, 1, 1279, 719)"), "0");
  EXPECT_EQ(Eval("SceneTrans.getHide()"), "message,menubar");
  EXPECT_EQ(Eval("SceneTrans.getDefault(\"type\")"), "fade");
}

TEST_F(EngineQueryTest, SceneTransitionPresetsAndDefinitions) {
  SceneTransCustomDefs& defs = SceneTransCustomDefs::Instance();
  const SceneTransCustomDefs saved = defs;
  defs.presets = {{"soft", "fade", {"in=300", "out=400"}}, {"soft", "wipe", {}}, {"hard", "cut", {}}};
  defs.definitions = {{"a", "fade"}, {"b", "cut"}};
  EXPECT_EQ(Eval("SceneTrans.getPreset(\"soft\")"), "fade in=300 out=400");
  EXPECT_EQ(Eval("SceneTrans.getPreset(\"none\")"), "");
  EXPECT_EQ(Eval("SceneTrans.removePreset(\"soft\")"), "1");
  EXPECT_EQ(Eval("SceneTrans.getPreset(\"soft\")"), "wipe");
  EXPECT_EQ(Eval("SceneTrans.undefine(\"a\")"), "1");
  EXPECT_EQ(Eval("SceneTrans.undefine(\"a\")"), "0");
  ASSERT_EQ(defs.definitions.size(), 1u);
  EXPECT_EQ(defs.definitions[0].first, "b");

  TransitionQueryBridges& bridges = GetTransitionQueryBridges();
  bridges.define = [](const std::string&, const std::string&, std::string* refusal) {
    *refusal = "定義の数が上限です";
    return false;
  };
  std::string output;
  m_engine->ExecuteString("// @torvex\nDebug.out(SceneTrans.define(\"x\", \"fade\"));", output);
  bridges = TransitionQueryBridges{};
  defs = saved;
  EXPECT_EQ(m_calls.back(), "out(0)");
  EXPECT_EQ(output, "");
  EXPECT_NE(ReadDebugLog().find("[画面遷移] SceneTrans.define(x): 定義の数が上限です\n"), std::string::npos);
  // Without the bridge the call is carried by the host call.
  EXPECT_EQ(Eval("SceneTrans.define(\"x\", \"fade\")"), "SceneTrans");
}

TEST_F(EngineQueryTest, StaffRollSpeedFitsTheTotalTime) {
  StaffRollLayout layout;
  layout.strip_heights = {500, 500, 500};
  EXPECT_EQ(FitStaffRollSpeed(layout, 10000), 222);
  layout.mode = 2;
  EXPECT_EQ(FitStaffRollSpeed(layout, 10000), 287);
  EXPECT_EQ(FitStaffRollSpeed(layout, 3999), 0);
  layout.mode = 1;  // only still cuts: nothing scrolls
  EXPECT_EQ(FitStaffRollSpeed(layout, 60000), 15);
  layout.strip_heights.clear();
  EXPECT_EQ(FitStaffRollSpeed(layout, 10000), 0);

  GetStaffRollLayout() = StaffRollLayout{};
  GetStaffRollLayout().strip_heights = {500, 500, 500};
  EXPECT_EQ(Eval("StaffRoll.getSpeedForDurationMs(10000)"), "222");
  GetStaffRollLayout() = StaffRollLayout{};
}

TEST_F(EngineQueryTest, SteamChecksArgumentsBeforeCallingTheBridge) {
  EXPECT_EQ(Eval("Steam.isInitialized()"), "0") << "no bridge";
  EXPECT_EQ(Eval("Steam.getSteamId()"), "0");
  SteamGameFixture steam;
  PutSteamTestBridge(steam.game(), TORVEX_STEAM_TEST_BRIDGE);
  ASSERT_TRUE(SteamInit(480));
  TakeSteamTestLog();
  EXPECT_EQ(Eval("Steam.uploadLeaderboardScore(3000000000)"), "0");
  EXPECT_EQ(Eval("Steam.uploadLeaderboardScore(parseFloat(\"x\"))"), "0");
  EXPECT_EQ(Eval("Steam.getAchievement()"), "0");
  EXPECT_EQ(Eval("Steam.activateOverlayToStore(0)"), "1");
  EXPECT_EQ(Eval("Steam.cloudWrite(\"../slot\", 42)"), "0");
  EXPECT_EQ(TakeSteamTestLog(), "");
  EXPECT_EQ(Eval("Steam.uploadLeaderboardScore(-12.9)"), "1");
  EXPECT_EQ(Eval("Steam.cloudWrite(\"slot\", 42)"), "1");
  EXPECT_EQ(Eval("Steam.cloudRead(\"slot\")"), "42");
  EXPECT_EQ(TakeSteamTestLog(), "Steam_UploadLeaderboardScore -12\nSteam_CloudWrite slot 2\nSteam_CloudRead slot 2\n");
  SteamTestExport<void (*)(std::uint64_t, const char*)>("SteamTest_SetUser")(18446744073709551615ull, "P");
  EXPECT_EQ(Eval("Steam.getSteamId()"), "18446744073709551615");
  EXPECT_EQ(Eval("Steam.isInitialized()"), "1");
}

TEST(VersionDialogArgText, ArgumentsAsTexts) {
  EXPECT_EQ(VersionDialogArgText(MakeString("v1")), "v1");
  EXPECT_EQ(VersionDialogArgText(MakeBool(true)), "1");
  EXPECT_EQ(VersionDialogArgText(MakeNumber(42)), "42");
  EXPECT_EQ(VersionDialogArgText(MakeNumber(1.5)), "1.500000");
  EXPECT_EQ(VersionDialogArgText(MakeNumber(1e15)), "1000000000000000.000000");
  EXPECT_EQ(VersionDialogArgText(MakeNull()), "");
}

}  // namespace
}  // namespace torvex::testing
