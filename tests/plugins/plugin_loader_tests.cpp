// The plug-in loader against a small plug-in copied into a scratch game folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "plugin/include/torvex_plugin_info.h"
#include "platform/scratch_dir.h"
#include "runtime/plugins/plugin_files.h"
#include "runtime/plugins/plugin_info_check.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/plugins/plugin_unload.h"

namespace torvex::testing {
namespace {

// Checks the name, folder and information-record rules as plain function calls, then runs the
// loader on real libraries copied into a scratch game folder. The loader keeps modules, names,
// search folders and the allow list in one process-wide registry, so the fixture resets it on both
// sides of each test. Tests put files in place first, then load, and judge the result by the
// answer, the captured debug text and the registry.
TEST(PluginNames, NormalisedNamesStemsAndFolders) {
  // Names are lower-cased and gain ".dll" unless they already end in it, so "a.dl" gets the whole
  // suffix and a bare "dll" counts as a stem. The last two rows show that some old names answer
  // with a different, newer name.
  const struct {
    const char* given;
    const char* normalized;
  } names[] = {
      {"VelAudio", "velaudio.dll"}, {"x.DLL", "x.dll"},          {"a.dl", "a.dl.dll"},
      {"dll", "dll.dll"},           {"velsteam", "dunsteam.dll"}, {"KasIdle.dll", "kasgenre2d.dll"},
  };
  for (const auto& n : names) EXPECT_EQ(NormalizePluginName(n.given), n.normalized) << n.given;

  // The stem starts after the last separator of either kind, is lower-cased and loses one trailing
  // ".dll". "kas.dll.bak" does not end in it and stays whole.
  EXPECT_EQ(PluginFileStem("dir\\sub/Kas.DLL"), "kas");
  EXPECT_EQ(PluginFileStem("kas.dll.bak"), "kas.dll.bak");
  EXPECT_EQ(PluginFileStem(".dll"), "");

  // A file name may hold no separator, colon or "..", and may not be empty. A single dot breaks
  // none of these rules and passes, while 256 characters are too many.
  for (const char* bad : {"a\\b", "a/b", "c:x", "a..b", ""}) EXPECT_FALSE(IsValidPluginFileName(bad)) << bad;
  EXPECT_TRUE(IsValidPluginFileName("."));
  EXPECT_FALSE(IsValidPluginFileName(std::string(256, 'a')));

  // Folders must be relative and may not climb with "..", but both separators, "." parts and
  // doubled slashes are accepted.
  for (const char* ok : {"plugins", "./plugins", "a\\.\\b", "a//b"}) EXPECT_TRUE(IsSafePluginDirectory(ok)) << ok;
  for (const char* bad : {"/abs", "\\lead", "c:\\x", "a/../b", "..", ""}) {
    EXPECT_FALSE(IsSafePluginDirectory(bad)) << bad;
  }
}

TEST(PluginInfoCheck, FirstFailingFieldAnswers) {
  // Each pair stands on both sides of a limit: 512 and 513 characters of description, 3 + 61 = 64
  // and 3 + 62 = 65 of name. The names start with "vel" so that only their length can fail. The
  // records keep pointers into these strings, so they must outlive the table.
  const std::string desc512(512, 'd'), desc513(513, 'd');
  const std::string name64 = "vel" + std::string(61, 'n'), name65 = "vel" + std::string(62, 'n');
  // This record passes every check; the rows below change a copy of it.
  const TorvexPluginInfo good = {56, 1, 0x01010000u, 0, "velaudio", "vel", nullptr, nullptr, 0, 0};
  struct Case {
    TorvexPluginInfo info;
    const char* expected_name;
    const char* expected_kind;
    std::string answer;
  };
  // Works on its own copy, so a change made for one row never reaches the next.
  auto with = [&](auto change) {
    TorvexPluginInfo info = good;
    change(info);
    return info;
  };
  // The order of the checks is part of the answer. The row with size 48 and version 9 breaks two
  // rules and must report the size. "VEL" is reported as an unknown kind, so kinds are
  // case-sensitive, while "kas" is a known kind that disagrees with the name. An empty expected
  // kind asks for no special one, as the last row shows by asking for "kas".
  const Case cases[] = {
      {good, "velaudio", "", ""},
      {with([](TorvexPluginInfo& i) { i.size = 48; i.infoVersion = 9; }), "velaudio", "",
       "共通の関数の答えが小さすぎます（前の形のプラグイン）"},
      {with([](TorvexPluginInfo& i) { i.infoVersion = 2; }), "velaudio", "", "共通の関数の版が違います（2）"},
      {with([](TorvexPluginInfo& i) { i.minEngineVersion = 0x01010001u; }), "velaudio", "",
       "このエンジンより新しい版のエンジン向けです"},
      {with([&](TorvexPluginInfo& i) { i.name = name64.c_str(); }), name64.c_str(), "", ""},
      {with([&](TorvexPluginInfo& i) { i.name = name65.c_str(); }), name65.c_str(), "", "名前がありません・長すぎます"},
      {with([](TorvexPluginInfo& i) { i.kind = nullptr; }), "velaudio", "", "種類がありません・長すぎます"},
      {with([&](TorvexPluginInfo& i) { i.description = desc512.c_str(); }), "velaudio", "", ""},
      {with([&](TorvexPluginInfo& i) { i.description = desc513.c_str(); }), "velaudio", "", "説明が長すぎます"},
      {good, "velaudio2", "", "名前がファイルの名前と違います（velaudio）"},
      {with([](TorvexPluginInfo& i) { i.kind = "VEL"; }), "velaudio", "",
       "種類が vel・kas・dun・hov のどれでもありません（VEL）"},
      {with([](TorvexPluginInfo& i) { i.kind = "kas"; }), "velaudio", "", "名前の頭と種類が違います"},
      {good, "velaudio", "kas", "種類が kas ではありません"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckPluginInfo(&c.info, c.expected_name, c.expected_kind, kPluginEngineVersion), c.answer)
        << c.expected_name << " " << c.answer;
  }
  EXPECT_EQ(CheckPluginInfo(nullptr, "x", "", kPluginEngineVersion), "TorvexPlugin_GetInfo が答えを返しません");
}

class PluginLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPluginRegistryForTest();
    // The notice about a renamed plug-in is given once per process, so without this reset an
    // earlier test could use it up.
    ResetRenamedPluginReportsForTest();
    SetPluginExeFolderForTest(m_game.path());
  }
  void TearDown() override {
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest("");
  }
  // Puts the test plug-in (or another built library) into the game folder
  // under a Windows-style name.
  void PutPlugin(const std::string& folder, const std::string& name, const char* file = TORVEX_TEST_PLUGIN_FILE) {
    m_game.MakeDir(folder);
    // The file on disk gets the platform's name, for example libkastest.so for kastest.dll.
    // Overwriting lets a test put the same name twice.
    std::filesystem::copy_file(file, m_game.Sub(folder + "/" + MapLibraryFileName(name)),
                               std::filesystem::copy_options::overwrite_existing);
  }
  ScratchDir m_game;
};

