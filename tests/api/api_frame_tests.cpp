#include <climits>
#include <filesystem>

#include <gtest/gtest.h>

#include "api/api_test_util.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/key_state.h"
#include "runtime/api/api_dispatcher.h"
#include "runtime/bind/api_stand_in.h"
#include "runtime/bind/subsystem_module.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/dialogs/update/update_check.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/plugins/genre_script_methods.h"
#include "runtime/script/game2d_system_hooks.h"
#include "runtime/plugins/live2d_bridge.h"
#include "runtime/input/input_manager.h"
#include "runtime/effects/masks/layer_script_objects.h"
#include "runtime/api/host/engine_object_binders.h"
#include "runtime/render/mask_layers.h"

namespace torvex::testing {
namespace {

using Frame = ApiTest;

// The bool says whether the call was understood, not what it answered: the misspelled
// isSelectRequestd returns false, while isSelectRequested returns true with "false" in its text.
// An empty object name is looked up as a system command, so its failure has a wording of its own.
TEST_F(Frame, UnknownObjectsMethodsAndCommandsAnswerWithTheirTexts) {
  // No select key an earlier test's input left pressed.
  InputManager::Instance().Shutdown();
  EXPECT_FALSE(Call("Foo", "bar", {}, 7));
  EXPECT_EQ(m_result, "[Line 7] Unknown object: Foo");
  EXPECT_FALSE(Call("Input", "isSelectRequestd", {}, 12));
  EXPECT_EQ(m_result, "[Line 12] Unknown Input method: isSelectRequestd");
  EXPECT_TRUE(Call("Input", "isSelectRequested", {}, 12));
  EXPECT_EQ(m_result, "[Line 12] Input.isSelectRequested -> false");
  EXPECT_FALSE(Call("", "nosuch", {}, 3));
  EXPECT_EQ(m_result, "[Line 3] Unknown system command: nosuch");
  EXPECT_FALSE(Call("Scripts", "exec", {}, 4));
  EXPECT_EQ(m_result, "[Line 4] Unknown Scripts method: exec");
  // Object names are compared exactly.
  EXPECT_FALSE(Call("select", "clear"));
  EXPECT_EQ(m_result, "[Line 1] Unknown object: select");
}

// Input's rows answer from the input manager; before its first Update every
// row gives its default, and Input.update initialises it at once.
TEST_F(Frame, InputRowsAnswerFromTheManager) {
  // Puts the manager back to its state before the first Update; the defaults in the table below
  // hold only there.
  InputManager::Instance().Shutdown();
  ClearKeyStates();
  const struct {
    const char* method;
    std::vector<ScriptArg> args;
    const char* answer;
  } before[] = {
      {"getControllerBackend", {}, "Input.getControllerBackend -> None"},
      {"getPinchScale", {}, "Input.getPinchScale -> 1"},
      {"registerCommand", {Arg("236P"), Arg("hadou")}, "Input.registerCommand -> -1"},
      {"getLeftStickX", {Arg("0")}, "Input.getLeftStickX -> 0"},
      {"getCursorMode", {}, "Input.getCursorMode -> 0"},
      {"getMouseDelta", {}, "Input.getMouseDelta -> 0,0"},
      {"isControllerConnected", {Arg("9")}, "Input.isControllerConnected -> false"},
  };
  for (const auto& row : before) {
    EXPECT_TRUE(Call("Input", row.method, row.args));
    EXPECT_EQ(m_result, std::string("[Line 1] ") + row.answer);
  }
  // Both keys go down before Input.update runs, and the toggle query that follows it must then
  // answer true.
  SetKeyStateDown(13, true);
  SetKeyStateDown(18, true);
  EXPECT_TRUE(Call("Input", "update"));
  EXPECT_TRUE(InputManager::Instance().IsInitialized());
  EXPECT_TRUE(Call("Input", "isFullscreenToggleRequested"));
  EXPECT_EQ(m_result, "[Line 1] Input.isFullscreenToggleRequested -> true");
  EXPECT_TRUE(Call("Input", "setCursorMode", {Arg("5")}));
  EXPECT_TRUE(Call("Input", "getCursorMode"));
  EXPECT_EQ(m_result, "[Line 1] Input.getCursorMode -> 5");
  // The argument names a script variable that receives the answer as a number. It starts at 7
  // because intVars["pad"] would read 0 even if nothing had been stored; only a real write turns 7
  // into 0.
  m_engine->intVars["pad"] = 7;
  EXPECT_TRUE(Call("Input", "isGamepadConnected", {Arg("pad")}));
  EXPECT_EQ(m_result, "[Line 1] Input.isGamepadConnected -> false");
  EXPECT_EQ(m_engine->intVars["pad"], 0);
  ClearKeyStates();
  InputManager::Instance().Shutdown();
}

// Recording paths are relative to the working folder; an absolute path or
// one with ".." is refused before any file is touched.
TEST_F(Frame, RecordingRowsKeepTheirFilesInsideTheWorkingFolder) {
  InputManager::Instance().Shutdown();
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::create_directories(m_dir + "/work");
  // The working folder belongs to the whole process, so it is changed for the rows only and put
  // back before the file checks. With it at m_dir/work, "rec.inpr" lands there and "../up.inpr"
  // would land in m_dir itself.
  std::filesystem::current_path(m_dir + "/work");
  const struct {
    const char* method;
    std::vector<ScriptArg> args;
    // The rows run in order and build on each other: update lets startRecording succeed,
    // stopRecording comes before saveRecording, and the last load needs the saved file.
    // Registering the same command twice gives a new id each time, 1 and then 2. "sub/../rec.inpr"
    // is refused although it leads back to a file inside the folder, since the ".." alone decides.
    // No update runs between start and stop, and startPlayback answers false even after the
    // successful load.
    const char* answer;
  } rows[] = {
      {"startRecording", {Arg("7")}, "Input.startRecording -> false"},  // before the first Update
      {"update", {}, "Input.update ok"},
      {"registerCommand", {Arg("236A"), Arg("hadou")}, "Input.registerCommand -> 1"},
      {"registerCommand", {Arg("236A"), Arg("hadou")}, "Input.registerCommand -> 2"},
      {"isCommandExecuted", {Arg("1"), Arg("4")}, "Input.isCommandExecuted -> false"},
      {"startRecording", {Arg("7")}, "Input.startRecording -> true"},
      {"isRecording", {}, "Input.isRecording -> true"},
      {"stopRecording", {}, "Input.stopRecording ok"},
      {"saveRecording", {Arg("rec.inpr")}, "Input.saveRecording -> true"},
      {"saveRecording", {Arg("../up.inpr")}, "Input.saveRecording -> false"},
      {"saveRecording", {Arg(m_dir + "/abs.inpr")}, "Input.saveRecording -> false"},
      {"loadRecording", {Arg(m_dir + "/work/rec.inpr")}, "Input.loadRecording -> false"},
      {"loadRecording", {Arg("sub/../rec.inpr")}, "Input.loadRecording -> false"},
      {"loadRecording", {Arg("rec.inpr")}, "Input.loadRecording -> true"},
      {"startPlayback", {}, "Input.startPlayback -> false"},
  };
  for (const auto& row : rows) {
    EXPECT_TRUE(Call("Input", row.method, row.args));
    EXPECT_EQ(m_result, std::string("[Line 1] ") + row.answer);
  }
  std::filesystem::current_path(previous);
  // The exact size pins the written form of a recording that had no update between its start and
  // stop, so a change to the file layout shows up here.
  EXPECT_EQ(GetFileSizeOf(m_dir + "/work/rec.inpr"), 136);
  // These are the places where the two refused saves would have put their files, so a reply of
  // false that still wrote something is caught.
  EXPECT_FALSE(FileExists(m_dir + "/up.inpr"));
  EXPECT_FALSE(FileExists(m_dir + "/abs.inpr"));
  InputManager::Instance().Shutdown();
}

// A file call handed a name outside the game (a "..", an absolute path, a
// drive, a URL) refuses it with its failing answer and says why on the log
// in the line the loaders of pictures and sounds give.
TEST_F(Frame, FileCallsRefuseNamesOutsideTheGameWithALine) {
  InputManager::Instance().Shutdown();
  // Before the first Update the input rows give their defaults, and a default false would look
  // just like a refusal. Updating first makes the two recording rows answer for the name they were
  // given.
  EXPECT_TRUE(Call("Input", "update"));
  const struct {
    const char* object;
    const char* method;
    const char* answer;  // the answer's start
  } calls[] = {
      {"Input", "loadRecording", "[Line 1] Input.loadRecording -> false"},
      {"Input", "saveRecording", "[Line 1] Input.saveRecording -> false"},
      {"VersionDialog", "file", "0"},
      {"Scripts", "preload", "[Line 1] Scripts.preload skipped: "},
      {"System", "font.loadEmbedded", "[Line 1] System.font.loadEmbedded"},
  };
  for (const auto& call : calls) {
    // Each call's own names, new in each run of the test (the temporary
    // folder's name): the line is written once a name in a process.
    const std::string file = std::string("refused_") + call.method + "_" +
                             std::filesystem::path(m_dir).filename().string() + ".dat";
    // One name for each way out of the folder: a parent step, a rooted path, a drive and a URL.
    for (const std::string& name : {"../" + file, "/tmp/" + file, "C:\\" + file, "file:///" + file}) {
      SCOPED_TRACE(std::string(call.method) + " " + name);
      // A new capture for each name keeps the text to this one call, so a line left by the
      // previous name cannot satisfy the search.
      DebugCapture capture;
      // The bool is not checked; the start of the reply is what the table states for each call.
      Call(call.object, call.method, {Arg(name)});
      // rfind with position 0 can match only at the start, which makes it a prefix test. Whatever
      // follows the prefix, such as the reason after "skipped: ", is left open.
      EXPECT_EQ(m_result.rfind(call.answer, 0), 0u) << m_result;
      const std::string text = capture.Text();
      const std::size_t end = text.find("）: " + name + "\n");
      if (end == std::string::npos) {
        ADD_FAILURE() << "no line names the refused name: " << text;
        continue;
      }
      // Steps back from the closing bracket to the start of its own log line: one past the newline
      // before it, or 0 when it stands on the first line. For "a\nb）" the bracket is at 3 and the
      // newline at 1, so the line begins at 2.
      const std::size_t begin = text.rfind('\n', end) == std::string::npos ? 0 : text.rfind('\n', end) + 1;
      EXPECT_EQ(text.substr(begin, end - begin).rfind("[AssetName] ゲームのフォルダの外を指す名前は開きません（", 0), 0u)
          << text;
    }
  }
  InputManager::Instance().Shutdown();
}

// The system commands ignore case, as "Wait" and "wait" show, unlike the object names. A negative
// time counts as zero, so -20 reports 0ms, and a missing argument is a failure with a usage text.
TEST_F(Frame, CommonAndNoObjectAreTheSameCall) {
  EXPECT_TRUE(Call("Common", "wait", {Arg("0")}, 5));
  EXPECT_EQ(m_result, "[Line 5] Wait 0ms");
  EXPECT_TRUE(Call("", "Wait", {Arg("-20")}, 5));
  EXPECT_EQ(m_result, "[Line 5] Wait 0ms");
  EXPECT_FALSE(Call("", "wait", {}, 5));
  EXPECT_EQ(m_result, "[Line 5] Wait requires 1 argument (milliseconds)");
}

TEST_F(Frame, AQuitRequestAnswersEveryCallWithNothing) {
  // A leftover text is planted so that the empty result proves the call cleared it. The call
  // returns true even for an object that does not exist, because the quit request is looked at
  // before the name.
  m_result = "stale";
  RequestQuit();
  EXPECT_TRUE(Call("Foo", "bar"));
  EXPECT_EQ(m_result, "");
  EXPECT_TRUE(m_calls.empty());
}

TEST_F(Frame, CompoundNamesAreRedirectedCaseSensitively) {
  std::vector<std::string> seen;
  // Stands in for the handlers of Sound and System and notes what reaches them as
  // object|method|line|first argument. It returns false for "font.xyz" alone, which shows that the
  // handler's bool and text come back to the caller unchanged.
  auto recorder = [&seen](SystemScriptEngine&, const SimpleScript::Call& call, std::string& result) {
    seen.push_back(call.object + "|" + call.method + "|" + std::to_string(call.line) + "|" +
                   (call.args.empty() ? "" : call.args[0].text));
    result = "inner";
    return call.method != "font.xyz";
  };
  RegisterApiObject("Sound", recorder);
  RegisterApiObject("System", recorder);
  // The part after the dot moves to the front of the method: object "Sound.bgm" with method "play"
  // arrives as object "Sound" with method "bgm.play", and the line and arguments stay as they
  // were.
  EXPECT_TRUE(Call("Sound.bgm", "play", {Arg("a.ogg")}, 9));
  EXPECT_TRUE(Call("Sound.sysvoice", "stop", {}, 2));
  EXPECT_FALSE(Call("System.font", "xyz", {}, 4));
  EXPECT_EQ(m_result, "inner");
  EXPECT_TRUE(Call("System.messageWindow", "show"));
  // Not redirected: objects of their own in the chain.
  EXPECT_TRUE(Call("Sound.SE", "stop", {}, 3));
  EXPECT_EQ(m_result, "[Line 3] Sound.SE.stop ok");
  EXPECT_FALSE(Call("Sound.Bgm", "play"));
  EXPECT_EQ(m_result, "[Line 1] Unknown object: Sound.Bgm");
  // The recorder holds a reference to the local vector seen, so both handlers must be taken out
  // before this test returns. The checks above are EXPECTs, which let the test go on to this point
  // even when one fails.
  RegisterApiObject("Sound", nullptr);
  RegisterApiObject("System", nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"Sound|bgm.play|9|a.ogg", "Sound|sysvoice.stop|2|", "System|font.xyz|4|",
                                            "System|messageWindow.show|1|"}));
}

