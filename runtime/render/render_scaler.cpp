/*
 * Draws a list of textured quads into the swap chain's current back buffer, redrawing just the
 * changed parts when it can. DrawSprites first turns the quads into DrawRecords, then RecordDraws
 * writes these into one command list or, for longer lists without filter stages, into several
 * lists on worker threads. Begin and end commands among the quads redirect those between them to
 * an offscreen target, which ApplyScreenFilter draws back. The descriptor ring, command slots and
 * stage targets are shared process-wide and recycled by fence value; Initialize must come before
 * drawing, and Shutdown waits on the fence before releasing them.
 */
#include "runtime/render/render_scaler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <numbers>
#include <thread>

#include "platform/debug_output.h"
#include "runtime/core/diag_log.h"
#include "runtime/render/render_device.h"
#include "runtime/render/render_pipeline.h"

namespace torvex {
namespace {

constexpr int kMaxStages = 16;
// Bounds the cursor left behind by a newly added slot, not the number of slots: the pool still
// grows when no slot is free.
constexpr std::size_t kMaxSlotCursor = 64;
// A quad with an edge value beyond this size, or one that is not finite, is drawn without its
// edges.
constexpr float kEdgeLimit = 10000000.0f;

// Process-wide state shared by every scaler (main thread).
const GpuDevice* s_last_device = nullptr;
bool s_samplers_initialised = false;
// Next free descriptor of the shared view heap. A call takes one contiguous block from here, and
// wrapping back to 0 has to wait until the GPU has finished with the older blocks.
std::uint32_t s_ring_position = 0;
// -1 matches no real setting, so the first draw logs the multi-core state; after that it is logged
// on a change.
int s_logged_enabled = -1, s_logged_cores = -1, s_logged_threads = -1;
int s_draw_logs = 0;
std::mutex s_fit_mutex;
RenderCoreScaler::FitAreaProvider s_fit_provider;

// Writes a message at most once per `interval_ms` per message id.
void RateLimited(int id, int interval_ms, const char* text) {
  static std::map<int, std::chrono::steady_clock::time_point> last;
  const auto now = std::chrono::steady_clock::now();
  auto it = last.find(id);
  // A suppressed message does not move the time stamp, so a steady stream of one id still gets
  // through once per interval instead of being held back for good.
  if (it != last.end() && now - it->second <= std::chrono::milliseconds(interval_ms)) return;
  last[id] = now;
  DebugOut(text);
}

// Command slots: a command list each, free once the scaler fence passes its value.
struct ScalerCommandSlot {
  std::unique_ptr<GpuCommandList> list;
  std::uint64_t fence_value = 0;
};
struct SlotPool {
  std::mutex mutex;
  std::vector<std::unique_ptr<ScalerCommandSlot>> slots;
  std::size_t cursor = 0;
  // Compared with the current device, not called through: slots made on another device are dropped
  // instead of reused.
  const GpuDevice* device = nullptr;
};
SlotPool& Pool() {
  static SlotPool pool;
  return pool;
}

// Under the pool mutex.
ScalerCommandSlot* AcquireCommandSlot(SlotPool& pool, std::uint64_t completed) {
  const std::size_t n = pool.slots.size();
  // The search starts at the cursor and goes round once. With an empty pool the loop does not run,
  // so the remainder by n is never taken with 0.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t idx = (pool.cursor + i) % n;
    ScalerCommandSlot* slot = pool.slots[idx].get();
    if (slot->fence_value <= completed) {
      // Reserves the slot, so that a second acquire in the same frame cannot return it again. With
      // completed = 7 and slots at 6 and 9, the first call takes the slot at 6 and raises it to 8;
      // the next finds 8 and 9 both above 7 and adds a slot. DrawSprites writes the real value
      // after submitting.
      slot->fence_value = completed + 1;
      pool.cursor = (idx + 1) % n;
      return slot;
    }
  }
  // The pool holds slots by pointer, so slots handed out earlier stay where they are when the
  // vector grows.
  pool.slots.push_back(std::make_unique<ScalerCommandSlot>());
  pool.slots.back()->fence_value = completed + 1;
  pool.cursor = pool.slots.size() % kMaxSlotCursor;
  return pool.slots.back().get();
}

// Offscreen targets of the screen-filter stages (0..2 open stages, 3 the
// blur scratch), shared by every scaler; main thread.
struct StageTargets {
  const GpuDevice* device = nullptr;
  std::uint32_t width = 0, height = 0;
  GpuFormat format = GpuFormat::kUnknown;
  GpuTexturePtr targets[4];
  struct Retired {
    GpuTexturePtr texture;
    std::uint64_t fence_value = 0;
  };
  // Targets replaced on a change of size or format. Submitted frames may still sample them, so
  // they are kept until the fence reaches their value.
  std::vector<Retired> retired;
  // Set when the last PrepareStageTargets succeeded; GetStageTarget hands out nothing without it.
  bool prepared = false;
};
StageTargets& Stages() {
  static StageTargets stages;
  return stages;
}

void ReleaseStageTargets(StageTargets& st) {
  for (auto& t : st.targets) t.reset();
  st.retired.clear();
  st.device = nullptr;
  st.width = st.height = 0;
  st.prepared = false;
}

// Checks and notes the size and format for this frame's stages; the textures themselves are made
// on first use by GetStageTarget. Pending is the fence value of the frame about to be submitted,
// completed the value the GPU has reached. False means the frame is drawn without filter targets.
bool PrepareStageTargets(GpuDevice* device, std::uint32_t width, std::uint32_t height, GpuFormat format,
                         std::uint64_t pending, std::uint64_t completed) {
  StageTargets& st = Stages();
  st.prepared = false;
  std::erase_if(st.retired, [&](const StageTargets::Retired& r) { return r.fence_value <= completed; });
  if (!device || width == 0 || height == 0 || width > 16384 || height > 16384) return false;
  // Releasing also sets the stored size to 0, so the comparison below then differs and takes over
  // the new size and format.
  if (st.device != device) {
    ReleaseStageTargets(st);
    st.device = device;
  }
  if (st.width != width || st.height != height || st.format != format) {
    for (auto& t : st.targets) {
      // Tagged with the coming frame's value, which is later than that of any frame this scaler
      // has submitted with the old texture.
      if (t) st.retired.push_back({std::move(t), pending});
      t.reset();
    }
    st.width = width;
    st.height = height;
    st.format = format;
  }
  st.prepared = true;
  return true;
}

// Returns the target at index, creating it if needed, or null when the stages are not prepared for
// this device or creation fails. Callers have to cope with null; a failed creation is tried again
// at the next request.
GpuTexture* GetStageTarget(GpuDevice* device, int index) {
  StageTargets& st = Stages();
  if (index < 0 || index > 3 || !st.prepared || st.device != device) return nullptr;
  GpuTexturePtr& t = st.targets[index];
  if (!t) {
    GpuTextureDesc d;
    d.width = st.width;
    d.height = st.height;
    d.format = st.format;
    d.render_target = true;
    // Between uses a target rests in the shader resource state: whoever draws into it moves it to
    // render target and back, and a new texture has to start the same way for those transitions to
    // match.
    d.initial_state = GpuState::kShaderResource;
    if (GpuFailed(device->CreateTexture(d, &t))) t.reset();
  }
  return t.get();
}

// lowbias32 integer hash.
std::uint32_t LowBias32(std::uint32_t x) {
  // Every step can be undone, so different inputs keep different results, while neighbouring
  // inputs land far apart. The glitch timing uses this to give successive periods unrelated
  // offsets.
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// The scissor of a quad at x, y, w, h: its rectangle (or, turned, the box
// around it) within the target and the quad's clip; false when empty.
bool QuadScissor(const ScalerSprite& s, int x, int y, int w, int h, std::uint32_t bw, std::uint32_t bh,
                 GpuRect* out) {
  // Worked out in double, so that x + w cannot overflow an int; the conversion back comes after
  // the limits of the target have been applied.
  double left, top, right, bottom;
  if (s.rotation == 0.0f) {
    left = x;
    top = y;
    right = static_cast<double>(x) + w;
    bottom = static_cast<double>(y) + h;
  } else {
    const double a = s.rotation;
    const double cx = x + w / 2.0, cy = y + h / 2.0;
    // Half the width and height of the box around the turned quad. A 100 x 50 quad turned by a
    // quarter gives about 25 and 50, a box about 50 wide and 100 high around the same centre;
    // floor and ceil then round it outwards so no edge pixel is lost.
    const double hx = (h * std::fabs(std::sin(a)) + w * std::fabs(std::cos(a))) / 2.0;
    const double hy = (w * std::fabs(std::sin(a)) + h * std::fabs(std::cos(a))) / 2.0;
    left = std::floor(cx - hx);
    top = std::floor(cy - hy);
    right = std::ceil(cx + hx);
    bottom = std::ceil(cy + hy);
  }
  if (right <= 0 || bottom <= 0 || left >= bw || top >= bh) return false;
  int sl = static_cast<int>(std::max(left, 0.0)), st = static_cast<int>(std::max(top, 0.0));
  int sr = static_cast<int>(std::min(right, static_cast<double>(bw)));
  int sb = static_cast<int>(std::min(bottom, static_cast<double>(bh)));
  // An empty or inverted clip rectangle means no clip, not that nothing is visible.
  if (s.clipRight > s.clipLeft && s.clipBottom > s.clipTop) {
    sl = std::max(sl, s.clipLeft);
    st = std::max(st, s.clipTop);
    sr = std::min(sr, s.clipRight);
    sb = std::min(sb, s.clipBottom);
  }
  if (sr <= sl || sb <= st) return false;
  *out = GpuRect{sl, st, sr, sb};
  return true;
}

bool Overlaps(const GpuRect& a, const GpuRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

GpuRect Union(const GpuRect& a, const GpuRect& b) {
  return GpuRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
}

GpuRect Intersection(const GpuRect& a, const GpuRect& b) {
  return GpuRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

// The two quads draw the same pixels from the same texels (opacity compared
// in the steps a frame can show). What shows of a texture changes only with
// its texels, which count as rewritten then.
bool SameDrawing(const ScalerSprite& a, const ScalerSprite& b) {
  if (OpacityStep(a.opacity) != OpacityStep(b.opacity)) return false;
  // Compares a copy in which the fields that may differ are made equal, so a field that takes part
  // in the sprite's equality also counts here without being listed.
  ScalerSprite same = a;
  same.opacity = b.opacity;
  same.shownKnown = b.shownKnown;
  same.shownLeft = b.shownLeft;
  same.shownTop = b.shownTop;
  same.shownRight = b.shownRight;
  same.shownBottom = b.shownBottom;
  return same == b;
}

// Above this number the damage collapses into one bounding box, since each rectangle costs a
// separate pass over the quads in RecordDraws.
constexpr std::size_t kMaxDamageRects = 6;

double LanczosWeight(double x) {
  // The formula divides by px squared, so the value at the centre, its limit 1, is returned
  // directly.
  if (std::fabs(x) < 1e-5) return 1.0;
  if (std::fabs(x) >= 3.0) return 0.0;
  const double px = std::numbers::pi * x;
  return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// A texture drawn at its own size, offset by (offsetX, offsetY): every
// pixel samples at the same fraction past a texel, so the filter's weights
// are the same everywhere. When one axis lies on whole texels: true, and
// the fraction, the step along the other axis and its six weights.
bool FixedLanczos(float offsetX, float offsetY, float out[9]) {
  // The fraction is taken of the negated offset, because moving the picture right makes a pixel
  // sample further left. An offset of 0.25 gives -0.25 - (-1) = 0.75.
  const double fx = -static_cast<double>(offsetX) - std::floor(-static_cast<double>(offsetX));
  const double fy = -static_cast<double>(offsetY) - std::floor(-static_cast<double>(offsetY));
  // Both axes on whole texels need no filter, and both between texels need two sets of weights;
  // neither case fits the single set stored here.
  if ((fx != 0.0) == (fy != 0.0)) return false;
  const double f = fx != 0.0 ? fx : fy;
  out[0] = static_cast<float>(f);
  out[1] = fx != 0.0 ? 1.0f : 0.0f;
  out[2] = fx != 0.0 ? 0.0f : 1.0f;
  // The six texels run from two before to three after the base texel. With f = 0.75 the weights
  // are taken at -2.75, -1.75, -0.75, 0.25, 1.25 and 2.25.
  for (int k = 0; k < 6; ++k) out[3 + k] = static_cast<float>(LanczosWeight((k - 2) - f));
  return true;
}

}  // namespace

// Rounds to one of 256 steps: 0.5 becomes 127.5 and so 128, and 0.501 gives 128 too, so a fade
// between these two counts as no change.
int OpacityStep(float opacity) { return static_cast<int>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255.0f)); }

// Keeps the stored rectangles free of overlaps, so a pixel belongs to one redraw pass. Empty
// rectangles are ignored, and nothing is added once the damage is full, as that already includes
// it.
void FrameDamage::Add(const GpuRect& rect) {
  if (full || rect.right <= rect.left || rect.bottom <= rect.top) return;
  GpuRect merged = rect;
  for (std::size_t i = 0; i < rects.size();) {
    if (Overlaps(rects[i], merged)) {
      merged = Union(merged, rects[i]);
      rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(i));
      // The grown rectangle may now touch one that was passed over before, so the search starts
      // again. With 0..10 and 20..30 stored on one row, adding 5..25 first becomes 0..25, then
      // 0..30, and one rectangle is left.
      i = 0;
    } else {
      ++i;
    }
  }
  rects.push_back(merged);
  if (rects.size() > kMaxDamageRects) {
    // The box includes every rectangle, so collapsing may redraw more than needed but does not
    // lose a change.
    GpuRect box = rects[0];
    for (const GpuRect& r : rects) box = Union(box, r);
    rects.assign(1, box);
  }
}

// Merges another frame's damage. Full damage needs no rectangles and drops those held here.
void FrameDamage::Add(const FrameDamage& other) {
  if (other.full) {
    full = true;
    rects.clear();
    return;
  }
  for (const GpuRect& r : other.rects) Add(r);
}

// Gives the pixels a quad can touch, false if there are none. A quad without a size of its own is
// placed later from settings not known here, so the whole target is reported for it.
bool QuadBounds(const ScalerSprite& s, std::uint32_t width, std::uint32_t height, GpuRect* out) {
  if (!s.texture || width == 0 || height == 0) return false;
  if (s.width > 0 && s.height > 0) return QuadScissor(s, s.x, s.y, s.width, s.height, width, height, out);
  *out = GpuRect{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  return true;
}

// Finds what differs between two frames' quad lists, compared place by place. A quad inserted in
// the middle changes the count and gives up on a partial result. The rewritten callback may be
// empty; otherwise it tells whether a texture's contents changed although the quad did not.
FrameDamage CompareQuadLists(const ScalerSprite* before, int beforeCount, const ScalerSprite* after, int afterCount,
                             std::uint32_t width, std::uint32_t height,
                             const std::function<bool(const GpuTexture*)>& rewritten) {
  FrameDamage damage;
  if (beforeCount != afterCount || width == 0 || height == 0) return damage;
  // Up to here the default damage is returned, meaning the frame cannot be compared; from here on
  // the result starts as nothing changed.
  damage.full = false;
  for (int i = 0; i < afterCount; ++i) {
    const ScalerSprite& a = before[i];
    const ScalerSprite& b = after[i];
    // Stage commands affect the quads between them through an offscreen filter, so rectangles of
    // single quads would not describe the change.
    if (b.command != 0 || a.command != 0 || a.clearFirst != b.clearFirst) return FrameDamage{};
    const bool changed = !SameDrawing(a, b) || (rewritten && ((b.texture && rewritten(b.texture)) ||
                                                              (b.texture2 && rewritten(b.texture2))));
    if (!changed) continue;
    GpuRect r;
    // Both places count: the old one has to be uncovered and the new one drawn.
    if (QuadBounds(a, width, height, &r)) damage.Add(r);
    if (QuadBounds(b, width, height, &r)) damage.Add(r);
  }
  return damage;
}

// Turns a slot's parameters into shader constants for the given time. Lengths are multiplied by s,
// so an effect keeps its proportion to the picture at other target sizes. The result depends on
// nothing but the arguments, so equal inputs give the same frame again.
vkfx::ScreenFilterGpu BuildScreenFilterConstants(const FilterParams& p, double timeMs, std::int32_t argument,
                                                 float s, int width, int height) {
  vkfx::ScreenFilterGpu c{};
  // Returned with all values zero for an empty size or a scale that is not positive; the test is
  // written so that a NaN scale fails it too.
  if (!(s > 0.0f) || width <= 0 || height <= 0) return c;
  const double t = std::max(timeMs, 0.0);
  const std::uint32_t a = static_cast<std::uint32_t>(argument);
  c.blurPx = p[0] * s;
  double m = p[1];
  if (p[3] > 0.0f) {
    // p[3] is added to the colour shift, swinging p[4] times a second or, without a frequency, as
    // a constant. With p[1] = 2, p[3] = 1, p[4] = 0.5 and t = 500 the sine is 1 and m becomes 3. A
    // swing below zero is cut to 0 further down rather than reversing the shift.
    if (p[4] > 0.0f) {
      m += std::sin(t / 1000.0 * p[4] * 2.0 * 3.14159265358979323846) * p[3];
    } else {
      m += p[3];
    }
  }
  const double r = p[2] * 0.017453292;
  c.chromaX = static_cast<float>(std::cos(r) * std::max(m, 0.0) * s);
  c.chromaY = static_cast<float>(std::sin(r) * std::max(m, 0.0) * s);
  std::uint32_t seed = a * 0x9E3779B1u;
  if (p[5] <= 0.0f) {
    c.glitchPx = 0;
  } else if (p[6] > 0.0f) {
    // Time is cut into periods with one glitch each. With p[6] = 2 a period lasts 500 ms, so t =
    // 1234 lies in period k = 2 at phase 234.
    const double period = 1000.0 / p[6];
    const double k = std::trunc(t / period);
    const double phase = std::fmod(t, period);
    const std::uint32_t h = LowBias32(a + static_cast<std::uint32_t>(static_cast<std::int64_t>(k)) * 977u);
    // Start of the glitch within its period. The hash depends on the period and not on the time,
    // so the start stays put from frame to frame. With a period of 500 and p[7] = 100 it falls
    // between 0 and 200. If p[7] exceeds the period the start is 0 and the glitch fills the whole
    // period.
    double o = (h & 0xFFFFFFu) * (1.0 / 16777216.0) * (period - p[7]);
    o = o > 0.0 ? o / 2.0 : 0.0;
    if (o <= phase && phase < o + p[7]) {
      // The pattern changes every 50 ms. The step count goes through a 64-bit integer first, so
      // after a long run time it wraps in the unsigned arithmetic instead of being out of range
      // for the conversion.
      seed += static_cast<std::uint32_t>(static_cast<std::int64_t>(std::trunc(t / 50.0))) * 104729u +
              static_cast<std::uint32_t>(static_cast<std::int64_t>(k)) * 7919u;
      c.glitchPx = p[5] * s;
    } else {
      c.glitchPx = 0;
    }
  } else {
    seed += static_cast<std::uint32_t>(static_cast<std::int64_t>(std::trunc(t / 50.0))) * 104729u;
    c.glitchPx = p[5] * s;
  }
  // The seed is brought into 1 to 9973, whole numbers a float holds exactly and never 0.
  c.glitchSeed = static_cast<float>(seed % 9973u + 1u);
  c.glitchBands = std::floor(p[8] + 0.5f);
  c.dark = p[9];
  c.mono = p[10];
  c.sepia = p[11];
  c.vignette = p[12];
  c.noise = p[13];
  c.noiseSeed = static_cast<float>(
      (a + static_cast<std::uint32_t>(static_cast<std::int64_t>(std::trunc(t / 33.0))) * 7919u) % 997u + 1u);
  c.invW = 1.0f / static_cast<float>(width);
  c.invH = 1.0f / static_cast<float>(height);
  // Marks the final pass; ApplyScreenFilter sets 0 in its own copy for the first blur pass.
  c.passId = 1;
  c.aspect = static_cast<float>(width) / static_cast<float>(height);
  c.tintR = p[14];
  c.tintG = p[15];
  c.tintB = p[16];
  c.tintAmt = p[17];
  c.glowR = p[18];
  c.glowG = p[19];
  c.glowB = p[20];
  c.glowPx = p[21] * s;
  // A glow radius that is next to nothing turns the strength off as well.
  c.glowStr = p[21] > 0.01f ? p[22] : 0.0f;
  return c;
}

// All that is needed to draw one quad, worked out before recording starts. RecordDraws just reads
// the records, which lets several worker threads share one vector. A record that stays invalid is
// skipped but keeps its place, so record and sprite indices match.
struct RenderCoreScaler::DrawRecord {
  bool valid = false;
  GpuRect scissor;
  // Size, then position, both as fractions of the target; the position includes the sprite's
  // sub-pixel offset.
  float placement[4] = {};
  float opacity = 1;
  std::uint8_t colorAdjust = 0;
  float colorScale = 1;
  std::uint8_t skipColorVision = 0;
  std::uint32_t texture_slot = 0;
  // Index into the sampler heap: 0 the default description, 1 point, 2 anisotropic, 3 transparent
  // border for turned quads.
  int sampler_index = 0;
  // Cosine and sine of the negated angle, then width over height; the default is an unturned quad.
  float rotation[4] = {1, 0, 1, 0};
  float quad[4] = {};  ///< the scissor rectangle in fractions of the target: the quad drawn
  bool has_second = false;
  std::uint32_t second_slot = 0;
  float rule[3] = {};
  bool has_mask = false;
  // Six mask values and the mask mode. The edges below likewise hold up to two edges of three
  // values each, with the number of edges last.
  float mask[7] = {};
  bool has_edges = false;
  float edges[7] = {};
  int mode = 0;
  int filter_kind = 3;
  bool opaque_source = false;  ///< the texture covers the whole quad with full alpha
  bool plain = false;  ///< neutral colour adjustment: the state without the chain may be bound
  /// A Lanczos quad shifted along one axis only: the fraction, the axis
  /// step and the six weights, all the same at every pixel.
  bool fixed_lanczos = false;
  float lanczos[9] = {};
  /// The quad puts every texel of this texture, unchanged, on the pixel of
  /// the same place in the whole target: a copy of the texture draws it.
  GpuTexture* copy_of = nullptr;
};

// Scales a tw x th picture into an aw x ah area and centres it; a scale_mode other than 0 puts it
// at the top. A 1280 x 720 picture in 1920 x 1200 with aspect mode 0 takes the smaller factor,
// 1.5, giving 1920 x 1080 at y = 60. Without upscaling the factor is 1 and it sits at 320, 240. On
// false the outputs are left unset.
bool ComputeFitRect(int aspect_mode, int scale_mode, bool allow_upscale, std::uint32_t tw, std::uint32_t th,
                    std::uint32_t aw, std::uint32_t ah, int* x, int* y, int* w, int* h) {
  if (tw == 0 || th == 0 || aw == 0 || ah == 0) return false;
  const double sx = static_cast<double>(aw) / tw;
  const double sy = static_cast<double>(ah) / th;
  double s;
  switch (aspect_mode) {
    case 1: s = std::max(sx, sy); break;
    case 2: s = 1.0; break;
    case 3: s = (sx + sy) / 2.0; break;
    default: s = std::min(sx, sy); break;
  }
  if (!allow_upscale) s = std::min(s, 1.0);
  int ww = static_cast<int>(tw * s + 0.5);
  int hh = static_cast<int>(th * s + 0.5);
  ww = std::min(ww, static_cast<int>(aw));
  hh = std::min(hh, static_cast<int>(ah));
  // A very flat or narrow picture can round to 0 pixels on one side; the caller then leaves the
  // quad out.
  if (ww < 1 || hh < 1) return false;
  *w = ww;
  *h = hh;
  *x = (static_cast<int>(aw) - ww) / 2;
  *y = scale_mode != 0 ? 0 : (static_cast<int>(ah) - hh) / 2;
  return true;
}

// One thread for short lists, where starting threads gains little, and for lists with filter
// stages, since stages are handled by the single-list path alone. Otherwise no more threads than
// quads: 32 cores and 20 quads give 20, 8 cores and 40 quads give 8.
int ScalerThreadCount(const MultiCoreOptions& options, int count, int stage_ends) {
  const int c = std::max(options.coreCount, 1);
  if (stage_ends == 0 && options.enabled && c > 1 && count >= 16) return std::min(c, count);
  return 1;
}

RenderCoreScaler::RenderCoreScaler() = default;
RenderCoreScaler::~RenderCoreScaler() { Shutdown(); }

// The provider applies to every scaler. DrawSprites calls it while holding this same mutex, so a
// provider must not call back into this function.
void RenderCoreScaler::SetFitAreaProvider(FitAreaProvider provider) {
  std::lock_guard<std::mutex> lock(s_fit_mutex);
  s_fit_provider = std::move(provider);
}

// Drops the old fence; DrawSprites makes a new one when first needed. Device and pipeline are used
// until Shutdown and must live that long.
void RenderCoreScaler::Initialize(RenderCoreDevice* device, RenderCorePipeline* pipeline) {
  m_device = device;
  m_pipeline = pipeline;
  m_fence.reset();
  m_fence_value = 0;
}

// Waits for submitted work before anything it uses is released, and looks up the shared state
// through m_device before that is cleared. Shared state of another device is left alone. A second
// call finds nothing left to do, which matters because the destructor calls it as well.
void RenderCoreScaler::Shutdown() {
  if (m_fence && m_fence_value > 0) m_fence->Wait(m_fence_value, 2000);
  ForgetFrames();
  // The slots' lists belong to this device, which goes away after the scaler.
  if (m_device && m_device->Device()) {
    SlotPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.device == m_device->Device()) {
      pool.slots.clear();
      pool.cursor = 0;
      pool.device = nullptr;
    }
    if (s_last_device == m_device->Device()) s_last_device = nullptr;
    if (Stages().device == m_device->Device()) ReleaseStageTargets(Stages());
  }
  m_fence.reset();
  m_fence_value = 0;
  m_device = nullptr;
  m_pipeline = nullptr;
}

void RenderCoreScaler::SetAspectMode(int mode) { m_aspect_mode = std::clamp(mode, 0, 3); }
void RenderCoreScaler::SetScaleMode(int mode) { m_scale_mode = std::clamp(mode, 0, 2); }

// True at once if nothing was submitted; otherwise waits up to two seconds and reports whether the
// GPU got there.
bool RenderCoreScaler::WaitForIdle() {
  if (!m_fence || m_fence_value == 0) return true;
  return m_fence->Wait(m_fence_value, 2000);
}

// Draws a finished stage through its filter into the target around it. The stack must no longer
// hold the stage itself, as the destination is found from what remains. Afterwards the constants
// and sampler that RecordDraws takes for granted are put back.
void RenderCoreScaler::ApplyScreenFilter(GpuCommandList* list, GpuTexture* back, const std::vector<Stage>& stack,
                                         int index, int slot, std::uint32_t* next_view, std::uint32_t view_end) const {
  GpuDevice* gpu = m_device->Device();
  GpuDescriptorHeap* srv = m_device->SrvHeap();
  GpuTexture* stage = GetStageTarget(gpu, index);
  if (!stage) return;
  list->Transition(stage, GpuState::kRenderTarget, GpuState::kShaderResource);
  GpuTexture* dest = back;
  // The innermost open stage that has a target of its own receives the picture. Stages without one
  // are passed over, as their quads go to the target around them; with none left the back buffer
  // is used.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (it->target >= 0) {
      if (GpuTexture* t = GetStageTarget(gpu, it->target)) dest = t;
      break;
    }
  }
  const std::uint32_t bw = back->Width(), bh = back->Height();
  // Filter lengths are given for a 1280 x 720 picture; a 1920 x 1080 target scales them by 1.5.
  const float scale = std::min(static_cast<float>(bh) / 720.0f, static_cast<float>(bw) / 1280.0f);
  vkfx::ScreenFilterGpu c;
  if (slot >= 1 && slot <= 4 && m_filter_slots[slot - 1].enabled) {
    const ScreenFilterSlotState& fs = m_filter_slots[slot - 1];
    c = BuildScreenFilterConstants(fs.params, fs.timeMs, fs.argument, scale, static_cast<int>(bw),
                                   static_cast<int>(bh));
  } else {
    c = BuildScreenFilterConstants(NeutralFilterParams(), 0.0, 1, scale, static_cast<int>(bw), static_cast<int>(bh));
  }
  // The placement constants need no restoring, because RecordDraws sends all twelve with each
  // quad.
  auto restore = [&]() {
    const float base[9] = {m_cubic_for_call, static_cast<float>(m_filter.kind), 1, 0, 1, 1, 0, 1, 0};
    list->SetGraphicsRoot32BitConstants(kRootFilter, 9, base, 0);
    const float cvm = static_cast<float>(m_color.colorVisionMode);
    list->SetGraphicsRoot32BitConstants(kRootFilter, 1, &cvm, 12);
    list->SetGraphicsRootDescriptorTable(kRootSampler, 0);
  };
  if (*next_view >= view_end) {
    list->SetRenderTarget(dest);
    restore();
    return;
  }
  const std::uint32_t stage_view = (*next_view)++;
  srv->SetTextureView(stage_view, stage, GpuFormat::kUnknown);
  // The last quad drawn left its own scissor, which would cut the filtered picture.
  list->SetScissor(GpuRect{0, 0, static_cast<std::int32_t>(bw), static_cast<std::int32_t>(bh)});
  const float placement[kPlacementConstantCount] = {1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0};  // whole target
  list->SetGraphicsRoot32BitConstants(kRootPlacement, kPlacementConstantCount, placement, 0);
  list->SetGraphicsRootDescriptorTable(kRootSampler, 0);
  std::uint32_t source_view = stage_view;
  // Blurring takes two passes, stage to scratch and scratch to destination, because a texture
  // cannot be read while it is drawn into. If the scratch target, a descriptor or the shader is
  // missing, the blur is dropped and the other effects still apply.
  if (c.blurPx > 0.01f) {
    GpuTexture* scratch = GetStageTarget(gpu, 3);
    if (scratch && *next_view < view_end && m_pipeline->BindScreenFilter(list, false)) {
      const std::uint32_t scratch_view = (*next_view)++;
      srv->SetTextureView(scratch_view, scratch, GpuFormat::kUnknown);
      list->Transition(scratch, GpuState::kShaderResource, GpuState::kRenderTarget);
      list->SetRenderTarget(scratch);
      vkfx::ScreenFilterGpu pass0 = c;
      pass0.passId = 0;
      list->SetGraphicsRoot32BitConstants(kRootFilter, kFilterConstantCount, &pass0, 0);
      list->SetGraphicsRootDescriptorTable(kRootTexture, stage_view);
      list->Draw(6, 1);
      list->Transition(scratch, GpuState::kRenderTarget, GpuState::kShaderResource);
      source_view = scratch_view;
    } else {
      c.blurPx = 0;
    }
  }
  list->SetRenderTarget(dest);
  if (m_pipeline->BindScreenFilter(list, true)) {
    c.passId = 1;
    list->SetGraphicsRoot32BitConstants(kRootFilter, kFilterConstantCount, &c, 0);
    list->SetGraphicsRootDescriptorTable(kRootTexture, source_view);
    list->Draw(6, 1);
  }
  restore();
}

