// The sound channels against the stand-alone family libraries (copied into a
// scratch game folder under the older per-family names) and the runtime's
// engine on SDL's dummy output: which backend a name reaches, the levels
// each backend is given, the voice queries and simultaneous voices, and the
// failures that leave the other sounds playing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "media/quavena_test_data.h"
#include "platform/debug_output.h"
#include "platform/module.h"
#include "platform/scratch_dir.h"
#include "runtime/api/host/bgm_ducking.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/run_mode.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/media_folders.h"
#include "runtime/media/quavena/audio_system.h"
#include "runtime/media/quavena/engine.h"
#include "runtime/media/quavena/quavena.h"
#include "runtime/media/sound/audio_player_api.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/media/sound_settings.h"
#include "runtime/media/sound/bgm_loop.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/script/game2d_sound_hooks.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex::testing {
namespace {

namespace fs = std::filesystem;

// Plays sounds through the public channel functions and reads the outcome from the channel state,
// from the players of two fake libraries and from the captured log. The fixture makes a scratch
// game folder the working directory and puts SDL on its dummy driver; each test then copies in the
// libraries, starts the engine, or both, as the backends it wants need. Channels, plugin registry,
// environment and working directory belong to the whole process, so set-up and tear-down both
// clear state, and these tests cannot share a process at the same time. The capture test at the
// end runs without the fixture, in a child process.
class SoundChannelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be set before the engine starts, as SDL picks its driver when audio is opened.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    m_old_dir = fs::current_path();
    fs::current_path(m_game.path());
    ResetSoundChannelsForTesting();
    for (AudioPlayerApi* api : {&OpusApi(), &VorbisApi()}) AudioPlayerApi::Release(api);
    ResetPluginRegistryForTest();
    ResetMediaFolders();
    SetPluginExeFolderForTest(m_game.path());
  }
  void TearDown() override {
    // A test may have installed a lambda that refers to its own local variables. They are gone by
    // now, so it is removed before any call below could report something.
    SetMissingResourceNotifier(nullptr);
    ResetMissingResourceNotices();
    ResetRunModeForTests();
    SetDistributionBuildForTests(std::nullopt);
    StorageResolver::Instance().Reset();
    // The channels let go of their sounds while the engine still exists; only then is it shut
    // down.
    ResetSoundChannelsForTesting();
    AudioSystem::Shutdown();
    // The players were made by code in the library modules, so they are released before the
    // registry that holds those modules is cleared.
    for (AudioPlayerApi* api : {&OpusApi(), &VorbisApi()}) AudioPlayerApi::Release(api);
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest({});
    // Leaves the scratch folder before the fixture's member for it is destroyed, so the process is
    // not left in a folder that is gone.
    fs::current_path(m_old_dir);
  }
  void PutLibraries() {
    m_game.MakeDir("DLL");
    for (const auto& [built, name] : {std::pair{TORVEX_FAKE_VELVORBIS, "velvorbis.dll"},
                                      std::pair{TORVEX_FAKE_VELOPUS, "velopus.dll"}}) {
      // The names are the Windows ones; MapLibraryFileName turns them into the file name for the
      // platform at hand.
      fs::copy_file(built, m_game.Sub("DLL/" + MapLibraryFileName(name)), fs::copy_options::overwrite_existing);
    }
  }
  // A failed ASSERT in a helper only leaves the helper: the failure is recorded, but the calling
  // test runs on.
  void StartEngine() { ASSERT_TRUE(AudioSystem::Initialize()); }
  // Writes a mono WAV at 22050, by default 0.1 s long. A keep_bytes other than 0 cuts the file to
  // that size while its header still declares the full length; 0 keeps it whole.
  void PutWav(const std::string& name, std::size_t keep_bytes = 0, std::uint32_t frames = 2205) {
    WavSpec spec;
    spec.rate = 22050;
    spec.frames = frames;
    std::vector<std::uint8_t> wav = MakeWav(spec);
    if (keep_bytes != 0) wav.resize(keep_bytes);
    m_game.Put(name, AsText(wav));
  }
  // Finds a function that a fake library exports for the tests. at() throws when that library is
  // not in the registry, so a sound must have reached its backend first. Fn has to match the
  // export's signature, as the cast checks nothing.
  template <typename Fn>
  Fn Probe(const char* legacy, const char* name) {
    return reinterpret_cast<Fn>(GetProcAddressSafe(PluginRegistry::Instance().modules.at(legacy), name));
  }
  float Gain(const char* legacy, void* player) { return Probe<float (*)(void*)>(legacy, "FakeAudio_Gain")(player); }
  float Pan(const char* legacy, void* player) { return Probe<float (*)(void*)>(legacy, "FakeAudio_Pan")(player); }
  int Paused(const char* legacy, void* player) { return Probe<int (*)(void*)>(legacy, "FakeAudio_Paused")(player); }
  int PoolPlays(const char* legacy) { return Probe<int (*)()>(legacy, "FakeAudio_PoolPlays")(); }

  ScratchDir m_game;
  fs::path m_old_dir;
};

