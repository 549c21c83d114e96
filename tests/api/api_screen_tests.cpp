// The Screen object's argument rules against a recording screen host, and
// its answers while no screens are joined.
#include <gtest/gtest.h>

#include <vector>

#include "api_test_util.h"
#include "runtime/api/host/screen_object_host.h"
#include "runtime/screens/screen_definitions.h"

namespace torvex::testing {
namespace {

// Keeps what the Screen object hands over.
class RecordingScreenHost final : public ScreenObjectHost {
 public:
  void Create(const std::string& name) override { created.push_back(name); }
  void Destroy(const std::string&) override {}
  void Clear(const std::string&) override {}
  void ClearButtons(const std::string&) override {}
  bool SetBackground(const std::string&, const std::string&) override { return true; }
  bool AddButton(const std::string&, const ScreenButtonArgs& b) override {
    buttons.push_back(b);
    return true;
  }
  bool AddScrollItem(const std::string&, const ScreenButtonArgs& b, bool image_only) override {
    buttons.push_back(b);
    last_image_only = image_only;
    return true;
  }
  void SetButtonEnabled(const std::string&, const std::string&, bool) override {}
  bool AddLabel(const std::string&, const ScreenLabelArgs& l) override {
    labels.push_back(l);
    return true;
  }
  void SetLabelOutline(const std::string&, const std::string&, std::uint32_t, int) override {}
  void SetLabelText(const std::string&, const std::string&, const std::string&) override {}
  bool AddGauge(const std::string&, const ScreenGaugeArgs&) override { return true; }
  void SetGaugeValue(const std::string&, const std::string&, float) override {}
  bool AddSprite(const std::string&, const ScreenSpriteArgs&) override { return true; }
  void SetScrollArea(const std::string&, const ScreenRect& r) override { rect = r; }
  void SetScrollContent(const std::string&, double l, double t, double r, double b) override {
    content = {l, t, r, b};
  }
  void SetScroll(const std::string&, double, double) override {}
  int GetScrollX(const std::string&) override { return 7; }
  int GetScrollY(const std::string&) override { return 0; }
  void SetScrollStep(const std::string&, int px) override { step = px; }
  void SetMinimap(const std::string&, const ScreenMinimapArgs& m) override { minimap = m; }
  void AddMapItem(const std::string&, int, int, int, int, std::uint32_t color) override { map_colors.push_back(color); }
  void SetKeepOpen(const std::string&, const std::string&) override {}
  void SetCancelAction(const std::string&, const std::string& a) override { cancel = a; }
  void SetModeAction(const std::string&, const std::string& a) override { mode_action = a; }
  void SetPopup(const std::string&, const ScreenRect& r, int s) override {
    rect = r;
    style = s;
  }
  bool IsVisible() override { return false; }
  std::string Show(const std::string& name) override { return "pick:" + name; }

  std::vector<std::string> created;
  std::vector<ScreenButtonArgs> buttons;
  std::vector<ScreenLabelArgs> labels;
  bool last_image_only = false;
  ScreenRect rect;
  std::vector<double> content;
  int step = 0, style = -1;
  ScreenMinimapArgs minimap;
  std::vector<std::uint32_t> map_colors;
  std::string cancel = "unset";
  std::string mode_action = "unset";
};

class ScreenObjectTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    SetScreenObjectHost(&m_host);
  }
  void TearDown() override {
    SetScreenObjectHost(nullptr);
    ApiTest::TearDown();
  }
  RecordingScreenHost m_host;
};

TEST_F(ScreenObjectTest, ButtonsNeedANormalImageAndCreateTheScreen) {
  EXPECT_TRUE(Call("Screen", "addButton", {Arg("opt"), Arg("ok"), Arg("10"), Arg("20"), Arg("")}));
  EXPECT_EQ(m_result, "[Line 1] Screen.addButton failed");
  EXPECT_TRUE(m_host.buttons.empty());
  EXPECT_EQ(m_host.created, std::vector<std::string>{"opt"});
  EXPECT_TRUE(Call("Screen", "addButton", {Arg("opt"), Arg("ok"), Arg("x", false), Arg("20"), Arg("b.png")}));
  EXPECT_EQ(m_result, "[Line 1] Screen.addButton ok");
  ASSERT_EQ(m_host.buttons.size(), 1u);
  EXPECT_EQ(m_host.buttons[0].x, 0);
  EXPECT_TRUE(Call("Screen", "addScrollImage", {Arg("opt"), Arg("pic"), Arg("1"), Arg("2"), Arg("i.png")}));
  EXPECT_TRUE(m_host.last_image_only);
  EXPECT_FALSE(Call("Screen", "addButton", {Arg("opt"), Arg("ok")}));
  EXPECT_EQ(m_result, "[Line 1] Screen.addButton requires name, actionId, x, y, normal");
  EXPECT_TRUE(Call("Screen", "show", {Arg("opt")}));
  EXPECT_EQ(m_result, "[Line 1] pick:opt");
  EXPECT_TRUE(Call("Screen", "getScrollX", {Arg("opt")}));
  EXPECT_EQ(m_result, "[Line 1] 7");
  EXPECT_FALSE(Call("Screen", "fly"));
  EXPECT_EQ(m_result, "[Line 1] Unknown Screen method: fly");
}

