// Boards as playfields: runs of equal cells, cells that fall or slide to one
// side, connected regions and quarter turns.
#include <algorithm>
#include <array>

#include "runtime/game2d/board_store.h"

namespace torvex::game2d {

namespace {

// One bit per column of a row, rounded up to whole 64-bit words: a side of 65 would take two.
// Column x is bit x % 64 of word x / 64.
constexpr std::size_t kLineWords = (Game2DBoard::kMaxSide + 63) / 64;
using LineMask = std::array<std::uint64_t, kLineWords>;

// Bit x of the result is bit x + shift of the source (toward lower x).
LineMask LineMaskShiftLow(const LineMask& source, std::int32_t shift) {
  LineMask out{};
  const std::size_t words = static_cast<std::size_t>(shift) / 64;
  const unsigned bits = static_cast<unsigned>(shift) % 64;
  for (std::size_t i = 0; i + words < kLineWords; ++i) {
    std::uint64_t value = source[i + words] >> bits;
    // Brings in the bits that cross from the next word. The test for 0 is needed because shifting
    // a 64-bit value by 64 is undefined.
    if (bits != 0 && i + words + 1 < kLineWords) value |= source[i + words + 1] << (64 - bits);
    out[i] = value;
  }
  return out;
}

// Bit x + shift of the result is bit x of the source (toward higher x).
LineMask LineMaskShiftHigh(const LineMask& source, std::int32_t shift) {
  LineMask out{};
  const std::size_t words = static_cast<std::size_t>(shift) / 64;
  const unsigned bits = static_cast<unsigned>(shift) % 64;
  for (std::size_t i = words; i < kLineWords; ++i) {
    std::uint64_t value = source[i - words] << bits;
    if (bits != 0 && i > words) value |= source[i - words - 1] >> (64 - bits);
    out[i] = value;
  }
  return out;
}

// x must lie within the mask, from 0 to kLineWords * 64 - 1; it is not checked here.
void LineMaskSet(LineMask& mask, std::int32_t x) { mask[x / 64] |= std::uint64_t{1} << (x % 64); }

LineMask LineMaskAnd(const LineMask& a, const LineMask& b) {
  LineMask out;
  for (std::size_t i = 0; i < kLineWords; ++i) out[i] = a[i] & b[i];
  return out;
}

LineMask LineMaskOr(const LineMask& a, const LineMask& b) {
  LineMask out;
  for (std::size_t i = 0; i < kLineWords; ++i) out[i] = a[i] | b[i];
  return out;
}

// Run starts: the AND of the mask shifted toward lower x by 0..terms-1.
// Run cover: the OR of the mask shifted toward higher x by 0..terms-1.
// Both by doubling the shift.
LineMask LineMaskRuns(LineMask mask, std::int32_t terms, bool cover) {
  // Each round joins the mask with itself, so the covered span doubles: 5 terms take steps of 1, 2
  // and 1. The last step is cut so that the span ends at exactly terms; with one term or fewer the
  // mask comes back unchanged.
  for (std::int32_t covered = 1; covered < terms;) {
    const std::int32_t step = std::min(covered, terms - covered);
    mask = cover ? LineMaskOr(mask, LineMaskShiftHigh(mask, step)) : LineMaskAnd(mask, LineMaskShiftLow(mask, step));
    covered += step;
  }
  return mask;
}

}  // namespace

// Blanks are dropped wherever they stand and ASCII capitals are lowered, so " Left " is left;
// nothing but blanks means down. An unknown word returns false and leaves *direction alone.
// direction may be null to test a word only.
bool ParseCollapseDirection(std::string_view text, CollapseDirection* direction) {
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    word.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  CollapseDirection parsed;
  if (word.empty() || word == "down") {
    parsed = CollapseDirection::kDown;
  } else if (word == "up") {
    parsed = CollapseDirection::kUp;
  } else if (word == "left") {
    parsed = CollapseDirection::kLeft;
  } else if (word == "right") {
    parsed = CollapseDirection::kRight;
  } else {
    return false;
  }
  if (direction != nullptr) *direction = parsed;
  return true;
}

// Counts the cells lying in horizontal or vertical runs of at least minLength equal, non-empty
// cells. A cell where two runs cross counts once, and found is in ascending index order. Rows 5 5
// 5 2 with minLength 3: the equal-to-the-right bits are 0 and 1, their AND over two places leaves
// start 0, and covering three places marks 0, 1 and 2.
std::int32_t Game2DBoard::FindLines(std::int32_t minLength, std::int32_t emptyValue,
                                    std::vector<std::int32_t>* found) const {
  if (found != nullptr) found->clear();
  if (minLength < 2 || cells.empty() || minLength > std::max(width, height)) return 0;
  const auto rows = static_cast<std::size_t>(height);
  std::vector<LineMask> sameRight(rows, LineMask{}), sameBelow(rows, LineMask{}), filled(rows, LineMask{});
  for (std::int32_t y = 0; y < height; ++y) {
    const std::int32_t* row = cells.data() + static_cast<std::size_t>(y) * width;
    for (std::int32_t x = 0; x < width; ++x) {
      if (row[x] != emptyValue) LineMaskSet(filled[y], x);
      // The last column gets no bit, so a run cannot continue into the next row; the last row
      // likewise gets none in sameBelow.
      if (x + 1 < width && row[x] == row[x + 1]) LineMaskSet(sameRight[y], x);
      if (y + 1 < height && row[x] == row[x + width]) LineMaskSet(sameBelow[y], x);
    }
  }
  std::vector<LineMask> hits(rows, LineMask{});
  for (std::size_t y = 0; y < rows; ++y) {
    // A run of minLength cells has minLength - 1 equal neighbour pairs. Testing only the start
    // against filled is enough, since the other cells equal it.
    const LineMask starts = LineMaskAnd(LineMaskRuns(sameRight[y], minLength - 1, false), filled[y]);
    hits[y] = LineMaskRuns(starts, minLength, true);
  }
  // Columns: the same doubling with whole rows as the shift.
  std::vector<LineMask> starts = sameBelow;
  for (std::int32_t covered = 1; covered < minLength - 1;) {
    const std::int32_t step = std::min(covered, minLength - 1 - covered);
    for (std::size_t y = 0; y < rows; ++y) {
      // Works in place going down: the row at y + step has not been changed in this round yet.
      // Rows past the bottom count as empty.
      starts[y] = y + step < rows ? LineMaskAnd(starts[y], starts[y + step]) : LineMask{};
    }
    covered += step;
  }
  for (std::size_t y = 0; y < rows; ++y) starts[y] = LineMaskAnd(starts[y], filled[y]);
  for (std::int32_t covered = 1; covered < minLength;) {
    const std::int32_t step = std::min(covered, minLength - covered);
    // Goes upward from the bottom, the reverse of the loop above, so that starts[y - step] still
    // holds the value from before this round.
    for (std::size_t y = rows; y-- > 0;) {
      if (y >= static_cast<std::size_t>(step)) starts[y] = LineMaskOr(starts[y], starts[y - step]);
    }
    covered += step;
  }
  std::int32_t total = 0;
  for (std::size_t y = 0; y < rows; ++y) {
    const LineMask both = LineMaskOr(hits[y], starts[y]);
    for (std::size_t word = 0; word < kLineWords; ++word) {
      // Visits the set bits from lowest to highest, clearing one each time; the loop condition
      // keeps 0 away from the bit count, whose result would be undefined.
      for (std::uint64_t bits = both[word]; bits != 0; bits &= bits - 1) {
        const auto x = static_cast<std::int32_t>(word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)));
        if (found != nullptr) found->push_back(static_cast<std::int32_t>(y) * width + x);
        ++total;
      }
    }
  }
  return total;
}

