// Recovery of the system save from files that read as empty, files over the
// size limit, leftover temporary files and failed moves aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <cstring>
#include <string>

#include "platform/crypto.h"
#include "platform/text.h"
#include "runtime/save/save_startup.h"
#include "runtime/save/slots/save_hooks.h"
#include "runtime/save/system/sdat_container.h"
#include "runtime/save/system/sectioned_text.h"
#include "runtime/save/system/system_save_payload.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/save/system/system_save_text.h"
#include "save_test_support.h"

namespace torvex::test {
namespace {

class SystemSaveRecovery : public SaveTest {
 protected:
  // A packed save holding one settings variable, with its .bak.
  void WriteGoodSave(int mode) {
    SetSaveDataMode(mode);
    DisplayConfig display;
    ASSERT_TRUE(EnsureSystemSaveExists(display, true, 0));
    ASSERT_TRUE(SaveGameConfigVars({{"config.volume", 42}}));
    ASSERT_TRUE(IsExistingFileW(SavePath() + ".bak"));
    InvalidateSystemSaveCache(true);
  }

  // Puts `bytes` in place of the system save and runs the start's load.
  bool StartOver(const std::vector<std::uint8_t>& bytes) {
    WriteBytes(SavePath(), bytes);
    InvalidateSystemSaveCache(true);
    ClearLog();
    DisplayConfig display;
    bool dialog = true;
    int monitor = 0;
    return StartUpSystemSave(&display, &dialog, &monitor);
  }
  // Whether a .bad-load- copy holds exactly `bytes`.
  bool KeptAside(const std::vector<std::uint8_t>& bytes) const {
    bool kept = false;
    for (const std::string& name : FilesStartingWith("systemdata.dat.bad-load-")) {
      kept = kept || ReadBytes(GetSaveFolderPath() + name) == bytes;
    }
    return kept;
  }

  std::int32_t StoredVolume() {
    InvalidateSystemSaveCache(true);
    std::vector<SavedVar> vars;
    if (!LoadGameConfigVars(&vars)) return -1;
    for (const SavedVar& var : vars) {
      if (var.name == "config.volume") return var.value;
    }
    return 0;
  }
};

// A start that finds the system save unreadable and puts its backup in its
// place tells the player once, through the save's notice; a start over a
// readable save tells nothing.
TEST_F(SystemSaveRecovery, ARestoredBackupIsToldToThePlayerOnce) {
  std::vector<std::string> notices;
  SaveServiceHooks hooks;
  hooks.showNotice = [&notices](const std::string& text) { notices.push_back(text); };
  SetSaveServiceHooks(std::move(hooks));
  WriteGoodSave(kWriteModeCompressed);
  LoadSystemSaveForStartup();
  EXPECT_TRUE(notices.empty());
  WriteBytes(SavePath(), std::vector<std::uint8_t>(64, 0));
  InvalidateSystemSaveCache(true);
  LoadSystemSaveForStartup();
  EXPECT_TRUE(Logged("restored from bak"));
  EXPECT_EQ(notices, (std::vector<std::string>{"設定と既読の記録が壊れていたので、控えから戻しました"}));
  EXPECT_EQ(StoredVolume(), 42);
  SetSaveServiceHooks({});
}

TEST_F(SystemSaveRecovery, EmptyOrZeroFileBesideBakIsRestoredNotCopiedOverTheBak) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* line;
  };
  const char* const no_section = "holds no section; treated as unreadable";
  const Case cases[] = {
      {"empty", {}, no_section},
      {"zeros", std::vector<std::uint8_t>(4096, 0),
       "holds NUL bytes and is no UTF-16 text (4096 bytes, the first NUL at 0); treated as damaged"},
      {"no section", {'k', 'e', 'y', '=', '1', '\n'}, no_section},
  };
  for (const int mode : {kWriteModeCompressed, kWriteModeCrypto}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
      WriteGoodSave(mode);
      WriteBytes(SavePath(), c.bytes);
      ClearLog();

      // The next start moves the file aside and restores the backup.
      DisplayConfig display;
      bool dialog = true;
      int monitor = 0;
      ASSERT_TRUE(StartUpSystemSave(&display, &dialog, &monitor));
      EXPECT_TRUE(Logged(c.line));
      EXPECT_TRUE(Logged("restored from bak"));
      EXPECT_FALSE(FilesStartingWith("systemdata.dat.bad-load-").empty());
      EXPECT_EQ(StoredVolume(), 42);
      ResetSystemSaveStateForTests();

      // A saver meeting such a file keeps the backup's sections as well.
      SetSaveDataMode(mode);
      WriteBytes(SavePath(), c.bytes);
      InvalidateSystemSaveCache(true);
      EXPECT_TRUE(SaveWindowRect({10, 20, 300, 400}));
      EXPECT_EQ(StoredVolume(), 42);
      EXPECT_NE(ReadBytes(SavePath() + ".bak").size(), 0u);
      for (const std::string& name : FilesStartingWith("systemdata.dat")) {
        std::filesystem::remove(GetSaveFolderPath() + name);
      }
      ResetSystemSaveStateForTests();
    }
  }
}

