// The engine objects whose methods full-language scripts hand to their
// subsystem's binder: an unknown method answers undefined with its line, a
// method that answers nothing answers 0, and the arguments reach the
// binder as texts or numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/api_test_util.h"
#include "runtime/api/host/engine_object_binders.h"
#include "runtime/bind/builtin_value.h"
#include "runtime/effects/emotes/emote_model.h"
#include "runtime/render/mask_layers.h"
#include "runtime/screens/achievements.h"
#include "runtime/screens/rating_settings.h"
#include "runtime/screens/tips_glossary.h"
#include "runtime/screens/unlock_objects.h"
#include "runtime/script/builtin_object_call.h"
#include "runtime/script/script_interpreter.h"
#include "runtime/text/message_face.h"
#include "runtime/text/player_name.h"
#include "runtime/text/reading_settings.h"

namespace torvex::testing {
namespace {

class EngineObjects : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    // The binders the program adds at start-up.
    AddEngineObjectBinders();
    AddUnlockScriptObjects();
    AddBuiltinObjectBinder(&IsReadingObjectName, &CallReadingMethod);
    AddBuiltinObjectBinder(&IsMessageAidObjectName, &CallMessageAidMethod);
  }
  void TearDown() override {
    GetMaskLayers() = MaskLayers{};
    GetRatingSettings() = RatingSettings{};
    GetTipsData() = TipsData{};
    GetAchievementRegistry() = AchievementRegistry{};
    GetPlayerName().ResetForTest();
    ApiTest::TearDown();
  }
  std::string Run(const std::string& body) {
    std::string output;
    EXPECT_TRUE(m_engine->ExecuteString("// @torvex\n" + body, output)) << output;
    return output;
  }
};

TEST_F(EngineObjects, AnUnknownMethodAnswersUndefinedAndNamesItsLine) {
  const std::vector<std::string> objects = {"Reading", "MessageFace", "BgMovie", "Vertical", "PlayerName", "Mask",
                                            "MovieLayer", "FxMovie", "Filter", "Cutin", "BattleFx",
                                            "Emote", "Tips", "Achievement", "Rating", "Update"};
  std::string body;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    body += "System.setVarStr(\"t" + std::to_string(i) + "\", typeof " + objects[i] + ".nosuch(1, \"x\"));\n";
  }
  const std::string output = Run(body);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const std::string line = "[Line " + std::to_string(i + 2) + "] Unknown " + objects[i] + " method: nosuch";
    EXPECT_NE(output.find(line), std::string::npos) << objects[i] << " in:\n" << output;
    EXPECT_EQ(m_engine->GetVarString("t" + std::to_string(i)), "undefined") << objects[i];
  }
}

// A handled call whose binder sets no answer answers the number 0.
bool QuietBinder(std::string_view, std::string_view method, const BuiltinArgs&, BuiltinValue*) {
  return method == "quiet";
}

TEST_F(EngineObjects, AHandledCallThatSetsNothingAnswersZero) {
  AddBuiltinObjectBinder([](std::string_view object) { return object == "QuietProbe"; }, &QuietBinder);
  ScriptInterpreter interpreter;
  std::string output;
  TScriptValue result = MakeString("before");
  ASSERT_TRUE(CallBuiltinObject(interpreter, MakeNamedObject("QuietProbe"), "quiet", {}, 3, output, &result));
  EXPECT_EQ(result.tag, ValueTag::Number);
  EXPECT_EQ(ValueToNumber(result), 0);
  EXPECT_TRUE(output.empty()) << output;
}

// The documented answers of 1 stay, now that nothing starts the answer at 1:
// the setters of Mask, Emote, the layers, the message aids, Rating, Tips and
// Achievement.
TEST_F(EngineObjects, TheDocumentedAnswersOfOneStay) {
  Run("System.setVarStr(\"ones\", \"\" + Mask.clear(1) + Mask.clearAll() + Mask.clearItems(1) + Emote.clear() +\n"
      "                               Emote.clearAll() + MovieLayer.stop() + BattleFx.setFlash(50) +\n"
      "                               PlayerName.set(\"k\", \"v\") + Vertical.setDefault(0) + Vertical.set(0) +\n"
      "                               Vertical.isOn());\n"
      "System.setVarStr(\"rating\", \"\" + Rating.setLevels(\"a\", \"b\") + Rating.setMax(1) + Rating.lock(1) +\n"
      "                                 Rating.unlock() + Rating.setLevel(0) + Rating.alt(\"x\", 1, \"y\") +\n"
      "                                 Rating.clearAlts());\n"
      "System.setVarStr(\"tips\", \"\" + Tips.define(\"w\", \"t\") + Tips.setNotify(0) + Tips.setTagColor(\"#fff\") +\n"
      "                               Tips.setTagColor(\"bad colour\"));\n"
      "System.setVarStr(\"achv\", \"\" + Achievement.define(\"a1\", \"t\") + Achievement.setNotify(0) +\n"
      "                               Achievement.setSteamMirror(0) + Achievement.lock(\"a1\"));\n");
  EXPECT_EQ(m_engine->GetVarString("ones"), "11111111110");
  EXPECT_EQ(m_engine->GetVarString("rating"), "1111111");
  EXPECT_EQ(m_engine->GetVarString("tips"), "1111");
  EXPECT_EQ(m_engine->GetVarString("achv"), "1111");
}

// A script string reaches the binder as its text, every other value as its
// number: true 1, undefined, null, arrays and objects 0.
TEST_F(EngineObjects, ArgumentsGoAsTextsOrNumbers) {
  Run("PlayerName.set(\"s\", \"text\");\n"
      "PlayerName.set(\"n\", 5);\n"
      "PlayerName.set(\"b\", true);\n"
      "PlayerName.set(\"u\", undefined);\n"
      "PlayerName.set(\"z\", null);\n"
      "PlayerName.set(\"a\", [1, 2]);\n"
      "PlayerName.set(\"o\", {a: 1});\n");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"s", "text"}, {"n", "5"}, {"b", "1"}, {"u", "0"}, {"z", "0"}, {"a", "0"}, {"o", "0"}};
  for (const auto& [key, name] : expected) EXPECT_EQ(PlayerName::Get(key), name) << key;
}

}  // namespace
}  // namespace torvex::testing
