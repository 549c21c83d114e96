// The tactics mode of the 2D game host: a battle of the tactics database on
// a tile map, played in turns by the player, the enemy and allied sides.
// One host lives as long as the process, inside the GenreHostSet beside
// the RPG host whose database and game it shares. It loads the database
// and the battles, reads the maps (from the game data or a map under test
// play), steps the battle once per frame through its phases, lets the
// automatic control move one unit at a time, and hands the story one event
// word per frame ("event:", "move:", "attack:", "levelup:", "clear",
// "defeat"). The battle screen's panels plug in through ITacticsHostUi.
// Frame thread only, no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/genres/genre_mode_hosts.h"
#include "runtime/genres/tactics/tactics_battle_state.h"

namespace torvex {
class GameState;
struct GameStateValue;
struct GenreHostSet;
}  // namespace torvex

namespace torvex::game2d {

/// The tactics phases the frame step moves between.
enum TacticsPhase : std::int32_t {
  kTacIdle = 0,
  kTacSideStart = 1,
  kTacBanner = 2,
  kTacSelect = 3,
  kTacMoving = 4,
  kTacOpenMenu = 5,
  kTacMenu = 6,
  kTacTarget = 7,
  kTacAfterAction = 8,
  kTacAfterPlayer = 9,
  kTacAiTurn = 10,
  kTacEndTurn = 11,
  kTacEnding = 12,
  kTacEnded = 13,
  kTacActionList = 14,
};

/// autoFlags bits: the player's side is played by the automatic control;
/// automatically played units take no action.
inline constexpr std::uint32_t kTacAutoPlayer = 1u, kTacAutoIdle = 2u;

class Game2DTacticsHost final : public GenreModeHostRecord<IGame2DTacticsModeHost> {
 public:
  struct Impl;
  /// Yields the text of the map under test play; false when it cannot.
  using MapTextReader = std::function<bool(std::string* text)>;

  Game2DTacticsHost();
  ~Game2DTacticsHost() override;
  Game2DTacticsHost(const Game2DTacticsHost&) = delete;
  Game2DTacticsHost& operator=(const Game2DTacticsHost&) = delete;

  /// The set whose RPG host shares its database and game (null: none).
  void AttachGenreSet(GenreHostSet* set);

  // The lifecycle the 2D host drives.
  void Reset() override;
  void Begin(std::int32_t width, std::int32_t height) override;
  void SetServices(IGame2DRpgServices* services) override;
  /// The run loop starts: the battle speed from the configuration, keys
  /// already held do not count as presses.
  void OnRunStart() override;
  /// Sizes below 16 become 16.
  void SetViewSize(std::int32_t width, std::int32_t height);
  void DrawFrame(vk2d::ISpriteBatch2D& batch, double interpolation, std::int32_t pixel_scale, float zoom,
                 float offset_x, float offset_y) override;
  /// The board camera as the next drawn frame places, clamps and snaps it,
  /// while the battle screen has a board (the board does not move between
  /// steps).
  bool ViewScroll(float zoom, double interpolation, float* x, float* y) override;
  /// The map's sprites and the texts of the last drawn frame, the units on
  /// the board, the highlighted cells, the planner's time since the last
  /// call (reset) and the phase's mode code plus 10.
  void ProfileCounters(GenreProfileSample* out) override;
  std::string StepBatch(const Game2DActionState& actions, const Game2DRawInput& input, std::int32_t steps, float dt,
                        double frame_seconds, std::vector<std::string>* events) override;
  /// The map alone on an empty board, no battle: its colour.
  bool LoadMap(const std::string& name, const std::string& option, std::int32_t* color,
               std::string* error) override;
  /// The map a map editor test-plays and its reader (an empty name ends
  /// test play): every map read then gives that text.
  void SetTestPlayMap(const std::string& name, MapTextReader reader) override;
  TacticsDebugBoard DescribeBoard() const override;

