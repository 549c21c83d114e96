// The RPG battle screen's command input: one member's command menu, the
// skill or item list, target choice by scope with keys and pointer, the
// steps back, and the finished command for the host.
#include "runtime/genres/rpg/rpg_battle_screen.h"

#include <algorithm>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/genres/rpgdb/rpg_database.h"

namespace torvex::rpg {
namespace {

using BattleInputState = RpgBattleScreenState;

// Turns key and pointer input into one RpgBattleCommand for one party member at a time.
// BeginActorInput sets the member and opens the menu, HandleInput routes a frame's input by state,
// and StartTargeting either finishes the command at once or enters a target state in which
// UpdateTargeting completes pending. FinishCommand leaves the result in command with commandReady
// set, where it waits until TakeCommand hands it over and resets the member to -1. A step back to
// the previous member travels the same way, as an empty command with backRequested set.
RpgBattleCommand BattleEmptyCommand() { return RpgBattleCommand{kRpgCommandNone, "", 1, -1}; }

}  // namespace

// Falls back to 0 when there is no model or no member can act, so callers get an index in every
// case.
std::int32_t RpgBattleScreen::EscapeMember() {
  if (model == nullptr) return 0;
  const auto n = static_cast<std::int32_t>(party.size());
  for (std::int32_t i = 0; i < n; ++i) {
    if (model->BattlerCanAct(i)) return i;
  }
  return 0;
}

// The member must be stored before the menu opens, because OpenCommandMenu lists skills and
// decides on the escape entry from it. An index outside the party gives a prompt with an empty
// name.
void RpgBattleScreen::BeginActorInput(std::int32_t member) {
  actor = member;
  commandReady = false;
  backRequested = false;
  if (model != nullptr) {
    const bool known = member >= 0 && static_cast<std::size_t>(member) < party.size();
    const std::string name = known ? party[static_cast<std::size_t>(member)].name : std::string();
    message = FormatTerm(ResolveUiTerm(model, "cmd_prompt"), name, "", 0, "");
  }
  OpenCommandMenu();
}

// The key serves twice: with the prefix "cmd_" it finds the label, and unprefixed it is what
// HandleInput compares after a decision.
void RpgBattleScreen::AddCommand(std::vector<UiMenuItem>* items, const std::string& key, bool enabled) {
  items->push_back({ResolveUiTerm(model, "cmd_" + key), {}, {}, enabled, key});
}

void RpgBattleScreen::OpenCommandMenu() {
  if (model == nullptr) return;
  std::vector<RpgUiEntry> skills, bag;
  model->ListSkills(actor, true, &skills);
  model->ListInventory(0, true, &bag);
  // The item command is enabled by a usable row, not by a filled bag: a bag with nothing usable in
  // battle leaves it disabled.
  const bool anyUsable = std::any_of(bag.begin(), bag.end(), [](const RpgUiEntry& row) { return row.usable; });
  std::vector<UiMenuItem> items;
  AddCommand(&items, "attack", true);
  AddCommand(&items, "skill", !skills.empty());
  AddCommand(&items, "item", anyUsable);
  AddCommand(&items, "guard", true);
  // The battle escapes through the first member able to act, so that
  // member's menu offers it (member 0 unless it cannot act).
  if (actor == EscapeMember() && model->CanEscape()) AddCommand(&items, "escape", true);
  const std::int32_t count = static_cast<std::int32_t>(items.size());
  // Reopening the menu during input keeps the cursor. A new member starts from Idle and so begins
  // at the first entry.
  const std::int32_t cursor = state != BattleInputState::Idle ? commandList.Cursor() : 0;
  commandList.SetItems(std::move(items));
  commandList.SetCursor(cursor);
  commandList.focused = true;
  // The height follows the number of entries and the window grows upwards, keeping its lower edge
  // 8 above the status window. Five rows of 30 give 182, which puts the top 190 above it.
  const float h = RowHeight() * static_cast<float>(count) + 32;
  commandWindow.SetUiRect(commandWindow.x, statusWindow.y - 8 - h, commandWindow.width, h);
  commandList.Layout(commandWindow.x, commandWindow.y, commandWindow.width, commandWindow.height, textSize, true);
  commandWindow.Open();
  listWindow.Close();
  state = BattleInputState::Command;
}

// Fills choices and the visible list in the same order, so the list cursor can index choices when
// a row is decided. It needs a model, which OpenCommandMenu has already checked before the menu
// appears.
void RpgBattleScreen::OpenChoiceList(bool skills) {
  if (skills) {
    model->ListSkills(actor, true, &choices);
  } else {
    model->ListInventory(0, true, &choices);
  }
  std::vector<UiMenuItem> items;
  for (const RpgUiEntry& row : choices) {
    // Skills show the bare number and items a colon before it, as in ":3".
    const std::string value = skills ? std::to_string(row.count) : ":" + std::to_string(row.count);
    items.push_back({row.name, value, row.icon, row.usable, row.id});
  }
  choiceList.SetItems(std::move(items));
  choiceList.SetCursor(0);
  listWindow.Open();
  commandList.focused = false;
  state = skills ? BattleInputState::SkillList : BattleInputState::ItemList;
}

void RpgBattleScreen::HandleInput(const UiInputState& frameInput, IRpgDrawContext* dc) {
  UiInputState input = frameInput;
  // A press on the corner button becomes a cancel. The pointer press is cleared so that the same
  // press cannot also hit a menu row or a target.
  if (UiHitsCornerButton(input, dc, textSize)) {
    input.triggers |= kUiNavCancel;
    input.pointerPressed = 0;
  }
  switch (state) {
    case BattleInputState::Command: {
      const UiMenuResult r = commandList.Update(input, dc);
      if (r == kUiMenuCancelled) {
        // The first member has nobody to step back to, so a cancel there does nothing.
        if (actor > 0) {
          backRequested = true;
          command = BattleEmptyCommand();
          commandReady = true;
          state = BattleInputState::Idle;
          commandWindow.Close();
        }
      } else if (r == kUiMenuDecided) {
        const UiMenuItem* item = commandList.SelectedItem();
        const std::string key = item != nullptr ? item->key : std::string();
        if (key == "attack") {
          StartTargeting(static_cast<std::int32_t>(RpgScope::OneEnemy), kRpgCommandAttack, "");
        } else if (key == "guard") {
          FinishCommand({kRpgCommandGuard, "", 0, actor});
        } else if (key == "escape") {
          FinishCommand({kRpgCommandEscape, "", 1, -1});
        } else {
          // Any key not handled above lands here, and everything but "skill" opens the item list.
          OpenChoiceList(key == "skill");
        }
      }
      break;
    }
    case BattleInputState::SkillList:
    case BattleInputState::ItemList: {
      const UiMenuResult r = choiceList.Update(input, dc);
      if (r == kUiMenuCancelled) {
        listWindow.Close();
        commandList.focused = true;
        state = BattleInputState::Command;
      } else if (r == kUiMenuDecided) {
        const std::int32_t i = choiceList.Cursor();
        if (i >= 0 && static_cast<std::size_t>(i) < choices.size()) {
          const RpgUiEntry& row = choices[static_cast<std::size_t>(i)];
          // Read before StartTargeting runs, since that call may change state.
          const bool skill = state == BattleInputState::SkillList;
          StartTargeting(row.scope, skill ? kRpgCommandSkill : kRpgCommandItem, row.id);
        }
      }
      break;
    }
    case BattleInputState::TargetEnemy:
    case BattleInputState::TargetAlly:
      UpdateTargeting(input, dc);
      break;
    case BattleInputState::Idle:
      break;
  }
}

// Handles one frame of target choice: keys first, then the pointer, then cancel, then the
// decision. Only living targets qualify, or only fallen ones when an ally is sought with
// targetFallen set.
void RpgBattleScreen::UpdateTargeting(const UiInputState& input, IRpgDrawContext* dc) {
  const bool enemySide = state == BattleInputState::TargetEnemy;
  const bool fallen = !enemySide && targetFallen;
  const std::vector<RpgBattlerDisplay>& list = enemySide ? enemies : party;
  std::int32_t step = 0;
  if ((input.triggers & (kUiNavRight | kUiNavDown)) != 0) {
    step = 1;
  } else if ((input.triggers & (kUiNavLeft | kUiNavUp)) != 0) {
    step = -1;
  }
  if (step != 0) {
    const std::int32_t j = NextTarget(targetCursor, step, enemySide, fallen);
    // NextTarget can return the current target when no other qualifies; the cursor sound is left
    // out then.
    if (j >= 0 && j != targetCursor) {
      targetCursor = j;
      dc->PlaySound("cursor");
    }
  }
  bool decide = (input.triggers & kUiNavConfirm) != 0;
  if (input.pointerPressed != 0) {
    const float colw = ColumnWidth();
    for (std::size_t k = 0; k < list.size(); ++k) {
      const auto i = static_cast<std::int32_t>(k);
      float x = 0, y = 0, w = 0, h = 0;
      if (enemySide) {
        EnemyRect(i, &x, &y, &w, &h);
      } else {
        x = statusWindow.x + 16 + static_cast<float>(i) * colw;
        y = statusWindow.y + 16;
        w = colw;
        h = statusWindow.height - 32;
      }
      // Left and top edges belong to the rectangle, right and bottom ones do not, so a point on
      // the border of two party columns hits just one of them.
      if (input.pointerX < x || input.pointerX >= x + w || input.pointerY < y || input.pointerY >= y + h) continue;
      const bool eligible = fallen ? !list[k].alive : list[k].alive;
      // A mouse press on an eligible target decides at once. A touch first moves the cursor there,
      // and a second touch on the same target decides.
      if (eligible && (input.touch == 0 || i == targetCursor)) {
        targetCursor = i;
        decide = true;
      } else if (eligible) {
        targetCursor = i;
        dc->PlaySound("cursor");
      }
      break;
    }
  }
  // Tested before the decision, so a cancel wins if both arrive in one frame. The list window was
  // closed when targeting began and has to be opened again for the skill or item list.
  if ((input.triggers & kUiNavCancel) != 0) {
    dc->PlaySound("cancel");
    state = returnState;
    if (state == BattleInputState::SkillList || state == BattleInputState::ItemList) listWindow.Open();
    return;
  }
  // With no living enemy the cursor is -1, and the decision is ignored.
  if (decide && targetCursor >= 0) {
    dc->PlaySound("decide");
    pending.targetIndex = targetCursor;
    FinishCommand(pending);
  }
}

void RpgBattleScreen::StartTargeting(std::int32_t scope, std::int32_t kind, const std::string& id) {
  // Kind and id are fixed here, while side and index are filled in by the scope or by the later
  // target choice. returnState must be taken before state changes, as it is where a cancel leads
  // back to.
  pending = RpgBattleCommand{kind, id, 1, -1};
  returnState = state;
  // A scope outside the known ones changes nothing.
  switch (static_cast<RpgScope>(scope)) {
    case RpgScope::OneEnemy: {
      pending.targetSide = 1;
      targetCursor = -1;
      for (std::size_t k = 0; k < enemies.size(); ++k) {
        if (enemies[k].alive) {
          targetCursor = static_cast<std::int32_t>(k);
          break;
        }
      }
      state = BattleInputState::TargetEnemy;
      listWindow.Close();
      break;
    }
    // Scopes without a choice finish immediately; an index of -1 stands for the whole side.
    case RpgScope::AllEnemies:
      pending.targetSide = 1;
      pending.targetIndex = -1;
      FinishCommand(pending);
      break;
    case RpgScope::OneAlly:
      pending.targetSide = 0;
      targetFallen = false;
      targetCursor = actor < 0 ? 0 : actor;
      state = BattleInputState::TargetAlly;
      listWindow.Close();
      break;
    case RpgScope::AllAllies:
      pending.targetSide = 0;
      pending.targetIndex = -1;
      FinishCommand(pending);
      break;
    case RpgScope::User:
      pending.targetSide = 0;
      pending.targetIndex = actor;
      FinishCommand(pending);
      break;
    case RpgScope::DeadAlly: {
      pending.targetSide = 0;
      targetFallen = true;
      targetCursor = 0;
      for (std::size_t k = 0; k < party.size(); ++k) {
        if (!party[k].alive) {
          targetCursor = static_cast<std::int32_t>(k);
          break;
        }
      }
      state = BattleInputState::TargetAlly;
      listWindow.Close();
      break;
    }
    default:
      break;
  }
}

// Searches from index in the direction of step, wrapping at both ends, and returns -1 for an empty
// list or when nobody qualifies. The last round of the loop comes back to index itself, so a lone
// eligible target is found again.
std::int32_t RpgBattleScreen::NextTarget(std::int32_t index, std::int32_t step, bool enemySide, bool fallen) const {
  const std::vector<RpgBattlerDisplay>& list = enemySide ? enemies : party;
  const auto n = static_cast<std::int64_t>(list.size());
  if (n <= 0) return -1;
  const auto eligible = [&](std::int64_t i) {
    const RpgBattlerDisplay& shown = list[static_cast<std::size_t>(i)];
    return fallen ? !shown.alive : shown.alive;
  };
  for (std::int64_t k = 1; k <= n; ++k) {
    // The second modulo lifts negative remainders: from index 0 with step -1 in a list of 3, -1
    // becomes 2.
    const std::int64_t j = ((static_cast<std::int64_t>(index) + step * k) % n + n) % n;
    if (eligible(j)) return static_cast<std::int32_t>(j);
  }
  return index >= 0 && index < n && eligible(index) ? index : -1;
}

void RpgBattleScreen::FinishCommand(const RpgBattleCommand& finished) {
  command = finished;
  commandReady = true;
  state = BattleInputState::Idle;
  commandWindow.Close();
  listWindow.Close();
}

// Hands a finished command over once. Until one is ready it returns false, with an empty command
// and back set to false. Afterwards the member is -1, so Update passes on no more input until
// BeginActorInput is called again.
bool RpgBattleScreen::TakeCommand(RpgBattleCommand* out, bool* back) {
  *out = BattleEmptyCommand();
  *back = false;
  if (!commandReady) return false;
  *out = command;
  *back = backRequested;
  commandReady = false;
  backRequested = false;
  actor = -1;
  state = BattleInputState::Idle;
  return true;
}

}  // namespace torvex::rpg
