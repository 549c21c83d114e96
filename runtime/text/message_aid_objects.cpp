// The script objects MessageFace, BgMovie, Vertical and PlayerName (one
// binder).
#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "runtime/text/bg_movie.h"
#include "runtime/text/message_face.h"
#include "runtime/text/player_name.h"
#include "runtime/text/vertical_writing.h"

namespace torvex {
namespace {

using Args = BuiltinArgs;


MessageFace& F() { return GetMessageFace(); }
BuiltinValue Flag(bool on) { return BuiltinValue::Number(on ? 1 : 0); }
std::string Text(const Args& a, std::size_t i) { return BuiltinArgText(a, i); }

void SetArea(const Args& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  MessageFace& f = F();
  f.areaX = BuiltinArgInt(a, 0, 0);
  f.areaY = BuiltinArgInt(a, 1, 0);
  f.areaWidth = std::max(0, BuiltinArgInt(a, 2, 0));
  f.areaHeight = std::max(0, BuiltinArgInt(a, 3, 0));
  if (f.onChange) f.onChange();
}

void SetTextShift(const Args& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  F().textShift = BuiltinArgInt(a, 0, -1);
  if (F().onChange) F().onChange();
}

void Show(const Args& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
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
    // args: x: int = 0, y: int = 0, w: int = 0, h: int = 0; answer: 1; does: where the speaker's face picture is shown
    //   in the message window
    {"setArea", &SetArea},
    // args: px: int = -1; answer: 1; does: how far the text moves aside for a face (negative: by the face's width)
    {"setTextShift", &SetTextShift},
    // args: name: text, prefix: text, key: text = none; answer: 1; does: the speaker's faces are the pictures whose
    //   names start with the prefix
    {"bind",
     [](const Args& a, BuiltinValue* r) {
       *r = BuiltinValue::Number(1);
       F().Bind(Text(a, 0), Text(a, 1), Text(a, 2));
     }},
    // args: name: text, key: text, x: int = 0, y: int = 0, w: int = 0, h: int = 0; answer: 1; does: the speaker's face
    //   is that rectangle cut out of their standing picture
    {"bindStand",
     [](const Args& a, BuiltinValue* r) {
       *r = BuiltinValue::Number(1);
       F().BindStand(Text(a, 0), Text(a, 1), BuiltinArgInt(a, 2, 0), BuiltinArgInt(a, 3, 0), BuiltinArgInt(a, 4, 0),
                     BuiltinArgInt(a, 5, 0));
     }},
    // args: on: int = 0; answer: 1; does: whether faces follow the standing pictures' expressions by default
    {"setLinkDefault",
     [](const Args& a, BuiltinValue* r) {
       *r = BuiltinValue::Number(1);
       F().SetLinkDefault(BuiltinArgInt(a, 0, 0) != 0);
     }},
    // args: on: int = 0; answer: 1; does: whether faces follow the standing pictures' expressions now
    {"setLink",
     [](const Args& a, BuiltinValue* r) {
       *r = BuiltinValue::Number(1);
       F().SetLink(BuiltinArgInt(a, 0, 0) != 0);
     }},
    // args: none; answer: 1 or 0; does: whether faces follow the standing pictures
    {"isLinked", [](const Args&, BuiltinValue* r) { *r = Flag(F().linked); }},
    // args: face: text, speaker: text = the current one; answer: 1; does: shows the face picture for the speaker
    {"show", &Show},
    // args: none; answer: 1; does: hides the face picture
    {"hide", [](const Args&, BuiltinValue* r) { *r = BuiltinValue::Number(1); F().ShowManual({}, F().speaker); }},
    // args: none; answer: the face picture's file, empty for none; does: the face shown
    {"getFile", [](const Args&, BuiltinValue* r) { *r = BuiltinValue::Text(F().faceFile); }},
    // args: none; answer: 1 or 0; does: whether a face is shown
    {"isVisible", [](const Args&, BuiltinValue* r) { *r = Flag(!F().faceFile.empty()); }},
};

constexpr BuiltinMethod kMovieRows[] = {
    // args: movie: text, layer: int = 0, loop: int = 1; answer: 1; does: plays the movie as the background on the layer
    //   (an empty name stops it); the movies that play are those of Movie.play
    {"play",
     [](const Args& a, BuiltinValue* r) {
       *r = BuiltinValue::Number(1);
       BgMovie::Play(Text(a, 0), BuiltinArgInt(a, 1, 0), BuiltinArgInt(a, 2, 1) != 0);
     }},
    // args: none; answer: 1; does: stops the background movie
    {"stop", [](const Args&, BuiltinValue* r) { *r = BuiltinValue::Number(1); BgMovie::Stop(); }},
    // args: none; answer: 1 or 0; does: whether a background movie plays
    {"isPlaying", [](const Args&, BuiltinValue* r) { *r = Flag(!GetBgMovie().movieName.empty()); }},
    // args: none; answer: the movie's name, empty for none; does: the background movie playing
    {"getName", [](const Args&, BuiltinValue* r) { *r = BuiltinValue::Text(GetBgMovie().movieName); }},
};

void SetPanel(const Args& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  PlayerName& p = GetPlayerName();
  p.panelImage = Text(a, 0);
  p.panelX = BuiltinArgInt(a, 1, 280);
  p.panelY = BuiltinArgInt(a, 2, 285);
  const int width = BuiltinArgInt(a, 3, 720);
  const int height = BuiltinArgInt(a, 4, 150);
  p.panelWidth = width < 1 ? 720 : width;
  p.panelHeight = height < 1 ? 150 : height;
}

constexpr BuiltinMethod kVerticalRows[] = {
    // args: on: int = 0; answer: 1; does: whether the pages are written top to bottom by default
    {"setDefault",
     [](const Args& a, BuiltinValue* r) {
       *r = BuiltinValue::Number(1);
       GetVerticalWriting().SetDefault(BuiltinArgInt(a, 0, 0) != 0);
     }},
    // args: on: int = 0; answer: 1; does: writes the pages top to bottom (not 0), or across, from now on
    {"set",
     [](const Args& a, BuiltinValue* r) {
       *r = BuiltinValue::Number(1);
       GetVerticalWriting().SetOn(BuiltinArgInt(a, 0, 0) != 0);
     }},
    // args: none; answer: 1 or 0; does: whether the pages are written top to bottom
    {"isOn", [](const Args&, BuiltinValue* r) { *r = Flag(GetVerticalWriting().on); }},
    // args: none; answer: 1 or 0; does: whether top to bottom is the default
    {"isDefault", [](const Args&, BuiltinValue* r) { *r = Flag(GetVerticalWriting().defaultOn); }},
};

constexpr BuiltinMethod kNameRows[] = {
    // args: key: text, name: text; answer: 1; does: the name a key gives before the player enters one
    {"setDefault",
     [](const Args& a, BuiltinValue* r) {
       *r = BuiltinValue::Number(1);
       PlayerName::SetDefault(Text(a, 0), Text(a, 1));
     }},
    // args: picture: text, x: int = 280, y: int = 285, w: int = 720, h: int = 150; answer: 1; does: the panel of the
    //   name entry
    {"setPanel", &SetPanel},
    // args: length: int = 12; answer: 1; does: the longest name the player may enter, 1 to 64 characters
    {"setMaxLength",
     [](const Args& a, BuiltinValue* r) {
       *r = BuiltinValue::Number(1);
       GetPlayerName().maxLength = a.empty() ? 12 : std::clamp(BuiltinArgInt(a, 0, 12), 1, 64);
     }},
    // args: key: text, name: text; answer: 1; does: sets the name of the key (an empty name removes it)
    {"set",
     [](const Args& a, BuiltinValue* r) {
       *r = BuiltinValue::Number(1);
       PlayerName::Set(Text(a, 0), Text(a, 1));
     }},
    // args: key: text; answer: the name; does: the key's name (its default when none was set)
    {"get", [](const Args& a, BuiltinValue* r) { *r = BuiltinValue::Text(PlayerName::Get(Text(a, 0))); }},
    // args: key: text; answer: 1 or 0; does: whether the key has a name set
    {"isSet", [](const Args& a, BuiltinValue* r) { *r = Flag(GetPlayerName().names.contains(Text(a, 0))); }},
    // args: text: text; answer: the text; does: the text with its "<name=key>" tags replaced by the names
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
  if (object == "Vertical") return RunBuiltinMethods(kVerticalRows, method, args, result);
  if (object == "PlayerName") return RunBuiltinMethods(kNameRows, method, args, result);
  return false;
}

}  // namespace torvex
