/*
 * Works out where the host's layers land in one frame and turns them into sprites. The functions
 * first leave when there is nothing to draw, then fit the picture to the frame or the design area,
 * build the sprite with LayerSprite and adjust its filter, blend, rule or brightness. Particle and
 * common pictures are appended to frame.list directly; the others pass through EmitComposedSprite.
 * Emit order carries meaning: outgoing pictures, afterimages and the CG come before what has to
 * lie over them. ComposeCharacter also records the stand's rectangle in CharaRectTable for the
 * emotes.
 */
#include "runtime/api/host/frame_layers.h"

#include <algorithm>
#include <cmath>

#include "runtime/api/host/stand_motion.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/battle/hit_stop.h"
#include "runtime/effects/emotes/emote_model.h"
#include "runtime/effects/particle_slots.h"
#include "runtime/text/choice_settings.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

// Half away from zero.
int RoundAway(double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); }

// Starts with the frame's sampler hint; callers with a filter of their own overwrite samplerMode
// afterwards.
SystemUiSprite LayerSprite(const CompositionFrame& frame, std::int32_t texture, int x, int y, int w, int h,
                           float opacity) {
  return MakeSystemUiSprite(texture, x, y, w, h, opacity, frame.samplerHint);
}

// Covers the client with copies of the fitted picture, shifted by the scroll. The scroll is
// reduced modulo the drawn size, so a scroll that keeps growing repeats the same phases.
void ComposeTiled(const CompositionFrame& frame, const ImageLayer& l, const PictureFit& f) {
  const int aw = f.drawnW, ah = f.drawnH;
  // A zero size would divide by zero below and keep the loops from advancing.
  if (aw <= 0 || ah <= 0) return;
  const double ox = std::fmod(static_cast<double>(l.scrollX), aw);
  const double oy = std::fmod(static_cast<double>(l.scrollY), ah);
  const int fx = static_cast<int>(std::floor(ox)), fy = static_cast<int>(std::floor(oy));
  // The first copy has to start at or left of 0 before l.x is added, so a positive phase steps
  // back one copy: with aw = 100 a scroll of 30 starts at -70, while a scroll of -30 stays at -30.
  int x0 = (fx <= 0 ? fx : fx - aw) + l.x;
  int y0 = (fy <= 0 ? fy : fy - ah) + l.y;
  {
    int px = 0, py = 0;
    PlaceFittedPicture(f, frame.width, frame.height, frame.scaleMode, &px, &py);
    x0 += px;
    y0 += py;
  }
  // The centring keeps the phase; the first copy still starts at or before
  // the client's left and top edges, so no band stays empty.
  if (x0 > 0) x0 -= (x0 + aw - 1) / aw * aw;
  // The integer division rounds up: y0 = 250 with ah = 100 goes back three copies to -50, and y0 =
  // 200 goes back two to exactly 0.
  if (y0 > 0) y0 -= (y0 + ah - 1) / ah * ah;
  // The whole pixels of the scroll are already in x0 and y0; only the fraction that floor left
  // over goes into the sprite offset, which keeps slow scrolls smooth.
  const float sub_x = static_cast<float>(ox - fx) + l.subX, sub_y = static_cast<float>(oy - fy) + l.subY;
  for (int y = y0; y < frame.height; y += ah) {
    for (int x = x0; x < frame.width; x += aw) {
      SystemUiSprite s = LayerSprite(frame, l.texture, x, y, aw, ah, l.opacity);
      s.offsetX = sub_x;
      s.offsetY = sub_y;
      EmitComposedSprite(frame, s);
    }
  }
}

}  // namespace

