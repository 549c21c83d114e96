/*
 * Turns sheet definition text into pictures, grids and animations, answers lookups by name, index
 * or play time, and packs a sheet number and an index into one handle. ParseSpriteSheetDefinition
 * splits each line into words, ReadShape checks the shapes, and the sheet's Add methods store the
 * result. Pictures sit in one list, and names, grids and animations refer to them by index, so a
 * picture must be added before an animation can use it. AddGrid opens a grid that the following
 * AddGridFrame calls fill. Texture coordinates depend on the image size, so PlaceTexture runs both
 * when a picture is added and when the size is set.
 */
#include "runtime/game2d/sprites/sprite_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "runtime/core/log_excerpt.h"
#include "runtime/game2d/common/line_comment.h"
#include "runtime/game2d/data_file_caps.h"
#include "runtime/game2d/tables/table_numbers.h"
#include "runtime/game2d/worlds/text_words.h"

namespace torvex {
namespace {

// Bits 0-21 store index + 1, so the largest index is 0x3FFFFF - 1; one more would carry into the
// sheet number.
constexpr std::int32_t kMaxSpriteIndex = 0x3FFFFE;
constexpr std::int32_t kSheetNumberLimit = 256;
// Small enough that a grid's offset fits in 64 bits: a column below 10^9 times a width of at most
// 10^9 stays under 10^18.
constexpr std::int32_t kDefinitionNumberLimit = 1000000000;

std::string LowerAscii(std::string_view word) {
  std::string lower(word);
  for (char& c : lower) {
    // Only A-Z change; other bytes, such as those of UTF-8 letters, pass through as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A whole word as a decimal integer within the definition's range.
std::optional<std::int32_t> SheetInt(const std::string& word) {
  std::int32_t value = 0;
  if (word.empty() || word.find_first_of(" \t\r\n") != std::string::npos || !ParseIntText(word, value)) {
    return std::nullopt;
  }
  if (value < -kDefinitionNumberLimit || value > kDefinitionNumberLimit) return std::nullopt;
  return value;
}

// A whole word as strtod reads it under the C locale (decimal or hexadecimal
// spelling), finite.
bool SheetReal(const std::string& word, double& value) {
  double number = 0;
  // `value` is written only on success, so the caller's number survives a bad word.
  if (word.empty() || !ParseStrtodNumber(word, &number) || !std::isfinite(number)) return false;
  value = number;
  return true;
}

// Falls back to the fps time when the list is shorter than i or its entry is 0, negative or NaN.
// With fps at or below 0 such a position lasts no time.
double PositionSeconds(const SpriteAnimation& animation, std::size_t i) {
  if (i < animation.durations.size() && animation.durations[i] > 0) return animation.durations[i];
  return animation.fps > 0 ? 1.0 / animation.fps : 0.0;
}

// One rect or grid line: the name, the numbers and the options after them.
struct ShapeLine {
  std::string name;
  // These defaults suit a rect: one picture. A cols of 0 means the line gave none, and the parser
  // then puts the whole grid in one row.
  std::int32_t x = 0, y = 0, w = 0, h = 0, count = 1, cols = 0;
  double pivotX = -1, pivotY = -1;  // pixels; negative: not given
  // ShapeFrame goes by this flag and not by the sign of the pivot, so a written pivot of -4 is
  // kept.
  bool hasPivot = false;
};

// The line after a bad number of a shape: which value it is, its word (a
// short part of it) and the range.
std::string BadShapeNumber(const char* name, const std::string& word) {
  return std::string(name) + " must be a whole number from " + std::to_string(-kDefinitionNumberLimit) + " to " +
         std::to_string(kDefinitionNumberLimit) + ": " + LogExcerpt(word, 32);
}

// Reads `words` after the command: false with the message of the fault and,
// for a bad number, `detail` naming it.
bool ReadShape(const std::vector<std::string>& words, bool grid, ShapeLine* shape, std::string* message,
               std::string* detail) {
  // The command and the name come on top of these, so a rect line has at least 6 words and a grid
  // line at least 7.
  const std::size_t numbers = grid ? 5 : 4;
  const char* needs = grid ? "grid needs: name x y w h count" : "rect needs: name x y w h";
  if (words.size() < 2 + numbers) {
    *message = needs;
    return false;
  }
  shape->name = words[1];
  // A rect fills only the first four; the 1 left in the fifth lets it pass the count check below.
  std::int32_t values[5] = {0, 0, 0, 0, 1};
  static constexpr const char* kNames[5] = {"x", "y", "w", "h", "count"};
  for (std::size_t i = 0; i < numbers; ++i) {
    const std::optional<std::int32_t> value = SheetInt(words[2 + i]);
    if (!value) {
      *message = needs;
      *detail = BadShapeNumber(kNames[i], words[2 + i]);
      return false;
    }
    values[i] = *value;
  }
  shape->x = values[0];
  shape->y = values[1];
  shape->w = values[2];
  shape->h = values[3];
  shape->count = values[4];
  if (shape->x < 0 || shape->y < 0 || shape->w < 1 || shape->h < 1 || shape->count < 1) {
    *message = "position must be >= 0, size and count must be > 0";
    return false;
  }
  // Options may come in any order, and a repeated one replaces the earlier value.
  for (std::size_t i = 2 + numbers; i < words.size(); ++i) {
    const std::string option = LowerAscii(words[i]);
    if (option == "pivot") {
      double px = 0, py = 0;
      if (i + 2 >= words.size() || !SheetReal(words[i + 1], px) || !SheetReal(words[i + 2], py)) {
        *message = "pivot needs 2 numbers";
        return false;
      }
      shape->pivotX = px;
      shape->pivotY = py;
      shape->hasPivot = true;
      // Steps over the two numbers; the loop's own increment passes the word pivot.
      i += 2;
    } else if (grid && option == "cols") {
      const std::optional<std::int32_t> cols = i + 1 < words.size() ? SheetInt(words[i + 1]) : std::nullopt;
      if (!cols || *cols <= 0) {
        *message = "cols needs a positive number";
        return false;
      }
      shape->cols = *cols;
      ++i;
    } else {
      *message = "unknown word: " + words[i];
      return false;
    }
  }
  return true;
}

// "<grid>_<position>" with the position in plain decimal, as a grid line
// counts them: the last "_" parts the two, so no two grids share a name.
bool SplitGridName(const std::string& name, std::size_t* cut, std::int32_t* position) {
  // "hero_run_12" gives cut 8 and position 12. Both outputs are written only on success.
  const std::size_t at = name.rfind('_');
  // At most 7 digits keep the value within 32 bits. A leading zero is refused so that each
  // position has one spelling: "run_0" is a grid position, "run_07" is an ordinary name.
  if (at == std::string::npos || at + 1 >= name.size() || name.size() - at - 1 > 7 ||
      (name[at + 1] == '0' && at + 2 < name.size())) {
    return false;
  }
  std::int32_t value = 0;
  for (std::size_t i = at + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    value = value * 10 + (name[i] - '0');
  }
  *cut = at;
  *position = value;
  return true;
}

SpriteFrame ShapeFrame(const ShapeLine& shape, std::string name, std::int32_t x, std::int32_t y) {
  SpriteFrame frame;
  frame.name = std::move(name);
  frame.x = x;
  frame.y = y;
  frame.w = shape.w;
  frame.h = shape.h;
  // Pixels become fractions of the size: a pivot of 8 in a width of 32 is stored as 0.25.
  // ReadShape has refused sizes below 1, so the division holds. Without a pivot the frame keeps
  // its centre default.
  if (shape.hasPivot) {
    frame.pivotX = static_cast<float>(shape.pivotX / shape.w);
    frame.pivotY = static_cast<float>(shape.pivotY / shape.h);
  }
  return frame;
}

}  // namespace

// Has two ways to find the position: without durations it is computed from fps, otherwise the
// durations are walked. Times at or before 0 show the first picture in both.
std::int32_t SpriteAnimation::FrameAt(double seconds) const {
  const std::size_t n = frames.size();
  if (n == 0) return -1;
  if (durations.empty()) {
    if (fps <= 0 || seconds <= 0) return frames[0];
    // At 12 fps, 0.5 seconds is step 6. With 4 frames a loop shows position 6 % 4 = 2, while a
    // single pass stays on position 3.
    double k = std::floor(static_cast<double>(fps) * seconds);
    // Written as a negated test so that NaN is caught too; casting NaN or a value beyond 64 bits
    // to an integer is undefined.
    if (!(k <= 4e18)) k = 0;
    const auto step = static_cast<std::uint64_t>(k);
    const std::size_t position = loop ? static_cast<std::size_t>(step % n) : static_cast<std::size_t>(std::min<std::uint64_t>(step, n - 1));
    return frames[position];
  }
  if (seconds <= 0) return frames[0];
  const float total = Length();
  if (!(total > 0)) return frames[0];
  double t = seconds;
  if (loop) {
    // With durations 0.5 and 0.25, a time of 1.0 wraps to 0.25 and shows position 0; 1.3 wraps to
    // about 0.55 and shows position 1.
    t = std::fmod(t, static_cast<double>(total));
  } else if (t >= total) {
    return frames[n - 1];
  }
  double end = 0;
  for (std::size_t i = 0; i < n; ++i) {
    end += PositionSeconds(*this, i);
    // The strict comparison starts the next picture exactly at the boundary and passes over
    // positions that last no time.
    if (end > t) return frames[i];
  }
  // Reached when rounding leaves t at or past the summed end, since the total is a float and the
  // sum here a double, or when the time is NaN.
  return frames[n - 1];
}

float SpriteAnimation::Length() const {
  double total = 0;
  // Runs over the frames, so durations beyond the last frame do not count.
  for (std::size_t i = 0; i < frames.size(); ++i) total += PositionSeconds(*this, i);
  return static_cast<float>(total);
}

// Also resets the image name, filter and image size, and ends the life of pointers handed out by
// Frame, Animation and FindGrid.
void SpriteSheet::Clear() { *this = SpriteSheet{}; }

void SpriteSheet::PlaceTexture(SpriteFrame& frame) const {
  // Without a known size the coordinates stay as they were; SetImageSize comes back to them.
  if (imageWidth <= 0 || imageHeight <= 0) return;
  const auto w = static_cast<float>(imageWidth), h = static_cast<float>(imageHeight);
  // In an image 128 wide, a picture at x 32 with w 32 spans u 0.25 to 0.5.
  frame.u0 = static_cast<float>(frame.x) / w;
  frame.v0 = static_cast<float>(frame.y) / h;
  // Far edges in 64 bits: a definition may give any whole numbers.
  frame.u1 = static_cast<float>(static_cast<std::int64_t>(frame.x) + frame.w) / w;
  frame.v1 = static_cast<float>(static_cast<std::int64_t>(frame.y) + frame.h) / h;
}

std::int32_t SpriteSheet::AddFrame(SpriteFrame frame) {
  // Grid pictures have no entry in m_frame_index, so their names need the separate FindGridFrame
  // test here.
  if (frame.name.empty() || frame.w <= 0 || frame.h <= 0 || PicturesFull() ||
      m_grid_index.count(frame.name) != 0 || FindGridFrame(frame.name) >= 0) {
    return -1;
  }
  const std::int32_t index = FrameCount();
  // Tests for a duplicate and claims the name in one step; nothing has changed yet when it fails.
  if (!m_frame_index.try_emplace(frame.name, index).second) return -1;
  std::size_t cut = 0;
  std::int32_t position = 0;
  // AddGrid looked up the taken positions once, so a picture added since then must be entered here
  // too, or AddGridFrame would give its name out again. Inserting at upper_bound keeps the list
  // sorted for the binary search.
  if (!m_open_grid.empty() && SplitGridName(frame.name, &cut, &position) && cut == m_open_grid.size() &&
      frame.name.compare(0, cut, m_open_grid) == 0) {
    // A position of the open grid that it has not reached yet.
    m_open_grid_taken.insert(std::upper_bound(m_open_grid_taken.begin(), m_open_grid_taken.end(), position), position);
  }
  PlaceTexture(frame);
  m_frames.push_back(std::move(frame));
  return index;
}

bool SpriteSheet::AnimationFramesFit(std::size_t count) const {
  // Subtracting avoids an overflow for a huge count. It cannot wrap below 0, because AddAnimation
  // lets the total grow only after this test.
  return count <= kMaxAnimationFrames - m_animation_frames;
}

std::int32_t SpriteSheet::AddAnimation(SpriteAnimation animation) {
  if (animation.name.empty() || animation.frames.empty() || m_animation_index.count(animation.name) != 0 ||
      AnimationCount() >= kMaxEntries || !AnimationFramesFit(animation.frames.size())) {
    return -1;
  }
  // All indexes are checked before anything is stored, so a refused animation leaves no trace.
  // Accepted indexes stay valid because pictures are only appended until Clear.
  for (const std::int32_t frame : animation.frames) {
    if (frame < 0 || frame >= FrameCount()) return -1;
  }
  const std::int32_t index = AnimationCount();
  // The name and the frame count are read before the move below empties the animation.
  m_animation_index.emplace(animation.name, index);
  m_animation_frames += animation.frames.size();
  m_animations.push_back(std::move(animation));
  return index;
}

bool SpriteSheet::AddGrid(const std::string& name) {
  if (m_grid_index.count(name) != 0 || FindFrame(name) >= 0) return false;
  // The value is the place in m_grids, so it must be taken before the new entry is appended.
  // Appending may move the grids, which invalidates earlier FindGrid pointers.
  m_grid_index.emplace(name, static_cast<std::int32_t>(m_grids.size()));
  m_grids.emplace_back();
  m_open_grid = name;
  // The positions whose names pictures hold already, looked up once here
  // rather than once for every position.
  m_open_grid_taken.clear();
  // With a picture "tile_3" already there, opening grid "tile" records 3. Five AddGridFrame calls
  // then fill positions 0, 1, 2 and 4 and skip 3.
  for (const auto& [picture, index] : m_frame_index) {
    std::size_t cut = 0;
    std::int32_t position = 0;
    if (SplitGridName(picture, &cut, &position) && cut == name.size() && picture.compare(0, cut, name) == 0) {
      m_open_grid_taken.push_back(position);
    }
  }
  // The map yields names in no useful order, and AddGridFrame searches this list by bisection.
  std::sort(m_open_grid_taken.begin(), m_open_grid_taken.end());
  return true;
}

std::int32_t SpriteSheet::AddGridFrame(const SpriteFrame& frame) {
  if (m_grids.empty()) return -1;
  GridPictures& pictures = m_grids.back();
  // Every call adds to exactly one of the two lists, so their sizes together give the next
  // position.
  const auto position = static_cast<std::int32_t>(pictures.frames.size() + pictures.skipped.size());
  if (frame.w <= 0 || frame.h <= 0 || PicturesFull() ||
      std::binary_search(m_open_grid_taken.begin(), m_open_grid_taken.end(), position)) {
    // A refused picture still uses up its position, so later ones keep their numbers. The list
    // grows in ascending order, as FindGridFrame's search needs.
    pictures.skipped.push_back(position);
    return -1;
  }
  const std::int32_t index = FrameCount();
  SpriteFrame& added = m_frames.emplace_back(frame);
  added.name.clear();
  PlaceTexture(added);
  pictures.frames.push_back(index);
  return index;
}

void SpriteSheet::ReserveFrames(std::int32_t count) {
  // Both ways of adding pictures stop at kMaxEntries, so the upper bound is never below 0. A count
  // of a million on an empty sheet reserves 65536 places.
  const auto total = static_cast<std::size_t>(FrameCount()) +
                     static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, kMaxEntries - FrameCount()));
  m_frames.reserve(total);
}

std::int32_t SpriteSheet::FindFrame(const std::string& name) const {
  const auto it = m_frame_index.find(name);
  return it == m_frame_index.end() ? FindGridFrame(name) : it->second;
}

std::int32_t SpriteSheet::FindGridFrame(const std::string& name) const {
  std::size_t cut = 0;
  std::int32_t position = 0;
  if (!SplitGridName(name, &cut, &position)) return -1;
  const auto grid = m_grid_index.find(name.substr(0, cut));
  if (grid == m_grid_index.end()) return -1;
  const GridPictures& pictures = m_grids[static_cast<std::size_t>(grid->second)];
  // The skipped positions before this one are the gap between position and list place. With 3
  // skipped, position 4 has one before it and is found at frames[3].
  const auto skipped = std::lower_bound(pictures.skipped.begin(), pictures.skipped.end(), position);
  if (skipped != pictures.skipped.end() && *skipped == position) return -1;
  const auto at = static_cast<std::size_t>(position) - static_cast<std::size_t>(skipped - pictures.skipped.begin());
  return at < pictures.frames.size() ? pictures.frames[at] : -1;
}

std::int32_t SpriteSheet::FindAnimation(const std::string& name) const {
  const auto it = m_animation_index.find(name);
  return it == m_animation_index.end() ? -1 : it->second;
}

const std::vector<std::int32_t>* SpriteSheet::FindGrid(const std::string& name) const {
  const auto it = m_grid_index.find(name);
  // Points into m_grids, so it holds only until the next AddGrid or Clear.
  return it == m_grid_index.end() ? nullptr : &m_grids[static_cast<std::size_t>(it->second)].frames;
}

const SpriteFrame* SpriteSheet::Frame(std::int32_t index) const {
  // Points into m_frames; adding pictures may move them, so keep the index rather than the
  // pointer.
  return index >= 0 && index < FrameCount() ? &m_frames[static_cast<std::size_t>(index)] : nullptr;
}

const SpriteAnimation* SpriteSheet::Animation(std::int32_t index) const {
  return index >= 0 && index < AnimationCount() ? &m_animations[static_cast<std::size_t>(index)] : nullptr;
}

void SpriteSheet::SetImageSize(std::int32_t width, std::int32_t height) {
  imageWidth = width;
  imageHeight = height;
  // With a side at or below 0 PlaceTexture returns early, and the pictures keep their former
  // coordinates.
  for (SpriteFrame& frame : m_frames) PlaceTexture(frame);
}

// definition := { line "\n" }
// line       := command words [ "//" comment ] | "#" comment | blank
bool ParseSpriteSheetDefinition(SpriteSheet& sheet, std::string_view text, std::vector<SheetProblem>& problems) {
  // The list may already hold messages from elsewhere; only those added from here on decide the
  // result.
  const std::size_t problems_before = problems.size();
  // Drops a UTF-8 byte order mark, which would otherwise stick to the first command.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string> words;
  bool full_told = false;
  std::int32_t line_number = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++line_number;
    SplitBlankWords(CutLineComment(text.substr(start, end - start)), words);
    start = end + 1;
    // Only a # that starts the first word makes a comment; later in a line it is part of an
    // ordinary word.
    if (words.empty() || words[0][0] == '#') {
      if (end == text.size()) break;
      continue;
    }
    const auto report = [&](std::string message) { problems.push_back({line_number, std::move(message)}); };
    // A full sheet says so once, at the first picture it leaves out.
    const auto report_full = [&] {
      // exchange returns the old flag, so only the first call reports.
      if (std::exchange(full_told, true)) return;
      report(DataCountCapText("絵", SpriteSheet::kMaxEntries, "枚"));
    };
    // Commands and options ignore ASCII case; names are used as written.
    const std::string command = LowerAscii(words[0]);
    if (command == "image") {
      if (words.size() != 2) {
        report("image needs 1 name");
      } else {
        sheet.imageName = words[1];
      }
    } else if (command == "filter") {
      // A wrong word count leaves the mode empty, which ends in the message below with the filter
      // unchanged.
      const std::string mode = words.size() == 2 ? LowerAscii(words[1]) : std::string();
      if (mode == "point" || mode == "nearest" || mode == "dot") {
        sheet.filter = 1;
      } else if (mode == "smooth" || mode == "linear") {
        sheet.filter = 0;
      } else {
        report("filter must be point or smooth");
      }
    } else if (command == "rect" || command == "grid") {
      const bool grid = command == "grid";
      ShapeLine shape;
      std::string message, detail;
      if (!ReadShape(words, grid, &shape, &message, &detail)) {
        report(message);
        if (!detail.empty()) report(detail);
      } else if (!grid) {
        if (sheet.FindFrame(shape.name) >= 0) {
          report("duplicate frame name: " + shape.name);
        } else if (sheet.PicturesFull()) {
          report_full();
        } else {
          sheet.AddFrame(ShapeFrame(shape, shape.name, shape.x, shape.y));
        }
      } else if (sheet.FindGrid(shape.name) != nullptr || sheet.FindFrame(shape.name) >= 0) {
        report("duplicate grid name: " + shape.name);
      } else {
        // Without cols the grid is a single row.
        const std::int32_t cols = shape.cols > 0 ? shape.cols : shape.count;
        // Must come before the pictures: AddGridFrame fills the grid opened last.
        sheet.AddGrid(shape.name);
        sheet.ReserveFrames(shape.count);
        SpriteFrame cell = ShapeFrame(shape, {}, 0, 0);
        for (std::int32_t i = 0; i < shape.count; ++i) {
          // Cells run left to right, then down: with cols 4 and 16 x 16 cells from 0, 0, cell 5
          // lies at 16, 16. The 64-bit product lets the range test below see a position too large
          // for the frame.
          const std::int64_t x = shape.x + static_cast<std::int64_t>(i % cols) * shape.w;
          const std::int64_t y = shape.y + static_cast<std::int64_t>(i / cols) * shape.h;
          if (sheet.PicturesFull()) {
            report_full();
            break;
          }
          if (x > INT32_MAX || y > INT32_MAX) {
            report("too many frames: " + shape.name);
            break;
          }
          // The size is sound here: only a name taken already is refused.
          cell.x = static_cast<std::int32_t>(x);
          cell.y = static_cast<std::int32_t>(y);
          if (sheet.AddGridFrame(cell) < 0) {
            // The grid is new and each pass makes one AddGridFrame call, so i equals the position
            // the sheet refused.
            const std::string name = shape.name + "_" + std::to_string(i);
            report("duplicate frame name: " + name);
          }
        }
      }
    } else if (command == "anim") {
      if (words.size() < 3) {
        report("anim needs a name and frames");
      } else if (sheet.FindAnimation(words[1]) >= 0) {
        report("duplicate anim name: " + words[1]);
      } else {
        SpriteAnimation animation;
        animation.name = words[1];
        bool dropped = false;
        for (std::size_t i = 2; i < words.size() && !dropped; ++i) {
          // Options are tested before names, so a picture called "loop" cannot be listed in an
          // animation by that name.
          const std::string option = LowerAscii(words[i]);
          if (option == "fps") {
            double fps = 0;
            // The test after the cast refuses numbers such as 1e300, which are finite as a double
            // but not as a float.
            if (i + 1 >= words.size() || !SheetReal(words[i + 1], fps) || !(fps > 0) ||
                !std::isfinite(static_cast<float>(fps))) {
              report("fps needs a positive number");
              dropped = true;
            } else {
              animation.fps = static_cast<float>(fps);
              ++i;
            }
          } else if (option == "loop") {
            animation.loop = true;
          } else if (option == "once") {
            animation.loop = false;
          } else if (const std::int32_t frame = sheet.FindFrame(words[i]); frame >= 0) {
            animation.frames.push_back(frame);
          } else if (const std::vector<std::int32_t>* grid = sheet.FindGrid(words[i])) {
            // A grid name stands for all its pictures in position order, without the skipped ones.
            animation.frames.insert(animation.frames.end(), grid->begin(), grid->end());
          } else {
            report("unknown frame in anim: " + words[i]);
            // An unknown name is left out and reported; the animation is still made from the other
            // words.
            continue;
          }
          // Checked after each word, so the list passes the cap by at most one grid before the
          // animation is dropped.
          if (animation.frames.size() > static_cast<std::size_t>(SpriteSheet::kMaxEntries)) {
            report("too many frames in anim: " + animation.name);
            dropped = true;
          }
        }
        if (!dropped) {
          if (animation.frames.empty()) {
            report("anim has no frames: " + animation.name);
          } else if (!sheet.AnimationFramesFit(animation.frames.size())) {
            report("no room left for the frames of anim: " + animation.name);
          } else {
            sheet.AddAnimation(std::move(animation));
          }
        }
      }
    } else {
      report("unknown command: " + words[0]);
    }
    if (end == text.size()) break;
  }
  // Applies a size that was known before the text was read; otherwise the coordinates wait for
  // SetImageSize.
  if (sheet.imageWidth > 0 && sheet.imageHeight > 0) sheet.SetImageSize(sheet.imageWidth, sheet.imageHeight);
  return problems.size() == problems_before;
}

