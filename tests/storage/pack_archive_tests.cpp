// PackArchive: mount order and policy, lookups, patch packs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/pack_format.h"
#include "runtime/storage/storage_private.h"
#include "runtime/storage/tool_settings_pack.h"
#include "storage/storage_test_util.h"

namespace torvex {
namespace {

using testing::BuildTestPack;
using testing::MakeEntry;
using testing::MakePatchInfo;
using testing::TempDir;
using testing::TestPackEntry;
using testing::TestPackOptions;

// Packs with the default options: version 3 without encryption or HMAC, which is how the strict
// policy's refusal text below describes them. They open with an empty pass phrase, so tests that
// are not about protection pass u"" to Init.
std::vector<std::uint8_t> PlainPack(const std::vector<TestPackEntry>& entries) {
  return BuildTestPack(TestPackOptions{}, entries);
}

// The archive is one instance for the whole process, so mounts, policy and settings would carry
// over into the next test. Each test therefore starts and ends with Reset.
class PackArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Some tests also call this halfway, to mount the same folder again under other conditions. It
  // puts the policy, the worker limit and the patch settings back too, so a test has to set its
  // own values after the call, not before it.
  static void Reset() {
    PackArchive::Instance().Shutdown();
    PackArchive::Instance().SetStrictPolicy(false);
    PackArchive::SetMountWorkerLimit(0);
    StorePatchSettings(PatchSettings{});
  }
  // Returns a marker instead of failing, so a missing entry shows up as readable text in the
  // comparison and cannot be taken for an entry that is there but empty.
  static std::string Read(std::string_view path) {
    std::vector<std::uint8_t> out;
    if (!PackArchive::Instance().GetFileData(path, &out)) return "<missing>";
    return testing::AsText(out);
  }
  PackArchive& archive = PackArchive::Instance();
  // Destroyed with the fixture, which is after TearDown has shut the archive down, so no pack in
  // this folder is still mounted at that point.
  TempDir dir;
};

// Mounts the same five packs with one worker and with eight. Packs may finish opening in any order
// when several workers run, but the mount order, the lookups and the log text must not depend on
// that.
TEST_F(PackArchiveTest, MountsInListingOrderWithTheSameLogsForOneAndEightWorkers) {
  // The files are written out of order and with mixed case on purpose. Each pack holds which.txt
  // with its own name as content, which tells the pack a lookup reached, and one entry under id/
  // that is unique to it, which makes the mount order visible in the listing.
  for (const char* name : {"data10.taf", "data2.taf", "data2_movie.taf", "Data1.TAF", "extra.taf"}) {
    dir.Write(name, PlainPack({MakeEntry(u"which.txt", name), MakeEntry(AsciiToWide(std::string("id/") + name), name)}));
  }
  std::string logs[2];
  int workers[2];
  const int limits[2] = {1, 8};
  for (int run = 0; run < 2; ++run) {
    // Without this the second run would find the packs already mounted and Init would return 0
    // instead of 5. The limit follows it because Reset sets the limit back to 0.
    Reset();
    PackArchive::SetMountWorkerLimit(limits[run]);
    DebugCapture capture;
    EXPECT_EQ(archive.Init(dir.path(), u"", false), 5);
    logs[run] = capture.Text();
    workers[run] = LastMountWorkerCount();
    std::vector<std::u16string> names;
    archive.ListEntryNames(&names, 200);
    std::vector<std::u16string> ids;
    for (const std::u16string& n : names) {
      // which.txt is skipped, and the three characters of "id/" are cut off, so "id/data2.taf"
      // leaves "data2.taf".
      if (n.starts_with(u"id/")) ids.push_back(n.substr(3));
    }
    // Numbers in names count as numbers and case is ignored: Data1 comes before data2, and data2
    // before data10, where a plain character sort would put data10 before data2. The movie pack
    // follows the data pack of its number, and extra.taf comes last.
    EXPECT_EQ(ids, (std::vector<std::u16string>{u"Data1.TAF", u"data2.taf", u"data2_movie.taf", u"data10.taf",
                                                u"extra.taf"}));
    // All five packs hold this entry, so the answer is the first mounted one.
    EXPECT_EQ(Read("which.txt"), "Data1.TAF");
    EXPECT_EQ(archive.GetMountedPackPaths(),
              (std::vector<std::string>{dir.File("Data1.TAF"), dir.File("data2.taf"), dir.File("data2_movie.taf"),
                                        dir.File("data10.taf"), dir.File("extra.taf")}));
    EXPECT_TRUE(archive.GetPackLoadFailures().empty());
  }
  EXPECT_EQ(workers[0], 1);
  // The expected count is the limit itself, although the folder holds only five packs.
  EXPECT_EQ(workers[1], 8);
  // Compares the whole text, so a line logged straight from a worker as its pack finishes would
  // break this whenever the order changed.
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_NE(logs[0].find("[PackArchive] Init: searching " + dir.path() + "/*.taf\n"), std::string::npos);
  EXPECT_NE(logs[0].find("[PackArchive] Total mounted: 5 pack(s)\n"), std::string::npos);
  EXPECT_EQ(logs[0].find("Failed to open"), std::string::npos);
}

TEST_F(PackArchiveTest, ListedAndGuessedNamesMountOnceAndSecondInitFindsNothing) {
  dir.Write("data0.taf", PlainPack({MakeEntry(u"a.txt", "zero")}));
  dir.Write("kelvane.taf", PlainPack({MakeEntry(u"a.txt", "tool")}));
  {
    DebugCapture capture;
    // Two .taf files lie in the folder but the result is 1: the tool settings pack is skipped with
    // a log line and is neither counted nor reported as a failure.
    EXPECT_EQ(archive.Init(dir.path(), u"", true), 1);
    EXPECT_EQ(LastMountWorkerCount(), 0);  // one listed pack: the calling thread
    const std::string log = capture.Text();
    EXPECT_NE(log.find("[PackArchive] Mounted: " + dir.File("data0.taf") + " (entries: 1)\n"), std::string::npos);
    EXPECT_NE(log.find("[PackArchive] Skipped (tool settings pack): " + dir.File("kelvane.taf")), std::string::npos);
    EXPECT_EQ(log.find("Failed"), std::string::npos);
  }
  DebugCapture capture;
  // The trailing slash must not make data0.taf look like a different file. Init returns the packs
  // newly mounted by this call, so 0 here does not mean that the archive is empty: the single
  // entry from the first call is still listed below.
  EXPECT_EQ(archive.Init(dir.path() + "/", u"", false), 0);
  EXPECT_NE(capture.Text().find("[PackArchive] Init: no .taf files found"), std::string::npos);
  std::vector<std::u16string> names;
  archive.ListEntryNames(&names, 10);
  EXPECT_EQ(names.size(), 1u);
}

TEST_F(PackArchiveTest, StrictPolicyRefusesUnprotectedAndBrokenPacks) {
  const std::string plain = dir.Write("data0.taf", PlainPack({MakeEntry(u"a.txt", "x")}));
  const std::string broken = dir.Write("data1.taf", std::string("TPCK broken"));
  // Has to be set before Init, which applies it while mounting.
  archive.SetStrictPolicy(true);
  {
    DebugCapture capture;
    EXPECT_EQ(archive.Init(dir.path(), u"", false), 0);
    EXPECT_NE(capture.Text().find("暗号化と改ざんの検査（HMAC）の無いパックは読みません: " + plain), std::string::npos);
  }
  const std::vector<PackRefusal> refusals = archive.GetRefusals();
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_EQ(refusals[0].path, plain);
  // Compared in full because this text explains the refusal to the reader. For the broken pack
  // only the beginning is compared, since the part in brackets gives the particular cause.
  EXPECT_EQ(refusals[0].reason,
            "版 v3・暗号化なし・HMAC なし。配布物は v3 の、暗号化・HMAC ありのパックか、作品の鍵で署名した動画のパック"
            "だけを読みます（1.0.4 以前の Quillan・torvexpack や、作品の鍵（--workkey）を使わずに作ったパック）");
  EXPECT_EQ(refusals[1].path, broken);
  EXPECT_TRUE(refusals[1].reason.starts_with("開けません（"));
  EXPECT_FALSE(archive.IsActive());
  // Under the strict policy each refusal is also a load failure, with the same path, order and
  // text.
  const std::vector<PackLoadFailure> failures = archive.GetPackLoadFailures();
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].path, plain);
  EXPECT_EQ(failures[0].message, refusals[0].reason);
  EXPECT_EQ(failures[1].path, broken);
  EXPECT_EQ(failures[1].message, refusals[1].reason);

  // Also turns the strict policy off. Now the plain pack mounts and the broken one is a load
  // failure with the short message, while the list of refusals stays empty: that list is for the
  // strict policy.
  Reset();
  DebugCapture capture;
  EXPECT_EQ(archive.Init(dir.path(), u"", false), 1);
  EXPECT_NE(capture.Text().find("[PackArchive] Failed to open: " + broken + "\n"), std::string::npos);
  EXPECT_TRUE(archive.GetRefusals().empty());
  EXPECT_EQ(archive.GetMountedPackPaths(), std::vector<std::string>{plain});
  ASSERT_EQ(archive.GetPackLoadFailures().size(), 1u);
  EXPECT_EQ(archive.GetPackLoadFailures()[0].path, broken);
  EXPECT_EQ(archive.GetPackLoadFailures()[0].message, "Failed to open");
  archive.Shutdown();
  EXPECT_FALSE(archive.IsActive());
  EXPECT_TRUE(archive.GetMountedPackPaths().empty());
  EXPECT_TRUE(archive.GetPackLoadFailures().empty());
  // A lookup after Shutdown answers false, even for an entry that was mounted a moment ago.
  EXPECT_FALSE(archive.Exists("a.txt"));
}

