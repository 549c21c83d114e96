// The 3D action mode's Scene3D methods as scripts reach them: every method
// through the system-script dispatcher with its answer text and through
// the full language, none of them answering as a stand-in; the values a
// few of them keep or bound; and the answer to a method that does not
// exist.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/bind/api_call.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "runtime/script/system_script_engine.h"
#include "script/system/system_script_test_util.h"
#include "tests/scene3d/fake_renderer3d.h"

namespace torvex::testing {
namespace {

// A table of method names and arguments is run twice per row, once as a hand-built call given to
// the dispatcher and once as source text in the full language, and the answers and the debug log
// are checked. A second test reads the camera, the player and the terrain back from the shared
// host after such calls. Host and view outlive a test, so SetUp resets the host and installs the
// fake renderer, and TearDown clears both before the base class takes the engine down.
class Scene3DActionTableTest : public ScriptGameTest {
 protected:
  void SetUp() override {
    ScriptGameTest::SetUp();
    m_fake.ready = m_fake.meshesSucceed = true;
    GetScene3DView().renderer = &m_fake;
    GetScene3DActionHost().Reset();
  }
  void TearDown() override {
    GetScene3DActionHost().Reset();
    GetScene3DView().ClearItems();
    GetScene3DView().meshData.clear();
    GetScene3DView().renderer = &GetScene3DView().ownRenderer;
    ScriptGameTest::TearDown();
  }
  // The dispatcher's answer (or error) text without the line prefix.
  std::string Dispatch(const std::string& method, const std::vector<std::string>& args = {}) {
    SimpleScript::Call call;
    call.object = "Scene3D";
    call.method = method;
    call.line = 1;
    for (const std::string& a : args) call.args.push_back(ScriptArg{false, a, a});
    std::string result;
    SystemScriptEngine::DispatchApiCall(*m_engine, call, result);
    const std::string prefix = "[Line 1] ";
    // The prefix matches call.line = 1 set above, so the two must change together; an answer
    // without it is returned whole.
    return result.starts_with(prefix) ? result.substr(prefix.size()) : result;
  }
  // Runs one full-language statement; the engine's output (errors).
  std::string Full(const std::string& statement) {
    std::string output;
    m_engine->ExecuteString("// @torvex\n" + statement + "\n", output);
    return output;
  }

