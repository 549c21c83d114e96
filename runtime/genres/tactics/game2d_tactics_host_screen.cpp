// The battle screen plugged into the tactics host: the panels answer the
// frame step's seam, the player's select phase, command menu and target
// choice read the frame's input, and the frame's picture is drawn through
// the screen's camera and draw context.
#include <algorithm>

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/input/action_state.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/tactics/game2d_tactics_host_impl.h"
#include "runtime/genres/tactics/tactics_command_menu.h"

namespace torvex::game2d {
namespace {

// The design area the raw pointer comes in, already divided by the 2D
// host's pixel scale.
constexpr float kTacScreenDesignWidth = 1280.0f, kTacScreenDesignHeight = 720.0f;
// Seconds the phase banner and the result stay up.
constexpr float kTacScreenBannerSeconds = 1.2f, kTacScreenResultSeconds = 2.0f;

// Passes the host's calls on to the battle screen. It holds a plain pointer and does not own the
// screen, so the screen made beside it in InstallScreen must live as long as this object is used.
class TacticsHostScreen final : public ITacticsHostUi {
 public:
  explicit TacticsHostScreen(tac::TacticsBattleScreen* screen) : m_screen(screen) {}
  bool BannerBusy() const override { return !m_screen->ui.log.IsIdle(); }
  void Animate(float dt) override { m_screen->ui.Animate(m_screen->nav, dt); }
  void ShowPhase(std::int32_t turn, std::int32_t side) override {
    m_screen->ui.log.ShowPhase(turn, side, kTacScreenBannerSeconds);
  }
  void ShowLog(const tac::TacticsCombatEvents& log) override { m_screen->ui.log.AddEvents(log.entries); }
  void ShowResult(bool victory) override { m_screen->ui.log.ShowResult(victory, {}, kTacScreenResultSeconds); }
  void CloseAll() override { m_screen->CloseAll(); }
  void ResetPanels() override { m_screen->ResetPanels(); }
  // The call carries no time of its own, so it uses the step that ScreenFrame stored through
  // SetFrameTime. Without that earlier call the menu would run on the previous frame's time.
  std::int32_t MenuInput() override { return m_screen->CommandInput(m_dt); }
  bool SetParam(const std::string& name, const std::string& value) override { return m_screen->ui.SetParam(name, value); }
  void SetWindowSkin(const std::string& image, std::int32_t slice) override {
    m_screen->ui.SetWindowSkin(image, slice);
  }
  // Out-of-range speeds are pulled to the nearest end: 5 becomes 2 and -1 becomes 0.
  void SetSpeed(std::int32_t speed) override { m_screen->ui.log.speed = std::clamp(speed, 0, 2); }
  void SetModel(IRpgUiModel* model) override { m_screen->ui.SetModel(model); }
  void SetFrameTime(float dt) { m_dt = dt; }