// Tells whether the quad writes its own colour to every pixel of rect, so that nothing beneath it
// shows. That needs full opacity, neutral colours, no turn, and either a mode that replaces the
// target or alpha blending of a texture without transparency.
bool RenderCoreScaler::CoversRect(const DrawRecord& r, const GpuRect& rect) {
  const bool writes_texels =
      r.plain && r.opacity == 1.0f && (r.mode == kDrawScaling || (r.mode == kDrawAlphaBlend && r.opaque_source));
  return r.valid && writes_texels && r.rotation[1] == 0.0f && r.scissor.left <= rect.left &&
         r.scissor.top <= rect.top && r.scissor.right >= rect.right && r.scissor.bottom >= rect.bottom;
}

// Index of the topmost quad that covers rect. The fallback begin is returned without being tested,
// so a caller that needs real coverage has to call CoversRect on the result.
int RenderCoreScaler::LastCovering(const std::vector<DrawRecord>& records, int begin, int end, const GpuRect& rect) {
  for (int i = end - 1; i > begin; --i) {
    if (CoversRect(records[static_cast<std::size_t>(i)], rect)) return i;
  }
  return begin;
}

// Whether the colour adjustment would leave every colour as it is, so the shorter shader state can
// be used. A colour scale of 1 or more counts as none, and colour vision modes outside 1 to 3 do
// nothing.
bool RenderCoreScaler::IsNeutralAdjust(bool colorAdjust, float colorScale, bool skipColorVision) const {
  if (colorAdjust && (m_color.brightness != 0.0f || m_color.contrast != 1.0f || m_color.saturation != 1.0f ||
                      m_color.sepia != 0.0f || m_color.gamma != 1.0f || m_color.sharpen > 0.0f)) {
    return false;
  }
  const float d = colorScale >= 0.0f ? std::min(colorScale, 1.0f) : 1.0f;  // NaN counts as 1
  if (d != 1.0f) return false;
  const int cvm = m_color.colorVisionMode;
  return skipColorVision || cvm < 1 || cvm > 3;
}

