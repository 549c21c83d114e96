// The scenario command families against recorded service calls: for each
// command line, the calls in order (waits included), the result text and the
// answer. Services that only store a value run for real; the rest are
// answered by the recorder ("1" unless a case says otherwise).
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/exe_folder.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/battle/hit_stop.h"
#include "runtime/effects/particle_slots.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/media/audio_channels.h"
#include "runtime/app/subsystem_list.h"
#include "runtime/genres/sim/sim_game.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/media/sound_settings.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/scenario/chara_motion.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/service_calls.h"
#include "runtime/scenario/simple_script_parse.h"
#include "runtime/screens/gallery_services.h"
#include "runtime/screens/achievements.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_face.h"
#include "runtime/text/message_window_extras.h"

namespace torvex {
namespace {

// Checks scenario commands by running one line at a time through a script engine and comparing the
// service calls made, the text left behind and the answer with a table row. Check takes the rows
// in order and gives each line to Do, which parses it and hands the call to the engine, while a
// hook records the service calls and decides what they answer. The rows of a test share one engine
// and the stores that run for real, so an earlier row can set up a later one and reordering rows
// can change results. The fixture resets only part of the global state, and several tests clear
// further stores themselves.
struct Case {
  // Must parse to exactly one call, since Do runs only the first.
  std::string line;
  // Compared as a whole list, so order, count and argument text must all match. An empty list
  // states that the command reached no hooked service, as when a path or an argument is refused up
  // front.
  std::vector<std::string> calls;
  std::string result;  ///< without the line prefix
  // The command's own answer, which need not follow the service's: playsound stays true when
  // Sound::BGM::Play answers 0, while bgm turns false.
  bool ok = true;
  // An entry serves every call of that service within the row. It is consulted before kRunForReal,
  // so naming a real store here would also keep that store from running.
  std::map<std::string, std::string> answers = {};  ///< by service name
};

// Value stores that are safe to run in a test.
const std::set<std::string> kRunForReal = {
    "SetAutoMode",      "SetSkipMode",       "SetAutoDelay",     "SetSkipDelay",        "SetTextSpeed",
    "PlayerName::Set",  "PlayerName::SetDefault", "RegisterReplayScene", "UnlockReplayScene",
    "SetCharaVoiceMuted", "SetCharaVoiceVolume", "UnlockAchievement", "SetCurrentParticleSlot",
};

// gtest builds a new fixture object for each test, so the engine, its variables and the answers
// start fresh. The stores behind functions such as SetSkipMode are global and outlive it, which is
// why they are reset on both sides of a test.
class CommandFamilyTest : public ::testing::Test {
 protected:
  // The modes are cleared because they change what commands do: with skip mode on, move_finish
  // fades over 0 frames without a wait and trans runs for 0 ms. A mode left on by other tests
  // would break tables that expect the normal timing.
  void SetUp() override {
    m_engine.SetModules(&TorvexSubsystemModules());
    ClearQuitRequest();
    UserConfig::Instance().Reset();
    SetSkipMode(false);
    SetAutoMode(false);
    ScenarioSavedSettings::ResetForTesting();
    // Answers in a fixed order: first the row's own answer, then no answer for names in
    // kRunForReal, which lets the real function run, and otherwise "1". A plain "1" is not neutral
    // for every service. It tells scene_end that a replay is running, and the voice_wait rows have
    // to answer IsVoicePlaying with "0" to get past the wait.
    SetServiceCallHookForTesting([this](const std::string& call) -> std::optional<std::string> {
      // Recorded before the answer is chosen, so services that run for real appear in the expected
      // lists too.
      m_calls.push_back(call);
      // Takes the text before the first parenthesis: "SetSkipDelay(0)" gives "SetSkipDelay". Names
      // keep their scope, so an answer for Movie::Play has to be keyed with the prefix.
      const std::string name = call.substr(0, call.find('('));
      if (auto it = m_answers.find(name); it != m_answers.end()) return it->second;
      if (kRunForReal.count(name) != 0) return std::nullopt;
      return std::string("1");
    });
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture. It has to go before the object dies, or a later
    // service call would write into a destroyed m_calls.
    SetServiceCallHookForTesting(nullptr);
    SetSkipMode(false);
    SetAutoMode(false);
    ScenarioSavedSettings::ResetForTesting();
    UserConfig::Instance().Reset();
  }

  // Runs one line and leaves its traces in m_calls and m_result. The calls are cleared first, so
  // they belong to this line only. If nothing parses, it returns false and m_result still holds
  // the previous line's text.
  bool Do(const std::string& line) {
    m_calls.clear();
    SimpleScript::ParseResult parsed = SimpleScript::Parse(line);
    EXPECT_EQ(parsed.calls.size(), 1u) << line;
    // EXPECT_EQ only notes a failure and goes on, so this return is what keeps parsed.calls[0]
    // from indexing an empty list.
    if (parsed.calls.empty()) return false;
    return m_engine.HandleCommand(parsed.calls[0], m_result);
  }

  // Runs the rows in order without resetting anything between them except the answers. The checks
  // are EXPECTs labelled with the line, so one wrong row does not hide the rows after it.
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      m_answers = c.answers;
      const bool ok = Do(c.line);
      EXPECT_EQ(m_calls, c.calls) << c.line;
      EXPECT_EQ(m_result, "[Line 1] " + c.result) << c.line;
      EXPECT_EQ(ok, c.ok) << c.line;
    }
    // Tests call Do directly after Check or run Check again; the last row's answers must not reach
    // those commands.
    m_answers.clear();
  }

  ScenarioScriptEngine m_engine;
  std::string m_result;
  std::vector<std::string> m_calls;
  std::map<std::string, std::string> m_answers;
};

// Lengths here count frames at 60 a second, and the wait is one millisecond short of the fade: 30
// frames are 500 ms and wait 499, 60 frames wait 999. A fade waits only with sync, in any letter
// case, but a rule wipe waits without being asked.
TEST_F(CommandFamilyTest, BackgroundsAndMoves) {
  // A fadein without a frame count shows the picture at once. In a rule wipe the word sync in the
  // place of the last number leaves that number at its default of 64. Names that climb with ../ or
  // start with a slash are refused before any service is called, and a service answering 0 turns
  // the command into a failure and drops its wait.
  Check({
      {"bg 1 room", {"ShowBgLayer(1, room, 0, 0)"}, "bg ok: room"},
      {"bg 1 room 0 0 fadein", {"ShowBgLayer(1, room, 0, 0)"}, "bg ok: room"},
      {"bg 1 room 0 0 fadein 30", {"ShowBgLayerFadeIn(1, room, 0, 0, 30)"}, "bg ok: room"},
      {"bg 1 room 0 0 fadein 30 sync", {"ShowBgLayerFadeIn(1, room, 0, 0, 30)", "ScenarioWaitMs(499)"}, "bg ok: room"},
      {"BG 0 room 5 6 fadein 60 SYNC", {"ShowBgLayerFadeIn(0, room, 5, 6, 60)", "ScenarioWaitMs(999)"}, "bg ok: room"},
      {"bg 2 x 0 0 fadeout 60 sync", {"FadeOutBackgroundLayer(2, 60)", "ScenarioWaitMs(999)"}, "bg ok: x"},
      {"bg 1 room 0 0 Rule01 30", {"ShowBgLayerRule(1, room, 0, 0, Rule01, 30, 64)", "ScenarioWaitMs(499)"},
       "bg ok: room"},
      {"bg 1 room 0 0 rule01 30 128", {"ShowBgLayerRule(1, room, 0, 0, rule01, 30, 128)", "ScenarioWaitMs(499)"},
       "bg ok: room"},
      {"bg 1 room 0 0 rule01 30 sync", {"ShowBgLayerRule(1, room, 0, 0, rule01, 30, 64)", "ScenarioWaitMs(499)"},
       "bg ok: room"},
      {"bg 1 room 0 0 fadein 30 sync", {"ShowBgLayerFadeIn(1, room, 0, 0, 30)"}, "bg failed: room", false,
       {{"ShowBgLayerFadeIn", "0"}}},
      {"bg 1 ../secret", {}, "bg failed: ../secret", false},
      {"bg 1 /etc/passwd", {}, "bg failed: /etc/passwd", false},
      {"bg 1", {}, "bg requires at least 2 arguments (id, imageName)", false},
      {"bg_scroll 0 sky 0 0 1.5 -2", {"StartBgScroll(0, sky, 0, 0, 1.5, -2)"}, "bg_scroll ok"},
      {"bg_scroll 0 sky 0 0 1", {}, "bg_scroll requires 6 arguments (id, file, x, y, scrollX, scrollY)", false},
      {"move 3 100 50 30", {"MoveBackgroundLayer(3, 100, 50, 30)"}, "move ok"},
      {"move 3 100 50 30 sync", {"MoveBackgroundLayer(3, 100, 50, 30)", "ScenarioWaitMs(499)"}, "move ok"},
      {"move 3 100 50 30 sync", {"MoveBackgroundLayer(3, 100, 50, 30)"}, "move failed", false,
       {{"MoveBackgroundLayer", "0"}}},
  });
}

