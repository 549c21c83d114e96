// The NVL rows of System.messageWindow and the Vertical object through the
// dispatcher: argument checks, answers and what reaches the page.
#include <gtest/gtest.h>

#include "api/api_test_util.h"
#include "runtime/text/message_window.h"
#include "runtime/text/nvl_page.h"
#include "runtime/text/vertical_writing.h"

namespace torvex::testing {
namespace {

// Sends script calls to System.messageWindow and Vertical, compares the answers, and then reads
// the NVL page state to see what was stored. Rows run in order on one shared page, so the checks
// after the table see the sum of the accepted rows. Vertical writing has its own shared state,
// which reaches the page through the window, and the fixture resets both before and after each
// test.
class MessageNvlApiTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    Reset();
  }
  void TearDown() override {
    Reset();
    ApiTest::TearDown();
  }
  // The default and the current value are both cleared, because a default left on by one test
  // would change what the next one starts from.
  static void Reset() {
    VerticalWriting& v = GetVerticalWriting();
    v.defaultOn = false;
    v.on = false;
    ResetMessageWindowForTest();
  }
  // Ignores whether Call succeeded, since the same helper serves refused and accepted rows; the
  // text alone tells them apart.
  std::string Answer(const std::string& object, const std::string& method, std::vector<ScriptArg> args = {}) {
    Call(object, method, std::move(args));
    return m_result.substr(std::string("[Line 1] ").size());
  }
};

TEST_F(MessageNvlApiTest, NvlRowsCheckTheirArgumentsAndSetThePage) {
  // The first four rows have a wrong argument count and must be refused; the other five are
  // accepted and leave the values checked below the loop.
  const struct {
    const char* method;
    std::vector<const char*> args;
    const char* answer;
  } cases[] = {
      {"setNvl", {}, "System.messageWindow.setNvl requires 1 argument (on)"},
      {"setNvlArea", {"1", "2", "3"}, "System.messageWindow.setNvlArea requires 4 or 5 arguments (x, y, w, h [, gap])"},
      {"setNvlPanel", {"#000000"}, "System.messageWindow.setNvlPanel requires 2 arguments (colorHex, opacity)"},
      {"setNvlNameColor", {}, "System.messageWindow.setNvlNameColor requires 1 argument (colorHex)"},
      {"setNvl", {"1"}, "System.messageWindow.setNvl ok"},
      {"setNvlArea", {"40", "30", "10", "400", "12"}, "System.messageWindow.setNvlArea ok"},
      {"setNvlPanel", {"#102030", "x"}, "System.messageWindow.setNvlPanel ok"},
      {"setNvlNameColor", {" #FF0000 "}, "System.messageWindow.setNvlNameColor ok"},
      {"nvlNewPage", {}, "System.messageWindow.nvlNewPage ok"},
  };
  for (const auto& c : cases) {
    std::vector<ScriptArg> args;
    for (const char* a : c.args) args.push_back(Arg(a));
    EXPECT_EQ(Answer("System.messageWindow", c.method, args), c.answer) << c.method;
  }
  const NvlPageState& page = GetNvlPageState();
  EXPECT_TRUE(page.nvlOn);
  // The row asked for a width of 10, which is raised to 64.
  EXPECT_EQ(page.areaW, 64);
  EXPECT_EQ(page.paragraphGap, 12);
  // The colour is kept as 0x00BBGGRR, so "#102030" has its red 0x10 in the lowest byte.
  EXPECT_EQ(page.panelColour, 0x302010u);
  EXPECT_FLOAT_EQ(page.panelOpacity, 0.6f) << "an unreadable opacity";
  // The name colour stays a text, with the blanks around it removed.
  EXPECT_EQ(page.nameColour, "#FF0000");
  EXPECT_EQ(Answer("System.messageWindow", "setNvlArea", {Arg("0"), Arg("0"), Arg("100"), Arg("100")}),
            "System.messageWindow.setNvlArea ok");
  EXPECT_EQ(page.paragraphGap, -1) << "four arguments: automatic gap";
}

TEST_F(MessageNvlApiTest, VerticalFollowsItsDefaultUntilSetAndSwitchesThePage) {
  EXPECT_EQ(Answer("Vertical", "setDefault", {Arg("1")}), "1");
  EXPECT_EQ(Answer("Vertical", "isOn"), "1");
  EXPECT_TRUE(GetNvlPageState().vertical) << "the page follows through the window hook";
  EXPECT_EQ(Answer("Vertical", "set", {Arg("0")}), "1");
  EXPECT_EQ(Answer("Vertical", "isOn"), "0");
  // Still 1 while isOn answers 0, so isDefault reports the default itself and not whether the two
  // agree.
  EXPECT_EQ(Answer("Vertical", "isDefault"), "1");
  EXPECT_FALSE(GetNvlPageState().vertical);
  // An explicit set does not hold for good: after the default goes to 0 and back to 1, isOn
  // follows it to 1 again.
  EXPECT_EQ(Answer("Vertical", "setDefault", {Arg("0")}), "1");
  EXPECT_EQ(Answer("Vertical", "setDefault", {Arg("1")}), "1");
  EXPECT_EQ(Answer("Vertical", "isOn"), "1");
  EXPECT_FALSE(Call("Vertical", "flip"));
}

}  // namespace
}  // namespace torvex::testing
