// Reading, MessageFace, BgMovie and PlayerName through the dispatcher chain,
// and what a text-scale change does to the message window.
#include <gtest/gtest.h>

#include "api/api_test_util.h"
#include "runtime/api/host/message_aid_hooks.h"
#include "runtime/bind/builtin_value.h"
#include "runtime/text/bg_movie.h"
#include "runtime/text/message_face.h"
#include "runtime/text/message_window.h"
#include "runtime/text/player_name.h"
#include "runtime/text/reading_settings.h"

namespace torvex::testing {
namespace {

// Drives four script objects, Reading, MessageFace, BgMovie and PlayerName, through Call and
// compares the answer text, then reads the runtime state behind them. That state outlives a single
// test, so the fixture clears the face before each test and the names, reading settings and movie
// after it. Two tests go past the answers: one runs a script in which the returned values are
// computed with, and one wires the settings' change callback to the message window by hand.
class MessageAidObjects : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    GetMessageFace().ResetForTest();
  }
  void TearDown() override {
    GetPlayerName().ResetForTest();
    ReadingSettings::Instance().ResetForTest();
    BgMovie::Stop();
    ApiTest::TearDown();
  }
  std::string Answer(const std::string& object, const std::string& method, std::vector<ScriptArg> args = {}) {
    EXPECT_TRUE(Call(object, method, std::move(args))) << object << "." << method << ": " << m_result;
    return m_result.substr(std::string("[Line 1] ").size());
  }
};

TEST_F(MessageAidObjects, ObjectsAnswerTheirResultValues) {
  EXPECT_EQ(Answer("PlayerName", "setDefault", {Arg("hero"), Arg("Taro")}), "1");
  EXPECT_EQ(Answer("PlayerName", "get", {Arg("hero")}), "Taro");
  // The argument is a step, not a percentage: 9 reads back as 130, and the last test gets 115 from
  // step 2 and 100 from step 1.
  EXPECT_EQ(Answer("Reading", "setTextScale", {Arg("9", false)}), "1");
  EXPECT_EQ(Answer("Reading", "getTextScalePercent"), "130");
  EXPECT_EQ(Answer("Reading", "getEmphasisColorHex"), "#E5402C");
  EXPECT_EQ(Answer("BgMovie", "play", {Arg("movie/water"), Arg("3", false)}), "1");
  EXPECT_EQ(Answer("BgMovie", "getName"), "movie/water");
  EXPECT_EQ(Answer("MessageFace", "isVisible"), "0");
  // Goes through Call because Answer would count the refusal as a failure.
  EXPECT_FALSE(Call("MessageFace", "noSuch"));
  EXPECT_EQ(m_result, "[Line 1] Unknown MessageFace method: noSuch");
}

TEST_F(MessageAidObjects, FullLanguageScriptsGetTheResultValues) {
  // Both binders have to be in place before the script runs, or its object names would have
  // nothing to resolve to.
  AddBuiltinObjectBinder(&IsReadingObjectName, &CallReadingMethod);
  AddBuiltinObjectBinder(&IsMessageAidObjectName, &CallMessageAidMethod);
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteString("// @torvex\n"
                                      "PlayerName.setDefault(\"hero\", \"Taro\");\n"
                                      "var n = PlayerName.get(\"hero\");\n"
                                      "var p = Reading.getTextScalePercent() + 1;\n"
                                      "PlayerName.set(\"out\", n + \"/\" + p);\n"
                                      "PlayerName.noSuch();\n",
                                      result));
  // 101 shows that the getter hands the script a number: 100 + 1 is added, where a text would have
  // been joined to "1001".
  EXPECT_EQ(PlayerName::Get("out"), "Taro/101");
  // The unknown method comes last and is reported in the result text, while ExecuteString still
  // returns true.
  EXPECT_NE(result.find("Unknown PlayerName method: noSuch"), std::string::npos) << result;
}

TEST_F(MessageAidObjects, LoadingAScenarioClearsFaceMovieAndSetNames) {
  Answer("PlayerName", "setDefault", {Arg("hero"), Arg("Taro")});
  Answer("PlayerName", "set", {Arg("hero"), Arg("Kei")});
  Answer("MessageFace", "show", {Arg("smile")});
  Answer("BgMovie", "play", {Arg("movie/water")});
  // The outcome of the load is not checked, since the clearing is what matters here.
  Call("System", "loadScenario", {Arg("scenario/none_such")});
  // The set name "Kei" is dropped and the default shows through again.
  EXPECT_EQ(Answer("PlayerName", "get", {Arg("hero")}), "Taro");
  EXPECT_EQ(Answer("MessageFace", "getFile"), "");
  EXPECT_EQ(Answer("BgMovie", "isPlaying"), "0");
}

TEST_F(MessageAidObjects, TextScaleReachesTheMessageWindow) {
  ReadingSettings& reading = ReadingSettings::Instance();
  // The callback is shared, so it is moved out here and must be moved back at the end, or later
  // tests would keep this one.
  auto saved = std::move(reading.onChange);
  reading.onChange = [](ReadingSettings::Change change) { ReadingAidsWinHook(static_cast<int>(change)); };
  MessageWindowState& s = GetMessageWindowState();
  // Starts at 1 so that the 0 expected below can come from nothing but the scale change.
  s.fitDone = 1;
  const std::int32_t counter = GetMessageWindowChangeCounter();
  Answer("Reading", "setTextScale", {Arg("2", false)});
  EXPECT_EQ(s.requestedTextScale, 115);
  EXPECT_EQ(s.appliedTextScale, 115);
  EXPECT_EQ(s.fitDone, 0);
  EXPECT_GT(GetMessageWindowChangeCounter(), counter);
  Answer("Reading", "setTextScale", {Arg("1", false)});
  EXPECT_EQ(s.requestedTextScale, 100);
  reading.onChange = std::move(saved);
}

}  // namespace
}  // namespace torvex::testing
