// System rows of run mode, assertions, notices, start-up settings, plug-ins
// and fonts, Preload and Pellick, and the host helpers beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <locale>
#include <string>
#include <vector>

#include "api_host_test_util.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/host_helpers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/program_execute.h"
#include "runtime/api/host/script_debug_log.h"
#include "runtime/api/host/window_settings.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/config_state.h"
#include "runtime/core/run_mode.h"
#include "runtime/render/mask_layers.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/scenario/movie_wait.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/media/media_folders.h"
#include "runtime/media/sound/bgm_loop.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/image_preload.h"
#include "runtime/storage/pack_naming.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/text/message_window.h"
#include "runtime/screens/debug_dump.h"

namespace torvex::testing {
namespace {

// Run mode, log switch, notice mode, media folders and plug-in registry are set through free
// functions, not through the engine, so a value left by one case would still hold in the next.
// SetUp clears only what the dump counts; TearDown puts the rest back.
class SystemRowsTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The missing pictures and sounds an earlier test reported are counted
    // in the dump: none yet, as in a fresh run.
    ResetMissingResourceNotices();
  }
  void TearDown() override {
    SetRunMode("release");
    SetDebugLogEnabled(true);
    SetMissingResourceNoticeMode(1);
    // Cases install lambdas that capture their own locals by reference (told, shown). Those locals
    // are gone once the test body has returned, so the notifier is dropped before anything can
    // report again.
    SetMissingResourceNotifier(nullptr);
    ResetMissingResourceNotices();
    ResetMediaFolders();
    ResetApiHostSettings();
    ResetPluginRegistryForTest();
    HostTest::TearDown();
  }
  // The call's answer text without the line prefix.
  std::string Sys(const std::string& method, std::vector<ScriptArg> args = {}, bool expect = true) {
    // A row that should fail has to be called with expect = false. The comparison does not stop
    // the case, and the message carries the answer, so a wrong result shows what the row said.
    EXPECT_EQ(Call("System", method, std::move(args)), expect) << method << ": " << m_result;
    return m_result.starts_with("[Line 1] ") ? m_result.substr(9) : m_result;
  }
};

TEST_F(SystemRowsTest, RunModeWords) {
  // Case and outer spaces do not count: " Debug " and "DEV" both give Debug. The empty word is a
  // valid argument and gives Release, not an error.
  const struct {
    const char* word;
    const char* mode;
  } words[] = {{"DEV", "Debug"},     {" Debug ", "Debug"}, {"Release", "Release"}, {"dbg", "Debug"},
               {"off", "Release"},   {"development", "Debug"}, {"", "Release"}};
  for (const auto& w : words) {
    EXPECT_EQ(Sys("setRunMode", {Arg(w.word)}), std::string("System.setRunMode -> ") + w.mode) << w.word;
    // This compares the script's answer with the C++ side, so the two views of the mode cannot
    // drift apart. Which word means which mode is settled by the line above.
    EXPECT_EQ(Sys("isDebugMode"), std::string("System.isDebugMode -> ") + (IsDebugMode() ? "true" : "false"));
  }
}

TEST_F(SystemRowsTest, ATakenRunModeReportsMissingResourcesAfresh) {
  std::vector<std::string> told;
  SetMissingResourceNotifier([&told](const std::string& text) { told.push_back(text); });
  // The whole line is compared, prefix included, so a count for "se/2" would not pick up "se/22".
  const auto count = [&told](const std::string& name) {
    return std::count(told.begin(), told.end(), "[Debug] 素材が見つかりません: " + name);
  };
  Sys("setRunMode", {Arg("Debug")});
  ShowMissingResourceNotice("bg/nowhere.png");
  ShowMissingResourceNotice("bg/nowhere.png");
  EXPECT_EQ(count("bg/nowhere.png"), 1) << "once per name while the mode stays";
  // Release and back to debug: the author is told of the name again.
  Sys("setRunMode", {Arg("Release")});
  // Taking the release mode already empties the count; it does not wait for the return to debug.
  EXPECT_EQ(GetMissingResourcesReported(), 0);
  Sys("setRunMode", {Arg("Debug")});
  ShowMissingResourceNotice("bg/nowhere.png");
  EXPECT_EQ(count("bg/nowhere.png"), 2);
  // Twenty names stop the notices; a mode taken again opens them.
  for (int i = 0; i < kMaxMissingResourceNotices + 3; ++i) ShowMissingResourceNotice("se/" + std::to_string(i));
  // The loop reports se/0 to se/22, which is 23 names against a limit of twenty, so the last one
  // must have been held back.
  EXPECT_EQ(count("se/22"), 0);
  // The mode is debug already and "dev" changes nothing about it, yet the row still starts the
  // reports afresh. The reset hangs on the call, not on a change of mode.
  Sys("setRunMode", {Arg("dev")});
  ShowMissingResourceNotice("se/22");
  EXPECT_EQ(count("se/22"), 1);
}