// Simple mode splits "Sound.BGM.play" at its first dot; the call still
// reaches the row that the full-language form reaches.
TEST_F(Frame, SimpleModeReachesTheDottedObjectsOfTheChain) {
  for (const char* object : {"Sound.BGM", "Sound.SE"}) {
    const std::string dotted = object;
    const bool full_answer = Call(dotted, "setVolume", {Arg("40")}, 5);
    const std::string full_text = m_result;
    // substr(6) drops "Sound." (six characters), so "Sound.BGM" becomes object "Sound" with method
    // "BGM.setVolume". Both forms must agree in bool and in text.
    EXPECT_EQ(Call("Sound", dotted.substr(6) + ".setVolume", {Arg("40")}, 5), full_answer) << object;
    EXPECT_EQ(m_result, full_text) << object;
    EXPECT_EQ(m_result.find("Unknown"), std::string::npos) << m_result;
  }
  std::string output;
  // The script has no "// @torvex" first line, unlike the full-language one further down, so it
  // runs in simple mode and goes through the splitting itself.
  EXPECT_TRUE(m_engine->ExecuteString("Sound.BGM.setVolume(40)\nSound.SE.setVolume(30)", output)) << output;
  // Names that are no chain object keep their answers.
  EXPECT_FALSE(Call("Sound", "Bgm.play"));
  EXPECT_EQ(m_result, "[Line 1] Unknown Sound method: Bgm.play");
}

