/*
 * Draws the built-in pictures of a transition and turns all its pictures into FX items.
 * DrawSceneTransPicturesAhead may start worker threads for the caption and the animated line
 * pictures before the transition plays. PrepareTransitionPictures later takes their results, or
 * draws what is not there, makes one item per part and registers the generated rule images;
 * RemoveTransitionPictures releases both. BuiltinImageCache joins the two stages: it holds up to
 * eight line pictures and one running job each for lines and caption. It takes no lock, because a
 * worker writes only to its own job and results enter the cache on the calling thread.
 */
#include "runtime/scenario/transitions/transition_pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <system_error>
#include <thread>

#include "platform/side_by_side.h"
#include "platform/text.h"
#include "runtime/effects/fx_items.h"
#include "runtime/effects/layers/rule_image_cache.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/system_graphics.h"
#include "runtime/render/render_core.h"
#include "runtime/scenario/transitions/transition_params.h"
#include "runtime/scenario/transitions/transition_playback.h"
#include "runtime/text/font_settings.h"

namespace torvex {
namespace {

// The drawing code indexes the buffer of BgraPicture::Blank() with these sizes, so they must match
// it. The centre 640, 360 and the caption margins are written out as numbers below and have to
// change along with them.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// Frames and MissingFrames stop at this number too, so one animation cannot push out its own
// pictures. Below kAnimatedFrames, an animation would lose frames.
constexpr std::size_t kCacheSize = 8;
// An animated built-in picture: its first frame and five more.
constexpr std::int32_t kAnimatedFrames = 6;
constexpr double kTwoPi = 2 * std::numbers::pi;

// Turns 0xRRGGBB into the byte order blue, green, red, alpha: 0xFF8000 is stored as 00, 80, FF and
// then the alpha.
void PutColour(std::uint8_t* p, std::int32_t colour, std::uint8_t alpha) {
  p[0] = colour & 0xFF;
  p[1] = (colour >> 8) & 0xFF;
  p[2] = (colour >> 16) & 0xFF;
  p[3] = alpha;
}

// Guards code that reads the buffer by width and height: an empty picture, or one whose buffer
// does not fit its size, is refused.
bool IsWhole(const BgraPicture& p) {
  return p.width > 0 && p.height > 0 && p.pixels.size() == static_cast<std::size_t>(p.width) * p.height * 4;
}

// Splits at LF and at a backslash followed by `n`.
std::vector<std::string> CaptionLines(const std::string& text) {
  // Starts with one empty line so that back() is valid from the first character. Empty text gives
  // one empty line, and a break at the end adds an empty last line.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      lines.emplace_back();
    } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      lines.emplace_back();
      ++i;
    } else {
      lines.back() += text[i];
    }
  }
  // Lines after the eighth are dropped.
  if (lines.size() > 8) lines.resize(8);
  return lines;
}

std::int32_t PartFrameInterval(const SceneTransDefinition& definition, std::size_t part) {
  // A part without an entry in the frame list counts as still.
  return part < definition.frames.size() ? definition.frames[part].interval_ms : 0;
}

// A built-in picture that animates through kAnimatedFrames drawn frames.
bool IsAnimatedBuiltin(const std::string& kind, std::int32_t interval) {
  return kind != "fill" && kind != "caption" && interval > 0;
}

}  // namespace

