/*
 * Runs one current player and at most one preloaded player behind a set of C functions, with their
 * shared state in a single static MovieFacade. Movie_SetNextSourceRange leaves a byte range that
 * the next Movie_Play or Movie_Preload uses up. A play adopts the preloaded player when its key
 * matches, or else picks a backend and, unless the movie is Ogg, tries the other one on failure. A
 * player that ends only raises flags: Reap deletes it later from a polling call, and Movie_Update
 * delivers the callback. FrameLock keeps frame reads away from a player being deleted.
 */
#include "plugin/movie/movie_facade.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/text.h"
#include "plugin/include/txmovie.h"
#include "plugin/movie/exports.h"
#include "plugin/movie/frame_copy_players.h"
#include "plugin/movie/movie_log.h"
#include "plugin/movie/theora_player.h"

namespace txmovie {

// Held while the current player is deleted or swapped and while its frame is read. It is not
// recursive, so code that holds it must not call DropCurrent, ReplaceCurrent or Reap.
std::mutex& FrameLock() {
  static std::mutex lock;
  return lock;
}

// A string cannot be built from a null pointer, so null becomes empty.
std::u16string WideOrEmpty(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

std::string ResolveMoviePath(const char16_t* path) {
  if (path == nullptr) return {};
  return torvex::MakeLongPath(torvex::WideToUtf8Chars(path));
}

namespace {

// How long a shutdown waits for a start inside Movie_Play to give up.
constexpr int kStartLeaveWaitMs = 2000;

const char* BackendName(int kind) { return kind == 1 ? "MediaFoundation" : "DirectShow"; }

// Returns the text from the last dot on, dot included: "a.b.avi" gives ".avi" and "clip." gives
// ".". The dot is searched in the whole path, so "a.b/clip" gives ".b/clip", which matches no
// known extension.
std::u16string ExtensionOf(std::u16string_view path) {
  const std::size_t dot = path.rfind(u'.');
  return dot == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(dot));
}

std::string Utf8(std::u16string_view text) { return torvex::WideToUtf8(text); }

// State shared by the exported functions. It owns `current` and `preloaded`; whoever takes a
// pointer out must clear the field, or the player is deleted twice.
struct MovieFacade {
  IMoviePlayer* current = nullptr;
  // Copy of `current` that a player's thread can compare with in NotifyPlaybackComplete without
  // taking a lock. SetCurrent keeps the two equal.
  std::atomic<IMoviePlayer*> current_for_notice{nullptr};
  // Source range for the next play or preload, used once and then cleared. A length of 0 means the
  // whole file.
  std::u16string pending_hint;
  std::uint64_t pending_offset = 0;
  std::uint64_t pending_length = 0;
  IMoviePlayer* preloaded = nullptr;
  // BuildKey's text for the preloaded movie. A play adopts the player only when its own key is
  // equal.
  std::u16string preload_key;
  int preloaded_kind = 1;
  bool preloaded_is_theora = false;
  // Guards the preloaded player together with its key, kind and Theora flag, which must change as
  // one.
  std::mutex preload_lock;
  bool is_theora = false;
  std::atomic<bool> playing{false};
  // Raised when playback ends and cleared by Reap, Movie_Stop or ResetFacade. It asks for the
  // ended player to be deleted.
  std::atomic<bool> teardown_pending{false};
  // Starts running now. A player that ends (or fails) while its start is
  // still inside Play is reaped only after Play has returned: the start
  // runs on a worker thread while the frame reads go on.
  std::atomic<int> starts_inside{0};
  // Raised by a stop that comes while a start is inside Play: the start
  // gives up (its wait for a first frame ends) instead of the stop touching
  // a player that the start's thread is using.
  std::atomic<bool> start_cancelled{false};
  // 1 is MediaFoundation and 0 is DirectShow. It must match the class of the current frame-copy
  // player, because PlayerPause and its neighbours choose their cast by it.
  int backend_kind = 1;
  float opacity = 1.0f;
  float opacity_target = 1.0f;
  float opacity_duration = 0;
  float opacity_elapsed = 0;
  bool opacity_fading = false;
  int volume = 100;
  int volume_target = 100;
  float volume_duration = 0;
  float volume_elapsed = 0;
  bool volume_fading = false;
  MovieCompletionCallback callback = nullptr;
  void* callback_user = nullptr;
  std::atomic<bool> completion_pending{false};
  std::atomic<int> completion_code{1};

  ~MovieFacade() {
    delete preloaded;
    // A start that never came back still uses its player.
    if (starts_inside.load() == 0) delete current;
  }

  // The only place that sets `current`. A MediaFoundation player also gets the cancel flag, so
  // that a stop can end its wait; null is accepted and means no player.
  void SetCurrent(IMoviePlayer* player) {
    if (auto* mf = dynamic_cast<MediaFoundationFrameCopyMoviePlayer*>(player); mf != nullptr) {
      mf->SetStartCancel(&start_cancelled);
    }
    current = player;
    current_for_notice = player;
  }

  // Shuts the current player down and deletes it; frame reads wait.
  void DropCurrent(bool stop_first) {
    std::lock_guard lock(FrameLock());
    if (current == nullptr) return;
    if (stop_first) current->Stop();
    current->Finalize();
    delete current;
    SetCurrent(nullptr);
  }

  // Takes ownership of `player`. The old one is stopped, finalized and deleted under the same
  // lock, so a frame read sees either the old player or the new one.
  void ReplaceCurrent(IMoviePlayer* player) {
    std::lock_guard lock(FrameLock());
    if (current != nullptr) {
      current->Stop();
      current->Finalize();
      delete current;
    }
    SetCurrent(player);
  }
};

// The static is made on first use and shared by every caller in the process.
MovieFacade& Facade() {
  static MovieFacade facade;
  return facade;
}

// Deletes a player that has ended, on the thread of whoever polls, since a player cannot be
// deleted from inside its own notice. While a start is running the request stays pending; if a new
// movie is already playing, the request is dropped and the player kept.
void Reap() {
  MovieFacade& f = Facade();
  if (!f.teardown_pending || f.starts_inside.load() > 0) return;
  if (!f.playing && f.current != nullptr) {
    std::lock_guard lock(FrameLock());
    f.current->Stop();
    f.current->Finalize();
    delete f.current;
    f.SetCurrent(nullptr);
    f.is_theora = false;
  }
  f.teardown_pending = false;
}

// Returns the existing player whatever its kind, so a caller that wants another kind must drop the
// current one first. The facade keeps ownership of the result; null means that neither backend
// could be initialized.
IMoviePlayer* CreatePlayerWithFallback() {
  MovieFacade& f = Facade();
  if (f.current != nullptr) return f.current;
  MovieLogf(256, "[Quenmovie] CreateMoviePlayer: try %s\n", BackendName(f.backend_kind));
  IMoviePlayer* player = NewFrameCopyPlayer(f.backend_kind);
  if (player->Initialize()) {
    f.ReplaceCurrent(player);
    player->SetVolume(f.volume);
    return player;
  }
  player->Finalize();
  delete player;
  const int other = f.backend_kind == 1 ? 0 : 1;
  MovieLogf(256, "[Quenmovie] CreateMoviePlayer: fallback to %s\n", BackendName(other));
  player = NewFrameCopyPlayer(other);
  if (!player->Initialize()) {
    player->Finalize();
    delete player;
    return nullptr;
  }
  // Records the kind that really works, so that later calls cast to the right class.
  f.backend_kind = other;
  f.ReplaceCurrent(player);
  player->SetVolume(f.volume);
  return player;
}

// A whole file is keyed by its path alone. With a range, "a.pak" at offset 4096 and length 1000
// becomes "a.pak|4096|1000", so two movies in one container do not get mixed up.
std::u16string BuildKey(const char16_t* path, std::uint64_t offset, std::uint64_t length) {
  std::u16string key = path;
  if (length != 0) {
    // Two 64-bit numbers of at most 20 digits, two bars and the terminator take 43 characters, so
    // 64 is enough.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "|%" PRIu64 "|%" PRIu64, offset, length);
    key += torvex::AsciiToWide(buffer);
  }
  return key;
}

struct Adopted {
  IMoviePlayer* player = nullptr;
  int kind = 1;
  bool is_theora = false;
};

// On a match, ownership passes to the caller and the preload slot is emptied. When the keys
// differ, the prepared player stays in its slot for a later play.
Adopted AdoptCheck(const std::u16string& key) {
  Adopted adopted;
  if (key.empty()) return adopted;
  MovieFacade& f = Facade();
  std::lock_guard lock(f.preload_lock);
  if (f.preloaded == nullptr) {
    MovieLogf(512, "[Quenmovie] Adopt: 用意なし（要求=%s）\n", Utf8(key).c_str());
    return adopted;
  }
  if (f.preload_key != key) {
    MovieLogf(768, "[Quenmovie] Adopt: 別のものを用意していた（用意=%s / 要求=%s）\n", Utf8(f.preload_key).c_str(),
              Utf8(key).c_str());
    return adopted;
  }
  adopted.player = f.preloaded;
  adopted.kind = f.preloaded_kind;
  adopted.is_theora = f.preloaded_is_theora;
  f.preloaded = nullptr;
  f.preload_key.clear();
  return adopted;
}

void InstallAdopted(const Adopted& adopted) {
  MovieFacade& f = Facade();
  // The kind and the Theora flag have to follow the swap, since they describe the current player.
  // The volume is set here because preparing a player does not set it.
  f.ReplaceCurrent(adopted.player);
  f.backend_kind = adopted.kind;
  f.is_theora = adopted.is_theora;
  adopted.player->SetVolume(f.volume);
  MovieLog("[Quenmovie] Play: 用意しておいたプレイヤーへ差し替え\n");
}

const char16_t* HintOrNull(const std::u16string& hint) { return hint.empty() ? nullptr : hint.c_str(); }

// Plays through Theora only: a failure returns 0 without trying the frame-copy backends. An
// adopted player that fails to play is replaced by a new one below.
int PlayOgg(const char16_t* path, void* window, int x, int y, int width, int height, int loop,
            const std::u16string& hint, std::uint64_t offset, std::uint64_t length, const std::u16string& key) {
  MovieFacade& f = Facade();
  const Adopted adopted = AdoptCheck(key);
  if (adopted.player != nullptr) {
    InstallAdopted(adopted);
    if (f.current->Play(path, window, x, y, width, height, loop != 0)) {
      f.playing = true;
      MovieLog("[Quenmovie] Play: ok via Theora (用意済み)\n");
      return 1;
    }
    f.playing = false;
  }
  // The library is only looked up among those already loaded. Without it no Theora player is made.
  if (FindLoadedTheoraLibrary() == nullptr) {
    MovieLog("[Quenmovie] Play: .ogv requested but veltheora.dll is not loaded (disabled)\n");
    return 0;
  }
  auto* player = new TheoraMoviePlayer();
  if (!player->Initialize()) {
    player->Finalize();
    delete player;
    MovieLog("[Quenmovie] Play: failed to create Theora backend\n");
    return 0;
  }
  f.ReplaceCurrent(player);
  f.is_theora = true;
  player->SetVolume(f.volume);
  MovieLogf(512, "[Quenmovie] Play: try Theora file=%s\n", torvex::WideToUtf8Chars(path).c_str());
  // The range has to be known before Play opens the source. An adopted player got its range when
  // it was prepared.
  if (length != 0) player->SetSourceRange(offset, length, HintOrNull(hint));
  const bool ok = player->Play(path, window, x, y, width, height, loop != 0);
  f.playing = ok;
  MovieLog(ok ? "[Quenmovie] Play: ok via Theora\n" : "[Quenmovie] Play: failed via Theora\n");
  return ok ? 1 : 0;
}

// Builds a player and prepares it for `path`. On success the caller owns `*out`; on failure the
// player is finalized and deleted and `*out` is left untouched.
bool TryPreloadWith(int kind, bool ogg, const char16_t* path, std::uint64_t offset, std::uint64_t length,
                    const std::u16string& hint, IMoviePlayer** out) {
  IMoviePlayer* player = ogg ? static_cast<IMoviePlayer*>(new TheoraMoviePlayer()) : NewFrameCopyPlayer(kind);
  if (player->Initialize()) {
    if (length != 0) player->SetSourceRange(offset, length, HintOrNull(hint));
    if (player->Preload(path)) {
      *out = player;
      return true;
    }
  }
  player->Finalize();
  delete player;
  return false;
}

}  // namespace

// Returns 0 (DirectShow) for the listed extensions in any letter case and 1 (MediaFoundation) for
// the rest, including paths with no extension or a bare dot.
int ChooseBackendByExtension(std::u16string_view path) {
  const std::u16string ext = ExtensionOf(path);
  if (ext.size() <= 1) return 1;
  for (std::u16string_view e : {u".avi", u".mpg", u".mpeg", u".wmv", u".mkv"}) {
    if (torvex::EqualsNoCaseWide(ext, e)) return 0;
  }
  return 1;
}

// Used for movies inside a container, where the path says nothing about the format. The list is
// not the same as for extensions: ".m1v" and ".mpv" are here, while ".wmv" and ".mkv" give 1.
int ChooseBackendByKindHint(const char16_t* hint) {
  if (hint == nullptr || hint[0] == 0) return 1;
  for (std::u16string_view e : {u".avi", u".mpg", u".mpeg", u".m1v", u".mpv"}) {
    if (torvex::EqualsNoCaseWide(hint, e)) return 0;
  }
  return 1;
}

// A hint outweighs the path: with the hint ".mp4", even a path ending in ".ogv" is not taken as
// Ogg.
bool IsOggMovie(std::u16string_view hint, std::u16string_view path) {
  if (!hint.empty()) return torvex::EqualsNoCaseWide(hint, u".ogv");
  const std::u16string ext = ExtensionOf(path);
  return ext.size() > 1 && torvex::EqualsNoCaseWide(ext, u".ogv");
}

// The caller owns the result, and still has to call Initialize on it. Any kind other than 1 gives
// DirectShow.
IMoviePlayer* NewFrameCopyPlayer(int kind) {
  if (kind == 1) return new MediaFoundationFrameCopyMoviePlayer();
  return new DirectShowFrameCopyMoviePlayer();
}

// Finds the real class by casting, so it needs no kind and also works for a preloaded player.
// `*ms` is 0 when no class matches.
bool PlayerGetDurationMs(IMoviePlayer* player, std::int64_t* ms) {
  *ms = 0;
  if (auto* t = dynamic_cast<TheoraMoviePlayer*>(player)) return t->GetDurationMs(ms);
  if (auto* m = dynamic_cast<MediaFoundationFrameCopyMoviePlayer*>(player)) return m->GetDurationMs(ms);
  if (auto* d = dynamic_cast<DirectShowFrameCopyMoviePlayer*>(player)) return d->GetDurationMs(ms);
  return false;
}

bool PlayerGetPositionMs(IMoviePlayer* player, std::int64_t* ms) {
  *ms = 0;
  if (auto* t = dynamic_cast<TheoraMoviePlayer*>(player)) return t->GetPositionMs(ms);
  if (auto* m = dynamic_cast<MediaFoundationFrameCopyMoviePlayer*>(player)) return m->GetPositionMs(ms);
  if (auto* d = dynamic_cast<DirectShowFrameCopyMoviePlayer*>(player)) return d->GetPositionMs(ms);
  return false;
}

// If `kind` and the real class do not match, the cast gives null and the answer is false. The
// three functions below follow the same rule.
bool PlayerPause(IMoviePlayer* player, int kind, bool pause) {
  if (kind == 1) {
    auto* m = dynamic_cast<MediaFoundationFrameCopyMoviePlayer*>(player);
    return m != nullptr && m->Pause(pause);
  }
  auto* d = dynamic_cast<DirectShowFrameCopyMoviePlayer*>(player);
  return d != nullptr && d->Pause(pause);
}

bool PlayerSetSpeed(IMoviePlayer* player, int kind, double rate) {
  if (kind == 1) {
    auto* m = dynamic_cast<MediaFoundationFrameCopyMoviePlayer*>(player);
    return m != nullptr && m->SetSpeed(rate);
  }
  auto* d = dynamic_cast<DirectShowFrameCopyMoviePlayer*>(player);
  return d != nullptr && d->SetSpeed(rate);
}

bool PlayerIsPaused(IMoviePlayer* player, int kind) {
  if (kind == 1) {
    auto* m = dynamic_cast<MediaFoundationFrameCopyMoviePlayer*>(player);
    return m != nullptr && m->IsPaused();
  }
  auto* d = dynamic_cast<DirectShowFrameCopyMoviePlayer*>(player);
  return d != nullptr && d->IsPaused();
}

bool PlayerIsPlaying(IMoviePlayer* player, int kind) {
  if (kind == 1) {
    auto* m = dynamic_cast<MediaFoundationFrameCopyMoviePlayer*>(player);
    return m != nullptr && m->IsPlaying();
  }
  auto* d = dynamic_cast<DirectShowFrameCopyMoviePlayer*>(player);
  return d != nullptr && d->IsPlaying();
}

// Called by a player at its end. It only raises flags, because the player is still running this
// call; notices from a preloaded or replaced player are ignored.
void NotifyPlaybackComplete(IMoviePlayer* player) {
  MovieFacade& f = Facade();
  if (player == nullptr || player != f.current_for_notice.load()) return;
  f.playing = false;
  // The code is stored before completion_pending, so Movie_Update finds it ready when it sees the
  // flag.
  f.completion_code = 1;
  f.completion_pending = true;
  f.teardown_pending = true;
}

void ResetFacade() {
  MovieFacade& f = Facade();
  f.playing = false;
  f.teardown_pending = false;
  if (f.starts_inside.load() > 0) {
    // Another thread is inside Movie_Play: it is told to give up, and its
    // player is deleted only after it has left.
    f.start_cancelled = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLeaveWaitMs);
    // Polls every 5 ms until the start has left or the 2000 ms are over. Only a start that has
    // left allows its player to be deleted.
    while (f.starts_inside.load() > 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (f.starts_inside.load() > 0) {
    MovieLog("[Quenmovie] Shutdown: a start is still inside Movie_Play; its player is kept\n");
  } else {
    f.DropCurrent(true);
  }
  IMoviePlayer* preloaded = nullptr;
  {
    // The player is taken out under the lock and finalized after it, so others do not wait for the
    // shutdown of a player.
    std::lock_guard lock(f.preload_lock);
    preloaded = f.preloaded;
    f.preloaded = nullptr;
    f.preload_key.clear();
  }
  if (preloaded != nullptr) {
    preloaded->Finalize();
    delete preloaded;
  }
  f.is_theora = false;
}

namespace {

// After a start's Play returned: a stop that came meanwhile wins. The
// player is stopped here, on the start's own thread.
bool EndedByStop() {
  MovieFacade& f = Facade();
  if (!f.start_cancelled.load()) return false;
  if (f.current != nullptr) f.current->Stop();
  f.playing = false;
  MovieLog("[Quenmovie] Play: stopped while starting\n");
  return true;
}

}  // namespace

}  // namespace txmovie

using namespace txmovie;

TXMOVIE_EXPORT int Movie_Play(const char16_t* path, void* window, int x, int y, int width, int height, int loop) {
  if (path == nullptr || window == nullptr) return 0;
  MovieFacade& f = Facade();
  // Counts this start for as long as Movie_Play runs, and every return path lowers the count
  // again.
  struct StartInside {
    std::atomic<int>& count;
    StartInside(std::atomic<int>& c, std::atomic<bool>& cancelled) : count(c) {
      // The old cancel is cleared before the count goes up. In the other order, a stop that saw
      // the count could raise the flag and have it erased here.
      cancelled = false;
      ++count;
    }
    ~StartInside() { --count; }
  } start_inside(f.starts_inside, f.start_cancelled);
  // The range is taken and cleared before anything can fail, so it never carries over to a later
  // movie.
  const std::u16string hint = f.pending_hint;
  const std::uint64_t offset = f.pending_offset;
  const std::uint64_t length = f.pending_length;
  f.pending_hint.clear();
  f.pending_offset = f.pending_length = 0;
  const std::u16string key = BuildKey(path, offset, length);
  if (IsOggMovie(hint, path)) return PlayOgg(path, window, x, y, width, height, loop, hint, offset, length, key);

  const Adopted adopted = AdoptCheck(key);
  if (adopted.player != nullptr) {
    InstallAdopted(adopted);
  } else {
    // With a range the path names the container, so only the hint can tell the format.
    const int choice = length == 0 ? ChooseBackendByExtension(path) : ChooseBackendByKindHint(HintOrNull(hint));
    // A player of the right kind is reused. One of another kind, or a Theora player, is dropped
    // first, because CreatePlayerWithFallback would return it unchanged.
    if (f.current == nullptr) {
      f.backend_kind = choice;
      if (CreatePlayerWithFallback() == nullptr) return 0;
    } else if (f.is_theora || f.backend_kind != choice) {
      f.DropCurrent(false);
      f.backend_kind = choice;
      f.is_theora = false;
      if (CreatePlayerWithFallback() == nullptr) return 0;
    }
  }
  MovieLogf(512, "[Quenmovie] Play: try %s file=%s\n", BackendName(f.backend_kind),
            torvex::WideToUtf8Chars(path).c_str());
  // An adopted player already received this range in TryPreloadWith.
  if (adopted.player == nullptr && length != 0) f.current->SetSourceRange(offset, length, HintOrNull(hint));
  if (f.current->Play(path, window, x, y, width, height, loop != 0)) {
    // Checked before `playing` is set, since setting it would undo what the stop has just written.
    if (EndedByStop()) return 0;
    f.playing = true;
    MovieLogf(256, "[Quenmovie] Play: ok via %s\n", BackendName(f.backend_kind));
    MovieLog("[Quenmovie] VideoPath: FrameCopy (overlay-integrated)\n");
    return 1;
  }
  f.playing = false;
  // A start that was cancelled also comes back as a failure. The second backend must not be tried
  // then, or the stopped movie would start after all.
  if (EndedByStop()) return 0;
  const int other = f.backend_kind != 1 ? 1 : 0;
  MovieLogf(256, "[Quenmovie] Play: failed via %s\n", BackendName(f.backend_kind));
  MovieLogf(256, "[Quenmovie] Play: recreate backend to %s\n", BackendName(other));
  f.DropCurrent(false);
  f.backend_kind = other;
  f.is_theora = false;
  if (CreatePlayerWithFallback() == nullptr) {
    MovieLog("[Quenmovie] Play: recreate backend failed\n");
    f.playing = false;
    return 0;
  }
  // This player is newly made, even when the first one was adopted, so it needs the range.
  if (length != 0) f.current->SetSourceRange(offset, length, HintOrNull(hint));
  const bool ok = f.current->Play(path, window, x, y, width, height, loop != 0) && !EndedByStop();
  f.playing = ok;
  MovieLogf(256, "[Quenmovie] Play: %s via %s\n", ok ? "ok" : "failed", BackendName(f.backend_kind));
  if (!ok && length != 0) {
    MovieLog("[Quenmovie] Play: 入れ物の中からは両方で読めず（呼び側の取り出しに任せる）\n");
  }
  return ok ? 1 : 0;
}

// Keeps the player for the next play and only stops it. Clearing teardown_pending also drops a
// deletion that an earlier end had asked for.
TXMOVIE_EXPORT void Movie_Stop(void) {
  MovieFacade& f = Facade();
  f.playing = false;
  f.teardown_pending = false;
  // The start's thread is using the player, so it is not touched here; EndedByStop stops it on
  // that thread.
  if (f.starts_inside.load() > 0) {
    f.start_cancelled = true;
    MovieLog("[Quenmovie] Stop: a start is still inside Movie_Play; it gives up\n");
    return;
  }
  if (f.current != nullptr) f.current->Stop();
}

TXMOVIE_EXPORT int Movie_Pause(int pause) {
  MovieFacade& f = Facade();
  if (f.current == nullptr) return 0;
  return PlayerPause(f.current, f.backend_kind, pause != 0) ? 1 : 0;
}

// Reap runs first, so polling this function is enough to get an ended player deleted.
TXMOVIE_EXPORT int Movie_IsPlaying(void) {
  Reap();
  return Facade().playing ? 1 : 0;
}

TXMOVIE_EXPORT int Movie_SetVolume(int volume) {
  MovieFacade& f = Facade();
  // The target is set as well and a running fade ends, so Movie_Update does not change the volume
  // back.
  f.volume = f.volume_target = std::clamp(volume, 0, 100);
  f.volume_fading = false;
  // Makes a player when there is none, so a volume set before the first play can report a real
  // result.
  IMoviePlayer* player = CreatePlayerWithFallback();
  return player != nullptr && player->SetVolume(f.volume) ? 1 : 0;
}

TXMOVIE_EXPORT int Movie_SeekMs(int64_t ms) {
  IMoviePlayer* player = CreatePlayerWithFallback();
  return player != nullptr && player->SeekMs(ms) ? 1 : 0;
}

TXMOVIE_EXPORT int Movie_SetSpeed(double rate) {
  MovieFacade& f = Facade();
  if (f.current == nullptr) return 0;
  return PlayerSetSpeed(f.current, f.backend_kind, rate) ? 1 : 0;
}

TXMOVIE_EXPORT int64_t Movie_GetPositionMs(void) {
  Reap();
  MovieFacade& f = Facade();
  std::int64_t ms = 0;
  if (f.current == nullptr || !PlayerGetPositionMs(f.current, &ms)) return 0;
  return ms;
}

TXMOVIE_EXPORT int64_t Movie_GetDurationMs(void) {
  Reap();
  MovieFacade& f = Facade();
  std::int64_t ms = 0;
  if (f.current == nullptr || !PlayerGetDurationMs(f.current, &ms)) return 0;
  return ms;
}

// Prepares a movie for a later Movie_Play with the same path and range. Preparing the same key
// again returns 1 at once and keeps the player that is waiting.
TXMOVIE_EXPORT int Movie_Preload(const char16_t* path) {
  if (path == nullptr) return 0;
  MovieFacade& f = Facade();
  const std::u16string hint = f.pending_hint;
  const std::uint64_t offset = f.pending_offset;
  const std::uint64_t length = f.pending_length;
  f.pending_hint.clear();
  f.pending_offset = f.pending_length = 0;
  const std::u16string key = BuildKey(path, offset, length);
  {
    std::lock_guard lock(f.preload_lock);
    if (f.preloaded != nullptr && f.preload_key == key) return 1;
  }
  const bool ogg = IsOggMovie(hint, path);
  if (ogg && FindLoadedTheoraLibrary() == nullptr) return 0;
  // Without a range, a hint is still used in place of the path: the hint ".avi" picks DirectShow
  // even when the path has no extension.
  int kind = length != 0 ? ChooseBackendByKindHint(HintOrNull(hint))
                         : ChooseBackendByExtension(hint.empty() ? std::u16string_view(path) : hint);
  IMoviePlayer* player = nullptr;
  // The lock is not held while the movie is opened, so a play that looks for a preloaded player
  // does not have to wait for it.
  if (!TryPreloadWith(kind, ogg, path, offset, length, hint, &player)) {
    if (ogg) return 0;
    // The kind is switched before the second try, so preloaded_kind names the backend that really
    // opened the movie.
    kind = kind != 1 ? 1 : 0;
    if (!TryPreloadWith(kind, false, path, offset, length, hint, &player)) return 0;
    MovieLog("[Quenmovie] Preload: もう一方の読み手で用意できた\n");
  }
  IMoviePlayer* replaced = nullptr;
  {
    std::lock_guard lock(f.preload_lock);
    replaced = f.preloaded;
    f.preloaded = player;
    f.preload_key = key;
    f.preloaded_kind = kind;
    f.preloaded_is_theora = ogg;
  }
  // An earlier prepared player that was not adopted ends here, outside the lock.
  if (replaced != nullptr) {
    replaced->Finalize();
    delete replaced;
  }
  MovieLogf(512, "[Quenmovie] Preload: 用意した file=%s\n", torvex::WideToUtf8Chars(path).c_str());
  return 1;
}

// Returns the length of the prepared movie. The result is 0 when preparing failed, when the length
// cannot be told, or when another thread has already adopted the player.
TXMOVIE_EXPORT int64_t Movie_PreloadEx(const char16_t* path) {
  if (Movie_Preload(path) == 0) return 0;
  MovieFacade& f = Facade();
  std::lock_guard lock(f.preload_lock);
  std::int64_t ms = 0;
  if (f.preloaded == nullptr || !PlayerGetDurationMs(f.preloaded, &ms)) return 0;
  return ms;
}

// Replaces any range still waiting and applies to one play or preload only. A length of 0 means
// the whole file, and the offset is then not used.
TXMOVIE_EXPORT void Movie_SetNextSourceRange(uint64_t offset, uint64_t length, const char16_t* kind_hint) {
  MovieFacade& f = Facade();
  f.pending_offset = offset;
  f.pending_length = length;
  f.pending_hint = WideOrEmpty(kind_hint);
}

// Judges by the hint alone: any kind except ".ogv" gets 1 without a backend being asked, and
// ".ogv" depends on the loaded library.
TXMOVIE_EXPORT int Movie_CanPlayRange(const char16_t* kind_hint) {
  if (kind_hint == nullptr || kind_hint[0] == 0) return 0;
  if (!torvex::EqualsNoCaseWide(kind_hint, u".ogv")) return 1;
  return FindLoadedTheoraLibrary() != nullptr ? 1 : 0;
}

// Values other than 1 choose DirectShow. A result of 1 means that some backend is ready, perhaps
// the other one after a fallback; Movie_GetActiveBackendTag tells which.
TXMOVIE_EXPORT int Movie_SetBackend(int backend) {
  MovieFacade& f = Facade();
  f.DropCurrent(false);
  f.backend_kind = backend == 1 ? 1 : 0;
  f.is_theora = false;
  return CreatePlayerWithFallback() != nullptr ? 1 : 0;
}

TXMOVIE_EXPORT int Movie_GetActiveBackendTag(int* tag) {
  Reap();
  if (tag == nullptr) return 0;
  MovieFacade& f = Facade();
  *tag = f.is_theora ? 2 : (f.backend_kind == 1 ? 1 : 0);
  return 1;
}

TXMOVIE_EXPORT void Movie_UpdateViewport(int x, int y, int width, int height) {
  MovieFacade& f = Facade();
  if (f.current != nullptr) f.current->UpdateViewport(x, y, width, height);
}

TXMOVIE_EXPORT int Movie_GetCurrentFrameSize(int* width, int* height) {
  // Has to come before the lock below, because Reap takes FrameLock itself. The other frame
  // functions keep the same order.
  Reap();
  if (width == nullptr || height == nullptr) return 0;
  *width = *height = 0;
  MovieFacade& f = Facade();
  std::lock_guard lock(FrameLock());
  if (f.current == nullptr || !f.current->IsFrameCopy()) return 0;
  int w = 0, h = 0;
  if (!f.current->GetCurrentFrameSize(&w, &h)) return 0;
  *width = w;
  *height = h;
  return 1;
}

TXMOVIE_EXPORT int Movie_CopyCurrentFrameBgra32(uint8_t* dst, int dst_stride, int* width, int* height, int* stride) {
  Reap();
  if (dst == nullptr || dst_stride <= 0 || width == nullptr || height == nullptr || stride == nullptr) return 0;
  *width = *height = *stride = 0;
  MovieFacade& f = Facade();
  // Held during the whole copy, so the player cannot be deleted while it writes into `dst`.
  std::lock_guard lock(FrameLock());
  if (f.current == nullptr || !f.current->IsFrameCopy()) return 0;
  int w = 0, h = 0, s = 0;
  if (!f.current->CopyCurrentFrameBgra32(dst, dst_stride, &w, &h, &s)) return 0;
  *width = w;
  *height = h;
  *stride = s;
  return 1;
}

TXMOVIE_EXPORT int Movie_CopyCurrentFrameYuv420(uint8_t* y, int y_stride, uint8_t* u, int u_stride, uint8_t* v,
                                                int v_stride, int* width, int* height, int* y_stride_out,
                                                int* u_stride_out, int* v_stride_out) {
  Reap();
  if (y == nullptr || u == nullptr || v == nullptr || width == nullptr || height == nullptr ||
      y_stride_out == nullptr || u_stride_out == nullptr || v_stride_out == nullptr) {
    return 0;
  }
  *width = *height = *y_stride_out = *u_stride_out = *v_stride_out = 0;
  MovieFacade& f = Facade();
  std::lock_guard lock(FrameLock());
  if (f.current == nullptr || !f.current->IsFrameCopy()) return 0;
  return f.current->CopyCurrentFrameYuv420(y, y_stride, u, u_stride, v, v_stride, width, height, y_stride_out,
                                           u_stride_out, v_stride_out)
             ? 1
             : 0;
}

TXMOVIE_EXPORT int Movie_GetCurrentFrameColorSpace(void) {
  Reap();
  MovieFacade& f = Facade();
  std::lock_guard lock(FrameLock());
  if (f.current == nullptr || !f.current->IsFrameCopy()) return 0;
  return f.current->GetCurrentFrameColorSpace();
}

TXMOVIE_EXPORT int Movie_GetCurrentFrameIndex(uint64_t* index) {
  Reap();
  if (index == nullptr) return 0;
  *index = UINT64_MAX;
  MovieFacade& f = Facade();
  std::lock_guard lock(FrameLock());
  if (f.current == nullptr || !f.current->IsFrameCopy()) return 0;
  // UINT64_MAX stands for no frame, as 0 can be a real index.
  std::uint64_t value = UINT64_MAX;
  if (!f.current->GetCurrentFrameIndex(&value)) return 0;
  *index = value;
  return 1;
}

TXMOVIE_EXPORT int Movie_SetOpacity(float opacity) {
  MovieFacade& f = Facade();
  f.opacity = std::clamp(opacity, 0.0f, 1.0f);
  f.opacity_fading = false;
  return 1;
}

TXMOVIE_EXPORT float Movie_GetOpacity(void) { return Facade().opacity; }

// A duration of 0 or less sets the opacity at once. Otherwise Movie_Update makes the change, and
// `duration` uses the same unit as its `elapsed`.
TXMOVIE_EXPORT int Movie_FadeOpacity(float target, int duration) {
  MovieFacade& f = Facade();
  target = std::clamp(target, 0.0f, 1.0f);
  if (duration > 0) {
    f.opacity_target = target;
    f.opacity_elapsed = 0;
    f.opacity_duration = static_cast<float>(duration);
    f.opacity_fading = true;
  } else {
    f.opacity = target;
    f.opacity_fading = false;
  }
  return 1;
}

// The facade's volume changes even without a player, and a player made or adopted later starts
// with it.
TXMOVIE_EXPORT int Movie_FadeVolume(int target, int duration) {
  MovieFacade& f = Facade();
  target = std::clamp(target, 0, 100);
  if (duration > 0) {
    f.volume_target = target;
    f.volume_elapsed = 0;
    f.volume_duration = static_cast<float>(duration);
    f.volume_fading = true;
  } else {
    f.volume = target;
    f.volume_fading = false;
    if (f.current != nullptr) f.current->SetVolume(target);
  }
  return 1;
}

// Moves the fades on and delivers the completion callback, so neither happens unless the host
// calls this regularly.
TXMOVIE_EXPORT void Movie_Update(int elapsed) {
  Reap();
  MovieFacade& f = Facade();
  if (f.opacity_fading && f.opacity_duration > 0) {
    f.opacity_elapsed += static_cast<float>(elapsed);
    const float t = f.opacity_elapsed / f.opacity_duration;
    if (t >= 1.0f) {
      // The target is copied at the end, so the fade finishes on the exact value whatever rounding
      // came before.
      f.opacity = f.opacity_target;
      f.opacity_fading = false;
    } else {
      f.opacity = f.opacity + (f.opacity_target - f.opacity) * t;
    }
  }
  if (f.volume_fading && f.volume_duration > 0) {
    f.volume_elapsed += static_cast<float>(elapsed);
    const float t = f.volume_elapsed / f.volume_duration;
    int next = f.volume;
    if (t >= 1.0f) {
      f.volume_fading = false;
      next = f.volume_target;
    } else {
      next = f.volume + static_cast<int>(static_cast<float>(f.volume_target - f.volume) * t);
    }
    // The player is called only when the whole-number volume changes; small steps that round to no
    // change cost nothing.
    if (next != f.volume) {
      f.volume = next;
      if (f.current != nullptr) f.current->SetVolume(next);
    }
  }
  // With no callback set, the completion stays pending until there is one. The callback runs on
  // this caller's thread, not on the player's.
  if (f.completion_pending && f.callback != nullptr) {
    // Cleared before the call, so a callback that itself calls Movie_Update does not get the same
    // completion again.
    f.completion_pending = false;
    f.callback(f.callback_user, f.completion_code);
  }
}

TXMOVIE_EXPORT int Movie_SetCompletionCallback(MovieCompletionCallback callback, void* user) {
  MovieFacade& f = Facade();
  f.callback = callback;
  f.callback_user = user;
  return 1;
}

// The pointer is the facade's own current player, not a new object for the caller to keep. It may
// be deleted by a later play, a backend change or Reap.
TXMOVIE_EXPORT void* CreateMoviePlayer(void) { return CreatePlayerWithFallback(); }

TXMOVIE_EXPORT void DestroyMoviePlayer(void* player) {
  if (player == nullptr) return;
  auto* p = static_cast<IMoviePlayer*>(player);
  MovieFacade& f = Facade();
  // The current player goes through DropCurrent, so the facade's pointers are cleared and frame
  // reads are kept out. Any other pointer is finalized and deleted directly.
  if (p == f.current) {
    f.DropCurrent(false);
    return;
  }
  p->Finalize();
  delete p;
}
