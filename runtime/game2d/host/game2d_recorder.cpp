/*
 * Logs the input of a 2D run step by step, or feeds a logged input back in place of the live one.
 * BeginRun picks the role of the run: replay if a fitting log is named, else recording if a path
 * is named, else neither. Step is then called for each frame, and EndRun writes the log or reports
 * how far the replay came. One m_log serves both roles, as the log being filled or the one being
 * played, so a run never does both.
 */
#include "runtime/game2d/host/game2d_recorder.h"

#include <cstdlib>

#include "platform/files.h"
#include "runtime/game2d/game2d_log.h"

namespace torvex {

std::optional<std::string> ReadEnvUtf8(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::string text(value);
  std::size_t units = 0;
  // Counts UTF-16 units from the UTF-8 bytes: a continuation byte adds nothing, a lead byte of
  // 0xF0 or above adds 2 for a surrogate pair, and other bytes add 1. A three-byte kana counts 1,
  // a four-byte emoji 2.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0u) != 0x80u) units += byte >= 0xF0u ? 2 : 1;
  }
  if (units > 1023) return std::nullopt;
  return text;
}

// With n = 2, "logs/run.txt" becomes "logs/run_2.txt". In "logs.d/run" the dot lies before the
// name, and in ".log" it is the name's first character, so both get the suffix at the end:
// "logs.d/run_2" and ".log_2".
std::string MakeRecordPath(const std::string& path, std::int32_t n) {
  if (n <= 0) return path;
  const std::size_t separator = path.find_last_of("/\\");
  const std::size_t name_start = separator == std::string::npos ? 0 : separator + 1;
  const std::size_t dot = path.rfind('.');
  const std::string suffix = "_" + std::to_string(n);
  if (dot == std::string::npos || dot <= name_start) {
    return path + suffix;
  }
  return path.substr(0, dot) + suffix + path.substr(dot);
}

// The order of mixing is part of the result; changing it, or a field's width, gives different
// hashes for the same game state.
std::uint64_t MixPlatformGameHash(std::int32_t score, std::int32_t lives, std::int32_t hp, float x, float y,
                                  double play_seconds) {
  std::uint64_t h = kReplayHashBasis;
  // Widened through a signed 64-bit value, so -1 is mixed as sixty-four set bits.
  for (const std::int32_t v : {score, lives, hp}) h = FnvMixU64(h, static_cast<std::uint64_t>(std::int64_t{v}));
  h = FnvMixFloat(h, x);
  h = FnvMixFloat(h, y);
  return FnvMixSeconds(h, play_seconds);
}

namespace {

// The size is asked first so that an oversized file is not loaded, and checked again on the text
// because the file may have grown in between. A negative size is refused before the cast could
// turn it into a huge one.
bool RecorderReadLimited(const std::string& path, std::string& text) {
  const std::int64_t size = GetFileSizeOf(path);
  if (size < 0 || static_cast<std::uint64_t>(size) > Game2DRecorder::kReadLimit) return false;
  return ReadWholeFileText(path, &text) && text.size() <= Game2DRecorder::kReadLimit;
}

}  // namespace

// Expects m_log to hold the header of the starting run already. The file is parsed into a local
// log, so a refusal at any point leaves that header in place for BeginRun to record with.
bool Game2DRecorder::TryReplay(const std::string& path) {
  std::string text;
  if (!RecorderReadLimited(path, text)) {
    Game2DLog("再生: 記録が読めません（" + path + "）。この run は流しません");
    return false;
  }
  ReplayLog2D parsed;
  std::string message;
  if (!ReadReplayLog(parsed, text, message)) {
    Game2DLog("再生: 記録が壊れています（" + path + "・" + message + "）。この run は流しません");
    return false;
  }
  const ReplayLog2D& got = parsed;
  const ReplayLog2D& now = m_log;
  if (got.world != now.world || got.seed != now.seed || got.hz != now.hz) {
    Game2DLog("再生: 記録の頭が今の run と違うので流しません（記録 world=" + got.world +
              " seed=" + std::to_string(got.seed) + " hz=" + std::to_string(got.hz) + "・今 world=" + now.world +
              " seed=" + std::to_string(now.seed) + " hz=" + std::to_string(now.hz) + "）");
    return false;
  }
  // Runs of one process can share a header (a stage played on after a
  // first short run of the same game): a log that says which state its run
  // started from is kept for the run that starts from it.
  if (got.start && now.start && *got.start != *now.start) {
    Game2DLog("再生: 記録の run とは始まりの状態が違うので流しません（記録 start=" + FormatHash16(*got.start) +
              "・今 start=" + FormatHash16(*now.start) + "）");
    return false;
  }
  // The move has to come before StartReplay, since the cursor is given the address of m_log and
  // the local log ends with this call.
  m_log = std::move(parsed);
  StartReplay(m_cursor, &m_log);
  m_replaying = true;
  // Set only on success: a refused log is tried again at the next run, a played one is not played
  // a second time.
  m_replayUsed = true;
  Game2DLog("再生: 記録を流します（" + path + "・ステップ " + std::to_string(m_log.steps.size()) +
            "・記録のハッシュ値 " + FormatHash16(ReplayLogHash(m_log)) + "）");
  return true;
}

