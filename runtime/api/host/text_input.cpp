/*
 * Takes one line of text from the player in a loop of its own and hands it back as UTF-8.
 * ShowTextInput chooses between the native dialog and a Popup. The popup is laid out in 1280 x 720
 * design units: Compose maps these onto the client area through the design viewport, and Handle
 * maps the pointer back the same way. Run alternates draining input, rendering changed text,
 * composing and a short wait until Handle reports the end. The popup owns its textures, so the
 * regular system sprites are rebuilt once it is gone.
 */
#include "runtime/api/host/text_input.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "platform/text_input_dialog.h"
#include "platform/window.h"
#include "platform/key_state.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/render_core.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/storage/pack_naming.h"
#include "runtime/text/text_textures.h"

namespace torvex {
namespace {

constexpr double kFadeMs = 160.0;
// Half a blink period: the caret shows for 500 ms and is then blank for 500 ms.
constexpr std::uint64_t kCaretMs = 500;

// A cancelled or failed dialog and an accepted empty line both come back as an empty string, so
// the caller cannot tell them apart. A dialog set in the host surroundings takes the place of the
// native one.
std::string ShowTextInputWindow(const std::string& initial, int maxLength) {
  std::string text;
  const auto& dialog = GetHostScreen().surroundings.textInputDialog;
  const bool ok = dialog ? dialog(initial, maxLength, &text) : ShowTextInputDialog(initial, maxLength, &text);
  return ok ? text : std::string();
}

// Worked out afresh for each event and each composition, so drawing and hit testing stay in step
// when the window is resized while the popup is open. Without a given size or a window, 1280 x 720
// is assumed.
DesignViewport ClientViewport() {
  int w = 1280, h = 720;
  if (const ModalWaitSurroundings& around = GetHostScreen().surroundings.textInput; around.HasClientSize()) {
    w = around.clientWidth;
    h = around.clientHeight;
  } else if (MainWindow* window = GetMainWindow(); window != nullptr && window->platform() != nullptr) {
    window->platform()->GetClientSize(&w, &h);
  }
  return ComputeDesignViewport(w, h);
}

// A single pixel that the sprites stretch to the size they need. The parameters come as red,
// green, blue, but the bytes are stored blue first: (120, 190, 240, 255) is stored as 240, 190,
// 120, 255.
int Solid(RenderCore& core, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  const std::array<std::uint8_t, 4> px = {b, g, r, a};
  return core.CreateSystemUiTextureFromBgra32(px.data(), 1, 1, 4);
}

int Label(RenderCore& core, const std::u16string& text, int w, int h, float size, std::uint32_t bgr, bool centre) {
  TextTextureSpec spec;
  spec.text = text;
  spec.colour = bgr;
  spec.width = w;
  spec.height = h;
  spec.emSize = size;
  spec.centreVertically = true;
  spec.align = centre ? 1 : 0;
  return RenderTextToTexture(&core, spec);
}

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  // The right and bottom edges are exclusive: x = 10 with w = 5 covers 10 to 14, and an empty
  // rectangle contains nothing.
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The popup of one call: its textures, layout and state.
class Popup final {
 public:
  // The parts hang on the panel's edges in design units: the buttons from the right and bottom,
  // the box from the left and top. For a panel 640 wide at x = 0, the box spans 28 to 612, OK
  // starts at 352 and cancel at 492, which leaves 20 between the buttons and 28 at the right.
  Popup(RenderCore& core, int x, int y, int w, int h, std::u16string text, int maxLength)
      : m_core(core), m_x(x), m_y(y), m_w(w), m_h(h), m_text(std::move(text)), m_max(maxLength) {
    m_box = {x + 28, y + 30, w - 56, 36};
    m_ok = {x + w - 288, y + h - 58, 120, 30};
    m_cancel = {x + w - 148, y + h - 58, 120, 30};
    m_textRect = {x + 36, y + 33, w - 72, 30};
  }
  ~Popup() {
    for (int id : {m_snapshot, m_dim, m_panel, m_accent, m_boxTex, m_button, m_buttonHover, m_okLabel, m_cancelLabel,
                   m_textTex}) {
      if (id > 0) m_core.ReleaseTexture(id);
    }
  }

  // Has to run before the first Compose, or the popup would be in its own background. After a
  // failure m_snapshot stays 0 and Compose leaves the picture out, so the popup still works.
  bool TakeSnapshot() {
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels;
    if (!m_core.CaptureFrameBgra32(&w, &h, &pixels) || w <= 0 || h <= 0) return false;
    m_snapshot = m_core.CreateSystemUiTextureFromBgra32(pixels.data(), w, h, w * 4);
    return m_snapshot > 0;
  }
  // False sends ShowTextInput to the native dialog; nothing has been composed by then.
  bool LoadPanel(const std::string& name) {
    int w = 0, h = 0;
    m_panel = LoadImageFileAsTexture(name, &w, &h);
    return m_panel > 0;
  }
  void MakeParts() {
    // Black at alpha 150 of 255, which darkens the frozen frame by about 59 percent once the fade
    // is complete.
    m_dim = Solid(m_core, 0, 0, 0, 0x96);
    m_accent = Solid(m_core, 120, 190, 240, 0xFF);
    m_boxTex = Solid(m_core, 6, 12, 28, 0xE6);
    m_button = Solid(m_core, 24, 46, 86, 0xEB);
    m_buttonHover = Solid(m_core, 40, 78, 140, 0xF5);
    m_okLabel = Label(m_core, u"OK", 120, 30, 15.0f, 0xFFEBD7, true);
    m_cancelLabel = Label(m_core, u"キャンセル", 120, 30, 15.0f, 0xF5E2D2, true);
  }

