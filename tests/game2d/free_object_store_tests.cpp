// The free mode's object store (names, capacity, tweens, animations,
// blinking, hit tests, events, the state hash), its easing curves and
// readers, and the free-mode, pointer, UI, time and sound Game2D methods.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game2d/picture_platform_stub.h"
#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/ui/ui_parts_layer.h"
#include "runtime/game2d/sprites/sprite_commands.h"
#include "runtime/game2d/sprites/tweens.h"
#include "runtime/game2d/state/resume_state.h"
#include "runtime/game2d/common/pointer_gestures.h"
#include "runtime/game2d/worlds/step_clock.h"
#include "tests/game2d/call_by_full_name.h"
#include "tests/game2d/game2d_log_capture.h"

namespace torvex {
namespace {

// The checks do not stop the test, so a bad text is reported with its wording and whatever was
// parsed is still returned.
std::vector<SpriteCommand> FreeTestTweens(const std::string& text) {
  std::vector<SpriteCommand> requests;
  std::string error;
  EXPECT_TRUE(ParseSpriteCommands(text, requests, error)) << text;
  EXPECT_EQ(error, "") << text;
  return requests;
}

// Events() keeps growing over several Step calls in these tests, so the words here are the history
// since the store was made, not those of the last step.
std::vector<std::string> FreeEventWords(const Game2DObjectStore& store) {
  std::vector<std::string> words;
  for (const FreeObjectEvent& event : store.Events()) words.push_back(event.word);
  return words;
}

TEST(FreeObjectStoreNames, BadNamesFullStoreAndARemovedSlot) {
  Game2DObjectStore store;
  std::string error;
  // The length limit is tested from both sides: 65 letters are refused here and 64 are accepted
  // below.
  for (const std::string& name : {std::string(65, 'a'), std::string(), std::string("a b"), std::string("a/b")}) {
    EXPECT_FALSE(store.AddRect(name, 0, 0, 1, 1, 0, 1, 0, &error));
    EXPECT_EQ(error, "物の名前に使えない字があります: " + name);
  }
  EXPECT_TRUE(store.AddRect(std::string(64, 'z'), 0, 0, 1, 1, 0, 1, 0, &error));
  // The 64-letter name holds slot 0, so "o1" lands in slot 1 and each "oN" has index N when the
  // store is full.
  for (int i = 1; i < Game2DObjectStore::kMaxObjects; ++i) {
    ASSERT_TRUE(store.AddRect("o" + std::to_string(i), 0, 0, 1, 1, 0, 1, 0, &error)) << i;
  }
  EXPECT_FALSE(store.AddRect("one-more", 0, 0, 1, 1, 0, 1, 0, &error));
  EXPECT_EQ(error, "物が多すぎます");
  // Removal lowers the count at once, but the dead record keeps its slot until a step ends.
  // Indexes therefore stay valid between steps, and a name can be used again right away.
  ASSERT_TRUE(store.Remove("o7"));
  EXPECT_EQ(store.Count(), Game2DObjectStore::kMaxObjects - 1);
  ASSERT_TRUE(store.AddRect("o7", 3, 0, 1, 1, 0, 1, 0, &error)) << "before any step";
  EXPECT_EQ(store.IndexOf("o7"), Game2DObjectStore::kMaxObjects) << "a new slot at the end";
  store.Step(0.01f);
  EXPECT_EQ(store.IndexOf("o7"), Game2DObjectStore::kMaxObjects - 1) << "the old record went at the step's end";
  EXPECT_EQ(store.Find("o7")->x, 3);
  // Closing the gap moves each later record down by one, so an index must not be kept across a
  // step that follows a removal.
  EXPECT_EQ(store.IndexOf("o8"), 7);
}

TEST(FreeObjectStoreTweens, GroupsReplacementsCancelsAndRelativeColours) {
  Game2DObjectStore store;
  std::string error;
  ASSERT_TRUE(store.AddRect("a", 0, 0, 10, 10, 0x102030, 1, 0, &error));
  // "scale" runs as two tweens and reports once, after both.
  EXPECT_EQ(store.StartTweens("a", FreeTestTweens("scale=3"), 1, 0, ""), 1);
  EXPECT_EQ(store.TweenCountOf("a"), 2);
  // Half way from 1 to 3 on the linear curve.
  store.Step(0.5f);
  EXPECT_FLOAT_EQ(store.Find("a")->scaleY, 2);
  store.Step(0.5f);
  EXPECT_EQ(FreeEventWords(store), (std::vector<std::string>{"tween:a"}));
  EXPECT_EQ(store.Find("a")->scaleX, 3);

  // A new x tween starts where the old one got to; setting x stops it
  // without an event.
  store.StartTweens("a", FreeTestTweens("x=100"), 1, 0, "first");
  // A quarter of the way from 0 to 100 puts x at 25. The relative tween then aims at 25 + 10 = 35,
  // and "first" is never reported because its tween was replaced.
  store.Step(0.25f);
  store.StartTweens("a", FreeTestTweens("x+=10"), 1, 0, "second");
  EXPECT_EQ(store.TweenCountOf("a"), 1);
  store.Step(1);
  EXPECT_FLOAT_EQ(store.Find("a")->x, 35);
  store.StartTweens("a", FreeTestTweens("x-=5;rgb+=#010203"), 1, 0, "third");
  // Setting x takes the x tween out of the "third" group and leaves the colour tween running, so
  // the group can still finish.
  ASSERT_TRUE(store.SetValue("a", 0, 7));
  store.Step(1);
  EXPECT_EQ(store.Find("a")->x, 7);
  // 10+01, 20+02 and 30+03 in hex give 11, 22 and 33.
  EXPECT_EQ(store.Find("a")->rgb, 0x112233u) << "each byte moved by its own";
  EXPECT_EQ(FreeEventWords(store), (std::vector<std::string>{"tween:a", "second", "third"}))
      << "the group reports when its last remaining member ends";

  // 0 seconds: the end value at once, the event at the next step.
  store.StartTweens("a", FreeTestTweens("rgb=#FFFFFF;y=-4"), 0, 0, "now");
  EXPECT_EQ(store.Find("a")->y, -4);
  EXPECT_EQ(store.Find("a")->rgb, 0xFFFFFFu);
  // A step of no time is enough to deliver the waiting event.
  store.Step(0);
  EXPECT_EQ(store.Events().back().word, "now");
  // A tween of 0 seconds leaves nothing in the list to stop.
  EXPECT_EQ(store.StopTweens("a"), 0);
}

TEST(FreeObjectStoreTweens, TheListHoldsAtMost4096) {
  Game2DObjectStore store;
  std::string error;
  for (int i = 0; i < 457; ++i) ASSERT_TRUE(store.AddRect("o" + std::to_string(i), 0, 0, 1, 1, 0, 1, 0, &error));
  // Nine properties each ("scale" runs as two).
  const auto nine = FreeTestTweens("x=1;y=1;rot=1;alpha=0;w=2;h=2;scale=2;rgb=1");
  // The return value counts properties, 8, while the list grows by 9 for each object: 455 x 9 =
  // 4095, one short of the limit.
  for (int i = 0; i < 455; ++i) ASSERT_EQ(store.StartTweens("o" + std::to_string(i), nine, 1, 0, ""), 8) << i;
  EXPECT_EQ(store.TweenCount(), 4095u);
  // x takes the last place and y is turned away, so a call can succeed in part.
  EXPECT_EQ(store.StartTweens("o455", FreeTestTweens("x=1;y=1"), 1, 0, ""), 1);
  EXPECT_EQ(store.TweenCount(), 4096u);
  EXPECT_EQ(store.StartTweens("o456", FreeTestTweens("rot=9"), 1, 0, ""), 0) << "the 4097th";
  // The list is full, but o0 already has an x tween, and the new one takes over its place.
  EXPECT_EQ(store.StartTweens("o0", FreeTestTweens("x=5"), 1, 0, ""), 1) << "a replacement frees its place";
}

TEST(FreeObjectStoreSteps, EventsComeTweensAnimationsBlinksAndStepsAreClamped) {
  Game2DObjectStore store;
  std::string error;
  ASSERT_TRUE(store.AddRect("blink", 0, 0, 1, 1, 0, 1, 0, &error));
  ASSERT_TRUE(store.AddRect("anim", 0, 0, 1, 1, 0, 1, 0, &error));
  ASSERT_TRUE(store.AddRect("loop", 0, 0, 1, 1, 0, 1, 0, &error));
  ASSERT_TRUE(store.AddRect("slow", 0, 0, 1, 1, 0, 1, 0, &error));
  // An interval of 0 selects the default of 0.1 s.
  store.Flash("blink", 1, 0);
  store.SetAnim("anim", 5, 0.5f, false);
  store.SetAnim("loop", 6, 0.3f, true);
  // This moves one unit a second, so x later tells how many seconds the store really ran.
  store.StartTweens("slow", FreeTestTweens("x=4000"), 4000, 0, "");
  store.StartTweens("anim", FreeTestTweens("y=1"), 1, 0, "");
  // Blinking starts hidden and changes every 0.1 s.
  std::vector<bool> drawn;
  for (int i = 0; i < 4; ++i) {
    // Sampled before the step, so the first entry is the state right after Flash.
    drawn.push_back(!store.Find("blink")->InHiddenBlink());
    store.Step(0.1f);
  }
  EXPECT_EQ(drawn, (std::vector<bool>{false, true, false, true}));
  for (int i = 0; i < 6; ++i) store.Step(0.1f);
  // The animation ends at 0.5 s. The tween and the blink both end at 1 s, in the same step, which
  // fixes their order: tweens report before blinks.
  EXPECT_EQ(FreeEventWords(store), (std::vector<std::string>{"anim:anim", "tween:anim", "flash:blink"}));
  EXPECT_FALSE(store.Find("blink")->InHiddenBlink());
  store.Step(5000);
  // One second had run before, hence 1 + 3600.
  EXPECT_FLOAT_EQ(store.Find("slow")->x, 3601) << "5000 s run as 3600";
  EXPECT_EQ(FreeEventWords(store).size(), 3u) << "no second anim:, never a loop's";
  // A looping animation's time wraps, so it stays below its length even after the longest step.
  EXPECT_LT(store.Find("loop")->animTime, 0.3f);
  store.Flash("blink", 2, 0.5f);
  // A duration of 0 stops the blink. The step of 3 s is longer than the 2 s first asked for, so an
  // event that had survived would show.
  store.Flash("blink", 0, 0);
  store.Step(3);
  EXPECT_EQ(FreeEventWords(store).size(), 3u) << "a stopped blink reports nothing";
}

TEST(FreeObjectStoreHits, LayerThenCreationWinsAndEdgesAreOutside) {
  Game2DObjectStore store;
  std::string error;
  ASSERT_TRUE(store.AddRect("under", 10, 10, 20, 20, 0, 1, 1, &error));
  ASSERT_TRUE(store.AddRect("later", 10, 10, 20, 20, 0, 1, 1, &error));
  ASSERT_TRUE(store.AddRect("top", 25, 25, 10, 10, 0, 1, 2, &error));
  // It has the highest layer but no width, so it must never win a hit.
  ASSERT_TRUE(store.AddRect("flat", 0, 0, 0, 50, 0, 1, 9, &error));
  EXPECT_EQ(store.HitTest(15, 15), "") << "hit is off until set";
  for (const char* name : {"under", "later", "top", "flat"}) store.SetValue(name, 15, 1);
  const struct {
    float x, y;
    // The near edge belongs to an object and the far edge does not: "later" covers 10 up to but
    // not including 30. At (29.9, 29.9) all three boxes overlap and layer 2 wins. (35, 30) is the
    // far edge of "top", and (0, 5) lies on the flat box.
    const char* want;
  } cases[] = {{10, 10, "later"}, {29.9f, 29.9f, "top"}, {30, 20, ""}, {20, 30, ""}, {35, 30, ""}, {0, 5, ""}};
  for (const auto& c : cases) EXPECT_EQ(store.HitTest(c.x, c.y), c.want) << c.x << "," << c.y;
  // Setting property 10 to 0 takes "later" out of the hit test although its hit flag is still on,
  // which uncovers "under".
  store.SetValue("later", 10, 0);
  EXPECT_EQ(store.HitTest(10, 10), "under");
  // A scale of -1 turns 10..30 into -10..10, and 10 is now the far edge.
  store.SetValue("under", 3, -1);
  EXPECT_EQ(store.HitTest(10, 10), "") << "mirrored to the left of x";
  EXPECT_EQ(store.HitTest(-5, 10), "under");
  // A flip mirrors the drawn quad about the position as a negative scale
  // does, whatever the pivot: 20 x 20 from the corner at (60, 10) is drawn
  // at 40..60.
  ASSERT_TRUE(store.AddRect("flag", 60, 10, 20, 20, 0, 1, 3, &error));
  store.SetValue("flag", 15, 1);
  store.SetValue("flag", 12, 1);
  // Unflipped, the box would cover 60..80 and the two answers would be swapped.
  EXPECT_EQ(store.HitTest(45, 15), "flag");
  EXPECT_EQ(store.HitTest(65, 15), "");
}

TEST(FreeObjectStoreHits, DragsKeepTheirObjectAndADropLooksPastIt) {
  Game2DObjectStore store;
  std::string error;
  // "card" is made last, so it lies over "slot" where both cover the same square.
  for (const char* name : {"slot", "card"}) {
    ASSERT_TRUE(store.AddRect(name, 0, 0, 10, 10, 0, 1, 0, &error));
    store.SetValue(name, 15, 1);
  }
  EXPECT_EQ(store.GestureEventWord({kGestureDrag, 5, 5, 5, 5}), "drag:card");
  // Nothing lies at (50, 50); the name is the one stored when the drag began.
  EXPECT_EQ(store.GestureEventWord({kGestureDragMove, 50, 50, 50, 50}), "dragmove:card");
  // Both objects are under the point, and the dragged card is skipped to find the slot it lands
  // on.
  EXPECT_EQ(store.GestureEventWord({kGestureDrop, 5, 5, 5, 5}), "drop:slot");
  EXPECT_EQ(store.GestureEventWord({kGestureDragMove, 5, 5, 5, 5}), "dragmove") << "the drop ended the drag";
  EXPECT_EQ(store.GestureEventWord({kGestureDrag, 5, 5, 5, 5}), "drag:card");
  EXPECT_EQ(store.GestureEventWord({kGestureSwipeUp, 50, 50, 50, 50}), "swipe:up");
  // The swipe began over empty ground, so its origin is empty rather than the card of the
  // interrupted drag.
  EXPECT_EQ(store.SwipeOrigin(), "");
  EXPECT_EQ(store.GestureEventWord({kGestureDragMove, 5, 5, 5, 5}), "dragmove") << "a swipe ends the drag";
  EXPECT_EQ(store.GestureEventWord({kGestureLongPress, 5, 5, 5, 5}), "longpress:card");
}

TEST(FreeObjectStoreHash, SameStepsGiveTheSameHashAndAMoveChangesIt) {
  // Each call builds its own store, so equal hashes mean that the same steps give the same state
  // and nothing from an earlier run leaks in.
  const auto run = [](float last_x) {
    Game2DObjectStore store;
    std::string error;
    store.AddRect("a", -0.0f, 0, 4, 4, 0xFF, 1, 0, &error);
    store.StartTweens("a", FreeTestTweens("x=10"), 1, 0, "");
    store.Step(0.5f);
    store.SetValue("a", 1, last_x);
    return store.ObjectsHash();
  };
  // 0.0 and -0.0 compare equal but have different bits, so hashing the raw bytes would tell them
  // apart.
  EXPECT_EQ(run(0.0f), run(-0.0f));
  EXPECT_NE(run(0.0f), run(1.0f));
}

using FreeMethodValue = Game2DScriptBinding::Value;

// Calls the Game2D methods by name, as a script does, against the one shared Game2DHost. Because
// that host, the mode guard and the log outlive a test, both ends of the fixture reset them.
class FreeModeMethodsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::CaptureGame2DLog();
    Game2DScriptBinding::ResetModeGuardForTest();
    Game2DHost::Instance().SetPlatform(&m_platform);
  }
  void TearDown() override {
    // The game ends while the platform is still set. The pointer must then be cleared, because the
    // stub is a member and dies with the fixture.
    Game2DHost::Instance().End();
    Game2DHost::Instance().SetPlatform(nullptr);
    Game2DScriptBinding::ResetModeGuardForTest();
    ResetGame2DLogForTest();
  }
  static FreeMethodValue Call(const std::string& method, const std::vector<FreeMethodValue>& args = {}) {
    FreeMethodValue out;
    // This checks that the method was found. A refused call also passes here and shows itself as 0
    // or empty text in the result.
    EXPECT_TRUE(CallByFullName("Game2D." + method, args, out)) << method;
    return out;
  }
  static FreeMethodValue N(double v) { return FreeMethodValue::Number(v); }
  static FreeMethodValue T(const char* v) { return FreeMethodValue::Text(v); }
  // A reference to the live capture, so lines().clear() drops what was logged so far and later
  // checks see new lines alone.
  static std::vector<std::string>& lines() { return testing::CapturedGame2DLines(); }
  testing::PicturePlatformStub m_platform;
};

