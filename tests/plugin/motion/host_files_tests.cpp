// Path acceptance, long paths and file reading through the host's packs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "plugin/motion/io/host_files.h"
#include "plugin/motion/io/json_reader.h"
#include "tests/platform/scratch_dir.h"
#include "tests/plugin/motion/host_io_fixture.h"
#include "tests/plugin/motion/test_host.h"

namespace velmotion {
namespace {

using velmotion_test::Host;

TEST(HostFiles, AcceptedAndRefusedPaths) {
  const char* accepted[] = {"pack:///chara/a.json", "C:/data/m.json", "C:\\data\\m.json", "data/./m.json",
                            "data//m.json",         "data/m.json/",   "d\xC3\xA9/m.json",  "a.b/c",
                            "/game/model/m.json"};
  for (const char* path : accepted) EXPECT_TRUE(IsAcceptablePath(path)) << path;
  const std::string too_long(4097, 'a');
  const std::string longest(4096, 'a');
  EXPECT_TRUE(IsAcceptablePath(longest));
  const std::string refused[] = {"pack:////a", "pack:///\\a", "pack:///a:b", "\\data\\m.json", "//data/m.json",
                                 "/\\data", "/", "\\\\server\\m.json", "/game/../m.json",
                                 "data/../m.json", "data\\..\\m.json", "pack:///a/../b", "1:/m.json", "C:m.json",
                                 "a/b:c", "data/.../m", "data/. /m", "data/  /m", "data/ /m", "a\tb", "a\x7F",
                                 "", too_long};
  for (const std::string& path : refused) EXPECT_FALSE(IsAcceptablePath(path)) << path;
  EXPECT_FALSE(IsPackPath("pack:///"));
  EXPECT_TRUE(IsPackPath("pack:///a"));
}

TEST(HostFiles, LongPathsGetThePrefixForTheirKind) {
  std::string tail;
  while (tail.size() < 300) tail += "/abcdefgh";
  const std::u16string drive = Utf8ToWide("C:" + tail);
  std::u16string expected_tail;
  for (char c : tail) expected_tail.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
  EXPECT_EQ(drive, u"\\\\?\\C:" + expected_tail);
  EXPECT_EQ(Utf8ToWide("rel" + tail), u"rel" + expected_tail);
  EXPECT_EQ(Utf8ToWide("\\\\srv" + tail), u"\\\\?\\UNC\\srv" + expected_tail);
  EXPECT_EQ(Utf8ToWide("C:/short/path"), u"C:/short/path");
  // Stray lead bytes are dropped, a cut sequence ends the text, 4-byte forms become pairs.
  EXPECT_EQ(Utf8ToWide("a\x80" "b\xF0\x9F\x98\x80" "c\xE3\x81"), u"ab\U0001F600c");
}

using HostIo = velmotion_test::HostIoTest;

TEST_F(HostIo, PackFilesComeFromTheHostAndEveryBufferIsFreedOnce) {
  Host().files["pack:///chara/m.json"] = R"({"Version": 3})";
  Host().files["pack:///empty.json"] = "";
  EXPECT_EQ(ParseJsonFile("pack:///chara/m.json").Member("Version").AsInt(0), 3);
  std::string bytes = "stale";
  EXPECT_TRUE(ReadFileBytes("pack:///empty.json", &bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(Host().reads, 2);
  EXPECT_EQ(Host().frees, 2);
  // Missing and refused paths: no free; a refused path never reaches the host.
  EXPECT_EQ(ParseJsonFile("pack:///missing.json").kind, JsonKind::Null);
  EXPECT_EQ(ParseJsonFile("pack:///a/../m.json").kind, JsonKind::Null);
  EXPECT_FALSE(ReadFileBytes(nullptr, &bytes));
  EXPECT_EQ(Host().reads, 3);
  EXPECT_EQ(Host().frees, 2);
}

TEST_F(HostIo, OddHostAnswers) {
  std::string bytes;
  Host().forced_answer = 1;  // success without data: an empty file, nothing to free
  EXPECT_TRUE(ReadPackFileViaHost("pack:///a.json", &bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(Host().frees, 0);
  static char data[4] = "abc";
  Host().forced_answer = 0;  // failure with data set: false and no free
  Host().forced_data = data;
  EXPECT_FALSE(ReadPackFileViaHost("pack:///a.json", &bytes));
  EXPECT_EQ(Host().frees, 0);
  Host().forced_answer = 1;  // data without a size: empty, but the buffer goes back
  EXPECT_TRUE(ReadPackFileViaHost("pack:///a.json", &bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(Host().frees, 1);
}

TEST_F(HostIo, DiskPathsStillReadAndClearingTheCallbacksLosesThePacks) {
  const torvex::testing::ScratchDir dir;
  const std::string path = dir.Sub("velmotion.json");
  ASSERT_TRUE(torvex::WriteWholeFile(path, R"([1, 2] trailing)"));
  // The temporary file's full path, as the host hands over a loose file, and
  // the same file relative to its folder.
  const std::string folder = torvex::GetParentPath(path);
  const std::string name = torvex::GetFileName(path);
  const std::string cwd = std::filesystem::current_path().string();
  ASSERT_EQ(::chdir(folder.c_str()), 0);
  EXPECT_EQ(ParseJsonFile(name).Size(), 2u);
  EXPECT_EQ(ParseJsonFile(path).Size(), 2u);
  Host().files["pack:///m.json"] = "[1]";
  SetHostIo(&velmotion_test::HostRead, nullptr);
  EXPECT_EQ(InstalledFileReader(), nullptr);
  EXPECT_EQ(ParseJsonFile("pack:///m.json").kind, JsonKind::Null);
  std::string bytes;
  EXPECT_FALSE(ReadPackFileViaHost("pack:///m.json", &bytes));
  EXPECT_EQ(Host().reads, 0);
  EXPECT_EQ(ParseJsonFile(name).Size(), 2u);
  EXPECT_EQ(::chdir(cwd.c_str()), 0);  // the scratch folder goes away with the test
}

}  // namespace
}  // namespace velmotion
