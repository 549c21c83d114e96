#include "tools/savemanager/file_operations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "runtime/save/location/save_location.h"
#include "tools/savemanager/manager_test_fixture.h"

namespace fs = std::filesystem;
using namespace torvex_tools::savemanager;
using namespace torvex_tools::savemanager::testing;

namespace {

std::vector<std::string> TreeOf(const fs::path& root) {
  std::vector<std::string> names;
  if (!fs::exists(root)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    names.push_back(fs::relative(entry.path(), root).string() + (entry.is_directory() ? "/" : ""));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A private home with XDG folders and a game folder as the program folder.
class FileOperationsTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    m_home = m_root / "home";
    std::filesystem::create_directories(m_home / "Documents");
    SetEnv("HOME", m_home.string());
    SetEnv("XDG_DATA_HOME", (m_home / ".local/share").string());
    SetEnv("XDG_CONFIG_HOME", (m_home / ".config").string());
    SetEnv("XDG_STATE_HOME", (m_home / ".local/state").string());
    SetEnv("XDG_CACHE_HOME", (m_home / ".cache").string());
    SetEnv("XDG_DOCUMENTS_DIR", "");
    SetEnv("XDG_DATA_DIRS", "");
    SetEnv("XDG_CONFIG_DIRS", "");
    WriteText(m_home / ".config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
    m_game = m_root / "games/MyGame";
    std::filesystem::create_directories(m_game);
    torvex::SetProgramFolderForTests(m_game.string());
  }

  fs::path m_home;
};

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST_F(FileOperationsTest, MoveRefusalsLeaveBothSidesAsTheyWere) {
  const fs::path save = m_root / "data/save";
  WriteText(save / "systemdata.dat", "sys");
  const fs::path notes = m_root / "data/notes";
  WriteText(notes / "notes.docx", "x");
  WriteText(m_root / "blocker", "file");
  const std::string s = save.string() + "/";
  struct Row {
    std::string source;
    std::string target;
    std::string message_start;
  };
  const std::vector<Row> rows = {
      {"", (m_root / "t").string(), "移動元または移動先が空です。"},
      {s, "", "移動元または移動先が空です。"},
      {s, save.string(), "移動元と移動先が同じです。"},
      {save.string(), (m_root / "data/SAVE/").string(), "移動元と移動先が同じです。"},
      {s, (save / "sub").string(), "移動先が移動元のサブフォルダです。別の場所を選択してください。"},
      {m_home.string(), (m_root / "t").string(), "移動元フォルダが安全ではありません: " + m_home.string() + "/\n"},
      {s, (m_home / "Documents").string(), "移動先フォルダが安全ではありません: " + (m_home / "Documents").string() + "/\n"},
      {s, m_game.parent_path().string(), "移動先フォルダが安全ではありません: "},
      {(m_root / "data/missing").string(), (m_root / "t").string(),
       "移動元フォルダが存在しません: " + (m_root / "data/missing/").string()},
      {notes.string(), (m_root / "t").string(), "移動元がセーブフォルダの形式に見えません: " + notes.string() + "/\n"},
      {s, (m_root / "blocker/t").string(), "フォルダの作成に失敗しました: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source + " -> " + row.target);
    std::string message = "stale";
    EXPECT_FALSE(MoveFolderWithRollback(row.source, row.target, &message, false));
    EXPECT_TRUE(StartsWith(message, row.message_start)) << message;
    EXPECT_EQ(ReadText(save / "systemdata.dat"), "sys");
    EXPECT_FALSE(fs::exists(m_root / "t"));
  }
  EXPECT_EQ(ReadText(m_root / "blocker"), "file");
}

TEST_F(FileOperationsTest, EmptySourceMoves) {
  const fs::path source = m_root / "a/save";
  fs::create_directories(source);
  std::string message = "stale";
  EXPECT_TRUE(MoveFolderWithRollback(source.string(), (m_root / "b/new").string(), &message, false));
  EXPECT_EQ(message, "");
  EXPECT_TRUE(fs::is_directory(m_root / "b/new"));
  EXPECT_FALSE(fs::exists(source));
}

TEST_F(FileOperationsTest, MoveCarriesTreeAndRemovesSource) {
  const fs::path source = m_root / "a/save";
  WriteText(source / "systemdata.dat", "sys");
  WriteText(source / "backup/save001.dat", "one");
  const fs::path target = m_root / "b/moved";
  WriteText(target / "systemdata.dat", "older");
  std::string message;
  EXPECT_TRUE(MoveFolderWithRollback(source.string(), target.string(), &message, true));
  EXPECT_EQ(message, "");
  EXPECT_EQ(ReadText(target / "systemdata.dat"), "sys");
  EXPECT_EQ(ReadText(target / "backup/save001.dat"), "one");
  EXPECT_EQ(TreeOf(target), (std::vector<std::string>{"backup/", "backup/save001.dat", "systemdata.dat"}));
  EXPECT_FALSE(fs::exists(source));
}

TEST_F(FileOperationsTest, UnapprovedOverwriteListsEightNamesAndACount) {
  const fs::path source = m_root / "a/save";
  const fs::path target = m_root / "b/save";
  for (int i = 0; i < 20; ++i) {
    const std::string name = "s" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".dat";
    WriteText(source / name, "new");
    WriteText(target / name, "old");
  }
  std::string message;
  EXPECT_FALSE(MoveFolderWithRollback(source.string(), target.string(), &message, false));
  std::string expected = "移動先に既存ファイルがあります (上書き拒否):";
  for (int i = 0; i < 8; ++i) expected += "\n  - s0" + std::to_string(i) + ".dat";
  expected += "\n  (他 8 件)\n\n移動先のフォルダを空にするか、上書きを承認した上で再実行してください。";
  EXPECT_EQ(message, expected);
  EXPECT_EQ(ReadText(target / "s00.dat"), "old");
  EXPECT_EQ(ReadText(source / "s00.dat"), "new");
}

int g_copy_steps = 0;
std::string g_fail_under;

bool FailThirdCopy(torvex::FileStep step, std::string_view path) {
  if (step != torvex::FileStep::kCreateTemp || path.rfind(g_fail_under, 0) != 0) return true;
  return ++g_copy_steps != 3;
}

TEST_F(FileOperationsTest, CopyFailureRestoresTheTargetAsItWas) {
  const fs::path source = m_root / "a/save";
  WriteText(source / "a.dat", "new a");
  WriteText(source / "b.dat", "new b");
  WriteText(source / "backup/x.dat", "new x");
  WriteText(source / "thumb/y.png", "y");
  const fs::path target = m_root / "b/save";
  WriteText(target / "a.dat", "old a");
  WriteText(target / "keep.txt", "mine");
  const std::vector<std::string> before = TreeOf(target);
  g_copy_steps = 0;
  g_fail_under = target.string();
  torvex::SetFileFaultHook(&FailThirdCopy);
  std::string message;
  EXPECT_FALSE(MoveFolderWithRollback(source.string(), target.string(), &message, true));
  torvex::SetFileFaultHook(nullptr);
  EXPECT_EQ(message, "ファイルのコピーに失敗しました: x.dat");
  EXPECT_EQ(TreeOf(target), before);
  EXPECT_EQ(ReadText(target / "a.dat"), "old a");
  EXPECT_EQ(TreeOf(source),
            (std::vector<std::string>{"a.dat", "b.dat", "backup/", "backup/x.dat", "thumb/", "thumb/y.png"}));
  // A fresh target folder goes with its parents that the copy made.
  g_copy_steps = 0;
  g_fail_under = (m_root / "c").string();
  torvex::SetFileFaultHook(&FailThirdCopy);
  EXPECT_FALSE(MoveFolderWithRollback(source.string(), (m_root / "c/d/save").string(), &message, false));
  EXPECT_FALSE(fs::exists(m_root / "c"));
}

TEST_F(FileOperationsTest, KeepNamesActOnTheTopLevelOnly) {
  const fs::path source = m_root / "a/save";
  WriteText(source / "systemdata.dat", "other id");
  WriteText(source / "backup/systemdata.dat", "nested");
  WriteText(source / "save001.dat", "mine");
  const fs::path target = m_root / "b/save";
  WriteText(target / "SYSTEMDATA.DAT", "target's own");
  const std::vector<std::string> keep = {"SystemData.dat"};
  std::string message;
  EXPECT_TRUE(MoveFolderWithRollback(source.string(), target.string(), &message, false, &keep));
  EXPECT_EQ(message, "");
  EXPECT_EQ(TreeOf(source), std::vector<std::string>{"systemdata.dat"});
  EXPECT_EQ(TreeOf(target), (std::vector<std::string>{"SYSTEMDATA.DAT", "backup/", "backup/systemdata.dat",
                                                      "save001.dat"}));
}

TEST_F(FileOperationsTest, LinksAreNeitherFollowedNorMoved) {
  const fs::path outside = m_root / "outside";
  WriteText(outside / "precious.dat", "p");
  const fs::path source = m_root / "a/save";
  WriteText(source / "save001.dat", "s");
  fs::create_directory_symlink(outside, source / "backup");
  fs::create_symlink(outside / "precious.dat", source / "link.dat");
  ASSERT_EQ(mkfifo((source / "pipe.dat").c_str(), 0600), 0);
  std::vector<std::string> listed;
  EXPECT_TRUE(ListOverwrittenFiles(source.string(), outside.string(), &listed, 0));
  EXPECT_TRUE(listed.empty());
  std::string message;
  EXPECT_TRUE(MoveFolderWithRollback(source.string(), (m_root / "b/save").string(), &message, false));
  EXPECT_EQ(TreeOf(m_root / "b/save"), std::vector<std::string>{"save001.dat"});
  EXPECT_TRUE(fs::is_symlink(source / "backup"));
  EXPECT_TRUE(fs::is_symlink(source / "link.dat"));
  EXPECT_TRUE(fs::is_fifo(source / "pipe.dat"));
  EXPECT_EQ(ReadText(outside / "precious.dat"), "p");
  // Emptying a folder removes a link, never what it points to.
  EXPECT_TRUE(DeleteFolderContents(source.string()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(source / "pipe.dat")));
  EXPECT_EQ(TreeOf(source), std::vector<std::string>{});
  EXPECT_EQ(TreeOf(outside), std::vector<std::string>{"precious.dat"});
}

TEST_F(FileOperationsTest, SafeTargetFolderGuard) {
  const std::string program = m_game.string() + "/";
  const std::vector<std::string> refused = {
      "", "/", "/home", "/opt", "/usr/share", "/usr/local/share", "/etc/xdg", "/usr", "/var", "/tmp",
      m_home.string(), m_home.string() + "/", (m_home / "Documents").string(), (m_home / "Tunes").string(),
      (m_home / "Desktop").string(), (m_home / ".local/share").string(), (m_home / ".config").string(),
      (m_home / ".local/state").string(), (m_home / ".local").string(), m_root.string(),
      m_game.string(), m_game.parent_path().string(), (m_home / "Documents/../Documents/x").string(),
      (m_home / "Documents/./x").string()};
  for (const std::string& folder : refused) {
    EXPECT_FALSE(IsSafeTargetFolder(folder, program)) << folder;
  }
  const std::vector<std::string> accepted = {(m_home / "Documents/MyGame/save").string(),
                                             (m_game / "save").string(), (m_root / "games/Other").string(),
                                             (m_home / "Tunes/x").string()};
  for (const std::string& folder : accepted) {
    EXPECT_TRUE(IsSafeTargetFolder(folder, program)) << folder;
  }
  // A link to the home folder is the home folder.
  fs::create_directory_symlink(m_home, m_root / "homelink");
  EXPECT_FALSE(IsSafeTargetFolder((m_root / "homelink").string(), program));
}

TEST_F(FileOperationsTest, SaveFolderShape) {
  struct Row {
    std::string folder;
    std::vector<std::string> files;
    bool expected;
  };
  const std::vector<Row> rows = {
      {"x/Save", {"notes.docx"}, true},
      {"x/save/12345", {"notes.docx"}, true},
      {"x/s1", {"save001.dat", "thumb/a.png"}, true},
      {"x/s2", {}, true},
      {"x/s3", {"a.sav", "b.JPEG", "c.dat.bad-1"}, true},
      {"x/s4", {"notes.docx", "systemdata.dat"}, true},
      {"x/s5", {"notes.docx"}, false},
      {"x/s6", {"README"}, false},
      {"x/s7", {".hidden"}, false},
      {"x/s8", {"images/a.png"}, false},
  };
  for (const Row& row : rows) {
    const fs::path folder = m_root / row.folder;
    fs::create_directories(folder);
    for (const std::string& file : row.files) WriteText(folder / file, "x");
    EXPECT_EQ(LooksLikeSaveFolder(folder.string()), row.expected) << row.folder;
  }
  // A folder that cannot be listed is not taken for a save folder.
  WriteText(m_root / "x/plain.dat", "x");
  EXPECT_FALSE(LooksLikeSaveFolder((m_root / "x/plain.dat").string()));
}

TEST_F(FileOperationsTest, StubPathForms) {
  const std::string inside = (m_game / "savedata/slot").string();
  EXPECT_EQ(ToStubPath(inside), "savedata/slot/");
  EXPECT_EQ(ResolveStubPath("savedata\\slot"), inside + "/");
  EXPECT_EQ(ToStubPath((m_root / "elsewhere").string()), (m_root / "elsewhere/").string());
  EXPECT_EQ(ResolveStubPath((m_root / "elsewhere").string()), (m_root / "elsewhere/").string());
  EXPECT_EQ(ResolveStubPath("a/../b"), "");
  EXPECT_EQ(ResolveStubPath(""), "");
  EXPECT_EQ(GetExeFolder(), m_game.string() + "/");
}

TEST_F(FileOperationsTest, CreateFolderTreeLogsWhatItMade) {
  WriteText(m_root / "p/existing.dat", "x");
  std::vector<std::string> created;
  EXPECT_TRUE(CreateFolderTreeLogged((m_root / "p/q/r").string(), &created));
  EXPECT_EQ(created, (std::vector<std::string>{(m_root / "p/q/").string(), (m_root / "p/q/r/").string()}));
  created.clear();
  EXPECT_FALSE(CreateFolderTreeLogged((m_root / "p/existing.dat/r").string(), &created));
  EXPECT_TRUE(created.empty());
  EXPECT_FALSE(CreateFolderTree(""));
}

}  // namespace
