// The ADV message window: one process-wide record, its repaint protocol and
// its render into an ARGB image that becomes the render core's overlay; the
// message text and typewriter fields; the window's pictures and layout; the
// chrome. The window has no window of its own. Main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/image_codec.h"
#include "platform/text_canvas.h"
#include "runtime/text/text_draw.h"

namespace torvex {

/// The design size the message window, its buttons and the NVL page are laid
/// out in (the client is fitted to it).
inline constexpr int kMessageDesignWidth = 1280;
inline constexpr int kMessageDesignHeight = 720;

class RenderCore;

/// One picture button of the window (auto, skip, backlog, ...). Pictures are
/// decoded BGRA; the normal one is loaded on creation, the others on first use.
struct MessageWindowButton {
  std::string name;  ///< action id; several buttons may share one
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::string normalName, hoverName, pressedName, disabledName;
  std::string normalPath, hoverPath, pressedPath, disabledPath;
  std::shared_ptr<ImageBgra> normalPicture, hoverPicture, pressedPicture, disabledPicture;
  std::uint8_t hoverLoaded = 0, pressedLoaded = 0, disabledLoaded = 0;
  std::int32_t state = 0;  ///< 0 normal, 1 hover, 2 pressed
  std::uint8_t enabled = 1;
  std::uint8_t visible = 1;
  std::string tooltipName, tooltipPath;
  std::shared_ptr<ImageBgra> tooltipPicture;
  std::int32_t tooltipWidth = 0, tooltipHeight = 0;
  std::uint8_t tooltipLoaded = 0;
};

/// An ease-out fade with a slide, for the buttons and their tooltip.
struct ButtonFade {
  float opacity = 1.0f;
  float offset = 0.0f;
  bool fadingIn = false, fadingOut = false;
  std::uint32_t startTick = 0;
  std::int32_t durationMs = 250;
  float slideDistance = 12.0f;
  std::int32_t proximityMargin = 40;  ///< buttons only
  std::int32_t tooltipButton = -1;    ///< tooltip only
  std::int32_t offsetY = -4;          ///< tooltip only
  /// Ease-out; a linear fade turns back from the opacity it reached.
  bool eased = true;
};

struct PauseSegment {
  std::int64_t position = 0;  ///< visible characters before the pause
  std::int32_t pauseMs = 0;
};

/// The message window record. Strings are UTF-8 unless `std::u16string`;
/// colours are 0x00BBGGRR.
struct MessageWindowState {
  std::uint8_t visible = 0;
  std::int32_t x = 0, y = 0;
  float backgroundOpacity = 1.0f;
  std::int32_t textAreaX = 0, textAreaY = 0, textAreaW = 0, textAreaH = 0;
  std::string frameName, backgroundName, textAreaName, advanceIconName;
  std::string framePath, backgroundPath, textAreaPath, advanceIconPath;
  std::shared_ptr<ImageBgra> frameImage, backgroundImage, textAreaImage, advanceIconImage;
  std::int32_t frameWidth = 0, frameHeight = 0;
  std::int32_t iconSheetWidth = 0, iconSheetHeight = 0;
  std::int32_t iconFrames = 1;
  std::int32_t iconFrameWidth = 0, iconFrameHeight = 0;
  std::int32_t iconDrawWidth = 0, iconDrawHeight = 0;
  std::int32_t iconIntervalMs = 100;
  std::int32_t iconX = -1, iconY = -1;
  std::uint8_t iconEnabled = 1;
  std::uint8_t wordWrap = 0;
  std::uint8_t readLine = 0;
  std::int32_t requestedTextScale = 100;
  std::int32_t appliedTextScale = 100;
  std::uint8_t fitDone = 0;
  std::int32_t textBottomLimit = 0;
  std::string fontFace;
  float fontSize = 0.0f;
  std::uint8_t fontBold = 0;
  std::uint8_t fontsReady = 0;
  std::uint8_t drawn = 0;
  std::uint8_t hideWhenEmpty = 0;
  std::int32_t textLeft = 0, textTop = 0, textRight = 0, textBottom = 0;
  std::u16string displayedText;
  std::u16string fullText;
  std::int32_t textSpeedMs = 30;
  std::int32_t shownChars = 0;
  std::int32_t totalChars = 0;
  std::uint32_t typeStartTick = 0;
  std::uint8_t textComplete = 1;
  std::vector<PauseSegment> pauseSegments;
  double segmentStartTime = 0.0;
  std::u16string speakerName;
  std::string speakerNameUtf8;
  TextFontSpec boldFont, messageFont;
  std::uint32_t textColour = 0xFFFFFF;
  std::uint8_t shadowOn = 1;
  std::uint32_t shadowColour = 0;
  std::int32_t shadowOffsetX = 2, shadowOffsetY = 2;
  std::uint8_t outlineOn = 0;
  std::uint8_t outlineThick = 0;
  std::uint32_t outlineColour = 0;
  std::int32_t fontQuality = 5;
  std::uint32_t backgroundColour = 0;
  std::uint8_t dirty = 1;
  float letterboxScale = 1.0f;
  std::int32_t letterboxOffsetX = 0, letterboxOffsetY = 0;