// The counterpart of the refusals above: with encryption, HMAC and the right pass phrase, the same
// policy mounts the pack and its entries can be read.
TEST_F(PackArchiveTest, StrictPolicyMountsTheFullyProtectedPack) {
  dir.Write("data0.taf", testing::ProtectedPackBytes());
  archive.SetStrictPolicy(true);
  EXPECT_EQ(archive.Init(dir.path(), testing::kTestPassPhrase, false), 1);
  EXPECT_TRUE(archive.GetRefusals().empty());
  EXPECT_EQ(Read("script/main.txt"), "print('hello')\n");
}

// Damage inside a pack (64 bytes changed in the middle or at the end, the
// last byte cut) leaves the header and index readable, so the pack mounts
// unless it carries a whole-file HMAC. Every entry then reads back as
// written or is refused, and each refusal names the pack and the entry.
TEST_F(PackArchiveTest, DamagedEntriesAreRefusedWithPackAndEntryNamed) {
  struct Kind {
    const char* label;
    int version;
    std::uint16_t flags;
  };
  // The last kind is the one that carries the whole-file HMAC, and the count expected from Init
  // below relies on there being exactly one such kind.
  const Kind kinds[] = {
      {"v1 plain", 1, 0},
      {"v1 encrypted", 1, kPackFlagEncrypted},
      {"v2 plain", 2, 0},
      {"v2 encrypted", 2, kPackFlagEncrypted | kPackFlagIndexEncrypted},
      {"v3 plain", 3, 0},
      {"v3 encrypted", 3, kPackFlagEncrypted | kPackFlagIndexEncrypted | kPackFlagCountsEncrypted | kPackFlagKeystream},
      {"v3 signed plain", 3, kPackFlagSignedPlain},
      {"v3 whole-file HMAC", 3, testing::kAllV3Protection},
  };
  // The index is also written as one digit into the entry names, which works for up to ten kinds.
  constexpr std::size_t kKinds = std::size(kinds);
  // Each pack's entries under a folder of its own, so that no lookup falls
  // through to another pack.
  std::vector<TestPackEntry> entries[kKinds];
  std::vector<std::uint8_t> intact[kKinds];
  for (std::size_t k = 0; k < kKinds; ++k) {
    for (int i = 0; i < 6; ++i) {
      TestPackEntry entry;
      // For the third kind and the fourth entry this gives k2\part3.bin. The log is searched for
      // the same spelling further down, backslash included.
      entry.name = u"k" + std::u16string(1, static_cast<char16_t>(u'0' + k)) + u"\\part" +
                   std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".bin";
      // Sizes run from 3000 to 4000 bytes and each entry has its own pattern seed, so the content
      // of one entry cannot pass for that of another. The odd entries are compressed, so both
      // stored and compressed data meet each kind of damage.
      entry.content = testing::PatternBytes(3000 + 200 * static_cast<std::size_t>(i), static_cast<std::uint32_t>(i + 1));
      entry.compress = i % 2 == 1;
      entries[k].push_back(std::move(entry));
    }
    TestPackOptions options;
    options.version = kinds[k].version;
    options.flags = kinds[k].flags;
    options.pass_phrase = testing::kTestPassPhrase;
    // Kept undamaged; each round below alters a copy, so the damage of one round does not add to
    // that of the next.
    intact[k] = BuildTestPack(options, entries[k]);
  }
  for (const char* damage : {"middle", "end", "cut"}) {
    // Unmounts the packs of the previous round before their files are written again under the same
    // names.
    Reset();
    std::string paths[kKinds];
    for (std::size_t k = 0; k < kKinds; ++k) {
      std::vector<std::uint8_t> bytes = intact[k];
      if (std::string_view(damage) == "cut") {
        bytes.pop_back();
      } else {
        // For a pack of 20000 bytes, "middle" changes bytes 9968 to 10031 and "end" changes 19936
        // to 19999. XOR with a value other than zero is sure to change each byte it touches.
        const std::size_t at = std::string_view(damage) == "middle" ? bytes.size() / 2 - 32 : bytes.size() - 64;
        for (std::size_t i = at; i < at + 64; ++i) bytes[i] ^= 0xA5;
      }
      paths[k] = dir.Write("data" + std::to_string(k) + ".taf", bytes);
    }
    // The packs open side by side: one key derivation's time for all.
    PackArchive::SetMountWorkerLimit(static_cast<int>(kKinds));
    DebugCapture capture;
    // Seven of the eight packs mount. The one with the whole-file HMAC fails because that check
    // covers the damaged bytes before any entry is asked for.
    EXPECT_EQ(archive.Init(dir.path(), testing::kTestPassPhrase, false), static_cast<int>(kKinds) - 1) << damage;
    for (std::size_t k = 0; k < kKinds; ++k) {
      const std::string label = std::string(kinds[k].label) + ", " + damage;
      if (kinds[k].flags & kPackFlagFileHmac) {
        EXPECT_TRUE(capture.Contains("[PackArchive] Failed to open: " + paths[k] + "\n")) << label;
        EXPECT_FALSE(archive.Exists(entries[k][0].name)) << label;
        continue;
      }
      std::vector<std::string> refused;
      for (const TestPackEntry& entry : entries[k]) {
        std::vector<std::uint8_t> out;
        const std::string name = WideToUtf8(entry.name);
        // The damage reaches only part of a pack, so either answer is allowed for an entry. What
        // must not happen is success with different content, or a refusal without the log line.
        if (archive.GetFileData(entry.name, &out)) {
          EXPECT_EQ(out, entry.content) << label << ": " << name << " read back changed";
          continue;
        }
        refused.push_back(name);
        EXPECT_TRUE(capture.Contains("[PackArchive] GetFileData DAMAGED: \"" + name + "\" in " + paths[k] + "\n"))
            << label << ": " << name << "\n" << capture.Text();
      }
      // Shows that the damage did hit an entry; otherwise the loop above could pass without
      // testing anything. It must be an ASSERT, as back() on an empty vector is undefined.
      ASSERT_FALSE(refused.empty()) << label;
      // Entries are read in the order they were packed, so the last refusal is the last entry when
      // the tail is damaged. Damage in the middle may hit a different entry in each kind of pack,
      // so nothing is expected there.
      if (std::string_view(damage) != "middle") EXPECT_EQ(refused.back(), WideToUtf8(entries[k].back().name)) << label;
    }
  }
}