// The lookup compares whole strings in lower case: ".opusx" is not ".opus", and ".OGG" goes to the
// engine. Whoever calls it has to fold the case first.
TEST(SoundBackendTest, ExtensionPicksTheBackendExactly) {
  const struct {
    const char* ext;
    SoundBackend backend;
  } cases[] = {{".opus", SoundBackend::kOpus}, {".ogg", SoundBackend::kVorbis}, {".wav", SoundBackend::kQuavena},
               {"", SoundBackend::kQuavena}, {".oga", SoundBackend::kQuavena}, {".opusx", SoundBackend::kQuavena},
               {".OGG", SoundBackend::kQuavena}};
  for (const auto& c : cases) EXPECT_EQ(BackendKindOfExtension(c.ext), c.backend) << c.ext;
}

TEST_F(SoundChannelsTest, UpperCaseOggPlaysOnTheVorbisPlayer) {
  PutLibraries();
  // No such file is put in the folder; the fake library plays the name all the same. The extension
  // must be folded to choose the backend, while the stored name keeps its spelling.
  ASSERT_TRUE(Sound::BGM::Play("music/Theme.OGG"));
  EXPECT_EQ(GetSoundChannels().bgmBackend, SoundBackend::kVorbis);
  EXPECT_NE(VorbisApi().bgmPlayer, nullptr);
  EXPECT_EQ(GetCurrentBgmName(), "music/Theme.OGG");
  ASSERT_TRUE(Sound::SE::Play("se/Hit.OGG", 30));
  EXPECT_EQ(VorbisApi().sePlayers.size(), 1u);
}

TEST_F(SoundChannelsTest, PanZeroDiskEffectUsesThePoolAndAPannedOneAPlayer) {
  PutLibraries();
  // Pan 0 goes to the library's pool and leaves no player to keep.
  ASSERT_TRUE(Sound::SE::Play("se/hit.ogg", 0));
  EXPECT_EQ(PoolPlays("velvorbis.dll"), 1);
  EXPECT_TRUE(VorbisApi().sePlayers.empty());
  // The smallest pan already needs a player of its own, and the pool count stays at 1. The value
  // is a percentage, so 1 reaches the library as 0.01.
  ASSERT_TRUE(Sound::SE::Play("se/hit.ogg", 1));
  EXPECT_EQ(PoolPlays("velvorbis.dll"), 1);
  ASSERT_EQ(VorbisApi().sePlayers.size(), 1u);
  EXPECT_FLOAT_EQ(Pan("velvorbis.dll", VorbisApi().sePlayers[0]), 0.01f);
}

TEST_F(SoundChannelsTest, SystemSoundListNeverPlaysABlankPiece) {
  PutLibraries();
  // One piece is picked on each call, so a single call might miss the blank one; twenty make that
  // unlikely.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(PlaySysSe("a.ogg, ,b.ogg"));
  // The cache keys are the trimmed names, so a blank piece that got through would appear here as
  // an extra key.
  for (const auto& [path, entry] : GetSoundChannels().sysCache) {
    EXPECT_TRUE(path == "a.ogg" || path == "b.ogg") << path;
  }
  // A list of nothing but blanks has no piece to pick and counts as a failure, like an empty one.
  EXPECT_FALSE(PlaySysSe(", "));
  EXPECT_FALSE(PlaySysSe(""));
  EXPECT_EQ(PickOneOfList(" solo.ogg "), "solo.ogg");
  EXPECT_EQ(PickOneOfList(" , ,"), "");
}

