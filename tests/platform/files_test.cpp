/*
 * Checks the file layer against real files and folders: how a path in Windows spelling finds the
 * name on disk, what the listing, reading, writing, moving and removing calls return, and what
 * they leave behind on failure. A test fills a ScratchDir, calls the layer, often with another
 * spelling of the same name, and compares the folder's names and contents afterwards. The current
 * folder, the fault hook and the environment belong to the whole process, so two guard classes and
 * the last test put them back before other tests run.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/debug_output.h"
#include "platform/file_handle.h"
#include "platform/files.h"
#include "platform/text.h"
#include "scratch_dir.h"

namespace torvex {
namespace {

using testing::ScratchDir;

// Runs the body with the current folder changed, then changes it back.
class CwdGuard final {
 public:
  // If the current folder can't be read, m_previous stays empty and the destructor leaves the
  // folder alone. m_ok tells whether the change itself worked; tests assert it before they use
  // relative paths.
  explicit CwdGuard(const std::string& folder) {
    char buffer[4096];
    if (getcwd(buffer, sizeof(buffer)) != nullptr) m_previous = buffer;
    m_ok = chdir(folder.c_str()) == 0;
  }
  ~CwdGuard() {
    if (!m_previous.empty()) [[maybe_unused]] int ignored = chdir(m_previous.c_str());
  }
  bool ok() const { return m_ok; }

 private:
  std::string m_previous;
  bool m_ok = false;
};

TEST(MakeLongPath, ResolvesWindowsSpelling) {
  ScratchDir dir;
  dir.Put("gamedata/system/config.txt", "cfg");
  const std::string expected = dir.Sub("gamedata/system/config.txt");
  EXPECT_EQ(MakeLongPath(dir.path() + "\\GameData\\System\\CONFIG.txt"), expected);
  // Doubled slashes and "." drop out, and "x/.." cancels as text although no folder x exists, so
  // this too ends at gamedata/system/config.txt.
  EXPECT_EQ(MakeLongPath(dir.path() + "/GAMEDATA//system/./x/../Config.TXT"), expected);
  {
    // Relative paths are resolved against the current folder and come back absolute. The inner
    // block ends the guard before ScratchDir goes out of scope.
    CwdGuard cwd(dir.path());
    ASSERT_TRUE(cwd.ok());
    EXPECT_EQ(MakeLongPath("GameData\\System\\CONFIG.txt"), expected);
    // A separator at the end survives, turned into a forward slash.
    EXPECT_EQ(MakeLongPath(".\\gamedata\\SYSTEM\\"), dir.Sub("gamedata/system/"));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile("GameData\\System\\CONFIG.txt", &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "cfg");
    EXPECT_TRUE(FileExists("GAMEDATA\\SYSTEM"));
    EXPECT_TRUE(DirectoryExists("GameData\\System"));
    EXPECT_FALSE(DirectoryExists("GameData\\System\\Config.txt"));
    EXPECT_EQ(GetFileSizeOf("gamedata\\system\\CONFIG.TXT"), 3);
  }
  // Missing components stay as written, after the part that exists.
  EXPECT_EQ(MakeLongPath(dir.path() + "\\GameData\\Save\\Slot1.dat"), dir.Sub("gamedata/Save/Slot1.dat"));
  // Other schemes are left alone.
  EXPECT_EQ(MakeLongPath("pack://Data\\a.png"), "pack://Data\\a.png");
  EXPECT_EQ(MakeLongPath(""), "");
}

// Needs a file system that tells case apart; otherwise the three Readme files would be a single
// one.
TEST(MakeLongPath, NamesDifferingOnlyInCase) {
  ScratchDir dir;
  dir.Put("Readme.txt", "1");
  dir.Put("README.txt", "2");
  dir.Put("readme.TXT", "3");
  dir.Put("Sub/x", "");
  dir.Put("sub/y", "");
  // The exact spelling wins.
  EXPECT_EQ(MakeLongPath(dir.Sub("Readme.txt")), dir.Sub("Readme.txt"));
  EXPECT_EQ(MakeLongPath(dir.Sub("readme.TXT")), dir.Sub("readme.TXT"));
  // Otherwise the first name in byte order ('E' < 'e').
  EXPECT_EQ(MakeLongPath(dir.Sub("readme.txt")), dir.Sub("README.txt"));
  // The choice is made for each component in turn and not taken back: "Sub" is settled before y is
  // looked for, so the y inside "sub" is not found.
  EXPECT_EQ(MakeLongPath(dir.Sub("SUB\\y")), dir.Sub("Sub/y"));  // "Sub" < "sub"; y only in the other
}

TEST(MakeLongPath, CacheFollowsChanges) {
  ScratchDir dir;
  dir.Put("x.txt", "lower");
  // This lookup also fills the cache with x.txt, the answer that must be gone after the
  // invalidation below.
  EXPECT_EQ(MakeLongPath(dir.Sub("X.TXT")), dir.Sub("x.txt"));
  // An exact spelling made behind the layer's back shows after invalidation.
  dir.Put("X.TXT", "upper");
  InvalidatePathCache();
  EXPECT_EQ(MakeLongPath(dir.Sub("X.TXT")), dir.Sub("X.TXT"));

  // A miss is not remembered: a file created later is found.
  EXPECT_EQ(MakeLongPath(dir.Sub("New.Txt")), dir.Sub("New.Txt"));
  dir.Put("new.txt", "");
  EXPECT_EQ(MakeLongPath(dir.Sub("New.Txt")), dir.Sub("new.txt"));

  // Removing through the layer drops the cached answer.
  EXPECT_TRUE(RemoveFile(dir.Sub("NEW.TXT")));
  dir.Put("NEW.TXT", "again");
  // The cache last held new.txt for this spelling. With that file removed and no exact match on
  // disk, the lookup has to read the folder again to find NEW.TXT.
  EXPECT_EQ(MakeLongPath(dir.Sub("New.Txt")), dir.Sub("NEW.TXT"));
}

TEST(ListFiles, SortedAndFiltered) {
  ScratchDir dir;
  for (const char* name : {"b.txt", "_x.txt", "a.txt", "B2.TXT", "A.txt", "c.dat", "noext"}) dir.Put(name, "");
  dir.MakeDir("sub.txt");  // a folder matching the pattern
  dir.MakeDir("Zeta");
  dir.MakeDir("alpha");
  dir.MakeDir("Beta");
  auto joined = [&](std::vector<std::string> names) {
    for (auto& name : names) name = dir.path() + "/" + name;
    return names;
  };
  // The order fits comparing names with letters raised to upper case: "b.txt" comes before
  // "B2.TXT" since '.' < '2', and "_x.txt" comes last since '_' lies after 'Z'. Names equal but
  // for case fall back to byte order, so "A.txt" precedes "a.txt".
  const auto txt = joined({"A.txt", "a.txt", "b.txt", "B2.TXT", "_x.txt"});
  EXPECT_EQ(ListFiles(dir.path(), "*.txt"), txt);
  EXPECT_EQ(ListFiles(dir.path(), "*.TXT"), txt);
  for (int run = 0; run < 3; ++run) EXPECT_EQ(ListFiles(dir.path(), "*.txt"), txt);
  // The question mark stands for exactly one character, which leaves out "B2.TXT" and "_x.txt".
  EXPECT_EQ(ListFiles(dir.path(), "?.txt"), joined({"A.txt", "a.txt", "b.txt"}));
  const auto all = joined({"A.txt", "a.txt", "b.txt", "B2.TXT", "c.dat", "noext", "_x.txt"});
  EXPECT_EQ(ListFiles(dir.path()), all);
  // As on Windows, "*.*" also matches a name without a dot, such as "noext".
  EXPECT_EQ(ListFiles(dir.path(), "*.*"), all);
  EXPECT_EQ(ListSubdirectories(dir.path()), joined({"alpha", "Beta", "sub.txt", "Zeta"}));
  EXPECT_TRUE(ListFiles(dir.Sub("missing")).empty());

  // The folder may be spelled in any case; results keep the caller's folder.
  dir.Put("Data/One.bin", "");
  EXPECT_EQ(ListFiles(dir.path() + "\\DATA", "*.BIN"), std::vector<std::string>{dir.path() + "\\DATA/One.bin"});
}

TEST(Files, ReadFailureLeavesOutputEmpty) {
  ScratchDir dir;
  // The outputs start with content in them, so a failed read that left them alone would be
  // noticed.
  std::vector<std::uint8_t> bytes = {1, 2, 3};
  EXPECT_FALSE(ReadWholeFile(dir.Sub("missing"), &bytes));
  EXPECT_TRUE(bytes.empty());
  bytes = {1};
  EXPECT_FALSE(ReadWholeFile(dir.path(), &bytes));  // a folder
  EXPECT_TRUE(bytes.empty());
  std::string text = "x";
  EXPECT_FALSE(ReadWholeFileText(dir.Sub("missing"), &text));
  EXPECT_TRUE(text.empty());
  // A size of -1 marks a missing file or a folder, which keeps it apart from the 0 of an empty
  // file.
  EXPECT_EQ(GetFileSizeOf(dir.Sub("missing")), -1);
  EXPECT_EQ(GetFileSizeOf(dir.path()), -1);
  dir.Put("empty", "");
  bytes = {9};
  EXPECT_TRUE(ReadWholeFile(dir.Sub("empty"), &bytes));
  EXPECT_TRUE(bytes.empty());
}

// A FIFO with no writer must be refused at once, not waited on: a game
// folder may hold one under any data file's name.
TEST(Files, FifoIsRefusedWithoutWaiting) {
  ScratchDir dir;
  const std::string fifo = dir.Sub("data0.taf");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  DebugCapture capture;
  auto attempt = std::async(std::launch::async, [&] {
    ReadOnlyFile file;
    std::vector<std::uint8_t> bytes;
    return !file.Open(dir.path() + "\\DATA0.TAF") && !ReadWholeFile(fifo, &bytes) && GetFileSizeOf(fifo) == -1 &&
           !CopyFileUtf8(fifo, dir.Sub("copy"));
  });
  // A future from std::async waits for its thread when destroyed, so failing without first opening
  // the writing end would hang the test. O_NONBLOCK keeps that open from waiting in its turn.
  if (attempt.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Free the blocked reader so the test can end.
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
    FAIL() << "opening a FIFO waited for a writer";
  }
  EXPECT_TRUE(attempt.get());
  EXPECT_TRUE(capture.Contains("[Files] 通常のファイルではないので読みません: " + fifo));
}

TEST(Files, WriteReplacesAndKeepsMode) {
  ScratchDir dir;
  ASSERT_TRUE(WriteWholeFile(dir.Sub("f.bin"), std::string_view("first")));
  EXPECT_EQ(dir.Get("f.bin"), "first");
  chmod(dir.Sub("f.bin").c_str(), 0640);
  ASSERT_TRUE(WriteWholeFile(dir.Sub("F.BIN"), std::string_view("second")));  // same file, other spelling
  EXPECT_EQ(dir.Get("f.bin"), "second");
  struct stat st;
  ASSERT_EQ(stat(dir.Sub("f.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.Names(), "f.bin\n");  // no temporary file left
  // A null pointer is accepted when the size is 0 and gives an empty file.
  EXPECT_TRUE(WriteWholeFile(dir.Sub("zero"), nullptr, 0));
  EXPECT_EQ(dir.Get("zero"), "");
  EXPECT_FALSE(WriteWholeFile(dir.Sub("no/such/folder/f"), std::string_view("x")));
  dir.MakeDir("folder");
  EXPECT_FALSE(WriteWholeFile(dir.Sub("folder"), std::string_view("x")));
}

// Shared by FailAt and FaultHookGuard: the step that is to fail, and the steps reported so far in
// order.
FileStep g_fail_step;
std::vector<FileStep> g_steps_seen;
// Called by the layer before it goes on with a step: true lets the step run, false makes it fail.
bool FailAt(FileStep step, std::string_view) {
  g_steps_seen.push_back(step);
  return step != g_fail_step;
}

class FaultHookGuard final {
 public:
  // Clears the record as well, so a test sees the steps of its own writes. The state is global, so
  // guards must not overlap.
  explicit FaultHookGuard(FileStep step) {
    g_fail_step = step;
    g_steps_seen.clear();
    SetFileFaultHook(&FailAt);
  }
  ~FaultHookGuard() { SetFileFaultHook(nullptr); }
};

// The write fails at one step after another, and each time the folder must look as it did before.
// kSyncFolder comes after kRename, so there the old content has to be back although the new file
// was already in place.
TEST(Files, FailureAtEachStepKeepsOldFile) {
  const FileStep steps[] = {FileStep::kCreateTemp, FileStep::kWrite, FileStep::kFlush, FileStep::kRename,
                            FileStep::kSyncFolder};
  // The length is given because the text holds a zero byte: counted as a C string it would end
  // after "old", 3 bytes in place of 11.
  const std::string old_bytes("old\0bytes\r\n", 11);
  for (FileStep step : steps) {
    SCOPED_TRACE(static_cast<int>(step));
    ScratchDir dir;
    dir.Put("save.dat", old_bytes);
    {
      FaultHookGuard hook(step);
      EXPECT_FALSE(WriteWholeFile(dir.Sub("save.dat"), std::string_view("new content")));
      ASSERT_FALSE(g_steps_seen.empty());
      // The failing step must be the last one reported: for kWrite the record ends there, with no
      // kFlush after it. This is checked before the next two calls add their own steps.
      EXPECT_EQ(g_steps_seen.back(), step);
      EXPECT_FALSE(WriteWholeFile(dir.Sub("fresh.dat"), std::string_view("new content")));
      EXPECT_FALSE(CopyFileUtf8(dir.Sub("save.dat"), dir.Sub("copy.dat")));
    }
    EXPECT_EQ(dir.Get("save.dat"), old_bytes);
    EXPECT_EQ(dir.Names(), "save.dat\n");  // no temporary and no half-made file
  }
  // Without the hook the steps run in this order.
  ScratchDir dir;
  {
    // The value -1 equals none of the five steps, so FailAt lets each of them run and records the
    // full order.
    FaultHookGuard hook(static_cast<FileStep>(-1));
    ASSERT_TRUE(WriteWholeFile(dir.Sub("ok.dat"), std::string_view("x")));
    EXPECT_EQ(g_steps_seen, std::vector<FileStep>(std::begin(steps), std::end(steps)));
  }
}

TEST(Files, CopyMoveReplaceRemove) {
  ScratchDir dir;
  dir.Put("a.txt", "A");
  dir.Put("b.txt", "B");
  ASSERT_TRUE(CopyFileUtf8(dir.Sub("A.TXT"), dir.Sub("b.txt")));  // replaces
  EXPECT_EQ(dir.Get("b.txt"), "A");
  // Both spellings lead to the one file on disk, so the copy is refused and the content survives.
  EXPECT_FALSE(CopyFileUtf8(dir.Sub("a.txt"), dir.Sub("A.txt")));  // onto itself
  EXPECT_EQ(dir.Get("a.txt"), "A");
  EXPECT_FALSE(CopyFileUtf8(dir.Sub("missing"), dir.Sub("c.txt")));

  dir.Put("b.txt", "B");
  EXPECT_FALSE(MoveFileUtf8(dir.Sub("a.txt"), dir.Sub("b.txt")));  // never overwrites
  EXPECT_FALSE(MoveFileUtf8(dir.Sub("a.txt"), dir.Sub("B.TXT")));  // not even in another case
  EXPECT_EQ(dir.Get("a.txt"), "A");
  EXPECT_EQ(dir.Get("b.txt"), "B");
  ASSERT_TRUE(MoveFileUtf8(dir.Sub("a.txt"), dir.Sub("c.txt")));
  EXPECT_EQ(dir.Get("c.txt"), "A");
  // The target resolves to the source itself, which must not count as overwriting an existing
  // file.
  ASSERT_TRUE(MoveFileUtf8(dir.Sub("c.txt"), dir.Sub("C.txt")));  // a change of case only
  EXPECT_EQ(dir.Names(), "C.txt\nb.txt\n");
  EXPECT_FALSE(MoveFileUtf8(dir.Sub("missing"), dir.Sub("d.txt")));

  // Unlike a move, this overwrites its target, and the target keeps its spelling on disk: "B.txt"
  // finds b.txt, and b.txt is the name that remains.
  ASSERT_TRUE(ReplaceFileUtf8(dir.Sub("c.txt"), dir.Sub("B.txt")));
  EXPECT_EQ(dir.Names(), "b.txt\n");
  EXPECT_EQ(dir.Get("b.txt"), "A");

  EXPECT_TRUE(RemoveFile(dir.Sub("B.TXT")));
  EXPECT_FALSE(RemoveFile(dir.Sub("b.txt")));  // already gone
  dir.MakeDir("d");
  EXPECT_FALSE(RemoveFile(dir.Sub("d")));  // folders are not files
}

TEST(Files, ExchangeSwapsTwoExistingFilesOnly) {
  ScratchDir dir;
  dir.Put("a.dat", "A");
  dir.Put("b.dat", "BB");
  // The contents differ in length, so a swap that mixed them up would show.
  ASSERT_TRUE(ExchangeFilesUtf8(dir.Sub("A.DAT"), dir.Sub("b.dat")));
  EXPECT_EQ(dir.Get("a.dat"), "BB");
  EXPECT_EQ(dir.Get("b.dat"), "A");
  EXPECT_FALSE(ExchangeFilesUtf8(dir.Sub("a.dat"), dir.Sub("missing")));
  EXPECT_FALSE(ExchangeFilesUtf8(dir.Sub("a.dat"), dir.Sub("a.dat")));
  dir.MakeDir("d");
  EXPECT_FALSE(ExchangeFilesUtf8(dir.Sub("a.dat"), dir.Sub("d")));  // files only
  EXPECT_EQ(dir.Names(), "a.dat\nb.dat\nd\n");
  EXPECT_EQ(dir.Get("a.dat"), "BB");
}

TEST(Files, AtomicWriteTempTargetNamesTheTarget) {
  // The name is a dot, the target, ".tmp-" and eight characters. Taking off the first dot and the
  // ending gives save001.dat. Seven characters, upper-case letters, a missing first dot or an
  // empty target give "".
  EXPECT_EQ(AtomicWriteTempTarget(".save001.dat.tmp-abc12345"), "save001.dat");
  EXPECT_EQ(AtomicWriteTempTarget("..hidden.tmp-abc12345"), ".hidden");
  for (const char* other : {"save001.dat.tmp-abc12345", ".save001.dat.tmp-abc1234", ".save001.dat.tmp-ABC12345",
                            ".save001.dat", ".tmp-abc12345", ".x.tmp_abc12345"}) {
    EXPECT_EQ(AtomicWriteTempTarget(other), "") << other;
  }
  EXPECT_TRUE(IsAtomicWriteTempName(".a.tmp-00000000", "a"));
  EXPECT_FALSE(IsAtomicWriteTempName(".a.tmp-00000000", "b"));
}

TEST(Files, DirectoryTree) {
  ScratchDir dir;
  dir.MakeDir("gamedata");
  ASSERT_TRUE(CreateDirectoryTree(dir.path() + "\\GameData\\Save\\Slot1\\"));
  EXPECT_TRUE(DirectoryExists(dir.Sub("gamedata/Save/Slot1")));
  EXPECT_EQ(dir.Names(), "gamedata\n");  // the existing folder was reused
  EXPECT_TRUE(CreateDirectoryTree(dir.Sub("GAMEDATA/save")));  // already there
  dir.Put("file", "");
  EXPECT_FALSE(CreateDirectoryTree(dir.Sub("file/sub")));
  // The order matters: Slot1 still makes Save non-empty here, and the next call removes Slot1
  // itself.
  EXPECT_FALSE(RemoveEmptyDirectory(dir.Sub("gamedata/save")));  // not empty
  EXPECT_TRUE(RemoveEmptyDirectory(dir.Sub("GameData/Save/SLOT1")));
  EXPECT_FALSE(DirectoryExists(dir.Sub("gamedata/Save/Slot1")));
}

TEST(Files, PathText) {
  struct Case {
    const char* path;
    const char* name;
    const char* parent;
  };
  // The split is made on the text at the last separator of either kind. "a/b/" therefore has an
  // empty name and the parent "a/b", and for "/c.txt" the parent is empty and not "/".
  const Case cases[] = {
      {"a/b/c.txt", "c.txt", "a/b"}, {"a\\b\\c.txt", "c.txt", "a\\b"}, {"c.txt", "c.txt", ""},
      {"/c.txt", "c.txt", ""},        {"a/b/", "", "a/b"},              {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetFileName(c.path), c.name) << c.path;
    EXPECT_EQ(GetParentPath(c.path), c.parent) << c.path;
  }
  EXPECT_EQ(JoinPath("a", "b"), "a/b");
  EXPECT_EQ(JoinPath("a/", "/b"), "a/b");
  EXPECT_EQ(JoinPath("a\\", "b"), "a/b");
  EXPECT_EQ(JoinPath("/", "b"), "/b");
  EXPECT_EQ(JoinPath("", "b"), "b");
  EXPECT_EQ(JoinPath("a", ""), "a");
}

TEST(Files, Executable) {
  const std::string exe = GetExePath();
  EXPECT_TRUE(FileExists(exe));
  EXPECT_EQ(GetExeDirectory(), GetParentPath(exe));
  EXPECT_TRUE(DirectoryExists(GetExeDirectory()));
}

// The user's own runtime folder is made private, and one that others may
// enter (planted, or opened up since) or a link is never used: the one in
// the user's home is, made private too; without a home there is none.
TEST(Files, OwnRuntimeFolderIsPrivateOrNone) {
  ScratchDir dir;
  // The results are gathered first and checked after the environment is restored, so a failed
  // assertion can't leave the changed variables to later tests.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  for (const char* name : {"TMPDIR", "XDG_CACHE_HOME", "HOME"}) {
    const char* value = std::getenv(name);
    saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  }
  setenv("TMPDIR", dir.path().c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir.path() + "/cache").c_str(), 1);
  const std::string user = std::to_string(getuid());
  const std::string expected = dir.path() + "/torvex-runtime-" + user;
  const std::string in_home = dir.path() + "/cache/torvex/runtime-" + user;
  const std::string own = OwnRuntimeFolder();
  struct stat info {};
  const bool made = stat(expected.c_str(), &info) == 0;
  // Opens the folder to others, so the next call must pass it over for the one under the cache
  // folder.
  chmod(expected.c_str(), 0755);
  const std::string opened = OwnRuntimeFolder();
  struct stat home_info {};
  const bool home_made = stat(in_home.c_str(), &home_info) == 0;
  rmdir(expected.c_str());
  mkdir((dir.path() + "/elsewhere").c_str(), 0700);
  // The link leads to a folder with mode 0700, so it is refused for being a link and not for its
  // permissions. The rmdir above frees the name for it.
  symlink((dir.path() + "/elsewhere").c_str(), expected.c_str());
  const std::string linked = OwnRuntimeFolder();
  unsetenv("XDG_CACHE_HOME");
  unsetenv("HOME");
  const std::string homeless = OwnRuntimeFolder();
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  EXPECT_EQ(own, expected);
  ASSERT_TRUE(made);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(opened, in_home);
  ASSERT_TRUE(home_made);
  EXPECT_EQ(home_info.st_mode & 0777, 0700u);
  EXPECT_EQ(linked, in_home);
  EXPECT_EQ(homeless, "");
}

}  // namespace
}  // namespace torvex