TEST_F(PackArchiveTest, LookupsNormaliseStripAndPreferTheFirstPack) {
  // bg.png exists both bare and under image, and image/bg.png is in both packs, so each content
  // below tells which entry and which pack answered.
  dir.Write("data0.taf", PlainPack({MakeEntry(u"data0/a.png", "A"), MakeEntry(u"image\\bg.png", "zero"),
                                    MakeEntry(u"data0/script/macro/common.txt", "m"), MakeEntry(u"bg.png", "bare")}));
  dir.Write("data1.taf", PlainPack({MakeEntry(u"Image/BG.png", "one"), MakeEntry(u"script/macro/x.txt", "x")}));
  ASSERT_EQ(archive.Init(dir.path(), u"", false), 2);
  // Leading separators are dropped, both slashes mean the same and case is ignored.
  for (const char* spelling : {"/data0/a.png", "\\\\data0\\a.png", "data0\\a.png", "DATA0/A.PNG"}) {
    EXPECT_EQ(Read(spelling), "A") << spelling;
  }
  EXPECT_EQ(Read("image/bg.png"), "zero");
  // No entry has this full path, so leading folders are dropped until one matches. Dropping sys
  // gives image\bg.png and "zero"; the shorter bg.png would also match, but the longer path is
  // preferred. On the next line other\bg.png is missing too, so the search goes on to the bare
  // name.
  EXPECT_EQ(Read("sys\\image\\bg.png"), "zero");
  EXPECT_EQ(Read("sys\\other\\bg.png"), "bare");
  EXPECT_TRUE(archive.Exists(u"x\\y\\script\\macro\\x.txt"));
  EXPECT_FALSE(archive.Exists("missing.png"));
  {
    DebugCapture capture;
    std::vector<std::uint8_t> out;
    // An empty name is refused silently, while a missing one is logged in its normalised form: the
    // leading slash is gone and the separators are backslashes, but the case is as given.
    EXPECT_FALSE(archive.GetFileData(std::string_view(), &out));
    EXPECT_EQ(capture.Text(), "");
    EXPECT_FALSE(archive.GetFileData("/Missing/File.png", &out));
    EXPECT_EQ(capture.Text(), "[PackArchive] GetFileData NOT FOUND: \"Missing\\File.png\"\n");
  }
  std::vector<std::u16string> names;
  archive.ListEntries(u"script\\macro\\", &names, 100);
  // The folder also matches behind a leading data0/, and the names come back as the packs spell
  // them, not normalised.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"data0/script/macro/common.txt", u"script/macro/x.txt"}));
  // The vector still holds two names from the call before. Ending with one shows that the list is
  // replaced, not appended to, and that the limit holds.
  archive.ListEntries(u"script\\macro\\", &names, 1);
  EXPECT_EQ(names.size(), 1u);
}

