/*
 * Builds and edits the roster and active party held in an RpgState, using definitions from the
 * RpgDatabase. NewRpgGame resets the state and fills it from the database's system values;
 * JoinParty and LeaveParty change it afterwards. Both ways in create actors through
 * InitActorState, so a newcomer gets the same starting record as a founding member. The roster
 * (actors) holds the full records, while the party holds only ids and may be shorter. SplitList
 * and ParseIntPrefixOr read the text settings leniently.
 */
#include "runtime/genres/rpg/rpg_party.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "runtime/core/debug_log.h"
#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"

namespace torvex::rpg {

namespace {

constexpr std::int32_t kRpgPartyDefault = 4;

bool RpgPartyCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view RpgPartyTrim(std::string_view piece) {
  while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
  while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t' || piece.back() == '\r')) piece.remove_suffix(1);
  return piece;
}

// At least 1, so a max_party of 0 or below still leaves room for one member.
std::int32_t RpgPartyLimit(const RpgDatabase& database) {
  return std::max(1, ParseIntPrefixOr(database.SystemValue("max_party", "4"), kRpgPartyDefault));
}

void RpgPartyAddError(std::string* error, const std::string& text) {
  if (!error->empty()) *error += "; ";
  *error += text;
}

}  // namespace

// Pieces come back trimmed and empty ones are dropped: "a; ;b;" split at ';' gives "a" and "b".
std::vector<std::string> SplitList(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // The <= is harmless when start equals the size, as substr then yields an empty piece. The last
  // pass sets start to size + 1, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = RpgPartyTrim(text.substr(start, end - start));
    if (!piece.empty()) pieces.emplace_back(piece);
    start = end + 1;
  }
  return pieces;
}

// Reads a leading integer and ignores what follows: "12abc" gives 12, " -5" gives -5, and "abc" or
// an empty text gives the fallback. A second sign, as in "+-5", also gives the fallback, because
// an unsigned from_chars accepts no minus.
std::int32_t ParseIntPrefixOr(std::string_view text, std::int32_t fallback) {
  std::size_t i = 0;
  while (i < text.size() && RpgPartyCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t magnitude = 0;
  const char* begin = text.data() + i;
  const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), magnitude, 10);
  if (end == begin) return fallback;
  constexpr std::uint64_t kLimit = std::numeric_limits<std::int32_t>::max();
  // On overflow from_chars leaves magnitude at 0 but moves end past the digits, so the error code
  // must be tested too. Results saturate at 2147483647 or -2147483647, and the negation cannot
  // overflow.
  if (ec == std::errc::result_out_of_range || magnitude > kLimit) magnitude = kLimit;
  const auto value = static_cast<std::int32_t>(magnitude);
  return negative ? -value : value;
}

// Overwrites the record completely. For an unknown actor it returns false with only the id set.
bool InitActorState(const RpgDatabase& database, const std::string& actorId, RpgActorState* record) {
  *record = RpgActorState();
  record->id = actorId;
  const RpgActorDef* def = database.FindActor(actorId);
  if (def == nullptr) return false;
  const RpgClassDef* classDef = database.FindClass(def->class_id);
  record->level = std::clamp(def->lv, 1, kRpgLevelMax);
  const std::string curve = classDef != nullptr && !classDef->exp_curve.empty() ? classDef->exp_curve : "normal";
  record->exp = std::max(0, database.ExpTotal(curve, record->level));
  for (const std::string& equipId : def->equip) {
    const RpgEquipDef* equip = database.FindEquip(equipId);
    if (equip == nullptr) continue;
    const std::string slot = EquipSlotName(static_cast<std::int32_t>(equip->slot));
    bool replaced = false;
    // One item per slot: when two listed items share a slot, the later one replaces the earlier.
    for (RpgEquippedSlot& worn : record->equips) {
      if (worn.slot != slot) continue;
      worn.item = equipId;
      replaced = true;
    }
    if (!replaced) record->equips.push_back({slot, equipId});
  }
  if (classDef != nullptr) {
    for (const RpgClassSkill& skill : classDef->skills) {
      if (skill.level <= record->level && !record->HasSkill(skill.skill)) record->skills.push_back(skill.skill);
    }
  }
  // Comes last because the maximums are computed from the record, which needs its level, equipment
  // and skills by now.
  record->hp = ActorMaxHp(database, *record);
  record->mp = ActorMaxMp(database, *record);
  return true;
}

