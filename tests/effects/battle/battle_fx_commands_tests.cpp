// Shatter, damage numbers, the preload, the six battle effect commands and
// the BattleFx script object, against recording shape and effect services,
// a recording host and the manual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/battle/battle_fx_commands.h"
#include "runtime/effects/battle/battle_fx_object.h"
#include "runtime/effects/battle/battle_fx_preload.h"
#include "runtime/effects/battle/battle_fx_presets.h"
#include "runtime/effects/battle/battle_fx_runner.h"
#include "runtime/effects/battle/damage_number.h"
#include "runtime/effects/battle/hit_stop.h"
#include "runtime/effects/battle/shatter_effect.h"
#include "runtime/effects/effect_settings.h"
#include "runtime/effects/screen_effects.h"

namespace torvex::battle {
namespace {

// One recorded call of the shape service. The defaulted comparison covers op, id, the values in
// order and the text, which lets whole lists of calls be compared. The doubles compare exactly, so
// two runs match only when their geometry is bit for bit the same.
struct ShapeCall {
  std::string op, id;
  std::vector<double> values;
  std::string text;
  bool operator==(const ShapeCall&) const = default;
};

// Records the host's calls; effect lines count as shapes built into a
// pretend shape cache keyed by their text, so a second preload of the same
// lines builds nothing new.
class FxRecordingHost final : public BattleFxHost {
 public:
  // The line is recorded before onRun decides, so a line that onRun fails still shows up in calls.
  // With no onRun set, a script line succeeds and leaves error as it was.
  bool RunScript(const std::string& text, std::string& error) override {
    calls.push_back("run " + text);
    if (onRun) return onRun(text, error);
    return true;
  }
  // Only records the wait and moves no time. A hit stop started by a command therefore stays
  // frozen until the test advances the manual clock itself.
  void WaitMs(int ms) override { calls.push_back("wait " + std::to_string(ms)); }
  // The prefix is taken from the global mode at the moment of the call, so a "preload ..." entry
  // proves that preload mode was on while the line ran. The call fails on purpose: the preload
  // test still expects its lines to be counted and the answer to be ok, so a failing effect line
  // must not stop a preload.
  bool RunEffectScript(const std::string& text, std::string& error) override {
    calls.push_back(std::string(IsFxPreloadMode() ? "preload " : "effect ") + text);
    cache.insert(text);
    error = "ignored";
    return false;
  }