TEST_F(Frame, Game2DFamilyGoesToTheRegistry) {
  EXPECT_FALSE(Call("Game2D", "nosuch", {}, 6));
  EXPECT_EQ(m_result, "[Line 6] Unknown Game2D method: nosuch");
  // Static because the callback below captures nothing and can still reach it this way.
  static std::vector<Game2DScriptBinding::Value> received;
  // The registry key is object and method joined by a dot, so the call Table.count finds
  // "Table.count". The number set in the out value becomes the text after the colon.
  Game2DScriptBinding::Registry::Instance().Insert(
      "Table.count", [](const std::string&, const std::vector<Game2DScriptBinding::Value>& args,
                        Game2DScriptBinding::Value& out) {
        received = args;
        return out.SetNumber(3);
      });
  // The false marks an argument written without quotes. Only such an argument can become a number,
  // and only when its whole text is one: " +12.5" gives 12.5, while "x1" and "1x" stay text.
  EXPECT_TRUE(Call("Table", "count", {Arg("12"), Arg(" +12.5", false), Arg("x1", false), Arg("1x", false)}, 2));
  EXPECT_EQ(m_result, "[Line 2] Table.count: 3");
  ASSERT_EQ(received.size(), 4u);
  EXPECT_TRUE(received[0].isString);  // quoted stays text
  EXPECT_FALSE(received[1].isString);
  EXPECT_EQ(received[1].number, 12.5);
  EXPECT_TRUE(received[2].isString);
  EXPECT_TRUE(received[3].isString);
  // Names are exact, and an empty text answer still ends with the colon.
  EXPECT_FALSE(Call("Game2D", "Begin", {Arg("640", false)}, 3));
  EXPECT_EQ(m_result, "[Line 3] Unknown Game2D method: Begin");
  Game2DScriptBinding::Registry::Instance().Insert(
      "Table.none", [](const std::string&, const std::vector<Game2DScriptBinding::Value>&,
                       Game2DScriptBinding::Value& out) { return out.SetString(""); });
  EXPECT_TRUE(Call("Table", "none", {}, 4));
  EXPECT_EQ(m_result, "[Line 4] Table.none: ");
  // The registry is one shared instance, so the Table methods added here would otherwise still be
  // there for later tests.
  Game2DScriptBinding::Registry::ResetForTest();
}

