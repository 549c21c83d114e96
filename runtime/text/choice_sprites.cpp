/*
 * Turns the choice entries into textures and a shared list of sprites, and answers arrow hits and
 * focus moves for them. LoadSelectImages makes the frame and label textures and takes each entry's
 * size from its normal picture; BuildSelectSprites then rebuilds the list from them, while
 * BuildTextSelectSprites uses one picture of the whole list instead. The result is read through
 * GetSelectSprites or AppendSelectSprites until the next build. Gauge, arrow and list textures are
 * made on first need and kept between builds, so a showing has to end with ReleaseSelectTextures.
 */
#include "runtime/text/choice_sprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/render_core.h"
#include "runtime/text/choice_layout.h"
#include "runtime/text/choice_model.h"
#include "runtime/text/choice_settings.h"
#include "runtime/text/message_window.h"

namespace torvex {
namespace {

// Texture slots of an entry's textureIds.
enum Slot : std::size_t { kTexNormal, kTexHover, kTexPressed, kTexDisabled, kTexLabel, kTexLabelHover, kSlots };

struct SpriteState {
  std::vector<SystemUiSprite> sprites;
  int gaugeBack = 0, gaugeFill = 0, gaugeLow = 0;
  int arrowUp = 0, arrowDown = 0;
  // The text-mode list picture and what it was drawn for.
  int listTexture = 0, listW = 0, listH = 0, listHighlight = -1;
};

SpriteState& St() {
  static SpriteState s;
  return s;
}

RenderCore& ChoiceCore() { return GetMessageWindowRenderCore(); }

int ChoiceRound(double v) { return static_cast<int>(v + 0.5); }

int Flat(std::uint32_t argb) {
  const std::array<std::uint8_t, 4> px = {static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 8),
                                          static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 24)};
  return ChoiceCore().CreateSystemUiTextureFromBgra32(px.data(), 1, 1, 4);
}

// A 44 x 28 isosceles triangle, apex up or down, 2 x 2 samples per pixel.
int Arrow(bool up, std::uint32_t argb) {
  constexpr int kW = 44, kH = 28;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(kW) * kH * 4, 0);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      int inside = 0;
      for (int sy = 0; sy < 2; ++sy) {
        for (int sx = 0; sx < 2; ++sx) {
          const double fx = x + 0.25 + 0.5 * sx, fy = y + 0.25 + 0.5 * sy;
          const double depth = up ? fy / kH : (kH - fy) / kH;  // 0 at the apex, 1 at the base
          if (std::abs(fx - kW / 2.0) <= depth * kW / 2.0) ++inside;
        }
      }
      std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * kW + x) * 4;
      p[0] = static_cast<std::uint8_t>(argb);
      p[1] = static_cast<std::uint8_t>(argb >> 8);
      p[2] = static_cast<std::uint8_t>(argb >> 16);
      p[3] = static_cast<std::uint8_t>(((argb >> 24) * inside) / 4);
    }
  }
  return ChoiceCore().CreateSystemUiTextureFromBgra32(px.data(), kW, kH, kW * 4);
}

SystemUiSprite Sprite(int texture, int x, int y, int w, int h, float alpha, int sampler) {
  return MakeSystemUiSprite(texture, x, y, w, h, alpha, sampler);
}

int Texture(const ChoiceEntry& e, Slot slot) {
  // Before LoadSelectImages and after ReleaseSelectTextures the vector is empty; the slot then
  // reads as 0, which callers take as no texture.
  return e.textureIds.size() == kSlots ? e.textureIds[slot] : 0;
}

// The page's extent used by the arrows: rightmost edge, top, bottom and the
// height of the last visible entry.
bool PageExtent(int* right, int* top, int* bottom, int* lastH) {
  // bottom is the largest upper edge, not a lower one: the down arrow is centred on the last row
  // from it and lastH. Without an entry on the page the outputs stay untouched.
  bool any = false;
  const std::vector<ChoiceEntry>& entries = GetChoiceEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!IsSelectEntryOnPage(static_cast<int>(i))) continue;
    const ChoiceEntry& e = entries[i];
    *right = any ? std::max(*right, e.x + e.w) : e.x + e.w;
    *top = any ? std::min(*top, e.y) : e.y;
    *bottom = any ? std::max(*bottom, e.y) : e.y;
    *lastH = e.h;
    any = true;
  }
  return any;
}

