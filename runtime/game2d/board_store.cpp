/*
 * Implements the editing operations of a single board or list, and the store that owns both by
 * name. Mutators check their arguments first, change the contents and then take a fresh stamp from
 * the counter in the process's store, so a refused edit leaves both contents and stamp as they
 * were. SetBoardCells and SetListItems add a layer for outside writers: they look the record up,
 * test protection and the caller's stamp, then hand over to SetCells or Assign. Protect mode is a
 * flag plus two sorted name snapshots, which must stay sorted because they are searched by
 * bisection.
 */
#include "runtime/game2d/board_store.h"

#include <algorithm>
#include <utility>

namespace torvex::game2d {

namespace {

bool BoardSideOk(std::int32_t side) { return side >= 1 && side <= Game2DBoard::kMaxSide; }

// A negative index counts from the end; -1 when it stays outside.
std::int32_t BoardStoreListIndex(std::int32_t index, std::size_t size) {
  // The sum is made in 64 bits so that a very negative index cannot overflow. With 5 elements, -1
  // becomes 4, -5 becomes 0, and -6 becomes -1, which is outside.
  const std::int64_t at = index < 0 ? static_cast<std::int64_t>(index) + static_cast<std::int64_t>(size) : index;
  return at < 0 || at >= static_cast<std::int64_t>(size) ? -1 : static_cast<std::int32_t>(at);
}

bool BoardStoreHasName(const std::vector<std::string>& sorted, std::string_view name) {
  // Bisection needs the vector sorted. The transparent std::less<> compares the view with the
  // stored strings directly, without building a temporary string.
  return std::binary_search(sorted.begin(), sorted.end(), name, std::less<>{});
}

void BoardStoreDropName(std::vector<std::string>* sorted, std::string_view name) {
  // lower_bound answers the first name not less than the wanted one, so equality still has to be
  // tested before erasing. An absent name changes nothing, which lets callers drop names without
  // asking whether protect mode is on.
  const auto it = std::lower_bound(sorted->begin(), sorted->end(), name, std::less<>{});
  if (it != sorted->end() && *it == name) sorted->erase(it);
}

}  // namespace

std::uint64_t NextGame2DStamp() {
  // fetch_add answers the old value, so 1 is added to get the new one; 0 stays the mark of a
  // record that has not been stamped. Relaxed order is enough because the counter only has to hand
  // out distinct, growing numbers and publishes no other data.
  return Game2DBoardStore::Instance().m_lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool IsValidStoreName(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  // The ranges are spelled out so that the result does not depend on the locale; bytes of
  // multi-byte UTF-8 characters fall outside them.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool IsValidListElement(std::string_view element) {
  // Commas separate elements in the text form and ParseListText refuses line breaks, so an element
  // holding either could not be read back. An empty element is allowed.
  return element.size() <= Game2DList::kMaxElementBytes && element.find_first_of(",\r\n") == std::string_view::npos;
}

std::string_view TrimBlanks(std::string_view text) {
  // A line feed is not a blank here, unlike in BoardTextTrimRow.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// ---- boards ----

bool Game2DBoard::Init(std::int32_t newWidth, std::int32_t newHeight, std::int32_t fill) {
  // Tested before the product below is formed, which bounds a board to 256 * 256 = 65536 cells.
  if (!BoardSideOk(newWidth) || !BoardSideOk(newHeight)) return false;
  width = newWidth;
  height = newHeight;
  cells.assign(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight), fill);
  stamp = NextGame2DStamp();
  return true;
}

std::int32_t Game2DBoard::Get(std::int32_t x, std::int32_t y, std::int32_t fallback) const {
  // Rows lie one after another: on a board 8 wide, x 3 and y 2 is cell 2 * 8 + 3 = 19. Widening y
  // first makes the whole product a size_t.
  return Inside(x, y) ? cells[static_cast<std::size_t>(y) * width + x] : fallback;
}

bool Game2DBoard::Set(std::int32_t x, std::int32_t y, std::int32_t value) {
  if (!Inside(x, y)) return false;
  cells[static_cast<std::size_t>(y) * width + x] = value;
  // Storing the value a cell already holds still counts as a change and makes older stamps stale.
  stamp = NextGame2DStamp();
  return true;
}

void Game2DBoard::Fill(std::int32_t value) {
  std::fill(cells.begin(), cells.end(), value);
  stamp = NextGame2DStamp();
}

void Game2DBoard::RandomFill(std::int32_t a, std::int32_t b, Pcg32Stream& stream) {
  // The two bounds may come in either order; both belong to the range.
  const std::int32_t lo = std::min(a, b);
  const std::int32_t hi = std::max(a, b);
  // Counts both ends, so -2..3 gives 6. The full int32 range gives 2^32, which needs the 64-bit
  // type.
  const std::int64_t span = static_cast<std::int64_t>(hi) - lo + 1;
  for (std::int32_t& cell : cells) {
    // Equal bounds take nothing from the stream, so later random results are the same as without
    // this fill.
    if (lo == hi) {
      cell = lo;
    } else if (span == (std::int64_t{1} << 32)) {
      // A span of 2^32 would become 0 when cast to 32 bits, so one raw 32-bit draw is used as the
      // offset instead.
      cell = static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) + stream.Next());
    } else {
      // The sum is unsigned because it may wrap: with lo -2 and a draw of 5, 4294967294 + 5 wraps
      // to 3, the upper end of -2..3.
      cell = static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) +
                                       Pcg32NextBelow(stream, static_cast<std::uint32_t>(span)));
    }
  }
  stamp = NextGame2DStamp();
}

