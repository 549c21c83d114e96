// The title screen: its background and buttons with their four state
// images, the button show animation, segment bars, the button setters,
// the fade easing, the sounds and the layout hold-off mark. The button pass
// emits sprites into the host's rebuild. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/api/host/host_images.h"

namespace torvex {

struct SystemUiSprite;

struct TitleButtonSpec {
  std::string actionId;
  std::int32_t x = 0, y = 0;
  std::string normal, rollover, pressed, inactive;
  bool enabled = true;
  std::int32_t w = 0, h = 0;
  bool front = false;
};

struct TitleButtonTextures {
  std::int32_t normal = 0, rollover = 0, pressed = 0, inactive = 0;
  std::int32_t width = 0, height = 0;
};

struct TitleRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
};

/// A line of text on the title, drawn through the label text-texture cache.
struct TitleLabel {
  std::string id;
  std::int32_t x = 0, y = 0, w = 0, h = 0;  ///< design pixels
  std::string text;
  float size = 16.0f;
  std::uint32_t color = 0xFFFFFFFF;  ///< 0xAARRGGBB
  bool bold = false;
  std::int32_t align = 0;
  std::string fontFamily;
  bool front = false;
  std::uint32_t outlineColor = 0;  ///< 0xAARRGGBB
  std::int32_t outlineWidth = 0;
  std::int32_t texture = 0;  ///< owned by the cache; 0 = not rendered yet
  bool renderFailed = false;
};

/// A free picture on the title, drawn behind the buttons (`back`) or in
/// front of them, with an optional swing, pulse and fade-in.
struct TitleImage {
  std::string id;
  std::int32_t texture = 0;  ///< 0 until loaded from `path`
  std::int32_t x = 0, y = 0, width = 0, height = 0;  ///< design pixels
  std::string path;  ///< empty for a picture made from a texture (addSprite)
  bool back = false;
  float swingX = 0, swingY = 0;
  std::int32_t swingMs = 0;
  float alphaLow = 1.0f, alphaHigh = 1.0f;
  std::int32_t pulseMs = 0, phaseMs = 0;
  bool additive = false;
  std::int32_t fadeInMs = 0;
  double motionStartMs = 0;
  bool motionOn = false;
  /// How the last composed frame drew it (device pixels and sub-pixel
  /// offsets, opacity and its 1/255 step), in which viewport and when
  /// (step -1: not composed yet).
  std::int32_t shownLeft = 0, shownTop = 0;
  float shownOffsetX = 0, shownOffsetY = 0, shownOpacity = 1;
  int shownStep = -1;
  float shownOriginX = 0, shownOriginY = 0, shownScale = 1;
  double shownAtMs = 0;
};

