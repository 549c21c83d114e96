// A recording stand-in for the screen: it keeps a ScreenSnapshot, applies the
// load's operations to it the way the screen would, and lists every call.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/render/cutin_filter_state.h"
#include "runtime/media/sound_settings.h"
#include "runtime/plugins/genre_save_chunks.h"
#include "runtime/save/visual/recorded_commands.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/screens/character_state.h"

namespace torvex::test {

// Keeps what a load did in two forms: the resulting state in `screen` and the order of the
// recorded calls in `calls`. A test fills `screen` and the block members before a save, or reads
// them after a load. Two switches pass the genre blocks and the game variables on to the base
// class, so that the program's own storage is used instead.
class FakeVisualHost final : public VisualStateHost {
 public:
  // Construction installs this object as the process's visual host and destruction leaves none
  // installed, without bringing back an earlier one. Keep one alive at a time, for as long as the
  // code under test needs a host.
  FakeVisualHost() { SetVisualStateHost(this); }
  ~FakeVisualHost() override { SetVisualStateHost(nullptr); }

  ScreenSnapshot screen;
  // One line per recorded call, the method name first and then selected arguments. Methods that
  // only change `screen`, such as SetBgLayerOpacity, add no line, so check those through `screen`.
  std::vector<std::string> calls;
  std::vector<std::uint8_t> context;     // "SCX1"
  std::vector<std::uint8_t> game_state;  // "GST1"
  // Blocks by tag, as WriteGenreBlock hands them out; ReadGenreBlock does not store into it.
  std::map<std::string, std::vector<std::uint8_t>> genre_live;
  std::set<std::string> fx_items;
  /// Genre blocks as the running program treats them (the genre plug-in's
  /// chunks), instead of genre_live and the call list.
  bool genre_defaults = false;
  /// The game variables through the 2D host's store, instead of game_state.
  bool real_game_state = false;
  // Texture ids in the order they were released, kept apart from `calls`.
  std::vector<std::int32_t> released;
  /// The length of `calls` each time the load offered the screen a frame.
  std::vector<std::size_t> frame_offers;

