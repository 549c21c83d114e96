// The GameState script methods: the kinds that set, add and the readers
// give the store's variables, and the persistent integers through the
// host's configuration access (names, limits, the high-score keeper).
#include <gtest/gtest.h>

#include "tests/game2d/call_by_full_name.h"

#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/state/game_state.h"
#include "tests/game2d/config_access_fake.h"

namespace torvex {
namespace {

using Value = Game2DScriptBinding::Value;

// Calls the GameState script methods by their full names and checks what they leave in the
// variable store, the configuration map and the log. The store and the host are process-wide
// singletons, so SetUp and TearDown empty the store and swap the configuration access around each
// test. Log lines collect in a function-local static vector because the sink lambda captures
// nothing and needs a place it can reach without the fixture. Most checks compare the printed text
// of a result; the stored kind and the configuration map are read directly where the text can't
// tell values apart.
std::vector<std::string>& StateLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

class GameStateMethods : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGame2DLogSink([](const char* line) { StateLogLines().emplace_back(line); });
    // The vector outlives the fixture, so lines left by an earlier test would otherwise show up in
    // this one's exact comparisons.
    StateLogLines().clear();
    GameState::Instance().Clear();
    Game2DHost::Instance().SetConfigAccess(&m_access);
  }
  void TearDown() override {
    // The host was given a pointer to this fixture's own m_access, so it is taken back before the
    // fixture is destroyed; the singleton would otherwise keep a dangling pointer.
    Game2DHost::Instance().SetConfigAccess(nullptr);
    GameState::Instance().Clear();
    ResetGame2DLogForTest();
  }
  // Uses EXPECT because a gtest ASSERT can't be used in a function that returns a value. After a
  // failed call the test goes on with whatever `out` holds.
  Value Call(const std::string& method, std::vector<Value> args) {
    Value out;
    EXPECT_TRUE(CallByFullName("GameState." + method, args, out)) << method;
    return out;
  }
  // The result as the API dispatcher prints it.
  std::string Text(const std::string& method, std::vector<Value> args) {
    return Call(method, std::move(args)).ToString();
  }
  static GameStateValue Stored(const std::string& name) {
    GameStateValue value;
    EXPECT_TRUE(GameState::Instance().Get(name, &value)) << name;
    return value;
  }
  testing::MapConfigAccess m_access;
};

