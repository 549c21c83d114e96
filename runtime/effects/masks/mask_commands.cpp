/*
 * Turns a mask command and its argument words into changes of the mask layers. RunMaskCommand
 * passes the FX-movie names on to FxMovieLayers and parses the other commands into a MaskCall,
 * which a handler then reads. Handlers that take geometry test it before they write to the mask
 * store or start a movie. The order in RunMaskCommand matters: clearing and unbinding come before
 * the check of the mask number, and adding, moving and binding come after the check that the mask
 * is active.
 */
#include "runtime/effects/masks/mask_commands.h"

#include <array>
#include <cmath>

#include "platform/text.h"
#include "runtime/effects/effect_commands.h"
#include "runtime/effects/layers/fx_movie_layers.h"
#include "runtime/effects/movie_layers.h"
#include "runtime/storage/path_forms.h"

namespace torvex {
namespace {

constexpr std::array<std::string_view, 14> kMaskCommandNames = {
    "mask_image", "mask_shape", "mask_polygon", "mask_add",  "mask_stand", "mask_movie",   "mask_move",
    "mask_bind",  "mask_unbind", "mask_clear",  "mask_video", "fxmovie",   "fxmovie_move", "fxmovie_stop"};

bool IsFxMovieCommand(std::string_view name) {
  return name == "fxmovie" || name == "fxmovie_move" || name == "fxmovie_stop";
}


// One parsed command, handed to a handler by const reference. `message` is borrowed from the
// caller and written without a null test, so it must point to a string for as long as the handler
// runs.
struct MaskCall {
  std::string name;
  CommandArgs args;
  int n = 0;
  std::string* message = nullptr;

  std::string Arg1() const { return args.Positional(1); }
  bool Reply(bool ok, std::string text) const {
    *message = std::move(text);
    return ok;
  }
  // Non-finite geometry never reaches the store.
  bool RefuseNumbers() const { return Reply(false, MaskNumbersRefusal(name)); }
  // Names are game paths: a name the saved mask state would refuse is refused here.
  bool RefuseName(const std::string& picture) const { return Reply(false, name + ": 使えない名前です: " + picture); }
  float Float(std::string_view key, double fallback) const { return static_cast<float>(args.GetFloat(key, fallback)); }
  MaskLevel Level() const { return ParseMaskLevel(args.GetLower("z", "")); }
  // Only the options present in the command replace a field of `base`, which is a copy. With a
  // base of x 10 and y 20 and only x given as 50, the result is x 50 and y 20.
  MaskGeometry Geometry(MaskGeometry base) const {
    static constexpr std::array<std::string_view, 6> kKeys = {"x", "y", "w", "h", "rot", "opacity"};
    // Pairs with kKeys by index, so both lists must keep the same order and length.
    float* fields[6] = {&base.x, &base.y, &base.w, &base.h, &base.rot, &base.opacity};
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
      if (args.Has(kKeys[i])) *fields[i] = Float(kKeys[i], 0);
    }
    return base;
  }
};

bool MaskImage(const MaskCall& c) {
  const std::string image = c.Arg1();
  if (image.empty()) return c.Reply(false, "mask_image <番号> <画像> が要ります");
  if (!IsRelativePathList(image)) return c.RefuseName(image);
  const MaskGeometry g = c.Geometry(MaskGeometry{});
  if (!IsFiniteMaskGeometry(g)) return c.RefuseNumbers();
  const int channel = c.args.GetLower("channel", "") == "alpha" ? 1 : 0;
  GetMaskLayers().SetImage(c.n, image, channel, c.args.GetBool("invert", false), g, c.Level());
  return c.Reply(true, "mask_image: " + image);
}

bool MaskShapeCommand(const MaskCall& c) {
  const std::string word = AsciiToLower(c.Arg1());
  MaskShape shape = MaskShape::Rect;
  if (!ParseMaskShape(word, &shape)) {
    return c.Reply(false, "mask_shape の形は rect / round / circle / ellipse です（多角形は mask_polygon）");
  }
  const MaskGeometry g = c.Geometry(MaskGeometry{});
  const float soft = c.Float("soft", 0), radius = c.Float("r", 0);
  if (!IsFiniteMaskGeometry(g) || !std::isfinite(soft) || !std::isfinite(radius)) return c.RefuseNumbers();
  GetMaskLayers().SetShape(c.n, shape, g, radius, soft, c.args.GetBool("invert", false), c.Level());
  return c.Reply(true, "mask_shape: " + word);
}

// Points from the `points` option come first, followed by those from the positional words.
// ParsePointList drops an odd last number on each call, so both coordinates of a point must stand
// in the same word: "100,100" adds a point, while "100" and "100" as two words add nothing.
bool MaskPolygon(const MaskCall& c) {
  std::vector<float> numbers;
  const int k = c.args.FindKey("points");
  if (k >= 0) ParsePointList(c.args.values[static_cast<std::size_t>(k)], &numbers);
  for (std::size_t i = 1; i < c.args.positional.size(); ++i) ParsePointList(c.args.positional[i], &numbers);
  if (numbers.size() < 6) {
    return c.Reply(false, "mask_polygon は頂点が 3 つ以上要ります（例 100,100 400,120 250,400）");
  }
  std::vector<std::pair<float, float>> points;
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
    if (!std::isfinite(numbers[i]) || !std::isfinite(numbers[i + 1])) return c.RefuseNumbers();
    points.emplace_back(numbers[i], numbers[i + 1]);
  }
  const float soft = c.Float("soft", 0);
  const float opacity = c.Float("opacity", 1);
  if (!std::isfinite(soft) || !std::isfinite(opacity)) return c.RefuseNumbers();
  MaskLayers& masks = GetMaskLayers();
  masks.SetPolygon(c.n, points, soft, c.args.GetBool("invert", false), c.Level());
  // SetPolygon takes no opacity, so it is applied afterwards as a move with time 0. The geometry
  // is read back from the slot so that the move changes nothing but the opacity.
  if (c.args.Has("opacity")) {
    if (const MaskSlot* slot = masks.GetSlot(c.n)) {
      MaskGeometry g = slot->geometry;
      g.opacity = opacity;
      masks.Move(c.n, g, 0, kMaskEaseLinear);
    }
  }
  return c.Reply(true, "mask_polygon");
}

