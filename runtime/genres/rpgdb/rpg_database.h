// The RPG mode's author data: sixteen typed tables of one database name
// ("table/<name>_system" ... "table/<name>_map"), turned into record lists
// with id indexes. A load never fails: every fault is one TableProblem and
// the data concerned keeps its default or is left out. After a load the
// database is only read; a reload drops every record, so nothing the
// finders return may be kept across one. One thread, no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/formula/rpg_formula.h"
#include "runtime/game2d/tables/data_table.h"
#include "runtime/genres/tables/table_refs.h"
#include "runtime/genres/tables/table_schema.h"

namespace torvex::rpg {


/// (path) -> the text of "table/" + full table name, without extension;
/// false when there is none, or with `error` the refusal of a file that is
/// there (past the table files' size cap). An empty reader finds nothing.
using TableTextReader = std::function<bool(const std::string& path, std::string* text, std::string* error)>;

/// The bare table names in loading order, "system" first, "map" last.
const std::vector<std::string>& RpgTableList();
/// The columns a table must have, in test order; empty for other names.
const std::vector<std::string>& RpgRequiredColumns(const std::string& bareName);

enum class RpgScope : std::int32_t { OneEnemy = 0, AllEnemies = 1, OneAlly = 2, AllAllies = 3, User = 4, DeadAlly = 5 };
enum class RpgUseIn : std::int32_t { Battle = 0, Field = 1, Both = 2 };
enum class RpgEquipSlot : std::int32_t { Weapon = 0, Armor = 1, Head = 2, Accessory = 3 };

/// Without spaces and tabs, ASCII letters lowered; other bytes kept.
std::string NormalizeWord(const std::string& text);
/// Each false for a word outside its list, leaving the code as it was.
bool ParseScopeWord(const std::string& text, RpgScope* scope);
bool ParseSlotWord(const std::string& text, RpgEquipSlot* slot);
bool ParseUseInWord(const std::string& text, RpgUseIn* useIn);
/// "weapon" for any number outside 0..3.
std::string EquipSlotName(std::int32_t slot);

/// The stream a menu model draws from, seeded from the RPG state's saved
/// random word: the worlds' increment, seed = word XOR 0x5DEECE66D.
Pcg32 MenuModelStream(std::uint64_t randomState);

struct RpgParamDef {
  std::string id;
  std::string name;
  std::string short_name;
  std::int32_t max = 9999;
};

struct RpgFormulaDef {
  std::string id;
  /// "default" for a built-in formula.
  std::string note;
  RpgFormula formula;
};

/// The eight parameters of a database without a usable param row.
const std::vector<std::string>& DefaultParamIds();
/// (id, text) of the built-in formulas, in the order they are added.
const std::vector<std::pair<std::string, std::string>>& DefaultRpgFormulas();
/// The built-in formulas compiled once, for every load to copy.
const CompiledFormulaSet& DefaultRpgFormulaSet();

enum class RpgSkillKind : std::int32_t { Physical = 0, Magical = 1, Heal = 2, State = 3 };
enum class RpgRestrict : std::int32_t { None = 0, CannotAct = 1, NoMagic = 2, Confused = 3 };

/// The same rule as the other word readers, for skill kinds and state
/// restrictions.
bool ParseSkillKindWord(const std::string& text, RpgSkillKind* kind);
bool ParseRestrictWord(const std::string& text, RpgRestrict* restrict);

/// A ref type's table name ("demo_skill" in the database demo, or
/// "rpg_skill" in any) to the bare name it means; empty for no RPG table.
std::string ResolveRefTableName(const std::string& databaseName, const std::string& tableName);

struct RpgClassSkill {
  std::int32_t level = 0;
  std::string skill;
};

struct RpgClassDef {
  std::string id;
  std::string name;
  std::string exp_curve;
  /// One per entry of `params`, in that order.
  std::vector<double> param_base;
  std::vector<double> param_grow;
  /// When not empty, the parameters come from it instead of base and grow.
  RpgFormula growth;
  std::vector<RpgClassSkill> skills;
  std::vector<std::string> equip;
};

struct RpgActorDef {
  std::string id;
  std::string name;
  std::string class_id;
  std::string face;
  std::string walk;
  std::string battle;
  std::int32_t lv = 1;
  std::vector<std::string> equip;
};

struct RpgStateDef {
  std::string id;
  std::string name;
  std::string icon;
  std::string msg_add;
  std::string msg_keep;
  std::string msg_remove;
  RpgRestrict restrict = RpgRestrict::None;
  std::int32_t turns_min = 0;
  std::int32_t turns_max = 0;
  /// Percent chance that damage ends the state.
  std::int32_t wake_on_damage = 0;
  std::int32_t priority = 0;
  RpgFormula slip;
  /// Percent per entry of `params`.
  std::vector<std::int32_t> param_rate;
  bool end_battle = true;
};

struct RpgSkillDef {
  std::string id;
  std::string name;
  std::string element;
  std::string state;
  std::string anim;
  std::string se;
  std::string message;
  std::string desc;
  RpgScope scope = RpgScope::OneEnemy;
  RpgUseIn use_in = RpgUseIn::Battle;
  RpgSkillKind kind = RpgSkillKind::Physical;
  std::string formula_text;
  RpgFormula formula;
  std::int32_t mp = 0;
  std::int32_t power = 0;
  double hit = 1.0;
  /// Chance that `state` is added: 0 never, 1 or more always.
  double state_rate = 0.0;
};

struct RpgItemDef {
  std::string id;
  std::string name;
  std::string state_add;
  std::string anim;
  std::string se;
  std::string icon;
  std::string desc;
  std::int32_t price = 0;
  std::int32_t power = 0;
  bool key = false;
  bool consume = true;
  RpgScope scope = RpgScope::OneAlly;
  RpgUseIn use_in = RpgUseIn::Both;
  std::string formula_text;
  RpgFormula formula;
  std::vector<std::string> state_remove;
};

struct RpgEquipDef {
  std::string id;
  std::string name;
  std::string element;
  std::string icon;
  std::string desc;
  RpgEquipSlot slot = RpgEquipSlot::Weapon;
  std::int32_t price = 0;
  /// Added per entry of `params` while worn.
  std::vector<std::int32_t> params;
  /// Empty: every class.
  std::vector<std::string> classes;
  std::vector<std::string> resist;
};

struct RpgEnemyDrop {
  std::string item;
  double rate = 0.0;
};

struct RpgEnemyAction {
  /// Possibly empty.
  std::string skill;
  /// 0..1000000; 0 is never chosen.
  std::int32_t weight = 1;
  RpgFormula condition;
};

struct RpgEnemyDef {
  std::string id;
  std::string name;
  std::string sprite;
  /// One per entry of `params`.
  std::vector<std::int32_t> params;
  std::int32_t exp = 0;
  std::int32_t gold = 0;
  std::vector<RpgEnemyDrop> drops;
  std::vector<RpgEnemyAction> actions;
  std::vector<std::string> resist;
  std::vector<std::string> weak;
  bool boss = false;
};

struct RpgTroopMember {
  std::string enemy;
  bool has_pos = false;
  float x = 0.0F;
  float y = 0.0F;
};

struct RpgTroopLine {
  std::int32_t turn = 0;
  std::string text;
};

struct RpgTroopDef {
  std::string id;
  std::string back;
  std::string bgm;
  std::vector<RpgTroopMember> members;
  bool can_escape = true;
  std::vector<RpgTroopLine> say;
};

struct RpgEncounterDef {
  std::string id;
  std::string map;
  std::string troop;
  std::int32_t region = 0;
  std::int32_t weight = 1;
};

struct RpgShopDef {
  std::string id;
  std::string name;
  std::vector<std::string> goods;
  std::int32_t buy_rate = 100;
  std::int32_t sell_rate = 50;
};

struct RpgMapDef {
  std::string id;
  std::string title;
  std::string bgm;
  std::string back;
  /// 0 or less: the system's encounter_steps.
  std::int32_t steps = 0;
  bool can_save = true;
  bool can_escape = true;
};

class RpgDatabase final {
 public:
  /// Replaces the whole content with the tables of `databaseName`; the
  /// number of problems found.
  std::int32_t Load(const std::string& databaseName, const TableTextReader& reader);
  /// Empty and not loaded.
  void Clear();

