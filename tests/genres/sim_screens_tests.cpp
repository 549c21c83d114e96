// The sim screens on the screen registry with a scripted modal show: their
// layout, the affection words and result texts, the planner's choices and
// side trips, and the planner that never comes up.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "runtime/genres/sim/sim_game.h"
#include "runtime/screens/screen_definitions.h"
#include "runtime/screens/sim_screen_registry.h"

namespace torvex {
namespace {

using sim::GetVarOr;
using sim::SimGame;
using sim::SimVarMap;

// The registry's screens, shown by a script of answers: each answer takes
// its milliseconds on the clock; an exhausted script cannot show anything.
class ScriptedSimScreens final : public RegistrySimScreens {
 public:
  bool Show(const std::string& screen, std::string* answer) override {
    // The name is recorded before the script is checked, so a show that fails still counts in
    // shown.
    shown.push_back(screen);
    if (script.empty()) return false;
    *answer = script.front().first;
    // Time passes only here. The planner judges an empty answer by how long the screen was up, so
    // the milliseconds in the script decide whether it gives up.
    clock += script.front().second;
    script.pop_front();
    return true;
  }
  bool QuitRequested() override { return false; }
  std::int64_t NowMs() override { return clock; }

  // The default of 400 ms lies well above the planner's limit of 150 ms, so an empty answer counts
  // as a screen that did come up unless a test gives a shorter time.
  void Answer(const std::string& action, std::int64_t ms = 400) { script.emplace_back(action, ms); }

