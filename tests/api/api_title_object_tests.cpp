// The title's labels (placement, one texture per distinct text and style,
// eviction of the 257th) and the Title rows for labels, clearing by prefix,
// the action table, hints and the ticker; the title's pointer input.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "runtime/screens/action_handlers.h"

#include "api_host_test_util.h"
#include "platform/debug_output.h"
#include "platform/pump.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/screen_object_host.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/user_config.h"
#include "runtime/render/render_core.h"
#include "runtime/screens/screen_definitions.h"

namespace torvex::testing {
namespace {

class TitleLabelTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    EnsureTestPump();  // text is drawn through the GUI application
  }
  void TearDown() override {
    ClearLabelTextureCache();
    ClearTitle();
    HostTest::TearDown();
  }
  static TitleLabel Label(const std::string& id, const std::string& text) {
    TitleLabel label;
    label.id = id;
    label.x = 100;
    label.y = 50;
    label.w = 64;
    label.h = 20;
    label.text = text;
    return label;
  }
};

TEST_F(TitleLabelTest, PlacedByScaleAndSharedByKey) {
  ASSERT_TRUE(TitleAddLabel(Label("a", "Start")));
  ASSERT_TRUE(TitleAddLabel(Label("b", "Start")));
  ASSERT_TRUE(TitleAddLabel(Label("c", "Start")));
  SetTitleFrontLayer("c", true);
  TitleLabel empty = Label("d", "");
  ASSERT_TRUE(TitleAddLabel(empty));
  EXPECT_FALSE(TitleAddLabel(Label("", "x")));
  std::vector<SystemUiSprite> back;
  AppendTitleLabelPass(false, 10.0f, 5.0f, 0.5f, &back);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].x, 10 + 50);
  EXPECT_EQ(back[0].y, 5 + 25);
  EXPECT_EQ(back[0].width, 32);
  EXPECT_EQ(back[0].height, 10);
  EXPECT_EQ(back[0].textureId, back[1].textureId);
  std::vector<SystemUiSprite> front;
  AppendTitleLabelPass(true, 0, 0, 1, &front);
  ASSERT_EQ(front.size(), 1u);
  EXPECT_EQ(front[0].textureId, back[0].textureId) << "front and back share the key";
  EXPECT_EQ(LabelTextureCacheSize(), 1u);
  EXPECT_EQ(m_sink.live.size(), 1u);
  // A second addLabel with the id rewrites the label.
  TitleLabel bold = Label("a", "Start");
  bold.bold = true;
  ASSERT_TRUE(TitleAddLabel(bold));
  EXPECT_EQ(GetTitleState().labels.size(), 4u);
  back.clear();
  AppendTitleLabelPass(false, 0, 0, 1, &back);
  EXPECT_NE(back[0].textureId, back[1].textureId);
  EXPECT_NE(TitleLabelCacheKey(bold), TitleLabelCacheKey(Label("a", "Start")));
}

TEST_F(TitleLabelTest, TheCacheEvictsATextureNoLabelShows) {
  ASSERT_TRUE(TitleAddLabel(Label("keep", "shown")));
  std::vector<SystemUiSprite> sprites;
  AppendTitleLabelPass(false, 0, 0, 1, &sprites);
  const std::int32_t shown = GetTitleState().labels[0].texture;
  // 256 more distinct texts through one label id: the cache stays at 256.
  for (int i = 0; i < 256; ++i) {
    ASSERT_TRUE(TitleAddLabel(Label("moving", "t" + std::to_string(i))));
    sprites.clear();
    AppendTitleLabelPass(false, 0, 0, 1, &sprites);
  }
  EXPECT_EQ(LabelTextureCacheSize(), 256u);
  EXPECT_EQ(GetTitleState().labels[0].texture, shown);
  EXPECT_TRUE(m_sink.live.count(shown)) << "the texture a label shows is never evicted";
  EXPECT_EQ(m_sink.live.size(), 256u);
  ClearLabelTextureCache();
  EXPECT_TRUE(m_sink.live.empty());
  EXPECT_EQ(GetTitleState().labels[0].texture, 0);
}

}  // namespace
}  // namespace torvex::testing

