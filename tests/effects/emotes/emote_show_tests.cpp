// Show arguments, definition lookup, the show operation and the per-frame
// update against a counting host, with explicit clock values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "counting_emote_host.h"
#include "runtime/effects/emotes/emote_presets.h"
#include "runtime/effects/emotes/emote_show.h"

namespace torvex::emote {
namespace {

using Args = std::vector<std::string>;

// The registry and the definition store are reached through Instance(), so they outlive a single
// test; both ends of a test reset them, or one test's shows and definitions would leak into the
// next. The host is a member and dies with the fixture, which is why the closing reset passes
// null.
class EmoteShow : public ::testing::Test {
 protected:
  void SetUp() override { ResetEmoteStores(&host); }
  void TearDown() override { ResetEmoteStores(nullptr); }

  // The show's answer and message.
  bool Show(const Args& args, std::string* message, double now = 0, bool skipping = false, bool restoring = false) {
    // A request the parser refuses never reaches ShowEmote, so message then holds the parser's own
    // text, such as "bad id", while a refusal by the show step itself starts with "emote: ".
    EmoteShowArgs request;
    if (!ParseEmoteShowArgs(args, &request, message)) return false;
    return ShowEmote(registry, request, now, skipping, restoring, message);
  }
  // Drops the true or false answer and shows at clock 0, for cases where the message alone tells
  // the outcome, as with a skipped emote.
  std::string ShowMessage(const Args& args, bool skipping = false) {
    std::string message;
    Show(args, &message, 0, skipping);
    return message;
  }

  // An author definition of a model emote; the counting host loads only
  // models whose name starts with "good".
  static EmoteDef& DefineModel(const std::string& name, EmoteSourceKind kind, const std::string& model) {
    EmoteDef def;
    def.name = name;
    def.kind = kind;
    def.model = model;
    // The assignment yields the stored entry, not the local def, so a caller can still set fields
    // such as motion or fallback through the returned reference. It has to do so before the show
    // that depends on them.
    return EmoteDefStore::Instance().defs[name] = def;
  }