// The time gauge at a client rectangle: the back and, over its left part, the
// fill for the time that is left.
void PushTimeGauge(int x, int y, int w, int h) {
  const ChoiceTimeLimit& t = GetChoiceTimeLimit();
  SpriteState& st = St();
  if (st.gaugeBack == 0) {
    st.gaugeBack = Flat(0xA0000000);
    st.gaugeFill = Flat(0xF0FFFFFF);
    st.gaugeLow = Flat(0xF0FF7060);
  }
  st.sprites.push_back(Sprite(st.gaugeBack, x, y, w, h, 1.0f, -1));
  // limitMs must be above 0 here, which both callers check. With 7500 of 10000 ms gone, f is 0.25:
  // a 600 wide gauge is filled for 150 and, being under 0.3, takes the low colour.
  const double f = std::clamp(1.0 - static_cast<double>(t.elapsedMs) / t.limitMs, 0.0, 1.0);
  const int fill = ChoiceRound(w * f);
  if (fill > 0) st.sprites.push_back(Sprite(f < 0.3 ? st.gaugeLow : st.gaugeFill, x, y, fill, h, 1.0f, -1));
}

void AddTimeGauge(double scale, int offX, int offY) {
  const ChoiceTimeLimit& t = GetChoiceTimeLimit();
  if (t.limitMs <= 0) return;
  bool any = false;
  int l = 0, r = 0, top = 0, b = 0;
  const std::vector<ChoiceEntry>& entries = GetChoiceEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ChoiceEntry& e = entries[i];
    if (!IsSelectEntryOnPage(static_cast<int>(i)) || e.w <= 0 || e.h <= 0 || e.x < 0 || e.y < 0) continue;
    l = any ? std::min(l, e.x) : e.x;
    r = any ? std::max(r, e.x + e.w) : e.x + e.w;
    top = any ? std::min(top, e.y) : e.y;
    b = any ? std::max(b, e.y + e.h) : e.y + e.h;
    any = true;
  }
  if (!any) return;
  int h = ChoiceRound(6 * scale);
  if (h < 3) h = 2;
  // The gauge lies 18 design pixels above the topmost entry, or 12 below the lowest edge when
  // there is no room above: a top of 10 leads to b + 12.
  PushTimeGauge(offX + ChoiceRound(l * scale), offY + ChoiceRound((top - 18 >= 0 ? top - 18 : b + 12) * scale),
                ChoiceRound((r - l) * scale), h);
}

void AddSelectScrollArrows(double scale, int offX, int offY) {
  const ChoicePaging& p = GetChoicePaging();
  if (!p.active) return;
  int right = 0, top = 0, bottom = 0, h = 0;
  if (!PageExtent(&right, &top, &bottom, &h)) return;
  SpriteState& st = St();
  // The arrows keep the colour of the first build that needs them; a later change of colorNormal
  // shows only after ReleaseSelectTextures.
  if (st.arrowUp == 0) {
    st.arrowUp = Arrow(true, GetChoiceSettings().colorNormal);
    st.arrowDown = Arrow(false, GetChoiceSettings().colorNormal);
  }
  const int x = offX + ChoiceRound((right + 10) * scale);
  const int w = ChoiceRound(22 * scale), ah = ChoiceRound(14 * scale);
  if (p.firstRow > 0) st.sprites.push_back(Sprite(st.arrowUp, x, offY + ChoiceRound((top + (h - 14) / 2) * scale), w, ah, 1, 1));
  if (p.firstRow + p.perPage < p.count) {
    st.sprites.push_back(Sprite(st.arrowDown, x, offY + ChoiceRound((bottom + (h - 14) / 2) * scale), w, ah, 1, 1));
  }
}

// The pictures one build of the choices decoded, by path (null where the
// picture could not be read).
using SelectImageMemo = std::vector<std::pair<std::string, std::unique_ptr<ImageBgra>>>;

// One picture as a texture (its size into w, h); 0 for an empty path or a
// failure.
int LoadSelectImageTexture(const std::string& path, int* w, int* h, SelectImageMemo* memo) {
  *w = *h = 0;
  if (path.empty()) return 0;
  auto found = std::find_if(memo->begin(), memo->end(), [&](const auto& m) { return m.first == path; });
  // A failed read is stored as null too, so a missing picture shared by many entries is tried once
  // for the whole build.
  if (found == memo->end()) {
    std::string resolved;
    std::unique_ptr<ImageBgra> image;
    unsigned iw = 0, ih = 0;
    if (!LoadImage(path, &resolved, &image, &iw, &ih)) image.reset();
    found = memo->emplace(memo->end(), path, std::move(image));
  }
  const ImageBgra* image = found->second.get();
  if (image == nullptr) return 0;
  // Only the decoding is shared. Each call makes its own texture, so an entry can release its ids
  // without touching another's.
  const int id = ChoiceCore().CreateSystemUiTextureFromBgra32(image->pixels.data(), image->width, image->height,
                                                        image->stride);
  if (id <= 0) return 0;
  *w = image->width;
  *h = image->height;
  return id;
}

