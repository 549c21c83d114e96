// The action modes' content and the world requests: table rows as enemy
// and object types, spawn schedules played in order, movement programs
// with their problems, maps and their clear colour, and the host's side of
// sounds, effect sprites and game-state requests.
#include <gtest/gtest.h>

#include "tests/game2d/call_by_full_name.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game2d/config_access_fake.h"
#include "game2d/picture_platform_stub.h"
#include "runtime/bind/subsystem_module.h"
#include "runtime/game2d/data_file_caps.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_se_gate.h"
#include "runtime/game2d/host/game2d_table_rows.h"
#include "runtime/game2d/worlds/event_actions.h"
#include "runtime/game2d/input/frame_driver.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/game2d/sprites/sprite_drawing.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/tables/data_table.h"
#include "runtime/game2d/worlds/mode_worlds.h"
#include "runtime/game2d/sprites/sprite_sheet.h"
#include "runtime/game2d/worlds/world_request.h"
#include "runtime/genres/genre_host_set.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "tests/game2d/game2d_test_sources.h"
#include "tests/game2d/heap_in_use.h"

namespace torvex {
namespace {

std::vector<std::string>& ContentLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

DataTable MakeTable(const std::string& text) {
  DataTable table;
  std::string error;
  EXPECT_TRUE(table.Parse("t", text, &error)) << error;
  return table;
}

// ---- table rows ----

TEST(Game2DTableRows, DropRatesAbove1ArePercentagesAndStayIn0To1) {
  const std::pair<float, float> cases[] = {{1, 1},          {2, 0.02f},      {50, 0.5f},
                                           {-3, 0},         {0.25f, 0.25f}, {1.5f, 0.015f},
                                           {std::nanf(""), 0}};
  for (const auto& [written, want] : cases) EXPECT_FLOAT_EQ(NormaliseDropRate(written), want) << written;
}

TEST(Game2DTableRows, ShmupKindWordsAreWholeWordsInAnyCase) {
  struct Case {
    const char* word;
    std::int32_t kind;
  };
  const Case cases[] = {
      {"Trigger", 3}, {"TRIGGER", 3}, {" Trigger", 1}, {"item", 2}, {"Npc", 4},
      {"prop", 5},    {"enemy", 1},   {"boss", 1},     {"", 1},
  };
  for (const Case& c : cases) {
    ActionWorld2D::ActorType type;
    ApplyShmupKindWord(c.word, type);
    EXPECT_EQ(type.kind, c.kind) << '"' << c.word << '"';
    EXPECT_EQ(type.layer, 2) << "the layer follows the kind at spawn";
  }
}

TEST(Game2DTableRows, ShmupRowTakesItsColumnsAndDefaults) {
  const DataTable table = MakeTable(
      "id,kind,sprite,radius,hp,score,drop_rate,return,boss,move\n"
      "bat,item,bat_fly,5.5,3,200,25,1,0,zigzag\n"
      "owl,,,x,y,,,,7,\n");
  const SpriteLookup2D lookup = [](const std::string& ref) { return ref == "bat_fly" ? 77 : 0; };
  const ActionWorld2D::ActorType bat = ShmupTypeFromRow(TableRowReader(table, 0), "bat", lookup);
  EXPECT_EQ(bat.kind, 2);
  EXPECT_EQ(bat.sprite, 77);
  EXPECT_FLOAT_EQ(bat.radius, 5.5f);
  EXPECT_EQ(bat.hp, 3);
  EXPECT_EQ(bat.score, 200);
  EXPECT_FLOAT_EQ(bat.dropChance, 0.25f);
  EXPECT_TRUE(bat.returns);
  EXPECT_FALSE(bat.boss);
  EXPECT_EQ(bat.move, "zigzag");
  // Unreadable cells take their defaults; an empty kind cell is an enemy.
  const ActionWorld2D::ActorType owl = ShmupTypeFromRow(TableRowReader(table, 1), "owl", lookup);
  EXPECT_EQ(owl.kind, 1);
  EXPECT_EQ(owl.sprite, 0);
  EXPECT_FLOAT_EQ(owl.radius, 12);
  EXPECT_EQ(owl.hp, 1);
  EXPECT_TRUE(owl.boss);
}

TEST(Game2DTableRows, PlatformRowSizeBehaviourGravityAndIdleSprite) {
  const DataTable table = MakeTable(
      "id,radius,w,behavior,gravity,anims,kind\n"
      "a,10,,,,,item\n"
      "b,10,8,walk + FLY,,,\n"
      "c,,,walk+swim,,,npc\n"
      "d,,,fly,1,idle=slime_idle;run=slime_run;wave=x;jump,\n");
  const SpriteLookup2D lookup = [](const std::string& ref) {
    return ref == "slime_idle" ? 11 : ref == "slime_run" ? 12 : 0;
  };
  std::vector<std::string> notes;
  const auto note = [&notes](const std::string& line) { notes.push_back(line); };
  const PlatformObjectDef a = PlatformTypeFromRow(TableRowReader(table, 0), "a", lookup, note);
  EXPECT_EQ(a.kind, 2);
  EXPECT_FLOAT_EQ(a.width, 20);
  EXPECT_FLOAT_EQ(a.height, 20);
  EXPECT_TRUE(a.gravity);
  const PlatformObjectDef b = PlatformTypeFromRow(TableRowReader(table, 1), "b", lookup, note);
  EXPECT_FLOAT_EQ(b.width, 8);
  EXPECT_FLOAT_EQ(b.height, 20);
  EXPECT_EQ(b.behavior, 9u);
  EXPECT_FALSE(b.gravity) << "a flyer falls only when its row says so";
  EXPECT_TRUE(notes.empty());
  const PlatformObjectDef c = PlatformTypeFromRow(TableRowReader(table, 2), "c", lookup, note);
  EXPECT_EQ(c.kind, 3);
  EXPECT_EQ(c.behavior, 0u);
  EXPECT_FLOAT_EQ(c.width, 16);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "c: 知らない振る舞い walk+swim");
  notes.clear();
  const PlatformObjectDef d = PlatformTypeFromRow(TableRowReader(table, 3), "d", lookup, note);
  EXPECT_TRUE(d.gravity);
  EXPECT_EQ(d.sprite, 11) << "the idle animation stands in for a missing sprite";
  EXPECT_EQ(d.anims[kAnimRun], 12);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "d の anims: 読めない所 wave=x, jump");
}

TEST(Game2DTableRows, TimelineRowsKindsCountsAndDefaults) {
  const std::pair<const char*, WaveKind2D> kinds[] = {
      {" End ", WaveKind2D::End}, {"END", WaveKind2D::End},     {"\tevent\r\n", WaveKind2D::Event},
      {"stop", WaveKind2D::Spawn}, {"", WaveKind2D::Spawn},     {"ending", WaveKind2D::Spawn},
  };
  for (const auto& [word, want] : kinds) EXPECT_EQ(TimelineKindOf(word), want) << '"' << word << '"';

  const DataTable table =
      MakeTable("time,type,count,x,interval\n1.5,bat,0,40,0.25\n2,owl,-5,x,\n3,,7,,\n4,,2147483647,,\n");
  // A huge count is kept for the timetable, which cuts it to its cap.
  const std::int32_t want_counts[] = {1, 1, 7, 2147483647};
  for (int row = 0; row < 4; ++row) EXPECT_EQ(TimelineEntryFromRow(TableRowReader(table, row)).count, want_counts[row]);
  const TimelineEntry first = TimelineEntryFromRow(TableRowReader(table, 0));
  EXPECT_EQ(first.kind, WaveKind2D::Spawn) << "no kind column: every row spawns";
  EXPECT_FLOAT_EQ(first.time, 1.5f);
  EXPECT_FLOAT_EQ(first.x, 40);
  EXPECT_FLOAT_EQ(first.interval, 0.25f);
  EXPECT_EQ(TimelineEntryFromRow(TableRowReader(table, 1)).x, 0) << "an unreadable number is 0";

  // A time that does not read as a finite number is 0 too, and said to be.
  const DataTable times = MakeTable("time,type\n2.5,a\n,b\nsoon,c\n1e400,d\n-1,e\n");
  const std::pair<float, bool> want_times[] = {{2.5f, false}, {0, false}, {0, true}, {0, true}, {-1, false}};
  for (int row = 0; row < 5; ++row) {
    bool unread = false;
    EXPECT_EQ(TimelineEntryFromRow(TableRowReader(times, row), &unread).time, want_times[row].first) << row;
    EXPECT_EQ(unread, want_times[row].second) << row;
  }
  bool unread = false;
  EXPECT_EQ(TimelineEntryFromRow(TableRowReader(MakeTable("type\nbat\n"), 0), &unread).time, 0);
  EXPECT_FALSE(unread) << "no time column";
}