std::size_t Game2DBoard::Count(std::int32_t value) const {
  return static_cast<std::size_t>(std::count(cells.begin(), cells.end(), value));
}

bool Game2DBoard::Swap(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  // Both places are checked before either cell is touched. Naming the same cell twice is accepted
  // and still renews the stamp.
  if (!Inside(x1, y1) || !Inside(x2, y2)) return false;
  std::swap(cells[static_cast<std::size_t>(y1) * width + x1], cells[static_cast<std::size_t>(y2) * width + x2]);
  stamp = NextGame2DStamp();
  return true;
}

bool Game2DBoard::SetCells(std::int32_t newWidth, std::int32_t newHeight, std::vector<std::int32_t> values) {
  // The count must equal width times height, since Get, Set and Swap check only the coordinates
  // and then index straight into cells.
  if (!BoardSideOk(newWidth) || !BoardSideOk(newHeight) ||
      values.size() != static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight)) {
    return false;
  }
  width = newWidth;
  height = newHeight;
  cells = std::move(values);
  stamp = NextGame2DStamp();
  return true;
}

// ---- lists ----

std::string Game2DList::At(std::int32_t index) const {
  const std::int32_t at = BoardStoreListIndex(index, elements.size());
  // An index outside the list and a stored empty element both answer an empty string.
  return at < 0 ? std::string() : elements[static_cast<std::size_t>(at)];
}

bool Game2DList::Set(std::int32_t index, std::string_view value) {
  const std::int32_t at = BoardStoreListIndex(index, elements.size());
  if (at < 0 || !IsValidListElement(value)) return false;
  elements[static_cast<std::size_t>(at)] = std::string(value);
  stamp = NextGame2DStamp();
  return true;
}

bool Game2DList::Push(std::string_view value) {
  if (!IsValidListElement(value) || elements.size() >= kMaxElements) return false;
  elements.emplace_back(value);
  stamp = NextGame2DStamp();
  return true;
}

std::string Game2DList::Pop() {
  if (elements.empty()) return {};
  // The text is moved out first because pop_back destroys the element. An empty list has already
  // returned above, keeping its stamp.
  std::string last = std::move(elements.back());
  elements.pop_back();
  stamp = NextGame2DStamp();
  return last;
}

bool Game2DList::Insert(std::int32_t index, std::string_view value) {
  if (!IsValidListElement(value) || elements.size() >= kMaxElements) return false;
  const auto size = static_cast<std::int64_t>(elements.size());
  // Negative positions count gaps here, not elements, so they differ by one from
  // BoardStoreListIndex. With 3 elements, -1 is 3 and appends, -4 is 0 and goes to the front, and
  // -5 is refused.
  const std::int64_t at = index < 0 ? static_cast<std::int64_t>(index) + size + 1 : index;
  if (at < 0 || at > size) return false;
  elements.insert(elements.begin() + at, std::string(value));
  stamp = NextGame2DStamp();
  return true;
}