TEST_F(FreeModeMethodsTest, TheGuardLogsOnceAndAnswersZeroOrEmptyText) {
  EXPECT_EQ(Call("addSprite", {T("a"), T("s:p")}).number, 0);
  // The repeated call adds no line, while spriteAt below still gets its own: the guard remembers
  // each method separately.
  EXPECT_EQ(Call("addSprite", {T("a"), T("s:p")}).number, 0);
  const FreeMethodValue at = Call("spriteAt", {N(1), N(1)});
  // A method that answers text must stay text when refused, or a script would receive a number.
  EXPECT_TRUE(at.isString);
  EXPECT_EQ(at.text, "");
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "Game2D.addSprite: この 2D のモードでは使えません（フリーモードの関数。begin(…, \"free\") の後で使います）",
                         "Game2D.spriteAt: この 2D のモードでは使えません（フリーモードの関数。begin(…, \"free\") の後で使います）"}));
  // A running game of another mode is refused as well, with a message that points at begin's
  // fourth argument.
  ASSERT_TRUE(Game2DHost::Instance().BeginMode(320, 180, 60, kGame2DShmup));
  lines().clear();
  EXPECT_EQ(Call("tween", {T("a"), T("x=1")}).number, 0);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_NE(lines()[0].find("Game2D.begin の 4 つ目に \"free\""), std::string::npos);
  EXPECT_EQ(Call("timeScale").number, 1) << "the time methods have no guard";
}