// This command takes milliseconds but passes frames on: 300 ms become 18, 100 ms become 6, and the
// default 500 ms become 30. The wait stays in milliseconds, without the one taken off for bg. A
// bare number is read only ahead of the options, so "300 nowait" works and "nowait 300" is
// refused. Refused arguments stop the command before it even asks for the layer's target.
TEST_F(CommandFamilyTest, MoveFinishReadsItsOptions) {
  // Makes the layer count as moving. Without such a target the command does nothing and still
  // answers ok.
  const std::map<std::string, std::string> moving = {{"GetBackgroundMoveTarget", "10,20,sky"}};
  Check({
      {"move_finish 2 300 nowait", {"GetBackgroundMoveTarget(2)", "FinishBackgroundMove(2, 18, , 64)"},
       "move_finish ok", true, moving},
      {"move_finish 2", {"GetBackgroundMoveTarget(2)", "FinishBackgroundMove(2, 30, , 64)", "ScenarioWaitMs(500)"},
       "move_finish ok", true, moving},
      {"move_finish 2 fade=0", {"GetBackgroundMoveTarget(2)", "FinishBackgroundMove(2, 0, , 64)"}, "move_finish ok",
       true, moving},
      {"move_finish 2 rule=Wipe/r1 vague=10 fade=100",
       {"GetBackgroundMoveTarget(2)", "FinishBackgroundMove(2, 6, Wipe/r1, 10)", "ScenarioWaitMs(100)"},
       "move_finish ok", true, moving},
      {"move_finish 2 nowait 300", {}, "move_finish: 読めない引数です: 300", false, moving},
      {"move_finish 2 fade=60001", {}, "move_finish: 読めない引数です: fade=60001", false, moving},
      {"move_finish 2 rule=../x", {}, "move_finish: 読めない引数です: rule=../x", false, moving},
      {"move_finish 4", {"GetBackgroundMoveTarget(4)"}, "move_finish: 流していない（何もしない）", true,
       {{"GetBackgroundMoveTarget", ""}}},
      {"move_finish", {}, "move_finish requires 1 argument (layer)", false},
  });
  // In skip mode the move is still finished, with 0 frames in place of the 300 ms asked for and
  // without a wait, so the layer ends up at its target either way.
  SetSkipMode(true);
  Check({{"move_finish 2 300", {"GetBackgroundMoveTarget(2)", "FinishBackgroundMove(2, 0, , 64)"}, "move_finish ok",
          true, moving}});
}

// Sprite alpha is written in percent and passed as a fraction without a limit: 50 becomes 0.5 and
// 150 becomes 1.5. A sprite without a position gets -1, 0. Character fades count frames as bg
// does, so 30 with sync waits 499 ms, while 0 frames or a failed service means no wait. The two
// voice sync commands share AddVoiceSync and differ in its last argument, which is true when the
// number counts frames.
TEST_F(CommandFamilyTest, SpritesAndCharacters) {
  Check({
      {"sprite 0 star", {"ShowSprite(0, star, -1, 0)"}, "sprite ok"},
      {"sprite 8 star", {"ShowSprite(8, star, -1, 0)"}, "sprite failed", false, {{"ShowSprite", "0"}}},
      {"sprite 0", {}, "sprite requires at least 2 arguments (layer, imageName)", false},
      {"spritechange 1 moon 10 20", {"Sprite::Change(1, moon, 10, 20)"}, "spritechange ok"},
      {"spritemoveto 1 10 20 300", {"Sprite::MoveTo(1, 10, 20, 300)"}, "spritemoveto ok"},
      {"spritemoveto 1 10 20", {}, "spritemoveto requires 4 arguments (layer, x, y, durationMs)", false},
      {"spritealpha 1 50", {"SetSpriteAlpha(1, 0.5)"}, "spritealpha ok"},
      {"spritealpha 1 150", {"SetSpriteAlpha(1, 1.5)"}, "spritealpha ok"},
      {"sprite_filter 1 7", {"SetSpriteTextureFilter(1, 7)"}, "sprite_filter ok"},
      {"hidesprite 1", {"Sprite::Hide(1)"}, "hidesprite ok"},
      {"clearsprites", {"Sprite::ClearAll()"}, "clearsprites ok"},
      {"chara_show 0 hero center 30 SYNC", {"ShowCharacter(0, hero, center, 30)", "ScenarioWaitMs(499)"},
       "chara_show ok"},
      {"chara_show 0 hero center 30", {"ShowCharacter(0, hero, center, 30)"}, "chara_show ok"},
      {"chara_show 0 hero center 0 sync", {"ShowCharacter(0, hero, center, 0)"}, "chara_show ok"},
      {"chara_show 0 hero center 30 sync", {"ShowCharacter(0, hero, center, 30)"}, "chara_show failed", false,
       {{"ShowCharacter", "0"}}},
      {"chara_show 0 hero center", {}, "chara_show requires at least 4 arguments (layer, charaSpec, position, frames)",
       false},
      {"chara_change 0 hero_smile 60 sync", {"ChangeCharacter(0, hero_smile, 60)", "ScenarioWaitMs(999)"},
       "chara_change ok"},
      {"chara_hide 0 30 sync", {"HideCharacter(0, 30)", "ScenarioWaitMs(499)"}, "chara_hide ok"},
      {"chara_filter 2 1", {"SetCharacterTextureFilter(2, 1)"}, "chara_filter ok"},
      {"chara_clear", {"ClearAllVisuals()"}, "chara_clear ok"},
      {"chara_voice_sync 0 1200 hero_open", {"AddVoiceSync(0, 1200, hero_open, false)"}, "chara_voice_sync ok"},
      {"chara_frame_sync 0 12 hero_open", {"AddVoiceSync(0, 12, hero_open, true)"}, "chara_frame_sync ok"},
      {"chara_voice_sync_clear 0", {"ClearCharacterSyncList(0)"}, "chara_voice_sync_clear ok"},
  });
}

TEST_F(CommandFamilyTest, NamesFacesAndUnlocks) {
  SystemScriptEngine flags;  // the persistent flags that hold unlocks
  // Unlocked ahead of the table so that the achieve row meets one known id and one new one: only b
  // is marked "(new)".
  UnlockAchievement("a");
  GetMessageFace().ResetForTest();
  // Some replies show real state that the recorder left untouched: "face_link no" calls the setter
  // with true, as no is not an off word, yet the reply says off because the setter never ran.
  // PlayerName does run, so the name stored by name_set is offered by the first name_input, ahead
  // of the default Hanako. The length limit is held to 1 to 64: 100 becomes 64, and 0 becomes 1,
  // which cuts the offered name to T and the typed Kei to K. The box at 280, 285 is centred on a
  // 1280 x 720 screen.
  Check({
      {"name \"\" Alice", {"SetNameBoxText(Alice)"}, "name ok"},
      {"name", {"ClearNameBoxText()"}, "name ok"},
      {"face hero_smile", {"ShowMessageFace(hero_smile)"}, "face: "},
      {"face", {"HideMessageFace()"}, "face hidden"},
      {"face_hide x", {"HideMessageFace()"}, "face hidden"},
      {"face_link no", {"SetMessageFaceLink(true)"}, "face_link off"},
      {"face_link OFF", {"SetMessageFaceLink(false)"}, "face_link off"},
      {"achieve a \"\" b", {"UnlockAchievement(a)", "UnlockAchievement(b)"}, "achieve a, b(new)"},
      {"achieve", {}, "achieve requires 1 argument (id)", false},
      {"name_set hero Taro Yamada", {"PlayerName::Set(hero, Taro Yamada)"}, "name_set hero = Taro Yamada"},
      {"name_input hero-1", {}, "name_input requires a key (letters, digits and _ ; up to 32)", false},
      {"name_input hero Hanako 100",
       {"PlayerName::SetDefault(hero, Hanako)", "ShowTextInput(, 280, 285, 720, 150, Taro Yamada, 64)",
        "PlayerName::Set(hero, Taro Yamada)"},
       "name_input hero = Taro Yamada", true, {{"ShowTextInput", ""}}},
      {"name_input hero \"\" 0", {"ShowTextInput(, 280, 285, 720, 150, T, 1)", "PlayerName::Set(hero, K)"},
       "name_input hero = K", true, {{"ShowTextInput", "Kei"}}},
      {"tips t1 t2", {"UnlockTip(t1)", "UnlockTip(t2)", "FlushPersistentState()"}, "tips: t1 t2"},
  });
}

TEST_F(CommandFamilyTest, MessageWindowNvlAndTitle) {
  // This is the speed that "textspeed default" returns to. SetTextSpeed runs for real, so the rows
  // setting 30 and 10 do change it, and the later DEFAULT proves that 40 was remembered from
  // before the first change.
  SetTextSpeed(40);
  // Fade times are capped at 60000 ms, so 90000 is cut. The title is rebuilt from its words with
  // single spaces between them, which is why the double space in "My  Little Game" disappears.
  // nvl_vertical replies off because its setter is only recorded.
  Check({
      {"msgclear", {"ClearMessageWindow()"}, "msgclear ok"},
      {"msghide 300 nowait", {"FadeMessageWindow(false, 300)"}, "msghide ok 300ms"},
      {"msgshow 90000 async", {"FadeMessageWindow(true, 60000)"}, "msgshow ok 60000ms"},
      {"msgshow", {"FadeMessageWindow(true, 0)"}, "msgshow ok"},
      {"nvl_on", {"NvlSetEnabled(true)"}, "nvl_on ok"},
      {"nvl_off", {"NvlSetEnabled(false)"}, "nvl_off ok"},
      {"nvl_clear", {"NvlNewPage()"}, "nvl_clear ok"},
      {"nvl_vertical on", {"SetVerticalWritingOn(true)"}, "nvl_vertical off"},
      {"textspeed default", {"SetTextSpeed(40)"}, "textspeed default: 40"},
      {"textspeed 30", {"SetTextSpeed(30)"}, "textspeed ok"},
      {"textspeed 10", {"SetTextSpeed(10)"}, "textspeed ok"},
      {"textspeed DEFAULT", {"SetTextSpeed(40)"}, "textspeed default: 40"},
      {"title My  Little Game", {"SetWindowTitle(My Little Game)"}, "title ok"},
      {"title", {}, "title requires 1 argument", false},
      {"jumpstop", {}, "jumpstop"},
      {"scenestop", {}, "jumpstop"},
      {"menubar ON", {"SetRenderTargetActive(true)"}, "menubar on"},
      {"menubar 0", {"SetRenderTargetActive(false)"}, "menubar off"},
      {"menubar maybe", {}, "menubar: unknown arg 'maybe' (use on/off)", false},
      {"menubar", {}, "menubar requires on/off", false},
  });
}

