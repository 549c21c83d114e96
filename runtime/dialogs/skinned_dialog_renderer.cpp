/*
 * Draws the dialogs' pictures in memory and hands them as requests to the image dialog window.
 * Drawing goes through a text canvas whose pixels are then copied into a plain bitmap; the slot
 * dialog is painted wholly from colours, while the skin helpers load pictures or add text to
 * existing ones. The box-text helper serves both the slot dialog and the skin pictures, so a
 * change to it shows in both. Failures come back as false, or as -1 from the functions that show a
 * dialog, while a backdrop falls back to a plain shield.
 */
#include "runtime/dialogs/skinned_dialog_renderer.h"

#include <algorithm>
#include <map>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/text.h"
#include "platform/text_canvas.h"
#include "runtime/api/system_screen_settings.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/dialogs/dialog_image_skin.h"
#include "runtime/dialogs/image_confirm_window.h"
#include "runtime/dialogs/markup_tags.h"
#include "runtime/text/text_draw.h"

namespace torvex {
namespace {

// The width is fixed and the height follows the number of lines: three lines give 34 * 3 + 12 =
// 114 pixels.
constexpr int kCaptionWidth = 470;
constexpr int kCaptionLineHeight = 34;
constexpr int kCaptionPadding = 12;

bool CanvasToBitmap(const TextCanvas& canvas, DialogBitmap* out) {
  const int row = canvas.Width() * 4;
  out->width = canvas.Width();
  out->height = canvas.Height();
  out->pixels.resize(static_cast<std::size_t>(row) * canvas.Height());
  for (int y = 0; y < canvas.Height(); ++y) {
    // Copied row by row, because the canvas stride may be larger than the four bytes a pixel that
    // the bitmap keeps without gaps.
    std::memcpy(out->pixels.data() + static_cast<std::size_t>(y) * row,
                canvas.Pixels() + static_cast<std::size_t>(y) * canvas.Stride(), row);
  }
  return out->IsValid();
}

std::vector<std::u16string> SplitLines(const std::u16string& text) {
  // Starting with one line means that empty text gives one empty line, and a break at the very end
  // adds an empty last line. "a\r\nb" gives two lines, since the CR is dropped.
  std::vector<std::u16string> lines(1);
  for (char16_t unit : text) {
    if (unit == u'\n') {
      lines.emplace_back();
    } else if (unit != u'\r') {
      lines.back() += unit;
    }
  }
  return lines;
}

// The lines of the text as they fit the width in the canvas's font: each
// line of the text broken between characters where the next one would run
// past the width (a pair of surrogates stays together).
std::vector<std::u16string> WrapLinesToWidth(TextCanvas& canvas, const std::vector<std::u16string>& lines,
                                             int width) {
  std::vector<std::u16string> wrapped;
  for (const std::u16string& text : lines) {
    std::u16string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::size_t units = 1;
      if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] <= 0xDFFF) {
        units = 2;
      }
      const std::u16string_view next(text.data() + i, units);
      // The test for an empty line lets a character wider than the whole width stand alone;
      // without it, empty lines would be added before such characters.
      if (!line.empty() && canvas.MeasureText(line + std::u16string(next)) > width) {
        wrapped.push_back(std::move(line));
        line.clear();
      }
      line += next;
      // Steps over the second half of a surrogate pair; the loop itself adds the other one.
      i += units - 1;
    }
    // Runs for an empty source line too, so blank lines in the text keep their height.
    wrapped.push_back(std::move(line));
  }
  return wrapped;
}

// Centred lines of text in the rectangle (no wrapping).
void DrawCentredLines(TextCanvas& canvas, const std::vector<std::u16string>& lines, double x, double y, double width,
                      double height, std::uint32_t argb) {
  // At least 1, so that a font without a usable height still gives lines that move downwards.
  const int line_height = std::max(1, canvas.Metrics().height);
  // The block is centred as a whole: two lines of 30 in a height of 80 start 10 below the top. A
  // block taller than the area sticks out equally above and below.
  const double top = y + (height - static_cast<double>(line_height) * static_cast<double>(lines.size())) / 2.0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double left = x + (width - canvas.MeasureText(lines[i])) / 2.0;
    canvas.DrawText(left, top + static_cast<double>(line_height * static_cast<int>(i)), lines[i], argb);
  }
}

}  // namespace