TEST_F(SystemRowsTest, AssertAndLogInBothModes) {
  // The capture has to exist before the first call, since both the absence and the presence of
  // output are checked on it.
  DebugCapture out;
  SetRunMode("release");
  // A failed assertion makes the call itself fail in both modes. Only the line in the debug output
  // depends on the mode.
  EXPECT_EQ(Sys("assert", {Arg("0"), Arg("hp < 0")}, false), "System.assert FAILED: hp < 0");
  EXPECT_EQ(Sys("log", {Arg("quiet")}), "System.log: quiet");
  // "[Script" begins both "[Script ASSERT FAILED]" and "[Script]", so this one check covers the
  // assertion and the log line.
  EXPECT_FALSE(out.Contains("[Script"));
  SetRunMode("debug");
  EXPECT_EQ(Sys("assert", {Arg("false"), Arg("hp < 0")}, false), "System.assert FAILED: hp < 0");
  EXPECT_TRUE(out.Contains("[Script ASSERT FAILED] hp < 0\n"));
  EXPECT_EQ(Sys("log", {Arg("loud"), Arg("ignored")}), "System.log: loud");
  EXPECT_TRUE(out.Contains("[Script] loud\n"));
  EXPECT_EQ(Sys("assert", {Arg("1"), Arg("fine")}), "System.assert ok");
  // The condition holds here, but the message is missing: the argument count is checked first, and
  // a true condition does not make up for it.
  EXPECT_EQ(Sys("assert", {Arg("1")}, false), "System.assert requires condition, message");
  EXPECT_EQ(Sys("log", {}, false), "System.log requires 1 argument");
}

TEST_F(SystemRowsTest, DebugDumpWritesTheTopLayerAndThePlacedPicturesOnlyInDebugMode) {
  HostScreen& screen = GetHostScreen();
  // Two background layers are shown, 2 and 7. The dump names one background only, the highest
  // shown layer, so bg2 must not appear in the expected text.
  for (int n : {2, 7}) {
    screen.layers[static_cast<std::size_t>(n)].shown = true;
    screen.layers[static_cast<std::size_t>(n)].name = "bg" + std::to_string(n);
  }
  screen.layers[7].x = -12;
  screen.layers[7].y = 30;
  // 0.5, like 12.25 and 0.25 below, is exact in binary floating point, so the expected text needs
  // no rounding.
  screen.layers[7].opacity = 0.5f;
  screen.eventCg.shown = true;
  screen.eventCg.baseName = "ev_sunset";
  screen.eventCg.viewX = 12.25f;
  screen.sprites[3].shown = true;
  screen.sprites[3].name = "spr";
  screen.sprites[3].x = 5;
  // A character at a named place and one placed at a point.
  CharacterSlot& guide = screen.characters[1];
  guide.shown = true;
  guide.spec = "guide";
  // The dump prints specShown and not spec: "guide,smile" is expected, not "guide".
  guide.specShown = "guide,smile";
  guide.positionKind = 4;
  guide.x = 99;  // not where a named place draws it
  guide.alpha = 0.25f;
  CharacterSlot& placed = screen.characters[6];
  placed.shown = true;
  placed.specShown = "alice";
  // Kind 0 is printed as the point "10,-20", while kind 4 above is printed as the word
  // "middleleft" and its x of 99 is ignored.
  placed.positionKind = 0;
  placed.x = 10;
  placed.y = -20;
  DebugCapture out;
  // Each pass breaks one of the two conditions: release with the log on, then debug with the log
  // off. The row answers ok both times, so only the captured output can show that nothing was
  // written.
  for (const char* mode : {"release", "debug"}) {
    SetRunMode(mode);
    SetDebugLogEnabled(std::string(mode) == "release");
    EXPECT_EQ(Sys("debugDump"), "System.debugDump ok (Debug mode only)");
    EXPECT_FALSE(out.Contains("Debug Dump")) << mode;
  }
  // The run mode is still debug from the last pass of the loop, so switching the log on meets the
  // second condition and the next dump is written.
  EXPECT_EQ(Sys("setDebugLogEnabled", {Arg("1")}), "System.setDebugLogEnabled -> enabled");
  EXPECT_TRUE(out.Contains("[TORVEX] Debug log enabled\n"));
  // Reals follow no locale, not even one with a decimal comma.
  const std::locale before = std::locale::global(std::locale("de_DE.utf8"));
  // std::locale throws std::runtime_error for a name the system does not have, so this case needs
  // de_DE.utf8 installed. Under it a plain stream would write 0.5 as "0,5".
  EXPECT_EQ(Sys("debugDump"), "System.debugDump ok (Debug mode only)");
  // The global locale belongs to the whole process, so it is put back straight after the one call
  // that needs it.
  std::locale::global(before);
  // The order is fixed: top background, event CG, characters by index, then sprites by index.
  // Entries that are not shown are left out, and members the case did not set appear with their
  // defaults, such as evcg.zoom=1.
  EXPECT_TRUE(out.Contains("\n=== TORVEX Debug Dump ===\nRun Mode: Debug\nLog Enabled: Yes\n"
                           "Missing Resource Dialogs: 0/20\nMissing Resources Reported: 0\n--- Placement Dump ---"
                           "\nbg.layer=7\nbg.image=bg7\nbg.x=-12\nbg.y=30\nbg.alpha=0.5"
                           "\nevcg.image=ev_sunset\nevcg.viewX=12.25\nevcg.viewY=0\nevcg.zoom=1\nevcg.alpha=1"
                           "\nchara[1].image=guide,smile\nchara[1].position=middleleft\nchara[1].alpha=0.25"
                           "\nchara[6].image=alice\nchara[6].position=10,-20\nchara[6].alpha=1"
                           "\nsprite[3].image=spr\nsprite[3].x=5\nsprite[3].y=0\nsprite[3].alpha=1"
                           "\n----------------------\n========================\n"))
      << out.Text();
  ResetHostScreen();
  // With no layer shown the number is -1 and the other bg lines are missing. BuildPlacementDump is
  // called directly, so run mode and log switch have no say here.
  EXPECT_EQ(BuildPlacementDump(), "\n--- Placement Dump ---\nbg.layer=-1\n----------------------");
}

