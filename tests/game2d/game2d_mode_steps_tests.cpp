// The 2D host's mode steps: key repeat, the free mode's step input and its
// carried-over steps, a replay that runs out, the drain of a world's queue,
// and the weather (its settings lookup, its view and its drawing).
#include <gtest/gtest.h>

#include "tests/game2d/call_by_full_name.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game2d/draw_services_fake.h"
#include "game2d/picture_platform_stub.h"
#include "runtime/game2d/host/genre_host_glue.h"
#include "runtime/game2d/game2d_genre_steps.h"
#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_system_access.h"
#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/game2d_world.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/input/frame_driver.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/worlds/mode_worlds.h"
#include "runtime/game2d/common/weather_particles.h"
#include "runtime/game2d/worlds/world_step_queue.h"
#include "runtime/game2d/tools/frame_profiler.h"
#include "runtime/render/sprite_batch_2d.h"
#include "tests/game2d/game2d_test_sources.h"

namespace torvex {
namespace {

// SetUp's log sink is a lambda without a capture, so the lines it takes live in this function's
// static, which outlasts the fixture. They carry over from test to test until SetUp or a test
// clears them.
std::vector<std::string>& StepLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

// Plays frames, each with its own input and length; past the list the
// run ends.
class StepFramesDriver final : public testing::ClockedFrameDriver {
 public:
  // The base keeps the clock in now. PollInput moves it by hand, so a test's time comes from its
  // frame list and not from how long the machine takes.
  StepFramesDriver() : ClockedFrameDriver(5.0) {}
  // One poll's answer. The seconds are those that pass before the input is handed over, so a list
  // usually opens with a frame of length 0, and a press of 0.001 s lies well inside one 1/60 s
  // step.
  struct Frame {
    Game2DRawInput input;
    double seconds = 1.0 / 60.0;
  };
  std::vector<Frame> frames;
  std::size_t polls = 0;
  // Moves the clock before it hands out the input, then goes on to the next frame. Past the end it
  // returns false and leaves both clock and input as they were. An empty list therefore ends a run
  // at its first poll, which the tests see as the run's result "cancel".
  bool PollInput(Game2DRawInput& input) override {
    if (polls >= frames.size()) return false;
    now += frames[polls].seconds;
    input = frames[polls++].input;
    return true;
  }
};

// Makes the frame driver and, when asked, the sprite batch for the host under test. The host owns
// what it gets; the test reaches the batch through the plain pointer kept here.
class StepPlatform final : public testing::PicturePlatformStub {
 public:
  // Copied into the driver when the driver is made. A later change to this list does not reach a
  // driver that already exists, so set it before the run that creates one.
  std::vector<StepFramesDriver::Frame> next_frames;
  // While this is false the host gets a null batch, which is enough for tests that read words,
  // events and recorder frames. A test that looks at drawn sprites sets it before it begins its
  // game.
  bool batches = false;
  // Not owned: it points into the batch the host holds, and at the newest one if several were
  // made. It stays null when batches is false, so tests that read it turn batches on first.
  testing_fakes::KeepingBatch* batch = nullptr;
  std::unique_ptr<IGame2DFrameDriver> CreateFrameDriver() override {
    auto driver = std::make_unique<StepFramesDriver>();
    driver->frames = next_frames;
    return driver;
  }
  std::unique_ptr<vk2d::ISpriteBatch2D> CreateSpriteBatch() override {
    if (!batches) return nullptr;
    auto made = std::make_unique<testing_fakes::KeepingBatch>();
    // The pointer is taken before the unique_ptr is returned, since ownership goes to the caller
    // with the return.
    batch = made.get();
    return made;
  }
};

// Data texts by name; every read is noted.
// Logs every frame it sees; replays `frames_left` frames, then runs out
// (negative: records without end).
class StepRecorder final : public IGame2DRecorder {
 public:
  // Copies of the frames in step order, one for each step let through. The step that is refused at
  // the end of a replay leaves no entry.
  std::vector<Game2DInputFrame> seen;
  int frames_left = -1;
  bool Step(Game2DInputFrame* frame) override {
    // The zero test comes before the count goes down, so a start value of 2 lets two steps through
    // and refuses the third. A negative count is neither tested nor changed, which gives the
    // endless recording.
    if (frames_left == 0) return false;
    if (frames_left > 0) --frames_left;
    seen.push_back(*frame);
    return true;
  }
};

// A genre plug-in whose idle genre raises the listed events at the given
// calls of its step (counted from 0), and whose other answers are set by
// the test; every question and call is noted.
class StepGenres final : public IGame2DGenreSteps {
 public:
  // Keyed by the value of idleCalls at the time of the step. Because that number keeps growing, an
  // entry fires once and is not raised again when later or carried-over steps run, unless a test
  // sets idleCalls back.
  std::map<int, std::vector<std::string>> eventsAtCall;
  // Counts steps of the idle genre alone; steps of other genres appear in calls. Tests use it as
  // the number of free-mode steps that really ran.
  int idleCalls = 0;
  // The calls in the order the host made them, with the genre as its number and a suffix such as "
  // held" or " drawn". Tests compare the whole list, so order, repeats and missing calls all show.
  // Questions that go through Answer leave no entry.
  std::vector<std::string> calls;
  std::map<std::string, bool> answers;  // "<question> <genre>"
  // Builds the key from the question, a space and the genre's number, such as "active 4" for tower
  // defence. A key the test did not set is created as false by operator[], so a fresh plug-in
  // answers no to each question.
  bool Answer(const char* question, Game2DGenreKind genre) {
    return answers[std::string(question) + " " + std::to_string(static_cast<int>(genre))];
  }
  bool IsActive(Game2DGenreKind genre) override { return Answer("active", genre); }
  // Reads the same "active" key as IsActive, so a test cannot make the two answers differ.
  bool IsRunningWhileBound(Game2DGenreKind genre) override { return Answer("active", genre); }
  void Reset(Game2DGenreKind genre) override { calls.push_back("reset " + std::to_string(static_cast<int>(genre))); }
  bool InPlay(Game2DGenreKind genre) override { return Answer("inplay", genre); }
  bool ScreenIsOpen(Game2DGenreKind genre) override { return Answer("open", genre); }
  bool ScreenIsShown(Game2DGenreKind genre) override { return Answer("shown", genre); }
  bool ScreenStepDue(Game2DGenreKind genre) override { return Answer("stepdue", genre); }
  void DrawPhysics(float) override { calls.push_back("physics draw"); }
  bool TakesRealInput(Game2DGenreKind genre) override { return Answer("realinput", genre); }
  void DrawScreen(Game2DGenreKind genre, IRpgDrawContext*) override {
    calls.push_back("draw " + std::to_string(static_cast<int>(genre)));
  }
  bool CanOpenScreen(Game2DGenreKind genre) override { return Answer("canopen", genre); }
  // Notes the attempt before it answers, so a refused opening shows in calls too. The reason is
  // written in both cases; the menu test looks for it in the log line of a refusal.
  bool OpenScreen(Game2DGenreKind genre, std::string* reason) override {
    calls.push_back("openscreen " + std::to_string(static_cast<int>(genre)));
    *reason = "no room";
    return Answer("opens", genre);
  }
  bool HoldsInput(Game2DGenreKind genre) override { return Answer("holds", genre); }
  bool WithholdsInput(Game2DGenreKind genre) override { return Answer("withholds", genre); }
  bool TakesMenuButton(Game2DGenreKind genre) override { return Answer("takesmenu", genre); }
  void OpenExploreMenu() override { calls.push_back("exploremenu"); }
  void IdleFrame(double*) override { calls.push_back("idle frame"); }
  bool EndNeeded(Game2DGenreKind genre) override { return Answer("endneeded", genre); }
  // Notes the step of any genre, with " held" when the host keeps the input from it. Only the idle
  // genre goes on to raise the words listed for this call, each at the position (3, 4), and then
  // counts the call.
  void Step(Game2DGenreKind genre, const Game2DGenreStepArgs& step) override {
    calls.push_back("step " + std::to_string(static_cast<int>(genre)) + (step.hold ? " held" : ""));
    if (genre != Game2DGenreKind::kIdle) return;
    for (const std::string& word : eventsAtCall[idleCalls]) step.events->push_back(Game2DWorldEvent{word, 3, 4});
    ++idleCalls;
  }
  // The word a screen answers, and whether it returns.
  std::map<int, std::pair<std::string, bool>> screenWords;
  // Input arrives as a pointer, and null means that the host withheld it, which the note records.
  // A genre without an entry in screenWords answers an empty word and false.
  std::string ScreenStep(Game2DGenreKind genre, const UiInputState* input, float, IRpgDrawContext*,
                         bool* returns) override {
    calls.push_back("screen " + std::to_string(static_cast<int>(genre)) + (input == nullptr ? " withheld" : ""));
    const std::pair<std::string, bool>& word = screenWords[static_cast<int>(genre)];
    if (returns != nullptr) *returns = word.second;
    return word.first;
  }
  double rhythmInputSeconds = 0;  // the time the rhythm input reports
  // Reports the time set by the test in place of a measured one, so the profiler's rhythm column
  // has a value known beforehand.
  void RhythmInput(const Game2DRawInput&, const TouchPad2D&, std::int64_t, bool, bool, double* elapsed) override {
    calls.push_back("rhythm input");
    *elapsed = rhythmInputSeconds;
  }
  bool BlocksSave(Game2DGenreKind genre) override { return Answer("blocks", genre); }
  void RunStarts(Game2DGenreKind genre) override { calls.push_back("runstart " + std::to_string(static_cast<int>(genre))); }
  // The " drawn" suffix tells whether the host passed a draw context, which the tests of End use
  // to tell a genre ended with drawing from one ended without.
  void End(Game2DGenreKind genre, IRpgDrawContext* draw) override {
    calls.push_back("end " + std::to_string(static_cast<int>(genre)) + (draw != nullptr ? " drawn" : ""));
  }
  void NotifyRebuilt(Game2DGenreKind genre) override {
    calls.push_back("rebuilt " + std::to_string(static_cast<int>(genre)));
  }
};

// Drives the one Game2DHost instance that the tests in this process share. Its platform, texts and
// genre plug-in are members of the fixture, so the host holds pointers to them just between SetUp
// and TearDown, and each test starts from an ended game.
class Game2DModeStepsTest : public ::testing::Test {
 protected:
  // Order matters here: the old game ends first, then a short free game runs to its end to let go
  // of held keys, and just then come the texts and the genre plug-in. The plug-in is detached
  // during that short run, so it leaves no entries in calls.
  void SetUp() override {
    SetGame2DLogSink([](const char* line) { StepLogLines().emplace_back(line); });
    host().End();
    host().SetPlatform(&m_platform);
    // Keys an earlier test's run held are let go as at the start of every
    // run: a run whose first poll finds no window.
    host().SetRecorder(nullptr);
    host().SetGenreSteps(nullptr);
    ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
    // No frames are listed yet, so the driver's first poll returns false and the run comes back
    // with "cancel". A different word here means that the host carried something over from an
    // earlier test.
    ASSERT_EQ(host().Run(0), "cancel");
    host().End();
    host().SetTextSource(&m_texts);
    host().SetGenreSteps(&m_genres);
    // The short run above may have written to the log, and tests compare the lines by position or
    // as a whole list.
    StepLogLines().clear();
  }
  // The host outlives the fixture. It therefore ends its game while the genre plug-in, texts and
  // platform are still attached, and then drops each pointer before the members are destroyed.
  void TearDown() override {
    // Takes out the step functions for kinds 0 to 4, which InstallModeSteps may have set, so a
    // later test that does not install them starts without any.
    for (Game2DModeKind kind = 0; kind < 5; ++kind) host().SetModeStep(kind, {});
    host().End();
    host().SetRecorder(nullptr);
    host().SetGenreSteps(nullptr);
    host().SetTextSource(nullptr);
    host().SetPlatform(nullptr);
    ResetGame2DLogForTest();
  }
  static Game2DHost& host() { return Game2DHost::Instance(); }
  // Copies the recorded words, oldest first, so a result stays valid when the host records more.
  std::vector<std::string> LastEvents() const {
    std::vector<std::string> events;
    for (int i = 0; i < host().LastEventCount(); ++i) events.push_back(host().LastEvent(i));
    return events;
  }
  // One drawn frame's sprites of the weather's layer.
  std::vector<testing_fakes::DrawnSprite> DrawnWeather() {
    // Empties the batch first so that it holds one picture and not those of earlier draws. The
    // batch must exist, so a caller turns batches on before its game begins.
    m_platform.batch->drawn.clear();
    host().Draw();
    std::vector<testing_fakes::DrawnSprite> drawn;
    for (const testing_fakes::DrawnSprite& d : m_platform.batch->drawn) {
      if (d.layer == 11) drawn.push_back(d);
    }
    return drawn;
  }
  StepPlatform m_platform;
  testing::MapTextSource m_texts;
  StepGenres m_genres;
};

// Works by calling FireKeyEvents directly with a fixed length of 1/60 s, without a run or a
// driver, so the count of calls is the time.
TEST_F(Game2DModeStepsTest, AHeldDirectionFiresAtOnceThenAfterFourTenthsThenEveryTenth) {
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  const float dt = 1.0f / 60.0f;
  Game2DInputFrame right;
  right.moveX = 1;
  std::vector<int> fired_at;
  std::string result;
  for (int step = 0; step < 33; ++step) {  // 0.55 s
    // Comparing the count of recorded events before and after the call shows whether this very
    // step fired, since an unbound word is recorded and nothing else adds one here.
    const int before = host().LastEventCount();
    host().FireKeyEvents(right, dt, &result);
    if (host().LastEventCount() != before) fired_at.push_back(step);
  }
  // Four tenths of a second are 24 steps of 1/60 s and one tenth is 6, so the repeats come at 24
  // and 30. The next would be at 36, past the 33 steps taken.
  EXPECT_EQ(fired_at, (std::vector<int>{0, 24, 30}));
  EXPECT_EQ(host().LastEvent(0), "key:right");
  EXPECT_EQ(result, "");

  // A let-go direction starts again from its first press; pressed buttons
  // fire in the order of their bits, and a returning word becomes the
  // result while the next waits for the following run.
  host().RegisterEventActions("key:shot", "return");
  host().RegisterEventActions("key:menu", "return");
  Game2DInputFrame buttons;
  // Both buttons go down in the same frame. The expected order is shot, then menu, although menu
  // is written first here, because the order comes from the bits.
  buttons.pressed = (1u << kGame2DButtonMenu) | (1u << kGame2DButtonShot);
  host().FireKeyEvents(buttons, dt, &result);
  EXPECT_EQ(result, "key:shot");
  // The frame before had no direction, which counts as letting go. The right key therefore fires
  // at this first call, without waiting for a repeat.
  host().FireKeyEvents(right, dt, &result);
  EXPECT_EQ(host().LastEvent(host().LastEventCount() - 1), "key:right");
  m_platform.next_frames.assign(2, {});
  EXPECT_EQ(host().Run(0), "key:menu") << "the queued word is answered at once";
}

// Runs a whole game with a recorder attached, so that what the steps see can be compared with what
// the driver handed out between them.
TEST_F(Game2DModeStepsTest, AFreeTapBetweenTwoStepsStillMovesOneStep) {
  constexpr int kLeft = 0x25, kRight = 0x27;
  struct Case {
    const char* name;
    std::vector<int> keys;  // pressed together in one short frame, then let go
    float want_x;
  };
  const Case cases[] = {
      {"left", {kLeft}, -1.0f},
      {"right", {kRight}, 1.0f},
      {"left and right", {kLeft, kRight}, -1.0f},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
    host().InstallModeSteps();
    StepRecorder recorder;
    // The recorder is a local of the loop and the host keeps its address, so it is detached again
    // at the end of each round.
    host().SetRecorder(&recorder);
    Game2DRawInput down;
    for (int key : c.keys) down.keys[static_cast<std::size_t>(key)] = 1;
    // The start, a step, the press and the release inside a thousandth of
    // a second each, then one more step.
    m_platform.next_frames = {{{}, 0}, {{}, 1.0 / 60.0}, {down, 0.001}, {{}, 0.001}, {{}, 1.0 / 60.0}};
    // Press and release together take 0.002 s, less than one step of about 0.0167 s, so no step
    // falls due while the key is down. The last frame's step must still see the tap, or a quick
    // press would be lost.
    host().Run(0);
    ASSERT_GE(recorder.seen.size(), 2u) << c.name;
    EXPECT_EQ(recorder.seen.front().moveX, 0.0f) << c.name;
    // With both keys pressed in one short frame the expected move is -1, so left wins over right
    // and the two do not cancel to 0.
    EXPECT_EQ(recorder.seen.back().moveX, c.want_x) << c.name;
    // The tap is carried as a move alone. The held bits show the keys as they are at the step, and
    // by then they are up.
    EXPECT_EQ(recorder.seen.back().held, 0u) << c.name;
    host().SetRecorder(nullptr);
    host().End();
  }
}

// Has the idle genre raise a returning word at a chosen step, counts the steps that ran, and then
// asks for a frame of zero new steps to see how many were kept for later.
TEST_F(Game2DModeStepsTest, AnEventEndsTheFreeBatchAndCarriesAtMostEightStepsOver) {
  struct Case {
    int due, event_at, want_carried, want_idle_steps;
  };
  // Calls count from 0, so an event at call 1 ends the batch after 2 steps and 5 - 2 = 3 are
  // carried. With 20 due and an event at call 0, 19 are left and the limit cuts them to 8. With 3
  // due and the event at call 2 nothing is left.
  const Case cases[] = {{5, 1, 3, 2}, {20, 0, 8, 1}, {3, 2, 0, 3}};
  for (const Case& c : cases) {
    ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
    host().RegisterEventActions("goal", "return");
    m_genres.answers["active 0"] = true;  // idle
    // The count must start again with each case, since event_at is compared with it.
    m_genres.idleCalls = 0;
    m_genres.eventsAtCall = {{c.event_at, {"goal"}}};
    EXPECT_EQ(host().StepFreeMode(c.due, false), "goal") << c.due;
    EXPECT_EQ(m_genres.idleCalls, c.want_idle_steps) << c.due;
    // The carried steps now run through the same plug-in, but the word does not come again,
    // because the idle call count has moved past event_at.
    host().Step(0);  // no new steps: only the carried ones
    EXPECT_EQ(host().StepsLastFrame(), c.want_carried) << c.due;
    host().End();
  }
}

// Three words come from one step: one unbound, two bound to return. A call can give back a single
// word, so the second returning word has to wait in the host and must not be lost.
TEST_F(Game2DModeStepsTest, TwoReturningEventsOfOneStepGiveTheFirstNowAndTheSecondNext) {
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  host().RegisterEventActions("door", "return");
  host().RegisterEventActions("coin", "return");
  m_genres.answers["active 0"] = true;
  m_genres.eventsAtCall = {{0, {"tick", "door", "coin"}}};
  EXPECT_EQ(host().StepFreeMode(1, false), "door");
  EXPECT_EQ(LastEvents(), std::vector<std::string>{"tick"}) << "a word that does not return is recorded";
  m_platform.next_frames.assign(2, {});
  EXPECT_EQ(host().Run(0), "coin");
}

// Asks for five steps while the recorder has two frames. The stop must come from the refused third
// frame in each of the three modes, with no world stepped on an input that does not exist.
TEST_F(Game2DModeStepsTest, AReplayShorterThanTheStepsDueEndsWithoutFurtherSteps) {
  for (const Game2DModeKind mode : {kGame2DFree, kGame2DShmup, kGame2DPlatform}) {
    ASSERT_TRUE(host().BeginMode(320, 180, 60, mode));
    StepRecorder recorder;
    recorder.frames_left = 2;
    host().SetRecorder(&recorder);
    m_genres.answers["active 0"] = true;
    m_genres.idleCalls = 0;
    std::string result;
    if (mode == kGame2DFree) result = host().StepFreeMode(5, false);
    if (mode == kGame2DShmup) result = host().StepShmupMode(5, false);
    if (mode == kGame2DPlatform) result = host().StepPlatformMode(5, false);
    EXPECT_EQ(result, "replay:end") << mode;
    // Each mode keeps its own measure of steps done: the idle genre's calls in the free mode, the
    // world's time times 60 in the shoot-'em-up, and the step count of the world's queue in the
    // platform mode. Rounding takes out the small error of the summed time.
    const int stepped = mode == kGame2DFree    ? m_genres.idleCalls
                        : mode == kGame2DShmup ? static_cast<int>(std::lround(host().ShmupWorld().elapsed * 60))
                                               : host().ModeWorldQueue(mode).steps;
    EXPECT_EQ(stepped, 2) << mode;
    // The recorder ends with this round of the loop, so the host must let go of its address before
    // the next game begins.
    host().SetRecorder(nullptr);
    host().End();
  }
}

// The platform world steps in the run: the script's timer and events go to
// it, a stopping word ends the batch, the words before it are recorded, and
// a cue plays as the host's request.
TEST_F(Game2DModeStepsTest, ThePlatformWorldStepsAndTakesTheScriptsTimersAndEvents) {
  using Value = Game2DScriptBinding::Value;
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
  Value out;
  // At 60 steps a second 0.05 s is three steps. The two steps below reach about 0.033 s and leave
  // the timer waiting; the next one brings it due.
  ASSERT_TRUE(CallByFullName("Game2D.addTimer", {Value::Text("bell"), Value::Number(0.05)}, out));
  // The zero is the endRun argument. The word is recorded and the batch runs on, so the first call
  // below returns an empty result.
  ASSERT_TRUE(CallByFullName("Game2D.pushEvent", {Value::Text("hello"), Value::Number(0)}, out));
  PlatformWorld2D& world = host().PlatformHost().world;
  world.QueueCue(kPlatformCueShake, "", 0, 0, 200, 5);
  EXPECT_EQ(host().StepPlatformMode(2, false), "");
  EXPECT_EQ(LastEvents(), std::vector<std::string>{"hello"});
  EXPECT_GT(host().ShakeRemaining(), 0.0f) << "the cue became the host's shake";
  // Ten steps are asked for but one is taken. The timer word is not bound to any action here and
  // still ends the batch, while "hello" above did not.
  EXPECT_EQ(host().StepPlatformMode(10, false), "timer:bell");
  EXPECT_NEAR(world.time, 3.0 / 60, 1e-6) << "the stopping step ends the batch";
  host().End();
}

// Game2D.pushEvent ends the step with its word in every mode that keeps
// the script's events, the free mode included; with endRun false the word
// is only recorded.
TEST_F(Game2DModeStepsTest, APushedEventWithEndRunEndsTheStepInEachMode) {
  using Value = Game2DScriptBinding::Value;
  for (const Game2DModeKind mode : {kGame2DFree, kGame2DShmup, kGame2DPlatform}) {
    ASSERT_TRUE(host().BeginMode(320, 180, 60, mode));
    // Takes one step through the function that belongs to the mode. It returns the word that ended
    // the step, or an empty text.
    const auto step = [this, mode] {
      if (mode == kGame2DFree) return host().StepFreeMode(1, false);
      if (mode == kGame2DShmup) return host().StepShmupMode(1, false);
      return host().StepPlatformMode(1, false);
    };
    Value out;
    ASSERT_TRUE(CallByFullName("Game2D.pushEvent", {Value::Text("quiet"), Value::Number(0)}, out));
    EXPECT_EQ(step(), "") << mode;
    EXPECT_EQ(LastEvents(), std::vector<std::string>{"quiet"}) << mode;
    // With the second argument left out the event ends the run, unlike the zero passed for
    // "quiet".
    ASSERT_TRUE(CallByFullName("Game2D.pushEvent", {Value::Text("loud")}, out));
    EXPECT_EQ(step(), "loud") << mode;
    EXPECT_EQ(LastEvents(), std::vector<std::string>{"quiet"}) << mode << ": the word that ends is not recorded";
    host().End();
  }
}

// Game2D.elapsed and the UI values read each mode's own world: the
// platform world's clock, score, lives and hit points, the free mode's
// seconds and objects; not the host's time since the game began.
TEST_F(Game2DModeStepsTest, ElapsedAndTheUiValuesReadTheModesOwnWorld) {
  using Value = Game2DScriptBinding::Value;
  Value out;
  // The start value of -1 differs from each value expected below, so a key that is known but not
  // filled in fails its comparison.
  const auto ui = [](const char* key) {
    float value = -1;
    EXPECT_TRUE(host().UiValues().Value(key, &value)) << key;
    return value;
  };
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
  PlatformWorld2D& world = host().PlatformHost().world;
  world.score = 120;
  world.lives = 4;
  host().StepPlatformMode(6, false);
  // Six steps have taken both clocks to about 0.1 s. Setting the world's clock apart makes the two
  // differ, so a reading taken from the host would show here.
  world.time = 2.5;  // the world's clock, apart from the host's
  ASSERT_TRUE(CallByFullName("Game2D.elapsed", {}, out));
  EXPECT_EQ(out.ToString(), "2.5");
  EXPECT_FLOAT_EQ(ui("g2d:elapsed"), 2.5f);
  EXPECT_FLOAT_EQ(ui("g2d:score"), 120.0f);
  EXPECT_FLOAT_EQ(ui("g2d:lives"), 4.0f);
  EXPECT_FLOAT_EQ(ui("g2d:hp"), static_cast<float>(world.PlayerHp()));
  EXPECT_FLOAT_EQ(ui("g2d:maxhp"), static_cast<float>(world.PlayerMaxHp()));
  host().End();

  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  ASSERT_TRUE(CallByFullName("Game2D.addRect", {Value::Text("box"), Value::Number(4), Value::Number(5),
                                                Value::Number(16), Value::Number(8)},
                             out));
  // Thirty steps are half a second, which leaves room above the 0.4 checked below.
  host().StepFreeMode(30, false);
  ASSERT_TRUE(CallByFullName("Game2D.elapsed", {}, out));
  EXPECT_NEAR(out.number, host().Objects().Elapsed(), 1e-9);
  EXPECT_GT(out.number, 0.4);
  EXPECT_FLOAT_EQ(ui("g2d:sprites"), 1.0f);
  host().End();
}

// Fills the world's queue by hand and then steps, to show the order of the drain: cues first, then
// events in the order they were pushed, up to the first one that stops.
TEST_F(Game2DModeStepsTest, AShmupWorldsStopEventEndsTheDrainAndTheRestComeLater) {
  ASSERT_TRUE(host().Begin(320, 180, 60));
  // Binds an action that does not return. The event is carried out and recorded, and the drain
  // goes on to the next one.
  host().RegisterEventActions("boss", "hitstop 100");
  ActionWorld2D& world = host().ShmupWorld();
  world.QueueCue(kCueShake, "", 0, 0, 200, 5);
  world.PushEvent("boss", 0, 0, 0, 0, false);
  // The last argument marks an event that ends the run by itself, without a bound action. "boss"
  // and "pickup" pass false and are recorded.
  world.PushEvent("stage1", 0, 0, 0, 0, true);
  world.PushEvent("pickup", 0, 0, 0, 0, false);
  world.PushEvent("clear", 0, 0, 0, 0, true);
  // One of the three steps due runs. Its drain handles "boss", stops at "stage1" and leaves
  // "pickup" and "clear" in the queue.
  EXPECT_EQ(host().StepShmupMode(3, false), "stage1");
  EXPECT_FLOAT_EQ(static_cast<float>(world.elapsed), 1.0f / 60) << "a stop event in the queue ends the batch";
  EXPECT_GT(host().ShakeRemaining(), 0.0f) << "cues are carried out before the events";
  EXPECT_EQ(LastEvents(), std::vector<std::string>{"boss"});
  // With no step due the queue is still drained, so the events left behind come out: "pickup" is
  // recorded and "clear" ends the drain.
  EXPECT_EQ(host().StepShmupMode(0, false), "clear");
  EXPECT_EQ(LastEvents(), (std::vector<std::string>{"boss", "pickup"}));
  EXPECT_TRUE(world.events.empty());
}

// Lets events fall due from the timetable while the world steps, and binds one of them in the
// world's own action list.
TEST_F(Game2DModeStepsTest, TheShmupTimetablesEventRowsAreWorldEventsOfTheirStep) {
  ASSERT_TRUE(host().Begin(320, 180, 60));
  ActionWorld2D& world = host().ShmupWorld();
  std::string errors;
  // The list is keyed by the full word. A timetable row holds just "boss", and the world raises it
  // with "custom:" in front, so binding the bare word would not match.
  ASSERT_TRUE(ParseEventActionList(world.eventActions, "custom:boss", "return", errors));
  // The world's time is about 0.033 s after two steps and 0.05 s after three. The wave at 0.02 s
  // therefore falls due in the second step and the boss at 0.05 s in the third.
  for (const auto& [time, word] : {std::pair{0.02f, "wave"}, std::pair{0.05f, "boss"}}) {
    TimelineEntry row;
    row.time = time;
    row.kind = WaveKind2D::Event;
    row.event = word;
    world.timetable.Add(row);
  }
  // The rows go in first and are finalized once, before the world takes a step.
  world.timetable.Finalize();
  EXPECT_EQ(host().StepShmupMode(10, false), "custom:boss");
  EXPECT_EQ(std::lround(world.elapsed * 60), 3) << "the step the returning row fell due in ends the batch";
  EXPECT_EQ(LastEvents(), std::vector<std::string>{"custom:wave"});
}

// Compares three single steps: without a menu press, with one while tower defence refuses to open,
// and with one while its screen is open.
TEST_F(Game2DModeStepsTest, MenuOpensTheTowerDefenceScreenAndNeverTheRoguelikeOverIt) {
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  // Gives the tail of an answer key, so "active" with tower defence becomes "active 4" and with
  // the roguelike "active 3".
  const auto genre = [](Game2DGenreKind g) { return " " + std::to_string(static_cast<int>(g)); };
  for (const Game2DGenreKind g : {Game2DGenreKind::kDefense, Game2DGenreKind::kDungeon}) {
    m_genres.answers["active" + genre(g)] = true;
    m_genres.answers["inplay" + genre(g)] = true;
    m_genres.answers["canopen" + genre(g)] = true;
  }
  // The refusal is wanted: it lets the test see the reason in the log and shows that the press is
  // then offered to the roguelike.
  m_genres.answers["opens" + genre(Game2DGenreKind::kDefense)] = false;
  // This recorder passes the frame on unchanged, so the steps see no menu press. It also replaces
  // any live input with the frames of the calls made here.
  StepRecorder menu;
  host().SetRecorder(&menu);
  // Without a menu press nothing opens.
  host().StepFreeMode(1, false);
  EXPECT_EQ(m_genres.calls, (std::vector<std::string>{"step 4", "step 3"}));
  m_genres.calls.clear();
  // Sets the menu bit in the frame of each step on its way to the world, which presses the button
  // without a key or a driver. Other bits stay as they were.
  struct MenuRecorder final : IGame2DRecorder {
    bool Step(Game2DInputFrame* frame) override {
      frame->pressed |= 1u << kGame2DButtonMenu;
      return true;
    }
  } press;
  host().SetRecorder(&press);
  StepLogLines().clear();
  host().StepFreeMode(1, false);
  // Each genre is offered the press just before its own step, tower defence first. Both refuse, so
  // both attempts are listed and both genres still step.
  EXPECT_EQ(m_genres.calls, (std::vector<std::string>{"openscreen 4", "step 4", "openscreen 3", "step 3"}));
  // The first line belongs to tower defence, as it is asked first; its text ends with the reason
  // the plug-in wrote.
  EXPECT_EQ(StepLogLines().front(), "[Game2D] タワーディフェンスの画面を開けません: no room\n");
  m_genres.calls.clear();
  m_genres.answers["open" + genre(Game2DGenreKind::kDefense)] = true;
  host().StepFreeMode(1, false);
  EXPECT_EQ(m_genres.calls, (std::vector<std::string>{"step 4", "step 3"}))
      << "the roguelike screen never opens over the tower-defence one";
  host().SetRecorder(nullptr);
}

// The screens after cards and rhythm step in their order while each says
// so; a screen that holds the input leaves the later ones none, and the
// explore screen gets the input only in the free mode and when it asks.
// A rhythm game may keep the input from the genres stepped after it.
TEST_F(Game2DModeStepsTest, ARhythmGameWithholdsTheInputOfTheGenresAfterIt) {
  // These are rhythm, exploration and physics. The expected list shows that they step in that
  // order and not in the order of their numbers.
  for (const char* active : {"active 2", "active 1", "active 7"}) m_genres.answers[active] = true;
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  m_genres.calls.clear();
  host().StepFreeMode(1, false);
  EXPECT_EQ(m_genres.calls, (std::vector<std::string>{"step 2", "step 1", "step 7"}));
  m_genres.answers["withholds 2"] = true;
  m_genres.calls.clear();
  host().StepFreeMode(1, false);
  // Rhythm itself is not held, since it is stepped before its answer matters. Both genres after it
  // still step, so their time goes on, but without input.
  EXPECT_EQ(m_genres.calls, (std::vector<std::string>{"step 2", "step 1 held", "step 7 held"}));
}

TEST_F(Game2DModeStepsTest, TheOtherScreensStepInTheirOrderAndPassTheInputDown) {
  // Turns a genre into the number used in the answer keys.
  const auto id = [](Game2DGenreKind genre) { return std::to_string(static_cast<int>(genre)); };
  for (const Game2DGenreKind genre : {Game2DGenreKind::kIdle, Game2DGenreKind::kExplore, Game2DGenreKind::kDungeon,
                                      Game2DGenreKind::kDefense}) {
    m_genres.answers["stepdue " + id(genre)] = true;
  }
  // The false means that the word does not return by itself. No action is bound to it either, so
  // it ends up among the recorded events.
  m_genres.screenWords[static_cast<int>(Game2DGenreKind::kIdle)] = {"idle:word", false};
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  m_genres.calls.clear();
  host().Step(0);
  // Tower defence, roguelike, exploration, idle is the order expected. Exploration is withheld
  // because it has not asked for the real input, and that does not keep the input from the idle
  // screen after it.
  EXPECT_EQ(m_genres.calls, (std::vector<std::string>{"screen 4", "screen 3", "screen 1 withheld", "screen 0"}));
  EXPECT_EQ(LastEvents(), std::vector<std::string>{"idle:word"});
  m_genres.answers["realinput " + id(Game2DGenreKind::kExplore)] = true;
  // The roguelike is second in the order. Tower defence before it keeps its input, while
  // exploration and idle after it lose theirs, even though exploration now asks for it.
  m_genres.answers["holds " + id(Game2DGenreKind::kDungeon)] = true;
  m_genres.calls.clear();
  host().Step(0);
  EXPECT_EQ(m_genres.calls,
            (std::vector<std::string>{"screen 4", "screen 3", "screen 1 withheld", "screen 0 withheld"}));
  // Removing the key makes the answer false again, as a missing key counts as no.
  m_genres.answers.erase("holds " + id(Game2DGenreKind::kDungeon));
  m_genres.calls.clear();
  host().Step(0);
  EXPECT_EQ(m_genres.calls, (std::vector<std::string>{"screen 4", "screen 3", "screen 1", "screen 0"}));
}

// Plays the same answers in two modes. The first game binds the cards word so that it returns; the
// second leaves it unbound so that the rhythm screen gets its turn.
TEST_F(Game2DModeStepsTest, TheCardsAndRhythmScreensAnswerWordsBeforeTheWorldSteps) {
  const int cards = static_cast<int>(Game2DGenreKind::kCards), rhythm = static_cast<int>(Game2DGenreKind::kRhythm);
  m_genres.answers["open " + std::to_string(cards)] = true;
  m_genres.answers["active " + std::to_string(rhythm)] = true;
  m_genres.answers["stepdue " + std::to_string(rhythm)] = true;
  // The two flags differ on purpose: the cards word needs a bound action to return, while the
  // rhythm word returns at once.
  m_genres.screenWords[cards] = {"cards:done", false};
  m_genres.screenWords[rhythm] = {"rhythm:end", true};
  // The rhythm genre steps only in the free mode; the cards word returns
  // through its bound actions.
  ASSERT_TRUE(host().Begin(320, 180, 60));
  host().RegisterEventActions("cards:done", "return");
  EXPECT_EQ(host().Step(0), "cards:done");
  // No rhythm call appears, although rhythm says it is active and due.
  EXPECT_EQ(m_genres.calls, std::vector<std::string>{"screen 6"});
  // A new game starts without the bindings of the last one. The cards word is therefore recorded
  // here, and the step goes on to the rhythm input and the rhythm screen.
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  m_genres.calls.clear();
  EXPECT_EQ(host().Step(0), "rhythm:end") << "a flagged rhythm word returns without actions";
  EXPECT_EQ(m_genres.calls, (std::vector<std::string>{"screen 6", "rhythm input", "screen 2"}));
  EXPECT_EQ(LastEvents(), std::vector<std::string>{"cards:done"}) << "unbound in this game: only recorded";
}

// Idle is genre 0, Explore 1, Rhythm 2, Dungeon 3, Defense 4, Puzzle 5,
// Cards 6, Physics2D 7.
TEST_F(Game2DModeStepsTest, EndEndsEachGenreWhileItRunsOrAsksForTheEndAndPhysicsAlways) {
  using Calls = std::vector<std::string>;
  // One answer set to true, or an empty text for none, and the end calls it must lead to.
  struct Case {
    const char* answer;
    Calls ends;
  };
  // Puzzle and cards are ended as a pair when either is active or cards asks for the end. Cards
  // gets the draw context and puzzle does not. A request from puzzle alone, "endneeded 5", does
  // not end them.
  const Calls puzzle_and_cards = {"end 5", "end 6 drawn", "end 7"};
  for (const Case& c : {Case{"", {"end 7"}}, Case{"active 5", puzzle_and_cards}, Case{"active 6", puzzle_and_cards},
                        Case{"endneeded 6", puzzle_and_cards}, Case{"endneeded 5", {"end 7"}},
                        Case{"open 6", {"end 7"}}, Case{"active 0", {"end 0 drawn", "end 7"}},
                        Case{"endneeded 1", {"end 1 drawn", "end 7"}}, Case{"active 2", {"end 2 drawn", "end 7"}},
                        Case{"endneeded 3", {"end 3 drawn", "end 7"}}, Case{"active 4", {"end 4 drawn", "end 7"}}}) {
    m_genres.answers.clear();
    // An empty answer is left out, which gives the case where no genre plays and physics alone is
    // ended.
    if (*c.answer != '\0') m_genres.answers[c.answer] = true;
    ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
    m_genres.calls.clear();
    host().End();
    EXPECT_EQ(m_genres.calls, c.ends) << c.answer;
    m_genres.calls.clear();
    // The second call finds no game. It must not reach the plug-in at all, not even for physics,
    // or a genre would be ended twice.
    host().End();
    EXPECT_TRUE(m_genres.calls.empty()) << "an idle host ends nothing";
  }
  // All of them at once: puzzle and cards, tower defence, roguelike,
  // rhythm, exploration, idle, then physics.
  m_genres.answers.clear();
  // Cards is not listed, yet it is ended below, because an active puzzle brings it along.
  for (const char* answer : {"active 0", "active 1", "active 2", "active 3", "active 4", "active 5"}) {
    m_genres.answers[answer] = true;
  }
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  m_genres.calls.clear();
  host().End();
  EXPECT_EQ(m_genres.calls, (Calls{"end 5", "end 6 drawn", "end 4 drawn", "end 3 drawn", "end 2 drawn", "end 1 drawn",
                                   "end 0 drawn", "end 7"}));
}

TEST_F(Game2DModeStepsTest, EveryGenreMayForbidTheSaveAndHearsOfTheRebuild) {
  EXPECT_FALSE(AnyGenreBlocksSave());
  for (int genre = 0; genre < 8; ++genre) {
    // Replaces the whole map, so exactly one genre forbids the save in each round. A genre that is
    // not asked would make its round fail.
    m_genres.answers = {{"blocks " + std::to_string(genre), true}};
    EXPECT_TRUE(AnyGenreBlocksSave()) << genre;
  }
  m_genres.calls.clear();
  NotifyGenresRebuilt();
  // The expected order begins with puzzle and cards and then follows the numbers, with physics
  // last.
  EXPECT_EQ(m_genres.calls, (std::vector<std::string>{"rebuilt 5", "rebuilt 6", "rebuilt 0", "rebuilt 1", "rebuilt 2",
                                                      "rebuilt 3", "rebuilt 4", "rebuilt 7"}));
}

// Feeds the gestures by hand first, then runs frames through the driver, then takes one step with
// the input withheld.
TEST_F(Game2DModeStepsTest, ATapIsAnEventAtItsWorldPositionAndAHeldInputHoldsTheTouchBack) {
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
  host().RegisterEventActions("tap", "return");
  host().SetZoom(2);
  host().SetCamera(10, 20);
  Game2DInputFrame down;
  down.touchDown = 1;
  down.touchX = 100;
  down.touchY = 60;
  // The same point as the press, with the finger lifted. Without a move in between the pair makes
  // a tap, and the word comes at the release and not at the press.
  Game2DInputFrame up = down;
  up.touchDown = 0;
  std::string result;
  EXPECT_FALSE(host().StepTouchGestures(down, 1.0f / 60, &result));
  EXPECT_TRUE(host().StepTouchGestures(up, 1.0f / 60, &result));
  EXPECT_EQ(result, "tap");

  // A finger put down and lifted between two frames is still one press
  // (at design point (160, 200): the game's pixel (40, 50)); while a screen
  // holds the input the steps see no finger.
  StepRecorder recorder;
  host().SetRecorder(&recorder);
  Game2DRawInput finger;
  // The point is given in the design space, four times as fine as this 320-pixel game: 160 / 4 =
  // 40 and 200 / 4 = 50.
  finger.fingers[0] = {1, 160, 200, 1};
  // The finger is down for one frame of 0.001 s, too short for a step. The first step comes with
  // the third frame, when the finger is already up, and must still report the press.
  m_platform.next_frames = {{{}, 0}, {finger, 0.001}, {{}, 1.0 / 60.0}, {{}, 1.0 / 60.0}};
  host().InstallModeSteps();
  host().Run(0);
  ASSERT_GE(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].touchDown, 1) << "the latched press";
  EXPECT_EQ(recorder.seen[0].touchX, 40.0f);
  recorder.seen.clear();
  // The second argument tells the step that a screen holds the input. The recorder then sees a
  // frame without fingers, though the place of the last touch remains.
  host().StepPlatformMode(1, true);
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].touchDown, 0);
  EXPECT_EQ(recorder.seen[0].fingerCount, 0);
  EXPECT_EQ(recorder.seen[0].touchX, 40.0f) << "the last touch position without a finger";
  host().SetRecorder(nullptr);
}

