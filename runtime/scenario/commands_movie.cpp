// Movie commands (the plain movie, background-layer movies, the movie layers
// and the Movie object's calls) and the particle commands (weather, assets,
// stops) with the particle slot they act on.
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "platform/text.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/diag_log.h"
#include "runtime/effects/movie_layers.h"
#include "runtime/effects/particle_slots.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/media/movie/movie_surfaces.h"
#include "runtime/scenario/movie_wait.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/service_calls.h"
#include "runtime/core/debug_log.h"
#include "runtime/text/bg_movie.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Leading decimal digits with an optional sign; `d` without any.
int LeadingInt(std::string_view text, int d) {
  int value = d;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() ? value : d;
}

double RealOr(std::string_view text, double d) {
  double value = d;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() ? value : d;
}

void StopSceneFastForward(const char* line) {
  if (!IsSceneFastForward()) return;
  SERVICE(SetSceneSkip, false);
  DebugLog(line);
}

// ---- Movies ----

bool MovieCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "movie requires at least 1 argument (fileName)");
  const std::string& file = ctx.Arg(0);
  StopSceneFastForward("[シナリオ] movie (同期): シーン早送り停止\n");
  SERVICE(SetMovieCancelMode, ctx.Int(1, 1) != 0 ? 3 : 0);
  SERVICE(SetMovieLoop, ctx.Int(2, 0) != 0);
  const bool ok = AcceptAssetName("movie", file) && SERVICE(Movie::Play, file, 0, 0, -1, false);
  ctx.Reply(ok, (ok ? "movie ok: " : "movie failed: ") + file);
  if (ok && SERVICE(ScenarioMovieWait, std::string("movie"))) SERVICE(StopMovie);
  SERVICE(SetMovieCancelMode, 0);
  return ok;
}

bool PlayMovieCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "playmovie requires at least 2 arguments (loop, path)");
  const bool async = ctx.Switch(5, false);
  if (!async) StopSceneFastForward("[シナリオ] playmovie (同期): シーン早送り停止\n");
  SERVICE(SetMovieLoop, ctx.Int(0, 0) != 0);
  const std::string& path = ctx.Arg(1);
  const bool ok = AcceptAssetName("playmovie", path) &&
                  SERVICE(Movie::Play, path, ctx.Int(2, 0), ctx.Int(3, 0), ctx.Int(4, -1), async);
  ctx.OkFailed(ok);
  if (ok && !async) {
    DiagLog::Write("[シナリオ] playmovie 同期待機開始\n");
    if (SERVICE(ScenarioMovieWait, std::string("playmovie"))) SERVICE(StopMovie);
  }
  return ok;
}

