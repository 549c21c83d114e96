// The 2D scenario commands against a recording scenario: the stage-script
// paths, branching on the last run's word, the game-variable commands with
// their number forms and messages, table cells, the families and unknown
// names, and the context's empty callables.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_module.h"
#include "runtime/game2d/game2d_system_access.h"
#include "runtime/game2d/host/game2d_commands.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/state/game_state.h"
#include "tests/game2d/game2d_test_sources.h"

namespace torvex {
namespace {

class Game2DCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    GameState::Instance().Clear();
    Game2DHost::Instance().SetResult("");
    Game2DHost::Instance().SetTextSource(&m_files);
    m_context.SetVariable = [this](const std::string& name, std::int32_t value) { variables[name] = value; };
    // A target containing "missing" plays the unknown label: it fills the error and is not
    // recorded in jumps.
    m_context.JumpTo = [this](const std::string& target, std::string* error) {
      if (target.find("missing") != std::string::npos) {
        *error = "ラベルがありません: " + target;
        return false;
      }
      jumps.push_back(target);
      return true;
    };
    // The result word is set even for a "broken" path, so a test can pair a failed run with an
    // outcome such as "dead".
    m_context.RunScript = [this](const std::string& path) {
      scripts.push_back(path);
      Game2DHost::Instance().SetResult(next_result);
      return path.find("broken") == std::string::npos;
    };
  }
  void TearDown() override {
    // The host holds a pointer to m_files, which dies with the fixture, so it must be unhooked
    // here. A resolver installed by a test would likewise reach into the next one.
    Game2DHost::Instance().SetTextSource(nullptr);
    GameState::Instance().SetResolver(nullptr);
    GameState::Instance().Clear();
  }

  bool Run(const std::string& name, const std::vector<std::string>& args) {
    return RunGame2DCommand(name, args, m_context, &message);
  }
  GameStateValue Stored(const std::string& name) {
    GameStateValue value;
    // A missing name fails the test but does not stop it; the caller then goes on with a default
    // value.
    EXPECT_TRUE(GameState::Instance().Get(name, &value)) << name;
    return value;
  }

  testing::MapTextSource m_files;
  Game2DCommandContext m_context;
  std::map<std::string, std::int32_t> variables;
  std::vector<std::string> jumps, scripts;
  std::string next_result = "clear";
  std::string message;
};

TEST_F(Game2DCommands, RunPathsAndOutcome) {
  EXPECT_TRUE(Run("g2d_run", {"shoot", "how"}));
  // A bare name is looked up under system/, while StageScript keeps the name as it was written. A
  // name that already has a slash is used unchanged for both.
  EXPECT_EQ(scripts.back(), "system/shoot");
  EXPECT_EQ(Game2DHost::Instance().StageScript(), "shoot");
  EXPECT_EQ(variables["how"], 1);
  EXPECT_EQ(message, "g2d_run system/shoot → clear (1)");
  EXPECT_TRUE(Run("g2d_run", {"stages/shoot"}));
  EXPECT_EQ(scripts.back(), "stages/shoot");
  EXPECT_EQ(Game2DHost::Instance().StageScript(), "stages/shoot");
  next_result = "dead";
  // The command answers false, yet the variable still receives the number of the result word: dead
  // gives 2, where clear gave 1.
  EXPECT_FALSE(Run("g2d_run", {"broken", "how"}));
  EXPECT_EQ(variables["how"], 2);
  EXPECT_EQ(message, "g2d_run system/broken (スクリプトを実行できません) → dead (2)");
  EXPECT_FALSE(Run("g2d_run", {}));
  EXPECT_EQ(message, "g2d_run: スクリプトの名前が要ります");
  // Three runs reached the callable; the call without arguments was refused before it.
  EXPECT_EQ(scripts.size(), 3u);
  // Without a way to run scripts the word is reset and nothing runs.
  EXPECT_FALSE(RunGame2DCommand("g2d_run", {"shoot"}, Game2DCommandContext{}, &message));
  EXPECT_EQ(message, "g2d_run system/shoot (スクリプトを実行できません) → (なし) (0)");
}

TEST_F(Game2DCommands, ResumeWithoutGameAndEnd) {
  variables["r"] = 7;
  // The variable held 7 and is overwritten with 0 although the command fails, so a scenario cannot
  // mistake an old value for a fresh outcome.
  EXPECT_FALSE(Run("g2d_resume", {"r", "100"}));
  EXPECT_EQ(message, "g2d_resume: 遊んでいるゲームがありません（g2d_run の後・g2d_end の前で使う）");
  EXPECT_EQ(variables["r"], 0);
  EXPECT_EQ(Game2DHost::Instance().ResultWord(), "cancel");
  EXPECT_TRUE(Run("g2d_end", {"ignored"}));
  EXPECT_EQ(message, "g2d_end");
}

