// The range readers: which ranges open, reads and seeks inside them, and the
// check-bytes values that name the kind of a range's contents.
#include <gtest/gtest.h>

#include <cstring>

#include "movie_media.h"
#include "platform/debug_output.h"
#include "plugin/movie/movie_log.h"
#include "plugin/movie/range_stream.h"

namespace txmovie {
namespace {

using txmovie_test::CountingFile;

// Runs range streams, the check-bytes matcher and the range source filter on small known inputs.
// Files from CountingFile hold bytes that count up from 0, so the value of a byte read back tells
// its place in the container: 12 read from a range at 10 is offset 2. Log lines are checked
// through a DebugCapture that must be alive while the call runs. The check-bytes table is shared
// state: the filter test installs its own and empties it again, while the matcher tests pass their
// value and reader directly.
TEST(RangeStreamTest, OpensOnlyRangesInsideTheContainer) {
  const std::string file = CountingFile("range_100.bin", 100);
  struct Case {
    std::uint64_t offset, length;
    bool opens;
    const char* line;
  } cases[] = {
      {0, 100, true, nullptr},      // the whole file
      {40, 60, true, nullptr},      // ends exactly at the end
      {40, 61, false, "[RangeStream] 範囲が入れ物の外を指しています\n"},
      {0, 101, false, "[RangeStream] 範囲が入れ物の外を指しています\n"},
      {101, 1, false, "[RangeStream] 範囲が入れ物の外を指しています\n"},
      {UINT64_MAX, 2, false, "[RangeStream] 範囲が入れ物の外を指しています\n"},
      {0, 0, false, nullptr},       // no length: refused without a line
  };
  // A new capture for each case keeps a line logged by one case from satisfying the next. The
  // UINT64_MAX case guards the bounds check against wrapping: offset plus 2 becomes 1 in 64 bits,
  // which would look like a range inside 100 bytes.
  for (const Case& c : cases) {
    torvex::DebugCapture capture;
    const auto stream = CreateRangeStream(file, c.offset, c.length);
    EXPECT_EQ(stream != nullptr, c.opens) << c.offset << "+" << c.length;
    // A null line leaves the log of that case unchecked; only the result is compared.
    if (c.line != nullptr) {
      EXPECT_TRUE(capture.Contains(c.line)) << c.offset << "+" << c.length;
    }
  }
  torvex::DebugCapture capture;
  EXPECT_EQ(CreateRangeStream(file + ".missing", 0, 1), nullptr);
  EXPECT_TRUE(capture.Contains("[RangeStream] 入れ物を開けませんでした\n"));
  // An empty container has no valid range, so even one byte at offset 0 is refused.
  EXPECT_EQ(CreateRangeStream(CountingFile("range_empty.bin", 0), 0, 1), nullptr);
}

TEST(RangeStreamTest, ReadsAndSeeksStayInsideTheRange) {
  const auto stream = CreateRangeStream(CountingFile("range_100.bin", 100), 10, 20);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Size(), 20u);  // the range, not the container
  std::uint8_t buffer[32] = {};
  // Starts at a value no read here returns, so a count that was never written shows up.
  std::uint64_t got = 99;
  EXPECT_EQ(stream->Read(buffer, 4, &got), kOk);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(buffer[0], 10);
  // After 4 of 20 bytes, 16 are left. A short read still delivers them and reports kFalse; the
  // last one is container byte 10 + 19 = 29.
  EXPECT_EQ(stream->Read(buffer, 32, &got), kFalse);  // across the end: the rest
  EXPECT_EQ(got, 16u);
  EXPECT_EQ(buffer[15], 29);
  EXPECT_EQ(stream->Read(buffer, 1, &got), kFalse);  // at the end
  EXPECT_EQ(got, 0u);
  // The stream stands at its end here, so kPointer shows that the null buffer is reported ahead of
  // the kFalse for having nothing left.
  EXPECT_EQ(stream->Read(nullptr, 1, &got), kPointer);

  std::uint64_t position = 0;
  EXPECT_EQ(stream->Seek(-10, RangeStream::Origin::kEnd, &position), kOk);
  EXPECT_EQ(position, 10u);
  // A target past the end is pulled back to the size, 20, but one before the start is an error:
  // -21 from the end would be -1.
  EXPECT_EQ(stream->Seek(500, RangeStream::Origin::kSet, &position), kOk);
  EXPECT_EQ(position, 20u);
  EXPECT_EQ(stream->Seek(-21, RangeStream::Origin::kEnd, &position), kStgInvalidFunction);
  EXPECT_EQ(stream->Seek(2, RangeStream::Origin::kSet, nullptr), kOk);
  // The clone takes over the current position, 2, and the same range, so its first byte is
  // container byte 10 + 2 = 12.
  const auto clone = stream->Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->Position(), 2u);
  EXPECT_EQ(clone->Read(buffer, 1, &got), kOk);
  EXPECT_EQ(buffer[0], 12);
}

