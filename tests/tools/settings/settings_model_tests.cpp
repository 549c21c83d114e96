#include "tools/settings/kelvane/settings_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/config_ini.h"
#include "runtime/save/location/save_identity.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/sectioned_text.h"
#include "runtime/save/system/system_save_data.h"
#include "tools/pack_writer.h"
#include "tools/savemanager/manager_test_fixture.h"
#include "tools/settings/keyed_config_pack.h"
#include "tools/settings/settings_tool_fixture.h"
#include "tools/settings/kelvane/systemdata_bridge.h"

namespace fs = std::filesystem;
using namespace torvex_tools::settings;
using torvex_tools::savemanager::testing::ChildRun;
using torvex_tools::savemanager::testing::ManagerTest;
using torvex_tools::savemanager::testing::PutSparseFile;
using torvex_tools::savemanager::testing::RunInChildMeasuringMemory;
using torvex_tools::savemanager::testing::ReadText;
using torvex_tools::savemanager::testing::WriteText;

namespace {

class SettingsModelTest : public torvex_tools::settings::page_testing::SettingsToolTest {
 protected:
  fs::path SaveDir() const { return m_game / "save"; }
  // A systemdata.dat written by the runtime's own writer.
  void WriteSystemData(const fs::path& folder, const torvex::SystemSaveData& record, int mode) {
    fs::create_directories(folder);
    ASSERT_TRUE(torvex::WriteSystemDataFile((folder / "systemdata.dat").string(), record, mode));
  }
  static torvex::SystemSaveData Record(const std::string& id) {
    torvex::SystemSaveData record;
    record.Reset();
    record.SaveDataID = torvex::Utf8ToWide(id);
    record.presenceMask |= torvex::HasSaveDataId;
    record.ClientWidth = 1024;
    record.ClientHeight = 576;
    record.presenceMask |= torvex::HasClientSize;
    record.FontFamily = u"IPAGothic";
    record.Bold = 0;
    record.presenceMask |= torvex::HasFontSettings;
    record.FPS = 30;
    record.TopMost = 1;
    record.presenceMask |= torvex::HasFps | torvex::HasTopMost;
    return record;
  }
  // The record with `count` settings variables, config.setting<i> = i.
  static torvex::SystemSaveData WithSettings(torvex::SystemSaveData record, int count) {
    for (int i = 0; i < count; ++i) record.GameConfigVars.push_back({"config.setting" + std::to_string(i), i});
    record.presenceMask |= torvex::HasGameConfig;
    return record;
  }
  // A model over a damaged systemdata.dat of Record("") with settings reads,
  // without a warning, the values the damage left: of the settings, `kept`.
  static void ExpectReadWithoutWarning(const SettingsModel& model, const std::vector<torvex::SavedVar>& kept) {
    EXPECT_EQ(model.StorageFormat, 1);
    EXPECT_TRUE(model.SystemDataProblem.empty()) << model.SystemDataProblem;
    EXPECT_EQ(model.Edit.FPS, 30);
    EXPECT_EQ(model.Edit.ClientWidth, 1024);
    EXPECT_EQ(model.Edit.FontFamily, "IPAGothic");
    EXPECT_EQ(model.Edit.GameConfigVars, kept);
  }
  // Its save of a new frame rate, read again: the rate, and what was read
  // (with the window's mirror variable that the save adds). The file written.
  std::string SaveAFrameRateAndReadAgain(SettingsModel& model, const std::vector<torvex::SavedVar>& kept) {
    model.Edit.FPS = 45;
    EXPECT_TRUE(model.Save());
    const std::string written = ReadText(SaveDir() / "systemdata.dat");
    SettingsModel again;
    again.LoadAll();
    EXPECT_EQ(again.Edit.FPS, 45);
    EXPECT_EQ(again.Edit.GameConfigVars, model.Edit.GameConfigVars);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), again.Edit.GameConfigVars.begin()));
    return written;
  }
  static std::vector<std::string> Lines(const std::string& bytes) {
    std::string text;
    EXPECT_TRUE(torvex::TextFileBytesToUtf8(bytes, &text));
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

TEST_F(SettingsModelTest, FindsTheSaveSettingsFromScriptIniOrDefault) {
  struct Case {
    const char* what;
    std::string script;
    std::string ini;
    int source;
    fs::path folder;  // relative to the test root
  };
  const std::vector<Case> cases = {
      {"script", "System.setSaveRoot(\"AppData\");\nSystem.setSaveProduct(\"Brand\", \"Game\");\n", "", 1,
       "appdata/Brand/Game/save"},
      {"ini", "", "[SystemSave]\r\nSaveRoot=MyDocuments\r\nBrandName=IniBrand\r\nGameName=IniGame\r\n", 2,
       "docs/IniBrand/IniGame/save"},
      {"default", "", "", 3, "game/save"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_game);
    fs::create_directories(m_game);
    torvex::ResetSaveLocationForTests();
    torvex::SetProgramFolderForTests(m_game.string());
    if (!c.script.empty()) WriteText(m_game / "script/system/Config.txt", c.script);
    if (!c.ini.empty()) WriteText(m_game / "config.ini", c.ini);
    WriteSystemData(m_root / c.folder, Record(""), torvex::kWriteModeText);
    SettingsModel model;
    EXPECT_TRUE(model.LoadAll());
    EXPECT_EQ(model.SaveSettingsSource, c.source);
    EXPECT_EQ(model.SaveFolder, (m_root / c.folder).string() + "/");
    EXPECT_FALSE(model.RedirectActive);
    EXPECT_EQ(model.StorageFormat, 1);
    EXPECT_EQ(model.Edit.ClientWidth, 1024);
    EXPECT_EQ(model.Edit.FPS, 30);
    EXPECT_EQ(model.LoadedRecord, model.Edit);
  }
}

TEST_F(SettingsModelTest, FollowsARedirectAndDetectsTheContainer) {
  const fs::path target = m_root / "moved";
  WriteText(m_game / "script/system/Config.txt", "System.setSaveDataMode(\"z\");\n");
  WriteSystemData(target, Record(""), torvex::kWriteModeCompressed);
  ASSERT_EQ(ReadText(target / "systemdata.dat").substr(0, 4), "SDAT");
  WriteText(SaveDir() / "systemdata.dat", "[SaveRedirect]\r\nPath=" + target.string() + "/\r\n");
  SettingsModel model;
  model.LoadAll();
  EXPECT_TRUE(model.RedirectActive);
  EXPECT_EQ(model.SaveFolder, target.string() + "/");
  EXPECT_EQ(model.DefaultSaveFolder, SaveDir().string());
  EXPECT_EQ(model.StorageFormat, 2);
  EXPECT_EQ(model.Edit.ClientWidth, 1024);

  // A saved change in the container form reloads equal.
  model.Edit.Bold = 1;
  model.Edit.ClientWidth = 800;
  ASSERT_TRUE(model.Save());
  EXPECT_EQ(model.StorageFormat, 2);
  SettingsModel again;
  again.LoadAll();
  EXPECT_EQ(again.Edit, model.Edit);
  // The stub in the default folder was left alone.
  EXPECT_EQ(ReadText(SaveDir() / "systemdata.dat"), "[SaveRedirect]\r\nPath=" + target.string() + "/\r\n");
}

// Opening the tool over a systemdata.dat it cannot read (a damaged
// container, a text save whose blocks were zeroed: all of them, its first
// 4 KiB, its first half) leaves the file as it is and says so; a save keeps
// it as a backup before writing a new one, which holds nothing of the old file.
TEST_F(SettingsModelTest, AnUnreadableSystemDataStaysUntilASaveKeepsItAsBackup) {
  WriteSystemData(m_root / "good", WithSettings(Record(""), 200), torvex::kWriteModeText);
  const std::string good = ReadText(m_root / "good/systemdata.dat");
  ASSERT_GT(good.size(), 8192u);
  const std::string zeroed_block = std::string(4096, '\0') + good.substr(4096);
  const std::string zeroed_half = std::string(good.size() / 2, '\0') + good.substr(good.size() / 2);
  const std::string cases[] = {std::string("SDAT\x01\x01", 6) + std::string(64, '\x7f'), std::string(2120, '\0'),
                               zeroed_block, zeroed_half};
  for (const std::string& damaged : cases) {
    SCOPED_TRACE(damaged.size());
    fs::remove_all(SaveDir());
    WriteText(SaveDir() / "systemdata.dat", damaged);
    SettingsModel model;
    model.LoadAll();
    EXPECT_EQ(model.StorageFormat, 3);
    EXPECT_EQ(model.SystemDataProblem.find("systemdata.dat を読めませんでした"), 0u) << model.SystemDataProblem;
    EXPECT_EQ(ReadText(SaveDir() / "systemdata.dat"), damaged);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(SaveDir())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"systemdata.dat"});

    model.Edit.FPS = 45;
    ASSERT_TRUE(model.Save());
    EXPECT_NE(model.StorageFormat, 3);
    EXPECT_TRUE(model.SystemDataProblem.empty());
    const std::vector<std::string> backups = ListSystemDataBackups(model);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(ReadText(backups[0]), damaged);
    const std::string written = ReadText(SaveDir() / "systemdata.dat");
    std::string text;
    if (written.rfind("SDAT", 0) != 0) {
      ASSERT_TRUE(torvex::TextFileBytesToUtf8(written, &text));
      EXPECT_EQ(text.find('\0'), std::string::npos);
    }
    SettingsModel again;
    again.LoadAll();
    EXPECT_NE(again.StorageFormat, 3);
    EXPECT_EQ(again.Edit.FPS, 45);
  }
}

