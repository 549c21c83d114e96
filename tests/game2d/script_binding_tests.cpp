// The registry of the 2D script methods: its values and conversions (also
// under a locale whose decimal point is a comma), its names and the mode
// guard.
#include <clocale>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_method_rows.h"

namespace torvex {
namespace {

using Value = Game2DScriptBinding::Value;

// One table of conversions, run under the process's locale and again under
// a German one.
void ExpectBindingConversions(const char* locale) {
  // Every failure below then carries the locale's name, which is how the two runs of the same
  // tables are told apart.
  SCOPED_TRACE(locale);
  struct FromTextCase {
    const char* text;
    bool force;
    bool isString;
    double number;
  };
  // Text becomes a number only if all of it reads as one. A leading space is allowed (" 2.5"), a
  // trailing one is not ("5 " stays text), and hexadecimal is read ("0x10" is 16). "2,5" has to
  // stay text under the German locale too, where a parser that follows the locale would make it
  // 2.5. With force set, even "5" stays text.
  const FromTextCase from_text[] = {
      {"", false, true, 0}, {"5", false, false, 5},      {"5 ", false, true, 0}, {"5", true, true, 0},
      {" 2.5", false, false, 2.5}, {"2,5", false, true, 0}, {"0x10", false, false, 16},
  };
  for (const FromTextCase& c : from_text) {
    const Value v = Game2DScriptBinding::ValueFromText(c.text, c.force);
    EXPECT_EQ(v.isString, c.isString) << '"' << c.text << '"';
    // A text value keeps number at 0, so this check holds for both kinds; the text is compared for
    // strings only.
    EXPECT_EQ(v.number, c.number) << '"' << c.text << '"';
    if (v.isString) EXPECT_EQ(v.text, c.text);
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct ToIntCase {
    Value value;
    int want;
  };
  // ToInt reads the number a text starts with and cuts towards zero, so "3.9xyz" gives 3 and -3.9
  // gives -3. Finite values beyond the int range stop at its ends: 1e12 gives 2147483647. NaN,
  // "inf" and text without a number give the caller's default, 77 here. The exponent belongs to
  // the number, so "1.5e3" is 1500 and not 1.
  const ToIntCase to_int[] = {
      {Value::Text("3.9xyz"), 3},   {Value::Number(-3.9), -3},      {Value::Number(1e12), 2147483647},
      {Value::Number(-1e12), -2147483647 - 1}, {Value::Number(nan), 77}, {Value::Text("abc"), 77},
      {Value::Text("1.5e3"), 1500}, {Value::Text("inf"), 77},
  };
  for (const ToIntCase& c : to_int) EXPECT_EQ(c.value.ToInt(77), c.want) << c.value.ToString();
  // ToNumber is laxer than ValueFromText: it takes the numeric start of a text and ignores the
  // rest, and falls back to the default only when there is no such start.
  EXPECT_EQ(Value::Text("2.5px").ToNumber(0), 2.5);
  EXPECT_EQ(Value::Text("px").ToNumber(-1), -1);
  struct ToStringCase {
    double number;
    const char* want;
  };
  // The wanted texts match fifteen significant digits. 1e14 + 1 has exactly fifteen and is written
  // out, 1e15 needs sixteen and turns to exponent form, and 0.1 + 0.2, which is not exactly 0.3 in
  // binary, rounds to "0.3". The sign of negative zero is kept.
  const ToStringCase to_string[] = {{2.0, "2"},      {0.1, "0.1"},   {1e15, "1e+15"}, {-0.0, "-0"},
                                    {-0.5, "-0.5"},  {3, "3"},       {1e14 + 1, "100000000000001"},
                                    {0.1 + 0.2, "0.3"}};
  for (const ToStringCase& c : to_string) EXPECT_EQ(Value::Number(c.number).ToString(), c.want) << c.number;
  struct ArgBoolCase {
    Value value;
    bool want;
  };
  // Text is true if it is exactly "true", in lower case, or reads as a number other than 0; "yes"
  // is neither. NaN counts as true because it is not equal to 0.
  const ArgBoolCase arg_bool[] = {{Value::Text("TRUE"), false}, {Value::Text("true"), true},
                                  {Value::Text("0"), false},    {Value::Text("2"), true},
                                  {Value::Text(""), false},     {Value::Text("yes"), false},
                                  {Value::Number(nan), true},   {Value::Number(0), false}};
  for (const ArgBoolCase& c : arg_bool) {
    // The default passed is the opposite of the wanted answer, so a conversion that merely fell
    // back to it would fail.
    EXPECT_EQ(Game2DScriptBinding::ArgBool({c.value}, 0, !c.want), c.want) << c.value.ToString();
  }
  EXPECT_TRUE(Game2DScriptBinding::ArgBool({}, 0, true)) << "a missing argument takes the default";
}

TEST(Game2DScriptBindingValues, ConvertTheSameUnderEveryLocale) {
  // The argument only labels failures; the function itself sets no locale.
  ExpectBindingConversions("C");
  // The name is copied because a later setlocale call may overwrite the buffer it returns.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  // A setlocale call that fails leaves the locale as it was, so the skip has nothing to restore.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale (setup makes one)";
  ExpectBindingConversions("de_DE.UTF-8");
  // The locale belongs to the whole process; left German, it would reach the tests that run after
  // this one.
  std::setlocale(LC_ALL, before.c_str());
}

TEST(Game2DScriptBindingValues, SettersMakeOneKind) {
  // Each setter must clear the half it does not use: SetBool empties the text and SetString puts
  // the number back to 0, so no reader meets a remnant of the former kind.
  Value v = Value::Text("x");
  EXPECT_TRUE(v.SetBool(true));
  EXPECT_FALSE(v.isString);
  EXPECT_EQ(v.number, 1);
  EXPECT_TRUE(v.text.empty());
  EXPECT_TRUE(v.SetString("y"));
  EXPECT_TRUE(v.isString);
  EXPECT_EQ(v.number, 0);
  EXPECT_EQ(Game2DScriptBinding::ArgString({}, 0, "d"), "d");
  EXPECT_EQ(Game2DScriptBinding::ArgNumber({Value::Text("q")}, 0, 4), 4);
  EXPECT_EQ(Game2DScriptBinding::ArgInt({Value::Number(7.9)}, 0, 4), 7);
}

TEST(Game2DScriptBindingRegistry, HoldsEveryCoreNameOnceWithItsOwnHandler) {
  Game2DScriptBinding::Registry::ResetForTest();
  Game2DScriptBinding::Registry registry;
  Game2DScriptBinding::BuildRegistry(registry);
  EXPECT_EQ(registry.Size(), registry.Names().size()) << "no insert replaced another";
  ASSERT_EQ(Game2DCoreMethodNames().size(), 113u);
  // Counting distinct pointers shows that no two core names share a handler.
  std::set<Game2DScriptBinding::Handler> handlers;
  for (std::size_t i = 0; i < Game2DCoreMethodNames().size(); ++i) {
    const std::string name = "Game2D." + std::string(Game2DCoreMethodNames()[i]);
    ASSERT_LT(i, registry.Names().size());
    EXPECT_EQ(registry.Names()[i], name) << "core names first, in their order";
    handlers.insert(registry.Find(name));
  }
  EXPECT_EQ(handlers.size(), 113u);
  // A name that is not found would put a null pointer in the set, and one null among 112 real
  // handlers still makes 113 entries, so null is ruled out separately.
  EXPECT_FALSE(handlers.contains(nullptr));
  EXPECT_NE(registry.Find("Table.getStr"), nullptr);
  EXPECT_NE(registry.Find("Game2D.addSprite"), nullptr);
  EXPECT_EQ(registry.Find("Game2D.Begin"), nullptr) << "names are case-sensitive";

  Value out = Value::Text("kept");
  EXPECT_FALSE(Game2DScriptBinding::Call("Game2D", "Begin", {}, out));
  EXPECT_EQ(out.text, "kept") << "an unknown name leaves out alone";
  for (const char* object : {"Game2D", "Physics2D", "GameState"}) EXPECT_TRUE(Game2DScriptBinding::IsBindingObject(object));
  // Object names must match exactly: neither another case nor a trailing dot is accepted.
  for (const char* object : {"game2d", "Sound", "Game2D."}) EXPECT_FALSE(Game2DScriptBinding::IsBindingObject(object));
}

TEST(Game2DScriptBindingRegistry, TheModeGuardWarnsOncePerNameAndAnswersZero) {
  std::vector<std::string> lines;
  // The sink lambda captures nothing and reaches this test's vector through a static pointer,
  // which needs no capture.
  static std::vector<std::string>* sink_lines = nullptr;
  sink_lines = &lines;
  SetGame2DLogSink([](const char* line) { sink_lines->emplace_back(line); });
  // The guard remembers which names it has warned about, so a use of the same name in an earlier
  // test would swallow the line expected here.
  Game2DScriptBinding::ResetModeGuardForTest();
  Game2DHost& host = Game2DHost::Instance();
  ASSERT_TRUE(host.BeginMode(320, 180, 60, kGame2DPlatform));
  // Drops whatever starting the mode logged.
  lines.clear();
  // Both calls return true and answer the number 0 in place of the old text, but only the first
  // adds a log line.
  for (int i = 0; i < 2; ++i) {
    Value out = Value::Text("x");
    ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "bombs", {}, out));
    EXPECT_FALSE(out.isString);
    EXPECT_EQ(out.number, 0);
  }
  EXPECT_EQ(lines, std::vector<std::string>{"[Game2D] Game2D.bombs: この 2D のモードでは使えません（シューティングの関数。"
                                            "アクションのモードでは何もしません）\n"});
  host.End();
  lines.clear();
  Value out;
  // Asked directly with no mode running, the guard takes the call as well, and this time its
  // answer is text and not a number.
  ASSERT_TRUE(Game2DScriptBinding::ModeGuard("Game2D.checkpoint", true, out, true));
  EXPECT_TRUE(out.isString);
  EXPECT_EQ(lines, std::vector<std::string>{"[Game2D] Game2D.checkpoint: この 2D のモードでは使えません（アクションの関数。"
                                            "begin(…, \"platform\") の後で使います）\n"});
  // The sink writes to a vector local to this test, so it must be removed before the test returns.
  ResetGame2DLogForTest();
  Game2DScriptBinding::ResetModeGuardForTest();
}

// What the RPG and tactics modes were handed: short name and arguments.
std::vector<std::string>& ForwardedCalls() {
  // The hook is a plain function without state of its own, so its records live in this static;
  // they outlast a test, which is why the user clears them first.
  static std::vector<std::string> calls;
  return calls;
}

// Writes one line a call, with s= or n= showing the kind in which each argument arrived, as in
// "setSeed Game2D.setSeed n=-9". The answer 7 lets the caller see that the hook's result came
// through.
bool RecordForward(const char* shortName, const std::string& fullName, const std::vector<Value>& args, Value& out) {
  std::string call = std::string(shortName) + " " + fullName;
  for (const Value& arg : args) call += (arg.isString ? " s=" : " n=") + arg.ToString();
  ForwardedCalls().push_back(call);
  return out.SetNumber(7);
}

TEST(Game2DScriptBindingRegistry, SharedMethodsGoToTheActiveRpgOrTacticsMode) {
  // The hooks are shared by the whole process, so the installed ones are saved here and put back
  // at the end.
  const Game2DScriptBinding::FamilyHooks before = Game2DScriptBinding::InstalledFamilyHooks();
  Game2DScriptBinding::FamilyHooks hooks;
  hooks.rpgForward = &RecordForward;
  hooks.tacticsForward = &RecordForward;
  Game2DScriptBinding::InstallFamilyHooks(hooks);
  ForwardedCalls().clear();
  Game2DHost& host = Game2DHost::Instance();
  Value out;
  ASSERT_TRUE(host.BeginMode(320, 180, 60, kGame2DRpg));
  // The policy's name is turned into its number before the forward, ignoring case and outer
  // spaces: " Scene " arrives as 5, and "phase" below as 4.
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "setSavePolicy", {Value::Text(" Scene ")}, out));
  EXPECT_EQ(out.number, 7) << "the forward's answer";
  // The host keeps the seed as 9, while the mode still receives the -9 the script gave.
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "setSeed", {Value::Number(-9)}, out));
  EXPECT_EQ(host.Seed(), 9u) << "the host is seeded first";
  ASSERT_TRUE(host.BeginMode(320, 180, 60, kGame2DTactics));
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "setSavePolicy", {Value::Text("phase")}, out));
  Value refused = Value::Text("x");
  // The refusal clears the answer and never reaches the hook, so the list below has no entry for
  // "elapsed".
  EXPECT_FALSE(Game2DScriptBinding::ForwardToTactics("elapsed", "Game2D.elapsed", {}, refused));
  EXPECT_EQ(refused.number, 0) << "tactics serves the map queries and setSavePolicy only";
  EXPECT_FALSE(refused.isString);
  EXPECT_EQ(ForwardedCalls(), (std::vector<std::string>{"setSavePolicy Game2D.setSavePolicy n=5",
                                                        "setSeed Game2D.setSeed n=-9",
                                                        "setSavePolicy Game2D.setSavePolicy n=4"}));
  host.End();
  Game2DScriptBinding::InstallFamilyHooks(before);
}

}  // namespace
}  // namespace torvex
