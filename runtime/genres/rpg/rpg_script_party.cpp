// The Rpg functions of the party side of the RPG state (gold, bag, party
// order, the actors' level, experience, hit points, skills, equipment,
// states and names, the next field start and the inn) and eval, a formula's
// value for authors trying their formulas. No mode guard: they work in any
// mode.
#include <charconv>
#include <cmath>
#include <iterator>

#include "platform/text.h"
#include "runtime/core/pcg32.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/game2d/formula/rpg_formula.h"
#include "runtime/game2d/formula/rpg_formula_host.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/state/host_access.h"
#include "runtime/game2d/ui/ui_widgets.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_party.h"
#include "runtime/genres/rpg/rpg_script_handlers.h"
#include "runtime/genres/rpg/rpg_state.h"

namespace torvex::game2d {
namespace {

// Gives all functions here the same process-wide state, so what one script call changes, the next
// call reads. A handler takes its arguments with defaults, looks up the actor or the database
// where it needs them, changes the state directly or through the party and actor rules, and writes
// the result into out.
rpg::RpgState& PartyState() { return rpg::RpgState::Instance(); }

// The host's database after ensuring it; null when none loads.
const rpg::RpgDatabase* PartyEnsuredDatabase() {
  // A loaded database skips EnsureDatabase. After a failed load the flag stays false, so the next
  // call tries again with the databaseName the state holds by then.
  Game2DRpgHost* host = ScriptRpgHost();
  if (host == nullptr) return nullptr;
  if (!host->database.loaded) host->EnsureDatabase(PartyState().databaseName);
  // The flag is read again because it alone tells whether the load worked. The pointer leads into
  // the host, so use it within the call and don't keep it.
  return host->database.loaded ? &host->database : nullptr;
}

// The host's database when it is loaded already (nothing is loaded here).
const rpg::RpgDatabase* PartyLoadedDatabase() {
  // FieldMap and FieldEntry use this one, so asking for the field start never triggers a load.
  const Game2DRpgHost* host = ScriptRpgHost();
  return host != nullptr && host->database.loaded ? &host->database : nullptr;
}

// A missing argument becomes the empty id. The lookup can give null, and every caller tests for
// that before touching the actor.
rpg::RpgActorState* PartyActorArg(const RpgScriptArgs& args) {
  return PartyState().FindActor(Trim(ArgStringOr(args, 0, "")));
}

// The gain message: the database's term when it has a text of its own,
// else the built-in one; shown unless a run drives frames.
void PartyShowGain(const std::string& key, const std::string& builtin, std::int32_t n, const std::string& item) {
  // This may load the database just for the term; when none loads, the built-in text is used.
  const rpg::RpgDatabase* database = PartyEnsuredDatabase();
  const std::string templ = database != nullptr ? rpg::TermOr(*database, key, builtin) : builtin;
  ShowRpgMessageScene(FormatTerm(templ, {}, {}, n, item));
}

// Six significant digits, independent of the locale: 0.1 + 0.2 gives "0.3" and 1234567 gives
// "1.23457e+06". Only Eval's log line is shortened this way; the script still receives the full
// double.
std::string PartyFormatValue(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
  // to_chars writes no terminating zero, so the end of the text must come from result.ptr.
  return std::string(buffer, result.ptr);
}

}  // namespace

// ---- gold and bag ----

bool RpgScriptHandlers::Gold(const std::string& /*fullName*/, const RpgScriptArgs& /*args*/, RpgScriptValue& out) {
  return out.SetNumber(PartyState().gold);
}

// The message needs three things: the state accepted the amount, the amount is above 0 and
// argument 1 is true. Taking gold with a negative amount therefore stays silent even with the flag
// set.
bool RpgScriptHandlers::AddGold(const std::string& /*fullName*/, const RpgScriptArgs& args, RpgScriptValue& out) {
  const std::int32_t amount = ArgIntOr(args, 0, 0);
  const bool added = PartyState().AddGold(amount);
  if (added && amount > 0 && ArgFlagOr(args, 1, false)) {
    PartyShowGain("get_gold", "{n} ゴールドを てにいれた！", amount, {});
  }
  return out.SetBool(added);
}

bool RpgScriptHandlers::ItemCount(const std::string& /*fullName*/, const RpgScriptArgs& args, RpgScriptValue& out) {
  return out.SetNumber(PartyState().ItemCount(Trim(ArgStringOr(args, 0, ""))));
}

// An id found in neither table is logged, but the line does not stop the add: the result comes
// from the state's AddItem alone. Without a database the id cannot be checked, so nothing is
// logged.
bool RpgScriptHandlers::AddItem(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  const std::string id = Trim(ArgStringOr(args, 0, ""));
  const std::int32_t count = ArgIntOr(args, 1, 1);
  const rpg::RpgDatabase* database = PartyEnsuredDatabase();
  const rpg::RpgItemDef* item = database != nullptr ? database->FindItem(id) : nullptr;
  const rpg::RpgEquipDef* equip = database != nullptr ? database->FindEquip(id) : nullptr;
  if (database != nullptr && item == nullptr && equip == nullptr) {
    ReportScriptError(fullName, "道具・装備が表にありません: " + id);
  }
  const bool added = PartyState().AddItem(id, count);
  if (added && count > 0 && ArgFlagOr(args, 2, false)) {
    // The message shows the table's name, items before equipment, and the bare id when there is no
    // entry to take a name from.
    const std::string name = item != nullptr ? item->name : equip != nullptr ? equip->name : id;
    PartyShowGain("get_item", "{item} を {n} こ 手に入れた！", count, name);
  }
  return out.SetBool(added);
}

// ---- the party order ----

bool RpgScriptHandlers::PartySize(const std::string& /*fullName*/, const RpgScriptArgs& /*args*/,
                                  RpgScriptValue& out) {
  return out.SetNumber(static_cast<double>(PartyState().party.size()));
}

bool RpgScriptHandlers::Member(const std::string& /*fullName*/, const RpgScriptArgs& args, RpgScriptValue& out) {
  // Positions count from 0. A missing argument becomes -1, which the range check below turns into
  // the empty text.
  const int position = ArgIntOr(args, 0, -1);
  const std::vector<std::string>& party = PartyState().party;
  if (position < 0 || static_cast<std::size_t>(position) >= party.size()) return out.SetString(std::string());
  return out.SetString(party[static_cast<std::size_t>(position)]);
}

bool RpgScriptHandlers::Join(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  const rpg::RpgDatabase* database = PartyEnsuredDatabase();
  if (database == nullptr) {
    ReportScriptError(fullName, "表一式がありません");
    return out.SetBool(false);
  }
  // The id is trimmed for the rule, while the log line quotes the argument as the script wrote it.
  if (!rpg::JoinParty(*database, &PartyState(), Trim(ArgStringOr(args, 0, "")))) {
    ReportScriptError(fullName, "仲間に入れられません: " + ArgStringOr(args, 0, ""));
    return out.SetBool(false);
  }
  return out.SetBool(true);
}

bool RpgScriptHandlers::Leave(const std::string& /*fullName*/, const RpgScriptArgs& args, RpgScriptValue& out) {
  // Needs no database, so a member can leave even when none loads.
  return out.SetBool(rpg::LeaveParty(&PartyState(), Trim(ArgStringOr(args, 0, ""))));
}

bool RpgScriptHandlers::Swap(const std::string& /*fullName*/, const RpgScriptArgs& args, RpgScriptValue& out) {
  std::vector<std::string>& party = PartyState().party;
  const int a = ArgIntOr(args, 0, -1), b = ArgIntOr(args, 1, -1);
  // Both positions are checked before anything moves: in a party of three, 0 and 3 give false and
  // leave the order as it was. A missing argument is -1 and fails here too. Equal positions pass
  // and change nothing.
  const auto inside = [&](int i) { return i >= 0 && static_cast<std::size_t>(i) < party.size(); };
  if (!inside(a) || !inside(b)) return out.SetBool(false);
  std::swap(party[static_cast<std::size_t>(a)], party[static_cast<std::size_t>(b)]);
  return out.SetBool(true);
}

// ---- actors ----

bool RpgScriptHandlers::Level(const std::string& /*fullName*/, const RpgScriptArgs& args, RpgScriptValue& out) {
  const rpg::RpgActorState* actor = PartyActorArg(args);
  return out.SetNumber(actor != nullptr ? actor->level : 0);
}

bool RpgScriptHandlers::Param(const std::string& /*fullName*/, const RpgScriptArgs& args, RpgScriptValue& out) {
  const rpg::RpgActorState* actor = PartyActorArg(args);
  const rpg::RpgDatabase* database = PartyEnsuredDatabase();
  if (actor == nullptr || database == nullptr) return out.SetNumber(0);
  const std::string name = AsciiToLower(Trim(ArgStringOr(args, 1, "")));
  // These four names read the actor's stored values and are tested before the database's
  // parameters, so a table parameter with the same name would be hidden by them.
  if (name == "lv") return out.SetNumber(actor->level);
  if (name == "exp") return out.SetNumber(actor->exp);
  if (name == "hp_now") return out.SetNumber(actor->hp);
  if (name == "mp_now") return out.SetNumber(actor->mp);
  const std::int32_t index = database->ParamIndex(name);
  std::vector<std::int32_t> values;
  // An unknown name has a negative index and gives 0, the same answer as for an unknown actor, so
  // a script cannot tell 0 from a misspelt name.
  if (index < 0 || !rpg::ComputeActorParams(*database, *actor, true, &values)) return out.SetNumber(0);
  const auto at = static_cast<std::size_t>(index);
  return out.SetNumber(at < values.size() ? values[at] : 0);
}

bool RpgScriptHandlers::Hp(const std::string& /*fullName*/, const RpgScriptArgs& args, RpgScriptValue& out) {
  const rpg::RpgActorState* actor = PartyActorArg(args);
  return out.SetNumber(actor != nullptr ? actor->hp : 0);
}

bool RpgScriptHandlers::SetHp(const std::string& /*fullName*/, const RpgScriptArgs& args, RpgScriptValue& out) {
  rpg::RpgActorState* actor = PartyActorArg(args);
  if (actor == nullptr) return out.SetBool(false);
  const std::int32_t value = ArgIntOr(args, 1, 0);
  const rpg::RpgDatabase* database = PartyEnsuredDatabase();
  // Clamped to 0 and the actor's maximum: with a maximum of 50, 80 becomes 50 and -5 becomes 0.
  // Without a database the maximum is unknown and only the lower bound holds.
  actor->hp = std::max(database != nullptr ? std::min(value, rpg::ActorMaxHp(*database, *actor)) : value, 0);
  // Tests the requested value, after hp has been written, so the rule sees an actor already at 0.
  // Without a database hp still drops to 0, but the state is not added.
  if (value <= 0 && database != nullptr) rpg::AddActorState(*database, actor, "dead", nullptr);
  return out.SetBool(true);
}

bool RpgScriptHandlers::GainExp(const std::string& /*fullName*/, const RpgScriptArgs& args, RpgScriptValue& out) {
  rpg::RpgActorState* actor = PartyActorArg(args);
  const rpg::RpgDatabase* database = PartyEnsuredDatabase();
  if (actor == nullptr || database == nullptr) return out.SetNumber(0);
  // The rule needs a list for the skills learnt, but the script gets only the number it returns.
  std::vector<std::string> learnt;
  return out.SetNumber(rpg::GainExp(*database, actor, ArgIntOr(args, 1, 0), &learnt));
}

bool RpgScriptHandlers::Learn(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  rpg::RpgActorState* actor = PartyActorArg(args);
  const rpg::RpgDatabase* database = PartyEnsuredDatabase();
  const std::string skill = Trim(ArgStringOr(args, 1, ""));
  // An unknown actor, a missing database and an unknown skill share one log line. The skill must
  // be in the table, so no unknown id enters the actor's list here.
  if (actor == nullptr || database == nullptr || database->FindSkill(skill) == nullptr) {
    ReportScriptError(fullName, "仲間か技が表にありません: " + ArgStringOr(args, 0, "") + " " + skill);
    return out.SetBool(false);
  }
  // Keeps the list free of duplicates; learning a known skill again still answers true.
  if (!actor->HasSkill(skill)) actor->skills.push_back(skill);
  return out.SetBool(true);
}

bool RpgScriptHandlers::Equip(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  const rpg::RpgDatabase* database = PartyEnsuredDatabase();
  if (database == nullptr) return out.SetBool(false);
  const std::string actor = Trim(ArgStringOr(args, 0, ""));
  // Only the slot is lower-cased. The actor's and the piece's ids are trimmed but keep their case.
  const std::string slot = AsciiToLower(Trim(ArgStringOr(args, 1, "")));
  const std::string piece = Trim(ArgStringOr(args, 2, ""));
  if (!rpg::ChangeEquipment(*database, &PartyState(), actor, slot, piece)) {
    ReportScriptError(fullName, "装備できません: " + ArgStringOr(args, 0, "") + " " + ArgStringOr(args, 1, "") + " " +
                                    ArgStringOr(args, 2, ""));
    return out.SetBool(false);
  }
  return out.SetBool(true);
}

bool RpgScriptHandlers::AddState(const std::string& /*fullName*/, const RpgScriptArgs& args, RpgScriptValue& out) {
  rpg::RpgActorState* actor = PartyActorArg(args);
  const rpg::RpgDatabase* database = PartyEnsuredDatabase();
  if (actor == nullptr || database == nullptr) return out.SetBool(false);
  Pcg32 random;
  // The seed depends on the step count alone, so repeated calls without a step in between draw the
  // same numbers. At 0 steps the seed is 7, at 2 steps 2 * 2654435761 + 7 = 5308871529; the 64-bit
  // product keeps the bits above 32.
  random.Seed(static_cast<std::uint64_t>(PartyState().steps) * 0x9E3779B1ULL + 7u);
  return out.SetBool(rpg::AddActorState(*database, actor, Trim(ArgStringOr(args, 1, "")), &random));
}

bool RpgScriptHandlers::RecoverAll(const std::string& /*fullName*/, const RpgScriptArgs& args, RpgScriptValue& out) {
  const rpg::RpgDatabase* database = PartyEnsuredDatabase();
  if (database == nullptr) return out.SetBool(false);
  const std::string id = Trim(ArgStringOr(args, 0, ""));
  for (rpg::RpgActorState& actor : PartyState().actors) {
    // An empty id recovers every actor the state holds, not just those in the party order. An id
    // that matches nobody changes nothing, and the answer is still true.
    if (id.empty() || actor.id == id) rpg::RecoverActor(*database, &actor);
  }
  return out.SetBool(true);
}

bool RpgScriptHandlers::Rename(const std::string& /*fullName*/, const RpgScriptArgs& args, RpgScriptValue& out) {
  rpg::RpgActorState* actor = PartyActorArg(args);
  if (actor == nullptr) return out.SetBool(false);
  // The new name is stored as given, without trimming; a missing argument makes it empty. The id
  // stays the same, so later lookups still find the actor.
  actor->name = ArgStringOr(args, 1, "");
  return out.SetBool(true);
}

// ---- where the field starts and the inn ----

bool RpgScriptHandlers::FieldMap(const std::string& /*fullName*/, const RpgScriptArgs& /*args*/, RpgScriptValue& out) {
  const rpg::RpgState& state = PartyState();
  // A map set in the state wins over the database's start_map. With neither, the answer is the
  // empty text.
  if (!state.mapName.empty()) return out.SetString(state.mapName);
  const rpg::RpgDatabase* database = PartyLoadedDatabase();
  return out.SetString(database != nullptr ? database->SystemValue("start_map", "") : std::string());
}

bool RpgScriptHandlers::FieldEntry(const std::string& /*fullName*/, const RpgScriptArgs& /*args*/,
                                   RpgScriptValue& out) {
  const rpg::RpgState& state = PartyState();
  // Tests mapName, not entryName, so map and entry come from the same source. With a map set and
  // an empty entry the answer is the empty text, not the start_entry of another map.
  if (!state.mapName.empty()) return out.SetString(state.entryName);
  const rpg::RpgDatabase* database = PartyLoadedDatabase();
  return out.SetString(database != nullptr ? database->SystemValue("start_entry", "") : std::string());
}

bool RpgScriptHandlers::SetInn(const std::string& /*fullName*/, const RpgScriptArgs& args, RpgScriptValue& out) {
  rpg::RpgState& state = PartyState();
  // Neither name is checked against anything, and a call without arguments empties both.
  state.innMap = Trim(ArgStringOr(args, 0, ""));
  state.innEntry = Trim(ArgStringOr(args, 1, ""));
  return out.SetBool(true);
}

// ---- formulas ----

bool RpgScriptHandlers::Eval(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  const std::string text = ArgStringOr(args, 0, "");
  Game2DRpgHost* host = ScriptRpgHost();
  double value = 0.0;
  std::string error;
  // Nothing is loaded here. A database that is already loaded selects the RPG dialect; otherwise
  // the text is read as a plain game state number.
  if (host != nullptr && host->database.loaded) {
    rpg::RpgDatabase& database = host->database;
    rpg::RpgFormula formula;
    if (!formula.Compile(text, &database.formula_names, &error, static_cast<int>(rpg::FormulaDialect::Rpg))) {
      ReportScriptError(fullName, "式を読めません: " + LogExcerpt(text) + " " + error);
      return out.SetNumber(0);
    }
    rpg::RpgFormulaSimpleHost formulas;
    // Must be the table the formula was compiled against, so that names mean the same when it is
    // evaluated.
    formulas.table = &database.formula_names;
    // Lets a formula use the database's other formulas by name; an unknown name gives null. The
    // lambda holds the database by reference and lives only for this call.
    formulas.formulaResolver = [&database](const std::string& name) -> const rpg::RpgFormula* {
      const rpg::RpgFormulaDef* def = database.FindFormula(name);
      return def != nullptr ? &def->formula : nullptr;
    };
    value = formula.Evaluate(&formulas, 0, false);
  } else {
    double result = 0.0;
    if (!EvaluateGameStateNumber(text, &result, &error)) {
      ReportScriptError(fullName, "式を読めません: " + LogExcerpt(text) + " " + error);
      return out.SetNumber(0);
    }
    // This path gives a whole number, while the RPG dialect above keeps fractions.
    value = RpgScriptValue::Number(result).ToInt(0);
  }
  // Reached on success: the value goes out through the same logger, so a text of 2+3 ends its line
  // with "2+3 = 5".
  ReportScriptError(fullName, LogExcerpt(text) + " = " + PartyFormatValue(value));
  return out.SetNumber(value);
}

}  // namespace torvex::game2d
