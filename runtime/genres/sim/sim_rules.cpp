/*
 * Derives day, period, weekday, month, year and tick from a turn number by arithmetic on the
 * definition alone, and writes the start values of the sim variables. DayNumber folds the periods
 * of a day into one day; CalendarValue builds the other date parts on it, and the tick, label and
 * date text functions use these two. Nothing is cached, so calendar calls may come in any order
 * and for any turn. Intermediate values are 64-bit and wrapped to 32 bits at the end.
 */
#include "runtime/genres/sim/sim_rules.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace torvex::sim {

namespace {

// Turn and day numbers of 1 and below count as the first.
std::int64_t SimZeroBased(std::int64_t n) { return n >= 2 ? n - 1 : 0; }

int SimPeriodCount(const SimData& data) { return static_cast<int>(data.periods.size()); }

// The 64-bit results of the calendar wrapped to 32 bits, as the sim's integers are.
int SimWrap32(std::int64_t value) { return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value))); }

// Without periods a turn is itself a day, so labels and remaining counts then take the plain turn
// path.
bool SimIsDayCalendar(const SimData& data) {
  return data.calendar_extended && data.unit == "day" && SimPeriodCount(data) > 0;
}

}  // namespace

bool SimVarMap::Get(const std::string& name, std::int32_t* value) const {
  // A find rather than operator[], which would create the missing name.
  const auto found = values.find(name);
  if (found == values.end()) return false;
  *value = found->second;
  return true;
}

void SimVarMap::EraseIf(const std::function<bool(const std::string&)>& doomed) {
  std::erase_if(values, [&](const auto& entry) { return doomed(entry.first); });
}

// A stored 0 counts as present; the fallback is for absent names only.
int GetVarOr(const SimVars& vars, const std::string& name, int fallback) {
  std::int32_t value = 0;
  return vars.Get(name, &value) ? value : fallback;
}

int SimCurrentTurn(const SimVars& vars) { return GetVarOr(vars, "sim_week", 1); }

std::string FormatSimText(const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (written < 0) return std::string();
  // vsnprintf returns the length the full text would need, not what it wrote. For 3000 bytes the
  // buffer holds 2047 and the terminator, hence the minimum.
  return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(written), sizeof buffer - 1));
}

void ReplaceAllText(std::string* text, std::string_view key, std::string_view replacement) {
  // An empty key matches everywhere, and the loop below would never end.
  if (key.empty()) return;
  std::size_t at = text->find(key);
  while (at != std::string::npos) {
    text->replace(at, key.size(), replacement);
    // Continuing behind the insertion keeps a replacement that contains the key from being
    // replaced again, as with "a" to "aa".
    at = text->find(key, at + replacement.size());
  }
}

void ReplaceAllNumber(std::string* text, std::string_view key, int number) {
  ReplaceAllText(text, key, std::to_string(number));
}

void SimRules::ResetState(SimVars& vars) const {
  // Comes first so that names belonging to another definition's stats or characters do not survive
  // the reset.
  vars.EraseIf([](const std::string& name) { return name.starts_with("sim_"); });
  vars.Set("sim_week", 1);
  vars.Set("sim_sick", 0);
  vars.Set("sim_lastcmd", 0);
  vars.Set("sim_finished", 0);
  for (const SimStat& stat : data.stats) {
    vars.Set("sim_st_" + stat.id, stat.init);
    vars.Set("sim_res_" + stat.id, 0);
  }
  for (const SimCharacter& character : data.characters) {
    for (const char* prefix : {"sim_aff_", "sim_heart_", "sim_met_", "sim_last_", "sim_bomb_", "sim_dates_"}) {
      vars.Set(prefix + character.id, 0);
    }
  }
  for (const SimEvent& event : data.events) vars.Set("sim_ev_" + event.id, 0);
}

// A fixed or inverted range takes no draw, so it does not advance the random source.
int SimRules::RandomInt(int lo, int hi) const { return lo >= hi ? lo : random.NextInt(lo, hi); }

// With 3 periods, turns 1 to 3 are day 1 and turn 4 is day 2 (3 / 3 + 1). Without periods or the
// extended calendar the turn is returned as it is.
int SimRules::DayNumber(int turn) const {
  const int periods = SimPeriodCount(data);
  return data.calendar_extended && periods > 0 ? SimWrap32(SimZeroBased(turn) / periods + 1) : turn;
}

