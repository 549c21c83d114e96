#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "runtime/core/config_ini.h"
#include "runtime/core/config_state.h"
#include "runtime/core/patch_pack_args.h"
#include "runtime/core/single_instance.h"

namespace torvex {
namespace {

ConfigIniPlan PlanOf(std::string_view text) {
  IniDocument ini;
  EXPECT_TRUE(ini.LoadBytes(text));
  return PlanConfigIni(ini);
}

bool HasLine(const ConfigIniPlan& plan, std::string_view needle) {
  for (const std::string& line : plan.log_lines) {
    if (line.find(needle) != std::string::npos) return true;
  }
  return false;
}

TEST(ConfigIni, TableOfFilesGivesTheirCalls) {
  struct Case {
    const char* ini;
    std::vector<std::string> calls;
    const char* log;  // a line that must be logged
  };
  const Case cases[] = {
      {"[Preload]\nEnabled=ON\nLimitMB=256\nAuto=4\n",
       {"Preload.setEnabled(true)", "Preload.setLimit(256)", "Preload.setAuto(4)"},
       "[Preload] LimitMB = 256 -> Preload.setLimit(256)"},
      {"[preload]\nenabled=0\n", {"Preload.setEnabled(false)"}, "[Preload] Enabled = false"},
      {"[Preload]\nLimitMB=4\nAuto=65\nEnabled=maybe\n", {}, "[config.ini] [Preload] LimitMB"},
      {"[Update]\nCheckOnStart=true\nIntervalHours=24\n",
       {"Update.setCheckOnStart(true)", "Update.setInterval(24)"}, "[Update] IntervalHours = 24"},
      {"[Update]\nIntervalHours=8761\n", {}, "整数 0〜8760"},
      {"[Confirm]\nExitType=3\nMenuExitType=0\nTitleExitType=1\nUpdateStyle=Image\n",
       {"System.setDialogType(\"exit\", 3)", "System.setDialogType(\"menuExit\", 0)",
        "System.setDialogType(\"titleExit\", 1)",
        "System.setVarStr(\"upd.confirmStyle\", \"image\")"},
       "[Confirm] ExitType = 3"},
      {"[Confirm]\nExitType=4\nUpdateStyle=fancy\n", {}, "UpdateStyle"},
      {"[Display]\nExitDialog=OFF\nScreenMode=directx12\n",
       {"System.setExitDialog(false)", "Window.applyScreenMode(\"DirectX12\")"},
       "[Display] ExitDialog = OFF"},
      {"[Debug]\nMissingResourceNotice=2\n[Pellick]\nDriveTimeout=5000\n",
       {"System.setMissingResourceNotice(2)", "Pellick.setDriveTimeout(5000)"},
       "[Pellick] DriveTimeout = 5000"},
      {"[Select]\nTimeLimitScale=1.5\nTimeLimitEnabled=false\n",
       {"Select.setTimeLimitScale(1.5)", "Select.setTimeLimitEnabled(false)"},
       "[Select] TimeLimitScale = 1.5"},
      {"[Select]\nTimeLimitScale=1.5x\n", {}, "0 より大きい数"},
      {"[Select]\nTimeLimitScale=0\n", {}, "TimeLimitScale"},
      {"[Startup]\nStartupDialog=ON\nStartupScript=\"my start.txt\"\n",
       {"System.setStartupScript(\"my start.txt\")"}, "[Startup] StartupDialog = ON"},
      {"[SystemSave]\nSaveRoot=AppData\nGameName=ゲーム\nSaveDataID=id-1\n",
       {"System.setSaveRoot(\"AppData\")", "System.setSaveProduct(\"\", \"ゲーム\")",
        "System.setSaveDataId(\"id-1\")"},
       "[SystemSave] SaveDataID = id-1"},
      {"[Window]\nTitle=物語\nWidth=1600\nHeight=900\nFPS=120\nWindowResizable=FALSE\n"
       "AspectRatioLock=1\nSingleInstance=TRUE\nSingleInstanceKey= key \nIconDir=icons\n"
       "IconFile=app.ico\n",
       {"Window.setTitle(\"物語\")", "Window.setSize(1600, 900)", "Window.setFPS(120)",
        "Window.setResizable(false)", "Window.setAspectLock(1)", "Window.setSingleInstance(true)",
        "Window.setSingleInstanceKey(\"key\")", "Window.setIcon(\"icons\", \"app.ico\")"},
       "[Window] FPS = 120"},
      {"[Window]\nWidth=1600\nFPS=0\nIconPath=a.ico\nIconFile=b.ico\n",
       {"Window.setIcon(\"a.ico\")"}, "整数 1〜1000"},
      {"", {}, nullptr},
  };
  for (const Case& c : cases) {
    const ConfigIniPlan plan = PlanOf(c.ini);
    EXPECT_EQ(plan.calls, c.calls) << c.ini;
    if (c.log != nullptr) {
      EXPECT_TRUE(HasLine(plan, c.log)) << c.ini << "\nmissing: " << c.log;
    }
  }
}

TEST(ConfigIni, ValuesCannotAddScriptText) {
  // A quote is escaped inside the literal; the call stays one call.
  ConfigIniPlan plan = PlanOf("[Window]\nTitle=a\"); System.exec(\"rm\n");
  ASSERT_EQ(plan.calls.size(), 1u);
  EXPECT_EQ(plan.calls[0], "Window.setTitle(\"a\\\"); System.exec(\\\"rm\")");
  // A backslash cannot undo the escaping of the closing quote.
  plan = PlanOf("[SystemSave]\nSaveDataID=x\\\n");
  ASSERT_EQ(plan.calls.size(), 1u);
  EXPECT_EQ(plan.calls[0], "System.setSaveDataId(\"x\\\\\")");
  // A control character is refused; a carriage return never reaches a call.
  plan = PlanOf("[Window]\nTitle=a\x01Window.setFPS(1)\n");
  EXPECT_TRUE(plan.calls.empty());
  EXPECT_TRUE(HasLine(plan, "a\\x01Window.setFPS(1)"));
  plan = PlanOf("[Window]\nTitle=a\rWindow.setFPS(1)\n");
  ASSERT_LE(plan.calls.size(), 1u);
  for (const std::string& call : plan.calls) {
    EXPECT_EQ(call.find('\r'), std::string::npos);
    EXPECT_EQ(call.rfind("Window.setTitle(\"", 0), 0u);
  }
  // Numbers and words are checked, never passed through.
  plan = PlanOf("[Window]\nFPS=60);System.exec(1\n[Display]\nScreenMode=Win32\")\n");
  EXPECT_TRUE(plan.calls.empty());
  // The script text holds one line per call.
  plan = PlanOf("[Preload]\nEnabled=1\nAuto=2\n");
  EXPECT_EQ(plan.ScriptText(), "Preload.setEnabled(true)\nPreload.setAuto(2)\n");
}

TEST(ConfigIni, QuoteScriptString) {
  EXPECT_EQ(QuoteScriptString("plain"), "\"plain\"");
  EXPECT_EQ(QuoteScriptString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(QuoteScriptString(""), "\"\"");
  EXPECT_EQ(QuoteScriptString("line\nbreak"), std::nullopt);
  EXPECT_EQ(QuoteScriptString("tab\there"), std::nullopt);
  EXPECT_EQ(QuoteScriptString("\x7f"), std::nullopt);
  EXPECT_EQ(QuoteScriptString("\xff\xfe"), std::nullopt);
}

TEST(ConfigIni, PlanFillsDialogSettings) {
  DialogKindSettings& dialogs = GetSystemDialogSettings();
  const DialogKindSettings saved = dialogs;
  EXPECT_EQ(dialogs.exit_type, 2);
  EXPECT_EQ(dialogs.menu_exit_type, 2);
  EXPECT_EQ(dialogs.title_exit_type, 1);
  EXPECT_TRUE(dialogs.startup_dialog);
  EXPECT_TRUE(dialogs.exit_dialogs_enabled);
  ApplyConfigIniPlan(PlanOf(
      "[Confirm]\nExitType=0\nTitleExitType=3\n[Startup]\nStartupDialog=OFF\n[Display]\n"
      "ExitDialog=OFF\n"));
  EXPECT_EQ(dialogs.exit_type, 0);
  EXPECT_EQ(dialogs.menu_exit_type, 2);
  EXPECT_EQ(dialogs.title_exit_type, 3);
  EXPECT_FALSE(dialogs.startup_dialog);
  EXPECT_FALSE(dialogs.exit_dialogs_enabled);
  EXPECT_FALSE(GetConfigState().GetStartupConfig().startup_dialog);
  dialogs = saved;
  GetConfigState().SetStartupConfig(StartupConfig{});
}

// A config.ini that is there but cannot be used is said so, once, in the
// log; a missing one is not an event.
TEST(ConfigIni, RefusedFilesAreLoggedOnce) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("torvex_config_ini_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string binary = (dir / "binary.ini").string();
  static const char kElf[] = "\x7F" "ELF\x02\x01\x01\0\0\0[Window]\nTitle=x\n";
  ASSERT_TRUE(WriteWholeFile(binary, std::string(kElf, sizeof kElf - 1)));
  const std::string large = (dir / "large.ini").string();
  {
    std::string text = "[Window]\n";
    text.resize((32u << 20) + 1, ' ');
    ASSERT_TRUE(WriteWholeFile(large, text));
  }
  const std::string fifo = (dir / "fifo.ini").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {binary, "テキストではありません"},
      {large, "バイトを超えています"},
      {fifo, "読めません"},
      {(dir / "folder.ini").string(), "読めません"},
  };
  fs::create_directories(dir / "folder.ini");
  for (const Case& c : cases) {
    DebugCapture capture;
    ConfigIniPlan plan;
    EXPECT_FALSE(PlanConfigIniFile(c.path, &plan)) << c.path;
    EXPECT_TRUE(plan.calls.empty());
    const std::string line = "[config.ini] " + c.path + " を使いません（";
    const std::string text = capture.Text();
    const std::size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(c.reason, first), std::string::npos) << text;
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "logged more than once: " << text;
  }
  DebugCapture capture;
  ConfigIniPlan plan;
  EXPECT_FALSE(PlanConfigIniFile((dir / "missing.ini").string(), &plan));
  EXPECT_EQ(capture.Text().find("[config.ini]"), std::string::npos);
  fs::remove_all(dir);
}

// One value may not carry megabytes into the scripts or the log.
TEST(ConfigIni, OverlongValueIsRefusedAndLoggedShort) {
  const std::string title(5u << 20, 'a');
  const ConfigIniPlan plan = PlanOf("[Window]\nTitle=" + title + "\nFPS=30\n");
  EXPECT_EQ(plan.calls, (std::vector<std::string>{"Window.setFPS(30)"}));
  ASSERT_TRUE(HasLine(plan, "[config.ini] [Window] Title"));
  for (const std::string& line : plan.log_lines) EXPECT_LT(line.size(), 400u);
  const ConfigIniPlan fits = PlanOf("[Window]\nTitle=" + std::string(4096, 'b') + "\n");
  EXPECT_EQ(fits.calls.size(), 1u);
}

TEST(ConfigIni, SingleInstanceSettingReachesTheStartUpCheck) {
  ResetPendingSingleInstance();
  ApplyConfigIniPlan(PlanOf("[Window]\nSingleInstance=false\nSingleInstanceKey=  my game  \n"));
  PendingSingleInstance pending = GetPendingSingleInstance();
  EXPECT_TRUE(pending.on_set);
  EXPECT_FALSE(pending.on);
  EXPECT_EQ(pending.key, "my game");
  ResetPendingSingleInstance();
  ApplyConfigIniPlan(PlanOf("[Window]\nSingleInstance=maybe\n"));
  EXPECT_FALSE(GetPendingSingleInstance().on_set);
}

// The icon keys name the configured icon that the window gets when it is
// made; IconPath wins over IconDir + IconFile.
TEST(ConfigIni, IconKeysGiveTheConfiguredIcon) {
  const struct {
    const char* ini;
    const char* icon;  // null: none configured
  } cases[] = {{"[Window]\nIconPath= a.ico \nIconDir=icons\nIconFile=b.ico\n", "a.ico"},
               {"[Window]\nIconDir= icons \nIconFile=app.ico\n", "icons/app.ico"},
               {"[Window]\nIconDir=icons\\\nIconFile=app.ico\n", "icons\\app.ico"},
               {"[Window]\nIconFile=app.ico\n", "app.ico"},
               {"[Window]\nIconPath=  \nIconDir=icons\n", nullptr}};
  for (const auto& c : cases) {
    GetConfigState().SetWindowConfig(WindowConfig{});
    const ConfigIniPlan plan = PlanOf(c.ini);
    EXPECT_EQ(plan.icon_path.has_value(), c.icon != nullptr) << c.ini;
    ApplyConfigIniPlan(plan);
    EXPECT_EQ(GetConfigState().GetWindowConfig().icon_path, c.icon != nullptr ? c.icon : "") << c.ini;
  }
  GetConfigState().SetWindowConfig(WindowConfig{});
}

TEST(ConfigIni, IniSwitches) {
  EXPECT_TRUE(IsIniEnabled());
  SetIniAutoCreate(true);
  EXPECT_FALSE(IsIniAutoCreate());  // the engine never creates config.ini
  SetIniEnabled(false);
  EXPECT_FALSE(CanWriteConfigIni("test"));
  SetIniEnabled(true);
}

TEST(PatchPackArguments, AcceptedForms) {
  PatchSettings out;
  std::string error;
  ASSERT_TRUE(ParsePatchPackArguments({"OFF"}, &out, &error));
  EXPECT_FALSE(out.enabled);
  ASSERT_TRUE(ParsePatchPackArguments({"true"}, &out, &error));
  EXPECT_TRUE(out.enabled);
  EXPECT_EQ(out.prefix, u"patch");
  EXPECT_EQ(out.first, 0);
  EXPECT_EQ(out.last, 99);
  ASSERT_TRUE(ParsePatchPackArguments({"Fix_2", "5"}, &out, &error));
  EXPECT_EQ(out.prefix, u"fix_2");
  EXPECT_EQ(out.first, 5);
  EXPECT_EQ(out.last, 5);
  ASSERT_TRUE(ParsePatchPackArguments({"upd", "0003-0042"}, &out, &error));
  EXPECT_EQ(out.first, 3);
  EXPECT_EQ(out.last, 42);
}

TEST(PatchPackArguments, RefusedForms) {
  const std::string count = "引数は 1〜2 個（\"off\"・\"on\"・頭・頭と番号の範囲）";
  const std::string prefix =
      "頭は英小文字で始まる英小文字・数字・_ の 1〜32 字（data で始まる名前は使えない）";
  const std::string shape = "番号の範囲は \"0-99\" の形";
  const std::string order = "番号の範囲は 0〜99 で、始めが終わり以下";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, count},
      {{"a", "1", "2"}, count},
      {{"data1"}, prefix},
      {{"1abc"}, prefix},
      {{"kelvane"}, prefix},
      {{"bad-name"}, prefix},
      {{std::string(33, 'a')}, prefix},
      {{"on", "1"}, ""},  // "on" with a range is a prefix
      {{"fix", "1-"}, shape},
      {{"fix", "12345"}, shape},
      {{"fix", "a"}, shape},
      {{"fix", "9-3"}, order},
      {{"fix", "100"}, order},
  };
  for (const auto& [args, expected] : cases) {
    PatchSettings out;
    std::string error;
    const bool ok = ParsePatchPackArguments(args, &out, &error);
    EXPECT_EQ(ok, expected.empty()) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(error, expected) << (args.empty() ? "" : args[0]);
  }
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

