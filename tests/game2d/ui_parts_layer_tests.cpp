// The UI parts layer: the window queue, choices and their answers, the back
// button, fades and wipes, the notice and gauges.
#include <gtest/gtest.h>

#include "tests/game2d/call_by_full_name.h"

#include <cmath>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/game2d/ui/ui_parts_layer.h"
#include "runtime/game2d/ui/ui_widgets.h"
#include "game2d/draw_services_fake.h"

namespace torvex {
namespace {

// Texts do not rasterise here, so nothing of the layer depends on a font.
using SoundOnlyServices = testing_fakes::FakeDrawServices;

class FixedValues final : public IGame2DUiValues {
 public:
  bool Value(const std::string& name, float* value) override {
    *value = 0;
    if (name != "hp") return false;
    *value = 30;
    return true;
  }
};

UiInputState Keys(std::uint32_t triggered) {
  UiInputState input;
  input.triggers = triggered;
  return input;
}

UiInputState Press(float x, float y, bool touch) {
  UiInputState input;
  input.pointerActive = input.pointerPressed = 1;
  input.pointerX = x;
  input.pointerY = y;
  input.touch = touch ? 1 : 0;
  return input;
}

class UiPartsLayerTest : public ::testing::Test {
 protected:
  UiPartsLayerTest() : context(&place) { context.SetSize(1280, 720); }

  void Frame(const UiInputState& input = {}, float dt = 0.05f) {
    StepGame2DUiParts(&layer, dt, input, &context, 1280, 720, &events, &variables);
  }
  // Frames until the shown window is fully open (0.1 s).
  void Open() {
    Frame();
    Frame();
    Frame();
  }
  // Answers the shown window with `input` and lets it close.
  void Answer(const UiInputState& input) {
    Open();
    Frame(input);
    Frame();
    Frame();
    Frame();
  }
  std::vector<RpgDrawCommand> Drawn(IGame2DUiValues* values = nullptr) {
    context.ClearCommands();
    layer.Draw(&context, values);
    return context.Commands();
  }

