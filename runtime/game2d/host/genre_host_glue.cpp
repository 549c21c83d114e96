/*
 * Passes the 2D host's calls on to the RPG, tactics and genre interfaces, draws debug overlays for
 * the first two, and runs a whole RPG scene for a caller. Host pointers are looked up again on
 * each call and not kept, so a host attached or removed between calls is noticed. RunRpgScene ties
 * the scene functions together: it opens a mode if none is active, starts the scene, calls Run,
 * then reads the result or closes the scene. Puzzle and Cards share one path for stepping and
 * ending, while save checks and rebuild notices go through a list of genres.
 */
#include "runtime/game2d/host/genre_host_glue.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "runtime/game2d/game2d_debug_shapes.h"
#include "runtime/game2d/host/game2d_host_impl.h"

namespace torvex {
namespace {

// Beyond this many units the names would cover the board.
constexpr std::size_t kGlueMaxNamedUnits = 64;

// Sides other than 0 and 1, negative ones included, share the last colour.
std::uint32_t GlueSideColour(std::int32_t side) {
  switch (side) {
    case 0: return 0x40A0FF;
    case 1: return 0xFF4040;
    default: return 0x40FF80;
  }
}

}  // namespace

const char* RpgSceneDoneEvent() { return "rpg_scene_done"; }

bool StartRpgScene(std::int32_t kind, const std::string& text, std::int32_t number,
                   const std::string& second_text, std::string* error) {
  // Clearing first keeps an earlier call's text from surviving a successful start. The pointer is
  // used unchecked, so callers must pass a real string.
  error->clear();
  IGame2DRpgModeHost* rpg = Game2DHost::Instance().RpgHost();
  // Checked before the host, so a bad kind gets its own message even when no RPG host is attached.
  if (kind < 1 || kind > 4) {
    *error = "知らない場面です（" + std::to_string(kind) + "）";
    return false;
  }
  if (rpg == nullptr) {
    *error = "RPG のモードがありません";
    return false;
  }
  switch (kind) {
    // Battle and shop can refuse and fill in the error; menu and message report success without a
    // check. Any non-zero number counts as yes, so -1 acts like 1.
    case 1: return rpg->StartBattle(text, number != 0, second_text, error);
    case 2: rpg->OpenMenu(); return true;
    case 3: return rpg->OpenShop(text, error);
    default: rpg->ShowMessage(text); return true;
  }
}

std::string RpgSceneResult() {
  const IGame2DRpgModeHost* rpg = Game2DHost::Instance().RpgHost();
  return rpg != nullptr ? rpg->SceneResult() : std::string();
}

void RpgCloseScene() {
  if (IGame2DRpgModeHost* rpg = Game2DHost::Instance().RpgHost()) rpg->CloseScene();
}

// False covers both a missing host and a database the host could not provide.
bool RpgEnsureDatabase(const std::string& name) {
  IGame2DRpgModeHost* rpg = Game2DHost::Instance().RpgHost();
  return rpg != nullptr && rpg->EnsureDatabase(name);
}

std::int32_t TacticsTurn() {
  const IGame2DTacticsModeHost* tactics = Game2DHost::Instance().TacticsHost();
  return tactics != nullptr ? tactics->DescribeBoard().turn : 0;
}

// Side 0 is also a real side with its own colour, so 0 alone does not show that no battle runs.
std::int32_t TacticsSide() {
  const IGame2DTacticsModeHost* tactics = Game2DHost::Instance().TacticsHost();
  return tactics != nullptr ? tactics->DescribeBoard().side : 0;
}

void DescribeRpgForDebug(const DebugCamera& camera, float pointer_x, float pointer_y, IGame2DDebugShapeSink& sink,
                         std::vector<std::string>* lines) {
  const IGame2DRpgModeHost* rpg = Game2DHost::Instance().RpgHost();
  if (rpg == nullptr) return;
  const RpgDebugField field = rpg->DescribeField();
  const auto tile_w = static_cast<float>(field.tileWidth), tile_h = static_cast<float>(field.tileHeight);
  // Codes are stored row by row: with 20 columns, column 3 of row 2 is entry 43. Cells past the
  // end of a short list read as 0.
  const auto code_at = [&field](std::int32_t column, std::int32_t row) -> std::uint32_t {
    const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(field.columns) +
                           static_cast<std::size_t>(column);
    return at < field.cellCodes.size() ? field.cellCodes[at] : 0;
  };
  DrawTileGridOverlay(sink, camera, pointer_x, pointer_y, tile_w, tile_h, field.columns, field.rows, code_at, lines);
  const float box_w = tile_w * camera.Zoom(), box_h = tile_h * camera.Zoom();
  // A box one tile in size whose bottom centre is the position.
  const auto box = [&](float x, float y, std::uint32_t colour) {
    // With 32-unit tiles at zoom 2 the box is 64 pixels wide and high, so a position at screen
    // 100,200 gives a box starting at 68,136.
    sink.RectOutline(camera.ScreenX(x) - box_w / 2, camera.ScreenY(y) - box_h, box_w, box_h, colour, 1);
  };
  std::int32_t moving = 0;
  for (const RpgDebugField::Npc& npc : field.npcs) {
    box(npc.x, npc.y, npc.moves ? 0x40D0FF : 0x909090);
    if (npc.moves) ++moving;
  }
  box(field.playerX, field.playerY, 0x40FF40);
  char line[512];
  // snprintf stops at the buffer's size, so a long map name shortens the line and does not overrun
  // it.
  std::snprintf(line, sizeof line, "マップ %s・主人公 %d,%d・NPC %d（動く %d）", field.map.c_str(),
                field.playerColumn, field.playerRow, static_cast<int>(field.npcs.size()), moving);
  if (lines != nullptr) lines->emplace_back(line);
}

void DescribeTacticsForDebug(const DebugCamera& camera, float pointer_x, float pointer_y,
                             IGame2DDebugShapeSink& sink, std::vector<std::string>* lines) {
  const IGame2DTacticsModeHost* tactics = Game2DHost::Instance().TacticsHost();
  if (tactics == nullptr) return;
  const TacticsDebugBoard board = tactics->DescribeBoard();
  // A tile size below 1 falls back to 32, so the cells keep an area to draw.
  const auto cell_w = static_cast<float>(board.tileWidth >= 1 ? board.tileWidth : 32);
  const auto cell_h = static_cast<float>(board.tileHeight >= 1 ? board.tileHeight : 32);
  DrawTileGridOverlay(sink, camera, pointer_x, pointer_y, cell_w, cell_h, board.columns, board.rows, nullptr, lines);
  // Counted in a pass of its own, because the choice to show names must be made before the first
  // box: 64 units all get names, 65 get none.
  std::size_t on_board = 0;
  for (const TacticsDebugBoard::Unit& unit : board.units) {
    if (unit.onBoard) ++on_board;
  }
  const bool named = on_board <= kGlueMaxNamedUnits;
  std::int32_t boxes = 0;
  for (const TacticsDebugBoard::Unit& unit : board.units) {
    if (!unit.onBoard) continue;
    const float left = camera.ScreenX(static_cast<float>(unit.column) * cell_w);
    const float top = camera.ScreenY(static_cast<float>(unit.row) * cell_h);
    const std::uint32_t colour = GlueSideColour(unit.side);
    // Inset by one pixel on each side so that boxes of neighbouring units do not touch: a 32-pixel
    // cell gets a 30-pixel box.
    sink.RectOutline(left + 1, top + 1, cell_w * camera.Zoom() - 2, cell_h * camera.Zoom() - 2, colour, 1);
    if (named) sink.Text(left + 2, top + cell_h * camera.Zoom() - 12, unit.id.c_str(), colour);
    ++boxes;
  }
  char line[256];
  std::snprintf(line, sizeof line, "盤 %dx%d・ユニット %d・ターン %d・陣営 %d", board.columns, board.rows, boxes,
                board.turn, board.side);
  if (lines != nullptr) lines->emplace_back(line);
}

bool PuzzleOrCardsActive() {
  IGame2DGenreSteps* g = Game2DHost::Instance().GenreSteps();
  return g != nullptr && (g->IsActive(Game2DGenreKind::kPuzzle) || g->IsActive(Game2DGenreKind::kCards));
}

void EndPuzzleAndCards() { ClosePuzzleAndCardsScreens(nullptr); }

void StepPuzzleAndCards(IGame2DGenreSteps& genres, float dt, const Game2DInputFrame& frame,
                        std::vector<Game2DWorldEvent>* events, FrameProfiler& profiler) {
  // Done before anything is collected, so "view~" events that the genres add during this step stay
  // in the list.
  std::erase_if(*events, [](const Game2DWorldEvent& event) { return event.name == "view~"; });
  // Each of the genres' calls empties the list it fills, so each fills a
  // list of its own and the step's list takes what it holds.
  std::vector<Game2DWorldEvent> own;
  const auto take = [&] {
    events->insert(events->end(), own.begin(), own.end());
    own.clear();
  };
  genres.CollectEvents(Game2DGenreKind::kPuzzle, dt, &own);
  take();
  genres.CollectEvents(Game2DGenreKind::kCards, dt, &own);
  take();
  Game2DGenreStepArgs step;
  step.dt = dt;
  step.frame = &frame;
  // Both Step calls fill this same list, so it has to be emptied into the caller's after each
  // pass.
  step.events = &own;
  for (const auto& [genre, column] : {std::pair{Game2DGenreKind::kPuzzle, kProfilePuzzle},
                                      std::pair{Game2DGenreKind::kCards, kProfileCards}}) {
    // Only Step is timed; the event collection above is not part of either column.
    const auto start = std::chrono::steady_clock::now();
    genres.Step(genre, step);
    profiler.Add(column, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    take();
  }
}

void ClosePuzzleAndCardsScreens(IRpgDrawContext* draw) {
  IGame2DGenreSteps* g = Game2DHost::Instance().GenreSteps();
  if (g == nullptr) return;
  // Puzzle is ended without a draw context whatever the caller passed.
  g->End(Game2DGenreKind::kPuzzle, nullptr);
  g->End(Game2DGenreKind::kCards, draw);
}

namespace {

// The order matters to NotifyGenresRebuilt. A genre missing here would neither be asked before a
// save nor be told of a rebuild.
constexpr Game2DGenreKind kGenresPuzzleAndCardsFirst[] = {
    Game2DGenreKind::kPuzzle,  Game2DGenreKind::kCards,   Game2DGenreKind::kIdle,    Game2DGenreKind::kExplore,
    Game2DGenreKind::kRhythm,  Game2DGenreKind::kDungeon, Game2DGenreKind::kDefense, Game2DGenreKind::kPhysics2D};

}  // namespace

bool AnyGenreBlocksSave() {
  IGame2DGenreSteps* g = Game2DHost::Instance().GenreSteps();
  if (g == nullptr) return false;
  for (const Game2DGenreKind genre : kGenresPuzzleAndCardsFirst) {
    if (g->BlocksSave(genre)) return true;
  }
  return false;
}

void NotifyGenresRebuilt() {
  IGame2DGenreSteps* g = Game2DHost::Instance().GenreSteps();
  if (g == nullptr) return;
  for (const Game2DGenreKind genre : kGenresPuzzleAndCardsFirst) g->NotifyRebuilt(genre);
}

// Returns the scene's own result, "cancel" when it could not start or was broken off, or
// "devicelost". An RPG mode that is already active is reused and left open.
std::string Game2DHost::RunRpgScene(std::int32_t kind, const std::string& text, std::int32_t number,
                                    const std::string& second_text) {
  Impl& s = *m_impl;
  // The scene needs Run for itself, so a call from inside a running game is turned away before any
  // state changes.
  if (s.running) {
    Game2DLog("RPG の場面: 遊んでいる最中は呼べません");
    return "cancel";
  }
  if (s.active && s.mode != kGame2DRpg) {
    Game2DLog("RPG の場面: ほかのモード（シューティング・アクション）が動いているので出せません");
    return "cancel";
  }
  // Noted before BeginMode, because the End at the bottom may close only a mode that was opened
  // here.
  const bool own_game = !s.active;
  if (own_game) {
    if (!BeginMode(game2d_host::kDefaultGameWidth, game2d_host::kDefaultGameHeight, game2d_host::kDefaultStepRate,
                   kGame2DRpg)) {
      return "cancel";
    }
    SetLagMode(1);
    Attach(5);
  }
  RpgEnsureDatabase("");
  std::string result;
  std::string error;
  // A failed start does not return at once; it falls through so that a mode opened above is still
  // ended.
  if (!StartRpgScene(kind, text, number, second_text, &error)) {
    Game2DLog("RPG の場面を出せません: " + error);
    result = "cancel";
  } else {
    // Copies of the game's last outcome, put back after Run so that the scene's word, code and
    // events do not replace them for later readers.
    const std::string word_before = s.resultWord;
    const std::int32_t code_before = s.resultCode;
    const std::vector<std::string> events_before = s.lastEvents;
    const std::string word = Run(0);
    // Any other word means the scene did not finish by itself, so it is closed here and not left
    // open. Only "devicelost" is passed on as it is.
    if (word == RpgSceneDoneEvent()) {
      result = RpgSceneResult();
    } else {
      RpgCloseScene();
      result = word == "devicelost" ? "devicelost" : "cancel";
    }
    s.resultWord = word_before;
    s.resultCode = code_before;
    s.lastEvents = events_before;
  }
  if (own_game) End();
  return result;
}

}  // namespace torvex
