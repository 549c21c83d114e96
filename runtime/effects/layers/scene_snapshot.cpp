/*
 * Freezes the composed frame as a texture, lets the scene change beneath it, then uncovers the new
 * scene by a crossfade, a rule picture or a movie mask. A begin call must come first; the run
 * calls return false without a held snapshot, and otherwise end by dropping it. Both kinds of
 * reveal run inside RunTransitionLoop, which blocks the caller but keeps pumping messages. Scripts
 * can therefore run in the middle and drop the shared g_snapshot, so each step checks it again.
 */
#include "runtime/effects/layers/scene_snapshot.h"

#include <algorithm>

#include "platform/pump.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/layers/rule_image_cache.h"
#include "runtime/media/movie/transparent_movie.h"
#include "runtime/render/frame_composition.h"
#include "runtime/render/texture_registry.h"
#include "runtime/save/names/asset_names.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace torvex {
namespace {

SceneSnapshot g_snapshot;

// The loop wakes about every millisecond, but redraws are held to this spacing. With passes at 0,
// 5, 17, 30 and 34 ms, those at 0, 17 and 34 redraw.
constexpr double kRedrawIntervalMs = 16.0;

// The frozen frame is drawn by the render core over everything else.
void ShowSnapshot() {
  // Keeps a dropped snapshot from being put back as a layer with texture 0.
  if (!g_snapshot.held || g_snapshot.texture == 0) return;
  GetComposedFrameTarget().SetTransitionLayer(g_snapshot.texture, g_snapshot.rule, g_snapshot.progress,
                                             g_snapshot.vague);
}

bool CaptureSnapshot(bool screen_cover) {
  // An older snapshot has to go first, or its layer would still cover the frame about to be
  // copied.
  DropSceneSnapshot();
  RebuildSystemUiSprites();
  KeepAliveIfStalled();
  ComposedFrameTarget& target = GetComposedFrameTarget();
  const int texture = target.SnapshotFrameToTexture();
  if (texture == 0) {
    DebugLog("[場面切替] 画面の写しが取れない（trans_begin を飛ばす）\n");
    return false;
  }
  // The state is filled only once the copy exists, so a failed capture leaves nothing held.
  g_snapshot = SceneSnapshot{};
  g_snapshot.held = true;
  g_snapshot.texture = texture;
  g_snapshot.screenCover = screen_cover;
  TrackTextureResource(texture, "scene-snapshot", 0, 0);
  ShowSnapshot();
  RebuildSystemUiSprites();
  if (screen_cover) KeepAliveIfStalled();
  return true;
}

// These names, in any ASCII case, mean no rule picture, so the caller skips the cache lookup and
// its missing-file notice.
bool IsCrossfadeRuleName(const std::string& rule) {
  const std::string lower = AsciiToLower(rule);
  return lower.empty() || lower == "crossfade" || lower == "fade" || lower == "none";
}

// The movie's frames mask the held snapshot until the movie ends, cannot be
// read, or has run for kTransitionMovieLimitMs (a looping or broken file
// must not hold the game). The pair is closed again in every case.
void PlayTransitionMovie(const std::string& name, bool invert) {
  constexpr int kEntry = TransparentMovie::kTransitionEntry;
  constexpr int kEnded = 2, kError = 3;
  TransparentMovie& movies = TransparentMovie::Instance();
  TransparentMovieEntry& entry = movies.Entry(kEntry);
  movies.Close(kEntry);
  entry.closed = true;  // pending while the open is tried
  if (!movies.OpenPair(kEntry, name, std::string(), std::string(), false)) return;
  entry.closed = false;
  // Resets what an earlier reveal may have set, so the snapshot starts whole, with no rule, until
  // the first movie frame masks it.
  g_snapshot.rule = 0;
  g_snapshot.progress = 0;
  ShowSnapshot();
  RebuildSystemUiSprites();
  ComposedFrameTarget& target = GetComposedFrameTarget();
  bool shown_first = false;
  const auto copy_and_show = [&] {
    // The frame index tells whether the copy brought a new picture; the mask is set and the
    // sprites rebuilt only then.
    const int before = entry.lastFrameIndex;
    movies.CopyFrame(kEntry, TransparentMovie::kTransitionUploadSlot);
    if (entry.lastFrameIndex == before || entry.textureId == 0) return;
    // A movie read from a pack starts later (it is extracted first): the
    // line says when its first frame masks the snapshot.
    if (!shown_first) DebugLog("[場面切替] trans_movie: 最初の絵 " + name + "\n");
    shown_first = true;
    target.SetTransitionMask(entry.textureId, invert);
    RebuildSystemUiSprites();
  };
  RunTransitionLoop(kTransitionMovieLimitMs, [&](double, bool) {
    // A script run from the loop may have dropped the snapshot.
    if (!g_snapshot.held || entry.pair == nullptr) return false;
    const int state = movies.State(kEntry);
    if (state == kError) return false;
    // Copied before the end is tested, so a last frame that arrives together with the ended state
    // is still shown.
    copy_and_show();
    return state != kEnded;
  });
  // The mask is taken off before the pair closes, so the compositor is not left pointing at the
  // texture of a closed entry.
  target.SetTransitionMask(0, false);
  movies.Close(kEntry);
}

}  // namespace

const SceneSnapshot& GetSceneSnapshot() { return g_snapshot; }

