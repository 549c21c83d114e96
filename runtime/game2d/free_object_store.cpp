/*
 * Keeps named sprites, rectangles and texts, moves them with tweens, animations and blinks, and
 * draws them sorted by layer. Names map to slots in m_objects and tweens refer to objects by slot
 * too, so a removal only marks its slot, and the gaps close at the end of Step. Step advances time
 * and queues events for what ended. A text needs UpdateTextTextures or LayoutText with a ready
 * batch before Draw can show it; UpdateTextTextures also destroys the textures that Destroy and
 * ClearAll queued.
 */
#include "runtime/game2d/free_object_store.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/game2d/sprites/sprite_drawing.h"
#include "runtime/game2d/worlds/replay_log.h"
#include "runtime/render/sprite_batch_2d.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxObjectName = 64;
constexpr int kFreeObjectBatchLayer = 2;
constexpr float kObjectDegreesToRadians = 0.017453292f;
// Slack in seconds for end-of-time tests: summed float steps can stop a hair short of the
// duration, which would otherwise cost one more step.
constexpr float kFreeStepEpsilon = 0.00001f;
constexpr float kFreeMaxStep = 3600.0f;

// Tests single bytes against ASCII ranges, so a name with any multi-byte UTF-8 character is
// refused and the result does not depend on the locale.
bool IsObjectNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

// NaN 0, else truncated toward zero within +-2147483000.
std::int32_t SaturateObjectInt(float value) {
  // The checks must precede the cast, because converting a NaN or out-of-range float to an integer
  // is undefined. The bound stays below 2147483647, which as a float rounds up to 2147483648 and
  // no longer fits.
  if (std::isnan(value)) return 0;
  if (value > 2147483000.0f) return 2147483000;
  if (value < -2147483000.0f) return -2147483000;
  return static_cast<std::int32_t>(value);
}

// Keeps the divisor in InHiddenBlink above zero even if the field was never set by Flash.
float FreeFlashPeriodOf(const FreeObject& o) { return o.flashPeriod > 0 ? o.flashPeriod : 0.1f; }

std::uint64_t FreeHashFloat(std::uint64_t hash, float value) {
  // Turns -0.0 into +0.0: the two compare equal but differ in bits, and would give equal states
  // different hashes.
  if (value == 0.0f) value = 0.0f;
  return FnvMixU32(hash, std::bit_cast<std::uint32_t>(value));
}

// The colour byte of a tween's relative target: each channel moved by the
// magnitude's byte, held to 0..255.
float FreeRelativeRgbTarget(float current, float delta) {
  // Channels are moved one by one so that none borrows from its neighbour. From 0x102030 with
  // delta -0x40, blue goes 0x30 - 0x40 and is held at 0, giving 0x102000; subtracting the packed
  // numbers would have changed green as well.
  const auto from = static_cast<std::uint32_t>(std::clamp(std::floor(current), 0.0f, 16777215.0f));
  const double magnitude = std::min(std::floor(std::fabs(static_cast<double>(delta))), 16777215.0);
  const auto step = static_cast<std::uint32_t>(magnitude);
  const int sign = delta < 0 ? -1 : 1;
  std::uint32_t out = 0;
  for (const int shift : {16, 8, 0}) {
    const int channel = static_cast<int>((from >> shift) & 0xFF) + sign * static_cast<int>((step >> shift) & 0xFF);
    out |= static_cast<std::uint32_t>(std::clamp(channel, 0, 255)) << shift;
  }
  return static_cast<float>(out);
}

}  // namespace

// The -1 for an unknown name can be passed on as it is: GetProperty and SetValue both answer false
// for it.
std::int32_t FreePropertyCode(const std::string& name) {
  std::int32_t code = -1;
  return ParseObjectProperty(name, code) ? code : -1;
}