bool MoviePlayCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "movie_play requires at least 1 argument (fileName)");
  const std::string& file = ctx.Arg(0);
  bool loop = false;
  bool loop_given = false;
  int layer = -1;
  std::string target;
  int volume = 100;
  double x = 0, y = 0, w = 0, h = 0;
  for (std::size_t i = 1; i < ctx.ArgCount(); ++i) {
    const std::string a = ctx.LowerArg(i);
    if (StartsWith(a, "loop=")) {
      loop = a.substr(5) == "true" || a.substr(5) == "1";
      loop_given = true;
    } else if (StartsWith(a, "layer=")) {
      layer = LeadingInt(std::string_view(a).substr(6), 0);
    } else if (StartsWith(a, "target=")) {
      target = a.substr(7);
    } else if (StartsWith(a, "volume=")) {
      volume = LeadingInt(std::string_view(a).substr(7), 100);
    } else if (StartsWith(a, "x=")) {
      x = RealOr(std::string_view(a).substr(2), 0);
    } else if (StartsWith(a, "y=")) {
      y = RealOr(std::string_view(a).substr(2), 0);
    } else if (StartsWith(a, "w=")) {
      w = RealOr(std::string_view(a).substr(2), 0);
    } else if (StartsWith(a, "h=")) {
      h = RealOr(std::string_view(a).substr(2), 0);
    }
  }
  int kind = 0, mask = 0;
  bool front = true;
  if (!target.empty() && !ParseMovieTarget(target, &kind, &mask, &front)) {
    return ctx.Reply(false, "movie_play: target は front / bg / behind / mask:番号 です: " + target);
  }
  if (!AcceptAssetName("movie_play", file)) return ctx.Reply(false, "movie_play failed: " + file);
  if (kind != 0) {
    const bool ok = SERVICE(MovieLayers::Play, file, kind, mask, loop_given ? loop : true, volume,
                            static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
    return ctx.Reply(ok, "movie_play (" + target + (ok ? "): " : ") failed: ") + file);
  }
  if (layer < 0) {
    SERVICE(SetMovieLoop, loop);
    const bool ok = SERVICE(Movie::Play, file, 0, 0, -1, true);
    if (ok) SERVICE(MovieLayers::SetFront, file, loop);
    return ctx.Reply(ok, (ok ? "movie_play ok: " : "movie_play failed: ") + file);
  }
  SERVICE(BgMovie::Play, file, layer, loop_given ? loop : true);
  SERVICE(AwaitBgMovieStart);
  return ctx.Reply(true, "movie_play (背景の層 " + std::to_string(layer) + "): " + file);
}

bool BgMovieStopCommand(CommandContext& ctx) {
  SERVICE(BgMovie::Stop);
  return ctx.Reply(true, "bgmovie stopped");
}

bool BgMovieCommand(CommandContext& ctx) {
  if (ctx.ArgCount() == 0) return BgMovieStopCommand(ctx);
  const std::string& file = ctx.Arg(0);
  int layer = 0;
  bool loop = true;
  int positional = 0;
  for (std::size_t i = 1; i < ctx.ArgCount(); ++i) {
    const std::string a = ctx.LowerArg(i);
    if (StartsWith(a, "layer=")) {
      layer = LeadingInt(std::string_view(a).substr(6), 0);
    } else if (StartsWith(a, "loop=")) {
      loop = a.substr(5) == "1" || a.substr(5) == "true";
    } else if (positional == 0) {
      layer = LeadingInt(a, 0);
      ++positional;
    } else if (positional == 1) {
      loop = a == "1" || a == "true";
      ++positional;
    }
  }
  if (AcceptAssetName("bgmovie", file)) {
    SERVICE(BgMovie::Play, file, layer, loop);
    // The movie opens on a worker: the next statement waits for its start,
    // frames going on, so that its lines come after the start's.
    SERVICE(AwaitBgMovieStart);
  }
  return ctx.Reply(true, "bgmovie: " + file + " 層 " + std::to_string(layer));
}

bool MovieStopCommand(CommandContext& ctx) {
  std::string target;
  bool has_target = false;
  for (std::size_t i = 0; i < ctx.ArgCount() && !has_target; ++i) {
    const std::string a = ctx.LowerArg(i);
    if (StartsWith(a, "target=")) {
      target = a.substr(7);
      has_target = true;
    }
  }
  if (!has_target) {
    SERVICE(BgMovie::Stop);
    SERVICE(MovieLayers::StopAll);
    SERVICE(MovieLayers::ClearFront);
    return ctx.OkFailed(SERVICE(StopMovie));
  }
  int kind = 0, mask = 0;
  bool front = false;
  if (!ParseMovieTarget(target, &kind, &mask, &front)) {
    return ctx.Reply(false, "movie_stop: target は front / bg / behind / mask:番号 です");
  }
  if (front) {
    SERVICE(MovieLayers::ClearFront);
    return ctx.OkFailed(SERVICE(StopMovie));
  }
  SERVICE(MovieLayers::Stop, kind, mask);
  return ctx.Ok();
}