  std::vector<std::string> calls;
  std::set<std::string> cache;
  // Lets a test run code in the middle of a preset line, such as a nested preload; its result and
  // error become those of RunScript.
  std::function<bool(const std::string&, std::string&)> onRun;
};

// A screen shatter hook that answers as told and keeps its arguments.
struct ScreenHookRecord {
  bool answer = false;
  int calls = 0;
  std::string id;
  float x = 0, y = 0;
  int pieces = 0, ms = 0;
  std::uint32_t seed = 0, backdropRgb = 0, crack = 0;
  bool backdrop = false;
};
// The hook is installed as a plain function, which cannot capture the fixture, so its record has
// to be global. SetUp resets it, which also puts answer back to false; a test that wants the hook
// to succeed sets answer after that.
ScreenHookRecord g_screen_hook_record;

// Keeps the last set of arguments and counts the calls. Nothing is clamped here, so the tests see
// the numbers just as the command passed them on.
bool RecordScreenShatter(const std::string& id, float x, float y, int pieces, std::uint32_t seed, int ms,
                         bool backdrop, std::uint32_t backdrop_rgb, std::uint32_t crack) {
  ScreenHookRecord& r = g_screen_hook_record;
  ++r.calls;
  r.id = id;
  r.x = x;
  r.y = y;
  r.pieces = pieces;
  r.seed = seed;
  r.ms = ms;
  r.backdrop = backdrop;
  r.backdropRgb = backdrop_rgb;
  r.crack = crack;
  return r.answer;
}

// The code under test keeps its presets, services, host, hit stop and mode switches in
// process-wide state. The fixture replaces that state before each test and puts it back
// afterwards, so that no test sees what an earlier one left.
class BattleFxEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BattleFxPresetTable::Get().ClearForTesting();
    ResetHitStopForTesting();
    g_screen_hook_record = {};
    BattleFxServices services;
    // The call order is kept across all ops, and several tests rely on it when they read shapes by
    // index.
    services.shape = [this](const std::string& op, const std::string& id, const std::vector<double>& values,
                            const std::string& text) { shapes.push_back({op, id, values, text}); };
    // Quake style, quake, flash, clearing and sound preloads share one list, so a test can check
    // their order relative to each other as well as their values.
    services.quakeStyle = [this](int axis, int decay) {
      effects.push_back("style " + std::to_string(axis) + " " + std::to_string(decay));
    };
    services.quake = [this](int ms, int power) {
      effects.push_back("quake " + std::to_string(ms) + " " + std::to_string(power));
    };
    services.flash = [this](int ms, int, int, int) { effects.push_back("flash " + std::to_string(ms)); };
    services.clearShatter = [this] { effects.push_back("clear shatter"); };
    services.clearShapes = [] {};
    services.particleName = [](int) { return std::string(); };
    services.stopParticles = [](int, int) {};
    services.preloadSe = [this](const std::string& name) { effects.push_back("preload se " + name); };
    // Each cached text counts as one item, one built shape and 4096 bytes, so three lines read as
    // "cache 3 items 12 KB". The built count never falls while a test runs, and the preload
    // message reports how much it grew.
    services.shapeCacheStats = [this] {
      FxShapeCacheStats stats;
      stats.items = host.cache.size();
      stats.bytes = host.cache.size() * 4096;
      stats.shapesBuilt = host.cache.size();
      return stats;
    };
    SetBattleFxServicesForTesting(std::move(services));
    SetBattleFxHost(&host);
  }
  // The services capture this fixture and the host pointer refers to its member, so both must be
  // taken out before the fixture is destroyed. gtest runs TearDown after a failed ASSERT too,
  // which is why the switches a test flips halfway are restored here and not at the end of the
  // test.
  void TearDown() override {
    SetBattleFxServicesForTesting({});
    SetScreenShatterHooks(nullptr, nullptr);
    SetBattleFxHost(nullptr);
    SetSkipMode(false);
    SetFxPreloadMode(false);
    UserConfig::Instance().gameAnim = true;
    SetFxFlashPercent(100);
    SetFxShakePercent(100);
    BattleFxPresetTable::Get().ClearForTesting();
    ResetHitStopForTesting();
  }
  void Define(const std::string& text) { ReadBattleFxBlocks(BattleFxPresetTable::Get(), text); }
  // The returned pointers refer into shapes. Clearing the list or recording another call can leave
  // them dangling, so read the results before either happens.
  std::vector<const ShapeCall*> Ops(const std::string& op) const {
    std::vector<const ShapeCall*> out;
    for (const ShapeCall& s : shapes) {
      if (s.op == op) out.push_back(&s);
    }
    return out;
  }
  // message is dereferenced and must not be null.
  bool Command(const std::string& name, const std::vector<std::string>& args, std::string* message) {
    return HandleBattleFxCommand(name, args, &host, *message);
  }
  // A call that is not handled returns the default result, which a test cannot tell from a real
  // answer by value alone; pass handled where that matters.
  BuiltinValue Call(const std::string& method, const BuiltinArgs& args, bool* handled = nullptr) {
    BuiltinValue result;
    const bool ok = BattleFxScriptCall("BattleFx", method, args, &result);
    if (handled != nullptr) *handled = ok;
    return result;
  }

  // No test passes this clock to the hit stop, yet the freeze ends when it is advanced. It is a
  // member so that it lives through SetUp, the test body and TearDown.
  ManualClock clock;
  FxRecordingHost host;
  std::vector<ShapeCall> shapes;
  std::vector<std::string> effects;
};

// ---- shatter ----

TEST_F(BattleFxEffectsTest, ShatterClampsPiecesTimeAndCentre) {
  // The piece count is held to 4..24, and each piece gives three shards and one crack: 100 becomes
  // 24, so 72 FxTri and 24 FxBolt calls. The lowest int is written as a subtraction because
  // 2147483648 does not fit an int literal.
  const struct {
    int pieces;
    std::size_t expected;
  } counts[] = {{0, 4}, {1, 4}, {3, 4}, {4, 4}, {10, 10}, {24, 24}, {100, 24}, {-2147483647 - 1, 4}};
  for (const auto& c : counts) {
    shapes.clear();
    ShatterOverlay("s", 640, 360, c.pieces, 1, kShatterColour, 1100);
    EXPECT_EQ(Ops("FxTri").size(), 3 * c.expected) << c.pieces;
    EXPECT_EQ(Ops("FxBolt").size(), c.expected) << c.pieces;
  }
  // The time is held to 200..5000 ms, and the transforms run for the clamped time. The "_f" filter
  // picks the shards out of the FxSetAnim calls, whose third value is half that time: 50 becomes
  // 200 and gives 100, 99999 becomes 5000 and gives 2500.
  for (const auto& [ms, used] : {std::pair{50, 200}, std::pair{99999, 5000}, std::pair{800, 800}}) {
    shapes.clear();
    ShatterOverlay("s", 640, 360, 4, 1, kShatterColour, ms);
    for (const ShapeCall* t : Ops("FxTransform")) EXPECT_EQ(t->values[4], used);
    for (const ShapeCall* a : Ops("FxSetAnim")) {
      if (a->id.find("_f") != std::string::npos) {
        EXPECT_EQ(a->values[2], used / 2) << ms;
      }
    }
  }
  shapes.clear();
  // The centre may lie outside the picture, but only so far: x stops at 1480 and y at -200.
  ShatterOverlay("s", 5000, -999, 4, 1, kShatterColour, 1100);
  for (const ShapeCall* bolt : Ops("FxBolt")) {
    EXPECT_EQ(bolt->values[0], 1480);
    EXPECT_EQ(bolt->values[1], -200);
  }
  shapes.clear();
  // A centre that is not a number must end at the lower limit, -200, and not travel on into the
  // geometry as NaN.
  ShatterOverlay("s", std::nanf(""), std::nanf(""), 4, 1, kShatterColour, 1100);
  EXPECT_EQ(Ops("FxBolt")[0]->values[0], -200);
  EXPECT_EQ(Ops("FxBolt")[0]->values[1], -200);
}