// An unknown code leaves *value untouched. Code 2, the uniform scale, reports scaleX alone, so it
// hides a differing scaleY. The colour survives the trip through float because 24 bits fit a float
// exactly.
bool FreeObject::GetProperty(std::int32_t code, float* value) const {
  switch (code) {
    case 0: *value = x; return true;
    case 1: *value = y; return true;
    case 2: case 3: *value = scaleX; return true;
    case 4: *value = scaleY; return true;
    case 5: *value = rot; return true;
    case 6: *value = alpha; return true;
    case 7: *value = static_cast<float>(rgb); return true;
    case 8: *value = w; return true;
    case 9: *value = h; return true;
    case 10: *value = visible ? 1.0f : 0.0f; return true;
    case 11: *value = static_cast<float>(anim); return true;
    case 12: *value = flipX ? 1.0f : 0.0f; return true;
    case 13: *value = flipY ? 1.0f : 0.0f; return true;
    case 14: *value = static_cast<float>(layer); return true;
    case 15: *value = hit ? 1.0f : 0.0f; return true;
    case 17: *value = static_cast<float>(size); return true;
    case 18: *value = pivotX; return true;
    case 19: *value = pivotY; return true;
    default: return false;
  }
}

// The one place where a property value is brought into its range; SetValue and the tweens both end
// here. It does not touch running tweens or the animation clock, which SetValue handles itself. An
// unknown code is ignored.
void FreeObject::ApplyProperty(std::int32_t code, float value) {
  switch (code) {
    case 0: x = value; break;
    case 1: y = value; break;
    case 2: scaleX = scaleY = value; break;
    case 3: scaleX = value; break;
    case 4: scaleY = value; break;
    case 5: rot = value; break;
    case 6: alpha = std::clamp(value, 0.0f, 1.0f); break;
    case 7:
      // Written as !(value > 0) so that NaN gives black too, instead of reaching the cast.
      rgb = !(value > 0) ? 0u : value > 16777215.0f ? 0xFFFFFFu : static_cast<std::uint32_t>(std::floor(value));
      break;
    case 8: w = value > 0 ? value : 0; break;
    case 9: h = value > 0 ? value : 0; break;
    case 10: visible = value != 0; break;
    case 11: anim = SaturateObjectInt(value); break;
    case 12: flipX = value != 0; break;
    case 13: flipY = value != 0; break;
    case 14: layer = std::clamp(SaturateObjectInt(value), 0, 99); break;
    case 15: hit = value != 0; break;
    // The size is at least 1: 0.5 truncates to 0 and is raised to 1.
    case 17: size = value > 0 ? std::max(1, SaturateObjectInt(value)) : 1; break;
    case 18: pivotX = value; break;
    case 19: pivotY = value; break;
    default: break;
  }
}

// A blink starts with its hidden half. With a period of 0.1, flashTime 0.05 gives phase 0.5, floor
// 0, even, hidden; 0.15 gives floor 1, odd, shown. Without a running flash nothing is hidden.
bool FreeObject::InHiddenBlink() const {
  if (!(flashLeft > 0)) return false;
  const float phase = flashTime / FreeFlashPeriodOf(*this);
  return !(phase > 0) || static_cast<std::int64_t>(std::floor(phase)) % 2 == 0;
}

// The upright rectangle used by HitTest; rotation is not taken into account. False, with the
// outputs untouched, when a side is zero.
bool FreeObject::DrawnRect(float* left, float* top, float* width, float* height) const {
  // As the sprite batch places a quad: its corners at (0 or 1 - pivot)
  // times the signed size from the position.
  const float drawn_w = w * (flipX ? -scaleX : scaleX), drawn_h = h * (flipY ? -scaleY : scaleY);
  if (drawn_w == 0 || drawn_h == 0) return false;
  // A negative size extends to the other side of the pivot. With x 100, w 40, scale 1, pivotX 0
  // and flipX, drawn_w is -40 and the rectangle runs from 60 to 100, hence the min and fabs below.
  const float x0 = x - drawn_w * pivotX, y0 = y - drawn_h * pivotY;
  *left = std::min(x0, x0 + drawn_w);
  *top = std::min(y0, y0 + drawn_h);
  *width = std::fabs(drawn_w);
  *height = std::fabs(drawn_h);
  return true;
}

