// A stand-in for the debug-tools library, built as libTorvexDebugTools.so
// beside the test programs so that the runtime binds it the way it binds the
// real one. It keeps the callbacks the runtime hands to its entry points,
// drives them the way its tool windows do, and records every event it
// receives as one line of a journal the tests read. Built once more without
// ZRK_IsInitialized (STUB_NO_IS_INITIALIZED) for the incomplete library.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/plugins/debug_tools_abi.h"

namespace {

DebugToolsInitInfo g_info = {};
DebugToolsListGameStateFn g_game_list = nullptr;
DebugToolsSetGameStateFn g_game_set = nullptr;
bool g_initialized = false;
std::string g_folders;
std::string g_journal;

// Each line also goes to the file DEBUG_TOOLS_STUB_JOURNAL names, so that a
// test outside the process can read what the running program sent.
void Note(const std::string& line) {
  g_journal += line + "\n";
  if (const char* path = std::getenv("DEBUG_TOOLS_STUB_JOURNAL")) {
    if (std::FILE* file = std::fopen(path, "a")) {
      std::fputs((line + "\n").c_str(), file);
      std::fclose(file);
    }
  }
}
std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }

}  // namespace

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

STUB_EXPORT bool ZRK_Initialize(const DebugToolsInitInfo* info) {
  g_info = *info;
  g_folders = std::string(info->scenarioFolder) + "|" + info->particleFolder + "|" + info->macroFolder + "|" +
              std::to_string(info->flags[1]) + "|" + (info->exeFolder != nullptr ? "exe" : "no exe");
  g_initialized = true;
  Note("initialize");
  return true;
}
STUB_EXPORT void ZRK_Shutdown() {
  g_initialized = false;
  Note("shutdown");
}
#ifndef STUB_NO_IS_INITIALIZED
STUB_EXPORT bool ZRK_IsInitialized() { return g_initialized; }
#endif
STUB_EXPORT const char* ZRK_GetVersion() { return "stub 1"; }
STUB_EXPORT void ZRK_SetGameStateCallbacks(DebugToolsListGameStateFn list, DebugToolsSetGameStateFn set, void*) {
  g_game_list = list;
  g_game_set = set;
}
STUB_EXPORT void ZRK_ShowAll() { Note("showAll"); }
STUB_EXPORT void ZRK_HideAll() { Note("hideAll"); }
STUB_EXPORT void ZRK_ShowLogViewer() { Note("show LogViewer"); }
STUB_EXPORT void ZRK_HideLogViewer() { Note("hide LogViewer"); }
STUB_EXPORT void ZRK_ToggleLogViewer() { Note("toggle LogViewer"); }
STUB_EXPORT void ZRK_HideProfiler() { Note("hide Profiler"); }
STUB_EXPORT bool ZRK_OnBeforeCommand(const DebugToolsCommandInfo* info) {
  std::string line = "command " + Text(info->scriptFile) + " " + Text(info->object) + "." + Text(info->command) +
                     " n=" + std::to_string(info->argCount) + " line=" + std::to_string(info->line) +
                     " index=" + std::to_string(info->index);
  for (int i = 0; i < kDebugToolsMaxCommandArgs; ++i) {
    if (info->args[i] != nullptr) line += std::string(" ") + info->args[i];
  }
  Note(line);
  return true;
}
STUB_EXPORT void ZRK_OnLabelEntered(const char* label, const char* file) { Note("label " + Text(label) + " " + Text(file)); }
STUB_EXPORT void ZRK_UpdateScenarioPosition(const char* file, const char* label) {
  Note("position " + Text(file) + " " + Text(label));
}
STUB_EXPORT void ZRK_OnGosubPush(std::uint32_t index) { Note("gosub " + std::to_string(index)); }
STUB_EXPORT void ZRK_OnGosubPop(std::uint32_t index) { Note("return " + std::to_string(index)); }
STUB_EXPORT void ZRK_OnScriptBegin(const char* file) { Note("begin " + Text(file)); }
STUB_EXPORT void ZRK_OnScriptEnd(const char* file) { Note("end " + Text(file)); }
STUB_EXPORT void ZRK_ProfilerFrameBegin() { Note("frame begin"); }
STUB_EXPORT void ZRK_ProfilerFrameEnd() { Note("frame end"); }
STUB_EXPORT void ZRK_OnBacklogPush(const DebugToolsBacklogEntry* entry) {
  Note("backlog " + std::to_string(entry->index) + " " + Text(entry->speaker) + ":" + Text(entry->text));
}
STUB_EXPORT void ZRK_OnResourceSnapshot(const ResourceSnapshotEntry* entries, std::int32_t count) {
  std::string line = "snapshot";
  for (std::int32_t i = 0; i < count; ++i) {
    const ResourceSnapshotEntry& e = entries[i];
    char extra[160];
    switch (e.kind) {
      case kDebugToolsTexture:
        std::snprintf(extra, sizeof(extra), "#%d %dx%d", e.textureId, e.width, e.height);
        break;
      case kDebugToolsBgm:
        std::snprintf(extra, sizeof(extra), "vol=%.2f loop=%d", static_cast<double>(e.bgmVolume), e.bgmLoop);
        break;
      case kDebugToolsMovie:
        std::snprintf(extra, sizeof(extra), "playing=%d pos=%lld", e.moviePlaying,
                      static_cast<long long>(e.moviePositionMs));
        break;
      default:
        std::snprintf(extra, sizeof(extra), "loaded=%d", e.pluginLoaded);
        break;
    }
    line += " [" + std::to_string(e.kind) + " " + Text(e.name) + " " + extra + " " + std::to_string(e.unused52) + "]";
  }
  Note(line);
}