// A UTF-16 save cut short at its end (by a crash or a full disk) costs the
// line the cut went into and no other, as a zeroed tail does: at that start
// every line before it reads, one line in the log tells the cut, nothing is
// set aside (a readable earlier copy stays unused), and the next write leaves
// a whole file. A last line that lost only its LF (1 or 2 bytes gone: its CR
// stands) is read whole. One that lost its CR as well may have lost the end of
// its text, and a shortened value read as whole could be wrong: it is dropped,
// with its blob when it lay in one, which cannot be read without it. An odd
// length is half a character, ignored. A cut at a whole line end is no cut the
// file shows: it reads as the shorter save it is, and says nothing.
TEST_F(SystemSaveRecovery, ATextSaveCutShortAtItsEndCostsOnlyTheLineItCut) {
  const std::vector<SavedVar> flags = {{"sys.a", 1}, {"sys.b", 2}};
  std::vector<SavedVar> settings;
  for (int i = 0; i < 80; ++i) settings.push_back({"config.setting" + std::to_string(i), i + 1});
  const std::vector<std::uint8_t> backlog(6000, 0x5A);
  struct Case {
    std::size_t cut;    // bytes cut from the end; 0: the last line and its line end, whole
    bool backlog_last;  // the file ends in a [Backlog] blob (its third Data line)
    bool line_read;     // the line the cut went into is read
  };
  const Case cases[] = {
      {1, false, true},    {2, false, true},    {3, false, false},   {4, false, false},  {5, false, false},
      {6, false, false},   {7, false, false},   {10, false, false},  {100, false, false}, {640, false, false},
      {900, false, false}, {0, false, false},   {1, true, true},     {2, true, true},    {5, true, false},
      {7, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("cut " + std::to_string(c.cut) + (c.backlog_last ? ", a blob last" : ", settings last"));
    SetSaveDataMode(kWriteModeText);
    DisplayConfig display;
    ASSERT_TRUE(EnsureSystemSaveExists(display, true, 0));
    ASSERT_TRUE(SaveWindowRect({10, 20, 300, 400}));
    ASSERT_TRUE(SavePersistFlags(flags));
    ASSERT_TRUE(SaveGameConfigVars(settings));
    if (c.backlog_last) ASSERT_TRUE(SaveBacklogBlob(backlog));
    std::vector<std::uint8_t> bytes = ReadBytes(SavePath());
    ASSERT_GT(bytes.size(), 1000u + c.cut);
    // An earlier copy the start could restore.
    WriteBytes(SavePath() + ".bad-load-20000101-000000", bytes);
    const bool line_end = c.cut == 0;
    std::size_t length = bytes.size() - c.cut;
    if (line_end) {
      length -= 4;
      while (bytes[length - 2] != 0x0A || bytes[length - 1] != 0x00) length -= 2;
    } else if (c.cut > 7) {
      // The longer cuts end inside a line, not on a line end.
      while (bytes[length - 2] == 0x0A && bytes[length - 1] == 0x00) length -= 2;
    }
    bytes.resize(length);
    // What is left: the settings whose lines are whole, and the cut one.
    const std::u16string left = DecodeSaveText(bytes);
    std::vector<SavedVar> kept;
    for (const SavedVar& var : settings) {
      const std::u16string line = Utf8ToWide(var.name + "=" + std::to_string(var.value));
      if (left.find(line + u"\r\n") != std::u16string::npos ||
          (c.line_read && !c.backlog_last && left.ends_with(line + u"\r"))) {
        kept.push_back(var);
      }
    }
    ASSERT_GT(kept.size(), c.backlog_last ? 79u : 10u);
    const std::size_t cut_line = static_cast<std::size_t>(std::count(left.begin(), left.end(), u'\n')) + 1;

    ASSERT_TRUE(StartOver(bytes));
    const std::string told = "[SystemSave] systemdata is cut short: its last line (line " + std::to_string(cut_line) +
                             ") " + (c.line_read ? "lost only its line end and is read whole"
                                                 : "has no line end and may have lost its end, so it is dropped");
    EXPECT_EQ(Logged(told), !line_end) << Log();
    EXPECT_EQ(Logged("with the 4 line(s) of its read flags or blob from line"), c.backlog_last && !c.line_read);
    // One line, and no other of the text's damage.
    const std::string log = Log();
    std::size_t lines = 0;
    for (std::size_t at = log.find("cut short"); at != std::string::npos; at = log.find("cut short", at + 1)) ++lines;
    EXPECT_EQ(lines, line_end ? 0u : 1u) << log;
    EXPECT_FALSE(Logged("systemdata drops")) << log;
    EXPECT_FALSE(Logged("ends early")) << log;
    EXPECT_FALSE(Logged("treated as damaged")) << log;
    EXPECT_EQ(FilesStartingWith("systemdata.dat.bad-"),
              std::vector<std::string>{"systemdata.dat.bad-load-20000101-000000"})
        << "nothing is set aside and the earlier copy is not put back";
    InvalidateSystemSaveCache(true);
    std::vector<SavedVar> loaded;
    ASSERT_TRUE(LoadPersistFlags(&loaded));
    EXPECT_EQ(loaded, flags);
    ASSERT_TRUE(LoadGameConfigVars(&loaded));
    EXPECT_EQ(loaded, kept);
    const std::vector<std::uint8_t> blob_read = c.backlog_last && c.line_read ? backlog : std::vector<std::uint8_t>{};
    std::vector<std::uint8_t> blob;
    ASSERT_TRUE(LoadBacklogBlob(&blob));
    EXPECT_EQ(blob, blob_read);
    WindowRect rect;
    ASSERT_TRUE(LoadWindowRect(&rect));
    EXPECT_EQ(rect.right, 300);

    // The next write leaves a whole file, which reads the same, and says nothing.
    ASSERT_TRUE(SaveWindowRect({10, 20, 320, 400}));
    const std::vector<std::uint8_t> written = ReadBytes(SavePath());
    ASSERT_GE(written.size(), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(written.end() - 4, written.end()),
              (std::vector<std::uint8_t>{0x0D, 0x00, 0x0A, 0x00}));
    InvalidateSystemSaveCache(true);
    ClearLog();
    ASSERT_TRUE(LoadGameConfigVars(&loaded));
    EXPECT_EQ(loaded, kept);
    ASSERT_TRUE(LoadBacklogBlob(&blob));
    EXPECT_EQ(blob, blob_read);
    EXPECT_FALSE(Logged("cut short")) << Log();
    for (const std::string& name : FilesStartingWith("systemdata.dat")) {
      std::filesystem::remove(GetSaveFolderPath() + name);
    }
    ResetSystemSaveStateForTests();
  }
  // A cut at a whole line end inside a blob leaves it shorter than its Size,
  // which no write leaves: the file is damaged, kept aside, and the earlier
  // copy put back.
  SetSaveDataMode(kWriteModeText);
  DisplayConfig display;
  ASSERT_TRUE(EnsureSystemSaveExists(display, true, 0));
  ASSERT_TRUE(SaveBacklogBlob(backlog));
  std::vector<std::uint8_t> bytes = ReadBytes(SavePath());
  WriteBytes(SavePath() + ".bad-load-20000101-000000", bytes);
  std::size_t length = bytes.size() - 4;
  while (bytes[length - 2] != 0x0A || bytes[length - 1] != 0x00) length -= 2;
  bytes.resize(length);
  ASSERT_TRUE(StartOver(bytes));
  EXPECT_TRUE(Logged("[SystemSave] systemdata text ends early (Backlog の中身が Size より短い); treated as damaged"))
      << Log();
  EXPECT_TRUE(KeptAside(bytes));
  InvalidateSystemSaveCache(true);
  std::vector<std::uint8_t> blob;
  ASSERT_TRUE(LoadBacklogBlob(&blob));
  EXPECT_EQ(blob, backlog);
  for (const std::string& name : FilesStartingWith("systemdata.dat")) {
    std::filesystem::remove(GetSaveFolderPath() + name);
  }
  ResetSystemSaveStateForTests();

  // A hand-written UTF-8 save without a line end after its last line reads.
  std::filesystem::create_directories(GetSaveFolderPath());
  const std::string text = "[PersistFlags]\nsys.a=1";
  WriteBytes(SavePath(), std::vector<std::uint8_t>(text.begin(), text.end()));
  SystemSaveData record;
  record.Reset();
  EXPECT_TRUE(LoadSystemDataFile(SavePath(), &record));
  EXPECT_EQ(record.PersistFlags.size(), 1u);
}

// A plain-text save whose blocks were zeroed once read as an empty save (or,
// with its byte-order mark gone, as UTF-8 matching no section), and the next
// write kept the NULs as lines of the file. Whether the whole file, its first
// 4 KiB or its first half went, it is damaged like one cut short: the start
// keeps it aside and restores the earlier copy or makes a new save; a saver
// meeting it keeps it aside too. No file written after it holds a NUL.
TEST_F(SystemSaveRecovery, ZeroedTextSaveIsSetAsideAndNoWriteKeepsItsNuls) {
  const std::vector<SavedVar> flags = {{"sys.a", 1}, {"sys.b", 2}, {"sys.c", 3}};
  std::vector<SavedVar> settings;
  for (int i = 0; i < 200; ++i) settings.push_back({"config.setting" + std::to_string(i), i});
  const auto holds_nul = [this] {
    std::vector<std::uint8_t> bytes = ReadBytes(SavePath());
    return bytes.empty() || DecodeSaveText(bytes).find(u'\0') != std::u16string::npos;
  };
  struct Case {
    const char* name;
    std::size_t (*zeroed)(std::size_t size);
  };
  const Case cases[] = {
      {"the whole file", [](std::size_t size) { return size; }},
      {"its first 4 KiB", [](std::size_t) { return std::size_t{4096}; }},
      {"its first half", [](std::size_t size) { return size / 2; }},
  };
  for (const Case& c : cases) {
    for (const bool earlier_copy : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (earlier_copy ? ", an earlier copy to restore" : ", nothing to restore"));
      SetSaveDataMode(kWriteModeText);
      DisplayConfig display;
      ASSERT_TRUE(EnsureSystemSaveExists(display, true, 0));
      ASSERT_TRUE(SavePersistFlags(flags));
      ASSERT_TRUE(SaveGameConfigVars(settings));
      const std::vector<std::uint8_t> good = ReadBytes(SavePath());
      ASSERT_GT(good.size(), 8192u);
      if (earlier_copy) WriteBytes(SavePath() + ".bad-load-20000101-000000", good);
      std::vector<std::uint8_t> damaged = good;
      std::fill_n(damaged.begin(), c.zeroed(good.size()), std::uint8_t{0});
      ASSERT_TRUE(StartOver(damaged));
      EXPECT_TRUE(Logged("[SystemSave] systemdata holds NUL bytes and is no UTF-16 text (" +
                         std::to_string(good.size()) + " bytes, the first NUL at 0); treated as damaged"))
          << Log();
      EXPECT_TRUE(KeptAside(damaged)) << "the damaged file is kept aside";
      EXPECT_FALSE(holds_nul());
      InvalidateSystemSaveCache(true);
      std::vector<SavedVar> loaded;
      EXPECT_EQ(LoadPersistFlags(&loaded), earlier_copy);
      EXPECT_EQ(loaded.size(), earlier_copy ? flags.size() : 0u);

      // A section save that meets a damaged file without a start in between.
      WriteBytes(SavePath(), damaged);
      InvalidateSystemSaveCache(true);
      EXPECT_TRUE(SaveWindowRect({10, 20, 300, 400}));
      EXPECT_FALSE(holds_nul());
      EXPECT_FALSE(FilesStartingWith("systemdata.dat.bad-save-").empty());
      for (const std::string& name : FilesStartingWith("systemdata.dat")) {
        std::filesystem::remove(GetSaveFolderPath() + name);
      }
      ResetSystemSaveStateForTests();
    }
  }
}