bool SetMovieVolumeCommand(CommandContext& ctx) {
  if (ctx.ArgCount() != 1) return ctx.Reply(false, "setmovievolume requires 1 argument");
  SERVICE(SetMovieVolume, IsDefaultWord(ctx.Arg(0)) ? 100 : ctx.Int(0, 100));
  return ctx.Ok();
}

bool SeekMovieCommand(CommandContext& ctx) {
  if (ctx.ArgCount() != 1) return ctx.Reply(false, "seekmovie requires 1 argument");
  return ctx.OkFailed(SERVICE(SeekMovie, ctx.Int(0, 0)));
}

bool ResumeMovieCommand(CommandContext& ctx) { return ctx.OkFailed(SERVICE(ResumeMovie)); }
bool StopMovieCommand(CommandContext& ctx) { return ctx.OkFailed(SERVICE(StopMovie)); }
bool PauseMovieCommand(CommandContext& ctx) { return ctx.OkFailed(SERVICE(PauseMovie)); }

// ---- The Movie object's calls ----

bool MovieObjectOkFailed(CommandContext& ctx, const char* method, bool ok) {
  return ctx.Reply(ok, std::string("Movie.") + method + (ok ? " ok" : " failed"));
}

bool MovieObjectPlay(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "Movie.play requires at least 1 argument");
  return MovieObjectOkFailed(
      ctx, "play", SERVICE(Movie::Play, ctx.Arg(0), ctx.Int(1, 0), ctx.Int(2, 0), ctx.Int(3, -1), ctx.Switch(4, false)));
}

bool MovieObjectPause(CommandContext& ctx) { return MovieObjectOkFailed(ctx, "pause", SERVICE(PauseMovie)); }
bool MovieObjectStop(CommandContext& ctx) { return MovieObjectOkFailed(ctx, "stop", SERVICE(StopMovie)); }

bool MovieObjectSetVolume(CommandContext& ctx) {
  if (ctx.ArgCount() != 1) return ctx.Reply(false, "Movie.setVolume requires 1 argument");
  SERVICE(SetMovieVolume, IsDefaultWord(ctx.Arg(0)) ? 100 : ctx.Int(0, 100));
  return ctx.Reply(true, "Movie.setVolume ok");
}

bool MovieObjectSeek(CommandContext& ctx) {
  if (ctx.ArgCount() != 1) return ctx.Reply(false, "Movie.seek requires 1 argument");
  return MovieObjectOkFailed(ctx, "seek", SERVICE(SeekMovie, ctx.Int(0, 0)));
}

bool MovieObjectSetCancelMode(CommandContext& ctx) {
  if (ctx.ArgCount() != 1) return ctx.Reply(false, "Movie.setCancelMode requires 1 argument");
  SERVICE(SetMovieCancelMode, ctx.Int(0, 0));
  return ctx.Reply(true, "Movie.setCancelMode ok");
}

// ---- Particles ----

struct ParticleArgs {
  std::vector<std::string> positional;
  std::string slotText;
  bool slotGiven = false;
  int fade = -1;
  bool xGiven = false, yGiven = false;
  float x = 640, y = 360;

  int PositionalInt(std::size_t i, int d) const { return i < positional.size() ? LeadingInt(positional[i], d) : d; }
  bool TargetsAllSlots() const {
    const std::string s = AsciiToLower(slotText);
    return slotGiven && (s == "all" || s == "*");
  }
};

// A whole finite number after the option prefix.
bool ReadFloatOption(std::string_view text, float* value) {
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
  *value = static_cast<float>(v);
  return true;
}