TEST_F(SoundChannelsTest, TheThirtyThirdSystemSoundPlaysUncached) {
  PutLibraries();
  for (int i = 0; i < 33; ++i) ASSERT_TRUE(PlaySysSe("sys" + std::to_string(i) + ".ogg"));
  EXPECT_EQ(GetSoundChannels().sysCache.size(), 32u);
  // Index 32 is the 33rd sound. A full cache neither grows nor drops an entry for it, so it is
  // held as a one-shot instead.
  EXPECT_EQ(GetSoundChannels().sysCache.count("sys32.ogg"), 0u);
  EXPECT_EQ(GetSoundChannels().oneShots.size(), 1u);
  // A cached sound plays again on its own player.
  ASSERT_TRUE(PlaySysSe("sys0.ogg"));
  EXPECT_EQ(GetSoundChannels().oneShots.size(), 1u);
}

TEST_F(SoundChannelsTest, WithoutTheLibraryOggFailsAndWavPlays) {
  StartEngine();
  PutWav("se/ok.wav");
  DebugCapture capture;
  // Pan 0 and pan 20 take different routes, the pool and a player, and both have to notice that
  // the library is not there.
  EXPECT_FALSE(Sound::SE::Play("se/a.ogg", 0));
  EXPECT_FALSE(Sound::SE::Play("se/b.ogg", 20));
  EXPECT_TRUE(capture.Contains("[Sound::SE] Plugin backend not available for .ogg"));
  EXPECT_TRUE(Sound::SE::Play("se/ok.wav", 0));
}

TEST_F(SoundChannelsTest, PausingTheBgmLeavesTheVoicePlaying) {
  PutLibraries();
  ASSERT_TRUE(Sound::BGM::Play("bgm/theme.ogg"));
  ASSERT_TRUE(Sound::Voice::Play("voice/line.opus"));
  EXPECT_TRUE(PauseBgm());
  EXPECT_EQ(Paused("velvorbis.dll", VorbisApi().bgmPlayer), 1);
  EXPECT_EQ(Paused("velopus.dll", OpusApi().voicePlayer), 0);
  // A new BGM leaves the voice alone; a new voice replaces only the voice.
  void* voice = OpusApi().voicePlayer;
  // The voice's pointer is compared before and after, so a BGM change that rebuilt the voice would
  // show.
  ASSERT_TRUE(Sound::BGM::Play("bgm/other.ogg"));
  EXPECT_EQ(OpusApi().voicePlayer, voice);
  ASSERT_TRUE(Sound::Voice::Play("voice/next.opus"));
  // Asks the library how many players exist. The pointer alone would not tell whether the replaced
  // voice was freed or just forgotten, which would leave 2.
  auto live = [&](const char* legacy) { return Probe<int (*)()>(legacy, "FakeAudio_LivePlayers")(); };
  EXPECT_EQ(live("velopus.dll"), 1) << "the first voice was destroyed";
  EXPECT_EQ(live("velvorbis.dll"), 1) << "the BGM plays on";
  EXPECT_NE(VorbisApi().bgmPlayer, nullptr);
}

// The voice on the runtime's own engine: the window's deactivation pauses
// it and the activation resumes it; a voice the game paused itself stays
// paused.
TEST_F(SoundChannelsTest, ActivationResumesTheEngineVoiceTheDeactivationPaused) {
  StartEngine();
  // Twenty seconds of sound, so the voice cannot run out during the test and look paused.
  PutWav("voice/line.wav", 0, 22050 * 20);
  ASSERT_TRUE(Sound::Voice::Play("voice/line.wav"));
  QuavenaAudio::Engine* engine = GetQuavena();
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(engine->IsVoicePlaying());
  PauseMediaOnInactive();
  EXPECT_FALSE(engine->IsVoicePlaying());
  ResumeMediaOnActive();
  EXPECT_TRUE(engine->IsVoicePlaying());
  // In the second round the voice is already paused when the window is left, so the deactivation
  // has nothing of its own to undo, and the activation must leave the voice as it is.
  ASSERT_TRUE(PauseVoice());
  PauseMediaOnInactive();
  ResumeMediaOnActive();
  EXPECT_FALSE(engine->IsVoicePlaying()) << "paused by the game";
}

