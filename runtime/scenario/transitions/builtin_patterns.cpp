/*
 * Builds the built-in scene transitions and plays them at a given time in milliseconds.
 * BuildBuiltinTransition turns the parameters into a stack of picture parts under one group, with
 * keyed tracks and wipes for the way in, the hold and the way out. Evaluate combines group and
 * part into one state per part, and Apply sends those states to the named effects and moves the
 * camera for types that need it. The camera from before the first move is kept in one shared place
 * until RestoreCameraAfterCover puts it back.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "runtime/api/host/view_and_settings.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/render/script_sprites.h"
#include "runtime/effects/fx_items.h"
#include "runtime/scenario/transitions/scene_trans_definition.h"

namespace torvex {
namespace {

// The camera as it was before a transition moved it.
struct KeptCamera {
  bool taken = false;
  float x = 0, y = 0, zoom = 1, angle = 0;
};
// One instance serves every definition, so two transitions that move the camera cannot overlap:
// the second would work from the first one's kept values.
KeptCamera& Kept() {
  static KeptCamera kept;
  return kept;
}

// Appends the in wipe (0 … in) and the out wipe (out … length) to the group.
struct AddInOutWipes {
  std::int32_t in;
  SceneTransDefinition& def;
  std::int32_t vague;
  std::int32_t length;
  std::int32_t out;
  // A phase without length gets no wipe. With in 300, out 800 and length 1200 the group gets wipes
  // over 0–300 and 800–1200.
  void operator()(const std::string& in_rule, const std::string& out_rule) const {
    if (in > 0) def.eyecatch.group.AddWipe(in_rule, 0, in, vague, true);
    if (out < length) def.eyecatch.group.AddWipe(out_rule, out, length, vague, false);
  }
};

}  // namespace

// Maps progress to eased progress, clamped to 0 and 1 at the ends. Curve 0 is linear, 1 smooth at
// both ends, 2 starts slowly, 3 ends slowly, and any other number is a cubic in and out. At p =
// 0.25 curves 0 to 3 give 0.25, 0.15625, 0.0625 and 0.4375.
double Ease(std::int32_t curve, double p) {
  if (p <= 0) return 0;
  if (p >= 1) return 1;
  switch (curve) {
    case 0: return p;
    case 1: return p * p * (3 - 2 * p);
    case 2: return p * p;
    case 3: return 1 - (1 - p) * (1 - p);
    default: return p < 0.5 ? 4 * p * p * p : 1 - std::pow(2 - 2 * p, 3) / 2;
  }
}

// Writes the low 24 bits as six upper-case digits, highest first, so 0x101A30 gives "101A30" and
// leading zeros stay. Higher bits are ignored.
std::string ColorHex(std::int32_t colour, bool with_hash) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = with_hash ? "#" : "";
  for (int shift = 20; shift >= 0; shift -= 4) text += kDigits[(colour >> shift) & 0xF];
  return text;
}

// Before the first key the track has that key's start value, and in a gap it holds the end value
// of the key before. Keys must be in order of start time, as the loop stops at the first one that
// starts later. With 0→1 over 0–300 and 1→0 over 800–1200, t = 500 gives 1. `base` counts only for
// a track without keys.
double EyecatchTrack::ValueAt(double t) const {
  if (keys.empty()) return base;
  if (t < keys.front().start_ms) return keys.front().start_value;
  double value = keys.front().start_value;
  for (const EyecatchKey& k : keys) {
    if (k.start_ms > t) break;
    if (t >= k.end_ms) {
      value = k.end_value;
      continue;
    }
    const double p = k.end_ms == k.start_ms ? 1.0 : (t - k.start_ms) / (k.end_ms - k.start_ms);
    return k.start_value + (k.end_value - k.start_value) * Ease(k.curve, p);
  }
  return value;
}

// Returns the first wipe running at `t`, its end time excluded. With none running, visibility
// follows the last ended wipe in list order: shown after an in wipe, hidden after an out wipe.
// Before any has ended, the first wipe decides the other way round, so a part waiting for its in
// wipe is hidden.
WipeEvaluation EvaluateWipes(const std::vector<EyecatchWipe>& wipes, double t) {
  WipeEvaluation out;
  if (wipes.empty()) return out;
  const EyecatchWipe* last_ended = nullptr;
  for (const EyecatchWipe& w : wipes) {
    if (w.start_ms <= t && t < w.end_ms) {
      out.active = true;
      out.rule = w.rule;
      out.progress = w.end_ms == w.start_ms ? 1.0 : (t - w.start_ms) / (w.end_ms - w.start_ms);
      out.vague = w.vague;
      out.direction_in = w.direction_in;
      out.visibility = 1.0;
      return out;
    }
    if (w.end_ms <= t) last_ended = &w;
  }
  if (last_ended != nullptr) out.visibility = last_ended->direction_in ? 1.0 : 0.0;
  else out.visibility = wipes.front().direction_in ? 0.0 : 1.0;
  return out;
}

// Pushes to `parts` and `frames` together so that one index serves both; adding to either list
// alone would pair a part with the wrong interval.
void SceneTransDefinition::AddPart(const std::string& name, const std::string& picture, std::int32_t interval_ms) {
  EyecatchLayer part;
  part.name = name;
  part.picture = picture;
  eyecatch.parts.push_back(std::move(part));
  frames.push_back({interval_ms});
}

void SceneTransDefinition::Evaluate(double t, std::vector<LayerState>& states) const {
  states.assign(eyecatch.parts.size(), LayerState());
  const EyecatchLayer& g = eyecatch.group;
  const double a = std::clamp(g.alpha.ValueAt(t), 0.0, 1.0);
  const double gx = g.x.ValueAt(t), gy = g.y.ValueAt(t), gs = g.scale.ValueAt(t);
  const WipeEvaluation gw = EvaluateWipes(g.wipes, t);
  for (std::size_t i = 0; i < states.size(); ++i) {
    const EyecatchLayer& part = eyecatch.parts[i];
    LayerState& s = states[i];
    s.alpha = std::clamp(part.alpha.ValueAt(t), 0.0, 1.0) * a * gw.visibility;
    s.scale = part.scale.ValueAt(t) * gs;
    // The group's scale also stretches the part's offset before the group's offset is added: part
    // x 100, scale 1.25 and group x 20 give 145.
    s.x = part.x.ValueAt(t) * gs + gx;
    s.y = part.y.ValueAt(t) * gs + gy;
    // A running group wipe replaces the part's own, since a state has room for one. With no wipe
    // running, visibility goes into the alpha instead.
    const WipeEvaluation w = gw.active ? gw : EvaluateWipes(part.wipes, t);
    if (w.active) {
      s.wipe_active = true;
      s.wipe_rule = w.rule;
      s.wipe_progress = w.progress;
      s.wipe_vague = w.vague;
      s.wipe_direction_in = w.direction_in;
    } else {
      s.alpha *= w.visibility;
    }
  }
}

// `fx_names` runs parallel to the parts; an empty name skips its part, and surplus entries on
// either side are ignored.
void SceneTransDefinition::Apply(const std::vector<std::string>& fx_names, double t) const {
  std::vector<LayerState> states;
  Evaluate(t, states);
  for (std::size_t i = 0; i < states.size() && i < fx_names.size(); ++i) {
    if (fx_names[i].empty()) continue;
    const LayerState& s = states[i];
    FxManualSetParams(fx_names[i], static_cast<float>(s.alpha), static_cast<float>(s.x), static_cast<float>(s.y),
                      static_cast<float>(s.scale));
    if (s.wipe_active) {
      FxManualSetRule(fx_names[i], s.wipe_rule, static_cast<float>(s.wipe_progress), s.wipe_vague,
                      !s.wipe_direction_in);
    } else {
      // Clears the rule an earlier call may have set, so a finished wipe does not go on masking
      // the effect.
      FxManualSetRule(fx_names[i], "", 0.0f, 0, false);
    }
  }
  if (camera_zoom == 1.0 && camera_turn == 0.0) return;
  CameraTween& camera = GetCameraTween();
  KeptCamera& kept = Kept();
  // The camera is read once, on the first call that moves it. Later calls compute from the kept
  // values, so zoom and turn do not build up from frame to frame.
  if (!kept.taken) {
    kept.taken = true;
    GetCamera(&kept.x, &kept.y, &kept.zoom, &kept.angle);  // a running tween counts as arrived
  }
  const double length = eyecatch.length;
  const double o = eyecatch.out >= 0 ? eyecatch.out : length;
  double factor = 1.0, degrees = 0.0;
  // On the way in, zoom and turn grow with the square of the progress: camera_zoom 1.6 at half of
  // `cover` gives u = 0.25 and a factor of 1.15. During the hold neither branch applies and the
  // camera stands at its kept values.
  if (t < cover && cover > 0) {
    double u = std::clamp(t / cover, 0.0, 1.0);
    u *= u;
    factor = (camera_zoom - 1) * u + 1;
    degrees = u * camera_turn;
  } else if (o <= t && o < length) {
    // The way out starts fully zoomed and turned the opposite way, then settles: halfway r is 0.5
    // and m 0.75, so zoom 1.6 is back to 1.15 and a turn of 20 is at -5 degrees.
    const double r = 1 - (t - o) / (length - o);
    const double m = std::clamp(1 - r * r, 0.0, 1.0);
    factor = (1 - camera_zoom) * m + camera_zoom;
    degrees = -camera_turn * (1 - m);
  }
  camera.active = false;
  camera.x = kept.x;
  camera.y = kept.y;
  camera.zoom = static_cast<float>(kept.zoom * factor);
  // The turn is in degrees and the camera's rotation in radians, hence the conversion.
  camera.rotation = static_cast<float>(kept.angle + degrees * std::numbers::pi / 180.0);
}

// Returns false when no transition has moved the camera. Otherwise it writes the kept values back
// and empties the store, so the next transition reads the camera afresh.
bool RestoreCameraAfterCover() {
  KeptCamera& kept = Kept();
  if (!kept.taken) return false;
  CameraTween& camera = GetCameraTween();
  camera.active = false;
  camera.x = kept.x;
  camera.y = kept.y;
  camera.zoom = kept.zoom;
  camera.rotation = kept.angle;
  kept = KeptCamera();
  return true;
}

// Fills `definition` from the parameters. It is reset first, so after a false return it is a
// default one and `error` says why.
bool BuildBuiltinTransition(const SceneTransParams& params, bool half, SceneTransDefinition& definition,
                            std::string& error) {
  definition = SceneTransDefinition();
  const std::string& type = params.type;
  if (!IsBuiltinSceneTransType(type)) {
    error = "組み込みの型ではありません: " + type;
    return false;
  }
  if (type == "rule" && params.rule.empty()) {
    error = "型 rule には rule=ルール画像 が要ります";
    return false;
  }
  const std::int32_t base_colour = params.color_given ? params.color
                                   : type == "lines"                    ? 0x101A30
                                   : (type == "zoom" || type == "rotate") ? 0xFFFFFF
                                                                          : 0x000000;
  const std::string pattern = !params.pattern.empty() ? params.pattern
                              : type == "lines"       ? "lines"
                              : type == "speed"       ? "speed"
                                                      : "none";
  // An explicit time wins; without one, `lines` has its own times and other types use the value
  // already in `params`.
  const std::int32_t in = params.in_given ? params.in_ms : type == "lines" ? 300 : params.in_ms;
  const std::int32_t out = params.out_given ? params.out_ms : type == "lines" ? 400 : params.out_ms;
  const std::int32_t hold_time = half ? 0 : params.show_ms;

  EyecatchDefinition& ec = definition.eyecatch;
  ec.width = 1280;
  ec.height = 720;
  // With in 300, hold 500 and out 400 the length is 1200 and the way out starts at 800. The length
  // is at least 1, even when all three times are 0.
  ec.length = std::max(out + hold_time + in, 1);
  const std::int32_t out_point = in + hold_time;
  ec.out = out_point;
  ec.hold = out_point;
  definition.cover = in;

  // Parts are added as base, pattern, caption. The base must stay first, because the zoom and
  // rotate types scale parts.front() below.
  definition.AddPart("base", "@fill_" + ColorHex(base_colour, false), 0);
  if (pattern != "none") definition.AddPart("pattern", "@" + pattern + "_" + ColorHex(params.color2, false), params.frame);
  if (!params.text.empty()) {
    definition.AddPart("caption", "@caption", 0);
    EyecatchTrack& alpha = ec.parts.back().alpha;
    if (hold_time > 0) {
      // With a hold, the caption fades within it, for a quarter of the hold but 1 to 250 ms: a
      // hold of 400 fades for 100 at each end.
      const std::int32_t v = std::max(std::min(hold_time / 4, 250), 1);
      alpha.AddKey(0, in, 0, 0, 0);
      alpha.AddKey(in, in + v, 0, 1, 0);
      alpha.AddKey(out_point - v, out_point, 1, 0, 0);
    } else {
      // Without a hold, the caption fades in over the last 200 ms of the way in and out over the
      // first third of the way out: in 300 and out 400 give 100–300 and then 133 ms.
      const std::int32_t j = in - std::min(in, 200);
      if (j > 0) alpha.AddKey(0, j, 0, 0, 0);
      alpha.AddKey(j, in, 0, 1, 0);
      alpha.AddKey(out_point, std::min(out_point + std::max(out / 3, 1), ec.length), 1, 0, 0);
    }
  }
  const std::int32_t vague = params.vague >= 0    ? params.vague
                             : type == "shatter"  ? 8
                             : (type == "blinds" || type == "vblinds") ? 24
                                                                       : 48;
  const std::int32_t t1 = in, t2 = out_point, t3 = ec.length;
  // The members are filled in order of declaration, with the length before the out point. Both are
  // plain integers, so swapping them would still compile.
  const AddInOutWipes wipes{in, definition, vague, t3, t2};
  EyecatchLayer& g = ec.group;
  auto count_or = [&](std::int32_t fallback) { return std::to_string(params.count == 0 ? fallback : params.count); };
  if (type == "fade" || type == "zoom" || type == "rotate") {
    if (in > 0) g.alpha.AddKey(0, t1, 0, 1, 1);
    if (t2 < t3) g.alpha.AddKey(t2, t3, 1, 0, 1);
  } else if (type == "lines") {
    if (in > 0) {
      g.alpha.AddKey(0, t1, 0, 1, 3);
      g.scale.AddKey(0, t1, 1.25, 1.0, 3);
    }
    if (t2 < t3) {
      g.alpha.AddKey(t2, t3, 1, 0, 2);
      g.scale.AddKey(t2, t3, 1.0, 1.15, 2);
    }
  } else if (type == "speed") {
    const std::string rule = params.dir == "right" ? "@speed_right" : "@speed_left";
    wipes(rule, rule);
  } else if (type == "slide" || type == "vslide") {
    const bool horizontal = type == "slide";
    // The group comes in from +d and leaves towards -d, one full width or height each way. By
    // default it enters from the right or the bottom; `right` and `down` reverse that.
    const double d = horizontal ? (params.dir == "right" ? -1280 : 1280) : (params.dir == "down" ? -720 : 720);
    EyecatchTrack& track = horizontal ? g.x : g.y;
    if (in < 1) track.AddKey(0, 0, 0, 0, 0);
    else track.AddKey(0, t1, d, 0, 3);
    track.AddKey(t2, t3, 0, -d, 2);
  } else if (type == "shutter" || type == "hshutter" || type == "iris" || type == "diamond") {
    wipes("@" + type, "@" + type + "_r");
  } else if (type == "cross" || type == "clock") {
    wipes("@" + type, "@" + type);
  } else if (type == "blinds" || type == "vblinds" || type == "shatter") {
    const std::string rule = "@" + type + "_" + count_or(type == "blinds" ? 10 : type == "vblinds" ? 16 : 40);
    wipes(rule, rule);
  } else if (type == "wipe") {
    const std::string rule = "@wipe_" + (params.dir.empty() ? std::string("left") : params.dir);
    wipes(rule, rule);
  } else {  // rule
    // The rule cannot be empty here, as the check at the top has already refused that.
    wipes(params.rule, params.rule);
  }
  if (type == "zoom") {
    definition.camera_zoom = 1.6;
  } else if (type == "rotate") {
    definition.camera_zoom = 1.65;
    definition.camera_turn = params.dir == "left" ? -20 : 20;
  }
  if (type == "zoom" || type == "rotate") {
    EyecatchTrack& scale = ec.parts.front().scale;
    if ((scale.keys.empty() || scale.keys.back().end_ms <= 0) && scale.keys.size() < 64) {
      // A key of no length with equal values holds the base at 2.2 times its size for the whole
      // transition.
      scale.keys.push_back({0, 0, 2.2, 2.2, 0});
    }
  }
  return true;
}

}  // namespace torvex
