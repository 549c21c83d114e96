/*
 * Moves characters over a tile map in two ways: one walks from cell to cell, the other pushes a
 * box freely and stops it at tile edges. Both rest on the same cell test, which joins the map
 * bounds, the walkable codes and the caller's blocker. A position is the foot point, the bottom
 * centre of the body. Each update saves the old position first, then moves, and reports what
 * happened in its result. An actor has to be initialised before its first update, since sizes and
 * position are set there.
 */
#include "runtime/genres/rpg/field_movement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text.h"

namespace torvex::rpg {
namespace {

bool FieldCellInside(const TileCollisionView& view, std::int32_t column, std::int32_t row) {
  return column >= 0 && row >= 0 && column < view.Width() && row < view.Height();
}

// The bounds are tested first, so the view and the blocker are asked only about cells on the map.
// An empty blocker blocks nothing.
bool FieldCellOpen(const TileCollisionView& view, const FieldBlocker& blocker, std::int32_t column,
                   std::int32_t row) {
  if (!FieldCellInside(view, column, row) || !FieldCodeWalkable(view.CellAt(column, row))) return false;
  return !(blocker && blocker(column, row));
}

std::string FieldStripBlanksLower(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ' && c != '\t') out.push_back(c);
  }
  return AsciiToLower(out);
}

// A number read from the start of the text (blanks before it), followed by
// spaces and tabs only; blanks alone read as 0. Not locale-bound. Values a
// float cannot hold are refused.
bool FieldOptionNumber(std::string_view text, double* value) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n' ||
                                 text[start] == '\r' || text[start] == '\v' || text[start] == '\f')) {
    ++start;
  }
  std::size_t end = text.size();
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  if (start == end) {
    *value = 0.0;
    return true;
  }
  const std::optional<double> read = ParseDouble(text.substr(start, end - start));
  if (!read || !std::isfinite(*read) || std::fabs(*read) > std::numeric_limits<float>::max()) return false;
  *value = *read;
  return true;
}

