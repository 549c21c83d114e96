// The record builders of the tactics loading pass: movetypes, terrains,
// unit types, battles, events, and the reach of the RPG skills.
#include <algorithm>
#include <unordered_set>

#include "platform/text.h"
#include "runtime/game2d/tables/table_numbers.h"
#include "runtime/genres/tables/table_cells.h"
#include "runtime/genres/tacdb/tactics_database_loader.h"
#include "runtime/genres/tactics/tac_value_forms.h"

namespace torvex::tac {
namespace {

using rpg::TableTypeKind;

// Turns the rows of the loaded tactics tables into records, appended to the database in row order.
// A bad cell does not drop its row: it is reported or quietly limited, and the record goes in with
// a default or clamped value. Movetypes have to be read before terrains, because terrain costs
// look their names up in the finished movetype list. Skill ranges differ from the rest: they are
// read from the raw RPG skill table, so that reader handles blank and repeated ids itself.
std::string TacQuoted(const std::string& text) { return "（'" + text + "'）"; }

const char kTacFlagMessage[] = "真偽（1 か 0）ではありません";

// A flag-word cell to 1 or 0; -1 for a blank or refused cell. Refused
// words are reported unless the column is declared Bool.
template <typename Report>
std::int32_t TacReadFlagWord(const rpg::LoadedTable& loaded, int row, const std::string& column,
                             const Report& report) {
  const std::string text = loaded.TextOr(row, column, "");
  // Blank gives -1 with no report, so the record keeps "not said" apart from an explicit 0.
  if (text.empty()) return -1;
  bool flag = false;
  if (ParseTacticsBool(text, &flag)) return flag ? 1 : 0;
  report(row, column, TableTypeKind::Bool, kTacFlagMessage + TacQuoted(text));
  return -1;
}

// A list cell of "name:value" pieces: a piece without ':' is a name with
// the entry's default value; a value that `read` refuses is reported and
// keeps the default. Every piece gives one entry.
template <typename Entry, typename Value, typename Read, typename Report>
std::vector<Entry> TacReadPairList(const rpg::LoadedTable& loaded, int row, const std::string& column,
                                   Value Entry::*field, const Read& read, const Report& report) {
  std::vector<Entry> entries;
  for (const std::string& piece : loaded.ListOf(row, column)) {
    Entry entry;
    std::string text;
    // With "potion:3", "herb" and "key:x" read as counts, the result has three entries: potion
    // with 3, herb with the default count, and key with the default count plus one report.
    if (!rpg::SplitNameValue(piece, &entry.item, &text)) {
      entry.item = piece;
    } else {
      // Read into a local first, so a reader that writes something before refusing cannot disturb
      // the entry's default.
      Value value{};
      if (read(text, &value)) {
        entry.*field = value;
      } else {
        report(piece);
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

void TacticsDatabaseLoader::ReadMovetypes() {
  const rpg::LoadedTable* loaded = FindTable("movetype");
  if (loaded == nullptr) return;
  // Fits ReportUnlessDeclared to the four arguments TacReadFlagWord passes, with the table already
  // bound.
  const auto report = [&](int row, const std::string& column, TableTypeKind kind, const std::string& message) {
    ReportUnlessDeclared(*loaded, row, column, kind, message);
  };
  for (const std::int32_t row : loaded->rows) {
    TacMovetype m;
    m.id = loaded->table->GetTrimmedText(row, 0);
    m.name = loaded->TextOr(row, "name", m.id);
    m.fly = loaded->FlagOr(row, "fly", false);
    m.zoc = TacReadFlagWord(*loaded, row, "zoc", report);
    m.line = loaded->table->RowLine(row);
    m_db->movetypes.push_back(std::move(m));
  }
}

void TacticsDatabaseLoader::ReadTerrains() {
  const rpg::LoadedTable* loaded = FindTable("terrain");
  if (loaded == nullptr) return;
  const std::string& name = loaded->table->Name();
  // When the schema declares cost as a reference, CheckRefs resolves its names later; testing them
  // here too would report the same mistake twice.
  const bool costIsRef = IsRefColumn(loaded->schema, "cost");
  std::unordered_set<char> taken;
  for (const std::int32_t row : loaded->rows) {
    const std::int32_t line = loaded->table->RowLine(row);
    TacTerrain t;
    t.id = loaded->table->GetTrimmedText(row, 0);
    t.name = loaded->TextOr(row, "name", t.id);
    const std::string ch = loaded->TextOr(row, "char", "");
    // size() counts bytes, so one full-width character is refused as well. After a refusal t.ch
    // keeps the default TacTerrain gives it.
    if (ch.size() == 1 && IsMapTerrainChar(ch[0])) {
      t.ch = ch[0];
      // insert tells in one step whether the character was already taken. The later row is still
      // appended, with the same character.
      if (!taken.insert(t.ch).second) {
        AddProblem(name, line, "char", "地形の字 '" + ch + "' がほかの行と重なっています（先の行を使います）");
      }
    } else {
      AddProblem(name, line, "char", "地形の字は . 0〜9 ^ の 1 字です" + TacQuoted(ch));
    }
    t.def = loaded->IntOr(row, "def", 0);
    t.avo = loaded->IntOr(row, "avo", 0);
    t.heal = loaded->IntOr(row, "heal", 0);
    t.cost_default = loaded->IntOr(row, "cost_default", 1);
    // Tested before the clamp so that the author hears of it: 120 is reported and then stored as
    // 99.
    if (t.cost_default < 0 || t.cost_default > 99) {
      ReportUnlessDeclared(*loaded, row, "cost_default", TableTypeKind::Integer, "費用は 0〜99 です");
      t.cost_default = std::clamp(t.cost_default, 0, 99);
    }
    for (const std::string& piece : loaded->ListOf(row, "cost")) {
      std::string movetype;
      std::string costText;
      std::int32_t cost = 0;
      if (!rpg::SplitNameValue(piece, &movetype, &costText) || !ParseInt32Cell(costText, &cost)) {
        AddProblem(name, line, "cost", "移動の型:費用 の形ではありません" + TacQuoted(piece));
        // Drops only this piece; the remaining costs of the row are still read.
        continue;
      }
      if (cost < 0 || cost > 99) {
        AddProblem(name, line, "cost", "費用は 0〜99 です" + TacQuoted(piece));
        cost = std::clamp(cost, 0, 99);
      }
      // An unknown movetype is reported, yet its cost is still stored below. The message is built
      // before movetype is moved from.
      if (!costIsRef && m_db->FindMovetypeIndex(movetype) < 0) {
        AddProblem(name, line, "cost",
                   "移動の型 '" + movetype + "' が " + FullTableName("movetype") + " にありません");
      }
      t.costs.push_back({std::move(movetype), cost});
    }
    t.icon = loaded->TextOr(row, "icon", "");
    t.line = line;
    m_db->terrains.push_back(std::move(t));
  }
}

void TacticsDatabaseLoader::ReadUnitTypes() {
  const rpg::LoadedTable* loaded = FindTable("unit");
  if (loaded == nullptr) return;
  const std::string& name = loaded->table->Name();
  for (const std::int32_t row : loaded->rows) {
    const std::int32_t line = loaded->table->RowLine(row);
    TacUnitType u;
    u.id = loaded->table->GetTrimmedText(row, 0);
    u.name = loaded->TextOr(row, "name", u.id);
    const std::string side = loaded->TextOr(row, "side", "");
    // Has to come before the ai cell, whose default depends on the side. A blank cell keeps the
    // side TacUnitType starts with.
    if (!side.empty() && !ParseSide(side, &u.side)) {
      ReportUnlessDeclared(*loaded, row, "side", TableTypeKind::Enum,
                           "陣営は player enemy ally のどれかです" + TacQuoted(side));
    }
    u.actor = loaded->TextOr(row, "actor", "");
    u.class_id = loaded->TextOr(row, "class", "");
    // The level is limited without a report, so 0 becomes 1 and 150 becomes 99; move below is
    // limited too but says so.
    u.lv = std::clamp(loaded->IntOr(row, "lv", 1), 1, 99);
    u.move = loaded->IntOr(row, "move", 5);
    if (u.move < 0 || u.move > 20) {
      ReportUnlessDeclared(*loaded, row, "move", TableTypeKind::Integer, "移動は 0〜20 です");
      u.move = std::clamp(u.move, 0, 20);
    }
    u.movetype = loaded->TextOr(row, "movetype", "");
    u.attack = loaded->TextOr(row, "attack", "");
    u.skills = loaded->ListOf(row, "skills");
    u.items = TacReadPairList(*loaded, row, "items", &TacItemCount::count, ParseInt32Cell, [&](const std::string& piece) {
      AddProblem(name, line, "items", "道具:数 の形ではありません" + TacQuoted(piece));
    });
    const std::string ai = loaded->TextOr(row, "ai", "");
    std::int32_t behaviour = 0;
    if (ai.empty()) {
      // A blank cell means "charge" for any side but 0, which keeps an empty behaviour. A word
      // that is refused becomes "charge" whatever the side is.
      u.ai = u.side != 0 ? "charge" : "";
    } else if (ParseBehaviour(ai, &behaviour)) {
      // Stores the word BehaviourWord gives for the parsed value instead of the cell's own text,
      // so later code compares against one spelling.
      u.ai = BehaviourWord(behaviour);
    } else {
      u.ai = "charge";
      ReportUnlessDeclared(*loaded, row, "ai", TableTypeKind::Enum,
                           "AI は charge wait hold guard のどれかです" + TacQuoted(ai));
    }
    u.ai_range = std::max(0, loaded->IntOr(row, "ai_range", 0));
    u.leader = loaded->FlagOr(row, "leader", false);
    u.boss = loaded->FlagOr(row, "boss", false);
    u.exp = std::max(0, loaded->IntOr(row, "exp", 0));
    const auto readRate = [](const std::string& text, double* rate) { return ParseTableNumber(text, rate); };
    // The same pair form as items, but the value after the colon is a number that may have a
    // fraction. A drop with no colon keeps the default rate of TacDrop.
    u.drops = TacReadPairList(*loaded, row, "drops", &TacDrop::rate, readRate, [&](const std::string& piece) {
      AddProblem(name, line, "drops", "物:確率 の形ではありません" + TacQuoted(piece));
    });
    u.sprite = loaded->TextOr(row, "sprite", "");
    u.line = line;
    m_db->unit_types.push_back(std::move(u));
  }
}

void TacticsDatabaseLoader::ReadBattles() {
  const rpg::LoadedTable* loaded = FindTable("battle");
  if (loaded == nullptr) return;
  const auto report = [&](int row, const std::string& column, TableTypeKind kind, const std::string& message) {
    ReportUnlessDeclared(*loaded, row, column, kind, message);
  };
  for (const std::int32_t row : loaded->rows) {
    TacBattle b;
    b.id = loaded->table->GetTrimmedText(row, 0);
    b.map = loaded->TextOr(row, "map", "");
    b.title = loaded->TextOr(row, "title", b.id);
    const std::string win = loaded->TextOr(row, "win", "");
    // Blank and refused are different cases: a blank cell takes the default win without a word, a
    // refused one is reported. The argument is stored as text either way and is tested in
    // CheckBattles, once the kind is known.
    if (!win.empty() && !ParseTacWin(win, &b.win)) {
      report(row, "win", TableTypeKind::Enum, "勝ちは rout boss reach survive のどれかです" + TacQuoted(win));
    }
    b.win_arg = loaded->TextOr(row, "win_arg", "");
    const std::string lose = loaded->TextOr(row, "lose", "");
    if (!lose.empty() && !ParseTacLose(lose, &b.lose)) {
      report(row, "lose", TableTypeKind::Enum, "負けは leader all turn のどれかです" + TacQuoted(lose));
    }
    b.lose_arg = loaded->TextOr(row, "lose_arg", "");
    b.max_turns = std::max(0, loaded->IntOr(row, "max_turns", 0));
    // Limited to 0 to 16 without a report, so a cell of 20 gives 16.
    b.deploy = std::clamp(loaded->IntOr(row, "deploy", 0), 0, 16);
    b.deploy_fixed = loaded->ListOf(row, "deploy_fixed");  // RPG actor ids, deployed first when in the party, not down
    b.bgm = loaded->TextOr(row, "bgm", "");
    b.enemy_bgm = loaded->TextOr(row, "enemy_bgm", "");
    b.win_me = loaded->TextOr(row, "win_me", "");
    // Healing is on unless the table turns it off; a table without this column gets it for every
    // battle.
    b.heal_after = loaded->FlagOr(row, "heal_after", true);
    b.next = loaded->TextOr(row, "next", "");
    b.line = loaded->table->RowLine(row);
    // Stays -1 when the battle does not say, the same three values as a movetype's zoc.
    b.zoc = TacReadFlagWord(*loaded, row, "zoc", report);
    m_db->battles.push_back(std::move(b));
  }
}

void TacticsDatabaseLoader::ReadEvents() {
  const rpg::LoadedTable* loaded = FindTable("event");
  if (loaded == nullptr) return;
  for (const std::int32_t row : loaded->rows) {
    TacEvent e;
    e.id = loaded->table->GetTrimmedText(row, 0);
    e.battle = loaded->TextOr(row, "battle", "");
    const std::string when = loaded->TextOr(row, "when", "");
    if (!when.empty() && !ParseTacEventWhen(when, &e.when)) {
      ReportUnlessDeclared(*loaded, row, "when", TableTypeKind::Enum, "when の言葉ではありません" + TacQuoted(when));
    }
    e.arg = loaded->TextOr(row, "arg", "");
    // Trimmed so that a condition of blanks only becomes empty, which CheckEvents takes as no
    // condition. The message text below is stored without that trim.
    e.cond = Trim(loaded->RawText(row, "cond"));
    const std::string action = loaded->TextOr(row, "do", "");
    if (!action.empty() && !ParseTacEventDo(action, &e.action)) {
      ReportUnlessDeclared(*loaded, row, "do", TableTypeKind::Enum, "do の言葉ではありません" + TacQuoted(action));
    }
    e.units = loaded->ListOf(row, "units");
    e.text = loaded->RawText(row, "text");
    // An event is marked to happen once unless its row says otherwise.
    e.once = loaded->FlagOr(row, "once", true);
    e.line = loaded->table->RowLine(row);
    m_db->events.push_back(std::move(e));
  }
}

void TacticsDatabaseLoader::ReadSkillRanges() {
  const DataTable* table = m_rpg != nullptr ? m_rpg->RawTable("skill") : nullptr;
  if (table == nullptr) return;
  // A negative index means the column is absent. Its cells are then skipped and every skill keeps
  // the default reach or area.
  const int rangeColumn = table->ColumnIndex("range");
  const int areaColumn = table->ColumnIndex("area");
  std::unordered_set<std::string> seen;
  for (int row = 0; row < table->RowCount(); ++row) {
    TacSkillRange range;
    range.skill_id = table->GetTrimmedText(row, 0);
    // The first row of an id wins. Rows with a blank or repeated id are passed over whole, so
    // their range and area cells are not checked either.
    if (range.skill_id.empty() || !seen.insert(range.skill_id).second) continue;
    if (rangeColumn >= 0) {
      const std::string text = table->GetTrimmedText(row, rangeColumn);
      // The cell "2-3" gives a minimum of 2 and a maximum of 3. A blank cell is passed on too, so
      // ParseRange decides whether blank is allowed; the area cell below tests for blank itself.
      if (!ParseRange(text, &range.range_min, &range.range_max)) {
        AddProblem(table->Name(), table->RowLine(row), "range",
                   "範囲の書き方ではありません（'" + text + "'。1・1-2・2-3 の形。0〜20）");
      }
    }
    if (areaColumn >= 0) {
      const std::string text = table->GetTrimmedText(row, areaColumn);
      std::int32_t area = 0;
      if (!text.empty()) {
        // Parsed into a local and copied only when within 0 to 20, so a refused cell leaves the
        // default area in place.
        if (ParseInt32Cell(text, &area) && area >= 0 && area <= 20) {
          range.area = area;
        } else {
          AddProblem(table->Name(), table->RowLine(row), "area", "範囲の広さは 0〜20 の整数です");
        }
      }
    }
    // Added even after a refused cell, so every skill with an id has one entry here.
    m_db->skill_ranges.push_back(std::move(range));
  }
}

}  // namespace torvex::tac
