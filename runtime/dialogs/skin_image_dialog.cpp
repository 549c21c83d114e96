/*
 * Builds a dialog request from skin pictures by drawing the texts into them before the window
 * opens. Preparation loads the panel and the button art and labels the buttons; the backlog-jump
 * builder then adds its texts, thumbnail, check box and positions to the same request. A step that
 * fails ends the build, and the caller gets -1 without a window. The texts sit at fixed pixel
 * positions that fit only the one panel size.
 */
#include "runtime/dialogs/skin_image_dialog.h"

#include <utility>

#include "runtime/dialogs/skinned_dialog_renderer.h"

namespace torvex {
namespace {

constexpr const char* kButtonStates[4] = {"_normal", "_rollover", "_pressed", "_inactive"};

bool LabelFaces(const DialogBitmap (&states)[4], const SkinImageDialogParts& parts, const std::string& label,
                DialogBitmap (&faces)[4]) {
  for (int i = 0; i < 4; ++i) {
    // Each label goes on a copy, because the same blank art is used again for the second button.
    faces[i] = states[i];
    if (!DrawDialogText(&faces[i], parts.fontName, label, 0, 8, faces[i].width, 30, 19, parts.buttonInk, 1, 0)) {
      return false;
    }
  }
  return true;
}

// The don't-ask box: both the off and the on picture, else none.
bool AddCheckBox(const BacklogJumpDetailContent& content, ImageConfirmRequest* request) {
  const std::string& prefix = content.parts.artPrefix;
  DialogBitmap off, on, off_over, on_over;
  // Without both pictures the request is left as it is and the result is still true: the dialog
  // may open without this art. False is kept for a drawing that failed.
  if (!LoadSkinImage(prefix + "_check_off", &off) || !LoadSkinImage(prefix + "_check_on", &on)) return true;
  if (!LoadSkinImage(prefix + "_check_off_rollover", &off_over)) off_over = off;
  if (!LoadSkinImage(prefix + "_check_on_rollover", &on_over)) on_over = on;
  // The label starts 42 pixels in and its width shrinks by the same amount, so it ends at the
  // picture's right edge.
  for (DialogBitmap* image : {&off, &off_over, &on, &on_over}) {
    if (!DrawDialogText(image, content.parts.fontName, content.checkLabel, 42, 4, image->width - 42, 28, 16,
                        content.checkInk, 0, 0)) {
      return false;
    }
  }
  request->checkOffImages[0] = std::move(off);
  request->checkOffImages[1] = std::move(off_over);
  request->checkOnImages[0] = std::move(on);
  request->checkOnImages[1] = std::move(on_over);
  request->checkPos[0] = 516;
  request->checkPos[1] = 550;
  return true;
}

bool DrawBacklogJumpDetailTexts(const BacklogJumpDetailContent& c, DialogBitmap* panel) {
  const std::string& font = c.parts.fontName;
  // The flag is chained with && from here on, so after the first failure the later drawings are
  // skipped.
  bool ok = DrawDialogText(panel, font, c.title, 0, 14, 840, 40, 26, c.titleInk, 1, 0);
  // The buffer must hold four bytes a pixel before it is read: 320 x 180 needs 230400. The factors
  // are widened first, so that the product is not computed in int.
  const bool has_thumbnail =
      c.thumbnailWidth > 0 && c.thumbnailHeight > 0 &&
      c.thumbnail.size() >= static_cast<std::size_t>(c.thumbnailWidth) * static_cast<std::size_t>(c.thumbnailHeight) * 4;
  if (has_thumbnail) {
    ok = ok && DrawCoverCropped(panel, c.thumbnail, c.thumbnailWidth, c.thumbnailHeight, 32, 78, 416, 234);
  } else {
    ok = ok && DrawDialogText(panel, font, c.noImageText, 32, 180, 416, 30, 20, c.dimInk, 1, 0);
  }
  for (int i = 0; i < 3; ++i) {
    // The tags stand 60 pixels apart, at y 74, 134 and 194; each value begins 28 pixels below its
    // tag.
    ok = ok && DrawDialogText(panel, font, c.tags[i], 472, 74 + 60 * i, 124, 26, 15, c.tagInk, 1, 0);
  }
  ok = ok && DrawDialogText(panel, font, c.values[0], 478, 102, 334, 26, 17, c.valueInk, 0, c.valueEdge);
  ok = ok && DrawDialogText(panel, font, c.values[1], 478, 162, 334, 26, 17, c.valueInk, 0, c.valueEdge);
  // Four lines of 24 pixels from y 222 end at 318, above the bottom line at 334. A longer message
  // is cut by the wrapper, and an empty one draws nothing.
  const std::vector<std::string> lines = WrapByCharacterCount(c.message, 21, 4);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ok = ok && DrawDialogText(panel, font, lines[i], 478, 222 + 24.0 * static_cast<double>(i), 334, 24, 15,
                              c.valueInk, 0, c.valueEdge);
  }
  return ok && DrawDialogText(panel, font, c.bottomLine, 28, 334, 784, 28, 17, c.titleInk, 1, 0);
}

}  // namespace

bool PrepareSkinImageDialog(const SkinImageDialogParts& parts, ImageConfirmRequest* request) {
  *request = ImageConfirmRequest{};
  // Another size is refused, not scaled, since the text positions are absolute. The request may be
  // partly filled when false comes back.
  if (!LoadSkinImage(parts.panelPart, &request->panel) || request->panel.width != kSkinPanelWidth ||
      request->panel.height != kSkinPanelHeight) {
    return false;
  }
  DialogBitmap states[4];
  if (!LoadSkinImage(parts.artPrefix + "_btn" + kButtonStates[0], &states[0])) return false;
  for (int i = 1; i < 4; ++i) {
    if (!LoadSkinImage(parts.artPrefix + "_btn" + kButtonStates[i], &states[i])) states[i] = states[0];
  }
  if (!LabelFaces(states, parts, parts.firstButton, request->yesImages) ||
      !LabelFaces(states, parts, parts.secondButton, request->noImages)) {
    return false;
  }
  // The result needs no test, as a missing veil gives the plain shield instead.
  request->background = MakeBackdrop(parts.veilPart);
  request->customLayout = true;
  request->animation = 0;
  return true;
}

bool BuildBacklogJumpDetailRequest(const BacklogJumpDetailContent& content, ImageConfirmRequest* request) {
  if (!PrepareSkinImageDialog(content.parts, request)) return false;
  // Must follow the preparation, which resets the request and loads the panel that is drawn on
  // here.
  if (!DrawBacklogJumpDetailTexts(content, &request->panel)) return false;
  if (content.showDontAsk && !AddCheckBox(content, request)) return false;
  request->yesPos[0] = 420;
  request->yesPos[1] = 500;
  request->noPos[0] = 660;
  request->noPos[1] = 500;
  request->showDontAsk = content.showDontAsk;
  return true;
}

int ShowBacklogJumpDetailDialog(const BacklogJumpDetailContent& content, bool* dont_ask) {
  *dont_ask = false;
  ImageConfirmRequest request;
  if (!BuildBacklogJumpDetailRequest(content, &request)) return -1;
  return ShowBuiltImageDialog(std::move(request), dont_ask);
}

}  // namespace torvex
