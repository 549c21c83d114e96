// The free mode's side of its object store: the words of the pointer's
// gestures, the script's events and timers, the mode's step and its hash;
// and the mode's HUD values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "runtime/game2d/common/pointer_gestures.h"
#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/modes/free_mode_host.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/sprites/sprite_commands.h"
#include "runtime/game2d/state/resume_state.h"
#include "runtime/game2d/worlds/replay_log.h"

namespace torvex {

// Saves only the script's name, the score and the elapsed time, the last two being what
// RestoreFromResume takes back. Without a script name the given state is left untouched.
bool Game2DObjectStore::FillResumeState(const std::string& script_name, Game2DResumeState& state) const {
  if (script_name.empty()) return false;
  state = Game2DResumeState{};
  state.mode = 4;
  state.stageScript = script_name;
  state.score = m_score;
  state.elapsedSeconds = m_elapsed;
  return true;
}

bool Game2DObjectStore::RestoreFromResume(const Game2DResumeState& state, std::string* error) {
  error->clear();
  if (state.mode != 4) {
    *error = "フリーモードのブロックではありません";
    return false;
  }
  m_score = state.score;
  // A negative or NaN time fails the comparison and becomes 0.
  m_elapsed = state.elapsedSeconds > 0 ? state.elapsedSeconds : 0.0;
  return true;
}

// Makes the event word of a gesture, with ":" and the name of the object it concerns when there is
// one. It also remembers state between calls: m_dragged from the start of a drag to its drop, and
// m_swipeOrigin for the last swipe.
std::string Game2DObjectStore::GestureEventWord(const GestureEvent2D& world_gesture) {
  const float x = world_gesture.x, y = world_gesture.y;
  const float start_x = world_gesture.startX, start_y = world_gesture.startY;
  const std::int32_t kind = world_gesture.kind;
  std::string word = GestureName(kind);
  // A kind without a name makes no event and leaves a running drag alone.
  if (word.empty()) return word;
  // The range test needs the swipe kinds to be numbered in one run, with no other kind between
  // them.
  const bool swipe = kind >= kGestureSwipeLeft && kind <= kGestureSwipeDown;
  if (swipe) {
    // The object where the swipe began goes to m_swipeOrigin and not into the word.
    m_swipeOrigin = HitTest(start_x, start_y);
    m_dragged.clear();
    return word;
  }
  std::string target;
  if (kind == kGestureDrag) {
    // Tested at the point of the press, since the pointer may have left the object by now. The
    // moves that follow reuse this name whatever lies under them.
    m_dragged = HitTest(start_x, start_y);
    target = m_dragged;
  } else if (kind == kGestureDragMove) {
    target = m_dragged;
  } else if (kind == kGestureDrop) {
    FreeObject* dragged = Find(m_dragged);
    // The dragged object lies under the pointer and would hit itself. Its hit flag is off for the
    // one test, so the drop names what is beneath, and is put back only if it was on.
    const bool was_hit = dragged != nullptr && dragged->hit;
    if (was_hit) dragged->hit = false;
    target = HitTest(x, y);
    if (was_hit) dragged->hit = true;
    m_dragged.clear();
  } else {
    target = HitTest(x, y);
  }
  if (!target.empty()) word += ":" + target;
  return word;
}

void Game2DObjectStore::PushEvent(const std::string& word, std::uint8_t flag) {
  if (word.empty()) return;
  // A full list loses its oldest event, so the newest gets in.
  if (m_pushed.size() >= kMaxPushedEvents) m_pushed.erase(m_pushed.begin());
  m_pushed.push_back(FreeEvent{word, flag, 0, 0});
}

void Game2DObjectStore::AddTimer(const std::string& name, float seconds, bool repeat) {
  // Removing the old timer first makes a second call restart it, even when the list is full, and
  // makes a call with 0 seconds a way to cancel it.
  std::erase_if(m_timers, [&name](const FreeTimer& timer) { return timer.name == name; });
  if (!(seconds > 0) || name.empty()) return;
  if (m_timers.size() >= kMaxTimers) {
    Game2DLog("Game2D.addTimer: タイマーが多すぎます（フリーモードは " + std::to_string(kMaxTimers) + " まで）: " + name);
    return;
  }
  m_timers.push_back(FreeTimer{name, seconds, seconds, repeat});
}

// Hands out events in a fixed order: pushed ones, then those of the objects' step, then timers in
// list order.
void Game2DObjectStore::StepFree(float dt, std::vector<FreeEvent>& events) {
  for (FreeEvent& event : m_pushed) events.push_back(std::move(event));
  m_pushed.clear();
  // Pushed events are delivered even in a step without time; a dt of 0, below 0 or NaN moves
  // nothing else.
  if (!(dt > 0)) return;
  Step(dt);
  for (FreeObjectEvent& event : m_events) {
    FreeEvent out{std::move(event.word), 0, 0, 0};
    // The position is the one after the step. An object that is already gone leaves it at 0, 0.
    if (const FreeObject* o = Find(event.name)) {
      out.x = o->x;
      out.y = o->y;
    }
    events.push_back(std::move(out));
  }
  m_events.clear();
  m_elapsed += dt;
  ++m_steps;
  for (std::size_t i = 0; i < m_timers.size();) {
    FreeTimer& timer = m_timers[i];
    timer.left -= dt;
    if (timer.left > 0) {
      ++i;
      continue;
    }
    events.push_back(FreeEvent{timer.name, 0, 0, 0});
    if (!timer.repeat) {
      // The next timer moves into this index, so i stays.
      m_timers.erase(m_timers.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // One event a step however long the step was.
    timer.left += timer.interval;
    // With interval 1, a timer at -0.1 goes to 0.9 and keeps its rhythm. One at -2.8 only reaches
    // -1.8, so it starts over at 1 and does not owe events.
    if (!(timer.left > 0)) timer.left = timer.interval;
    ++i;
  }
}

std::uint64_t Game2DObjectStore::StateHash() const {
  std::uint64_t h = kReplayHashBasis;
  h = FnvMixU64(h, ObjectsHash());
  // Widened with its sign first, so a negative score mixes the same 64 bits on every platform.
  h = FnvMixU64(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(m_score)));
  return FnvMixU64(h, m_steps);
}

bool Game2DObjectStore::SetValueByName(IGame2DFreeServices* services, const std::string& name,
                                       const std::string& property, bool isText, const std::string& text,
                                       double number, std::string& error) {
  error.clear();
  FreeObject* object = Find(name);
  if (object == nullptr) {
    error = "物がありません: " + name;
    return false;
  }
  std::int32_t code = -1;
  if (!ParseObjectProperty(property, code)) {
    error = "知らない値の名前です: " + property;
    return false;
  }
  // Code 16 is the object's text, which only text objects take; a number written to it is turned
  // into text below.
  if (code == 16) {
    if (object->kind != kFreeObjectText) {
      error = "文字の物ではありません: " + name;
      return false;
    }
    std::string written = text;
    if (!isText) {
      char buffer[64];
      // Whole numbers lose their decimals: 3 gives "3" and 2.5 gives "2.5". Infinite, NaN and very
      // large values take the shorter general form.
      const bool whole = std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 1e15;
      std::snprintf(buffer, sizeof buffer, whole ? "%.0f" : "%.6g", number);
      written = buffer;
    }
    if (!SetText(name, written)) {
      error = "文字を入れられません";
      return false;
    }
    if (services != nullptr) services->LayoutFreeText(name);
    return true;
  }
  if (code == 11 && isText) {
    // An empty text takes the animation away by setting id 0.
    if (text.empty()) return SetAnim(name, 0, 0, true);
    // Without services the id is 0 and the call ends in the error below, so services is not null
    // past that point.
    const std::int32_t id = services != nullptr ? services->FindSheetFrame(text) : 0;
    if (id == 0) {
      error = "アニメがありません: " + text;
      return false;
    }
    float length = 0;
    bool loop = true;
    if (!services->SheetAnimation(id, &length, &loop)) {
      error = "アニメではありません: " + text;
      return false;
    }
    return SetAnim(name, id, length, loop);
  }
  double value = number;
  if (isText && !ParseCommandNumber(text, value)) {
    error = (code == 7 ? "色を読めません: " : "数を読めません: ") + text;
    return false;
  }
  if (!SetValue(name, code, static_cast<float>(value))) {
    error = "値を書けません: " + property;
    return false;
  }
  // Like a new text, this value needs the text laid out again.
  if (code == 17 && services != nullptr) services->LayoutFreeText(name);
  return true;
}

bool Game2DObjectStore::GetValueByName(const std::string& name, const std::string& property, bool& isText,
                                       std::string& text, double& number) const {
  // Cleared before the checks, so a false result leaves no values from an earlier call.
  isText = false;
  text.clear();
  number = 0;
  const FreeObject* object = Find(name);
  std::int32_t code = -1;
  if (object == nullptr || !ParseObjectProperty(property, code)) return false;
  if (code == kPropText) {
    isText = true;
    text = object->text;
    return true;
  }
  float value = 0;
  if (!GetValue(name, code, &value)) return false;
  number = value;
  return true;
}

std::int64_t FreeHudSource2D::Value(const std::string& key) {
  if (key == "score") return m_score;
  // The fraction is cut off: 59.9 seconds read as 59.
  if (key == "time" || key == "elapsed") return static_cast<std::int64_t>(m_elapsed);
  return m_state ? m_state(key) : 0;
}

}  // namespace torvex
