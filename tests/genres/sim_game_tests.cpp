// The sim game's lifecycle: loading a definition by name (text or tables)
// and its findings, the note of the name in the variables and the re-read
// of a noted name after a save was loaded.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/genres/sim/sim_game.h"
#include "runtime/genres/sim/sim_tables.h"
#include "platform/files.h"

namespace torvex {
namespace {

using sim::GetVarOr;
using sim::SimGame;
using sim::SimVarMap;

// Drives SimGame with definitions held in memory, while the fixture's host callbacks count reads
// and record destroyed screens and the log keeps the printed lines. Control follows the life of a
// name: Load reads a definition, NoteDataFile packs its name into the variables, and EnsureLoaded
// later compares that note with the loaded name and reads again if they differ. NoteDataFile
// therefore has to follow a successful Load. Failed loads leave the earlier definition in place,
// which several tests check through name() and data().
class LifecycleLog final : public sim::ISimLog {
 public:
  void Print(const std::string& text) override { lines.push_back(text); }
  // Counts lines that contain the piece, not occurrences, so a line holding it twice adds one.
  int Count(const std::string& piece) const {
    int count = 0;
    for (const std::string& line : lines) count += line.find(piece) != std::string::npos ? 1 : 0;
    return count;
  }
  std::vector<std::string> lines;
};

constexpr const char* kLifecycleText = "[calendar]\nweeks = 48\n[stat study]\n[command lesson]\neffect = study+1\n";

// A game whose data files are the entries of `files` (any other name reads
// the small definition above when `any_name` is set).
struct LifecycleFixture {
  // `random` and `log` are declared before `game`, so they exist when it is built. The callbacks
  // capture `this`, so the fixture must not be copied or moved while the game uses them.
  LifecycleFixture() : game(random, log) {
    game.SetHost(sim::SimGameHost{
        [this](const std::string& path, std::string* text) {
          // Counted before the lookup, so attempts on missing files show up in `reads` too.
          ++reads[path];
          const auto found = files.find(path);
          if (found != files.end()) {
            *text = found->second;
            return true;
          }
          if (!any_name) return false;
          *text = kLifecycleText;
          return true;
        },
        [this](const std::string& screen) { destroyed.push_back(screen); },
        [this](const std::string& path) { return path != outside; },
    });
  }

  bool Load(const std::string& name) {
    // last_error is overwritten by a successful load as well, so read it before the next call.
    std::string error;
    const bool ok = game.Load(name, &error);
    last_error = error;
    return ok;
  }