ParticleArgs ParseParticleArgs(const CommandContext& ctx) {
  ParticleArgs a;
  for (std::size_t i = 0; i < ctx.ArgCount(); ++i) {
    const std::string& raw = ctx.Arg(i);
    const std::string w = AsciiToLower(raw);
    if (StartsWith(w, "slot=") || StartsWith(w, "id=")) {
      a.slotText = raw.substr(w[0] == 's' ? 5 : 3);
      a.slotGiven = true;
    } else if (StartsWith(w, "fade=")) {
      a.fade = std::max(0, LeadingInt(std::string_view(w).substr(5), 0));
    } else if (StartsWith(w, "x=")) {
      a.xGiven = ReadFloatOption(std::string_view(raw).substr(2), &a.x) || a.xGiven;
    } else if (StartsWith(w, "y=")) {
      a.yGiven = ReadFloatOption(std::string_view(raw).substr(2), &a.y) || a.yGiven;
    } else {
      a.positional.push_back(raw);
    }
  }
  return a;
}

// Makes the chosen slot current for one command and restores the previous
// one; a named slot left idle forgets its name.
class ParticleSlotScope final {
 public:
  explicit ParticleSlotScope(const ParticleArgs& args) : m_previous(GetCurrentParticleSlot()) {
    m_slot = args.slotGiven ? SERVICE(PickParticleSlot, args.slotText, 1) : 0;
    m_release = m_slot > 0;
    SERVICE(SetCurrentParticleSlot, m_slot < 0 ? 0 : m_slot);
  }
  ~ParticleSlotScope() {
    if (m_release && !IsParticleSlotActive(m_slot)) SERVICE(StopParticles, m_slot, 0);
    SERVICE(SetCurrentParticleSlot, m_previous);
  }
  ParticleSlotScope(const ParticleSlotScope&) = delete;
  ParticleSlotScope& operator=(const ParticleSlotScope&) = delete;
  bool Available() const { return m_slot >= 0; }

 private:
  int m_previous;
  int m_slot = 0;
  bool m_release = false;
};

bool SlotNotAvailable(CommandContext& ctx, const ParticleArgs& args) {
  return ctx.Reply(false, ctx.name + " failed: particle slot not available: " + args.slotText);
}

void StartWeather(int kind, int amount) {
  SERVICE(ResetCurrentParticleSlot);
  SERVICE(StartWeatherParticles, kind, amount);
}

bool WeatherCommand(CommandContext& ctx) {
  const ParticleArgs args = ParseParticleArgs(ctx);
  const ParticleSlotScope scope(args);
  if (!scope.Available()) return SlotNotAvailable(ctx, args);
  if (ctx.name == "snow") StartWeather(0, args.PositionalInt(0, 100));
  if (ctx.name == "rain") StartWeather(1, args.PositionalInt(0, 150));
  if (ctx.name == "sakura") StartWeather(2, args.PositionalInt(0, 80));
  if (ctx.name == "particle") StartWeather(args.PositionalInt(0, 0), args.PositionalInt(1, 100));
  return ctx.Ok();
}

void SetOrigin(const ParticleArgs& args) {
  if (args.xGiven || args.yGiven) SERVICE(SetParticleSpawnPoint, args.x, args.y);
}

bool EffectStartCommand(CommandContext& ctx) {
  const ParticleArgs args = ParseParticleArgs(ctx);
  if (args.positional.empty()) return ctx.Reply(false, "effect_start requires effect name");
  const ParticleSlotScope scope(args);
  if (!scope.Available()) return SlotNotAvailable(ctx, args);
  const std::string& name = args.positional[0];
  const std::string lower = AsciiToLower(name);
  const int amount = args.PositionalInt(1, 100);
  const int weather = lower == "snow" ? 0 : lower == "rain" ? 1 : lower == "sakura" ? 2 : -1;
  if (weather >= 0) {
    StartWeather(weather, amount);
    return ctx.Reply(true, "effect_start ok: " + lower);
  }
  const bool ok = AcceptAssetName("effect_start", name) && SERVICE(ParticlePlayAsset, name, amount);
  return ctx.Reply(ok, (ok ? "effect_start ok: " : "effect_start failed: ") + name);
}

