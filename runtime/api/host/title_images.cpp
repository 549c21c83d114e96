// The title's free pictures with their motion, and the background
// cross-fade.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/user_config.h"
#include "runtime/render/draw_canvas.h"
#include "runtime/render/render_core.h"

namespace torvex {
namespace {

TitleImage* FindImage(const std::string& id) {
  for (TitleImage& image : GetTitleState().images) {
    if (image.id == id) return &image;
  }
  return nullptr;
}

// A picture asks for a frame once it has moved a quarter pixel; a frame
// composed anyway takes along those that have moved half of that, which
// spares them a frame of their own soon after. A change under half a pixel
// and four opacity steps waits for the next tick of a clock shared by all
// pictures, every kSlowIntervalMs: slow motion needs few frames, and the
// pictures that move slowly at once share them. So does a change of half a
// pixel or four steps that will still be under kTickPx and kTickSteps at
// the next tick: a picture moving just over half a pixel a tick would
// otherwise take a frame of its own a little before each tick.
constexpr double kDueStepPx = 0.25;
constexpr double kTakenAlongPx = 0.125;
constexpr double kQuickPx = 0.5;
constexpr int kQuickSteps = 4;
constexpr double kTickPx = 0.75;
constexpr int kTickSteps = 6;
constexpr double kSlowIntervalMs = 500;

// The shared clock's ticks count from the title's showing, so a title shown
// again draws its slow motion at the same moments after it appears.
double SlowTick(double ms) { return std::floor((ms - GetTitleState().showStartMs) / kSlowIntervalMs); }

// Whether `s` differs from where the last composed frame put the picture by
// `px` or `steps` opacity steps (always when it was never placed).
bool MovedBy(const TitleImage& image, const SystemUiSprite& s, double px, double steps) {
  const auto shift = [](std::int32_t a, float fa, std::int32_t b, float fb) {
    return std::abs((a + static_cast<double>(fa)) - (b + static_cast<double>(fb)));
  };
  return image.shownStep < 0 || shift(s.x, s.offsetX, image.shownLeft, image.shownOffsetX) >= px ||
         shift(s.y, s.offsetY, image.shownTop, image.shownOffsetY) >= px ||
         std::abs(OpacityStep(s.opacity) - image.shownStep) >= steps;
}

}  // namespace

bool TitleAddImage(const std::string& id, const std::string& path, int x, int y, int width, int height) {
  if (id.empty() || path.empty() || width <= 0 || height <= 0) return false;
  RefreshTitleHoldOff();
  TitleImage* image = FindImage(id);
  if (image == nullptr) {
    GetTitleState().images.push_back(TitleImage{});
    image = &GetTitleState().images.back();
    image->id = id;
  }
  if (image->path != path) {
    image->path = path;
    image->texture = 0;
  }
  image->x = x;
  image->y = y;
  image->width = width;
  image->height = height;
  RebuildTitleIfShowing();
  return true;
}

bool TitleAddSprite(const std::string& id, int texture, int x, int y, int width, int height) {
  if (id.empty() || texture <= 0 || width <= 0 || height <= 0) return false;
  TitleImage* image = FindImage(id);
  if (image == nullptr) {
    GetTitleState().images.push_back(TitleImage{});
    image = &GetTitleState().images.back();
    image->id = id;
  }
  image->texture = texture;
  image->x = x;
  image->y = y;
  image->width = width;
  image->height = height;
  RebuildTitleIfShowing();
  return true;
}

void SetTitleImageBack(const std::string& id, bool back) {
  if (TitleImage* image = FindImage(id)) image->back = back;
}

void SetTitleImageMotion(const std::string& id, float swing_x, float swing_y, int swing_ms, int alpha_low,
                         int alpha_high, int pulse_ms, int phase_ms, bool additive, int fade_in_ms) {
  TitleImage* image = FindImage(id);
  if (image == nullptr) return;
  image->swingX = swing_x;
  image->swingY = swing_y;
  image->swingMs = swing_ms;
  image->alphaLow = std::clamp(static_cast<float>(alpha_low) / 100.0f, 0.0f, 1.0f);
  image->alphaHigh = std::clamp(static_cast<float>(alpha_high) / 100.0f, 0.0f, 1.0f);
  image->pulseMs = pulse_ms;
  image->phaseMs = phase_ms;
  image->additive = additive;
  image->fadeInMs = std::max(fade_in_ms, 0);
  image->motionStartMs = HostClockMs();
  image->motionOn = true;
  RebuildTitleIfShowing();
}

void RemoveTitleImage(const std::string& id) {
  std::erase_if(GetTitleState().images, [&](const TitleImage& image) { return image.id == id; });
  RebuildTitleIfShowing();
}

void ClearTitleImages() {
  GetTitleState().images.clear();
  RebuildTitleIfShowing();
}

void ApplyTitleImageMotion(const TitleImage& image, SystemUiSprite* sprite, float offset_x, float offset_y,
                           float scale, double now_ms) {
  if (!image.motionOn) return;
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  double alpha = image.alphaHigh;
  double dx = 0, dy = 0;
  if (UserConfig::Instance().sysAnim) {
    const long long t = static_cast<long long>(now_ms) + std::max(image.phaseMs, 0);
    if (image.swingMs > 0) {
      const double angle = static_cast<double>(t % image.swingMs) / image.swingMs * kTwoPi;
      dx = std::sin(angle) * image.swingX;
      dy = std::cos(angle) * image.swingY;
    }
    if (image.pulseMs > 0) {
      const double wave = std::sin(static_cast<double>(t % image.pulseMs) / image.pulseMs * kTwoPi) * 0.5 + 0.5;
      alpha = wave * (image.alphaHigh - image.alphaLow) + image.alphaLow;
    }
    if (image.fadeInMs > 0 && now_ms < image.motionStartMs + image.fadeInMs) {
      alpha *= (now_ms - image.motionStartMs) / image.fadeInMs;
    }
  }
  const double x = (image.x + dx) * scale + offset_x;
  const double y = (image.y + dy) * scale + offset_y;
  sprite->x = static_cast<std::int32_t>(std::floor(x));
  sprite->y = static_cast<std::int32_t>(std::floor(y));
  sprite->offsetX = static_cast<float>(x - std::floor(x));
  sprite->offsetY = static_cast<float>(y - std::floor(y));
  sprite->opacity = static_cast<float>(alpha);
  if (image.additive) sprite->blendMode = 2;
}

bool TitleImageMotionDue(double now_ms) {
  for (const TitleImage& image : GetTitleState().images) {
    if (!image.motionOn) continue;
    SystemUiSprite s;
    ApplyTitleImageMotion(image, &s, image.shownOriginX, image.shownOriginY, image.shownScale, now_ms);
    if (!MovedBy(image, s, kDueStepPx, 1)) continue;
    if (SlowTick(now_ms) > SlowTick(image.shownAtMs)) return true;
    if (!MovedBy(image, s, kQuickPx, kQuickSteps)) continue;
    // The change goes on at the pace it has had since the picture was placed
    // (looking at the motion at the tick itself would miss one that comes
    // back by then).
    if (now_ms <= image.shownAtMs) return true;
    const double tick_ms = GetTitleState().showStartMs + (SlowTick(now_ms) + 1) * kSlowIntervalMs;
    const double pace = (now_ms - image.shownAtMs) / (tick_ms - image.shownAtMs);
    if (MovedBy(image, s, kTickPx * pace, kTickSteps * pace)) return true;
  }
  return false;
}

double TitleImageMotionNextDueMs(double now_ms, double horizon_ms) {
  // Motion is smooth, so a change first shows within a step of its time.
  constexpr double kLookStepMs = 4;
  for (double t = now_ms; t <= now_ms + horizon_ms; t += kLookStepMs) {
    if (TitleImageMotionDue(t)) return t;
  }
  return std::numeric_limits<double>::infinity();
}

void AppendTitleImagePass(bool back, float origin_x, float origin_y, float scale, std::vector<SystemUiSprite>* out) {
  const double now = HostClockMs();
  for (TitleImage& image : GetTitleState().images) {
    if (image.back != back || IsTitleElementHiddenByGlide(image.id)) continue;
    // Loaded by the title's texture pass; a render target's handle shows the
    // target's canvas as it is now.
    const int texture = ResolveTextureHandle(image.texture);
    if (texture <= 0) continue;
    SystemUiSprite s;
    s.textureId = texture;
    s.x = static_cast<std::int32_t>(std::floor(origin_x + image.x * scale + 0.5f));
    s.y = static_cast<std::int32_t>(std::floor(origin_y + image.y * scale + 0.5f));
    s.width = static_cast<std::int32_t>(image.width * scale + 0.5f);
    s.height = static_cast<std::int32_t>(image.height * scale + 0.5f);
    ApplyTitleImageMotion(image, &s, origin_x, origin_y, scale, now);
    const bool same_view =
        image.shownOriginX == origin_x && image.shownOriginY == origin_y && image.shownScale == scale;
    if (image.motionOn && UserConfig::Instance().sysAnim && same_view && !MovedBy(image, s, kTakenAlongPx, 1)) {
      // A frame composed for another picture leaves this one as it was.
      s.x = image.shownLeft;
      s.y = image.shownTop;
      s.offsetX = image.shownOffsetX;
      s.offsetY = image.shownOffsetY;
      s.opacity = image.shownOpacity;
      out->push_back(s);
      continue;
    }
    image.shownStep = OpacityStep(s.opacity);
    image.shownAtMs = now;
    image.shownOriginX = origin_x;
    image.shownOriginY = origin_y;
    image.shownScale = scale;
    image.shownLeft = s.x;
    image.shownTop = s.y;
    image.shownOffsetX = s.offsetX;
    image.shownOffsetY = s.offsetY;
    image.shownOpacity = s.opacity;
    out->push_back(s);
  }
}

float TitleCrossFadeOpacity(double elapsed_ms, int ms) {
  if (ms <= 0) return 1.0f;
  const double p = std::max(0.0, elapsed_ms / ms);
  if (p >= 1.0) return 1.0f;
  return static_cast<float>((3.0 - 2.0 * p) * p * p);
}

bool TitleFadeBackground(const std::string& path, int ms) {
  if (path.empty()) return false;
  TitleState& t = GetTitleState();
  const std::int32_t previous = t.backgroundTexture;
  t.background = path;
  t.backgroundTexture = 0;
  if (t.showing && previous > 0 && ms > 0) {
    // The old size holds the layout until the new picture is loaded.
    t.previousBackground = previous;
    t.crossFadeMs = ms;
    t.crossFadeStartMs = HostClockMs();
  } else {
    t.backgroundWidth = t.backgroundHeight = 0;
    t.previousBackground = 0;
    t.crossFadeMs = 0;
    t.crossFadeStartMs = 0;
  }
  RebuildTitleIfShowing();
  return true;
}

}  // namespace torvex
