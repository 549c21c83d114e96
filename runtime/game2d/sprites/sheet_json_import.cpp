/*
 * Reads an exported sheet in two ways: a full JSON parse for the values, and a light scan of the
 * raw text for the order of the frame keys. The order matters because tags and slice pivots refer
 * to pictures by position. The import first lists the entries, then gathers slice pivots, adds the
 * pictures, and last builds animations from tags and from named lists. An entry that is refused
 * keeps its position with index -1, so the numbers in the tags still match. Faults in single
 * pictures or animations are appended to the problem list and the work goes on.
 */
#include "runtime/game2d/sprites/sheet_json_import.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "runtime/core/json_parser.h"
#include "runtime/game2d/data_file_caps.h"

namespace torvex {
namespace {

// Keeps rounded values well inside the int32 range, so the cast in SheetJsonRoundedInt is always
// defined.
constexpr double kSheetJsonNumberLimit = 1000000000.0;
constexpr std::int64_t kSheetJsonCountLimit = 1000000;
constexpr std::int32_t kSheetJsonRepeatCap = 64;
constexpr int kSheetJsonScanDepth = 64;

// Changes ASCII letters only and byte for byte, so the result has the same length as the input and
// UTF-8 sequences pass through unchanged. StripImageExtension relies on the equal length.
std::string SheetJsonLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A finite number within the sheet range, rounded half up.
std::optional<std::int32_t> SheetJsonRoundedInt(const JsonValue& value) {
  if (!value.IsNumber() || !std::isfinite(value.number) || value.number < -kSheetJsonNumberLimit ||
      value.number > kSheetJsonNumberLimit) {
    return std::nullopt;
  }
  // Halves go toward positive infinity: 2.5 gives 3 and -2.5 gives -2.
  return static_cast<std::int32_t>(std::floor(value.number + 0.5));
}

// A rounded integer, or a text of ASCII digits only up to a million.
std::optional<std::int32_t> SheetJsonCount(const JsonValue& value) {
  // Values that are not text take the rounding path and may come out negative; the digits-only
  // rule holds for text alone.
  if (!value.IsString()) return SheetJsonRoundedInt(value);
  const std::string& text = value.text;
  if (text.empty()) return std::nullopt;
  std::int64_t count = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    count = count * 10 + (c - '0');
    // Tested after each digit, so count cannot overflow however long the text is: "1000000" passes
    // and "1000001" does not.
    if (count > kSheetJsonCountLimit) return std::nullopt;
  }
  return static_cast<std::int32_t>(count);
}

struct SheetJsonRect {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
};

// All four numbers must be readable or there is no rectangle. Signs and zero sizes are not judged
// here, since a trim offset and a picture area have different rules; AddPictures checks the
// picture area itself.
std::optional<SheetJsonRect> SheetJsonReadRect(const JsonValue& value) {
  if (!value.IsObject()) return std::nullopt;
  const auto x = SheetJsonRoundedInt(value.Find("x")), y = SheetJsonRoundedInt(value.Find("y"));
  const auto w = SheetJsonRoundedInt(value.Find("w")), h = SheetJsonRoundedInt(value.Find("h"));
  if (!x || !y || !w || !h) return std::nullopt;
  return SheetJsonRect{*x, *y, *w, *h};
}

// An array's elements; for an object one null value per member (exports
// that wrote a list as an object are counted, not read); else nothing.
void SheetJsonForEachElement(const JsonValue& value, const std::function<void(const JsonValue&)>& visit) {
  if (value.IsArray()) {
    for (const JsonValue& element : value.elements) visit(element);
  } else if (value.IsObject()) {
    // The null values keep the count right: frameTags written as an object with two members makes
    // ReadFrameTags report tags 0 and 1 instead of passing over them.
    for (std::size_t i = 0; i < value.members.size(); ++i) visit(JsonValue::NullValue());
  }
}

// Member names in ascending byte order: the order this import promises
// whatever order the reader keeps its members in.
std::vector<std::string> SheetJsonSortedNames(const JsonValue& object) {
  std::vector<std::string> names;
  names.reserve(object.members.size());
  for (const auto& member : object.members) names.push_back(member.first);
  // Bytes compare as unsigned, so names in UTF-8 sort after ASCII ones even where char is signed.
  // Digits are not read as numbers: "run10" comes before "run2".
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char l, char r) {
      return static_cast<unsigned char>(l) < static_cast<unsigned char>(r);
    });
  });
  return names;
}