TEST_F(PackArchiveTest, ReadsWithAListOfPassPhrases) {
  TestPackOptions options;
  options.version = 1;
  options.flags = kPackFlagEncrypted;
  options.pass_phrase = u"second";
  const std::string path = dir.Write("kelvane.taf", BuildTestPack(options, {MakeEntry(u"system/Config.txt", "cfg")}));
  std::vector<std::uint8_t> out;
  // The result is the index of the pass phrase that opened the pack, here 1 for "second". Negative
  // values are failures: -2 when none of the phrases fits and -1 when there is no such file.
  EXPECT_EQ(ReadPackEntryWithPassPhrases(path, {u"first", u"second", u"third"}, u"system\\config.txt", &out), 1);
  EXPECT_EQ(testing::AsText(out), "cfg");
  EXPECT_EQ(ReadPackEntryWithPassPhrases(path, {u"first", u"third"}, u"system/config.txt", &out), -2);
  EXPECT_EQ(ReadPackEntryWithPassPhrases(dir.File("none.taf"), {u"second"}, u"x", &out), -1);
}

// The settings tool's Config.txt: from its pack when one of the pass
// phrases opens it, else from the tool's folder.
TEST_F(PackArchiveTest, ToolSettingsConfigFromPackOrFolder) {
  TestPackOptions options;
  options.version = 1;
  options.flags = kPackFlagEncrypted;
  options.pass_phrase = u"keyed";
  dir.Write("KELVANE.taf", BuildTestPack(options, {MakeEntry(u"Config.txt", "[GameConfig]\nfrom=pack\n")}));
  // The pack is found although its name is in capitals here. The phrases are tried as a list, so
  // one that fits is enough.
  EXPECT_EQ(ReadToolSettingsConfig(dir.path(), {u"keyed", u""}), "[GameConfig]\nfrom=pack\n");
  // The pack cannot be opened and there is no folder yet, so there is no value at all rather than
  // an empty text.
  EXPECT_EQ(ReadToolSettingsConfig(dir.path(), {u""}), std::nullopt);
  dir.Write("Kelvane/Config.txt", std::string("[GameConfig]\nfrom=folder\n"));
  DebugCapture capture;
  EXPECT_EQ(ReadToolSettingsConfig(dir.path(), {u"other", u""}), "[GameConfig]\nfrom=folder\n");
  EXPECT_TRUE(capture.Contains("設定ツールのパックを開けません（鍵が合いません）"));
  // Beside the tool's program (a file named like the tool) its folder has
  // the ".d" name.
  std::filesystem::remove_all(std::filesystem::path(dir.path()) / "Kelvane");
  // The folder had to be removed first, because a file and a folder cannot share one name.
  dir.Write("Kelvane", std::string("program"));
  dir.Write("Kelvane.d/Config.txt", std::string("[GameConfig]\nfrom=beside\n"));
  EXPECT_EQ(ReadToolSettingsConfig(dir.path(), {u""}), "[GameConfig]\nfrom=beside\n");
}