bool Game2DList::RemoveAt(std::int32_t index) {
  const std::int32_t at = BoardStoreListIndex(index, elements.size());
  if (at < 0) return false;
  elements.erase(elements.begin() + at);
  stamp = NextGame2DStamp();
  return true;
}

std::int32_t Game2DList::IndexOf(std::string_view value) const {
  // Compares whole texts byte for byte and answers the first of several equal elements.
  const auto it = std::find(elements.begin(), elements.end(), value);
  return it == elements.end() ? -1 : static_cast<std::int32_t>(it - elements.begin());
}

void Game2DList::Shuffle(Pcg32Stream& stream) {
  // Fisher-Yates from the back: each step picks one of the first i elements for place i - 1, which
  // is then settled. Five elements ask for four picks; a list of none or one asks for none but
  // still gets a new stamp.
  for (std::size_t i = elements.size(); i >= 2; --i) {
    const std::uint32_t j = Pcg32NextBelow(stream, static_cast<std::uint32_t>(i));
    if (j != i - 1) std::swap(elements[i - 1], elements[j]);
  }
  stamp = NextGame2DStamp();
}

std::int32_t Game2DList::MoveElements(Game2DList& destination, std::int32_t count, std::int32_t position) {
  if (count <= 0 || elements.empty()) return 0;
  const bool same = &destination == this;
  std::size_t n = std::min(static_cast<std::size_t>(count), elements.size());
  // Limits the move to the room left: 10 elements into a list of 4090 moves 6. The inner min keeps
  // the unsigned subtraction from wrapping. Within one list the total does not grow, so no limit
  // applies.
  if (!same) n = std::min(n, kMaxElements - std::min(kMaxElements, destination.elements.size()));
  if (n == 0) return 0;
  // The size of the target at the moment of insertion; for the same list that is after the n
  // elements are gone. Moving 2 of A,B,C,D,E to -1 gives e = 3 and at = 3, hence C,D,E,A,B.
  const auto e = static_cast<std::int64_t>(same ? elements.size() - n : destination.elements.size());
  const std::int64_t at = position < 0 ? static_cast<std::int64_t>(position) + e + 1 : position;
  // Must come before the erase, so that a bad position leaves both lists whole.
  if (at < 0 || at > e) return 0;
  // The elements wait in a vector of their own, because erasing and inserting may act on the same
  // list and would invalidate iterators into it.
  std::vector<std::string> moved(std::make_move_iterator(elements.begin()),
                                 std::make_move_iterator(elements.begin() + static_cast<std::ptrdiff_t>(n)));
  elements.erase(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(n));
  destination.elements.insert(destination.elements.begin() + at, std::make_move_iterator(moved.begin()),
                              std::make_move_iterator(moved.end()));
  stamp = NextGame2DStamp();
  // Two lists changed, so each gets its own stamp; a move within one list takes a single one.
  if (!same) destination.stamp = NextGame2DStamp();
  return static_cast<std::int32_t>(n);
}

void Game2DList::Clear() {
  elements.clear();
  stamp = NextGame2DStamp();
}

bool Game2DList::Assign(std::vector<std::string> values) {
  if (values.size() > kMaxElements) return false;
  // All values are tested before the old elements are replaced, so one bad element refuses the
  // whole assignment.
  if (!std::all_of(values.begin(), values.end(), [](const std::string& v) { return IsValidListElement(v); })) {
    return false;
  }
  elements = std::move(values);
  stamp = NextGame2DStamp();
  return true;
}

// ---- the store ----

Game2DBoardStore& Game2DBoardStore::Instance() {
  // Built on the first call, so NextGame2DStamp finds its counter whenever it is first used.
  static Game2DBoardStore store;
  return store;
}