// Zeroed bytes inside a UTF-16 save (the byte-order mark kept) cost what they
// cost in the game. A stretch of 200 bytes from inside config.setting5's line
// into config.setting10's takes that line and, since it may have covered a
// section's header, the rest of its section; a zeroed last 4 KiB block is a
// line dropped, not a file cut short, and so is a zeroed tail that ends in
// half a character (one byte more cut, an odd length). The tool reads every
// value before the damage without a warning, and its save leaves the NULs
// out and keeps them.
TEST_F(SettingsModelTest, ZeroedBytesInsideASystemDataCostTheirLinesAndNoneMoves) {
  struct Case {
    const char* name;
    int settings;
    std::size_t (*zeroed_from)(const std::string& bytes);
    std::size_t zeroed_bytes;  // 0: to the end
    bool cut_one_byte;         // then the last byte cut
  };
  const Case cases[] = {
      {"200 bytes from inside config.setting5's line", 20,
       [](const std::string& bytes) {
         return bytes.find(std::string("c\0o\0n\0f\0i\0g\0.\0s\0e\0t\0t\0i\0n\0g\0" "5\0=\0", 32)) + 8;
       },
       200, false},
      {"the last 4 KiB block", 400, [](const std::string& bytes) { return (bytes.size() - 1) / 4096 * 4096; }, 0,
       false},
      {"the last 300 bytes and one more cut", 400, [](const std::string& bytes) { return bytes.size() - 300; }, 0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(SaveDir());
    torvex::ResetSystemSaveStateForTests();
    const torvex::SystemSaveData record = WithSettings(Record(""), c.settings);
    WriteSystemData(SaveDir(), record, torvex::kWriteModeText);
    std::string bytes = ReadText(SaveDir() / "systemdata.dat");
    const std::size_t from = c.zeroed_from(bytes);
    ASSERT_LT(from, bytes.size());
    const std::size_t count = c.zeroed_bytes == 0 ? bytes.size() - from : c.zeroed_bytes;
    bytes.replace(from, count, std::string(count, '\0'));
    if (c.cut_one_byte) bytes.pop_back();
    WriteText(SaveDir() / "systemdata.dat", bytes);
    // The settings that lie wholly before the zeroed bytes.
    std::string before;
    ASSERT_TRUE(torvex::TextFileBytesToUtf8(bytes.substr(0, from), &before));
    std::vector<torvex::SavedVar> kept;
    for (const torvex::SavedVar& var : record.GameConfigVars) {
      if (before.find(var.name + "=" + std::to_string(var.value) + "\r\n") != std::string::npos) kept.push_back(var);
    }
    ASSERT_GE(kept.size(), 5u);

    SettingsModel model;
    model.LoadAll();
    ExpectReadWithoutWarning(model, kept);

    std::string text;
    ASSERT_TRUE(torvex::TextFileBytesToUtf8(SaveAFrameRateAndReadAgain(model, kept), &text));
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_EQ(text.find("%00"), std::string::npos);
  }
}

// A UTF-16 save cut short at its end costs the tool what it costs the game:
// the line the cut went into, and only when its text may have been cut (its
// CR gone too; an odd length is half a character, ignored). The tool reads
// every value before it without a warning, leaves the file in place and sets
// nothing aside, and its save writes a whole file. A cut at a whole line end
// reads as the shorter file it is.
TEST_F(SettingsModelTest, ASystemDataCutShortAtItsEndCostsOnlyTheLineItCut) {
  struct Case {
    std::size_t cut;  // bytes cut from the end; 0: the last line and its line end, whole
    bool line_read;   // the line the cut went into is read
  };
  const Case cases[] = {{1, true}, {2, true}, {5, false}, {6, false}, {7, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("cut " + std::to_string(c.cut));
    fs::remove_all(SaveDir());
    torvex::ResetSystemSaveStateForTests();
    const torvex::SystemSaveData record = WithSettings(Record(""), 20);
    WriteSystemData(SaveDir(), record, torvex::kWriteModeText);
    std::string bytes = ReadText(SaveDir() / "systemdata.dat");
    ASSERT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
    const std::vector<std::uint8_t> encoded = torvex::EncodeSaveText(u"config.setting19=19");
    const std::string last_line(encoded.begin() + 2, encoded.end());
    ASSERT_EQ(bytes.rfind(last_line), bytes.size() - 4 - last_line.size()) << "the settings stand last";
    bytes.resize(bytes.size() - (c.cut == 0 ? last_line.size() + 4 : c.cut));
    WriteText(SaveDir() / "systemdata.dat", bytes);
    std::vector<torvex::SavedVar> kept = record.GameConfigVars;
    if (!c.line_read) kept.pop_back();

    torvex::DebugCapture capture;
    SettingsModel model;
    model.LoadAll();
    ExpectReadWithoutWarning(model, kept);
    EXPECT_EQ(capture.Contains(c.line_read ? "lost only its line end and is read whole"
                                           : "has no line end and may have lost its end, so it is dropped"),
              c.cut != 0)
        << capture.Text();
    EXPECT_FALSE(capture.Contains("treated as damaged")) << capture.Text();
    EXPECT_EQ(ReadText(SaveDir() / "systemdata.dat"), bytes);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(SaveDir())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"systemdata.dat"});

    // The save writes a whole file, which reads without a word.
    const std::string written = SaveAFrameRateAndReadAgain(model, kept);
    EXPECT_EQ(written.substr(written.size() - 4), std::string("\r\0\n\0", 4));
    capture.Clear();
    SettingsModel later;
    later.LoadAll();
    EXPECT_FALSE(capture.Contains("cut short")) << capture.Text();
  }
}