namespace torvex::testing {
namespace {

class TitleRowsTest : public HostTest {
 protected:
  void TearDown() override {
    ClearLabelTextureCache();
    ClearTitle();
    HostTest::TearDown();
  }
  void AddButton(const std::string& id) {
    TitleButtonSpec spec;
    spec.actionId = id;
    spec.normal = "b";
    ASSERT_TRUE(TitleAddButton(spec));
  }
  std::vector<std::string> ButtonIds() const {
    std::vector<std::string> ids;
    for (const TitleButtonSpec& b : GetTitleState().buttons) ids.push_back(b.actionId);
    return ids;
  }
};

TEST_F(TitleRowsTest, LabelArgumentsAndOutlines) {
  struct Case {
    std::vector<std::string> args;
    std::uint32_t outline_color;
    int outline_width;
    int align;
  } cases[] = {
      {{"a", "1", "2", "30", "20", "Hi", "18", "#FF0000", "1", "center", "#112233"}, 0xFF112233u, 1, 1},
      {{"a", "1", "2", "30", "20", "Hi", "18", "#FF0000", "1", "CENTER", "#00112233"}, 0, 0, 0},
      {{"a", "1", "2", "30", "20", "Hi", "18", "#FF0000", "1", "2", "#80112233", "9"}, 0x80112233u, 4, 2},
      {{"a", "1", "2", "30", "20", "Hi"}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<ScriptArg> args;
    for (const std::string& a : c.args) args.push_back(Arg(a));
    EXPECT_TRUE(Call("Title", "addLabel", args));
    EXPECT_EQ(m_result, "[Line 1] Title.addLabel ok");
    ASSERT_EQ(GetTitleState().labels.size(), 1u);
    const TitleLabel& label = GetTitleState().labels[0];
    EXPECT_EQ(label.outlineColor, c.outline_color) << c.args.size();
    EXPECT_EQ(label.outlineWidth, c.outline_width) << c.args.size();
    EXPECT_EQ(label.align, c.align) << c.args.size();
  }
  EXPECT_EQ(GetTitleState().labels[0].color, 0xFFFFFFFFu);
  EXPECT_TRUE(Call("Title", "addLabel", {Arg(""), Arg("0"), Arg("0"), Arg("1"), Arg("1"), Arg("x")}));
  EXPECT_EQ(GetTitleState().labels.size(), 1u);
  EXPECT_FALSE(Call("Title", "addLabel", {Arg("a")}));
  EXPECT_EQ(m_result, "[Line 1] Title.addLabel requires (id, x, y, w, h, text[, size, color, bold, align])");
  // Changing what a label shows drops its texture; the same text keeps it.
  GetTitleState().labels[0].texture = 77;
  EXPECT_TRUE(Call("Title", "setLabelText", {Arg("a"), Arg("Hi")}));
  EXPECT_EQ(GetTitleState().labels[0].texture, 77);
  EXPECT_TRUE(Call("Title", "setLabelText", {Arg("a"), Arg("Bye")}));
  EXPECT_EQ(GetTitleState().labels[0].texture, 0);
  EXPECT_TRUE(Call("Title", "setLabelOutline", {Arg("a"), Arg("#445566")}));
  EXPECT_EQ(GetTitleState().labels[0].outlineColor, 0xFF445566u);
  EXPECT_EQ(GetTitleState().labels[0].outlineWidth, 1);
  EXPECT_TRUE(Call("Title", "clearLabels"));
  EXPECT_TRUE(GetTitleState().labels.empty());
}

TEST_F(TitleRowsTest, ClearingAndEnablingByPrefix) {
  WritePng("b.png");
  for (const char* id : {"menu_start", "cfg_sound", "extra", "menu_load"}) AddButton(id);
  TitleLabel label;
  label.id = "extra";
  label.w = label.h = 10;
  label.text = "x";
  ASSERT_TRUE(TitleAddLabel(label));
  EXPECT_TRUE(Call("Title", "setButtonsEnabledExceptPrefixes", {Arg("menu_"), Arg("0")}));
  EXPECT_TRUE(GetTitleState().buttons[0].enabled);
  EXPECT_FALSE(GetTitleState().buttons[1].enabled);
  EXPECT_TRUE(Call("Title", "clearButtonsExceptPrefixes", {Arg("menu_|cfg_")}));
  EXPECT_EQ(ButtonIds(), (std::vector<std::string>{"menu_start", "cfg_sound", "menu_load"}));
  EXPECT_EQ(GetTitleState().textures.size(), 3u);
  EXPECT_TRUE(GetTitleState().labels.empty());
  EXPECT_TRUE(TitleHoldOffActive()) << "clearing holds the layout back";
  EXPECT_TRUE(Call("Title", "clearButtonsWithPrefix", {Arg("menu_")}));
  EXPECT_EQ(ButtonIds(), (std::vector<std::string>{"cfg_sound"}));
  EXPECT_TRUE(Call("Title", "clearButtonsWithPrefix", {Arg("")}));
  EXPECT_EQ(ButtonIds().size(), 1u);
  EXPECT_TRUE(Call("Title", "clearButtonsExceptPrefixes", {Arg("|")}));
  EXPECT_TRUE(ButtonIds().empty());
  EXPECT_FALSE(Call("Title", "clearButtonsWithPrefix"));
  EXPECT_EQ(m_result, "[Line 1] Title.clearButtonsWithPrefix requires 1 argument (prefix)");
}

// Adding a button again with its id moves it and changes its pictures; the
// layer a script brought it to stays, for drawing and for the pointer.
TEST_F(TitleRowsTest, AddingAButtonAgainKeepsItsLayer) {
  WritePng("b.png");
  AddButton("start");
  AddButton("other");
  SetTitleFrontLayer("start", true);
  GetTitleState().buttons[0].enabled = false;
  EXPECT_TRUE(Call("Title", "addButton",
                   {Arg("start"), Arg("40", false), Arg("30", false), Arg("b"), Arg(""), Arg(""), Arg("")}));
  ASSERT_EQ(ButtonIds(), (std::vector<std::string>{"start", "other"}));
  std::vector<SystemUiSprite> back, front;
  AppendTitleButtonPass(false, 0, 0, 1, &back);
  AppendTitleButtonPass(true, 0, 0, 1, &front);
  ASSERT_EQ(front.size(), 1u) << "the re-added button is drawn over the back layer";
  EXPECT_EQ(front[0].x, 40);
  EXPECT_EQ(front[0].y, 30);
  EXPECT_EQ(back.size(), 1u);
  EXPECT_FALSE(GetTitleState().buttons[0].enabled) << "and it stays disabled";
}

TEST_F(TitleRowsTest, RegisterHintsAndTicker) {
  EXPECT_TRUE(Call("Title", "register", {Arg(" start "), Arg(" Rec.go() ")}));
  EXPECT_EQ(m_result, "[Line 1] Title.register: start");
  EXPECT_EQ(m_engine->titleHandlers["start"], "Rec.go()");
  EXPECT_TRUE(Call("Title", "register", {Arg("start"), Arg("")}));
  EXPECT_EQ(m_engine->titleHandlers.count("start"), 1u);
  EXPECT_FALSE(Call("Title", "register", {Arg(" "), Arg("x")}));
  EXPECT_EQ(m_result, "[Line 1] Title.register requires non-empty actionId");

  EXPECT_TRUE(Call("Title", "setButtonHint", {Arg("start"), Arg("Begin")}));
  EXPECT_EQ(GetTitleState().hints["start"], "Begin");
  EXPECT_TRUE(Call("Title", "setButtonHint", {Arg("start")}));
  EXPECT_TRUE(GetTitleState().hints.empty());

  std::vector<double> runs;
  auto run = [&](const std::string&) { runs.push_back(m_now); };
  EXPECT_TRUE(Call("Title", "setTicker", {Arg("tick"), Arg("100")}));
  GetTitleState().showing = true;
  for (int i = 0; i < 60; ++i) {
    m_now += 10;
    TickTitleTicker(run);
  }
  EXPECT_EQ(runs, (std::vector<double>{1250, 1500}));
  EXPECT_TRUE(Call("Title", "setTicker", {Arg("tick"), Arg("0")}));
  m_now += 1000;
  TickTitleTicker(run);
  EXPECT_EQ(runs.size(), 2u);
  GetTitleState().showing = false;
}

}  // namespace
}  // namespace torvex::testing

namespace torvex::testing {
namespace {

class TitleInputTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    EnsureTestPump();
    WritePng("bg.png", 8, 8);
    WritePng("b.png", 100, 40);
    GetHostScreen().surroundings.hasMainWindow = [] { return true; };
    ASSERT_TRUE(Call("Title", "setBackground", {Arg("bg")}));
    ASSERT_TRUE(Call("Title", "addButton",
                     {Arg("start"), Arg("100"), Arg("100"), Arg("b"), Arg("b"), Arg("b"), Arg("")}));
    ASSERT_TRUE(Call("Title", "addButton", {Arg("off"), Arg("100"), Arg("200"), Arg("b"), Arg(""), Arg(""), Arg("")}));
    ASSERT_TRUE(Call("Title", "setButtonEnabled", {Arg("off"), Arg("0")}));
    ASSERT_TRUE(Call("Title", "setSounds", {Arg("se/hover"), Arg("se/click"), Arg("se/cancel")}));
    ASSERT_TRUE(Call("Title", "register", {Arg("start"), Arg("Debug.go();")}));
    ASSERT_TRUE(Call("Title", "show"));
  }
  void TearDown() override {
    ClearTitle();
    GetHostScreen().surroundings.hasMainWindow = nullptr;
    HostTest::TearDown();
  }
};

// A cancel action registered by the run that shows the title stays open
// after that run ends; one registered by a later run that has ended does
// not.
TEST_F(TitleInputTest, TheRunShowingTheTitleKeepsItsCancelActionOpen) {
  TitleHandlerScopes& scopes = GetTitleHandlerScopes();
  scopes.activeRuns = {7};
  EXPECT_TRUE(Call("Title", "register", {Arg("title.cancel"), Arg("Rec.cancel()")}));
  EXPECT_TRUE(Call("Title", "show"));
  scopes.activeRuns = {8};
  EXPECT_TRUE(Call("Title", "register", {Arg("title.other"), Arg("Rec.other()")}));
  scopes.activeRuns.clear();
  EXPECT_TRUE(scopes.IsReceiverOpen("title.cancel"));
  EXPECT_FALSE(scopes.IsReceiverOpen("title.other"));
  scopes = TitleHandlerScopes{};
}

TEST_F(TitleInputTest, HoverPressAndReleaseOnOneButtonRunItsAction) {
  DebugCapture capture;
  TitlePointerMoved(120, 110, true);
  EXPECT_EQ(GetTitleState().hoverIndex, 0);
  EXPECT_TRUE(capture.Contains("se/hover"));
  TitlePointerMoved(120, 210, true);  // the disabled button does not answer
  EXPECT_EQ(GetTitleState().hoverIndex, -1);
  TitlePointerMoved(120, 110, false);
  EXPECT_EQ(GetTitleState().hoverIndex, -1);
  // Pressed on the button, released elsewhere: nothing runs.
  TitleMouseButton(120, 110, 1, true);
  EXPECT_EQ(GetTitleState().pressedIndex, 0);
  TitleMouseButton(700, 500, 1, false);
  EXPECT_EQ(GetTitleState().pressedIndex, -1);
  EXPECT_TRUE(m_calls.empty());
  TitleMouseButton(120, 110, 1, true);
  TitleMouseButton(150, 130, 1, false);
  EXPECT_EQ(m_calls, (std::vector<std::string>{"go()"}));
  EXPECT_TRUE(capture.Contains("se/click"));
  // The right button cancels as it goes down; nothing is registered for
  // it. Its release is left to the window.
  EXPECT_FALSE(TitleMouseButton(10, 10, 2, false));
  EXPECT_FALSE(capture.Contains("se/cancel"));
  EXPECT_TRUE(TitleMouseButton(10, 10, 2, true));
  EXPECT_TRUE(capture.Contains("se/cancel"));
  EXPECT_EQ(m_calls.size(), 1u);
  // A hidden title takes no input.
  TitleHide();
  TitleMouseButton(120, 110, 1, true);
  TitleMouseButton(120, 110, 1, false);
  EXPECT_EQ(m_calls.size(), 1u);
}

TEST_F(TitleInputTest, InjectedClicksReachTheTitleThroughTheMainWindow) {
  MainWindow window;
  WindowCreateInfo info;
  ASSERT_TRUE(window.Create(info, nullptr));
  window.hooks().pointer_moved = &TitlePointerMoved;
  window.hooks().mouse_button = &TitleMouseButton;
  SetMainWindow(&window);
  window.platform()->Show();
  while (PumpPendingMessages() > 0) {
  }
  // The press takes the pointer until the release: the release comes back
  // to the window wherever it happens.
  for (InputKind kind : {InputKind::kMouseDown, InputKind::kMouseUp}) {
    InputEvent event;
    event.kind = kind;
    event.button = MouseButton::kLeft;
    event.x = 130;
    event.y = 120;
    ASSERT_TRUE(InjectInputEvent(event));
    while (PumpPendingMessages() > 0) {
    }
    EXPECT_EQ(window.platform()->HasMouseCapture(), kind == InputKind::kMouseDown);
  }
  EXPECT_EQ(m_calls, (std::vector<std::string>{"go()"}));
  SetMainWindow(nullptr);
  window.Destroy();
}

}  // namespace
}  // namespace torvex::testing

