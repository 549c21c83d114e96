/*
 * Turns a roster record and the database tables into parameter values, and changes that record
 * through experience, states, recovery and equipment. A parameter starts as the class share, gains
 * worn pieces and bonuses, is scaled by state rates where the caller asks for them, and is capped
 * last. The HP and MP maxima come out of that same computation and are not stored, so code that
 * alters level or equipment asks for them again and then adjusts the record's current HP and MP.
 */
#include "runtime/genres/rpg/rpg_actor_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"

namespace torvex::rpg {

namespace {

// Growth formulas draw from this fixed stream, fresh per parameter, so a
// random function in one gives the same value on every computation.
constexpr Pcg32 kRpgGrowthStream{0xfc29a8339d43cbe2ULL, 0xb47c73972972b7b7ULL};

// A floored value as a 64-bit integer; NaN, the infinities and values
// beyond the 64-bit range read as 0.
std::int64_t RpgActorFloorToInt64(double value) {
  const double floored = std::floor(value);
  // Written as a negated range test because every comparison with NaN is false, so NaN lands here
  // too. The bounds lie just inside the 64-bit limits, which keeps the cast below defined.
  if (!(floored > -9.2e18 && floored < 9.2e18)) return 0;
  return static_cast<std::int64_t>(floored);
}

// A table row may list fewer values than there are parameters; the missing ones count as 0.
double RpgActorListValue(const std::vector<double>& list, std::size_t i) { return i < list.size() ? list[i] : 0.0; }

// The class's share of parameter i at a level, before equipment and caps.
std::int64_t RpgActorClassShare(const RpgDatabase& database, const RpgClassDef& def, std::int32_t level,
                                std::size_t i) {
  const double base = RpgActorListValue(def.param_base, i);
  const double grow = RpgActorListValue(def.param_grow, i);
  // Only the finished sum is floored, so fractions of growth add up over levels: base 50 and
  // growth 2.5 give 57.5 at level 4, hence 57. Level 1 gives the base alone.
  if (def.growth.program.empty()) return RpgActorFloorToInt64((static_cast<double>(level) - 1.0) * grow + base);
  Pcg32 stream = kRpgGrowthStream;
  RpgFormulaContext context(database, nullptr, &stream);
  RpgUnitStats side;
  // The formula sees a unit with only its level filled in, and the class's growth value as the
  // power. `side` is a local, so the context must not outlive this call.
  side.lv = level;
  context.a = &side;
  context.s_power = grow;
  return RpgActorFloorToInt64(def.growth.Evaluate(&context, 0, false) + base);
}

// value * rate / 100, truncated toward zero; a product beyond 64 bits
// saturates instead of wrapping.
std::int64_t RpgActorScale(std::int64_t value, std::int32_t rate) {
  // A rate of 0 has to leave here, since the next line divides by it.
  if (rate == 0 || value == 0) return 0;
  // The rate is widened before std::abs because the lowest 32-bit value has no positive 32-bit
  // counterpart.
  const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / std::abs(std::int64_t{rate});
  if (value > limit || value < -limit) {
    // A saturated result is not divided by 100; RpgActorCap later brings it into the parameter's
    // range.
    const bool negative = (value < 0) != (rate < 0);
    return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  return value * rate / 100;
}

std::int32_t RpgActorCap(const RpgParamDef& param, std::int64_t value) {
  const std::int64_t cap = param.max > 0 ? param.max : kRpgParamCap;
  // The lower bound turns a sum driven negative by equipment or bonuses into 0.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, cap));
}

std::int32_t RpgActorParamAt(const RpgDatabase& database, const RpgActorState& actor, const char* id,
                             std::int32_t missing) {
  const std::int32_t index = database.ParamIndex(id);
  if (index < 0) return missing;
  std::vector<std::int32_t> values;
  // Computes the whole table to read one entry, so callers needing several parameters do better
  // with ComputeActorParams.
  ComputeActorParams(database, actor, false, &values);
  return static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)] : missing;
}

const std::string& RpgActorCurve(const RpgClassDef* def) {
  // Static because the function answers a reference, which must stay valid after the call.
  static const std::string kNormal = "normal";
  return def != nullptr && !def->exp_curve.empty() ? def->exp_curve : kNormal;
}

}  // namespace

bool ListContains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