// The genre objects answer from their fixed lists; without the genre plug-in
// every listed method answers 0.
TEST_F(Frame, GenreObjectsAnswerTheirListedMethods) {
  // The genre objects are found through the 2D game families, so these have to be installed before
  // the calls.
  InstallGame2DScriptFamilies();
  EXPECT_FALSE(Call("Cards", "isAvailable", {}, 4));
  EXPECT_EQ(m_result, "[Line 4] Unknown Cards method: isAvailable");
  EXPECT_TRUE(Call("Physics2D", "isAvailable", {}, 5));
  EXPECT_EQ(m_result, "[Line 5] Physics2D.isAvailable: 0");
  EXPECT_TRUE(Call("Dungeon", "move", {Arg("12"), Arg("12", false)}, 6));
  EXPECT_EQ(m_result, "[Line 6] Dungeon.move: 0");
}

// Every object of the chain reaches a handler; none answers "Unknown object",
// and every method a stand-in lists is answered.
TEST_F(Frame, EveryObjectOfTheChainIsAnswered) {
  std::size_t count = 0;
  for (const ApiChainEntry& entry : ApiObjectChain()) {
    ++count;
    const std::string name(entry.name);
    ASSERT_NE(entry.handler, nullptr) << name;
    // The bool is ignored here, since a made-up method may be refused in any wording; only
    // "Unknown object" would mean that the name reached no handler.
    Call(name, "noSuchMethodAtAll");
    EXPECT_EQ(m_result.find("Unknown object"), std::string::npos) << name << ": " << m_result;
    if (entry.handler != &StandInApiObject) continue;
    const ApiStandInObject* stand_in = FindStandInObject(name);
    ASSERT_NE(stand_in, nullptr) << name;
    for (const ApiStandInMethod& method : stand_in->methods) {
      // A listed method may be marked as failing, in which case false is the right answer; the
      // others must return true even without arguments.
      EXPECT_EQ(Call(name, std::string(method.name)), !method.fails) << m_result;
    }
  }
  // The subsystems' objects, read after the chain.
  ASSERT_NE(m_engine->Modules(), nullptr);
  for (const SubsystemModule* module : m_engine->Modules()->modules()) {
    for (const ModuleObject& object : module->objects) {
      // The 2D game family, whose methods are registered at run time.
      if (object.anyMethod != nullptr) continue;
      ++count;
      const std::string name(object.name);
      Call(name, "noSuchMethodAtAll");
      EXPECT_EQ(m_result.find("Unknown object"), std::string::npos) << name << ": " << m_result;
      if (object.standIn == nullptr) continue;
      for (const ApiStandInMethod& method : object.standIn->methods) {
        EXPECT_EQ(Call(name, std::string(method.name)), !method.fails) << m_result;
      }
    }
  }
  // Chain entries and module objects together. Adding or removing one changes this total, and the
  // number has to be changed with it.
  EXPECT_EQ(count, 78u);
}

