/*
 * Times frames and their phases, keeps one sample per frame and reports them as log summaries or
 * CSV rows. Init decides from the switch and the gate whether anything is recorded; when it is
 * not, the other calls return at once. BeginFrame opens a frame, BeginPhase, EndPhase and Add fill
 * it, and EndFrame turns it into a sample. EndRun summarises the stored samples, writes them out
 * in CSV mode and empties the store for the next run.
 */
#include "runtime/game2d/tools/frame_profiler.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

#include "runtime/core/dev_switches.h"
#include "runtime/game2d/game2d_log.h"

namespace torvex {
namespace {

constexpr std::size_t kProfilerMaxSwitchChars = 1024;
constexpr std::uint64_t kProfilerSummaryFrames = 60;
// The columns must stay in the order in which ProfilerCsvRow writes its fields.
constexpr const char* kProfilerCsvHeader =
    "run,frame,total_ms,steps,input_ms,update_ms,collide_ms,build_ms,submit_ms,present_ms,other_ms,work_ms,bullets,"
    "enemies,items,particles,sprites,draw_calls,dropped,tiles,npcs,text_new,text_ms,mode,units,ai_ms,overlay,"
    "free_sprites,tweens,ui_ms,dbg_ms,puzzle_ms,card_ms,td_ms,dg_ms,rm_ms,ex_ms,ic_ms,ph_ms\n";

std::int64_t ProfilerSteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Characters as the switch counts them: UTF-16 units (a four-byte UTF-8
// sequence is two).
std::size_t ProfilerSwitchLength(const std::string& text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;
  }
  return units;
}

// One CSV row; numbers written without the locale, so the decimal point is
// always '.'.
void ProfilerCsvRow(const FrameSample& s, std::uint32_t run, std::string* row) {
  char buffer[32];
  const auto integer = [&](std::int64_t value) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    row->append(buffer, end);
    row->push_back(',');
  };
  const auto fixed = [&](float value) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, 4);
    // A value too long for the buffer leaves its cell empty; the comma still follows, so later
    // columns stay in place.
    row->append(buffer, result.ec == std::errc() ? result.ptr : buffer);
    row->push_back(',');
  };
  integer(run);
  integer(s.frame);
  fixed(s.totalMs);
  integer(s.steps);
  for (const float phase : s.phaseMs) fixed(phase);
  fixed(ProfileOtherMs(s));
  fixed(ProfileWorkMs(s));
  for (const std::int32_t count : {s.bullets, s.enemies, s.items, s.particles, s.sprites, s.drawCalls, s.dropped,
                                   s.tiles, s.npcs, s.textNew}) {
    integer(count);
  }
  fixed(s.textMs);
  integer(s.mode);
  integer(s.units);
  fixed(s.aiMs);
  integer(s.overlay);
  integer(s.freeSprites);
  integer(s.tweens);
  for (const float ms : s.accumulators) fixed(ms);
  // Every field ended with a comma; the last one becomes the line end.
  row->back() = '\n';
}

}  // namespace

// Collision time is not part of the sum, so it lands in the remainder unless another phase covers
// it. A total of 16 with input 1, update 4, build 2, submit 1 and present 6 leaves 2. Phases that
// add up to more than the total give 0.
float ProfileOtherMs(const FrameSample& s) {
  const float counted = s.phaseMs[kProfileInput] + s.phaseMs[kProfileUpdate] + s.phaseMs[kProfileBuild] +
                        s.phaseMs[kProfileSubmit] + s.phaseMs[kProfilePresent];
  return std::max(0.0f, s.totalMs - counted);
}

float ProfileWorkMs(const FrameSample& s) { return std::max(0.0f, s.totalMs - s.phaseMs[kProfilePresent]); }

