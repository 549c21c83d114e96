// Pack name rules, canonical paths, text conversions and patch information.
#include <gtest/gtest.h>

#include "runtime/storage/pack_naming.h"
#include "runtime/storage/patch_info.h"
#include "runtime/storage/storage_private.h"

namespace torvex {
namespace {

TEST(PackNamingTest, ToolPatchGroupAndMovieNames) {
  EXPECT_TRUE(IsToolPackName("C:\\game\\KELVANE.TAF"));
  EXPECT_TRUE(IsToolPackName("/game/sub/hesketh_filelist.taf"));
  EXPECT_FALSE(IsToolPackName("kelvane.taf.bak"));

  PatchSettings upd;
  upd.prefix = u"upd";
  EXPECT_TRUE(IsPatchPackName("upd01.taf", upd));
  EXPECT_TRUE(IsPatchPackName("patch01.taf", upd));
  EXPECT_FALSE(IsPatchPackName("patch7.taf", upd));
  int number = -1;
  bool movie = false;
  ASSERT_TRUE(ParsePatchPackName("x/PATCH07_Movie.taf", u"patch", &number, &movie));
  EXPECT_EQ(number, 7);
  EXPECT_TRUE(movie);
  for (const char* bad : {"patch7.taf", "patch123.taf", "patch07.taf.old", "patchab.taf"}) {
    EXPECT_FALSE(ParsePatchPackName(bad, u"patch", &number, &movie)) << bad;
  }
  EXPECT_FALSE(ParsePatchPackName("UPD01.taf", u"UPD", &number, &movie));

  PatchSettings off;
  off.enabled = false;
  EXPECT_FALSE(IsPatchPackInUse("patch01.taf", off, nullptr, nullptr));
  PatchSettings range;
  range.first = 5;
  range.last = 9;
  EXPECT_FALSE(IsPatchPackInUse("patch04.taf", range, nullptr, nullptr));
  EXPECT_TRUE(IsPatchPackInUse("patch05.taf", range, nullptr, nullptr));

  EXPECT_EQ(PackGroupName("x/data0.taf"), u"data0");
  EXPECT_EQ(PackGroupName("x/data0_movie.taf"), u"data0");
  EXPECT_EQ(PackGroupName("DATA12.TAF"), u"data12");
  EXPECT_EQ(PackGroupName("data007.taf"), u"data007");
  for (const char* none : {"data1234.taf", "data.taf", "data0.taf.bak", "extra.taf", "data0x.taf"}) {
    EXPECT_EQ(PackGroupName(none), u"") << none;
  }

  EXPECT_TRUE(IsMovieFileName(u"intro.MPEG"));
  EXPECT_FALSE(IsMovieFileName(u"intro"));
  EXPECT_FALSE(IsMovieFileName(u"movie.mp4.bak"));
}

TEST(PackNamingTest, CanonicalPathsAndListingOrder) {
  EXPECT_EQ(CanonicalPackPath("C:/Game//data0.taf"), CanonicalPackPath("c:\\game\\DATA0.TAF"));
  EXPECT_EQ(CanonicalPackPath("a/./b/../data0.taf"), CanonicalPackPath("a\\data0.taf"));
  EXPECT_NE(CanonicalPackPath("a/data0.taf"), CanonicalPackPath("b/data0.taf"));

  std::vector<std::string> names = {"d/data10.taf", "d/extra.taf", "d/data2_movie.taf", "d/Data1.TAF",
                                    "d/data2.taf",  "d/data1.taf", "d/data01.taf"};
  std::stable_sort(names.begin(), names.end(), ComparePackFileNames);
  // Equal numbers compare their rests (".TAF" before ".taf"), then the paths.
  const std::vector<std::string> expected = {"d/Data1.TAF", "d/data01.taf", "d/data1.taf", "d/data2.taf",
                                             "d/data2_movie.taf", "d/data10.taf", "d/extra.taf"};
  EXPECT_EQ(names, expected);
}

TEST(PackNamingTest, DataEntryPathsAndTextConversions) {
  std::u16string out;
  ASSERT_TRUE(NormalizeDataEntryPath(u"Data0/Image/BG.png", &out));
  EXPECT_EQ(out, u"data0\\image\\bg.png");
  for (const char16_t* bad : {u"data0\\bg.png\\", u"image\\bg.png", u"data0", u"data0\\..\\x.png", u"data0\\.\\x",
                              u"data1234\\x", u"data0\\a:b", u"data0\\a\tb", u""}) {
    EXPECT_FALSE(NormalizeDataEntryPath(bad, &out)) << std::u16string(bad).size();
    EXPECT_TRUE(out.empty());
  }
  EXPECT_EQ(Utf8ToWideLenient("\xE3\x81" "A"), std::u16string(u"\uFFFD\uFFFDA"));
  EXPECT_EQ(Utf8ToWideLenient("\xC0\x80"), std::u16string(u"\uFFFD"));
  EXPECT_EQ(Utf8ToWideLenient("\xF0\x9F\x98\x80"), std::u16string(u"\U0001F600"));
  EXPECT_EQ(Utf8ToWideLenient("\xED\xA0\x80"), std::u16string(u"\uFFFD"));
  EXPECT_EQ(WideToUtf8Direct(std::u16string(1, char16_t(0xD800))), "\xED\xA0\x80");
  EXPECT_EQ(WideToUtf8Direct(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(PatchInfoTest, ParsesValidFiles) {
  const std::string mark(32, 'A');
  const std::string text = "\xEF\xBB\xBF# comment\r\nformat=0001\r\nnumber=7\nmovie=" + mark +
                           "\nbase=Data0.TAF\t123\t\nbase=data1.taf\t9\t" + std::string(32, 'b') +
                           "\ndelete=Data0/BG/A.PNG\nunknown=whatever\nnumber=3";
  PatchInfo info;
  std::string error;
  ASSERT_TRUE(ParsePatchInfo(text, &info, &error)) << error;
  EXPECT_EQ(info.format, 1);
  EXPECT_EQ(info.number, 3);
  EXPECT_EQ(info.movie_mark, std::string(32, 'a'));
  ASSERT_EQ(info.bases.size(), 2u);
  EXPECT_EQ(info.bases[0].name, u"data0.taf");
  EXPECT_EQ(info.bases[0].size, 123u);
  EXPECT_EQ(info.bases[0].mark, "");
  EXPECT_EQ(info.bases[1].mark, std::string(32, 'b'));
  ASSERT_EQ(info.deletes.size(), 1u);
  EXPECT_EQ(info.deletes[0], u"data0\\bg\\a.png");
}

TEST(PatchInfoTest, ReportsEachFault) {
  const std::string no_format = "format=1 がありません（知らない版のパッチ）";
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"", no_format},
      {"\xEF\xBB\xBF", no_format},
      {"format=2\nnumber=1\n", no_format},
      {"format=2\nnumber=100\n", "number が 0〜99 でありません"},
      {"format=1\nnumber=\n", "number が 0〜99 でありません"},
      {"format=1\n", "number がありません"},
      {"format = 1\nnumber=1\n", no_format},
      {"format=x\n", "format が数でありません"},
      {"format=1\nnumber=1\nmovie=abc\n", "movie の印の形が違います"},
      {"format=1\nnumber=1\nbase=a.taf\t1\t" + std::string(31, 'a') + "\n", "base の印の形が違います"},
      {"format=1\nnumber=1\nbase=a.taf\t1\n", "base の形が違います（名前\t大きさ\t印）"},
      {"format=1\nnumber=1\nbase=a.taf\t\t\n", "base の大きさの形が違います"},
      {"format=1\nnumber=1\nbase=bg/data0.taf\t1\t\n", "base の名前の形が違います"},
      {"format=1\nnumber=1\nbase=bg/data0.taf\tx\t\n", "base の大きさの形が違います"},
      {"format=1\nnumber=1\ndelete=bg/a.png\n", "delete の名前が dataN から始まる名前でありません"},
      {"format=1\nnumber=1\njunk\n", "パッチの情報に = の無い行があります"},
      {std::string(4194305, '#'), "パッチの情報が大きすぎます"},
  };
  for (const Case& c : cases) {
    PatchInfo info;
    std::string error;
    EXPECT_FALSE(ParsePatchInfo(c.text, &info, &error)) << c.text.substr(0, 40);
    EXPECT_EQ(error, c.error) << c.text.substr(0, 40);
  }
}

TEST(PatchInfoTest, LineLimit) {
  std::string text = "format=1\nnumber=1\n" + std::string(199998, '\n');
  PatchInfo info;
  std::string error;
  EXPECT_TRUE(ParsePatchInfo(text, &info, &error)) << error;
  text += "\n";
  EXPECT_FALSE(ParsePatchInfo(text, &info, &error));
  EXPECT_EQ(error, "パッチの情報の行が多すぎます");
}

}  // namespace
}  // namespace torvex