  // The database and the battles.
  /// Loads the tactics set (empty: "tac") beside the RPG host's database,
  /// logs each problem and the summary: the number of problems.
  std::int32_t LoadDatabase(const std::string& name) override;
  /// Loads the set unless it is the loaded one (empty: the loaded one, else
  /// the battle's set, else "tac"); whether a database is loaded.
  bool EnsureDatabase(const std::string& name);
  bool HasDatabase() const override;
  bool HasBattle(const std::string& name) const override;
  void ResetBattle() override;
  /// The body of Tactics.loadBattle: the named battle, else "tac_next".
  bool LoadBattleByName(const std::string& name, std::string* error);
  /// The problems of the last database load, formatted.
  const std::vector<std::string>& Problems() const;

  // Saves.
  std::int32_t SavePolicy() override;
  void SetSavePolicy(std::int32_t code) override;
  /// No battle, an ended one, or at a save point.
  bool AtPhaseStart() const;
  /// A battle at a save point (not while a unit walks) with its database
  /// loaded: a save may keep its state.
  bool BlockReady() const;
  /// The battle's part of a conversation save (mode 3, the map, the battle,
  /// its clock and random words), the board copied into the battle state
  /// first; false without a map, a battle or the stage script's name.
  bool FillResumeState(const std::string& label, Game2DResumeState* out);
  bool AtPhaseBoundary() override { return AtPhaseStart(); }
  bool PhaseReady() override { return BlockReady(); }
  bool CaptureResumeState(const std::string& label, Game2DResumeState* out) override {
    return FillResumeState(label, out);
  }
  bool RestoreResumeState(const Game2DResumeState& state, std::string* error) override;
  /// "戦略・戦い b1・ターン 2・陣営 0" (the side to move).
  std::string RebuildSummary() override;

  // Names and expressions.
  /// Makes ResolveValue the store's resolver and the tactics formulas'
  /// fallback for names they do not know.
  void InstallResolvers(GameState* store);
  /// The battle's names, then "gs." variables, then the RPG game's names.
  bool ResolveValue(const std::string& name, GameStateValue* value) const;
  /// The body of Tactics.eval: a bare name's value, else the expression's.
  double EvalExpression(const std::string& text, std::string* error) const;

  // What scripts read and set.
  std::int32_t TurnNumber() const;
  /// The side whose turn it is (0 player, 1 enemy, 2 ally).
  std::int32_t CurrentSide() const;
  /// Bits as kTacAutoPlayer, kTacAutoIdle.
  void SetAutoBattle(std::uint32_t flags);
  std::string MapName() const;

  // Units, cursor and screen (game2d_tactics_host_units.cpp).
  /// A new unit of the type at the cell or the nearest free one; false
  /// with the error.
  bool Spawn(const std::string& type, std::int32_t x, std::int32_t y, const std::string& side, std::string* error);
  /// False for no such unit; a unit on the board goes down, a waiting one
  /// never comes.
  bool RemoveUnit(const std::string& id);
  /// One value of the unit by key; empty for an unknown unit or key.
  std::string UnitInfo(const std::string& id, const std::string& key) const;
  bool SetUnitValue(const std::string& unit, const std::string& key, const std::string& value,
                    std::string* error) override;
  /// The id of the unit on the cell; empty when none.
  std::string UnitAt(std::int32_t x, std::int32_t y) const;
  /// Units on the board's list, present or not.
  std::int32_t UnitCount() const;
  /// "x,y x,y ..." from start to goal; empty off the board or without a way.
  std::string PathText(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                       const std::string& moveType) const;
  /// Clamped into the board.
  void SetCursor(std::int32_t x, std::int32_t y);
  std::int32_t CursorX() const;
  std::int32_t CursorY() const;
  /// An empty list restores the default entries.
  void SetMenuItems(const std::vector<std::string>& items);
  bool SetUiParam(const std::string& key, const std::string& value);
  void SetWindowSkin(const std::string& image);

  tac::TacticsBattleState& BattleState();
  Impl& State() { return *m_impl; }

 private:
  std::unique_ptr<Impl> m_impl;
};

inline constexpr std::size_t kTacMaxReportedConditions = 256;
/// A strategy condition over the game state; an empty one is true. An
/// unreadable one is false and logged once, while fewer than 256 texts
/// are in `reported` (the host keeps it for the process).
bool EvaluateStrategyCondition(const std::string& condition, std::set<std::string>* reported);

}  // namespace torvex::game2d
