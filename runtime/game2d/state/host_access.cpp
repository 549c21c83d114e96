/*
 * Lets callers reach the sprites of a free world, the named boards and lists, and the 2D host's
 * mode, scenes, keys and window skin without holding those objects. Sprite calls resolve their
 * FreeWorldRef anew through ResolveFreeWorld and answer false, null or 0 when there is no world.
 * Board and list calls go to the one Game2DBoardStore: a reader gets the content with its revision
 * and passes that back when writing, and the write result comes back as a small integer. The
 * remaining functions forward to Game2DHost.
 */
#include "runtime/game2d/state/host_access.h"

#include <utility>

#include "runtime/game2d/board_store.h"
#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/input/key_config.h"
#include "runtime/game2d/ui/ui_parts_layer.h"

namespace torvex {
namespace {

using game2d::Game2DBoardStore;

// 1 is the only success and the refusals are negative, except invalid input, which breaks out to
// 0. Callers must therefore compare with 1 and not merely test for non-zero.
std::int32_t AccessWriteAnswer(Game2DBoardStore::WriteResult result) {
  switch (result) {
    case Game2DBoardStore::WriteResult::kWritten: return 1;
    case Game2DBoardStore::WriteResult::kStaleVersion: return -1;
    case Game2DBoardStore::WriteResult::kProtected: return -2;
    case Game2DBoardStore::WriteResult::kMissing: return -3;
    case Game2DBoardStore::WriteResult::kInvalid: break;
  }
  return 0;
}

// Answers false so that callers can return it directly; a null error is allowed.
bool AccessNoWorld(std::string* error) {
  if (error != nullptr) *error = kNoFreeWorldText;
  return false;
}

}  // namespace

// An explicit world wins and the host's state is then not checked. Otherwise the ref must follow
// the host, and the host must be active in free mode. Since nothing is cached, a change of mode
// shows at the next call.
Game2DObjectStore* ResolveFreeWorld(const FreeWorldRef& ref) {
  if (ref.world != nullptr) return ref.world;
  if (!ref.followHost) return nullptr;
  Game2DHost& host = Game2DHost::Instance();
  if (!host.IsActive() || host.Mode() != kGame2DFree) return nullptr;
  return &host.Objects();
}

// Null means either no world or no such sprite. The object stays the world's own, and the
// functions here use the pointer at once without keeping it.
FreeObject* FreeWorldFindSprite(const FreeWorldRef& ref, const std::string& name) {
  Game2DObjectStore* world = ResolveFreeWorld(ref);
  return world != nullptr ? world->Find(name) : nullptr;
}

bool FreeWorldHasSprite(const FreeWorldRef& ref, const std::string& name) {
  return FreeWorldFindSprite(ref, name) != nullptr;
}

// With a null out this is only a test that the sprite exists.
bool FreeWorldQuerySprite(const FreeWorldRef& ref, const std::string& name, FreeSpriteQuery* out) {
  const FreeObject* o = FreeWorldFindSprite(ref, name);
  if (o == nullptr) return false;
  if (out != nullptr) *out = FreeSpriteQuery{o->frame, o->anim, o->w, o->h};
  return true;
}

// Turns an existing sprite into a fresh look; it never creates one. Besides the values in look, it
// resets pivot, scale, rotation, hit and the loop state, so little of the earlier use shows
// through. Size and the flips stay as they were.
bool FreeWorldSetSpriteLook(const FreeWorldRef& ref, const std::string& name, const FreeSpriteLook& look) {
  FreeObject* o = FreeWorldFindSprite(ref, name);
  if (o == nullptr) return false;
  // A plain rectangle has no picture, so image and anim are forced to 0 whatever look carries.
  o->kind = look.plainRect ? kFreeObjectRect : kFreeObjectSprite;
  o->frame = look.plainRect ? 0 : look.image;
  o->anim = look.plainRect ? 0 : look.anim;
  // The cast keeps the bits, so -1 becomes 0xFFFFFFFF; nothing is masked here.
  o->rgb = static_cast<std::uint32_t>(look.rgb);
  o->x = look.x;
  o->y = look.y;
  o->w = look.w;
  o->h = look.h;
  o->alpha = look.alpha;
  o->layer = look.layer;
  // Puts the pivot at the middle of the sprite, with no scaling or rotation left over.
  o->pivotX = o->pivotY = 0.5f;
  o->scaleX = o->scaleY = 1;
  o->rot = 0;
  o->hit = false;
  // Shows the sprite even if it was hidden before.
  o->visible = true;
  o->animLoop = true;
  o->animDone = false;
  o->animLength = 0;
  return true;
}

// Hands the sprite back, so a caller can go on with it without a second search; null when it was
// not found.
FreeObject* FreeWorldSetSpriteVisible(const FreeWorldRef& ref, const std::string& name, bool visible) {
  FreeObject* o = FreeWorldFindSprite(ref, name);
  if (o != nullptr) o->visible = visible;
  return o;
}

// Without a world nothing starts and the answer is 0; otherwise the arguments go to StartTweens
// unchecked and its answer is returned.
std::int32_t FreeWorldTween(const FreeWorldRef& ref, const std::string& name,
                            const std::vector<SpriteCommand>& requests, float seconds, std::int32_t easing,
                            const std::string& tag) {
  Game2DObjectStore* world = ResolveFreeWorld(ref);
  return world != nullptr ? world->StartTweens(name, requests, seconds, easing, tag) : 0;
}

std::int32_t FreeWorldTweenCount(const FreeWorldRef& ref, const std::string& name) {
  Game2DObjectStore* world = ResolveFreeWorld(ref);
  return world != nullptr ? world->TweenCountOf(name) : 0;
}

// Without a world this does nothing, and the caller is not told.
void FreeWorldRemoveSprite(const FreeWorldRef& ref, const std::string& name) {
  if (Game2DObjectStore* world = ResolveFreeWorld(ref)) world->Destroy(name);
}

bool FreeWorldAddRect(const FreeWorldRef& ref, const std::string& name, float x, float y, float w, float h,
                      std::int32_t rgb, float alpha, std::int32_t layer, std::string* error) {
  Game2DObjectStore* world = ResolveFreeWorld(ref);
  if (world == nullptr) return AccessNoWorld(error);
  // Stands in when the caller passes no error, so AddRect gets a real string to write to and its
  // message is dropped.
  std::string ignored;
  return world->AddRect(name, x, y, w, h, static_cast<std::uint32_t>(rgb), alpha, layer,
                        error != nullptr ? error : &ignored);
}

bool FreeWorldAddSprite(const FreeWorldRef& ref, const std::string& name, const std::string& reference, float x,
                        float y, std::int32_t layer, std::string* error) {
  Game2DObjectStore* world = ResolveFreeWorld(ref);
  if (world == nullptr) return AccessNoWorld(error);
  // Frames are found in the host's sheets, so only its own world takes
  // sprites.
  Game2DHost& host = Game2DHost::Instance();
  // A ref to a separate world is refused with the same text as a missing one, although it did
  // resolve.
  if (world != &host.Objects()) return AccessNoWorld(error);
  std::string ignored;
  return host.AddSprite(name, reference, x, y, layer, error != nullptr ? error : &ignored);
}

bool FreeWorldAddText(const FreeWorldRef& ref, const std::string& name, const std::string& text, float x, float y,
                      std::int32_t size, std::int32_t rgb, std::int32_t layer, std::string* error) {
  Game2DObjectStore* world = ResolveFreeWorld(ref);
  if (world == nullptr) return AccessNoWorld(error);
  std::string ignored;
  return world->AddText(name, text, x, y, size, static_cast<std::uint32_t>(rgb), layer,
                        error != nullptr ? error : &ignored);
}

std::int32_t FreeWorldSpriteCount(const FreeWorldRef& ref) {
  const Game2DObjectStore* world = ResolveFreeWorld(ref);
  return world != nullptr ? world->Count() : 0;
}

// The && keeps a missing world from being dereferenced and answers false for it.
bool FreeWorldSetValue(const FreeWorldRef& ref, const std::string& name, std::int32_t code, float value) {
  Game2DObjectStore* world = ResolveFreeWorld(ref);
  return world != nullptr && world->SetValue(name, code, value);
}

bool FreeWorldGetSpriteState(const FreeWorldRef& ref, const std::string& name, FreeSpriteState* out) {
  const FreeObject* o = FreeWorldFindSprite(ref, name);
  // Unlike FreeWorldQuerySprite, a null out counts as failure. The braces below fill
  // FreeSpriteState by position, so their order must follow its fields; two swapped neighbours of
  // one type would compile and carry wrong values.
  if (o == nullptr || out == nullptr) return false;
  *out = FreeSpriteState{o->kind,   o->frame,   o->size,    o->x,     o->y,        o->w,
                         o->h,      o->pivotX,  o->pivotY,  o->scaleX, o->scaleY,  o->rot,
                         o->alpha,  o->rgb,     o->layer,   o->visible, o->flipX,  o->flipY,
                         o->hit,    o->anim,    o->animTime, o->animLength, o->animLoop, o->animDone};
  return true;
}

// The counterpart of FreeWorldGetSpriteState: it writes back the same 24 values, so a state that
// was read can be put back whole. A field added to one has to be added to the other. Values are
// taken without range checks.
bool FreeWorldSetSpriteState(const FreeWorldRef& ref, const std::string& name, const FreeSpriteState& state) {
  FreeObject* o = FreeWorldFindSprite(ref, name);
  if (o == nullptr) return false;
  o->kind = state.kind;
  // Two fields change name on the way: image is the object's frame, and animFinished is its
  // animDone.
  o->frame = state.image;
  o->size = state.size;
  o->x = state.x;
  o->y = state.y;
  o->w = state.w;
  o->h = state.h;
  o->pivotX = state.pivotX;
  o->pivotY = state.pivotY;
  o->scaleX = state.scaleX;
  o->scaleY = state.scaleY;
  o->rot = state.rot;
  o->alpha = state.alpha;
  o->rgb = state.rgb;
  o->layer = state.layer;
  o->visible = state.visible;
  o->flipX = state.flipX;
  o->flipY = state.flipY;
  o->hit = state.hit;
  o->anim = state.anim;
  o->animTime = state.animTime;
  o->animLength = state.animLength;
  o->animLoop = state.animLoop;
  o->animDone = state.animFinished;
  return true;
}

bool Game2DCreateBoard(const std::string& name, std::int32_t width, std::int32_t height, std::int32_t fill,
                       std::string* error) {
  return Game2DBoardStore::Instance().CreateBoard(name, width, height, fill, error);
}

// True means that the name is valid, not that the board exists: a valid name without a board gives
// a default BoardInfo, whose fields tell. A bad name or null out answers false and writes nothing.
bool Game2DBoardInfo(const std::string& name, BoardInfo* out) {
  if (out == nullptr || !game2d::IsValidStoreName(name)) return false;
  *out = BoardInfo{};
  if (const auto* board = Game2DBoardStore::Instance().FindBoard(name)) {
    *out = BoardInfo{true, board->width, board->height, board->stamp, Game2DBoardStore::Instance().IsBoardProtected(name)};
  }
  return true;
}

bool Game2DBoardCells(const std::string& name, std::int32_t* width, std::int32_t* height,
                      std::vector<std::int32_t>* cells, std::uint64_t* revision) {
  // Outputs are cleared before any check, so a failed call never leaves old values in them. Each
  // of them may be null.
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  if (cells != nullptr) cells->clear();
  if (revision != nullptr) *revision = 0;
  if (!game2d::IsValidStoreName(name)) return false;
  const auto* board = Game2DBoardStore::Instance().FindBoard(name);
  // Here a missing board is a failure, unlike in Game2DBoardInfo.
  if (board == nullptr) return false;
  if (width != nullptr) *width = board->width;
  if (height != nullptr) *height = board->height;
  // The caller gets its own copy; changing it does not touch the board until it is written back.
  if (cells != nullptr) *cells = board->cells;
  // This is the value to pass as expected to Game2DSetBoardCells, which answers -1 for a stale
  // version.
  if (revision != nullptr) *revision = board->stamp;
  return true;
}

// The cell count travels beside width and height, so the store can see all three. The answers are
// those of AccessWriteAnswer.
std::int32_t Game2DSetBoardCells(const std::string& name, std::uint64_t expected, std::int32_t width,
                                 std::int32_t height, const std::vector<std::int32_t>& cells,
                                 std::uint64_t* revision) {
  return AccessWriteAnswer(Game2DBoardStore::Instance().SetBoardCells(name, expected, width, height, cells.data(),
                                                                      cells.size(), revision));
}

// Works as Game2DBoardInfo does: true with a default ListInfo when the name is valid but no list
// has it.
bool Game2DListInfo(const std::string& name, ListInfo* out) {
  if (out == nullptr || !game2d::IsValidStoreName(name)) return false;
  *out = ListInfo{};
  if (const auto* list = Game2DBoardStore::Instance().FindList(name)) {
    *out = ListInfo{true, static_cast<std::int32_t>(list->elements.size()), list->stamp, Game2DBoardStore::Instance().IsListProtected(name)};
  }
  return true;
}

// Follows Game2DBoardCells: outputs cleared first, false for a missing list, items copied, and the
// stamp given for a later Game2DSetListItems.
bool Game2DListItems(const std::string& name, std::vector<std::string>* items, std::uint64_t* revision) {
  if (items != nullptr) items->clear();
  if (revision != nullptr) *revision = 0;
  if (!game2d::IsValidStoreName(name)) return false;
  const auto* list = Game2DBoardStore::Instance().FindList(name);
  if (list == nullptr) return false;
  if (items != nullptr) *items = list->elements;
  if (revision != nullptr) *revision = list->stamp;
  return true;
}

// Items come by value and are moved on, so a caller that moves its vector in avoids copying the
// texts.
std::int32_t Game2DSetListItems(const std::string& name, std::uint64_t expected, std::vector<std::string> items,
                                std::uint64_t* revision) {
  return AccessWriteAnswer(Game2DBoardStore::Instance().SetListItems(name, expected, std::move(items), revision));
}

// Active and running are separate questions to the host: ResolveFreeWorld depends on the first,
// ShowRpgMessageScene on the second.
bool Game2DIsActive() { return Game2DHost::Instance().IsActive(); }
bool Game2DIsRunning() { return Game2DHost::Instance().IsRunning(); }
std::int32_t Game2DMode() { return Game2DHost::Instance().Mode(); }

bool Game2DBeginMode(std::int32_t width, std::int32_t height, std::int32_t steps_per_second, std::int32_t kind) {
  return Game2DHost::Instance().BeginMode(width, height, steps_per_second, kind);
}

std::string RunRpgScene(std::int32_t kind, const std::string& text, std::int32_t number,
                        const std::string& second_text) {
  return Game2DHost::Instance().RunRpgScene(kind, text, number, second_text);
}

bool Game2DIsActionKey(std::int32_t virtual_key) {
  // Without this test a binding whose second slot holds 0 would match key 0.
  if (virtual_key == 0) return false;
  const Game2DKeyConfig& config = Game2DHost::Instance().KeyConfig();
  // Either of an action's two keys is enough, and the bindings are read on each call, so a changed
  // key counts at once.
  for (int action = 0; action < kGame2DActionCount; ++action) {
    const Game2DKeyBinding binding = GetBindingEntry(config, action);
    if (binding.key1 == virtual_key || binding.key2 == virtual_key) return true;
  }
  return false;
}

game2d::IGame2DPlatform* Game2DHostPlatform() { return Game2DHost::Instance().Platform(); }

void ShowRpgMessageScene(const std::string& text) {
  // An empty text shows nothing, and no scene is started while a game is running. The caller is
  // not told in either case, and the scene's own answer is dropped as well.
  if (text.empty() || Game2DIsRunning()) return;
  RunRpgScene(4, text, 1, {});
}

void Game2DSetWindowSkin(const std::string& image, std::int32_t border) {
  Game2DHost::Instance().UiLayer().SetSkin(image, border);
}

}  // namespace torvex