// The text area of an entry's label in design pixels.
void LabelArea(const ChoiceEntry& e, int* tw, int* th) {
  const ChoiceSettings& s = GetChoiceSettings();
  const int ox = e.textOffsetX >= 0 ? e.textOffsetX : s.defaultTextOffsetX;
  const int oy = e.textOffsetY >= 0 ? e.textOffsetY : s.defaultTextOffsetY;
  *tw = e.textWidth > 0 ? e.textWidth : s.defaultTextWidth;
  *th = e.textHeight > 0 ? e.textHeight : s.defaultTextHeight;
  // Reached only when the default is 0 or less as well: the frame size less the offset on both
  // sides, such as 760 - 2 x 30 = 700. A result of 0 or less means that no label texture is made.
  if (*tw <= 0 && e.w > 0) *tw = e.w - 2 * ox;
  if (*th <= 0 && e.h > 0) *th = e.h - 2 * oy;
}

// Draws the label textures of an entry for its text area (the old ones go).
void RenderLabels(ChoiceEntry* e) {
  const ChoiceSettings& s = GetChoiceSettings();
  for (std::size_t slot : {kTexLabel, kTexLabelHover}) {
    if (e->textureIds[slot] > 0) ChoiceCore().ReleaseTexture(e->textureIds[slot]);
    e->textureIds[slot] = 0;
  }
  int tw = 0, th = 0;
  LabelArea(*e, &tw, &th);
  const std::uint32_t colour = !e->enabled ? s.colorDisabled : e->read ? s.colorRead : s.colorNormal;
  e->textureIds[kTexLabel] = RenderChoiceLabelTexture(&ChoiceCore(), e->label, tw, th, colour);
  if (e->enabled) e->textureIds[kTexLabelHover] = RenderChoiceLabelTexture(&ChoiceCore(), e->label, tw, th, s.colorHover);
  // Recorded even when drawing failed, so RefreshSelectLabels does not try the same area again.
  e->labelWidth = tw;
  e->labelHeight = th;
}

}  // namespace

void LoadSelectImages() {
  const ChoiceSettings& s = GetChoiceSettings();
  // The entries share the default frame pictures: each is decoded once.
  SelectImageMemo decoded;
  for (ChoiceEntry& e : GetChoiceEntries()) {
    // This overwrites the slots without releasing them, so textures of an earlier showing have to
    // go through ReleaseSelectTextures first.
    e.textureIds.assign(kSlots, 0);
    // images, defaultImages and the first four slots have to keep the same order, since k indexes
    // all three.
    for (std::size_t k = 0; k < 4; ++k) {
      const std::string& path = e.images[k].empty() ? s.defaultImages[k] : e.images[k];
      int w = 0, h = 0;
      e.textureIds[k] = LoadSelectImageTexture(path, &w, &h, &decoded);
      if (k != kTexNormal) continue;
      // When the normal picture fails, the size stays as it was and the other pictures still load,
      // but BuildSelectSprites leaves the entry out.
      if (e.textureIds[k] == 0) {
        DebugOut("[Select] フレーム画像読込失敗: " + path + "\n");
        continue;
      }
      e.w = w;
      e.h = h;
    }
    // Comes after the pictures because LabelArea may fall back to e.w and e.h.
    RenderLabels(&e);
  }
}

void RefreshSelectLabels() {
  for (ChoiceEntry& e : GetChoiceEntries()) {
    if (e.textureIds.size() != kSlots) continue;
    int tw = 0, th = 0;
    LabelArea(e, &tw, &th);
    // Only the area is compared: a changed label, colour or enabled state does not cause a redraw
    // here.
    if (tw != e.labelWidth || th != e.labelHeight) RenderLabels(&e);
  }
}

void ReleaseSelectTextures() {
  for (ChoiceEntry& e : GetChoiceEntries()) {
    for (int id : e.textureIds) {
      if (id > 0) ChoiceCore().ReleaseTexture(id);
    }
    e.textureIds.clear();
  }
  SpriteState& st = St();
  for (int id : {st.gaugeBack, st.gaugeFill, st.gaugeLow, st.arrowUp, st.arrowDown, st.listTexture}) {
    if (id > 0) ChoiceCore().ReleaseTexture(id);
  }
  // Zeroes the ids so that the next build makes new textures, and empties the sprite list, which
  // still refers to released ones.
  st = SpriteState{};
}

