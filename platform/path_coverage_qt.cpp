/*
 * Draws paths in white on a transparent image with Qt's painter and reads the alpha channel back
 * as coverage. The incoming steps become a QPainterPath, whose padded bounds set the image's size
 * and the position reported with the values. Text goes the other way: Qt builds the glyph
 * outlines, which are centred by their ink and written out as steps that can be passed to the
 * rasterizer.
 */
#include "platform/path_coverage.h"

#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPen>
#include <algorithm>
#include <cmath>

#include "platform/text_canvas.h"

namespace torvex {
namespace {

QPainterPath ToQtPath(std::span<const PathOp> ops) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (const PathOp& op : ops) {
    switch (op.kind) {
      case PathOpKind::MoveTo: path.moveTo(op.x1, op.y1); break;
      case PathOpKind::LineTo: path.lineTo(op.x1, op.y1); break;
      case PathOpKind::CubicTo: path.cubicTo(op.x1, op.y1, op.x2, op.y2, op.x3, op.y3); break;
      case PathOpKind::Close: path.closeSubpath(); break;
    }
  }
  return path;
}

// Qt stores a curve as three elements in a row: the first control point, the second and the end.
// They become one CubicTo, and the index skips the two already used. No Close step is written,
// since Qt keeps a closed contour as a line back to its start.
void AppendQtPath(const QPainterPath& path, std::vector<PathOp>* out) {
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    PathOp op;
    if (e.type == QPainterPath::MoveToElement) {
      op.kind = PathOpKind::MoveTo;
    } else if (e.type == QPainterPath::LineToElement) {
      op.kind = PathOpKind::LineTo;
    } else if (e.type == QPainterPath::CurveToElement && i + 2 < path.elementCount()) {
      const QPainterPath::Element c2 = path.elementAt(i + 1);
      const QPainterPath::Element end = path.elementAt(i + 2);
      op = {PathOpKind::CubicTo, float(e.x), float(e.y), float(c2.x), float(c2.y), float(end.x), float(end.y)};
      out->push_back(op);
      i += 2;
      continue;
    } else {
      continue;
    }
    op.x1 = float(e.x);
    op.y1 = float(e.y);
    out->push_back(op);
  }
}

}  // namespace

bool RasterizePathCoverage(std::span<const PathOp> ops, bool fill, float strokeWidth, PathCoverage* out) {
  *out = PathCoverage{};
  // Written as !(strokeWidth > 0) so that NaN also counts as no stroke.
  if (ops.empty() || (!fill && !(strokeWidth > 0))) return false;
  const QPainterPath path = ToQtPath(ops);
  // Half the stroke lies outside the path, and 2 pixels more leave room for antialiasing: a width
  // of 4 pads by 4.
  const double pad = strokeWidth > 0 ? strokeWidth / 2.0 + 2.0 : 2.0;
  const QRectF box = path.boundingRect().adjusted(-pad, -pad, pad, pad);
  if (!std::isfinite(box.left()) || !std::isfinite(box.right()) || box.width() > 8192 || box.height() > 8192) {
    return false;
  }
  // Rounds outwards to whole pixels: a box from 2.3 to 7.1 gives x0 = 2 and w = 8 - 2 = 6.
  const int x0 = static_cast<int>(std::floor(box.left()));
  const int y0 = static_cast<int>(std::floor(box.top()));
  const int w = static_cast<int>(std::ceil(box.right())) - x0;
  const int h = static_cast<int>(std::ceil(box.bottom())) - y0;
  if (w <= 0 || h <= 0) return false;
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return false;
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(-x0, -y0);
    if (fill) painter.fillPath(path, Qt::white);
    if (strokeWidth > 0) {
      QPen pen(Qt::white, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      painter.strokePath(path, pen);
    }
  }
  out->values.resize(static_cast<std::size_t>(w) * h);
  bool any = false;
  for (int row = 0; row < h; ++row) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
    for (int col = 0; col < w; ++col) {
      const int a = qAlpha(line[col]);
      any = any || a > 0;
      out->values[static_cast<std::size_t>(row) * w + col] = static_cast<float>(a) / 255.0f;
    }
  }
  // The box is padded, so it can have a size though nothing was drawn; the result is then emptied
  // again.
  if (!any) {
    *out = PathCoverage{};
    return false;
  }
  out->x = x0;
  out->y = y0;
  out->width = w;
  out->height = h;
  return true;
}

bool TextOutlinePath(std::u16string_view text, float pixelSize, float cx, float cy, std::vector<PathOp>* out) {
  out->clear();
  if (text.empty() || !(pixelSize > 0) || QGuiApplication::instance() == nullptr) return false;
  QFont font(QString::fromStdString(MapFontFamily("MS UI Gothic")));
  // Rounded to whole pixels but kept at 1 or more, as Qt refuses a size of 0: 0.3 becomes 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  font.setWeight(QFont::Bold);
  font.setHintingPreference(QFont::PreferNoHinting);
  QPainterPath path;
  path.addText(0, 0, font, QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
  const QRectF ink = path.boundingRect();
  if (path.isEmpty() || ink.isEmpty()) return false;
  // Moves the centre of the ink, not the baseline origin, to the target: ink centred on (30, -8)
  // and a target of (100, 50) shift by (70, 58).
  path.translate(cx - ink.center().x(), cy - ink.center().y());
  AppendQtPath(path, out);
  return !out->empty();
}

}  // namespace torvex
