// The records and callback types exchanged with the debug-tools library
// "TorvexDebugTools". Both sides include this one header, so a callback the
// runtime hands over has exactly the type the library calls it through.
// Little-endian, natural alignment, 8-byte pointers; texts are NUL-terminated
// UTF-8 (the executable's folder alone is UTF-16). Plain C: no constructors,
// zero a record with `= {}` before filling it.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

/// One variable listed for, or written back by, the flag inspector.
struct DebugToolsVariable {
  int32_t kind;  ///< 0 scenario, 1 script variable or flag, 5 read-text count, 6 "config." variable
  int32_t padding;
  const char* name;  ///< valid until the next list
  int32_t value;
  int32_t truth;  ///< 1 when value is not 0
};

/// One value of the 2D game state.
struct DebugToolsGameStateItem {
  const char* name;
  int32_t kind;  ///< 0 integer, 1 number, 2 text
  int32_t padding;
  const char* value;
};

typedef int32_t (*DebugToolsListVariablesFn)(DebugToolsVariable* items, int32_t capacity);
typedef void (*DebugToolsSetVariableFn)(const DebugToolsVariable* item, void* unused);
typedef void (*DebugToolsJumpToLabelFn)(const char* label);
typedef void (*DebugToolsSetValueFn)(const char* name, int32_t value);
typedef int32_t (*DebugToolsListLabelsFn)(const char** names, int32_t capacity);
typedef void (*DebugToolsCrossJumpFn)(const char* path, const char* label);
typedef int32_t (*DebugToolsListGameStateFn)(DebugToolsGameStateItem* items, int32_t capacity);
typedef void (*DebugToolsSetGameStateFn)(const char* key, const char* value, int64_t amount, void* unused);

/// What ZRK_Initialize receives. The library keeps the text pointers.
struct DebugToolsInitInfo {
  void* instance;  ///< module instance of the main window, or null
  void* window;    ///< main window handle, or null
  const char16_t* exeFolder;  ///< without a trailing separator; null when unknown
  DebugToolsListVariablesFn listVariables;
  DebugToolsSetVariableFn setVariable;
  DebugToolsJumpToLabelFn jumpToLabel;
  DebugToolsSetValueFn setValue;
  DebugToolsListLabelsFn listLabels;
  uint8_t reserved[16];
  uint32_t flags[4];  ///< 0, 1, 0, 0
  const char* scenarioFolder;
  const char* particleFolder;
  const char* macroFolder;
  DebugToolsCrossJumpFn crossJump;
};

enum { kDebugToolsMaxCommandArgs = 16 };

/// What ZRK_OnBeforeCommand receives, valid during the call only.
struct DebugToolsCommandInfo {
  const char* scriptFile;
  const char* command;
  const char* object;  ///< empty for a plain scenario command
  const char* args[kDebugToolsMaxCommandArgs];  ///< null beyond argCount
  int32_t argCount;
  int32_t line;
  int32_t index;
  int32_t reserved;
};

/// Kinds of ResourceSnapshotEntry.
enum { kDebugToolsTexture = 0, kDebugToolsBgm = 1, kDebugToolsMovie = 4, kDebugToolsPlugin = 5 };

/// One loaded resource of the snapshot; fields of other kinds stay zero,
/// `unused52` is -1 in every entry.
struct ResourceSnapshotEntry {
  int32_t kind;
  int32_t pad4;
  const char* name;
  int32_t textureId;
  int32_t width;
  int32_t height;
  float bgmVolume;  ///< 0..1
  int32_t bgmPositionMs;
  int32_t bgmMinusOne;
  int32_t bgmLoop;
  uint8_t pad44[8];
  int32_t unused52;
  const char* movieBackend;  ///< null while the movie overlay is not active
  int32_t movieWidth;
  int32_t movieHeight;
  int64_t moviePositionMs;
  int64_t movieDurationMs;
  int32_t moviePlaying;
  int32_t pluginLoaded;
  uint8_t pad96[16];
};

/// The backlog entry ZRK_OnBacklogPush receives, valid during the call only.
struct DebugToolsBacklogEntry {
  int32_t index;
  int32_t pad4;
  const char* speaker;
  const char* text;
  const char* voiceFile;
  const char* scriptFile;
  const char* label;
};

}  // extern "C"

static_assert(sizeof(DebugToolsVariable) == 24 && offsetof(DebugToolsVariable, name) == 8 &&
              offsetof(DebugToolsVariable, value) == 16 && offsetof(DebugToolsVariable, truth) == 20);
static_assert(sizeof(DebugToolsGameStateItem) == 24 && offsetof(DebugToolsGameStateItem, value) == 16);
static_assert(sizeof(DebugToolsInitInfo) == 128 && offsetof(DebugToolsInitInfo, listVariables) == 24 &&
              offsetof(DebugToolsInitInfo, setValue) == 48 && offsetof(DebugToolsInitInfo, flags) == 80 &&
              offsetof(DebugToolsInitInfo, scenarioFolder) == 96 && offsetof(DebugToolsInitInfo, crossJump) == 120);
static_assert(sizeof(DebugToolsCommandInfo) == 168 && offsetof(DebugToolsCommandInfo, args) == 24 &&
              offsetof(DebugToolsCommandInfo, argCount) == 152 && offsetof(DebugToolsCommandInfo, index) == 160);
static_assert(sizeof(ResourceSnapshotEntry) == 112 && offsetof(ResourceSnapshotEntry, bgmVolume) == 28 &&
              offsetof(ResourceSnapshotEntry, unused52) == 52 && offsetof(ResourceSnapshotEntry, movieBackend) == 56 &&
              offsetof(ResourceSnapshotEntry, moviePositionMs) == 72 && offsetof(ResourceSnapshotEntry, moviePlaying) == 88 &&
              offsetof(ResourceSnapshotEntry, pluginLoaded) == 92);
