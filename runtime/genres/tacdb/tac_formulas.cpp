// The tactics formulas and settings. The tactics tables carry none of
// their own: the formula list is the RPG database's formulas followed by
// the built-in tactics ones they leave out, item effects come from the RPG
// items, and the settings are rows of the RPG system table. Here too the
// names a tactics formula may use, and the settings' forms.
#include <unordered_set>

#include "platform/text.h"
#include "runtime/game2d/tables/table_numbers.h"
#include "runtime/genres/tacdb/tactics_database_loader.h"
#include "runtime/genres/tactics/tac_value_forms.h"

namespace torvex::tac {
namespace {

// Builds the list of formulas a tactics battle can call and answers which names they may use.
// BuildFormulas fills the list from the RPG database first, then adds the defaults whose names are
// still free, then resolves item cells against the finished list. The compiles it runs share
// formula_names, so the indexes in usedNames have meaning only against that table.
// CheckTacticsFormulaNames and CheckSystemSettings look names up in the list, so they need
// BuildFormulas to have run; they add problems and change no formula or setting.
constexpr int kTacFormulaDialect = static_cast<int>(rpg::FormulaDialect::Rpg);

// The names the tactics formula host answers itself.
const std::unordered_set<std::string>& TacFixedFormulaNames() {
  // Whole names only; the open-ended forms (alive., hp., down. and f.) are matched by prefix in
  // IsFormulaName, so they do not belong in this set.
  static const std::unordered_set<std::string> names = {
      "t.def",   "t.avo",   "ta.def",  "ta.avo",      "dist",        "counter",     "adj",        "turn",
      "dmg",     "kill",    "cdmg",    "hit",         "b.hp_rate",   "b.boss",      "a.boss",     "s.hit",
      "s.magic", "s.area",  "tac.turn", "tac.phase",  "tac.enemies", "tac.players"};
  return names;
}

bool TacIsDefaultFormulaName(const std::string& name) {
  for (const auto& [defaultName, text] : DefaultTacticsFormulas()) {
    if (defaultName == name) return true;
  }
  return false;
}

// The built-in texts a load meets on every set (the RPG side's and the
// tactics ones), compiled once in the tactics dialect.
const rpg::CompiledFormulaSet& BuiltInTacticsFormulaSet() {
  // The function-local static is filled on the first call and shared by later loads. BuildFormulas
  // tries a copy from here first and compiles a text itself only when the copy fails.
  static const rpg::CompiledFormulaSet set = [] {
    std::vector<std::string> texts;
    for (const auto& [id, text] : rpg::DefaultRpgFormulas()) texts.push_back(text);
    for (const auto& [name, text] : DefaultTacticsFormulas()) texts.push_back(text);
    return rpg::CompiledFormulaSet(texts, kTacFormulaDialect);
  }();
  return set;
}

}  // namespace

// A worked case for tac_exp: a.lv 3 against b.lv 5 gives 10 + 2 * 3 = 16, while a.lv 10 against
// b.lv 5 gives 10 - 15 = -5, which max raises to 1.
const std::vector<std::pair<std::string, std::string>>& DefaultTacticsFormulas() {
  static const std::vector<std::pair<std::string, std::string>> formulas = {
      {"tac_hit", "clamp(0.85 + (a.agi - b.agi) / 100 - t.avo / 100, 0.05, 1)"},
      {"tac_damage", "max(0, a.atk - b.def - t.def)"},
      {"tac_crit", "a.luk / 200"},
      {"tac_heal", "s.power + a.mat / 2"},
      {"tac_exp", "max(1, 10 + (b.lv - a.lv) * 3)"},
      {"tac_ai_score", "dmg * 2 + kill * 50 - cdmg + t.def * 3 + t.avo / 5"},
  };
  return formulas;
}

// The first entry of a name wins. The pointer refers into the formulas vector, so it must not be
// kept across a push_back to that list.
const rpg::RpgFormula* TacticsDatabase::FindFormula(const std::string& name) const {
  for (const TacFormulaEntry& entry : formulas) {
    if (entry.name == name) return &entry.formula;
  }
  return nullptr;
}

// Null means the item has no formula of its own: its cell was blank, or its text did not compile
// and BuildFormulas stored no entry.
const rpg::RpgFormula* TacticsDatabase::FindItemFormula(const rpg::RpgItemDef& item) const {
  for (const TacItemFormula& entry : item_formulas) {
    if (entry.item_id == item.id) return &entry.formula;
  }
  return nullptr;
}

// A missing RPG database, a missing setting and a setting of blanks only all end as "attack", so
// the name returned is not empty.
std::string TacticsDatabase::AttackSkillName() const {
  const std::string name = m_rpg != nullptr ? Trim(m_rpg->SystemValue("attack_skill", "")) : std::string();
  return name.empty() ? "attack" : name;
}

bool TacticsDatabase::IsFormulaName(const std::string& name) const {
  if (TacFixedFormulaNames().contains(name)) return true;
  for (const char* prefix : {"alive.", "hp.", "down."}) {
    if (HasLongerPrefix(name, prefix)) return true;
  }
  if (HasLongerPrefix(name, "f.")) {
    // Drops the two characters of "f.", so "f.tac_hit" asks for "tac_hit". A default's name is
    // accepted even when the list does not hold it yet, which makes the answer for defaults
    // independent of how far BuildFormulas has got.
    const std::string called = name.substr(2);
    if (FindFormula(called) != nullptr || TacIsDefaultFormulaName(called)) return true;
  }
  return m_rpg != nullptr && m_rpg->IsFormulaName(name);
}

// Tells whether a problem on the RPG formula table is only about a name that tactics adds. The
// name is cut out of the message text, so this depends on the exact wording of that message: if
// the opening changes, every problem gives false.
bool TacticsDatabase::IsTacticsOnlyNameProblem(const TableProblem& problem) const {
  if (problem.table != (m_rpg != nullptr ? m_rpg->name : set_name) + "_formula") return false;
  static const std::string opening = "式の名前 '";
  const std::size_t at = problem.message.find(opening);
  if (at == std::string::npos) return false;
  // Offsets and sizes are both in bytes, so the Japanese opening is stepped over correctly. For a
  // message quoting 't.avo' the cut runs from the t to the closing quote.
  const std::size_t from = at + opening.size();
  const std::size_t close = problem.message.find('\'', from);
  if (close == std::string::npos || close == from) return false;
  const std::string name = problem.message.substr(from, close - from);
  if (!IsFormulaName(name)) return false;
  return m_rpg == nullptr || !m_rpg->IsFormulaName(name);
}

void TacticsDatabaseLoader::BuildFormulas() {
  if (m_rpg != nullptr) {
    for (const rpg::RpgFormulaDef& def : m_rpg->formulas) {
      // A formula with an empty source takes no place in the list, which leaves its name free for
      // the default of the same name below.
      if (def.formula.source.empty()) continue;
      TacFormulaEntry entry{def.id, {}};
      std::string error;
      // The RPG load reports its own formulas that do not compile.
      if (BuiltInTacticsFormulaSet().CopyTo(def.formula.source, &m_db->formula_names, &entry.formula) ||
          entry.formula.Compile(def.formula.source, &m_db->formula_names, &error, kTacFormulaDialect)) {
        m_db->formulas.push_back(std::move(entry));
      }
    }
  }
  for (const auto& [name, text] : DefaultTacticsFormulas()) {
    // RPG formulas override defaults by name. An RPG formula that failed to compile was not added
    // either, so the default stands in for it.
    if (m_db->FindFormula(name) != nullptr) continue;
    TacFormulaEntry entry{name, {}};
    std::string error;
    if (BuiltInTacticsFormulaSet().CopyTo(text, &m_db->formula_names, &entry.formula) ||
        entry.formula.Compile(text, &m_db->formula_names, &error, kTacFormulaDialect)) {
      m_db->formulas.push_back(std::move(entry));
    } else {
      AddProblem(RpgTableName("formula"), 0, "expr", "既定の式 " + name + " を読めません（" + error + "）");
    }
  }
  if (m_rpg == nullptr) return;
  for (const rpg::RpgItemDef& item : m_rpg->items) {
    const std::string cell = Trim(item.formula_text);
    if (cell.empty()) continue;
    // The cell is tried as a formula name before it is read as an expression, so "tac_heal" copies
    // that entry while "s.power * 2" goes on to the compile below. The copy goes into another
    // vector, so the pointer stays valid.
    if (const rpg::RpgFormula* named = m_db->FindFormula(cell)) {
      m_db->item_formulas.push_back(TacItemFormula{item.id, *named});
      continue;
    }
    TacItemFormula entry{item.id, {}};
    std::string error;
    if (entry.formula.Compile(cell, &m_db->formula_names, &error, kTacFormulaDialect)) {
      m_db->item_formulas.push_back(std::move(entry));
    }
  }
}

void TacticsDatabaseLoader::CheckTacticsFormulaNames() {
  const DataTable* formulaTable = m_rpg != nullptr ? m_rpg->RawTable("formula") : nullptr;
  const std::string tableName = formulaTable != nullptr ? formulaTable->Name() : RpgTableName("formula");
  for (const TacFormulaEntry& entry : m_db->formulas) {
    // Other entries come from the RPG database under its own names; only the tac_ ones are checked
    // here.
    if (!entry.name.starts_with("tac_")) continue;
    const std::int32_t line = formulaTable != nullptr ? TableKeyLine(*formulaTable, entry.name) : 0;
    for (const int index : entry.formula.usedNames) {
      const std::string& used = rpg::StringAtOrEmpty(m_db->formula_names.names, index);
      if (m_db->IsFormulaName(used)) continue;
      AddProblem(tableName, line, "expr",
                 "式 " + entry.name + " の名前 '" + used +
                     "' を知りません（a.<能力値> b.<能力値> t.def t.avo ta.def ta.avo dist counter adj turn "
                     "s.power f.<式> など）");
    }
  }
}

void TacticsDatabaseLoader::CheckSystemSettings() {
  const DataTable* system = m_rpg != nullptr ? m_rpg->RawTable("system") : nullptr;
  if (system == nullptr) return;
  const auto report = [&](const std::string& key, const std::string& message) {
    AddProblem(system->Name(), TableKeyLine(*system, key), "value", message);
  };
  for (const char* key : {"zoc", "counter"}) {
    const std::string value = m_rpg->SystemValue(key, "");
    bool flag = false;
    if (!value.empty() && !ParseTacticsBool(value, &flag)) {
      report(key, std::string(key) + " は 1 か 0 です（'" + value + "'）");
    }
  }
  for (const char* key : {"enemy_speed", "move_speed", "ai_budget_ms", "crit_rate"}) {
    const std::string value = m_rpg->SystemValue(key, "");
    double number = 0.0;
    // Written as a negated comparison so that NaN is refused along with 0 and negative numbers. A
    // blank value is accepted, as for the other settings here.
    if (!value.empty() && (!ParseTableNumber(value, &number) || !(number > 0.0))) {
      report(key, std::string(key) + " は 0 より大きい数です（'" + value + "'）");
    }
  }
  const std::string repeat = m_rpg->SystemValue("cursor_repeat", "");
  float wait = 0.0F;
  float interval = 0.0F;
  if (!repeat.empty() && !ParseRepeatPair(repeat, &wait, &interval)) {
    report("cursor_repeat", "cursor_repeat は \"待ち,間\"（秒。0.25,0.06）の形です（'" + repeat + "'）");
  }
  const std::string expFormula = m_rpg->SystemValue("exp_formula", "");
  // The list already holds both the RPG formulas and the defaults, so this one lookup covers both
  // places the message names.
  if (!expFormula.empty() && m_db->FindFormula(expFormula) == nullptr) {
    report("exp_formula", "exp_formula の式 '" + expFormula + "' が " + RpgTableName("formula") +
                              " にも既定の式にもありません");
  }
}

}  // namespace torvex::tac