// Draws 120 wedges that point at the centre and widen towards the edge. The result depends only on
// the three arguments, which is what allows it to be cached and drawn on any thread.
BgraPicture GenerateLinesFrame(std::int32_t colour, std::int32_t seed, std::int32_t frame) {
  BgraPicture out = BgraPicture::Blank();
  // Distance from the centre to a corner, about 734 pixels. The start radii and the blank middle
  // are fractions of it.
  const double d = std::sqrt(640.0 * 640.0 + 360.0 * 360.0);
  std::uint32_t k = static_cast<std::uint32_t>(frame) * 40503u - static_cast<std::uint32_t>(seed) * 1640531535u + 17u;
  // The xorshift steps below turn 0 into 0 for ever, which would make all the lines the same, so a
  // zero state is replaced.
  if (k == 0) k = 0x9E3779B9u;
  auto draw = [&k] {
    k ^= k << 13;
    k ^= k >> 17;
    k ^= k << 5;
    // The top 24 bits divided by 2^24 give a value from 0 up to but not including 1.
    return static_cast<double>(k >> 8) * (1.0 / 16777216.0);
  };
  struct Line {
    double theta, w, s, strength;
  };
  std::vector<Line> lines(120);
  // Each bin covers a quarter of a degree and lists the lines that can touch it, so a pixel tests
  // a few lines instead of all 120.
  std::vector<std::vector<int>> bins(1440);
  for (int j = 0; j < 120; ++j) {
    Line& l = lines[j];
    // These four draws use up the random sequence in this order. Swapping them or adding one
    // changes the picture for every seed.
    l.theta = draw() * kTwoPi;
    l.w = draw() * 0.0095 + 0.0025;
    l.s = (draw() * 0.32 + 0.3) * d;
    l.strength = draw() * 0.45 + 0.55;
    // Slightly more than the line's greatest half-width, so rounding at a bin border cannot leave
    // out a line that reaches into it.
    const double m = 1.05 * l.w + 0.0001;
    const auto first = static_cast<long>(std::floor((l.theta - m) / kTwoPi * 1440));
    const auto last = static_cast<long>(std::floor((l.theta + m) / kTwoPi * 1440));
    // Wraps around the circle: bin -1 becomes 1439 and bin 1440 becomes 0. A plain % would keep -1
    // negative and index outside the vector.
    for (long b = first; b <= last; ++b) bins[static_cast<std::size_t>(((b % 1440) + 1440) % 1440)].push_back(j);
  }
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double dx = x + 0.5 - 640, dy = y + 0.5 - 360;
      const double t = std::sqrt(dx * dx + dy * dy);
      // Lines start no nearer than 0.3 of d, so nothing can be drawn here and the angle need not
      // be worked out.
      if (t < 0.28 * d) continue;
      double phi = std::atan2(dy, dx);
      if (phi < 0) phi += kTwoPi;
      // The modulo catches an angle that rounds up to a full turn, which would otherwise give bin
      // 1440.
      const auto bin = static_cast<std::size_t>(static_cast<long>(phi / kTwoPi * 1440) % 1440);
      double r = 0;
      for (int j : bins[bin]) {
        const Line& l = lines[j];
        if (l.s > t) continue;
        double delta = std::abs(phi - l.theta);
        // Takes the shorter way round, so that angles 6.27 and 0.01 are about 0.02 apart and a
        // line across the zero angle is not cut.
        if (delta > std::numbers::pi) delta = kTwoPi - delta;
        // Runs from 0 at the line's start to 1 at the corner distance; the half-width `h` grows
        // with it.
        const double q = (t - l.s) / (d - l.s);
        const double h = q * l.w;
        // Full strength in the inner half of the width, fading to the side, and faded in over the
        // first quarter of the length. With delta/h 0.75, q 0.1 and strength 0.8 this gives 0.5 *
        // 0.8 * 0.4 = 0.16, an alpha of 41. Where lines overlap the stronger one counts, so
        // crossings do not add up.
        if (h > 0 && delta < h) r = std::max(r, std::min(2 * (1 - delta / h), 1.0) * l.strength * std::min(4 * q, 1.0));
      }
      if (r > 0) {
        PutColour(&out.pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4], colour,
                  static_cast<std::uint8_t>(std::min(r * 255 + 0.5, 255.0)));
      }
    }
  }
  return out;
}

// Draws one picture by its kind. `fill` ignores seed and frame. Other kinds, `caption` among them,
// return false and leave `out` alone, since a caption needs the full params.
bool GenerateBuiltinImage(const std::string& kind, std::int32_t colour, std::int32_t seed, std::int32_t frame,
                          BgraPicture& out) {
  if (kind == "fill") {
    out = BgraPicture::Blank();
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) PutColour(&out.pixels[i], colour, 255);
    return true;
  }
  if (kind == "lines") {
    out = GenerateLinesFrame(colour, seed, frame);
    return true;
  }
  if (kind == "speed") {
    out = GenerateSpeedLinesImage(colour, seed, frame);
    return true;
  }
  return false;
}

