// Dialogs composed on pictures of the dialog skin: an 840 x 480 panel that
// receives the texts, button pictures in four states that receive the
// labels, and a backdrop; the detailed backlog-jump dialog is one of them.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/dialogs/image_confirm_dialog.h"

namespace torvex {

inline constexpr int kSkinPanelWidth = 840, kSkinPanelHeight = 480;

/// The parts and labels every skin-image dialog starts from.
struct SkinImageDialogParts {
  std::string panelPart, artPrefix, veilPart;
  std::string firstButton, secondButton;
  std::string fontName;
  std::uint32_t buttonInk = 0xFFFFFFFFu;
};

/// Loads the panel (exactly 840 x 480) and the button states (a missing
/// state copies "_normal"), draws the labels on the buttons and sets the
/// backdrop, a custom layout and the fade-only animation. False when the
/// panel or the normal button picture is missing or wrong.
bool PrepareSkinImageDialog(const SkinImageDialogParts& parts, ImageConfirmRequest* request);

/// What the detailed backlog-jump dialog shows.
struct BacklogJumpDetailContent {
  SkinImageDialogParts parts;
  std::string title, bottomLine;
  std::string tags[3];
  std::string values[2];
  std::string message;
  std::string noImageText, checkLabel;
  std::vector<std::uint8_t> thumbnail;  ///< B G R x
  std::int32_t thumbnailWidth = 0, thumbnailHeight = 0;
  bool showDontAsk = false;
  std::uint32_t titleInk = 0xFFDDEEFFu, tagInk = 0xFFFFFFFFu, valueInk = 0xFFC8DCF2u, valueEdge = 0,
                checkInk = 0xFFC8DCF2u, dimInk = 0xFF5A7A9Au;
};

/// The whole request of the backlog-jump dialog; false when it cannot be made.
bool BuildBacklogJumpDetailRequest(const BacklogJumpDetailContent& content, ImageConfirmRequest* request);
/// Shows it modally: 1 yes, 0 no, -1 when it could not be shown.
int ShowBacklogJumpDetailDialog(const BacklogJumpDetailContent& content, bool* dont_ask);

}  // namespace torvex
