// The 2D genre plug-in host: the Game2D log, the function-table checks, the
// loader against stand-in genre plug-ins and the host callback table.
#include <gtest/gtest.h>

#include "tests/game2d/call_by_full_name.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/module.h"
#include "platform/scratch_dir.h"
#include "plugin/include/kasgenre2d.h"
#include "plugin/include/torvex_plugin_info.h"
#include "runtime/core/run_mode.h"
#include "runtime/game2d/board_store.h"
#include "runtime/game2d/data_file_caps.h"
#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/game2d_debug_shapes.h"
#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/game2d/game2d_input.h"
#include "runtime/game2d/input/touch_pad.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/game2d_world.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/state/game_state.h"
#include "game2d/config_access_fake.h"
#include "game2d/draw_services_fake.h"
#include "game2d/scripted_game2d_platform.h"
#include "runtime/game2d/ui/ui_parts_layer.h"
#include "runtime/game2d/ui_input_state.h"
#include "runtime/plugins/genre_call_wrappers.h"
#include "tests/game2d/game2d_test_sources.h"
#include "runtime/plugins/genre_host_callbacks.h"
#include "runtime/plugins/genre_host_hooks.h"
#include "runtime/plugins/genre_mode_steps.h"
#include "runtime/plugins/genre_plugin_loader.h"
#include "runtime/plugins/genre_save_chunks.h"
#include "runtime/plugins/genre_script_methods.h"
#include "runtime/plugins/plugin_info_check.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/plugins/plugin_unload.h"

namespace torvex::testing {
namespace {

// The log sink is a plain function without a user pointer, so the lines have to gather in one list
// for the whole process. Tests clear it before installing the sink, or they would count lines of
// an earlier test.
std::vector<std::string>& SinkLines() {
  static std::vector<std::string> lines;
  return lines;
}
void CollectLine(const char* line) { SinkLines().emplace_back(line); }

TEST(Game2DLogTest, LinesWaitForTheSinkThenGoOnlyToIt) {
  ResetGame2DLogForTest();
  SinkLines().clear();
  DebugCapture debug;
  for (int i = 0; i < 70; ++i) Game2DLog("line " + std::to_string(i));
  for (int i = 0; i < 70; ++i) EXPECT_TRUE(debug.Contains("[Game2D] line " + std::to_string(i) + "\n")) << i;
  SetGame2DLogSink(&CollectLine);
  ASSERT_EQ(SinkLines().size(), 64u);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(SinkLines()[i], "[Game2D] line " + std::to_string(i) + "\n");

  debug.Clear();
  // An empty text still makes a full line with prefix and line break. From now on the debug output
  // stays empty, since the sink has taken its place.
  Game2DLog("");
  EXPECT_EQ(SinkLines().back(), "[Game2D] \n");
  EXPECT_EQ(debug.Text(), "");
  ResetGame2DLogForTest();
}

// A table of u32 size, u32 version and up to four entries.
struct FakeTable {
  // With 8-byte pointers the table takes 4 + 4 + 4 * 8 = 40 bytes, the size the checks pass. The
  // pointers lie at the offsets 8, 16, 24 and 32, and the messages below count them from 1, so
  // entries[1] is entry 2.
  std::uint32_t size;
  std::uint32_t version;
  const void* entries[4];
};

TEST(PluginFunctionTableCheck, RequiredAndFullForms) {
  // The entries are only compared with null and never called, so the address of any object will
  // do.
  static int marker = 0;
  const void* set = &marker;
  FakeTable table{40, 1, {set, set, set, set}};
  // These offsets name entries 1 and 2, both inside the required 24 bytes. When a list is passed,
  // its offsets are what must be set; without one, each entry up to the minimum is tested.
  const std::uint32_t good[] = {8, 16};
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 24, 1, good, 2), "");
  // Offsets 0 and 4 point into the header, and 24 is the first byte past the required minimum, so
  // none of them names a required entry. A null list with a count of one is refused with the same
  // message.
  for (std::uint32_t bad : {0u, 4u, 24u}) {
    const std::uint32_t offsets[] = {bad};
    EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 24, 1, offsets, 1), "関数の表の形が分かりません") << bad;
  }
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 24, 1, nullptr, 1), "関数の表の形が分かりません");
  EXPECT_EQ(CheckPluginFunctionTable(nullptr, 40, 24, 1, good, 2), "関数の表がありません");
  // A minimum of 7 does not even cover the 8-byte header. The next line passes a size of 16 where
  // 24 bytes are required, which is reported as a table that is too small.
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 7, 1), "関数の表の形が分かりません");
  EXPECT_EQ(CheckPluginFunctionTable(&table, 16, 24, 1, good, 2), "関数の表が小さすぎます");
  table.version = 2;
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 24, 1, good, 2), "関数の表の版が違います（2）");
  table.version = 1;
  // The table's own size field now says 16 while the caller passes 40. The two must agree,
  // whatever the entries hold.
  table.size = 16;
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 24, 1, good, 2), "関数の表の大きさが合いません");
  table.size = 40;

  // Entry 2 is missed both through the offset list and by the full form. A minimum of 16 covers
  // (16 - 8) / 8 = 1 entry and so still passes, until entry 1 is cleared as well.
  table.entries[1] = nullptr;  // entry 2
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 24, 1, good, 2), "関数の表に空の印があります");
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 24, 1), "関数の表に空の印があります");
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 16, 1), "") << "minimum 16 tests entry 1 only";
  table.entries[0] = nullptr;
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 16, 1), "関数の表に空の印があります");
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 8, 1), "") << "minimum 8 tests no entry";
}

TEST(PluginInfoCheck, GenreLoaderWantsKindKas) {
  // The name and the kind agree with each other here, so only the kind wanted by the caller can be
  // the reason for the refusal.
  const TorvexPluginInfo vel = {56, 1, 0x01010000u, 0, "velthing", "vel", nullptr, nullptr, 0, 0};
  EXPECT_EQ(CheckPluginInfo(&vel, "velthing", "kas", kPluginEngineVersion), "種類が kas ではありません");
}

using CountersFn = void (*)(std::int32_t*, std::int32_t*, std::int32_t*, std::int64_t*);
struct PluginCounters {
  std::int32_t init = 0, shutdown = 0, shiftCalls = 0;
  std::int64_t lastShift = 0;
};

// Each test gets a game folder of its own with no plug-in in it, and the state shared by the
// process is reset on both sides. Tests add a plug-in with PutGenrePlugin at the moment their case
// needs it.
class GenrePluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPluginRegistryForTest();
    ResetGenrePluginStateForTest();
    ResetGame2DLogForTest();
    SinkLines().clear();
    // Installed after the log's reset, which drops the sink. Nothing is waiting at this point, so
    // the list begins empty.
    SetGame2DLogSink(&CollectLine);
    SetPluginExeFolderForTest(m_game.path());
    SetRunMode("debug");
  }
  void TearDown() override {
    // The unload hooks run first, while the registry still knows the module, so a plug-in that is
    // still bound gets its shutdown call before the records of it are wiped.
    RunPluginUnloadHooks();
    ResetGenrePluginStateForTest();
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest("");
    ResetGame2DLogForTest();
    SetRunMode("release");
  }
  // Each build variant is copied under the one file name the loader looks for, mapped to the
  // platform's library naming. A variant placed earlier in the same folder is replaced.
  void PutGenrePlugin(const char* variant_file) {
    m_game.MakeDir("DLL");
    std::filesystem::copy_file(variant_file, m_game.Sub("DLL/" + MapLibraryFileName("kasgenre2d.dll")),
                               std::filesystem::copy_options::overwrite_existing);
  }
  static PluginCounters Counters() {
    PluginCounters c;
    ModuleHandle module = PluginRegistry::Instance().modules["kasgenre2d.dll"];
    auto fn = reinterpret_cast<CountersFn>(GetProcAddressSafe(module, "GenreTest_Counters"));
    if (fn != nullptr) fn(&c.init, &c.shutdown, &c.shiftCalls, &c.lastShift);
    return c;
  }
  // Counts lines, not occurrences, so a text that stands twice in one line adds one. Tests lean on
  // this to show that a notice was given exactly once.
  static int LinesContaining(const std::string& needle) {
    int n = 0;
    for (const std::string& line : SinkLines()) n += line.find(needle) != std::string::npos ? 1 : 0;
    return n;
  }
  ScratchDir m_game;
  // The loader's waiting time between attempts follows this clock, so tests step over it by moving
  // the clock instead of sleeping.
  ManualClock m_clock;
};

TEST_F(GenrePluginTest, MissingPluginIsTriedOnceASecondAndReportedOnce) {
  m_clock.SetUs(5'000'000);
  EXPECT_EQ(LoadGenrePlugin(), nullptr);
  // Put in place only after the first attempt. The null result at 999 ms therefore shows that the
  // loader did not look again, not that there was nothing to find.
  PutGenrePlugin(TORVEX_GENRE_TEST_OK);
  m_clock.AdvanceMs(999);
  EXPECT_EQ(LoadGenrePlugin(), nullptr) << "no second attempt within 1000 ms";
  EXPECT_EQ(LoadGenrePlugin(), nullptr);
  EXPECT_EQ(LinesContaining("kasgenre2d.dll（2D のジャンルのプラグイン）を読めません"), 1);
  // One more millisecond completes the 1000 ms since the first attempt, and the plug-in is bound.
  // The missing file was reported once, although it was asked for three times.
  m_clock.AdvanceMs(1);
  ASSERT_NE(LoadGenrePlugin(), nullptr);
  EXPECT_EQ(LinesContaining("[Game2D] genre test plug-in ready"), 1) << "the plug-in logs through entry 0";
  EXPECT_EQ(LinesContaining("[Game2D] kasgenre2d.dll を読みました（テスト）"), 1);
  EXPECT_EQ(LinesContaining("関数の名前がエンジンの表と違います"), 0);
  EXPECT_NE(GenreTable(Genre::kPhysics2D), nullptr);
  EXPECT_EQ(LinesContaining("を読めません"), 1);
}

