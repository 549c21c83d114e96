// The RPG screens' model: rows, views and decisions over the database, the
// RPG state and an attached battle.
#include "runtime/genres/rpg/rpg_ui_db_model.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_battle_core.h"
#include "runtime/genres/rpg/rpg_field_use.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"

namespace torvex::rpg {
namespace {

// Has to agree with kRpgStackMax. If it were larger, Trade would accept a purchase that AddItem
// then cuts down, and the player would pay for pieces that never arrive.
constexpr std::int32_t kUiModelStackMax = 99;

// Brings the scaled price into the 32-bit range before the cast: a result of 3000000000 becomes
// 2147483647 instead of wrapping.
std::int32_t UiModelScaled(std::int32_t price, std::int32_t rate) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(ScaleByRate(price, rate), std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// The three pointers are kept, not owned. The battle may be null, but the other methods use the
// database and state without a test, so both must be valid and outlive the model. Item and skill
// use draws from m_rng, which is set up here from the state's generator word.
RpgUiDbModel::RpgUiDbModel(const RpgDatabase* database, RpgState* state, RpgBattleCore* battle)
    : m_database(database),
      m_state(state),
      m_battle(battle),
      m_rng(MenuModelStream(state != nullptr ? state->rngState : 0)) {}

// An answer equal to the key is taken to mean that there is no such term and becomes an empty
// text. A term whose text really is its own key therefore also comes back empty.
std::string RpgUiDbModel::Term(std::string_view key) {
  const std::string text(key);
  const std::string answer = m_database->Term(text);
  return answer == text ? std::string() : answer;
}

std::string RpgUiDbModel::CurrencyName() { return m_database->SystemValue("currency", ""); }

std::int32_t RpgUiDbModel::Gold() { return m_state->gold; }

std::int32_t RpgUiDbModel::PartySize() { return static_cast<std::int32_t>(m_state->party.size()); }

// The index is a place in the party, not in the actors list. Null means a place out of range or a
// party id without a joined actor.
RpgActorState* RpgUiDbModel::Member(std::int32_t index) {
  if (index < 0 || index >= PartySize()) return nullptr;
  return m_state->FindActor(m_state->party[static_cast<std::size_t>(index)]);
}

// Works out the whole parameter list and picks one value. An unknown key, a failed calculation or
// a list too short gives 0.
std::int32_t RpgUiDbModel::ParamValue(const RpgActorState& actor, const std::string& key) {
  const std::int32_t index = m_database->ParamIndex(key);
  if (index < 0) return 0;
  std::vector<std::int32_t> values;
  if (!ComputeActorParams(*m_database, actor, true, &values)) return 0;
  return static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)] : 0;
}

bool RpgUiDbModel::GetActorView(std::int32_t index, RpgActorView* view) {
  const RpgActorState* actor = Member(index);
  if (actor == nullptr) return false;
  *view = RpgActorView{};
  view->id = actor->id;
  const RpgActorDef* def = m_database->FindActor(actor->id);
  // The actor's own name comes first, then the one in the tables, then the bare id.
  view->name = !actor->name.empty() ? actor->name : def != nullptr ? def->name : actor->id;
  if (def != nullptr) {
    if (const RpgClassDef* cls = m_database->FindClass(def->class_id)) {
      view->className = cls->name;
      const std::int32_t total = m_database->ExpTotal(cls->exp_curve, actor->level + 1);
      // Experience still needed for the next level, or -1 when the total is already reached: 120
      // of 200 gives 80, and 200 of 200 gives -1. Without a class row the field keeps its default.
      view->next = actor->exp < total ? total - actor->exp : -1;
    }
  }
  view->level = actor->level;
  view->exp = actor->exp;
  view->hp = actor->hp;
  view->mp = actor->mp;
  // During a battle the current HP and MP are the battler's. The id is compared as well as the
  // place, so that a member never shows another battler's values if the two orders differ.
  if (m_battle != nullptr && static_cast<std::size_t>(index) < m_battle->party.size() &&
      m_battle->party[static_cast<std::size_t>(index)].id == actor->id) {
    view->hp = m_battle->party[static_cast<std::size_t>(index)].hp;
    view->mp = m_battle->party[static_cast<std::size_t>(index)].mp;
  }
  view->hpMax = ParamValue(*actor, "hp");
  view->mpMax = ParamValue(*actor, "mp");
  for (const RpgStateEntry& entry : actor->states) {
    const RpgStateDef* def2 = m_database->FindState(entry.id);
    // A state without a row in the tables is shown by its id.
    view->stateNames.push_back(def2 != nullptr ? def2->name : entry.id);
  }
  return true;
}

// Only the party order changes; the actors list keeps its joining order. Swapping a valid place
// with itself succeeds and does nothing.
bool RpgUiDbModel::SwapPartyMembers(std::int32_t a, std::int32_t b) {
  const std::int32_t size = PartySize();
  if (a < 0 || b < 0 || a >= size || b >= size) return false;
  if (a != b) std::swap(m_state->party[static_cast<std::size_t>(a)], m_state->party[static_cast<std::size_t>(b)]);
  return true;
}

void RpgUiDbModel::ParamNames(std::vector<std::string>* out) {
  out->clear();
  for (const RpgParamDef& param : m_database->params) out->push_back(!param.name.empty() ? param.name : param.id);
}

void RpgUiDbModel::ActorParams(std::int32_t index, std::vector<std::int32_t>* out) {
  out->clear();
  if (const RpgActorState* actor = Member(index)) ComputeActorParams(*m_database, *actor, true, out);
}

// Page 1 holds the key items. Any other page holds the remaining items and, outside battle, the
// equipment. Ids found in neither table are left out, and an id found in both is treated as an
// item.
void RpgUiDbModel::ListInventory(std::int32_t page, bool inBattle, std::vector<RpgUiEntry>* out) {
  out->clear();
  for (const RpgItemStack& stack : m_state->items) {
    if (stack.count <= 0) continue;
    RpgUiEntry row;
    row.id = stack.id;
    row.count = stack.count;
    if (const RpgItemDef* item = m_database->FindItem(stack.id)) {
      // Skips a key item when the page is not 1, and an ordinary item when it is.
      if (item->key != (page == 1)) continue;
      row.name = item->name;
      row.description = item->desc;
      row.icon = item->icon;
      row.price = item->price;
      row.key = item->key;
      row.scope = static_cast<std::int32_t>(item->scope);
      // An item for the wrong place is still listed, only marked unusable. Key items are never
      // usable from this list.
      row.usable = !item->key && !(inBattle && item->use_in == RpgUseIn::Field) &&
                   !(!inBattle && item->use_in == RpgUseIn::Battle);
      out->push_back(std::move(row));
    } else if (const RpgEquipDef* equip = m_database->FindEquip(stack.id); equip != nullptr && page != 1 && !inBattle) {
      row.name = equip->name;
      row.description = equip->desc;
      row.icon = equip->icon;
      row.price = equip->price;
      row.equipment = true;
      row.slot = EquipSlotName(static_cast<std::int32_t>(equip->slot));
      row.usable = false;
      out->push_back(std::move(row));
    }
  }
}

std::int32_t RpgUiDbModel::ItemCount(const std::string& id) { return m_state->ItemCount(id); }

// A target outside the party is passed on as an empty id, leaving the decision to UseItemInField.
// The id is copied because that call receives the state for changing.
bool RpgUiDbModel::UseItem(const std::string& id, std::int32_t target, std::string* message) {
  const RpgActorState* member = Member(target);
  const std::string targetId = member != nullptr ? member->id : std::string();
  return UseItemInField(*m_database, m_state, id, targetId, &m_rng, message);
}

void RpgUiDbModel::ListSkills(std::int32_t index, bool inBattle, std::vector<RpgUiEntry>* out) {
  out->clear();
  const RpgActorState* actor = Member(index);
  if (actor == nullptr) return;
  std::int32_t mp = actor->mp;
  if (inBattle && m_battle != nullptr && static_cast<std::size_t>(index) < m_battle->party.size()) {
    mp = m_battle->party[static_cast<std::size_t>(index)].mp;
  }
  // One state with the NoMagic restriction is enough to seal every magical skill; other kinds stay
  // open.
  bool sealed = false;
  for (const RpgStateEntry& entry : actor->states) {
    const RpgStateDef* def = m_database->FindState(entry.id);
    if (def != nullptr && def->restrict == RpgRestrict::NoMagic) sealed = true;
  }
  for (const std::string& id : actor->skills) {
    const RpgSkillDef* skill = m_database->FindSkill(id);
    if (skill == nullptr) continue;
    RpgUiEntry row;
    row.id = id;
    row.name = skill->name;
    row.description = skill->desc;
    // For skills the count field carries the MP cost, not a number owned.
    row.count = skill->mp;
    row.scope = static_cast<std::int32_t>(skill->scope);
    // The skill must fit the place, be affordable and not be sealed. With 5 MP, a skill costing 8
    // is listed but not usable.
    row.usable = !(inBattle && skill->use_in == RpgUseIn::Field) && !(!inBattle && skill->use_in == RpgUseIn::Battle) &&
                 mp >= skill->mp && !(sealed && skill->kind == RpgSkillKind::Magical);
    out->push_back(std::move(row));
  }
}

// The user must be a real member, while a missing target goes on as an empty id. Both ids are
// copied before the state is handed over for changing.
bool RpgUiDbModel::UseSkill(std::int32_t user, const std::string& id, std::int32_t target, std::string* message) {
  const RpgActorState* actor = Member(user);
  if (actor == nullptr) return false;
  const RpgActorState* member = Member(target);
  const std::string targetId = member != nullptr ? member->id : std::string();
  const std::string userId = actor->id;
  return UseSkillInField(*m_database, m_state, userId, id, targetId, &m_rng, message);
}

// These words must match what EquipSlotName gives, because ListEquipCandidates compares slots by
// text.
void RpgUiDbModel::EquipSlotNames(std::vector<std::string>* out) { *out = {"weapon", "armor", "head", "accessory"}; }

// An empty text means either no such member or nothing worn in the slot.
std::string RpgUiDbModel::EquippedIn(std::int32_t index, const std::string& slot) {
  const RpgActorState* actor = Member(index);
  return actor != nullptr ? actor->EquippedItem(slot) : std::string();
}

// The tables are asked in a fixed order, so an id present in several takes its name from the first
// that has it. An id in none of them is returned as it is.
std::string RpgUiDbModel::DisplayName(const std::string& id) {
  if (const RpgItemDef* def = m_database->FindItem(id)) return def->name;
  if (const RpgEquipDef* def = m_database->FindEquip(id)) return def->name;
  if (const RpgSkillDef* def = m_database->FindSkill(id)) return def->name;
  if (const RpgStateDef* def = m_database->FindState(id)) return def->name;
  if (const RpgEnemyDef* def = m_database->FindEnemy(id)) return def->name;
  if (const RpgActorDef* def = m_database->FindActor(id)) return def->name;
  return id;
}

bool RpgUiDbModel::CanEquip(std::int32_t index, const std::string& id) {
  const RpgActorState* actor = Member(index);
  const RpgEquipDef* equip = m_database->FindEquip(id);
  if (actor == nullptr || equip == nullptr) return false;
  // An empty class list means that everyone may wear the piece. With a list, an actor without a
  // row in the tables is refused, since its class is unknown.
  if (equip->classes.empty()) return true;
  const RpgActorDef* def = m_database->FindActor(actor->id);
  return def != nullptr && ListContains(equip->classes, def->class_id);
}

// Pieces the member cannot wear are listed too, marked unusable. An index outside the party still
// gives rows, all of them unusable, because CanEquip refuses it.
void RpgUiDbModel::ListEquipCandidates(std::int32_t index, const std::string& slot, std::vector<RpgUiEntry>* out) {
  out->clear();
  for (const RpgItemStack& stack : m_state->items) {
    if (stack.count <= 0) continue;
    const RpgEquipDef* equip = m_database->FindEquip(stack.id);
    if (equip == nullptr || EquipSlotName(static_cast<std::int32_t>(equip->slot)) != slot) continue;
    RpgUiEntry row;
    row.id = stack.id;
    row.name = equip->name;
    row.description = equip->desc;
    row.icon = equip->icon;
    row.count = stack.count;
    row.equipment = true;
    row.slot = slot;
    row.usable = CanEquip(index, stack.id);
    out->push_back(std::move(row));
  }
}

// Tries the change on a copy of the actor, so nothing in the state moves. It does not check class
// or bag; CanEquip answers for the class.
bool RpgUiDbModel::PreviewEquip(std::int32_t index, const std::string& slot, const std::string& id,
                                std::vector<std::int32_t>* before, std::vector<std::int32_t>* after) {
  before->clear();
  after->clear();
  const RpgActorState* actor = Member(index);
  if (actor == nullptr) return false;
  RpgActorState copy = *actor;
  const auto worn = std::find_if(copy.equips.begin(), copy.equips.end(),
                                 [&](const RpgEquippedSlot& entry) { return entry.slot == slot; });
  // With a sword in the weapon slot, the id of an axe replaces it in the copy and an empty id
  // removes the entry. An unused slot gets a new entry, unless the id is empty too.
  if (worn != copy.equips.end()) {
    if (id.empty()) {
      copy.equips.erase(worn);
    } else {
      worn->item = id;
    }
  } else if (!id.empty()) {
    copy.equips.push_back({slot, id});
  }
  const bool now = ComputeActorParams(*m_database, *actor, false, before);
  // Both lists are filled before the results are combined, so a failure in the first does not skip
  // the second.
  const bool then = ComputeActorParams(*m_database, copy, false, after);
  return now && then;
}

bool RpgUiDbModel::Equip(std::int32_t index, const std::string& slot, const std::string& id) {
  const RpgActorState* actor = Member(index);
  if (actor == nullptr) return false;
  if (!id.empty() && (!CanEquip(index, id) || m_state->ItemCount(id) < 1)) return false;
  // Clearing a slot that is already empty ends here as a success, since both texts are empty.
  if (EquippedIn(index, slot) == id) return true;
  // The shared equipment rules: the slot of the piece, the class, the bag
  // taking the worn piece back and the maxima afterwards.
  return ChangeEquipment(*m_database, m_state, actor->id, slot, id);
}

// Fills what buying and selling share. The price, count and usable fields are left to the callers,
// which apply their own rate and conditions. When the id is unknown, basePrice is not written.
bool RpgUiDbModel::ShopRow(const std::string& id, RpgUiEntry* row, std::int32_t* basePrice) {
  *row = RpgUiEntry{};
  row->id = id;
  if (const RpgItemDef* item = m_database->FindItem(id)) {
    row->name = item->name;
    row->description = item->desc;
    row->icon = item->icon;
    row->key = item->key;
    row->scope = static_cast<std::int32_t>(item->scope);
    *basePrice = item->price;
    return true;
  }
  if (const RpgEquipDef* equip = m_database->FindEquip(id)) {
    row->name = equip->name;
    row->description = equip->desc;
    row->icon = equip->icon;
    row->equipment = true;
    row->slot = EquipSlotName(static_cast<std::int32_t>(equip->slot));
    *basePrice = equip->price;
    return true;
  }
  return false;
}

bool RpgUiDbModel::ListShopGoods(const std::string& shop, std::string* name, std::vector<RpgUiEntry>* out) {
  name->clear();
  out->clear();
  const RpgShopDef* def = m_database->FindShop(shop);
  // The name and the rows were emptied first, so an unknown shop leaves nothing from an earlier
  // call.
  if (def == nullptr) return false;
  *name = def->name;
  const std::int32_t gold = m_state->gold;
  for (const std::string& id : def->goods) {
    RpgUiEntry row;
    std::int32_t base = 0;
    if (!ShopRow(id, &row, &base)) continue;
    row.price = UiModelScaled(base, def->buy_rate);
    row.count = m_state->ItemCount(id);
    // Usable means that at least one can be bought: the gold covers one piece and no more than 98
    // are held. Other goods stay in the list, and unknown ids are skipped.
    row.usable = gold >= row.price && row.count <= kUiModelStackMax - 1;
    out->push_back(std::move(row));
  }
  return true;
}

void RpgUiDbModel::ListSellable(const std::string& shop, std::vector<RpgUiEntry>* out) {
  out->clear();
  const RpgShopDef* def = m_database->FindShop(shop);
  // An unknown shop does not stop selling; the rate falls back to 50.
  const std::int32_t rate = def != nullptr ? def->sell_rate : 50;
  for (const RpgItemStack& stack : m_state->items) {
    if (stack.count <= 0) continue;
    RpgUiEntry row;
    std::int32_t base = 0;
    if (!ShopRow(stack.id, &row, &base)) continue;
    row.count = stack.count;
    row.price = UiModelScaled(base, rate);
    // Key items and pieces whose scaled price comes to 0 are shown but cannot be sold.
    row.usable = !row.key && row.price > 0;
    out->push_back(std::move(row));
  }
}

// A trade happens whole or not at all. The price is the one for a single piece and comes from the
// caller; it is not worked out again here.
bool RpgUiDbModel::Trade(const std::string& id, std::int32_t count, std::int32_t price, bool buy) {
  if (count <= 0 || price < 0) return false;
  // Multiplied in 64 bits so that the limit test sees the true total: 99 pieces at 30000000 make
  // 2970000000, which is refused.
  const std::int64_t product = static_cast<std::int64_t>(count) * price;
  if (product > std::numeric_limits<std::int32_t>::max()) return false;
  const auto total = static_cast<std::int32_t>(product);
  if (buy) {
    // The stack limit is tested here because AddItem would cap the count and still answer true:
    // with 95 held, buying 5 would store 99 for the price of 5.
    if (m_state->gold < total || m_state->ItemCount(id) + count > kUiModelStackMax) return false;
    if (!m_state->AddGold(-total)) return false;
    if (m_state->AddItem(id, count)) return true;
    // The bag can still refuse a new id when it has no free entry, so the gold already taken is
    // given back.
    m_state->AddGold(total);
    return false;
  }
  if (m_state->ItemCount(id) < count || !m_state->AddItem(id, -count)) return false;
  // A sale near the gold cap succeeds, with the gold stopping at 9999999. If the gold were
  // refused, the pieces would go back, and a stack that had been emptied would return at the end
  // of the bag.
  if (m_state->AddGold(total)) return true;
  m_state->AddItem(id, count);
  return false;
}

// Side 0 is the party and every other value means the enemies. Without a battle both sides are
// empty.
std::int32_t RpgUiDbModel::BattlerCount(std::int32_t side) {
  if (m_battle == nullptr) return 0;
  return static_cast<std::int32_t>((side == 0 ? m_battle->party : m_battle->enemies).size());
}

// The pointer leads into the battle's own list, so it must not be kept once that list changes.
// Null stands for no battle or an index out of range.
const RpgBattler* RpgUiDbModel::Battler(std::int32_t side, std::int32_t index) {
  if (m_battle == nullptr || index < 0) return nullptr;
  const std::vector<RpgBattler>& list = side == 0 ? m_battle->party : m_battle->enemies;
  return static_cast<std::size_t>(index) < list.size() ? &list[static_cast<std::size_t>(index)] : nullptr;
}

bool RpgUiDbModel::CanEscape() { return m_battle != nullptr && m_battle->canEscape; }

bool RpgUiDbModel::BattlerCanAct(std::int32_t index) { return m_battle != nullptr && m_battle->NeedsCommand(index); }

// The battler's id is looked up in the enemy table. No battle, a wrong index or an unknown enemy
// gives an empty name.
std::string RpgUiDbModel::EnemyImage(std::int32_t index) {
  const RpgBattler* battler = Battler(1, index);
  if (battler == nullptr) return {};
  const RpgEnemyDef* def = m_database->FindEnemy(battler->id);
  return def != nullptr ? def->sprite : std::string();
}

}  // namespace torvex::rpg