// The calendar works in 64 bits, so no turn number a variable may hold
// overflows on the way.
int SimRules::CalendarValue(int turn, std::string_view name) const {
  // At least 1, since both are divisors below.
  const std::int64_t per_month = std::max(1, data.weeks_per_month);
  const std::int64_t per_year = std::max(1, data.months_per_year);
  const std::int64_t t0 = SimZeroBased(turn);
  const std::int64_t d = DayNumber(turn);
  const std::int64_t d0 = SimZeroBased(d);
  const std::int64_t m0 = d0 / per_month;
  std::int64_t value = 0;
  if (name == "month") {
    // With start month 4, 4 weeks a month and 12 months a year, turn 37 in the plain calendar has
    // m0 = 9, so the month is 12 % 12 + 1 = 1 and the year is one past start_year.
    value = (data.start_month + m0 - 1) % per_year + 1;
  } else if (name == "year") {
    value = (data.start_month + m0 - 1) / per_year + data.start_year;
  } else if (name == "grade") {
    // Counted from the first turn, not from month 1: in the example above m0 = 9 still gives the
    // starting grade.
    value = m0 / per_year + data.start_grade;
  } else if (name == "weekofmonth") {
    value = d0 % per_month + 1;
  } else if (data.calendar_extended && name == "day") {
    value = d;
  } else if (data.calendar_extended && name == "period") {
    const int periods = SimPeriodCount(data);
    value = periods > 0 ? t0 % periods + 1 : 1;
  } else if (data.calendar_extended && name == "weekday") {
    // Start weekday 3 in a 7-day week puts day 6 on 7 % 7 + 1 = 1.
    value = data.days_per_week > 0 ? (data.start_weekday + d0 - 1) % data.days_per_week + 1 : 0;
  }
  return SimWrap32(value);
}

int SimRules::TickNumber(int turn) const {
  if (!data.calendar_extended) return turn;
  if (data.tick == "day") return SimPeriodCount(data) > 0 ? DayNumber(turn) : turn;
  if (data.tick == "week" && data.days_per_week > 0) {
    const std::int64_t d0 = SimZeroBased(DayNumber(turn));
    // Weeks change at weekday 1, not every 7 days from the start: with start weekday 3, days 1 to
    // 5 are week 1 and day 6 begins week 2.
    return SimWrap32((data.start_weekday + d0 - 1) / data.days_per_week + 1);
  }
  return turn;
}

bool SimRules::IsTickBoundary(int turn) const {
  // Any other tick setting makes each turn a tick of its own.
  if (!data.calendar_extended || (data.tick != "day" && data.tick != "week")) return true;
  const int periods = SimPeriodCount(data);
  // Without periods each turn closes its day.
  const bool last_period = periods == 0 || CalendarValue(turn, "period") == periods;
  if (data.tick == "day") return last_period;
  return last_period && data.days_per_week > 0 && CalendarValue(turn, "weekday") == data.days_per_week;
}

std::string SimRules::UnitName() const {
  if (data.calendar_extended && data.unit == "day") return "日";
  if (data.calendar_extended && data.unit == "turn") return "ターン";
  return "週";
}

int SimRules::RemainingUnits(int turn) const {
  if (SimIsDayCalendar(data)) {
    const std::int64_t periods = SimPeriodCount(data);
    // Here weeks counts turns, not days. With 3 periods and 30 turns, turn 5 gives 29 / 3 - 4 / 3
    // + 1 = 9 days, today included.
    const std::int64_t c = SimZeroBased(data.weeks) / periods - SimZeroBased(turn) / periods;
    return c >= 0 ? SimWrap32(c + 1) : 0;
  }
  const std::int64_t left = static_cast<std::int64_t>(data.weeks) - turn + 1;
  return left >= 1 ? SimWrap32(left) : 0;
}

std::string SimRules::TurnLabel(int turn) const {
  if (SimIsDayCalendar(data)) {
    const int period = CalendarValue(turn, "period");
    // SimIsDayCalendar ensures at least one period, so this is 1 or more and the index below stays
    // in range.
    return std::to_string(DayNumber(turn)) + " " + UnitName() + "（" + data.periods[period - 1] + "）";
  }
  return std::to_string(turn) + " " + UnitName();
}

std::string SimRules::FormatDate(int turn) const {
  std::string text = data.date_format;
  ReplaceAllNumber(&text, "{year}", CalendarValue(turn, "year"));
  ReplaceAllNumber(&text, "{grade}", CalendarValue(turn, "grade"));
  ReplaceAllNumber(&text, "{month}", CalendarValue(turn, "month"));
  // The week within the month; the running number is {turn}.
  ReplaceAllNumber(&text, "{week}", CalendarValue(turn, "weekofmonth"));
  ReplaceAllNumber(&text, "{turn}", turn);
  ReplaceAllNumber(&text, "{turns}", data.weeks);
  // In the plain calendar the placeholders below stay in the text unreplaced.
  if (!data.calendar_extended) return text;
  ReplaceAllNumber(&text, "{day}", CalendarValue(turn, "day"));
  const int period = CalendarValue(turn, "period");
  ReplaceAllNumber(&text, "{period}", period);
  ReplaceAllText(&text, "{period_name}",
                 period >= 1 && period <= SimPeriodCount(data) ? data.periods[period - 1] : std::string());
  // 0 when the definition has no days per week; the name is then empty.
  const int weekday = CalendarValue(turn, "weekday");
  ReplaceAllNumber(&text, "{weekday}", weekday);
  ReplaceAllText(&text, "{weekday_name}",
                 weekday >= 1 && weekday <= static_cast<int>(data.weekday_names.size())
                     ? data.weekday_names[weekday - 1]
                     : std::string());
  ReplaceAllText(&text, "{unit}", UnitName());
  return text;
}

}  // namespace torvex::sim