// Packs the non-empty cells of each line against one side, keeping their order, and returns how
// many changed place. A column 1 0 2 0 falling down with 0 as empty becomes 0 0 1 2, which is two
// moves.
std::int32_t Game2DBoard::Collapse(CollapseDirection direction, std::int32_t emptyValue) {
  if (cells.empty()) return 0;
  const bool alongColumns = direction == CollapseDirection::kDown || direction == CollapseDirection::kUp;
  const bool towardEnd = direction == CollapseDirection::kDown || direction == CollapseDirection::kRight;
  const std::int32_t lines = alongColumns ? width : height;
  const std::int32_t length = alongColumns ? height : width;
  std::int32_t moves = 0;
  for (std::int32_t line = 0; line < lines; ++line) {
    // Index 0 is the cell at the side they move toward, so one loop serves the four directions.
    auto at = [&](std::int32_t i) -> std::int32_t& {
      const std::int32_t pos = towardEnd ? length - 1 - i : i;
      return alongColumns ? cells[static_cast<std::size_t>(pos) * width + line]
                          : cells[static_cast<std::size_t>(line) * width + pos];
    };
    std::int32_t target = 0;
    for (std::int32_t i = 0; i < length; ++i) {
      const std::int32_t value = at(i);
      if (value == emptyValue) continue;
      if (i != target) {
        // target never runs ahead of i, so no unread cell is overwritten; the leftover tail is
        // emptied afterwards.
        at(target) = value;
        ++moves;
      }
      ++target;
    }
    for (std::int32_t i = target; i < length; ++i) at(i) = emptyValue;
  }
  // Renewed even when nothing moved; only a board without cells returns earlier.
  stamp = NextGame2DStamp();
  return moves;
}

