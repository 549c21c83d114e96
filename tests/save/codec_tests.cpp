// LZNT1 and XPRESS Huffman: published and hand-checked streams, malformed
// input and round trips.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "runtime/save/system/lznt1.h"
#include "runtime/save/system/xpress_huffman.h"

namespace torvex::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes B(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(Lznt1, DecodesHandCheckedStreams) {
  struct Case {
    const char* name;
    Bytes stream;
    Bytes plain;
  };
  const Case cases[] = {
      // Two flag groups of literals only.
      {"literals", {0x0C, 0xB0, 0x00, 'H', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 0x00, 'r', 'l', 'd'}, B("Hello world")},
      // abc, then a copy token at position 3: 4 displacement bits, distance 3, length 9.
      {"copy", {0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x06, 0x20, 0x00, 0x00}, B("abcabcabcabc")},
      // At position 17 the displacement takes 5 bits: token 0x8000 = distance 17, length 3.
      {"split moves",
       {0x15, 0xB0, 0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x00, 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 0x02,
        'Q', 0x00, 0x80},
       B("ABCDEFGHIJKLMNOPQABC")},
      // A stored (uncompressed) chunk.
      {"stored", {0x02, 0x30, 'x', 'y', 'z'}, B("xyz")},
  };
  for (const Case& c : cases) {
    Bytes out;
    ASSERT_TRUE(Lznt1Decompress(c.stream.data(), c.stream.size(), c.plain.size(), &out)) << c.name;
    EXPECT_EQ(out, c.plain) << c.name;
  }
  // The compressor finds the same copy.
  Bytes packed;
  const Bytes abc = B("abcabcabcabc");
  ASSERT_TRUE(Lznt1Compress(abc.data(), abc.size(), &packed));
  EXPECT_EQ(packed, (Bytes{0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x06, 0x20, 0x00, 0x00}));
}

TEST(Lznt1, ShortChunkBeforeAnotherIsPaddedToFullSize) {
  const Bytes stream = {0x0C, 0xB0, 0x00, 'H', 'e', 'l', 'l', 'o', ' ', 'w', 'o',
                        0x00, 'r',  'l',  'd', 0x02, 0x30, 'x', 'y', 'z'};
  Bytes out;
  ASSERT_TRUE(Lznt1Decompress(stream.data(), stream.size(), 4099, &out));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 11), B("Hello world"));
  EXPECT_EQ(out[11], 0);
  EXPECT_EQ(out[4095], 0);
  EXPECT_EQ(Bytes(out.begin() + 4096, out.end()), B("xyz"));
}

TEST(Lznt1, RefusesMalformedStreams) {
  const Bytes cases[] = {
      {0x03, 0xB0, 0x01, 0x00, 0x00},            // copy token at position 0
      {0x03, 0xB0, 0x02, 'a', 0x00, 0x10},       // distance 2 at position 1
      {0x10, 0xB0, 0x00, 'a'},                   // chunk longer than the input
      {0x02, 0xB0, 0x02, 'a', 0x00},             // token cut short
  };
  for (const Bytes& stream : cases) {
    Bytes out;
    EXPECT_FALSE(Lznt1Decompress(stream.data(), stream.size(), 8, &out));
  }
  // A good stream with a different expected size.
  const Bytes ok = {0x02, 0x30, 'x', 'y', 'z'};
  Bytes out;
  EXPECT_FALSE(Lznt1Decompress(ok.data(), ok.size(), 4, &out));
}

// The first worked example of the published XPRESS format description: the
// alphabet coded as 26 literals and the end symbol.
TEST(XpressHuffman, DecodesPublishedAlphabetExample) {
  Bytes stream(256, 0);
  const Bytes lengths = {0x50, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x45, 0x44, 0x04};
  std::copy(lengths.begin(), lengths.end(), stream.begin() + 48);
  stream[128] = 0x04;
  const Bytes bits = {0xd8, 0x52, 0x3e, 0xd7, 0x94, 0x11, 0x5b, 0xe9, 0x19, 0x5f,
                      0xf9, 0xd6, 0x7c, 0xdf, 0x8d, 0x04, 0x00, 0x00, 0x00, 0x00};
  stream.insert(stream.end(), bits.begin(), bits.end());
  Bytes out;
  ASSERT_TRUE(XpressHuffmanDecompress(stream.data(), stream.size(), 26, &out));
  EXPECT_EQ(out, B("abcdefghijklmnopqrstuvwxyz"));
}

TEST(XpressHuffman, RefusesMalformedStreams) {
  Bytes no_codes(260, 0);
  Bytes out;
  EXPECT_FALSE(XpressHuffmanDecompress(no_codes.data(), no_codes.size(), 1, &out));
  Bytes oversubscribed(260, 0);
  oversubscribed[0] = 0x11;  // three symbols of length 1
  oversubscribed[1] = 0x01;
  EXPECT_FALSE(XpressHuffmanDecompress(oversubscribed.data(), oversubscribed.size(), 1, &out));
  // Symbols 0 and 256 with one bit each; bit 1 = match of offset 1 before any output.
  Bytes early_match(256, 0);
  early_match[0] = 0x01;
  early_match[128] = 0x01;
  early_match.insert(early_match.end(), {0x00, 0x80, 0x00, 0x00});
  EXPECT_FALSE(XpressHuffmanDecompress(early_match.data(), early_match.size(), 4, &out));
  Bytes truncated(100, 0);
  EXPECT_FALSE(XpressHuffmanDecompress(truncated.data(), truncated.size(), 1, &out));
}

Bytes RandomBytes(std::size_t size, std::uint32_t seed, int alphabet) {
  std::mt19937 rng(seed);
  Bytes data(size);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng() % static_cast<std::uint32_t>(alphabet));
  return data;
}

TEST(CompressionCodecs, RoundTripRandomAndStructuredData) {
  std::vector<Bytes> inputs = {
      B("a"),
      Bytes(1, 0),
      Bytes(200000, 0),            // long matches across several blocks and chunks
      RandomBytes(70000, 1, 256),  // incompressible: stored LZNT1 chunks
      RandomBytes(150000, 2, 4),   // small alphabet, many short matches
      RandomBytes(4096, 3, 256),
      RandomBytes(4097, 4, 3),
  };
  Bytes text;
  for (int i = 0; i < 3000; ++i) {
    const std::string line = "[SystemSave] line " + std::to_string(i % 97) + " of the log\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  inputs.push_back(text);
  for (std::uint32_t seed = 10; seed < 40; ++seed) {
    inputs.push_back(RandomBytes(1 + (seed * 7919) % 20000, seed, 2 + static_cast<int>(seed % 200)));
  }
  for (const Bytes& input : inputs) {
    Bytes packed;
    Bytes out;
    ASSERT_TRUE(Lznt1Compress(input.data(), input.size(), &packed));
    ASSERT_TRUE(Lznt1Decompress(packed.data(), packed.size(), input.size(), &out)) << input.size();
    EXPECT_EQ(out, input);
    ASSERT_TRUE(XpressHuffmanCompress(input.data(), input.size(), &packed));
    ASSERT_TRUE(XpressHuffmanDecompress(packed.data(), packed.size(), input.size(), &out)) << input.size();
    EXPECT_EQ(out, input);
  }
}

}  // namespace
}  // namespace torvex::test