// --- The key-order scan over the raw text ---------------------------------

class SheetJsonKeyScan final {
 public:
  explicit SheetJsonKeyScan(std::string_view text) : m_text(text) {}

  // Walks the root object once and steps over the members it does not need. A `frames` that is an
  // array is skipped like other values, so the result is then false. If `frames` objects occur
  // twice, the list is cleared and the later one counts. Text after the closing brace of the root
  // is not looked at.
  bool Run(std::vector<std::string>* keys) {
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF") m_pos = 3;
    SkipBlanks();
    if (!Take('{')) return false;
    bool collected = false;
    while (true) {
      SkipBlanks();
      if (Take('}')) return collected;
      std::string key;
      if (!Key(&key)) return false;
      if (key == "frames" && Peek() == '{') {
        keys->clear();
        if (!FrameKeys(keys)) return false;
        collected = true;
      } else if (!SkipValue(2)) {
        return false;
      }
      SkipBlanks();
      if (Take(',')) continue;
      return Take('}') && collected;
    }
  }

 private:
  // Gives NUL at the end of the text, which matches none of the characters the callers test for,
  // so they can look ahead without a bounds check.
  char Peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
  bool Take(char c) {
    if (m_pos >= m_text.size() || m_text[m_pos] != c) return false;
    ++m_pos;
    return true;
  }
  // When only blanks remain the search gives npos, the largest size, and min turns that into the
  // end of the text.
  void SkipBlanks() { m_pos = std::min(m_text.size(), m_text.find_first_not_of(" \t\r\n", m_pos)); }

  // From a double quote to the next one that no backslash escapes; the
  // quoted text, decoded by the JSON reader when `decoded` is given.
  bool String(std::string* decoded) {
    if (Peek() != '"') return false;
    // Starts behind the opening quote. A backslash skips two characters, so in "a\"b" the inner
    // quote does not end the string. The skip can land past the end of the text, which is why the
    // next test uses >=.
    std::size_t i = m_pos + 1;
    while (i < m_text.size() && m_text[i] != '"') i += m_text[i] == '\\' ? 2 : 1;
    if (i >= m_text.size()) return false;
    const std::string_view quoted = m_text.substr(m_pos, i + 1 - m_pos);
    m_pos = i + 1;
    if (decoded == nullptr) return true;
    // The quoted piece is parsed as a document of its own, so a key written with escapes decodes
    // to the same name as in the full parse and can be found there.
    JsonParser parser{quoted.data(), quoted.size()};
    JsonValue value;
    if (!parser.Parse(value) || !value.IsString()) return false;
    *decoded = std::move(value.text);
    return true;
  }

  // A key, then blanks, ':' and blanks.
  bool Key(std::string* key) {
    if (!String(key)) return false;
    SkipBlanks();
    if (!Take(':')) return false;
    SkipBlanks();
    return true;
  }

  bool FrameKeys(std::vector<std::string>* keys) {
    // Run has already seen the brace, so this Take succeeds.
    Take('{');
    while (true) {
      SkipBlanks();
      if (Take('}')) return true;
      std::string key;
      // The root is level 1 and `frames` level 2, so a picture's value opens level 3.
      if (!Key(&key) || !SkipValue(3)) return false;
      keys->push_back(std::move(key));
      SkipBlanks();
      if (Take(',')) continue;
      return Take('}');
    }
  }

