// The rpg_, tac_ and board/list scenario commands: family membership and
// the shared argument and target rules, the board and list commands on the
// process's store, and the rpg_ and tac_ commands on recording hosts with
// a scripted scene runner.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/game2d/board_store.h"
#include "runtime/game2d/game2d_module.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/scenario/scenario_command_tables.h"
#include "runtime/game2d/state/game_state.h"
#include "tests/game2d/quiet_rpg_host.h"
#include "tests/game2d/quiet_tactics_host.h"
#include "tests/game2d/game2d_log_capture.h"

namespace torvex {
namespace {

using Args = std::vector<std::string>;
// Oversized numbers are expected to stop at this bound: the argument "1e10" and the list element
// "1e20" both come out as it.
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// Shared ground for the command tests. Game state, board store and log sink belong to the process,
// not to the fixture, so they are put back both before and after each test; scenario variables
// live in a plain map that the context's two callbacks read and write.
class ScenarioFamilyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store alone answers names, as before the start-up installs the
    // genres' resolvers.
    GameState::Instance().SetResolver(nullptr);
    GameState::Instance().Clear();
    // Derived fixtures build their boards and lists after this reset, so they must call this SetUp
    // first or lose what they made.
    game2d::Game2DBoardStore::Instance().Reset();
    testing::CaptureGame2DLog();
    context.SetVariable = [this](const std::string& name, std::int32_t value) { variables[name] = value; };
    // A missing name answers false and leaves `*value` alone. That answer is what makes a command
    // fall back to 0 and add its missing-variable note.
    context.GetVariable = [this](const std::string& name, std::int32_t* value) {
      const auto it = variables.find(name);
      if (it == variables.end()) return false;
      *value = it->second;
      return true;
    };
  }
  void TearDown() override {
    SetGame2DLogSink(nullptr);
    GameState::Instance().Clear();
    game2d::Game2DBoardStore::Instance().Reset();
  }
  static std::vector<std::string>& lines() { return testing::CapturedGame2DLines(); }
  // The result says only whether the command was accepted. A missing board or a cell outside still
  // returns true and is told through `message`; too few arguments return false.
  bool Run(const std::string& name, const Args& args) { return RunGame2DCommand(name, args, context, &message); }
  // The unusual default keeps an unset name apart from a stored 0, which several commands write on
  // failure.
  std::int64_t GameInt(const std::string& name) { return GameState::Instance().GetInteger(name, -999); }

  Game2DCommandContext context;
  std::map<std::string, std::int32_t> variables;
  std::string message;
};

// Walks the three name tables and checks each entry against both the command lookup and the
// module's rows, so a name added to a table but not routed fails with its own name in the output.
TEST_F(ScenarioFamilyTest, FamilyMembersAreExactNamesOfTheirTables) {
  for (const auto* names : {&RpgScenarioCommandNames(), &TacticsScenarioCommandNames(), &BoardScenarioCommandNames()}) {
    for (const std::string& name : *names) {
      EXPECT_TRUE(IsGame2DCommand(name)) << name;
      bool routed = false;
      for (const ModuleCommandRow& row : kGame2DModule.commands) routed = routed || row.name == name;
      EXPECT_TRUE(routed) << name << " reaches the 2D commands from a scenario";
    }
  }
  // The sum fails when a command is added to or dropped from a table, so this number has to change
  // along with the tables.
  EXPECT_EQ(RpgScenarioCommandNames().size() + TacticsScenarioCommandNames().size() +
                BoardScenarioCommandNames().size(),
            18u);
  // Near misses: bare prefixes, a prefix without its underscore, upper case, and a real 2D command
  // that belongs to none of the three families. Matching by prefix or ignoring case would let some
  // of them in.
  for (const char* name : {"rpg_", "rpg", "g2d_run", "RPG_NEW", "tac_foo", "tac_", "g2d_grid_", "g2d_"}) {
    EXPECT_FALSE(IsRpgScenarioCommand(name) || IsTacticsScenarioCommand(name) || IsBoardScenarioCommand(name))
        << name;
  }
  EXPECT_TRUE(IsGame2DCommand("g2d_run")) << "the op dispatcher's own";
  // Both hosts are null here, so an unknown name has to be turned down before either one is used.
  EXPECT_FALSE(RunTacticsScenarioCommand("tac_foo", {"a", "b"}, context, nullptr, nullptr, &message));
  EXPECT_EQ(message, "tac_foo: 知らない命令です");
  EXPECT_FALSE(RunBoardScenarioCommand("g2d_grid_", {}, context, &message));
  EXPECT_EQ(message, "g2d_grid_: 知らない命令です");
  EXPECT_FALSE(RunRpgScenarioCommand("rpg_", {}, context, RpgCommandServices{}, &message));
  EXPECT_EQ(message, "rpg_: 知らない命令です");
}

