// What the tactics record builders cannot test one row at a time, run once
// every record and the formula list exist: the typed references of the
// five tables (into the set's tactics tables and its RPG tables), then the
// names unit types, battles and events use, the arguments of win, lose and
// trigger words, what event actions need and the names event conditions
// use. It only reports; every record stays as its builder made it.
#include "platform/text.h"
#include "runtime/game2d/tables/table_numbers.h"
#include "runtime/genres/tacdb/tactics_database_loader.h"
#include "runtime/genres/tables/table_refs.h"
#include "runtime/genres/tactics/tac_value_forms.h"

namespace torvex::tac {

// Checks finished records against each other and appends what it finds to the problem list.
// CheckRefs follows the columns whose schema declares a reference, asking RowExists for each name:
// 1 for found, 0 for not found, -1 for a table neither the tactics set nor the RPG set knows.
// Validate covers the remaining names and the rules between cells, and uses DeclaredRef to leave
// out columns CheckRefs already answers for, so one mistake is reported once. A table that was not
// read makes the lookups into it pass, so a single absent table does not produce a problem for
// every row that names it.
std::int32_t TacticsDatabaseLoader::RowExists(const std::string& tableName, const std::string& rowName) const {
  const auto rowOf = [&rowName](const DataTable* table) -> std::int32_t {
    // A table that was not read has had its own problem; any row counts,
    // a repeated name's too.
    if (table == nullptr) return 1;
    return table->RowIndex(rowName) >= 0 ? 1 : 0;
  };
  for (const std::string& bare : TacticsTableList()) {
    // Both the set's own full name and the plain tac_ form are accepted, so a schema that says
    // "tac_unit" still finds the unit table of a set with another name.
    if (tableName == FullTableName(bare) || tableName == "tac_" + bare) {
      const rpg::LoadedTable* loaded = FindTable(bare);
      return rowOf(loaded != nullptr ? loaded->table : nullptr);
    }
  }
  std::string rpgBare = rpg::ResolveRefTableName(m_db->set_name, tableName);
  // The second try treats "tac" as the set name. It runs only when the name did not resolve under
  // the real set name.
  if (rpgBare.empty() && tableName.starts_with("tac_")) rpgBare = rpg::ResolveRefTableName("tac", tableName);
  if (rpgBare.empty()) return -1;
  return rowOf(m_rpg != nullptr ? m_rpg->RawTable(rpgBare) : nullptr);
}

void TacticsDatabaseLoader::CheckRefs() {
  // Binds this loader into the lookup, so the shared resolver can test rows without knowing about
  // tactics tables.
  const rpg::TableRefLookup resolver = [this](const std::string& table, const std::string& row) {
    return RowExists(table, row);
  };
  for (const std::string& bare : TacticsTableList()) {
    if (const rpg::LoadedTable* loaded = FindTable(bare)) {
      rpg::ResolveTableRefs(loaded->schema, *loaded->table, resolver, &m_db->problems);
    }
  }
}

// False also when the table was not read; the callers return before that case matters, since they
// test the same table first.
bool TacticsDatabaseLoader::DeclaredRef(const std::string& bareName, const std::string& column) const {
  const rpg::LoadedTable* loaded = FindTable(bareName);
  return loaded != nullptr && IsRefColumn(loaded->schema, column);
}

bool TacticsDatabaseLoader::SkillExists(const std::string& skillId) const {
  // Without a skill table nothing can be disproved, so every id counts as existing.
  if (m_rpg == nullptr || m_rpg->RawTable("skill") == nullptr) return true;
  return m_rpg->FindSkill(skillId) != nullptr;
}

// The order of the calls decides only the order of the problems, because none of them changes a
// record another one reads.
void TacticsDatabaseLoader::Validate() {
  CheckUnitTypes();
  CheckBattles();
  CheckEvents();
  CheckTacticsFormulaNames();
}

void TacticsDatabaseLoader::CheckUnitTypes() {
  if (FindTable("unit") == nullptr) return;
  const std::string table = FullTableName("unit");
  const std::string skillTable = RpgTableName("skill");
  const bool movetypeRef = DeclaredRef("unit", "movetype");
  const bool attackRef = DeclaredRef("unit", "attack");
  const bool skillsRef = DeclaredRef("unit", "skills");
  const bool actorRef = DeclaredRef("unit", "actor");
  const bool classRef = DeclaredRef("unit", "class");
  // True only when m_rpg is set, so the tests further down that begin with this flag can use m_rpg
  // without a null check of their own. The same holds for classesRead.
  const bool actorsRead = m_rpg != nullptr && m_rpg->RawTable("actor") != nullptr;
  const bool classesRead = m_rpg != nullptr && m_rpg->RawTable("class") != nullptr;
  for (const TacUnitType& unit : m_db->unit_types) {
    if (!movetypeRef && !unit.movetype.empty() && m_db->FindMovetypeIndex(unit.movetype) < 0) {
      AddProblem(table, unit.line, "movetype",
                 "移動の型 '" + unit.movetype + "' が " + FullTableName("movetype") + " にありません");
    }
    if (!attackRef && !unit.attack.empty() && !SkillExists(unit.attack)) {
      AddProblem(table, unit.line, "attack", "技 '" + unit.attack + "' が " + skillTable + " にありません");
    }
    if (!skillsRef) {
      for (const std::string& skill : unit.skills) {
        if (!SkillExists(skill)) {
          AddProblem(table, unit.line, "skills", "技 '" + skill + "' が " + skillTable + " にありません");
        }
      }
    }
    if (!actorRef && !unit.actor.empty() && actorsRead && m_rpg->FindActor(unit.actor) == nullptr) {
      AddProblem(table, unit.line, "actor", "仲間 '" + unit.actor + "' が " + RpgTableName("actor") + " にありません");
    }
    if (!classRef && !unit.class_id.empty() && classesRead && m_rpg->FindClass(unit.class_id) == nullptr) {
      AddProblem(table, unit.line, "class",
                 "職業 '" + unit.class_id + "' が " + RpgTableName("class") + " にありません");
    }
    // An actor or a class is enough by itself, and both together are accepted too. This is tested
    // on the cells alone, so a name that does not exist is reported above and not here.
    if (unit.actor.empty() && unit.class_id.empty()) {
      AddProblem(table, unit.line, "class", "仲間（actor）か職業（class）のどちらかが要ります（能力値を作れません）");
    }
  }
}

void TacticsDatabaseLoader::CheckBattles() {
  if (FindTable("battle") == nullptr) return;
  const std::string table = FullTableName("battle");
  const bool fixedRef = DeclaredRef("battle", "deploy_fixed");
  const bool actorsRead = m_rpg != nullptr && m_rpg->RawTable("actor") != nullptr;
  // Looks at every unit type of the set, not at those a given battle places; which units stand on
  // the map is not known here.
  bool anyBoss = false;
  for (const TacUnitType& unit : m_db->unit_types) anyBoss = anyBoss || unit.boss;
  for (const TacBattle& battle : m_db->battles) {
    std::int32_t turns = 0;
    // Blank, "abc" and "0" are all reported, "8" passes. turns is needed only for the test, and
    // the record keeps the text.
    if (battle.win == TacWinKind::Survive && (!ParseInt32Cell(battle.win_arg, &turns) || turns < 1)) {
      AddProblem(table, battle.line, "win_arg", "win=survive はターンの数（1 以上）を書きます");
    }
    // A named target is enough without any boss type, and a boss type is enough without a name;
    // only when both are absent is there a problem.
    if (battle.win == TacWinKind::Boss && battle.win_arg.empty() && !anyBoss) {
      AddProblem(table, battle.line, "win_arg",
                 "win=boss はユニット（物の名前か型）を書くか、boss=1 のユニットの型が要ります");
    }
    if (battle.lose == TacLoseKind::Turn) {
      std::int64_t limit = 0;
      // Read as 64 bits and then held to the largest 32-bit value, so "3000000000" counts as no
      // usable limit instead of wrapping round.
      const bool argTurns = ParseTableInt64(Trim(battle.lose_arg), &limit) && limit >= 1 && limit <= 2147483647LL;
      // Either source will do: a blank lose_arg with max_turns 12 passes, and so does lose_arg
      // "10" with max_turns 0.
      if (!argTurns && battle.max_turns < 1) {
        AddProblem(table, battle.line, "lose_arg", "lose=turn はターンの数（lose_arg か max_turns）が要ります");
      }
    }
    // Only the existence of the next battle is tested; the chain is not followed, so battles that
    // lead back to each other raise nothing.
    if (!battle.next.empty() && m_db->FindBattle(battle.next) == nullptr) {
      AddProblem(table, battle.line, "next", "戦い '" + battle.next + "' が " + table + " にありません");
    }
    if (!fixedRef && actorsRead) {
      for (const std::string& actor : battle.deploy_fixed) {
        if (m_rpg->FindActor(actor) == nullptr) {
          AddProblem(table, battle.line, "deploy_fixed",
                     "仲間 '" + actor + "' が " + RpgTableName("actor") + " にありません");
        }
      }
    }
  }
}

void TacticsDatabaseLoader::CheckEvents() {
  if (FindTable("event") == nullptr) return;
  const std::string table = FullTableName("event");
  const bool battleRef = DeclaredRef("event", "battle");
  for (const TacEvent& event : m_db->events) {
    // An event that names no battle passes without a report.
    if (!battleRef && !event.battle.empty() && m_db->FindBattle(event.battle) == nullptr) {
      AddProblem(table, event.line, "battle",
                 "戦い '" + event.battle + "' が " + FullTableName("battle") + " にありません");
    }
    CheckEventArgument(table, event);
    CheckEventUnits(table, event);
    if (event.action == TacEventDo::Message && event.text.empty()) {
      AddProblem(table, event.line, "text", "do=message は知らせの文（text）が要ります");
    }
    // A blank condition has no names to check and is not compiled.
    if (!event.cond.empty()) CheckConditionNames(table, event.line, event.cond);
  }
}

void TacticsDatabaseLoader::CheckEventArgument(const std::string& tableName, const TacEvent& event) {
  const auto report = [&](const char* message) { AddProblem(tableName, event.line, "arg", message); };
  std::string left;
  std::string right;
  std::int32_t number = 0;
  // The trigger word decides what arg has to look like. Names inside it are not looked up, as they
  // belong to objects on a map and this pass has none.
  switch (event.when) {
    case TacEventWhen::Turn:
    case TacEventWhen::EnemyTurn:
      if (!ParseInt32Cell(event.arg, &number) || number < 1) report("turn・enemy_turn の arg はターンの数（1 以上）です");
      break;
    case TacEventWhen::Reach:
      if (event.arg.empty()) report("reach の arg は四角の物の名前です");
      break;
    case TacEventWhen::Talk:
      if (!SplitColonPair(event.arg, &left, &right)) report("talk の arg は a:b の形です（話しかける側:相手）");
      break;
    case TacEventWhen::HpBelow:
      // The tests run left to right, so number is compared only after it was read. "gate:50"
      // passes; "gate", "gate:0" and "gate:101" are reported.
      if (!SplitColonPair(event.arg, &left, &right) || !ParseInt32Cell(right, &number) || number < 1 ||
          number > 100) {
        report("hp_below の arg は 物の名前:%（1〜100）の形です");
      }
      break;
    // The other triggers have no rule for arg here, so whatever their cell holds passes.
    default:
      break;
  }
}

void TacticsDatabaseLoader::CheckEventUnits(const std::string& tableName, const TacEvent& event) {
  const auto report = [&](const std::string& message) { AddProblem(tableName, event.line, "units", message); };
  if (event.action == TacEventDo::Spawn) {
    if (event.units.empty()) report("do=spawn は units（ユニットの型@x,y）が要ります");
    // When the unit table was not read, the shape of each entry is still tested but its type is
    // not looked up.
    const bool unitsRead = FindTable("unit") != nullptr;
    for (const std::string& entry : event.units) {
      std::string type;
      std::int32_t x = 0;
      std::int32_t y = 0;
      // "orc@4,7" splits into type orc, x 4 and y 7. The type is looked up only when the split
      // worked, so an entry gets at most one report. The position is not compared with any map
      // size.
      if (!SplitAtPlacement(entry, &type, &x, &y)) {
        report("ユニットの型@x,y の形ではありません（'" + entry + "'）");
      } else if (unitsRead && m_db->FindUnit(type) == nullptr) {
        report("ユニットの型 '" + type + "' が " + FullTableName("unit") + " にありません");
      }
    }
  } else if (event.action == TacEventDo::Ai) {
    if (event.units.empty()) report("do=ai は units（物の名前:AI の型）が要ります");
    for (const std::string& entry : event.units) {
      std::string name;
      std::string word;
      std::int32_t behaviour = 0;
      // Both halves are needed: "guard1:hold" passes, while "guard1" alone or an unknown word
      // after the colon is reported. The name before the colon is not looked up.
      if (!SplitColonPair(entry, &name, &word) || !ParseBehaviour(word, &behaviour)) {
        report("物の名前:AI の型（charge wait hold guard）の形ではありません（'" + entry + "'）");
      }
    }
  }
}

void TacticsDatabaseLoader::CheckConditionNames(const std::string& tableName, std::int32_t line,
                                                const std::string& condition) {
  // A name table of its own: the database's stays as its formulas left it.
  rpg::FormulaNameTable names;
  rpg::RpgFormula formula;
  std::string error;
  // One that does not compile is the battle's to log when it is tested.
  if (!formula.Compile(condition, &names, &error, static_cast<int>(rpg::FormulaDialect::Rpg))) return;
  for (const int index : formula.usedNames) {
    // The indexes belong to the local names table filled by the compile above; reading them
    // against the database's formula_names would give other names.
    const std::string& used = rpg::StringAtOrEmpty(names.names, index);
    if (m_db->IsFormulaName(used)) continue;
    AddProblem(tableName, line, "cond",
               "条件の名前 '" + used + "' を知りません（gs.<名前> tac.turn alive.<物の名前> hp.<物の名前> など）");
  }
}

}  // namespace torvex::tac