TEST_F(Game2DCommands, EventIsBranches) {
  Game2DHost::Instance().SetResult("timeout");
  // A word that does not match is no error: the command answers true and simply does not jump.
  EXPECT_TRUE(Run("g2d_event_is", {"clear", "*win"}));
  EXPECT_EQ(message, "g2d_event_is clear: いまは timeout（飛ばない）");
  EXPECT_TRUE(jumps.empty());
  // With three arguments the script and the label are joined by a space into a single jump target.
  EXPECT_TRUE(Run("g2d_event_is", {"timeout", "battle", "*t"}));
  EXPECT_EQ(jumps.back(), "battle *t");
  EXPECT_EQ(message, "g2d_event_is timeout → battle *t");
  // A trailing star matches by prefix, and the rest may be empty, so boss* also accepts plain
  // boss.
  for (const char* word : {"boss", "boss2", "bossdead"}) {
    Game2DHost::Instance().SetResult(word);
    EXPECT_TRUE(Run("g2d_event_is", {"boss*", "*b"})) << word;
    EXPECT_EQ(message, "g2d_event_is boss* → *b");
  }
  Game2DHost::Instance().SetResult("");
  // An empty result word does not begin with boss, so it stays put here; a lone star accepts even
  // the empty word.
  EXPECT_TRUE(Run("g2d_event_is", {"boss*", "*b"}));
  EXPECT_EQ(message, "g2d_event_is boss*: いまは (なし)（飛ばない）");
  EXPECT_TRUE(Run("g2d_event_is", {"*", "*any"}));
  EXPECT_EQ(jumps.back(), "*any");
  EXPECT_FALSE(Run("g2d_event_is", {"*", "*missing"}));
  EXPECT_EQ(message, "g2d_event_is: ラベルがありません: *missing");
  // Without a JumpTo callable there is no error text to append, so the message ends right after
  // the colon.
  EXPECT_FALSE(RunGame2DCommand("g2d_event_is", {"*", "*x"}, Game2DCommandContext{}, &message));
  EXPECT_EQ(message, "g2d_event_is: ");
  EXPECT_FALSE(Run("g2d_event_is", {"clear"}));
  EXPECT_EQ(message, "g2d_event_is: \"出来事\" *ラベル の形で書きます");
}

TEST_F(Game2DCommands, SetKinds) {
  struct Case {
    const char* value;
    std::int32_t kind;
  };
  // Leading blanks are allowed in a number, trailing ones are not: " +5" is an integer but "10 "
  // stays a string. 1e16 is whole yet is kept as a number, not an integer.
  const Case cases[] = {{"10", kGameStateInteger}, {" +5", kGameStateInteger}, {"-3", kGameStateInteger},
                        {"0.5", kGameStateNumber},  {"1e16", kGameStateNumber}, {"inf", kGameStateNumber},
                        {"Alice", kGameStateString}, {"10 ", kGameStateString}, {"", kGameStateString}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_TRUE(Run("gs_set", {"v", c.value, "ignored"}));
    EXPECT_EQ(message, std::string("gs_set v = ") + c.value);
    const GameStateValue value = Stored("v");
    EXPECT_EQ(value.kind, c.kind);
    if (c.kind == kGameStateString) EXPECT_EQ(value.text, c.value);
  }
  // Exponent form alone does not make a number: 1e3 is whole and small enough, so it is stored as
  // the integer 1000.
  ASSERT_TRUE(Run("gs_set", {"v", "1e3"}));
  EXPECT_EQ(Stored("v").integer, 1000);
  // A left-out value acts as empty text, which is stored as a string.
  ASSERT_TRUE(Run("gs_set", {"v"}));
  EXPECT_EQ(Stored("v").kind, kGameStateString);
  EXPECT_FALSE(Run("gs_set", {"", "1"}));
  EXPECT_EQ(message, "gs_set: 名前が要ります");
}

