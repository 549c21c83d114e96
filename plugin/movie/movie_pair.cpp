// Transparent movie pairs: a colour movie and an alpha movie (its green
// channel is the opacity) decoded on one worker thread per pair, composed
// into BGRA frames on the movie's frame grid, with looping and pausing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "plugin/include/txmovie.h"
#include "plugin/movie/exports.h"
#include "plugin/movie/media_reader.h"
#include "plugin/movie/movie_log.h"
#include "plugin/movie/movie_player.h"
#include "plugin/movie/range_stream.h"

using namespace txmovie;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxSide = 8192;

// One decoded movie of a pair. last_index is the grid position of the newest frame read in the
// current pass, -1 before the first. frame keeps the last converted picture, so it can be composed
// again when no newer one was read.
struct PairStream {
  std::unique_ptr<MediaReader> reader;
  int width = 0;
  int height = 0;
  std::uint32_t rate_num = 30;
  std::uint32_t rate_den = 1;
  bool ended = false;
  std::int64_t last_index = -1;
  std::vector<std::uint8_t> frame;
};

std::int64_t NowTicks() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

constexpr std::int64_t kFrequency = 1000000000;  // ticks per second

}  // namespace

// State shared by the worker and the exported calls. The worker alone uses color, alpha,
// alpha_usable and loop_base once it runs; the atomics carry control and status between threads;
// frame_lock guards the composed picture with its size and index. pause_start is plain because
// just TXMovie_PairPause touches it.
struct MoviePair {
  std::u16string color_path;
  std::u16string alpha_path;
  bool loop = false;
  std::uint64_t color_offset = 0;
  std::uint64_t color_length = 0;
  std::uint64_t alpha_offset = 0;
  std::uint64_t alpha_length = 0;
  PairStream color;
  PairStream alpha;
  bool alpha_usable = false;
  // Frames counted in finished passes; added to a stream index it gives an index that keeps rising
  // across loops.
  std::int64_t loop_base = 0;
  std::atomic<std::int64_t> start_time{0};
  std::atomic<std::int64_t> paused_total{0};
  std::int64_t pause_start = 0;
  std::atomic<bool> paused{false};
  std::atomic<bool> stop_request{false};
  std::atomic<std::int32_t> state{0};
  std::atomic<std::int32_t> alpha_status{0};
  std::mutex frame_lock;
  std::vector<std::uint8_t> composed;
  int composed_width = 0;
  int composed_height = 0;
  std::int32_t composed_index = -1;
  std::thread worker;
};

namespace {

// A length of 0 opens the whole file, otherwise the given byte range. The stream is changed after
// all checks have passed, so a failure leaves it as it was.
bool OpenPairStream(const std::u16string& path, std::uint64_t offset, std::uint64_t length, PairStream* s) {
  auto reader = std::make_unique<MediaReader>();
  const std::string resolved = ResolveMoviePath(path.c_str());
  MediaReader::OpenResult opened;
  if (length != 0) {
    std::unique_ptr<RangeStream> stream = CreateRangeStream(resolved, offset, length);
    if (!stream) return false;
    opened = reader->OpenStream(std::move(stream), "movie.mp4");
  } else {
    opened = reader->OpenFile(resolved);
  }
  if (opened != MediaReader::OpenResult::kOk) return false;
  const int w = reader->Width();
  const int h = reader->Height();
  if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide) return false;
  if (w != s->width || h != s->height) s->frame.clear();
  s->width = w;
  s->height = h;
  s->rate_num = reader->RateNum();
  s->rate_den = reader->RateDen();
  s->ended = false;
  s->last_index = -1;
  s->reader = std::move(reader);
  return true;
}

// Reads the next frame of a stream; false marks the stream as ended.
bool ReadSample(PairStream* s) {
  if (!s->reader || s->ended) return false;
  if (s->reader->NextVideoFrame() != MediaReader::ReadResult::kFrame) {
    s->ended = true;
    return false;
  }
  return true;
}

// Rounds the frame's time to the nearest grid position: at 30/1, 0.5 s gives 15.5 and thus 15. The
// result is at least last_index + 1, so two frames whose times round to the same position still
// get rising indices.
std::int64_t SampleIndex(const PairStream& s) {
  const double at = s.reader->LastFrameSeconds() * s.rate_num / s.rate_den + 0.5;
  return std::max(s.last_index + 1, static_cast<std::int64_t>(std::floor(at)));
}

