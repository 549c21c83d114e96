// Transparent movies: a colour video and a second video whose brightness is
// the alpha, played as one pair by the movie library and copied frame by
// frame into a texture. Sixteen entries serve the movie layers, one the
// scene transition. The layer code decides which pair each entry shows and
// drives the copies every frame. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct MoviePair;

namespace torvex {

/// Where the frames of the layer movies become textures (the render core
/// unless a test installs another).
class MovieTextureTarget {
 public:
  virtual ~MovieTextureTarget() = default;
  /// A texture from BGRA32 rows (top row first); 0 on failure.
  virtual int Create(const std::uint8_t* pixels, int width, int height, int stride) = 0;
  /// Rewrites a texture of the same size through an upload slot.
  virtual void Update(int slot, int id, const std::uint8_t* pixels, int width, int height, int stride) = 0;
  virtual void Release(int id) = 0;
};
MovieTextureTarget& GetMovieTextureTarget();
/// A copied frame into a layer's texture: rewritten in place when the size
/// is unchanged, else released and made anew (id 0 and size 0 when that
/// fails). True only when a new texture was made.
bool PutMovieFrame(int upload_slot, const std::uint8_t* pixels, int width, int height, int stride, int* texture_id,
                   int* texture_width, int* texture_height);
/// The frame a texture last took from a player that hands over its current
/// frame whenever asked, new or not.
struct ShownMovieFrame {
  std::vector<std::uint8_t> pixels;
  int stride = 0;  ///< 0: none shown
};
/// PutMovieFrame for such a player: `copy` holds the frame just copied
/// (`height` rows of `stride` bytes). A copy equal to the frame shown leaves
/// the texture as it is, so the frames showing it need not draw it again;
/// any other is put and becomes the frame shown (the two buffers swap).
bool PutChangedMovieFrame(int upload_slot, std::vector<std::uint8_t>* copy, ShownMovieFrame* shown, int width,
                          int height, int stride, int* texture_id, int* texture_width, int* texture_height);
/// Null restores the render core.
void SetMovieTextureTargetForTest(MovieTextureTarget* target);

struct TransparentMovieEntry {
  MoviePair* pair = nullptr;
  std::uint32_t layerKey = 0;
  /// Set while an open is tried and after an unreadable video; the owner
  /// does not retry it for the same layer key.
  bool closed = false;
  int textureId = 0;
  int textureWidth = 0;
  int textureHeight = 0;
  int lastFrameIndex = -1;
  std::vector<std::uint8_t> pixels;
  std::string colourTempFile;
  std::string alphaTempFile;
};

/// What a movie layer asks to show.
struct MovieLayerDefinition {
  std::string colour;
  std::string alpha;
  std::string fallback;
  bool loop = true;
  std::uint32_t key = 0;
};

class TransparentMovie final {
 public:
  static constexpr int kEntryCount = 17;
  static constexpr int kTransitionEntry = 16;
  static constexpr int kTransitionUploadSlot = 23;

  static TransparentMovie& Instance();

  /// Opens a pair into the entry (names as scripts give them, empty for
  /// none). A missing alpha video plays opaque; a missing colour video
  /// tries the fallback, opaque.
  bool OpenPair(int entry, const std::string& colour, const std::string& alpha, const std::string& fallback,
                bool loop);
  /// Takes the layer key, marks the entry closed and opens the layer's
  /// pair; success clears the mark.
  bool OpenFromLayer(int entry, const MovieLayerDefinition& layer);
  /// The layer update of one entry: closes a pair whose layer went away or
  /// changed, opens the layer's pair unless this layer already failed, and
  /// copies its newest frame. True when the texture id changed.
  bool UpdateLayer(int entry, const MovieLayerDefinition* layer, int upload_slot);
  /// Copies the newest frame; true only when a new texture was made.
  bool CopyFrame(int entry, int upload_slot);
  /// 2 ended, 3 error (also without a pair), else opening or playing.
  int State(int entry);
  /// Closes the pair, releases its texture and removes its files.
  void Close(int entry);
  void CloseAll();
  void DeleteTempFiles(int entry);
  /// Pauses or resumes every open pair; pairs opened meanwhile start paused.
  void SetPaused(bool paused);
  /// The device went away with the textures: forget them unreleased, so
  /// the next copies make new ones.
  void ForgetTextures();

  TransparentMovieEntry& Entry(int entry) { return m_entries[static_cast<std::size_t>(entry)]; }

  void ResetForTest();

 private:
  TransparentMovie() = default;
  bool Bind();
  bool Valid(int entry) const { return entry >= 0 && entry < kEntryCount; }

  using OpenFn = MoviePair* (*)(const char16_t*, const char16_t*, int);
  using OpenRangeFn = MoviePair* (*)(const char16_t*, std::uint64_t, std::uint64_t, const char16_t*, std::uint64_t,
                                     std::uint64_t, int);
  using CloseFn = void (*)(MoviePair*);
  using PauseFn = void (*)(MoviePair*, int);
  using StateFn = std::int32_t (*)(MoviePair*);
  using CopyFn = std::int32_t (*)(MoviePair*, std::uint8_t*, int, int, int, int*, int*, int*);

  std::array<TransparentMovieEntry, kEntryCount> m_entries{};
  OpenFn m_open = nullptr;
  CloseFn m_close = nullptr;
  PauseFn m_pause = nullptr;
  CopyFn m_copy = nullptr;
  StateFn m_state = nullptr;
  OpenRangeFn m_open_range = nullptr;
  bool m_bind_tried = false;
  bool m_paused = false;
};

}  // namespace torvex
