// The board and list store: names, limits, stamps, protect mode and the
// random stream with its fills and shuffles.
#include <gtest/gtest.h>

#include <numeric>

#include "runtime/game2d/board_store.h"

namespace torvex::game2d {
namespace {

// The store holds at most 64 boards with sides of 1 to 256. Writing to a name already in use takes
// no new slot, so it still works when the store is full.
TEST(BoardStoreTest, BoardSizesCountsAndOverwriting) {
  Game2DBoardStore store;
  std::string error;
  EXPECT_FALSE(store.CreateBoard("a", 0, 5, 0, &error));
  EXPECT_EQ(error, "盤の大きさは 1〜256 です");
  EXPECT_FALSE(store.CreateBoard("a", 257, 1, 0, &error));
  ASSERT_TRUE(store.CreateBoard("big", 256, 256, 7, &error));
  // 256 * 256 = 65536 cells, one more than a 16-bit count can hold.
  EXPECT_EQ(store.FindBoard("big")->Count(7), 65536u);
  // "big" and b1 to b63 make 64, so the next new name is the first one over the limit.
  for (int i = 1; i < 64; ++i) ASSERT_TRUE(store.CreateBoard("b" + std::to_string(i), 1, 1, 0, &error));
  // Cleared so that the text compared below can only come from the next call.
  error.clear();
  EXPECT_FALSE(store.CreateBoard("extra", 0, 0, 0, &error)) << "the count is judged before the size";
  EXPECT_EQ(error, "盤が多すぎます");
  ASSERT_TRUE(store.CreateBoard("big", 2, 3, 4, &error)) << "re-creating one of 64 overwrites it";
  EXPECT_EQ(store.FindBoard("big")->width, 2);
  EXPECT_EQ(store.FindBoard("big")->Count(4), 6u);
  EXPECT_FALSE(store.CreateBoard("big", 0, 3, 4, &error));
  EXPECT_EQ(store.FindBoard("big")->width, 2) << "a refused size leaves the board";
  EXPECT_TRUE(store.RemoveBoard("big"));
  EXPECT_FALSE(store.RemoveBoard("big"));
}

TEST(BoardStoreTest, NamesAndTheirOrder) {
  Game2DBoardStore store;
  std::string error;
  // 33 characters is one over the longest accepted name, which is 4 + 28 = 32 below. The last
  // entry is a single non-ASCII character in three UTF-8 bytes; letters outside ASCII are refused
  // even though they are letters.
  for (const std::string& bad : {std::string(33, 'a'), std::string(), std::string("a-b"), std::string("a.b"),
                                 std::string("\xe7\x9b\xa4")}) {
    EXPECT_FALSE(store.CreateBoard(bad, 1, 1, 0, &error)) << bad;
    EXPECT_EQ(error, "盤の名前に使えない字があります: " + bad);
    EXPECT_FALSE(store.CreateList(bad, &error)) << bad;
    EXPECT_EQ(error, "並びの名前に使えない字があります: " + bad);
  }
  const std::string longest = "Ab_9" + std::string(28, 'z');
  EXPECT_TRUE(store.CreateBoard(longest, 1, 1, 0, &error));
  EXPECT_TRUE(store.CreateBoard("B_1", 1, 1, 0, &error));
  EXPECT_TRUE(store.CreateBoard("a", 1, 1, 0, &error));
  EXPECT_TRUE(store.CreateList("a", &error)) << "boards and lists are separate namespaces";
  // The order is by byte value, so capitals come before small letters: 'A' is 65, 'B' 66 and 'a'
  // 97.
  EXPECT_EQ(store.BoardNames(), (std::vector<std::string>{longest, "B_1", "a"}));
}

TEST(BoardStoreTest, ListLimitsAndOperations) {
  Game2DList list;
  // An empty element is legal, so an empty string from At or Pop does not by itself prove that
  // nothing was there. The comma is refused because ToText joins the elements with commas.
  EXPECT_TRUE(list.Push(""));
  EXPECT_TRUE(list.Push(std::string(64, 'x')));
  EXPECT_FALSE(list.Push(std::string(65, 'x')));
  EXPECT_FALSE(list.Push("a,b"));
  EXPECT_FALSE(list.Push("a\nb"));
  list.Assign(std::vector<std::string>(4096, "c"));
  EXPECT_FALSE(list.Push("d"));
  EXPECT_FALSE(list.Insert(0, "d"));
  // An Assign over the limit is refused as a whole: the 4096 old elements stay, and nothing is cut
  // to fit.
  EXPECT_FALSE(list.Assign(std::vector<std::string>(4097, "c")));
  EXPECT_EQ(list.elements.size(), 4096u);

  list.Assign({"a", "b", "c"});
  // A negative index counts back from the end: -1 is the last of three, and -4 would lie before
  // the first.
  EXPECT_EQ(list.At(-1), "c");
  EXPECT_EQ(list.At(3), "");
  EXPECT_EQ(list.At(-4), "");
  // Insert counts negative positions from one past the end, unlike At, so -1 appends. With three
  // elements -1 + 3 + 1 = 3. With five, -7 gives -1 and is refused; with six, -6 gives 0, the
  // front.
  EXPECT_TRUE(list.Insert(-1, "d"));
  EXPECT_TRUE(list.Insert(4, "e"));
  EXPECT_FALSE(list.Insert(6, "f"));
  EXPECT_FALSE(list.Insert(-7, "f"));
  EXPECT_TRUE(list.Insert(-6, "front"));
  EXPECT_EQ(list.ToText(), "front,a,b,c,d,e");
  EXPECT_EQ(list.IndexOf("c"), 3);
  EXPECT_EQ(list.IndexOf("C"), -1);

  Game2DList empty;
  const std::uint64_t stamp = empty.stamp;
  EXPECT_EQ(empty.Pop(), "");
  EXPECT_EQ(empty.stamp, stamp) << "popping nothing keeps the stamp";
}

TEST(BoardStoreTest, MovingElementsBetweenAndWithinLists) {
  Game2DList one;
  one.Assign({"a", "b", "c", "d"});
  // Source and target are the same list here. The two front elements are taken out first and then
  // appended to what is left.
  EXPECT_EQ(one.MoveElements(one, 2, -1), 2);
  EXPECT_EQ(one.ToText(), "c,d,a,b");

  Game2DList from, to;
  from.Assign({"x", "y", "z"});
  to.Assign(std::vector<std::string>(4095, "t"));
  // 4095 + 1 reaches the limit of 4096, so one of the three asked for moves and "y,z" stays
  // behind.
  EXPECT_EQ(from.MoveElements(to, 3, -1), 1) << "only the room left moves";
  EXPECT_EQ(to.elements.back(), "x");
  // Taken after the partial move. The next two calls move nothing, one for a full target and one
  // for a count of 0, and neither list may look changed.
  const std::uint64_t fromStamp = from.stamp, toStamp = to.stamp;
  EXPECT_EQ(from.MoveElements(to, 1, 0), 0);
  EXPECT_EQ(from.MoveElements(to, 0, 0), 0);
  EXPECT_EQ(from.stamp, fromStamp);
  EXPECT_EQ(to.stamp, toStamp);
  Game2DList other;
  EXPECT_EQ(from.MoveElements(other, 1, 2), 0) << "a position past the end";
  EXPECT_EQ(from.ToText(), "y,z");
}

// Stamps let a reader notice a change without comparing cells, so each accepted change must raise
// the stamp and a refused one must not.
TEST(BoardStoreTest, StampsOnlyGrowAndCopiesTakeTheirOwn) {
  Game2DBoardStore store;
  std::string error;
  ASSERT_TRUE(store.CreateBoard("a", 2, 2, 0, &error));
  Game2DBoard* board = store.FindBoard("a");
  const std::uint64_t first = board->stamp;
  board->Set(0, 0, 1);
  const std::uint64_t second = board->stamp;
  board->Set(1, 1, 1);
  EXPECT_LT(first, second);
  EXPECT_LT(second, board->stamp);
  const std::uint64_t kept = board->stamp;
  // Column 2 is past the last column of a 2 by 2 board, and in the Swap row 2 is past the last
  // row. Get outside the board answers the caller's fallback, here 42.
  EXPECT_FALSE(board->Set(2, 0, 1));
  EXPECT_FALSE(board->Swap(0, 0, 0, 2));
  EXPECT_EQ(board->Get(-1, 0, 42), 42);
  EXPECT_EQ(board->stamp, kept) << "refused changes keep the stamp";
  Game2DBoard copy;
  copy.SetCells(board->width, board->height, board->cells);
  // The copy has had one change and the source three, yet the copy's stamp is higher. Stamps
  // therefore cannot be counted per board, and equal cells do not mean equal stamps.
  EXPECT_GT(copy.stamp, board->stamp);
}

TEST(BoardStoreTest, ProtectModeKeepsWhatExistedAtSwitchOn) {
  Game2DBoardStore store;
  std::string error;
  ASSERT_TRUE(store.CreateBoard("kept", 3, 2, 7, &error));
  ASSERT_TRUE(store.CreateBoard("resized", 3, 2, 7, &error));
  ASSERT_TRUE(store.CreateList("deck", &error));
  store.FindList("deck")->Push("ace");
  store.SetProtectMode(true);

  const std::uint64_t stamp = store.FindBoard("kept")->stamp;
  // Same name and size: the call reports success but ignores the fill value 0, so all six sevens
  // and the stamp survive. A caller cannot tell this from a real creation by the result.
  EXPECT_TRUE(store.CreateBoard("kept", 3, 2, 0, &error));
  EXPECT_EQ(store.FindBoard("kept")->Count(7), 6u);
  EXPECT_EQ(store.FindBoard("kept")->stamp, stamp);
  EXPECT_TRUE(store.IsBoardProtected("kept"));
  // The size differs, so the board is replaced by 2 * 2 = 4 zeros and loses its protection with
  // the old content.
  EXPECT_TRUE(store.CreateBoard("resized", 2, 2, 0, &error));
  EXPECT_EQ(store.FindBoard("resized")->Count(0), 4u) << "another size overwrites";
  EXPECT_FALSE(store.IsBoardProtected("resized"));
  EXPECT_TRUE(store.CreateList("deck", &error));
  EXPECT_EQ(store.FindList("deck")->ToText(), "ace");
  EXPECT_TRUE(store.IsListProtected("deck"));
  ASSERT_TRUE(store.CreateList("fresh", &error));
  EXPECT_FALSE(store.IsListProtected("fresh")) << "records made meanwhile are not protected";

  store.SetProtectMode(false);
  EXPECT_FALSE(store.IsBoardProtected("kept"));
  EXPECT_TRUE(store.CreateList("deck", &error));
  EXPECT_TRUE(store.FindList("deck")->elements.empty()) << "outside protect mode a list is emptied";
}

TEST(BoardStoreTest, SeedingAndItsProtection) {
  Game2DBoardStore store;
  store.SeedRandom(0);
  EXPECT_EQ(store.Random().increment, 0xb47c73972972b7b7ULL);
  // Seeding starts from state 0, steps once, adds the seed and steps again. With seed 0 the
  // addition changes nothing, so two steps are enough here.
  Pcg32Stream expected{0, 0xb47c73972972b7b7ULL};
  expected.Next();
  expected.Next();
  EXPECT_EQ(store.Random().state, expected.state);

  store.SetProtectMode(true);  // an empty store protects no stream
  store.SeedRandom(5);
  const Pcg32Stream seeded = store.Random();
  EXPECT_NE(seeded.state, expected.state);
  store.SetProtectMode(false);
  std::string error;
  // The list makes the store non-empty, so this time switching protect mode on covers the stream
  // too, and seed 6 is ignored.
  store.CreateList("l", &error);
  store.SetProtectMode(true);
  store.SeedRandom(6);
  EXPECT_EQ(store.Random().state, seeded.state) << "a restored stream stays";
  store.SetProtectMode(false);
  store.SeedRandom(5);
  EXPECT_EQ(store.Random().state, seeded.state) << "the same seed, the same stream";
  store.Reset();
  EXPECT_EQ(store.Random().state, Game2DBoardStore::kRandomState);
}

// The published PCG32 demo: seed 42 on sequence 54, dice rolls and a deck.
TEST(BoardStoreTest, RandomFillAndShuffleFollowTheReferenceDemo) {
  Pcg32Stream stream;
  // The increment must be odd for the generator to run through its full period; sequence 54 gives
  // 54 * 2 + 1 = 109.
  stream.increment = (54u << 1u) | 1u;
  stream.state = 0;
  stream.Next();
  stream.state += 42u;
  stream.Next();
  for (int round = 0; round < 6; ++round) stream.Next();  // the demo's 32-bit and coin rounds
  // The 6 raw draws and 65 coin tosses bring the stream to the point where the demo rolls its
  // dice. One draw more or less would change the results below.
  for (int coin = 0; coin < 65; ++coin) Pcg32NextBelow(stream, 2);

  Game2DBoard dice;
  dice.Init(33, 1, 0);
  // The bounds are given high first; the fill takes them in either order.
  dice.RandomFill(6, 1, stream);
  std::string rolls;
  for (std::int32_t cell : dice.cells) rolls += std::to_string(cell);
  EXPECT_EQ(rolls, "341122324324335231315141564662633");

  // The demo's deck holds card i as face i / 4 of suit i % 4.
  Game2DList deck;
  const char* suits = "hcds";
  const char* faces = "A23456789TJQK";
  // Card 5, for example, has face 5 / 4 = 1 and suit 5 % 4 = 1, which gives "2c".
  for (int i = 0; i < 52; ++i) deck.Push(std::string(1, faces[i / 4]) + suits[i % 4]);
  deck.Shuffle(stream);
  std::string cards;
  for (const std::string& card : deck.elements) cards += (cards.empty() ? "" : " ") + card;
  EXPECT_EQ(cards,
            "Qd Ks 6d 3s 3d 4c 3h Td Kc 5c Jh Kd Jd As 4s 4h Ad Th Ac Jc 7s Qs 2s 7h Kh 2d 6c Ah 4d Qh 9h 6s "
            "5s 2c 9c Ts 8d 9s 3c 8c Js 5d 2h 6h 7d 8s 9d 5h 8h Qc 7c Tc");
}

TEST(BoardStoreTest, RandomFillRanges) {
  Pcg32Stream stream;
  Game2DBoard board;
  board.Init(16, 16, 0);
  const Pcg32Stream before = stream;
  board.RandomFill(5, 5, stream);
  EXPECT_EQ(board.Count(5), 256u);
  EXPECT_EQ(stream.state, before.state) << "one value draws nothing";
  board.RandomFill(9, 1, stream);
  for (std::int32_t cell : board.cells) EXPECT_TRUE(cell >= 1 && cell <= 9) << cell;
  // Copied before the fill, so its next draw is the one that the first cell used.
  Pcg32Stream raw = stream;
  board.RandomFill(INT32_MIN, INT32_MAX, stream);
  // The full range has 2^32 values, a span that wraps to 0 in 32 bits, so the raw draw is used as
  // the offset. Draw 0 gives INT32_MIN and draw 0xFFFFFFFF gives INT32_MAX.
  EXPECT_EQ(board.cells[0], static_cast<std::int32_t>(0x80000000u + raw.Next()));
}

}  // namespace
}  // namespace torvex::game2d
