// The image confirm dialog: a question drawn from pictures (background,
// panel, message, yes / no / suspend buttons, don't-ask check box). This
// file holds the request, the state of one showing dialog, its layout, its
// input on fed events, its fades and the composition of a frame; the modal
// showing is in image_confirm_window.h. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/dialogs/dialog_image_loader.h"

namespace torvex {

class TextCanvas;

/// Everything a caller gives the image confirm dialog. Positions are in
/// background pixels; a valid bitmap is used instead of its path.
struct ImageConfirmRequest {
  std::string backgroundPath, panelPath, messagePath;
  std::string yesPaths[4];  ///< normal, rollover, pressed, inactive
  std::string noPaths[4];
  std::string suspendPaths[4];
  bool customLayout = false;
  std::int32_t yesPos[2] = {0, 0}, noPos[2] = {0, 0}, suspendPos[2] = {0, 0};
  /// 0 fade, 1 fade and slide, 2 fade and zoom, other values all three.
  std::int32_t animation = 3;
  bool showDontAsk = false;
  DialogBitmap background, panel, message;
  DialogBitmap yesImages[4], noImages[4];
  /// Element 0 normal, 1 rollover; 2 and 3 are not read.
  DialogBitmap checkOffImages[4], checkOnImages[4];
  std::int32_t checkPos[2] = {0, 0};
  bool singleButton = false;
  bool defaultNo = false;
  /// Called once when the player's yes is taken, before the fade-out (may be
  /// empty).
  std::function<void()> onYes;
};

/// Half-open rectangle (left <= x < right, top <= y < bottom).
struct DialogRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(std::int32_t x, std::int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const DialogRect&) const = default;
};

enum class DialogKey : std::uint8_t { kEnter, kSpace, kEscape, kLeft, kUp, kRight, kDown };

/// Buttons and focus values: 0 none, 1 yes, 2 suspend, 3 no, 4 check box.
inline constexpr int kDialogFocusNone = 0, kDialogFocusYes = 1, kDialogFocusSuspend = 2, kDialogFocusNo = 3,
                     kDialogFocusCheck = 4;
/// Answers: 0 no (and every cancel), 1 yes, 2 suspend.
inline constexpr int kDialogResultNo = 0, kDialogResultYes = 1, kDialogResultSuspend = 2;
inline constexpr double kDialogFadeInMs = 300, kDialogFadeOutMs = 200;
/// A frame slower than this turns the fades off.
inline constexpr std::uint32_t kDialogSlowPaintMs = 30;

class ImageConfirmDialog final {
 public:
  enum class Phase : std::uint8_t { kOpening, kOpen, kClosing, kDone };
  struct Button {
    DialogBitmap pictures[4];  ///< normal, rollover, pressed, inactive
    DialogRect rect;
    bool hover = false, pressed = false;
    bool Present() const { return pictures[0].IsValid(); }
  };

  /// The dialog keeps its own request (moved in where the caller is done with it).
  explicit ImageConfirmDialog(ImageConfirmRequest request);
  ~ImageConfirmDialog();

  /// Loads every picture and lays out for the owner's client size (0 x 0:
  /// the background's size); false when the background, the yes normal or
  /// the no normal picture is missing. Once: the request's own pictures move
  /// into the dialog.
  bool LoadAssets(int owner_width, int owner_height);
  /// Window size, scale, offsets and every rectangle for the client size.
  void Relayout(int owner_width, int owner_height);

  // Input, in window pixels. Each answers whether the frame changed.
  bool OnMouseMove(int x, int y);
  bool OnMouseDown(int x, int y);
  bool OnMouseUp(int x, int y);
  bool OnKey(DialogKey key, bool repeat);
  /// Close, right click: answers no.
  void Cancel();
  /// Fixes the answer once and starts the fade out (or ends at once when
  /// fades are off).
  void Finish(bool yes, int code);
  /// Highlights No for defaultNo with two buttons (the opening state).
  void ApplyDefaultFocus();

  /// Starts the opening fade at `now_ms` with the measured paint time.
  void BeginFadeIn(double now_ms, std::uint32_t paint_ms);
  /// Moves the fades on to `now_ms`; the phase afterwards.
  Phase Advance(double now_ms);