TEST_F(GenrePluginTest, RefusedPluginsAreNeverBoundNorRetried) {
  struct Case {
    const char* file;
    const char* reason;
  };
  const Case cases[] = {
      {TORVEX_GENRE_TEST_INIT0, "kasgenre2d の初めの支度に失敗しました"},
      {TORVEX_GENRE_TEST_SHORT_TABLE, "パズルの表: 関数の表が小さすぎます"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ScratchDir game;  // a new path: the library of the last case stays mapped
    SetPluginExeFolderForTest(game.path());
    ResetPluginRegistryForTest();
    ResetGenrePluginStateForTest();
    SinkLines().clear();
    m_clock.SetUs(1'000'000);
    game.MakeDir("DLL");
    std::filesystem::copy_file(c.file, game.Sub("DLL/" + MapLibraryFileName("kasgenre2d.dll")));
    EXPECT_EQ(LoadGenrePlugin(), nullptr);
    EXPECT_EQ(LinesContaining(std::string("[Game2D] kasgenre2d.dll を使いません: ") + c.reason), 1);
    // The count is read after the refusal and compared after another five seconds. That is well
    // past the retry interval, so an equal count means a refusal is final, where a missing file is
    // tried again.
    const std::int32_t inits = Counters().init;
    m_clock.AdvanceMs(5000);
    EXPECT_EQ(LoadGenrePlugin(), nullptr);
    EXPECT_EQ(Counters().init, inits) << "never retried";
    EXPECT_EQ(LinesContaining("を使いません"), 1);
    ResetPluginRegistryForTest();
  }
}

// The plug-in must be named "kasgenre2d", so a kind other than "kas" fails
// on the name's head: the plug-in loader already refuses the library, and
// the genre host counts it as missing.
TEST_F(GenrePluginTest, KindOtherThanKasIsRefusedByThePluginLoader) {
  PutGenrePlugin(TORVEX_GENRE_TEST_KIND_VEL);
  // This refusal is written by the general plug-in loader to the debug output, not to the Game2D
  // log, so it needs a capture of its own beside the sink.
  DebugCapture debug;
  m_clock.SetUs(1'000'000);
  EXPECT_EQ(LoadGenrePlugin(), nullptr);
  EXPECT_TRUE(debug.Contains("[System] LoadPlugin: kasgenre2d.dll を使いません: 名前の頭と種類が違います"));
  EXPECT_EQ(LinesContaining("kasgenre2d.dll（2D のジャンルのプラグイン）を読めません"), 1);
  EXPECT_TRUE(PluginRegistry::Instance().loadedNames.empty());
}

TEST_F(GenrePluginTest, ExtraCardsNameWarnsOnceAndStaysBound) {
  PutGenrePlugin(TORVEX_GENRE_TEST_EXTRA_CARDS);
  ASSERT_NE(LoadGenrePlugin(), nullptr);
  // The first count takes in a mismatch notice for any genre, the second only the one for Cards.
  // Both being one means that Cards was reported once and no other genre was.
  EXPECT_EQ(LinesContaining("関数の名前がエンジンの表と違います"), 1);
  EXPECT_EQ(LinesContaining("kasgenre2d.dll の Cards.* の関数の名前がエンジンの表と違います（DLL とエンジンの版をそろえてください）"),
            1);
}

TEST_F(GenrePluginTest, IdleClockShiftReachesTheBoundPlugin) {
  PutGenrePlugin(TORVEX_GENRE_TEST_OK);
  SetIdleClockShift(-3600);  // this call binds the plug-in
  PluginCounters c = Counters();
  // Two calls come from one request: binding hands over the shift that was just kept, and then the
  // request itself delivers it. The next request finds the plug-in bound and adds only one.
  EXPECT_EQ(c.shiftCalls, 2);
  EXPECT_EQ(c.lastShift, -3600);
  SetIdleClockShift(7200);
  c = Counters();
  EXPECT_EQ(c.shiftCalls, 3);
  EXPECT_EQ(c.lastShift, 7200);
}

// The script start only keeps the shift: nothing is loaded or reported
// until a game asks for a 2D mode, and the bound plug-in gets it then.
TEST_F(GenrePluginTest, AKeptIdleClockShiftLoadsNothingAndReachesThePluginWhenBound) {
  KeepIdleClockShift(900);
  EXPECT_TRUE(PluginRegistry::Instance().loadedNames.empty());
  EXPECT_EQ(LinesContaining("kasgenre2d"), 0) << "a game without the plug-in hears nothing of it";
  PutGenrePlugin(TORVEX_GENRE_TEST_OK);
  ASSERT_NE(LoadGenrePlugin(), nullptr);
  const PluginCounters c = Counters();
  // Only the binding delivers the kept value here, so the count is one and not two as in the test
  // above.
  EXPECT_EQ(c.shiftCalls, 1);
  EXPECT_EQ(c.lastShift, 900);
}

// The resets and ends of Puzzle, Cards and Physics2D, which every load and
// every return to the title run, leave a plug-in that is not bound alone;
// the other genres' ends ask for it.
TEST_F(GenrePluginTest, PuzzleCardsAndPhysicsEndsAndResetsLoadNothing) {
  // The library is ready to be loaded, so an end or reset that asked for it would succeed and show
  // up in loadedNames. Without the file this test would pass for the wrong reason.
  PutGenrePlugin(TORVEX_GENRE_TEST_OK);
  for (Genre genre : {Genre::kPuzzle, Genre::kCards, Genre::kPhysics2D}) {
    SCOPED_TRACE(GenreObjectName(genre));
    EndGenre(genre, nullptr);
    ResetGenre(genre);
    EXPECT_TRUE(PluginRegistry::Instance().loadedNames.empty());
    EXPECT_EQ(GenreTable(genre), nullptr);
  }
  EXPECT_EQ(LinesContaining("kasgenre2d"), 0);
  // The counterpart of the loop: ending Idle binds the plug-in, and with it the tables of all
  // genres become available, which is why the Puzzle table is checked.
  EndGenre(Genre::kIdle, nullptr);
  EXPECT_NE(GenreTable(Genre::kPuzzle), nullptr) << "the Idle end loads the plug-in";
  EXPECT_EQ(LinesContaining("[Game2D] kasgenre2d.dll を読みました（テスト）"), 1);
}

TEST_F(GenrePluginTest, ShutdownRunsOnceAndUnbindsForGood) {
  PutGenrePlugin(TORVEX_GENRE_TEST_OK);
  ASSERT_NE(LoadGenrePlugin(), nullptr);
  RunPluginUnloadHooks();
  EXPECT_EQ(Counters().shutdown, 1);
  // Moves past the retry interval, so the null answer below is owed to the shutdown and not to the
  // waiting time. The plug-in file is still in its place.
  m_clock.AdvanceMs(5000);
  EXPECT_EQ(LoadGenrePlugin(), nullptr);
  EXPECT_EQ(GenreTable(Genre::kIdle), nullptr);
  // A direct second shutdown must not reach the plug-in again; its counter stays at one.
  ShutdownGenrePlugin();
  EXPECT_EQ(Counters().shutdown, 1);
}

TEST_F(GenrePluginTest, HostMessagesWaitForDebugModeSixteenAtMost) {
  SetRunMode("release");
  // Twenty messages are posted but only the first sixteen are held; numbers 16 to 19 are dropped,
  // not the older ones. Nothing is written while the release mode lasts.
  for (int i = 0; i < 20; ++i) PostGenreHostMessage("message " + std::to_string(i));
  EXPECT_EQ(GenrePluginState::Instance().pendingHostMessages.size(), 16u);
  EXPECT_EQ(LinesContaining("message"), 0);
  SetRunMode("debug");
  // The folder holds no plug-in, so this attempt fails, and still the waiting messages have been
  // written by the time it returns. The filter below skips the loader's own line about the missing
  // file.
  LoadGenrePlugin();
  std::vector<std::string> written;
  for (const std::string& line : SinkLines()) {
    if (line.find("message ") != std::string::npos) written.push_back(line);
  }
  ASSERT_EQ(written.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(written[i], "[Game2D] message " + std::to_string(i) + "\n");
}

// --- script objects, call wrappers, save chunks and hooks ------------------

using Value = Game2DScriptBinding::Value;

// The registry with the genre namespaces among its families.
void InstallGenreNamespaceRows() {
  // Takes the installed hooks, changes only the genre part and installs the result, so the rows of
  // the other script families stay registered.
  Game2DScriptBinding::FamilyHooks hooks = Game2DScriptBinding::InstalledFamilyHooks();
  hooks.genreRows = &AddGenreNamespaceRows;
  Game2DScriptBinding::InstallFamilyHooks(hooks);
}

class GenreCallsTest : public GenrePluginTest {
 protected:
  void SetUp() override {
    GenrePluginTest::SetUp();
    ResetGenreScriptNoticesForTest();
    InstallGenreNamespaceRows();
    // Held chunks live outside the fixture. They are cleared here and in TearDown, because a
    // leftover would be replayed into the plug-in of the next test and appear in its journal.
    ClearPendingGenreChunks();
    RegisterGenreSaveChunks();
    m_clock.SetUs(1'000'000);
  }
  void TearDown() override {
    ClearPendingGenreChunks();
    GenrePluginTest::TearDown();
  }
  // Places the plug-in and binds it (past the retry interval of an earlier
  // attempt).
  void Bind() {
    m_clock.AdvanceMs(1000);
    PutGenrePlugin(TORVEX_GENRE_TEST_OK);
    ASSERT_NE(LoadGenrePlugin(), nullptr);
    // Binding may leave calls in the plug-in's journal. They are dropped so that the expected logs
    // hold only what the test itself does.
    TakeLog();
  }
  template <typename Fn>
  static Fn Export(const char* name) {
    // The library has to be loaded before this is used, by Bind, LoadGenrePlugin or
    // EnsurePluginLoaded, since the callers below call the pointer right away.
    ModuleHandle module = PluginRegistry::Instance().modules["kasgenre2d.dll"];
    return reinterpret_cast<Fn>(GetProcAddressSafe(module, name));
  }
  // Taking the journal empties it, so each call returns what happened since the last one. It keeps
  // working after the plug-in's shutdown, as the library stays mapped.
  static std::string TakeLog() { return Export<const char* (*)()>("GenreTest_TakeLog")(); }
  // Sets what one numbered entry of a genre's table answers. The answer holds until it is changed,
  // so tests that try several cases put it back to 0 between them.
  static void SetAnswer(Genre genre, int entry, int answer) {
    Export<void (*)(std::int32_t, std::int32_t, std::int32_t)>("GenreTest_SetAnswer")(static_cast<int>(genre), entry,
                                                                                      answer);
  }
  static void SetState(Genre genre, const char* text) {
    Export<void (*)(std::int32_t, const char*)>("GenreTest_SetState")(static_cast<int>(genre), text);
  }
  // Sets the next results of a script method: answer 0 means not carried out, kind 1 a text and
  // kind 0 a number. The last value passed on tells the plug-in to return a null text, which
  // differs from an empty one.
  static void SetCallResult(int answer, int kind, double number, const char* text) {
    Export<void (*)(std::int32_t, std::int32_t, double, const char*, std::int32_t)>("GenreTest_SetCallResult")(
        answer, kind, number, text, text == nullptr ? 1 : 0);
  }
  static bool Call(const std::string& name, const std::vector<Value>& args, Value* out) {
    return CallByFullName(name, args, *out);
  }
  static std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
  // A chunk that is held but has no bytes gives an empty string, while "(none)" means that nothing
  // is held under the tag. The tests rely on the difference.
  static std::string Held(const char* tag) {
    std::vector<std::uint8_t> bytes;
    if (!GetPendingGenreChunk(GenreChunkTagOf(tag), &bytes)) return "(none)";
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST(GenreScriptObjects, ListsAreRegisteredUnderTheirObjects) {
  const std::pair<Genre, std::size_t> counts[] = {
      {Genre::kCards, 30}, {Genre::kDefense, 33},   {Genre::kDungeon, 40}, {Genre::kExplore, 31},
      {Genre::kIdle, 35},  {Genre::kPhysics2D, 61}, {Genre::kPuzzle, 30},  {Genre::kRhythm, 34}};
  // Checks only the number of names. A method added to or removed from a genre's list has to
  // change the count here as well.
  for (const auto& [genre, count] : counts) EXPECT_EQ(GenreMethodNames(genre).size(), count) << GenreObjectName(genre);
  InstallGenreNamespaceRows();
  Value out;
  // False means that the object has no such method. A listed method is still accepted without a
  // plug-in and answers 0, as the next test shows.
  EXPECT_FALSE(Game2DScriptBinding::Call("Cards", "isAvailable", {}, out)) << "only Physics2D lists isAvailable";
  EXPECT_FALSE(Game2DScriptBinding::Call("Dungeon", "nope", {}, out));
}

TEST_F(GenreCallsTest, WithoutThePluginEachObjectSaysSoOnceAndAnswersZero) {
  // Starting from a text makes sure that the result is really replaced by the number 0 and not
  // just left alone.
  Value out = Value::Text("x");
  EXPECT_TRUE(Call("Physics2D.isAvailable", {}, &out));
  EXPECT_FALSE(out.isString);
  EXPECT_EQ(out.number, 0);
  for (const char* name : {"Dungeon.begin", "Dungeon.floor", "Physics2D.begin"}) {
    out = Value::Text("x");
    EXPECT_TRUE(Call(name, {Value::Number(3)}, &out)) << name;
    EXPECT_EQ(out.ToString(), "0") << name;
  }
  // Four calls give two notices: isAvailable stays quiet, Dungeon speaks up at begin but not again
  // at floor, and Physics2D at begin. The notice is kept per object and not per method.
  EXPECT_EQ(LinesContaining("この版のエンジンでは使えません"), 2);
  EXPECT_EQ(LinesContaining("[Game2D] Dungeon.begin: この版のエンジンでは使えません（kasgenre2d.dll を読めません）"), 1);
  EXPECT_EQ(LinesContaining("[Game2D] Physics2D.begin: この版のエンジンでは使えません"), 1);
  m_clock.AdvanceMs(2000);  // a new attempt, still missing
  EXPECT_TRUE(Call("Cards.begin", {}, &out));
  // A new attempt to load does not bring the old notices back; only Cards, asked for the first
  // time, adds one, which makes three in all.
  EXPECT_EQ(LinesContaining("[Game2D] Cards.begin: この版のエンジンでは使えません"), 1);
  EXPECT_EQ(LinesContaining("この版のエンジンでは使えません"), 3);
}

TEST_F(GenreCallsTest, ArgumentsAndResultsCrossAsGenreValues) {
  Bind();
  Value out;
  ASSERT_TRUE(Call("Cards.begin", {}, &out));
  EXPECT_EQ(TakeLog(), "Cards.call begin count=0 args=null\n");
  EXPECT_EQ(out.ToString(), "7");

  // The dispatcher turns quoted script arguments into texts, the rest into
  // numbers when they read as one.
  ASSERT_TRUE(Call("Cards.setDeck", {Game2DScriptBinding::ValueFromText("12", true), Game2DScriptBinding::ValueFromText("12", false)}, &out));
  // Each bracket shows kind, number and text. The quoted 12 arrives as kind 1 with the text "12"
  // and the number 0, the unquoted one as kind 0 with the number 12 and a null text.
  EXPECT_EQ(TakeLog(), "Cards.call setDeck count=2 args=set [1 0 \"12\"] [0 12 null]\n");

  // A null text of kind text becomes an empty string, and the 5 that came along is not taken over.
  // The number result further down ignores its text in the same way.
  SetCallResult(1, 1, 5, nullptr);
  ASSERT_TRUE(Call("Rhythm.rank", {}, &out));
  EXPECT_TRUE(out.isString);
  EXPECT_EQ(out.text, "");
  EXPECT_EQ(out.number, 0);
  SetCallResult(1, 1, 0, "S+");
  ASSERT_TRUE(Call("Rhythm.rank", {}, &out));
  EXPECT_EQ(out.text, "S+");
  SetCallResult(1, 0, 2.5, "ignored");
  ASSERT_TRUE(Call("Physics2D.isAvailable", {}, &out));
  EXPECT_FALSE(out.isString);
  EXPECT_EQ(out.number, 2.5);
  EXPECT_EQ(TakeLog(), "Rhythm.call rank count=0 args=null\nRhythm.call rank count=0 args=null\n"
                       "Physics2D.call isAvailable count=0 args=null\n");

  // Answer 0 from a bound plug-in makes the call fail and leaves the result untouched. It is not
  // treated as a missing plug-in, so no notice is logged.
  SetCallResult(0, 0, 9, nullptr);
  out = Value::Number(-1);
  EXPECT_FALSE(Call("Puzzle.score", {}, &out)) << "the plug-in did not carry it out";
  EXPECT_EQ(out.number, -1) << "out is left as it was";
  EXPECT_EQ(LinesContaining("この版のエンジンでは使えません"), 0);
}

TEST_F(GenreCallsTest, HeldChunksSurviveWhileThePluginIsMissing) {
  const auto crd = Bytes("cards-payload");
  // Without a plug-in there is no one to take the bytes, so they are kept under their tag until
  // one is bound or the next restore replaces them.
  RestoreGenreSaveChunk(kCardsChunkTag, crd.data(), crd.size());
  EXPECT_EQ(Held("CRD1"), "cards-payload");
  std::vector<std::uint8_t> written;
  EXPECT_FALSE(WriteGenreChunk(kCardsChunkTag, &written)) << "no genre state without the plug-in";

  // A later restore without PZL1 erases the held PZL1 bytes.
  const auto pzl = Bytes("pzl");
  RestoreGenreSaveChunk(kPuzzleChunkTag, pzl.data(), pzl.size());
  EXPECT_EQ(Held("PZL1"), "pzl");
  // A null pointer says that the save had no such chunk. Keeping the old bytes would later give
  // the genre the state of a different save.
  RestoreGenreSaveChunk(kPuzzleChunkTag, nullptr, 0);
  EXPECT_EQ(Held("PZL1"), "(none)");

  // Tags without a registered genre are never held.
  RestoreGenreSaveChunk(GenreChunkTagOf("RPG1"), pzl.data(), pzl.size());
  EXPECT_EQ(Held("RPG1"), "(none)");

  // Answers 1, as if taken, because no genre is there to decline it; 0 and -1 are left for a
  // plug-in that refuses.
  EXPECT_EQ(RestorePhysics2DChunk(pzl.data(), pzl.size()), 1) << "nothing to refuse it";

  // The start of a new game forgets them: nothing is replayed later.
  ResetGenresForNewGame();
  EXPECT_EQ(Held("CRD1"), "(none)");
  // Binds after the pending chunks were dropped. A replay would log how many chunks were handed
  // over, so the absence of that line shows there was nothing left.
  Bind();
  EXPECT_EQ(LinesContaining("区画を"), 0);
}

TEST_F(GenreCallsTest, HeldChunksGoToTheirGenreOnceWhenThePluginIsBound) {
  const auto dgn = Bytes("dungeon-state");
  // A valid address with the size 0 stands for a chunk that is present but empty. It is held and
  // replayed as "null 0", while a null address would erase the entry instead.
  const std::uint8_t empty = 0;
  RestoreGenreSaveChunk(kDungeonChunkTag, dgn.data(), dgn.size());
  RestoreGenreSaveChunk(kCardsChunkTag, &empty, 0);  // present but empty
  PutGenrePlugin(TORVEX_GENRE_TEST_OK);
  Value out;
  ASSERT_TRUE(Call("Dungeon.floor", {}, &out));  // binds the plug-in
  // The held states arrive before the call that caused the binding, so floor already runs on the
  // restored dungeon. Cards comes first although Dungeon was held first.
  EXPECT_EQ(TakeLog(),
            "Cards.restore null 0\nDungeon.restore \"dungeon-state\" 13\nDungeon.call floor count=0 args=null\n");
  EXPECT_EQ(LinesContaining("[Game2D] kasgenre2d.dll: ロードの時に覚えておいたジャンルのセーブの区画を 2 個渡しました"), 1);
  EXPECT_EQ(Held("DGN1"), "(none)");
  // The first replay has used up the held chunks, so a second one hands over none. Otherwise an
  // old state could overwrite what was played since.
  EXPECT_EQ(ReplayPendingGenreChunks(), 0u);

  // The next save takes the genre's own state.
  SetState(Genre::kDungeon, "live-dungeon");
  std::vector<std::uint8_t> written;
  ASSERT_TRUE(WriteGenreChunk(kDungeonChunkTag, &written));
  EXPECT_EQ(std::string(written.begin(), written.end()), "live-dungeon");
  // Cards has no state set, so nothing is written for it although the plug-in is bound. False here
  // means that the save gets no such chunk.
  EXPECT_FALSE(WriteGenreChunk(kCardsChunkTag, &written)) << "Cards wrote nothing";
  TakeLog();

  // The restore of a save with the plug-in bound: the genre takes it and
  // nothing is held; over 64 MiB the genre gets an empty state and the
  // oversized bytes are never read.
  ASSERT_TRUE(RestoreGenreChunk(kCardsChunkTag, dgn.data(), dgn.size()));
  RestoreGenreSaveChunk(kCardsChunkTag, dgn.data(), dgn.size());
  EXPECT_EQ(Held("CRD1"), "(none)");
  ASSERT_TRUE(RestoreGenreChunk(kCardsChunkTag, dgn.data(), 70'000'000));
  // The size 70'000'000 lies above 64 MiB, which is 67'108'864 bytes, while the buffer really
  // holds 13. The genre is told to start empty, so the claimed length is never followed into
  // memory.
  EXPECT_EQ(TakeLog(), "Cards.restore \"dungeon-state\" 13\nCards.restore null 0\n");
  EXPECT_FALSE(RestoreGenreChunk(GenreChunkTagOf("RPG1"), dgn.data(), dgn.size()));
}

TEST_F(GenreCallsTest, RefusedPhysicsChunkIsHeldAndNotOfferedAgainUntilTheNextRestore) {
  const auto phy = Bytes("phy");
  // A chunk held because no plug-in was there carries no mark. The mark is set only when the genre
  // has seen the chunk and declined it, and it decides whether a replay offers the chunk again.
  ReadPhy1Block(phy.data(), phy.size());  // no plug-in: held without a mark
  EXPECT_EQ(Held("PHY1"), "phy");
  EXPECT_FALSE(IsPendingGenreChunkMarked(kPhysics2DChunkTag));

  // The library is loaded (not yet bound) so that its Physics2D genre can
  // be told to refuse; binding then offers it the held chunk.
  PutGenrePlugin(TORVEX_GENRE_TEST_OK);
  ASSERT_NE(EnsurePluginLoaded("kasgenre2d.dll"), nullptr);
  SetAnswer(Genre::kPhysics2D, 9, 0);
  ASSERT_NE(LoadGenrePlugin(), nullptr);
  // The chunk counts as handed over although the genre declined it. It stays held and marked, so
  // the player's physics data is not lost from the next save.
  EXPECT_EQ(LinesContaining("区画を 1 個渡しました"), 1);
  EXPECT_EQ(Held("PHY1"), "phy");
  EXPECT_TRUE(IsPendingGenreChunkMarked(kPhysics2DChunkTag));
  EXPECT_EQ(TakeLog(), "Physics2D.restore \"phy\" 3 flag=1\n");
  EXPECT_EQ(ReplayPendingGenreChunks(), 0u);
  EXPECT_EQ(TakeLog(), "") << "a marked chunk is not offered again";
  std::vector<std::uint8_t> written;
  // A genre that declined the chunk has no state of its own to write. The held bytes checked above
  // are what remains of it.
  EXPECT_FALSE(WriteGenreChunk(kPhysics2DChunkTag, &written));
  EXPECT_EQ(RestorePhysics2DChunk(phy.data(), phy.size()), 0);
  // Any negative answer is reported as -1, so callers need not know the plug-in's own values; 0 is
  // passed on as a plain refusal.
  SetAnswer(Genre::kPhysics2D, 9, -4);
  EXPECT_EQ(RestorePhysics2DChunk(phy.data(), phy.size()), -1);

  // The next restore of a save with PHY1 clears the mark and the genre
  // takes it.
  SetAnswer(Genre::kPhysics2D, 9, 1);
  TakeLog();
  ReadPhy1Block(phy.data(), phy.size());
  EXPECT_EQ(Held("PHY1"), "(none)");
  EXPECT_FALSE(IsPendingGenreChunkMarked(kPhysics2DChunkTag));
  // Oversized: logged, the genre gets an empty state.
  ReadPhy1Block(phy.data(), 0x4000001);
  EXPECT_EQ(TakeLog(), "Physics2D.restore \"phy\" 3 flag=1\nPhysics2D.restore null 0 flag=0\n");
  EXPECT_EQ(LinesContaining("[Game2D] 2D の物理のブロック PHY1 が大きすぎるので読みません"), 1);
}

// The size limit of the physics block sits exactly at 64 MiB: a block of
// that size reaches the genre (and, declined, is held for the next save);
// one byte more is logged, the genre starts empty and the held copy goes.
TEST_F(GenreCallsTest, PhysicsBlockOfSixtyFourMebibytesIsReadOneByteMoreIsNot) {
  PutGenrePlugin(TORVEX_GENRE_TEST_OK);
  ASSERT_NE(LoadGenrePlugin(), nullptr);
  TakeLog();
  constexpr std::size_t kLimit = 0x4000000;
  // One byte more than the limit is really allocated, so both calls below pass sizes that the
  // buffer covers.
  std::vector<std::uint8_t> big(kLimit + 1, 'p');
  SetAnswer(Genre::kPhysics2D, 9, 0);
  ReadPhy1Block(big.data(), kLimit);
  // The journal repeats the whole block as text, so only its tail with the size and the flag is
  // compared. The tail is specific enough, as it names the full 67108864 bytes.
  const std::string taken = TakeLog();
  const std::string tail = "\" " + std::to_string(kLimit) + " flag=1\n";
  ASSERT_GE(taken.size(), tail.size());
  EXPECT_EQ(taken.substr(taken.size() - tail.size()), tail) << "the whole block reached the genre";
  std::vector<std::uint8_t> held;
  ASSERT_TRUE(GetPendingGenreChunk(kPhysics2DChunkTag, &held)) << "declined: kept for the next save";
  EXPECT_EQ(held.size(), kLimit);
  EXPECT_EQ(LinesContaining("PHY1 が大きすぎる"), 0);

  ReadPhy1Block(big.data(), kLimit + 1);
  EXPECT_EQ(TakeLog(), "Physics2D.restore null 0 flag=0\n");
  EXPECT_EQ(LinesContaining("[Game2D] 2D の物理のブロック PHY1 が大きすぎるので読みません"), 1);
  EXPECT_EQ(Held("PHY1"), "(none)") << "the held copy is dropped";
}

TEST_F(GenreCallsTest, RegistrationWithANullHandlerRemovesTheTag) {
  EXPECT_TRUE(IsGenreSaveChunkRegistered(kPuzzleChunkTag));
  // Registering again with a null handler takes the tag out, and its bytes are then ignored on
  // restore like those of any unknown tag. The full registration below puts it back for the tests
  // that follow.
  RegisterGenreSaveChunk(kPuzzleChunkTag, &PuzzleChunkReady, nullptr);
  EXPECT_FALSE(IsGenreSaveChunkRegistered(kPuzzleChunkTag));
  const auto pzl = Bytes("pzl");
  RestoreGenreSaveChunk(kPuzzleChunkTag, pzl.data(), pzl.size());
  EXPECT_EQ(Held("PZL1"), "(none)");
  RegisterGenreSaveChunks();
  EXPECT_TRUE(IsGenreSaveChunkRegistered(kPuzzleChunkTag));
  // The four characters are packed with the first one in the lowest byte: C is 0x43, R 0x52, D
  // 0x44 and 1 is 0x31, which reads 0x31445243 as a number.
  EXPECT_EQ(GenreChunkTagOf("CRD1"), 0x31445243u);
  EXPECT_EQ(GenreChunkTagOf("PHY1"), 0x31594850u);
}

TEST_F(GenreCallsTest, PhysicsDrawUsesEntry14OnlyWhenTheTableCoversIt) {
  Bind();
  using SetSize = void (*)(std::int32_t, std::uint32_t, std::int32_t);
  // Entry 14 of the table starts at offset 14 * 8 = 112. A table of 112 bytes ends just before it,
  // so the draw must fall back to entry 5 without reading past the end.
  DrawPhysics2D(0.5f);
  EXPECT_EQ(TakeLog(), "Physics2D.5\n") << "112-byte table";
  // At 120 bytes the table covers entry 14, and the last argument 1 sets it. The size alone is not
  // enough: with the entry null in the third case, the draw goes back to entry 5.
  Export<SetSize>("GenreTest_SetTableSize")(static_cast<int>(Genre::kPhysics2D), 120, 1);
  DrawPhysics2D(0.5f);
  EXPECT_EQ(TakeLog(), "Physics2D.14 dt=0.5\n");
  Export<SetSize>("GenreTest_SetTableSize")(static_cast<int>(Genre::kPhysics2D), 120, 0);
  DrawPhysics2D(0.5f);
  EXPECT_EQ(TakeLog(), "Physics2D.5\n") << "entry 14 null";
}

TEST_F(GenreCallsTest, ScreenOpeningWrappers) {
  // Filled beforehand to show that each outcome overwrites the text: the reason on failure, an
  // empty text on success.
  std::string error = "old";
  EXPECT_FALSE(OpenDungeonScreen(&error));
  EXPECT_EQ(error, "kasgenre2d.dll を読めません");
  Bind();
  EXPECT_FALSE(OpenDungeonScreen(&error));
  // The genre gave no reason of its own, so a general sentence is used. Defense, which has a text
  // set, gets that text passed through instead.
  EXPECT_EQ(error, "画面を開けません");
  SetState(Genre::kDefense, "お金が足りません");
  EXPECT_FALSE(OpenDefenseScreen(&error));
  EXPECT_EQ(error, "お金が足りません");
  SetAnswer(Genre::kDungeon, 12, 1);
  EXPECT_TRUE(OpenDungeonScreen(&error));
  EXPECT_EQ(error, "");
}

TEST_F(GenreCallsTest, DungeonOpeningWithARefusedPlugin) {
  PutGenrePlugin(TORVEX_GENRE_TEST_INIT0);
  std::string error;
  EXPECT_FALSE(OpenDungeonScreen(&error));
  // The caller sees the same short reason as for a missing file. Why the plug-in was refused
  // stands only in the log, once.
  EXPECT_EQ(error, "kasgenre2d.dll を読めません");
  EXPECT_EQ(LinesContaining("kasgenre2d.dll を使いません"), 1);
}

TEST_F(GenreCallsTest, HooksAnswerFalseWithoutThePluginAndReachTheirEntriesWithIt) {
  Game2DRawInput input;
  TouchPad2D pad;
  double elapsed = 0;
  // None of these calls may need a plug-in: the questions answer false and the notifications do
  // nothing. The later part repeats them with one bound and checks which entries they reach.
  for (int g = 0; g < kGenreKinds; ++g) EXPECT_FALSE(IsGenreActive(static_cast<Genre>(g)));
  EXPECT_FALSE(IsCardsScreenShown() || CardsHoldsPointer() || CardsNeedsEnd() || ExploreStepQuery());
  ExploreStepAction();
  StepIdleFrame(&elapsed);
  PrepareIdleSave();
  ClearCardsGenre();
  NotifyDungeonSaveBegin();
  NotifyDungeonSaveEnd(false);
  FeedRhythmInput(input, pad, 5, false, false, &elapsed);
  ResetGenresForNewGame();

  Bind();
  SetAnswer(Genre::kIdle, 3, 1);
  // Any answer other than 0 counts as yes, which the 5 tests. Entry 12 has no answer set, so
  // CardsNeedsEnd stays false although it was asked.
  SetAnswer(Genre::kCards, 11, 5);
  EXPECT_TRUE(IsGenreActive(Genre::kIdle));
  EXPECT_FALSE(IsGenreActive(Genre::kCards));
  EXPECT_TRUE(CardsHoldsPointer());
  EXPECT_FALSE(CardsNeedsEnd());
  PrepareIdleSave();
  StepIdleFrame(&elapsed);
  NotifyDungeonSaveBegin();
  NotifyDungeonSaveEnd(false);
  NotifyDungeonSaveEnd(true);
  // Gives the RPG state something to lose, so that the check for emptiness after the reset is not
  // met from the start.
  rpg::RpgState::Instance().gold = 5;
  ResetGenresForNewGame();
  EXPECT_TRUE(rpg::RpgState::Instance().IsEmpty()) << "a new game or the title empties the RPG game too";
  EXPECT_EQ(TakeLog(),
            "Idle.3\nCards.1\nCards.11\nCards.12\nIdle.15\nIdle.7\nDungeon.18\nDungeon.19 0\nDungeon.19 1\n"
            "Puzzle.8\nCards.8\nPuzzle.7\nCards.7\nDungeon.22\nDefense.18\n");

  // After the plug-in's shutdown the hooks reach nothing and make no attempt.
  RunPluginUnloadHooks();
  NotifyDungeonSaveBegin();
  EXPECT_FALSE(IsGenreActive(Genre::kIdle));
  EXPECT_EQ(TakeLog(), "");
}

class RecordingShapes final : public IGame2DDebugShapeSink {
 public:
  // Each shape becomes one line with its kind, its numbers and its colour, so a whole drawing can
  // be compared as a list of texts.
  std::vector<std::string> shapes;
  void RectOutline(float x, float y, float w, float h, std::uint32_t c, float o) override {
    Add("outline", {x, y, w, h, o}, c);
  }
  void FillRect(float x, float y, float w, float h, std::uint32_t c, float o) override {
    Add("fill", {x, y, w, h, o}, c);
  }
  void Circle(float x, float y, float r, std::uint32_t c, float o) override { Add("circle", {x, y, r, o}, c); }
  void Text(float x, float y, const char* text, std::uint32_t c) override {
    Add(std::string("text '") + text + "'", {x, y}, c);
  }
  // The marker's size is not recorded, so a comparison says nothing about it.
  void CrossMarker(float x, float y, float, std::uint32_t c) override { Add("cross", {x, y}, c); }

 private:
  void Add(const std::string& kind, std::initializer_list<float> values, std::uint32_t colour) {
    std::string line = kind;
    for (float v : values) {
      char buffer[32];
      // The conversion does not depend on the locale and always writes two decimals, so 0.5
      // becomes 0.50 on every machine. If a number does not fit the buffer, an empty text takes
      // its place.
      const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
      line += " " + std::string(buffer, ec == std::errc() ? end : buffer);
    }
    shapes.push_back(line + " #" + std::to_string(colour));
  }
};

TEST_F(GenreCallsTest, DebugOverlayHooksHandTheSinkAndCollectLines) {
  RecordingShapes sink;
  std::vector<std::string> lines, second;
  const GenreDebugView view{10.5f, -2, 100, 50, 2};
  // Without the plug-in neither the sink nor the lists may be touched. The same call after Bind
  // then shows that everything compared below came from the genre.
  DrawGenreDebug(Genre::kDungeon, view, &sink, 1280, 720, false, &lines, &second);
  EXPECT_TRUE(sink.shapes.empty() && lines.empty()) << "nothing without the plug-in";

  Bind();
  DrawGenreDebug(Genre::kDungeon, view, &sink, 1280, 720, false, &lines, &second);
  EXPECT_EQ(sink.shapes, (std::vector<std::string>{
                             "outline 1.00 2.00 3.00 4.00 0.50 #16711680", "fill 5.00 6.00 7.00 8.00 1.00 #65280",
                             "circle 9.00 10.00 11.00 0.25 #255", "text 'hp' 12.00 13.00 #16777215",
                             "text '' 14.00 15.00 #16777215"}));
  // The genre writes back the view and the screen size it received, so this one line checks that
  // all of them crossed the boundary in the right order.
  EXPECT_EQ(lines, (std::vector<std::string>{"view 10.5 -2 100 50 2 1280x720"}));
  lines.clear();
  DrawGenreDebug(Genre::kPuzzle, view, &sink, 0, 0, false, &lines, &second);
  DrawGenreDebug(Genre::kRhythm, view, &sink, 0, 0, true, &lines, &second);
  // The lists are added to and not cleared by the hook, so the results of the Puzzle and Rhythm
  // calls stand next to each other. That is why lines is cleared before them.
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "step"}));
  EXPECT_EQ(second, (std::vector<std::string>{"second"}));
  DrawGenreDebug(Genre::kCards, view, &sink, 0, 0, false, &lines, &second);
  EXPECT_EQ(TakeLog(), "Cards.9\n");
}

TEST_F(GenreCallsTest, RhythmFrameMarksTouchesOfTheTouchPad) {
  Game2DRawInput input;
  input.keys[0x41] = 1;
  input.padButtons[16] = 1;
  input.sticks = {0.25f, -1.0f, 0, 0.5f};
  // Connected is meant as yes or no in the frame: the 7 must arrive as 1 at offset 320.
  input.padConnected = 7;
  for (int i = 0; i < 10; ++i) input.fingers[i] = {i + 10, 1.5f * i, 2.0f, static_cast<std::uint8_t>(i % 2)};
  input.focus = 1;
  input.mouseX = 640;
  input.mouseY = 360;
  input.mouseInside = 1;
  TouchPad2D pad;
  pad.enabled = true;
  // Finger ids are 10 to 19, so 13 belongs to the touch with index 3. The touch pad has claimed
  // that finger, and the rhythm genre must not take it for a tap.
  pad.stickFinger = 13;  // touch 3

  const std::array<std::uint8_t, 500> frame = BuildRhythmInputFrame(input, pad);
  // The frame is a plain byte array, so values are copied out with memcpy instead of being read
  // through a cast pointer.
  auto i32 = [&frame](std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, frame.data() + at, 4);
    return v;
  };
  auto f32 = [&frame](std::size_t at) {
    float v;
    std::memcpy(&v, frame.data() + at, 4);
    return v;
  };
  // The frame has a fixed layout that the plug-in shares: keys from 0, pad buttons from 256,
  // sticks from 288, the connected flag at 320, ten touches of 16 bytes from 324, then focus and
  // mouse from 484 to 500. Moving a field breaks plug-ins built for it.
  EXPECT_EQ(frame[0x41], 1);
  EXPECT_EQ(frame[256 + 16], 1);
  EXPECT_EQ(f32(288), 0.25f);
  EXPECT_EQ(f32(292), -1.0f);
  EXPECT_EQ(i32(320), 1);
  for (int i = 0; i < 10; ++i) {
    // The claimed finger keeps its place in the list but gets the id -1; position and state of the
    // touch stay. The other touches therefore do not shift.
    EXPECT_EQ(i32(324 + 16 * i), i == 3 ? -1 : i + 10) << i;
    EXPECT_EQ(f32(328 + 16 * i), 1.5f * i);
    EXPECT_EQ(i32(336 + 16 * i), i % 2);
  }
  EXPECT_EQ(i32(484), 1);
  EXPECT_EQ(f32(488), 640.0f);
  EXPECT_EQ(f32(492), 360.0f);
  EXPECT_EQ(i32(496), 1);
  // These bytes lie at the ends of the gaps 273 to 287 and 304 to 319, which hold no field. They
  // must be zero so that equal input always gives equal bytes.
  for (std::size_t at : {273u, 287u, 304u, 319u}) EXPECT_EQ(frame[at], 0) << at;

  pad.displayMode = 2;  // a pad in mode 2 holds nothing
  // Offset 324 + 48 is the id of touch 3, of which the lowest byte is read. It is 13 again and not
  // -1, as a pad in this mode claims no finger.
  EXPECT_EQ(BuildRhythmInputFrame(input, pad)[324 + 48], 13);
  pad.displayMode = 0;

  Bind();
  double elapsed = 0;
  FeedRhythmInput(input, pad, 123456789, true, false, &elapsed);
  EXPECT_EQ(TakeLog(), "Rhythm.11 t=123456789 blocked=1 action=0\n");
  const std::uint8_t* seen = Export<const std::uint8_t* (*)()>("GenreTest_LastRhythmFrame")();
  // Compares all 500 bytes with the frame built above, so the feeding path may not alter anything
  // on the way to the plug-in.
  EXPECT_EQ(std::memcmp(seen, frame.data(), frame.size()), 0);
}