TEST_F(SystemRowsTest, MissingResourceNoticeModeIsClampedAndModeZeroOnlyLogs) {
  // The answer repeats the number as passed, while the stored mode is held within 0 to 2: 7
  // becomes 2, and -4 becomes 0.
  EXPECT_EQ(Sys("setMissingResourceNotice", {Arg("7")}), "System.setMissingResourceNotice 7");
  EXPECT_EQ(GetMissingResourceNoticeMode(), 2);
  EXPECT_EQ(Sys("setMissingResourceNotice", {Arg("-4")}), "System.setMissingResourceNotice -4");
  EXPECT_EQ(GetMissingResourceNoticeMode(), 0);
  int shown = 0;
  SetMissingResourceNotifier([&](const std::string&) { ++shown; });
  SetRunMode("debug");
  DebugCapture out;
  ShowMissingResourceNotice("bg/none.png");
  EXPECT_TRUE(out.Contains("[MissingResource] 見つかりません: bg/none.png"));
  // Mode 0 writes the log line but leaves the notifier alone, even in debug mode with a notifier
  // set.
  EXPECT_EQ(shown, 0);
  SetMissingResourceNoticeMode(1);
  // A second name is used so that the once-per-name rule cannot be what decides whether the
  // notifier is called.
  ShowMissingResourceNotice("bg/other.png");
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Sys("setMissingResourceNotice", {}, false),
            "System.setMissingResourceNotice requires 1 argument (0=log, 1=notice, 2=dialog)");
}

// System.showText goes the way of the scenario's showtext: a text that the
// hidden message window does not take answers success, is drawn nowhere,
// and debug mode says so.
TEST_F(SystemRowsTest, ShowTextThatNoWindowTakesIsToldInDebugMode) {
  SetRunMode("debug");
  SetShowTextBound(true);
  SetMessageWindowVisible(false);
  DebugCapture out;
  EXPECT_EQ(Sys("showText", {Arg("看板"), Arg("40"), Arg("60")}), "System.showText: 看板");
  // The flag is on only around the call and goes back before the check, because this fixture's
  // TearDown has no line for it.
  SetShowTextBound(false);
  EXPECT_TRUE(out.Contains("[テキスト表示] x=40 y=60 には何も描きません（メッセージウィンドウが隠れています）: \"看板\""))
      << out.Text();
}

TEST_F(SystemRowsTest, DialogRowsCheckTheirCountsBeforeOpeningAnything) {
  // Three arguments lie between the two accepted counts, 0 and 7, so the row must test for exact
  // counts and not for a minimum.
  EXPECT_EQ(Sys("showVersionInfo", {Arg("a"), Arg("b"), Arg("c")}, false),
            "System.showVersionInfo requires 0 or 7 arguments");
  EXPECT_EQ(Sys("showLicenseFromFile", {Arg("t")}, false), "System.showLicenseFromFile requires 5 arguments");
  // Without a screen no window can open: the rows report that nothing was shown.
  EXPECT_EQ(Sys("showLicenseEmbedded", {Arg(""), Arg("a"), Arg("b"), Arg("c"), Arg("d")}, false),
            "System.showLicenseEmbedded failed");
  EXPECT_EQ(Sys("notify", {}, false), "System.notify requires 1 argument (message)");
  // Nothing has been notified at this point, since the call above was refused. Clearing without a
  // notice still counts as success.
  EXPECT_EQ(Sys("clearNotify"), "System.clearNotify ok");
}