bool ParticleAssetCommand(CommandContext& ctx) {
  const ParticleArgs args = ParseParticleArgs(ctx);
  const bool needs_asset = ctx.name != "particle_play";
  const ParticleSlotScope scope(args);
  if (!scope.Available()) return SlotNotAvailable(ctx, args);
  if (needs_asset && args.positional.empty()) return ctx.Reply(false, ctx.name + " requires asset path/name");
  bool ok = false;
  if (ctx.name == "particle_play") {
    SetOrigin(args);
    ok = SERVICE(ParticlePlay, args.PositionalInt(0, -1));
    SERVICE(ClearParticleSpawnPoint);
  } else if (ctx.name == "particle_load") {
    ok = AcceptAssetName("particle_load", args.positional[0]) && SERVICE(ParticleLoad, args.positional[0]);
  } else {
    SetOrigin(args);
    ok = AcceptAssetName("particle_playasset", args.positional[0]) &&
         SERVICE(ParticlePlayAsset, args.positional[0], args.PositionalInt(1, -1));
    SERVICE(ClearParticleSpawnPoint);
  }
  return ctx.OkFailed(ok);
}

bool EffectStopCommand(CommandContext& ctx) {
  const ParticleArgs args = ParseParticleArgs(ctx);
  const int fade = std::max(0, args.fade >= 0 ? args.fade : args.PositionalInt(0, 0));
  if (!args.slotGiven || args.TargetsAllSlots()) {
    if (fade < 1) {
      SERVICE(StopAllParticles);
    } else {
      SERVICE(FadeOutAllParticles, fade);
    }
  } else if (const int slot = SERVICE(PickParticleSlot, args.slotText, 0); slot >= 0) {
    SERVICE(StopParticles, slot, fade);
  }
  return ctx.Ok();
}

