// The 2D genre plug-in host: the Game2D log, the function-table checks, the
// loader against stand-in genre plug-ins and the host callback table.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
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
#include "runtime/plugins/game2d_log.h"
#include "runtime/plugins/genre_host_callbacks.h"
#include "runtime/plugins/genre_plugin_loader.h"
#include "runtime/plugins/plugin_info_check.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/plugins/plugin_unload.h"

namespace torvex::testing {
namespace {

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
  Game2DLog("");
  EXPECT_EQ(SinkLines().back(), "[Game2D] \n");
  EXPECT_EQ(debug.Text(), "");
  ResetGame2DLogForTest();
}

// A table of u32 size, u32 version and up to four entries.
struct FakeTable {
  std::uint32_t size;
  std::uint32_t version;
  const void* entries[4];
};

TEST(PluginFunctionTableCheck, RequiredAndFullForms) {
  static int marker = 0;
  const void* set = &marker;
  FakeTable table{40, 1, {set, set, set, set}};
  const std::uint32_t good[] = {8, 16};
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 24, 1, good, 2), "");
  for (std::uint32_t bad : {0u, 4u, 24u}) {
    const std::uint32_t offsets[] = {bad};
    EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 24, 1, offsets, 1), "関数の表の形が分かりません") << bad;
  }
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 24, 1, nullptr, 1), "関数の表の形が分かりません");
  EXPECT_EQ(CheckPluginFunctionTable(nullptr, 40, 24, 1, good, 2), "関数の表がありません");
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 7, 1), "関数の表の形が分かりません");
  EXPECT_EQ(CheckPluginFunctionTable(&table, 16, 24, 1, good, 2), "関数の表が小さすぎます");
  table.version = 2;
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 24, 1, good, 2), "関数の表の版が違います（2）");
  table.version = 1;
  table.size = 16;
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 24, 1, good, 2), "関数の表の大きさが合いません");
  table.size = 40;

  table.entries[1] = nullptr;  // entry 2
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 24, 1, good, 2), "関数の表に空の印があります");
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 24, 1), "関数の表に空の印があります");
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 16, 1), "") << "minimum 16 tests entry 1 only";
  table.entries[0] = nullptr;
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 16, 1), "関数の表に空の印があります");
  EXPECT_EQ(CheckPluginFunctionTable(&table, 40, 8, 1), "") << "minimum 8 tests no entry";
}

TEST(PluginInfoCheck, GenreLoaderWantsKindKas) {
  const TorvexPluginInfo vel = {56, 1, 0x01010000u, 0, "velthing", "vel", nullptr, nullptr, 0, 0};
  EXPECT_EQ(CheckPluginInfo(&vel, "velthing", "kas", kPluginEngineVersion), "種類が kas ではありません");
}

using CountersFn = void (*)(std::int32_t*, std::int32_t*, std::int32_t*, std::int64_t*);
struct PluginCounters {
  std::int32_t init = 0, shutdown = 0, shiftCalls = 0;
  std::int64_t lastShift = 0;
};

class GenrePluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPluginRegistryForTest();
    ResetGenrePluginStateForTest();
    ResetGame2DLogForTest();
    SinkLines().clear();
    SetGame2DLogSink(&CollectLine);
    SetPluginExeFolderForTest(m_game.path());
    SetRunMode("debug");
  }
  void TearDown() override {
    RunPluginUnloadHooks();
    ResetGenrePluginStateForTest();
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest("");
    ResetGame2DLogForTest();
    SetRunMode("release");
  }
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
  static int LinesContaining(const std::string& needle) {
    int n = 0;
    for (const std::string& line : SinkLines()) n += line.find(needle) != std::string::npos ? 1 : 0;
    return n;
  }
  ScratchDir m_game;
  ManualClock m_clock;
};

TEST_F(GenrePluginTest, MissingPluginIsTriedOnceASecondAndReportedOnce) {
  m_clock.SetUs(5'000'000);
  EXPECT_EQ(LoadGenrePlugin(), nullptr);
  PutGenrePlugin(TORVEX_GENRE_TEST_OK);
  m_clock.AdvanceMs(999);
  EXPECT_EQ(LoadGenrePlugin(), nullptr) << "no second attempt within 1000 ms";
  EXPECT_EQ(LoadGenrePlugin(), nullptr);
  EXPECT_EQ(LinesContaining("kasgenre2d.dll（2D のジャンルのプラグイン）を読めません"), 1);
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
  EXPECT_EQ(LinesContaining("関数の名前がエンジンの表と違います"), 1);
  EXPECT_EQ(LinesContaining("kasgenre2d.dll の Cards.* の関数の名前がエンジンの表と違います（DLL とエンジンの版をそろえてください）"),
            1);
}

