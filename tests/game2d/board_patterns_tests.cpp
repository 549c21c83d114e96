// Boards as playfields (runs, collapse, flood, turns) and the text forms of
// boards and lists.
#include <gtest/gtest.h>

#include "runtime/game2d/board_store.h"

namespace torvex::game2d {
namespace {

// These tests build small boards from literal cells and check line search, collapse, flood fill,
// rotation and the text forms of boards and lists. BoardOf goes through SetCells, with cells given
// row by row from the top left, so a cell's index is y * width + x. Line search is also compared
// with NaiveLines, a slow but simple reference, on random boards. The parsing tests check that a
// refused text leaves its target as it was, and that text written by ToText can be read again.
Game2DBoard BoardOf(std::int32_t width, std::int32_t height, std::vector<std::int32_t> cells) {
  Game2DBoard board;
  EXPECT_TRUE(board.SetCells(width, height, std::move(cells)));
  return board;
}

// Cell by cell: every window of minLength equal, non-empty cells in a row
// or a column.
std::vector<std::int32_t> NaiveLines(const Game2DBoard& b, std::int32_t minLength, std::int32_t empty) {
  // One mark per cell keeps a cell that lies in both a horizontal and a vertical run from being
  // listed twice.
  std::vector<char> hit(b.cells.size(), 0);
  for (std::int32_t y = 0; y < b.height; ++y) {
    for (std::int32_t x = 0; x < b.width; ++x) {
      const std::int32_t v = b.Get(x, y, 0);
      if (v == empty) continue;
      for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
        // Counts equal cells from this start and stops at minLength. Longer runs are still marked
        // in full because each later start marks its own window: a run of 5 with minLength 3 is
        // covered by starts 0, 1 and 2.
        std::int32_t n = 0;
        while (n < minLength && b.Inside(x + dx * n, y + dy * n) && b.Get(x + dx * n, y + dy * n, 0) == v) ++n;
        if (n < minLength) continue;
        for (std::int32_t k = 0; k < minLength; ++k) hit[static_cast<std::size_t>((y + dy * k) * b.width + x + dx * k)] = 1;
      }
    }
  }
  // Collecting by index gives row-by-row order, and FindLines has to return the same order because
  // the vectors are compared directly.
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < hit.size(); ++i) {
    if (hit[i] != 0) out.push_back(static_cast<std::int32_t>(i));
  }
  return out;
}

TEST(BoardPatternsTest, FindLinesOnSmallBoards) {
  std::vector<std::int32_t> cells;
  const Game2DBoard row = BoardOf(6, 1, {1, 1, 1, 0, 2, 2});
  EXPECT_EQ(row.FindLines(3, 0, &cells), 3);
  EXPECT_EQ(row.FormatCellList(cells), "0,0 1,0 2,0");
  // With length 2 the three 1s and the two 2s both count, giving 5, while the empty cell between
  // them does not.
  EXPECT_EQ(row.FindLines(2, 0, &cells), 5);
  // A length below 2 finds nothing and also clears the cells left from the search before.
  for (const std::int32_t tooShort : {1, 0, -3}) EXPECT_EQ(row.FindLines(tooShort, 0, &cells), 0);
  EXPECT_TRUE(cells.empty());

  const Game2DBoard zeros = BoardOf(4, 1, {0, 0, 0, 0});
  EXPECT_EQ(zeros.FindLines(3, 0, &cells), 0);
  // Which value means empty is the caller's choice. With 9 as empty, the four zeros are an
  // ordinary run.
  EXPECT_EQ(zeros.FindLines(3, 9, &cells), 4);

  // The 5s form a column and a row of three that share (1,1), which makes 5 cells, and the three
  // 1s at the bottom bring the total to 8.
  const Game2DBoard plus = BoardOf(3, 4, {0, 5, 0, 5, 5, 5, 0, 5, 0, 1, 1, 1});
  EXPECT_EQ(plus.FindLines(3, 0, &cells), 8) << "the shared centre once, the bottom row too";
  EXPECT_EQ(plus.FormatCellList(cells), "1,0 0,1 1,1 2,1 1,2 0,3 1,3 2,3");
  const Game2DBoard column = BoardOf(1, 4, {2, 3, 3, 3});
  EXPECT_EQ(column.FindLines(3, 0, &cells), 3) << "a run ending in the last row";
}

