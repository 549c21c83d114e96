/*
 * Plays the background movie and the movies of the mask-layer surfaces through function pointers
 * taken from txmovie.dll, and puts their frames into textures. A background start advances in
 * steps on the main thread: the library is bound, the file resolved, and the open posted to a
 * worker that answers through a shared BgMovieOpening under its mutex. A later step takes the
 * player, or StopBgMovie gives the start up. Surfaces instead open within SyncWithMaskLayers,
 * which compares entry keys. On both sides the player is destroyed before its temporary file is
 * removed, and a new render device clears the texture ids of both.
 */
#include "runtime/media/movie/movie_surfaces.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

#include "platform/clock.h"
#include "platform/module.h"
#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/media/movie/transparent_movie.h"
#include "runtime/media/sound_settings.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/render/image/image_preload.h"
#include "runtime/render/render_core.h"

namespace torvex {
namespace {

// Fn is deduced from the table field, so the field's declared type decides how the address is
// later called and must match the library's export.
template <typename Fn>
void Resolve(ModuleHandle module, const char* name, Fn* out) {
  *out = reinterpret_cast<Fn>(GetProcAddressSafe(module, name));
}

/// Binds one layer player's table: the background form takes the plain
/// frame copy, the surface form the capped copy and the pause.
bool BindLayerPlayerTable(LayerPlayerTable* stored, const std::string& prefix, bool surface) {
  // createPlayer doubles as the bound mark. The table is stored whole and only after the check
  // below, so a failed bind leaves it null and the next call tries again.
  if (stored->createPlayer != nullptr) return true;
  const ModuleHandle module = EnsurePluginLoaded("txmovie.dll");
  if (module == nullptr) {
    DiagLog::Write(prefix + "txmovie.dll を読み込めない");
    return false;
  }
  LayerPlayerTable t;
  Resolve(module, "TXMovie_Initialize", &t.initialize);
  Resolve(module, "TXMovie_CreatePlayer", &t.createPlayer);
  Resolve(module, "TXMovie_DestroyPlayer", &t.destroyPlayer);
  Resolve(module, "TXMovie_Load", &t.load);
  Resolve(module, "TXMovie_Play", &t.play);
  Resolve(module, "TXMovie_Stop", &t.stop);
  // pause, setVolume, loadRange and initialize may stay null, as the check below does not ask for
  // them. Code that uses them has to test first.
  if (surface) Resolve(module, "TXMovie_Pause", &t.pause);
  Resolve(module, "TXMovie_SetVolume", &t.setVolume);
  Resolve(module, "TXMovie_GetFrameSize", &t.frameSize);
  if (!surface) Resolve(module, "TXMovie_CopyFrameBgra32", &t.copyFrame);
  Resolve(module, "TXMovie_CopyFrameBgra32Cap", &t.copyFrameCap);
  Resolve(module, "TXMovie_LoadRange", &t.loadRange);
  // The required copy is the one the form calls without a null test: a surface always uses
  // copyFrameCap, while the background falls back to copyFrame when the capped one is absent.
  const bool copy = surface ? t.copyFrameCap != nullptr : t.copyFrame != nullptr;
  if (t.createPlayer == nullptr || t.destroyPlayer == nullptr || t.load == nullptr || t.play == nullptr ||
      t.stop == nullptr || t.frameSize == nullptr || !copy) {
    DiagLog::Write(prefix + "txmovie.dll に TXMovie_* が無い");
    return false;
  }
  // Runs once for each table bound, so a process that uses both the background and the surfaces
  // calls it for each of them.
  if (t.initialize != nullptr) t.initialize();
  *stored = t;
  return true;
}

}  // namespace

BgMovieHost& BgMovieHost::Instance() {
  static BgMovieHost host;
  return host;
}

bool BindBgMovieDll(BgMovieHost& host) { return BindLayerPlayerTable(&host.table, "[背景の動画] ", false); }

bool BindMovieSurfaceDll(MovieSurfaces& host) {
  return BindLayerPlayerTable(&host.Table(), "[ムービーの面] ", true);
}

// What one background movie's open needs on the worker and what it hands
// back. The main thread reads the answer only after `done`; a start given up
// meanwhile (`abandoned`) leaves the player and the file to the worker.
struct BgMovieOpening {
  // A copy, so that the worker never reads BgMovieHost. This field, path, range and loop are set
  // before the open is posted and only read after that.
  LayerPlayerTable table;
  std::u16string path;
  PackedMovieRange range;
  bool loop = false;
  // Guards the fields from `done` down, which both threads touch.
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool abandoned = false;
  std::string tempFile;  // handed over when abandoned: the worker removes it
  TXMovieHandle* player = nullptr;
  bool created = false;  // a player was made (else "再生器を作れない")
};

namespace {

// On the worker: make the player, give it the file, start it; Play returns
// once the first frame is decoded. Each player is used by one thread at a
// time: this one until `done`, the main thread after.
void OpenBgMovie(BgMovieOpening* o) {
  // Kept apart from the player: a failed load or play nulls the player below, and `created` still
  // tells that failure from one where no player could be made.
  TXMovieHandle* player = o->table.createPlayer(1);
  const bool created = player != nullptr;
  if (player != nullptr) {
    // A length above 0 means the movie lies inside a pack. The extension then goes along, because
    // the path names the pack and not the movie.
    const std::int32_t loaded =
        o->range.length > 0
            ? o->table.loadRange(player, o->path.c_str(), o->range.offset, o->range.length,
                                 Utf8ToWide(o->range.extension).c_str())
            : o->table.load(player, o->path.c_str());
    // Both calls answer 0 on success. play is tried only after a good load, and either failure
    // destroys the player here, so no half-open one is handed back.
    if (loaded != 0 || o->table.play(player, o->loop ? 1 : 0) != 0) {
      o->table.destroyPlayer(player);
      player = nullptr;
    }
  }
  std::string orphan;
  bool abandoned = false;
  {
    // Reading `abandoned` and setting `done` under one lock gives the player exactly one owner. If
    // StopBgMovie locks first, the worker cleans up; if the worker locks first, StopBgMovie finds
    // `done` and takes the player.
    std::lock_guard<std::mutex> lock(o->mutex);
    abandoned = o->abandoned;
    if (abandoned) {
      orphan = std::move(o->tempFile);
    } else {
      o->player = player;
      o->created = created;
      o->done = true;
    }
  }
  // A start given up stays so: its player and file go here, outside the
  // lock, before `done`, so that the wait at exit finds nothing left.
  if (abandoned) {
    // A null player means the open had failed anyway, and only the file is left to remove.
    if (player != nullptr) {
      o->table.stop(player);
      o->table.destroyPlayer(player);
    }
    RemoveLayerMovieTempFile(&orphan);
    std::lock_guard<std::mutex> lock(o->mutex);
    o->done = true;
  }
  o->ended.notify_all();
}

// The start's open has ended: the player is taken, or the failure told.
void FinishBgMovieStart(BgMovieHost& host, const BgMovieOpening& o) {
  host.starting = false;
  host.opening.reset();
  // The open's own failure ends here too, so the temporary file goes now and does not wait for the
  // next StopBgMovie.
  if (o.player == nullptr) {
    DiagLog::Write(o.created ? "[背景の動画] 再生できない: " + host.startName : "[背景の動画] 再生器を作れない");
    RemoveLayerMovieTempFile(&host.tempFile);
    return;
  }
  host.player = o.player;
  if (host.table.setVolume != nullptr) host.table.setVolume(host.player, MovieGain());
  DiagLog::Write("[背景の動画] 再生: " + host.startName);
}

}  // namespace

void LoadBgMovieLibraryAhead() {
  if (BgMovieHost::Instance().table.createPlayer == nullptr) LoadPluginAhead("txmovie.dll", 0);
}

void BeginBgMovie(const std::string& name, bool loop) {
  // Must come before the fields are set: it clears `starting` and gives up an earlier open, and
  // would otherwise cancel the start being made.
  StopBgMovie();
  BgMovieHost& host = BgMovieHost::Instance();
  host.starting = true;
  host.startName = name;
  host.startLoop = loop;
  LoadBgMovieLibraryAhead();
  // Under the frame clock the start ends here: its wait draws no frames.
  if (IsFrameClock()) {
    AwaitBgMovieStart();
  } else {
    AdvanceBgMovieStart();
  }
}

// Called again until it returns false. With no opening yet it binds, resolves and posts; with one
// it only looks at `done`. If the open ran inline, `done` is already set and the same call
// finishes the start.
bool AdvanceBgMovieStart() {
  BgMovieHost& host = BgMovieHost::Instance();
  if (!host.starting) return false;
  if (host.opening == nullptr) {
    // The library maps on its worker; binding it before would wait for it here.
    if (host.table.createPlayer == nullptr && PluginLoadingAhead("txmovie.dll") && !IsFrameClock()) return true;
    if (!BindBgMovieDll(host)) {
      host.starting = false;
      return false;
    }
    std::string path;
    // Passing whether loadRange is bound keeps a pack range from being chosen for a library that
    // cannot play one; the entry is then written to host.tempFile.
    if (!ResolveBgMovieFile(host.table.loadRange != nullptr, host.startName, &path, &host.range, &host.tempFile)) {
      host.starting = false;
      DiagLog::Write("[背景の動画] 見つからない: " + host.startName);
      return false;
    }
    auto opening = std::make_shared<BgMovieOpening>();
    opening->table = host.table;
    opening->path = Utf8ToWide(path);
    opening->range = host.range;
    opening->loop = host.startLoop;
    // Two references on purpose: `opening` is dropped when the start finishes or is given up,
    // while `lastOpening` stays for SettleBgMovieOpenings to wait on.
    host.opening = host.lastOpening = opening;
    // Without the worker (shut down, or full) the open runs here.
    if (!WinImagePreload::Store().Post([opening] { OpenBgMovie(opening.get()); })) OpenBgMovie(opening.get());
  }
  // A reference of its own keeps the opening valid while FinishBgMovieStart resets host.opening.
  const std::shared_ptr<BgMovieOpening> opening = host.opening;
  {
    std::lock_guard<std::mutex> lock(opening->mutex);
    if (!opening->done) return true;
  }
  // Reading the answer without the lock is fine here, since the worker writes nothing more to it
  // once `done` is set.
  FinishBgMovieStart(host, *opening);
  return false;
}

void AwaitBgMovieStart() {
  // The condition is itself the step: each test moves the start on, and the wait ends with the
  // call that finishes or fails it.
  WaitWithFramesWhile([] { return AdvanceBgMovieStart(); });
}

void StopBgMovie() {
  BgMovieHost& host = BgMovieHost::Instance();
  host.starting = false;
  // Covers a start that posted its open but has not taken the answer. A finished open gives its
  // player to the host to be destroyed below; a running one is marked and left to the worker.
  if (const std::shared_ptr<BgMovieOpening> opening = std::exchange(host.opening, nullptr)) {
    std::lock_guard<std::mutex> lock(opening->mutex);
    if (opening->done) {
      host.player = opening->player;  // stopped below
    } else {
      opening->abandoned = true;
      // Moving the name out empties the host's slot, so the removal at the end of this method does
      // not delete a file the worker may still be reading.
      opening->tempFile = std::exchange(host.tempFile, std::string());
    }
  }
  if (host.player != nullptr) {
    host.table.stop(host.player);
    host.table.destroyPlayer(host.player);
    host.player = nullptr;
  }
  if (host.textureId != 0) GetMovieTextureTarget().Release(host.textureId);
  host.textureId = host.textureWidth = host.textureHeight = 0;
  // Forgets which frame was last put, so that the next movie's first frame is not taken for one
  // already shown.
  host.shown = ShownMovieFrame{};
  host.range = PackedMovieRange{};
  RemoveLayerMovieTempFile(&host.tempFile);
}

void SettleBgMovieOpenings() {
  BgMovieHost& host = BgMovieHost::Instance();
  // Taken out of the host, so a second call returns at once; the local reference keeps the mutex
  // and condition alive during the wait.
  const std::shared_ptr<BgMovieOpening> last = std::exchange(host.lastOpening, nullptr);
  if (last == nullptr) return;
  std::unique_lock<std::mutex> lock(last->mutex);
  // The test of `done` also covers a worker that ended before the wait began, whose notification
  // would not come again.
  last->ended.wait(lock, [&] { return last->done; });
}

bool CopyBgMovieFrame() {
  BgMovieHost& host = BgMovieHost::Instance();
  if (host.player == nullptr) return false;
  int width = 0, height = 0;
  if (host.table.frameSize(host.player, &width, &height) != 0 || width <= 0 || height <= 0) return false;
  // Four bytes a pixel, multiplied as size_t so the product does not overflow int. 1920 x 1080
  // needs 8294400 bytes; 32768 x 16384 would need 2147483648, one above INT32_MAX, and is refused,
  // because sizes go to the library as int.
  const std::size_t size = static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height);
  if (size > static_cast<std::size_t>(INT32_MAX)) return false;
  // The buffer grows but is not shrunk here: after a 1920 x 1080 movie, a 1280 x 720 one uses only
  // the first 3686400 bytes.
  if (host.pixels.size() < size) host.pixels.resize(size);
  int w = 0, h = 0, stride = 0;
  // The plain copy has no capacity: the capped one is taken when bound.
  const std::int32_t copied =
      host.table.copyFrameCap != nullptr
          ? host.table.copyFrameCap(host.player, host.pixels.data(), width * 4, static_cast<int>(host.pixels.size()),
                                    &w, &h, &stride)
          : host.table.copyFrame(host.player, host.pixels.data(), width * 4, &w, &h, &stride);
  // A frame whose size changed between the size query and the copy is dropped; the next call asks
  // for the size again.
  if (copied != 0 || w != width || h != height || stride <= 0) return false;
  return PutChangedMovieFrame(BgMovieHost::kUploadSlot, &host.pixels, &host.shown, w, h, stride, &host.textureId,
                              &host.textureWidth, &host.textureHeight);
}