  // A new fixture object is built for each test, so the load counter and the recorded logs, sounds
  // and transforms start afresh.
  CountingEmoteHost host;
  EmoteRegistry& registry = EmoteRegistry::Instance();
};

TEST(EmoteShowArgs, ParsesTheOneArgumentSyntax) {
  EmoteShowArgs a;
  std::string error;
  ASSERT_TRUE(ParseEmoteShowArgs({" Surprise ", "id=a", "chara=2", "x=10", "delay=500", "silent", "scale=2",
                                  "From_Text", ""},
                                 &a, &error));
  EXPECT_EQ(a.name, "surprise");
  EXPECT_EQ(a.id, "a");
  EXPECT_EQ(a.target, "2");
  EXPECT_TRUE(a.hasX);
  EXPECT_FALSE(a.hasY);
  EXPECT_EQ(a.x, 10.0f);
  // The parser fills in 360 when no y is given, even with a target. hasY tells this default from a
  // given value, and ShowTable checks that a targeted emote without coordinates ends up at 0
  // instead.
  EXPECT_EQ(a.y, 360.0f);
  EXPECT_EQ(a.delayMs, 500);
  EXPECT_TRUE(a.silent);
  EXPECT_TRUE(a.fromText);
  EXPECT_EQ(a.overrides, (Args{"scale=2"}));
  // delay, from_text and the empty text are left out of rawArgs, while overrides holds just the
  // setting that belongs to the definition, here scale=2.
  EXPECT_EQ(a.rawArgs, (Args{"id=a", "chara=2", "x=10", "silent", "scale=2"}));

  // The lengths are one above the limit: 65 for a name or id, 129 for a target, 301 for an
  // argument. The 301 letters are a bare word like Wink, yet the answer is "argument too long", so
  // length is checked first. NOSE passes because it is a known bare word in any letter case.
  struct Case {
    Args args;
    const char* error;  // empty: accepted
  } cases[] = {
      {{}, "emote requires a name"},
      {{"  "}, "emote requires a name"},
      {{std::string(65, 'n')}, "name too long"},
      {{"heart", std::string(65, 'i').insert(0, "id=")}, "bad id"},
      {{"heart", "id="}, "bad id"},
      {{"heart", "chara="}, ""},
      {{"heart", "chara=" + std::string(129, 'c')}, "bad chara"},
      {{"heart", "x=left"}, "bad x"},
      {{"heart", "y="}, "bad y"},
      {{"heart", "delay=soon"}, "bad delay"},
      {{"heart", "=5"}, "bad argument: =5"},
      {{"heart", "Wink"}, "bad argument: Wink"},
      {{"heart", "colour=red"}, "unknown key: colour"},
      {{"heart", std::string(301, 'a')}, "argument too long"},
      {{"heart", "NOSE"}, ""},
  };
  for (const Case& c : cases) {
    EmoteShowArgs out;
    std::string message;
    EXPECT_EQ(ParseEmoteShowArgs(c.args, &out, &message), *c.error == '\0') << c.error;
    if (*c.error != '\0') {
      EXPECT_EQ(message, c.error);
    }
  }

  // Clamps; and the 41st text is not read, even when malformed.
  Args many = {"heart", "x=99999", "y=-99999", "delay=1e9"};
  while (many.size() < 40) many.push_back("silent");
  // The name counts as a text too: four given ones and 36 times silent make 40. Were this one
  // read, the parse would fail with "bad argument: =bad".
  many.push_back("=bad");
  ASSERT_TRUE(ParseEmoteShowArgs(many, &a, &error)) << error;
  EXPECT_EQ(a.x, 5280.0f);
  EXPECT_EQ(a.y, -4000.0f);
  EXPECT_EQ(a.delayMs, 60000);
  ASSERT_TRUE(ParseEmoteShowArgs({"heart", "delay=-5"}, &a, &error));
  EXPECT_EQ(a.delayMs, 0);
  // The request is reused, and the parse before left its position and silent texts in rawArgs. An
  // empty list shows that a parse starts the request over, and that delay is not kept there.
  EXPECT_TRUE(a.rawArgs.empty());
}

TEST_F(EmoteShow, DefinitionsComeBeforePresetsAndTheirAliases) {
  EmoteDef def;
  ASSERT_TRUE(ResolveEmoteDef(EmoteDefStore::Instance(), "love", &def));
  EXPECT_EQ(def.name, "heart");
  EXPECT_FALSE(ResolveEmoteDef(EmoteDefStore::Instance(), "nothing", &def));
  std::string error;
  ASSERT_TRUE(DefineEmote(&EmoteDefStore::Instance(), "heart", {"size=40"}, &error)) << error;
  ASSERT_TRUE(DefineEmote(&EmoteDefStore::Instance(), "alpha", {"shape=heart"}, &error)) << error;
  // The name is trimmed and lower-cased, the alias love leads to heart, and the definition of
  // heart made above then wins over the preset, giving size 40.
  ASSERT_TRUE(ResolveEmoteDef(EmoteDefStore::Instance(), " LOVE ", &def));
  EXPECT_EQ(def.size, 40.0f);
  EXPECT_TRUE(HasEmoteDef(EmoteDefStore::Instance(), "alpha"));
  // Sorted by name rather than by time of definition: alpha was defined last. Presets are not
  // listed.
  EXPECT_EQ(ListEmoteDefNames(EmoteDefStore::Instance()), (Args{"alpha", "heart"}));
}

TEST_F(EmoteShow, ShowTable) {
  std::string message;
  ASSERT_TRUE(Show({"heart"}, &message));
  EXPECT_EQ(message, "emote ok: heart (shape)");
  ASSERT_TRUE(Show({"surprise"}, &message));
  ASSERT_EQ(registry.shown.size(), 2u);
  EXPECT_EQ(registry.shown[0].id, "emote1");
  EXPECT_EQ(registry.shown[1].id, "emote2");
  EXPECT_EQ(registry.shown[0].x, 640.0f);
  EXPECT_EQ(registry.shown[0].y, 360.0f);
  EXPECT_TRUE(registry.IsShown("emote2"));
  EXPECT_FALSE(registry.IsShown("Emote2"));

  // The same id replaces and moves to the end.
  ASSERT_TRUE(Show({"heart", "id=x"}, &message));
  ASSERT_TRUE(Show({"heart", "id=y"}, &message));
  ASSERT_TRUE(Show({"sweat", "id=x"}, &message));
  // Six shows leave four entries, in the order emote1, emote2, y, x, because the second show of x
  // removes the first and appends itself.
  ASSERT_EQ(registry.shown.size(), 4u);
  EXPECT_EQ(registry.shown.back().id, "x");
  EXPECT_EQ(registry.shown.back().def.name, "sweat");

  struct Case {
    Args args;
    bool ok;
    const char* message;
  } cases[] = {
      {{"heart", "chara=cutin:9"}, false, "emote: bad cutin number"},
      {{"heart", "chara=cutin:0"}, false, "emote: bad cutin number"},
      {{"heart", "chara=64"}, false, "emote: bad chara layer"},
      {{"heart", "chara=-1"}, false, "emote: bad chara layer"},
      {{"nothing"}, false, "emote: unknown name: nothing"},
      {{"heart", "id=" + std::string(65, 'i')}, false, "bad id"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(c.args, &message), c.ok) << c.message;
    EXPECT_EQ(message, c.message);
  }
  EXPECT_EQ(registry.shown.size(), 4u);  // failures leave the list alone

  // A number outside its range is refused above, but text that is no number is taken as a
  // character name: cutin:x and alice both give kind Chara with slot -1.
  struct TargetCase {
    const char* target;
    EmoteTargetKind kind;
    int slot, cutin;
  } targets[] = {
      {"FACEWindow", EmoteTargetKind::FaceWindow, -1, 0}, {"cutin:3", EmoteTargetKind::Cutin, -1, 3},
      {"12", EmoteTargetKind::Chara, 12, 0},              {"cutin:x", EmoteTargetKind::Chara, -1, 0},
      {"alice", EmoteTargetKind::Chara, -1, 0},
  };
  for (const TargetCase& t : targets) {
    ASSERT_TRUE(Show({"heart", std::string("chara=") + t.target}, &message)) << message;
    const EmoteInstance& e = registry.shown.back();
    EXPECT_EQ(e.targetKind, t.kind) << t.target;
    EXPECT_EQ(e.charaSlot, t.slot) << t.target;
    EXPECT_EQ(e.cutinNumber, t.cutin) << t.target;
    // With a target, x and y are offsets from it, so they default to 0 and not to the middle of
    // the screen.
    EXPECT_EQ(e.x, 0.0f);
    EXPECT_EQ(e.y, 0.0f);
  }
  ASSERT_TRUE(Show({"heart", "chara=1", "y=-20"}, &message));
  EXPECT_EQ(registry.shown.back().y, -20.0f);
}

TEST_F(EmoteShow, TheFortyNinthShowEvictsTheOldestWithItsModel) {
  DefineModel("goodmodel", EmoteSourceKind::Anime, "good_face").motion = "wave";
  std::string message;
  ASSERT_TRUE(Show({"goodmodel"}, &message));
  EXPECT_EQ(message, "emote ok: goodmodel (anime)");
  ASSERT_EQ(registry.shown[0].modelInstance, 1);
  ASSERT_EQ(host.transforms.size(), 1u);
  EXPECT_FALSE(host.transforms[0].visible);  // hidden until it is placed
  // The base host has no render layers: warned once per library and
  // process, so counted in a process of its own, where the show above was
  // the first.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style runs the program anew up to this statement, so the show above logs the
  // one warning there and the show inside adds none. Leaving through _Exit skips teardown, and
  // nothing the child shows reaches the parent's registry.
  EXPECT_EXIT(
      {
        std::string again;
        const bool shown = Show({"goodmodel"}, &again);
        std::fprintf(stderr, "shown %d, lines %zu\n", shown, host.logs.size());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "shown 1, lines 1");
  ASSERT_TRUE(Show({"goodmodel"}, &message));
  EXPECT_EQ(host.model_loads, 1);
  // Two models and 46 hearts fill the list to exactly 48, which must not evict anything yet. The
  // next heart is the 49th: emote1 goes and takes model instance 1 with it, while emote2 keeps its
  // own instance.
  for (int i = 0; i < 46; ++i) ASSERT_TRUE(Show({"heart"}, &message));
  EXPECT_EQ(registry.shown.size(), 48u);
  EXPECT_TRUE(host.destroyed_models.empty());
  ASSERT_TRUE(Show({"heart"}, &message));
  EXPECT_EQ(registry.shown.size(), 48u);
  EXPECT_EQ(host.destroyed_models, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(registry.shown.front().id, "emote2");
  EXPECT_EQ(registry.shown.back().id, "emote49");
}

TEST_F(EmoteShow, ModelFallbacksAndTheSkipRule) {
  // The name "broken" does not start with "good", so the host refuses to load it and the show
  // turns into the shape named by fallback.
  DefineModel("shiver", EmoteSourceKind::Motion, "broken").fallback = "sweat";
  std::string message;
  ASSERT_TRUE(Show({"shiver"}, &message));
  EXPECT_EQ(message, "emote ok: shiver (shape) (velmotion unavailable -> shape:sweat)");
  EmoteDef preset;
  ApplyEmotePreset("sweat", &preset);
  // The colour comes from the fallback's preset, not from the definition of shiver; an override
  // given with the show, as below, still wins over it.
  EXPECT_EQ(registry.shown.back().def.color, preset.color);
  EXPECT_EQ(registry.shown.back().def.shape, "sweat");
  EXPECT_EQ(host.logs, (Args{"[漫符] shiver: velmotion のモデルを使えないので shape:sweat で出す"}));
  ASSERT_TRUE(Show({"shiver", "color=#FF0000"}, &message));
  EXPECT_EQ(registry.shown.back().def.color, 0xFFFF0000u);
  EXPECT_EQ(host.model_loads, 1);  // a failed model is not loaded again

  DefineModel("odd", EmoteSourceKind::Motion, "broken");
  EXPECT_FALSE(Show({"odd"}, &message));
  EXPECT_EQ(message, "emote: velmotion not available and no fallback: odd");

  // While skipping an emote with a life is left out, an endless one is shown muted.
  const std::size_t before = registry.shown.size();
  EXPECT_EQ(ShowMessage({"heart", "time=1500"}, true), "emote skipped (skip): heart");
  EXPECT_EQ(registry.shown.size(), before);
  ASSERT_TRUE(Show({"heart", "time=0"}, &message, 0, true));
  EXPECT_TRUE(registry.shown.back().muted);
  // A restored one is shown even while skipping, muted and settled.
  ASSERT_TRUE(Show({"heart", "from_text"}, &message, 500000, true, true));
  EXPECT_TRUE(registry.shown.back().muted);
  EXPECT_FALSE(registry.shown.back().waitText);
  // The start is set 100000 ms before the clock, 500000 - 100000 = 400000, which puts the entry
  // animation behind it. The wait for the text is dropped as well.
  EXPECT_EQ(registry.shown.back().startAtMs, 400000);
}

// Frames of 16 ms, stepped either side of every boundary.
TEST_F(EmoteShow, UpdateStartsPlaysOnceAndExpires) {
  std::string message;
  ASSERT_TRUE(Show({"heart", "delay=500", "time=1000", "se=ping", "id=timed"}, &message));
  ASSERT_TRUE(Show({"heart", "time=0", "se=muted", "silent"}, &message));
  ASSERT_TRUE(Show({"heart", "chara=alice", "time=0", "id=unseen"}, &message));
  // -1 means not seen yet, so each variable keeps the first frame at which its event shows.
  double started_at = -1, gone_at = -1, unseen_gone_at = -1;
  for (double now = 0; now < 3100; now += 16) {
    EXPECT_TRUE(registry.Update(now, true, 1.0f));
    const auto timed = std::find_if(registry.shown.begin(), registry.shown.end(),
                                    [](const EmoteInstance& e) { return e.id == "timed"; });
    if (timed != registry.shown.end() && timed->started && started_at < 0) started_at = now;
    if (timed == registry.shown.end() && gone_at < 0) gone_at = now;
    if (!registry.IsShown("unseen") && unseen_gone_at < 0) unseen_gone_at = now;
  }
  EXPECT_EQ(started_at, 512);  // the first frame at or after 500
  // The life runs from the planned start, 500 + 1000 = 1500, not from the frame that noticed it:
  // counted from 512 it would end at 1512 and be gone at 1520. Frame 93 is at 1488, frame 94 at
  // 1504.
  EXPECT_EQ(gone_at, 1504);    // the first at or after 1500
  EXPECT_EQ(unseen_gone_at, 3008);  // the first more than 3000 ms after the show
  // One ping over all the frames: the sound belongs to the start, and silent keeps the second
  // emote's sound from playing.
  EXPECT_EQ(host.sounds, (Args{"ping"}));
  EXPECT_EQ(registry.shown.size(), 1u);

  // A frozen clock: nothing starts, expires or moves.
  registry.Clear();
  // Shown at 5000, it is due at 5100 and ends at 5400, so 5050 lies before its start, 5200 within
  // its life and 5401 just past it.
  ASSERT_TRUE(Show({"heart", "delay=100", "time=300"}, &message, 5000));
  for (int i = 0; i < 20; ++i) registry.Update(5050, true, 1.0f);
  EXPECT_FALSE(registry.shown[0].started);
  registry.Update(5100, true, 1.0f);
  ASSERT_TRUE(registry.shown[0].started);
  EmoteDrawItem first, later;
  float factor = 0;
  ASSERT_TRUE(registry.ComputeDrawItem(registry.shown[0], 5200, true, 1.0f, &first, &factor));
  for (int i = 0; i < 20; ++i) registry.Update(5200, true, 1.0f);
  ASSERT_EQ(registry.shown.size(), 1u);
  ASSERT_TRUE(registry.ComputeDrawItem(registry.shown[0], 5200, true, 1.0f, &later, &factor));
  EXPECT_EQ(first.w, later.w);
  registry.Update(5401, true, 1.0f);
  EXPECT_TRUE(registry.shown.empty());
  // Update answers false once the list is empty; in the loop above the endless emote kept it true.
  EXPECT_FALSE(registry.Update(5402, true, 1.0f));

  // Stalled frames cost at most one second of the entry animation.
  ASSERT_TRUE(Show({"heart", "time=0"}, &message, 0));
  registry.Update(5000, true, 1.0f);
  // The first frame comes 5000 ms after the show; the start moves from 0 to 4000, so just 1000 ms
  // of the animation count as played.
  EXPECT_EQ(registry.shown[0].startAtMs, 4000);
}

TEST_F(EmoteShow, FromTextStartsWhenTheTextCompletes) {
  struct TextHost final : EmoteHost {
    std::uint32_t CreateTextureFromBgra32(const std::uint8_t*, int, int) override { return 7; }
    std::uint32_t LoadImageTexture(const std::string&, int*, int*) override { return 0; }
    void ReleaseTexture(std::uint32_t) override {}
    void Log(const std::string&) override {}
    bool IsTextComplete() override { return complete; }
    bool complete = false;
  } text_host;
  // text_host lives only in this test body, so the registry must be pointed back at the fixture's
  // host before the body ends.
  registry.host = &text_host;
  std::string message;
  ASSERT_TRUE(Show({"heart", "delay=2000", "from_text", "time=0", "id=clicked"}, &message));
  registry.Update(100, true, 1.0f);
  text_host.complete = true;  // the player completes the line
  registry.Update(300, true, 1.0f);
  EXPECT_TRUE(registry.shown[0].started);
  // Completing the text replaces the rest of the delay: the start becomes 300, the frame that saw
  // it, instead of 2000.
  EXPECT_EQ(registry.shown[0].startAtMs, 300);

  // Already complete when shown: the full delay.
  ASSERT_TRUE(Show({"heart", "delay=2000", "from_text", "time=0", "id=waits"}, &message, 300));
  // Shown at 300 with the text already complete, it is due at 300 + 2000 = 2300, between the two
  // frames tried here.
  registry.Update(2290, true, 1.0f);
  EXPECT_FALSE(registry.shown[1].started);
  registry.Update(2310, true, 1.0f);
  EXPECT_TRUE(registry.shown[1].started);
  registry.host = &host;
}

TEST_F(EmoteShow, ModelEmotesFollowTheirDrawItemAndHideOnce) {
  EmoteDef& model = DefineModel("goodmodel", EmoteSourceKind::Motion, "good");
  // Without a time limit or an animation, the position and scale checked below depend on the
  // target and the offset alone.
  model.timeMs = 0;
  model.anims[0] = EmoteAnimKind::None;
  std::string message;
  ASSERT_TRUE(Show({"goodmodel", "chara=3", "x=5"}, &message));
  CharaRectTable::Instance().SetSlot(3, 100, 100, 100, 100, 100, 100, "bob");
  // Forgets the transform sent when the model was created, so the counts below cover the updates
  // only.
  host.transforms.clear();
  registry.Update(1000, true, 1.0f);
  ASSERT_EQ(host.transforms.size(), 1u);
  EXPECT_TRUE(host.transforms[0].visible);
  EXPECT_NEAR(host.transforms[0].x, 155.0f, 1e-3);  // the stand's head point plus x
  EXPECT_NEAR(host.transforms[0].scale, 1.0f, 1e-4);
  // A new frame begins and slot 3 is not set again, so the emote has lost its place: the first
  // update hides the model, the second sends nothing.
  CharaRectTable::Instance().BeginFrame();
  registry.Update(1016, true, 1.0f);
  registry.Update(1032, true, 1.0f);
  ASSERT_EQ(host.transforms.size(), 2u);  // hidden once, then left alone
  EXPECT_FALSE(host.transforms[1].visible);
}

}  // namespace
}  // namespace torvex::emote