DialogBitmap MakeDefaultShield() {
  DialogBitmap shield;
  shield.width = kDialogScreenWidth;
  shield.height = kDialogScreenHeight;
  // Black at alpha 140, written once a byte: a row, then the rows.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(kDialogScreenWidth) * 4, 0);
  for (std::size_t i = 3; i < row.size(); i += 4) row[i] = 140;
  shield.pixels.reserve(row.size() * kDialogScreenHeight);
  for (int y = 0; y < kDialogScreenHeight; ++y) shield.pixels.insert(shield.pixels.end(), row.begin(), row.end());
  return shield;
}

// The output is emptied first, so an unresolved part does not leave an older picture behind. An
// empty path never reaches the loader.
bool LoadSkinImage(const std::string& part, DialogBitmap* out) {
  *out = DialogBitmap{};
  const std::string path = DialogImageSkin::Instance().ResolveRelative(part);
  return !path.empty() && LoadDialogImagePixels(path, out);
}

// Always gives a picture: a missing part, no canvas or a failed copy each end in the default
// shield.
DialogBitmap MakeBackdrop(const std::string& part) {
  DialogBitmap image;
  if (!LoadSkinImage(part, &image)) return MakeDefaultShield();
  // A picture that already has the screen's size is returned directly, which saves the canvas and
  // a copy.
  if (image.width == kDialogScreenWidth && image.height == kDialogScreenHeight) return image;
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(kDialogScreenWidth, kDialogScreenHeight);
  DialogBitmap scaled;
  if (canvas == nullptr) return MakeDefaultShield();
  // The whole picture is stretched over the whole screen, so one of other proportions is
  // distorted, not cropped.
  canvas->DrawImage(image.pixels.data(), image.width, image.height, image.width * 4, 0, 0, image.width, image.height,
                    0, 0, kDialogScreenWidth, kDialogScreenHeight, 1.0);
  if (!CanvasToBitmap(*canvas, &scaled)) return MakeDefaultShield();
  return scaled;
}

bool RenderCaptionImage(const std::string& text, DialogBitmap* out) {
  *out = DialogBitmap{};
  const std::u16string wide = Utf8ToWide(text);
  if (wide.empty()) return false;
  TextFontSpec font;
  font.family = MapFontFamily("Meiryo");
  font.pixelHeight = 22;
  font.weight = 700;
  // A line wider than the picture wraps, and the picture grows by a line
  // for each wrap, so that all of the prompt is seen.
  std::unique_ptr<TextCanvas> scratch = TextCanvas::Create(1, 1);
  if (scratch == nullptr) return false;
  scratch->SetFont(font);
  const std::vector<std::u16string> lines = WrapLinesToWidth(*scratch, SplitLines(wide), kCaptionWidth);
  const int height = kCaptionLineHeight * static_cast<int>(lines.size()) + kCaptionPadding;
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(kCaptionWidth, height);
  if (canvas == nullptr) return false;
  // The font is set again because this is another canvas; it must be the font used for measuring,
  // or the line ends would no longer fit.
  canvas->SetFont(font);
  // The shadow, half-transparent black two pixels right and down, goes first so that the white
  // text lies on top of it.
  DrawCentredLines(*canvas, lines, 2, 2, kCaptionWidth, height, 0xA0000000u);
  DrawCentredLines(*canvas, lines, 0, 0, kCaptionWidth, height, 0xFFFFFFFFu);
  return CanvasToBitmap(*canvas, out);
}