TEST_F(SystemRowsTest, OnlyTheEightKindsKeepAnExtensionAndTheScriptLogTellsIt) {
  SetRunMode("debug");
  // The answer echoes both arguments as written, but what is kept is normalised: the kind ignores
  // case, the leading dot goes and the letters become small, so ".OGG" is read back as "ogg".
  EXPECT_EQ(Sys("setExtension", {Arg("Voice"), Arg(".OGG")}), "System.setExtension: Voice = .OGG");
  EXPECT_EQ(Sys("getExtension", {Arg("voice")}), "System.getExtension: voice = ogg");
  // A kind no loader asks for has no slot: the value is dropped.
  EXPECT_EQ(Sys("setExtension", {Arg("sound"), Arg("wav")}), "System.setExtension: sound = wav");
  // An unknown kind reads back as empty text with a successful answer, so a script cannot tell it
  // from a kind with no extension set.
  EXPECT_EQ(Sys("getExtension", {Arg("sound")}), "System.getExtension: sound = ");
  // The log is read back from its file, so lines still held in memory have to be written out
  // first, or the two searches below could miss them.
  ForceFlushDebugLog();
  std::string log;
  ReadWholeFileText(DebugLogFilePath(), &log);
  EXPECT_NE(log.find("[拡張子設定] Voice = ogg\n"), std::string::npos);
  // The log tells what was kept, not what was asked for: "sound" was given "wav", but the line
  // ends with nothing.
  EXPECT_NE(log.find("[拡張子設定] sound = \n"), std::string::npos);
}

TEST_F(SystemRowsTest, ExtensionsFoldersAndDataRoot) {
  EXPECT_EQ(Sys("setExtension", {Arg("image"), Arg(".PNG")}), "System.setExtension: image = .PNG");
  EXPECT_EQ(Sys("getExtension", {Arg("IMAGE")}), "System.getExtension: IMAGE = png");
  EXPECT_EQ(GetExtensionOfKind("image"), "png") << "the image loader uses the script's extension";
  // Trailing slashes are cut before storing, however many there are, and here the answer shows the
  // stored form: "sound/bgm//" becomes "sound/bgm".
  EXPECT_EQ(Sys("setFolder", {Arg("bgm"), Arg("sound/bgm//")}), "System.setFolder: bgm = sound/bgm");
  EXPECT_EQ(Sys("getFolder", {Arg("bgm")}), "System.getFolder: bgm = sound/bgm");
  EXPECT_EQ(Sys("getFolder", {}, false), "System.getFolder は引数1つ必要 (category)");
  // The category ignores case, so "BGM" replaces the folder set for "bgm", yet the answer keeps
  // the spelling of the call.
  EXPECT_EQ(Sys("setFolder", {Arg("BGM"), Arg("music//")}), "System.setFolder: BGM = music");
  EXPECT_EQ(GetSoundBaseDir(SoundChannel::kBgm), "music") << "the BGM channel follows its folder";
  // The Sound rows of the base folders and the loop table.
  EXPECT_TRUE(Call("Sound", "setSeBaseDir", {Arg("se/")}));
  EXPECT_EQ(m_result, "[Line 1] Sound.setSeBaseDir ok");
  // The Sound row keeps the folder as written, slash included, unlike System.setFolder, which
  // would have cut it.
  EXPECT_EQ(GetSoundBaseDir(SoundChannel::kSe), "se/");
  // The dotted name reaches the same setting as setBgmBaseDir and overrides the "music" that
  // setFolder gave the channel.
  EXPECT_TRUE(Call("Sound", "bgm.setBaseDir", {Arg("b")}));
  EXPECT_EQ(GetSoundBaseDir(SoundChannel::kBgm), "b");
  EXPECT_FALSE(Call("Sound", "setBgmBaseDir", {}));
  EXPECT_EQ(m_result, "[Line 1] Sound.setBgmBaseDir requires 1 argument");
  EXPECT_TRUE(Call("Sound", "defineBgmLoop", {Arg("theme.ogg"), Arg("full")}));
  EXPECT_EQ(m_result, "[Line 1] Sound.defineBgmLoop ok");
  // The start may be a word such as "full", but a negative number is refused. That is a failure of
  // the value, told apart from the wrong argument count below.
  EXPECT_FALSE(Call("Sound", "defineBgmLoop", {Arg("theme.ogg"), Arg("-1")}));
  EXPECT_EQ(m_result, "[Line 1] Sound.defineBgmLoop failed");
  EXPECT_FALSE(Call("Sound", "bgm.defineLoop", {Arg("theme.ogg")}));
  EXPECT_EQ(m_result, "[Line 1] Sound.defineBgmLoop requires 2 or 3 arguments (name, start[, end])");
  // The loop table is a singleton and outlives the engine of this case, so the entry for theme.ogg
  // is removed here.
  BgmLoopData::Instance().Reset();
  Write("data/x.txt", "x");
  // The setter echoes "data/", while the getter gives the stored root without its slash.
  EXPECT_EQ(Sys("setDataRoot", {Arg("data/")}), "System.setDataRoot: data/");
  EXPECT_EQ(Sys("getDataRoot"), "System.getDataRoot: data");
  // An empty argument is accepted and clears the root, which also keeps it from reaching later
  // cases.
  EXPECT_EQ(Sys("setDataRoot", {Arg("")}), "System.setDataRoot: ");
  EXPECT_EQ(Sys("getDataRoot"), "System.getDataRoot: ");
}

