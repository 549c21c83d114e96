// The GRD1 save block: every board, list and the random stream of the
// store, little-endian, with one-byte lengths before names and elements.
#include <set>

#include "runtime/game2d/board_store.h"
#include "runtime/game2d/game2d_log.h"

namespace torvex::game2d {

namespace {

// Writes the low bytes first and drops what lies above them: 300 in two bytes becomes 2C 01.
void BoardBlockPut(std::vector<std::uint8_t>* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The length has a single byte, so text must be at most 255 bytes long for the reader to find its
// end.
void BoardBlockPutText(std::vector<std::uint8_t>* out, const std::string& text) {
  out->push_back(static_cast<std::uint8_t>(text.size()));
  out->insert(out->end(), text.begin(), text.end());
}

// Reads past the end clear ok and yield zero or the empty text.
struct BoardBlockReader {
  const std::uint8_t* data;
  std::size_t length;
  std::size_t at = 0;
  bool ok = true;

  // Failure is sticky: once ok is cleared, later reads also yield 0 and at stays put. Callers can
  // therefore read several fields and test ok once. As at never passes length, the subtraction
  // cannot wrap; bytes may be at most 8.
  std::uint64_t Take(std::size_t bytes) {
    if (!ok || length - at < bytes) {
      ok = false;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(data[at + i]) << (8 * i);
    at += bytes;
    return value;
  }
  std::string Text() {
    const auto size = static_cast<std::size_t>(Take(1));
    if (!ok || length - at < size) {
      ok = false;
      return {};
    }
    std::string text(reinterpret_cast<const char*>(data + at), size);
    at += size;
    return text;
  }
  std::size_t Left() const { return length - at; }
};

// The body after the version, into a fresh store; the message of the first
// defect, or empty.
std::string BoardBlockReadBody(BoardBlockReader& in, Game2DBoardStore& fresh) {
  const std::uint64_t state = in.Take(8);
  const std::uint64_t increment = in.Take(8);
  const auto boardCount = static_cast<std::size_t>(in.Take(2));
  if (!in.ok) return "長さが足りません（乱数・盤の数）";
  if (boardCount > Game2DBoardStore::kMaxBoards) return "盤の数が上限を越えています";
  // Catches names that occur twice. It is cleared before the lists, so a list may bear the name of
  // a board.
  std::set<std::string, std::less<>> seen;
  for (std::size_t b = 0; b < boardCount; ++b) {
    const std::string name = in.Text();
    const auto width = static_cast<std::int32_t>(in.Take(2));
    const auto height = static_cast<std::int32_t>(in.Take(2));
    if (!in.ok) return "長さが足りません（盤の頭）";
    if (!IsValidStoreName(name) || !seen.insert(name).second) return "盤の名前が読めません";
    if (width < 1 || width > Game2DBoard::kMaxSide || height < 1 || height > Game2DBoard::kMaxSide) {
      return "盤の大きさが上限を越えています";
    }
    const std::size_t cellCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Checked before the board is created and its cells allocated, so a short block claiming a
    // large board costs no memory. It also means the reads in the cell loop cannot run out: a 3x2
    // board needs 24 bytes here.
    if (in.Left() < cellCount * 4) return "長さが足りません（盤のマス）";
    std::string error;
    if (!fresh.CreateBoard(name, width, height, 0, &error)) return error;
    std::vector<std::int32_t> cells(cellCount);
    // Goes through 32 unsigned bits so negative cells survive: -1 is stored as FF FF FF FF.
    for (std::int32_t& cell : cells) cell = static_cast<std::int32_t>(static_cast<std::uint32_t>(in.Take(4)));
    fresh.FindBoard(name)->SetCells(width, height, std::move(cells));
  }
  const auto listCount = static_cast<std::size_t>(in.Take(2));
  if (!in.ok) return "長さが足りません（並びの数）";
  if (listCount > Game2DBoardStore::kMaxLists) return "並びの数が上限を越えています";
  seen.clear();
  for (std::size_t l = 0; l < listCount; ++l) {
    const std::string name = in.Text();
    const auto elementCount = static_cast<std::size_t>(in.Take(2));
    if (!in.ok) return "長さが足りません（並びの頭）";
    if (!IsValidStoreName(name) || !seen.insert(name).second) return "並びの名前が読めません";
    if (elementCount > Game2DList::kMaxElements) return "並びの要素の数が上限を越えています";
    std::string error;
    if (!fresh.CreateList(name, &error)) return error;
    Game2DList* list = fresh.FindList(name);
    for (std::size_t e = 0; e < elementCount; ++e) {
      const std::string element = in.Text();
      if (!in.ok) return "長さが足りません（並びの要素）";
      if (!list->Push(element)) return "並びの要素が読めません";
    }
  }
  // The increment of a PCG stream has to be odd, so the lowest bit is forced on. Bytes left over
  // after the lists are not looked at.
  fresh.Random() = Pcg32Stream{state, increment | 1u};
  return {};
}

}  // namespace

// Returns false with out emptied when there is nothing to save: no boards, no lists and a random
// stream still at its start. A stream that has moved is enough for a block, then 22 bytes long.
// The order of fields must match BoardBlockReadBody.
bool Game2DBoardStore::WriteBlock(std::vector<std::uint8_t>* out) const {
  if (out == nullptr) return false;
  out->clear();
  const bool initialStream = m_random.state == kRandomState && m_random.increment == kRandomIncrement;
  if (m_boards.empty() && m_lists.empty() && initialStream) return false;
  BoardBlockPut(out, 1, 2);
  BoardBlockPut(out, m_random.state, 8);
  BoardBlockPut(out, m_random.increment, 8);
  BoardBlockPut(out, m_boards.size(), 2);
  // No cell count is written; the reader derives it from width times height, so the cells must
  // number exactly that.
  for (const auto& [name, board] : m_boards) {
    BoardBlockPutText(out, name);
    BoardBlockPut(out, static_cast<std::uint64_t>(board.width), 2);
    BoardBlockPut(out, static_cast<std::uint64_t>(board.height), 2);
    for (const std::int32_t cell : board.cells) BoardBlockPut(out, static_cast<std::uint32_t>(cell), 4);
  }
  BoardBlockPut(out, m_lists.size(), 2);
  for (const auto& [name, list] : m_lists) {
    BoardBlockPutText(out, name);
    BoardBlockPut(out, list.elements.size(), 2);
    for (const std::string& element : list.elements) BoardBlockPutText(out, element);
  }
  return true;
}

// All or nothing: the store takes over the block's content only after the whole body has been
// read, and any failure leaves the store empty, not as it was before. error may be null; on
// success it is cleared.
bool Game2DBoardStore::ReadBlock(const std::uint8_t* data, std::size_t length, std::string* error) {
  std::string message;
  if (data == nullptr || length < 2) {
    message = "長さが足りません（版）";
  } else {
    BoardBlockReader in{data, length};
    const auto version = static_cast<std::uint32_t>(in.Take(2));
    // Only version 0 is refused outright. A higher version is tried with the same layout and
    // accepted if the body reads; if not, the message names the version as unknown instead of
    // calling the block broken.
    if (version == 0) {
      message = "知らない版です: 0";
    } else {
      // Read into a separate store, so a defect halfway through never leaves half of the boards in
      // this one.
      Game2DBoardStore fresh;
      const std::string body = BoardBlockReadBody(in, fresh);
      if (body.empty()) {
        m_boards = std::move(fresh.m_boards);
        m_lists = std::move(fresh.m_lists);
        // Taken-over records never share a stamp with the block's copies.
        for (auto& entry : m_boards) entry.second.stamp = NextGame2DStamp();
        for (auto& entry : m_lists) entry.second.stamp = NextGame2DStamp();
        m_random = fresh.m_random;
        // Protection is not part of the block, so what was set before loading is dropped along
        // with the records it belonged to.
        m_protectMode = false;
        m_seedProtected = false;
        m_protectedBoards.clear();
        m_protectedLists.clear();
        if (error != nullptr) error->clear();
        return true;
      }
      message = version == 1 ? "壊れたブロックです: " + body
                             : "知らない版です: " + std::to_string(version) + "（" + body + "）";
    }
  }
  // Reached by each failing path above.
  Reset();
  if (error != nullptr) *error = std::move(message);
  return false;
}

// On false, a non-null out is left empty, whether the feature is off or the store has nothing to
// save.
bool WriteGrd1Block(bool enabled, std::vector<std::uint8_t>* out) {
  if (out == nullptr) return false;
  out->clear();
  if (!enabled) return false;
  return Game2DBoardStore::Instance().WriteBlock(out) && !out->empty();
}

// When disabled, the store is not touched at all. A block that cannot be read is logged and
// loading goes on with an empty store; the caller gets no result.
void ReadGrd1Block(bool enabled, const std::uint8_t* payload, std::size_t length) {
  if (!enabled) return;
  Game2DBoardStore& store = Game2DBoardStore::Instance();
  // A missing or empty chunk holds nothing saved: the store is emptied,
  // and nothing is wrong with the save.
  if (payload == nullptr || length == 0) {
    store.Reset();
    return;
  }
  std::string error;
  if (!store.ReadBlock(payload, length, &error)) {
    Game2DLog("盤・並びのブロック GRD1 を読めません（入れ物を空にしました）: " + error);
  }
}

void ResetBoardStore(bool enabled) {
  if (enabled) Game2DBoardStore::Instance().Reset();
}

}  // namespace torvex::game2d
