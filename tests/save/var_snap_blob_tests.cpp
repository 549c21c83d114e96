// The global variable-snapshot blob "TVG1": the documented byte example, the
// empty store, the limits, and the limit shared with the store.
#include <gtest/gtest.h>

#include "runtime/save/slots/var_snap_blob.h"

namespace torvex {
namespace {

// Pins down the bytes of the variable-snapshot blob by building them by hand and comparing them
// with what SerializeVarSnapEntries writes. Le gives 32-bit little-endian words and AppendText a
// length followed by the text. The layout is the magic, the version, a table of variable names,
// then the snapshots, each stored as its difference from the one before. DeserializeVarSnapEntries
// must return the same snapshots, or refuse a damaged blob as a whole.
std::vector<std::uint8_t> Le(std::initializer_list<std::uint32_t> words) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t w : words) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  }
  return out;
}

void Append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}
// The length counts bytes and no terminator follows: "p1" becomes 02 00 00 00 'p' '1'.
void AppendText(std::vector<std::uint8_t>& out, const std::string& text) {
  Append(out, Le({static_cast<std::uint32_t>(text.size())}));
  out.insert(out.end(), text.begin(), text.end());
}

TEST(VarSnapBlobFormat, EmptyStoreIsSixteenBytes) {
  const std::vector<std::uint8_t> blob = SerializeVarSnapEntries({});
  std::vector<std::uint8_t> expected = {'T', 'V', 'G', '1'};
  // Version 1, no names and no snapshots: three words after the four magic bytes make 16.
  Append(expected, Le({1, 0, 0}));
  EXPECT_EQ(blob, expected);
  std::vector<VarSnapEntry> back;
  EXPECT_TRUE(DeserializeVarSnapEntries(blob, &back));
  EXPECT_TRUE(back.empty());
}

TEST(VarSnapBlobFormat, DeltaExampleHasExactBytesAndRoundTrips) {
  const std::vector<VarSnapEntry> snaps = {{"p1", {{"a", 1}, {"b", 2}}}, {"p2", {{"b", 3}, {"c", 4}}},
                                           {"p3", {{"b", 3}, {"c", 4}}}};
  std::vector<std::uint8_t> expected = {'T', 'V', 'G', '1'};
  Append(expected, Le({1, 3}));
  AppendText(expected, "a");
  AppendText(expected, "b");
  AppendText(expected, "c");
  Append(expected, Le({3}));
  AppendText(expected, "p1");
  // Two changed variables as pairs of name index and value, a = 1 and b = 2, then a removed count
  // of 0.
  Append(expected, Le({2, 0, 1, 1, 2, 0}));
  AppendText(expected, "p2");
  // Against p1, b becomes 3 and c is new with 4; then one removal, index 0, which is a.
  Append(expected, Le({2, 1, 3, 2, 4, 1, 0}));
  AppendText(expected, "p3");  // identical to the one before: nothing changed or removed
  Append(expected, Le({0, 0}));
  const std::vector<std::uint8_t> blob = SerializeVarSnapEntries(snaps);
  EXPECT_EQ(blob, expected);

  std::vector<VarSnapEntry> back;
  ASSERT_TRUE(DeserializeVarSnapEntries(blob, &back));
  ASSERT_EQ(back.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].point, snaps[i].point);
    EXPECT_EQ(back[i].variables, snaps[i].variables);
  }
}

TEST(VarSnapBlobFormat, ReaderRefusesBrokenBlobsWhole) {
  const std::vector<std::uint8_t> good = SerializeVarSnapEntries({{"p", {{"x", 7}}}});
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
  };
  // Offset 30 is the index of the changed variable: 12 bytes of header, 5 for the name "x", 4 for
  // the snapshot count, 5 for the point "p" and 4 for the changed count. The table has one name,
  // so index 9 is out of range.
  const Case cases[] = {{"magic", 0, 'X'}, {"version", 4, 2}, {"name index past the table", 30, 9}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad = good;
    bad[c.offset] = c.value;
    // The old entry shows that a refusal also empties the output.
    std::vector<VarSnapEntry> out = {{"stale", {}}};
    EXPECT_FALSE(DeserializeVarSnapEntries(bad, &out)) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
  // The reader has to use up the whole blob; one extra byte is enough to refuse it.
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0);
  std::vector<VarSnapEntry> out;
  EXPECT_FALSE(DeserializeVarSnapEntries(trailing, &out));
  std::vector<std::uint8_t> reserved_name = {'T', 'V', 'G', '1'};
  Append(reserved_name, Le({1, 1}));
  // A variable name that starts with two underscores is refused, even when no snapshot uses it.
  AppendText(reserved_name, "__x");
  Append(reserved_name, Le({0}));
  EXPECT_FALSE(DeserializeVarSnapEntries(reserved_name, &out));
}

// The store keeps as many snapshots as points can be registered; every one
// of them must come back from the blob (the reader once stopped at 256).
TEST(VarSnapBlobFormat, AsManySnapshotsAsTheStoreKeepsReadBack) {
  std::vector<VarSnapEntry> snaps;
  for (std::uint32_t i = 0; i < kMaxVarSnapshots; ++i) snaps.push_back({"p" + std::to_string(i), {{"v", int(i)}}});
  std::vector<VarSnapEntry> back;
  ASSERT_TRUE(DeserializeVarSnapEntries(SerializeVarSnapEntries(snaps), &back));
  ASSERT_EQ(back.size(), kMaxVarSnapshots);
  EXPECT_EQ(back.back().variables.at("v"), int(kMaxVarSnapshots - 1));

  // One snapshot above the shared limit makes the reader refuse the blob instead of returning the
  // first ones.
  snaps.push_back({"one too many", {}});
  EXPECT_FALSE(DeserializeVarSnapEntries(SerializeVarSnapEntries(snaps), &back));
}

}  // namespace
}  // namespace torvex
