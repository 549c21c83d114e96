// The free 2D mode's named objects, which the script places itself:
// sprites cut from loaded sheets, texts and filled rectangles, each under a
// unique name. The store runs their property tweens, sheet animations and
// blinking once per fixed step, queues an event when each of them ends,
// answers hit tests in layer and creation order and draws what is visible
// in that order. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/game2d/sprites/sprite_commands.h"
#include "runtime/game2d/sprites/tweens.h"
#include "runtime/game2d/worlds/hud_layout.h"

namespace vk2d {
class ISpriteBatch2D;
}

namespace torvex {

namespace game2d {
class IGame2DPlatform;
}
struct DrawTools2D;
struct GestureEvent2D;
struct Game2DResumeState;
class IGame2DFreeServices;

/// 0 sprite, 1 text, 2 filled rectangle.
inline constexpr std::int32_t kFreeObjectSprite = 0, kFreeObjectText = 1, kFreeObjectRect = 2;

/// The code of a property name (see ParseObjectProperty); -1 for any other.
std::int32_t FreePropertyCode(const std::string& name);

struct FreeObject {
  std::string name;
  std::int32_t kind = kFreeObjectSprite;
  std::int32_t frame = 0;  ///< sprite handle
  std::string text;
  std::int32_t size = 24;
  float x = 0, y = 0, w = 0, h = 0;  ///< w, h 0: the frame's own size
  float pivotX = 0.5f, pivotY = 0.5f;
  float scaleX = 1, scaleY = 1;
  float rot = 0;  ///< degrees
  float alpha = 1;
  std::uint32_t rgb = 0xFFFFFF;
  std::int32_t layer = 0;  ///< 0..99
  bool visible = true;
  bool flipX = false, flipY = false, hit = false;
  std::int32_t anim = 0;
  float animTime = 0;  ///< seconds into the animation
  float flashLeft = 0;     ///< seconds of blinking left
  float flashPeriod = 0.1f;
  std::int32_t sequence = 0;
  bool removed = false;
  float animLength = 0;  ///< seconds, 0 while unknown
  bool animLoop = true, animDone = false;
  float flashTime = 0;
  TextTexture textTexture;  ///< of a text object: its text at its size

  /// False for codes 16, 20 and outside the table.
  bool GetProperty(std::int32_t code, float* value) const;
  /// The property's clamps; codes 16, 20 and outside change nothing.
  void ApplyProperty(std::int32_t code, float value);
  /// Blinking and in the hidden half of a blink.
  bool InHiddenBlink() const;
  /// The world rectangle it is drawn in before its turn: w x h times its
  /// scale, mirrored by a flip, placed by its pivot (left and top the
  /// smaller edges, width and height not below 0); false when a side is 0.
  bool DrawnRect(float* left, float* top, float* width, float* height) const;
};

/// A tween, animation or blink that ended: its word and the object's name.
struct FreeObjectEvent {
  std::string word;
  std::string name;
};

/// An event of the free mode for the host to deliver: the flag given to
/// Game2D.pushEvent (else 0) and, for an object's event, where the object
/// was.
struct FreeEvent {
  std::string word;
  std::uint8_t flag = 0;
  float x = 0, y = 0;
};

/// A script timer of the free mode.
struct FreeTimer {
  std::string name;
  float interval = 0;  ///< seconds
  float left = 0;
  bool repeat = false;
};

class Game2DObjectStore final {
 public:
  /// Objects live at once at most.
  static constexpr std::int32_t kMaxObjects = 4096;
  /// Script events waiting at most.
  static constexpr std::size_t kMaxPushedEvents = 256;
  /// Script timers at most.
  static constexpr std::size_t kMaxTimers = 64;