TEST_F(BattleFxEffectsTest, ShatterNamesItsItemsAndReachesTheMarginBox) {
  ShatterOverlay("id", 640, 360, 4, 1, 0xFF112233u, 1000);
  std::vector<std::string> tris, bolts;
  for (const ShapeCall* t : Ops("FxTri")) tris.push_back(t->id);
  for (const ShapeCall* b : Ops("FxBolt")) bolts.push_back(b->id);
  // Four pieces make shards f0 to f11 and cracks c0 to c3. The exact order is compared because the
  // checks further down pair shards with their transforms by index.
  std::vector<std::string> want_tris, want_bolts;
  for (int i = 0; i < 12; ++i) want_tris.push_back("id_f" + std::to_string(i));
  for (int i = 0; i < 4; ++i) want_bolts.push_back("id_c" + std::to_string(i));
  EXPECT_EQ(tris, want_tris);
  EXPECT_EQ(bolts, want_bolts);
  // Each crack runs from the centre to the border of the margin box.
  for (const ShapeCall* b : Ops("FxBolt")) {
    const double ex = b->values[2], ey = b->values[3];
    // The margin box spans -40..1320 by -40..760. An end point on one edge has only one coordinate
    // at a limit, so one match is enough; the tolerance absorbs float rounding.
    const bool on_border = std::abs(ex + 40) < 0.01 || std::abs(ex - 1320) < 0.01 || std::abs(ey + 40) < 0.01 ||
                           std::abs(ey - 760) < 0.01;
    EXPECT_TRUE(on_border) << ex << "," << ey;
    // The cracks are opaque white although the shards were given another colour. Colours travel as
    // doubles, which hold any 32-bit value exactly.
    EXPECT_EQ(b->values[8], static_cast<double>(0xFFFFFFFFu));
  }
  EXPECT_EQ(Ops("FxBolt")[3]->values[6], 1 + 7 * 3);  // seed + 7 i
  // Shards: the colour with a filled rim; inner shards (every third, from
  // the first) start 120..230 ms in, the others 120..340 ms.
  for (std::size_t i = 0; i < Ops("FxTri").size(); ++i) {
    const ShapeCall* t = Ops("FxTri")[i];
    EXPECT_EQ(t->values[6], -2.5);
    EXPECT_EQ(t->values[7], static_cast<double>(0xFF112233u));
    const double delay = Ops("FxTransform")[i]->values[6];
    EXPECT_GE(delay, 120);
    EXPECT_LE(delay, i % 3 == 0 ? 230 : 340);
    // A crack's own animation follows every three shards in the list, so shard i sits i / 3 places
    // later: shard 2 is at 2, shard 3 at 4, shard 11 at 14. At 1000 ms a shard delayed by 120
    // holds until 420.
    EXPECT_EQ(Ops("FxSetAnim")[i + i / 3]->values[1], delay + 300);  // hold = delay + 3 ms / 10
  }
  // Shard blends normal, cracks screen.
  EXPECT_EQ(shapes[1].op, "FxSetBlend");
  // The first recorded call creates shard f0 and the second sets its blend, so this check depends
  // on that order.
  EXPECT_EQ(shapes[1].values[0], 0);
}

TEST_F(BattleFxEffectsTest, ShatterGeometryFollowsTheSeed) {
  ShatterOverlay("a", 300, 200, 12, 7, kShatterColour, 900);
  const std::vector<ShapeCall> first = shapes;
  shapes.clear();
  ShatterOverlay("a", 300, 200, 12, 7, kShatterColour, 900);
  EXPECT_EQ(shapes, first);
  shapes.clear();
  // Seed 0 is a seed of its own and must not give the same shards as seed 1. The comparison below
  // takes the first recorded call as the first shard, so a new call before it would break the
  // test.
  ShatterOverlay("a", 300, 200, 12, 0, kShatterColour, 900);
  const std::vector<ShapeCall> seed0 = shapes;
  shapes.clear();
  ShatterOverlay("a", 300, 200, 12, 1, kShatterColour, 900);
  EXPECT_NE(Ops("FxTri")[0]->values, seed0[0].values);
}

// ---- damage numbers ----