namespace torvex::testing {
namespace {

class TitleUpkeepTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    EnsureTestPump();
    WritePng("bg.png", 8, 8);
    WritePng("b.png", 100, 40);
    GetHostScreen().surroundings.hasMainWindow = [] { return true; };
    SetTitleRebuildCostForTest(40);
    ASSERT_TRUE(Call("Title", "setBackground", {Arg("bg")}));
  }
  void TearDown() override {
    SetTitleRebuildCostForTest(-1);
    ClearTitle();
    GetHostScreen().surroundings.hasMainWindow = nullptr;
    HostTest::TearDown();
  }
  void AddButtons(int count, const std::string& image = "b") {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(Call("Title", "addButton", {Arg("b" + std::to_string(i)), Arg("0"), Arg(std::to_string(i * 50)),
                                              Arg(image), Arg(""), Arg(""), Arg("")}));
    }
  }
};

TEST(TitleUpkeep, ThrottleIsTwiceTheLastCostWithin33To120) {
  struct Case {
    int cost, interval;
  } cases[] = {{40, 80}, {5, 33}, {16, 33}, {17, 34}, {60, 120}, {61, 120}, {90, 120}, {0, 33}};
  for (const Case& c : cases) EXPECT_EQ(TitleRebuildIntervalMs(c.cost), c.interval) << c.cost;
}

