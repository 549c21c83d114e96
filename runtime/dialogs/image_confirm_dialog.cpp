// Layout, input, fades and frame composition of the image confirm dialog.
#include "runtime/dialogs/image_confirm_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/text.h"
#include "platform/text_canvas.h"
#include "runtime/core/dev_switches.h"
#include "runtime/dialogs/confirm_dialog.h"

namespace torvex {
namespace {

// Runs one picture-built question, from loading and placing its pictures to the answer and the
// closing fade. LoadAssets must succeed first, since it fixes the background size that Relayout
// divides by. Layout rectangles are kept in background pixels: mouse points go through
// ToBackground before hit tests, and drawing goes through ToWindow. Input handlers change hover,
// focus and pressed state or end in Finish, which settles the answer once. BeginFadeIn and Advance
// turn time into alpha, slide and zoom; Compose applies slide and zoom but leaves alpha to its
// caller.
constexpr int kCheckSide = 16;
// Box side and gap add up to the 24 that DefaultLayout writes out beside the label width (16 + 8),
// while DrawCheckBox places the text by this constant. Change them together.
constexpr int kCheckLabelGap = 8;
constexpr int kDefaultLabelWidth = 150;
constexpr float kBackdropAlpha = 0.6f;
constexpr int kMaxSnapshots = 200;
constexpr char kLabelFont[] = "Meiryo";

// Halves go up for values from 0: 2.4 gives 2 and 2.5 gives 3.
int RoundPx(double v) { return static_cast<int>(std::trunc(v + 0.5)); }

// The picture from pixels when they are valid, else from the path.
DialogBitmap TakePicture(DialogBitmap&& pixels, const std::string& path) {
  // Valid pixels win and the path is not even tried. With neither, the result is an invalid
  // bitmap, which callers test with IsValid or Present.
  if (pixels.IsValid()) return std::move(pixels);
  DialogBitmap out;
  if (!path.empty()) LoadDialogImagePixels(path, &out);
  return out;
}

void DrawPicture(TextCanvas* canvas, const DialogBitmap& b, double x, double y, double w, double h) {
  canvas->DrawImage(b.pixels.data(), b.width, b.height, b.width * 4, 0, 0, b.width, b.height, x, y, w, h, 1.0);
}

}  // namespace

ImageConfirmDialog::ImageConfirmDialog(ImageConfirmRequest request) : m_request(std::move(request)) {}
// Defined here because the header only declares TextCanvas, and destroying a unique_ptr needs the
// complete type. The members of Canvases further down are defaulted here for the same reason.
ImageConfirmDialog::~ImageConfirmDialog() = default;

bool ImageConfirmDialog::LoadAssets(int owner_width, int owner_height) {
  // The pictures move out of the request (read only here): a copy of a
  // window-sized picture is megabytes written fresh at the opening.
  ImageConfirmRequest& r = m_request;
  m_background = TakePicture(std::move(r.background), r.backgroundPath);
  if (!m_background.IsValid()) return false;
  m_panel = TakePicture(std::move(r.panel), r.panelPath);
  m_message = TakePicture(std::move(r.message), r.messagePath);
  for (int i = 0; i < 4; ++i) {
    m_yes_button.pictures[i] = TakePicture(std::move(r.yesImages[i]), r.yesPaths[i]);
    m_no_button.pictures[i] = TakePicture(std::move(r.noImages[i]), r.noPaths[i]);
  }
  // The suspend button comes from paths alone and is optional. If its normal picture does not
  // load, the whole button is reset, so suspendPresent() is false and no rollover or pressed
  // picture stays behind.
  if (!r.suspendPaths[0].empty()) {
    for (int i = 0; i < 4; ++i) m_suspend_button.pictures[i] = TakePicture(DialogBitmap{}, r.suspendPaths[i]);
    if (!m_suspend_button.Present()) m_suspend_button = Button{};
  }
  if (!m_yes_button.Present() || !m_no_button.Present()) return false;
  // Picture check boxes need both normal states; otherwise m_check stays empty and DrawCheckBox
  // draws the box itself. A missing rollover repeats its normal picture, so all four entries are
  // valid once the first one is. These are copied, not moved, as one picture may fill two entries.
  if (r.checkOffImages[0].IsValid() && r.checkOnImages[0].IsValid()) {
    m_check[0] = r.checkOffImages[0];
    m_check[1] = r.checkOffImages[1].IsValid() ? r.checkOffImages[1] : r.checkOffImages[0];
    m_check[2] = r.checkOnImages[0];
    m_check[3] = r.checkOnImages[1].IsValid() ? r.checkOnImages[1] : r.checkOnImages[0];
  }
  m_design_w = m_background.width;
  m_design_h = m_background.height;
  if (m_design_w <= 0 || m_design_h <= 0) return false;
  Relayout(owner_width, owner_height);
  return true;
}

void ImageConfirmDialog::Relayout(int owner_width, int owner_height) {
  const bool owner_ok = owner_width > 0 && owner_height > 0;
  m_window_w = owner_ok ? owner_width : m_design_w;
  m_window_h = owner_ok ? owner_height : m_design_h;
  // The smaller ratio keeps the whole background visible. A 1280 x 720 background in a 1600 x 720
  // window gives min(1.25, 1.0) = 1.0 and a left offset of (1600 - 1280) / 2 = 160.
  m_scale = std::min(static_cast<float>(m_window_w) / static_cast<float>(m_design_w),
                     static_cast<float>(m_window_h) / static_cast<float>(m_design_h));
  // A tiny client area would shrink the dialog to nothing, so the scale returns to 1. A 40 pixel
  // wide window over a 1280 background gives 0.031 and thus 1.0; the max below then holds the
  // offset at 0 instead of a negative value.
  if (m_scale < 0.05f) m_scale = 1.0f;
  m_offset_x = std::max(0, (m_window_w - RoundPx(m_design_w * static_cast<double>(m_scale))) / 2);
  m_offset_y = 0;  // the scaled background keeps to the top edge
  if (m_panel.IsValid()) {
    m_panel_x = (m_design_w - m_panel.width) / 2;
    m_panel_y = (m_design_h - m_panel.height) / 2;
  }
  // The order matters: DefaultLayout fills every rectangle, CustomLayout then replaces those of
  // the buttons, and the check pictures last replace the label-sized check rectangle.
  DefaultLayout();
  if (m_request.customLayout) CustomLayout();
  if (m_request.showDontAsk && HasCheckPictures()) {
    // Kept inside the background, as the buttons are.
    const int w = std::min(m_check[0].width, m_design_w);
    // Limiting the size first keeps the upper bounds of the clamps below at 0 or more; std::clamp
    // requires its low bound not to exceed its high one.
    const int h = std::min(m_check[0].height, m_design_h);
    const int x = std::clamp(m_request.checkPos[0], 0, m_design_w - w);
    const int y = std::clamp(m_request.checkPos[1], 0, m_design_h - h);
    m_check_rect = {x, y, x + w, y + h};
  }
}

void ImageConfirmDialog::DefaultLayout() {
  const ConfirmLayout metrics = GetConfirmLayout();
  const int gap = metrics.button_gap;
  DialogRect box{0, 0, m_design_w, m_design_h};
  if (m_panel.IsValid()) box = {m_panel_x, m_panel_y, m_panel_x + m_panel.width, m_panel_y + m_panel.height};
  const int box_w = box.right - box.left, box_h = box.bottom - box.top;
  // Space kept free under the button row. It grows by the check box's height when that is shown,
  // which moves the buttons up.
  const int reserve = metrics.bottom_margin + (m_request.showDontAsk ? metrics.dont_ask_height : 0);
  const DialogBitmap& yes = m_yes_button.pictures[0];
  const DialogBitmap& no = m_no_button.pictures[0];
  const bool suspend = suspendPresent();
  const DialogBitmap& sus = m_suspend_button.pictures[0];
  int row_w = yes.width + gap + no.width;
  int row_h = std::max(yes.height, no.height);
  if (suspend) {
    row_w += sus.width + gap;
    row_h = std::max(row_h, sus.height);
  }
  // Centres the whole row in the panel, or in the background without one. With a 600 wide panel at
  // x 340, two 200 wide buttons and a gap of 20, the row is 420 and left is 90 + 340 = 430; yes
  // covers 430 to 630 and no starts at 650.
  const int left = (box_w - row_w) / 2 + box.left;
  const int top = box.top + box_h - row_h - reserve;
  m_yes_button.rect = {left, top, left + yes.width, top + yes.height};
  int next = m_yes_button.rect.right + gap;
  if (suspend) {
    m_suspend_button.rect = {next, top, next + sus.width, top + sus.height};
    next = m_suspend_button.rect.right + gap;
  }
  m_no_button.rect = {next, top, next + no.width, top + no.height};
  // Cleared first, so a relayout without the check box leaves an empty rectangle, which
  // CheckReachable and Compose take as absent.
  m_check_rect = {};
  if (m_request.showDontAsk) {
    const int m = DontAskLabelWidth(box_w, kCheckSide);
    // Box, gap and label are centred as one piece. In a 600 wide panel at x 340 with a 150 wide
    // label, l is (600 - 174) / 2 + 340 = 553 and the right edge is 727. The rectangle includes
    // the label, so a click on the text ticks the box too.
    const int l = (box_w - m - 24) / 2 + box.left;
    m_check_rect = {l, box.bottom - 40, l + 24 + m, box.bottom - 24};
  }
}

void ImageConfirmDialog::CustomLayout() {
  // Positions are background pixels, so they are kept inside the background.
  auto place = [this](Button* b, const std::int32_t (&pos)[2]) {
    const int w = b->pictures[0].width, h = b->pictures[0].height;
    // Negative positions become 0, and large ones are pulled back until the button fits: position
    // 1200 for a 200 wide button on a 1280 background becomes 1080. The inner max puts a button
    // wider than the background at 0.
    const int x = pos[0] < 0 ? 0 : std::min(pos[0], std::max(0, m_design_w - w));
    const int y = pos[1] < 0 ? 0 : std::min(pos[1], std::max(0, m_design_h - h));
    b->rect = {x, y, x + w, y + h};
  };
  place(&m_yes_button, m_request.yesPos);
  place(&m_no_button, m_request.noPos);
  if (suspendPresent()) place(&m_suspend_button, m_request.suspendPos);
  // An empty rectangle contains no point, so No cannot be hovered or pressed here.
  if (m_request.singleButton) m_no_button.rect = {};
}

void ImageConfirmDialog::ToBackground(int x, int y, int* bx, int* by) const {
  // Floor, not truncation, keeps points left of the background negative. With offset 160 and scale
  // 1.5, x = 159 gives -0.67 and so -1; truncation would give 0 and hit a rectangle that starts
  // there.
  if (m_scale > 0.0001f) {
    *bx = static_cast<int>(std::floor((x - m_offset_x) / static_cast<double>(m_scale)));
    *by = static_cast<int>(std::floor((y - m_offset_y) / static_cast<double>(m_scale)));
  } else {
    *bx = x - m_offset_x;
    *by = y - m_offset_y;
  }
}

DialogRect ImageConfirmDialog::ToWindow(const DialogRect& r) const {
  const double s = m_scale;
  const int l = RoundPx(r.left * s) + m_offset_x;
  const int t = RoundPx(r.top * s) + m_offset_y;
  // Width and height are rounded on their own and added to the corner, so equal pictures get equal
  // sizes wherever they stand. At scale 1.5 a span from 1 to 4 starts at 2 and is 5 wide, ending
  // at 7, while rounding its right edge directly would give 6.
  return {l, t, l + RoundPx((r.right - r.left) * s), t + RoundPx((r.bottom - r.top) * s)};
}

// Recomputes every flag before answering, so leaving one button for another updates both in one
// call.
bool ImageConfirmDialog::UpdateHover(int bx, int by) {
  bool changed = false;
  auto set = [&changed](bool* flag, bool value) {
    if (*flag != value) changed = true;
    *flag = value;
  };
  set(&m_yes_button.hover, m_yes_button.rect.Contains(bx, by));
  set(&m_no_button.hover, m_no_button.rect.Contains(bx, by));
  if (suspendPresent()) set(&m_suspend_button.hover, m_suspend_button.rect.Contains(bx, by));
  set(&m_check_hover, HasCheckPictures() && m_request.showDontAsk && m_check_rect.Contains(bx, by));
  return changed;
}

bool ImageConfirmDialog::OnMouseMove(int x, int y) {
  // While the keys hold the focus, the hover flags show that focus. A real move gives them back to
  // the mouse: the focus is dropped and UpdateHover works them out again from the point.
  if (m_focus != kDialogFocusNone) {
    // The move that comes with the dialog's appearance keeps the keys' choice.
    if (m_request.defaultNo && !m_mouse_seen) {
      m_mouse_seen = true;
      m_last_x = x;
      m_last_y = y;
      return false;
    }
    // A move event can arrive without the pointer having moved; it must not take the focus from
    // the keys.
    if (m_mouse_seen && x == m_last_x && y == m_last_y) return false;
    m_focus = kDialogFocusNone;
  }
  m_mouse_seen = true;
  m_last_x = x;
  m_last_y = y;
  int bx = 0, by = 0;
  ToBackground(x, y, &bx, &by);
  return UpdateHover(bx, by);
}

bool ImageConfirmDialog::OnMouseDown(int x, int y) {
  // Once an answer is fixed, presses do nothing, so the tick cannot change during the fade-out.
  if (m_closing) return false;
  int bx = 0, by = 0;
  ToBackground(x, y, &bx, &by);
  // The check box is tested before the buttons and toggles on the press itself. m_pressed stays 0,
  // so the matching release does nothing.
  if (CheckReachable() && m_check_rect.Contains(bx, by)) {
    m_ticked = !m_ticked;
    m_pressed = 0;
    return true;
  }
  m_pressed = 0;
  if (m_yes_button.rect.Contains(bx, by)) {
    m_pressed = kDialogFocusYes;
  } else if (suspendPresent() && m_suspend_button.rect.Contains(bx, by)) {
    m_pressed = kDialogFocusSuspend;
  } else if (m_no_button.rect.Contains(bx, by)) {
    m_pressed = kDialogFocusNo;
  }
  if (m_pressed == 0) return false;
  Button* b = m_pressed == kDialogFocusYes ? &m_yes_button : m_pressed == kDialogFocusNo ? &m_no_button : &m_suspend_button;
  b->pressed = true;
  return true;
}

bool ImageConfirmDialog::OnMouseUp(int x, int y) {
  if (m_pressed == 0) return false;
  int bx = 0, by = 0;
  ToBackground(x, y, &bx, &by);
  const int which = m_pressed;
  Button* b = which == kDialogFocusYes ? &m_yes_button : which == kDialogFocusNo ? &m_no_button : &m_suspend_button;
  // A button answers only when the release falls on the one that was pressed; sliding off it first
  // cancels the click. The result is true either way, because the pressed picture has to go. If an
  // answer was fixed in between, Finish ignores this one.
  const bool inside = b->rect.Contains(bx, by);
  b->pressed = false;
  m_pressed = 0;
  if (inside) {
    if (which == kDialogFocusSuspend) Finish(false, kDialogResultSuspend);
    if (which == kDialogFocusYes) Finish(true, kDialogResultYes);
    if (which == kDialogFocusNo) Finish(false, kDialogResultNo);
  }
  return true;
}

void ImageConfirmDialog::Cancel() { Finish(false, kDialogResultNo); }

void ImageConfirmDialog::Finish(bool yes, int code) {
  if (m_closing) return;
  m_yes = yes;
  m_result = code;
  // Set before onYes runs, so a Finish or Cancel called from inside the callback returns at once
  // and the callback cannot run twice.
  m_closing = true;
  if (yes && m_request.onYes) m_request.onYes();
  // A fade already under way ends where it stands and fades out from there.
  m_phase = m_paint_ms <= kDialogSlowPaintMs ? Phase::kClosing : Phase::kDone;
  // No time is known here, and the delay until the next Advance must not eat into the fade. Any
  // negative value marks the start as not yet set.
  m_phase_start = -1;  // stamped by the next Advance
  if (m_phase == Phase::kDone) m_alpha = 0;
}

bool ImageConfirmDialog::OnKey(DialogKey key, bool repeat) {
  if (m_closing) return false;
  switch (key) {
    case DialogKey::kEscape: Cancel(); return true;
    case DialogKey::kEnter:
    case DialogKey::kSpace:
      // Suspend, No and the check box act on their own focus. What remains is focus on Yes or on
      // nothing: without defaultNo both answer yes, with defaultNo only a focused Yes does, and no
      // focus answers no.
      if (m_focus == kDialogFocusSuspend) {
        Finish(false, kDialogResultSuspend);
      } else if (m_focus == kDialogFocusNo) {
        Finish(false, kDialogResultNo);
      } else if (m_focus == kDialogFocusCheck) {
        // A held key would otherwise flip the tick with each repeat.
        if (repeat) return false;
        m_ticked = !m_ticked;
      } else if (!m_request.defaultNo) {
        // With defaultNo, the branch below also ignores repeats, so a key still held down from
        // before cannot answer through it.
        Finish(true, kDialogResultYes);
      } else if (!repeat) {
        if (m_focus == kDialogFocusNone) {
          Finish(false, kDialogResultNo);
        } else {
          Finish(true, kDialogResultYes);
        }
      }
      return true;
    default: return MoveFocus(key);
  }
}

bool ImageConfirmDialog::MoveFocus(DialogKey key) {
  // Focus values in screen order, left to right, without the buttons that are not offered. Left
  // and Right step through this list.
  std::vector<int> order{kDialogFocusYes};
  if (suspendPresent()) order.push_back(kDialogFocusSuspend);
  if (!m_request.singleButton) order.push_back(kDialogFocusNo);
  int next = m_focus;
  // With no focus, the first arrow only brings one in: Down goes to the check box if it can be
  // reached, and any other case starts at Yes.
  if (m_focus == kDialogFocusNone) {
    next = key == DialogKey::kDown && CheckReachable() ? kDialogFocusCheck : kDialogFocusYes;
  } else if (m_focus == kDialogFocusCheck) {
    // Up returns to the button the focus came from, or to Yes if no button has had it. The other
    // arrows leave the focus on the check box.
    if (key == DialogKey::kUp) next = m_last_button_focus;
  } else if (key == DialogKey::kDown) {
    if (CheckReachable()) next = kDialogFocusCheck;
  } else if (key == DialogKey::kLeft || key == DialogKey::kRight) {
    const auto it = std::find(order.begin(), order.end(), m_focus);
    if (it != order.end()) {
      const std::ptrdiff_t i = it - order.begin() + (key == DialogKey::kLeft ? -1 : 1);
      // The ends do not wrap. With the order {1, 3}, Right from 1 reaches index 1 and moves to 3;
      // Right again gives index 2, out of range, and the focus stays.
      if (i >= 0 && i < static_cast<std::ptrdiff_t>(order.size())) next = order[static_cast<std::size_t>(i)];
    }
  }
  m_focus = next;
  // The range test relies on the three button values being consecutive, with the check box outside
  // them.
  if (next >= kDialogFocusYes && next <= kDialogFocusNo) m_last_button_focus = next;
  SetFocusHover();
  return true;
}

// Key focus borrows the hover flags, so the focused button shows its rollover picture. The check
// box is left out, as DrawCheckBox looks at m_focus itself.
void ImageConfirmDialog::SetFocusHover() {
  m_yes_button.hover = m_focus == kDialogFocusYes;
  m_no_button.hover = m_focus == kDialogFocusNo;
  if (suspendPresent()) m_suspend_button.hover = m_focus == kDialogFocusSuspend;
}

void ImageConfirmDialog::ApplyDefaultFocus() {
  if (!m_request.defaultNo || m_request.singleButton) return;
  m_focus = kDialogFocusNo;
  // Makes Down and then Up come back to No rather than Yes.
  m_last_button_focus = kDialogFocusNo;
  m_no_button.hover = true;
}

void ImageConfirmDialog::AnimationValues(double f, bool closing) {
  const int kind = m_request.animation;
  // Both tests exclude values instead of listing them, so an unknown animation number gets slide
  // and zoom.
  const bool slides = kind != 0 && kind != 2;
  const bool zooms = kind != 0 && kind != 1;
  const double h = m_panel.IsValid() ? m_panel.height : m_window_h * 0.5;
  if (!closing) {
    // Opening expects f already eased. For f = 0.5 and h = 400 this gives alpha 127, slide 60 and
    // zoom 0.925, reaching 255, 0 and 1 at f = 1.
    m_alpha = static_cast<std::uint8_t>(std::trunc(f * 255));
    m_slide = slides ? static_cast<std::int32_t>(std::trunc((1 - f) * 0.3 * h)) : 0;
    m_zoom = zooms ? static_cast<float>(0.85 + 0.15 * f) : 1.0f;
  } else {
    // Closing takes plain elapsed time and cubes it for the movement, while alpha falls evenly. At
    // f = 0.5 and h = 400, alpha is 127 but the slide is only 15 and the zoom 0.98.
    const double t3 = f * f * f;
    m_alpha = static_cast<std::uint8_t>(std::trunc((1 - f) * 255));
    m_slide = slides ? static_cast<std::int32_t>(std::trunc(t3 * 0.3 * h)) : 0;
    m_zoom = zooms ? static_cast<float>(1 - 0.15 * t3) : 1.0f;
  }
}

void ImageConfirmDialog::BeginFadeIn(double now_ms, std::uint32_t paint_ms) {
  m_paint_ms = paint_ms;
  // An answer given before the opening has already set the phase, and it must not be turned back
  // to opening. The paint time is still recorded.
  if (m_closing) return;
  if (paint_ms > kDialogSlowPaintMs) {
    m_phase = Phase::kOpen;
    m_alpha = 255;
    m_slide = 0;
    m_zoom = 1.0f;
    return;
  }
  m_phase = Phase::kOpening;
  m_phase_start = now_ms;
  // Sets the values of the first frame at once, so it is composed fully transparent rather than
  // with the initial alpha of 255.
  AnimationValues(0.0, false);
}

ImageConfirmDialog::Phase ImageConfirmDialog::Advance(double now_ms) {
  if (m_phase == Phase::kOpening || m_phase == Phase::kClosing) {
    if (m_phase_start < 0) m_phase_start = now_ms;
    const bool closing = m_phase == Phase::kClosing;
    const double length = closing ? kDialogFadeOutMs : kDialogFadeInMs;
    // The clamp also covers a time before the start, which counts as 0.
    const double t = std::clamp((now_ms - m_phase_start) / length, 0.0, 1.0);
    // The end values are set outright, so rounding cannot leave a rest of slide or zoom.
    if (t >= 1.0) {
      m_phase = closing ? Phase::kDone : Phase::kOpen;
      m_alpha = closing ? 0 : 255;
      m_slide = 0;
      m_zoom = 1.0f;
    } else {
      // Opening starts fast and settles: halfway through, t = 0.5 gives 1 - 0.125 = 0.875 and
      // alpha 223. Closing passes t unchanged because AnimationValues does its own cubing.
      const double eased = closing ? t : (t - 1) * (t - 1) * (t - 1) + 1;
      AnimationValues(eased, closing);
    }
  }
  return m_phase;
}

void ImageConfirmDialog::DrawButton(TextCanvas* canvas, const Button& b) {
  if (b.rect.IsEmpty()) return;
  const DialogBitmap* chosen = nullptr;
  // A state without its own picture falls through to the next one, so a pressed button lacking a
  // pressed picture shows its rollover, then its normal picture.
  if (b.pressed && b.pictures[2].IsValid()) {
    chosen = &b.pictures[2];
  } else if (b.hover && b.pictures[1].IsValid()) {
    chosen = &b.pictures[1];
  } else if (b.pictures[0].IsValid()) {
    chosen = &b.pictures[0];
  } else if (b.pictures[3].IsValid()) {
    chosen = &b.pictures[3];
  }
  if (chosen == nullptr) return;
  const DialogRect dst = ToWindow(b.rect);
  const double dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  if (chosen->width >= m_design_w && chosen->height >= m_design_h) {
    // A full-canvas layer: the button's part of it.
    int sx = b.rect.left, sy = b.rect.top;
    int sw = b.rect.right - b.rect.left, sh = b.rect.bottom - b.rect.top;
    // A rectangle that starts outside the picture loses the outside part: left -10 and width 200
    // become 0 and 190. The min calls below do the same at the right and bottom edges.
    if (sx < 0) {
      sw += sx;
      sx = 0;
    }
    if (sy < 0) {
      sh += sy;
      sy = 0;
    }
    sw = std::min(sw, chosen->width - sx);
    sh = std::min(sh, chosen->height - sy);
    if (sw > 0 && sh > 0) {
      canvas->DrawImage(chosen->pixels.data(), chosen->width, chosen->height, chosen->width * 4, sx, sy, sw, sh,
                        dst.left, dst.top, dw, dh, 1.0);
      return;
    }
  }
  DrawPicture(canvas, *chosen, dst.left, dst.top, dw, dh);
}

void ImageConfirmDialog::DrawCheckBox(TextCanvas* canvas) {
  const DialogRect dst = ToWindow(m_check_rect);
  if (HasCheckPictures()) {
    const bool lit = m_check_hover || m_focus == kDialogFocusCheck;
    // Picks from the order of m_check: 2 for ticked plus 1 for lit, so a ticked box under the
    // mouse or focus uses entry 3.
    const DialogBitmap& b = m_check[(m_ticked ? 2 : 0) + (lit ? 1 : 0)];
    DrawPicture(canvas, b, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top);
    return;
  }
  const double s = m_scale;
  const double x = dst.left, y = dst.top;
  // Taken from the height, since the width of the rectangle includes the label.
  const int side = RoundPx(s * (m_check_rect.bottom - m_check_rect.top));
  canvas->DrawRoundedRect(x, y, side, side, 0, 0xDC081428u, 0xFF78BEE6u, 1.5);
  if (m_ticked) {
    canvas->DrawLine(x + 0.22 * side, y + 0.52 * side, x + 0.44 * side, y + 0.76 * side, 0xFF5AE6FFu, 2.2);
    canvas->DrawLine(x + 0.44 * side, y + 0.76 * side, x + 0.80 * side, y + 0.24 * side, 0xFF5AE6FFu, 2.2);
  }
  TextFontSpec font;
  font.family = kLabelFont;
  // The same 12 pixels DontAskLabelWidth measures with, scaled to the window, so the text matches
  // the width the layout reserved. The size never drops below 1.
  font.pixelHeight = std::max(1, static_cast<int>(std::lround(s * 12)));
  canvas->SetFont(font);
  canvas->DrawText(x + side + RoundPx(s * kCheckLabelGap), y + RoundPx(s), GetDontAskLabel(), 0xFFE2F0FFu);
  // The drawn box has no rollover picture, so a frame around box and label shows the key focus.
  if (m_focus == kDialogFocusCheck) {
    const int b = RoundPx(s * 4);
    canvas->DrawRoundedRect(x - b, y - b, (dst.right - dst.left) + 2 * b, side + 2 * b, 0, 0, 0xFF5AE6FFu, 1.5);
  }
}

ImageConfirmDialog::Canvases::Canvases() = default;
ImageConfirmDialog::Canvases::Canvases(Canvases&& other) noexcept = default;
ImageConfirmDialog::Canvases& ImageConfirmDialog::Canvases::operator=(Canvases&& other) noexcept = default;
ImageConfirmDialog::Canvases::~Canvases() = default;

void ImageConfirmDialog::AdoptCanvases(Canvases kept) {
  m_canvas = std::move(kept.frame);
  m_backdrop = std::move(kept.backdrop);
  // A taken-over backdrop still holds the earlier question's background. Without this reset, one
  // of matching size would be shown as it is.
  m_backdrop_drawn = false;
}

ImageConfirmDialog::Canvases ImageConfirmDialog::ReleaseCanvases() {
  m_backdrop_drawn = false;
  Canvases kept;
  kept.frame = std::move(m_canvas);
  kept.backdrop = std::move(m_backdrop);
  return kept;
}

bool ImageConfirmDialog::Compose(std::vector<std::uint8_t>* bgra) {
  // One canvas for every frame of the fades: a fresh one each frame costs its
  // first write of several megabytes on the main thread.
  if (!m_canvas || m_canvas->Width() != m_window_w || m_canvas->Height() != m_window_h) {
    m_canvas = TextCanvas::Create(m_window_w, m_window_h);
  } else {
    m_canvas->Clear();
  }
  if (!m_canvas) return false;
  TextCanvas* const canvas = m_canvas.get();
  const double s = m_scale;
  const int bw = std::max(1, RoundPx(m_design_w * s)), bh = std::max(1, RoundPx(m_design_h * s));
  // The background is scaled once into its own canvas; later frames copy it without scaling. It is
  // redrawn after a size change or a canvas handover, and a failed creation leaves the flag false,
  // so the next frame tries again.
  if (!m_backdrop_drawn || !m_backdrop || m_backdrop->Width() != bw || m_backdrop->Height() != bh) {
    if (!m_backdrop || m_backdrop->Width() != bw || m_backdrop->Height() != bh) {
      m_backdrop = TextCanvas::Create(bw, bh);
    } else {
      // The background is drawn at partial alpha, so old pixels would show through without
      // clearing.
      m_backdrop->Clear();
    }
    m_backdrop_drawn = m_backdrop != nullptr;
    if (m_backdrop) {
      m_backdrop->DrawImage(m_background.pixels.data(), m_background.width, m_background.height,
                            m_background.width * 4, 0, 0, m_background.width, m_background.height, 0, 0, bw, bh,
                            kBackdropAlpha);
    }
  }
  if (m_backdrop) {
    canvas->DrawImage(m_backdrop->Pixels(), bw, bh, m_backdrop->Stride(), 0, 0, bw, bh, m_offset_x, m_offset_y, bw, bh,
                      1.0);
  }
  if (m_offset_x > 0 || m_offset_y > 0 || bw < m_window_w || bh < m_window_h) {
    // The bands beside the background take its top-left colour at 0.6 alpha.
    std::uint32_t c = 0xFF000000u;
    if (m_background.pixels.size() >= 4) {
      const std::uint8_t* p = m_background.pixels.data();
      c = (static_cast<std::uint32_t>(p[3]) << 24) | (static_cast<std::uint32_t>(p[2]) << 16) |
          (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
    }
    // Scales only the alpha byte: an opaque 0xFF203040 becomes 0x99203040, as 255 * 0.6 is 153.
    c = (static_cast<std::uint32_t>(static_cast<int>((c >> 24) * kBackdropAlpha)) << 24) | (c & 0xFFFFFFu);
    const int right = m_offset_x + bw, bottom = m_offset_y + bh;
    if (m_offset_y > 0) canvas->FillRect(0, 0, m_window_w, m_offset_y, c);
    if (bottom < m_window_h) canvas->FillRect(0, bottom, m_window_w, m_window_h - bottom, c);
    // The side bands span only the background's height. Reaching into the top or bottom band would
    // paint translucent colour twice and leave darker corners.
    if (m_offset_x > 0) canvas->FillRect(0, m_offset_y, m_offset_x, bh, c);
    if (right < m_window_w) canvas->FillRect(right, m_offset_y, m_window_w - right, bh, c);
  }
  // Set after the background and its bands, so only the panel, message, buttons and check box
  // move.
  if (m_zoom != 1.0f || m_slide != 0) {
    double cx = m_window_w / 2.0, cy = m_window_h / 2.0;
    if (m_panel.IsValid()) {
      cx = m_offset_x + s * (m_panel_x + m_panel.width / 2.0);
      cy = m_offset_y + s * (m_panel_y + m_panel.height / 2.0);
    }
    const double z = m_zoom;
    // The offsets keep the centre fixed while zooming: with cx = 640 and z = 0.85 the offset is
    // 96, and 0.85 * 640 + 96 is 640 again. The slide is scaled along with the content.
    canvas->SetTransform(z, cx * (1 - z), cy * (1 - z) + z * m_slide);
  }
  if (m_panel.IsValid()) {
    const DialogRect r = ToWindow({m_panel_x, m_panel_y, m_panel_x + m_panel.width, m_panel_y + m_panel.height});
    DrawPicture(canvas, m_panel, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  if (m_message.IsValid()) {
    int mx = 0, my = 0;
    if (m_panel.IsValid()) {
      mx = (m_panel.width - m_message.width) / 2 + m_panel_x;
      // Centres the message in the panel height left after the yes button and 24 pixels: a 400
      // high panel, a 60 high button and a 100 high message give 216 / 2 = 108 below the panel's
      // top.
      my = (m_panel.height - m_yes_button.pictures[0].height - m_message.height - 24) / 2 + m_panel_y;
    } else {
      mx = (m_design_w - m_message.width) / 2;
      my = (m_design_h - m_message.height) / 3;
    }
    const DialogRect r = ToWindow({mx, my, mx + m_message.width, my + m_message.height});
    DrawPicture(canvas, m_message, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  // Drawn in the reverse of the order OnMouseDown tests, so where buttons overlap, the one on top
  // also takes the click.
  if (!m_request.singleButton) DrawButton(canvas, m_no_button);
  if (suspendPresent()) DrawButton(canvas, m_suspend_button);
  DrawButton(canvas, m_yes_button);
  if (m_request.showDontAsk && !m_check_rect.IsEmpty()) DrawCheckBox(canvas);
  // The canvas is kept for the next frame, whose background must not be drawn zoomed or shifted.
  canvas->SetTransform(1.0, 0, 0);
  const std::size_t row = static_cast<std::size_t>(m_window_w) * 4;
  bgra->resize(row * static_cast<std::size_t>(m_window_h));
  // Copied row by row because the canvas's stride may exceed the width times 4, while the output
  // is tightly packed.
  for (int y = 0; y < m_window_h; ++y) {
    std::memcpy(bgra->data() + row * static_cast<std::size_t>(y),
                canvas->Pixels() + static_cast<std::size_t>(canvas->Stride()) * static_cast<std::size_t>(y), row);
  }
  return true;
}

std::u16string GetDontAskLabel() {
  const std::string label = GetDialogOptOutLabel();
  std::u16string wide = label.empty() ? std::u16string() : Utf8ToWide(label);
  // Covers both an unset label and one whose conversion gives nothing.
  return wide.empty() ? std::u16string(u"次回から確認しない") : wide;
}

int DontAskLabelWidth(int room, int side) {
  if (GetDialogOptOutLabel().empty()) return kDefaultLabelWidth;
  int measured = 0;
  // The one-pixel canvas only serves to measure text. If it cannot be made, measured stays 0 and
  // the default 150 applies.
  if (std::unique_ptr<TextCanvas> scratch = TextCanvas::Create(1, 1)) {
    TextFontSpec font;
    font.family = kLabelFont;
    font.pixelHeight = 12;
    scratch->SetFont(font);
    measured = scratch->MeasureText(GetDontAskLabel());
  }
  const int m = std::max(kDefaultLabelWidth, measured + 4);
  const int available = room - side - 24;
  // With room 600 and side 16, 560 is available, so a label measured at 196 gets 200. With room
  // 200 only 160 is left and the result is 160. When nothing is left, the width is not limited.
  return available > 0 ? std::min(available, m) : m;
}

namespace {

// Main thread only, as every dialog is.
struct SnapshotState {
  // Set at the first frame that gets this far, so the environment and folder are looked up once; a
  // refusal is remembered as an empty folder.
  bool decided = false;
  std::string folder;
  int count = 0;
};

SnapshotState& Snapshots() {
  static SnapshotState state;
  return state;
}

}  // namespace

void WriteDialogSnapshot(const std::uint8_t* bgra, int width, int height, std::uint8_t alpha) {
  // Frames within a fade have alpha below 255 and are skipped without using up a number.
  if (bgra == nullptr || width <= 0 || height <= 0 || alpha < 255) return;
  SnapshotState& s = Snapshots();
  if (s.count >= kMaxSnapshots) return;
  if (!s.decided) {
    s.decided = true;
    const char* env = std::getenv("TORVEX_TEST_DIALOG_SNAP");
    const std::string folder = env != nullptr ? env : "";
    if (IsTestNoActivate() && !folder.empty() && folder.size() <= 259 && DirectoryExists(folder)) s.folder = folder;
  }
  if (s.folder.empty()) return;
  char name[32];
  std::snprintf(name, sizeof name, "dlg_%03d.bmp", s.count++);
  const std::size_t pixel_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  // Premultiplied, as a layered window takes them.
  std::vector<std::uint8_t> pixels(pixel_bytes);
  for (std::size_t i = 0; i < pixel_bytes; i += 4) {
    const unsigned a = bgra[i + 3];
    // Adding 127 before the division rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100,
    // and at alpha 255 a colour stays unchanged.
    for (int k = 0; k < 3; ++k) pixels[i + k] = static_cast<std::uint8_t>((bgra[i + k] * a + 127) / 255);
    pixels[i + 3] = static_cast<std::uint8_t>(a);
  }
  WriteBmpFile(JoinPath(s.folder, name), width, height, pixels.data(), width * 4);
}

void ResetDialogSnapshotsForTest() {
  // Clearing decided as well makes the next snapshot read the environment again.
  Snapshots() = SnapshotState{};
}

}  // namespace torvex