void CopySampleRows(PairStream* s) {
  const int tag = s->reader->MatrixTag();
  // Without a tag (0) the size decides, and both sides must reach the limit: 1280x720 is taken as
  // BT.709, 1280x544 is not.
  const bool bt709 = tag == 1 || (tag == 0 && s->width >= 1280 && s->height >= 720);
  std::vector<std::uint8_t> rows;
  // A failed conversion or an unexpected size leaves the previous picture in place.
  if (!s->reader->LastFrameBgra(bt709, false, &rows)) return;
  if (rows.size() != static_cast<std::size_t>(s->width) * s->height * 4) return;
  s->frame = std::move(rows);
}

// Builds the picture outside the lock and swaps it in, so a reader in TXMovie_PairCopyFrame waits
// for the swap and not for the pixel loop. The mask keeps the published index from going negative,
// as a negative one means no frame yet.
void Compose(MoviePair* p, std::int64_t index) {
  if (p->color.frame.empty()) return;
  std::vector<std::uint8_t> frame = p->color.frame;
  const bool with_alpha = p->alpha_usable && p->alpha.frame.size() == frame.size();
  // Green is byte 1 of a BGRA pixel. Without a usable alpha picture of equal size the frame is
  // fully opaque.
  for (std::size_t i = 0; i < frame.size(); i += 4) frame[i + 3] = with_alpha ? p->alpha.frame[i + 1] : 255;
  {
    std::lock_guard lock(p->frame_lock);
    p->composed.swap(frame);
    p->composed_width = p->color.width;
    p->composed_height = p->color.height;
    p->composed_index = static_cast<std::int32_t>(index & 0x7FFFFFFF);
  }
}

void RestartStream(PairStream* s) {
  if (s->reader) s->reader->SeekMs(0);
  s->ended = false;
  s->last_index = -1;
}

// Thread body of a pair. It sets state to 1 while running, 2 after the end without looping and 3
// if the colour movie cannot be opened. An alpha movie that fails to open or differs in size sets
// alpha_status to 32 and the colour plays on opaque; 16 means alpha is in use.
void Worker(MoviePair* p) {
  if (!OpenPairStream(p->color_path, p->color_offset, p->color_length, &p->color)) {
    p->state = 3;
    p->color = PairStream();
    return;
  }
  if (!p->alpha_path.empty()) {
    if (!OpenPairStream(p->alpha_path, p->alpha_offset, p->alpha_length, &p->alpha)) {
      p->alpha_status = 32;
    } else if (p->alpha.width == p->color.width && p->alpha.height == p->color.height) {
      p->alpha_usable = true;
      p->alpha_status = 16;
    } else {
      p->alpha.reader.reset();
      p->alpha.frame.clear();
      p->alpha_status = 32;
    }
  }
  // The clock starts after both movies are open, so the time spent opening does not count as
  // playing time.
  p->start_time = NowTicks();
  p->state = 1;
  std::int64_t last_presented = -1;
  while (!p->stop_request) {
    if (p->paused || p->state == 2) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    const std::int64_t elapsed = NowTicks() - p->start_time - p->paused_total;
    // Grid position that should be visible now: 1.5 s at 24/1 gives 36.
    const std::int64_t target =
        elapsed <= 0 ? 0
                     : static_cast<std::int64_t>(static_cast<double>(elapsed) / kFrequency * p->color.rate_num /
                                                 p->color.rate_den);
    if (last_presented >= target) {
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
      continue;
    }
    if (ReadSample(&p->color)) {
      const std::int64_t previous = p->color.last_index;
      p->color.last_index = SampleIndex(p->color);
      // The position right after the previous frame decides whether this one is late. With
      // previous 9 and target 12, due is 10: the frame is decoded to move the stream on, but its
      // conversion and composing are skipped to catch up.
      const std::int64_t due = p->loop_base + previous + 1;
      if (due >= target) CopySampleRows(&p->color);
      if (p->alpha_usable) {
        // Reads alpha until it reaches the colour position, which may take several samples or
        // none. When alpha ends early, its last picture stays in use.
        while (p->alpha.last_index < p->color.last_index && ReadSample(&p->alpha)) {
          p->alpha.last_index = SampleIndex(p->alpha);
          if (due >= target) CopySampleRows(&p->alpha);
        }
      }
      if (due >= target) {
        const std::int64_t index = p->loop_base + p->color.last_index;
        Compose(p, index);
        last_presented = index;
      }
      continue;
    }
    // End of the colour movie.
    if (p->loop && p->color.last_index >= 0) {
      // The clock is not reset on a loop. After frames 0 to 89 the base becomes 90, so the next
      // pass continues at 90 on the same time line.
      p->loop_base += p->color.last_index + 1;
      RestartStream(&p->color);
      if (p->alpha_usable) RestartStream(&p->alpha);
    } else {
      // The thread then idles until it is told to stop, and the last composed picture can still be
      // copied.
      p->state = 2;
    }
  }
  p->color.reader.reset();
  p->alpha.reader.reset();
  p->color.frame.clear();
  p->alpha.frame.clear();
}

