#include "runtime/effects/masks/layer_script_objects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/debug_output.h"
#include "runtime/effects/effect_commands.h"
#include "runtime/effects/layers/fx_movie_layers.h"
#include "runtime/effects/masks/mask_commands.h"
#include "runtime/effects/movie_layers.h"
#include "runtime/storage/path_forms.h"

namespace torvex {
namespace {

LayerScriptPredicate g_extension_predicate = nullptr;
LayerScriptCall g_extension_call = nullptr;

// A number as it is; a text read as a number text (0 when it is none).
float ArgFloat(const BuiltinArgs& args, std::size_t i, float def) {
  if (i >= args.size()) return def;
  if (!args[i].isText) return static_cast<float>(args[i].number);
  double v = 0;
  return ReadNumberText(args[i].text, &v) ? static_cast<float>(v) : 0.0f;
}

bool ArgBool(const BuiltinArgs& args, std::size_t i) { return BuiltinArgInt(args, i, 0) != 0; }

void AnswerOneZero(BuiltinValue* result, bool value) { *result = BuiltinValue::Number(value ? 1 : 0); }

// A number that is not finite would be refused by the mask store without a
// word: the method answers 0 and logs the refusal its scenario command gives.
void RefuseMaskNumbers(const char* command, BuiltinValue* result) {
  DebugOut(MaskNumbersRefusal(command) + "\n");
  AnswerOneZero(result, false);
}

MaskLevel ArgLevel(const BuiltinArgs& args, std::size_t i) { return ParseMaskLevel(BuiltinArgText(args, i)); }

// Geometry x, y, w, h from arguments first..first+3 over the full screen.
MaskGeometry ArgRect(const BuiltinArgs& args, std::size_t first) {
  MaskGeometry g;
  g.x = ArgFloat(args, first, 0);
  g.y = ArgFloat(args, first + 1, 0);
  g.w = ArgFloat(args, first + 2, 1280);
  g.h = ArgFloat(args, first + 3, 720);
  return g;
}

// ---- Mask ----

void ScriptMaskImage(const BuiltinArgs& a, BuiltinValue* r) {
  AnswerOneZero(r, true);
  const std::string image = BuiltinArgText(a, 1);
  // A name the saved mask state would refuse is refused here.
  if (!image.empty() && !IsRelativePathList(image)) return AnswerOneZero(r, false);
  const MaskGeometry g = a.size() >= 6 ? ArgRect(a, 2) : MaskGeometry{};
  if (!IsFiniteMaskGeometry(g)) return RefuseMaskNumbers("mask_image", r);
  const int channel = a.size() > 6 && a[6].isText && a[6].text == "alpha" ? 1 : 0;
  GetMaskLayers().SetImage(BuiltinArgInt(a, 0, 0), image, channel, ArgBool(a, 7), g, ArgLevel(a, 8));
}

void ScriptMaskShapeMethod(const BuiltinArgs& a, BuiltinValue* r) {
  AnswerOneZero(r, true);
  MaskShape shape = MaskShape::Rect;
  if (a.size() < 2 || !ParseMaskShape(BuiltinArgText(a, 1), &shape)) return AnswerOneZero(r, false);
  const MaskGeometry g = ArgRect(a, 2);
  const float radius = ArgFloat(a, 6, 0), soft = ArgFloat(a, 7, 0);
  if (!IsFiniteMaskGeometry(g) || !std::isfinite(radius) || !std::isfinite(soft)) {
    return RefuseMaskNumbers("mask_shape", r);
  }
  GetMaskLayers().SetShape(BuiltinArgInt(a, 0, 0), shape, g, radius, soft, ArgBool(a, 8), ArgLevel(a, 9));
}

void ScriptMaskPolygon(const BuiltinArgs& a, BuiltinValue* r) {
  AnswerOneZero(r, true);
  std::vector<float> numbers;
  ParsePointList(BuiltinArgText(a, 1), &numbers);
  if (numbers.size() < 6) return AnswerOneZero(r, false);
  std::vector<std::pair<float, float>> points;
  const float soft = ArgFloat(a, 2, 0);
  if (!std::all_of(numbers.begin(), numbers.end(), [](float v) { return std::isfinite(v); }) ||
      !std::isfinite(soft)) {
    return RefuseMaskNumbers("mask_polygon", r);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) points.emplace_back(numbers[i], numbers[i + 1]);
  GetMaskLayers().SetPolygon(BuiltinArgInt(a, 0, 0), points, soft, ArgBool(a, 3), ArgLevel(a, 4));
}

void ScriptMaskAdd(const BuiltinArgs& a, BuiltinValue* r) {
  AnswerOneZero(r, true);
  MaskItem item;
  item.name = BuiltinArgText(a, 1);
  if (!item.name.empty() && !IsRelativePathList(item.name)) return AnswerOneZero(r, false);
  if (a.size() >= 4) {
    item.mode = kMaskItemRect;
    item.x = ArgFloat(a, 2, 0);
    item.y = ArgFloat(a, 3, 0);
    item.w = ArgFloat(a, 4, 0);
    item.h = ArgFloat(a, 5, 0);
  }
  GetMaskLayers().AddItem(BuiltinArgInt(a, 0, 0), item);
}

void ScriptMaskAddStand(const BuiltinArgs& a, BuiltinValue* r) {
  AnswerOneZero(r, true);
  MaskItem item;
  item.name = BuiltinArgText(a, 1);
  if (!item.name.empty() && !IsRelativePathList(item.name)) return AnswerOneZero(r, false);
  item.mode = kMaskItemStand;
  item.x = a.size() >= 3 && a[2].isText ? ParseStandPosition(a[2].text, 640.0f) : ArgFloat(a, 2, 640);
  GetMaskLayers().AddItem(BuiltinArgInt(a, 0, 0), item);
}

void ScriptMaskClearItems(const BuiltinArgs& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  GetMaskLayers().ClearItems(BuiltinArgInt(a, 0, 0));
}

void ScriptMaskMove(const BuiltinArgs& a, BuiltinValue* r) {
  AnswerOneZero(r, true);
  const int n = BuiltinArgInt(a, 0, 0);
  MaskLayers& masks = GetMaskLayers();
  const MaskSlot* slot = masks.GetSlot(n);
  if (slot == nullptr) return AnswerOneZero(r, false);
  const MaskGeometry base = slot->moving ? slot->moveTo : slot->geometry;
  MaskGeometry g;
  g.x = ArgFloat(a, 1, base.x);
  g.y = ArgFloat(a, 2, base.y);
  g.w = ArgFloat(a, 3, base.w);
  g.h = ArgFloat(a, 4, base.h);
  g.rot = ArgFloat(a, 5, base.rot);
  g.opacity = ArgFloat(a, 6, base.opacity);
  masks.Move(n, g, ArgFloat(a, 7, 0), BuiltinArgInt(a, 8, 0));
}

void ScriptMaskBind(const BuiltinArgs& a, BuiltinValue* r) {
  AnswerOneZero(r, true);
  MaskBindKind kind = MaskBindKind::Bg;
  if (!ParseMaskBindKind(BuiltinArgText(a, 1), &kind)) return AnswerOneZero(r, false);
  GetMaskLayers().Bind(BuiltinArgInt(a, 0, 0), kind, BuiltinArgInt(a, 2, 0));
}

void ScriptMaskUnbind(const BuiltinArgs& a, BuiltinValue* r) {
  AnswerOneZero(r, true);
  MaskBindKind kind = MaskBindKind::Bg;
  if (!ParseMaskBindKind(BuiltinArgText(a, 0), &kind)) return AnswerOneZero(r, false);
  GetMaskLayers().Unbind(kind, BuiltinArgInt(a, 1, 0));
}

void ScriptMaskVideo(const BuiltinArgs& a, BuiltinValue* r) {
  const int n = BuiltinArgInt(a, 0, 0);
  const MaskGeometry g = a.size() >= 9 ? ArgRect(a, 5) : MaskGeometry{};
  MaskLayers& masks = GetMaskLayers();
  masks.SetVideo(n, BuiltinArgText(a, 1), ArgBool(a, 2), ArgBool(a, 4), g, ArgLevel(a, 3));
  AnswerOneZero(r, masks.IsActive(n));
}

void ScriptMaskClear(const BuiltinArgs& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  GetMaskLayers().Clear(BuiltinArgInt(a, 0, 0));
}
void ScriptMaskClearAll(const BuiltinArgs&, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  GetMaskLayers().ClearAll();
}
void ScriptMaskExists(const BuiltinArgs& a, BuiltinValue* r) {
  AnswerOneZero(r, GetMaskLayers().IsActive(BuiltinArgInt(a, 0, 0)));
}

void ScriptMaskIsMoving(const BuiltinArgs& a, BuiltinValue* r) {
  const MaskSlot* slot = GetMaskLayers().GetSlot(BuiltinArgInt(a, 0, 0));
  AnswerOneZero(r, slot != nullptr && slot->moving != 0);
}

constexpr BuiltinMethod kMaskMethods[] = {
    // args: mask: int (1-8), picture: text, x: real = 0, y: real = 0, w: real = 1280, h: real = 720, channel: "alpha"
    //   or other = brightness, invert: int = 0, level: "bg", "stand", "chara" or "cg" = bg; answer: 1, or 0 when
    //   refused; does: as mask_image
    {"image", &ScriptMaskImage},
    // args: mask: int (1-8), shape: rect|round|circle|ellipse, x, y, w, h: real = 0, 0, 1280, 720, r: real = 0, soft:
    //   real = 0, invert: int = 0, level: text = bg; answer: 1, or 0 when refused; does: as mask_shape
    {"shape", &ScriptMaskShapeMethod},
    // args: mask: int (1-8), points: text ("x,y x,y ...", 3 or more), soft: real = 0, invert: int = 0, level: text =
    //   bg; answer: 1, or 0 when refused; does: as mask_polygon
    {"polygon", &ScriptMaskPolygon},
    // args: mask: int (1-8), picture: text, x, y, w, h: real = none (fit); answer: 1, or 0 when refused; does: as
    //   mask_add
    {"add", &ScriptMaskAdd},
    // args: mask: int (1-8), stand: text, x: real or place word = 640; answer: 1, or 0 when refused; does: as
    //   mask_stand
    {"addStand", &ScriptMaskAddStand},
    // args: mask: int; answer: 1; does: removes the pictures added to the mask
    {"clearItems", &ScriptMaskClearItems},
    // args: mask: int, x, y, w, h, rot, opacity: real = the mask's, time: real = 0, ease: int = 0; answer: 1, or 0 for
    //   no mask; does: as mask_move
    {"move", &ScriptMaskMove},
    // args: mask: int, kind: "bg", "chara", "stand", "sprite" or "cg", index: int = 0; answer: 1, or 0 for an unknown
    //   kind; does: as mask_bind, for one layer
    {"bind", &ScriptMaskBind},
    // args: kind: text, index: int = 0; answer: 1, or 0 for an unknown kind; does: as mask_unbind, for one layer
    {"unbind", &ScriptMaskUnbind},
    // args: mask: int (1-8), movie: text, invert: int = 0, level: text = bg, loop: int = 0, x, y, w, h: real = 0, 0,
    //   1280, 720; answer: 1 when the mask exists afterwards, else 0; does: as mask_video
    {"video", &ScriptMaskVideo},
    // args: mask: int; answer: 1; does: removes the mask
    {"clear", &ScriptMaskClear},
    // args: none; answer: 1; does: removes every mask
    {"clearAll", &ScriptMaskClearAll},
    // args: mask: int; answer: 1 or 0; does: whether the mask exists
    {"exists", &ScriptMaskExists},
    // args: mask: int; answer: 1 or 0; does: whether the mask is moving
    {"isMoving", &ScriptMaskIsMoving},
};

// ---- MovieLayer ----

// The layer target of argument i: false for a bad target and for "front".
bool ArgTarget(const BuiltinArgs& a, std::size_t i, int* kind, int* mask) {
  bool front = false;
  return ParseMovieTarget(BuiltinArgText(a, i), kind, mask, &front) && !front;
}

MovieLayer* TargetLayer(const BuiltinArgs& a, std::size_t i) {
  int kind = 0, mask = 0;
  if (!ArgTarget(a, i, &kind, &mask)) return nullptr;
  const int found = MovieLayers::Find(kind, mask);
  return found < 0 ? nullptr : &GetMovieLayers().layers[static_cast<std::size_t>(found)];
}

void MoviePlay(const BuiltinArgs& a, BuiltinValue* r) {
  const std::string name = BuiltinArgText(a, 0);
  int kind = 0, mask = 0;
  if (name.empty() || !IsRelativePathList(name) || !ArgTarget(a, 1, &kind, &mask)) return AnswerOneZero(r, false);
  const int volume = std::clamp(BuiltinArgInt(a, 3, 100), 0, 100);
  AnswerOneZero(r, MovieLayers::Play(name, kind, mask, BuiltinArgInt(a, 2, 1) != 0, volume, ArgFloat(a, 4, 0),
                                 ArgFloat(a, 5, 0), ArgFloat(a, 6, 0), ArgFloat(a, 7, 0)));
}

void MovieStop(const BuiltinArgs& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  if (a.empty()) return MovieLayers::StopAll();
  int kind = 0, mask = 0;
  if (ArgTarget(a, 0, &kind, &mask)) MovieLayers::Stop(kind, mask);
}

void MovieSetVolume(const BuiltinArgs& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  MovieLayer* layer = TargetLayer(a, 0);
  if (layer == nullptr) return;
  layer->volume = std::clamp(BuiltinArgInt(a, 1, 100), 0, 100);
  MovieLayers::NotifyChanged();
}

void MovieIsPlaying(const BuiltinArgs& a, BuiltinValue* r) { AnswerOneZero(r, TargetLayer(a, 0) != nullptr); }

void MovieGetName(const BuiltinArgs& a, BuiltinValue* r) {
  const MovieLayer* layer = TargetLayer(a, 0);
  *r = BuiltinValue::Text(layer != nullptr ? layer->name : std::string());
}

constexpr BuiltinMethod kMovieLayerMethods[] = {
    // args: movie: text, target: text ("bg", "behind" or "mask:1" to "mask:8"), loop: int = 1, volume: int = 100, x:
    //   real = 0, y: real = 0, w: real = 0, h: real = 0; answer: 1, or 0 when refused; does: plays the movie as a layer
    //   of the target ("front" is refused)
    {"play", &MoviePlay},
    // args: target: text = every layer; answer: 1; does: stops the target's movie, or every movie layer
    {"stop", &MovieStop},
    // args: target: text, volume: int = 100; answer: 1; does: the movie layer's volume, 0 to 100
    {"setVolume", &MovieSetVolume},
    // args: target: text; answer: 1 or 0; does: whether a movie layer plays on the target
    {"isPlaying", &MovieIsPlaying},
    // args: target: text; answer: the movie's name, empty for none; does: the movie playing on the target
    {"getName", &MovieGetName},
};

}  // namespace

bool IsLayerScriptObject(std::string_view object) {
  if (object == "Mask" || object == "MovieLayer" || object == "FxMovie") return true;
  return g_extension_predicate != nullptr && g_extension_predicate(object);
}

bool CallLayerScriptObject(std::string_view object, std::string_view method, const BuiltinArgs& args,
                           BuiltinValue* result) {
  if (object == "FxMovie") return FxMovieLayers::Instance().HandleScriptCall(method, args, result);
  if (g_extension_predicate != nullptr && g_extension_call != nullptr && g_extension_predicate(object)) {
    return g_extension_call(object, method, args, result);
  }
  if (object == "Mask") return RunBuiltinMethods(kMaskMethods, method, args, result);
  if (object == "MovieLayer") return RunBuiltinMethods(kMovieLayerMethods, method, args, result);
  return false;
}

void SetLayerScriptExtension(LayerScriptPredicate predicate, LayerScriptCall call) {
  g_extension_predicate = predicate;
  g_extension_call = call;
}

}  // namespace torvex
