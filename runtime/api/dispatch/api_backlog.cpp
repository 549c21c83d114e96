// The Backlog object: the entries of the message backlog and the settings of
// the backlog view.
#include <algorithm>
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/user_config.h"
#include "runtime/text/backlog.h"
#include "runtime/text/backlog_view.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

bool Push(ApiCall& c) {
  if (!Backlog::Push(c.Text(0), c.Text(1), "", "", {}, 0)) return c.FailStoreFull(kBacklogLineCap);
  return c.Ok("Backlog.push ok");
}

bool BacklogClear(ApiCall& c) {
  ClearBacklog();
  return c.Ok("Backlog.clear ok");
}

bool GetCount(ApiCall& c) { return c.Ok(std::to_string(GetBacklogCount())); }
bool GetSpeaker(ApiCall& c) { return c.Ok(GetBacklogSpeaker(c.Int(0, 0))); }
bool GetText(ApiCall& c) { return c.Ok(GetBacklogText(c.Int(0, 0))); }
bool GetLabel(ApiCall& c) { return c.Ok(GetBacklogLabel(c.Int(0, 0))); }
bool GetScriptPath(ApiCall& c) { return c.Ok(GetBacklogScriptPath(c.Int(0, 0))); }
bool IsJumpable(ApiCall& c) { return c.Ok(OneZero(IsBacklogEntryJumpable(c.Int(0, 0)))); }

bool SetMaxEntries(ApiCall& c) {
  Backlog::SetMaxEntries(c.Int(0, 100));
  return c.Ok("Backlog.setMaxEntries ok");
}

// ---- view settings ----

std::uint8_t Channel(ApiCall& c, std::size_t i, int def) { return static_cast<std::uint8_t>(std::clamp(c.Int(i, def), 0, 255)); }

bool OkRow(ApiCall& c) { return c.Ok("Backlog." + c.call.method + " ok"); }

void ReadRect(ApiCall& c, BacklogRect* r, BacklogRect def) {
  *r = {c.Int(0, def.x), c.Int(1, def.y), c.Int(2, def.w), c.Int(3, def.h)};
}

bool SetSceneJumpEnabled(ApiCall& c) {
  // The player's own setting config.logJump: one switch, saved with the settings.
  UserConfig::Instance().logJump = c.Int(0, 1) != 0;
  return OkRow(c);
}

bool IsSceneJumpEnabled(ApiCall& c) { return c.Ok(OneZero(UserConfig::Instance().logJump)); }

bool SetBackgroundOpacity(ApiCall& c) {
  double opacity = 1.0;
  if (!c.ReadFinite(0, 1.0, &opacity)) return false;
  GetBacklogLayout().backgroundOpacity = static_cast<float>(std::clamp(opacity, 0.0, 1.0));
  return OkRow(c);
}

bool SetAssetDirectory(ApiCall& c) {
  const std::string dir = c.Text(0, "backlog");
  if (dir != GetBacklogLayout().assetDirectory) {
    GetBacklogLayout().assetDirectory = dir;
    BacklogUI::ResetTextures();
  }
  return OkRow(c);
}

bool SetFont(ApiCall& c) {
  GetBacklogLayout().fontFamily = c.Text(0, "Meiryo");
  return OkRow(c);
}

bool SetFontSize(ApiCall& c) {
  BacklogLayout& l = GetBacklogLayout();
  const double text = c.Real(0, 14.0);
  const double speaker = c.Real(1, text), label = c.Real(2, 13.0);
  if (text > 0) l.textSize = static_cast<float>(text);
  if (speaker > 0) l.speakerSize = static_cast<float>(speaker);
  if (label > 0) l.labelSize = static_cast<float>(label);
  return OkRow(c);
}

bool SetSpeakerColor(ApiCall& c) {
  GetBacklogLayout().speakerColor = {Channel(c, 0, 220), Channel(c, 1, 100), Channel(c, 2, 130)};
  return OkRow(c);
}