// A 2D game's music track on the runtime's engine keeps no BGM name; the
// window's deactivation pauses it all the same, and a track the game paused
// itself is not started again by the activation.
TEST_F(SoundChannelsTest, DeactivationPausesAGameMusicTrackTheGameLeftPlaying) {
  StartEngine();
  PutWav("bgm/track.wav", 0, 22050 * 20);
  InstallGame2DSoundHooks();
  game2d::Game2DPlatformWin& game = game2d::GetGame2DPlatform();
  ASSERT_TRUE(game.PlayMusic("bgm/track.wav", false));
  // Confirms the premise: with no name stored, a pause that looks at the BGM name would skip this
  // track.
  ASSERT_TRUE(GetCurrentBgmName().empty());
  QuavenaAudio::Engine* engine = GetQuavena();
  ASSERT_NE(engine, nullptr);
  // Reads the mixer's own state and asks for the BGM voice anew on each call, so it does not hold
  // on to a voice that has since been replaced.
  auto running = [engine] { return engine->Mixer()->GetState(engine->BgmVoice()).running; };
  ASSERT_TRUE(running());
  PauseMediaOnInactive();
  EXPECT_FALSE(running()) << "the track plays on behind another window";
  ResumeMediaOnActive();
  EXPECT_TRUE(running());
  ASSERT_TRUE(game.PauseMusic());
  PauseMediaOnInactive();
  ResumeMediaOnActive();
  EXPECT_FALSE(running()) << "paused by the game";
  game.EndMusic();
}

// A loop given for a song on the runtime's engine is told as it was written:
// the engine converts it only once it has read the file.
TEST_F(SoundChannelsTest, EngineBgmLoopLineGivesThePointsAsWritten) {
  StartEngine();
  // Four seconds, so that both loop points, at 1.5 s and 3 s, lie inside the song.
  PutWav("bgm/theme.wav", 0, 22050 * 4);
  DebugCapture log;
  // The loop travels in the name behind a bar, and its two points may use different notations.
  ASSERT_TRUE(Sound::BGM::Play("bgm/theme.wav|loop=1.5s,0:03"));
  EXPECT_TRUE(log.Contains("[BGM] ループの位置: スクリプト 始点=1.5s 終点=0:03 (bgm/theme.wav)\n")) << log.Text();
  // 1.5 s at 22050 frames a second is frame 33075; the engine holds frames, while the log keeps
  // the text.
  EXPECT_EQ(GetQuavena()->BgmLoopStart(), 33075);
}

TEST_F(SoundChannelsTest, BrokenOrTruncatedFilesFailWithALineWhileOthersPlay) {
  PutLibraries();
  StartEngine();
  PutWav("se/ok.wav");
  // Sixty bytes are the 44 of the header and 16 of sound, out of the 4410 the header declares.
  PutWav("se/cut.wav", 60);  // the data chunk ends early
  // A pan other than 0 gives this effect a player of its own, which the last check counts.
  ASSERT_TRUE(Sound::SE::Play("se/loop.ogg", 5));
  DebugCapture capture;
  EXPECT_FALSE(Sound::SE::Play("se/cut.wav", 0));
  EXPECT_TRUE(capture.Contains("[Sound::SE] Quavena play failed (unreadable file): \"se/cut.wav\""))
      << capture.Text();
  EXPECT_FALSE(Sound::SE::Play("se/broken.ogg", 10));
  EXPECT_TRUE(capture.Contains("[Sound::SE] loadFile failed")) << capture.Text();
  EXPECT_FALSE(Sound::BGM::Play("bgm/broken.ogg"));
  EXPECT_TRUE(capture.Contains("[Sound::BGM] loadFile failed")) << capture.Text();
  EXPECT_FALSE(Sound::Voice::Play("se/cut.wav"));
  EXPECT_TRUE(capture.Contains("[Sound::Voice] Quavena play failed")) << capture.Text();
  EXPECT_TRUE(Sound::SE::Play("se/ok.wav", 0));
  // Exactly one player: the effect from the start is still there, and the failed broken.ogg left
  // none behind.
  EXPECT_EQ(VorbisApi().sePlayers.size(), 1u) << "the effect that played before still plays";
}