TEST_F(ScreenObjectTest, ScrollMinimapCancelAndPopupRules) {
  EXPECT_TRUE(Call("Screen", "setScrollContent", {Arg("m"), Arg("50"), Arg("0"), Arg("10"), Arg("200000")}));
  EXPECT_EQ(m_host.content, (std::vector<double>{50, 0, 50, 100000}));
  EXPECT_TRUE(Call("Screen", "setScrollArea", {Arg("m"), Arg("-200000"), Arg("0"), Arg("-5"), Arg("300")}));
  EXPECT_EQ(m_host.rect.x, -100000);
  EXPECT_EQ(m_host.rect.width, 0);
  EXPECT_TRUE(Call("Screen", "setScrollStep", {Arg("m"), Arg("0")}));
  EXPECT_EQ(m_host.step, 1);
  EXPECT_TRUE(Call("Screen", "setMinimap", {Arg("m"), Arg("0"), Arg("0"), Arg("10"), Arg("10"), Arg("#102030")}));
  EXPECT_EQ(m_host.minimap.background, 0xFF102030u);
  EXPECT_EQ(m_host.minimap.border, 0xFF5A6070u);
  EXPECT_TRUE(Call("Screen", "addMapItem", {Arg("m"), Arg("0"), Arg("0"), Arg("0"), Arg("5")}));
  EXPECT_TRUE(m_host.map_colors.empty());
  EXPECT_TRUE(Call("Screen", "addMapItem", {Arg("m"), Arg("0"), Arg("0"), Arg("4"), Arg("5")}));
  EXPECT_EQ(m_host.map_colors, std::vector<std::uint32_t>{0xFF586070u});
  EXPECT_TRUE(Call("Screen", "setCancelAction", {Arg("m"), Arg(std::string(300, 'a'))}));
  EXPECT_EQ(m_host.cancel, "");
  EXPECT_TRUE(Call("Screen", "setCancelAction", {Arg("m"), Arg("back")}));
  EXPECT_EQ(m_host.cancel, "back");
  EXPECT_TRUE(Call("Screen", "setModeAction", {Arg("m"), Arg(std::string(300, 'a'))}));
  EXPECT_EQ(m_host.mode_action, "");
  EXPECT_TRUE(Call("Screen", "setModeAction", {Arg("m"), Arg("marks")}));
  EXPECT_EQ(m_host.mode_action, "marks");
  struct Style {
    const char* word;
    int style;
  } styles[] = {{"Slide-Scale", 3}, {"FADE", 0}, {" s_lide ", 1}, {"scale", 2}, {"zoom", 3}};
  for (const Style& s : styles) {
    EXPECT_TRUE(Call("Screen", "setPopup", {Arg("m"), Arg("0"), Arg("0"), Arg("10"), Arg("10"), Arg(s.word)}));
    EXPECT_EQ(m_host.style, s.style) << s.word;
  }
  EXPECT_FALSE(Call("Screen", "setPopup", {Arg("m"), Arg("0")}));
  EXPECT_EQ(m_result, "[Line 1] Screen.setPopup requires name, x, y, w, h");
}

