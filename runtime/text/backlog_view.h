// The backlog view: the modal screen in which the player scrolls back
// through the backlog, hears a line's voice again and jumps back to a line.
// Drawn as system-UI sprites over everything else on the 1280 x 720 design
// surface, from pictures of an asset folder, laid out by the numbers of the
// Backlog script object. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torvex {

struct SystemUiSprite;
struct InputEvent;

struct BacklogRect {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
};

struct BacklogColour {
  std::uint8_t r = 0, g = 0, b = 0;
};

/// The view's settings, in design units.
struct BacklogLayout {
  float backgroundOpacity = 1.0f;
  std::string assetDirectory = "backlog";
  std::string fontFamily = "Meiryo";
  float textSize = 14.0f, speakerSize = 14.0f, labelSize = 13.0f;
  BacklogColour speakerColor{220, 100, 130};
  BacklogColour textColor{60, 60, 60};
  BacklogColour labelColor{240, 240, 240};
  BacklogRect frame{10, 10, 1260, 700};
  BacklogRect label{10, 10, 50, 700};
  BacklogRect rowArea{64, 22, 1152, 110};
  std::int32_t rowGap = 1;
  std::int32_t rows = 5;
  BacklogRect portrait{8, 12, 108, 86};
  BacklogRect speaker{124, 8, 148, 24};  ///< inside a row
  BacklogRect text{280, 14, 858, 82};    ///< inside a row
  BacklogRect jumpButton{124, 50, 88, 26};
  BacklogRect voiceButton{124, 78, 88, 26};
  std::int32_t scrollButtonX = 1221, scrollButtonW = 44, scrollButtonH = 32;
  std::int32_t lineUpY = 14, pageUpY = 48, pageDownY = 644, lineDownY = 678;
  BacklogRect track{1231, 82, 24, 560};
  std::int32_t thumbW = 24, thumbH = 80;
  BacklogRect backButton{1140, 676, 120, 36};
  std::int32_t nameMode = 0;  ///< 1: name images
  std::string nameAssetsPath;
};

BacklogLayout& GetBacklogLayout();
/// Stores the picture name of an asset key ("bg", "frame", "btnBack", ...);
/// false for an unknown key.
bool SetBacklogAssetName(const std::string& key, const std::string& name);
/// The picture name of an asset key ("" for an unknown key).
std::string GetBacklogAssetName(const std::string& key);

class BacklogUI final {
 public:
  /// Opens the view and returns once it has closed; nothing while open or
  /// for an empty backlog.
  static void Open();
  /// Opens it during a choice wait; true when the player confirmed a jump.
  /// Otherwise the pointer and key input held meanwhile is dropped and the
  /// message window comes back (the caller ignores the wheel for 300 ms).
  static bool OpenFromChoice();
  static bool IsOpen();
  /// Open, with a part or a row's jump or voice button under the pointer.
  static bool IsPointerOverPart();
  /// Ends the modal loop after the current pass.
  static void Close();
  static void LoadTextures();
  /// Releases every asset texture; the next opening loads them again.
  static void ResetTextures();
  static void ReleaseRowTextures();
  /// Appends the view's sprites (frame pixels) while it is open.
  static void AddSprites(std::vector<SystemUiSprite>* list);
  /// Plays the entry's voice again; whether it played.
  static bool ReplayVoice(std::int32_t index);
  /// Moves the top row (clamped) and rebuilds the row textures.
  static void SetScroll(std::int32_t offset);
  static std::int32_t GetScrollOffset();
  /// Entries fixed at opening.
  static std::int32_t GetEntryCount();
  /// The view's input (client pixels); true when the event was used.
  static bool HandleInput(const InputEvent& event);
  /// The pointer moved (client pixels): hover and thumb dragging. `inside`
  /// false: it left the window (a drag stays where it is).
  static void PointerMoved(int x, int y, bool inside);
};

/// Tests: the client size the view maps into (0 x 0: the main window's),
/// and a hook run on every idle pass of the modal loop.
void SetBacklogViewClientSizeForTest(int width, int height);
void SetBacklogViewIdleHookForTest(std::function<void()> hook);

}  // namespace torvex
