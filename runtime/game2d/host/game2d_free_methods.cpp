// The free mode's object methods of Game2D (sprites, texts, rectangles,
// their properties, tweens and blinking, the hit test and the swipe's
// origin), as rows of the 2D script methods' registry. Each answers 0 (or
// empty text) outside the free mode through the free-mode guard; a refusal
// inside it is a log line and a 0.
#include <string>
#include <vector>

#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_method_rows.h"
#include "runtime/game2d/host/host_method_args.h"

namespace torvex {
namespace {

using FreeValue = Game2DScriptBinding::Value;
using Game2DScriptBinding::ArgInt;
using Game2DScriptBinding::ArgString;

// Null (the guard's answer given) outside the free mode.
Game2DObjectStore* FreeStoreOrGuard(const std::string& fullName, FreeValue& out, bool wantText = false) {
  // The host must be active and in the free mode at once. On the other path the guard fills out,
  // with text when wantText is set, and the null tells the calling row to return true without
  // touching out again.
  Game2DHost& host = Game2DHost::Instance();
  if (host.IsActive() && host.Mode() == kGame2DFree) return &host.Objects();
  Game2DScriptBinding::FreeModeGuard(fullName, out, wantText);
  return nullptr;
}

bool Game2DAddSpriteMethod(const std::string& fullName, const std::vector<FreeValue>& args, FreeValue& out) {
  if (FreeStoreOrGuard(fullName, out) == nullptr) return true;
  std::string error;
  // Sprites go in through the host, unlike texts and rectangles, which their rows give to the
  // store directly. Missing arguments become empty names and zeros here, so refusing an unusable
  // name is left to AddSprite, which reports it through error.
  const bool added = Game2DHost::Instance().AddSprite(ArgString(args, 0, ""), ArgString(args, 1, ""),
                                                      ArgFloat(args, 2, 0), ArgFloat(args, 3, 0),
                                                      ArgInt(args, 4, 0), &error);
  if (!added) Game2DScriptBinding::Log(fullName, error);
  return out.SetBool(added);
}

bool Game2DAddTextMethod(const std::string& fullName, const std::vector<FreeValue>& args, FreeValue& out) {
  Game2DObjectStore* store = FreeStoreOrGuard(fullName, out);
  if (store == nullptr) return true;
  std::string error;
  // A missing size gives 24, and so does one below 1: a script passing 0 or -3 gets 24, while 1
  // stays 1. There is no upper limit here.
  const std::int32_t size = ArgInt(args, 4, 24);
  const bool added = store->AddText(ArgString(args, 0, ""), ArgString(args, 1, ""), ArgFloat(args, 2, 0),
                                    ArgFloat(args, 3, 0), size < 1 ? 24 : size,
                                    static_cast<std::uint32_t>(ArgColour(args, 5, 0xFFFFFF)), ArgInt(args, 6, 0),
                                    &error);
  if (!added) {
    Game2DScriptBinding::Log(fullName, error);
    return out.SetNumber(0);
  }
  // The layout looks the text up by its name, so it has to follow a successful add. A refused text
  // returns above and is not laid out.
  Game2DHost::Instance().LayoutFreeText(ArgString(args, 0, ""));
  return out.SetNumber(1);
}

bool Game2DAddRectMethod(const std::string& fullName, const std::vector<FreeValue>& args, FreeValue& out) {
  Game2DObjectStore* store = FreeStoreOrGuard(fullName, out);
  if (store == nullptr) return true;
  std::string error;
  // A call that stops after the fifth argument gets a white rectangle (0xFFFFFF), with 1 for the
  // seventh value and 0 for the eighth.
  const bool added = store->AddRect(ArgString(args, 0, ""), ArgFloat(args, 1, 0), ArgFloat(args, 2, 0),
                                    ArgFloat(args, 3, 0), ArgFloat(args, 4, 0),
                                    static_cast<std::uint32_t>(ArgColour(args, 5, 0xFFFFFF)), ArgFloat(args, 6, 1),
                                    ArgInt(args, 7, 0), &error);
  if (!added) Game2DScriptBinding::Log(fullName, error);
  return out.SetBool(added);
}

bool Game2DRemoveSpriteMethod(const std::string& fullName, const std::vector<FreeValue>& args, FreeValue& out) {
  Game2DObjectStore* store = FreeStoreOrGuard(fullName, out);
  if (store == nullptr) return true;
  // The store's own answer goes back without a log line, so a script can tell from the 0 that
  // nothing was removed.
  return out.SetBool(store->Destroy(ArgString(args, 0, "")));
}

bool Game2DClearSpritesMethod(const std::string& fullName, const std::vector<FreeValue>& /*args*/, FreeValue& out) {
  Game2DObjectStore* store = FreeStoreOrGuard(fullName, out);
  if (store == nullptr) return true;
  store->ClearAll();
  return out.SetNumber(1);
}

bool Game2DSetSpriteMethod(const std::string& fullName, const std::vector<FreeValue>& args, FreeValue& out) {
  if (FreeStoreOrGuard(fullName, out) == nullptr) return true;
  // The type of the script's third value decides how it is passed on: a string goes as text,
  // anything else as a number. A call with only two arguments passes the number 0, so it is not
  // refused at this point.
  const bool isText = args.size() > 2 && args[2].isString;
  std::string error;
  Game2DHost& host = Game2DHost::Instance();
  const bool set = host.Objects().SetValueByName(&host.FreeServices(), ArgString(args, 0, ""), ArgString(args, 1, ""),
                                                 isText, isText ? args[2].text : std::string(),
                                                 args.size() > 2 ? args[2].number : 0, error);
  if (!set) Game2DScriptBinding::Log(fullName, error);
  return out.SetBool(set);
}

bool Game2DSpriteMethod(const std::string& fullName, const std::vector<FreeValue>& args, FreeValue& out) {
  // The property is parsed before the guard is asked, because the guard must know whether to
  // answer with text or a number. Code 16 is the property read as text; code starts at -1 so that
  // an unknown name cannot be taken for it.
  const std::string property = ArgString(args, 1, "");
  std::int32_t code = -1;
  const bool known = ParseObjectProperty(property, code);
  Game2DObjectStore* store = FreeStoreOrGuard(fullName, out, known && code == 16);
  if (store == nullptr) return true;
  bool isText = false;
  std::string text;
  double number = 0;
  // The lookup's own result is not checked: text starts empty and number at 0, and whatever the
  // call leaves unwritten is the answer. The choice below follows the property's code and not
  // isText, so the type agrees with what the guard gives outside the free mode.
  store->GetValueByName(ArgString(args, 0, ""), property, isText, text, number);
  if (known && code == 16) return out.SetString(text);
  return out.SetNumber(number);
}

bool Game2DSpriteCountMethod(const std::string& fullName, const std::vector<FreeValue>& /*args*/, FreeValue& out) {
  Game2DObjectStore* store = FreeStoreOrGuard(fullName, out);
  if (store == nullptr) return true;
  return out.SetNumber(store->Count());
}

bool Game2DSpriteAtMethod(const std::string& fullName, const std::vector<FreeValue>& args, FreeValue& out) {
  Game2DObjectStore* store = FreeStoreOrGuard(fullName, out, true);
  if (store == nullptr) return true;
  float x = 0, y = 0;
  // The script gives a point on the screen while the store tests in world coordinates, so the
  // point is converted first; otherwise hits would go wrong as soon as the view is moved or
  // zoomed.
  Game2DHost::Instance().ScreenToWorld(ArgFloat(args, 0, 0), ArgFloat(args, 1, 0), &x, &y);
  return out.SetString(store->HitTest(x, y));
}

bool Game2DTweenMethod(const std::string& fullName, const std::vector<FreeValue>& args, FreeValue& out) {
  Game2DObjectStore* store = FreeStoreOrGuard(fullName, out);
  if (store == nullptr) return true;
  std::vector<SpriteCommand> requests;
  std::string error;
  // A bad part of the command text is logged but does not stop the good ones: with two usable
  // requests and an error, both still go to StartTweens. An answer of 0 follows here only when no
  // request is left.
  ParseSpriteCommands(ArgString(args, 1, ""), requests, error);
  if (!error.empty()) Game2DScriptBinding::Log(fullName, error);
  if (requests.empty()) return out.SetNumber(0);
  const std::string easing_name = ArgString(args, 3, "");
  std::int32_t easing = 0;
  if (!ParseEaseName(easing_name, easing)) {
    Game2DScriptBinding::Log(fullName, "知らない緩急です（linear で動かします）: " + easing_name);
    // An unknown easing name is a warning and not a refusal. The code is set back to 0, the linear
    // one, since the parser may have written to it.
    easing = 0;
  }
  const std::string name = ArgString(args, 0, "");
  // The count of started tweens serves only as a test for 0. Three started tweens answer 1, so
  // scripts must not read the result as a number of tweens.
  if (store->StartTweens(name, requests, ArgFloat(args, 2, 0), easing, ArgString(args, 4, "")) == 0) {
    Game2DScriptBinding::Log(fullName, "動かせません（物が無い・書き方が空・tween が多すぎる）: " + name);
    return out.SetNumber(0);
  }
  return out.SetNumber(1);
}

bool Game2DStopTweenMethod(const std::string& fullName, const std::vector<FreeValue>& args, FreeValue& out) {
  Game2DObjectStore* store = FreeStoreOrGuard(fullName, out);
  if (store == nullptr) return true;
  // The store's number goes back as it is, unlike in the tween row, which folds its count into 0
  // or 1.
  return out.SetNumber(store->StopTweens(ArgString(args, 0, "")));
}

bool Game2DIsTweeningMethod(const std::string& fullName, const std::vector<FreeValue>& args, FreeValue& out) {
  Game2DObjectStore* store = FreeStoreOrGuard(fullName, out);
  if (store == nullptr) return true;
  return out.SetBool(store->IsTweening(ArgString(args, 0, "")));
}

bool Game2DFlashMethod(const std::string& fullName, const std::vector<FreeValue>& args, FreeValue& out) {
  Game2DObjectStore* store = FreeStoreOrGuard(fullName, out);
  if (store == nullptr) return true;
  return out.SetBool(store->Flash(ArgString(args, 0, ""), ArgFloat(args, 1, 0), ArgFloat(args, 2, 0.1f)));
}

bool Game2DSwipeFromMethod(const std::string& fullName, const std::vector<FreeValue>& /*args*/, FreeValue& out) {
  Game2DObjectStore* store = FreeStoreOrGuard(fullName, out, true);
  if (store == nullptr) return true;
  return out.SetString(store->SwipeOrigin());
}

}  // namespace

// The span points into a static table, so it stays valid after the return. Each row pairs the name
// a script uses with a function of the one shared signature; a new method needs its function above
// and a row here.
std::span<const Game2DMethodRow> Game2DFreeObjectRows() {
  static constexpr Game2DMethodRow kRows[] = {
      {"addSprite", &Game2DAddSpriteMethod},       {"addText", &Game2DAddTextMethod},
      {"addRect", &Game2DAddRectMethod},           {"removeSprite", &Game2DRemoveSpriteMethod},
      {"clearSprites", &Game2DClearSpritesMethod}, {"setSprite", &Game2DSetSpriteMethod},
      {"sprite", &Game2DSpriteMethod},             {"spriteCount", &Game2DSpriteCountMethod},
      {"spriteAt", &Game2DSpriteAtMethod},         {"tween", &Game2DTweenMethod},
      {"stopTween", &Game2DStopTweenMethod},       {"isTweening", &Game2DIsTweeningMethod},
      {"flash", &Game2DFlashMethod},               {"swipeFrom", &Game2DSwipeFromMethod},
  };
  return kRows;
}

}  // namespace torvex
