/*
 * Drives the script object Select through Call and checks both its answer text and the choice
 * state behind it. Each test sends script arguments as text, reads the answer with the line prefix
 * cut off, then looks at the settings, entries, time limit or engine variables that the call
 * changed. That state is reached through global accessors and outlives a test, so the fixture
 * resets it first. Within a test the calls build on one another, and their order matters.
 */
#include <gtest/gtest.h>

#include "api/api_test_util.h"
#include "runtime/text/choice_settings.h"

namespace torvex::testing {
namespace {

class SelectTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    // Entries, settings and time limit are globals that a fresh engine does not replace; without
    // these resets a test would start from the arrangement or armed limit of the one before.
    ClearSelect();
    GetChoiceSettings() = ChoiceSettings{};
    GetChoiceTimeLimit() = ChoiceTimeLimit{};
  }
  /// Select.method(args) answered true; its text without the line prefix.
  std::string Ok(const std::string& method, std::vector<ScriptArg> args = {}) {
    // A false return is reported with the answer text, but the test goes on.
    EXPECT_TRUE(Call("Select", method, std::move(args))) << method << ": " << m_result;
    // Cuts nine characters by length without comparing them. An answer that is just the prefix
    // gives an empty text; a shorter one makes substr throw std::out_of_range.
    return m_result.substr(std::string("[Line 1] ").size());
  }
};

TEST_F(SelectTest, ArrangementIsNormalisedAndKeepsWhatIsNotGiven) {
  EXPECT_EQ(Ok("setArrange", {Arg("3"), Arg("40"), Arg("500")}), "Select.setArrange 3 40 400");
  // With one argument the other two keep their stored values, here 40 and 400 from the call above,
  // where 500 had been cut to 400.
  EXPECT_EQ(Ok("setArrange", {Arg("3")}), "Select.setArrange 3 40 400");
  // Zero is a value of its own: -5 is raised to 1, but 0 stays 0.
  EXPECT_EQ(Ok("setArrange", {Arg("-5")}), "Select.setArrange 1 40 400");
  EXPECT_EQ(Ok("setArrange", {Arg("0")}), "Select.setArrange 0 40 400");
  EXPECT_EQ(Ok("setArrange", {Arg("12"), Arg("-9"), Arg("-7")}), "Select.setArrange 8 0 -1");
  EXPECT_EQ(Ok("setItemWidth", {Arg("0"), Arg("5")}), "Select.setItemWidth -1 fit=1");
  EXPECT_EQ(Ok("setItemWidth", {Arg("4000"), Arg("0"), Arg("10")}), "Select.setItemWidth 1280 fit=0");
  // The 10 given just above is not stored as it is; the fit width ends at 40.
  EXPECT_EQ(GetChoiceSettings().arrangement.minFitWidth, 40);
}

TEST_F(SelectTest, EntriesAndTheirLookups) {
  Ok("setHideDisabled", {Arg("1")});
  // Adding a disabled entry while such entries are hidden still answers ok, but stores nothing, so
  // two entries remain after three adds.
  EXPECT_EQ(Ok("add", {Arg("Hidden"), Arg("h"), Arg("0")}), "Select.add ok");
  Ok("add", {Arg("Go north")});
  Ok("add", {Arg("Go south"), Arg("south")});
  ASSERT_EQ(GetChoiceEntries().size(), 2u);
  // An entry added without a value takes its text as the value.
  EXPECT_EQ(GetChoiceEntries()[0].value, "Go north");
  // An index out of range still returns true; just the answer text tells the script about it.
  EXPECT_EQ(Ok("setItemPos", {Arg("99"), Arg("10"), Arg("10")}), "Select.setItemPos: その番号の札がありません");
  // Index -1 means the last entry, so entry 1 gets y 20.
  EXPECT_EQ(Ok("setItemPos", {Arg("-1"), Arg("10"), Arg("20")}), "Select.setItemPos ok");
  EXPECT_EQ(GetChoiceEntries()[1].y, 20);
  EXPECT_FALSE(Call("Select", "setItemPos", {Arg("1"), Arg("2")}));
  EXPECT_EQ(m_result, "[Line 1] Select.setItemPos(番号, x, y) の引数が足りません");
  Ok("setEnabled", {Arg("south"), Arg("0")});
  EXPECT_FALSE(GetChoiceEntries()[1].enabled);
  // An unknown value is accepted silently, unlike an unknown index.
  EXPECT_EQ(Ok("setEnabled", {Arg("nobody"), Arg("0")}), "Select.setEnabled ok");
  EXPECT_FALSE(Call("Select", "addImage", {Arg("v")}));
  EXPECT_EQ(m_result, "[Line 1] Select.addImage requires 7+ args");
  Ok("clear");
  EXPECT_TRUE(GetChoiceEntries().empty());
  EXPECT_EQ(Ok("show"), "");  // no entries: answers at once
  EXPECT_EQ(Ok("getSelectedIndex"), "-1");
}

