// The visual-state blob "VSNP": a snapshot of the screen, the sound and the
// text display that every save file carries, and its load. Layout in
// docs/visual_state_format.md. Main thread only.
//
// The blob reads the screen and drives it through `VisualStateHost`: the
// default host answers an empty screen and logs the first call of each
// operation whose owner is not built yet; tests install a recording host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

struct ImageLayerState {
  bool in_use = false;
  int fade_state = 0;  ///< 1 in, 2 out, 3 transition to an incoming image
  std::string image;
  std::int32_t x = 0, y = 0;
  float opacity = 1.0f;
  bool scrolling = false;
  float speed_x = 0, speed_y = 0, offset_x = 0, offset_y = 0;
};

struct CharacterSlotState {
  bool shown = false;
  int fade_state = 0;
  std::string spec;        ///< as given to ShowCharacter
  std::string image_path;  ///< resolved image
  int model_index = -1;    ///< 0 or more: a part-animated model is shown
  std::string model_spec;
  float opacity = 1.0f;
  int position_code = 1;   ///< 1 center .. 5 middleright, else free (x, y)
  std::int32_t x = 0, y = 0;
};

struct SpriteSlotState {
  bool in_use = false;
  std::string image;
  std::int32_t x = 0, y = 0;
  float opacity = 1.0f;
};

struct EventCgLayerState {
  bool in_use = false;
  std::string image;
  float opacity = 1.0f;
  int fade_state = 0;
  float target_opacity = 1.0f;
};

struct EventCgSnapshot {
  bool shown = false;
  std::string base;
  float base_opacity = 1.0f;
  int base_fade_state = 0;
  float base_target_opacity = 1.0f;
  float view_x = 0, view_y = 0, zoom = 1.0f;
  int fade_state = 0;
  float opacity = 1.0f;
  std::array<EventCgLayerState, 4> layers;
};

struct AutoSkipSettings {
  bool auto_mode = false;
  bool skip_mode = false;
  std::int32_t auto_delay = 0;  ///< ms
  std::int32_t skip_delay = 0;
  bool turbo = false;
  std::int32_t speed_level = 1;  ///< 1 = normal
};

/// What the writer reads of the live screen.
struct ScreenSnapshot {
  std::array<ImageLayerState, 20> layers;
  std::array<CharacterSlotState, 10> characters;
  std::array<SpriteSlotState, 8> sprites;
  EventCgSnapshot event_cg;
  bool message_window_visible = false;
  /// A screen the player opened from the window, or the closing fade, hid the
  /// window for a while: the visibility from before that is kept instead.
  bool window_hidden_for_a_while = false;
  bool message_window_visible_before = false;
  std::string bgm_name;
  std::uint32_t bgm_volume = 100;
  bool bgm_loop = true;
  std::string message_text;  ///< UTF-8
  std::string speaker_name;
  AutoSkipSettings auto_skip;
  bool nvl_mode = false;
  std::vector<std::string> nvl_paragraphs;
  bool nvl_last_typing = false;
};

/// The save-thumbnail override; only its image name is saved.
struct ThumbnailOverride {
  std::string image;
  /// (wildcard pattern, image) in the order they were set.
  std::vector<std::pair<std::string, std::string>> rules;
};
ThumbnailOverride& GetThumbnailOverride();

/// The screen operations of a load and the chunk owners of other subsystems.
class VisualStateHost {
 public:
  virtual ~VisualStateHost() = default;
  virtual void CaptureScreen(ScreenSnapshot* out);