constexpr std::array<ScenarioCommandEntry, 21> kMovieCommands = {{
    // args: file: text, cancelable: int = 1, loop: int = 0; answer: "movie ok: <file>", else "movie failed: <file>";
    //   does: plays the movie over the screen and waits until it ends (a click ends it when cancelable); .ogv is
    //   Theora, any other file what the system's FFmpeg decodes (docs/capabilities.md, "Which movies play")
    {"movie", &MovieCommand},
    // args: file: text; options "loop=", "layer=", "target=", "volume=", "x=", "y=", "w=", "h="; answer: "movie_play
    //   ok: <file>", else "movie_play failed: <file>"; does: plays the movie on the target (front, bg, behind or
    //   mask:number) or a background layer, at the place and size given
    {"movie_play", &MoviePlayCommand},
    // args: file: text, layer: int = 0, loop: bool = none; or options "layer=", "loop="; answer: "bgmovie: <file> 層
    //   <layer>"; does: plays the movie on a background layer, behind the characters; without a file as bgmovie_stop
    {"bgmovie", &BgMovieCommand},
    // args: none; answer: "bgmovie stopped"; does: stops the background movie
    {"bgmovie_stop", &BgMovieStopCommand},
    // args: option "target=" = none; answer: "movie_stop ok", else "movie_stop failed"; does: stops the movie of the
    //   target
    {"movie_stop", &MovieStopCommand},
    // args: loop: int = 0, path: text, x: int = 0, y: int = 0, size: int = -1, async: bool = false; answer: "playmovie
    //   ok", else "playmovie failed"; does: plays the movie at x, y; waits until it ends unless async
    {"playmovie", &PlayMovieCommand},
    // args: volume: int = 100; answer: "setmovievolume ok"; does: the movie's volume ("default" is 100)
    {"setmovievolume", &SetMovieVolumeCommand},
    // args: ms: int = 0; answer: "seekmovie ok", else "seekmovie failed"; does: moves the movie to the position
    {"seekmovie", &SeekMovieCommand},
    // args: none; answer: "resumemovie ok", else "resumemovie failed"; does: resumes the paused movie
    {"resumemovie", &ResumeMovieCommand},
    // args: none; answer: "stopmovie ok", else "stopmovie failed"; does: stops the movie
    {"stopmovie", &StopMovieCommand},
    // args: none; answer: "pausemovie ok", else "pausemovie failed"; does: pauses the movie
    {"pausemovie", &PauseMovieCommand},
    // args: amount: int = 100, options; answer: "snow ok"; does: starts snow
    {"snow", &WeatherCommand},
    // args: amount: int = 150, options; answer: "rain ok"; does: starts rain
    {"rain", &WeatherCommand},
    // args: amount: int = 80, options; answer: "sakura ok"; does: starts falling cherry blossoms
    {"sakura", &WeatherCommand},
    // args: kind: int = 0, amount: int = 100, options; answer: "particle ok"; does: starts weather of the kind (0 snow,
    //   1 rain, 2 sakura)
    {"particle", &WeatherCommand},
    // args: name: text, amount: int = 100, options; answer: "effect_start ok: <name>", else "effect_start failed:
    //   <name>"; does: starts weather ("snow", "rain", "sakura") or plays the particle asset of that name
    {"effect_start", &EffectStartCommand},
    // args: asset: text, options; answer: "particle_load ok", else "particle_load failed"; does: loads the particle
    //   definition into the chosen slot
    {"particle_load", &ParticleAssetCommand},
    // args: amount: int = -1, options; answer: "particle_play ok", else "particle_play failed"; does: plays the
    //   particle definition loaded in the chosen slot
    {"particle_play", &ParticleAssetCommand},
    // args: asset: text, amount: int = -1, options; answer: "particle_playasset ok", else "particle_playasset failed";
    //   does: loads the particle definition and plays it
    {"particle_playasset", &ParticleAssetCommand},
    // args: fadeMs: int = 0, options; answer: "effect_stop ok"; does: stops the weather and particles (every slot, or
    //   the one chosen), fading them out over fadeMs
    {"effect_stop", &EffectStopCommand},
    // args: fadeMs: int = 0, options; answer: "stopparticle ok"; does: as effect_stop
    {"stopparticle", &EffectStopCommand},
}};

// Object-qualified calls, compared as written.
constexpr std::array<ObjectCommandEntry, 7> kMovieObjectCommands = {{
    // args: path: text, x: int = 0, y: int = 0, size: int = -1, async: bool = false; answer: "Movie.play ok", else
    //   "Movie.play failed"; does: plays the movie at x, y
    {"Movie", "play", &MovieObjectPlay},
    // args: none; answer: "Movie.pause ok", else "Movie.pause failed"; does: pauses the movie
    {"Movie", "pause", &MovieObjectPause},
    // args: none; answer: "Movie.stop ok", else "Movie.stop failed"; does: stops the movie
    {"Movie", "stop", &MovieObjectStop},
    // args: volume: int = 100; answer: "Movie.setVolume ok"; does: the movie's volume ("default" is 100)
    {"Movie", "setVolume", &MovieObjectSetVolume},
    // args: ms: int = 0; answer: "Movie.seek ok", else "Movie.seek failed"; does: moves the movie to the position
    {"Movie", "seek", &MovieObjectSeek},
    // args: mode: int = 0; answer: "Movie.setCancelMode ok"; does: whether and how the player can end the movie early
    //   (0 not at all)
    {"Movie", "setCancelMode", &MovieObjectSetCancelMode},
    // args: mode: int = 0; answer: "Movie.setCancelMode ok"; does: as Movie.setCancelMode
    {"Movie", "SetCancelMode", &MovieObjectSetCancelMode},
}};

}  // namespace

std::span<const ScenarioCommandEntry> MovieCommands() { return kMovieCommands; }
std::span<const ObjectCommandEntry> MovieObjectCommands() { return kMovieObjectCommands; }

}  // namespace torvex
