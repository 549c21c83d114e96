// The message window rows of the System object: System.messageWindow.*,
// System.font.*, message editing and the window's image batches. Each row
// converts its arguments and calls the message window's host body.
#include <algorithm>
#include <string>

#include "platform/text.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/dispatch/api_objects.h"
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
  return c.Ok(FadeMessageWindowOpacity(target, c.Int(1, 0), c.Int(2, 30)).text);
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

bool FontSetFamily(ApiCall& c) {
  if (!CountIs(c, 1, "System.font.setFamily requires 1 argument")) return false;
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
    EngineOf(c).stringVars[name_var] = name;
    EngineOf(c).stringVars[body_var] = body;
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
    {"messageWindow.setAssets", &SetAssets},
    {"messageWindow.setPosition", &SetPosition},
    {"messageWindow.setTextArea", &SetTextArea},
    {"messageWindow.setTextSpeed", &SetTextSpeedRow},
    {"messageWindow.getTextSpeed", &GetTextSpeedRow},
    {"messageWindow.setBackgroundOpacity", &SetBackgroundOpacityRow},
    {"messageWindow.setBackgroundColor", &SetBackgroundColor},
    {"messageWindow.fadeOpacity", &FadeOpacity},
    {"messageWindow.setFont", &SetFont},
    {"messageWindow.setRubyColor", &SetRubyColor},
    {"messageWindow.setText", &SetText},
    {"messageWindow.setName", &SetName},
    {"messageWindow.clear", &WindowClear},
    {"messageWindow.setVisible", &SetVisible},
    {"messageWindow.apply", &WindowApply},
    {"messageWindow.bindShowText", &BindShowText},
    {"messageWindow.setCaptureRange", &SetCaptureRange},
    {"messageWindow.setHideWhenEmpty", &SetHideWhenEmptyRow},
    {"messageWindow.setWordWrap", &SetWordWrapRow},
    {"messageWindow.setAdvanceIcon", &SetAdvanceIconRow},
    {"messageWindow.setAdvanceIconPos", &SetAdvanceIconPosRow},
    {"messageWindow.setAdvanceIconSize", &SetAdvanceIconSizeRow},
    {"messageWindow.setAdvanceIconEnabled", &SetAdvanceIconEnabledRow},
    {"messageWindow.setPreview", &SetPreview},
    {"messageWindow.clearPreview", &ClearPreview},
    {"messageWindow.setPreviewLineSpacing", &SetPreviewLineSpacingRow},
    {"messageWindow.addButton", &WindowAddButton},
    {"messageWindow.clearButtons", &WindowClearButtons},
    {"messageWindow.setButtonEnabled", &WindowSetButtonEnabled},
    {"messageWindow.setButtonVisible", &SetButtonVisible},
    {"messageWindow.setButtonTooltip", &SetButtonTooltip},
    {"messageWindow.setButtonsLocked", &SetButtonsLockedRow},
    {"messageWindow.getButtonsLocked", &GetButtonsLockedRow},
    {"messageWindow.setTooltipAnimation", &SetTooltipAnimationRow},
    {"messageWindow.setButtonsAnimation", &SetButtonsAnimationRow},
    {"messageWindow.buttonAction", &ButtonAction},
    {"messageWindow.setNameDisplayMode", &SetNameDisplayModeRow},
    {"messageWindow.getNameDisplayMode", &GetNameDisplayModeRow},
    {"messageWindow.setNameMode", &SetNameModeRow},
    {"messageWindow.getNameMode", &GetNameModeRow},
    {"messageWindow.loadNameAssets", &LoadNameAssetsRow},
    {"messageWindow.loadNameAreaGuide", &LoadNameAreaGuideRow},
    {"messageWindow.setNameImage", &SetNameImageRow},
    {"messageWindow.setNameImagePosition", &SetNameImagePositionRow},
    {"messageWindow.setNameTextArea", &SetNameTextAreaRow},
    {"messageWindow.setNameTextAlign", &SetNameTextAlignRow},
    {"setSceneVeilImage", &SetSceneVeilImage},
    {"setSceneVeilText", &SetSceneVeilText},
    {"font.setFamily", &FontSetFamily},
    {"font.setBold", &FontSetBold},
    {"font.setDropShadow", &FontSetDropShadow},
    {"font.setOutline", &FontSetOutline},
    {"font.setOutlineEmphasis", &FontSetOutlineEmphasis},
    {"font.setStyleColor", &FontSetStyleColor},
    {"font.setQuality", &FontSetQuality},
    {"font.apply", &FontApply},
    {"font.save", &FontSave},
    {"font.load", &FontLoad},
    {"font.getFamily", &FontGetFamily},
    {"font.showDialog", &FontShowDialog},
    {"font.prewarm", &FontPrewarm},
    {"font.loadEmbedded", &FontLoadEmbedded},
    {"font.registerEmbedded", &FontRegisterEmbedded},
    {"setMessageEditStyle", &SetMessageEditStyleRow},
    {"editMessage", &EditMessageRow},
    {"warmMessageWindowImages", &WarmMessageWindowImages},
    {"beginAssetBatch", &BeginAssetBatchRow},
    {"endAssetBatch", &EndAssetBatchRow},
};

}  // namespace

std::span<const ApiMethod> SystemMessageWindowMethods() { return kMessageWindowRows; }

}  // namespace torvex
