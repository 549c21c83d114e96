// The update dialog: the question before an update and the two notices,
// composed on the dialog skin's pictures with the versions and the list of
// changes. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dialogs/skin_image_dialog.h"

namespace torvex {

struct UpdateDialogContent {
  SkinImageDialogParts parts;
  std::string caption, note;
  std::string labels[3];
  std::string currentVersion, newVersion;
  std::vector<std::string> changeLines;
  bool singleButton = false;
  std::uint32_t ink = 0xFFDDEEFFu, tagInk = 0xFFFFFFFFu, valueInk = 0xFFC8DCF2u, valueEdge = 0;
};

/// Paragraph lines of `per_line` characters: blank lines at the start and
/// end dropped, runs of blank lines kept as one, control bytes as blanks;
/// past `max_lines` the last kept line is cut and ends in "…".
std::vector<std::string> WrapTextToLines(std::string_view text, int per_line, int max_lines);

/// The texts, skin parts, font and colours of a mode: 0 asks before an
/// update, 1 is a notice with an open button, any other a notice with one
/// close button.
UpdateDialogContent BuildUpdateDialogContent(int mode, const std::string& current, const std::string& next,
                                             const std::string& body);
/// The request of the content; false when the skin cannot make it.
bool BuildUpdateDialogRequest(const UpdateDialogContent& content, ImageConfirmRequest* request);

/// -2 while an image dialog is open, -1 for the system style ("upd.confirmStyle"
/// exactly "system") or when the dialog cannot be shown, else 1 yes, 0 no.
int ShowUpdateDialog(int mode, const std::string& current, const std::string& next, const std::string& body);

}  // namespace torvex
