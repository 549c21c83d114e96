// The screen state of the API host: the 20 background layers, the 10
// character layers, the event CG and the 8 script sprites, the textures they
// hold, the animation tick that runs their fades, and the rebuild that turns
// them (with the title) into the render core's system-UI sprite list in the
// 1280x720 design space. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

constexpr int kBgLayerCount = 20;
constexpr int kCharacterLayerCount = 10;
constexpr int kSpriteLayerCount = 8;
constexpr double kMsPerFrame = 16.666666;

/// Script durations in frames of 1/60 s as milliseconds: frames x 16.666666
/// in single precision, so a layer fade, move and zoom of the same frames end
/// on the same tick. Frames below 1 give 0.
inline float LayerFramesToMs(int frames) {
  return frames > 0 ? static_cast<float>(frames) * static_cast<float>(kMsPerFrame) : 0.0f;
}

struct ImageLayer {
  bool shown = false;
  std::string name;
  std::int32_t texture = 0;
  bool textureBorrowed = false;
  std::int32_t width = 0, height = 0;
  std::int32_t x = 0, y = 0;
  float subX = 0, subY = 0;  ///< sub-pixel remainder of the position
  float opacity = 1.0f;
  float scale = 1.0f;        ///< 0.01 or less counts as 1
  bool tiled = false;        ///< repeats across the client while scrolled
  float scrollX = 0, scrollY = 0;
  bool scrolling = false;
  float scrollVelocityX = 0, scrollVelocityY = 0;  ///< pixels per 1/60 s
  bool zooming = false;  ///< eased zoom of `scale` from zoomFrom to zoomTo
  float zoomFrom = 1, zoomTo = 1, zoomElapsedMs = 0, zoomDurationMs = 0;
  std::int32_t zoomCurve = 3;
  bool moving = false;  ///< eased move of x, y from moveFrom to moveTo
  float moveElapsedMs = 0, moveDurationMs = 0;
  std::int32_t moveCurve = 0;
  std::int32_t moveFromX = 0, moveFromY = 0, moveToX = 0, moveToY = 0;
  std::int32_t transition = 0;  ///< 0 none, 1 fade-in, 2 fade-out, 3 rule
  std::int32_t fadeCurve = 0;   ///< easing of a fade-in or fade-out (0..3)
  float elapsedMs = 0, durationMs = 0;
  std::int32_t outgoingTexture = 0, outgoingWidth = 0, outgoingHeight = 0, outgoingX = 0, outgoingY = 0;
  bool outgoingBorrowed = false;
  std::int32_t ruleTexture = 0;
  float ruleProgress = 0, ruleVagueness = 0;

  /// Releases the outgoing picture and ends a pending rule state.
  void ReleaseIncoming();
  /// Releases current and outgoing pictures (unless borrowed).
  void ReleaseTextures();
};

/// A face change planned for a character: at a voice position (kind 0, ms)
/// or after `time` 60-fps frames (any other kind).
struct TimedFace {
  double time = 0;
  std::int32_t kind = 0;
  std::string face;
  bool fired = false;
};

struct CharacterSlot {
  bool shown = false;
  std::string id, spec, specShown, characterKey;
  std::string folder;  ///< lower-case folder of the picture's first piece, from the loader
  std::int32_t texture = 0, width = 0, height = 0;
  float alpha = 1.0f;
  std::int32_t positionKind = 1;  ///< 0 absolute, 1 center, 2 left, 3 right, 4 middleleft, 5 middleright
  std::int32_t x = 0, y = 0;
  std::int32_t textureFilter = -1;
  std::int32_t blend = 0;
  std::int32_t fading = 0;  ///< 0 none, 1 in, 2 out
  float fadeElapsedMs = 0, fadeDurationMs = 0;
  std::int32_t prevTexture = 0, prevWidth = 0, prevHeight = 0;
  float prevAlpha = 0;
  std::int32_t visiblePercent = 100;
  std::string voiceId;
  std::int32_t lipFrame = -1;  ///< mouth part shown by the lip sync, -1 while it does not run
  float lipTimerMs = 0;         ///< since the last mouth change
  std::string lipBaseSpec;      ///< the face the lip sync gives back
  std::vector<TimedFace> timedFaces;
  float timedFaceElapsedMs = 0;

  void ReleaseTextures();
};

struct EventCgOverlay {
  bool shown = false;
  std::string path;
  std::int32_t texture = 0, width = 0, height = 0;
  float alpha = 1.0f;
  std::int32_t fading = 0;  ///< 0 none, 1 towards targetAlpha, 2 out (cleared at the end)
  float fadeElapsedMs = 0, fadeDurationMs = 0;
  float startAlpha = 0, targetAlpha = 1.0f;
};