  // Runs until accepted or cancelled; whether it was accepted.
  bool Run() {
    const std::uint64_t open = NowMs();
    std::uint64_t caret_tick = open;
    bool accepted = false, done = false;
    InputHoldScope hold;
    PointerNotesScope notes;
    while (!done) {
      InputEvent e;
      while (!done && PeekInputEvent(&e, kAnyInput | kPointerNotes, true)) done = Handle(e, &accepted);
      if (done) break;
      // A quit counts as a cancel: accepted is still false here, the text is dropped and the
      // fade-out below is skipped.
      if (IsQuitRequested()) {
        m_text.clear();
        break;
      }
      // Linear fade-in: 0.25 after 40 ms, and 1 from 160 ms on.
      m_fade = std::min(1.0, static_cast<double>(NowMs() - open) / kFadeMs);
      if (NowMs() - caret_tick > kCaretMs - 1) {
        m_caret = !m_caret;
        caret_tick = NowMs();
        // The caret is drawn as part of the text texture, so a blink needs that texture rendered
        // again.
        m_dirty = true;
      }
      if (m_dirty) RenderText();
      Compose(m_fade, true);
      if (const auto& idle = GetHostScreen().surroundings.textInput.idle) idle();
      KeepAliveIfStalled(16, true);
      // Sleeps until input, a message or the next keep-alive is due. If the wait itself fails, the
      // 1 ms sleep keeps the loop from spinning.
      if (WaitEventOrMessage(nullptr, KeepAliveWaitMs(16, 16)) == WaitResult::kFailed) SleepMs(1);
      NestedPump nested;
      PumpPendingMessages();
    }
    if (!IsQuitRequested()) FadeOut();
    return accepted;
  }
  const std::u16string& Text() const { return m_text; }

 private:
  // One input event; true when the popup ends.
  bool Handle(const InputEvent& e, bool* accepted) {
    const DesignViewport v = ClientViewport();
    // Inverse of the mapping in Compose. With originY 90 and scale 1.5, a client y of 390 becomes
    // (390 - 90) / 1.5 = 200.
    const int dx = static_cast<int>((e.x - v.originX) / v.scale), dy = static_cast<int>((e.y - v.originY) / v.scale);
    switch (e.kind) {
      case InputKind::kKeyDown:
        // The editing keys are handled before the event's text, so whatever characters they carry
        // are not typed.
        if (e.key == kVkEscape) return Cancel();
        if (e.key == kVkReturn) return Accept(accepted);
        if (e.key == kVkBack) {
          if (!m_text.empty()) {
            m_text.pop_back();
            m_dirty = true;
          }
          return false;
        }
        for (char16_t c : e.text) {
          // A line break inside the event's text accepts too, and the characters before it have
          // already been added.
          if (c == u'\r' || c == u'\n') return Accept(accepted);
          // Drops control codes and DEL. The limit counts UTF-16 units; at the limit further
          // characters are ignored.
          if (c > 31 && c != 127 && static_cast<int>(m_text.size()) < m_max) {
            m_text.push_back(c);
            m_dirty = true;
          }
        }
        return false;
      case InputKind::kMouseMove:
        // The next Compose picks the button picture from m_hover, so the text needs no rendering.
        m_hover = HoverAt(dx, dy);
        return false;
      case InputKind::kMouseUp:
        if (e.button == MouseButton::kRight) return Cancel();
        if (e.button != MouseButton::kLeft) return false;
        // Tested again at the release point, so a click counts even when no move event came before
        // it.
        m_hover = HoverAt(dx, dy);
        if (m_hover == 1) return Accept(accepted);
        if (m_hover == 2) return Cancel();
        return false;
      default:
        return false;
    }
  }
  // 1 over OK, 2 over cancel, else 0.
  int HoverAt(int dx, int dy) const { return m_ok.Contains(dx, dy) ? 1 : m_cancel.Contains(dx, dy) ? 2 : 0; }
  bool Accept(bool* accepted) {
    *accepted = true;
    return true;
  }
  bool Cancel() {
    m_text.clear();
    return true;
  }
  void RenderText() {
    if (m_textTex > 0) m_core.ReleaseTexture(m_textTex);
    // A space stands in for the hidden caret, so the string keeps its length and is not empty even
    // without text.
    m_textTex = Label(m_core, m_text + (m_caret ? u"|" : u" "), std::max(1, m_w - 72), 30, 17.0f, 0xFFF5EB, false);
    m_dirty = false;
  }
  void Compose(double fade, bool parts) {
    const DesignViewport v = ClientViewport();
    std::vector<SystemUiSprite> list;
    const auto add = [&](int texture, const Rect& r, double alpha) {
      // Parts whose texture could not be made are left out, and the rest is still drawn.
      if (texture <= 0) return;
      SystemUiSprite s;
      s.textureId = texture;
      s.x = static_cast<int>(v.originX + r.x * v.scale);
      s.y = static_cast<int>(v.originY + r.y * v.scale);
      s.width = static_cast<int>(r.w * v.scale);
      s.height = static_cast<int>(r.h * v.scale);
      s.opacity = static_cast<float>(alpha);
      list.push_back(s);
    };
    const auto outlined = [&](int texture, const Rect& r) {
      // The accent rectangle goes in first and is one design unit larger on each side, which
      // leaves a thin frame around the part.
      add(m_accent, {r.x - 1, r.y - 1, r.w + 2, r.h + 2}, fade);
      add(texture, r, fade);
    };
    // The frozen frame stays at full opacity through both fades; the shade and the popup fade over
    // it.
    add(m_snapshot, {0, 0, 1280, 720}, 1.0);
    add(m_dim, {0, 0, 1280, 720}, fade);
    add(m_panel, {m_x, m_y, m_w, m_h}, fade);
    if (parts) {
      outlined(m_boxTex, m_box);
      outlined(m_hover == 1 ? m_buttonHover : m_button, m_ok);
      outlined(m_hover == 2 ? m_buttonHover : m_button, m_cancel);
      add(m_okLabel, m_ok, fade);
      add(m_cancelLabel, m_cancel, fade);
      add(m_textTex, m_textRect, fade);
    }
    m_core.SetSystemUiSprites(list.data(), list.size());
    m_core.SetSystemUiVisible(true);
  }
  // Box, buttons, labels and text vanish at once, while the shade and the panel fade: 0.75 is left
  // after 40 ms. A quit request ends the fade early.
  void FadeOut() {
    const std::uint64_t start = NowMs();
    while (NowMs() - start < static_cast<std::uint64_t>(kFadeMs) && !IsQuitRequested()) {
      Compose(1.0 - static_cast<double>(NowMs() - start) / kFadeMs, false);
      if (const auto& idle = GetHostScreen().surroundings.textInput.idle) idle();
      KeepAliveIfStalled(16, true);
      if (WaitEventOrMessage(nullptr, KeepAliveWaitMs(16, 16)) == WaitResult::kFailed) SleepMs(1);
    }
  }