// The view of a shoot-'em-up game that follows its ship keeps the ship in
// the middle of the screen while it flies right; SetCamera lets it go.
TEST_F(Game2DModeStepsTest, TheShmupViewFollowsItsShipToTheRightUntilTheCameraIsSet) {
  m_platform.batches = true;
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DShmup));
  host().InstallModeSteps();
  ActionWorld2D::PlayerConfig ship;
  ship.startX = 100;
  ship.startY = 90;
  ship.speed = 200;
  // Follow needs the id of the ship, so the player is set first and its id kept.
  const std::int32_t id = host().ShmupWorld().SetPlayer(ship);
  host().Follow(id);
  Game2DRawInput right;
  right.keys[0x27] = 1;
  // The opening frame has no key down, since a run counts a key from its press. Holding it from
  // the first poll would not show as a new press.
  m_platform.next_frames.assign(1, {});  // the poll before the first frame
  m_platform.next_frames.insert(m_platform.next_frames.end(), 30, {right, 1.0 / 60.0});
  host().Run(0);
  const ActionWorld2D::Actor* player = host().ShmupWorld().ActorById(id);
  ASSERT_NE(player, nullptr);
  // Thirty frames are half a second, so at speed 200 the ship covers about 100 pixels from its
  // start at 100. The limit of 140 leaves room for the steps at the start.
  EXPECT_GT(player->x, 140.0f) << "the ship flew right";
  // Where the player sees the ship: its drawn place less the view's scroll.
  const auto ship_on_screen = [this] {
    // Draws one fresh picture and takes the first sprite on layer 6, the ship's. Subtracting the
    // scroll turns its place in the world into its place on the screen. A picture without a ship
    // fails the test and gives (0, 0).
    m_platform.batch->drawn.clear();
    host().Draw();
    for (const testing_fakes::DrawnSprite& d : m_platform.batch->drawn) {
      if (d.layer == 6) return std::pair{d.instance.x - d.view.scrollX, d.instance.y - d.view.scrollY};
    }
    ADD_FAILURE() << "no ship drawn";
    return std::pair{0.0f, 0.0f};
  };
  EXPECT_EQ(ship_on_screen(), std::pair(160.0f, 90.0f)) << "in the middle of the 320 x 180 view";
  // The view is 320 wide, so half of it, 160, lies to the left of a ship kept in the middle.
  EXPECT_EQ(m_platform.batch->drawn.back().view.scrollX, player->x - 160.0f);
  EXPECT_GT(m_platform.batch->drawn.back().view.scrollX, 30.0f) << "the view moved right with it";

  // A camera set by the script stops the following.
  host().SetCamera(0, 0);
  m_platform.next_frames.assign(1, {});
  m_platform.next_frames.insert(m_platform.next_frames.end(), 10, {right, 1.0 / 60.0});
  // Begins again in a new game, so the ship is back at its start and the following and camera of
  // the first part do not reach the second.
  host().End();
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DShmup));
  host().ShmupWorld().SetPlayer(ship);
  host().Follow(host().ShmupWorld().playerId);
  // Comes after Follow on purpose: the later call decides, so the view stays where it is put.
  host().SetCamera(0, 0);
  host().Run(0);
  EXPECT_GT(ship_on_screen().first, 100.0f);
  // This is the telling check. A view that still followed the ship would have a scroll of the
  // ship's x less 160, while a fixed one stays at 0 and the ship moves across the screen.
  EXPECT_EQ(m_platform.batch->drawn.back().view.scrollX, 0.0f);
}