// A NUL inside the header of each section the tool reads, and a zeroed
// stretch of 200 bytes over one from inside the line before it: the tool
// reads what it reads from a file without that section (and without the line
// the stretch began in), and its save writes what it writes there, so no
// value is read, shown or written under another section.
TEST_F(SettingsModelTest, ANulInASectionHeaderCostsThatSectionAndNoOther) {
  torvex::SystemSaveData record = WithSettings(Record(""), 20);
  record.VSync = 0;
  record.GpuPreference = 2;
  record.presenceMask |= torvex::HasGraphics;
  WriteSystemData(SaveDir(), record, torvex::kWriteModeText);
  const std::string good_bytes = ReadText(SaveDir() / "systemdata.dat");
  const std::u16string good = torvex::DecodeSaveText(std::vector<std::uint8_t>(good_bytes.begin(), good_bytes.end()));
  // The model of `text` as the file, and the file its save leaves after a
  // change of the frame rate.
  const auto load_and_save = [this](const std::u16string& text, SettingsRecord* read, std::string* written) {
    const std::vector<std::uint8_t> bytes = torvex::EncodeSaveText(text);
    WriteText(SaveDir() / "systemdata.dat", std::string(bytes.begin(), bytes.end()));
    torvex::ResetSystemSaveStateForTests();
    SettingsModel model;
    model.LoadAll();
    EXPECT_TRUE(model.SystemDataProblem.empty()) << model.SystemDataProblem;
    *read = model.Edit;
    model.Edit.FPS = 45;
    ASSERT_TRUE(model.Save());
    *written = ReadText(SaveDir() / "systemdata.dat");
  };
  struct Case {
    const char* section;
    const char* stretch_from;  // a stretch from inside this line, else one NUL in the header
  };
  const Case cases[] = {{"Window", nullptr},     {"FontSettings", nullptr},       {"GameConfig", nullptr},
                        {"Graphics", nullptr},   {"FontSettings", "ClientHeight="}, {"GameConfig", "StyleColor="}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + (c.stretch_from ? " under a stretch" : " with a NUL"));
    const std::u16string header = u"[" + torvex::Utf8ToWide(c.section) + u"]\r\n";
    const std::size_t at = good.find(header);
    ASSERT_NE(at, std::u16string::npos);
    const std::size_t next = good.find(u"\r\n[", at + header.size());
    const std::size_t end = next == std::u16string::npos ? good.size() : next + 2;
    std::u16string damaged = good;
    std::size_t begin = at;
    if (c.stretch_from == nullptr) {
      damaged[at + 3] = u'\0';
    } else {
      begin = good.rfind(torvex::Utf8ToWide(c.stretch_from), at);
      ASSERT_NE(begin, std::u16string::npos);
      ASSERT_LT(begin + 4 + 100, end);
      std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(begin + 4), 100, u'\0');
    }
    std::u16string without = good;
    without.erase(begin, end - begin);
    SettingsRecord expected;
    std::string expected_written;
    load_and_save(without, &expected, &expected_written);
    SettingsRecord read;
    std::string written;
    load_and_save(damaged, &read, &written);
    EXPECT_EQ(read, expected);
    EXPECT_EQ(written, expected_written);
  }
}