// NUL characters inside a UTF-16 save (the byte-order mark kept) cost the
// lines they touch, dropped with a line in the log and never written back;
// every other line reads as before, at that start and after the next write,
// and the file stays where it is. A run of NULs too short to have hidden a
// whole header (two inside a name or a value) costs its line alone; so does a
// longer one (200 bytes, a zeroed 4 KiB block of a save of several) whose
// lines after it no section with a lost header could own. A run that may have
// hidden the header of [PersistFlags], which this save has nowhere else,
// takes the lines after it up to the next header, whose section is unknown:
// else flags might be read as settings.
TEST_F(SystemSaveRecovery, NulCharactersInsideATextSaveDropTheirLinesAndNoneMoves) {
  struct Case {
    const char* name;
    int settings;              // config.setting<i> = 1000 + i
    bool persist_flags;        // the save holds [PersistFlags] (after [GameConfig])
    std::size_t from_unit;     // the first zeroed code unit inside config.setting5's line, or
    std::size_t from_byte;     // when from_unit is 0, the first zeroed byte of the file
    std::size_t zeroed_bytes;
    bool rest_of_section_lost;
  };
  const Case cases[] = {
      {"two NULs inside a name", 20, true, 8, 0, 4, false},
      {"two NULs inside a value", 20, true, 17, 0, 4, false},
      {"200 zeroed bytes", 20, true, 4, 0, 200, false},
      {"a zeroed 4 KiB block", 400, true, 0, 4096, 4096, false},
      {"200 zeroed bytes that may have hidden [PersistFlags]", 20, false, 4, 0, 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SavedVar> settings;
    for (int i = 0; i < c.settings; ++i) settings.push_back({"config.setting" + std::to_string(i), 1000 + i});
    SetSaveDataMode(kWriteModeText);
    DisplayConfig display;
    ASSERT_TRUE(EnsureSystemSaveExists(display, true, 0));
    ASSERT_TRUE(SaveWindowRect({10, 20, 300, 400}));
    ASSERT_TRUE(SaveGameConfigVars(settings));
    if (c.persist_flags) ASSERT_TRUE(SavePersistFlags({{"sys.a", 1}}));
    std::vector<std::uint8_t> bytes = ReadBytes(SavePath());
    const std::u16string text = DecodeSaveText(bytes);
    std::size_t from = c.from_byte;
    if (c.from_unit > 0) {
      const std::size_t at = text.find(u"config.setting5=1005");
      ASSERT_NE(at, std::u16string::npos);
      from = 2 + 2 * (at + c.from_unit);
    }
    const std::size_t to = from + c.zeroed_bytes;
    const std::size_t section = text.find(u"[GameConfig]");
    const std::size_t next_section = text.find(u"\r\n[", section);
    ASSERT_LT(2 + 2 * section, from);
    ASSERT_LT(to, next_section == std::u16string::npos ? bytes.size() : 2 + 2 * next_section);
    if (c.from_unit == 0) ASSERT_GT(bytes.size(), to + 4096);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to),
              std::uint8_t{0});
    // The settings whose lines, line end included, the zeroed bytes did not
    // touch (a line the bytes reach the start of joins the damaged one).
    std::vector<SavedVar> expected;
    bool past_damage = false;
    for (const SavedVar& var : settings) {
      const std::u16string line = Utf8ToWide(var.name + "=" + std::to_string(var.value) + "\r\n");
      const std::size_t begin = 2 + 2 * text.find(line);
      const std::size_t end = begin + 2 * line.size();
      const bool touched = begin <= to && end > from;
      past_damage = past_damage || touched;
      if (!touched && !(past_damage && c.rest_of_section_lost)) expected.push_back(var);
    }
    ASSERT_GT(expected.size(), c.rest_of_section_lost ? 4u : settings.size() / 2);
    ASSERT_LT(expected.size(), settings.size());

    ASSERT_TRUE(StartOver(bytes));
    EXPECT_TRUE(Logged("[SystemSave] systemdata drops 1 line(s) holding NUL characters")) << Log();
    EXPECT_EQ(Logged("more line(s) that cannot be read without those"), c.rest_of_section_lost) << Log();
    EXPECT_TRUE(FilesStartingWith("systemdata.dat.bad-").empty());
    InvalidateSystemSaveCache(true);
    std::vector<SavedVar> loaded;
    ASSERT_TRUE(LoadGameConfigVars(&loaded));
    EXPECT_EQ(loaded, expected);
    ASSERT_EQ(LoadPersistFlags(&loaded), c.persist_flags);
    if (c.persist_flags) EXPECT_EQ(loaded, (std::vector<SavedVar>{{"sys.a", 1}}));
    WindowRect rect;
    ASSERT_TRUE(LoadWindowRect(&rect));
    EXPECT_EQ(rect.right, 300);

    // Any write leaves the dropped lines out; the rest is written back as read.
    ASSERT_TRUE(SaveWindowRect({10, 20, 320, 400}));
    const std::u16string written = DecodeSaveText(ReadBytes(SavePath()));
    EXPECT_EQ(written.find(u'\0'), std::u16string::npos);
    EXPECT_EQ(written.find(u"%00"), std::u16string::npos);
    for (const SavedVar& var : settings) {
      const bool kept = std::find(expected.begin(), expected.end(), var) != expected.end();
      EXPECT_EQ(written.find(Utf8ToWide(var.name + "=" + std::to_string(var.value) + "\r\n")) != std::u16string::npos,
                kept)
          << var.name;
    }
    ClearLog();
    InvalidateSystemSaveCache(true);
    ASSERT_TRUE(LoadGameConfigVars(&loaded));
    EXPECT_EQ(loaded, expected);
    EXPECT_FALSE(Logged("holding NUL characters"));
    for (const std::string& name : FilesStartingWith("systemdata.dat")) {
      std::filesystem::remove(GetSaveFolderPath() + name);
    }
    ResetSystemSaveStateForTests();
  }
}

