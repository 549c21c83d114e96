// The private record of the tactics host and the seam the battle screen's
// panels plug into. Only the host's own files and its tests include it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runtime/game2d/input/raw_input.h"
#include "runtime/game2d/ui/rpg_ui_model.h"
#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/game2d/worlds/tile_map_state.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_formula_context.h"
#include "runtime/genres/tacdb/tactics_database.h"
#include "runtime/genres/tactics/game2d_tactics_host.h"
#include "runtime/genres/tactics/tactics_ai.h"
#include "runtime/genres/tactics/tactics_battle_screen.h"
#include "runtime/genres/tactics/tactics_battle_menu.h"
#include "runtime/genres/tactics/tactics_battle_state.h"
#include "runtime/genres/tactics/tactics_command_menu.h"
#include "runtime/genres/tactics/tactics_board.h"
#include "runtime/genres/tactics/tactics_combat.h"
#include "runtime/genres/tactics/tactics_cursor.h"
#include "runtime/genres/tactics/tactics_judge.h"
#include "runtime/genres/tactics/tactics_rules.h"

namespace torvex {
struct GenreHostSet;
}

namespace torvex::game2d {

/// One rule event waiting for the story: kind 0 an event word, 2 a line
/// for the phase banner, any other kind is dropped.
struct TacPendingEvent {
  std::string name;
  std::int32_t kind = 0;
  std::string text;
  std::vector<std::string> units;
};

/// One entry of the skill or item list: disabled entries keep the term key
/// of their reason ("tac_pick_not_here", "tac_pick_no_mp", ...).
struct TacPickEntry {
  std::string id;
  std::string name;
  std::string description;
  std::string icon;
  std::int32_t cost = -1;   ///< -1: none
  std::int32_t count = -1;  ///< -1: not counted
  std::int32_t rangeMin = 1, rangeMax = 1;
  bool onAllies = false;
  bool enabled = true;
  std::string reason;
};

/// What the frame step asks of the battle screen's panels. The host runs
/// with the quiet default below until a screen is given: nothing is
/// shown, nothing is busy and no menu is ever open.
class ITacticsHostUi {
 public:
  virtual ~ITacticsHostUi() = default;
  /// The phase banner or the log still shows something: events and the
  /// automatic phases wait.
  virtual bool BannerBusy() const { return false; }
  virtual void Animate(float /*dt*/) {}
  virtual void ShowPhase(std::int32_t /*turn*/, std::int32_t /*side*/) {}
  virtual void ShowLog(const tac::TacticsCombatEvents& /*log*/) {}
  virtual void ShowResult(bool /*victory*/) {}
  /// Highlights, menus, preview and panels closed.
  virtual void CloseAll() {}
  /// Everything of the last board taken off at once, for a board loaded
  /// or built again from a save.
  virtual void ResetPanels() {}
  /// The command menu's input: -2 while it stays open, -1 cancelled, else
  /// the chosen command (0 attack, 1 skill, 2 item, 3 talk, 4 wait).
  virtual std::int32_t MenuInput() { return -2; }
  /// A UI parameter ("enemy_speed", "move_speed", ...); whether accepted.
  virtual bool SetParam(const std::string& /*name*/, const std::string& /*value*/) { return false; }
  virtual void SetWindowSkin(const std::string& /*image*/, std::int32_t /*slice*/) {}
  /// The player's battle speed 0..2: how long each log line stays.
  virtual void SetSpeed(std::int32_t /*speed*/) {}
  /// Where the panels look up the game's texts; null for the built-in ones.
  virtual void SetModel(IRpgUiModel* /*model*/) {}
};

/// The walk speeds of the battle screen, cells per second, above 0 and at
/// most 60.
struct TacWalkSpeeds {
  float enemy = 8.0f;
  float move = 8.0f;
};

struct Game2DTacticsHost::Impl {
  Impl();
  ~Impl();