TEST(Game2DWorldRequestRules, SoundSpecsAndDistanceFade) {
  struct Case {
    const char* spec;
    const char* name;
    float volume, pan;
    bool volume_given, pan_given;
  };
  const Case cases[] = {
      {"hit", "hit", 1, 0, false, false},
      {"hit\t0.3\t-1", "hit", 0.3f, -1, true, true},
      {"hit\t0.3", "hit", 0.3f, 0, true, false},
      {"hit\tloud\t0.5", "hit", 1, 0.5f, false, true},
      {"a b\t\t", "a b", 1, 0, false, false},
  };
  for (const Case& c : cases) {
    std::string name;
    float volume = 0, pan = 0;
    bool volume_given = false, pan_given = false;
    SplitSoundArgs(c.spec, name, volume, pan, volume_given, pan_given);
    EXPECT_EQ(name, c.name) << c.spec;
    EXPECT_FLOAT_EQ(volume, c.volume) << c.spec;
    EXPECT_FLOAT_EQ(pan, c.pan) << c.spec;
    EXPECT_EQ(volume_given, c.volume_given) << c.spec;
    EXPECT_EQ(pan_given, c.pan_given) << c.spec;
  }
  EXPECT_FLOAT_EQ(DistanceFade(100, 50, 1000, 0, 0, 0), 1) << "far <= near: no fade";
  EXPECT_FLOAT_EQ(DistanceFade(0, 300, 150, 0, 0, 0), 0.5f);
  EXPECT_FLOAT_EQ(DistanceFade(100, 300, 60, 80, 0, 0), 1) << "within near";
  EXPECT_FLOAT_EQ(DistanceFade(100, 300, 300, 0, 0, 0), 0);
}

// ---- the host ----

class RecordingSePlayer final : public game2d::IGame2DSePlayer {
 public:
  struct Played {
    std::string name;
    float volume, pan;
  };
  std::vector<Played> played;
  /// Names the game has no sound for; the rest are found.
  std::vector<std::string> absent;
  std::vector<std::string> defined;
  bool Define(const std::string& name, const std::string&) override {
    defined.push_back(name);
    return true;
  }
  bool Finds(const std::string& name, std::string* place) override {
    *place = "se/" + name + ".wav";
    return std::find(defined.begin(), defined.end(), name) != defined.end() ||
           std::find(absent.begin(), absent.end(), name) == absent.end();
  }
  bool Play(const std::string& name, float volume, float pan) override { return PlayVoice(name, volume, pan) >= 0; }
  void UnloadAll() override {}
  std::int32_t PlayVoice(const std::string& name, float volume, float pan) override {
    played.push_back({name, volume, pan});
    return 0;
  }
  void StopVoice(std::int32_t) override {}
  float Length(const std::string&) override { return -1; }
};

// Frames 1/60 s apart, each with no input.
class ContentDriver final : public testing::ClockedFrameDriver {
 public:
  ContentDriver() : ClockedFrameDriver(5.0) {}
  bool PollInput(Game2DRawInput& input) override {
    now += 1.0 / 60.0;
    input = Game2DRawInput{};
    return true;
  }
};

class ContentPlatform final : public testing::PicturePlatformStub {
 public:
  RecordingSePlayer se;
  game2d::IGame2DSePlayer* SePlayer() override { return &se; }
  std::unique_ptr<IGame2DFrameDriver> CreateFrameDriver() override { return std::make_unique<ContentDriver>(); }
};

class Game2DContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGame2DLogSink([](const char* line) { ContentLogLines().emplace_back(line); });
    host().SetPlatform(&m_platform);
    host().SetTextSource(&m_texts);
    host().End();
    ContentLogLines().clear();
  }
  void TearDown() override {
    host().End();
    host().SeGate().SetDefaultRule(Game2DSeGateRule{});
    host().SetTextSource(nullptr);
    host().SetPlatform(nullptr);
    ResetGame2DLogForTest();
  }
  static Game2DHost& host() { return Game2DHost::Instance(); }
  static std::vector<std::string>& lines() { return ContentLogLines(); }
  static std::int32_t Call(const std::string& method, const std::vector<std::string>& args) {
    std::vector<Game2DScriptBinding::Value> values;
    for (const std::string& arg : args) values.push_back(Game2DScriptBinding::Value::Text(arg));
    Game2DScriptBinding::Value out;
    EXPECT_TRUE(CallByFullName(method, values, out)) << method;
    return static_cast<std::int32_t>(out.number);
  }
  // Every row of the schedule that falls due within `seconds`, in steps of
  // 1/60 s, as "type@time" ("end@time" for the end row).
  static std::vector<std::string> PlaySchedule(float seconds) {
    std::vector<std::string> played;
    std::vector<TimelineEntry> due;
    for (int step = 0; step < static_cast<int>(seconds * 60); ++step) {
      due.clear();
      host().ShmupWorld().timetable.Advance(1.0f / 60.0f, due);
      for (const TimelineEntry& e : due) {
        std::string time = std::to_string(e.time);
        time.erase(time.find_last_not_of('0') + 1);
        played.push_back((e.kind == WaveKind2D::End ? "end" : e.type) + "@" + time);
      }
    }
    return played;
  }
  ContentPlatform m_platform;
  testing::MapTextSource m_texts;
};

TEST_F(Game2DContentTest, EnemyTablesDefineTypesInTheModesWorld) {
  // No "id" column: the first column names the types; a blank name is
  // skipped; a second row of a name replaces the first and both count.
  m_texts.texts["table/content_foes.csv"] = "name,hp,kind\nbat,2,\n,9,\nbat,5,trigger\nowl,1,prop\n";
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  lines().clear();
  EXPECT_EQ(Call("Game2D.defineEnemiesFromTable", {"content_foes.csv"}), 3);
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] 敵の表 content_foes.csv: 4 行 → 型 3\n"});
  const ActionWorld2D::ActorType* bat =
      host().ShmupWorld().ActorTypeAt(host().ShmupWorld().FindActorType("bat"));
  ASSERT_NE(bat, nullptr) << "free mode defines shoot-'em-up types";
  EXPECT_EQ(bat->hp, 5);
  EXPECT_EQ(bat->kind, 3);
  EXPECT_EQ(host().ShmupWorld().actorTypes.size(), 2u);

  // The platform mode defines object types, and logs a row's problem.
  m_texts.texts["table/content_things.csv"] = "id,behavior\nslime,walk+swim\n";
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
  lines().clear();
  std::string error;
  EXPECT_EQ(host().DefineEnemiesFromTable("content_things.csv", &error), 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "[Game2D] 敵の表 content_things.csv の slime: 知らない振る舞い walk+swim\n",
                         "[Game2D] 物の表 content_things.csv（アクション）: 1 行 → 型 1\n"}));
  EXPECT_GE(host().PlatformHost().world.FindObjectType("slime"), 0);

  // A table that cannot be had fails; the script call answers 0 and logs why.
  EXPECT_EQ(host().DefineEnemiesFromTable("content_none.csv", &error), -1);
  EXPECT_EQ(error, "cannot read table/content_none.csv");
  EXPECT_EQ(host().DefineEnemiesFromTable("../x", &error), -1);
  EXPECT_EQ(error, "bad table name: ../x");
  lines().clear();
  EXPECT_EQ(Call("Game2D.defineEnemiesFromTable", {"content_none.csv"}), 0);
  EXPECT_EQ(lines(), std::vector<std::string>{
                         "[Game2D] Game2D.defineEnemiesFromTable: cannot read table/content_none.csv\n"});
}

