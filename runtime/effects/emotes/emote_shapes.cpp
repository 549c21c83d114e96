/*
 * Draws the built-in emote shapes by name and turns one into a BGRA picture. RasterizePresetShape
 * resolves the name to its preset row, prepares a raster with colours and outline, runs the
 * shape's draw function once per pass and converts the canvas. The draw functions are stateless
 * and work in the 100 x 100 design box; they know nothing of the current pass, which the raster's
 * primitives handle. Some change the raster's transform or secondary colour on the way, and later
 * drawing on the same raster sees such changes.
 */
#include "runtime/effects/emotes/emote_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "runtime/effects/emotes/emote_presets.h"

namespace torvex::emote {

namespace {

// Starting value for role 1; "idea" and "flower" replace it with their own before drawing in that
// role.
constexpr std::uint32_t kShapeSecondaryColor = 0xFF8A8A96u;
// In design units: a picture 200 pixels wide gets an outline of 6.4 pixels.
constexpr float kShapeOutlineWidth = 3.2f;

// Angles are in degrees and y grows downwards, so 270 points up.
float Cos(float degrees) { return std::cos(degrees * std::numbers::pi_v<float> / 180.0f); }
float Sin(float degrees) { return std::sin(degrees * std::numbers::pi_v<float> / 180.0f); }

// Moves the design point (50, 50) to (cx, cy) and scales around it. With (32, 52, 0.82), the point
// (40, 16) lands at (23.8, 24.12).
void SetTransform(EmoteShapeRaster* r, float cx, float cy, float s) {
  r->centreX = cx;
  r->centreY = cy;
  r->scale = s;
}

void ResetTransform(EmoteShapeRaster* r) { SetTransform(r, 50, 50, 1); }

// Drawn under the current transform, so callers place and size the drop with SetTransform first.
void SweatDrop(EmoteShapeRaster* r) {
  r->Drop(50, 62, 17, 0);
  r->Disc(44, 64, 4.5f, 0, 2);
}

// Puffs of cloud shared by "steam" and "angry_puff".
void Puffs(EmoteShapeRaster* r) {
  r->Disc(34, 62, 12);
  r->Disc(48, 54, 14);
  r->Disc(63, 61, 11);
  r->Disc(48, 66, 10);
}

using ShapeDraw = void (*)(EmoteShapeRaster*);

struct ShapeEntry {
  std::string_view name;
  ShapeDraw draw;
};

// Looked up by name, so the order is free, but a name must equal the canonical preset name
// exactly.
const ShapeEntry kShapes[] = {
    {"surprise", [](EmoteShapeRaster* r) { r->Exclaim(); }},
    {"question", [](EmoteShapeRaster* r) { r->QuestionMark(); }},
    {"surprise_q",
     [](EmoteShapeRaster* r) {
       SetTransform(r, 32, 52, 0.82f);
       r->Exclaim();
       SetTransform(r, 66, 52, 0.82f);
       r->QuestionMark();
       // Leaves the default transform behind for callers that use DrawPresetShape directly and go
       // on drawing.
       ResetTransform(r);
     }},
    {"anger",
     [](EmoteShapeRaster* r) {
       for (const float b : {225.0f, 315.0f, 45.0f, 135.0f}) {
         // The arc's centre lies 40 units out on a diagonal and its middle angle is b + 180, so it
         // bulges towards the box centre and passes 14 units from it. The taper thins both ends.
         r->StrokeArc(50 + 40 * Cos(b), 50 + 40 * Sin(b), 26, b + 152, b + 208, 11, 0.7f);
       }
     }},
    {"sweat", [](EmoteShapeRaster* r) { SweatDrop(r); }},
    {"sweat_many",
     [](EmoteShapeRaster* r) {
       SetTransform(r, 30, 46, 0.62f);
       SweatDrop(r);
       SetTransform(r, 66, 38, 0.78f);
       SweatDrop(r);
       SetTransform(r, 52, 74, 0.5f);
       SweatDrop(r);
       ResetTransform(r);
     }},
    {"panic",
     [](EmoteShapeRaster* r) {
       r->Segment(20, 26, 32, 38, 5);
       r->Segment(12, 48, 30, 50, 5);
       r->Segment(20, 72, 32, 62, 5);
       r->Segment(80, 26, 68, 38, 5);
       r->Segment(88, 48, 70, 50, 5);
       r->Segment(80, 72, 68, 62, 5);
       // Shrinks the drop to fit between the lines: its radius of 17 becomes 7.14.
       SetTransform(r, 50, 40, 0.42f);
       r->Drop(50, 62, 17);
       ResetTransform(r);
     }},
    {"heart",
     [](EmoteShapeRaster* r) {
       r->Heart(50, 54, 25);
       r->Disc(38, 40, 5, 0, 2);
     }},
    {"note",
     [](EmoteShapeRaster* r) {
       r->Disc(34, 74, 9.5f);
       r->Disc(66, 64, 9.5f);
       r->Segment(42, 72, 42, 24, 5);
       r->Segment(74, 62, 74, 14, 5);
       r->Segment(42, 25, 74, 15, 9);
       r->Disc(31, 71, 2.8f, 0, 2);
       r->Disc(63, 61, 2.8f, 0, 2);
     }},
    {"idea",
     [](EmoteShapeRaster* r) {
       for (int k = 0; k <= 6; ++k) {
         // Seven rays from 200 to about 340 degrees, the middle one (k = 3) at 269.9, practically
         // straight up.
         const float a = 200 + 23.3f * k;
         r->Segment(50 + 29 * Cos(a), 44 + 29 * Sin(a), 50 + 41 * Cos(a), 44 + 41 * Sin(a), 4.5f);
       }
       r->Disc(50, 44, 19);
       r->Triangle(41, 56, 59, 56, 55, 66);
       r->Triangle(41, 56, 55, 66, 45, 66);
       // Stays set on the raster after this shape. The outline pass does not read it, so it takes
       // effect in the fill pass.
       r->secondaryColor = 0xFF9A9AA8u;
       r->Segment(43, 70, 57, 70, 5.5f, 1);
       r->Segment(44, 78, 56, 78, 5, 1);
       r->Disc(43, 37, 5, 0, 2);
     }},
    {"sparkle",
     [](EmoteShapeRaster* r) {
       r->Star(42, 50, 28);
       r->Star(72, 24, 15);
       r->Star(74, 72, 11);
     }},
    {"gloom",
     [](EmoteShapeRaster* r) {
       constexpr float kX[] = {14, 22, 30, 38, 46, 54, 62, 70, 78};
       // Must have as many entries as kX, because the loop bound comes from kX alone.
       constexpr float kLength[] = {34, 52, 44, 66, 58, 70, 48, 60, 38};
       for (std::size_t i = 0; i < std::size(kX); ++i) {
         r->Segment(kX[i] + 4, 6, kX[i] + 4, 6 + kLength[i], 3.2f, 3);
       }
     }},
    {"moya",
     [](EmoteShapeRaster* r) {
       r->Disc(34, 50, 14, 3.6f);
       r->Disc(50, 38, 15, 3.6f);
       r->Disc(66, 50, 14, 3.6f);
       r->Disc(50, 62, 13, 3.6f);
       r->Disc(42, 44, 10, 3.6f);
       r->Disc(58, 56, 10, 3.6f);
     }},
    {"dizzy",
     [](EmoteShapeRaster* r) {
       // A spiral of half circles, upper halves around x = 50 and lower ones around 46.5. The
       // centre shift equals the radius step of 3.5, so the ends meet: radius 4 ends at x = 54,
       // where radius 7.5 around 46.5 begins. The last half circle drawn has radius 28.5.
       float radius = 4;
       bool first = true;
       while (true) {
         if (first) {
           r->StrokeArc(50, 50, radius, 180, 360, 3.6f, 0);
         } else {
           r->StrokeArc(46.5f, 50, radius, 0, 180, 3.6f, 0);
         }
         first = !first;
         radius += 3.5f;
         if (radius > 31) break;
       }
     }},
    {"dots",
     [](EmoteShapeRaster* r) {
       r->Disc(24, 56, 6.8f);
       r->Disc(50, 56, 6.8f);
       r->Disc(76, 56, 6.8f);
     }},
    {"zzz",
     [](EmoteShapeRaster* r) {
       r->Text("Z", 30, 72, 26, 4.6f, 0);
       r->Text("Z", 54, 48, 20, 4, 0);
       r->Text("Z", 74, 26, 14, 3.4f, 0);
     }},
    {"blush",
     [](EmoteShapeRaster* r) {
       for (const float base : {10.0f, 70.0f}) {
         for (int k = 0; k <= 2; ++k) {
           const float x = base + 7.5f * k;
           // Role 3 keeps these thin strokes free of an outline.
           r->Segment(x, 60, x + 6, 44, 3.4f, 3);
         }
       }
     }},
    {"tear",
     [](EmoteShapeRaster* r) {
       r->Segment(50, 12, 50, 44, 5);
       // The scaled drop has its tip near y = 26.8, so the line above, which runs down to 44,
       // reaches into it.
       SetTransform(r, 50, 50, 0.72f);
       SweatDrop(r);
       ResetTransform(r);
     }},
    {"steam",
     [](EmoteShapeRaster* r) {
       Puffs(r);
       r->Disc(60, 28, 9);
       r->Disc(69, 24, 7.5f);
       r->Disc(54, 32, 7);
     }},
    {"shock",
     [](EmoteShapeRaster* r) {
       r->Bolt(28, 6, 24, 90, 6, 6, 3, 3.6f);
       r->Bolt(50, 4, 52, 92, 6, 6, 7, 3.6f);
       r->Bolt(72, 6, 76, 88, 6, 6, 11, 3.6f);
     }},
    {"notice",
     [](EmoteShapeRaster* r) {
       for (const float a : {228.0f, 270.0f, 312.0f}) {
         // Rays fanning upwards from (50, 78), starting 20 units away from that point and ending
         // at 50.
         r->Segment(50 + 20 * Cos(a), 78 + 20 * Sin(a), 50 + 50 * Cos(a), 78 + 50 * Sin(a), 6.5f);
       }
     }},
    {"sigh",
     [](EmoteShapeRaster* r) {
       r->Disc(36, 56, 10);
       r->Disc(50, 50, 12);
       r->Disc(64, 55, 9);
       r->Disc(76, 48, 5);
     }},
    {"flower",
     [](EmoteShapeRaster* r) {
       for (int k = 0; k <= 4; ++k) {
         // Subtracting 90 puts the first petal straight up.
         const float a = 72.0f * k - 90;
         r->Disc(50 + 17 * Cos(a), 50 + 17 * Sin(a), 12);
       }
       r->secondaryColor = 0xFFFFE070u;
       // Drawn after the petals to cover their inner ends, which reach to 5 units from the centre.
       r->Disc(50, 50, 9, 0, 1);
     }},
    {"angry_puff", [](EmoteShapeRaster* r) { Puffs(r); }},
};
// Compares the counts only, so adding a preset also needs an entry here; the spelling of the names
// is not checked.
static_assert(std::size(kShapes) == kEmotePresetCount);

}  // namespace

// Draws a single pass with whatever pass, colours and transform the raster holds. An unknown name
// draws nothing.
void DrawPresetShape(std::string_view canonical, EmoteShapeRaster* raster) {
  for (const ShapeEntry& shape : kShapes) {
    if (shape.name == canonical) {
      shape.draw(raster);
      return;
    }
  }
}

// Accepts aliases as well as preset names. `pixels` must not be null; it is cleared first, so an
// unknown name returns false with an empty buffer.
bool RasterizePresetShape(std::string_view name, std::uint32_t color, std::uint32_t edgeColor, bool noEdge,
                          int size, std::vector<std::uint8_t>* pixels) {
  pixels->clear();
  const EmotePresetRow* row = FindPresetRow(NormalizePresetName(name));
  if (row == nullptr) return false;
  // Out-of-range sizes are clamped, not refused, so the picture's side can differ from `size`.
  const int side = std::clamp(size, kMinShapeSide, kMaxShapeSide);
  EmoteShapeRaster raster;
  raster.Reset(side);
  // 0 stands for "use the preset's colour", here and for the edge.
  raster.mainColor = color != 0 ? color : row->color;
  // No outline when the caller turns it off, or when neither the caller nor the preset names an
  // edge colour.
  raster.noEdge = noEdge || (edgeColor == 0 && row->edge == 0);
  raster.edgeColor = edgeColor != 0 ? edgeColor : row->edge;
  raster.secondaryColor = kShapeSecondaryColor;
  raster.outlineWidth = kShapeOutlineWidth;
  // The whole shape is outlined before any of it is filled, so overlapping parts, such as the
  // puffs of a cloud, merge into one silhouette with no edge lines between them.
  for (const int pass : {0, 1}) {
    raster.pass = pass;
    ResetTransform(&raster);
    DrawPresetShape(row->name, &raster);
  }
  raster.ToBgra32(pixels);
  return true;
}

}  // namespace torvex::emote
