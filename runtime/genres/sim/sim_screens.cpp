// The sim screens' layout, the status screen, the partner and spot choices,
// the phone call and the result text of a turn.
#include "runtime/genres/sim/sim_screens.h"

#include <algorithm>
#include <cstdint>

#include "runtime/genres/sim/sim_game.h"

namespace torvex::sim {

namespace {

constexpr std::uint32_t kSimGaugeBack = 0xFFE9E0EAu;
constexpr std::uint32_t kSimAffectionFill = 0xFFF06A9Au;
// The same colour value as the heart fill except for the top byte.
constexpr std::uint32_t kSimHeartBack = 0x40E0405Au;
constexpr std::uint32_t kSimHeartFill = 0xFFE0405Au;

SimButtonImages SimImagesOf(const std::string& base) {
  return SimButtonImages{base + "_normal", base + "_rollover", base + "_active", base + "_inactive"};
}

// A range of zero or less gives 0 instead of a division by zero. The result is not limited to 1
// here.
float SimFraction(double part, double whole) { return whole > 0 ? static_cast<float>(part / whole) : 0.0f; }

}  // namespace

// Two columns filled row by row: entry 3 lands at x = 72 + 272 = 344, y = 150 + 72 = 222.
SimGridPosition SimPickGridPosition(int i) { return SimGridPosition{72 + 272 * (i % 2), 150 + 72 * (i / 2)}; }

// Turns the values into percentages of their maxima and takes the first threshold reached, so the
// tests must run from high to low. For a character with a heart value, the heart is tested before
// the affection.
std::string SimAffectionWord(const SimCharacter& character, int affection, int heart) {
  // Multiplied in 64 bits, since affection * 100 could overflow an int. A maximum of 0 counts as 0
  // percent.
  const std::int64_t p = character.max > 0 ? std::int64_t{affection} * 100 / character.max : 0;
  if (character.has_heart) {
    if (character.heart_max > 0) {
      const std::int64_t q = std::int64_t{heart} * 100 / character.heart_max;
      if (q >= 75) return "ときめいている";
      if (q >= 45) return "気になっている";
    }
    // With a heart value, affection alone goes no further than this word: affection 90 and heart
    // 20 percent give "仲良し", while heart 80 percent gives "ときめいている" whatever the affection.
    if (p >= 55) return "仲良し";
  } else {
    if (p >= 80) return "ときめいている";
    if (p >= 55) return "好き";
  }
  // Shared by both kinds of character: 29 percent falls through to "普通".
  if (p >= 30) return "友好的";
  if (p >= 10) return "普通";
  return "知り合い";
}

// The sign shows the direction, the colour whether it is welcome: +5 on a stress stat keeps its
// plus but takes down_color. A change of 0 reads "+0" in up_color.
std::string FormatSimDelta(const SimData& data, const std::string& label, int change, bool higher_is_better) {
  const bool bad = higher_is_better ? change < 0 : change > 0;
  return label + " <color=" + (bad ? data.down_color : data.up_color) + ">" + (change >= 0 ? "+" : "") +
         std::to_string(change) + "</color>";
}

// An empty answer can mean a screen that never showed or one closed without an action; `shown`
// tells the two apart, which RunPlanner needs.
std::string SimGame::ShowSimScreen(const std::string& screen, bool* shown) {
  std::string answer;
  const bool up = m_host.screens != nullptr && m_host.screens->Show(screen, &answer);
  if (shown != nullptr) *shown = up;
  return up ? answer : std::string();
}

// Needs m_host.screens set. The prefixes sn_, sv_ and sg_ plus the stat ID name the widgets, and
// RefreshStatRows must use the same ones. The values here are placeholders until that refresh.
void SimGame::AddStatRows(const std::string& screen) {
  ISimScreens& ui = *m_host.screens;
  for (std::size_t k = 0; k < m_data.stats.size(); ++k) {
    const SimStat& stat = m_data.stats[k];
    const int i = static_cast<int>(k);
    ui.AddLabel(screen, {"sn_" + stat.id, 80, 150 + 52 * i, 170, 34, stat.name, 22, m_data.text_color, true});
    ui.AddLabel(screen, {"sv_" + stat.id, 256, 152 + 52 * i, 130, 34, "0", 20, m_data.text_color, false});
    ui.AddGauge(screen, {"sg_" + stat.id, 392, 160 + 52 * i, 220, 16, 0, kSimGaugeBack, stat.color});
  }
}

// Rows are made for unmet characters too, under "？？？", because the screen is built once and people
// are met later. RefreshCharacterRows fills in the names.
void SimGame::AddCharacterRows(const std::string& screen) {
  ISimScreens& ui = *m_host.screens;
  for (std::size_t k = 0; k < m_data.characters.size(); ++k) {
    const SimCharacter& c = m_data.characters[k];
    const int i = static_cast<int>(k);
    ui.AddLabel(screen, {"cn_" + c.id, 692, 104 + 64 * i, 200, 32, "？？？", 24, m_data.text_color, true});
    ui.AddLabel(screen, {"cv_" + c.id, 860, 106 + 64 * i, 370, 32, "", 18, m_data.text_color, false});
    ui.AddGauge(screen, {"cg_" + c.id, 692, 142 + 64 * i, 500, 12, 0, kSimGaugeBack, kSimAffectionFill});
    // RefreshCharacterRows makes the same has_heart test before it touches this gauge.
    if (c.has_heart) ui.AddGauge(screen, {"ch_" + c.id, 692, 156 + 64 * i, 500, 6, 0, kSimHeartBack, kSimHeartFill});
  }
}

void SimGame::BuildScreens() {
  // Leaves the flag unset when there is no definition or screen host yet, so a later call can
  // still build.
  if (m_screens_built || !m_loaded || m_host.screens == nullptr) return;
  ISimScreens& ui = *m_host.screens;
  const SimButtonImages large = SimImagesOf(m_data.button);
  const SimButtonImages small = SimImagesOf(m_data.small_button);
  // Adds a label in the definition's text colour.
  const auto label = [&](const std::string& screen, const std::string& id, int x, int y, int w, int h,
                         const std::string& text, float size, bool bold) {
    ui.AddLabel(screen, SimScreenLabel{id, x, y, w, h, text, size, m_data.text_color, bold});
  };
  // A small button of the bottom row and the label laid over it.
  const auto small_button = [&](const std::string& screen, const std::string& action, int x, const std::string& id,
                                const std::string& text) {
    ui.AddButton(screen, action, x, 640, small);
    label(screen, id, x + 22, 650, 160, 30, text, 20, true);
  };
  // Without a background name the screen keeps what Create gave it.
  const auto begin = [&](const std::string& screen, const std::string& background) {
    ui.Create(screen);
    if (!background.empty()) ui.SetBackground(screen, background);
  };
  // The k-th entry of a partner or spot choice: its button and its name.
  const auto pick_entry = [&](const std::string& screen, std::size_t k, const std::string& action,
                              const std::string& name_id, const std::string& id, const std::string& text) {
    // Button and name share one grid position, so they move together. The action and label IDs end
    // in the entry's ID, by which the pick functions address them.
    const SimGridPosition at = SimPickGridPosition(static_cast<int>(k));
    ui.AddButton(screen, action + id, at.x, at.y, large);
    label(screen, name_id + id, at.x + 22, at.y + 12, 220, 32, text, 22, true);
  };
  const bool characters = !m_data.characters.empty();

  begin("simplan", m_data.planner_bg);
  // Date and info start empty; RefreshPlanner writes them before each showing.
  label("simplan", "date", 64, 36, 600, 48, "", 32, true);
  label("simplan", "info", 64, 94, 600, 34, "", 19, false);
  AddStatRows("simplan");
  label("simplan", "title", 692, 40, 520, 44, m_data.title, 28, true);
  for (std::size_t k = 0; k < m_data.commands.size(); ++k) {
    const SimCommand& command = m_data.commands[k];
    // Commands run left to right, then down: the fourth (k = 3) is in column 1, row 1, at x = 962,
    // y = 166.
    const int column = static_cast<int>(k % 2), row = static_cast<int>(k / 2);
    // RunPlanner cuts the prefix off the answer and looks the command up by the remaining ID.
    ui.AddButton("simplan", "pick:cmd:" + command.id, 690 + 272 * column, 100 + 66 * row, large);
    label("simplan", "cl_" + command.id, 712 + 272 * column, 112 + 66 * row, 220, 32, command.name, 22, true);
  }
  small_button("simplan", "pick:status", 686, "bl_status", "ステータス");
  // Date and phone buttons exist only when the definition can serve them; RefreshPlanner repeats
  // these conditions.
  if (characters && !m_data.spots.empty()) small_button("simplan", "pick:date", 872, "bl_date", "デートに誘う");
  if (characters && m_data.phone_enabled) small_button("simplan", "pick:phone", 1058, "bl_phone", m_data.phone_button);

  // Falls back to the planner's background when the status screen has none of its own.
  begin("simstatus", m_data.status_bg.empty() ? m_data.planner_bg : m_data.status_bg);
  label("simstatus", "date", 64, 36, 600, 48, "ステータス", 32, true);
  label("simstatus", "info", 64, 94, 600, 34, "", 19, false);
  AddStatRows("simstatus");
  label("simstatus", "title", 692, 40, 520, 44, "出会った人", 28, true);
  AddCharacterRows("simstatus");
  small_button("simstatus", "__close__", 1040, "bl_close", "閉じる");

  begin("simdatechr", m_data.planner_bg);
  // Title and info are starting texts: the phone call uses this screen too, and PickCharacter sets
  // both each time.
  label("simdatechr", "title", 64, 36, 560, 48, "誰をデートに誘う？", 32, true);
  label("simdatechr", "info", 64, 94, 560, 34, "出会った人だけ誘えます。", 19, false);
  for (std::size_t k = 0; k < m_data.characters.size(); ++k) {
    pick_entry("simdatechr", k, "pick:chr:", "nl_", m_data.characters[k].id, "？？？");
  }
  label("simdatechr", "title2", 692, 40, 520, 44, "いまの気持ち", 28, true);
  AddCharacterRows("simdatechr");
  // This action lacks the "pick:chr:" prefix, which is how PickCharacter recognises a cancelled
  // choice.
  small_button("simdatechr", "pick:cancel", 1040, "bl_cancel", "やめる");

  begin("simdatespt", m_data.planner_bg);
  label("simdatespt", "title", 64, 36, 560, 48, "どこへ行く？", 32, true);
  label("simdatespt", "info", 64, 94, 560, 34, "行き先によって、喜び方が違います。", 19, false);
  for (std::size_t k = 0; k < m_data.spots.size(); ++k) {
    pick_entry("simdatespt", k, "pick:spt:", "pl_", m_data.spots[k].id, m_data.spots[k].name);
  }
  // One set of widgets for whichever partner is being asked; PickSpot fills it before showing.
  label("simdatespt", "who", 692, 40, 520, 44, "", 28, true);
  label("simdatespt", "whov", 692, 104, 520, 32, "", 20, false);
  ui.AddGauge("simdatespt", {"whog", 692, 142, 500, 12, 0, kSimGaugeBack, kSimAffectionFill});
  // Present for partners without a heart value as well, so its back colour is 0 and PickSpot sets
  // it to 0 for them.
  ui.AddGauge("simdatespt", {"whoh", 692, 156, 500, 6, 0, 0, kSimHeartFill});
  small_button("simdatespt", "pick:cancel", 1040, "bl_cancel", "もどる");

  // Set last, once all four screens are defined.
  m_screens_built = true;
}

// Needs m_host.screens set and the rows of AddStatRows on that screen.
void SimGame::RefreshStatRows(const std::string& screen, const SimVars& vars) {
  ISimScreens& ui = *m_host.screens;
  for (const SimStat& stat : m_data.stats) {
    // A stat with no variable yet is shown at its start value.
    const int v = GetVarOr(vars, "sim_st_" + stat.id, stat.init);
    ui.SetLabelText(screen, "sv_" + stat.id, std::to_string(v) + " / " + std::to_string(stat.max));
    // Taken in double, as max - min could overflow an int. The gauge measures from min while the
    // text shows the raw value: with 20 to 120, a value of 70 reads "70 / 120" and fills half.
    const double range = static_cast<double>(stat.max) - stat.min;
    ui.SetGaugeValue(screen, "sg_" + stat.id, SimFraction(static_cast<double>(v) - stat.min, range));
  }
}

// Build, refresh, show, in that order: the refresh needs the widgets, and the screen must hold
// current values when it opens.
void SimGame::ShowStatus(SimVars& vars) {
  if (!m_loaded || m_host.screens == nullptr) return;
  BuildScreens();
  RefreshStatus(vars);
  ShowSimScreen("simstatus");
}

void SimGame::RefreshStatus(const SimVars& vars) {
  if (m_host.screens == nullptr) return;
  // Past the end the last turn's date is shown, as on the planner.
  const int turn = std::min(SimCurrentTurn(vars), m_data.weeks);
  m_host.screens->SetLabelText("simstatus", "info", MakeRules().FormatDate(turn));
  RefreshStatRows("simstatus", vars);
  RefreshCharacterRows("simstatus", vars);
}

// Needs m_host.screens set and the rows of AddCharacterRows on that screen.
void SimGame::RefreshCharacterRows(const std::string& screen, const SimVars& vars) {
  ISimScreens& ui = *m_host.screens;
  for (const SimCharacter& c : m_data.characters) {
    const bool met = GetVarOr(vars, "sim_met_" + c.id, 0) != 0;
    const int affection = GetVarOr(vars, "sim_aff_" + c.id, 0);
    ui.SetLabelText(screen, "cn_" + c.id, met ? c.name : "？？？");
    ui.SetLabelText(screen, "cv_" + c.id, CharacterLine(vars, c));
    // An unmet character's gauge stays empty even when a value is already stored, so the screen
    // does not give it away.
    ui.SetGaugeValue(screen, "cg_" + c.id, met ? SimFraction(affection, c.max) : 0.0f);
    if (c.has_heart) {
      ui.SetGaugeValue(screen, "ch_" + c.id,
                       met ? SimFraction(GetVarOr(vars, "sim_heart_" + c.id, 0), c.heart_max) : 0.0f);
    }
  }
}

// Builds the word, then the numbers in brackets, then the bomb warning. With a heart value both
// numbers appear, as in "仲良し（友好 60・ときめき 20）"; without one only the affection does.
std::string SimGame::CharacterLine(const SimVars& vars, const SimCharacter& c) const {
  if (GetVarOr(vars, "sim_met_" + c.id, 0) == 0) return "まだ出会っていない";
  const int affection = GetVarOr(vars, "sim_aff_" + c.id, 0);
  const int heart = GetVarOr(vars, "sim_heart_" + c.id, 0);
  std::string line = SimAffectionWord(c, affection, heart);
  if (c.has_heart) {
    line += "（友好 " + std::to_string(affection) + "・ときめき " + std::to_string(heart) + "）";
  } else {
    line += "（" + std::to_string(affection) + "）";
  }
  if (GetVarOr(vars, "sim_bomb_" + c.id, 0) != 0) line += "　爆弾に火がついている！";
  return line;
}

// Expects BuildScreens to have run, as RunPlanner ensures. All texts and button states are set
// anew on each call, because the last use may have been for the other purpose or before a meeting.
std::string SimGame::PickCharacter(const SimVars& vars, const std::string& headline, const std::string& info) {
  if (m_host.screens == nullptr) return std::string();
  ISimScreens& ui = *m_host.screens;
  ui.SetLabelText("simdatechr", "title", headline);
  ui.SetLabelText("simdatechr", "info", info);
  for (const SimCharacter& c : m_data.characters) {
    const bool met = GetVarOr(vars, "sim_met_" + c.id, 0) != 0;
    ui.SetLabelText("simdatechr", "nl_" + c.id, met ? c.name : "？？？");
    // Unmet characters stay listed but cannot be chosen; RunPlanner still checks the returned ID.
    ui.SetButtonEnabled("simdatechr", "pick:chr:" + c.id, met);
  }
  RefreshCharacterRows("simdatechr", vars);
  const std::string answer = ShowSimScreen("simdatechr");
  // "pick:chr:" is 9 characters long, so the rest is the ID. Cancel and a failed showing both end
  // as an empty string.
  return answer.starts_with("pick:chr:") ? answer.substr(9) : std::string();
}

// Works like PickCharacter, with the spot's ID behind a 9-character prefix. All spots are offered;
// how the partner likes the chosen one is decided in CarryOutDate.
std::string SimGame::PickSpot(const SimVars& vars, const SimCharacter& c) {
  if (m_host.screens == nullptr) return std::string();
  ISimScreens& ui = *m_host.screens;
  ui.SetLabelText("simdatespt", "title", c.name + "とどこへ行く？");
  ui.SetLabelText("simdatespt", "who", c.name);
  ui.SetLabelText("simdatespt", "whov", CharacterLine(vars, c));
  ui.SetGaugeValue("simdatespt", "whog", SimFraction(GetVarOr(vars, "sim_aff_" + c.id, 0), c.max));
  ui.SetGaugeValue("simdatespt", "whoh",
                   c.has_heart ? SimFraction(GetVarOr(vars, "sim_heart_" + c.id, 0), c.heart_max) : 0.0f);
  const std::string answer = ShowSimScreen("simdatespt");
  return answer.starts_with("pick:spt:") ? answer.substr(9) : std::string();
}

// Changes the partner's values and notes the call, but leaves sim_lastcmd and the turn alone, so
// ResultMessage does not report it and the player still has a choice to make.
void SimGame::PhoneCall(SimVars& vars, const SimCharacter& c) {
  const SimRules rules = MakeRules();
  const int week = SimCurrentTurn(vars);
  // The values before the call; the differences below are the changes left after the limits. At 99
  // of 100, a draw of 4 is noted as +1.
  const int a0 = GetVarOr(vars, "sim_aff_" + c.id, 0);
  const int h0 = GetVarOr(vars, "sim_heart_" + c.id, 0);
  rules.AddAffection(vars, c, rules.RandomInt(m_data.phone_aff.lo, m_data.phone_aff.hi));
  // Skipped without a heart value, so such a call takes no second draw and its heart change is 0.
  if (c.has_heart) rules.AddHeart(vars, c, rules.RandomInt(m_data.phone_heart.lo, m_data.phone_heart.hi));
  rules.TouchContact(vars, c);
  const int index = m_data.FindCharacter(c.id);
  const int affection = GetVarOr(vars, "sim_aff_" + c.id, 0) - a0;
  const int heart = GetVarOr(vars, "sim_heart_" + c.id, 0) - h0;
  // The call's results go to variables of their own, apart from the sim_res_ ones that the turn's
  // choice overwrites.
  vars.Set("sim_phone_week", week);
  vars.Set("sim_phone_char", index);
  vars.Set("sim_phone_aff", affection);
  vars.Set("sim_phone_heart", heart);
  vars.Set("sim_pending_phone", index);
  m_log.Print(FormatSimText("[Sim] 第 %s: 電話 %s 友好 %+d ときめき %+d\n", rules.TurnLabel(week).c_str(), c.id.c_str(),
                            affection, heart));
}

// Rebuilds the text from sim_lastcmd and the sim_res_ variables alone, so it can be called again
// until the next choice replaces them.
std::string SimGame::ResultMessage(const SimVars& vars) {
  const int k = GetVarOr(vars, "sim_lastcmd", 0);
  std::string first;
  std::string details;
  // Joins the parts with a full-width space, none before the first.
  const auto add = [&](const std::string& part) {
    if (!details.empty()) details += "　";
    details += part;
  };
  if (k != 100) {
    // 0 means that nothing has been chosen; an index beyond the loaded commands is treated alike.
    if (k < 1 || k > static_cast<int>(m_data.commands.size())) return std::string();
    first = "「" + m_data.commands[static_cast<std::size_t>(k - 1)].name + "」を選んだ。";
  } else {
    const int c = GetVarOr(vars, "sim_res_char", 0), s = GetVarOr(vars, "sim_res_spot", 0);
    // Both are 1-based and checked before use as indices, so a date whose partner or spot is
    // unknown gives no text.
    if (c < 1 || c > static_cast<int>(m_data.characters.size()) || s < 1 ||
        s > static_cast<int>(m_data.spots.size())) {
      return std::string();
    }
    const SimCharacter& partner = m_data.characters[static_cast<std::size_t>(c - 1)];
    first = partner.name + "と" + m_data.spots[static_cast<std::size_t>(s - 1)].name + "へ出かけた。";
    const int affection = GetVarOr(vars, "sim_res_aff", 0);
    if (partner.has_heart) {
      // Unlike the stats below, the partner's changes are shown even when they are 0.
      add(FormatSimDelta(m_data, "友好", affection, true));
      add(FormatSimDelta(m_data, "ときめき", GetVarOr(vars, "sim_res_heart", 0), true));
    } else {
      add(FormatSimDelta(m_data, "好感度", affection, true));
    }
  }
  for (const SimStat& stat : m_data.stats) {
    const int change = GetVarOr(vars, "sim_res_" + stat.id, 0);
    // A stress stat counts as better when it falls, so its rise takes the colour of a loss.
    if (change != 0) add(FormatSimDelta(m_data, stat.name, change, !stat.stress));
  }
  // 2 is what CarryOutCommand sets when sickness breaks out; a lower value adds nothing here.
  if (GetVarOr(vars, "sim_sick", 0) >= 2) add("無理がたたった……");
  return details.empty() ? first : first + "　" + details;
}

}  // namespace torvex::sim