bool SetTextColor(ApiCall& c) {
  GetBacklogLayout().textColor = {Channel(c, 0, 60), Channel(c, 1, 60), Channel(c, 2, 60)};
  return OkRow(c);
}

bool SetLabelColor(ApiCall& c) {
  GetBacklogLayout().labelColor = {Channel(c, 0, 240), Channel(c, 1, 240), Channel(c, 2, 240)};
  return OkRow(c);
}

bool ResetTextures(ApiCall& c) {
  BacklogUI::ResetTextures();
  return OkRow(c);
}

bool SetFrameLayout(ApiCall& c) {
  ReadRect(c, &GetBacklogLayout().frame, {10, 10, 1260, 700});
  return OkRow(c);
}

bool SetLabelLayout(ApiCall& c) {
  ReadRect(c, &GetBacklogLayout().label, {10, 10, 50, 700});
  return OkRow(c);
}

bool SetRowArea(ApiCall& c) {
  BacklogLayout& l = GetBacklogLayout();
  ReadRect(c, &l.rowArea, {64, 22, 1152, 110});
  l.rowGap = c.Int(4, 1);
  const int rows = c.Int(5, 5);
  if (rows > 0) l.rows = rows;
  return OkRow(c);
}

bool SetPortraitArea(ApiCall& c) {
  ReadRect(c, &GetBacklogLayout().portrait, {8, 12, 108, 86});
  return OkRow(c);
}

bool SetSpeakerArea(ApiCall& c) {
  ReadRect(c, &GetBacklogLayout().speaker, {124, 8, 148, 24});
  return OkRow(c);
}

bool SetTextArea(ApiCall& c) {
  ReadRect(c, &GetBacklogLayout().text, {280, 14, 858, 82});
  return OkRow(c);
}

bool SetJumpButtonArea(ApiCall& c) {
  ReadRect(c, &GetBacklogLayout().jumpButton, {124, 50, 88, 26});
  return OkRow(c);
}

bool SetVoiceButtonArea(ApiCall& c) {
  ReadRect(c, &GetBacklogLayout().voiceButton, {124, 78, 88, 26});
  return OkRow(c);
}

bool SetBackButtonArea(ApiCall& c) {
  ReadRect(c, &GetBacklogLayout().backButton, {1140, 676, 120, 36});
  return OkRow(c);
}

bool SetScrollLayout(ApiCall& c) {
  BacklogLayout& l = GetBacklogLayout();
  l.scrollButtonX = c.Int(0, 1221);
  l.scrollButtonW = c.Int(1, 44);
  l.scrollButtonH = c.Int(2, 32);
  l.lineUpY = c.Int(3, 14);
  l.pageUpY = c.Int(4, 48);
  l.pageDownY = c.Int(5, 644);
  l.lineDownY = c.Int(6, 678);
  l.track = {c.Int(7, 1231), c.Int(8, 82), c.Int(9, 24), c.Int(10, 560)};
  l.thumbW = c.Int(11, 24);
  l.thumbH = c.Int(12, 80);
  return OkRow(c);
}

bool SetAssetName(ApiCall& c) {
  const std::string key = c.Text(0), name = c.Text(1);
  if (key.empty() || name.empty()) return c.Ok("Backlog.setAssetName requires 2 args (key, name)");
  if (SetBacklogAssetName(key, name)) BacklogUI::ResetTextures();
  return c.Ok("Backlog.setAssetName ok: " + key + "=" + name);
}

bool SetNameMode(ApiCall& c) {
  const int mode = c.Int(0, 0);
  GetBacklogLayout().nameMode = mode == 1 ? 1 : 0;
  DebugLog("[BacklogUI] nameMode=" + std::to_string(GetBacklogLayout().nameMode) + "\n");
  BacklogUI::ResetTextures();
  return c.Ok("Backlog.setNameMode " + std::to_string(mode));
}

bool GetNameMode(ApiCall& c) { return c.Bare(std::to_string(GetBacklogLayout().nameMode)); }