TEST_F(SelectTest, TimeLimitAndItsScale) {
  EXPECT_EQ(Ok("setTimeLimitScale", {Arg("100")}), "Select.setTimeLimitScale 10.000000");
  for (const char* bad : {"1.5x", "0", "-2", "", "nan"}) {
    EXPECT_FALSE(Call("Select", "setTimeLimitScale", {Arg(bad)})) << bad;
    EXPECT_EQ(m_result, std::string("[Line 1] Select.setTimeLimitScale: 0 より大きい数を書いてください: ") + bad);
  }
  EXPECT_EQ(Ok("setTimeLimitScale", {Arg("1.5")}), "Select.setTimeLimitScale 1.500000");
  // The scale is applied when the limit is set: 1000 ms times 1.5 arms 1500 ms.
  EXPECT_EQ(Ok("setTimeLimit", {Arg("1000"), Arg("2")}), "Select.setTimeLimit 1500ms default=2");
  EXPECT_EQ(GetChoiceTimeLimit().armedMs, 1500);
  EXPECT_EQ(Ok("setTimeLimit", {Arg("0")}), "Select.setTimeLimit 0ms default=0");
  Ok("setTimeLimitEnabled", {Arg("false")});
  EXPECT_EQ(Ok("setTimeLimit", {Arg("800")}), "Select.setTimeLimit 0ms default=0");
  EXPECT_EQ(GetChoiceTimeLimit().armedMs, 1500);  // the earlier limit stays armed
  EXPECT_EQ(Ok("wasTimedOut", {Arg("f")}), "Select.wasTimedOut -> 0");
  // Counted before the read below, because operator[] would itself create a missing variable as 0.
  ASSERT_EQ(m_engine->intVars.count("f"), 1u);
  EXPECT_EQ(m_engine->intVars["f"], 0);
}

TEST_F(SelectTest, AnchorAlignAndColours) {
  EXPECT_EQ(Ok("setLayoutAnchor", {Arg("top"), Arg("500"), Arg("-4")}), "Select.setLayoutAnchor top 400 -1");
  EXPECT_EQ(Ok("setLayoutAnchor", {Arg("default"), Arg("8"), Arg("300")}), "Select.setLayoutAnchor center 8 200");
  EXPECT_FALSE(Call("Select", "setLayoutAnchor", {Arg("left")}));
  EXPECT_EQ(m_result,
            "[Line 1] Select.setLayoutAnchor: \"center\"・\"bottom\"・\"msgcenter\" のどれかを書いてください: left");
  // The rejected "left" leaves the anchor that "default" had set.
  EXPECT_EQ(GetChoiceSettings().anchor.anchor, 0);
  EXPECT_EQ(Ok("setLayoutMargin", {Arg("-3")}), "Select.setLayoutMargin 0");
  struct AlignCase {
    const char* text;
    int expected;
  };
  // Names are matched without regard to case or outer spaces, digits work too, and an unknown word
  // gives -1.
  for (AlignCase c : {AlignCase{" Centre ", 1}, {"RIGHT", 2}, {"0", 0}, {"justify", -1}}) {
    Ok("setTextAlign", {Arg(c.text)});
    EXPECT_EQ(GetChoiceSettings().textAlign, c.expected) << c.text;
  }
  Ok("setFontColorRead", {Arg("#102030")});
  // Six hex digits get a full alpha byte in front: 102030 becomes FF102030.
  EXPECT_EQ(GetChoiceSettings().colorRead, 0xFF102030u);
  Ok("setFontColorRead", {Arg("default")});
  EXPECT_EQ(GetChoiceSettings().colorRead, 0xFF9FB6DCu);
  Ok("setFont", {Arg("IPAGothic"), Arg("30"), Arg("1"), Arg("zz")});
  EXPECT_EQ(GetChoiceSettings().colorNormal, 0xFFFFFFFFu);
  // A colour is read up to its first byte that is no hex digit.
  Ok("setFontColorHover", {Arg("#GG0000")});
  EXPECT_EQ(GetChoiceSettings().colorHover, 0xFFu);
  EXPECT_EQ(Ok("setStandShift", {Arg("-900"), Arg("5000")}), "Select.setStandShift -720 2000ms");
  // The time left out keeps 2000, the value that 5000 was cut to.
  EXPECT_EQ(Ok("setStandShift", {Arg("30")}), "Select.setStandShift 30 2000ms");
  EXPECT_EQ(Ok("getHideWithMessage", {Arg("h")}), "1");  // on until turned off
  EXPECT_EQ(Ok("setHideWithMessage", {Arg("false")}), "Select.setHideWithMessage 0");
  EXPECT_EQ(Ok("getHideWithMessage", {Arg("h")}), "0");
  EXPECT_EQ(m_engine->intVars["h"], 0);
  // No argument means on.
  EXPECT_EQ(Ok("setHideWithMessage"), "Select.setHideWithMessage 1");
  EXPECT_FALSE(Call("Select", "nope"));
  EXPECT_EQ(m_result, "[Line 1] Unknown Select method: nope");
}

}  // namespace
}  // namespace torvex::testing