struct EventCgState {
  bool shown = false;
  std::string baseName;
  std::int32_t texture = 0, width = 0, height = 0;
  double zoom = 1.0;
  float viewX = 0, viewY = 0;  ///< design pixels of the CG moved out of view
  float globalAlpha = 1.0f;
  std::array<EventCgOverlay, 4> overlays;
  bool moving = false;  ///< smoothstep pan and zoom of the view
  float fromX = 0, fromY = 0, toX = 0, toY = 0, fromZoom = 1, toZoom = 1;
  float moveElapsedMs = 0, moveDurationMs = 0;
  std::int32_t fading = 0;  ///< whole picture: 0 none, 1 in, 2 out
  float alpha = 1.0f, fadeElapsedMs = 0, fadeDurationMs = 0;
  void Clear();
};

struct SpriteSlot {
  bool shown = false;
  std::string name;
  std::int32_t texture = 0, width = 0, height = 0;
  std::int32_t x = -1, y = 0;
  float alpha = 1.0f;
  std::int32_t textureFilter = -1;
  std::int32_t blend = 0;
};

/// Whether a voice plays and its position in ms (below 0 when unknown).
struct VoiceState {
  bool playing = false;
  double positionMs = -1;
};

/// A wait that runs its own loop (a choice, a shown screen, the text input):
/// the client size it maps design pixels into (0 x 0: the main window's
/// client area) and a step run on every pass of its loop, before it pumps.
struct ModalWaitSurroundings {
  int clientWidth = 0, clientHeight = 0;
  std::function<void()> idle;

  bool HasClientSize() const { return clientWidth > 0 && clientHeight > 0; }
  void SetClientSize(int width, int height) {
    clientWidth = width;
    clientHeight = height;
  }
};

struct AlphaMap;
struct MessageEditFields;
struct StaffRollState;

/// What the host asks around it. An empty answer asks the engine: steady
/// time, the shell's window, the voice player (its playing state and position), the render
/// core's back buffer and frame copy, the native dialogs, the image loader,
/// the message-pumping wait, the local calendar time. Tests give their own
/// (and drive the waits from their idle steps).
struct HostSurroundings {
  std::function<bool()> hasMainWindow;
  std::function<VoiceState()> voice;
  /// Frame-buffer size the rebuild maps the design space into (0: the render
  /// core's back buffer, else 1280x720).
  int compositionWidth = 0, compositionHeight = 0;
  std::function<double()> clock;
  ModalWaitSurroundings choiceWait, screenShow, textInput;
  std::function<bool(const std::string& initial, int maxLength, std::string* text)> textInputDialog;
  std::function<bool(MessageEditFields*)> messageEditDialog;  ///< the dialog style's editor
  std::function<bool(const std::string& path, AlphaMap* out)> alphaMapLoader;
  std::function<int()> shatterSnapshot;  ///< the screen copy of the shatter
  std::function<void(const StaffRollState&)> staffRollStep;  ///< after every frame of the player
  std::function<void(int ms)> apiWait;  ///< the wait of the API rows
  std::function<bool(std::tm*)> localTime;

  /// Answers the clock from `source` (null: steady time) and starts the
  /// frame tick's timing again.
  void UseClock(std::function<double()> source);
  void SetCompositionSize(int width, int height) {
    compositionWidth = width;
    compositionHeight = height;
  }
};

struct HostScreen {
  std::array<ImageLayer, kBgLayerCount> layers;
  /// While set, a layer showing a 2D game's picture is composed only when
  /// its index and texture are among `kept2DPictures` (HoldNewGame2DPictures).
  bool holdNew2DPictures = false;
  std::vector<std::pair<int, std::int32_t>> kept2DPictures;
  std::array<CharacterSlot, kCharacterLayerCount> characters;
  EventCgState eventCg;
  std::array<SpriteSlot, kSpriteLayerCount> sprites;
  std::int32_t blendMode = 0;  ///< the current blend mode (BlendMode.set)
  std::map<int, int> pendingVisiblePercent;
  std::map<std::string, int> fitPercent;  ///< lower-case character folder to percent
  std::int32_t standOffsetY = 0;          ///< added to placed characters, -2160..2160
  HostSurroundings surroundings;  ///< kept by ResetHostScreen
};

// A Live2D canvas shown between the character slots: display layer 100 + k
// puts it after the first k slots. The tick keeps this list; the rebuild
// draws from it.
struct Live2DSlotCanvas {
  int layer = 0;
  std::int32_t texture = 0;
  int width = 0, height = 0;
  bool operator==(const Live2DSlotCanvas&) const = default;
};