TEST_F(PluginLoaderTest, LoadsFromTheDllFolderAndRefusesAWrongName) {
  EXPECT_TRUE(GetLoadedPluginNames().empty());
  PutPlugin("DLL", "kastest.dll");
  // This is the same library under another file name. It still announces itself as kastest, so the
  // loader must refuse it.
  PutPlugin("DLL", "kasother.dll");
  DebugCapture log;
  EXPECT_TRUE(LoadPlugin("KasTest"));
  // Another spelling of a loaded plug-in succeeds without a second entry in loadedNames, which is
  // checked below.
  EXPECT_TRUE(LoadPlugin("kastest.dll"));
  EXPECT_TRUE(log.Contains("[System] LoadPlugin: already loaded: kastest.dll"));
  EXPECT_FALSE(LoadPlugin("kasother"));
  EXPECT_TRUE(log.Contains("[System] LoadPlugin: kasother.dll を使いません: 名前がファイルの名前と違います（kastest）"));
  EXPECT_FALSE(LoadPlugin("a/b"));
  EXPECT_FALSE(LoadPlugin("missing"));
  EXPECT_TRUE(log.Contains("[System] LoadPlugin: plugin not found: missing.dll"));
  EXPECT_EQ(PluginRegistry::Instance().loadedNames, std::vector<std::string>{"kastest.dll"});
  std::vector<std::string> copy = GetLoadedPluginNames();
  EXPECT_EQ(copy, std::vector<std::string>{"kastest.dll"});
  copy.clear();
  EXPECT_EQ(GetLoadedPluginNames().size(), 1u) << "the answer is a copy";
}

