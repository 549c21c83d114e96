#include "runtime/plugins/genre_host_callbacks.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/game2d/board_store.h"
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

constexpr const char* kNoFreeWorld = "自由な世界がありません";

std::string_view TextOf(const char* text) { return text == nullptr ? std::string_view() : std::string_view(text); }

void Deliver(GenreTextCb cb, void* user, const char* text) {
  if (cb != nullptr) cb(user, text);
}

// The free world exists only while the 2D host runs in free mode. The host
// has no free mode yet, so every free-world entry answers its neutral value
// and reports why.
bool FreeWorldReady(ErrorCb err, void* user) {
  Deliver(err, user, kNoFreeWorld);
  return false;
}

// 0 to 17: log, game state, configuration, UI text and files. The game
// state and the UI layer belong to the 2D modes, which answer as empty.
void HostLog(const char* text) { Game2DLog(TextOf(text)); }
void HostForEachVariable(const char*, VariableCb, void*) {}
std::int32_t HostHasVariable(const char*) { return 0; }
void HostSetVariableInteger(const char*, std::int64_t) {}
void HostSetVariableText(const char*, const char*) {}
std::int32_t HostGetConfigInt(const char*, std::int32_t*) { return 0; }
void HostSetConfigInt(const char*, std::int32_t) {}
std::int32_t HostIsFreeModeActive() { return 0; }
void HostGetLanguage(GenreTextCb cb, void* user) { Deliver(cb, user, "ja"); }  // the host has no platform
void HostLocalize(const char*, GenreTextCb cb, void* user) { Deliver(cb, user, ""); }
std::int32_t HostGetUiTextSize() { return 0; }
void HostGetUiMessage(GenreTextCb cb, void* user) { Deliver(cb, user, ""); }
std::int32_t HostGetUiMessageSpeed() { return 0; }
std::int32_t HostReadTextFile(const char*, BytesCb, void*) { return 0; }
std::int64_t HostGetVariableInteger(const char*, std::int64_t fallback) { return fallback; }
std::int32_t HostGetVariableText(const char*, GenreTextCb, void*) { return 0; }
void HostRemoveVariable(const char*) {}
std::int32_t HostEvaluate(const char*, std::int32_t*, ErrorCb, void*) { return 0; }

// 18 to 27: objects of the free world.
std::int32_t HostObjectExists(const char*) { return 0; }
void HostRemoveObject(const char*) {}
std::int32_t HostCreateRectObject(const char*, double, double, double, double, std::uint32_t, double, std::int32_t,
                                  ErrorCb err, void* user) {
  return FreeWorldReady(err, user) ? 1 : 0;
}
std::int32_t HostCreateSpriteObject(const char*, const char*, double, double, std::int32_t, ErrorCb err, void* user) {
  return FreeWorldReady(err, user) ? 1 : 0;
}
std::int32_t HostGetObjectImage(const char*, std::int32_t*, std::int32_t*, double*, double*) { return 0; }
std::int32_t HostSetObjectLook(const char*, std::int32_t, std::int32_t, std::int32_t, std::uint32_t, double, double,
                               double, double, double, std::int32_t) {
  return 0;
}
void HostSetObjectVisible(const char*, std::int32_t) {}
std::int32_t HostCreateTextObject(const char*, const char*, double, double, std::int32_t, std::uint32_t, std::int32_t,
                                  ErrorCb err, void* user) {
  return FreeWorldReady(err, user) ? 1 : 0;
}
std::int32_t HostGetObjectState(const char*, GenreObjectRecord*) { return 0; }
std::int32_t HostSetObjectState(const char*, const GenreObjectRecord* record) {
  if (record == nullptr || record->kind > 2) return 0;
  return FreeWorldReady(nullptr, nullptr) ? 1 : 0;
}