bool Game2DBoardStore::CreateBoard(std::string_view name, std::int32_t width, std::int32_t height,
                                   std::int32_t fill, std::string* error) {
  auto fail = [error](std::string text) {
    if (error != nullptr) *error = std::move(text);
    return false;
  };
  if (!IsValidStoreName(name)) return fail("盤の名前に使えない字があります: " + std::string(name));
  auto it = m_boards.find(name);
  // This looks at the mode and not at the name snapshot, so a board created while the mode is on
  // is kept as well. The fill value is ignored and the stamp stays.
  if (it != m_boards.end() && m_protectMode && it->second.width == width && it->second.height == height) {
    return true;
  }
  // The limit concerns new names only; with 64 boards an existing one can still be overwritten.
  if (it == m_boards.end() && m_boards.size() >= kMaxBoards) return fail("盤が多すぎます");
  // Built apart from the map, so that a refused size leaves an existing board untouched.
  Game2DBoard board;
  if (!board.Init(width, height, fill)) return fail("盤の大きさは 1〜256 です");
  if (it == m_boards.end()) {
    m_boards.emplace(std::string(name), std::move(board));
  } else {
    // Assigning in place keeps the map node, so a pointer obtained from FindBoard still points at
    // the board, now with new contents.
    it->second = std::move(board);
  }
  // The contents that were protected are gone, so from here on SetBoardCells may write to the
  // board.
  BoardStoreDropName(&m_protectedBoards, name);
  return true;
}

bool Game2DBoardStore::RemoveBoard(std::string_view name) {
  auto it = m_boards.find(name);
  if (it == m_boards.end()) return false;
  // Pointers to this board from FindBoard end here.
  m_boards.erase(it);
  // Without this, a later board of the same name would count as protected.
  BoardStoreDropName(&m_protectedBoards, name);
  return true;
}

Game2DBoard* Game2DBoardStore::FindBoard(std::string_view name) {
  auto it = m_boards.find(name);
  return it == m_boards.end() ? nullptr : &it->second;
}

const Game2DBoard* Game2DBoardStore::FindBoard(std::string_view name) const {
  auto it = m_boards.find(name);
  return it == m_boards.end() ? nullptr : &it->second;
}

std::vector<std::string> Game2DBoardStore::BoardNames() const {
  std::vector<std::string> names;
  names.reserve(m_boards.size());
  // The map iterates in name order, so the result is sorted, as the snapshots of SetProtectMode
  // require.
  for (const auto& entry : m_boards) names.push_back(entry.first);
  return names;
}

bool Game2DBoardStore::IsBoardProtected(std::string_view name) const {
  return m_protectMode && BoardStoreHasName(m_protectedBoards, name);
}

bool Game2DBoardStore::CreateList(std::string_view name, std::string* error) {
  auto fail = [error](std::string text) {
    if (error != nullptr) *error = std::move(text);
    return false;
  };
  if (!IsValidStoreName(name)) return fail("並びの名前に使えない字があります: " + std::string(name));
  auto it = m_lists.find(name);
  if (it != m_lists.end()) {
    // Clear renews the stamp even if the list was already empty. In protect mode neither contents
    // nor stamp change.
    if (!m_protectMode) it->second.Clear();
    return true;
  }
  if (m_lists.size() >= kMaxLists) return fail("並びが多すぎます");
  Game2DList list;
  // A new list starts with a fresh stamp, so a writer still holding the stamp of a removed list of
  // the same name is refused.
  list.stamp = NextGame2DStamp();
  m_lists.emplace(std::string(name), std::move(list));
  return true;
}

bool Game2DBoardStore::RemoveList(std::string_view name) {
  auto it = m_lists.find(name);
  if (it == m_lists.end()) return false;
  m_lists.erase(it);
  BoardStoreDropName(&m_protectedLists, name);
  return true;
}

Game2DList* Game2DBoardStore::FindList(std::string_view name) {
  auto it = m_lists.find(name);
  return it == m_lists.end() ? nullptr : &it->second;
}

const Game2DList* Game2DBoardStore::FindList(std::string_view name) const {
  auto it = m_lists.find(name);
  return it == m_lists.end() ? nullptr : &it->second;
}

std::vector<std::string> Game2DBoardStore::ListNames() const {
  std::vector<std::string> names;
  names.reserve(m_lists.size());
  for (const auto& entry : m_lists) names.push_back(entry.first);
  return names;
}