  /// By exact id through the indexes; null when none.
  const RpgActorDef* FindActor(const std::string& id) const;
  const RpgClassDef* FindClass(const std::string& id) const;
  const RpgEnemyDef* FindEnemy(const std::string& id) const;
  const RpgEquipDef* FindEquip(const std::string& id) const;
  const RpgFormulaDef* FindFormula(const std::string& id) const;
  const RpgItemDef* FindItem(const std::string& id) const;
  const RpgMapDef* FindMap(const std::string& id) const;
  const RpgShopDef* FindShop(const std::string& id) const;
  const RpgSkillDef* FindSkill(const std::string& id) const;
  const RpgStateDef* FindState(const std::string& id) const;
  const RpgTroopDef* FindTroop(const std::string& id) const;
  /// -1 when the parameter is not in `params`.
  std::int32_t ParamIndex(const std::string& id) const;
  /// The cumulative experience of a curve at a level; 0 outside the table.
  std::int32_t ExpTotal(const std::string& curve, std::int32_t level) const;
  /// The encounters whose map is exactly `mapId`, in table order.
  std::vector<const RpgEncounterDef*> EncountersOfMap(const std::string& mapId) const;
  /// The stored value (an empty one too), else the fallback.
  std::string SystemValue(const std::string& key, const std::string& fallback) const;
  /// The stored text (an empty one too), else the key itself.
  std::string Term(const std::string& key) const;

