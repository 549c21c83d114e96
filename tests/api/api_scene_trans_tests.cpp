// The SceneTrans and Eyecatch objects: names, limits and refusals of the
// registries, the defaults, and playing through the bridges.
#include <gtest/gtest.h>

#include <string>

#include "api_test_util.h"
#include "runtime/scenario/transitions/transition_params.h"
#include "runtime/script/scene_trans_registry.h"
#include "runtime/script/transition_bridges.h"

namespace torvex::testing {
namespace {

// Setup text that define accepts under a valid name, so where a test passes it and expects a
// refusal, the cause is the name or the count of entries, not the text.
constexpr const char* kDefinition = "transition 1\nlength 500\nlayer a @fill\n";

// The registries live for the process: every test starts and ends empty.
void ResetRegistries() {
  // Presets and definitions are cleared apart from the defaults, because clearing one does not
  // stand in for resetting the other.
  ClearSceneTransCustom();
  ResetSceneTransDefaults();
  // Assigns over the singleton in place, so it returns to its member defaults while staying the
  // same object.
  EyecatchDefaults::Instance() = EyecatchDefaults();
}

class SceneTransTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ResetRegistries();
  }
  void TearDown() override {
    ResetRegistries();
    ApiTest::TearDown();
  }
  // Returns whether the script call succeeded; the log line it leaves is read from m_result, so
  // check that before the next call.
  bool Trans(const std::string& method, std::vector<ScriptArg> args = {}) {
    return Call("SceneTrans", method, std::move(args));
  }
  const SceneTransCustomDefs& Defs() const { return SceneTransCustomDefs::Instance(); }
};

TEST_F(SceneTransTest, NamesThatPresetsAndDefinitionsRefuse) {
  // One name per rule: a built-in type, 33 characters where 32 is the limit, a dot, a space, and
  // empty. For the empty name the expected message simply ends after the colon.
  const std::string refused[] = {"fade", std::string(33, 'a'), "a.b", "a b", ""};
  for (const std::string& name : refused) {
    EXPECT_FALSE(Trans("setPreset", {Arg(name), Arg("iris")})) << name;
    EXPECT_EQ(m_result, "[Line 1] SceneTrans.setPreset failed: 組の名前は英数字・_・-（32 字まで。組み込みの型の名前は使えない）: " + name);
    EXPECT_FALSE(Trans("define", {Arg(name), Arg(kDefinition)})) << name;
    EXPECT_EQ(m_result, "[Line 1] SceneTrans.define failed: 定義の名前は英数字・_・-（32 字まで。組み込みの型の名前は使えない）: " + name);
  }
  EXPECT_TRUE(Trans("setPreset", {Arg(std::string(32, 'a')), Arg("iris")}));
  // Only a whole built-in name is reserved: this one starts with "Fade" yet passes, and it also
  // covers capitals, digits, hyphen and underscore.
  EXPECT_TRUE(Trans("define", {Arg("Fade-2_x"), Arg(kDefinition)}));
  EXPECT_EQ(m_result, "[Line 1] SceneTrans.define ok");
  // The name is valid here, so the text causes the refusal. The count of 1 below is Fade-2_x
  // alone, since presets are held in a separate list.
  EXPECT_FALSE(Trans("define", {Arg("bad"), Arg("transition 2\n")}));
  EXPECT_EQ(Defs().definitions.size(), 1u);
}

