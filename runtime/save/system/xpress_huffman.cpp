/*
 * Compresses and expands byte buffers with LZ77 matches and Huffman codes, in blocks of up to
 * 65536 plain bytes. The compressor finds matches through hash chains and gathers a block's
 * tokens; EncodeBlock then derives code lengths, stores them as a 256-byte table and writes the
 * tokens. The decompressor rebuilds the same codes from that table through CanonicalCodes. Bit
 * words and raw length bytes share one stream, so the writer must reserve words exactly where the
 * reader fetches them. The plain size is not stored; the caller must supply it.
 */
#include "runtime/save/system/xpress_huffman.h"

#include <algorithm>
#include <queue>

namespace torvex {
namespace {

constexpr std::size_t kBlockOutput = 65536;
constexpr int kSymbols = 512;
constexpr int kMaxCodeLength = 15;
constexpr std::size_t kTableBytes = 256;
// Keeps BitLength of an offset at 15 or less, so the largest match symbol is 256 + 15 * 16 + 15 =
// 511, the last of kSymbols.
constexpr std::size_t kWindow = 65535;
// Shares its number with a match of length 3 at offset 1. The reader never has to tell them apart,
// as it stops at the plain size before reaching the end mark.
constexpr std::uint16_t kEndSymbol = 256;

std::uint32_t HuffmanU16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }

// Canonical codes from lengths: shorter first, then by symbol value.
void CanonicalCodes(const std::uint8_t* lengths, std::uint16_t* codes) {
  int count[kMaxCodeLength + 1] = {};
  for (int s = 0; s < kSymbols; ++s) ++count[lengths[s]];
  // Unused symbols have length 0 and must not push the first code up. One length of 1 and two of 2
  // give the codes 0, 10 and 11.
  count[0] = 0;
  std::uint32_t next[kMaxCodeLength + 2] = {};
  std::uint32_t code = 0;
  for (int len = 1; len <= kMaxCodeLength; ++len) {
    code = (code + static_cast<std::uint32_t>(count[len - 1])) << 1;
    next[len] = code;
  }
  for (int s = 0; s < kSymbols; ++s) {
    if (lengths[s]) codes[s] = static_cast<std::uint16_t>(next[lengths[s]]++);
  }
}

// Decoding table indexed by the next 15 bits: symbol | length << 9; 0 = none.
bool BuildDecodeTable(const std::uint8_t* table_bytes, std::vector<std::uint16_t>* table) {
  std::uint8_t lengths[kSymbols];
  for (std::size_t i = 0; i < kTableBytes; ++i) {
    lengths[2 * i] = table_bytes[i] & 15;
    lengths[2 * i + 1] = table_bytes[i] >> 4;
  }
  std::uint32_t kraft = 0;
  for (int s = 0; s < kSymbols; ++s) {
    if (lengths[s]) kraft += 1u << (kMaxCodeLength - lengths[s]);
  }
  // A sum above 1 << 15 means more codes than 15 bits can hold, which would overrun the table
  // below. A smaller sum leaves zero entries, which the reader rejects.
  if (kraft == 0 || kraft > (1u << kMaxCodeLength)) return false;
  std::uint16_t codes[kSymbols] = {};
  CanonicalCodes(lengths, codes);
  table->assign(std::size_t{1} << kMaxCodeLength, 0);
  for (int s = 0; s < kSymbols; ++s) {
    const int len = lengths[s];
    if (!len) continue;
    // A short code owns each 15-bit index that begins with it: code 10 of length 2 fills 16384 to
    // 24575.
    const std::size_t first = static_cast<std::size_t>(codes[s]) << (kMaxCodeLength - len);
    const std::size_t last = first + (std::size_t{1} << (kMaxCodeLength - len));
    const std::uint16_t entry = static_cast<std::uint16_t>(s | (len << 9));
    for (std::size_t i = first; i < last; ++i) (*table)[i] = entry;
  }
  return true;
}

// Huffman code lengths limited to 15 bits; frequencies are halved until the
// tree fits.
void BuildLengths(std::vector<std::uint32_t> freq, std::uint8_t* lengths) {
  for (;;) {
    std::fill(lengths, lengths + kSymbols, 0);
    struct Node {
      std::uint64_t weight;
      int left;
      int right;
    };
    std::vector<Node> nodes;
    using Item = std::pair<std::uint64_t, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    for (int s = 0; s < kSymbols; ++s) {
      if (freq[s]) {
        // A leaf has left = -1 and keeps its symbol in right.
        nodes.push_back({freq[s], -1, s});
        heap.push({freq[s], static_cast<int>(nodes.size()) - 1});
      }
    }
    if (nodes.size() == 1) {
      lengths[nodes[0].right] = 1;
      return;
    }
    while (heap.size() > 1) {
      const Item a = heap.top();
      heap.pop();
      const Item b = heap.top();
      heap.pop();
      nodes.push_back({a.first + b.first, a.second, b.second});
      heap.push({a.first + b.first, static_cast<int>(nodes.size()) - 1});
    }
    int max_depth = 0;
    std::vector<std::pair<int, int>> stack = {{heap.top().second, 0}};
    while (!stack.empty()) {
      const auto [index, depth] = stack.back();
      stack.pop_back();
      const Node& node = nodes[static_cast<std::size_t>(index)];
      if (node.left < 0) {
        lengths[node.right] = static_cast<std::uint8_t>(std::min(depth, 255));
        max_depth = std::max(max_depth, depth);
      } else {
        stack.push_back({node.left, depth + 1});
        stack.push_back({node.right, depth + 1});
      }
    }
    if (max_depth <= kMaxCodeLength) return;
    for (std::uint32_t& f : freq) {
      // Rounding up keeps a used symbol at 1 or more (5 becomes 3, 1 stays 1), so it never loses
      // its code. The weights even out, and 512 equal ones need only 9 bits, so the loop ends.
      if (f) f = (f + 1) / 2;
    }
  }
}

struct Token {
  std::uint32_t length;  // 0 for a literal
  std::uint32_t value;   // literal byte or match offset
};

// Bit writer that places each 16-bit word where the decoder reads it: the
// decoder holds two words ahead and reads the next one as soon as it has
// used a bit of the one before, so raw bytes go after the words already
// reserved.
class BlockWriter final {
 public:
  explicit BlockWriter(std::vector<std::uint8_t>* out) : m_out(out) {
    Reserve();
    Reserve();
  }
  void Bits(std::uint32_t value, int count) {
    if (count == 0) return;
    const std::size_t after = m_bits + static_cast<std::size_t>(count);
    // One word more than the bits fill, because the reader fetches its third word once 17 bits are
    // used: after = 16 needs 2 words, 17 needs 3.
    const std::size_t needed = std::max<std::size_t>(2, (after + 15) / 16 + 1);
    while (m_words.size() < needed) Reserve();
    for (int i = count - 1; i >= 0; --i) {
      if ((value >> i) & 1) {
        // Bits fill a word from the top, but its low byte is stored first, so bits 15 to 8 go to
        // the second byte.
        const std::size_t word = m_bits / 16;
        const int bit = 15 - static_cast<int>(m_bits % 16);
        const std::size_t at = m_words[word] + (bit >= 8 ? 1 : 0);
        (*m_out)[at] |= static_cast<std::uint8_t>(1u << (bit & 7));
      }
      ++m_bits;
    }
  }
  void Byte(std::uint8_t value) { m_out->push_back(value); }