/// The title's pointer settings: scroll dragging over a button, the wheel
/// and the periodic ticker.
struct TitleScrollDrag {
  std::string buttonId, action, varName;
  std::int32_t max = 0;
  std::int32_t lastValue = -1;
  bool active = false;      ///< the left button went down on the scroll button
  double lastRunMs = -1e9;  ///< the action runs at most every 60 ms
};
struct TitleWheelAction {
  std::string upAction, downAction, varName;
  std::int32_t step = 3, max = 0;
};
/// Drag and drop of title buttons onto drop targets (design rectangles).
struct TitleDropTarget {
  std::string id;
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};
/// One picture of a drag ghost: texture and design offset and size relative
/// to the dragged button.
struct TitleGhostPart {
  std::int32_t texture = 0;
  std::int32_t dx = 0, dy = 0, width = 0, height = 0;
};
/// One faded copy of the gliding ghost, left behind where it was a frame ago.
struct TitleGlideTrail {
  std::int32_t x = 0, y = 0;  ///< client top-left
  float alpha = 0;
};
struct TitleDrag {
  std::vector<std::string> draggable, freeMove;
  std::map<std::string, std::vector<std::string>> followers;  ///< action id -> element ids
  std::vector<TitleDropTarget> targets;
  std::string contextVar;    ///< int variable whose value a press captures
  std::int32_t contextValue = 0;
  bool keepsSource = false;  ///< the dragged button stays drawn at its place
  std::int32_t source = -1;  ///< the button pressed (armed) or dragged
  bool dragging = false;
  std::int32_t pressX = 0, pressY = 0;  ///< client pixels
  std::int32_t grabX = 0, grabY = 0;    ///< pointer minus the dragged element's top-left at the press
  std::int32_t pointerX = 0, pointerY = 0;
  /// An item released outside every target stays held where it was let go
  /// (client top-left) and can be picked up again by its ghost.
  bool held = false, heldDragging = false;
  std::string heldId;
  std::int32_t heldX = 0, heldY = 0;
  std::vector<TitleGhostPart> ghost;
  /// The ghost of the last drop gliding onto its target (client top-left),
  /// with up to 4 trail copies while it moves; the dropped source and its
  /// followers are not drawn while it shows.
  std::vector<TitleGhostPart> glide;
  bool glideVisible = false;
  std::int32_t glideX = 0, glideY = 0;
  std::vector<TitleGlideTrail> trail;
  std::string lastDroppedSource;
};
/// The style of the plate shown over the hovered button; 0 keeps the default.
struct TitleHintStyle {
  float fontSize = 0;
  std::uint32_t textColor = 0, plateColor = 0;  ///< 0xAARRGGBB
  std::int32_t offsetY = 0;
};
struct TitleHintPlate {
  std::string text;
  std::int32_t texture = 0, width = 0, height = 0;
};
struct TitleTicker {
  std::string action;
  std::int32_t intervalMs = 0;  ///< 0 = off
  double nextDueMs = 0;
};

/// The slide-in bar of buttons at the top of the client area.
struct MenuBarState {
  std::int32_t mode = 0;   ///< 0 off, 1 scenario, 2 system, 3 both
  std::int32_t scope = 0;  ///< 0 scenario, 1 system, 2 both
  std::int32_t slideDurationMs = 250;
  std::int32_t systemFilter = 0;  ///< bit mask; 0 = all
  std::int32_t systemTag = 0;
  bool allowed = true;
  float slide = 0;                ///< 0..1, 1 = fully in
  std::int32_t slideDirection = 0;  ///< 1 in, -1 out, 0 idle
  double slideStartTick = 0;
  float slideStartValue = 0;
  std::string hoverSound, clickSound;
  std::int32_t hotZoneHeight = 10;  ///< stored only: the zone that slides the bar in follows the background's height
};