// A w or h of 0 or less is stored as 0, which tells Draw to keep the size that the sprite sheet
// gives.
bool Game2DObjectStore::AddSpriteObject(const std::string& name, std::int32_t frame, float x, float y, float w,
                                        float h, std::int32_t layer, std::string* error) {
  FreeObject object;
  object.name = name;
  object.frame = frame;
  object.x = x;
  object.y = y;
  object.w = w > 0 ? w : 0;
  object.h = h > 0 ? h : 0;
  object.layer = layer;
  return AddObject(std::move(object), error);
}

bool Game2DObjectStore::AddRect(const std::string& name, float x, float y, float w, float h, std::uint32_t rgb,
                                float alpha, std::int32_t layer, std::string* error) {
  FreeObject object;
  object.name = name;
  object.kind = kFreeObjectRect;
  object.x = x;
  object.y = y;
  object.w = w > 0 ? w : 0;
  object.h = h > 0 ? h : 0;
  // With a zero pivot, x and y are the top left corner as long as the rectangle is neither flipped
  // nor negatively scaled.
  object.pivotX = object.pivotY = 0;
  object.rgb = rgb & 0xFFFFFFu;
  object.alpha = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
  object.layer = layer;
  return AddObject(std::move(object), error);
}

// Leaves w and h to LayOut, which measures the text once a batch is ready. A size below 1 becomes
// 24 here, while ApplyProperty raises it only to 1.
bool Game2DObjectStore::AddText(const std::string& name, const std::string& text, float x, float y,
                                std::int32_t size, std::uint32_t rgb, std::int32_t layer, std::string* error) {
  FreeObject object;
  object.name = name;
  object.kind = kFreeObjectText;
  object.text = text;
  object.x = x;
  object.y = y;
  object.pivotX = object.pivotY = 0;
  object.size = size < 1 ? 24 : size;
  object.rgb = rgb & 0xFFFFFFu;
  object.layer = layer;
  return AddObject(std::move(object), error);
}

// Shared end of the three Add methods. Checks come before any change, so a refused object leaves
// the store as it was, with the reason in *error, which must not be null.
bool Game2DObjectStore::AddObject(FreeObject object, std::string* error) {
  const std::string& name = object.name;
  if (name.empty() || name.size() > kMaxObjectName || !std::all_of(name.begin(), name.end(), IsObjectNameByte)) {
    *error = "物の名前に使えない字があります: " + name;
    return false;
  }
  if (m_index.count(name) != 0) {
    *error = "同じ名前の物があります: " + name;
    return false;
  }
  if (Count() >= kMaxObjects) {
    *error = "物が多すぎます";
    return false;
  }
  object.layer = std::clamp(object.layer, 0, 99);
  // Grows with each added object and so settles the order within a layer: later objects lie on
  // top.
  object.sequence = m_nextSequence++;
  object.removed = false;
  // The index entry has to be made before the move, since name refers to the string inside object.
  // The slot is the full vector size, counting removed objects that still await Compact.
  m_index.emplace(name, static_cast<std::int32_t>(m_objects.size()));
  m_objects.push_back(std::move(object));
  return true;
}

std::int32_t Game2DObjectStore::IndexOf(const std::string& name) const {
  const auto it = m_index.find(name);
  return it == m_index.end() ? -1 : it->second;
}

// The pointer goes into m_objects, so do not keep it across an Add or a Step, which may move the
// objects.
FreeObject* Game2DObjectStore::Find(const std::string& name) {
  const std::int32_t slot = IndexOf(name);
  return slot < 0 ? nullptr : &m_objects[slot];
}

const FreeObject* Game2DObjectStore::Find(const std::string& name) const {
  const std::int32_t slot = IndexOf(name);
  return slot < 0 ? nullptr : &m_objects[slot];
}

