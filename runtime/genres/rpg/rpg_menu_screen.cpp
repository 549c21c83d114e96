// The RPG field menu: windows and their placement, list rows, drawing, the
// state machine and its input.
#include "runtime/genres/rpg/rpg_menu_screen.h"

#include <algorithm>
#include <cmath>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/genres/rpg/rpg_ui_db_model.h"

namespace torvex::rpg {
namespace {

// Colours in the draw context's own order, 0xAABBGGRR: the labels are the
// light blue #80D0FF of the shop's, a raised value #FFE080, a lowered one
// (and state names) #8080FF, the order bar #FFD040.
constexpr std::uint32_t kMenuWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kMenuLabel = 0xFFFFD080u;
constexpr std::uint32_t kMenuRaised = 0xFF80E0FFu;
constexpr std::uint32_t kMenuLowered = 0xFFFF8080u;
constexpr std::uint32_t kMenuOrderBar = 0xFF40D0FFu;

bool MenuStateIn(RpgMenuState state, std::initializer_list<RpgMenuState> list) {
  return std::find(list.begin(), list.end(), state) != list.end();
}

// A window that is closing is no longer open but not yet settled, so it is still drawn until its
// animation ends.
bool MenuDrawsWindow(const UiWindow& window) { return window.IsOpen() || !window.IsSettled(); }

void MenuSetOpen(UiWindow* window, bool on) {
  if (on) {
    window->Open();
  } else {
    window->Close();
  }
}

}  // namespace

// The order here is the order on screen. Layout also counts these entries to size the command
// window while no pages have been set.
const std::vector<std::string>& DefaultMenuPages() {
  static const std::vector<std::string> pages = {"item", "skill", "equip", "status", "order", "save"};
  return pages;
}

RpgMenuScreen::RpgMenuScreen() {
  mainList.SetColumns(2);
}

// The popup's window is not in this list, so whatever is applied to all windows, such as the skin,
// must be applied to it separately. The pointers lead to members and are valid as long as this
// object.
std::array<UiWindow*, 9> RpgMenuScreen::Windows() {
  return {&commandWindow, &goldWindow, &partyWindow, &headerWindow, &listWindow,
          &targetWindow,  &slotWindow, &compareWindow, &statusWindow};
}

// One and a half times the text size: 24 gives rows of 36.
float RpgMenuScreen::RowHeight() const { return 1.5f * static_cast<float>(textSize > 0 ? textSize : 24); }

// Width left beside the command column. `c` must match the same expression in Layout; the 24 is a
// left margin of 16 plus a gap of 8. A 1280 wide screen with text 24 gives 1280 - 16 - 272 - 24 =
// 968.
float RpgMenuScreen::MainWidth() const {
  const float c = 10.0f * static_cast<float>(textSize) + 32;
  return static_cast<float>(screenWidth) - 16 - c - 24;
}

void RpgMenuScreen::SetTextSize(std::int32_t size) {
  textSize = size > 0 ? size : 24;
  // Before the first layout the screen size is unknown and there is nothing to place; Open or
  // Update lays the menu out later with the new size.
  if (screenWidth > 0 && screenHeight > 0) Layout(screenWidth, screenHeight);
}

void RpgMenuScreen::SetWindowSkin(const std::string& image, std::int32_t edge) {
  for (UiWindow* window : Windows()) window->SetSkin(image, edge);
  popup.window.SetSkin(image, edge);
}

// Places every window from the screen size, text size and page count. At 1280 x 720 with text 24
// and six pages, the command window is 272 wide and 6 * 36 + 32 = 248 high, the gold window starts
// at 16 + 248 + 8 = 272, and the header ends at 120, so the list starts at 128.
void RpgMenuScreen::Layout(std::int32_t width, std::int32_t height) {
  screenWidth = width;
  screenHeight = height;
  const auto W = static_cast<float>(width);
  const auto H = static_cast<float>(height);
  const float s = static_cast<float>(textSize);
  const float r = RowHeight();
  const float c = 10 * s + 32;
  const float e = MainWidth();
  const auto n = static_cast<float>(pages.empty() ? DefaultMenuPages().size() : pages.size());
  commandWindow.SetUiRect(W - 16 - c, 16, c, n * r + 32);
  goldWindow.SetUiRect(commandWindow.x, commandWindow.y + commandWindow.height + 8, c, r + 32);
  partyWindow.SetUiRect(16, 16, e, H - 32);
  headerWindow.SetUiRect(16, 16, e, 2 * r + 32);
  const float listTop = headerWindow.y + headerWindow.height + 8;
  listWindow.SetUiRect(16, listTop, e, H - 16 - listTop);
  // Right-aligned with the main area: at a main width of 968 it starts at 451.6, is 532.4 wide and
  // ends at 984, where the header ends too.
  targetWindow.SetUiRect(e + 16 - 0.55f * e, listTop, 0.55f * e, 4 * r + 32);
  slotWindow.SetUiRect(16, listTop, e, 4 * r + 32);
  const float compareTop = slotWindow.y + slotWindow.height + 8;
  // Takes the 45 percent that the equip list leaves free, less a gap of 8: the list ends at 0.55 *
  // e + 16 and this window starts 8 further right.
  compareWindow.SetUiRect(0.55f * e + 24, compareTop, 0.45f * e - 8, H - 16 - compareTop);
  statusWindow.SetUiRect(16, 16, e, H - 32);
  // The lists receive plain coordinates and not the window, so they must be laid out again after
  // any change to a window's rectangle.
  commandList.Layout(commandWindow.x, commandWindow.y, commandWindow.width, commandWindow.height, textSize, true);
  partyList.Layout(partyWindow.x, partyWindow.y, partyWindow.width, partyWindow.height, textSize, true);
  targetList.Layout(targetWindow.x, targetWindow.y, targetWindow.width, targetWindow.height, textSize, true);
  slotList.Layout(slotWindow.x, slotWindow.y, slotWindow.width, slotWindow.height, textSize, true);
  // Comes last because it reads the header and slot rectangles set above, and replaces the list's
  // rectangle with the one the current state needs.
  PlaceListWindow();
}

// One list window serves items, skills and equipment. In the equip states it sits below the slots
// in one column at 55 percent width, which leaves room for the comparison; otherwise it fills the
// area below the header in two columns. It reads `state`, so the state must be set before the
// call.
void RpgMenuScreen::PlaceListWindow() {
  const bool equip = MenuStateIn(state, {RpgMenuState::EquipSlots, RpgMenuState::EquipChoice});
  const float top = (equip ? slotWindow.y + slotWindow.height : headerWindow.y + headerWindow.height) + 8;
  const float width = equip ? 0.55f * MainWidth() : MainWidth();
  listWindow.SetUiRect(16, top, width, static_cast<float>(screenHeight) - 16 - top);
  mainList.SetColumns(equip ? 1 : 2);
  mainList.Layout(listWindow.x, listWindow.y, listWindow.width, listWindow.height, textSize, true);
}

// Builds a new model over the given database and state, which this screen does not own, and starts
// at the command list. The item page and its saved cursors are not reset here, so they carry over
// from the last opening.
void RpgMenuScreen::Open(const RpgDatabase* database, RpgState* rpgState, const std::vector<std::string>& menuPages,
                         bool allowSave) {
  ownedModel = std::make_unique<RpgUiDbModel>(database, rpgState, nullptr);
  model = ownedModel.get();
  pages = menuPages.empty() ? DefaultMenuPages() : menuPages;
  saveAllowed = allowSave;
  result.clear();
  open = true;
  orderFirst = -1;
  popup.Hide();
  // A provisional size so that the lists can be built; Update lays everything out again when the
  // draw context reports another one.
  if (screenWidth <= 0 || screenHeight <= 0) Layout(1280, 720);
  BuildCommandList();
  BuildPartyList(&partyList, 0);
  // Read once per opening; the equip states and the status page then work from this copy.
  model->EquipSlotNames(&slotNames);
  commandWindow.Open();
  goldWindow.Open();
  partyWindow.Open();
  // SetState stores the main list's cursor when it leaves Items, so the state is cleared first to
  // keep a reopening from overwriting the saved position.
  state = RpgMenuState::Closed;
  SetState(RpgMenuState::Commands);
}

// `text` stays in `result` after closing: empty for a plain exit, "menu:" plus the key for a page
// handled elsewhere. The item cursor is saved here because this path does not go through SetState.
void RpgMenuScreen::Close(const std::string& text) {
  if (state == RpgMenuState::Items) pageCursor[static_cast<std::size_t>(itemPage)] = mainList.Cursor();
  result = text;
  open = false;
  state = RpgMenuState::Closed;
  popup.Hide();
  for (UiWindow* window : Windows()) window->Close();
}

// The one place where a state's windows, focus and list contents are set up. The order matters:
// save the old cursor, set `state`, place the list window, which reads it, and then fill the lists
// for the new state.
void RpgMenuScreen::SetState(RpgMenuState next) {
  const RpgMenuState previous = state;
  // Must happen before any list is rebuilt, because skills and equipment reuse mainList and would
  // replace the item cursor.
  if (previous == RpgMenuState::Items) pageCursor[static_cast<std::size_t>(itemPage)] = mainList.Cursor();
  state = next;
  using S = RpgMenuState;
  const bool lists = MenuStateIn(next, {S::Items, S::ItemTarget, S::Skills, S::SkillTarget, S::EquipSlots,
                                        S::EquipChoice});
  const bool target = MenuStateIn(next, {S::ItemTarget, S::SkillTarget});
  const bool equip = MenuStateIn(next, {S::EquipSlots, S::EquipChoice});
  MenuSetOpen(&headerWindow, lists);
  MenuSetOpen(&listWindow, lists);
  MenuSetOpen(&targetWindow, target);
  MenuSetOpen(&slotWindow, equip);
  MenuSetOpen(&compareWindow, equip);
  MenuSetOpen(&statusWindow, next == S::Status);
  // The party window covers the same area as the header, list and status windows, so it is open
  // just when those are closed.
  MenuSetOpen(&partyWindow, !lists && next != S::Status);
  const bool partyPick = MenuStateIn(next, {S::SkillActor, S::EquipActor, S::StatusActor, S::OrderFirst,
                                            S::OrderSecond});
  commandList.focused = next == S::Commands;
  partyList.focused = partyPick;
  // While the commands have the focus the party is shown as plain information, without a cursor.
  partyList.showCursor = partyPick;
  mainList.focused = MenuStateIn(next, {S::Items, S::Skills, S::EquipChoice});
  slotList.focused = next == S::EquipSlots;
  // Can stay focused, since Update passes input to this list in the two target states alone.
  targetList.focused = true;
  PlaceListWindow();
  switch (next) {
    case S::Commands:
      BuildCommandList();
      BuildPartyList(&partyList, 0);
      break;
    case S::Items:
      BuildItemList();
      // Coming from the commands, mainList may still hold skills or equipment, so the saved cursor
      // is put back. Coming back from the target window it has held the items all along and its
      // cursor is left as it is.
      if (previous == S::Commands) mainList.SetCursor(pageCursor[static_cast<std::size_t>(itemPage)]);
      break;
    case S::ItemTarget:
    case S::SkillTarget: {
      // Scope 5 is aimed at fallen members, so the living are disabled; with other scopes it is
      // the reverse.
      BuildPartyList(&targetList, selectedScope == 5 ? 2 : 1);
      // The window shrinks or grows to the party: three members give 3 * 36 + 32 = 140 with text
      // 24. An empty party still gets the height of one row.
      const auto count = static_cast<float>(std::max(1, targetList.Count()));
      targetWindow.SetUiRect(targetWindow.x, targetWindow.y, targetWindow.width, count * RowHeight() + 32);
      targetList.Layout(targetWindow.x, targetWindow.y, targetWindow.width, targetWindow.height, textSize, true);
      break;
    }
    case S::Skills:
      // A newly chosen actor starts at the top, while a return from the target window keeps the
      // skill that was selected.
      if (previous == S::SkillActor) mainList.SetCursor(0);
      BuildSkillList();
      break;
    case S::EquipSlots:
      if (previous == S::EquipActor) slotList.SetCursor(0);
      BuildEquipSlotList();
      // Must follow the slot list and its cursor, since the candidates are those of the slot under
      // that cursor.
      BuildEquipCandidateList();
      mainList.SetCursor(0);
      break;
    case S::EquipChoice:
      BuildEquipCandidateList();
      // Row 0 is the entry that takes the equipment off.
      mainList.SetCursor(0);
      break;
    case S::SkillActor:
    case S::EquipActor:
    case S::StatusActor:
    case S::OrderFirst:
    case S::OrderSecond:
      BuildPartyList(&partyList, 0);
      // Forgets the first pick, so callers that still need it must copy it before they enter this
      // state.
      if (next == S::OrderFirst) orderFirst = -1;
      break;
    default:
      break;
  }
}

// An entry is a key or "key:label". "item:Bag" gives the key "item" labelled "Bag", while "item"
// and "item:" both take the label from the term "menu_item". pageKeys is filled in step with the
// rows, so the list's cursor indexes it directly. Keys without a rule below stay enabled.
void RpgMenuScreen::BuildCommandList() {
  pageKeys.clear();
  const std::int32_t party = model != nullptr ? model->PartySize() : 0;
  std::vector<UiMenuItem> items;
  for (const std::string& entry : pages) {
    const std::size_t colon = entry.find(':');
    std::string key = entry;
    std::string label;
    if (colon != std::string::npos && colon + 1 < entry.size()) {
      key = entry.substr(0, colon);
      label = entry.substr(colon + 1);
    } else if (colon != std::string::npos) {
      key = entry.substr(0, colon);
    }
    if (label.empty()) label = Term("menu_" + key);
    bool enabled = true;
    if (key == "save") {
      enabled = saveAllowed;
    } else if (key == "order") {
      // Changing the order takes at least two members.
      enabled = party > 1;
    } else if (key == "skill" || key == "equip" || key == "status") {
      enabled = party >= 1;
    }
    items.push_back({label, {}, {}, enabled, key});
    pageKeys.push_back(key);
  }
  commandList.SetItems(std::move(items));
  const float height = static_cast<float>(pageKeys.size()) * RowHeight() + 32;
  // Layout may have sized the window for another number of pages. With three pages and text 24 the
  // height becomes 3 * 36 + 32 = 140 and the gold window moves up to 16 + 140 + 8 = 164.
  if (std::fabs(commandWindow.height - height) > 0.5f) {
    commandWindow.SetUiRect(commandWindow.x, commandWindow.y, commandWindow.width, height);
    goldWindow.SetUiRect(goldWindow.x, commandWindow.y + height + 8, goldWindow.width, goldWindow.height);
    commandList.Layout(commandWindow.x, commandWindow.y, commandWindow.width, commandWindow.height, textSize, true);
  }
}

// Mode 0 enables everyone, 1 those with at least 1 HP, 2 those with none. Members who do not
// qualify are disabled and not left out, because the callers pass the row number on as the party
// index.
void RpgMenuScreen::BuildPartyList(UiMenuList* list, std::int32_t mode) {
  std::vector<UiMenuItem> items;
  const std::int32_t size = model != nullptr ? model->PartySize() : 0;
  for (std::int32_t i = 0; i < size; ++i) {
    RpgActorView view;
    if (!model->GetActorView(i, &view)) continue;
    std::string label = view.name;
    // There is room for one state here; the status page shows them all.
    if (!view.stateNames.empty()) label += "  " + view.stateNames.front();
    const std::string value = Term("lv") + " " + std::to_string(view.level) + "  " + Term("hp") + " " +
                              std::to_string(view.hp) + "/" + std::to_string(view.hpMax) + "  " + Term("mp") + " " +
                              std::to_string(view.mp) + "/" + std::to_string(view.mpMax);
    const bool enabled = mode == 0 || (mode == 1 && view.hp >= 1) || (mode == 2 && view.hp <= 0);
    items.push_back({label, value, {}, enabled, view.id});
  }
  list->SetItems(std::move(items));
}

// `rows` keeps the model's entries in the same order as the visible rows, so a cursor position
// finds the id, scope and description behind a row. Skills and equip candidates fill the same
// vector, which therefore always belongs to the list built last.
void RpgMenuScreen::BuildItemList() {
  if (model == nullptr) return;
  model->ListInventory(itemPage, false, &rows);
  std::vector<UiMenuItem> items;
  for (const RpgUiEntry& row : rows) {
    items.push_back({row.name, ":" + std::to_string(row.count), row.icon, row.usable, row.id});
  }
  mainList.SetItems(std::move(items));
}

void RpgMenuScreen::BuildSkillList() {
  if (model == nullptr) return;
  model->ListSkills(actorIndex, false, &rows);
  std::vector<UiMenuItem> items;
  for (const RpgUiEntry& row : rows) items.push_back({row.name, std::to_string(row.count), row.icon, row.usable, row.id});
  mainList.SetItems(std::move(items));
}

void RpgMenuScreen::BuildEquipSlotList() {
  std::vector<UiMenuItem> items;
  for (const std::string& name : slotNames) {
    const std::string worn = model != nullptr ? model->EquippedIn(actorIndex, name) : std::string();
    items.push_back({Term("slot_" + name), worn.empty() ? "-" : model->DisplayName(worn), {}, true, name});
  }
  slotList.SetItems(std::move(items));
}

// Takes the slot from the slot list's cursor and stores it in selectedSlot, which the preview and
// the equip call use later. A cursor outside the slot names leaves the slot empty.
void RpgMenuScreen::BuildEquipCandidateList() {
  const std::int32_t cursor = slotList.Cursor();
  selectedSlot = cursor >= 0 && static_cast<std::size_t>(cursor) < slotNames.size()
                     ? slotNames[static_cast<std::size_t>(cursor)]
                     : std::string();
  if (model != nullptr) {
    model->ListEquipCandidates(actorIndex, selectedSlot, &rows);
  } else {
    rows.clear();
  }
  RpgUiEntry off;
  off.name = Term("unequip");
  // Put into `rows` itself and not just into the visible items, so that both keep the same
  // indices. Its empty id is what tells Equip to take the item off.
  rows.insert(rows.begin(), off);
  std::vector<UiMenuItem> items;
  for (const RpgUiEntry& row : rows) {
    items.push_back({row.name, row.id.empty() ? std::string() : ":" + std::to_string(row.count), row.icon, row.usable,
                     row.id});
  }
  mainList.SetItems(std::move(items));
}

// Rebuilds both party lists, since the use may have changed HP, MP or states. The target cursor is
// kept so that the next use starts at the same member. A success without a message shows no popup.
void RpgMenuScreen::ShowUseResult(bool success, const std::string& message) {
  // The failure's buzzer goes out through the frame's context (Update).
  std::string text = message;
  if (!success && text.empty()) text = Term("cannot_use");
  BuildPartyList(&partyList, 0);
  const std::int32_t cursor = targetList.Cursor();
  BuildPartyList(&targetList, selectedScope == 5 ? 2 : 1);
  targetList.SetCursor(cursor);
  if (!text.empty()) popup.Show(text, 0);
}

// Pages this screen knows lead to a state. Any other key, "save" among them, closes the menu with
// a result such as "menu:save" for the owner to act on.
void RpgMenuScreen::OnCommand(UiMenuResult answer) {
  if (answer == kUiMenuCancelled) {
    Close("");
    return;
  }
  if (answer != kUiMenuDecided) return;
  const std::int32_t cursor = commandList.Cursor();
  if (cursor < 0 || static_cast<std::size_t>(cursor) >= pageKeys.size()) return;
  // Refers into pageKeys, which BuildCommandList clears and refills, so it must not be read after
  // a change to the Commands state.
  const std::string& key = pageKeys[static_cast<std::size_t>(cursor)];
  if (key == "item") {
    SetState(RpgMenuState::Items);
  } else if (key == "skill") {
    SetState(RpgMenuState::SkillActor);
  } else if (key == "equip") {
    SetState(RpgMenuState::EquipActor);
  } else if (key == "status") {
    SetState(RpgMenuState::StatusActor);
  } else if (key == "order") {
    SetState(RpgMenuState::OrderFirst);
  } else {
    Close("menu:" + key);
  }
}

// Entering a state rebuilds its list, so the cursor is read before and put back after; the player
// returns to the member they came from.
void RpgMenuScreen::BackToList(UiMenuList* list, RpgMenuState back) {
  const std::int32_t cursor = list->Cursor();
  SetState(back);
  list->SetCursor(cursor);
}

// Runs one frame and returns whether the menu is still open. Windows animate first; then a shown
// popup takes all input, the menu key closes everything, and what remains goes to the handler of
// the current state.
bool RpgMenuScreen::Update(const UiInputState& frameInput, float dt, IRpgDrawContext* dc) {
  if (!open || model == nullptr) return false;
  // Catches a resized screen, and also the provisional size that Open may have used.
  if (dc->Width() != screenWidth || dc->Height() != screenHeight) Layout(dc->Width(), dc->Height());
  for (UiWindow* window : Windows()) window->Animate(dt);
  using S = RpgMenuState;
  if (popup.IsShown()) {
    // The list rows are checked again when the popup closes, so the player can go on using the
    // same item or skill from the target window until it runs out.
    if (!popup.Update(frameInput, dt)) {
      if (state == S::ItemTarget) {
        BuildItemList();
        // The last one was used up, so there is nothing left to aim.
        if (model->ItemCount(selectedId) < 1) SetState(S::Items);
      } else if (state == S::SkillTarget) {
        BuildSkillList();
        const UiMenuItem* row = mainList.SelectedItem();
        // The skill can no longer be used, for instance because the MP left do not cover it, so
        // the player goes back to the list.
        if (row == nullptr || !row->enabled) SetState(S::Skills);
      }
    }
    // Also returned in the frame that closes the popup, so the key that dismissed it does not act
    // on the list behind it.
    return true;
  }
  if ((frameInput.triggers & kUiNavMenu) != 0) {
    dc->PlaySound("cancel");
    Close("");
    return false;
  }
  UiInputState input = frameInput;
  // A hit on the corner button is turned into a cancel for whichever state is active. The pointer
  // press and release are removed so that a list below does not take the same click.
  if (UiHitsCornerButton(input, dc, textSize)) {
    input.triggers |= kUiNavCancel;
    input.pointerPressed = 0;
    input.pointerReleased = 0;
  }
  auto useResult = [&](bool ok, const std::string& message) {
    if (!ok) dc->PlaySound("buzzer");
    ShowUseResult(ok, message);
  };
  switch (state) {
    case S::Commands:
      OnCommand(commandList.Update(input, dc));
      break;
    case S::Items:
      UpdateItems(input, dc);
      break;
    case S::ItemTarget: {
      const UiMenuResult r = targetList.Update(input, dc);
      if (r == kUiMenuCancelled) {
        SetState(S::Items);
      } else if (r == kUiMenuDecided) {
        std::string message;
        // The target list has one row per party member in party order, so its cursor serves as the
        // target index.
        const bool ok = model->UseItem(selectedId, targetList.Cursor(), &message);
        useResult(ok, message);
        BuildItemList();
      }
      break;
    }
    case S::SkillActor:
    case S::EquipActor:
    case S::StatusActor: {
      const UiMenuResult r = partyList.Update(input, dc);
      if (r == kUiMenuCancelled) {
        SetState(S::Commands);
      } else if (r == kUiMenuDecided) {
        // The chosen member stays the subject of the skill, equip and status states that follow.
        actorIndex = partyList.Cursor();
        SetState(state == S::SkillActor ? S::Skills : state == S::EquipActor ? S::EquipSlots : S::Status);
      }
      break;
    }
    case S::Skills: {
      const UiMenuResult r = mainList.Update(input, dc);
      if (r == kUiMenuCancelled) {
        BackToList(&partyList, S::SkillActor);
      } else if (r == kUiMenuDecided) {
        const std::int32_t cursor = mainList.Cursor();
        if (cursor < 0 || static_cast<std::size_t>(cursor) >= rows.size()) break;
        selectedId = rows[static_cast<std::size_t>(cursor)].id;
        selectedScope = rows[static_cast<std::size_t>(cursor)].scope;
        // Scopes 2 and 5 need a target picked by the player. Scopes 3 and 4 act at once, with -1
        // or the user as the target, and the remaining ones are refused with a buzzer.
        if (selectedScope == 2 || selectedScope == 5) {
          SetState(S::SkillTarget);
        } else if (selectedScope == 3 || selectedScope == 4) {
          std::string message;
          const bool ok = model->UseSkill(actorIndex, selectedId, selectedScope == 4 ? actorIndex : -1, &message);
          useResult(ok, message);
          // Paying the MP can make other skills unusable, so the rows are built again.
          BuildSkillList();
        } else {
          dc->PlaySound("buzzer");
        }
      }
      break;
    }
    case S::SkillTarget: {
      const UiMenuResult r = targetList.Update(input, dc);
      if (r == kUiMenuCancelled) {
        SetState(S::Skills);
      } else if (r == kUiMenuDecided) {
        std::string message;
        const bool ok = model->UseSkill(actorIndex, selectedId, targetList.Cursor(), &message);
        useResult(ok, message);
        BuildSkillList();
      }
      break;
    }
    case S::EquipSlots: {
      const std::int32_t before = slotList.Cursor();
      const UiMenuResult r = slotList.Update(input, dc);
      // The candidates follow the slot cursor. This comes before the answer is handled, so a move
      // and a decision in one frame still open the right slot.
      if (slotList.Cursor() != before) {
        BuildEquipCandidateList();
        mainList.SetCursor(0);
      }
      if (r == kUiMenuDecided) {
        SetState(S::EquipChoice);
      } else if (r == kUiMenuCancelled) {
        BackToList(&partyList, S::EquipActor);
      }
      break;
    }
    case S::EquipChoice: {
      const UiMenuResult r = mainList.Update(input, dc);
      if (r == kUiMenuCancelled) {
        SetState(S::EquipSlots);
      } else if (r == kUiMenuDecided) {
        const UiMenuItem* row = mainList.SelectedItem();
        // The unequip row has an empty key, and so does a missing row: both ask the model to clear
        // the slot.
        if (!model->Equip(actorIndex, selectedSlot, row != nullptr ? row->key : std::string())) {
          dc->PlaySound("buzzer");
        }
        // Taken after success and failure alike. Entering from EquipChoice leaves the slot cursor
        // where it was and reads the worn items anew.
        SetState(S::EquipSlots);
      }
      break;
    }
    case S::Status:
      UpdateStatus(input, dc);
      break;
    case S::OrderFirst: {
      const UiMenuResult r = partyList.Update(input, dc);
      if (r == kUiMenuCancelled) {
        SetState(S::Commands);
      } else if (r == kUiMenuDecided) {
        orderFirst = partyList.Cursor();
        SetState(S::OrderSecond);
      }
      break;
    }
    case S::OrderSecond: {
      const UiMenuResult r = partyList.Update(input, dc);
      if (r == kUiMenuCancelled) {
        // SetState clears orderFirst on the way back, so it is copied first to put the cursor on
        // that member.
        const std::int32_t first = orderFirst;
        SetState(S::OrderFirst);
        partyList.SetCursor(first);
      } else if (r == kUiMenuDecided) {
        const std::int32_t second = partyList.Cursor();
        // Picking the same member twice swaps nothing and makes no buzzer sound.
        if (second != orderFirst && !model->SwapPartyMembers(orderFirst, second)) dc->PlaySound("buzzer");
        SetState(S::OrderFirst);
        partyList.SetCursor(second);
      }
      break;
    }
    default:
      break;
  }
  // False in the frame in which a handler closed the menu, so the owner can read `result` right
  // away.
  return open;
}

// Takes its own copy of the input because it removes the direction keys after a page change.
void RpgMenuScreen::UpdateItems(UiInputState input, IRpgDrawContext* dc) {
  const std::int32_t columns = std::max(1, mainList.Columns());
  const std::int32_t cursor = mainList.Cursor();
  const bool leftColumn = cursor % columns == 0;
  // The last item counts as the right edge even in the left column: with five items in two
  // columns, cursor 4 can turn the page both ways. On an empty page Count() - 1 is -1, so the
  // right key still leaves it.
  const bool rightColumn = cursor % columns == columns - 1 || cursor >= mainList.Count() - 1;
  if (((input.triggers & kUiNavLeft) != 0 && leftColumn) || ((input.triggers & kUiNavRight) != 0 && rightColumn)) {
    // Stored under the old page before itemPage flips; each of the two pages keeps its own cursor.
    pageCursor[static_cast<std::size_t>(itemPage)] = cursor;
    itemPage = itemPage == 0 ? 1 : 0;
    BuildItemList();
    mainList.SetCursor(pageCursor[static_cast<std::size_t>(itemPage)]);
    dc->PlaySound("cursor");
    // Without this the list would also move its cursor on the new page for the same key press.
    input.triggers &= ~(kUiNavLeft | kUiNavRight);
  }
  const UiMenuResult r = mainList.Update(input, dc);
  if (r == kUiMenuCancelled) {
    SetState(RpgMenuState::Commands);
    return;
  }
  if (r != kUiMenuDecided) return;
  const std::int32_t at = mainList.Cursor();
  if (at < 0 || static_cast<std::size_t>(at) >= rows.size()) return;
  selectedId = rows[static_cast<std::size_t>(at)].id;
  selectedScope = rows[static_cast<std::size_t>(at)].scope;
  if (selectedScope == 2 || selectedScope == 5) {
    SetState(RpgMenuState::ItemTarget);
  } else if (selectedScope == 3 || selectedScope == 4) {
    std::string message;
    // No user has been picked for an item, so scopes 3 and 4 both pass -1 here, whereas a skill of
    // scope 4 passes its user.
    const bool ok = model->UseItem(selectedId, -1, &message);
    if (!ok) dc->PlaySound("buzzer");
    ShowUseResult(ok, message);
    BuildItemList();
  } else {
    dc->PlaySound("buzzer");
  }
}

void RpgMenuScreen::UpdateStatus(const UiInputState& input, IRpgDrawContext* dc) {
  const std::int32_t size = model->PartySize();
  if (size >= 1) {
    if ((input.triggers & (kUiNavRight | kUiNavDown)) != 0) {
      actorIndex = (actorIndex + 1) % size;
      dc->PlaySound("cursor");
      return;
    }
    if ((input.triggers & (kUiNavLeft | kUiNavUp)) != 0) {
      // Adding `size` first keeps the value from going negative: from member 0 of 3 it is (0 + 3 -
      // 1) % 3 = 2. The check above rules out a modulo by zero.
      actorIndex = (actorIndex + size - 1) % size;
      dc->PlaySound("cursor");
      return;
    }
  }
  if ((input.triggers & (kUiNavCancel | kUiNavConfirm)) != 0 || input.pointerPressed != 0) {
    dc->PlaySound("cancel");
    // The player may have paged to another member, so the picker is set to the one last shown.
    partyList.SetCursor(actorIndex);
    SetState(RpgMenuState::StatusActor);
  }
}

// Layers rise with L: party, commands and gold at the bottom, then the page windows, the target
// window, the popup and the corner button. Text goes one layer above its window, so a new element
// needs a layer that fits between them.
void RpgMenuScreen::Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t L) {
  if (!open || model == nullptr) return;
  const float r = RowHeight();
  const float s = static_cast<float>(textSize);
  // Centres a line of 1.3 times the text size in its row: (36 - 31.2) / 2 = 2.4 with text 24.
  const float g = (r - 1.3f * s) / 2;
  partyWindow.Draw(dc, L);
  partyList.Draw(dc, cache, partyWindow, textSize, L + 1);
  float bx = 0, by = 0, bw = 0, bh = 0;
  // Marks the first pick while the second is being chosen. ItemRect comes last in the test because
  // it fills the rectangle used below.
  if (state == RpgMenuState::OrderSecond && orderFirst >= 0 && partyWindow.IsFullyOpen() &&
      partyList.ItemRect(orderFirst, &bx, &by, &bw, &bh)) {
    dc->FillRect(bx, by, 6, bh, kMenuOrderBar, L + 2);
  }
  commandWindow.Draw(dc, L);
  commandList.Draw(dc, cache, commandWindow, textSize, L + 1);
  goldWindow.Draw(dc, L);
  if (goldWindow.IsFullyOpen()) {
    std::string currency = model->CurrencyName();
    if (currency.empty()) currency = Term("currency");
    cache->DrawText(dc, std::to_string(model->Gold()) + " " + currency, textSize,
                    goldWindow.x + goldWindow.width - 16, goldWindow.y + 16 + g, kMenuWhite, L + 1,
                    UiTextAlign::kRight);
  }
  DrawHeader(dc, cache, L + 2);
  if (MenuDrawsWindow(listWindow)) listWindow.Draw(dc, L + 2);
  mainList.Draw(dc, cache, listWindow, textSize, L + 3);
  if (MenuDrawsWindow(slotWindow)) slotWindow.Draw(dc, L + 2);
  slotList.Draw(dc, cache, slotWindow, textSize, L + 3);
  DrawEquipCompare(dc, cache, L + 2);
  DrawStatusPage(dc, cache, L + 2);
  targetWindow.Draw(dc, L + 4);
  targetList.Draw(dc, cache, targetWindow, textSize, L + 5);
  popup.Draw(dc, cache, textSize, L + 6);
  DrawCornerButton(dc, cache, Term("back"), textSize, L + 8);
}

