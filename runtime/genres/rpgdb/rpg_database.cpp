/*
 * Maps author words to enum codes, supplies the built-in parameters and formulas, and answers
 * lookups over the loaded records. Load empties the database and hands it to an RpgDatabaseLoader,
 * which fills the record lists and then calls BuildIndexes. The finders go from an id through an
 * index to a position in a list, so a list and its index must stay in step. IsFormulaName leans on
 * the param and formula indexes and knows no "f." name before they are built.
 */
#include "runtime/genres/rpgdb/rpg_database.h"

#include <array>

#include "runtime/genres/rpgdb/rpg_database_loader.h"

namespace torvex::rpg {
namespace {

template <typename Record>
const Record* RpgFindIndexed(const std::vector<Record>& records, const TableNameIndex& index, const std::string& id) {
  // The index holds positions, not pointers, so reordering a list after BuildIndexes would make
  // ids give the wrong records. Before BuildIndexes has run the index is empty and every id gives
  // null.
  const auto it = index.find(id);
  if (it == index.end() || it->second < 0 || static_cast<std::size_t>(it->second) >= records.size()) return nullptr;
  return &records[static_cast<std::size_t>(it->second)];
}

/// The position of the normalized word in the list; -1 when absent.
template <std::size_t N>
int RpgWordPosition(const std::string& text, const std::array<const char*, N>& words) {
  // Only the author's text is normalized, so the lists must hold lower-case words without blanks
  // to match at all: " All_Enemies" becomes "all_enemies" and gives 1.
  const std::string word = NormalizeWord(text);
  for (std::size_t i = 0; i < N; ++i) {
    if (word == words[i]) return static_cast<int>(i);
  }
  return -1;
}

// A word's position is its enum value, here and in the four lists below: "all_allies" stands at 3,
// as RpgScope::AllAllies does. Change a list and its enum together. The written size matters too,
// since one word too few would leave a null pointer for RpgWordPosition to compare with.
constexpr std::array<const char*, 6> kRpgScopeWords = {"one_enemy", "all_enemies", "one_ally",
                                                       "all_allies", "user", "dead_ally"};
constexpr std::array<const char*, 4> kRpgSlotWords = {"weapon", "armor", "head", "accessory"};
constexpr std::array<const char*, 3> kRpgUseInWords = {"battle", "field", "both"};
constexpr std::array<const char*, 4> kRpgSkillKindWords = {"physical", "magical", "heal", "state"};
constexpr std::array<const char*, 4> kRpgRestrictWords = {"none", "cannot_act", "no_magic", "confused"};

// `Code` must be an enum numbered from 0 in the order of `words`, as the position is cast without
// a check: "Head" normalizes to "head", position 2, which is RpgEquipSlot::Head.
template <typename Code, std::size_t N>
bool RpgParseWordCode(const std::string& text, const std::array<const char*, N>& words, Code* code) {
  const int position = RpgWordPosition(text, words);
  if (position < 0) return false;
  *code = static_cast<Code>(position);
  return true;
}

}  // namespace

const std::vector<std::string>& RpgTableList() {
  // The loader reads the files in this order, so the problems found while reading and checking
  // tables are listed in it as well.
  static const std::vector<std::string> list = {"system", "param", "exp",   "formula", "term",      "state",
                                                "skill",  "item",  "equip", "class",   "actor",     "enemy",
                                                "troop",  "encounter", "shop", "map"};
  return list;
}

const std::vector<std::string>& RpgRequiredColumns(const std::string& bareName) {
  static const std::unordered_map<std::string, std::vector<std::string>> required = {
      {"system", {"id", "value"}},
      {"param", {"id", "name"}},
      {"exp", {"lv"}},
      {"formula", {"id", "expr"}},
      {"term", {"id", "text"}},
      {"state", {"id", "name"}},
      {"skill", {"id", "name", "scope"}},
      {"item", {"id", "name", "price"}},
      {"equip", {"id", "name", "slot", "price"}},
      {"class", {"id", "name"}},
      {"actor", {"id", "name", "class"}},
      {"enemy", {"id", "name", "sprite"}},
      {"troop", {"id", "members"}},
      {"encounter", {"id", "map", "region", "troop"}},
      {"shop", {"id", "goods"}},
      {"map", {"id"}},
  };
  // Static like the map above, so the returned reference outlives the call for an unknown name
  // too.
  static const std::vector<std::string> none;
  const auto it = required.find(bareName);
  return it == required.end() ? none : it->second;
}

std::string NormalizeWord(const std::string& text) {
  std::string word;
  word.reserve(text.size());
  for (const char c : text) {
    // Blanks go from the middle as well as from the ends, so "one _enemy" still reads as
    // "one_enemy".
    if (c == ' ' || c == '\t') continue;
    // A plain range test does not depend on the C locale, and the bytes of multi-byte characters
    // fall outside it.
    word.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return word;
}

bool ParseScopeWord(const std::string& text, RpgScope* scope) { return RpgParseWordCode(text, kRpgScopeWords, scope); }
bool ParseSlotWord(const std::string& text, RpgEquipSlot* slot) { return RpgParseWordCode(text, kRpgSlotWords, slot); }
bool ParseUseInWord(const std::string& text, RpgUseIn* useIn) { return RpgParseWordCode(text, kRpgUseInWords, useIn); }
bool ParseSkillKindWord(const std::string& text, RpgSkillKind* kind) {
  return RpgParseWordCode(text, kRpgSkillKindWords, kind);
}
bool ParseRestrictWord(const std::string& text, RpgRestrict* restrict) {
  return RpgParseWordCode(text, kRpgRestrictWords, restrict);
}

std::string ResolveRefTableName(const std::string& databaseName, const std::string& tableName) {
  for (const std::string& bare : RpgTableList()) {
    // The comparison is exact, so in the database demo a bare "skill" or "Demo_skill" gives the
    // empty text.
    if (tableName == databaseName + "_" + bare || tableName == "rpg_" + bare) return bare;
  }
  return "";
}

std::string EquipSlotName(std::int32_t slot) {
  if (slot < 0 || slot >= static_cast<std::int32_t>(kRpgSlotWords.size())) return kRpgSlotWords[0];
  return kRpgSlotWords[static_cast<std::size_t>(slot)];
}

// The word comes by value and is not advanced, so two calls with the same word return streams that
// start alike; only a changed word gives other draws.
Pcg32 MenuModelStream(std::uint64_t randomState) {
  Pcg32 stream;
  stream.Seed(randomState ^ 0x5DEECE66DULL);
  return stream;
}

const std::vector<std::string>& DefaultParamIds() {
  // The built-in formulas read atk, def, mat, mdf, agi and luk by these ids, so renaming one here
  // means changing those texts too.
  static const std::vector<std::string> ids = {"hp", "mp", "atk", "def", "mat", "mdf", "agi", "luk"};
  return ids;
}

const std::vector<std::pair<std::string, std::string>>& DefaultRpgFormulas() {
  // In "phys" the floor at 0 applies before the factors: atk 20 against def 10 gives 30, spread to
  // 27..33 by the random factor with elem 1, and guard 1 halves that. In "escape" equal agi gives
  // 0.5, while a lead of 100 gives 1.5, clamped to 0.95.
  static const std::vector<std::pair<std::string, std::string>> formulas = {
      {"phys", "max(0, a.atk * 2 - b.def) * rand(0.9, 1.1) * elem / (guard + 1)"},
      {"mag", "(s.power + a.mat * 0.5 - b.mdf * 0.25) * rand(0.9, 1.1) * elem"},
      {"heal", "s.power + a.mat * 0.3"},
      {"hit", "0.95"},
      {"crit", "a.luk / 200"},
      {"order", "a.agi + randi(0, a.agi / 4)"},
      {"escape", "clamp(0.5 + (a.agi - b.agi) / 100, 0.1, 0.95)"},
      {"sell", "floor(s.power * 0.5)"},
  };
  return formulas;
}

const CompiledFormulaSet& DefaultRpgFormulaSet() {
  // Runs on the first call only; later calls return the same compiled set.
  static const CompiledFormulaSet set = [] {
    std::vector<std::string> texts;
    // Only the texts go in, so a formula's id can be told only from its position in
    // DefaultRpgFormulas.
    for (const auto& [id, text] : DefaultRpgFormulas()) texts.push_back(text);
    return CompiledFormulaSet(texts, static_cast<int>(FormulaDialect::Rpg));
  }();
  return set;
}

std::int32_t RpgDatabase::Load(const std::string& databaseName, const TableTextReader& reader) {
  Clear();
  // Set after Clear, which wipes the name, and before Run, which builds every table name from it.
  name = databaseName;
  {
    RpgDatabaseLoader loader(this, reader);
    loader.Run();
  }
  // Says that a load has run, not that it found no problems: a database whose files are all
  // missing is loaded too.
  loaded = true;
  return static_cast<std::int32_t>(problems.size());
}

// Assigning a fresh object resets every member to its initial value, indexes and raw tables
// included, so a new member needs no line here.
void RpgDatabase::Clear() {
  *this = RpgDatabase();
}

// Must run again after any change to the order or ids of these lists. Encounters have no index
// because they are looked up by map, with a scan.
void RpgDatabase::BuildIndexes() {
  BuildNameIndex(params, &m_paramIndex);
  BuildNameIndex(classes, &m_classIndex);
  BuildNameIndex(actors, &m_actorIndex);
  BuildNameIndex(skills, &m_skillIndex);
  BuildNameIndex(items, &m_itemIndex);
  BuildNameIndex(equips, &m_equipIndex);
  BuildNameIndex(states, &m_stateIndex);
  BuildNameIndex(enemies, &m_enemyIndex);
  BuildNameIndex(troops, &m_troopIndex);
  BuildNameIndex(shops, &m_shopIndex);
  BuildNameIndex(maps, &m_mapIndex);
  BuildNameIndex(formulas, &m_formulaIndex);
}

const RpgActorDef* RpgDatabase::FindActor(const std::string& id) const {
  return RpgFindIndexed(actors, m_actorIndex, id);
}
const RpgClassDef* RpgDatabase::FindClass(const std::string& id) const {
  return RpgFindIndexed(classes, m_classIndex, id);
}
const RpgEnemyDef* RpgDatabase::FindEnemy(const std::string& id) const {
  return RpgFindIndexed(enemies, m_enemyIndex, id);
}
const RpgEquipDef* RpgDatabase::FindEquip(const std::string& id) const {
  return RpgFindIndexed(equips, m_equipIndex, id);
}
const RpgFormulaDef* RpgDatabase::FindFormula(const std::string& id) const {
  return RpgFindIndexed(formulas, m_formulaIndex, id);
}
const RpgItemDef* RpgDatabase::FindItem(const std::string& id) const {
  return RpgFindIndexed(items, m_itemIndex, id);
}
const RpgMapDef* RpgDatabase::FindMap(const std::string& id) const { return RpgFindIndexed(maps, m_mapIndex, id); }
const RpgShopDef* RpgDatabase::FindShop(const std::string& id) const {
  return RpgFindIndexed(shops, m_shopIndex, id);
}
const RpgSkillDef* RpgDatabase::FindSkill(const std::string& id) const {
  return RpgFindIndexed(skills, m_skillIndex, id);
}
const RpgStateDef* RpgDatabase::FindState(const std::string& id) const {
  return RpgFindIndexed(states, m_stateIndex, id);
}
const RpgTroopDef* RpgDatabase::FindTroop(const std::string& id) const {
  return RpgFindIndexed(troops, m_troopIndex, id);
}

// The position also fits the per-parameter lists, such as RpgClassDef::param_base and
// RpgEnemyDef::params; test for -1 before using it there.
std::int32_t RpgDatabase::ParamIndex(const std::string& id) const {
  const auto it = m_paramIndex.find(id);
  return it == m_paramIndex.end() ? -1 : it->second;
}

std::int32_t RpgDatabase::ExpTotal(const std::string& curve, std::int32_t level) const {
  // Level 1 is the first entry. A level past the last one gives 0 and not the highest total, so a
  // caller looking for the next threshold must not take 0 as already reached.
  if (level < 1 || static_cast<std::size_t>(level) > exp_levels.size()) return 0;
  for (std::size_t i = 0; i < exp_curves.size(); ++i) {
    if (exp_curves[i] != curve) continue;
    // With the curves "fast" and "slow", "slow" at level 3 reads exp_levels[2][1]. An entry
    // shorter than the curve list gives 0.
    const std::vector<std::int32_t>& totals = exp_levels[static_cast<std::size_t>(level) - 1];
    return i < totals.size() ? totals[i] : 0;
  }
  return 0;
}

std::vector<const RpgEncounterDef*> RpgDatabase::EncountersOfMap(const std::string& mapId) const {
  std::vector<const RpgEncounterDef*> found;
  for (const RpgEncounterDef& encounter : encounters) {
    // Region and weight are not looked at, so the caller has to filter by them.
    if (encounter.map == mapId) found.push_back(&encounter);
  }
  return found;
}

std::string RpgDatabase::SystemValue(const std::string& key, const std::string& fallback) const {
  const auto it = system.find(key);
  return it == system.end() ? fallback : it->second;
}

std::string RpgDatabase::Term(const std::string& key) const {
  const auto it = terms.find(key);
  return it == terms.end() ? key : it->second;
}

std::string TermOr(const RpgDatabase& database, const std::string& key, const std::string& fallback) {
  std::string term = database.Term(key);
  // Term answers a missing key with the key itself, so a stored text that equals its key cannot be
  // told from a missing one and gives way to the fallback as well.
  return term.empty() || term == key ? fallback : term;
}

const DataTable* RpgDatabase::RawTable(const std::string& bareName) const {
  const auto it = m_rawTables.find(bareName);
  return it == m_rawTables.end() ? nullptr : &it->second;
}

bool RpgDatabase::IsFormulaName(const std::string& formulaName) const {
  // `least` is one more than the two characters of the prefix, so a bare "a." or "f." is refused.
  const auto starts = [&formulaName](const char* prefix, std::size_t least) {
    return formulaName.size() >= least && formulaName.compare(0, 2, prefix, 2) == 0;
  };
  // Names under "gs." are checked against no list; one character after the dot is enough.
  if (formulaName.size() >= 4 && formulaName.compare(0, 3, "gs.") == 0) return true;
  // "f.crit" is accepted when a formula with the id "crit" exists, be it from the table or built
  // in.
  if (starts("f.", 3)) return FindFormula(formulaName.substr(2)) != nullptr;
  for (const char* word : {"elem", "guard", "turn", "party"}) {
    if (formulaName == word) return true;
  }
  if (starts("a.", 3) || starts("b.", 3)) {
    const std::string rest = formulaName.substr(2);
    // These names need no param row. Anything else must be a parameter id, so "a.atk" depends on
    // the database while "a.hp_max" does not.
    for (const char* word : {"lv", "hp_max", "mp_max", "hp_rate", "mp_rate"}) {
      if (rest == word) return true;
    }
    return ParamIndex(rest) >= 0;
  }
  // A closed list: other names under "s.", such as "s.hit", are refused.
  for (const char* word : {"s.power", "s.mp", "s.price"}) {
    if (formulaName == word) return true;
  }
  return false;
}

}  // namespace torvex::rpg