  // One value; `depth` is the nesting it opens when it is an array or an
  // object (the root object is 1).
  bool SkipValue(int depth) {
    const char c = Peek();
    if (c == '"') return String(nullptr);
    if (c == '[' || c == '{') {
      // Bounds the recursion on deeply nested text: level 64 is still entered, level 65 ends the
      // scan with false.
      if (depth > kSheetJsonScanDepth) return false;
      const char close = c == '[' ? ']' : '}';
      ++m_pos;
      while (true) {
        SkipBlanks();
        if (Take(close)) return true;
        std::string key;
        // Keys inside skipped objects are decoded too, so one that does not decode fails the whole
        // scan.
        if (close == '}' && !Key(&key)) return false;
        if (!SkipValue(depth + 1)) return false;
        SkipBlanks();
        if (Take(',')) continue;
        return Take(close);
      }
    }
    // Numbers, true, false and null are taken as a run of characters up to a blank, comma or
    // closing bracket, without checking their spelling. An empty run, as in "a":, is a fault.
    const std::size_t start = m_pos;
    while (m_pos < m_text.size()) {
      const char b = m_text[m_pos];
      if (b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == ',' || b == ']' || b == '}') break;
      ++m_pos;
    }
    return m_pos > start;
  }

  std::string_view m_text;
  std::size_t m_pos = 0;
};

// --- The import -------------------------------------------------------------

struct SheetJsonEntry {
  std::string name;
  // Points into the parsed tree that is local to Run, so entries are usable only while that call
  // lasts.
  const JsonValue* value = nullptr;
  std::int32_t index = -1;  // picture index in the sheet, -1 when not added
  float duration = 0;       // seconds; 0 when none
};

// A pivot in pixels of the untrimmed source picture, valid from the given picture number on until
// a later record takes over.
struct SheetJsonSlicePivot {
  std::int32_t picture = 0;
  double x = 0, y = 0;
};

class SheetJsonImport final {
 public:
  SheetJsonImport(SpriteSheet& sheet, std::vector<SheetProblem>& problems) : m_sheet(sheet), m_problems(problems) {}

  bool Run(std::string_view text) {
    // Cleared before parsing, so a text that cannot be read leaves no pictures of an earlier sheet
    // behind.
    m_sheet.Clear();
    JsonParser parser{text.data(), text.size()};
    JsonValue root;
    if (!parser.Parse(root)) {
      Report("JSON として読めません（" + parser.error + "）");
      return false;
    }
    if (!root.IsObject()) {
      Report("JSON の頭が { … } ではありません");
      return false;
    }
    const JsonValue& meta = root.Find("meta");
    const bool aseprite = SheetJsonLower(meta.Find("app").AsString()).find("aseprite") != std::string::npos;
    if (meta.Find("image").IsString()) {
      const std::string& image = meta.Find("image").text;
      // Only the part after the last slash of either kind is kept: "art/hero.png" gives the image
      // name "hero".
      const std::size_t slash = image.find_last_of("/\\");
      m_sheet.imageName = StripImageExtension(slash == std::string::npos ? image : image.substr(slash + 1));
    }
    // Filter 1 is point sampling, the value LoadMapImage stores for it; Aseprite exports get it by
    // default.
    m_sheet.filter = aseprite ? 1 : 0;
    if (!ReadEntries(text, root.Find("frames"), aseprite)) return false;
    ReadSlicePivots(meta.Find("slices"));
    AddPictures();
    const JsonValue& tags = meta.Find("frameTags");
    ReadFrameTags(tags);
    // An Aseprite export without tags becomes one looping animation named after the image. It is
    // not made when a picture has that name, because FindSheetFrame tries animations first and the
    // picture could no longer be reached by name.
    if (aseprite && tags.Count() == 0 && m_entries.size() > 1 && !m_sheet.imageName.empty() &&
        m_sheet.FindFrame(m_sheet.imageName) < 0) {
      // These are entry positions, not picture numbers; MakeAnimation translates them and drops
      // the refused ones.
      std::vector<std::int32_t> all(m_entries.size());
      for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::int32_t>(i);
      MakeAnimation(m_sheet.imageName, all, true);
    }
    // Runs after AddPictures, whose names it looks up, and after the tags, so a tag's animation
    // keeps its name when both lists use it.
    ReadNamedAnimations(root.Find("animations"));
    const JsonValue& size = meta.Find("size");
    // The size from the export is a first value; Game2DSheetList::LoadAtlas later sets the size of
    // the picture it really loaded.
    const auto w = SheetJsonRoundedInt(size.Find("w")), h = SheetJsonRoundedInt(size.Find("h"));
    if (w && h && *w > 0 && *h > 0) m_sheet.SetImageSize(*w, *h);
    return m_sheet.FrameCount() > 0;
  }