// Columns no row asks for (a misspelt "hpp") are noted in one line for
// their table, with their count and first five names however wide the
// table is, once however often it is read; the misspelt field keeps its
// default. Each mode has its own columns (the platform mode reads "w", the
// shoot-'em-up mode does not), and a schedule's first column is one of its
// values.
TEST_F(Game2DContentTest, ColumnsNoRowAsksForAreNotedInOneLineATable) {
  std::string wide = "id,hpp";
  for (int i = 1; i < 10000; ++i) wide += ",c" + std::to_string(i);
  m_texts.texts["table/content_wide.csv"] = wide + "\nbat,5\n";
  m_texts.texts["table/content_sized.csv"] = "name,w,hp\nbox,8,2\n";
  m_texts.texts["table/content_times.csv"] = "tiem,type\n0.5,bat\n";
  const std::string check = "（列の名前の綴りを確かめてください）\n";
  ASSERT_TRUE(host().Begin(320, 180, 60));
  lines().clear();
  for (int load = 0; load < 2; ++load) EXPECT_EQ(Call("Game2D.defineEnemiesFromTable", {"content_wide.csv"}), 1);
  EXPECT_EQ(Call("Game2D.defineEnemiesFromTable", {"content_sized.csv"}), 1);
  EXPECT_EQ(Call("Game2D.loadTimeline", {"content_times.csv"}), 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "[Game2D] 表の注意: content_wide.csv 1 行目: 読むところのない列が 10000 列あります: \"hpp\", "
                         "\"c1\", \"c2\", \"c3\", \"c4\" ほか 9995 列" + check,
                         "[Game2D] 敵の表 content_wide.csv: 1 行 → 型 1\n", "[Game2D] 敵の表 content_wide.csv: 1 行 → 型 1\n",
                         "[Game2D] 表の注意: content_sized.csv 1 行目: 読むところのない列が 1 列あります: \"w\"" + check,
                         "[Game2D] 敵の表 content_sized.csv: 1 行 → 型 1\n",
                         "[Game2D] 表の注意: content_times.csv 1 行目: 読むところのない列が 1 列あります: \"tiem\"" + check,
                         "[Game2D] 時刻表 content_times.csv: 1 行\n"}));
  const ActionWorld2D::ActorType* bat = host().ShmupWorld().ActorTypeAt(host().ShmupWorld().FindActorType("bat"));
  ASSERT_NE(bat, nullptr);
  EXPECT_EQ(bat->hp, 1) << "hpp is not hp";

  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
  lines().clear();
  EXPECT_EQ(Call("Game2D.defineEnemiesFromTable", {"content_sized.csv"}), 1);
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] 物の表 content_sized.csv（アクション）: 1 行 → 型 1\n"});
}

TEST_F(Game2DContentTest, BadCellsTakeTheirDefaultsAndEveryNamedRowMakesAType) {
  m_texts.texts["table/content_badcells.csv"] =
      "id,kind,radius,hp,score,drop_rate\n"
      "a,enemy,abc,1,10,0\n"
      "b,enemy,8,-5,10,0\n"
      "c,enemy,8,1,1e400,0\n"
      "d,dragon,8,1,10,500\n";
  for (const std::int32_t mode : {kGame2DShmup, kGame2DPlatform}) {
    ASSERT_TRUE(host().BeginMode(320, 180, 60, mode));
    lines().clear();
    std::string error;
    EXPECT_EQ(host().DefineEnemiesFromTable("content_badcells.csv", &error), 4) << mode;
    ASSERT_FALSE(lines().empty());
    EXPECT_TRUE(lines().back().ends_with(": 4 行 → 型 4\n")) << lines().back();
  }
  // The platform world's types, as the last mode left them.
  const PlatformWorld2D& world = host().PlatformHost().world;
  const PlatformObjectDef* a = world.TypeAt(world.FindObjectType("a"));
  const PlatformObjectDef* b = world.TypeAt(world.FindObjectType("b"));
  const PlatformObjectDef* c = world.TypeAt(world.FindObjectType("c"));
  const PlatformObjectDef* d = world.TypeAt(world.FindObjectType("d"));
  ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr && d != nullptr);
  EXPECT_EQ(a->width, 16) << "an unreadable radius keeps the default box";
  EXPECT_EQ(b->hp, -5) << "a negative number is a number";
  EXPECT_EQ(c->score, 0) << "beyond 32 bits: the default";
  EXPECT_EQ(d->kind, 1) << "an unknown kind stays an enemy";
  EXPECT_EQ(d->dropRate, 1.0f) << "500 is 5.0 as a percentage, at most always";
}

TEST_F(Game2DContentTest, SchedulesPlayInTimeOrderUntilTheirEndAndSurviveAMissingTable) {
  m_texts.texts["table/content_stage.csv"] =
      "time,kind,type,count\n"
      "0.5,spawn,late,\n"
      "0.25,,first,0\n"
      "0.5,stop,tie,-5\n"
      "0.75, End ,,\n"
      "1,spawn,never,\n";
  ASSERT_TRUE(host().Begin(320, 180, 60));
  for (const char* type : {"late", "first", "tie", "never"}) {
    host().ShmupWorld().DefineEnemy(ActionWorld2D::ActorType{type});
  }
  lines().clear();
  EXPECT_EQ(Call("Game2D.loadTimeline", {"content_stage.csv"}), 5);
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] 時刻表 content_stage.csv: 5 行\n"});
  EXPECT_EQ(PlaySchedule(1.5f), (std::vector<std::string>{"first@0.25", "late@0.5", "tie@0.5", "end@0.75"}));
  EXPECT_TRUE(host().ShmupWorld().timetable.Stopped());

  // A missing table keeps the schedule there is; so does a switch request
  // that names one, which is logged.
  ASSERT_TRUE(host().Begin(320, 180, 60));
  std::string error;
  ASSERT_EQ(host().LoadTimeline("content_stage.csv", &error), 5);
  EXPECT_EQ(host().LoadTimeline("content_gone.csv", &error), -1);
  EXPECT_EQ(error, "cannot read table/content_gone.csv");
  lines().clear();
  EXPECT_EQ(Call("Game2D.loadTimeline", {"content_gone.csv"}), 0);
  WorldRequest2D request;
  request.type = kWorldRequestSchedule;
  request.name = "content_gone.csv";
  host().RunWorldRequest(request);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "[Game2D] Game2D.loadTimeline: cannot read table/content_gone.csv\n",
                         "[Game2D] 時刻表を切り替えられません: content_gone.csv cannot read table/content_gone.csv\n"}));
  EXPECT_EQ(host().ShmupWorld().timetable.EntryCount(), 5u);
  EXPECT_EQ(PlaySchedule(0.3f), std::vector<std::string>{"first@0.25"});

  // An empty table empties the schedule; the switch request loads one.
  m_texts.texts["table/content_empty.csv"] = "time,type\n";
  request.name = "content_empty.csv";
  host().RunWorldRequest(request);
  EXPECT_EQ(host().ShmupWorld().timetable.EntryCount(), 0u);
  EXPECT_EQ(lines().back(), "[Game2D] 時刻表 content_empty.csv: 0 行\n");

  // The platform mode has no schedule: the call says so once.
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
  lines().clear();
  EXPECT_EQ(Call("Game2D.loadTimeline", {"content_stage.csv"}), 0);
  EXPECT_EQ(Call("Game2D.loadTimeline", {"content_stage.csv"}), 0);
  EXPECT_EQ(lines().size(), 1u);
  EXPECT_EQ(host().ShmupWorld().timetable.EntryCount(), 0u);
}