// A draw context that lists what the genre asked of it.
class RecordingDrawContext final : public IRpgDrawContext {
 public:
  std::vector<std::string> calls;
  std::int32_t Width() override { return 1280; }
  std::int32_t Height() override { return 720; }
  std::int32_t Generation() override { return 3; }
  bool RasterizeText(std::string_view text, std::int32_t size, std::vector<std::uint8_t>* rgba, std::int32_t* width,
                     std::int32_t* height) override {
    calls.push_back("RasterizeText '" + std::string(text) + "' " + std::to_string(size));
    // An empty text is refused but still noted, so the expected list can show that the request
    // arrived.
    if (text.empty()) return false;
    rgba->clear();
    // The picture is two pixels wide per character and one high. For the text HP that makes 4 x 1
    // pixels and 16 bytes, the numbers the plug-in reports back below.
    for (std::size_t i = 0; i < 2 * text.size(); ++i) rgba->insert(rgba->end(), {255, 0, 0, 255});  // red
    *width = 2 * static_cast<std::int32_t>(text.size());
    *height = 1;
    return true;
  }
  std::int32_t CreateCanvas(std::int32_t width, std::int32_t height) override {
    calls.push_back("CreateCanvas " + std::to_string(width) + "x" + std::to_string(height));
    return 5;
  }
  bool WriteCanvas(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t row_width, std::int32_t row_count,
                   const std::uint8_t* rgba) override {
    std::string line = "WriteCanvas " + std::to_string(id) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                       std::to_string(row_width) + "x" + std::to_string(row_count) + " ";
    for (int i = 0; i < 4 * row_width * row_count; ++i) line += std::to_string(rgba[i]);
    calls.push_back(line);
    return true;
  }
  void ReleaseCanvas(std::int32_t id) override { calls.push_back("ReleaseCanvas " + std::to_string(id)); }
  std::int32_t ResolveImage(std::string_view name) override {
    calls.push_back("ResolveImage " + std::string(name));
    return 9;
  }
  void DrawImage(std::int32_t id, float x, float y, float w, float h, std::uint32_t colour,
                 std::int32_t layer) override {
    calls.push_back("DrawImage " + std::to_string(id) + Numbers({x, y, w, h}) + Tail(colour, layer));
  }
  void DrawImageRect(std::int32_t id, float sx, float sy, float sw, float sh, float x, float y, float w, float h,
                     std::uint32_t colour, std::int32_t layer) override {
    calls.push_back("DrawImageRect " + std::to_string(id) + " src" + Numbers({sx, sy, sw, sh}) + " dst" +
                    Numbers({x, y, w, h}) + Tail(colour, layer));
  }
  void FillRect(float x, float y, float w, float h, std::uint32_t colour, std::int32_t layer) override {
    calls.push_back("FillRect" + Numbers({x, y, w, h}) + Tail(colour, layer));
  }
  void PlaySound(std::string_view name) override { calls.push_back("PlaySound " + std::string(name)); }

