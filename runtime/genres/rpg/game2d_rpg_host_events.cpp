// The field's events as the RPG host takes them: the script's events go
// back as the frame's word, the host's own open chests, show signs, open
// shops, hurt on damaging floors and start random battles. Also the
// per-map encounter setup, the map transfers behind their fade and the
// world's presentation cues.
#include <algorithm>
#include <string_view>

#include "platform/text.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/ui/ui_widgets.h"
#include "runtime/game2d/worlds/world_request.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpg/rpg_window_settings.h"

namespace torvex::game2d {
namespace {

// Wordings handed to TermOr beside a term's key. FormatTerm gets the amount that goes with {n} and
// the name that goes with {item}.
constexpr const char* kRpgEventsGetGold = "{n} ゴールドを てにいれた！";
constexpr const char* kRpgEventsGetItem = "{item} を {n} こ 手に入れた！";
constexpr const char* kRpgEventsBagFull = "もちものが いっぱいで もてない！";
// Cue kinds after which DrainFieldCues refreshes the world.
constexpr std::int32_t kRpgEventsCueFlag = 3, kRpgEventsCueAdd = 5;

// The map object an event names; null for an index outside the objects.
const MapObject2D* RpgEventsObject(const rpg::FieldWorld2D& world, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= world.map.objects.size()) return nullptr;
  return &world.map.objects[static_cast<std::size_t>(index)];
}

}  // namespace

// Returns true with the event's word in *result when the script must answer; UpdateFrame then
// stops polling for this frame. False means the host dealt with the event itself and its name went
// onto the events list.
bool Game2DRpgHost::HandleFieldEvent(const rpg::FieldEvent& event, std::string* result,
                                     std::vector<std::string>* events) {
  const std::string& text = event.name;
  if (event.blocking || rpg::IsFieldEventWord(text)) {
    const MapObject2D* object = RpgEventsObject(world, event.objectIndex);
    // A save point heals only if its object carries a nonzero "heal" property. The loop covers
    // every actor in the state, in the party or not, and runs before the script gets the word.
    if (text.starts_with("save:") && object != nullptr && database.loaded &&
        ParseIntOr(object->Property("heal", "0"), 0) != 0) {
      for (rpg::RpgActorState& actor : rpg::RpgState::Instance().actors) rpg::RecoverActor(database, &actor);
    }
    *result = text;
    return true;
  }
  // Pushed before the host acts, so the name is passed on even if the chest has no object or the
  // shop fails to open. A name that matches no branch below is only passed on.
  events->push_back(text);
  if (text.starts_with("chest:")) {
    OpenChest(event);
  } else if (text.starts_with("sign:")) {
    const MapObject2D* object = RpgEventsObject(world, event.objectIndex);
    const std::string shown = object != nullptr ? object->Property("text") : std::string();
    if (!shown.empty()) ShowFieldMessage(*this, shown, false);
  } else if (text.starts_with("shop:")) {
    std::string error;
    // The first five characters are the "shop:" prefix, so "shop:smith" opens "smith". A failure
    // is logged and the field simply goes on.
    if (!OpenShop(text.substr(5), false, &error)) Game2DLog(error);
  } else if (text == "floor:hurt") {
    ApplyFloorDamage();
  } else if (text.starts_with("encounter:")) {
    // These values stand when the current map has no definition: escape is allowed and the
    // background stays empty.
    bool may_escape = true;
    std::string background;
    if (const rpg::RpgMapDef* def = database.FindMap(currentMap)) {
      may_escape = def->can_escape;
      background = def->back;
    }
    std::string error;
    // Ten characters cover "encounter:", so "encounter:slimes" starts a battle with the troop
    // "slimes".
    if (!StartBattle(text.substr(10), may_escape, background, false, &error)) {
      Game2DLog("出現の戦闘を始められません: " + error);
    }
  }
  return false;
}

// Pays out gold first, then the item, and gathers both lines into one message. A chest with
// neither shows nothing.
void Game2DRpgHost::OpenChest(const rpg::FieldEvent& event) {
  const MapObject2D* object = RpgEventsObject(world, event.objectIndex);
  if (object == nullptr) return;
  rpg::RpgState& state = rpg::RpgState::Instance();
  std::string shown;
  const std::int32_t gold = ParseIntOr(object->Property("gold", "0"), 0);
  if (gold > 0) {
    state.AddGold(gold);
    shown = FormatTerm(rpg::TermOr(database, "get_gold", kRpgEventsGetGold), {}, {}, gold, {});
  }
  const std::string id = Trim(object->Property("item"));
  if (!id.empty()) {
    // At least one piece is given: a count of "0" or "-3" becomes 1.
    const std::int32_t count = std::max(ParseIntOr(object->Property("count", "1"), 1), 1);
    // The id doubles as the name until the item table, then the equipment table, supplies a better
    // one. An id in neither table is logged but still goes on to AddItem.
    std::string name = id;
    if (const rpg::RpgItemDef* item = database.FindItem(id)) {
      name = item->name;
    } else if (const rpg::RpgEquipDef* equip = database.FindEquip(id)) {
      name = equip->name;
    } else {
      Game2DLog("宝箱の中身が表にありません: " + id + "（" + object->name + "）");
    }
    if (!shown.empty()) shown += "\\n";
    // Read before AddItem so that a clipped stack can be noticed afterwards: with 98 held and 5
    // added, 103 is more than the 99 now in the bag, and the loss is logged. The sum is made in 64
    // bits so a huge count cannot overflow it.
    const std::int32_t held = state.ItemCount(id);
    if (state.AddItem(id, count)) {
      shown += FormatTerm(rpg::TermOr(database, "get_item", kRpgEventsGetItem), {}, {}, count, name);
      if (static_cast<std::int64_t>(held) + count > state.ItemCount(id)) {
        Game2DLog("宝箱の中身は 99 こまでしか持てません: " + id + "（" + object->name + "）");
      }
    } else {
      // The world marked the chest opened before it paid out: the item
      // is gone for good.
      shown += rpg::TermOr(database, "bag_full", kRpgEventsBagFull);
      Game2DLog("もちものが いっぱいで宝箱の中身をなくしました: " + id + "（" + object->name + "）");
    }
  }
  if (!shown.empty()) ShowFieldMessage(*this, shown, false);
}