// Writes 5 through both storing functions for each target. They agree that "gs:hp" means the game
// variable hp, and that "gs" without a colon is an ordinary scenario name. They differ on "" and
// the bare "gs:": the board form stores a scenario variable, the genre form drops the result.
TEST_F(ScenarioFamilyTest, TargetsOfGenreAndBoardCommands) {
  struct Case {
    const char* target;
    bool genre_sets_variable, board_sets_variable;
    const char* game_name;  ///< the game variable written by both, or null
  };
  for (const Case& c : {Case{"", false, true, nullptr}, Case{"gs:", false, true, nullptr},
                        Case{"gs:hp", false, false, "hp"}, Case{"gs", true, true, nullptr},
                        Case{"g", true, true, nullptr}, Case{"hp", true, true, nullptr}}) {
    for (const bool board : {false, true}) {
      variables.clear();
      GameState::Instance().Clear();
      if (board) {
        StoreBoardResult(c.target, 5, context);
      } else {
        StoreCommandResult(context, c.target, 5);
      }
      const bool sets = board ? c.board_sets_variable : c.genre_sets_variable;
      // The lookup uses the whole target, prefix included, so "gs:hp" landing among the scenario
      // variables under its full spelling would be caught as well.
      EXPECT_EQ(variables.count(c.target), sets ? 1u : 0u) << c.target << " board " << board;
      if (c.game_name != nullptr) {
        EXPECT_EQ(GameInt(c.game_name), 5) << c.target;
      } else {
        // An empty table also rules out a game variable with an empty name, which cutting "gs:"
        // down to its remainder could create.
        EXPECT_TRUE(GameState::Instance().Values().empty()) << c.target;
      }
    }
  }
}

TEST_F(ScenarioFamilyTest, IntegerArgumentsAreWholeNumbersOrScenarioVariables) {
  // The variables carry names that look like numbers or prefixes, with values no number parse
  // would give. The result therefore shows which route was taken: 7 for "12 " can only come from
  // the variable.
  variables = {{"12 ", 7}, {"inf", 8}, {"nan", 9}, {"gs:x", 4}, {"", 6}};
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // A leading blank still parses as a number (" 12" gives 12), but a trailing one does not.
  // Fractions drop toward zero, so -3.9 gives -3, and values beyond 32 bits stop at the nearest
  // limit. "gs:x" is looked up as a scenario variable of that full name.
  for (const Case& c : {Case{"3.9", 3}, Case{"-3.9", -3}, Case{"1e10", kIntMax},
                        Case{"-1e10", std::numeric_limits<std::int32_t>::min()}, Case{" 12", 12}, Case{"12 ", 7},
                        Case{"inf", 8}, Case{"nan", 9}, Case{"gs:x", 4}, Case{"", 6}, Case{"0x10", 16}}) {
    std::string note;
    EXPECT_EQ(ReadIntArgument(c.text, context, &note), c.value) << c.text;
    EXPECT_EQ(note, "") << c.text;
  }
  variables.clear();
  // Starting from "!" proves that notes are appended and not assigned. Two failed reads leave both
  // notes in order, which commands with several arguments rely on.
  std::string note = "!";
  EXPECT_EQ(ReadIntArgument("", context, &note), 0);
  EXPECT_EQ(ReadIntArgument("inf", context, &note), 0);
  EXPECT_EQ(note, "!（変数  がありません。0 にしました）（変数 inf がありません。0 にしました）");
  // A default-made context has neither callback set, so the read must check for one before calling
  // it.
  EXPECT_EQ(ReadIntArgument("x", Game2DCommandContext{}, &note), 0) << "no callbacks at all";
}

TEST_F(ScenarioFamilyTest, OptionsAreWholeWordsFromTheirFirstIndex) {
  struct Case {
    Args args;
    std::size_t first;
    bool found;
  };
  // The index is where the search begins, so "show" at position 0 is not seen from 1. Case is
  // ignored but blanks are not trimmed, and a start beyond the end of the list simply finds
  // nothing.
  for (const Case& c : {Case{{"potion", "SHOW"}, 1, true}, Case{{"potion", "Show"}, 1, true},
                        Case{{"potion", "show "}, 1, false}, Case{{"potion", "shows"}, 1, false},
                        Case{{"show", "potion"}, 1, false}, Case{{"show"}, 3, false}, Case{{}, 0, false}}) {
    EXPECT_EQ(HasCommandOption(c.args, c.first, "show"), c.found) << ::testing::PrintToString(c.args);
  }
}

// Adds a board 3 wide and 2 high, with 11 in its first cell and -4 in its last, and a five-element
// list that mixes kinds. Other cells hold the fill value 0.
class BoardCommandsTest : public ScenarioFamilyTest {
 protected:
  void SetUp() override {
    ScenarioFamilyTest::SetUp();
    auto& store = game2d::Game2DBoardStore::Instance();
    std::string error;
    ASSERT_TRUE(store.CreateBoard("b", 3, 2, 0, &error)) << error;
    store.FindBoard("b")->Set(0, 0, 11);
    store.FindBoard("b")->Set(2, 1, -4);
    ASSERT_TRUE(store.CreateList("l", &error)) << error;
    // One element for each conversion: a whole number, a fraction, plain text, a number too large
    // for 32 bits, and an empty string.
    ASSERT_TRUE(store.FindList("l")->Assign({"42", "2.5", "abc", "1e20", ""}));
    ASSERT_TRUE(store.CreateList("empty", &error)) << error;
  }
};