bool SetNameAssetsPath(ApiCall& c) {
  const std::string path = c.Text(0);
  GetBacklogLayout().nameAssetsPath = path;
  DebugLog("[BacklogUI] nameAssetsBasePath=" + path + "\n");
  if (GetBacklogLayout().nameMode == 1) BacklogUI::ResetTextures();
  return c.Ok("Backlog.setNameAssetsPath " + path);
}

constexpr ApiMethod kBacklog[] = {
    // args: speaker: text, text: text; answer: "Backlog.push ok"; does: adds a line (speaker and text) to the backlog;
    //   fails for a line over 64 KiB; the oldest lines go past 10000 lines or 1 MiB
    {"push", &Push},
    // args: none; answer: "Backlog.clear ok"; does: empties the backlog
    {"clear", &BacklogClear},
    // args: none; answer: "<n>"; does: how many lines the backlog holds
    {"getCount", &GetCount},
    // args: index: int = 0; answer: "<speaker>"; does: the speaker of the backlog line
    {"getSpeaker", &GetSpeaker},
    // args: index: int = 0; answer: "<text>"; does: the text of the backlog line
    {"getText", &GetText},
    // args: index: int = 0; answer: "<label>"; does: the scenario label of the backlog line
    {"getLabel", &GetLabel},
    // args: index: int = 0; answer: "<path>"; does: the scenario file the backlog line came from
    {"getScriptPath", &GetScriptPath},
    // args: index: int = 0; answer: "1" or "0"; does: whether the player can jump back to the backlog line
    {"isJumpable", &IsJumpable},
    // args: count: int = 100; answer: "Backlog.setMaxEntries ok"; does: how many lines the backlog keeps
    {"setMaxEntries", &SetMaxEntries},
    // args: on: int = 1; answer: "Backlog.setSceneJumpEnabled ok"; does: whether the player can jump back to a line
    //   from the backlog (the player's setting config.logJump)
    {"setSceneJumpEnabled", &SetSceneJumpEnabled},
    // args: none; answer: "1" or "0"; does: whether the player can jump back to a line from the backlog
    {"isSceneJumpEnabled", &IsSceneJumpEnabled},
    // args: opacity: real = 1; answer: "Backlog.setBackgroundOpacity ok"; does: the backlog screen's background
    //   opacity, 0 to 1
    {"setBackgroundOpacity", &SetBackgroundOpacity},
    // args: folder: text = "backlog"; answer: "Backlog.setAssetDirectory ok"; does: the folder the backlog screen's
    //   pictures are read from, 39 in all: backlog_bg, backlog_frame, backlog_label, backlog_row, backlog_row_frame,
    //   backlog_rowsep and backlog_scrolltrack, and each of backlog_sbthumb, btn_scroll_up, btn_scroll_down,
    //   btn_scroll_pageup, btn_scroll_pagedown, btn_back, btn_jump and btn_voice four times, ending _normal,
    //   _rollover, _active and _inactive (a missing picture leaves its part out: without them the backlog is its
    //   text alone over the scene)
    {"setAssetDirectory", &SetAssetDirectory},
    // args: family: text = "Meiryo"; answer: "Backlog.setFont ok"; does: the backlog's font family
    {"setFont", &SetFont},
    // args: text: real = 14, speaker: real = text, label: real = 13; answer: "Backlog.setFontSize ok"; does: the sizes
    //   of the backlog's text and speaker names; the label size is stored only and changes nothing on the screen; a
    //   size of 0 or less is ignored (that size stays as it was)
    {"setFontSize", &SetFontSize},
    // args: r: int = 220, g: int = 100, b: int = 130; answer: "Backlog.setSpeakerColor ok"; does: the colour of speaker
    //   names
    {"setSpeakerColor", &SetSpeakerColor},
    // args: r: int = 60, g: int = 60, b: int = 60; answer: "Backlog.setTextColor ok"; does: the colour of the lines'
    //   text
    {"setTextColor", &SetTextColor},
    // args: r: int = 240, g: int = 240, b: int = 240; answer: "Backlog.setLabelColor ok"; does: stores a label colour
    //   (each channel clamped to 0..255) that changes nothing on the screen: the label is its picture alone
    {"setLabelColor", &SetLabelColor},
    // args: none; answer: "Backlog.resetTextures ok"; does: reads the backlog screen's pictures again
    {"resetTextures", &ResetTextures},
    // args: x: int = 10, y: int = 10, w: int = 1260, h: int = 700; answer: "Backlog.setFrameLayout ok"; does: the
    //   rectangle of the backlog's frame
    {"setFrameLayout", &SetFrameLayout},
    // args: x: int = 10, y: int = 10, w: int = 50, h: int = 700; answer: "Backlog.setLabelLayout ok"; does: the
    //   rectangle of the backlog's label
    {"setLabelLayout", &SetLabelLayout},
    // args: x: int = 64, y: int = 22, w: int = 1152, h: int = 110, gap: int = 1, rows: int = 5; answer:
    //   "Backlog.setRowArea ok"; does: the first row's rectangle, the gap between rows and how many rows a page shows
    {"setRowArea", &SetRowArea},
    // args: x: int = 8, y: int = 12, w: int = 108, h: int = 86; answer: "Backlog.setPortraitArea ok"; does: stores a
    //   rectangle for a face in a row that changes nothing on the screen: the rows show no face
    {"setPortraitArea", &SetPortraitArea},
    // args: x: int = 124, y: int = 8, w: int = 148, h: int = 24; answer: "Backlog.setSpeakerArea ok"; does: where in a
    //   row the speaker's name sits
    {"setSpeakerArea", &SetSpeakerArea},
    // args: x: int = 280, y: int = 14, w: int = 858, h: int = 82; answer: "Backlog.setTextArea ok"; does: where in a
    //   row the text sits
    {"setTextArea", &SetTextArea},
    // args: x: int = 124, y: int = 50, w: int = 88, h: int = 26; answer: "Backlog.setJumpButtonArea ok"; does: where in
    //   a row the jump-back button sits
    {"setJumpButtonArea", &SetJumpButtonArea},
    // args: x: int = 124, y: int = 78, w: int = 88, h: int = 26; answer: "Backlog.setVoiceButtonArea ok"; does: where
    //   in a row the voice button sits
    {"setVoiceButtonArea", &SetVoiceButtonArea},
    // args: x: int = 1140, y: int = 676, w: int = 120, h: int = 36; answer: "Backlog.setBackButtonArea ok"; does: where
    //   the button that closes the backlog sits
    {"setBackButtonArea", &SetBackButtonArea},
    // args: buttonX: int = 1221, buttonW: int = 44, buttonH: int = 32, lineUpY: int = 14, pageUpY: int = 48, pageDownY:
    //   int = 644, lineDownY: int = 678, trackX: int = 1231, trackY: int = 82, trackW: int = 24, trackH: int = 560,
    //   thumbW: int = 24, thumbH: int = 80; answer: "Backlog.setScrollLayout ok"; does: where the scroll buttons, the
    //   scroll bar's track and its thumb sit
    {"setScrollLayout", &SetScrollLayout},
    // args: key: text, name: text; answer: "Backlog.setAssetName ok: <key>=<name>"; does: the picture used for one part
    //   of the backlog screen
    {"setAssetName", &SetAssetName},
    // args: mode: int = 0; answer: "Backlog.setNameMode <mode>"; does: 0 speaker names as text, 1 as name pictures
    {"setNameMode", &SetNameMode},
    // args: none; answer: "0" or "1"; does: 0 when speaker names show as text, 1 as name pictures
    {"getNameMode", &GetNameMode},
    // args: path: text; answer: "Backlog.setNameAssetsPath <path>"; does: where the name pictures are read from
    {"setNameAssetsPath", &SetNameAssetsPath},
};

}  // namespace

bool BacklogApiObject(ApiCall& c) {
  for (const ApiMethod& row : kBacklog) {
    if (row.name == c.call.method) return row.fn(c);
  }
  return c.UnknownMethod();
}

}  // namespace torvex