// A time that does not read as a number is 0: its row still comes, first.
TEST_F(Game2DContentTest, UnknownTypesAndTimesNotNumbersAreSaidOnceAndTheStageGoesOn) {
  m_texts.texts["table/content_bad.csv"] = "time,type\n0.1,bat\nsoon,bat\n0.2,ghost\n0.3,bat\n";
  ASSERT_TRUE(host().Begin(320, 180, 60));
  host().ShmupWorld().DefineEnemy(ActionWorld2D::ActorType{"bat"});
  lines().clear();
  for (int load = 0; load < 2; ++load) EXPECT_EQ(Call("Game2D.loadTimeline", {"content_bad.csv"}), 4);
  EXPECT_EQ(Call("Game2D.spawn", {"ghost"}), 0);
  EXPECT_EQ(Call("Game2D.spawn", {"ghost"}), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "[Game2D] 時刻表 content_bad.csv の 2 行: 時刻が数ではないので 0 として読みました\n",
                         "[Game2D] 時刻表 content_bad.csv の 3 行: 知らない型です（出てきません）: ghost\n",
                         "[Game2D] 時刻表 content_bad.csv: 4 行\n", "[Game2D] 時刻表 content_bad.csv: 4 行\n",
                         "[Game2D] Game2D.spawn: 知らない型です（出てきません）: ghost\n"}));
  EXPECT_EQ(PlaySchedule(0.5f), (std::vector<std::string>{"bat@0.", "bat@0.1", "ghost@0.2", "bat@0.3"}));
  for (int step = 0; step < 30; ++step) host().ShmupWorld().Step({}, 1.0f / 60);
  EXPECT_EQ(host().ShmupWorld().CountActors(kActionEnemy), 0) << "the schedule was played by PlaySchedule";

  // In a game the world plays: the row of the unreadable time sends its bat
  // in on the first step, the row at 0.1 s its own some steps later.
  ASSERT_TRUE(host().Begin(320, 180, 60));
  host().ShmupWorld().DefineEnemy(ActionWorld2D::ActorType{"bat"});
  ASSERT_EQ(Call("Game2D.loadTimeline", {"content_bad.csv"}), 4);
  host().StepShmupMode(1, false);
  EXPECT_EQ(host().ShmupWorld().CountActors(kActionEnemy), 1);
  host().StepShmupMode(3, false);
  EXPECT_EQ(host().ShmupWorld().CountActors(kActionEnemy), 1);
  host().StepShmupMode(6, false);
  EXPECT_EQ(host().ShmupWorld().CountActors(kActionEnemy), 2);
}

// A table file past the cap is refused unread, whichever call asks for it:
// the call's line says so, nothing of the file is kept, and the schedule
// loaded before stays. A file of the cap itself loads.
TEST_F(Game2DContentTest, ATableFilePastTheCapIsRefusedUnread) {
  const std::string rows = "time,type\n0.25,bat\n#";
  const std::string at_cap = rows + std::string(kMaxTableFileBytes - rows.size() - 1, 'x') + "\n";
  ASSERT_EQ(at_cap.size(), kMaxTableFileBytes);
  m_texts.texts["table/content_at_cap.csv"] = at_cap;
  m_texts.texts["table/content_past_cap.csv"] = at_cap + "\n";
  ASSERT_TRUE(host().Begin(320, 180, 60));
  host().ShmupWorld().DefineEnemy(ActionWorld2D::ActorType{"bat"});
  EXPECT_EQ(Call("Game2D.loadTimeline", {"content_at_cap.csv"}), 1);
  lines().clear();
  EXPECT_EQ(Call("Game2D.loadTimeline", {"content_past_cap.csv"}), 0);
  EXPECT_EQ(Call("Game2D.defineEnemiesFromTable", {"content_past_cap.csv"}), 0);
  const std::string refused = "表が大きすぎるので読みません（16777216 バイトまで）: table/content_past_cap.csv\n";
  EXPECT_EQ(lines(), (std::vector<std::string>{"[Game2D] Game2D.loadTimeline: " + refused,
                                               "[Game2D] Game2D.defineEnemiesFromTable: " + refused}));
  EXPECT_EQ(host().Tables().Find("content_past_cap.csv"), nullptr);
  EXPECT_EQ(host().ShmupWorld().timetable.EntryCount(), 1u);
  EXPECT_EQ(PlaySchedule(0.3f), std::vector<std::string>{"bat@0.25"});
}

// A table that becomes a world's records (the schedule's rows, the types)
// may hold kMaxRecordTableRows rows: past them the call is refused with its
// line, and the schedule loaded before stays.
TEST_F(Game2DContentTest, ATablePastTheRecordRowsIsRefusedWithItsLine) {
  std::string rows;
  for (int i = 0; i <= kMaxRecordTableRows; ++i) rows += "9\n";
  m_texts.texts["table/content_rows_past_cap.csv"] = "time\n" + rows;
  m_texts.texts["table/content_kept.csv"] = "time,type\n0.25,bat\n";
  ASSERT_TRUE(host().Begin(320, 180, 60));
  host().ShmupWorld().DefineEnemy(ActionWorld2D::ActorType{"bat"});
  EXPECT_EQ(Call("Game2D.loadTimeline", {"content_kept.csv"}), 1);
  lines().clear();
  EXPECT_EQ(Call("Game2D.loadTimeline", {"content_rows_past_cap.csv"}), 0);
  EXPECT_EQ(Call("Game2D.defineEnemiesFromTable", {"content_rows_past_cap.csv"}), 0);
  const std::string refused =
      "表の行が多すぎるので使いません（1048577 行、1048576 行まで）: table/content_rows_past_cap.csv\n";
  EXPECT_EQ(lines(), (std::vector<std::string>{"[Game2D] Game2D.loadTimeline: " + refused,
                                               "[Game2D] Game2D.defineEnemiesFromTable: " + refused}));
  EXPECT_EQ(PlaySchedule(0.3f), std::vector<std::string>{"bat@0.25"});
}

// The tables a 2D game read are dropped when it ends: the next call that
// asks for one reads its file again, and finds it as it is now.
TEST_F(Game2DContentTest, TheTablesAGameReadAreDroppedAtItsEnd) {
  m_texts.texts["table/content_kept.csv"] = "time,type\n0.25,bat\n";
  ASSERT_TRUE(host().Begin(320, 180, 60));
  EXPECT_EQ(Call("Game2D.loadTimeline", {"content_kept.csv"}), 1);
  ASSERT_NE(host().Tables().Find("content_kept.csv"), nullptr);
  host().End();
  EXPECT_EQ(host().Tables().Find("content_kept.csv"), nullptr);
  m_texts.texts["table/content_kept.csv"] = "time,type\n0.25,bat\n0.5,bat\n";
  m_texts.reads.clear();
  EXPECT_EQ(Call("Table.rowCount", {"content_kept.csv"}), 2);
  EXPECT_EQ(m_texts.reads, std::vector<std::string>{"table/content_kept.csv"});
#ifdef TORVEX_HEAP_COUNTED
  // Nor does the schedule of a run keep its memory after the run's end.
  std::string rows = "time,kind\n";
  for (int i = 0; i < 100000; ++i) rows += "9,end\n";
  m_texts.texts["table/content_long.csv"] = rows;
  host().End();
  const std::size_t before = testing::HeapInUse();
  ASSERT_TRUE(host().Begin(320, 180, 60));
  EXPECT_EQ(Call("Game2D.loadTimeline", {"content_long.csv"}), 100000);
  host().End();
  EXPECT_LT(testing::HeapInUse(), before + (1u << 20)) << "the table and the schedule's 100000 rows went";
#endif
}