// A huge systemdata.dat (sparse, so it costs no disk) is refused by its size
// with a clear line, and never read into memory.
TEST_F(SettingsModelTest, AHugeSystemDataIsRefusedWithoutBeingRead) {
  PutSparseFile(SaveDir() / "systemdata.dat", std::uintmax_t{768} << 20);
  const ChildRun run = RunInChildMeasuringMemory([] {
    SettingsModel model;
    model.LoadAll();
    return model.StorageFormat == 3 && model.SystemDataProblem.find("大きすぎる") != std::string::npos;
  });
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(run.answer);
  EXPECT_LT(run.peak_growth_kib, 64 * 1024);
  EXPECT_EQ(fs::file_size(SaveDir() / "systemdata.dat"), std::uintmax_t{768} << 20);
}

TEST_F(SettingsModelTest, AContainerKeepsItsFormWhenTheConfigNamesNone) {
  for (int mode : {torvex::kWriteModeCompressed, torvex::kWriteModeCrypto}) {
    SCOPED_TRACE(mode);
    fs::remove_all(SaveDir());
    WriteSystemData(SaveDir(), Record(""), mode);
    SettingsModel model;
    model.LoadAll();
    ASSERT_EQ(model.StorageFormat, 2);
    model.Edit.TopMost = 0;
    ASSERT_TRUE(model.Save());
    EXPECT_TRUE(model.SaveWroteChanges);
    EXPECT_EQ(ReadText(SaveDir() / "systemdata.dat").substr(0, 4), "SDAT");
    SettingsModel again;
    again.LoadAll();
    EXPECT_EQ(again.Edit, model.Edit);
  }
}

TEST_F(SettingsModelTest, OneFontChangeRewritesOnlyTheFontAndItsMirror) {
  WriteSystemData(SaveDir(), Record(""), torvex::kWriteModeText);
  const std::string before = ReadText(SaveDir() / "systemdata.dat");
  SettingsModel model;
  model.LoadAll();
  ASSERT_EQ(model.StorageFormat, 1);
  model.Edit.Bold = 1;
  ASSERT_TRUE(model.Save());
  EXPECT_TRUE(model.SaveWroteChanges);
  const std::string after = ReadText(SaveDir() / "systemdata.dat");

  std::vector<std::string> changed;
  const std::vector<std::string> a = Lines(before);
  const std::vector<std::string> b = Lines(after);
  std::string section;
  for (const std::string& line : b) {
    if (!line.empty() && line[0] == '[') section = line;
    if (std::find(a.begin(), a.end(), line) == a.end()) changed.push_back(section + " " + line);
  }
  for (const std::string& line : a) {
    if (std::find(b.begin(), b.end(), line) == b.end()) {
      EXPECT_TRUE(line.rfind("Bold=", 0) == 0) << "lost line: " << line;
    }
  }
  ASSERT_FALSE(changed.empty());
  for (const std::string& line : changed) {
    EXPECT_TRUE(line.rfind("[FontSettings]", 0) == 0 || line.rfind("[GameConfig]", 0) == 0) << line;
  }
  std::string after_text;
  ASSERT_TRUE(torvex::TextFileBytesToUtf8(after, &after_text));
  EXPECT_NE(after_text.find("Bold=1"), std::string::npos);
  EXPECT_NE(after_text.find("config.fontBold=1"), std::string::npos);

  // Saving again without a change leaves the file alone.
  ASSERT_TRUE(model.Save());
  EXPECT_FALSE(model.SaveWroteChanges);
  EXPECT_EQ(ReadText(SaveDir() / "systemdata.dat"), after);
}