// Finds the centred part of an image that fills an area without distortion. For 800 x 600 into 416
// x 234 the scales are 0.39 by height and 0.52 by width; the larger gives a source of 800 x 450 at
// y 75.
DialogSourceRect CoverCropSource(int image_width, int image_height, double area_width, double area_height) {
  DialogSourceRect source;
  // Guards the divisions below; an image without a size gets the rectangle's default values.
  if (image_width < 1 || image_height < 1) return source;
  // The larger scale covers the area in both directions. The smaller one would need a source
  // larger than the image and leave bars.
  const double scale = std::max(area_height / image_height, area_width / image_width);
  source.width = area_width / scale;
  source.height = area_height / scale;
  source.x = (image_width - source.width) / 2.0;
  source.y = (image_height - source.height) / 2.0;
  return source;
}

// Breaks by number of characters, not by measured width, so the caller picks a count that suits
// its font and area.
std::vector<std::string> WrapByCharacterCount(std::string_view text, int per_line, int max_lines) {
  std::vector<std::string> lines;
  if (max_lines <= 0) return lines;
  std::vector<std::string> characters = SplitUtf8Characters(text);
  for (std::string& character : characters) {
    // Breaks become blanks and still count as characters, so CR LF takes two places and never
    // starts a line of its own.
    if (character == "\n" || character == "\r") character = " ";
  }
  const std::size_t width = static_cast<std::size_t>(std::max(per_line, 0));
  std::size_t at = 0;
  while (at < characters.size() && static_cast<int>(lines.size()) < max_lines) {
    const bool last = static_cast<int>(lines.size()) == max_lines - 1;
    std::string line;
    // Only the last permitted line is shortened, and only when more is left than fits. With 21 a
    // line and 4 lines, 84 characters fit whole; with 85 the fourth line holds 20 and the
    // ellipsis.
    if (last && characters.size() - at > width) {
      for (std::size_t i = 0; i + 1 < width; ++i) line += characters[at + i];
      lines.push_back(line + "…");
      break;
    }
    // At least one character is taken each time, so that a width of zero or less cannot keep the
    // loop from advancing.
    const std::size_t end = std::min(characters.size(), at + std::max<std::size_t>(width, 1));
    for (std::size_t i = at; i < end; ++i) line += characters[i];
    lines.push_back(std::move(line));
    at = end;
  }
  return lines;
}

namespace {

// Lightens or darkens a colour and leaves its alpha alone. 0xFF2E6EB8 with 36 becomes 0xFF5292DC,
// and with -30 it becomes 0xFF10509A.
std::uint32_t ShiftChannels(std::uint32_t argb, int delta) {
  std::uint32_t out = argb & 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    // Clamping keeps a channel from wrapping round or spilling into its neighbour's bits.
    const int channel = std::clamp(static_cast<int>((argb >> shift) & 0xFFu) + delta, 0, 255);
    out |= static_cast<std::uint32_t>(channel) << shift;
  }
  return out;
}

TextFontSpec MeiryoFont(int pixels, bool bold) {
  TextFontSpec font;
  font.family = MapFontFamily("Meiryo");
  font.pixelHeight = pixels;
  font.weight = bold ? 700 : 400;
  return font;
}

