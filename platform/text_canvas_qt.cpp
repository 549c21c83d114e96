// TextCanvas over QImage (ARGB32) and QPainter; the font alias table.
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/side_by_side.h"
#include "platform/text_canvas.h"

namespace torvex {
namespace {

// False before any application object exists (qobject_cast of null gives null) and also for a
// plain QCoreApplication, which has no font or GUI support.
bool HaveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// The length is passed on because a view need not end in a null unit; without it fromUtf16 would
// read on to the next zero.
QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// QColor takes red, green, blue, alpha, so the top byte moves to the end: 0x80FF0000 becomes (255,
// 0, 0, 128).
QColor ToColor(std::uint32_t argb) {
  return QColor(static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24));
}

// Measuring and drawing both use the font made here, so their widths agree. The size is raised to
// at least 1 because Qt refuses pixel sizes of 0 or less. Kerning is off, so a character's advance
// does not depend on its neighbour.
QFont MakeQFont(const TextFontSpec& spec) {
  QFont font(QString::fromStdString(MapFontFamily(spec.family)));
  font.setPixelSize(std::max(1, spec.pixelHeight));
  font.setWeight(spec.weight >= 700 ? QFont::Bold : QFont::Normal);
  font.setItalic(spec.italic);
  font.setKerning(false);
  font.setStyleStrategy(spec.quality == 3 ? QFont::NoAntialias : QFont::PreferAntialias);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

class QtTextCanvas final : public TextCanvas {
 public:
  QtTextCanvas(int width, int height) : m_image(width, height, QImage::Format_ARGB32) {
    // Transparent is all zero bytes; a screen-sized canvas's pages are
    // fresh, so the first clear goes by bands side by side.
    if (m_image.isNull()) return;
    // Taken once, before the bands start: the non-const bits() may detach the image, so the lambda
    // works only with the raw pointer.
    std::uint8_t* bits = m_image.bits();
    const std::size_t stride = static_cast<std::size_t>(m_image.bytesPerLine());
    // Each call clears the rows from first up to, but not including, end.
    WriteFreshRows(height, static_cast<std::size_t>(m_image.sizeInBytes()), [&](int first, int end) {
      std::memset(bits + stride * static_cast<std::size_t>(first), 0, stride * static_cast<std::size_t>(end - first));
    });
  }
  ~QtTextCanvas() override { End(); }
  bool Ok() const { return !m_image.isNull(); }

  int Width() const override { return m_image.width(); }
  int Height() const override { return m_image.height(); }
  // The values are kept in members because the painter comes and goes: a live one is updated at
  // once, a later one gets them in Begin.
  void SetTransform(double scale, double offsetX, double offsetY) override {
    m_scale = scale;
    m_dx = offsetX;
    m_dy = offsetY;
    if (m_painter) ApplyTransform();
  }
  double TransformScale() const override { return m_scale; }
  void SetFont(const TextFontSpec& font) override {
    // The second test matters on the first call: m_spec starts as the default spec, so an equal
    // request would otherwise look done while no QFont had been made.
    if (font == m_spec && m_qfont) return;
    m_spec = font;
    m_qfont = MakeQFont(font);
    m_metrics.reset();
    if (m_painter) m_painter->setFont(*m_qfont);
  }
  const TextFontSpec& Font() const override { return m_spec; }
  // Cached until SetFont changes the font. With ascent 18, descent 5 and pixelHeight 20, height is
  // 23 and internalLeading 3.
  TextFontMetrics Metrics() override {
    if (m_metrics) return *m_metrics;
    EnsureFont();
    const QFontMetrics fm(*m_qfont);
    TextFontMetrics m;
    m.ascent = fm.ascent();
    m.descent = fm.descent();
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0, m.height - std::max(1, m_spec.pixelHeight));
    m.externalLeading = std::max(0, fm.leading());
    m_metrics = m;
    return m;
  }
  // Rounds once, after measuring the whole text, so the widths of separately measured pieces may
  // not add up to it. The world transform plays no part.
  int MeasureText(std::u16string_view text) override {
    if (text.empty()) return 0;
    EnsureFont();
    const QFontMetricsF fm(*m_qfont);
    return static_cast<int>(std::lround(fm.horizontalAdvance(ToQString(text))));
  }
  void DrawText(double x, double y, std::u16string_view text, std::uint32_t argb, const int* advances) override {
    if (text.empty()) return;
    QPainter* p = Begin();
    if (!p) return;
    // QPainter places text by its baseline, while callers give the cell's top, hence the ascent
    // added to y.
    const double ascent = Metrics().ascent;
    p->setPen(ToColor(argb));
    if (!advances) {
      p->drawText(QPointF(x, y + ascent), ToQString(text));
      return;
    }
    double pen = x;
    // A surrogate pair is drawn as one character, since its halves have no glyphs, but both of its
    // advances move the pen. A pair followed by "A" with advances {20, 0, 10} at x = 5 puts the
    // pair at 5 and "A" at 25.
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::size_t n = 1;
      const char16_t c = text[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) n = 2;
      p->drawText(QPointF(pen, y + ascent), ToQString(text.substr(i, n)));
      for (std::size_t k = 0; k < n; ++k) pen += advances[i + k];
      i += n - 1;
    }
  }
  void DrawTextTurned(double originX, double originY, double x, double y, std::u16string_view text,
                      std::uint32_t argb) override {
    if (text.empty()) return;
    QPainter* p = Begin();
    if (!p) return;
    const double ascent = Metrics().ascent;
    // Qt multiplies row vectors, so the left matrix applies first: the turn, then scale and
    // offset. With origin (100, 50), local (10, 4) turns to (96, 60) and only then is scaled and
    // shifted.
    p->setTransform(QTransform(0, 1, -1, 0, originX, originY) * QTransform(m_scale, 0, 0, m_scale, m_dx, m_dy));
    p->setPen(ToColor(argb));
    p->drawText(QPointF(x, y + ascent), ToQString(text));
    // The painter outlives this call, so the turn must be undone or later drawing would be rotated
    // too.
    ApplyTransform();
  }
  void FillRect(int x, int y, int width, int height, std::uint32_t argb) override {
    QPainter* p = Begin();
    if (!p) return;
    // Source mode writes the colour with its alpha instead of blending, so a fill with alpha 0
    // erases. The other draw methods count on SourceOver being set again afterwards.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(x, y, width, height), ToColor(argb));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  void DrawRoundedRect(double x, double y, double width, double height, double radius, std::uint32_t fillArgb,
                       std::uint32_t penArgb, double penWidth) override {
    QPainter* p = Begin();
    if (!p) return;
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, width, height), radius, radius);
    p->fillPath(path, ToColor(fillArgb));
    // The pen is centred on the path, so half of penWidth falls outside the given rectangle and
    // half covers the fill.
    if (penWidth > 0) p->strokePath(path, QPen(ToColor(penArgb), penWidth));
  }
  void StrokeRect(int x, int y, int width, int height, std::uint32_t argb) override {
    QPainter* p = Begin();
    if (!p) return;
    // Save and restore keep the switched-off antialiasing from leaking into later draws through
    // the shared painter.
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(QPen(ToColor(argb), 1));
    p->setBrush(Qt::NoBrush);
    // A 1-pixel pen makes drawRect cover one column and one row more than the size: at scale 1, 10
    // x 5 at (0, 0) touches columns 0 to 10 and rows 0 to 5.
    p->drawRect(QRect(x, y, width, height));
    p->restore();
  }
  void DrawLine(double x1, double y1, double x2, double y2, std::uint32_t argb, double penWidth) override {
    QPainter* p = Begin();
    if (!p) return;
    // Round caps reach half of penWidth beyond both end points.
    p->setPen(QPen(ToColor(argb), penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->drawLine(QPointF(x1, y1), QPointF(x2, y2));
  }
  void DrawImage(const std::uint8_t* bgra, int width, int height, int stride, double srcX, double srcY, double srcW,
                 double srcH, double dstX, double dstY, double dstW, double dstH, double opacity) override {
    if (!bgra || width <= 0 || height <= 0 || stride < width * 4) return;
    QPainter* p = Begin();
    if (!p) return;
    // Wraps the caller's memory without copying it, so the picture has to stay alive only for this
    // call. The stride test above keeps a row from being shorter than its pixels.
    const QImage source(bgra, width, height, stride, QImage::Format_ARGB32);
    p->setOpacity(std::clamp(opacity, 0.0, 1.0));
    p->drawImage(QRectF(dstX, dstY, dstW, dstH), source, QRectF(srcX, srcY, srcW, srcH));
    // Opacity is painter state and would otherwise fade whatever is drawn next.
    p->setOpacity(1.0);
  }
  void Clear() override {
    // The painter is closed before the pixels are changed directly. Font, transform and clip live
    // in members, so they survive, and the fill covers the whole bitmap whatever the clip.
    End();
    m_image.fill(Qt::transparent);
  }
  bool CopyFrom(const TextCanvas& other) override {
    if (other.Width() != Width() || other.Height() != Height()) return false;
    End();
    // Pixels() also finishes any drawing still open on the other canvas. Only pixels are copied;
    // this canvas keeps its own font, transform and clip.
    const std::uint8_t* src = other.Pixels();
    for (int row = 0; row < Height(); ++row) {
      std::memcpy(m_image.scanLine(row), src + static_cast<std::size_t>(row) * other.Stride(),
                  static_cast<std::size_t>(Width()) * 4);
    }
    return true;
  }
  const std::uint8_t* Pixels() const override {
    // Ends the painter even though the method is const, so that all drawing has reached the image
    // before it is read. The next draw opens a new painter.
    const_cast<QtTextCanvas*>(this)->End();
    return m_image.constBits();
  }
  std::uint8_t* MutablePixels() override {
    End();
    return m_image.bits();
  }
  // Four bytes per pixel already meet QImage's 32-bit row alignment, so rows carry no padding and
  // this equals 4 x width.
  int Stride() const override { return static_cast<int>(m_image.bytesPerLine()); }

 private:
  // Lets measuring and drawing work before any SetFont call, with the default spec.
  void EnsureFont() {
    if (!m_qfont) m_qfont = MakeQFont(m_spec);
  }
  // Private here but public in TextCanvas, so callers reach it through the base pointer. An empty
  // QRect stands for "no limit", which ApplyClip tests with isNull.
  void SetClipRect(int x, int y, int width, int height) override {
    m_clip = width > 0 && height > 0 ? QRect(x, y, width, height) : QRect();
    if (m_painter) ApplyClip();
  }
  void ApplyTransform() { m_painter->setTransform(QTransform(m_scale, 0, 0, m_scale, m_dx, m_dy)); }
  void ApplyClip() {
    if (m_clip.isNull()) {
      m_painter->setClipping(false);
    } else {
      m_painter->setClipRect(m_clip);
    }
  }
  // Opens the painter on first use and keeps it across draws until End. A new QPainter starts with
  // default state, so font, transform and clip are set again from the members. Null when Qt cannot
  // paint on the image; callers then draw nothing.
  QPainter* Begin() {
    if (m_painter) return m_painter.get();
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(&m_image)) {
      m_painter.reset();
      return nullptr;
    }
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setRenderHint(QPainter::TextAntialiasing, m_spec.quality != 3);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    EnsureFont();
    m_painter->setFont(*m_qfont);
    ApplyTransform();
    // Must follow ApplyTransform: setClipRect reads its rectangle through the transform in force
    // at that moment.
    ApplyClip();
    return m_painter.get();
  }
  // Harmless to call twice. Run before direct access to the pixels and before the image is
  // destroyed.
  void End() {
    if (m_painter) {
      m_painter->end();
      m_painter.reset();
    }
  }

  QImage m_image;
  // Non-null only between Begin and End. Declared after m_image, so it is destroyed first.
  std::unique_ptr<QPainter> m_painter;
  TextFontSpec m_spec;
  std::optional<QFont> m_qfont;
  // Belongs to m_qfont; SetFont empties it whenever the font changes.
  std::optional<TextFontMetrics> m_metrics;
  double m_scale = 1.0, m_dx = 0.0, m_dy = 0.0;
  QRect m_clip;
};