double SelectEase(std::uint64_t startTick, int delay, int duration) {
  // Converted before subtracting, so a start tick later than now gives a negative value instead of
  // an unsigned wrap.
  const double elapsed = static_cast<double>(NowMs()) - static_cast<double>(startTick) - delay;
  if (elapsed < 0) return 0.0;
  if (duration <= 0 || elapsed >= duration) return 1.0;
  const double t = elapsed / duration;
  // Fast at first and slow at the end: half the time already gives 0.875.
  return 1.0 - std::pow(1.0 - t, 3.0);
}

// The entries animate side by side from one start tick, so the longest delay plus duration counts,
// not the sum: 0 + 300 and 200 + 150 give 350. Entries off the page count too.
int MaxSelectAnimationMs(bool showing) {
  int longest = 0;
  for (const ChoiceEntry& e : GetChoiceEntries()) {
    const ChoiceAnimation& a = showing ? e.show : e.hide;
    if (a.type != "none") longest = std::max(longest, a.delayMs + a.durationMs);
  }
  return longest;
}

void BuildSelectSprites(double scale, int offX, int offY, int hover, int pressed, std::uint64_t startTick,
                        bool showing, bool hiding) {
  SpriteState& st = St();
  st.sprites.clear();
  const ChoiceSettings& s = GetChoiceSettings();
  const std::vector<ChoiceEntry>& entries = GetChoiceEntries();
  const int sampler = scale > 1.01 ? 2 : -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ChoiceEntry& e = entries[i];
    const int index = static_cast<int>(i);
    if (!IsSelectEntryOnPage(index) || Texture(e, kTexNormal) == 0) continue;
    // u tells how far the entry has appeared, 1 at rest and 0 gone; hiding runs the same curve
    // backwards. showing wins when both flags are set.
    double u = 1.0;
    const ChoiceAnimation* anim = nullptr;
    if (showing && e.show.type != "none") {
      anim = &e.show;
      u = SelectEase(startTick, e.show.delayMs, e.show.durationMs);
    } else if (hiding && e.hide.type != "none") {
      anim = &e.hide;
      u = 1.0 - SelectEase(startTick, e.hide.delayMs, e.hide.durationMs);
    }
    double sx = 0, sy = 0;
    // u is the alpha as well, so a type not named here fades in place. For fadeLeft with a width
    // of 700 and u at 0.875, sx is -35.
    if (anim != nullptr) {
      const double k = 1.0 - u;
      if (anim->type == "fadeLeft") sx = -0.4 * e.w * k;
      if (anim->type == "fadeRight") sx = 0.4 * e.w * k;
      if (anim->type == "fadeUp") sy = -2.0 * e.h * k;
      if (anim->type == "fadeDown") sy = 2.0 * e.h * k;
    }
    int frame = Texture(e, kTexNormal);
    if (!e.enabled && Texture(e, kTexDisabled) != 0) {
      frame = Texture(e, kTexDisabled);
    } else if (index == pressed && Texture(e, kTexPressed) != 0) {
      frame = Texture(e, kTexPressed);
    } else if (index == hover && Texture(e, kTexHover) != 0) {
      frame = Texture(e, kTexHover);
    }
    const float alpha = static_cast<float>(u);
    st.sprites.push_back(Sprite(frame, ChoiceRound((e.x + sx) * scale) + offX, ChoiceRound((e.y + sy) * scale) + offY,
                                ChoiceRound(e.w * scale), ChoiceRound(e.h * scale), alpha, sampler));
    const bool hot = e.enabled && (index == hover || index == pressed) && Texture(e, kTexLabelHover) != 0;
    const int label = hot ? Texture(e, kTexLabelHover) : Texture(e, kTexLabel);
    if (label == 0) continue;
    const int ox = e.textOffsetX >= 0 ? e.textOffsetX : s.defaultTextOffsetX;
    const int oy = e.textOffsetY >= 0 ? e.textOffsetY : s.defaultTextOffsetY;
    int tw = 0, th = 0;
    LabelArea(e, &tw, &th);
    st.sprites.push_back(Sprite(label, ChoiceRound((e.x + ox + sx) * scale) + offX, ChoiceRound((e.y + oy + sy) * scale) + offY,
                                ChoiceRound(tw * scale), ChoiceRound(th * scale), alpha, sampler));
  }
  AddTimeGauge(scale, offX, offY);
  AddSelectScrollArrows(scale, offX, offY);
  // Emptied last, so that the gauge and arrows vanish along with the entries while the player has
  // the choice hidden.
  if (s.choiceShown && s.hiddenByPlayer) st.sprites.clear();
}