void Game2DRpgHost::ApplyFloorDamage() {
  if (!database.loaded) return;
  const std::int32_t damage = ParseIntOr(database.SystemValue("floor_damage", "1"), 1);
  // Zero turns floor damage off; a negative value must stop here too, since subtracting it below
  // would heal.
  if (damage <= 0) return;
  rpg::RpgState& state = rpg::RpgState::Instance();
  for (const std::string& id : state.party) {
    rpg::RpgActorState* actor = state.FindActor(id);
    // Fallen members are skipped, otherwise the lower bound of 1 below would revive them.
    if (actor == nullptr || actor->hp <= 0) continue;
    // The floor never kills: 3 HP less 5 damage leaves 1.
    actor->hp = static_cast<std::int32_t>(std::max<std::int64_t>(1, std::int64_t{actor->hp} - damage));
  }
}

// Replaces the whole setup for the current map. Without a database the list is empty and the rate
// 0, so nothing from the previous map carries over.
void Game2DRpgHost::SetupEncounters() {
  std::vector<rpg::EncounterEntry> entries;
  std::int32_t rate = 0;
  if (database.loaded) {
    for (const rpg::RpgEncounterDef* def : database.EncountersOfMap(currentMap)) {
      // A weight of 0 or less goes in as 1.
      entries.push_back(rpg::EncounterEntry{def->region, def->troop, std::max(def->weight, 1)});
    }
    const rpg::RpgMapDef* def = database.FindMap(currentMap);
    // A positive step count of the map wins; otherwise the system-wide value applies, and 0 if
    // that is absent.
    rate = def != nullptr && def->steps > 0 ? def->steps
                                            : ParseIntOr(database.SystemValue("encounter_steps", "0"), 0);
  }
  world.encounters.entries = std::move(entries);
  world.encounters.steps = rate;
  // Entries and rate are already the new map's when the countdown restarts.
  world.encounters.ResetCountdown(world.rng);
  ApplyEncounterSwitch();
  PlayMapBgm();
}

// Works the flag out afresh from the option and the game's switch, so calling it again after
// either changes is enough. The switch is inverted: a nonzero value turns encounters off, and it
// cannot turn them on against the option.
void Game2DRpgHost::ApplyEncounterSwitch() {
  bool on = world.options.encounter;
  if (on && database.loaded) {
    const std::string name = Trim(database.SystemValue("encounter_switch", ""));
    if (!name.empty() && GameStateGetInteger(name, 0) != 0) on = false;
  }
  world.encounters.enabled = on;
}

// Only stores the request and starts the fade-out; UpdateFrame calls PerformTransfer once the fade
// time is up.
void Game2DRpgHost::BeginTransfer(const rpg::FieldTransfer& request) {
  transferMap = request.map;
  transferEntry = request.entry;
  transferDirection = request.dir;
  transferSetsDirection = request.hasDir;
  transferExtra = request.se;
  fadeMode = 1;
  fadeElapsed = 0.0f;
  // Written as a negation so that NaN, like zero or less, also transfers at once.
  if (!(fadeSeconds > 0.0f)) PerformTransfer();
}

void Game2DRpgHost::PerformTransfer() {
  std::string error;
  if (LoadMap(transferMap, transferEntry, &error)) {
    // Teleports the player onto the cell already occupied, just to set the facing. The mask keeps
    // the direction in 0 to 3, so 5 becomes 1.
    if (transferSetsDirection) world.TeleportPlayer(world.PlayerCellX(), world.PlayerCellY(), transferDirection & 3);
  } else {
    Game2DLog("マップの行き来: " + error);
  }
  SaveFieldToState();
  // Reached after a failed load as well, so the screen fades back in instead of staying dark.
  fadeMode = 2;
  fadeElapsed = 0.0f;
  if (!(fadeSeconds > 0.0f)) fadeMode = 0;
}

// Polls until the queue is empty even when there are no services, so cues do not pile up. The
// refresh is done once after the loop, however many cues asked for it.
void Game2DRpgHost::DrainFieldCues() {
  rpg::FieldCue cue;
  bool refresh = false;
  while (world.PollCue(&cue)) {
    if (services() == nullptr) continue;
    services()->RunFieldRequest({cue.kind, cue.text, cue.x, cue.y, cue.a, cue.b});
    refresh = refresh || cue.kind == kRpgEventsCueFlag || cue.kind == kRpgEventsCueAdd;
  }
  if (refresh) world.Refresh();
}

}  // namespace torvex::game2d
