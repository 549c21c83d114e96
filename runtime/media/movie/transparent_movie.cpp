/*
 * Plays pairs of colour and alpha videos through function pointers taken from a plugin, and turns
 * their frames into textures. UpdateLayer drives a movie layer: it closes a pair whose layer
 * changed, opens the new one through OpenFromLayer and OpenPair, then has CopyFrame fetch the
 * newest picture and PutMovieFrame upload it. Each entry owns its pair, texture, pixel buffer and
 * temporary files until Close. The plugin is bound on the first open, and the pause flag is shared
 * by the entries.
 */
#include "runtime/media/movie/transparent_movie.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/module.h"
#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/media/movie/packed_movie.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/render/render_core.h"

namespace torvex {
namespace {

constexpr int kPairError = 3;

class RenderCoreMovieTarget final : public MovieTextureTarget {
 public:
  int Create(const std::uint8_t* pixels, int width, int height, int stride) override {
    return GetRenderCore().CreateSystemUiTextureFromBgra32(pixels, width, height, stride);
  }
  void Update(int slot, int id, const std::uint8_t* pixels, int width, int height, int stride) override {
    GetRenderCore().UpdateTexturePixelsBgra32(slot, id, pixels, width, height, stride);
  }
  void Release(int id) override { GetRenderCore().ReleaseTexture(id); }
};

// A static behind a reference, so the test setter and GetMovieTextureTarget work on the same
// pointer.
MovieTextureTarget*& InstalledTarget() {
  static MovieTextureTarget* target = nullptr;
  return target;
}

// The cast checks nothing: Fn must match the exported function's signature. A name that is not
// found has to be tested by the caller, as Bind does.
template <typename Fn>
Fn PairEntryPoint(ModuleHandle module, const char* name) {
  return reinterpret_cast<Fn>(GetProcAddressSafe(module, name));
}

}  // namespace

MovieTextureTarget& GetMovieTextureTarget() {
  static RenderCoreMovieTarget render_core;
  MovieTextureTarget* installed = InstalledTarget();
  return installed != nullptr ? *installed : render_core;
}

// Keeps only the pointer, so the target must outlive its use. A texture is released through
// whichever target is installed at that moment, not the one that made it.
void SetMovieTextureTargetForTest(MovieTextureTarget* target) { InstalledTarget() = target; }

bool PutMovieFrame(int upload_slot, const std::uint8_t* pixels, int width, int height, int stride, int* texture_id,
                   int* texture_width, int* texture_height) {
  MovieTextureTarget& target = GetMovieTextureTarget();
  if (*texture_id != 0 && *texture_width == width && *texture_height == height) {
    target.Update(upload_slot, *texture_id, pixels, width, height, stride);
    return false;
  }
  // A movie going from 640x360 to 1280x720 lands here: the old texture goes first, then one of the
  // new size is made. After a failed Create the id is 0, so the next frame tries to create again
  // instead of updating.
  if (*texture_id != 0) target.Release(*texture_id);
  *texture_id = target.Create(pixels, width, height, stride);
  *texture_width = *texture_id != 0 ? width : 0;
  *texture_height = *texture_id != 0 ? height : 0;
  return *texture_id != 0;
}

// `copy` must hold at least stride * height bytes, because its data is handed on without a size
// check. After the swap it holds the previously shown frame, possibly with another size, so the
// caller has to size and fill it again.
bool PutChangedMovieFrame(int upload_slot, std::vector<std::uint8_t>* copy, ShownMovieFrame* shown, int width,
                          int height, int stride, int* texture_id, int* texture_width, int* texture_height) {
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  // The size tests come before memcmp so that it stays inside both buffers. The comparison covers
  // whole rows, including bytes beyond the visible width.
  if (*texture_id != 0 && *texture_width == width && *texture_height == height && shown->stride == stride &&
      copy->size() >= bytes && shown->pixels.size() >= bytes &&
      std::memcmp(copy->data(), shown->pixels.data(), bytes) == 0) {
    return false;
  }
  const bool made = PutMovieFrame(upload_slot, copy->data(), width, height, stride, texture_id, texture_width,
                                  texture_height);
  if (*texture_id != 0) {
    std::swap(*copy, shown->pixels);
    shown->stride = stride;
  } else {
    // Stride 0 keeps the old pixels from passing as the frame shown once the texture is gone.
    shown->stride = 0;
  }
  return made;
}

TransparentMovie& TransparentMovie::Instance() {
  static TransparentMovie host;
  return host;
}

// Tries once: after a failure later calls answer false at once, without loading or logging again.
// A non-null m_open means bound, which is why the members are set only after the required
// functions were found.
bool TransparentMovie::Bind() {
  if (m_open != nullptr) return true;
  if (m_bind_tried) return false;
  m_bind_tried = true;
  const ModuleHandle module = EnsurePluginLoaded("txmovie.dll");
  if (module == nullptr) {
    DiagLog::Write("[透過ムービー] txmovie.dll を読み込めない");
    return false;
  }
  const auto open = PairEntryPoint<OpenFn>(module, "TXMovie_PairOpen");
  const auto close = PairEntryPoint<CloseFn>(module, "TXMovie_PairClose");
  const auto pause = PairEntryPoint<PauseFn>(module, "TXMovie_PairPause");
  const auto copy = PairEntryPoint<CopyFn>(module, "TXMovie_PairCopyFrame");
  const auto state = PairEntryPoint<StateFn>(module, "TXMovie_PairGetState");
  const auto open_range = PairEntryPoint<OpenRangeFn>(module, "TXMovie_PairOpenRange");
  // Pause and open_range are left out of this test. Without the first, pausing does nothing;
  // without the second, OpenPair asks for extracted files instead of ranges.
  if (open == nullptr || close == nullptr || copy == nullptr || state == nullptr) {
    DiagLog::Write("[透過ムービー] txmovie.dll に TXMovie_Pair* が無い（1.0.5 より前の txmovie.dll）");
    return false;
  }
  m_open = open;
  m_close = close;
  m_pause = pause;
  m_copy = copy;
  m_state = state;
  m_open_range = open_range;
  return true;
}

// The entry must not hold an open pair, since e.pair is overwritten without being closed.
// UpdateLayer calls Close first when the layer changes.
bool TransparentMovie::OpenPair(int index, const std::string& colour, const std::string& alpha,
                                const std::string& fallback, bool loop) {
  if (!Valid(index) || !Bind()) return false;
  TransparentMovieEntry& e = m_entries[static_cast<std::size_t>(index)];
  const bool ranges = m_open_range != nullptr;
  std::string label = colour;
  LayerMovieFile colour_file = ResolvePairMovieFile(ranges, colour, &e.colourTempFile);
  LayerMovieFile alpha_file;
  // The alpha video belongs to the colour video, so it is not looked up when the fallback takes
  // over.
  if (colour_file.path.empty() && !fallback.empty()) {
    colour_file = ResolvePairMovieFile(ranges, fallback, &e.colourTempFile);
    label = fallback;
  } else if (!colour_file.path.empty() && !alpha.empty()) {
    alpha_file = ResolvePairMovieFile(ranges, alpha, &e.alphaTempFile);
    if (alpha_file.path.empty()) DiagLog::Write("[透過ムービー] α の動画が見つからない（不透明で出す）: " + alpha);
  }
  if (colour_file.path.empty()) {
    DiagLog::Write("[透過ムービー] 見つからない: " + label);
    DeleteTempFiles(index);
    return false;
  }
  const std::u16string colour_path = Utf8ToWide(colour_file.path);
  const std::u16string alpha_path = Utf8ToWide(alpha_file.path);
  MoviePair* pair = nullptr;
  // One range is enough to need the range call; the other file then goes along with its own
  // length, 0 for a plain disk file. Two plain files use m_open even when ranges are supported.
  const bool in_place = ranges && (colour_file.length > 0 || alpha_file.length > 0);
  if (in_place) {
    pair = m_open_range(colour_path.c_str(), colour_file.offset, colour_file.length, alpha_path.c_str(),
                        alpha_file.offset, alpha_file.length, loop ? 1 : 0);
  } else {
    pair = m_open(colour_path.c_str(), alpha_path.c_str(), loop ? 1 : 0);
  }
  if (pair == nullptr) {
    DeleteTempFiles(index);
    DiagLog::Write("[透過ムービー] 読み手を作れない");
    return false;
  }
  if (in_place) DiagLog::Write("[透過ムービー] パックの中を直接読む（書き出しなし）");
  e.pair = pair;
  // No frame has index -1, so the first frame of the new pair counts as new even if the previous
  // video stopped at the same index.
  e.lastFrameIndex = -1;
  if (m_paused && m_pause != nullptr) m_pause(pair, 1);
  DiagLog::Write("[透過ムービー] 再生: " + label + (alpha_file.path.empty() ? "（不透明）" : "（色＋α）"));
  return true;
}

bool TransparentMovie::OpenFromLayer(int index, const MovieLayerDefinition& layer) {
  if (!Valid(index)) return false;
  TransparentMovieEntry& e = m_entries[static_cast<std::size_t>(index)];
  e.layerKey = layer.key;
  // Set before the attempt so that a failure leaves it standing; otherwise UpdateLayer would
  // search for the same missing files again every frame.
  e.closed = true;
  if (!OpenPair(index, layer.colour, layer.alpha, layer.fallback, layer.loop)) return false;
  e.closed = false;
  return true;
}

bool TransparentMovie::UpdateLayer(int index, const MovieLayerDefinition* layer, int upload_slot) {
  if (!Valid(index)) return false;
  TransparentMovieEntry& e = m_entries[static_cast<std::size_t>(index)];
  bool changed = false;
  if (layer == nullptr || e.layerKey != layer->key) {
    // Close releases the texture and sets its id to 0, so losing one is already a change the
    // caller must hear of, even if the new pair has no frame yet.
    changed = e.textureId != 0;
    Close(index);
    e.layerKey = 0;
    e.closed = false;
    if (layer == nullptr) return changed;
  }
  if (e.pair == nullptr) {
    if (e.closed) return changed;
    OpenFromLayer(index, *layer);
  }
  if (e.pair == nullptr) return changed;
  // CopyFrame stands first because || would skip it when `changed` is already true.
  return CopyFrame(index, upload_slot) || changed;
}

int TransparentMovie::State(int index) {
  if (!Valid(index) || m_state == nullptr) return kPairError;
  MoviePair* pair = m_entries[static_cast<std::size_t>(index)].pair;
  // Only the low four bits are the state: an answer of 0x12 reads as 2.
  return pair == nullptr ? kPairError : (m_state(pair) & 0xF);
}

bool TransparentMovie::CopyFrame(int index, int upload_slot) {
  if (!Valid(index) || m_copy == nullptr) return false;
  TransparentMovieEntry& e = m_entries[static_cast<std::size_t>(index)];
  if (e.pair == nullptr) return false;
  if (State(index) == kPairError) {
    DiagLog::Write("[透過ムービー] 読めない動画だった（H.264 の .mp4 か確かめてください）");
    // Closes the pair directly instead of through Close, so the texture keeps the last good
    // picture.
    m_close(e.pair);
    e.pair = nullptr;
    DeleteTempFiles(index);
    e.closed = true;
    return false;
  }
  int width = 0, height = 0, frame = -1;
  // With no buffer this call only asks for the size and index of the newest frame. A 1280x720
  // frame then needs a stride of 5120 and 3,686,400 bytes.
  m_copy(e.pair, nullptr, 0, 0, e.lastFrameIndex, &width, &height, &frame);
  if (width <= 0 || height <= 0 || frame < 0 || frame == e.lastFrameIndex) return false;
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  const std::size_t size = stride * static_cast<std::size_t>(height);
  // The library takes the buffer size as an int, so larger frames are refused before the cast.
  if (size > static_cast<std::size_t>(INT32_MAX)) return false;
  // The buffer only grows; a smaller video later reuses it.
  if (e.pixels.size() < size) e.pixels.resize(size);
  int w = 0, h = 0, copied = -1;
  if (m_copy(e.pair, e.pixels.data(), static_cast<int>(stride), static_cast<int>(e.pixels.size()), e.lastFrameIndex,
             &w, &h, &copied) != 0) {
    return false;
  }
  // The frame may have grown between the two calls; the copy refused it then.
  width = w;
  height = h;
  // Takes the index from the second call, as a newer frame may have arrived since the first. When
  // that call fails the old index stays, and the next update tries again.
  e.lastFrameIndex = copied;
  return PutMovieFrame(upload_slot, e.pixels.data(), width, height, width * 4, &e.textureId, &e.textureWidth,
                       &e.textureHeight);
}

// The pair is closed before its files are removed, because an open reader can keep a file from
// being deleted. layerKey and closed stay as they are; UpdateLayer resets them itself.
void TransparentMovie::Close(int index) {
  if (!Valid(index)) return;
  TransparentMovieEntry& e = m_entries[static_cast<std::size_t>(index)];
  if (e.pair != nullptr && m_close != nullptr) m_close(e.pair);
  e.pair = nullptr;
  if (e.textureId != 0) GetMovieTextureTarget().Release(e.textureId);
  e.textureId = e.textureWidth = e.textureHeight = 0;
  e.lastFrameIndex = -1;
  DeleteTempFiles(index);
}

void TransparentMovie::CloseAll() {
  for (int i = 0; i < kEntryCount; ++i) Close(i);
}

void TransparentMovie::DeleteTempFiles(int index) {
  if (!Valid(index)) return;
  TransparentMovieEntry& e = m_entries[static_cast<std::size_t>(index)];
  RemoveLayerMovieTempFile(&e.colourTempFile);
  RemoveLayerMovieTempFile(&e.alphaTempFile);
}

void TransparentMovie::SetPaused(bool paused) {
  // Stored before the null test, so a pause requested before the plugin is bound still reaches
  // pairs opened later.
  m_paused = paused;
  if (m_pause == nullptr) return;
  for (TransparentMovieEntry& e : m_entries) {
    if (e.pair != nullptr) m_pause(e.pair, paused ? 1 : 0);
  }
}

void TransparentMovie::ForgetTextures() {
  for (TransparentMovieEntry& e : m_entries) {
    e.textureId = e.textureWidth = e.textureHeight = 0;
    // Makes the current frame count as new; a paused movie would otherwise stay without a texture,
    // its index never changing.
    e.lastFrameIndex = -1;
  }
}

void TransparentMovie::ResetForTest() {
  // Must come before the assignment, which overwrites the entries without closing pairs or
  // releasing textures. The fresh object also lets Bind try again.
  CloseAll();
  *this = TransparentMovie();
}

}  // namespace torvex