void RenderCoreScaler::ComputeColorAdjustConstants(bool colorAdjust, float colorScale, float out[6]) const {
  float v[6] = {0, 1, 1, 0, 1, 0};
  if (colorAdjust) {
    v[0] = m_color.brightness;
    v[1] = m_color.contrast;
    v[2] = m_color.saturation;
    v[3] = m_color.sepia;
    v[4] = m_color.gamma;
    v[5] = m_color.sharpen;
  }
  float d = colorScale >= 0.0f ? colorScale : 1.0f;  // NaN fails the test too
  d = std::min(d, 1.0f);
  if (d != 1.0f) {
    // Folds the colour scale into brightness and contrast, so no extra constant is needed. For a
    // colour computed as (x - 0.5) * contrast + 0.5 + brightness, the two changes multiply the
    // result by d. Neutral values with d = 0.5 become brightness -0.25 and contrast 0.5.
    v[0] = (v[0] + 0.5f) * d - 0.5f;
    v[1] = v[1] * d;
  }
  std::copy(v, v + 6, out);
}

// The state every list starts from: target, heaps, root signature, sampler
// 0, the scaling filter, the base filter constants, viewport.
void RenderCoreScaler::BeginRecordingState(GpuCommandList* list, GpuTexture* target) const {
  // Command lists do not inherit bindings from one another, so each worker's list needs this in
  // full. The scissor is missing here because each quad sets its own.
  list->SetRenderTarget(target);
  list->SetDescriptorHeaps(m_device->SrvHeap(), m_device->SamplerHeap());
  list->SetGraphicsRootSignature(m_pipeline->RootSignature());
  list->SetGraphicsRootDescriptorTable(kRootSampler, 0);
  m_pipeline->BindForMode(list, kDrawScaling, m_filter.kind);
  const float base[9] = {m_cubic_for_call, static_cast<float>(m_filter.kind), 1, 0, 1, 1, 0, 1, 0};
  list->SetGraphicsRoot32BitConstants(kRootFilter, 9, base, 0);
  const float cvm = static_cast<float>(m_color.colorVisionMode);
  list->SetGraphicsRoot32BitConstants(kRootFilter, 1, &cvm, 12);
  GpuViewport vp;
  vp.width = static_cast<float>(target->Width());
  vp.height = static_cast<float>(target->Height());
  list->SetViewport(vp);
}