void RpgMenuScreen::DrawHeader(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t L) {
  headerWindow.Draw(dc, L);
  if (!headerWindow.IsFullyOpen()) return;
  const float r = RowHeight();
  const float g = (r - 1.3f * static_cast<float>(textSize)) / 2;
  const float top = headerWindow.y + 16 + g;
  std::string title;
  using S = RpgMenuState;
  if (MenuStateIn(state, {S::Items, S::ItemTarget})) {
    title = "◀ " + Term(itemPage == 1 ? "page_key" : "page_items") + " ▶";
  } else if (MenuStateIn(state, {S::Skills, S::SkillTarget, S::EquipSlots, S::EquipChoice})) {
    RpgActorView view;
    if (model->GetActorView(actorIndex, &view)) title = view.name;
  }
  if (!title.empty()) {
    cache->DrawText(dc, title, textSize, headerWindow.x + headerWindow.width - 16, top, kMenuLabel, L + 1,
                    UiTextAlign::kRight);
  }
  std::string description;
  const std::int32_t cursor = mainList.Cursor();
  // The description comes from `rows`, which matches mainList by index, so the range is checked in
  // case the two differ in length.
  if (mainList.SelectedItem() != nullptr && cursor >= 0 && static_cast<std::size_t>(cursor) < rows.size()) {
    description = rows[static_cast<std::size_t>(cursor)].description;
  } else if (state == S::Items) {
    description = Term("no_item");
  }
  if (description.empty()) return;
  const std::vector<std::string> lines = SplitUiLines(description);
  // The header is two rows high, so further lines are dropped.
  for (std::size_t k = 0; k < lines.size() && k < 2; ++k) {
    cache->DrawText(dc, lines[k], textSize, headerWindow.x + 16, top + static_cast<float>(k) * r, kMenuWhite, L + 1,
                    UiTextAlign::kLeft);
  }
}