// Text in a rectangle: alignment 0 near, 1 centre, 2 far; one line centred
// vertically, or with a limit above 1 wrapped from the top inside the height.
void DrawBoxText(TextCanvas& canvas, const std::string& text, double x, double y, double width, double height,
                 int pixels, bool bold, std::uint32_t argb, int alignment, int line_limit,
                 const std::string& family = {}, std::uint32_t edge = 0) {
  const std::u16string wide = Utf8ToWide(text);
  // Empty text or an empty area draws nothing and reports nothing, so callers can pass missing
  // labels without a test.
  if (wide.empty() || width <= 0 || height <= 0) return;
  TextFontSpec font = MeiryoFont(pixels, bold);
  if (!family.empty()) font.family = MapFontFamily(family);
  canvas.SetFont(font);
  // Must come after the font is set, since the metrics are those of the current font.
  const int line_height = std::max(1, canvas.Metrics().height);
  std::vector<std::u16string> lines;
  // The limit only chooses between the two layouts. In the second one the number of lines comes
  // from the height: 44 pixels with lines of 20 give two.
  if (line_limit <= 1) {
    lines.push_back(FitTextToWidth(&canvas, wide, width));
  } else {
    const int fit = std::max(1, static_cast<int>(height) / line_height);
    std::u16string line;
    for (std::size_t i = 0; i < wide.size(); ++i) {
      // A first character that is too wide is kept, not moved on, so no empty line is added.
      if (canvas.MeasureText(line + wide[i]) > width && !line.empty()) {
        // On the last line that fits, all the remaining text goes to the fitting function in one
        // piece. The line is then cleared so that the code after the loop does not add it a second
        // time.
        if (static_cast<int>(lines.size()) + 1 == fit) {
          lines.push_back(FitTextToWidth(&canvas, line + wide.substr(i), width));
          line.clear();
          break;
        }
        lines.push_back(line);
        line.clear();
      }
      line += wide[i];
    }
    if (!line.empty()) lines.push_back(line);
  }
  // A single line is centred in the height, while wrapped text starts at the top.
  const double top = line_limit <= 1 ? y + (height - line_height) / 2.0 : y;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int measured = canvas.MeasureText(lines[i]);
    const double left = alignment == 1 ? x + (width - measured) / 2.0 : alignment == 2 ? x + width - measured : x;
    const double line_top = top + static_cast<double>(line_height) * static_cast<double>(i);
    // True when the edge colour has any alpha at all, so the default 0 draws no outline.
    if (edge > 0x00FFFFFFu) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          // Eight copies, each one pixel off, form the outline. The middle is left out because the
          // text itself is drawn there last.
          if (dx != 0 || dy != 0) canvas.DrawText(left + dx, line_top + dy, lines[i], edge);
        }
      }
    }
    canvas.DrawText(left, line_top, lines[i], argb);
  }
}

// B G R x pixels drawn opaque, cover-cropped into the area.
void DrawThumbnail(TextCanvas& canvas, const std::vector<std::uint8_t>& bgrx, int width, int height, int area_x,
                   int area_y, int area_width, int area_height) {
  std::vector<std::uint8_t> opaque = bgrx;
  // The fourth byte carries no meaning in the source but would act as alpha when drawn, so it is
  // set to full in a copy; the caller's buffer stays unchanged.
  for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 0xFF;
  const DialogSourceRect source = CoverCropSource(width, height, area_width, area_height);
  canvas.DrawImage(opaque.data(), width, height, width * 4, source.x, source.y, source.width, source.height, area_x,
                   area_y, area_width, area_height, 1.0);
}

// Fills the faces in state order and stops at the first failure, so earlier entries may already be
// drawn when false comes back.
bool MakeSlotButtonFaces(const std::string& label, DialogBitmap (&faces)[4]) {
  for (int state = 0; state < 4; ++state) {
    if (!DrawSlotButtonFace(label, state, &faces[state])) return false;
  }
  return true;
}

}  // namespace

// Looks in the game's configured colours first, then in the built-in ones. An unknown key gives
// opaque white, so a misspelt key shows up as white and not as an error.
std::uint32_t GetSlotDialogColor(const std::string& key) {
  const std::map<std::string, std::uint32_t>& set = GetSaveLoadDialogLook().colours;
  const auto it = set.find(key);
  if (it != set.end()) return it->second;
  static const std::map<std::string, std::uint32_t> kDefaults = {
      {"panel", 0xFF0C1428u}, {"border", 0xFF78BEF0u}, {"titleBar", 0xFF1E5096u},
      {"titleText", 0xFFFFFFFFu}, {"tag", 0xFF3C82D2u}, {"tagText", 0xFFFFFFFFu},
      {"value", 0xFFE2F0FFu}, {"button", 0xFF2E6EB8u}, {"buttonText", 0xFFFFFFFFu}};
  const auto known = kDefaults.find(key);
  return known == kDefaults.end() ? 0xFFFFFFFFu : known->second;
}


