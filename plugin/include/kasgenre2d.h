/* The tables that cross between the runtime and the 2D genre plug-in
   kasgenre2d. Every table begins with a u32 size in bytes and a u32 format
   version; entries are 8-byte function pointers, entry n at byte 8 x n. The
   layouts are fixed: the static_asserts below hold them. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One genre table of the root table, with its size in bytes. */
typedef struct GenreTableSlot {
  const void* table;
  uint32_t size;
  uint32_t reserved;
} GenreTableSlot;

enum { kGenreCount = 8 };

struct GenreHostCallbacks;

typedef int32_t (*GenreInitFn)(const struct GenreHostCallbacks* host);
typedef void (*GenreShutdownFn)(void);

/* The function table of the plug-in's information record. The genres are,
   in order: Idle, Explore, Rhythm, Dungeon, Defense, Puzzle, Cards,
   Physics2D. */
typedef struct GenreRootTable {
  uint32_t size;
  uint32_t version; /* 1 */
  GenreInitFn init; /* 0 = failure */
  GenreShutdownFn shutdown;
  GenreTableSlot genres[kGenreCount];
} GenreRootTable;

/* The head of every genre table; the entries follow. */
typedef struct GenreFunctionTable {
  uint32_t size;
  uint32_t version; /* 1 */
  void* entries[1];
} GenreFunctionTable;

typedef uint32_t (*GenreNameCountFn)(void);
typedef const char* (*GenreNameFn)(uint32_t index);
typedef void (*GenreIdleClockShiftFn)(int64_t seconds);

/* Callback pair convention: cb(user, text), text valid during the call. */
typedef void (*GenreTextCb)(void* user, const char* text);

/* The host callback table handed to Init: 52 entries, then 33 reserved
   null slots. */
enum { kGenreHostEntryCount = 52, kGenreHostSlotCount = 85 };
typedef struct GenreHostCallbacks {
  uint32_t size;    /* 688 */
  uint32_t version; /* 1 */
  const void* entries[kGenreHostSlotCount];
} GenreHostCallbacks;

typedef void (*GenreHostLogFn)(const char* text);
typedef void (*GenreHostGetLanguageFn)(GenreTextCb cb, void* user);

/* The draw callback record a wrapper passes with one call: the host's draw
   context, then twelve entries, each taking the context first. Pixels are
   BGRA, colours 0xRRGGBB. */
typedef struct GenreDrawCallbacks {
  uint64_t size; /* 112 */
  void* context;
  const void* entries[12];
} GenreDrawCallbacks;

typedef int32_t (*GenreDrawWidthFn)(void* context);      /* 0 */
typedef int32_t (*GenreDrawHeightFn)(void* context);     /* 1 */
typedef int32_t (*GenreDrawGenerationFn)(void* context); /* 2 */
typedef void (*GenrePixelsCb)(void* user, const void* pixels, uint32_t byte_count);
/* 3: on success width and height (each may be null) are written, then cb
   receives the pixels. */
typedef int32_t (*GenreDrawRasterizeTextFn)(void* context, const char* text, uint32_t size, GenrePixelsCb cb,
                                            void* user, int32_t* width, int32_t* height);
typedef int32_t (*GenreDrawCreateCanvasFn)(void* context, int32_t width, int32_t height); /* 4 */
typedef int32_t (*GenreDrawWriteCanvasFn)(void* context, int32_t id, int32_t x, int32_t y, int32_t row_width,
                                          int32_t row_count, const void* pixels); /* 5 */
typedef void (*GenreDrawReleaseCanvasFn)(void* context, int32_t id);          /* 6 */
typedef int32_t (*GenreDrawResolveImageFn)(void* context, const char* name);  /* 7 */
typedef void (*GenreDrawImageFn)(void* context, int32_t id, float x, float y, float width, float height,
                                 uint32_t colour, int32_t layer); /* 8 */
typedef void (*GenreDrawImageRectFn)(void* context, int32_t id, float x, float y, float width, float height,
                                     float source_x, float source_y, float source_width, float source_height,
                                     uint32_t colour, int32_t layer); /* 9 */
typedef void (*GenreDrawFillRectFn)(void* context, float x, float y, float width, float height, uint32_t colour,
                                    int32_t layer);              /* 10 */
typedef void (*GenreDrawPlaySoundFn)(void* context, const char* name); /* 11 */

/* The step input of a genre's screen step; all zero while the host
   withholds input. */
