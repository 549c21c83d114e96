// An actor's parameters, maximum HP and MP, fresh records, full recovery
// and the knock-out state, from the RPG database.
#include <algorithm>
#include <cmath>

#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"

namespace torvex::rpg {

namespace {

std::int32_t RpgActorClampParam(double value, std::int32_t max) {
  if (!(value < static_cast<double>(max))) return max;
  if (!(value > 0.0)) return 0;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::vector<std::int32_t> RpgDatabase::ClassParams(const std::string& classId, std::int32_t level) const {
  std::vector<std::int32_t> values(params.size(), 0);
  const RpgClassDef* def = FindClass(classId);
  if (def == nullptr) return values;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const double base = i < def->param_base.size() ? def->param_base[i] : 0.0;
    const double grow = i < def->param_grow.size() ? def->param_grow[i] : 0.0;
    values[i] = RpgActorClampParam(std::floor((static_cast<double>(level) - 1.0) * grow + base), params[i].max);
  }
  return values;
}

std::vector<std::int32_t> RpgDatabase::ActorParams(const RpgActorState& actor) const {
  const RpgActorDef* def = FindActor(actor.id);
  std::vector<std::int32_t> values = ClassParams(def != nullptr ? def->class_id : std::string(), actor.level);
  for (std::size_t i = 0; i < params.size(); ++i) {
    double sum = values[i];
    for (const RpgParamBonus& bonus : actor.params) {
      if (bonus.key == params[i].id) sum += bonus.bonus;
    }
    for (const RpgEquippedSlot& slot : actor.equips) {
      const RpgEquipDef* equip = FindEquip(slot.item);
      if (equip != nullptr && i < equip->params.size()) sum += equip->params[i];
    }
    values[i] = RpgActorClampParam(sum, params[i].max);
  }
  return values;
}

std::int32_t RpgDatabase::MaxHp(const RpgActorState& actor) const {
  const std::int32_t index = ParamIndex("hp");
  if (index < 0) return 1;
  return std::max(1, ActorParams(actor)[static_cast<std::size_t>(index)]);
}

std::int32_t RpgDatabase::MaxMp(const RpgActorState& actor) const {
  const std::int32_t index = ParamIndex("mp");
  if (index < 0) return 0;
  return ActorParams(actor)[static_cast<std::size_t>(index)];
}

bool RpgDatabase::NewActorState(const std::string& actorId, RpgActorState* out) const {
  const RpgActorDef* def = FindActor(actorId);
  if (def == nullptr) return false;
  RpgActorState actor;
  actor.id = def->id;
  actor.name = def->name;
  actor.level = std::clamp(def->lv, 1, 99);
  const RpgClassDef* classDef = FindClass(def->class_id);
  const std::string curve = classDef != nullptr && !classDef->exp_curve.empty() ? classDef->exp_curve : "normal";
  actor.exp = ExpTotal(curve, actor.level);
  if (classDef != nullptr) {
    for (const RpgClassSkill& skill : classDef->skills) {
      if (skill.level <= actor.level && !actor.HasSkill(skill.skill)) actor.skills.push_back(skill.skill);
    }
  }
  actor.hp = MaxHp(actor);
  actor.mp = MaxMp(actor);
  *out = std::move(actor);
  return true;
}

void RpgDatabase::RecoverAll(RpgActorState* actor) const {
  actor->states.clear();
  actor->hp = MaxHp(*actor);
  actor->mp = MaxMp(*actor);
}

bool RpgDatabase::AddState(RpgActorState* actor, const std::string& stateId, Pcg32* /*random*/) const {
  if (stateId != "dead") return false;
  actor->hp = 0;
  actor->states.clear();
  actor->states.push_back({"dead", 0});
  return true;
}

}  // namespace torvex::rpg
