/*
 * Carries out the Screen.* operations on screen definitions that are looked up by name on every
 * call, so no pointer to a definition is held between calls. Most operations only edit the
 * definition or pass the values on to the screen functions; pictures and label texts become
 * textures later, in BuildScreenSprites, which fills in ids that are 0. Adding a button is the
 * exception: it builds at once, because the picture gives the size. GetScreenObjectHost chooses
 * between this registry-backed host and one installed from outside.
 */
#include "runtime/api/host/screen_object_host.h"

#include <algorithm>

#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/screen_show.h"
#include "runtime/render/draw_canvas.h"
#include "runtime/screens/screen_definitions.h"
#include "runtime/screens/screen_items.h"

namespace torvex {
namespace {

// The script-defined screens' registry and modal show behind Screen.*.
class RegistryScreenHost final : public ScreenObjectHost {
 public:
  void Create(const std::string& name) override { FindOrCreateScreen(name); }
  void Destroy(const std::string& name) override {
    // The textures go first, as their ids are lost with the definition. While a screen is up, the
    // release is put off until its last composition no longer needs them; a running show of this
    // name ends once it finds the name gone.
    if (ScreenDef* s = FindScreen(name)) ReleaseTextures(s);
    DestroyScreen(name);
  }
  void Clear(const std::string& name) override {
    if (ScreenDef* s = FindScreen(name)) {
      // The definition is reset in place and stays registered, so FindScreen still finds it and a
      // running show goes on with an empty screen.
      ReleaseTextures(s);
      *s = ScreenDef{};
    }
  }
  void ClearButtons(const std::string& name) override {
    // Nothing is released here: button pictures belong to the image cache.
    if (ScreenDef* s = FindScreen(name)) s->buttons.clear();
  }
  bool SetBackground(const std::string& name, const std::string& path) override {
    ScreenDef* s = FindOrCreateScreen(name);
    if (s == nullptr) return false;
    // The same path set again keeps the loaded texture. A new path sets the id to 0, which makes
    // the next build load the picture.
    if (s->backgroundPath != path) s->backgroundTexture = 0;  // the image cache owns it
    s->backgroundPath = path;
    // A screen's background is a whole-screen picture: decoded on the
    // look-ahead's worker while the script goes on building the screen, it
    // is only uploaded when the screen is shown.
    if (s->backgroundTexture == 0) QueueUiPictureAhead(path);
    return true;
  }
  bool AddButton(const std::string& name, const ScreenButtonArgs& button) override {
    return Add(name, button, false, false);
  }
  bool AddScrollItem(const std::string& name, const ScreenButtonArgs& item, bool image_only) override {
    return Add(name, item, true, image_only);
  }
  void SetButtonEnabled(const std::string& name, const std::string& action, bool enabled) override {
    ScreenDef* s = FindScreen(name);
    if (s == nullptr) return;
    // Only the first button with this action changes, whereas the label and gauge setters below
    // reach every entry with the id. Enabling an image-only item does not make it pressable, since
    // its isImage flag is tested too.
    for (ScreenButton& b : s->buttons) {
      if (b.id == action) {
        b.enabled = enabled;
        return;
      }
    }
  }
  bool AddLabel(const std::string& name, const ScreenLabelArgs& label) override {
    // The values go in by position and must follow the order of ScreenLabel's fields. The final 0
    // is the texture, so the next build renders the text.
    return AddScreenLabel(name, ScreenLabel{label.id, label.x, label.y, label.width, label.height, label.text,
                                            label.size, label.color, label.bold, label.outline_color,
                                            label.outline_width, 0});
  }
  void SetLabelOutline(const std::string& name, const std::string& id, std::uint32_t color, int width) override {
    ScreenDef* s = FindScreen(name);
    if (s == nullptr) return;
    for (ScreenLabel& l : s->labels) {
      // Unchanged labels are passed over because a dropped texture means rendering the text again
      // at the next build.
      if (l.id != id || (l.outlineColor == color && l.outlineWidth == width)) continue;
      l.outlineColor = color;
      l.outlineWidth = width;
      ReleaseScreenLabelTexture(&l.texture);
    }
  }
  void SetLabelText(const std::string& name, const std::string& id, const std::string& text) override {
    ScreenDef* s = FindScreen(name);
    if (s == nullptr) return;
    for (ScreenLabel& l : s->labels) {
      // Setting the same text repeatedly costs no rendering. An empty text gets no texture at the
      // next build, and the label is then not drawn.
      if (l.id != id || l.text == text) continue;
      l.text = text;
      ReleaseScreenLabelTexture(&l.texture);
    }
  }
  bool AddGauge(const std::string& name, const ScreenGaugeArgs& gauge) override {
    return AddScreenGauge(name, ScreenGauge{gauge.id, gauge.x, gauge.y, gauge.width, gauge.height, gauge.value,
                                            gauge.background, gauge.fill});
  }
  void SetGaugeValue(const std::string& name, const std::string& id, float value) override {
    ScreenDef* s = FindScreen(name);
    if (s == nullptr) return;
    for (ScreenGauge& g : s->gauges) {
      // The value is stored as given and limited to 0..1 only when drawn: 1.5 shows a full bar. No
      // texture depends on it, so the next composition shows the change.
      if (g.id == id) g.value = value;
    }
  }
  bool AddSprite(const std::string& name, const ScreenSpriteArgs& args) override {
    // Checked before the screen is looked up, so a refused call neither creates a screen nor takes
    // the texture over.
    if (args.id.empty() || args.texture <= 0 || args.width <= 0 || args.height <= 0) return false;
    ScreenDef* s = FindOrCreateScreen(name);
    if (s == nullptr) return false;
    auto it = std::find_if(s->sprites.begin(), s->sprites.end(), [&](const ScreenSprite& x) { return x.id == args.id; });
    // Replacing texture 7 by 9 under one id releases 7. Giving 7 again only moves or resizes the
    // sprite; releasing it then would destroy the texture still in use.
    ScreenSprite& sprite = it != s->sprites.end() ? *it : s->sprites.emplace_back();
    // A render target's handle is not the screen's to release.
    if (sprite.texture != args.texture && sprite.texture < kRenderTargetHandleBase) ReleaseHostTexture(&sprite.texture);
    sprite = ScreenSprite{args.id, args.texture, args.x, args.y, args.width, args.height};
    return true;
  }
  void SetScrollArea(const std::string& name, const ScreenRect& view) override {
    SetScreenScrollArea(name, view.x, view.y, view.width, view.height);
  }
  void SetScrollContent(const std::string& name, double left, double top, double right, double bottom) override {
    SetScreenScrollContent(name, left, top, right, bottom);
  }
  // Unlike the scroll area, content and step, this does not create a missing screen.
  void SetScroll(const std::string& name, double x, double y) override { SetScreenScroll(name, x, y); }
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
  int GetScrollX(const std::string& name) override { return GetScreenScrollX(name); }
  int GetScrollY(const std::string& name) override { return GetScreenScrollY(name); }
  void SetScrollStep(const std::string& name, int px) override { SetScreenScrollStep(name, px); }
  void SetMinimap(const std::string& name, const ScreenMinimapArgs& minimap) override {
    ScreenDef* s = FindOrCreateScreen(name);
    if (s == nullptr) return;
    s->scroll.minimapX = minimap.rect.x;
    s->scroll.minimapY = minimap.rect.y;
    s->scroll.minimapWidth = minimap.rect.width;
    s->scroll.minimapHeight = minimap.rect.height;
    // A colour whose top byte is 0 leaves its part of the minimap undrawn.
    s->scroll.minimapBackColor = minimap.background;
    s->scroll.minimapFrameColor = minimap.border;
    s->scroll.minimapViewColor = minimap.view_frame;
    s->scroll.minimapAlways = minimap.always;
  }
  void AddMapItem(const std::string& name, int x, int y, int width, int height, std::uint32_t color) override {
    // From the first map item on, the minimap marks these items instead of the scroll area's
    // buttons.
    AddScreenMapItem(name, x, y, width, height, color);
  }
  // With the prefix "tab:", a result of "tab:2" leaves the screen up for the next show while a
  // script is running. An empty prefix turns this off.
  void SetKeepOpen(const std::string& name, const std::string& prefix) override { SetScreenKeepOpen(name, prefix); }
  void SetModeAction(const std::string& name, const std::string& action) override {
    SetScreenModeAction(name, action);
  }
  void SetCancelAction(const std::string& name, const std::string& action) override {
    // A text over 256 bytes or with control characters is stored as empty. Cancelling still ends
    // the show then, with an empty result.
    SetScreenCancelAction(name, action);
  }
  void SetPopup(const std::string& name, const ScreenRect& rect, int style) override {
    // The casts cut fractions, so a width of 0.5 becomes 0 and turns the popup off. Call this
    // before adding the panel's items: with 3 buttons present, indexes 0 to 2 stay outside the
    // panel and index 3 moves with it.
    SetScreenPopup(name, static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.width),
                   static_cast<int>(rect.height), style);
  }
  // Also true for a screen that a keep-open pick left up after its show returned.
  bool IsVisible() override { return IsScreenShowing(); }
  std::string Show(const std::string& name) override { return ShowScreen(name); }

