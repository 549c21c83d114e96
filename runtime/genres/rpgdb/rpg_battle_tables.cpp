// The readers of the RPG tables of the world the party meets: enemies with
// their drops and actions, troops, random encounters, shops and field maps.
// The skill ids of actions and the enemy ids of troop members are kept for
// the link test that runs once every table is read.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/text.h"
#include "runtime/game2d/tables/table_numbers.h"
#include "runtime/genres/rpgdb/rpg_database_loader.h"
#include "runtime/genres/tables/table_cells.h"

namespace torvex::rpg {
namespace {

// Builds the enemy, troop, encounter, shop and map definitions, one per usable row, and appends
// them to the database in row order. A reader whose table is absent returns without adding
// anything. Cells that pack several values are cut up here; a faulty part is skipped or loses the
// faulty value, and the row itself is still stored. Skill and enemy ids are queued with their line
// number as they are read, so these readers need neither the skill table nor each other's results.
constexpr std::int64_t kRpgMaxActionWeight = 1000000;
constexpr std::int64_t kRpgMaxSayTurn = 9999;

// The number is written even when it lies outside the range, so callers use it after a true result
// alone. Both ranges used here fit in 32 bits, which makes the callers' narrowing casts lossless.
bool RpgIntInRange(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t* value) {
  return ParseTableInt64(text, value) && *value >= low && *value <= high;
}

/// A table number read as a screen position; a double beyond the float
/// range would not convert, so it stops at the range's end.
float RpgTroopCoordinate(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(value, -kMax, kMax));
}

}  // namespace

