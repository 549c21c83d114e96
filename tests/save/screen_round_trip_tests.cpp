// A scene on the API host's layers written into a slot file, read back and
// restored through the visual-state host over those layers: the layer state,
// the render core's frame list and the composed pixels equal the originals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <tuple>

#include "api/api_host_test_util.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/auto_skip.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/stand_motion.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/render/draw_canvas.h"
#include "runtime/plugins/genre_call_wrappers.h"
#include "runtime/plugins/genre_save_chunks.h"
#include "runtime/render/render_core.h"
#include "runtime/save/host/character_layer_image.h"
#include "runtime/save/host/screen_visual_host.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/slots/last_write_result.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/slots/slot_operations.h"
#include "runtime/save/visual/filter_cutin_restore.h"
#include "runtime/save/visual/recorded_commands.h"
#include "runtime/save/visual/save_blob_writer.h"
#include "runtime/save/visual/visual_restore.h"
#include "runtime/save/visual_state_services.h"
#include "runtime/screens/gallery_services.h"
#include "runtime/screens/screen_definitions.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/save_hooks.h"
#include "runtime/text/backlog.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_services.h"
#include "runtime/text/nvl_page.h"
#include "runtime/scenario/chara_motion.h"
#include "runtime/scenario/service_calls.h"

namespace torvex::testing {
namespace {

// Everything of the screen that a player sees, without texture ids.
struct Layers {
  std::vector<std::tuple<bool, std::string, int, int, float>> backgrounds;
  std::vector<std::tuple<bool, std::string, int, int, int, float, int, int>> characters;
  std::vector<std::tuple<bool, std::string, int, int, float, int, int>> sprites;
  std::tuple<bool, std::string, double, float, float, float> cg;
  std::vector<std::tuple<bool, std::string, float>> cgOverlays;
  bool operator==(const Layers&) const = default;
};

Layers Capture() {
  const HostScreen& s = GetHostScreen();
  Layers out;
  for (const ImageLayer& l : s.layers) out.backgrounds.emplace_back(l.shown, l.name, l.x, l.y, l.opacity);
  for (const CharacterSlot& c : s.characters) {
    out.characters.emplace_back(c.shown, c.spec, c.positionKind, c.x, c.y, c.alpha, c.width, c.height);
  }
  for (const SpriteSlot& sp : s.sprites) {
    out.sprites.emplace_back(sp.shown, sp.name, sp.x, sp.y, sp.alpha, sp.width, sp.height);
  }
  out.cg = {s.eventCg.shown, s.eventCg.baseName, s.eventCg.zoom, s.eventCg.alpha, s.eventCg.viewX, s.eventCg.viewY};
  for (const EventCgOverlay& o : s.eventCg.overlays) out.cgOverlays.emplace_back(o.shown, o.path, o.alpha);
  return out;
}

// The screen emptied the way a fresh start or the title leaves it.
void ClearScreen() {
  ResetHostScreen();
  SetMessageText("");
  ClearSpeakerName();
  SetMessageWindowVisible(false);
  GetAutoSkipState() = AutoSkipState{};
  GetFilterState() = FilterSlotState{};
  GetCutInState() = CutInState{};
  PruneCutInImageCache(GetCutinDrawState());
}

class ScreenRoundTrip : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ResetSaveLocationForTests();
    SetProgramFolderForTests(m_dir);
    SetVisualStateHost(&GetScreenVisualStateHost());
  }
  void TearDown() override {
    SetVisualStateHost(nullptr);
    ClearScreen();
    ResetSaveLocationForTests();
    HostTest::TearDown();
  }
  // Starts a one-command scenario through System.loadScenario; its command
  // saves `slot` in the new game. The slot's record, read back.
  void StartScenarioSavingSlot(const std::string& name, int slot, SaveBlob* blob) {
    Write("script/scenario/" + name + ".txt", "move 0 0 0 0\n");
    bool saved = false;
    SetServiceCallHookForTesting([&](const std::string&) -> std::optional<std::string> {
      if (!saved) saved = SaveSlot::SaveState(slot, "scenario/" + name + ".txt", "", {}, 0);
      return std::nullopt;
    });
    const bool ran = Call("System", "loadScenario", {Arg("scenario/" + name)});
    SetServiceCallHookForTesting(nullptr);
    ASSERT_TRUE(ran) << m_result;
    ASSERT_TRUE(saved);
    ASSERT_TRUE(LoadSaveSlotBlob(slot, blob));
  }
};