TEST(BoardPatternsTest, FindLinesAgreesWithACellByCellReference) {
  Pcg32Stream stream;
  // The widths sit just below, at and above 64 and 128, where a row begins to need another 64-bit
  // word.
  for (const std::int32_t width : {1, 2, 63, 64, 65, 127, 128, 129, 200, 256}) {
    for (const std::int32_t height : {1, 3, 70}) {
      Game2DBoard board;
      board.Init(width, height, 0);
      // The upper value is only 1, 2 or 3, so equal neighbours are common and the boards contain
      // many runs.
      board.RandomFill(0, width % 3 + 1, stream);
      // 65 and 130 are longer than one and two 64-bit words. On boards with shorter sides they
      // check that nothing is found.
      for (const std::int32_t minLength : {2, 3, 4, 65, 130}) {
        std::vector<std::int32_t> cells;
        board.FindLines(minLength, 0, &cells);
        EXPECT_EQ(cells, NaiveLines(board, minLength, 0)) << width << "x" << height << " min " << minLength;
      }
    }
  }
  // Long runs across word edges.
  Game2DBoard wide;
  wide.Init(256, 2, 4);
  // The gaps split row 0 into runs of 64 and 191 cells and row 1 into runs of 191 and 64. With a
  // minimum of 100 only the two long runs count, and they cross several word edges.
  wide.Set(64, 0, 0);
  wide.Set(191, 1, 0);
  std::vector<std::int32_t> cells;
  wide.FindLines(100, 0, &cells);
  EXPECT_EQ(cells, NaiveLines(wide, 100, 0));
}

TEST(BoardPatternsTest, CollapseMovesCellsTowardOneSide) {
  Game2DBoard column = BoardOf(1, 4, {1, 0, 2, 0});
  // The result counts the cells that moved, here both 1 and 2, and the cells keep their order.
  EXPECT_EQ(column.Collapse(CollapseDirection::kDown, 0), 2);
  EXPECT_EQ(column.cells, (std::vector<std::int32_t>{0, 0, 1, 2}));
  const std::uint64_t stamp = column.stamp;
  EXPECT_EQ(column.Collapse(CollapseDirection::kDown, 0), 0);
  EXPECT_GT(column.stamp, stamp) << "a new stamp even when nothing moved";
  EXPECT_EQ(column.Collapse(CollapseDirection::kUp, 0), 2);
  EXPECT_EQ(column.cells, (std::vector<std::int32_t>{1, 2, 0, 0}));

  Game2DBoard row = BoardOf(4, 1, {0, 5, 0, 7});
  Game2DBoard right = row;
  EXPECT_EQ(row.Collapse(CollapseDirection::kLeft, 0), 2);
  EXPECT_EQ(row.cells, (std::vector<std::int32_t>{5, 7, 0, 0}));
  // The 7 already stands at the right edge, so only the 5 moves. Toward the left both had to move.
  EXPECT_EQ(right.Collapse(CollapseDirection::kRight, 0), 1);
  EXPECT_EQ(right.cells, (std::vector<std::int32_t>{0, 0, 5, 7}));
}

TEST(BoardPatternsTest, CollapseDirectionWords) {
  const std::pair<const char*, CollapseDirection> accepted[] = {
      {"", CollapseDirection::kDown},     {" \t ", CollapseDirection::kDown}, {"UP", CollapseDirection::kUp},
      {" l e ft ", CollapseDirection::kLeft}, {"Right", CollapseDirection::kRight}};
  for (const auto& [text, want] : accepted) {
    // Starting from kRight means that a parser which returned true without setting the result
    // would fail in every case but "Right".
    CollapseDirection got = CollapseDirection::kRight;
    EXPECT_TRUE(ParseCollapseDirection(text, &got)) << text;
    EXPECT_EQ(got, want) << text;
  }
  CollapseDirection kept = CollapseDirection::kUp;
  // The whole word has to match, so starting with "down" is not enough, and a refused word leaves
  // the output alone.
  EXPECT_FALSE(ParseCollapseDirection("downward", &kept));
  EXPECT_EQ(kept, CollapseDirection::kUp);
}

TEST(BoardPatternsTest, FloodAndCellLists) {
  const Game2DBoard board = BoardOf(3, 3, {1, 1, 2, 2, 1, 2, 1, 2, 1});
  std::vector<std::int32_t> region;
  // The region grows only through sides. The 1s at (0,2) and (2,2) touch (1,1) at a corner and
  // stay out, which leaves 3 cells.
  EXPECT_EQ(board.Flood(1, 0, &region), 3);
  EXPECT_EQ(board.FormatCellList(region), "0,0 1,0 1,1");
  EXPECT_EQ(board.Flood(2, 2, &region), 1) << "neighbours all differ";
  // A start outside the board gives 0 and empties the region found before.
  EXPECT_EQ(board.Flood(-1, 0, &region), 0);
  EXPECT_TRUE(region.empty());
  const Game2DBoard same = BoardOf(2, 2, {4, 4, 4, 4});
  EXPECT_EQ(same.Flood(1, 1, &region), 4);
  EXPECT_EQ(board.FormatCellList({8, 9, -1, 3}), "2,2 0,1") << "indices outside are skipped without a gap";
}