// A zeroed stretch of 200 bytes over the header of [GameConfig], from inside
// the last line of [PersistFlags] before it, as a damaged disk leaves it:
// the settings after it are not read as persistent flags, at this start or
// later, and no write puts them there. [GameConfig] reads as missing, so the
// game sets its settings anew, and they land in a [GameConfig] of their own.
TEST_F(SystemSaveRecovery, AZeroedStretchOverASectionHeaderMovesNoSettingIntoAnotherSection) {
  SetSaveDataMode(kWriteModeText);
  DisplayConfig display;
  ASSERT_TRUE(EnsureSystemSaveExists(display, true, 0));
  const std::vector<SavedVar> flags = {{"sys.a", 1}, {"sys.b", 2}, {"sys.c", 3}};
  ASSERT_TRUE(SavePersistFlags(flags));
  std::vector<SavedVar> settings;
  for (int i = 0; i < 57; ++i) settings.push_back({"config.setting" + std::to_string(i), 100 + i});
  ASSERT_TRUE(SaveGameConfigVars(settings));
  ASSERT_TRUE(SaveWindowRect({10, 20, 300, 400}));
  std::vector<std::uint8_t> bytes = ReadBytes(SavePath());
  const std::u16string text = DecodeSaveText(bytes);
  const std::size_t at = text.find(u"sys.c=3");
  ASSERT_NE(at, std::u16string::npos);
  ASSERT_LT(at, text.find(u"[GameConfig]"));
  std::fill_n(bytes.begin() + 2 + 2 * (at + 2), 200, std::uint8_t{0});
  ASSERT_TRUE(StartOver(bytes));
  EXPECT_TRUE(Logged("[SystemSave] systemdata drops 1 line(s) holding NUL characters")) << Log();
  EXPECT_TRUE(Logged("more line(s) that cannot be read without those")) << Log();
  EXPECT_TRUE(FilesStartingWith("systemdata.dat.bad-").empty());

  const auto check = [this, &flags](const char* when) {
    SCOPED_TRACE(when);
    InvalidateSystemSaveCache(true);
    std::vector<SavedVar> loaded;
    ASSERT_TRUE(LoadPersistFlags(&loaded));
    EXPECT_EQ(loaded, std::vector<SavedVar>(flags.begin(), flags.end() - 1));
    WindowRect rect;
    ASSERT_TRUE(LoadWindowRect(&rect));
    EXPECT_EQ(rect.bottom, 420);
    EXPECT_EQ(DecodeSaveText(ReadBytes(SavePath())).find(u'\0'), std::u16string::npos);
    SectionedText written;
    ASSERT_TRUE(written.LoadFile(SavePath()));
    for (const TextSection& section : written.sections()) {
      for (const TextLine& line : section.lines) {
        if (line.key.rfind(u"config.", 0) == 0) {
          EXPECT_EQ(section.name, u"GameConfig") << "a setting was written under another section";
        }
      }
    }
  };
  std::vector<SavedVar> loaded;
  EXPECT_FALSE(LoadGameConfigVars(&loaded)) << "the settings' section went with its header";
  ASSERT_TRUE(SaveWindowRect({10, 20, 300, 420}));
  check("after a save of another section");
  // The game finds its settings missing and sets them again.
  ASSERT_TRUE(SaveGameConfigVars({{"config.vol.bgm", 10}}));
  check("after the settings are saved again");
  InvalidateSystemSaveCache(true);
  ASSERT_TRUE(LoadGameConfigVars(&loaded));
  EXPECT_EQ(loaded, (std::vector<SavedVar>{{"config.vol.bgm", 10}}));
}