// Covers the samples from `first` up to but not including `last`, which is cut to the stored
// count. Times are averaged, while the object counts are the highest seen in a single frame.
std::string ProfileSummary(const std::vector<FrameSample>& samples, std::size_t first, std::size_t last,
                           const char* label, std::uint32_t run) {
  last = std::min(last, samples.size());
  const std::size_t n = last > first ? last - first : 0;
  double total = 0;
  std::array<double, kProfilePhases> phases{};
  std::int32_t bullets = 0, enemies = 0, particles = 0, sprites = 0, tiles = 0;
  std::vector<float> totals;
  totals.reserve(n);
  for (std::size_t i = first; i < last; ++i) {
    const FrameSample& s = samples[i];
    total += s.totalMs;
    totals.push_back(s.totalMs);
    for (std::size_t p = 0; p < kProfilePhases; ++p) phases[p] += s.phaseMs[p];
    bullets = std::max(bullets, s.bullets);
    enemies = std::max(enemies, s.enemies);
    particles = std::max(particles, s.particles);
    sprites = std::max(sprites, s.sprites);
    tiles = std::max(tiles, s.tiles);
  }
  // An empty range divides by 1 and so reports zeros.
  const double count = n > 0 ? static_cast<double>(n) : 1.0;
  const double average = total / count;
  for (double& phase : phases) phase /= count;
  double slow = 0;
  if (n > 0) {
    std::sort(totals.begin(), totals.end());
    // The frame time at the 99 % position of the sorted list: index 59 of 60, the slowest, or
    // index 198 of 200, the second slowest.
    slow = totals[std::min(static_cast<std::size_t>(static_cast<double>(n) * 0.99), n - 1)];
  }
  char line[512];
  std::snprintf(line, sizeof line,
                "測定 %s（run %d・%zu コマ）: 平均 %.2fms（%.1ffps）・遅い 1%% %.2fms・働いた %.2fms ／ 入力 %.3f・動き "
                "%.3f・当たり %.3f・並べ %.3f・送る %.3f・出す %.3f ms ／ 最大 弾 %d・敵 %d・粒 %d・絵 %d・タイル %d",
                label, static_cast<int>(run), n, average, average > 0 ? 1000.0 / average : 0.0, slow,
                average - phases[kProfilePresent], phases[0], phases[1], phases[2], phases[3], phases[4], phases[5],
                bullets, enemies, particles, sprites, tiles);
  return line;
}

FrameProfiler::FrameProfiler(Game2DSwitchReader reader, Clock clock)
    : m_reader(reader != nullptr ? reader : &GetDeveloperEnv), m_now(clock != nullptr ? clock : &ProfilerSteadyNow) {}

void FrameProfiler::Init() {
  // Everything is reset before the early returns, so a repeated Init that finds the switch off
  // also stops recording. Run and frame numbers are left to continue.
  m_enabled = m_csv = false;
  m_path.clear();
  m_samples.clear();
  m_summarised = 0;
  m_frameOpen = false;
  m_steps = 0;
  const std::optional<std::string> value = m_reader("TORVEX_G2D_PROFILE");
  if (!value || value->empty() || ProfilerSwitchLength(*value) >= kProfilerMaxSwitchChars || *value == "0") return;
  // No gate installed means no one vouched for a developer build.
  if (m_gate == nullptr || !m_gate()) return;
  m_enabled = true;
  std::string lowered = *value;
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // "1", "log" and "console" in any letter case select the log; any other text is the CSV path,
  // taken from the value as written because case can matter in file names.
  m_csv = lowered != "1" && lowered != "log" && lowered != "console";
  if (m_csv) m_path = *value;
  // Room is set aside now so that early samples do not cause reallocations inside measured frames.
  m_samples.reserve(kProfileReserved);
  Game2DLog("測定: 1 コマの内訳を記録します（" + (m_csv ? m_path : std::string("記録へ 60 コマごと")) + "）");
}

void FrameProfiler::BeginFrame() {
  if (!m_enabled) return;
  m_frameStart = m_now();
  m_phaseMs.fill(0);
  m_steps = 0;
  m_accumulators.fill(0);
  m_frameOpen = true;
}

void FrameProfiler::BeginPhase(std::int32_t phase) {
  if (!m_enabled || phase < 0 || static_cast<std::size_t>(phase) >= kProfilePhases) return;
  m_phaseStart[static_cast<std::size_t>(phase)] = m_now();
}

