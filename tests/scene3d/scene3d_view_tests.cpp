// The Scene3D rows of the scene3d module on a view whose renderer is a
// stand-in: the answers of begin, attach, setActive and end in both script
// forms, the readiness and device-lost getters, and the per-frame draw's
// nothing-to-draw line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/bind/simple_script_call.h"
#include "runtime/scene3d/scene3d_module.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "tests/scene3d/fake_renderer3d.h"

namespace torvex {
namespace {

class NoVariables final : public ScriptVariableStore {
 public:
  void StoreInt(const std::string&, int) override {}
};

const ModuleObject& Scene3DObject() {
  for (const ModuleObject& o : kScene3DModule.objects) {
    if (o.name == "Scene3D") return o;
  }
  ADD_FAILURE() << "no Scene3D object";
  return kScene3DModule.objects.front();
}

// The simple form: the row's answer text.
std::string Call(const std::string& method, const std::vector<std::string>& args = {}) {
  SimpleScript::Call call;
  call.object = "Scene3D";
  call.method = method;
  for (const std::string& a : args) call.args.push_back(ScriptArg{false, a, a});
  std::string result;
  NoVariables variables;
  ApiCall c{variables, call, result};
  for (const ApiMethod& m : Scene3DObject().methods) {
    if (m.name == method) {
      m.fn(c);
      const std::string prefix = "[Line 0] ";
      return result.starts_with(prefix) ? result.substr(prefix.size()) : result;
    }
  }
  return "no row";
}

// The full-language form: the query row's number.
double Query(const std::string& method, const std::vector<double>& args = {}) {
  std::vector<ModuleQueryArg> values;
  for (double v : args) values.push_back(ModuleQueryArg{v, static_cast<std::int32_t>(v), false, {}});
  const ModuleQuery q{"Scene3D", method, values};
  for (const ModuleQueryRow& row : Scene3DObject().queries) {
    if (row.method == method) {
      const auto answer = row.fn(q);
      return answer ? answer->number : -1000;
    }
  }
  return -2000;
}

class Scene3DViewRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_view.active = false;
    m_view.renderer = &m_fake;
    m_view.deviceLost = false;
  }
  void TearDown() override {
    m_view.End();
    m_view.renderer = &m_view.ownRenderer;
  }
  Scene3DView& m_view = GetScene3DView();
  test::FakeRenderer3D m_fake;
};

TEST_F(Scene3DViewRowsTest, AnswersFollowWhetherTheRendererStarts) {
  EXPECT_EQ(Call("begin"), "Scene3D.begin unavailable");
  EXPECT_EQ(Query("begin", {320, 180}), 0);
  EXPECT_FALSE(m_view.active) << "a failed begin does not activate";
  EXPECT_EQ(Call("attach", {"3"}), "Scene3D.attach failed");
  EXPECT_EQ(Query("attach", {3}), 0);
  EXPECT_EQ(Query("isReady"), 0);

  m_fake.initializeSucceeds = true;
  EXPECT_EQ(Call("begin", {"0", "0"}), "Scene3D.begin ok");
  EXPECT_EQ(m_fake.width, 1280);
  EXPECT_EQ(m_fake.height, 720);
  EXPECT_EQ(Query("begin", {10000, 300}), 1);
  EXPECT_EQ(m_fake.width, 8192);
  EXPECT_EQ(m_fake.height, 300);
  EXPECT_EQ(Query("isReady"), 1);
  EXPECT_EQ(Call("attach", {"20"}), "Scene3D.attach failed");
  EXPECT_EQ(Call("attach", {"-1"}), "Scene3D.attach failed");
  EXPECT_EQ(Call("attach", {"5"}), "Scene3D.attach ok");
  EXPECT_EQ(m_view.layerIndex, 5);
  EXPECT_EQ(Call("setActive", {"0"}), "Scene3D.setActive ok");
  EXPECT_FALSE(m_view.active);
  EXPECT_EQ(Call("setActive"), "Scene3D.setActive ok");
  EXPECT_TRUE(m_view.active);
  EXPECT_EQ(Call("end"), "Scene3D.end ok");
  EXPECT_FALSE(m_view.active);
  EXPECT_EQ(m_view.layerIndex, -1);
  EXPECT_EQ(Query("isReady"), 1) << "the target outlives the end";
}

TEST_F(Scene3DViewRowsTest, DeviceLostIsAnsweredOnceAndDrawCountIsTheViews) {
  m_view.deviceLost = true;
  EXPECT_EQ(Query("takeDeviceLost"), 1);
  EXPECT_EQ(Query("takeDeviceLost"), 0);
  m_view.drawCount = 7;
  EXPECT_EQ(Query("drawCount"), 7);
  m_view.drawCount = 0;
}

TEST_F(Scene3DViewRowsTest, NothingToDrawIsWrittenOncePerProcess) {
  m_fake.initializeSucceeds = true;
  DebugCapture capture;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(m_view.Begin(64, 64));
    m_view.DrawFrame();
    m_view.DrawFrame();
    m_view.End();
  }
  const std::string text = capture.Text();
  const std::string line = "[3D] 置いてある物が 0 件（描くものが無い）";
  const std::size_t first = text.find(line);
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(text.find(line, first + 1), std::string::npos);
}

}  // namespace
}  // namespace torvex