class PatchPackTest : public PackArchiveTest {
 protected:
  std::vector<std::uint8_t> Patch(int number, std::vector<TestPackEntry> entries, const std::string& info) {
    // The patch information travels as an ordinary entry of the pack. An empty text leaves it out,
    // which gives a patch without any information.
    if (!info.empty()) entries.push_back(MakeEntry(u"torvex_patch.txt", info));
    (void)number;
    return PlainPack(entries);
  }
};

// Two patches over one base. Patch 02 replaces a.png from both the base and patch 01, and its
// delete mark hides b.png in both as well.
TEST_F(PatchPackTest, HigherPatchWinsAndDeletesHideEntries) {
  const std::vector<std::uint8_t> base = PlainPack({MakeEntry(u"bg/a.png", "base"), MakeEntry(u"bg/b.png", "base b"),
                                                    MakeEntry(u"image/bg.png", "base bg")});
  dir.Write("data0.taf", base);
  dir.Write("extra.taf", PlainPack({MakeEntry(u"other/x.png", "extra")}));
  const std::vector<testing::TestPatchBase> bases = {{"data0.taf", base.size(), ""}};
  dir.Write("patch01.taf", Patch(1, {MakeEntry(u"data0/bg/a.png", "p1"), MakeEntry(u"data0/bg/b.png", "p1 b"),
                                     MakeEntry(u"data0/other/x.png", "p1 x"), MakeEntry(u"bg/c.png", "no group")},
                                 MakePatchInfo(1, bases)));
  // The different case of Data0/BG/A.png is deliberate: it still has to replace data0/bg/a.png.
  dir.Write("patch02.taf", Patch(2, {MakeEntry(u"Data0/BG/A.png", "p2"), MakeEntry(u"data0/image/bg.png", "p2 bg")},
                                 MakePatchInfo(2, bases, {"data0/bg/b.png"})));
  DebugCapture capture;
  // Only data0.taf and extra.taf are counted; patches are reported by GetPatchList instead.
  ASSERT_EQ(archive.Init(dir.path(), u"", false), 2);
  EXPECT_EQ(Read("bg/a.png"), "p2");
  EXPECT_EQ(Read("image/bg.png"), "p2 bg");
  EXPECT_EQ(Read("data0\\bg\\a.png"), "p2");
  // Patch 01 carries data0/other/x.png, yet the plain name still reads from extra.taf.
  EXPECT_EQ(Read("other/x.png"), "extra");  // extra.taf has no group
  // A deleted entry is gone under its plain name and under its data0 name, and the listings below
  // must leave out both forms too.
  EXPECT_FALSE(archive.Exists("bg/b.png"));
  EXPECT_FALSE(archive.Exists("data0/bg/b.png"));
  std::vector<std::u16string> names;
  archive.ListEntries(u"bg\\", &names, 100);
  EXPECT_EQ(std::count(names.begin(), names.end(), u"data0/bg/b.png"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), u"bg/b.png"), 0);
  const std::vector<PatchListItem> list = archive.GetPatchList();
  ASSERT_EQ(list.size(), 2u);
  // The list runs from the highest patch number down, in the order in which patches win.
  EXPECT_EQ(list[0].number, 2);
  EXPECT_EQ(list[0].used_count, 2u);
  EXPECT_EQ(list[0].delete_count, 1u);
  // Patch 01 has four entries besides its information: bg/c.png is dropped for lack of a data
  // group and two are overruled, which leaves data0/other/x.png.
  EXPECT_EQ(list[1].used_count, 1u);  // a.png and b.png are taken by patch 02
  const std::string log = capture.Text();
  EXPECT_NE(log.find("[PackArchive][Patch] Mounted: " + dir.File("patch02.taf") + "（番号 2・使う物 2・消す印 1）"),
            std::string::npos);
  EXPECT_NE(log.find("dataN から始まらない名前は使いません: " + dir.File("patch01.taf") + " の bg/c.png"),
            std::string::npos);
}

