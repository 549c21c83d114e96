// Snap points, snapshot clearing, the read-key mode and the snapshots in a
// save's variable map.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "api/api_test_util.h"
#include "runtime/api/host/save_variables.h"
#include "runtime/scenario/read_marks.h"
#include "runtime/scenario/var_snapshot.h"
#include "runtime/script/system_script_scenario.h"

namespace torvex::testing {
namespace {

// Drives the System snapshot and read-key calls through Call, then checks both the reply in
// m_result and the state behind GetVarSnapStore, GetVarSnapGlobalStore and GetReadKeySettings.
// Tests on this fixture share that state, so each relies on the teardown to put it back. The plain
// tests further down build their own local stores and check eviction by size and the numbering of
// snapshots in a save's variable map.
class VarSnapTest : public ApiTest {
 protected:
  void TearDown() override {
    VarSnapshotStore::Clear(GetVarSnapStore());
    GetVarSnapStore().snapPoints.clear();
    VarSnapshotStore::Clear(GetVarSnapGlobalStore());
    GetVarSnapGlobalStore().enabled = false;
    GetReadKeySettings() = ReadKeySettings{};
    ApiTest::TearDown();
  }
};

TEST_F(VarSnapTest, SnapPointsAndClearing) {
  const std::string key = MakeSnapPointKey("scenario/a", "*start");
  ASSERT_TRUE(Call("System", "addVarSnapPoint", {Arg("scenario/a"), Arg("*start")}));
  EXPECT_EQ(m_result, "[Line 1] System.addVarSnapPoint ok " + key);
  // The one-argument spelling gives the same key as the two-argument call above, so the call
  // succeeds but the set still holds one entry.
  ASSERT_TRUE(Call("System", "addVarSnapPoint", {Arg("scenario/a *start")}));
  EXPECT_EQ(GetVarSnapStore().snapPoints.size(), 1u);
  // Starts from the current size, 1, so p1 to p1023 bring the set to exactly 1024 and the next new
  // key is refused.
  for (int i = GetVarSnapStore().snapPoints.size(); i < 1024; ++i) {
    ASSERT_TRUE(Call("System", "addVarSnapPoint", {Arg("p" + std::to_string(i))})) << i;
  }
  EXPECT_FALSE(Call("System", "addVarSnapPoint", {Arg("one more")}));
  EXPECT_TRUE(m_result.starts_with("[Line 1] System.addVarSnapPoint failed")) << m_result;
  EXPECT_FALSE(Call("System", "addVarSnapPoint"));
  // Emptying the full set first matters: the 200-character key below could not be added while 1024
  // points are held.
  ASSERT_TRUE(Call("System", "clearVarSnapPoints"));
  EXPECT_TRUE(GetVarSnapStore().snapPoints.empty());
  EXPECT_TRUE(AddVarSnapPoint(std::string(200, 'k')));
  EXPECT_FALSE(AddVarSnapPoint(std::string(201, 'k')));
  EXPECT_FALSE(AddVarSnapPoint("a\tb"));
  EXPECT_FALSE(AddVarSnapPoint(""));
  GetVarSnapStore().snapPoints.clear();

  // One argument is the key as written in clearVarSnap; the global form
  // tries the normalised key first.
  VarSnapshotStore::Insert(GetVarSnapStore(), "a *b", {{"x", 1}}, 1);
  ASSERT_TRUE(Call("System", "clearVarSnap", {Arg("a *b")}));
  EXPECT_EQ(m_result, "[Line 1] System.clearVarSnap ok a *b");
  // Clearing a key that is no longer there still counts as success; only the reply text differs.
  ASSERT_TRUE(Call("System", "clearVarSnap", {Arg("a *b")}));
  EXPECT_EQ(m_result, "[Line 1] System.clearVarSnap (無かった) a *b");
  GetVarSnapGlobalStore().loaded = true;
  VarSnapshotStore::Insert(GetVarSnapGlobalStore(), "a *b", {{"x", 1}}, 1);
  ASSERT_TRUE(Call("System", "clearVarSnapGlobal", {Arg("a *b")}));
  EXPECT_EQ(m_result, "[Line 1] System.clearVarSnapGlobal ok a *b");
  EXPECT_TRUE(GetVarSnapGlobalStore().changed);
  ASSERT_TRUE(Call("System", "setVarSnapGlobal", {Arg("true", false)}));
  EXPECT_EQ(m_result, "[Line 1] System.setVarSnapGlobal 1");
  EXPECT_TRUE(GetVarSnapGlobalStore().enabled);
}

TEST_F(VarSnapTest, ReadKeyMode) {
  ASSERT_TRUE(Call("System", "setReadKeyMode", {Arg("line"), Arg("0", false)}));
  EXPECT_EQ(m_result, "[Line 1] System.setReadKeyMode line（text の記録は引き継がない）");
  EXPECT_EQ(GetReadKeySettings().mode, 1);
  EXPECT_FALSE(GetReadKeySettings().carryOver);
  // An unknown mode name fails and leaves the mode at 1, as set by the call before.
  EXPECT_FALSE(Call("System", "setReadKeyMode", {Arg("page")}));
  EXPECT_EQ(m_result,
            "[Line 1] System.setReadKeyMode: \"text\" か \"line\" を渡してください（今の見分け方のまま）: page");
  EXPECT_EQ(GetReadKeySettings().mode, 1);
  // With the second argument left out, carryOver returns to true rather than keeping the false set
  // earlier.
  ASSERT_TRUE(Call("System", "setReadKeyMode", {Arg("text")}));
  EXPECT_EQ(m_result, "[Line 1] System.setReadKeyMode text");
  EXPECT_TRUE(GetReadKeySettings().carryOver);
}

// The snapshots the system save keeps across playthroughs hold at most
// their blob's bytes: past them the oldest go, the blob stays within them,
// and a snapshot larger than all of it is refused.
TEST(VarSnapStore, OldestSnapshotsGoPastTheBlobsBytes) {
  VarSnapshotStore store;
  ScenarioVarMap vars;
  // The names alone come to 406,890 bytes, so one such snapshot must fit the cap while three
  // together must not.
  for (int i = 0; i < 2000; ++i) vars[std::string(200, 'n') + std::to_string(i)] = i;
  for (int s = 0; s < 3; ++s) ASSERT_TRUE(VarSnapshotStore::Put(store, "p" + std::to_string(s), vars));
  EXPECT_EQ(store.Find("p0"), nullptr);
  ASSERT_NE(store.Find("p2"), nullptr);
  EXPECT_LE(SerializeVarSnapStore(store).size(), kVarSnapCap.bytes);
  ScenarioVarMap huge;
  for (int i = 0; i < 4000; ++i) huge[std::string(200, 'h') + std::to_string(i)] = i;
  // A refused Put must not evict anything on the way, which is why p2 is looked up again
  // afterwards.
  EXPECT_FALSE(VarSnapshotStore::Put(store, "huge", huge));
  EXPECT_EQ(store.Find("huge"), nullptr);
  EXPECT_NE(store.Find("p2"), nullptr);
}

TEST(SaveVariables, SnapshotsNumberedOldestFirstWithinTheBudget) {
  VarSnapshotStore store;
  // Inserted newest first, so numbering by insertion order would fail: the last argument decides,
  // and 5 comes before 9.
  VarSnapshotStore::Insert(store, "late", {{"a", 2}}, 9);
  VarSnapshotStore::Insert(store, "early", {{"a", 1}}, 5);
  std::unordered_map<std::string, int> out;
  // The __vsnap# entry already among the input variables is dropped, so rows from an earlier save
  // cannot mix with the fresh ones.
  BuildSaveVariables(store, &out, {{"v", 3}, {"__vsnap#0.stale", 7}});
  const std::unordered_map<std::string, int> expected = {
      {"v", 3}, {"__vsnap#v", 1}, {"__vsnap#0@early", 0}, {"__vsnap#0.a", 1}, {"__vsnap#1@late", 1},
      {"__vsnap#1.a", 2}};
  EXPECT_EQ(out, expected);

  std::unordered_map<std::string, int> many;
  for (int i = 0; i < 99990; ++i) many["v" + std::to_string(i)] = i;
  VarSnapshotStore big;
  ScenarioVarMap twenty;
  for (int i = 0; i < 20; ++i) twenty["s" + std::to_string(i)] = i;
  VarSnapshotStore::Insert(big, "k", twenty, 1);
  std::string logged;
  // The snapshot needs 21 rows, one for its key and 20 for its values, and is left out whole
  // rather than cut short. The result is the 99990 variables plus the __vsnap#v row; the rows out
  // held from the first call are gone too.
  BuildSaveVariables(big, &out, many, [&logged](const std::string& text) { logged = text; });
  EXPECT_EQ(out.size(), 99991u);
  EXPECT_NE(logged.find("古い控え 1 個"), std::string::npos) << logged;
  EXPECT_EQ(TrimSpaceTab(" \t \t"), "");
  // The newline is not trimmed, and it also shields the space in front of it.
  EXPECT_EQ(TrimSpaceTab("\t a b \n"), "a b \n");
}

}  // namespace
}  // namespace torvex::testing
