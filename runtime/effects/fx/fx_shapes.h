// The geometric FX shapes. Every builder takes client pixels (degrees
// for angles), answers true when a shape was produced and then leaves the
// quantised coverage in `buffer` and its absolute placement in `rect`;
// shapes are cached by their exact parameters (fx_shape_core.h).
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/effects/fx/fx_shape_core.h"

namespace torvex {

using FxCoverage = std::vector<float>;

bool BuildLineShape(float x1, float y1, float x2, float y2, float thickness, float softness, FxCoverage* buffer,
                    FxShapeRect* rect);
/// One mask of strokes along `paths` (each x, y pairs; closed back to its
/// first point when `closed`) with round ends and joins: every point within
/// thickness / 2 of a path is inside, so chained or widened strokes show no
/// seams. False without any point.
using FxStrokePaths = std::vector<std::vector<float>>;
bool BuildRoundStrokeShape(const FxStrokePaths& paths, bool closed, float thickness, float softness,
                           FxCoverage* buffer, FxShapeRect* rect);
/// A disc when thickness is 0 or less, else a ring of that width.
bool BuildCircleShape(float cx, float cy, float radius, float thickness, float softness, FxCoverage* buffer,
                      FxShapeRect* rect);
/// Always filled; its soft ramp lies wholly inside the edge.
bool BuildRectShape(float x, float y, float width, float height, float softness, FxCoverage* buffer,
                    FxShapeRect* rect);
/// A stroke whose width thins towards both ends by `taper` (0..1).
/// Segments of an arc: about one per 6 pixels of its length, 8..512.
int FxArcSegmentCount(float radius, float start_deg, float end_deg);
bool BuildArcShape(float cx, float cy, float radius, float start_deg, float end_deg, float thickness, float softness,
                   float taper, FxCoverage* buffer, FxShapeRect* rect);
/// At most 512 rays between the two radii, the first along +x.
bool BuildRadialShape(float cx, float cy, float inner, float outer, std::int32_t count, float thickness,
                      float softness, FxCoverage* buffer, FxShapeRect* rect);
/// The same seed always gives the same bolt.
/// The segments + 1 corner points (x, y pairs) of that bolt; false when the
/// two ends coincide.
bool FxBoltPoints(float x1, float y1, float x2, float y2, float amplitude, std::int32_t segments, std::int32_t seed,
                  std::vector<float>* points);
bool BuildBoltShape(float x1, float y1, float x2, float y2, float amplitude, std::int32_t segments, std::int32_t seed,
                    float thickness, float softness, FxCoverage* buffer, FxShapeRect* rect);
bool BuildZigzagShape(float cx, float cy, float radius, float amplitude, std::int32_t teeth, float rotation_deg,
                      float thickness, float softness, FxCoverage* buffer, FxShapeRect* rect);
/// Edges join vertex i to vertex i + skip: skip 2 of 5 sides is a star.
/// Thickness 0 or less fills it (nonzero winding).
bool BuildPolygonShape(float cx, float cy, float radius, std::int32_t sides, std::int32_t skip, float rotation_deg,
                       float thickness, float softness, FxCoverage* buffer, FxShapeRect* rect);
/// Thickness above 0 strokes the edges, 0 fills, below 0 fills with a bright
/// rim of that width.
bool BuildTriShape(float x1, float y1, float x2, float y2, float x3, float y3, float thickness, float softness,
                   FxCoverage* buffer, FxShapeRect* rect);
bool BuildHeartShape(float cx, float cy, float size, float thickness, float softness, FxCoverage* buffer,
                     FxShapeRect* rect);

}  // namespace torvex
