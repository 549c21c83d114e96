// Shared by the Qt files of this folder only: the toolkit's cursor for a
// standard shape and for a cursor picture, one mapping for every window.
#pragma once

#include <QCursor>

#include "platform/window.h"

namespace torvex {

struct CursorImage;

/// The toolkit's shape for a standard cursor.
Qt::CursorShape QtCursorShape(CursorKind shape);
/// A cursor made from a picture (B G R A rows) with its hot spot.
QCursor QtCursorFromImage(const CursorImage& image);

}  // namespace torvex
