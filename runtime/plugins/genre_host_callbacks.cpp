/*
 * Adapts calls from a genre plug-in to the 2D host. Plain function entries turn C arguments into
 * C++ ones, act on the host, its stores or the free world, and answer with integers, filled
 * records or callbacks. BuildHostCallbacks lays them out by index in one constant table, while
 * MakeGenreDrawCallbacks fills a second, per-call table whose functions forward to a draw context.
 * The collector functions at the end work the other way: the host passes them to the plug-in, and
 * they store what it sends in host containers. The order of both entry lists is part of the
 * interface.
 */
#include "runtime/plugins/genre_host_callbacks.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/game2d/board_store.h"
#include "runtime/game2d/data_file_caps.h"
#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_recorder.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/state/host_access.h"
#include "runtime/game2d/sprites/sprite_commands.h"
#include "runtime/game2d/sprites/tweens.h"
#include "runtime/game2d/ui/ui_parts_layer.h"
#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/game2d/game2d_world.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"

namespace torvex {
namespace {

using game2d::Game2DBoardStore;

using ErrorCb = GenreTextCb;
using BytesCb = void (*)(void* user, const void* data, std::uint32_t length);
using VariableCb = void (*)(void* user, const char* name, const char* value);

// Building a string_view from a null pointer is undefined, so null becomes an empty view here. The
// view borrows the caller's characters and is good only as long as they are; StringOf makes an
// owned copy where a std::string is needed.
std::string_view TextOf(const char* text) { return text == nullptr ? std::string_view() : std::string_view(text); }
std::string StringOf(const char* text) { return std::string(TextOf(text)); }

// The text is lent for the length of the callback. Several callers pass the c_str() of a local or
// temporary string, so a receiver has to copy what it wants to keep. A null callback means the
// caller does not want the text.
void Deliver(GenreTextCb cb, void* user, const char* text) {
  if (cb != nullptr) cb(user, text);
}

// Every caller of the table acts on the host's free world.
constexpr FreeWorldRef kHostWorld{};

// An adding entry's answer; its error through the callback pair.
std::int32_t AddAnswer(bool added, const std::string& error, ErrorCb err, void* user) {
  if (added) return 1;
  // The error string belongs to the calling entry and is still alive here, so the callback has to
  // run before that entry returns. On success the callback is not called at all.
  Deliver(err, user, error.c_str());
  return 0;
}

Game2DHost& Host() { return Game2DHost::Instance(); }

// 0 to 17: log, game state, configuration, UI text and files.
void HostLog(const char* text) { Game2DLog(TextOf(text)); }
// Reports the variables whose names start with the prefix, in two passes: collect first, then call
// back. A null or empty prefix matches every name.
void HostForEachVariable(const char* prefix, VariableCb cb, void* user) {
  if (cb == nullptr) return;
  const std::string_view wanted = TextOf(prefix);
  // A copy: the callback may change the variables.
  std::vector<std::pair<std::string, std::string>> visited;
  for (const auto& [name, value] : GameState::Instance().Values()) {
    // compare() shortens the range to the name's own length, so a name shorter than the prefix
    // just compares unequal. With the prefix "ab", "abc" is taken and "a" is not.
    if (name.compare(0, wanted.size(), wanted) == 0) visited.emplace_back(name, value.ToString());
  }
  for (const auto& [name, value] : visited) cb(user, name.c_str(), value.c_str());
}
std::int32_t HostHasVariable(const char* name) { return GameState::Instance().Has(StringOf(name)) ? 1 : 0; }
void HostSetVariableInteger(const char* name, std::int64_t value) { GameStateSetInteger(StringOf(name), value); }
// A null value is stored as an empty text, since StringOf maps it so; it does not remove the
// variable. HostRemoveVariable is the entry for that.
void HostSetVariableText(const char* name, const char* value) { GameStateSetString(StringOf(name), StringOf(value)); }
// The return value says whether a number was found, and the number itself goes to *out, so a
// stored 0 differs from a missing entry. On failure *out keeps what the caller put there; a null
// out turns the call into a plain test.
std::int32_t HostGetConfigInt(const char* name, std::int32_t* out) {
  game2d::IGame2DConfigAccess* access = Host().ConfigAccess();
  std::int32_t value = 0;
  if (access == nullptr || !access->GetInt(StringOf(name), value)) return 0;
  if (out != nullptr) *out = value;
  return 1;
}
void HostSetConfigInt(const char* name, std::int32_t value) {
  // Without a configuration access the write is dropped, and as the entry returns nothing the
  // plug-in is not told. It can read the value back with HostGetConfigInt if it needs to know.
  if (game2d::IGame2DConfigAccess* access = Host().ConfigAccess()) access->SetInt(StringOf(name), value);
}
// The conditional operator binds more loosely than &&, so both tests together choose between 1 and
// 0: the 2D side must be active and in the free mode.
std::int32_t HostIsFreeModeActive() { return Game2DIsActive() && Game2DMode() == kGame2DFree ? 1 : 0; }
void HostGetLanguage(GenreTextCb cb, void* user) {
  game2d::IGame2DPlatform* platform = Game2DHostPlatform();
  // The callback runs even without a platform, with "ja" as the answer, so the plug-in need not
  // handle a missing language. HostLocalize does likewise with an empty text.
  Deliver(cb, user, platform != nullptr ? platform->Language().c_str() : "ja");
}
void HostLocalize(const char* key, GenreTextCb cb, void* user) {
  game2d::IGame2DPlatform* platform = Game2DHostPlatform();
  Deliver(cb, user, platform != nullptr ? platform->Localize(StringOf(key), "").c_str() : "");
}
std::int32_t HostGetUiTextSize() { return Host().UiLayer().TextSize(); }
void HostGetUiMessage(GenreTextCb cb, void* user) { Deliver(cb, user, Host().UiLayer().CurrentMessage().c_str()); }
std::int32_t HostGetUiMessageSpeed() {
  const std::int32_t rate = Host().StepRate();
  // The message layer is given the length of one step in seconds: a rate of 60 gives 1/60, about
  // 0.0167. A rate of zero or less gives 0.0, which avoids dividing by zero.
  return Host().UiLayer().MessageSpeed(rate > 0 ? 1.0 / rate : 0.0);
}
// Hands over a whole data file in one callback, as bytes with a length rather than as a terminated
// string. The buffer is a local string, so the plug-in must copy the bytes before its callback
// returns.
std::int32_t HostReadTextFile(const char* name, BytesCb cb, void* user) {
  game2d::IDataTextSource* source = Host().TextSource();
  std::string text, refused;
  // A text past the cap is refused unread, with its line.
  if (source == nullptr || !ReadCappedDataText(*source, StringOf(name), kMaxDataTextBytes, "プラグインのファイル", &text, &refused)) {
    // A missing text source ends the test above before the reader runs, so refused is still empty
    // then and nothing is logged. A line is logged only when the reader left one.
    if (!refused.empty()) Game2DLog(refused);
    return 0;
  }
  if (cb != nullptr) cb(user, text.data(), static_cast<std::uint32_t>(text.size()));
  return 1;
}
std::int64_t HostGetVariableInteger(const char* name, std::int64_t fallback) {
  return GameStateIntegerIn(nullptr, StringOf(name), fallback);
}
std::int32_t HostGetVariableText(const char* name, GenreTextCb cb, void* user) {
  std::string text;
  // A variable that cannot be read as text gives 0 and no callback, so the caller can tell it from
  // one that holds an empty text, which gives 1 and a callback with "".
  if (!GameStateTextIn(nullptr, StringOf(name), &text)) return 0;
  Deliver(cb, user, text.c_str());
  return 1;
}
void HostRemoveVariable(const char* name) { GameStateRemoveIn(nullptr, StringOf(name)); }
// The return value tells whether the expression could be evaluated, not whether it holds. An
// expression evaluated as false answers 1 with *out set to 0; one that fails answers 0, sends the
// error text and leaves *out alone.
std::int32_t HostEvaluate(const char* expression, std::int32_t* out, ErrorCb err, void* user) {
  std::int32_t truth = 0;
  std::string error;
  if (!GameStateEvaluateIn(nullptr, TextOf(expression), &truth, &error)) {
    Deliver(err, user, error.c_str());
    return 0;
  }
  if (out != nullptr) *out = truth;
  return 1;
}

// 18 to 27: objects of the free world.
std::int32_t HostObjectExists(const char* name) { return FreeWorldHasSprite(kHostWorld, StringOf(name)) ? 1 : 0; }
void HostRemoveObject(const char* name) { FreeWorldRemoveSprite(kHostWorld, StringOf(name)); }
// The interface carries doubles and an unsigned colour, while the free world takes floats and a
// signed one. The colour cast keeps the bits: 0xFFFFFFFF is passed on as -1, so the sign has no
// meaning of its own.
std::int32_t HostCreateRectObject(const char* name, double x, double y, double w, double h, std::uint32_t colour,
                                  double alpha, std::int32_t layer, ErrorCb err, void* user) {
  std::string error;
  const bool added = FreeWorldAddRect(kHostWorld, StringOf(name), static_cast<float>(x), static_cast<float>(y),
                                      static_cast<float>(w), static_cast<float>(h), static_cast<std::int32_t>(colour),
                                      static_cast<float>(alpha), layer, &error);
  return AddAnswer(added, error, err, user);
}
std::int32_t HostCreateSpriteObject(const char* name, const char* reference, double x, double y, std::int32_t layer,
                                    ErrorCb err, void* user) {
  std::string error;
  const bool added = FreeWorldAddSprite(kHostWorld, StringOf(name), StringOf(reference), static_cast<float>(x),
                                        static_cast<float>(y), layer, &error);
  return AddAnswer(added, error, err, user);
}
// Each output is optional, so a caller passes null for what it does not need. When the object is
// not found, none of them is written.
std::int32_t HostGetObjectImage(const char* name, std::int32_t* frame, std::int32_t* animation, double* width,
                                double* height) {
  FreeSpriteQuery query;
  if (!FreeWorldQuerySprite(kHostWorld, StringOf(name), &query)) return 0;
  if (frame != nullptr) *frame = query.image;
  if (animation != nullptr) *animation = query.anim;
  if (width != nullptr) *width = query.w;
  if (height != nullptr) *height = query.h;
  return 1;
}
std::int32_t HostSetObjectLook(const char* name, std::int32_t rectangle, std::int32_t frame, std::int32_t animation,
                               std::uint32_t colour, double x, double y, double w, double h, double alpha,
                               std::int32_t layer) {
  // The look is built from the arguments alone and nothing of the present look is read first, so
  // the caller has to give each value, even those it does not mean to change. HostSetObjectVisible
  // is apart because visibility is not among them.
  FreeSpriteLook look;
  look.plainRect = rectangle != 0;
  look.image = frame;
  look.anim = animation;
  look.rgb = static_cast<std::int32_t>(colour);
  look.x = static_cast<float>(x);
  look.y = static_cast<float>(y);
  look.w = static_cast<float>(w);
  look.h = static_cast<float>(h);
  look.alpha = static_cast<float>(alpha);
  look.layer = layer;
  return FreeWorldSetSpriteLook(kHostWorld, StringOf(name), look) ? 1 : 0;
}
void HostSetObjectVisible(const char* name, std::int32_t visible) {
  FreeWorldSetSpriteVisible(kHostWorld, StringOf(name), visible != 0);
}
std::int32_t HostCreateTextObject(const char* name, const char* text, double x, double y, std::int32_t size,
                                  std::uint32_t colour, std::int32_t layer, ErrorCb err, void* user) {
  std::string error;
  const bool added = FreeWorldAddText(kHostWorld, StringOf(name), StringOf(text), static_cast<float>(x),
                                      static_cast<float>(y), size, static_cast<std::int32_t>(colour), layer, &error);
  return AddAnswer(added, error, err, user);
}
// The record's animation position has no counterpart in the store, which
// keeps the animation's time in seconds only (the record's frame time).
std::int32_t HostGetObjectState(const char* name, GenreObjectRecord* record) {
  FreeSpriteState state;
  // The null test comes first, and the record is written only after the state was read, so a
  // failed call leaves it untouched. The initialiser below is positional: its values must follow
  // the member order of GenreObjectRecord, and a new member there needs its value at the same
  // place here.
  if (record == nullptr || !FreeWorldGetSpriteState(kHostWorld, StringOf(name), &state)) return 0;
  *record = GenreObjectRecord{static_cast<std::uint32_t>(state.kind),
                              state.image,
                              state.size,
                              state.x,
                              state.y,
                              state.w,
                              state.h,
                              state.pivotX,
                              state.pivotY,
                              state.scaleX,
                              state.scaleY,
                              state.rot,
                              state.alpha,
                              state.rgb,
                              state.layer,
                              state.visible ? 1u : 0u,
                              state.flipX ? 1u : 0u,
                              state.flipY ? 1u : 0u,
                              state.hit ? 1u : 0u,
                              state.anim,
                              0,
                              state.animTime,
                              state.animLoop ? 1u : 0u,
                              state.animFinished ? 1u : 0u};
  return 1;
}
std::int32_t HostSetObjectState(const char* name, const GenreObjectRecord* record) {
  // Kinds 0 to 2 are the ones the record defines. A larger number is refused before the object is
  // looked up, so a bad record changes nothing.
  if (record == nullptr || record->kind > 2) return 0;
  FreeSpriteState state;
  // The present state is read first and then overwritten field by field. That refuses a missing
  // object, and it keeps whatever FreeSpriteState holds beyond the record. The record's
  // animationPosition is not used, so changing it has no effect.
  if (!FreeWorldGetSpriteState(kHostWorld, StringOf(name), &state)) return 0;
  state.kind = static_cast<std::int32_t>(record->kind);
  state.image = record->frame;
  state.size = record->textSize;
  state.x = record->x;
  state.y = record->y;
  state.w = record->width;
  state.h = record->height;
  state.pivotX = record->pivotX;
  state.pivotY = record->pivotY;
  state.scaleX = record->scaleX;
  state.scaleY = record->scaleY;
  state.rot = record->rotation;
  state.alpha = record->alpha;
  state.rgb = record->colour;
  state.layer = record->layer;
  state.visible = record->visible != 0;
  state.flipX = record->flipX != 0;
  state.flipY = record->flipY != 0;
  state.hit = record->hit != 0;
  state.anim = record->animation;
  state.animTime = record->animationFrameTime;
  state.animLoop = record->animationLoops != 0;
  state.animFinished = record->animationFinished != 0;
  return FreeWorldSetSpriteState(kHostWorld, StringOf(name), state) ? 1 : 0;
}

// 28 to 40: replays, music and the platform.
std::int32_t HostIsReplaying() { return Game2DIsReplaying() ? 1 : 0; }
// The plug-in plays its own music: a pending BGM change of the 2D host ends
// first, and a fade-out cut off half way leaves the volume at 100.
void HostRestoreBgmVolume() { Game2DHost::Instance().CancelBgmRequest(); }
std::int32_t HostHasPlatform() { return Game2DHostPlatform() != nullptr ? 1 : 0; }
// 0 stands both for no platform and for a request the platform turned down; HostHasPlatform tells
// the two apart. The music track entries below answer in the same way.
std::int32_t HostPlayBgm(const char* name, std::int32_t fade_ms) {
  game2d::IGame2DPlatform* platform = Game2DHostPlatform();
  return platform != nullptr && platform->PlayBgm(StringOf(name), fade_ms) ? 1 : 0;
}
void HostGetBgmName(GenreTextCb cb, void* user) {
  game2d::IGame2DPlatform* platform = Game2DHostPlatform();
  Deliver(cb, user, platform != nullptr ? platform->CurrentBgm().c_str() : "");
}
std::int32_t HostStartMusicTrack(const char* name, std::int32_t paused) {
  game2d::IGame2DPlatform* platform = Game2DHostPlatform();
  return platform != nullptr && platform->PlayMusic(StringOf(name), paused != 0) ? 1 : 0;
}
std::int32_t HostPauseMusicTrack() {
  game2d::IGame2DPlatform* platform = Game2DHostPlatform();
  return platform != nullptr && platform->PauseMusic() ? 1 : 0;
}
std::int32_t HostResumeMusicTrack() {
  game2d::IGame2DPlatform* platform = Game2DHostPlatform();
  return platform != nullptr && platform->ResumeMusic() ? 1 : 0;
}
std::int32_t HostSeekMusicTrack(std::uint32_t ms) {
  game2d::IGame2DPlatform* platform = Game2DHostPlatform();
  // The platform takes a signed position, so larger values are cut to INT32_MAX: 3000000000
  // becomes 2147483647. A plain cast would make it negative.
  const auto position = static_cast<std::int32_t>(std::min<std::uint32_t>(ms, INT32_MAX));
  return platform != nullptr && platform->SeekMusic(position) ? 1 : 0;
}
// The music clock record: i32 position, u32 flag, u32 flag, i32 value, u32
// flag (20 bytes).
std::int32_t HostGetMusicClock(void* record) {
  game2d::IGame2DPlatform* platform = Game2DHostPlatform();
  game2d::Game2DMusicStatus status;
  if (record == nullptr || platform == nullptr || !platform->MusicStatus(&status)) return 0;
  // The order of these five words is the layout the plug-in reads, so it must match the record
  // described above. They are copied as bytes because the record arrives as an untyped pointer.
  const std::int32_t words[5] = {status.positionMs, status.ready, status.valid, status.reserved, status.ended};
  std::memcpy(record, words, sizeof words);
  return 1;
}
void HostEndMusicTrack() {
  if (game2d::IGame2DPlatform* platform = Game2DHostPlatform()) platform->EndMusic();
}
std::int32_t HostObjectCount() { return FreeWorldSpriteCount(kHostWorld); }
// A stage script runs again to build a game saved during a conversation.
std::int32_t HostIsRebuildPending() { return Game2DHost::Instance().IsRebuilding() ? 1 : 0; }

// 41 to 44 and 48 to 51: boards and lists.
std::int32_t HostGetBoardInfo(const char* name, GenreStoreRecord* record) {
  BoardInfo info;
  // The answer 1 means the question was answered, not that the board is there. For a name without
  // a board the record is all zero, so the caller has to look at exists.
  if (record == nullptr || !Game2DBoardInfo(StringOf(name), &info)) return 0;
  *record = info.exists ? GenreStoreRecord{1, info.width, info.height, info.held ? 1u : 0u, info.revision}
                        : GenreStoreRecord{};
  return 1;
}

std::int32_t HostGetBoardCells(const char* name, std::int32_t* width, std::int32_t* height, std::int32_t* cells,
                               std::uint32_t capacity, std::uint64_t* version) {
  std::vector<std::int32_t> copy;
  // The store gets the caller's width, height and version pointers directly, while the cells go to
  // a local copy first. The caller's cell buffer is thus not touched until its capacity has been
  // checked.
  if (!Game2DBoardCells(StringOf(name), width, height, &copy, version)) return 0;
  // -1 is kept apart from 0 so that a caller can tell a buffer that is missing or too small from a
  // failed lookup. With 48 cells in the copy, a capacity of 40 gives -1 and writes no cell; 48 or
  // more gives 1.
  if (cells == nullptr || capacity < copy.size()) return -1;
  std::copy(copy.begin(), copy.end(), cells);
  return 1;
}

// Replaces the cells of a board in one call. The count has to equal width times height exactly: a
// 4 by 3 board takes 12 cells, and 11 or 13 are refused. The expected revision is handed to the
// store, whose answer is returned.
std::int32_t HostSetBoardCells(const char* name, std::uint64_t expected, std::int32_t width, std::int32_t height,
                               const std::int32_t* cells, std::uint32_t count, std::uint64_t* version) {
  // Judged before the copy, so that a count the sizes do not allow is
  // never read.
  if (cells == nullptr || width < 1 || height < 1 || width > game2d::Game2DBoard::kMaxSide ||
      height > game2d::Game2DBoard::kMaxSide || count != static_cast<std::uint32_t>(width * height)) {
    // The tests above run from left to right, so the product is formed only from sides already
    // known to lie between 1 and kMaxSide. A refused call leaves *version as it was.
    return 0;
  }
  return Game2DSetBoardCells(StringOf(name), expected, width, height, std::vector<std::int32_t>(cells, cells + count),
                             version);
}

std::int32_t HostCreateBoard(const char* name, std::int32_t width, std::int32_t height, std::int32_t fill,
                             ErrorCb err, void* user) {
  std::string error;
  if (Game2DCreateBoard(StringOf(name), width, height, fill, &error)) return 1;
  Deliver(err, user, error.c_str());
  return 0;
}

// 45 to 47: values and tweens of free-world objects.
std::int32_t HostSetObjectValue(const char* name, std::uint32_t property, double value) {
  // Properties 0 to 19 can be set directly, whereas HostTweenObject takes only 0 to 9. Testing the
  // unsigned number first also keeps the cast to a signed one in range.
  if (property >= 20) return 0;
  return FreeWorldSetValue(kHostWorld, StringOf(name), static_cast<std::int32_t>(property),
                           static_cast<float>(value))
             ? 1
             : 0;
}
std::int32_t HostTweenObject(const char* name, const GenreTweenItem* items, std::uint32_t count, double seconds,
                             std::uint32_t easing, const char* tag) {
  // An empty request or an easing number outside 0 to kEaseCount - 1 refuses the whole call. A
  // single item with an unfit property is merely skipped further down.
  if (items == nullptr || count == 0 || easing >= static_cast<std::uint32_t>(kEaseCount)) return 0;
  std::vector<SpriteCommand> requests;
  // The limit counts the items read, not those accepted, so a skipped item uses up a place too. Of
  // items with properties 3, 12 and 5, the requests for 3 and 5 are passed on, in that order.
  for (std::uint32_t i = 0; i < count && i < TweenList::kMaxTweens; ++i) {
    if (items[i].property >= 10) continue;
    requests.push_back(
        SpriteCommand{static_cast<std::int32_t>(items[i].property), items[i].target, items[i].relative != 0});
  }
  return FreeWorldTween(kHostWorld, StringOf(name), requests, static_cast<float>(seconds),
                        static_cast<std::int32_t>(easing), StringOf(tag));
}
std::int32_t HostObjectTweenCount(const char* name) { return FreeWorldTweenCount(kHostWorld, StringOf(name)); }

std::int32_t HostGetListInfo(const char* name, GenreStoreRecord* record) {
  ListInfo info;
  // As with boards, 1 with a zeroed record means there is no such list. The protected flag sits in
  // a different member than in a board record, so a reader of GenreStoreRecord must know which of
  // the two entries filled it.
  if (record == nullptr || !Game2DListInfo(StringOf(name), &info)) return 0;
  *record = info.exists ? GenreStoreRecord{1, info.itemCount, info.held ? 1 : 0, 0, info.revision}
                        : GenreStoreRecord{};
  return 1;
}

std::int32_t HostGetListItems(const char* name, GenreTextCb cb, void* user, std::uint64_t* version) {
  std::vector<std::string> items;  // a copy: the callback may write the list
  if (!Game2DListItems(StringOf(name), &items, version)) return 0;
  // One callback per item, in list order. An empty list answers 1 without a callback, so the
  // return value and not the callback shows success. *version was handed to the store before the
  // first callback, so it goes with the copy.
  for (const std::string& item : items) Deliver(cb, user, item.c_str());
  return 1;
}

std::int32_t HostSetListItems(const char* name, std::uint64_t expected, const char* const* items, std::uint32_t count,
                              std::uint64_t* version) {
  // The limit is tested before reserve(), so an oversized count allocates nothing. A null array is
  // accepted with count 0, which passes an empty list to the store.
  if (count > game2d::Game2DList::kMaxElements || (items == nullptr && count > 0)) return 0;
  std::vector<std::string> copied;
  copied.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // One null item refuses the whole list. Nothing has reached the store by then, so the old
    // items stay as they were.
    if (items[i] == nullptr) return 0;
    copied.emplace_back(items[i]);
  }
  return Game2DSetListItems(StringOf(name), expected, std::move(copied), version);
}

std::int32_t HostCreateList(const char* name, ErrorCb err, void* user) {
  std::string error;
  if (Game2DBoardStore::Instance().CreateList(TextOf(name), &error)) return 1;
  Deliver(err, user, error.c_str());
  return 0;
}

// Turns a function pointer into the untyped form the tables hold. The signature is lost here, so
// the side that calls an entry must cast it back to exactly the same type; the compiler cannot
// check that.
template <typename Fn>
const void* Entry(Fn fn) {
  return reinterpret_cast<const void*>(fn);
}

// The draw callbacks: each forwards to the context it is given first. The
// plug-in's side keeps its own forms: pixels in blue, green, red, alpha
// order, and the destination rectangle before the source one; both are
// turned round here, once.
IRpgDrawContext* DrawContextOf(void* context) { return static_cast<IRpgDrawContext*>(context); }

// Swaps the red and blue bytes of every 4-byte pixel (the same step goes
// both ways).
void SwapRedBlue(std::uint8_t* pixels, std::size_t bytes) {
  // Testing i + 3 leaves an incomplete pixel at the end alone: of 6 bytes only the first 4 are
  // handled. The bytes 10, 20, 30, 40 become 30, 20, 10, 40, so green and alpha keep their places.
  for (std::size_t i = 0; i + 3 < bytes; i += 4) std::swap(pixels[i], pixels[i + 2]);
}

// The draw entries use the context without a null test. They rely on being given the pointer that
// MakeGenreDrawCallbacks stored in the record, as an IRpgDrawContext* and nothing else, because
// the cast back from void* must name the same type.
std::int32_t DrawCbWidth(void* context) { return DrawContextOf(context)->Width(); }
std::int32_t DrawCbHeight(void* context) { return DrawContextOf(context)->Height(); }
std::int32_t DrawCbGeneration(void* context) { return DrawContextOf(context)->Generation(); }
std::int32_t DrawCbRasterizeText(void* context, const char* text, std::uint32_t size, GenrePixelsCb cb, void* user,
                                 std::int32_t* width, std::int32_t* height) {
  std::vector<std::uint8_t> pixels;
  std::int32_t w = 0, h = 0;
  // The context takes a signed size, so a number above INT32_MAX is refused instead of turning
  // negative in the cast.
  if (size > static_cast<std::uint32_t>(INT32_MAX)) return 0;
  if (!DrawContextOf(context)->RasterizeText(TextOf(text), static_cast<std::int32_t>(size), &pixels, &w, &h)) {
    return 0;
  }
  // The colours are turned round before the callback sees the pixels. The buffer is local, so the
  // plug-in has to copy the pixels during the callback; the length it gets is in bytes, four to a
  // pixel.
  SwapRedBlue(pixels.data(), pixels.size());
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  if (cb != nullptr) cb(user, pixels.data(), static_cast<std::uint32_t>(pixels.size()));
  return 1;
}
std::int32_t DrawCbCreateCanvas(void* context, std::int32_t width, std::int32_t height) {
  return DrawContextOf(context)->CreateCanvas(width, height);
}
std::int32_t DrawCbWriteCanvas(void* context, std::int32_t id, std::int32_t x, std::int32_t y,
                               std::int32_t row_width, std::int32_t row_count, const void* pixels) {
  // The context refuses the same sizes; checked first so that the copy
  // below is only made of a block it can take.
  if (pixels == nullptr || row_width <= 0 || row_count <= 0 || row_width > kRpgCanvasMaxSide ||
      row_count > kRpgCanvasMaxSide) {
    return 0;
  }
  const auto* bgra = static_cast<const std::uint8_t*>(pixels);
  // The plug-in's pixels are const, so the swap needs its own copy. Rows must follow each other
  // without gaps: 64 by 32 pixels are read as 64 * 32 * 4 = 8192 bytes. The cast makes the product
  // run in size_t.
  std::vector<std::uint8_t> rgba(bgra, bgra + static_cast<std::size_t>(row_width) * row_count * 4);
  SwapRedBlue(rgba.data(), rgba.size());
  return DrawContextOf(context)->WriteCanvas(id, x, y, row_width, row_count, rgba.data()) ? 1 : 0;
}
void DrawCbReleaseCanvas(void* context, std::int32_t id) { DrawContextOf(context)->ReleaseCanvas(id); }
std::int32_t DrawCbResolveImage(void* context, const char* name) {
  return DrawContextOf(context)->ResolveImage(TextOf(name));
}
void DrawCbImage(void* context, std::int32_t id, float x, float y, float width, float height, std::uint32_t colour,
                 std::int32_t layer) {
  DrawContextOf(context)->DrawImage(id, x, y, width, height, colour, layer);
}
void DrawCbImageRect(void* context, std::int32_t id, float x, float y, float width, float height, float source_x,
                     float source_y, float source_width, float source_height, std::uint32_t colour,
                     std::int32_t layer) {
  // Source values go first here, destination values second, the reverse of this function's
  // parameters. All eight are floats, so the compiler would not notice if the groups were
  // exchanged.
  DrawContextOf(context)->DrawImageRect(id, source_x, source_y, source_width, source_height, x, y, width, height,
                                        colour, layer);
}
void DrawCbFillRect(void* context, float x, float y, float width, float height, std::uint32_t colour,
                    std::int32_t layer) {
  DrawContextOf(context)->FillRect(x, y, width, height, colour, layer);
}
void DrawCbPlaySound(void* context, const char* name) { DrawContextOf(context)->PlaySound(TextOf(name)); }

GenreHostCallbacks BuildHostCallbacks() {
  // The braces zero the whole table, so a slot that gets no function is null and not garbage. Size
  // and version are set next, so that the receiver can compare them with the layout it was built
  // for.
  GenreHostCallbacks table{};
  table.size = sizeof(GenreHostCallbacks);
  table.version = 1;
  // The position in this list is the entry number the plug-in calls by, so HostLog is 0 and
  // HostCreateList is 51. Inserting or moving a line would shift the later entries to other
  // functions without a compile error; new ones belong at the end. Slots after the last listed
  // function are null.
  const void* entries[kGenreHostEntryCount] = {
      Entry(&HostLog), Entry(&HostForEachVariable), Entry(&HostHasVariable), Entry(&HostSetVariableInteger),
      Entry(&HostSetVariableText), Entry(&HostGetConfigInt), Entry(&HostSetConfigInt), Entry(&HostIsFreeModeActive),
      Entry(&HostGetLanguage), Entry(&HostLocalize), Entry(&HostGetUiTextSize), Entry(&HostGetUiMessage),
      Entry(&HostGetUiMessageSpeed), Entry(&HostReadTextFile), Entry(&HostGetVariableInteger),
      Entry(&HostGetVariableText), Entry(&HostRemoveVariable), Entry(&HostEvaluate), Entry(&HostObjectExists),
      Entry(&HostRemoveObject), Entry(&HostCreateRectObject), Entry(&HostCreateSpriteObject),
      Entry(&HostGetObjectImage), Entry(&HostSetObjectLook), Entry(&HostSetObjectVisible),
      Entry(&HostCreateTextObject), Entry(&HostGetObjectState), Entry(&HostSetObjectState), Entry(&HostIsReplaying),
      Entry(&HostRestoreBgmVolume), Entry(&HostHasPlatform), Entry(&HostPlayBgm), Entry(&HostGetBgmName),
      Entry(&HostStartMusicTrack), Entry(&HostPauseMusicTrack), Entry(&HostResumeMusicTrack),
      Entry(&HostSeekMusicTrack), Entry(&HostGetMusicClock), Entry(&HostEndMusicTrack), Entry(&HostObjectCount),
      Entry(&HostIsRebuildPending), Entry(&HostGetBoardInfo), Entry(&HostGetBoardCells), Entry(&HostSetBoardCells),
      Entry(&HostCreateBoard), Entry(&HostSetObjectValue), Entry(&HostTweenObject), Entry(&HostObjectTweenCount),
      Entry(&HostGetListInfo), Entry(&HostGetListItems), Entry(&HostSetListItems), Entry(&HostCreateList),
  };
  for (int i = 0; i < kGenreHostEntryCount; ++i) table.entries[i] = entries[i];
  return table;
}

}  // namespace