// The RPG and tactics databases read their tables through the same cap: a
// table file past it is refused unread, and the database tells that
// refusal as the reason it could not read the table (not as a table that
// is not there). The same tables within the cap are read.
TEST_F(Game2DContentTest, ADatabaseTablePastTheCapIsRefusedUnread) {
  GenreHostSet genres;
  host().AttachGenreHosts(&genres.rpg, &genres.tactics);
  const std::string past_cap = "#" + std::string(kMaxTableFileBytes, 'x') + "\n";
  struct Case {
    Game2DModeKind mode;
    const char* path;
    const char* within;
  };
  const Case cases[] = {
      {kGame2DRpg, "table/capdb_item", "id,name\nherb,薬草\n"},
      {kGame2DTactics, "table/captac_movetype", "id,name\nfoot,歩き\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(host().BeginMode(320, 180, 60, c.mode));
    m_texts.texts[c.path] = past_cap;
    lines().clear();
    m_texts.reads.clear();
    const auto load = [&] {
      return c.mode == kGame2DRpg ? genres.rpg.LoadDatabase("capdb") : genres.tactics.LoadDatabase("captac");
    };
    EXPECT_GT(load(), 0);
    const std::string stem = std::string(c.path).substr(6);
    const std::string refused = "[Game2D] 表の間違い: " + stem + ".txt: 表が大きすぎるので読みません（16777216 バイトまで）: " +
                                c.path + "\n";
    EXPECT_EQ(std::count(lines().begin(), lines().end(), refused), 1) << ::testing::PrintToString(lines());
    for (const std::string& line : lines()) EXPECT_EQ(line.find(stem + " が無い"), std::string::npos) << line;
    EXPECT_NE(std::find(m_texts.reads.begin(), m_texts.reads.end(), c.path), m_texts.reads.end());
    m_texts.texts[c.path] = c.within;
    lines().clear();
    load();
    for (const std::string& line : lines()) {
      EXPECT_EQ(line.find("大きすぎる"), std::string::npos) << line;
      EXPECT_EQ(line.find(stem + " が無い"), std::string::npos) << line;
    }
    if (c.mode == kGame2DRpg) EXPECT_EQ(genres.rpg.database.items.size(), 1u);
    host().End();
  }
  host().AttachGenreHosts(nullptr, nullptr);
}

// A row of two thousand million copies at once makes its 256; rows past the
// world's actor cap are refused with one line a row, and a script that
// spawns past it gets one line for its call site, however often it calls.
TEST_F(Game2DContentTest, ActorCapsRefuseWhatPassesThemWithOneLineARowOrCallSite) {
  std::string table = "time,kind,type,x,y,count,interval\n0.5,spawn,pop,0,0,2000000000,0\n";
  for (int row = 0; row < 9; ++row) table += "1,spawn,pop,0,0,256,0\n";
  m_texts.texts["table/content_flood.csv"] = table;
  ASSERT_TRUE(host().Begin(320, 180, 60));
  ActionWorld2D& world = host().ShmupWorld();
  world.DefineEnemy(ActionWorld2D::ActorType{"pop"});
  lines().clear();
  EXPECT_EQ(Call("Game2D.loadTimeline", {"content_flood.csv"}), 10);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "[Game2D] 時刻表 content_flood.csv の 1 行: 数 2000000000 は 1 行の上限を超えるので 256 だけ出します\n",
                         "[Game2D] 時刻表 content_flood.csv: 10 行\n"}));
  lines().clear();
  host().StepShmupMode(40, false);
  EXPECT_EQ(world.CountActors(kActionEnemy), 256);
  host().StepShmupMode(40, false);
  EXPECT_EQ(world.actors.size(), ActionWorld2D::kMaxActors) << "256 + 9 x 256 copies, held to the cap";
  const std::string full = "出ている物が上限の 2048 に達したので、出せない分は出しません\n";
  EXPECT_EQ(lines(), (std::vector<std::string>{"[Game2D] 時刻表 content_flood.csv の 9 行: " + full,
                                               "[Game2D] 時刻表 content_flood.csv の 10 行: " + full}));
  lines().clear();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Call("Game2D.spawn", {"pop"}), 0);
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] Game2D.spawn: 出ている物が上限の 2048 に達したので出しません\n"});

  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
  PlatformObjectDef slime;
  slime.name = "slime";
  host().PlatformHost().world.DefineObjectType(slime);
  lines().clear();
  std::int32_t made = 0;
  for (int i = 0; i < 5000; ++i) made += Call("Game2D.spawn", {"slime"}) > 0 ? 1 : 0;
  EXPECT_EQ(made, static_cast<std::int32_t>(PlatformWorld2D::kMaxActors));
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] Game2D.spawn: 出ている物が上限の 1024 に達したので出しません\n"});
}

TEST_F(Game2DContentTest, MovementTextsInstallWhatTheyReadAndListTheirProblems) {
  m_texts.texts["moves/wave"] = "[move dive]\nmoveby 0 40 1\nfly away\n[move back]\nwait 1\nmoveto 1\n";
  ASSERT_TRUE(host().Begin(320, 180, 60));
  lines().clear();
  std::string error;
  EXPECT_EQ(host().LoadMoves("moves/wave", &error), 2);
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[0].rfind("[Game2D] 動きの手順 moves/wave 3 行: ", 0), 0u) << lines()[0];
  EXPECT_EQ(lines()[1].rfind("[Game2D] 動きの手順 moves/wave 6 行: ", 0), 0u) << lines()[1];
  ASSERT_EQ(error.find('\n'), error.rfind('\n')) << error;
  EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
  EXPECT_NE(error.find("\nline 6: "), std::string::npos) << error;
  EXPECT_EQ(host().ShmupWorld().programs.size(), 2u) << "the readable programs are installed";

  // The script call answers the count and still logs the problems.
  lines().clear();
  EXPECT_EQ(Call("Game2D.loadMoves", {"moves/wave"}), 2);
  EXPECT_EQ(lines().back().rfind("[Game2D] Game2D.loadMoves: line 3: ", 0), 0u) << lines().back();
  EXPECT_EQ(host().LoadMoves("moves/none", &error), -1);
  EXPECT_EQ(error, "読めません: moves/none");
  EXPECT_EQ(host().LoadMoves("", &error), -1);

  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
  m_texts.texts["moves/hop"] = "[move hop]\nmoveby 0 -8 0.2\n";
  EXPECT_EQ(host().LoadMoves("moves/hop", &error), 1);
  EXPECT_EQ(error, "");
  EXPECT_EQ(host().PlatformHost().world.programs.size(), 1u) << "the platform world gets them";
}