 private:
  static bool Add(const std::string& name, const ScreenButtonArgs& args, bool in_scroll, bool image_only) {
    if (args.normal.empty()) return false;
    ScreenDef* s = FindOrCreateScreen(name);
    if (s == nullptr) return false;
    ScreenButton& b = s->buttons.emplace_back();
    b.id = args.action;
    b.x = args.x;
    b.y = args.y;
    b.normalImage = args.normal;
    b.rolloverImage = args.hover;
    b.pressedImage = args.pressed;
    b.inactiveImage = args.disabled;
    b.inScroll = in_scroll;
    b.isImage = image_only;
    b.enabled = !image_only;
    if (image_only) b.inactiveImage = args.normal;  // a decoration shows as it is
    // The index is carried across the build and the screen looked up again, so that no reference
    // taken earlier is relied on.
    const std::size_t index = s->buttons.size() - 1;
    // The build loads the new picture and so gives the item its size.
    BuildScreenSprites(name);
    s = FindScreen(name);
    // A picture that failed to load leaves the size at 0 and the extent as it was; the button
    // stays and the answer is still true.
    if (s != nullptr && in_scroll) GrowAutoContent(s, s->buttons[index]);
    return true;
  }
  // A scroll item whose picture loaded widens the measured content extent.
  static void GrowAutoContent(ScreenDef* s, const ScreenButton& b) {
    const auto coord = [](double v) { return std::clamp(v, -100000.0, 100000.0); };
    const auto extent = [](double v) { return std::clamp(v, 0.0, 100000.0); };
    const double x = coord(b.x), y = coord(b.y), w = extent(b.width), h = extent(b.height);
    if (!(w > 0 && h > 0)) return;
    ScreenScroll& v = s->scroll;
    // The first item sets the bounds outright, so the origin is not drawn in. An item at x 100, 50
    // wide, gives 100..150; one at 300, 80 wide, then makes it 100..380.
    if (!v.hasAutoContent) {
      v.hasAutoContent = true;
      v.autoLeft = x;
      v.autoTop = y;
      v.autoRight = x + w;
      v.autoBottom = y + h;
    } else {
      v.autoLeft = std::min(v.autoLeft, x);
      v.autoTop = std::min(v.autoTop, y);
      v.autoRight = std::max(v.autoRight, x + w);
      v.autoBottom = std::max(v.autoBottom, y + h);
    }
    // The offset limits depend on the content, so the offsets are fitted again after it grows.
    v.ClampOffsets();
  }
  // Label and sprite textures are the screen's own; pictures belong to the
  // image cache.
  static void ReleaseTextures(ScreenDef* s) { ReleaseScreenOwnTextures(s); }
};

// It has no fields: the definitions live in the registry, so installing another host and going
// back loses none of them.
RegistryScreenHost g_registry_host;
ScreenObjectHost* g_host = nullptr;

}  // namespace

// The choice is made at each call; a reference kept from before does not follow a later
// SetScreenObjectHost.
ScreenObjectHost& GetScreenObjectHost() { return g_host != nullptr ? *g_host : g_registry_host; }

// Only the pointer is kept, so an installed host must live until null or another host replaces it.
void SetScreenObjectHost(ScreenObjectHost* host) { g_host = host; }

}  // namespace torvex