TEST_F(SystemRowsTest, StartupRowsAndThePatchPackSettingFixedAtStartUp) {
  EXPECT_EQ(Sys("setStartupDialog", {Arg("off")}), "System.setStartupDialog ok");
  EXPECT_FALSE(GetConfigState().GetStartupConfig().startup_dialog);
  // The switch is read in two places, the start-up configuration and the dialog settings, and one
  // call has to reach both.
  EXPECT_FALSE(GetSystemDialogSettings().startup_dialog);
  EXPECT_EQ(Sys("setStartupDialog", {Arg("on")}), "System.setStartupDialog ok");
  EXPECT_TRUE(GetSystemDialogSettings().startup_dialog);
  // A script name of 300 characters is dropped, but the call still succeeds; only the answer text
  // says that it was ignored.
  EXPECT_EQ(Sys("setStartupScript", {Arg(std::string(300, 'a'))}),
            "System.setStartupScript ignored (too long or control characters)");

  DebugCapture out;
  EXPECT_EQ(Sys("setScriptPassword", {Arg("s3cret")}), "System.setScriptPassword: ok");
  EXPECT_EQ(GetScriptPassword(), u"s3cret");
  EXPECT_FALSE(out.Contains("s3cret")) << "the password is never logged";
  SetScriptPassword(u"");

  // The present patch settings are read first, because the right answers depend on them: the same
  // value is accepted, and the opposite one is named as differing.
  const PatchSettings before = GetPatchSettings();
  const std::string same = before.enabled ? "on" : "off";
  EXPECT_EQ(Sys("setPatchPack", {Arg(same)}), std::string("System.setPatchPack: ") +
                                                  (before.enabled ? "使う" : "使わない"));
  EXPECT_EQ(Sys("setPatchPack", {Arg(before.enabled ? "off" : "on")}),
            "System.setPatchPack: 起動の前の読みと違う値です（引数は文字列だけで書いてください。起動の後では変えられません）");
  // The opposite value was answered with success, so this check is what proves that the setting
  // stayed as it was.
  EXPECT_EQ(GetPatchSettings(), before);
  EXPECT_TRUE(Sys("setPatchPack", {Arg("9bad")}, false).starts_with("System.setPatchPack: "));
}

// Both allow lists read their argument alike: a bracketed list gives its
// items (quotes keep a comma, empty items are dropped), any other text is
// one item, no argument an empty list. A plain-text script hands each
// argument on as written: a list written in brackets is a list, a quoted
// text one item.
TEST_F(SystemRowsTest, AllowListsReadTheListForms) {
  struct Case {
    std::vector<ScriptArg> args;
    std::vector<std::string> items;
  };
  // In the second row the comma inside the quotes does not split, so the list gives two items,
  // "x,y" and "z", and not three.
  const Case cases[] = {
      {{Arg("[a,,b]")}, {"a", "b"}},
      {{Arg(R"(["x,y", 'z'])")}, {"x,y", "z"}},
      {{Arg("a, b")}, {"a, b"}},
      {{Arg("  [ a ,b ]  ")}, {"a", "b"}},
      {{Arg("[a, b]", false)}, {"a", "b"}},  // an array literal as the script hands it on
      {{Arg(R"(["velaudio", "dunsteam"])", false)}, {"velaudio", "dunsteam"}},  // as Config.txt writes it
      {{ScriptArg{true, "[a, b]", "\"[a, b]\""}}, {"[a, b]"}},  // a quoted text in a plain-text script
      {{Arg("[ ]")}, {}},
      {{Arg("")}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0].text);
    // The registry is reset on each pass because the first allow list stays in force; without it
    // the second pass would still find the items of the first.
    ResetPluginRegistryForTest();
    EXPECT_EQ(Sys("setAllowedPlugins", c.args),
              "System.setAllowedPlugins -> " + std::to_string(c.items.size()) + " items");
    EXPECT_EQ(PluginRegistry::Instance().allowedNames, c.items);
    // The policy is replaced by a fresh one before each call, so the items compared below come
    // from this call alone.
    GetExecutePolicy() = ExecutePolicy{};
    EXPECT_EQ(Sys("setExecuteAllowList", c.args),
              "System.setExecuteAllowList -> " + std::to_string(c.items.size()) + " items");
    EXPECT_EQ(GetExecutePolicy().list.written, c.items);
  }
  GetExecutePolicy() = ExecutePolicy{};
}