// BattleFx answers a simple-mode call through its binder too; its method
// names match exactly.
TEST_F(Frame, BattleFxAnswersThroughItsBinder) {
  // The reply is the bare value after the line tag. A flash of 150 is accepted but held at 100, as
  // getFlash shows next.
  EXPECT_TRUE(Call("BattleFx", "setFlash", {Arg("150", false)}, 3));
  EXPECT_EQ(m_result, "[Line 3] 1");
  EXPECT_TRUE(Call("BattleFx", "getFlash", {}, 4));
  EXPECT_EQ(m_result, "[Line 4] 100");
  EXPECT_FALSE(Call("BattleFx", "Play", {}, 5));
  EXPECT_EQ(m_result, "[Line 5] Unknown BattleFx method: Play");
}

// So does Emote: a list answers as its text, a command as its number.
TEST_F(Frame, EmoteAnswersThroughItsBinder) {
  EXPECT_TRUE(Call("Emote", "count", {}, 3));
  EXPECT_EQ(m_result, "[Line 3] 0");
  // An answer of 0 still returns true: the bool says that the method is known, the number says
  // what the command gave. Only the wrongly cased "Count" below returns false.
  EXPECT_TRUE(Call("Emote", "anchor", {Arg("chara/a"), Arg("1")}, 4));
  EXPECT_EQ(m_result, "[Line 4] 0");
  EXPECT_TRUE(Call("Emote", "has", {Arg("heart")}, 5));
  EXPECT_EQ(m_result, "[Line 5] 1");
  EXPECT_FALSE(Call("Emote", "Count", {}, 6));
  EXPECT_EQ(m_result, "[Line 6] Unknown Emote method: Count");
}

// Simple-mode scripts reach the update check as full-language ones do.
TEST_F(Frame, UpdateAnswersThroughItsBinder) {
  // The update check keeps its state between tests, so it is reset here and again at the end;
  // "off", the empty version and 0 are the answers right after a reset.
  ResetUpdateCheckStateForTests();
  EXPECT_TRUE(Call("Update", "getState", {}, 3));
  EXPECT_EQ(m_result, "[Line 3] off");
  EXPECT_TRUE(Call("Update", "getNewVersion", {}, 4));
  EXPECT_EQ(m_result, "[Line 4] ");
  EXPECT_TRUE(Call("Update", "notify", {}, 5));
  EXPECT_EQ(m_result, "[Line 5] 0");
  EXPECT_FALSE(Call("Update", "Check", {}, 6));
  ResetUpdateCheckStateForTests();
}

// The layer objects answer a simple-mode call through their binder: its
// value is the reply; a method it does not know is an unknown method.
TEST_F(Frame, LayerObjectsAnswerThroughTheirBinder) {
  // GetMaskLayers gives a reference to the shared layers, so assigning a new value empties them
  // for this test, and the same step at the end does so for the next.
  GetMaskLayers() = MaskLayers{};
  EXPECT_TRUE(Call("Mask", "shape", {Arg("1"), Arg("circle")}, 5));
  EXPECT_EQ(m_result, "[Line 5] 1");
  EXPECT_TRUE(GetMaskLayers().IsActive(1));
  // Shape names are case-sensitive values: "Circle" gives 0 but the call counts as handled,
  // whereas the wrongly cased method "Shape" below is refused.
  EXPECT_TRUE(Call("Mask", "shape", {Arg("2"), Arg("Circle")}, 6));
  EXPECT_EQ(m_result, "[Line 6] 0");
  EXPECT_TRUE(Call("MovieLayer", "getName", {Arg("bg")}, 7));
  EXPECT_EQ(m_result, "[Line 7] ");
  EXPECT_FALSE(Call("Mask", "Shape", {}, 8));
  EXPECT_EQ(m_result, "[Line 8] Unknown Mask method: Shape");
  GetMaskLayers() = MaskLayers{};
}