  // System buttons.
  std::vector<MessageWindowButton> buttons;
  std::int32_t hoveredButton = -1, pressedButton = -1;
  std::uint8_t buttonsLocked = 1;
  std::uint8_t litModes = 4;  ///< the auto (1), skip (2) and lock (4) lights last drawn
  ButtonFade tooltipFade{0.0f, 0.0f, false, false, 0, 200, 8.0f, 0, -1, -4, true};
  ButtonFade buttonsFade;
  /// The whole window while the buttons are unlocked: it fades out when the
  /// pointer leaves the window and its margin (proximityMargin here), and
  /// back in when the pointer returns. Drawn as the frame's opacity.
  ButtonFade hoverFade{1.0f, 0.0f, false, false, 0, 250, 0.0f, 40, -1, 0, false};
  std::int32_t hideCounter = 0;  ///< bumped by the hide button; waits compare it

  // Name box.
  std::string nameDisplayMode = "text";
  std::string nameAssetsPath;
  std::shared_ptr<ImageBgra> nameFrameImage;
  std::int32_t nameFrameWidth = 0, nameFrameHeight = 0;
  std::int32_t nameImageX = 0, nameImageY = -40;
  std::map<std::string, std::shared_ptr<ImageBgra>> nameImageCache, nameBoxImageCache;
  std::map<std::u16string, std::string> speakerImageKeys;
  std::uint8_t nameAreaSet = 0;
  std::int32_t nameAreaX = 0, nameAreaY = -40, nameAreaW = 220, nameAreaH = 40;
  std::int32_t nameTextAlign = 0;  ///< 0 left, 1 centre, 2 right
  std::int32_t nameShiftX = 0, nameShiftY = 0;
};

/// Loads a picture by script name into `image` (its resolved path into
/// `path`); both are emptied first, and stay empty on failure.
bool LoadMessageWindowPicture(const std::string& name, std::string* path, std::shared_ptr<ImageBgra>* image);

/// The record, built before any script runs.
MessageWindowState& GetMessageWindowState();
/// Restores every field and the process-wide values to their start (tests).
void ResetMessageWindowForTest();

// ---- repaint protocol
void MarkMessageWindowDirty();
bool InvalidateMessageWindow();
/// Renders the window into the overlay when needed; `throttled` waits for a
/// presented frame or 16 ms since the last hand-over.
void RenderMessageWindowImage(bool throttled);
/// Repaints the window at once (a forced render): what every modal view
/// calls when it gives the screen back to the message window.
void RedrawMessageWindowNow();

/// The message window's place over the main window, in the design space the
/// overlay maps into the client (the window is a virtual child there).
struct MessageWindowRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool shown = false;
};
/// The window's size (frame, else background picture, else the text area's
/// extent; at least 1x1) at its stored position clamped into a client of
/// that extent (an axis of extent 0 or less is not clamped).
MessageWindowRect PlaceMessageWindow(const MessageWindowState& s, int client_width, int client_height);
/// Sizes, places and shows or hides the window over the main window; nothing
/// without a main window. The stored position is not changed.
void FitMessageWindowToMain();
/// Steps the button, tooltip and hover fades (the hover fade first follows
/// the pointer); whether one is still running.
bool TickMessageWindowFades();
/// Starts the window's hover fade out when the last pointer position lies
/// outside the window by more than its margin, back in when inside; nothing
/// while the buttons are locked, the window is hidden or no pointer was seen.
void UpdateMessageWindowHoverFade();
std::uint32_t ResolveMessageTextColour(std::uint32_t colour, std::uint8_t readLine);
/// The window's fonts, shadow, outline and ruby colour for text in `colour`.
HorizontalTextStyle MessageTextStyle(const MessageWindowState& s, std::uint32_t colour);
void ClearSpeakerName();
/// Sets the speaker name shown on the name plate; marks the window dirty.
void SetSpeakerName(const std::string& name);
std::int32_t GetMessageWindowChangeCounter();
/// Who last filled the overlay ("(なし)", "メッセージ枠", "メッセージ枠の解除", ...).
std::string GetOverlayOwner();
void SetOverlayOwner(const std::string& owner);
bool IsMessageFrameHeld();