struct TitleState {
  float lastClickFracX = 0, lastClickFracY = 0;  ///< where the last click hit its button, 0..1 inside
  bool showing = false;
  std::string background;  ///< the resolved picture name
  /// The loaded background (0 = not loaded yet; a background found nowhere
  /// keeps 0 with the design size 1280x720), owned by the UI image cache.
  std::int32_t backgroundTexture = 0, backgroundWidth = 0, backgroundHeight = 0;
  std::int32_t overlayTexture = 0, overlayWidth = 0, overlayHeight = 0;
  std::vector<TitleButtonSpec> buttons;
  std::vector<TitleButtonTextures> textures;  ///< same index as buttons (UI cache owns the ids)
  std::vector<TitleRect> hitRects;            ///< client pixels, written by the button pass
  std::vector<TitleLabel> labels;
  std::vector<TitleImage> images;
  /// The background cross-fade of Title.fadeBackground.
  std::int32_t previousBackground = 0;
  std::int32_t crossFadeMs = 0;
  double crossFadeStartMs = 0;
  std::map<std::string, std::string> hints;  ///< action id -> hint text
  TitleHintStyle hintStyle;
  TitleHintPlate hintPlate;
  std::string decideVoice;                          ///< played when any button is decided
  std::map<std::string, std::string> decideVoices;  ///< action id -> its own voice
  TitleDrag drag;
  bool coverPending = false;  ///< a cover transition waits for the next show
  /// The placement of the last composition: client = origin + design x scale.
  float originX = 0, originY = 0, scale = 1;
  TitleScrollDrag scrollDrag;
  TitleWheelAction wheel;
  TitleTicker ticker;
  bool coversScene = false;
  bool pluginCanvases = false;  ///< the Live2D canvases drawn over the background
  bool pluginCanvasesChanged = false;  ///< the upkeep's rebuild draws the change and clears it
  std::int32_t fadeInMs = 0, fadeOutMs = 0;
  std::int32_t hoverIndex = -1, pressedIndex = -1, focusIndex = -1;
  std::int32_t animDurationMs = 0, animStaggerMs = 0, animOffsetX = 0;
  double showStartMs = 0;
  std::string hoverSound, clickSound, cancelSound;
  std::string overlay;  ///< drawn over the background rectangle
  bool layoutOverride = false;  ///< Title.setLayout: the title drawn into this client rectangle
  std::int32_t layoutX = 0, layoutY = 0, layoutW = 0, layoutH = 0;
  double fadeOutStartMs = 0;  ///< HostClockMs of the last hide; 0 = no fade-out
  std::uint32_t hideCount = 0;
  /// The rebuild hold: 32-bit tick of its start (0 = none; a tick of 0 is
  /// stored as 1). While it is younger than 401 ms the title is not laid
  /// out, so a script that rebuilds its buttons is never shown half-built.
  std::uint32_t rebuildHoldTick = 0;
  bool skipWait = false;  ///< Title.skipWait: the next waitUntilHidden ends at once
  std::int32_t lastWaitReason = 0;  ///< 0 hidden, 1 ended by skipWait, 2 timed out
  /// The last background name found nowhere: the texture pass does not try it again.
  std::string missingBackground;
  MenuBarState menuBar;  ///< emptied with the title
  /// A clicked button's timings (HostClockMs; pressMs 0 = none waiting):
  /// the next title frame writes how long the click took to the
  /// diagnostic log.
  struct PressTiming {
    double pressMs = 0, soundMs = 0, handlerMs = 0;
  } pressTiming;
  /// The layout last written to the diagnostic log.
  struct LoggedLayout {
    int clientW = -1, clientH = -1, backgroundW = -1, backgroundH = -1;
    float scale = -1.0f;
    /// The current particle display's canvas and the client it was logged on.
    int particleW = -1, particleH = -1, particleClientW = -1, particleClientH = -1;
  } loggedLayout;
};
TitleState& GetTitleState();
/// Rebuilds the title's system-UI pictures when the title is showing.
void RebuildTitleIfShowing();
/// Draws the title into the client rectangle from now on and composes it at
/// once; false (nothing changes) unless width and height are above 0.
bool SetTitleLayout(int x, int y, int width, int height);
/// Forgets the title (buttons, background, sounds, state) at once, without
/// the hide's fade, and releases its textures and those of the UI image
/// cache; the hints, their style, the hit-alpha thresholds and the fade
/// times stay.
void ClearTitle();

bool TitleSetBackground(const std::string& path);
/// An empty path removes the overlay.
void TitleSetOverlay(const std::string& path);
/// Adds a button, or moves the button of that id (reloading its images when
/// they changed); false for an empty id.
bool TitleAddButton(const TitleButtonSpec& spec);
/// Hides a shown title with its fade-out: the buttons, labels, pictures and
/// textures stay for the next show.
void TitleHide();
/// Whether the hide's fade-out still runs (a passed one is forgotten).
bool IsTitleFadeOutActive();

bool LoadButtonTextures(int index, bool load_if_missing);
/// Loads the title's missing textures (background, overlay, buttons,
/// pictures) in one budgeted pass of the UI image cache: `budget` loads
/// always, then only within the pass's first 11 ms; the rest wait for a
/// later pass. True when the background texture exists.
bool EnsureTitleTexturesLoaded(int budget);
/// Whether the background or a placed picture still waits for its texture
/// (a background found nowhere and a picture that failed do not wait).
bool TitleTexturesPending();
/// After the pictures of the buttons with the id changed: loads them into
/// their texture entries; true when at least one button got its textures.
bool ReloadTitleButtonTextures(const std::string& action_id);
bool SetTitleSegmentBar(const std::string& prefix, int value, const std::string& seg_base, int count);
/// True when any button changed.
bool SetTitleButtonEnabled(const std::string& action_id, bool enabled);
bool SetTitleButtonImages(const std::string& id, const std::string& normal, const std::string& hover,
                          const std::string& pressed, const std::string& disabled);
