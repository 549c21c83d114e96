// The named boards (grids of integers) and lists (of short texts) that 2D
// games, their scripts and the genre plug-in share, with one random stream
// for random fills and shuffles. Every change gives the record a new stamp
// from one counter that only grows; writers from outside pass the stamp
// they last saw, so a write based on stale contents is refused.
// Main thread only; the stamp counter alone is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/pcg32.h"

namespace torvex::game2d {

using Pcg32Stream = Pcg32;

/// The next value of the process-wide stamp counter (first 1, never reset).
std::uint64_t NextGame2DStamp();
/// 1..32 bytes of A-Z, a-z, 0-9 and '_'.
bool IsValidStoreName(std::string_view name);
/// At most 64 bytes, none of them a comma, CR or LF.
bool IsValidListElement(std::string_view element);
/// Without leading and trailing spaces, tabs and CRs.
std::string_view TrimBlanks(std::string_view text);

enum class CollapseDirection { kDown = 0, kUp = 1, kLeft = 2, kRight = 3 };
/// ASCII case and every blank ignored; empty means down.
bool ParseCollapseDirection(std::string_view text, CollapseDirection* direction);

struct Game2DBoard {
  static constexpr std::int32_t kMaxSide = 256;

  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::int32_t> cells;  ///< row-major, row 0 at the top
  std::uint64_t stamp = 0;