bool ComputeActorParams(const RpgDatabase& database, const RpgActorState& actor, bool applyStates,
                        std::vector<std::int32_t>* out) {
  // Drops whatever the caller's vector held and sizes it to the parameter table.
  out->assign(database.params.size(), 0);
  const RpgActorDef* actorDef = database.FindActor(actor.id);
  // Without a class the loop still runs: equipment, bonuses and states count on top of 0, and only
  // the return value tells the difference.
  const RpgClassDef* classDef = actorDef != nullptr ? database.FindClass(actorDef->class_id) : nullptr;
  const std::int32_t level = std::max(actor.level, 1);
  for (std::size_t i = 0; i < database.params.size(); ++i) {
    std::int64_t value = classDef != nullptr ? RpgActorClassShare(database, *classDef, level, i) : 0;
    for (const RpgEquippedSlot& worn : actor.equips) {
      const RpgEquipDef* equip = database.FindEquip(worn.item);
      if (equip != nullptr && i < equip->params.size()) value += equip->params[i];
    }
    for (const RpgParamBonus& bonus : actor.params) {
      if (bonus.key == database.params[i].id) value += bonus.bonus;
    }
    if (applyStates) {
      // Rates apply in the order the states are held, truncating each time, so order can matter:
      // 55 at 50 and then 150 percent gives 27 and 40, the other way round 82 and 41.
      for (const RpgStateEntry& entry : actor.states) {
        const RpgStateDef* state = database.FindState(entry.id);
        // A state without a rate for this parameter leaves the value alone, where a default of 0
        // would wipe it out.
        if (state == nullptr || i >= state->param_rate.size()) continue;
        value = RpgActorScale(value, state->param_rate[i]);
      }
    }
    (*out)[i] = RpgActorCap(database.params[i], value);
  }
  return classDef != nullptr;
}

std::vector<std::int32_t> ComputeClassParams(const RpgDatabase& database, const std::string& classId,
                                             std::int32_t level) {
  std::vector<std::int32_t> values(database.params.size(), 0);
  const RpgClassDef* def = database.FindClass(classId);
  if (def == nullptr) return values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = RpgActorCap(database.params[i], RpgActorClassShare(database, *def, std::max(level, 1), i));
  }
  return values;
}

std::int32_t ActorMaxHp(const RpgDatabase& database, const RpgActorState& actor) {
  // The floor of 1 also covers an "hp" parameter that computes to 0, so a recovered actor does not
  // count as dead for lack of HP.
  return std::max(1, RpgActorParamAt(database, actor, "hp", 1));
}

std::int32_t ActorMaxMp(const RpgDatabase& database, const RpgActorState& actor) {
  return RpgActorParamAt(database, actor, "mp", 0);
}

bool IsActorDead(const RpgActorState& actor) { return actor.hp < 1 || actor.HasState("dead"); }

std::string ActorDisplayName(const RpgDatabase& database, const RpgActorState& actor) {
  if (!actor.name.empty()) return actor.name;
  const RpgActorDef* def = database.FindActor(actor.id);
  return def != nullptr && !def->name.empty() ? def->name : actor.id;
}

RpgUnitStats BuildUnitStats(const RpgDatabase& database, const RpgActorState& actor) {
  RpgUnitStats stats;
  ComputeActorParams(database, actor, true, &stats.params);
  stats.lv = actor.level;
  stats.hp = actor.hp;
  stats.mp = actor.mp;
  stats.hp_max = ActorMaxHp(database, actor);
  stats.mp_max = ActorMaxMp(database, actor);
  stats.alive = !IsActorDead(actor);
  return stats;
}

std::int32_t GainExp(const RpgDatabase& database, RpgActorState* actor, std::int32_t amount,
                     std::vector<std::string>* learnt) {
  // Cleared before the early return, so the list holds this call's skills alone and must not be
  // null.
  learnt->clear();
  if (amount <= 0) return 0;
  const RpgActorDef* actorDef = database.FindActor(actor->id);
  const RpgClassDef* classDef = actorDef != nullptr ? database.FindClass(actorDef->class_id) : nullptr;
  const std::string& curve = RpgActorCurve(classDef);
  // Both maxima must be read before the level is written, as the HP and MP adjustment at the end
  // needs the old values.
  const std::int32_t oldMaxHp = ActorMaxHp(database, *actor);
  const std::int32_t oldMaxMp = ActorMaxMp(database, *actor);
  const std::int32_t oldLevel = std::max(actor->level, 1);
  // Added in 64 bits so the sum cannot wrap before the cap: 9999000 plus 5000 becomes 9999999.
  actor->exp = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{actor->exp} + amount, kRpgExpMax));
  std::int32_t level = oldLevel;
  while (level < kRpgLevelMax) {
    const std::int32_t here = database.ExpTotal(curve, level);
    const std::int32_t next = database.ExpTotal(curve, level + 1);
    // Climbs one step per pass, so one award can bring several levels. With totals of 100 for
    // level 2 and 300 for level 3, 350 experience carries a level 1 actor to at least 3. A total
    // that does not rise ends the climb.
    if (!(next > here && next > 0 && actor->exp >= next)) break;
    ++level;
  }
  // A level stored above 99 stays as it is; one below 1 becomes 1.
  actor->level = level;
  if (level == oldLevel) return 0;
  if (classDef != nullptr) {
    for (const RpgClassSkill& skill : classDef->skills) {
      // Takes the skills above the old level up to and including the new one. Known skills are
      // skipped, so they are neither doubled nor reported.
      if (skill.level <= oldLevel || skill.level > level || actor->HasSkill(skill.skill)) continue;
      actor->skills.push_back(skill.skill);
      learnt->push_back(skill.skill);
    }
  }
  // A dead actor keeps its HP, because moving it up with the maximum would bring the actor above
  // 0.
  if (!IsActorDead(*actor)) {
    const auto follow = [](std::int32_t value, std::int32_t oldMax, std::int32_t newMax) {
      // Keeps the distance to the maximum: 30 of 50 becomes 45 of 65. The new maximum is applied
      // last and so has the final word.
      const std::int64_t moved = std::int64_t{value} - oldMax + newMax;
      return static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(moved, 0), newMax));
    };
    actor->hp = follow(actor->hp, oldMaxHp, ActorMaxHp(database, *actor));
    actor->mp = follow(actor->mp, oldMaxMp, ActorMaxMp(database, *actor));
  }
  return level - oldLevel;
}

