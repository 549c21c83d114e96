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
    {"Grid", "create", &GridCreate},       {"Grid", "remove", &GridRemove},
    {"Grid", "has", &GridHas},             {"Grid", "width", &GridWidth},
    {"Grid", "height", &GridHeight},       {"Grid", "get", &GridGet},
    {"Grid", "set", &GridSet},             {"Grid", "fill", &GridFill},
    {"Grid", "randomFill", &GridRandomFill}, {"Grid", "count", &GridCount},
    {"Grid", "findLines", &GridFindLines}, {"Grid", "removeLines", &GridRemoveLines},
    {"Grid", "lastCells", &GridLastCells}, {"Grid", "collapse", &GridCollapse},
    {"Grid", "rotate", &GridRotate},       {"Grid", "flood", &GridFlood},
    {"Grid", "swap", &GridSwap},           {"Grid", "toText", &GridToText},
    {"Grid", "fromText", &GridFromText},   {"Grid", "setSeed", &BoardSetSeed},
    {"List", "create", &ListCreate},       {"List", "remove", &ListRemove},
    {"List", "has", &ListHas},             {"List", "size", &ListSize},
    {"List", "at", &ListAt},               {"List", "set", &ListSet},
    {"List", "push", &ListPush},           {"List", "pop", &ListPop},
    {"List", "insert", &ListInsert},       {"List", "removeAt", &ListRemoveAt},
    {"List", "indexOf", &ListIndexOf},     {"List", "shuffle", &ListShuffle},
    {"List", "move", &ListMove},           {"List", "clear", &ListClear},
    {"List", "toText", &ListToText},       {"List", "fromText", &ListFromText},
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