MovieSurfaces& MovieSurfaces::Instance() {
  static MovieSurfaces host;
  return host;
}

void MovieSurfaces::ApplyVolume(int i, const MaskLayerMovieEntry& entry) {
  MovieSurface& s = Surface(i);
  if (s.player == nullptr || m_table.setVolume == nullptr) return;
  // With a gain of 80, an entry of 50 gives 40 and an entry of 150 counts as 100 and gives 80.
  // Fractions are cut: 55 at 33 percent gives 18.
  const int v = MovieGain() * std::clamp(entry.volume, 0, 100) / 100;
  if (v == s.lastVolume) return;
  s.lastVolume = v;
  m_table.setVolume(s.player, v);
}

void MovieSurfaces::ReleaseTexture(int i) {
  MovieSurface& s = Surface(i);
  if (s.textureId != 0) GetMovieTextureTarget().Release(s.textureId);
  s.textureId = s.textureWidth = s.textureHeight = 0;
  s.shown = ShownMovieFrame{};
}

void MovieSurfaces::ForgetTexturesAfterDeviceReset() {
  RenderCore& core = GetRenderCore();
  ForgetTexturesAfterDeviceReset(core.GetDeviceGeneration(), core.GetTextureGeneration());
}

void MovieSurfaces::ForgetTexturesAfterDeviceReset(std::uint32_t device_generation,
                                                   std::uint32_t texture_generation) {
  // Either stamp is enough: stored 3 and 7 against a call with 3 and 8 forgets the textures.
  if (device_generation == m_device_generation && texture_generation == m_texture_generation) return;
  m_device_generation = device_generation;
  m_texture_generation = texture_generation;
  for (MovieSurface& s : m_surfaces) {
    // Zeroing the id without Release also keeps a later ReleaseTexture from passing on an id of
    // the old device.
    s.textureId = s.textureWidth = s.textureHeight = 0;
  }
  BgMovieHost& bg = BgMovieHost::Instance();
  bg.textureId = bg.textureWidth = bg.textureHeight = 0;
  TransparentMovie::Instance().ForgetTextures();
  m_redraw_needed = true;
}

