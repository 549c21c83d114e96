// The frame profiler of the 2D host: where each frame of Game2D.run spends
// its time (input, update, collide, build, submit, present), the frame's
// object counts and the time of the UI layer, the debug overlay and each
// genre. TORVEX_G2D_PROFILE chooses, at every Game2D.begin, log mode ("1",
// "log", "console": a summary every 60 frames and per run) or a CSV file
// (one row per frame, written when the run ends). Every operation does
// nothing while disabled. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/game2d/tools/debug_overlay.h"

namespace torvex {

/// 0 input, 1 update, 2 collide, 3 build, 4 submit, 5 present.
enum ProfilePhase : std::int32_t {
  kProfileInput = 0,
  kProfileUpdate,
  kProfileCollide,
  kProfileBuild,
  kProfileSubmit,
  kProfilePresent,
};
inline constexpr std::size_t kProfilePhases = 6;

/// The per-frame times other code adds, in ms.
enum ProfileAccumulator : std::int32_t {
  kProfileUi = 0,
  kProfileOverlay,
  kProfilePuzzle,
  kProfileCards,
  kProfileDefense,
  kProfileDungeon,
  kProfileRhythm,
  kProfileExplore,
  kProfileIdle,
  kProfilePhysics,
};
inline constexpr std::size_t kProfileAccumulators = 10;

/// One frame, in CSV column order (run, other_ms and work_ms are worked out
/// when a row is written).
struct FrameSample {
  std::uint32_t frame = 0;
  float totalMs = 0;
  std::int32_t steps = 0;
  std::array<float, kProfilePhases> phaseMs{};
  std::int32_t bullets = 0, enemies = 0, items = 0, particles = 0, sprites = 0, drawCalls = 0, dropped = 0,
               tiles = 0, npcs = 0, textNew = 0;
  float textMs = 0;
  std::int32_t mode = -1;
  std::int32_t units = 0;
  float aiMs = 0;
  std::int32_t overlay = 0, freeSprites = 0, tweens = 0;
  std::array<float, kProfileAccumulators> accumulators{};
};

/// What the RPG and tactics hosts count of a frame for its sample; each
/// host fills the fields it has, the rest stay 0.
struct GenreProfileSample {
  std::int32_t tiles = 0, npcs = 0, units = 0;
  double aiMs = 0;
  std::int32_t overlay = 0, textNew = 0;
  double textMs = 0;
  std::int32_t mode = 0;
};

/// max(0, total - (input + update + build + submit + present)): collide
/// lies inside update.
float ProfileOtherMs(const FrameSample& sample);
/// max(0, total - present).
float ProfileWorkMs(const FrameSample& sample);
/// The summary line of samples [first, last) under `label`.
std::string ProfileSummary(const std::vector<FrameSample>& samples, std::size_t first, std::size_t last,
                           const char* label, std::uint32_t run);

inline constexpr std::size_t kProfileReserved = 4096, kProfileMaxSamples = 72000;

class FrameProfiler {
 public:
  /// Steady-clock nanoseconds.
  using Clock = std::int64_t (*)();
  explicit FrameProfiler(Game2DSwitchReader reader = nullptr, Clock clock = nullptr);

  void SetGate(Game2DDevGate gate) { m_gate = gate; }
  /// Reads the switch (at every Game2D.begin). Without a gate, or when the
  /// gate refuses, the profiler stays off.
  void Init();
  bool Enabled() const { return m_enabled; }
  bool CsvMode() const { return m_csv; }
  const std::string& CsvPath() const { return m_path; }

  void BeginFrame();
  /// Ends the frame with the host's counters (`counters`' frame, total,
  /// steps, phases and accumulators are filled here).
  void EndFrame(const FrameSample& counters);
  void EndRun();
  void BeginPhase(std::int32_t phase);
  void EndPhase(std::int32_t phase);
  /// Adds measured ms to an accumulator (while enabled).
  void Add(ProfileAccumulator which, double ms);
  void SetSteps(std::int32_t steps) { m_steps = steps; }

  const std::vector<FrameSample>& Samples() const { return m_samples; }
  std::uint64_t FrameNumber() const { return m_frameNumber; }

 private:
  void WriteCsv();

  Game2DSwitchReader m_reader;
  Clock m_now;
  Game2DDevGate m_gate = nullptr;
  bool m_enabled = false;
  bool m_csv = false;
  std::string m_path;
  std::int32_t m_steps = 0;
  std::uint64_t m_frameNumber = 0;
  std::uint32_t m_runNumber = 0;
  bool m_frameOpen = false;
  std::int64_t m_frameStart = 0;
  std::array<std::int64_t, kProfilePhases> m_phaseStart{};
  std::array<double, kProfilePhases> m_phaseMs{};
  std::vector<FrameSample> m_samples;
  std::uint64_t m_summarised = 0;
  std::array<double, kProfileAccumulators> m_accumulators{};
};

/// Ends its phase when it leaves its scope.
class PhaseTimer {
 public:
  PhaseTimer(FrameProfiler& profiler, std::int32_t phase) : m_profiler(profiler), m_phase(phase) {
    m_profiler.BeginPhase(phase);
  }
  ~PhaseTimer() { m_profiler.EndPhase(m_phase); }
  PhaseTimer(const PhaseTimer&) = delete;
  PhaseTimer& operator=(const PhaseTimer&) = delete;

 private:
  FrameProfiler& m_profiler;
  std::int32_t m_phase;
};

}  // namespace torvex