BuiltinImageCache& BuiltinImageCache::Instance() {
  static BuiltinImageCache cache;
  return cache;
}

// Destroying a std::thread that is still joinable ends the process, so both workers are joined
// first.
BuiltinImageCache::~BuiltinImageCache() {
  if (m_ahead != nullptr && m_ahead->worker.joinable()) m_ahead->worker.join();
  JoinCaption();
}

// Takes in the ahead job before looking, so a picture that a worker already has in hand is not
// drawn a second time. Null when the kind cannot be drawn.
const BgraPicture* BuiltinImageCache::Get(const std::string& kind, std::int32_t colour, std::int32_t seed,
                                          std::int32_t frame) {
  TakeAhead(false, kind, colour, seed);
  return Lookup(kind, colour, seed, frame);
}

std::vector<const BgraPicture*> BuiltinImageCache::Frames(const std::string& kind, std::int32_t colour,
                                                          std::int32_t seed, std::int32_t count) {
  TakeAhead(false, kind, colour, seed);
  std::vector<const BgraPicture*> frames;
  // Each is the newest when it is found or drawn, so the cache, larger than
  // the count, lets an older picture go first.
  for (std::int32_t f = 0; f < count && frames.size() < kCacheSize; ++f) {
    // An entry can be null for a kind that cannot be drawn, so callers have to test each pointer.
    frames.push_back(Lookup(kind, colour, seed, f));
  }
  return frames;
}

const BgraPicture* BuiltinImageCache::Lookup(const std::string& kind, std::int32_t colour, std::int32_t seed,
                                             std::int32_t frame) {
  // Counts up before the search, so a found picture and a newly inserted one both get the newest
  // stamp.
  ++m_counter;
  if (Entry* e = Find(kind, colour, seed, frame)) {
    e->stamp = m_counter;
    return &e->picture;
  }
  Entry entry{kind, colour, seed, frame, {}, 0};
  if (!GenerateBuiltinImage(kind, colour, seed, frame, entry.picture)) return nullptr;
  return Insert(std::move(entry));
}

BuiltinImageCache::Entry* BuiltinImageCache::Find(const std::string& kind, std::int32_t colour, std::int32_t seed,
                                                  std::int32_t frame) {
  for (Entry& e : m_entries) {
    if (e.kind == kind && e.colour == colour && e.seed == seed && e.frame == frame) return &e;
  }
  return nullptr;
}

const BgraPicture* BuiltinImageCache::Insert(Entry entry) {
  if (m_entries.size() >= kCacheSize) {
    // Removes the entry with the smallest stamp, the one unused for the longest time.
    m_entries.erase(std::min_element(m_entries.begin(), m_entries.end(),
                                     [](const Entry& a, const Entry& b) { return a.stamp < b.stamp; }));
  }
  entry.stamp = m_counter;
  m_entries.push_back(std::move(entry));
  return &m_entries.back().picture;
}

namespace {

// Draws each entry's picture, one thread each beside the calling one.
template <typename EntryList>
void DrawBuiltinEntriesSideBySide(EntryList& entries, std::vector<char>& drawn) {
  drawn.assign(entries.size(), 0);
  RunSideBySide(entries.size(), [&](std::size_t i) {
    auto& e = entries[i];
    // Each index writes only its own entry and its own slot of `drawn`. That vector holds char
    // because vector<bool> packs its bits, and neighbouring writes from several threads would
    // collide.
    drawn[i] = GenerateBuiltinImage(e.kind, e.colour, e.seed, e.frame, e.picture) ? 1 : 0;
  });
}

}  // namespace