// A map's item that waits for a game variable shows at the next run when
// the story sets the variable after the map was loaded.
TEST_F(Game2DModeStepsTest, AConditionItemAppearsAtTheRunAfterTheStorySetsItsVariable) {
  m_platform.batches = true;
  m_platform.pictures["art.png"] = {8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 0xFF)};
  // The gem's frame is 4 x 4 out of an 8 x 8 picture, a size by which the drawn item can be told
  // from other sprites.
  m_texts.texts["art.txt"] = "rect gem 0 0 4 4\n";
  // A room of 20 x 4 cells of 16 pixels: three open rows over a solid floor. The door item names
  // the type "gem" and carries the condition on probe_on.
  m_texts.texts["game2d/map/room"] =
      "tmap 1\nsize 20 4 tile 16 16\n[collision]\ndata chars\n" + std::string(20, '.') + "\n" +
      std::string(20, '.') + "\n" + std::string(20, '.') + "\n" + std::string(20, '#') +
      "\nend\n[objects]\nplayer_start start 24 48\nitem door 80 48 type=\"gem\" when=probe_on==1\nend\n";
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
  host().InstallModeSteps();
  std::string error;
  ASSERT_TRUE(host().LoadAtlas("art", "art.png", "art.txt", &error)) << error;
  // The type is defined before the map is loaded, because the map's item refers to it by name.
  PlatformObjectDef type;
  type.name = "gem";
  type.kind = kPlatformActorItem;
  type.sprite = host().FindSheetFrame("art:gem");
  host().PlatformHost().world.DefineObjectType(type);
  // The variable has a value that fails the condition before the load, so the item starts out
  // hidden.
  host().GameVariables().SetInteger("probe_on", 0);
  ASSERT_TRUE(host().LoadMap("room", "", &error)) << error;
  // The gem is the one 4 x 4 picture of the frame.
  const auto gems_drawn = [this] {
    // Each use makes a run and then draws one separate picture, and counts in that picture alone.
    // The run matters: setting the variable does not by itself change what is drawn.
    m_platform.next_frames.assign(3, {});
    host().Run(0);
    m_platform.batch->drawn.clear();
    host().Draw();
    return std::count_if(m_platform.batch->drawn.begin(), m_platform.batch->drawn.end(),
                         [](const testing_fakes::DrawnSprite& d) { return d.instance.w == 4 && d.instance.h == 4; });
  };
  EXPECT_EQ(gems_drawn(), 0) << "shut while probe_on is 0";
  host().GameVariables().SetInteger("probe_on", 1);
  EXPECT_EQ(gems_drawn(), 1) << "the run reads the condition again";
  host().GameVariables().SetInteger("probe_on", 0);
  // The condition works in both directions: the item goes away again once the variable no longer
  // meets it.
  EXPECT_EQ(gems_drawn(), 0);
}