// A sound that does not play says why, apart: a file that is not there
// (named as the script gave it, though the lookup put the channel's folder
// before it, and told to the missing-resource notice), a file there that
// cannot be read, and no output to play on, on SDL's dummy output and
// with no audio driver at all.
TEST_F(SoundChannelsTest, AFailedSoundTellsAMissingFileAnUnreadableOneAndNoOutputApart) {
  SetDistributionBuildForTests(false);
  SetRunMode("debug");
  ResetMissingResourceNotices();
  std::vector<std::string> notices;
  SetMissingResourceNotifier([&](const std::string& text) { notices.push_back(text); });
  StorageResolver::Instance().SetBaseDir(m_game.path());
  SetFolder("se", "sound/se");
  SetFolder("bgm", "sound/bgm");
  PutLibraries();
  PutWav("sound/se/bell.wav");
  PutWav("sound/se/cut.wav", 60);
  // One row for each way to fail. The reasons rank: with no driver at all, a file that is not
  // there is still told as missing and not as lack of output.
  const struct {
    const char* driver;
    bool (*play)(const std::string& name);
    const char* name;
    const char* line;  // empty: it plays
    bool missing;      // told to the missing-resource notice
  } cases[] = {
      {"dummy", &PlaySe, "sound/se/bell.wav", "", false},
      {"dummy", &PlaySe, "sound/se/bel.wav", "[Sound::SE] Quavena play failed (no such file): \"sound/se/bel.wav\"",
       true},
      {"dummy", &Sound::BGM::Play, "sound/bgm/them.wav",
       "[Sound::BGM] Quavena play failed (no such file): \"sound/bgm/them.wav\"", true},
      {"dummy", &Sound::Voice::Play, "sound/se/cut.wav",
       "[Sound::Voice] Quavena play failed (unreadable file): \"sound/se/cut.wav\"", false},
      {"dummy", &PlaySysSe, "sound/se/cut.wav",
       "[Sound::SysSE] Quavena play failed (unreadable file): \"sound/se/cut.wav\"", false},
      {"dummy", &Sound::BGM::Play, "sound/bgm/broken.ogg", "[Sound::BGM] loadFile failed", true},
      {"none", &PlaySe, "sound/se/bell.wav", "[Sound::SE] Quavena play failed (no audio output): \"sound/se/bell.wav\"",
       false},
      {"none", &PlaySysSe, "sound/se/gone.wav",
       "[Sound::SysSE] Quavena play failed (no such file): \"sound/se/gone.wav\"", true},
  };
  std::string driver;
  for (const auto& c : cases) {
    // A new driver counts only when the engine starts again, so a change of driver costs a
    // restart. The rows are grouped by driver to keep that to two starts; the empty first value
    // forces the first one.
    if (driver != c.driver) {
      AudioSystem::Shutdown();
      driver = c.driver;
      setenv("SDL_AUDIODRIVER", c.driver, 1);
      StartEngine();
      // The engine starts even when no device can be opened, so only HasOutput tells the two cases
      // apart.
      ASSERT_EQ(GetQuavena()->HasOutput(), driver == "dummy");
    }
    notices.clear();
    // A new capture for each row, so a line logged by the row before cannot satisfy this one.
    DebugCapture capture;
    // A row without an expected line is the one that must play; all the others must return false.
    EXPECT_EQ(c.play(c.name), c.line[0] == '\0') << c.name;
    EXPECT_TRUE(capture.Contains(c.line)) << capture.Text();
    const std::string missing = std::string("[MissingResource] 見つかりません: ") + c.name + "\n";
    // Checked both ways: the line must be there for a missing file and must not be there for an
    // unreadable one. The Ogg row counts as missing too, because no broken.ogg was put in the
    // folder.
    EXPECT_EQ(capture.Contains(missing), c.missing) << c.name << "\n" << capture.Text();
    EXPECT_EQ(notices, c.missing ? std::vector<std::string>{std::string("[Debug] 素材が見つかりません: ") + c.name}
                                 : std::vector<std::string>{})
        << c.name;
  }
}

// ---- levels