TEST_F(SystemRowsTest, PluginRowsAnswerForTheRegistry) {
  EXPECT_EQ(Sys("setAllowedPlugins", {Arg("[\"kasgenre2d\", \"velaudio\"]")}), "System.setAllowedPlugins -> 2 items");
  // The first list wins. A later call is answered with the count of its own argument, here 1, but
  // the registry keeps the two names and "other" stays refused.
  EXPECT_EQ(Sys("setAllowedPlugins", {Arg("other")}), "System.setAllowedPlugins -> 1 items");
  EXPECT_EQ(PluginRegistry::Instance().allowedNames, (std::vector<std::string>{"kasgenre2d", "velaudio"}));
  EXPECT_FALSE(IsPluginAllowed("other"));
  EXPECT_EQ(Sys("addPluginDirectory", {Arg("../out")}), "System.addPluginDirectory: ../out");
  // A path that climbs out with ".." is answered like an accepted one, yet it is not added. Only
  // the registry shows the difference.
  EXPECT_TRUE(PluginRegistry::Instance().pluginDirectories.empty());
  EXPECT_EQ(Sys("addPluginDirectory", {Arg("")}, false), "System.addPluginDirectory requires non-empty path");
  EXPECT_EQ(Sys("clearPluginDirectories", {Arg("x")}, false), "System.clearPluginDirectories takes no arguments");
  EXPECT_EQ(Sys("loadPlugin", {Arg("")}, false), "System.loadPlugin requires non-empty plugin name");
  // Being on the allow list does not make the load succeed: this name is allowed above, and the
  // row still fails because no plug-in gets loaded.
  EXPECT_EQ(Sys("loadPlugin", {Arg("velaudio")}, false), "System.loadPlugin(velaudio) -> failed");
}

TEST_F(SystemRowsTest, FontFamilyRows) {
  EXPECT_EQ(Sys("font.setLicence", {Arg("Menu")}, false), "requires 2 arguments (fontDisplayName, licencePath)");
  // The object may carry the dot as well: "System.font" with "setLicence" leads to the same row as
  // "System" with "font.setLicence".
  EXPECT_EQ(Call("System.font", "setLicence", {Arg("Menu"), Arg("licence/menu.txt")}), true);
  EXPECT_EQ(m_result, "[Line 1] System.font.setLicence: Menu");
  EXPECT_EQ(Sys("font.getFamilyAt", {}, false), "System.font.getFamilyAt requires (index)");
  // An index out of range is no failure. It gives empty text, so a script can walk the list
  // without a special check.
  EXPECT_EQ(Sys("font.getFamilyAt", {Arg("-1")}), "");
  EXPECT_EQ(Sys("font.refreshFamilies"), "System.font.refreshFamilies ok");
  // The number of fonts depends on the machine, so the test asks for it. Valid indexes run from 0
  // to count - 1, which makes count itself the first one past the end.
  const int count = std::stoi(Sys("font.getFamilyCount"));
  EXPECT_EQ(Sys("font.getFamilyAt", {Arg(std::to_string(count))}), "");
}

TEST_F(SystemRowsTest, PreloadAndPellickRows) {
  // These answers show the value in force, not the one passed: the limit is held within 8 to 1024,
  // the auto count within 0 to 64 and the timeout within 100 to 30000. A limit that is no number
  // falls back to 128.
  const struct {
    const char* object;
    const char* method;
    const char* arg;
    const char* answer;
  } rows[] = {
      {"Preload", "setLimit", "4", "Preload.setLimit 8"},       {"Preload", "setLimit", "5000", "Preload.setLimit 1024"},
      {"Preload", "setLimit", "abc", "Preload.setLimit 128"},   {"Preload", "setAuto", "-3", "Preload.setAuto 0"},
      {"Preload", "setAuto", "100", "Preload.setAuto 64"},      {"Preload", "setEnabled", "0", "Preload.setEnabled 0"},
      {"Preload", "setEnabled", "yes", "Preload.setEnabled 1"}, {"Pellick", "setDriveTimeout", "50", "Pellick.setDriveTimeout 100"},
      {"Pellick", "setDriveTimeout", "99999", "Pellick.setDriveTimeout 30000"},
  };
  for (const auto& r : rows) {
    EXPECT_TRUE(Call(r.object, r.method, {Arg(r.arg)})) << r.method << " " << r.arg;
    EXPECT_EQ(m_result, std::string("[Line 1] ") + r.answer);
  }
  EXPECT_TRUE(Call("Preload", "images"));
  EXPECT_EQ(m_result, "[Line 1] Preload.images 0");
  EXPECT_FALSE(Call("Preload", "setLimit"));
  EXPECT_EQ(m_result, "[Line 1] Preload.setLimit requires (MB)");
  EXPECT_FALSE(Call("Preload", "warm"));
  EXPECT_EQ(m_result, "[Line 1] Unknown Preload method: warm");
  EXPECT_FALSE(Call("Pellick", "show"));
  EXPECT_EQ(m_result, "[Line 1] Pellick.show failed");
  // The last accepted limit in the table is the 128 given for "abc", and Preload keeps it beyond
  // this case, so a fixed limit is set again.
  Preload::SetLimit(192);
}