// The free mode's score action adds its amount rounded to a whole number,
// as the two worlds' score actions do: two presses of the shot key.
TEST_F(Game2DModeStepsTest, TheFreeScoreActionAddsItsAmountRounded) {
  // Each press is rounded before it is added, so 2.6 gives 3 + 3 = 6, where rounding the sum 5.2
  // would give 5, and 2.4 gives 2 + 2 = 4. Halves go away from zero: -2.5 counts as -3 and 0.5 as
  // 1.
  const struct {
    const char* actions;
    std::int32_t want;
  } cases[] = {{"score 2.6", 6}, {"score 2.4", 4}, {"score -2.5", -6}, {"score 0.5", 2}};
  Game2DRawInput shot;
  shot.keys['Z'] = 1;
  for (const auto& c : cases) {
    ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
    host().InstallModeSteps();
    host().RegisterEventActions("key:shot", c.actions);
    // The empty frame between the two shot frames lets the key go. Without it the key would be
    // held, and the second press would not count as a new one.
    m_platform.next_frames = {{{}, 0}, {{}, 1.0 / 60.0}, {shot, 1.0 / 60.0}, {{}, 1.0 / 60.0},
                              {shot, 1.0 / 60.0}, {{}, 1.0 / 60.0}};
    host().Run(0);
    EXPECT_EQ(host().Objects().Score(), c.want) << c.actions;
    host().End();
  }
}