bool Game2DObjectStore::GetValue(const std::string& name, std::int32_t code, float* value) const {
  const FreeObject* o = Find(name);
  return o != nullptr && o->GetProperty(code, value);
}

bool Game2DObjectStore::SetValue(const std::string& name, std::int32_t code, float value) {
  const std::int32_t slot = IndexOf(name);
  // Codes run from 0 to 19 without 16. NaN is refused here because some cases of ApplyProperty,
  // such as position and rotation, would store it.
  if (slot < 0 || code < 0 || code >= 20 || code == 16 || std::isnan(value)) return false;
  // A directly set value ends the tween on that property, which would overwrite it in the next
  // Step. Uniform scale is tweened as codes 3 and 4, so both have to go.
  if (code == 2) {
    m_tweens.RemoveObjectProperty(slot, 3);
    m_tweens.RemoveObjectProperty(slot, 4);
  } else if (IsAnimatableProperty(code)) {
    m_tweens.RemoveObjectProperty(slot, code);
  }
  FreeObject& o = m_objects[slot];
  o.ApplyProperty(code, value);
  // A newly set animation starts from its beginning and loops. With length 0 its clock simply runs
  // on, and no "anim:" event follows.
  if (code == 11) {
    o.animLoop = true;
    o.animDone = false;
    o.animTime = 0;
    o.animLength = 0;
  }
  return true;
}

bool Game2DObjectStore::SetText(const std::string& name, const std::string& text) {
  FreeObject* o = Find(name);
  if (o == nullptr || o->kind != kFreeObjectText) return false;
  o->text = text;
  return true;
}

// A length of 0 or less, or NaN, means unknown: Step then never wraps or ends the animation, even
// with loop false. Setting the animation already playing restarts it.
bool Game2DObjectStore::SetAnim(const std::string& name, std::int32_t anim, float length, bool loop) {
  FreeObject* o = Find(name);
  if (o == nullptr) return false;
  o->anim = anim;
  o->animLength = length > 0 ? length : 0;
  o->animLoop = loop;
  o->animTime = 0;
  o->animDone = false;
  return true;
}

bool Game2DObjectStore::Flash(const std::string& name, float seconds, float period) {
  FreeObject* o = Find(name);
  if (o == nullptr) return false;
  if (seconds > 0) {
    o->flashLeft = seconds;
    o->flashPeriod = period > 0 ? period : 0.1f;
  } else {
    // Stopping a flash this way queues no "flash:" event, because Step skips objects with no flash
    // time left.
    o->flashLeft = 0;
  }
  o->flashTime = 0;
  return true;
}

// Starts one tween per request, all in one group, and returns how many requests took effect; a
// uniform scale makes two tweens but counts once. Requests for properties that cannot be animated
// are skipped.
std::int32_t Game2DObjectStore::StartTweens(const std::string& name, const std::vector<SpriteCommand>& requests,
                                            float seconds, std::int32_t easing, const std::string& tag) {
  const std::int32_t slot = IndexOf(name);
  if (slot < 0 || requests.empty()) return 0;
  const std::int32_t group = m_tweens.NextGroupId();
  const float duration = seconds > 0 ? seconds : 0;
  std::int32_t started = 0;
  for (const SpriteCommand& request : requests) {
    if (!IsAnimatableProperty(request.property)) continue;
    // Scale is split into its axes so that each starts from its own value: scales 1 and 2 with a
    // relative 0.5 go to 1.5 and 2.5.
    const std::int32_t codes[2] = {request.property == 2 ? 3 : request.property, 4};
    const int count = request.property == 2 ? 2 : 1;
    bool any = false;
    for (int i = 0; i < count; ++i) {
      const std::int32_t code = codes[i];
      // The old tween goes first, so one property never has two tweens pulling at it. A relative
      // target counts from the present value: with x at 40 on its way to 100, a relative 10 leads
      // to 50.
      m_tweens.RemoveObjectProperty(slot, code);
      FreeObject& o = m_objects[slot];
      float from = 0;
      o.GetProperty(code, &from);
      float to = request.relative ? from + request.value : request.value;
      if (code == 7) {
        to = request.relative ? FreeRelativeRgbTarget(from, request.value)
                              : std::floor(std::clamp(request.value, 0.0f, 16777215.0f));
      }
      TweenEntry tween;
      tween.object = slot;
      tween.property = code;
      tween.commandValue = request.value;
      tween.relative = request.relative;
      tween.from = from;
      tween.to = to;
      tween.duration = duration;
      tween.ease = easing;
      tween.group = group;
      tween.event = tag;
      if (!m_tweens.Add(std::move(tween))) {
        // If the X half of a uniform scale cannot be added, the Y half is not tried, so the axes
        // do not part.
        if (i == 0) break;
        continue;
      }
      any = true;
      // A zero duration shows at once, but the tween was still added, and the next Step ends it
      // like any other.
      if (duration == 0) o.ApplyProperty(code, to);
    }
    if (any) ++started;
  }
  return started;
}