HostScreen& GetHostScreen();
/// Releases every texture of the screen state and empties it.
void ResetHostScreen();

/// Texture helpers over the installed image texture sink (0 without one).
int CreateHostTexture(const std::uint8_t* pixels, int width, int height, int stride);
void ReleaseHostTexture(std::int32_t* id);

/// The host's millisecond clock (steady time, or the surroundings' clock).
double HostClockMs();

/// Fires the due timed faces of the 10 character slots; answers whether a
/// face changed.
bool TickTimedFaces(double elapsed_ms, const VoiceState& voice);

/// The background layers' transitions, scrolls and moves, and the
/// character slots' fades, timed faces and lip sync, by `elapsed_ms`; each
/// answers whether anything ran (nothing is composed).
bool AdvanceBackgroundLayers(double elapsed_ms);
bool AdvanceCharacterLayers(double elapsed_ms);
/// Advances the event CG's fade, its four overlay fades and its pan and zoom
/// by `elapsed_ms`; answers whether any of them ran (nothing is composed).
bool TickEventCg(double elapsed_ms);

/// Removes the timed FX items whose time is over; answers whether the frame
/// must be composed (an item went or some remain).
bool TickFxExpiry();
/// Copies the background movie's newest frame and shows its texture on the
/// movie's background layer; true when a layer's picture changed.
bool TickBgMovieLayer();
/// Clears the image layers whose Live2D canvas left, updates and draws the
/// bridge while a canvas is attached, shows the canvases attached to image
/// layers as borrowed textures and keeps those attached between the
/// character slots for the rebuild; true when a layer changed.
bool TickLive2DLayers(float elapsed_ms);

/// Advances the background transitions and the character and event CG fades
/// by `elapsed_ms`; rebuilds the sprite list when anything moved.
void TickAnimations(double elapsed_ms);
/// The per-frame hub: TickAnimations with the time since its previous call
/// (16 ms on the first call or when the clock did not move, at most 100 ms),
/// the timed FX items, the battle effect's screen copy, the speaker focus
/// fades, then the message window fade.
void TickScreenAnimations();
/// Adds the layer animators (which run TickScreenAnimations first) and the
/// BGM ducking to the frame tick and the keep-alive upkeep (once).
void InstallHostFrameCallers();
/// True while a background layer or the scene snapshot reveals through the
/// rule texture.
bool ScreenDrawsThroughRule(std::int32_t texture);
/// Pins the rule images the screen draws through (part of
/// InstallHostFrameCallers).
void InstallRulePinProbe();
/// Stops the host's workers and releases its textures, in order: the image
/// preload worker, the title, the screen layers.
void ShutdownApiHost();

/// Whether the main window exists (or the surroundings' answer).
bool HostHasMainWindow();

/// Once per new device generation: every texture id the host keeps is
/// voided and the shown pictures are loaded again (DeviceRecovery).
void RecoverTexturesAfterDeviceChange();
/// Rebuilds the render core's system-UI sprite list from the screen state,
/// the title and the shown picture.
void RebuildSystemUiSprites();

/// The re-layout steps of the running waits (FrameSizeRelayoutScope).
struct FrameSizeRelayouts {
  struct Step {
    int id = 0;
    std::function<void()> step;
  };
  std::vector<Step> steps;
  int nextId = 1;
};

/// What a running wait keeps laid out for the client size (its mapping,
/// the sprites it built with it) is laid out again by its step while the
/// scope lives, whenever the frame takes another size.
class FrameSizeRelayoutScope {
 public:
  explicit FrameSizeRelayoutScope(std::function<void()> step);
  ~FrameSizeRelayoutScope();
  FrameSizeRelayoutScope(const FrameSizeRelayoutScope&) = delete;
  FrameSizeRelayoutScope& operator=(const FrameSizeRelayoutScope&) = delete;

 private:
  int m_id = 0;
};
/// The frame took another size (the render core's frame size listener):
/// the running waits' steps, the shown screen and the message window are
/// laid out for it, then the whole picture is composed again.
void RelayOutForFrameSize();

/// The design space in frame-buffer pixels: origin and scale.
struct DesignViewport {
  float originX = 0, originY = 0, scale = 1;
  int frameWidth = 1280, frameHeight = 720;
};
DesignViewport ComputeDesignViewport(int frame_width, int frame_height);
/// The title's viewport: the layout rectangle when one is set (scale the
/// mean of its two ratios to 1280x720), else the design viewport.
DesignViewport ComputeTitleViewport(int frame_width, int frame_height);

}  // namespace torvex
