/*
 * Draws the HUD into a sprite batch: rows of a label followed by icons or digits, then freely
 * placed texts. DrawHudLayout walks the row keys downward, takes the pictures for each key from
 * the layout and its number from the value source; ShmupHudSource2D answers such keys from the
 * world and falls back to a callback. An icon takes precedence over digits, which need a font
 * texture and glyphs. TickHudTexts counts down the timed texts, and their remaining seconds also
 * set the fade when they are drawn.
 */
#include "runtime/game2d/common/hud_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/game2d/worlds/action_world.h"
#include "runtime/game2d/worlds/game2d_hud.h"
#include "runtime/game2d/worlds/hud_layout.h"

namespace torvex {
namespace {

// A picture at its top-left corner.
vk2d::SpriteInstance2D HudCornerSprite(float x, float y, float w, float h) {
  vk2d::SpriteInstance2D sprite;
  sprite.x = x;
  sprite.y = y;
  sprite.w = w;
  sprite.h = h;
  sprite.pivotX = sprite.pivotY = 0;
  return sprite;
}

// Draws icons [first, last) of one template at the row's place.
void HudIconRun(vk2d::ISpriteBatch2D& batch, const HudIcon2D& icon, std::int64_t first, std::int64_t last, float x,
                float top, float w, float h) {
  // The place depends on j itself and not on j - first, so a run starting at 3 continues the row:
  // with w 16 it begins at x + 54. Nothing is drawn when first is not below last.
  for (std::int64_t j = first; j < last; ++j) {
    // Works on a copy, so the template stays as it is; fields not set below keep the template's
    // values.
    vk2d::SpriteInstance2D sprite = icon.instance;
    sprite.x = x + (w + 2) * static_cast<float>(j);
    sprite.y = top;
    sprite.w = w;
    sprite.h = h;
    sprite.rotation = 0;
    sprite.pivotX = sprite.pivotY = 0;
    batch.Draw(kLayerHudRows, static_cast<int>(icon.texture), 0, sprite);
  }
}

}  // namespace

std::int64_t ShmupHudSource2D::Value(const std::string& key) {
  if (key == "score") return m_world.score;
  if (key == "lives") return m_world.lives;
  if (key == "bomb" || key == "bombs") return m_world.bombs;
  if (key == "graze") return m_world.graze;
  if (key == "power") return m_world.power;
  // The cast cuts off any fraction, so the clock shows whole units only.
  if (key == "time") return static_cast<std::int64_t>(m_world.elapsed);
  // Known keys have returned above, so the callback cannot override them. Without a callback an
  // unknown key reads as 0.
  return m_state ? m_state(key) : 0;
}

std::string DefaultHudLabel(std::string_view key) {
  if (key == "score") return "SCORE";
  if (key == "lives") return "PLAYER";
  if (key == "bomb" || key == "bombs") return "BOMB";
  if (key == "graze") return "GRAZE";
  if (key == "time") return "TIME";
  std::string label(key);
  // Only ASCII letters are raised; bytes of multi-byte UTF-8 characters pass unchanged.
  for (char& c : label) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return label;
}

void DecodeUtf8(const std::string& text, std::vector<std::uint32_t>& out) {
  out.clear();
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    // The lead byte tells the length, and its remaining bits start the code. Each following byte
    // adds six bits: E3 81 82 starts with 3 and ends as 0x3042.
    if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07u;
    } else {
      // A continuation byte without a lead, or a byte that cannot start a character, is skipped.
      ++i;
      continue;
    }
    // A character cut off by the end of the text stops the decoding; what was decoded before it is
    // kept.
    if (i + length > n) return;
    bool whole = true;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        whole = false;
        break;
      }
      code = (code << 6) | (next & 0x3Fu);
    }
    if (whole) {
      out.push_back(code);
      i += length;
    } else {
      // Only the lead byte is dropped, so the byte that broke the sequence is read afresh: C3 41
      // still yields "A".
      ++i;
    }
  }
}

void TickHudTexts(Game2DHud& hud, float dt) {
  // Written as a negation so that a NaN step is turned away too.
  if (!(dt > 0)) return;
  std::vector<HudTextEntry>& texts = hud.texts;
  texts.erase(std::remove_if(texts.begin(), texts.end(),
                             [dt](HudTextEntry& text) {
                               // A text that has no positive time left to count is permanent and
                               // stays.
                               if (!(text.seconds > 0)) return false;
                               text.seconds -= dt;
                               // Removed in the same tick in which the time runs out; left at 0 or
                               // below, it would count as permanent from the next tick on.
                               return text.seconds <= 0;
                             }),
              texts.end());
}