  SoundOnlyServices services;
  IRpgDrawServices* place = &services;
  Game2DRpgDrawContext context;
  Game2DUiPartsLayer layer;
  GameState variables;
  std::vector<std::string> events;
};

TEST_F(UiPartsLayerTest, MessagesQueueAndEachWaitsForItsOwnConfirm) {
  for (int i = 0; i < 17; ++i) EXPECT_TRUE(layer.Message("m" + std::to_string(i))) << i;
  EXPECT_FALSE(layer.Message("one too many"));
  EXPECT_FALSE(layer.Message(""));
  EXPECT_EQ(layer.QueuedCount(), 16u);
  EXPECT_TRUE(layer.IsMessageShowing());

  // Without a confirm nothing closes.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_TRUE(events.empty());
  Answer(Keys(kUiNavConfirm));
  EXPECT_EQ(events, std::vector<std::string>{"message:done"});
  EXPECT_EQ(layer.QueuedCount(), 15u);
  Answer(Keys(kUiNavCancel));
  Answer(Press(10, 10, false));
  EXPECT_EQ(events.size(), 3u);
  EXPECT_TRUE(layer.IsDialogBusy());
}

TEST_F(UiPartsLayerTest, MessageWindowRows) {
  struct Case {
    const char* text;
    float height;  // rows x 36 + 32 at size 24
  };
  const Case cases[] = {
      {"one", 140}, {"one\ntwo", 140}, {"a\\nb\\nc\\nd", 176}, {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10", 320}};
  for (const Case& c : cases) {
    layer.Reset();
    ASSERT_TRUE(layer.Message(c.text));
    Frame();
    float rect[4];
    layer.WindowRect(rect);
    EXPECT_FLOAT_EQ(rect[3], c.height) << c.text;
    EXPECT_FLOAT_EQ(rect[1], 720 - 16 - c.height) << c.text;
    EXPECT_FLOAT_EQ(rect[2], 1280 - 32) << c.text;
  }
}

TEST_F(UiPartsLayerTest, ChoicesBecomeEventsAndGameVariables) {
  ASSERT_TRUE(layer.Choose({"a", "b", "c"}, "q1"));
  Open();
  Frame(Keys(kUiNavDown));
  Frame(Keys(kUiNavDown));
  Frame(Keys(kUiNavConfirm));
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(events, std::vector<std::string>{"choose:q1"});
  EXPECT_EQ(variables.GetInteger("q1", -1), 3);
  EXPECT_EQ(services.sounds, (std::vector<std::string>{"cursor", "cursor", "decide"}));
  EXPECT_FALSE(layer.IsDialogBusy());

  ASSERT_TRUE(layer.Choose({"a", "b", "c"}, "q1"));
  Answer(Keys(kUiNavCancel));
  EXPECT_EQ(variables.GetInteger("q1", -1), 0);

  ASSERT_TRUE(layer.Choose({"yes", "no"}, ""));
  Answer(Keys(kUiNavConfirm));
  EXPECT_EQ(events.back(), "choose");
  EXPECT_EQ(variables.Values().size(), 1u) << "an untagged choice writes no variable";

  // 64 choices show eight rows; 65 are refused, and so is none.
  std::vector<std::string> many(64, "x");
  EXPECT_TRUE(layer.Choose(many, "big"));
  Frame();
  float rect[4];
  layer.WindowRect(rect);
  EXPECT_FLOAT_EQ(rect[3], 8 * 36 + 32);
  many.push_back("x");
  EXPECT_FALSE(layer.Choose(many, "big"));
  EXPECT_FALSE(layer.Choose({}, "none"));
}

TEST_F(UiPartsLayerTest, BackButtonAfterAFingerPress) {
  ASSERT_TRUE(layer.Choose({"a", "b"}, "q2"));
  Open();
  // A finger press outside the list arms the button; a mouse press disarms it.
  Frame(Press(5, 5, true));
  EXPECT_TRUE(layer.BackArmed());
  Frame(Press(5, 5, false));
  EXPECT_FALSE(layer.BackArmed());
  Frame(Press(5, 5, true));
  services.sounds.clear();
  // The button at size 24 on 1280 x 720: (1144, 656), 120 x 48.
  Frame(Press(1150, 660, true));
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(services.sounds, std::vector<std::string>{"cancel"});
  EXPECT_EQ(events, std::vector<std::string>{"choose:q2"});
  EXPECT_EQ(variables.GetInteger("q2", -1), 0);
}

TEST_F(UiPartsLayerTest, FadesAndWipes) {
  EXPECT_TRUE(layer.Fade(0, 0x000000, 0, true));
  EXPECT_FLOAT_EQ(layer.FadeCoverage(), 1);
  EXPECT_TRUE(events.empty());
  Frame();
  EXPECT_EQ(events, std::vector<std::string>{"fade:out"});
  EXPECT_TRUE(IsGame2DUiPartsBusy(layer)) << "the cover stays until uncovered";
  std::vector<RpgDrawCommand> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].colour, 0xFF000000u);
  EXPECT_EQ(drawn[0].layer, 43);

  // Uncovering from full: half done is half covered, and a new fade then
  // starts from there.
  EXPECT_TRUE(layer.Fade(0, 0x000000, 1000, false));
  Frame({}, 0.5f);
  EXPECT_FLOAT_EQ(layer.FadeCoverage(), 0.5f);
  EXPECT_TRUE(layer.Fade(0, 0x000000, 1000, true));
  Frame({}, 0.5f);
  EXPECT_FLOAT_EQ(layer.FadeCoverage(), 0.75f);
  Frame({}, 0.5f);
  EXPECT_EQ(events.back(), "fade:out");

  // wipe_left: covering at half time covers the right half, uncovering the left.
  struct Case {
    bool cover;
    float x;
  };
  for (const Case c : {Case{true, 640}, Case{false, 0}}) {
    layer.Reset();
    if (!c.cover) ASSERT_TRUE(layer.Fade(1, 0x102030, 0, true));
    ASSERT_TRUE(layer.Fade(1, 0x102030, 1000, c.cover));
    Frame({}, 0.5f);
    drawn = Drawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ((std::vector<float>{drawn[0].x, drawn[0].y, drawn[0].width, drawn[0].height}),
              (std::vector<float>{c.x, 0, 640, 720}))
        << c.cover;
    EXPECT_EQ(drawn[0].colour, 0xFF302010u);
  }

  EXPECT_FALSE(layer.Fade(5, 0, 100, true));
  EXPECT_FALSE(layer.Fade(0, 0, std::nanf(""), true));
  UiFadeKind kind = -1;
  EXPECT_TRUE(Game2DUiPartsLayer::ParseWipeKind(" Wipe_Down ", &kind));
  EXPECT_EQ(kind, 4);
  EXPECT_TRUE(Game2DUiPartsLayer::ParseWipeKind("", &kind));
  EXPECT_EQ(kind, 0);
  EXPECT_FALSE(Game2DUiPartsLayer::ParseWipeKind("wipe", &kind));
}

TEST_F(UiPartsLayerTest, NoticeCountsDownOnceOpenAndIgnoresInput) {
  EXPECT_FALSE(layer.Notice("", 1));
  ASSERT_TRUE(layer.Notice("saved", 0));
  Frame({}, 0.1f);  // fully open now; the time runs from here
  for (int i = 0; i < 19; ++i) Frame(Keys(kUiNavConfirm | kUiNavCancel), 0.1f);
  EXPECT_TRUE(layer.IsNoticeShowing()) << "1.9 s of 2 s";
  Frame(Press(640, 60, true), 0.1f);
  Frame({}, 0.1f);
  EXPECT_FALSE(layer.IsNoticeShowing());
}

TEST_F(UiPartsLayerTest, GaugesReplaceByNameAndDrawTheirShare) {
  std::string error;
  EXPECT_FALSE(layer.AddGauge(UiGauge{}, &error));
  EXPECT_EQ(error, "ゲージの名前が要ります");
  for (int i = 0; i < 32; ++i) {
    ASSERT_TRUE(layer.AddGauge(UiGauge{"g" + std::to_string(i), 0, 0, 0, 0, "hp", 100, 0, 0}, &error));
  }
  EXPECT_FALSE(layer.AddGauge(UiGauge{"g32", 0, 0, 10, 10, "hp", 100, 0, 0}, &error));
  EXPECT_EQ(error, "ゲージが多すぎます");
  // Under an existing name a 33rd gauge replaces that one.
  EXPECT_TRUE(layer.AddGauge(UiGauge{"g5", 10, 20, 104, 14, "hp", 60, 0xFF0000, 0x000080}, &error));
  EXPECT_EQ(layer.GaugeCount(), 32u);
  EXPECT_TRUE(layer.AddGauge(UiGauge{"g6", 0, 40, 50, 10, "hp", 0, 0xFF0000, 0x000080}, &error));  // max 0
  EXPECT_TRUE(layer.AddGauge(UiGauge{"g7", 0, 60, 50, 10, "gone", 10, 0xFF0000, 0x000080}, &error));

  FixedValues values;
  const std::vector<RpgDrawCommand> drawn = Drawn(&values);
  // g5: back, then half a bar (30 of 60) inside a 2-pixel inset; g6 and g7
  // only their backs. Zero-sized gauges draw nothing.
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0].colour, 0xD9800000u);
  EXPECT_EQ(drawn[0].layer, 40);
  EXPECT_EQ((std::vector<float>{drawn[1].x, drawn[1].y, drawn[1].width, drawn[1].height}),
            (std::vector<float>{12, 22, 50, 10}));
  EXPECT_EQ(drawn[1].colour, 0xFF0000FFu);
  EXPECT_EQ(drawn[2].y, 40);
  EXPECT_EQ(drawn[3].y, 60);

