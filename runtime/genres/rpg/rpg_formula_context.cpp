/*
 * Computes skill, item and battle numbers by acting as the host that a compiled RpgFormula calls
 * back into. EvaluateEffect picks a database formula, a built-in one or the record's own program
 * and runs it. While a program runs, its variables arrive at Variable, which turns a name index
 * into a binding, and its "f." calls arrive at CallFormula. Both sides and the value fields are
 * read at the moment a formula asks, so they must be set before evaluation. Names after "gs." go
 * to the RPG state first and then to one hook shared by the whole process.
 */
#include "runtime/genres/rpg/rpg_formula_context.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"

namespace torvex::rpg {

namespace {

// Nested "f." calls stop here.
constexpr int kRpgContextMaxDepth = 8;

// A name that is no fixed stat comes back as Param, so the caller must still look it up: "lv" is
// settled here, while "atk" goes on to ParamIndex.
RpgVarKind RpgContextSideKind(const std::string& rest) {
  if (rest == "lv") return RpgVarKind::Lv;
  if (rest == "hp") return RpgVarKind::Hp;
  if (rest == "mp") return RpgVarKind::Mp;
  if (rest == "hp_max") return RpgVarKind::HpMax;
  if (rest == "mp_max") return RpgVarKind::MpMax;
  if (rest == "hp_rate") return RpgVarKind::HpRate;
  if (rest == "mp_rate") return RpgVarKind::MpRate;
  return RpgVarKind::Param;
}

RpgVarKind RpgContextOwnKind(const std::string& name) {
  if (name == "s.power") return RpgVarKind::SPower;
  if (name == "s.mp") return RpgVarKind::SMp;
  if (name == "s.price") return RpgVarKind::SPrice;
  if (name == "elem") return RpgVarKind::Elem;
  if (name == "guard") return RpgVarKind::Guard;
  if (name == "turn") return RpgVarKind::Turn;
  if (name == "party") return RpgVarKind::Party;
  return RpgVarKind::None;
}

// A maximum of zero or less gives 0 instead of a division by zero; 30 of 120 gives 0.25.
double RpgContextRate(std::int32_t value, std::int32_t maximum) {
  return maximum > 0 ? static_cast<double>(value) / static_cast<double>(maximum) : 0.0;
}

}  // namespace

bool IsBuiltinFormulaName(const std::string& name) {
  return name == "phys" || name == "mag" || name == "heal" || name == "hit" || name == "crit" || name == "order" ||
         name == "escape" || name == "sell";
}

// The six indices are looked up once here for the built-in formulas. A parameter the table lacks
// has a negative index, which SideParam reads as 0.
RpgFormulaContext::RpgFormulaContext(const RpgDatabase& database, const RpgState* state, Pcg32* random)
    : m_database(database),
      m_state(state),
      m_random(random),
      m_atk_index(database.ParamIndex("atk")),
      m_def_index(database.ParamIndex("def")),
      m_mat_index(database.ParamIndex("mat")),
      m_mdf_index(database.ParamIndex("mdf")),
      m_agi_index(database.ParamIndex("agi")),
      m_luk_index(database.ParamIndex("luk")) {}

void RpgFormulaContext::BindVariables() {
  const std::vector<std::string>& names = m_database.formula_names.names;
  // Resumes after the names already bound, and pushes exactly one binding per name, unknown ones
  // included, because Variable uses the same index for both vectors.
  for (std::size_t i = m_bindings.size(); i < names.size(); ++i) {
    const std::string& name = names[i];
    RpgVarBinding binding;
    if (name.size() > 2 && (name.starts_with("a.") || name.starts_with("b."))) {
      binding.source = name[0] == 'a' ? 1 : 2;
      const std::string rest = name.substr(2);
      binding.kind = RpgContextSideKind(rest);
      if (binding.kind == RpgVarKind::Param) {
        binding.param_index = m_database.ParamIndex(rest);
        // Neither a fixed stat nor a known parameter: kind None makes SideValue return 0.
        if (binding.param_index < 0) binding.kind = RpgVarKind::None;
      }
    } else if (const RpgVarKind own = RpgContextOwnKind(name); own != RpgVarKind::None) {
      binding.source = 3;
      binding.kind = own;
    } else if (name.size() > 3 && name.starts_with("gs.")) {
      binding.source = 3;
      binding.kind = RpgVarKind::GameState;
      binding.name = name.substr(3);
    }
    m_bindings.push_back(std::move(binding));
  }
}

double RpgFormulaContext::Variable(int index) {
  if (index < 0) return 0.0;
  const auto position = static_cast<std::size_t>(index);
  // The name table can have grown since the last binding, so a position past the end binds the new
  // names before it is judged unknown.
  if (position >= m_bindings.size()) BindVariables();
  if (position >= m_bindings.size()) return 0.0;
  const RpgVarBinding& binding = m_bindings[position];
  switch (binding.source) {
    case 1:
      return SideValue(a, binding);
    case 2:
      return SideValue(b, binding);
    case 3:
      break;
    default:
      return 0.0;
  }
  switch (binding.kind) {
    case RpgVarKind::SPower:
      return s_power;
    case RpgVarKind::SMp:
      return s_mp;
    case RpgVarKind::SPrice:
      return s_price;
    case RpgVarKind::Elem:
      return elem;
    case RpgVarKind::Guard:
      return guard;
    case RpgVarKind::Turn:
      return turn;
    case RpgVarKind::Party:
      return party;
    case RpgVarKind::GameState:
      return GameStateValue(binding.name);
    default:
      return 0.0;
  }
}

double RpgFormulaContext::SideValue(const RpgUnitStats* side, const RpgVarBinding& binding) const {
  if (side == nullptr) return 0.0;
  switch (binding.kind) {
    case RpgVarKind::Param:
      return SideParam(side, binding.param_index);
    case RpgVarKind::Lv:
      return side->lv;
    case RpgVarKind::Hp:
      return side->hp;
    case RpgVarKind::Mp:
      return side->mp;
    case RpgVarKind::HpMax:
      return side->hp_max;
    case RpgVarKind::MpMax:
      return side->mp_max;
    case RpgVarKind::HpRate:
      return RpgContextRate(side->hp, side->hp_max);
    case RpgVarKind::MpRate:
      return RpgContextRate(side->mp, side->mp_max);
    default:
      return 0.0;
  }
}

double RpgFormulaContext::SideParam(const RpgUnitStats* side, std::int32_t index) const {
  if (side == nullptr || index < 0 || static_cast<std::size_t>(index) >= side->params.size()) return 0.0;
  return side->params[static_cast<std::size_t>(index)];
}

namespace {

// The local static is built on first use, so the hook can be installed from start-up code in any
// order.
RpgGameStateHook& RpgContextInstalledHook() {
  static RpgGameStateHook hook;
  return hook;
}

}  // namespace

const RpgGameStateHook& InstalledRpgGameStateHook() { return RpgContextInstalledHook(); }

void SetRpgGameStateHook(std::function<bool(const std::string& name, double* out)> answer) {
  RpgContextInstalledHook().answer = std::move(answer);
}

// The RPG state wins over the hook when both know a name. The hook is fetched on each call, so a
// newly installed answer also reaches contexts that already exist.
double RpgFormulaContext::GameStateValue(const std::string& name) const {
  double value = 0.0;
  if (m_state != nullptr && m_state->Resolve(name, &value)) return value;
  const RpgGameStateHook& hook = InstalledRpgGameStateHook();
  if (hook.answer && hook.answer(name, &value)) return value;
  return 0.0;
}

double RpgFormulaContext::CallFormula(const std::string& name, int depth) {
  // This bound ends formulas that call themselves: a call arriving with depth 7 runs its formula
  // at depth 8, and one arriving with 8 gets 0.
  if (depth >= kRpgContextMaxDepth) return 0.0;
  const RpgFormulaDef* def = m_database.FindFormula(name);
  if (def != nullptr && !def->formula.program.empty()) return def->formula.Evaluate(this, depth + 1, false);
  return IsBuiltinFormulaName(name) ? BuiltinFormula(name) : 0.0;
}

bool RpgFormulaContext::CallFunction(const std::string& /*name*/, const std::vector<double>& /*arguments*/,
                                     double* out) {
  *out = 0.0;
  return false;
}

// "phys", "mag" and "order" dereference the generator, so m_random must not be null for them; the
// other five never touch it.
double RpgFormulaContext::BuiltinFormula(const std::string& name) {
  // r is 0.9 + u * (1.1 - 0.9) with the difference taken in doubles.
  const auto spread = [this] {
    const double u = static_cast<double>(RpgRandom(m_random).NextUnit());
    // With u = 0.5 the factor is 1.0; u stays below 1, so the range is 0.9 up to about 1.1.
    return 0.9 + u * (1.1 - 0.9);
  };
  if (name == "phys") {
    const double r = spread();
    // Example with r = 1, atk 30, def 20, elem 1.5 and guard 1: (60 - 20) * 1.5 / 2 = 30. The
    // random draw is taken even when a high def brings the result to 0.
    return r * std::max(0.0, 2.0 * SideParam(a, m_atk_index) - SideParam(b, m_def_index)) * elem / (guard + 1.0);
  }
  if (name == "mag") {
    const double r = spread();
    return r * (s_power + SideParam(a, m_mat_index) * 0.5 - SideParam(b, m_mdf_index) * 0.25) * elem;
  }
  if (name == "heal") return s_power + SideParam(a, m_mat_index) * 0.3;
  if (name == "hit") return 0.95;
  if (name == "crit") return SideParam(a, m_luk_index) / 200.0;
  if (name == "order") {
    const double agi = SideParam(a, m_agi_index);
    // An agi of 50 adds 0 to 12. Below 4 the upper bound is 0, so Range returns 0 without
    // advancing the stream.
    return agi + RpgRandom(m_random).Range(0, FormulaToInt32(std::floor(agi * 0.25)));
  }
  if (name == "escape") {
    // Agi 60 against 40 gives 0.2 + 0.5 = 0.7; the chance stays within 0.1 and 0.95.
    return std::min(0.95, std::max(0.1, (SideParam(a, m_agi_index) - SideParam(b, m_agi_index)) / 100.0 + 0.5));
  }
  if (name == "sell") return std::floor(s_power * 0.5);
  return 0.0;
}

bool RpgFormulaContext::EvaluateNamed(const std::string& name, double* out) {
  const RpgFormulaDef* def = m_database.FindFormula(name);
  if (def == nullptr || def->formula.program.empty()) return false;
  *out = def->formula.Evaluate(this, 0, false);
  return true;
}

// The order of choice is database program, built-in, then `compiled`. So "heal" runs the built-in
// when the database has no program for it, and "a.mat * 2" ends at the compiled one.
double RpgFormulaContext::EvaluateEffect(const std::string& text, const RpgFormula* compiled,
                                         const std::string& defaultName) {
  const std::string& name = text.empty() ? defaultName : text;
  double value = 0.0;
  if (EvaluateNamed(name, &value)) return value;
  if (IsBuiltinFormulaName(name)) return BuiltinFormula(name);
  // A text that names no formula was compiled into the record's own.
  const bool named = m_database.FindFormula(name) != nullptr;
  // An empty text never reaches `compiled`, and neither does a database name whose formula has no
  // program: both give 0.
  if (!text.empty() && !named && compiled != nullptr && !compiled->program.empty()) {
    return compiled->Evaluate(this, 0, false);
  }
  return 0.0;
}

double EvaluateFormulaOr(IRpgFormulaHost* host, const RpgFormula& formula, double fallback) {
  return formula.program.empty() ? fallback : formula.Evaluate(host, 0, false);
}

}  // namespace torvex::rpg