TEST_F(FreeModeMethodsTest, ObjectMethodsTweensAndTheirRefusals) {
  ASSERT_TRUE(Game2DHost::Instance().BeginMode(320, 180, 60, kGame2DFree));
  Game2DObjectStore& store = Game2DHost::Instance().Objects();
  ASSERT_EQ(Call("addRect", {T("box"), N(5), N(6), N(10), N(10), T("#FF0000")}).number, 1);
  EXPECT_EQ(store.Find("box")->rgb, 0xFF0000u);
  EXPECT_EQ(Call("spriteCount").number, 1);
  lines().clear();
  // A partly wrong request still runs: x starts, "size" is skipped with a line, the unknown easing
  // becomes linear, and the answer counts the one property started.
  EXPECT_EQ(Call("tween", {T("box"), T("x+=10;size=3"), N(1), T("wobble")}).number, 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Game2D.tween: 動かせない名前です: size",
                                               "Game2D.tween: 知らない緩急です（linear で動かします）: wobble"}));
  store.Step(0.5f);
  EXPECT_FLOAT_EQ(store.Find("box")->x, 10) << "linear, half way from 5 to 15";
  lines().clear();
  // An empty request on an existing object answers 0 silently, while a missing object is logged.
  EXPECT_EQ(Call("tween", {T("box"), T("")}).number, 0);
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(Call("tween", {T("none"), T("x=1")}).number, 0);
  EXPECT_EQ(lines().back(), "Game2D.tween: 動かせません（物が無い・書き方が空・tween が多すぎる）: none");
  Call("tween", {T("box"), T("scale=2"), N(1)});
  EXPECT_EQ(Call("isTweening", {T("box")}).number, 1);
  // stopTween counts list entries, so scale gives two here although tween counts it as one
  // property.
  EXPECT_EQ(Call("stopTween", {T("box")}).number, 3) << "x and the two scales";
  Call("addRect", {T("solo"), N(0), N(0), N(4), N(4)});
  Call("tween", {T("solo"), T("scale=2"), N(1)});
  EXPECT_EQ(Call("stopTween", {T("solo")}).number, 2);
  EXPECT_EQ(Call("isTweening", {T("solo")}).number, 0);
  // Numbers given as text may be hexadecimal: "0x2" is read back as 2.
  Call("setSprite", {T("box"), T("scale"), T("0x2")});
  // An object without text answers empty text, not the number 0.
  const FreeMethodValue text = Call("sprite", {T("box"), T("text")});
  EXPECT_TRUE(text.isString);
  EXPECT_EQ(text.text, "");
  EXPECT_EQ(Call("sprite", {T("box"), T("scale")}).number, 2);
  EXPECT_EQ(Call("setSprite", {T("box"), T("text"), T("hi")}).number, 0);
  EXPECT_EQ(lines().back(), "Game2D.setSprite: 文字の物ではありません: box");
  EXPECT_EQ(Call("setSprite", {T("box"), T("rgb"), T("#GG")}).number, 0);
  EXPECT_EQ(lines().back(), "Game2D.setSprite: 色を読めません: #GG");
  ASSERT_EQ(Call("addText", {T("label"), T("score"), N(0), N(0), N(0)}).number, 1);
  // A size of 0 falls back to 24.
  EXPECT_EQ(store.Find("label")->size, 24);
  // A number given for a text property is stored as its written form, without decimals.
  Call("setSprite", {T("label"), T("text"), N(12)});
  EXPECT_EQ(Call("sprite", {T("label"), T("text")}).text, "12");
  // A zero duration still answers 1, since the answer tells whether the object exists.
  EXPECT_EQ(Call("flash", {T("label"), N(0)}).number, 1);
  EXPECT_EQ(Call("flash", {T("nobody"), N(1)}).number, 0);
  Call("setSprite", {T("box"), T("hit"), N(1)});
  // The tween was stopped with x at 10, so width 10 at scale 2 covers 10..30, and y covers 6..26.
  EXPECT_EQ(Call("spriteAt", {N(12), N(8)}).text, "box") << "x 10..30 at scale 2";
  EXPECT_EQ(Call("removeSprite", {T("box")}).number, 1);
  EXPECT_EQ(Call("removeSprite", {T("box")}).number, 0);
  // "label" and "solo" are both still there, so the 1 means success and is not a count.
  EXPECT_EQ(Call("clearSprites").number, 1);
  EXPECT_EQ(Call("spriteCount").number, 0);
}