void ComposeImageLayer(const CompositionFrame& frame, const ImageLayer& l) {
  if (!l.shown || l.texture == 0 || l.width <= 0 || l.height <= 0) return;
  const PictureFit f = FitPicture(l.width, l.height, frame.width, frame.height, l.scale);
  // A tiled layer with both scrolls at 0 takes the ordinary path below and is drawn once. While it
  // scrolls, the return skips the outgoing picture and the rule.
  if (l.tiled && (l.scrollX != 0.0f || l.scrollY != 0.0f)) {
    ComposeTiled(frame, l, f);
    return;
  }
  // Transitions 1 and 3 put the outgoing picture underneath at full opacity, fitted by its own
  // size but with the layer's scale. The current picture then covers it as l.opacity or the rule
  // progresses.
  if ((l.transition == 1 || l.transition == 3) && l.outgoingTexture != 0 && l.outgoingWidth > 0 &&
      l.outgoingHeight > 0) {
    const PictureFit in = FitPicture(l.outgoingWidth, l.outgoingHeight, frame.width, frame.height, l.scale);
    int x = l.outgoingX, y = l.outgoingY;
    int px = 0, py = 0;
    PlaceFittedPicture(in, frame.width, frame.height, frame.scaleMode, &px, &py);
    x += px;
    y += py;
    EmitComposedSprite(frame, LayerSprite(frame, l.outgoingTexture, x, y, in.drawnW, in.drawnH, 1.0f));
  }
  int px = 0, py = 0;
  PlaceFittedPicture(f, frame.width, frame.height, frame.scaleMode, &px, &py);
  const int x = l.x + px, y = l.y + py;
  SystemUiSprite s = LayerSprite(frame, l.texture, x, y, f.drawnW, f.drawnH, l.opacity);
  s.offsetX = l.subX;
  s.offsetY = l.subY;
  // Only transition 3 uses a rule; without a loaded rule texture the sprite stays a plain blend by
  // opacity.
  if (l.transition == 3 && l.ruleTexture != 0) {
    s.ruleTextureId = l.ruleTexture;
    s.ruleProgress = l.ruleProgress;
    s.ruleVague = l.ruleVagueness;
  }
  EmitComposedSprite(frame, s);
}

void ComposeSlideWipe(const CompositionFrame& frame, const SlideWipeState& wipe) {
  if (!wipe.active || wipe.texture == 0 || wipe.width <= 0 || wipe.height <= 0) return;
  const DesignArea area = ComputeDesignArea(frame.width, frame.height, frame.scaleMode, false);
  // The smaller ratio keeps the whole picture inside the area: 1280x720 in a 1920x1200 area gives
  // min(1.5, 1.67) = 1.5, so 1920x1080. The wipe offsets are added unscaled, in frame pixels.
  const double k = std::min(static_cast<double>(area.Width()) / wipe.width,
                            static_cast<double>(area.Height()) / wipe.height);
  const int w = RoundHalfUp(wipe.width * k), h = RoundHalfUp(wipe.height * k);
  const int x = (frame.width - w) / 2 + wipe.offsetX;
  const int y = GetLetterboxOffsetY(frame.height, h, frame.scaleMode) + wipe.offsetY;
  EmitComposedSprite(frame, LayerSprite(frame, wipe.texture, x, y, w, h, SlideWipeState::kAlpha));
}

void ComposeScriptSprite(const CompositionFrame& frame, const SpriteSlot& sp) {
  if (!sp.shown || sp.texture == 0) return;
  // An x of -1 is the mark for horizontal centring, not a position. Script sprites are not scaled
  // here: position and size are used as frame pixels.
  const int x = sp.x == -1 ? (frame.width - sp.width) / 2 : sp.x;
  SystemUiSprite s = LayerSprite(frame, sp.texture, x, sp.y, sp.width, sp.height, sp.alpha);
  s.samplerMode = sp.textureFilter >= 0 ? sp.textureFilter : frame.samplerHint;
  s.blendMode = sp.blend;
  EmitComposedSprite(frame, s);
}