TEST_F(SoundChannelsTest, EffectGainsFollowMasterSettingAndLevel) {
  PutLibraries();
  SetMasterVolume(50);
  GetPlayerVolumes().se = 80;
  SetSeVolume(50);
  // The player's 80% of the script's 50% is 40%; the master volume of 50% then brings the gain to
  // 0.2.
  EXPECT_EQ(SePercent(), 40);
  EXPECT_FLOAT_EQ(EffectiveSeGain(), 0.2f);
  ASSERT_TRUE(Sound::SE::Play("se/hit.ogg", 0));
  EXPECT_FLOAT_EQ(Probe<float (*)()>("velvorbis.dll", "FakeAudio_PoolGain")(), 0.2f);
  // A pan of 10 moves the effect from the pool to a player, which must get the same gain.
  ASSERT_TRUE(Sound::SE::Play("se/hit.ogg", 10));
  void* player = VorbisApi().sePlayers.back();
  EXPECT_FLOAT_EQ(Gain("velvorbis.dll", player), 0.2f);
  // A later level change reaches the playing player.
  SetSeVolume(100);
  // 80% of 100% under a master of 50% is 0.4. The player was started before the change, so the new
  // level has to be pushed to it.
  EXPECT_FLOAT_EQ(Gain("velvorbis.dll", player), 0.4f);
}

TEST(VolumeFadeTableTest, ReadsAlongTheFade) {
  const struct {
    std::uint64_t now;
    float value;
  } cases[] = {{1000, 1.0f}, {1250, 0.75f}, {1500, 0.5f}, {2000, 0.0f}, {5000, 0.0f}};
  VolumeFade fade;
  // A new fade stands at 1. This one runs from time 1000 for 1000 to the value 0, so at 1250 a
  // quarter is gone and 0.75 is left; past the end it stays at 0.
  VolumeFade::StartTo(&fade, 0.0f, 1000, 1000);
  for (const auto& c : cases) EXPECT_FLOAT_EQ(VolumeFade::ValueAt(fade, c.now), c.value) << c.now;
}

TEST_F(SoundChannelsTest, ScriptStartIsSilentAndAZeroFadeInIsFullAtOnce) {
  PutLibraries();
  // The mark makes the next BGM start at gain 0 until a fade-in is asked for. It holds for one
  // track, as the last check shows.
  MarkScriptBgmStart();
  ASSERT_TRUE(Sound::BGM::Play("bgm/theme.ogg"));
  void* bgm = VorbisApi().bgmPlayer;
  EXPECT_FLOAT_EQ(Gain("velvorbis.dll", bgm), 0.0f);
  // A length of 0 leaves no span to divide by, so the full gain must be set by the call itself and
  // not by a later tick.
  StartBgmFadeIn(0);
  EXPECT_FLOAT_EQ(Gain("velvorbis.dll", bgm), 1.0f);
  // The next track starts at full again.
  ASSERT_TRUE(Sound::BGM::Play("bgm/other.ogg"));
  EXPECT_FLOAT_EQ(Gain("velvorbis.dll", VorbisApi().bgmPlayer), 1.0f);
}

TEST_F(SoundChannelsTest, ABgmPanDoesNotCarryToTheNextTrack) {
  PutLibraries();
  ASSERT_TRUE(Sound::BGM::Play("bgm/theme.ogg"));
  SetBgmPan(50);
  EXPECT_FLOAT_EQ(Pan("velvorbis.dll", VorbisApi().bgmPlayer), 0.5f);
  // The pan belongs to the track: a new player starts in the centre, not at the old 0.5.
  ASSERT_TRUE(Sound::BGM::Play("bgm/other.ogg"));
  EXPECT_FLOAT_EQ(Pan("velvorbis.dll", VorbisApi().bgmPlayer), 0.0f);
}

TEST_F(SoundChannelsTest, DuckingLowersALibraryBgmWhileALibraryVoicePlays) {
  PutLibraries();
  ASSERT_TRUE(Sound::BGM::Play("bgm/theme.ogg"));
  SetDuckingEnabled(true);
  // With both fade lengths at 0, the first tick after a change reaches the target, so the test
  // need not wait.
  SetDuckingFade(0, 0);
  GetPlayerVolumes().ducking = 30;
  ASSERT_TRUE(Sound::Voice::Play("voice/line.opus"));
  // The BGM follows the voice only when this tick runs, so the test calls it after each change.
  // The setting of 30 leaves 30% of the gain.
  TickBgmDucking();
  EXPECT_NEAR(Gain("velvorbis.dll", VorbisApi().bgmPlayer), 0.3f, 1e-4);
  StopVoicePlayer();
  TickBgmDucking();
  EXPECT_NEAR(Gain("velvorbis.dll", VorbisApi().bgmPlayer), 1.0f, 1e-4);
}