// A map file past kMaxMapFileBytes is refused unread in every mode that
// loads maps, with the call's line naming the cap and the file; the script
// goes on, and the next map within the cap loads. A map of the cap itself
// is read.
TEST_F(Game2DContentTest, AMapFilePastTheCapIsRefusedUnreadAndTheGameGoesOn) {
  GenreHostSet genres;
  host().AttachGenreHosts(&genres.rpg, &genres.tactics);
  const std::string small = "tmap 1\nsize 2 2 tile 16 16\n[tileset t]\nimage a.png\n[layer l]\ntileset t\n"
                            "data csv\n0,0\n0,0\nend\n";
  const std::string padding = "#" + std::string(kMaxMapFileBytes - small.size() - 2, 'x') + "\n";
  m_texts.texts["game2d/map/capmap_at"] = padding + small;
  ASSERT_EQ(m_texts.texts["game2d/map/capmap_at"].size(), kMaxMapFileBytes);
  m_texts.texts["game2d/map/capmap_past"] = "#" + padding + small;
  m_texts.texts["game2d/map/capmap_small"] = small;
  for (const Game2DModeKind mode : {kGame2DPlatform, kGame2DRpg, kGame2DTactics}) {
    SCOPED_TRACE(Game2DModeName(mode));
    ASSERT_TRUE(host().BeginMode(320, 180, 60, mode));
    lines().clear();
    m_texts.reads.clear();
    EXPECT_EQ(Call("Game2D.loadMap", {"capmap_past"}), 0);
    EXPECT_EQ(m_texts.reads, std::vector<std::string>{"game2d/map/capmap_past"});
    EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] Game2D.loadMap: マップが大きすぎるので読みません（33554432 "
                                                "バイトまで）: game2d/map/capmap_past\n"});
    EXPECT_EQ(Call("Game2D.loadMap", {"capmap_small"}), 1);
    if (mode == kGame2DPlatform) {
      EXPECT_EQ(Call("Game2D.mapWidth", {}), 2);
      EXPECT_EQ(Call("Game2D.loadMap", {"capmap_at"}), 1);
      EXPECT_EQ(Call("Game2D.mapHeight", {}), 2);
    }
    host().End();
  }
  host().AttachGenreHosts(nullptr, nullptr);
}

// The other data files a script names and the host reads whole are read
// under their caps: a movement file past the movement programs' 4 MiB, a
// weather file and a sprite sheet's definition past 16 MiB are refused
// unread with a line naming the cap and the file, and the game goes on (the
// sheet is made of its whole picture, as for a definition not found).
TEST_F(Game2DContentTest, TheOtherDataFilesPastTheirCapsAreRefusedUnread) {
  ASSERT_TRUE(host().Begin(320, 180, 60));
  m_platform.pictures["capped.png"] = {8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 0xFF)};
  m_texts.texts["moves/capped"] = "[move a]\nwait 1\n#" + std::string(kMaxActorProgramTextBytes, 'x');
  m_texts.texts["game2d/capped_rain"] = "{\"rate\": 5}" + std::string(kMaxDataTextBytes, ' ');
  m_texts.texts["particle/capped_rain"] = "{\"rate\": 5}";
  m_texts.texts["capped.txt"] = "rect a 0 0 4 4\n#" + std::string(kMaxDataTextBytes, 'x');
  lines().clear();
  std::string error;
  EXPECT_EQ(host().LoadMoves("moves/capped", &error), -1);
  EXPECT_EQ(error, "動きの手順のファイルが大きすぎるので読みません（4194304 バイトまで）: moves/capped");
  EXPECT_FALSE(host().LoadWeather("capped_rain", &error));
  EXPECT_EQ(error, "天気の粒の設定が大きすぎるので読みません（16777216 バイトまで）: game2d/capped_rain");
  EXPECT_TRUE(host().LoadAtlas("capped", "capped.png", "capped.txt", &error)) << error;
  EXPECT_EQ(lines(), (std::vector<std::string>{"[Game2D] スプライトシートの定義が大きすぎるので読みません（16777216 "
                                               "バイトまで）: capped.txt（絵全体を 1 枚にします）\n",
                                               "[Game2D] スプライトシート capped: 8x8 絵 1 枚・アニメ 0（定義 なし）\n"}));
  // Within the caps they read.
  m_texts.texts["moves/capped"] = "[move a]\nwait 1\n";
  EXPECT_EQ(host().LoadMoves("moves/capped", &error), 1);
  m_texts.texts["game2d/capped_rain"] = "{\"rate\": 5}";
  EXPECT_TRUE(host().LoadWeather("capped_rain", &error)) << error;
}

TEST_F(Game2DContentTest, MapsSetTheClearColourRedInTheLowByteAndEmptyTheEffects) {
  m_texts.texts["game2d/map/cave"] = "tmap 1\nsize 4 4\ncolor 0x336699\n";
  m_texts.texts["game2d/map/broken"] = "tmap 2\n";
  std::string error;
  EXPECT_FALSE(host().LoadMap("cave", "", &error));
  EXPECT_EQ(error, "begin の前です");
  ASSERT_TRUE(host().Begin(320, 180, 60));
  EXPECT_FALSE(host().LoadMap("cave", "", &error));
  EXPECT_EQ(error, "アクション・RPG のモード（begin の 4 つ目に \"platform\"・\"rpg\"）ではありません");

  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
  host().SetClearColor(0xFF000000u);
  m_platform.pictures["fx.png"] = {8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 0xFF)};
  m_texts.texts["fx.txt"] = "rect a 0 0 4 4\nanim explode a\n";
  ASSERT_TRUE(host().LoadAtlas("fx", "fx.png", "fx.txt", &error)) << error;
  WorldRequest2D effect;
  effect.type = kWorldRequestEffect;
  host().RunWorldRequest(effect);
  ASSERT_EQ(host().EffectSprites().size(), 1u);

  const struct {
    const char* name;
    const char* error;
  } failures[] = {{" ", "マップの名前が要ります"},
                  {"gone", "マップを読めません: game2d/map/gone"},
                  {"maps\\gone", "マップを読めません: maps/gone"},
                  {" broken ", "マップを読めません（broken。形が違う・頭の行が足りない）"}};
  for (const auto& f : failures) {
    EXPECT_FALSE(host().LoadMap(f.name, "", &error));
    EXPECT_EQ(error, f.error);
  }
  // The reader's problems are logged as one text, the failure is the call's.
  std::size_t notices = 0;
  for (const std::string& line : ContentLogLines()) {
    if (line.rfind("[Game2D] マップ broken の知らせ:\n行 1: ", 0) == 0) ++notices;
  }
  EXPECT_EQ(notices, 1u);
  EXPECT_EQ(host().ClearColor(), 0xFF000000u) << "a failed load changes nothing";
  EXPECT_EQ(host().EffectSprites().size(), 1u);

  EXPECT_EQ(Call("Game2D.loadMap", {"cave"}), 1);
  const std::uint32_t color = host().ClearColor();
  EXPECT_EQ(color & 0xFFu, 51u);
  EXPECT_EQ((color >> 8) & 0xFFu, 102u);
  EXPECT_EQ((color >> 16) & 0xFFu, 153u);
  EXPECT_EQ(color >> 24, 255u);
  EXPECT_TRUE(host().EffectSprites().empty());
}