 private:
  void Reserve() {
    m_words.push_back(m_out->size());
    m_out->push_back(0);
    m_out->push_back(0);
  }
  std::vector<std::uint8_t>* m_out;
  std::vector<std::size_t> m_words;
  std::size_t m_bits = 0;
};

int BitLength(std::uint32_t value) {
  int bits = 0;
  while (value >>= 1) ++bits;
  return bits;
}

std::uint16_t MatchSymbol(const Token& t) {
  // Length 10 at offset 300 gives class 7 and BitLength 8, so symbol 256 + 128 + 7 = 391. Class 15
  // means that raw bytes carry the rest of the length.
  const std::uint32_t length_class = std::min<std::uint32_t>(t.length - 3, 15);
  return static_cast<std::uint16_t>(256 + (BitLength(t.value) << 4) + length_class);
}

void EncodeBlock(const std::vector<Token>& tokens, bool last, std::vector<std::uint8_t>* out) {
  std::vector<std::uint32_t> freq(kSymbols, 0);
  for (const Token& t : tokens) ++freq[t.length ? MatchSymbol(t) : t.value];
  if (last) ++freq[kEndSymbol];
  int used = 0;
  for (std::uint32_t f : freq) used += f ? 1 : 0;
  // Two symbols at least, so every code has one bit or more.
  if (used < 2) ++freq[freq[kEndSymbol] ? 0 : kEndSymbol];
  std::uint8_t lengths[kSymbols];
  BuildLengths(freq, lengths);
  std::uint16_t codes[kSymbols] = {};
  CanonicalCodes(lengths, codes);
  for (std::size_t i = 0; i < kTableBytes; ++i) {
    out->push_back(static_cast<std::uint8_t>(lengths[2 * i] | (lengths[2 * i + 1] << 4)));
  }
  BlockWriter writer(out);
  for (const Token& t : tokens) {
    if (!t.length) {
      writer.Bits(codes[t.value], lengths[t.value]);
      continue;
    }
    const std::uint16_t symbol = MatchSymbol(t);
    writer.Bits(codes[symbol], lengths[symbol]);
    // Raw length bytes must go between the symbol and the offset bits, the order in which the
    // reader takes them. Length 30 gives extra 27 and the byte 12. Length 300 gives extra 297, too
    // big for one byte, so 255 is followed by the full 297 in 16 bits.
    const std::uint32_t extra = t.length - 3;
    if (extra >= 15) {
      if (extra - 15 < 255) {
        writer.Byte(static_cast<std::uint8_t>(extra - 15));
      } else {
        writer.Byte(255);
        if (extra <= 0xFFFF) {
          writer.Byte(static_cast<std::uint8_t>(extra));
          writer.Byte(static_cast<std::uint8_t>(extra >> 8));
        } else {
          writer.Byte(0);
          writer.Byte(0);
          for (int i = 0; i < 4; ++i) writer.Byte(static_cast<std::uint8_t>(extra >> (8 * i)));
        }
      }
    }
    const int offset_bits = BitLength(t.value);
    // The symbol already implies the top set bit: offset 300 writes 44 in 8 bits, offset 1 writes
    // nothing.
    writer.Bits(t.value - (1u << offset_bits), offset_bits);
  }
  if (last) writer.Bits(codes[kEndSymbol], lengths[kEndSymbol]);
}

}  // namespace