  // Matches the start of a line, so "ShowSprite 1" also finds "ShowSprite 10 ...". End the prefix
  // with a space to pin down a number.
  bool Called(const std::string& prefix) const {
    for (const std::string& c : calls) {
      if (c.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  void CaptureScreen(ScreenSnapshot* out) override { *out = screen; }
  bool ShowBgLayer(int layer, const std::string& image, int x, int y) override {
    calls.push_back("ShowBgLayer " + std::to_string(layer) + " " + image);
    ImageLayerState& l = screen.layers[layer];
    // Starting from a fresh state drops the scroll and opacity of the earlier image, so a caller
    // has to set those after showing the layer.
    l = ImageLayerState{};
    l.in_use = true;
    l.image = image;
    l.x = x;
    l.y = y;
    return true;
  }
  bool BgLayerShows(int layer, const std::string& image) override {
    return screen.layers[layer].in_use && screen.layers[layer].image == image;
  }
  void SetBgLayerPosition(int layer, int x, int y) override {
    calls.push_back("SetBgLayerPosition " + std::to_string(layer));
    screen.layers[layer].x = x;
    screen.layers[layer].y = y;
  }
  void StartBgLayerScroll(int layer, float sx, float sy) override {
    ImageLayerState& l = screen.layers[layer];
    l.scrolling = true;
    l.speed_x = sx;
    l.speed_y = sy;
    l.offset_x = l.offset_y = 0;
  }
  void SetBgLayerOpacity(int layer, float opacity) override { screen.layers[layer].opacity = opacity; }
  void HideBackgroundLayer(int layer) override {
    // Hiding an empty layer leaves no line, so a line here means that an image really was taken
    // away. EmptyCharacterSlot, by contrast, records each call.
    if (screen.layers[layer].in_use) calls.push_back("HideBackgroundLayer " + std::to_string(layer));
    screen.layers[layer] = ImageLayerState{};
  }
  bool ShowCharacter(int slot, const std::string& name, const std::string& position, int frames) override {
    calls.push_back("ShowCharacter " + std::to_string(slot) + " " + name + " " + position + " " +
                    std::to_string(frames));
    // The position is either one of five names or "x,y". "left" gives code 2 and leaves x and y at
    // their defaults; "120,40" gives code 0, x 120 and y 40.
    CharacterSlotState& c = screen.characters[slot];
    c = CharacterSlotState{};
    c.shown = true;
    c.spec = name;
    static const char* const kNames[] = {"center", "left", "right", "middleleft", "middleright"};
    c.position_code = 0;
    for (int i = 0; i < 5; ++i) {
      if (position == kNames[i]) c.position_code = i + 1;
    }
    if (c.position_code == 0) {
      const auto comma = position.find(',');
      // Reached only for a position that is none of the names; std::stoi throws if the text does
      // not begin with a number.
      c.x = std::stoi(position.substr(0, comma));
      c.y = std::stoi(position.substr(comma + 1));
    }
    return true;
  }
  void SetCharacterOpacity(int slot, float opacity) override { screen.characters[slot].opacity = opacity; }
  bool IsCharacterShown(int slot) override { return screen.characters[slot].shown; }
  void EmptyCharacterSlot(int slot) override {
    calls.push_back("EmptyCharacterSlot " + std::to_string(slot));
    screen.characters[slot] = CharacterSlotState{};
  }
  bool ShowSprite(int slot, const std::string& image, int x, int y) override {
    calls.push_back("ShowSprite " + std::to_string(slot) + " " + image);
    // In use, image, x, y, and full opacity until SetSpriteOpacity changes it.
    screen.sprites[slot] = SpriteSlotState{true, image, x, y, 1.0f};
    return true;
  }
  bool IsSpriteInUse(int slot) override { return screen.sprites[slot].in_use; }
  void SetSpriteOpacity(int slot, float opacity) override { screen.sprites[slot].opacity = opacity; }
  void ClearSprite(int slot) override { screen.sprites[slot] = SpriteSlotState{}; }
  bool ShowEventCg(const std::string& base, int duration) override {
    calls.push_back("ShowEventCg " + base + " " + std::to_string(duration));
    // Replaces the whole snapshot, so the view and layers of an earlier picture are gone;
    // SetEventCgView and SetEventCgLayer have to come after this call. The duration shows up only
    // in the call line.
    screen.event_cg = EventCgSnapshot{};
    screen.event_cg.shown = true;
    screen.event_cg.base = base;
    return true;
  }
  void SetEventCgView(float vx, float vy, float zoom, float opacity, float base_opacity) override {
    EventCgSnapshot& cg = screen.event_cg;
    cg.view_x = vx;
    cg.view_y = vy;
    cg.zoom = zoom;
    cg.opacity = opacity;
    cg.base_opacity = base_opacity;
  }
  void ClearEventCg() override { screen.event_cg = EventCgSnapshot{}; }
  void SetEventCgLayer(const std::string&, const std::string& image, int layer, int alpha, int) override {
    calls.push_back("SetEventCgLayer " + std::to_string(layer) + " " + image + " " + std::to_string(alpha));
    // Alpha arrives as 0 to 255 and is stored as a fraction: 128 becomes about 0.502. The call
    // line keeps the whole number.
    screen.event_cg.layers[layer] = EventCgLayerState{true, image, alpha / 255.0f, 0, 1.0f};
  }
  void SetMessageWindowVisible(bool visible) override {
    calls.push_back(std::string("SetMessageWindowVisible ") + (visible ? "1" : "0"));
    screen.message_window_visible = visible;
  }
  void SetBgmLoop(bool loop) override { screen.bgm_loop = loop; }
  std::string CurrentBgmName() override { return screen.bgm_name; }
  void PlayBgm(const std::string& name) override {
    calls.push_back("PlayBgm " + name);
    screen.bgm_name = name;
  }
  void StopBgm() override {
    calls.push_back("StopBgm");
    // An empty name stands for no music, which is what CurrentBgmName then returns.
    screen.bgm_name.clear();
  }
  void SetNameBoxText(const std::string& name) override {
    calls.push_back("SetNameBoxText " + name);
    screen.speaker_name = name;
  }
  void SetMessageText(const std::string& text) override { screen.message_text = text; }
  void CompleteMessageText() override { calls.push_back("CompleteMessageText"); }
  void RequestMessageWindowRepaint() override {}
  void SetAutoSkip(const AutoSkipSettings& settings) override { screen.auto_skip = settings; }
  bool ScenarioBackgroundShows(const std::string& image) override { return BgLayerShows(0, image); }
  // The scenario background is layer 0, so this is recorded as "ShowBgLayer 0 ..." and not under
  // its own name.
  void SetScenarioBackground(const std::string& image) override { ShowBgLayer(0, image, 0, 0); }
  void ClearScenarioBackground() override { screen.layers[0] = ImageLayerState{}; }
  std::vector<std::uint8_t> SerializeLive2DState() override { return {}; }
  void RestoreLive2DState(const std::vector<std::uint8_t>& block) override {
    // Only the size is recorded; the block's bytes are not kept.
    calls.push_back("RestoreLive2DState " + std::to_string(block.size()));
  }
  void LeaveNvlMode() override {
    screen.nvl_mode = false;
    screen.nvl_paragraphs.clear();
  }
  void RestoreNvlPage(const std::vector<std::string>& lines) override {
    // Counts the lines as handed in, while empty ones are skipped below: "a", "" and "b" record 3
    // but leave two paragraphs.
    calls.push_back("RestoreNvlPage " + std::to_string(lines.size()));
    screen.nvl_mode = true;
    screen.nvl_paragraphs.clear();
    for (const std::string& line : lines) {
      if (!line.empty()) screen.nvl_paragraphs.push_back(line);
    }
  }
  std::vector<std::uint8_t> WriteMessageContext() override { return context; }
  bool ReadMessageContext(const std::uint8_t* data, std::size_t size) override {
    // Copies the bytes, so a later WriteMessageContext returns what was read even after the
    // caller's buffer is gone.
    context.assign(data, data + size);
    return true;
  }
  void ResetMessageContext() override {
    calls.push_back("ResetMessageContext");
    context.clear();
  }
  std::vector<std::uint8_t> WriteGameState() override {
    return real_game_state ? VisualStateHost::WriteGameState() : game_state;
  }
  bool ReadGameState(const std::uint8_t* data, std::size_t size) override {
    if (real_game_state) return VisualStateHost::ReadGameState(data, size);
    game_state.assign(data, data + size);
    return true;
  }
  void ClearGameState() override {
    calls.push_back("ClearGameState");
    // The call is recorded in both modes, and the fake's own bytes are emptied too, so nothing
    // stale remains if the switch is turned off later.
    if (real_game_state) VisualStateHost::ClearGameState();
    game_state.clear();
  }
  void ResetMaskState() override {}
  void ResetGame2DForLoad() override {}
  bool WriteGenreBlock(const std::string& tag, std::vector<std::uint8_t>* out) override {
    if (genre_defaults) return VisualStateHost::WriteGenreBlock(tag, out);
    // Emptied before the lookup, so a tag without a block gives false and an empty vector, not the
    // caller's old bytes.
    out->clear();
    const auto it = genre_live.find(tag);
    if (it == genre_live.end()) return false;
    *out = it->second;
    return true;
  }
  void ReadGenreBlock(const std::string& tag, const std::uint8_t* data, std::size_t size) override {
    if (genre_defaults) return VisualStateHost::ReadGenreBlock(tag, data, size);
    // Null data is recorded as "none", which tells a missing block from an empty one; other bytes
    // are recorded as text, so tests should use readable blocks. With genre_defaults set, nothing
    // is recorded.
    calls.push_back("ReadGenreBlock " + tag + " " +
                    (data == nullptr ? std::string("none") : std::string(reinterpret_cast<const char*>(data), size)));
  }
  void ClearEmotes() override {}
  bool IsSavableFxItem(const std::string& name) override { return fx_items.count(name) != 0; }
  void ComposeFrame() override { calls.push_back("ComposeFrame"); }
  void FitMessageWindowToMain() override {}
  void RenderMessageWindowImage() override {}
  void RefreshMessageFace() override {}
  void ReleaseTexture(std::int32_t id) override { released.push_back(id); }
  // An entry of 3 means that the frame was offered after calls[2] and before calls[3], which lets
  // a test check where the load paused.
  void BetweenRestoreSteps() override { frame_offers.push_back(calls.size()); }
};

/// Every process-wide record that a load or save touches, back to its start state.
inline void ResetVisualRecords() {
  // The accessors return references to the shared records, so assigning a default value resets
  // them in place. A record added to the save needs a line here too, or its state leaks into the
  // next test.
  GetSoundSettings() = SoundSettings{};
  GetSpeakerFocus() = SpeakerFocusState{};
  // The motions are an array, so each element is reset by filling.
  GetStandMotions().fill(StandMotion{});
  GetFilterState() = FilterSlotState{};
  GetCutInState() = CutInState{};
  GetCutinDrawState() = CutinDrawState{};
  GetSceneTransitionState() = SceneTransitionState{};
  GetFxRecordState() = FxRecordState{};
  GetAnimeMotionState() = AnimeMotionState{};
  GetThumbnailOverride() = ThumbnailOverride{};
  GetResumeTextRecord() = ResumeTextRecord{};
  ClearPendingGenreChunks();
}

}  // namespace torvex::test