// A UTF-16 save whose last 4 KiB block was zeroed (the commonest damage of a
// power loss beside a zeroed head), from its 4 KiB boundary or as its last
// 4096 bytes, is not cut short: the run of NULs to its end is a line the NUL
// rule drops, and every line before it reads, whether the tail lay in a
// list of settings or inside a blob, whose short data is then not read. So
// is a zeroed tail that ends in half a character (one byte more cut, an odd
// length): its odd byte is part of that line. The file stays in place and
// the next write leaves the NULs out.
TEST_F(SystemSaveRecovery, AZeroedTailCostsOnlyItsLines) {
  const std::vector<SavedVar> flags = {{"sys.a", 1}, {"sys.b", 2}};
  std::vector<SavedVar> settings;
  for (int i = 0; i < 400; ++i) settings.push_back({"config.setting" + std::to_string(i), i});
  std::vector<std::uint8_t> backlog(6000, 0x5A);
  struct Case {
    const char* name;
    bool backlog_last;        // the file ends in a [Backlog] blob
    std::size_t tail_bytes;   // zeroed at the end; 0: from the last 4 KiB boundary
    bool cut_one_byte;        // then the last byte cut
  };
  const Case cases[] = {
      {"settings last, the block from its boundary", false, 0, false},
      {"settings last, the last 4096 bytes", false, 4096, false},
      {"a blob last, the block from its boundary", true, 0, false},
      {"settings last, the last 300 bytes and one more cut", false, 300, true},
      {"a blob last, the last 4096 bytes and one more cut", true, 4096, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetSaveDataMode(kWriteModeText);
    DisplayConfig display;
    ASSERT_TRUE(EnsureSystemSaveExists(display, true, 0));
    ASSERT_TRUE(SaveWindowRect({10, 20, 300, 400}));
    ASSERT_TRUE(SavePersistFlags(flags));
    ASSERT_TRUE(SaveGameConfigVars(settings));
    if (c.backlog_last) ASSERT_TRUE(SaveBacklogBlob(backlog));
    std::vector<std::uint8_t> bytes = ReadBytes(SavePath());
    ASSERT_GT(bytes.size(), 8192u);
    const std::size_t from = c.tail_bytes == 0 ? (bytes.size() - 1) / 4096 * 4096 : bytes.size() - c.tail_bytes;
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), std::uint8_t{0});
    if (c.cut_one_byte) bytes.pop_back();
    ASSERT_EQ(bytes.size() % 2, c.cut_one_byte ? 1u : 0u);
    // The settings that lie wholly before the zeroed bytes.
    const std::u16string before = DecodeSaveText(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + from));
    std::vector<SavedVar> kept;
    for (const SavedVar& var : settings) {
      if (before.find(Utf8ToWide(var.name + "=" + std::to_string(var.value) + "\r\n")) != std::u16string::npos) {
        kept.push_back(var);
      }
    }
    ASSERT_GT(kept.size(), 100u);
    ASSERT_TRUE(StartOver(bytes));
    EXPECT_TRUE(Logged("[SystemSave] systemdata drops 1 line(s) holding NUL characters")) << Log();
    EXPECT_FALSE(Logged("ends early")) << Log();
    EXPECT_TRUE(FilesStartingWith("systemdata.dat.bad-").empty());
    InvalidateSystemSaveCache(true);
    std::vector<SavedVar> loaded;
    ASSERT_TRUE(LoadPersistFlags(&loaded));
    EXPECT_EQ(loaded, flags);
    ASSERT_TRUE(LoadGameConfigVars(&loaded));
    EXPECT_EQ(loaded, c.backlog_last ? settings : kept);
    std::vector<std::uint8_t> blob;
    ASSERT_TRUE(LoadBacklogBlob(&blob));
    EXPECT_TRUE(blob.empty());
    WindowRect rect;
    ASSERT_TRUE(LoadWindowRect(&rect));
    EXPECT_EQ(rect.right, 300);

    ASSERT_TRUE(SaveWindowRect({10, 20, 320, 400}));
    EXPECT_EQ(DecodeSaveText(ReadBytes(SavePath())).find(u'\0'), std::u16string::npos);
    EXPECT_EQ(ReadBytes(SavePath()).size() % 2, 0u) << "the half character was written back";
    InvalidateSystemSaveCache(true);
    ASSERT_TRUE(LoadGameConfigVars(&loaded));
    EXPECT_EQ(loaded, c.backlog_last ? settings : kept);
    for (const std::string& name : FilesStartingWith("systemdata.dat")) {
      std::filesystem::remove(GetSaveFolderPath() + name);
    }
    ResetSystemSaveStateForTests();
  }
}

