// The host callback table that the genre plug-in receives at Init: plain C
// functions that turn its calls into calls of the 2D host, its stores and
// the free world. No entry throws or keeps a pointer it was given.
#pragma once

#include <cstdint>

#include "plugin/include/kasgenre2d.h"

namespace torvex {

class IRpgDrawContext;

/// The constant table (688 bytes, version 1).
const GenreHostCallbacks& GenreHostCallbackTable();

// Collector callbacks the call wrappers pass with one call; user points to
// the host object named below. A null text counts as empty.
/// user: std::string, replaced by the text.
void AssignGenreText(void* user, const char* text);
/// user: std::vector<std::string>, the text appended.
void AppendGenreEvent(void* user, const char* text);
/// user: std::vector<std::uint8_t>; nothing for null data or length 0.
void AppendGenreBytes(void* user, const void* data, std::uint32_t length);
/// user: std::vector<Game2DWorldEvent>, the event (name, x, y) appended.
void QueueGenreWorldEvent(void* user, const char* name, double x, double y);

/// The draw callback record (112 bytes) over `context` for one call.
GenreDrawCallbacks MakeGenreDrawCallbacks(IRpgDrawContext* context);
/// Fills *storage over `context` and answers it; null when there is no
/// context, which the plug-in reads as "nothing to draw on".
GenreDrawCallbacks* GenreDrawRecord(IRpgDrawContext* context, GenreDrawCallbacks* storage);

/// Object record of entries 26 and 27 (96 bytes).
struct GenreObjectRecord {
  std::uint32_t kind;  ///< 0 sprite, 1 text, 2 filled rectangle
  std::int32_t frame;
  std::int32_t textSize;
  float x, y, width, height, pivotX, pivotY, scaleX, scaleY, rotation, alpha;
  std::uint32_t colour;
  std::int32_t layer;
  std::uint32_t visible, flipX, flipY, hit;
  std::int32_t animation;
  std::int32_t animationPosition;
  float animationFrameTime;
  std::uint32_t animationLoops, animationFinished;
};
static_assert(sizeof(GenreObjectRecord) == 96, "object record is 96 bytes");

/// Board record (entry 41) and list record (entry 48), 24 bytes.
struct GenreStoreRecord {
  std::uint32_t exists;
  std::int32_t a;  ///< board width / list item count
  std::int32_t b;  ///< board height / list protected
  std::uint32_t c;  ///< board protected / 0
  std::uint64_t version;
};
static_assert(sizeof(GenreStoreRecord) == 24, "board and list record is 24 bytes");

/// Tween item of entry 46 (12 bytes).
struct GenreTweenItem {
  std::uint32_t property;
  float target;
  std::uint32_t relative;
};
static_assert(sizeof(GenreTweenItem) == 12, "tween item is 12 bytes");

}  // namespace torvex