TEST_F(SettingsModelTest, RefusesToSaveOverAnotherIdOrWithoutTheGamesConfig) {
  WriteText(m_game / "script/system/Config.txt", "System.setSaveDataId(\"work-a\");\n");
  WriteSystemData(SaveDir(), Record("work-b"), torvex::kWriteModeText);
  const std::string before = ReadText(SaveDir() / "systemdata.dat");
  SettingsModel model;
  model.LoadAll();
  model.Edit.Bold = 1;
  EXPECT_FALSE(model.Save());
  EXPECT_TRUE(model.SystemDataOtherId);
  EXPECT_EQ(model.SystemDataOtherIdValue, "work-b");
  EXPECT_EQ(ReadText(SaveDir() / "systemdata.dat"), before);
  EXPECT_NE(BuildSaveIdReport(model, true).find(u"別のデータ ID"), std::u16string::npos);

  // The same ID saves.
  fs::remove(m_game / "script/system/Config.txt");
  WriteText(m_game / "script/system/Config.txt", "System.setSaveDataId(\"work-b\");\n");
  SettingsModel same;
  same.LoadAll();
  same.Edit.Bold = 1;
  EXPECT_TRUE(same.Save());
  EXPECT_NE(ReadText(SaveDir() / "systemdata.dat"), before);
}

TEST_F(SettingsModelTest, LockedPackSetsPackErrorAndSaveLeavesTheFile) {
  const torvex_tools::testing::KeyedConfigPack pack =
      torvex_tools::testing::MakeKeyedConfigPack("System.setSaveProduct(\"Packed\", \"Game\");");
  fs::create_directories(m_game / "GameData");
  ASSERT_TRUE(torvex::testing::WriteTestPack((m_game / "GameData/data0.taf").string(), pack.options, {pack.entry}));
  WriteSystemData(SaveDir(), Record(""), torvex::kWriteModeText);
  const std::string before = ReadText(SaveDir() / "systemdata.dat");
  SettingsModel model;
  model.LoadAll();
  EXPECT_FALSE(model.PackError.empty());
  EXPECT_NE(model.ToolFilesNotes.find(u"保存先が分からず保存しません"), std::u16string::npos);
  model.Edit.Bold = 1;
  EXPECT_FALSE(model.Save());
  EXPECT_EQ(ReadText(SaveDir() / "systemdata.dat"), before);
}

TEST_F(SettingsModelTest, ReportNamesTheSourceAndOlderLocations) {
  WriteText(m_game / "script/system/Config.txt", "System.setSaveDataId(\"work-a\");\n");
  SettingsModel model;
  model.LoadAll();
  ScanSaveIds(&model);
  std::u16string full = BuildSaveIdReport(model, true);
  EXPECT_EQ(full.rfind(u"Kelvane セーブデータ ID の確認\r\n", 0), 0u);
  EXPECT_NE(full.find(u"セーブ設定の元: Config スクリプト（"), std::u16string::npos);
  EXPECT_NE(full.find(u"古い保存先: なし\r\n"), std::u16string::npos);
  const std::u16string short_form = BuildSaveIdReport(model, false);
  EXPECT_EQ(short_form.find(u"Kelvane"), std::u16string::npos);
  EXPECT_EQ(short_form.find(u"古い保存先"), std::u16string::npos);

  WriteText(SaveDir() / "work-a/save001.dat", "old");
  full = BuildSaveIdReport(model, true);
  EXPECT_NE(full.find(u"  " + torvex::Utf8ToWide((SaveDir() / "work-a").string()) + u"/\r\n"), std::u16string::npos);
  EXPECT_EQ(full.find(u"古い保存先: なし"), std::u16string::npos);
}

std::string g_stamp;
std::string TestStamp() { return g_stamp; }

TEST_F(SettingsModelTest, KeepsTenBackupGenerations) {
  WriteSystemData(SaveDir(), Record(""), torvex::kWriteModeText);
  SettingsModel model;
  model.LoadAll();
  SetBackupClockForTests(&TestStamp);
  std::vector<std::string> made;
  for (int i = 0; i < 11; ++i) {
    g_stamp = "20260101-0000" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    std::string path;
    ASSERT_TRUE(CreateSystemDataBackup(model, &path));
    made.push_back(path);
  }
  const std::vector<std::string> kept = ListSystemDataBackups(model);
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept.front(), made.back());
  EXPECT_FALSE(fs::exists(made.front()));
  EXPECT_TRUE(fs::exists(made[1]));

  // Names that only look like backups are neither listed nor removed.
  WriteText(SaveDir() / "backup/systemdata.bak", "x");
  WriteText(SaveDir() / "backup/other.20260101-000000.bak", "x");
  fs::create_directories(SaveDir() / "backup/systemdata.folder.bak");
  EXPECT_EQ(ListSystemDataBackups(model).size(), 10u);

  // With no systemdata.dat there is nothing to back up, and that is fine.
  fs::remove(SaveDir() / "systemdata.dat");
  std::string none = "stale";
  EXPECT_TRUE(CreateSystemDataBackup(model, &none));
  EXPECT_EQ(none, "");
}