bool MaskVideo(const MaskCall& c) {
  const std::string movie = c.Arg1();
  if (movie.empty()) return c.Reply(false, "mask_video <番号> <動画> が要ります");
  const MaskGeometry g = c.Geometry(MaskGeometry{});
  if (!IsFiniteMaskGeometry(g)) return c.RefuseNumbers();
  MaskLayers& masks = GetMaskLayers();
  masks.SetVideo(c.n, movie, c.args.GetBool("invert", false), c.args.GetBool("loop", false), g, c.Level());
  // Success is whatever the store reports after SetVideo: the command fails when the slot is not
  // active then, with the same text as on success.
  return c.Reply(masks.IsActive(c.n), "mask_video: " + movie);
}

bool MaskAdd(const MaskCall& c) {
  const std::string picture = c.Arg1();
  if (picture.empty()) return c.Reply(false, "mask_add <番号> <絵> が要ります");
  if (!IsRelativePathList(picture)) return c.RefuseName(picture);
  MaskItem item;
  item.name = picture;
  item.alpha = c.Float("alpha", 1);
  // One of the four options is enough to switch to rectangle mode, and those left out become 0: x
  // 50 alone gives a rectangle at 50,0 with w and h 0. Without them the item keeps its default
  // mode and numbers.
  if (c.args.Has("x") || c.args.Has("y") || c.args.Has("w") || c.args.Has("h")) {
    item.mode = kMaskItemRect;
    item.x = c.Float("x", 0);
    item.y = c.Float("y", 0);
    item.w = c.Float("w", 0);
    item.h = c.Float("h", 0);
  }
  if (!std::isfinite(item.alpha) || !std::isfinite(item.x) || !std::isfinite(item.y) || !std::isfinite(item.w) ||
      !std::isfinite(item.h)) {
    return c.RefuseNumbers();
  }
  GetMaskLayers().AddItem(c.n, item);
  return c.Reply(true, "mask_add: " + picture);
}