// Returns entries that carry only their key and an empty picture, ready to be drawn outside the
// cache. Contains may first take in a worker's result, which shortens the list.
std::vector<BuiltinImageCache::Entry> BuiltinImageCache::MissingFrames(const std::string& kind, std::int32_t colour,
                                                                      std::int32_t seed, std::int32_t frames) {
  std::vector<Entry> missing;
  for (std::int32_t f = 0; f < frames && missing.size() < kCacheSize; ++f) {
    if (!Contains(kind, colour, seed, f)) missing.push_back(Entry{kind, colour, seed, f, {}, 0});
  }
  return missing;
}

void BuiltinImageCache::InsertDrawn(std::vector<Entry>& entries, const std::vector<char>& drawn) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ++m_counter;
    const Entry& e = entries[i];
    // Skips failed pictures and keys that are already cached, so a key is held only once. The
    // counter rises per entry, which makes later frames newer than earlier ones.
    if (drawn[i] && Find(e.kind, e.colour, e.seed, e.frame) == nullptr) Insert(std::move(entries[i]));
  }
}

// Fills the cache with the missing frames and returns when they are drawn. A single missing frame
// is left to Lookup, which draws it on the calling thread.
void BuiltinImageCache::Prepare(const std::string& kind, std::int32_t colour, std::int32_t seed,
                                std::int32_t frames) {
  std::vector<Entry> missing = MissingFrames(kind, colour, seed, frames);
  if (missing.size() < 2) return;  // nothing to draw side by side
  std::vector<char> drawn;
  DrawBuiltinEntriesSideBySide(missing, drawn);
  InsertDrawn(missing, drawn);
}

// Starts drawing the missing frames on a worker and returns at once. One job runs at a time: if
// another is still there after TakeAhead, this request is dropped and the frames are drawn when
// first used.
void BuiltinImageCache::PrepareAhead(const std::string& kind, std::int32_t colour, std::int32_t seed,
                                     std::int32_t frames) {
  TakeAhead(false);
  if (m_ahead != nullptr) return;
  std::vector<Entry> missing = MissingFrames(kind, colour, seed, frames);
  // TakeAhead reads the first entry of a job, so a job must not be empty.
  if (missing.empty()) return;
  auto ahead = std::make_unique<Ahead>();
  ahead->entries = std::move(missing);
  // The worker keeps a plain pointer. The job stays at its heap address when the unique_ptr moves
  // into m_ahead, so the pointer holds until TakeAhead joins.
  Ahead* job = ahead.get();
  try {
    ahead->worker = std::thread([job] {
      DrawBuiltinEntriesSideBySide(job->entries, job->drawn);
      // Set after the last write to the job, so TakeAhead can tell without blocking that the join
      // will be short.
      job->done.store(true);
    });
  } catch (const std::system_error&) {
    return;  // no thread: drawn when first used
  }
  m_ahead = std::move(ahead);
}

// Moves the finished job into the cache. Without `wait`, a job for another look that is still
// drawing is left alone, but one for the wanted look is joined even if unfinished, because its
// frames would otherwise be drawn twice.
void BuiltinImageCache::TakeAhead(bool wait, const std::string& kind, std::int32_t colour, std::int32_t seed) {
  if (m_ahead == nullptr) return;
  const Entry& first = m_ahead->entries.front();
  // Can be read while the worker runs, because the worker writes the pictures and not the keys.
  const bool same = first.kind == kind && first.colour == colour && first.seed == seed;
  if (!wait && !same && !m_ahead->done.load()) return;
  m_ahead->worker.join();
  const std::unique_ptr<Ahead> ahead = std::move(m_ahead);
  InsertDrawn(ahead->entries, ahead->drawn);
}

// Can block: when the running job is for this look, TakeAhead waits for it before the search.
bool BuiltinImageCache::Contains(const std::string& kind, std::int32_t colour, std::int32_t seed,
                                 std::int32_t frame) {
  TakeAhead(false, kind, colour, seed);
  return Find(kind, colour, seed, frame) != nullptr;
}

void BuiltinImageCache::Clear() {
  // The job is taken in first; otherwise its pictures would enter the cache after it was cleared.
  TakeAhead(true);
  JoinCaption();
  m_entries.clear();
}