TEST_F(SoundChannelsTest, ASavedGameKeepsTheBgmWithItsLoopTagAndRestartsIt) {
  PutLibraries();
  // The points wait for the next Play, which writes them into the track's name as a loop tag;
  // saving the name is then enough to save the loop.
  ASSERT_TRUE(BgmLoopData::Instance().SetNext("1000", "5000"));
  ASSERT_TRUE(Sound::BGM::Play("bgm/theme.ogg"));
  SetBgmLoop(false);
  const std::string name = GetCurrentBgmName();
  EXPECT_NE(name.find("|loop="), std::string::npos) << name;
  const std::vector<std::uint8_t> blob = VisualState::Serialize();
  StopBgm();
  // Set to the opposite of what was saved, so the false found after loading can only come from the
  // blob.
  SetBgmLoop(true);
  ASSERT_EQ(VorbisApi().bgmPlayer, nullptr);
  ASSERT_TRUE(VisualState::Deserialize(blob));
  EXPECT_EQ(GetCurrentBgmName(), name);
  EXPECT_FALSE(GetSoundChannels().bgmLoop);
  // The player was gone before loading, so a live one means that the track was started again and
  // not just named.
  EXPECT_NE(VorbisApi().bgmPlayer, nullptr) << "loading started the track again";
  EXPECT_EQ(GetSoundChannels().bgmBackend, SoundBackend::kVorbis);
}

// ---- voice

TEST_F(SoundChannelsTest, VoiceLevelIsOnlyReadFromAnOpusVoice) {
  PutLibraries();
  StartEngine();
  PutWav("voice/line.wav");
  // -1 means that no level can be read, which is not the same as 0, a silent voice. The engine and
  // the Vorbis library also answer -1 while their voice plays.
  EXPECT_FLOAT_EQ(GetVoiceLevel(), -1.0f) << "no voice";
  ASSERT_TRUE(Sound::Voice::Play("voice/line.wav"));
  EXPECT_FLOAT_EQ(GetVoiceLevel(), -1.0f);
  ASSERT_TRUE(Sound::Voice::Play("voice/line.ogg"));
  EXPECT_FLOAT_EQ(GetVoiceLevel(), -1.0f);
  ASSERT_TRUE(Sound::Voice::Play("voice/line.opus"));
  EXPECT_FLOAT_EQ(GetVoiceLevel(), 1.0f) << "the library's 1.5 is clamped";
  // Ends the playback but keeps the player, so the level drops to 0 and not to -1, and the total
  // length can still be read.
  Probe<void (*)(void*)>("velopus.dll", "FakeAudio_EndPlayback")(OpusApi().voicePlayer);
  EXPECT_FLOAT_EQ(GetVoiceLevel(), 0.0f);
  EXPECT_EQ(GetVoiceTotalMs(), 1234);
}

TEST_F(SoundChannelsTest, SimultaneousVoices) {
  PutLibraries();
  StartEngine();
  PutWav("voice/a.wav");
  PutWav("voice/b.wav");

  // The first name becomes the voice and the next three play as effects, two on Opus and one on
  // Vorbis. The volumes go by position: 50 belongs to v2.opus, and names beyond the list still
  // play.
  ASSERT_TRUE(PlayVoiceSync({"v1.opus", "v2.opus", "v3.ogg", "v4.opus", "v5.opus"}, {100, 50}));
  EXPECT_EQ(GetSoundChannels().voiceBackend, SoundBackend::kOpus);
  EXPECT_EQ(OpusApi().sePlayers.size() + VorbisApi().sePlayers.size(), 3u) << "four play, the fifth is left out";
  EXPECT_FLOAT_EQ(Gain("velopus.dll", OpusApi().sePlayers[0]), 0.5f);
  // Clears the effect players before the next list.
  StopAllSe();

  // The Ogg file becomes the voice although it stands second: a library's file goes before a WAV.
  ASSERT_TRUE(PlayVoiceSync({"voice/a.wav", "second.ogg"}, {}));
  EXPECT_EQ(GetSoundChannels().voiceBackend, SoundBackend::kVorbis);
  EXPECT_NE(VorbisApi().voicePlayer, nullptr);

  ASSERT_TRUE(PlayVoiceSync({"voice/a.wav", "voice/b.wav"}, {}));
  EXPECT_EQ(GetSoundChannels().voiceBackend, SoundBackend::kQuavena) << "the first .wav plays as the voice";
  // The engine's voice takes the place of the Vorbis one from the list before, which must be gone.
  EXPECT_EQ(VorbisApi().voicePlayer, nullptr);
  EXPECT_FALSE(PlayVoiceSync({}, {}));
}

