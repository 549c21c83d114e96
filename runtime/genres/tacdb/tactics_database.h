// The tactics mode's author data: five tables of one set name
// ("table/<set>_movetype", _terrain, _unit, _battle, _event) read beside
// the RPG database of the same set, which stays attached for actors,
// skills, items and settings. A load never fails: every fault is one
// TableProblem and the data concerned keeps its default, is clamped or is
// left out. After a load the database is only read; a reload replaces
// every record. One thread, no locks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/game2d/tables/data_table.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/genres/tactics/tactics_board.h"
#include "runtime/genres/tables/table_schema.h"

namespace torvex::tac {

using rpg::TableProblem;
using rpg::TableTextReader;

/// The bare table names in loading order.
const std::vector<std::string>& TacticsTableList();
/// The columns a table must have, in test order; empty for other names.
const std::vector<std::string>& TacticsRequiredColumns(const std::string& bareName);

struct TacMovetype {
  std::string id;
  std::string name;
  bool fly = false;
  /// -1 when not given, else 0 or 1.
  std::int32_t zoc = -1;
  std::int32_t line = 0;
};

struct TacTerrainCost {
  std::string movetype;
  std::int32_t cost = 0;
};

struct TacTerrain {
  std::string id;
  std::string name;
  char ch = '.';
  std::int32_t def = 0;
  std::int32_t avo = 0;
  std::int32_t heal = 0;
  std::vector<TacTerrainCost> costs;
  std::int32_t cost_default = 1;
  std::string icon;
  std::int32_t line = 0;
};

struct TacItemCount {
  std::string item;
  std::int32_t count = 1;
};

struct TacDrop {
  std::string item;
  double rate = 1.0;
};

struct TacUnitType {
  std::string id;
  std::string name;
  std::int32_t side = 1;
  std::string actor;
  std::string class_id;
  std::int32_t lv = 1;
  std::int32_t move = 5;
  std::string movetype;
  std::string attack = "attack";
  std::vector<std::string> skills;
  std::vector<TacItemCount> items;
  std::string ai = "charge";
  std::int32_t ai_range = 0;
  bool leader = false;
  bool boss = false;
  std::int32_t exp = 0;
  std::vector<TacDrop> drops;
  std::string sprite;
  std::int32_t line = 0;
};

enum class TacWinKind : std::int32_t { Rout = 0, Boss = 1, Reach = 2, Survive = 3 };
enum class TacLoseKind : std::int32_t { Leader = 0, All = 1, Turn = 2 };
enum class TacEventWhen : std::int32_t {
  Start = 0, Turn = 1, EnemyTurn = 2, UnitDown = 3, Reach = 4, Talk = 5, HpBelow = 6, Win = 7, Lose = 8
};
enum class TacEventDo : std::int32_t { Event = 0, Spawn = 1, Message = 2, Win = 3, Lose = 4, Ai = 5 };

/// Each false for a word outside its list, leaving the kind as it was.
bool ParseTacWin(const std::string& text, TacWinKind* kind);
bool ParseTacLose(const std::string& text, TacLoseKind* kind);
/// The trigger words also read without their underscores ("enemy turn").
bool ParseTacEventWhen(const std::string& text, TacEventWhen* when);
bool ParseTacEventDo(const std::string& text, TacEventDo* action);

struct TacBattle {
  std::string id;
  std::string map;
  std::string title;
  TacWinKind win = TacWinKind::Rout;
  std::string win_arg;
  TacLoseKind lose = TacLoseKind::Leader;
  std::string lose_arg;
  std::int32_t max_turns = 0;
  std::int32_t deploy = 0;
  std::vector<std::string> deploy_fixed;
  std::string bgm;
  std::string enemy_bgm;
  std::string win_me;
  bool heal_after = true;
  std::string next;
  std::int32_t line = 0;
  /// -1: the set's own setting decides.
  std::int32_t zoc = -1;
};

struct TacEvent {
  std::string id;
  std::string battle;
  TacEventWhen when = TacEventWhen::Start;
  std::string arg;
  std::string cond;
  TacEventDo action = TacEventDo::Message;
  std::vector<std::string> units;
  /// As written, blanks kept.
  std::string text;
  bool once = true;
  std::int32_t line = 0;
};

/// A formula a tactics battle calls by name.
struct TacFormulaEntry {
  std::string name;
  rpg::RpgFormula formula;
};

/// The effect formula of one RPG item; its own copy.
struct TacItemFormula {
  std::string item_id;
  rpg::RpgFormula formula;
};

/// (name, text) of the six built-in tactics formulas, in the order added.
const std::vector<std::pair<std::string, std::string>>& DefaultTacticsFormulas();

struct TacSkillRange {
  std::string skill_id;
  std::int32_t range_min = 1;
  std::int32_t range_max = 1;
  std::int32_t area = 0;
};

class TacticsDatabase final {
 public:
  /// Empties everything and detaches the RPG database.
  void Clear();