// The free mode through its script methods: a sprite from a sheet, values
// by name from numbers and texts, and a repeating timer ending a run.
TEST_F(Game2DContentTest, FreeModeSpritesValuesByNameAndTimers) {
  using Value = Game2DScriptBinding::Value;
  const auto call = [](const std::string& method, std::vector<Value> args) {
    Value out;
    EXPECT_TRUE(CallByFullName("Game2D." + method, args, out)) << method;
    return out;
  };
  const auto logged = [](const std::string& text) {
    return std::find(lines().begin(), lines().end(), "[Game2D] " + text + "\n") != lines().end();
  };
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  EXPECT_EQ(call("addSprite", {Value::Text("s"), Value::Text("ui:star")}).number, 0);
  EXPECT_TRUE(logged("Game2D.addSprite: スプライトシートに絵がありません（loadAtlas の後で \"シート:絵\"）: ui:star"));
  m_platform.pictures["ui.png"] = {16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 0xFF)};
  m_texts.texts["ui.txt"] = "rect star 0 0 8 6 pivot 2 3\n";
  std::string error;
  ASSERT_TRUE(host().LoadAtlas("ui", "ui.png", "ui.txt", &error)) << error;
  EXPECT_EQ(call("addSprite", {Value::Text("s"), Value::Text("ui:star"), Value::Number(5), Value::Number(6)}).number,
            1);
  const auto number = [&call](const char* property) {
    return call("sprite", {Value::Text("s"), Value::Text(property)}).number;
  };
  EXPECT_EQ(number("w"), 8);
  EXPECT_EQ(number("h"), 6);
  EXPECT_EQ(number("pivotx"), 0.25);
  EXPECT_EQ(number("pivoty"), 0.5);

  EXPECT_EQ(call("setSprite", {Value::Text("s"), Value::Text("rgb"), Value::Text("orange")}).number, 0);
  EXPECT_TRUE(logged("Game2D.setSprite: 色を読めません: orange"));
  EXPECT_EQ(call("setSprite", {Value::Text("s"), Value::Text("rgb"), Value::Text("#FF8040")}).number, 1);
  EXPECT_EQ(number("rgb"), 0xFF8040);
  EXPECT_EQ(call("setSprite", {Value::Text("s"), Value::Text("x"), Value::Text("0x10")}).number, 1);
  EXPECT_EQ(number("x"), 16);
  EXPECT_EQ(call("setSprite", {Value::Text("s"), Value::Text("x"), Value::Text("10px")}).number, 0);
  EXPECT_TRUE(logged("Game2D.setSprite: 数を読めません: 10px"));
  ASSERT_EQ(call("addText", {Value::Text("label"), Value::Text("hi")}).number, 1);
  for (const auto& [set, shown] : {std::pair{3.0, "3"}, {2.5, "2.5"}, {1e20, "1e+20"}}) {
    call("setSprite", {Value::Text("label"), Value::Text("text"), Value::Number(set)});
    EXPECT_EQ(call("sprite", {Value::Text("label"), Value::Text("text")}).text, shown) << set;
  }

  call("addTimer", {Value::Text("tick"), Value::Number(0.1), Value::Number(1)});
  host().RegisterEventActions("tick", "return");
  std::string word;
  for (int i = 0; i < 7 && word.empty(); ++i) word = host().StepFreeMode(1, false);
  EXPECT_EQ(word, "tick") << "after six steps of 1/60 s";
  call("pushEvent", {Value::Text("tick")});
  EXPECT_EQ(host().StepFreeMode(1, false), "tick") << "a pushed event of the script";
}

TEST_F(Game2DContentTest, EffectRequestsKeepThe256NewestAndLastTheirAnimation) {
  ASSERT_TRUE(host().Begin(320, 180, 60));
  m_platform.pictures["fx.png"] = {8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 0xFF)};
  m_texts.texts["fx.txt"] = "rect a 0 0 4 4\nrect b 4 0 4 4\nrect explode 0 0 4 4\nanim burst a b a fps 6\n";
  std::string error;
  ASSERT_TRUE(host().LoadAtlas("fx", "fx.png", "fx.txt", &error)) << error;
  WorldRequest2D effect;
  effect.type = kWorldRequestEffect;
  for (const char* name : {"nothing", "a"}) {
    effect.name = name;
    host().RunWorldRequest(effect);
  }
  EXPECT_TRUE(host().EffectSprites().empty()) << "only animations are looked for by name";

  effect.name = "";
  host().RunWorldRequest(effect);
  ASSERT_EQ(host().EffectSprites().size(), 1u);
  EXPECT_EQ(host().EffectSprites()[0].frame, host().FindSheetFrame("fx:explode"));
  EXPECT_FLOAT_EQ(host().EffectSprites()[0].length, 0.4f) << "a still explosion lasts 0.4 s";
  effect.name = "burst";
  for (int i = 1; i <= 256; ++i) {
    effect.x = static_cast<float>(i);
    host().RunWorldRequest(effect);
  }
  const std::vector<EffectSprite2D>& sprites = host().EffectSprites();
  ASSERT_EQ(sprites.size(), 256u);
  EXPECT_FLOAT_EQ(sprites.front().x, 1) << "the 257th pushed out the oldest";
  EXPECT_FLOAT_EQ(sprites.back().x, 256);
  EXPECT_EQ(sprites.back().frame, host().FindSheetFrame("fx:burst"));
  EXPECT_FLOAT_EQ(sprites.back().length, 0.5f) << "three frames at 6 a second";
  EXPECT_FLOAT_EQ(sprites.back().elapsed, 0);
}

TEST_F(Game2DContentTest, SoundRequestsArePannedAcrossTheViewAndFadedByDistance) {
  ASSERT_TRUE(host().Begin(320, 180, 60));
  // Every request of one instant passes the sound-effect gate here.
  host().SeGate().SetDefaultRule(Game2DSeGateRule{0, 0, 0.3f, 64, 16});
  host().SetCamera(100, 50);
  struct Case {
    const char* name;
    float x, y;
  };
  const Case cases[] = {
      {"hit", 100, 0},          // the view's left edge
      {"hit", 420, 0},          // its right edge
      {"hit", 260, 0},          // the middle
      {"far", 5000, 0},         // off the view: fully right
      {"hit\t0.3\t-1", 420, 0}, // volume and pan given
  };
  WorldRequest2D request;
  request.type = kWorldRequestSound;
  for (const Case& c : cases) {
    request.name = c.name;
    request.x = c.x;
    request.y = c.y;
    host().RunWorldRequest(request);
  }
  const auto& played = m_platform.se.played;
  ASSERT_EQ(played.size(), 5u);
  const float want_pans[] = {-0.5f, 0.5f, 0, 1, -1};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(played[i].pan, want_pans[i]) << i;
  EXPECT_EQ(played[4].name, "hit");
  EXPECT_FLOAT_EQ(played[4].volume, 0.3f);
  EXPECT_FLOAT_EQ(played[0].volume, 1);

  // With a distance range the listener is the view's centre, which the
  // zoom keeps where it was (the picture is zoomed about it: 160 x 90 from
  // the camera); silence plays nothing.
  m_platform.se.played.clear();
  host().SetZoom(2);
  host().SetSeDistance(100, 300);
  const Case placed[] = {{"near", 300, 140}, {"half", 460, 140}, {"gone", 560, 140}, {"quiet\t0.3", 460, 140}};
  for (const Case& c : placed) {
    request.name = c.name;
    request.x = c.x;
    request.y = c.y;
    host().RunWorldRequest(request);
  }
  ASSERT_EQ(played.size(), 3u);
  EXPECT_FLOAT_EQ(played[0].volume, 1);
  EXPECT_FLOAT_EQ(played[1].volume, 0.5f);
  EXPECT_EQ(played[2].name, "quiet");
  EXPECT_FLOAT_EQ(played[2].volume, 0.15f);
  ASSERT_TRUE(host().Begin(320, 180, 60));
  m_platform.se.played.clear();
  request.name = "gone";
  host().RunWorldRequest(request);
  EXPECT_EQ(played.size(), 1u) << "a new game has no distance range";
}