TEST_F(BattleFxEffectsTest, DamageNumberCutsClampsAndTimes) {
  // The arguments go past several limits at once: 30 characters are cut to 24, size 4 is raised to
  // 8 and 100 ms to 200 ms. The edge copy is recorded before the fill, which puts the two texts at
  // fixed places in the list.
  ShowDamageNumber("d", 100, 200, std::string(30, '7'), 4, 0xFFFFE070u, 100, 0xE0200000u);
  const auto texts = Ops("FxText");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->id, "d_e");
  EXPECT_EQ(texts[1]->id, "d_f");
  EXPECT_EQ(texts[0]->text, std::string(24, '7'));
  EXPECT_EQ(texts[0]->values[2], 8);                 // size 4 draws at 8
  EXPECT_NEAR(texts[0]->values[3], 4 + 1.04, 1e-5);  // edge: max(0.64, 4) + 1.04
  EXPECT_NEAR(texts[1]->values[3], 1.04, 1e-5);
  EXPECT_EQ(texts[0]->values[4], static_cast<double>(0xE0200000u));
  EXPECT_EQ(texts[1]->values[4], static_cast<double>(0xFFFFE070u));
  // The second value is 45 percent of the running time: 90 for 200 ms here, and 405 for the 900 ms
  // call below.
  for (const ShapeCall* anim : Ops("FxSetAnim")) EXPECT_EQ(anim->values, (std::vector<double>{40, 90, 90, 1, 0}));
  for (const ShapeCall* t : Ops("FxTransform")) {
    EXPECT_EQ(t->values[4], 200);  // ms 100 runs 200 ms
    // The rise is 0.9 of the size as drawn, so it uses the clamped 8 and gives -7.2, not the
    // requested 4.
    EXPECT_NEAR(t->values[3], -0.9 * 8, 1e-5);
  }
  shapes.clear();
  ShowDamageNumber("d", 0, 0, "1", 1000, 0, 900, 0);
  EXPECT_EQ(Ops("FxText")[0]->values[2], 400);
  EXPECT_EQ(Ops("FxSetAnim")[0]->values[1], 405);
  shapes.clear();
  // A size that is not a number falls to the smallest size, like a size that is too small.
  ShowDamageNumber("d", 0, 0, "1", std::nanf(""), 0, 900, 0);
  EXPECT_EQ(Ops("FxText")[0]->values[2], 8);
  shapes.clear();
  // An empty text makes no calls at all, not even for the edge.
  ShowDamageNumber("d", 0, 0, "", 56, 0, 900, 0);
  EXPECT_TRUE(shapes.empty());
}

TEST_F(BattleFxEffectsTest, DamageNumberCutsAtAWholeCharacter) {
  // "a" and seven kana are 22 bytes; the eighth would end at byte 25.
  std::string message;
  ASSERT_TRUE(Command("fx_number", {"u3", "640", "450", "aあいうえおかきく", "ms=5000"}, &message));
  EXPECT_EQ(message, "fx_number ok");
  auto texts = Ops("FxText");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->text, "aあいうえおかき");
  EXPECT_EQ(texts[1]->text, "aあいうえおかき");
  // Exactly 24 bytes stay whole; one character longer than the limit is dropped.
  shapes.clear();
  // Three letters and seven kana of three bytes each make 24 bytes, so the limit itself is still
  // allowed. The cut counts bytes but only drops whole characters, so a shortened text may end
  // below 24 bytes.
  ShowDamageNumber("d", 0, 0, "abcあいうえおかき", 56, 0, 900, 0);
  EXPECT_EQ(Ops("FxText")[0]->text, "abcあいうえおかき");
  shapes.clear();
  ShowDamageNumber("d", 0, 0, "\xF0\x9F\x92\xA5", 56, 0, 900, 0);  // a four-byte character alone
  EXPECT_EQ(Ops("FxText")[0]->text, "\xF0\x9F\x92\xA5");
}

// ---- commands ----

