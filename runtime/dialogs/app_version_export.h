// The game's version text handed to the system-information library, which
// reads it back through the exported GetConfiguredAppVersionW.
#pragma once

extern "C" {
/// Keeps a copy of the UTF-16 text (null or empty forgets it).
__attribute__((visibility("default"))) void SetConfiguredAppVersionW(const char16_t* version);
/// The kept text, or null while none is kept.
__attribute__((visibility("default"))) const char16_t* GetConfiguredAppVersionW();
}