std::int32_t Game2DObjectStore::StopTweens(const std::string& name) {
  const std::int32_t slot = IndexOf(name);
  return slot < 0 ? 0 : m_tweens.RemoveObject(slot);
}

bool Game2DObjectStore::IsTweening(const std::string& name) const {
  const std::int32_t slot = IndexOf(name);
  return slot >= 0 && m_tweens.CountForObject(slot) > 0;
}

std::int32_t Game2DObjectStore::TweenCountOf(const std::string& name) const {
  const std::int32_t slot = IndexOf(name);
  return slot < 0 ? 0 : m_tweens.CountForObject(slot);
}

// Erases the name at once, so it can be used again right away, but keeps the slot: shifting the
// vector here would make the other slots in m_index and m_tweens point at the wrong objects.
bool Game2DObjectStore::Remove(const std::string& name) {
  const auto it = m_index.find(name);
  if (it == m_index.end()) return false;
  const std::int32_t slot = it->second;
  m_tweens.RemoveObject(slot);
  m_objects[slot].removed = true;
  m_index.erase(it);
  m_compactPending = true;
  return true;
}

// Only queues the handle, since destroying it needs a batch. Clearing textTexture keeps the object
// from using or queueing that handle again.
void Game2DObjectStore::ReleaseTexture(FreeObject& object) {
  if (object.textTexture.texture != 0) m_texturesToDestroy.push_back(object.textTexture.texture);
  object.textTexture = TextTexture{};
}

bool Game2DObjectStore::Destroy(const std::string& name) {
  FreeObject* o = Find(name);
  if (o == nullptr) return false;
  // The texture is queued before Remove, after which the object can no longer be found by name.
  ReleaseTexture(*o);
  if (m_dragged == name) m_dragged.clear();
  return Remove(name);
}

// Drops objects, tweens and events without queueing text textures; ClearAll does that first.
// Sequence numbers restart at 0. Score, timers and step count stay, and only Reset clears them.
void Game2DObjectStore::Clear() {
  m_objects.clear();
  m_events.clear();
  m_tweens.Clear();
  m_nextSequence = 0;
  m_index.clear();
  m_compactPending = false;
  m_finished.clear();
  m_remap.clear();
}

void Game2DObjectStore::ClearAll() {
  for (FreeObject& object : m_objects) ReleaseTexture(object);
  m_dragged.clear();
  Clear();
}

// The batch that held the text textures is let go before a game ends, so
// they are only forgotten.
void Game2DObjectStore::Reset() {
  Clear();
  m_texturesToDestroy.clear();
  m_pushed.clear();
  m_timers.clear();
  m_dragged.clear();
  m_swipeOrigin.clear();
  m_score = 0;
  m_steps = 0;
  m_elapsed = 0;
}