// Gathers what decides how a caption looks. The font is included, so a caption drawn ahead is not
// used after the default font changes.
BuiltinImageCache::CaptionLook BuiltinImageCache::LookOf(const SceneTransParams& params) {
  return CaptionLook{params.text,          params.textpos,         params.textsize, params.textcolor,
                     params.textoutline_colour, params.textoutline_on, GetResolvedDefaultFontW()};
}

// Waits for the caption worker, if there is one, and hands its job over, which leaves m_caption
// empty. Callers that ignore the result throw the picture away.
std::unique_ptr<BuiltinImageCache::CaptionAhead> BuiltinImageCache::JoinCaption() {
  if (m_caption != nullptr && m_caption->worker.joinable()) m_caption->worker.join();
  return std::move(m_caption);
}

void BuiltinImageCache::PrepareCaptionAhead(const SceneTransParams& params) {
  if (params.text.empty()) return;
  CaptionLook look = LookOf(params);
  // Keeps a job that has the same look or is still drawing. Only a finished job for another look
  // is replaced, so this call does not wait for a drawing in progress.
  if (m_caption != nullptr && (m_caption->look == look || !m_caption->done.load())) return;
  JoinCaption();
  auto job = std::make_unique<CaptionAhead>();
  job->look = std::move(look);
  // The worker gets its own copy of the params, because the caller's may be gone before the
  // drawing ends.
  job->params = params;
  CaptionAhead* drawing = job.get();
  try {
    job->worker = std::thread([drawing] {
      RenderCaptionImage(drawing->params, drawing->look.face, drawing->picture);
      drawing->done.store(true);
    });
  } catch (const std::system_error&) {
    return;  // no thread: drawn when the transition plays
  }
  m_caption = std::move(job);
}

void BuiltinImageCache::TakeCaption(const SceneTransParams& params, BgraPicture& out) {
  CaptionLook look = LookOf(params);
  // Another caption still drawing is left to its worker.
  if (m_caption != nullptr && (m_caption->look == look || m_caption->done.load())) {
    const std::unique_ptr<CaptionAhead> job = JoinCaption();
    // The job may be one for another look that had finished; it is then dropped and the caption is
    // drawn below.
    if (job->look == look && IsWhole(job->picture)) {
      out = std::move(job->picture);
      return;
    }
  }
  RenderCaptionImage(params, look.face, out);
}

// Draws each line as its own image, stacks them as one block and copies them onto a blank picture.
// The font face is passed in, so a worker uses the one that was resolved when the job was made.
void RenderCaptionImage(const SceneTransParams& params, const std::u16string& face, BgraPicture& out) {
  out = BgraPicture::Blank();
  if (params.text.empty()) return;
  sysgfx::SystemTextStyle style;
  style.face = face;
  style.size = static_cast<float>(params.textsize);
  // Shifts 0xRRGGBB up by one byte and puts full alpha in the lowest.
  style.colour = (static_cast<std::uint32_t>(params.textcolor) << 8) | 0xFFu;
  style.outline = params.textoutline_on;
  style.outlineColour = (static_cast<std::uint32_t>(params.textoutline_colour) << 8) | 0xFFu;
  // Whole division: size 40 gives 2. Sizes below 14 would give 0, so the width is kept at 1 or
  // more.
  style.outlineWidth = std::max(params.textsize / 14, 1);
  struct Block {
    sysgfx::SystemImage image;
    int width = 0, height = 0;
  };
  std::vector<Block> blocks;
  for (const std::string& line : CaptionLines(params.text)) {
    Block b;
    int w = 0, h = 0;
    if (line.empty() ||
        !sysgfx::GetSystemGraphicsBackend().RenderTextChecked(style, Utf8ToWide(line), 0, 0, b.image, w, h)) {
      b.image = {};
      // An empty line, or one that could not be drawn, keeps the height of the text size, so the
      // lines below it stay in place. Its width of 0 makes the copy loop skip it.
      b.height = params.textsize;
    } else {
      b.width = w;
      b.height = h;
    }
    blocks.push_back(std::move(b));
  }
  const int gap = params.textsize / 4;
  int total = gap * static_cast<int>(blocks.size() - 1);
  for (const Block& b : blocks) total += b.height;
  // Two lines of 48 pixels at size 40 have a gap of 10 and a total of 106: the top is 72, the
  // centre starts at 307, and the bottom starts at 518 so that it ends at 624.
  int top = params.textpos == "top" ? 72 : params.textpos == "bottom" ? 624 - total : (kHeight - total) / 2;
  for (const Block& b : blocks) {
    const int left = (kWidth - b.width) / 2;
    for (int y = 0; y < b.height && b.width > 0; ++y) {
      const int oy = top + y;
      // A tall or wide caption can reach past the picture, even with a negative start, so pixels
      // outside are skipped one by one.
      if (oy < 0 || oy >= kHeight) continue;
      for (int x = 0; x < b.width; ++x) {
        const int ox = left + x;
        if (ox < 0 || ox >= kWidth) continue;
        const std::uint8_t* s = &b.image.pixels[(static_cast<std::size_t>(y) * b.width + x) * 4];
        std::uint8_t* d = &out.pixels[(static_cast<std::size_t>(oy) * kWidth + ox) * 4];
        // Red and blue change places: the text image is in RGBA order and the picture in BGRA.
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = s[3];
      }
    }
    top += b.height + gap;
  }
}

