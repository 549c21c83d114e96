#include "runtime/game2d/host/genre_host_glue.h"

#include <cstdio>

#include "runtime/game2d/game2d_debug_shapes.h"
#include "runtime/game2d/host/game2d_host_impl.h"

namespace torvex {
namespace {

constexpr std::uint32_t kGlueGridColour = 0xFFFFFF;
constexpr float kGlueGridOpacity = 0.25f;
// Beyond this many units the names would cover the board.
constexpr std::size_t kGlueMaxNamedUnits = 64;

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
  error->clear();
  IGame2DRpgModeHost* rpg = Game2DHost::Instance().RpgHost();
  if (kind < 1 || kind > 4) {
    *error = "知らない場面です（" + std::to_string(kind) + "）";
    return false;
  }
  if (rpg == nullptr) {
    *error = "RPG のモードがありません";
    return false;
  }
  switch (kind) {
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

bool RpgEnsureDatabase(const std::string& name) {
  IGame2DRpgModeHost* rpg = Game2DHost::Instance().RpgHost();
  return rpg != nullptr && rpg->EnsureDatabase(name);
}

std::int32_t TacticsTurn() {
  const IGame2DTacticsModeHost* tactics = Game2DHost::Instance().TacticsHost();
  return tactics != nullptr ? tactics->DescribeBoard().turn : 0;
}

std::int32_t TacticsSide() {
  const IGame2DTacticsModeHost* tactics = Game2DHost::Instance().TacticsHost();
  return tactics != nullptr ? tactics->DescribeBoard().side : 0;
}

float DebugCamera::ScreenX(float world_x) const { return (world_x - x - halfWidth) * Zoom() + halfWidth + offsetX; }
float DebugCamera::ScreenY(float world_y) const {
  return (world_y - y - halfHeight) * Zoom() + halfHeight + offsetY;
}

void DrawTileGridOverlay(const DebugCamera& camera, IGame2DDebugShapeSink& sink, std::int32_t columns,
                         std::int32_t rows, float cell_width, float cell_height) {
  if (columns <= 0 || rows <= 0 || !(cell_width > 0) || !(cell_height > 0)) return;
  const float left = camera.ScreenX(0), top = camera.ScreenY(0);
  const float width = static_cast<float>(columns) * cell_width * camera.Zoom();
  const float height = static_cast<float>(rows) * cell_height * camera.Zoom();
  for (std::int32_t c = 0; c <= columns; ++c) {
    sink.FillRect(camera.ScreenX(static_cast<float>(c) * cell_width), top, 1, height, kGlueGridColour,
                  kGlueGridOpacity);
  }
  for (std::int32_t r = 0; r <= rows; ++r) {
    sink.FillRect(left, camera.ScreenY(static_cast<float>(r) * cell_height), width, 1, kGlueGridColour,
                  kGlueGridOpacity);
  }
}

void DescribeRpgForDebug(const DebugCamera& camera, IGame2DDebugShapeSink& sink, std::vector<std::string>* lines) {
  const IGame2DRpgModeHost* rpg = Game2DHost::Instance().RpgHost();
  if (rpg == nullptr) return;
  const RpgDebugField field = rpg->DescribeField();
  const auto tile_w = static_cast<float>(field.tileWidth), tile_h = static_cast<float>(field.tileHeight);
  DrawTileGridOverlay(camera, sink, field.columns, field.rows, tile_w, tile_h);
  const float box_w = tile_w * camera.Zoom(), box_h = tile_h * camera.Zoom();
  // A box one tile in size whose bottom centre is the position.
  const auto box = [&](float x, float y, std::uint32_t colour) {
    sink.RectOutline(camera.ScreenX(x) - box_w / 2, camera.ScreenY(y) - box_h, box_w, box_h, colour, 1);
  };
  std::int32_t moving = 0;
  for (const RpgDebugField::Npc& npc : field.npcs) {
    box(npc.x, npc.y, npc.moves ? 0x40D0FF : 0x909090);
    if (npc.moves) ++moving;
  }
  box(field.playerX, field.playerY, 0x40FF40);
  char line[512];
  std::snprintf(line, sizeof line, "マップ %s・主人公 %d,%d・NPC %d（動く %d）", field.map.c_str(),
                field.playerColumn, field.playerRow, static_cast<int>(field.npcs.size()), moving);
  if (lines != nullptr) lines->emplace_back(line);
}

void DescribeTacticsForDebug(const DebugCamera& camera, IGame2DDebugShapeSink& sink,
                             std::vector<std::string>* lines) {
  const IGame2DTacticsModeHost* tactics = Game2DHost::Instance().TacticsHost();
  if (tactics == nullptr) return;
  const TacticsDebugBoard board = tactics->DescribeBoard();
  const auto cell_w = static_cast<float>(board.tileWidth >= 1 ? board.tileWidth : 32);
  const auto cell_h = static_cast<float>(board.tileHeight >= 1 ? board.tileHeight : 32);
  DrawTileGridOverlay(camera, sink, board.columns, board.rows, cell_w, cell_h);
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

void ClosePuzzleAndCardsScreens(IRpgDrawContext* draw) {
  IGame2DGenreSteps* g = Game2DHost::Instance().GenreSteps();
  if (g == nullptr) return;
  g->End(Game2DGenreKind::kPuzzle, nullptr);
  g->End(Game2DGenreKind::kCards, draw);
}

bool PuzzleOrCardsBlocksSave() {
  IGame2DGenreSteps* g = Game2DHost::Instance().GenreSteps();
  return g != nullptr && (g->BlocksSave(Game2DGenreKind::kPuzzle) || g->BlocksSave(Game2DGenreKind::kCards));
}

void NotifyPuzzleAndCardsRebuilt() {
  IGame2DGenreSteps* g = Game2DHost::Instance().GenreSteps();
  if (g == nullptr) return;
  g->NotifyRebuilt(Game2DGenreKind::kPuzzle);
  g->NotifyRebuilt(Game2DGenreKind::kCards);
}

std::string Game2DHost::RunRpgScene(std::int32_t kind, const std::string& text, std::int32_t number,
                                    const std::string& second_text) {
  Impl& s = *m_impl;
  if (s.running) {
    Game2DLog("RPG の場面: 遊んでいる最中は呼べません");
    return "cancel";
  }
  if (s.active && s.mode != kGame2DRpg) {
    Game2DLog("RPG の場面: ほかのモード（シューティング・アクション）が動いているので出せません");
    return "cancel";
  }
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
  if (!StartRpgScene(kind, text, number, second_text, &error)) {
    Game2DLog("RPG の場面を出せません: " + error);
    result = "cancel";
  } else {
    const std::string word_before = s.resultWord;
    const std::int32_t code_before = s.resultCode;
    const std::vector<std::string> events_before = s.lastEvents;
    const std::string word = Run(0);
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
