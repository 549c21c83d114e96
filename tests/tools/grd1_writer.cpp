/*
 * Serialises a payload in one forward pass: the header values, the counted boards, the counted
 * lists, then the extra bytes, with integers low byte first. Board cells go out without a check
 * against width and height. Cutting comes last, so it can fall anywhere, even inside a field.
 */
#include "tools/grd1_writer.h"

namespace torvex_test {

namespace {

void Grd1Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The length prefix is one byte: 256 characters give prefix 0, with all 256 still following.
void Grd1PutText(std::vector<std::uint8_t>& out, const std::string& text) {
  out.push_back(static_cast<std::uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<std::uint8_t> WriteGrd1(const Grd1Payload& payload) {
  std::vector<std::uint8_t> out;
  Grd1Put(out, payload.version, 2);
  Grd1Put(out, payload.state, 8);
  Grd1Put(out, payload.increment, 8);
  Grd1Put(out, payload.boards.size(), 2);
  for (const Grd1Board& board : payload.boards) {
    Grd1PutText(out, board.name);
    Grd1Put(out, board.width, 2);
    Grd1Put(out, board.height, 2);
    for (const std::int32_t cell : board.cells) Grd1Put(out, static_cast<std::uint32_t>(cell), 4);
  }
  Grd1Put(out, payload.lists.size(), 2);
  for (const Grd1List& list : payload.lists) {
    Grd1PutText(out, list.name);
    // A forced 0 counts as given; only negatives select the real count.
    Grd1Put(out, list.elementCount >= 0 ? static_cast<std::uint64_t>(list.elementCount) : list.elements.size(), 2);
    for (const std::string& element : list.elements) Grd1PutText(out, element);
  }
  out.insert(out.end(), payload.extra.begin(), payload.extra.end());
  // The test keeps resize from padding a short payload with zeros.
  if (payload.cutTo < out.size()) out.resize(payload.cutTo);
  return out;
}

}  // namespace torvex_test
