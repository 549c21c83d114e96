/*
 * Answers named sim values from the definition in SimData and from the integers a SimStateMap
 * holds. ReadSimValue picks the source by the form of the name and hands calendar names to
 * SimCalendarValue with the current turn. With the extended calendar and a period list, a turn is
 * one period of a day, so turns are reduced to days before months, weekdays or ticks are worked
 * out; otherwise the turn itself is the calendar step. The state is only read here.
 */
#include "runtime/genres/sim_values_context.h"

#include <algorithm>

#include "runtime/genres/sim/sim_data.h"

namespace torvex::sim {

namespace {

// Turn numbers of 1 and below count as the first.
int SimZeroBased(int n) { return n >= 2 ? n - 1 : 0; }

int SimPeriodCount(const SimData& game) { return static_cast<int>(game.periods.size()); }

// With 3 periods, turns 1 to 3 are day 1 and turn 4 is day (4 - 1) / 3 + 1 = 2.
int SimDayNumber(const SimData& game, int turn) {
  const int periods = SimPeriodCount(game);
  return game.calendar_extended && periods > 0 ? SimZeroBased(turn) / periods + 1 : turn;
}

// A state without sim_week counts as being on the first turn.
int SimCurrentTurn(const SimStateMap& state) { return state.GetInt("sim_week", 1); }

}  // namespace

int SimStateMap::GetInt(const std::string& key, int fallback) const {
  const auto found = values.find(key);
  return found == values.end() ? fallback : found->second;
}

int SimValueContext::RandomRange(int lo, int hi) const {
  // A one-value or reversed range, or a missing generator, answers lo without making a draw.
  if (lo >= hi || random == nullptr) return lo;
  return random->Range(lo, hi);
}

// The calendar works in 64 bits, so no turn number a state may hold
// overflows; the answers wrap to 32 bits as the sim's integers do.
int SimCalendarValue(const SimData& game, int turn, std::string_view name) {
  // Raising both lengths to at least 1 keeps the divisions below from dividing by zero.
  const std::int64_t per_month = std::max(1, game.weeks_per_month);
  const std::int64_t per_year = std::max(1, game.months_per_year);
  const std::int64_t t0 = SimZeroBased(turn);
  const std::int64_t d = SimDayNumber(game, turn);
  const std::int64_t d0 = d >= 2 ? d - 1 : 0;
  const std::int64_t m0 = d0 / per_month;
  std::int64_t value = 0;
  if (name == "month") {
    // Months count from 1, hence the -1 before and +1 after the remainder. Starting in month 4 of
    // a 12-month year, nine months on: 4 + 9 - 1 = 12, so the month is 1 and the year is
    // start_year + 1.
    value = (game.start_month + m0 - 1) % per_year + 1;
  } else if (name == "year") {
    value = (game.start_month + m0 - 1) / per_year + game.start_year;
  } else if (name == "grade") {
    // Steps after each full year since the start, not when the month returns to 1: nine months on,
    // 9 / 12 is still 0.
    value = m0 / per_year + game.start_grade;
  } else if (name == "weekofmonth") {
    value = d0 % per_month + 1;
  } else if (game.calendar_extended && name == "day") {
    value = d;
  } else if (game.calendar_extended && name == "period") {
    const int periods = SimPeriodCount(game);
    value = periods > 0 ? t0 % periods + 1 : 1;
  } else if (game.calendar_extended && name == "weekday") {
    value = game.days_per_week > 0 ? (game.start_weekday + d0 - 1) % game.days_per_week + 1 : 0;
  }
  return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

int SimTickNumber(const SimData& game, int turn) {
  if (!game.calendar_extended) return turn;
  if (game.tick == "day") return SimPeriodCount(game) > 0 ? SimDayNumber(game, turn) : turn;
  if (game.tick == "week" && game.days_per_week > 0) {
    const std::int64_t d0 = SimZeroBased(SimDayNumber(game, turn));
    // Advances when the weekday returns to 1, not seven days after the start. With 7-day weeks and
    // start_weekday 6, day 1 gives 5 / 7 + 1 = 1 and day 3 gives 7 / 7 + 1 = 2.
    return static_cast<int>((game.start_weekday + d0 - 1) / game.days_per_week + 1);
  }
  return turn;
}

// Writes out only when the name resolves; on false it keeps its old value.
bool ReadSimValue(const SimValueContext& context, const SimStateMap& state, const std::string& name, int* out) {
  if (context.game == nullptr) return false;
  const SimData& game = *context.game;
  int value = 0;
  if (name == "week" || name == "turn") {
    value = SimCurrentTurn(state);
  } else if (name == "weeks") {
    value = game.weeks;
  } else if (name == "sick") {
    value = state.GetInt("sim_sick", 0);
  } else if (name == "lastcmd") {
    value = state.GetInt("sim_lastcmd", 0);
  } else if (name == "month" || name == "year" || name == "grade" || name == "weekofmonth") {
    value = SimCalendarValue(game, SimCurrentTurn(state), name);
  } else if (const std::size_t dot = name.find('.'); dot != std::string::npos) {
    // Only the first dot splits, so the rest may contain dots. A var or ev name that is not stored
    // reads as 0, while an unknown stat or character fails.
    const std::string word = name.substr(0, dot);
    const std::string rest = name.substr(dot + 1);
    if (word == "var") {
      value = state.GetInt(rest, 0);
    } else if (word == "st") {
      if (game.LookupStat(rest) == nullptr) return false;
      value = state.GetInt("sim_st_" + rest, 0);
    } else if (word == "ev") {
      value = state.GetInt("sim_ev_" + rest, 0);
    } else {
      if (game.LookupCharacter(rest) == nullptr) return false;
      if (word == "aff" || word == "heart" || word == "met" || word == "bomb" || word == "dates" ||
          word == "last") {
        value = state.GetInt("sim_" + word + "_" + rest, 0);
      } else if (word == "nocontact") {
        if (state.GetInt("sim_met_" + rest, 0) != 0) {
          // Counts ticks since the last contact, so its unit follows game.tick; a character not
          // yet met stays at 0. Subtracting in 64 bits avoids overflow before the result is
          // clamped.
          const std::int64_t since =
              static_cast<std::int64_t>(SimTickNumber(game, SimCurrentTurn(state))) -
              SimTickNumber(game, state.GetInt("sim_last_" + rest, 0));
          value = since < 1 ? 0 : static_cast<int>(std::min<std::int64_t>(since, 2147483647));
        }
      } else {
        return false;
      }
    }
  } else if (game.LookupStat(name) != nullptr) {
    // Stats are tried before the extended calendar names, so a stat named day hides the calendar's
    // day. Names such as week and month are taken earlier, and a stat so named is reached only
    // through the st. prefix.
    value = state.GetInt("sim_st_" + name, 0);
  } else if (game.calendar_extended && (name == "day" || name == "period" || name == "weekday")) {
    value = SimCalendarValue(game, SimCurrentTurn(state), name);
  } else if (game.calendar_extended && name == "turns") {
    value = game.weeks;
  } else {
    return false;
  }
  *out = value;
  return true;
}

}  // namespace torvex::sim