/// The fade times of the title's next appearance and disappearance, also
/// handed to the render core's system-UI fades: negative times become 0, and
/// both are 0 while the player's system-animation setting is off.
void SetTitleFade(int fade_in_ms, int fade_out_ms);
/// The curves of the system-UI fades the title shows and hides with
/// (RenderCore::SetSystemUiFadeEasing: 0..3 kept, else 1 in and 2 out).
void SetTitleFadeEasing(int fade_in, int fade_out);
/// False without a background or a main window.
bool ShowTitle();

/// Opacity and horizontal offset of button `index` at `elapsed_ms` after Title.show.
struct TitleButtonLook {
  float opacity = 1.0f, offsetX = 0.0f;
};
TitleButtonLook TitleButtonAnimation(int index, double elapsed_ms);

/// Appends the background (when `background` is set) or the buttons whose
/// `front` matches, placed with the design origin and scale in frame pixels.
void AppendTitleBackground(float origin_x, float origin_y, float scale, std::vector<SystemUiSprite>* out);
void AppendTitleButtonPass(bool front, float origin_x, float origin_y, float scale,
                           std::vector<SystemUiSprite>* out);

/// Adds a label, or rewrites the first label of that id (keeping its font
/// family and layer, and its texture when nothing it shows changed); the
/// outline is normalised. False for an empty id.
bool TitleAddLabel(const TitleLabel& label);
/// Every label with the id whose value differs takes it and renders again.
void SetTitleLabelText(const std::string& id, const std::string& text);
void SetTitleLabelFont(const std::string& id, const std::string& family);
/// A width below 1 or a colour without alpha means no outline; widths above 4 become 4.
void SetTitleLabelOutline(const std::string& id, std::uint32_t color, int width);
/// Releases the label textures that the label cache does not hold (the
/// cache frees its own); nothing once the renderer is gone.
void ReleaseTitleLabelTextures();
/// Removes every label (and placed image).
void ClearTitleLabels();
/// Sets `front` of every button and label with the id.
void SetTitleFrontLayer(const std::string& id, bool front);
/// Buttons whose id starts with none of the prefixes get `enabled`.
void SetTitleButtonsEnabledExceptPrefixes(const std::vector<std::string>& prefixes, bool enabled);
/// Removes every button with its textures and rectangles, the labels and
/// the hints, and forgets the hovered and focused button.
void ClearTitleButtons();
/// Removes the buttons and labels whose id starts with the prefix (an
/// empty prefix removes nothing).
void ClearTitleButtonsWithPrefix(const std::string& prefix);
/// Removes the buttons and labels whose id starts with none of the
/// prefixes; no prefixes acts as ClearTitleButtons.
void ClearTitleButtonsExceptPrefixes(const std::vector<std::string>& prefixes);
/// Adds an image or updates the first of that id (a new path reloads it);
/// false for an empty id or path or a size of 0 or less.
bool TitleAddImage(const std::string& id, const std::string& path, int x, int y, int width, int height);
/// An image over an existing texture; false unless id, texture and size are set.
bool TitleAddSprite(const std::string& id, int texture, int x, int y, int width, int height);
void SetTitleImageBack(const std::string& id, bool back);
/// Alpha values in percent (clamped to 0..100 after division); starts now.
void SetTitleImageMotion(const std::string& id, float swing_x, float swing_y, int swing_ms, int alpha_low,
                         int alpha_high, int pulse_ms, int phase_ms, bool additive, int fade_in_ms);
void RemoveTitleImage(const std::string& id);
void ClearTitleImages();
/// Places the sprite of an image from its motion at `now_ms` (nothing when
/// the motion is off); with the player's animations off it stands still.
void ApplyTitleImageMotion(const TitleImage& image, SystemUiSprite* sprite, float offset_x, float offset_y,
                           float scale, double now_ms);
