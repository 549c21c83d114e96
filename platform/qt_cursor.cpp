/*
 * Maps cursor kinds and cursor pictures to the toolkit's cursors, keeping no state between calls.
 */
#include "platform/qt_cursor.h"

#include <QImage>
#include <QPixmap>

#include "platform/cursor_file.h"

namespace torvex {

Qt::CursorShape QtCursorShape(CursorKind shape) {
  switch (shape) {
    case CursorKind::kArrow: return Qt::ArrowCursor;
    case CursorKind::kHand: return Qt::PointingHandCursor;
    case CursorKind::kWait: return Qt::WaitCursor;
    case CursorKind::kIBeam: return Qt::IBeamCursor;
    case CursorKind::kCross: return Qt::CrossCursor;
    case CursorKind::kHidden: return Qt::BlankCursor;
    case CursorKind::kHelp: return Qt::WhatsThisCursor;
    case CursorKind::kNo: return Qt::ForbiddenCursor;
    case CursorKind::kAppStarting: return Qt::BusyCursor;
    case CursorKind::kSizeAll: return Qt::SizeAllCursor;
    case CursorKind::kSizeNS: return Qt::SizeVerCursor;
    case CursorKind::kSizeWE: return Qt::SizeHorCursor;
    // BDiag is the "/" diagonal, so it goes with NESW, and FDiag, the "\" one, with NWSE.
    case CursorKind::kSizeNESW: return Qt::SizeBDiagCursor;
    case CursorKind::kSizeNWSE: return Qt::SizeFDiagCursor;
    case CursorKind::kUpArrow: return Qt::UpArrowCursor;
  }
  // Reached only by a value outside the cases above; the switch has no default, so compilers can
  // warn of an unhandled kind.
  return Qt::ArrowCursor;
}

QCursor QtCursorFromImage(const CursorImage& image) {
  // Wraps the caller's bytes without copying: rows are tightly packed, 128 bytes for a width of
  // 32, and B G R A order matches ARGB32 only on a little-endian machine.
  const QImage picture(image.bgra.data(), image.width, image.height, image.width * 4, QImage::Format_ARGB32);
  // The deep copy owns its pixels, so the cursor does not depend on the picture's buffer
  // afterwards.
  return QCursor(QPixmap::fromImage(picture.copy()), image.hot_x, image.hot_y);
}

}  // namespace torvex