void DrawHudLayout(const Game2DHud& rows, const HudLayout2D& pictures, const HudDrawScale2D& scale,
                   IHudValueSource2D& source, vk2d::ISpriteBatch2D& batch) {
  float tallest = 0;
  for (std::size_t i = 0; i < pictures.GlyphCount(); ++i) {
    tallest = std::max(tallest, static_cast<float>(pictures.GlyphAt(i).height));
  }
  float digit = scale.scale * 0.75f, gap = 10;
  if (scale.pixelScale > 1) {
    // At a pixel scale the digits stand as tall as the tallest label (or
    // as a label of the usual size would), a whole multiple when larger.
    float label_height = 0;
    for (const std::string& key : rows.items) {
      const TextTexture* label = pictures.FindLabel(key);
      if (label != nullptr && label->texture != 0) label_height = std::max(label_height, static_cast<float>(label->height));
    }
    // Without glyphs there is no height to divide by, and the plain digit scale remains.
    if (tallest > 0) {
      digit = label_height > 0 ? label_height / tallest : scale.scale * 20 / static_cast<float>(scale.pixelScale) / tallest;
      // Scales from 1 up are rounded to whole multiples: a label 40 high over glyphs 16 high gives
      // 2.5, hence 3. Smaller scales stay as they are.
      if (digit >= 1) digit = std::floor(digit + 0.5f);
    }
    gap = 10 / static_cast<float>(scale.pixelScale);
  }
  std::vector<std::uint32_t> code_points;
  float y = rows.y;
  for (const std::string& key : rows.items) {
    float x = rows.x;
    float row_height = tallest * digit;
    const TextTexture* label = pictures.FindLabel(key);
    if (label != nullptr && label->texture != 0) {
      batch.Draw(kLayerHudRows, static_cast<int>(label->texture), 0,
                 HudCornerSprite(x, y, static_cast<float>(label->width), static_cast<float>(label->height)));
      x += static_cast<float>(label->width) + gap;
      row_height = std::max(row_height, static_cast<float>(label->height));
    }
    const HudIcon2D* icon = pictures.Icon(key);
    if (icon != nullptr && icon->texture != 0) {
      // At most ten icons are drawn, and a negative value draws none.
      const std::int64_t n = std::clamp<std::int64_t>(source.Value(key), 0, 10);
      const float w = scale.scale * icon->instance.w, h = scale.scale * icon->instance.h;
      const float top = y + (row_height - h) * 0.5f;
      HudIconRun(batch, *icon, 0, n, x, top, w, h);
      const HudIcon2D* empty = pictures.EmptyIcon(key);
      std::int64_t most = 0;
      if (empty != nullptr && empty->texture != 0 && source.MaxValue(key, most)) {
        // The empty icons carry on where the full ones stop: value 3 with maximum 5 puts them at
        // places 3 and 4. The maximum is capped at ten too, and one below the value leaves the run
        // empty.
        HudIconRun(batch, *empty, n, std::min<std::int64_t>(std::max(most, n), 10), x, top, w, h);
      }
      row_height = std::max(row_height, h);
    } else if (scale.fontTexture != 0 && pictures.GlyphCount() > 0) {
      // Large enough for any 64-bit number, which takes at most 20 characters and the terminator.
      char number[32];
      std::snprintf(number, sizeof number, "%lld", static_cast<long long>(source.Value(key)));
      DecodeUtf8(number, code_points);
      const float top = y + (row_height - tallest * digit) * 0.5f;
      float pen = x;
      for (const std::uint32_t code : code_points) {
        const DigitGlyph* glyph = code < 0x80 ? pictures.Glyph(static_cast<char>(code)) : nullptr;
        // A character without a glyph is left out and takes no room.
        if (glyph == nullptr) continue;
        // A glyph without a picture draws nothing, but the pen still moves on by its advance
        // below.
        if (glyph->width > 0 && glyph->height > 0) {
          vk2d::SpriteInstance2D sprite = HudCornerSprite(pen, top, digit * static_cast<float>(glyph->width),
                                                          digit * static_cast<float>(glyph->height));
          sprite.u0 = glyph->u0;
          sprite.v0 = glyph->v0;
          sprite.u1 = glyph->u1;
          sprite.v1 = glyph->v1;
          batch.Draw(kLayerHudRows, static_cast<int>(scale.fontTexture), 0, sprite);
        }
        pen += digit * glyph->advance;
      }
    }
    // A row in which nothing has a height still takes 24, so the rows after it keep their
    // distance.
    y += (row_height > 0 ? row_height : 24) + rows.gap;
  }
  for (const HudTextEntry& text : rows.texts) {
    if (text.picture.texture == 0) continue;
    // Timed texts fade during their last 0.3 seconds: 0.15 left gives alpha 0.5. Permanent texts
    // stay opaque.
    const float alpha = text.seconds > 0 && text.seconds < 0.3f ? text.seconds / 0.3f : 1.0f;
    vk2d::SpriteInstance2D sprite = HudCornerSprite(text.x, text.y, static_cast<float>(text.picture.width),
                                                    static_cast<float>(text.picture.height));
    // The mask keeps the three colour bytes only, so opacity comes from the fade alone.
    sprite.colour = PackRgbAlpha(static_cast<std::uint32_t>(text.colour) & 0xFFFFFFu, alpha);
    batch.Draw(kLayerHudTexts, static_cast<int>(text.picture.texture), 0, sprite);
  }
}

}  // namespace torvex