// The information record is optional for a library, but the audio library
// always carries one: a velaudio without it is refused (and freed); the
// same file under another name loads.
TEST_F(PluginLoaderTest, AnAudioLibraryWithoutItsInformationExportIsRefused) {
  // Both names get the same file, so the different outcomes can come only from the name.
  PutPlugin("DLL", "velaudio.dll", TORVEX_TEST_PLUGIN_NOINFO_FILE);
  PutPlugin("DLL", "kasplain.dll", TORVEX_TEST_PLUGIN_NOINFO_FILE);
  DebugCapture log;
  EXPECT_FALSE(LoadPlugin("velaudio"));
  EXPECT_TRUE(log.Contains("[System] LoadPlugin: velaudio.dll を使いません: TorvexPlugin_GetInfo がありません"))
      << log.Text();
  // The refusal also holds on the first-use path, which answers with a null module.
  EXPECT_EQ(EnsurePluginLoaded("velaudio.dll"), nullptr);
  EXPECT_TRUE(LoadPlugin("kasplain"));
  EXPECT_EQ(PluginRegistry::Instance().loadedNames, std::vector<std::string>{"kasplain.dll"});
}

TEST_F(PluginLoaderTest, LoadOnFirstUseIsSilentForMissingAndRefusedNames) {
  PutPlugin("DLL", "kastest.dll");
  // "absent" is allowed but has no file, and "other" is missing from the list. Both reasons for a
  // null answer are covered, and both must stay silent.
  SetPluginAllowList({"kastest", "absent"});
  DebugCapture log;
  ModuleHandle module = EnsurePluginLoaded("KasTest");
  ASSERT_NE(module, nullptr);
  // The second spelling gives the same handle, so callers need not agree on how they write the
  // name.
  EXPECT_EQ(EnsurePluginLoaded("kastest.dll"), module);
  EXPECT_EQ(EnsurePluginLoaded("absent"), nullptr);
  EXPECT_EQ(EnsurePluginLoaded("other"), nullptr);
  EXPECT_FALSE(log.Contains("plugin not found")) << "first use of a missing plug-in logs nothing";
  EXPECT_FALSE(log.Contains("not allowed"));
  EXPECT_EQ(PluginRegistry::Instance().loadedNames, std::vector<std::string>{"kastest.dll"});
}

