// The append operations of the save blobs and their caps.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/save/visual/recorded_commands.h"
#include "runtime/save/visual/save_blob_writer.h"

namespace torvex::test {
namespace {

// Copies the bytes instead of casting the pointer, because a length field can sit at an unaligned
// offset. There is no bounds check, so the caller needs at least four bytes from `at` on.
std::uint32_t U32At(const std::vector<std::uint8_t>& v, std::size_t at) {
  std::uint32_t x = 0;
  std::memcpy(&x, v.data() + at, 4);
  return x;
}

TEST(SaveBlobPrimitives, NumbersAreLittleEndianAndTextsAreCutToTheirCaps) {
  std::vector<std::uint8_t> out;
  AppendU32LE(out, 0x11223344u);
  AppendF32LE(out, 1.0f);
  // 1.0f has the bit pattern 0x3F800000, so its bytes come out lowest first as 00 00 80 3F.
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0x44, 0x33, 0x22, 0x11, 0x00, 0x00, 0x80, 0x3F}));

  const std::string long_text(1500, 'x');
  out.clear();
  AppendText32Max1024(out, long_text);
  // The prefix holds the length after the cut, not 1500, so a reader that goes by it ends exactly
  // where the text ends.
  EXPECT_EQ(U32At(out, 0), 1024u);
  EXPECT_EQ(out.size(), 4u + 1024u);
  out.clear();
  AppendText32(out, long_text);
  EXPECT_EQ(U32At(out, 0), 1500u);

  // 600 is the cap itself and 601 the first size beyond it. Both must give a two-byte length and
  // 600 bytes of text, 602 in all.
  for (std::size_t size : {600u, 601u}) {
    out.clear();
    AppendText16Max600(out, std::string(size, 'y'));
    EXPECT_EQ(out[0] | (out[1] << 8), 600);
    EXPECT_EQ(out.size(), 602u);
  }
}

TEST(SaveBlobPrimitives, RecordedCommandsKeepTheirFirstArgumentsAndFlags) {
  RecordedCommand many{"fx_line", {}, {}};
  for (int i = 0; i < 30; ++i) many.args.push_back(std::to_string(i));
  std::vector<std::uint8_t> out24, out16;
  AppendRecordedCommand24(out24, many);
  AppendRecordedCommand16(out16, many);
  // The name "fx_line" takes 7 bytes behind its 4-byte length, so index 11 is the argument count.
  EXPECT_EQ(out24[4 + 7], 24);
  EXPECT_EQ(out16[4 + 7], 16);
  std::size_t pos = 0;
  RecordedCommand back;
  ASSERT_TRUE(ReadFxCommand(out24.data(), out24.size(), pos, &back));
  EXPECT_EQ(back.args.size(), 24u);
  // The arguments are "0" to "29", so "23" in the last place shows that the surplus is dropped
  // from the end.
  EXPECT_EQ(back.args[23], "23");

  for (std::uint8_t flag : {std::uint8_t{1}, std::uint8_t{0}}) {
    // One flag for three arguments: the arguments without a flag read back with 0, so flag 1 gives
    // {1, 0, 0}.
    const RecordedCommand three{"snow", {"a", "b", "c"}, {flag}};
    std::vector<std::uint8_t> out;
    AppendRecordedCommand16(out, three);
    pos = 0;
    ASSERT_TRUE(ReadRecordedCommand(out.data(), out.size(), pos, &back));
    EXPECT_EQ(back.flags, (std::vector<std::uint8_t>{flag, 0, 0}));
    EXPECT_EQ(pos, out.size());
  }
  const RecordedCommand none{"rain", {}, {}};
  std::vector<std::uint8_t> out;
  AppendRecordedCommand16(out, none);
  // Four bytes of length, four of "rain" and a zero count; without arguments nothing follows the
  // count.
  EXPECT_EQ(out.size(), 4u + 4u + 1u);
  EXPECT_EQ(out.back(), 0);
}

}  // namespace
}  // namespace torvex::test