// Full-language scripts get the values as numbers; a method the binder does
// not know is named in the run's output.
TEST_F(Frame, FullLanguageScriptsGetTheLayerObjectsValues) {
  AddEngineObjectBinders();
  GetMaskLayers() = MaskLayers{};
  std::string result;
  // The misspelled shape makes a 0 and the right one makes b 1, so a + b + 1 is 2 and "bg" 2 gets
  // bound to mask 1. The binding checked below exists only if the values were added as numbers.
  // The unknown method does not fail the run, which still returns true.
  EXPECT_TRUE(m_engine->ExecuteString("// @torvex\n"
                                      "var a = Mask.shape(1, \"Circle\");\n"
                                      "var b = Mask.shape(1, \"circle\", 0, 0, 100, 100);\n"
                                      "Mask.bind(1, \"bg\", a + b + 1);\n"
                                      "Mask.noSuch();\n",
                                      result));
  EXPECT_EQ(GetMaskLayers().GetBinding(MaskBindKind::Bg, 2), 1);
  EXPECT_NE(result.find("Unknown Mask method: noSuch"), std::string::npos) << result;
  GetMaskLayers() = MaskLayers{};
}

TEST_F(Frame, StandInsAnswerUnknownMethodsInTheirObjectsWording) {
  struct Case {
    const char* object;
    const char* expected;
  };
  // The wording follows the object that answers, not always the name that was called: "Bg" speaks
  // as Background and "Character" as Chara. "Sound.se" is redirected first, so its unknown method
  // reads "se.xyz".
  const Case cases[] = {
      {"System.font", "[Line 1] Unknown System method: font.xyz"},
      {"System", "[Line 1] Unknown System method: xyz"},
      {"Sound", "[Line 1] Unknown Sound method: xyz"},
      {"Sound.se", "[Line 1] Unknown Sound method: se.xyz"},
      {"FX", "[Line 1] FX: unknown method xyz"},
      {"Bg", "[Line 1] Unknown Background method: xyz"},
      {"Character", "[Line 1] Unknown Chara method: xyz"},
      {"Title", "[Line 1] Unknown Title method: xyz"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Call(c.object, "xyz")) << c.object;
    EXPECT_EQ(m_result, c.expected);
  }
  // The redirected name can also map to a method with another name: "se.stop" is answered as
  // Sound.stopSe.
  EXPECT_TRUE(Call("Sound.se", "stop", {}, 8));
  EXPECT_EQ(m_result, "[Line 8] Sound.stopSe ok");
  EXPECT_TRUE(Call("System.font", "setFamily", {Arg("IPAGothic")}, 8));
  EXPECT_EQ(m_result, "[Line 8] System.font.setFamily: IPAGothic");
}

// An object answered by the stand-in mechanism: neutral answers, the first
// call of each method logged once.
TEST_F(Frame, StandInsLogTheFirstCallOfEachMethodOnly) {
  // The record of logged calls lasts for the whole process; without this, a second run of the test
  // would find no first call to log.
  ForgetLoggedStandInCalls();
  // The second field is the text added after the method's name. Left out, as for "log", the reply
  // ends in " ok".
  constexpr ApiStandInMethod kMethods[] = {{"log"}, {"count", " -> 0"}};
  const ApiStandInObject object{"Probe", "Owner", kMethods};
  struct NoVariables final : ScriptVariableStore {
    void StoreInt(const std::string&, int) override {}
  } variables;
  DebugCapture capture;
  // Calls AnswerStandIn directly with an object made up here, so neither the dispatcher nor the
  // chain takes part.
  const auto answer = [&](const char* method, const char* text) {
    SimpleScript::Call call;
    call.object = "Probe";
    call.method = method;
    call.line = 2;
    call.args.push_back(Arg(text));
    std::string result;
    ApiCall c{variables, call, result};
    const bool ok = AnswerStandIn(object, c);
    return std::make_pair(ok, result);
  };
  EXPECT_EQ(answer("log", "A1"), std::make_pair(true, std::string("[Line 2] Probe.log ok")));
  EXPECT_EQ(answer("log", "A2").second, "[Line 2] Probe.log ok");
  EXPECT_EQ(answer("count", "x").second, "[Line 2] Probe.count -> 0");
  EXPECT_EQ(answer("nothing", "x"), std::make_pair(false, std::string("[Line 2] Unknown Probe method: nothing")));
  const std::string log = capture.Text();
  const std::string line = "[Owner] Probe.log: ";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  // The second search starts one character past the first hit, so it finds only a repeat. "log"
  // was called twice with different arguments, A1 and A2, and must still appear once: the method
  // counts, not its arguments.
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
  EXPECT_NE(log.find("[Owner] Probe.count: "), std::string::npos);
}