// Does nothing harmful on an empty surface: a null player, id 0 and an empty file name are each
// passed over. The player goes first, as it may hold the temporary file open.
void MovieSurfaces::Close(int i) {
  MovieSurface& s = Surface(i);
  if (s.player != nullptr) {
    m_table.stop(s.player);
    m_table.destroyPlayer(s.player);
  }
  s.player = nullptr;
  ReleaseTexture(i);
  RemoveLayerMovieTempFile(&s.tempFile);
  // 0 stands for no entry, so an entry with a movie needs a key other than 0 to be opened by
  // SyncWithMaskLayers.
  s.entryKey = 0;
  s.lastVolume = -1;
}

bool MovieSurfaces::Open(int i, const MaskLayerMovieEntry& entry) {
  MovieSurface& s = Surface(i);
  // Recorded before anything can fail. A failed open then leaves a null player with a matching
  // key, and SyncWithMaskLayers does not repeat it at each call; a new key is needed.
  s.entryKey = entry.key;
  if (!BindMovieSurfaceDll(*this)) return false;
  std::string path;
  PackedMovieRange range;
  if (!ResolveSurfaceMovieFile(m_table.loadRange != nullptr, entry.movie, &path, &range, &s.tempFile)) {
    DiagLog::Write("[ムービーの面] 見つからない: " + entry.movie);
    return false;
  }
  TXMovieHandle* player = m_table.createPlayer(1);
  if (player == nullptr) {
    DiagLog::Write("[ムービーの面] 再生器を作れない");
    RemoveLayerMovieTempFile(&s.tempFile);
    return false;
  }
  const std::u16string wide = Utf8ToWide(path);
  const std::int32_t loaded = range.length > 0
                                  ? m_table.loadRange(player, wide.c_str(), range.offset, range.length,
                                                      Utf8ToWide(range.extension).c_str())
                                  : m_table.load(player, wide.c_str());
  if (loaded != 0 || m_table.play(player, entry.loop ? 1 : 0) != 0) {
    DiagLog::Write("[ムービーの面] 再生できない: " + entry.movie);
    m_table.destroyPlayer(player);
    RemoveLayerMovieTempFile(&s.tempFile);
    return false;
  }
  s.player = player;
  // The player must be set before ApplyVolume, which returns at once on a null one, and -1 makes
  // the first volume count as a change.
  s.lastVolume = -1;
  ApplyVolume(i, entry);
  // SetPaused reaches only players that exist when it is called, so one opened during a pause is
  // paused here.
  if (m_paused && m_table.pause != nullptr) m_table.pause(player, 1);
  DiagLog::Write("[ムービーの面] 再生: " + entry.movie);
  return true;
}