struct FontAlias {
  const char* windowsName;
  bool monospaced;  ///< MS Gothic style: fixed-pitch gothic
};

// Windows families and what stands for them here: the fixed-pitch gothic
// faces map to IPAGothic, the proportional UI faces to Noto Sans CJK JP when
// installed, else IPAPGothic, else IPAGothic.
constexpr std::array<FontAlias, 13> kFontAliases{{
    {"MS Gothic", true},
    {"ＭＳ ゴシック", true},
    {"MS UI Gothic", false},
    {"MS PGothic", false},
    {"ＭＳ Ｐゴシック", false},
    {"Meiryo", false},
    {"メイリオ", false},
    {"Meiryo UI", false},
    {"Yu Gothic UI", false},
    {"Yu Gothic", false},
    {"游ゴシック", false},
    {"Segoe UI", false},
    {"Tahoma", false},
}};

// Looked up in the family list itself: QFontDatabase::hasFamily first
// resolves the name as a font-configuration alias, which asks the system's
// font configuration anew each time (0.1-0.3 ms, for every font made). The
// stand-ins asked for here are real family names; the list names a family
// "Family [Foundry]" when two foundries have one of that name. Fonts the
// game adds are in the list as soon as they are added.
bool HasFamily(const char* name) {
  // QFontDatabase needs a GUI application, so without one no family counts as installed.
  if (!HaveGui()) return false;
  const QString family = QString::fromUtf8(name);
  // The " [" keeps the prefix test from matching longer names: "IPAPGothic [X]" fits, "IPAPGothic
  // Bold" does not.
  const QString of_a_foundry = family + QStringLiteral(" [");
  const QStringList families = QFontDatabase::families();
  return std::any_of(families.begin(), families.end(), [&](const QString& listed) {
    return listed.compare(family, Qt::CaseInsensitive) == 0 || listed.startsWith(of_a_foundry, Qt::CaseInsensitive);
  });
}

