// A probe module joined to the engine as the composition root joins one: its
// object answers both script languages (a dispatcher row and an engine-query
// row), its command runs in a scenario, and its frame step is handed a real
// frame time in the normal tick and inside a click wait.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/api/api_message_text.h"
#include "runtime/bind/subsystem_module.h"
#include "runtime/app/subsystem_list.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/scenario/novel_text.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/scenario/simple_script_parse.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/message_window.h"
#include "script/system/system_script_test_util.h"

namespace torvex {
namespace {

// What the probe module keeps between calls.
struct ProbeState {
  std::string command_text;
  std::vector<double> step_seconds;
};
ProbeState probe_state;

bool ProbeX(ApiCall& c) {
  c.StoreInt("probe.x", c.Int(0, 0) * 2);
  return c.Ok("Probe.x -> " + std::to_string(c.Int(0, 0) * 2));
}

std::optional<BuiltinValue> ProbeQueryX(const ModuleQuery& q) { return BuiltinValue::Number(q.Num(0) * 3); }
// Answers only a text argument; a number goes on to the dispatcher row.
std::optional<BuiltinValue> ProbeQueryName(const ModuleQuery& q) {
  if (!q.args[0].isString) return std::nullopt;
  return BuiltinValue::Text("name:" + q.Text(0));
}

bool ProbeCommand(ModuleCommand& c) {
  probe_state.command_text = c.Text(0);
  return c.Reply(true, "probe_cmd ok: " + c.Text(0));
}

void ProbeStep(const FrameTime& time) { probe_state.step_seconds.push_back(time.seconds); }

constexpr ApiMethod kProbeMethods[] = {{"x", &ProbeX}};
constexpr ApiStandInMethod kProbeStandInMethods[] = {{"later", " -> 0"}};
constexpr ApiStandInObject kProbeStandIn = {"Probe", "Probe", kProbeStandInMethods};
constexpr ModuleQueryRow kProbeQueries[] = {
    {"x", &ProbeQueryX, QueryGuard::Exactly, 1},
    {"name", &ProbeQueryName, QueryGuard::Exactly, 1},
};
constexpr ModuleObject kProbeObjects[] = {{"Probe", kProbeMethods, kProbeQueries, &kProbeStandIn}};
constexpr ModuleCommandRow kProbeCommands[] = {{"probe_cmd", &ProbeCommand}};
constexpr ModuleFrameStep kProbeSteps[] = {{FrameStage::kAnimators, "ProbeStep", &ProbeStep, true}};
constexpr SubsystemModule kProbeModule = {"probe", kProbeObjects, kProbeCommands, kProbeSteps};

class ProbeModuleTest : public testing::ScriptGameTest {
 protected:
  // The program's modules with the probe after them.
  void SetUp() override {
    ScriptGameTest::SetUp();
    const auto program = TorvexSubsystemModules().modules();
    m_list.assign(program.begin(), program.end());
    m_list.push_back(&kProbeModule);
    m_modules = SubsystemModules(m_list);
    m_engine->SetModules(&m_modules);
  }
  void TearDown() override {
    m_engine->SetModules(nullptr);
    ScriptGameTest::TearDown();
  }
  std::vector<const SubsystemModule*> m_list;
  SubsystemModules m_modules;
};

TEST_F(ProbeModuleTest, ObjectAnswersBothScriptLanguages) {
  std::string result;
  // The simple form reaches the dispatcher row.
  EXPECT_TRUE(m_engine->ExecuteString("Probe.x(4)", result)) << result;
  EXPECT_EQ(m_engine->GetVarInt("probe.x"), 8);
  // The full language: the query row answers inside the expression; a row
  // that declines and a call no query row takes go on to the dispatcher.
  EXPECT_TRUE(m_engine->ExecuteString(
      "// @torvex\nvar v = Probe.x(5);\nvar n = Probe.name(\"a\");\nDebug.take(v, n);\nProbe.x(6, 0);\n", result))
      << result;
  ASSERT_EQ(m_calls.size(), 1u);
  EXPECT_EQ(m_calls[0], "take(15|name:a)");
  EXPECT_EQ(m_engine->GetVarInt("probe.x"), 12);
  // Methods without a row: the stand-in's, then the unknown-method text.
  EXPECT_TRUE(m_engine->ExecuteString("Probe.later()", result));
  EXPECT_FALSE(m_engine->ExecuteString("Probe.none()", result));
  EXPECT_EQ(result, "[Line 1] Unknown Probe method: none");
  // Without the module the name is unknown again.
  m_engine->SetModules(nullptr);
  EXPECT_FALSE(m_engine->ExecuteString("Probe.x(4)", result));
  EXPECT_EQ(result, "[Line 1] Unknown object: Probe");
}

TEST_F(ProbeModuleTest, CommandRunsInAScenarioAndIsReserved) {
  SimpleScript::ParseResult parsed = SimpleScript::Parse("probe_cmd hello");
  ASSERT_EQ(parsed.calls.size(), 1u);
  std::string result;
  EXPECT_TRUE(m_scenario->HandleCommand(parsed.calls[0], result));
  EXPECT_EQ(result, "[Line 1] probe_cmd ok: hello");
  EXPECT_EQ(probe_state.command_text, "hello");
  EXPECT_TRUE(IsBuiltinCommandName("probe_cmd"));
  m_engine->SetModules(nullptr);
  EXPECT_FALSE(IsBuiltinCommandName("probe_cmd"));
  EXPECT_FALSE(m_scenario->HandleCommand(parsed.calls[0], result));
}

// The reserved command names are the names of the command tables and of the
// modules (the 2D game family's among them), and no others.
TEST_F(ProbeModuleTest, ReservedCommandNamesAreTheTablesAndTheModules) {
  using Family = std::span<const ScenarioCommandEntry> (*)();
  const Family families[] = {&FlowCommands,  &VariableCommands, &MessageCommands, &ChoiceCommands,  &DisplayCommands,
                             &WindowCommands, &ModeCommands,    &GalleryCommands, &EffectCommands,  &BattleFxCommands,
                             &EmoteCommands, &SoundCommands,    &MotionCommands,  &MovieCommands,   &Live2DCommands,
                             &ModelCommands, &SimCommands,      &HandoverCommands, &PendingCommands};
  std::size_t names = 0;
  for (Family family : families) {
    for (const ScenarioCommandEntry& entry : family()) {
      EXPECT_TRUE(IsInBuiltinCommandNames(entry.name)) << entry.name;
      ++names;
    }
  }
  EXPECT_GT(names, 300u);
  for (const char* name : {"end", "exit", "g2d_run", "rpg_battle", "tac_get", "probe_cmd"}) {
    EXPECT_TRUE(IsInBuiltinCommandNames(name)) << name;
  }
  for (const char* name : {"Bg", "probe", "g2d_", "sim_", "nosuchcommand", ""}) {
    EXPECT_FALSE(IsInBuiltinCommandNames(name)) << name;
  }
}

// The frame step under a virtual clock: the normal tick's time, then inside
// a click wait (frames drawn by the keep-alive) the time since its last run,
// where a plain keep-alive caller is handed 0.
class ProbeFrameStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
    m_window = CreatePlatformWindow(WindowCreateInfo{"probe", 320, 240, true}, {});
    ASSERT_NE(m_window, nullptr);
    while (PumpPendingMessages() > 0) {
    }
    ClearQuit();
    ClearQuitRequest();
    CompleteMessageText();
    SetMessageWindowVisible(true);
    SetRunMode("debug");
    // The wait's frames are drawn by the keep-alive: the loop is not ticking
    // and the window is shown.
    SetMainLoopTicking(false);
    KeepAliveProbes probes;
    probes.window_state = [](bool* exists, bool* visible, bool* minimised) {
      *exists = true;
      *visible = true;
      *minimised = false;
    };
    SetKeepAliveProbes(probes);
    m_clock = std::make_unique<ManualClock>();
    SetScenarioWaitPassHookForTesting([this] {
      ++m_passes;
      m_clock->AdvanceMs(5);
      if (m_passes == 40) {
        for (bool down : {true, false}) {
          InputEvent e;
          e.kind = down ? InputKind::kMouseDown : InputKind::kMouseUp;
          e.button = MouseButton::kLeft;
          e.x = 10;
          e.y = 10;
          InjectInputEvent(e);
        }
      }
      if (m_passes == 1000) RequestQuit();  // a wait the click did not end fails, not hangs
    });
    probe_state.step_seconds.clear();
  }
  void TearDown() override {
    FrameTickCallers::Clear();
    SetKeepAliveProbes({});
    SetScenarioWaitPassHookForTesting(nullptr);
    m_clock.reset();
    ClearQuit();
    ClearQuitRequest();
    ResetRunModeForTests();
    m_window.reset();
    while (PumpPendingMessages() > 0) {
    }
  }
  std::unique_ptr<PlatformWindow> m_window;
  std::unique_ptr<ManualClock> m_clock;
  int m_passes = 0;
};

