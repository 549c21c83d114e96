/*
 * Walks the joined actors, the party and the bag, and keeps only entries whose ids the loaded
 * database can find. Each actor that stays has its equipment, skills and states filtered by one
 * shared template, then its HP and MP lowered. The party is filtered against the finished roster,
 * so the actors must be replaced first. Every reported drop goes through one function that adds a
 * line and raises the count together; the logging variant runs the same pass and writes those
 * lines out.
 */
#include "runtime/genres/rpg/rpg_state_restore.h"

#include <algorithm>

#include "runtime/game2d/game2d_log.h"
#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"

namespace torvex::rpg {

// The count is kept apart from the size of problems, because the caller may pass a list that
// already holds lines.
void AddRpgStateDrop(std::vector<std::string>* problems, std::int32_t* count, std::string_view kind,
                     std::string_view id) {
  std::string line = "RpgState: ";
  line.append(kind).append(" '").append(id).append("' is not in the tables (dropped)");
  problems->push_back(std::move(line));
  ++*count;
}

namespace {

// Removes the entries `known` refuses, in order, reporting each as `kind`.
template <typename Entry, typename IdOf, typename Known>
void RestoreDropUnknown(std::vector<Entry>* entries, std::string_view kind, IdOf id_of, Known known,
                        std::vector<std::string>* problems, std::int32_t* count) {
  std::vector<Entry> kept;
  kept.reserve(entries->size());
  for (Entry& entry : *entries) {
    // An entry is moved only when it is kept, so the refused branch can still read its id for the
    // report.
    if (known(id_of(entry))) {
      kept.push_back(std::move(entry));
    } else {
      AddRpgStateDrop(problems, count, kind, id_of(entry));
    }
  }
  *entries = std::move(kept);
}

}  // namespace

std::int32_t RestoreRpgStateAgainstTables(const RpgDatabase& database, RpgState* state,
                                          std::vector<std::string>* problems) {
  // Without loaded tables no id can be judged, so the state is left whole.
  if (!database.loaded) return 0;
  std::int32_t count = 0;
  std::vector<RpgActorState> roster;
  roster.reserve(state->actors.size());
  for (RpgActorState& actor : state->actors) {
    if (database.FindActor(actor.id) == nullptr) {
      AddRpgStateDrop(problems, &count, "actor", actor.id);
      // The skipped actor is reported once; its own equipment and skills get no lines.
      continue;
    }
    RestoreDropUnknown(
        &actor.equips, "equip", [](const RpgEquippedSlot& e) -> const std::string& { return e.item; },
        [&](const std::string& id) { return database.FindEquip(id) != nullptr; }, problems, &count);
    RestoreDropUnknown(
        &actor.skills, "skill", [](const std::string& s) -> const std::string& { return s; },
        [&](const std::string& id) { return database.FindSkill(id) != nullptr; }, problems, &count);
    // "dead" needs no row in the state table, since the code tests for it by name.
    RestoreDropUnknown(
        &actor.states, "state", [](const RpgStateEntry& s) -> const std::string& { return s.id; },
        [&](const std::string& id) { return id == "dead" || database.FindState(id) != nullptr; }, problems,
        &count);
    // This comes after the filters, so the maxima are worked out from the actor as it will be
    // kept. Values are only lowered: 120 against a maximum of 100 becomes 100, while 80 stays 80.
    actor.hp = std::min(actor.hp, ActorMaxHp(database, actor));
    actor.mp = std::min(actor.mp, ActorMaxMp(database, actor));
    roster.push_back(std::move(actor));
  }
  state->actors = std::move(roster);

  // Must follow the assignment above, because the old vector held dropped actors and entries
  // already moved from.
  std::erase_if(state->party, [&](const std::string& id) {
    return std::none_of(state->actors.begin(), state->actors.end(),
                        [&](const RpgActorState& actor) { return actor.id == id; });
  });

  std::vector<RpgItemStack> kept;
  kept.reserve(state->items.size());
  for (const RpgItemStack& stack : state->items) {
    // The bag holds items and equipment alike, so an id found in either table stays.
    if (database.FindItem(stack.id) != nullptr || database.FindEquip(stack.id) != nullptr) {
      kept.push_back(stack);
    } else {
      AddRpgStateDrop(problems, &count, "item", stack.id);
    }
  }
  // SetItems also caps counts and removes repeated ids, so a bag that lost nothing is not passed
  // through it and stays exactly as it was.
  if (kept.size() < state->items.size()) state->SetItems(kept);
  return count;
}

std::int32_t RestoreRpgStateAndLog(const RpgDatabase& database, RpgState* state) {
  std::vector<std::string> problems;
  const std::int32_t count = RestoreRpgStateAgainstTables(database, state, &problems);
  for (const std::string& line : problems) Game2DLog("進み具合から捨てた物（表に無い）: " + line);
  return count;
}

}  // namespace torvex::rpg