TEST_F(BoardCommandsTest, GridGetReadsACellAndReportsCellsOutside) {
  EXPECT_TRUE(Run("g2d_grid_get", {"b", "2", "1", "v"}));
  EXPECT_EQ(message, "g2d_grid_get b 2 1 → v = -4");
  EXPECT_EQ(variables["v"], -4);
  EXPECT_TRUE(lines().empty()) << "a read is not logged";

  GameState::Instance().SetInteger("kept", 7);
  // The three places are just past the left edge, at x equal to the width 3, and at y equal to the
  // height 2.
  for (const Args& place : {Args{"-1", "0"}, Args{"3", "0"}, Args{"0", "2"}}) {
    // Set to 5 again for each place, so that the 0 seen afterwards must have been written by this
    // run.
    variables["v"] = 5;
    lines().clear();
    EXPECT_TRUE(Run("g2d_grid_get", {"b", place[0], place[1], "v"}));
    EXPECT_EQ(message, "g2d_grid_get: 盤の外です: b " + place[0] + "," + place[1]);
    EXPECT_EQ(lines(), std::vector<std::string>{message});
    EXPECT_EQ(variables["v"], 0);
    // The failure rule depends on the target: a scenario variable is set to 0, while a game
    // variable is left as it was.
    EXPECT_TRUE(Run("g2d_grid_get", {"b", place[0], place[1], "gs:kept"}));
    EXPECT_EQ(GameInt("kept"), 7) << "a game variable keeps its value";
  }
  // Two missing variables read as cell 0,0 with both notes, x first.
  EXPECT_TRUE(Run("g2d_grid_get", {"b", "gx", "gy", "gs:cell"}));
  EXPECT_EQ(message, "g2d_grid_get b 0 0 → gs:cell = 11（変数 gx がありません。0 にしました）（変数 gy がありません。0 "
                     "にしました）");
  EXPECT_EQ(GameInt("cell"), 11);
  EXPECT_TRUE(Run("g2d_grid_get", {"nope", "0", "0", "v"}));
  EXPECT_EQ(message, "g2d_grid_get: 盤がありません: nope");
}

// The fourth argument is a value to read, not a target: "v" supplies its 9 to the cell and stays 9
// itself.
TEST_F(BoardCommandsTest, GridSetWritesInsideAndNeverTouchesAVariable) {
  variables = {{"x", 1}, {"v", 9}};
  EXPECT_TRUE(Run("g2d_grid_set", {"b", "x", "1", "v"}));
  EXPECT_EQ(message, "g2d_grid_set b 1 1 = 9");
  EXPECT_EQ(game2d::Game2DBoardStore::Instance().FindBoard("b")->Get(1, 1, 0), 9);
  // The stamp is taken after the good write, so the next check shows that a refused write leaves
  // the board marked as unchanged.
  const std::uint64_t stamp = game2d::Game2DBoardStore::Instance().FindBoard("b")->stamp;
  EXPECT_TRUE(Run("g2d_grid_set", {"b", "3", "0", "1"}));
  EXPECT_EQ(message, "g2d_grid_set: 盤の外です（何もしません）: b 3,0");
  EXPECT_EQ(game2d::Game2DBoardStore::Instance().FindBoard("b")->stamp, stamp);
  EXPECT_TRUE(Run("g2d_grid_set", {"nope", "0", "0", "q"}));
  // The note for q shows that the arguments are read even when the board does not exist.
  EXPECT_EQ(message, "g2d_grid_set: 盤がありません（何もしません）: nope（変数 q がありません。0 にしました）");
  EXPECT_EQ(variables, (std::map<std::string, std::int32_t>{{"x", 1}, {"v", 9}}));
  // The two refusals are logged; the successful write is not.
  EXPECT_EQ(lines().size(), 2u);
}