bool XpressHuffmanCompress(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out) {
  out->clear();
  constexpr int kHashBits = 15;
  std::vector<std::int64_t> head(std::size_t{1} << kHashBits, -1);
  std::vector<std::int64_t> prev(size, -1);
  auto hash = [&](std::size_t i) {
    return ((static_cast<std::uint32_t>(data[i]) << 10) ^ (static_cast<std::uint32_t>(data[i + 1]) << 5) ^
            data[i + 2]) & ((1u << kHashBits) - 1);
  };
  auto insert = [&](std::size_t i) {
    // The hash reads three bytes, so the last two positions are never entered.
    if (i + 2 >= size) return;
    const std::uint32_t h = hash(i);
    prev[i] = head[h];
    head[h] = static_cast<std::int64_t>(i);
  };
  std::size_t pos = 0;
  // Runs once even for size 0, giving a block with no tokens but the end mark.
  do {
    const std::size_t block_end = std::min(size, pos + kBlockOutput);
    std::vector<Token> tokens;
    while (pos < block_end) {
      std::size_t best_length = 0;
      std::size_t best_offset = 0;
      if (pos + 2 < size) {
        // Matches stop at the block end, so each block but the last yields exactly 65536 bytes.
        // The reader counts on this to find the next table.
        const std::size_t max_length = block_end - pos;
        std::int64_t candidate = head[hash(pos)];
        for (int tries = 0; candidate >= 0 && tries < 32; ++tries, candidate = prev[static_cast<std::size_t>(candidate)]) {
          const std::size_t offset = pos - static_cast<std::size_t>(candidate);
          // Chains run from newest to oldest, so the remaining candidates are farther away still.
          if (offset > kWindow) break;
          std::size_t length = 0;
          while (length < max_length && data[static_cast<std::size_t>(candidate) + length] == data[pos + length]) ++length;
          if (length > best_length) {
            best_length = length;
            best_offset = offset;
            if (length == max_length) break;
          }
        }
      }
      if (best_length >= 3) {
        tokens.push_back({static_cast<std::uint32_t>(best_length), static_cast<std::uint32_t>(best_offset)});
        // Positions inside the match are entered too, so later data can match there, and in rising
        // order, as the chain walk needs.
        for (std::size_t i = 0; i < best_length; ++i) insert(pos + i);
        pos += best_length;
      } else {
        tokens.push_back({0, data[pos]});
        insert(pos);
        ++pos;
      }
    }
    EncodeBlock(tokens, pos >= size, out);
  } while (pos < size);
  return true;
}

