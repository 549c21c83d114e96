// Cue points (positions in ms with caller ids, each fired once) and the fade
// controller (gain of a fade-in or fade-out over a duration in ms). Neither
// has a lock: the owning player coordinates its threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velaudio {

class CuePointManager final {
 public:
  bool Add(int ms, int id);
  void Clear() { m_entries.clear(); }
  void ResetFired();
  /// Fires, in list order, every cue not yet fired whose ms <= position_ms.
  void Fire(int position_ms, const std::function<void(int)>& callback);
  std::string Dump() const;

 private:
  struct Entry {
    int ms;
    int id;
    bool fired;
  };
  std::vector<Entry> m_entries;
};

enum class FadeMode : int { kNone = 0, kFadeIn = 1, kFadeOut = 2 };
enum class FadeCurve : int { kLinear = 0, kEaseIn = 1, kEaseOut = 2 };

class FadeController final {
 public:
  int StartFadeIn(int ms);
  int StartFadeOut(int ms);
  bool IsActive() const { return m_mode != FadeMode::kNone; }
  void Advance(int step_ms);
  float Volume() const { return m_volume; }
  bool finished() const { return m_finished; }
  FadeMode mode() const { return m_mode; }
  void set_curve(FadeCurve curve) { m_curve = curve; }
  std::string Dump() const;

 private:
  FadeMode m_mode = FadeMode::kNone;
  int m_duration = 0;
  int m_elapsed = 0;
  float m_volume = 1.0f;
  bool m_finished = false;
  FadeCurve m_curve = FadeCurve::kLinear;
};

}  // namespace velaudio