// Moves the surviving objects down over the removed ones in unchanged order. For A, removed B, C,
// m_remap becomes 0, -1, 1. Tweens and name index must be brought to the new slots before anything
// looks up an object again.
void Game2DObjectStore::Compact() {
  m_remap.assign(m_objects.size(), -1);
  std::int32_t next = 0;
  for (std::size_t slot = 0; slot < m_objects.size(); ++slot) {
    if (m_objects[slot].removed) continue;
    m_remap[slot] = next;
    // The test avoids moving an object onto itself, which could empty its strings.
    if (static_cast<std::size_t>(next) != slot) m_objects[next] = std::move(m_objects[slot]);
    ++next;
  }
  m_objects.resize(static_cast<std::size_t>(next));
  m_tweens.RemapObjects(m_remap);
  m_index.clear();
  for (std::int32_t slot = 0; slot < next; ++slot) m_index.emplace(m_objects[slot].name, slot);
  m_compactPending = false;
}

// Order matters: tweens, then animations, then flashes, so events of one step are queued in that
// order. Compact comes last because the loops and m_finished still use the old slots.
void Game2DObjectStore::Step(float dt) {
  dt = std::isnan(dt) ? 0.0f : std::clamp(dt, 0.0f, kFreeMaxStep);
  const auto count = static_cast<std::int32_t>(m_objects.size());
  for (TweenEntry& tween : m_tweens.Items()) {
    // A tween without a valid slot is set to its end so that it can be collected; the event loop
    // below skips it.
    if (tween.object < 0 || tween.object >= count) {
      tween.elapsed = tween.duration;
      continue;
    }
    tween.elapsed += dt;
    if (tween.elapsed >= tween.duration - kFreeStepEpsilon) tween.elapsed = tween.duration;
    // At the end the target itself is applied, so no rounding of the easing is left over. Colours
    // go through BlendRgb because interpolating the packed number would carry between channels.
    float value = tween.to;
    if (tween.elapsed < tween.duration) {
      const double k = game2d::Ease(tween.ease, tween.elapsed / tween.duration);
      value = tween.property == 7 ? static_cast<float>(BlendRgb(tween.from, tween.to, k))
                                  : static_cast<float>(tween.from + (tween.to - tween.from) * k);
    }
    m_objects[tween.object].ApplyProperty(tween.property, value);
  }
  m_finished.clear();
  m_tweens.CollectFinished(m_finished);
  for (const TweenEntry& tween : m_finished) {
    if (tween.object < 0 || tween.object >= count) continue;
    const std::string& name = m_objects[tween.object].name;
    // The tag given to StartTweens names the event; without one it is "tween:" and the object's
    // name.
    m_events.push_back(FreeObjectEvent{tween.event.empty() ? "tween:" + name : tween.event, name});
  }
  for (FreeObject& o : m_objects) {
    if (o.removed || o.anim == 0 || o.animDone) continue;
    o.animTime += dt;
    if (!(o.animLength > 0)) continue;
    if (o.animLoop) {
      // Removes all whole rounds at once, so a long step is handled too: time 2.5 with length 1
      // becomes 0.5.
      if (o.animTime >= o.animLength) o.animTime -= std::floor(o.animTime / o.animLength) * o.animLength;
    } else if (o.animTime >= o.animLength - kFreeStepEpsilon) {
      o.animTime = o.animLength;
      // Stops the clock at the end, so the event is queued once, until SetAnim or SetValue
      // restarts the animation.
      o.animDone = true;
      m_events.push_back(FreeObjectEvent{"anim:" + o.name, o.name});
    }
  }
  for (FreeObject& o : m_objects) {
    if (o.removed || !(o.flashLeft > 0)) continue;
    o.flashLeft -= dt;
    o.flashTime += dt;
    if (o.flashLeft <= kFreeStepEpsilon) {
      o.flashLeft = 0;
      o.flashTime = 0;
      m_events.push_back(FreeObjectEvent{"flash:" + o.name, o.name});
    }
  }
  if (m_compactPending) Compact();
}