// Reads each element twice, once into a game variable, which keeps number or text as stored, and
// once into a scenario variable, which can hold only a 32-bit integer.
TEST_F(BoardCommandsTest, ListGetKeepsTheElementsTypeForAGameVariable) {
  struct Case {
    const char* index;
    GameStateValue stored;
    std::int32_t integer;
  };
  // Negative positions count from the end: with five elements, -1 is index 4, the empty string,
  // and -5 is index 0, the 42. As integers, 2.5 becomes 2, 1e20 stops at the limit and text
  // becomes 0.
  for (const Case& c : {Case{"0", GameStateValue::Integer(42), 42}, Case{"1", GameStateValue::Number(2.5), 2},
                        Case{"2", GameStateValue::String("abc"), 0}, Case{"3", GameStateValue::Number(1e20), kIntMax},
                        Case{"4", GameStateValue::String(""), 0}, Case{"-1", GameStateValue::String(""), 0},
                        Case{"-5", GameStateValue::Integer(42), 42}}) {
    ASSERT_TRUE(Run("g2d_list_get", {"l", c.index, "gs:e"})) << c.index;
    GameStateValue value;
    ASSERT_TRUE(GameState::Instance().Get("e", &value));
    EXPECT_EQ(value.kind, c.stored.kind) << c.index;
    EXPECT_EQ(value.ToString(), c.stored.ToString()) << c.index;
    ASSERT_TRUE(Run("g2d_list_get", {"l", c.index, "v"}));
    EXPECT_EQ(variables["v"], c.integer) << c.index;
  }
  EXPECT_TRUE(Run("g2d_list_get", {"l", "1", "gs:e"}));
  EXPECT_EQ(message, "g2d_list_get l 1 → GameState e = \"2.5\"");
  EXPECT_TRUE(Run("g2d_list_get", {"l", "1", "gs:"}));
  EXPECT_EQ(message, "g2d_list_get l 1 → gs: = 2 (\"2.5\")");
  EXPECT_EQ(variables["gs:"], 2) << "the bare prefix is a scenario variable";
  // With five elements the valid positions run from -5 to 4, so these are the first ones outside
  // on either side.
  for (const char* outside : {"5", "-6"}) {
    variables["v"] = 3;
    EXPECT_TRUE(Run("g2d_list_get", {"l", outside, "v"}));
    EXPECT_EQ(message, std::string("g2d_list_get: 並びの外です: l ") + outside);
    EXPECT_EQ(variables["v"], 0);
  }
  // An empty list is a proper answer of 0 without a complaint, unlike the missing list further
  // down, which is reported.
  EXPECT_TRUE(Run("g2d_list_size", {"empty", "n"}));
  EXPECT_EQ(message, "g2d_list_size empty → n = 0");
  EXPECT_TRUE(Run("g2d_list_size", {"l", "gs:n"}));
  EXPECT_EQ(GameInt("n"), 5);
  EXPECT_TRUE(Run("g2d_list_size", {"nope", "n"}));
  EXPECT_EQ(message, "g2d_list_size: 並びがありません: nope");
}

// Each call is one argument short. The command returns false with its usage text and must not take
// the last argument for a target: v keeps its 1.
TEST_F(BoardCommandsTest, TooFewArgumentsChangeNothing) {
  variables["v"] = 1;
  for (const auto& [name, args, text] : std::vector<std::tuple<std::string, Args, std::string>>{
           {"g2d_grid_get", {"b", "0", "0"}, "g2d_grid_get: 盤 x y 変数 の形で書きます"},
           {"g2d_grid_set", {"b", "0", "0"}, "g2d_grid_set: 盤 x y 値 の形で書きます"},
           {"g2d_list_get", {"l", "v"}, "g2d_list_get: 並び 位置 変数 の形で書きます"},
           {"g2d_list_size", {"l"}, "g2d_list_size: 並び 変数 の形で書きます"}}) {
    EXPECT_FALSE(Run(name, args)) << name;
    EXPECT_EQ(message, text);
  }
  EXPECT_EQ(variables, (std::map<std::string, std::int32_t>{{"v", 1}}));
}

// An RPG host that records what the commands ask of it.
class RecordingRpgHost final : public testing::QuietRpgHost {
 public:
  // Answers with the flag and loads nothing, so a test can take the database away by clearing
  // `database`.
  bool EnsureDatabase(const std::string&) override {
    ++ensures;
    return database;
  }

  // Loading succeeds whatever `problems` says, since faulty tables are counted and reported but do
  // not stop a new game.
  std::int32_t LoadDatabase(const std::string& name) override {
    loads.push_back(name);
    database = true;
    return problems;
  }
  bool HasDatabase() const override { return database; }
  // The attempt is counted even when it fails. An empty `new_game_error` means success.
  bool NewGame(std::string* error) override {
    ++new_games;
    *error = new_game_error;
    return new_game_error.empty();
  }
  void QueueGoto(const std::string& map, const std::string& entry) override { next = {map, entry}; }
  // A term that is not set comes back as its own key. The gold test still expects a proper
  // sentence in that case, so the command has wording of its own to use.
  std::string Term(const std::string& key) const override {
    const auto it = terms.find(key);
    return it == terms.end() ? key : it->second;
  }
  bool HasItemOrEquip(const std::string& id) const override { return names.count(id) != 0; }
  std::string DisplayName(const std::string& id) override {
    const auto it = names.find(id);
    return it == names.end() ? id : it->second;
  }
  // A change that would go below zero is refused whole, not cut down to what is left: 300 with
  // -500 stays 300.
  bool AddGold(std::int32_t amount) override {
    if (gold + amount < 0) return false;
    gold += amount;
    return true;
  }
  bool AddItem(const std::string& id, std::int32_t count) override {
    if (items[id] + count < 0) return false;
    items[id] += count;
    return true;
  }
  bool JoinParty(const std::string& actor) override {
    party.push_back(actor);
    return true;
  }
  bool LeaveParty(const std::string&) override { return false; }
  // Matches the name exactly, so "Hero" heals one and "hero" nobody. The recorded "*" shows that
  // the command asked for the whole party.
  std::int32_t HealActors(const std::string& actor, bool all) override {
    heals.push_back(all ? "*" : actor);
    return all ? 2 : actor == "Hero" ? 1 : 0;
  }
  // An empty party stands for a game not yet begun, which is what tac_new asks before it starts
  // one.
  bool GameIsEmpty() const override { return party.empty(); }