// Without the bridge library the bridge's own methods say what they did;
// the script goes on.
TEST_F(Frame, Live2DBridgeMethodsAnswerWithoutTheLibrary) {
  struct Case {
    const char* method;
    std::vector<ScriptArg> args;
    const char* expected;
  };
  // The rows share the bridge's state and run in order. A failed action is reported in the text
  // while the call itself succeeds; too few arguments for loadModel and an unknown method are the
  // two refusals.
  const Case cases[] = {
      {"init", {}, "[Line 4] Live2D.init failed"},
      {"attach", {Arg("3")}, "[Line 4] Live2D.attach failed"},
      {"attach", {Arg("-1")}, "[Line 4] Live2D.attach failed"},
      {"detach", {}, "[Line 4] Live2D.detach ok"},
      {"detachModel", {Arg("hana")}, "[Line 4] Live2D.detachModel failed"},
      {"preload", {Arg("../outside")}, "[Line 4] Live2D.preload ok"},
      {"setMotionSoundMode", {Arg("2")}, "[Line 4] Live2D.setMotionSoundMode ok"},
      {"shutdown", {}, "[Line 4] Live2D.shutdown ok"},
      {"loadModel", {Arg("hana"), Arg("models")}, "[Line 4] Live2D.loadModel requires (name, dir, fileName)"},
      {"loadModel", {Arg("hana"), Arg("models"), Arg("hana.json")}, "[Line 4] Live2D.loadModel failed"},
      {"removeModel", {Arg("hana")}, "[Line 4] Live2D.removeModel failed"},
      {"setVisible", {Arg("hana"), Arg("0.5")}, "[Line 4] Live2D.setVisible failed"},
      {"addFrameSync", {Arg("hana"), Arg("30"), Arg("smile")}, "[Line 4] Live2D.addFrameSync ok"},
      {"addVoiceSync", {Arg("hana"), Arg("30")}, "[Line 4] Live2D.addVoiceSync failed"},
      {"clearSync", {}, "[Line 4] Live2D.clearSync ok"},
      {"jump", {}, "[Line 4] Unknown Live2D method: jump"},
  };
  for (const Case& c : cases) {
    const bool ok = Call("Live2D", c.method, c.args, 4);
    // Works out the expected bool from the text: " ok" anywhere or "failed" at the end means true.
    // "requires (name, dir, fileName)" and "Unknown Live2D method: jump" have neither, so they
    // expect false.
    EXPECT_EQ(ok, std::string_view(c.expected).find(" ok") != std::string_view::npos ||
                      std::string_view(c.expected).ends_with("failed"))
        << c.method;
    EXPECT_EQ(m_result, c.expected);
  }
  Live2DClearSync("");
  // The mode set to 2 by its row is kept without the library and also outlasts the shutdown row
  // after it. It is then set to 1 so that later tests do not inherit the 2.
  EXPECT_EQ(Live2DGetMotionSoundMode(), 2);
  Live2DSetMotionSoundMode(1);
}

TEST_F(Frame, FxMethodsCheckTheirArgumentCounts) {
  // Five arguments where arc needs six, with the optional ones shown in square brackets in the
  // usage text. The count is checked before anything is drawn, and a call with enough arguments
  // answers ok.
  EXPECT_FALSE(Call("FX", "arc", {Arg("a"), Arg("100"), Arg("100"), Arg("50"), Arg("0")}, 3));
  EXPECT_EQ(m_result,
            "[Line 3] FX.arc requires (id, cx, cy, radius, startDeg, endDeg[, thickness, color, softness, taper])");
  EXPECT_FALSE(Call("FX", "anim", {}, 3));
  EXPECT_EQ(m_result, "[Line 3] FX.anim requires (id[, fadeInMs, holdMs, fadeOutMs, easing])");
  EXPECT_TRUE(Call("FX", "circle", {Arg("c"), Arg("640"), Arg("360"), Arg("100")}, 3));
  EXPECT_EQ(m_result, "[Line 3] FX.circle ok");  // whether or not a shape could be drawn
  EXPECT_TRUE(Call("FX", "clearAll", {}, 3));
  EXPECT_EQ(m_result, "[Line 3] FX.clearAll ok");
  EXPECT_FALSE(Call("FX", "xyz", {}, 3));
  EXPECT_EQ(m_result, "[Line 3] FX: unknown method xyz");
  EXPECT_FALSE(Call("FX", "image", {Arg("i"), Arg("pic"), Arg("0")}, 3));
  EXPECT_EQ(m_result, "[Line 3] FX.image requires (id, path, x, y[, w, h])");
  EXPECT_TRUE(Call("FX", "image", {Arg("i"), Arg("missing"), Arg("0"), Arg("0")}, 3));
  EXPECT_EQ(m_result, "[Line 3] FX.image ok");  // whether or not the picture loads
  EXPECT_FALSE(Call("FX", "text", {Arg("t"), Arg("AB"), Arg("0")}, 3));
  EXPECT_EQ(m_result, "[Line 3] FX.text requires (id, text, cx, cy[, height, thickness, color, softness, slant])");
  EXPECT_TRUE(Call("FX", "text", {Arg("t"), Arg("AB"), Arg("640"), Arg("360")}, 3));
  EXPECT_EQ(m_result, "[Line 3] FX.text ok");
}

