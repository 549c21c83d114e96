// A stand-alone movie library for the binding tests: Movie_* exports whose
// answers the test sets through FakeMovie_* exports. Built without
// Movie_Stop (FAKE_NO_STOP) to test the rejection of an incomplete library.
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

// Answers movie calls without decoding anything: the exports record their arguments in globals and
// return what the test has set through the FakeMovie_*, FakePair_* and FakePlayer_* probes.
// Movie_* acts on one shared playback, while pairs and owned players are heap handles that the
// caller gives back through TXMovie_PairClose or TXMovie_DestroyPlayer. Frame size, content and
// state sit in globals, not in the handles, so handles of one kind all show the same picture. The
// counters only go up while the library stays loaded, so a test that shares it has to compare
// differences.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Atomics let the test set and poll these while another thread is inside a blocking call.
std::atomic<int> g_play_result{1};
std::atomic<int> g_play_block_ms{0};
std::atomic<int> g_plays{0};
std::atomic<int> g_stops{0};
std::atomic<int> g_playing{0};
// -1 means that no volume was set yet.
std::atomic<int> g_volume{-1};
std::atomic<int> g_volume_at_play{-1};
std::atomic<int> g_loop_at_play{-1};
std::atomic<std::int64_t> g_position{0};
// The range waits here for the next Movie_Play, which uses it up.
std::atomic<std::int64_t> g_range_offset{0};
std::atomic<std::int64_t> g_range_length{0};
// The string and the two plain integers below are not atomic: read them after the Movie_Play that
// writes them has returned.
std::string g_last_path;
std::int64_t g_offset_at_play = 0;
std::int64_t g_length_at_play = 0;

// Keeps the low byte of each UTF-16 unit, which is exact for ASCII paths. A null pointer gives an
// empty string.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out.push_back(static_cast<char>(*text));
  return out;
}
}  // namespace

FAKE_EXPORT int Movie_Play(const char16_t* path, void* window, int, int, int, int, int loop) {
  // Counted before the wait, so a test can see that the call has begun while it still blocks.
  ++g_plays;
  // A snapshot of the volume at the start shows whether the caller set it before playing; a later
  // Movie_SetVolume does not change it.
  g_volume_at_play = g_volume.load();
  g_loop_at_play = loop;
  g_last_path = Narrow(path);
  if (g_play_block_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_play_block_ms.load()));
  // Success needs both the result wanted by the test and a window that is not null.
  int ok = g_play_result.load() != 0 && window != nullptr ? 1 : 0;
  // Length 0 means that no range is waiting, so the path itself must open. With a range the file
  // is not looked at.
  if (ok && g_range_length == 0) {
    // A disk path must name a file.
    std::FILE* f = std::fopen(g_last_path.c_str(), "rb");
    ok = f != nullptr ? 1 : 0;
    if (f != nullptr) std::fclose(f);
  }
  g_offset_at_play = g_range_offset;
  g_length_at_play = g_range_length;
  // The range is cleared after a failed start as well, so it cannot leak into the next Movie_Play,
  // which then counts as a plain file.
  g_range_offset = 0;
  g_range_length = 0;
  // A failed start also ends the playback that was running before.
  g_playing = ok;
  return ok;
}
#ifndef FAKE_NO_STOP
FAKE_EXPORT void Movie_Stop(void) {
  // Counts every call, even when nothing is playing.
  ++g_stops;
  g_playing = 0;
}
#endif
FAKE_EXPORT int Movie_IsPlaying(void) { return g_playing.load(); }
FAKE_EXPORT int Movie_Pause(int) { return 1; }
FAKE_EXPORT int Movie_SetVolume(int volume) {
  g_volume = volume;
  return 1;
}
// Accepts the seek but moves nothing; the position changes only through FakeMovie_SetPosition.
FAKE_EXPORT int Movie_SeekMs(std::int64_t) { return 1; }
FAKE_EXPORT std::int64_t Movie_GetPositionMs(void) { return g_position.load(); }
FAKE_EXPORT std::int64_t Theora_GetDurationMs(void) { return 6000; }
// Prepares a file that exists: its duration, else 0.
FAKE_EXPORT std::int64_t Movie_PreloadEx(const char16_t* path) {
  std::FILE* f = std::fopen(Narrow(path).c_str(), "rb");
  if (f == nullptr) return 0;
  std::fclose(f);
  // The same fixed length as Theora_GetDurationMs, so both ways of asking agree.
  return 6000;
}
// Only stores the range; nothing is opened or checked until Movie_Play. The third argument is
// ignored.
FAKE_EXPORT void Movie_SetNextSourceRange(std::uint64_t offset, std::uint64_t length, const char16_t*) {
  g_range_offset = static_cast<std::int64_t>(offset);
  g_range_length = static_cast<std::int64_t>(length);
}
// Ogg is read from a range only while the Theora library is loaded.
FAKE_EXPORT int Movie_CanPlayRange(const char16_t* extension) {
  // The match is exact and includes the dot: ".mp4" gets 1 at once, and only ".ogv" depends on the
  // loaded objects.
  if (Narrow(extension) != ".ogv") return 1;
  // Among the loaded objects, by file name, as the movie library asks.
  const auto is_theora = [](dl_phdr_info* info, std::size_t, void*) -> int {
    const std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
    // 16 is the length of "/libveltheora.so", and its slash makes the whole file name match. The
    // size test must come first, because for a shorter path the subtraction would wrap around and
    // compare would throw.
    return path.size() >= 16 && path.compare(path.size() - 16, 16, "/libveltheora.so") == 0 ? 1 : 0;
  };
  // dl_iterate_phdr stops at the first callback that returns nonzero and passes that value on, so
  // the result is 1 when the library is found and 0 otherwise.
  return dl_iterate_phdr(is_theora, nullptr);
}