// The two automode rows depend on each other: SetAutoMode runs for real, so the first turns the
// mode on and the second finds it on and turns it off.
TEST_F(CommandFamilyTest, ModesWaitsAndSystem) {
  // Zero and negative times never wait: "fadein -3" is treated as 0 and clears the fade directly,
  // while "wait -5" does nothing and still reports -5ms. A sysvar value must be an integer to its
  // last character, so 12abc is refused, but one that is too large is held at 2147483647, and a
  // left out value means 1. A name of 65 characters is one over the limit. preload drops the
  // refused path ../c and passes on the other two names.
  Check({
      {"wait 250", {"ScenarioWaitMs(250)"}, "wait ok: 250ms"},
      {"wait -5", {}, "wait ok: -5ms"},
      {"wait", {}, "wait requires 1 argument (ms)", false},
      {"click", {"ScenarioClickWait()"}, "click ok"},
      {"fadeout 500", {"FadeToBlack(500, 86400000, 0)", "ScenarioWaitMs(500)"}, "fadeout ok"},
      {"fadein 0", {"FadeToBlack(0, 0, 0)", "ClearFade()"}, "fadein ok"},
      {"fadein -3", {"FadeToBlack(0, 0, 0)", "ClearFade()"}, "fadein ok"},
      {"fadein 200", {"FadeToBlack(0, 0, 200)", "ScenarioWaitMs(200)"}, "fadein ok"},
      {"fadein 200", {"FadeToBlack(0, 0, 200)"}, "fadein failed", false, {{"FadeToBlack", "0"}}},
      {"fadecolor out 300 255 0 0", {"FadeToColor(300, 86400000, 0, 255, 0, 0)", "ScenarioWaitMs(300)"},
       "fadecolor ok"},
      {"fadecolor OUT 0", {"FadeToColor(0, 0, 0, 255, 255, 255)", "HideCommonImage()"}, "fadecolor ok"},
      {"fadecolor in", {}, "fadecolor requires at least 2 arguments (type, ms)", false},
      {"showtext hello 10 20", {"ShowText(hello, 10, 20)", "NvlPageState::ClearFlag()"}, "showtext: hello"},
      {"showimage pic/a.png", {"Common::ShowImage(pic/a.png)"}, "showimage: pic/a.png"},
      {"showimage ../a.png", {}, "showimage: ../a.png"},
      {"automode", {"SetAutoMode(true)"}, "automode on"},
      {"automode", {"SetAutoMode(false)"}, "automode off"},
      {"skipmode on", {"SetSkipMode(true)"}, "skipmode on"},
      {"skipmode off", {"SetSkipMode(false)"}, "skipmode off"},
      {"skip_delay -4", {"SetSkipDelay(0)"}, "skip_delay ok"},
      {"staffroll", {"RunScriptFile(system/StaffRoll)"}, "staffroll ok"},
      {"staffroll credits/roll", {"RunScriptFile(credits/roll)"}, "staffroll ok"},
      {"sysscript menu", {"RunScriptFile(system/menu)"}, "sysscript failed: system/menu", false,
       {{"RunScriptFile", "0"}}},
      {"sysvar config.x", {}, "sysvar: name must be [A-Za-z0-9._-]{1,64} and not config.*: config.x", false},
      {"sysvar " + std::string(65, 'a'), {},
       "sysvar: name must be [A-Za-z0-9._-]{1,64} and not config.*: " + std::string(65, 'a'), false},
      {"sysvar seen 12abc", {}, "sysvar: value must be an integer: 12abc", false},
      {"sysvar seen 99999999999", {"SetScriptVarInt(seen, 2147483647)"}, "sysvar seen=2147483647"},
      {"sysvar seen", {"SetScriptVarInt(seen, 1)"}, "sysvar seen=1"},
      {"preload a b ../c", {"Preload::Images([a b])"}, "preload 2", true, {{"Preload::Images", "2"}}},
  });
}

// Uses two changes so that default can tell the first remembered value from the latest one: after
// 1500 and 800 it must go back to 2000, not to 1500. SetAutoDelay runs for real, which is why the
// test can read GetAutoDelay.
TEST_F(CommandFamilyTest, AutoDelayDefaultRestoresTheFirstValue) {
  SetAutoDelay(2000);
  for (const char* line : {"auto_delay 1500", "auto_delay 800"}) Do(line);
  EXPECT_EQ(GetAutoDelay(), 800);
  Do("auto_delay default");
  EXPECT_EQ(GetAutoDelay(), 2000);
  EXPECT_EQ(m_result, "[Line 1] auto_delay ok");
}

TEST_F(CommandFamilyTest, PreloadTakesAtMost32Names) {
  std::string line = "preload";
  // Builds img0 to img39, eight names more than the command passes on.
  for (int i = 0; i < 40; ++i) line += " img" + std::to_string(i);
  m_answers = {{"Preload::Images", "32"}};
  Do(line);
  ASSERT_EQ(m_calls.size(), 1u);
  // The closing bracket is part of the search, so this shows that img31, the 32nd name, is the
  // last one in the list and not merely present.
  EXPECT_NE(m_calls[0].find("img31]"), std::string::npos) << m_calls[0];
  EXPECT_EQ(m_calls[0].find("img32"), std::string::npos);
}

TEST_F(CommandFamilyTest, EventCgGalleryAndReplay) {
  // The path is registered in a tidied form: scene_start passes on scenario/ch1, with the
  // backslash turned into a slash and the extension dropped.
  m_engine.scriptPath = "scenario\\ch1.txt";
  // Event picture times are plain milliseconds, so 500 waits 500. A failed evcg_show skips its
  // wait, but evcg_hide waits and answers ok even when the service answers 0. scene_start
  // remembers s1 as the active scene and derives the label *scene_s1 from it; the first scene_end
  // uses up that id, so the second reports no active scene. IsReplayingScene is answered with 0
  // there, as the recorder's usual 1 would end the scenario.
  Check({
      {"eventcg ev01", {"ShowEventCgAtOnce(ev01)"}, "eventcg ok: ev01"},
      {"eventcg", {}, "eventcg requires 1 argument (imageName)", false},
      {"evcg_show ev01 500", {"ShowEventCg(ev01, 500)", "ScenarioWaitMs(500)"}, "evcg_show ok"},
      {"evcg_show ev01 500", {"ShowEventCg(ev01, 500)"}, "evcg_show failed", false, {{"ShowEventCg", "0"}}},
      {"evcg_change ev01b 300", {"ChangeEventCg(ev01b, 300, crossfade)", "ScenarioWaitMs(300)"}, "evcg_change ok"},
      {"evcg_move 10 20 150 0", {"MoveEventCg(10, 20, 150, 0)"}, "evcg_move ok"},
      {"evcg_layer ev01 ev01c 1 128 0", {"SetEventCgLayer(ev01, ev01c, 1, 128, 0)"}, "evcg_layer ok"},
      {"evcg_hide 500", {"HideEventCg(500)", "ScenarioWaitMs(500)"}, "evcg_hide ok", true, {{"HideEventCg", "0"}}},
      {"evcg_hide 0", {"HideEventCg(0)"}, "evcg_hide ok"},
      {"cleareventcg", {"ClearEventCg()"}, "cleareventcg ok"},
      {"cg_flag ev01 ALL", {"UnlockCgGroup(ev01)"}, "cg_flag: ev01 diff=all"},
      {"cg_flag ev01 3", {"UnlockCg(ev01, 3)"}, "cg_flag: ev01 diff=3"},
      {"cg_flag ev01", {"UnlockCg(ev01, 0)"}, "cg_flag: ev01 diff=0"},
      {"cg_flag_all 0", {"LockAllCgs()"}, "cg_flag_all: off"},
      {"cg_flag_all", {"UnlockAllCgs()"}, "cg_flag_all: on"},
      {"scene_start s1 Beach", {"RegisterReplayScene(s1, Beach, *scene_s1, scenario/ch1)"}, "scene_start: s1 title=Beach"},
      {"scene_end", {"UnlockReplayScene(s1)", "IsReplayingScene(s1)"}, "scene_end: s1", true,
       {{"IsReplayingScene", "0"}}},
      {"scene_end", {"IsReplayingScene()"}, "scene_end: no active scene", true, {{"IsReplayingScene", "0"}}},
      {"savethumb_start \"\"", {}, "savethumb_start: image name is empty", false},
      {"savesumstart", {}, "savesumstart requires 1 argument (image)", false},
      {"savethumb_start thumb", {}, "savethumb_start thumb"},
  });
  // The table is split here so that the override can be read while it is set, before savesumend
  // clears it again.
  EXPECT_EQ(GetThumbnailOverride().image, "thumb");
  Check({{"savesumend", {}, "savesumend"}});
  EXPECT_EQ(GetThumbnailOverride().image, "");
  EXPECT_FALSE(m_engine.ended);
}

// The recorder's usual "1" makes IsReplayingScene true here. The scene is unlocked before that
// question is asked, so watching a replay to its end counts as an unlock as well. Ending the
// replay, then emptying and hiding the message window, is expected in exactly this order. The id
// comes from the command itself, as no scene_start ran before it.
TEST_F(CommandFamilyTest, SceneEndDuringAReplayEndsTheScenario) {
  Check({{"scene_end s2",
          {"UnlockReplayScene(s2)", "IsReplayingScene(s2)", "EndSceneReplay()", "ClearMessageWindow()",
           "SetMessageWindowVisible(false)", "InvalidateMessageWindow()"},
          "scene_end: replay finished s2"}});
  EXPECT_TRUE(m_engine.ended);
}