bool MaskStand(const MaskCall& c) {
  const std::string stand = c.Arg1();
  if (stand.empty()) return c.Reply(false, "mask_stand <番号> <立ち絵> が要ります");
  if (!IsRelativePathList(stand)) return c.RefuseName(stand);
  MaskItem item;
  item.name = stand;
  item.mode = kMaskItemStand;
  item.alpha = c.Float("alpha", 1);
  // An explicit `x` wins over `at`. A missing `at` counts as "center" and an unknown word takes
  // the fallback, so both end at 640.
  item.x = c.args.Has("x") ? c.Float("x", 0) : ParseStandPosition(c.args.GetLower("at", "center"), 640.0f);
  if (!std::isfinite(item.alpha) || !std::isfinite(item.x)) return c.RefuseNumbers();
  GetMaskLayers().AddItem(c.n, item);
  return c.Reply(true, "mask_stand: " + stand);
}

// Leaves the mask store alone: the movie goes to MovieLayers with the mask number as its target,
// so the mask need not be active yet. Looping is the default here, unlike in MaskVideo.
bool MaskMovie(const MaskCall& c) {
  const std::string movie = c.Arg1();
  if (movie.empty()) return c.Reply(false, "mask_movie <番号> <ムービー> が要ります");
  if (!IsRelativePathList(movie)) return c.RefuseName(movie);
  const float x = c.Float("x", 0), y = c.Float("y", 0), w = c.Float("w", 0), h = c.Float("h", 0);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return c.RefuseNumbers();
  const bool ok =
      MovieLayers::Play(movie, kMovieMask, c.n, c.args.GetBool("loop", true), c.args.GetInt("volume", 100), x, y, w, h);
  return c.Reply(ok, "mask_movie: " + movie);
}

// RunMaskCommand has to test IsActive first, because `slot` is dereferenced here without a null
// test.
bool MaskMove(const MaskCall& c) {
  MaskLayers& masks = GetMaskLayers();
  const MaskSlot* slot = masks.GetSlot(c.n);
  // During a move the new target builds on the old target. With a move to x 300 under way, a
  // command that names only y 50 keeps 300 as its x and aims at y 50.
  const MaskGeometry target = c.Geometry(slot->moving ? slot->moveTo : slot->geometry);
  const float time = c.Float("time", 0);
  if (!IsFiniteMaskGeometry(target) || std::isnan(time)) return c.RefuseNumbers();
  masks.Move(c.n, target, time, c.args.GetInt("ease", kMaskEaseLinear));
  return c.Reply(true, "mask_move");
}

// Several targets may stand in one command and each is handled in turn. For unbinding the mask
// number is not used, which is why RunMaskCommand calls this before checking it.
bool MaskBind(const MaskCall& c, bool bind) {
  MaskLayers& masks = GetMaskLayers();
  static constexpr std::array<std::pair<std::string_view, MaskBindKind>, 3> kTargets = {
      {{"bg", MaskBindKind::Bg}, {"chara", MaskBindKind::Chara}, {"sprite", MaskBindKind::Sprite}}};
  for (const auto& [key, kind] : kTargets) {
    if (!c.args.Has(key)) continue;
    const int index = c.args.GetInt(key, 0);
    if (bind) {
      masks.Bind(c.n, kind, index);
    } else {
      masks.Unbind(kind, index);
    }
  }
  if (c.args.Has("cg")) {
    if (bind) {
      masks.Bind(c.n, MaskBindKind::Cg, 0);
    } else {
      // `bindCg` is written directly here, so the change has to be announced by hand.
      masks.bindCg[0] = 0;
      masks.NotifyChanged();
    }
  }
  return c.Reply(true, bind ? "mask_bind" : "mask_unbind");
}

bool MaskClear(const MaskCall& c) {
  MaskLayers& masks = GetMaskLayers();
  // Tested before `items`, so `items` without a mask number still leads to ClearAll.
  if (c.args.positional.empty()) {
    masks.ClearAll();
    return c.Reply(true, "mask_clear: all");
  }
  if (c.args.GetBool("items", false)) {
    masks.ClearItems(c.n);
  } else {
    masks.Clear(c.n);
  }
  return c.Reply(true, "mask_clear: " + c.args.positional[0]);
}

}  // namespace

std::string MaskNumbersRefusal(std::string_view command) {
  return std::string(command) + ": 数として使えない値があります";
}

