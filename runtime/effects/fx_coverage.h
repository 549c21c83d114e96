// Coverage masks of the FX shape set: discs and rings, capsules, lightning
// bolts, triangles, hearts and glyph runs, in canvas pixels. Each builder
// fills a mask (0..1 in steps of 1/255, row by row) and its placement, and
// answers false when nothing is covered. Edge softness is a fraction of the
// shape's own measure (stated per builder), so that callers can ask for an
// edge of about one pixel at any size. No state.
#pragma once

#include <string_view>
#include <vector>

namespace torvex {

struct FxCoverageRect {
  float x = 0, y = 0;  ///< canvas pixel of the first value
  int width = 0, height = 0;
};

/// A filled disc (ring 0: edge = softness x radius / 2) or a ring of that
/// width around the radius (edge = softness x ring).
bool FxCircleCoverage(float cx, float cy, float radius, float ring, float softness, std::vector<float>* mask,
                      FxCoverageRect* rect);
/// A segment with rounded ends; edge = softness x width.
bool FxLineCoverage(float x0, float y0, float x1, float y1, float width, float softness, std::vector<float>* mask,
                    FxCoverageRect* rect);
/// A zigzag of `segments` pieces (2..128) whose inner points move sideways by
/// a seeded pseudo-random fraction of amplitude x sin(pi t); false when the
/// two ends coincide. Edge = softness x width.
bool FxBoltCoverage(float x0, float y0, float x1, float y1, float amplitude, int segments, unsigned seed,
                    float width, float softness, std::vector<float>* mask, FxCoverageRect* rect);
/// A filled triangle (stroke 0: edge = 2 x softness pixels) or its outline of
/// that stroke width (edge = softness x stroke).
bool FxTriangleCoverage(float x1, float y1, float x2, float y2, float x3, float y3, float stroke, float softness,
                        std::vector<float>* mask, FxCoverageRect* rect);
/// A heart centred on (cx, cy), `size` from the centre to either side; ring
/// 0 fills it, else its outline of that width. Edges are the path
/// rasteriser's own (about one pixel); softness is accepted for the callers.
bool FxHeartCoverage(float cx, float cy, float size, float ring, float softness, std::vector<float>* mask,
                     FxCoverageRect* rect);
/// A bold glyph run (at most 256 bytes of UTF-8) with its ink box centred on
/// (x, y), filled and widened by a round stroke of `stroke` pixels. `extra`
/// is kept for callers that pass one; it changes nothing yet.
bool FxTextCoverage(std::string_view text, float x, float y, float glyphSize, float stroke, float softness,
                    float extra, std::vector<float>* mask, FxCoverageRect* rect);

}  // namespace torvex