  const TacBattle* FindBattle(const std::string& id) const;
  const TacEvent* FindEvent(const std::string& id) const;
  /// Exact bytes; case matters.
  const TacUnitType* FindUnit(const std::string& id) const;
  /// -1 when no movetype has the id.
  std::int32_t FindMovetypeIndex(const std::string& id) const;
  /// (1, 1, 0) for a skill without a range.
  TacSkillRange SkillRangeOf(const std::string& skillId) const;
  /// The RPG system table's value; the fallback without an RPG database.
  std::string SystemText(const std::string& key, const std::string& fallback) const;
  /// The setting read as a number; the fallback when empty or unreadable.
  double SystemNumber(const std::string& key, double fallback) const;

  /// The first formula of exactly this name; null when none.
  const rpg::RpgFormula* FindFormula(const std::string& name) const;
  /// By the item's id; null when the item has no formula.
  const rpg::RpgFormula* FindItemFormula(const rpg::RpgItemDef& item) const;
  /// The RPG system's attack_skill, trimmed; "attack" when blank or absent.
  std::string AttackSkillName() const;
  /// Whether a tactics formula or event condition may use the name.
  bool IsFormulaName(const std::string& name) const;
  /// An RPG complaint about a name only the tactics side knows, in the
  /// set's formula table: left out of the tactics report.
  bool IsTacticsOnlyNameProblem(const TableProblem& problem) const;

  /// The movetypes and terrains as the board's records: one cost per
  /// movetype, in movetype order, the later pair of a movetype winning.
  std::vector<BoardMoveType> MoveTypeList() const;
  std::vector<BoardTerrain> TerrainCostTable() const;

  const rpg::RpgDatabase* Rpg() const { return m_rpg; }

  bool loaded = false;
  std::string set_name;
  std::vector<TableProblem> problems;
  /// Columns of the tables that no reader asks for (not problems).
  std::vector<TableProblem> notes;
  std::vector<TacMovetype> movetypes;
  std::vector<TacTerrain> terrains;
  std::vector<TacUnitType> unit_types;
  std::vector<TacBattle> battles;
  std::vector<TacEvent> events;
  std::vector<TacSkillRange> skill_ranges;
  /// The RPG formulas, then the defaults they leave out.
  std::vector<TacFormulaEntry> formulas;
  std::vector<TacItemFormula> item_formulas;
  /// Shared by every formula compiled for this database.
  rpg::FormulaNameTable formula_names;

 private:
  friend std::int32_t LoadTacticsDatabase(TacticsDatabase*, const std::string&, const TableTextReader&,
                                          const rpg::RpgDatabase*);
  const rpg::RpgDatabase* m_rpg = nullptr;
};

/// Clears the database, reads the set's five tables beside the given RPG
/// database (kept attached, not owned) and gives the problem count.
std::int32_t LoadTacticsDatabase(TacticsDatabase* db, const std::string& setName, const TableTextReader& reader,
                                 const rpg::RpgDatabase* rpgDb);

/// The default without the column or for a blank cell; else GetInt.
std::int32_t TableIntOr(const DataTable& table, int row, const std::string& column, std::int32_t fallback);
/// The raw cell split at ';', pieces trimmed, empty ones dropped.
std::vector<std::string> TableListCell(const DataTable& table, int row, const std::string& column);

/// Blanks, tabs, CR and LF dropped anywhere, A-Z lowered.
std::string LowerNoBlanks(const std::string& text);
/// The line of the row whose first cell is the key; 0 when none.
std::int32_t TableKeyLine(const DataTable& table, const std::string& key);
/// "1 true yes on" or "0 false no off" after LowerNoBlanks.
bool ParseTacticsBool(const std::string& text, bool* flag);
/// A trimmed decimal integer within -2147483647..2147483647.
bool ParseInt32Cell(const std::string& text, std::int32_t* value);
/// At the first ':', both parts trimmed and not empty.
bool SplitColonPair(const std::string& text, std::string* left, std::string* right);
/// "name@x,y", the name trimmed and not empty, the cell as ParseCell reads.
bool SplitAtPlacement(const std::string& text, std::string* name, std::int32_t* x, std::int32_t* y);
/// The text starts with the prefix and is longer.
bool HasLongerPrefix(const std::string& text, const std::string& prefix);

}  // namespace torvex::tac