FAKE_EXPORT void FakeMovie_SetPlay(int result, int block_ms) {
  g_play_result = result;
  g_play_block_ms = block_ms;
}
// Changes the playing state without touching the stop count, so a test can let a movie end by
// itself and still tell that from Movie_Stop.
FAKE_EXPORT void FakeMovie_SetPlaying(int playing) { g_playing = playing; }
FAKE_EXPORT void FakeMovie_SetPosition(std::int64_t ms) { g_position = ms; }
FAKE_EXPORT int FakeMovie_Plays(void) { return g_plays.load(); }
FAKE_EXPORT int FakeMovie_Stops(void) { return g_stops.load(); }
FAKE_EXPORT int FakeMovie_VolumeAtPlay(void) { return g_volume_at_play.load(); }
// The pointer belongs to g_last_path and holds only until the next Movie_Play.
FAKE_EXPORT const char* FakeMovie_LastPath(void) { return g_last_path.c_str(); }
FAKE_EXPORT std::int64_t FakeMovie_OffsetAtPlay(void) { return g_offset_at_play; }
FAKE_EXPORT std::int64_t FakeMovie_LengthAtPlay(void) { return g_length_at_play; }

// Frames: a solid colour (pure red) of the set size while playing; the
// index and the backend tag are set by the test, copies are counted.
namespace {
std::atomic<int> g_frame_width{64};
std::atomic<int> g_frame_height{36};
std::atomic<std::int64_t> g_frame_index{0};
std::atomic<int> g_backend_tag{0};
std::atomic<int> g_bgra_copies{0};
std::atomic<int> g_i420_copies{0};
}  // namespace