typedef struct GenreStepInput {
  int32_t held;    /* 1, 2, 4, 8 the four directions, 0x10 confirm */
  int32_t pressed; /* 1, 2, 4, 8 with key repeat, 0x10 confirm, 0x20 cancel, 0x40 menu */
  uint32_t pointerHeld, pointerPressed, pointerReleased;
  float pointerX, pointerY; /* design pixels */
  float pointerExtra;
  uint32_t pointerPresent;
} GenreStepInput;

/* The free world's pad (x and y axes first) and pointer snapshots. */
typedef struct GenreWorldPad {
  float values[5];
} GenreWorldPad;
typedef struct GenreWorldPointer {
  float x, y;
  uint32_t flag1;
  int32_t value;
  uint32_t flag2, flag3;
} GenreWorldPointer;

/* Queues a world event (name, x, y) on the host's list. */
typedef void (*GenreWorldEventCb)(void* user, const char* name, double x, double y);

/* The debug-overlay record of one call: the host's overlay, then its first
   four drawing operations, each taking the overlay first. Colours are
   0xRRGGBB, opacities 0..1; a null text counts as empty. */
typedef struct GenreDebugDrawCallbacks {
  void* sink;
  void (*rectOutline)(void* sink, float x, float y, float width, float height, uint32_t colour, float opacity);
  void (*fillRect)(void* sink, float x, float y, float width, float height, uint32_t colour, float opacity);
  void (*circle)(void* sink, float x, float y, float radius, uint32_t colour, float opacity);
  void (*text)(void* sink, float x, float y, const char* text, uint32_t colour);
} GenreDebugDrawCallbacks;

/* A script value crossing to a genre's script-method call entry, for the
   arguments and the result. */
typedef struct GenreValue {
  int32_t kind; /* 0 number, 1 text */
  uint32_t padding;
  double number;
  const char* text; /* NUL-terminated UTF-8, or null */
} GenreValue;

/* The script-method call entry of every genre: non-zero when carried out. */
typedef int32_t (*GenreCallMethodFn)(const char* method, const GenreValue* args, uint32_t count,
                                     GenreValue* result);

/* Collector callbacks the wrappers pass with one call. */
typedef void (*GenreAppendBytesFn)(void* user, const void* data, uint32_t length);
/* A save-chunk writer entry: appends its payload through the callback. */
typedef void (*GenreChunkWriteFn)(GenreAppendBytesFn append, void* user);
/* A save-chunk restore entry (Cards, Dungeon, Puzzle, Defense). */
typedef void (*GenreChunkRestoreFn)(const void* data, uint32_t length);
/* The Physics2D restore entry: 0 = refused. */
typedef int32_t (*GenrePhysicsRestoreFn)(const void* data, uint32_t length, int32_t has_data);

#ifdef __cplusplus
}
static_assert(sizeof(GenreDebugDrawCallbacks) == 40, "debug draw record is 40 bytes");
static_assert(sizeof(GenreValue) == 24 && offsetof(GenreValue, number) == 8 && offsetof(GenreValue, text) == 16,
              "genre value layout");
static_assert(sizeof(GenreTableSlot) == 16, "genre table slot is 16 bytes");
static_assert(offsetof(GenreRootTable, init) == 8 && offsetof(GenreRootTable, shutdown) == 16 &&
                  offsetof(GenreRootTable, genres) == 24 && sizeof(GenreRootTable) == 152,
              "genre root table layout");
static_assert(offsetof(GenreFunctionTable, entries) == 8, "genre table entries follow the header");
static_assert(sizeof(GenreHostCallbacks) == 688 && offsetof(GenreHostCallbacks, entries) == 8,
              "host callback table layout");
static_assert(8 + 8 * kGenreHostEntryCount == 424, "reserved host slots begin at byte 424");
static_assert(sizeof(GenreDrawCallbacks) == 112 && offsetof(GenreDrawCallbacks, entries) == 16,
              "draw callback record layout");
static_assert(sizeof(GenreStepInput) == 36 && offsetof(GenreStepInput, pointerX) == 20 &&
                  offsetof(GenreStepInput, pointerPresent) == 32,
              "step input layout");
static_assert(sizeof(GenreWorldPad) == 20, "world pad is 20 bytes");
static_assert(sizeof(GenreWorldPointer) == 24 && offsetof(GenreWorldPointer, value) == 12,
              "world pointer layout");
#endif