  sim::SimNoRandom random;
  LifecycleLog log;
  SimGame game;
  std::map<std::string, std::string> files;
  std::map<std::string, int> reads;
  std::vector<std::string> destroyed;
  // An ordinary-looking relative path, so that only the host callback can rule it out.
  std::string outside = "links/out";
  std::string last_error;
  bool any_name = false;
};

TEST(SimGameNote, NamesUpTo120BytesRoundTripThroughTheChunkVariables) {
  LifecycleFixture fixture;
  fixture.any_name = true;
  SimVarMap vars;

  ASSERT_TRUE(fixture.Load("sim/"));
  fixture.game.NoteDataFile(vars);
  // The name is stored as its byte length plus chunks of three bytes, the first byte highest.
  // "sim/" takes two chunks; the second holds '/' alone, with zeros below it.
  EXPECT_EQ(GetVarOr(vars, "sim_file_n", 0), 4);
  EXPECT_EQ(GetVarOr(vars, "sim_file_0", 0), ('s' << 16) | ('i' << 8) | 'm');
  EXPECT_EQ(GetVarOr(vars, "sim_file_1", 0), '/' << 16);
  EXPECT_EQ(sim::ReadNotedDataFile(vars), "sim/");

  // 120 bytes fill 40 chunks, numbered 0 to 39, so no variable 40 may appear.
  const std::string longest(120, 'a');
  ASSERT_TRUE(fixture.Load(longest));
  fixture.game.NoteDataFile(vars);
  EXPECT_EQ(GetVarOr(vars, "sim_file_n", 0), 120);
  EXPECT_EQ(GetVarOr(vars, "sim_file_39", -1), ('a' << 16) | ('a' << 8) | 'a');
  EXPECT_EQ(vars.values.count("sim_file_40"), 0u);
  EXPECT_EQ(sim::ReadNotedDataFile(vars), longest);

  // Loading has no such length limit; just the note is refused, with one log line.
  ASSERT_TRUE(fixture.Load(std::string(121, 'b')));
  fixture.game.NoteDataFile(vars);
  EXPECT_EQ(sim::ReadNotedDataFile(vars), longest);  // the older note stays
  EXPECT_EQ(fixture.log.Count("（120 バイトまで）: " + std::string(121, 'b')), 1);

  // UTF-8 bytes pass; lengths outside 1..120 and control bytes empty it.
  ASSERT_TRUE(fixture.Load("sim/澪"));
  fixture.game.NoteDataFile(vars);
  EXPECT_EQ(sim::ReadNotedDataFile(vars), "sim/澪");
  for (const int length : {0, -1, 121}) {
    SimVarMap bad = vars;
    bad.Set("sim_file_n", length);
    EXPECT_EQ(sim::ReadNotedDataFile(bad), "") << length;
  }
  SimVarMap control = vars;
  // Puts the control byte 0x1f where the '/' was; one such byte makes the whole name unreadable.
  control.Set("sim_file_1", 0x1f0000);
  EXPECT_EQ(sim::ReadNotedDataFile(control), "");
}

TEST(SimGameLoad, SameNameIsNotReReadAndANewDefinitionDropsTheScreens) {
  LifecycleFixture fixture;
  fixture.files["sim/a"] = kLifecycleText;
  fixture.files["sim/b"] = "[calendar]\nweeks = 4\n[stat study]\n[command rest]\n";
  ASSERT_TRUE(fixture.Load("sim/a"));
  EXPECT_EQ(fixture.log.Count("[Sim] 設定を読んだ: sim/a（能力 1・予定 1・人物 0・デート先 0・行事 0・結末 0・48 週）\n"), 1);
  fixture.game.MarkScreensBuilt();
  // A second read would now fail, so the successful load shows that the same name returns without
  // reading.
  fixture.files["sim/a"] = "broken";
  ASSERT_TRUE(fixture.Load("sim/a"));
  EXPECT_EQ(fixture.reads["sim/a"], 1);
  EXPECT_TRUE(fixture.destroyed.empty());

  ASSERT_TRUE(fixture.Load("sim/b")) << fixture.last_error;
  EXPECT_EQ(fixture.game.data().weeks, 4);
  // A different name drops the four screens in this order and clears the built flag, as they were
  // made for the old definition.
  EXPECT_EQ(fixture.destroyed, (std::vector<std::string>{"simplan", "simstatus", "simdatechr", "simdatespt"}));
  EXPECT_FALSE(fixture.game.screens_built());
}

TEST(SimGameLoad, FailuresKeepThePreviousDefinition) {
  LifecycleFixture fixture;
  fixture.files["sim/a"] = kLifecycleText;
  fixture.files["sim/bad"] = "[stat]\n";
  ASSERT_TRUE(fixture.Load("sim/a"));
  struct Case {
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"sim/none", "設定ファイルを開けません: sim/none（data0/sim/none.tsf か .txt）"},
      {"sim/bad", "sim/bad: 設定ファイル 1 行目: "},
      {"table:nosuch", "table:nosuch: "},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(fixture.Load(c.name)) << c.name;
    EXPECT_EQ(fixture.last_error.rfind(c.error, 0), 0u) << fixture.last_error;
    // Checked after each failure, so a half-read definition can never have replaced the name or
    // the 48 weeks.
    EXPECT_EQ(fixture.game.name(), "sim/a");
    EXPECT_EQ(fixture.game.data().weeks, 48);
  }
  EXPECT_GE(fixture.log.Count("[Sim] 表の間違い: "), 1);
  // A prefix with other characters than letters, digits and '_' is a file name.
  EXPECT_FALSE(fixture.Load("table:a-b"));
  // The '-' is not allowed in a table prefix, so the full string, "table:" included, went to the
  // reader once.
  EXPECT_EQ(fixture.reads["table:a-b"], 1);
}

TEST(SimGameLoad, TheSampleTablesLoadByPrefix) {
  LifecycleFixture fixture;
  for (const std::string& table : sim::SimTableNames()) {
    std::string text;
    // Tables the sample does not have are skipped, and the host then reports them as missing.
    if (ReadWholeFileText(std::string(TORVEX_SAMPLE_TABLE_DIR) + "/demo_" + table + ".txt", &text)) {
      fixture.files["table/demo_" + table] = text;
    }
  }
  EXPECT_TRUE(fixture.Load("table:demo")) << fixture.last_error;
  EXPECT_EQ(fixture.game.name(), "table:demo");
  EXPECT_EQ(fixture.game.data().endings.size(), 2u);
}

TEST(SimGameLoad, FindingsAreLoggedButNeverFailTheLoad) {
  LifecycleFixture fixture;
  // Two findings: the work condition ends after "<", and a stress stat is present without sick_ok.
  // The ending's condition is readable, so just one condition line is expected.
  fixture.files["sim/finding"] =
      "[stat stress]\nstress = 1\n[command work]\nwhen = stress <\n[ending plain]\nwhen = rand(1, 2) >= 1\n";
  ASSERT_TRUE(fixture.Load("sim/finding"));
  EXPECT_EQ(fixture.log.Count("[Sim] 設定の条件式を読めません（[command work] when）: stress < — "), 1);
  EXPECT_EQ(fixture.log.Count("[Sim] 設定の条件式"), 1);
  EXPECT_EQ(fixture.log.Count("sick_ok = 1"), 1);
  ASSERT_TRUE(fixture.Load("sim/finding"));
  EXPECT_EQ(fixture.log.Count("sick_ok = 1"), 1);  // once per load, not per use
}

// A condition far too long to quote whole (nested 2000 deep): its line
// quotes the first characters and keeps the reason and the line feed.
TEST(SimGameLoad, ALongUnreadableConditionIsQuotedInPart) {
  LifecycleFixture fixture;
  // 4001 characters in all, far beyond the 200 that the log line quotes before its ellipsis.
  const std::string nested = std::string(2000, '(') + "1" + std::string(2000, ')');
  fixture.files["sim/deep"] = std::string(kLifecycleText) + "[character x]\nappear = " + nested + "\n";
  ASSERT_TRUE(fixture.Load("sim/deep")) << fixture.last_error;
  ASSERT_EQ(fixture.log.Count("[Sim] 設定の条件式を読めません"), 1);
  for (const std::string& line : fixture.log.lines) {
    if (line.find("設定の条件式") == std::string::npos) continue;
    EXPECT_EQ(line, "[Sim] 設定の条件式を読めません（[character x] appear）: " + std::string(200, '(') +
                        "… — 式が深すぎます\n");
  }
}

TEST(SimGameEnsureLoaded, ReReadsTheNotedFileAfterALoadAndRefusesNamesLeavingTheData) {
  LifecycleFixture fixture;
  fixture.any_name = true;
  SimVarMap vars;
  std::string error;
  // With neither a loaded definition nor a note there is nothing to read, and the error asks for
  // sim_load.
  EXPECT_FALSE(fixture.game.EnsureLoaded(vars, &error));
  EXPECT_EQ(error, "先に sim_load で設定ファイルを読んでください");

  ASSERT_TRUE(fixture.Load("sim/a"));
  fixture.game.NoteDataFile(vars);
  // Stands for a save made while sim/a was loaded.
  SimVarMap saved = vars;
  ASSERT_TRUE(fixture.Load("sim/b"));
  fixture.game.NoteDataFile(vars);
  // The note and the loaded name agree, so nothing is read or logged.
  EXPECT_TRUE(fixture.game.EnsureLoaded(vars, &error));
  EXPECT_EQ(fixture.log.Count("読み直した"), 0);

  // Restores the variables but not the game, which still holds sim/b; the mismatch triggers the
  // new read.
  vars = saved;  // a save made with sim/a was loaded
  EXPECT_TRUE(fixture.game.EnsureLoaded(vars, &error));
  EXPECT_EQ(fixture.game.name(), "sim/a");
  EXPECT_EQ(fixture.log.Count("[Sim] セーブに控えた設定を読み直した: sim/a\n"), 1);

  // An absolute path, parent steps, a drive letter, a backslash path, and one that only the host
  // callback rejects.
  for (const std::string& name : {std::string("/etc/passwd"), std::string("sim/../../x"), std::string("C:x"),
                                  std::string("\\share\\x"), fixture.outside}) {
    // Load itself accepts these names, which yields a note; the refusal applies to names taken
    // from the variables.
    LifecycleFixture fresh;
    fresh.any_name = true;
    SimVarMap noted;
    ASSERT_TRUE(fresh.Load(name));
    fresh.game.NoteDataFile(noted);
    // A second game with nothing loaded, as after a restart, has to rely on the note.
    LifecycleFixture restarted;
    restarted.any_name = true;
    EXPECT_FALSE(restarted.game.EnsureLoaded(noted, &error)) << name;
    // No read was even tried: the name is refused before the reader is called.
    EXPECT_EQ(restarted.reads.size(), 0u) << name;
    EXPECT_EQ(restarted.log.Count("データの外"), 1) << name;
  }
}

}  // namespace
}  // namespace torvex