FAKE_EXPORT int Movie_GetCurrentFrameSize(int* width, int* height) {
  // The outputs stay untouched when nothing plays, so the caller must look at the result first.
  if (g_playing == 0) return 0;
  *width = g_frame_width;
  *height = g_frame_height;
  return 1;
}
FAKE_EXPORT int Movie_GetCurrentFrameIndex(std::uint64_t* index) {
  *index = static_cast<std::uint64_t>(g_frame_index.load());
  // The index is written in either case; only the result tells whether a movie is playing.
  return g_playing.load();
}
FAKE_EXPORT int Movie_GetActiveBackendTag(int* tag) {
  *tag = g_backend_tag;
  return 1;
}
FAKE_EXPORT int Movie_CopyCurrentFrameBgra32(std::uint8_t* dst, int dst_stride, int* width, int* height, int* stride) {
  // The size is read once, so the pixels written and the size reported agree even if the test
  // changes the frame size meanwhile.
  const int w = g_frame_width, h = g_frame_height;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Rows start dst_stride bytes apart and a pixel takes 4 bytes in the order blue, green, red,
      // alpha, so 0, 0, 255, 255 is opaque red. The buffer size is not passed in; the caller must
      // provide room for the whole frame.
      std::uint8_t* p = dst + static_cast<std::size_t>(dst_stride) * y + static_cast<std::size_t>(x) * 4;
      p[0] = 0;
      p[1] = 0;
      p[2] = 255;
      p[3] = 255;
    }
  }
  *width = w;
  *height = h;
  *stride = w * 4;
  ++g_bgra_copies;
  return 1;
}
FAKE_EXPORT int Movie_CopyCurrentFrameYuv420(std::uint8_t* y, int y_stride, std::uint8_t* u, int u_stride,
                                             std::uint8_t* v, int v_stride, int* width, int* height,
                                             int* y_stride_out, int* u_stride_out, int* v_stride_out) {
  // The chroma planes have half the size, rounded up: 64x36 gives 32x18, and a width of 5 would
  // give 3.
  const int w = g_frame_width, h = g_frame_height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  // Red in limited-range BT.601.
  for (int r = 0; r < h; ++r) std::memset(y + static_cast<std::size_t>(y_stride) * r, 81, static_cast<std::size_t>(w));
  for (int r = 0; r < ch; ++r) {
    std::memset(u + static_cast<std::size_t>(u_stride) * r, 90, static_cast<std::size_t>(cw));
    std::memset(v + static_cast<std::size_t>(v_stride) * r, 240, static_cast<std::size_t>(cw));
  }
  *width = w;
  *height = h;
  *y_stride_out = w;
  *u_stride_out = *v_stride_out = cw;
  ++g_i420_copies;
  return 1;
}
FAKE_EXPORT void FakeMovie_SetFrame(std::int64_t index, int width, int height) {
  g_frame_index = index;
  g_frame_width = width;
  g_frame_height = height;
}
FAKE_EXPORT void FakeMovie_SetBackendTag(int tag) { g_backend_tag = tag; }
FAKE_EXPORT int FakeMovie_BgraCopies(void) { return g_bgra_copies.load(); }
FAKE_EXPORT int FakeMovie_I420Copies(void) { return g_i420_copies.load(); }

// Transparent pairs: the colour file must exist unless it comes as a range;
// frames of the set size and index, state set by the test. Built without
// TXMovie_PairOpenRange (FAKE_NO_PAIR_RANGE) for the extraction fall-back;
// the library without Movie_Stop is an old one without pairs.
#ifndef FAKE_NO_STOP
struct MoviePair {
  int paused = 0;
};
namespace {
std::atomic<int> g_pair_width{8};
std::atomic<int> g_pair_height{4};
// A negative index means that there is no frame yet, and TXMovie_PairCopyFrame then answers 1.
std::atomic<int> g_pair_index{-1};
std::atomic<int> g_pair_state{1};
std::atomic<int> g_pair_opens{0};
std::atomic<int> g_pair_range_opens{0};
std::atomic<int> g_pair_closes{0};
std::atomic<int> g_pair_copies{0};
std::atomic<int> g_pair_paused{0};
std::string g_pair_colour;
std::string g_pair_alpha;
std::int64_t g_pair_colour_length = 0;
std::int64_t g_pair_alpha_length = 0;

bool Exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f != nullptr) std::fclose(f);
  return f != nullptr;
}
}  // namespace