// The widest picture of one line of text.
constexpr int kTextPictureMaxSide = 4096;

// The head of a one-line text that a picture `max_width` wide can show in
// `font`: measured a piece at a time until it reaches past the right edge,
// with one piece more for what the pieces' joins change. Laying out only
// this keeps a long text from building a glyph path of gigabytes that the
// picture would cut anyway. No character advances less than 1/16 of the
// size, which bounds the measuring too. A surrogate pair is not split.
QString ShowableTextHead(std::u16string_view text, const QFont& font, int size, double max_width) {
  constexpr std::size_t kPiece = 64;
  const auto is_lead = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
  // Clamps to the text's end, or steps back one unit when the cut would leave a lead surrogate
  // without its partner.
  const auto cut = [&](std::size_t end) {
    if (end >= text.size()) return text.size();
    return is_lead(text[end - 1]) ? end - 1 : end;
  };
  // The upper bound in UTF-16 units: for a width of 4096 and size 20, 65536 / 20 + 1 = 3277.
  const std::size_t most = cut(static_cast<std::size_t>(max_width) * 16 / static_cast<std::size_t>(std::max(size, 1)) + 1);
  const QFontMetricsF fm(font);
  double advance = 0;
  std::size_t end = 0;
  while (end < most && advance <= max_width) {
    // cut gives back at most one of the 64 units, so each round moves forward and the loop ends.
    const std::size_t next = std::min(most, cut(end + kPiece));
    advance += fm.horizontalAdvance(ToQString(text.substr(end, next - end)));
    end = next;
  }
  return ToQString(text.substr(0, std::min(most, cut(end + kPiece))));
}

}  // namespace