TEST_F(ScreenRoundTrip, SceneComesBackFromASlotFile) {
  for (const char* name : {"room", "sky", "guide", "traveller", "logo", "cg"}) WritePng(std::string(name) + ".png", 8, 4);
  ASSERT_TRUE(SetScenarioBackground("room"));
  ASSERT_TRUE(ShowBgLayer(3, "sky", 10, 20));
  GetHostScreen().layers[3].opacity = 0.5f;
  ASSERT_TRUE(ShowCharacter(0, "guide", "middleleft", 0));
  ASSERT_TRUE(ShowCharacter(1, "traveller", "100,50", 0));
  GetHostScreen().characters[1].alpha = 0.75f;
  ASSERT_TRUE(ShowSprite(2, "logo", 40, 30));
  ASSERT_TRUE(ShowEventCg("cg", 0));
  ASSERT_TRUE(MoveEventCg(30, -12, 150, 0));
  ASSERT_TRUE(SetEventCgLayer("cg", "logo", 2, 51, 0));
  SetMessageWindowVisible(true);
  SetSpeakerName("案内人");
  SetMessageText("ようこそ。");
  CompleteMessageText();
  GetAutoSkipState().autoMode = true;
  GetAutoSkipState().autoDelayMs = 1800;
  GetFilterState().slots[0].enabled = 1;
  GetFilterState().slots[0].to[10] = 1.0f;
  CutInSlot& cutin = GetCutInState().slots[2];
  cutin.active = true;
  cutin.image = "logo";
  cutin.pos_w = 320;
  RebuildSystemUiSprites();  // the composition loads the cut-in's picture

  const Layers before = Capture();
  const std::size_t textures = m_sink.live.size();
  const FilterState filter = GetFilterState().slots[0];
  ASSERT_TRUE(SaveSlot::SaveState(4, "scenario/opening.txt", "top", {{"x", 1}}, 3));

  ClearScreen();
  ASSERT_NE(Capture(), before);
  ASSERT_TRUE(m_sink.live.empty());

  SaveBlob blob;
  ASSERT_TRUE(LoadSaveSlotBlob(4, &blob));
  ASSERT_TRUE(VisualState::Deserialize(blob.visualBlob));
  EXPECT_EQ(Capture(), before);
  EXPECT_EQ(m_sink.live.size(), textures) << "one texture per shown picture, none left over";
  EXPECT_EQ(GetMessageWindowState().visible, 1);
  EXPECT_EQ(GetDisplayedMessageText(), "ようこそ。");
  EXPECT_EQ(GetSpeakerName(), "案内人");
  EXPECT_TRUE(GetAutoSkipState().autoMode);
  EXPECT_EQ(GetAutoSkipState().autoDelayMs, 1800);
  EXPECT_EQ(GetFilterState().slots[0].enabled, 1);
  EXPECT_EQ(GetFilterState().slots[0].from, filter.to);
  EXPECT_TRUE(GetCutInState().slots[2].active);
  EXPECT_EQ(GetCutInState().slots[2].image, "logo");
  EXPECT_EQ(GetCutInState().slots[2].pos_w, 320);

  // A second load over the restored screen changes nothing and leaks nothing.
  ASSERT_TRUE(VisualState::Deserialize(blob.visualBlob));
  EXPECT_EQ(Capture(), before);
  EXPECT_EQ(m_sink.live.size(), textures);
}

// A scrolling background comes back scrolling at its saved speeds, from its
// saved place, with the same picture.
TEST_F(ScreenRoundTrip, ScrollingBackgroundScrollsAgainAfterALoad) {
  WritePng("sky.png", 8, 4);
  ASSERT_TRUE(StartBgScroll(5, "sky", 10, 20, 2.0, -1.0));
  ASSERT_TRUE(SaveSlot::SaveState(4, "scenario/opening.txt", "top", {}, 0));
  ClearScreen();
  ASSERT_FALSE(GetHostScreen().layers[5].scrolling);

  SaveBlob blob;
  ASSERT_TRUE(LoadSaveSlotBlob(4, &blob));
  ASSERT_TRUE(VisualState::Deserialize(blob.visualBlob));
  const ImageLayer& l = GetHostScreen().layers[5];
  EXPECT_TRUE(l.shown);
  EXPECT_EQ(l.name, "sky");
  EXPECT_EQ(std::make_pair(l.x, l.y), std::make_pair(10, 20));
  EXPECT_TRUE(l.scrolling);
  EXPECT_FLOAT_EQ(l.scrollVelocityX, 2.0f);
  EXPECT_FLOAT_EQ(l.scrollVelocityY, -1.0f);
}