// Records the quads from begin up to end, in order, and returns how many were left out because a
// later one hides them. With a list of rectangles in only, the range is gone through once per
// rectangle and drawing is confined to it; an empty list draws nothing.
int RenderCoreScaler::RecordDraws(GpuCommandList* list, const std::vector<DrawRecord>& records, int begin, int end,
                                  bool intoBack, const std::vector<GpuRect>* only) const {
  int hidden = 0;
  // These trackers mirror what BeginRecordingState and ApplyScreenFilter's restore set, so
  // constants are sent only when a quad differs. A change to the base values there has to be made
  // here too.
  int last_key = -1;  // the first quad always binds its own state
  int last_kind = m_filter.kind;
  int last_sampler = 0;
  std::uint8_t last_adjust = 0;
  float last_scale = 1.0f;
  std::uint8_t last_skip = 0;
  const std::size_t passes = only ? only->size() : 1;
  for (std::size_t pass = 0; pass < passes; ++pass) {
    // What lies under a later quad that writes every pixel of the pass
    // without reading the target never shows: drawing starts there.
    const int first = LastCovering(records, begin, end, only ? (*only)[pass] : m_target_rect);
    // With several rectangles a quad hidden in more than one of them is counted once for each.
    hidden += static_cast<int>(std::count_if(records.begin() + begin, records.begin() + first,
                                             [](const DrawRecord& r) { return r.valid; }));
    for (int i = first; i < end; ++i) {
      const DrawRecord& r = records[static_cast<std::size_t>(i)];
      if (!r.valid) continue;
      // The first quad drawn covers the whole buffer texel for texel: it is
      // copied in, without a pass of the filter's shader over every pixel.
      if (i == first && r.copy_of && intoBack && !only && m_target_buffer) {
        // Both textures have to leave their usual states for the copy and return to them
        // afterwards. The target is then bound again for the next quad, which also binds its
        // pipeline state, as last_key is still -1.
        list->Transition(r.copy_of, GpuState::kShaderResource, GpuState::kCopySource);
        list->Transition(m_target_buffer, GpuState::kRenderTarget, GpuState::kCopyDest);
        list->CopyTexture(m_target_buffer, r.copy_of);
        list->Transition(m_target_buffer, GpuState::kCopyDest, GpuState::kRenderTarget);
        list->Transition(r.copy_of, GpuState::kCopySource, GpuState::kShaderResource);
        list->SetRenderTarget(m_target_buffer);
        continue;
      }
      // The quad keeps its geometry: only the scissor shrinks, so each pixel
      // gets the colour a whole frame gives it.
      GpuRect scissor = r.scissor;
      if (only) {
        scissor = Intersection(scissor, (*only)[pass]);
        if (scissor.right <= scissor.left || scissor.bottom <= scissor.top) continue;
      }
      const bool whole = r.plain && r.opacity == 1.0f;
      // Alpha blending of full-alpha texels at full opacity writes the texels
      // themselves: drawn like the scaling mode, without reading the target.
      const int mode = (whole && r.opaque_source && r.mode == kDrawAlphaBlend) ? kDrawScaling : r.mode;
      const bool fixed = r.fixed_lanczos;
      // Packs everything that selects a pipeline state into one number, so equal neighbours share
      // a binding. Mode m with filter kind 0 and all three flags set gives 32 * m + 7. The filter
      // kind counts only in the modes that filter; intoBack is missing because it is fixed for the
      // whole call.
      const int key = (((mode * 4 + ((mode == kDrawScaling || mode == kDrawAlphaBlendFilter) ? r.filter_kind : 0)) * 2 +
                        (r.plain ? 1 : 0)) * 2 + (whole ? 1 : 0)) * 2 + (fixed ? 1 : 0);
      if (key != last_key) {
        m_pipeline->BindForMode(list, mode, r.filter_kind, r.plain, whole, intoBack, fixed);
        last_key = key;
      }
      if (r.filter_kind != last_kind) {
        const float k = static_cast<float>(r.filter_kind);
        list->SetGraphicsRoot32BitConstants(kRootFilter, 1, &k, 1);
        last_kind = r.filter_kind;
      }
      if (r.sampler_index != last_sampler) {
        list->SetGraphicsRootDescriptorTable(kRootSampler, static_cast<std::uint32_t>(r.sampler_index));
        last_sampler = r.sampler_index;
      }
      list->SetScissor(scissor);
      list->SetGraphicsRoot32BitConstants(kRootPlacement, 4, r.placement, 0);
      list->SetGraphicsRoot32BitConstants(kRootPlacement, 4, r.rotation, 4);
      list->SetGraphicsRoot32BitConstants(kRootPlacement, 4, r.quad, 8);
      list->SetGraphicsRoot32BitConstants(kRootFilter, 1, &r.opacity, 2);
      // Written with a negated equality so that a NaN scale, equal to nothing, has its constants
      // sent again.
      if (r.colorAdjust != last_adjust || !(r.colorScale == last_scale)) {
        float adj[6];
        ComputeColorAdjustConstants(r.colorAdjust != 0, r.colorScale, adj);
        list->SetGraphicsRoot32BitConstants(kRootFilter, 6, adj, 3);
        last_adjust = r.colorAdjust;
        last_scale = r.colorScale;
      }
      if (r.skipColorVision != last_skip) {
        const float cvm = r.skipColorVision ? 0.0f : static_cast<float>(m_color.colorVisionMode);
        list->SetGraphicsRoot32BitConstants(kRootFilter, 1, &cvm, 12);
        last_skip = r.skipColorVision;
      }
      // The weights, the mask and the edges all start at constant 13. They do not collide: fixed
      // weights are given only to quads without a second texture and without edges, and the mask
      // belongs to quads with a second texture.
      if (fixed) list->SetGraphicsRoot32BitConstants(kRootFilter, 9, r.lanczos, 13);
      if (r.has_second) {
        list->SetGraphicsRoot32BitConstants(kRootFilter, 3, r.rule, 9);
        list->SetGraphicsRootDescriptorTable(kRootTexture2, r.second_slot);
        if (r.has_mask) list->SetGraphicsRoot32BitConstants(kRootFilter, 7, r.mask, 13);
      } else if (r.has_edges) {
        list->SetGraphicsRoot32BitConstants(kRootFilter, 7, r.edges, 13);
      }
      // The opacity goes to the shader as a constant and to the blend stage as a factor, so it is
      // available to either.
      const float factor[4] = {r.opacity, r.opacity, r.opacity, r.opacity};
      list->SetBlendFactor(factor);
      list->SetGraphicsRootDescriptorTable(kRootTexture, r.texture_slot);
      list->Draw(6, 1);
    }
  }
  return hidden;
}