bool AddActorState(const RpgDatabase& database, RpgActorState* actor, const std::string& stateId, Pcg32* random) {
  if (stateId.empty()) return false;
  // Handled before the table lookup and the resist check, so "dead" needs no row and no equipment
  // blocks it.
  if (stateId == "dead") {
    actor->hp = 0;
    actor->states.clear();
    actor->states.push_back({"dead", 0});
    return true;
  }
  const RpgStateDef* def = database.FindState(stateId);
  if (def == nullptr || IsActorDead(*actor)) return false;
  for (const RpgEquippedSlot& worn : actor->equips) {
    const RpgEquipDef* equip = database.FindEquip(worn.item);
    if (equip != nullptr && ListContains(equip->resist, stateId)) return false;
  }
  const std::int32_t turns =
      def->turns_max <= 0 ? 0 : RpgRandom(random).Range(std::max(def->turns_min, 1), std::max(def->turns_max, 1));
  for (RpgStateEntry& entry : actor->states) {
    // Renewing in place keeps one entry per state, so its rate is not applied twice.
    if (entry.id == stateId) {
      entry.turns = turns;
      return true;
    }
  }
  actor->states.push_back({stateId, turns});
  return true;
}

std::int32_t RecoverActor(const RpgDatabase& database, RpgActorState* actor) {
  // This removes "dead" as well, so recovery also revives.
  actor->states.clear();
  actor->hp = ActorMaxHp(database, *actor);
  actor->mp = ActorMaxMp(database, *actor);
  return actor->mp;
}

bool ChangeEquipment(const RpgDatabase& database, RpgState* state, const std::string& actorId,
                     const std::string& slotWord, const std::string& equipId, std::string* error) {
  RpgActorState* actor = state->FindActor(actorId);
  RpgEquipSlot slot = RpgEquipSlot::Weapon;
  if (actor == nullptr || !ParseSlotWord(slotWord, &slot)) return false;
  // Worn entries name their slot as text, so the comparison uses the name derived from the enum
  // and not the caller's word.
  const std::string slotText = EquipSlotName(static_cast<std::int32_t>(slot));
  if (!equipId.empty()) {
    const RpgEquipDef* equip = database.FindEquip(equipId);
    if (equip == nullptr || equip->slot != slot || state->ItemCount(equipId) < 1) return false;
    // An empty class list lets anyone wear the piece. A restricted piece needs an actor with a
    // table row.
    if (!equip->classes.empty()) {
      const RpgActorDef* actorDef = database.FindActor(actor->id);
      if (actorDef == nullptr || !ListContains(equip->classes, actorDef->class_id)) return false;
    }
  }
  const auto worn = std::find_if(actor->equips.begin(), actor->equips.end(),
                                 [&](const RpgEquippedSlot& entry) { return entry.slot == slotText; });
  // A copy, because the entry it comes from is erased before the piece is handed to the inventory.
  const std::string off = worn != actor->equips.end() ? worn->item : std::string();
  // The same piece again only moves it through the inventory and back.
  const bool moves = off != equipId;
  if (moves && !off.empty()) {
    // A full stack caps at 99 and a full bag takes no new id: the piece
    // would be lost, so the change is refused.
    const std::int32_t held = state->ItemCount(off);
    // The last check that can refuse; the record and the inventory are changed only after it.
    if (held >= kRpgStackMax || (held == 0 && state->items.size() >= kRpgBagMax)) {
      if (error != nullptr) *error = "ChangeEquipment: the inventory cannot take '" + off + "' back";
      return false;
    }
  }
  if (worn != actor->equips.end()) {
    actor->equips.erase(worn);
    if (moves && !off.empty()) state->AddItem(off, 1);
  }
  if (!equipId.empty()) {
    if (moves) state->AddItem(equipId, -1);
    actor->equips.push_back({slotText, equipId});
  }
  // Current values are only cut down: 120 HP under a new maximum of 100 becomes 100, while a
  // higher maximum adds nothing.
  actor->hp = std::min(actor->hp, ActorMaxHp(database, *actor));
  actor->mp = std::min(actor->mp, ActorMaxMp(database, *actor));
  return true;
}

}  // namespace torvex::rpg