TEST_F(PluginLoaderTest, LoadedAheadOnceTheAllowListIsDecidedAndRegisteredAtFirstUse) {
  PutPlugin("DLL", "kastest.dll");
  DebugCapture log;
  // Even with no delay the request is dropped, not queued: setting the list afterwards does not
  // start it.
  LoadPluginAhead("kastest", 0);
  EXPECT_FALSE(log.Contains("先に読み込み")) << "nothing loads before the allow list is decided";
  SetPluginAllowList({"kastest", "absent"});
  LoadPluginAhead("absent", 0);
  LoadPluginAhead("other", 0);
  EXPECT_FALSE(log.Contains("先に読み込み")) << "a missing or refused plug-in is not loaded ahead";
  EXPECT_FALSE(AnyPluginLoadingAhead());
  // A long wait: the first use wakes the worker rather than waiting it out.
  LoadPluginAhead("KasTest", 600000);
  // Asks again under another spelling while the first request is still waiting; the single entry
  // in loadedNames at the end shows that both count as one plug-in.
  LoadPluginAhead("kastest.dll", 600000);
  EXPECT_TRUE(log.Contains("[プラグイン] kastest.dll を先に読み込み始めた"));
  EXPECT_TRUE(PluginLoadingAhead("KASTEST.dll")) << "its worker still waits";
  EXPECT_TRUE(AnyPluginLoadingAhead());
  // The first use ends the worker's wait and takes over its result. When it returns, the plug-in
  // no longer counts as loading ahead and is registered under its normalized name.
  ModuleHandle module = EnsurePluginLoaded("kastest");
  EXPECT_FALSE(PluginLoadingAhead("kastest"));
  EXPECT_FALSE(AnyPluginLoadingAhead());
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(log.Contains("[プラグイン] kastest.dll を使う直前に読み込み"));
  EXPECT_EQ(PluginRegistry::Instance().loadedNames, std::vector<std::string>{"kastest.dll"});
  // A reference left over from the worker would keep the library mapped after the registry lets go
  // of its own, and the lookup below would still find it.
  ResetPluginRegistryForTest();
  EXPECT_EQ(GetLoadedModule("kastest.dll"), nullptr) << "the worker's reference was dropped";

  // Ended while the worker still waits (the program's exit): nothing loads.
  SetPluginAllowList({"kastest"});
  // The variable is the trace the test plug-in leaves when it runs. Earlier loads in this process
  // may have set it, so it is cleared before the step under test.
  unsetenv("TORVEX_TEST_PLUGIN_RAN");
  LoadPluginAhead("kastest", 600000);
  ResetPluginRegistryForTest();
  EXPECT_EQ(std::getenv("TORVEX_TEST_PLUGIN_RAN"), nullptr);
}

TEST_F(PluginLoaderTest, OnlyTheFirstAllowListCountsAndAnInvalidOneAllowsNothing) {
  PutPlugin(".", "kastest.dll");
  // "../x" is not a usable name, so the list allows nothing, yet it still counts as decided. That
  // is why the second list is ignored and kastest stays refused although its file is there.
  SetPluginAllowList({"../x"});
  DebugCapture log;
  SetPluginAllowList({"kastest"});
  EXPECT_TRUE(log.Contains("[System] Plugin whitelist already set; ignored"));
  EXPECT_FALSE(IsPluginAllowed("kastest"));
  EXPECT_FALSE(LoadPlugin("kastest"));
  EXPECT_TRUE(log.Contains("[System] LoadPlugin: plugin not allowed: kastest.dll"));
}

TEST_F(PluginLoaderTest, AddedFoldersReplaceTheDefaultsAndLinksOutsideAreRefused) {
  PutPlugin("DLL", "kastest.dll");
  // The first added folder takes the place of the default ones, and the folder that climbs out of
  // the game is dropped, so only "plugins" is left.
  AddPluginDirectory("plugins");
  AddPluginDirectory("../outside");
  EXPECT_EQ(PluginRegistry::Instance().pluginDirectories, std::vector<std::string>{"plugins"});
  std::string path;
  EXPECT_FALSE(FindPluginFile("kastest.dll", &path)) << "the DLL folder is no longer searched";

  // A plug-in folder that links to a folder outside the game.
  ScratchDir outside;
  std::filesystem::copy_file(TORVEX_TEST_PLUGIN_FILE, outside.Sub(MapLibraryFileName("kastest.dll")));
  // The folder name "plugins" passes the text check; only the resolved location shows that the
  // file lies outside the game folder.
  std::filesystem::create_directory_symlink(outside.path(), m_game.Sub("plugins"));
  DebugCapture log;
  unsetenv("TORVEX_TEST_PLUGIN_RAN");
  EXPECT_FALSE(LoadPlugin("kastest"));
  EXPECT_TRUE(log.Contains("DLL の本当の場所が exe のフォルダの外です"));
  EXPECT_EQ(std::getenv("TORVEX_TEST_PLUGIN_RAN"), nullptr) << "the refused library was never mapped";
  EXPECT_TRUE(PluginRegistry::Instance().modules.empty());
  EXPECT_FALSE(IsFileInsideExeFolder(m_game.Sub("plugins/missing.so"))) << "a failed lookup counts as outside";
  // With no added folder left the defaults apply again, so the copy in the DLL folder loads.
  ClearPluginDirectories();
  EXPECT_TRUE(LoadPlugin("kastest"));
}