// Options and numbers are read apart from each other: in "300 dir=h decay=fast 12" the 12 is still
// the strength. Left out or unreadable values fall back, to strength 8 and 500 ms for quake, and
// an unknown direction becomes 0 instead of an error. These effects wait for their length unless
// nowait is given in any letter case. shake takes its strength first and its time third.
TEST_F(CommandFamilyTest, ShakesFlashesAndShapes) {
  // A colour written as a plain 0 selects the shape's default, 4294967295 or opaque white for a
  // line, whereas #00000000 is kept as a real 0. Hex is passed on as a decimal number, so
  // 0xFF102030 becomes 4279246896. In fx_text the font= option keeps its place among the
  // arguments: it stands where x would be, so x falls back to 640 and the 100 after it is read as
  // y. fx_image answers ok for a refused path without drawing.
  Check({
      {"quake 300 dir=h decay=fast 12",
       {"SetPendingQuakeOptions(1, 2)", "EffectQuake(300, 12)", "ScenarioWaitMs(300)"}, "quake ok"},
      {"quake 300 5 9", {"SetPendingQuakeOptions(0, 0)", "EffectQuake(300, 5)", "ScenarioWaitMs(300)"}, "quake ok"},
      {"quake 300 dir=diagonal nowait", {"SetPendingQuakeOptions(0, 0)", "EffectQuake(300, 8)"}, "quake ok"},
      {"quake x DIR=Tate", {"SetPendingQuakeOptions(2, 0)", "EffectQuake(500, 8)", "ScenarioWaitMs(500)"}, "quake ok"},
      {"quake", {}, "quake requires at least 1 argument (ms)", false},
      {"shake 10 99 800", {"EffectQuake(800, 10)", "ScenarioWaitMs(800)"}, "shake ok"},
      {"flash 300 255 0 0", {"EffectFlash(300, 255, 0, 0)", "ScenarioWaitMs(300)"}, "flash ok"},
      {"flash 300 NOWAIT", {"EffectFlash(300, 255, 255, 255)"}, "flash ok"},
      {"flash", {}, "flash requires at least 1 argument (ms)", false},
      {"fx_line a 0 0 100 50 2 0", {"FxShape(FxLine, a, [0 0 100 50 2 4294967295 0.5], , )"}, "fx_line ok"},
      {"fx_line a 0 0 100 50 2 #00000000", {"FxShape(FxLine, a, [0 0 100 50 2 0 0.5], , )"}, "fx_line ok"},
      {"fx_line a 0 0 1 1 2 0xFF102030", {"FxShape(FxLine, a, [0 0 1 1 2 4279246896 0.5], , )"}, "fx_line ok"},
      {"fx_heart h 10 20", {"FxShape(FxHeart, h, [10 20 40 0 4294926480 0.5], , )"}, "fx_heart ok"},
      {"fx_text t Hello font=\"IPAGothic\" 100",
       {"FxShape(FxText, t, [640 100 48 0 4294967295 0.3 0], Hello, IPAGothic)"}, "fx_text ok"},
      {"fx_image i ../x.png 1 2", {}, "fx_image ok"},
      {"fx_anim a 100 200", {"FxShape(FxSetAnim, a, [100 200 0 1 0], , )"}, "fx_anim ok"},
      {"fx_clear a", {"FxShape(FxClear, a, [], , )"}, "fx_clear ok"},
      {"fx_clearall", {"FxClearAll()"}, "fx_clearall ok"},
      {"fx_design 0 0", {"SetFxDesignSize(0, 0)"}, "fx_design ok"},
  });
}

// A six-digit colour of an FX item is 0x00RRGGBB: drawn fully transparent,
// the command still answers ok. Debug mode says so once a command, with the
// colour and the eight-digit form; eight digits and decimals say nothing.
TEST_F(CommandFamilyTest, SixDigitFxColoursAreToldInDebugMode) {
  // The run mode is global and not reset by TearDown, so the test sets it back to release at its
  // end.
  SetRunMode("debug");
  m_engine.scriptPath = "scenario/fx.txt";
  const struct {
    const char* line;
    const char* told;  // null: nothing
  } cases[] = {
      {"fx_rect r 0 0 10 10 #FF0000", "[シナリオ] fx_rect の色 #FF0000 は不透明度 00 の 0xAARRGGBB なので見えません。"
                                      "見せるなら #FFFF0000 と 8 桁で書いてください（scenario/fx.txt 行 1）\n"},
      {"fx_text t \"カーン\" 640 360 48 0 0x00ff00", "[シナリオ] fx_text の色 0x00ff00 は"},
      {"fx_rect r 0 0 10 10 #FFFF0000", nullptr},
      {"fx_rect r 0 0 10 10 16711680", nullptr},
      {"fx_heart h 10 20", nullptr},
  };
  for (const auto& c : cases) {
    DebugCapture capture;
    EXPECT_TRUE(Do(c.line)) << c.line;
    // Copies only the characters before the first space, the command's name, from which the
    // expected reply is built.
    const std::string name(c.line, std::string_view(c.line).find(' '));
    EXPECT_EQ(m_result, "[Line 1] " + name + " ok");
    const std::string log = capture.Text();
    // For these lines the log must lack the advice about eight digits; other debug output is
    // allowed.
    if (c.told == nullptr) {
      EXPECT_EQ(log.find("8 桁で書いてください"), std::string::npos) << c.line << "\n" << log;
      continue;
    }
    const std::size_t at = log.find(c.told);
    EXPECT_NE(at, std::string::npos) << c.line << "\n" << log;
    // Looks for the advice again one character after its first place, so a message repeated within
    // one command fails. If the advice is absent, npos + 1 wraps to 0 and this check passes, which
    // leaves the search for the told text above to catch a message that never came.
    EXPECT_EQ(log.find("8 桁で書いてください", log.find("8 桁で書いてください") + 1), std::string::npos) << log;
  }
  SetRunMode("release");
}

TEST_F(CommandFamilyTest, ColourCameraAndBlend) {
  // The length of a camera move depends on how far it goes, so the camera has to start from its
  // resting place. TweenCamera is only recorded, so the camera stays there and each row measures
  // from the same point.
  GetCameraTween() = CameraTween{};
  // Without a time, camera derives one from the distance: 500 gives 600 ms, the short move of 100
  // gets 250, and the long one of 3000 stops at 2000. A time that is given is used as it is,
  // including 0. coloradjust sets the values directly with three numbers and turns into a tween
  // with a fourth.
  Check({
      {"color_sepia", {"ColorAdjustTo(0, 1, 0, 1, 400)"}, "color_sepia ok"},
      {"color_monochrome 100", {"ColorAdjustTo(0, 1, 0, 0, 100)"}, "color_monochrome ok"},
      {"color_restore", {"ColorAdjustTo(0, 1, 1, 0, 400)"}, "color_restore ok"},
      {"coloradjust 0.1 1.2 1", {"SetColorAdjust(0.1, 1.2, 1)"}, "coloradjust ok"},
      {"coloradjust 0.1 1.2 1 500", {"ColorAdjustTo(0.1, 1.2, 1, 0, 500)"}, "coloradjust ok"},
      {"gamma 0", {"SetGamma(0)"}, "gamma ok"},
      {"sharpness 5", {"SetScreenSharpness(5)"}, "sharpness ok"},
      {"camera 500 0", {"TweenCamera(500, 0, 1, 0, 600)"}, "camera ok"},
      {"camera 100 0", {"TweenCamera(100, 0, 1, 0, 250)"}, "camera ok"},
      {"camera 3000 0", {"TweenCamera(3000, 0, 1, 0, 2000)"}, "camera ok"},
      {"camera 500 0 2 0 0", {"TweenCamera(500, 0, 2, 0, 0)"}, "camera ok"},
      {"resetcamera 300", {"TweenCamera(0, 0, 1, 0, 300)"}, "resetcamera ok"},
      {"resetcamera", {"TweenCamera(0, 0, 1, 0, 250)"}, "resetcamera ok"},
      {"blendmode 6", {"SetCurrentBlendMode(6)"}, "blendmode ok"},
      {"resetblend", {"SetCurrentBlendMode(0)"}, "resetblend ok"},
  });
}

// The third word of wipe chooses between two services. Direction words and numbers of one or two
// digits go to WipeBackground, so Left becomes 0 and 12 stays 12, while 123 or a name such as
// Rule01 is taken as a rule picture for TransitionRule.
TEST_F(CommandFamilyTest, WipesAndSnapshotTransitions) {
  // trans and trans_movie first ask whether a snapshot is held, and without one they skip and
  // still answer ok. Once it is held the switch goes ahead even with a bad name: a refused rule
  // path becomes a crossfade, and a movie name of 261 characters becomes a plain switch.
  Check({
      {"crossfade room 300", {"TransitionCrossfade(room, 300)"}, "crossfade ok"},
      {"crossfade room", {}, "crossfade requires 2 arguments (bgPath, durationMs)", false},
      {"wipe room 300 Left", {"WipeBackground(room, 300, 0)"}, "wipe ok"},
      {"wipe room 300 3", {"WipeBackground(room, 300, 3)"}, "wipe ok"},
      {"wipe room 300 12", {"WipeBackground(room, 300, 12)"}, "wipe ok"},
      {"wipe room 300 123", {"TransitionRule(room, 300, 123, 64)"}, "wipe ok"},
      {"wipe room 300 Rule01 10", {"TransitionRule(room, 300, Rule01, 10)"}, "wipe failed", false,
       {{"TransitionRule", "0"}}},
      {"wipe room 300 \"\"", {"WipeBackground(room, 300, 0)"}, "wipe ok"},
      {"fadethrough room 600 255", {"TransitionFadeThrough(room, 600, 255, 0, 0)"}, "fadethrough ok"},
      {"clearbg", {"HideBackground()"}, "clearbg ok"},
      {"backlay", {"TransitionBeginSnapshot()"}, "trans_begin ok"},
      {"trans_begin", {"TransitionBeginSnapshot()"}, "trans_begin skipped (no snapshot)", true,
       {{"TransitionBeginSnapshot", "0"}}},
      {"trans rule01 500", {"IsSnapshotHeld()"}, "trans skipped (no snapshot)", true, {{"IsSnapshotHeld", "0"}}},
      {"trans rule01 500", {"IsSnapshotHeld()", "TransitionRunSnapshot(rule01, 500, 64)"}, "trans ok"},
      {"trans ../../rule 500", {"IsSnapshotHeld()", "TransitionRunSnapshot(crossfade, 500, 64)"}, "trans ok"},
      {"trans rule01", {}, "trans requires at least 2 arguments (rule, durationMs)", false},
      {"trans_movie m1 INVERT", {"IsSnapshotHeld()", "TransitionMovie(m1, true)"}, "trans_movie ok"},
      {"trans_movie " + std::string(261, 'm'), {"IsSnapshotHeld()", "TransitionMovie(, false)"},
       "trans_movie: bad name (plain switch)"},
      {"trans_movie m1", {"IsSnapshotHeld()"}, "trans_movie skipped (no snapshot)", true, {{"IsSnapshotHeld", "0"}}},
      {"trans_cancel", {"TransitionCancelSnapshot()"}, "trans_cancel ok"},
  });
  // Skip mode shortens the switch but does not drop it: trans still runs its rule over 0 ms, and
  // trans_movie makes the plain switch without its movie.
  SetSkipMode(true);
  Check({{"trans rule01 500", {"IsSnapshotHeld()", "TransitionRunSnapshot(rule01, 0, 64)"}, "trans ok"},
         {"trans_movie m1", {"IsSnapshotHeld()", "TransitionMovie(, false)"}, "trans_movie skipped (skip mode)"}});
}