// 28 to 40: replays, music and the platform; the host has no platform.
std::int32_t HostIsReplaying() { return 0; }
void HostRestoreBgmVolume() {}
std::int32_t HostHasPlatform() { return 0; }
std::int32_t HostPlayBgm(const char*, std::int32_t) { return 0; }
void HostGetBgmName(GenreTextCb cb, void* user) { Deliver(cb, user, ""); }
std::int32_t HostStartMusicTrack(const char*, std::int32_t) { return 0; }
std::int32_t HostPauseMusicTrack() { return 0; }
std::int32_t HostResumeMusicTrack() { return 0; }
std::int32_t HostSeekMusicTrack(std::uint32_t) { return 0; }
std::int32_t HostGetMusicClock(void*) { return 0; }
void HostEndMusicTrack() {}
std::int32_t HostObjectCount() { return 0; }
// A stage script runs again to build a game saved during a conversation.
std::int32_t HostIsRebuildPending() { return Game2DHost::Instance().IsRebuilding() ? 1 : 0; }

// 41 to 44 and 48 to 51: boards and lists.
std::int32_t WriteAnswer(Game2DBoardStore::WriteResult result) {
  switch (result) {
    case Game2DBoardStore::WriteResult::kWritten: return 1;
    case Game2DBoardStore::WriteResult::kStaleVersion: return -1;
    case Game2DBoardStore::WriteResult::kProtected: return -2;
    case Game2DBoardStore::WriteResult::kMissing: return -3;
    case Game2DBoardStore::WriteResult::kInvalid: break;
  }
  return 0;
}

std::int32_t HostGetBoardInfo(const char* name, GenreStoreRecord* record) {
  if (record == nullptr || !Game2DBoardStore::IsValidName(TextOf(name))) return 0;
  *record = GenreStoreRecord{};
  if (const auto* board = Game2DBoardStore::Instance().FindBoard(TextOf(name))) {
    *record = {1, board->width, board->height, board->isProtected ? 1u : 0u, board->version};
  }
  return 1;
}

std::int32_t HostGetBoardCells(const char* name, std::int32_t* width, std::int32_t* height, std::int32_t* cells,
                               std::uint32_t capacity, std::uint64_t* version) {
  if (!Game2DBoardStore::IsValidName(TextOf(name))) return 0;
  const auto* board = Game2DBoardStore::Instance().FindBoard(TextOf(name));
  if (board == nullptr) return 0;
  if (width != nullptr) *width = board->width;
  if (height != nullptr) *height = board->height;
  if (version != nullptr) *version = board->version;
  if (cells == nullptr || capacity < board->cells.size()) return -1;
  std::copy(board->cells.begin(), board->cells.end(), cells);
  return 1;
}

std::int32_t HostSetBoardCells(const char* name, std::uint64_t expected, std::int32_t width, std::int32_t height,
                               const std::int32_t* cells, std::uint32_t count, std::uint64_t* version) {
  return WriteAnswer(
      Game2DBoardStore::Instance().SetBoardCells(TextOf(name), expected, width, height, cells, count, version));
}

std::int32_t HostCreateBoard(const char* name, std::int32_t width, std::int32_t height, std::int32_t fill,
                             ErrorCb err, void* user) {
  std::string error;
  if (Game2DBoardStore::Instance().CreateBoard(TextOf(name), width, height, fill, &error)) return 1;
  Deliver(err, user, error.c_str());
  return 0;
}

// 45 to 47: values and tweens of free-world objects.
std::int32_t HostSetObjectValue(const char*, std::uint32_t property, double) {
  if (property >= 20) return 0;
  return FreeWorldReady(nullptr, nullptr) ? 1 : 0;
}
std::int32_t HostTweenObject(const char*, const GenreTweenItem* items, std::uint32_t count, double,
                             std::uint32_t easing, const char*) {
  if (items == nullptr || count < 1 || count > 64 || easing > 11) return 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (items[i].property > 19) return 0;
  }
  return FreeWorldReady(nullptr, nullptr) ? static_cast<std::int32_t>(count) : 0;
}
std::int32_t HostObjectTweenCount(const char*) { return 0; }

