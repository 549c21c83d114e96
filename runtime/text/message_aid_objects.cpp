// The script objects MessageFace, BgMovie and PlayerName (one binder; the
// object Vertical joins it with vertical writing).
#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "runtime/text/bg_movie.h"
#include "runtime/text/message_face.h"
#include "runtime/text/player_name.h"

namespace torvex {
namespace {

using Args = BuiltinArgs;


MessageFace& F() { return GetMessageFace(); }
BuiltinValue Flag(bool on) { return BuiltinValue::Number(on ? 1 : 0); }
std::string Text(const Args& a, std::size_t i) { return BuiltinArgText(a, i); }

void SetArea(const Args& a, BuiltinValue*) {
  MessageFace& f = F();
  f.areaX = BuiltinArgInt(a, 0, 0);
  f.areaY = BuiltinArgInt(a, 1, 0);
  f.areaWidth = std::max(0, BuiltinArgInt(a, 2, 0));
  f.areaHeight = std::max(0, BuiltinArgInt(a, 3, 0));
  if (f.onChange) f.onChange();
}

void SetTextShift(const Args& a, BuiltinValue*) {
  F().textShift = BuiltinArgInt(a, 0, -1);
  if (F().onChange) F().onChange();
}

void Show(const Args& a, BuiltinValue*) {
  MessageFace& f = F();
  const std::string face = Text(a, 0);
  if (a.size() >= 2) {
    const std::string speaker = Text(a, 1);
    f.ShowManual(f.ResolveFaceFile(face, speaker), speaker);
    return;
  }
  f.ShowForSpeaker(face, f.speaker);
}

constexpr BuiltinMethod kFaceRows[] = {
    {"setArea", &SetArea},
    {"setTextShift", &SetTextShift},
    {"bind", [](const Args& a, BuiltinValue*) { F().Bind(Text(a, 0), Text(a, 1), Text(a, 2)); }},
    {"bindStand",
     [](const Args& a, BuiltinValue*) {
       F().BindStand(Text(a, 0), Text(a, 1), BuiltinArgInt(a, 2, 0), BuiltinArgInt(a, 3, 0), BuiltinArgInt(a, 4, 0),
                     BuiltinArgInt(a, 5, 0));
     }},
    {"setLinkDefault", [](const Args& a, BuiltinValue*) { F().SetLinkDefault(BuiltinArgInt(a, 0, 0) != 0); }},
    {"setLink", [](const Args& a, BuiltinValue*) { F().SetLink(BuiltinArgInt(a, 0, 0) != 0); }},
    {"isLinked", [](const Args&, BuiltinValue* r) { *r = Flag(F().linked); }},
    {"show", &Show},
    {"hide", [](const Args&, BuiltinValue*) { F().ShowManual({}, F().speaker); }},
    {"getFile", [](const Args&, BuiltinValue* r) { *r = BuiltinValue::Text(F().faceFile); }},
    {"isVisible", [](const Args&, BuiltinValue* r) { *r = Flag(!F().faceFile.empty()); }},
};

constexpr BuiltinMethod kMovieRows[] = {
    {"play",
     [](const Args& a, BuiltinValue*) {
       BgMovie::Play(Text(a, 0), BuiltinArgInt(a, 1, 0), BuiltinArgInt(a, 2, 1) != 0);
     }},
    {"stop", [](const Args&, BuiltinValue*) { BgMovie::Stop(); }},
    {"isPlaying", [](const Args&, BuiltinValue* r) { *r = Flag(!GetBgMovie().movieName.empty()); }},
    {"getName", [](const Args&, BuiltinValue* r) { *r = BuiltinValue::Text(GetBgMovie().movieName); }},
};

void SetPanel(const Args& a, BuiltinValue*) {
  PlayerName& p = GetPlayerName();
  p.panelImage = Text(a, 0);
  p.panelX = BuiltinArgInt(a, 1, 280);
  p.panelY = BuiltinArgInt(a, 2, 285);
  const int width = BuiltinArgInt(a, 3, 720);
  const int height = BuiltinArgInt(a, 4, 150);
  p.panelWidth = width < 1 ? 720 : width;
  p.panelHeight = height < 1 ? 150 : height;
}

constexpr BuiltinMethod kNameRows[] = {
    {"setDefault", [](const Args& a, BuiltinValue*) { PlayerName::SetDefault(Text(a, 0), Text(a, 1)); }},
    {"setPanel", &SetPanel},
    {"setMaxLength",
     [](const Args& a, BuiltinValue*) {
       GetPlayerName().maxLength = a.empty() ? 12 : std::clamp(BuiltinArgInt(a, 0, 12), 1, 64);
     }},
    {"set", [](const Args& a, BuiltinValue*) { PlayerName::Set(Text(a, 0), Text(a, 1)); }},
    {"get", [](const Args& a, BuiltinValue* r) { *r = BuiltinValue::Text(PlayerName::Get(Text(a, 0))); }},
    {"isSet", [](const Args& a, BuiltinValue* r) { *r = Flag(GetPlayerName().names.contains(Text(a, 0))); }},
    {"expand", [](const Args& a, BuiltinValue* r) { *r = BuiltinValue::Text(ExpandPlayerNames(Text(a, 0))); }},
};

}  // namespace

bool IsMessageAidObjectName(std::string_view object) {
  return object == "MessageFace" || object == "BgMovie" || object == "Vertical" || object == "PlayerName";
}

bool CallMessageAidMethod(std::string_view object, std::string_view method, const BuiltinArgs& args,
                          BuiltinValue* result) {
  if (object == "MessageFace") return RunBuiltinMethods(kFaceRows, method, args, result);
  if (object == "BgMovie") return RunBuiltinMethods(kMovieRows, method, args, result);
  if (object == "PlayerName") return RunBuiltinMethods(kNameRows, method, args, result);
  return false;
}

}  // namespace torvex
