// The MenuBar object: mode words, active mode and system tag, buttons made
// into textures by apply, and the button actions.
#include <gtest/gtest.h>

#include "api_host_test_util.h"
#include "platform/debug_output.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/render/menu_bar.h"
#include "runtime/script/system_script_engine.h"

namespace torvex::testing {
namespace {

// Drives the MenuBar script object through Call, as a script would, and checks what it leaves
// behind: the result text in m_result, the shared state and look behind GetMenuBarState and
// GetMenuBarLook, and the textures counted by m_sink. Adding a button only records its file names;
// apply starts making the textures and RebuildMenuBar carries on with those still outstanding.
// State and look outlive a single test, so the fixture resets both before and after each one.
class MenuBarTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    Reset();
  }
  void TearDown() override {
    // The buttons are cleared while the look still lists them; after Reset the list is empty and
    // there would be nothing left to clear.
    MenuBarClearButtons();
    Reset();
    HostTest::TearDown();
  }
  static void Reset() {
    GetMenuBarState() = MenuBarState{};
    GetMenuBarLook() = MenuBarLook{};
  }
};

TEST_F(MenuBarTest, WordsAndModes) {
  // The rows run in order on one shared state, so the checks after the loop see the last write:
  // displayMode is 2 from the second row, not the value of IN_PLACE.
  struct Case {
    const char* method;
    std::vector<ScriptArg> args;
    const char* text;
  } cases[] = {
      {"setDisplayMode", {Arg("IN_PLACE")}, "MenuBar.setDisplayMode inplace"},
      {"setDisplayMode", {Arg("2")}, "MenuBar.setDisplayMode slide"},
      {"setScope", {Arg("5")}, "MenuBar.setScope unknown"},
      {"setActive", {Arg("9")}, "MenuBar.setActive mode=both"},
      {"setSlideDuration", {Arg("0")}, "MenuBar.setSlideDuration ok"},
      {"setHotZoneHeight", {Arg("24")}, "MenuBar.setHotZoneHeight ok"},
      {"setInplaceAlpha", {Arg("0.5")}, "MenuBar.setInplaceAlpha ok"},
  };
  for (const Case& c : cases) {
    // An unknown word still counts as a successful call; only the text tells it apart.
    EXPECT_TRUE(Call("MenuBar", c.method, c.args)) << c.method;
    EXPECT_EQ(m_result, std::string("[Line 1] ") + c.text);
  }
  EXPECT_EQ(GetMenuBarLook().displayMode, 2);
  // This value comes from the setActive row, which has to follow the setScope row: 9 is taken as
  // mode 3, and that mode writes the scope itself.
  EXPECT_EQ(GetMenuBarState().scope, 2) << "mode 3 sets the scope to both";
  EXPECT_EQ(GetMenuBarState().mode, 3);
  // A duration of 0 is raised to 1.
  EXPECT_EQ(GetMenuBarState().slideDurationMs, 1);
  EXPECT_EQ(GetMenuBarState().hotZoneHeight, 24);
  EXPECT_FLOAT_EQ(GetMenuBarLook().inplaceMin, 0.5f);
  EXPECT_FLOAT_EQ(GetMenuBarLook().inplaceMax, 1.0f);
  EXPECT_TRUE(Call("MenuBar", "setActive", {Arg("-1")}));
  EXPECT_EQ(m_result, "[Line 1] MenuBar.setActive mode=off");
  EXPECT_TRUE(Call("MenuBar", "isActive"));
  EXPECT_EQ(m_result, "[Line 1] 0");
}

TEST_F(MenuBarTest, SystemTagAgainstTheFilter) {
  EXPECT_TRUE(Call("MenuBar", "setActive", {Arg("2")}));
  EXPECT_TRUE(Call("MenuBar", "setSystemFilter", {Arg("title")}));
  // A slide part of the way in, so that the 0 expected below can only come from the tag change
  // that makes the bar inactive.
  GetMenuBarState().slide = 0.5f;
  EXPECT_TRUE(Call("MenuBar", "setSystemTag", {Arg("1")}));
  EXPECT_FALSE(GetMenuBarLook().active);
  EXPECT_EQ(GetMenuBarState().slide, 0.0f);
  EXPECT_TRUE(Call("MenuBar", "setSystemTag", {Arg("3")}));
  EXPECT_TRUE(GetMenuBarLook().active);
  EXPECT_TRUE(Call("MenuBar", "isActive"));
  EXPECT_EQ(m_result, "[Line 1] 1");
}