TEST(PrescanPatchPackCall, LastValidLiteralCallCounts) {
  struct Case {
    const char* text;
    bool found;
    const char16_t* prefix;
    int first, last;
    bool enabled;
  };
  const Case cases[] = {
      {"System.setPatchPack(\"fix\", \"3-7\");", true, u"fix", 3, 7, true},
      {"System.setPatchPack('on');\nSystem.setPatchPack(\"off\");", true, u"patch", 0, 99, false},
      {"System.setPatchPack(\"fix\");\nSystem.setPatchPack(name);", true, u"fix", 0, 99, true},
      {"System.setPatchPack(\"data9\");", false, u"", 0, 0, false},
      {"// System.setPatchPack(\"fix\");\n/* System.setPatchPack(\"a\"); */", false, u"", 0, 0, false},
      {"var s = \"System.setPatchPack('x')\";", false, u"", 0, 0, false},
      {"System.setPatchPack(\"fix\" + \"2\");", false, u"", 0, 0, false},
  };
  for (const Case& c : cases) {
    PatchSettings out;
    EXPECT_EQ(PrescanPatchPackCall(c.text, &out), c.found) << c.text;
    if (!c.found) continue;
    EXPECT_EQ(out.enabled, c.enabled) << c.text;
    if (c.enabled) {
      EXPECT_EQ(out.prefix, c.prefix) << c.text;
      EXPECT_EQ(out.first, c.first) << c.text;
      EXPECT_EQ(out.last, c.last) << c.text;
    }
  }
}

}  // namespace
}  // namespace torvex