TEST_F(SystemSaveRecovery, EmptyFileWithoutBakStillLoadsAsBefore) {
  std::filesystem::create_directories(GetSaveFolderPath());
  WriteBytes(SavePath(), {});
  SystemSaveData record;
  record.Reset();
  EXPECT_TRUE(LoadSystemDataFile(SavePath(), &record));
  EXPECT_EQ(record.presenceMask, 0u);
}

TEST_F(SystemSaveRecovery, EmptyBadCopiesAreNeverRestored) {
  WriteGoodSave(kWriteModeCompressed);
  // An empty .bad- copy newer than everything else is passed over.
  WriteBytes(SavePath() + ".bad-load-20990101-000000", {});
  SystemSaveData restored;
  restored.Reset();
  EXPECT_FALSE(RestoreFromBadBackups(SavePath(), &restored));
  WriteBytes(SavePath() + ".bak", std::vector<std::uint8_t>(64, 0));
  EXPECT_FALSE(RestoreFromBak(SavePath(), &restored));
}

TEST_F(SystemSaveRecovery, TextSaveOverTheLimitIsMovedAsideNeverTruncated) {
  // 20 MiB: a blob section that no pass may cut short.
  ASSERT_TRUE(SaveGameConfigVars({{"config.volume", 42}}));
  std::string big = "\n[Backlog]\nSize=10485760\n";
  const std::string line(4000, 'A');
  for (int k = 0; k * 2000 < 10485760; ++k) big += "Data" + std::to_string(k) + "=" + line + "\n";
  WriteText(SavePath(), "[GameConfig]\nconfig.volume=7\n" + big);
  ASSERT_GT(std::filesystem::file_size(SavePath()), 16u << 20);
  InvalidateSystemSaveCache(true);
  ClearLog();

  SystemSaveData record;
  record.Reset();
  EXPECT_FALSE(ReadSystemDataText(SavePath(), &record));
  EXPECT_TRUE(Logged("treated as unreadable"));
  // Writing a text record over it refuses instead of rebuilding a tiny file.
  SystemSaveData one;
  one.Reset();
  one.presenceMask = HasFps;
  one.FPS = 30;
  EXPECT_FALSE(WriteSystemDataText(SavePath(), one, one.presenceMask));
  EXPECT_GT(std::filesystem::file_size(SavePath()), 16u << 20);

  // A section save moves it aside whole under a .bad- name.
  const auto size = std::filesystem::file_size(SavePath());
  EXPECT_TRUE(SaveGameConfigVars({{"config.volume", 5}}));
  const auto bad = FilesStartingWith("systemdata.dat.bad-save-");
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(GetSaveFolderPath() + bad[0]), size);
  EXPECT_EQ(StoredVolume(), 5);
}

