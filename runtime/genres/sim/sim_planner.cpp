// The weekly planner: "simplan" shown until the player chooses a command or
// a date, with the status screen and the phone call as side trips, and the
// choice applied to the sim state.
#include <algorithm>

#include "runtime/genres/sim/sim_game.h"

namespace torvex::sim {

namespace {

// A planner that closes without a choice sooner than this never came up
// (its button images could not be read, say).
constexpr std::int64_t kSimPlannerShownMs = 150;

bool SimIsMet(const SimVars& vars, const SimCharacter& c) { return GetVarOr(vars, "sim_met_" + c.id, 0) != 0; }

// Zeroes the per-stat results before a choice writes its own, so ResultMessage shows no change
// left over from an earlier turn. The other sim_res_ variables are the caller's to reset or
// overwrite.
void SimClearResults(SimVars& vars, const SimData& data) {
  for (const SimStat& stat : data.stats) vars.Set("sim_res_" + stat.id, 0);
}

}  // namespace

// Changes only label texts and button states; the widgets must already exist, which is why
// RunPlanner calls BuildScreens first.
void SimGame::RefreshPlanner(const SimVars& vars) {
  if (m_host.screens == nullptr) return;
  ISimScreens& ui = *m_host.screens;
  const SimRules rules = MakeRules();
  // A turn past the end is shown as the last one: with 48 weeks, turn 49 gets the date of turn 48.
  const int turn = std::min(SimCurrentTurn(vars), m_data.weeks);
  const bool sick = GetVarOr(vars, "sim_sick", 0) > 0;
  ui.SetLabelText("simplan", "date", rules.FormatDate(turn));
  ui.SetLabelText("simplan", "info", sick ? m_data.sick_text
                                          : "残り " + std::to_string(rules.RemainingUnits(turn)) + " " +
                                                rules.UnitName());
  RefreshStatRows("simplan", vars);
  for (const SimCommand& command : m_data.commands) {
    ui.SetButtonEnabled("simplan", "pick:cmd:" + command.id, rules.IsCommandAvailable(vars, command));
  }
  // The same tests as in BuildScreens, so no state is set on a date or phone button that was not
  // added.
  if (!m_data.characters.empty() && !m_data.spots.empty()) {
    const bool anyone = std::any_of(m_data.characters.begin(), m_data.characters.end(),
                                    [&](const SimCharacter& c) { return SimIsMet(vars, c); });
    ui.SetButtonEnabled("simplan", "pick:date", anyone && !sick);
  }
  if (m_data.phone_enabled && !m_data.characters.empty()) {
    ui.SetButtonEnabled("simplan", "pick:phone", rules.CanPhone(vars));
  }
}

// Loops until a choice is carried out. Status, phone and cancelled picks fall through to the next
// pass, which refreshes the planner from the changed variables and shows it again.
int SimGame::RunPlanner(SimVars& vars) {
  if (!m_loaded || m_host.screens == nullptr) return 0;
  ISimScreens& ui = *m_host.screens;
  BuildScreens();
  if (ui.QuitRequested()) return 0;
  for (;;) {
    RefreshPlanner(vars);
    bool shown = false;
    const std::int64_t t0 = ui.NowMs();
    const std::string r = ShowSimScreen("simplan", &shown);
    const std::int64_t t1 = ui.NowMs();
    if (r.empty()) {
      // An empty answer ends the planner when the screen failed to show, a quit is pending or it
      // closed within 150 ms. Without the time test, a planner that closes at once would be
      // reopened forever. A later dismissal just shows it again.
      if (!shown || ui.QuitRequested() || t1 - t0 < kSimPlannerShownMs) return 0;
      continue;
    }
    // Checked before the answer is used, so a quit leaves the sim state as it was.
    if (ui.QuitRequested()) return 0;
    const SimRules rules = MakeRules();
    if (r == "pick:status") {
      BuildScreens();
      RefreshStatus(vars);
      ShowSimScreen("simstatus");
    } else if (r == "pick:phone") {
      // Tested again on the variables themselves, not left to the button's enabled state.
      if (rules.CanPhone(vars)) {
        const std::string id = PickCharacter(vars, "誰に電話する？", "電話は週に 1 回まで。週は進みません。");
        const SimCharacter* c = id.empty() ? nullptr : m_data.LookupCharacter(id);
        // No return here: a call leaves the turn's choice open, and the planner comes back.
        if (c != nullptr && SimIsMet(vars, *c)) PhoneCall(vars, *c);
      }
    } else if (r == "pick:date") {
      const std::string id = PickCharacter(vars, "誰をデートに誘う？", "出会った人だけ誘えます。");
      const SimCharacter* c = id.empty() ? nullptr : m_data.LookupCharacter(id);
      if (c != nullptr && SimIsMet(vars, *c)) {
        const std::string spot = PickSpot(vars, *c);
        if (!spot.empty()) {
          CarryOutDate(vars, *c, spot);
          // Marks a date; CarryOutDate stores the same 100 in sim_lastcmd, where ResultMessage
          // tells it from a command index.
          return 100;
        }
      }
    } else if (r.starts_with("pick:cmd:")) {
      const std::string id = r.substr(9);
      const auto it = std::find_if(m_data.commands.begin(), m_data.commands.end(),
                                   [&](const SimCommand& command) { return command.id == id; });
      if (it != m_data.commands.end() && rules.IsCommandAvailable(vars, *it)) {
        return CarryOutCommand(vars, static_cast<int>(it - m_data.commands.begin()) + 1);
      }
    }
    if (ui.QuitRequested()) return 0;
  }
}

// The index is 1-based and must lie within the commands; it is not checked here.
int SimGame::CarryOutCommand(SimVars& vars, int index) {
  const SimCommand& command = m_data.commands[static_cast<std::size_t>(index - 1)];
  const SimRules rules = MakeRules();
  // Must come before ApplyEffects, which adds the new stat changes to the sim_res_ variables.
  SimClearResults(vars, m_data);
  for (const char* name : {"sim_res_aff", "sim_res_heart", "sim_res_char", "sim_res_spot"}) vars.Set(name, 0);
  rules.ApplyEffects(vars, command.effects);
  for (const SimStat& stat : m_data.stats) {
    // Tested after the effects, so the command that fills a stress stat brings on the sickness
    // itself. A sickness already running is not set back to 2.
    if (stat.stress && GetVarOr(vars, "sim_st_" + stat.id, 0) >= stat.max && GetVarOr(vars, "sim_sick", 0) == 0) {
      vars.Set("sim_sick", 2);
    }
  }
  vars.Set("sim_lastcmd", index);
  // A command without a label leaves no pending scene request.
  if (!command.label.empty()) vars.Set("sim_pending_cmd", index);
  m_log.Print(FormatSimText("[Sim] 第 %s: 予定 %s%s\n", rules.TurnLabel(SimCurrentTurn(vars)).c_str(),
                            command.id.c_str(), GetVarOr(vars, "sim_sick", 0) >= 2 ? "（無理がたたった）" : ""));
  return index;
}

void SimGame::CarryOutDate(SimVars& vars, const SimCharacter& partner, const std::string& spot) {
  const SimRules rules = MakeRules();
  // The partner's default applies unless the chosen spot is among the listed reactions.
  SimRange range = partner.spot_default;
  const auto listed = std::find_if(partner.spots.begin(), partner.spots.end(),
                                   [&](const SimSpotReaction& reaction) { return reaction.spot == spot; });
  if (listed != partner.spots.end()) range = SimRange{listed->lo, listed->hi};
  // A fixed reaction still varies by 0 to 2.
  const int change = range.lo == range.hi ? range.lo + rules.RandomInt(0, 2) : rules.RandomInt(range.lo, range.hi);
  SimClearResults(vars, m_data);
  const std::string aff = "sim_aff_" + partner.id, heart = "sim_heart_" + partner.id;
  // Kept to report the real change after limits and date effects: at 97 of 100, a gain of 6 is
  // reported as +3 if the effects leave affection alone.
  const int a0 = GetVarOr(vars, aff, 0), h0 = GetVarOr(vars, heart, 0);
  rules.AddAffection(vars, partner, change);
  if (partner.has_heart) rules.AddHeart(vars, partner, rules.RandomInt(partner.date_heart.lo, partner.date_heart.hi));
  rules.ApplyEffects(vars, m_data.date_effects);
  const int week = SimCurrentTurn(vars);
  rules.TouchContact(vars, partner);
  const std::string dates = "sim_dates_" + partner.id;
  vars.Set(dates, std::min(GetVarOr(vars, dates, 0) + 1, kSimCountMax));
  const int affection = GetVarOr(vars, aff, 0) - a0, heart_change = GetVarOr(vars, heart, 0) - h0;
  vars.Set("sim_res_aff", affection);
  vars.Set("sim_res_heart", heart_change);
  // ResultMessage reads both as 1-based indices and shows nothing when either is out of range.
  const int character = m_data.FindCharacter(partner.id), place = m_data.FindSpot(spot);
  vars.Set("sim_res_char", character);
  vars.Set("sim_date_char", character);
  vars.Set("sim_res_spot", place);
  vars.Set("sim_date_spot", place);
  vars.Set("sim_pending_date", 1);
  vars.Set("sim_lastcmd", 100);
  m_log.Print(FormatSimText("[Sim] 第 %s: デート %s / %s 好感度 %+d ときめき %+d\n", rules.TurnLabel(week).c_str(),
                            partner.id.c_str(), spot.c_str(), affection, heart_change));
}

}  // namespace torvex::sim
