// The per-player movie interface of the movie library for the layer
// movies: the background movie's host and the four movie surfaces that
// follow the mask layers' movie entries (binding, volume, textures, the
// reaction to a new render device). Main thread only; a background movie's
// file is opened on the look-ahead's picture worker, which hands the player
// back whole.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/media/movie/packed_movie.h"
#include "runtime/media/movie/transparent_movie.h"

struct TXMovieHandle;

namespace torvex {

/// The TXMovie_* entry points one layer player uses; null until bound.
struct LayerPlayerTable {
  std::int32_t (*initialize)() = nullptr;
  TXMovieHandle* (*createPlayer)(int) = nullptr;
  void (*destroyPlayer)(TXMovieHandle*) = nullptr;
  std::int32_t (*load)(TXMovieHandle*, const char16_t*) = nullptr;
  std::int32_t (*play)(TXMovieHandle*, int) = nullptr;
  void (*stop)(TXMovieHandle*) = nullptr;
  std::int32_t (*pause)(TXMovieHandle*, int) = nullptr;
  std::int32_t (*setVolume)(TXMovieHandle*, int) = nullptr;
  std::int32_t (*frameSize)(TXMovieHandle*, int*, int*) = nullptr;
  std::int32_t (*copyFrame)(TXMovieHandle*, std::uint8_t*, int, int*, int*, int*) = nullptr;
  std::int32_t (*copyFrameCap)(TXMovieHandle*, std::uint8_t*, int, int, int*, int*, int*) = nullptr;
  std::int32_t (*loadRange)(TXMovieHandle*, const char16_t*, std::uint64_t, std::uint64_t,
                            const char16_t*) = nullptr;
};

/// A background movie's open, run on the look-ahead's worker.
struct BgMovieOpening;

/// The background movie: its player, its frames' texture and the file it
/// reads, and a start still under way.
struct BgMovieHost {
  static BgMovieHost& Instance();
  static constexpr int kUploadSlot = 15;
  PackedMovieRange range;
  LayerPlayerTable table;
  std::string tempFile;
  TXMovieHandle* player = nullptr;
  int textureId = 0;
  int textureWidth = 0;
  int textureHeight = 0;
  std::vector<std::uint8_t> pixels;
  ShownMovieFrame shown;
  /// The movie a start is under way for: it waits for the library, then
  /// for its open on the worker.
  bool starting = false;
  std::string startName;
  bool startLoop = false;
  std::shared_ptr<BgMovieOpening> opening;
  /// The open posted last: the worker runs them in order, so once it has
  /// ended every earlier one has.
  std::shared_ptr<BgMovieOpening> lastOpening;
};
/// Binds the background movie's table once; false (retried next time)
/// when the library is missing or lacks a required entry.
bool BindBgMovieDll(BgMovieHost& host);
/// Has the movie library loaded on a worker unless the background movie's
/// table is bound: a background movie about to start finds it mapped.
void LoadBgMovieLibraryAhead();
/// Stops any background movie and starts `name`. The library is loaded
/// and the file opened and its first frame decoded on workers: the start
/// goes on at each AdvanceBgMovieStart, which writes its line ("再生: …",
/// "見つからない: …", "再生できない: …") when it ends. Under the frame clock
/// it ends before this returns.
void BeginBgMovie(const std::string& name, bool loop);
/// Moves a start on; true while it is still under way.
bool AdvanceBgMovieStart();
/// Waits, drawing frames, until a start under way has ended.
void AwaitBgMovieStart();
/// Stops and destroys the player, releases its texture, removes its file;
/// a start under way is given up (its open, when running, destroys its
/// player and removes the file itself).
void StopBgMovie();
/// Waits until the worker has ended every open posted (at exit, before the
/// library goes).
void SettleBgMovieOpenings();
/// Copies the newest frame into the background movie's texture (a frame
/// already shown is not put again); true when the texture id changed.
bool CopyBgMovieFrame();

/// A mask layer's movie entry.
struct MaskLayerMovieEntry {
  std::string movie;  ///< empty: no movie
  bool loop = true;
  int volume = 100;  ///< percent 0..100
  std::uint32_t key = 0;
};

struct MovieSurface {
  TXMovieHandle* player = nullptr;
  std::uint32_t entryKey = 0;
  int textureId = 0;
  int textureWidth = 0;
  int textureHeight = 0;
  int lastVolume = -1;
  std::vector<std::uint8_t> pixels;
  ShownMovieFrame shown;
  std::string tempFile;
};

class MovieSurfaces final {
 public:
  static constexpr int kCount = 4;
  static MovieSurfaces& Instance();

  /// The surface player's volume: movie gain x entry percent; the library
  /// hears only changes.
  void ApplyVolume(int surface, const MaskLayerMovieEntry& entry);
  void ReleaseTexture(int surface);
  /// Before each frame update: when the device generation stamps changed,
  /// every movie layer texture is forgotten unreleased (it died with the
  /// old device) and a redraw is asked for.
  void ForgetTexturesAfterDeviceReset();
  void ForgetTexturesAfterDeviceReset(std::uint32_t device_generation, std::uint32_t texture_generation);
  /// Closes surfaces whose entry lost its movie or changed, opens the new
  /// ones. `entries` holds kCount records.
  void SyncWithMaskLayers(const MaskLayerMovieEntry* entries);
  /// Copies a new frame of the surface into its texture; true when the
  /// texture id changed.
  bool CopyFrame(int surface, int upload_slot);
  void SetPaused(bool paused);
  void CloseAll();

  MovieSurface& Surface(int i) { return m_surfaces[static_cast<std::size_t>(i)]; }
  LayerPlayerTable& Table() { return m_table; }
  bool TakeRedrawNeeded();
  void ResetForTest();

 private:
  MovieSurfaces() = default;
  void Close(int surface);
  bool Open(int surface, const MaskLayerMovieEntry& entry);

  std::array<MovieSurface, kCount> m_surfaces{};
  LayerPlayerTable m_table;
  bool m_paused = false;
  std::uint32_t m_device_generation = 0;
  std::uint32_t m_texture_generation = 0;
  bool m_redraw_needed = false;
};
bool BindMovieSurfaceDll(MovieSurfaces& host);

}  // namespace torvex