TEST_F(SceneTransTest, PresetBodies) {
  // The first word becomes the base type and the rest the arguments, with keys lowercased: IN=800
  // is stored as in=800.
  ASSERT_TRUE(Trans("setPreset", {Arg("soft"), Arg("iris IN=800 out=600")}));
  ASSERT_NE(Defs().FindPreset("soft"), nullptr);
  EXPECT_EQ(Defs().FindPreset("soft")->base_type, "iris");
  EXPECT_EQ(Defs().FindPreset("soft")->arguments, (std::vector<std::string>{"in=800", "out=600"}));

  // The same key is repeated 32 times, in=0 to in=31, and all are kept: the limit counts entries
  // as written and does not merge duplicates.
  std::string many = "fade";
  for (int i = 0; i < 32; ++i) many += " in=" + std::to_string(i);
  EXPECT_TRUE(Trans("setPreset", {Arg("many"), Arg(many)}));
  EXPECT_EQ(Defs().FindPreset("many")->arguments.size(), 32u);

  struct Case {
    std::string body;
    std::string reason;
  };
  // "soft" is already stored, while "mine" is the very name being set, so a preset can build
  // neither on another preset nor on itself. The entry with many adds a 33rd key. The last body is
  // 2055 bytes and has no "=", yet it reports the length, so size is checked before the key form.
  const Case cases[] = {
      {"soft in=100", "組の型に組は書けません: soft"},
      {"mine in=100", "組の型に組は書けません: mine"},
      {"in=800", "組の頭は型の名前です: in=800"},
      {"fade Type=fade", "type は組に書けません"},
      {"fade bg=x.png", "bg は組に書けません"},
      {"fade in", "組のキーは キー=値 で書きます: in"},
      {"fade =5", "組のキーは キー=値 で書きます: =5"},
      {"a:b", "使えない型の名前です: a:b"},
      {"", "組の中身は \"型 キー=値 …\" で書きます"},
      {"fade \"in=1", "組の中身は \"型 キー=値 …\" で書きます"},
      {many + " out=1", "組のキーは 32 まで"},
      {"fade " + std::string(2050, 'x'), "組の中身が長すぎます（2KB まで）"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Trans("setPreset", {Arg("mine"), Arg(c.body)})) << c.body;
    EXPECT_EQ(m_result, "[Line 1] SceneTrans.setPreset failed: " + c.reason) << c.body;
  }
  // A refused value comes from the parameter reader; nothing was stored.
  EXPECT_FALSE(Trans("setPreset", {Arg("soft"), Arg("fade in=abc")}));
  // A failed replacement keeps the old preset whole. The count of 2 below is soft and many; no
  // refused "mine" was stored.
  EXPECT_EQ(Defs().FindPreset("soft")->base_type, "iris");
  EXPECT_EQ(Defs().presets.size(), 2u);

  EXPECT_TRUE(Trans("removePreset", {Arg("soft")}));
  EXPECT_FALSE(Trans("removePreset", {Arg("soft")}));
  // Removing an absent name fails with no reason text after the colon.
  EXPECT_EQ(m_result, "[Line 1] SceneTrans.removePreset failed: ");
}

TEST_F(SceneTransTest, RegistryLimitsRefuseNewNamesButReplaceOldOnes) {
  // Fills the registry by direct calls, p0 to p63, so p64 would be the 65th entry. Replacing p3
  // still works because the count does not grow.
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(SetSceneTransPreset("p" + std::to_string(i), "fade", nullptr));
  EXPECT_FALSE(Trans("setPreset", {Arg("p64"), Arg("fade")}));
  EXPECT_EQ(m_result, "[Line 1] SceneTrans.setPreset failed: 組は 64 まで");
  EXPECT_TRUE(Trans("setPreset", {Arg("p3"), Arg("iris")}));
  EXPECT_EQ(Defs().FindPreset("p3")->base_type, "iris");

  // The preset list is still full here, which shows that the two limits are counted separately.
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(DefineSceneTrans("d" + std::to_string(i), kDefinition, nullptr));
  EXPECT_FALSE(Trans("define", {Arg("d32"), Arg(kDefinition)}));
  EXPECT_EQ(m_result, "[Line 1] SceneTrans.define failed: 定義は 32 まで");
  EXPECT_TRUE(Trans("define", {Arg("d0"), Arg("transition 1\nlength 700\nlayer a @fill\n")}));
  EXPECT_EQ(*Defs().FindDefinition("d0"), "transition 1\nlength 700\nlayer a @fill\n");
  EXPECT_TRUE(Trans("undefine", {Arg("d0")}));
  EXPECT_EQ(Defs().definitions.size(), 31u);

  EXPECT_TRUE(Trans("clearCustom"));
  EXPECT_TRUE(Defs().presets.empty());
  EXPECT_TRUE(Defs().definitions.empty());
}

