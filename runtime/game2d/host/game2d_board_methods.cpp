// The Grid and List script objects over the board store. Every call
// succeeds: a missing board or list, a cell outside or a refused change
// answers 0, -1 or the empty text and logs one line. In protect mode the
// changing methods leave protected records as they are and answer 1.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/game2d/board_store.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_method_rows.h"

namespace torvex {
namespace {

using BoardMethodValue = Game2DScriptBinding::Value;
using BoardMethodArgs = std::vector<BoardMethodValue>;
using game2d::Game2DBoard;
using game2d::Game2DBoardStore;
using game2d::Game2DList;

Game2DBoardStore& BoardMethodStore() { return Game2DBoardStore::Instance(); }
std::string BoardMethodText(const BoardMethodArgs& args, std::size_t i) {
  return Game2DScriptBinding::ArgString(args, i, "");
}

Game2DBoard* FindBoardArg(const std::string& fullName, const BoardMethodArgs& args) {
  const std::string name = BoardMethodText(args, 0);
  Game2DBoard* board = BoardMethodStore().FindBoard(name);
  if (board == nullptr) Game2DScriptBinding::Log(fullName, "盤がありません: " + name);
  return board;
}

Game2DList* FindListArg(const std::string& fullName, const BoardMethodArgs& args, std::size_t i = 0) {
  const std::string name = BoardMethodText(args, i);
  Game2DList* list = BoardMethodStore().FindList(name);
  if (list == nullptr) Game2DScriptBinding::Log(fullName, "並びがありません: " + name);
  return list;
}

bool IsBoardArgProtected(const BoardMethodArgs& args) {
  return BoardMethodStore().IsBoardProtected(BoardMethodText(args, 0));
}
bool IsListArgProtected(const BoardMethodArgs& args, std::size_t i = 0) {
  return BoardMethodStore().IsListProtected(BoardMethodText(args, i));
}
int BoardMethodInt(const BoardMethodArgs& args, std::size_t i, int fallback = 0) {
  return Game2DScriptBinding::ArgInt(args, i, fallback);
}

// ---- Grid ----

bool GridCreate(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  std::string error;
  const bool ok = BoardMethodStore().CreateBoard(BoardMethodText(args, 0), BoardMethodInt(args, 1),
                                                 BoardMethodInt(args, 2), BoardMethodInt(args, 3), &error);
  if (!ok) Game2DScriptBinding::Log(fullName, error);
  return out.SetBool(ok);
}

bool GridRemove(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  if (IsBoardArgProtected(args)) return out.SetBool(true);
  const std::string name = BoardMethodText(args, 0);
  if (BoardMethodStore().RemoveBoard(name)) return out.SetBool(true);
  Game2DScriptBinding::Log(fullName, "盤がありません: " + name);
  return out.SetBool(false);
}

bool GridHas(const std::string&, const BoardMethodArgs& args, BoardMethodValue& out) {
  return out.SetBool(BoardMethodStore().FindBoard(BoardMethodText(args, 0)) != nullptr);
}

bool GridWidth(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  const Game2DBoard* board = FindBoardArg(fullName, args);
  return out.SetNumber(board == nullptr ? 0 : board->width);
}

bool GridHeight(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  const Game2DBoard* board = FindBoardArg(fullName, args);
  return out.SetNumber(board == nullptr ? 0 : board->height);
}

bool GridGet(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  const int fallback = BoardMethodInt(args, 3);
  const Game2DBoard* board = FindBoardArg(fullName, args);
  return out.SetNumber(board == nullptr ? fallback
                                        : board->Get(BoardMethodInt(args, 1), BoardMethodInt(args, 2), fallback));
}

bool GridSet(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  Game2DBoard* board = FindBoardArg(fullName, args);
  if (board == nullptr) return out.SetBool(false);
  if (IsBoardArgProtected(args)) return out.SetBool(true);
  if (board->Set(BoardMethodInt(args, 1), BoardMethodInt(args, 2), BoardMethodInt(args, 3))) return out.SetBool(true);
  Game2DScriptBinding::Log(fullName, "盤の外です: " + BoardMethodText(args, 1) + "," + BoardMethodText(args, 2));
  return out.SetBool(false);
}

bool GridFill(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  Game2DBoard* board = FindBoardArg(fullName, args);
  if (board != nullptr && !IsBoardArgProtected(args)) board->Fill(BoardMethodInt(args, 1));
  return out.SetBool(true);
}

bool GridRandomFill(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  Game2DBoard* board = FindBoardArg(fullName, args);
  if (board != nullptr && !IsBoardArgProtected(args)) {
    board->RandomFill(BoardMethodInt(args, 1), BoardMethodInt(args, 2), BoardMethodStore().Random());
  }
  return out.SetBool(true);
}

bool GridCount(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  const Game2DBoard* board = FindBoardArg(fullName, args);
  return out.SetNumber(board == nullptr ? 0 : static_cast<double>(board->Count(BoardMethodInt(args, 1))));
}

bool GridFindLines(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  std::string& last = BoardMethodStore().LastCellsText();
  last.clear();
  const Game2DBoard* board = FindBoardArg(fullName, args);
  if (board == nullptr) return out.SetNumber(0);
  std::vector<std::int32_t> cells;
  const std::int32_t found = board->FindLines(BoardMethodInt(args, 1), BoardMethodInt(args, 2), &cells);
  last = board->FormatCellList(cells);
  return out.SetNumber(found);
}

bool GridRemoveLines(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  std::string& last = BoardMethodStore().LastCellsText();
  last.clear();
  Game2DBoard* board = FindBoardArg(fullName, args);
  if (board == nullptr || IsBoardArgProtected(args)) return out.SetNumber(0);
  const std::int32_t empty = BoardMethodInt(args, 2);
  std::vector<std::int32_t> cells;
  const std::int32_t found = board->FindLines(BoardMethodInt(args, 1), empty, &cells);
  for (const std::int32_t index : cells) board->Set(index % board->width, index / board->width, empty);
  last = board->FormatCellList(cells);
  return out.SetNumber(found);
}

bool GridLastCells(const std::string&, const BoardMethodArgs&, BoardMethodValue& out) {
  return out.SetString(BoardMethodStore().LastCellsText());
}

bool GridCollapse(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  Game2DBoard* board = FindBoardArg(fullName, args);
  if (board == nullptr || IsBoardArgProtected(args)) return out.SetNumber(0);
  const std::string word = BoardMethodText(args, 1);
  game2d::CollapseDirection direction = game2d::CollapseDirection::kDown;
  if (!game2d::ParseCollapseDirection(word, &direction)) {
    Game2DScriptBinding::Log(fullName, "向きは down・up・left・right です: " + word);
    return out.SetNumber(0);
  }
  return out.SetNumber(board->Collapse(direction, BoardMethodInt(args, 2)));
}

bool GridRotate(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  Game2DBoard* board = FindBoardArg(fullName, args);
  if (board == nullptr) return out.SetBool(false);
  if (IsBoardArgProtected(args)) return out.SetBool(true);
  return out.SetBool(board->Rotate(Game2DScriptBinding::ArgBool(args, 1, true)));
}

bool GridFlood(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  std::string& last = BoardMethodStore().LastCellsText();
  last.clear();
  const Game2DBoard* board = FindBoardArg(fullName, args);
  if (board == nullptr) return out.SetNumber(0);
  std::vector<std::int32_t> cells;
  const std::int32_t found = board->Flood(BoardMethodInt(args, 1), BoardMethodInt(args, 2), &cells);
  last = board->FormatCellList(cells);
  return out.SetNumber(found);
}

bool GridSwap(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  Game2DBoard* board = FindBoardArg(fullName, args);
  if (board == nullptr) return out.SetBool(false);
  if (IsBoardArgProtected(args)) return out.SetBool(true);
  if (board->Swap(BoardMethodInt(args, 1), BoardMethodInt(args, 2), BoardMethodInt(args, 3), BoardMethodInt(args, 4))) {
    return out.SetBool(true);
  }
  Game2DScriptBinding::Log(fullName, "盤の外です");
  return out.SetBool(false);
}

bool GridToText(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  const Game2DBoard* board = FindBoardArg(fullName, args);
  return out.SetString(board == nullptr ? std::string() : board->ToText());
}

bool GridFromText(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  if (IsBoardArgProtected(args)) return out.SetBool(true);
  Game2DBoard parsed;
  std::string error;
  if (!game2d::ParseBoardText(BoardMethodText(args, 1), &parsed, &error) ||
      !BoardMethodStore().CreateBoard(BoardMethodText(args, 0), parsed.width, parsed.height, 0, &error)) {
    Game2DScriptBinding::Log(fullName, error);
    return out.SetBool(false);
  }
  BoardMethodStore().FindBoard(BoardMethodText(args, 0))->SetCells(parsed.width, parsed.height, parsed.cells);
  return out.SetBool(true);
}

// Grid.setSeed and List.setSeed: the absolute value, truncated, saturating;
// not finite seeds with 0.
bool BoardSetSeed(const std::string&, const BoardMethodArgs& args, BoardMethodValue& out) {
  const double number = std::fabs(Game2DScriptBinding::ArgNumber(args, 0, 0));
  std::uint64_t seed = 0;
  if (std::isfinite(number)) {
    seed = number >= 18446744073709551616.0 ? std::numeric_limits<std::uint64_t>::max()
                                            : static_cast<std::uint64_t>(number);
  }
  BoardMethodStore().SeedRandom(seed);
  return out.SetBool(true);
}

// ---- List ----

bool ListCreate(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  std::string error;
  const bool ok = BoardMethodStore().CreateList(BoardMethodText(args, 0), &error);
  if (!ok) Game2DScriptBinding::Log(fullName, error);
  return out.SetBool(ok);
}

bool ListRemove(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  if (IsListArgProtected(args)) return out.SetBool(true);
  const std::string name = BoardMethodText(args, 0);
  if (BoardMethodStore().RemoveList(name)) return out.SetBool(true);
  Game2DScriptBinding::Log(fullName, "並びがありません: " + name);
  return out.SetBool(false);
}

bool ListHas(const std::string&, const BoardMethodArgs& args, BoardMethodValue& out) {
  return out.SetBool(BoardMethodStore().FindList(BoardMethodText(args, 0)) != nullptr);
}

bool ListSize(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  const Game2DList* list = FindListArg(fullName, args);
  return out.SetNumber(list == nullptr ? 0 : static_cast<double>(list->elements.size()));
}

bool ListAt(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  const Game2DList* list = FindListArg(fullName, args);
  return out.SetString(list == nullptr ? std::string() : list->At(BoardMethodInt(args, 1)));
}

// A change of one list: missing false, protected true, refused logged.
template <typename Change>
bool ListChange(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out, const char* refused,
                Change change) {
  Game2DList* list = FindListArg(fullName, args);
  if (list == nullptr) return out.SetBool(false);
  if (IsListArgProtected(args)) return out.SetBool(true);
  if (change(*list)) return out.SetBool(true);
  Game2DScriptBinding::Log(fullName, refused);
  return out.SetBool(false);
}

bool ListSet(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  return ListChange(fullName, args, out, "位置が外か、要素に使えない文字です（64 バイトまで・\",\" と改行なし）",
                    [&](Game2DList& list) { return list.Set(BoardMethodInt(args, 1), BoardMethodText(args, 2)); });
}

bool ListPush(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  return ListChange(fullName, args, out, "要素に使えない文字か、並びがいっぱいです（4096 個まで）",
                    [&](Game2DList& list) { return list.Push(BoardMethodText(args, 1)); });
}

bool ListPop(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  Game2DList* list = FindListArg(fullName, args);
  if (list == nullptr) return out.SetString(std::string());
  return out.SetString(IsListArgProtected(args) ? list->At(-1) : list->Pop());
}

bool ListInsert(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  return ListChange(fullName, args, out, "位置が外か、要素に使えない文字か、並びがいっぱいです",
                    [&](Game2DList& list) { return list.Insert(BoardMethodInt(args, 1), BoardMethodText(args, 2)); });
}

bool ListRemoveAt(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  const std::string refused = "位置が外です: " + BoardMethodText(args, 1);
  return ListChange(fullName, args, out, refused.c_str(),
                    [&](Game2DList& list) { return list.RemoveAt(BoardMethodInt(args, 1)); });
}

bool ListIndexOf(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  const Game2DList* list = FindListArg(fullName, args);
  return out.SetNumber(list == nullptr ? -1 : list->IndexOf(BoardMethodText(args, 1)));
}

bool ListShuffle(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  Game2DList* list = FindListArg(fullName, args);
  if (list != nullptr && !IsListArgProtected(args)) list->Shuffle(BoardMethodStore().Random());
  return out.SetBool(true);
}

bool ListMove(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  Game2DList* from = FindListArg(fullName, args, 0);
  Game2DList* to = FindListArg(fullName, args, 1);
  if (from == nullptr || to == nullptr || IsListArgProtected(args, 0) || IsListArgProtected(args, 1)) {
    return out.SetNumber(0);
  }
  return out.SetNumber(from->MoveElements(*to, BoardMethodInt(args, 2, 1), BoardMethodInt(args, 3, -1)));
}

bool ListClear(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  Game2DList* list = FindListArg(fullName, args);
  if (list != nullptr && !IsListArgProtected(args)) list->Clear();
  return out.SetBool(true);
}

bool ListToText(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  const Game2DList* list = FindListArg(fullName, args);
  return out.SetString(list == nullptr ? std::string() : list->ToText());
}

bool ListFromText(const std::string& fullName, const BoardMethodArgs& args, BoardMethodValue& out) {
  if (IsListArgProtected(args)) return out.SetBool(true);
  Game2DList parsed;
  std::string error;
  if (!game2d::ParseListText(BoardMethodText(args, 1), &parsed, &error) ||
      !BoardMethodStore().CreateList(BoardMethodText(args, 0), &error)) {
    Game2DScriptBinding::Log(fullName, error);
    return out.SetBool(false);
  }
  BoardMethodStore().FindList(BoardMethodText(args, 0))->Assign(std::move(parsed.elements));
  return out.SetBool(true);
}

struct GridListMethodRow {
  const char* object;
  const char* method;
  Game2DScriptBinding::Handler handler;
};

constexpr GridListMethodRow kGridListMethodTable[] = {
    // args: name: text, width: int = 0, height: int = 0, fill: int = 0; answer: 1 or 0; does: makes a board of
    //   whole numbers (a name of 1 to 32 letters, digits or "_"); a failure is logged
    {"Grid", "create", &GridCreate},
    // args: name: text; answer: 1 or 0; does: removes the board; 0 and a log when there is none
    {"Grid", "remove", &GridRemove},
    // args: name: text; answer: 1 or 0; does: whether the board exists
    {"Grid", "has", &GridHas},
    // args: name: text; answer: number; does: the board's width, 0 without it
    {"Grid", "width", &GridWidth},
    // args: name: text; answer: number; does: the board's height, 0 without it
    {"Grid", "height", &GridHeight},
    // args: name: text, x: int = 0, y: int = 0, default: int = 0; answer: number; does: the cell (row 0 at the top),
    //   the default outside the board or without it
    {"Grid", "get", &GridGet},
    // args: name: text, x: int = 0, y: int = 0, value: int = 0; answer: 1 or 0; does: sets the cell; 0 and a log
    //   outside the board
    {"Grid", "set", &GridSet},
    // args: name: text, value: int = 0; answer: 1; does: sets every cell to the value
    {"Grid", "fill", &GridFill},
    // args: name: text, a: int = 0, b: int = 0; answer: 1; does: sets every cell to a random number from a to b
    {"Grid", "randomFill", &GridRandomFill},
    // args: name: text, value: int = 0; answer: number; does: how many cells hold the value
    {"Grid", "count", &GridCount},
    // args: name: text, minLength: int = 0, empty: int = 0; answer: number; does: finds the cells in rows or
    //   columns of at least minLength equal cells (not the empty value); how many (lastCells lists them)
    {"Grid", "findLines", &GridFindLines},
    // args: name: text, minLength: int = 0, empty: int = 0; answer: number; does: the same, and sets those cells to
    //   the empty value
    {"Grid", "removeLines", &GridRemoveLines},
    // args: none; answer: text; does: the cells the last findLines, removeLines or flood found ("x,y x,y ...")
    {"Grid", "lastCells", &GridLastCells},
    // args: name: text, direction: text = "down", empty: int = 0; answer: number; does: slides the cells that are
    //   not empty toward "down", "up", "left" or "right"; how many moved
    {"Grid", "collapse", &GridCollapse},
    // args: name: text, clockwise: bool = true; answer: 1 or 0; does: turns the board a quarter
    {"Grid", "rotate", &GridRotate},
    // args: name: text, x: int = 0, y: int = 0; answer: number; does: finds the region of equal cells joined to the
    //   cell side by side; its size (lastCells lists it)
    {"Grid", "flood", &GridFlood},
    // args: name: text, x1: int = 0, y1: int = 0, x2: int = 0, y2: int = 0; answer: 1 or 0; does: swaps two cells;
    //   0 and a log outside the board
    {"Grid", "swap", &GridSwap},
    // args: name: text; answer: text; does: the board as text: rows parted by "/", cells by ","
    {"Grid", "toText", &GridToText},
    // args: name: text, text: text = ""; answer: 1 or 0; does: makes the board from such a text (rows of numbers
    //   or of one character a cell); a failure is logged
    {"Grid", "fromText", &GridFromText},
    // args: seed: int = 0; answer: 1; does: seeds the random numbers of randomFill and List.shuffle
    {"Grid", "setSeed", &BoardSetSeed},
    // args: name: text; answer: 1 or 0; does: makes an empty list of texts (an existing one is emptied); a failure
    //   is logged
    {"List", "create", &ListCreate},
    // args: name: text; answer: 1 or 0; does: removes the list; 0 and a log when there is none
    {"List", "remove", &ListRemove},
    // args: name: text; answer: 1 or 0; does: whether the list exists
    {"List", "has", &ListHas},
    // args: name: text; answer: number; does: how many elements the list has, 0 without it
    {"List", "size", &ListSize},
    // args: name: text, index: int = 0; answer: text; does: the element at the index, empty when none
    {"List", "at", &ListAt},
    // args: name: text, index: int = 0, value: text = ""; answer: 1 or 0; does: replaces the element; an element is
    //   at most 64 bytes without a comma or line break
    {"List", "set", &ListSet},
    // args: name: text, value: text = ""; answer: 1 or 0; does: adds the element at the end (4096 at most)
    {"List", "push", &ListPush},
    // args: name: text; answer: text; does: takes the last element off and gives it
    {"List", "pop", &ListPop},
    // args: name: text, index: int = 0, value: text = ""; answer: 1 or 0; does: puts the element in before the
    //   index
    {"List", "insert", &ListInsert},
    // args: name: text, index: int = 0; answer: 1 or 0; does: takes out the element at the index; 0 and a log out
    //   of range
    {"List", "removeAt", &ListRemoveAt},
    // args: name: text, value: text = ""; answer: number; does: the index of the first such element, -1 when none
    {"List", "indexOf", &ListIndexOf},
    // args: name: text; answer: 1; does: puts the elements in a random order
    {"List", "shuffle", &ListShuffle},
    // args: from: text, to: text, count: int = 1, position: int = -1; answer: number; does: moves the first count
    //   elements of one list into the other before the position (-1: at the end); how many moved
    {"List", "move", &ListMove},
    // args: name: text; answer: 1; does: empties the list
    {"List", "clear", &ListClear},
    // args: name: text; answer: text; does: the elements parted by commas
    {"List", "toText", &ListToText},
    // args: name: text, text: text = ""; answer: 1 or 0; does: makes the list from the elements parted by commas
    {"List", "fromText", &ListFromText},
    // args: seed: int = 0; answer: 1; does: the same as Grid.setSeed
    {"List", "setSeed", &BoardSetSeed},
};
static_assert(std::size(kGridListMethodTable) == 37);

}  // namespace

void RegisterGridListMethods(Game2DScriptBinding::Registry& registry) {
  for (const GridListMethodRow& row : kGridListMethodTable) {
    registry.Insert(std::string(row.object) + "." + row.method, row.handler);
  }
}

}  // namespace torvex