TEST_F(CommandFamilyTest, Bgm) {
  // The flag is global. Left set, it would add StopBgm and SetBgmVolume calls in front of the
  // first bgm row, as the last check of this test shows.
  SetBgmFadeHeld(false);
  // A leading 1 is dropped and theme is played, but 100 is taken as the file name itself. Loop
  // points and the loop switch are set before Play, and loopend=2:00 wins over the 88200 given by
  // position. bgm_stop with a time fades to 0, waits 100 ms longer than the fade and only then
  // stops the track.
  Check({
      {"bgm 1 theme", {"SetBgmLoop(true)", "Sound::BGM::Play(theme)"}, "bgm ok: theme"},
      {"bgm 100 theme", {"SetBgmLoop(true)", "Sound::BGM::Play(100)"}, "bgm ok: 100"},
      {"bgm_play theme 2000", {"SetBgmLoop(true)", "MarkScriptBgmStart()", "Sound::BGM::Play(theme)",
                               "StartBgmFadeIn(2000)"},
       "bgm fadein ok: theme"},
      {"bgm theme 0 44100 88200 loopend=2:00", {"SetPendingBgmLoop(44100, 2:00)", "SetBgmLoop(true)",
                                                "Sound::BGM::Play(theme)"},
       "bgm ok: theme"},
      {"bgm theme", {"SetBgmLoop(true)", "Sound::BGM::Play(theme)"}, "bgm failed: theme", false,
       {{"Sound::BGM::Play", "0"}}},
      {"bgm keep=on", {}, "bgm requires at least 1 argument (fileName)", false},
      {"bgm ../../x.ogg", {}, "bgm failed: ../../x.ogg", false},
      {"bgm_stop 1000", {"SetBgmVolumeFade(0, 1000)", "ScenarioWaitMs(1100)", "StopBgm()"}, "bgm_stop ok"},
      {"bgm_stop", {"StopBgm()"}, "bgm_stop ok"},
      {"stopbgm", {"StopBgm()"}, "stopbgm ok"},
      {"pausebgm", {"PauseBgm()"}, "pausebgm ok"},
      {"bgm_resume", {"ResumeBgm()"}, "bgm_resume ok"},
      {"bgm_pan -40", {"SetBgmPan(-40)"}, "bgm_pan ok"},
      {"bgm_vol default", {"SetBgmVolume(100, 0)"}, "bgm_vol ok"},
      {"bgm_vol 50 0", {"SetBgmVolume(50, 0)"}, "bgm_vol ok"},
      {"bgmfade 30 800", {"SetBgmVolume(30, 800)"}, "bgmfade ok"},
      {"bgmfade 30", {}, "bgmfade requires 2 arguments (volume, durationMs)", false},
      {"setbgmloop 0", {"SetBgmLoop(false)"}, "setbgmloop ok"},
      {"playsound theme", {"Sound::BGM::Play(theme)"}, "playsound: theme", true, {{"Sound::BGM::Play", "0"}}},
  });
  // A track faded to 0 by a script is stopped and its volume restored first.
  SetBgmFadeHeld(true);
  Check({{"bgm theme", {"StopBgm()", "SetBgmVolume(100, 0)", "SetBgmLoop(true)", "Sound::BGM::Play(theme)"},
          "bgm ok: theme"}});
  // Starting a track uses up the flag, so the stop and the volume reset happen once and not before
  // each later track.
  EXPECT_FALSE(IsBgmFadeHeld());
}

// The voice rows build on each other. The volume and mute setters run for real, so the 40 set for
// Aki shows up in the later vo_sync, and muting Ren silences her lines until the default row.
// Names are compared in lower case: v_Aki_001.ogg belongs to aki.
TEST_F(CommandFamilyTest, SoundEffectsAndVoices) {
  GetSoundSettings().voices.clear();
  // seloop with keep=on compares against this registry. After rain.ogg has started, RAIN counts as
  // the same loop, since letter case and extension are ignored; an entry from elsewhere could turn
  // a start into a keep.
  GetSeLoopRegistry() = SeLoopRegistry{};
  // Automatic lip sync has to be on for the StartLipSync calls in the rows below, and for vo_wait
  // to have a mouth to stop.
  SetLipSyncAutoEnabled(true);
  // Any value other than the default 100 would do: it lets the se_stop row show that the volume
  // from before the fade comes back. The sounds are stopped before the volume is raised again,
  // otherwise their rest would be heard at full level.
  SetSeVolume(80);
  // A muted line still goes to the backlog, but it is not played. vo_sync leaves muted characters
  // out, plays the rest together and does nothing when none remain; the first voice left gives the
  // backlog entry and the lip sync. A ducking level of 150 is held to 100 and a negative fade to
  // 0.
  Check({
      {"se 2 door", {"PlaySe(door)"}, "se ok: door"},
      {"se 2 door 1", {"PlaySeLoop(door)"}, "se ok: door"},
      {"se door", {"PlaySe(door)"}, "se ok: door"},
      {"se_play foo.ogg 1", {"PlaySe(1)"}, "se_play ok: 1"},
      {"se_stop 500", {"SetSeVolume(0)", "ScenarioWaitMs(500)", "StopAllSe()", "SetSeVolume(80)"}, "se_stop ok"},
      {"se_pan 30", {"SetSePan(30)"}, "se_pan ok"},
      {"se_pan door 30", {"PlaySeWithPan(door, 30)"}, "se_pan ok"},
      {"sevolume default", {"SetSeVolume(100)"}, "sevolume ok"},
      {"seloop rain.ogg", {"PlaySeLoop(rain.ogg)"}, "seloop ok: rain.ogg"},
      {"seloop RAIN keep=on", {}, "seloop keep (same loop): RAIN"},
      {"seloop rain keep=off", {"PlaySeLoop(rain)"}, "seloop ok: rain"},
      {"sestop 2", {"StopSeSlot(2)"}, "sestop ok"},
      {"voice v/a01", {"Backlog::SetPendingVoice(v/a01, )", "Sound::Voice::Play(v/a01)", "NotifyVoicePlayed(v/a01)"},
       "voice ok: v/a01"},
      {"vo voice/v_Aki_001.ogg",
       {"Backlog::SetPendingVoice(voice/v_Aki_001.ogg, aki)",
        "SetNextVoiceVolume(100)",
        "Sound::Voice::Play(voice/v_Aki_001.ogg)", "NotifyVoicePlayed(voice/v_Aki_001.ogg)", "StartLipSync(aki)"},
       "vo ok: voice/v_Aki_001.ogg"},
      {"voice_volume Aki 40", {"SetCharaVoiceVolume(aki, 40)"}, "voice_volume ok"},
      {"voice_volume Aki", {}, "未知のシナリオコマンド: voice_volume", false},
      {"voice_mute Ren 1", {"SetCharaVoiceMuted(ren, true)"}, "voice_mute ok"},
      {"vo voice/v_Ren_002.ogg",
       {"Backlog::SetPendingVoice(voice/v_Ren_002.ogg, ren)"},
       "vo muted: voice/v_Ren_002.ogg"},
      {"vo_sync ren_1 ren_2", {}, "vo_sync muted (all)"},
      {"vo_sync ren_1 aki_2 x",
       {"Backlog::SetPendingVoice(aki_2, aki)", "PlayVoiceSync([aki_2 x], [40 100])", "NotifyVoicePlayed(aki_2)",
        "NotifyVoicePlayed(x)", "StartLipSync(aki)"},
       "vo_sync ok"},
      {"voice_mute Ren default", {"SetCharaVoiceMuted(ren, false)"}, "voice_mute ok"},
      {"voice_wait", {"IsVoicePlaying()"}, "voice_wait ok", true, {{"IsVoicePlaying", "0"}}},
      {"vo_wait", {"IsVoicePlaying()", "StopLipSync(aki)"}, "vo_wait ok", true, {{"IsVoicePlaying", "0"}}},
      {"ducking 1 150 -5", {"SetDuckingEnabled(true)", "SetDuckingLevel(100)", "SetDuckingFades(0, 800)"},
       "ducking enabled"},
      {"ducking 0", {"SetDuckingEnabled(false)"}, "ducking disabled"},
      {"conf_voice_ducking", {"SetDuckingEnabled(true)", "SetDuckingLevel(70)"}, "conf_voice_ducking ok"},
  });
  // These settings are global and TearDown does not touch them, so they are put back here.
  SetLipSyncAutoEnabled(false);
  GetSoundSettings().voices.clear();
  SetSeVolume(100);
}

// vo and vo_sync ask both per-character tables: the script's VoiceCharacter
// table (exact names) and the scenario's own, whose volumes multiply.
TEST_F(CommandFamilyTest, VoicesObeyTheScriptsVoiceCharacterTableToo) {
  GetSoundSettings().voices.clear();
  PlayerVolumes& volumes = GetPlayerVolumes();
  // This table belongs to the player volumes and not to the scenario's voices cleared above. Both
  // are emptied, since an old entry in either would change the volumes expected below.
  volumes.voice_characters.clear();
  volumes.voice_character_muted.clear();
  // Keeps StartLipSync out of the expected lists, so the rows show only volume and mute.
  SetLipSyncAutoEnabled(false);
  // Written in lower case because the table matches exact names and vo looks up the lower case
  // form, ren for v_Ren_002.ogg.
  VoiceCharacter::SetMuted("ren", true);
  SetVoiceCharacterVolume("aki", 50);
  // With only the script's 50 for aki, the voice plays at 50. Once voice_volume adds 40 in the
  // scenario's table, the same character gets 50 x 40 / 100 = 20. A mute in one table is enough to
  // silence a character, and x, which has no character, stays at 100.
  Check({
      {"vo voice/v_Ren_002.ogg",
       {"Backlog::SetPendingVoice(voice/v_Ren_002.ogg, ren)"},
       "vo muted: voice/v_Ren_002.ogg"},
      {"vo voice/v_Aki_001.ogg",
       {"Backlog::SetPendingVoice(voice/v_Aki_001.ogg, aki)",
        "SetNextVoiceVolume(50)", "Sound::Voice::Play(voice/v_Aki_001.ogg)", "NotifyVoicePlayed(voice/v_Aki_001.ogg)"},
       "vo ok: voice/v_Aki_001.ogg"},
      {"voice_volume Aki 40", {"SetCharaVoiceVolume(aki, 40)"}, "voice_volume ok"},
      {"vo_sync ren_1 aki_2 x",
       {"Backlog::SetPendingVoice(aki_2, aki)", "PlayVoiceSync([aki_2 x], [20 100])",
        "NotifyVoicePlayed(aki_2)", "NotifyVoicePlayed(x)"},
       "vo_sync ok"},
  });
  volumes.voice_characters.clear();
  volumes.voice_character_muted.clear();
  GetSoundSettings().voices.clear();
}