// The language overlay set by Storages.setOverlay goes into the save, so a
// load in the same language does not read the line again.
TEST_F(ScreenRoundTrip, SaveRecordsTheLanguageOverlayInForce) {
  ASSERT_TRUE(Call("Storages", "setOverlay", {Arg("lang/en")})) << m_result;
  ASSERT_TRUE(SaveSlot::SaveState(4, "scenario/opening.txt", "top", {}, 0));
  ASSERT_TRUE(Call("Storages", "setOverlay", {Arg("")})) << m_result;
  SaveBlob blob;
  ASSERT_TRUE(LoadSaveSlotBlob(4, &blob));
  ASSERT_TRUE(VisualState::Deserialize(blob.visualBlob));
  EXPECT_TRUE(GetResumeTextRecord().language_present);
  EXPECT_EQ(GetResumeTextRecord().overlay_folder, "lang/en");
}

// A character moved with chara_move keeps its offset through a save and a
// load (the target of a move still running, the move itself ended); hiding
// the layer, at once or by a fade-out, puts its motion back to rest.
TEST_F(ScreenRoundTrip, CharacterMoveSurvivesALoadAndHideResetsIt) {
  WritePng("traveller.png");
  ASSERT_TRUE(ShowCharacter(1, "traveller", "center", 0));
  CharaMotion::MoveTo(1, -80, 12, 300, -1, 1000.0);
  const std::vector<std::uint8_t> blob = VisualState::Serialize();

  ClearScreen();
  ResetAllCharacterTransforms(GetStandMotions());
  ASSERT_TRUE(VisualState::Deserialize(blob));
  ASSERT_TRUE(GetHostScreen().characters[1].shown);
  const StandSample moved = SampleStandMotion(1, 0.0);
  EXPECT_FLOAT_EQ(moved.x, -80.0f);
  EXPECT_FLOAT_EQ(moved.y, 12.0f);
  EXPECT_FALSE(GetStandMotion(1).tweens[0].active);

  ASSERT_TRUE(HideCharacterLayer(1, 0));
  EXPECT_FLOAT_EQ(SampleStandMotion(1, 0.0).x, 0.0f);

  ASSERT_TRUE(ShowCharacter(1, "traveller", "center", 0));
  CharaMotion::MoveTo(1, 40, 0, 0, -1, 0.0);
  ASSERT_TRUE(HideCharacterLayer(1, 6));
  TickAnimations(50);
  EXPECT_FLOAT_EQ(SampleStandMotion(1, 0.0).x, 40.0f) << "still fading out";
  TickAnimations(60);
  EXPECT_FALSE(GetHostScreen().characters[1].shown);
  EXPECT_FLOAT_EQ(SampleStandMotion(1, 0.0).x, 0.0f);
  EXPECT_FALSE(CharacterTransformsDiffer(GetStandMotions()));
}

TEST_F(ScreenRoundTrip, LoadEmptiesWhatTheSaveDidNotShow) {
  ClearScreen();
  const std::vector<std::uint8_t> empty = VisualState::Serialize();
  WritePng("guide.png");
  WritePng("logo.png");
  ASSERT_TRUE(ShowCharacter(4, "guide", "center", 0));
  ASSERT_TRUE(ShowSprite(7, "logo", 0, 0));
  ASSERT_TRUE(ShowBgLayer(9, "logo", 0, 0));
  ASSERT_TRUE(VisualState::Deserialize(empty));
  EXPECT_FALSE(GetHostScreen().characters[4].shown);
  EXPECT_FALSE(GetHostScreen().sprites[7].shown);
  EXPECT_FALSE(GetHostScreen().layers[9].shown);
  EXPECT_TRUE(m_sink.live.empty());
}

// A load leaves the blob as the pending visual state; starting the scenario
// puts the screen back before the first command runs (seen from that
// command's service call: the scenario's end returns to the title, which
// clears the screen again).
TEST_F(ScreenRoundTrip, ScenarioStartAppliesThePendingVisualState) {
  WritePng("room.png");
  ASSERT_TRUE(SetScenarioBackground("room"));
  GetScenarioRunState().pendingVisualState = VisualState::Serialize();
  ResetHostScreen();
  Write("script/scenario/empty.txt", "move 0 0 0 0\n");
  std::vector<std::string> first_command_saw;
  SetServiceCallHookForTesting([&](const std::string&) -> std::optional<std::string> {
    if (first_command_saw.empty()) first_command_saw.push_back(GetHostScreen().layers[0].name);
    return std::nullopt;
  });
  const bool ran = Call("System", "loadScenario", {Arg("scenario/empty")});
  SetServiceCallHookForTesting(nullptr);
  ASSERT_TRUE(ran) << m_result;
  EXPECT_TRUE(GetScenarioRunState().pendingVisualState.empty());
  EXPECT_EQ(first_command_saw, std::vector<std::string>{"room"});
}