TEST_F(BattleFxEffectsTest, CommandAnswers) {
  // hitstop answers with the requested time but waits at most 2000 ms: 5000 is reported as 5000
  // and waited as 2000. 1e300 saturates at the largest int instead of overflowing, and 0 asks the
  // host for no wait at all.
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool ok;
    const char* message;
    std::vector<std::string> calls;
  } cases[] = {
      {"hitstop", {}, true, "hitstop 80", {"wait 80"}},
      {"HITSTOP", {"5000"}, true, "hitstop 5000", {"wait 2000"}},
      {"hitstop", {"1e300"}, true, "hitstop 2147483647", {"wait 2000"}},
      {"hitstop", {"0"}, true, "hitstop 0", {}},
      {"fx_number", {"d1", "100", "200"}, false, "fx_number requires id x y text", {}},
      {"fx_number", {"d1", "100", "200", "1234"}, true, "fx_number ok", {}},
      {"fx_shatter", {"s1", "640"}, false, "fx_shatter requires id x y", {}},
      {"fx_shatter", {"s1", "640", "360"}, true, "fx_shatter ok", {}},
      {"battle_fx_stop", {}, true, "battle_fx_stop ok", {}},
      {"battle_fx", {}, false, "battle_fx requires a name", {}},
      {"battle_fx", {"nope"}, false, "battle_fx: unknown name: nope", {}},
      {"battle_fx_preload", {}, false, "battle_fx_preload requires a name (or all)", {}},
      {"battle_fx_preload", {"nope"}, false, "battle_fx_preload: unknown name: nope", {}},
      {"emote", {}, false, "unknown battle fx command: emote", {}},
  };
  for (const auto& c : cases) {
    host.calls.clear();
    // A freeze left over from the previous row would carry into the next one, so each row starts
    // with an unfrozen hit stop and an empty call list.
    ResetHitStopForTesting();
    std::string message;
    EXPECT_EQ(Command(c.name, c.args, &message), c.ok) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
    EXPECT_EQ(host.calls, c.calls) << c.name;
  }
  EXPECT_TRUE(IsBattleFxCommand("fx_number"));
  EXPECT_FALSE(IsBattleFxCommand("fx_circle"));
  EXPECT_FALSE(IsBattleFxCommand("HITSTOP"));  // the dispatcher lowers names first

  std::string message;
  ResetHitStopForTesting();
  ASSERT_TRUE(Command("hitstop", {"5000"}, &message));
  EXPECT_TRUE(IsHitStopFrozen());
  // The freeze is capped like the wait, at 2000 ms, and is already over when exactly that much
  // time has passed.
  clock.AdvanceMs(2000);
  EXPECT_FALSE(IsHitStopFrozen());

  // While effects are skipped nothing is drawn, frozen or waited for.
  SetSkipMode(true);
  host.calls.clear();
  shapes.clear();
  for (const auto& [name, args, answer] :
       {std::tuple{"hitstop", std::vector<std::string>{"300"}, "hitstop skipped"},
        std::tuple{"fx_shatter", std::vector<std::string>{"s", "1", "2"}, "fx_shatter skipped"},
        std::tuple{"fx_number", std::vector<std::string>{"d", "1", "2", "9"}, "fx_number skipped"}}) {
    // A skipped command still counts as a success, so a script goes on; only the message shows
    // that nothing was done.
    EXPECT_TRUE(Command(name, args, &message));
    EXPECT_EQ(message, answer);
  }
  EXPECT_TRUE(host.calls.empty());
  EXPECT_TRUE(shapes.empty());
  EXPECT_FALSE(IsHitStopFrozen());
}

TEST_F(BattleFxEffectsTest, ArgumentsAndColours) {
  // A name before "=" has to look like an identifier. An empty name, one with a hyphen and one
  // starting with a digit make the whole argument positional. Names are lowered, and repeated ones
  // are all kept in order.
  const FxCommandArgs a = ParseFxCommandArgs({"=5", "a-b=1", "Seed=3", "9lives=2", "x=", "seed=4"});
  EXPECT_EQ(a.positional, (std::vector<std::string>{"=5", "a-b=1", "9lives=2"}));
  EXPECT_EQ(a.names, (std::vector<std::string>{"seed", "x", "seed"}));
  EXPECT_EQ(*a.Named("seed"), "3");  // the first wins
  EXPECT_EQ(a.Number("x", 7), 7);    // empty
  EXPECT_EQ(a.Position(9, 5), 5);

  // Six hex digits get full alpha and eight bring their own, while a plain decimal is taken as the
  // whole 32-bit value. Text that is empty, of the wrong length, trailed by other characters or
  // beyond 32 bits gives the default, and so does a plain 0.
  const struct {
    const char* text;
    std::uint32_t expected;
  } colours[] = {
      {"0xFF00FF", 0xFFFF00FFu}, {"#80FFFFFF", 0x80FFFFFFu}, {" #ff4040 ", 0xFFFF4040u}, {"#12345", 0xDEADBEEFu},
      {"4278190335", 0xFF0000FFu}, {"0", 0xDEADBEEFu}, {"", 0xDEADBEEFu}, {"0x", 0xDEADBEEFu},
      {"#GG0000", 0xDEADBEEFu}, {"99999999999", 0xDEADBEEFu}, {"12abc", 0xDEADBEEFu}, {"0X00000001", 1u},
  };
  for (const auto& c : colours) EXPECT_EQ(ParseFxColor(c.text, 0xDEADBEEFu), c.expected) << c.text;
  EXPECT_TRUE(IsScreenShatterMode("ScreenShot"));
  EXPECT_FALSE(IsScreenShatterMode("overlay"));
}

