// The RPG field menu: the command pages (items on two pages, skills,
// equipment with a comparison window, status and order, and pages the game
// adds itself that close the menu with "menu:" + key), the party's gold,
// target choice, the pop-up after a use, and input by keys, pad, mouse and
// touch with the corner back button. All game data comes from a UI model
// made at each opening; drawing goes through an IRpgDrawContext. The RPG
// host owns one screen for the mode's life. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/game2d/ui/rpg_ui_model.h"
#include "runtime/game2d/ui/ui_widgets.h"

namespace torvex::rpg {

class RpgDatabase;
struct RpgState;

enum class RpgMenuState : std::int32_t {
  Commands = 0,
  Items = 1,
  ItemTarget = 2,
  SkillActor = 3,
  Skills = 4,
  SkillTarget = 5,
  EquipActor = 6,
  EquipSlots = 7,
  EquipChoice = 8,
  StatusActor = 9,
  Status = 10,
  OrderFirst = 11,
  OrderSecond = 12,
  Closed = 13,
};

/// "item", "skill", "equip", "status", "order", "save".
const std::vector<std::string>& DefaultMenuPages();

class RpgMenuScreen {
 public:
  RpgMenuScreen();

  /// Ready and visible over a new model of the database and state; empty
  /// pages are the default ones.
  void Open(const RpgDatabase* database, RpgState* state, const std::vector<std::string>& pages,
            bool saveAllowed);
  /// True while open; false once closed (then `result` holds the outcome).
  bool Update(const UiInputState& input, float dt, IRpgDrawContext* dc);
  void Close(const std::string& text);
  void SetState(RpgMenuState next);
  void OnCommand(UiMenuResult answer);
  void ShowUseResult(bool success, const std::string& message);
  void Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t layer);

  void SetTextSize(std::int32_t size);
  void SetWindowSkin(const std::string& image, std::int32_t edge);
  void Layout(std::int32_t width, std::int32_t height);

  void BuildCommandList();
  /// Mode 0 every member enabled, 1 the living, 2 the fallen.
  void BuildPartyList(UiMenuList* list, std::int32_t mode);
  void BuildItemList();
  void BuildSkillList();
  void BuildEquipSlotList();
  void BuildEquipCandidateList();

  std::unique_ptr<IRpgUiModel> ownedModel;
  IRpgUiModel* model = nullptr;
  std::vector<std::string> pages;
  std::vector<std::string> pageKeys;
  bool saveAllowed = true;
  bool open = false;
  std::string result;
  RpgMenuState state = RpgMenuState::Closed;
  std::int32_t textSize = 24;
  std::int32_t screenWidth = 0, screenHeight = 0;
  std::int32_t itemPage = 0;
  std::array<std::int32_t, 2> pageCursor{0, 0};
  std::string selectedId;
  std::int32_t selectedScope = 2;
  std::int32_t actorIndex = 0;
  std::int32_t orderFirst = -1;
  std::string selectedSlot;
  std::vector<std::string> slotNames;
  std::vector<RpgUiEntry> rows;

  UiWindow commandWindow, goldWindow, partyWindow, headerWindow, listWindow, targetWindow, slotWindow,
      compareWindow, statusWindow;
  UiMenuList commandList, partyList, mainList, targetList, slotList;
  UiPopupMessage popup;

 private:
  std::string Term(std::string_view key) { return ResolveUiTerm(model, key); }
  float RowHeight() const;
  float MainWidth() const;
  /// Places the list window for the current state and lays the main list
  /// out in it.
  void PlaceListWindow();
  std::array<UiWindow*, 9> Windows();
  void UpdateItems(UiInputState input, IRpgDrawContext* dc);
  void UpdateStatus(const UiInputState& input, IRpgDrawContext* dc);
  void BackToList(UiMenuList* list, RpgMenuState back);
  void DrawHeader(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t layer);
  void DrawEquipCompare(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t layer);
  void DrawStatusPage(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t layer);
};

}  // namespace torvex::rpg