// Outlines as the script writes them, as the registry keeps them.
TEST_F(ApiTest, ScreenLabelOutlinesAndEmptyNames) {
  ClearScreenRegistry();
  struct Case {
    std::vector<ScriptArg> outline;  // colour and width after the ten label arguments
    std::uint32_t color;
    int width;
  } cases[] = {
      {{Arg("#000000")}, 0xFF000000, 1},       {{Arg("0")}, 0, 0},
      {{}, 0, 0},                              {{Arg("0x80FF0000"), Arg("9")}, 0x80FF0000, 4},
      {{Arg("#00FF0000"), Arg("2")}, 0, 0},    {{Arg("0xFF000000"), Arg("7")}, 0xFF000000, 4},
      {{Arg("0x00FFFFFF"), Arg("2")}, 0, 0},   {{Arg("0xFF000000"), Arg("0")}, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<ScriptArg> args = {Arg("opt"), Arg("l"), Arg("0"), Arg("0"), Arg("100"), Arg("30"), Arg("text"),
                                   Arg("18"), Arg("#FFFFFF"), Arg("0")};
    args.insert(args.end(), c.outline.begin(), c.outline.end());
    ASSERT_TRUE(Call("Screen", "addLabel", args)) << m_result;
    const ScreenDef* screen = FindScreen("opt");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->labels.size(), 1u);
    EXPECT_EQ(screen->labels[0].outlineColor, c.color);
    EXPECT_EQ(screen->labels[0].outlineWidth, c.width);
    // Six hex digits after "#" are the colour as written: alpha 0.
    EXPECT_EQ(screen->labels[0].color, 0x00FFFFFFu);
  }
  // An empty name creates nothing; an empty ID fails but its new screen stays.
  for (const char* method : {"addLabel", "addGauge"}) {
    EXPECT_TRUE(Call("Screen", method, {Arg(""), Arg("x"), Arg("0"), Arg("0"), Arg("1"), Arg("1"), Arg("t")}));
    EXPECT_EQ(m_result, std::string("[Line 1] Screen.") + method + " failed");
    EXPECT_EQ(FindScreen(""), nullptr);
    const std::string name = std::string("fresh_") + method;
    EXPECT_TRUE(Call("Screen", method, {Arg(name), Arg(""), Arg("0"), Arg("0"), Arg("1"), Arg("1"), Arg("t")}));
    EXPECT_EQ(m_result, std::string("[Line 1] Screen.") + method + " failed");
    ASSERT_NE(FindScreen(name), nullptr);
    EXPECT_TRUE(FindScreen(name)->labels.empty() && FindScreen(name)->gauges.empty());
  }
  ClearScreenRegistry();
}

// Without a test host the Screen object writes the screens' registry.
TEST_F(ApiTest, ScreenObjectDefinesRegistryScreens) {
  ClearScreenRegistry();
  EXPECT_TRUE(Call("Screen", "addButton", {Arg("opt"), Arg("ok"), Arg("10"), Arg("20"), Arg("")}));
  EXPECT_EQ(m_result, "[Line 1] Screen.addButton failed");
  ASSERT_TRUE(Call("Screen", "addButton", {Arg("opt"), Arg("ok"), Arg("10"), Arg("20"), Arg("b.png")}));
  ASSERT_TRUE(Call("Screen", "addScrollImage", {Arg("opt"), Arg("pic"), Arg("1"), Arg("2"), Arg("i.png")}));
  ASSERT_TRUE(Call("Screen", "addLabel",
                   {Arg("opt"), Arg("t"), Arg("5"), Arg("6"), Arg("100"), Arg("30"), Arg("Volume")}));
  ASSERT_TRUE(Call("Screen", "addLabel", {Arg("opt"), Arg("t"), Arg("7"), Arg("8"), Arg("100"), Arg("30"), Arg("A")}));
  ASSERT_TRUE(Call("Screen", "setLabelText", {Arg("opt"), Arg("t"), Arg("Speed")}));
  ASSERT_TRUE(Call("Screen", "addGauge", {Arg("opt"), Arg("g"), Arg("0"), Arg("0"), Arg("50"), Arg("8")}));
  ASSERT_TRUE(Call("Screen", "setGaugeValue", {Arg("opt"), Arg("g"), Arg("0.25")}));
  ASSERT_TRUE(Call("Screen", "setButtonEnabled", {Arg("opt"), Arg("ok"), Arg("0")}));
  const ScreenDef* screen = FindScreen("opt");
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->buttons.size(), 2u);
  EXPECT_FALSE(screen->buttons[0].enabled);
  EXPECT_TRUE(screen->buttons[1].inScroll && screen->buttons[1].isImage);
  ASSERT_EQ(screen->labels.size(), 1u);  // the same id updates the label
  EXPECT_EQ(screen->labels[0].x, 7);
  EXPECT_EQ(screen->labels[0].text, "Speed");
  ASSERT_EQ(screen->gauges.size(), 1u);
  EXPECT_FLOAT_EQ(screen->gauges[0].value, 0.25f);
  ASSERT_TRUE(Call("Screen", "clear", {Arg("opt")}));
  screen = FindScreen("opt");
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->buttons.empty() && screen->labels.empty() && screen->gauges.empty());
  ASSERT_TRUE(Call("Screen", "destroy", {Arg("opt")}));
  EXPECT_EQ(FindScreen("opt"), nullptr);
  EXPECT_TRUE(Call("Screen", "show", {Arg("undefined")}));
  EXPECT_EQ(m_result, "[Line 1] ");
  EXPECT_TRUE(Call("Screen", "isVisible"));
  EXPECT_EQ(m_result, "[Line 1] 0");
}

}  // namespace
}  // namespace torvex::testing