// Returns before any file is opened; an open failure shows up later as state 3 in
// TXMovie_PairGetState. A null or empty alpha path gives an opaque movie.
MoviePair* OpenPair(const char16_t* color_path, std::uint64_t color_offset, std::uint64_t color_length,
                    const char16_t* alpha_path, std::uint64_t alpha_offset, std::uint64_t alpha_length, int loop) {
  if (color_path == nullptr || color_path[0] == 0) return nullptr;
  auto* pair = new (std::nothrow) MoviePair();
  if (pair == nullptr) return nullptr;
  pair->color_path = color_path;
  pair->alpha_path = WideOrEmpty(alpha_path);
  pair->color_offset = color_offset;
  pair->color_length = color_length;
  pair->alpha_offset = alpha_offset;
  pair->alpha_length = alpha_length;
  pair->loop = loop != 0;
  try {
    // The thread starts last because Worker reads the fields set above without a lock.
    pair->worker = std::thread(Worker, pair);
  } catch (...) {
    // Without its worker the pair cannot run: nothing is handed out.
    delete pair;
    return nullptr;
  }
  return pair;
}

}  // namespace

TXMOVIE_EXPORT MoviePair* TXMovie_PairOpen(const char16_t* color_path, const char16_t* alpha_path, int loop) {
  return OpenPair(color_path, 0, 0, alpha_path, 0, 0, loop);
}

TXMOVIE_EXPORT MoviePair* TXMovie_PairOpenRange(const char16_t* color_path, uint64_t color_offset,
                                                uint64_t color_length, const char16_t* alpha_path,
                                                uint64_t alpha_offset, uint64_t alpha_length, int loop) {
  return OpenPair(color_path, color_offset, color_length, alpha_path, alpha_offset, alpha_length, loop);
}

// The join must come before the delete, since the worker uses the pair until it returns. No other
// call on the same pair may be running or follow.
TXMOVIE_EXPORT void TXMovie_PairClose(MoviePair* pair) {
  if (pair == nullptr) return;
  pair->stop_request = true;
  if (pair->worker.joinable()) pair->worker.join();
  delete pair;
}

TXMOVIE_EXPORT void TXMovie_PairPause(MoviePair* pair, int pause) {
  if (pair == nullptr) return;
  if (pause != 0 && !pair->paused) {
    pair->pause_start = NowTicks();
    pair->paused = true;
  } else if (pause == 0 && pair->paused) {
    // The pause is added to paused_total before paused is cleared. In the other order the worker
    // could see the whole pause as elapsed time and skip frames.
    pair->paused_total += NowTicks() - pair->pause_start;
    pair->paused = false;
  }
}

// Combines both values: 17 is running with alpha (1 | 16), 33 is running after alpha failed (1 |
// 32). A null pair reads as failed.
TXMOVIE_EXPORT int32_t TXMovie_PairGetState(MoviePair* pair) {
  if (pair == nullptr) return 3;
  return pair->state | pair->alpha_status;
}

// Size and index are written before the checks, so they are filled in even when nothing is copied.
// kFalse means no frame yet or the one the caller already has; kFail means the target does not
// fit.
TXMOVIE_EXPORT int32_t TXMovie_PairCopyFrame(MoviePair* pair, uint8_t* dst, int dst_stride, int dst_size,
                                             int last_index, int* width, int* height, int* index) {
  if (pair == nullptr) return kPointer;
  std::lock_guard lock(pair->frame_lock);
  const int w = pair->composed_width;
  const int h = pair->composed_height;
  const int i = pair->composed_index;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  if (index != nullptr) *index = i;
  if (pair->composed.empty() || i < 0 || i == last_index) return kFalse;
  const std::int64_t row = static_cast<std::int64_t>(w) * 4;
  // The last row needs no padding: 100x50 with a stride of 512 needs 49 * 512 + 400 = 25488 bytes.
  // The sum is done in 64 bits so a large stride cannot overflow it.
  if (dst == nullptr || dst_stride < row || dst_size < 0 ||
      static_cast<std::int64_t>(h - 1) * dst_stride + row > dst_size) {
    return kFail;
  }
  for (int r = 0; r < h; ++r) {
    std::memcpy(dst + static_cast<std::size_t>(r) * dst_stride,
                pair->composed.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(row),
                static_cast<std::size_t>(row));
  }
  return kOk;
}
