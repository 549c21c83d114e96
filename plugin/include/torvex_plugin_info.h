// The plug-in information record that every run-time library returns from
// TorvexPlugin_GetInfo. Its layout crosses the library boundary and is fixed.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TorvexPluginInfo {
  uint32_t size;               /* bytes in the record; at least 56 */
  uint32_t infoVersion;        /* 1 */
  uint32_t minEngineVersion;   /* major.minor.build.revision, one byte each from the high byte */
  uint32_t pluginVersion;      /* same packing */
  const char* name;            /* library file name in lower case, without folder or extension */
  const char* kind;            /* "vel", "kas", "dun" or "hov"; name begins with it */
  const char* description;     /* one line of at most 512 bytes, or null */
  const void* functionTable;   /* or null */
  uint32_t functionTableSize;  /* bytes */
  uint32_t reserved;           /* zero */
} TorvexPluginInfo;

#ifdef __cplusplus
static_assert(sizeof(TorvexPluginInfo) == 56, "plug-in information record is 56 bytes");
static_assert(offsetof(TorvexPluginInfo, name) == 16 && offsetof(TorvexPluginInfo, functionTableSize) == 48,
              "plug-in information record layout");
}
#endif

typedef const TorvexPluginInfo* (*TorvexPluginGetInfoFn)(void);