// Paints one button for one state: 0 as configured, 1 lighter with a brighter and thicker border,
// 2 darker, 3 grey. The lighter and darker faces are derived from the configured colour, so
// setting "button" alone changes all three.
bool DrawSlotButtonFace(const std::string& label, int state, DialogBitmap* out) {
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(kSlotButtonWidth, kSlotButtonHeight);
  if (canvas == nullptr) return false;
  const std::uint32_t button = GetSlotDialogColor("button");
  std::uint32_t base = button;
  if (state == 1) base = ShiftChannels(button, 36);
  if (state == 2) base = ShiftChannels(button, -30);
  // The grey face and its grey text are fixed and do not follow the configured colours.
  if (state == 3) base = 0xFF505860u;
  const bool rollover = state == 1;
  canvas->DrawRoundedRect(1, 1, 178, 44, 8, base, rollover ? 0xFFBFE6FFu : GetSlotDialogColor("border"),
                          rollover ? 2.0 : 1.5);
  DrawBoxText(*canvas, label, 0, 0, kSlotButtonWidth, kSlotButtonHeight, 19, true,
              state == 3 ? 0xFFA0A8B0u : GetSlotDialogColor("buttonText"), 1, 1);
  return CanvasToBitmap(*canvas, out);
}

// Paints from back to front: panel, title bar, thumbnail, then the four rows. Later shapes cover
// earlier ones, so the order of the calls matters.
bool DrawSlotDialogPanel(const SlotDialogContent& content, DialogBitmap* out) {
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(kSlotPanelWidth, kSlotPanelHeight);
  if (canvas == nullptr) return false;
  canvas->DrawRoundedRect(1, 1, 818, 428, 10, GetSlotDialogColor("panel"), GetSlotDialogColor("border"), 2.0);
  // Title bar: rounded top corners, square bottom edge at y = 44.
  canvas->DrawRoundedRect(2, 2, 816, 42, 9, GetSlotDialogColor("titleBar"), 0, 0);
  canvas->FillRect(2, 24, 816, 20, GetSlotDialogColor("titleBar"));
  DrawBoxText(*canvas, content.title, 22, 4, 776, 38, 22, true, GetSlotDialogColor("titleText"), 0, 1);

  // The dark ground fills the thumbnail's place first, so the substitute text has something to
  // stand on when there is no picture.
  canvas->FillRect(kSlotThumbX, kSlotThumbY, kSlotThumbWidth, kSlotThumbHeight, 0xFF040810u);
  const int tw = content.thumbnailWidth, th = content.thumbnailHeight;
  // Both sizes must be positive and the buffer long enough for four bytes a pixel; otherwise the
  // substitute text is shown, not a partial picture.
  const bool has_thumbnail = tw >= 1 && th >= 1 &&
                             content.thumbnail.size() >= static_cast<std::size_t>(tw) * static_cast<std::size_t>(th) * 4;
  if (has_thumbnail) {
    DrawThumbnail(*canvas, content.thumbnail, tw, th, kSlotThumbX, kSlotThumbY, kSlotThumbWidth, kSlotThumbHeight);
  } else {
    DrawBoxText(*canvas, content.noImageText, kSlotThumbX, kSlotThumbY, kSlotThumbWidth, kSlotThumbHeight, 20, true,
                0xFF5A7090u, 1, 1);
  }
  // Drawn after the picture and without a fill, so the frame stays visible and does not hide the
  // thumbnail.
  canvas->DrawRoundedRect(kSlotThumbX, kSlotThumbY, kSlotThumbWidth, kSlotThumbHeight, 0, 0,
                          GetSlotDialogColor("border"), 1.0);

  // The first three rows are 62 apart and the last follows after 72, because the third value is
  // two lines high: 190 + 27 + 44 = 261, just above 262.
  const int kRowY[4] = {66, 128, 190, 262};
  for (int k = 0; k < 4; ++k) {
    const int y = kRowY[k];
    canvas->DrawRoundedRect(476, y, 132, 24, 11, GetSlotDialogColor("tag"), 0, 0);
    DrawBoxText(*canvas, content.tags[k], 476, y, 132, 24, 13, true, GetSlotDialogColor("tagText"), 1, 1);
    const bool two_lines = k == 2;
    // The value begins 27 below the tag's top, three pixels under the 24 high tag. The two-line
    // value uses a smaller size.
    DrawBoxText(*canvas, content.values[k], 484, y + 27, 314, two_lines ? 44 : 26, two_lines ? 16 : 18, false,
                GetSlotDialogColor("value"), 0, two_lines ? 2 : 1);
  }
  return CanvasToBitmap(*canvas, out);
}