void RpgMenuScreen::DrawEquipCompare(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t L) {
  if (!MenuDrawsWindow(compareWindow)) return;
  compareWindow.Draw(dc, L);
  if (!compareWindow.IsFullyOpen()) return;
  std::vector<std::string> names;
  model->ParamNames(&names);
  std::vector<std::int32_t> before, after;
  bool preview = false;
  // A preview exists just while an item is being chosen. In the slot list, or when the model
  // cannot preview, the current values are shown alone.
  if (state == RpgMenuState::EquipChoice && mainList.SelectedItem() != nullptr) {
    preview = model->PreviewEquip(actorIndex, selectedSlot, mainList.SelectedItem()->key, &before, &after);
  }
  if (!preview) model->ActorParams(actorIndex, &before);
  const float step = 0.9f * RowHeight();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const float y = compareWindow.y + 16 + static_cast<float>(i) * step;
    // Stops before a row would cross the bottom edge. At 1280 x 720 with text 24 the window runs
    // from 312 to 704 and a row takes 32.4, so eleven rows fit.
    if (y + step > compareWindow.y + compareWindow.height) break;
    cache->DrawText(dc, names[i], textSize, compareWindow.x + 16, y, kMenuLabel, L + 1, UiTextAlign::kLeft);
    // Values missing from a vector shorter than the names are shown as 0.
    const std::int32_t now = i < before.size() ? before[i] : 0;
    std::string text = std::to_string(now);
    std::uint32_t colour = kMenuWhite;
    if (preview) {
      const std::int32_t then = i < after.size() ? after[i] : 0;
      text += " → " + std::to_string(then);
      colour = then > now ? kMenuRaised : then < now ? kMenuLowered : kMenuWhite;
    }
    cache->DrawText(dc, text, textSize, compareWindow.x + compareWindow.width - 16, y, colour, L + 1,
                    UiTextAlign::kRight);
  }
}