// The rhythm and idle genres hear of a run only while they play.
TEST_F(Game2DModeStepsTest, ARunTellsOnlyThePlayingGenresThatItStarts) {
  // Each round lets one genre play and checks two things: that a single start was announced, and
  // that it went to that genre.
  for (const auto& [active, want] : {std::pair{"active 2", "runstart 2"}, std::pair{"active 0", "runstart 0"}}) {
    m_genres.answers.clear();
    m_genres.answers[active] = true;
    ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
    m_genres.calls.clear();
    m_platform.next_frames = {{{}, 0}};
    host().Run(0);
    EXPECT_EQ(std::count_if(m_genres.calls.begin(), m_genres.calls.end(),
                            [](const std::string& call) { return call.rfind("runstart", 0) == 0; }),
              1)
        << active;
    EXPECT_NE(std::find(m_genres.calls.begin(), m_genres.calls.end(), want), m_genres.calls.end()) << active;
    host().End();
  }
}

// In a free game the menu key opens a genre's own screen that takes it in
// place of the pause, and nothing pauses under a genre's screen.
TEST_F(Game2DModeStepsTest, TheMenuKeyOpensAGenresScreenAndNothingPausesUnderOne) {
  Game2DRawInput tab, escape;
  tab.keys[0x09] = 1;
  escape.keys[0x1B] = 1;
  // The answers set to true, the key pressed, the word the run must end with, and whether tower
  // defence was asked to open its screen.
  const struct {
    const char* name;
    std::vector<const char*> answers;
    Game2DRawInput key;
    const char* want;
    bool opens;
  } cases[] = {
      {"no genre", {}, tab, "pause", false},
      {"tower defence takes the menu key", {"active 4", "inplay 4", "canopen 4", "opens 4"}, tab, "cancel", true},
      {"tower defence not in play", {"active 4", "canopen 4"}, tab, "pause", false},
      {"exploration takes the menu key", {"active 1", "canopen 1"}, tab, "cancel", false},
      {"the pause key still pauses", {"active 4", "inplay 4", "canopen 4"}, escape, "pause", false},
      {"a shown screen", {"shown 3"}, escape, "cancel", false},
      {"a screen taking the input", {"holds 6"}, escape, "cancel", false},
  };
  // A run that does not pause plays its frames to the end of the list and answers "cancel", which
  // is why that word stands for "no pause" in the cases. Exploration opens through
  // OpenExploreMenu, so its case expects no "openscreen 4" though the menu key was taken.
  for (const auto& c : cases) {
    // Answers left from the last case would combine with the new ones and change who takes the
    // key.
    m_genres.answers.clear();
    for (const char* answer : c.answers) m_genres.answers[answer] = true;
    ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
    host().InstallModeSteps();
    m_genres.calls.clear();
    // The key is down for one full step and then let go. The frame after it gives the run a step
    // to react in before the list ends.
    m_platform.next_frames = {{{}, 0}, {{}, 1.0 / 60.0}, {c.key, 1.0 / 60.0}, {{}, 1.0 / 60.0}};
    EXPECT_EQ(host().Run(0), c.want) << c.name;
    EXPECT_EQ(std::find(m_genres.calls.begin(), m_genres.calls.end(), "openscreen 4") != m_genres.calls.end(), c.opens)
        << c.name;
    host().End();
  }
}

