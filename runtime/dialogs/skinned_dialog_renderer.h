// Drawing shared by the skinned dialogs: the default shield and the skin
// backdrop, skin parts by name, the caption picture of a confirmation's
// text, the cover crop of a slot thumbnail and fixed-count line wrapping.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dialogs/dialog_image_loader.h"
#include "runtime/dialogs/image_confirm_dialog.h"

namespace torvex {

inline constexpr int kDialogScreenWidth = 1280;
inline constexpr int kDialogScreenHeight = 720;

/// 1280 x 720, black at alpha 140.
DialogBitmap MakeDefaultShield();
/// The skin part at 1280 x 720 (stretched when its size differs); the
/// default shield when it does not load.
DialogBitmap MakeBackdrop(const std::string& part);
/// A skin part by its name inside the skin folder; false when the name
/// resolves to nothing or the picture does not decode.
bool LoadSkinImage(const std::string& part, DialogBitmap* out);

/// The message text as a 470-pixel-wide picture, 34 pixels a line plus 12,
/// white bold text over a soft shadow, centred, a line too wide for the
/// picture wrapped onto the next; false for an empty text or
/// when nothing can be drawn.
bool RenderCaptionImage(const std::string& text, DialogBitmap* out);

/// The source rectangle of a thumbnail drawn cover-cropped into an area:
/// the central part with the area's aspect ratio.
struct DialogSourceRect {
  double x = 0, y = 0, width = 0, height = 0;
};
DialogSourceRect CoverCropSource(int image_width, int image_height, double area_width, double area_height);

/// Draws one line of text onto the picture in the rectangle, vertically
/// centred, alignment 1 centred else left, cut with "…" when too wide; an
/// edge colour with alpha draws a one-pixel outline first. An empty family
/// is Meiryo. False when the picture cannot be drawn on.
bool DrawDialogText(DialogBitmap* image, const std::string& family, const std::string& text, double x, double y,
                    double width, double height, int size, std::uint32_t argb, int alignment, std::uint32_t edge);
/// Draws B G R x pixels (the fourth byte ignored) cover-cropped into the area.
bool DrawCoverCropped(DialogBitmap* image, const std::vector<std::uint8_t>& bgrx, int width, int height, int area_x,
                      int area_y, int area_width, int area_height);

/// Lines of `per_line` characters (no word boundaries; "\n" and "\r" become
/// blanks), at most `max_lines`; the last allowed line ends in "…" when more
/// text follows it.
std::vector<std::string> WrapByCharacterCount(std::string_view text, int per_line, int max_lines);


/// What the drawn save/load slot dialog shows.
struct SlotDialogContent {
  std::string title, firstButton, secondButton;
  std::string tags[4];
  std::string values[4];  ///< the third may take two lines
  std::string noImageText;
  std::vector<std::uint8_t> thumbnail;  ///< B G R x, the fourth byte ignored
  std::int32_t thumbnailWidth = 0, thumbnailHeight = 0;
  bool showDontAsk = false;
  std::function<void()> onYes;  ///< ImageConfirmRequest::onYes
};

/// The slot dialog's colour of a part ("panel", "border", "titleBar",
/// "titleText", "tag", "tagText", "value", "button", "buttonText"), 0xAARRGGBB,
/// as System.saveLoad.setDialogColor set it; a key never set gives its
/// built-in colour, an unknown key white.
std::uint32_t GetSlotDialogColor(const std::string& key);

inline constexpr int kSlotPanelWidth = 820, kSlotPanelHeight = 430;
inline constexpr int kSlotThumbX = 22, kSlotThumbY = 66, kSlotThumbWidth = 432, kSlotThumbHeight = 243;
inline constexpr int kSlotButtonWidth = 180, kSlotButtonHeight = 46;

/// The 820 x 430 panel: body, title bar, thumbnail (or the no-image text)
/// and the four tag rows.
bool DrawSlotDialogPanel(const SlotDialogContent& content, DialogBitmap* out);
/// One 180 x 46 button face; state 0 normal, 1 rollover, 2 pressed, 3 inactive.
bool DrawSlotButtonFace(const std::string& label, int state, DialogBitmap* out);
/// Shows the drawn slot dialog modally: 1 yes, 0 no, -1 when it could not be
/// shown (the caller falls back). `dont_ask` is the check box's tick.
int ShowSlotDialog(const SlotDialogContent& content, bool* dont_ask);
/// Shows a request whose pictures are all made: 1 yes, 0 no, -1 when it
/// did not come up; `dont_ask` is the tick of a shown dialog.
int ShowBuiltImageDialog(ImageConfirmRequest request, bool* dont_ask);

}  // namespace torvex
