// Read-mark keys, command fingerprints and the resume-index search, the
// choice record, and the variable snapshots of saves and the TVG1 blob.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/debug_output.h"
#include "runtime/api/host/save_variables.h"
#include "runtime/bind/store_cap.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/run_mode.h"
#include "runtime/save/read_flags.h"
#include "runtime/save/slots/var_snap_blob.h"
#include "runtime/scenario/read_marks.h"
#include "runtime/scenario/resume_points.h"
#include "runtime/scenario/simple_script_parse.h"
#include "runtime/scenario/var_snapshot.h"
#include "runtime/script/engine_queries.h"

namespace torvex {
namespace {

// Every index in the tests below is a position in this list. Labels take a place of their own and
// blank lines take none, so in "message X\n*start\nmessage X" the second message is statement 2.
std::vector<SimpleScript::Call> Calls(const std::string& text) { return SimpleScript::Parse(text).calls; }

TEST(ReadFlagKeys, Fnv1a64MatchesThePublishedVectors) {
  EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(Fnv1a64("foobar"), 0x85944171f73967e8ull);
  // The key hashes the scenario name, one zero byte and the record text.
  EXPECT_EQ(ReadFlags::Key("foo", "bar"), Fnv1a64(std::string("foo\0bar", 7)));
  // Without the zero byte between the two parts, both pairs would hash the same six letters,
  // "foobar", and share one mark.
  EXPECT_NE(ReadFlags::Key("foo", "bar"), ReadFlags::Key("foob", "ar"));
}

class ReadMarkTest : public ::testing::Test {
 protected:
  // The mark set, the key settings and the line table outlive a single test, so each test starts
  // from defaults and leaves defaults behind. Clearing valid makes the next key rebuild the table
  // instead of using ordinals counted on another test's statements.
  void SetUp() override {
    ReadFlags::Set().clear();
    GetReadKeySettings() = ReadKeySettings{};
    GetReadLineTable().valid = false;
  }
  void TearDown() override { SetUp(); }
};

TEST_F(ReadMarkTest, TextModeSharesOneMarkLineModeCountsOrdinals) {
  const auto calls = Calls("message X\n*start\nmessage X\nmessage Y\nmessage X\n");
  MarkLineRead("s", calls, 0, "X");
  EXPECT_TRUE(IsLineRead("s", calls, 4, "X")) << "text mode: one mark per text";

  // The text mark is dropped and carrying over is switched off, so that the answers below come
  // from line keys alone.
  ReadFlags::Set().clear();
  GetReadKeySettings().mode = 1;
  GetReadKeySettings().carryOver = false;
  std::string key;
  std::size_t same = 0;
  ASSERT_TRUE(MakeLineReadKey("s", calls, 4, "X", &key, &same));
  // The key names the nearest label above the line, the ordinal of this text below that label, and
  // the text itself. Statements 2 and 4 are the two X lines under *start, so statement 4 gets
  // ordinal 2.
  EXPECT_EQ(key, std::string("\x1fline#start#2#X"));
  // This count covers the whole file, not just the label's part: statements 0, 2 and 4 all say X.
  // It is what tells a unique text from a repeated one.
  EXPECT_EQ(same, 3u);
  EXPECT_EQ(DescribeLineReadKey(key), "*start #2");
  ASSERT_TRUE(MakeLineReadKey("s", calls, 0, "X", &key, &same));
  EXPECT_EQ(DescribeLineReadKey(key), "* #1") << "before the first label";
  MarkLineRead("s", calls, 2, "X");
  EXPECT_TRUE(IsLineRead("s", calls, 2, "X"));
  EXPECT_FALSE(IsLineRead("s", calls, 4, "X")) << "the second copy has its own mark";
  // The mark was stored under the line key only, so switching the mode back makes the line unread:
  // the two kinds of marks share one set but never the same key.
  GetReadKeySettings().mode = 0;
  EXPECT_FALSE(IsLineRead("s", calls, 2, "X")) << "line marks are not text marks";
}

TEST_F(ReadMarkTest, InsertedLinesMoveOnlySameTextOrdinals) {
  GetReadKeySettings().mode = 1;
  std::string before;
  std::string other;
  std::string same_text;
  std::size_t n = 0;
  // Each list is a new statement list, as after a parse.
  auto key = [&n](const std::string& text, std::size_t index, std::string* out) {
    // All three texts use the scenario name "s", so the table of the previous text has to be
    // dropped or its ordinals would answer for this one.
    GetReadLineTable().valid = false;
    return MakeLineReadKey("s", Calls(text), index, "B", out, &n);
  };
  ASSERT_TRUE(key("*l\nmessage A\nmessage B\n", 2, &before));
  ASSERT_TRUE(key("*l\nmessage A\nmessage Z\nmessage B\n", 3, &other));
  // Inserting A or Z above B leaves B at ordinal 1, but a second B above it pushes the old line to
  // ordinal 2. A mark made before such an edit would then belong to the inserted line.
  ASSERT_TRUE(key("*l\nmessage B\nmessage A\nmessage B\n", 3, &same_text));
  EXPECT_EQ(before, other);
  EXPECT_EQ(DescribeLineReadKey(same_text), "*l #2");
}

TEST_F(ReadMarkTest, FallbacksAndCarryOver) {
  GetReadKeySettings().mode = 1;
  const auto calls = Calls("* \nmessage once\nmessage twice\nmessage twice\n");
  ReadFlags::MarkRead("s", "once");
  ReadFlags::MarkRead("s", "twice");
  // This query also writes: finding the text record, it stores the line key as well. That is why
  // the next check still succeeds with carrying over switched off.
  EXPECT_TRUE(IsLineRead("s", calls, 1, "once")) << "carried over from the text record";
  GetReadKeySettings().carryOver = false;
  EXPECT_TRUE(IsLineRead("s", calls, 1, "once")) << "the line key was written when carried";
  GetReadKeySettings().carryOver = true;
  // Statements 2 and 3 both say "twice", and the text record cannot tell which of them was read,
  // so neither inherits it.
  EXPECT_FALSE(IsLineRead("s", calls, 2, "twice")) << "a text that occurs twice is not carried";
  std::string key;
  std::size_t same = 0;
  // No key can be made for index 9, which lies past the four statements, nor for a text that
  // differs from the one the statement holds. IsLineRead then answers from the text record.
  EXPECT_FALSE(MakeLineReadKey("s", calls, 9, "once", &key, &same));
  EXPECT_FALSE(MakeLineReadKey("s", calls, 1, "other", &key, &same));
  EXPECT_TRUE(IsLineRead("s", calls, 9, "once")) << "past the table: text record";
  EXPECT_TRUE(IsLineRead("", calls, 1, "x") == ReadFlags::IsRead("", "x"));
}

// Past the cap a new line is left unmarked and told once, at the story's
// line; a line marked before still reads as read and takes its mark again.
// The end of the run counts the refusals after the first in one line, and
// a refusal after that is told in full again.
TEST_F(ReadMarkTest, PastTheCapNewMarksAreNotRecordedAndToldOnce) {
  TellStoreRefusalCounts();  // what earlier tests refused
  ReadFlags::MarkRead("s", "old");
  // Plain numbers are inserted straight into the set to fill it quickly, past the check in
  // MarkRead. The loop watches the size rather than k because "old" already takes one place, and a
  // number equal to an existing key would add nothing.
  for (std::uint64_t k = 1; ReadFlags::Set().size() < kReadMarkCap.entries; ++k) ReadFlags::Set().insert(k);
  DebugCapture capture;
  // The scope supplies the script name and line number that the refusal message quotes.
  const AnsweredCallScope line("scenario/long.txt", 7);
  ReadFlags::MarkRead("s", "new 1");
  ReadFlags::MarkRead("s", "new 2");
  // Marking an existing entry does not grow the set, so it is not refused. Only "new 1" and "new
  // 2" are: the first is told in full and the second makes up the count of 1 in the closing line.
  ReadFlags::MarkRead("s", "old");
  EXPECT_EQ(ReadFlags::Set().size(), kReadMarkCap.entries);
  EXPECT_FALSE(ReadFlags::IsRead("s", "new 1"));
  EXPECT_TRUE(ReadFlags::IsRead("s", "old"));
  const std::string told = "[Script] 実行時エラー: scenario/long.txt 7 行目: 既読 の上限（60000 件・480000 バイト）を超えます";
  const std::string text = capture.Text();
  ASSERT_NE(text.find(told), std::string::npos) << text;
  EXPECT_EQ(text.find(told, text.find(told) + 1), std::string::npos) << "told once";
  capture.Clear();
  TellStoreRefusalCounts();
  EXPECT_EQ(capture.Text(), "[Script] 既読 の上限を超える呼び出しを、最初の 1 回のあとにさらに 1 回断りました\n");
  capture.Clear();
  TellStoreRefusalCounts();
  ReadFlags::MarkRead("s", "new 3");
  EXPECT_NE(capture.Text().find(told), std::string::npos) << capture.Text();
  // Settles the refusal of "new 3", so that its count does not leak into a later test.
  TellStoreRefusalCounts();
}

TEST(CommandFingerprint, IgnoresNameCaseAndLineButNotArgumentSpelling) {
  // Statement 3 has two spaces inside its quotes, and statement 4 passes two arguments instead of
  // one. Both must count as different commands, while letter case of the name and blank lines in
  // between must not matter.
  const auto calls = Calls("message \"a b\"\nMESSAGE \"a b\"\n\n\nMessage \"a b\"\nmessage \"a  b\"\nmessage a b\n");
  EXPECT_EQ(HashCommand(calls[0]), HashCommand(calls[1]));
  EXPECT_EQ(HashCommand(calls[0]), HashCommand(calls[2]));
  EXPECT_NE(HashCommand(calls[0]), HashCommand(calls[3]));
  EXPECT_NE(HashCommand(calls[0]), HashCommand(calls[4]));
}

TEST(ResumeIndex, SearchesInTheirOrder) {
  // Records a resume point and takes it straight back out. The empty map afterwards shows that
  // taking removes every key the recording wrote, so none of them stays among the story's
  // variables.
  auto record_at = [](const std::vector<SimpleScript::Call>& calls, std::size_t index, std::size_t label) {
    ScenarioVariables vars;
    RecordResumePoint(vars, calls, index, label);
    ResumeRecord r;
    EXPECT_TRUE(TakeResumeRecord(vars, &r));
    EXPECT_TRUE(vars.empty());
    return r;
  };
  const auto v1 = Calls("*l\nmessage A\nwait 1\nmessage B\nwait 5\n");
  // Statement 4 is "wait 5". It lies 4 past the label at 0, and 1 past the last message, "message
  // B" at 3; these become ofs and gap.
  const ResumeRecord at4 = record_at(v1, 4, 0);
  EXPECT_EQ(at4.ofs, 4);
  EXPECT_EQ(at4.gap, 1);
  std::string how;
  // The arguments after the list are the saved index and the label's present index. The saved
  // index is tried first, and statement 4 still has the recorded fingerprint, so no search is
  // needed.
  EXPECT_EQ(ResolveResumeIndex(v1, 4, 0, at4, &how), 4u);
  EXPECT_EQ(how, "same");
  const auto moved = Calls("bg x\n*l\nmessage A\nwait 1\nmessage B\nwait 5\n");
  // One statement was inserted above the label, so saved index 4 now holds "message B". The same
  // command is found at 5, which is also label 1 plus offset 4.
  EXPECT_EQ(ResolveResumeIndex(moved, 4, 1, at4, &how), 5u);
  EXPECT_EQ(how, "found");
  // Two identical commands: the one after the saved text wins.
  const auto twins = Calls("*l\nmessage A\nwait 5\nmessage B\nwait 5\n");
  EXPECT_EQ(ResolveResumeIndex(twins, 3, 0, at4, &how), 4u);
  EXPECT_EQ(how, "found");
  const auto no_prev = Calls("*l\nwait 5\nbg x\nbg y\nbg z\nbg w\nwait 5\n");
  // "message B" is gone, so position decides between the two copies of "wait 5". Label 0 plus
  // offset 4 gives 4; statement 6 is 2 away and statement 1 is 3 away.
  EXPECT_EQ(ResolveResumeIndex(no_prev, 9, 0, at4, &how), 6u) << "the one nearer to label + offset";
  EXPECT_EQ(how, "found(prev text differs)");
  // The command itself changed: after the previous text.
  const auto edited = Calls("bg x\n*l\nmessage A\nwait 1\nmessage B\nwait 6\n");
  // No "wait 5" is left, but "message B" is still there at 4, and adding the recorded gap of 1
  // gives 5.
  EXPECT_EQ(ResolveResumeIndex(edited, 4, 1, at4, &how), 5u);
  EXPECT_EQ(how, "line changed -> after previous text");
  // Nothing matches: label + offset, clamped to the last command.
  const auto v4 = Calls("*l\nwait 3\n");
  EXPECT_EQ(ResolveResumeIndex(v4, 4, 0, at4, &how), 1u);
  EXPECT_EQ(how, "line changed -> label+offset");
  // Without a label there is nothing to add the offset to, and the saved index comes back
  // unclamped: 9 for a list of two statements. A caller must check the range before using it, as
  // with the empty list below.
  EXPECT_EQ(ResolveResumeIndex(v4, 9, kNoIndex, at4, &how), 9u);
  EXPECT_EQ(how, "line changed -> saved index");
  EXPECT_EQ(ResolveResumeIndex({}, 3, 0, at4, &how), 3u);
  EXPECT_EQ(how, "empty");
  const ResumeRecord first = record_at(v1, 0, kNoIndex);
  EXPECT_EQ(first.prev, 0);
  EXPECT_EQ(first.gap, 0);
  // An offset of -1 stands for "no label", since 0 would mean the label statement itself.
  EXPECT_EQ(first.ofs, -1);
}

TEST(ChoiceRecordKeys, AddsClearAndRepair) {
  ScenarioVariables vars;
  const auto calls = Calls("select_add A a\nselect_add B b\nselect_layout cols=2\nselect_timeout 100\n");
  RecordChoiceAdd(vars, calls[0]);
  RecordChoiceAdd(vars, calls[1]);
  RecordChoiceLayout(vars, calls[2]);
  RecordChoiceTimeout(vars, calls[3]);
  EXPECT_EQ(vars.at("__resume.chn"), 2);
  EXPECT_EQ(vars.at("__resume.ch1"), HashCommand(calls[1]));
  ClearChoiceAdds(vars);
  // Five keys were written: the count, one fingerprint for each of the two adds, the layout and
  // the time limit. Clearing removes the first three.
  EXPECT_EQ(vars.size(), 2u) << "layout and time limit stay";

  vars = {{"__resume.chn", 100}, {"__resume.ch7", 1}, {"__resume.ch70", 1}, {"__resume.chl", 1},
          {"__resume.cht", 1},   {"__resume.ch", 1},  {"__resume.ch1x", 1}};
  // Keys are removed by their form: the count, and the prefix followed by digits alone. So ch7 and
  // ch70 go, although the entries below them are absent, while "ch" without a number and "ch1x"
  // stay.
  ClearChoiceAdds(vars);
  EXPECT_EQ(vars.size(), 4u);
  EXPECT_EQ(vars.count("__resume.ch"), 1u);
  EXPECT_EQ(vars.count("__resume.ch1x"), 1u);

  vars = {{"__resume.chn", -3}, {"__resume.ch0", 5}};
  // The count of -3 is taken as zero, so this add becomes the first entry and the count ends at 1.
  // Going on from -3 would leave a count that covers no entry.
  RecordChoiceAdd(vars, calls[0]);
  EXPECT_EQ(vars.at("__resume.chn"), 1) << "a damaged count is repaired";
  const ChoiceRecord taken = TakeChoiceRecord(vars);
  ASSERT_EQ(taken.adds.size(), 1u);
  EXPECT_TRUE(vars.empty());
}

// The cross-playthrough blob as the system save writes it (names sorted,
// snapshots as deltas from the previous one).
std::vector<std::uint8_t> WriteVarSnapBlob(const std::vector<std::pair<std::string, ScenarioVarMap>>& snaps) {
  // The tests write the layout by hand instead of calling the store's own serializer, so the
  // reader is checked against the format and not against a matching mistake in the writer.
  std::vector<std::uint8_t> out = {'T', 'V', 'G', '1'};
  auto u32 = [&out](std::uint32_t v) {
    // Numbers go out as four bytes, lowest first: 258 becomes 2, 1, 0, 0. Negative values are cast
    // to unsigned before and keep their bit pattern.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto str = [&](const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  };
  std::map<std::string, std::uint32_t> names;
  for (const auto& [name, vars] : snaps) {
    for (const auto& [var, value] : vars) names.emplace(var, 0);
  }
  std::uint32_t n = 0;
  // The map iterates in name order, so the indexes follow the sorted names: a, b and c become 0, 1
  // and 2 however the snapshots list them.
  for (auto& [name, index] : names) index = n++;
  u32(1);
  u32(n);
  for (const auto& [name, index] : names) str(name);
  u32(static_cast<std::uint32_t>(snaps.size()));
  std::map<std::uint32_t, std::int32_t> working;
  for (const auto& [name, vars] : snaps) {
    str(name);
    std::map<std::uint32_t, std::int32_t> next;
    for (const auto& [var, value] : vars) next[names[var]] = value;
    std::vector<std::uint32_t> removes;
    // A variable of the previous snapshot that is missing from this one must be removed
    // explicitly, or the reader would carry it on. In the round-trip test the second snapshot sets
    // b and c and removes a, index 0.
    for (const auto& [index, value] : working) {
      if (next.count(index) == 0) removes.push_back(index);
    }
    u32(static_cast<std::uint32_t>(next.size()));
    // Every variable of the snapshot is written, also one whose value did not change; only the
    // removals depend on the previous snapshot.
    for (const auto& [index, value] : next) {
      u32(index);
      u32(static_cast<std::uint32_t>(value));
    }
    u32(static_cast<std::uint32_t>(removes.size()));
    for (std::uint32_t index : removes) u32(index);
    working = next;
  }
  return out;
}

TEST(VarSnapBlob, RoundTripsAndRefusesTrailingBytes) {
  const std::vector<std::pair<std::string, ScenarioVarMap>> snaps = {
      {"scenario/ch1 *start", {{"a", 1}, {"b", -2}}},
      {"scenario/ch2", {{"b", 3}, {"c", 2147483647}}},
  };
  std::vector<std::uint8_t> blob = WriteVarSnapBlob(snaps);
  VarSnapshotStore store;
  ASSERT_TRUE(ParseVarSnapBlob(blob, store));
  ASSERT_EQ(store.table.size(), 2u);
  EXPECT_EQ(store.table.at("scenario/ch1 *start"), (ScenarioVarMap{{"a", 1}, {"b", -2}}));
  EXPECT_EQ(store.table.at("scenario/ch2"), (ScenarioVarMap{{"b", 3}, {"c", 2147483647}}));

  blob.push_back(0);
  // One byte too many refuses the whole blob, and the table filled by the earlier parse is
  // emptied, so a caller that wants to keep its content must parse into another store.
  EXPECT_FALSE(ParseVarSnapBlob(blob, store));
  EXPECT_TRUE(store.table.empty());
  blob.pop_back();
  // Byte 4 is the lowest byte of the version number, right after the four letters. The extra byte
  // was taken off first so that the version is the only thing wrong.
  blob[4] = 2;  // version
  EXPECT_FALSE(ParseVarSnapBlob(blob, store));
  // An empty blob is a success, not damage: nothing has been saved yet.
  EXPECT_TRUE(ParseVarSnapBlob({}, store));

  // A snapshot that removes an index it never set is accepted.
  std::vector<std::uint8_t> odd = {'T', 'V', 'G', '1', 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'x', 1, 0, 0,
                                   0,   1,   0,   0,   0, 's', 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(ParseVarSnapBlob(odd, store));
  EXPECT_TRUE(store.table.at("s").empty());
}

TEST(VarSnapBlob, GlobalStoreLoadsOnceAndKeepsItsContentOnADamagedBlob) {
  int calls = 0;
  VarSnapshotStore store;
  store.table["kept"] = {};
  store.loader = [&calls](std::vector<std::uint8_t>* blob) {
    ++calls;
    *blob = WriteVarSnapBlob({{"s", {{"a", 1}}}});
    blob->push_back(0);  // trailing byte
    return true;
  };
  // The loader reports success but delivers a blob the parser refuses. The store must then keep
  // its table, and must still count as loaded, or each later use would run the loader again.
  VarSnapshotStore::LoadOnce(store);
  VarSnapshotStore::LoadOnce(store);
  EXPECT_EQ(calls, 1) << "not retried";
  EXPECT_EQ(store.table.count("kept"), 1u);

  VarSnapshotStore good;
  good.loader = [](std::vector<std::uint8_t>* blob) {
    *blob = WriteVarSnapBlob({{"s", {{"a", 1}}}});
    return true;
  };
  VarSnapshotStore::LoadOnce(good);
  EXPECT_EQ(good.table.at("s"), (ScenarioVarMap{{"a", 1}}));
}

TEST(VarSnapshots, SaveEntriesRebuildTheStore) {
  VarSnapshotStore store;
  ScenarioVarMap vars = {{"x", 1}, {"__vsnap#3@scenario/a", 3}, {"__vsnap#3.k", 9}};
  EXPECT_FALSE(ExtractVarSnapshots(store, vars, false)) << "no version marker";
  // Even when the entries are refused they are stripped from the variables, so only x is left and
  // no snapshot key reaches the story.
  EXPECT_EQ(vars.size(), 1u);
  store.table["old"] = {};
  vars = {{"__vsnap#3@scenario/a", 3}};
  // With the last argument true the missing version marker is accepted, and the store is replaced
  // rather than merged: "old" goes, although these entries yield no snapshot.
  EXPECT_TRUE(ExtractVarSnapshots(store, vars, true));
  EXPECT_TRUE(store.table.empty());

  vars = {{"__vsnap#v", 1},     {"__vsnap#1@b", 1},    {"__vsnap#1.k", 7},      {"__vsnap#0@a", 0},
          {"__vsnap#0.__x", 1}, {"__vsnap#1024@c", 2}, {"__vsnap#0001@d", 3},   {"y", 4}};
  // The entries numbered 1024 and 0001 make no snapshot and the internal name __x is left out of
  // "a", yet all of their keys are removed from the variables. The numbers, not the map's order,
  // decide the sequence, so a (0) comes before b (1).
  EXPECT_TRUE(ExtractVarSnapshots(store, vars, false));
  EXPECT_EQ(vars, (ScenarioVarMap{{"y", 4}}));
  ASSERT_EQ(store.table.size(), 2u);
  EXPECT_EQ(store.table.at("b"), (ScenarioVarMap{{"k", 7}}));
  EXPECT_TRUE(store.table.at("a").empty());
  EXPECT_LT(store.sequences.at("a"), store.sequences.at("b")) << "put back in their order";
}

// Every snapshot the store holds (up to its 256) survives a save and load.
TEST(VarSnapshots, SaveVariablesCarryEverySnapshotTheStoreHolds) {
  VarSnapshotStore store;
  // Of 300 snapshots the last 256 remain, p44 to p299.
  for (int i = 0; i < 300; ++i) VarSnapshotStore::Put(store, "p" + std::to_string(i), {{"k", i}});
  ASSERT_EQ(store.table.size(), kMaxStoreSnapshots);
  std::unordered_map<std::string, int> saved;
  BuildSaveVariables(store, &saved, {{"x", 1}});
  ScenarioVarMap vars(saved.begin(), saved.end());
  VarSnapshotStore loaded;
  ASSERT_TRUE(ExtractVarSnapshots(loaded, vars, false));
  ASSERT_EQ(loaded.table.size(), kMaxStoreSnapshots);
  EXPECT_EQ(loaded.table.at("p299"), (ScenarioVarMap{{"k", 299}}));
  EXPECT_EQ(loaded.table.count("p43"), 0u) << "the oldest went when the 257th came";
  EXPECT_EQ(vars, (ScenarioVarMap{{"x", 1}}));
}

TEST(VarSnapshots, LimitsAndEviction) {
  VarSnapshotStore store;
  ScenarioVarMap big;
  for (int i = 0; i < 4096; ++i) big["v" + std::to_string(i)] = i;
  big["__internal"] = 1;
  // The 4096 ordinary variables are exactly the limit; __internal is neither counted nor copied.
  // One more ordinary variable refuses the whole snapshot instead of cutting it short.
  EXPECT_TRUE(VarSnapshotStore::Put(store, "big", big));
  big["one_more"] = 1;
  EXPECT_FALSE(VarSnapshotStore::Put(store, "bigger", big));
  // 5000 variables of which 1000 are internal: 4000 are copied.
  ScenarioVarMap mixed;
  for (int i = 0; i < 4000; ++i) mixed["m" + std::to_string(i)] = i;
  for (int i = 0; i < 1000; ++i) mixed["__m" + std::to_string(i)] = i;
  ASSERT_EQ(mixed.size(), 5000u);
  EXPECT_TRUE(VarSnapshotStore::Put(store, "mixed", mixed));
  EXPECT_EQ(store.table.at("mixed").size(), 4000u);
  // The length of 4 takes in the control character at the end, which makes the name unacceptable
  // even with no variables.
  EXPECT_FALSE(VarSnapshotStore::Put(store, std::string("bad\x01", 4), {}));
  store = VarSnapshotStore{};
  for (int i = 0; i <= static_cast<int>(kMaxStoreSnapshots); ++i) {  // 257 snapshots
    ASSERT_TRUE(VarSnapshotStore::Put(store, "s" + std::to_string(i), {{"a", i}}));
  }
  EXPECT_EQ(store.table.size(), 256u);
  EXPECT_EQ(store.table.count("s0"), 0u) << "the oldest went";
  // At this point s1 is the oldest. Replacing it evicts nothing and makes it the newest, so the
  // next new name pushes out s2 instead.
  ASSERT_TRUE(VarSnapshotStore::Put(store, "s1", {{"a", 1}}));
  ASSERT_TRUE(VarSnapshotStore::Put(store, "new", {{"a", 1}}));
  EXPECT_EQ(store.table.count("s1"), 1u) << "replacing gave it a new sequence";
  EXPECT_EQ(store.table.count("s2"), 0u);
}

// A scene replay leaves no trace in the store kept across playthroughs.
TEST(VarSnapshots, NoGlobalSnapshotDuringASceneReplay) {
  VarSnapshotStore& global = GetVarSnapGlobalStore();
  global = VarSnapshotStore{};
  // Both flags are set so that the replay state is the one thing that differs between the two
  // puts.
  global.enabled = true;
  global.loaded = true;
  GetReplayState().active = true;
  PutGlobalVarSnapshot("during", {{"a", 1}});
  EXPECT_EQ(global.Find("during"), nullptr);
  // The changed flag must stay clear too, or the next flush would write the store because of a
  // replay.
  EXPECT_FALSE(global.changed);
  GetReplayState() = ReplayState{};
  PutGlobalVarSnapshot("after", {{"a", 1}});
  EXPECT_NE(global.Find("after"), nullptr);
  EXPECT_TRUE(global.changed);
  // The store is shared by the whole process, so it is emptied again for the tests that follow.
  global = VarSnapshotStore{};
}

TEST(VarSnapshots, SnapPointKeys) {
  // The extension is dropped, and stars and blanks around the label are reduced to a single
  // leading star, so different spellings of one label give one key.
  EXPECT_EQ(MakeSnapPointKey("scenario/ch1.txt", "**start "), "scenario/ch1 *start");
  EXPECT_EQ(MakeSnapPointKey("scenario/ch1.txt", " "), "scenario/ch1");
  // Whatever precedes the scenario folder is cut and backslashes become slashes, while folders
  // below it stay part of the key.
  EXPECT_EQ(MakeSnapPointKey("data\\scenario\\ch1\\s01.txt", "*start"), "scenario/ch1/s01 *start");
  EXPECT_EQ(ScenarioKeyOfPath("s01.tsf"), "scenario/s01");
  // A dot in a folder name does not start an extension. A path without a scenario folder, as on
  // the next line, keeps only its file name.
  EXPECT_EQ(ScenarioKeyOfPath("a.b/scenario/c"), "scenario/c");
  EXPECT_EQ(ScenarioKeyOfPath("my.dir/file"), "scenario/file");
  EXPECT_EQ(MakeSnapPointKey("", "x"), "");
}

// Every snapshot the store keeps survives its blob: the store evicts below
// the reader's limit.
TEST(VarSnapBlob, EverySnapshotTheStoreKeepsIsReadBack) {
  static_assert(kMaxStoreSnapshots <= kMaxVarSnapshots);
  VarSnapshotStore store;
  for (std::uint32_t i = 0; i < kMaxStoreSnapshots + 5; ++i) {
    ASSERT_TRUE(VarSnapshotStore::Put(store, "p" + std::to_string(i), {{"v", static_cast<std::int32_t>(i)}}));
  }
  ASSERT_EQ(store.table.size(), kMaxStoreSnapshots);
  EXPECT_EQ(store.table.count("p4"), 0u) << "the oldest went first";
  VarSnapshotStore loaded;
  // Here the store's own serializer is used, so writer and reader are checked as a pair.
  ASSERT_TRUE(ParseVarSnapBlob(SerializeVarSnapStore(store), loaded));
  EXPECT_EQ(loaded.table, store.table);
  // Comparing the tables does not show the order. It matters because the sequences decide which
  // snapshot is evicted next after a load.
  EXPECT_LT(loaded.sequences.at("p5"), loaded.sequences.at("p6")) << "stamp order kept";
}

TEST(VarSnapBlob, FlushWritesOnlyAChangedStoreWithASaver) {
  VarSnapshotStore store;
  int writes = 0;
  bool answer = false;
  EXPECT_FALSE(FlushGlobalVarSnapStore(store)) << "no saver";
  // The saver returns answer by reference, so the same store can meet a failing write first and a
  // working one later.
  store.saver = [&](const std::vector<std::uint8_t>&) {
    ++writes;
    return answer;
  };
  EXPECT_FALSE(FlushGlobalVarSnapStore(store)) << "not changed";
  EXPECT_EQ(writes, 0);
  VarSnapshotStore::Put(store, "p", {{"a", 1}});
  EXPECT_FALSE(FlushGlobalVarSnapStore(store)) << "saver failed";
  EXPECT_TRUE(store.changed) << "stays dirty for the next write";
  answer = true;
  EXPECT_TRUE(FlushGlobalVarSnapStore(store));
  EXPECT_FALSE(store.changed);
  // Only the failed and the successful write reached the saver; the flush of the unchanged store
  // did not.
  EXPECT_EQ(writes, 2);
}

}  // namespace
}  // namespace torvex