 private:
  void Report(std::string message) { m_problems.push_back({0, std::move(message)}); }

  bool ReadEntries(std::string_view text, const JsonValue& frames, bool aseprite) {
    if (frames.IsArray()) {
      for (std::size_t i = 0; i < frames.elements.size(); ++i) {
        const JsonValue& element = frames.elements[i];
        std::string name = element.Find("filename").AsString();
        // An array entry without a file name is named by its position, "0", "1" and so on.
        if (name.empty()) name = std::to_string(i);
        m_entries.push_back({std::move(name), &element});
      }
      return true;
    }
    if (!frames.IsObject()) {
      Report("frames がありません（TexturePacker・Aseprite の JSON の書き出しを使ってください）");
      return false;
    }
    // The parsed object has lost the order of its keys; the text keeps it.
    std::vector<std::string> keys;
    // The scanned order is used only if it has as many keys as the parsed object and each of them
    // exists there. Otherwise the names are sorted, which can shift positions: "walk 10" sorts
    // before "walk 2", so a tag from 2 to 5 may then cover other pictures.
    bool in_text_order = ReadJsonFrameKeyOrder(text, &keys) && keys.size() == frames.members.size();
    for (std::size_t i = 0; in_text_order && i < keys.size(); ++i) in_text_order = frames.Contains(keys[i]);
    if (!in_text_order) {
      keys = SheetJsonSortedNames(frames);
      if (aseprite) {
        Report("frames の並びを取り出せませんでした（名前の順で読みます。アニメのコマがずれることがあります）");
      }
    }
    for (std::string& key : keys) {
      // The value is looked up before the key is moved into the entry.
      const JsonValue* value = &frames.Find(key);
      m_entries.push_back({std::move(key), value});
    }
    return true;
  }

  // Only the first slice that gives any pivot counts.
  void ReadSlicePivots(const JsonValue& slices) {
    SheetJsonForEachElement(slices, [this](const JsonValue& slice) {
      // Tested per slice and not per key, so the slice that gives the first pivot still adds the
      // rest of its keys, and later slices add none.
      if (!m_slice_pivots.empty()) return;
      SheetJsonForEachElement(slice.Find("keys"), [this](const JsonValue& key) {
        const JsonValue& pivot = key.Find("pivot");
        const std::optional<SheetJsonRect> bounds = SheetJsonReadRect(key.Find("bounds"));
        const auto px = SheetJsonRoundedInt(pivot.Find("x")), py = SheetJsonRoundedInt(pivot.Find("y"));
        if (!pivot.IsObject() || !bounds || !px || !py) return;
        SheetJsonSlicePivot record;
        // A key without a readable frame number counts from picture 0.
        record.picture = SheetJsonRoundedInt(key.Find("frame")).value_or(0);
        // The pivot is relative to the slice's bounds: bounds at x 10 with pivot x 4 gives 14 in
        // the source picture.
        record.x = static_cast<double>(bounds->x) + *px;
        record.y = static_cast<double>(bounds->y) + *py;
        m_slice_pivots.push_back(record);
      });
    });
  }