 private:
  tac::TacticsBattleScreen* m_screen;
  float m_dt = 0.0f;
};

}  // namespace

// The screen is made first because the adapter takes its address. The battle speed and menu items
// are handed over from the host's own fields, so values set before the screen existed are not
// lost.
void Game2DTacticsHost::Impl::InstallScreen() {
  screen = std::make_unique<tac::TacticsBattleScreen>();
  ui = std::make_unique<TacticsHostScreen>(screen.get());
  screen->keys = &Game2DHost::Instance().KeyConfig();
  ui->SetSpeed(battleSpeed);
  screen->draw_place = services != nullptr ? services->UiDrawServices() : nullptr;
  screen->SetBoard(&board, map.tileWidth, map.tileHeight);
  screen->select.menu_items = menuItems;
  // The log's lines name units, skills and items by their display names.
  screen->ui.log.name_mapper = [this](const std::string& id) { return ActionDisplayName(id); };
  ui->SetModel(uiModel.get());
}

// Gathers pointers to the host's own members and a callback that captures this, so the result must
// not outlive the host. Callers here build a new one for each use.
tac::TacticsActionSources Game2DTacticsHost::Impl::ActionSources() const {
  tac::TacticsActionSources sources;
  sources.board = &board;
  sources.database = &db;
  sources.party = genreSet != nullptr ? &rpg::RpgState::Instance() : nullptr;
  sources.may_talk = [this](std::int32_t a, std::int32_t b) {
    // The board reference takes a non-const pointer while this method is const, hence the cast.
    const tac::TacticsBoardRef ref(const_cast<tac::TacticsBoard2D*>(&board));
    return rules.CanTalk(ref, battleState, a, b);
  };
  return sources;
}

tac::TacticsPreviewSources Game2DTacticsHost::Impl::PreviewSources() {
  tac::TacticsPreviewSources sources;
  sources.board = &board;
  sources.combat = combat.get();
  sources.rules = &rules;
  // The unit number indexes the board's list directly, so it must be a valid index; -1 for no unit
  // may not reach this callback.
  sources.display_name = [this](std::int32_t unit) {
    return UnitDisplayName(board.Units()[static_cast<std::size_t>(unit)].name);
  };
  return sources;
}

void Game2DTacticsHost::Impl::ScreenFrame(const Game2DActionState& actions, const Game2DRawInput& input, float dt) {
  if (screen == nullptr) return;
  screen->camera.view_width = static_cast<float>(viewWidth);
  screen->camera.view_height = static_cast<float>(viewHeight);
  // The cast holds because InstallScreen makes ui a TacticsHostScreen together with the screen,
  // whose presence was checked above.
  static_cast<TacticsHostScreen*>(ui.get())->SetFrameTime(dt);
  // The pointer in the pixels of the battle's screen.
  Game2DRawInput raw = input;
  // The factor undoes the pixel scale already divided out of the pointer. With a view 320 wide at
  // scale 2, raw x runs to 640 and sx is 640 / 1280 = 0.5, so the right edge lands on 320. The
  // scale is the one the last DrawFrame stored.
  const float sx = static_cast<float>(viewWidth * std::max(pixelScale, 1)) / kTacScreenDesignWidth;
  const float sy = static_cast<float>(viewHeight * std::max(pixelScale, 1)) / kTacScreenDesignHeight;
  raw.mouseX *= sx;
  raw.mouseY *= sy;
  for (Game2DTouch& finger : raw.fingers) {
    finger.x *= sx;
    finger.y *= sy;
  }
  // The last argument is true only in the select phase with the player's side not on auto.
  screen->ReadInput(actions, raw, dt, phase == kTacSelect && (autoFlags & kTacAutoPlayer) == 0);
}

// The host and the screen each keep a cursor, so both are set here; SelectStep and TargetStep copy
// the other way, from screen to host.
void Game2DTacticsHost::Impl::PlaceScreenCursor(std::int32_t x, std::int32_t y) {
  cursor.SetCell(x, y);
  if (screen != nullptr) screen->SetCursor(x, y);
}

// Runs one frame of the player's free selection and returns its word for the caller. Ending the
// turn wins over a walk: when both are reported, the walk is dropped and the word is empty.
std::string Game2DTacticsHost::Impl::SelectStep(float dt, std::vector<std::string>* events) {
  if (screen == nullptr) return {};
  tac::TacticsSelection& select = screen->select;
  select.describe_unit = [this](std::int32_t unit, tac::TacticsUnitInfo* info) { return DescribeUnit(unit, info); };
  select.save_allowed = CanSaveNow();
  const tac::TacticsSelectOutcome outcome = select.Step(screen->board_input, screen->nav, dt, &screen->dc);
  cursor.SetCell(screen->ui.cursor.X(), screen->ui.cursor.Y());
  if (outcome.end_turn) {
    EndTurn(events);
    return {};
  }
  if (outcome.walk_unit >= 0) {
    const tac::BoardUnit& unit = board.Units()[static_cast<std::size_t>(outcome.walk_unit)];
    selectedUnit = outcome.walk_unit;
    // The starting cell is noted before the walk begins, while the unit's position is still the
    // one it leaves from.
    originCol = unit.x;
    originRow = unit.y;
    StartMoveAnimation(outcome.walk_unit, outcome.walk_path, false);
  }
  return outcome.word;
}

void Game2DTacticsHost::Impl::OpenCommandMenu() {
  if (screen == nullptr || actingUnit < 0) return;
  screen->OpenCommands(tac::TacticsUnitCommands(ActionSources(), actingUnit));
}

// The aim is filled in even when there is no screen or no target; only the pointer memory and the
// preview are skipped then. TargetStep later works on this same aim.
void Game2DTacticsHost::Impl::ShowTargeting(std::vector<std::int32_t> cells) {
  aim = tac::TacticsAim{};
  aim.actor = actingUnit;
  aim.targets = targets;
  aim.target_index = targetIndex;
  aim.action = pendingAction;
  aim.on_allies = actionOnAllies;
  aim.is_item = actionIsItem;
  aim.range_cells = std::move(cells);
  if (screen == nullptr || targets.empty()) return;
  // The pointer picks a target only once it moves from where it is now.
  screen->target_pointer.Remember(screen->buttons.pointer.x, screen->buttons.pointer.y);
  tac::UpdateTacticsTargetPreview(PreviewSources(), ActionSources(), aim, &screen->ui);
}

void Game2DTacticsHost::Impl::TargetStep(std::vector<std::string>* events) {
  if (screen == nullptr) return;
  const std::int32_t choice = screen->TargetInput(&aim, PreviewSources(), ActionSources());
  cursor.SetCell(screen->ui.cursor.X(), screen->ui.cursor.Y());
  if (choice == tac::kTacTargetConfirm) {
    // TargetInput may move the index inside aim, and the host's own index follows only on confirm.
    // It must be copied before ExecuteAction, or the action would run with the index from when
    // targeting began.
    targetIndex = aim.target_index;
    ExecuteAction(events);
  } else if (choice == tac::kTacTargetCancel) {
    phase = kTacOpenMenu;
  }
}

// The phase changes even when the list cannot be opened. Otherwise the host's entries are turned
// into the screen's, and the window opens with the unit's current and maximum MP.
void Game2DTacticsHost::Impl::OpenActionList(std::int32_t kind) {
  phase = kTacActionList;
  if (screen == nullptr || actingUnit < 0) return;
  std::vector<tac::TacticsPickEntry> entries;
  for (TacPickEntry& built : BuildActionList(kind)) {
    tac::TacticsPickEntry entry;
    entry.id = std::move(built.id);
    entry.name = std::move(built.name);
    entry.description = std::move(built.description);
    entry.icon = std::move(built.icon);
    entry.mp_cost = built.cost;
    entry.count = built.count;
    entry.range_min = built.rangeMin;
    entry.range_max = built.rangeMax;
    entry.support = built.onAllies;
    entry.usable = built.enabled;
    entry.reason = std::move(built.reason);
    entries.push_back(std::move(entry));
  }
  const tac::BoardUnit& unit = board.Units()[static_cast<std::size_t>(actingUnit)];
  tac::TacFighter fighter;
  const tac::TacticsBoardRef ref(&board);
  // The maximum MP is taken from a fighter built for the unit where it stands. If none can be
  // built, the window is given 0 as the maximum.
  const bool has_fighter = combat != nullptr && rules.MakeFighter(*combat, ref, actingUnit, unit.x, unit.y, &fighter);
  screen->ui.overlay.Clear();
  tac::TacticsPickWindow& list = screen->ui.pick_window;
  list.Open(kind, entries, unit.mp, has_fighter ? fighter.mp_max : 0);
  // Slot 1 remembers the cursor for items and slot 0 for any other kind, so reopening a list
  // returns to the row last used there.
  list.SetCursor(pickCursor[list.kind == tac::kTacPickItems ? 1 : 0]);
}

// Both cell lists are emptied first, so moving from a support entry to an attack entry leaves no
// old range behind. The screen is used without a check; ActionListStep has made sure of it before
// calling.
void Game2DTacticsHost::Impl::ShowPickRange() {
  tac::TacticsBoardOverlay& overlay = screen->ui.overlay;
  overlay.attack_cells.clear();
  overlay.support_cells.clear();
  const tac::TacticsPickEntry* entry = screen->ui.pick_window.Selected();
  if (entry == nullptr || actingUnit < 0) return;
  std::vector<std::int32_t> cells =
      tac::TacticsCellsInRange(ActionSources(), actingUnit, entry->range_min, entry->range_max);
  (entry->support ? overlay.support_cells : overlay.attack_cells) = std::move(cells);
}

void Game2DTacticsHost::Impl::ActionListStep() {
  if (screen == nullptr) return;
  tac::TacticsPickWindow& list = screen->ui.pick_window;
  std::int32_t index = -1;
  bool cancelled = false;
  const bool finished = list.Update(screen->nav, screen->frame_dt, &screen->dc, &index, &cancelled);
  // Stored on each step, before the result is looked at, so a cancelled list keeps its place too.
  pickCursor[list.kind == tac::kTacPickItems ? 1 : 0] = list.list.Cursor();
  if (list.TakeChanged()) ShowPickRange();
  if (!finished) return;
  screen->ui.overlay.attack_cells.clear();  // the range preview ends with the list
  screen->ui.overlay.support_cells.clear();
  // An index outside the entries is treated as a cancel: with 3 entries, -1 and 3 both lead back
  // to the command menu.
  if (cancelled || index < 0 || static_cast<std::size_t>(index) >= list.entries.size()) {
    phase = kTacOpenMenu;
    return;
  }
  // The list refuses an entry that cannot be chosen with its own buzzer.
  const tac::TacticsPickEntry& entry = list.entries[static_cast<std::size_t>(index)];
  BeginTargeting(entry.id, entry.support, list.kind == tac::kTacPickItems, true);
}

// Fills the info from the board, then the battle's states, then a fighter built for the unit.
// Returns false and leaves info untouched when the number is not a unit on the board.
bool Game2DTacticsHost::Impl::DescribeUnit(std::int32_t unit, tac::TacticsUnitInfo* info) {
  if (unit < 0 || static_cast<std::size_t>(unit) >= board.Units().size()) return false;
  const tac::BoardUnit& u = board.Units()[static_cast<std::size_t>(unit)];
  info->name = UnitDisplayName(u.name);
  const tac::TacUnitType* type = db.FindUnit(u.type);
  info->class_name = type != nullptr && !type->name.empty() ? type->name : u.type;
  info->side = u.side;
  info->hp = u.hp;
  info->hp_max = u.maxHp;
  info->mp = u.mp;
  info->move = u.move;
  info->done = u.done != 0;
  info->level = rules.UnitLevel(u.name, u.type);
  // The states the battle has put on the unit, by their display names.
  const std::int32_t held = battleState.FindUnit(u.name);
  if (held >= 0) {
    for (const auto& entry : battleState.units[static_cast<std::size_t>(held)].states) {
      info->states.push_back(ActionDisplayName(entry.first));
    }
  }
  EnsureCombat();
  tac::TacFighter fighter;
  const tac::TacticsBoardRef ref(&board);
  // A built fighter's level replaces the one from UnitLevel. Without a fighter that first level
  // stands and mp_max is left as the caller had it.
  if (combat != nullptr && rules.MakeFighter(*combat, ref, unit, u.x, u.y, &fighter)) {
    info->level = fighter.lv;
    info->mp_max = fighter.mp_max;
  }
  return true;
}

// Finds the pixel position of a walking unit between two cells of its path; outside a walk it
// reports unit -1. Cells are numbered row by row. On a board 10 wide, path 12, 13, 23 at progress
// 1.25 is a quarter of the way from (3,1) to (3,2), so 32-pixel tiles give x = 3.5 * 32 = 112 and
// y = 2.25 * 32 = 72.
void Game2DTacticsHost::Impl::MovingUnitPosition(tac::TacticsUnitDrawParams* params) const {
  params->moving_unit = -1;
  if (phase != kTacMoving || movingUnit < 0 || movePath.empty()) return;
  const std::int32_t width = std::max(1, board.Width());
  const auto cells = static_cast<std::int32_t>(movePath.size());
  const float progress = std::clamp(moveProgress, 0.0f, static_cast<float>(cells - 1));
  // The segment stops at the last pair of cells. At progress 2 on a three-cell path it is 1 with t
  // = 1, which lands on the final cell without reading past the end. A one-cell path gives segment
  // 0 and t = 0.
  const std::int32_t segment = std::min(static_cast<std::int32_t>(progress), std::max(cells - 2, 0));
  const float t = cells >= 2 ? progress - static_cast<float>(segment) : 0.0f;
  const std::int32_t from = movePath[static_cast<std::size_t>(segment)];
  const std::int32_t to = movePath[static_cast<std::size_t>(std::min(segment + 1, cells - 1))];
  const auto cw = static_cast<float>(params->tile_width), ch = static_cast<float>(params->tile_height);
  const float fx = static_cast<float>(from % width) + (static_cast<float>(to % width - from % width)) * t;
  const float fy = static_cast<float>(from / width) + (static_cast<float>(to / width - from / width)) * t;
  params->moving_unit = movingUnit;
  // The point is the middle of the cell across and its bottom edge down.
  params->moving_x = (fx + 0.5f) * cw;
  params->moving_y = (fy + 1.0f) * ch;
}

// Works out the scroll for the current cursor without drawing. When it returns false, x and y are
// not written.
bool Game2DTacticsHost::ViewScroll(float zoom, double /*interpolation*/, float* x, float* y) {
  const Impl& s = *m_impl;
  if (s.screen == nullptr || !s.screen->camera.HasMap()) return false;
  // A copy: the frame drawn next moves the screen's own camera.
  tac::TacticsBoardCamera camera = s.screen->camera;
  camera.view_width = static_cast<float>(s.viewWidth);
  camera.view_height = static_cast<float>(s.viewHeight);
  const vk2d::SpriteView2D view = camera.Frame(1, zoom, 0, 0, s.screen->ui.cursor.X(), s.screen->ui.cursor.Y(),
                                                        s.screen->ui.cursor.edgeMargin);
  *x = view.scrollX;
  *y = view.scrollY;
  return true;
}

void Game2DTacticsHost::DrawFrame(vk2d::ISpriteBatch2D& batch, double /*interpolation*/, std::int32_t pixel_scale,
                                  float zoom, float offset_x, float offset_y) {
  Impl& s = *m_impl;
  // Stored before the screen check, since ScreenFrame needs it to convert the next pointer
  // position.
  s.pixelScale = std::max(pixel_scale, 1);
  if (s.screen == nullptr) return;
  tac::TacticsDrawSources sources;
  sources.services = s.services;
  sources.database = &s.db;
  // The map object stays in place after a reset, so mapLoaded decides whether the screen is given
  // a map at all.
  sources.map = s.mapLoaded ? &s.map : nullptr;
  sources.map_state = &s.mapState;
  sources.map_images = &s.tilesetImages;
  sources.frame.phase = s.phase;
  // The touch buttons show only while a run drives the frames; the picture
  // drawn between runs leaves them out.
  sources.frame.running = Game2DHost::Instance().IsRunning();
  sources.frame.step_had_event = s.stepHadEvent;
  sources.frame.battle_time = s.battleTime;
  sources.units.tile_width = std::max(1, s.map.tileWidth);
  sources.units.tile_height = std::max(1, s.map.tileHeight);
  sources.units.time = s.battleTime;
  // Must follow the tile sizes set above, which it multiplies by to get pixels. Those are at least
  // 1 even when the map gives 0.
  s.MovingUnitPosition(&sources.units);
  s.screen->camera.view_width = static_cast<float>(s.viewWidth);
  s.screen->camera.view_height = static_cast<float>(s.viewHeight);
  const tac::TacticsScreenDrawn drawn = s.screen->DrawFrame(&batch, sources, pixel_scale, zoom, offset_x, offset_y);
  s.drawnMapSprites = drawn.map_sprites;
  s.drawnTexts = drawn.texts;
}

}  // namespace torvex::game2d