TEST_F(TitleUpkeepTest, SlideInRebuildsForItsLengthWithinTheThrottle) {
  AddButtons(10);
  ASSERT_TRUE(Call("Title", "setButtonAnimation", {Arg("300"), Arg("50"), Arg("40")}));
  ASSERT_TRUE(Call("Title", "show"));
  const double shown = m_now;
  EXPECT_EQ(TitleRebuildReason(), "ボタンの滑り込み");
  EXPECT_TRUE(RebuildTitleIfNeeded());
  m_now += 50;
  EXPECT_FALSE(RebuildTitleIfNeeded()) << "a 40 ms composition waits 80 ms";
  m_now += 30;
  EXPECT_TRUE(RebuildTitleIfNeeded());
  m_now = shown + 800;
  EXPECT_EQ(TitleRebuildReason(), "ボタンの滑り込み");
  m_now = shown + 801;
  EXPECT_EQ(TitleRebuildReason(), "");
  EXPECT_FALSE(RebuildTitleIfNeeded());
}

TEST_F(TitleUpkeepTest, AButtonWithoutItsImageIsReportedOnce) {
  DebugCapture capture;
  AddButtons(1, "missing");
  ASSERT_TRUE(Call("Title", "show"));
  for (int i = 0; i < 5; ++i) {
    m_now += 200;
    EXPECT_TRUE(RebuildTitleIfNeeded());
  }
  const std::string line = "[組み直し] 絵が入らないボタン: b0 (missing)";
  const std::string text = capture.Text();
  ASSERT_NE(text.find(line), std::string::npos) << text;
  EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos);
}