// The names are recorded before the check, so the probes show them after a failed open too. Only
// the colour file has to exist; the alpha file is not checked. A failed open returns null and is
// not counted.
FAKE_EXPORT MoviePair* TXMovie_PairOpen(const char16_t* colour, const char16_t* alpha, int) {
  g_pair_colour = Narrow(colour);
  g_pair_alpha = Narrow(alpha);
  // Zero lengths mark a plain open and wipe those left by an earlier range open.
  g_pair_colour_length = g_pair_alpha_length = 0;
  if (!Exists(g_pair_colour)) return nullptr;
  ++g_pair_opens;
  return new MoviePair;
}
#ifndef FAKE_NO_PAIR_RANGE
// Opens no file and does not fail: the offsets are dropped and the lengths kept for the probes. It
// has its own counter, so a test can tell which way the pair was opened.
FAKE_EXPORT MoviePair* TXMovie_PairOpenRange(const char16_t* colour, std::uint64_t, std::uint64_t colour_length,
                                             const char16_t* alpha, std::uint64_t, std::uint64_t alpha_length, int) {
  g_pair_colour = Narrow(colour);
  g_pair_alpha = Narrow(alpha);
  g_pair_colour_length = static_cast<std::int64_t>(colour_length);
  g_pair_alpha_length = static_cast<std::int64_t>(alpha_length);
  ++g_pair_range_opens;
  return new MoviePair;
}
#endif
FAKE_EXPORT void TXMovie_PairClose(MoviePair* pair) {
  // A null pair is counted as well, and deleting it does nothing.
  ++g_pair_closes;
  delete pair;
}
FAKE_EXPORT void TXMovie_PairPause(MoviePair* pair, int pause) {
  if (pair != nullptr) pair->paused = pause;
  g_pair_paused = pause;
}
// A null pair reports 3 whatever state the test has set.
FAKE_EXPORT std::int32_t TXMovie_PairGetState(MoviePair* pair) { return pair == nullptr ? 3 : g_pair_state.load(); }
// Returns 0 when a frame was copied, 1 when there is no new one, and -1 for a null pair or an
// unfit buffer. For a pair that is not null, size and index are written before those checks, so a
// call with a null dst still tells how large a buffer is needed.
FAKE_EXPORT std::int32_t TXMovie_PairCopyFrame(MoviePair* pair, std::uint8_t* dst, int dst_stride, int dst_size,
                                               int last_index, int* width, int* height, int* index) {
  if (pair == nullptr) return -1;
  const int w = g_pair_width, h = g_pair_height, i = g_pair_index;
  *width = w;
  *height = h;
  *index = i;
  if (dst != nullptr) ++g_pair_copies;  // every copy asked for, copied or not
  // This comes before the buffer check, so asking again for the frame already held gives 1 even
  // with a null or small buffer.
  if (i < 0 || i == last_index) return 1;
  // The last row needs only its pixels, not a full stride: 8x4 with a stride of 40 needs 3 * 40 +
  // 32 = 152 bytes.
  if (dst == nullptr || dst_stride < w * 4 || dst_size < (h - 1) * dst_stride + w * 4) return -1;
  // Each byte is the low byte of the index, so a test can tell frames apart; index 257 fills with
  // 1.
  for (int y = 0; y < h; ++y) std::memset(dst + static_cast<std::size_t>(y) * dst_stride, i & 0xFF, w * 4);
  return 0;
}

FAKE_EXPORT void FakePair_SetFrame(int width, int height, int index) {
  g_pair_width = width;
  g_pair_height = height;
  g_pair_index = index;
}
FAKE_EXPORT void FakePair_SetState(int state) { g_pair_state = state; }
FAKE_EXPORT int FakePair_Opens(void) { return g_pair_opens.load(); }
FAKE_EXPORT int FakePair_RangeOpens(void) { return g_pair_range_opens.load(); }
FAKE_EXPORT int FakePair_Closes(void) { return g_pair_closes.load(); }
FAKE_EXPORT int FakePair_Copies(void) { return g_pair_copies.load(); }
FAKE_EXPORT int FakePair_Paused(void) { return g_pair_paused.load(); }
// The pointer holds until the next pair is opened, which rewrites the string.
FAKE_EXPORT const char* FakePair_Colour(void) { return g_pair_colour.c_str(); }
FAKE_EXPORT const char* FakePair_Alpha(void) { return g_pair_alpha.c_str(); }
FAKE_EXPORT std::int64_t FakePair_ColourLength(void) { return g_pair_colour_length; }
FAKE_EXPORT std::int64_t FakePair_AlphaLength(void) { return g_pair_alpha_length; }
#endif

// Owned players: Load needs an existing file; frames of the pair frame
// size. The old library (FAKE_NO_STOP) lacks the capped copy, the one
// without pair ranges (FAKE_NO_PAIR_RANGE) lacks TXMovie_Pause.
struct TXMovieHandle {
  int paused = 0;
};
namespace {
std::atomic<int> g_player_width{8};
std::atomic<int> g_player_height{4};
std::atomic<int> g_player_fill{0x40};  // every byte of the current frame
std::atomic<int> g_players_created{0};
std::atomic<int> g_players_destroyed{0};
std::atomic<int> g_set_volume_calls{0};
std::atomic<int> g_player_volume{-1};
std::atomic<int> g_player_paused{0};
std::atomic<int> g_initialized{0};
std::string g_player_path;
// While set, TXMovie_Play waits: the start of a movie whose first frame is
// slow to come. The thread of the last Play, as a number.
std::atomic<int> g_hold_play{0};
std::atomic<std::uint64_t> g_play_thread{0};

bool FileThere(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f != nullptr) std::fclose(f);
  return f != nullptr;
}
}  // namespace