// Tests the object store by itself, without the host, so it needs no fixture.
TEST(FreeObjectStoreTest, RectanglesAndPropertiesKeepTheirLimits) {
  Game2DObjectStore store;
  std::string error;
  // Four of the values lie outside their limits and are brought in rather than refused: the width
  // -3 becomes 0, the alpha 2 becomes 1, the layer 150 becomes 99, and the colour loses its top
  // byte.
  ASSERT_TRUE(store.AddRect("box", 5, 6, -3, 8, 0x12345678u, 2.0f, 150, &error));
  const FreeObject* box = store.Find("box");
  EXPECT_EQ(box->kind, kFreeObjectRect);
  EXPECT_EQ(box->w, 0.0f);
  EXPECT_EQ(box->rgb, 0x345678u);
  EXPECT_EQ(box->alpha, 1.0f);
  EXPECT_EQ(box->layer, 99);
  EXPECT_EQ(box->pivotX, 0.0f);
  // A second object of the same name is refused and the error tells the name, so the first one is
  // not replaced.
  EXPECT_FALSE(store.AddRect("box", 0, 0, 1, 1, 0, 1, 0, &error));
  EXPECT_EQ(error, "同じ名前の物があります: box");
  EXPECT_FALSE(store.AddRect("a b", 0, 0, 1, 1, 0, 1, 0, &error));
  EXPECT_EQ(error, "物の名前に使えない字があります: a b");

  struct Case {
    const char* property;
    float value, want;
  };
  // The name "X" is written in upper case to show that case does not matter. A colour above
  // 0xFFFFFF is cut to that limit here, 20000000 to 16777215, whereas AddRect drops the top byte.
  // The size has a lower limit of 1, the width and layer one of 0.
  const Case cases[] = {{"X", 12.5f, 12.5f}, {"alpha", 2, 1},   {"layer", 150, 99}, {"layer", -3, 0},
                        {"size", 0, 1},      {"w", -5, 0},      {"rgb", 2e7f, 16777215.0f}, {"visible", 0, 0}};
  for (const Case& c : cases) {
    const std::int32_t code = FreePropertyCode(c.property);
    ASSERT_TRUE(store.SetValue("box", code, c.value)) << c.property;
    // None of the expected values is -1, so a read that writes nothing shows as a difference.
    float read = -1;
    ASSERT_TRUE(store.GetValue("box", code, &read)) << c.property;
    EXPECT_EQ(read, c.want) << c.property;
  }
  float read = 0;
  EXPECT_FALSE(store.SetValue("box", FreePropertyCode("text"), 1));
  // A limit alone would not do for this value, since each comparison with NaN is false; the store
  // refuses it.
  EXPECT_FALSE(store.SetValue("box", 0, std::nanf("")));
  EXPECT_FALSE(store.SetValue("none", 0, 1));
  EXPECT_FALSE(store.GetValue("box", FreePropertyCode("colour"), &read));
}