// Counts the cells joined to the start through equal neighbours up, down, left and right, not
// diagonally. There is no empty value here, so starting on an empty cell gathers the empty area. A
// start outside the board gives 0 and clears region.
std::int32_t Game2DBoard::Flood(std::int32_t x, std::int32_t y, std::vector<std::int32_t>* region) const {
  if (region != nullptr) region->clear();
  if (!Inside(x, y)) return 0;
  const std::int32_t value = Get(x, y, 0);
  std::vector<char> seen(cells.size(), 0);
  std::vector<std::int32_t> stack{y * width + x};
  seen[static_cast<std::size_t>(stack.back())] = 1;
  std::vector<std::int32_t> found;
  while (!stack.empty()) {
    const std::int32_t index = stack.back();
    stack.pop_back();
    found.push_back(index);
    const std::int32_t cx = index % width;
    const std::int32_t cy = index / width;
    const std::int32_t steps[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const auto& step : steps) {
      const std::int32_t nx = cx + step[0];
      const std::int32_t ny = cy + step[1];
      if (!Inside(nx, ny)) continue;
      const std::int32_t next = ny * width + nx;
      if (seen[static_cast<std::size_t>(next)] != 0 || cells[static_cast<std::size_t>(next)] != value) continue;
      // Marked when pushed, not when popped, so a cell reachable from several sides enters the
      // stack once.
      seen[static_cast<std::size_t>(next)] = 1;
      stack.push_back(next);
    }
  }
  // The stack yields cells in search order; sorting gives callers row by row order.
  std::sort(found.begin(), found.end());
  const auto count = static_cast<std::int32_t>(found.size());
  if (region != nullptr) *region = std::move(found);
  return count;
}

// Quarter turn into a new array. Clockwise on a 3x2 board, the top left cell goes to x = 1, y = 0,
// the top right of the 2x3 result. Returns false only without cells.
bool Game2DBoard::Rotate(bool clockwise) {
  if (cells.empty()) return false;
  std::vector<std::int32_t> turned(cells.size());
  const std::int32_t newWidth = height;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::int32_t nx = clockwise ? height - 1 - y : y;
      const std::int32_t ny = clockwise ? x : width - 1 - x;
      turned[static_cast<std::size_t>(ny) * newWidth + nx] = cells[static_cast<std::size_t>(y) * width + x];
    }
  }
  // Swapped after the loop, which still reads the cells by the old width and height.
  std::swap(width, height);
  cells = std::move(turned);
  stamp = NextGame2DStamp();
  return true;
}

// Turns indices into "x,y" pairs parted by spaces, skipping those outside the board: with width 4,
// index 6 is "2,1". It uses the present width, so indices collected before a Rotate of a
// non-square board would name other cells.
std::string Game2DBoard::FormatCellList(const std::vector<std::int32_t>& indices) const {
  std::string text;
  const std::int64_t total = static_cast<std::int64_t>(width) * height;
  for (const std::int32_t index : indices) {
    if (index < 0 || index >= total || width <= 0) continue;
    if (!text.empty()) text.push_back(' ');
    text += std::to_string(index % width) + "," + std::to_string(index / width);
  }
  return text;
}

}  // namespace torvex::game2d