// A kill inside a copy into the backups leaves the copy's temporary file;
// the tool's next start removes it and nothing else of the folder.
TEST_F(SettingsModelTest, TheStartRemovesTemporaryFilesOfBackupsAKillCutShort) {
  WriteSystemData(SaveDir(), Record(""), torvex::kWriteModeText);
  const fs::path backup = SaveDir() / "backup";
  const char* ours[] = {".systemdata.20260101-000000.bak.tmp-q8r2m0zz",
                        ".systemdata.20260101-000001.before-restore.bak.tmp-0a1b2c3d"};
  const char* others[] = {"systemdata.20260101-000000.bak", ".other.20260101-000000.bak.tmp-0a1b2c3d",
                          ".systemdata.20260101-000000.bak.tmp-0A1B2C3D", "notes.txt"};
  for (const char* name : ours) WriteText(backup / name, "partial");
  for (const char* name : others) WriteText(backup / name, "keep");
  SettingsModel model;
  model.LoadAll();
  for (const char* name : ours) EXPECT_FALSE(fs::exists(backup / name)) << name;
  for (const char* name : others) EXPECT_TRUE(fs::exists(backup / name)) << name;
  EXPECT_EQ(ListSystemDataBackups(model).size(), 1u);
}

TEST_F(SettingsModelTest, RestoreKeepsTheCurrentFileAndReloads) {
  torvex::SystemSaveData old_record = Record("");
  old_record.ClientWidth = 640;
  WriteSystemData(m_root / "old", old_record, torvex::kWriteModeText);
  WriteSystemData(SaveDir(), Record(""), torvex::kWriteModeText);
  SettingsModel model;
  model.LoadAll();
  SetBackupClockForTests(&TestStamp);
  g_stamp = "20260102-030405";
  ASSERT_TRUE(RestoreSystemDataBackup(&model, (m_root / "old/systemdata.dat").string()));
  EXPECT_EQ(model.Edit.ClientWidth, 640);
  EXPECT_TRUE(fs::exists(SaveDir() / "backup/systemdata.20260102-030405.before-restore.bak"));
  EXPECT_FALSE(RestoreSystemDataBackup(&model, (m_root / "missing.bak").string()));
  EXPECT_FALSE(RestoreSystemDataBackup(&model, ""));
}

TEST_F(SettingsModelTest, ConfigIniWritesOnlyChangedValuesInTheirWords) {
  const std::string ini = "; the author's note\r\n[Window]\r\nTitle=Sample\r\nWidth=1280\r\n";
  WriteText(m_game / "config.ini", ini);
  SettingsModel model;
  model.LoadAll();
  EXPECT_TRUE(model.ConfigIniExists);
  EXPECT_EQ(model.Edit.Title, "Sample");
  EXPECT_EQ(model.Edit.Width, 1280);
  EXPECT_EQ(model.Edit.SingleInstanceKey, "RAR Urod Uzaror");
  ASSERT_TRUE(model.Save());
  EXPECT_EQ(ReadText(m_game / "config.ini"), ini);

  model.Edit.SingleInstance = 1;
  model.Edit.ExitDialog = 1;
  model.Edit.Height = 0;  // not positive: skipped
  model.Edit.Width = 0;
  ASSERT_TRUE(model.Save());
  const std::string text = ReadText(m_game / "config.ini");
  EXPECT_EQ(text.rfind("; the author's note\r\n", 0), 0u);
  EXPECT_NE(text.find("SingleInstance=TRUE"), std::string::npos);
  EXPECT_NE(text.find("ExitDialog=ON"), std::string::npos);
  EXPECT_NE(text.find("Width=1280"), std::string::npos);
  EXPECT_EQ(text.find("Height="), std::string::npos);

  // With config.ini use turned off nothing is written.
  model.IniEnabled = false;
  model.Edit.Title = "Other";
  ASSERT_TRUE(model.Save());
  EXPECT_EQ(ReadText(m_game / "config.ini"), text);
}

// A config.ini the game refuses whole (NUL bytes in a UTF-8 file, so no
// text) gives the tool no value, not even its save settings, is named as
// refused, and is never written into: the game would go on refusing it. The
// systemdata.dat is saved as ever.
TEST_F(SettingsModelTest, AConfigIniTheGameRefusesGivesNoValueAndIsNeverWritten) {
  const std::string ini = "[Window]\r\nTitle=Sample" + std::string(6, '\0') +
                          "Game\r\n[Confirm]\r\nExitType=1\r\n[SystemSave]\r\nBrandName=Maker\r\nGameName=Game\r\n";
  WriteText(m_game / "config.ini", ini);
  torvex::ConfigIniPlan plan;
  ASSERT_FALSE(torvex::PlanConfigIniFile((m_game / "config.ini").string(), &plan)) << "the game refuses it";
  SettingsModel model;
  model.LoadAll();
  EXPECT_TRUE(model.ConfigIniExists);
  EXPECT_EQ(model.ConfigIniProblem.rfind("config.ini を読めませんでした（テキストではありません（UTF-8、UTF-16、Shift_JIS "
                                         "で書いてください））。\n",
                                         0),
            0u)
      << model.ConfigIniProblem;
  EXPECT_EQ(model.Edit.ExitType, 3);
  EXPECT_EQ(model.Edit.Title, "");
  EXPECT_EQ(model.SaveSettingsSource, 3);
  EXPECT_EQ(model.Edit.BrandName, "");

  model.Edit.ExitDialog = 1;
  model.Edit.Title = "Other";
  model.Edit.FPS = 45;
  ASSERT_TRUE(model.Save());
  EXPECT_EQ(ReadText(m_game / "config.ini"), ini);
  SettingsModel again;
  again.LoadAll();
  EXPECT_EQ(again.Edit.FPS, 45);
  EXPECT_FALSE(again.ConfigIniProblem.empty());

  // The same file as text: its values are taken again and the problem goes.
  std::string mended = ini;
  mended.erase(mended.find('\0'), 6);
  WriteText(m_game / "config.ini", mended);
  again.LoadAll();
  EXPECT_TRUE(again.ConfigIniProblem.empty());
  EXPECT_EQ(again.Edit.ExitType, 1);
  EXPECT_EQ(again.Edit.Title, "SampleGame");
  EXPECT_EQ(again.SaveSettingsSource, 2);
}