void Game2DRecorder::BeginRun(const ReplayLog2D& header) {
  // Cleared before the gate is asked, so with a closed gate the run is neither recorded nor
  // replayed and the results of the previous run are gone.
  m_recording = m_replaying = m_replayEnded = m_capReached = false;
  m_lastWritten.clear();
  m_lastSteps = m_lastGameHash = 0;
  if (m_gate == nullptr || !m_gate()) return;
  ResetReplayLog(m_log);
  m_log.world = header.world;
  m_log.seed = header.seed;
  m_log.hz = header.hz;
  m_log.width = header.width;
  m_log.height = header.height;
  m_log.script = header.script;
  m_log.start = header.start;
  StartReplay(m_cursor, nullptr);
  if (const std::optional<std::string> replay = ReadEnvUtf8("TORVEX_G2D_REPLAY"); replay && !m_replayUsed) {
    // A refused replay falls through, so the same run can still be recorded.
    if (TryReplay(*replay)) return;
  }
  if (const std::optional<std::string> record = ReadEnvUtf8("TORVEX_G2D_RECORD")) {
    // The count starts at 0, so the first recorded run gets the path as given and the next ones
    // "_1", "_2", which keeps runs of one process from overwriting each other.
    m_recordPath = MakeRecordPath(*record, m_recordCount);
    ++m_recordCount;
    m_recording = true;
  }
}

bool Game2DRecorder::Step(Game2DInputFrame* frame) {
  if (m_replaying) {
    if (!NextReplayStep(m_cursor, *frame)) {
      m_replayEnded = true;
      return false;
    }
    return true;
  }
  // The game receives the same normalised frame that goes into the log, so recording and replay
  // start from equal input. Past the step limit frames are still normalised and the run goes on,
  // but nothing more is appended and the notice is logged once.
  if (m_recording) {
    *frame = NormalizeReplayStep(*frame);
    if (!m_capReached && !AppendReplayStep(m_log, *frame)) {
      m_capReached = true;
      Game2DLog("記録: ステップが上限（" + std::to_string(kReplayMaxSteps) +
                "）に達したので、ここから先は記録しません");
    }
  }
  return true;
}

void Game2DRecorder::EndRun(std::uint64_t game_hash) {
  if (m_recording) {
    m_lastSteps = m_log.steps.size();
    m_lastGameHash = game_hash;
    std::string text;
    WriteReplayLog(m_log, text);
    if (WriteWholeFile(m_recordPath, text)) {
      // Set only after a successful write, while the step count and game hash above are kept even
      // when writing fails.
      m_lastWritten = m_recordPath;
      Game2DLog("記録: 書きました（" + m_recordPath + "・ステップ " + std::to_string(m_lastSteps) +
                "・記録のハッシュ値 " + FormatHash16(ReplayLogHash(m_log)) + "・ゲームのハッシュ値 " +
                FormatHash16(game_hash) + "）");
    } else {
      Game2DLog("記録: 書けませんでした（" + m_recordPath + "）");
    }
  } else if (m_replaying) {
    m_lastSteps = m_cursor.next;
    m_lastGameHash = game_hash;
    Game2DLog("再生: " + std::string(m_replayEnded ? "終わりました" : "run が先に終わりました") + "（流したステップ " +
              std::to_string(m_lastSteps) + "/" + std::to_string(m_log.steps.size()) + "・ゲームのハッシュ値 " +
              FormatHash16(game_hash) + "）");
  }
  // Ends the role, so a second EndRun without a new BeginRun does nothing.
  m_recording = m_replaying = false;
}

}  // namespace torvex