TEST_F(PatchPackTest, DuplicatesAndSettingsRanges) {
  dir.Write("data0.taf", PlainPack({MakeEntry(u"a.txt", "base")}));
  dir.Write("patch03.taf", Patch(3, {MakeEntry(u"data0/a.txt", "p3")}, ""));
  dir.Write("sub/patch03.taf", Patch(3, {MakeEntry(u"data0/a.txt", "other p3")}, ""));
  dir.Write("patch05.taf", Patch(5, {MakeEntry(u"data0/a.txt", "p5")}, ""));
  // Stored before Init, which reads the settings when it mounts. The range 0 to 3 lets patch 03 in
  // and keeps patch 05 out.
  StorePatchSettings(PatchSettings{true, u"patch", 0, 3});
  DebugCapture capture;
  ASSERT_EQ(archive.Init(dir.path(), u"", true), 1);
  EXPECT_EQ(Read("a.txt"), "p3");
  const std::string log = capture.Text();
  EXPECT_NE(log.find("パッチを使いません: " + dir.File("sub/patch03.taf") + "（同じ番号のパッチがほかの場所にもあります）"),
            std::string::npos);
  EXPECT_NE(log.find("設定（System.setPatchPack）の外なので使いません: " + dir.File("patch05.taf")), std::string::npos);
  // The second patch 03 and patch 05 are both left out of the list, so it shows the patches in
  // use, not those found.
  EXPECT_EQ(archive.GetPatchList().size(), 1u);

  // Changing the settings mounts again; the same settings change nothing.
  EXPECT_FALSE(archive.SetPatchSettings(PatchSettings{true, u"patch", 0, 3}, u""));
  // True means that the packs were mounted again. Raising the upper end from 3 to 99 lets patch 05
  // in, and it wins over patch 03.
  EXPECT_TRUE(archive.SetPatchSettings(PatchSettings{true, u"patch", 0, 99}, u""));
  EXPECT_EQ(Read("a.txt"), "p5");
}