// Bad entries are skipped and gathered in error, separated by "; ", while the rest still loads. A
// false result can therefore come with a filled state.
bool NewRpgGame(const RpgDatabase& database, RpgState* state, std::string* error) {
  error->clear();
  state->Clear();
  state->databaseName = database.name;
  const std::int32_t limit = std::min<std::int32_t>(RpgPartyLimit(database), static_cast<std::int32_t>(kRpgRosterMax));
  bool result = true;
  for (const std::string& id : SplitList(database.SystemValue("start_party", ""), ';')) {
    // Repeated ids are dropped without an error.
    if (state->FindActor(id) != nullptr || state->actors.size() >= kRpgRosterMax) continue;
    RpgActorState record;
    if (!InitActorState(database, id, &record)) {
      RpgPartyAddError(error, "start_party: unknown actor '" + id + "'");
      result = false;
      continue;
    }
    state->actors.push_back(std::move(record));
    // Actors past the limit stay in the roster only: with max_party 2, "a;b;c" puts all three in
    // actors but just a and b in the party.
    if (state->party.size() < static_cast<std::size_t>(limit)) state->party.push_back(id);
  }
  state->SetGold(ParseIntPrefixOr(database.SystemValue("start_gold", "0"), 0));
  for (const std::string& entry : SplitList(database.SystemValue("start_items", ""), ';')) {
    const std::size_t colon = entry.find(':');
    const std::string id = entry.substr(0, colon);
    const std::string_view countText =
        colon == std::string::npos ? std::string_view() : std::string_view(entry).substr(colon + 1);
    // "id:3" adds three; "id" or "id:" adds one.
    const std::int32_t count = ParseIntPrefixOr(countText, 1);
    if (database.FindItem(id) == nullptr && database.FindEquip(id) == nullptr) {
      RpgPartyAddError(error, "start_items: unknown item '" + id + "'");
      result = false;
      continue;
    }
    state->AddItem(id, count);
  }
  state->mapName = database.SystemValue("start_map", "");
  state->entryName = database.SystemValue("start_entry", "");
  // Also reached when every listed id was unknown.
  if (state->actors.empty()) {
    RpgPartyAddError(error, "start_party is empty");
    return false;
  }
  return result;
}

// True means the actor is in the roster, not necessarily in the party: with a full party it waits
// there. An actor already in the roster keeps its current record.
bool JoinParty(const RpgDatabase& database, RpgState* state, const std::string& actorId) {
  if (state->FindActor(actorId) == nullptr) {
    if (state->actors.size() >= kRpgRosterMax) return false;
    RpgActorState record;
    if (!InitActorState(database, actorId, &record)) return false;
    state->actors.push_back(std::move(record));
  }
  if (state->InParty(actorId)) return true;
  if (state->party.size() >= static_cast<std::size_t>(RpgPartyLimit(database))) return true;
  state->party.push_back(actorId);
  return true;
}

// Drops the actor from both lists, along with its level and worn equipment, so joining again
// starts from the database values. Returns whether a roster record was removed.
bool LeaveParty(RpgState* state, const std::string& actorId) {
  std::erase(state->party, actorId);
  const std::size_t before = state->actors.size();
  for (const RpgActorState& actor : state->actors) {
    if (actor.id != actorId || actor.equips.empty()) continue;
    DebugLog("[RPG] " + actorId + " left the party wearing equipment that is not returned to the inventory\n");
  }
  std::erase_if(state->actors, [&](const RpgActorState& actor) { return actor.id == actorId; });
  return state->actors.size() < before;
}

}  // namespace torvex::rpg