  bool database = true;
  std::int32_t problems = 0, ensures = 0, new_games = 0, gold = 0;
  std::string new_game_error;
  std::vector<std::string> loads, party, heals;
  std::pair<std::string, std::string> next;
  std::map<std::string, std::string> terms, names{{"potion", "ポーション"}};
  std::map<std::string, std::int32_t> items;
};

// One call to the scene runner. In these tests kind 1 is a battle, 2 the menu, 3 a shop and 4 a
// message. For a battle, `flag` tells whether escape is allowed.
struct SceneCall {
  std::int32_t kind;
  std::string text;
  bool flag;
  std::string extra;
  bool operator==(const SceneCall&) const = default;
};

// GoogleTest finds this by its name and argument type, so a failed comparison prints the fields
// and not raw bytes.
void PrintTo(const SceneCall& c, std::ostream* out) {
  *out << "(" << c.kind << ", " << c.text << ", " << c.flag << ", " << c.extra << ")";
}

// Calls the family's runner directly, which lets a test hand in its own host, scene runner and
// running state. A scene ends at once with `scene_word`, so that word must be set before the
// command is run.
class RpgCommandsTest : public ScenarioFamilyTest {
 protected:
  void SetUp() override {
    ScenarioFamilyTest::SetUp();
    services.host = &rpg;
    services.runScene = [this](std::int32_t kind, const std::string& text, bool flag, const std::string& extra) {
      scenes.push_back({kind, text, flag, extra});
      return scene_word;
    };
    services.running = [this] { return running; };
  }
  bool Rpg(const std::string& name, const Args& args) {
    return RunRpgScenarioCommand(name, args, context, services, &message);
  }

  RecordingRpgHost rpg;
  RpgCommandServices services;
  std::vector<SceneCall> scenes;
  std::string scene_word;
  bool running = false;
};

TEST_F(RpgCommandsTest, GoldIsRefusedBelowZeroAndShownOnlyWhenItRises) {
  rpg.gold = 300;
  EXPECT_TRUE(Rpg("rpg_gold", {"-500", "show"}));
  EXPECT_EQ(message, "rpg_gold -500（足りない）");
  EXPECT_EQ(lines(), std::vector<std::string>{message});
  EXPECT_EQ(rpg.gold, 300);
  EXPECT_TRUE(Rpg("rpg_gold", {"-100", "show"}));
  EXPECT_EQ(rpg.gold, 200);
  EXPECT_TRUE(scenes.empty()) << "a loss is never shown";
  EXPECT_TRUE(Rpg("rpg_gold", {"500", "SHOW"}));
  EXPECT_EQ(message, "rpg_gold 500");
  EXPECT_EQ(scenes, (std::vector<SceneCall>{{4, "500 ゴールドを てにいれた！", true, ""}}));
  // The {n} in the term is replaced by the amount, here 7.
  rpg.terms["get_gold"] = "{n}G を 手に入れた";
  EXPECT_TRUE(Rpg("rpg_gold", {"7", "show"}));
  EXPECT_EQ(scenes.back().text, "7G を 手に入れた") << "the database's own term";
  running = true;
  EXPECT_TRUE(Rpg("rpg_gold", {"7", "show"}));
  EXPECT_EQ(scenes.size(), 2u) << "nothing is shown while a run drives frames";
  // A word that is neither a number nor a variable counts as 0, and here the message carries no
  // missing-variable note, unlike the grid commands.
  EXPECT_TRUE(Rpg("rpg_gold", {"lots"}));
  EXPECT_EQ(message, "rpg_gold 0");
  EXPECT_FALSE(Rpg("rpg_gold", {}));
  EXPECT_EQ(message, "rpg_gold: 数が要ります");
}