// はじめから after a run that made models, particles, vector shapes and
// canvas drawings: a save made in the new game holds none of their records,
// so its load replays nothing of the previous run.
TEST_F(ScreenRoundTrip, NewGameSaveHoldsNoRecordOfThePreviousRun) {
  ModelInstanceRecord model;
  model.create = RecordedCommand{"anime_create", {"1", "model/old.json"}};
  GetAnimeMotionState().live.instances.push_back(model);
  GetAnimeMotionState().live.particle_start = RecordedCommand{"particle_start", {"snow"}};
  GetFxRecordState().live.items.push_back(FxRecordedItem{"star", {RecordedCommand{"fx_star", {"star"}}}});
  GetDrawCanvas().AddShape(1, 0, 0, 10, 10, 1, 255, 0, 0, 255);
  ASSERT_TRUE(VisualState::Serialize().size() > 0);
  auto holds = [](const std::vector<std::uint8_t>& blob, const char* tag) {
    return std::search(blob.begin(), blob.end(), tag, tag + 4) != blob.end();
  };
  ASSERT_TRUE(holds(VisualState::Serialize(), "AMS1")) << "the fixture must put a model record into saves";

  SaveBlob blob;
  ASSERT_NO_FATAL_FAILURE(StartScenarioSavingSlot("new", 4, &blob));
  EXPECT_FALSE(holds(blob.visualBlob, "AMS1"));
  EXPECT_FALSE(holds(blob.visualBlob, "FXS1"));
  EXPECT_TRUE(GetAnimeMotionState().live.instances.empty());
  EXPECT_TRUE(GetFxRecordState().live.items.empty());
  EXPECT_TRUE(GetDrawCanvas().shapes.empty());
}

// A load while the genre plug-in is missing holds the save's genre chunk;
// a scenario started through System.loadScenario forgets it, so a later
// binding of the plug-in has nothing to hand over and the new game's saves
// do not carry it.
TEST_F(ScreenRoundTrip, NewScenarioForgetsTheGenreChunksOfAnEarlierLoad) {
  std::vector<std::uint8_t> loaded = VisualState::Serialize();
  AppendChunk(loaded, "CRD1", {'d', 'e', 'c', 'k'});
  ASSERT_TRUE(VisualState::Deserialize(loaded));
  std::vector<std::uint8_t> held;
  ASSERT_TRUE(GetPendingGenreChunk(kCardsChunkTag, &held)) << "the fixture must leave a chunk held";

  SaveBlob blob;
  ASSERT_NO_FATAL_FAILURE(StartScenarioSavingSlot("fresh", 5, &blob));
  EXPECT_FALSE(GetPendingGenreChunk(kCardsChunkTag, &held));
  // The new game's save, read back as a load reads it, holds no chunk either.
  ASSERT_TRUE(VisualState::Deserialize(blob.visualBlob));
  EXPECT_FALSE(GetPendingGenreChunk(kCardsChunkTag, &held));
}

// The NVL page is saved without the paragraph of the line still on screen
// (its line runs again after the load) and comes back fully typed, also
// through the scenario start that applies the pending state.
TEST_F(ScreenRoundTrip, NvlPageComesBackWithoutTheCurrentLine) {
  ClearScreen();
  NvlSetEnabled(true);
  SetMessageText("first");
  NvlPageState::ClearFlag();
  SetMessageText("second");
  const std::vector<std::uint8_t> saved = VisualState::Serialize();
  NvlSetEnabled(false);
  ASSERT_TRUE(VisualState::Deserialize(saved));
  const NvlPageState& page = GetNvlPageState();
  EXPECT_TRUE(IsNvlMode());
  ASSERT_EQ(page.paragraphs.size(), 1u);
  EXPECT_EQ(page.paragraphs[0].text, "first");
  EXPECT_EQ(page.typingIndex, -1);

  NvlSetEnabled(false);
  GetScenarioRunState().pendingVisualState = saved;
  Write("script/scenario/again.txt", "nvl_clear\n");
  std::vector<std::string> seen;
  SetServiceCallHookForTesting([&](const std::string& call) -> std::optional<std::string> {
    if (call != "NvlNewPage()") return std::nullopt;
    std::string texts = IsNvlMode() ? "on:" : "off:";
    for (const NvlParagraph& p : page.paragraphs) texts += p.text + "|";
    seen.push_back(texts);
    return "";
  });
  ASSERT_TRUE(Call("System", "loadScenario", {Arg("scenario/again")})) << m_result;
  SetServiceCallHookForTesting(nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.front(), "on:first|") << "the restored page outlives the scenario start";
}

