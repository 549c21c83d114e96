/*
 * Checks the open-file dialog request with the real dialog replaced by a chooser function. Choose
 * installs an answer and records in m_view what the dialog would have shown, then
 * ShowOpenFileDialog runs and the test looks at the request. The chooser is a process-wide
 * setting, so it is set before each call and cleared in TearDown. The last test checks the folder
 * helpers directly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/text.h"
#include "tools/settings/file_picker.h"

namespace torvex_tools {
namespace {

class FilePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/torvex_picker_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = torvex::Utf8ToWide(pattern);
    std::filesystem::create_directories(std::string(pattern) + "/saves");
  }
  void TearDown() override {
    // The installed chooser holds a pointer to this fixture, so it has to go before the fixture
    // does.
    SetFilePickerChooserForTests(nullptr);
    std::filesystem::remove_all(torvex::WideToUtf8(m_root));
  }
  // Answers the dialog with `path` and type 2, keeping what it was shown.
  void Choose(const std::u16string& path, std::uint32_t type = 2) {
    // The path and type are captured by copy because the chooser runs after this method has
    // returned.
    SetFilePickerChooserForTests([this, path, type](const FilePickerView& view, std::u16string* chosen,
                                                    std::uint32_t* index) {
      m_view = view;
      *chosen = path;
      *index = type;
      // True means that the user accepted; false is the cancel case.
      return true;
    });
  }
  std::u16string m_root;
  FilePickerView m_view;
};

using namespace std::string_literals;
// Pairs of label and patterns, separated by NUL characters and closed by an empty one. The s
// suffix keeps the embedded NULs; a plain literal turned into a string would end after the first
// label.
const std::u16string kFilter = u"設定\0*.txt;*.ini\0systemdata\0systemdata.dat\0All\0*.*\0Four\0*.4\0\0"s;

TEST_F(FilePickerTest, ChosenPathFillsTheRequest) {
  OpenFileRequest request;
  request.filter = kFilter;
  request.filterIndex = 7;
  request.file = u"systemdata.dat";
  const std::u16string chosen = m_root + u"/saves/my.settings.txt";
  Choose(chosen);
  ASSERT_TRUE(ShowOpenFileDialog(&request, m_root + u"/saves"));
  EXPECT_EQ(m_view.types.size(), 4u);
  EXPECT_EQ(m_view.typeIndex, 1u);  // 7 of four filters: the first
  EXPECT_EQ(m_view.startFolder, m_root + u"/saves");
  EXPECT_EQ(m_view.fileName, u"systemdata.dat");
  EXPECT_EQ(request.file, chosen);
  // The type picked in the dialog comes back in the request, replacing the 7.
  EXPECT_EQ(request.filterIndex, 2u);
}

TEST_F(FilePickerTest, StartFolderFallsBackToTheProgramFolder) {
  OpenFileRequest request;
  request.file = u"systemdata.dat";
  Choose(m_root + u"/saves/a");
  ASSERT_TRUE(ShowOpenFileDialog(&request, m_root + u"/gone"));
  // The folder asked for does not exist, so the dialog opens at the program's own folder.
  EXPECT_EQ(m_view.startFolder, torvex::Utf8ToWide(torvex::GetExeDirectory()));
}

TEST_F(FilePickerTest, PathLongerThanTheBufferAnswersFalse) {
  OpenFileRequest request;
  request.file = u"start.txt";
  const std::u16string chosen = m_root + u"/saves/chosen.txt";
  // maxFile counts the closing NUL. With room for the characters alone the call fails and the
  // start name stays; one more and the same path is taken.
  request.maxFile = static_cast<std::uint32_t>(chosen.size());  // no room for the NUL
  Choose(chosen);
  EXPECT_FALSE(ShowOpenFileDialog(&request, {}));
  EXPECT_EQ(request.file, u"start.txt");
  request.maxFile += 1;
  EXPECT_TRUE(ShowOpenFileDialog(&request, {}));
  EXPECT_EQ(request.file, chosen);
}

// With the path-must-exist flag a name in a missing folder is refused and the
// request keeps its start name; without it the name is taken.
TEST_F(FilePickerTest, PathMustExistRefusesANameInAMissingFolder) {
  const struct {
    std::u16string chosen;
    std::uint32_t flags;
    bool taken;
  } cases[] = {
      {m_root + u"/gone/new.txt", kOfnPathMustExist, false},
      {m_root + u"/gone/new.txt", 0, true},
      {m_root + u"/saves/new.txt", kOfnPathMustExist, true},
      {u"new.txt", kOfnPathMustExist, true},  // no folder part to check
  };
  for (const auto& c : cases) {
    // A fresh request for each row, because an accepted path overwrites the start name.
    OpenFileRequest request;
    request.file = u"start.txt";
    request.flags = c.flags;
    Choose(c.chosen);
    EXPECT_EQ(ShowOpenFileDialog(&request, {}), c.taken) << torvex::WideToUtf8(c.chosen) << " " << c.flags;
    EXPECT_EQ(request.file, c.taken ? c.chosen : u"start.txt") << torvex::WideToUtf8(c.chosen);
  }
}

TEST_F(FilePickerTest, CancelAndOffscreenAnswerFalse) {
  OpenFileRequest request;
  SetFilePickerChooserForTests([](const FilePickerView&, std::u16string*, std::uint32_t*) { return false; });
  EXPECT_FALSE(ShowOpenFileDialog(&request, {}));
  SetFilePickerChooserForTests(nullptr);
  EXPECT_FALSE(ShowOpenFileDialog(&request, {}));  // no application, no screen
}

TEST_F(FilePickerTest, FirstExistingFolder) {
  // Candidates are tried in order, and for each the folder itself or its direct parent will do.
  // The parent of gone/deeper is missing too, so that one is passed over instead of climbing to
  // the root, and saves/gone gives saves.
  EXPECT_EQ(FirstExistingFolder({u"", m_root + u"/gone/deeper", m_root + u"/saves/gone"}), m_root + u"/saves");
  EXPECT_EQ(FirstExistingFolder({m_root + u"/saves"}), m_root + u"/saves");
  EXPECT_EQ(FirstExistingFolder({u"nothing"}), u"");
  // The parent of a folder directly on a drive keeps its backslash, while deeper parents lose
  // theirs. A bare name has no parent and gives empty text.
  EXPECT_EQ(ParentOfPath(u"C:\\Games"), u"C:\\");
  EXPECT_EQ(ParentOfPath(u"C:\\Games\\Save"), u"C:\\Games");
  EXPECT_EQ(ParentOfPath(u"name"), u"");
}

}  // namespace
}  // namespace torvex_tools