TEST_F(SettingsModelTest, LoadFromFileTakesSettingsTextsAndSystemData) {
  struct Case {
    const char* what;
    std::string bytes;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"key=value", "ClientWidth=1024\nClientHeight=576\n", true},
      {"utf-16", std::string("\xFF\xFE", 2) + std::string("C\0l\0i\0e\0n\0t\0W\0i\0d\0t\0h\0=\0001\0000\0002\0004\0", 32),
       true},
      {"nothing known", "Unknown=1\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsModel model;
    model.LoadAll();
    WriteText(m_root / "settings.txt", c.bytes);
    EXPECT_EQ(model.LoadFromFile((m_root / "settings.txt").string()), c.taken);
    EXPECT_EQ(model.Edit.ClientWidth, c.taken ? 1024 : 1280);
  }
  SettingsModel model;
  model.LoadAll();
  WriteSystemData(m_root / "elsewhere", Record(""), torvex::kWriteModeText);
  EXPECT_FALSE(model.LoadFromFile((m_root / "nowhere/systemdata.dat").string()));
  EXPECT_TRUE(model.LoadFromFile((m_root / "elsewhere/SystemData.dat").string()));
  EXPECT_EQ(model.SaveFolder, (m_root / "elsewhere").string() + "/");
  EXPECT_EQ(model.Edit.FPS, 30);
}

TEST_F(SettingsModelTest, ResetAndAuthorDefaults) {
  WriteText(m_game / "Kelvane/Config.txt", "ClientWidth=1600\nClientHeight=900\n[GameConfig]\nconfig.voice=3\n");
  SettingsModel model;
  model.LoadAll();
  EXPECT_EQ(model.ToolFilesSource, 1);
  EXPECT_EQ(model.AuthorDefaultCount, 3);
  EXPECT_EQ(model.Edit.ClientWidth, 1600);
  model.Edit.ClientWidth = 1000;
  model.Edit.StartupDialog = 0;
  model.Edit.Bold = 1;
  model.FontSaved = true;
  ResetToDefaults(&model, &model.Edit);
  EXPECT_EQ(model.Edit.ClientWidth, 1600);
  EXPECT_EQ(model.Edit.ClientHeight, 900);
  EXPECT_EQ(model.Edit.StartupDialog, 1);
  EXPECT_EQ(model.Edit.Bold, 0);
  EXPECT_FALSE(model.FontSaved);
}

TEST_F(SettingsModelTest, ToolPackSealedWithTheWorkKey) {
  torvex_tools::testing::KeyedConfigPack pack = torvex_tools::testing::MakeKeyedConfigPack("");
  pack.entry.name = u"Config.txt";
  const std::string config = "ClientWidth=1600\n";
  pack.entry.content.assign(config.begin(), config.end());
  ASSERT_TRUE(torvex::testing::WriteTestPack((m_game / "Kelvane.taf").string(), pack.options, {pack.entry}));
  WriteText(m_game / "Kelvane/Config.txt", "ClientWidth=800\n");
  {
    SettingsModel model;
    model.LoadAll();
    EXPECT_EQ(model.ToolFilesSource, 1);
    EXPECT_FALSE(model.ToolPackKeyed);
    EXPECT_EQ(model.Edit.ClientWidth, 800);
    EXPECT_NE(model.ToolFilesNotes.find(u"Kelvane.taf を開けませんでした"), std::u16string::npos);
    EXPECT_NE(model.ToolFilesNotes.find(u"Kelvane フォルダを使っています。"), std::u16string::npos);
  }
  fs::create_directories(m_game / "GameData/.author");
  ASSERT_TRUE(torvex::WriteWholeFile((m_game / "GameData/.author/torvex_work.key").string(), pack.key.data(),
                                     pack.key.size()));
  SettingsModel model;
  model.LoadAll();
  EXPECT_EQ(model.ToolFilesSource, 2);
  EXPECT_TRUE(model.ToolPackKeyed);
  EXPECT_TRUE(model.ToolFilesNotes.empty());
  EXPECT_EQ(model.Edit.ClientWidth, 1600);
}