std::unique_ptr<TextCanvas> TextCanvas::Create(int width, int height) {
  // The size limits are tested before the bitmap is allocated; Ok() below catches an allocation
  // that still fails.
  if (!HaveGui() || width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  auto canvas = std::make_unique<QtTextCanvas>(width, height);
  if (!canvas->Ok()) return nullptr;
  return canvas;
}

bool RasterizeTextPath(std::u16string_view text, std::string_view family, float em, float outline,
                       std::vector<float>* coverage, std::int32_t* width, std::int32_t* height) {
  coverage->clear();
  // Written as !(em > 0) so that NaN is refused too. On failure coverage is empty, but width and
  // height keep their old values.
  if (!HaveGui() || text.empty() || !(em > 0)) return false;
  QFont font(QString::fromStdString(MapFontFamily(family)));
  // Fonts take whole pixel sizes; the unhinted outline is scaled to the
  // exact em afterwards.
  const int size = std::max(1, static_cast<int>(std::lround(em)));
  font.setPixelSize(size);
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferNoHinting);
  // Corrects for the rounded size: em 20.4 gives size 20 and k 1.02; em 0.3 gives size 1 and k
  // 0.3.
  const double k = em / size;
  const QFontMetricsF fm(font);
  const double ascent = fm.ascent() * k, descent = fm.descent() * k;
  const double line = ascent + descent > 0 ? ascent + descent : 1.25 * em;
  QPainterPath glyphs;
  glyphs.addText(0, 0, font, ShowableTextHead(text, font, size, kTextPictureMaxSide));
  // Laid out from the top of the line cell, as the glyph cell is measured.
  const QPainterPath path = QTransform(k, 0, 0, k, 0, ascent > 0 ? ascent : em).map(glyphs);
  const QRectF box = path.boundingRect();
  // A text of blanks only has no outline and ends here.
  if (path.isEmpty() || box.isEmpty()) return false;
  const double margin = std::max(0.0f, outline) + 2.0;
  // Ink that rises above the line cell makes the picture taller instead of being cut.
  const double top = std::min(0.0, box.top());
  const double w = std::ceil(box.width() + 2 * margin);
  // With a line of 24, ink from 3 to 20 and outline 2, the margin is 4 and the height 24 + 8 = 32.
  const double h = std::ceil(std::max(line, box.bottom()) - top + 2 * margin);
  // Refuses an oversized picture rather than cutting it, before the casts to int and the
  // allocation.
  if (!(w >= 1 && w <= 4096 && h >= 1 && h <= 2048)) return false;
  QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
  if (image.isNull()) return false;
  image.fill(Qt::transparent);
  {
    // The block ends the painter before the pixels are read.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Across, the ink's left edge lands on the margin; down, it is the cell's top, not the ink's,
    // which keeps the baseline in place.
    painter.translate(margin - box.left(), margin - top);
    if (outline > 0) {
      // The stroke is centred on the path, so a pen of 2 x outline reaches outline pixels
      // outwards; the fill covers the inner half.
      QPen pen(Qt::white, 2.0 * outline);
      pen.setJoinStyle(Qt::RoundJoin);
      painter.strokePath(path, pen);
    }
    painter.fillPath(path, Qt::white);
  }
  *width = image.width();
  *height = image.height();
  coverage->resize(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height));
  for (int y = 0; y < *height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    float* out = coverage->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(*width);
    for (int x = 0; x < *width; ++x) out[x] = static_cast<float>(qAlpha(row[x])) * 0.003921569f;
  }
  return true;
}

