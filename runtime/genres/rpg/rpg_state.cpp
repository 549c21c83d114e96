// The RPG state's rules: the bag, gold, done names and the name lookups.
#include "runtime/genres/rpg/rpg_state.h"

#include <algorithm>

namespace torvex::rpg {

// The first entry with the slot wins. The answer is a reference, either into equips or to one
// static empty string, so a caller that changes equips afterwards must copy it first.
const std::string& RpgActorState::EquippedItem(const std::string& slot) const {
  static const std::string kNone;
  for (const RpgEquippedSlot& entry : equips) {
    if (entry.slot == slot) return entry.item;
  }
  return kNone;
}

bool RpgActorState::HasSkill(const std::string& id) const {
  return std::find(skills.begin(), skills.end(), id) != skills.end();
}

// Matches on the id alone; the turns left play no part.
bool RpgActorState::HasState(const std::string& id) const {
  return std::any_of(states.begin(), states.end(), [&](const RpgStateEntry& s) { return s.id == id; });
}

RpgState& RpgState::Instance() {
  static RpgState state;
  return state;
}

// Assigning a fresh state puts every field back to its default, the generator words included.
// Pointers from FindActor must not be used afterwards.
void RpgState::Clear() { *this = RpgState{}; }

// doneSet needs no test of its own, because MarkDone fills it together with doneOrder.
bool RpgState::IsEmpty() const {
  return actors.empty() && party.empty() && items.empty() && doneOrder.empty() && gold == 0 && mapName.empty();
}

// The pointer leads into the actors vector, so it holds only until an actor is added or removed or
// the vector is replaced.
RpgActorState* RpgState::FindActor(const std::string& id) {
  for (RpgActorState& actor : actors) {
    if (actor.id == id) return &actor;
  }
  return nullptr;
}

// The other overload only reads, so the cast lets both share one search; the return type puts
// const back.
const RpgActorState* RpgState::FindActor(const std::string& id) const {
  return const_cast<RpgState*>(this)->FindActor(id);
}

bool RpgState::InParty(const std::string& id) const {
  return std::find(party.begin(), party.end(), id) != party.end();
}

std::int32_t RpgState::ItemCount(const std::string& id) const {
  for (const RpgItemStack& stack : items) {
    if (stack.id == id) return stack.count;
  }
  return 0;
}

bool RpgState::AddItem(const std::string& id, std::int32_t delta) {
  if (id.empty()) return false;
  // A change of 0 succeeds even for an id the bag does not hold, and creates no entry.
  if (delta == 0) return true;
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->id != id) continue;
    // The sum is taken in 64 bits so that it cannot overflow before the checks. With 95 held, +10
    // gives 105 and is stored as 99, still answering true; with 3 held, -5 gives -2 and is
    // refused.
    const std::int64_t next = static_cast<std::int64_t>(it->count) + delta;
    if (next < 0) return false;
    if (next == 0) {
      items.erase(it);
      return true;
    }
    it->count = static_cast<std::int32_t>(std::min<std::int64_t>(next, kRpgStackMax));
    return true;
  }
  // Reached only for an id not in the bag: there is nothing to take away, and a full bag refuses
  // it. Existing stacks can still grow in a full bag, since the loop has already handled them.
  if (delta < 0 || items.size() >= kRpgBagMax) return false;
  items.push_back({id, std::min(delta, kRpgStackMax)});
  return true;
}

// The list must not be the bag itself, as the bag is emptied before the list is read.
void RpgState::SetItems(const std::vector<RpgItemStack>& list) {
  items.clear();
  for (const RpgItemStack& entry : list) {
    if (items.size() >= kRpgBagMax) break;
    // ItemCount looks at the bag built so far, so the first of two equal ids wins: a with 3, then
    // a with 5, leaves 3.
    if (entry.count <= 0 || entry.id.empty() || ItemCount(entry.id) > 0) continue;
    items.push_back({entry.id, std::min(entry.count, kRpgStackMax)});
  }
}

bool RpgState::AddGold(std::int32_t delta) {
  const std::int64_t sum = static_cast<std::int64_t>(gold) + delta;
  if (sum < 0) return false;
  // Gold past the cap is lost but the call succeeds: 9999990 plus 50 becomes 9999999.
  gold = static_cast<std::int32_t>(std::min<std::int64_t>(sum, kRpgGoldMax));
  return true;
}

void RpgState::SetGold(std::int32_t value) { gold = std::clamp(value, 0, kRpgGoldMax); }

void RpgState::MarkDone(const std::string& name) {
  if (name.empty() || doneOrder.size() >= kRpgDoneMax) return;
  // The set decides whether the name is new, and only then does the ordered list grow, so both
  // hold the same names.
  if (doneSet.insert(name).second) doneOrder.push_back(name);
}

bool StripPrefix(std::string_view key, std::string_view prefix, std::string* rest) {
  // A key equal to the prefix is refused, so "item." without an id resolves to nothing. On refusal
  // rest is left as it was.
  if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix) return false;
  rest->assign(key.substr(prefix.size()));
  return true;
}

bool RpgState::Resolve(const std::string& name, double* out) const {
  *out = 0.0;
  if (name == "gold") {
    *out = gold;
    return true;
  }
  if (name == "steps") {
    *out = static_cast<double>(steps);
    return true;
  }
  if (name == "playtime") {
    *out = playSeconds;
    return true;
  }
  if (name == "partysize") {
    *out = static_cast<double>(party.size());
    return true;
  }
  std::string id;
  if (StripPrefix(name, "item.", &id)) {
    *out = ItemCount(id);
    return true;
  }
  if (StripPrefix(name, "equip.", &id)) {
    // Counts worn pieces over every joined actor, reserve included, and not those in the bag: two
    // actors wearing the same id give 2.
    std::size_t worn = 0;
    for (const RpgActorState& actor : actors) {
      worn += static_cast<std::size_t>(std::count_if(actor.equips.begin(), actor.equips.end(),
                                                     [&](const RpgEquippedSlot& e) { return e.item == id; }));
    }
    *out = static_cast<double>(worn);
    return true;
  }
  if (StripPrefix(name, "party.", &id)) {
    *out = InParty(id) ? 1.0 : 0.0;
    return true;
  }
  if (StripPrefix(name, "member.", &id)) {
    *out = FindActor(id) != nullptr ? 1.0 : 0.0;
    return true;
  }
  if (StripPrefix(name, "lv.", &id)) {
    // An unknown actor still counts as a resolved name, with the 0 set at the top as its value.
    // The hp, mp and dead names work the same way.
    if (const RpgActorState* actor = FindActor(id)) *out = actor->level;
    return true;
  }
  if (StripPrefix(name, "hp.", &id)) {
    if (const RpgActorState* actor = FindActor(id)) *out = actor->hp;
    return true;
  }
  if (StripPrefix(name, "mp.", &id)) {
    if (const RpgActorState* actor = FindActor(id)) *out = actor->mp;
    return true;
  }
  if (StripPrefix(name, "dead.", &id)) {
    if (const RpgActorState* actor = FindActor(id)) *out = (actor->hp <= 0 || actor->HasState("dead")) ? 1.0 : 0.0;
    return true;
  }
  if (StripPrefix(name, "done.", &id)) {
    *out = doneSet.count(id) != 0 ? 1.0 : 0.0;
    return true;
  }
  return false;
}

}  // namespace torvex::rpg