const GenreHostCallbacks& GenreHostCallbackTable() {
  // Built on the first call and not changed afterwards. The language makes this initialisation run
  // once even with several threads, and the reference stays good until the program shuts down.
  static const GenreHostCallbacks table = BuildHostCallbacks();
  return table;
}

// Each call replaces the text, so after several callbacks only the last one remains.
// AppendGenreEvent is the collector for calls that deliver many texts.
void AssignGenreText(void* user, const char* text) { static_cast<std::string*>(user)->assign(TextOf(text)); }

void AppendGenreEvent(void* user, const char* text) {
  static_cast<std::vector<std::string>*>(user)->emplace_back(TextOf(text));
}

// Data may arrive in pieces: blocks of 3 and then 5 bytes leave 8 bytes in the vector, in that
// order. Whatever the vector held before the call stays in front.
void AppendGenreBytes(void* user, const void* data, std::uint32_t length) {
  if (data == nullptr || length == 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  auto* out = static_cast<std::vector<std::uint8_t>*>(user);
  out->insert(out->end(), bytes, bytes + length);
}

void QueueGenreWorldEvent(void* user, const char* name, double x, double y) {
  static_cast<std::vector<Game2DWorldEvent>*>(user)->push_back(Game2DWorldEvent{std::string(TextOf(name)), x, y});
}

GenreDrawCallbacks MakeGenreDrawCallbacks(IRpgDrawContext* context) {
  GenreDrawCallbacks record{};
  record.size = sizeof(GenreDrawCallbacks);
  // The record borrows the context and does not own it, so it must not be used after the context
  // is gone. It is filled from an IRpgDrawContext*, the type the draw entries cast back to.
  record.context = context;
  // Each named with its interface type, so that a signature drift fails here.
  const void* entries[12] = {
      Entry(GenreDrawWidthFn{&DrawCbWidth}),
      Entry(GenreDrawHeightFn{&DrawCbHeight}),
      Entry(GenreDrawGenerationFn{&DrawCbGeneration}),
      Entry(GenreDrawRasterizeTextFn{&DrawCbRasterizeText}),
      Entry(GenreDrawCreateCanvasFn{&DrawCbCreateCanvas}),
      Entry(GenreDrawWriteCanvasFn{&DrawCbWriteCanvas}),
      Entry(GenreDrawReleaseCanvasFn{&DrawCbReleaseCanvas}),
      Entry(GenreDrawResolveImageFn{&DrawCbResolveImage}),
      Entry(GenreDrawImageFn{&DrawCbImage}),
      Entry(GenreDrawImageRectFn{&DrawCbImageRect}),
      Entry(GenreDrawFillRectFn{&DrawCbFillRect}),
      Entry(GenreDrawPlaySoundFn{&DrawCbPlaySound}),
  };
  // Both arrays must have the same number of slots in the same order, as the copy is by position.
  // A longer list here would write past record.entries.
  std::copy(std::begin(entries), std::end(entries), record.entries);
  return record;
}

GenreDrawCallbacks* GenreDrawRecord(IRpgDrawContext* context, GenreDrawCallbacks* storage) {
  // Without a context *storage is left as it is, so the caller must use the returned pointer and
  // not its own record.
  if (context == nullptr) return nullptr;
  *storage = MakeGenreDrawCallbacks(context);
  return storage;
}

}  // namespace torvex