// What ZRK_Initialize received: folders, the flag word and the exe folder.
STUB_EXPORT const char* StubInitText() { return g_folders.c_str(); }
// Every event since the last take, one line each.
STUB_EXPORT const char* StubTakeJournal() {
  static std::string taken;
  taken = g_journal;
  g_journal.clear();
  return taken.c_str();
}

// Lists at most `capacity` variables as "kind name=value truth" lines into
// `out`; answers the count the runtime gave.
STUB_EXPORT std::int32_t StubListVariables(std::int32_t capacity, char* out, std::int32_t size) {
  DebugToolsVariable table[64];
  std::memset(table, 0xAB, sizeof(table));
  const std::int32_t count = g_info.listVariables(table, capacity < 64 ? capacity : 64);
  std::int32_t used = 0;
  out[0] = '\0';
  for (std::int32_t i = 0; i < count && used < size; ++i) {
    used += std::snprintf(out + used, static_cast<std::size_t>(size - used), "%d %s=%d %d\n", table[i].kind,
                          table[i].name, table[i].value, table[i].truth);
  }
  return count;
}

STUB_EXPORT void StubSetVariable(std::int32_t kind, const char* name, std::int32_t value) {
  DebugToolsVariable v = {};
  v.kind = kind;
  v.name = name;
  v.value = value;
  g_info.setVariable(&v, nullptr);
}

STUB_EXPORT void StubSetByName(const char* name, std::int32_t value) { g_info.setValue(name, value); }

STUB_EXPORT void StubGameState(const char* name, const char* value, std::int64_t amount) {
  g_game_set(name, value, amount, nullptr);
}

STUB_EXPORT std::int32_t StubGameStateCount() {
  DebugToolsGameStateItem items[4];
  return g_game_list(items, 4);
}

STUB_EXPORT void StubCrossJump(const char* path, const char* label) { g_info.crossJump(path, label); }
STUB_EXPORT void StubJumpToLabel(const char* label) { g_info.jumpToLabel(label); }

// The labels the runtime lists, joined by ','.
STUB_EXPORT const char* StubListLabels(std::int32_t capacity) {
  static std::string joined;
  const char* names[16] = {};
  const std::int32_t count = g_info.listLabels(names, capacity < 16 ? capacity : 16);
  joined.clear();
  for (std::int32_t i = 0; i < count; ++i) joined += (i > 0 ? "," : "") + std::string(names[i]);
  return joined.c_str();
}