/// Whether a moving image would now show a change: a quarter of a device
/// pixel or more from where the last frame put it, or another 1/255 step
/// of opacity. A change smaller than a pixel and four steps waits until
/// 125 ms have passed since that frame: slow motion then needs at most
/// eight composed frames a second, fast motion is not held back.
bool TitleImageMotionDue(double now_ms);
/// The first time from `now_ms` up to `now_ms + horizon_ms` at which
/// TitleImageMotionDue answers true (looked at every few milliseconds);
/// infinity when none.
double TitleImageMotionNextDueMs(double now_ms, double horizon_ms);
/// Appends the images whose `back` matches, loading missing textures.
void AppendTitleImagePass(bool back, float origin_x, float origin_y, float scale, std::vector<SystemUiSprite>* out);
/// Switches the background to `path`; while the title shows over a loaded
/// background the new one fades in over `ms` (smoothstep). False for an empty path.
bool TitleFadeBackground(const std::string& path, int ms);
/// The opacity of the incoming background `elapsed_ms` into a cross-fade of `ms`.
float TitleCrossFadeOpacity(double elapsed_ms, int ms);

/// Stores the hint of a button; an empty text removes it, an empty id does nothing.
void SetTitleButtonHint(const std::string& id, const std::string& text);
void SetTitleScrollDrag(const std::string& button_id, const std::string& action, const std::string& var_name,
                        int max);
void SetTitleWheelAction(const std::string& up, const std::string& down, const std::string& var_name, int step,
                         int max);
/// Empty action or interval <= 0 turns it off; shorter intervals become 250 ms.
void SetTitleTicker(const std::string& action, int interval_ms);
/// Runs the ticker's action through `run` when it is due while the title shows.
void TickTitleTicker(const std::function<void(const std::string&)>& run);
/// Whether the buttons' show animation still moves `elapsed_ms` after Title.show.
bool TitleButtonsAnimating(double elapsed_ms);
/// The first reason the shown title needs composing again ("ボタンの絵",
/// "置いた絵", "文字", "ボタンの滑り込み", "背景の切り替え", "動く飾り" — a moving
/// picture whose change can show); empty when none.
std::string TitleRebuildReason();
/// The throttle: twice the last composition's cost, 33..120 ms.
int TitleRebuildIntervalMs(int last_cost_ms);
/// Composes the title again when a reason exists and the throttle allows;
/// answers whether it did.
bool RebuildTitleIfNeeded();
/// The per-frame title upkeep: composes at once while a button lacks its
/// textures or the slide-in runs, and once after the slide-in ended.
void TickTitle();
/// When (HostClockMs) the per-frame upkeep next changes the shown title
/// on its own: now while it composes every frame, the next due motion
/// or ticker run after the throttle; infinity when nothing is due or the
/// title is not shown.
double TitleNextChangeMs(double now_ms);
/// After the render device was recreated: forgets every title and UI
/// texture so that the next composition loads them again.
void OnRenderDeviceRestored();
/// Adds the ticker, the upkeep and the periodic rebuild to the frame tick (once).
void InstallTitleFrameCallers();
/// Test seam: the cost the next compositions report (negative: measured).
void SetTitleRebuildCostForTest(int cost_ms);

/// Threshold 0 or less removes the button's entry; above 255 stores 255.
void SetTitleHitAlpha(const std::string& action_id, int threshold);
/// An empty id does nothing; an empty voice removes the button's own voice.
void SetTitleButtonDecideVoice(const std::string& action_id, const std::string& voice);
/// Plays the decide voice of the button (its own, else the title's).
void PlayTitleDecideVoice(const std::string& action_id);
/// Size above 0 and colours other than 0 replace the current ones; the
/// offset always does. The plate is rendered again.
void SetTitleHintStyle(float font_size, std::uint32_t text_color, std::uint32_t plate_color, int offset_y);
/// The plate texture of the hint text, rendered again only when the text
/// differs from the plate's; false for an empty text or a failed render.
bool EnsureTitleHintTexture(const std::string& text);
/// Appends the hint plate of the hovered (else focused) button, unless a
/// drag runs; renders the plate when its text changed.
void AppendTitleHint(int client_width, int client_height, std::vector<SystemUiSprite>* out);
/// Releases the plate's texture (`release` false: the device took it).
void DropTitleHintPlate(bool release);