// Finds the object that is drawn topmost at the point, or an empty string. An object in the hidden
// half of a blink can still be hit.
std::string Game2DObjectStore::HitTest(float px, float py) const {
  const FreeObject* best = nullptr;
  for (const FreeObject& o : m_objects) {
    if (o.removed || !o.visible || !o.hit) continue;
    float left = 0, top = 0, width = 0, height = 0;
    if (!o.DrawnRect(&left, &top, &width, &height)) continue;
    // Left and top edges belong to the rectangle, right and bottom do not: of two neighbours
    // covering 0 to 10 and 10 to 20, x 10 hits only the second.
    if (!(px >= left && px < left + width && py >= top && py < top + height)) continue;
    if (best == nullptr || o.layer > best->layer || (o.layer == best->layer && o.sequence > best->sequence)) {
      best = &o;
    }
  }
  return best != nullptr ? best->name : std::string();
}

// Gathers pointers into m_objects, good only until objects are added, removed or stepped.
// Comparing the sequence within a layer makes the order definite, which std::sort alone does not
// promise for equal elements.
void Game2DObjectStore::ListVisible(bool with_hidden_blinks, std::vector<const FreeObject*>* list) const {
  list->clear();
  for (const FreeObject& o : m_objects) {
    if (o.removed || !o.visible || (!with_hidden_blinks && o.InHiddenBlink())) continue;
    list->push_back(&o);
  }
  std::sort(list->begin(), list->end(), [](const FreeObject* a, const FreeObject* b) {
    return a->layer != b->layer ? a->layer < b->layer : a->sequence < b->sequence;
  });
}

void Game2DObjectStore::BuildDrawList(std::vector<const FreeObject*>* list) const { ListVisible(false, list); }

std::vector<const FreeObject*> Game2DObjectStore::BuildDrawList() const {
  std::vector<const FreeObject*> list;
  ListVisible(false, &list);
  return list;
}

// Unlike BuildDrawList, keeps objects that a blink hides at the moment.
std::vector<const FreeObject*> Game2DObjectStore::VisibleObjects() const {
  std::vector<const FreeObject*> list;
  ListVisible(true, &list);
  return list;
}

// The result depends on the order of the objects and of the fields, so changing either changes the
// hash. Removed slots are skipped, so a pending Compact does not alter what the objects
// contribute.
std::uint64_t Game2DObjectStore::ObjectsHash() const {
  std::uint64_t h = kReplayHashBasis;
  for (std::size_t slot = 0; slot < m_objects.size(); ++slot) {
    const FreeObject& o = m_objects[slot];
    if (o.removed) continue;
    // The length goes in before the bytes, so that a name's end cannot be confused with the data
    // after it.
    h = FnvMixU32(h, static_cast<std::uint32_t>(o.name.size()));
    h = FnvMixBytes(h, o.name);
    h = FnvMixU32(h, static_cast<std::uint32_t>(o.kind));
    for (const float v : {o.x, o.y, o.w, o.h, o.scaleX, o.scaleY, o.rot, o.alpha}) h = FreeHashFloat(h, v);
    h = FnvMixU32(h, o.rgb);
    h = FnvMixU32(h, (o.visible ? 1u : 0u) | (o.InHiddenBlink() ? 2u : 0u));
    h = FnvMixU32(h, static_cast<std::uint32_t>(o.layer));
    h = FnvMixU32(h, static_cast<std::uint32_t>(m_tweens.CountForObject(static_cast<std::int32_t>(slot))));
  }
  h = FnvMixU32(h, static_cast<std::uint32_t>(Count()));
  return FnvMixU32(h, static_cast<std::uint32_t>(m_tweens.Size()));
}

