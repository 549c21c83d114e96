#include "runtime/game2d/board_store.h"

namespace torvex::game2d {

Game2DBoardStore& Game2DBoardStore::Instance() {
  static Game2DBoardStore store;
  return store;
}

bool Game2DBoardStore::IsValidName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (unsigned char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.' || c >= 0x80;
    if (!ok) return false;
  }
  return true;
}

bool Game2DBoardStore::CreateBoard(std::string_view name, int width, int height, std::int32_t fill,
                                   std::string* error) {
  auto fail = [error](std::string text) {
    if (error != nullptr) *error = std::move(text);
    return false;
  };
  if (!IsValidName(name)) return fail("盤の名前に使えない字があります: " + std::string(name));
  if (width < 1 || width > kMaxBoardSide || height < 1 || height > kMaxBoardSide) {
    return fail("盤の大きさは 1〜256 です");
  }
  if (m_boards.find(name) != m_boards.end()) return true;
  if (m_boards.size() >= kMaxBoards) return fail("盤が多すぎます");
  Board board;
  board.width = width;
  board.height = height;
  board.cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
  board.version = NextVersion();
  m_boards.emplace(std::string(name), std::move(board));
  if (m_rebuilding) m_heldBoards.emplace(name);
  return true;
}

const Game2DBoardStore::Board* Game2DBoardStore::FindBoard(std::string_view name) const {
  auto it = m_boards.find(name);
  return it == m_boards.end() ? nullptr : &it->second;
}

Game2DBoardStore::WriteResult Game2DBoardStore::SetBoardCells(std::string_view name, std::uint64_t expected_version,
                                                              int width, int height, const std::int32_t* cells,
                                                              std::size_t count, std::uint64_t* version) {
  if (!IsValidName(name) || cells == nullptr || width < 1 || width > kMaxBoardSide || height < 1 ||
      height > kMaxBoardSide || count != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return WriteResult::kInvalid;
  }
  auto it = m_boards.find(name);
  if (it == m_boards.end()) return WriteResult::kMissing;
  Board& board = it->second;
  if (board.width != width || board.height != height) return WriteResult::kInvalid;
  if (board.version != expected_version) return WriteResult::kStaleVersion;
  if (board.isProtected) return WriteResult::kProtected;
  board.cells.assign(cells, cells + count);
  board.version = NextVersion();
  if (version != nullptr) *version = board.version;
  return WriteResult::kWritten;
}

bool Game2DBoardStore::CreateList(std::string_view name, std::string* error) {
  auto fail = [error](std::string text) {
    if (error != nullptr) *error = std::move(text);
    return false;
  };
  if (!IsValidName(name)) return fail("並びの名前に使えない字があります: " + std::string(name));
  if (m_lists.find(name) != m_lists.end()) return true;
  if (m_lists.size() >= kMaxLists) return fail("並びが多すぎます");
  List list;
  list.version = NextVersion();
  m_lists.emplace(std::string(name), std::move(list));
  if (m_rebuilding) m_heldLists.emplace(name);
  return true;
}

const Game2DBoardStore::List* Game2DBoardStore::FindList(std::string_view name) const {
  auto it = m_lists.find(name);
  return it == m_lists.end() ? nullptr : &it->second;
}

Game2DBoardStore::WriteResult Game2DBoardStore::SetListItems(std::string_view name, std::uint64_t expected_version,
                                                             std::vector<std::string> items, std::uint64_t* version) {
  if (!IsValidName(name) || items.size() > kMaxListItems) return WriteResult::kInvalid;
  auto it = m_lists.find(name);
  if (it == m_lists.end()) return WriteResult::kMissing;
  List& list = it->second;
  if (list.version != expected_version) return WriteResult::kStaleVersion;
  if (list.isProtected) return WriteResult::kProtected;
  list.items = std::move(items);
  list.version = NextVersion();
  if (version != nullptr) *version = list.version;
  return WriteResult::kWritten;
}

void Game2DBoardStore::SetBoardProtected(std::string_view name, bool on) {
  auto it = m_boards.find(name);
  if (it != m_boards.end()) it->second.isProtected = on;
}

void Game2DBoardStore::SetRebuildMode(bool on) {
  m_rebuilding = on;
  m_heldBoards.clear();
  m_heldLists.clear();
  if (!on) return;
  for (const auto& [name, board] : m_boards) m_heldBoards.insert(name);
  for (const auto& [name, list] : m_lists) m_heldLists.insert(name);
}

bool Game2DBoardStore::IsBoardHeld(std::string_view name) const {
  return m_rebuilding && m_heldBoards.find(name) != m_heldBoards.end();
}

bool Game2DBoardStore::IsListHeld(std::string_view name) const {
  return m_rebuilding && m_heldLists.find(name) != m_heldLists.end();
}

void Game2DBoardStore::Clear() {
  m_boards.clear();
  m_lists.clear();
}

}  // namespace torvex::game2d