  bool Init(std::int32_t newWidth, std::int32_t newHeight, std::int32_t fill);
  bool Inside(std::int32_t x, std::int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  std::int32_t Get(std::int32_t x, std::int32_t y, std::int32_t fallback) const;
  bool Set(std::int32_t x, std::int32_t y, std::int32_t value);
  void Fill(std::int32_t value);
  void RandomFill(std::int32_t a, std::int32_t b, Pcg32Stream& stream);
  std::size_t Count(std::int32_t value) const;
  bool Swap(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  bool SetCells(std::int32_t newWidth, std::int32_t newHeight, std::vector<std::int32_t> values);

  /// Every cell inside a row or column window of minLength equal cells not
  /// holding emptyValue, ascending; answers their number.
  std::int32_t FindLines(std::int32_t minLength, std::int32_t emptyValue, std::vector<std::int32_t>* found) const;
  /// Non-empty cells slide toward one side keeping their order; answers the
  /// number of cells that changed place.
  std::int32_t Collapse(CollapseDirection direction, std::int32_t emptyValue);
  /// The 4-connected region of equal cells around x, y, ascending.
  std::int32_t Flood(std::int32_t x, std::int32_t y, std::vector<std::int32_t>* region) const;
  bool Rotate(bool clockwise);
  /// "x,y" per cell index inside the board, one space between.
  std::string FormatCellList(const std::vector<std::int32_t>& indices) const;

  /// Rows joined by "/", cells by ","; a board one cell wide ends every row
  /// with "," so that it reads back as integers.
  std::string ToText() const;
};

/// Reads rows of integers or of one character per cell; on failure the board
/// is left as it was and the error says why.
bool ParseBoardText(std::string_view text, Game2DBoard* board, std::string* error);

struct Game2DList {
  static constexpr std::size_t kMaxElements = 4096;
  static constexpr std::size_t kMaxElementBytes = 64;

  std::vector<std::string> elements;
  std::uint64_t stamp = 0;

  std::string At(std::int32_t index) const;
  bool Set(std::int32_t index, std::string_view value);
  bool Push(std::string_view value);
  std::string Pop();
  bool Insert(std::int32_t index, std::string_view value);
  bool RemoveAt(std::int32_t index);
  std::int32_t IndexOf(std::string_view value) const;
  void Shuffle(Pcg32Stream& stream);
  /// Takes the first count elements out and inserts them into destination
  /// (which may be this list) before position; -1 appends. Answers how many
  /// moved; 0 changes nothing.
  std::int32_t MoveElements(Game2DList& destination, std::int32_t count, std::int32_t position);
  void Clear();
  bool Assign(std::vector<std::string> values);

  std::string ToText() const;
};

bool ParseListText(std::string_view text, Game2DList* list, std::string* error);

class Game2DBoardStore final {
 public:
  static constexpr std::size_t kMaxBoards = 64;
  static constexpr std::size_t kMaxLists = 64;
  static constexpr std::uint64_t kRandomState = 0xea1b84321029ee21ULL;
  static constexpr std::uint64_t kRandomIncrement = 0xb47c73972972b7b7ULL;

  /// Outcome of a stamp-guarded write from outside: a protected board or
  /// list answers so before its stamp is compared, and content is judged last.
  enum class WriteResult { kWritten, kStaleVersion, kProtected, kMissing, kInvalid };

  /// The process's store. Other instances serve reading a save block.
  static Game2DBoardStore& Instance();

  /// False with an error text. An existing board is overwritten, except in
  /// protect mode at the same size, where it is kept as it is.
  bool CreateBoard(std::string_view name, std::int32_t width, std::int32_t height, std::int32_t fill,
                   std::string* error);
  bool RemoveBoard(std::string_view name);
  Game2DBoard* FindBoard(std::string_view name);
  const Game2DBoard* FindBoard(std::string_view name) const;
  std::vector<std::string> BoardNames() const;
  std::size_t BoardCount() const { return m_boards.size(); }
  bool IsBoardProtected(std::string_view name) const;

  /// An existing list is emptied, except in protect mode.
  bool CreateList(std::string_view name, std::string* error);
  bool RemoveList(std::string_view name);
  Game2DList* FindList(std::string_view name);
  const Game2DList* FindList(std::string_view name) const;
  std::vector<std::string> ListNames() const;
  std::size_t ListCount() const { return m_lists.size(); }
  bool IsListProtected(std::string_view name) const;

  /// While a saved game's stage is rebuilt, the boards and lists that exist
  /// at switch-on keep their contents against the stage script, and a
  /// restored random stream against seeding. Switching again releases them.
  void SetProtectMode(bool on);
  bool ProtectMode() const { return m_protectMode; }
  /// Standard PCG32 seeding on the store's sequence.
  void SeedRandom(std::uint64_t seed);
  Pcg32Stream& Random() { return m_random; }
  const Pcg32Stream& Random() const { return m_random; }
  /// Empty, with the initial random stream and protect mode off.
  void Reset();
  /// The cells the last line search or flood of a script found, as a cell
  /// list text; not saved and not reset with the store.
  std::string& LastCellsText() { return m_lastCells; }

  WriteResult SetBoardCells(std::string_view name, std::uint64_t expectedStamp, std::int32_t width,
                            std::int32_t height, const std::int32_t* cells, std::size_t count, std::uint64_t* stamp);
  WriteResult SetListItems(std::string_view name, std::uint64_t expectedStamp, std::vector<std::string> items,
                           std::uint64_t* stamp);

  /// The save block: false with an empty output for a store at its initial
  /// state. A stream moved from its initial value is saved even without
  /// boards or lists, so a seeded stream survives the save.
  bool WriteBlock(std::vector<std::uint8_t>* out) const;
  /// All or nothing: true after taking the block's content; false with a
  /// message after resetting the store.
  bool ReadBlock(const std::uint8_t* data, std::size_t length, std::string* error);

 private:
  friend std::uint64_t NextGame2DStamp();

  std::map<std::string, Game2DBoard, std::less<>> m_boards;
  std::map<std::string, Game2DList, std::less<>> m_lists;
  Pcg32Stream m_random{kRandomState, kRandomIncrement};
  bool m_protectMode = false;
  bool m_seedProtected = false;
  std::vector<std::string> m_protectedBoards;  ///< sorted
  std::vector<std::string> m_protectedLists;   ///< sorted
  std::string m_lastCells;
  std::atomic<std::uint64_t> m_lastStamp{0};   ///< used on the process's store only
};

/// Save hooks of the visual state: the GRD1 payload (written with every
/// save, whatever the save policy), its reading (a save without the chunk,
/// or with an empty one, empties the store without a line) and the reset
/// when all 2D state is cleared.
bool WriteGrd1Block(bool enabled, std::vector<std::uint8_t>* out);
void ReadGrd1Block(bool enabled, const std::uint8_t* payload, std::size_t length);
void ResetBoardStore(bool enabled);

}  // namespace torvex::game2d
