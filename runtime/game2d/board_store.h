// The named boards (grids of integers) and lists (of texts) that 2D games
// and the genre plug-in share. Every write gives the board or list a new
// 64-bit version token; writers pass the token they last saw, so a write
// based on stale contents is refused. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace torvex::game2d {

class Game2DBoardStore final {
 public:
  static constexpr std::size_t kMaxBoards = 64;
  static constexpr std::size_t kMaxLists = 64;
  static constexpr int kMaxBoardSide = 256;
  static constexpr std::size_t kMaxListItems = 4096;
  static constexpr std::size_t kMaxListItemBytes = 64;

  /// Outcome of a versioned write: a protected board or list answers so
  /// before its token is compared, and content is judged last.
  enum class WriteResult { kWritten, kStaleVersion, kProtected, kMissing, kInvalid };

  struct Board {
    int width = 0;
    int height = 0;
    std::vector<std::int32_t> cells;  ///< row by row
    std::uint64_t version = 0;
    bool isProtected = false;
  };
  struct List {
    std::vector<std::string> items;
    std::uint64_t version = 0;
    bool isProtected = false;
  };

  static Game2DBoardStore& Instance();

  /// 1..64 bytes of letters, digits, '_', '-', '.' or non-ASCII bytes.
  static bool IsValidName(std::string_view name);
  /// At most 64 bytes, with no comma, CR or LF.
  static bool IsValidListItem(std::string_view item);

  /// False with an error text; true also when the board exists already.
  bool CreateBoard(std::string_view name, int width, int height, std::int32_t fill, std::string* error);
  const Board* FindBoard(std::string_view name) const;
  WriteResult SetBoardCells(std::string_view name, std::uint64_t expected_version, int width, int height,
                            const std::int32_t* cells, std::size_t count, std::uint64_t* version);

  bool CreateList(std::string_view name, std::string* error);
  const List* FindList(std::string_view name) const;
  WriteResult SetListItems(std::string_view name, std::uint64_t expected_version, std::vector<std::string> items,
                           std::uint64_t* version);

  /// Protected boards and lists refuse writes.
  void SetBoardProtected(std::string_view name, bool on);
  /// While a saved game's 2D mode is rebuilt, every board and list there
  /// is, and every one created meanwhile, is protected, so that the saved
  /// contents survive the stage script running again; off releases all.
  void SetRestoring(bool on);
  void Clear();

 private:
  std::uint64_t NextVersion() { return ++m_lastVersion; }

  std::map<std::string, Board, std::less<>> m_boards;
  std::map<std::string, List, std::less<>> m_lists;
  std::uint64_t m_lastVersion = 0;
  bool m_restoring = false;
};

}  // namespace torvex::game2d