// Computes the resting rectangle first (size, position code, offsets), draws the trail from it,
// and only then applies the current motion. The trail needs the resting x, y, v and m, so the
// motion step must stay after it.
void ComposeCharacter(const CompositionFrame& frame, int index, const CharacterSlot& c, std::int32_t texture,
                      int width, int height, float opacity, double now_ms, bool current_image) {
  if (texture == 0 || width <= 0 || height <= 0 || opacity <= 0.001f) return;
  const DesignArea area = ComputeDesignArea(frame.width, frame.height, frame.scaleMode, true);
  const double s = area.scale;
  const int cw = area.Width(), ch = area.Height();
  const int p = c.visiblePercent;
  const bool percent = p >= 1 && p <= 99;
  double h = 0;
  if (percent) {
    // The percentage is the share of the picture's height that fills the design area: with ch =
    // 1080, p = 50 and a height of 2000, h is 1.08 and the picture is drawn 2160 high, its upper
    // half visible.
    h = ch / (p * static_cast<double>(height) / 100.0);
  } else {
    // Without a percentage the design scale applies, unless the picture would become taller than
    // the area; then it shrinks to exactly the area's height.
    h = RoundHalfUp(height * s) > ch ? static_cast<double>(ch) / height : s;
  }
  int m = RoundHalfUp(height * h);
  int v = static_cast<int>(width * h + 0.5);
  int x = 0, y = 0;
  const int code = c.positionKind;
  if (code >= 1 && code <= 5) {
    // Horizontal centres for codes 1 to 5: the middle, one sixth, five sixths, one third and two
    // thirds. In an area 1920 wide, code 2 centres the stand at 320. The feet rest on the area's
    // bottom edge.
    const int points[] = {cw / 2, cw / 6, cw * 5 / 6, cw / 3, cw * 2 / 3};
    x = area.left + points[code - 1] - v / 2;
    y = area.top + ch - m;
  } else {
    x = area.left + static_cast<int>(c.x * s);
    y = area.top + static_cast<int>(c.y * s);
  }
  // A percentage stand hangs from the top edge whatever its position kind, so that the part cut
  // off is the lower one. The offset below is still added for codes 1 to 5.
  if (percent) y = area.top;
  if (code >= 1 && code <= 5) {
    // The fit offset of the picture, the lowering while a choice is shown
    // and the script's stand offset.
    const int total =
        GetFitOffset(c.characterKey) + GetChoiceSettings().StandShiftLowering() + GetHostScreen().standOffsetY;
    // Offsets are in design pixels and limited to 2160 either way before scaling; a positive total
    // lowers the stand.
    y += total > 2160 ? RoundHalfUp(2160 * s) : RoundAway(std::max(total, -2160) * s);
  }
  // Motions and their trails stand still during a hit-stop.
  const double motion_ms = battle::ToFreezeAwareMs(now_ms);
  const StandSample motion = SampleStandMotion(index, motion_ms);
  // Focus takes the plain now_ms, so the hold that a hit-stop puts on the motion is not applied to
  // it.
  const float focus = SpeakerFocus::Get().BrightnessFor(index, c.characterKey, now_ms);
  const int sampler = c.textureFilter >= 0 ? c.textureFilter : frame.samplerHint;
  const StandTrailSettings trail = GetStandTrail(index, motion_ms);
  if (current_image && trail.count > 0 && UserConfig::Instance().gameAnim && !IsSceneFastForward() &&
      !GetSkipMode()) {
    const int interval = trail.spacingMs > 0 ? trail.spacingMs : 40;
    // Runs from the oldest sample to the newest, so fresher afterimages lie over older ones and
    // the stand itself, emitted last, lies over them all.
    for (int k = trail.count; k >= 1; --k) {
      const StandSample past = SampleStandMotionAt(index, motion_ms - static_cast<double>(k) * interval);
      // A past pose that nearly matches the present one would only thicken the stand's own edges,
      // so it is left out; a stand at rest shows no trail.
      if (std::fabs(past.x - motion.x) < 0.5f && std::fabs(past.y - motion.y) < 0.5f &&
          std::fabs(past.scale - motion.scale) < 0.002f) {
        continue;
      }
      // Older samples are fainter: with a count of 3 the first factor is 0.25, 0.5 and 0.75 for k
      // = 3, 2 and 1.
      const float alpha = std::min(1.0f, (1.0f - static_cast<float>(k) / (trail.count + 1)) * past.opacity *
                                             opacity * trail.alpha);
      if (alpha <= 0.003f) continue;
      const int gw = RoundHalfUp(v * static_cast<double>(past.scale));
      const int gh = RoundHalfUp(m * static_cast<double>(past.scale));
      // The afterimage scales about the bottom centre, like the stand below, so its feet stay on
      // the same line.
      SystemUiSprite ghost = LayerSprite(frame, texture, x + (v - gw) / 2 + RoundAway(past.x * s),
                                         y + RoundAway(past.y * s) + m - gh, gw, gh, alpha);
      ghost.blendMode = trail.blend == 2 ? 2 : c.blend;
      ghost.samplerMode = sampler;
      ghost.colorScale = std::min(1.0f, focus * trail.fade);
      EmitComposedSprite(frame, ghost);
    }
  }
  // Within these tolerances the rectangle keeps its resting numbers and is not rounded a second
  // time.
  const bool identity = std::fabs(motion.x) <= 0.001f && std::fabs(motion.y) <= 0.001f &&
                        std::fabs(motion.scale - 1.0f) <= 0.0001f && std::fabs(motion.opacity - 1.0f) <= 0.0001f;
  if (!identity) {
    opacity *= motion.opacity;
    if (opacity <= 0.001f) return;
    const int nv = RoundHalfUp(v * static_cast<double>(motion.scale));
    const int nm = RoundHalfUp(m * static_cast<double>(motion.scale));
    // Scaling keeps the bottom centre fixed: with v = 400, m = 1000 and a scale of 1.1, x moves
    // left by 20 and y up by 100 before the motion's own shift is added.
    x += (v - nv) / 2 + RoundAway(motion.x * s);
    y += m - nm + RoundAway(motion.y * s);
    v = nv;
    m = nm;
  }
  // Only the current picture records its rectangle, so an outgoing one drawn in the same frame
  // cannot replace it. The test of s guards the divisions.
  if (current_image && v > 0 && m > 0 && s > 0) {
    // Emotes hang on the stand where it is drawn, in design pixels before
    // the camera (their sprites go through the same camera step).
    emote::CharaRectTable::Instance().SetSlot(
        index, static_cast<float>((x - area.left) / s), static_cast<float>((y - area.top) / s),
        static_cast<float>(v / s), static_cast<float>(m / s), width, height,
        c.specShown.empty() ? c.spec : c.specShown);
  }
  SystemUiSprite sprite = LayerSprite(frame, texture, x, y, v, m, std::min(1.0f, opacity));
  sprite.samplerMode = sampler;
  sprite.blendMode = c.blend;
  sprite.colorScale = focus;
  EmitComposedSprite(frame, sprite);
}