void FrameProfiler::EndPhase(std::int32_t phase) {
  if (!m_enabled || phase < 0 || static_cast<std::size_t>(phase) >= kProfilePhases) return;
  const auto p = static_cast<std::size_t>(phase);
  // Adds up, so a phase entered several times in a frame gives its total. There is one start time
  // per phase: different phases may overlap, but one cannot be nested in itself.
  m_phaseMs[p] += static_cast<double>(m_now() - m_phaseStart[p]) / 1e6;
}

void FrameProfiler::Add(ProfileAccumulator which, double ms) {
  if (!m_enabled || which < 0 || static_cast<std::size_t>(which) >= kProfileAccumulators) return;
  m_accumulators[static_cast<std::size_t>(which)] += ms;
}

void FrameProfiler::EndFrame(const FrameSample& counters) {
  if (!m_enabled) return;
  // No frame is open when BeginFrame was not called or EndRun came in between. The frame still
  // gets its number but no sample.
  if (!m_frameOpen) {
    ++m_frameNumber;
    m_steps = 0;
    return;
  }
  m_frameOpen = false;
  // The caller supplies the counters; the timing fields are overwritten with the profiler's own.
  // The caller's collision time is the exception and wins when it is above zero.
  FrameSample sample = counters;
  sample.frame = static_cast<std::uint32_t>(m_frameNumber);
  sample.totalMs = static_cast<float>(static_cast<double>(m_now() - m_frameStart) / 1e6);
  sample.steps = m_steps;
  // The worlds that time their own collisions hand that time in.
  const float collide = counters.phaseMs[kProfileCollide];
  for (std::size_t p = 0; p < kProfilePhases; ++p) sample.phaseMs[p] = static_cast<float>(m_phaseMs[p]);
  if (collide > 0) sample.phaseMs[kProfileCollide] = collide;
  for (std::size_t a = 0; a < kProfileAccumulators; ++a) sample.accumulators[a] = static_cast<float>(m_accumulators[a]);
  // Once the store is full, later frames are numbered but not kept, and the periodic summaries
  // stop too because the size no longer grows.
  if (m_samples.size() < kProfileMaxSamples) m_samples.push_back(sample);
  ++m_frameNumber;
  m_steps = 0;
  // Each summary covers only the samples since the last one: 0 to 59, then 60 to 119.
  if (!m_csv && m_samples.size() >= m_summarised + kProfilerSummaryFrames) {
    Game2DLog(ProfileSummary(m_samples, m_summarised, m_samples.size(), "60 コマ", m_runNumber));
    m_summarised = m_samples.size();
  }
}

void FrameProfiler::EndRun() {
  if (!m_enabled) return;
  // Counted before the reports, so the run summary and its CSV rows carry the same number. A run
  // without samples uses up a number too.
  ++m_runNumber;
  if (!m_samples.empty()) {
    Game2DLog(ProfileSummary(m_samples, 0, m_samples.size(), "run", m_runNumber));
    // Must come before the samples are cleared below.
    if (m_csv) WriteCsv();
  }
  m_samples.clear();
  m_summarised = 0;
  m_frameOpen = false;
}

void FrameProfiler::WriteCsv() {
  // Appending lets several runs share one file. If it cannot be opened, the failure is logged and
  // EndRun still discards the samples.
  std::FILE* file = std::fopen(m_path.c_str(), "ab");
  if (file == nullptr) {
    Game2DLog("測定: CSV を書けません: " + m_path);
    return;
  }
  // The position right after opening for append is not fixed by the C standard, so it is moved to
  // the end before ftell tells whether the file is empty and needs the header.
  std::fseek(file, 0, SEEK_END);
  if (std::ftell(file) == 0) std::fputs(kProfilerCsvHeader, file);
  std::string row;
  for (const FrameSample& s : m_samples) {
    row.clear();
    ProfilerCsvRow(s, m_runNumber, &row);
    std::fwrite(row.data(), 1, row.size(), file);
  }
  std::fclose(file);
}

}  // namespace torvex
