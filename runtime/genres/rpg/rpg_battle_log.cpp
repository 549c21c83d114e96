// The RPG battle screen's event queue: the battle core's events played back
// one at a time as message lines with waits by battle speed, floating
// numbers, blinks, shakes, fades and the critical flash; decide or a press
// cuts the current one short. The frame step lives here too.
#include "runtime/genres/rpg/rpg_battle_screen.h"

#include <algorithm>
#include <limits>

#include "runtime/game2d/game2d_draw_context.h"

namespace torvex::rpg {
namespace {

// Plays queued battle events one by one against the screen's own display copies, so the HP shown
// keeps pace with the messages. PushEvents appends to the queue; Update passes the front event to
// ShowEvent, lets eventWait run out and removes it, at most one per frame. Command input is
// handled only while the queue is empty. After the last event Refresh runs, at once or, while
// effects are still moving, as soon as IsBusy turns false.
constexpr std::int64_t kBattleHpLimit = std::numeric_limits<std::int32_t>::max();

/// The template key of an event that carries none; empty for a plain
/// message.
std::string BattleKeyByKind(const RpgBattleEvent& event) {
  switch (event.kind) {
    // An action without a source, or with the source "attack", is a plain attack; any other source
    // uses the "cast" line.
    case kRpgEventAction: return event.source.empty() || event.source == "attack" ? "attack_msg" : "cast";
    case kRpgEventDamage: return "damage";
    case kRpgEventHeal: return "heal_msg";
    case kRpgEventMiss: return "miss";
    case kRpgEventCritical: return "critical";
    case kRpgEventStateAdded: return "state_add";
    case kRpgEventStateRemoved: return "state_remove";
    case kRpgEventDown: return "down";
    case kRpgEventRevive: return "revive";
    case kRpgEventEscapeOk: return "escape_ok";
    case kRpgEventEscapeNg: return "escape_ng";
    case kRpgEventWin: return "win";
    case kRpgEventLose: return "lose";
    case kRpgEventExp: return "get_exp";
    case kRpgEventGold: return "get_gold";
    case kRpgEventItem: return "get_item";
    case kRpgEventLevelUp: return "levelup";
    case kRpgEventLearn: return "learn";
    default: return {};
  }
}

/// Escapes, the end of the battle and the rewards stay longer when their
/// key was chosen by kind.
bool BattleLongMessage(std::int32_t kind) {
  // The range test relies on the kinds from kRpgEventWin to kRpgEventLearn lying next to each
  // other in value, so a new kind placed between them would also stay longer.
  return kind == kRpgEventEscapeOk || (kind >= kRpgEventWin && kind <= kRpgEventLearn);
}

}  // namespace

std::vector<RpgBattlerDisplay>* RpgBattleScreen::DisplayList(std::int32_t side) {
  return side == 0 ? &party : &enemies;
}

// Events use the index -1 for nobody in particular, which gives a null pointer here; callers must
// test for it.
RpgBattlerDisplay* RpgBattleScreen::DisplayAt(std::int32_t side, std::int32_t index) {
  std::vector<RpgBattlerDisplay>* list = DisplayList(side);
  return index >= 0 && static_cast<std::size_t>(index) < list->size() ? &(*list)[static_cast<std::size_t>(index)]
                                                                       : nullptr;
}

void RpgBattleScreen::PushEvents(const std::vector<RpgBattleEvent>& list) {
  events.insert(events.end(), list.begin(), list.end());
}

bool RpgBattleScreen::IsBusy() const {
  if (!events.empty() || !popups.empty() || flashTime > 0) return true;
  for (const std::vector<RpgBattlerDisplay>* list : {&party, &enemies}) {
    for (const RpgBattlerDisplay& shown : *list) {
      // A fallen battler counts as busy until its fade reaches 0, while the fade of a living one
      // is ignored.
      if (shown.blinkTime > 0 || shown.shakeTime > 0 || (!shown.alive && shown.fade > 0)) return true;
    }
  }
  return false;
}

void RpgBattleScreen::SkipEffects() {
  popups.clear();
  for (std::vector<RpgBattlerDisplay>* list : {&party, &enemies}) {
    for (RpgBattlerDisplay& shown : *list) {
      shown.blinkTime = 0;
      shown.shakeTime = 0;
      // Only the fallen jump to the end of their fade; a living battler keeps its value and stays
      // visible.
      if (!shown.alive) shown.fade = 0;
    }
  }
  flashTime = 0;
}

void RpgBattleScreen::Update(const UiInputState& input, float dt, IRpgDrawContext* dc) {
  if (model == nullptr) return;
  if (dc->Width() != width || dc->Height() != height) Relayout(dc->Width(), dc->Height());
  clock += dt;
  for (UiWindow* window : {&messageWindow, &commandWindow, &listWindow, &statusWindow}) window->Animate(dt);
  for (RpgDamagePopup& popup : popups) popup.age += dt;
  // Old popups are removed before the next event is shown, so a new one begins at age 0 and is not
  // aged in the same frame.
  std::erase_if(popups, [](const RpgDamagePopup& popup) { return popup.age >= popup.duration; });
  const float fadeTime = BattlePopupTime(speed);
  for (std::vector<RpgBattlerDisplay>* list : {&party, &enemies}) {
    for (RpgBattlerDisplay& shown : *list) {
      shown.blinkTime = std::max(0.0f, shown.blinkTime - dt);
      shown.shakeTime = std::max(0.0f, shown.shakeTime - dt);
      // The fade runs from 1 to 0 within fadeTime: with 0.5 and a dt of 0.1 it loses 0.2 a frame.
      // A fadeTime of 0 ends it in one step and avoids the division.
      if (!shown.alive && shown.fade > 0) shown.fade = std::max(0.0f, shown.fade - (fadeTime > 0 ? dt / fadeTime : 1));
    }
  }
  flashTime = std::max(0.0f, flashTime - dt);

  if (events.empty()) {
    if (refreshPending && !IsBusy()) {
      Refresh();
      refreshPending = false;
    }
    // Reached only with an empty queue, so a press that cuts off the last message cannot also
    // decide something in the menu during that frame.
    if (actor >= 0 && !commandReady && state != RpgBattleScreenState::Idle) HandleInput(input, dc);
    return;
  }
  if (eventStarted) {
    eventTime += dt;
  } else {
    // An event's changes to HP and life are made in full when it is first shown, so cutting it
    // short skips waiting and effects but loses no change.
    ShowEvent(events.front());
    eventStarted = true;
    eventTime = 0;
  }
  if ((input.triggers & kUiNavConfirm) != 0 || input.pointerPressed != 0) {
    eventTime = eventWait;
    SkipEffects();
  }
  if (eventTime >= eventWait) {
    events.pop_front();
    ++eventsShown;
    eventStarted = false;
    if (events.empty()) {
      // If effects are still running, the refresh is put off until they end.
      if (IsBusy()) {
        refreshPending = true;
      } else {
        Refresh();
      }
    }
  }
}

void RpgBattleScreen::ShowEvent(const RpgBattleEvent& event) {
  RpgBattlerDisplay* actorShown = DisplayAt(event.aSide, event.aIndex);
  RpgBattlerDisplay* target = DisplayAt(event.bSide, event.bIndex);
  const std::string a = actorShown != nullptr ? actorShown->name : std::string();
  const std::string b = target != nullptr ? target->name : std::string();
  std::string item;
  if (model != nullptr && !event.source.empty()) {
    item = model->DisplayName(event.source);
  } else if (model != nullptr && !event.subject.empty()) {
    item = model->DisplayName(event.subject);
  }
  // An event may bring its own key. Escape events from the battle flow do, so they keep the normal
  // wait; the 1.5 factor applies to keys chosen by kind. An expired state comes without a key and
  // gets "state_remove".
  const bool byKind = event.key.empty();
  const std::string key = byKind ? BattleKeyByKind(event) : event.key;
  // With neither a key nor a subject, the previous message stays on screen.
  if (!key.empty()) {
    message = FormatTerm(ResolveUiTerm(model, key), a, b, event.amount, item);
  } else if (!event.subject.empty()) {
    message = event.subject;
  }
  eventWait = BattleMessageWait(speed) * (byKind && BattleLongMessage(event.kind) ? 1.5f : 1.0f);

  const float p = BattlePopupTime(speed);
  const auto addPopup = [&](const std::string& text, std::uint32_t colour) {
    if (target != nullptr) popups.push_back({event.bSide, event.bIndex, text, colour, 0, p});
  };
  switch (event.kind) {
    case kRpgEventDamage:
      if (target != nullptr) {
        target->hp = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(target->hp) - event.amount, 0, kBattleHpLimit));
        (event.bSide == 1 ? target->blinkTime : target->shakeTime) = p / 2;
      }
      addPopup(std::to_string(event.amount), 0xFFFFFFFFu);
      // Damage, healing and misses replace the message wait with the popup's duration, so number
      // and event end together.
      eventWait = p;
      break;
    case kRpgEventHeal:
      if (target != nullptr) {
        const std::int64_t hp = static_cast<std::int64_t>(target->hp) + event.amount;
        // An hpMax of 0 or less sets no limit of its own; the value is then held only to the
        // 32-bit range.
        target->hp = static_cast<std::int32_t>(std::min<std::int64_t>(hp, target->hpMax > 0 ? target->hpMax : kBattleHpLimit));
      }
      addPopup(std::to_string(event.amount), PackRgbAlpha(0x80FF80u, 1.0f));
      eventWait = p;
      break;
    case kRpgEventMiss:
      addPopup("MISS", PackRgbAlpha(0xB0B0B0u, 128.0f / 255.0f));
      eventWait = p;
      break;
    case kRpgEventCritical:
      flashTime = 0.15f;
      break;
    case kRpgEventDown:
      if (target != nullptr) {
        target->alive = false;
        target->hp = 0;
        // Starts the fade at full strength; Update lowers it from the next frame on because alive
        // is now false.
        target->fade = 1;
      }
      break;
    case kRpgEventRevive:
      if (target != nullptr) {
        target->alive = true;
        target->fade = 1;
        // A revived battler shows at least 1 HP, even if the event carries an amount of 0. HP
        // already above 0 is kept.
        if (target->hp < 1) target->hp = std::max(1, event.amount);
      }
      break;
    default:
      break;
  }
}

}  // namespace torvex::rpg