  virtual bool ShowBgLayer(int layer, const std::string& image, int x, int y);
  virtual bool BgLayerShows(int layer, const std::string& image);
  virtual void SetBgLayerPosition(int layer, int x, int y);
  virtual void StartBgLayerScroll(int layer, float speed_x, float speed_y);
  virtual void SetBgLayerOpacity(int layer, float opacity);
  virtual void HideBackgroundLayer(int layer);
  virtual bool ShowCharacter(int slot, const std::string& name, const std::string& position, int frames);
  virtual void SetCharacterOpacity(int slot, float opacity);
  virtual bool IsCharacterShown(int slot);
  /// Releases the slot's textures and returns it to its empty state.
  virtual void EmptyCharacterSlot(int slot);
  virtual bool ShowSprite(int slot, const std::string& image, int x, int y);
  virtual bool IsSpriteInUse(int slot);
  virtual void SetSpriteOpacity(int slot, float opacity);
  /// Releases the sprite's texture (when it has one) and empties the slot.
  virtual void ClearSprite(int slot);
  virtual bool ShowEventCg(const std::string& base, int duration);
  virtual void SetEventCgView(float view_x, float view_y, float zoom, float opacity, float base_opacity);
  virtual void ClearEventCg();
  virtual void SetEventCgLayer(const std::string& base, const std::string& image, int layer, int alpha,
                               int duration);
  virtual void SetMessageWindowVisible(bool visible);
  virtual void SetBgmLoop(bool loop);
  virtual std::string CurrentBgmName();
  /// The BGM loop flag that a save keeps beside the name.
  virtual bool BgmLoop();
  virtual void PlayBgm(const std::string& name);
  /// Stops the BGM and forgets its name, so that what is saved or closed
  /// after a silent scene's load names no music.
  virtual void StopBgm();
  virtual void SetNameBoxText(const std::string& name);
  virtual void SetMessageText(const std::string& text);
  virtual void CompleteMessageText();
  virtual void RequestMessageWindowRepaint();
  virtual void SetAutoSkip(const AutoSkipSettings& settings);
  virtual bool ScenarioBackgroundShows(const std::string& image);
  virtual void SetScenarioBackground(const std::string& image);
  /// Releases image layer 0's texture and empties the layer.
  virtual void ClearScenarioBackground();
  virtual std::vector<std::uint8_t> SerializeLive2DState();
  virtual void RestoreLive2DState(const std::vector<std::uint8_t>& block);
  virtual void LeaveNvlMode();
  virtual void RestoreNvlPage(const std::vector<std::string>& lines);
  virtual std::vector<std::uint8_t> WriteMessageContext();
  virtual bool ReadMessageContext(const std::uint8_t* data, std::size_t size);
  virtual void ResetMessageContext();
  virtual bool HasLayerStateToSave();
  virtual std::vector<std::uint8_t> WriteMaskState();
  virtual bool ReadMaskState(const std::uint8_t* data, std::size_t size);
  virtual void ResetMaskState();
  virtual void IdlePreSave();
  virtual std::vector<std::uint8_t> WriteGameState();
  virtual bool ReadGameState(const std::uint8_t* data, std::size_t size);
  virtual void ClearGameState();
  virtual void ResetGame2DForLoad();
  /// The live block of a genre tag ("G2R1", "RPG1" ...); false when none.
  virtual bool WriteGenreBlock(const std::string& tag, std::vector<std::uint8_t>* out);
  /// Hands a genre block over (data null when none).
  virtual void ReadGenreBlock(const std::string& tag, const std::uint8_t* data, std::size_t size);
  virtual bool HasRunningEmote();
  virtual std::vector<std::uint8_t> WriteEmotes();
  virtual bool ReadEmotes(const std::uint8_t* data, std::size_t size);
  virtual void ClearEmotes();
  /// A live FX item of that name that was not made inside an open FX batch.
  virtual bool IsSavableFxItem(const std::string& name);
  virtual void ComposeFrame();
  virtual void FitMessageWindowToMain();
  virtual void RenderMessageWindowImage();
  virtual void RefreshMessageFace();
  virtual void ReleaseTexture(std::int32_t id);
  /// The language overlay folder of the multi-language setting.
  virtual std::string LanguageOverlayFolder();
  /// Between two steps of a load: where the screen may present a frame that
  /// hides what is half put back.
  virtual void BetweenRestoreSteps();
};

/// The host in use; never null.
VisualStateHost& GetVisualStateHost();
/// Installs a host (null: the default one).
void SetVisualStateHost(VisualStateHost* host);

class VisualState final {
 public:
  /// The blob of the live state. Never fails.
  static std::vector<std::uint8_t> Serialize();
  /// Applies a blob; false when refused or a front record is cut short.
  static bool Deserialize(const std::vector<std::uint8_t>& blob);
  /// The message context chunk (SCX1) of a blob this writer made, found
  /// without applying anything: the writer puts it right after the page
  /// chunk (NVL1) that ends the front records. False when no such pair of
  /// frames is found (another writer's blob is not looked into further).
  static bool FindMessageContext(const std::vector<std::uint8_t>& blob, const std::uint8_t** data,
                                 std::size_t* size);
};

/// The restored text state that the scenario engine takes when it resumes.
struct ResumeTextRecord {
  bool language_present = false;
  std::string save_language;
  std::string overlay_folder;
  std::uint8_t language_flag = 0;
  std::string message_text;
  std::string speaker_name;
  bool message_window_shown = true;
  bool pending = false;
  /// Texts emptied, no language part, window shown, pending set.
  void Reset();
};
ResumeTextRecord& GetResumeTextRecord();
/// While the record is pending: copies it out, resets it (not pending) and
/// answers true; else false.
bool TakeResumeTextRecord(ResumeTextRecord& record, ResumeTextRecord* out);

/// Every '|' / '+' piece (minus a leading "@stand/") a relative path form;
/// at most 16 pieces.
bool IsSafeAssetSpec(const std::string& spec, int mode);
/// Logs and empties a name that breaks the rule.
void CheckRestoredAssetName(std::string& name);
/// The same for a BGM name, checked without its "|loop=" option.
void CheckRestoredBgmName(std::string& name);
/// u32 byte count (at most 4096) and the bytes.
bool ReadU32String(const std::uint8_t* data, std::size_t size, std::size_t& pos, std::string* out);

}  // namespace torvex