TEST_F(RpgCommandsTest, ItemsCountFromTheSecondArgumentAndShowFromTheThird) {
  // The second argument is read as the count whatever it says. "show" is no number and no known
  // variable, so the count falls back to 1, not 0.
  EXPECT_TRUE(Rpg("rpg_item", {"potion", "show"}));
  EXPECT_EQ(message, "rpg_item potion 1");
  EXPECT_EQ(rpg.items["potion"], 1);
  EXPECT_TRUE(scenes.empty()) << "show stood where the count belongs";
  EXPECT_TRUE(Rpg("rpg_item", {"potion", "2", "show"}));
  EXPECT_EQ(scenes, (std::vector<SceneCall>{{4, "ポーション を 2 こ 手に入れた！", true, ""}}));
  // A count of 0 is accepted but changes nothing and shows nothing: the total stays at 1 + 2 = 3.
  EXPECT_TRUE(Rpg("rpg_item", {"potion", "0", "show"}));
  EXPECT_EQ(rpg.items["potion"], 3);
  EXPECT_EQ(scenes.size(), 1u);
  EXPECT_TRUE(lines().empty());
  // 3 - 9 would be negative, so the host refuses and the 3 remain.
  EXPECT_TRUE(Rpg("rpg_item", {"potion", "-9"}));
  EXPECT_EQ(message, "rpg_item potion -9（足りない・持てない）");
  EXPECT_EQ(rpg.items["potion"], 3);
  lines().clear();
  EXPECT_TRUE(Rpg("rpg_item", {"gem", "1", "show"}));
  EXPECT_EQ(lines(), std::vector<std::string>{"rpg_item: 道具・装備が表にありません: gem"});
  EXPECT_EQ(rpg.items["gem"], 1) << "an id the database lacks is added all the same";
  EXPECT_EQ(scenes.back().text, "gem を 1 こ 手に入れた！");
  EXPECT_FALSE(Rpg("rpg_item", {}));
  EXPECT_EQ(message, "rpg_item: 道具の名前が要ります");
}

TEST_F(RpgCommandsTest, BattlesTakeTheirOptionsFromTheThirdArgument) {
  struct Case {
    const char* word;
    std::int32_t code;
  };
  // Only the three real outcomes have a code of their own; a cancelled battle and an empty answer
  // both store 0.
  for (const Case& c : {Case{"win", 1}, Case{"lose", 2}, Case{"escape", 3}, Case{"cancel", 0}, Case{"", 0}}) {
    scenes.clear();
    scene_word = c.word;
    // The second argument is the target. Among the rest, "NoEscape" in any case clears the flag,
    // the first other word becomes the extra text, and a further one, "cave", is ignored.
    EXPECT_TRUE(Rpg("rpg_battle", {"slimes", "res", "NoEscape", "forest", "cave"}));
    EXPECT_EQ(scenes, (std::vector<SceneCall>{{1, "slimes", false, "forest"}}));
    EXPECT_EQ(variables["res"], c.code) << c.word;
    EXPECT_EQ(message, std::string("rpg_battle slimes → ") + c.word);
  }
  scene_word = "escape";
  // In second place "noescape" is a variable name, not an option: escape stays allowed and the
  // variable receives the result 3.
  EXPECT_TRUE(Rpg("rpg_battle", {"slimes", "noescape"}));
  EXPECT_EQ(scenes.back(), (SceneCall{1, "slimes", true, ""}));
  EXPECT_EQ(variables["noescape"], 3);
  variables.clear();
  EXPECT_TRUE(Rpg("rpg_battle", {"slimes"}));
  EXPECT_TRUE(variables.empty());
  EXPECT_FALSE(Rpg("rpg_battle", {}));
  EXPECT_EQ(message, "rpg_battle: 敵の組が要ります");
}

// The menu stores 1 only for "menu:save"; closing it and quitting both give 0. A shop answers with
// its number of trades as text, and "cancel" counts as 0.
TEST_F(RpgCommandsTest, MenuAndShopStoreWhatTheirScenesAnswer) {
  scene_word = "";
  EXPECT_TRUE(Rpg("rpg_menu", {"m"}));
  EXPECT_EQ(message, "rpg_menu → (閉じた)");
  EXPECT_EQ(variables["m"], 0);
  scene_word = "menu:save";
  EXPECT_TRUE(Rpg("rpg_menu", {"m"}));
  EXPECT_EQ(variables["m"], 1);
  scene_word = "menu:quit";
  EXPECT_TRUE(Rpg("rpg_menu", {"gs:m"}));
  EXPECT_EQ(GameInt("m"), 0);
  EXPECT_EQ(scenes.back(), (SceneCall{2, "", true, ""}));

  for (const auto& [word, trades] : std::vector<std::pair<std::string, std::int32_t>>{{"3", 3}, {"0", 0}, {"cancel", 0}}) {
    scene_word = word;
    EXPECT_TRUE(Rpg("rpg_shop", {"inn", "t"}));
    EXPECT_EQ(variables["t"], trades) << word;
    EXPECT_EQ(message, "rpg_shop inn → " + word);
  }
  EXPECT_EQ(scenes.back(), (SceneCall{3, "inn", true, ""}));
  EXPECT_FALSE(Rpg("rpg_shop", {}));
  EXPECT_EQ(message, "rpg_shop: 店が要ります");
}