  RenderCore& m_core;
  int m_x, m_y, m_w, m_h;
  std::u16string m_text;
  int m_max;
  Rect m_box, m_ok, m_cancel, m_textRect;
  // m_dirty starts set so that the first frame renders the initial text.
  bool m_caret = true, m_dirty = true;
  int m_hover = 0;
  double m_fade = 0.0;
  // 0 means no texture; Compose and the destructor both skip such entries.
  int m_snapshot = 0, m_dim = 0, m_panel = 0, m_accent = 0, m_boxTex = 0, m_button = 0, m_buttonHover = 0;
  int m_okLabel = 0, m_cancelLabel = 0, m_textTex = 0;
};

}  // namespace

int LoadImageFileAsTexture(const std::string& name, int* width, int* height) {
  if (name.empty()) return 0;
  std::string resolved;
  std::unique_ptr<ImageBgra> image;
  unsigned w = 0, h = 0;
  if (!LoadImage(name, &resolved, &image, &w, &h) || !image) return 0;
  const int id =
      GetRenderCore().CreateSystemUiTextureFromBgra32(image->pixels.data(), image->width, image->height, image->stride);
  if (id <= 0) return 0;
  *width = image->width;
  *height = image->height;
  return id;
}

std::string ShowTextInput(const std::string& panelImage, int x, int y, int width, int height,
                          const std::string& initialText, int maxLength) {
  TextInputDepthScope depth;
  if (panelImage.empty()) return ShowTextInputWindow(initialText, maxLength);
  if (width < 1) width = 640;
  if (height < 1) height = 120;
  if (maxLength < 1) maxLength = 64;
  std::u16string text = Utf8ToWideLenient(initialText);
  // Cuts the initial text to the limit, so the popup starts within the length that Handle
  // enforces.
  if (static_cast<int>(text.size()) > maxLength) text.resize(static_cast<std::size_t>(maxLength));
  bool accepted = false;
  {
    // The inner block ends the popup's life, and so releases its textures, before the sprites are
    // rebuilt below.
    Popup popup(GetRenderCore(), x, y, width, height, std::move(text), maxLength);
    popup.TakeSnapshot();
    if (!popup.LoadPanel(panelImage)) return ShowTextInputWindow(initialText, maxLength);
    popup.MakeParts();
    accepted = popup.Run();
    text = popup.Text();
  }
  // Replaces the popup's last composition, whose sprites still name the textures just released.
  RebuildSystemUiSprites();  // the title, when it shows, is part of the rebuild
  KeepAliveIfStalled(0);
  return accepted ? WideToUtf8(text) : std::string();
}

}  // namespace torvex
