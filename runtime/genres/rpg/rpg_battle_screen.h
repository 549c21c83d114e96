// The RPG battle as the player sees and touches it: a backdrop, the enemy
// row, a two-line message window, the party's status columns, the command
// menu, the skill or item list, target cursors, floating numbers and the
// critical flash. It holds no battle rules: it reads the running battle
// through a UI model, plays back the battle core's events one at a time as
// log lines with their waits, and hands the host the commands the player
// chooses. The RPG host owns one screen for the mode's life and reuses it
// for every battle.
//
// Each frame the host sets `shake`, calls Update with the frame's input,
// then Draw; it moves the battle on only while IsBusy is false, pushing the
// events each step produced with PushEvents. In the command phase it calls
// BeginActorInput for the next member who needs a command whenever `actor`
// is below 0, and TakeCommand after Update. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runtime/game2d/ui/rpg_ui_model.h"
#include "runtime/game2d/ui/ui_widgets.h"
#include "runtime/genres/rpg/rpg_battle_core.h"

namespace torvex::rpg {

class RpgDatabase;

/// One battler as the screen shows it: its own copy, changed by the events
/// as they play and set from the battle again by Refresh.
struct RpgBattlerDisplay {
  std::string name;
  std::int32_t hp = 0;
  std::int32_t mp = 0;
  std::int32_t hpMax = 0;
  std::int32_t mpMax = 0;
  bool alive = true;
  float fade = 1;           ///< 1 visible, falls to 0 after a knock-out
  float blinkTime = 0;      ///< seconds of an enemy's hit blink
  float shakeTime = 0;      ///< seconds of a member's hit shake
  std::vector<std::string> stateNames;
};

/// A floating number (or "MISS") over a battler.
struct RpgDamagePopup {
  std::int32_t side = 1;  ///< 1 the enemy row, any other the party
  std::int32_t index = 0;
  std::string text;
  std::uint32_t color = 0xFFFFFFFFu;
  float age = 0;
  float duration = 0;
};

enum class RpgBattleScreenState : std::int32_t {
  Idle = 0,
  Command = 1,
  SkillList = 2,
  ItemList = 3,
  TargetEnemy = 4,
  TargetAlly = 5,
};

/// Seconds a message stays and a floating number lives, by battle speed
/// 0..2 (other values are clamped).
float BattleMessageWait(std::int32_t speed);
float BattlePopupTime(std::int32_t speed);

class RpgBattleScreen {
 public:
  // --- lifecycle, layout and drawing ---------------------------------------

  /// A new model over the database, the battle's RPG state and the battle,
  /// then Reset with it. Called after the battle's setup succeeded and the
  /// UI settings were applied.
  void Begin(const RpgDatabase* database, RpgBattleCore* battle, const std::string& backdrop);
  /// Binds a model (not owned unless it is the owned one) and a backdrop
  /// and clears every state of the last battle.
  void Reset(IRpgUiModel* useModel, const std::string& backdrop);
  /// The battle is over or abandoned: nothing draws or updates until the
  /// next Reset; the displays and the message stay.
  void End();
  void SetTextSize(std::int32_t size);
  void SetWindowSkin(const std::string& image, std::int32_t edge);
  void Relayout(std::int32_t screenWidth, std::int32_t screenHeight);
  /// Copies the battle's own values into the displays.
  void Refresh();
  void Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t layer);
  void EnemyRect(std::int32_t index, float* x, float* y, float* w, float* h) const;
  /// Tight text for the floating numbers, laid out byte by byte.
  void DrawSpacedText(IRpgDrawContext* dc, UiTextCache* cache, const std::string& text, std::int32_t size,
                      float centreX, float y, std::uint32_t colour, std::int32_t layer);

  // --- command input -------------------------------------------------------

  void BeginActorInput(std::int32_t member);
  void OpenCommandMenu();
  void AddCommand(std::vector<UiMenuItem>* items, const std::string& key, bool enabled);
  /// One frame of the member's input; Update calls it while no event waits.
  void HandleInput(const UiInputState& frameInput, IRpgDrawContext* dc);
  void StartTargeting(std::int32_t scope, std::int32_t kind, const std::string& id);
  /// The next eligible battler from `index` in steps of `step`, wrapping;
  /// the index itself last; -1 when none.
  std::int32_t NextTarget(std::int32_t index, std::int32_t step, bool enemySide, bool fallen) const;
  void FinishCommand(const RpgBattleCommand& finished);
  /// The finished command, once; `back` set for a step back to the
  /// previous member. False while none is ready.
  bool TakeCommand(RpgBattleCommand* out, bool* back);
  /// The member whose menu offers escape: the first who can act, 0 when
  /// the model knows none.
  std::int32_t EscapeMember();

  // --- event queue ---------------------------------------------------------

  void PushEvents(const std::vector<RpgBattleEvent>& list);
  void Update(const UiInputState& input, float dt, IRpgDrawContext* dc);
  void ShowEvent(const RpgBattleEvent& event);
  /// Events wait, or a number, flash, blink, shake or fade still runs.
  bool IsBusy() const;

  std::unique_ptr<IRpgUiModel> ownedModel;
  IRpgUiModel* model = nullptr;
  std::string background;
  std::deque<RpgBattleEvent> events;
  bool eventStarted = false;
  float eventWait = 0;
  std::int32_t speed = 0;
  std::int32_t actor = -1;
  float eventTime = 0;
  float clock = 0;
  float flashTime = 0;
  float shake = 1;
  std::int32_t eventsShown = 0;
  bool refreshPending = false;
  std::string message;
  std::vector<RpgBattlerDisplay> party;
  std::vector<RpgBattlerDisplay> enemies;
  std::vector<RpgDamagePopup> popups;
  RpgBattleScreenState state = RpgBattleScreenState::Idle;
  RpgBattleScreenState returnState = RpgBattleScreenState::Command;
  RpgBattleCommand pending;
  bool targetFallen = false;
  std::int32_t targetCursor = 0;
  bool commandReady = false;
  bool backRequested = false;
  RpgBattleCommand command;
  std::vector<RpgUiEntry> choices;
  std::int32_t textSize = 24;
  std::int32_t width = 0, height = 0;
  UiWindow messageWindow;
  UiWindow commandWindow;
  UiMenuList commandList;
  UiWindow listWindow;
  UiMenuList choiceList;
  UiWindow statusWindow;

 private:
  float RowHeight() const;
  float ColumnWidth() const;
  /// The party's horizontal shake this frame.
  float ShakeOffset() const;
  std::vector<RpgBattlerDisplay>* DisplayList(std::int32_t side);
  RpgBattlerDisplay* DisplayAt(std::int32_t side, std::int32_t index);
  void OpenChoiceList(bool skills);
  void UpdateTargeting(const UiInputState& input, IRpgDrawContext* dc);
  void SkipEffects();
};

}  // namespace torvex::rpg
