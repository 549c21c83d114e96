// The tactics formula host: variable codes resolved once per name of the
// database's shared list, then answered from the two fighters, the skill
// fields, the context and the game variables.
#include "runtime/genres/tactics/tactics_formula_host.h"

#include <cstdlib>
#include <unordered_map>

#include "runtime/genres/rpg/rpg_formula_context.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/genres/tacdb/tactics_database.h"

namespace torvex::tac {
namespace {

// Formulas may call one another by name, so this bound ends a cycle of calls.
constexpr int kTacFormulaCallDepthLimit = 8;

struct TacFixedName {
  TacVarKind kind;
  std::uint8_t side;
};

// Built once, on the first call, and shared by later lookups. Side 0 stands for fighter a and side
// 1 for b; the names without a fighter prefix carry 0 as a filler, since Variable answers them in
// cases that do not look at the side.
const std::unordered_map<std::string, TacFixedName>& TacFixedVariableNames() {
  static const std::unordered_map<std::string, TacFixedName> names = [] {
    std::unordered_map<std::string, TacFixedName> table;
    const std::pair<const char*, TacVarKind> sideNames[] = {
        {"lv", TacVarKind::Lv},           {"hp", TacVarKind::Hp},         {"mp", TacVarKind::Mp},
        {"hp_max", TacVarKind::HpMax},    {"mp_max", TacVarKind::MpMax},  {"hp_rate", TacVarKind::HpRate},
        {"mp_rate", TacVarKind::MpRate},  {"boss", TacVarKind::Boss}};
    for (const auto& [suffix, kind] : sideNames) {
      table.emplace(std::string("a.") + suffix, TacFixedName{kind, 0});
      table.emplace(std::string("b.") + suffix, TacFixedName{kind, 1});
    }
    const std::pair<const char*, TacVarKind> plain[] = {
        {"t.def", TacVarKind::TDef},     {"t.avo", TacVarKind::TAvo},     {"ta.def", TacVarKind::TaDef},
        {"ta.avo", TacVarKind::TaAvo},   {"dist", TacVarKind::Dist},      {"counter", TacVarKind::Counter},
        {"adj", TacVarKind::Adj},        {"turn", TacVarKind::Turn},      {"dmg", TacVarKind::Dmg},
        {"kill", TacVarKind::Kill},      {"cdmg", TacVarKind::Cdmg},      {"hit", TacVarKind::Hit},
        {"s.power", TacVarKind::SPower}, {"s.mp", TacVarKind::SMp},       {"s.price", TacVarKind::SPrice},
        {"s.hit", TacVarKind::SHit},     {"s.magic", TacVarKind::SMagic}, {"s.area", TacVarKind::SArea},
        {"elem", TacVarKind::Elem},      {"guard", TacVarKind::Guard},    {"party", TacVarKind::Party}};
    for (const auto& [name, kind] : plain) table.emplace(name, TacFixedName{kind, 0});
    return table;
  }();
  return names;
}

// The fixed names are tried first, so a database parameter called "hp" cannot take over "a.hp".
// After that "gs.gold" becomes a game variable named "gold", and "b.str" a parameter of side 1 at
// the index the RPG database gives for "str". A name that matches nothing keeps the default code,
// but still takes a place in the cache.
TacVarCode TacCodeOfName(const rpg::RpgDatabase* rpgDb, const std::string& name) {
  TacVarCode code;
  const auto& fixed = TacFixedVariableNames();
  if (const auto it = fixed.find(name); it != fixed.end()) {
    code.kind = it->second.kind;
    code.side = it->second.side;
    return code;
  }
  if (name.size() > 3 && name.starts_with("gs.")) {
    code.kind = TacVarKind::GameVar;
    code.name = name.substr(3);
    return code;
  }
  if (name.size() >= 3 && (name.starts_with("a.") || name.starts_with("b.")) && rpgDb != nullptr) {
    const std::int32_t index = rpgDb->ParamIndex(name.substr(2));
    if (index >= 0) {
      code.kind = TacVarKind::Param;
      code.side = name[0] == 'a' ? 0 : 1;
      code.param = index;
    }
  }
  return code;
}

// A maximum of 0 or less gives 0 instead of a division by zero; 15 of 60 gives 0.25.
double TacRate(std::int32_t value, std::int32_t maximum) {
  return maximum > 0 ? static_cast<double>(value) / static_cast<double>(maximum) : 0.0;
}

}  // namespace

// Entry i of the cache must be the code of name i, because Variable uses the same index for both.
// Entries already present are kept, so only names added since the last call cost a lookup; without
// a tactics database the cache is emptied and each variable reads as 0.
void UpdateTacVarCodes(const TacticsCombat& combat, std::vector<TacVarCode>* cache) {
  if (combat.tactics == nullptr) {
    cache->clear();
    return;
  }
  const std::vector<std::string>& names = combat.tactics->formula_names.names;
  if (cache->size() > names.size()) cache->clear();
  while (cache->size() < names.size()) cache->push_back(TacCodeOfName(combat.rpg, names[cache->size()]));
}

TacticsFormulaHost::TacticsFormulaHost(const TacticsCombat* context, const TacFighter* acting,
                                       const TacFighter* other, Pcg32* stream)
    : combat(context), cache(context != nullptr ? &context->codes : nullptr), a(acting), b(other), random(stream) {
  // Done before any formula runs, so that indices compiled against the current name list find
  // their codes.
  if (combat != nullptr) UpdateTacVarCodes(*combat, &combat->codes);
}

double TacticsFormulaHost::SideValue(const TacFighter* side, const TacVarCode& code) const {
  if (side == nullptr) return 0.0;
  switch (code.kind) {
    case TacVarKind::Lv: return side->lv;
    case TacVarKind::Hp: return side->hp;
    case TacVarKind::Mp: return side->mp;
    case TacVarKind::HpMax: return side->hp_max;
    case TacVarKind::MpMax: return side->mp_max;
    case TacVarKind::HpRate: return TacRate(side->hp, side->hp_max);
    case TacVarKind::MpRate: return TacRate(side->mp, side->mp_max);
    case TacVarKind::Boss: return side->boss ? 1.0 : 0.0;
    case TacVarKind::Param:
      // The fighter's parameter list may be shorter than the database's; a parameter it lacks
      // counts as 0.
      return code.param >= 0 && static_cast<std::size_t>(code.param) < side->params.size()
                 ? side->params[static_cast<std::size_t>(code.param)]
                 : 0.0;
    default: return 0.0;
  }
}

// The index is a position in the database's shared name list. An index outside the cache gives 0,
// as does a value whose fighter is missing, so a formula still evaluates with one or both fighters
// absent. The constructor sets cache only for a non-null context, which is why combat is read
// below without a check of its own.
double TacticsFormulaHost::Variable(int index) {
  if (cache == nullptr || index < 0 || static_cast<std::size_t>(index) >= cache->size()) return 0.0;
  const TacVarCode& code = (*cache)[static_cast<std::size_t>(index)];
  // Only t.def and t.avo follow this choice; ta.def and ta.avo read a's cell in both views.
  const TacFighter* cell = planner_view ? a : b;
  switch (code.kind) {
    case TacVarKind::None: return 0.0;
    case TacVarKind::TDef: return cell != nullptr ? cell->terrain_def : 0.0;
    case TacVarKind::TAvo: return cell != nullptr ? cell->terrain_avo : 0.0;
    case TacVarKind::TaDef: return a != nullptr ? a->terrain_def : 0.0;
    case TacVarKind::TaAvo: return a != nullptr ? a->terrain_avo : 0.0;
    case TacVarKind::Dist: return a != nullptr && b != nullptr ? TacDistance(*a, *b) : 0.0;
    case TacVarKind::Counter: return counter;
    case TacVarKind::Adj: return a != nullptr ? a->adjacent : 0.0;
    case TacVarKind::Turn: return combat->turn;
    case TacVarKind::Dmg: return dmg;
    case TacVarKind::Kill: return kill;
    case TacVarKind::Cdmg: return cdmg;
    case TacVarKind::Hit: return hit;
    case TacVarKind::SPower: return s_power;
    case TacVarKind::SMp: return s_mp;
    case TacVarKind::SPrice: return s_price;
    case TacVarKind::SHit: return s_hit;
    case TacVarKind::SMagic: return s_magic ? 1.0 : 0.0;
    case TacVarKind::SArea: return s_area;
    // These three names answer constants here: 1 leaves a product unchanged, and 0 leaves a sum
    // unchanged.
    case TacVarKind::Elem: return 1.0;
    case TacVarKind::Guard: return 0.0;
    case TacVarKind::Party: return 0.0;
    case TacVarKind::GameVar: {
      double value = 0.0;
      const rpg::RpgGameStateHook* reader = combat->gameVariables;
      // The reader's false result wins over whatever it may have written to value, so a refused
      // variable counts as 0.
      if (reader == nullptr || !reader->answer || !reader->answer(code.name, &value)) return 0.0;
      return value;
    }
    // The kinds that belong to one fighter end up here: level, points, rates, boss and parameters.
    default: return SideValue(code.side == 0 ? a : b, code);
  }
}

// A call arriving at depth 7 still evaluates, at depth 8; one arriving at depth 8 gives 0. The
// nested formula reads its variables through this same host, so it sees the same fighters and
// skill fields.
double TacticsFormulaHost::CallFormula(const std::string& name, int depth) {
  if (depth >= kTacFormulaCallDepthLimit || combat == nullptr || combat->tactics == nullptr) return 0.0;
  const rpg::RpgFormula* formula = combat->tactics->FindFormula(name);
  return formula != nullptr ? formula->Evaluate(this, depth + 1, false) : 0.0;
}

double TacticsFormulaHost::EvaluateFormula(const rpg::RpgFormula* formula) {
  if (formula == nullptr || formula->program.empty()) return 0.0;
  return formula->Evaluate(this, 0, expected);
}

double TacticsFormulaHost::Evaluate(const std::string& name) {
  if (combat == nullptr || combat->tactics == nullptr) return 0.0;
  return EvaluateFormula(combat->tactics->FindFormula(name));
}

// Fill the fields before evaluating, since Variable reads them as they stand. A null skill leaves
// them untouched, so on a new host s.hit stays 1 and the others 0. s.price is not written here.
void TacticsFormulaHost::FillSkill(const rpg::RpgSkillDef* skill) {
  if (skill == nullptr) return;
  s_power = skill->power;
  s_mp = skill->mp;
  s_hit = skill->hit;
  s_magic = skill->kind == rpg::RpgSkillKind::Magical;
  // The area comes from the tactics database, looked up by the skill's id, not from the RPG
  // record; without that database it is 0.
  s_area = combat != nullptr && combat->tactics != nullptr ? combat->tactics->SkillRangeOf(skill->id).area : 0;
}

// Writes only s.power and s.price; the hit, magic, MP and area fields keep what they held before.
void TacticsFormulaHost::FillItem(const rpg::RpgItemDef& item) {
  s_power = item.power;
  s_price = item.price;
}

}  // namespace torvex::tac
