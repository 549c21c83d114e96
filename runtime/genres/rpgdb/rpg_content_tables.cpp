// The readers of the RPG content tables the battlers are made of: the
// experience curves, the classes and actors, and the states, skills, items
// and equipment they use. Each walks the usable rows of its table in file
// order; a fault is reported and the field keeps its default.
#include <algorithm>
#include <cstdint>

#include "platform/text.h"
#include "runtime/game2d/tables/table_numbers.h"
#include "runtime/genres/rpgdb/rpg_database_loader.h"
#include "runtime/genres/tables/table_cells.h"

namespace torvex::rpg {

// Fills the database's experience curves and its class, actor, state, skill, item and equipment
// lists, one definition per usable row. ReadClasses depends on earlier work: it takes its default
// curve from what ReadExpTable stored, checks curve names against it, and sizes its parameter
// lists by the database's parameter list, so both must be filled before it runs. The other readers
// use no list filled by their neighbours; ids that point to other tables are stored as text. A
// missing name falls back to the row's id.
void RpgDatabaseLoader::ReadExpTable() {
  const LoadedTable* loaded = FindTable("exp");
  if (loaded == nullptr) return;
  const DataTable& table = *loaded->table;
  // Column 0 holds the level and every later column is one curve named by its heading, so curve i
  // is read from column i + 1.
  for (int column = 1; column < table.ColumnCount(); ++column) m_db->exp_curves.push_back(table.Column(column)->name);
  const std::size_t curves = m_db->exp_curves.size();
  std::vector<std::int32_t> previous(curves, 0);
  // Totals are stored by position, with level 1 at index 0, so the levels must run without a gap.
  // With rows 1, 2, 4 the first two are stored, then 4 is met where 3 is expected and reading
  // ends. A level cell that cannot be read counts as 0 and ends it too.
  std::int32_t expected = 1;
  for (const std::int32_t row : loaded->rows) {
    const std::int32_t level = table.GetInt(row, 0, 0);
    if (level != expected) {
      // A gap would shift every later level onto the wrong total.
      AddProblem(table.Name(), table.RowLine(row), table.Column(0)->name,
                 "レベルは 1 から順に 1 つずつ書きます（" + std::to_string(expected) + " のはずが " +
                     table.GetText(row, 0) + "。ここから後ろは使いません）");
      return;
    }
    std::vector<std::int32_t> totals(curves, 0);
    for (std::size_t curve = 0; curve < curves; ++curve) {
      totals[curve] = table.GetInt(row, static_cast<int>(curve) + 1, 0);
      // A falling total is reported but still stored, and the next level is compared with it: for
      // 100, 80, 90 the 80 is reported and the 90 is not. Level 1 has no level before it and is
      // not compared.
      if (level >= 2 && totals[curve] < previous[curve]) {
        AddProblem(table.Name(), table.RowLine(row), m_db->exp_curves[curve], "経験値の合計が前のレベルより少ない");
      }
    }
    // This has to be a copy made before the move below, since the next row is compared with these
    // totals.
    previous = totals;
    m_db->exp_levels.push_back(std::move(totals));
    ++expected;
  }
}

void RpgDatabaseLoader::ReadClasses() {
  const LoadedTable* loaded = FindTable("class");
  if (loaded == nullptr) return;
  // Without an experience table there are no curve names to compare with, and the check below
  // would report every class. In that case the default curve is "normal" and nothing is checked.
  const bool expRead = FindTable("exp") != nullptr;
  const std::vector<std::string>& curves = m_db->exp_curves;
  const std::string defaultCurve = curves.empty() ? "normal" : curves.front();
  for (const std::int32_t row : loaded->rows) {
    RpgClassDef def;
    def.id = loaded->table->GetTrimmedText(row, 0);
    def.name = loaded->TextOr(row, "name", def.id);
    def.exp_curve = loaded->TextOr(row, "exp_curve", defaultCurve);
    if (expRead && std::find(curves.begin(), curves.end(), def.exp_curve) == curves.end()) {
      AddProblem(loaded->table->Name(), loaded->table->RowLine(row), "exp_curve",
                 "経験値の曲線 '" + def.exp_curve + "' が " + FullTableName("exp") + " の列にありません");
    }
    // Both lists run parallel to the database's parameters: entry i belongs to parameter i. A
    // missing column must therefore still add its 0.0, or every later value would slide onto the
    // wrong parameter. A parameter "atk" is read from "atk_base" and "atk_grow".
    def.param_base.reserve(m_db->params.size());
    def.param_grow.reserve(m_db->params.size());
    for (const RpgParamDef& param : m_db->params) {
      def.param_base.push_back(loaded->NumberOr(row, param.id + "_base", 0.0));
      def.param_grow.push_back(loaded->NumberOr(row, param.id + "_grow", 0.0));
    }
    ReadFormulaCell(*loaded, row, "growth", loaded->RawText(row, "growth"), &def.growth, true);
    for (const std::string& part : loaded->ListOf(row, "skills")) {
      std::string levelText;
      std::string skill;
      std::int64_t level = 0;
      // The level comes first: "5:fire" ties the skill "fire" to level 5. A part without a skill
      // id or with an unreadable level is passed over.
      if (!SplitNameValue(part, &levelText, &skill) || skill.empty() || !ParseTableInt64(levelText, &level)) continue;
      def.skills.push_back(RpgClassSkill{static_cast<std::int32_t>(level), std::move(skill)});
    }
    def.equip = loaded->ListOf(row, "equip");
    m_db->classes.push_back(std::move(def));
  }
}

// The class and the starting equipment are kept as ids and not looked up, so actors can be read
// before or after those tables. A missing level counts as 1.
void RpgDatabaseLoader::ReadActors() {
  const LoadedTable* loaded = FindTable("actor");
  if (loaded == nullptr) return;
  for (const std::int32_t row : loaded->rows) {
    RpgActorDef def;
    def.id = loaded->table->GetTrimmedText(row, 0);
    def.name = loaded->TextOr(row, "name", def.id);
    def.class_id = loaded->TextOr(row, "class", "");
    def.lv = loaded->IntOr(row, "lv", 1);
    def.equip = loaded->ListOf(row, "equip");
    def.face = loaded->TextOr(row, "face", "");
    def.walk = loaded->TextOr(row, "walk", "");
    def.battle = loaded->TextOr(row, "battle", "");
    m_db->actors.push_back(std::move(def));
  }
}

void RpgDatabaseLoader::ReadStates() {
  const LoadedTable* loaded = FindTable("state");
  if (loaded == nullptr) return;
  for (const std::int32_t row : loaded->rows) {
    RpgStateDef def;
    def.id = loaded->table->GetTrimmedText(row, 0);
    def.name = loaded->TextOr(row, "name", def.id);
    ReadCodedCell(*loaded, row, "restrict", ParseRestrictWord, &def.restrict);
    def.turns_min = loaded->IntOr(row, "turns_min", 0);
    // The minimum must be read first because it is the default for the maximum: a row with
    // turns_min 3 and no turns_max gets 3 and 3.
    def.turns_max = loaded->IntOr(row, "turns_max", def.turns_min);
    // The pair is reported but not put in order; a minimum of 5 with a maximum of 2 is stored that
    // way, so code that draws a turn count cannot assume min <= max.
    if (def.turns_max < def.turns_min) {
      AddProblem(loaded->table->Name(), loaded->table->RowLine(row), "turns_max", "turns_max が turns_min より小さい");
    }
    def.wake_on_damage = loaded->IntOr(row, "wake_on_damage", 0);
    def.priority = loaded->IntOr(row, "priority", 0);
    ReadFormulaCell(*loaded, row, "slip", loaded->RawText(row, "slip"), &def.slip, true);
    // These columns hold rates, so a missing one reads 100; the amounts in ReadEquips read 0
    // instead.
    def.param_rate =
        ReadParamColumns<std::int32_t>("_rate", [&](const std::string& column) { return loaded->IntOr(row, column, 100); });
    def.end_battle = loaded->FlagOr(row, "end_battle", true);
    def.icon = loaded->TextOr(row, "icon", "");
    def.msg_add = loaded->RawText(row, "msg_add");
    def.msg_keep = loaded->RawText(row, "msg_keep");
    def.msg_remove = loaded->RawText(row, "msg_remove");
    m_db->states.push_back(std::move(def));
  }
}

void RpgDatabaseLoader::ReadSkills() {
  const LoadedTable* loaded = FindTable("skill");
  if (loaded == nullptr) return;
  for (const std::int32_t row : loaded->rows) {
    RpgSkillDef def;
    def.id = loaded->table->GetTrimmedText(row, 0);
    def.name = loaded->TextOr(row, "name", def.id);
    ReadCodedCell(*loaded, row, "scope", ParseScopeWord, &def.scope);
    ReadCodedCell(*loaded, row, "use_in", ParseUseInWord, &def.use_in);
    ReadCodedCell(*loaded, row, "kind", ParseSkillKindWord, &def.kind);
    def.mp = loaded->IntOr(row, "mp", 0);
    def.power = loaded->IntOr(row, "power", 0);
    // The formula is kept twice, as its source text and in the form ReadFormulaCell produces from
    // that text, so the text has to be read first.
    def.formula_text = loaded->TextOr(row, "formula", "");
    ReadFormulaCell(*loaded, row, "formula", def.formula_text, &def.formula, true);
    def.element = loaded->TextOr(row, "element", "");
    def.hit = loaded->NumberOr(row, "hit", 1.0);
    def.state = loaded->TextOr(row, "state", "");
    // Naming a state is not enough to give it a chance: without a state_rate the rate is 0.0,
    // while a missing hit counts as 1.0.
    def.state_rate = loaded->NumberOr(row, "state_rate", 0.0);
    def.anim = loaded->TextOr(row, "anim", "");
    def.se = loaded->TextOr(row, "se", "");
    def.message = loaded->TextOr(row, "message", "");
    def.desc = loaded->RawText(row, "desc");
    m_db->skills.push_back(std::move(def));
  }
}

void RpgDatabaseLoader::ReadItems() {
  const LoadedTable* loaded = FindTable("item");
  if (loaded == nullptr) return;
  for (const std::int32_t row : loaded->rows) {
    RpgItemDef def;
    def.id = loaded->table->GetTrimmedText(row, 0);
    def.name = loaded->TextOr(row, "name", def.id);
    def.price = loaded->IntOr(row, "price", 0);
    // Quoted as compared, lowered and without blanks.
    const std::string kind = NormalizeWord(loaded->TextOr(row, "kind", "normal"));
    // An unknown kind is reported and the key flag keeps its default; the item is still added to
    // the list.
    if (kind == "key") {
      def.key = true;
    } else if (kind != "normal") {
      ReportUnknownWord(*loaded, row, "kind", kind);
    }
    // The kind must be settled before this line, because the default depends on it: an item is
    // used up unless it is a key item, and a consume cell in the row overrides either case.
    def.consume = loaded->FlagOr(row, "consume", !def.key);
    ReadCodedCell(*loaded, row, "scope", ParseScopeWord, &def.scope);
    ReadCodedCell(*loaded, row, "use_in", ParseUseInWord, &def.use_in);
    def.formula_text = loaded->TextOr(row, "formula", "");
    ReadFormulaCell(*loaded, row, "formula", def.formula_text, &def.formula, true);
    def.power = loaded->IntOr(row, "power", 0);
    def.state_add = loaded->TextOr(row, "state_add", "");
    def.state_remove = loaded->ListOf(row, "state_remove");
    def.anim = loaded->TextOr(row, "anim", "");
    def.se = loaded->TextOr(row, "se", "");
    def.icon = loaded->TextOr(row, "icon", "");
    def.desc = loaded->RawText(row, "desc");
    m_db->items.push_back(std::move(def));
  }
}

void RpgDatabaseLoader::ReadEquips() {
  const LoadedTable* loaded = FindTable("equip");
  if (loaded == nullptr) return;
  for (const std::int32_t row : loaded->rows) {
    RpgEquipDef def;
    def.id = loaded->table->GetTrimmedText(row, 0);
    def.name = loaded->TextOr(row, "name", def.id);
    ReadCodedCell(*loaded, row, "slot", ParseSlotWord, &def.slot);
    def.price = loaded->IntOr(row, "price", 0);
    // A parameter without a column or value adds 0, so a piece needs to list just the parameters
    // it changes.
    def.params =
        ReadParamColumns<std::int32_t>("", [&](const std::string& column) { return loaded->IntOr(row, column, 0); });
    // The class ids are stored as written, without a check against the class table, so the two
    // tables can be read in either order.
    def.classes = loaded->ListOf(row, "classes");
    def.element = loaded->TextOr(row, "element", "");
    def.resist = loaded->ListOf(row, "resist");
    def.icon = loaded->TextOr(row, "icon", "");
    def.desc = loaded->RawText(row, "desc");
    m_db->equips.push_back(std::move(def));
  }
}

}  // namespace torvex::rpg