TEST_F(SoundChannelsTest, VoiceCharacterTables) {
  EXPECT_EQ(VoiceCharacter::GetVolume("nobody"), 100);
  EXPECT_FALSE(VoiceCharacter::IsMuted("nobody"));
  VoiceCharacter::SetMuted("Aki", true);
  // Muting leaves the volume alone, so the old level is there when the sound is turned on again.
  EXPECT_EQ(VoiceCharacter::GetVolume("Aki"), 100);
  EXPECT_TRUE(IsVoiceCharacterMuted("Aki"));
  EXPECT_FALSE(IsVoiceCharacterMuted("aki")) << "the script's table is exact";
  GetSoundSettings().voices["mio"].muted = true;
  EXPECT_TRUE(IsVoiceCharacterMuted("MIO")) << "the scenario's table ignores case";
  GetPlayerVolumes().voice_characters["Mio"] = 50;
  GetSoundSettings().voices["mio"].volume = 50;
  // Two tables multiply: 50% from the player's settings and 50% from the scenario's, which is
  // found under "mio", give 25%. A name in neither table stays at 100.
  EXPECT_EQ(VoiceCharacterVolumePercent("Mio"), 25);
  EXPECT_EQ(VoiceCharacterVolumePercent("other"), 100);
}

}  // namespace
}  // namespace torvex::testing

namespace torvex::testing {
namespace {

// Under SDL's disk driver the engine's output goes to the file the capture
// folder names, and an effect played on it shows there. The file's number
// counts the outputs of the process, so the first is looked for in a
// process of its own.
TEST(SoundCaptureTest, TheEngineOutputWritesItsOwnNamedFile) {
  // This style runs the test program anew for the child instead of only forking, so the count of
  // outputs starts at 0 there, as the file name below needs.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // In a scope of its own: the folder goes before the process ends.
        const std::string seen = [] {
          ScratchDir dir;
          // All three variables are set before the engine starts, because the driver and the
          // folder matter when the output is opened.
          setenv("SDL_AUDIODRIVER", "disk", 1);
          setenv("SDL_DISKAUDIO_DELAY", "0", 1);
          setenv("TORVEX_AUDIO_CAPTURE_DIR", dir.path().c_str(), 1);
          WavSpec spec;
          spec.rate = 48000;
          spec.frames = 48000;
          dir.Put("hit.wav", AsText(MakeWav(spec)));
          fs::current_path(dir.path());
          const bool started = AudioSystem::Initialize();
          const bool played = started && Sound::SE::Play("hit.wav", 0);
          // The mixing goes on by itself after Play returns; the pause gives it time to write some
          // of the one-second sound.
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          // Shut down before the file is read, so that nothing is still being written to it.
          AudioSystem::Shutdown();
          // The name starts with the output's number, and the rest gives rate, channels and sample
          // format, which the loop below relies on when it reads 32-bit floats.
          const std::string file = dir.Get("0-mixer-48000-2-f32.raw");
          float peak = 0.0f;
          // Steps through whole 4-byte samples and ignores an incomplete one at the end; a missing
          // file leaves the peak at 0.
          for (std::size_t i = 0; file != "<missing>" && i + 4 <= file.size(); i += 4) {
            float v = 0.0f;
            std::memcpy(&v, file.data() + i, 4);
            peak = std::max(peak, std::fabs(v));
          }
          // The parent sees only the child's exit code and what it writes to stderr, so the whole
          // result goes into one line. If the file is missing, the folder's contents are listed in
          // its place.
          return "started " + std::to_string(started) + ", played " + std::to_string(played) + ", file " +
                 (file == "<missing>" ? dir.Names() : std::string("found")) + ", loud " + std::to_string(peak > 0.05f);
        }();
        std::fprintf(stderr, "%s\n", seen.c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "started 1, played 1, file found, loud 1");
}

}  // namespace
}  // namespace torvex::testing