void RpgDatabaseLoader::ReadEnemies() {
  const LoadedTable* loaded = FindTable("enemy");
  if (loaded == nullptr) return;
  const DataTable& table = *loaded->table;
  for (const std::int32_t row : loaded->rows) {
    const std::int32_t line = table.RowLine(row);
    RpgEnemyDef def;
    def.id = table.GetTrimmedText(row, 0);
    def.name = loaded->TextOr(row, "name", def.id);
    def.sprite = loaded->TextOr(row, "sprite", "");
    def.params =
        ReadParamColumns<std::int32_t>("", [&](const std::string& column) { return loaded->IntOr(row, column, 0); });
    def.exp = loaded->IntOr(row, "exp", 0);
    def.gold = loaded->IntOr(row, "gold", 0);
    for (const std::string& part : loaded->ListOf(row, "drops")) {
      std::string item;
      std::string rateText;
      double rate = 0.0;
      // A drop needs an item id and a numeric rate, as in "potion:0.5"; a part without either is
      // passed over and the rest of the list is still read.
      if (!SplitNameValue(part, &item, &rateText) || item.empty() || !ParseTableNumber(rateText, &rate)) continue;
      def.drops.push_back(RpgEnemyDrop{std::move(item), rate});
    }
    // Counts from 1 and goes up before the part is examined, so the message gives the entry's
    // place in the list, faulty entries included.
    std::int32_t number = 0;
    for (const std::string& part : loaded->ListOf(row, "actions")) {
      ++number;
      RpgEnemyAction action;
      // An action is written skill:weight:condition, the last two optional. For "fire:5:hp<10" the
      // colons are at 4 and 6, so the weight is the 6 - 4 - 1 = 1 character from 5 on. Later
      // colons are not split and stay in the condition. Without a colon the whole part is the
      // skill and the weight keeps its default.
      const std::size_t first = part.find(':');
      action.skill = Trim(part.substr(0, first));
      if (first != std::string::npos) {
        const std::size_t second = part.find(':', first + 1);
        const std::string weightText =
            Trim(part.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
        std::int64_t weight = 0;
        if (RpgIntInRange(weightText, 0, kRpgMaxActionWeight, &weight)) {
          action.weight = static_cast<std::int32_t>(weight);
        } else {
          // The action is kept with its default weight, and its condition is still read below.
          AddProblem(table.Name(), line, "actions",
                     "並びの " + std::to_string(number) + " 番目: 重みは 0 以上の整数です（'" + weightText + "'）");
        }
        if (second != std::string::npos) {
          ReadFormulaCell(*loaded, row, "actions", part.substr(second + 1), &action.condition, true);
        }
      }
      // The id must be copied before the action is moved into the list, because the move may leave
      // its string empty.
      m_pendingSkills.push_back(RpgPendingRef{line, action.skill});
      def.actions.push_back(std::move(action));
    }
    def.resist = loaded->ListOf(row, "resist");
    def.weak = loaded->ListOf(row, "weak");
    def.boss = loaded->FlagOr(row, "boss", false);
    m_db->enemies.push_back(std::move(def));
  }
}

void RpgDatabaseLoader::ReadTroops() {
  const LoadedTable* loaded = FindTable("troop");
  if (loaded == nullptr) return;
  const DataTable& table = *loaded->table;
  for (const std::int32_t row : loaded->rows) {
    const std::int32_t line = table.RowLine(row);
    RpgTroopDef def;
    def.id = table.GetTrimmedText(row, 0);
    for (const std::string& part : loaded->ListOf(row, "members")) {
      RpgTroopMember member;
      // "slime@10,20" gives the enemy "slime" at x 10, y 20. Without "@" the whole part is the
      // enemy id and no position is set.
      const std::size_t at = part.find('@');
      member.enemy = Trim(part.substr(0, at));
      if (at != std::string::npos) {
        const std::string place = part.substr(at + 1);
        const std::size_t comma = place.find(',');
        // Both numbers go into locals first, so a place such as "10,abc" leaves the member without
        // a half-read position. Such a member is reported but still joins the troop.
        double x = 0.0;
        double y = 0.0;
        if (comma != std::string::npos && ParseTableNumber(place.substr(0, comma), &x) &&
            ParseTableNumber(place.substr(comma + 1), &y)) {
          member.has_pos = true;
          member.x = RpgTroopCoordinate(x);
          member.y = RpgTroopCoordinate(y);
        } else {
          AddProblem(table.Name(), line, "members", "位置は 敵@x,y の形で書きます（'" + part + "'）");
        }
      }
      m_pendingEnemies.push_back(RpgPendingRef{line, member.enemy});
      def.members.push_back(std::move(member));
    }
    // The empty troop is reported and then stored like the others, so code that uses troops can
    // meet one without members.
    if (def.members.empty()) AddProblem(table.Name(), line, "members", "敵が 1 体もいません");
    def.can_escape = loaded->FlagOr(row, "can_escape", true);
    def.back = loaded->TextOr(row, "back", "");
    def.bgm = loaded->TextOr(row, "bgm", "");
    for (const std::string& part : loaded->ListOf(row, "say")) {
      std::string turnText;
      std::string text;
      std::int64_t turn = 0;
      // "3:Hello" is the line "Hello" for turn 3. A turn outside 0..9999 or a part that does not
      // split is reported and left out; the remaining lines are still read.
      if (!SplitNameValue(part, &turnText, &text) || !RpgIntInRange(turnText, 0, kRpgMaxSayTurn, &turn)) {
        AddProblem(table.Name(), line, "say", "「ターン:言葉」の形ではありません（'" + part + "'）");
        continue;
      }
      def.say.push_back(RpgTroopLine{static_cast<std::int32_t>(turn), std::move(text)});
    }
    m_db->troops.push_back(std::move(def));
  }
}

// The map and troop ids are copied as text and are not looked up here. A row without a weight
// counts as 1, not 0.
void RpgDatabaseLoader::ReadEncounters() {
  const LoadedTable* loaded = FindTable("encounter");
  if (loaded == nullptr) return;
  for (const std::int32_t row : loaded->rows) {
    RpgEncounterDef def;
    def.id = loaded->table->GetTrimmedText(row, 0);
    def.map = loaded->TextOr(row, "map", "");
    def.region = loaded->IntOr(row, "region", 0);
    def.troop = loaded->TextOr(row, "troop", "");
    def.weight = loaded->IntOr(row, "weight", 1);
    m_db->encounters.push_back(std::move(def));
  }
}

void RpgDatabaseLoader::ReadShops() {
  const LoadedTable* loaded = FindTable("shop");
  if (loaded == nullptr) return;
  for (const std::int32_t row : loaded->rows) {
    RpgShopDef def;
    def.id = loaded->table->GetTrimmedText(row, 0);
    def.name = loaded->TextOr(row, "name", def.id);
    def.goods = loaded->ListOf(row, "goods");
    def.buy_rate = loaded->IntOr(row, "buy_rate", 100);
    def.sell_rate = loaded->IntOr(row, "sell_rate", 50);
    m_db->shops.push_back(std::move(def));
  }
}

// Saving and escaping are allowed unless the row says otherwise, and a map without a title shows
// its id.
void RpgDatabaseLoader::ReadMaps() {
  const LoadedTable* loaded = FindTable("map");
  if (loaded == nullptr) return;
  for (const std::int32_t row : loaded->rows) {
    RpgMapDef def;
    def.id = loaded->table->GetTrimmedText(row, 0);
    def.title = loaded->TextOr(row, "title", def.id);
    def.bgm = loaded->TextOr(row, "bgm", "");
    def.back = loaded->TextOr(row, "back", "");
    def.steps = loaded->IntOr(row, "steps", 0);
    def.can_save = loaded->FlagOr(row, "can_save", true);
    def.can_escape = loaded->FlagOr(row, "can_escape", true);
    m_db->maps.push_back(std::move(def));
  }
}

}  // namespace torvex::rpg
