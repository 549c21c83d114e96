/*
 * Shows the dialog in three steps: empty texts are filled in, the frame and controls are computed
 * as plain data, and the platform call displays them modally. The layout step takes the texts as
 * they are, so the defaults have to be applied before it. Positions are in 96-dpi units and scaled
 * one by one.
 */
#include "runtime/dialogs/version_info_dialog.h"

#include <algorithm>
#include <cstdint>

#include "platform/os_version.h"
#include "platform/text.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/dialogs/app_version_export.h"

namespace torvex {
namespace {

// v * dpi / 96 rounded to the nearest, halves away from zero.
int ScaleForDpi(int v, int dpi) {
  // The 64-bit product cannot overflow. 22 at 120 dpi is 27.5: (2640 + 48) / 96 = 28. Division
  // cuts toward zero, so negative products subtract the 48 instead.
  const std::int64_t product = static_cast<std::int64_t>(v) * dpi;
  return static_cast<int>(product >= 0 ? (product + 48) / 96 : (product - 48) / 96);
}

}  // namespace

VersionInfoTexts ApplyVersionInfoDefaults(VersionInfoTexts texts) {
  if (texts[0].empty()) texts[0] = "TORVEX";
  if (texts[1].empty()) {
    const char16_t* configured = GetConfiguredAppVersionW();
    texts[1] = configured != nullptr && *configured != u'\0' ? WideToUtf8(configured) : std::string("1.0.0");
  }
  // The release belongs to the system the engine names: a script that
  // names its own system and leaves the sixth text empty shows it alone.
  if (texts[4].empty()) {
    texts[4] = GetOsName();
    if (texts[5].empty()) texts[5] = GetOsRelease();
  }
  return texts;
}

VersionInfoLayout LayOutVersionInfo(int dpi, const DesktopRect& work, const VersionInfoTexts& texts) {
  auto s = [dpi](int v) { return ScaleForDpi(v, dpi); };
  VersionInfoLayout layout;
  const int width = s(760);
  const int height = s(380);
  // On a work area narrower than the dialog the centring offset turns negative, for example (700 -
  // 760) / 2 = -30, and max puts the left edge back at work.x.
  layout.frame = {std::max(work.x, work.x + (work.width - width) / 2),
                  std::max(work.y, work.y + (work.height - height) / 2), width, height};
  const int cw = width;
  using Kind = FixedDialogControl::Kind;
  std::string system_line = texts[4];
  if (!texts[5].empty()) system_line += "\u3000\u3000" + texts[5];
  // Widths follow from the window width: at 96 dpi the product name runs from 80 to 744 and leaves
  // 16 at the right. The separator stays one pixel high at every DPI.
  layout.controls = {
      {Kind::kIcon, "", {s(16), s(16), s(48), s(48)}},
      {Kind::kLabel, texts[0], {s(80), s(16), cw - s(80) - s(16), s(22)}},
      {Kind::kReadOnlyEdit, texts[1], {s(80), s(40), cw - s(80) - s(16), s(22)}},
      {Kind::kReadOnlyEdit, texts[2], {s(80), s(64), cw - s(80) - s(16), s(22)}},
      {Kind::kLabel, "プロダクトID", {s(16), s(112), s(110), s(22)}},
      {Kind::kReadOnlyEdit, texts[3], {s(140), s(112), cw - s(16) - s(140), s(22)}},
      {Kind::kSeparator, "", {s(16), s(144), cw - s(32), 1}},
      {Kind::kLabel, "システムのバージョン", {s(16), s(164), s(300), s(22)}},
      {Kind::kReadOnlyEdit, system_line, {s(32), s(190), cw - s(48), s(22)}},
      {Kind::kReadOnlyEdit, texts[6], {s(32), s(216), cw - s(48), s(22)}},
      {Kind::kOkButton, "OK", {cw - s(90) - s(16), s(300), s(90), s(28)}},
  };
  return layout;
}

bool ShowVersionInfo(const VersionInfoTexts& texts) {
  const WindowHandle owner = HostWindow::Get();
  DesktopRect work;
  GetWorkArea(owner, &work);
  const VersionInfoLayout layout = LayOutVersionInfo(GetWindowDpi(owner), work, ApplyVersionInfoDefaults(texts));
  // Both objects live until the function returns, so they span the whole modal call.
  BlockingSection blocking;
  NestedPump nested;
  const int answer = ShowFixedLayoutDialog(owner, "バージョン情報", layout.frame, layout.controls);
  return answer == 1 || answer == 2;
}

}  // namespace torvex
