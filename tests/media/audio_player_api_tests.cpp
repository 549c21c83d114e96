// The audio library binding against stand-alone family libraries copied into
// a scratch game folder under the older per-family names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/module.h"
#include "platform/scratch_dir.h"
#include "runtime/media/sound/audio_player_api.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/plugins/plugin_loader.h"

namespace torvex::testing {
namespace {

// Binds AudioPlayerApi tables to fake libraries and checks what was bound, how often the library
// was initialised and which players are left alive. Each test copies a library with PutLibrary,
// binds it with BindFamily, then reads the fake's own counters through Probe. The plugin registry
// is shared by the whole process, so the fixture resets it and the game folder before and after
// each test. The copy has to come before the first bind, because a failed bind is remembered.
class AudioBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest(m_game.path());
  }
  void TearDown() override {
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest({});
  }
  void PutLibrary(const char* built, const std::string& name) {
    m_game.MakeDir("DLL");
    std::filesystem::copy_file(built, m_game.Sub("DLL/" + MapLibraryFileName(name)),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // Fetches an export of the fake by name. The module is looked up with at(), which throws if the
  // library was not loaded, so call this after a successful bind. Fn must match the export's real
  // signature, as the cast checks nothing.
  template <typename Fn>
  Fn Probe(const char* legacy, const char* name) {
    return reinterpret_cast<Fn>(GetProcAddressSafe(PluginRegistry::Instance().modules.at(legacy), name));
  }
  ScratchDir m_game;
};

// The first name, velaudio.dll, is never copied by these tests, so a bind that succeeds has found
// the `legacy` library.
bool BindFamily(AudioPlayerApi* api, const char* legacy, const char* prefix) {
  return AudioPlayerApi::Bind(api, "velaudio.dll", legacy, prefix);
}

TEST_F(AudioBindingTest, OnlyTheOlderVorbisLibraryBindsVorbisOnceAndNotOpus) {
  PutLibrary(TORVEX_FAKE_VELVORBIS, "velvorbis.dll");
  AudioPlayerApi vorbis;
  AudioPlayerApi opus;
  EXPECT_TRUE(BindFamily(&vorbis, "velvorbis.dll", "Vorbis"));
  // The repeated call succeeds too, and the counter below shows that it did not run the library's
  // init again.
  EXPECT_TRUE(BindFamily(&vorbis, "velvorbis.dll", "Vorbis"));
  EXPECT_FALSE(BindFamily(&opus, "velopus.dll", "Opus"));
  EXPECT_TRUE(vorbis.initialised);
  EXPECT_EQ(Probe<int (*)()>("velvorbis.dll", "FakeAudio_InitCalls")(), 1) << "internal init runs once";
  EXPECT_NE(vorbis.LoadFromMemory, nullptr);
  EXPECT_EQ(vorbis.SetLoopPoints, nullptr) << "a missing optional export stays null";
  EXPECT_EQ(opus.Create, nullptr);
  EXPECT_FALSE(opus.initialised);

  EXPECT_TRUE(AudioPlayerApi::EnsureSePool(&vorbis));
  EXPECT_TRUE(AudioPlayerApi::EnsureSePool(&vorbis));
  EXPECT_EQ(Probe<int (*)()>("velvorbis.dll", "FakeAudio_PoolVoices")(), 32) << "the pool is set up once";
}

TEST_F(AudioBindingTest, OpusWithoutLoadFromMemoryStillBinds) {
  PutLibrary(TORVEX_FAKE_VELOPUS_NOMEM, "velopus.dll");
  AudioPlayerApi opus;
  EXPECT_TRUE(BindFamily(&opus, "velopus.dll", "Opus"));
  // LoadFromMemory is null here, so code that uses it has to test the pointer even after Bind has
  // returned true.
  EXPECT_EQ(opus.LoadFromMemory, nullptr);
  EXPECT_NE(opus.LoadFile, nullptr);
  // The pool needs init, play and stop all; the fake has them.
  EXPECT_TRUE(AudioPlayerApi::EnsureSePool(&opus));
}

TEST_F(AudioBindingTest, ASecondBindAfterAFailureDoesNotLookAgain) {
  AudioPlayerApi opus;
  EXPECT_FALSE(BindFamily(&opus, "velopus.dll", "Opus"));
  // The library is there now, yet the same api still answers false: the first failure is kept in
  // it.
  PutLibrary(TORVEX_FAKE_VELOPUS, "velopus.dll");
  EXPECT_FALSE(BindFamily(&opus, "velopus.dll", "Opus"));
  EXPECT_TRUE(PluginRegistry::Instance().loadedNames.empty()) << "the library that appeared later is not loaded";
}

TEST_F(AudioBindingTest, AFamilyRefusedByTheAllowListStaysUnbound) {
  PutLibrary(TORVEX_FAKE_VELVORBIS, "velvorbis.dll");
  // The list names another plugin, so the library is refused although its file is in place.
  SetPluginAllowList({"txmovie"});
  AudioPlayerApi vorbis;
  EXPECT_FALSE(BindFamily(&vorbis, "velvorbis.dll", "Vorbis"));
  EXPECT_TRUE(PluginRegistry::Instance().loadedNames.empty());
}

TEST_F(AudioBindingTest, PruneDestroysFinishedPlayersAndTheirLoopSlots) {
  PutLibrary(TORVEX_FAKE_VELVORBIS, "velvorbis.dll");
  AudioPlayerApi api;
  ASSERT_TRUE(BindFamily(&api, "velvorbis.dll", "Vorbis"));
  auto live = Probe<int (*)()>("velvorbis.dll", "FakeAudio_LivePlayers");
  auto end = Probe<void (*)(void*)>("velvorbis.dll", "FakeAudio_EndPlayback");
  void* a = api.Create();
  void* b = api.Create();
  void* c = api.Create();
  for (void* p : {a, b, c}) {
    api.Play(p);
    api.sePlayers.push_back(p);
  }
  // Player b holds two loop slots, 1 and 2. Ending b has to remove both, leaving slot 0 of a and
  // slot 3 of c.
  api.seLoops = {{a, 0}, {b, 1}, {b, 2}, {c, 3}};
  end(b);
  AudioPlayerApi::PruneFinishedSePlayers(&api);
  EXPECT_EQ(api.sePlayers, (std::vector<void*>{a, c}));
  EXPECT_EQ(api.seLoops, (std::vector<std::pair<void*, int>>{{a, 0}, {c, 3}}));
  // Three players were created and one ended; a count of 2 shows that b was destroyed and not just
  // taken off the list.
  EXPECT_EQ(live(), 2);

  // Without the is-playing export every SE player counts as finished.
  api.IsPlaying = nullptr;
  AudioPlayerApi::PruneFinishedSePlayers(&api);
  EXPECT_TRUE(api.sePlayers.empty());
  EXPECT_TRUE(api.seLoops.empty());
  EXPECT_EQ(live(), 0);

  void* d = api.Create();
  api.sePlayers.push_back(d);
  api.seLoops = {{d, 5}};
  // Unlike pruning, this does not ask whether a player has finished: d goes, with its loop slot.
  AudioPlayerApi::StopAllSePlayers(&api);
  EXPECT_TRUE(api.sePlayers.empty());
  EXPECT_TRUE(api.seLoops.empty());
  EXPECT_EQ(live(), 0);

  AudioPlayerApi::Release(&api);
  // Release also clears the mark of an earlier attempt, along with the function pointers.
  EXPECT_FALSE(api.bindTried);
  EXPECT_EQ(api.Create, nullptr);
}

// The window's activation resumes the music its deactivation paused, but
// never music the game itself holds paused, whenever the game paused it.
TEST_F(AudioBindingTest, ActivationLeavesMusicTheGameHoldsPaused) {
  PutLibrary(TORVEX_FAKE_VELVORBIS, "velvorbis.dll");
  // The pause and resume functions take no arguments, so the test sets up the shared api and sound
  // channels they work on instead of a local one.
  AudioPlayerApi& api = VorbisApi();
  ASSERT_TRUE(BindFamily(&api, "velvorbis.dll", "Vorbis"));
  auto paused = Probe<int (*)(void*)>("velvorbis.dll", "FakeAudio_Paused");
  void* bgm = api.Create();
  api.Play(bgm);
  api.bgmPlayer = bgm;
  SoundChannels& ch = GetSoundChannels();
  ch.bgmBackend = SoundBackend::kVorbis;

  PauseMediaOnInactive();
  EXPECT_EQ(paused(bgm), 1);
  ResumeMediaOnActive();
  EXPECT_EQ(paused(bgm), 0) << "paused by the deactivation only";

  PauseMediaOnInactive();
  // The player is already paused by the window at this point. The call must still record the
  // game's own hold, or the next activation would start the music.
  ASSERT_TRUE(PauseBgmByGame());  // the game pauses while the window is away
  ResumeMediaOnActive();
  EXPECT_EQ(paused(bgm), 1);
  ASSERT_TRUE(ResumeBgmByGame());
  EXPECT_EQ(paused(bgm), 0);

  // The opposite order: the deactivation finds the music already paused and must not claim that
  // pause as its own.
  ASSERT_TRUE(PauseBgmByGame());  // held before the window went away
  PauseMediaOnInactive();
  ResumeMediaOnActive();
  EXPECT_EQ(paused(bgm), 1);

  StopBgmPlayer();
  EXPECT_FALSE(ch.bgmHeldPaused) << "a stopped track holds nothing";
  // The shared objects are put back by hand, since the fixture's TearDown resets just the plugin
  // registry and the game folder.
  ch = SoundChannels{};
  AudioPlayerApi::Release(&api);
}

}  // namespace
}  // namespace torvex::testing
