// Movement programs: parsing with line-numbered problems and the runner.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/game2d/worlds/actor_program.h"

namespace torvex {
namespace {

// Stands in for an actor. Position returns what SetPosition last stored, so a relative move starts
// where the one before ended. Actions are logged in order as text, while position and velocity
// changes are stored without a log entry; the velocity given to Leave is kept apart in left.
class RecordingTarget final : public IActorProgramTarget2D {
 public:
  ActorVec2 Position() override { return position; }
  void SetPosition(ActorVec2 p) override { position = p; }
  void SetVelocity(ActorVec2 v) override { velocity = v; }
  void StartShooting(const std::string& pattern) override { calls.push_back("shoot " + pattern); }
  void StopShooting() override { calls.push_back("stopshoot"); }
  void Leave(ActorVec2 v) override {
    left = v;
    calls.push_back("leave");
  }
  void Vanish() override { calls.push_back("vanish"); }
  void FireEvent(const std::string& name) override { calls.push_back("event " + name); }

  ActorVec2 position;
  ActorVec2 velocity;
  ActorVec2 left;
  std::vector<std::string> calls;
};

// A parse failure marks the test as failed with the problems listed, but the programs are still
// returned. Callers keep the result in a local variable because StartActorProgram is handed a
// pointer into it.
std::vector<ActorProgram> ParseOk(const std::string& text) {
  std::vector<ActorProgram> programs;
  std::vector<ActorProgramProblem> problems;
  EXPECT_TRUE(ParseActorPrograms(text, programs, problems)) << FormatActorProgramProblems(problems);
  return programs;
}

TEST(ActorProgram, HeadersAndLineNumberedProblems) {
  std::vector<ActorProgram> programs;
  std::vector<ActorProgramProblem> problems;
  const std::string text =
      "[move]\nwait 1\n\n// only a comment\nspeed 1 2\n[Move Zig] // note\n"
      "wait 1\n[zig]\n[move a b]\nwait 2\n[open\n# comment\n; comment\n,,\n";
  EXPECT_FALSE(ParseActorPrograms(text, programs, problems));
  EXPECT_EQ(FormatActorProgramProblems(problems),
            "line 1: bad header (use [move name])\n"
            "line 2: command outside [move name]\n"
            "line 5: command outside [move name]\n"
            "line 9: bad header (use [move name])\n"
            "line 10: command outside [move name]\n"
            "line 11: missing ]\n"
            "line 14: command outside [move name]");
  ASSERT_EQ(programs.size(), 2u);
  EXPECT_EQ(programs[0].name, "Zig");
  ASSERT_EQ(programs[0].commands.size(), 1u);
  EXPECT_EQ(programs[0].commands[0].line, 7);
  EXPECT_EQ(programs[1].name, "zig");
}

TEST(ActorProgram, CommandMessages) {
  struct Case {
    const char* line;
    const char* message;
  };
  // Command words match in any case: "MoveTo 100" is known and gets the message for moveto, while
  // an unknown word is quoted as written. A repeat count must be one whole number from 0 up.
  const Case cases[] = {
      {"moveto 100 50 2 sideways", "unknown ease: sideways"},
      {"MoveTo 100", "moveto needs x y"},
      {"moveby x 1", "moveby needs x y"},
      {"moveto 1 2 3 in x", "too many words"},
      {"repeat -1", "repeat needs a count (0 = forever)"},
      {"repeat 2 3", "repeat needs a count (0 = forever)"},
      {"repeat 1.5", "repeat needs a count (0 = forever)"},
      {"wait", "wait needs seconds"},
      {"shoot", "shoot needs a pattern name"},
      {"stopshoot now", "too many words"},
      {"vanish now", "too many words"},
      {"leave sideways", "unknown direction: sideways"},
      {"leave up soon", "leave seconds is not a number"},
      {"leave up 1 2", "too many words"},
      {"speed 1", "speed needs vx vy"},
      {"event", "event needs a name"},
      {"Jump 3", "unknown command: Jump"},
  };
  for (const Case& c : cases) {
    std::vector<ActorProgram> programs;
    std::vector<ActorProgramProblem> problems;
    EXPECT_FALSE(ParseActorPrograms(std::string("[p]\nwait 1\n") + c.line, programs, problems));
    ASSERT_EQ(problems.size(), 1u) << c.line;
    EXPECT_EQ(problems[0].line, 3) << c.line;
    EXPECT_EQ(problems[0].message, c.message) << c.line;
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0].commands.size(), 1u) << "the bad command is dropped: " << c.line;
  }
}