TEST(BoardPatternsTest, QuarterTurns) {
  const Game2DBoard start = BoardOf(3, 2, {1, 2, 3, 4, 5, 6});
  Game2DBoard board = start;
  ASSERT_TRUE(board.Rotate(true));
  EXPECT_EQ(board.width, 2);
  EXPECT_EQ(board.height, 3);
  EXPECT_EQ(board.cells, (std::vector<std::int32_t>{4, 1, 5, 2, 6, 3})) << "the old top-left at the top right";
  // Together with the turn above this makes four quarter turns, which bring the board back to its
  // start.
  for (int turn = 0; turn < 3; ++turn) board.Rotate(true);
  EXPECT_EQ(board.cells, start.cells);
  EXPECT_EQ(board.width, 3);
  board.Rotate(true);
  board.Rotate(false);
  EXPECT_EQ(board.cells, start.cells);
  EXPECT_GT(board.stamp, start.stamp);
}

TEST(BoardTextTest, BoardTextsThatRead) {
  // With commas, cells are integers, and one comma at the end of a row adds no cell. Without
  // commas each character is a cell: a digit gives its value, "." gives 0 and other characters
  // give their ASCII code. So "12/34" has the cells 1, 2, 3, 4, while "12,/34," has just 12 and
  // 34. Blank lines are skipped.
  const struct {
    const char* text;
    std::int32_t width, height;
    std::vector<std::int32_t> cells;
  } cases[] = {
      {"1,2,3/4,5,6", 3, 2, {1, 2, 3, 4, 5, 6}},
      {"1,2,3\r\n\r\n  \n4,5,6\r\n", 3, 2, {1, 2, 3, 4, 5, 6}},
      {"..#/.#.", 3, 2, {0, 0, 35, 0, 35, 0}},
      {"12/34", 2, 2, {1, 2, 3, 4}},
      {"12,/34,", 1, 2, {12, 34}},
      {" 1 , 2,3", 3, 1, {1, 2, 3}},
      {"+5,-5", 2, 1, {5, -5}},
      {"007,", 1, 1, {7}},
      {"1,2,", 2, 1, {1, 2}},
      {"2147483647,-2147483648", 2, 1, {2147483647, INT32_MIN}},
      {"A~!", 3, 1, {65, 126, 33}},
  };
  for (const auto& c : cases) {
    Game2DBoard board;
    // The old text shows that a successful parse clears the error.
    std::string error = "stale";
    ASSERT_TRUE(ParseBoardText(c.text, &board, &error)) << c.text << ": " << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(board.width, c.width) << c.text;
    EXPECT_EQ(board.height, c.height) << c.text;
    EXPECT_EQ(board.cells, c.cells) << c.text;
  }
}

TEST(BoardTextTest, BoardTextsThatFailLeaveTheBoard) {
  const std::string unreadable = "盤のマスを整数として読めません: ";
  const std::string charRow = "盤の 1 字 1 マスの行に使えない字があります（ASCII の \"!\"〜\"~\" だけ）";
  // Only the last comma of a row is dropped, so "1,,2" still has an empty cell in the middle and
  // "," is one empty cell. The message quotes the cell without its surrounding blanks. 2147483648
  // is one more than a 32-bit cell can hold.
  const std::pair<std::string, std::string> cases[] = {
      {"1,2/3", "盤の行の長さがそろっていません（2 行目）"},
      {"1,2//3", "盤の行の長さがそろっていません（2 行目）"},
      {"1,,2", unreadable + "\"\""},
      {",", unreadable + "\"\""},
      {"1, x ,2", unreadable + "\"x\""},
      {"-,", unreadable + "\"-\""},
      {"2147483648,", unreadable + "\"2147483648\""},
      {"99999999999,", unreadable + "\"99999999999\""},
      {"1 2", charRow},
      {"1\xc3\xa9", charRow},
      {std::string(257, '1'), "盤の幅は 256 までです"},
      {[] {
         std::string row;
         for (int i = 0; i < 257; ++i) row += "1,";
         return row;
       }(),
       "盤の幅は 256 までです"},
      {[] {
         std::string rows;
         for (int i = 0; i < 257; ++i) rows += "1/";
         return rows;
       }(),
       "盤の高さは 256 までです"},
      {"", "盤の文字が空です"},
      {" \t ", "盤の文字が空です"},
      {"///", "盤の文字が空です"},
  };
  Game2DBoard board;
  // The board is filled with 9s so that the checks after the loop can tell that none of the
  // refused texts changed its cells or its stamp.
  board.Init(2, 2, 9);
  const std::uint64_t stamp = board.stamp;
  for (const auto& [text, message] : cases) {
    std::string error;
    EXPECT_FALSE(ParseBoardText(text, &board, &error)) << text;
    EXPECT_EQ(error, message) << text;
  }
  EXPECT_EQ(board.Count(9), 4u);
  EXPECT_EQ(board.stamp, stamp);

  std::string square;
  // 256 rows of 256 characters reach both size limits exactly and are accepted: 65536 cells of
  // "#", which is 35.
  for (int y = 0; y < 256; ++y) square += std::string(256, '#') + "\n";
  ASSERT_TRUE(ParseBoardText(square, &board, nullptr));
  EXPECT_EQ(board.Count(35), 65536u);
}