/// Drag and drop setters (empty ids do nothing).
void SetTitleDraggable(const std::string& action_id, bool on);
void SetTitleDragFreeMove(const std::string& action_id, bool on);
void AddTitleDragFollower(const std::string& action_id, const std::string& element_id);
/// Nothing for an empty id or a size of 0 or less; the first target with
/// the id takes the rectangle.
void AddTitleDropTarget(const std::string& id, int x, int y, int width, int height);
/// Empties the targets, draggable ids and followers and ends a drag.
void ClearTitleDropTargets();
/// Ends a press or drag in progress without dropping.
void EndTitleDrag();
/// Appends the ghost of the dragged button and its followers at the
/// pointer. A free-move button whose source is not kept has its ghost at its
/// own depth: the button pass asks for it (`at_button` true) and the later
/// call appends nothing. Answers whether it appended.
bool AppendTitleDragSprites(bool at_button, std::vector<SystemUiSprite>* out);
/// The drag follows the pointer; a press on a draggable button becomes a
/// drag once the pointer moved 4 pixels (squared distance 16 or more).
void TitleDragPointerMoved(int x, int y);
/// A left press on the held item's ghost picks it up again; true then.
bool TitleDragPickUpHeld(int x, int y);
/// Arms a drag of button `index` pressed at the client point (captures the
/// context variable and the grab offset).
void TitleDragArm(int index, int x, int y);
/// The left button went up while a drag ran: a free-move button moves
/// there; over a drop target "title.drop" runs with "drag.source",
/// "drag.target" and "drag.sourceContext" set; elsewhere the item stays
/// held. False when no drag ran.
bool TitleDragReleased(int x, int y);
/// The drop target for a ghost of design size ghost_w x ghost_h whose grab
/// point lies at (u, v) client pixels from the design origin: the largest
/// overlap of at least 80 % of the ghost (the first on ties); a ghost
/// without size tests the point. -1 for none.
int FindTitleDropTarget(const std::vector<TitleDropTarget>& targets, int u, int v, int grab_x, int grab_y,
                        float scale, int ghost_w, int ghost_h);
/// Fills the ghost with the button's picture and its followers'.
void BuildTitleDragGhost(int index);
/// Moves the glide from one client point to another over 160 ms (ease-out
/// cubic), composing and presenting every frame itself with a fading trail
/// behind; nothing without a glide, for no distance or with the player's
/// system animations off.
void AnimateTitleDropGlide(int from_x, int from_y, int to_x, int to_y);
/// Test seam: run between the glide's frames instead of the 8 ms sleep
/// (null restores the sleep).
void SetTitleGlideFrameWaitForTest(std::function<void()> wait);
/// Whether a title element is the dropped source, or one of its followers,
/// hidden while the drop's glide shows.
bool IsTitleElementHiddenByGlide(const std::string& id);
/// Forgets the held item and its ghost.
void ClearTitleHeldItem();
/// The list paging buttons ("sl.first", "sl.prev", "sl.next", "sl.last")
/// leave a held item in place when clicked.
bool TitleClickKeepsHeldItem(const std::string& id);
/// Whether button `index` is being dragged (and then how it is drawn).
bool IsTitleButtonDragged(int index);

/// Freezes the shown title (all of it, or its background rectangle) and
/// arms the next show to fade in over it.
void BeginTitleCoverTransition(bool background_only);
/// The title's background rectangle in client pixels at the last composition.
TitleRect TitleBackgroundRect();
/// Performs a requested cursor warp once the title has appeared or the
/// choice button is laid out (3 s at most), then the idle mouse's auto-hide.
void TickCursorWarpAndAutoHide();
/// The warp alone (the waits' frames, where the title does not change).
void TickCursorWarp();
/// With the player's mouse auto-hide on, hides the cursor after 3 s without
/// mouse activity while our window is in front (another window in front
/// counts as activity); with it off, shows it again.
void TickMouseAutoHide(bool foreground);
/// The pointer moved: shows an auto-hidden cursor.
void NoteMouseActivity();
bool IsCursorAutoHidden();
void ResetMouseAutoHideForTest();
/// Forgets a pending warp onto a design point (hiding or clearing the title).
void CancelTitleCursorWarp();