TEST_F(CommandFamilyTest, CharacterMotions) {
  // Motions live in global slots, so whatever still runs there is ended before the slots are read
  // back.
  for (int slot = 0; slot < kStandSlotCount; ++slot) CharaMotion::FinishAll(slot);
  // Pins the start of a motion to 1000 ms, so that nothing depends on the real time.
  const std::map<std::string, std::string> clock = {{"HostClockMs", "1000"}};
  // Layers end at 15, so 16 is refused. Words may stand in other places than the numbers, but an
  // unknown word refuses the whole command before the clock is read. Numbers out of range are
  // moved to the nearest limit instead: 150 percent for chara_fit becomes 100, and a lip interval
  // of 5 or 5000 becomes 16 or 1000. chara_move without a time waits 500 ms.
  Check({
      {"chara_move 1 200 0", {"HostClockMs()", "ScenarioWaitMs(500)"}, "chara_move ok", true, clock},
      {"chara_move 1 200 0 nowait", {"HostClockMs()"}, "chara_move ok", true, clock},
      {"chara_move 1 200", {}, "chara_move requires 3 numbers", false},
      {"chara_move 16 0 0", {}, "chara_move failed: layer out of range", false},
      {"chara_shake 0 vertical wobbly", {}, "chara_shake failed: unknown word: wobbly", false},
      {"chara_shake 0 8 300 vertical", {"HostClockMs()", "ScenarioWaitMs(300)"}, "chara_shake ok", true, clock},
      {"chara_trail 3 6 30 60 add", {}, "chara_trail ok"},
      {"chara_trail add", {}, "chara_trail requires a layer", false},
      {"chara_trail 3 x", {}, "chara_trail failed: unknown word: x", false},
      {"chara_fit 2 150", {"SetCharacterVisiblePercent(2, 100)"}, "chara_fit ok"},
      {"chara_voice_id 2 Aki", {"SetCharacterVoiceId(2, aki)"}, "chara_voice_id ok"},
      {"chara_lipsync Aki mouth_a mouth_b", {"RegisterLipSyncParts(aki, [mouth_a mouth_b])"}, "chara_lipsync ok"},
      {"chara_lip_interval 5", {"SetLipInterval(16)"}, "chara_lip_interval ok"},
      {"chara_lip_interval 5000", {"SetLipInterval(1000)"}, "chara_lip_interval ok"},
  });
  // The slot already holds the target 200 although no time has passed. The vertical shake was
  // given to layer 0, so layer 1 keeps axis 0 and only layer 0 has axis 1.
  const StandMotion& moved = GetStandMotion(1);
  EXPECT_FLOAT_EQ(moved.current[0], 200.0f);
  EXPECT_EQ(moved.tweens[0].easing, 3);
  EXPECT_EQ(moved.shake.axis, 0);
  EXPECT_EQ(GetStandMotion(0).shake.axis, 1);
  // The trail's opacity is written in percent and stored as a fraction, 60 as 0.6, and the word
  // add is stored as blend 2.
  const StandTrailSettings& trail = GetStandMotion(3).trailBase;
  EXPECT_EQ(trail.count, 6);
  EXPECT_EQ(trail.spacingMs, 30);
  EXPECT_FLOAT_EQ(trail.alpha, 0.6f);
  EXPECT_EQ(trail.blend, 2);
  EXPECT_FLOAT_EQ(trail.fade, 1.0f);

  Check({{"chara_alpha 2 150 0", {"HostClockMs()"}, "chara_alpha ok", true, clock},
         {"chara_zoom 2 5000 0", {"HostClockMs()"}, "chara_zoom ok", true, clock}});
  // Both values are held to a limit: 150 percent becomes the full alpha 1.0, and a zoom of 5000
  // percent, which would be 50, stops at 20.
  EXPECT_FLOAT_EQ(GetStandMotion(2).current[3], 1.0f);
  EXPECT_FLOAT_EQ(GetStandMotion(2).current[2], 20.0f);

  SetSkipMode(true);  // lands at once
  Check({{"chara_move 4 10 10", {"HostClockMs()"}, "chara_move ok", true, clock}});
  // The call list above holds no wait either, so in skip mode the move neither runs a tween nor
  // holds up the script.
  EXPECT_FALSE(GetStandMotion(4).tweens[0].active);
  SetSkipMode(false);
  UserConfig::Instance().gameAnim = false;  // a jump does nothing
  Check({{"chara_jump 5", {"HostClockMs()"}, "chara_jump ok", true, clock}});
  EXPECT_FALSE(GetStandMotion(5).hop.active);
  UserConfig::Instance().gameAnim = true;

  // During a hit-stop a motion starts on the effect clock, which stood still
  // since the freeze began 200 ms ago.
  ManualClock steady;
  // 1000000 microseconds are 1000 ms, so this clock starts level with the host clock answer used
  // above.
  steady.SetUs(1000000);
  battle::ResetHitStopForTesting();
  // Freezes the effect clock at 1000 for 500 ms. The 200 ms that follow bring the host clock to
  // 1200 while the effect clock stays at 1000.
  battle::HitStop(500, nullptr);
  steady.AdvanceMs(200);
  Check({{"chara_move 6 10 10 nowait", {"HostClockMs()"}, "chara_move ok", true, {{"HostClockMs", "1200"}}}});
  // The start at 1000 on the frozen clock plus the default 500 ms gives 1500. Counting from the
  // host clock would give 1700 and let the motion run late once the freeze is over.
  EXPECT_DOUBLE_EQ(CharaMotion::EndTime(6), 1500.0);
  // The freeze is global; left on, it would shift the start of motions in later tests.
  battle::ResetHitStopForTesting();
}

// movie sets the cancel mode before it plays, 3 when none is given, and puts it back to 0 on each
// path: after a normal end, after a quit and when Play fails. Without the last of these a failed
// start would leave its mode to the next movie.
TEST_F(CommandFamilyTest, Movies) {
  // movie_play is routed by its options: layer= sends it to the background even beside
  // target=front, mask:3 goes to MovieLayers, and without either it plays in front. mask:9 and
  // unknown targets are refused with no call. movie_stop without a target stops the background
  // movie, the movie layers and the window movie together.
  Check({
      {"movie op.mp4 0", {"SetMovieCancelMode(0)", "SetMovieLoop(false)", "Movie::Play(op.mp4, 0, 0, -1, false)",
                          "ScenarioMovieWait(movie)", "StopMovie()", "SetMovieCancelMode(0)"},
       "movie ok: op.mp4"},
      // A quit during the wait: the wait stopped the movie already.
      {"movie op.mp4", {"SetMovieCancelMode(3)", "SetMovieLoop(false)", "Movie::Play(op.mp4, 0, 0, -1, false)",
                        "ScenarioMovieWait(movie)", "SetMovieCancelMode(0)"},
       "movie ok: op.mp4", true, {{"ScenarioMovieWait", "0"}}},
      {"playmovie 0 op.mp4", {"SetMovieLoop(false)", "Movie::Play(op.mp4, 0, 0, -1, false)",
                              "ScenarioMovieWait(playmovie)", "StopMovie()"},
       "playmovie ok"},
      {"movie op.mp4", {"SetMovieCancelMode(3)", "SetMovieLoop(false)", "Movie::Play(op.mp4, 0, 0, -1, false)",
                        "SetMovieCancelMode(0)"},
       "movie failed: op.mp4", false, {{"Movie::Play", "0"}}},
      {"movie", {}, "movie requires at least 1 argument (fileName)", false},
      {"playmovie 1 op.mp4 10 20 -1 true", {"SetMovieLoop(true)", "Movie::Play(op.mp4, 10, 20, -1, true)"},
       "playmovie ok"},
      {"movie_play x target=mask:9", {}, "movie_play: target は front / bg / behind / mask:番号 です: mask:9", false},
      {"movie_play x target=MASK:3 volume=50",
       {"MovieLayers::Play(x, 3, 3, true, 50, 0, 0, 0, 0)"}, "movie_play (mask:3): x"},
      {"movie_play x", {"SetMovieLoop(false)", "Movie::Play(x, 0, 0, -1, true)",
                        "MovieLayers::SetFront(x, false)"},
       "movie_play ok: x"},
      {"movie_play x layer=2", {"BgMovie::Play(x, 2, true)", "AwaitBgMovieStart()"}, "movie_play (背景の層 2): x"},
      {"movie_play x target=front layer=1", {"BgMovie::Play(x, 1, true)", "AwaitBgMovieStart()"},
       "movie_play (背景の層 1): x"},
      {"movie_play ../x", {}, "movie_play failed: ../x", false},
      {"bgmovie water 3 0", {"BgMovie::Play(water, 3, false)", "AwaitBgMovieStart()"}, "bgmovie: water 層 3"},
      {"bgmovie", {"BgMovie::Stop()"}, "bgmovie stopped"},
      {"movie_stop target=behind", {"MovieLayers::Stop(1, 0)"}, "movie_stop ok"},
      {"movie_stop target=front", {"MovieLayers::ClearFront()", "StopMovie()"}, "movie_stop ok"},
      {"movie_stop target=side", {}, "movie_stop: target は front / bg / behind / mask:番号 です", false},
      {"movie_stop", {"BgMovie::Stop()", "MovieLayers::StopAll()", "MovieLayers::ClearFront()", "StopMovie()"},
       "movie_stop ok"},
      {"setmovievolume default", {"SetMovieVolume(100)"}, "setmovievolume ok"},
      {"setmovievolume 1 2", {}, "setmovievolume requires 1 argument", false},
      {"seekmovie 1500", {"SeekMovie(1500)"}, "seekmovie failed", false, {{"SeekMovie", "0"}}},
      {"pausemovie", {"PauseMovie()"}, "pausemovie ok"},
  });
}

