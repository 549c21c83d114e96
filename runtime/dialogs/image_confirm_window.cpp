// The image confirm dialog's modal loop: input from the main window and the
// dialog's own window, the fades, the picture and the automatic cursor.
//
// Where a compositor blends windows, the question is its own translucent
// top-level window exactly over the main window's drawing area, with a
// nearly invisible shield over the whole main window that catches the clicks
// aimed at it. Without one (a bare X server) translucent windows would show
// black, so the question is a picture drawn over the game's frame in the
// main window instead.
#include "runtime/dialogs/image_confirm_window.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/pump.h"
#include "platform/cursor_file.h"
#include "platform/translucent_window.h"
#include "platform/window.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/user_config.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/dialogs/image_confirm_dialog.h"
#include "runtime/input/cursor_service.h"
#include "runtime/render/frame_composition.h"
#include "runtime/render/render_core.h"

namespace torvex {
namespace {

constexpr int kVkReturn = 0x0D, kVkSpace = 0x20, kVkEscape = 0x1B;
constexpr int kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;
constexpr std::uint32_t kLoopSleepMs = 8;

struct Overlay {
  int texture = 0;
  int width = 0, height = 0;
  float opacity = 0;
  bool shown = false;
};

// The question's own windows while it is shown in the top-level form.
struct DialogWindows {
  std::unique_ptr<TranslucentWindow> dialog, shield;
};

int g_open_count = 0;
DialogWindows g_windows;
bool g_last_dont_ask = false;
Overlay g_overlay;
// The last question's canvases and frame, taken by the next one: an opening
// then writes no window-sized memory for the first time (three pictures of
// the window's size, kept while the program runs).
struct KeptFrames {
  ImageConfirmDialog::Canvases canvases;
  std::vector<std::uint8_t> frame;
};
KeptFrames g_kept;
ImageDialogRecomposer g_recompose = nullptr;
// The pointer's shape over a question drawn in the main window, which the
// main window shows while the question is up.
struct PointerShape {
  bool shown = false;
  CursorKind kind = CursorKind::kArrow;
  const CursorImage* image = nullptr;
  bool operator==(const PointerShape&) const = default;
};
PointerShape g_pointer_shape;
// The picture last given to the question's own window (the dialog's frame,
// kept by ShowDialog while the question is up) and that window's alpha.
struct WindowPicture {
  const std::vector<std::uint8_t>* bgra = nullptr;
  int width = 0, height = 0;
  std::uint8_t alpha = 0;
};
WindowPicture g_window_picture;

void Recompose() {
  if (g_recompose != nullptr) g_recompose();
}

// Uploads the frame and shows it with the dialog's constant alpha.
void ShowFrame(const std::vector<std::uint8_t>& bgra, int width, int height, std::uint8_t alpha) {
  if (g_windows.dialog != nullptr) {
    g_windows.dialog->SetPicture(bgra.data(), width, height, alpha);
    g_window_picture = WindowPicture{&bgra, width, height, alpha};
    return;
  }
  ComposedFrameTarget& target = GetComposedFrameTarget();
  const bool same = g_overlay.texture > 0 && g_overlay.width == width && g_overlay.height == height &&
                    target.UpdateTexturePixels(g_overlay.texture, bgra.data(), width, height, width * 4);
  if (!same) {
    if (g_overlay.texture > 0) target.ReleaseTexture(g_overlay.texture);
    g_overlay.texture = target.CreateSystemUiTextureFromBgra32(bgra.data(), width, height, width * 4);
    g_overlay.width = width;
    g_overlay.height = height;
  }
  g_overlay.opacity = static_cast<float>(alpha) / 255.0f;
  g_overlay.shown = g_overlay.texture > 0;
  Recompose();
}

void HideOverlay() {
  if (g_overlay.texture > 0) GetComposedFrameTarget().ReleaseTexture(g_overlay.texture);
  g_overlay = Overlay{};
  Recompose();
}

// Shows a frame the dialog has drawn, at its current alpha.
void ShowComposed(const ImageConfirmDialog& dialog, const std::vector<std::uint8_t>& frame) {
  ShowFrame(frame, dialog.windowWidth(), dialog.windowHeight(), dialog.alpha());
  WriteDialogSnapshot(frame.data(), dialog.windowWidth(), dialog.windowHeight(), dialog.alpha());
}

// Draws the dialog into `frame` (kept by the caller from frame to frame, so
// its memory is written fresh once) and shows it.
bool Render(ImageConfirmDialog* dialog, std::vector<std::uint8_t>* frame) {
  if (!dialog->Compose(frame)) return false;
  ShowComposed(*dialog, *frame);
  return true;
}

bool OwnerClientSize(int* width, int* height) {
  *width = *height = 0;
  MainWindow* main = GetMainWindow();
  if (main == nullptr || main->platform() == nullptr) return false;
  main->platform()->GetClientSize(width, height);
  return *width > 0 && *height > 0;
}

// Keeps the dialog over the drawing area and the shield over the whole main
// window while the main window moves.
void FollowOwner() {
  MainWindow* main = GetMainWindow();
  if (g_windows.dialog == nullptr || main == nullptr || main->handle() == nullptr) return;
  DesktopRect client, monitor;
  if (GetClientAndMonitorRects(main->handle(), &client, &monitor) && !client.Empty() &&
      g_windows.dialog->Geometry() != client) {
    g_windows.dialog->SetGeometry(client);
  }
  DesktopRect frame;
  if (g_windows.shield != nullptr && GetWindowFrameRect(main->handle(), &frame) && g_windows.shield->Geometry() != frame) {
    g_windows.shield->SetGeometry(frame);
  }
}

// The top-level form when a compositor runs: the dialog's window over the
// drawing area, the shield behind it over the whole main window. False
// (nothing made) without a compositor or when the window cannot be made.
bool OpenDialogWindows() {
  MainWindow* main = GetMainWindow();
  if (main == nullptr || main->handle() == nullptr || !IsCompositorRunning()) return false;
  g_windows.dialog = CreateTranslucentWindow(main->handle(), false);
  if (g_windows.dialog == nullptr) return false;
  // A shield that cannot be made leaves the question without one.
  g_windows.shield = CreateTranslucentWindow(main->handle(), true);
  FollowOwner();
  if (g_windows.shield != nullptr) g_windows.shield->Show();
  g_windows.dialog->Show();
  g_windows.dialog->Raise(false);
  return true;
}

void CloseDialogWindows() {
  if (g_windows.dialog == nullptr) return;
  g_windows = DialogWindows{};
  g_window_picture = WindowPicture{};
  MainWindow* main = GetMainWindow();
  if (!IsTestNoActivate() && main != nullptr && main->platform() != nullptr) main->platform()->Activate();
}

void AutoCursor(const ImageConfirmDialog& dialog) {
  const bool on = UserConfig::Instance().mouseAutoMove;
  const int target = GetImageDialogAutoCursorTarget();
  DebugOut(std::string("[ImageConfirmDialog] autoCursor check: enabled=") + (on ? "1" : "0") + "\n");
  DiagLog::Writef("[ダイアログ] 自動カーソル: 有効=%d 行き先=%d\n", on ? 1 : 0, target);
  if (!on) return;
  const ImageConfirmDialog::Button* b = target == 1   ? &dialog.yesButton()
                                        : target == 2 ? &dialog.noButton()
                                        : target == 3 && dialog.suspendPresent() ? &dialog.suspendButton()
                                                                                  : nullptr;
  const DialogRect r = b != nullptr ? b->rect : DialogRect{};
  if (b == nullptr || r.IsEmpty()) {
    DiagLog::Writef("[ダイアログ] 自動カーソル: 行き先が無い 有=%d 枠=(%ld,%ld)-(%ld,%ld)\n", b != nullptr ? 1 : 0,
                    static_cast<long>(r.left), static_cast<long>(r.top), static_cast<long>(r.right),
                    static_cast<long>(r.bottom));
    DebugOut("[ImageConfirmDialog] autoCursor: no valid target rect (" + std::to_string(r.left) + "," +
             std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom) + ")\n");
    return;
  }
  const double s = dialog.scale();
  const int x = static_cast<int>(((r.left + r.right) / 2) * s + 0.5) + dialog.offsetX();
  const int y = static_cast<int>(((r.top + r.bottom) / 2) * s + 0.5) + dialog.offsetY();
  DebugOut("[ImageConfirmDialog] autoCursor: btn=(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ") -> screen=(" + std::to_string(x) + "," +
           std::to_string(y) + ")\n");
  DiagLog::Writef("[ダイアログ] 自動カーソル移動 -> 画面(%d,%d) 枠=(%ld,%ld)-(%ld,%ld)\n", x, y,
                  static_cast<long>(r.left), static_cast<long>(r.top), static_cast<long>(r.right),
                  static_cast<long>(r.bottom));
  MainWindow* main = GetMainWindow();
  const bool may = !IsTestNoActivate() && main != nullptr &&
                   main->platform() != nullptr && main->handle() != nullptr &&
                   (main->handle() == GetActiveWindowHandle() ||
                    (g_windows.dialog != nullptr && g_windows.dialog->Handle() == GetActiveWindowHandle()));
  if (!may) {
    DiagLog::Write("[ダイアログ] 自動カーソル: 動かさない（テストの入口・設定が切り・窓が前に無い）\n");
    return;
  }
  if (!main->platform()->SetCursorPos(x, y)) DebugOut("[ImageConfirmDialog] autoCursor: SetCursorPos FAILED err=0\n");
}

// The pointer's shape at a point of the question's window: the cursor the
// game shows now when it set one (a picture of its own, its hover cursor or
// another shape), else the hand over a button and the arrow elsewhere.
PointerShape QuestionPointerShape(const ImageConfirmDialog& dialog, int x, int y) {
  PointerShape shape;
  shape.shown = true;
  shape.kind = GetCurrentCursor(&shape.image);
  if (shape.image != nullptr || shape.kind != CursorKind::kArrow) return shape;
  int bx = 0, by = 0;
  dialog.ToBackground(x, y, &bx, &by);
  if (dialog.yesButton().rect.Contains(bx, by) || dialog.noButton().rect.Contains(bx, by) ||
      (dialog.suspendPresent() && dialog.suspendButton().rect.Contains(bx, by))) {
    shape.kind = CursorKind::kHand;
  }
  return shape;
}

// Shows the shape for the pointer at (x, y): on the question's own window
// (and on the shield, the game's cursor), or over the main window where the
// question is drawn in it.
void ShowPointerShape(const ImageConfirmDialog& dialog, int x, int y) {
  const PointerShape shape = QuestionPointerShape(dialog, x, y);
  if (g_windows.dialog != nullptr) {
    g_windows.dialog->SetCursor(shape.kind, shape.image);
    if (g_windows.shield != nullptr) {
      const CursorImage* image = nullptr;
      const CursorKind kind = GetCurrentCursor(&image);
      g_windows.shield->SetCursor(kind, image);
    }
    return;
  }
  if (shape == g_pointer_shape) return;
  g_pointer_shape = shape;
  if (MainWindow* main = GetMainWindow()) main->UpdateCursor();
}

void ForgetPointerShape() {
  if (!g_pointer_shape.shown) return;
  g_pointer_shape = PointerShape{};
  if (MainWindow* main = GetMainWindow()) main->UpdateCursor();
}

// One held input event for the dialog; true when the frame changed.
bool HandleEvent(ImageConfirmDialog* dialog, const InputEvent& e) {
  switch (e.kind) {
    case InputKind::kMouseDown:
      if (e.button == MouseButton::kRight) {
        dialog->Cancel();
        return true;
      }
      return e.button == MouseButton::kLeft && dialog->OnMouseDown(e.x, e.y);
    case InputKind::kMouseUp: return e.button == MouseButton::kLeft && dialog->OnMouseUp(e.x, e.y);
    case InputKind::kKeyDown:
      switch (e.key) {
        case kVkReturn: return dialog->OnKey(DialogKey::kEnter, e.auto_repeat);
        case kVkSpace: return dialog->OnKey(DialogKey::kSpace, e.auto_repeat);
        case kVkEscape: return dialog->OnKey(DialogKey::kEscape, e.auto_repeat);
        case kVkLeft: return dialog->OnKey(DialogKey::kLeft, e.auto_repeat);
        case kVkUp: return dialog->OnKey(DialogKey::kUp, e.auto_repeat);
        case kVkRight: return dialog->OnKey(DialogKey::kRight, e.auto_repeat);
        case kVkDown: return dialog->OnKey(DialogKey::kDown, e.auto_repeat);
        default: return false;
      }
    default: return false;
  }
}

// Input that reached the dialog's or the shield's window; true when the
// frame changed. A click on the shield only brings the question back up.
bool HandleWindowEvents(ImageConfirmDialog* dialog) {
  bool dirty = false;
  TranslucentWindowEvent e;
  while (!dialog->closing() && g_windows.dialog != nullptr && g_windows.dialog->TakeEvent(&e)) {
    if (e.kind == TranslucentWindowEvent::Kind::kClose) {
      dialog->Cancel();
      dirty = true;
      continue;
    }
    // The window lies exactly over the drawing area: its coordinates are
    // the main window's client coordinates.
    InputEvent input;
    input.kind = e.kind == TranslucentWindowEvent::Kind::kKeyDown   ? InputKind::kKeyDown
                 : e.kind == TranslucentWindowEvent::Kind::kMouseUp ? InputKind::kMouseUp
                                                                    : InputKind::kMouseDown;
    input.button = e.button == 1 ? MouseButton::kLeft : e.button == 2 ? MouseButton::kRight : MouseButton::kNone;
    input.x = e.x;
    input.y = e.y;
    input.key = e.key;
    input.auto_repeat = e.repeat;
    dirty |= HandleEvent(dialog, input);
  }
  while (g_windows.shield != nullptr && g_windows.shield->TakeEvent(&e)) {
    if (e.kind == TranslucentWindowEvent::Kind::kMouseDown && g_windows.dialog != nullptr) {
      g_windows.dialog->Raise(!IsTestNoActivate());
    }
  }
  return dirty;
}

// The window's menu bar is out of the player's reach while the question
// waits: its menus, their access keys and clicks on the band do nothing,
// as the rest of the window takes no input but the question's. The bar is
// given back once the answer is taken (what the menu does from a yes on
// waits for the caller's work where the caller holds it) and on every way
// out, as it was.
class MenuBarOutOfReach {
 public:
  MenuBarOutOfReach() {
    MainWindow* main = GetMainWindow();
    m_window = main != nullptr ? main->platform() : nullptr;
    if (m_window == nullptr || !m_window->IsMenuBarReachable()) {
      m_window = nullptr;
      return;
    }
    m_window->SetMenuBarReachable(false);
  }
  ~MenuBarOutOfReach() { GiveBack(); }
  void GiveBack() {
    MainWindow* main = GetMainWindow();
    if (m_window != nullptr && main != nullptr && main->platform() == m_window) m_window->SetMenuBarReachable(true);
    m_window = nullptr;
  }
  MenuBarOutOfReach(const MenuBarOutOfReach&) = delete;
  MenuBarOutOfReach& operator=(const MenuBarOutOfReach&) = delete;