TEST_F(RpgCommandsTest, PartyHealNewGameAndGoto) {
  EXPECT_FALSE(Rpg("rpg_party", {"add", "hero"}));
  EXPECT_EQ(message, "rpg_party: join か leave です: add");
  EXPECT_FALSE(Rpg("rpg_party", {"join"}));
  EXPECT_EQ(message, "rpg_party: join|leave と仲間が要ります");
  EXPECT_TRUE(Rpg("rpg_party", {"Join", "hero", "show"}));
  EXPECT_EQ(message, "rpg_party join hero");
  EXPECT_EQ(rpg.party, std::vector<std::string>{"hero"});
  EXPECT_EQ(scenes.back().text, "hero が なかまに くわわった！");
  EXPECT_TRUE(Rpg("rpg_party", {"LEAVE", "hero", "show"}));
  EXPECT_EQ(message, "rpg_party leave hero（できない）");
  EXPECT_EQ(lines().back(), message);
  EXPECT_EQ(scenes.size(), 1u);
  // The recording host accepts anyone who joins, so this refusal can come only from the command's
  // own database check.
  rpg.database = false;
  EXPECT_TRUE(Rpg("rpg_party", {"join", "mage"}));
  EXPECT_EQ(message, "rpg_party join mage（できない）") << "no database, no joining";
  rpg.database = true;

  // No argument and "all" in any case both mean the whole party. An actor's name is passed on as
  // written, so its case matters to the host.
  for (const auto& [args, heal, text] : std::vector<std::tuple<Args, std::string, std::string>>{
           {{}, "*", "rpg_heal all（2 人）"},
           {{"ALL"}, "*", "rpg_heal ALL（2 人）"},
           {{"Hero"}, "Hero", "rpg_heal Hero（1 人）"},
           {{"hero"}, "hero", "rpg_heal hero（0 人）"}}) {
    EXPECT_TRUE(Rpg("rpg_heal", args));
    EXPECT_EQ(rpg.heals.back(), heal);
    EXPECT_EQ(message, text);
  }
  EXPECT_EQ(lines().back(), "rpg_heal hero（0 人）") << "nobody healed is logged";

  lines().clear();
  rpg.problems = 2;
  EXPECT_TRUE(Rpg("rpg_new", {}));
  // Without an argument the database name is the default "rpg".
  EXPECT_EQ(rpg.loads, std::vector<std::string>{"rpg"});
  EXPECT_EQ(message, "rpg_new rpg（表の間違い 2 件）");
  EXPECT_TRUE(lines().empty()) << "problems alone are not logged";
  // A new game that cannot start adds its reason to the message and is logged, yet the command
  // still returns true so the scenario goes on.
  rpg.new_game_error = "start_party is empty";
  EXPECT_TRUE(Rpg("rpg_new", {"other"}));
  EXPECT_EQ(message, "rpg_new other（表の間違い 2 件）・はじめから: start_party is empty");
  EXPECT_EQ(lines(), std::vector<std::string>{message});

  EXPECT_TRUE(Rpg("rpg_goto", {"town"}));
  EXPECT_EQ(message, "rpg_goto town （次の g2d_resume で）");
  EXPECT_EQ(rpg.next, (std::pair<std::string, std::string>{"town", ""}));
  EXPECT_FALSE(Rpg("rpg_goto", {}));
  EXPECT_EQ(message, "rpg_goto: マップが要ります");
}

TEST_F(RpgCommandsTest, GetReadsNamesAndTruthValues) {
  GameState::Instance().SetInteger("gold", 150);
  // 0x100000005 is 2^32 + 5. rpg_get keeps the low 32 bits, so it reads as 5 and is not held at
  // the limit as integer arguments are.
  GameState::Instance().SetInteger("big", 0x100000005LL);
  struct Case {
    const char* text;
    std::int32_t value;
    bool notice;
  };
  // A single name gives its value, and 0 when missing. Anything else is judged as a condition:
  // gold+10 is 160, which is not zero, so it stores 1, and the notice warns that the number itself
  // was not returned.
  for (const Case& c : {Case{"gold", 150, false}, Case{"big", 5, false}, Case{"missing", 0, false},
                        Case{"gold>=100", 1, false}, Case{"gold<100", 0, false}, Case{"gold+10", 1, true},
                        Case{"5", 1, true}}) {
    lines().clear();
    EXPECT_TRUE(Rpg("rpg_get", {c.text, "gs:got"})) << c.text;
    EXPECT_EQ(GameInt("got"), c.value) << c.text;
    EXPECT_EQ(message, "rpg_get gs:got = " + std::to_string(c.value));
    EXPECT_EQ(lines().size(), c.notice ? 1u : 0u) << c.text;
  }
  EXPECT_EQ(lines().back(), "rpg_get: 式の答えは真偽（1 / 0）です（値が要るときは名前 1 つで取る）: 5");
  lines().clear();
  EXPECT_TRUE(Rpg("rpg_get", {"gold>=(", "g"}));
  EXPECT_EQ(variables["g"], 0);
  ASSERT_EQ(lines().size(), 1u);
  // Only the start is compared, because the parser's own reason follows the expression.
  EXPECT_TRUE(lines()[0].starts_with("rpg_get: 式を読めません: gold>=( ")) << lines()[0];
  EXPECT_FALSE(Rpg("rpg_get", {"gold"}));
  EXPECT_EQ(message, "rpg_get: 式と変数が要ります");
}