TEST_F(GameStateMethods, SetAndAddChooseTheKindAndTheReadersFollowIt) {
  struct Step {
    const char* method;
    std::vector<Value> args;
    const char* result;
    std::int32_t kind;  // of "v" afterwards
  };
  // The rows share the variable "v" and run in order, each starting from what the one before left,
  // so moving a row changes the results after it. Adding 0.5 to the integer 1 makes the number
  // 1.5, and adding a whole 2 keeps it a number, 3.5. The text "12" plus 1 becomes the integer 13,
  // while "x" counts as 0, so adding 0.25 gives 0.25. A set without a value stores an integer, and
  // an add without an amount adds 1.
  const Step steps[] = {
      {"set", {Value::Text("v"), Value::Number(3)}, "1", kGameStateInteger},
      {"getStr", {Value::Text("v")}, "3", kGameStateInteger},
      {"set", {Value::Text("v"), Value::Number(3.5)}, "1", kGameStateNumber},
      {"getStr", {Value::Text("v")}, "3.5", kGameStateNumber},
      {"set", {Value::Text("v"), Value::Number(9e15)}, "1", kGameStateNumber},
      {"set", {Value::Text("v"), Value::Text("5")}, "1", kGameStateString},
      {"set", {Value::Text("v")}, "1", kGameStateInteger},
      {"remove", {Value::Text("v")}, "1", -1},
      {"add", {Value::Text("v")}, "1", kGameStateInteger},
      {"add", {Value::Text("v"), Value::Number(0.5)}, "1.5", kGameStateNumber},
      {"add", {Value::Text("v"), Value::Number(2)}, "3.5", kGameStateNumber},
      {"set", {Value::Text("v"), Value::Text("12")}, "1", kGameStateString},
      {"add", {Value::Text("v"), Value::Number(1)}, "13", kGameStateInteger},
      {"set", {Value::Text("v"), Value::Text("x")}, "1", kGameStateString},
      {"add", {Value::Text("v"), Value::Number(0.25)}, "0.25", kGameStateNumber},
      {"set", {Value::Text("v"), Value::Number(9.2e18)}, "1", kGameStateNumber},
      {"remove", {Value::Text("v")}, "1", -1},
      {"add", {Value::Text("v"), Value::Number(1e300)}, "9.22337203685478e+18", kGameStateInteger},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(Text(step.method, step.args), step.result) << step.method << " " << step.args.back().ToString();
    GameStateValue value;
    // Get reports an absent name by returning false; -1 then stands for "no variable" in the kind
    // column, as after remove.
    const bool has = GameState::Instance().Get("v", &value);
    EXPECT_EQ(has ? value.kind : -1, step.kind) << step.method << " " << step.args.back().ToString();
  }
  // The printed sum is rounded to fifteen digits and can't show the exact limit, so the stored
  // integer is compared instead.
  EXPECT_EQ(Stored("v").integer, INT64_MAX) << "a huge whole amount saturates";

  // get answers numbers for both number kinds and a text for a text.
  Call("set", {Value::Text("hp"), Value::Number(3)});
  Call("set", {Value::Text("name"), Value::Text("Aya")});
  // Looks at the Value itself, since the number 3 and the text "3" would print alike.
  const Value hp = Call("get", {Value::Text("hp")});
  EXPECT_FALSE(hp.isString);
  EXPECT_EQ(hp.number, 3);
  EXPECT_EQ(Call("get", {Value::Text("name")}).text, "Aya");
  EXPECT_EQ(Text("get", {Value::Text("none")}), "0");
  EXPECT_EQ(Text("getStr", {Value::Text("none")}), "");
  EXPECT_EQ(Text("has", {Value::Text("hp")}), "1");
  EXPECT_EQ(Text("remove", {Value::Text("none")}), "1");

  // The empty name stores nothing.
  EXPECT_EQ(Text("set", {Value::Text(""), Value::Number(1)}), "0");
  // With the empty name a fractional amount still answers its sum, 0.5, while a whole amount
  // answers 0, the same as AddInteger gives for an empty name.
  EXPECT_EQ(Text("add", {Value::Text(""), Value::Number(0.5)}), "0.5");
  EXPECT_EQ(Text("add", {Value::Text(""), Value::Number(2)}), "0");
  EXPECT_EQ(Text("clear", {}), "1");
  EXPECT_TRUE(GameState::Instance().Values().empty());
  EXPECT_TRUE(StateLogLines().empty());
}