/// The enabled button whose hit rectangle holds the client point, front
/// buttons before back ones and later ones first; -1 for none.
int TitleButtonAt(int x, int y);
/// The title's pointer input while it shows: hovering (with the hover
/// sound), pressing and releasing the left button on one button (the click
/// sound, then its action), the right button going down (the cancel sound
/// and the "title.cancel" action). A move with the left button up (as the
/// key-state table reads it) ends a press or drag whose release never came.
/// True when the title took the input: every move, left button and right
/// press while it is shown; not a right release or the middle button.
bool TitlePointerMoved(int x, int y, bool inside);
bool TitleMouseButton(int x, int y, int button, bool down);
/// The next enabled button from `start` (-1: before the first) in steps of
/// `step`, wrapping around; -1 when none is enabled.
int NextEnabledTitleButton(int start, int step);
/// A key pressed over the shown title (Windows virtual-key code): Tab and
/// Down light the next enabled button, Up the previous one (from the lit or
/// hovered button); Return and Space decide the lit, hovered or pointed-at
/// button; Escape runs "title.cancel". True when the title took the key.
bool TitleKeyDown(int key);
/// The wheel over the shown title: moves the wheel variable or runs the
/// up or down action; false when it is shown but has neither a variable
/// nor an action (with a handler) for the turn.
bool TitleMouseWheel(int x, int y, int delta);
/// Appends the labels whose `front` matches, rendering missing textures.
void AppendTitleLabelPass(bool front, float origin_x, float origin_y, float scale,
                          std::vector<SystemUiSprite>* out);
/// The cache key of a label's texture: its text, font and style.
std::string TitleLabelCacheKey(const TitleLabel& label);
/// Releases every cached label texture; labels render again when drawn.
void ClearLabelTextureCache();
std::size_t LabelTextureCacheSize();
/// Whether the cache holds the texture (its owner frees it, nobody else).
bool IsLabelTextureCached(std::int32_t texture);
/// Empties the cache without releasing (the device's textures are gone).
void ForgetLabelTextures();

/// The title's menu bar.
MenuBarState& GetMenuBarState();
/// "scenario", "system", "both" (or "all", "logo", "title" for filters;
/// compared lower-cased), else the text's integer value.
int ParseMenuBarWord(const std::string& text, bool filter);
void SetMenuBarSystemTag(int tag);
/// The in-game bar's active switch; off, the bar is drawn and hit nowhere,
/// is pulled back up and lights no button. Recomposes the frame.
void SetMenuBarActiveFlag(bool on);
void ShowMenuBarSlide();
/// Starts the slide out from where the bar is (nothing while it is out).
void HideMenuBarSlide();
/// Appends a button (enabled; its textures are made by RebuildMenuBar).
void MenuBarAddButton(const std::string& action_id, int x, int y, const std::string (&images)[4]);
/// Why the bar's textures are made again: the device was recreated (their
/// ids are void and only forgotten) or the pictures behind them changed (a
/// new overlay folder; the textures are released).
enum class MenuBarTexturesWere { kLost, kStale };
/// Drops the textures of the bar's background, logo and every button state
/// (a button takes its size from its new normal picture) and makes them
/// again when the bar was applied, recomposing the frame.
void ReloadMenuBarTextures(MenuBarTexturesWere why);
/// Makes the missing textures of the bar's background and logo and at most
/// two of its button pictures (normal ones first), recomposing the frame
/// when one arrived; a picture that fails is tried again on the next call.
/// True when the background texture exists.
bool RebuildMenuBar();

/// The layout hold-off mark (32-bit tick count, 0 = none).
void BeginTitleHoldOff();
void EndTitleHoldOff();
void RefreshTitleHoldOff();
/// True while the mark is set and at most 400 ms old; an older mark is cleared.
bool TitleHoldOffActive();

}  // namespace torvex
