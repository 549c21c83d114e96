/*
 * Connects the game's mode-host interface to the tactics battle. Game2DTacticsHost is a thin
 * handle: it forwards to one heap-held Impl, which owns the database, board, battle state and UI
 * and is shared by all its methods. Services arrive through SetServices, settings are taken from a
 * loaded database by ApplySettings, and StepBatch then drives the battle. Without a map, battle or
 * database the queries give neutral values, so they can be called at any time.
 */
#include "runtime/genres/tactics/game2d_tactics_host.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/text.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/input/action_state.h"
#include "runtime/game2d/state/resume_state.h"
#include "runtime/game2d/worlds/tile_map_reader.h"
#include "runtime/genres/genre_host_set.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpg/rpg_ui_db_model.h"
#include "runtime/genres/tactics/game2d_tactics_host_impl.h"

namespace torvex::game2d {
namespace {

// "first,interval" in seconds: the first in 0..5, the interval in (0, 5];
// each may have leading white space and trailing blanks.
bool TacHostParseRepeat(const std::string& text, float* first, float* interval) {
  // Splits at the first comma only. A third part, as in "0.25,0.06,1", stays in the second piece,
  // where the comma after 0.06 makes it fail.
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  auto read = [](const std::string& piece, double* out) {
    const char* begin = piece.c_str();
    char* end = nullptr;
    *out = std::strtod(begin, &end);
    // An unmoved end pointer means that strtod found no number, which is how an empty piece is
    // refused.
    if (end == begin) return false;
    for (; *end != '\0'; ++end) {
      if (*end != ' ' && *end != '\t') return false;
    }
    return true;
  };
  double a = 0, b = 0;
  if (!read(text.substr(0, comma), &a) || !read(text.substr(comma + 1), &b)) return false;
  // Written as negated ranges because strtod also accepts "nan": every comparison with it is
  // false, so the negation refuses it. An interval of 0 is refused, while a first delay of 0 is
  // allowed.
  if (!(a >= 0 && a <= 5) || !(b > 0 && b <= 5)) return false;
  *first = static_cast<float>(a);
  *interval = static_cast<float>(b);
  return true;
}

}  // namespace

// The rules keep a pointer to db and the condition captures `this`, so an Impl must stay at one
// address for its whole life. The handle ensures this by holding it through a unique_ptr.
Game2DTacticsHost::Impl::Impl() : ui(std::make_unique<ITacticsHostUi>()) {
  rules.database = &db;
  rules.condition = [this](const std::string& text) { return EvaluateStrategyCondition(text, &reportedConditions); };
}

Game2DTacticsHost::Impl::~Impl() = default;

void Game2DTacticsHost::Impl::AttachServices(IGame2DRpgServices* host_services, GenreHostSet* set) {
  services = host_services;
  genreSet = set;
  // Only a host that draws gets the battle screen; the others keep the
  // quiet seam.
  if (services != nullptr && services->UiDrawServices() != nullptr && screen == nullptr) InstallScreen();
}

void Game2DTacticsHost::Impl::ApplySettings() {
  // Without a loaded database the current settings stay as they are.
  if (!db.loaded) return;
  ai.budget = db.SystemNumber("ai_budget_ms", 100.0);
  // Starts from the current values. An absent setting gives the default text "0.25,0.06", while a
  // malformed one fails to parse and leaves the cursor unchanged.
  float first = cursor.repeatDelay, interval = cursor.repeatInterval;
  if (TacHostParseRepeat(db.SystemText("cursor_repeat", "0.25,0.06"), &first, &interval)) {
    cursor.repeatDelay = first;
    cursor.repeatInterval = interval;
  }
  for (const char* key : {"enemy_speed", "move_speed"}) {
    const std::string value = db.SystemText(key, "");
    // An empty value is not passed on, so a set that leaves the speed out keeps the one in force.
    if (!value.empty()) ApplyUiParam(key, value);
  }
  const std::string window = db.SystemText("window", "");
  if (!window.empty()) ui->SetWindowSkin(window, 8);
  GiveUiModel();
}

void Game2DTacticsHost::Impl::GiveUiModel() {
  const rpg::RpgDatabase* database = RpgDb();
  std::unique_ptr<IRpgUiModel> fresh;
  if (database != nullptr) fresh = std::make_unique<rpg::RpgUiDbModel>(database, &rpg::RpgState::Instance(), nullptr);
  // The UI gets the new model, or null without an RPG database, before the assignment below
  // destroys the old one. In the other order the UI would hold a pointer to a deleted model for a
  // moment.
  ui->SetModel(fresh.get());
  uiModel = std::move(fresh);
}

// ---- the handle ----

Game2DTacticsHost::Game2DTacticsHost() : m_impl(std::make_unique<Impl>()) {}
// Defined here because destroying the owning pointer needs the complete Impl type.
Game2DTacticsHost::~Game2DTacticsHost() = default;

void Game2DTacticsHost::AttachGenreSet(GenreHostSet* set) { m_impl->genreSet = set; }

void Game2DTacticsHost::SetServices(IGame2DRpgServices* services) {
  GenreModeHostRecord<IGame2DTacticsModeHost>::SetServices(services);
  // Passes the stored genre set back in, because AttachServices overwrites both fields and would
  // otherwise lose what AttachGenreSet gave.
  m_impl->AttachServices(services, m_impl->genreSet);
}

void Game2DTacticsHost::Reset() {
  GenreModeHostRecord<IGame2DTacticsModeHost>::Reset();
  m_impl->ResetTactics();
}

void Game2DTacticsHost::Begin(std::int32_t width, std::int32_t height) {
  GenreModeHostRecord<IGame2DTacticsModeHost>::Begin(width, height);
  SetViewSize(width, height);
}

void Game2DTacticsHost::SetViewSize(std::int32_t width, std::int32_t height) {
  // A minimum of 16 in each direction keeps zero and negative sizes out of the later view
  // arithmetic.
  m_impl->viewWidth = std::max(16, width);
  m_impl->viewHeight = std::max(16, height);
}

void Game2DTacticsHost::OnRunStart() {
  Impl& s = *m_impl;
  std::int32_t speed = 0;
  if (s.services != nullptr && s.services->ReadConfigInt("config.rpg.battleSpeed", speed)) {
    // A configured 5 becomes 2 and -1 becomes 0. When the value cannot be read, the previous speed
    // stays and the UI is not told.
    s.battleSpeed = std::clamp(speed, 0, 2);
    if (s.ui != nullptr) s.ui->SetSpeed(s.battleSpeed);
  }
  s.stepHadEvent = false;
  // Makes AtPhaseStart true from the beginning of a run, before any step has been taken.
  s.savePoint = true;
}

std::string Game2DTacticsHost::StepBatch(const Game2DActionState& actions, const Game2DRawInput& input,
                                         std::int32_t steps, float dt, double frame_seconds,
                                         std::vector<std::string>* events) {
  (void)frame_seconds;
  // The dash (9) or confirm (12) action held hurries the walks.
  const bool fast = actions.IsHeld(9) || actions.IsHeld(12);
  // The held state is sampled once and applies to all steps of the batch.
  return m_impl->StepFrame(actions, input, steps, dt, fast, events);
}

bool Game2DTacticsHost::LoadMap(const std::string& name, const std::string&, std::int32_t* color,
                                std::string* error) {
  // The colour is written only after a successful load; on failure the caller's value stays and
  // the error text comes from LoadMapOnly.
  if (!m_impl->LoadMapOnly(name, error)) return false;
  *color = m_impl->map.color;
  return true;
}

void Game2DTacticsHost::SetTestPlayMap(const std::string& name, MapTextReader reader) {
  Impl& s = *m_impl;
  s.testMapName = AsciiToLower(TileMapBaseName(Trim(name)));
  // An empty name ends the test play and also drops the reader, so whatever the reader captured is
  // released.
  s.testMapReader = s.testMapName.empty() ? MapTextReader{} : std::move(reader);
}

TacticsDebugBoard Game2DTacticsHost::DescribeBoard() const {
  const Impl& s = *m_impl;
  TacticsDebugBoard out;
  if (!s.mapLoaded) return out;
  out.columns = s.board.Width();
  out.rows = s.board.Height();
  out.tileWidth = s.map.tileWidth;
  out.tileHeight = s.map.tileHeight;
  for (const tac::BoardUnit& unit : s.board.Units()) {
    // Units that are off the board are listed too, with the fourth value false, so a viewer must
    // check that flag before drawing them.
    out.units.push_back({unit.x, unit.y, unit.side, unit.state == tac::kUnitOnBoard, unit.name});
  }
  // Turn and side are filled only during a battle; a map loaded by itself shows its size and units
  // with the default values for both.
  if (s.HasBattle()) {
    out.turn = s.board.Turn();
    out.side = s.board.Phase();
  }
  return out;
}

bool Game2DTacticsHost::HasDatabase() const { return m_impl->db.loaded; }
// Asks whether the database has a battle record of exactly this name, not whether a battle is
// running.
bool Game2DTacticsHost::HasBattle(const std::string& name) const { return m_impl->db.FindBattle(name) != nullptr; }
void Game2DTacticsHost::ResetBattle() { m_impl->battleState.Reset(); }
const std::vector<std::string>& Game2DTacticsHost::Problems() const { return m_impl->problems; }
tac::TacticsBattleState& Game2DTacticsHost::BattleState() { return m_impl->battleState; }

std::int32_t Game2DTacticsHost::SavePolicy() { return m_impl->savePolicy; }
void Game2DTacticsHost::SetSavePolicy(std::int32_t code) { m_impl->savePolicy = code; }
bool Game2DTacticsHost::AtPhaseStart() const {
  const Impl& s = *m_impl;
  // With no battle or an ended one there is no phase to interrupt, so the answer is true; during a
  // battle the savePoint flag decides.
  return s.battleId.empty() || s.ended || s.savePoint;
}
// The loaded test comes first, so CanSaveNow is not asked without a database.
bool Game2DTacticsHost::BlockReady() const { return m_impl->db.loaded && m_impl->CanSaveNow(); }

bool Game2DTacticsHost::FillResumeState(const std::string& label, Game2DResumeState* out) {
  return m_impl->FillResumeState(label, out);
}
std::string Game2DTacticsHost::RebuildSummary() {
  const Impl& s = *m_impl;
  // For battle "b1" on turn 3 in phase 1 this gives "戦略・戦い b1・ターン 3・陣営 1".
  return "戦略・戦い " + s.battleId + "・ターン " + std::to_string(s.board.Turn()) + "・陣営 " +
         std::to_string(s.board.Phase());
}

// 0 stands for no battle here and in CurrentSide, so the board's leftover numbers do not show
// after a battle.
std::int32_t Game2DTacticsHost::TurnNumber() const { return m_impl->HasBattle() ? m_impl->board.Turn() : 0; }
std::int32_t Game2DTacticsHost::CurrentSide() const { return m_impl->HasBattle() ? m_impl->board.Phase() : 0; }
// Keeps the two lowest bits and drops the rest: 6 is stored as 2.
void Game2DTacticsHost::SetAutoBattle(std::uint32_t flags) { m_impl->autoFlags = flags & 3u; }
std::string Game2DTacticsHost::MapName() const { return m_impl->mapName; }

}  // namespace torvex::game2d