  std::deque<std::pair<std::string, std::int64_t>> script;
  std::vector<std::string> shown;
  std::int64_t clock = 1000;
};

class SimScreensLog final : public sim::ISimLog {
 public:
  void Print(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

// RunPlanner answers with a command's place in this text, counted from 1: lesson 1, cram 2, rest
// 3. Changing the order changes the expected answers. cram alone has a label, rest alone is
// allowed while sick, and tired is the stress stat that cram fills in one go.
constexpr const char* kSimScreensText =
    "[stat study]\nname = 学力\n[stat tired]\nname = 疲労\nstress = 1\n"
    "[command lesson]\nname = 勉強\neffect = study+3, tired+2\n"
    "[command cram]\nname = 徹夜\neffect = tired+100\nlabel = *cram\n"
    "[command rest]\nname = 休む\nsick_ok = 1\n"
    "[character mio]\nname = 澪\nheart_max = 100\nspots = park+4\n"
    "[spot park]\nname = 公園\n[phone]\naff = 1~3\n";

struct SimScreensFixture {
  explicit SimScreensFixture(std::string text = kSimScreensText) : game(random, log) {
    // The screen registry is shared by the whole process, so screens of an earlier test have to go
    // before this game builds its own. The destructor clears it again for the next one.
    ClearScreenRegistry();
    // The loader hands out the same text for any path. It holds its own copy of the text, since
    // the constructor's argument is gone once the fixture is built.
    game.SetHost(sim::SimGameHost{[text](const std::string&, std::string* out) {
                                    *out = text;
                                    return true;
                                  },
                                  [](const std::string& screen) { DestroyScreen(screen); }, nullptr, &screens});
    std::string error;
    EXPECT_TRUE(game.Load("sim/test", &error)) << error;
    // Without this the variables would be empty; it puts the game on week 1 with the stats at
    // their start values.
    game.MakeRules().ResetState(vars);
  }
  ~SimScreensFixture() { ClearScreenRegistry(); }

  // The result points into the registered screen, so it should be used before the registry is
  // cleared or the screen is built again. Null stands for a missing screen as well as a missing
  // label, and the button and gauge lookups do the same.
  const ScreenLabel* Label(const std::string& screen, const std::string& id) const {
    const ScreenDef* s = FindScreen(screen);
    if (s == nullptr) return nullptr;
    const auto it = std::find_if(s->labels.begin(), s->labels.end(), [&](const ScreenLabel& l) { return l.id == id; });
    return it == s->labels.end() ? nullptr : &*it;
  }
  const ScreenButton* Button(const std::string& screen, const std::string& id) const {
    const ScreenDef* s = FindScreen(screen);
    if (s == nullptr) return nullptr;
    const auto it = std::find_if(s->buttons.begin(), s->buttons.end(), [&](const ScreenButton& b) { return b.id == id; });
    return it == s->buttons.end() ? nullptr : &*it;
  }
  const ScreenGauge* Gauge(const std::string& screen, const std::string& id) const {
    const ScreenDef* s = FindScreen(screen);
    if (s == nullptr) return nullptr;
    const auto it = std::find_if(s->gauges.begin(), s->gauges.end(), [&](const ScreenGauge& g) { return g.id == id; });
    return it == s->gauges.end() ? nullptr : &*it;
  }
  // Sets the variables directly because no event runs here to introduce mio. Later values build on
  // the affection of 20: a date makes it 24 and a call 21.
  void Meet() {
    vars.Set("sim_met_mio", 1);
    vars.Set("sim_aff_mio", 20);
  }

  sim::SimNoRandom random;
  SimScreensLog log;
  ScriptedSimScreens screens;
  SimGame game;
  SimVarMap vars;
};

// A crowded game for the layout: ten stats and sixteen commands, with a character who has neither
// a heart nor a spot to visit.
std::string SimScreensManyRecords() {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "[stat s" + std::to_string(i) + "]\n";
  for (int i = 0; i < 16; ++i) text += "[command c" + std::to_string(i) + "]\nname = 予定" + std::to_string(i) + "\n";
  return text + "[character mio]\nname = 澪\n[phone]\n[ui]\nplanner_bg = image/plan\n";
}

TEST(SimScreenLayout, SixteenCommandsTenStatsNoSpotsAndBuiltOnce) {
  SimScreensFixture fixture(SimScreensManyRecords());
  fixture.game.BuildScreens();
  const ScreenButton* last = fixture.Button("simplan", "pick:cmd:c15");
  const ScreenLabel* last_label = fixture.Label("simplan", "cl_c15");
  ASSERT_NE(last, nullptr);
  ASSERT_NE(last_label, nullptr);
  EXPECT_EQ(std::make_pair(last->x, last->y), std::make_pair(962, 562));
  // The label sits 22 to the right of its button and 12 below the button's top edge.
  EXPECT_EQ(std::make_pair(last_label->x, last_label->y), std::make_pair(984, 574));
  EXPECT_EQ(last_label->text, "予定15");
  EXPECT_EQ(last->normalImage, "data1/sim/btn_cmd_normal");
  EXPECT_EQ(last->pressedImage, "data1/sim/btn_cmd_active");
  ASSERT_NE(fixture.Gauge("simplan", "sg_s9"), nullptr);
  // The tenth stat must land on the same height on the planner and on the status page.
  EXPECT_EQ(fixture.Gauge("simplan", "sg_s9")->y, 628);
  EXPECT_EQ(fixture.Gauge("simstatus", "sg_s9")->y, 628);
  // A character but no spot: the phone, no date; no heart, no heart gauge.
  EXPECT_EQ(fixture.Button("simplan", "pick:date"), nullptr);
  ASSERT_NE(fixture.Button("simplan", "pick:phone"), nullptr);
  EXPECT_EQ(fixture.Label("simplan", "bl_phone")->text, "電話をかける");
  EXPECT_EQ(fixture.Gauge("simstatus", "ch_mio"), nullptr);
  EXPECT_EQ(fixture.Button("simplan", "pick:status")->y, 640);
  EXPECT_EQ(fixture.Label("simplan", "bl_status")->x, 708);
  // Without a status background every screen shows the planner's.
  for (const char* screen : {"simplan", "simstatus", "simdatechr", "simdatespt"}) {
    EXPECT_EQ(FindScreen(screen)->backgroundPath, "image/plan") << screen;
  }

  // The counts are taken before the planner runs. Both the run and a second BuildScreens must
  // leave them alone; elements added twice would raise them.
  const std::size_t buttons = FindScreen("simplan")->buttons.size();
  const std::size_t labels = FindScreen("simdatechr")->labels.size();
  // This empty answer comes after 400 ms, so the planner shows the screen again; the script is
  // then used up, the show fails and the run ends with 0.
  fixture.screens.Answer("");
  EXPECT_EQ(fixture.game.RunPlanner(fixture.vars), 0);
  fixture.game.BuildScreens();
  EXPECT_EQ(FindScreen("simplan")->buttons.size(), buttons);
  EXPECT_EQ(FindScreen("simdatechr")->labels.size(), labels);
}

TEST(SimScreenTexts, AffectionWordsAndCharacterLines) {
  SimCharacter plain;
  plain.max = 100;
  SimCharacter hearted = plain;
  hearted.has_heart = true;
  hearted.heart_max = 100;
  // Without a heart the word follows affection, with steps at 10, 55 and 80, and a negative value
  // falls into the lowest word. With a heart, high affection alone stops at 仲良し: 90 with heart 44
  // stays there, while heart 45 moves on and heart 75 gives the top word even at affection 0.
  struct Case {
    const SimCharacter* who;
    int affection, heart;
    const char* word;
  } cases[] = {
      {&plain, 54, 0, "友好的"},      {&plain, 55, 0, "好き"},         {&plain, 80, 0, "ときめいている"},
      {&plain, 9, 0, "知り合い"},     {&plain, 10, 0, "普通"},         {&plain, -7, 0, "知り合い"},
      {&hearted, 90, 44, "仲良し"},   {&hearted, 90, 45, "気になっている"}, {&hearted, 0, 75, "ときめいている"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sim::SimAffectionWord(*c.who, c.affection, c.heart), c.word) << c.affection << "/" << c.heart;
  }

  SimScreensFixture fixture;
  const SimCharacter& mio = fixture.game.data().characters[0];
  EXPECT_EQ(fixture.game.CharacterLine(fixture.vars, mio), "まだ出会っていない");
  fixture.vars.Set("sim_met_mio", 1);
  fixture.vars.Set("sim_aff_mio", 60);
  fixture.vars.Set("sim_heart_mio", 20);
  fixture.vars.Set("sim_bomb_mio", 1);
  // Affection 60 would read 好き for a character without a heart; the low heart of 20 holds the word
  // at 仲良し. The bomb warning is added behind the values.
  EXPECT_EQ(fixture.game.CharacterLine(fixture.vars, mio), "仲良し（友好 60・ときめき 20）　爆弾に火がついている！");

  // The status screen after the last turn shows the last turn's date.
  fixture.game.BuildScreens();
  EXPECT_TRUE(FindScreen("simstatus")->backgroundPath.empty());
  // The game has 48 weeks, so 49 is the state after the last turn. The date shown must stay at
  // week 48 and not run on into a week that is not played.
  fixture.vars.Set("sim_week", 49);
  fixture.vars.Set("sim_st_study", 12);
  fixture.game.RefreshStatus(fixture.vars);
  EXPECT_EQ(fixture.Label("simstatus", "info")->text, fixture.game.MakeRules().FormatDate(48));
  EXPECT_EQ(fixture.Label("simstatus", "sv_study")->text, "12 / 100");
  // The gauge takes the share of the maximum, 12 / 100, while the label beside it prints both
  // numbers.
  EXPECT_FLOAT_EQ(fixture.Gauge("simstatus", "sg_study")->value, 0.12f);
  EXPECT_EQ(fixture.Label("simstatus", "cn_mio")->text, "澪");
  EXPECT_FLOAT_EQ(fixture.Gauge("simstatus", "ch_mio")->value, 0.2f);
}

TEST(SimPlanner, ADateAnswers100AndItsResultNamesPartnerSpotAndChanges) {
  SimScreensFixture fixture;
  fixture.Meet();
  for (const char* answer : {"pick:date", "pick:chr:mio", "pick:spt:park"}) fixture.screens.Answer(answer);
  // 100 stands for a date, apart from the command numbers that count from 1. The ASSERT ends the
  // test here, because the checks below read what the date left behind.
  ASSERT_EQ(fixture.game.RunPlanner(fixture.vars), 100);
  EXPECT_EQ(fixture.screens.shown, (std::vector<std::string>{"simplan", "simdatechr", "simdatespt"}));
  EXPECT_EQ(GetVarOr(fixture.vars, "sim_aff_mio", 0), 24);  // a fixed +4 varies by 0 to 2; no draw here
  EXPECT_EQ(GetVarOr(fixture.vars, "sim_dates_mio", 0), 1);
  EXPECT_EQ(GetVarOr(fixture.vars, "sim_pending_date", 0), 1);
  EXPECT_EQ(GetVarOr(fixture.vars, "sim_lastcmd", 0), 100);
  // The spot screen's title is filled in with the partner just chosen, so it can be checked only
  // after the run.
  EXPECT_EQ(fixture.Label("simdatespt", "title")->text, "澪とどこへ行く？");
  // A date names both changes even when one is +0, unlike a command, which lists the stats it
  // touched.
  EXPECT_EQ(fixture.game.ResultMessage(fixture.vars),
            "澪と公園へ出かけた。　友好 <color=#FF7EB0>+4</color>　ときめき <color=#FF7EB0>+0</color>");
  EXPECT_EQ(fixture.log.lines.back(), "[Sim] 第 1 週: デート mio / park 好感度 +4 ときめき +0\n");
}

TEST(SimPlanner, CancelledChoicesStatusAndACallLeaveTheTurnToACommand) {
  SimScreensFixture fixture;
  fixture.Meet();
  // Date, やめる on the partner; date, partner, もどる on the spot; then the
  // status page, a call, and the command.
  for (const char* answer : {"pick:date", "pick:cancel", "pick:date", "pick:chr:mio", "pick:cancel", "pick:status",
                             "__close__"}) {
    fixture.screens.Answer(answer);
  }
  const SimVarMap before = fixture.vars;
  // The first empty answer takes 400 ms and brings the planner up again; the second takes no time
  // and ends the run with 0.
  fixture.screens.Answer("");
  fixture.screens.Answer("", 0);
  EXPECT_EQ(fixture.game.RunPlanner(fixture.vars), 0);
  // Cancelling, looking at the status page and giving up must not write a single variable, or an
  // abandoned choice would cost the player something.
  EXPECT_EQ(fixture.vars.values, before.values);
  // One show at the start and one after each of the partner cancel, the spot cancel, the status
  // page and the late empty answer. Cancelling the spot thus leads back to the planner, not to the
  // partner list.
  EXPECT_EQ(std::count(fixture.screens.shown.begin(), fixture.screens.shown.end(), "simplan"), 5);

  for (const char* answer : {"pick:phone", "pick:chr:mio", "pick:phone", "pick:cmd:nosuch", "pick:cmd:lesson"}) {
    fixture.screens.Answer(answer);
  }
  // A call does not use up the turn: the planner comes back, passes over the second call and the
  // unknown command, and ends with lesson, number 1.
  EXPECT_EQ(fixture.game.RunPlanner(fixture.vars), 1);
  EXPECT_EQ(fixture.Label("simdatechr", "title")->text, "誰に電話する？");
  // The range 1~3 gives its low end because this fixture's random source does not draw: 20 + 1.
  EXPECT_EQ(GetVarOr(fixture.vars, "sim_aff_mio", 0), 21);
  EXPECT_EQ(GetVarOr(fixture.vars, "sim_phone_week", 0), 1);
  EXPECT_EQ(GetVarOr(fixture.vars, "sim_pending_phone", 0), 1);
  EXPECT_FALSE(fixture.game.MakeRules().CanPhone(fixture.vars));  // the second pick:phone showed nothing
  // Two shows come from the cancelled dates of the first run and one from the call; a second
  // partner list for the refused call would make four.
  EXPECT_EQ(std::count(fixture.screens.shown.begin(), fixture.screens.shown.end(), "simdatechr"), 3);
  // The message tells of the command alone, not of the call before it. The rise of a stress stat
  // gets another colour than that of an ordinary stat.
  EXPECT_EQ(fixture.game.ResultMessage(fixture.vars),
            "「勉強」を選んだ。　学力 <color=#FF7EB0>+3</color>　疲労 <color=#82B4FF>+2</color>");
  EXPECT_EQ(GetVarOr(fixture.vars, "sim_pending_cmd", 0), 0);  // no label
}

TEST(SimPlanner, AFullStressStatMakesThePlayerSickOnce) {
  SimScreensFixture fixture;
  fixture.screens.Answer("pick:cmd:cram");
  // tired goes from 0 to 100, its full value, so the same run that carries out the command also
  // sets sim_sick to 2.
  EXPECT_EQ(fixture.game.RunPlanner(fixture.vars), 2);
  EXPECT_EQ(GetVarOr(fixture.vars, "sim_sick", 0), 2);
  // cram has a label, so its number is left here as pending; lesson has none and leaves 0.
  EXPECT_EQ(GetVarOr(fixture.vars, "sim_pending_cmd", 0), 2);
  EXPECT_EQ(fixture.log.lines.back(), "[Sim] 第 1 週: 予定 cram（無理がたたった）\n");
  EXPECT_EQ(fixture.game.ResultMessage(fixture.vars),
            "「徹夜」を選んだ。　疲労 <color=#82B4FF>+100</color>　無理がたたった……");

  // Sick: only sick_ok commands, no date; the weeks-left line gives way.
  fixture.vars.Set("sim_sick", 1);
  // With mio met and a spot defined, a date would be possible, so the disabled date button below
  // can only come from the sickness.
  fixture.Meet();
  // The choice of cram is ignored although the script sends it, and the planner asks again until
  // it gets a command allowed while sick.
  fixture.screens.Answer("pick:cmd:cram");
  fixture.screens.Answer("pick:cmd:rest");
  EXPECT_EQ(fixture.game.RunPlanner(fixture.vars), 3);
  // tired is still full, yet sim_sick stays at 1: a full stress stat does not start the sickness
  // anew, and the planner does not count it down.
  EXPECT_EQ(GetVarOr(fixture.vars, "sim_sick", 0), 1);
  EXPECT_EQ(fixture.Label("simplan", "info")->text, "体調を崩して寝込んでいる……");
  EXPECT_FALSE(fixture.Button("simplan", "pick:cmd:cram")->enabled);
  EXPECT_FALSE(fixture.Button("simplan", "pick:date")->enabled);
  EXPECT_EQ(fixture.game.ResultMessage(fixture.vars), "「休む」を選んだ。");
}

TEST(SimPlanner, AnEmptyAnswerFailsAtOnceButIsShownAgainWhenLate) {
  // Each case lists the answers with their milliseconds, the expected result of RunPlanner and how
  // often a screen was asked for. The limit lies between 149 ms, which ends the run, and 150 ms,
  // which shows the planner again. With an empty script the failed show is still counted, hence 1.
  struct Case {
    std::vector<std::pair<std::string, std::int64_t>> script;
    int answer;
    int shows;
  } cases[] = {
      {{{"", 0}}, 0, 1},                               // closed at once
      {{{"", 149}}, 0, 1},                             // still within 150 ms
      {{{"", 150}, {"pick:cmd:rest", 400}}, 3, 2},     // shown, then closed: shown again
      {{}, 0, 1},                                      // could not come up
  };
  for (const Case& c : cases) {
    // A new fixture for each case starts again with a cleared registry and an empty list of shown
    // screens.
    SimScreensFixture fixture;
    fixture.screens.script.assign(c.script.begin(), c.script.end());
    EXPECT_EQ(fixture.game.RunPlanner(fixture.vars), c.answer);
    EXPECT_EQ(static_cast<int>(fixture.screens.shown.size()), c.shows);
  }
  SimScreensFixture fixture;
  fixture.vars.Set("sim_week", 48);
  fixture.screens.Answer("", 0);
  // The run ends at once with no choice made, but the planner's texts were filled in before the
  // show, so the label can still be read. The last week counts itself as remaining, and without a
  // choice the result message is empty.
  fixture.game.RunPlanner(fixture.vars);
  EXPECT_EQ(fixture.Label("simplan", "info")->text, "残り 1 週");
  EXPECT_EQ(fixture.game.ResultMessage(fixture.vars), "");
}

}  // namespace
}  // namespace torvex