TEST_F(TitleUpkeepTest, DeviceRestoreLoadsEverythingAgain) {
  AddButtons(2);
  TitleLabel label;
  label.id = "caption";
  label.w = 40;
  label.h = 16;
  label.text = "Title";
  ASSERT_TRUE(TitleAddLabel(label));
  ASSERT_TRUE(Call("Title", "show"));
  const std::int32_t before = GetTitleState().textures[0].normal;
  ASSERT_NE(before, 0);
  ASSERT_NE(GetTitleState().labels[0].texture, 0);
  DebugCapture capture;
  OnRenderDeviceRestored();
  EXPECT_TRUE(capture.Contains("[復帰] 載せてあった絵の控えを捨て、組み直しから載せ直す"));
  EXPECT_TRUE(GetTitleState().textures.empty());
  EXPECT_EQ(GetTitleState().labels[0].texture, 0);
  EXPECT_FALSE(PeekUiTexture("b") != 0);
  // Buttons without textures compose at once, loading two textures a frame.
  for (int frame = 0; frame < 3; ++frame) TickTitle();
  ASSERT_EQ(GetTitleState().textures.size(), 2u);
  EXPECT_NE(GetTitleState().textures[0].normal, 0);
  EXPECT_NE(GetTitleState().textures[0].normal, before);
  EXPECT_NE(GetTitleState().labels[0].texture, 0);
  for (int id : std::set<int>(m_sink.live)) m_sink.ReleaseTexture(id);
}

}  // namespace
}  // namespace torvex::testing

namespace torvex::testing {
namespace {

TEST_F(TitleUpkeepTest, LifeCycleRows) {
  EXPECT_TRUE(Call("Title", "isVisible"));
  EXPECT_EQ(m_result, "[Line 1] Title.isVisible -> false");
  // Hidden without a fade-out: the wait ends at once.
  EXPECT_TRUE(Call("Title", "waitUntilHidden"));
  EXPECT_EQ(m_result, "[Line 1] Title.waitUntilHidden ok");
  EXPECT_TRUE(Call("Title", "beginRebuild"));
  EXPECT_TRUE(TitleHoldOffActive());
  AddButtons(2);
  ASSERT_TRUE(Call("Title", "show"));
  EXPECT_FALSE(TitleHoldOffActive());
  EXPECT_FALSE(GetTitleRebuildStats().active.load());
  EXPECT_TRUE(Call("Title", "isVisible"));
  EXPECT_EQ(m_result, "[Line 1] Title.isVisible -> true");
  EXPECT_TRUE(Call("Title", "waitUntilHidden", {Arg("0")}));
  EXPECT_EQ(m_result, "[Line 1] Title.waitUntilHidden timeout");
  ASSERT_TRUE(Call("Title", "skipWait"));
  EXPECT_TRUE(Call("Title", "waitUntilHidden", {Arg("5000")}));
  EXPECT_EQ(m_result, "[Line 1] Title.waitUntilHidden ok") << "skipWait ends the wait";
  EXPECT_FALSE(Call("Title", "waitUntilHidden", {Arg("1"), Arg("2")}));

  UserConfig::Instance().sysAnim = false;
  EXPECT_TRUE(Call("Title", "setFade", {Arg("300"), Arg("200")}));
  EXPECT_EQ(GetTitleState().fadeInMs, 0);
  UserConfig::Instance().sysAnim = true;
  EXPECT_TRUE(Call("Title", "setFade", {Arg("300"), Arg("-5")}));
  EXPECT_EQ(GetTitleState().fadeInMs, 300);
  EXPECT_EQ(GetTitleState().fadeOutMs, 0);
  EXPECT_TRUE(Call("Title", "setPluginCanvases"));
  EXPECT_TRUE(GetTitleState().pluginCanvases);
  EXPECT_TRUE(GetTitleState().pluginCanvasesChanged);

  ASSERT_TRUE(Call("Title", "register", {Arg("b0"), Arg("Debug.go();")}));
  EXPECT_TRUE(Call("Title", "clear"));
  EXPECT_EQ(m_result, "[Line 1] Title cleared");
  EXPECT_FALSE(GetTitleState().showing);
  EXPECT_TRUE(GetTitleState().buttons.empty());
  EXPECT_TRUE(m_engine->titleHandlers.empty());
}

}  // namespace
}  // namespace torvex::testing