// The Movie object's calls reach the window movie; names are compared as
// written.
TEST_F(CommandFamilyTest, MovieObjectCalls) {
  // The cancel mode call is accepted in two spellings, while Play with a capital is unknown. Play,
  // pause and seek pass on a failed service, but setVolume answers ok regardless. The cancel mode
  // is handed over unchecked, even 9.
  Check({
      {"Movie.play op.mp4", {"Movie::Play(op.mp4, 0, 0, -1, false)"}, "Movie.play ok"},
      {"Movie.play op.mp4 10 20 5 true", {"Movie::Play(op.mp4, 10, 20, 5, true)"}, "Movie.play ok"},
      {"Movie.play op.mp4", {"Movie::Play(op.mp4, 0, 0, -1, false)"}, "Movie.play failed", false,
       {{"Movie::Play", "0"}}},
      {"Movie.play", {}, "Movie.play requires at least 1 argument", false},
      {"Movie.pause", {"PauseMovie()"}, "Movie.pause failed", false, {{"PauseMovie", "0"}}},
      {"Movie.stop", {"StopMovie()"}, "Movie.stop ok"},
      {"Movie.setVolume default", {"SetMovieVolume(100)"}, "Movie.setVolume ok"},
      {"Movie.setVolume 40", {"SetMovieVolume(40)"}, "Movie.setVolume ok", true, {{"SetMovieVolume", "0"}}},
      {"Movie.setVolume", {}, "Movie.setVolume requires 1 argument", false},
      {"Movie.seek 1500", {"SeekMovie(1500)"}, "Movie.seek ok"},
      {"Movie.seek 1500", {"SeekMovie(1500)"}, "Movie.seek failed", false, {{"SeekMovie", "0"}}},
      {"Movie.seek 1 2", {}, "Movie.seek requires 1 argument", false},
      {"Movie.setCancelMode 9", {"SetMovieCancelMode(9)"}, "Movie.setCancelMode ok"},
      {"Movie.SetCancelMode 1", {"SetMovieCancelMode(1)"}, "Movie.setCancelMode ok"},
      {"Movie.setCancelMode", {}, "Movie.setCancelMode requires 1 argument", false},
      {"Movie.Play op.mp4", {}, "未知のシナリオオブジェクト: Movie", false},
      {"Movie.resume", {}, "未知のシナリオオブジェクト: Movie", false},
  });
}

// The Sound object's calls reach the BGM: play (whose answer the call does
// not take), stop and pause.
TEST_F(CommandFamilyTest, SoundObjectCalls) {
  // A method the object does not have is reported as an unknown object, so the text for resume
  // names only Sound.
  Check({
      {"Sound.play bgm/town", {"Sound::BGM::Play(bgm/town)"}, "Sound.play: bgm/town"},
      {"Sound.play bgm/none", {"Sound::BGM::Play(bgm/none)"}, "Sound.play: bgm/none", true,
       {{"Sound::BGM::Play", "0"}}},
      {"Sound.play", {}, "Sound.play requires 1 argument", false},
      {"Sound.stop", {"StopBgm()"}, "Sound.stop"},
      {"Sound.pause", {"PauseBgm()"}, "Sound.pause"},
      {"Sound.resume", {}, "未知のシナリオオブジェクト: Sound", false},
  });
}

// SetCurrentParticleSlot runs for real, so slot=2 does move the current slot for the time of the
// command. The starting commands put the earlier slot back as their last call, also when they
// fail, as for slot 9 or particle_load without a name. The stop commands work on slots by number
// and never switch.
TEST_F(CommandFamilyTest, ParticlesRestoreTheCurrentSlot) {
  SetCurrentParticleSlot(0);
  // A slot is picked only when slot= is given. In "x=100 x=abc" the unreadable second value leaves
  // the 100 in place, and y falls back to 360. The spawn point is cleared right after the play, so
  // it does not carry over to the next effect.
  Check({
      {"snow", {"SetCurrentParticleSlot(0)", "ResetCurrentParticleSlot()", "StartWeatherParticles(0, 100)",
                "SetCurrentParticleSlot(0)"},
       "snow ok"},
      {"rain 300 slot=2",
       {"PickParticleSlot(2, 1)", "SetCurrentParticleSlot(2)", "ResetCurrentParticleSlot()",
        "StartWeatherParticles(1, 300)", "StopParticles(2, 0)", "SetCurrentParticleSlot(0)"},
       "rain ok", true, {{"PickParticleSlot", "2"}}},
      {"sakura slot=9", {"PickParticleSlot(9, 1)", "SetCurrentParticleSlot(0)", "SetCurrentParticleSlot(0)"},
       "sakura failed: particle slot not available: 9", false, {{"PickParticleSlot", "-1"}}},
      {"particle 2 50", {"SetCurrentParticleSlot(0)", "ResetCurrentParticleSlot()", "StartWeatherParticles(2, 50)",
                         "SetCurrentParticleSlot(0)"},
       "particle ok"},
      {"effect_start Snow", {"SetCurrentParticleSlot(0)", "ResetCurrentParticleSlot()",
                             "StartWeatherParticles(0, 100)", "SetCurrentParticleSlot(0)"},
       "effect_start ok: snow"},
      {"effect_start", {}, "effect_start requires effect name", false},
      {"particle_play x=100 x=abc", {"SetCurrentParticleSlot(0)", "SetParticleSpawnPoint(100, 360)",
                                     "ParticlePlay(-1)", "ClearParticleSpawnPoint()", "SetCurrentParticleSlot(0)"},
       "particle_play ok"},
      {"particle_load", {"SetCurrentParticleSlot(0)", "SetCurrentParticleSlot(0)"},
       "particle_load requires asset path/name", false},
      {"effect_stop fade=30", {"FadeOutAllParticles(30)"}, "effect_stop ok"},
      {"stopparticle slot=all 0", {"StopAllParticles()"}, "stopparticle ok"},
      {"effect_stop slot=3", {"PickParticleSlot(3, 0)", "StopParticles(3, 0)"}, "effect_stop ok", true,
       {{"PickParticleSlot", "3"}}},
  });
  // Reads the real store, which would still say 2 if the rain row had not restored it.
  EXPECT_EQ(GetCurrentParticleSlot(), 0);
}

// Without the bridge library every model operation fails.
TEST_F(CommandFamilyTest, Live2DWithoutTheBridge) {
  // Replaces the fixture's hook with one that records and answers nothing, so every service runs
  // for real and the failures come from the library's absence. The answers of a row and
  // kRunForReal have no effect in this test.
  SetServiceCallHookForTesting([this](const std::string& call) -> std::optional<std::string> {
    m_calls.push_back(call);
    return std::nullopt;
  });
  // Commands that only set a mode or clear something answer ok even without the library; those
  // that address a model fail. Unreadable coordinates fall back to 640, 360, the middle of a 1280
  // x 720 screen. Paths that climb or are absolute make no call, yet live2dpreload still answers
  // ok.
  Check({
      {"live2dload hero models/hero hero.model3.json", {"Live2DLoadModel(hero, models/hero, hero.model3.json)"},
       "live2dload failed", false},
      {"live2dpos hero 1", {}, "live2dpos requires name, x, y", false},
      {"live2dpos hero a b", {"Live2DSetPosition(hero, 640, 360)"}, "live2dpos failed", false},
      {"live2dmotion hero idle 1", {"Live2DPlayMotion(hero, idle, 1, 2)"}, "live2dmotion failed", false},
      {"live2dvisible hero 5", {"Live2DSetVisible(hero, true)"}, "live2dvisible failed", false},
      {"live2dsound 7", {"Live2DSetMotionSoundMode(7)"}, "live2dsound ok"},
      {"live2dsyncclear", {"Live2DClearSync()"}, "live2dsyncclear ok"},
      {"live2dvoicelip hero", {"Live2DSetVoiceLipSync(hero, true)"}, "live2dvoicelip ok"},
      {"live2dremoveall", {"Live2DRemoveAll()"}, "live2dremoveall ok"},
      {"live2dpreload ../up", {}, "live2dpreload ok"},
      {"live2dload hero /abs hero.json", {}, "live2dload failed", false},
      {"live2dblink hero", {}, "live2dblink requires name, 0|1", false},
  });
}

TEST_F(CommandFamilyTest, AnimeAndMotionModels) {
  m_engine.variables.clear();
  // The create commands store the handle in the scenario variable named last, and later commands
  // accept that name or a number: "motionpos hero" is passed on as 3, "motionpos 0" as 0. Times
  // left out of the blink and motion calls are passed as -1, and motionstopfade uses 300 ms.
  Check({
      {"motioncreate m hero", {"MotionCreateInstance(m)"}, "motioncreate -> 3", true, {{"MotionCreateInstance", "3"}}},
      {"motionpos hero 10 20", {"MotionSetPosition(3, 10, 20)"}, "motionpos ok"},
      {"motionpos 0 10 20", {"MotionSetPosition(0, 10, 20)"}, "motionpos ok"},
      {"animecreate a slot", {"AnimeCreateInstance(a)"}, "animecreate -> 0", false, {{"AnimeCreateInstance", "0"}}},
      {"animelayer CG", {"SetModelDrawStage(false, 1)"}, "animelayer ok"},
      {"motionlayer front", {"SetModelDrawStage(true, 2)"}, "motionlayer ok"},
      {"motionlayer back", {}, "motionlayer failed: unknown stage: back", false},
      {"animelayer", {}, "animelayer requires stage (chara|cg|front)", false},
      {"motionstopfade hero", {"MotionStopMotionFade(3, 300)"}, "motionstopfade ok"},
      {"motionblinktiming hero 2000 4000", {"MotionSetAutoBlinkTiming(3, 2000, 4000, -1, -1, -1)"},
       "motionblinktiming ok"},
      {"motionmotionex hero walk 0.5", {"MotionPlayMotionEx(3, walk, 0.5, -1, -1, -1)"}, "motionmotionex failed",
       false, {{"MotionPlayMotionEx", "0"}}},
      {"motionvoicelip 0", {"SetVoiceLipSyncModel(0)"}, "motionvoicelip ok"},
      {"animeload a ../x.json", {}, "animeload failed", false},
      {"motionpartalpha hero", {}, "motionpartalpha requires handle, partId, alpha", false},
  });
  EXPECT_EQ(m_engine.variables.at("hero"), 3);
  // A failed create still writes its 0, so the variable exists afterwards and cannot keep an older
  // handle.
  EXPECT_EQ(m_engine.variables.at("slot"), 0);
}