TEST_F(Game2DModeStepsTest, LoadWeatherLooksInGame2DThenParticleAndNeedsBegin) {
  std::string error;
  EXPECT_TRUE(host().LoadWeather("", &error)) << "switching off works before begin";
  // The refusal comes before the lookup, which the empty list of reads below confirms.
  EXPECT_FALSE(host().LoadWeather(" snow ", &error));
  EXPECT_EQ(error, "begin の前です");
  EXPECT_TRUE(m_texts.reads.empty());

  // Rain exists in the second folder alone and snow in the first alone. Rain has no name of its
  // own, while snow brings one that differs from its request.
  m_texts.texts["particle/rain"] = R"({"preset":"rain","count":50,"color":[255,255,255,128]})";
  m_texts.texts["game2d/snow"] = R"({"name":"粉雪","type":0})";
  m_texts.texts["game2d/bad"] = R"({"preset":"hail"})";
  m_texts.texts["game2d/list.json"] = "[1, 2]";
  ASSERT_TRUE(host().Begin(1280, 720, 60));
  StepLogLines().clear();
  EXPECT_TRUE(host().LoadWeather("rain\t", &error)) << error;
  // The game2d folder is asked first and particle after it fails. The tab after the name has been
  // removed before the lookup.
  EXPECT_EQ(m_texts.reads, (std::vector<std::string>{"game2d/rain", "particle/rain"}));
  EXPECT_EQ(StepLogLines(), std::vector<std::string>{"[Game2D] 天気の粒: rain\n"});
  EXPECT_TRUE(host().Weather().active);
  EXPECT_EQ(host().Weather().settings.name, "rain") << "named by the request";
  EXPECT_EQ(host().Weather().settings.preset, kWeatherRain);
  // The file gives red, green, blue and alpha; the stored colour has the alpha in its top byte, so
  // 128 becomes 0x80.
  EXPECT_EQ(host().Weather().settings.colour, 0x80FFFFFFu);
  EXPECT_TRUE(host().LoadWeather(" snow ", &error));
  EXPECT_EQ(host().Weather().settings.name, "粉雪");

  struct Case {
    const char* name;
    const char* want;
  };
  // Three ways to fail: a text found in neither folder, a preset that is not known, and valid JSON
  // that is a list and not an object.
  const Case failures[] = {
      {"fog", "天気の粒の設定を読めません: fog"},
      {"bad", "天気の粒の設定 bad: invalid preset/type"},
      // Told under the file's own name, never another's.
      {"list.json", "天気の粒の設定 list.json: not a JSON object"},
  };
  for (const Case& c : failures) {
    EXPECT_FALSE(host().LoadWeather(c.name, &error));
    EXPECT_EQ(error, c.want);
    EXPECT_EQ(host().Weather().settings.name, "粉雪") << "the running weather is kept";
  }
  // Loading sets up the weather but its particles come with a step, so one is taken before the
  // test that they are dropped.
  host().StepShmupMode(1, false);
  ASSERT_GT(host().Weather().Count(), 0);
  EXPECT_TRUE(host().LoadWeather("  ", &error));
  EXPECT_FALSE(host().Weather().active) << "an empty name stops the weather";
  EXPECT_EQ(host().Weather().Count(), 0) << "and drops its particles at once";
}

TEST_F(Game2DModeStepsTest, TheRowsOfTheWeatherTheRectanglesAndTheResult) {
  using Value = Game2DScriptBinding::Value;
  Value out;
  // Calls one script row by its short name, fails the test if the row does not exist, and gives
  // the answer as text. A refusal by the row itself is an ordinary answer of "0".
  const auto call = [&out](const std::string& name, const std::vector<Value>& args) {
    EXPECT_TRUE(CallByFullName("Game2D." + name, args, out)) << name;
    return out.ToString();
  };
  EXPECT_EQ(call("setWeather", {Value::Text(" snow ")}), "0");
  EXPECT_EQ(StepLogLines().back(), "[Game2D] Game2D.setWeather: begin の前です\n");
  // No free game has begun, so there is no object store for this row to use. It answers 0 and
  // explains itself in the log.
  EXPECT_EQ(call("addRect", {Value::Text("box")}), "0");
  EXPECT_NE(StepLogLines().back().find("Game2D.addRect: この 2D のモードでは使えません"), std::string::npos);
  EXPECT_EQ(call("elapsed", {}), "0");

  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  EXPECT_EQ(call("addRect", {Value::Text("box"), Value::Number(4), Value::Number(5), Value::Number(16),
                             Value::Number(8), Value::Text("#60C0FF"), Value::Number(1), Value::Number(3)}),
            "1");
  EXPECT_EQ(host().Objects().Find("box")->rgb, 0x60C0FFu);
  EXPECT_EQ(call("setSprite", {Value::Text("box"), Value::Text("x"), Value::Number(40)}), "1");
  EXPECT_EQ(call("sprite", {Value::Text("box"), Value::Text("x")}), "40");
  EXPECT_EQ(call("sprite", {Value::Text("none"), Value::Text("x")}), "0");
  EXPECT_EQ(call("setSprite", {Value::Text("box"), Value::Text("colour"), Value::Number(1)}), "0");
  // Without a second argument the result's code becomes 1, as read back below.
  EXPECT_EQ(call("setResult", {Value::Text("clear")}), "1");
  EXPECT_EQ(host().ResultWord(), "clear");
  EXPECT_EQ(host().ResultCode(), 1);
}

TEST_F(Game2DModeStepsTest, TheWeatherAdvancesOncePerStepInTheZoomedViewAndIsDrawnFaded) {
  // The one fixed size of 5 keeps the bounds below simple, and the alpha of 128 makes the drawn
  // fading differ from a full 255.
  m_texts.texts["game2d/snow"] = R"({"count":400,"size":[5,5],"color":[255,255,255,128]})";
  m_platform.batches = true;
  ASSERT_TRUE(host().BeginMode(1280, 720, 60, kGame2DFree));
  std::string error;
  ASSERT_TRUE(host().LoadWeather("snow", &error)) << error;
  host().SetZoom(2);
  host().SetCamera(100, 50);
  host().StepFreeMode(3, false);
  // The first update scatters the particles over the camera's view: the
  // game size halved by the zoom about the picture's centre, which is
  // 640 x 360 from the camera; three steps move snow a few pixels.
  const WeatherParticles2D& weather = host().Weather();
  ASSERT_EQ(weather.Count(), 400);
  // At zoom 2 the 1280 x 720 view shows 640 x 360, and half of what is cut off lies on each side:
  // (1280 - 640) / 2 = 320 and (720 - 360) / 2 = 180, added to the camera's (100, 50).
  const float left = 100 + 320, top = 50 + 180;
  float lowest = 0;
  for (std::int32_t i = 0; i < weather.Count(); ++i) {
    const WeatherPoint2D at = weather.Position(i);
    EXPECT_GE(at.x, left - 55 - 2) << i;
    EXPECT_LE(at.x, left + 640 + 55 + 2) << i;
    EXPECT_GE(at.y, top) << i;
    // The y axis points down, so the largest y belongs to the lowest particle.
    lowest = std::max(lowest, at.y);
  }
  EXPECT_LE(lowest, top + 360 + 5);
  EXPECT_GT(lowest, top + 300) << "the whole height is filled";
  const float first_y = weather.Position(0).y;
  // The free game stays open and the shoot-'em-up's step function is called on it directly, which
  // shows that the weather is moved by that step as well.
  for (int i = 0; i < 30; ++i) host().StepShmupMode(1, false);
  EXPECT_NE(weather.Position(0).y, first_y) << "the other modes' steps move it too";

  ASSERT_NE(m_platform.batch, nullptr);
  const std::vector<testing_fakes::DrawnSprite> drawn = DrawnWeather();
  ASSERT_EQ(static_cast<std::int32_t>(drawn.size()), weather.Count());
  for (std::int32_t i = 0; i < weather.Count(); ++i) {
    EXPECT_EQ(drawn[i].instance.x, weather.Position(i).x);
    EXPECT_EQ(drawn[i].instance.w, weather.Size(i));
    // The particle's own fade scales the colour's alpha of 128. A particle at half its fade is
    // drawn with 64, while red, green and blue stay full.
    const auto alpha = static_cast<std::uint32_t>(std::lround(weather.Alpha(i) * 128.0f));
    EXPECT_EQ(drawn[i].instance.colour, (alpha << 24) | 0xFFFFFFu) << i;
  }
  host().End();
  EXPECT_EQ(host().Weather().Count(), 0) << "the end of the game clears the weather";
  EXPECT_FALSE(host().Weather().active);
}

// Given to the host as its developer gate around the profiler tests, and taken out again after
// each of them.
bool StepGateYes() { return true; }

// The named column of the first row of a profiler's CSV file (-1 absent).
std::int32_t StepProfileColumn(const std::filesystem::path& csv, const std::string& name) {
  // Walks the header and the first row side by side until the name matches. A missing file, a file
  // without a data row and an unknown column all give -1, which none of the counts expected below
  // can be. The value is cut to a whole number.
  std::ifstream in(csv);
  std::string header, row;
  if (!std::getline(in, header) || !std::getline(in, row)) return -1;
  std::stringstream names(header), values(row);
  std::string n, v;
  while (std::getline(names, n, ',') && std::getline(values, v, ',')) {
    if (n == name) return std::atoi(v.c_str());
  }
  return -1;
}