TEST_F(BattleFxEffectsTest, ShatterCommandForms) {
  std::string message;
  ASSERT_TRUE(Command("fx_shatter", {"s1", "640", "360", "20", "7", "#FFD0D0", "900"}, &message));
  const std::vector<ShapeCall> positional = shapes;
  shapes.clear();
  ASSERT_TRUE(Command("fx_shatter", {"s1", "640", "360", "pieces=20", "seed=7", "color=#FFD0D0", "ms=900"}, &message));
  // The positional order is pieces, seed, colour, time; both spellings must produce the same
  // calls, value for value.
  EXPECT_EQ(shapes, positional);
  EXPECT_EQ(Ops("FxTri").size(), 60u);
  EXPECT_EQ(Ops("FxTri")[0]->values[7], static_cast<double>(0xFFFFD0D0u));

  // The screen form without a copy of the screen falls back to the overlay.
  shapes.clear();
  const std::vector<std::string> screen = {"s1",          "640",        "360",           "pieces=16",
                                           "color=#80FFFFFF", "ms=800", "mode=screen", "back=none",
                                           "crack=#FF4040"};
  // Without a hook the command still succeeds: it draws the overlay with the same 16 pieces, and
  // the message names the reason.
  EXPECT_TRUE(Command("fx_shatter", screen, &message));
  EXPECT_EQ(message, "fx_shatter: cannot capture the screen -> overlay");
  EXPECT_EQ(Ops("FxBolt").size(), 16u);
  // With the hook it is the screen's copy that breaks.
  SetScreenShatterHooks(&RecordScreenShatter, nullptr);
  g_screen_hook_record.answer = true;
  shapes.clear();
  EXPECT_TRUE(Command("fx_shatter", screen, &message));
  EXPECT_EQ(message, "fx_shatter ok (screen)");
  EXPECT_TRUE(shapes.empty());
  EXPECT_EQ(g_screen_hook_record.pieces, 16);
  EXPECT_EQ(g_screen_hook_record.ms, 800);
  EXPECT_FALSE(g_screen_hook_record.backdrop);
  EXPECT_EQ(g_screen_hook_record.crack, 0xFFFF4040u);
  // The empty strings hold the places of the colour and the time, so that "capture" lands in the
  // mode's place. Both then take their defaults, which is why the crack colour checked below is
  // the default one.
  EXPECT_TRUE(Command("fx_shatter", {"s1", "1", "2", "10", "1", "", "", "capture", "back=#102030"}, &message));
  EXPECT_TRUE(g_screen_hook_record.backdrop);
  EXPECT_EQ(g_screen_hook_record.backdropRgb, 0x102030u);
  EXPECT_EQ(g_screen_hook_record.crack, kShatterColour);  // the piece colour
  // Huge and negative numbers are kept in range before they become ints.
  EXPECT_TRUE(Command("fx_shatter", {"s1", "1e300", "-1e300", "pieces=1e300", "seed=-1", "ms=-1e300", "mode=screen"},
                      &message));
  EXPECT_EQ(g_screen_hook_record.x, 1e9f);
  EXPECT_EQ(g_screen_hook_record.y, -1e9f);
  // The 4..24 limit belongs to the overlay; the hook gets the count merely fitted into an int, and
  // the time likewise.
  EXPECT_EQ(g_screen_hook_record.pieces, 2147483647);
  // The seed wraps instead of clamping: -1 becomes 0xFFFFFFFF, so negative seeds stay distinct.
  EXPECT_EQ(g_screen_hook_record.seed, 0xFFFFFFFFu);
  EXPECT_EQ(g_screen_hook_record.ms, -2147483647 - 1);
  // In preload mode the screen form has nothing to build.
  SetFxPreloadMode(true);
  // The hook is still installed and would answer yes, so an unchanged count shows that preload
  // mode returns before reaching it.
  const int calls = g_screen_hook_record.calls;
  EXPECT_TRUE(Command("fx_shatter", screen, &message));
  EXPECT_EQ(message, "fx_shatter screen (preload: nothing to build)");
  EXPECT_EQ(g_screen_hook_record.calls, calls);
}

TEST_F(BattleFxEffectsTest, NumberCommandReadsItsArguments) {
  std::string message;
  ASSERT_TRUE(Command("fx_number", {"d", "x", "200", "77", "size=1e300", "color=#FF0000", "ms=100", "edge=0x00FF00"},
                      &message));
  const auto texts = Ops("FxText");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->values[0], 640);  // x is not a number
  EXPECT_EQ(texts[0]->values[1], 200);
  EXPECT_EQ(texts[0]->values[2], 400);
  EXPECT_EQ(texts[0]->values[4], static_cast<double>(0xFF00FF00u));
  EXPECT_EQ(texts[1]->values[4], static_cast<double>(0xFFFF0000u));
  EXPECT_EQ(Ops("FxTransform")[0]->values[4], 200);
  shapes.clear();
  ASSERT_TRUE(Command("fx_number", {"d", "1", "2", "\"\""}, &message));  // an empty text: nothing, no error
  // The argument on the line above is two quote characters and draws an edge and a fill. This one
  // is really empty and adds nothing, so the count below stays at two, yet it still answers ok.
  ASSERT_TRUE(Command("fx_number", {"d", "1", "2", ""}, &message));
  EXPECT_EQ(message, "fx_number ok");
  EXPECT_EQ(Ops("FxText").size(), 2u);  // the quotes are text here
  EXPECT_EQ(Ops("FxText")[0]->values[2], 56);
}