 private:
  static std::string Numbers(std::initializer_list<float> values) {
    std::string text;
    for (float v : values) text += " " + std::to_string(static_cast<int>(v));
    return text;
  }
  static std::string Tail(std::uint32_t colour, std::int32_t layer) {
    return " #" + std::to_string(colour) + " L" + std::to_string(layer);
  }
};

TEST_F(GenreCallsTest, ScreenDrawsHandTheDrawRecordOverTheHostContext) {
  RecordingDrawContext context;
  // The wrapper must check for the plug-in before it builds anything on the context, so no call
  // may show up here.
  DrawGenreScreen(Genre::kCards, &context);
  EXPECT_TRUE(context.calls.empty()) << "nothing without the plug-in";

  Bind();
  DrawGenreScreen(Genre::kCards, &context);
  // Pixels cross the plug-in boundary in blue, green, red, alpha order both
  // ways: the context's red text reaches the plug-in as (0, 0, 255, 255),
  // and the plug-in's bytes 1..8 reach the canvas as 3 2 1 4 7 6 5 8. The
  // plug-in names the destination first; the context gets the source first.
  EXPECT_EQ(TakeLog(), "Cards.13 draw=112 size=1280x720 gen=3 text=1,4x1,16:0-0-255-255 canvas=5 write=1 image=9\n");
  EXPECT_EQ(context.calls,
            (std::vector<std::string>{"RasterizeText 'HP' 24", "RasterizeText '' 0", "CreateCanvas 2x1",
                                      "WriteCanvas 5 0,0 2x1 32147658", "ReleaseCanvas 5", "ResolveImage ui/frame",
                                      "DrawImage 9 1 2 3 4 #1122867 L5",
                                      "DrawImageRect 9 src 5 6 7 8 dst 1 2 3 4 #4478310 L9",
                                      "FillRect 10 20 30 40 #7833753 L2", "PlaySound ok"}));

  // Each genre with a screen draws through its own entry; Puzzle and
  // Physics2D have none; without a context the record is null.
  const std::pair<Genre, const char*> screens[] = {
      {Genre::kDefense, "Defense.12"}, {Genre::kDungeon, "Dungeon.13"}, {Genre::kRhythm, "Rhythm.16"},
      {Genre::kExplore, "Explore.15"}, {Genre::kIdle, "Idle.10"},       {Genre::kPuzzle, nullptr},
      {Genre::kPhysics2D, nullptr}};
  for (const auto& [genre, entry] : screens) {
    // Each genre is drawn with a null context. The ones that have a screen entry are still called,
    // with a null record; for the two others the journal has to stay empty.
    DrawGenreScreen(genre, nullptr);
    EXPECT_EQ(TakeLog(), entry == nullptr ? "" : std::string(entry) + " draw=null\n") << GenreObjectName(genre);
  }
}

