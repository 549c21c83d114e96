// The Grid and List script objects: results, log lines and protect mode.
#include <gtest/gtest.h>

#include "runtime/game2d/board_store.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"

namespace torvex {
namespace {

using BoardCallValue = Game2DScriptBinding::Value;
using game2d::Game2DBoardStore;

// These tests call Grid and List methods by name, as a script would, and check the returned value,
// the log lines and the shared board store. SetUp empties that store, points this variable at the
// fixture's own lines and then installs the log sink. The sink is a lambda without captures, so it
// can reach the running fixture only through this pointer. Values are left in the store between
// calls, so the order of calls within a test matters.
std::vector<std::string>* g_boardMethodLines = nullptr;

class BoardMethodsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Game2DBoardStore::Instance().Reset();
    g_boardMethodLines = &lines;
    SetGame2DLogSink([](const char* line) { g_boardMethodLines->emplace_back(line); });
  }
  // The sink goes first because it writes into lines, which is destroyed together with the
  // fixture.
  void TearDown() override {
    SetGame2DLogSink(nullptr);
    ResetGame2DLogForTest();
    Game2DBoardStore::Instance().Reset();
  }
  // The check here is only that the object and method names are known. A call that fails inside
  // the method, such as a set outside the board, still passes it and reports the failure through
  // its result and the log.
  BoardCallValue Call(const char* object, const char* method, std::vector<BoardCallValue> args) {
    BoardCallValue out;
    EXPECT_TRUE(Game2DScriptBinding::Call(object, method, args, out)) << object << "." << method;
    return out;
  }
  static BoardCallValue N(double n) { return BoardCallValue::Number(n); }
  static BoardCallValue T(std::string s) { return BoardCallValue::Text(std::move(s)); }
  // Looks through everything logged since the last clear, so a test that expects silence has to
  // clear lines beforehand.
  bool Logged(const std::string& text) const {
    for (const std::string& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;
};

TEST_F(BoardMethodsTest, GridCallsAnswerAndLog) {
  EXPECT_EQ(Call("Grid", "create", {T("g")}).number, 0);
  EXPECT_TRUE(Logged("Grid.create: 盤の大きさは 1〜256 です"));
  ASSERT_EQ(Call("Grid", "create", {T("g"), N(4), N(4)}).number, 1);
  EXPECT_EQ(Call("Grid", "set", {T("g"), N(5), N(9), N(1)}).number, 0);
  EXPECT_TRUE(Logged("Grid.set: 盤の外です: 5,9"));
  lines.clear();
  // The fourth argument is the fallback for a cell that cannot be read. It is returned both
  // outside a board and when the board is missing, but only the missing board is logged.
  EXPECT_EQ(Call("Grid", "get", {T("g"), N(9), N(9), N(42)}).number, 42);
  EXPECT_TRUE(lines.empty()) << "outside an existing board no log";
  EXPECT_EQ(Call("Grid", "get", {T("none"), N(0), N(0), N(-7)}).number, -7);
  EXPECT_TRUE(Logged("Grid.get: 盤がありません: none"));
  EXPECT_EQ(Call("Grid", "has", {T("none")}).number, 0);

  // The text replaces the 4x4 board with one of 3x2, whose top row is a run of three.
  ASSERT_EQ(Call("Grid", "fromText", {T("g"), T("1,1,1/0,2,0")}).number, 1);
  EXPECT_EQ(Call("Grid", "findLines", {T("g"), N(3)}).number, 3);
  EXPECT_EQ(Call("Grid", "lastCells", {}).ToString(), "0,0 1,0 2,0");
  // lastCells returns the cells of the latest search, and a search on a missing board still
  // replaces the earlier result with nothing.
  Call("Grid", "flood", {T("none"), N(0), N(0)});
  EXPECT_EQ(Call("Grid", "lastCells", {}).ToString(), "");
  EXPECT_EQ(Call("Grid", "removeLines", {T("g"), N(3)}).number, 3);
  EXPECT_EQ(Call("Grid", "toText", {T("g")}).ToString(), "0,0,0/0,2,0");
  // Blanks and capitals in the direction are ignored. The single 2 moves from the second row to
  // the first, so one cell is counted.
  EXPECT_EQ(Call("Grid", "collapse", {T("g"), T(" U p ")}).number, 1);
  EXPECT_EQ(Call("Grid", "collapse", {T("g"), T("sideways")}).number, 0);
  EXPECT_TRUE(Logged("Grid.collapse: 向きは down・up・left・right です: sideways"));
  EXPECT_EQ(Call("Grid", "fromText", {T("g"), T("1,2/3")}).number, 0);
  EXPECT_TRUE(Logged("Grid.fromText: 盤の行の長さがそろっていません（2 行目）"));
  EXPECT_EQ(Call("Grid", "toText", {T("g")}).ToString(), "0,2,0/0,0,0") << "unchanged";

  // Clockwise unless the second argument says no.
  for (const auto& [arg, clockwise] : {std::pair{T("true"), true}, std::pair{N(2), true}, std::pair{T("false"), false},
                                       std::pair{T(""), false}, std::pair{N(0), false}, std::pair{T("x"), false}}) {
    Call("Grid", "fromText", {T("r"), T("1,2")});
    Call("Grid", "rotate", {T("r"), arg});
    // The 2x1 board "1,2" turns into two rows of one cell. Of the texts tried only "true" turns it
    // clockwise, while a number does so when it is not zero.
    EXPECT_EQ(Call("Grid", "toText", {T("r")}).ToString(), clockwise ? "1,/2," : "2,/1,") << arg.ToString();
  }
}

TEST_F(BoardMethodsTest, SeedsTakeTheAbsoluteValue) {
  Game2DBoardStore& store = Game2DBoardStore::Instance();
  Call("Grid", "setSeed", {N(-5)});
  const std::uint64_t negative = store.Random().state;
  // 5.9 loses its fraction and -5 its sign, so both seed with 5. Grid and List share one stream,
  // which is why either may set it.
  Call("List", "setSeed", {N(5.9)});
  EXPECT_EQ(store.Random().state, negative);
  // Text that is not a number seeds the stream as 0 does.
  Call("Grid", "setSeed", {T("no number")});
  const std::uint64_t zero = store.Random().state;
  store.SeedRandom(0);
  EXPECT_EQ(store.Random().state, zero);
}

TEST_F(BoardMethodsTest, ListCallsAndProtectMode) {
  ASSERT_EQ(Call("List", "fromText", {T("deck"), T("a,b,c")}).number, 1);
  // Moving from a list to itself takes the first element and puts it at the back, so a,b,c becomes
  // b,c,a.
  EXPECT_EQ(Call("List", "move", {T("deck"), T("deck")}).number, 1);
  EXPECT_EQ(Call("List", "toText", {T("deck")}).ToString(), "b,c,a");
  EXPECT_EQ(Call("List", "push", {T("deck"), T("x,y")}).number, 0);
  EXPECT_TRUE(Logged("List.push: 要素に使えない文字か、並びがいっぱいです（4096 個まで）"));
  EXPECT_EQ(Call("List", "removeAt", {T("deck"), N(7)}).number, 0);
  EXPECT_TRUE(Logged("List.removeAt: 位置が外です: 7"));
  EXPECT_EQ(Call("List", "indexOf", {T("none"), T("a")}).number, -1);
  // Without a text argument the call still succeeds and makes an empty list.
  ASSERT_EQ(Call("List", "fromText", {T("empty")}).number, 1);
  lines.clear();
  EXPECT_EQ(Call("List", "pop", {T("empty")}).ToString(), "");
  EXPECT_TRUE(lines.empty());

  // Lists that exist at this moment become protected. push and fromText still answer 1 and pop
  // still answers with the last element, but the contents stay as they were; move answers 0.
  Game2DBoardStore::Instance().SetProtectMode(true);
  EXPECT_EQ(Call("List", "push", {T("deck"), T("d")}).number, 1);
  EXPECT_EQ(Call("List", "pop", {T("deck")}).ToString(), "a");
  EXPECT_EQ(Call("List", "move", {T("deck"), T("empty")}).number, 0);
  EXPECT_EQ(Call("List", "fromText", {T("deck"), T("z")}).number, 1);
  EXPECT_EQ(Call("List", "toText", {T("deck")}).ToString(), "b,c,a") << "a protected list keeps its elements";
  ASSERT_EQ(Call("List", "create", {T("later")}).number, 1);
  EXPECT_EQ(Call("List", "push", {T("later"), T("d")}).number, 1);
  EXPECT_EQ(Call("List", "size", {T("later")}).number, 1) << "made after switch-on, so not protected";
  Game2DBoardStore::Instance().SetProtectMode(false);
}

}  // namespace
}  // namespace torvex