// ---- preload ----

TEST_F(BattleFxEffectsTest, PreloadBuildsEffectLinesAndSounds) {
  std::string message;
  EXPECT_TRUE(PreloadBattleFx("all", {}, &host, message));
  EXPECT_EQ(message, "battle_fx_preload ok: 0 presets, 0 lines, 0 ms, new shapes 0, cache 0 items 0 KB");
  EXPECT_FALSE(PreloadBattleFx("all", {}, nullptr, message));
  EXPECT_EQ(message, "battle_fx_preload: no scenario running");

  // Of these lines only fx_circle, FX.circle and fx_number build shapes without a condition.
  // Waits, quakes and flashes are left out, "?crit" is not met, and a sound line counts only when
  // it names a sound, so the bare "se" yields nothing.
  Define(
      "[battlefx name=calm]\nwait 100\nquake 300 4\nse_play sound/hit.ogg\nse\n[end_battlefx]\n"
      "[battlefx name=hit]\nfx_circle c {x} {y} 40\nFX.circle(1)\n?crit fx_rect r\nflash 100\n"
      "fx_number n {x} {y} {rand}\n[end_battlefx]\n");
  host.calls.clear();
  // The name is trimmed and matched without regard to case. The sound is loaded but not counted as
  // a line, which is why the message says 0 lines.
  EXPECT_TRUE(PreloadBattleFx(" CALM ", {}, &host, message));
  EXPECT_EQ(message, "battle_fx_preload ok: 1 presets, 0 lines, 0 ms, new shapes 0, cache 0 items 0 KB");
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(effects, (std::vector<std::string>{"preload se sound/hit.ogg"}));

  // The two arguments fill {x} and {y}. {rand} is expected as a fixed 0.126, so a preload must
  // start its random numbers from the same point each time.
  EXPECT_TRUE(PreloadBattleFx("all", {"100", "200"}, &host, message));
  EXPECT_EQ(message, "battle_fx_preload ok: 2 presets, 3 lines, 0 ms, new shapes 3, cache 3 items 12 KB");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"preload fx_circle c 100 200 40", "preload FX.circle(1)",
                                                  "preload fx_number n 100 200 0.126"}));
  // The mode and the depth are global, so a preload has to undo both; otherwise later effect lines
  // would only build, and a later preload would be refused as nested.
  EXPECT_FALSE(IsFxPreloadMode());
  EXPECT_EQ(BattleFxRunDepth(), 0);
  // The same lines again: nothing new to build.
  EXPECT_TRUE(PreloadBattleFx("hit", {"100", "200"}, &host, message));
  EXPECT_EQ(message, "battle_fx_preload ok: 1 presets, 3 lines, 0 ms, new shapes 0, cache 3 items 12 KB");

  // Not from inside a running preset.
  Define("[battlefx name=outer]\npreload_again\n[end_battlefx]\n");
  std::string inner;
  // The preset's only line reaches the host through RunScript, so this runs while "outer" is still
  // playing, and the nested preload must be refused. The outer preset still succeeds and gathers
  // the refusal in its message as "[line: error] ".
  host.onRun = [&](const std::string&, std::string& error) {
    const bool ok = PreloadBattleFx("hit", {}, &host, inner);
    error = inner;
    return ok;
  };
  EXPECT_TRUE(RunBattleFx("outer", {}, &host, message));
  EXPECT_EQ(inner, "battle_fx_preload: cannot run inside battle_fx");
  EXPECT_NE(message.find("[preload_again: battle_fx_preload: cannot run inside battle_fx] "), std::string::npos);
}

// ---- the script object ----