TEST_F(SceneTransTest, Defaults) {
  // A reference to the live defaults, so each check below sees what the preceding script call
  // wrote.
  SceneTransDefaults& d = SceneTransDefault::Instance();
  EXPECT_FALSE(Trans("setDefault", {Arg("bg"), Arg("x.png")}));
  EXPECT_EQ(m_result, "[Line 1] SceneTrans.setDefault: bg は既定にできません");
  EXPECT_FALSE(Trans("setDefault", {Arg("in")}));
  EXPECT_EQ(m_result, "[Line 1] SceneTrans.setDefault(キー, 値)");

  EXPECT_TRUE(Trans("setDefault", {Arg("IN"), Arg("800")}));
  EXPECT_EQ(d.options, (std::vector<std::pair<std::string, std::string>>{{"in", "800"}}));
  EXPECT_TRUE(Trans("setDefault", {Arg("in"), Arg("900")}));
  EXPECT_EQ(d.options.front().second, "900");
  // The message echoes the key as typed. "-" leaves no entry in options: the list is empty once
  // "in" is removed below.
  EXPECT_TRUE(Trans("setDefault", {Arg("Time"), Arg("-")}));
  EXPECT_EQ(m_result, "[Line 1] SceneTrans.setDefault Time=-");
  // An empty value removes the key, whereas leaving the value out, as above, is a usage error.
  EXPECT_TRUE(Trans("setDefault", {Arg("in"), Arg("")}));
  EXPECT_TRUE(d.options.empty());
  EXPECT_FALSE(Trans("setDefault", {Arg("in"), Arg("soon")}));
  EXPECT_TRUE(d.options.empty());

  // The registry is empty, so myTrans is not defined, yet it is accepted as a default type.
  for (const char* type : {"myTrans", "trans/mine", "iris"}) {
    EXPECT_TRUE(Trans("setDefault", {Arg("type"), Arg(type)})) << type;
    EXPECT_EQ(d.type, type);
  }
  EXPECT_FALSE(Trans("setDefault", {Arg("type"), Arg("a:b")}));
  EXPECT_EQ(m_result, "[Line 1] SceneTrans.setDefault: 使えない型の名前です: a:b");

  // A 33rd key is refused.
  for (int i = 0; i < 32; ++i) d.options.emplace_back("k" + std::to_string(i), "1");
  // The list was empty before the loop filled it with 32 keys, so "out" is a new key and not a
  // replacement.
  EXPECT_FALSE(Trans("setDefault", {Arg("out"), Arg("100")}));
  EXPECT_EQ(m_result, "[Line 1] SceneTrans.setDefault: 既定のキーは 32 まで");

  EXPECT_TRUE(Trans("setHide", {Arg("message, menubar")}));
  EXPECT_EQ(m_result, "[Line 1] SceneTrans.setHide message,menubar");
  // 70000 is clamped to 60000 rather than refused, and the message does not show the fade.
  EXPECT_TRUE(Trans("setHide", {Arg("none"), Arg("70000", false)}));
  EXPECT_EQ(m_result, "[Line 1] SceneTrans.setHide none");
  EXPECT_EQ(d.msgfade, 60000);
  EXPECT_FALSE(Trans("setHide", {Arg("screen")}));
  EXPECT_EQ(m_result, "[Line 1] SceneTrans.setHide: 知らない語です: screen");
  // Still false from the earlier "none": a refused word changes nothing.
  EXPECT_FALSE(d.hide_message);

  EXPECT_TRUE(Trans("resetDefaults"));
  EXPECT_EQ(m_result, "[Line 1] SceneTrans.resetDefaults");
  EXPECT_EQ(d.type, "fade");
  EXPECT_TRUE(d.options.empty());
  EXPECT_TRUE(d.hide_message && d.hide_menubar);
  EXPECT_EQ(d.msgfade, 0);

  EXPECT_FALSE(Trans("exists"));
  EXPECT_EQ(m_result, "[Line 1] SceneTrans: 知らないメソッドです: exists");
}

TEST_F(SceneTransTest, PlayAndExistsBridges) {
  EXPECT_FALSE(Trans("play", {Arg("fade \"white")}));
  EXPECT_EQ(m_result, "[Line 1] SceneTrans.play failed");
  // A play refused while parsing must not leave the screen covered.
  EXPECT_EQ(IsSceneTransCovered(), 0);
  std::string many = "fade";
  for (int i = 0; i < 40; ++i) many += " in=100";
  EXPECT_FALSE(Trans("play", {Arg(many)}));
  EXPECT_FALSE(Trans("playIn", {Arg("nosuch_type")}));
  EXPECT_EQ(m_result, "[Line 1] SceneTrans.playIn failed");

  // Nothing is defined yet, so these two answers come from built-in types; "mine" below shows that
  // definitions count too.
  EXPECT_EQ(SceneTransExistsBridge("rule"), 1);
  EXPECT_EQ(SceneTransExistsBridge("iris"), 1);
  EXPECT_EQ(SceneTransExistsBridge("nosuch_type"), 0);
  EXPECT_EQ(SceneTransExistsBridge(nullptr), 0);
  EXPECT_TRUE(Trans("define", {Arg("mine"), Arg(kDefinition)}));
  EXPECT_EQ(SceneTransExistsBridge("mine"), 1);
  EXPECT_EQ(EyecatchExistsBridge("nosuch"), 0);

  // The second argument reaches the eyecatch parser only when not negative.
  EXPECT_EQ(PlayEyecatchBridge(nullptr, false, -1), 0);
  EXPECT_EQ(PlayEyecatchBridge("pic.png", false, 700000), 0);
  EXPECT_EQ(PlayEyecatchBridge("../pic.png", false, -1), 0);
}