// A value reader over a byte vector that stands for a range.
RangeReader Over(const std::vector<std::uint8_t>& bytes) {
  // The vector is captured by reference and must outlive the reader. A request past its end copies
  // nothing and returns false.
  return [&bytes](std::uint64_t at, std::size_t count, std::uint8_t* out) {
    if (at + count > bytes.size()) return false;
    std::memcpy(out, bytes.data() + at, count);
    return true;
  };
}

TEST(CheckBytesTest, MatchesValuesOverARange) {
  std::vector<std::uint8_t> riff = {0x52, 0x49, 0x46, 0x46, 1, 2, 3, 4, 0x41, 0x56, 0x49, 0x20, 9, 8, 7, 6};
  const RangeReader read = Over(riff);
  // A value is a list of quadruples: offset, cb, mask, val in hex. An empty mask compares every
  // bit. A negative offset counts from the end: -4 in 16 bytes is 12, where 09 08 07 06 stand,
  // while -3 leaves only three bytes for a cb of 4.
  struct Case {
    const char16_t* value;
    bool matches;
  } cases[] = {
      {u"0, 4, , 52494646 , 8 ,4,,41564920", true},  // the AVI entry with blanks
      {u"0,4,,52494646", true},
      {u"0,4,,52494647", false},
      {u"0,4,FFFFFF00,52494600", true},             // masked last byte
      {u"0,0,,", false},                            // cb 0
      {u"0,65,,52494646", false},                   // cb 65
      {u"0,4,,524946", false},                      // val shorter than cb
      {u"-4,4,,09080706", true},                    // the last four bytes
      {u"-3,4,,09080706", false},                   // fewer bytes than cb behind it
      {u"14,4,,00000000", false},                   // past the end
      {u"0,4,,52494646,8", true},                   // incomplete second quadruple
      {u"0,4", false},                              // incomplete first quadruple
      {u"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchCheckBytesValue(c.value, riff.size(), read), c.matches);

  // The position is carried from call to call. An empty field between two commas is a token of its
  // own and returns true; false means the text is used up, which keeps an empty mask apart from a
  // missing one.
  std::size_t pos = 0;
  std::u16string token;
  const std::u16string_view text = u" a ,,b";
  ASSERT_TRUE(NextCheckBytesToken(text, &pos, &token));
  EXPECT_EQ(token, u"a");
  ASSERT_TRUE(NextCheckBytesToken(text, &pos, &token));
  EXPECT_EQ(token, u"");
  ASSERT_TRUE(NextCheckBytesToken(text, &pos, &token));
  EXPECT_EQ(token, u"b");
  EXPECT_FALSE(NextCheckBytesToken(text, &pos, &token));
}

TEST(CheckBytesTest, RangeSourceTakesTheKindFromCheckBytesThenTheExtension) {
  const std::string file = CountingFile("range_source.bin", 64);
  SetCheckBytesTableForTest({{StreamSubtype::kAvi, {u"0,2,,0001"}}});  // the range at 0 starts 00 01
  {
    torvex::DebugCapture capture;
    const auto filter = CreateRangeSourceFilter(file, 0, 64, u".mpg");
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->Subtype(), StreamSubtype::kAvi);
    EXPECT_TRUE(capture.Contains("[RangeSource] 中身の種類={E436EB88-524F-11CE-9F53-0020AF0BA770}\n"));
  }
  // With no entries left the extension decides, in either letter case; without an extension the
  // kind is kNull.
  SetCheckBytesTableForTest({});
  EXPECT_EQ(CreateRangeSourceFilter(file, 1, 10, u".MPEG")->Subtype(), StreamSubtype::kMpeg1System);
  EXPECT_EQ(CreateRangeSourceFilter(file, 1, 10, nullptr)->Subtype(), StreamSubtype::kNull);
  EXPECT_EQ(CreateRangeSourceFilter(file, 1, 64, nullptr), nullptr);

  // The range covers container bytes 8 to 15. Reading 16 from offset 4 gets the last four,
  // starting with 8 + 4 = 12; offset 8 is the end and gives kFalse, while a negative offset is an
  // invalid argument.
  const auto filter = CreateRangeSourceFilter(file, 8, 8, nullptr);
  std::uint8_t buffer[16];
  std::int64_t got = 0;
  EXPECT_EQ(filter->SyncRead(4, 16, buffer, &got), kFalse);
  EXPECT_EQ(got, 4);
  EXPECT_EQ(buffer[0], 12);
  EXPECT_EQ(filter->SyncRead(8, 1, buffer, &got), kFalse);
  EXPECT_EQ(filter->SyncRead(-1, 1, buffer, &got), kInvalidArg);
  // Text is compared as a whole, so a second line from the second Length call would fail the test.
  torvex::DebugCapture capture;
  EXPECT_EQ(filter->Length(), 8u);
  EXPECT_EQ(filter->Length(), 8u);
  EXPECT_EQ(capture.Text(), "[RangeSource] 長さを聞かれた: 8 バイト\n");  // once per filter
}

}  // namespace
}  // namespace txmovie