// A tactics host that records what the commands ask of it.
class RecordingTacticsHost final : public testing::QuietTacticsHost {
 public:
  std::int32_t LoadDatabase(const std::string& name) override {
    loads.push_back(name);
    database = true;
    return problems;
  }
  bool HasDatabase() const override { return database; }
  // Knows just "b1", so any other name takes the unknown-battle path once a database is loaded.
  bool HasBattle(const std::string& name) const override { return name == "b1"; }
  void ResetBattle() override { ++resets; }

  bool database = false;
  std::int32_t problems = 0, resets = 0;
  std::vector<std::string> loads;
};

TEST_F(RpgCommandsTest, TacticsCommandsOnTheirHost) {
  RecordingTacticsHost tactics;
  // The RPG host goes along because tac_new may have to start an RPG game as well.
  const auto Tac = [&](const std::string& name, const Args& args) {
    return RunTacticsScenarioCommand(name, args, context, &tactics, &rpg, &message);
  };
  // Without a database any battle name goes; with one an unknown name is
  // logged and still taken.
  EXPECT_TRUE(Tac("tac_select", {"b9"}));
  EXPECT_TRUE(lines().empty());
  tactics.database = true;
  EXPECT_TRUE(Tac("tac_select", {"b9"}));
  EXPECT_EQ(message, "tac_select b9");
  EXPECT_EQ(lines(), std::vector<std::string>{"tac_select: 戦いが表にありません: b9"});
  // The choice is kept in the game state as the text of `tac_next`, even though the name was
  // reported as unknown.
  EXPECT_EQ(GameState::Instance().GetText("tac_next", ""), "b9");
  EXPECT_TRUE(Tac("tac_select", {"b1"}));
  EXPECT_EQ(lines().size(), 1u);

  // A held RPG game is left alone; an empty one is started.
  lines().clear();
  rpg.party = {"hero"};
  EXPECT_TRUE(Tac("tac_new", {}));
  EXPECT_EQ(message, "tac_new tac（表の間違い 0 件）");
  EXPECT_EQ(tactics.loads, std::vector<std::string>{"tac"});
  EXPECT_EQ(tactics.resets, 1);
  EXPECT_EQ(rpg.new_games, 0);
  EXPECT_TRUE(lines().empty());
  rpg.party.clear();
  rpg.new_game_error = "start_party is empty";
  tactics.problems = 1;
  EXPECT_TRUE(Tac("tac_new", {"war"}));
  EXPECT_EQ(rpg.new_games, 1);
  EXPECT_EQ(message, "tac_new war（表の間違い 1 件）・はじめから: start_party is empty");
  EXPECT_EQ(lines(), std::vector<std::string>{message});

  // A unit that is not on the board is reported and logged, but the command still counts as
  // accepted.
  EXPECT_TRUE(Tac("tac_unit", {"knight", "HP", "5"}));
  EXPECT_EQ(message, "tac_unit knight HP 5（ユニットが盤にありません: knight）");
  EXPECT_EQ(lines().back(), message);

  GameState::Instance().SetInteger("tac.turn", 3);
  EXPECT_TRUE(Tac("tac_get", {"tac.turn", "t"}));
  EXPECT_EQ(variables["t"], 3);
  lines().clear();
  // For a genre command the bare "gs:" throws the result away, so no game variable with an empty
  // name may appear.
  EXPECT_TRUE(Tac("tac_get", {"5", "gs:"}));
  EXPECT_TRUE(lines().empty()) << "no truth-value notice for tac_get";
  EXPECT_FALSE(GameState::Instance().Has(""));
  // Unlike a grid read outside the board, which spares a game variable, a failed condition does
  // overwrite it.
  EXPECT_TRUE(Tac("tac_get", {"tac.turn>(", "gs:t"}));
  EXPECT_EQ(GameInt("t"), 0) << "an unreadable condition stores 0, also into a game variable";
  EXPECT_TRUE(lines().back().starts_with("tac_get: 式を読めません: tac.turn>( "));

  for (const auto& [name, args, text] : std::vector<std::tuple<std::string, Args, std::string>>{
           {"tac_select", {}, "tac_select: 戦いの名前が要ります"},
           {"tac_unit", {"knight", "hp"}, "tac_unit: 物の名前・key・値が要ります"},
           {"tac_get", {"x"}, "tac_get: 式と変数が要ります"}}) {
    EXPECT_FALSE(Tac(name, args)) << name;
    EXPECT_EQ(message, text);
  }
}

}  // namespace
}  // namespace torvex
