// The boards' and lists' save block: its exact bytes, reading back, and
// damaged blocks that leave an empty store with a message.
#include <gtest/gtest.h>

#include "runtime/game2d/board_store.h"
#include "runtime/game2d/game2d_log.h"
#include "tools/grd1_writer.h"

namespace torvex::game2d {
namespace {

using torvex_test::Grd1Board;
using torvex_test::Grd1List;
using torvex_test::Grd1Payload;
using torvex_test::WriteGrd1;

// These tests write a store of boards and lists to a byte block, read blocks back into other
// stores, and compare the bytes, contents and messages. Well-formed bytes come from the store's
// own WriteBlock, while WriteGrd1 turns a hand-filled Grd1Payload into bytes that a store would
// not produce. ReadFailure holds the rule for a refused block: the read returns false, no board or
// list is left, and the random stream is back at its initial state. The last test goes through the
// load and save hooks, which work on the one shared store and report failures as a log line.
std::string ReadFailure(Game2DBoardStore& store, const std::vector<std::uint8_t>& bytes) {
  std::string error;
  EXPECT_FALSE(store.ReadBlock(bytes.data(), bytes.size(), &error));
  EXPECT_EQ(store.BoardCount() + store.ListCount(), 0u) << error;
  EXPECT_EQ(store.Random().state, Game2DBoardStore::kRandomState);
  return error;
}

TEST(BoardBlockTest, OneSmallBoardWritesTheseBytesAndReadsBack) {
  Game2DBoardStore store;
  // The vector starts with one byte so that the check below proves a refused write also clears the
  // output.
  std::vector<std::uint8_t> bytes{1};
  EXPECT_FALSE(store.WriteBlock(&bytes)) << "an untouched store writes nothing";
  EXPECT_TRUE(bytes.empty());
  std::string error;
  ASSERT_TRUE(store.CreateBoard("a", 1, 1, 7, &error));
  ASSERT_TRUE(store.WriteBlock(&bytes));
  // The block is little-endian: version in 2 bytes, random state in 8, increment in 8, then the
  // board count in 2, which puts the first board at offset 20.
  std::vector<std::uint8_t> want = {0x01, 0x00};
  for (int i = 0; i < 8; ++i) want.push_back(static_cast<std::uint8_t>(Game2DBoardStore::kRandomState >> (8 * i)));
  for (int i = 0; i < 8; ++i) want.push_back(static_cast<std::uint8_t>(Game2DBoardStore::kRandomIncrement >> (8 * i)));
  // After the board count 1 come the name length 1 and "a" (0x61), width 1, height 1 and the cell
  // 7 in 4 bytes, then a list count of 0. That is 20 + 10 + 2 = 32 bytes in total.
  for (const std::uint8_t b : {0x01, 0x00, 0x01, 0x61, 0x01, 0x00, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00}) {
    want.push_back(b);
  }
  EXPECT_EQ(bytes.size(), 32u);
  EXPECT_EQ(bytes, want);

  Game2DBoardStore back;
  back.CreateList("gone", &error);
  ASSERT_TRUE(back.ReadBlock(bytes.data(), bytes.size(), &error)) << error;
  EXPECT_EQ(back.BoardNames(), std::vector<std::string>{"a"});
  EXPECT_EQ(back.ListCount(), 0u) << "records the block does not name are gone";
  EXPECT_EQ(back.FindBoard("a")->cells, std::vector<std::int32_t>{7});
  // The block has no bytes for a stamp, so a board that is read gets a new one and cannot be
  // mistaken for the board that was saved.
  EXPECT_NE(back.FindBoard("a")->stamp, store.FindBoard("a")->stamp);
  EXPECT_EQ(back.Random().increment, Game2DBoardStore::kRandomIncrement);
}

TEST(BoardBlockTest, EverythingRoundTripsInNameOrder) {
  Game2DBoardStore store;
  std::string error;
  store.CreateBoard("a", 2, 1, -3, &error);
  store.CreateBoard("B_1", 1, 2, 5, &error);
  store.CreateList("deck", &error);
  // The elements cover an empty string, one of exactly 64 bytes, which is the longest allowed, and
  // a three-byte UTF-8 character.
  store.FindList("deck")->Assign({"", std::string(64, 'q'), "\xe6\x9c\xad"});
  store.SeedRandom(99);
  store.SetProtectMode(true);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(store.WriteBlock(&bytes));
  // Offset 20 holds the length of the first name, so offset 21 is its first letter. "a" was
  // created first, which shows that the order comes from the names and not from creation.
  EXPECT_EQ(bytes[21], 'B') << "capitals before small letters";
  bytes.push_back(0xee);  // extra bytes after the last list

  Game2DBoardStore back;
  ASSERT_TRUE(back.ReadBlock(bytes.data(), bytes.size(), &error)) << error;
  EXPECT_EQ(back.FindBoard("a")->cells, (std::vector<std::int32_t>{-3, -3}));
  EXPECT_EQ(back.FindBoard("B_1")->height, 2);
  EXPECT_EQ(back.FindList("deck")->elements, store.FindList("deck")->elements);
  EXPECT_EQ(back.Random().state, store.Random().state);
  // Protect mode was on in the store that was saved, yet it is off here because the block does not
  // carry it.
  EXPECT_FALSE(back.ProtectMode());
}

// A seeded stream is saved even with nothing else to save, so loading does
// not put the initial stream back.
TEST(BoardBlockTest, ASeededStreamAloneIsSaved) {
  Game2DBoardStore store;
  store.SeedRandom(7);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(store.WriteBlock(&bytes));
  // 2 bytes of version, 16 of random stream and two counts of 2 bytes, both zero, make 22.
  EXPECT_EQ(bytes.size(), 22u);
  Game2DBoardStore back;
  std::string error;
  ASSERT_TRUE(back.ReadBlock(bytes.data(), bytes.size(), &error)) << error;
  EXPECT_EQ(back.Random().state, store.Random().state);
}

TEST(BoardBlockTest, VersionsAndTheIncrement) {
  Game2DBoardStore store;
  std::string error;
  Grd1Payload payload;
  payload.increment = 0x1234;
  // A version above the current 1 is still read when its body can be understood. If the body then
  // fails, the message names the version and puts the body's own reason in brackets.
  payload.version = 3;
  payload.boards = {Grd1Board{"g", 2, 1, {4, 5}}};
  std::vector<std::uint8_t> bytes = WriteGrd1(payload);
  ASSERT_TRUE(store.ReadBlock(bytes.data(), bytes.size(), &error)) << error;
  EXPECT_EQ(store.Random().increment, 0x1235u) << "an even increment is read one higher";
  EXPECT_EQ(store.FindBoard("g")->cells, (std::vector<std::int32_t>{4, 5}));

  // A 2x1 board needs two cells but now has one, so the read runs out of bytes inside the cells.
  payload.boards[0].cells = {4};
  EXPECT_EQ(ReadFailure(store, WriteGrd1(payload)), "知らない版です: 3（長さが足りません（盤のマス））");
  payload.version = 0;
  // The board still lacks a cell, but version 0 is reported without any reason from the body.
  EXPECT_EQ(ReadFailure(store, WriteGrd1(payload)), "知らない版です: 0");
  EXPECT_EQ(ReadFailure(store, {0x01}), "長さが足りません（版）");
}

TEST(BoardBlockTest, DamagedBlocksEmptyTheStore) {
  const std::string broken = "壊れたブロックです: ";
  auto withBoards = [](std::vector<Grd1Board> boards) {
    Grd1Payload p;
    p.boards = std::move(boards);
    return p;
  };
  auto withList = [](Grd1List list) {
    Grd1Payload p;
    p.lists = {std::move(list)};
    return p;
  };
  Grd1Payload cut;
  // Byte 12 lies two bytes into the increment, after the version (2) and the state (8).
  cut.cutTo = 12;
  // The 65 boards share one name, so getting the count message shows that the count is checked
  // before the names are.
  Grd1Payload manyBoards = withBoards(std::vector<Grd1Board>(65, Grd1Board{"a", 1, 1, {0}}));
  Grd1Payload noListCount = withBoards({Grd1Board{"a", 1, 1, {0}}});
  // The one-cell board ends at offset 30, so a cut at 31 leaves half of the two-byte list count.
  noListCount.cutTo = 20 + 2 + 4 + 4 + 1;
  Grd1Payload cutElement = withList(Grd1List{"l", {"abc"}});
  // The list is last in the block, so dropping one byte cuts its only element short.
  cutElement.cutTo = WriteGrd1(cutElement).size() - 1;
  Grd1Payload manyLists;
  manyLists.lists = std::vector<Grd1List>(65);
  // A third value in Grd1List states an element count that the data does not back up. 4097 is
  // refused for being over the limit, while 1 passes that check and then runs out of bytes. A
  // repeated board name gives the same message as a name with a forbidden character.
  const std::pair<Grd1Payload, std::string> cases[] = {
      {cut, "長さが足りません（乱数・盤の数）"},
      {manyBoards, "盤の数が上限を越えています"},
      {withBoards({Grd1Board{"a", 1, 1, {1}}, Grd1Board{"a", 1, 1, {2}}}), "盤の名前が読めません"},
      {withBoards({Grd1Board{"a-b", 1, 1, {1}}}), "盤の名前が読めません"},
      {withBoards({Grd1Board{"a", 0, 1, {}}}), "盤の大きさが上限を越えています"},
      {withBoards({Grd1Board{"a", 257, 1, {}}}), "盤の大きさが上限を越えています"},
      {noListCount, "長さが足りません（並びの数）"},
      {manyLists, "並びの数が上限を越えています"},
      {withList(Grd1List{"l", {}, 4097}), "並びの要素の数が上限を越えています"},
      {withList(Grd1List{"l", {}, 1}), "長さが足りません（並びの要素）"},
      {cutElement, "長さが足りません（並びの要素）"},
      {withList(Grd1List{"l", {"a,b"}}), "並びの要素が読めません"},
      {withList(Grd1List{"l", {std::string(65, 'x')}}), "並びの要素が読めません"},
  };
  for (const auto& [payload, message] : cases) {
    Game2DBoardStore store;
    std::string error;
    // The store holds a board beforehand, so ReadFailure also proves that a refused block removes
    // what was there.
    store.CreateBoard("live", 1, 1, 0, &error);
    EXPECT_EQ(ReadFailure(store, WriteGrd1(payload)), broken + message);
  }

  // 4096 elements is the largest list that reads, one below the count refused above.
  Grd1Payload full = withList(Grd1List{"l", std::vector<std::string>(4096, "e")});
  const std::vector<std::uint8_t> bytes = WriteGrd1(full);
  Game2DBoardStore store;
  std::string error;
  ASSERT_TRUE(store.ReadBlock(bytes.data(), bytes.size(), &error)) << error;
  EXPECT_EQ(store.FindList("l")->elements.size(), 4096u);
}

TEST(BoardBlockTest, LoadHookLogsAndResets) {
  Game2DBoardStore& store = Game2DBoardStore::Instance();
  std::string error;
  store.CreateBoard("a", 1, 1, 3, &error);
  // Being static, the vector can be used in the sink's lambda without a capture. It also outlives
  // one run of the test, so it has to be cleared first.
  static std::vector<std::string> lines;
  lines.clear();
  SetGame2DLogSink([](const char* line) { lines.emplace_back(line); });
  Grd1Payload payload;
  payload.boards = {Grd1Board{"a", 1, 1, {1}}, Grd1Board{"a", 1, 1, {2}}};
  const std::vector<std::uint8_t> bytes = WriteGrd1(payload);
  ReadGrd1Block(true, bytes.data(), bytes.size());
  EXPECT_EQ(store.BoardCount(), 0u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("盤・並びのブロック GRD1 を読めません（入れ物を空にしました）: 壊れたブロックです: 盤の名前が読めません"),
            std::string::npos)
      << lines[0];

  store.CreateBoard("a", 1, 1, 3, &error);
  std::vector<std::uint8_t> saved;
  ASSERT_TRUE(WriteGrd1Block(true, &saved));
  // The store still holds board "a", so the false argument alone is what stops the write, and it
  // clears the old bytes as well.
  EXPECT_FALSE(WriteGrd1Block(false, &saved));
  EXPECT_TRUE(saved.empty());
  // No chunk and an empty one both empty the store, with no line.
  lines.clear();
  // This gives the loop a chunk whose pointer is not null but whose size is 0.
  const std::uint8_t none[1] = {0};
  for (const std::uint8_t* chunk : {static_cast<const std::uint8_t*>(nullptr), none}) {
    store.CreateBoard("a", 1, 1, 3, &error);
    store.SeedRandom(99);
    ReadGrd1Block(true, chunk, 0);
    EXPECT_EQ(store.BoardCount(), 0u) << (chunk == nullptr ? "no chunk" : "an empty chunk");
    EXPECT_EQ(store.Random().state, Game2DBoardStore::kRandomState);
  }
  EXPECT_EQ(lines, std::vector<std::string>{});
  SetGame2DLogSink(nullptr);
  store.Reset();
}

}  // namespace
}  // namespace torvex::game2d