// On false, out may hold the part decoded so far.
bool XpressHuffmanDecompress(const std::uint8_t* data, std::size_t size, std::size_t plain_size,
                             std::vector<std::uint8_t>* out) {
  out->clear();
  out->reserve(plain_size);
  std::vector<std::uint16_t> table;
  std::size_t in = 0;
  while (out->size() < plain_size) {
    if (size - in < kTableBytes + 4) return false;
    if (!BuildDecodeTable(data + in, &table)) return false;
    in += kTableBytes;
    std::uint32_t next_bits = (HuffmanU16(data + in) << 16) | HuffmanU16(data + in + 2);
    in += 4;
    // Counts the unread bits beyond the top 16 of next_bits. Below zero the next word is due: 20
    // bits used leave -4, so the word enters shifted by 4 and the count becomes 12.
    int extra_bits = 16;
    auto consume = [&](int count) {
      next_bits <<= count;
      extra_bits -= count;
      if (extra_bits < 0) {
        if (size - in < 2) return false;
        next_bits |= HuffmanU16(data + in) << (-extra_bits);
        in += 2;
        extra_bits += 16;
      }
      return true;
    };
    const std::size_t block_end = out->size() + kBlockOutput;
    while (out->size() < plain_size && out->size() < block_end) {
      const std::uint16_t entry = table[next_bits >> (32 - kMaxCodeLength)];
      if (!entry) return false;
      const std::uint32_t symbol = entry & 0x1FF;
      if (!consume(entry >> 9)) return false;
      if (symbol < 256) {
        out->push_back(static_cast<std::uint8_t>(symbol));
        continue;
      }
      std::uint32_t length = (symbol - 256) & 15;
      const int offset_bits = static_cast<int>((symbol - 256) >> 4);
      if (length == 15) {
        if (in >= size) return false;
        length = data[in++];
        if (length == 255) {
          if (size - in < 2) return false;
          length = HuffmanU16(data + in);
          in += 2;
          if (length == 0) {
            if (size - in < 4) return false;
            length = HuffmanU16(data + in) | (HuffmanU16(data + in + 2) << 16);
            in += 4;
          }
          // The wide forms carry length - 3 whole, so less than 15 is invalid. The 15 comes off
          // here because the shared line below adds it back.
          if (length < 15 || length > 0x1000000) return false;
          length -= 15;
        }
        length += 15;
      }
      length += 3;
      // Shifting a 32-bit value by 32 is undefined, so zero offset bits are handled apart.
      std::uint32_t offset = offset_bits ? (next_bits >> (32 - offset_bits)) : 0;
      offset += 1u << offset_bits;
      if (!consume(offset_bits)) return false;
      // Refuses a source before the start of the output or a length past plain_size. The
      // subtraction cannot wrap, as the loop condition keeps the size below plain_size.
      if (offset > out->size() || length > plain_size - out->size()) return false;
      const std::size_t from = out->size() - offset;
      // Copies byte by byte because source and target may overlap: offset 1 with length 5 repeats
      // the last byte five times.
      for (std::uint32_t i = 0; i < length; ++i) out->push_back((*out)[from + i]);
    }
  }
  return true;
}

}  // namespace torvex