// Reads the actor from the model on each draw, so paging in UpdateStatus needs nothing more than a
// new actorIndex.
void RpgMenuScreen::DrawStatusPage(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t L) {
  if (!MenuDrawsWindow(statusWindow)) return;
  statusWindow.Draw(dc, L);
  RpgActorView view;
  if (!statusWindow.IsFullyOpen() || !model->GetActorView(actorIndex, &view)) return;
  const float r = RowHeight();
  const float s = static_cast<float>(textSize);
  const float x = statusWindow.x + 32;
  const float y0 = statusWindow.y + 16;
  const float half = statusWindow.width / 2;
  auto text = [&](const std::string& t, float tx, float ty, std::uint32_t colour, UiTextAlign align) {
    cache->DrawText(dc, t, textSize, tx, ty, colour, L + 1, align);
  };
  text(view.className.empty() ? view.name : view.name + "  " + view.className, x, y0, kMenuWhite, UiTextAlign::kLeft);
  text(Term("lv") + " " + std::to_string(view.level), x, y0 + r, kMenuWhite, UiTextAlign::kLeft);
  if (!view.stateNames.empty()) {
    std::string joined;
    for (const std::string& name : view.stateNames) joined += (joined.empty() ? "" : " ") + name;
    text(joined, x + half / 2, y0 + r, kMenuLowered, UiTextAlign::kLeft);
  }
  text(Term("hp") + " " + std::to_string(view.hp) + "/" + std::to_string(view.hpMax) + "   " + Term("mp") + " " +
           std::to_string(view.mp) + "/" + std::to_string(view.mpMax),
       x, y0 + 2 * r, kMenuWhite, UiTextAlign::kLeft);
  text(Term("exp") + " " + std::to_string(view.exp), x, y0 + 3 * r, kMenuWhite, UiTextAlign::kLeft);
  // A negative `next` is shown as a dash instead of a number.
  text(Term("next") + " " + (view.next < 0 ? std::string("-") : std::to_string(view.next)), x, y0 + 4 * r, kMenuWhite,
       UiTextAlign::kLeft);
  std::vector<std::string> names;
  std::vector<std::int32_t> values;
  model->ParamNames(&names);
  model->ActorParams(actorIndex, &values);
  // Both columns start half a row below the five text rows: 32 + 5.5 * 36 = 230 with text 24.
  // Parameters fill the left half and equipment slots the right.
  const float lines = y0 + 5.5f * r;
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
    const float y = lines + static_cast<float>(i) * r;
    text(names[i], x, y, kMenuLabel, UiTextAlign::kLeft);
    text(std::to_string(values[i]), x + half - 48, y, kMenuWhite, UiTextAlign::kRight);
  }
  for (std::size_t i = 0; i < slotNames.size(); ++i) {
    const float y = lines + static_cast<float>(i) * r;
    text(Term("slot_" + slotNames[i]), x + half, y, kMenuLabel, UiTextAlign::kLeft);
    const std::string worn = model->EquippedIn(actorIndex, slotNames[i]);
    // The worn item starts five text sizes after its slot label, 120 with text 24, so longer slot
    // labels would run into it.
    text(worn.empty() ? "-" : model->DisplayName(worn), x + half + 5 * s, y, kMenuWhite, UiTextAlign::kLeft);
  }
}

}  // namespace torvex::rpg