TEST_F(Game2DCommands, AddForms) {
  // An unset variable counts from 0 and a left-out delta is 1, hence 0 + 1 = 1.
  EXPECT_TRUE(Run("gs_add", {"n"}));
  EXPECT_EQ(message, "gs_add n → 1");
  EXPECT_TRUE(Run("gs_add", {"n", "+5"}));
  EXPECT_EQ(message, "gs_add n → 6");
  EXPECT_TRUE(Run("gs_add", {"f", "2.5"}));
  EXPECT_EQ(message, "gs_add f → 2.500000");
  EXPECT_EQ(Stored("f").kind, kGameStateNumber);
  EXPECT_TRUE(Run("gs_add", {"f", "1"}));
  EXPECT_EQ(message, "gs_add f → 3.500000");
  // A fractional delta turns the integer variable into a number: 6 + 0.5 = 6.5. Adding a whole 1
  // to f above kept it a number as well.
  EXPECT_TRUE(Run("gs_add", {"n", "0.5"}));
  EXPECT_EQ(message, "gs_add n → 6.500000");
  // Text that reads as a number takes part in the sum and the result replaces it as an integer: 12
  // - 2 = 10.
  GameState::Instance().SetString("s", "12");
  EXPECT_TRUE(Run("gs_add", {"s", "-2"}));
  EXPECT_EQ(Stored("s").integer, 10);
  // Whole deltas past 64 bits saturate instead of wrapping.
  EXPECT_TRUE(Run("gs_add", {"big", "1e19"}));
  // 1e19 lies above the largest 64-bit integer, about 9.22e18; adding 1 to that limit afterwards
  // must leave it there.
  EXPECT_EQ(Stored("big").integer, std::numeric_limits<std::int64_t>::max());
  EXPECT_TRUE(Run("gs_add", {"big", "1"}));
  EXPECT_EQ(Stored("big").integer, std::numeric_limits<std::int64_t>::max());
  EXPECT_TRUE(Run("gs_add", {"low", "-inf"}));
  EXPECT_EQ(Stored("low").integer, std::numeric_limits<std::int64_t>::min());
  // gs_set would store these as strings, but gs_add refuses them and leaves n at 6.5. An empty
  // delta is refused too, unlike one that is left out.
  for (const char* bad : {"abc", "", "5 "}) {
    EXPECT_FALSE(Run("gs_add", {"n", bad}));
    EXPECT_EQ(message, std::string("gs_add: 数ではありません: ") + bad);
  }
  EXPECT_EQ(Stored("n").number, 6.5);
  EXPECT_FALSE(Run("gs_add", {}));
  EXPECT_EQ(message, "gs_add: 名前が要ります");
}

TEST_F(Game2DCommands, GetAndIfWithResolver) {
  GameState& state = GameState::Instance();
  state.SetNumber("f", 3.9);
  state.SetString("s", "7");
  state.SetString("w", "seven");
  state.SetNumber("huge", 1e12);
  // Scenario variables are 32-bit integers, so 3.9 is cut to 3, the text 7 becomes 7, other text
  // and missing names give 0, and 1e12 is held at 2147483647.
  const std::map<std::string, std::int32_t> expected = {
      {"f", 3}, {"s", 7}, {"w", 0}, {"huge", 2147483647}, {"missing", 0}};
  for (const auto& [name, value] : expected) {
    // Preset to -1 so that an expected 0 proves the command really wrote it.
    variables["out"] = -1;
    ASSERT_TRUE(Run("gs_get", {name, "out"}));
    EXPECT_EQ(variables["out"], value) << name;
    EXPECT_EQ(message, "gs_get " + name + " → out = " + std::to_string(value));
  }
  EXPECT_FALSE(Run("gs_get", {"f"}));
  EXPECT_EQ(message, "gs_get: 名前と変数が要ります");

  // The resolver supplies gold to conditions although it was never stored.
  state.SetResolver([](const std::string& name, GameStateValue* value) {
    if (name != "gold") return false;
    *value = GameStateValue::Integer(150);
    return true;
  });
  ASSERT_TRUE(Run("gs_if", {"gold >= 100", "*rich"}));
  EXPECT_EQ(message, "gs_if gold >= 100: 真 → *rich");
  EXPECT_EQ(jumps.back(), "*rich");
  // gs_get does not see the resolver's 150: it reads stored variables only, so gold gives 0.
  ASSERT_TRUE(Run("gs_get", {"gold", "g"}));
  EXPECT_EQ(variables["g"], 0);
  // A false condition is still a successful command; jumps keeps its single entry from the *rich
  // case.
  ASSERT_TRUE(Run("gs_if", {"gold < 100", "*poor"}));
  EXPECT_EQ(message, "gs_if gold < 100: 偽（飛ばない）");
  EXPECT_EQ(jumps.size(), 1u);
  EXPECT_FALSE(Run("gs_if", {"gold > 1", "*missing"}));
  EXPECT_EQ(message, "gs_if: ラベルがありません: *missing");
  // The evaluator's own error text follows the expression in the message.
  EXPECT_FALSE(Run("gs_if", {"1 / 0", "*x"}));
  EXPECT_EQ(message, "gs_if: 式を読めません: 1 / 0 division by zero");
  EXPECT_FALSE(Run("gs_if", {"gold"}));
  EXPECT_EQ(message, "gs_if: \"式\" *ラベル の形で書きます");
}