TEST_F(ScreenRoundTrip, ScriptCallsOfTheWriteResult) {
  GetLastSlotWriteResult() = LastWriteResult{};
  ASSERT_TRUE(Call("SaveSlot", "lastWriteResult"));
  EXPECT_EQ(m_result, "-1");
  ASSERT_TRUE(Call("SaveSlot", "setFailText", {Arg("保存できません"), Arg(" write ")}));
  EXPECT_EQ(m_result, "[Line 1] SaveSlot.setFailText ok");
  EXPECT_EQ(GetLastSlotWriteResult().writeFailText, "保存できません");
  EXPECT_FALSE(Call("SaveSlot", "setFailText", {Arg("x"), Arg("cloud")}));
  EXPECT_EQ(m_result, "[Line 1] SaveSlot.setFailText: unknown kind cloud");
  EXPECT_FALSE(Call("SaveSlot", "setFailText"));
  ASSERT_TRUE(SaveSlot::SaveState(0, "scenario/a.txt", "top", {}, 0));
  ASSERT_TRUE(Call("SaveSlot", "lastWriteResult"));
  EXPECT_EQ(m_result, "1");
  GetLastSlotWriteResult() = LastWriteResult{};
}

TEST_F(ScreenRoundTrip, CharacterLayerImageForTheBacklog) {
  WritePng("guide.png");
  ASSERT_TRUE(ShowCharacter(2, "guide", "left", 0));
  std::string name = "x", image = "y";
  EXPECT_TRUE(GetCharacterLayerImage(2, &name, &image));
  EXPECT_EQ(name, "guide");
  EXPECT_EQ(image, "guide");
  EXPECT_FALSE(GetCharacterLayerImage(3, &name, &image));
  EXPECT_TRUE(name.empty() && image.empty());
  name = "x";
  EXPECT_FALSE(GetCharacterLayerImage(10, &name, &image));
  EXPECT_TRUE(name.empty());
}

TEST_F(ScreenRoundTrip, CutInUpkeepRunsAfterALoadAndOnChanges) {
  CutinDrawState draw;
  draw.cache[0] = {"gone", 41, 8, 8};
  std::uint32_t seen = GetCutInState().changes;
  int composed = 0;
  const auto compose = [&composed] { ++composed; };
  EXPECT_FALSE(RunCutInUpkeep(draw, &seen, compose)) << "nothing changed";
  draw.restored = 1;
  EXPECT_TRUE(RunCutInUpkeep(draw, &seen, compose));
  EXPECT_EQ(draw.cache[0].texture, 0) << "the slot no longer shows the cached image";
  EXPECT_EQ(draw.restored, 0);
  ++GetCutInState().changes;
  EXPECT_TRUE(RunCutInUpkeep(draw, &seen, compose));
  EXPECT_FALSE(RunCutInUpkeep(draw, &seen, compose));
  EXPECT_EQ(composed, 2);
}

// The sample game's scene drawn by the render core offscreen (lavapipe),
// saved, cleared and restored: the frame list and the pixels come back.
class SampleSceneRoundTrip : public ApiTest {
 protected:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 90;
  void SetUp() override {
    ApiTest::SetUp();
    RenderCore& core = GetRenderCore();
    if (!core.InitializeOffscreen(kWidth, kHeight)) GTEST_SKIP() << "no Vulkan device";
    core.SetSystemUiFadeInMs(0);
    core.SetSystemUiFadeOutMs(0);
    SetImageTextureSink(&core);
    std::error_code ec;
    std::filesystem::copy(TORVEX_SAMPLE_GAME_DIR, m_dir,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing,
                          ec);
    ASSERT_FALSE(ec) << ec.message();
    StorageResolver::SetExeDirectoryForTesting(m_dir);
    StorageResolver::Instance().Reset();
    GetHostScreen().surroundings.hasMainWindow = [] { return true; };
    GetHostScreen().surroundings.UseClock([] { return 5000.0; });
    SetVisualStateHost(&GetScreenVisualStateHost());
    std::string result;
    ASSERT_TRUE(m_engine->ExecFile("system/Config", result)) << result;
  }
  void TearDown() override {
    SetVisualStateHost(nullptr);
    ShutdownApiHost();
    GetHostScreen().surroundings.UseClock(nullptr);
    GetHostScreen().surroundings.hasMainWindow = nullptr;
    SetImageTextureSink(nullptr);
    GetRenderCore().Finalize();
    StorageResolver::SetExeDirectoryForTesting("");
    StorageResolver::Instance().Reset();
    ApiTest::TearDown();
  }
  void Draw(std::vector<std::uint8_t>* pixels, std::vector<ScalerSprite>* list) {
    RenderCore& core = GetRenderCore();
    core.StepSystemUiForTest();
    core.DrawFrame();
    int w = 0, h = 0;
    ASSERT_TRUE(core.CaptureFrameBgra32(&w, &h, pixels));
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    *list = core.LastFrameListForTest();
  }