int ShowSlotDialog(const SlotDialogContent& content, bool* dont_ask) {
  *dont_ask = false;
  ImageConfirmRequest request;
  request.background = MakeDefaultShield();
  // The panel and both sets of faces are drawn before anything is shown, so a failure here opens
  // no window.
  if (!DrawSlotDialogPanel(content, &request.panel) || !MakeSlotButtonFaces(content.firstButton, request.yesImages) ||
      !MakeSlotButtonFaces(content.secondButton, request.noImages)) {
    return -1;
  }
  request.showDontAsk = content.showDontAsk;
  request.onYes = content.onYes;
  request.animation = 0;
  request.customLayout = false;
  // The slot's summary and the pictures drawn from it end with a frame of
  // their own, so that the question's first frame holds only its one timed
  // paint: both together are more than a frame's time on a busy machine.
  const bool ticking = IsMainLoopTicking();
  // The flag is off only for the one call below and then gets back the value it had, whether that
  // was true or false.
  SetMainLoopTicking(false);
  KeepAliveIfStalled(0);
  SetMainLoopTicking(ticking);
  return ShowBuiltImageDialog(std::move(request), dont_ask);
}

// Keeps "not shown" apart from "no": -1 is returned only when the window did not open, and the
// don't-ask answer is then left at false.
int ShowBuiltImageDialog(ImageConfirmRequest request, bool* dont_ask) {
  *dont_ask = false;
  bool shown = false;
  const bool yes = ShowImageConfirmDialog(std::move(request), &shown);
  if (!shown) return -1;
  *dont_ask = TakeImageDialogDontAsk();
  return yes ? 1 : 0;
}

// Draws one line of text into an existing bitmap and replaces its pixels with the result. Each
// call carries the whole picture into a canvas and back, so the cost grows with the picture, not
// with the text.
bool DrawDialogText(DialogBitmap* image, const std::string& family, const std::string& text, double x, double y,
                    double width, double height, int size, std::uint32_t argb, int alignment, std::uint32_t edge) {
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(image->width, image->height);
  if (canvas == nullptr || !image->IsValid()) return false;
  canvas->DrawImage(image->pixels.data(), image->width, image->height, image->width * 4, 0, 0, image->width,
                    image->height, 0, 0, image->width, image->height, 1.0);
  // Only alignment 1 centres; any other value means near, so far alignment cannot be reached from
  // here. An empty family becomes Meiryo.
  DrawBoxText(*canvas, text, x, y, width, height, size, false, argb, alignment == 1 ? 1 : 0, 1,
              family.empty() ? std::string("Meiryo") : family, edge);
  return CanvasToBitmap(*canvas, image);
}

// The source buffer must hold width * height * 4 bytes; callers check that first, as the
// backlog-jump panel does. The old picture is drawn first and stays visible around the area.
bool DrawCoverCropped(DialogBitmap* image, const std::vector<std::uint8_t>& bgrx, int width, int height, int area_x,
                      int area_y, int area_width, int area_height) {
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(image->width, image->height);
  if (canvas == nullptr || !image->IsValid()) return false;
  canvas->DrawImage(image->pixels.data(), image->width, image->height, image->width * 4, 0, 0, image->width,
                    image->height, 0, 0, image->width, image->height, 1.0);
  DrawThumbnail(*canvas, bgrx, width, height, area_x, area_y, area_width, area_height);
  return CanvasToBitmap(*canvas, image);
}

}  // namespace torvex