TEST_F(FreeModeMethodsTest, PointerUiTimeAndSoundMethods) {
  ASSERT_TRUE(Game2DHost::Instance().BeginMode(320, 180, 60, kGame2DFree));
  EXPECT_EQ(Call("setPointerParam", {T("swipe_min"), N(0)}).number, 0);
  // Parameter names are case-sensitive, unlike the wipe names below.
  EXPECT_EQ(Call("setPointerParam", {T("Swipe_min"), N(5)}).number, 0);
  EXPECT_EQ(lines().back(),
            "Game2D.setPointerParam: 知らない名前か 0 以下の値です（tap_move long_press swipe_min swipe_time "
            "drag_start）: Swipe_min");
  EXPECT_EQ(Call("setPointerParam", {T("swipe_min"), N(5)}).number, 1);
  EXPECT_EQ(Game2DHost::Instance().PointerState().recognizer.swipeMin, 5);

  std::string items;
  // Builds exactly 64 items; one more is refused as a whole instead of being cut down to the
  // limit.
  for (int i = 0; i < 64; ++i) items += i == 0 ? "a" : ",a";
  EXPECT_EQ(Call("choose", {T((items + ",a").c_str())}).number, 0);
  EXPECT_NE(lines().back().find("一覧を出せません（項目が空・多すぎる・並びがいっぱい）: a,a"), std::string::npos);
  EXPECT_EQ(Call("choose", {T(items.c_str())}).number, 1);
  // Wipe names are trimmed and matched without regard to case.
  EXPECT_EQ(Call("wipe", {T(" WIPE_Left ")}).number, 1);
  EXPECT_EQ(Call("wipe", {T("fade"), N(0), N(100)}).number, 1);
  EXPECT_EQ(Call("wipe", {T("circle")}).number, 0);
  // A known key that is not held and an unknown one both answer 0; the log line is what tells them
  // apart.
  EXPECT_EQ(Call("keyHeld", {T("Jump")}).number, 0);
  EXPECT_EQ(Call("keyHeld", {T("fly")}).number, 0);
  EXPECT_NE(lines().back().find("知らない動作です（up down"), std::string::npos);
  EXPECT_NE(lines().back().find("）: fly"), std::string::npos);

  const struct {
    std::vector<FreeMethodValue> args;
    // The scale is held within 0.1 to 4, and a missing argument means 1. NaN also has to become 1:
    // it fails every comparison, so a plain range check could let it through.
    float want;
  } scales[] = {{{N(10)}, 4}, {{N(0)}, 0.1f}, {{}, 1}, {{N(std::nan(""))}, 1}};
  for (const auto& c : scales) {
    Call("setTimeScale", c.args);
    EXPECT_FLOAT_EQ(static_cast<float>(Call("timeScale").number), c.want);
  }
  TimeScale2D& time = Game2DHost::Instance().TimeControl();
  Call("hitStop", {N(0.5)});
  // Hit stops do not add up. The longer one stays, so 0.2 s after 0.5 s leaves 500 ms, and a
  // negative value changes nothing.
  Call("hitStop", {N(0.2)});
  EXPECT_DOUBLE_EQ(time.hitStopMs, 500);
  Call("hitStop", {N(-1)});
  EXPECT_DOUBLE_EQ(time.hitStopMs, 500);
  Call("hitStop", {N(20000)});
  EXPECT_DOUBLE_EQ(time.hitStopMs, 10000.0 * 1000) << "at most 10000 seconds";
  EXPECT_EQ(Call("timeScale").number, 1) << "hit stop does not show in the base scale";
  EXPECT_EQ(Call("playSe", {T("")}).number, 0);
}