  /// A table that was read, by bare name ("actor"); null otherwise.
  const DataTable* RawTable(const std::string& bareName) const;
  /// Whether a formula of this database may use the name.
  bool IsFormulaName(const std::string& name) const;

  bool loaded = false;
  std::string name;
  std::vector<TableProblem> problems;
  /// What the loader ignored that an author may have meant (a column no
  /// reader asks for); not counted as problems.
  std::vector<TableProblem> notes;
  FormulaNameTable formula_names;
  std::vector<RpgParamDef> params;
  std::vector<RpgClassDef> classes;
  std::vector<RpgActorDef> actors;
  std::vector<RpgSkillDef> skills;
  std::vector<RpgItemDef> items;
  std::vector<RpgEquipDef> equips;
  std::vector<RpgStateDef> states;
  std::vector<RpgEnemyDef> enemies;
  std::vector<RpgTroopDef> troops;
  std::vector<RpgEncounterDef> encounters;
  std::vector<RpgShopDef> shops;
  std::vector<RpgMapDef> maps;
  /// The table's formulas in row order, then the defaults it leaves out.
  std::vector<RpgFormulaDef> formulas;
  std::map<std::string, std::string> system;
  std::map<std::string, std::string> terms;
  std::vector<std::string> exp_curves;
  /// One entry per level from 1, one total per curve of `exp_curves`.
  std::vector<std::vector<std::int32_t>> exp_levels;

 private:
  friend class RpgDatabaseLoader;

  /// From the finished lists; the first record of an id keeps it.
  void BuildIndexes();

  TableNameIndex m_paramIndex;
  TableNameIndex m_classIndex;
  TableNameIndex m_actorIndex;
  TableNameIndex m_skillIndex;
  TableNameIndex m_itemIndex;
  TableNameIndex m_equipIndex;
  TableNameIndex m_stateIndex;
  TableNameIndex m_enemyIndex;
  TableNameIndex m_troopIndex;
  TableNameIndex m_shopIndex;
  TableNameIndex m_mapIndex;
  TableNameIndex m_formulaIndex;
  /// Node-based, so a table stays at its address while others join.
  std::unordered_map<std::string, DataTable> m_rawTables;
};

/// The term table's text for `key` when it defines one (not empty and not
/// the key itself), else `fallback`.
std::string TermOr(const RpgDatabase& database, const std::string& key, const std::string& fallback);

}  // namespace torvex::rpg