TEST_F(PluginLoaderTest, UnloadRunsHooksLastFirstThenFreesLastLoadedFirst) {
  PutPlugin(".", "kastest.dll");
  PutPlugin("DLL", "kasb.dll");
  // kasb announces itself as kastest and is refused; register by hand to
  // see the order of two modules.
  ASSERT_TRUE(LoadPlugin("kastest"));
  PluginRegistry& registry = PluginRegistry::Instance();
  // The module and its name go into the registry together, name last, so kasb counts as the
  // plug-in loaded last.
  registry.modules["kasb.dll"] = LoadLibraryUtf8(m_game.Sub("DLL/" + MapLibraryFileName("kasb.dll")));
  registry.loadedNames.push_back("kasb.dll");
  // The hooks capture nothing and can therefore reach only a static list. It keeps its content
  // when the test is repeated in one process, hence the clear.
  static std::vector<int> s_order;
  s_order.clear();
  RegisterPluginUnloadHook([] { s_order.push_back(1); });
  RegisterPluginUnloadHook([] { s_order.push_back(2); });
  DebugCapture log;
  UnloadAllPlugins();
  EXPECT_EQ(s_order, (std::vector<int>{2, 1}));
  const std::string text = log.Text();
  // The offsets in the captured text stand for the order of the frees: the smaller one was logged
  // earlier.
  const std::size_t b = text.find("FreeLibrary libkasb.so"), a = text.find("FreeLibrary libkastest.so");
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(a, std::string::npos);
  EXPECT_LT(b, a);
  EXPECT_TRUE(registry.modules.empty());
  EXPECT_TRUE(registry.loadedNames.empty());
  UnloadAllPlugins();  // the hooks ran once and are gone
  EXPECT_EQ(s_order.size(), 2u);
}

TEST_F(PluginLoaderTest, RenamedPluginIsReportedOnceAndOnlyWhenTheOldFileExists) {
  DebugCapture log;
  EXPECT_FALSE(LoadPlugin("dunsteam"));
  EXPECT_FALSE(log.Contains("1.1.0 から名前が替わりました"));
  // Plain text is enough, because the notice depends on the old file being there and not on it
  // being a library.
  m_game.Put("DLL/" + MapLibraryFileName("velsteam.dll"), "not a library");
  EXPECT_FALSE(LoadPlugin("dunsteam"));
  // The old name normalizes to dunsteam.dll, so this load meets the same situation again and must
  // not repeat the notice.
  EXPECT_FALSE(LoadPlugin("velsteam"));
  const std::string text = log.Text();
  const std::string notice = "[プラグイン] velsteam.dll だけがあり、dunsteam.dll がありません。";
  const std::size_t first = text.find(notice);
  ASSERT_NE(first, std::string::npos) << text;
  // The search goes on one byte after the first hit, so a second copy anywhere later would be
  // found.
  EXPECT_EQ(text.find(notice, first + 1), std::string::npos);
}

}  // namespace
}  // namespace torvex::testing