TEST(BoardTextTest, EveryBoardReadsBackFromItsText) {
  Pcg32Stream stream;
  EXPECT_EQ(BoardOf(3, 2, {1, 2, 3, 4, 5, 6}).ToText(), "1,2,3/4,5,6");
  // A one-column row is written with a comma at its end. Without it, "-8" would be read as two
  // one-character cells.
  EXPECT_EQ(BoardOf(1, 2, {7, -8}).ToText(), "7,/-8,");
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{1, 5}, std::pair{7, 1}, std::pair{256, 3},
                                      std::pair{3, 256}}) {
    Game2DBoard board;
    board.Init(width, height, 0);
    // The range covers all 32-bit values, so long negative numbers have to survive the text form
    // too.
    board.RandomFill(INT32_MIN, INT32_MAX, stream);
    Game2DBoard back;
    std::string error;
    ASSERT_TRUE(ParseBoardText(board.ToText(), &back, &error)) << error;
    EXPECT_EQ(back.width, width);
    EXPECT_EQ(back.height, height);
    EXPECT_EQ(back.cells, board.cells);
  }
}

TEST(BoardTextTest, ListTexts) {
  // Unlike a board row, a list keeps what follows its last comma, so "a," has two elements, the
  // second one empty. Blank text gives no elements at all.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"a, b ,c", {"a", "b", "c"}}, {"a,,b", {"a", "", "b"}}, {"a,", {"a", ""}}, {"", {}}, {" \t", {}}};
  for (const auto& [text, elements] : cases) {
    Game2DList list;
    std::string error;
    ASSERT_TRUE(ParseListText(text, &list, &error)) << text;
    EXPECT_EQ(list.elements, elements) << text;
  }
  Game2DList list;
  list.Assign({"kept"});
  std::string error;
  EXPECT_FALSE(ParseListText("a\nb", &list, &error));
  EXPECT_EQ(error, "並びの文字に改行は入れられません");
  EXPECT_FALSE(ParseListText("a," + std::string(65, 'x'), &list, &error));
  EXPECT_EQ(error, "並びの要素は 64 バイトまでです");
  std::string many(4096, ',');  // 4097 empty elements
  EXPECT_FALSE(ParseListText(many, &list, &error));
  EXPECT_EQ(error, "並びの要素は 4096 個までです");
  EXPECT_EQ(list.elements, std::vector<std::string>{"kept"});
  // One comma fewer leaves 4095, which separate 4096 elements, and the 64 bytes added go into the
  // last one. Both limits are met exactly.
  many.pop_back();
  ASSERT_TRUE(ParseListText(many + std::string(64, 'y'), &list, &error));
  EXPECT_EQ(list.elements.size(), 4096u);

  list.Assign({" a ", "b"});
  ASSERT_TRUE(ParseListText(list.ToText(), &list, nullptr));
  EXPECT_EQ(list.elements, (std::vector<std::string>{"a", "b"})) << "blanks at the ends are lost";
  // A single empty element is written as empty text, which reads back as a list with no elements,
  // so this list does not survive the round trip.
  list.Assign({""});
  ASSERT_TRUE(ParseListText(list.ToText(), &list, nullptr));
  EXPECT_TRUE(list.elements.empty());
}

}  // namespace
}  // namespace torvex::game2d