  // Saves in the save folder under the test folder, keeping the backlog;
  // loads without their black fade. EndSaves puts it all back.
  void BeginSaves() {
    ResetSaveLocationForTests();
    SetProgramFolderForTests(m_dir);
    m_hooks = GetSaveServiceHooks();
    SaveServiceHooks with_backlog = m_hooks;
    with_backlog.backlogBlob = [] { return Backlog::SerializeToBlob(); };
    SetSaveServiceHooks(with_backlog);
    ScenarioRunState& run = GetScenarioRunState();
    run.loadFadeOutMs = 0;
    run.loadFadeHoldMs = 0;
  }
  void EndSaves() {
    ScenarioRunState& run = GetScenarioRunState();
    run.pendingReloadScript.clear();
    run.pendingVisualState.clear();
    run.pendingReload.store(0);
    run.loadFadeOutMs = 500;
    run.loadFadeHoldMs = 500;
    ClearQuitRequest();
    Backlog::Clear();
    SetSaveServiceHooks(m_hooks);
    ResetSaveLocationForTests();
  }

  // The sample's room with its two characters, as the story shows them.
  void ShowRoom() {
    std::string result;
    ASSERT_TRUE(m_engine->ExecuteScript("Title.hide();\n"
                                        "Background.set(\"image/room\");\n"
                                        "Chara.show(0, \"image/guide\", \"middleleft\", 0);\n"
                                        "Chara.show(1, \"image/traveller\", \"middleright\", 0);\n",
                                        result))
        << result;
  }

  // The sample scene with `text` shown, the scenario at the opening's sixth
  // command with two visits counted.
  void ShowMidStory(const std::string& text) {
    ShowRoom();
    SetSpeakerName("案内役");
    SetMessageText(text);
    CompleteMessageText();
    m_scenario->scriptPath = "scenario/opening.txt";
    m_scenario->currentLabel = "start";
    m_scenario->currentIndex = 6;
    m_scenario->variables.Set("visits", 2);
  }

  // As after quitting and starting again: nothing of the scene is left.
  void ForgetScene() {
    ResetHostScreen();
    SetMessageText("");
    SetSpeakerName("");
    Backlog::Clear();
    m_scenario->variables.clear();
    RebuildSystemUiSprites();
  }

  SaveServiceHooks m_hooks;
};

// Pixels whose colour moved by more than 2 in a channel (-1: sizes differ).
int DifferentPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return -1;
  int bad = 0;
  for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(a[i + c] - b[i + c]) > 2) {
        ++bad;
        break;
      }
    }
  }
  return bad;
}

using Quad = std::tuple<bool, int, int, int, int, float>;
std::vector<Quad> Geometry(const std::vector<ScalerSprite>& list) {
  std::vector<Quad> out;
  for (const ScalerSprite& s : list) out.emplace_back(s.texture != nullptr, s.x, s.y, s.width, s.height, s.opacity);
  return out;
}

TEST_F(SampleSceneRoundTrip, RestoredSceneComposesTheSameFrame) {
  ShowRoom();
  ASSERT_TRUE(GetHostScreen().characters[1].shown);
  std::vector<std::uint8_t> original, cleared, restored;
  std::vector<ScalerSprite> original_list, cleared_list, restored_list;
  Draw(&original, &original_list);
  const std::vector<std::uint8_t> blob = VisualState::Serialize();

  ResetHostScreen();
  RebuildSystemUiSprites();
  Draw(&cleared, &cleared_list);
  ASSERT_NE(Geometry(cleared_list), Geometry(original_list)) << "the clear must show";

  ASSERT_TRUE(VisualState::Deserialize(blob));
  Draw(&restored, &restored_list);
  EXPECT_EQ(Geometry(restored_list), Geometry(original_list));
  ASSERT_EQ(restored.size(), original.size());
  EXPECT_EQ(DifferentPixels(original, restored), 0) << "pixels that differ after the restore";
}