namespace torvex::testing {
namespace {

TEST_F(TitleUpkeepTest, LayoutRectangleAndTheClosedFromOutsideMark) {
  EXPECT_FLOAT_EQ(ComputeTitleViewport(1920, 1080).scale, 1.5f);
  // Without a width or height nothing changes.
  EXPECT_TRUE(Call("Title", "setLayout", {Arg("10"), Arg("20"), Arg("0"), Arg("360")}));
  EXPECT_EQ(m_result, "[Line 1] Title.setLayout ok");
  EXPECT_FALSE(GetTitleState().layoutOverride);
  EXPECT_TRUE(Call("Title", "setLayout", {Arg("10"), Arg("20"), Arg("640"), Arg("720")}));
  const DesignViewport v = ComputeTitleViewport(1920, 1080);
  EXPECT_FLOAT_EQ(v.originX, 10.0f);
  EXPECT_FLOAT_EQ(v.originY, 20.0f);
  EXPECT_FLOAT_EQ(v.scale, 0.75f);  // mean of 0.5 and 1
  // The scene keeps its own viewport.
  EXPECT_FLOAT_EQ(ComputeDesignViewport(1920, 1080).scale, 1.5f);
  // The overlay covers the background rectangle; an empty path removes it.
  EXPECT_TRUE(Call("Title", "setOverlay", {Arg("b")}));
  EXPECT_EQ(m_result, "[Line 1] Title.setOverlay ok");
  ASSERT_TRUE(Call("Title", "show"));  // loads the overlay with the background
  std::vector<SystemUiSprite> sprites;
  AppendTitleBackground(10, 20, 0.75f, &sprites);
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[1].textureId, GetUiTexture("b", false).id);
  EXPECT_NE(sprites[1].textureId, 0);
  EXPECT_EQ(sprites[1].width, sprites[0].width);
  EXPECT_EQ(sprites[1].x, 10);
  EXPECT_FALSE(Call("Title", "setOverlay"));
  EXPECT_EQ(m_result, "[Line 1] Title.setOverlay requires 1 argument");
  EXPECT_TRUE(Call("Title", "setOverlay", {Arg("")}));
  sprites.clear();
  AppendTitleBackground(10, 20, 0.75f, &sprites);
  EXPECT_EQ(sprites.size(), 1u);
  EXPECT_FALSE(Call("Title", "setLayout", {Arg("1"), Arg("2"), Arg("3")}));
  EXPECT_EQ(m_result, "[Line 1] Title.setLayout requires 4 arguments (x,y,w,h)");
  ClearTitle();
  EXPECT_FALSE(GetTitleState().layoutOverride);