TEST_F(PatchPackTest, PatchCandidateAloneStillRunsPatchMountingAndPrefixChange) {
  dir.Write("patch03.taf", Patch(3, {MakeEntry(u"data0/a.txt", "p3")}, ""));
  // Zero ordinary packs must not end Init early: the patch is still mounted, and it alone makes
  // the archive active.
  EXPECT_EQ(archive.Init(dir.path(), u"", false), 0);
  EXPECT_EQ(archive.GetPatchList().size(), 1u);
  EXPECT_TRUE(archive.IsActive());

  Reset();
  TempDir other;
  other.Write("data0.taf", PlainPack({MakeEntry(u"a.txt", "base")}));
  other.Write("upd01.taf", Patch(1, {MakeEntry(u"data0/a.txt", "upd")}, ""));
  // With the prefix still "patch", upd01.taf is an ordinary pack, hence two mounts. Its entry is
  // then just a file named data0/a.txt and does not replace a.txt of the base.
  ASSERT_EQ(archive.Init(other.path(), u"", false), 2);
  EXPECT_EQ(Read("a.txt"), "base");
  // The new prefix turns the same file into a patch, so the packs have to be mounted again for its
  // entry to replace the one in the base.
  ASSERT_TRUE(archive.SetPatchSettings(PatchSettings{true, u"upd", 0, 99}, u""));
  EXPECT_EQ(Read("a.txt"), "upd");
  ASSERT_EQ(archive.GetPatchList().size(), 1u);
  // The pack has no patch information, so the number comes from the file name.
  EXPECT_EQ(archive.GetPatchList()[0].number, 1);
}