void MovieSurfaces::SyncWithMaskLayers(const MaskLayerMovieEntry* entries) {
  for (int i = 0; i < kCount; ++i) {
    const MaskLayerMovieEntry& entry = entries[i];
    MovieSurface& s = Surface(i);
    // Close resets the stored key to 0, which lets the next test open the new movie in the same
    // pass. Going from key 5 to key 6 closes and reopens; an entry with an empty movie only
    // closes.
    if (s.player != nullptr && (entry.movie.empty() || entry.key != s.entryKey)) Close(i);
    if (!entry.movie.empty() && s.player == nullptr && entry.key != s.entryKey) Open(i, entry);
  }
  m_redraw_needed = true;
}

bool MovieSurfaces::CopyFrame(int i, int upload_slot) {
  MovieSurface& s = Surface(i);
  if (s.player == nullptr) return false;
  int width = 0, height = 0;
  if (m_table.frameSize(s.player, &width, &height) != 0 || width <= 0 || height <= 0) return false;
  const std::size_t size = static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height);
  if (size > static_cast<std::size_t>(INT32_MAX)) return false;
  if (s.pixels.size() < size) s.pixels.resize(size);
  int w = 0, h = 0, stride = 0;
  // The size the copy reports is the one handed on, so unlike the background's copy it may differ
  // from the size asked for above.
  if (m_table.copyFrameCap(s.player, s.pixels.data(), width * 4, static_cast<int>(s.pixels.size()), &w, &h,
                           &stride) != 0 ||
      w <= 0 || h <= 0 || stride <= 0) {
    return false;
  }
  return PutChangedMovieFrame(upload_slot, &s.pixels, &s.shown, w, h, stride, &s.textureId, &s.textureWidth,
                              &s.textureHeight);
}

void MovieSurfaces::SetPaused(bool paused) {
  // Stored even when no pause is bound yet, since Open reads it for players made later.
  m_paused = paused;
  if (m_table.pause == nullptr) return;
  for (MovieSurface& s : m_surfaces) {
    if (s.player != nullptr) m_table.pause(s.player, paused ? 1 : 0);
  }
}

void MovieSurfaces::CloseAll() {
  for (int i = 0; i < kCount; ++i) Close(i);
}

bool MovieSurfaces::TakeRedrawNeeded() {
  // Reading clears the request, so several changes between two calls lead to one redraw.
  const bool needed = m_redraw_needed;
  m_redraw_needed = false;
  return needed;
}

void MovieSurfaces::ResetForTest() {
  // Must come first: the assignment below overwrites the player pointers, and players still open
  // would never be destroyed. The table is emptied too, so the next open binds again.
  CloseAll();
  *this = MovieSurfaces();
}

}  // namespace torvex