TEST_F(MenuBarTest, ApplyMakesTheButtonTexturesAndActionsRun) {
  WritePng("bar.png", 1280, 40);
  WritePng("b.png", 60, 30);
  EXPECT_FALSE(Call("MenuBar", "addButton", {Arg("save"), Arg("0"), Arg("0")}));
  EXPECT_EQ(m_result, "[Line 1] MenuBar.addButton requires 7 args (actionId, x, y, normal, rollover, active, inactive)");
  EXPECT_TRUE(Call("MenuBar", "setBackground", {Arg("bar.png")}));
  EXPECT_TRUE(Call("MenuBar", "addButton",
                   {Arg("save"), Arg("10"), Arg("5"), Arg("b.png"), Arg("b.png"), Arg(""), Arg("missing.png")}));
  ASSERT_EQ(GetMenuBarLook().buttons.size(), 1u);
  EXPECT_EQ(GetMenuBarLook().buttons[0].normal, 0) << "textures are made by apply";
  EXPECT_TRUE(Call("MenuBar", "apply"));
  const MenuBarButton& b = GetMenuBarLook().buttons[0];
  EXPECT_GT(b.normal, 0);
  EXPECT_GT(b.rollover, 0);
  EXPECT_EQ(b.inactive, 0);
  EXPECT_EQ(b.width, 60);
  EXPECT_GT(GetMenuBarLook().background, 0);
  EXPECT_TRUE(GetMenuBarLook().applied);
  // One background, one normal and one rollover: b.png is counted once for each use, while the
  // empty and the missing name add nothing.
  EXPECT_EQ(m_sink.live.size(), 3u);
  EXPECT_TRUE(Call("MenuBar", "apply"));
  EXPECT_EQ(m_sink.live.size(), 3u) << "a second apply keeps the textures it has";

  EXPECT_TRUE(Call("MenuBar", "register", {Arg("save"), Arg("System.setVarInt(\"bar\", 3);")}));
  EXPECT_EQ(m_result, "[Line 1] MenuBar.register ok (save)");
  m_engine->OnMenuBarAction("save");
  EXPECT_EQ(m_engine->GetVarInt("bar"), 3);
  EXPECT_TRUE(Call("MenuBar", "clearButtons"));
  EXPECT_TRUE(GetMenuBarLook().buttons.empty());
}

// Button pictures arrive two per rebuild, the normal ones first; a picture
// that fails is tried again later, and a missing background makes every
// rebuild answer false with its line while the other pictures still load.
TEST_F(MenuBarTest, RebuildLoadsTwoButtonPicturesAtATime) {
  WritePng("b.png", 60, 30);
  // (The resolver keeps its own record of missing names: the failing
  // pictures are there from the start, unreadable at first.)
  Write("bar.png", "not a picture");
  Write("late.png", "not a picture");
  for (const char* id : {"one", "two", "three"}) {
    EXPECT_TRUE(Call("MenuBar", "addButton",
                     {Arg(id), Arg("0"), Arg("0"), Arg("b.png"), Arg("b.png"), Arg("b.png"), Arg("late.png")}));
  }
  ASSERT_TRUE(Call("MenuBar", "setBackground", {Arg("bar.png")}));
  // Capturing starts before apply, so a background failure reported by either apply or the rebuild
  // is found in the text.
  DebugCapture capture;
  // apply succeeds even though the background cannot be read; the direct rebuild below answers
  // false for the same picture.
  EXPECT_TRUE(Call("MenuBar", "apply"));
  const std::vector<MenuBarButton>& b = GetMenuBarLook().buttons;
  EXPECT_NE(b[0].normal, 0);
  EXPECT_NE(b[1].normal, 0);
  EXPECT_EQ(b[2].normal, 0) << "the third load waits for the next rebuild";
  EXPECT_EQ(b[0].width, 60);
  EXPECT_FALSE(RebuildMenuBar());
  // The second pair of loads is the last normal picture and the first rollover, which leaves the
  // active ones for later.
  EXPECT_NE(b[2].normal, 0);
  EXPECT_NE(b[0].rollover, 0);
  EXPECT_EQ(b[0].active, 0);
  EXPECT_NE(capture.Text().find("[MenuBar] bg load failed: bar.png\n"), std::string::npos);
  WritePng("bar.png", 1280, 40);
  WritePng("late.png", 60, 30);
  // Three buttons with four pictures each make 12 loads; 4 are done, so the remaining 8 need four
  // rebuilds at two apiece.
  for (int i = 0; i < 4; ++i) RebuildMenuBar();
  EXPECT_TRUE(RebuildMenuBar()) << "the background appeared";
  for (const MenuBarButton& button : b) {
    EXPECT_NE(button.rollover, 0);
    EXPECT_NE(button.active, 0);
    EXPECT_NE(button.inactive, 0) << "a failed picture is tried again";
  }
  EXPECT_EQ(GetMenuBarLook().backgroundHeight, 40);
}

TEST_F(MenuBarTest, UnreadableArgumentsTakeTheDefaults) {
  // Values unlike the defaults are set first, so the checks fail if a call leaves its field
  // untouched.
  GetMenuBarState().hotZoneHeight = 3;
  GetMenuBarLook().inplaceMin = GetMenuBarLook().inplaceMax = 0.5f;
  EXPECT_TRUE(Call("MenuBar", "setHotZoneHeight", {Arg("tall")}));
  // With no argument at all both ends are written, the minimum to 0.3 and the maximum to 1.0.
  EXPECT_TRUE(Call("MenuBar", "setInplaceAlpha"));
  EXPECT_EQ(m_result, "[Line 1] MenuBar.setInplaceAlpha ok");
  EXPECT_EQ(GetMenuBarState().hotZoneHeight, 10);
  EXPECT_FLOAT_EQ(GetMenuBarLook().inplaceMin, 0.3f);
  EXPECT_FLOAT_EQ(GetMenuBarLook().inplaceMax, 1.0f);
}

}  // namespace
}  // namespace torvex::testing