// Halves go up for positive values: 2.5 becomes 3 and 2.4 becomes 2. The limits come before the
// cast because converting a double outside the integer's range is undefined.
std::int32_t FieldRoundCount(double value) {
  const double rounded = std::trunc(value + 0.5);
  if (rounded >= 2147483647.0) return 2147483647;
  if (rounded <= -2147483647.0) return -2147483647;
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

// Rows grow downward, so up is -1. An unknown direction gives no offset, which makes a caller look
// at the cell it started from.
FieldDelta DirectionDelta(std::int32_t dir) {
  switch (dir) {
    case kFieldDown:
      return {0, 1};
    case kFieldLeft:
      return {-1, 0};
    case kFieldRight:
      return {1, 0};
    case kFieldUp:
      return {0, -1};
    default:
      return {0, 0};
  }
}

std::int32_t OppositeDirection(std::int32_t dir) {
  switch (dir) {
    case kFieldDown:
      return kFieldUp;
    case kFieldUp:
      return kFieldDown;
    case kFieldLeft:
      return kFieldRight;
    case kFieldRight:
      return kFieldLeft;
    default:
      return kFieldDown;
  }
}

std::string_view DirectionName(std::int32_t dir) {
  switch (dir) {
    case kFieldLeft:
      return "left";
    case kFieldRight:
      return "right";
    case kFieldUp:
      return "up";
    default:
      return "down";
  }
}

// Compares against DirectionName, so reading and writing share one spelling. Case, spaces and tabs
// do not matter, and `dir` keeps its value when nothing matches.
bool ParseDirection(std::string_view text, std::int32_t* dir) {
  const std::string word = FieldStripBlanksLower(text);
  for (std::int32_t d = 0; d < 4; ++d) {
    if (word == DirectionName(d)) {
      *dir = d;
      return true;
    }
  }
  return false;
}

// Each set bit of the mask is a walkable code: 0, 5 and 20 to 29. The range test has to stay in
// front, since shifting a 32-bit value by 32 or more is undefined.
bool FieldCodeWalkable(std::uint32_t code) { return code < 30 && ((0x3FF00021u >> code) & 1u) != 0; }

std::string FormatFieldNumber(float value) {
  const double v = value;
  // The size limit keeps the cast to a 64-bit integer defined; the cast and the comparison then
  // tell whether the value is whole. 60 prints as "60".
  if (std::isfinite(v) && std::fabs(v) < 9.2e18 && static_cast<double>(static_cast<std::int64_t>(v)) == v) {
    return FormatInt(static_cast<std::int64_t>(v));
  }
  // Six decimals as printf's "%f" writes them, without the process locale.
  std::string text = FormatFixed(v, 6);
  // Zeros are cut only behind a decimal point: "1.500000" becomes "1.5", while a text without a
  // point keeps its last zeros.
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

std::int32_t FieldCellX(float x, std::int32_t tileWidth) {
  return tileWidth > 0 ? CollisionFirstCell(x, tileWidth) : 0;
}

// A foot stands on the bottom edge of its cell, which already counts as the next row. With
// 16-pixel tiles the foot of row 0 is at y 16; one pixel less, 15, gives row 0 again.
std::int32_t FieldCellY(float y, std::int32_t tileHeight) {
  return tileHeight > 0 ? CollisionFirstCell(static_cast<double>(y) - 1.0, tileHeight) : 0;
}

bool FieldOptions::Get(std::string_view key, std::string* out) const {
  if (key == "move") {
    *out = free ? "free" : "grid";
  } else if (key == "walk_speed") {
    *out = FormatFieldNumber(walkSpeed);
  } else if (key == "dash_rate") {
    *out = FormatFieldNumber(dashRate);
  } else if (key == "body_w") {
    *out = FormatFieldNumber(bodyWidth);
  } else if (key == "body_h") {
    *out = FormatFieldNumber(bodyHeight);
  } else if (key == "turn_frames") {
    *out = FormatInt(turnFrames);
  } else if (key == "follow") {
    *out = FormatInt(follow);
  } else if (key == "encounter") {
    *out = encounter ? "1" : "0";
  } else {
    return false;
  }
  return true;
}

// Accepts the keys that Get writes. An unknown key or unreadable value returns false before
// anything is stored.
bool FieldOptions::Set(std::string_view key, std::string_view value) {
  if (key == "move") {
    const std::string word = FieldStripBlanksLower(value);
    if (word != "grid" && word != "free") return false;
    free = word == "free";
    return true;
  }
  float* positive = nullptr;
  if (key == "walk_speed") positive = &walkSpeed;
  if (key == "dash_rate") positive = &dashRate;
  if (key == "body_w") positive = &bodyWidth;
  if (key == "body_h") positive = &bodyHeight;
  // Unknown keys have to leave here, because the last branch below takes whatever remains to be
  // the encounter switch.
  if (positive == nullptr && key != "turn_frames" && key != "follow" && key != "encounter") return false;
  double number = 0.0;
  if (!FieldOptionNumber(value, &number)) return false;
  if (positive != nullptr) {
    if (!(number > 0.0)) return false;
    *positive = static_cast<float>(number);
  } else if (key == "turn_frames") {
    // Negative counts become 0, and fractions are rounded, so 7.5 is stored as 8.
    turnFrames = number < 0.0 ? 0 : FieldRoundCount(number);
  } else if (key == "follow") {
    follow = std::clamp(FieldRoundCount(number), 0, 3);
  } else {
    encounter = number != 0.0;
  }
  return true;
}

// ---- GridActor ----

void GridActor::Init(std::int32_t column, std::int32_t row, std::int32_t face, std::int32_t tw, std::int32_t th) {
  cellX = fromX = column;
  cellY = fromY = row;
  // Sizes not above 0 become 16, which keeps the step length, a divisor in StepProgress, above
  // zero. They are set before CellFoot reads them for the starting position.
  tileWidth = tw > 0 ? tw : 16;
  tileHeight = th > 0 ? th : 16;
  progress = carry = 0.0f;
  holdCount = 0;
  facing = moveDir = face;
  moving = arrived = turning = false;
  heldDir = -1;
  const Point2 foot = CellFoot(column, row);
  x = prevX = foot.x;
  y = prevY = foot.y;
}

// Bottom centre of the cell: with 16-pixel tiles, column 2 and row 3 give x 40 and y 64.
Point2 GridActor::CellFoot(std::int32_t column, std::int32_t row) const {
  return {static_cast<float>(column) * static_cast<float>(tileWidth) + static_cast<float>(tileWidth) / 2.0f,
          static_cast<float>(row + 1) * static_cast<float>(tileHeight)};
}

// Looks from the actor's logical cell, which during a step is already the one it is walking into.
bool GridActor::CanStep(std::int32_t dir, const TileCollisionView& view, const FieldBlocker& blocker) const {
  const FieldDelta d = DirectionDelta(dir);
  return FieldCellOpen(view, blocker, cellX + d.dx, cellY + d.dy);
}

float GridActor::StepProgress() const {
  if (!moving) return 1.0f;
  const float length = static_cast<float>(moveDir == kFieldLeft || moveDir == kFieldRight ? tileWidth : tileHeight);
  return progress / length;
}

// Moves along the step under way and finishes at most one step per call. The distance is measured
// in pixels along the walking axis, so tile width counts for left and right, tile height for up
// and down.
void GridActor::Advance(float distance, MoveResult* result) {
  const float length = static_cast<float>(moveDir == kFieldLeft || moveDir == kFieldRight ? tileWidth : tileHeight);
  progress += std::max(distance, 0.0f);
  // The small tolerance ends a step whose summed fractions land just short of the tile.
  if (progress >= length - 0.0001f) {
    // Pixels past the tile are kept for the next step, so steady walking does not lose speed at
    // each cell: progress 18 on a 16-pixel tile leaves 2. The cap holds the leftover to one tile.
    carry = std::clamp(progress - length, 0.0f, length);
    fromX = cellX;
    fromY = cellY;
    progress = 0.0f;
    moving = false;
    arrived = true;
    result->stepped = true;
  }
  if (moving) {
    const Point2 from = CellFoot(fromX, fromY);
    const FieldDelta d = DirectionDelta(moveDir);
    x = from.x + static_cast<float>(d.dx) * progress;
    y = from.y + static_cast<float>(d.dy) * progress;
  } else {
    // A finished step takes its position from the cell itself, so rounding from the small moves
    // does not add up.
    const Point2 foot = CellFoot(cellX, cellY);
    x = foot.x;
    y = foot.y;
  }
  result->moved = true;
}

// A running step is always completed first, whatever direction is held; only a standing actor
// turns, bumps or starts. When a step ends, the next one can begin on the following call at the
// earliest.
MoveResult GridActor::Update(std::int32_t dir, bool dash, float dashRate, float dt, const TileCollisionView& view,
                             const FieldBlocker& blocker) {
  prevX = x;
  prevY = y;
  MoveResult result;
  // Saved before the flag is cleared, because the turn test below needs to know whether the last
  // call ended a step.
  const bool wasArrived = arrived;
  arrived = false;
  if (dir < 0 || dir > 3) dir = -1;
  if (dir != heldDir) {
    holdCount = 0;
    turning = false;
    heldDir = dir;
  }
  // The cap keeps a direction held for very long from overflowing the counter.
  if (dir >= 0) holdCount = std::min(holdCount + 1, 1000000);
  const float rate = (dash && dashRate > 0.0f) ? dashRate : 1.0f;
  const float distance = std::max(speed, 0.0f) * rate * std::max(dt, 0.0f);
  const auto finish = [&] {
    result.cellX = cellX;
    result.cellY = cellY;
    return result;
  };
  if (moving) {
    const float total = carry + distance;
    carry = 0.0f;
    Advance(total, &result);
    // With no direction held the leftover is dropped, so a later walk does not begin with a small
    // jump.
    if (result.stepped && dir < 0) carry = 0.0f;
    return finish();
  }
  if (dir < 0) {
    carry = 0.0f;
    return finish();
  }
  if (dir != facing) {
    facing = dir;
    // A standing actor turns first and walks only if the direction stays held. With turnFrames 4,
    // the first call turns, the second and third wait, and the fourth starts the step. Straight
    // after an arrival the wait is skipped, so corners are taken without a pause.
    if (!wasArrived && turnFrames > 1) {
      turning = true;
      carry = 0.0f;
      result.turned = true;
      return finish();
    }
  }
  if (turning && holdCount < turnFrames) return finish();
  turning = false;
  const FieldDelta d = DirectionDelta(dir);
  // The facing has already changed by now, so an actor can look at a wall it cannot enter.
  if (!FieldCellOpen(view, blocker, cellX + d.dx, cellY + d.dy)) {
    result.bumped = true;
    carry = 0.0f;
    return finish();
  }
  fromX = cellX;
  fromY = cellY;
  // The logical cell changes at the start of the step while the drawn position is still leaving
  // the old one, which is why the starting cell is kept apart.
  cellX += d.dx;
  cellY += d.dy;
  moveDir = dir;
  moving = true;
  progress = 0.0f;
  result.started = true;
  // The new step already moves in this call, including pixels left over from the last one.
  const float total = carry + distance;
  carry = 0.0f;
  Advance(total, &result);
  return finish();
}

// ---- FreeActor and boxes ----

void FieldBoxCells(float low, float size, std::int32_t tile, std::int32_t* first, std::int32_t* last) {
  // The far edge does not count as touching the tile that begins there. From 0 with size 16 and
  // 16-pixel tiles, the edge at 16 gives last cell 0; size 17 gives 1. The final maximum leaves a
  // box without size one cell.
  const double high = static_cast<double>(low) + static_cast<double>(size);
  *first = CollisionFirstCell(low, tile);
  std::int32_t end = CollisionFirstCell(high, tile);
  if (static_cast<double>(end) * tile == high) --end;
  *last = std::max(end, *first);
}

bool BoxBlocked(const CollisionRect2D& box, const TileCollisionView& view, const FieldBlocker& blocker) {
  const std::int32_t tw = view.TileWidth();
  const std::int32_t th = view.TileHeight();
  // A view without a tile size has no cells to hit, so nothing is blocked.
  if (tw <= 0 || th <= 0) return false;
  std::int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  FieldBoxCells(box.left, box.width, tw, &c0, &c1);
  FieldBoxCells(box.top, box.height, th, &r0, &r1);
  // A box reaching past the map touches a wall; checking that first keeps the
  // loop within the map however far a bad number sends the box.
  if (c0 < 0 || r0 < 0 || c1 >= view.Width() || r1 >= view.Height()) return true;
  for (std::int32_t row = r0; row <= r1; ++row) {
    for (std::int32_t column = c0; column <= c1; ++column) {
      if (!FieldCellOpen(view, blocker, column, row)) return true;
    }
  }
  return false;
}

void FreeActor::Init(Point2 foot, float w, float h, std::int32_t face) {
  x = prevX = foot.x;
  y = prevY = foot.y;
  width = w > 0.0f ? w : 12.0f;
  height = h > 0.0f ? h : 8.0f;
  facing = face;
  stride = 0.0f;
}

// Foot (40, 64) with a 12 by 8 body gives left 34 and top 56. MoveAxis and Nudge turn the box back
// into a foot with the reverse sums.
CollisionRect2D FreeActor::Box() const { return {x - width / 2.0f, y - height, width, height}; }

// Moves along one axis and returns true when a wall cut the move short, even if part of it was
// made. Otherwise the full amount is applied.
bool FreeActor::MoveAxis(bool vertical, float amount, const TileCollisionView& view, const FieldBlocker& blocker) {
  if (amount == 0.0f) return false;
  CollisionRect2D moved = Box();
  (vertical ? moved.top : moved.left) += amount;
  const auto apply = [&](const CollisionRect2D& box) {
    x = box.left + width / 2.0f;
    y = box.top + height;
  };
  if (!BoxBlocked(moved, view, blocker)) {
    apply(moved);
    return false;
  }
  const CollisionRect2D here = Box();
  if (BoxBlocked(here, view, blocker)) {
    // Stuck inside a wall: let the body walk out.
    apply(moved);
    return false;
  }
  const float t = static_cast<float>(vertical ? view.TileHeight() : view.TileWidth());
  if (t <= 0.0f) return true;
  CollisionRect2D snapped = here;
  float& low = vertical ? snapped.top : snapped.left;
  const float size = vertical ? height : width;
  const float lowNow = vertical ? here.top : here.left;
  if (amount > 0.0f) {
    // Puts the leading side on the tile edge before the wall: a right side at 30 moving by 4
    // reaches 34, so the edge is 32 and the body moves 2.
    const float edge = t * std::floor((lowNow + size + amount) / t);
    // No edge lies ahead when the side already touches the wall. The body then stays exactly where
    // it is, which Update uses to decide on a nudge.
    if (!(edge > lowNow + size)) return true;
    low = edge - size;
  } else {
    // Going left or up, the edge is the far side of the tile that was entered: a left side at 18
    // moving by -4 reaches 14 in tile 0, so it stops at 16.
    const float edge = t * (std::floor((lowNow + amount) / t) + 1.0f);
    if (!(edge < lowNow)) return true;
    low = edge;
  }
  // A long move may pick an edge deeper in, so the spot is tested again; if it is blocked, the
  // body stays put but the move still counts as blocked.
  if (!BoxBlocked(snapped, view, blocker)) apply(snapped);
  return true;
}

// Helps a body caught on a corner by sliding it sideways towards an opening. `vertical` names the
// axis of the slide, while `amount` is the blocked move on the other axis.
void FreeActor::Nudge(bool vertical, float amount, const TileCollisionView& view, const FieldBlocker& blocker) {
  // Looks at least half a pixel ahead, so that a very slow walk still meets the wall in its probe.
  const float along = amount < 0.0f ? std::min(amount, -0.5f) : std::max(amount, 0.5f);
  const CollisionRect2D here = Box();
  const auto shifted = [&](float across, float forward) {
    CollisionRect2D box = here;
    if (vertical) {
      box.top += across;
      box.left += forward;
    } else {
      box.left += across;
      box.top += forward;
    }
    return box;
  };
  // Tries offsets of 1 to 4 pixels, the nearest first and the negative side before the positive.
  for (int i = 1; i <= 4; ++i) {
    for (const int side : {-1, 1}) {
      const float e = static_cast<float>(i * side);
      if (BoxBlocked(shifted(e, along), view, blocker) || BoxBlocked(shifted(e, 0.0f), view, blocker)) continue;
      // The slide is no longer than the blocked move: with an opening 3 pixels away and an amount
      // of 1.5, this call slides 1.5 and later ones go on.
      const float step = static_cast<float>(side) * std::min(std::fabs(amount), static_cast<float>(i));
      const CollisionRect2D target = shifted(step, 0.0f);
      if (!BoxBlocked(target, view, blocker)) {
        x = target.left + width / 2.0f;
        y = target.top + height;
      }
      // The first opening found ends the search, whether or not the body could slide.
      return;
    }
  }
}

MoveResult FreeActor::Update(float ax, float ay, bool dash, float walkSpeed, float dashRate, float dt,
                             const TileCollisionView& view, const FieldBlocker& blocker) {
  prevX = x;
  prevY = y;
  MoveResult result;
  // A NaN or infinite input counts as no input, since it would otherwise spread into the position.
  if (!std::isfinite(ax)) ax = 0.0f;
  if (!std::isfinite(ay)) ay = 0.0f;
  const float lengthSquared = ax * ax + ay * ay;
  // Only inputs longer than 1 are shortened, so a diagonal (1, 1) is no faster than a straight
  // walk and a half-pressed stick stays slow.
  if (lengthSquared > 1.0f) {
    const float length = std::sqrt(lengthSquared);
    ax /= length;
    ay /= length;
  }
  const auto finish = [&] {
    result.cellX = FieldCellX(x, view.TileWidth());
    result.cellY = FieldCellY(y, view.TileHeight());
    return result;
  };
  if (ax == 0.0f && ay == 0.0f) return finish();
  const std::int32_t horizontal = ax < 0.0f ? kFieldLeft : kFieldRight;
  const std::int32_t vertical = ay < 0.0f ? kFieldUp : kFieldDown;
  std::int32_t face = facing;
  // The stronger axis sets the facing. On an exact diagonal the current facing stays if it is one
  // of the two directions, otherwise the vertical one wins.
  if (std::fabs(ax) > std::fabs(ay)) {
    face = horizontal;
  } else if (std::fabs(ax) < std::fabs(ay) || (facing != horizontal && facing != vertical)) {
    face = vertical;
  }
  if (face != facing) {
    facing = face;
    result.turned = true;
  }
  const float rate = (dash && dashRate > 0.0f) ? dashRate : 1.0f;
  const float w = std::max(walkSpeed, 0.0f) * rate * std::max(dt, 0.0f);
  const float dx = w * ax;
  const float dy = w * ay;
  const float startX = x;
  // The axes move one after the other, so a diagonal push against a wall loses only the blocked
  // part and slides along it. The vertical move starts from the x reached here.
  const bool xBlocked = MoveAxis(false, dx, view, blocker);
  const float midY = y;
  const bool yBlocked = MoveAxis(true, dy, view, blocker);
  // Nudges only a straight push that made no headway; a diagonal one already has its own sideways
  // motion.
  if (xBlocked && dy == 0.0f && x == startX) Nudge(true, dx, view, blocker);
  if (yBlocked && dx == 0.0f && y == midY) Nudge(false, dy, view, blocker);
  const float m = std::hypot(x - prevX, y - prevY);
  // A blocked move counts as a bump only below half the full-speed distance: with 2 pixels
  // possible, 0.9 bumps and 1.2 does not. The distance includes any nudge.
  if ((xBlocked || yBlocked) && m < w / 2.0f) result.bumped = true;
  if (m > 0.0f) {
    result.moved = true;
    stride += m;
    // Reports a step for every 16 pixels walked and keeps the rest, so 15 plus 3 leaves 2. A rest
    // of 16 or more is dropped, so one long move does not set off steps in the calls after it.
    if (stride >= 16.0f) {
      result.stepped = true;
      stride -= 16.0f;
      if (stride >= 16.0f) stride = 0.0f;
    }
  }
  return finish();
}

}  // namespace torvex::rpg