bool Game2DBoardStore::IsListProtected(std::string_view name) const {
  return m_protectMode && BoardStoreHasName(m_protectedLists, name);
}

void Game2DBoardStore::SetProtectMode(bool on) {
  m_protectMode = on;
  // Old snapshots go first in both directions; switching on while already on therefore takes a new
  // snapshot of the current names.
  m_protectedBoards.clear();
  m_protectedLists.clear();
  m_seedProtected = false;
  if (!on) return;
  m_protectedBoards = BoardNames();
  m_protectedLists = ListNames();
  m_seedProtected = !m_boards.empty() || !m_lists.empty();
}

void Game2DBoardStore::SeedRandom(std::uint64_t seed) {
  if (m_protectMode && m_seedProtected) return;
  // The increment is set as well as the state, since Random() hands out a writable stream that may
  // carry another one. Stepping before and after adding the seed is the PCG32 seeding order;
  // changing it would change the sequence each seed gives.
  m_random.increment = kRandomIncrement;
  m_random.state = 0;
  m_random.Next();
  m_random.state += seed;
  m_random.Next();
}

void Game2DBoardStore::Reset() {
  m_boards.clear();
  m_lists.clear();
  // The stamp counter is left out of the reset on purpose of uniqueness: stamps handed out earlier
  // cannot match records created afterwards.
  m_random = Pcg32Stream{kRandomState, kRandomIncrement};
  m_protectMode = false;
  m_seedProtected = false;
  m_protectedBoards.clear();
  m_protectedLists.clear();
}

Game2DBoardStore::WriteResult Game2DBoardStore::SetBoardCells(std::string_view name, std::uint64_t expectedStamp,
                                                              std::int32_t width, std::int32_t height,
                                                              const std::int32_t* cells, std::size_t count,
                                                              std::uint64_t* stamp) {
  // Checks that need no record come first. The count test also fixes the range that is copied from
  // cells further down.
  if (!IsValidStoreName(name) || cells == nullptr || !BoardSideOk(width) || !BoardSideOk(height) ||
      count != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return WriteResult::kInvalid;
  }
  Game2DBoard* board = FindBoard(name);
  if (board == nullptr) return WriteResult::kMissing;
  // The caller learns the current stamp whatever the answer, so that it
  // can read again and retry.
  if (stamp != nullptr) *stamp = board->stamp;
  if (IsBoardProtected(name)) return WriteResult::kProtected;
  // If the caller read at stamp 7 and a script's Set has since moved the board to 8, the write is
  // refused and *stamp holds 8.
  if (board->stamp != expectedStamp) return WriteResult::kStaleVersion;
  // A write from outside replaces cells but cannot resize the board.
  if (board->width != width || board->height != height) return WriteResult::kInvalid;
  // The answer is not needed, as the sizes and count that SetCells tests have passed above.
  board->SetCells(width, height, std::vector<std::int32_t>(cells, cells + count));
  // Replaces the older stamp given above, so the caller can write again without reading first.
  if (stamp != nullptr) *stamp = board->stamp;
  return WriteResult::kWritten;
}

Game2DBoardStore::WriteResult Game2DBoardStore::SetListItems(std::string_view name, std::uint64_t expectedStamp,
                                                             std::vector<std::string> items, std::uint64_t* stamp) {
  // Only the number of items is judged here; their contents wait for Assign, after protection and
  // stamp.
  if (!IsValidStoreName(name) || items.size() > Game2DList::kMaxElements) return WriteResult::kInvalid;
  Game2DList* list = FindList(name);
  if (list == nullptr) return WriteResult::kMissing;
  if (stamp != nullptr) *stamp = list->stamp;
  if (IsListProtected(name)) return WriteResult::kProtected;
  if (list->stamp != expectedStamp) return WriteResult::kStaleVersion;
  // On refusal the old items remain and *stamp already holds their unchanged stamp.
  if (!list->Assign(std::move(items))) return WriteResult::kInvalid;
  if (stamp != nullptr) *stamp = list->stamp;
  return WriteResult::kWritten;
}

}  // namespace torvex::game2d