OutlinedTextMeasures MeasureOutlinedText(int size) {
  OutlinedTextMeasures m;
  // Size 20 gives u = 1.67, v = 2 and pad = 3; sizes up to 12 give u = 1, v = 1 and pad = 2.
  m.u = std::max(static_cast<float>(size) / 12.0f, 1.0f);
  m.v = static_cast<int>(m.u + 0.999f);
  m.pad = m.v + 1;
  return m;
}

bool RasterizeOutlinedText(std::u16string_view text, std::string_view family, int size,
                           std::vector<std::uint8_t>* rgba, std::int32_t* width, std::int32_t* height) {
  constexpr int kOutlinedTextMaxSide = kTextPictureMaxSide;
  // Outputs are reset before the first return, so a failure never leaves an earlier picture
  // behind.
  rgba->clear();
  *width = *height = 0;
  if (!HaveGui() || text.empty() || size <= 0) return false;
  const OutlinedTextMeasures m = MeasureOutlinedText(size);
  QFont font(QString::fromStdString(MapFontFamily(family)));
  font.setPixelSize(size);
  const QFontMetricsF fm(font);
  const double line = fm.lineSpacing() > 0 ? fm.lineSpacing() : size * 1.3;
  QPainterPath path;
  // The path's cell starts at (pad, pad): its baseline lies an ascent lower.
  path.addText(m.pad, m.pad + fm.ascent(), font, ShowableTextHead(text, font, size, kOutlinedTextMaxSide));
  const QRectF box = path.boundingRect();
  // The minimum of 0.3 size gives even a text of blanks a picture, where RasterizeTextPath answers
  // false.
  const double right = std::max(0.3 * size + m.pad, box.right());
  const double bottom = std::max(m.pad + line, box.bottom());
  // For size 20 with the path ending at 50: int(50 + 1.67 + 0.999) + 1 + 2 = 55. Larger pictures
  // are cut at the limit, not refused.
  const int w = std::min(static_cast<int>(right + m.u + 0.999) + 1 + m.v, kOutlinedTextMaxSide);
  const int h = std::min(static_cast<int>(bottom + 0.999) + 1 + m.v, kOutlinedTextMaxSide);
  if (w <= 0 || h <= 0) return false;
  QImage image(w, h, QImage::Format_ARGB32);
  if (image.isNull()) return false;
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(Qt::black, 2.0 * m.u);
    pen.setJoinStyle(Qt::RoundJoin);
    // Stroke first, fill second: in the other order the black pen would cover the inner edge of
    // the white glyphs.
    painter.strokePath(path, pen);
    painter.fillPath(path, Qt::white);
  }
  rgba->resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    std::uint8_t* out = rgba->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
    for (int x = 0; x < w; ++x) {
      // The accessors pick channels by value, which turns Qt's packed ARGB into R G B A bytes
      // whatever the machine's byte order.
      out[4 * x] = static_cast<std::uint8_t>(qRed(row[x]));
      out[4 * x + 1] = static_cast<std::uint8_t>(qGreen(row[x]));
      out[4 * x + 2] = static_cast<std::uint8_t>(qBlue(row[x]));
      out[4 * x + 3] = static_cast<std::uint8_t>(qAlpha(row[x]));
    }
  }
  *width = w;
  *height = h;
  return true;
}

std::string MapFontFamily(std::string_view family) {
  for (const FontAlias& alias : kFontAliases) {
    if (family != alias.windowsName) continue;
    if (!alias.monospaced) {
      // Tried in order of preference. Fixed-pitch aliases skip these, and IPAGothic is answered
      // without checking that it is installed; without a GUI the proportional aliases end there
      // too.
      if (HasFamily("Noto Sans CJK JP")) return "Noto Sans CJK JP";
      if (HasFamily("IPAPGothic")) return "IPAPGothic";
    }
    return "IPAGothic";
  }
  return std::string(family);
}

}  // namespace torvex