// A tween's event bound to a hit stop holds the frame's later steps back.
TEST_F(FreeModeMethodsTest, AHitStopBegunByAStepsEventEndsTheFramesSteps) {
  Game2DHost& host = Game2DHost::Instance();
  ASSERT_TRUE(host.BeginMode(320, 180, 60, kGame2DFree));
  Call("addRect", {T("a"), N(0), N(0), N(4), N(4)});
  // With 0 seconds x is set at once, but "landed" waits for the next step, which places the hit
  // stop inside the frame below.
  Call("tween", {T("a"), T("x=5"), N(0), T(""), T("landed")});
  Call("tween", {T("a"), T("y=50"), N(1)});
  host.RegisterEventActions("landed", "hitstop 500");
  // Three steps are asked for. The first raises "landed", whose action starts the hit stop, and
  // the other two are not run.
  EXPECT_EQ(host.StepFreeMode(3, false), "");
  EXPECT_EQ(host.Objects().Steps(), 1u);
  // Three steps would have brought y to 2.5 instead of about 0.83.
  EXPECT_NEAR(host.Objects().Find("a")->y, 50.0f / 60, 1e-4) << "one step of the y tween";
  EXPECT_DOUBLE_EQ(host.TimeControl().hitStopMs, 500);
}

// Xvfb has no touch: the touch cases feed the recogniser's steps directly.
TEST_F(FreeModeMethodsTest, GesturesNameTheObjectUnderThemAndTheSwipesStart) {
  Game2DHost& host = Game2DHost::Instance();
  ASSERT_TRUE(host.BeginMode(320, 180, 60, kGame2DFree));
  Call("addRect", {T("card"), N(100), N(50), N(40), N(40)});
  Call("setSprite", {T("card"), T("hit"), N(1)});
  // Two entries are needed: the pattern covers taps that name an object, and the bare word covers
  // a tap on empty ground.
  host.RegisterEventActions("tap:*", "return");
  host.RegisterEventActions("tap", "return");
  // Feeds one frame of 1/60 s and returns the word it produced. Press, movement and release are
  // differences between frames, so each gesture below needs its calls in order.
  const auto touch = [&host](float x, float y, bool down) {
    Game2DInputFrame frame;
    frame.touchX = x;
    frame.touchY = y;
    frame.touchDown = down ? 1 : 0;
    std::string result;
    host.StepTouchGestures(frame, 1.0f / 60, &result);
    return result;
  };
  EXPECT_EQ(touch(110, 60, true), "");
  EXPECT_EQ(Call("pointerPressed").number, 1);
  EXPECT_EQ(Call("pointerDown").number, 1);
  // The same touch in a second frame is no longer a press, and the held time has grown by one
  // frame.
  EXPECT_EQ(touch(110, 60, true), "");
  EXPECT_EQ(Call("pointerPressed").number, 0);
  EXPECT_NEAR(Call("pointerHeld").number, 1.0 / 60, 1e-6);
  // The tap is reported on release, and a drift of one pixel does not spoil it.
  EXPECT_EQ(touch(111, 61, false), "tap:card");
  EXPECT_EQ(Call("pointerReleased").number, 1);
  EXPECT_EQ(Call("pointerHeld").number, 0);
  EXPECT_EQ(touch(20, 20, true), "");
  EXPECT_EQ(touch(20, 20, false), "tap") << "nothing under it";

  // A swipe that starts on the card carries no name; swipeFrom has it.
  touch(120, 70, true);
  touch(200, 70, true);
  touch(200, 70, false);
  EXPECT_EQ(Call("swipeFrom").text, "card");
  // The next stroke is 90 long, below this minimum of 200, so the origin from the earlier swipe
  // must survive.
  Call("setPointerParam", {T("swipe_min"), N(200)});
  touch(10, 10, true);
  touch(100, 10, true);
  touch(100, 10, false);
  EXPECT_EQ(Call("swipeFrom").text, "card") << "too short for a swipe now: no new origin";
  // At 40 the same stroke counts as a swipe, and starting at (10, 10), clear of the card, it
  // replaces the origin with empty text.
  Call("setPointerParam", {T("swipe_min"), N(40)});
  touch(10, 10, true);
  touch(100, 10, true);
  touch(100, 10, false);
  EXPECT_EQ(Call("swipeFrom").text, "") << "a swipe from the empty sky";
}