  WasTitleClosedExternally();  // a mark left by an earlier test
  EXPECT_TRUE(Call("Title", "wasClosedExternally"));
  EXPECT_EQ(m_result, "[Line 1] 0");
  MarkTitleClosedExternally();
  EXPECT_TRUE(Call("Title", "wasClosedExternally"));
  EXPECT_EQ(m_result, "[Line 1] 1");
  EXPECT_TRUE(Call("Title", "wasClosedExternally"));
  EXPECT_EQ(m_result, "[Line 1] 0") << "the mark is read once";
}

// A slow motion asks for a frame only once the picture has moved a quarter
// pixel or its opacity has reached another 1/255 step since the last one,
// and then not before the next tick of a 500 ms clock all pictures share,
// unless the change is half a pixel or four steps.
TEST_F(TitleUpkeepTest, SlowMotionIsDueOnlyWhenTheChangeCanShow) {
  double now = 0;
  GetHostScreen().surroundings.UseClock([&] { return now; });
  TitleImage image;
  image.id = "cloud";
  image.texture = 1;
  image.width = image.height = 10;
  image.motionOn = true;
  image.swingX = 16;
  image.swingMs = 256000;  // at most 16 x 2 pi / 256 = 0.39 design pixels a second
  GetTitleState().images.push_back(image);
  EXPECT_TRUE(TitleImageMotionDue(now)) << "never composed";
  std::vector<SystemUiSprite> list;
  AppendTitleImagePass(false, 0.0f, 0.0f, 2.0f, &list);
  EXPECT_FALSE(TitleImageMotionDue(300)) << "0.24 px at twice the scale";
  EXPECT_FALSE(TitleImageMotionDue(450)) << "0.35 px, before the tick";
  EXPECT_TRUE(TitleImageMotionDue(500)) << "0.39 px at the tick";
  // The run loop's wake time: the first moment the change can show.
  const double due = TitleImageMotionNextDueMs(40, 1000);
  EXPECT_GE(due, 500);
  EXPECT_LE(due, 504);
  EXPECT_TRUE(TitleImageMotionDue(due));
  EXPECT_EQ(TitleImageMotionNextDueMs(40, 50), std::numeric_limits<double>::infinity()) << "beyond the horizon";

  // Placed at 600 ms, the change waits for the tick at 1000 ms, not for
  // 1100 ms: pictures placed at other times share that frame.
  now = 600;
  AppendTitleImagePass(false, 0.0f, 0.0f, 2.0f, &list);
  EXPECT_FALSE(TitleImageMotionDue(990)) << "0.31 px, before the tick";
  EXPECT_TRUE(TitleImageMotionDue(1000)) << "0.31 px at the tick";
  GetTitleState().images[0].swingX = 160;
  EXPECT_TRUE(TitleImageMotionDue(700)) << "half a pixel or more goes at once";
  // The ticks count from the title's showing: shown at 1100 ms, at 1600 ms.
  GetTitleState().images[0].swingX = 16;
  GetTitleState().showStartMs = 1100;
  now = 1200;
  AppendTitleImagePass(false, 0.0f, 0.0f, 2.0f, &list);
  EXPECT_FALSE(TitleImageMotionDue(1590)) << "0.31 px, before the tick";
  EXPECT_TRUE(TitleImageMotionDue(1600)) << "0.31 px at the tick";
  GetTitleState().showStartMs = 0;

  // A pulse from 0 to 100 % over 1000 ms: 255 steps in 500 ms.
  TitleImage& pulse = GetTitleState().images[0];
  pulse.swingMs = 0;
  pulse.alphaLow = 0.0f;
  pulse.pulseMs = 1000;
  now = 0;
  AppendTitleImagePass(false, 0.0f, 0.0f, 1.0f, &list);
  EXPECT_FALSE(TitleImageMotionDue(1)) << "within the same step";
  EXPECT_FALSE(TitleImageMotionDue(3)) << "two steps wait";
  EXPECT_TRUE(TitleImageMotionDue(8)) << "four steps or more go at once";
  EXPECT_TRUE(TitleImageMotionDue(130));
  UserConfig::Instance().sysAnim = false;
  AppendTitleImagePass(false, 0.0f, 0.0f, 1.0f, &list);
  EXPECT_FALSE(TitleImageMotionDue(250)) << "without animations nothing moves";
  UserConfig::Instance().sysAnim = true;
  GetHostScreen().surroundings.UseClock(nullptr);
}

// Half a pixel or four steps go at once only when, at the pace since the
// picture was placed, the change at the next tick would reach three quarters
// of a pixel or six steps: the title's cloud, a little over half a pixel a
// tick at its fastest, and its glow share the ticks' frames instead of each
// taking one just before them.
TEST_F(TitleUpkeepTest, AChangeThatStaysSmallUntilTheTickWaitsForIt) {
  double now = 0;
  GetHostScreen().surroundings.UseClock([&] { return now; });
  struct Case {
    float swing_x;
    int pulse_ms;
    double at_ms;
    bool due;
    const char* what;
  };
  const Case cases[] = {
      {16, 0, 490, false, "0.51 px now, on pace for 0.52 px at the tick"},
      {24, 0, 340, true, "0.53 px now, on pace for 0.79 px"},
      {0, 80000, 420, false, "4 steps now, on pace for 4.8"},
      {0, 60000, 300, true, "4 steps now, on pace for 6.7"},
  };
  for (const Case& c : cases) {
    TitleImage image;
    image.id = "cloud";
    image.texture = 1;
    image.width = image.height = 10;
    image.motionOn = true;
    image.swingX = c.swing_x;
    image.swingMs = c.swing_x > 0 ? 96000 : 0;  // 16 px: at most 1.05 px a second
    image.alphaLow = 0.0f;
    image.pulseMs = c.pulse_ms;
    GetTitleState().images = {image};
    now = 0;
    std::vector<SystemUiSprite> list;
    AppendTitleImagePass(false, 0.0f, 0.0f, 1.0f, &list);
    EXPECT_EQ(TitleImageMotionDue(c.at_ms), c.due) << c.what;
    EXPECT_TRUE(TitleImageMotionDue(500)) << c.what << ", at the tick";
  }
  GetHostScreen().surroundings.UseClock(nullptr);
}

// A frame composed because one picture's change can show leaves the others
// exactly where the last frame put them, unless they have moved an eighth of
// a pixel (they would ask for a frame of their own soon).
TEST_F(TitleUpkeepTest, ComposingForOnePictureLeavesTheOthersAsShown) {
  double now = 0;
  GetHostScreen().surroundings.UseClock([&] { return now; });
  TitleImage glow;
  glow.id = "glow";
  glow.texture = 1;
  glow.width = glow.height = 10;
  glow.motionOn = true;
  glow.alphaLow = 0.0f;
  glow.pulseMs = 1000;  // 255 steps in 500 ms
  TitleImage cloud = glow;
  cloud.id = "cloud";
  cloud.pulseMs = 0;
  cloud.alphaLow = 1.0f;
  cloud.swingX = 16;
  cloud.swingMs = 64000;  // a quarter pixel in about 40 ms
  GetTitleState().images = {glow, cloud};
  std::vector<SystemUiSprite> first, second;
  AppendTitleImagePass(false, 0.0f, 0.0f, 1.0f, &first);
  ASSERT_EQ(first.size(), 2u);

  now = 20;  // the glow has gone ten steps on, the cloud 0.03 px
  ASSERT_TRUE(TitleImageMotionDue(now));
  AppendTitleImagePass(false, 0.0f, 0.0f, 1.0f, &second);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_NE(OpacityStep(second[0].opacity), OpacityStep(first[0].opacity));
  EXPECT_EQ(second[1].x, first[1].x);
  EXPECT_EQ(second[1].offsetX, first[1].offsetX) << "the cloud stays as shown";
  EXPECT_EQ(second[1].opacity, first[1].opacity);

  // An eighth of a pixel (0.16 px) takes it along; so does another viewport.
  for (const auto& [at, scale] : {std::pair{100.0, 1.0f}, std::pair{101.0, 2.0f}}) {
    now = at;
    std::vector<SystemUiSprite> later;
    AppendTitleImagePass(false, 0.0f, 0.0f, scale, &later);
    SystemUiSprite exact;
    ApplyTitleImageMotion(GetTitleState().images[1], &exact, 0.0f, 0.0f, scale, now);
    EXPECT_EQ(later[1].x + later[1].offsetX, exact.x + exact.offsetX) << at;
  }
  GetHostScreen().surroundings.UseClock(nullptr);
}

TEST_F(TitleUpkeepTest, ImagesTheirMotionAndTheBackgroundCrossFade) {
  WritePng("deco.png", 10, 10);
  WritePng("bg2.png", 8, 8);
  EXPECT_TRUE(Call("Title", "addImage", {Arg("star"), Arg("deco"), Arg("10"), Arg("20"), Arg("30"), Arg("40"),
                                         Arg("Back")}));
  EXPECT_FALSE(GetTitleState().images[0].back) << "only \"back\" in lower case";
  EXPECT_TRUE(Call("Title", "addImage", {Arg("moon"), Arg("deco"), Arg("0"), Arg("0"), Arg("5"), Arg("5"),
                                         Arg("back")}));
  EXPECT_TRUE(GetTitleState().images[1].back);
  EXPECT_TRUE(Call("Title", "addImage", {Arg("bad"), Arg("deco"), Arg("0"), Arg("0"), Arg("0"), Arg("5")}));
  EXPECT_EQ(m_result, "[Line 1] Title.addImage skipped");

  // A swing of 10 design pixels over 1000 ms: a quarter period in, sin = 1.
  TitleImage image;
  image.x = 100;
  image.y = 50;
  image.swingX = 10;
  image.swingMs = 1000;
  image.alphaHigh = 0.75f;
  image.motionOn = true;
  SystemUiSprite sprite;
  ApplyTitleImageMotion(image, &sprite, 4.0f, 0.0f, 2.0f, 10250.0);
  EXPECT_EQ(sprite.x, 224);  // (100 + 10) x 2 + 4
  EXPECT_EQ(sprite.y, 100);
  EXPECT_FLOAT_EQ(sprite.opacity, 0.75f);
  UserConfig::Instance().sysAnim = false;
  ApplyTitleImageMotion(image, &sprite, 4.0f, 0.0f, 2.0f, 10250.0);
  EXPECT_EQ(sprite.x, 204) << "without animations the picture stands still";
  UserConfig::Instance().sysAnim = true;

  AddButtons(1);
  ASSERT_TRUE(Call("Title", "show"));
  // Composing the shown title loads the pictures.
  const std::int32_t deco = GetUiTexture("deco", false).id;
  ASSERT_NE(deco, 0);
  EXPECT_EQ(GetTitleState().images[0].texture, deco);

  EXPECT_DOUBLE_EQ(TitleCrossFadeOpacity(750, 1500), 0.5);
  EXPECT_DOUBLE_EQ(TitleCrossFadeOpacity(2000, 1500), 1.0);
  EXPECT_TRUE(Call("Title", "fadeBackground", {Arg("bg2"), Arg("1500")}));
  EXPECT_EQ(GetTitleState().crossFadeMs, 1500);
  EXPECT_EQ(TitleRebuildReason(), "背景の切り替え");
  TitleHide();
  EXPECT_TRUE(Call("Title", "fadeBackground", {Arg("bg")}));
  EXPECT_EQ(GetTitleState().crossFadeMs, 0) << "a hidden title switches without a cross-fade";
  EXPECT_FALSE(Call("Title", "fadeBackground", {Arg("")}));
  EXPECT_TRUE(Call("Title", "removeImage", {Arg("star")}));
  EXPECT_EQ(GetTitleState().images.size(), 1u);
  EXPECT_TRUE(Call("Title", "clearSprites"));
  EXPECT_TRUE(GetTitleState().images.empty());
  for (int id : std::set<int>(m_sink.live)) m_sink.ReleaseTexture(id);
}

// A script screen's label may show the very texture the title's text cache
// holds: releasing the label (new text, clearing, destroying the screen)
// leaves that texture to the cache, while the label's own textures go.
TEST_F(TitleLabelTest, ReleasingAScreenLabelKeepsTheTitleTextTexture) {
  ASSERT_TRUE(TitleAddLabel(Label("a", "Start")));
  std::vector<SystemUiSprite> sprites;
  AppendTitleLabelPass(false, 0, 0, 1, &sprites);
  ASSERT_EQ(sprites.size(), 1u);
  const std::int32_t shared = sprites[0].textureId;
  const std::uint8_t pixel[4] = {};
  ScreenObjectHost& host = GetScreenObjectHost();
  ScreenLabelArgs label;
  label.id = "l";
  label.text = "Start";
  const struct {
    const char* name;
    std::function<void()> release;
  } cases[] = {
      {"new text",
       [&] {
         host.SetLabelText("menu", "l", "Quit");
         host.SetLabelText("menu", "own", "Quit");
       }},
      {"clear", [&] { host.Clear("menu"); }},
      {"destroy", [&] { host.Destroy("menu"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(host.AddLabel("menu", label));
    ASSERT_TRUE(host.AddLabel("menu", ScreenLabelArgs{"own"}));
    ScreenDef* screen = FindScreen("menu");
    ASSERT_NE(screen, nullptr);
    screen->textureGeneration = GetRenderCore().GetDeviceGeneration();
    screen->labels[0].texture = shared;
    const std::int32_t own = CreateHostTexture(pixel, 1, 1, 4);
    screen->labels[1].texture = own;
    c.release();
    EXPECT_TRUE(m_sink.live.count(shared)) << "the title's text keeps its texture";
    EXPECT_FALSE(m_sink.live.count(own));
    if (ScreenDef* left = FindScreen("menu")) {
      for (const ScreenLabel& l : left->labels) EXPECT_EQ(l.texture, 0);
    }
    EXPECT_EQ(GetTitleState().labels[0].texture, shared);
  }
  host.Destroy("menu");
}

}  // namespace
}  // namespace torvex::testing