// Makes the next DrawSprites redraw everything, since no buffer's contents and no earlier settings
// count as known any more.
void RenderCoreScaler::ForgetFrames() {
  m_buffer_frames.clear();
  m_look_valid = false;
}

// Draws one frame and submits it; presenting is left to the caller. Damage is what changed since
// the previous frame, null if unknown. With skipUnchanged an empty damage ends the call without
// submitting. What happened is reported in m_last_call, where submitted stays unset on every early
// return.
void RenderCoreScaler::DrawSprites(const ScalerSprite* sprites, int count, const FrameDamage* damage,
                                   bool skipUnchanged) {
  m_last_call = CallInfo{};
  if (!m_device || !m_pipeline || !sprites || count < 1) return;
  GpuDevice* gpu = m_device->Device();
  GpuSwapChain* chain = m_device->SwapChain();
  if (!gpu || !chain) {
    char line[160];
    std::snprintf(line, sizeof(line), "[RenderCoreScaler] DrawSprites skip: device=%p swapChain=%p queue=%p\n",
                  static_cast<void*>(gpu), static_cast<void*>(chain), static_cast<void*>(gpu));
    RateLimited(1, 500, line);
    return;
  }
  const GpuResult removed = gpu->GetDeviceRemovedReason();
  if (GpuFailed(removed)) {
    char line[128];
    std::snprintf(line, sizeof(line), "[RenderCoreScaler] DrawSprites skip: DEVICE_REMOVED reason=0x%08X\n",
                  static_cast<unsigned>(removed));
    RateLimited(2, 1000, line);
    return;
  }
  // Sampler descriptions and ring position belong to the old device's heaps, so both start afresh.
  if (s_last_device != gpu) {
    s_last_device = gpu;
    s_samplers_initialised = false;
    s_ring_position = 0;
    DebugOut("[RenderCoreScaler] Device changed; reset static caches\n");
  }
  if (!m_fence) {
    if (GpuFailed(gpu->CreateFence(0, &m_fence))) {
      m_fence.reset();
      return;
    }
    m_fence_value = 0;
  }

  int stage_ends = 0;
  for (int i = 0; i < count; ++i) stage_ends += sprites[i].command == 2 ? 1 : 0;
  const int threads = ScalerThreadCount(m_multi_core, count, stage_ends);
  const int clamped_cores = std::max(m_multi_core.coreCount, 1);
  if (s_logged_enabled != (m_multi_core.enabled ? 1 : 0) || s_logged_cores != clamped_cores ||
      s_logged_threads != threads) {
    s_logged_enabled = m_multi_core.enabled ? 1 : 0;
    s_logged_cores = clamped_cores;
    s_logged_threads = threads;
    DebugPrintf("[RenderCoreScaler] MultiCore enabled=%d coreCount=%d threadCount=%d spriteCount=%d\n",
                s_logged_enabled, m_multi_core.coreCount, threads, count);
  }

  const std::uint32_t index = chain->GetCurrentBackBufferIndex();
  GpuTexture* back = m_device->BackBuffer(index);
  if (!back) {
    char line[160];
    std::snprintf(line, sizeof(line), "[RenderCoreScaler] DrawSprites skip: GetBuffer failed idx=%u hr=0x%08X removed=0x%08X\n",
                  index, static_cast<unsigned>(kGpuFail), static_cast<unsigned>(gpu->GetDeviceRemovedReason()));
    RateLimited(3, 500, line);
    return;
  }
  const std::uint32_t bw = back->Width(), bh = back->Height();
  if (s_draw_logs < 6) {
    ++s_draw_logs;
    char line[128];
    std::snprintf(line, sizeof(line), "[4:3] 描画 %d 回目: バックバッファ=%ux%u\n", s_draw_logs, bw, bh);
    DebugOut(line);
    DiagLog::AppendRaw(line);
  }
  if (bw == 0 || bh == 0) {
    char line[128];
    std::snprintf(line, sizeof(line), "[RenderCoreScaler] DrawSprites skip: backbuffer size is 0 (%ux%u)\n", bw, bh);
    RateLimited(4, 1000, line);
    return;
  }
  GpuDescriptorHeap* srv = m_device->SrvHeap();
  GpuDescriptorHeap* samplers = m_device->SamplerHeap();
  if (!srv || !samplers) {
    char line[128];
    std::snprintf(line, sizeof(line), "[RenderCoreScaler] DrawSprites skip: srvHeap=%p samplerHeap=%p\n",
                  static_cast<void*>(srv), static_cast<void*>(samplers));
    RateLimited(5, 500, line);
    return;
  }

  std::uint32_t area_w = bw, area_h = bh;
  {
    std::lock_guard<std::mutex> lock(s_fit_mutex);
    std::uint32_t w = 0, h = 0;
    if (s_fit_provider && s_fit_provider(&w, &h) && w > 0 && h > 0) {
      area_w = w;
      area_h = h;
    }
  }
  m_last_call.fit_width = area_w;
  m_last_call.fit_height = area_h;
  // Fixed once per call, so all lists and the restore after a filter use the same value.
  m_cubic_for_call = std::clamp(m_filter.cubicStrength, 0.0f, 1.0f);
  // Settings that change the picture although the quads stay the same. Unless they match those of
  // the last frame, the damage says too little and the whole target is drawn.
  const Look look{m_filter, m_color, m_aspect_mode, m_scale_mode, area_w, area_h};
  const bool known = damage && !damage->full && stage_ends == 0 && m_look_valid && look == m_look;
  // Returns before any descriptor or command slot is taken. The notes on the buffers stay right,
  // as there is no new damage to add.
  if (known && skipUnchanged && damage->rects.empty()) {
    m_last_call.unchanged = true;
    return;
  }

  if (!s_samplers_initialised) {
    GpuSamplerDesc d;
    samplers->SetSampler(0, d);
    d.filter = GpuFilter::kPoint;
    samplers->SetSampler(1, d);
    d.filter = GpuFilter::kAnisotropic;
    d.max_anisotropy = 16;
    samplers->SetSampler(2, d);
    d = GpuSamplerDesc{};
    d.address = GpuAddress::kBorder;
    d.border_transparent_black = true;
    samplers->SetSampler(3, d);
    s_samplers_initialised = true;
  }

  // Descriptor budget and ring.
  int seconds = 0;
  for (int i = 0; i < count; ++i) {
    const GpuTexture* t2 = sprites[i].texture2;
    seconds += (t2 && t2->Width() > 0 && t2->Height() > 0) ? 1 : 0;
  }
  // One view per quad, one per second texture and two per stage end, for the stage and the blur
  // scratch. The 6 serve stages still open at the end of the list: at most three own a target,
  // again with two views each. Ten quads, two second textures and one stage end need 10 + 8 + 2 =
  // 20.
  const std::uint64_t need64 =
      static_cast<std::uint64_t>(count) + (stage_ends > 0 ? 2ull * stage_ends + 6 : 0) + static_cast<std::uint64_t>(seconds);
  const std::uint32_t heap_size = srv->Size();
  if (need64 > heap_size) return;
  const std::uint32_t need = static_cast<std::uint32_t>(need64);
  // A block is not split across the end of the heap. At position 950 of 1000 a need of 100 starts
  // again at 0, where views of submitted frames may still be in use, hence the wait; if it fails
  // the frame is not drawn.
  if (s_ring_position + need > heap_size) {
    if (m_fence->GetCompletedValue() < m_fence_value && !m_fence->Wait(m_fence_value, 2000)) {
      DebugPrintf("[RenderCoreScaler] %s fence wait not signaled (w=%lu) target=%llu completed=%llu reason=0x%08lX\n",
                  "SRVWrap", 258ul, static_cast<unsigned long long>(m_fence_value),
                  static_cast<unsigned long long>(m_fence->GetCompletedValue()),
                  static_cast<unsigned long>(static_cast<std::uint32_t>(gpu->GetDeviceRemovedReason())));
      return;
    }
    s_ring_position = 0;
  }
  const std::uint32_t position = s_ring_position;
  s_ring_position += need;

  // Draw records.
  std::vector<DrawRecord> records(static_cast<std::size_t>(count));
  // The block starts with one view per quad, at the quad's own index even if that quad is skipped.
  // Second textures follow, and the stage views come after them.
  std::uint32_t next_second = position + static_cast<std::uint32_t>(count);
  const std::uint32_t block_end = position + need;
  int drawn = 0;
  for (int i = 0; i < count; ++i) {
    const ScalerSprite& s = sprites[i];
    DrawRecord& r = records[static_cast<std::size_t>(i)];
    if (!s.texture) continue;
    const std::uint32_t tw = s.texture->Width(), th = s.texture->Height();
    if (tw == 0 || th == 0) {
      char line[128];
      std::snprintf(line, sizeof(line), "[RenderCoreScaler] DrawSprites: sprite[%d] has invalid texture (w=0 or h=0)\n", i);
      RateLimited(6, 1000, line);
      continue;
    }
    int x, y, w, h;
    // Placement in order of priority: the sprite's own rectangle, the whole target, or the picture
    // fitted into the area.
    if (s.width > 0 && s.height > 0) {
      x = s.x;
      y = s.y;
      w = s.width;
      h = s.height;
    } else if (s.fullScreen) {
      x = 0;
      y = 0;
      w = static_cast<int>(bw);
      h = static_cast<int>(bh);
    } else if (!ComputeFitRect(m_aspect_mode, m_scale_mode, s.allowUpscale != 0, tw, th, area_w, area_h, &x, &y, &w,
                               &h)) {
      continue;
    }
    if (w < 1 || h < 1) continue;
    const bool rotated = s.rotation != 0.0f;
    if (!QuadScissor(s, x, y, w, h, bw, bh, &r.scissor)) continue;
    // The quad drawn is the scissor rectangle.
    auto place_quad = [&r, bw, bh] {
      r.quad[0] = static_cast<float>(r.scissor.left) / bw;
      r.quad[1] = static_cast<float>(r.scissor.top) / bh;
      r.quad[2] = static_cast<float>(r.scissor.right) / bw;
      r.quad[3] = static_cast<float>(r.scissor.bottom) / bh;
    };
    place_quad();
    r.placement[0] = static_cast<float>(w) / bw;
    r.placement[1] = static_cast<float>(h) / bh;
    r.placement[2] = (x + s.offsetX) / bw;
    r.placement[3] = (y + s.offsetY) / bh;
    r.opacity = std::clamp(s.opacity, 0.0f, 1.0f);
    // At no opacity every blend but replace leaves the target as it is.
    if (!(r.opacity > 0.0f) && s.blend != 6) continue;
    r.colorAdjust = s.colorAdjust;
    r.colorScale = s.colorScale;
    r.skipColorVision = s.skipColorVision;
    r.sampler_index = s.sampler == 0 ? 1 : (s.sampler == 2 ? 2 : 0);
    if (rotated) {
      // The border sampler returns transparent black outside the texture, so the box drawn around
      // a turned quad stays empty in its corners.
      r.sampler_index = 3;
      r.rotation[0] = std::cos(-s.rotation);
      r.rotation[1] = std::sin(-s.rotation);
      r.rotation[2] = static_cast<float>(w) / h;
      r.rotation[3] = 0;
    }
    r.texture_slot = position + static_cast<std::uint32_t>(i);
    srv->SetTextureView(r.texture_slot, s.texture, GpuFormat::kUnknown);
    const GpuTexture* t2 = s.texture2;
    if (t2 && t2->Width() > 0 && t2->Height() > 0 && next_second < block_end) {
      r.has_second = true;
      r.second_slot = next_second++;
      srv->SetTextureView(r.second_slot, s.texture2, GpuFormat::kUnknown);
      r.rule[0] = std::clamp(s.ruleProgress, 0.0f, 1.0f);
      r.rule[1] = std::clamp(s.ruleVague, 0.0f, 1.0f);
      r.rule[2] = s.ruleInvert ? 1.0f : 0.0f;
      if (s.maskMode > 0) {
        r.has_mask = true;
        std::copy(s.mask, s.mask + 6, r.mask);
        r.mask[6] = static_cast<float>(s.maskMode);
      }
    } else if (s.edgeCount > 0) {
      const int n = std::min(s.edgeCount, 2);
      bool usable = true;
      // All edges are dropped if one value is unusable; the quad is then drawn by its ordinary
      // blend mode.
      for (int k = 0; k < 3 * n; ++k) {
        usable = usable && std::isfinite(s.edges[k]) && std::fabs(s.edges[k]) <= kEdgeLimit;
      }
      if (usable) {
        r.has_edges = true;
        std::copy(s.edges, s.edges + 3 * n, r.edges);
        r.edges[6] = static_cast<float>(n);
      }
    }
    // Drawn texel for pixel (no scaling, whole-pixel position, no second
    // texture): every filter, anisotropic included, gives the texel itself, so point sampling
    // draws the same picture for much less work.
    // A texture of one colour (a 1x1 one, the 2x2 curtains) is that colour
    // under every filter.
    if (!rotated && !r.has_second && (r.sampler_index == 0 || r.sampler_index == 2) &&
        ((tw == 1 && th == 1) || s.oneColourTexture != 0 ||
         (w == static_cast<int>(tw) && h == static_cast<int>(th) && s.offsetX == std::floor(s.offsetX) &&
          s.offsetY == std::floor(s.offsetY)))) {
      // Besides the speed, this sets filter kind 3 just below, which the copy and the trimming to
      // visible texels further down depend on.
      r.sampler_index = 1;
    }
    r.filter_kind = (r.sampler_index == 1 || r.sampler_index == 3)
                        ? 3
                        : ((m_filter.kind >= 0 && m_filter.kind <= 3) ? m_filter.kind : 3);
    // At the texture's own size a quad that gets here has a fractional offset, because whole-pixel
    // ones were switched to point sampling above. FixedLanczos still declines if both axes are
    // fractional.
    if (r.filter_kind == 0 && !rotated && !r.has_second && !r.has_edges && w == static_cast<int>(tw) &&
        h == static_cast<int>(th)) {
      r.fixed_lanczos = FixedLanczos(s.offsetX, s.offsetY, r.lanczos);
    }
    // The order matters: a mask comes with a second texture, so testing for the second texture
    // first would draw masked quads with the rule mode.
    if (r.has_mask) {
      r.mode = kDrawMask;
    } else if (r.has_edges) {
      r.mode = kDrawEdgeClip;
    } else if (r.has_second) {
      r.mode = kDrawRule;
    } else {
      switch (s.blend) {
        case 2: r.mode = kDrawAdditive; break;
        case 3: r.mode = kDrawMultiply; break;
        case 4: r.mode = kDrawScreen; break;
        case 5: r.mode = kDrawSubtract; break;
        case 6: r.mode = kDrawReplace; break;
        default:
          r.mode = s.alphaBlend ? (r.filter_kind == 3 ? kDrawAlphaBlend : kDrawAlphaBlendFilter) : kDrawScaling;
          break;
      }
    }
    r.plain = IsNeutralAdjust(r.colorAdjust != 0, r.colorScale, r.skipColorVision != 0);
    // Clamped sampling of a texture without transparent texels (a turned
    // quad reads a transparent border).
    r.opaque_source = s.opaqueTexture != 0 && !rotated;
    // A plain copy knows neither scaling, blending, clipping nor format conversion, so each of
    // these has to be ruled out before the quad may be replaced by one.
    if (r.opaque_source && r.plain && r.opacity == 1.0f && r.sampler_index == 1 && !r.has_second && !r.has_edges &&
        (r.mode == kDrawScaling || r.mode == kDrawAlphaBlend) && tw == bw && th == bh && w == static_cast<int>(bw) &&
        h == static_cast<int>(bh) && x + s.offsetX == 0.0f && y + s.offsetY == 0.0f && r.scissor.left == 0 &&
        r.scissor.top == 0 && r.scissor.right == static_cast<std::int32_t>(bw) &&
        r.scissor.bottom == static_cast<std::int32_t>(bh) && s.texture->Format() == back->Format()) {
      r.copy_of = s.texture;
    }
    // Drawn texel for pixel and blended by alpha, the quad leaves every
    // pixel whose texel has alpha 0 as it is: only the texels that show are drawn.
    if (s.shownKnown && r.mode == kDrawAlphaBlend && r.plain && r.sampler_index == 1 && !rotated && !r.has_second &&
        w == static_cast<int>(tw) && h == static_cast<int>(th) && s.offsetX == std::floor(s.offsetX) &&
        s.offsetY == std::floor(s.offsetY)) {
      // Where the texture's corner lies in the target. With x = 100, an offset of 4 and visible
      // texels 10 to 50, the scissor shrinks to 114 to 154.
      const int ox = x + static_cast<int>(s.offsetX), oy = y + static_cast<int>(s.offsetY);
      r.scissor = Intersection(r.scissor, GpuRect{ox + s.shownLeft, oy + s.shownTop, ox + s.shownRight,
                                                  oy + s.shownBottom});
      if (r.scissor.right <= r.scissor.left || r.scissor.bottom <= r.scissor.top) continue;
      // The quad's corners were taken from the larger scissor and have to follow the smaller one.
      place_quad();
    }
    r.valid = true;
    ++drawn;
  }

  // Command slots.
  SlotPool& pool = Pool();
  std::vector<ScalerCommandSlot*> slots;
  std::unique_lock<std::mutex> pool_lock(pool.mutex);
  if (pool.device != gpu) {
    pool.slots.clear();
    pool.cursor = 0;
    pool.device = gpu;
    DebugOut("[RenderCoreScaler] Device changed; cleared command slots\n");
  }
  const std::uint64_t completed = m_fence->GetCompletedValue();
  // Several threads need one list each plus two more: the first slot opens the frame, the second
  // closes it, and the workers use those from the third on.
  const int needed_slots = threads == 1 ? 1 : threads + 2;
  for (int i = 0; i < needed_slots; ++i) {
    ScalerCommandSlot* slot = AcquireCommandSlot(pool, completed);
    slots.push_back(slot);
    if (!slot->list && GpuFailed(gpu->CreateCommandList(&slot->list))) {
      slot->list.reset();
      // Nothing was recorded, so the reserved slots are given back at once.
      for (ScalerCommandSlot* taken : slots) taken->fence_value = completed;
      return;
    }
  }
  // The lock can go before recording, because the reserved slots already carry a fence value that
  // keeps another acquire from taking them.
  pool_lock.unlock();

  GpuTexture* const target = back;
  // A buffer that holds an earlier frame (a window's buffers keep theirs
  // through presents) gets what changed since drawn again, when each changed
  // part is covered by one quad (so nothing of the old pixels shows through).
  if (m_buffer_frames.size() != chain->BufferCount()) m_buffer_frames.assign(chain->BufferCount(), BufferFrame{});
  // Each buffer has its own note of what changed since it was last drawn, because the buffers take
  // turns.
  BufferFrame* mine = index < m_buffer_frames.size() ? &m_buffer_frames[index] : nullptr;
  FrameDamage region;
  bool partial = m_partial_frames && known && threads == 1 && mine && mine->valid && mine->buffer == target;
  if (partial) {
    // With two buffers, one drawn in frame 1 still lacks what changed in frame 2. That is held in
    // since, and together with this frame's damage it gives all that must be redrawn in frame 3.
    region = mine->since;
    region.Add(*damage);
    // A change over the whole target is a full redraw, whatever form its
    // damage came in.
    const GpuRect whole{0, 0, static_cast<std::int32_t>(bw), static_cast<std::int32_t>(bh)};
    const bool covers_all = std::any_of(region.rects.begin(), region.rects.end(), [&](const GpuRect& rect) {
      return rect.left <= whole.left && rect.top <= whole.top && rect.right >= whole.right &&
             rect.bottom >= whole.bottom;
    });
    partial = !region.full && !covers_all &&
              std::all_of(region.rects.begin(), region.rects.end(), [&](const GpuRect& rect) {
                return CoversRect(records[static_cast<std::size_t>(LastCovering(records, 0, count, rect))], rect);
              });
  }
  // Runs after submission. The buffer just drawn is up to date; the others collect this frame's
  // damage or, if that is unknown, lose their claim to hold a usable frame.
  auto note_frame = [&] {
    for (std::size_t j = 0; j < m_buffer_frames.size(); ++j) {
      BufferFrame& f = m_buffer_frames[j];
      if (j == index) {
        f = BufferFrame{back, true, FrameDamage{false, {}}};
      } else if (known) {
        f.since.Add(*damage);
      } else {
        f.valid = false;
      }
    }
    m_look = look;
    m_look_valid = true;
    m_last_call.partial = partial;
    m_last_call.changed = known ? *damage : FrameDamage{};
  };

  // The clear is skipped when a quad drawn before the first command writes
  // every pixel itself.
  m_target_rect = GpuRect{0, 0, static_cast<std::int32_t>(bw), static_cast<std::int32_t>(bh)};
  // Set before any worker starts, as RecordDraws reads both members from every thread.
  m_target_buffer = target;
  // Quads after a command may go to an offscreen stage, so only those before it can stand in for
  // the clear.
  const int first_command = static_cast<int>(
      std::find_if(sprites, sprites + count, [](const ScalerSprite& s) { return s.command != 0; }) - sprites);
  const bool covered =
      first_command > 0 && CoversRect(records[static_cast<std::size_t>(
                                          LastCovering(records, 0, first_command, m_target_rect))],
                                      m_target_rect);
  // A partial frame must not clear, since that would wipe the pixels it means to keep.
  const bool clear_first = !partial && sprites[0].clearFirst != 0 && !covered;
  const float black[4] = {0, 0, 0, 1};
  if (threads == 1) {
    GpuCommandList* list = slots[0]->list.get();
    if (GpuFailed(list->Reset())) return;
    list->Transition(target, GpuState::kPresent, GpuState::kRenderTarget);
    if (clear_first) list->ClearRenderTarget(target, black);
    BeginRecordingState(list, target);
    // Screen-filter stages: quads between a begin and an end command are
    // drawn into an offscreen target and filtered back when it closes.
    const bool targets = stage_ends > 0 && m_pipeline->HasScreenFilter() &&
                         PrepareStageTargets(gpu, bw, bh, back->Format(), m_fence_value + 1,
                                             m_fence->GetCompletedValue());
    // Open stages, innermost last. A target of -1 marks a stage without an offscreen texture,
    // whose quads go straight to the target around it.
    std::vector<Stage> stack;
    int hidden = 0;
    std::uint32_t next_view = next_second;
    int applied = 0;
    auto current_target = [&]() -> GpuTexture* {
      for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->target >= 0) return GetStageTarget(gpu, it->target);
      }
      return target;
    };
    auto close_top = [&]() {
      const Stage top = stack.back();
      // Taken off before the filter is applied, so that the remaining stack describes where the
      // result goes.
      stack.pop_back();
      if (top.target < 0) return;
      ApplyScreenFilter(list, target, stack, top.target, top.slot, &next_view, block_end);
      ++applied;
      list->SetRenderTarget(current_target());
    };
    int run_start = 0;
    for (int i = 0; i < count; ++i) {
      const int command = sprites[i].command;
      if (command != 1 && command != 2) continue;
      hidden += RecordDraws(list, records, run_start, i, current_target() == target);
      run_start = i + 1;
      if (command == 1) {
        if (static_cast<int>(stack.size()) >= kMaxStages) continue;
        Stage stage{-1, sprites[i].commandArg};
        int with_target = 0;
        // Stages close in reverse order, so the number of open ones with a target is also the next
        // free index. It stops at 2, because index 3 is the blur scratch.
        for (const Stage& st : stack) with_target += st.target >= 0 ? 1 : 0;
        if (targets && with_target < 3) {
          if (GpuTexture* t = GetStageTarget(gpu, with_target)) {
            list->Transition(t, GpuState::kShaderResource, GpuState::kRenderTarget);
            list->SetRenderTarget(t);
            // Cleared to transparent, so that places without a quad stay empty when the stage is
            // drawn back.
            const float clear[4] = {0, 0, 0, 0};
            list->ClearRenderTarget(t, clear);
            stage.target = with_target;
          }
        }
        stack.push_back(stage);
      } else if (!stack.empty()) {
        close_top();
      }
    }
    hidden += RecordDraws(list, records, run_start, count, current_target() == target,
                          partial ? &region.rects : nullptr);
    while (!stack.empty()) close_top();
    list->SetRenderTarget(target);
    list->Transition(target, GpuState::kRenderTarget, GpuState::kPresent);
    if (GpuFailed(list->Close())) return;
    GpuCommandList* lists[] = {list};
    gpu->ExecuteCommandLists(lists, 1);
    // The signalled value must be one higher for each submission, and the slot then carries it so
    // that its list is not reset while the GPU is using it.
    ++m_fence_value;
    if (GpuFailed(gpu->Signal(m_fence.get(), m_fence_value))) DebugOut("[RenderCoreScaler] Signal failed (single batch)\n");
    slots[0]->fence_value = m_fence_value;
    m_last_call.thread_count = 1;
    m_last_call.drawn = drawn;
    m_last_call.submitted = true;
    m_last_call.stages_applied = applied;
    m_last_call.hidden = hidden;
    note_frame();
    return;
  }

  // Multi-core batch: begin list, one list per worker, end list.
  GpuCommandList* begin_list = slots[0]->list.get();
  // The begin list moves the buffer to render target for all worker lists, since a resource's
  // state, unlike bindings, carries over from list to list in execution order.
  if (GpuFailed(begin_list->Reset())) return;
  begin_list->Transition(target, GpuState::kPresent, GpuState::kRenderTarget);
  if (clear_first) begin_list->ClearRenderTarget(target, black);
  if (GpuFailed(begin_list->Close())) return;
  GpuCommandList* end_list = slots[1]->list.get();
  if (GpuFailed(end_list->Reset())) return;
  end_list->Transition(target, GpuState::kRenderTarget, GpuState::kPresent);
  if (GpuFailed(end_list->Close())) return;

  std::atomic<bool> success{true};
  std::atomic<int> hidden{0};
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(threads));
  for (int l = 0; l < threads; ++l) {
    // Contiguous slices without gap or overlap: 20 quads on 3 threads give 0 to 6, 6 to 13 and 13
    // to 20. The product is taken in 64 bits so it cannot overflow.
    const int from = static_cast<int>(static_cast<long long>(count) * l / threads);
    const int to = static_cast<int>(static_cast<long long>(count) * (l + 1) / threads);
    GpuCommandList* list = slots[static_cast<std::size_t>(l) + 2]->list.get();
    workers.emplace_back([this, list, target, &records, from, to, &success, &hidden] {
      bool ok = !GpuFailed(list->Reset());
      if (ok) {
        BeginRecordingState(list, target);
        // Each worker sees its own slice alone, so a quad hidden by one in a later slice is still
        // drawn and not counted as hidden.
        hidden += RecordDraws(list, records, from, to, true);  // no stages here
        ok = !GpuFailed(list->Close());
      }
      if (!ok) success.exchange(false);
    });
  }
  // The workers hold references to local variables, so they have to finish before any return,
  // failure included.
  for (auto& w : workers) w.join();
  if (!success.load()) return;
  std::vector<GpuCommandList*> lists;
  // Execution order decides what lies on top: the begin list, the slices in quad order, then the
  // list that hands the buffer over for presenting.
  lists.push_back(begin_list);
  for (int l = 0; l < threads; ++l) lists.push_back(slots[static_cast<std::size_t>(l) + 2]->list.get());
  lists.push_back(end_list);
  gpu->ExecuteCommandLists(lists.data(), static_cast<std::uint32_t>(lists.size()));
  ++m_fence_value;
  if (GpuFailed(gpu->Signal(m_fence.get(), m_fence_value))) DebugOut("[RenderCoreScaler] Signal failed (multi batch)\n");
  for (ScalerCommandSlot* slot : slots) slot->fence_value = m_fence_value;
  m_last_call.thread_count = threads;
  m_last_call.drawn = drawn;
  m_last_call.hidden = hidden.load();
  m_last_call.submitted = true;
  note_frame();
}

}  // namespace torvex
