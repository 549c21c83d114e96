/*
 * Builds and shows the skinned update dialog in three modes: 0 asks about an update, 1 offers to
 * open a page and any other is a notice with one button. ShowUpdateDialog first turns texts,
 * script variables and wrapped body lines into an UpdateDialogContent, then draws that onto the
 * skin's panel as an ImageConfirmRequest, and finally hands the request over to be shown. Negative
 * results tell the caller why nothing appeared: -2 when another image dialog is open, -1 when a
 * plain dialog should be used instead.
 */
#include "runtime/dialogs/update_dialog.h"

#include <utility>

#include "platform/text.h"
#include "runtime/core/localization.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/dialogs/image_confirm_window.h"
#include "runtime/dialogs/markup_tags.h"
#include "runtime/dialogs/skinned_dialog_renderer.h"
#include "runtime/text/font_settings.h"

namespace torvex {
namespace {

// Counted in characters, not pixels. Both limits go with the text area and row height used in
// BuildUpdateDialogRequest, so change them together.
constexpr int kChangeWidth = 46;
constexpr int kChangeLines = 6;
constexpr std::size_t kVersionLength = 40;

std::string VarOr(const std::string& name, const std::string& fallback) {
  const std::string value = GetScriptVarString(name);
  return value.empty() ? fallback : value;
}

std::string TrimBlanks(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

std::string VersionOrDash(const std::string& version) { return version.empty() ? std::string("—") : version; }

}  // namespace

// Breaks text into trimmed lines of at most per_line characters, where 0 means no width limit.
// Leading and trailing blank lines vanish, and runs of blank lines inside shrink to one.
std::vector<std::string> WrapTextToLines(std::string_view text, int per_line, int max_lines) {
  std::vector<std::string> lines;
  std::string line;
  int count = 0;
  // Starts true so that blank lines before the first text are dropped.
  bool last_blank = true;
  // Ends a line at the width limit or at the end of the text. Unlike a real newline, it never adds
  // a blank line.
  const auto soft_flush = [&]() {
    const std::string trimmed = TrimBlanks(line);
    if (!trimmed.empty()) {
      lines.push_back(trimmed);
      last_blank = false;
    }
    line.clear();
    count = 0;
  };
  for (const std::string& character : SplitUtf8Characters(text)) {
    if (character == "\r") continue;
    if (character == "\n") {
      const std::string trimmed = TrimBlanks(line);
      if (!trimmed.empty() || !last_blank) {
        lines.push_back(trimmed);
        last_blank = trimmed.empty();
      }
      line.clear();
      count = 0;
      continue;
    }
    // Tested before the character is added, so a newline right after a full line ends that line
    // without leaving an empty one. With per_line 3, "abcdef" gives "abc" and "def".
    if (per_line != 0 && count >= per_line) soft_flush();
    const bool control = character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x20;
    line += control ? std::string(" ") : character;
    ++count;
  }
  soft_flush();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (max_lines <= 0) return {};
  if (static_cast<int>(lines.size()) <= max_lines) return lines;
  lines.resize(static_cast<std::size_t>(max_lines));
  std::string& cut = lines.back();
  std::vector<std::string> characters = SplitUtf8Characters(cut);
  // Makes room for the ellipsis when the last kept line is full: with per_line 5, "abcde" becomes
  // "abcd…". A shorter line just gets the mark added.
  if (per_line > 1 && static_cast<int>(characters.size()) >= per_line) {
    cut.clear();
    for (int i = 0; i < per_line - 1; ++i) cut += characters[static_cast<std::size_t>(i)];
  }
  cut += "…";
  return lines;
}

UpdateDialogContent BuildUpdateDialogContent(int mode, const std::string& current, const std::string& next,
                                             const std::string& body) {
  UpdateDialogContent c;
  c.caption = Localize("updatedlg.caption", "アップデート");
  c.labels[0] = Localize("updatedlg.current", "今の版");
  c.labels[1] = Localize("updatedlg.new", "新しい版");
  c.currentVersion = TruncateWithEllipsis(current, kVersionLength);
  c.newVersion = TruncateWithEllipsis(next, kVersionLength);
  std::string text = body;
  if (mode == 0) {
    c.labels[2] = Localize("updatedlg.changes", "変更の内容");
    c.parts.firstButton = Localize("updatedlg.yes", "アップデートする");
    c.parts.secondButton = Localize("updatedlg.no", "後で");
    c.note = Localize("updatedlg.note", "ゲームを終わらせてから新しいファイルを入れ、起動し直します（セーブデータは残ります）");
    // Wrapping to one line shows whether any visible text remains, so a body of only blanks and
    // newlines also gets the placeholder.
    if (WrapTextToLines(text, kChangeWidth, 1).empty()) {
      text = Localize("updatedlg.noChanges", "（変更の内容は書かれていません）");
    }
  } else {
    c.labels[2] = Localize("updatedlg.notice", "お知らせ");
    c.parts.firstButton = mode == 1 ? Localize("updatedlg.open", "開く") : Localize("updatedlg.close", "閉じる");
    c.parts.secondButton = Localize("updatedlg.close", "閉じる");
    c.singleButton = mode != 1;
  }
  c.changeLines = WrapTextToLines(text, kChangeWidth, kChangeLines);
  c.parts.panelPart = VarOr("upd.dlg.panel", "dialog/upddlg_panel");
  c.parts.artPrefix = VarOr("upd.dlg.art", "dialog/sldlg");
  c.parts.veilPart = VarOr("upd.dlg.veil", "dialog/dialog_overlay");
  const std::string font = GetScriptVarString("upd.dlg.font");
  c.parts.fontName = font.empty() ? WideToUtf8(GetResolvedDefaultFontW()) : ResolveFontFamily(font);
  // The content's own default is passed as the fallback, so an unset variable keeps it.
  c.ink = GetScriptVarColor("upd.dlg.ink", c.ink);
  c.tagInk = GetScriptVarColor("upd.dlg.tagInk", c.tagInk);
  c.parts.buttonInk = GetScriptVarColor("upd.dlg.btnInk", c.parts.buttonInk);
  c.valueInk = GetScriptVarColor("upd.dlg.value", c.valueInk);
  c.valueEdge = GetScriptVarColor("upd.dlg.valueEdge", c.valueEdge);
  return c;
}

bool BuildUpdateDialogRequest(const UpdateDialogContent& c, ImageConfirmRequest* request) {
  // Must succeed before any drawing, because the texts go onto the panel it prepares in the
  // request.
  if (!PrepareSkinImageDialog(c.parts, request)) return false;
  const std::string& font = c.parts.fontName;
  DialogBitmap* panel = &request->panel;
  bool ok = DrawDialogText(panel, font, c.caption, 0, 14, 840, 40, 26, c.ink, 1, 0);
  // Rows are 34 apart, at 74, 108 and 142. Once a draw fails, ok stays false and the later ones
  // are skipped.
  for (int i = 0; i < 3; ++i) ok = ok && DrawDialogText(panel, font, c.labels[i], 32, 74 + 34 * i, 124, 26, 15, c.tagInk, 1, 0);
  ok = ok && DrawDialogText(panel, font, VersionOrDash(c.currentVersion), 172, 74, 636, 26, 17, c.valueInk, 0,
                            c.valueEdge);
  ok = ok && DrawDialogText(panel, font, VersionOrDash(c.newVersion), 172, 108, 636, 26, 17, c.valueInk, 0,
                            c.valueEdge);
  // Rows are 23 apart from 181, so the sixth starts at 296 and ends at 319, above the note at 334.
  for (std::size_t i = 0; i < c.changeLines.size() && i < kChangeLines; ++i) {
    ok = ok && DrawDialogText(panel, font, c.changeLines[i], 46, 181 + 23.0 * static_cast<double>(i), 748, 23, 15,
                              c.valueInk, 0, c.valueEdge);
  }
  ok = ok && DrawDialogText(panel, font, c.note, 28, 334, 784, 28, 15, c.ink, 1, 0);
  if (!ok) return false;
  // Two buttons sit at 420 and 660. A single one goes to 540, midway between them.
  request->yesPos[0] = c.singleButton ? 540 : 420;
  request->yesPos[1] = 516;
  request->noPos[0] = 660;
  request->noPos[1] = 516;
  request->singleButton = c.singleButton;
  // With two buttons the second is the default, so a hasty key press doesn't accept the update.
  request->defaultNo = !c.singleButton;
  request->showDontAsk = false;
  return true;
}

int ShowUpdateDialog(int mode, const std::string& current, const std::string& next, const std::string& body) {
  if (IsImageDialogOpen()) return -2;
  if (GetScriptVarString("upd.confirmStyle") == "system") return -1;
  const UpdateDialogContent content = BuildUpdateDialogContent(mode, current, next, body);
  ImageConfirmRequest request;
  // Tested again because building the content comes in between; a dialog opened by then still
  // gives -2 and not a second window.
  if (IsImageDialogOpen()) return -2;
  // A skin that can't be prepared or drawn gives -1, so the caller falls back to a plain dialog
  // and the player is still told.
  if (!BuildUpdateDialogRequest(content, &request)) return -1;
  bool dont_ask = false;
  return ShowBuiltImageDialog(std::move(request), &dont_ask);
}

}  // namespace torvex