  /// Validates and appends a prepared record; false with the error text
  /// for a name of other than 1..64 bytes of a-z A-Z 0-9 - . _, a name in
  /// use or a full store.
  bool AddObject(FreeObject object, std::string* error);
  /// A sprite object; w and h not below 0, pivot at the centre.
  bool AddSpriteObject(const std::string& name, std::int32_t frame, float x, float y, float w, float h,
                       std::int32_t layer, std::string* error);
  /// A filled rectangle with its pivot at the top-left corner: w and h
  /// not below 0, rgb cut to 24 bits, alpha held to 0..1 (NaN gives 0).
  bool AddRect(const std::string& name, float x, float y, float w, float h, std::uint32_t rgb, float alpha,
               std::int32_t layer, std::string* error);
  /// A text object (a size below 1 becomes 24) with its pivot at the
  /// top-left corner; laid out (w, h) at the next draw.
  bool AddText(const std::string& name, const std::string& text, float x, float y, std::int32_t size,
               std::uint32_t rgb, std::int32_t layer, std::string* error);
  /// The slot of a live object; -1 when none has the name.
  std::int32_t IndexOf(const std::string& name) const;
  FreeObject* Find(const std::string& name);
  const FreeObject* Find(const std::string& name) const;
  /// Live objects.
  std::int32_t Count() const { return static_cast<std::int32_t>(m_index.size()); }
  /// Game2D.setSprite: a property by its name from a number or a text
  /// (colours and numbers as sprite commands write them, a text's text
  /// from a number, an animation by picture reference through the host's
  /// services); false, the object unchanged, with the script's message.
  bool SetValueByName(IGame2DFreeServices* services, const std::string& name, const std::string& property,
                      bool isText, const std::string& text, double number, std::string& error);
  /// Game2D.sprite: a property by its name, the text of code 16, else the
  /// number; false (empty, 0) for an unknown object or name.
  bool GetValueByName(const std::string& name, const std::string& property, bool& isText, std::string& text,
                      double& number) const;
  /// False for an unknown name or an unreadable code (16, 20, outside).
  bool GetValue(const std::string& name, std::int32_t code, float* value) const;
  /// False, nothing changed, for an unknown name, codes 16 and 20 and up,
  /// and NaN; running tweens of the property stop without an event.
  bool SetValue(const std::string& name, std::int32_t code, float value);
  /// False unless the object is a text.
  bool SetText(const std::string& name, const std::string& text);
  bool SetAnim(const std::string& name, std::int32_t anim, float length, bool loop);
  /// Seconds above 0 blink for that long (phases of `period`, 0.1 when
  /// not above 0, starting hidden); otherwise blinking stops.
  bool Flash(const std::string& name, float seconds, float period);
  /// The number of requests started (see the tween rules of the mode).
  std::int32_t StartTweens(const std::string& name, const std::vector<SpriteCommand>& requests, float seconds,
                           std::int32_t easing, const std::string& tag);
  /// Cancels the object's tweens without events; how many.
  std::int32_t StopTweens(const std::string& name);
  bool IsTweening(const std::string& name) const;
  /// The object's running tweens; 0 for an unknown name.
  std::int32_t TweenCountOf(const std::string& name) const;
  std::size_t TweenCount() const { return m_tweens.Size(); }
  /// Marks the object removed (its name is free at once); the record goes
  /// at the end of the next step.
  bool Remove(const std::string& name);
  /// Removes the object and lets go of its text texture and drag.
  bool Destroy(const std::string& name);
  /// Empties the store; the score, steps and host state stay.
  void Clear();
  /// Clear, the text textures let go of at the next draw.
  void ClearAll();
  /// Clear and every piece of host state: score, steps, events, drag and
  /// swipe origin.
  void Reset();
  void Compact();
  /// Advances tweens, animations and blinking by dt seconds (0..3600).
  void Step(float dt);
  /// The events the last steps queued, in order.
  const std::vector<FreeObjectEvent>& Events() const { return m_events; }
  /// One fixed step of the mode: the script's queued events (also when dt
  /// is not above 0), then Step and its events at their objects'
  /// positions, the time and step counted, then the timers that ran out
  /// (a repeating one at most once a step).
  void StepFree(float dt, std::vector<FreeEvent>& events);
  /// A script event for the next step; nothing for an empty word, the
  /// oldest dropped beyond 256.
  void PushEvent(const std::string& word, std::uint8_t flag);
  /// Replaces the timers of the name; seconds above 0 and a name start
  /// one (refused with a log line beyond 64), anything else only cancels.
  void AddTimer(const std::string& name, float seconds, bool repeat);
  const std::vector<FreeTimer>& Timers() const { return m_timers; }
  /// Seconds of free-mode time.
  double Elapsed() const { return m_elapsed; }
  /// The name of the topmost hit-enabled, visible object whose drawn
  /// rectangle (DrawnRect, right and bottom edges excluded) holds the world
  /// point; empty when none.
  std::string HitTest(float x, float y) const;
  /// The event word of a gesture whose points are world points (the host
  /// maps the screen through the picture's camera): with ":" and the
  /// object under it (a drag takes the object at its start and keeps it
  /// for "dragmove"; "drop" looks past it and ends the drag); a swipe
  /// keeps the object at its start as the swipe origin and ends any drag.
  std::string GestureEventWord(const GestureEvent2D& world_gesture);
  const std::string& SwipeOrigin() const { return m_swipeOrigin; }
  /// The visible objects, out of a hidden blink phase, by layer, then by
  /// creation.
  void BuildDrawList(std::vector<const FreeObject*>* list) const;
  std::vector<const FreeObject*> BuildDrawList() const;
  /// The visible objects, in a blink's hidden phase too (they are still
  /// touched), in the same order.
  std::vector<const FreeObject*> VisibleObjects() const;
  /// The store's own digest of every live object.
  std::uint64_t ObjectsHash() const;
  /// The free mode's game hash: ObjectsHash, the score and the steps.
  std::uint64_t StateHash() const;
  /// The free game's score; a save during a conversation keeps it.
  std::int32_t Score() const { return m_score; }
  void SetScore(std::int32_t score) { m_score = score; }
  std::uint64_t Steps() const { return m_steps; }
  /// A save's state of the free game: its score and time (objects, timers
  /// and events are built again by the stage script). False without a
  /// script name.
  bool FillResumeState(const std::string& script_name, Game2DResumeState& state) const;
  /// Score and time back from a free game's state; false with the reason
  /// for another mode's state.
  bool RestoreFromResume(const Game2DResumeState& state, std::string* error);