TEST_F(SettingsModelTest, LanguagesComeFromTheGamesLocalisationScript) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  const std::string table = "const LANG_TABLE = [[\"ja\", \"日本語\"], [\"en\", \"English\"]];\n";
  // Inside the keyed data pack, sealed like the Config.
  torvex_tools::testing::KeyedConfigPack pack = torvex_tools::testing::MakeKeyedConfigPack(table);
  pack.entry.name = u"system\\Localization.tsf";
  fs::create_directories(m_game / "GameData/.author");
  ASSERT_TRUE(torvex::testing::WriteTestPack((m_game / "GameData/data0.taf").string(), pack.options, {pack.entry}));
  ASSERT_TRUE(torvex::WriteWholeFile((m_game / "GameData/.author/torvex_work.key").string(), pack.key.data(),
                                     pack.key.size()));
  {
    SettingsModel model;
    model.LoadAll();
    EXPECT_EQ(model.Languages, (Pairs{{"ja", "日本語"}, {"en", "English"}}));
  }
  // A script on disk one folder deeper comes before the pack.
  WriteText(m_game / "GameData/script/system/Localization.txt", "LANG_TABLE = [['fr', 'Français']];");
  {
    SettingsModel model;
    model.LoadAll();
    EXPECT_EQ(model.Languages, (Pairs{{"fr", "Français"}}));
  }
  fs::remove_all(m_game / "GameData");
  SettingsModel model;
  model.Languages = {{"xx", "stale"}};
  model.LoadAll();
  EXPECT_TRUE(model.Languages.empty());
}

TEST_F(SettingsModelTest, BridgeClampsWhatItLoads) {
  struct Case {
    std::string line;
    int fps;
    std::string menu;
    int gpu;
  };
  const std::vector<Case> cases = {
      {"[Window]\r\nFPS=0\r\n", 1, "AlwaysShow", 0},
      {"[Window]\r\nFPS=5000\r\n", 1000, "AlwaysShow", 0},
      {"[Display]\r\nMenuBarMode=dynamic\r\n", 60, "Dynamic", 0},
      {"[Display]\r\nMenuBarMode=ALWAYSHIDE\r\n", 60, "AlwaysHide", 0},
      {"[Display]\r\nMenuBarMode=Sometimes\r\n", 60, "AlwaysShow", 0},
      {"[Graphics]\r\nVSync=1\r\nGpuPreference=7\r\n", 60, "AlwaysShow", 0},
      {"[Graphics]\r\nVSync=1\r\nGpuPreference=PowerSaving\r\n", 60, "AlwaysShow", 2},
  };
  torvex::SetSaveRedirect(true, (m_root / "bridge/").string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteText(m_root / "bridge/systemdata.dat", c.line);
    SettingsRecord record;
    record.GpuPreference = 3;
    record.MenuBarMode = "Unchanged";
    SystemDataLoadFlags flags;
    EXPECT_TRUE(LoadSettingsFromSystemData(&record, &flags));
    EXPECT_EQ(record.FPS, c.fps);
    const bool names_menu = c.line.find("MenuBarMode") != std::string::npos;
    EXPECT_EQ(record.MenuBarMode, names_menu ? c.menu : std::string("Unchanged"));
    const bool names_gpu = c.line.find("Graphics") != std::string::npos;
    EXPECT_EQ(record.GpuPreference, names_gpu ? c.gpu : 3);
  }
}

TEST_F(SettingsModelTest, BridgeSkipsGroupsWithNothingToWrite) {
  torvex::SetSaveRedirect(true, (m_root / "bridge/").string());
  SettingsRecord record;
  record.ClientWidth = 0;
  record.ClientHeight = 0;
  EXPECT_TRUE(WriteSettingsToSystemData(record, kChangeClientSize));
  EXPECT_TRUE(WriteSettingsToSystemData(record, kChangeGameConfig));
  record.MenuBarMode.clear();
  EXPECT_TRUE(WriteSettingsToSystemData(record, kChangeMenuBar));
  EXPECT_FALSE(fs::exists(m_root / "bridge/systemdata.dat"));

  record.ClientWidth = 1024;
  record.ClientHeight = 576;
  fs::create_directories(m_root / "bridge");
  EXPECT_TRUE(WriteSettingsToSystemData(record, kChangeClientSize));
  SettingsRecord back;
  SystemDataLoadFlags flags;
  EXPECT_TRUE(LoadSettingsFromSystemData(&back, &flags));
  EXPECT_EQ(back.ClientWidth, 1024);
  EXPECT_EQ(back.ClientHeight, 576);
}

TEST_F(SettingsModelTest, SaveFolderForKind) {
  struct Case {
    std::string kind;
    std::string brand;
    std::string game;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {"", "B", "G", "game/save/"},
      {"nonsense", "B", "G", "game/save/"},
      {"appdata", "B", "G", "appdata/B/G/save/"},
      {"AppData", "B", "", "appdata/B/save/"},
      {"AppData", "", "", "appdata/TORVEX/GameEngine/save/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + "/" + c.brand + "/" + c.game);
    EXPECT_EQ(ComputeSaveFolderForKind(c.kind, c.brand, c.game, ""), (m_root / c.expected).string());
  }
  // The sub-folder name is used for the call only.
  EXPECT_EQ(ComputeSaveFolderForKind("AppData", "B", "G", "slots"), (m_root / "appdata/B/G/slots/").string());
  EXPECT_EQ(torvex::GetSaveFolderName(), u"save");
}

TEST_F(SettingsModelTest, ApplyConfigSaveSettingsKeepsTheKindOnAnUnknownWord) {
  ConfigSaveInput input;
  input.kindWord = "AppData";
  input.brand = "B";
  input.game = "G";
  ApplyConfigSaveSettings(input);
  EXPECT_EQ(torvex::GetSaveRootKind(), 2);
  input.kindWord = "nowhere";
  ApplyConfigSaveSettings(input);
  EXPECT_EQ(torvex::GetSaveRootKind(), 2);
  EXPECT_EQ(torvex::GetSaveFolderPath(), (m_root / "appdata/B/G/save/").string());
}

}  // namespace