TEST(ActorProgram, CommandArguments) {
  // The text begins with a UTF-8 byte order mark, which must not spoil the first header. Nine
  // lines follow the header, but the one of commas and spaces counts as blank, leaving eight
  // commands.
  const auto programs = ParseOk(
      "\xEF\xBB\xBF[p]\nmoveto 100 50 2 EaseOut\nmoveto 100 50 easein\nmoveby 1 2 -3\n"
      "repeat\n , ,\nleave\nleave left 2\nleave 45\nwait -1\n");
  ASSERT_EQ(programs.size(), 1u);
  const auto& c = programs[0].commands;
  ASSERT_EQ(c.size(), 8u);
  EXPECT_EQ(c[0].ease, kEaseOut);
  EXPECT_FLOAT_EQ(c[0].duration, 2.0f);
  // Without a number the ease may follow the coordinates directly, and the duration is then 0.
  // Negative times, as in the moveby and the last wait, are also held to 0.
  EXPECT_EQ(c[1].ease, kEaseIn);
  EXPECT_FLOAT_EQ(c[1].duration, 0.0f);
  EXPECT_FLOAT_EQ(c[2].duration, 0.0f);
  EXPECT_EQ(c[3].op, kActorRepeat);
  EXPECT_EQ(c[3].count, 0);
  // A bare leave means down. For leave, b holds the direction in degrees with y growing downward,
  // 90 for down and 180 for left, and a holds the seconds; a plain number is taken as the angle
  // itself.
  EXPECT_EQ(c[4].text, "down");
  EXPECT_FLOAT_EQ(c[4].b, 90.0f);
  EXPECT_FLOAT_EQ(c[5].b, 180.0f);
  EXPECT_FLOAT_EQ(c[5].a, 2.0f);
  EXPECT_FLOAT_EQ(c[6].b, 45.0f);
  EXPECT_FLOAT_EQ(c[7].a, 0.0f);
}

TEST(ActorProgram, MergeReplacesInPlace) {
  std::vector<ActorProgram> programs;
  std::vector<ActorProgramProblem> problems;
  ASSERT_TRUE(ParseActorPrograms("[a]\nwait 1\n[b]\nwait 2\n", programs, problems));
  // The second parse works on the list left by the first. "a" keeps index 0 while its commands are
  // replaced, twice within this text, and the new "c" goes to the end, so indices of earlier
  // programs stay valid.
  ASSERT_TRUE(ParseActorPrograms("[c]\nvanish\n[a]\nwait 3\n[a]\nwait 4\nwait 5\n", programs,
                                 problems));
  ASSERT_EQ(programs.size(), 3u);
  EXPECT_EQ(programs[0].name, "a");
  ASSERT_EQ(programs[0].commands.size(), 2u) << "the later section wins";
  EXPECT_FLOAT_EQ(programs[0].commands[0].a, 4.0f);
  EXPECT_EQ(programs[2].name, "c");
}

TEST(ActorProgram, WaitMoveRepeatEndsAfterExactTime) {
  const auto programs = ParseOk("[p]\nwait 0.5\nmoveby 10 0 1\nrepeat 3\n");
  RecordingTarget target;
  ActorProgramState state;
  StartActorProgram(state, &programs[0]);
  int steps = 0;
  // One round takes 0.5 + 1 = 1.5 s, and repeat 3 means three rounds in all, so 4.5 s or 45 steps.
  // The step that finishes returns false and is not counted in the loop, hence the + 1 below. The
  // limit of 1000 stops a runner that never ends.
  while (StepActorProgram(state, 0.1f, target)) {
    ++steps;
    ASSERT_LT(steps, 1000);
  }
  EXPECT_EQ(steps + 1, 45) << "ends on the step that reaches 4.5 s";
  // An exact comparison works because a finished move lands on its target instead of adding up
  // small steps.
  EXPECT_EQ(target.position.x, 30.0f);
  EXPECT_EQ(target.position.y, 0.0f);
  EXPECT_FALSE(StepActorProgram(state, 0.1f, target));

  RecordingTarget big;
  StartActorProgram(state, &programs[0]);
  // Time left over from one command goes to the next: 0.5 wait, 1 move and 0.5 wait use up the 2
  // s, so the second move has begun with nothing elapsed.
  EXPECT_TRUE(StepActorProgram(state, 2.0f, big));
  EXPECT_EQ(big.position.x, 10.0f);
  EXPECT_EQ(state.pc, 1u) << "second move just begun";
  EXPECT_TRUE(state.started);
  EXPECT_FLOAT_EQ(state.elapsed, 0.0f);
}