TEST_F(SystemSaveRecovery, LeftoverTemporaryFilesAreRemovedAtTheNextStart) {
  std::filesystem::create_directories(GetSaveFolderPath());
  const std::string folder = GetSaveFolderPath();
  const char* ours[] = {".systemdata.dat.tmp-ab12cd34", ".systemdata.dat.bak.tmp-0000zzzz"};
  const char* others[] = {".systemdata.dat.tmp-AB12CD34", ".systemdata.dat.tmp-ab12cd3",
                          "systemdata.dat.tmp-ab12cd34", ".quickresume.dat.tmp-ab12cd34",
                          ".systemdata.dat.tmp-ab12cd34x", "notes.txt"};
  for (const char* name : ours) WriteText(folder + name, "partial");
  // Written past the path resolver, which would match the names without case.
  for (const char* name : others) std::ofstream(folder + name) << "keep";
  std::filesystem::create_directories(folder + ".systemdata.dat.tmp-dir00000");

  DisplayConfig display;
  ASSERT_TRUE(EnsureSystemSaveExists(display, true, 0));
  for (const char* name : ours) EXPECT_FALSE(std::filesystem::exists(folder + name)) << name;
  for (const char* name : others) EXPECT_TRUE(std::filesystem::exists(folder + name)) << name;
  EXPECT_TRUE(std::filesystem::is_directory(folder + ".systemdata.dat.tmp-dir00000"));
  EXPECT_TRUE(Logged("removed leftover temporary file"));
}