// The frame profiler's rows of a platform run over a drawn map with an
// awake enemy, a sleeping one far off, an item, a live bullet and a spark
// burst: each of its counters reads what the world and the map hold.
TEST_F(Game2DModeStepsTest, TheProfilersPlatformCountersReadTheWorldAndTheDrawnTiles) {
  const std::filesystem::path csv = std::filesystem::path(::testing::TempDir()) / "g2d_platform_profile.csv";
  // A file left by an earlier run would be read as this run's result, so it is removed before the
  // game begins.
  std::filesystem::remove(csv);
  // The path and the gate are both set before BeginMode, and both are undone after the game has
  // ended, so later tests run without a profile.
  setenv("TORVEX_G2D_PROFILE", csv.c_str(), 1);
  host().SetDeveloperGate(&StepGateYes);
  m_platform.batches = true;
  m_platform.pictures["t.png"] = {32, 16, std::vector<std::uint8_t>(32 * 16 * 4, 0xFF)};
  m_texts.texts["game2d/map/floor"] =
      "tmap 1\nname \"floor\"\nsize 100 4 tile 16 16\n[tileset t]\nimage \"t.png\"\nend\n"
      "[layer ground]\ntileset \"t\"\ndata csv\n" +
      [] {
        std::string rows;
        // Writes four rows of 100 cells, empty but for the last, so the drawn tiles are those of
        // one row and their count depends on the width of the view alone.
        for (int r = 0; r < 4; ++r) {
          for (int c = 0; c < 100; ++c) rows += std::string(c == 0 ? "" : ",") + (r == 3 ? "1" : "0");
          rows += "\n";
        }
        return rows;
      }() +
      "end\n[collision]\ndata chars\n" + std::string(100, '.') + "\n" + std::string(100, '.') + "\n" +
      std::string(100, '.') + "\n" + std::string(100, '#') +
      "\nend\n[objects]\nplayer_start start 24 48\nenemy near 120 48 type=\"slime\"\n"
      "enemy far 1500 48 type=\"slime\"\nitem coin 200 48 type=\"coin\"\nend\n";
  for (int i = 0; i < 4; ++i) m_platform.next_frames.push_back({});
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
  host().InstallModeSteps();
  PlatformWorld2D& world = host().PlatformHost().world;
  PlatformObjectDef slime;
  slime.name = "slime";
  // Both types are defined before LoadMap, whose objects name them. The coin is given the item
  // kind, which puts it in the items column.
  world.DefineObjectType(slime);
  PlatformObjectDef coin;
  coin.name = "coin";
  coin.kind = kPlatformActorItem;
  world.DefineObjectType(coin);
  bool called = false;
  CallWithScriptArgs("Game2D.setPlatformPlayer", {Game2DTestArg(""), Game2DTestArg(12), Game2DTestArg(24)}, &called);
  std::string error;
  ASSERT_TRUE(host().LoadMap("floor", "", &error)) << error;
  BulletType2D shot;
  shot.name = "shot";
  const std::int32_t type = world.DefineBullet(shot);
  // One bullet heading right at a low speed, so it is still inside the view when the row is
  // written.
  world.bullets.Spawn(BulletSpawn2D{type, 60, 30, 0, 10, 3, 0});
  SparkBurst2D burst;
  burst.count = 5;
  // The sparks live long enough that all five still count after the few frames of this run.
  burst.life = 5;
  world.DefineBurst("pop", burst);
  world.EmitBurst("pop", 80, 30);
  host().Run(0);
  // The file is read after the game has ended, when the profiler has no more rows to write to it.
  host().End();
  unsetenv("TORVEX_G2D_PROFILE");
  host().SetDeveloperGate(nullptr);

  const auto column = [&csv](const std::string& name) { return StepProfileColumn(csv, name); };
  EXPECT_EQ(column("bullets"), 1);
  EXPECT_EQ(column("enemies"), 1) << "the far enemy sleeps";
  EXPECT_EQ(column("items"), 1);
  EXPECT_EQ(column("particles"), 5);
  // The floor row of 100 cells seen through a 320-pixel view: 20 cells and
  // one more on each side.
  EXPECT_EQ(column("tiles"), 22);
  std::filesystem::remove(csv);
}

TEST_F(Game2DModeStepsTest, TheProfilersShmupCountersReadTheWorld) {
  const std::filesystem::path csv = std::filesystem::path(::testing::TempDir()) / "g2d_shmup_profile.csv";
  std::filesystem::remove(csv);
  setenv("TORVEX_G2D_PROFILE", csv.c_str(), 1);
  host().SetDeveloperGate(&StepGateYes);
  for (int i = 0; i < 3; ++i) m_platform.next_frames.push_back({});
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DShmup));
  host().InstallModeSteps();
  ActionWorld2D& world = host().ShmupWorld();
  // Each round defines a type and puts one actor of it in the world. The kind decides which column
  // the actor counts in, and the extra bat below brings the enemies to two.
  for (const auto& [name, kind] : {std::pair{"bat", kActionEnemy}, std::pair{"gem", kActionItem}}) {
    ActionWorld2D::ActorType type;
    type.name = name;
    type.kind = kind;
    world.DefineEnemy(type);
    world.Spawn(name, 100, 90, "");
  }
  world.Spawn("bat", 150, 90, "");
  BulletType2D shot;
  shot.name = "shot";
  world.bullets.Spawn(BulletSpawn2D{world.DefineBullet(shot), 60, 30, 0, 10, 3, 0});
  SparkBurst2D burst;
  burst.count = 4;
  burst.life = 5;
  world.DefineBurst("pop", burst);
  world.EmitBurst("pop", 80, 30);
  host().Run(0);
  host().End();
  unsetenv("TORVEX_G2D_PROFILE");
  host().SetDeveloperGate(nullptr);
  EXPECT_EQ(StepProfileColumn(csv, "bullets"), 1);
  EXPECT_EQ(StepProfileColumn(csv, "enemies"), 2);
  EXPECT_EQ(StepProfileColumn(csv, "items"), 1);
  EXPECT_EQ(StepProfileColumn(csv, "particles"), 4);
  std::filesystem::remove(csv);
}

// Three objects, two of them moving (one on two properties): the free
// mode's columns count the objects and the running tweens.
// The rhythm genre's time in a frame is its step's and its input's.
TEST_F(Game2DModeStepsTest, TheProfilersRhythmTimeCountsTheNotesInput) {
  const std::filesystem::path csv = std::filesystem::path(::testing::TempDir()) / "g2d_rhythm_profile.csv";
  std::filesystem::remove(csv);
  setenv("TORVEX_G2D_PROFILE", csv.c_str(), 1);
  host().SetDeveloperGate(&StepGateYes);
  // The rhythm genre has to be active, or the host would not ask for its input and no time would
  // be reported.
  m_genres.answers["active " + std::to_string(static_cast<int>(Game2DGenreKind::kRhythm))] = true;
  // Given in seconds, while the column is in milliseconds: 0.007 s reads as 7. The plug-in's step
  // reports no time of its own, so the whole value comes from the input.
  m_genres.rhythmInputSeconds = 0.007;
  for (int i = 0; i < 3; ++i) m_platform.next_frames.push_back({});
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  host().InstallModeSteps();
  host().Run(0);
  host().End();
  unsetenv("TORVEX_G2D_PROFILE");
  host().SetDeveloperGate(nullptr);
  m_genres.rhythmInputSeconds = 0;
  EXPECT_EQ(StepProfileColumn(csv, "rm_ms"), 7);
  std::filesystem::remove(csv);
}

TEST_F(Game2DModeStepsTest, TheProfilersFreeCountersReadTheObjectsAndTheirTweens) {
  const std::filesystem::path csv = std::filesystem::path(::testing::TempDir()) / "g2d_free_profile.csv";
  std::filesystem::remove(csv);
  setenv("TORVEX_G2D_PROFILE", csv.c_str(), 1);
  host().SetDeveloperGate(&StepGateYes);
  for (int i = 0; i < 3; ++i) m_platform.next_frames.push_back({});
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  host().InstallModeSteps();
  using Value = Game2DScriptBinding::Value;
  Value out;
  for (const char* name : {"r1", "r2", "still"}) {
    ASSERT_TRUE(CallByFullName("Game2D.addRect", {Value::Text(name), Value::Number(0), Value::Number(0),
                                                  Value::Number(8), Value::Number(8)},
                               out));
  }
  // A move on two properties counts as two tweens, so with the one on r2 the column holds 2 + 1 =
  // 3. Ten seconds is far longer than the three frames, so none has finished when the row is
  // written.
  ASSERT_TRUE(CallByFullName("Game2D.tween", {Value::Text("r1"), Value::Text("x=100;y=50"), Value::Number(10)}, out));
  ASSERT_TRUE(CallByFullName("Game2D.tween", {Value::Text("r2"), Value::Text("alpha=0"), Value::Number(10)}, out));
  ASSERT_TRUE(CallByFullName("Game2D.isTweening", {Value::Text("r1")}, out));
  EXPECT_EQ(out.number, 1);
  host().Run(0);
  host().End();
  unsetenv("TORVEX_G2D_PROFILE");
  host().SetDeveloperGate(nullptr);
  EXPECT_EQ(StepProfileColumn(csv, "free_sprites"), 3);
  EXPECT_EQ(StepProfileColumn(csv, "tweens"), 3);
  EXPECT_EQ(StepProfileColumn(csv, "mode"), 20);
  std::filesystem::remove(csv);
}

}  // namespace
}  // namespace torvex