TEST_F(BattleFxEffectsTest, ScriptObjectPlaysAndAnswers) {
  Define("[battlefx name=hit]\nmark {x} {y} {power}\n[end_battlefx]\n[battlefx name=slash]\n[end_battlefx]\n");
  EXPECT_EQ(Call("play", {BuiltinValue::Text("hit"), BuiltinValue::Number(100), BuiltinValue::Number(200.5)}).number,
            1);
  // {power} was not given and becomes 1; numbers are written without needless decimals, so 100
  // stays "100".
  EXPECT_EQ(host.calls, (std::vector<std::string>{"run mark 100 200.5 1"}));
  EXPECT_EQ(Call("play", {}).number, 0);
  EXPECT_EQ(Call("play", {BuiltinValue::Text("nope")}).number, 0);
  EXPECT_EQ(Call("preload", {BuiltinValue::Text("all")}).number, 1);
  EXPECT_EQ(Call("preload", {}).number, 0);
  SetBattleFxHost(nullptr);  // no scenario has run
  EXPECT_EQ(Call("play", {BuiltinValue::Text("hit")}).number, 0);
  // The host is put back because the rest of the test goes on using the script object.
  SetBattleFxHost(&host);

  EXPECT_EQ(Call("names", {}).text, "hit,slash");
  EXPECT_EQ(Call("count", {}).number, 2);
  EXPECT_EQ(Call("has", {BuiltinValue::Text(" Slash")}).number, 1);
  EXPECT_EQ(Call("has", {}).number, 0);

  // Flash and shake are percentages held to 0..100. A text counts by its leading number, so "40
  // percent" is 40, and NaN becomes 0.
  Call("setFlash", {BuiltinValue::Number(150)});
  EXPECT_EQ(Call("getFlash", {}).number, 100);
  Call("setShake", {BuiltinValue::Number(-3)});
  EXPECT_EQ(Call("getShake", {}).number, 0);
  Call("setShake", {BuiltinValue::Text("40 percent")});
  EXPECT_EQ(Call("getShake", {}).number, 40);
  Call("setFlash", {BuiltinValue::Number(std::numeric_limits<double>::quiet_NaN())});
  EXPECT_EQ(Call("getFlash", {}).number, 0);

  bool handled = true;
  // Method and object names are matched exactly, unlike preset names: "Play" and "battleFx" are
  // both left unhandled.
  Call("Play", {BuiltinValue::Text("hit")}, &handled);
  EXPECT_FALSE(handled);
  BuiltinValue result;
  EXPECT_FALSE(BattleFxScriptCall("battleFx", "play", {}, &result));
}

TEST_F(BattleFxEffectsTest, ScriptObjectEffects) {
  Call("quake", {BuiltinValue::Number(300), BuiltinValue::Number(20), BuiltinValue::Text("v"),
                 BuiltinValue::Text("fast")});
  Call("quake", {BuiltinValue::Number(300), BuiltinValue::Number(20), BuiltinValue::Text("sideways")});
  Call("quake", {BuiltinValue::Number(1e300), BuiltinValue::Number(-1e300)});
  // The style is sent before each quake, even when it is 0 0, so one quake's axis and decay cannot
  // carry over to the next. Unknown or absent words give 0, and 1e300 ms with power -1e300 is
  // limited to 10000 and 0.
  EXPECT_EQ(effects, (std::vector<std::string>{"style 2 2", "quake 300 20", "style 0 0", "quake 300 20", "style 0 0",
                                               "quake 10000 0"}));

  const BuiltinArgs shatter = {BuiltinValue::Text("s"),    BuiltinValue::Number(640), BuiltinValue::Number(360),
                               BuiltinValue::Number(12),   BuiltinValue::Number(3),   BuiltinValue::Text("#FFFFFF"),
                               BuiltinValue::Number(900),  BuiltinValue::Text("screen")};
  // The result tells which form was drawn: 1 for the overlay, 2 for the screen's copy. Twelve
  // pieces make the 36 shards checked next.
  EXPECT_EQ(Call("shatter", shatter).number, 1);  // no copy of the screen: the overlay
  EXPECT_EQ(Ops("FxTri").size(), 36u);
  SetScreenShatterHooks(&RecordScreenShatter, nullptr);
  g_screen_hook_record.answer = true;
  shapes.clear();
  EXPECT_EQ(Call("shatter", shatter).number, 2);
  EXPECT_TRUE(shapes.empty());
  // The script call has no crack colour, so the hook gets the piece colour, #FFFFFF with full
  // alpha.
  EXPECT_EQ(g_screen_hook_record.crack, 0xFFFFFFFFu);
  EXPECT_EQ(g_screen_hook_record.seed, 3u);

  Call("number", {BuiltinValue::Text("n"), BuiltinValue::Number(10), BuiltinValue::Number(20),
                  BuiltinValue::Number(1234)});
  ASSERT_EQ(Ops("FxText").size(), 2u);
  EXPECT_EQ(Ops("FxText")[0]->text, "1234");
  EXPECT_EQ(Ops("FxText")[0]->values[2], 56);

  Call("hitStop", {BuiltinValue::Number(120)});
  EXPECT_EQ(host.calls, (std::vector<std::string>{"wait 120"}));
  EXPECT_EQ(Call("isFrozen", {}).number, 1);
  // The clock has not moved since the hit stop, so only stop can have ended the freeze. It also
  // ends a running quake by sending one of zero length and power.
  Call("stop", {});
  EXPECT_EQ(Call("isFrozen", {}).number, 0);
  EXPECT_EQ(effects.back(), "quake 0 0");

  // Switching game animation off skips effects just as skip mode does. TearDown switches it on
  // again, since the setting outlives the test.
  UserConfig::Instance().gameAnim = false;  // skipped: nothing happens
  effects.clear();
  shapes.clear();
  Call("quake", {});
  Call("shatter", {});
  Call("number", {BuiltinValue::Text("n"), BuiltinValue::Number(1), BuiltinValue::Number(2), BuiltinValue::Text("9")});
  EXPECT_TRUE(effects.empty());
  EXPECT_TRUE(shapes.empty());
}

}  // namespace
}  // namespace torvex::battle