// The process keeps the sim data it loaded: the commands before any load
// run in a process of their own, where none has been loaded yet.
TEST_F(CommandFamilyTest, SimNeedsItsDataAnd2DGoesToTheHost) {
  // In this style gtest starts the test program again for the child and runs only this test there.
  // A plain fork would copy the parent, including sim data loaded by tests that ran before.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Expectations failing in the child would not reach the parent, so the child counts its
  // mismatches, prints them to stderr and returns the count as its exit code. Only 0 passes.
  EXPECT_EXIT(
      {
        int wrong = 0;
        for (const char* line : {"sim_week", "sim_begin", "sim_if x *a", "sim_foo"}) {
          const std::string name = std::string(line).substr(0, std::string(line).find(' '));
          const std::string expected = "[Line 1] " + name + ": 先に sim_load で設定ファイルを読んでください";
          if (Do(line) || m_result != expected) {
            std::fprintf(stderr, "%s: %s\n", line, m_result.c_str());
            ++wrong;
          }
        }
        std::_Exit(wrong);
      },
      ::testing::ExitedWithCode(0), "");
  // Lets the grid rows name one variable that exists, col, beside gx, which does not and is
  // reported in the reply.
  m_engine.variables.Set("col", 1);
  // Command names are accepted in capitals and reported in lower case. Reading from a unit or
  // board that does not exist is not a failure: the command answers ok and writes 0 into the
  // variable it was given.
  Check({
      {"sim_load nosuch/sim", {}, "sim_load: 設定ファイルを開けません: nosuch/sim（data0/nosuch/sim.tsf か .txt）", false},
      {"G2D_RUN rpg stage1", {}, "g2d_run system/rpg (スクリプトを実行できません) → (なし) (0)", false},
      {"TAC_GET unit hp", {}, "tac_get hp = 0", true},
      // Board arguments read the scenario's variables; a missing one is 0.
      {"g2d_grid_get nosuch gx col v", {}, "g2d_grid_get: 盤がありません: nosuch（変数 gx がありません。0 にしました）",
       true},
      {"g2d_grid_set nosuch col 0 9", {}, "g2d_grid_set: 盤がありません（何もしません）: nosuch", true},
  });
  // The host stores how the run ended in the scenario's variable.
  EXPECT_EQ(m_engine.variables.at("stage1"), 0);
  EXPECT_EQ(m_engine.variables.at("hp"), 0);
  EXPECT_EQ(m_engine.variables.at("v"), 0);
}

// A save's note of the sim definition is game data from outside: a noted
// file whose loose copy is a link out of the script folder is logged and
// left alone, and the loaded definition plays on.
TEST_F(CommandFamilyTest, SimIgnoresANotedDefinitionThatLinksOutOfTheScriptFolder) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("torvex-sim-link-" + std::to_string(::getpid()));
  // Removes what an aborted run with the same process id may have left, which would make
  // create_symlink fail.
  fs::remove_all(root);
  const fs::path game = root / "game";
  fs::create_directories(game / "script/sim");
  fs::create_directories(root / "outside");
  // The same valid definition is written inside and outside the script folder, so the refusal can
  // only come from where the link leads and not from the content.
  const std::string text = "[calendar]\nweeks = 4\n[stat study]\n[command rest]\n";
  ASSERT_TRUE(WriteWholeFile((game / "script/sim/good.txt").string(), text));
  ASSERT_TRUE(WriteWholeFile((root / "outside/evil.txt").string(), text));
  fs::create_symlink(root / "outside/evil.txt", game / "script/sim/link.txt");
  SetScriptExeDirectoryForTesting(game.string());

  EXPECT_TRUE(Do("sim_load sim/good")) << m_result;
  // The variables of a save that notes sim/link.
  sim::SimNoRandom random;
  sim::SimEngineLog log;
  // A second game, apart from the shared instance, used only to produce the variables a save would
  // hold. Its host returns a definition for any name, so it can note sim/link without touching the
  // link on disk.
  sim::SimGame noting(random, log);
  noting.SetHost({[](const std::string&, std::string* out) { *out = "[stat study]\n[command rest]\n"; return true; },
                  nullptr, nullptr});
  std::string error;
  ASSERT_TRUE(noting.Load("sim/link", &error)) << error;
  sim::SimVarMap note;
  noting.NoteDataFile(note);
  // Copies the note into the scenario's variables, as if a save had been loaded. It must come
  // after sim_load and before sim_begin, which is the command that reads it.
  for (const auto& [name, value] : note.values) m_engine.variables.Set(name, value);

  DebugCapture capture;
  EXPECT_TRUE(Do("sim_begin")) << m_result;
  EXPECT_NE(capture.Text().find("データの外を指すので使いません: sim/link"), std::string::npos) << capture.Text();
  EXPECT_EQ(sim::SimGame::Instance().name(), "sim/good");
  EXPECT_EQ(m_engine.variables.at("sim_file_n"), 8);  // sim_begin noted sim/good again

  // The script folder setting is global, so it is taken back before the folder it points to is
  // removed.
  SetScriptExeDirectoryForTesting("");
  fs::remove_all(root);
}

// A sim definition file past the sim files' cap is refused unread: the
// debug log names it as too large, and the load fails as for a file that
// cannot be read.
TEST_F(CommandFamilyTest, SimRefusesADefinitionFilePastItsCapUnread) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("torvex-sim-cap-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "script/sim");
  // The text ends in // so that the padding goes on behind it on the same line and the definition
  // lines stay as they are. Size is then the only reason left to refuse the file.
  const std::string text = "[calendar]\nweeks = 4\n[stat study]\n[command rest]\n//";
  // Pads the text to exactly the cap of 16777216 bytes. The x added when writing makes it
  // 16777217, the smallest size that must be refused.
  const std::string at_cap = text + std::string(sim::kMaxSimFileBytes - text.size(), 'x');
  ASSERT_TRUE(WriteWholeFile((root / "script/sim/past.txt").string(), at_cap + "x"));
  SetScriptExeDirectoryForTesting(root.string());
  DebugCapture capture;
  EXPECT_FALSE(Do("sim_load sim/past"));
  EXPECT_TRUE(capture.Contains("ファイルが大きすぎるので読みません（16777217 バイト、16777216 バイトまで）: sim/past.txt"))
      << capture.Text();
  fs::remove(root / "script/sim/past.txt");
  SetScriptExeDirectoryForTesting("");
  fs::remove_all(root);
}

// The sim commands over a loaded definition. Without a window the planner
// cannot come up: the week fails at once and notes 0.
TEST_F(CommandFamilyTest, SimCommandsReadTheirArgumentsAndTheTurn) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("torvex-sim-commands-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "script/sim");
  // Twelve weeks leave room for the week 10 that the condition at the end of the test needs.
  ASSERT_TRUE(WriteWholeFile((root / "script/sim/cmd.txt").string(),
                             "[calendar]\nweeks = 12\n[stat study]\n[command rest]\n"));
  SetScriptExeDirectoryForTesting(root.string());
  std::string errors;
  // Gives the engine a script that contains the label late, the target of the sim_if lines.
  ASSERT_TRUE(m_engine.Execute("*late\n", errors)) << errors;
  ASSERT_TRUE(Do("sim_load sim/cmd")) << m_result;
  ASSERT_TRUE(Do("sim_begin")) << m_result;
  // A value other than 0, so that the 0 read back later proves that the failed week wrote its
  // result and did not leave the variable alone.
  m_engine.variables.Set("res", 7);

  // Hides the outer Case inside this test. The rows go straight to Do, and the service calls are
  // not compared.
  struct Case {
    const char* line;
    const char* result;
    bool ok;
  } cases[] = {
      {"Sim_Week res", "sim_week: 予定表を出せませんでした（ボタンの絵が読めるか確かめてください）", false},
      {"sim_set x", "sim_set: 名前と値を書いてください", false},
      {"sim_set study abc", "sim_set: study", true},
      {"sim_message", "sim_message: (なし)", true},
      {"sim_if \"week >= 10\" *late", "sim_if: 偽", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Do(c.line), c.ok) << c.line;
    EXPECT_EQ(m_result, std::string("[Line 1] ") + c.result) << c.line;
  }
  // Even a failed week writes its outcome. The unreadable value abc was stored as 0, although
  // sim_set answered ok.
  EXPECT_EQ(m_engine.variables.at("res"), 0);
  EXPECT_EQ(m_engine.variables.at("sim_lastcmd"), 0);
  EXPECT_EQ(m_engine.variables.at("sim_st_study"), 0);
  EXPECT_FALSE(m_engine.jumpPending);
  // The condition reads the turn from the scenario variable sim_week, so changing that variable is
  // enough to make "week >= 10" true without playing ten weeks.
  m_engine.variables.Set("sim_week", 10);
  EXPECT_TRUE(Do("sim_if \"week >= 10\" *late")) << m_result;
  // sim_if does not move the script itself. It leaves the jump pending, with the label stored
  // without its star.
  EXPECT_TRUE(m_engine.jumpPending);
  EXPECT_EQ(m_engine.jumpLabel, "late");

  SetScriptExeDirectoryForTesting("");
  fs::remove_all(root);
}

}  // namespace
}  // namespace torvex