  IGame2DRpgServices* services = nullptr;
  GenreHostSet* genreSet = nullptr;
  tac::TacticsDatabase db;
  tac::TacticsRules rules;
  std::unique_ptr<tac::TacticsCombat> combat;
  std::unique_ptr<tac::TacticsJudge> judge;
  /// The tactics formulas' answer for names they do not know.
  rpg::RpgGameStateHook formulaNames;
  tac::TacticsBoard2D board;
  tac::TacticsAi ai;
  tac::TacticsCursor cursor;
  std::unique_ptr<ITacticsHostUi> ui;
  /// The UI model over the loaded RPG tables (their UI terms); null while
  /// none are loaded.
  std::unique_ptr<IRpgUiModel> uiModel;
  TacWalkSpeeds speeds;
  /// The unreadable strategy conditions already logged.
  std::set<std::string> reportedConditions;
  /// The battle in progress; it outlives the mode's runs.
  tac::TacticsBattleState battleState;
  std::vector<std::string> problems;
  /// The last set name said to use the RPG host's tables for want of its own.
  std::string sharedRpgSetLogged;
  TileMap2D map;
  TileMapState2D mapState;
  /// The map's tileset pictures, by tileset.
  std::vector<MapImageSlot> tilesetImages;
  /// The battle screen; null (the quiet seam) without a host that draws.
  std::unique_ptr<tac::TacticsBattleScreen> screen;
  tac::TacticsAim aim;
  /// The 2D host's pixel scale at the last drawn frame.
  std::int32_t pixelScale = 1;
  bool mapLoaded = false;
  std::string mapName;
  std::string battleId;
  std::int32_t viewWidth = 1280, viewHeight = 720;
  float zoom = 1.0f;
  std::string testMapName;  ///< lower-case base name, empty without test play
  Game2DTacticsHost::MapTextReader testMapReader;
  std::int32_t phase = kTacIdle;
  std::deque<TacPendingEvent> pendingEvents;
  std::int32_t resultKind = -1;
  bool ended = false;
  bool savePoint = true;
  std::int32_t actingUnit = -1, selectedUnit = -1;
  std::int32_t originCol = 0, originRow = 0;
  std::int32_t movingUnit = -1;
  std::vector<std::int32_t> movePath;
  float moveProgress = 0.0f;
  bool aiAction = false;
  tac::TacAiDecision aiDecision;
  tac::TacticsCombatEvents log;
  std::uint32_t autoFlags = 0;
  std::int32_t savePolicy = 0;
  float battleTime = 0.0f;
  double aiMsFrame = 0.0;
  /// What the last drawn frame drew, for the frame profiler.
  std::uint32_t drawnMapSprites = 0;
  UiTextCache::FrameStats drawnTexts;
  bool stepHadEvent = false;
  /// Keys, pad buttons and the left button seen down by the polls of
  /// frames without a fixed step, with the pointer where the button went
  /// down: the next frame that steps sees them.
  Game2DRawInput carriedInput;
  bool carriedLeftDown = false;
  float carriedLeftX = 0.0f, carriedLeftY = 0.0f;
  std::int32_t aiUnit = -1;
  /// The battle speed of the configuration, 0..2.
  std::int32_t battleSpeed = 0;

  // Settings (game2d_tactics_host.cpp).
  void ApplySettings();
  /// A UI model over the loaded RPG tables, handed to the battle UI.
  void GiveUiModel();
  void AttachServices(IGame2DRpgServices* host_services, GenreHostSet* set);

  // Loading (game2d_tactics_host_load.cpp).
  bool LoadBattle(const std::string& name, bool restore, std::string* error);
  void InstallBattleMap(const TileMap2D& loaded, const std::string& name);
  std::string UnitDisplayName(const std::string& id) const;
  std::string ActionDisplayName(const std::string& id) const;
  const rpg::RpgDatabase* RpgDb() const;

  // Maps (game2d_tactics_host_maps.cpp).
  bool ReadMapText(const std::string& name, std::string* text, std::string* error) const;
  static bool ParseMapText(const std::string& base, const std::string& text, TileMap2D* out, std::string* error);
  bool LoadMapOnly(const std::string& name, std::string* error);
  std::string ResolveBattleName(const std::string& name) const;
  void ResetTactics();
  void ResetInteraction();
  bool FillResumeState(const std::string& label, Game2DResumeState* out);

  // The frame step (game2d_tactics_host_step.cpp).
  /// A frame of the 2D host: the battle moves only in frames with fixed
  /// steps, by their time, so a frame drawn is a function of the frames
  /// played; the input of the frames between is kept for the next one.
  std::string StepFrame(const Game2DActionState& actions, const Game2DRawInput& input, std::int32_t steps,
                        float step_seconds, bool fast, std::vector<std::string>* events);
  void CarryInput(const Game2DRawInput& input);
  Game2DRawInput TakeCarriedInput(const Game2DRawInput& input);
  std::string StepAndMark(std::int32_t steps, float dt, bool fast, std::vector<std::string>* events);
  std::string Step(std::int32_t steps, float dt, bool fast, std::vector<std::string>* events);
  void BeginSidePhase(std::vector<std::string>* events);
  void StartMoveAnimation(std::int32_t unit, std::vector<std::int32_t> path, bool by_ai);
  void WalkStep(float dt, bool fast, std::vector<std::string>* events);
  void CommandMenuStep(std::vector<std::string>* events);
  void DrainBoardMessages(std::vector<std::string>* events);
  void QueueRuleEvents(const tac::TacFiredList& fired);
  void StartAi();
  void CursorToFirstPlayer();
  bool CanSaveNow() const;
  // What the frame profiler reads (game2d_tactics_host_step.cpp).
  /// The phase as the profiler's mode code: 6 side start and banner, 1 a
  /// player's walk (5 the planner's), 2 menus and lists, 3 targeting, 4
  /// after the player's action (5 on another side's or an automatic
  /// turn), 5 the planner's turn, 7 the ending, 0 otherwise.
  std::int32_t PhaseModeCode() const;
  std::int32_t PresentUnitCount() const;
  /// The move, attack and ally-target cells shown.
  std::int32_t HighlightCellCount() const;
  /// The planner's milliseconds since the last call; resets them.
  double TakeAiMilliseconds();
  UiTextCache::FrameStats TextCacheStats() const { return drawnTexts; }
  bool HasBattle() const { return !battleId.empty(); }