  /// The window-sized canvases of an earlier question, so that an opening
  /// draws on memory already written once: handed in before the first
  /// Compose (either may be empty or of another size), handed back after the
  /// last. The backdrop is drawn again from this dialog's background.
  struct Canvases {
    Canvases();
    Canvases(Canvases&& other) noexcept;
    Canvases& operator=(Canvases&& other) noexcept;
    ~Canvases();
    std::unique_ptr<TextCanvas> frame, backdrop;
  };
  void AdoptCanvases(Canvases kept);
  Canvases ReleaseCanvases();

  /// Composes the frame (window width x height, B G R A, straight alpha)
  /// without the dialog's constant alpha; false when no canvas can be made
  /// (no GUI application).
  bool Compose(std::vector<std::uint8_t>* bgra);

  // State read by the window, the callers and tests.
  Phase phase() const { return m_phase; }
  bool closing() const { return m_closing; }
  bool yes() const { return m_yes; }
  int result() const { return m_result; }
  bool ticked() const { return m_ticked; }
  int focus() const { return m_focus; }
  std::uint8_t alpha() const { return m_alpha; }
  std::int32_t slide() const { return m_slide; }
  float zoom() const { return m_zoom; }
  float scale() const { return m_scale; }
  int offsetX() const { return m_offset_x; }
  int offsetY() const { return m_offset_y; }
  int windowWidth() const { return m_window_w; }
  int windowHeight() const { return m_window_h; }
  const Button& yesButton() const { return m_yes_button; }
  const Button& noButton() const { return m_no_button; }
  const Button& suspendButton() const { return m_suspend_button; }
  bool suspendPresent() const { return m_suspend_button.Present(); }
  const DialogRect& checkRect() const { return m_check_rect; }
  /// A window point in background pixels.
  void ToBackground(int x, int y, int* bx, int* by) const;
  /// A background rectangle in window pixels.
  DialogRect ToWindow(const DialogRect& r) const;

 private:
  bool HasCheckPictures() const { return m_check[0].IsValid(); }
  bool CheckReachable() const { return m_request.showDontAsk && !m_check_rect.IsEmpty(); }
  void DefaultLayout();
  void CustomLayout();
  bool UpdateHover(int bx, int by);
  bool MoveFocus(DialogKey key);
  void SetFocusHover();
  void DrawButton(TextCanvas* canvas, const Button& b);
  void DrawCheckBox(TextCanvas* canvas);
  void AnimationValues(double f, bool closing);

  ImageConfirmRequest m_request;
  DialogBitmap m_background, m_panel, m_message;
  Button m_yes_button, m_no_button, m_suspend_button;
  DialogBitmap m_check[4];  ///< unticked, unticked rollover, ticked, ticked rollover
  DialogRect m_check_rect;
  bool m_check_hover = false;
  int m_pressed = 0;  ///< 0 none, else a focus value of a button
  bool m_yes = false;
  int m_result = kDialogResultNo;
  bool m_ticked = false;
  bool m_closing = false;
  int m_focus = kDialogFocusNone;
  int m_last_button_focus = kDialogFocusYes;
  int m_last_x = -1, m_last_y = -1;
  bool m_mouse_seen = false;
  int m_design_w = 0, m_design_h = 0;
  int m_window_w = 0, m_window_h = 0;
  float m_scale = 1.0f;
  int m_offset_x = 0, m_offset_y = 0;
  int m_panel_x = 0, m_panel_y = 0;
  std::uint32_t m_paint_ms = 0xFFFFFFFFu;
  Phase m_phase = Phase::kOpening;
  double m_phase_start = 0;
  std::uint8_t m_alpha = 255;
  std::int32_t m_slide = 0;
  float m_zoom = 1.0f;
  std::unique_ptr<TextCanvas> m_backdrop;
  bool m_backdrop_drawn = false;  ///< m_backdrop holds this dialog's background
  std::unique_ptr<TextCanvas> m_canvas;  ///< the window-sized canvas each frame is drawn on, kept between frames
};

/// Width of the don't-ask label's box for the room and the box side: 150
/// for the built-in label, else the measured label (at least 150) limited
/// to the room left beside the box.
int DontAskLabelWidth(int room, int side);
/// The configured don't-ask label, or "次回から確認しない".
std::u16string GetDontAskLabel();

/// Writes a fully opaque frame as "dlg_NNN.bmp" (top-down, 32 bits) into
/// the folder named by TORVEX_TEST_DIALOG_SNAP, only in the no-activate test
/// mode and at most 200 files a process.
void WriteDialogSnapshot(const std::uint8_t* bgra, int width, int height, std::uint8_t alpha);
/// Forgets the snapshot folder and counter (tests).
void ResetDialogSnapshotsForTest();

}  // namespace torvex
