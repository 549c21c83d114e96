// Plain functions through which code outside the 2D host (the genre
// plug-in's callback table, the genre hosts, script functions and scenario
// commands) reaches the running game. They keep no state: each finds the
// host, its free world or the board and list store itself and answers in
// plain values, so that no caller keeps a pointer into the host. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

namespace game2d {
class IGame2DPlatform;
}
class Game2DObjectStore;
struct FreeObject;
struct SpriteCommand;

/// Which free world a call acts on: an explicit one, else (when following
/// is allowed) the host's, but only while a game is open in the free mode.
struct FreeWorldRef {
  Game2DObjectStore* world = nullptr;
  bool followHost = true;
};
/// The world of `ref`; null when there is none.
Game2DObjectStore* ResolveFreeWorld(const FreeWorldRef& ref);

/// The whole state of one sprite of the free world.
struct FreeSpriteState {
  std::int32_t kind = 0;
  std::int32_t image = 0;
  std::int32_t size = 0;
  float x = 0, y = 0, w = 0, h = 0;
  float pivotX = 0, pivotY = 0;
  float scaleX = 0, scaleY = 0;
  float rot = 0;
  float alpha = 0;
  std::uint32_t rgb = 0;
  std::int32_t layer = 0;
  bool visible = false, flipX = false, flipY = false, hit = false;
  std::int32_t anim = 0;
  float animTime = 0;
  float animLength = 0;
  bool animLoop = false, animFinished = false;
};

/// What FreeWorldSetSpriteLook gives a sprite.
struct FreeSpriteLook {
  bool plainRect = false;
  std::int32_t image = 0;
  std::int32_t anim = 0;
  std::int32_t rgb = 0;
  float x = 0, y = 0, w = 0, h = 0;
  float alpha = 0;
  std::int32_t layer = 0;
};

/// What FreeWorldQuerySprite reads.
struct FreeSpriteQuery {
  std::int32_t image = 0;
  std::int32_t anim = 0;
  float w = 0, h = 0;
};

/// The error text of the adding functions without a free world.
inline constexpr const char* kNoFreeWorldText = "自由な世界がありません";

FreeObject* FreeWorldFindSprite(const FreeWorldRef& ref, const std::string& name);
bool FreeWorldHasSprite(const FreeWorldRef& ref, const std::string& name);
bool FreeWorldQuerySprite(const FreeWorldRef& ref, const std::string& name, FreeSpriteQuery* out);
/// A plain rectangle (kind 2, no image) or a picture of the look's image
/// and animation, at the look's place, colour, opacity and layer, centred
/// on its pivot, unscaled, unrotated, visible, not hit-tested, its
/// animation looping from the start; flips, size and text stay.
bool FreeWorldSetSpriteLook(const FreeWorldRef& ref, const std::string& name, const FreeSpriteLook& look);
FreeObject* FreeWorldSetSpriteVisible(const FreeWorldRef& ref, const std::string& name, bool visible);
void FreeWorldRemoveSprite(const FreeWorldRef& ref, const std::string& name);
/// The adding functions: false with the error text (the store's own, or
/// kNoFreeWorldText).
bool FreeWorldAddRect(const FreeWorldRef& ref, const std::string& name, float x, float y, float w, float h,
                      std::int32_t rgb, float alpha, std::int32_t layer, std::string* error);
bool FreeWorldAddSprite(const FreeWorldRef& ref, const std::string& name, const std::string& reference, float x,
                        float y, std::int32_t layer, std::string* error);
/// A size below 1 becomes 24.
bool FreeWorldAddText(const FreeWorldRef& ref, const std::string& name, const std::string& text, float x, float y,
                      std::int32_t size, std::int32_t rgb, std::int32_t layer, std::string* error);
std::int32_t FreeWorldSpriteCount(const FreeWorldRef& ref);
bool FreeWorldSetValue(const FreeWorldRef& ref, const std::string& name, std::int32_t code, float value);
/// Starts the requests as one tween group (see Game2DObjectStore::StartTweens):
/// the number started, 0 without a world.
std::int32_t FreeWorldTween(const FreeWorldRef& ref, const std::string& name,
                            const std::vector<SpriteCommand>& requests, float seconds, std::int32_t easing,
                            const std::string& tag);
/// The object's running tweens; 0 without a world or object.
std::int32_t FreeWorldTweenCount(const FreeWorldRef& ref, const std::string& name);
bool FreeWorldGetSpriteState(const FreeWorldRef& ref, const std::string& name, FreeSpriteState* out);
/// Every field written as given, without limits; name and text stay.
bool FreeWorldSetSpriteState(const FreeWorldRef& ref, const std::string& name, const FreeSpriteState& state);

/// A board or list as a caller sees it; all zero when it does not exist.
struct BoardInfo {
  bool exists = false;
  std::int32_t width = 0, height = 0;
  std::uint64_t revision = 0;
  bool held = false;
};
struct ListInfo {
  bool exists = false;
  std::int32_t itemCount = 0;
  std::uint64_t revision = 0;
  bool held = false;
};

bool Game2DCreateBoard(const std::string& name, std::int32_t width, std::int32_t height, std::int32_t fill,
                       std::string* error);
/// False for an invalid name; else true, `exists` telling whether the
/// board is there.
bool Game2DBoardInfo(const std::string& name, BoardInfo* out);
/// The outputs cleared first; false for an invalid name or no board.
bool Game2DBoardCells(const std::string& name, std::int32_t* width, std::int32_t* height,
                      std::vector<std::int32_t>* cells, std::uint64_t* revision);
/// The writers with a revision check: 1 written (the new revision out);
/// -1 changed since `expected`, -2 held by a rebuild (the current revision
/// out, both); -3 no such board or list; 0 an invalid name or content.
std::int32_t Game2DSetBoardCells(const std::string& name, std::uint64_t expected, std::int32_t width,
                                 std::int32_t height, const std::vector<std::int32_t>& cells,
                                 std::uint64_t* revision);
bool Game2DListInfo(const std::string& name, ListInfo* out);
bool Game2DListItems(const std::string& name, std::vector<std::string>* items, std::uint64_t* revision);
std::int32_t Game2DSetListItems(const std::string& name, std::uint64_t expected, std::vector<std::string> items,
                                std::uint64_t* revision);

bool Game2DIsActive();
bool Game2DIsRunning();
/// 0 shmup, 1 platform, 2 rpg, 3 tactics, 4 free.
std::int32_t Game2DMode();
bool Game2DBeginMode(std::int32_t width, std::int32_t height, std::int32_t steps_per_second, std::int32_t kind);
/// The result word of an RPG scene (kind 1 battle, 2 menu, 3 shop, 4
/// message) run as a nested game.
std::string RunRpgScene(std::int32_t kind, const std::string& text, std::int32_t number,
                        const std::string& second_text);
/// The text as a message scene (RunRpgScene kind 4); nothing for an empty
/// text or while Game2D.run drives frames.
void ShowRpgMessageScene(const std::string& text);
/// Whether the code is the first or second key of an action binding (pad
/// buttons are not looked at).
bool Game2DIsActionKey(std::int32_t virtual_key);
/// Null before the engine installs its platform.
game2d::IGame2DPlatform* Game2DHostPlatform();
/// The UI window skin; a border of 0 or less means 8.
void Game2DSetWindowSkin(const std::string& image, std::int32_t border);

}  // namespace torvex