TEST(ActorProgram, EasedMoveAndZeroTimeLoops) {
  const auto eased = ParseOk("[p]\nmoveto 100 0 2 in\n");
  RecordingTarget target;
  ActorProgramState state;
  StartActorProgram(state, &eased[0]);
  EXPECT_TRUE(StepActorProgram(state, 1.0f, target));
  // Half of the 2 s gives 0.5, and easing in squares it: 0.25 of the 100 units.
  EXPECT_FLOAT_EQ(target.position.x, 25.0f);
  // The step falls 5 microseconds short of the end. Such a remainder counts as done, so rounding
  // in dt does not cost an extra step.
  EXPECT_FALSE(StepActorProgram(state, 1.0f - 0.000005f, target)) << "near-complete counts";
  EXPECT_EQ(target.position.x, 100.0f);

  // A loop that takes no time runs one round per step; without that rule a single step would never
  // return.
  const auto ticking = ParseOk("[p]\nevent tick\nrepeat\n");
  RecordingTarget ticks;
  StartActorProgram(state, &ticking[0]);
  EXPECT_TRUE(StepActorProgram(state, 0.1f, ticks));
  EXPECT_TRUE(StepActorProgram(state, 0.1f, ticks));
  EXPECT_EQ(ticks.calls, (std::vector<std::string>{"event tick", "event tick"}));

  std::string many = "[p]\n";
  // Commands that take no time are limited to 64 per step. The other 6 of these 70 run in the next
  // step, which even a dt of 0 lets through.
  for (int i = 0; i < 70; ++i) many += "stopshoot\n";
  const auto zero_time = ParseOk(many);
  RecordingTarget bounded;
  StartActorProgram(state, &zero_time[0]);
  EXPECT_TRUE(StepActorProgram(state, 0.0f, bounded));
  EXPECT_EQ(bounded.calls.size(), 64u);
  EXPECT_FALSE(StepActorProgram(state, 0.0f, bounded));
  EXPECT_EQ(bounded.calls.size(), 70u);
}

TEST(ActorProgram, LeaveVanishAndNoProgram) {
  struct Case {
    const char* text;
    float vx;
    float vy;
  };
  // Without seconds the speed is 300; with 2 seconds it is 400, a way of 800 units. The small
  // tolerance allows for a direction that is kept as an angle.
  const Case cases[] = {{"[p]\nleave\n", 0.0f, 300.0f}, {"[p]\nleave left 2\n", -400.0f, 0.0f}};
  for (const Case& c : cases) {
    const auto programs = ParseOk(c.text);
    RecordingTarget target;
    ActorProgramState state;
    StartActorProgram(state, &programs[0]);
    EXPECT_FALSE(StepActorProgram(state, 0.1f, target));
    EXPECT_NEAR(target.left.x, c.vx, 0.01f) << c.text;
    EXPECT_NEAR(target.left.y, c.vy, 0.01f) << c.text;
    EXPECT_TRUE(state.finished);
  }
  // Vanish ends the program at once, so the event after it must not appear in the log.
  const auto gone = ParseOk("[p]\nshoot ring\nvanish\nevent never\n");
  RecordingTarget target;
  ActorProgramState state;
  StartActorProgram(state, &gone[0]);
  EXPECT_FALSE(StepActorProgram(state, 0.1f, target));
  EXPECT_EQ(target.calls, (std::vector<std::string>{"shoot ring", "vanish"}));
  // After a reset the state has no program, and stepping it reports finished.
  ResetActorProgram(state);
  EXPECT_FALSE(StepActorProgram(state, 0.1f, target));
}

TEST(ActorProgram, OversizedTextKeepsProgramsAsTheyWere) {
  std::vector<ActorProgram> programs = ParseOk("[a]\nwait 1\n");
  std::vector<ActorProgramProblem> problems;
  // If this text were parsed, its empty section would replace "a" and leave it without commands.
  // One command remaining shows that the size is checked before anything is changed.
  std::string huge = "[a]\n";
  huge.resize(kMaxActorProgramTextBytes + 1, '\n');
  EXPECT_FALSE(ParseActorPrograms(huge, programs, problems));
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_EQ(programs[0].commands.size(), 1u);
  ASSERT_EQ(problems.size(), 1u);
}

TEST(ActorProgram, EveryPrefixParses) {
  const std::string text =
      "\xEF\xBB\xBF[move Zig] // c\nmoveto 1e2 -5 2 inout\nleave 45 1\nrepeat 2\n[x\nwait .5%\n";
  // The cuts run from the empty text to the whole one and fall inside the byte order mark, a
  // header, numbers and words. The result is ignored, since many cuts are rightly refused; what
  // counts is that parsing ends and that problems name a line from 1 up.
  for (std::size_t n = 0; n <= text.size(); ++n) {
    std::vector<ActorProgram> programs;
    std::vector<ActorProgramProblem> problems;
    ParseActorPrograms(std::string_view(text).substr(0, n), programs, problems);
    for (const ActorProgramProblem& p : problems) EXPECT_GE(p.line, 1);
  }
}

}  // namespace
}  // namespace torvex