TEST_F(SystemRowsTest, WarmUpFoldersOfTheMessageWindow) {
  MessageWindowState& window = GetMessageWindowState();
  // window refers to the live state, which the case rewrites several times. The copy is needed to
  // put it back at the end.
  const MessageWindowState saved = window;
  window.framePath = "data\\meswnd\\frame.png";
  std::vector<PrewarmFolder> folders = MessageWindowWarmUpFolders("");
  // The count is asserted, because the lines below index into the vector and would read past its
  // end if it were shorter.
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0].folder, "data\\meswnd");
  EXPECT_EQ(folders[1].folder, "data\\menubar");
  EXPECT_EQ(folders[2].folder, "data\\config\\mouse");
  EXPECT_FALSE(folders[2].readAll);

  for (const char* packed : {"pack://ui/frame.png", "pack:///ui/frame.png"}) {
    window.framePath = packed;
    // A picture inside a pack has no folder on disk to read ahead, so the whole list stays empty,
    // the two neighbour folders included.
    EXPECT_TRUE(MessageWindowWarmUpFolders("").empty()) << packed;
  }

  window.framePath = "frame.png";  // no folder: the first button's picture
  window.buttons.resize(1);
  window.buttons[0].normalPath = "ui/btn/save.png";
  // The voice folder exists only under GameData, and it is found because GameData is added as a
  // search path on the next line.
  std::filesystem::create_directories(m_dir + "/GameData/voice");
  StorageResolver::Instance().AddAutoPath("GameData");
  // Of the five entries one is kept: "..\secret" climbs out, "C:\temp" is absolute, "missing" does
  // not exist and the last is empty. "voice/ " loses its space, so three folders of the window
  // plus one make four.
  folders = MessageWindowWarmUpFolders("..\\secret, C:\\temp, voice/ ,missing,");
  ASSERT_EQ(folders.size(), 4u);
  EXPECT_EQ(folders[0].folder, "ui/btn");
  // Folders named in the argument are marked to be read in full, unlike the mouse folder checked
  // above.
  EXPECT_TRUE(folders[3].readAll);
  EXPECT_TRUE(folders[3].folder.ends_with("voice")) << folders[3].folder;

  // One warm-up per run: it stays started until the shutdown stops it.
  WritePng("ui/btn/save.png");
  window.buttons[0].normalPath = m_dir + "/ui/btn/save.png";
  EXPECT_TRUE(Call("System", "warmMessageWindowImages"));
  EXPECT_EQ(m_result, "[Line 1] System.warmMessageWindowImages ok");
  EXPECT_TRUE(IsMessageWindowPrewarmRunning());
  // A second call while the warm-up is started is also a success and not an error.
  EXPECT_TRUE(Call("System", "warmMessageWindowImages"));
  // The warm-up is stopped before the window state is put back, so it does not run on into the
  // teardown.
  StopMessageWindowPrewarm();
  EXPECT_FALSE(IsMessageWindowPrewarmRunning());
  window = saved;
}

TEST_F(SystemRowsTest, HitTestPixelsArePackedRowByRow) {
  WritePng("ui/hit.png", 3, 2, 90);
  // The outputs start with stale values, one pixel of 7 and sizes of -1, so a call that left them
  // alone would be noticed.
  std::vector<std::uint32_t> pixels{7};
  int width = -1, height = -1;
  ASSERT_TRUE(LoadHitTestPixels("ui/hit", &pixels, &width, &height));
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  ASSERT_EQ(pixels.size(), 6u);
  // Index 5 is the last pixel of the 3 by 2 picture: row 1 times width 3, plus column 2.
  EXPECT_EQ(pixels[5] >> 24, 255u) << "alpha in the high byte";
  EXPECT_FALSE(LoadHitTestPixels("ui/none", &pixels, &width, &height));
  // On failure the outputs are cleared, so a caller does not go on with the six pixels of the
  // picture before.
  EXPECT_TRUE(pixels.empty());
  EXPECT_EQ(width, 0);
}