TEST_F(ProbeFrameStepTest, StepSeesTheRealTimeInTheTickAndInsideAClickWait) {
  for (const ModuleFrameStep& step : kProbeModule.frameSteps) {
    FrameTickCallers::AddStep(step.stage, std::string(step.name), step.fn, step.inWaits);
  }
  std::vector<double> plain;
  FrameTickCallers::Add(FrameStage::kKeepAliveUpkeep, "plain", [&plain](const FrameTime& t) { plain.push_back(t.seconds); });

  m_clock->AdvanceMs(16);
  FrameTick(0.016);
  ASSERT_EQ(probe_state.step_seconds.size(), 1u);
  EXPECT_DOUBLE_EQ(probe_state.step_seconds[0], 0.016);

  const std::uint64_t wait_start = NowUs();
  ScenarioClickWait();
  const std::uint64_t waited = NowUs() - wait_start;
  ASSERT_FALSE(IsQuitRequested()) << "the click ends the wait";
  ASSERT_GE(waited, 150000u) << "the click comes after 40 passes of 5 ms";
  ASSERT_GT(probe_state.step_seconds.size(), 3u) << "the step runs in the wait's frames";
  ASSERT_FALSE(plain.empty());
  for (double seconds : plain) EXPECT_EQ(seconds, 0.0) << "a keep-alive frame carries no time";
  double in_wait = 0.0;
  for (std::size_t i = 1; i < probe_state.step_seconds.size(); ++i) {
    EXPECT_GT(probe_state.step_seconds[i], 0.0) << "frame " << i;
    EXPECT_LE(probe_state.step_seconds[i], 0.1);
    in_wait += probe_state.step_seconds[i];
  }
  // The wait's frames together cover the time waited, less the stretch
  // after its last frame.
  EXPECT_GT(in_wait, static_cast<double>(waited) / 1e6 - 0.03);
  EXPECT_LE(in_wait, static_cast<double>(waited) / 1e6 + 1e-9);

  // The tick after the wait is handed the time since the step's last run.
  const std::size_t before = probe_state.step_seconds.size();
  m_clock->AdvanceMs(7);
  FrameTick(0.05);
  ASSERT_EQ(probe_state.step_seconds.size(), before + 1);
  EXPECT_GE(probe_state.step_seconds.back(), 0.007);
  EXPECT_LT(probe_state.step_seconds.back(), 0.05);
  // Then the frame's own time again.
  m_clock->AdvanceMs(16);
  FrameTick(0.016);
  EXPECT_DOUBLE_EQ(probe_state.step_seconds.back(), 0.016);
}

}  // namespace
}  // namespace torvex