// The sample scene mid-story saved to slot 3 with its picture, the game
// started afresh, and slot 3 loaded: the same frame, message text and backlog
// come back.
TEST_F(SampleSceneRoundTrip, SlotThreeBringsBackTheSceneTheTextAndTheBacklog) {
  BeginSaves();
  SaveServiceHooks with_capture = GetSaveServiceHooks();
  with_capture.readFrame = [](std::uint32_t rows, const std::function<void(const ShownFramePixels&)>& use) {
    return GetRenderCore().ReadShownFrame(use, rows);
  };
  SetSaveServiceHooks(with_capture);
  ScenarioRunState& run = GetScenarioRunState();

  std::string result;
  ShowMidStory("ようこそ、Torvex のサンプルへ。");
  Backlog::Clear();
  Backlog::Push("案内役", "ようこそ、Torvex のサンプルへ。", "scenario/opening.txt", "start", {}, 1);
  Backlog::Push("", "二度数えました。", "scenario/opening.txt", "start", {}, 6);
  std::vector<std::uint8_t> original, restored;
  std::vector<ScalerSprite> original_list, restored_list;
  Draw(&original, &original_list);
  const std::vector<std::uint8_t> backlog = Backlog::SerializeToBlob();
  ASSERT_TRUE(m_engine->ExecuteScript("SaveSlot.saveState(3);\nSaveSlot.saveThumbnail(3);\n", result)) << result;
  SaveBlob saved;
  ASSERT_TRUE(LoadSaveSlotState(3, &saved));
  EXPECT_EQ(saved.thumbWidth, 320u);
  EXPECT_EQ(saved.thumbHeight, 180u);

  ForgetScene();

  // The load reserves the saved scenario and hands over its screen and
  // backlog; the scenario loader lays the screen out before it runs.
  m_scenario->scriptPath = "scenario/chapter1.txt";
  ASSERT_TRUE(m_engine->ExecuteScript("SaveSlot.loadState(3);\n", result)) << result;
  EXPECT_EQ(run.pendingReloadScript, "scenario/opening.txt");
  EXPECT_EQ(Backlog::SerializeToBlob(), backlog);
  EXPECT_EQ(GetBacklogText(1), "二度数えました。");
  ASSERT_TRUE(VisualState::Deserialize(run.pendingVisualState));
  EXPECT_EQ(GetDisplayedMessageText(), "ようこそ、Torvex のサンプルへ。");
  EXPECT_EQ(GetSpeakerName(), "案内役");
  Draw(&restored, &restored_list);
  EXPECT_EQ(Geometry(restored_list), Geometry(original_list));
  EXPECT_EQ(DifferentPixels(original, restored), 0) << "pixels that differ after the load";
  EndSaves();
}

// Quick save in mid-story from the message window, a fresh start, quick
// load: the same frame, message text, backlog and position come back.
TEST_F(SampleSceneRoundTrip, QuickSaveAndQuickLoadBringBackTheScene) {
  BeginSaves();
  SetConfirmDialogHookForTests([](const std::string&, const std::string&, int) { return true; });
  ScenarioRunState& run = GetScenarioRunState();

  ShowMidStory("二度数えました。");
  Backlog::Clear();
  Backlog::Push("案内役", "二度数えました。", "scenario/opening.txt", "start", {}, 6);
  std::vector<std::uint8_t> original, restored;
  std::vector<ScalerSprite> original_list, restored_list;
  Draw(&original, &original_list);
  const std::vector<std::uint8_t> backlog = Backlog::SerializeToBlob();
  m_engine->OnMessageWindowAction("qsave");
  ASSERT_TRUE(QuickSaveExists());

  ForgetScene();

  // Asked from a wait of the story's run, which the load stops.
  run.scenarioRunDepth = 1;
  m_engine->OnMessageWindowAction("qload");
  run.scenarioRunDepth = 0;
  EXPECT_EQ(run.pendingReloadScript, "scenario/opening.txt");
  EXPECT_TRUE(m_scenario->resumePending);
  EXPECT_EQ(m_scenario->resumeLabel, "start");
  EXPECT_EQ(m_scenario->resumeIndex, 6u);
  EXPECT_EQ(m_scenario->resumeVariables["visits"], 2);
  EXPECT_EQ(Backlog::SerializeToBlob(), backlog);
  ASSERT_TRUE(VisualState::Deserialize(run.pendingVisualState));
  EXPECT_EQ(GetDisplayedMessageText(), "二度数えました。");
  EXPECT_EQ(GetSpeakerName(), "案内役");
  Draw(&restored, &restored_list);
  EXPECT_EQ(Geometry(restored_list), Geometry(original_list));
  EXPECT_EQ(DifferentPixels(original, restored), 0) << "pixels that differ after the quick load";
  EXPECT_TRUE(QuickSaveExists()) << "a quick save stays for the next quick load";

  m_scenario->resumePending = false;
  SetConfirmDialogHookForTests(nullptr);
  EndSaves();
}