  // Actions and the automatic turn (game2d_tactics_host_actions.cpp).
  void EnsureCombat();
  bool AiStep(std::vector<std::string>* events);
  void AiCommitAction(std::vector<std::string>* events);
  void ExecuteAction(std::vector<std::string>* events);
  /// The acting unit's skills (kind 0) or the party's usable items (kind
  /// 1), in list order, each with the reason it cannot be chosen now.
  std::vector<TacPickEntry> BuildActionList(std::int32_t kind) const;
  /// Aims the action (an empty id: the basic attack) at the units it
  /// reaches; with none, a buzzer and back to the list or the command menu
  /// it was chosen from.
  void BeginTargeting(const std::string& id, bool on_allies, bool is_item, bool from_list);
  /// Whom an item reaches: the unit itself, then its hurt friends next to it.
  std::vector<std::int32_t> ItemTargets(std::int32_t unit) const;
  std::string pendingAction;
  bool actionOnAllies = false;
  bool actionIsItem = false;
  bool targetFromList = false;
  std::vector<std::int32_t> targets;
  std::int32_t targetIndex = 0;

  // The battle screen (game2d_tactics_host_screen.cpp).
  void InstallScreen();
  tac::TacticsActionSources ActionSources() const;
  tac::TacticsPreviewSources PreviewSources();
  /// The frame's input for the screen, before the step.
  void ScreenFrame(const Game2DActionState& actions, const Game2DRawInput& input, float dt);
  void PlaceScreenCursor(std::int32_t x, std::int32_t y);
  /// The player's select phase; the frame's word.
  std::string SelectStep(float dt, std::vector<std::string>* events);
  void OpenCommandMenu();
  /// The preview of the first target of `targets` over the action's cells.
  void ShowTargeting(std::vector<std::int32_t> cells);
  void TargetStep(std::vector<std::string>* events);
  /// The skill or item list of the acting unit; nothing without a screen.
  void OpenActionList(std::int32_t kind);
  void ActionListStep();
  /// The cells within the range of the highlighted entry, on the overlay.
  void ShowPickRange();
  /// The list cursor last left on the skills (0) and the items (1).
  std::int32_t pickCursor[2] = {0, 0};
  bool DescribeUnit(std::int32_t unit, tac::TacticsUnitInfo* info);
  /// The walking unit's foot point between the cells of its path.
  void MovingUnitPosition(tac::TacticsUnitDrawParams* params) const;

  // What scripts do to units and the screen (game2d_tactics_host_units.cpp).
  /// The battle menu's entries ("end_turn", "units", "save" until a script
  /// sets others).
  std::vector<std::string> menuItems = tac::TacticsDefaultMenuItems();
  /// Ranges are shown on automatic turns too (a measuring aid).
  bool benchAiRange = false;
  bool SpawnUnit(const std::string& type, std::int32_t x, std::int32_t y, const std::string& side,
                 std::string* error);
  bool RemoveUnit(const std::string& id);
  std::string UnitField(const std::string& id, const std::string& key) const;
  bool SetUnitField(const std::string& id, const std::string& key, const std::string& value, std::string* error);
  std::string PathText(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                       const std::string& moveType) const;
  void SetCursor(std::int32_t x, std::int32_t y);
  void SetMenuItems(const std::vector<std::string>& items);
  bool SetUiParam(const std::string& key, const std::string& value);
  /// A UI parameter by its lower-case name (the walk speeds included).
  bool ApplyUiParam(const std::string& key, const std::string& value);
  void SetWindowSkin(const std::string& image);

  // The end of a battle (game2d_tactics_host_end.cpp).
  bool CheckBattleEnd();
  bool PollEvent(std::string* word);
  void SyncBattleState();
  void FinishPlayerAction();
  void EndTurn(std::vector<std::string>* events);
};

}  // namespace torvex::game2d