// A patch whose base does not match is refused together with its movie pack, while a correct patch
// with a higher number is still used.
TEST_F(PatchPackTest, StrictPolicyChecksBasesAndMoviePartners) {
  const std::vector<std::uint8_t>& base = testing::ProtectedPackBytes();
  dir.Write("data0.taf", base);
  TestPackOptions data_options;
  data_options.flags = kPackFlagEncrypted | kPackFlagFileHmac;
  data_options.pass_phrase = testing::kTestPassPhrase;
  TestPackOptions movie_options;
  movie_options.flags = kPackFlagSignedPlain;
  movie_options.pass_phrase = testing::kTestPassPhrase;
  const std::vector<std::uint8_t> movie = BuildTestPack(movie_options, {MakeEntry(u"data0/movie/op.mp4", "movie")});
  const std::string mark = testing::PackMarkOf(base);
  // The mark of the base is a full one, so the size is the single thing wrong in patch 01.
  ASSERT_EQ(mark.size(), 32u);
  // Patch 01 names the base with a size one byte off; its movie patch goes with it.
  const std::string info1 = MakePatchInfo(1, {{"data0.taf", base.size() + 1, mark}}, {}, testing::PackMarkOf(movie));
  dir.Write("patch01.taf", BuildTestPack(data_options, {MakeEntry(u"data0/script/main.txt", "patched"),
                                                        MakeEntry(u"torvex_patch.txt", info1)}));
  // This pack is signed and its mark is the one given in info1, so it is refused only because its
  // partner is.
  dir.Write("patch01_movie.taf", movie);
  // Patch 02 is right.
  const std::string info2 = MakePatchInfo(2, {{"data0.taf", base.size(), mark}});
  dir.Write("patch02.taf", BuildTestPack(data_options, {MakeEntry(u"data0/empty.bin", "two"),
                                                        MakeEntry(u"torvex_patch.txt", info2)}));
  archive.SetStrictPolicy(true);
  // Only the base is counted; the patches are checked through the reads and lists below.
  ASSERT_EQ(archive.Init(dir.path(), testing::kTestPassPhrase, false), 1);
  // The text of the base, not "patched", shows that nothing from patch 01 got through.
  EXPECT_EQ(Read("script/main.txt"), "print('hello')\n");
  EXPECT_EQ(Read("empty.bin"), "two");
  std::vector<std::string> reasons;
  for (const PackRefusal& r : archive.GetRefusals()) reasons.push_back(r.reason);
  // The data patch comes first with the real cause, then the movie pack, whose reason points to
  // the refused patch of the same number.
  EXPECT_EQ(reasons, (std::vector<std::string>{"パッチ: 元のパック data0.taf が、パッチを作った時の物と違います",
                                               "パッチ: 同じ番号のパッチを使わないため"}));
  ASSERT_EQ(archive.GetPatchList().size(), 1u);
  EXPECT_EQ(archive.GetPatchList()[0].number, 2);
}

}  // namespace
}  // namespace torvex