// ---- argument conversions ----

struct IntCase {
  const char* text;
  int expected;
};

// The fallback is -1, and no row expects -1 as a number really read. Leading blanks and a sign are
// accepted and reading stops at the first other character, so "0x10" gives 0. A value past either
// 32-bit limit gives the fallback instead of being cut to the limit: 2147483647 is read,
// 2147483648 is not.
TEST(ArgConversion, ToIntReadsALeadingDecimalIn32Bits) {
  const IntCase cases[] = {{" 42abc", 42},       {"12px", 12},        {"abc", -1},       {"", -1},
                           {"99999999999", -1},  {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
                           {"2147483648", -1},   {"-2147483649", -1}, {"+7", 7},         {"\t-3", -3},
                           {"- 3", -1},          {"0x10", 0}};
  for (const IntCase& c : cases) {
    ScriptArg arg;
    arg.text = c.text;
    EXPECT_EQ(arg.ToInt(-1), c.expected) << "'" << c.text << "'";
  }
}

TEST(ArgConversion, ToDoubleAndToBool) {
  ScriptArg arg;
  // The fallback is 9. As with ToInt, trailing text is ignored, so "1.5e3x" gives 1500, and a
  // number too large for a double, 1e999, gives the fallback rather than infinity.
  for (auto [text, expected] : {std::pair<const char*, double>{"1.5e3x", 1500}, {" -0.25", -0.25}, {"abc", 9},
                                {"", 9}, {"1e999", 9}}) {
    arg.text = text;
    EXPECT_DOUBLE_EQ(arg.ToDouble(9), expected) << text;
  }
  struct BoolCase {
    const char* text;
    bool def;
    bool expected;
  };
  // Each recognised word or number is paired with the opposite default, so a result that merely
  // echoed the default would fail. Words ignore case and a number other than zero is true, -1
  // included. "maybe" appears with both defaults to show that unknown text returns whichever was
  // given.
  const BoolCase bools[] = {{"Yes", false, true},  {"ON", false, true},    {"true", false, true},
                            {"0", true, false},    {"2", false, true},     {"No", true, false},
                            {"off", true, false},  {"maybe", true, true},  {"maybe", false, false},
                            {"", true, true},      {"99999999999", true, true}, {"-1", false, true}};
  for (const BoolCase& c : bools) {
    arg.text = c.text;
    EXPECT_EQ(arg.ToBool(c.def), c.expected) << c.text;
  }
}

TEST(ArgConversion, ToTextUnquotesAndResolvesEscapes) {
  struct TextCase {
    bool quoted;
    const char* text;
    const char* raw;
    const char* expected;
  };
  const TextCase cases[] = {
      {false, "'a\\tb'", "", "a\tb"},
      {true, "'a\\tb'", "", "'a\\tb'"},  // a quoted literal is unchanged
      {false, "  \"x\\\"y\\\\z\\n\"  ", "", "x\"y\\z\n"},
      {false, "\"a\\qb\"", "", "aqb"},     // unknown escape: the character is kept
      {false, "\"ab\\\"", "", "ab\\"},     // a backslash at the very end stays
      {false, "'x\"", "", "'x\""},         // quotes that do not match stay
      {false, "", "  raw  ", "raw"},       // raw when text is empty
      {false, "'", "", "'"},
  };
  for (const TextCase& c : cases) {
    ScriptArg arg;
    arg.quoted = c.quoted;
    arg.text = c.text;
    arg.raw = c.raw;
    EXPECT_EQ(arg.ToText(), c.expected) << c.text;
  }
}

TEST(ArgConversion, ToColor) {
  ScriptArg arg;
  // Six digits get a full alpha, so "#FF8000" becomes FFFF8000; eight digits carry their own alpha
  // in front, and the # may be left out. Empty text, five digits or a letter outside A to F give
  // the fallback, 7.
  for (auto [text, expected] : {std::pair<const char*, std::uint32_t>{"#FF8000", 0xFFFF8000u}, {"80ff8000", 0x80FF8000u},
                                {"", 7u}, {"#12345", 7u}, {"#GG0000", 7u}}) {
    arg.text = text;
    EXPECT_EQ(arg.ToColor(7), expected) << text;
  }
}

}  // namespace
}  // namespace torvex::testing