  EXPECT_TRUE(layer.RemoveGauge("g5"));
  EXPECT_FALSE(layer.RemoveGauge("g5"));
  layer.Reset();
  EXPECT_EQ(layer.GaugeCount(), 0u);
  EXPECT_FALSE(IsGame2DUiPartsBusy(layer));
}

// The host's own layer and UI context: answers reach the host's variables,
// and ending the game forgets every canvas and moves the generation on.
TEST(Game2DHostUiParts, StepStoresAnswersAndEndForgetsCanvases) {
  Game2DHost& host = Game2DHost::Instance();
  ASSERT_TRUE(host.Begin(640, 360, 60));
  Game2DRpgDrawContext& ui = host.UiDrawContext();
  const std::int32_t canvas = ui.CreateCanvas(8, 8);
  const std::int32_t generation = ui.Generation();

  ASSERT_TRUE(host.UiLayer().Choose({"a", "b"}, "host_q"));
  EXPECT_TRUE(host.IsUiBusy());
  std::vector<std::string> events;
  UiInputState idle, down, decide;
  down.triggers = kUiNavDown;
  decide.triggers = kUiNavConfirm;
  for (const UiInputState* input : {&idle, &idle, &idle, &down, &decide, &idle, &idle, &idle}) {
    host.StepUiParts(0.05f, *input, &events);
  }
  EXPECT_EQ(events, std::vector<std::string>{"choose:host_q"});
  EXPECT_EQ(host.GameVariables().GetInteger("host_q", -1), 2);
  EXPECT_EQ(ui.Width(), 640);
  host.GameVariables().Remove("host_q");

  ASSERT_TRUE(host.UiLayer().Message("left open"));
  host.End();
  EXPECT_EQ(ui.FindCanvas(canvas), nullptr);
  EXPECT_NE(ui.Generation(), generation);
  EXPECT_GT(ui.CreateCanvas(8, 8), canvas);
  EXPECT_FALSE(host.IsUiPartsBusy());
}