bool IsMaskCommand(std::string_view name) {
  for (std::string_view n : kMaskCommandNames) {
    if (n == name) return true;
  }
  return false;
}

bool RunMaskCommand(std::string_view name, const std::vector<std::string>& words, std::string* message) {
  if (IsFxMovieCommand(name)) return FxMovieLayers::Instance().HandleCommand(name, words, message);
  MaskCall c;
  c.name = std::string(name);
  c.args = ParseCommandOptions(words);
  c.message = message;
  c.n = c.args.positional.empty() ? 0 : ParseLeadingInt32(c.args.positional[0]);
  if (name == "mask_clear") return MaskClear(c);
  if (name == "mask_unbind") return MaskBind(c, false);
  if (c.n < 1 || c.n > kMaskCount) return c.Reply(false, c.name + std::string(": マスクの番号は 1〜8 です"));
  if (name == "mask_image") return MaskImage(c);
  if (name == "mask_shape") return MaskShapeCommand(c);
  if (name == "mask_polygon") return MaskPolygon(c);
  if (name == "mask_video") return MaskVideo(c);
  if (name == "mask_movie") return MaskMovie(c);
  // The commands above can fill an empty slot; those below work on an existing mask. A number in
  // range can only have come from positional 0, so reading that word for the message is valid.
  if (!GetMaskLayers().IsActive(c.n)) {
    return c.Reply(false, c.name + ": マスク " + c.args.positional[0] + " はまだありません（先に mask_image か mask_shape）");
  }
  if (name == "mask_add") return MaskAdd(c);
  if (name == "mask_stand") return MaskStand(c);
  if (name == "mask_move") return MaskMove(c);
  if (name == "mask_bind") return MaskBind(c, true);
  return c.Reply(false, c.name);
}

bool ParseMaskShape(std::string_view word, MaskShape* shape) {
  const std::string_view w = word;
  if (w == "rect") {
    *shape = MaskShape::Rect;
  } else if (w == "round" || w == "roundrect") {
    *shape = MaskShape::Round;
  } else if (w == "circle") {
    *shape = MaskShape::Circle;
  } else if (w == "ellipse") {
    *shape = MaskShape::Ellipse;
  } else {
    return false;
  }
  return true;
}

MaskLevel ParseMaskLevel(std::string_view word) {
  const std::string_view w = word;
  if (w == "stand" || w == "chara") return MaskLevel::Character;
  if (w == "cg") return MaskLevel::Cg;
  return MaskLevel::Background;
}

// The positions are multiples of a third of 640: left 1, ml 2, center 3, mr 4 and right 5, as in
// 640 / 3 * 5 = 1066.67.
float ParseStandPosition(std::string_view word, float fallback) {
  const std::string_view w = word;
  if (w == "center") return 640.0f;
  if (w == "left") return 213.33333f;
  if (w == "ml" || w == "middleleft") return 426.66666f;
  if (w == "mr" || w == "middleright") return 853.3333f;
  if (w == "right") return 1066.6666f;
  return fallback;
}

bool ParseMaskBindKind(std::string_view word, MaskBindKind* kind) {
  const std::string_view w = word;
  if (w == "bg") {
    *kind = MaskBindKind::Bg;
  } else if (w == "chara" || w == "stand") {
    *kind = MaskBindKind::Chara;
  } else if (w == "sprite") {
    *kind = MaskBindKind::Sprite;
  } else if (w == "cg") {
    *kind = MaskBindKind::Cg;
  } else {
    return false;
  }
  return true;
}

// Appends without clearing, which lets MaskPolygon collect several texts. From "10,20 30 x 40" it
// reads 10, 20 and 30, stops at x and drops 30, leaving 10 and 20. Whether the numbers are finite
// is for the caller to test.
void ParsePointList(std::string_view text, std::vector<float>* numbers) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char ch = text[i];
    if (ch == ' ' || ch == '\t' || ch == ',') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != ',') ++end;
    double v = 0;
    if (!ReadNumberText(text.substr(i, end - i), &v)) break;
    numbers->push_back(static_cast<float>(v));
    i = end;
  }
  if (numbers->size() % 2 != 0) numbers->pop_back();
}

}  // namespace torvex
