// What no single RPG table reader can test, run once every record is
// built: typed references between the tables, enemy actions against the
// skills, troop members against the enemies, the system settings against
// the records and their number forms, and the names every compiled formula
// cell uses. It only reports; the records stay as the readers made them.
#include <array>
#include <cstdint>

#include "runtime/game2d/tables/table_numbers.h"
#include "runtime/genres/rpgdb/rpg_database_loader.h"
#include "runtime/genres/tables/table_cells.h"
#include "runtime/genres/tables/table_refs.h"

namespace torvex::rpg {

// Gives three answers: -1 when the reference resolves to no table name, 0 when the table is there
// but lacks the row, and 1 otherwise. A table that FindTable does not have also gives 1, as there
// are no rows to test the name against.
std::int32_t RpgDatabaseLoader::RowExists(const std::string& tableName, const std::string& rowName) const {
  const std::string bare = ResolveRefTableName(m_db->name, tableName);
  if (bare.empty()) return -1;
  const LoadedTable* loaded = FindTable(bare);
  if (loaded == nullptr) return 1;
  // Any row counts, a repeated name's too.
  return loaded->table->RowIndex(rowName) >= 0 ? 1 : 0;
}

void RpgDatabaseLoader::CheckRefs() {
  // Captures this, so it may only be used while the loader lives; here it does not outlast the
  // loop below.
  const TableRefLookup resolver = [this](const std::string& table, const std::string& row) {
    return RowExists(table, row);
  };
  for (const std::string& bare : RpgTableList()) {
    if (const LoadedTable* loaded = FindTable(bare)) {
      ResolveTableRefs(loaded->schema, *loaded->table, resolver, &m_db->problems);
    }
  }
}

void RpgDatabaseLoader::ValidateLinks() {
  // Without a skill table every action would count as an unknown skill, so the whole test is
  // skipped. The enemy test below is guarded in the same way.
  if (FindTable("skill") != nullptr) {
    const std::string enemyTable = FullTableName("enemy");
    const std::string skillTable = FullTableName("skill");
    for (const RpgPendingRef& ref : m_pendingSkills) {
      if (ref.id.empty()) {
        // An empty name gets its own message, since the other one would quote nothing.
        AddProblem(enemyTable, ref.line, "actions", "技の名前が空です");
      } else if (m_db->FindSkill(ref.id) == nullptr) {
        AddProblem(enemyTable, ref.line, "actions", "技 '" + ref.id + "' が " + skillTable + " にありません");
      }
    }
  }
  if (FindTable("enemy") != nullptr) {
    const std::string troopTable = FullTableName("troop");
    const std::string enemyTable = FullTableName("enemy");
    for (const RpgPendingRef& ref : m_pendingEnemies) {
      if (m_db->FindEnemy(ref.id) == nullptr) {
        AddProblem(troopTable, ref.line, "members", "敵 '" + ref.id + "' が " + enemyTable + " にありません");
      }
    }
  }
  ValidateSystemLinks();
}

void RpgDatabaseLoader::ValidateSystemLinks() {
  const LoadedTable* system = FindTable("system");
  if (system == nullptr) return;
  const std::string systemTable = FullTableName("system");
  // Puts each message on the line of its key in the system table. The checks below read values
  // with an empty default and skip empty ones, so a missing key and a blank one both stay silent.
  const auto report = [&](const std::string& key, const std::string& message) {
    AddProblem(systemTable, system->LineOfKey(key), "value", message);
  };

  if (FindTable("actor") != nullptr) {
    for (const std::string& piece : SplitCellList(m_db->SystemValue("start_party", ""))) {
      if (piece.empty() || m_db->FindActor(piece) != nullptr) continue;
      report("start_party", "start_party の仲間 '" + piece + "' が " + FullTableName("actor") + " にありません");
    }
  }

  // One of the two tables is enough to start testing names. With neither, only the counts are
  // tested.
  const bool goodsRead = FindTable("item") != nullptr || FindTable("equip") != nullptr;
  for (const std::string& piece : SplitCellList(m_db->SystemValue("start_items", ""))) {
    if (piece.empty()) continue;
    std::string name;
    std::string countText;
    SplitNameValue(piece, &name, &countText);
    std::int64_t count = 0;
    // "potion" alone passes, as the count may be left out; "potion:x" is reported. The name is
    // still tested afterwards, so one piece can give two problems.
    if (!countText.empty() && !ParseTableInt64(countText, &count)) {
      report("start_items", "start_items の数を読めません（'" + piece + "'。道具:数 の形）");
    }
    if (goodsRead && m_db->FindItem(name) == nullptr && m_db->FindEquip(name) == nullptr) {
      report("start_items", "start_items の '" + name + "' が道具・装備の表にありません");
    }
  }

  const std::string attack = m_db->SystemValue("attack_skill", "");
  if (!attack.empty() && FindTable("skill") != nullptr && m_db->FindSkill(attack) == nullptr) {
    report("attack_skill", "attack_skill の技 '" + attack + "' がありません");
  }

  // Only the number form is tested here, not the range: "abc" is reported, while a negative
  // integer passes.
  static constexpr std::array<const char*, 7> kIntegerKeys = {"start_gold",   "max_party",  "encounter_steps",
                                                              "floor_damage", "font_size",  "exp_split",
                                                              "min_damage"};
  for (const char* key : kIntegerKeys) {
    const std::string value = m_db->SystemValue(key, "");
    std::int64_t number = 0;
    if (!value.empty() && !ParseTableInt64(value, &number)) report(key, std::string(key) + " は整数です（'" + value + "'）");
  }
  const std::string fade = m_db->SystemValue("fade", "");
  double fadeValue = 0.0;
  if (!fade.empty() && !ParseTableNumber(fade, &fadeValue)) report("fade", "fade は数です（'" + fade + "'）");
  const std::string defeat = m_db->SystemValue("defeat", "");
  // The comparison is exact, so "Inn" is reported while "inn" passes.
  if (!defeat.empty() && defeat != "event" && defeat != "inn") {
    report("defeat", "defeat は event か inn です（'" + defeat + "'）");
  }
}

// Works per use, not per name: an unknown name in two cells gives two problems, each at its own
// table, line and column. CheckFormulaCycles passes over "f." names that match no formula and
// relies on this test to report them.
void RpgDatabaseLoader::CheckFormulaNames() {
  const std::string formulaTable = FullTableName("formula");
  for (const RpgFormulaUse& use : m_formulaUses) {
    for (const int position : use.names) {
      const std::string& used = StringAtOrEmpty(m_db->formula_names.names, position);
      if (m_db->IsFormulaName(used)) continue;
      // The size test needs at least one character after the prefix. "f.dmg" is reported as the
      // missing formula "dmg", while a bare "f." falls to the general message.
      if (used.size() > 2 && used.compare(0, 2, "f.") == 0) {
        AddProblem(use.table, use.line, use.column,
                   "式 '" + used.substr(2) + "' がありません（" + formulaTable + " にも既定の式にも無い）");
      } else {
        AddProblem(use.table, use.line, use.column,
                   "式の名前 '" + used +
                       "' を知りません（a.<能力値> b.<能力値> a.lv a.hp_max a.hp_rate s.power elem guard turn party "
                       "gs.<名前> f.<式> など）");
      }
    }
  }
}

}  // namespace torvex::rpg