 private:
  PlatformWindow* m_window = nullptr;
};

// Runs until the dialog has faded out or a quit arrived; true on a quit.
bool RunModalLoop(ImageConfirmDialog* dialog, std::vector<std::uint8_t>* frame, MenuBarOutOfReach* menu_off) {
  InputHoldScope hold;
  const bool ticking = IsMainLoopTicking();
  SetMainLoopTicking(false);
  // The first frame goes to the screen before the fade draws its next one:
  // the opening's work then spans two frames, not one.
  KeepAliveIfStalled(0);
  bool quit = false;
  int last_x = -100000, last_y = -100000;
  MainWindow* main = GetMainWindow();
  while (dialog->phase() != ImageConfirmDialog::Phase::kDone) {
    if (IsQuitPending()) {
      // The answer stays as it is; the quit stays pending for the run loop.
      quit = true;
      break;
    }
    bool dirty = false;
    {
      BlockingSection blocking;
      InputEvent e;
      while (!dialog->closing() && PeekInputEvent(&e, kAnyInput, true)) dirty |= HandleEvent(dialog, e);
      dirty |= HandleWindowEvents(dialog);
    }
    if (dialog->closing()) menu_off->GiveBack();
    FollowOwner();
    int x = 0, y = 0;
    if (!dialog->closing() && main != nullptr && main->platform() != nullptr && main->platform()->GetCursorPos(&x, &y) &&
        (x != last_x || y != last_y)) {
      last_x = x;
      last_y = y;
      dirty |= dialog->OnMouseMove(x, y);
      ShowPointerShape(*dialog, x, y);
    }
    int w = 0, h = 0;
    if (OwnerClientSize(&w, &h) && (w != dialog->windowWidth() || h != dialog->windowHeight())) {
      dialog->Relayout(w, h);
      dirty = true;
    }
    const ImageConfirmDialog::Phase before = dialog->phase();
    const ImageConfirmDialog::Phase after = dialog->Advance(static_cast<double>(NowMs()));
    const bool animating = before == ImageConfirmDialog::Phase::kOpening ||
                           before == ImageConfirmDialog::Phase::kClosing || after != before;
    // Faded out: the close goes on at once, not after a wait for the next frame.
    if (after == ImageConfirmDialog::Phase::kDone) break;
    if (dirty || animating) Render(dialog, frame);
    KeepAliveIfStalled(16);
    if (WaitEventOrMessage(nullptr, KeepAliveWaitMs(16, kLoopSleepMs)) == WaitResult::kFailed) SleepMs(1);
    NestedPump nested;
    PumpPendingMessages();
  }
  SetMainLoopTicking(ticking);
  return quit;
}

struct OpenCount {
  OpenCount() { ++g_open_count; }
  ~OpenCount() { --g_open_count; }
};

int ShowDialog(ImageConfirmRequest request, bool* shown, bool* yes) {
  OpenCount open;
  *shown = false;
  *yes = false;
  if (!IsPumpReady()) return kDialogResultNo;
  ImageConfirmDialog dialog(std::move(request));
  dialog.AdoptCanvases(std::move(g_kept.canvases));
  std::vector<std::uint8_t> probe = std::move(g_kept.frame);
  struct GiveBack {
    ImageConfirmDialog& dialog;
    std::vector<std::uint8_t>& frame;
    ~GiveBack() {
      g_kept.canvases = dialog.ReleaseCanvases();
      g_kept.frame = std::move(frame);
    }
  } give_back{dialog, probe};
  int w = 0, h = 0;
  OwnerClientSize(&w, &h);
  if (!dialog.LoadAssets(w, h)) return kDialogResultNo;
  dialog.ApplyDefaultFocus();
  // One timed frame decides whether the fades run.
  const std::uint64_t start = NowMs();
  if (!dialog.Compose(&probe)) return kDialogResultNo;
  const std::uint32_t paint_ms = static_cast<std::uint32_t>(NowMs() - start);
  *shown = true;
  MenuBarOutOfReach menu_off;
  const bool own_window = OpenDialogWindows();
  DiagLog::Write(own_window ? "[ダイアログ] 形: 重ねた窓\n" : "[ダイアログ] 形: 画面の中\n");
  DiagLog::Writef("[ダイアログ] 1 枚=%dms 倍率=%.2f → 演出%s\n", static_cast<int>(paint_ms),
                  static_cast<double>(dialog.scale()), paint_ms <= kDialogSlowPaintMs ? "あり" : "なし");
  dialog.BeginFadeIn(static_cast<double>(NowMs()), paint_ms);
  // The timed paint is the first frame: the settled picture, which shows as
  // it is when the fades are off and is still unseen at the fade-in's alpha 0.
  // The fade's own frames are drawn by the loop, one a frame.
  ShowComposed(dialog, probe);
  if (own_window && !IsTestNoActivate()) g_windows.dialog->Raise(true);
  AutoCursor(dialog);
  RunModalLoop(&dialog, &probe, &menu_off);
  g_last_dont_ask = dialog.ticked();
  ForgetPointerShape();
  CloseDialogWindows();
  HideOverlay();
  // The frame without the question goes to the screen before the caller's
  // work on the answer (a save) begins; under the frame clock no frame is
  // added.
  if (!IsFrameClock()) {
    TickingPause pause;
    KeepAliveIfStalled(0);
  }
  DiagLog::Writef("[ダイアログ] 答え=%d\n", dialog.result());
  *yes = dialog.yes();
  return dialog.result();
}

}  // namespace