  /// A text object's texture of its text at its size, made now when the
  /// batch is ready (kept while text and size stay): w and h become its
  /// size, 0 and 0 for an empty text or one that cannot be made; false
  /// without a text object of the name or a texture.
  bool LayoutText(const std::string& name, vk2d::ISpriteBatch2D* batch, game2d::IGame2DPlatform* platform);
  /// Before a draw: the textures of removed texts go, and every text
  /// object is laid out.
  void UpdateTextTextures(vk2d::ISpriteBatch2D* batch, game2d::IGame2DPlatform* platform);
  /// The batch that held the text textures is gone: they are forgotten,
  /// not destroyed.
  void ForgetTextures();
  /// Each object of the draw list on batch layer 2 (rectangles with the
  /// plain texture, texts with their own once made).
  void Draw(const DrawTools2D& tools) const;

 private:
  void ReleaseTexture(FreeObject& object);
  void ListVisible(bool with_hidden_blinks, std::vector<const FreeObject*>* list) const;
  static bool LayOut(FreeObject& object, vk2d::ISpriteBatch2D* batch, game2d::IGame2DPlatform* platform);
  std::vector<FreeObject> m_objects;
  std::vector<FreeObjectEvent> m_events;
  TweenList m_tweens;
  std::int32_t m_nextSequence = 0;
  std::unordered_map<std::string, std::int32_t> m_index;
  bool m_compactPending = false;
  std::vector<TweenEntry> m_finished;
  std::vector<std::int32_t> m_remap;
  // The host's part.
  std::vector<std::uint32_t> m_texturesToDestroy;
  std::vector<FreeEvent> m_pushed;
  std::vector<FreeTimer> m_timers;
  double m_elapsed = 0;
  std::string m_dragged, m_swipeOrigin;
  std::int32_t m_score = 0;
  std::uint64_t m_steps = 0;
  mutable std::vector<const FreeObject*> m_drawList;
};

}  // namespace torvex