// A sound the game has none of (the modes' own "land", "step" and the like,
// or such a bare name of a script) is not played: one line at the end of
// the run names all of them, each once a game, with where the engine looked
// and how to add one; a name asked for outside a run is told when the game
// ends. A file name and a defined name are played as before.
TEST_F(Game2DContentTest, SoundsTheGameLacksAreToldInOneLineARunAndNotPlayed) {
  m_platform.se.absent = {"land", "step", "bump", "sound/se/gone.wav"};
  const auto play = [](const std::vector<std::string>& names) {
    for (const std::string& name : names) host().PlaySe(name, 1.0f, 0.0f);
  };
  ASSERT_TRUE(host().Begin(320, 180, 60));
  host().SeGate().SetDefaultRule(Game2DSeGateRule{0, 0, 0.3f, 64, 16});
  std::vector<std::string> names = {"land", "hit", "step", "land", "sound/se/gone.wav"};
  host().SetModeStep(kGame2DShmup, [&](std::int32_t, bool, double) {
    play(names);
    return std::string("clear");
  });
  lines().clear();
  EXPECT_EQ(host().Run(0), "clear");
  std::vector<std::string> played;
  for (const auto& p : m_platform.se.played) played.push_back(p.name);
  EXPECT_EQ(played, (std::vector<std::string>{"hit", "sound/se/gone.wav"}));
  const std::string how = "（足すなら、その名前の音のファイルを探した所に置くか（\"land\" は se/land.wav）、"
                          "Game2D.preloadSe(\"land\", ファイル) で名前にファイルを付けます。探す所は "
                          "System.setFolder(\"se\", …) と System.setExtension(\"se\", …) で決まります）\n";
  ASSERT_FALSE(lines().empty());
  EXPECT_EQ(lines().back(), "[Game2D] この作品に無い音は鳴らしません: \"land\", \"step\"" + how);

  // The next run tells only what it met first; a name defined since plays.
  names = {"land", "bump"};
  ASSERT_TRUE(host().PreloadSe("step", "se/step.ogg"));
  host().PlaySe("step", 1.0f, 0.0f);
  lines().clear();
  EXPECT_EQ(host().Run(0), "clear");
  EXPECT_EQ(m_platform.se.played.back().name, "step");
  EXPECT_EQ(lines().back().substr(0, lines().back().find("（")), "[Game2D] この作品に無い音は鳴らしません: \"bump\"");
  lines().clear();
  EXPECT_EQ(host().Run(0), "clear");
  EXPECT_EQ(lines().back().find("無い音"), std::string::npos) << "each name once a game";

  // Outside a run: told when the game ends; a new game tells it again.
  m_platform.se.absent.push_back("cursor");
  play({"cursor", "land"});
  host().SetModeStep(kGame2DShmup, {});
  lines().clear();
  host().End();
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[0].substr(0, lines()[0].find("（")), "[Game2D] この作品に無い音は鳴らしません: \"cursor\"");
  ASSERT_TRUE(host().Begin(320, 180, 60));
  play({"land"});
  lines().clear();
  host().End();
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_NE(lines()[0].find("\"land\""), std::string::npos);
  EXPECT_EQ(lines()[1], "[Game2D] end\n");
}

TEST_F(Game2DContentTest, StateRequestsTruncateSetsAndRoundAddsToEven) {
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
  GameState& state = host().GameVariables();
  state.Clear();
  WorldRequest2D request;
  request.name = "coins";
  const struct {
    std::int32_t type;
    float value;
    std::int64_t want;
  } steps[] = {
      {kWorldRequestSetState, 2.9f, 2},   {kWorldRequestAddState, 2.5f, 4},  {kWorldRequestAddState, 3.5f, 8},
      {kWorldRequestSetState, -2.9f, -2}, {kWorldRequestAddState, -0.5f, -2}, {kWorldRequestAddState, 1.5f, 0},
  };
  // A platform with a condition counts how often the world asks again.
  PlatformWorld2D& world = host().PlatformHost().world;
  std::int32_t asked = 0;
  world.conditionEvaluator = [&asked](const std::string&) {
    ++asked;
    return true;
  };
  MovingPlatformDef lift;
  lift.when = "coins > 0";
  world.AddPlatform(lift);
  const std::int32_t refreshes = asked;
  for (const auto& s : steps) {
    request.type = s.type;
    request.value = s.value;
    host().RunWorldRequest(request);
    EXPECT_EQ(state.GetInteger("coins", -99), s.want) << s.value;
  }
  EXPECT_EQ(asked, refreshes + 6);
  world.conditionEvaluator = nullptr;
  request.name = "fresh";
  request.value = 3.5f;
  host().RunWorldRequest(request);
  EXPECT_EQ(state.GetInteger("fresh", -99), 4) << "an add makes the variable";
  state.Clear();
}

// In the RPG mode a value an event or the field sets shows the field's
// objects whose condition it meets at once.
TEST_F(Game2DContentTest, AStateRequestShowsTheRpgFieldsObjectsItsConditionNowMeets) {
  game2d::Game2DRpgHost rpg;
  host().AttachGenreHosts(&rpg, nullptr);
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DRpg));
  host().GameVariables().Clear();
  const std::string room =
      "tmap 1\nname room\nsize 5 4\n[collision]\ndata csv\n1,1,1,1,1\n1,0,0,0,1\n1,0,0,0,1\n1,1,1,1,1\nend\n"
      "[objects]\nplayer_start 24 32\nsign post 40 32 text=hi when=opened==1\nend\n";
  std::string error;
  ASSERT_TRUE(rpg.LoadMapText("room", room, "", &error)) << error;
  ASSERT_EQ(rpg.world.spots.size(), 1u);
  EXPECT_FALSE(rpg.world.spots[0].enabled);
  for (const std::int32_t type : {kWorldRequestAddState, kWorldRequestSetState}) {
    WorldRequest2D request;
    request.type = type;
    request.name = "opened";
    request.value = type == kWorldRequestAddState ? 1 : 0;
    host().RunWorldRequest(request);
    EXPECT_EQ(rpg.world.spots[0].enabled, type == kWorldRequestAddState) << type;
  }
  host().End();
  host().AttachGenreHosts(nullptr, nullptr);
  host().GameVariables().Clear();
}

TEST_F(Game2DContentTest, ExpressionsReadTheContentCallsAnswers) {
  m_texts.texts["table/content_value.csv"] = "time,type\n1,a\n2,b\n";
  ASSERT_TRUE(host().Begin(320, 180, 60));
  const auto answer = [](const std::string& method, const std::string& arg) -> double {
    Game2DScriptBinding::Value out;
    if (!Game2DScriptBinding::Call("Game2D", method, {Game2DScriptBinding::Value::Text(arg)}, out)) return -200;
    return out.isString ? -100 : out.number;  // the expression reads a number
  };
  EXPECT_EQ(answer("loadTimeline", "content_value.csv"), 2);
  EXPECT_EQ(answer("defineEnemiesFromTable", "content_value.csv"), 2);
  EXPECT_EQ(answer("loadMoves", "moves/none"), 0);
  EXPECT_EQ(answer("loadMap", "cave"), 0);
}

TEST_F(Game2DContentTest, ShakeRequestsFollowThePlayersShakeSetting) {
  testing::MapConfigAccess config;
  host().SetConfigAccess(&config);
  WorldRequest2D shake;
  shake.type = kWorldRequestShake;
  shake.value = 500;
  shake.value2 = 8;
  // The setting is read when a run starts; the world asks during a step.
  for (const auto& [setting, want] : {std::pair{0, 0.0f}, {50, 4.0f}, {100, 8.0f}}) {
    config.values["config.g2d.shake"] = setting;
    ASSERT_TRUE(host().Begin(320, 180, 60));
    host().SetModeStep(kGame2DShmup, [&shake](std::int32_t, bool, double) {
      Game2DHost::Instance().RunWorldRequest(shake);
      return std::string("clear");
    });
    EXPECT_EQ(host().Run(0), "clear");
    EXPECT_FLOAT_EQ(host().ShakeStrength(), want) << setting;
    EXPECT_EQ(host().ShakeRemaining() > 0, want > 0) << setting;
  }
  host().SetModeStep(kGame2DShmup, {});
  host().SetConfigAccess(nullptr);
}

}  // namespace
}  // namespace torvex
