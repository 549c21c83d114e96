// The host's side of what the worlds and the event actions ask for while a
// game runs (sounds, effect sprites, shakes, game-state values, schedule
// switches), and the map load that resets the view's colour and effects.
#include <algorithm>
#include <cmath>

#include "runtime/game2d/host/game2d_host_impl.h"
#include "runtime/game2d/worlds/event_actions.h"

namespace torvex {
using namespace game2d_host;
namespace {

// The sprite of an effect request: the explosion for an empty name, else
// the named animation of the first sheet that has one; 0 for none.
std::int32_t EffectRequestSprite(const Game2DSheetList& sheets, const WellKnownSprites2D& well_known,
                                 const std::string& name) {
  if (name.empty()) return well_known.explode;
  for (std::int32_t sheet = 0; sheet < sheets.Count(); ++sheet) {
    const std::int32_t animation = sheets.Sheet(sheet)->definition.FindAnimation(name);
    if (animation >= 0) return MakeAnimationHandle(sheet, animation);
  }
  return 0;
}

// One pass of the sprite's animation, else the default length.
float EffectRequestSeconds(const Game2DSheetList& sheets, std::int32_t id) {
  if (!IsAnimationHandle(id)) return kDefaultEffectSeconds;
  const LoadedSheet2D* sheet = sheets.Sheet(SpriteHandleSheet(id));
  const SpriteAnimation* animation = sheet != nullptr ? sheet->definition.Animation(SpriteHandleIndex(id)) : nullptr;
  // Written as a negated comparison so that a NaN rate falls back too, like 0 and negative ones;
  // the division below then has a positive divisor. 8 frames at 16 per second last 0.5 seconds.
  if (animation == nullptr || !(animation->fps > 0) || animation->frames.empty()) return kDefaultEffectSeconds;
  return static_cast<float>(animation->frames.size()) / animation->fps;
}

}  // namespace

// The common end of the request paths: shoot-'em-up cues and field requests are forwarded here as
// well. The meaning of value and value2 depends on the type, and an unknown type is ignored.
void Game2DHost::RunWorldRequest(const WorldRequest2D& request) {
  Impl& s = *m_impl;
  switch (request.type) {
    case kWorldRequestSound: {
      std::string name;
      float volume = 1, pan = 0;
      bool volume_given = false, pan_given = false;
      SplitSoundArgs(request.name, name, volume, pan, volume_given, pan_given);
      // Placed in the view the player sees, its listener at the centre.
      const CameraRect2D view = s.ShownView(1);
      // A pan written in the request wins over the position. Otherwise the view's left edge gives
      // -0.5, its centre 0 and its right edge 0.5: in a view 320 wide starting at 0, a sound at
      // 240 gets 0.25.
      if (!pan_given && s.width >= 1) pan = ((request.x - view.x) / view.w * 2 - 1) * 0.5f;
      // Positions outside the view can pass the range and are clamped; a result that is not finite
      // is centred, because clamp would let NaN through.
      pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
      // Distance fading works only while far is above near; equal distances turn it off.
      if (s.bgm.far > s.bgm.near) {
        volume *= DistanceFade(s.bgm.near, s.bgm.far, request.x, request.y, view.x + view.w * 0.5f,
                               view.y + view.h * 0.5f);
      }
      // The negated test drops a NaN volume along with 0 and negative ones, before the sound gate
      // is asked.
      if (!(volume > 0)) return;
      s.PlayGatedSe(name, std::min(volume, 1.0f), pan);
      return;
    }
    case kWorldRequestEffect: {
      // Must come before the sprite is chosen, since an empty name reads the explosion from these
      // well-known sprites.
      s.wellKnown.Refresh(s.sheets);
      const std::int32_t sprite = EffectRequestSprite(s.sheets, s.wellKnown, request.name);
      if (sprite == 0) return;
      // A full list drops its front entry, the oldest, so the new effect still gets in and the cap
      // holds.
      if (s.effectSprites.size() >= kMaxEffectSprites) s.effectSprites.erase(s.effectSprites.begin());
      s.effectSprites.push_back({sprite, request.x, request.y, 0, EffectRequestSeconds(s.sheets, sprite)});
      return;
    }
    case kWorldRequestShake: Shake(request.value, request.value2); return;
    case kWorldRequestSetState:
    case kWorldRequestAddState: {
      if (!std::isfinite(request.value)) return;
      // The bounds lie just inside the int64 range, because casting a double outside it is
      // undefined.
      const double value = std::clamp(static_cast<double>(request.value), -9.0e18, 9.0e18);
      if (request.type == kWorldRequestSetState) {
        // Setting cuts the fraction while adding rounds to the nearest whole number: 2.7 sets 2
        // but adds 3.
        s.gameVariables.SetInteger(request.name, static_cast<std::int64_t>(std::trunc(value)));
      } else {
        s.gameVariables.AddInteger(request.name, static_cast<std::int64_t>(std::nearbyint(value)));
      }
      // What shows on the map by a condition on the variables follows it.
      if (s.mode == kGame2DPlatform) s.platformHost.world.RefreshConditions();
      if (s.mode == kGame2DRpg && s.rpgHost != nullptr) s.rpgHost->RefreshFieldConditions();
      return;
    }
    case kWorldRequestSchedule: {
      std::string error;
      if (LoadTimeline(request.name, &error) < 0) {
        Game2DLog("時刻表を切り替えられません: " + request.name + " " + error);
      }
      return;
    }
    default: return;
  }
}

// Goes through the host singleton, so field requests act on that instance's state and get the same
// treatment as other requests.
void Game2DHost::Impl::RunFieldRequest(const WorldRequest2D& request) { Game2DHost::Instance().RunWorldRequest(request); }

void Game2DHost::ApplyShmupCue(const ShooterCue2D& cue) {
  WorldRequest2D request;
  // The cue's kind is used as the request type unchanged, so both must share one numbering.
  request.type = cue.kind;
  request.name = cue.name;
  request.x = cue.x;
  request.y = cue.y;
  request.value = cue.a;
  request.value2 = cue.b;
  RunWorldRequest(request);
}

// The error pointer is written without a test and must not be null. Colour and effects change only
// after a successful load, so a refused one leaves both as they were.
bool Game2DHost::LoadMap(const std::string& name, const std::string& option, std::string* error) {
  Impl& s = *m_impl;
  error->clear();
  if (!s.active) {
    *error = "begin の前です";
    return false;
  }
  if (s.running) {
    *error = "遊んでいる最中は読めません";
    return false;
  }
  std::int32_t color = 0;
  if (s.mode == kGame2DPlatform) {
    const bool loaded = s.platformHost.LoadMap(name, option, s, error);
    // Reported before the result is looked at, so that refused spawns are logged for a failed load
    // too.
    s.ReportRefusedSpawns(s.platformHost.world.refusedSpawns, PlatformWorld2D::kMaxActors);
    if (!loaded) return false;
    color = s.platformHost.MapColor();
  } else if (s.mode == kGame2DRpg || s.mode == kGame2DTactics) {
    IGame2DGenreModeHost* genre = s.mode == kGame2DRpg ? static_cast<IGame2DGenreModeHost*>(s.rpgHost) : s.tacticsHost;
    if (genre == nullptr) {
      *error = "マップを読めません: " + name;
      return false;
    }
    // Only the RPG mode receives the option; tactics gets an empty text in its place.
    if (!genre->LoadMap(name, s.mode == kGame2DRpg ? option : std::string(), &color, error)) return false;
    genre->TakeMapColor(&color);  // this load's colour is set here
  } else {
    *error = "アクション・RPG のモード（begin の 4 つ目に \"platform\"・\"rpg\"）ではありません";
    return false;
  }
  s.SetMapClearColor(color);
  s.effectSprites.clear();
  return true;
}

void Game2DHost::Impl::SetMapClearColor(std::int32_t color) {
  const std::uint32_t rgb = static_cast<std::uint32_t>(color);
  // Swaps red and blue and sets full alpha: a map colour of 0x102030 becomes 0xFF302010.
  clearColor = 0xFF000000u | ((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16);
}

std::uint32_t Game2DHost::ClearColor() const { return m_impl->clearColor; }
// This is the live list, not a copy: a later effect request or map load changes it and can
// invalidate iterators into it.
const std::vector<EffectSprite2D>& Game2DHost::EffectSprites() const { return m_impl->effectSprites; }

void Game2DHost::SetSeDistance(float near, float far) { m_impl->bgm.SetSeDistance(near, far); }

bool Game2DHost::PlaySe(const std::string& name, float volume, float pan) {
  if (name.empty()) return false;
  // NaN is tested first because clamp would return it unchanged; it counts as silence here and as
  // the centre for the pan.
  volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
  Impl& s = *m_impl;
  return s.seGate.PlayDefault(name, s.gameTime, volume, pan);
}

bool Game2DHost::PlaySeAt(const std::string& name, float volume, float x, float y) {
  Impl& s = *m_impl;
  // The listener stands at the centre of the view the player sees.
  const CameraRect2D view = s.ShownView(1);
  const float centre_x = view.x + view.w * 0.5f, centre_y = view.y + view.h * 0.5f;
  // The fade comes before PlaySe clamps the volume, so a volume of 2 faded to a quarter plays at
  // 0.5, not 0.25.
  if (s.bgm.far > s.bgm.near) volume *= DistanceFade(s.bgm.near, s.bgm.far, x, y, centre_x, centre_y);
  if (!(volume > 0)) return false;
  return PlaySe(name, volume, PanFromOffset(x, centre_x, view.w));
}

PointerTracker2D& Game2DHost::PointerState() { return m_impl->pointer; }
TimeScale2D& Game2DHost::TimeControl() { return m_impl->timeControl; }

bool Game2DHost::IsActionHeld(std::int32_t action) const {
  // The range test comes first, so IsHeld sees only 0 to 15 and any other index answers false.
  return action >= 0 && action < 16 && m_impl->actionState.IsHeld(action);
}

}  // namespace torvex