void BuildTextSelectSprites(int clientW, int clientH, int highlighted) {
  SpriteState& st = St();
  st.sprites.clear();
  if (clientW <= 0 || clientH <= 0) return;
  // The picture is redrawn only for a new size or highlight. The entries are not part of the test,
  // so a changed list needs ReleaseSelectTextures before it is sure to show.
  if (st.listTexture == 0 || st.listW != clientW || st.listH != clientH || st.listHighlight != highlighted) {
    if (st.listTexture > 0) ChoiceCore().ReleaseTexture(st.listTexture);
    st.listTexture = RenderChoiceListTexture(&ChoiceCore(), clientW, clientH, highlighted);
    st.listW = clientW;
    st.listH = clientH;
    st.listHighlight = highlighted;
  }
  if (st.listTexture <= 0) {
    st.listTexture = 0;
    return;
  }
  st.sprites.push_back(Sprite(st.listTexture, 0, 0, clientW, clientH, 1.0f, -1));
  if (GetChoiceTimeLimit().limitMs <= 0) return;
  const ChoiceSettings& s = GetChoiceSettings();
  PushTimeGauge(s.textX, s.textY - 18 >= 0 ? s.textY - 18 : s.textY, s.textWidth, 6);
}

void AppendSelectSprites(std::vector<SystemUiSprite>* list) {
  const std::vector<SystemUiSprite>& sprites = St().sprites;
  list->insert(list->end(), sprites.begin(), sprites.end());
}

const std::vector<SystemUiSprite>& GetSelectSprites() { return St().sprites; }

void ClearHudSprites() { St().sprites.clear(); }

int HitTestSelectArrows(int x, int y, double scale, int offX, int offY) {
  const ChoicePaging& p = GetChoicePaging();
  if (!p.active) return 0;
  int right = 0, top = 0, bottom = 0, h = 0;
  if (!PageExtent(&right, &top, &bottom, &h)) return 0;
  const auto inside = [&](int edge) {
    // The box reaches 8 design pixels past the drawn arrow on each side: 22 + 16 = 38 wide and 14
    // + 16 = 30 high. With right at 700, scale 1 and no offset, the arrow covers x 710 to 731 and
    // the box 702 to 739.
    const int bx = offX + static_cast<int>((right + 2) * scale);
    const int by = offY + static_cast<int>(((h - 14) / 2 + edge - 8) * scale);
    return x >= bx && x < bx + static_cast<int>(38 * scale) && y >= by && y < by + static_cast<int>(30 * scale);
  };
  if (p.firstRow > 0 && inside(top)) return -1;
  if (p.firstRow + p.perPage < p.count && inside(bottom)) return 1;
  return 0;
}

int NavigateSelectGrid(int focus, int dx, int dy) {
  const std::vector<ChoiceEntry>& entries = GetChoiceEntries();
  const int n = static_cast<int>(entries.size());
  if (n == 0) return -1;
  const auto enabled = [&](int i) { return entries[static_cast<std::size_t>(i)].enabled; };
  int c = GetChoiceSettings().EffectiveArrangement().columns;
  // 0 columns, or more than n, mean a single row, in which up and down step by one like left and
  // right.
  if (c <= 0 || c > n) c = n;
  const bool back = dx < 0 || dy < 0;
  // Without a valid focus, a forward move enters at the first enabled entry and a backward move at
  // the last.
  if (focus < 0 || focus >= n) {
    for (int k = 0; k < n; ++k) {
      const int i = back ? n - 1 - k : k;
      if (enabled(i)) return i;
    }
    return -1;
  }
  int i = focus;
  for (int step = 0; step < 2 * n; ++step) {
    if (dy != 0 && c > 1 && c < n) {
      if (dy > 0) {
        i += c;
        // Wraps to the top of the same column: with 7 entries in 3 columns, 5 + 3 = 8 goes to 2.
        if (i >= n) i %= c;
      } else {
        i -= c;
        if (i < 0) {
          const int col = (i + c) % c;
          // The same column in the last row, or one row higher when the last row is too short.
          // With 7 entries in 3 columns, going up from 1 gives -2, so col is 1 and i becomes 7,
          // which is past the end and drops to 4.
          i = n + col - ((n - 1) % c) - 1;
          if (i >= n) i -= c;
        }
      }
    } else {
      i = ((i + (back ? -1 : 1)) % n + n) % n;
    }
    // Coming round to the start means that no other entry on this path is enabled; a column move
    // does not switch to another column.
    if (i == focus) break;
    if (enabled(i)) return i;
  }
  return enabled(focus) ? focus : -1;
}

}  // namespace torvex
