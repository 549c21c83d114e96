// The message window rows of the System object: System.messageWindow.*,
// System.font.*, message editing and the window's image batches. Each row
// converts its arguments and calls the message window's host body.
#include <algorithm>
#include <string>

#include "platform/text.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/bind/store_cap.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/scenario/saved_settings.h"
#include "runtime/script/font_dialog.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/font_families.h"
#include "runtime/text/font_settings.h"
#include "runtime/text/message_buttons.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_services.h"
#include "runtime/text/name_box.h"
#include "runtime/text/scene_history.h"

namespace torvex {
namespace {

// "<object>.<method> " + ok or failed; answers the same truth value.
bool OkOrFailed(ApiCall& c, const std::string& head, bool ok) {
  c.Ok(head + (ok ? " ok" : " failed"));
  return ok;
}

// Larger letters than this cannot be laid out in any window.
constexpr double kMaxFontSize = 4096.0;

bool CountIs(ApiCall& c, std::size_t n, std::string_view failure) {
  if (c.Count() == n) return true;
  c.Fail(failure);
  return false;
}

// ---- System.messageWindow.* ----

bool SetAssets(ApiCall& c) {
  if (!CountIs(c, 3, "System.messageWindow.setAssets requires 3 arguments")) return false;
  return OkOrFailed(c, "System.messageWindow.setAssets", SetMessageWindowAssets(c.Text(0), c.Text(1), c.Text(2)));
}

bool SetPosition(ApiCall& c) {
  if (!CountIs(c, 2, "System.messageWindow.setPosition requires 2 arguments")) return false;
  return OkOrFailed(c, "System.messageWindow.setPosition", SetMessageWindowPosition(c.Int(0, 0), c.Int(1, 0)));
}

bool SetTextArea(ApiCall& c) {
  if (!CountIs(c, 4, "System.messageWindow.setTextArea requires 4 arguments")) return false;
  return OkOrFailed(c, "System.messageWindow.setTextArea",
                    SetMessageTextArea(c.Int(0, 0), c.Int(1, 0), c.Int(2, 0), c.Int(3, 0)));
}

bool SetTextSpeedRow(ApiCall& c) {
  if (!CountIs(c, 1, "System.messageWindow.setTextSpeed requires 1 argument (ms)")) return false;
  const int ms = c.Int(0, 0);
  SetTextSpeed(ms);
  ScenarioDefaults::Set(0, ms);
  return c.Ok("System.messageWindow.setTextSpeed ok");
}

bool GetTextSpeedRow(ApiCall& c) { return c.Ok(std::to_string(GetTextSpeed())); }

bool SetBackgroundOpacityRow(ApiCall& c) {
  if (!CountIs(c, 1, "System.messageWindow.setBackgroundOpacity requires 1 argument")) return false;
  double opacity = 1.0;
  if (!c.FiniteReal(0, 1.0, &opacity)) return c.Fail("System.messageWindow.setBackgroundOpacity failed");
  SetBackgroundOpacity(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
  InvalidateMessageWindow();
  return c.Ok("System.messageWindow.setBackgroundOpacity ok");
}

bool SetBackgroundColor(ApiCall& c) {
  if (!CountIs(c, 1, "System.messageWindow.setBackgroundColor requires 1 argument (#RRGGBB or #AARRGGBB)")) {
    return false;
  }
  return OkOrFailed(c, "System.messageWindow.setBackgroundColor", SetMessageBackgroundColour(c.Text(0)));
}

bool FadeOpacity(ApiCall& c) {
  if (c.Count() < 2 || c.Count() > 3) {
    return c.Fail("System.messageWindow.fadeOpacity requires targetOpacity, durationMs[, steps]");
  }
  double target = 1.0;
  if (!c.FiniteReal(0, 1.0, &target)) return c.Fail("System.messageWindow.fadeOpacity failed");
  return c.Ok(FadeMessageWindowOpacity(target, c.Int(1, 0), c.Int(2, 30)));
}

bool SetFont(ApiCall& c) {
  if (c.Count() < 2 || c.Count() > 8) return c.Fail("System.messageWindow.setFont requires 2-8 arguments");
  double size = 24.0;
  if (!c.FiniteReal(1, 24.0, &size) || size <= 0.0 || size > kMaxFontSize) {
    return c.Fail("System.messageWindow.setFont failed");
  }
  const bool ok = SetMessageWindowFont(c.Text(0), static_cast<float>(size), c.Bool(2, false), c.Text(3),
                                       c.Bool(4, true), c.Text(5), c.Int(6, 2), c.Int(7, 2));
  return OkOrFailed(c, "System.messageWindow.setFont", ok);
}

bool SetRubyColor(ApiCall& c) {
  const bool ok = SetRubyColourText(c.Text(0));
  c.Ok(ok ? "System.messageWindow.setRubyColor ok" : "System.messageWindow.setRubyColor failed（色は #RRGGBB）");
  return ok;
}

bool SetText(ApiCall& c) {
  if (!CountIs(c, 1, "System.messageWindow.setText requires 1 argument")) return false;
  return OkOrFailed(c, "System.messageWindow.setText", SetMessageText(c.Text(0)));
}

bool SetName(ApiCall& c) {
  if (!CountIs(c, 1, "System.messageWindow.setName requires 1 argument (name)")) return false;
  SetSpeakerName(c.Text(0));
  InvalidateMessageWindow();
  return c.Ok("System.messageWindow.setName ok");
}

bool WindowClear(ApiCall& c) {
  if (!CountIs(c, 0, "System.messageWindow.clear takes no arguments")) return false;
  ClearMessageWindow();
  return c.Ok("System.messageWindow.clear ok");
}

bool SetVisible(ApiCall& c) {
  if (!CountIs(c, 1, "System.messageWindow.setVisible requires 1 argument")) return false;
  const bool on = c.Bool(0, false);
  SetMessageWindowVisible(on);
  InvalidateMessageWindow();
  return c.Ok(std::string("System.messageWindow.setVisible -> ") + TrueFalse(on));
}

bool WindowApply(ApiCall& c) {
  if (!CountIs(c, 0, "System.messageWindow.apply takes no arguments")) return false;
  return OkOrFailed(c, "System.messageWindow.apply", InvalidateMessageWindow());
}

bool BindShowText(ApiCall& c) {
  if (!CountIs(c, 1, "System.messageWindow.bindShowText requires 1 argument")) return false;
  const bool on = c.Bool(0, false);
  SetShowTextBound(on);
  return c.Ok(std::string("System.messageWindow.bindShowText -> ") + TrueFalse(on));
}

bool SetCaptureRange(ApiCall& c) {
  if (!CountIs(c, 2, "System.messageWindow.setCaptureRange requires 2 arguments")) return false;
  SetShowTextCaptureRange(c.Int(0, 0), c.Int(1, 0));
  return c.Ok("System.messageWindow.setCaptureRange ok");
}

bool SetHideWhenEmptyRow(ApiCall& c) {
  if (!CountIs(c, 1, "System.messageWindow.setHideWhenEmpty requires 1 argument")) return false;
  const bool on = c.Bool(0, false);
  SetHideWhenEmpty(on);
  return c.Ok(std::string("System.messageWindow.setHideWhenEmpty -> ") + TrueFalse(on));
}

bool SetWordWrapRow(ApiCall& c) {
  const bool on = c.Has(0) ? c.Int(0, 0) != 0 : true;
  SetWordWrap(on);
  return c.Ok(std::string("System.messageWindow.setWordWrap ") + OneZero(on));
}

bool SetAdvanceIconRow(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("System.messageWindow.setAdvanceIcon requires at least 1 argument (path)");
  SetAdvanceIcon(Trim(c.Text(0)), c.Int(1, 1), c.Int(2, 0), c.Int(3, 0), c.Int(4, 100));
  return c.Ok("System.messageWindow.setAdvanceIcon ok");
}

bool SetAdvanceIconPosRow(ApiCall& c) {
  if (!CountIs(c, 2, "System.messageWindow.setAdvanceIconPos requires 2 arguments (x, y)")) return false;
  SetAdvanceIconPos(c.Int(0, -1), c.Int(1, -1));
  return c.Ok("System.messageWindow.setAdvanceIconPos ok");
}

bool SetAdvanceIconSizeRow(ApiCall& c) {
  if (!CountIs(c, 2, "System.messageWindow.setAdvanceIconSize requires 2 arguments (w, h)")) return false;
  SetAdvanceIconSize(c.Int(0, 0), c.Int(1, 0));
  return c.Ok("System.messageWindow.setAdvanceIconSize ok");
}

bool SetAdvanceIconEnabledRow(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("System.messageWindow.setAdvanceIconEnabled requires 1 argument (enabled)");
  SetAdvanceIconEnabled(c.Int(0, 1) != 0);
  return c.Ok("System.messageWindow.setAdvanceIconEnabled ok");
}

bool SetPreview(ApiCall& c) {
  if (c.Count() < 5) return c.Fail("System.messageWindow.setPreview requires (x, y, w, h, text[, scene])");
  SetMessagePreview(c.Int(0, 0), c.Int(1, 0), c.Int(2, 0), c.Int(3, 0), c.Text(4), c.Text(5));
  return c.Ok("System.messageWindow.setPreview ok");
}

bool ClearPreview(ApiCall& c) {
  ClearMessagePreview();
  return c.Ok("System.messageWindow.clearPreview ok");
}

bool SetPreviewLineSpacingRow(ApiCall& c) {
  if (!CountIs(c, 1, "System.messageWindow.setPreviewLineSpacing requires 1 argument (percent 50-300)")) {
    return false;
  }
  SetPreviewLineSpacing(c.Int(0, 100));
  return c.Ok("System.messageWindow.setPreviewLineSpacing ok");
}

// ---- System.font.* ----

// The font's texts go into the system save's FontSettings section, whose
// room is part of what the save keeps for its single keys.
constexpr StoreCap kFontTextCap{"System.font の文字 1 つ", 0, 1024};

bool FontSetFamily(ApiCall& c) {
  if (!CountIs(c, 1, "System.font.setFamily requires 1 argument")) return false;
  if (c.Text(0).size() > kFontTextCap.bytes) return c.RefusePastCap(kFontTextCap);
  GetFontSettings().FontFamily = c.Text(0);
  return c.Ok("System.font.setFamily: " + GetFontSettings().FontFamily);
}

// A switch of the font record: on for exactly "true" or "1".
bool FontSwitch(ApiCall& c, bool FontSettings::*field, std::string_view failure) {
  if (!CountIs(c, 1, failure)) return false;
  const std::string text = c.Text(0);
  GetFontSettings().*field = text == "true" || text == "1";
  return true;
}

bool FontSetBold(ApiCall& c) {
  if (!FontSwitch(c, &FontSettings::Bold, "System.font.setBold requires 1 argument")) return false;
  return c.Ok(std::string("System.font.setBold: ") + TrueFalse(GetFontSettings().Bold));
}
bool FontSetDropShadow(ApiCall& c) {
  return FontSwitch(c, &FontSettings::DropShadow, "requires 1 argument") && c.Ok("System.font.setDropShadow");
}
bool FontSetOutline(ApiCall& c) {
  return FontSwitch(c, &FontSettings::Outline, "requires 1 argument") && c.Ok("System.font.setOutline");
}
bool FontSetOutlineEmphasis(ApiCall& c) {
  return FontSwitch(c, &FontSettings::OutlineEmphasis, "requires 1 argument") &&
         c.Ok("System.font.setOutlineEmphasis");
}

bool FontSetStyleColor(ApiCall& c) {
  if (!CountIs(c, 1, "requires 1 argument")) return false;
  if (c.AsWritten(0).size() > kFontTextCap.bytes) return c.RefusePastCap(kFontTextCap);
  GetFontSettings().StyleColor = c.AsWritten(0);
  return c.Ok("System.font.setStyleColor: " + GetFontSettings().StyleColor);
}

bool FontSetQuality(ApiCall& c) {
  if (!CountIs(c, 1, "requires 1 argument")) return false;
  GetFontSettings().Quality = static_cast<std::int32_t>(std::clamp(c.Real(0, 5.0), -2147483648.0, 2147483647.0));
  return c.Ok("System.font.setQuality");
}

bool FontApply(ApiCall& c) {
  ApplyFontSettings();
  return c.Ok("System.font.apply");
}
bool FontSave(ApiCall& c) {
  SaveFontSettings(GetFontSettings());
  return c.Ok("System.font.save");
}
bool FontLoad(ApiCall& c) {
  LoadFontSettingsFromSave();
  return c.Ok("System.font.load");
}
bool FontGetFamily(ApiCall& c) { return c.Ok(GetFontSettings().FontFamily); }

bool FontShowDialog(ApiCall& c) {
  ShowFontSettingsDialog(HostWindow::GetOrActive());
  return c.Ok("System.font.showDialog");
}

bool FontPrewarm(ApiCall& c) {
  return c.Ok("System.font.prewarm remain=" + std::to_string(PrewarmEmbeddedFonts(c.Int(0, 1))));
}

bool FontLoadEmbedded(ApiCall& c) {
  if (!CountIs(c, 1, "requires 1 argument (path)")) return false;
  QueueEmbeddedFont(c.Text(0), "");
  return c.Ok("System.font.loadEmbedded");
}

bool FontRegisterEmbedded(ApiCall& c) {
  if (c.Count() == 0 || c.Count() > 2) return c.Fail("requires 1-2 arguments (path[, displayName])");
  const std::string path = c.Text(0);
  QueueEmbeddedFont(path, c.Text(1));
  return c.Ok("System.font.registerEmbedded: " + path);
}

// ---- System rows without a prefix ----

bool SetMessageEditStyleRow(ApiCall& c) {
  if (!CountIs(c, 1, "System.setMessageEditStyle requires 1 argument (\"image\" or \"dialog\")")) return false;
  SetMessageEditStyle(c.Text(0));
  return c.Ok("System.setMessageEditStyle ok");
}

bool EditMessageRow(ApiCall& c) {
  if (!CountIs(c, 3, "System.editMessage requires 3 arguments (onVar, nameVar, bodyVar)")) return false;
  const std::string on_var = c.Text(0), name_var = c.Text(1), body_var = c.Text(2);
  const auto& ints = EngineOf(c).intVars;
  const auto& texts = EngineOf(c).stringVars;
  bool on = ints.contains(on_var) && ints.at(on_var) != 0;
  std::string name = texts.contains(name_var) ? texts.at(name_var) : std::string();
  std::string body = texts.contains(body_var) ? texts.at(body_var) : std::string();
  const bool confirmed = EditMessage(&on, &name, &body);
  if (confirmed) {
    c.StoreInt(on_var, on ? 1 : 0);
    EngineOf(c).SetVarString(name_var, std::move(name));
    EngineOf(c).SetVarString(body_var, std::move(body));
  }
  return c.Ok(OneZero(confirmed));
}

bool WarmMessageWindowImages(ApiCall& c) {
  StartMessageWindowPrewarm(c.Text(0));
  return c.Ok("System.warmMessageWindowImages ok");
}

bool BeginAssetBatchRow(ApiCall& c) {
  BeginAssetBatch();
  return c.Ok("System.beginAssetBatch ok");
}

bool EndAssetBatchRow(ApiCall& c) {
  EndAssetBatch();
  return c.Ok("System.endAssetBatch ok");
}

// ---- buttons ----

std::string TrimmedText(ApiCall& c, std::size_t i) { return Trim(c.Text(i)); }
std::string TrueFalseText(bool v) { return v ? "true" : "false"; }

bool WindowAddButton(ApiCall& c) {
  if (!CountIs(c, 7, "System.messageWindow.addButton requires 7 arguments (actionId, x, y, normal, hover, pressed, "
                     "disabled)")) {
    return false;
  }
  const std::string id = TrimmedText(c, 0);
  const bool ok = AddMessageButton(id, c.Int(1, 0), c.Int(2, 0), TrimmedText(c, 3), TrimmedText(c, 4),
                                   TrimmedText(c, 5), TrimmedText(c, 6));
  return OkOrFailed(c, "System.messageWindow.addButton " + id, ok);
}

bool WindowClearButtons(ApiCall& c) {
  ClearMessageButtons();
  return c.Ok("System.messageWindow.clearButtons ok");
}

bool WindowSetButtonEnabled(ApiCall& c) {
  if (!CountIs(c, 2, "System.messageWindow.setButtonEnabled requires 2 arguments (actionId, enabled)")) return false;
  const std::string id = TrimmedText(c, 0);
  const bool enabled = c.Bool(1, true);
  SetMessageButtonEnabled(id, enabled);
  return c.Ok("System.messageWindow.setButtonEnabled " + id + " " + TrueFalseText(enabled));
}

bool SetButtonVisible(ApiCall& c) {
  if (!CountIs(c, 2, "System.messageWindow.setButtonVisible requires 2 arguments (actionId, visible)")) return false;
  const std::string id = TrimmedText(c, 0);
  const bool visible = c.Bool(1, true);
  SetMessageButtonVisible(id, visible);
  return c.Ok("System.messageWindow.setButtonVisible " + id + " " + TrueFalseText(visible));
}

bool SetButtonTooltip(ApiCall& c) {
  if (!CountIs(c, 2, "System.messageWindow.setButtonTooltip requires 2 arguments (actionId, tooltipPath)")) {
    return false;
  }
  const std::string id = TrimmedText(c, 0);
  return OkOrFailed(c, "System.messageWindow.setButtonTooltip " + id, SetMessageButtonTooltip(id, TrimmedText(c, 1)));
}

bool SetButtonsLockedRow(ApiCall& c) {
  if (!CountIs(c, 1, "System.messageWindow.setButtonsLocked requires 1 argument (locked: 0/1)")) return false;
  const bool locked = c.Bool(0, true);
  SetButtonsLocked(locked);
  return c.Ok("System.messageWindow.setButtonsLocked " + TrueFalseText(locked));
}

bool GetButtonsLockedRow(ApiCall& c) { return c.Bare(GetButtonsLocked() ? "1" : "0"); }

bool SetTooltipAnimationRow(ApiCall& c) {
  if (!CountIs(c, 3, "System.messageWindow.setTooltipAnimation requires 3 arguments (durationMs, slideDistance, "
                     "offsetY)")) {
    return false;
  }
  SetTooltipAnimation(c.Int(0, 200), c.Real(1, 8.0), c.Int(2, -4));
  return c.Ok("System.messageWindow.setTooltipAnimation ok");
}

bool SetButtonsAnimationRow(ApiCall& c) {
  if (!CountIs(c, 3, "System.messageWindow.setButtonsAnimation requires 3 arguments (durationMs, slideDistance, "
                     "proximityMargin)")) {
    return false;
  }
  SetButtonsAnimation(c.Int(0, 250), c.Real(1, 12.0), c.Int(2, 40));
  return c.Ok("System.messageWindow.setButtonsAnimation ok");
}

bool ButtonAction(ApiCall& c) {
  if (!CountIs(c, 1, "System.messageWindow.buttonAction requires 1 argument (actionId)")) return false;
  const std::string id = TrimmedText(c, 0);
  InvokeMessageButtonAction(id);
  return c.Ok("System.messageWindow.buttonAction: " + id);
}

// ---- name box ----

bool SetNameDisplayModeRow(ApiCall& c) {
  if (!CountIs(c, 1, "System.messageWindow.setNameDisplayMode requires 1 argument (mode: text/separated/integrated)")) {
    return false;
  }
  const std::string mode = TrimmedText(c, 0);
  SetNameDisplayMode(mode);
  return c.Ok("System.messageWindow.setNameDisplayMode " + mode);
}

bool GetNameDisplayModeRow(ApiCall& c) { return c.Bare(GetNameDisplayMode()); }

bool SetNameModeRow(ApiCall& c) {
  if (!CountIs(c, 1, "System.messageWindow.setNameMode requires 1 argument (0=text, 1=image)")) return false;
  const int mode = c.Int(0, 0);
  SetNameMode(mode);
  return c.Ok("System.messageWindow.setNameMode " + std::to_string(mode));
}

bool GetNameModeRow(ApiCall& c) { return c.Bare(std::to_string(GetNameMode())); }

bool LoadNameAssetsRow(ApiCall& c) {
  if (!CountIs(c, 1, "System.messageWindow.loadNameAssets requires 1 argument (basePath)")) return false;
  const std::string path = TrimmedText(c, 0);
  LoadNameAssets(path);
  return c.Ok("System.messageWindow.loadNameAssets " + path);
}

bool LoadNameAreaGuideRow(ApiCall& c) {
  if (!CountIs(c, 1, "System.messageWindow.loadNameAreaGuide requires 1 argument (path)")) return false;
  const std::string path = TrimmedText(c, 0);
  LoadNameAreaGuide(path);
  return c.Ok("System.messageWindow.loadNameAreaGuide " + path);
}

bool SetNameImageRow(ApiCall& c) {
  if (!CountIs(c, 2, "System.messageWindow.setNameImage requires 2 arguments (speaker, key)")) return false;
  const std::string speaker = TrimmedText(c, 0), key = TrimmedText(c, 1);
  SetNameImageKey(speaker, key);
  return c.Ok("System.messageWindow.setNameImage " + speaker + " -> " + key);
}

bool SetNameImagePositionRow(ApiCall& c) {
  if (!CountIs(c, 2, "System.messageWindow.setNameImagePosition requires 2 arguments (x, y)")) return false;
  const int x = c.Int(0, 0), y = c.Int(1, 0);
  SetNameImagePosition(x, y);
  return c.Ok("System.messageWindow.setNameImagePosition " + std::to_string(x) + "," + std::to_string(y));
}

bool SetNameTextAreaRow(ApiCall& c) {
  if (!CountIs(c, 4, "System.messageWindow.setNameTextArea requires 4 arguments (x, y, w, h)")) return false;
  const int x = c.Int(0, 0), y = c.Int(1, 0), w = c.Int(2, 0), h = c.Int(3, 0);
  SetNameTextArea(x, y, w, h);
  return c.Ok("System.messageWindow.setNameTextArea " + std::to_string(x) + "," + std::to_string(y) + "," +
              std::to_string(w) + "," + std::to_string(h));
}

bool SetNameTextAlignRow(ApiCall& c) {
  if (c.Count() < 1 || c.Count() > 3) {
    return c.Fail("System.messageWindow.setNameTextAlign requires 1-3 arguments (align, offsetX, offsetY)");
  }
  const std::string align = TrimmedText(c, 0);
  const int x = c.Int(1, 0), y = c.Int(2, 0);
  SetNameTextAlign(align, x, y);
  return c.Ok("System.messageWindow.setNameTextAlign " + align + "," + std::to_string(x) + "," + std::to_string(y));
}

// ---- scene veil ----

bool SetSceneVeilImage(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("System.setSceneVeilImage requires (jumpImage, backImage)");
  SetSceneVeilImages(c.Text(0), c.Text(1));
  return c.Ok("System.setSceneVeilImage ok");
}

bool SetSceneVeilText(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("System.setSceneVeilText requires (jumpText, backText)");
  SetSceneVeilTexts(c.Text(0), c.Text(1));
  return c.Ok("System.setSceneVeilText ok");
}

constexpr ApiMethod kMessageWindowRows[] = {
    // args: frame: text, bg: text, txt: text; answer: "System.messageWindow.setAssets ok", else "... failed"; does: the
    //   message window's frame, background and text-area pictures
    {"messageWindow.setAssets", &SetAssets},
    // args: x: int, y: int; answer: "System.messageWindow.setPosition ok", else "... failed"; does: where the message
    //   window sits, in design pixels
    {"messageWindow.setPosition", &SetPosition},
    // args: x: int, y: int, w: int, h: int; answer: "System.messageWindow.setTextArea ok", else "... failed"; does: the
    //   rectangle of the window that the text is written in
    {"messageWindow.setTextArea", &SetTextArea},
    // args: ms: int; answer: "System.messageWindow.setTextSpeed ok"; does: milliseconds per character for the text's
    //   typing
    {"messageWindow.setTextSpeed", &SetTextSpeedRow},
    // args: none; answer: "<ms>"; does: milliseconds per character for the text's typing
    {"messageWindow.getTextSpeed", &GetTextSpeedRow},
    // args: opacity: real = 1; answer: "System.messageWindow.setBackgroundOpacity ok"; does: the window background's
    //   opacity, 0 to 1
    {"messageWindow.setBackgroundOpacity", &SetBackgroundOpacityRow},
    // args: color: text; answer: "System.messageWindow.setBackgroundColor ok", else "... failed"; does: the window
    //   background's colour, #RRGGBB or #AARRGGBB
    {"messageWindow.setBackgroundColor", &SetBackgroundColor},
    // args: target: real = 1, durationMs: int = 0, steps: int = 30; answer: the fade's report; does: fades the window
    //   background's opacity to the target over the time, in the steps (1 to 255)
    {"messageWindow.fadeOpacity", &FadeOpacity},
    // args: family: text, size: real = 24, bold: bool = false, color: text = none, shadow: bool = true, shadowColor:
    //   text = none, shadowX: int = 2, shadowY: int = 2; answer: "System.messageWindow.setFont ok", else "... failed";
    //   does: the message text's font, size, colour and shadow
    {"messageWindow.setFont", &SetFont},
    // args: color: text = none; answer: "System.messageWindow.setRubyColor ok", else "... failed（色は #RRGGBB）"; does:
    //   the colour of ruby text (#RRGGBB); empty or "default" uses the text's own
    {"messageWindow.setRubyColor", &SetRubyColor},
    // args: text: text; answer: "System.messageWindow.setText ok", else "... failed"; does: shows the text in the
    //   message window (or on the NVL page)
    {"messageWindow.setText", &SetText},
    // args: name: text; answer: "System.messageWindow.setName ok"; does: the speaker's name shown in the name box
    {"messageWindow.setName", &SetName},
    // args: none; answer: "System.messageWindow.clear ok"; does: clears the message window's text and name
    {"messageWindow.clear", &WindowClear},
    // args: visible: bool = false; answer: "System.messageWindow.setVisible -> <true|false>"; does: shows or hides the
    //   message window
    {"messageWindow.setVisible", &SetVisible},
    // args: none; answer: "System.messageWindow.apply ok", else "... failed"; does: draws the message window again with
    //   its settings
    {"messageWindow.apply", &WindowApply},
    // args: on: bool = false; answer: "System.messageWindow.bindShowText -> <true|false>"; does: while on,
    //   System.showText at 0, 0 writes into the message window and shows it; while the window is visible, a
    //   showText at any x, y (at a y inside the capture range, once one is set) writes into it too
    {"messageWindow.bindShowText", &BindShowText},
    // args: from: int = 0, to: int = 0; answer: "System.messageWindow.setCaptureRange ok"; does: a bound
    //   System.showText at a y from from to to also writes into the message window
    {"messageWindow.setCaptureRange", &SetCaptureRange},
    // args: on: bool = false; answer: "System.messageWindow.setHideWhenEmpty -> <true|false>"; does: whether the window
    //   hides while it has no text
    {"messageWindow.setHideWhenEmpty", &SetHideWhenEmptyRow},
    // args: on: int = 1; answer: "System.messageWindow.setWordWrap <1|0>"; does: whether lines break between words in
    //   place of anywhere
    {"messageWindow.setWordWrap", &SetWordWrapRow},
    // args: path: text, frames: int = 1, frameW: int = 0, frameH: int = 0, intervalMs: int = 100; answer:
    //   "System.messageWindow.setAdvanceIcon ok"; does: the picture (a strip of frames) shown while the window waits
    //   for the player
    {"messageWindow.setAdvanceIcon", &SetAdvanceIconRow},
    // args: x: int, y: int; answer: "System.messageWindow.setAdvanceIconPos ok"; does: where that picture sits;
    //   negative places it after the text
    {"messageWindow.setAdvanceIconPos", &SetAdvanceIconPosRow},
    // args: w: int, h: int; answer: "System.messageWindow.setAdvanceIconSize ok"; does: the size it is drawn at; 0 its
    //   frame's size
    {"messageWindow.setAdvanceIconSize", &SetAdvanceIconSizeRow},
    // args: enabled: bool; answer: "System.messageWindow.setAdvanceIconEnabled ok"; does: whether it is shown
    {"messageWindow.setAdvanceIconEnabled", &SetAdvanceIconEnabledRow},
    // args: x: int, y: int, w: int, h: int, text: text, scene: text = none; answer: "System.messageWindow.setPreview
    //   ok"; does: shows sample message text typed in the rectangle (a text-speed preview of a settings screen)
    {"messageWindow.setPreview", &SetPreview},
    // args: none; answer: "System.messageWindow.clearPreview ok"; does: hides that sample
    {"messageWindow.clearPreview", &ClearPreview},
    // args: percent: int = 100; answer: "System.messageWindow.setPreviewLineSpacing ok"; does: the sample's line
    //   spacing, 50 to 300 percent
    {"messageWindow.setPreviewLineSpacing", &SetPreviewLineSpacingRow},
    // args: actionId: text, x: int, y: int, normal: text, hover: text, pressed: text, disabled: text; answer:
    //   "System.messageWindow.addButton <actionId> ok", else failed; does: adds a button on the message window with
    //   its four pictures; a click runs the code a script registered for the action id, else the built-in action of
    //   the id: qsave, qload, save, load, suspend, bookmark, bookmarks, config, tips, achievements, copytext,
    //   exportlog, copy, exit, auto, skip, hide, lock, forward, forward_last, back, back_first or backlog (the
    //   backlog screen); the screens of save, load, bookmarks, config, tips and achievements hide the message
    //   window while they are shown, and their close shows it again only when it was shown before (at a choice
    //   drawn without it, it stays hidden); another id does nothing and writes "actionId='<id>' 未登録" to the
    //   debug log
    {"messageWindow.addButton", &WindowAddButton},
    // args: none; answer: "System.messageWindow.clearButtons ok"; does: removes every button of the window
    {"messageWindow.clearButtons", &WindowClearButtons},
    // args: actionId: text, enabled: bool; answer: "System.messageWindow.setButtonEnabled <actionId> <on>"; does:
    //   enables or disables the buttons of the action
    {"messageWindow.setButtonEnabled", &WindowSetButtonEnabled},
    // args: actionId: text, visible: bool; answer: "System.messageWindow.setButtonVisible <actionId> <on>"; does: shows
    //   or hides the buttons of the action
    {"messageWindow.setButtonVisible", &SetButtonVisible},
    // args: actionId: text, tooltipPath: text; answer: "System.messageWindow.setButtonTooltip <actionId> ok", else
    //   failed; does: the picture shown when the pointer rests on the action's button
    {"messageWindow.setButtonTooltip", &SetButtonTooltip},
    // args: locked: bool = true; answer: "System.messageWindow.setButtonsLocked <true|false>"; does: whether the
    //   window's buttons ignore the player
    {"messageWindow.setButtonsLocked", &SetButtonsLockedRow},
    // args: none; answer: "1" or "0"; does: whether the window's buttons ignore the player
    {"messageWindow.getButtonsLocked", &GetButtonsLockedRow},
    // args: durationMs: int, slide: int, offsetY: int; answer: "System.messageWindow.setTooltipAnimation ok"; does: how
    //   the tooltip fades and slides in; negative keeps a value
    {"messageWindow.setTooltipAnimation", &SetTooltipAnimationRow},
    // args: durationMs: int, slide: int, margin: int; answer: "System.messageWindow.setButtonsAnimation ok"; does: how
    //   the buttons fade and slide in when the pointer comes within the margin; negative keeps a value
    {"messageWindow.setButtonsAnimation", &SetButtonsAnimationRow},
    // args: actionId: text; answer: "System.messageWindow.buttonAction: <actionId>"; does: does what pressing the
    //   action's button does
    {"messageWindow.buttonAction", &ButtonAction},
    // args: mode: text; answer: "System.messageWindow.setNameDisplayMode <mode>"; does: how the name shows: "text" in
    //   the window, "separated" in a box beside it, "integrated" in a box joined to it
    {"messageWindow.setNameDisplayMode", &SetNameDisplayModeRow},
    // args: none; answer: "<mode>"; does: how the name shows
    {"messageWindow.getNameDisplayMode", &GetNameDisplayModeRow},
    // args: mode: int = 0; answer: "System.messageWindow.setNameMode <mode>"; does: 0 the name as text, else in a name
    //   box picture
    {"messageWindow.setNameMode", &SetNameModeRow},
    // args: none; answer: "0" or "1"; does: 0 when the name shows as text, else 1
    {"messageWindow.getNameMode", &GetNameModeRow},
    // args: basePath: text; answer: "System.messageWindow.loadNameAssets <basePath>"; does: the name box pictures, read
    //   from under the path
    {"messageWindow.loadNameAssets", &LoadNameAssetsRow},
    // args: path: text; answer: "System.messageWindow.loadNameAreaGuide <path>"; does: a picture whose marked area
    //   gives the name text's rectangle
    {"messageWindow.loadNameAreaGuide", &LoadNameAreaGuideRow},
    // args: speaker: text, key: text; answer: "System.messageWindow.setNameImage <speaker> -> <key>"; does: the name
    //   picture shown for that speaker; an empty key removes it
    {"messageWindow.setNameImage", &SetNameImageRow},
    // args: x: int = 0, y: int = 0; answer: "System.messageWindow.setNameImagePosition <x>,<y>"; does: where the name
    //   picture sits
    {"messageWindow.setNameImagePosition", &SetNameImagePositionRow},
    // args: x: int = 0, y: int = 0, w: int = 0, h: int = 0; answer: "System.messageWindow.setNameTextArea
    //   <x>,<y>,<w>,<h>"; does: the rectangle the name's text is written in
    {"messageWindow.setNameTextArea", &SetNameTextAreaRow},
    // args: align: text, offsetX: int = 0, offsetY: int = 0; answer: "System.messageWindow.setNameTextAlign
    //   <align>,<x>,<y>"; does: "center" or "right" (else left) alignment of the name, and its offset
    {"messageWindow.setNameTextAlign", &SetNameTextAlignRow},
    // args: jumpImage: text, backImage: text; answer: "System.setSceneVeilImage ok"; does: the pictures shown over the
    //   screen while a scene skips forward and back
    {"setSceneVeilImage", &SetSceneVeilImage},
    // args: jumpText: text, backText: text; answer: "System.setSceneVeilText ok"; does: the texts shown over the screen
    //   while a scene skips forward and back
    {"setSceneVeilText", &SetSceneVeilText},
    // args: family: text; answer: "System.font.setFamily: <family>"; does: the message text's font family (at most
    //   1 KiB)
    {"font.setFamily", &FontSetFamily},
    // args: on: text; answer: "System.font.setBold: <true|false>"; does: bold text ("true" or "1")
    {"font.setBold", &FontSetBold},
    // args: on: text; answer: "System.font.setDropShadow"; does: a shadow under the text ("true" or "1")
    {"font.setDropShadow", &FontSetDropShadow},
    // args: on: text; answer: "System.font.setOutline"; does: an outline round the text ("true" or "1")
    {"font.setOutline", &FontSetOutline},
    // args: on: text; answer: "System.font.setOutlineEmphasis"; does: a stronger outline ("true" or "1")
    {"font.setOutlineEmphasis", &FontSetOutlineEmphasis},
    // args: color: text; answer: "System.font.setStyleColor: <color>"; does: the colour of the shadow or outline (at
    //   most 1 KiB)
    {"font.setStyleColor", &FontSetStyleColor},
    // args: quality: int = 5; answer: "System.font.setQuality"; does: the text's drawing quality
    {"font.setQuality", &FontSetQuality},
    // args: none; answer: "System.font.apply"; does: uses the font settings in the message window
    {"font.apply", &FontApply},
    // args: none; answer: "System.font.save"; does: keeps the font settings in the system save
    {"font.save", &FontSave},
    // args: none; answer: "System.font.load"; does: reads the font settings from the system save again
    {"font.load", &FontLoad},
    // args: none; answer: "<family>"; does: the message text's font family
    {"font.getFamily", &FontGetFamily},
    // args: none; answer: "System.font.showDialog"; does: opens the font settings dialog
    {"font.showDialog", &FontShowDialog},
    // args: count: int = 1; answer: "System.font.prewarm remain=<n>"; does: reads that many of the game's own fonts
    //   waiting to be read; n are left
    {"font.prewarm", &FontPrewarm},
    // args: path: text; answer: "System.font.loadEmbedded"; does: reads the game's own font file, for use by its family
    //   name
    {"font.loadEmbedded", &FontLoadEmbedded},
    // args: path: text, name: text = none; answer: "System.font.registerEmbedded: <path>"; does: registers the game's
    //   own font file under the name, read when it is first needed (at once without a name)
    {"font.registerEmbedded", &FontRegisterEmbedded},
    // args: style: text; answer: "System.setMessageEditStyle ok"; does: "image" or "dialog": how the message editor
    //   shows
    {"setMessageEditStyle", &SetMessageEditStyleRow},
    // args: onVar: text, nameVar: text, bodyVar: text; answer: the editor's answer; does: opens the message editor with
    //   the name and text of the variables
    {"editMessage", &EditMessageRow},
    // args: folders: text = none; answer: "System.warmMessageWindowImages ok"; does: reads the message window's
    //   pictures (and those of the comma-separated folders) ahead of their use
    {"warmMessageWindowImages", &WarmMessageWindowImages},
    // args: none; answer: "System.beginAssetBatch ok"; does: holds back drawing while many pictures are set, up to
    //   endAssetBatch
    {"beginAssetBatch", &BeginAssetBatchRow},
    // args: none; answer: "System.endAssetBatch ok"; does: draws what was set since beginAssetBatch
    {"endAssetBatch", &EndAssetBatchRow},
};

}  // namespace

std::span<const ApiMethod> SystemMessageWindowMethods() { return kMessageWindowRows; }

}  // namespace torvex
