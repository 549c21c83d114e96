/*
 * Plays Ogg Theora movies by calling a video library that the process has already loaded, through
 * function pointers looked up by name. Play and Preload refresh those pointers, create a library
 * handle, give it callbacks and volume, and load the movie; Play then starts it. A handle made by
 * Preload is taken over by a Play of the same path, and otherwise Finalize stops and destroys it.
 * The remaining controls and frame getters act on that one handle and do nothing to the library
 * while it is null. Pictures leave only through the copy calls, since the library is given no
 * window.
 */
#include "plugin/movie/theora_player.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/text.h"
#include "plugin/movie/movie_log.h"

namespace txmovie {
namespace {

// The library gets a real function in the started, stopped and presented slots too, although this
// player does not act on those events.
void Nothing0(void*, std::uint64_t) {}
void Nothing1(void*) {}
void Nothing2(void*, std::int64_t, double) {}

// T comes from the member that receives the address, so the declaration in the header has to match
// the export's real signature; the cast checks nothing. A name the library does not export gives
// null.
template <typename T>
void Bind(void* module, const char* name, T* out) {
  *out = reinterpret_cast<T>(dlsym(module, name));
}

// The path of a loaded object whose file name is libveltheora.so. The loaded
// objects are searched by file name, not through dlopen's search of a bare
// name: that search follows the calling library's run path, and a sanitizer
// build's dlopen is called from the program's own run-time instead.
int FindTheoraPath(dl_phdr_info* info, std::size_t, void* data) {
  // The name can be null or empty, as it usually is for the main program; both simply fail to
  // match.
  const std::string_view path = info->dlpi_name != nullptr ? info->dlpi_name : "";
  const std::size_t slash = path.rfind('/');
  // Compares only what follows the last slash: in "/opt/app/libveltheora.so" the slash is at 8 and
  // the comparison starts at 9. A name without a slash is compared whole.
  if (path.substr(slash == std::string_view::npos ? 0 : slash + 1) != "libveltheora.so") return 0;
  *static_cast<std::string*>(data) = path;
  // A non-zero result ends dl_iterate_phdr and becomes its return value, so the caller reads 0 as
  // not found.
  return 1;
}

}  // namespace

// The handle returned holds no reference of its own. It, and each pointer bound from it, stays
// usable only while whoever loaded the library keeps it loaded.
void* FindLoadedTheoraLibrary() {
  std::string path;
  if (dl_iterate_phdr(FindTheoraPath, &path) == 0) return nullptr;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (module != nullptr) dlclose(module);  // drops the count NOLOAD added
  return module;
}

TheoraMoviePlayer::~TheoraMoviePlayer() {
  if (m_handle != nullptr) {
    if (m_stop != nullptr) m_stop(m_handle);
    if (m_destroy != nullptr) m_destroy(m_handle);
    m_handle = nullptr;
  }
}

// Looks the library up anew on each call, so a library loaded after a failed attempt is found by
// the next one. Success means that the eight exports listed below are present, which is why Play
// and Preload use m_create without a test.
bool TheoraMoviePlayer::BindTheoraApi() {
  m_module = FindLoadedTheoraLibrary();
  if (m_module == nullptr) {
    MovieLog("[Quenmovie][Theora] veltheora.dll is not loaded\n");
    return false;
  }
  Bind(m_module, "Theora_Create", &m_create);
  Bind(m_module, "Theora_Destroy", &m_destroy);
  Bind(m_module, "Theora_LoadFile", &m_load_file);
  Bind(m_module, "Theora_LoadFileRange", &m_load_file_range);
  Bind(m_module, "Theora_Start", &m_start);
  Bind(m_module, "Theora_Stop", &m_stop);
  Bind(m_module, "Theora_SetLoop", &m_set_loop);
  Bind(m_module, "Theora_SeekMs", &m_seek_ms);
  Bind(m_module, "Theora_SetVolume", &m_set_volume);
  Bind(m_module, "Theora_SetTarget", &m_set_target);
  Bind(m_module, "Theora_OnResize", &m_on_resize);
  Bind(m_module, "Theora_SetCallbacks", &m_set_callbacks);
  Bind(m_module, "Theora_GetWidth", &m_get_width);
  Bind(m_module, "Theora_GetHeight", &m_get_height);
  Bind(m_module, "Theora_GetFrameIndex", &m_get_frame_index);
  Bind(m_module, "Theora_CopyCurrentFrameBgra32", &m_copy_bgra);
  Bind(m_module, "Theora_CopyCurrentFrameYuv420", &m_copy_yuv);
  Bind(m_module, "Theora_GetColorSpace", &m_get_color_space);
  Bind(m_module, "Theora_GetPositionMs", &m_get_position_ms);
  Bind(m_module, "Theora_GetDurationMs", &m_get_duration_ms);
  // Exports outside this list are optional: range loading, volume, resize, callbacks and the
  // getters are tested for null where they are used.
  const struct {
    bool bound;
    const char* line;
  } required[] = {
      {m_create != nullptr, "  - Theora_Create\n"},   {m_destroy != nullptr, "  - Theora_Destroy\n"},
      {m_load_file != nullptr, "  - Theora_LoadFile\n"}, {m_start != nullptr, "  - Theora_Start\n"},
      {m_stop != nullptr, "  - Theora_Stop\n"},       {m_set_loop != nullptr, "  - Theora_SetLoop\n"},
      {m_seek_ms != nullptr, "  - Theora_SeekMs\n"},  {m_set_target != nullptr, "  - Theora_SetTarget\n"},
  };
  if (std::all_of(std::begin(required), std::end(required), [](const auto& r) { return r.bound; })) {
    MovieLog("[Quenmovie][Theora] API resolved\n");
    return true;
  }
  std::string text = "[Quenmovie][Theora] GetProcAddress missing:\n";
  for (const auto& r : required) {
    if (!r.bound) text += r.line;
  }
  MovieLog(text);
  return false;
}

// Needs a fresh m_handle and comes before loading, so the callbacks are in place when the load
// runs. The table is a member, so the address handed over stays valid as long as this object,
// which is also the user pointer. A volume set before the handle existed takes effect here: 75 is
// passed as 0.75.
void TheoraMoviePlayer::ApplyCallbacksAndVolume() {
  m_callbacks = {Nothing0, Nothing1, Nothing2, OnEndOfStream, OnError, this};
  if (m_set_callbacks != nullptr) m_set_callbacks(m_handle, &m_callbacks);
  if (m_set_volume != nullptr) m_set_volume(m_handle, static_cast<float>(m_volume / 100.0));
}

// Loads from the range left by SetSourceRange if there is one, else the whole file. Length 0 means
// no range.
bool TheoraMoviePlayer::LoadMovieFile(const char16_t* path) {
  const std::uint64_t offset = m_pending_offset;
  const std::uint64_t length = m_pending_length;
  // The range is used up before the attempt, so it applies to one load only, whether or not that
  // load succeeds.
  m_pending_offset = m_pending_length = 0;
  if (length != 0 && m_load_file_range != nullptr) {
    if (m_load_file_range(m_handle, path, offset, length) != 0) {
      MovieLog("[Quenmovie][Theora] 入れ物の中から直接読み込み\n");
      return true;
    }
    MovieLog("[Quenmovie][Theora] 範囲指定の読み込みに失敗 → 全体読みへ\n");
  }
  return m_load_file != nullptr && m_load_file(m_handle, path) != 0;
}

bool TheoraMoviePlayer::Play(const char16_t* path, void* window, int x, int y, int width, int height, bool loop) {
  // The window must be given although it is only stored; the library itself receives null.
  if (path == nullptr || window == nullptr || !BindTheoraApi()) return false;
  // The path must equal the preloaded one exactly. The handle is tested as well, because Finalize
  // can destroy it while the flag still stands.
  const bool use_preloaded = m_preloaded && m_preloaded_path == path && m_handle != nullptr;
  // One preload serves at most one Play, so the mark is dropped even when another path is played.
  m_preloaded = false;
  m_preloaded_path.clear();
  if (!use_preloaded) Finalize();
  m_target_window = window;
  m_x = x;
  m_y = y;
  m_width = width;
  m_height = height;
  if (width < 1 || height < 1) {
    // The host window's client size cannot be read through an opaque handle.
    m_x = m_y = 0;
    m_width = m_height = 1;
  }
  // Has to follow Finalize, which resets the flag; UpdateViewport relies on it to go on passing a
  // null window.
  m_dummy_window = true;
  if (!use_preloaded) {
    m_handle = m_create();
    if (m_handle == nullptr) {
      MovieLog("[Quenmovie][Theora] Theora_Create failed\n");
      return false;
    }
    ApplyCallbacksAndVolume();
    // A missing file is only logged here; whether Play goes on depends on the load below.
    if (!torvex::FileExists(ResolveMoviePath(path))) {
      MovieLogf(512, "[Quenmovie][Theora] file not found: %s\n", torvex::WideToUtf8Chars(path).c_str());
    }
    if (!LoadMovieFile(path)) {
      MovieLog("[Quenmovie][Theora] Theora_LoadFile failed\n");
      Finalize();
      return false;
    }
  }
  m_set_loop(m_handle, loop ? 1 : 0);
  if (m_start(m_handle, nullptr, m_x, m_y, m_width, m_height, 1, loop ? 1 : 0) == 0) {
    MovieLog(use_preloaded ? "[Quenmovie][Theora] Theora_Start failed (preloaded)\n"
                           : "[Quenmovie][Theora] Theora_Start failed\n");
    // Destroying the handle makes later controls see no movie instead of one that is loaded but
    // never started.
    Finalize();
    return false;
  }
  m_set_target(m_handle, nullptr, m_x, m_y, m_width, m_height);
  if (m_on_resize != nullptr) m_on_resize(m_handle, m_width, m_height);
  if (use_preloaded) MovieLog("[Quenmovie][Theora] Play: 読み込み済みのもので開始\n");
  return true;
}

// Readies a handle without starting it. Asking again for the path already held returns at once;
// another path first destroys the present handle, even if it is playing.
bool TheoraMoviePlayer::Preload(const char16_t* path) {
  if (path == nullptr || !BindTheoraApi()) return false;
  if (m_preloaded && m_preloaded_path == path) return true;
  Finalize();
  m_handle = m_create();
  if (m_handle == nullptr) {
    MovieLog("[Quenmovie][Theora] Preload: Theora_Create failed\n");
    return false;
  }
  ApplyCallbacksAndVolume();
  if (LoadMovieFile(path)) {
    m_preloaded_path = path;
    m_preloaded = true;
    MovieLog("[Quenmovie][Theora] Preload: 読み込みを済ませた\n");
    return true;
  }
  MovieLog("[Quenmovie][Theora] Preload: Theora_LoadFile failed\n");
  Finalize();
  return false;
}

void TheoraMoviePlayer::Stop() {
  if (m_handle != nullptr && m_stop != nullptr) m_stop(m_handle);
}

void TheoraMoviePlayer::SetLoop(bool loop) {
  if (m_handle != nullptr && m_set_loop != nullptr) m_set_loop(m_handle, loop ? 1 : 0);
}

// The clamped value is stored even without a handle and reaches the next one through
// ApplyCallbacksAndVolume, so the result is true in either case. A request of 150 becomes 100 and
// is passed as 1.0.
bool TheoraMoviePlayer::SetVolume(int volume) {
  m_volume = std::clamp(volume, 0, 100);
  if (m_handle != nullptr && m_set_volume != nullptr) m_set_volume(m_handle, static_cast<float>(m_volume / 100.0));
  return true;
}

bool TheoraMoviePlayer::SeekMs(std::int64_t ms) {
  return m_handle != nullptr && m_seek_ms != nullptr && m_seek_ms(m_handle, ms) != 0;
}

// The rectangle is remembered even when there is no handle. Width and height are raised to at
// least 1, so the library is not given an empty target.
void TheoraMoviePlayer::UpdateViewport(int x, int y, int width, int height) {
  m_x = x;
  m_y = y;
  m_width = std::max(width, 1);
  m_height = std::max(height, 1);
  if (m_handle == nullptr || m_set_target == nullptr) return;
  m_set_target(m_handle, m_dummy_window ? nullptr : m_target_window, m_x, m_y, m_width, m_height);
  if (m_on_resize != nullptr) m_on_resize(m_handle, m_width, m_height);
}

// Can be called repeatedly, since the handle is nulled once destroyed. Playback is stopped before
// the handle goes. The volume and a range still waiting for a load are kept.
void TheoraMoviePlayer::Finalize() {
  if (m_handle != nullptr) {
    Stop();
    if (m_destroy != nullptr) m_destroy(m_handle);
    m_handle = nullptr;
  }
  m_dummy_window = false;
}

// Either pointer may be null. The result is true only when both sizes are positive, so a loaded
// movie that reports no size yet counts as having no frame.
bool TheoraMoviePlayer::GetCurrentFrameSize(int* width, int* height) {
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  if (m_handle == nullptr || m_get_width == nullptr || m_get_height == nullptr) return false;
  const int w = m_get_width(m_handle);
  const int h = m_get_height(m_handle);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return w > 0 && h > 0;
}

bool TheoraMoviePlayer::CopyCurrentFrameBgra32(std::uint8_t* dst, int dst_stride, int* width, int* height,
                                               int* stride) {
  int w = 0, h = 0, s = 0;
  // Cleared first so that a failed copy leaves zeros and not the sizes of an earlier frame.
  for (int* p : {width, height, stride}) {
    if (p != nullptr) *p = 0;
  }
  if (m_handle == nullptr || m_copy_bgra == nullptr) return false;
  if (m_copy_bgra(m_handle, dst, dst_stride, &w, &h, &s) == 0) return false;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  if (stride != nullptr) *stride = s;
  return true;
}

// Refuses the copy unless dst_stride times the frame height fits in capacity. On refusal the three
// outputs keep their old values.
bool TheoraMoviePlayer::CopyCurrentFrameBgra32Cap(std::uint8_t* dst, int dst_stride, std::size_t capacity, int* width,
                                                  int* height, int* stride) {
  int w = 0, h = 0;
  // Dividing avoids an overflowing product. With stride 2560 and height 360, 921600 bytes give 360
  // rows and pass, while 921599 give 359 and fail.
  if (!GetCurrentFrameSize(&w, &h) || h <= 0 || dst_stride <= 0 ||
      capacity / static_cast<std::size_t>(dst_stride) < static_cast<std::size_t>(h)) {
    return false;
  }
  return CopyCurrentFrameBgra32(dst, dst_stride, width, height, stride);
}

bool TheoraMoviePlayer::CopyCurrentFrameYuv420(std::uint8_t* y, int y_stride, std::uint8_t* u, int u_stride,
                                               std::uint8_t* v, int v_stride, int* width, int* height, int* y_out,
                                               int* u_out, int* v_out) {
  int values[5] = {0, 0, 0, 0, 0};
  int* outs[5] = {width, height, y_out, u_out, v_out};
  for (int* p : outs) {
    if (p != nullptr) *p = 0;
  }
  if (m_handle == nullptr || m_copy_yuv == nullptr) return false;
  // The library writes into locals, so the caller may pass null for outputs it does not need.
  if (m_copy_yuv(m_handle, y, y_stride, u, u_stride, v, v_stride, &values[0], &values[1], &values[2], &values[3],
                 &values[4]) == 0) {
    return false;
  }
  for (int i = 0; i < 5; ++i) {
    if (outs[i] != nullptr) *outs[i] = values[i];
  }
  return true;
}

// Takes the library's answer when it lies in 0 to 2. Otherwise it picks by size: 1280x544 gives 1
// because the width reaches 1280, 640x480 gives 0, and so does an unknown size.
int TheoraMoviePlayer::GetCurrentFrameColorSpace() {
  if (m_handle == nullptr) return 0;
  if (m_get_color_space != nullptr) {
    const int space = m_get_color_space(m_handle);
    if (space >= 0 && space <= 2) return space;
  }
  if (m_get_width == nullptr || m_get_height == nullptr) return 0;
  const int w = m_get_width(m_handle);
  const int h = m_get_height(m_handle);
  return (w > 0 && h > 0 && (w >= 1280 || h >= 720)) ? 1 : 0;
}

// UINT64_MAX stands for no index. A library result of -1 converts to the same value, though the
// call then returns true.
bool TheoraMoviePlayer::GetCurrentFrameIndex(std::uint64_t* index) {
  if (index != nullptr) *index = UINT64_MAX;
  if (m_handle == nullptr || m_get_frame_index == nullptr) return false;
  if (index != nullptr) *index = static_cast<std::uint64_t>(m_get_frame_index(m_handle));
  return true;
}

bool TheoraMoviePlayer::GetDurationMs(std::int64_t* ms) {
  if (ms != nullptr) *ms = 0;
  if (m_handle == nullptr || m_get_duration_ms == nullptr) return false;
  const std::int64_t value = m_get_duration_ms(m_handle);
  // A duration of 0 counts as unknown, whereas GetPositionMs accepts 0 as the start of the movie.
  if (value <= 0) return false;
  if (ms != nullptr) *ms = value;
  return true;
}

bool TheoraMoviePlayer::GetPositionMs(std::int64_t* ms) {
  if (ms != nullptr) *ms = 0;
  if (m_handle == nullptr || m_get_position_ms == nullptr) return false;
  const std::int64_t value = m_get_position_ms(m_handle);
  if (value < 0) return false;
  if (ms != nullptr) *ms = value;
  return true;
}

// The user pointer is the player that ApplyCallbacksAndVolume put in the table.
void TheoraMoviePlayer::OnEndOfStream(void* user) {
  MovieLog("[Quenmovie][Theora] OnEndOfStream — notifying Runtime\n");
  if (user != nullptr) NotifyPlaybackComplete(static_cast<TheoraMoviePlayer*>(user));
}

void TheoraMoviePlayer::OnError(void*, int code, const char* text) {
  std::string line;
  char head[256];
  std::snprintf(head, sizeof head, "[Quenmovie][Theora] OnError code=%d msg=", code);
  line = head;
  if (text != nullptr) {
    // The conversion serves only as a check: the text is added, in its own UTF-8 bytes, if it
    // converts to between 1 and 511 UTF-16 units. It is appended outside head, so the 256-byte
    // buffer does not cut it.
    const std::u16string wide = torvex::Utf8ToWide(text);
    if (!wide.empty() && wide.size() <= 511) line += text;
  }
  line += "\n";
  MovieLog(line);
}

}  // namespace txmovie