  // The record of the greatest picture number <= i (the later of equal
  // numbers); the first record when all lie after i.
  const SheetJsonSlicePivot& SlicePivotFor(std::int32_t i) const {
    // With records for pictures 0, 4 and 4, picture 2 gets the first and picture 7 the last. The
    // list must not be empty, since front() is the fallback; AddPictures checks that before
    // calling.
    const SheetJsonSlicePivot* best = nullptr;
    for (const SheetJsonSlicePivot& record : m_slice_pivots) {
      if (record.picture <= i && (best == nullptr || record.picture >= best->picture)) best = &record;
    }
    return best != nullptr ? *best : m_slice_pivots.front();
  }

  void AddPictures() {
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
      SheetJsonEntry& entry = m_entries[i];
      const JsonValue& value = *entry.value;
      const std::string name = StripImageExtension(entry.name);
      if (value.Find("rotated").AsBool()) {
        Report(name + ": 回して詰めた絵（rotated）は読めません。書き出すときに回転（Allow rotation）を切ってください");
        // The entry stays in the list with index -1, so the positions of later entries do not
        // move.
        continue;
      }
      const std::optional<SheetJsonRect> rect = SheetJsonReadRect(value.Find("frame"));
      // The sizes must be positive also because the pivot is divided by them below.
      if (!rect || rect->x < 0 || rect->y < 0 || rect->w <= 0 || rect->h <= 0) {
        Report(name + ": frame {x, y, w, h} が読めません");
        continue;
      }
      // Trimmed pictures: offset in, and size of, the untrimmed source.
      double ox = 0, oy = 0, sw = rect->w, sh = rect->h;
      const JsonValue& source_rect = value.Find("spriteSourceSize");
      // Either sign of trimming is enough: the flag, or the presence of the offset rectangle. If
      // one of the two parts is unreadable, its default stays: no offset, or the packed size.
      if (value.Find("trimmed").AsBool() || source_rect.IsObject()) {
        if (const std::optional<SheetJsonRect> offset = SheetJsonReadRect(source_rect)) {
          ox = offset->x;
          oy = offset->y;
        }
        const JsonValue& source = value.Find("sourceSize");
        const auto w = SheetJsonRoundedInt(source.Find("w")), h = SheetJsonRoundedInt(source.Find("h"));
        if (w && h && *w > 0 && *h > 0) {
          sw = *w;
          sh = *h;
        }
      }
      // Without a pivot in the export, the centre of the untrimmed source is used, so a trimmed
      // animation does not jitter around its changing outlines.
      double px = sw * 0.5, py = sh * 0.5;
      const JsonValue& pivot = value.Find("pivot");
      // A picture's own pivot is a fraction of the source size, so it is scaled to pixels here to
      // match the slice pivots.
      if (pivot.IsObject() && pivot.Find("x").IsNumber() && pivot.Find("y").IsNumber()) {
        px = pivot.Find("x").number * sw;
        py = pivot.Find("y").number * sh;
      }
      if (!m_slice_pivots.empty()) {
        // Chosen by entry position, not by the number of pictures added so far, and it replaces
        // the picture's own pivot.
        const SheetJsonSlicePivot& record = SlicePivotFor(static_cast<std::int32_t>(i));
        px = record.x;
        py = record.y;
      }
      SpriteFrame frame;
      frame.name = name;
      frame.x = rect->x;
      frame.y = rect->y;
      frame.w = rect->w;
      frame.h = rect->h;
      // Moves the pivot from source pixels to a fraction of the packed picture. Source 64x64,
      // packed 32x40 at offset 16,20 and a pivot at 32,32 give (32-16)/32 = 0.5 and (32-20)/40 =
      // 0.3. The result may lie outside 0 to 1 when the pivot falls in the trimmed border.
      frame.pivotX = static_cast<float>((px - ox) / rect->w);
      frame.pivotY = static_cast<float>((py - oy) / rect->h);
      // Tested before AddFrame, so that a negative result from it can be reported as a repeated
      // name.
      if (m_sheet.PicturesFull()) {
        // Said once: the entries after it are left out with it.
        Report(DataCountCapText("絵", SpriteSheet::kMaxEntries, "枚"));
        break;
      }
      // Names are compared without their image ending, so "a.png" and "a.jpg" in one export clash.
      entry.index = m_sheet.AddFrame(std::move(frame));
      if (entry.index < 0) {
        Report("同じ名前の絵が 2 つあります: " + name);
        continue;
      }
      const std::optional<std::int32_t> duration = SheetJsonRoundedInt(value.Find("duration"));
      // Milliseconds become seconds, 100 giving 0.1; zero or less leaves the entry untimed.
      if (duration && *duration > 0) entry.duration = static_cast<float>(*duration / 1000.0);
    }
  }

  void ReadFrameTags(const JsonValue& tags) {
    std::int32_t position = 0;
    SheetJsonForEachElement(tags, [this, &position](const JsonValue& tag) {
      // Counted before the checks, so a reported number is the tag's place in the list even after
      // bad tags.
      const std::int32_t t = position++;
      const std::string name = tag.Find("name").AsString();
      const auto from = SheetJsonRoundedInt(tag.Find("from")), to = SheetJsonRoundedInt(tag.Find("to"));
      // Both ends are inclusive, so `to` must be below the number of entries and may equal `from`.
      if (name.empty() || !from || !to || *from < 0 || *to < *from ||
          *to >= static_cast<std::int64_t>(m_entries.size())) {
        Report("frameTags の " + std::to_string(t) + " 番目（" + name + "）の from / to が読めません");
        return;
      }
      const JsonValue& direction_value = tag.Find("direction");
      const std::string direction = direction_value.IsString() ? SheetJsonLower(direction_value.text) : "forward";
      std::vector<std::int32_t> sequence;
      // For a tag from 2 to 5, reverse gives 5 4 3 2 and pingpong_reverse gives 5 4 3 2 3 4. The
      // way back leaves out both ends, so neither shows twice in a row when the animation loops; a
      // tag of one or two pictures gets no way back.
      if (direction == "reverse" || direction == "pingpong_reverse") {
        for (std::int32_t i = *to; i >= *from; --i) sequence.push_back(i);
        if (direction == "pingpong_reverse") {
          for (std::int32_t i = *from + 1; i <= *to - 1; ++i) sequence.push_back(i);
        }
      } else {
        if (direction != "forward" && direction != "pingpong") {
          Report("frameTags の " + name + ": 知らない direction（" + direction + "）。forward で読みます");
        }
        for (std::int32_t i = *from; i <= *to; ++i) sequence.push_back(i);
        // From 2 to 5 this gives 2 3 4 5 4 3.
        if (direction == "pingpong") {
          for (std::int32_t i = *to - 1; i >= *from + 1; --i) sequence.push_back(i);
        }
      }
      // A missing, unreadable or non-positive repeat means looping without end. A positive one is
      // written out as frames, because the animation takes only a loop flag here: three positions
      // with repeat 2 become six that play once. The cap limits how long that list can grow.
      const std::int32_t repeat = std::min(SheetJsonCount(tag.Find("repeat")).value_or(0), kSheetJsonRepeatCap);
      if (repeat > 0) {
        std::vector<std::int32_t> repeated;
        repeated.reserve(sequence.size() * static_cast<std::size_t>(repeat));
        for (std::int32_t r = 0; r < repeat; ++r) repeated.insert(repeated.end(), sequence.begin(), sequence.end());
        sequence = std::move(repeated);
      }
      MakeAnimation(name, sequence, repeat <= 0);
    });
  }

  // An animation over entry positions; positions whose picture was not
  // added are left out.
  void MakeAnimation(const std::string& name, const std::vector<std::int32_t>& positions, bool loop) {
    SpriteAnimation animation;
    animation.name = name;
    animation.loop = loop;
    bool timed = false;
    for (const std::int32_t position : positions) {
      if (position < 0 || position >= static_cast<std::int64_t>(m_entries.size())) continue;
      const SheetJsonEntry& entry = m_entries[static_cast<std::size_t>(position)];
      // Durations are pushed together with frames, so both lists stay parallel when an entry is
      // left out.
      if (entry.index < 0) continue;
      animation.frames.push_back(entry.index);
      animation.durations.push_back(entry.duration);
      // One timed picture is enough to keep the whole duration list, zeros of untimed pictures
      // included.
      timed = timed || entry.duration > 0;
    }
    if (animation.frames.empty()) {
      Report("アニメにコマがありません: " + name);
      return;
    }
    if (timed) {
      const float length = animation.Length();
      // The average rate: 4 frames with a length of 0.5 s give 8 per second.
      if (length > 0) animation.fps = static_cast<float>(animation.frames.size()) / length;
    } else {
      // With no times at all the list is emptied, and fps keeps the value a new SpriteAnimation
      // starts with.
      animation.durations.clear();
    }
    // Checked first, so that a negative result of AddAnimation can be reported as a repeated name.
    if (!m_sheet.AnimationFramesFit(animation.frames.size())) {
      Report("アニメのコマが入りきりません: " + name);
    } else if (m_sheet.AddAnimation(std::move(animation)) < 0) {
      Report("同じ名前のアニメが 2 つあります: " + name);
    }
  }

  void ReadNamedAnimations(const JsonValue& animations) {
    if (!animations.IsObject()) return;
    // Sorted, so animations are added in the same order whatever order the parser holds its
    // members in.
    for (const std::string& name : SheetJsonSortedNames(animations)) {
      SpriteAnimation animation;
      animation.name = name;
      SheetJsonForEachElement(animations.Find(name), [this, &animation](const JsonValue& element) {
        const std::string picture = StripImageExtension(element.AsString());
        // Looked up by name among the added pictures, so a refused picture counts as missing. It
        // is reported and dropped, and the animation keeps the rest.
        const std::int32_t index = m_sheet.FindFrame(picture);
        if (index >= 0) {
          animation.frames.push_back(index);
        } else {
          Report("animations の " + animation.name + ": 無い絵 " + picture);
        }
      });
      if (animation.frames.empty()) {
        Report("アニメにコマがありません: " + name);
      } else if (!m_sheet.AnimationFramesFit(animation.frames.size())) {
        Report("アニメのコマが入りきりません: " + name);
      } else if (m_sheet.AddAnimation(std::move(animation)) < 0) {
        // Uses the loop's name, since the animation has been moved from by now.
        Report("同じ名前のアニメが 2 つあります: " + name);
      }
    }
  }

  SpriteSheet& m_sheet;
  std::vector<SheetProblem>& m_problems;
  std::vector<SheetJsonEntry> m_entries;
  std::vector<SheetJsonSlicePivot> m_slice_pivots;
};

}  // namespace