// What a save keeps of a free game: its score and time, for a game started
// by g2d_run; another mode's state is refused.
TEST(FreeObjectStoreResume, ScoreAndTimeRoundTripAndOtherModesAreRefused) {
  Game2DObjectStore store;
  store.SetScore(42);
  std::vector<FreeEvent> events;
  store.StepFree(0.5f, events);
  Game2DResumeState state;
  // Without a script name there is nothing to start the game from again, so no state is filled in.
  EXPECT_FALSE(store.FillResumeState("", state)) << "not started by g2d_run";
  ASSERT_TRUE(store.FillResumeState("walk", state));
  EXPECT_EQ(state.mode, 4);
  EXPECT_EQ(state.stageScript, "walk");
  EXPECT_EQ(state.score, 42);
  EXPECT_DOUBLE_EQ(state.elapsedSeconds, 0.5);

  // Restoring into a new store shows that the score and time come from the state and not from the
  // store that saved them.
  Game2DObjectStore again;
  std::string error;
  ASSERT_TRUE(again.RestoreFromResume(state, &error)) << error;
  EXPECT_EQ(again.Score(), 42);
  EXPECT_DOUBLE_EQ(again.Elapsed(), 0.5);
  // Nothing but the mode number changes, so the refusal rests on that check alone.
  state.mode = 1;
  EXPECT_FALSE(again.RestoreFromResume(state, &error));
  EXPECT_EQ(error, "フリーモードのブロックではありません");
}

}  // namespace
}  // namespace torvex