TEST_F(GameStateMethods, PersistentIntegersKeepTheirNamesAndLimits) {
  EXPECT_EQ(Text("getPersist", {Value::Text("clears"), Value::Number(7)}), "7") << "absent: the default";
  EXPECT_EQ(Text("setPersist", {Value::Text("clears"), Value::Number(4)}), "1");
  // Looks in the map under the full key, which shows the prefix put before the script's name.
  EXPECT_EQ(m_access.values.at("config.g2d.persist.clears"), 4);
  EXPECT_EQ(Text("getPersist", {Value::Text("clears"), Value::Number(7)}), "4");
  EXPECT_EQ(Text("getPersist", {Value::Text("Clears")}), "0") << "case makes another name";
  EXPECT_EQ(Text("addPersist", {Value::Text("clears")}), "5");

  // maxPersist answers 1 when it raises the value and 0 otherwise, and the comparison is strict:
  // 100 over an absent value gives 1, then a second 100 and a 99 both give 0 and leave 100 stored.
  EXPECT_EQ(Text("maxPersist", {Value::Text("best"), Value::Number(0)}), "0") << "absent counts as 0";
  EXPECT_EQ(Text("maxPersist", {Value::Text("best"), Value::Number(100)}), "1");
  EXPECT_EQ(Text("maxPersist", {Value::Text("best"), Value::Number(100)}), "0");
  EXPECT_EQ(Text("maxPersist", {Value::Text("best"), Value::Number(99)}), "0");
  EXPECT_EQ(m_access.values.at("config.g2d.persist.best"), 100);

  // Sums are held to +-2147483647 (never -2147483648).
  Call("setPersist", {Value::Text("s"), Value::Number(2147483000)});
  // The plain sum would be 2147484000, which is 353 past the limit.
  EXPECT_EQ(Text("addPersist", {Value::Text("s"), Value::Number(1000)}), "2147483647");
  Call("setPersist", {Value::Text("s"), Value::Number(-2147483000)});
  EXPECT_EQ(Text("addPersist", {Value::Text("s"), Value::Number(-1000)}), "-2147483647");
  EXPECT_EQ(m_access.values.at("config.g2d.persist.s"), -2147483647);

  // Sixty-four characters is the last accepted length; the refusals below begin at 65. The second
  // name covers each allowed sort of character: letters of both cases, a digit, a dot and an
  // underscore.
  const std::string longest(64, 'a');
  EXPECT_EQ(Text("setPersist", {Value::Text(longest), Value::Number(1)}), "1");
  EXPECT_EQ(Text("setPersist", {Value::Text("a.b_C9"), Value::Number(1)}), "1");
  EXPECT_TRUE(StateLogLines().empty());

  // Refused names and a missing access: logged, nothing written, the method's
  // refusal value.
  const std::size_t stored = m_access.values.size();
  struct Refusal {
    std::string method, name, line;
  };
  const std::string bad_name = ": 名前に使えるのは英数字・_・. だけです: ";
  // The length message serves both the empty and the overlong name and does not quote it, unlike
  // the bad-character message, which ends with the name.
  const std::string too_long = "[Game2D] GameState.setPersist: 名前が要ります（64 字まで）\n";
  const Refusal refusals[] = {
      {"setPersist", std::string(65, 'a'), too_long},
      {"setPersist", "", too_long},
      {"setPersist", "a-b", "[Game2D] GameState.setPersist" + bad_name + "a-b\n"},
      {"setPersist", "a b", "[Game2D] GameState.setPersist" + bad_name + "a b\n"},
      {"addPersist", "a-b", "[Game2D] GameState.addPersist" + bad_name + "a-b\n"},
      {"maxPersist", "a-b", "[Game2D] GameState.maxPersist" + bad_name + "a-b\n"},
  };
  for (const Refusal& r : refusals) {
    // Emptied for each case so that the comparison proves exactly one line was logged.
    StateLogLines().clear();
    EXPECT_EQ(Text(r.method, {Value::Text(r.name), Value::Number(5)}), "0") << r.name;
    EXPECT_EQ(StateLogLines(), std::vector<std::string>{r.line});
  }
  StateLogLines().clear();
  // The refusal value of getPersist is the caller's default, 9 here, where the writing methods
  // answer 0.
  EXPECT_EQ(Text("getPersist", {Value::Text("a b"), Value::Number(9)}), "9");
  EXPECT_EQ(StateLogLines().size(), 1u);
  EXPECT_EQ(m_access.values.size(), stored);

  // The map still holds 5 for "clears", so the default 3 answered below shows that the value can't
  // be reached without the access. TearDown sets the null again, which changes nothing.
  Game2DHost::Instance().SetConfigAccess(nullptr);
  StateLogLines().clear();
  EXPECT_EQ(Text("addPersist", {Value::Text("a-b")}), "0");
  EXPECT_EQ(Text("getPersist", {Value::Text("clears"), Value::Number(3)}), "3");
  const std::string no_access = ": 残す場所がありません（エンジンの外では使えません）\n";
  EXPECT_EQ(StateLogLines(), (std::vector<std::string>{"[Game2D] GameState.addPersist" + no_access,
                                                       "[Game2D] GameState.getPersist" + no_access}))
      << "the access is looked at before the name";
}

}  // namespace
}  // namespace torvex