/// Where the window is rendered: the render core (default GetRenderCore())
/// and the client size (default 1280x720) of the main window.
void SetMessageWindowRenderCore(RenderCore* core);
/// The render core the window and the backlog thumbnails use.
RenderCore& GetMessageWindowRenderCore();
void SetMessageWindowClientSizeSource(std::function<bool(int* width, int* height)> source);
/// Presented-frame counter of the run loop (the throttle compares it).
void SetMessageWindowPresentedFrameSource(std::function<std::uint32_t()> source);
/// Drops the chrome and working bitmaps and the overlay hold (shutdown,
/// before the render core and the GUI go).
void ReleaseMessageWindowImages();
/// The working bitmap of the last render (tests); null before one.
const TextCanvas* GetMessageWindowCanvasForTest();

/// The last step of a render: hands the image to the overlay as the
/// message window's, clears dirty and notes the frame and tick.
bool HandMessageImageToOverlay(const TextCanvas& image);

// ---- message text and typewriter
/// In NVL mode adds a paragraph to the page; else types the text out.
bool SetMessageText(const std::string& utf8);
/// Types the text out in the window (NVL's paragraph step left out).
void TypeMessageText(const std::string& utf8);
/// The scenario file and source line of the next message, for the notice
/// about text that does not fit; an empty file: not from a scenario.
void SetMessageSource(const std::string& file, std::size_t line);
/// Logs, once per message, that its text is cut at the bottom of the window
/// or page, naming the message's scenario file and line.
void NoteMessageCut(std::u16string_view text);
/// Empties the text and the typewriter, NVL left as it is.
void ResetMessageText();
void SetMessagePauseSegments(const std::vector<std::pair<std::string, std::int32_t>>& segments);
void ClearMessageWindow();
/// ClearMessageWindow, except while an NVL page shows: a load then keeps the
/// restored page for the line that runs again.
void ClearMessageWindowUnlessNvl();
void CompleteMessageText();
bool IsTextComplete();
std::string GetDisplayedMessageText();
std::int32_t GetTextSpeed();
void SetTextSpeed(std::int32_t ms);
struct RubyColourSetting {
  std::uint8_t hasRubyColour = 0;
  std::uint32_t rubyColour = 0;  ///< 0xRRGGBB
};
RubyColourSetting& GetRubyColourSetting();
/// System.messageWindow.setRubyColor: empty or "default" clears it; false
/// when the text is not a colour.
bool SetRubyColourText(const std::string& text);

