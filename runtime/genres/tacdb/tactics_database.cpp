/*
 * Fills and queries the tactics records and holds the small cell parsers for tactics table text.
 * LoadTacticsDatabase clears the database, attaches the RPG database and lets a short-lived
 * TacticsDatabaseLoader write the records and problems; lookups then scan those vectors in file
 * order. The parsers normalise text first and write to their outputs only on success, so a
 * caller's default survives a bad cell. MoveTypeList and TerrainCostTable turn the records into
 * board data that agree on one movetype order.
 */
#include "runtime/genres/tacdb/tactics_database.h"

#include <unordered_map>

#include "platform/text.h"
#include "runtime/game2d/tables/table_numbers.h"
#include "runtime/genres/tacdb/tactics_database_loader.h"
#include "runtime/genres/tactics/tac_value_forms.h"

namespace torvex::tac {
namespace {

// Linear scan with an exact compare, so among duplicate ids the earliest record wins. The pointer
// goes into the vector itself and is valid only until that vector changes, for example at a
// reload.
template <typename Record>
const Record* TacFindById(const std::vector<Record>& records, const std::string& id) {
  for (const Record& record : records) {
    if (record.id == id) return &record;
  }
  return nullptr;
}

// The first match in `words` gives the position as the kind. With
// `joined`, a word also matches without its underscores, so that a blank
// written in its place ("enemy turn", dropped with the other blanks) reads.
template <typename Kind, std::size_t N>
bool TacParseListedWord(const std::string& text, const char* const (&words)[N], Kind* kind, bool joined = false) {
  // Only the input is normalised, so the listed words must already be lower case and free of
  // blanks.
  const std::string word = LowerNoBlanks(text);
  for (std::size_t i = 0; i < N; ++i) {
    std::string bare = words[i];
    // For "Enemy Turn" the input becomes "enemyturn", which misses "enemy_turn" but equals its
    // bare form, so index 2 is given as the kind.
    if (joined) std::erase(bare, '_');
    if (word == words[i] || word == bare) {
      *kind = static_cast<Kind>(i);
      return true;
    }
  }
  return false;
}

}  // namespace

// The loader walks this list both to read the tables and to collect their column notes, so the
// order here is also the order of read problems in the report.
const std::vector<std::string>& TacticsTableList() {
  static const std::vector<std::string> names = {"movetype", "terrain", "unit", "battle", "event"};
  return names;
}

// Both the map and the empty list are static, so the returned reference stays valid after the
// call. A name outside the map gets the shared empty list, which means no column is required.
const std::vector<std::string>& TacticsRequiredColumns(const std::string& bareName) {
  static const std::unordered_map<std::string, std::vector<std::string>> columns = {
      {"movetype", {"id", "name"}},
      {"terrain", {"id", "name", "char", "cost"}},
      {"unit", {"id", "name", "side", "move", "movetype"}},
      {"battle", {"id", "map"}},
      {"event", {"id", "battle", "when", "do"}},
  };
  static const std::vector<std::string> none;
  const auto it = columns.find(bareName);
  return it == columns.end() ? none : it->second;
}

// The position of a word is cast straight to the enum, so the list must keep the order of
// TacWinKind: "reach" is at 2 and gives Reach. The other three word lists depend on their enums in
// the same way.
bool ParseTacWin(const std::string& text, TacWinKind* kind) {
  static const char* const words[] = {"rout", "boss", "reach", "survive"};
  return TacParseListedWord(text, words, kind);
}

bool ParseTacLose(const std::string& text, TacLoseKind* kind) {
  static const char* const words[] = {"leader", "all", "turn"};
  return TacParseListedWord(text, words, kind);
}

bool ParseTacEventWhen(const std::string& text, TacEventWhen* when) {
  static const char* const words[] = {"start", "turn", "enemy_turn", "unit_down", "reach",
                                      "talk",  "hp_below", "win", "lose"};
  // This list is read with `joined` because it has words with underscores: "hp below" and
  // "hp_below" both give HpBelow.
  return TacParseListedWord(text, words, when, true);
}

bool ParseTacEventDo(const std::string& text, TacEventDo* action) {
  static const char* const words[] = {"event", "spawn", "message", "win", "lose", "ai"};
  return TacParseListedWord(text, words, action);
}

void TacticsDatabase::Clear() {
  loaded = false;
  set_name.clear();
  // The RPG database is only detached, not deleted, since this class does not own it. SystemText
  // gives fallbacks from here on until a load attaches one again.
  m_rpg = nullptr;
  problems.clear();
  movetypes.clear();
  terrains.clear();
  unit_types.clear();
  battles.clear();
  events.clear();
  skill_ranges.clear();
  formulas.clear();
  item_formulas.clear();
  formula_names.Clear();
}

const TacBattle* TacticsDatabase::FindBattle(const std::string& id) const { return TacFindById(battles, id); }
const TacEvent* TacticsDatabase::FindEvent(const std::string& id) const { return TacFindById(events, id); }
const TacUnitType* TacticsDatabase::FindUnit(const std::string& id) const { return TacFindById(unit_types, id); }

// The index doubles as the slot in each terrain's cost list, so it must follow the same order as
// MoveTypeList. With duplicate ids the first one is found.
std::int32_t TacticsDatabase::FindMovetypeIndex(const std::string& id) const {
  for (std::size_t i = 0; i < movetypes.size(); ++i) {
    if (movetypes[i].id == id) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// Returns a copy, so the caller need not care about reloads. A skill without an entry gets the
// struct's own defaults with its id filled in, and the caller cannot tell this from an entry that
// says the same.
TacSkillRange TacticsDatabase::SkillRangeOf(const std::string& skillId) const {
  for (const TacSkillRange& range : skill_ranges) {
    if (range.skill_id == skillId) return range;
  }
  TacSkillRange none;
  none.skill_id = skillId;
  return none;
}

std::string TacticsDatabase::SystemText(const std::string& key, const std::string& fallback) const {
  return m_rpg != nullptr ? m_rpg->SystemValue(key, fallback) : fallback;
}

double TacticsDatabase::SystemNumber(const std::string& key, double fallback) const {
  // The empty fallback makes an absent setting look like a blank one, so both take the numeric
  // fallback in the test below.
  const std::string text = SystemText(key, "");
  double value = 0.0;
  if (text.empty() || !ParseTableNumber(text, &value)) return fallback;
  return value;
}

std::vector<BoardMoveType> TacticsDatabase::MoveTypeList() const {
  std::vector<BoardMoveType> views;
  views.reserve(movetypes.size());
  for (const TacMovetype& m : movetypes) views.push_back({m.id, m.name, m.fly, m.zoc});
  return views;
}

std::vector<BoardTerrain> TacticsDatabase::TerrainCostTable() const {
  std::vector<BoardTerrain> views;
  views.reserve(terrains.size());
  for (const TacTerrain& t : terrains) {
    BoardTerrain view{t.id, t.name, t.ch, t.def, t.avo, t.heal, {}, t.cost_default};
    // Every movetype starts at the terrain's default, and the listed pairs then overwrite single
    // slots. With movetypes foot and wing, default 1 and the pairs wing:2 and wing:3, the costs
    // end as 1, 3.
    view.costs.assign(movetypes.size(), t.cost_default);
    for (const TacTerrainCost& pair : t.costs) {
      const std::int32_t index = FindMovetypeIndex(pair.movetype);
      // A pair that names an unknown movetype gives -1 and is passed over, since it has no slot.
      if (index >= 0) view.costs[static_cast<std::size_t>(index)] = pair.cost;
    }
    views.push_back(std::move(view));
  }
  return views;
}

std::int32_t LoadTacticsDatabase(TacticsDatabase* db, const std::string& setName, const TableTextReader& reader,
                                 const rpg::RpgDatabase* rpgDb) {
  // Clear must come before the two assignments below, because it empties the set name and detaches
  // the RPG database.
  db->Clear();
  db->set_name = setName;
  db->m_rpg = rpgDb;
  {
    // The scope ends the loader, and with it the parsed tables, before the database is marked as
    // loaded.
    TacticsDatabaseLoader loader(db, reader, rpgDb);
    loader.Run();
  }
  // Set even when there are problems; callers judge the quality of the data by the count, not by
  // this flag.
  db->loaded = true;
  return static_cast<std::int32_t>(db->problems.size());
}

std::int32_t TableIntOr(const DataTable& table, int row, const std::string& column, std::int32_t fallback) {
  // The view borrows the table for this one call and carries no schema, so the cell is read
  // through the same helper as in the loader but without declared types.
  rpg::LoadedTable view;
  view.table = &table;
  return view.IntOr(row, column, fallback);
}

std::vector<std::string> TableListCell(const DataTable& table, int row, const std::string& column) {
  rpg::LoadedTable view;
  view.table = &table;
  return view.ListOf(row, column);
}

std::string LowerNoBlanks(const std::string& text) {
  std::string word;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    // Only ASCII letters are lowered; other bytes pass unchanged, so multi-byte UTF-8 text is not
    // damaged.
    word.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return word;
}

std::int32_t TableKeyLine(const DataTable& table, const std::string& key) {
  return table.RowLine(table.RowIndex(key));
}

// Blank text matches neither list and gives false with the flag untouched, so the caller's default
// stays.
bool ParseTacticsBool(const std::string& text, bool* flag) {
  const std::string word = LowerNoBlanks(text);
  if (word == "1" || word == "true" || word == "yes" || word == "on") {
    *flag = true;
    return true;
  }
  if (word == "0" || word == "false" || word == "no" || word == "off") {
    *flag = false;
    return true;
  }
  return false;
}

bool ParseInt32Cell(const std::string& text, std::int32_t* value) {
  std::int64_t v = 0;
  // The range is symmetric, so -2147483648 is refused too and an accepted value can be negated
  // without overflow. Parsing in 64 bits first lets 2147483648 be seen as too large instead of
  // wrapping.
  if (!ParseTableInt64(Trim(text), &v) || v < -2147483647LL || v > 2147483647LL) return false;
  *value = static_cast<std::int32_t>(v);
  return true;
}

bool SplitColonPair(const std::string& text, std::string* left, std::string* right) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  // Both parts are built in locals before either output is written, so a failure changes nothing.
  // Only the first colon splits: "a:b:c" gives "a" and "b:c".
  std::string l = Trim(std::string_view(text).substr(0, colon));
  std::string r = Trim(std::string_view(text).substr(colon + 1));
  if (l.empty() || r.empty()) return false;
  *left = std::move(l);
  *right = std::move(r);
  return true;
}

// Splits at the first '@': "guard@3,4" gives "guard", 3 and 4. The name and the cell must both be
// good before an output is written, so a half-valid placement leaves all three as they were.
bool SplitAtPlacement(const std::string& text, std::string* name, std::int32_t* x, std::int32_t* y) {
  const std::string trimmed = Trim(text);
  const std::size_t at = trimmed.find('@');
  if (at == std::string::npos || at == 0) return false;
  std::string n = Trim(std::string_view(trimmed).substr(0, at));
  if (n.empty()) return false;
  std::int32_t cx = 0;
  std::int32_t cy = 0;
  if (!ParseCell(std::string_view(trimmed).substr(at + 1), &cx, &cy)) return false;
  *name = std::move(n);
  *x = cx;
  *y = cy;
  return true;
}

bool HasLongerPrefix(const std::string& text, const std::string& prefix) {
  // The size test makes a text equal to the prefix fail, so a caller that gets true has at least
  // one character left after it.
  return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace torvex::tac