void ComposeEventCg(const CompositionFrame& frame, const EventCgState& cg) {
  if (!cg.shown || cg.texture == 0 || cg.width <= 0 || cg.height <= 0) return;
  const double k = std::min(static_cast<double>(frame.width) / cg.width,
                            static_cast<double>(frame.height) / cg.height) *
                   cg.zoom;
  const int w = RoundHalfUp(cg.width * k), h = RoundHalfUp(cg.height * k);
  // The view position is in picture pixels, hence the factor k: at zoom 2 with a picture the size
  // of a 1920 wide frame, x is -960 - 2 * viewX.
  const int x = (frame.width - w) / 2 - static_cast<int>(k * cg.viewX);
  const int y = GetLetterboxOffsetY(frame.height, h, frame.scaleMode) - static_cast<int>(k * cg.viewY);
  EmitComposedSprite(frame, LayerSprite(frame, cg.texture, x, y, w, h, cg.alpha * cg.globalAlpha));
  for (const EventCgOverlay& o : cg.overlays) {
    if (!o.shown || o.texture == 0 || o.width <= 0 || o.height <= 0) continue;
    // Overlays share the CG's corner and scale, so they follow its zoom and view and are drawn
    // from its top left.
    EmitComposedSprite(frame, LayerSprite(frame, o.texture, x, y, RoundHalfUp(o.width * k),
                                          RoundHalfUp(o.height * k), o.alpha * cg.alpha));
  }
}

void ComposeParticleLayer(const CompositionFrame& frame, int layer) {
  for (int i = 0; i < kParticleSlotCount; ++i) {
    const ParticleSlot& slot = GetParticleSlot(i);
    if (!slot.active || slot.held || slot.layer != layer || slot.textureId <= 0 || slot.textureWidth <= 0 ||
        slot.textureHeight <= 0) {
      continue;
    }
    // The slot's texture is stretched to the 1280x720 design picture whatever its own size; a
    // 1920x1200 frame gives k = 1.5 and 1920x1080.
    const double k = std::min(frame.width / 1280.0, frame.height / 720.0);
    const int w = RoundHalfUp(1280.0 * k), h = RoundHalfUp(720.0 * k);
    SystemUiSprite s = LayerSprite(frame, slot.textureId, (frame.width - w) / 2,
                                   GetLetterboxOffsetY(frame.height, h, frame.scaleMode), w, h, 1.0f);
    // Slot blends 1 and 2 become sprite blend modes 2 and 4; any other value draws with mode 0.
    s.blendMode = slot.blend == 1 ? 2 : slot.blend == 2 ? 4 : 0;
    frame.list->push_back(s);
  }
}

// The smaller of the two ratios keeps the whole picture visible, centred across and placed
// vertically by the scale mode.
void ComposeCommonImage(const CompositionFrame& frame, std::int32_t texture, int width, int height) {
  if (texture <= 0 || width <= 0 || height <= 0) return;
  const double k = std::min(static_cast<double>(frame.width) / width, static_cast<double>(frame.height) / height);
  const int w = RoundHalfUp(width * k), h = RoundHalfUp(height * k);
  SystemUiSprite s = LayerSprite(frame, texture, (frame.width - w) / 2,
                                 GetLetterboxOffsetY(frame.height, h, frame.scaleMode), w, h, 1.0f);
  frame.list->push_back(s);
}

}  // namespace torvex