bool TransitionBeginSnapshot() { return CaptureSnapshot(false); }
bool TransitionBeginScreenSnapshot() { return CaptureSnapshot(true); }

bool IsSnapshotHeld() { return g_snapshot.held; }

void DropSceneSnapshot() {
  // Noted before the reset wipes both fields; the layer is cleared only if there was something to
  // show. Calling this with nothing held does nothing more.
  const bool shown = g_snapshot.held || g_snapshot.texture != 0;
  if (g_snapshot.texture != 0) {
    UntrackTextureResource(g_snapshot.texture);
    GetComposedFrameTarget().ReleaseTexture(g_snapshot.texture);
  }
  g_snapshot = SceneSnapshot{};
  if (shown) GetComposedFrameTarget().ClearTransitionLayer();
}

void TransitionCancelSnapshot() {
  DropSceneSnapshot();
  RebuildSystemUiSprites();
}

// Unlike DropSceneSnapshot, this neither releases the texture nor touches the transition layer; it
// suits an id that is already void.
void ForgetSceneSnapshot() { g_snapshot = SceneSnapshot{}; }

// The step gets the elapsed time and whether a redraw is due, and ends the loop by returning
// false. It first runs at 0 ms with a redraw; a duration of 0 never calls it. The loop also ends
// on a pending quit, so callers cannot assume that the full time has passed.
void RunTransitionLoop(double duration_ms, const std::function<bool(double, bool)>& step) {
  const double start = HostClockMs();
  double last_redraw = 0;
  bool first = true;
  for (double elapsed = 0; elapsed < duration_ms; elapsed = HostClockMs() - start) {
    const bool redraw = first || elapsed - last_redraw >= kRedrawIntervalMs;
    if (redraw) last_redraw = elapsed;
    first = false;
    if (step && !step(elapsed, redraw)) break;
    bool quit = false;
    {
      // The section covers only the pumping and the quit check; it has ended before the keep-alive
      // call below.
      BlockingSection blocking;
      PumpPendingMessages();
      quit = IsQuitPending();  // the latch stays raised for the top-level loop
    }
    if (quit) break;
    KeepAliveIfStalled(16);
    // A failed wait may return at once, and the sleep then keeps the loop from spinning.
    if (WaitEventOrMessage(nullptr, 1) == WaitResult::kFailed) SleepMs(1);
  }
}

void TransitionWaitMs(int ms) {
  if (ms <= 0) return;
  // A null step makes the loop a plain wait that still handles messages and quits.
  RunTransitionLoop(ms, nullptr);
}

bool TransitionRunSnapshot(const std::string& rule, int ms, int vague) {
  if (!g_snapshot.held || g_snapshot.texture == 0) {
    DebugLog("[場面切替] trans_begin が無いので trans は何もしない\n");
    return false;
  }
  // With animations switched off the duration becomes 0, and the new scene appears at once; that
  // still counts as success.
  const int duration = UserConfig::Instance().gameAnim ? ms : 0;
  if (duration <= 0) {
    DropSceneSnapshot();
    RebuildSystemUiSprites();
    return true;
  }
  std::int32_t rule_texture = 0;
  if (!IsCrossfadeRuleName(rule)) {
    rule_texture = RuleImageCache::Instance().GetTexture(rule);
    if (rule_texture == 0) DebugLog("[場面切替] ルール画像が使えないのでクロスフェードで代替: " + rule + "\n");
  }
  g_snapshot.rule = rule_texture;
  // Maps 0..255 to 0..1: 51 gives 0.2, and 300 is clamped to 1.
  g_snapshot.vague = static_cast<float>(std::clamp(vague, 0, 255)) / 255.0f;
  g_snapshot.progress = 0;
  ShowSnapshot();
  RebuildSystemUiSprites();
  RunTransitionLoop(duration, [duration](double elapsed, bool redraw) {
    // A script run from the loop may have dropped the snapshot.
    if (!g_snapshot.held) return false;
    // At 125 ms of 500 the progress is 0.25. It is stored on every pass but reaches the render
    // core only on a redraw.
    g_snapshot.progress = static_cast<float>(std::min(1.0, elapsed / duration));
    if (redraw) {
      ShowSnapshot();
      RebuildSystemUiSprites();
    }
    return true;
  });
  // Finishes the reveal: the loop stops without a guaranteed step at progress 1, and removing the
  // snapshot shows the new scene whole. This also covers an early quit.
  DropSceneSnapshot();
  RebuildSystemUiSprites();
  return true;
}

bool TransitionMovie(const std::string& name, bool invert) {
  if (!g_snapshot.held) {
    DebugLog("[場面切替] trans_begin が無いので trans_movie は何もしない\n");
    return false;
  }
  // A bad name only loses the effect; the snapshot is still dropped below and the result is true,
  // so the game goes on with the new scene.
  if (name.empty() || name.size() > 260 || !IsUsableAssetNameList(name, 0)) {
    DebugLog("[場面切替] trans_movie: 使えない名前なので演出なしで替える: " + name + "\n");
  } else if (UserConfig::Instance().gameAnim && !g_snapshot.screenCover) {
    // Skipped for a snapshot taken by TransitionBeginScreenSnapshot, which is simply dropped.
    PlayTransitionMovie(name, invert);
  }
  DropSceneSnapshot();
  RebuildSystemUiSprites();
  return true;
}

}  // namespace torvex