// The suspend file of the sample scene: resumed once with its variables and
// backlog, and gone afterwards. (The scenario's end returns to the title, so
// the frame is compared in the slot test above.)
TEST_F(SampleSceneRoundTrip, SuspendFileResumesTheSceneOnce) {
  BeginSaves();
  Write("script/scenario/pause.txt", "setvar resumed 1");

  std::string result;
  ASSERT_TRUE(m_engine->ExecFile("system/scene", result)) << result;
  Backlog::Clear();
  Backlog::Push("案内役", "ようこそ。", "scenario/pause.txt", "", {}, 0);
  const std::vector<std::uint8_t> backlog = Backlog::SerializeToBlob();
  ASSERT_TRUE(SaveSuspend("scenario/pause.txt", "", {{"visits", 2}}, 0));

  ResetHostScreen();
  Backlog::Clear();
  RebuildSystemUiSprites();
  ASSERT_TRUE(Call("Suspend", "load")) << m_result;
  EXPECT_EQ(m_scenario->variables.at("visits"), 2);
  EXPECT_EQ(m_scenario->variables.at("resumed"), 1);
  EXPECT_EQ(Backlog::SerializeToBlob(), backlog);
  EXPECT_FALSE(SuspendExists());
  ClearQuitRequest();
  EXPECT_FALSE(Call("Suspend", "load"));
  EXPECT_EQ(m_result, "[Line 1] Suspend.load: no data");
  EndSaves();
}

// Save files cut short or with one bit flipped in their middle: the sample's
// load menu shows the slots as damaged, without a picture, beside an empty
// one; neither they, the quick save nor the resume point load, and every
// file stays byte for byte as it was, the resume point kept aside under a
// name of its own so that the next start does not try it again.
TEST_F(SampleSceneRoundTrip, DamagedSaveFilesAreShownAsDamagedNeverLoadedAndKept) {
  BeginSaves();
  ScenarioRunState& run = GetScenarioRunState();
  std::string result;
  ShowMidStory("二度数えました。");
  ASSERT_TRUE(m_engine->ExecuteScript("SaveSlot.saveState(1);\nSaveSlot.saveThumbnail(1);\nSaveSlot.saveState(10);\n",
                                      result))
      << result;
  ASSERT_TRUE(SaveQuickSave("scenario/opening.txt", "start", {{"visits", 2}}, 6));
  ASSERT_TRUE(SaveQuickResumeState("scenario/opening.txt", "start", {{"visits", 2}}, 6));
  const std::vector<std::string> paths = {GetSaveSlotPath(1), GetSaveSlotPath(10), GetQuickSavePath(),
                                          GetQuickResumePath()};
  std::vector<std::string> sound(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) ASSERT_TRUE(ReadWholeFileText(paths[i], &sound[i])) << paths[i];

  const struct {
    const char* name;
    std::function<void(std::string*)> damage;
  } kinds[] = {{"cut to 100 bytes", [](std::string* bytes) { bytes->resize(100); }},
               {"a bit flipped in the middle", [](std::string* bytes) { (*bytes)[bytes->size() / 2] ^= 0x10; }}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::vector<std::string> damaged = sound;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      kind.damage(&damaged[i]);
      ASSERT_TRUE(WriteWholeFile(paths[i], damaged[i]));
    }
    ForgetScene();

    ASSERT_TRUE(m_engine->ExecFile("system/LoadMenu", result)) << result;
    const ScreenDef* menu = FindScreen("slots");
    ASSERT_NE(menu, nullptr);
    const auto label = [menu](const std::string& id) -> std::string {
      for (const ScreenLabel& l : menu->labels) {
        if (l.id == id) return l.text;
      }
      return "(none)";
    };
    EXPECT_EQ(label("time1"), "破損");
    EXPECT_EQ(label("time10"), "破損");
    EXPECT_EQ(label("time2"), "（空き）");
    EXPECT_EQ(label("nopicture1"), "画像なし");

    EXPECT_FALSE(Call("SaveSlot", "loadState", {Num("1")}));
    EXPECT_FALSE(Call("SaveSlot", "loadState", {Num("10")}));
    m_engine->OnMessageWindowAction("qload");
    EXPECT_FALSE(Call("QuickResume", "load"));
    EXPECT_EQ(run.pendingReloadScript, "");
    EXPECT_FALSE(m_scenario->resumePending);
    EXPECT_TRUE(m_scenario->variables.empty());
    std::vector<std::string> kept_aside;
    for (const auto& entry : std::filesystem::directory_iterator(GetSaveFolderPath())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("quickresume.dat.bad-load-", 0) == 0) kept_aside.push_back(entry.path().string());
    }
    ASSERT_EQ(kept_aside.size(), 1u);
    EXPECT_FALSE(FileExists(GetQuickResumePath()));
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const std::string& now_at = paths[i] == GetQuickResumePath() ? kept_aside.front() : paths[i];
      std::string now;
      EXPECT_TRUE(ReadWholeFileText(now_at, &now)) << now_at;
      EXPECT_EQ(now, damaged[i]) << now_at;
    }
    std::filesystem::remove(kept_aside.front());
  }
  EndSaves();
}

}  // namespace
}  // namespace torvex::testing