bool ShowImageConfirmDialog(ImageConfirmRequest request, bool* shown) {
  bool local = false, yes = false;
  ShowDialog(std::move(request), shown != nullptr ? shown : &local, &yes);
  return yes;
}

int ShowImageChoiceDialog(ImageConfirmRequest request, bool* shown) {
  bool local = false, yes = false;
  return ShowDialog(std::move(request), shown != nullptr ? shown : &local, &yes);
}

bool IsImageDialogOpen() { return g_open_count > 0; }

bool TakeImageDialogDontAsk() {
  const bool ticked = g_last_dont_ask;
  g_last_dont_ask = false;
  return ticked;
}

void AppendImageDialogSprites(std::vector<SystemUiSprite>* list) {
  if (!g_overlay.shown) return;
  SystemUiSprite s;
  s.textureId = g_overlay.texture;
  s.width = g_overlay.width;
  s.height = g_overlay.height;
  s.opacity = g_overlay.opacity;
  s.samplerMode = 0;
  s.ignoreUiFade = 1;
  s.aboveOverlay = 1;
  list->push_back(s);
}

void SetImageDialogRecomposer(ImageDialogRecomposer recompose) { g_recompose = recompose; }

bool ComposeImageDialogWindowOver(std::uint8_t* bgra, int width, int height, int stride) {
  const WindowPicture& shown = g_window_picture;
  if (g_windows.dialog == nullptr || shown.bgra == nullptr || bgra == nullptr || shown.width != width ||
      shown.height != height || stride < width * 4 ||
      shown.bgra->size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return false;
  }
  // The window's picture (straight alpha) at its constant alpha, over the
  // frame: what a compositor shows.
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = shown.bgra->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    std::uint8_t* dst = bgra + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    for (int x = 0; x < width; ++x, src += 4, dst += 4) {
      const unsigned a = (src[3] * static_cast<unsigned>(shown.alpha) + 127) / 255;
      for (int k = 0; k < 3; ++k) dst[k] = static_cast<std::uint8_t>((src[k] * a + dst[k] * (255 - a) + 127) / 255);
    }
  }
  return true;
}

bool ImageDialogPointerShape(CursorKind* kind, const CursorImage** image) {
  if (!g_pointer_shape.shown) return false;
  *kind = g_pointer_shape.kind;
  if (image != nullptr) *image = g_pointer_shape.image;
  return true;
}

}  // namespace torvex