FAKE_EXPORT std::int32_t TXMovie_Initialize(void) {
  ++g_initialized;
  return 0;
}
FAKE_EXPORT TXMovieHandle* TXMovie_CreatePlayer(int) {
  // Compared with the count in TXMovie_DestroyPlayer, this shows whether every player was given
  // back.
  ++g_players_created;
  return new TXMovieHandle;
}
FAKE_EXPORT void TXMovie_DestroyPlayer(TXMovieHandle* h) {
  ++g_players_destroyed;
  delete h;
}
FAKE_EXPORT std::int32_t TXMovie_Load(TXMovieHandle*, const char16_t* path) {
  // Stored before the check, so FakePlayer_Path also names a file that failed to load. These calls
  // return 0 for success, where Movie_Play returns 1.
  g_player_path = Narrow(path);
  return FileThere(g_player_path) ? 0 : -1;
}
// Succeeds without opening the file; offset, length and extension are ignored.
FAKE_EXPORT std::int32_t TXMovie_LoadRange(TXMovieHandle*, const char16_t* path, std::uint64_t, std::uint64_t,
                                           const char16_t*) {
  g_player_path = Narrow(path);
  return 0;
}
FAKE_EXPORT std::int32_t TXMovie_Play(TXMovieHandle*, int) {
  // Stored before the wait, so a test can ask which thread runs Play while it is still held.
  g_play_thread = static_cast<std::uint64_t>(pthread_self());
  while (g_hold_play.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 0;
}
// Does not release a held TXMovie_Play; only FakePlayer_HoldPlay(0) does.
FAKE_EXPORT void TXMovie_Stop(TXMovieHandle*) {}
#ifndef FAKE_NO_PAIR_RANGE
FAKE_EXPORT std::int32_t TXMovie_Pause(TXMovieHandle* h, int pause) {
  // Writes through the handle, so it needs a live player, unlike the calls that ignore theirs.
  h->paused = pause;
  g_player_paused = pause;
  return 0;
}
#endif
FAKE_EXPORT std::int32_t TXMovie_SetVolume(TXMovieHandle*, int volume) {
  // Counting the calls lets a test notice a volume that is sent again without a change.
  ++g_set_volume_calls;
  g_player_volume = volume;
  return 0;
}
FAKE_EXPORT std::int32_t TXMovie_GetFrameSize(TXMovieHandle*, int* width, int* height) {
  *width = g_player_width;
  *height = g_player_height;
  return 0;
}
FAKE_EXPORT std::int32_t TXMovie_CopyFrameBgra32(TXMovieHandle*, std::uint8_t* dst, int dst_stride, int* width,
                                                 int* height, int* stride) {
  const int w = g_player_width, h = g_player_height;
  // Nothing here knows the size of the buffer: the caller must have room for h rows that start
  // dst_stride bytes apart.
  for (int y = 0; y < h; ++y) std::memset(dst + static_cast<std::size_t>(y) * dst_stride, g_player_fill.load(), w * 4);
  *width = w;
  *height = h;
  *stride = dst_stride;
  return 0;
}
#ifndef FAKE_NO_STOP
FAKE_EXPORT std::int32_t TXMovie_CopyFrameBgra32Cap(TXMovieHandle* h, std::uint8_t* dst, int dst_stride,
                                                    int capacity, int* width, int* height, int* stride) {
  // Counts full strides, the last row included: 4 rows of 32 bytes need 128, and 127 is refused
  // with the outputs untouched.
  if (capacity < g_player_height * dst_stride) return -1;
  return TXMovie_CopyFrameBgra32(h, dst, dst_stride, width, height, stride);
}
#endif

FAKE_EXPORT int FakePlayer_Created(void) { return g_players_created.load(); }
FAKE_EXPORT int FakePlayer_Destroyed(void) { return g_players_destroyed.load(); }
FAKE_EXPORT int FakePlayer_SetVolumeCalls(void) { return g_set_volume_calls.load(); }
FAKE_EXPORT int FakePlayer_Volume(void) { return g_player_volume.load(); }
FAKE_EXPORT int FakePlayer_Paused(void) { return g_player_paused.load(); }
FAKE_EXPORT const char* FakePlayer_Path(void) { return g_player_path.c_str(); }
// The next frame the player hands over (the same one until this changes).
FAKE_EXPORT void FakePlayer_SetFill(int fill) { g_player_fill = fill; }
// A nonzero value must be set before TXMovie_Play to hold it. Set it back to 0 before joining the
// thread that plays, or the join does not end; the held call looks again about every millisecond.
FAKE_EXPORT void FakePlayer_HoldPlay(int hold) { g_hold_play = hold; }
FAKE_EXPORT std::uint64_t FakePlayer_PlayThread(void) { return g_play_thread.load(); }