// Makes an FX item for each part and a rule image for each generated rule. On failure the two
// lists still name what was made so far, so the caller can pass them to RemoveTransitionPictures.
bool PrepareTransitionPictures(const SceneTransDefinition& definition, const SceneTransParams& params,
                               const std::string& prefix, std::vector<std::string>& fx_names,
                               std::vector<std::string>& rule_names, std::string& error,
                               const std::string& missing_text) {
  EnsureFxTextureFactory();
  fx_names.clear();
  rule_names.clear();
  FxBeginBatch();
  // One submission for all the pictures: the frame waits for none of their
  // copies one by one.
  RenderCore& core = GetRenderCore();
  // Opens an upload batch only when none is open, so a batch of the caller is not ended here.
  const bool upload_batch = core.IsInitialized() && !core.IsTextureUploadBatchOpen();
  if (upload_batch) core.BeginTextureUploadBatch();
  bool ok = true;
  const EyecatchDefinition& ec = definition.eyecatch;
  for (std::size_t i = 0; ok && i < ec.parts.size(); ++i) {
    const EyecatchLayer& part = ec.parts[i];
    const std::string name = prefix + std::to_string(i);
    bool made = false;
    if (!part.picture.empty() && part.picture[0] == '@') {
      std::string kind;
      std::int32_t colour = 0;
      if (!ParseBuiltinPicture(part.picture, kind, colour)) {
        error = "知らない組み込みの絵です: " + part.picture;
        ok = false;
        // Leaves the loop instead of returning, so that both batches are closed below.
        break;
      }
      if (kind == "fill") {
        // One colour over the whole picture: its single texel, stretched.
        std::uint8_t texel[4];
        PutColour(texel, colour, 255);
        made = FxManualImageOfColour(name, texel, kWidth, kHeight, ec.width, ec.height);
      } else if (kind == "caption") {
        BgraPicture caption;
        BuiltinImageCache::Instance().TakeCaption(params, caption);
        made = FxManualImageFromPixels(name, caption.pixels.data(), caption.width, caption.height, ec.width, ec.height);
      } else {
        const std::int32_t interval = PartFrameInterval(definition, i);
        const bool animated = IsAnimatedBuiltin(kind, interval);
        // An animated picture's frames are drawn side by side first.
        if (animated) BuiltinImageCache::Instance().Prepare(kind, colour, params.seed, kAnimatedFrames);
        std::vector<BgraPixelsView> frames;
        for (const BgraPicture* pic :
             BuiltinImageCache::Instance().Frames(kind, colour, params.seed, animated ? kAnimatedFrames : 1)) {
          if (pic == nullptr || !IsWhole(*pic)) {
            if (frames.empty()) break;  // no first picture, no part
            continue;
          }
          // The view points into the cached picture without copying it, so the cache must not be
          // used again before the item is made from these views.
          frames.push_back({pic->pixels.data(), pic->width, pic->height, pic->width * 4});
        }
        made = !frames.empty() && FxManualImageWithFrames(name, frames, ec.width, ec.height);
        if (made && animated) FxManualSetFrameInterval(name, interval);
      }
      if (!made) {
        error = "画面遷移の絵を作れませんでした: " + part.picture;
        ok = false;
      }
    } else if (!FxManualImage(name, part.picture, ec.width, ec.height)) {
      error = missing_text + part.picture + "（部品 " + part.name + "）";
      ok = false;
    } else {
      made = true;
    }
    // Only items that were really made are listed, since the list decides what is destroyed later.
    if (made) fx_names.push_back(name);
  }
  auto ensure_rule = [&](const std::string& rule) {
    // Rules without `@` are not generated here. One used by several wipes is registered once, so
    // it is also released once.
    if (!ok || rule.empty() || rule[0] != '@' ||
        std::find(rule_names.begin(), rule_names.end(), rule) != rule_names.end()) {
      return;
    }
    BgraPicture pic;
    if (GenerateBuiltinRuleImage(rule, static_cast<std::uint32_t>(params.seed), pic) && RegisterGeneratedRuleImage(rule, pic.pixels.data(), pic.width, pic.height)) {
      rule_names.push_back(rule);
    } else {
      error = "組み込みのルール画像を作れませんでした: " + rule;
      ok = false;
    }
  };
  for (const EyecatchWipe& w : ec.group.wipes) ensure_rule(w.rule);
  for (const EyecatchLayer& part : ec.parts) {
    for (const EyecatchWipe& w : part.wipes) ensure_rule(w.rule);
  }
  if (upload_batch) core.EndTextureUploadBatch();
  FxEndBatch();
  return ok;
}

