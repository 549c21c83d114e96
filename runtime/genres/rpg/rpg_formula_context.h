// How RPG formulas see a battle or a menu action: the acting side `a`, the
// receiving side `b`, the skill or item values, the element and guard
// factors, the turn, the party size and "gs." game-state names; "f." calls
// run the database's named formulas; the built-in versions of the eight
// default formulas stand in when the database has no usable one. A context
// lives for one computation on its caller's stack and points to everything
// it reads (nothing is owned but the name bindings). Game thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/formula/rpg_formula.h"

namespace torvex::rpg {

class RpgDatabase;
struct RpgState;

/// The RPG mode's draws over one shared generator value (not owned); the
/// value advances in place, so copies of the view draw from one stream.
class RpgRandom final {
 public:
  explicit RpgRandom(Pcg32* stream) : m_stream(stream) {}

  std::uint32_t NextU32() { return m_stream->Next(); }
  /// A 24-bit fraction in [0, 1).
  float NextUnit() { return m_stream->NextUniform(); }
  /// [0, n); 0 without a draw for n = 0.
  std::uint32_t Below(std::uint32_t n) { return Pcg32NextBelow(*m_stream, n); }
  /// [lo, hi]; lo without a draw when lo >= hi.
  std::int32_t Range(std::int32_t lo, std::int32_t hi) { return Pcg32RangeInt(*m_stream, lo, hi); }
  /// No draw for p <= 0 (false) or p >= 1 (true).
  bool Chance(float p) { return RandomChance(*m_stream, p); }
  Pcg32* Stream() const { return m_stream; }

 private:
  Pcg32* m_stream;
};

/// One side as formulas see it.
struct RpgUnitStats {
  /// One value per parameter of the param table, in its order.
  std::vector<std::int32_t> params;
  std::int32_t lv = 1;
  std::int32_t hp = 0;
  std::int32_t mp = 0;
  std::int32_t hp_max = 0;
  std::int32_t mp_max = 0;
  bool guarding = false;
  bool alive = true;
};

enum class RpgVarKind : std::uint8_t {
  None = 0,
  Param,
  Lv,
  Hp,
  Mp,
  HpMax,
  MpMax,
  HpRate,
  MpRate,
  SPower,
  SMp,
  SPrice,
  Elem,
  Guard,
  Turn,
  Party,
  GameState,
};

/// What one formula name means to a context. Source: 0 nothing, 1 side a,
/// 2 side b, 3 the context's own fields.
struct RpgVarBinding {
  std::uint8_t source = 0;
  RpgVarKind kind = RpgVarKind::None;
  std::int32_t param_index = -1;
  /// The name after "gs." for a game-state name.
  std::string name;
};

/// Answers the "gs." names the RPG state does not know: true when it knew
/// the name. The owner (the field host) keeps it and hands it to contexts.
struct RpgGameStateHook {
  std::function<bool(const std::string& name, double* out)> answer;
};

/// The hook every context asks when it was handed none; empty until the
/// RPG host installs its answer at start-up.
const RpgGameStateHook& InstalledRpgGameStateHook();
/// Replaces the installed hook's answer (an empty one removes it).
void SetRpgGameStateHook(std::function<bool(const std::string& name, double* out)> answer);

/// True for exactly "phys", "mag", "heal", "hit", "crit", "order",
/// "escape" and "sell".
bool IsBuiltinFormulaName(const std::string& name);

class RpgFormulaContext final : public IRpgFormulaHost {
 public:
  /// `state` may be null; none of the three is owned.
  RpgFormulaContext(const RpgDatabase& database, const RpgState* state, Pcg32* random);
  RpgFormulaContext(const RpgFormulaContext&) = delete;
  RpgFormulaContext& operator=(const RpgFormulaContext&) = delete;

  /// The value of the database's formula name at `index`; names compiled
  /// after the context was built are bound on first use. 0 for unknowns.
  double Variable(int index) override;
  /// The named database formula at depth + 1, else the built-in of that
  /// name; 0 at depth 8 or more and for unknown names.
  double CallFormula(const std::string& name, int depth) override;
  Pcg32* Random() override { return m_random; }
  /// The RPG context offers no host functions: out 0, false.
  bool CallFunction(const std::string& name, const std::vector<double>& arguments, double* out) override;

  /// The built-in computation of a default formula; 0 for other names.
  double BuiltinFormula(const std::string& name);
  /// A skill's or item's effect: `text` may name a database formula or a
  /// built-in one, else `compiled` is its own formula; an empty text uses
  /// `defaultName`.
  double EvaluateEffect(const std::string& text, const RpgFormula* compiled, const std::string& defaultName);

  const RpgUnitStats* a = nullptr;
  const RpgUnitStats* b = nullptr;
  double s_power = 0.0;
  double elem = 1.0;
  double guard = 0.0;
  double turn = 0.0;
  double party = 0.0;
  double s_mp = 0.0;
  double s_price = 0.0;

 private:
  void BindVariables();
  double SideValue(const RpgUnitStats* side, const RpgVarBinding& binding) const;
  double SideParam(const RpgUnitStats* side, std::int32_t index) const;
  double GameStateValue(const std::string& name) const;
  /// The database formula `name` at depth 0 when it has a program.
  bool EvaluateNamed(const std::string& name, double* out);

  const RpgDatabase& m_database;
  const RpgState* m_state;
  Pcg32* m_random;
  std::vector<RpgVarBinding> m_bindings;
  std::int32_t m_atk_index, m_def_index, m_mat_index, m_mdf_index, m_agi_index, m_luk_index;
};

/// `fallback` when the formula has no program, else its value at depth 0.
double EvaluateFormulaOr(IRpgFormulaHost* host, const RpgFormula& formula, double fallback);

}  // namespace torvex::rpg
