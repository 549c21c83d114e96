/*
 * Writes and reads three single-file saves that share one format: a scrambled, checksummed payload
 * behind a 16-byte "QRSV" header. SaveState asks the service hooks and the save policy first,
 * packs position, variables and blobs, and hands the bytes to the shared save-file writer.
 * LoadState undoes this step by step and explains some false results through two flags, one for a
 * file of another save-data ID and one for a damaged file. A wrapper that needs a flag reads it
 * straight after the call, because the next LoadState resets both. The existence checks use the
 * same loader with its log lines held back.
 */
#include "runtime/save/slots/quick_resume.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/localization.h"
#include "runtime/game2d/save_policy.h"
#include "runtime/save/slots/save_file_writer.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/system/system_save_files.h"
#include "runtime/save/visual/byte_cursor.h"
#include "runtime/save/visual/save_blob_writer.h"
#include "runtime/save/visual/visual_state.h"

namespace torvex {
namespace {

constexpr std::uint32_t kMaxResumeVariables = 100000;
constexpr std::size_t kMaxDataIdBytes = 1024;

bool g_refused = false;
// Set by a load that met a file cut short or changed (not one of another
// save-data ID or of a newer version).
bool g_damaged = false;
// The existence probe reads a file the way a load does but writes no lines:
// the load that follows logs them once.
bool g_quiet = false;

void Log(const std::string& kind, const std::string& text) {
  if (!g_quiet) DebugOut("[" + kind + "] " + text + "\n");
}

std::string ResumeFilePath(const char* name) {
  std::string folder = GetSaveFolderPath();
  if (folder.empty()) {
    folder = GetExeDirectory();
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
  }
  return folder + name;
}

// Length first, then the bytes: three bytes take seven in the file. An empty vector still writes
// its zero length, which keeps the fields after it where the loader expects them.
void ResumeAppendBytes32(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
  AppendU32LE(out, static_cast<std::uint32_t>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

std::uint32_t ResumeLoadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A blob whose length is 0 or larger than what is left is taken as empty.
void ReadOptionalBlob(ByteCursor& in, std::vector<std::uint8_t>* out) {
  std::uint32_t length = 0;
  if (!in.U32(&length)) return;
  // The cursor is already past the length here and `out` is left as the caller had it, which is
  // why LoadState empties both blobs before it starts.
  if (length == 0 || length > in.Left()) return;
  out->assign(in.At(), in.At() + length);
  in.Skip(length);
}

// "1.23ms" since `since`.
std::string ElapsedMsText(std::chrono::steady_clock::time_point since) {
  return FormatFixed(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count(), 2) +
         "ms";
}

}  // namespace

// The checks that can refuse run before the folder is made and before saveBegin, so a refused save
// calls neither saveBegin nor saveEnd. Once saveBegin has run, nothing returns before saveEnd has
// been told the result.
bool SaveState(const std::string& path, const std::string& kind, const std::string& script, const std::string& label,
               const ResumeVariables& variables, std::uint32_t line_index, bool with_backlog) {
  const auto started = std::chrono::steady_clock::now();
  const SaveServiceHooks& hooks = GetSaveServiceHooks();
  if (hooks.sceneReplayActive && hooks.sceneReplayActive()) {
    Log(kind, "SaveState: 回想中なので書かない");
    return false;
  }
  // The quick-resume file is written without the player asking.
  const bool notify = kind != "QuickResume";
  if (!CheckSaveAllowed(true, kind.c_str(), notify)) return false;
  EnsureSaveFolderExists();
  const ResumeVariables vars = hooks.buildSaveVariables ? hooks.buildSaveVariables(variables) : variables;

  std::vector<std::uint8_t> payload;
  payload.reserve(4096);
  AppendText32(payload, script);
  AppendText32(payload, label);
  AppendU32LE(payload, line_index);
  AppendU32LE(payload, static_cast<std::uint32_t>(vars.size()));
  // The map's order is unspecified, and the loader does not depend on it. A negative value keeps
  // its bits: -1 is stored as FF FF FF FF and cast back on load.
  for (const auto& [name, value] : vars) {
    AppendText32(payload, name);
    AppendU32LE(payload, static_cast<std::uint32_t>(value));
  }
  if (notify && hooks.saveBegin) hooks.saveBegin();
  const std::vector<std::uint8_t> visual = VisualState::Serialize();
  ResumeAppendBytes32(payload, visual);
  // Without a backlog four zero bytes still go out, so the "QRID" tag behind them is found at the
  // right place.
  ResumeAppendBytes32(payload, with_backlog && hooks.backlogBlob ? hooks.backlogBlob() : std::vector<std::uint8_t>());
  const std::string data_id = WideToUtf8(GetSaveDataId());
  if (!data_id.empty()) {
    const std::size_t n = std::min(data_id.size(), kMaxDataIdBytes);
    payload.insert(payload.end(), {'Q', 'R', 'I', 'D'});
    AppendU32LE(payload, static_cast<std::uint32_t>(n));
    payload.insert(payload.end(), data_id.begin(), data_id.begin() + static_cast<std::ptrdiff_t>(n));
  }
  const std::vector<std::uint8_t> file = WrapSaveFilePayload("QRSV", 3, std::move(payload));
  // Unflushed, the write runs on this thread and does not wait for a disk sync; the atomic replace
  // alone keeps the old or the new file whole if the process is killed.
  const bool ok = WriteSaveFileBytes(path, file, false);
  if (notify && hooks.saveEnd) hooks.saveEnd(ok);
  if (!ok) {
    Log(kind, "SaveState: WriteAll FAILED");
    return false;
  }
  Log(kind, "SaveState: scriptPath=" + script + " label=" + label + " index=" + std::to_string(line_index) +
                " vars=" + std::to_string(vars.size()) + " visual=" + std::to_string(visual.size()) + "B" +
                " size=" + std::to_string(file.size()) + " ok " + ElapsedMsText(started));
  return true;
}

// file := "QRSV" u16(version 1..3) u16(0) u32(length) u32(fnv1a) payload
// payload := text(script) text(label) [u32(line), v2+] u32(count) count*(text i32)
//            [bytes(visual) bytes(backlog) ["QRID" u32(n) n*u8], v3]
bool LoadState(const std::string& path, const std::string& kind, ResumeState* state) {
  // Versions 1 and 2 never fill the blobs, so old contents must go first. After a false result the
  // other fields may hold old or half-read values: use `state` only after true.
  state->visualBlob.clear();
  state->backlogBlob.clear();
  g_refused = false;
  g_damaged = false;
  std::vector<std::uint8_t> file;
  // A missing or unreadable file leaves both flags clear, so it is not mistaken for a damaged one.
  if (!ReadFileLimited(path, &file)) return false;
  if (file.size() < 16) {
    Log(kind, "LoadState: file too small");
    return false;
  }
  if (std::memcmp(file.data(), "QRSV", 4) != 0) {
    Log(kind, "LoadState: bad magic");
    return false;
  }
  const unsigned version = file[4] | (file[5] << 8);
  if (version == 0 || version > 3) {
    Log(kind, "LoadState: unsupported version " + std::to_string(version));
    return false;
  }
  const std::uint32_t length = ResumeLoadU32(file.data() + 8);
  // The subtraction cannot wrap, as fewer than 16 bytes were refused above. A 100-byte file may
  // claim up to 84 payload bytes; 85 counts as cut short, while bytes past the claimed length are
  // ignored.
  if (file.size() - 16 < length) {
    g_damaged = true;
    Log(kind, "LoadState: truncated payload");
    return false;
  }
  std::vector<std::uint8_t> payload(file.begin() + 16, file.begin() + 16 + length);
  // The same call that scrambled the payload restores it. It has to run before the checksum, which
  // was taken over the plain bytes.
  ScrambleSaveBytes(payload.data(), payload.size());
  if (SaveFileChecksum(payload.data(), payload.size()) != ResumeLoadU32(file.data() + 12)) {
    g_damaged = true;
    Log(kind, "LoadState: checksum mismatch");
    return false;
  }
  // A payload that passes the checksum but does not parse is as damaged.
  g_damaged = true;
  ByteCursor in(payload);
  if (!in.Text32(&state->scriptPath) || !in.Text32(&state->label)) return false;
  // Version 1 has no line field, so the index is set here and the cursor goes straight on to the
  // count.
  state->lineIndex = 0;
  if (version >= 2 && !in.U32(&state->lineIndex)) return false;
  std::uint32_t count = 0;
  if (!in.U32(&count) || count > kMaxResumeVariables) return false;
  state->variables.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name;
    std::uint32_t value = 0;
    if (!in.Text32(&name) || !in.U32(&value)) return false;
    // An entry with an empty name is dropped, though its bytes are consumed; of two entries with
    // one name the later wins.
    if (!name.empty()) state->variables[name] = static_cast<std::int32_t>(value);
  }
  // The required fields are complete. What follows is optional, and a tail that is cut off costs
  // just its blobs or tag, not the load.
  g_damaged = false;
  std::string file_id;
  if (version >= 3 && in.Left() >= 4) {
    ReadOptionalBlob(in, &state->visualBlob);
    if (in.Left() >= 4) ReadOptionalBlob(in, &state->backlogBlob);
    if (in.Left() >= 8 && std::memcmp(in.At(), "QRID", 4) == 0) {
      const std::uint32_t n = ResumeLoadU32(in.At() + 4);
      // `n` is compared with what is left after the 8 bytes of tag and length, so the read stays
      // inside the payload.
      if (n <= kMaxDataIdBytes && in.Left() - 8 >= n) file_id.assign(reinterpret_cast<const char*>(in.At() + 8), n);
    }
  }
  const std::string current = WideToUtf8(GetSaveDataId());
  if (!current.empty() && !file_id.empty() && current != file_id) {
    // The state is emptied below, so nothing of the other ID's file reaches the caller. g_damaged
    // stays false, so LoadQuickResume does not move the file aside.
    g_refused = true;
    Log(kind, "LoadState: 別のデータ ID のファイルなので読みません（体験版と製品版などを分ける）");
    *state = ResumeState();
    return false;
  }
  Log(kind, "LoadState: scriptPath=" + state->scriptPath + " label=" + state->label +
                " index=" + std::to_string(state->lineIndex) + " vars=" + std::to_string(state->variables.size()) +
                " visual=" + std::to_string(state->visualBlob.size()) +
                "B backlog=" + std::to_string(state->backlogBlob.size()) + "B");
  return !state->scriptPath.empty();
}

// A false answer says only that the file was not refused for its ID; a damaged or missing file
// gives false as well.
bool ProbeResumeFile(const std::string& path, const std::string& kind) {
  ResumeState scratch;
  g_quiet = true;
  LoadState(path, kind, &scratch);
  g_quiet = false;
  const bool refused = g_refused;
  g_refused = false;
  return refused;
}

std::string GetQuickResumePath() { return ResumeFilePath("quickresume.dat"); }
std::string GetQuickSavePath() { return ResumeFilePath("quicksave.dat"); }
std::string GetSuspendPath() { return ResumeFilePath("suspend.dat"); }

// "saves/QuickResume.DAT" matches, "quickresume.dat.bak" fails on its size, and a path ending in a
// slash leaves an empty name, which fails too.
bool IsQuickResumeFileName(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  static constexpr std::string_view kName = "quickresume.dat";
  if (name.size() != kName.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kName[i]) return false;
  }
  return true;
}

bool SaveQuickResumeState(const std::string& script, const std::string& label, const ResumeVariables& variables,
                          std::uint32_t line_index) {
  return SaveState(GetQuickResumePath(), "QuickResume", script, label, variables, line_index, false);
}
bool SaveQuickSave(const std::string& script, const std::string& label, const ResumeVariables& variables,
                   std::uint32_t line_index) {
  return SaveState(GetQuickSavePath(), "QuickSave", script, label, variables, line_index, true);
}
bool SaveSuspend(const std::string& script, const std::string& label, const ResumeVariables& variables,
                 std::uint32_t line_index) {
  return SaveState(GetSuspendPath(), "Suspend", script, label, variables, line_index, true);
}

bool LoadQuickResume(ResumeState* state) {
  const std::string path = GetQuickResumePath();
  const bool ok = LoadState(path, "QuickResume", state);
  state->backlogBlob.clear();
  if (!ok && g_damaged) {
    g_damaged = false;
    // Kept under a name of its own, so that the next start does not try it
    // again and nothing is ever written over it.
    std::string kept;
    const MoveAsideResult moved = MoveFileAsideAsBad(path, "load", &kept);
    Log("QuickResume", "load: 前回の続きのファイルが壊れているので読めません（" +
                           (moved.moved ? "別名で残しました: " + kept : std::string("別名にできませんでした")) + "）");
    const SaveServiceHooks& hooks = GetSaveServiceHooks();
    if (hooks.showNotice) {
      hooks.showNotice(Localize("resume.damaged", "前回の続きのデータが壊れていて読み込めませんでした"));
    }
  }
  return ok;
}
bool LoadQuickSave(ResumeState* state) {
  const bool ok = LoadState(GetQuickSavePath(), "QuickSave", state);
  if (!ok && g_damaged) {
    g_damaged = false;
    Log("QuickSave", "load: クイックセーブのファイルが壊れているので読めません（ファイルはそのまま）");
  }
  return ok;
}
bool LoadSuspend(ResumeState* state) { return LoadState(GetSuspendPath(), "Suspend", state); }

namespace {

// A damaged file with a good magic still answers true, so that the load that follows can report
// it. Past the size and magic checks, only another save-data ID turns the answer to false.
bool ResumeFileExists(const std::string& path, const std::string& kind, bool log) {
  std::vector<std::uint8_t> file;
  if (!ReadFileLimited(path, &file)) {
    if (log) DebugOut("[QuickResume] Exists: file not found or read failed\n");
    return false;
  }
  if (file.size() < 16) {
    if (log) DebugOut("[QuickResume] Exists: file too small (" + std::to_string(file.size()) + " bytes)\n");
    return false;
  }
  if (std::memcmp(file.data(), "QRSV", 4) != 0) {
    if (log) {
      char hex[16];
      std::snprintf(hex, sizeof(hex), "%02X %02X %02X %02X", file[0], file[1], file[2], file[3]);
      DebugOut(std::string("[QuickResume] Exists: bad magic: ") + hex + " (expected QRSV)\n");
    }
    return false;
  }
  return !ProbeResumeFile(path, kind);
}

}  // namespace

bool QuickSaveExists() { return ResumeFileExists(GetQuickSavePath(), "QuickSave", false); }
bool SuspendExists() { return ResumeFileExists(GetSuspendPath(), "Suspend", false); }

bool QuickResume::Exists() { return ResumeFileExists(GetQuickResumePath(), "QuickResume", true); }

bool QuickResume::Delete() {
  const bool ok = RemoveFile(GetQuickResumePath());
  DebugOut(std::string("[QuickResume] Delete: ") + (ok ? "ok" : "not found or failed") + "\n");
  return ok;
}

namespace {
// On until a caller turns it off; QuickResume::Delete does not consult it.
bool g_clear_on_end = true;
}  // namespace

void QuickResume::SetClearOnEnd(bool on) { g_clear_on_end = on; }
bool QuickResume::GetClearOnEnd() { return g_clear_on_end; }

bool Suspend::Delete() {
  const bool ok = RemoveFile(GetSuspendPath());
  DebugOut(std::string("[Suspend] Delete: ") + (ok ? "ok" : "not found or failed") + "\n");
  const std::string folder = GetSaveFolderPath();
  if (!folder.empty()) {
    // The older files are removed whether or not suspend.dat was there, and their results are
    // ignored: the answer is about suspend.dat alone.
    for (const char* old : {"suspend_save.dat", "suspend_visual.dat", "suspend_backlog.dat"}) {
      RemoveFile(EnsureTrailingSlash(folder) + old);
    }
  }
  return ok;
}

}  // namespace torvex