// Parses the command as it will be parsed when it plays and starts the slow drawings early. It is
// only a head start: any error ends it silently, and the pictures are then drawn on use.
void DrawSceneTransPicturesAhead(std::int32_t mode, const std::vector<std::string>& arguments) {
  SceneTransParams params;
  SceneTransDefinition definition;
  std::string error;
  // Only the built-in patterns: a definition file is read when it plays.
  if (mode == 2 || !ParseSceneTransArgsWithPresets(mode, arguments, SceneTransDefault::Instance(), params, error) ||
      !BuildBuiltinTransition(params, mode == 1, definition, error)) {
    return;
  }
  const EyecatchDefinition& ec = definition.eyecatch;
  for (std::size_t i = 0; i < ec.parts.size(); ++i) {
    std::string kind;
    std::int32_t colour = 0;
    const std::string& picture = ec.parts[i].picture;
    if (picture.empty() || picture[0] != '@' || !ParseBuiltinPicture(picture, kind, colour)) continue;
    if (kind == "caption") {
      // Fills and still line pictures are not started here; they are made when the transition is
      // prepared.
      BuiltinImageCache::Instance().PrepareCaptionAhead(params);
    } else if (IsAnimatedBuiltin(kind, PartFrameInterval(definition, i))) {
      // Uses the same seed and frame count as PrepareTransitionPictures, so that the cache keys
      // match there.
      BuiltinImageCache::Instance().PrepareAhead(kind, colour, params.seed, kAnimatedFrames);
    }
  }
}

void RemoveTransitionPictures(std::vector<std::string>& fx_names, std::vector<std::string>& rule_names) {
  for (const std::string& name : fx_names) FxItemDestroy(name);
  for (const std::string& rule : rule_names) ReleaseRuleImage(rule);
  // Emptying the lists keeps a second call from destroying the same names again.
  fx_names.clear();
  rule_names.clear();
  RefreshTransitionScreen();
}

}  // namespace torvex