  test::FakeRenderer3D m_fake;
};

struct TableRow {
  // String arguments carry their own quotes, so that a row can be pasted into source text as it
  // stands.
  const char* method;
  std::vector<std::string> args;  // the simple form's; the full language gets the same, unquoted numbers
};

// Every method of the action group, with arguments that reach its work.
const TableRow kActionRows[] = {
    {"actionReset", {}},
    {"setCameraMode", {"1", "0", "0", "0", "200"}},
    {"setLookSensitivity", {"0.01", "1"}},
    {"setPlayerStart", {"1", "0", "2", "90"}},
    {"setPlayerParams", {"0", "0", "-1", "0", "4"}},
    {"setPlayerStats", {"50", "80"}},
    {"setWeapon", {"2", "30", "0.2", "1", "1", "12"}},
    {"setPlayerModel", {"0", "0"}},
    {"setHud", {"1", "1"}},
    {"setHudText", {"\"k\"", "\"hi\"", "4", "4"}},
    {"pushActionEvent", {"\"door\"", "0"}},
    {"setClearedEvent", {"1", "0"}},
    {"setActorGroup", {"1", "3"}},
    {"buildNavGrid", {"0", "-2", "-2", "2", "2"}},
    {"createTerrainNoise", {"4"}},
    {"createTerrainFromImage", {"\"missing.png\""}},
    {"addStreamedModel", {"\"far.glb\"", "500", "0", "500"}},
    {"removeBody", {"99"}},
    {"setGravity", {"0", "-9.81", "0"}},
    {"setWeaponImpulse", {"6"}},
    {"impulseRagdoll", {"1", "0", "5", "0"}},
    {"applyImpulse", {"1", "0", "1", "0"}},
    {"setBodyVisual", {"1", "0", "0"}},
    {"setBodyVelocity", {"1", "0", "0", "0"}},
    {"setBodyPosition", {"1", "0", "3", "0"}},
    {"addBody", {"7", "0", "3", "0"}},
    {"addJoint", {"0", "1", "0"}},
    {"removeRagdoll", {"1"}},
    {"addRagdoll", {"1"}},
    {"addStaticItem", {"99"}},
    {"addStaticBox", {"0", "-0.5", "0", "10", "1", "10"}},
    {"addModelCollider", {"99"}},
    {"addActor", {"\"enemy\"", "\"goblin\"", "1", "0", "1"}},
    {"setActorParams", {"1", "5"}},
    {"setActorEvent", {"1", "\"boss\""}},
    {"setActorPickup", {"1", "10"}},
    {"setActorVisual", {"1", "0", "0"}},
    {"setActorActive", {"1", "1"}},
    {"setActorPosition", {"1", "1", "0", "1"}},
    {"runAction", {"1"}},
};

// Takes off one pair of quotes: "k" in quotes becomes k, while 4 and a lone quote stay as they
// are. Only the first character is tested, so a row must close the quotes it opens.
std::string Unquoted(const std::string& arg) {
  return arg.size() >= 2 && arg.front() == '"' ? arg.substr(1, arg.size() - 2) : arg;
}

TEST_F(Scene3DActionTableTest, EveryMethodAnswersInBothFormsWithoutAStandIn) {
  ForgetLoggedStandInCalls();
  DebugCapture capture;
  // The rows share one world and run in table order, both forms of a row before the next, so what
  // a row adds or removes is there for the rows after it.
  for (const TableRow& row : kActionRows) {
    std::vector<std::string> simple;
    std::string full = std::string("Scene3D.") + row.method + "(";
    for (std::size_t i = 0; i < row.args.size(); ++i) {
      simple.push_back(Unquoted(row.args[i]));
      full += (i > 0 ? ", " : "") + row.args[i];
    }
    const std::string answer = Dispatch(row.method, simple);
    // runAction answers with how the run ended, which is not fixed here, so just the start of the
    // text is compared.
    if (std::string(row.method) == "runAction") {
      EXPECT_TRUE(answer.starts_with("Scene3D.runAction -> ")) << answer;
    } else {
      // "ok" tells that the method was reached, not that it found its object: removeBody of 99 and
      // the missing image file answer the same.
      EXPECT_EQ(answer, std::string("Scene3D.") + row.method + " ok");
    }
    // Assigning the result also checks that the call can stand as an expression; empty output
    // means no error.
    EXPECT_EQ(Full("var v = " + full + ");"), "") << full;
  }
  const std::string log = capture.Text();
  // The searched word means "not implemented".
  EXPECT_EQ(log.find("未実装"), std::string::npos) << log;
  EXPECT_EQ(log.find("[Scene3D] Scene3D."), std::string::npos) << log;

  EXPECT_EQ(Dispatch("x"), "Unknown Scene3D method: x");
  EXPECT_NE(Full("Scene3D.x(1);").find("Unknown Scene3D method: x"), std::string::npos);
}

TEST_F(Scene3DActionTableTest, RowsKeepOrBoundTheirValues) {
  vk3d::ActionCameraRig3D& rig = GetScene3DActionHost().world.camera;
  // A copy, since rig refers to the live camera and would otherwise be compared with itself.
  const vk3d::ActionCameraRig3D before = rig;
  // The three zeros keep the heights and the distance as they were, while the field of view of 200
  // is cut to 150.
  Dispatch("setCameraMode", {"1", "0", "0", "0", "200"});
  EXPECT_TRUE(rig.thirdPerson);
  EXPECT_EQ((std::vector<float>{rig.eyeHeight, rig.distance, rig.targetHeight, rig.fieldOfViewDegrees}),
            (std::vector<float>{before.eyeHeight, before.distance, before.targetHeight, 150}));

  const vk3d::CharacterMover3D& player = GetScene3DActionHost().world.player;
  // Either sign gives -4: gravity is stored pointing down whatever the script passes.
  for (const char* g : {"4", "-4"}) {
    Full(std::string("Scene3D.setPlayerParams(0, 0, -1, 0, ") + g + ");");
    EXPECT_EQ(player.gravity, -4) << g;
  }
  // Relies on the -4 left by the loop above.
  Full("Scene3D.setPlayerParams(0, 0, -1, 0, 0);");
  EXPECT_EQ(player.gravity, -4) << "0 keeps the gravity";

  EXPECT_EQ(Dispatch("createTerrainNoise", {"4"}), "Scene3D.createTerrainNoise ok");
  ASSERT_NE(GetScene3DActionHost().terrain, nullptr);
  // The call passes just the 4; the grid still comes out 65 points each way.
  EXPECT_EQ((std::vector<int>{GetScene3DActionHost().terrain->desc().gridWidth,
                              GetScene3DActionHost().terrain->desc().gridDepth}),
            (std::vector<int>{65, 65}));
}

}  // namespace
}  // namespace torvex::testing