int g_move_error = 0;
bool FailRename(FileStep step, std::string_view) {
  if (step != FileStep::kRename) return true;
  errno = g_move_error;
  return false;
}

TEST_F(SystemSaveRecovery, FailedMoveAsideLogsTheRenameError) {
  std::filesystem::create_directories(GetSaveFolderPath());
  WriteText(SavePath(), "[Window]\nFPS=30\n");
  g_move_error = EACCES;
  SetFileFaultHook(&FailRename);
  EXPECT_FALSE(BackupBadSystemData(SavePath(), "load"));
  SetFileFaultHook(nullptr);
  EXPECT_TRUE(Logged("systemdata backup failed err=" + std::to_string(EACCES) + " ")) << Log();
  EXPECT_TRUE(IsExistingFileW(SavePath()));
}

// An AES-GCM blob with the given nonce and tag lengths around a payload.
std::vector<std::uint8_t> GcmBlob(const std::uint8_t key[32], std::size_t nonce_length, std::size_t tag_length,
                                  const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> nonce(nonce_length, 0x5C);
  std::vector<std::uint8_t> tag(16, 0);
  std::vector<std::uint8_t> cipher(payload.size());
  // A shorter GCM tag is the leading part of the full one.
  const std::size_t real_tag = std::min<std::size_t>(tag_length, 16);
  EXPECT_TRUE(AesGcmEncryptSized(key, nonce, {}, payload, cipher.data(), std::span(tag.data(), 16)));
  std::vector<std::uint8_t> blob;
  blob.push_back(static_cast<std::uint8_t>(nonce_length));
  blob.insert(blob.end(), nonce.begin(), nonce.end());
  blob.push_back(static_cast<std::uint8_t>(tag_length));
  blob.insert(blob.end(), tag.begin(), tag.begin() + real_tag);
  blob.insert(blob.end(), tag_length - real_tag, 0);
  blob.insert(blob.end(), cipher.begin(), cipher.end());
  return blob;
}

// A version-2 encrypted container around an AES-GCM blob.
std::vector<std::uint8_t> LegacyEncrypted(const std::vector<std::uint8_t>& payload,
                                          const std::vector<std::uint8_t>& blob) {
  std::vector<std::uint8_t> file = {'S', 'D', 'A', 'T', 2, 1, 0, 0};
  AppendU32LE(&file, static_cast<std::uint32_t>(payload.size()));
  AppendU32LE(&file, static_cast<std::uint32_t>(blob.size()));
  AppendU32LE(&file, Crc32(payload.data(), payload.size()));
  file.insert(file.end(), blob.begin(), blob.end());
  return file;
}

TEST_F(SystemSaveRecovery, EncryptedBlobAcceptsEveryAllowedNonceAndTagLength) {
  std::uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
  SetSystemSaveLegacyKey(key);
  SystemSaveData r;
  r.Reset();
  r.presenceMask = HasFps | HasGameConfig;
  r.FPS = 45;
  r.GameConfigVars = {{"config.volume", 42}};
  std::vector<std::uint8_t> payload;
  SerializeSystemSavePayload(r, r.presenceMask, &payload);
  struct Case {
    std::size_t nonce;
    std::size_t tag;
    bool readable;
  };
  const Case cases[] = {{8, 12, true},  {8, 16, true},  {12, 16, true}, {32, 12, true},  {32, 16, true},
                        {16, 13, true}, {12, 17, false}, {32, 32, false}, {7, 16, false}, {12, 11, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nonce) + "/" + std::to_string(c.tag));
    const std::vector<std::uint8_t> file = LegacyEncrypted(payload, GcmBlob(key, c.nonce, c.tag, payload));
    std::vector<std::uint8_t> out;
    EXPECT_EQ(DecodeSdatBytes(file.data(), file.size(), &out), c.readable);
    if (c.readable) {
      EXPECT_EQ(out, payload);
    }
  }
  // A changed tag byte still fails with the shortest tag.
  std::vector<std::uint8_t> blob = GcmBlob(key, 8, 12, payload);
  blob[1 + 8 + 1] ^= 1;
  const std::vector<std::uint8_t> file = LegacyEncrypted(payload, blob);
  std::vector<std::uint8_t> out;
  EXPECT_FALSE(DecodeSdatBytes(file.data(), file.size(), &out));
  ClearSystemSaveLegacySettings();
}

}  // namespace
}  // namespace torvex::test