struct MessagePreview {
  std::uint8_t previewActive = 0;
  std::int32_t previewX = 0, previewY = 0, previewW = 0, previewH = 0;
  std::u16string previewText;
  std::string previewScene;
  std::uint64_t previewStartTick = 0;
  bool previewStarted = false;  ///< previewStartTick is set (a clock may read 0)
  std::int32_t previewLineSpacing = 100;
};
MessagePreview& GetMessagePreview();
void SetMessagePreview(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const std::string& text,
                       const std::string& scene);
void ClearMessagePreview();
void SetPreviewLineSpacing(std::int32_t percent);
std::int32_t GetPreviewShownChars();

// ---- pictures and layout
bool SetMessageWindowAssets(const std::string& frame, const std::string& background, const std::string& textArea);
void SetAdvanceIcon(const std::string& path, std::int32_t frames, std::int32_t frameW, std::int32_t frameH,
                    std::int32_t intervalMs);
void SetAdvanceIconEnabled(bool enabled);
void SetAdvanceIconPos(std::int32_t x, std::int32_t y);
void SetAdvanceIconSize(std::int32_t w, std::int32_t h);
bool SetMessageWindowPosition(std::int32_t x, std::int32_t y);
bool SetMessageTextArea(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
bool SetMessageBackgroundColour(const std::string& text);
void SetHideWhenEmpty(bool on);
void SetWordWrap(bool on);
bool GetWordWrap();
void SetBackgroundOpacity(float opacity);
float GetBackgroundOpacity();
void BeginAssetBatch();
void EndAssetBatch();
bool GetAdvanceIconSize(std::int32_t* width, std::int32_t* height);
std::u16string GetFolderOfPath(const std::u16string& path);

/// One folder of the frame-picture pre-warm job.
struct PrewarmFolder {
  std::string folder;
  bool readAll = false;  ///< every file, not only those with the suffix
};
/// Reads the folders' picture files (names ending, case-insensitively, with
/// the suffix) in 64 KiB blocks so that the system's file cache holds them;
/// stops early on cancel. Answers the number of files opened.
int PrewarmFrameImagesWorker(const std::vector<PrewarmFolder>& folders, const std::string& suffix,
                             const std::atomic<bool>& cancel);
/// The folders a warm-up reads: the folder of the frame picture (else of the
/// first button's normal picture), its siblings "menubar" and
/// "config/mouse", then each comma-separated extra folder found under an
/// auto path (read whole). Empty when there is no folder or it lies in a pack.
std::vector<PrewarmFolder> MessageWindowWarmUpFolders(const std::string& extra_folders);
/// System.warmMessageWindowImages: starts the worker on its own thread. One
/// warm-up per run: later calls do nothing until the shutdown stopped it.
void StartMessageWindowPrewarm(const std::string& extra_folders);
/// Cancels and joins the worker and allows a new warm-up (shutdown, tests).
void StopMessageWindowPrewarm();
bool IsMessageWindowPrewarmRunning();

/// Draws the still part (background, text-area picture, frame, then the
/// face) in window-local design pixels through the canvas's transform.
void DrawMessageChrome(TextCanvas* canvas);
/// Draws the advance icon's current frame at its drawn size, its top left
/// at (x, y) in design pixels through the canvas's transform, and remembers
/// the frame; false, with nothing drawn, when the icon is off or has no
/// picture.
bool DrawAdvanceIconAt(TextCanvas* canvas, std::int32_t x, std::int32_t y);
/// The smallest y of the visible buttons lying strictly between `top` + 8
/// and `bottom` (window-local design pixels); none when no button does.
std::optional<std::int32_t> TopOfButtonsInTextArea(const MessageWindowState& s, std::int32_t top,
                                                   std::int32_t bottom);

}  // namespace torvex