TEST_F(Game2DCommands, TableCells) {
  // The padded " 12 " must still read as an integer, and the first line is a comment that counts
  // neither as header nor as row.
  m_files.texts["table/monsters"] =
      "# monsters\nid,hp:int,rate:float,boss:bool,title\nslime, 12 ,0.25,no,Blue one\ndragon,900,1.5,yes,Red\n";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // A row is named by its id or its number from 0, and a column by its name or number: row 1 is
  // dragon and column 3 is boss. A gs: destination keeps the column's type, with yes stored as 1.
  const Case to_game[] = {
      {{"monsters", "slime", "hp", "gs:hp"}, "table_get monsters slime hp → GameState hp = 12"},
      {{"monsters", "1", "rate", "gs:rate"}, "table_get monsters 1 rate → GameState rate = 1.5"},
      {{"monsters", "dragon", "3", "gs:boss"}, "table_get monsters dragon 3 → GameState boss = 1"},
      {{"monsters", "0", "title", "gs:title"}, "table_get monsters 0 title → GameState title = \"Blue one\""},
  };
  for (const Case& c : to_game) {
    ASSERT_TRUE(Run("table_get", c.args));
    EXPECT_EQ(message, c.message);
  }
  EXPECT_EQ(Stored("hp").integer, 12);
  EXPECT_EQ(Stored("rate").number, 1.5);
  EXPECT_EQ(Stored("boss").integer, 1);
  EXPECT_EQ(Stored("title").text, "Blue one");
  ASSERT_TRUE(Run("table_get", {"monsters", "dragon", "hp", "v", "extra"}));
  EXPECT_EQ(variables["v"], 900);
  EXPECT_EQ(message, "table_get monsters dragon hp → v = 900");
  // Scenario destinations read every column as an integer.
  ASSERT_TRUE(Run("table_get", {"monsters", "dragon", "title", "v"}));
  EXPECT_EQ(variables["v"], 0);

  // The 5 shows that a failed read still sets a scenario variable to 0. A gs: destination is
  // instead left unset, as the mp case below checks.
  variables["v"] = 5;
  EXPECT_FALSE(Run("table_get", {"monsters", "99", "hp", "v"}));
  EXPECT_EQ(variables["v"], 0);
  EXPECT_EQ(message, "table_get: セルがありません: monsters 99 hp");
  EXPECT_FALSE(Run("table_get", {"monsters", "slime", "mp", "gs:mp"}));
  EXPECT_FALSE(GameState::Instance().Has("mp"));
  EXPECT_EQ(message, "table_get: セルがありません: monsters slime mp");
  EXPECT_FALSE(Run("table_get", {"nothing", "0", "0", "v"}));
  EXPECT_EQ(message, "table_get: 表を読めません: nothing cannot read table/nothing");
  // Fails on the name itself, with a different message from a table that is merely absent.
  EXPECT_FALSE(Run("table_get", {"../x", "0", "0", "v"}));
  EXPECT_EQ(message, "table_get: 表を読めません: ../x bad table name: ../x");
  EXPECT_FALSE(Run("table_get", {"monsters", "0", "hp"}));
  EXPECT_EQ(message, "table_get: 表 行 列 変数 の形で書きます");
}

TEST_F(Game2DCommands, NamesAndFamilies) {
  // Every scenario command row of the module is a name the dispatcher knows.
  EXPECT_EQ(kGame2DModule.commands.size(), 27u);
  for (const ModuleCommandRow& row : kGame2DModule.commands) {
    EXPECT_TRUE(IsGame2DCommand(std::string(row.name))) << row.name;
  }
  for (const char* name : {"g2d_run", "gs_if", "table_get", "rpg_gold", "tac_get", "g2d_grid_set", "g2d_list_size"}) {
    EXPECT_TRUE(IsGame2DCommand(name)) << name;
  }
  // Names are case-sensitive, a family prefix alone is not a command, and gs_ is no open family,
  // so gs_del is unknown.
  for (const char* name : {"GS_SET", "rpg_", "g2d_grid_", "gs_del"}) EXPECT_FALSE(IsGame2DCommand(name)) << name;
  EXPECT_FALSE(Run("gs_del", {"x"}));
  EXPECT_EQ(message, "gs_del: 知らない命令です");
  // An unknown name under the rpg_ prefix ends in the same message as one outside the families.
  EXPECT_FALSE(Run("rpg_foo", {"10"}));
  EXPECT_EQ(message, "rpg_foo: 知らない命令です");
  // Conversion cuts toward zero, turns NaN into 0 and holds values out of range at the nearest
  // limit.
  EXPECT_EQ(ClampToInt32(-3.9), -3);
  EXPECT_EQ(ClampToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(ClampToInt32(-1e10), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
}  // namespace torvex
