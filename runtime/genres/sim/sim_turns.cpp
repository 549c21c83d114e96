// The sim's turn rules: the turn end with its bombs, weekly heart and
// sickness; conditions, contacts, the phone and the ending; the scenes a
// turn plays; effect lists and the named assignments of scripts. Every
// value is read from and written to the scenario variables.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/text.h"
#include "runtime/genres/sim/sim_rules.h"

namespace torvex::sim {

namespace {

// Sums are made in 64 bits and limited before they are written, so no
// addition of two 32-bit values overflows.
std::int32_t SimTurnClamp(std::int64_t value, std::int64_t lo, std::int64_t hi) {
  // std::clamp needs lo <= hi, which is why callers pass a limit as max(0, limit).
  return static_cast<std::int32_t>(std::clamp(value, lo, hi));
}

std::int32_t SimTurnSaturate(std::int64_t value) {
  return SimTurnClamp(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}

bool SimTurnIsMet(const SimVars& vars, const SimCharacter& character) {
  return GetVarOr(vars, "sim_met_" + character.id, 0) != 0;
}

int SimTurnIndexOf(const SimData& data, const SimCharacter& character) {
  return static_cast<int>(&character - data.characters.data()) + 1;
}

// The value an assignment or effect leads to: `amount` itself for '=', the
// current value minus or plus it otherwise.
std::int64_t SimTurnApplyOp(char op, std::int64_t old_value, std::int64_t amount) {
  if (op == '=') return amount;
  return op == '-' ? old_value - amount : old_value + amount;
}

constexpr std::int64_t kSimSickMax = 1000;

}  // namespace

// The result stays between 0 and the character's max: 95 plus 10 with a max of 100 gives 100. A
// negative max counts as 0.
void SimRules::AddAffection(SimVars& vars, const SimCharacter& character, std::int64_t delta) const {
  const std::string name = "sim_aff_" + character.id;
  vars.Set(name, SimTurnClamp(GetVarOr(vars, name, 0) + delta, 0, std::max(0, character.max)));
}

void SimRules::AddHeart(SimVars& vars, const SimCharacter& character, std::int64_t delta) const {
  const std::string name = "sim_heart_" + character.id;
  vars.Set(name, SimTurnClamp(GetVarOr(vars, name, 0) + delta, 0, std::max(0, character.heart_max)));
}

// A contact restarts the count of neglected weeks and puts out a lit bomb. sim_bombwk_ is left as
// it is, since AdvanceTurn reads it only while a bomb is lit.
void SimRules::TouchContact(SimVars& vars, const SimCharacter& character) const {
  vars.Set("sim_last_" + character.id, SimCurrentTurn(vars));
  vars.Set("sim_bomb_" + character.id, 0);
}

// Closes the current turn and returns true when it was the last one. sim_week is raised at the
// very end, so everything before works with, and logs, the turn that is ending.
bool SimRules::AdvanceTurn(SimVars& vars) const {
  const int week = SimCurrentTurn(vars);
  // Bombs, weekly heart and sickness move only at a tick boundary; other turns just write the log
  // line and advance.
  const bool boundary = IsTickBoundary(week);
  const std::int64_t tick = TickNumber(week);
  if (boundary) {
    for (const SimCharacter& character : data.characters) {
      if (character.bomb_weeks <= 0 || !SimTurnIsMet(vars, character)) continue;
      const bool lit = GetVarOr(vars, "sim_bomb_" + character.id, 0) != 0;
      // Below bomb_min a character holds no bomb: a lit one goes out and none is lit. An explosion
      // earlier in this loop has already lowered the affection read here, so the order of the
      // characters matters.
      if (GetVarOr(vars, "sim_aff_" + character.id, 0) < character.bomb_min) {
        if (lit) vars.Set("sim_bomb_" + character.id, 0);
        continue;
      }
      if (lit) {
        // Both sides are ticks, converted from the stored turn. Lit at tick 10 with bomb_explode
        // 2, the bomb waits at tick 11 and goes off at tick 12.
        if (tick - TickNumber(GetVarOr(vars, "sim_bombwk_" + character.id, 0)) < character.bomb_explode) continue;
        // The damage hits every met character, the owner of the bomb included. Widening before the
        // minus keeps the smallest 32-bit value from overflowing.
        for (const SimCharacter& other : data.characters) {
          if (SimTurnIsMet(vars, other)) AddAffection(vars, other, -static_cast<std::int64_t>(character.bomb_damage));
        }
        vars.Set("sim_bomb_" + character.id, 0);
        // Without this the old contact turn could light a new bomb at the next boundary.
        vars.Set("sim_last_" + character.id, week);
        const int index = SimTurnIndexOf(data, character);
        // NextScene clears sim_pending_boom, while sim_boom_char stays and still tells whose bomb
        // it was. With several explosions in one turn the last one is kept.
        vars.Set("sim_pending_boom", index);
        vars.Set("sim_boom_char", index);
        log.Print(FormatSimText("[Sim] 第 %s: %s の爆弾が爆発した\n", TurnLabel(week).c_str(), character.id.c_str()));
      } else if (tick - TickNumber(GetVarOr(vars, "sim_last_" + character.id, 0)) >= character.bomb_weeks) {
        vars.Set("sim_bomb_" + character.id, 1);
        vars.Set("sim_bombwk_" + character.id, week);
        log.Print(FormatSimText("[Sim] 第 %s: %s の爆弾に火がついた\n", TurnLabel(week).c_str(), character.id.c_str()));
      }
    }
    // A second loop, so that the formulas see the affections after all explosions of this turn. A
    // formula that fails is logged and leaves the heart alone.
    for (const SimCharacter& character : data.characters) {
      if (!character.has_heart || character.heart_weekly.empty() || !SimTurnIsMet(vars, character)) continue;
      int change = 0;
      std::string error;
      if (!Evaluate(vars, character.heart_weekly, &change, &error, false)) {
        log.Print(FormatSimText("[Sim] heart_weekly を読めません（%s）: %s — %s\n", character.id.c_str(),
                                character.heart_weekly.c_str(), error.c_str()));
        continue;
      }
      if (change != 0) AddHeart(vars, character, change);
    }
    const int sick = GetVarOr(vars, "sim_sick", 0);
    if (sick > 0) vars.Set("sim_sick", sick - 1);
  }

  std::string line = "[Sim] 第 " + TurnLabel(week) + "おわり:";
  for (const SimStat& stat : data.stats) {
    line += " " + stat.id + "=" + std::to_string(GetVarOr(vars, "sim_st_" + stat.id, 0));
  }
  for (const SimCharacter& character : data.characters) {
    if (!SimTurnIsMet(vars, character)) continue;
    line += " aff." + character.id + "=" + std::to_string(GetVarOr(vars, "sim_aff_" + character.id, 0));
    if (character.has_heart) line += "/h" + std::to_string(GetVarOr(vars, "sim_heart_" + character.id, 0));
    if (GetVarOr(vars, "sim_bomb_" + character.id, 0) != 0) line += "(爆弾)";
  }
  if (GetVarOr(vars, "sim_sick", 0) > 0) line += " 寝込み";
  log.Print(FormatSimText("%s\n", line.c_str()));

  // Compared in 64 bits, so the end is still found when the stored turn is saturated. With 156
  // weeks, closing turn 156 stores 157 and finishes.
  const std::int64_t next = static_cast<std::int64_t>(week) + 1;
  vars.Set("sim_week", SimTurnSaturate(next));
  if (next <= data.weeks) return false;
  vars.Set("sim_finished", 1);
  return true;
}

// Only a blank text gives the fallback; an unreadable one is false even where the fallback is
// true. A nonzero value, negative ones too, counts as true.
bool SimRules::EvalCondition(const SimVars& vars, const std::string& text, bool fallback) const {
  if (TrimBlanksWide(text).empty()) return fallback;
  int value = 0;
  std::string error;
  if (Evaluate(vars, text, &value, &error, false)) return value != 0;
  log.Print(FormatSimText("[Sim] 条件式を読めません（偽として扱う）: %s — %s\n", text.c_str(), error.c_str()));
  return false;
}

bool SimRules::IsCommandAvailable(const SimVars& vars, const SimCommand& command) const {
  if (GetVarOr(vars, "sim_sick", 0) >= 1 && !command.sick_ok) return false;
  return EvalCondition(vars, command.when, true);
}

bool SimRules::Contact(SimVars& vars, const std::string& id, std::string* error) const {
  const SimCharacter* character = data.LookupCharacter(id);
  if (character == nullptr) {
    *error = "人物がいません: " + id;
    return false;
  }
  if (!SimTurnIsMet(vars, *character)) {
    *error = "まだ出会っていません: " + id;
    return false;
  }
  TouchContact(vars, *character);
  return true;
}

bool SimRules::CanPhone(const SimVars& vars) const {
  if (!data.phone_enabled) return false;
  if (GetVarOr(vars, "sim_sick", 0) >= 1) return false;
  if (GetVarOr(vars, "sim_phone_week", 0) == SimCurrentTurn(vars)) return false;
  const bool anyone_met = std::any_of(data.characters.begin(), data.characters.end(),
                                      [&](const SimCharacter& character) { return SimTurnIsMet(vars, character); });
  return anyone_met && EvalCondition(vars, data.phone_when, true);
}

// Takes the first ending in data order whose condition holds; one without a condition holds
// always, so entries behind it are never reached.
std::string SimRules::ChooseEnding(SimVars& vars) const {
  for (std::size_t i = 0; i < data.endings.size(); ++i) {
    const SimEnding& ending = data.endings[i];
    if (!EvalCondition(vars, ending.when, true)) continue;
    vars.Set("sim_ending", static_cast<std::int32_t>(i + 1));
    log.Print(FormatSimText("[Sim] 結末: %s\n", ending.id.c_str()));
    // The label can be empty; sim_ending, 1-based with 0 for none, tells that apart from no ending
    // at all.
    return ending.label;
  }
  vars.Set("sim_ending", 0);
  return std::string();
}

bool SimRules::Meet(SimVars& vars, const std::string& id, std::string* error) const {
  const SimCharacter* character = data.LookupCharacter(id);
  if (character == nullptr) {
    *error = "人物がいません: " + id;
    return false;
  }
  // Success without a change: a second meeting must not reset affection, heart or contact.
  if (SimTurnIsMet(vars, *character)) return true;
  vars.Set("sim_met_" + id, 1);
  vars.Set("sim_aff_" + id, SimTurnClamp(character->affection, 0, std::max(0, character->max)));
  vars.Set("sim_heart_" + id, SimTurnClamp(character->heart, 0, std::max(0, character->heart_max)));
  // The neglect count starts at the meeting; left unset, it would read as 0 and could light a bomb
  // early.
  vars.Set("sim_last_" + id, SimCurrentTurn(vars));
  vars.Set("sim_meet_char", SimTurnIndexOf(data, *character));
  return true;
}

// Returns at most one label per call and goes through the sources in a fixed order: command, date,
// phone, explosion, new meeting, walk, events. Each one is marked as used before its label is
// returned, so a further call in the same turn moves on to the next.
std::string SimRules::NextScene(SimVars& vars) const {
  const int week = SimCurrentTurn(vars);
  const int commands = static_cast<int>(data.commands.size());
  const int characters = static_cast<int>(data.characters.size());

  // A 1-based command number. It is cleared first, so one beyond the list or without a label is
  // dropped and the search goes on.
  if (const int pending = GetVarOr(vars, "sim_pending_cmd", 0); pending >= 1) {
    vars.Set("sim_pending_cmd", 0);
    if (pending <= commands && !data.commands[pending - 1].label.empty()) return data.commands[pending - 1].label;
  }
  if (GetVarOr(vars, "sim_pending_date", 0) != 0) {
    vars.Set("sim_pending_date", 0);
    const int partner = GetVarOr(vars, "sim_date_char", 0);
    if (partner >= 1 && partner <= characters && !data.characters[partner - 1].date.empty()) {
      return data.characters[partner - 1].date;
    }
    return data.date_label;
  }
  if (const int called = GetVarOr(vars, "sim_pending_phone", 0); called > 0) {
    vars.Set("sim_pending_phone", 0);
    if (called <= characters) {
      const std::string& own = data.characters[called - 1].phone;
      const std::string& label = own.empty() ? data.phone_label : own;
      if (!label.empty()) return label;
    }
  }
  if (GetVarOr(vars, "sim_pending_boom", 0) > 0) {
    vars.Set("sim_pending_boom", 0);
    if (!data.bomb_label.empty()) return data.bomb_label;
  }

  for (const SimCharacter& character : data.characters) {
    // The fallback is false: a character without an appear condition is not met here, only through
    // another call of Meet, such as the one in SetValue.
    if (SimTurnIsMet(vars, character) || !EvalCondition(vars, character.appear, false)) continue;
    std::string unused;
    Meet(vars, character.id, &unused);
    vars.Set("sim_meet_char", SimTurnIndexOf(data, character));
    log.Print(FormatSimText("[Sim] 第 %s: %s と出会った\n", TurnLabel(week).c_str(), character.id.c_str()));
    // Without a meet label the meeting still counts and the loop goes on, so one call can bring
    // several.
    if (!character.meet.empty()) return character.meet;
  }

  if (GetVarOr(vars, "sim_walk_checked", 0) != week) {
    // Marked before the rolls, so a second call in this turn does not roll again. A sick turn uses
    // up the check as well.
    vars.Set("sim_walk_checked", week);
    if (GetVarOr(vars, "sim_sick", 0) == 0) {
      for (const SimCharacter& character : data.characters) {
        if (character.walk.empty() || character.walk_chance <= 0 || !SimTurnIsMet(vars, character) ||
            !EvalCondition(vars, character.walk_when, true)) {
          continue;
        }
        // A walk_chance of 30 passes for 1 to 30. Characters roll one after another in data order
        // and the first success ends the round, so later ones get no roll.
        if (random.NextInt(1, 100) > character.walk_chance) continue;
        vars.Set("sim_walk_char", SimTurnIndexOf(data, character));
        TouchContact(vars, character);
        log.Print(FormatSimText("[Sim] 第 %s: %s と下校\n", TurnLabel(week).c_str(), character.id.c_str()));
        return character.walk;
      }
    }
  }

  const int month = CalendarValue(week, "month");
  const int week_of_month = CalendarValue(week, "weekofmonth");
  // Events bound to weeks or dates are tried first, so within a call a free event cannot take
  // their place.
  for (const bool scheduled_pass : {true, false}) {
    for (const SimEvent& event : data.events) {
      const bool scheduled = !event.weeks.empty() || !event.dates.empty();
      if (scheduled != scheduled_pass) continue;
      if (scheduled) {
        const bool on_week = std::find(event.weeks.begin(), event.weeks.end(), week) != event.weeks.end();
        const bool on_date = std::any_of(event.dates.begin(), event.dates.end(), [&](const SimMonthWeek& date) {
          return date.month == month && date.week == week_of_month;
        });
        if (!on_week && !on_date) continue;
      }
      if (event.once && GetVarOr(vars, "sim_ev_" + event.id, 0) > 0) continue;
      // Stops a repeatable event from coming back on the next call in the same turn.
      if (GetVarOr(vars, "sim_evwk_" + event.id, 0) == week) continue;
      if (!EvalCondition(vars, event.when, true)) continue;
      // A chance of 100 or more draws no number, so it leaves the random sequence as it was.
      if (event.chance < 100 && random.NextInt(1, 100) > event.chance) continue;
      vars.Set("sim_ev_" + event.id, SimTurnSaturate(static_cast<std::int64_t>(GetVarOr(vars, "sim_ev_" + event.id, 0)) + 1));
      vars.Set("sim_evwk_" + event.id, week);
      log.Print(FormatSimText("[Sim] 第 %s: 行事 %s\n", TurnLabel(week).c_str(), event.id.c_str()));
      // An event without a label is counted and logged, then the search goes on for one that has a
      // scene.
      if (!event.label.empty()) return event.label;
    }
  }
  return std::string();
}

void SimRules::ApplyEffects(SimVars& vars, const std::vector<SimEffect>& effects) const {
  for (const SimEffect& effect : effects) {
    const std::int64_t amount = RandomInt(effect.lo, effect.hi);
    const std::string& target = effect.target;
    if (target.starts_with("var.")) {
      const std::string name = target.substr(4);
      vars.Set(name, SimTurnSaturate(SimTurnApplyOp(effect.op, GetVarOr(vars, name, 0), amount)));
      continue;
    }
    const bool affection = target.starts_with("aff.");
    if (affection || target.starts_with("heart.")) {
      const std::string id = target.substr(affection ? 4 : 6);
      const SimCharacter* character = data.LookupCharacter(id);
      if (character == nullptr || !SimTurnIsMet(vars, *character)) continue;
      const std::int64_t old_value = GetVarOr(vars, (affection ? "sim_aff_" : "sim_heart_") + id, 0);
      // AddAffection and AddHeart take a change, so '=' is turned into one: from 30, '=' 50
      // becomes +20.
      const std::int64_t delta = SimTurnApplyOp(effect.op, old_value, amount) - old_value;
      if (affection) {
        AddAffection(vars, *character, delta);
      } else {
        AddHeart(vars, *character, delta);
      }
      continue;
    }
    const SimStat* stat = data.LookupStat(target);
    if (stat == nullptr) continue;
    const std::int64_t old_value = GetVarOr(vars, "sim_st_" + target, 0);
    const std::int64_t wanted = SimTurnApplyOp(effect.op, old_value, amount);
    // With min above max this order gives min, where std::clamp would be undefined.
    const std::int32_t written = static_cast<std::int32_t>(std::max<std::int64_t>(std::min<std::int64_t>(wanted, stat->max), stat->min));
    vars.Set("sim_st_" + target, written);
    const std::string result = "sim_res_" + target;
    // Sums the change that really took place: a stat at 95 with max 100 and an effect of +10 adds
    // 5.
    vars.Set(result, SimTurnSaturate(GetVarOr(vars, result, 0) + (written - old_value)));
  }
}

bool SimRules::SetValue(SimVars& vars, const std::string& name, std::int32_t value, bool add,
                        std::string* error) const {
  // The new value of a variable: v itself, or its current value plus v.
  const auto wanted = [&](const std::string& variable) -> std::int64_t {
    return add ? static_cast<std::int64_t>(GetVarOr(vars, variable, 0)) + value : value;
  };
  const std::int64_t past_last = static_cast<std::int64_t>(data.weeks) + 1;
  if (name == "week") {
    vars.Set("sim_week", SimTurnClamp(wanted("sim_week"), 1, std::max<std::int64_t>(1, past_last)));
    return true;
  }
  if (name == "sick") {
    vars.Set("sim_sick", SimTurnClamp(wanted("sim_sick"), 0, kSimSickMax));
    return true;
  }
  // A name without a dot and one starting with "st." both mean a stat and are handled at the end.
  const std::size_t dot = name.find('.');
  std::string stat_id;
  if (dot == std::string::npos) {
    stat_id = name;
  } else if (name.starts_with("st.")) {
    stat_id = name.substr(3);
  } else {
    const std::string prefix = name.substr(0, dot);
    const std::string rest = name.substr(dot + 1);
    if (prefix == "var") {
      vars.Set(rest, SimTurnSaturate(wanted(rest)));
      return true;
    }
    if (prefix == "ev") {
      vars.Set("sim_ev_" + rest, SimTurnClamp(wanted("sim_ev_" + rest), 0, kSimCountMax));
      return true;
    }
    const SimCharacter* character = data.LookupCharacter(rest);
    if (character == nullptr) {
      *error = "人物がいません: " + rest;
      return false;
    }
    const bool met = SimTurnIsMet(vars, *character);
    if (prefix == "aff" || prefix == "heart") {
      const std::string variable = (prefix == "aff" ? "sim_aff_" : "sim_heart_") + rest;
      const std::int32_t limit = prefix == "aff" ? character->max : character->heart_max;
      // For an unmet character nothing is written, yet the call succeeds; Meet would overwrite the
      // value with the starting one anyway.
      if (met) vars.Set(variable, SimTurnClamp(wanted(variable), 0, std::max(0, limit)));
      return true;
    }
    if (prefix == "met") {
      const std::int64_t n = wanted("sim_met_" + rest);
      // Writing 1 over 1 keeps a met character's values, and 0 or less clears only the flag. An
      // unmet one goes through Meet to get the starting values.
      if (n <= 0 || met) {
        vars.Set("sim_met_" + rest, n > 0 ? 1 : 0);
      } else {
        Meet(vars, rest, error);
      }
      return true;
    }
    if (prefix == "bomb") {
      vars.Set("sim_bomb_" + rest, wanted("sim_bomb_" + rest) > 0 ? 1 : 0);
      return true;
    }
    if (prefix == "dates") {
      vars.Set("sim_dates_" + rest, SimTurnClamp(wanted("sim_dates_" + rest), 0, kSimCountMax));
      return true;
    }
    if (prefix == "last") {
      vars.Set("sim_last_" + rest, SimTurnClamp(wanted("sim_last_" + rest), 0, std::max<std::int64_t>(0, past_last)));
      return true;
    }
    *error = "書き換えられない名前です: " + name;
    return false;
  }
  const SimStat* stat = data.LookupStat(stat_id);
  if (stat == nullptr) {
    *error = "能力がありません: " + stat_id;
    return false;
  }
  const std::string variable = "sim_st_" + stat_id;
  // Unlike ApplyEffects, this leaves sim_res_ alone, so an assignment is not added to the recorded
  // changes.
  vars.Set(variable, static_cast<std::int32_t>(
                         std::max<std::int64_t>(std::min<std::int64_t>(wanted(variable), stat->max), stat->min)));
  return true;
}

}  // namespace torvex::sim