TEST(HostHelpers, StripDataFolderPrefixAndTheSingleInstanceHandOver) {
  // The prefix goes only when "data" is followed by digits, a separator and something after it.
  // "data0/" has nothing after it and "data0a/b" has a letter before the slash, so both stay. A
  // stripped path comes back with forward slashes.
  const struct {
    const char* path;
    const char* stripped;
  } paths[] = {{"data0/bg/a.png", "bg/a.png"}, {"data12\\map\\m.tmap", "map/m.tmap"}, {"data/bg/a.png", "data/bg/a.png"},
               {"data0/", "data0/"},          {"datax/a", "datax/a"},            {"data0a/b", "data0a/b"}};
  for (const auto& p : paths) EXPECT_EQ(StripDataFolderPrefix(p.path), p.stripped) << p.path;

  std::string key;
  // A key of spaces only is refused and leaves nothing waiting for the take below.
  EXPECT_FALSE(SetSingleInstanceKey("   "));
  EXPECT_FALSE(TakePendingSingleInstanceKey(&key));
  EXPECT_TRUE(SetSingleInstanceKey("  my game "));
  EXPECT_TRUE(TakePendingSingleInstanceKey(&key));
  EXPECT_EQ(key, "my game");
  // A key is handed over once; the take before this one emptied the slot. Only the outer spaces
  // were cut from it.
  EXPECT_FALSE(TakePendingSingleInstanceKey(&key));
  bool on = true;
  SetSingleInstance(false);
  EXPECT_TRUE(TakePendingSingleInstance(&on));
  // on began as true, so false here proves that the take wrote the value.
  EXPECT_FALSE(on);
  EXPECT_FALSE(TakePendingSingleInstance(&on));
}

// A new scenario starts without the masks and the thumbnail picture of the
// one before.
TEST_F(SystemRowsTest, LoadScenarioClearsMasksAndTheThumbnailOverride) {
  GetMaskLayers().SetShape(3, MaskShape::Rect, MaskGeometry{}, 0, 0, false, MaskLevel::Background);
  GetMaskLayers().Bind(3, MaskBindKind::Sprite, 4);
  GetThumbnailOverride().image = "thumb_old";
  GetThumbnailOverride().rules.push_back({"bg/*", "thumb_bg"});
  // The case writes no such scenario and does not look at the answer: the clearing is expected
  // whatever the load gives.
  Call("System", "loadScenario", {Arg("scenario/none.txt")});
  EXPECT_FALSE(GetMaskLayers().IsActive(3));
  // 0 means that no mask is bound to sprite 4; before the call it was mask 3.
  EXPECT_EQ(GetMaskLayers().GetBinding(MaskBindKind::Sprite, 4), 0);
  EXPECT_TRUE(GetThumbnailOverride().image.empty());
  EXPECT_TRUE(GetThumbnailOverride().rules.empty());
}

// What a script run by Scripts.execStorage reports reaches the author even
// when the run itself succeeds.
TEST_F(SystemRowsTest, FailureTextsOfANestedFullLanguageScriptAreKept) {
  Write("script/system/inner.txt", "// @torvex\nWindow.spin();\n");
  std::string output;
  // The short name "system/inner" stands for script/system/inner.txt, so folder and extension are
  // filled in on the way. The text is looked for in the output of the outer run.
  m_engine->ExecuteString("// @torvex\nScripts.execStorage(\"system/inner\");", output);
  EXPECT_NE(output.find("Unknown Window method: spin"), std::string::npos) << output;
}

// WaitMovieEnd holds the movie-wait depth only while it runs.
TEST_F(SystemRowsTest, WaitMovieEndHoldsTheMovieWaitDepth) {
  EXPECT_EQ(GetMovieWaitDepth(), 0);
  // The object name is empty because WaitMovieEnd is called as a bare command. With no movie
  // started the wait is finished at once.
  EXPECT_TRUE(Call("", "WaitMovieEnd", {Arg("0"), Arg("0")}));
  EXPECT_EQ(m_result.find("[Line 1] WaitMovieEnd "), 0u) << m_result;
  EXPECT_NE(m_result.find("finished=true"), std::string::npos) << m_result;
  EXPECT_EQ(GetMovieWaitDepth(), 0);
  // A leave without a matching enter must not push the count to -1, or the next wait would bring
  // it only to 0.
  LeaveMovieWait();
  EXPECT_EQ(GetMovieWaitDepth(), 0) << "never below 0";
  {
    // The scopes add up: each one raises the depth by one and gives it back when the block ends,
    // so an inner wait does not end the outer one.
    const MovieWaitScope outer;
    const MovieWaitScope inner;
    EXPECT_EQ(GetMovieWaitDepth(), 2);
  }
  EXPECT_EQ(GetMovieWaitDepth(), 0);
}

}  // namespace
}  // namespace torvex::testing