// The host's own context behind the record: a block written in the plug-in's
// byte order is held in the context's, and a draw of the plug-in's
// destination-first form keeps both rectangles.
TEST(GenreDrawRecord, HostContextHoldsPluginPixelsInItsOwnOrder) {
  Game2DRpgDrawContext context(nullptr);
  const GenreDrawCallbacks record = MakeGenreDrawCallbacks(&context);
  // The record keeps its functions as untyped pointers. Each use casts the pointer to the
  // signature of that slot, and a wrong pair of number and type would not be noticed by the
  // compiler.
  const auto entry = [&](int n) { return const_cast<void*>(record.entries[n]); };
  const std::int32_t canvas = reinterpret_cast<GenreDrawCreateCanvasFn>(entry(4))(record.context, 2, 1);
  ASSERT_NE(canvas, 0);
  // Two pixels in blue, green, red, alpha order. In the context's order 0 0 255 255 becomes 255 0
  // 0 255, and 10 20 30 40 becomes 30 20 10 40.
  const std::uint8_t bgra[8] = {0, 0, 255, 255, 10, 20, 30, 40};
  const auto write = reinterpret_cast<GenreDrawWriteCanvasFn>(entry(5));
  ASSERT_EQ(write(record.context, canvas, 0, 0, 2, 1, bgra), 1);
  EXPECT_EQ(context.FindCanvas(canvas)->pixels, (std::vector<std::uint8_t>{255, 0, 0, 255, 30, 20, 10, 40}));
  // Starting at column 1, two pixels would need column 2 of a canvas that ends at column 1. The
  // block is refused as a whole and not clipped.
  EXPECT_EQ(write(record.context, canvas, 1, 0, 2, 1, bgra), 0) << "one pixel past the edge";
  EXPECT_EQ(write(record.context, canvas, 0, 0, 2, 1, nullptr), 0);

  reinterpret_cast<GenreDrawImageRectFn>(entry(9))(record.context, canvas, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF0000FFu, 41);
  ASSERT_EQ(context.Commands().size(), 1u);
  const RpgDrawCommand& drawn = context.Commands()[0];
  // The record's call names the destination 1 2 3 4 first and the source 5 6 7 8 second. A mix-up
  // would swap the two rectangles, which both checks together would catch.
  EXPECT_EQ((std::vector<float>{drawn.x, drawn.y, drawn.width, drawn.height}), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ((std::vector<float>{drawn.srcX, drawn.srcY, drawn.srcWidth, drawn.srcHeight}),
            (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(drawn.colour, 0xFF0000FFu);
  EXPECT_EQ(drawn.layer, 41);
}

TEST_F(GenreCallsTest, HostWrappersReachTheirEntriesWithTheirArguments) {
  // The values are chosen to differ from field to field, so that a swapped argument shows in the
  // journal text.
  const Game2DWorldPad pad{{0.5f, -1, 2, 3, 4}};
  const Game2DWorldPointer pointer{640, 360, true, 7, false, true};
  Game2DStepInput input;
  input.held = 0x11;
  input.pressed = 0x24;
  input.pointerHeld = true;
  input.pointerReleased = true;
  input.pointerX = 10.5f;
  input.pointerY = 20;
  input.pointerExtra = 3;
  input.pointerPresent = true;
  std::vector<Game2DWorldEvent> world;
  double elapsed = 0;
  // Holds pointers to the locals above, so all the steps add to the same event list and the same
  // time; the sums checked near the end rely on that.
  const GenreWorldStep world_step{0.5f, &pad, &pointer, true, &world, &elapsed};
  RecordingDrawContext context;
  std::vector<std::string> words;
  // The text and the flag start out filled, because the screen step has to clear them even when
  // there is no plug-in to answer.
  std::string text = "old";
  bool flag = true;

  // Without the plug-in nothing is reached.
  EXPECT_FALSE(AskGenre(Genre::kDungeon, GenreQuery::kBlocksSaving));
  StepGenreWorld(Genre::kExplore, world_step);
  StepGenreScreen(Genre::kRhythm, {0.5f, &input, &context, false, &words}, &text, &flag);
  EXPECT_TRUE(world.empty() && words.empty() && text.empty() && !flag);
  Bind();

  // Questions: each genre answers through its own entry; one without such
  // an entry answers false and calls nothing.
  struct Query {
    Genre genre;
    GenreQuery query;
    int entry;
  };
  const Query queries[] = {
      {Genre::kIdle, GenreQuery::kEndNeeded, 4},          {Genre::kIdle, GenreQuery::kScreenShown, 5},
      {Genre::kIdle, GenreQuery::kHoldsInput, 6},         {Genre::kIdle, GenreQuery::kBlocksSaving, 11},
      {Genre::kExplore, GenreQuery::kEndNeeded, 2},       {Genre::kExplore, GenreQuery::kHudShown, 3},
      {Genre::kExplore, GenreQuery::kScreenShown, 4},     {Genre::kExplore, GenreQuery::kHoldsInput, 5},
      {Genre::kExplore, GenreQuery::kTakesRealInput, 6},  {Genre::kExplore, GenreQuery::kBlocksSaving, 7},
      {Genre::kRhythm, GenreQuery::kEndNeeded, 2},        {Genre::kRhythm, GenreQuery::kScreenShown, 4},
      {Genre::kRhythm, GenreQuery::kHoldsInput, 5},       {Genre::kRhythm, GenreQuery::kWithholdsInput, 6},
      {Genre::kRhythm, GenreQuery::kNeedsStep, 7},        {Genre::kRhythm, GenreQuery::kTakesMenuButton, 8},
      {Genre::kRhythm, GenreQuery::kBlocksSaving, 9},     {Genre::kDungeon, GenreQuery::kEndNeeded, 2},
      {Genre::kDungeon, GenreQuery::kScreenMayOpen, 3},   {Genre::kDungeon, GenreQuery::kScreenShown, 4},
      {Genre::kDungeon, GenreQuery::kHoldsInput, 5},      {Genre::kDungeon, GenreQuery::kScreenOpen, 6},
      {Genre::kDungeon, GenreQuery::kOpeningAllowed, 7},  {Genre::kDungeon, GenreQuery::kBlocksSaving, 8},
      {Genre::kDungeon, GenreQuery::kNeedsStep, 14},      {Genre::kDefense, GenreQuery::kEndNeeded, 2},
      {Genre::kDefense, GenreQuery::kScreenMayOpen, 3},   {Genre::kDefense, GenreQuery::kHoldsInput, 4},
      {Genre::kDefense, GenreQuery::kScreenShown, 5},     {Genre::kDefense, GenreQuery::kOpeningAllowed, 6},
      {Genre::kDefense, GenreQuery::kBlocksSaving, 7},    {Genre::kDefense, GenreQuery::kNeedsStep, 13},
      {Genre::kPuzzle, GenreQuery::kBlocksSaving, 2},     {Genre::kCards, GenreQuery::kEndNeeded, 12},
      {Genre::kCards, GenreQuery::kScreenShown, 10},      {Genre::kCards, GenreQuery::kBlocksSaving, 2},
      {Genre::kPhysics2D, GenreQuery::kBlocksSaving, 3},
  };
  for (int g = 0; g < kGenreKinds; ++g) {
    // Runs over every pair of genre and question, not only over the listed ones. A pair missing
    // from the table is thereby checked to call nothing at all; this needs kBlocksSaving to stay
    // the last question.
    for (int q = 0; q <= static_cast<int>(GenreQuery::kBlocksSaving); ++q) {
      const Genre genre = static_cast<Genre>(g);
      const GenreQuery query = static_cast<GenreQuery>(q);
      int entry = 0;
      // Entries are counted from 1, so 0 is free to mean that the genre has no entry for the
      // question.
      for (const Query& row : queries) entry = row.genre == genre && row.query == query ? row.entry : entry;
      SCOPED_TRACE(std::string(GenreObjectName(genre)) + " query " + std::to_string(q));
      if (entry == 0) {
        EXPECT_FALSE(AskGenre(genre, query));
        EXPECT_EQ(TakeLog(), "");
        continue;
      }
      // Each entry is asked twice, first with the answer 0 and then with 3, so any value but 0
      // must count as yes. Both questions leave the same line in the journal, hence the doubled
      // text.
      EXPECT_FALSE(AskGenre(genre, query));
      SetAnswer(genre, entry, 3);
      EXPECT_TRUE(AskGenre(genre, query));
      SetAnswer(genre, entry, 0);
      const std::string line = std::string(GenreObjectName(genre)) + "." + std::to_string(entry) + "\n";
      EXPECT_EQ(TakeLog(), line + line);
    }
  }

  // Calls: what each wrapper reached and with what.
  const std::string pad_ptr = " pad=0.5,-1,2,3,4 ptr=640,360,1,7,0,1 withheld=1\n";
  // Held 0x11 reads 17 and pressed 0x24 reads 36. The 101 shows the pointer as held, not newly
  // pressed, and released; then come its position, the extra value 3 and a 1 for present.
  const std::string full_input = " in=17/36/101/10.5,20,3/1";
  // A null input is passed on as a record of zeros, so the genre always has something to read.
  const std::string no_input = " in=0/0/000/0,0,0/0";
  const std::pair<std::function<void()>, std::string> calls[] = {
      {[] { SignalGenre(Genre::kIdle, GenreSignal::kRunStart); }, "Idle.12\n"},
      {[] { SignalGenre(Genre::kRhythm, GenreSignal::kRunStart); }, "Rhythm.10\n"},
      {[] { SignalGenre(Genre::kExplore, GenreSignal::kRunStart); }, ""},
      {[] {
         for (int g = 0; g < kGenreKinds; ++g) SignalGenre(static_cast<Genre>(g), GenreSignal::kRebuilt);
       },
       "Explore.10\nRhythm.13\nDungeon.10\nDefense.9\nPuzzle.5\nCards.5\nPhysics2D.5\n"},
      {[] { SignalGenre(Genre::kExplore, GenreSignal::kMenuButton); }, "Explore.14\n"},
      {[] {
         for (int g = 0; g < kGenreKinds; ++g) ResetGenre(static_cast<Genre>(g));
       },
       "Idle.14\nExplore.12\nRhythm.15\nDungeon.22\nDefense.18\nPuzzle.7\nCards.7\nPhysics2D.10\n"},
      {[&context] {
         for (int g = 0; g < kGenreKinds; ++g) EndGenre(static_cast<Genre>(g), &context);
         EndGenre(Genre::kCards, nullptr);
       },
       "Idle.13 draw=112\nExplore.11 draw=112\nRhythm.14 draw=112\nDungeon.11 draw=112\nDefense.10 draw=112\n"
       "Puzzle.6\nCards.6 draw=112\nPhysics2D.6\nCards.6 draw=null\n"},
      {[] { NotifyDungeonQuickLoaded(); }, "Dungeon.20 0\n"},
      {[&] {
         for (Genre g : {Genre::kIdle, Genre::kExplore, Genre::kDungeon, Genre::kPhysics2D, Genre::kRhythm,
                         Genre::kDefense}) {
           StepGenreWorld(g, world_step);
         }
       },
       "Idle.8\nExplore.9 dt=0.5" + pad_ptr + "Dungeon.9 dt=0.5" + pad_ptr + "Physics2D.4 dt=0.5" + pad_ptr +
           "Rhythm.12 dt=0.5\nDefense.8 dt=0.5 pad=0.5,-1,2,3,4\n"},
      {[&] {
         StepGenreScreen(Genre::kIdle, {0.5f, &input, &context, false, &words});
         StepGenreScreen(Genre::kExplore, {0.25f, nullptr, nullptr, true, &words});
         StepGenreScreen(Genre::kDungeon, {0.5f, &input, nullptr, false, &words});
         StepGenreScreen(Genre::kDefense, {0.5f, &input, nullptr, false, &words});
         StepGenreScreen(Genre::kPuzzle, {0.5f, &input, nullptr, false, &words});
         StepGenreScreen(Genre::kPhysics2D, {0.5f, &input, nullptr, false, &words});
       },
       "Idle.9 dt=0.5" + full_input + " draw=112\nExplore.16 dt=0.25" + no_input + " draw=null free=1\n" +
           "Dungeon.15 dt=0.5" + full_input + " draw=null\nDefense.14 dt=0.5" + full_input + " draw=null\n"},
  };
  for (const auto& [call, log] : calls) {
    // The journal is empty before each call, so the text must match completely. An expected empty
    // text states that the genre has no entry for that call, as for the run start of Explore.
    call();
    EXPECT_EQ(TakeLog(), log);
  }
  EXPECT_TRUE(context.calls.empty()) << "end and step entries only received the record";
  // The steps add to the list and do not clear it: six genres with one event each, in the order
  // they were stepped.
  ASSERT_EQ(world.size(), 6u);
  EXPECT_EQ(world[0].name, "sprout") << "Idle names its events; they run at the origin";
  EXPECT_EQ(world[0].x, 0);
  EXPECT_EQ(world[1].name, "Explore-ev");
  // The other genres give positions along with their names, so 1.5 and -2 must arrive unchanged,
  // while the event of Idle stays at 0.
  EXPECT_EQ(world[1].x, 1.5);
  EXPECT_EQ(world[1].y, -2);
  EXPECT_EQ(world[5].name, "Defense-ev");
  EXPECT_EQ(elapsed, 6 * 0.25) << "each world entry added its time";
  EXPECT_EQ(words, (std::vector<std::string>{"Idle-word", "Explore-word", "Dungeon-word", "Defense-word"}));

  // The Puzzle and Cards world wrappers clear the list first.
  StepGenreWorld(Genre::kPuzzle, world_step);
  // Six events were in the list before. Only one is left, so the wrapper emptied the list before
  // the genre added its own.
  ASSERT_EQ(world.size(), 1u);
  EXPECT_EQ(world[0].name, "Puzzle-ev");
  StepGenreWorld(Genre::kCards, world_step);
  CollectGenreWorldEvents(Genre::kPuzzle, 0.25f, &world);
  ASSERT_EQ(world.size(), 1u);
  EXPECT_EQ(world[0].name, "Puzzle-ev");
  CollectGenreWorldEvents(Genre::kCards, 0.25f, &world);
  // Idle has no entry for collecting. Its call leaves the list as Cards filled it and writes
  // nothing to the journal.
  CollectGenreWorldEvents(Genre::kIdle, 0.25f, &world);
  ASSERT_EQ(world.size(), 1u);
  EXPECT_EQ(world[0].name, "Cards-ev");
  EXPECT_EQ(TakeLog(), "Puzzle.4 dt=0.5 pad=0.5,-1,2,3,4\nCards.4\nPuzzle.3 dt=0.25\nCards.3 dt=0.25\n");

  // Rhythm answers a text and a flag, Cards a text; both cleared first.
  StepGenreScreen(Genre::kRhythm, {0.5f, &input, nullptr, false, nullptr}, &text, &flag);
  EXPECT_EQ(text, "Rhythm-text");
  EXPECT_TRUE(flag);
  StepGenreScreen(Genre::kCards, {0.5f, nullptr, nullptr, false, nullptr}, &text, &flag);
  // The Cards entry answers a text but no flag, so the true left by Rhythm has to be cleared by
  // the wrapper.
  EXPECT_EQ(text, "Cards-text");
  EXPECT_FALSE(flag);
  EXPECT_EQ(TakeLog(), "Rhythm.17 dt=0.5" + full_input + " draw=null\nCards.14 dt=0.5" + no_input + " draw=null\n");
}

// Host callback entries, called as the plug-in calls them.
template <typename Fn>
Fn HostEntry(int n) {
  // The table holds untyped pointers that are counted from 0 here, unlike the genre entries in the
  // journal. The caller must name the exact signature of the slot, since nothing checks it.
  return reinterpret_cast<Fn>(const_cast<void*>(GenreHostCallbackTable().entries[n]));
}

// Adds to the text and never replaces it, so a test that reuses a string has to clear it between
// calls.
void AppendText(void* user, const char* text) { static_cast<std::string*>(user)->append(text); }

TEST(GenreHostCallbacksTest, TableAndNeutralAnswersWithoutAFreeWorld) {
  const GenreHostCallbacks& table = GenreHostCallbackTable();
  // The table takes 8 bytes of header and 85 pointers of 8 bytes, 688 in all. The slots from 52 on
  // are empty but count towards the size, so an entry can be filled later without changing the
  // table's shape.
  EXPECT_EQ(table.size, 688u);
  EXPECT_EQ(table.version, 1u);
  for (int n = 0; n < kGenreHostSlotCount; ++n) EXPECT_EQ(table.entries[n] == nullptr, n >= 52) << n;

  std::string text;
  HostEntry<void (*)(GenreTextCb, void*)>(8)(&AppendText, &text);
  EXPECT_EQ(text, "ja");

  text.clear();
  using CreateRect = std::int32_t (*)(const char*, double, double, double, double, std::uint32_t, double,
                                      std::int32_t, GenreTextCb, void*);
  EXPECT_EQ(HostEntry<CreateRect>(20)("box", 0, 0, 10, 10, 0xffffff, 1, 0, &AppendText, &text), 0);
  EXPECT_EQ(text, "自由な世界がありません");

  // The record is valid, so the answer 0 comes from there being no free world to hold the object.
  GenreObjectRecord record{};
  record.kind = 3;
  EXPECT_EQ(HostEntry<std::int32_t (*)(const char*, const GenreObjectRecord*)>(27)("box", &record), 0);

  std::vector<GenreTweenItem> items(65, GenreTweenItem{0, 1.0f, 0});
  using Tween = std::int32_t (*)(const char*, const GenreTweenItem*, std::uint32_t, double, std::uint32_t,
                                 const char*);
  EXPECT_EQ(HostEntry<Tween>(46)("box", items.data(), 65, 1.0, 0, ""), 0);
}

// Entry 13 reads a data text for the plug-in through the 2D host's data
// text source, under kMaxDataTextBytes: a longer one is refused unread with
// its line, and the plug-in gets nothing.
TEST(GenreHostCallbacksTest, ATextPastItsCapIsRefusedUnread) {
  using ReadText = std::int32_t (*)(const char*, GenreAppendBytesFn, void*);
  testing::MapTextSource texts;
  texts.texts["genre/at_cap"] = std::string(kMaxDataTextBytes, 'x');
  // Just one byte past the limit, so together with the text above it the test pins down the exact
  // border: equal is allowed, more is not.
  texts.texts["genre/past_cap"] = std::string(kMaxDataTextBytes + 1, 'x');
  Game2DHost& host = Game2DHost::Instance();
  host.SetTextSource(&texts);
  ResetGame2DLogForTest();
  SinkLines().clear();
  SetGame2DLogSink(&CollectLine);
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(HostEntry<ReadText>(13)("genre/past_cap", &AppendGenreBytes, &bytes), 0);
  EXPECT_TRUE(bytes.empty());
  // The line is compared whole, so it also fixes the limit that is told to the user: 16777216
  // bytes, which is 16 MiB.
  EXPECT_EQ(SinkLines(), std::vector<std::string>{"[Game2D] プラグインのファイルが大きすぎるので読みません（16777216 "
                                                  "バイトまで）: genre/past_cap\n"});
  EXPECT_EQ(HostEntry<ReadText>(13)("genre/at_cap", &AppendGenreBytes, &bytes), 1);
  EXPECT_EQ(bytes.size(), kMaxDataTextBytes);
  // The source is a local of this test while the host lives on, so it must be detached before the
  // test ends.
  host.SetTextSource(nullptr);
  ResetGame2DLogForTest();
}

// Entries 11 and 12 read the 2D UI layer: the text of the message window it
// shows (none while a choice is shown), and how many characters a message
// reveals per step at the player's text speed.
TEST(GenreHostCallbacksTest, UiMessageAndItsSpeedComeFromTheUiLayer) {
  using GetMessage = void (*)(GenreTextCb, void*);
  using GetSpeed = std::int32_t (*)();
  Game2DUiPartsLayer& layer = Game2DHost::Instance().UiLayer();
  // The layer belongs to the one host of the process and may still hold messages of an earlier
  // test.
  layer.Reset();
  const auto message = [] {
    // The preset tells apart a callback that was never called from one that was called with an
    // empty text. The entry must call back in either case.
    std::string text = "(not called)";
    HostEntry<GetMessage>(11)([](void* user, const char* t) { *static_cast<std::string*>(user) = t; }, &text);
    return text;
  };
  EXPECT_EQ(message(), "");
  testing_fakes::FakeDrawServices services;
  IRpgDrawServices* place = &services;
  Game2DRpgDrawContext context(&place);
  context.SetSize(1280, 720);
  std::vector<std::string> events;
  ASSERT_TRUE(layer.Message("扉が開いた\\n奥へ進もう"));
  // Queued behind the message, so it is not shown yet and the message entry still answers the
  // text. The line break mark in the text comes back as written.
  ASSERT_TRUE(layer.Choose({"はい", "いいえ"}, ""));
  for (int i = 0; i < 3; ++i) layer.Update(0.05f, {}, &context, &events);
  EXPECT_EQ(message(), "扉が開いた\\n奥へ進もう");
  UiInputState confirm;
  confirm.triggers = kUiNavConfirm;
  layer.Update(0.05f, confirm, &context, &events);
  // Closing the message and showing the choice can take a few steps. The bound of four keeps the
  // test from hanging, and the assertion below reports it if the choice never comes.
  for (int i = 0; i < 4 && !layer.IsChoiceShowing(); ++i) layer.Update(0.05f, {}, &context, &events);
  ASSERT_TRUE(layer.IsChoiceShowing());
  EXPECT_EQ(message(), "") << "a choice is no message";

  // Milliseconds per character against the 60 steps a second of the host.
  struct Case {
    std::int32_t delay_ms;
    std::int32_t per_step;
  };
  // One step lasts 1000 / 60, about 16.7 ms. A delay of 5 ms gives 3.3 and so 3 characters, 1 ms
  // gives 16.7 and so 17. Slower speeds are raised to 1, as 100 ms would round to 0, and 0 is kept
  // to mean that the whole text shows at once.
  for (const Case c : {Case{0, 0}, Case{30, 1}, Case{100, 1}, Case{5, 3}, Case{1, 17}}) {
    layer.SetMessageDelaySource([&c] { return c.delay_ms; });
    EXPECT_EQ(HostEntry<GetSpeed>(12)(), c.per_step) << c.delay_ms;
  }
  layer.SetMessageDelaySource(nullptr);
  EXPECT_EQ(HostEntry<GetSpeed>(12)(), 0) << "without the story's speed messages show whole";
  layer.Reset();
}

TEST(GenreHostCallbacksTest, BoardCellsWithCapacityAndVersionTokens) {
  auto& store = game2d::Game2DBoardStore::Instance();
  // The board store is shared by the process. It is emptied at both ends so that the names used
  // here are free.
  store.Reset();
  std::string error;
  using CreateBoard = std::int32_t (*)(const char*, std::int32_t, std::int32_t, std::int32_t, GenreTextCb, void*);
  ASSERT_EQ(HostEntry<CreateBoard>(44)("grid", 3, 2, 7, &AppendText, &error), 1) << error;

  using GetCells = std::int32_t (*)(const char*, std::int32_t*, std::int32_t*, std::int32_t*, std::uint32_t,
                                    std::uint64_t*);
  using SetCells = std::int32_t (*)(const char*, std::uint64_t, std::int32_t, std::int32_t, const std::int32_t*,
                                    std::uint32_t, std::uint64_t*);
  std::int32_t width = 0, height = 0;
  std::uint64_t version = 0;
  std::vector<std::int32_t> cells(6, 0);
  // The board has 3 * 2 = 6 cells but the buffer takes only 5. The answer -1 comes with the size
  // and the token filled in, so a caller can learn how much room it needs and ask again.
  EXPECT_EQ(HostEntry<GetCells>(42)("grid", &width, &height, cells.data(), 5, &version), -1);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_NE(version, 0u);
  EXPECT_EQ(cells, std::vector<std::int32_t>(6, 0)) << "a short buffer is not written";
  // The size and token pointers may be null when the caller wants only the cells. All six hold 7,
  // the value the board was created with.
  EXPECT_EQ(HostEntry<GetCells>(42)("grid", nullptr, nullptr, cells.data(), 6, nullptr), 1);
  EXPECT_EQ(cells, std::vector<std::int32_t>(6, 7));

  const std::uint64_t stale = version;
  const std::vector<std::int32_t> first = {1, 2, 3, 4, 5, 6};
  std::uint64_t fresh = 0;
  // A writer names the token it has read. When it is still current the write succeeds and returns
  // a newer one; otherwise the answer is -1, the board stays as it is and the current token is
  // reported, so the writer can read again and retry.
  EXPECT_EQ(HostEntry<SetCells>(43)("grid", stale, 3, 2, first.data(), 6, &fresh), 1);
  const std::vector<std::int32_t> second = {9, 9, 9, 9, 9, 9};
  std::uint64_t reported = 0;
  EXPECT_EQ(HostEntry<SetCells>(43)("grid", stale, 3, 2, second.data(), 6, &reported), -1);
  EXPECT_EQ(reported, fresh) << "a stale writer learns the current token";
  EXPECT_GT(fresh, stale);
  HostEntry<GetCells>(42)("grid", nullptr, nullptr, cells.data(), 6, nullptr);
  EXPECT_EQ(cells, first) << "a stale token leaves the board unchanged";
  // The refusals are kept apart: -3 for a board that does not exist, 0 for a count that does not
  // fit the size, -2 while the store is protected and -1 for a stale token.
  EXPECT_EQ(HostEntry<SetCells>(43)("nope", fresh, 3, 2, second.data(), 6, nullptr), -3);
  EXPECT_EQ(HostEntry<SetCells>(43)("grid", fresh, 3, 2, second.data(), 5, nullptr), 0);
  EXPECT_EQ(HostEntry<SetCells>(43)("grid", fresh, 3, 2, second.data(), 0xFFFFFFFFu, nullptr), 0)
      << "a count the sizes do not allow is not read";
  ASSERT_EQ(HostEntry<CreateBoard>(44)("square", 3, 3, 0, &AppendText, &error), 1);
  const std::uint64_t square = store.FindBoard("square")->stamp;
  const std::vector<std::int32_t> eight(8, 1);
  EXPECT_EQ(HostEntry<SetCells>(43)("square", square, 3, 3, eight.data(), 8, nullptr), 0) << "8 cells for 3 x 3";
  // The token is current and the size is right, so only the protection can be the reason for the
  // -2.
  store.SetProtectMode(true);
  EXPECT_EQ(HostEntry<SetCells>(43)("grid", fresh, 3, 2, second.data(), 6, nullptr), -2);
  store.SetProtectMode(false);
  // Names are 1 to 32 bytes of letters, digits and '_'.
  error.clear();
  // The longest allowed name, followed by one that is a byte too long and one with a hyphen. The
  // last refusal is also checked for its text, which names the offending board.
  EXPECT_EQ(HostEntry<CreateBoard>(44)(std::string(32, 'b').c_str(), 1, 1, 0, &AppendText, &error), 1) << error;
  EXPECT_EQ(HostEntry<CreateBoard>(44)(std::string(33, 'b').c_str(), 1, 1, 0, &AppendText, &error), 0);
  EXPECT_EQ(HostEntry<CreateBoard>(44)("my-grid", 1, 1, 0, &AppendText, &error), 0);
  EXPECT_NE(error.find("盤の名前に使えない字があります: my-grid"), std::string::npos) << error;
  store.Reset();
}

// The free world is the host's object store while a game is open in the
// free mode, and no world at all otherwise.
TEST(GenreHostCallbacksTest, FreeWorldEntriesActOnTheFreeModesObjectsOnly) {
  Game2DHost& host = Game2DHost::Instance();
  using CreateRect = std::int32_t (*)(const char*, double, double, double, double, std::uint32_t, double,
                                      std::int32_t, GenreTextCb, void*);
  using Count = std::int32_t (*)();
  using Named = std::int32_t (*)(const char*);
  using GetState = std::int32_t (*)(const char*, GenreObjectRecord*);
  using SetState = std::int32_t (*)(const char*, const GenreObjectRecord*);
  using SetLook = std::int32_t (*)(const char*, std::int32_t, std::int32_t, std::int32_t, std::uint32_t, double,
                                   double, double, double, double, std::int32_t);
  using SetValue = std::int32_t (*)(const char*, std::uint32_t, double);
  using GetImage = std::int32_t (*)(const char*, std::int32_t*, std::int32_t*, double*, double*);
  for (const std::int32_t mode : {-1, kGame2DShmup, kGame2DRpg}) {
    // The value -1 stands for no open game at all. The entries must behave the same then as in a
    // mode without a free world.
    if (mode >= 0) ASSERT_TRUE(host.BeginMode(320, 180, 60, mode));
    std::string error;
    EXPECT_EQ(HostEntry<CreateRect>(20)("box", 0, 0, 8, 8, 0, 1, 0, &AppendText, &error), 0) << mode;
    EXPECT_EQ(error, "自由な世界がありません");
    using CreateText = std::int32_t (*)(const char*, const char*, double, double, std::int32_t, std::uint32_t,
                                        std::int32_t, GenreTextCb, void*);
    error.clear();
    EXPECT_EQ(HostEntry<CreateText>(25)("label", "x", 0, 0, 0, 0, 0, &AppendText, &error), 0);
    EXPECT_EQ(error, "自由な世界がありません");
    EXPECT_EQ(HostEntry<Count>(7)(), 0);
    EXPECT_EQ(HostEntry<Count>(39)(), 0);
    host.End();
  }

  ASSERT_TRUE(host.BeginMode(320, 180, 60, kGame2DFree));
  EXPECT_EQ(HostEntry<Count>(7)(), 1);
  std::string error;
  // The creating entry limits what it is given: the width -5 becomes 0, the opacity 2.0 becomes 1
  // and the colour 0x12345678 loses its top byte and is stored as 0x345678. The record read below
  // shows all three.
  ASSERT_EQ(HostEntry<CreateRect>(20)("box", 1, 2, -5, 4, 0x12345678u, 2.0, 3, &AppendText, &error), 1) << error;
  EXPECT_EQ(HostEntry<CreateRect>(20)("box", 0, 0, 1, 1, 0, 1, 0, &AppendText, &error), 0);
  EXPECT_EQ(error, "同じ名前の物があります: box") << "the store's own refusal passes through";
  EXPECT_EQ(HostEntry<Count>(39)(), 1);
  EXPECT_EQ(HostEntry<Named>(18)("box"), 1);
  EXPECT_EQ(HostEntry<Named>(18)("nope"), 0);

  GenreObjectRecord got{};
  ASSERT_EQ(HostEntry<GetState>(26)("box", &got), 1);
  // Kind 2 is the rectangle; the label created further down reads kind 1.
  EXPECT_EQ(got.kind, 2u);
  EXPECT_EQ(got.width, 0.0f);
  EXPECT_EQ(got.colour, 0x345678u);
  EXPECT_EQ(got.alpha, 1.0f);
  EXPECT_EQ(got.layer, 3);
  EXPECT_EQ(HostEntry<GetState>(26)("nope", &got), 0);
  // Written back unchanged, the state reads the same; written raw, a value
  // the adding entries would limit is kept.
  ASSERT_EQ(HostEntry<SetState>(27)("box", &got), 1);
  GenreObjectRecord again{};
  HostEntry<GetState>(26)("box", &again);
  // Compares the records byte by byte, so a field that is lost or altered on the way in or out
  // would show without being named here.
  EXPECT_EQ(std::memcmp(&got, &again, sizeof got), 0);
  GenreObjectRecord raw = got;
  // Values the creating entry would have limited. Writing a state back must not change them, or a
  // plug-in could not restore an object exactly as it had read it.
  raw.alpha = 3.5f;
  raw.layer = 250;
  raw.animationFrameTime = 0.75f;
  ASSERT_EQ(HostEntry<SetState>(27)("box", &raw), 1);
  HostEntry<GetState>(26)("box", &again);
  EXPECT_EQ(std::memcmp(&raw, &again, sizeof raw), 0);

  // A picture's look, then back to a plain rectangle: visible, centred on
  // its pivot, unscaled and unrotated; the flips stay.
  raw.scaleX = 3;
  raw.rotation = 45;
  raw.visible = 0;
  raw.flipX = 1;
  raw.hit = 1;
  HostEntry<SetState>(27)("box", &raw);
  // The second argument 0 gives the object a picture, with frame 17, animation 4 and the size 7 x
  // 8, which the image entry reads back.
  ASSERT_EQ(HostEntry<SetLook>(23)("box", 0, 17, 4, 0xFF0000, 5, 6, 7, 8, 0.5, 9), 1);
  std::int32_t frame = 0, anim = 0;
  double w = 0, h = 0;
  ASSERT_EQ(HostEntry<GetImage>(22)("box", &frame, &anim, &w, &h), 1);
  EXPECT_EQ(std::vector<double>({double(frame), double(anim), w, h}), std::vector<double>({17, 4, 7, 8}));
  ASSERT_EQ(HostEntry<SetLook>(23)("box", 1, 17, 4, 0x00FF00, 5, 6, 7, 8, 0.5, 9), 1);
  HostEntry<GetState>(26)("box", &got);
  // Frame and animation are back at 0 although 17 and 4 were passed again, the object is visible
  // and no longer hit, and the flip set before is still there.
  EXPECT_EQ(std::vector<std::uint32_t>({got.kind, std::uint32_t(got.frame), std::uint32_t(got.animation),
                                        got.colour, got.visible, got.hit, got.flipX}),
            std::vector<std::uint32_t>({2, 0, 0, 0x00FF00, 1, 0, 1}));
  EXPECT_EQ(std::vector<float>({got.pivotX, got.pivotY, got.scaleX, got.scaleY, got.rotation, got.x}),
            std::vector<float>({0.5f, 0.5f, 1, 1, 0, 5}));

  // Value 0 is the horizontal position. The single-value entry writes it without the caller having
  // to send a whole record.
  EXPECT_EQ(HostEntry<SetValue>(45)("box", 0, 42.0), 1);
  HostEntry<GetState>(26)("box", &got);
  EXPECT_EQ(got.x, 42.0f);
  EXPECT_EQ(HostEntry<SetValue>(45)("box", 16, 1.0), 0) << "the text is read-only";
  EXPECT_EQ(HostEntry<SetValue>(45)("box", 20, 1.0), 0);

  using CreateText = std::int32_t (*)(const char*, const char*, double, double, std::int32_t, std::uint32_t,
                                      std::int32_t, GenreTextCb, void*);
  ASSERT_EQ(HostEntry<CreateText>(25)("label", "score", 4, 5, 0, 0xFFFFFF, 1, &AppendText, &error), 1) << error;
  HostEntry<GetState>(26)("label", &got);
  // The size 0 was passed for the text and 24 comes back, so 0 asks for the default size. The text
  // hangs from its left edge: its horizontal pivot is 0, where the rectangle has 0.5.
  EXPECT_EQ(std::vector<float>({float(got.kind), float(got.textSize), got.pivotX, got.x}),
            std::vector<float>({1, 24, 0, 4}));
  // Entry 19 removes an object by its name, which the count of 0 and the failing lookup below
  // confirm.
  HostEntry<void (*)(const char*)>(19)("label");
  HostEntry<void (*)(const char*)>(19)("box");
  EXPECT_EQ(HostEntry<Count>(39)(), 0);
  EXPECT_EQ(HostEntry<Named>(18)("box"), 0);
  host.End();
}

void CollectVariable(void* user, const char* name, const char* value) {
  // Strings the pairs together in the order they are delivered, so the comparison covers the
  // selection and the order at once.
  static_cast<std::string*>(user)->append(std::string(name) + "=" + value + ";");
}

TEST(GenreHostCallbacksTest, VariableAndConfigurationEntries) {
  GameState& state = GameState::Instance();
  state.Clear();
  HostEntry<void (*)(const char*, std::int64_t)>(3)("a.gold", 120);
  HostEntry<void (*)(const char*, const char*)>(4)("a.name", "ayu");
  HostEntry<void (*)(const char*, const char*)>(4)("b.count", "12");
  std::string seen;
  HostEntry<void (*)(const char*, void (*)(void*, const char*, const char*), void*)>(1)("a.", &CollectVariable,
                                                                                        &seen);
  // Only names that begin with "a." are listed, so b.count is left out. The integer 120 is
  // delivered as text like the others.
  EXPECT_EQ(seen, "a.gold=120;a.name=ayu;");
  EXPECT_EQ(HostEntry<std::int32_t (*)(const char*)>(2)("a.name"), 1);
  using GetInteger = std::int64_t (*)(const char*, std::int64_t);
  EXPECT_EQ(HostEntry<GetInteger>(14)("b.count", -1), 12) << "a text read as an integer";
  EXPECT_EQ(HostEntry<GetInteger>(14)("missing", -1), -1);
  std::string text;
  EXPECT_EQ(HostEntry<std::int32_t (*)(const char*, GenreTextCb, void*)>(15)("a.gold", &AppendText, &text), 1);
  EXPECT_EQ(text, "120");
  HostEntry<void (*)(const char*)>(16)("a.gold");
  EXPECT_EQ(HostEntry<std::int32_t (*)(const char*)>(2)("a.gold"), 0);

  using Evaluate = std::int32_t (*)(const char*, std::int32_t*, GenreTextCb, void*);
  // The preset is neither true nor false, so the 1 below must have been written by the entry.
  std::int32_t truth = -1;
  EXPECT_EQ(HostEntry<Evaluate>(17)("b.count == 12", &truth, &AppendText, &text), 1);
  EXPECT_EQ(truth, 1);
  text.clear();
  // A broken expression answers 0 and explains itself through the callback. The text was cleared
  // before, as it still held the 120 from above.
  EXPECT_EQ(HostEntry<Evaluate>(17)("b.count ==", &truth, &AppendText, &text), 0);
  EXPECT_FALSE(text.empty()) << "the error comes through the callback";
  state.Clear();

  // Configuration through the host's access; without one nothing answers.
  using GetConfig = std::int32_t (*)(const char*, std::int32_t*);
  using SetConfig = void (*)(const char*, std::int32_t);
  Game2DHost& host = Game2DHost::Instance();
  // The value must still be 5 after the failed read: an entry that answers 0 leaves the caller's
  // variable alone. The write before it is dropped without a sign.
  std::int32_t value = 5;
  host.SetConfigAccess(nullptr);
  HostEntry<SetConfig>(6)("config.x", 3);
  EXPECT_EQ(HostEntry<GetConfig>(5)("config.x", &value), 0);
  EXPECT_EQ(value, 5);
  MapConfigAccess access;
  host.SetConfigAccess(&access);
  HostEntry<SetConfig>(6)("config.x", 3);
  EXPECT_EQ(access.values.at("config.x"), 3);
  EXPECT_EQ(HostEntry<GetConfig>(5)("config.x", &value), 1);
  EXPECT_EQ(value, 3);
  // A null out value turns the read into a question whether the key exists: 0 for the unknown key,
  // 1 for the known one.
  EXPECT_EQ(HostEntry<GetConfig>(5)("config.y", nullptr), 0);
  EXPECT_EQ(HostEntry<GetConfig>(5)("config.x", nullptr), 1) << "the out value may be null";
  host.SetConfigAccess(nullptr);
}

TEST(GenreHostCallbacksTest, ListWritersAnswerHeldBeforeStaleAndCheckTheirItems) {
  auto& store = game2d::Game2DBoardStore::Instance();
  store.Reset();
  using CreateList = std::int32_t (*)(const char*, GenreTextCb, void*);
  using SetItems = std::int32_t (*)(const char*, std::uint64_t, const char* const*, std::uint32_t, std::uint64_t*);
  std::string error;
  ASSERT_EQ(HostEntry<CreateList>(51)("deck", &AppendText, &error), 1);
  // The token is read from the store directly, since creating a list returns none. Adding 99 to it
  // then makes one that cannot be current.
  std::uint64_t current = store.FindList("deck")->stamp;
  const char* items[] = {"ace", "king"};
  std::uint64_t seen = 0;
  EXPECT_EQ(HostEntry<SetItems>(50)("deck", current + 99, items, 2, &seen), -1);
  EXPECT_EQ(seen, current) << "a stale writer learns the current token";
  // An item may not contain a comma, and one of 65 characters is too long. Both answer 0 although
  // the token is right, and they leave the list and its token alone.
  const char* comma[] = {"a,b"};
  EXPECT_EQ(HostEntry<SetItems>(50)("deck", current, comma, 1, nullptr), 0);
  const std::string long_item(65, 'x');
  const char* too_long[] = {long_item.c_str()};
  EXPECT_EQ(HostEntry<SetItems>(50)("deck", current, too_long, 1, nullptr), 0);

  // While a saved game is rebuilt the lists there were at switch-on are
  // held; one made meanwhile is not.
  store.SetProtectMode(true);
  // Made after the protection was switched on, so it is not among the held lists and the write to
  // it below succeeds.
  ASSERT_EQ(HostEntry<CreateList>(51)("hand", &AppendText, &error), 1);
  const std::uint64_t hand = store.FindList("hand")->stamp;
  seen = 0;
  EXPECT_EQ(HostEntry<SetItems>(50)("deck", current, items, 2, &seen), -2);
  EXPECT_EQ(seen, current);
  EXPECT_EQ(HostEntry<SetItems>(50)("deck", current + 99, items, 2, nullptr), -2) << "held comes first";
  EXPECT_EQ(HostEntry<SetItems>(50)("hand", hand, items, 2, nullptr), 1);
  store.SetProtectMode(false);
  // The token from the start still works, which shows that none of the refused writes has changed
  // the list.
  EXPECT_EQ(HostEntry<SetItems>(50)("deck", current, items, 2, &seen), 1);
  EXPECT_GT(seen, current);
  store.Reset();
}

// Every step of the free mode with the menu button pressed.
struct MenuPress final : IGame2DRecorder {
  bool Step(Game2DInputFrame* frame) override {
    // The constant is the number of a bit, so it is shifted into place and added to whatever was
    // pressed already. Returning true lets the step go on.
    frame->pressed |= 1u << kGame2DButtonMenu;
    return true;
  }
};

// The free mode's step with the plug-in's side of the host: the menu key
// opens the tower-defence screen, and the roguelike screen never opens over
// it, neither in the same step nor while it is shown.
TEST_F(GenreCallsTest, MenuOpensTheTowerDefenceScreenAndNeverTheRoguelikeOverIt) {
  Bind();
  // Both genres get the same answers, so nothing but the order of the steps decides which screen
  // opens.
  for (const Genre genre : {Genre::kDefense, Genre::kDungeon}) {
    SetAnswer(genre, 1, 1);  // active
    SetAnswer(genre, 3, 1);  // in play
  }
  SetAnswer(Genre::kDefense, 6, 1);   // may open
  SetAnswer(Genre::kDefense, 11, 1);  // opens
  SetAnswer(Genre::kDungeon, 7, 1);
  SetAnswer(Genre::kDungeon, 12, 1);
  MenuPress press;
  GenrePluginModeSteps steps;
  Game2DHost& host = Game2DHost::Instance();
  ASSERT_TRUE(host.BeginMode(320, 180, 60, kGame2DFree));
  host.SetGenreSteps(&steps);
  host.SetRecorder(&press);
  // Collects which of the two openings occur in the journal, always in this fixed order. It tells
  // whether each one opened, not which came first.
  const auto opened = [](const std::string& log) {
    std::string which;
    for (const char* line : {"Defense.open", "Dungeon.open"}) {
      if (log.find(line) != std::string::npos) which += std::string(line) + ";";
    }
    return which;
  };
  host.StepFreeMode(1, false);
  std::string log = TakeLog();
  EXPECT_EQ(opened(log), "Defense.open;");
  EXPECT_NE(log.find("Defense.8 dt="), std::string::npos) << "the tower-defence world steps after it";
  SetAnswer(Genre::kDefense, 5, 1);  // its screen is shown now
  // The menu is pressed again while the tower-defence screen counts as shown. Neither screen may
  // open, though the roguelike would still allow it.
  host.StepFreeMode(1, false);
  EXPECT_EQ(opened(TakeLog()), "");
  SetAnswer(Genre::kDefense, 5, 0);
  SetAnswer(Genre::kDefense, 3, 0);  // no tower-defence game: the roguelike's turn
  host.StepFreeMode(1, false);
  EXPECT_EQ(opened(TakeLog()), "Dungeon.open;");
  // The host outlives the test, while the recorder and the steps are locals, so both are taken out
  // before they go.
  host.SetRecorder(nullptr);
  host.SetGenreSteps(nullptr);
  host.End();
  ResetGame2DLogForTest();
  SetGame2DLogSink(&CollectLine);
}

// A plug-in that is not loaded runs no genre game: the reset before a load
// leaves it unloaded.
TEST_F(GenreCallsTest, TheResetBeforeALoadLoadsNoPlugin) {
  GenrePluginModeSteps steps;
  Game2DHost& host = Game2DHost::Instance();
  host.SetGenreSteps(&steps);
  // The retry interval is over and the file is in place, so an attempt to load would succeed. An
  // empty registry therefore shows that the reset did not try.
  m_clock.AdvanceMs(1000);
  PutGenrePlugin(TORVEX_GENRE_TEST_OK);
  host.ResetForLoad();
  host.SetGenreSteps(nullptr);
  EXPECT_TRUE(PluginRegistry::Instance().loadedNames.empty());
  EXPECT_EQ(GenreTable(Genre::kIdle), nullptr);
  EXPECT_EQ(LinesContaining("kasgenre2d"), 0);
}

// The reset before a load stops the rhythm, explore and idle games that say
// they run (explore also while its step takes the real input), ends the 2D
// game, resets 2D physics and ends puzzle and cards when either runs.
TEST_F(GenreCallsTest, TheResetBeforeALoadStopsTheRunningGenres) {
  Bind();
  GenrePluginModeSteps steps;
  Game2DHost& host = Game2DHost::Instance();
  host.SetGenreSteps(&steps);
  // The questions asked when nothing runs, in their order. Explore is asked twice, by entry 1 and,
  // as that says no, by entry 6.
  const std::string asked = "Rhythm.1\nExplore.1\nExplore.6\nIdle.3\n";
  const std::string after = "Physics2D.10\nPuzzle.1\nCards.1\n";
  const struct {
    Genre genre;
    int entry;
    std::string log;
  } cases[] = {
      {Genre::kRhythm, 0, asked + after},  // nothing runs
      {Genre::kRhythm, 1, "Rhythm.1\nRhythm.15\nExplore.1\nExplore.6\nIdle.3\n" + after},
      {Genre::kExplore, 1, "Rhythm.1\nExplore.1\nExplore.12\nIdle.3\n" + after},
      {Genre::kExplore, 6, "Rhythm.1\nExplore.1\nExplore.6\nExplore.12\nIdle.3\n" + after},
      {Genre::kIdle, 3, asked + "Idle.14\n" + after},
      {Genre::kPuzzle, 1, asked + "Physics2D.10\nPuzzle.1\nPuzzle.6\nCards.6 draw=null\n"},
      {Genre::kCards, 1, asked + after + "Puzzle.6\nCards.6 draw=null\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(GenreObjectName(c.genre)) + "." + std::to_string(c.entry));
    // Entry 0 marks the row in which nothing runs, so no answer is set. In the other rows the
    // answer is taken back afterwards, so each row has just one running genre.
    if (c.entry != 0) SetAnswer(c.genre, c.entry, 1);
    host.ResetForLoad();
    EXPECT_EQ(TakeLog(), c.log);
    if (c.entry != 0) SetAnswer(c.genre, c.entry, 0);
  }

  // With a game open: the running rhythm game stops before the game ends
  // (its end drawing the last frame), and 2D physics is reset after it.
  ASSERT_TRUE(host.BeginMode(320, 180, 60, kGame2DFree));
  SetAnswer(Genre::kRhythm, 1, 1);
  host.ResetForLoad();
  const std::string log = TakeLog();
  // A text that is not found gives the largest position there is. The chain of comparisons and the
  // last check against it together show that all four lines exist, in this order.
  const std::size_t stop = log.find("Rhythm.15\n"), end = log.find("Rhythm.14 draw=112\n");
  const std::size_t physics_end = log.find("Physics2D.6\n"), physics_reset = log.find("Physics2D.10\n");
  ASSERT_NE(stop, std::string::npos) << log;
  EXPECT_LT(stop, end) << log;
  EXPECT_LT(end, physics_end) << log;
  EXPECT_LT(physics_end, physics_reset) << log;
  EXPECT_NE(physics_reset, std::string::npos) << log;
  EXPECT_FALSE(host.IsActive());
  SetAnswer(Genre::kRhythm, 1, 0);
  host.SetGenreSteps(nullptr);
  ResetGame2DLogForTest();
  SetGame2DLogSink(&CollectLine);
}

// A free-mode step while puzzle or cards runs first drops the "view~"
// events of the step, then lets Puzzle and Cards collect their events, and
// only then runs Puzzle's input step and Cards' update; while neither runs
// the step's events pass as they are.
TEST_F(GenreCallsTest, PuzzleAndCardsDropTheViewEventsAndCollectBothBeforeEitherSteps) {
  Bind();
  GenrePluginModeSteps steps;
  Game2DHost& host = Game2DHost::Instance();
  // The host is shared by all tests, so it is brought back to a known state before the game is
  // opened.
  host.ResetForLoad();
  ASSERT_TRUE(host.BeginMode(320, 180, 60, kGame2DFree));
  host.SetGenreSteps(&steps);
  const auto step_heard = [&host] {
    host.Objects().PushEvent("view~", 0);
    host.Objects().PushEvent("kept", 0);
    // The host numbers its events on through the game, so only those from this count on belong to
    // the step just taken.
    const std::int32_t before = host.LastEventCount();
    host.StepFreeMode(1, false);
    std::vector<std::string> heard;
    for (std::int32_t i = before; i < host.LastEventCount(); ++i) heard.push_back(host.LastEvent(i));
    return heard;
  };
  EXPECT_EQ(step_heard(), (std::vector<std::string>{"view~", "kept"}));
  for (const Genre genre : {Genre::kPuzzle, Genre::kCards}) {
    SCOPED_TRACE(GenreObjectName(genre));
    SetAnswer(genre, 1, 1);
    TakeLog();
    // "view~" is gone. The first pair comes from collecting, Puzzle and then Cards, and the second
    // pair from the two steps that follow it.
    EXPECT_EQ(step_heard(), (std::vector<std::string>{"kept", "Puzzle-ev", "Cards-ev", "Puzzle-ev", "Cards-ev"}));
    const std::string log = TakeLog();
    // One sixtieth as a float, printed with the digits of a double. A step length calculated in
    // another way would change the last digits and fail the comparison.
    const std::string dt = "0.01666666753590107";
    EXPECT_NE(log.find("\nPuzzle.3 dt=" + dt + "\nCards.3 dt=" + dt + "\nPuzzle.4 dt=" + dt +
                       " pad=0,0,0,0,0\nCards.4\n"),
              std::string::npos)
        << log;
    SetAnswer(genre, 1, 0);
  }
  host.SetGenreSteps(nullptr);
  host.End();
  ResetGame2DLogForTest();
  SetGame2DLogSink(&CollectLine);
}

// The 2D host runs the genres as the game runs them, through the plug-in's
// side the engine installs: each frame draws the shown screens in their
// order over the host's picture and lets the idle genre work once; the
// menu button goes to the explore genre only when it asks for it; the
// pointer the cards genre holds blocks the rhythm genre's input; a run
// starts the idle and rhythm games that play; nothing pauses under a
// genre's screen; and Game2D.end ends cards and puzzle when cards
// asks for it, the other genres that run, and 2D physics.
TEST_F(GenreCallsTest, TheHostDrawsAndStepsTheGenresFrameByFrame) {
  Bind();
  testing::ScriptedPlatform platform;
  GenrePluginModeSteps steps;
  Game2DHost& host = Game2DHost::Instance();
  // What the engine installs, over a platform of the test's.
  host.SetPlatform(&platform);
  host.SetGenreSteps(&steps);
  host.InstallModeSteps();
  ASSERT_TRUE(host.BeginMode(320, 180, 60, kGame2DFree));
  // The run's first poll only notes the keys held at its start; the game
  // keeps its frame driver from run to run.
  const auto run_frames = [&](std::size_t frames) {
    // One empty input more than the frames wanted, as the first poll is used up by noting the held
    // keys. In the first run the platform builds its driver from this list; later runs refill the
    // driver that exists already.
    platform.next_frames.assign(frames + 1, {});
    if (testing::ScriptedDriver* driver = platform.last) {
      driver->frames = platform.next_frames;
      driver->polls = 0;
    }
    host.Run(0);
    return TakeLog();
  };
  const auto lines_of = [](const std::string& log, const std::string& line) {
    std::size_t n = 0;
    // The line break put in front lets the first line match like the others. Going on one
    // character after the match still leaves the closing break to open the next one, so equal
    // lines in a row are all counted.
    for (std::size_t at = ("\n" + log).find("\n" + line + "\n"); at != std::string::npos;
         at = ("\n" + log).find("\n" + line + "\n", at + 1)) {
      ++n;
    }
    return n;
  };
  // Every screen is shown; idle and explore run.
  const auto show_screens = [](int shown) {
    SetAnswer(Genre::kCards, 10, shown);
    for (const Genre genre : {Genre::kDefense, Genre::kIdle}) SetAnswer(genre, 5, shown);
    for (const Genre genre : {Genre::kDungeon, Genre::kRhythm, Genre::kExplore}) SetAnswer(genre, 4, shown);
  };
  show_screens(1);
  SetAnswer(Genre::kIdle, 3, 1);
  SetAnswer(Genre::kExplore, 1, 1);
  SetAnswer(Genre::kPhysics2D, 1, 1);
  std::string log = run_frames(3);
  std::string drawn;
  // Only screen draws print a size after the record; the steps also print draw=112 but not the
  // size. What stands before it on the line is the entry, so drawn becomes the list of draws in
  // order.
  for (std::size_t at = log.find(" draw=112 size="); at != std::string::npos; at = log.find(" draw=112 size=", at + 1)) {
    drawn += log.substr(log.rfind('\n', at) + 1, at - log.rfind('\n', at) - 1) + ";";
  }
  const std::string frame = "Cards.13;Defense.12;Dungeon.13;Rhythm.16;Explore.15;Idle.10;";
  EXPECT_EQ(drawn, frame + frame + frame) << log;
  EXPECT_EQ(lines_of(log, "Idle.7"), 3u) << "once a frame";
  // Position 0 means that these lines open the journal: at the start of a run the host asks Rhythm
  // and Idle whether they play, and only Idle says yes and is started.
  EXPECT_EQ(log.find("Rhythm.1\nIdle.3\nIdle.12\n"), 0u) << "the run starts the idle game, which plays, first";
  EXPECT_EQ(log.find("Rhythm.10\n"), std::string::npos) << "and not the rhythm game, which does not";
  EXPECT_EQ(lines_of(log, "Explore.16 dt=0.015625 in=0/0/000/0,0,0/0 draw=112 free=1"), 3u)
      << "its screen steps each frame, without input unless it asks";
  EXPECT_EQ(lines_of(log, "Idle.9 dt=0.015625 in=0/0/000/0,0,0/0 draw=112"), 3u);
  EXPECT_EQ(lines_of(log, "Physics2D.5"), 3u) << "2D physics draws in each frame (a table without entry 14)";
  ASSERT_FALSE(platform.batches.empty());
  std::size_t fills = 0;
  for (const auto& sprite : platform.batches.back()->drawn) {
    const vk2d::SpriteInstance2D& i = sprite.instance;
    if (i.x == 10 && i.y == 20 && i.w == 30 && i.h == 40) ++fills;
  }
  EXPECT_EQ(fills, 18u) << "each screen's rectangle reaches the picture every frame";

  // The puzzle and cards genres step together while either runs, both
  // collecting the step's events before either takes its step, each call
  // filling a list of its own: the events of all four reach the host.
  SetAnswer(Genre::kCards, 1, 1);
  log = run_frames(3);
  // Frames last 1/64 of a second and world steps 1/60, so the number of steps in a run need not
  // equal the number of frames. It is counted here and the other checks are measured against it.
  const std::size_t world_steps = lines_of(log, "Cards.4");
  EXPECT_GE(world_steps, 1u) << log;
  const std::string world_dt = "0.01666666753590107";  // a step at 60 a second
  EXPECT_EQ(lines_of(log, "Puzzle.3 dt=" + world_dt) + lines_of(log, "Cards.3 dt=" + world_dt), 2 * world_steps)
      << log;
  EXPECT_NE(log.find("Puzzle.3 dt=" + world_dt + "\nCards.3 dt=" + world_dt + "\nPuzzle.4 dt=" + world_dt + " "),
            std::string::npos)
      << log;
  std::map<std::string, std::size_t> heard;
  for (std::int32_t i = 0; i < host.LastEventCount(); ++i) ++heard[host.LastEvent(i)];
  // Each genre reports one event from collecting and one from its step, so two per world step.
  // Fewer would mean that a later call had wiped the list of an earlier one.
  EXPECT_EQ(heard["Puzzle-ev"], 2 * world_steps);
  EXPECT_EQ(heard["Cards-ev"], 2 * world_steps);
  EXPECT_EQ(heard["Explore-ev"], world_steps) << "the explore genre's world event stays beside theirs";
  SetAnswer(Genre::kCards, 1, 0);

  // The debug overlay draws the explore genre's part while the genre's
  // entry 3 says so.
  for (const int draws : {0, 1}) {
    SetAnswer(Genre::kExplore, 3, draws);
    TakeLog();
    host.DescribeForDebug();
    const std::string drawn_log = TakeLog();
    EXPECT_EQ(lines_of(drawn_log, "Explore.17"), draws != 0 ? 1u : 0u) << drawn_log;
  }
  SetAnswer(Genre::kExplore, 3, 0);

  // The menu button in the free mode, with the screens closed.
  for (const Genre genre : {Genre::kDefense, Genre::kIdle}) SetAnswer(genre, 5, 0);
  for (const Genre genre : {Genre::kDungeon, Genre::kRhythm, Genre::kExplore}) SetAnswer(genre, 4, 0);
  // Idle and physics are stopped for the menu part; Explore goes on running, as it is the genre
  // the button is meant for.
  SetAnswer(Genre::kIdle, 3, 0);
  SetAnswer(Genre::kPhysics2D, 1, 0);
  MenuPress press;
  host.SetRecorder(&press);
  log = run_frames(3);
  EXPECT_NE(log.find("\nExplore.9 "), std::string::npos) << "the free world steps";
  EXPECT_EQ(lines_of(log, "Explore.13") + lines_of(log, "Explore.14"), 0u) << "the explore genre did not ask";
  // Entry 8 is how Explore asks for the menu button. Without it the presses of the run before
  // reached neither entry 13 nor entry 14.
  SetAnswer(Genre::kExplore, 8, 1);
  log = run_frames(3);
  EXPECT_NE(log.find("\nExplore.13\nExplore.14\n"), std::string::npos) << log;
  host.SetRecorder(nullptr);

  // The cards genre holds the pointer: the rhythm genre's input is blocked.
  SetAnswer(Genre::kRhythm, 1, 1);
  SetAnswer(Genre::kCards, 11, 1);
  log = run_frames(2);
  EXPECT_NE(log.find(" blocked=1 "), std::string::npos) << log;
  // The run now begins with Rhythm's own start, because Rhythm says that it plays. Compare the
  // first run, where it was asked and left alone.
  EXPECT_EQ(log.find("Rhythm.1\nRhythm.10\n"), 0u) << "a run starts the rhythm game that plays";
  SetAnswer(Genre::kCards, 11, 0);

  // Nothing pauses under a genre's screen; once they are away, a rhythm
  // game that takes the menu button keeps the pause press.
  Game2DRawInput pause_key;
  pause_key.keys['P'] = 1;
  const auto run_with_pause = [&] {
    // The first poll only notes held keys and the second is empty, so the key in the third counts
    // as newly pressed. The driver is rewound for each run because it is kept from run to run.
    platform.last->frames = {{}, {}, {pause_key}, {}};
    platform.last->polls = 0;
    return host.Run(0);
  };
  SetAnswer(Genre::kRhythm, 8, 0);
  EXPECT_EQ(run_with_pause(), "cancel") << "the screens are shown";
  show_screens(0);
  // The same key press with the screens away: if Rhythm takes the menu button the host must not
  // pause, and the run ends with "cancel" as before; if it does not, the run ends with "pause".
  for (const int takes : {1, 0}) {
    SetAnswer(Genre::kRhythm, 8, takes);
    EXPECT_EQ(run_with_pause(), takes != 0 ? "cancel" : "pause");
  }
  SetAnswer(Genre::kRhythm, 1, 0);

  // Neither cards nor puzzle runs and no screen is shown, but cards asks
  // for the end.
  SetAnswer(Genre::kCards, 10, 0);
  // The wish of Cards alone must be enough to end both Cards and Puzzle. The journal is emptied
  // before the end, so the questions of the runs do not get mixed in.
  SetAnswer(Genre::kCards, 12, 1);
  TakeLog();
  host.End();
  log = TakeLog();
  EXPECT_NE(log.find("Puzzle.6\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Cards.6 draw=112\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Explore.11 draw=112\n"), std::string::npos) << "explore runs: it ends too";
  EXPECT_EQ(lines_of(log, "Idle.13 draw=112"), 0u) << "idle neither runs nor asks";
  EXPECT_NE(log.find("Physics2D.6\n"), std::string::npos);
  // InstallModeSteps has put steps into the shared host. They are replaced by empty ones for all
  // five kinds, and the local steps and platform are detached, so that later tests find the host
  // without them.
  for (Game2DModeKind kind = 0; kind < 5; ++kind) host.SetModeStep(kind, {});
  host.SetGenreSteps(nullptr);
  host.SetPlatform(nullptr);
  ResetGame2DLogForTest();
  SetGame2DLogSink(&CollectLine);
}

}  // namespace
}  // namespace torvex::testing