// Looks at the opening only; a true result does not mean that the text parses.
bool LooksLikeJsonObject(std::string_view text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '{';
}

std::string StripImageExtension(std::string_view name) {
  static constexpr std::string_view kExtensions[] = {".png", ".jpg", ".jpeg", ".bmp",      ".gif",
                                                     ".tga", ".webp", ".ase", ".aseprite", ".vkc"};
  const std::string lower = SheetJsonLower(name);
  for (const std::string_view extension : kExtensions) {
    // The strict size test leaves a name that is nothing but an ending, such as ".png", as it is.
    // One ending is removed at most: "hero.png.jpg" gives "hero.png".
    if (lower.size() > extension.size() && lower.compare(lower.size() - extension.size(), extension.size(),
                                                         extension) == 0) {
      return std::string(name.substr(0, name.size() - extension.size()));
    }
  }
  return std::string(name);
}

bool ReadJsonFrameKeyOrder(std::string_view text, std::vector<std::string>* keys) {
  keys->clear();
  return SheetJsonKeyScan(text).Run(keys);
}

bool ImportSpriteSheetJson(std::string_view text, SpriteSheet& sheet, std::vector<SheetProblem>& problems) {
  return SheetJsonImport(sheet, problems).Run(text);
}

}  // namespace torvex