SpriteHandle MakeFrameHandle(std::int32_t sheet, std::int32_t index) {
  // As unsigned, a negative number becomes a huge one, so one comparison covers both ends of the
  // range.
  if (static_cast<std::uint32_t>(sheet) >= static_cast<std::uint32_t>(kSheetNumberLimit) ||
      static_cast<std::uint32_t>(index) > static_cast<std::uint32_t>(kMaxSpriteIndex)) {
    return 0;
  }
  // Sheet 3 with index 5 gives 3 * 4194304 + 6 = 12582918. The + 1 keeps the low bits above 0, so
  // even sheet 0 with index 0 differs from the empty handle.
  return (sheet << 22) | (index + 1);
}

SpriteHandle MakeAnimationHandle(std::int32_t sheet, std::int32_t index) {
  const SpriteHandle frame = MakeFrameHandle(sheet, index);
  // A failed handle must stay 0; setting the animation bit on it would make it look like a handle.
  return frame == 0 ? 0 : frame | (1 << 30);
}

bool IsAnimationHandle(SpriteHandle handle) {
  return handle > 0 && (handle & (1 << 30)) != 0 && (handle & 0x3FFFFF) != 0;
}

std::int32_t SpriteHandleSheet(SpriteHandle handle) {
  // The mask removes the animation bit, so both kinds of handle give their sheet.
  return handle > 0 && (handle & 0x3FFFFF) != 0 ? (handle >> 22) & 0xFF : -1;
}

// An index part of 0 also comes out as -1.
std::int32_t SpriteHandleIndex(SpriteHandle handle) { return handle > 0 ? (handle & 0x3FFFFF) - 1 : -1; }

}  // namespace torvex