std::int32_t HostGetListInfo(const char* name, GenreStoreRecord* record) {
  if (record == nullptr || !Game2DBoardStore::IsValidName(TextOf(name))) return 0;
  *record = GenreStoreRecord{};
  if (const auto* list = Game2DBoardStore::Instance().FindList(TextOf(name))) {
    *record = {1, static_cast<std::int32_t>(list->items.size()), list->isProtected ? 1 : 0, 0, list->version};
  }
  return 1;
}

std::int32_t HostGetListItems(const char* name, GenreTextCb cb, void* user, std::uint64_t* version) {
  if (!Game2DBoardStore::IsValidName(TextOf(name))) return 0;
  const auto* list = Game2DBoardStore::Instance().FindList(TextOf(name));
  if (list == nullptr) return 0;
  const std::vector<std::string> items = list->items;  // the callback may write the list
  if (version != nullptr) *version = list->version;
  for (const std::string& item : items) Deliver(cb, user, item.c_str());
  return 1;
}

std::int32_t HostSetListItems(const char* name, std::uint64_t expected, const char* const* items, std::uint32_t count,
                              std::uint64_t* version) {
  if (count > Game2DBoardStore::kMaxListItems || (items == nullptr && count > 0)) return 0;
  std::vector<std::string> copied;
  copied.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (items[i] == nullptr) return 0;
    copied.emplace_back(items[i]);
  }
  return WriteAnswer(Game2DBoardStore::Instance().SetListItems(TextOf(name), expected, std::move(copied), version));
}

std::int32_t HostCreateList(const char* name, ErrorCb err, void* user) {
  std::string error;
  if (Game2DBoardStore::Instance().CreateList(TextOf(name), &error)) return 1;
  Deliver(err, user, error.c_str());
  return 0;
}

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
  for (std::size_t i = 0; i + 3 < bytes; i += 4) std::swap(pixels[i], pixels[i + 2]);
}

std::int32_t DrawCbWidth(void* context) { return DrawContextOf(context)->Width(); }
std::int32_t DrawCbHeight(void* context) { return DrawContextOf(context)->Height(); }
std::int32_t DrawCbGeneration(void* context) { return DrawContextOf(context)->Generation(); }
std::int32_t DrawCbRasterizeText(void* context, const char* text, std::uint32_t size, GenrePixelsCb cb, void* user,
                                 std::int32_t* width, std::int32_t* height) {
  std::vector<std::uint8_t> pixels;
  std::int32_t w = 0, h = 0;
  if (size > static_cast<std::uint32_t>(INT32_MAX)) return 0;
  if (!DrawContextOf(context)->RasterizeText(TextOf(text), static_cast<std::int32_t>(size), &pixels, &w, &h)) {
    return 0;
  }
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
  DrawContextOf(context)->DrawImageRect(id, source_x, source_y, source_width, source_height, x, y, width, height,
                                        colour, layer);
}
void DrawCbFillRect(void* context, float x, float y, float width, float height, std::uint32_t colour,
                    std::int32_t layer) {
  DrawContextOf(context)->FillRect(x, y, width, height, colour, layer);
}
void DrawCbPlaySound(void* context, const char* name) { DrawContextOf(context)->PlaySound(TextOf(name)); }

GenreHostCallbacks BuildHostCallbacks() {
  GenreHostCallbacks table{};
  table.size = sizeof(GenreHostCallbacks);
  table.version = 1;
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
  static const GenreHostCallbacks table = BuildHostCallbacks();
  return table;
}

void AssignGenreText(void* user, const char* text) { static_cast<std::string*>(user)->assign(TextOf(text)); }

void AppendGenreEvent(void* user, const char* text) {
  static_cast<std::vector<std::string>*>(user)->emplace_back(TextOf(text));
}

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
  std::copy(std::begin(entries), std::end(entries), record.entries);
  return record;
}

GenreDrawCallbacks* GenreDrawRecord(IRpgDrawContext* context, GenreDrawCallbacks* storage) {
  if (context == nullptr) return nullptr;
  *storage = MakeGenreDrawCallbacks(context);
  return storage;
}

}  // namespace torvex
