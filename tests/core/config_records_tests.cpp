/*
 * Feeds the runtime's configuration records good and bad input and checks what comes back: window
 * and display settings, player settings and their export to variables, text tables by language,
 * and settings read from INI-like text. ConfigState, Localization and SettingsTextRecord objects
 * are built anew in each test that uses them. UserConfig::Instance(), the free localization
 * functions, the startup flags, the export hook and the author pack reader outlive a test. The
 * hook, flags and reader are therefore cleared again at the end of the test that sets them.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "runtime/core/config_state.h"
#include "runtime/core/localization.h"
#include "runtime/core/settings_text.h"
#include "runtime/core/user_config.h"

namespace torvex {
namespace {

TEST(ConfigState, WindowConfigValidation) {
  ConfigState state;
  WindowConfig config;
  config.width = 800;
  config.height = 600;
  config.fps = 1000;
  EXPECT_TRUE(state.SetWindowConfig(config));
  EXPECT_EQ(state.GetWindowConfig().width, 800);
  EXPECT_FALSE(state.WindowDefaultsApplied());

  // A refused record is not kept in part: {800, 600, 1001} has a good size, yet 1280x720 at 60
  // comes back. The first round is the one that shows 800x600 being replaced, since later rounds
  // start from the defaults.
  const std::tuple<int, int, int> bad[] = {{0, 600, 60}, {800, -1, 60}, {800, 600, 0},
                                           {800, 600, 1001}};
  for (const auto& [width, height, fps] : bad) {
    config.width = width;
    config.height = height;
    config.fps = fps;
    EXPECT_FALSE(state.SetWindowConfig(config));
    const WindowConfig stored = state.GetWindowConfig();
    EXPECT_EQ(stored.width, 1280);
    EXPECT_EQ(stored.height, 720);
    EXPECT_EQ(stored.fps, 60);
    EXPECT_TRUE(state.WindowDefaultsApplied());
  }
}

TEST(ConfigState, DisplayConfigValidation) {
  ConfigState state;
  DisplayConfig config;
  config.screen_mode = u"Win32";
  config.scaling_filter = u"Lanczos";
  config.cubic_strength = 5.0f;
  config.core_count = 256;
  EXPECT_TRUE(state.SetDisplayConfig(config));
  EXPECT_EQ(state.GetDisplayConfig().scaling_filter, u"Lanczos");

  // 5.0 and 256 passed above, so 5.01 and 257 sit just past the inclusive upper limits. NaN needs
  // its own case because it compares false with both limits, and a plain "below or above" test
  // would let it through.
  const std::pair<float, int> bad[] = {{-0.1f, 2}, {5.01f, 2}, {std::nanf(""), 2}, {1.0f, 0},
                                       {1.0f, 257}};
  for (const auto& [strength, cores] : bad) {
    config.cubic_strength = strength;
    config.core_count = cores;
    EXPECT_FALSE(state.SetDisplayConfig(config));
    const DisplayConfig stored = state.GetDisplayConfig();
    EXPECT_EQ(stored.scaling_filter, u"Linear");
    EXPECT_FLOAT_EQ(stored.cubic_strength, 0.8f);
    EXPECT_EQ(stored.lanczos_lobes, 3);
    EXPECT_TRUE(stored.multi_core);
    EXPECT_EQ(stored.core_count, 2);
    EXPECT_EQ(stored.render_width, 0);
  }
}

TEST(ConfigState, ScreenModeCode) {
  // Case is ignored, and a name that is not recognised gives 0.
  EXPECT_EQ(ScreenModeCode(u"directx12"), 1);
  EXPECT_EQ(ScreenModeCode(u"WIN32"), 2);
  EXPECT_EQ(ScreenModeCode(u"FALSE"), 0);
  EXPECT_EQ(ScreenModeCode(u"Vulkan"), 0);
}

TEST(UserConfig, ResetValuesAndExport) {
  UserConfig& config = UserConfig::Instance();
  // These values differ from the ones the reset gives, so a reset that skipped a field would show.
  // The gesture is the exception: it has to survive the reset.
  config.ctrlSkipMode = 7;
  config.sysBtnAutoHide = true;
  config.SetDialogFlag("custom", false);
  config.SetGestureAction("up", "backlog");
  ResetUserSettings(&config);
  EXPECT_EQ(config.ctrlSkipMode, 1);
  EXPECT_FALSE(config.sysBtnAutoHide);
  EXPECT_TRUE(config.gameAnim);
  EXPECT_FALSE(config.GetDialogFlag("delete"));
  EXPECT_TRUE(config.GetDialogFlag("qsave"));
  EXPECT_TRUE(config.GetDialogFlag("custom"));  // dropped by the reset; unknown asks
  // Counted after the lookup of "custom", so a lookup that inserted its missing name would add to
  // the total.
  EXPECT_EQ(config.dialog_flags().size(), 17u);
  EXPECT_EQ(config.GetGestureAction("up"), "backlog");
  EXPECT_EQ(config.GetGestureAction("left"), "");

  std::map<std::string, int> vars;
  // The last two arguments are the caller's window state and come out as config.windowTopMost and
  // config.screenMode; booleans are exported as 0 or 1.
  config.ExportToVars([&](const std::string& name, std::int32_t value) { vars[name] = value; },
                      true, 1);
  EXPECT_EQ(vars["config.ctrlSkipMode"], 1);
  EXPECT_EQ(vars["config.dlg.delete"], 0);
  EXPECT_EQ(vars["config.dlg.qsave"], 1);
  EXPECT_EQ(vars["config.wheelDown"], 2);
  EXPECT_EQ(vars["config.sysBtnAutoHide"], 0);
  EXPECT_EQ(vars["config.windowTopMost"], 1);
  EXPECT_EQ(vars["config.screenMode"], 1);

  // The reading-aid variables come between the confirmations and the wheel.
  std::vector<std::string> order;
  GetUserConfigHooks().export_reading_vars = [](const auto& store) { store("config.readColor", 7); };
  config.ExportToVars([&](const std::string& name, std::int32_t) { order.push_back(name); }, false, 0);
  GetUserConfigHooks().export_reading_vars = nullptr;
  // Stops the test on a short list, where the unsigned size() - 3 would wrap and index far outside
  // the vector.
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[order.size() - 3], "config.readColor");
  EXPECT_EQ(order.back(), "config.wheelDown");
}

TEST(UserConfig, WheelActionsOutsideRangeTakeTheDefault) {
  UserConfig& config = UserConfig::Instance();
  config.SetWheelUp(12);
  config.SetWheelDown(0);
  EXPECT_EQ(config.wheelUp, 12);
  EXPECT_EQ(config.wheelDown, 0);
  // Out-of-range actions are not clamped to the nearest end: 13 gives 1 rather than 12, and -1
  // gives 2 rather than 0.
  config.SetWheelUp(13);
  config.SetWheelDown(-1);
  EXPECT_EQ(config.wheelUp, 1);
  EXPECT_EQ(config.wheelDown, 2);
  EXPECT_STREQ(kWheelActionNames[12], "suspend");
  // An empty gesture name stores nothing.
  config.SetGestureAction("", "skip");
  EXPECT_EQ(config.GetGestureAction(""), "");
}

TEST(UserConfig, ProtectedOnlyDuringStartupScriptsOfASecondRun) {
  // Protection needs all three conditions: startup scripts running, a system save that already
  // existed, and no user operation in progress. Each is switched in turn while the other two would
  // allow protection.
  SetStartupScriptsRunning(true);
  SetSystemSaveExisted(false);
  EXPECT_FALSE(IsPlayerSettingProtected());
  SetSystemSaveExisted(true);
  EXPECT_TRUE(IsPlayerSettingProtected());
  SetUserOperation(true);
  EXPECT_FALSE(IsPlayerSettingProtected());
  SetUserOperation(false);
  SetStartupScriptsRunning(false);
  EXPECT_FALSE(IsPlayerSettingProtected());
  SetSystemSaveExisted(false);
}

TEST(Localization, LookupFallsBackToDefaultLanguageThenFallback) {
  Localization table;
  EXPECT_EQ(table.CurrentLanguage(), "");
  EXPECT_EQ(table.DefaultLanguage(), "ja");
  // The three entries are title, only_ja and multi. The byte order mark, the # comment, the line
  // without "=" and the line with an empty key do not count. The language code is trimmed and
  // lowercased, spaces around "=" are dropped, and a written \n becomes a line break while the
  // trailing \r goes.
  EXPECT_EQ(table.LoadTable(" JA ", "\xEF\xBB\xBF# comment\ntitle = タイトル\nonly_ja=日本語\n"
                                     "bad line\n=no key\nmulti=a\\nb\r\n"),
            3);
  EXPECT_EQ(table.LoadTable("en", "title=Title\n// note\n"), 1);
  EXPECT_EQ(table.Localize("title", "fb"), "タイトル");  // no current language yet
  table.SetLanguage("EN");
  EXPECT_EQ(table.Localize("title", "fb"), "Title");
  EXPECT_EQ(table.Localize("only_ja", "fb"), "日本語");
  EXPECT_EQ(table.Localize("missing", "fb"), "fb");
  EXPECT_EQ(table.Localize("multi", ""), "a\nb");
  EXPECT_TRUE(table.Has("only_ja"));
  EXPECT_FALSE(table.Has(""));
  EXPECT_FALSE(table.Has("missing"));
  EXPECT_EQ(table.CountEntries("Ja"), 3);
  EXPECT_EQ(table.CountEntries("fr"), 0);
  table.SetText("de", "title", "Titel");
  EXPECT_EQ(table.ListLanguages(), "de,en,ja");
  table.SetFallbackLanguage("de");
  // The default language is now "de", so the Japanese table is no longer searched.
  EXPECT_EQ(table.Localize("only_ja", "fb"), "fb");
  table.Clear();
  EXPECT_EQ(table.ListLanguages(), "");
  EXPECT_EQ(table.Localize("title", "fb"), "fb");
}

TEST(Localization, ProcessWideRecord) {
  // With no language chosen this answers the default, unlike CurrentLanguage() on a fresh table,
  // which is empty.
  EXPECT_EQ(CurrentLanguageCode(), "ja");
  SetLocalizedText("ja", "k", "v");
  EXPECT_EQ(Localize("k", "x"), "v");
  EXPECT_EQ(LoadLocalizationTable("en", "k=w"), 1);
  SetLanguage("en");
  EXPECT_EQ(CurrentLanguageCode(), "en");
  EXPECT_EQ(Localize("k", "x"), "w");
  ClearLocalization();
  SetLanguage("");
  EXPECT_EQ(Localize("k", "x"), "x");
}

TEST(SettingsText, SystemDataFormTakesAllowedValuesOnly) {
  SettingsTextRecord record;
  // A value that is not allowed leaves its field absent without failing the parse: Bicubic,
  // CoreCount=0 and TopMost=2 are dropped this way. Accepted names take their standard spelling,
  // and quotes keep ";" and "#" inside a value.
  ASSERT_TRUE(ParseSettingsText(
      "[Display]\nScreenMode=win32\nWindowMode=Bicubic\nCubicStrength=0.80\nCoreCount=0\n"
      "MenuBarMode=dynamic\n[Startup]\nStartupDialog=off\n[Window]\nFPS=144\nTopMost=2\n"
      "[Graphics]\nGpuPreference=PowerSaving\nGpuAdapter=\"GPU; #1\"\n[FontSettings]\n"
      "StyleColor=\"#FF112233\"\n[GameConfig]\nconfig.volume=80\nname%3Dx= -12abc\n"
      "big=99999999999\n",
      &record));
  EXPECT_TRUE(record.screen_mode.present);
  EXPECT_EQ(record.screen_mode.value, "Win32");
  EXPECT_FALSE(record.window_mode.present);
  EXPECT_DOUBLE_EQ(record.cubic_strength.value, 0.8);
  EXPECT_FALSE(record.core_count.present);
  EXPECT_EQ(record.menu_bar_mode.value, "Dynamic");
  EXPECT_EQ(record.startup_dialog.value, 0);
  EXPECT_EQ(record.fps.value, 144);
  EXPECT_FALSE(record.top_most.present);
  EXPECT_EQ(record.gpu_preference.value, 2);
  EXPECT_EQ(record.gpu_adapter.value, "GPU; #1");
  EXPECT_EQ(record.style_color.value, "#FF112233");
  // File order is kept. %3D lets a name contain "=", a number ends at its first non-digit, and
  // 99999999999 is held at INT32_MAX.
  const std::vector<std::pair<std::string, std::int32_t>> game = {
      {"config.volume", 80}, {"name=x", -12}, {"big", INT32_MAX}};
  EXPECT_EQ(record.game_config, game);
  // Eight settings were accepted, plus the three game values.
  EXPECT_EQ(record.CountValues(), 8 + 3);
}

TEST(SettingsText, KeyValueFormWithoutSections) {
  SettingsTextRecord record;
  ASSERT_TRUE(ParseSettingsText("FPS=30\nScreenMode=DirectX12\nVSync=0\n", &record));
  EXPECT_EQ(record.fps.value, 30);
  EXPECT_EQ(record.screen_mode.value, "DirectX12");
  EXPECT_EQ(record.vsync.value, 0);
  // Presence is tracked apart from the value, so an explicit 0 differs from a missing key.
  EXPECT_TRUE(record.vsync.present);
}

TEST(SettingsText, AuthorPackAnswersNothingWithoutReader) {
  EXPECT_EQ(ReadAuthorSettingsPack(), std::nullopt);
  SetAuthorSettingsPackReader([] { return std::optional<std::string>("[GameConfig]\nconfig.a=1\n"); });
  const auto values = ReadAuthorSettingsPack();
  ASSERT_TRUE(values.has_value());
  EXPECT_EQ(values->size(), 1u);
  SetAuthorSettingsPackReader([] { return std::optional<std::string>(); });
  EXPECT_EQ(ReadAuthorSettingsPack(), std::nullopt);
  SetAuthorSettingsPackReader(nullptr);
}

}  // namespace
}  // namespace torvex
