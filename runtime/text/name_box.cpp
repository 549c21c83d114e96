/*
 * Shows the speaker's name in the message window, as a picture where one is found for it and
 * otherwise as text in a drawn box. Settings, pictures and caches all live in the shared
 * MessageWindowState. The setters change that state and ask for a repaint; DrawNameBox reads it
 * when the window is painted. Name pictures are loaded on first use, and their caches last until
 * LoadNameAssets or ReloadMessageWindowImages clears them.
 */
#include "runtime/text/name_box.h"

#include <algorithm>

#include "platform/text.h"
#include "platform/text_canvas.h"
#include "runtime/core/debug_log.h"
#include "runtime/storage/pack_naming.h"
#include "runtime/text/message_window.h"
#include "runtime/text/player_name.h"
#include "runtime/text/text_draw.h"

namespace torvex {
namespace {

using ImageCache = std::map<std::string, std::shared_ptr<ImageBgra>>;

MessageWindowState& NameBoxState() { return GetMessageWindowState(); }

void RepaintNameBox() {
  MarkMessageWindowDirty();
  InvalidateMessageWindow();
}

// A cached name image ("/name_" or "/namebox_" + key); misses are cached too.
const ImageBgra* GetNameAsset(ImageCache* cache, const char* prefix, const std::string& key) {
  // A null entry is a hit too: it records a picture that did not load, so the files are not
  // searched again at each paint. The pointer belongs to the cache and must not be kept past a
  // clear.
  if (auto it = cache->find(key); it != cache->end()) return it->second.get();
  const MessageWindowState& s = NameBoxState();
  if (s.nameAssetsPath.empty() || key.empty()) return nullptr;
  std::string path;
  std::shared_ptr<ImageBgra> image;
  LoadMessageWindowPicture(s.nameAssetsPath + prefix + key, &path, &image);
  (*cache)[key] = image;
  return image.get();
}

// With keepOnFailure the old frame and its size survive a failed load; without it they are
// replaced by no image and 0 x 0, so a new asset folder does not inherit the previous frame.
void LoadNameFrame(bool keepOnFailure) {
  MessageWindowState& s = NameBoxState();
  std::string path;
  std::shared_ptr<ImageBgra> image;
  const bool ok = LoadMessageWindowPicture(s.nameAssetsPath + "/namebox_frame", &path, &image);
  if (!ok && keepOnFailure) return;
  s.nameFrameImage = image;
  s.nameFrameWidth = ok ? image->width : 0;
  s.nameFrameHeight = ok ? image->height : 0;
}

void DrawImageAt(TextCanvas* canvas, const ImageBgra& image, int x, int y, int w, int h) {
  canvas->DrawImage(image.pixels.data(), image.width, image.height, image.stride, 0, 0, image.width, image.height, x,
                    y, w, h, 1.0);
}

void DrawNameText(TextCanvas* canvas, double x, double y, const std::u16string& text) {
  const MessageWindowState& s = NameBoxState();
  // The shadow is drawn first, so that the text lies on top of it.
  if (s.shadowOn) {
    canvas->DrawText(x + s.shadowOffsetX, y + s.shadowOffsetY, text, ColorRefToArgb(s.shadowColour));
  }
  canvas->DrawText(x, y, text, ColorRefToArgb(s.textColour));
}

void DrawTextBox(TextCanvas* canvas) {
  const MessageWindowState& s = NameBoxState();
  canvas->SetFont(s.fontsReady ? s.boldFont : s.messageFont);
  const int cx = canvas->MeasureText(s.speakerName);
  const int cy = canvas->Metrics().height;
  int left = 0, top = 0, right = 0, bottom = 0;
  int l = s.textLeft;
  // The box begins 14 pixels left of the text and, before any shift, no further left than 24: a
  // textLeft of 30 becomes 38, which puts the border at 24.
  if (l - 14 < 24) l = 38;
  if (s.nameAreaSet) {
    left = s.nameAreaX;
    top = s.nameAreaY;
    right = s.nameAreaX + s.nameAreaW;
    bottom = s.nameAreaY + s.nameAreaH;
  } else {
    // Without a name area the box follows the text. With l 50, text 80 wide and 30 high, textTop
    // 100 and no shift, it runs from 36 to 144 across and from 60 to 102 down.
    left = l - 14 + s.nameShiftX;
    top = std::max(0, s.textTop - cy - 10) + s.nameShiftY;
    right = l + cx + 14 + s.nameShiftX;
    bottom = s.textTop + 2 + s.nameShiftY;
  }
  const int w = right - left, h = bottom - top;
  canvas->FillRect(left, top, w, h, 0xFF0C1428);
  const std::uint32_t frame = 0xFF78BEF0;
  canvas->FillRect(left, top, w, 1, frame);
  // Right and bottom lie just outside the box, so these two lines are drawn one pixel further in.
  canvas->FillRect(left, bottom - 1, w, 1, frame);
  canvas->FillRect(left, top, 1, h, frame);
  canvas->FillRect(right - 1, top, 1, h, frame);
  if (s.nameAreaSet) {
    // With a name area the shift moves only the text; the box stays where the area puts it.
    const int ax = s.nameAreaX + s.nameShiftX, ay = s.nameAreaY + s.nameShiftY;
    const std::u16string text = FitTextToWidth(canvas, s.speakerName, s.nameAreaW);
    // The fitted text is measured again, since its width may differ from cx. For an area at 10
    // that is 200 wide and a text of 120, centring starts at 50 and right alignment at 90.
    const int tw = canvas->MeasureText(text);
    double x = ax;
    if (s.nameTextAlign == 1) x = ax + (s.nameAreaW - tw) / 2.0;
    if (s.nameTextAlign == 2) x = ax + s.nameAreaW - tw;
    DrawNameText(canvas, x, ay + (s.nameAreaH - cy) / 2.0, text);
    return;
  }
  const int tx = l + s.nameShiftX < 0 ? s.textLeft : l + s.nameShiftX;
  const int ty = std::max(0, s.textTop - cy - 4 + s.nameShiftY);
  DrawNameText(canvas, tx, ty, s.speakerName);
}

}  // namespace

bool SetNameDisplayMode(const std::string& mode) {
  // An unknown mode is refused and the current one stays, so DrawNameBox meets no other word from
  // here.
  if (mode != "text" && mode != "separated" && mode != "integrated") {
    DebugLog("[メッセージウィンドウ] 無効な名前表示モード: " + mode + "\n");
    return false;
  }
  NameBoxState().nameDisplayMode = mode;
  DebugLog("[メッセージウィンドウ] 名前表示モード: " + mode + "\n");
  RepaintNameBox();
  return true;
}

const std::string& GetNameDisplayMode() { return NameBoxState().nameDisplayMode; }

void SetNameMode(std::int32_t mode) {
  MessageWindowState& s = NameBoxState();
  if (mode == 0) {
    s.nameDisplayMode = "text";
    DebugLog("[メッセージウィンドウ] 名前表示モード: text (数値=0)\n");
  } else {
    // The letter A is the probe: if its namebox picture loads, the assets count as integrated, and
    // otherwise as separated. The asset path should be set before this call, as the choice is not
    // made again later.
    const bool integrated = GetNameAsset(&s.nameBoxImageCache, "/namebox_", "A") != nullptr;
    if (!integrated) GetNameAsset(&s.nameImageCache, "/name_", "A");
    s.nameDisplayMode = integrated ? "integrated" : "separated";
    DebugLog("[メッセージウィンドウ] 名前表示モード: " + s.nameDisplayMode + " (数値=1)\n");
  }
  RepaintNameBox();
}

// Both picture modes answer 1, so the number alone cannot tell "separated" from "integrated".
std::int32_t GetNameMode() { return NameBoxState().nameDisplayMode == "text" ? 0 : 1; }

void LoadNameAssets(const std::string& basePath) {
  MessageWindowState& s = NameBoxState();
  DebugLog("[メッセージウィンドウ] 名前アセット登録: " + basePath + "（1 枚ずつ、使う直前に読む）\n");
  s.nameAssetsPath = basePath;
  LoadNameFrame(false);
  DebugLog("[メッセージウィンドウ] namebox_frame: " + std::to_string(s.nameFrameWidth) + "x" +
           std::to_string(s.nameFrameHeight) + "\n");
  // The caches are keyed by the name key without the folder, so pictures from the previous folder
  // would go on showing if they stayed.
  s.nameImageCache.clear();
  s.nameBoxImageCache.clear();
  RepaintNameBox();
}

void SetNameImagePosition(std::int32_t x, std::int32_t y) {
  MessageWindowState& s = NameBoxState();
  s.nameImageX = x;
  s.nameImageY = y;
  // A name area already set moves along with the picture position and keeps its size.
  if (s.nameAreaSet) {
    s.nameAreaX = x;
    s.nameAreaY = y;
  }
  RepaintNameBox();
}

void LoadNameAreaGuide(const std::string& path) {
  MessageWindowState& s = NameBoxState();
  std::string resolved;
  std::shared_ptr<ImageBgra> image;
  if (LoadMessageWindowPicture(path, &resolved, &image)) {
    // The guide picture gives only the size of the area; the position comes from the name image. A
    // guide that does not load leaves the present area alone.
    s.nameAreaSet = 1;
    s.nameAreaX = s.nameImageX;
    s.nameAreaY = s.nameImageY;
    s.nameAreaW = image->width;
    s.nameAreaH = image->height;
    DebugLog("[メッセージウィンドウ] namearea_guide: " + std::to_string(s.nameAreaW) + "x" +
             std::to_string(s.nameAreaH) + " at (" + std::to_string(s.nameAreaX) + "," +
             std::to_string(s.nameAreaY) + ")\n");
  } else {
    DebugLog("[メッセージウィンドウ] namearea_guide 読み込み失敗: " + path + "\n");
  }
  RepaintNameBox();
}

void SetNameTextArea(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  MessageWindowState& s = NameBoxState();
  s.nameAreaSet = 1;
  s.nameAreaX = x;
  s.nameAreaY = y;
  s.nameAreaW = w;
  s.nameAreaH = h;
  RepaintNameBox();
}

void SetNameImageKey(const std::string& speaker, const std::string& key) {
  const std::u16string wide = Utf8ToWideLenient(speaker);
  if (wide.empty()) return;
  // An empty key removes the speaker's entry, and CurrentNameImageKey goes back to the first
  // letter of the name.
  if (key.empty()) {
    NameBoxState().speakerImageKeys.erase(wide);
  } else {
    NameBoxState().speakerImageKeys[wide] = key;
  }
  RepaintNameBox();
}

void SetNameTextAlign(const std::string& align, std::int32_t shiftX, std::int32_t shiftY) {
  MessageWindowState& s = NameBoxState();
  if (align == "center" || align == "centre" || align == "中央" || align == "1") {
    s.nameTextAlign = 1;
  } else if (align == "right" || align == "右" || align == "2") {
    s.nameTextAlign = 2;
  } else {
    // Any other word, "left" included, aligns to the left.
    s.nameTextAlign = 0;
  }
  s.nameShiftX = shiftX;
  s.nameShiftY = shiftY;
  DebugLog("[メッセージウィンドウ] 名前のそろえ方: " + align + " ずらし " + std::to_string(shiftX) + "," +
           std::to_string(shiftY) + "\n");
  RepaintNameBox();
}

std::string CurrentNameImageKey() {
  const MessageWindowState& s = NameBoxState();
  if (s.speakerName.empty()) return std::string();
  // A key set for the speaker comes first and wins even over a name the player chose.
  if (auto it = s.speakerImageKeys.find(s.speakerName); it != s.speakerImageKeys.end()) return it->second;
  // A name the player chose is shown as text: the letter's picture names
  // somebody else.
  if (!FindPlayerNameKey(WideToUtf8(s.speakerName)).empty()) return std::string();
  // Only a Latin first letter gives a key: "guard" yields "G", while a name that begins with a
  // digit or a kanji yields an empty key and is drawn as text.
  char16_t c = s.speakerName[0];
  if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  if (c >= u'A' && c <= u'Z') return std::string(1, static_cast<char>(c));
  return std::string();
}

void ReloadMessageWindowImages() {
  MessageWindowState& s = NameBoxState();
  for (MessageWindowButton& b : s.buttons) {
    if (!b.normalPath.empty()) {
      std::string path;
      std::shared_ptr<ImageBgra> image;
      // A button picture that fails to load keeps the old picture, path and size together.
      if (LoadMessageWindowPicture(b.normalName, &path, &image)) {
        b.normalPicture = image;
        b.normalPath = path;
        b.width = image->width;
        b.height = image->height;
      }
    }
    // The other button states are dropped rather than read here, and their flags are cleared so
    // that they no longer count as loaded.
    b.hoverPicture.reset();
    b.pressedPicture.reset();
    b.disabledPicture.reset();
    b.hoverPath.clear();
    b.pressedPath.clear();
    b.disabledPath.clear();
    b.hoverLoaded = b.pressedLoaded = b.disabledLoaded = 0;
  }
  // Pictures are read again by name, so that the language's overlay folder
  // is looked at; a picture that does not load keeps the old one.
  const auto reload = [](const std::string& name, std::string* path, std::shared_ptr<ImageBgra>* image) {
    std::string new_path;
    std::shared_ptr<ImageBgra> loaded;
    // An empty path means that no such picture is in use, and a reload must not bring one in.
    if (path->empty() || !LoadMessageWindowPicture(name, &new_path, &loaded)) return false;
    *path = new_path;
    *image = loaded;
    return true;
  };
  if (reload(s.frameName, &s.framePath, &s.frameImage)) {
    // The size is taken again because the picture now found under the same name may have other
    // dimensions.
    s.frameWidth = s.frameImage->width;
    s.frameHeight = s.frameImage->height;
  }
  reload(s.backgroundName, &s.backgroundPath, &s.backgroundImage);
  reload(s.textAreaName, &s.textAreaPath, &s.textAreaImage);
  if (reload(s.advanceIconName, &s.advanceIconPath, &s.advanceIconImage)) {
    s.iconSheetWidth = s.advanceIconImage->width;
    s.iconSheetHeight = s.advanceIconImage->height;
  }
  if (!s.nameAssetsPath.empty()) LoadNameFrame(true);
  s.nameImageCache.clear();
  s.nameBoxImageCache.clear();
  RepaintNameBox();
}

void DrawNameBox(TextCanvas* canvas) {
  MessageWindowState& s = NameBoxState();
  if (s.speakerName.empty()) return;
  bool drew_image = false;
  if (s.nameDisplayMode != "text") {
    // An empty key skips both picture modes and leads straight to the text box.
    const std::string key = CurrentNameImageKey();
    if (!key.empty() && s.nameDisplayMode == "separated") {
      if (s.nameFrameImage) {
        DrawImageAt(canvas, *s.nameFrameImage, s.nameImageX, s.nameImageY, s.nameFrameWidth, s.nameFrameHeight);
      }
      if (const ImageBgra* name = GetNameAsset(&s.nameImageCache, "/name_", key)) {
        DrawImageAt(canvas, *name, s.nameImageX, s.nameImageY, name->width, name->height);
        // Only the name picture counts as drawn; a frame without one is still followed by the text
        // box, so the name is not lost.
        drew_image = true;
      }
    } else if (!key.empty()) {
      if (const ImageBgra* box = GetNameAsset(&s.nameBoxImageCache, "/namebox_", key)) {
        DrawImageAt(canvas, *box, s.nameImageX, s.nameImageY, box->width, box->height);
        drew_image = true;
      }
    }
  }
  if (!drew_image) DrawTextBox(canvas);
}

}  // namespace torvex