// Without a ready batch the old size stays. When the texture cannot be made, w and h become 0 and
// HitTest passes the text by. Each call replaces w and h, including values set through SetValue.
bool Game2DObjectStore::LayOut(FreeObject& object, vk2d::ISpriteBatch2D* batch, game2d::IGame2DPlatform* platform) {
  if (batch == nullptr || !batch->IsReady()) return false;
  const bool made = UpdateTextTexture(batch, platform, &object.textTexture, object.text, object.size);
  object.w = made ? static_cast<float>(object.textTexture.width) : 0.0f;
  object.h = made ? static_cast<float>(object.textTexture.height) : 0.0f;
  return made && object.textTexture.texture != 0;
}

bool Game2DObjectStore::LayoutText(const std::string& name, vk2d::ISpriteBatch2D* batch,
                                   game2d::IGame2DPlatform* platform) {
  FreeObject* object = Find(name);
  return object != nullptr && object->kind == kFreeObjectText && LayOut(*object, batch, platform);
}

void Game2DObjectStore::UpdateTextTextures(vk2d::ISpriteBatch2D* batch, game2d::IGame2DPlatform* platform) {
  // Returning early keeps the queue, so the textures are destroyed on a later call with a ready
  // batch.
  if (batch == nullptr || !batch->IsReady()) return;
  for (const std::uint32_t texture : m_texturesToDestroy) batch->DestroyTexture(static_cast<int>(texture));
  m_texturesToDestroy.clear();
  for (FreeObject& object : m_objects) {
    if (!object.removed && object.kind == kFreeObjectText) LayOut(object, batch, platform);
  }
}

// Drops live and queued handles without destroying them; the texts are laid out from an empty
// TextTexture on the next update.
void Game2DObjectStore::ForgetTextures() {
  for (FreeObject& object : m_objects) object.textTexture = TextTexture{};
  m_texturesToDestroy.clear();
}

void Game2DObjectStore::Draw(const DrawTools2D& tools) const {
  BuildDrawList(&m_drawList);
  for (const FreeObject* object : m_drawList) {
    vk2d::SpriteInstance2D instance;
    std::uint32_t texture = 0;
    if (object->kind == kFreeObjectText) {
      const TextTexture& made = object->textTexture;
      if (made.texture == 0) continue;
      texture = made.texture;
      instance.x = object->x;
      instance.y = object->y;
      instance.w = static_cast<float>(made.width);
      instance.h = static_cast<float>(made.height);
      instance.u0 = instance.v0 = 0;
      instance.u1 = instance.v1 = 1;
    } else if (object->kind == kFreeObjectRect) {
      // The plain texture's central square: a solid fill.
      if (tools.discTexture == 0) continue;
      texture = tools.discTexture;
      instance.x = object->x;
      instance.y = object->y;
      instance.u0 = instance.v0 = 0.45f;
      instance.u1 = instance.v1 = 0.55f;
    } else if (!ResolveSprite2D(*tools.sheets, object->anim != 0 ? object->anim : object->frame,
                                object->anim != 0 ? object->animTime : 0.0, object->x, object->y, 0, 1, &instance,
                                &texture)) {
      continue;
    }
    // The object's own size wins over the one found above; 0 keeps the sheet's or texture's size.
    // Scale and flip come after, so they act on whichever was chosen, and a negative size mirrors
    // the quad about its pivot.
    if (object->w > 0) instance.w = object->w;
    if (object->h > 0) instance.h = object->h;
    instance.w *= object->flipX ? -object->scaleX : object->scaleX;
    instance.h *= object->flipY ? -object->scaleY : object->scaleY;
    instance.pivotX = object->pivotX;
    instance.pivotY = object->pivotY;
    instance.rotation = object->rot * kObjectDegreesToRadians;
    instance.colour = PackRgbAlpha(object->rgb, object->alpha);
    // The object's layer is not passed on: all objects share one batch layer, and only the sorted
    // list decides the order in which they are handed over.
    tools.batch->Draw(kFreeObjectBatchLayer, static_cast<int>(texture), 0, instance);
  }
}

}  // namespace torvex