TEST_F(GenrePluginTest, IdleClockShiftReachesTheBoundPlugin) {
  PutGenrePlugin(TORVEX_GENRE_TEST_OK);
  SetIdleClockShift(-3600);  // this call binds the plug-in
  PluginCounters c = Counters();
  EXPECT_EQ(c.shiftCalls, 2);
  EXPECT_EQ(c.lastShift, -3600);
  SetIdleClockShift(7200);
  c = Counters();
  EXPECT_EQ(c.shiftCalls, 3);
  EXPECT_EQ(c.lastShift, 7200);
}

TEST_F(GenrePluginTest, ShutdownRunsOnceAndUnbindsForGood) {
  PutGenrePlugin(TORVEX_GENRE_TEST_OK);
  ASSERT_NE(LoadGenrePlugin(), nullptr);
  RunPluginUnloadHooks();
  EXPECT_EQ(Counters().shutdown, 1);
  m_clock.AdvanceMs(5000);
  EXPECT_EQ(LoadGenrePlugin(), nullptr);
  EXPECT_EQ(GenreTable(Genre::kIdle), nullptr);
  ShutdownGenrePlugin();
  EXPECT_EQ(Counters().shutdown, 1);
}

TEST_F(GenrePluginTest, HostMessagesWaitForDebugModeSixteenAtMost) {
  SetRunMode("release");
  for (int i = 0; i < 20; ++i) PostGenreHostMessage("message " + std::to_string(i));
  EXPECT_EQ(GenrePluginState::Instance().pendingHostMessages.size(), 16u);
  EXPECT_EQ(LinesContaining("message"), 0);
  SetRunMode("debug");
  LoadGenrePlugin();
  std::vector<std::string> written;
  for (const std::string& line : SinkLines()) {
    if (line.find("message ") != std::string::npos) written.push_back(line);
  }
  ASSERT_EQ(written.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(written[i], "[Game2D] message " + std::to_string(i) + "\n");
}

// Host callback entries, called as the plug-in calls them.
template <typename Fn>
Fn HostEntry(int n) {
  return reinterpret_cast<Fn>(const_cast<void*>(GenreHostCallbackTable().entries[n]));
}

void AppendText(void* user, const char* text) { static_cast<std::string*>(user)->append(text); }

TEST(GenreHostCallbacksTest, TableAndNeutralAnswersWithoutAFreeWorld) {
  const GenreHostCallbacks& table = GenreHostCallbackTable();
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

  GenreObjectRecord record{};
  record.kind = 3;
  EXPECT_EQ(HostEntry<std::int32_t (*)(const char*, const GenreObjectRecord*)>(27)("box", &record), 0);

  std::vector<GenreTweenItem> items(65, GenreTweenItem{0, 1.0f, 0});
  using Tween = std::int32_t (*)(const char*, const GenreTweenItem*, std::uint32_t, double, std::uint32_t,
                                 const char*);
  EXPECT_EQ(HostEntry<Tween>(46)("box", items.data(), 65, 1.0, 0, ""), 0);
}

TEST(GenreHostCallbacksTest, BoardCellsWithCapacityAndVersionTokens) {
  auto& store = game2d::Game2DBoardStore::Instance();
  store.Clear();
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
  EXPECT_EQ(HostEntry<GetCells>(42)("grid", &width, &height, cells.data(), 5, &version), -1);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_NE(version, 0u);
  EXPECT_EQ(cells, std::vector<std::int32_t>(6, 0)) << "a short buffer is not written";
  EXPECT_EQ(HostEntry<GetCells>(42)("grid", nullptr, nullptr, cells.data(), 6, nullptr), 1);
  EXPECT_EQ(cells, std::vector<std::int32_t>(6, 7));

  const std::uint64_t stale = version;
  const std::vector<std::int32_t> first = {1, 2, 3, 4, 5, 6};
  std::uint64_t fresh = 0;
  EXPECT_EQ(HostEntry<SetCells>(43)("grid", stale, 3, 2, first.data(), 6, &fresh), 1);
  const std::vector<std::int32_t> second = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(HostEntry<SetCells>(43)("grid", stale, 3, 2, second.data(), 6, nullptr), -1);
  HostEntry<GetCells>(42)("grid", nullptr, nullptr, cells.data(), 6, nullptr);
  EXPECT_EQ(cells, first) << "a stale token leaves the board unchanged";
  EXPECT_EQ(HostEntry<SetCells>(43)("nope", fresh, 3, 2, second.data(), 6, nullptr), -3);
  EXPECT_EQ(HostEntry<SetCells>(43)("grid", fresh, 3, 2, second.data(), 5, nullptr), 0);
  store.SetBoardProtected("grid", true);
  EXPECT_EQ(HostEntry<SetCells>(43)("grid", fresh, 3, 2, second.data(), 6, nullptr), -2);
  store.Clear();
}

}  // namespace
}  // namespace torvex::testing