// The script rows reach the host's layer with their defaults and readers.
TEST(Game2DUiMethods, RowsDriveTheHostLayer) {
  Game2DUiPartsLayer& layer = Game2DHost::Instance().UiLayer();
  layer.Reset();
  using V = Game2DScriptBinding::Value;
  const auto call = [](const std::string& name, std::vector<V> args) {
    V out;
    EXPECT_TRUE(CallByFullName(name, args, out)) << name;
    return out.ToString();
  };
  EXPECT_EQ(call("Game2D.addGauge", {V::Text("hp"), V::Number(4), V::Number(8)}), "1");
  const UiGauge* gauge = layer.FindGauge("hp");
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ((std::vector<float>{gauge->x, gauge->y, gauge->width, gauge->height, gauge->max}),
            (std::vector<float>{4, 8, 200, 16, 100}));
  EXPECT_EQ(gauge->rgb, 0x40C040);
  EXPECT_EQ(call("Game2D.setGauge", {V::Text("hp"), V::Text("rgb"), V::Text("#FF0000")}), "1");
  EXPECT_EQ(gauge->rgb, 0xFF0000);
  EXPECT_EQ(call("Game2D.setGauge", {V::Text("hp"), V::Text("back"), V::Number(0x7FFFFFFF)}), "1");
  EXPECT_EQ(gauge->back, 0xFFFFFF);
  EXPECT_EQ(call("Game2D.setGauge", {V::Text("hp"), V::Text("w")}), "1");
  EXPECT_EQ(gauge->width, 200) << "a missing value keeps the setting";
  EXPECT_EQ(call("Game2D.setGauge", {V::Text("hp"), V::Text("colour"), V::Number(1)}), "0");
  EXPECT_EQ(call("Game2D.setGauge", {V::Text("mp"), V::Text("x"), V::Number(1)}), "0");
  EXPECT_EQ(call("Game2D.removeGauge", {V::Text("hp")}), "1");
  EXPECT_EQ(call("Game2D.removeGauge", {V::Text("hp")}), "0");

  EXPECT_EQ(call("Game2D.choose", {V::Text("a,,c"), V::Text("q1")}), "1");
  EXPECT_TRUE(layer.IsChoiceShowing());
  EXPECT_EQ(call("Game2D.choose", {V::Text(std::string(64, ','))}), "0") << "65 items";
  EXPECT_EQ(call("Game2D.message", {V::Text("")}), "0");
  EXPECT_EQ(call("Game2D.message", {V::Text("hello")}), "1");
  EXPECT_EQ(layer.QueuedCount(), 1u);
  EXPECT_EQ(call("Game2D.notice", {V::Text("saved")}), "1");
  EXPECT_TRUE(layer.IsNoticeShowing());

  EXPECT_EQ(call("Game2D.fade", {}), "1");
  EXPECT_FLOAT_EQ(layer.FadeCoverage(), 1) << "cover at once by default";
  EXPECT_EQ(call("Game2D.fade", {V::Text("false")}), "1");
  EXPECT_FLOAT_EQ(layer.FadeCoverage(), 0);
  EXPECT_EQ(call("Game2D.wipe", {V::Text(" WIPE_LEFT "), V::Number(1), V::Number(1000)}), "1");
  EXPECT_TRUE(layer.IsFadeRunning());
  EXPECT_EQ(call("Game2D.wipe", {V::Text("iris")}), "0");
  layer.Reset();
}

}  // namespace
}  // namespace torvex