TEST_F(SceneTransTest, EyecatchDefaults) {
  EyecatchDefaults& d = EyecatchDefaults::Instance();
  // -1 keeps the current first time and the omitted third one stays as well, giving 2000 800 500.
  EXPECT_TRUE(Call("Eyecatch", "setDefaultTime", {Arg("-1", false), Arg("800", false)}));
  EXPECT_EQ(m_result, "[Line 1] Eyecatch.setDefaultTime 2000 800 500");
  // Over-limit times are refused and leave show_ms alone, while the vague value of 300 below is
  // clamped to 255.
  EXPECT_FALSE(Call("Eyecatch", "setDefaultTime", {Arg("700000", false)}));
  EXPECT_EQ(m_result, "[Line 1] Eyecatch.setDefaultTime: 600000 ms まで");
  EXPECT_EQ(d.show_ms, 2000);

  EXPECT_TRUE(Call("Eyecatch", "setDefaultRule", {Arg("rule/a.png"), Arg("300", false)}));
  EXPECT_EQ(d.vague, 255);
  EXPECT_TRUE(Call("Eyecatch", "setDefaultRule", {Arg("none")}));
  EXPECT_EQ(m_result, "[Line 1] Eyecatch.setDefaultRule (fade)");
  EXPECT_TRUE(d.rule.empty());
  EXPECT_FALSE(Call("Eyecatch", "setDefaultRule", {Arg("../x.png")}));
  EXPECT_EQ(m_result, "[Line 1] Eyecatch.setDefaultRule: 使えない名前です: ../x.png");
  EXPECT_TRUE(Call("Eyecatch", "setDefaultSe", {Arg("")}));
  EXPECT_EQ(m_result, "[Line 1] Eyecatch.setDefaultSe (none)");
  EXPECT_TRUE(Call("Eyecatch", "setDefaultBgm", {Arg("stop")}));
  // An empty name replaces "stop" with "keep", not with an empty string.
  EXPECT_TRUE(Call("Eyecatch", "setDefaultBgm", {Arg("")}));
  EXPECT_EQ(d.bgm, "keep");
  EXPECT_FALSE(Call("Eyecatch", "setDefaultBgm", {Arg("a|b")}));
  EXPECT_TRUE(Call("Eyecatch", "setDefaultKeep", {Arg("1", false)}));
  EXPECT_EQ(m_result, "[Line 1] Eyecatch.setDefaultKeep 1");
  EXPECT_TRUE(Call("Eyecatch", "setHide", {Arg("message"), Arg("250", false)}));
  EXPECT_EQ(m_result, "[Line 1] Eyecatch.setHide message fade=250");
  EXPECT_FALSE(Call("Eyecatch", "setHide", {Arg("all")}));
  EXPECT_EQ(m_result, "[Line 1] Eyecatch.setHide: message・menubar・none を , で並べてください: all");

  // Time, keep, hide and fade were all changed above, so the checks below prove a real reset: 800
  // back to 500, and 250 back to 0.
  EXPECT_TRUE(Call("Eyecatch", "resetDefaults"));
  EXPECT_EQ(m_result, "[Line 1] Eyecatch.resetDefaults ok");
  EXPECT_EQ(d.in_ms, 500);
  EXPECT_FALSE(d.keep);
  EXPECT_TRUE(d.hide_message);
  EXPECT_EQ(d.msgfade_ms, 0);
  // Playing is not a method of the script object; the test above reaches it through
  // PlayEyecatchBridge.
  EXPECT_FALSE(Call("Eyecatch", "play"));
  EXPECT_EQ(m_result, "[Line 1] Eyecatch: 知らない関数です: play");
}

}  // namespace
}  // namespace torvex::testing
